// The wave water fixture's script: a water grid drawn with the water shader
// and a wave actor that owns its surface, its relief read from a texture
// the script writes, uploaded every frame at a fixed phase around a fixed
// centre so that the picture is the same on every run.
#pragma once
#include <cstdint>

#include "game/actors/WaveRideActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct DemoWaveWater : ZeruzEngine::MonoBehaviour
{
    // The grid spans +-kHalfX by +-kHalfZ on the plane y = 0, one vertex
    // every kSpacing units.
    static constexpr float kHalfX = 16.0f;
    static constexpr float kHalfZ = 10.5f;
    static constexpr float kSpacing = 0.5f;
    static constexpr float kPhase = 0.8f;
    static constexpr float kCentre[3] = {4.0f, 0.0f, -1.0f};
    static constexpr float kAmplitudeA = 2.0f, kAmplitudeB = 2.5f, kRadius = 16.0f;
    static constexpr float kFrequencyAX = 0.45f, kFrequencyAZ = 0.1f, kFrequencyBX = 0.2f, kFrequencyBZ = 0.35f;
    // The relief: an 8 by 4 texture over a 20 by 10 rectangle at (-8, 0, 3),
    // 2 units high at full alpha.
    static constexpr int32_t kReliefW = 8, kReliefH = 4;
    static constexpr float kZoneCentre[3] = {-8.0f, 0.0f, 3.0f};
    static constexpr float kZoneHalf[3] = {10.0f, 2.0f, 5.0f};
    static uint8_t ReliefByte(int32_t column, int32_t row) { return static_cast<uint8_t>((column * 37 + row * 71 + 20) % 256); }

    rt::Ref<ZeruzEngine::Shader> shader;
    rt::Ref<WaveRideActor> m_hActor;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoWaveWater, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoWaveWater")
    {
        b.Field("shader", &DemoWaveWater::shader)
            .Field("m_hActor", &DemoWaveWater::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoWaveWater::Start>("Start")
            .Method<&DemoWaveWater::Update>("Update");
    }
};
}  // namespace Game
