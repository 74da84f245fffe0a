// Tints its object's light by cycling through a ramp texture's colours
// with a fixed period between two level frames, fading the tint in over
// the window's first half second and out over its last; outside the window
// the light keeps its own colour.  The level runner sets each one up at a
// level start and steps it every frame before the actors' first pass.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
using rt::Ref;
struct CurveRGBA;

struct LevelLightCycle : ZeruzEngine::MonoBehaviour
{
    // Eight minutes: no level runs longer.
    static constexpr int32_t kLastFrame = 28800;
    static constexpr float kFadeTime = 0.5f;

    float m_fPeriod;
    Ref<ZeruzEngine::Texture2D> m_hRamp;
    int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    float m_fEnd;
    float m_fStart;
    Ref<ZeruzEngine::Light> m_hLight;
    ZeruzEngine::Color m_cBaseColor;
    float m_fPhase;
    Ref<CurveRGBA> m_hRampColors;

    void Ctor();
    void OnValidate();
    void Setup();
    void Step(float dt, float levelTime);

    ZERUZ_CLASS(LevelLightCycle, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelLightCycle");
};
}  // namespace Game
