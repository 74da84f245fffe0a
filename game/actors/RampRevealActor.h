// Shows a hidden object at a set frame and runs its colour along a ramp
// texture for a number of frames, while a particle system's emission
// follows a curve of the level frame.  The renderers share one copy of the
// target's material, so the colour is written once a frame for all.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
struct CurveRGBA;

struct RampRevealActor : LevelActor
{
    static constexpr const char* kColourProperty = "_Color";
    // Particles per unit moved and per second at an emission factor of 1.
    static constexpr float kRatePerDistance = 6.0f;
    static constexpr float kRatePerSecond = 12.0f;

    Ref<ZeruzEngine::GameObject> m_hTarget;
    Ref<ZeruzEngine::Texture2D> m_hRamp;
    int32_t m_iShowFrame;
    int32_t m_iRampStartFrame;
    int32_t m_iRampFrames;
    Ref<ZeruzEngine::ParticleSystem> m_hParticles;
    Ref<ZeruzEngine::AnimationCurve> m_hEmissionCurve;
    bool m_bShown;
    Ref<ZeruzEngine::Material> m_hMaterial;
    Ref<rt::Array<Ref<ZeruzEngine::Renderer>>> m_hRenderers;
    Ref<CurveRGBA> m_hRampColours;

    void Ctor() { m_iShowFrame = 199, m_iRampStartFrame = 0, m_iRampFrames = 60; }
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void Tick(float dt, float levelTime) override { UpdateReveal(dt, levelTime); }
    void Restart();
    void UpdateReveal(float dt, float t);
    // The ramp position at a level time: 0 before the ramp starts and
    // passing 1 unclamped once it has run its length.
    float RampPosition(float t);

    ZERUZ_CLASS(RampRevealActor, LevelActor, "Game.dll", "Game", "RampRevealActor");
};
}  // namespace Game
