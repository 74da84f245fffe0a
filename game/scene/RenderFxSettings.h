// The level's settings component, on the timeline object or under it: the
// per-slot values the level's players are drawn with.  Only the slot
// colours are here so far; the ride values, offsets, divisors and the
// camera block join with their users.
#pragma once
#include <cstdint>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace Game
{
struct RenderFxSettings : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kSlots = 18;
    // One colour per player slot; white until authored.
    rt::Ref<rt::Array<ZeruzEngine::Color>> m_aSlotColors;

    void Ctor();
    // The slot's colour; a slot the authored table does not reach is white.
    ZeruzEngine::Color GetSlotColor(int32_t slot);
    ZERUZ_CLASS(RenderFxSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RenderFxSettings");
};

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
