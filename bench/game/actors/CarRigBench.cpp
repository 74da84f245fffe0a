// One frame of the car rig (volumes of its eight playing sources, the idle
// cross-fade, drift combos, steering and edge states, camera factors)
// over real sources on the host-stepped audio output, against a plain
// twin of the same level arithmetic on plain floats.  The rig's counter
// "budget_%" is its frame's share of the 16.67 ms frame; the target is at
// most 0.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "bench/game/ScriptWorld.h"
#include "game/actors/CarRig.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

// Compares a frame of the car rig, driving real audio sources, with the same kind of arithmetic on
// plain floats. A world built once holds the audio manager, a generated clip, the player and the
// rig, and both benchmarks share it. On each iteration a scripted weave writes the player's
// driving state, which the rig or the twin then reads. Both loops are timed by the wall clock and
// report their cost as a percentage of a 60 Hz frame.
constexpr float kCarBenchFrame = 1.0f / 60.0f;
constexpr double kCarBenchFrameSeconds = 1.0 / 60.0;

// The loop's seconds per iteration as a share of the frame, in percent.
double CarBenchShare(std::chrono::steady_clock::time_point start, int64_t iterations)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For example, 1000 iterations in 0.1 s are 0.0001 s each, or 0.6 percent of a frame. No
    // iterations give 0 instead of a division by zero.
    return iterations > 0 ? seconds / static_cast<double>(iterations) / kCarBenchFrameSeconds * 100.0 : 0.0;
}

// Writes one second of a 220 Hz sine as a mono 16-bit PCM WAV file and returns its path. One
// second holds 220 whole cycles, so the looped clip joins up without a click.
std::string CarBenchTone(const std::string& file)
{
    std::string w;
    // WAV fields are little-endian, so the low byte goes first whatever the host's byte order.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { w.push_back(static_cast<char>(v & 0xFF)), w.push_back(static_cast<char>(v >> 8)); };
    const int frames = 48000;
    w += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // 96000 of samples.
    u32(36 + frames * 2);
    w += "WAVEfmt ";
    // Chunk length, PCM format, one channel, sample rate, bytes per second (48000 * 2), bytes per
    // frame and bits per sample.
    u32(16), u16(1), u16(1), u32(48000), u32(96000), u16(2), u16(16);
    w += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 220.0 * i / 48000.0))));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(file, std::ios::binary) << w;
    return file;
}

Ref<Z::GameObject> CarBenchObject(const char* name, Ref<Z::GameObject> parent)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

struct CarBenchWorld
{
    AudioManager* manager = nullptr;
    Ref<Z::AudioClip> clip;
    Ref<Game::Player> player;
    Ref<Game::CarRig> rig;

    // Every source plays the same clip, so clip must be set before the first call. Looping keeps
    // the one-second tone from running out during a long benchmark.
    Ref<Z::AudioSource> Source(const char* name, Ref<Z::GameObject> parent)
    {
        Ref<Z::AudioSource> s = CarBenchObject(name, parent)->AddComponent<Z::AudioSource>();
        s->set_clip(clip);
        s->set_loop(true);
        return s;
    }
    CarBenchWorld()
    {
        // The audio classes are registered through the start-up call because the object model is
        // built inside it, and the manager and clip below are produced from their types.
        gamebench::StartScriptWorld({&RegisterAudioClasses, &RegisterAudioManagerClass}, {"ZeruzEngine.AudioModule.dll"});
        // Chosen before the manager wakes, so that it starts on the silent stepped output and
        // needs no sound device.
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        manager = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(kAudioManager, manager);
        manager->AwakeFromLoad(0);
        const std::string file = CarBenchTone("zeruz_car_rig_bench.wav");
        AudioClip* native = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        native->Reset();
        native->m_Resource.m_Source = file.c_str();
        // Must match the file written above: a 44-byte header plus 96000 bytes of samples. The
        // frequency, channels, bits and length that follow repeat the same format by hand.
        native->m_Resource.m_Size = 36 + 48000 * 2 + 8;
        native->m_Frequency = 48000;
        native->m_Channels = 1;
        native->m_BitsPerSample = 16;
        native->m_Length = 1.0f;
        clip = rt::FromObject<Z::AudioClip>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(native)));

        Ref<Game::GameFlowController> session = rt::New<Game::GameFlowController>();
        Game::Services::m_hSession = session;
        Game::Services::m_hTunables = static_cast<Game::GameTunables*>(rt::NewObject(rt::ClassOf<Game::GameTunables>()));
        Game::Services::m_hTunables->m_hActorTunables = CarBenchObject("Tunables", nullptr)->AddComponent<Game::ActorTunables>();
        Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));

        player = rt::New<Game::Player>();
        // Loops over the addresses of the three members, so each gets a node with a game object of
        // its own.
        for (Ref<Game::SceneNode>* n : {&player->m_hRootNode, &player->m_hPivotNode, &player->m_hBodyNode})
        {
            *n = rt::New<Game::SceneNode>();
            (*n)->m_hGameObject = CarBenchObject("Node", nullptr);
            (*n)->m_hTransform = (*n)->m_hGameObject->get_transform();
        }
        // The track runs from -10 to 10. The twin has these limits written into its edge test, so
        // change both together.
        player->m_vBounds = Z::Vector4(-10.0f, 10.0f, 0.0f, 0.0f);
        player->m_iIndex = 0;
        session->SetPlayerRaw(player);

        // Setup is handed only the car, so the named anchors, groups and sources are all in place
        // under it first.
        Ref<Z::GameObject> car = CarBenchObject("Car", nullptr);
        CarBenchObject(Game::CarRig::kLeftAnchor, car);
        CarBenchObject(Game::CarRig::kRightAnchor, car);
        Ref<Z::GameObject> sound = CarBenchObject(Game::CarRig::kSoundObject, car);
        Source(Game::CarRig::kSpeedSource, sound);
        Source(Game::CarRig::kRevSource, sound);
        Ref<Z::GameObject> layers = CarBenchObject(Game::CarRig::kEngineLayers, sound);
        Source("EngineLow", layers);
        Source("EngineHigh", layers);
        Ref<Z::GameObject> idle = CarBenchObject(Game::CarRig::kIdlePool, sound);
        Source("IdleA", idle);
        Source("IdleB", idle);
        Ref<Z::GameObject> states = CarBenchObject(Game::CarRig::kStateSounds, sound);
        Source("ZoneA", states);
        Source("ZoneB", states);
        rig = rt::New<Game::CarRig>();
        rig->Setup(car);
        rig->Reset();
        rig->SetStateSound(Z::Animator::StringToHash(rt::NewString("ZoneA")), true);
    }
};

CarBenchWorld& CarBench()
{
    // Never deleted, so no destructor runs at exit. The first caller pays for the construction,
    // which happens before its clock starts.
    static CarBenchWorld* world = new CarBenchWorld();
    return *world;
}

// The driving state of frame i: a weave across the track that drifts,
// turns hard both ways and reaches the edges, at a varying speed.
void CarBenchDrive(Game::Player* p, int64_t i)
{
    // The weave restarts every 600 frames, or 10 seconds. The drive flag below follows the
    // unwrapped count and is reversed on the second round, so the whole pattern repeats after 1200
    // frames.
    const float t = static_cast<float>(i % 600) * kCarBenchFrame;
    p->m_fLateralVelocity = 6.0f * std::sin(t * 1.3f);
    p->m_fLateralOffset = 9.0f * std::sin(t * 0.7f);
    p->m_fSpeed = 20.0f + 15.0f * std::sin(t * 0.4f);
    // Steer and slide follow the lateral velocity. Of the twin's drift limits the slide one is the
    // strictest: 0.2 is reached at a velocity of 2, while the steer limit is met at 1.
    p->m_vSteer = Z::Vector2(p->m_fLateralVelocity * 0.2f, 0.0f);
    p->m_fSlide = p->m_fLateralVelocity * 0.1f;
    p->m_bDriveFlag = (i / 120) % 2 == 0;
    p->m_fDriveAmount = 0.8f;
    p->m_bInContact = true;
}

void BM_CarRigFrame(benchmark::State& state)
{
    CarBenchWorld& w = CarBench();
    Game::GameSessionState::SetUnscaledDeltaTime(kCarBenchFrame);
    int64_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // The twin's loop makes this same call, so its small cost is in both figures.
        CarBenchDrive(w.player.Get(), i++);
        w.rig->SetVolumeScale(1.0f);
        w.rig->Update(kCarBenchFrame);
        w.rig->UpdateDrift(kCarBenchFrame);
    }
    state.counters["budget_%"] = CarBenchShare(start, i);
    // The drift count as the last frame left it, not a total over the run.
    state.counters["drift_steps"] = static_cast<double>(w.rig->m_iDriftCount);
}

// The same levels, drift timer and states on plain floats.
struct CarBenchTwin
{
    float idle = 0, rev = 0, contact = 0, skid = 0, speed = 0, high = 0, layer1 = 0, elapsed = 0, timer = 0, hold = 0, flash = 0, intensity = 0;
    float state[2] = {0, 0};
    int32_t count = 0, steer = 0, edge = 0;
    bool drifting = false;
    // Kept out of line so that the call is not merged into the benchmark loop.
    [[gnu::noinline]] float Frame(const Game::Player* p, float dt)
    {
        // At 60 frames a second k is about 0.133, so a linear fade from 0 to 1 takes 8 frames.
        const float k = 8.0f * dt, dx = p->m_fLateralVelocity * dt;
        auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
        // Driving fades idle out and rev and contact in; otherwise idle returns. Skid and speed
        // are each updated in one branch and keep their last value in the other. A lateral
        // velocity of 6 moves 0.1 a frame, giving a skid of 0.83.
        if (p->m_bDriveFlag && p->m_fDriveAmount > 0.1f)
            idle -= k, rev += k, contact += k, skid = clamp01(std::fabs(dx) / 0.12f);
        else
            idle += k, rev -= k, speed = clamp01(std::fabs(dx / 0.4f));
        // The steps above can overshoot, so the levels are clamped before they are used.
        idle = clamp01(idle), rev = clamp01(rev), contact = clamp01(contact), skid = clamp01(skid);
        elapsed += dt;
        high = clamp01((speed - 0.8f) / 0.2f);
        // Eases towards high, or towards 0 while high is at most 0.2, rising at rate 2 and falling
        // at rate 8. Clamping the step stops a long frame from overshooting the target.
        layer1 += ((high > 0.2f ? high : 0.0f) - layer1) * clamp01((high > 0.2f ? 2.0f : 8.0f) * dt);
        for (float& s : state)
            s = clamp01(s + k);
        const float w = p->m_fLateralVelocity, s = std::fabs(p->m_fSpeed / 40.0f);
        if (s >= 0.1f && std::fabs(w) >= 1.0f && std::fabs(p->m_fSlide) >= 0.2f && std::fabs(p->m_vSteer.x) >= 0.2f)
        {
            timer += dt;
            // The wait for the next drift step shrinks from 0.25 s at count 0 to 0.1 s at count 9;
            // at count 3 it is 0.2 s.
            if (timer >= 0.25f + (0.1f - 0.25f) * static_cast<float>(count) / 9.0f)
                drifting = true, ++count, timer = 0.0f, flash = 1.0f;
        }
        else
        {
            // Resting the timer at 0.25 means a new drift scores its first step on its first
            // frame.
            drifting = false, timer = 0.25f, hold -= dt;
            if (hold < 0.0f)
                count = 0;
            // A full flash fades in half a second, and the intensity below follows it smoothly.
            flash = clamp01(flash - 2.0f * dt);
        }
        intensity += (flash - intensity) * clamp01(8.0f * dt);
        steer = w > 4.0f ? -1 : (w < -4.0f ? 1 : 0);
        // An edge counts from 2 units away: an offset of -8.5 gives -1, and 9 gives 1.
        edge = p->m_fLateralOffset + 10.0f < 2.0f ? -1 : (10.0f - p->m_fLateralOffset < 2.0f ? 1 : 0);
        // Returning a sum of the state gives the caller a value to hand to DoNotOptimize, so the
        // work behind it is kept.
        return idle + rev + layer1 + intensity + static_cast<float>(steer + edge);
    }
};

void BM_PlainCarRigFrame(benchmark::State& state)
{
    CarBenchWorld& w = CarBench();
    // Starts fresh on each call of this function, while the rig in the shared world carries its
    // state over between calls.
    CarBenchTwin twin;
    int64_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        CarBenchDrive(w.player.Get(), i++);
        benchmark::DoNotOptimize(twin.Frame(w.player.Get(), kCarBenchFrame));
    }
    state.counters["budget_%"] = CarBenchShare(start, i);
}
}  // namespace

BENCHMARK(BM_CarRigFrame);
BENCHMARK(BM_PlainCarRigFrame);
BENCHMARK_MAIN();
