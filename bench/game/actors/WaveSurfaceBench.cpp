// The wave surface's height query, as the player, the floating props and
// the tilt samples call it every frame, against a plain function of the
// same formula reading the same byte grid: the actor's query should cost
// little more than the arithmetic itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/game/ScriptWorld.h"
#include "game/actors/WaveRideActor.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

constexpr int32_t kWaveBenchGrid = 64;

Ref<Game::WaveRideActor> WaveBenchActor()
{
    gamebench::StartScriptWorld();
    Ref<Game::WaveRideActor> a = rt::New<Z::GameObject>(rt::NewString("Waves"))->AddComponent<Game::WaveRideActor>();
    a->m_iGridWidth = a->m_iGridHeight = kWaveBenchGrid;
    a->m_hHeightGrid = rt::NewArray<uint8_t>(kWaveBenchGrid * kWaveBenchGrid);
    for (int32_t i = 0; i < kWaveBenchGrid * kWaveBenchGrid; ++i)
        a->m_hHeightGrid->data()[i] = static_cast<uint8_t>((i * 37) & 255);
    a->m_vZoneCentre = Z::Vector3(2.0f, 0.0f, 5.0f);
    a->m_vZoneHalfSize = Z::Vector3(20.0f, 1.5f, 30.0f);
    return a;
}

struct WaveBenchTwin
{
    float radius, ampA, fax, faz, ampB, fbx, fbz;
    float cx, cy, cz, fx, fz, rx, rz, halfW, scale, halfL;
    int32_t w, h;
    const uint8_t* grid;

    float Sample(int32_t c, int32_t r) const { return static_cast<float>(grid[c + r * w]) / 255.0f; }
    // Kept out of line like the actor's query, so both pay one call.
    [[gnu::noinline]] float Height(float px, float pz, float phase, float ox, float oz) const
    {
        const float dx = ox - px, dz = oz - pz;
        const float fall = 1.0f - std::min(std::max(std::sqrt(dx * dx + dz * dz) / radius, 0.0f), 1.0f);
        const float a = (std::sin(px * fax + phase + pz * faz) + 1.0f) * 0.5f * ampA * fall;
        const float b = (std::cos(px * fbx + phase + pz * fbz) + 1.0f) * 0.5f * ampB * fall;
        const float relx = px - cx, rely = -cy, relz = pz - cz;
        const float u = std::min(std::max((rx * relx + rely * 0.0f + rz * relz) / halfW, -1.0f), 1.0f);
        const float v = std::min(std::max((fx * relx + rely * 0.0f + fz * relz) / halfL, -1.0f), 1.0f);
        const float pu = (u + 1.0f) * 0.5f * static_cast<float>(w), pv = (v + 1.0f) * 0.5f * static_cast<float>(h);
        const int32_t c0 = std::min(std::max(static_cast<int32_t>(pu), 0), w - 1);
        const int32_t r0 = std::min(std::max(static_cast<int32_t>(pv), 0), h - 1);
        const int32_t c1 = std::min(c0 + 1, w - 1), r1 = std::min(r0 + 1, h - 1);
        const float fu = std::min(std::max(pu - static_cast<float>(c0), 0.0f), 1.0f);
        const float fv = std::min(std::max(pv - static_cast<float>(r0), 0.0f), 1.0f);
        const float top = Sample(c0, r0) + (Sample(c1, r0) - Sample(c0, r0)) * fu;
        const float bottom = Sample(c0, r1) + (Sample(c1, r1) - Sample(c0, r1)) * fu;
        return a + b + (top + (bottom - top) * fv) * scale;
    }
};

void BM_WaveRideSurfaceHeight(benchmark::State& state)
{
    Ref<Game::WaveRideActor> a = WaveBenchActor();
    // The actor queries itself; a handle's liveness check per call is not
    // part of the query.
    Game::WaveRideActor* self = a.Get();
    const Z::Vector3 centre(1.0f, 0.0f, 2.0f);
    float x = -25.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(self->GetSurfaceHeight(Z::Vector3(x, 0.0f, x * 0.7f), 0.4f, centre));
        x = x < 25.0f ? x + 0.37f : -25.0f;
    }
}

void BM_PlainWaveSurfaceHeight(benchmark::State& state)
{
    Ref<Game::WaveRideActor> a = WaveBenchActor();
    const WaveBenchTwin t{a->m_fWaveRadius,      a->m_fAmplitudeA,     a->m_fFrequencyAX,  a->m_fFrequencyAZ,  a->m_fAmplitudeB,
                          a->m_fFrequencyBX,     a->m_fFrequencyBZ,    a->m_vZoneCentre.x, a->m_vZoneCentre.y, a->m_vZoneCentre.z,
                          a->m_vZoneForward.x,   a->m_vZoneForward.z,  a->m_vZoneRight.x,  a->m_vZoneRight.z,  a->m_vZoneHalfSize.x,
                          a->m_vZoneHalfSize.y,  a->m_vZoneHalfSize.z, a->m_iGridWidth,    a->m_iGridHeight,   a->m_hHeightGrid->data()};
    // Unknown to the compiler, as the actor's arguments are: the peer is not
    // specialised to constants.
    float phase = 0.4f, ox = 1.0f, oz = 2.0f;
    benchmark::DoNotOptimize(phase);
    benchmark::DoNotOptimize(ox);
    benchmark::DoNotOptimize(oz);
    float x = -25.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t.Height(x, x * 0.7f, phase, ox, oz));
        x = x < 25.0f ? x + 0.37f : -25.0f;
    }
}
}  // namespace

BENCHMARK(BM_WaveRideSurfaceHeight);
BENCHMARK(BM_PlainWaveSurfaceHeight);
BENCHMARK_MAIN();
