// The small widget helpers the pause menu, the skip dialog, the results
// and the unlock screens share: curves and ramps with their rest values
// while unauthored, widgets by key, and the backdrops' fade, tint and
// shift.
#pragma once
#include <cmath>

#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/scene/Curves.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace MenuScreens
{
namespace Z = ZeruzEngine;
// Backdrop material entries: fade and tint.
constexpr int32_t kFadeEntry = 1, kTintEntry = 6;
inline const Z::Color kClear(0.0f, 0.0f, 0.0f, 0.0f);
// The label colours while the ramps are unauthored.
inline const Z::Color kSelectedFallback(1.0f, 0.85f, 0.2f, 1.0f), kNotSelectedFallback(0.55f, 0.55f, 0.6f, 1.0f);
// The stick's thresholds: a move beyond 0.4, at rest inside 0.3, and a
// release and new push moving after 0.04 s; boxes follow at 24 a second.
constexpr float kMoveAxis = 0.4f, kRestAxis = 0.3f, kRepushTime = 0.04f;
constexpr float kColumnFollow = 24.0f;

inline float Curve(const Ref<Z::AnimationCurve>& c, float t, float fallback)
{
    return c != nullptr && c->get_length() > 0 ? c->Evaluate(t) : fallback;
}

inline Z::Color Ramp(const Ref<CurveRGBA>& r, float t, Z::Color fallback)
{
    return CurveRGBA::IsNullOrEmpty(r) ? fallback : r->Evaluate(t);
}

inline Ref<MenuQuad> SpriteOf(FrontEndController* fe, int32_t key)
{
    Ref<MenuQuad> q;
    if (fe->m_hSpriteItems == nullptr || !fe->m_hSpriteItems->TryGetValue(key, &q) || !IsMenuObjectAlive(q.Get()))
        return nullptr;
    return q;
}

inline Ref<MenuTextLabel> LabelOf(FrontEndController* fe, int32_t key)
{
    Ref<MenuTextLabel> t;
    if (fe->m_hTextItems == nullptr || !fe->m_hTextItems->TryGetValue(key, &t) || !IsMenuObjectAlive(t.Get()))
        return nullptr;
    return t;
}

// The settings lists' entry of a key; a widget of one of the lists' tables
// by key; null when absent or gone.
inline Ref<OptionSelector> SettingsEntryOf(FrontEndController* fe, int32_t key)
{
    Ref<MenuQuad> sprite = SpriteOf(fe, key);
    return sprite != nullptr ? sprite->GetEntry() : nullptr;
}
template<class V>
Ref<V> SettingsLookup(const Ref<FrontEndController::KeyMap<V>>& map, int32_t key)
{
    Ref<V> w;
    if (map == nullptr || !map->TryGetValue(key, &w) || !IsMenuObjectAlive(w.Get()))
        return nullptr;
    return w;
}
inline float SettingsFraction(float t) { return t - std::floor(t); }
inline void SettingsSetActive(Z::Component* c, bool on)
{
    if (IsMenuObjectAlive(c))
        c->get_gameObject()->SetActive(on);
}

inline Ref<MenuGroup> PanelOf(FrontEndController* fe, int32_t key)
{
    Ref<MenuGroup> g;
    if (fe->m_hPanels == nullptr || !fe->m_hPanels->TryGetValue(key, &g))
        return nullptr;
    return g;
}

inline void SetBackdrops(MenuGroup* panel, float fade, const Z::Color* colour, const float* offsetY)
{
    if (panel == nullptr || panel->m_hLayeredItems == nullptr)
        return;
    for (int32_t i = 0; i < panel->m_hLayeredItems->get_Count(); ++i)
    {
        LayeredMenuItem* b = panel->m_hLayeredItems->get_Item(i).Get();
        if (!IsMenuObjectAlive(b))
            continue;
        if (Ref<Z::Material> m = b->GetMaterial())
        {
            m->SetFloat(ShaderPropertyIds::Get(kFadeEntry), fade);
            if (colour != nullptr)
                m->SetColor(ShaderPropertyIds::Get(kTintEntry), *colour);
        }
        if (offsetY != nullptr)
            b->SetOffset(0.0f, *offsetY);
    }
}

inline void SetLabelColour(MenuTextLabel* t, Z::Color c)
{
    if (t != nullptr)
        t->SetColor(c.r, c.g, c.b, c.a);
}

inline Ref<SoundChannelManager> Channels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
}

}  // namespace MenuScreens
}  // namespace Game
