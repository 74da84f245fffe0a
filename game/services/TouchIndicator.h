// The on-screen marker of the touch controls: a quad near the lower middle
// of the screen that fades in and out with the touch input, swells with the
// beat, cycles through a colour ramp and dims while a touch is held.
#pragma once
#include <cstdint>

#include "game/services/TunableRecords.h"

namespace Game
{
struct SceneNode;
struct CurveRGBA;

struct TouchIndicator : System::Object
{
    static constexpr const char kParentName[] = "Reticle Root";
    static constexpr const char kHolderName[] = "Touch Indicator";
    static constexpr const char kQuadName[] = "Touch Indicator Quad";
    static constexpr const char kColorProperty[] = "_Color";

    Ref<SceneNode> m_hHolder;
    Ref<SceneNode> m_hQuad;
    float m_fPhase;
    float m_fPulse;
    Ref<CurveRGBA> m_hRamp;
    bool m_bLatched;
    bool m_bFlag;
    float m_fLatchTime;
    float m_fShowProgress;
    float m_fHideProgress;
    float m_fBeat;
    bool m_bVisible;
    bool m_bHiding;
    Ref<InputVisualTunables> m_hTunables;

    void Ctor();
    void Build(bool rebuild);
    void Rebuild(bool rebuild);
    void Update(bool touching, float deltaTime, float touchTime, float idleValue);
    void Show();
    void Hide();
    bool IsVisible() { return m_bVisible; }
    void NotifyTouch();
    bool GetFlag() { return m_bFlag; }
    void ResetProgress() {}

    // The values Update computes for the quad, kept for the quad and tests.
    ZeruzEngine::Vector2 m_vScale;
    ZeruzEngine::Vector2 m_vPosition;
    ZeruzEngine::Color m_cColor;

private:
    Ref<InputVisualPhase> Phase(int32_t index);
    void SetRendererEnabled(bool enabled);
    ZERUZ_CLASS(TouchIndicator, System::Object, "Game.dll", "Game", "TouchIndicator");
};
}  // namespace Game
