#include "game/actors/DemoWaveRide.h"

#include "game/actors/DemoWaveWater.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoWaveRide::Start()
{
    m_hActor = get_gameObject()->AddComponent<WaveRideActor>();
    WaveRideActor* a = m_hActor.Get();
    a->m_fAmplitudeA = DemoWaveWater::kAmplitudeA;
    a->m_fAmplitudeB = DemoWaveWater::kAmplitudeB;
    a->m_fWaveRadius = DemoWaveWater::kRadius;
    a->m_fFrequencyAX = DemoWaveWater::kFrequencyAX;
    a->m_fFrequencyAZ = DemoWaveWater::kFrequencyAZ;
    a->m_fFrequencyBX = DemoWaveWater::kFrequencyBX;
    a->m_fFrequencyBZ = DemoWaveWater::kFrequencyBZ;
    a->m_hPhaseCurve = Z::AnimationCurve::Linear(0.0f, DemoWaveWater::kPhase, 1.0f, DemoWaveWater::kPhase);
    a->CollectDecorations(get_transform());
}

void DemoWaveRide::Update()
{
    if (m_hActor != nullptr)
        m_hActor.Get()->UpdateRiding(Z::Time::get_deltaTime(), 0.0f);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoWaveRide)
