/*
 * Gives both settings components usable defaults and turns the beat-light values into output
 * levels. Evaluate reads only its arguments and the settings, never earlier outputs, so the same
 * time, beat length and settings lead to the same calculation whatever was evaluated before.
 */
#include "game/scene/RenderFxSettings.h"

#include "game/services/ObjectFactory.h"

namespace Game
{
namespace Z = ZeruzEngine;

void RenderFxSettings::Ctor()
{
    m_aSlotColors = rt::NewArray<Z::Color>(kSlots);
    for (int32_t i = 0; i < kSlots; ++i)
        m_aSlotColors->data()[i] = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

Z::Color RenderFxSettings::GetSlotColor(int32_t slot)
{
    // The bound is the table's own length, not kSlots, because the registered field may hold an
    // array of another size. With a table of 4, slot 5 comes back white instead of reading past
    // the end.
    if (m_aSlotColors == nullptr || slot < 0 || slot >= m_aSlotColors->get_Length())
        return Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    return m_aSlotColors->data()[slot];
}

void BeatLightSettings::Ctor()
{
    // One full pulse a beat until authored.
    m_fRateA = m_fWidthA = m_fGainA = 1.0f;
    // A and B start alike; the offsets, base level and constant are not set here.
    m_fRateB = m_fWidthB = m_fGainB = 1.0f;
}

void BeatLightSettings::Evaluate(float musicTime, float beatLength)
{
    const float L = beatLength;
    // The offset is a share of a beat, so L turns it into time before it is added. With L = 0.5,
    // offset 0.5, rate 2 and width 0.25, the call gets musicTime + 0.25, a pulse length of 0.25
    // and a last argument of 0.5. The rate is a divisor and must not be zero.
    m_fOutputA = ObjectFactory::PulseWidth(false, musicTime + m_fOffsetA * L, L / m_fRateA, m_fRateA * m_fWidthA) * m_fGainA;
    // The pulse fills only the room above the base. With base 0.2 and gain 1, a pulse of 0 gives
    // 0.2 and a pulse of 1 gives 0.2 + 0.8 = 1.
    m_fOutputB = m_fBaseB + ObjectFactory::PulseWidth(false, musicTime + m_fOffsetB * L, L / m_fRateB, m_fRateB * m_fWidthB) * m_fGainB * (1.0f - m_fBaseB);
    m_fOutputC = m_fValueC;
}
}  // namespace Game

void Game::BeatLightSettings::rt_Describe(rt::ClassBuilder<BeatLightSettings>& b)
{
    b.Ctor<&BeatLightSettings::Ctor>()
        .Field("m_fOffsetA", &BeatLightSettings::m_fOffsetA)
        .Field("m_fRateA", &BeatLightSettings::m_fRateA)
        .Field("m_fWidthA", &BeatLightSettings::m_fWidthA)
        .Field("m_fGainA", &BeatLightSettings::m_fGainA)
        .Field("m_fOffsetB", &BeatLightSettings::m_fOffsetB)
        .Field("m_fRateB", &BeatLightSettings::m_fRateB)
        .Field("m_fWidthB", &BeatLightSettings::m_fWidthB)
        .Field("m_fGainB", &BeatLightSettings::m_fGainB)
        .Field("m_fBaseB", &BeatLightSettings::m_fBaseB)
        .Field("m_fValueC", &BeatLightSettings::m_fValueC)
        .Field("m_fAmbientAlpha", &BeatLightSettings::m_fAmbientAlpha)
        .Field("m_fOutputA", &BeatLightSettings::m_fOutputA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fOutputB", &BeatLightSettings::m_fOutputB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fOutputC", &BeatLightSettings::m_fOutputC, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

void Game::RenderFxSettings::rt_Describe(rt::ClassBuilder<RenderFxSettings>& b)
{
    b.Ctor<&RenderFxSettings::Ctor>().Field("m_aSlotColors", &RenderFxSettings::m_aSlotColors).Method<&RenderFxSettings::GetSlotColor>("GetSlotColor");
}

ZERUZ_REGISTER(Game::RenderFxSettings)
ZERUZ_REGISTER(Game::BeatLightSettings)
