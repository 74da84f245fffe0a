#pragma once
#include <cstdint>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// The level's beat-light settings, on the timeline object or under it: two
// pulses squeezed into a share of a span of beats, shifted by a share of a
// beat and scaled, and a constant.  The level runner writes the three
// outputs every running frame for the lights and shaders that read them.
struct BeatLightSettings : ZeruzEngine::MonoBehaviour
{
    // Pulse A: its shift in beats, pulses per beat, lit share of each
    // pulse and gain.
    float m_fOffsetA;
    float m_fRateA;
    float m_fWidthA;
    float m_fGainA;
    // Pulse B the same, over a base level it rises from.
    float m_fOffsetB;
    float m_fRateB;
    float m_fWidthB;
    float m_fGainB;
    float m_fBaseB;
    float m_fValueC;
    // Twice the alpha of the level's ambient colour.
    float m_fAmbientAlpha;
    // Written by the level runner.
    float m_fOutputA;
    float m_fOutputB;
    float m_fOutputC;

    void Ctor();
    // The three outputs at music time t with beats of the given length.
    void Evaluate(float musicTime, float beatLength);
    ZERUZ_CLASS(BeatLightSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BeatLightSettings");
};
}  // namespace Game
