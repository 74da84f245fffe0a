// The front end's general picture: one textured quad with its own material
// copy, a colour with two alpha factors, a scrollable texture offset and a
// 0..1 progress clock; quads that stand for a setting carry an option
// selector beside them, which holds the setting's values, the value in
// force and the one shown while browsing, and its carousel slots.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct OptionSelector : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kSlots = 5;

    // Configured switches the front end reads; the selector does not.
    bool m_switch0, m_switch1, m_switch2, m_switch3, m_switch4;
    Ref<List<int32_t>> m_hValues;
    int32_t m_committed;
    int32_t m_pending;
    float m_fSinceChange;
    int32_t m_settingId;
    Ref<rt::Array<ZeruzEngine::Vector3>> m_slotsA;
    Ref<rt::Array<ZeruzEngine::Vector3>> m_slotsB;

    void Ctor();
    void AddValue(int32_t v);
    void SelectValue(int32_t v);
    void Next(bool commit);
    bool StepForward(bool commit);
    bool StepBack(bool commit);
    void Commit() { m_committed = m_pending; }
    bool IsBrowsing() { return m_pending != m_committed; }
    int32_t CommittedValue() { return ValueAt(m_committed); }
    int32_t PendingValue() { return ValueAt(m_pending); }
    int32_t ValueAt(int32_t i) { return m_hValues->get_Item(i); }
    int32_t ValueBeforeCommitted() { return ValueAt(Wrap(m_committed - 1)); }
    int32_t ValueAfterCommitted() { return ValueAt(Wrap(m_committed + 1)); }
    int32_t ValueBeforePending() { return ValueAt(Wrap(m_pending - 1)); }
    int32_t ValueAfterPending() { return ValueAt(Wrap(m_pending + 1)); }
    bool IsNearCommitted(int32_t v);
    void AddTime(float dt) { m_fSinceChange += dt; }
    float GetTime() { return m_fSinceChange; }
    ZeruzEngine::Vector3 GetSlotA(int32_t i) { return (*m_slotsA)[i]; }
    ZeruzEngine::Vector3 GetSlotB(int32_t i) { return (*m_slotsB)[i]; }
    void SetSlotAX(int32_t i, float x) { (*m_slotsA)[i].x = x; }
    void SetSlotBX(int32_t i, float x) { (*m_slotsB)[i].x = x; }
    Ref<List<int32_t>> GetValues() { return m_hValues; }
    int32_t Count() { return m_hValues->get_Count(); }
    int32_t GetCommittedIndex() { return m_committed; }
    int32_t GetPendingIndex() { return m_pending; }
    int32_t GetSettingId() { return m_settingId; }
    void SetSettingId(int32_t id) { m_settingId = id; }

    ZERUZ_CLASS(OptionSelector, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "OptionSelector");

private:
    int32_t IndexOf(int32_t v);
    int32_t Wrap(int32_t i);
    bool Step(int32_t delta, bool commit);
};

struct MenuQuad : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kColorEntry = 20;
    static constexpr int32_t kAlphaEntry = 11;

    Ref<ZeruzEngine::Texture> m_hTexture;
    ZeruzEngine::Vector2 m_textureOffset;
    ZeruzEngine::Vector2 m_textureScale;
    int32_t m_rotation;
    bool m_fixedScale;
    ZeruzEngine::Vector2 m_size;
    float m_fAlphaA;
    float m_fAlphaB;
    ZeruzEngine::Color m_color;
    Ref<SceneNode> m_hNode;
    Ref<OptionSelector> m_hSelector;
    float m_fProgress;
    // The quad's row in the option list that holds it (-1 none).
    int32_t m_menuIndex;

    void Ctor();
    void Init();
    void SetColor(float r, float g, float b, float a);
    // Factor A is the fade the screens' steps animate; factor B the
    // sprite's own alpha (a position dot's distance from its page, a
    // sign's angle), kept apart so that a fade never undoes it.
    void SetAlphaA(float a);
    void SetAlphaB(float a);
    ZeruzEngine::Color GetColor() { return m_color; }
    float GetAlphaB() { return m_fAlphaB; }
    Ref<SceneNode> GetNode() { return m_hNode; }
    float GetProgress() { return m_fProgress; }
    Ref<OptionSelector> GetSelector() { return m_hSelector; }
    Ref<OptionSelector> GetEntry() { return m_hSelector; }
    void SetMenuIndex(int32_t i) { m_menuIndex = i; }
    int32_t GetMenuIndex() { return m_menuIndex; }
    ZeruzEngine::Vector3 GetLocalScale();
    void SetTexture(Ref<ZeruzEngine::Texture> texture);
    void ResetTransform();
    void SetScale(float k);
    void SetOffset(float x, float y);
    void SetBasePosition(float x, float y);
    void SetTextureOffset(float dx, float dy);
    float AdvanceProgress(float dt);
    bool GetScreenRect(ZeruzEngine::Rect* rect);
    void EnsureSelector(int32_t settingId);
    // The quad's own material copy (null before Init).
    Ref<ZeruzEngine::Material> GetMaterial();

    ZERUZ_CLASS(MenuQuad, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuQuad");
};

// The names the front end uses for the same classes.
using MenuSprite = MenuQuad;
using MenuEntry = OptionSelector;
}  // namespace Game
