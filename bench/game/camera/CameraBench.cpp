// The game camera's per-frame work against its budget, and its delay line
// against a plain interpolated array read, in one run.
//  - BM_CameraFrame: GameCamera::Update over a rider moving along a curve
//    plus GameViewEffects::UpdateFrame (its passes find no shaders here, so
//    the figure is the script work and the global values); against the
//    16.67 ms frame it should take at most 0.5 % (83 us).
//  - BM_DelayLineSample against BM_PlainInterpolatedRead: the same
//    clamping, frame index and blend over a plain float array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "bench/game/ScriptWorld.h"
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/GameViewEffects.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "platform/managed/ManagedRuntime.h"

void RegisterCameraClass();
// Declared beside the render texture, whose header clashes with the
// scripting headers' texture names.
void CreateRenderSurfaceRegistry();

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

// One world for every benchmark of the run, on a null device that can
// make the effects' render textures.
void StartWorld()
{
    static GfxDeviceNull device;
    static bool started = [] {
        gamebench::StartScriptWorld({&RegisterCameraClass});
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        CreateRenderSurfaceRegistry();
        return true;
    }();
    (void)started;
}

// Delays spread over the line's second, some outside it.
std::vector<float> Delays()
{
    std::vector<float> d;
    for (int i = 0; i < 256; ++i)
        d.push_back(-0.1f + 1.2f * static_cast<float>(i) / 255.0f);
    return d;
}

void BM_DelayLineSample(benchmark::State& state)
{
    StartWorld();
    Ref<Game::CameraDelayLine> line = rt::New<Game::CameraDelayLine>();
    for (int i = 0; i < 61; ++i)
        line->Push(std::sin(static_cast<float>(i) * 0.1f));
    const std::vector<float> delays = Delays();
    float sum = 0.0f;
    for (auto _ : state)
        for (float d : delays)
            sum += line->Sample(d);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(delays.size()));
}
BENCHMARK(BM_DelayLineSample);

void BM_PlainInterpolatedRead(benchmark::State& state)
{
    float samples[61];
    for (int i = 0; i < 61; ++i)
        samples[i] = std::sin(static_cast<float>(60 - i) * 0.1f);
    const std::vector<float> delays = Delays();
    float sum = 0.0f;
    for (auto _ : state)
        for (float d : delays)
        {
            const float t = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
            const int b = static_cast<int>(t / 0.016666668f);
            const float f = (t - static_cast<float>(b) * 0.016666668f) / 0.016666668f;
            sum += samples[b] + (samples[b + 1] - samples[b]) * (f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f));
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(delays.size()));
}
BENCHMARK(BM_PlainInterpolatedRead);

Z::GameObject* Wrap(GameObject* go) { return static_cast<Z::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(go))); }

void CameraFrame(benchmark::State& state, bool follow, bool effectsToo)
{
    StartWorld();
    GameObject* level = CreateGameObjectWithComponents("Level", {"Transform"});
    GameObject* timeline = CreateGameObjectWithComponents("Timeline", {"Transform"});
    GameObject* camera = CreateGameObjectWithComponents(Game::GameCamera::kCameraObjectName, {"Transform", "Camera"});
    timeline->QueryComponent<Transform>()->SetParent(level->QueryComponent<Transform>(), false);
    camera->QueryComponent<Transform>()->SetParent(timeline->QueryComponent<Transform>(), false);
    Game::Services::m_hSession = rt::New<Game::GameFlowController>();
    Ref<Game::LevelRunner> runner = Wrap(level)->AddComponent<Game::LevelRunner>();
    runner->m_hRoot = Wrap(level);
    Ref<Game::GameViewEffects> effects = Wrap(timeline)->AddComponent<Game::GameViewEffects>();
    Game::GameViewShaderIds::Build();
    Ref<Game::GameCamera> cam = rt::New<Game::GameCamera>(runner, Wrap(timeline));
    Ref<Game::CameraInput> in = rt::New<Game::CameraInput>();
    in->m_fYawStiffness = in->m_fPitchStiffness = in->m_fFollowStiffness = 0.5f;
    in->m_fYawFromLateral = 20.0f;
    in->m_fLateralFollow = 0.5f;
    Game::GameSessionState::SetSmoothedSpeedDeltaTime(1.0f / 60.0f);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        in->m_position = Z::Vector3(std::sin(t) * 3.0f, 0.0f, 10000.0f + t * 30.0f);
        in->m_forward = Z::Vector3(0.0f, 0.0f, 1.0f);
        in->m_up = Z::Vector3(0.0f, 1.0f, 0.0f);
        in->m_right = Z::Vector3(1.0f, 0.0f, 0.0f);
        in->m_fLateral = std::sin(t);
        in->m_fHeight = std::sin(t) * 3.0f;
        if (follow)
            cam->Update(in, Z::Vector2(), 1.0f / 60.0f);
        if (effectsToo)
            effects.Get()->UpdateFrame();
    }
    state.SetLabel("budget 16.67 ms x 0.5 % = 83 us");
}
void BM_CameraFrame(benchmark::State& state) { CameraFrame(state, true, true); }
BENCHMARK(BM_CameraFrame)->Unit(benchmark::kMicrosecond);
void BM_CameraUpdateOnly(benchmark::State& state) { CameraFrame(state, true, false); }
BENCHMARK(BM_CameraUpdateOnly)->Unit(benchmark::kMicrosecond);
void BM_EffectsFrameOnly(benchmark::State& state) { CameraFrame(state, false, true); }
BENCHMARK(BM_EffectsFrameOnly)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
