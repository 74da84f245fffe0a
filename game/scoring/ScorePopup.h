// A short-lived number of up to six digits shown where points are awarded:
// it grows, moves and fades by the curves of one of the shared styles, then
// frees itself.  The score system keeps a fixed set of them.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct ScorePopupStyle : System::Object
{
    float m_fDuration;
    Ref<ZeruzEngine::Texture> m_hNumberTexture;
    Ref<ZeruzEngine::AnimationCurve> m_hScale;
    Ref<ZeruzEngine::AnimationCurve> m_hTranslate;
    Ref<ZeruzEngine::AnimationCurve> m_hTranslateX;
    Ref<ZeruzEngine::AnimationCurve> m_hTranslateY;
    Ref<CurveRGBA> m_hRamp;

    // Duration 1, new empty curves (no horizontal one), no ramp.
    void Ctor();
    ZERUZ_CLASS(ScorePopupStyle, System::Object, "Game.dll", "Game", "ScorePopupStyle");
};

struct ScorePopup : System::Object
{
    static constexpr int32_t kStyles = 19;
    static constexpr int32_t kDigits = 6;
    static constexpr int32_t kRandomSpeedStyle = 12;
    static constexpr int32_t kSteeredStyle = 7;
    static constexpr int32_t kSidewaysStyle = 8;
    static constexpr int32_t kDefaultLayer = 5;
    static constexpr float kRootZ = 8.0f;
    static constexpr const char kRootName[] = "ScorePopup";
    static constexpr const char kHolderName[] = "Digits";
    // The digit colour entry of the shader id table.
    static constexpr int32_t kDigitColorEntry = 16;

    bool m_bActive;
    int32_t m_iStyle;
    int32_t m_iKind;
    float m_fSpeed;
    float m_fElapsed;
    float m_fHorizontalSign;
    Ref<ZeruzEngine::GameObject> m_hRoot;
    Ref<ZeruzEngine::GameObject> m_hHolder;
    ZeruzEngine::Vector3 m_rootBase;
    ZeruzEngine::Vector3 m_holderBase;
    ZeruzEngine::Vector3 m_direction;
    float m_fSpacing;
    Ref<rt::Array<Ref<SceneNode>>> m_hDigits;
    // Each digit's own material and how many digits are shown, so that a
    // frame writes the colour without asking the renderers.
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hMaterials;
    int32_t m_iShown;

    // The shared styles, built once; the score system fills them from the
    // tunables.
    static inline Ref<List<Ref<ScorePopupStyle>>> s_hStyles;
    // The HUD's roll angle in degrees and the digit buffer, shared with
    // the score system.
    static inline float s_fHudRoll = 0.0f;
    static inline Ref<rt::Array<int32_t>> s_hDigitBuffer;

    static Ref<List<Ref<ScorePopupStyle>>> Styles();

    // The digit quad prefab, the digit width and height and the spacing of
    // the popup group of the tunables.
    void Ctor(Ref<ZeruzEngine::GameObject> hudRoot, Ref<ZeruzEngine::GameObject> digitPrefab, int32_t digitWidth, int32_t digitHeight,
              int32_t spacing);
    void Spawn(int32_t value, int32_t style, float angle, int32_t layer, float x, float y);
    void SetDigits(int32_t value);
    // Moves (x, y), pixels from the screen's centre, the least way that
    // keeps the shown digits on the screen through the style's whole run;
    // the whole screen is the HUD's safe area.
    void KeepOnScreen(float& x, float& y);
    void Update(float dt);
    void Retire();
    int32_t GetKind() { return m_iKind; }
    float GetElapsed() { return m_fElapsed; }
    bool IsActive() { return m_bActive; }

    ZERUZ_CLASS(ScorePopup, System::Object, "Game.dll", "Game", "ScorePopup");
};
}  // namespace Game
