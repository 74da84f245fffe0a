/*
 * Shows a number as a row of seven textured quads, built once under a root object and a holder and
 * then only switched, re-textured and shifted. The constructor has to run first, since the other
 * calls work on the root and digit array it makes. SetValue goes through ShowDigits, which splits
 * the number, picks each quad's atlas cell and realigns the row. Colour and alpha are remembered
 * so that changing one can resend both. The settings, the prefab and the split buffer are static
 * and shared by the counters.
 */
#include "game/menu/MenuDigitCounter.h"

#include "game/menu/MenuWidgetUtil.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/HudTexts.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/MaterialUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
void MenuDigitSettings::Ctor()
{
    m_digitWidth = 64;
    m_digitHeight = 96;
    m_fSpacing = 40.0f;
}

// Leaves m_hTexture as it was, unlike ReadLevelSelect, which also replaces the atlas.
void MenuDigitSettings::ReadPresentation(PresentationTunables* p)
{
    m_digitWidth = p->m_digitWidth;
    m_digitHeight = p->m_digitHeight;
    m_fSpacing = float(p->m_digitSpacing);
}

void MenuDigitSettings::ReadLevelSelect(MenuScoreTunables* p)
{
    m_digitWidth = p->m_digitWidth;
    m_digitHeight = p->m_digitHeight;
    m_fSpacing = p->m_fDigitSpacing;
    m_hTexture = p->m_hDigitTexture;
}

// Built once, so later changes to the presentation record are not picked up. Callers get the same
// object: a change made through the returned reference affects counters constructed afterwards,
// while existing ones keep the spacing and texture they were built with.
Ref<MenuDigitSettings> MenuDigitCounter::GetSettings()
{
    if (s_hSettings == nullptr)
    {
        s_hSettings = rt::New<MenuDigitSettings>();
        // The quads' size and spacing are the presentation record's; the
        // record names no menu atlas, so the front end hands over its own.
        if (Services::m_hTunables != nullptr)
            if (Ref<PresentationTunables> p = Services::GetTunables()->GetPresentationTunables(); p != nullptr)
                s_hSettings->ReadPresentation(p.Get());
    }
    return s_hSettings;
}

void MenuDigitCounter::Ctor(Ref<Z::GameObject> parent, Ref<System::String> name, int32_t alignment, float x, float y)
{
    // One scratch buffer serves every counter. Its contents hold only until the next ShowDigits
    // call on any of them.
    if (s_digits == nullptr)
        s_digits = rt::NewArray<int32_t>(16);
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    // Loaded for the first counter and reused by later ones for as long as the engine's equality
    // does not report it as null.
    if (Z::Object::op_Equality(s_hDigitPrefab.Get(), nullptr))
        s_hDigitPrefab = util->LoadPrefab(rt::NewString(kPrefabName));
    // These only set the remembered values. The digit materials keep their own colour and alpha
    // until SetColor or SetAlpha is called.
    m_fAlpha = 1.0f;
    m_color = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_hRoot = rt::New<Z::GameObject>(name);
    Ref<Z::Transform> root = m_hRoot->get_transform();
    root->SetParent(parent != nullptr ? parent->get_transform() : nullptr, false);
    root->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    // Kept apart from the live position so that SetOffset can start from it each time.
    m_rootBase = Z::Vector3(x, y, 0.0f);
    root->set_localPosition(m_rootBase);
    m_hHolder = rt::New<Z::GameObject>(rt::NewString(kHolderName));
    Ref<Z::Transform> holder = m_hHolder->get_transform();
    holder->SetParent(root, false);
    holder->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    m_holderBase = Z::Vector3(0.0f, 0.0f, 0.0f);
    holder->set_localPosition(m_holderBase);
    m_alignment = alignment;
    Ref<MenuDigitSettings> settings = GetSettings();
    m_fSpacing = settings->m_fSpacing;
    m_hDigits = MakeDigitRow(s_hDigitPrefab, m_hHolder, kDigits, m_fSpacing, settings->m_digitWidth, settings->m_digitHeight);
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        if (d == nullptr || Z::Object::op_Equality(d->m_hRenderer.Get(), nullptr))
            continue;
        Ref<Z::Material> m = d->m_hRenderer->get_sharedMaterial();
        MaterialUtil::SetTexture(m, settings->m_hTexture);
        // One atlas cell is a tenth of the width and half of the height. The starting offset
        // selects column 0 of the row that ShowDigits uses for alternateRow.
        m->set_mainTextureScale(Z::Vector2(0.1f, 0.5f));
        m->set_mainTextureOffset(Z::Vector2(0.0f, 0.5f));
    }
}

void MenuDigitCounter::SetValue(int32_t value, bool alternateRow)
{
    m_value = value;
    ShowDigits(value, alternateRow);
}

// Slot 0 holds the units digit. Slots from n upward have their renderers disabled, while their
// nodes stay in place and are still moved with the row.
void MenuDigitCounter::ShowDigits(int32_t value, bool alternateRow)
{
    const int32_t n = ObjectFactory::SplitDigits(value, s_digits);
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        if (d == nullptr || Z::Object::op_Equality(d->m_hRenderer.Get(), nullptr))
            continue;
        d->m_hRenderer->set_enabled(i < n);
        // Digit 7 gives a horizontal offset of 0.7. Each quad needs a material of its own, or the
        // last offset written would show on all of them.
        if (i < n)
            d->m_hRenderer->get_sharedMaterial()->set_mainTextureOffset(Z::Vector2(float((*s_digits)[i]) * 0.1f, alternateRow ? 0.5f : 0.0f));
    }
    // With three digits 40 apart, alignment 0 shifts the row by 80, alignment 2 by 40 and other
    // values by 0. The shift depends on n, so it is worked out again for each value shown.
    const float shift = m_alignment == 0 ? m_fSpacing * float(n - 1) : m_alignment == 2 ? m_fSpacing * float(n - 1) * 0.5f : 0.0f;
    for (int32_t i = 0; i < kDigits; ++i)
        if (SceneNode* d = (*m_hDigits)[i].Get())
        {
            // Starts from the recorded x rather than the current one, so repeated calls do not add
            // up.
            d->m_hTransformState->m_position.x = shift + d->m_localPosition.x;
            d->m_hTransform->set_localPosition(d->m_hTransformState->m_position);
        }
}

// Alpha reaches the shader as a separate float taken from m_fAlpha. The colour's own a component
// is passed along inside the colour and does not change m_fAlpha.
void MenuDigitCounter::SetColor(float r, float g, float b, float a)
{
    m_color = Z::Color(r, g, b, a);
    const int32_t colorId = ShaderPropertyIds::Get(kColorEntry), alphaId = ShaderPropertyIds::Get(kAlphaEntry);
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        if (d == nullptr || Z::Object::op_Equality(d->m_hRenderer.Get(), nullptr))
            continue;
        Ref<Z::Material> m = d->m_hRenderer->get_sharedMaterial();
        m->SetColor(colorId, m_color);
        m->SetFloat(alphaId, m_fAlpha);
    }
}

void MenuDigitCounter::SetAlpha(float a)
{
    m_fAlpha = a;
    SetColor(m_color.r, m_color.g, m_color.b, m_color.a);
}

// The offset is measured from m_rootBase, so calls replace each other, and an offset of 0, 0
// returns the row to its built position.
void MenuDigitCounter::SetOffset(float x, float y) { m_hRoot->get_transform()->set_localPosition(m_rootBase + Z::Vector3(x, y, 0.0f)); }

void MenuDigitCounter::SetScale(float k)
{
    for (int32_t i = 0; i < kDigits; ++i)
        if (Ref<SceneNode> d = (*m_hDigits)[i])
            MenuWidget::ScaleFromRecorded(d, k);
}

// Switches the parent object, not the root, so whatever else hangs under that parent is switched
// too. A counter without a parent is left unchanged.
void MenuDigitCounter::SetActive(bool active)
{
    Ref<Z::Transform> parent = m_hRoot->get_transform()->get_parent();
    if (!Z::Object::op_Equality(parent.Get(), nullptr))
        parent->get_gameObject()->SetActive(active);
}

// Finds the highest slot still enabled and adds one quad's recorded width to its distance from the
// units quad. With three digits 40 apart, a recorded width of 64 and unscaled parents, that is 80
// + 64 = 144. The distance uses world positions, so scaling a parent changes that part only. The
// result is 0 when no digit is enabled.
float MenuDigitCounter::GetWidth()
{
    for (int32_t k = kDigits - 1; k >= 0; --k)
    {
        SceneNode* d = (*m_hDigits)[k].Get();
        if (d == nullptr || Z::Object::op_Equality(d->m_hRenderer.Get(), nullptr) || !d->m_hRenderer->get_enabled())
            continue;
        SceneNode* units = (*m_hDigits)[0].Get();
        return Z::Mathf::Abs(d->m_hTransform->get_position().x - units->m_hTransform->get_position().x) + units->m_localScale.x;
    }
    return 0.0f;
}

void MenuDigitCounter::rt_Describe(rt::ClassBuilder<MenuDigitCounter>& b)
{
    b.Ctor<&MenuDigitCounter::Ctor>()
        .StaticField("s_digits", &s_digits)
        .StaticField("s_hDigitPrefab", &s_hDigitPrefab)
        .Method<&MenuDigitCounter::SetValue>("SetValue")
        .Method<&MenuDigitCounter::SetColor>("SetColor")
        .Method<&MenuDigitCounter::SetAlpha>("SetAlpha");
}
void MenuDigitSettings::rt_Describe(rt::ClassBuilder<MenuDigitSettings>& b) { b.Ctor<&MenuDigitSettings::Ctor>(); }
}  // namespace Game

ZERUZ_REGISTER(Game::MenuDigitSettings)
ZERUZ_REGISTER(Game::MenuDigitCounter)
