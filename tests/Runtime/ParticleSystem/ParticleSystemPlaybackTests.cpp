// Particle systems through the real player loop on a virtual clock at four
// frames a second (0.25 s per frame), updated by jobs on two workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/ModuleGlue/IParticleSystem.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModuleHost.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
std::vector<std::string> g_PlaybackLog;
// The stripped-physics gravity message is said once per process, by
// whichever case first uses gravity: counted over the whole run.
size_t g_StrippedGravityMessages = 0;
bool CapturePlaybackLog(const LogEntry& entry)
{
    g_PlaybackLog.push_back(entry.message);
    g_StrippedGravityMessages += std::string(entry.message).find("the Physics Module is stripped") != std::string::npos;
    return false;
}

// The systems that received "OnParticleSystemStopped".
std::vector<int32_t> g_StoppedMessages;
void RecordParticleSystemStopped(void* receiver, int, MessageData&)
{
    g_StoppedMessages.push_back(static_cast<ParticleSystem*>(receiver)->GetInstanceID());
}

// "OnParticleCollision" as received: (receiving system, argument object).
std::vector<std::pair<int32_t, int32_t>> g_CollisionMessages;
void RecordParticleCollision(void* receiver, int, MessageData& data)
{
    GameObject* other = data.GetData<GameObject*>();
    g_CollisionMessages.emplace_back(static_cast<ParticleSystem*>(receiver)->GetInstanceID(), other != nullptr ? other->GetInstanceID() : 0);
}
// "OnParticleTrigger": the callback sets the first particle's age beyond
// the end of its life.
int g_TriggerMessages = 0;
void RecordParticleTrigger(void* receiver, int, MessageData&)
{
    ++g_TriggerMessages;
    ParticleSystemParticles& ps = static_cast<ParticleSystem*>(receiver)->GetParticles();
    if (ps.GetParticleCount() > 0)
        ps.agePercent[0] = 250.0f;
}

class ParticlePlaybackEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetLogEntryCallback(&CapturePlaybackLog);
        ExecuteStaticInitializers();
        CreateJobQueue("Job", "Worker", 2);
        RegisterAllClasses();
        InitializeObjectModel();
        MessageHandler::Get().RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnParticleSystemStopped, &RecordParticleSystemStopped, nullptr);
        MessageHandler::Get().RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnParticleCollision, &RecordParticleCollision, TypeOf<GameObject>());
        MessageHandler::Get().RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnParticleTrigger, &RecordParticleTrigger, nullptr);
        MessageHandler::Get().ResolveCallbacks();
        SetIsWorldPlaying(true);
        TimeManager& time = player_test::InstallTimeManager();
        time.SetCaptureFramerate(4);
        RegisterPlayerFrameSteps();
        InstallParticleSystemModuleHost();
        PlayerLoop();  // the first frame adds no time
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        DestroyJobQueue();
        SetLogEntryCallback(nullptr);
    }
};
[[maybe_unused]] testing::Environment* const s_ParticlePlaybackEnvironment = testing::AddGlobalTestEnvironment(new ParticlePlaybackEnvironment);

void PlaybackFrame()
{
    player_test::g_Now += 0.25;
    PlayerLoop();
}

// A system on its own active game object, not played on awake: no start
// delay, start speed 0, lifetime 100 s, emission rate 0 unless set, no
// shape (new particles at the emitter, along its axis).
ParticleSystem* MakeParticleSystem()
{
    GameObject* go = CreateGameObjectWithHideFlags("Particles", true, 0, {"Transform"});
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    system->GetReadOnlyState().playOnAwake = false;
    go->AppendComponent(system);
    InitialModule& initial = system->GetModules().m_InitialModule;
    initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    initial.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    system->GetModules().m_ShapeModule.enabled = false;
    return system;
}

struct ParticleSystemDeleter
{
    void operator()(ParticleSystem* system) const { DestroyObject(system->GetGameObjectPtr()); }
};
typedef std::unique_ptr<ParticleSystem, ParticleSystemDeleter> ParticleSystemPtr;

ParticleSystem* MakeBareParticleSystem()
{
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
    system->GetModules().m_ShapeModule.enabled = false;
    return system;
}
struct BareParticleSystemDeleter
{
    void operator()(ParticleSystem* system) const { DestroySingleObject(system); }
};
typedef std::unique_ptr<ParticleSystem, BareParticleSystemDeleter> BareParticleSystemPtr;

TEST(ParticlePlayback, FramesAreQuarterSeconds)
{
    PlaybackFrame();
    EXPECT_FLOAT_EQ(GetTimeManager().GetDeltaTime(), 0.25f);
}

TEST(ParticlePlayback, RateCarriesItsFractionAndTheYoungestGetTheShortestFirstStep)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
    system->Play();
    const size_t expected[] = {2, 5, 7, 10, 12, 15};
    for (size_t total : expected)
    {
        PlaybackFrame();
        EXPECT_EQ(system->GetParticleCount(), total);
    }
    // The first step's older particle had 0.15 s of it (spacing 0.4 after
    // the carried 0.5: fractions 0.2 and 0.6), then five whole frames; the
    // last step's youngest almost nothing (lifetime 100 s: age in percent =
    // seconds).
    ParticleSystemParticles& ps = system->GetParticles();
    float oldest = 0.0f, youngest = 100.0f;
    for (size_t i = 0; i < 15; ++i)
    {
        oldest = std::max(oldest, ps.agePercent[i]);
        youngest = std::min(youngest, ps.agePercent[i]);
    }
    EXPECT_NEAR(oldest, 1.4f, 1e-4f);
    EXPECT_LT(youngest, 1e-5f);
}

TEST(ParticlePlayback, BurstsFireByCycleAndRepeat)
{
    struct Case
    {
        const char* what;
        float length;
        float time;
        int32_t cycleCount;
        float repeatInterval;
        int frames;
        std::vector<size_t> counts;
    };
    const Case cases[] = {
        {"a burst at 0 fires again every cycle", 0.6f, 0.0f, 1, 0.01f, 6, {5, 5, 10, 10, 15, 15}},
        {"three cycles half a second apart, then no more", 3.0f, 0.1f, 3, 0.5f, 10, {5, 5, 10, 10, 15, 15, 15, 15, 15, 15}},
        // The consistency check brings it to the end of the cycle.
        {"a burst past the end of the cycle fires at its end", 0.6f, 2.0f, 1, 0.01f, 6, {0, 0, 5, 5, 10, 10}},
        // Repeats every 0.01 s; each frame runs 9 steps of 0.25 / 9 s (the
        // 0.03 s particle step limit).
        {"a step longer than the repeat interval fires once", 3.0f, 0.0f, 0, 0.01f, 4, {45, 90, 135, 180}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().lengthInSec = c.length;
        ParticleSystemEmissionBurst burst;
        burst.countCurve.Reset(kMinMaxCurveConstant, 5.0f);
        burst.time = c.time;
        burst.cycleCount = c.cycleCount;
        burst.repeatInterval = c.repeatInterval;
        system->GetModules().m_EmissionModule.bursts.push_back(burst);
        system->CheckConsistency();
        system->Play();
        std::vector<size_t> seen;
        for (int f = 0; f < c.frames; ++f)
        {
            PlaybackFrame();
            seen.push_back(system->GetParticleCount());
        }
        EXPECT_EQ(seen, c.counts);
    }
}

// A burst of two constants fires every count between them, both ends
// included, whichever of the two is the larger.
TEST(ParticlePlayback, TwoConstantBurstCountsCoverBothEnds)
{
    for (const float lo : {2.0f, 5.0f})
    {
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().lengthInSec = 0.25f;
        system->GetModules().m_InitialModule.maxNumParticles = 100000;
        ParticleSystemEmissionBurst burst;
        burst.countCurve.Reset(kMinMaxCurveTwoConstants, lo == 2.0f ? 5.0f : 2.0f);
        burst.countCurve.SetMinScalar(lo);
        system->GetModules().m_EmissionModule.bursts.push_back(burst);
        system->Play();
        std::set<size_t> counts;
        size_t before = 0;
        for (int f = 0; f < 120; ++f)
        {
            PlaybackFrame();
            const size_t now = system->GetParticleCount();
            counts.insert(now - before);
            before = now;
        }
        EXPECT_EQ(counts, (std::set<size_t>{2, 3, 4, 5})) << lo;
    }
}

TEST(ParticlePlayback, ParticleBudgetWithAndWithoutRingBuffer)
{
    ParticleSystemPtr plain(MakeParticleSystem());
    plain->GetModules().m_InitialModule.maxNumParticles = 5;
    plain->Emit(10);
    EXPECT_EQ(plain->GetParticleCount(), 5u);
    plain->Emit(3);
    EXPECT_EQ(plain->GetParticleCount(), 5u) << "a full store grants nothing";

    ParticleSystemPtr ring(MakeParticleSystem());
    ring->GetModules().m_InitialModule.maxNumParticles = 5;
    ring->GetReadOnlyState().ringBufferMode = 1;
    ring->Emit(5);
    ParticleSystemParticles& ps = ring->GetParticles();
    const std::vector<uint32_t> oldest(ps.randomSeed.begin(), ps.randomSeed.begin() + 5);
    ring->Emit(5);
    ASSERT_EQ(ring->GetParticleCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(ps.randomSeed[i], oldest[i]) << "the newest replace the oldest, slot " << i;
}

// Emission from a script between updates: the given records obey the ring
// buffer, take the emitter's velocity, are sized before any update draws
// them, and leave the transform the last update cached.
TEST(ParticlePlayback, ScriptEmissionBetweenUpdates)
{
    ParticleSystemPtr ring(MakeParticleSystem());
    ring->GetModules().m_InitialModule.maxNumParticles = 5;
    ring->GetReadOnlyState().ringBufferMode = 1;
    ParticleEmitParams seeded;
    seeded.randomSeedSet = true;
    seeded.particle.randomSeed = 1u;
    ring->Emit(seeded, 5);
    seeded.particle.randomSeed = 2u;
    ring->Emit(seeded, 3);
    ParticleSystemParticles& rp = ring->GetParticles();
    EXPECT_EQ(rp.GetParticleCount(), 5u) << "the ring buffer holds the budget";
    EXPECT_EQ(std::vector<uint32_t>(rp.randomSeed.begin(), rp.randomSeed.begin() + 5), (std::vector<uint32_t>{2u, 2u, 2u, 1u, 1u}));
    EXPECT_EQ(ring->GetPlayback().ringBufferIndex, 3u);

    // Sizes over the lifetime at half the start size 2, for each form of
    // script emission, before any update.
    ParticleSystemPtr sized(MakeParticleSystem());
    ParticleSystemModules& m = sized->GetModules();
    m.m_InitialModule.startSize.Reset(kMinMaxCurveConstant, 2.0f);
    m.m_SizeModule.enabled = true;
    m.m_SizeModule.curve.Reset(kMinMaxCurveConstant, 0.5f);
    sized->Emit(3);
    ParticleEmitParams plain;
    sized->Emit(plain, 2);
    ParticleScriptRecord record{};
    record.startLifetime = record.remainingLifetime = 10.0f;
    record.startSize = Vector3f(4.0f, 4.0f, 4.0f);
    sized->EmitOld(record);
    ParticleSystemParticles& sp = sized->GetParticles();
    ASSERT_EQ(sp.GetParticleCount(), 6u);
    ASSERT_TRUE(sp.usesSize);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(sp.size[0][i], i < 5 ? 1.0f : 2.0f) << i;

    // A world-space emitter moving 1 unit a frame (4 units a second) along
    // x; half of its velocity is inherited.
    ParticleSystemPtr moving(MakeParticleSystem());
    moving->GetReadOnlyState().moveWithTransform = 1;
    moving->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 3.0f);
    moving->GetModules().m_InheritVelocityModule.enabled = true;
    moving->GetModules().m_InheritVelocityModule.m_Curve.Reset(kMinMaxCurveConstant, 0.5f);
    Transform* transform = moving->GetGameObjectPtr()->QueryComponent<Transform>();
    moving->Play();
    PlaybackFrame();
    transform->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    PlaybackFrame();
    ASSERT_FLOAT_EQ(moving->GetPlayback().emitterVelocity.x, 4.0f);
    moving->Emit(plain, 1);
    // Emitted 5 units further on, the emitter then put back.
    transform->SetPosition(Vector3f(6.0f, 0.0f, 0.0f));
    moving->Emit(1);
    transform->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ParticleSystemParticles& mp = moving->GetParticles();
    ASSERT_EQ(mp.GetParticleCount(), 2u);
    EXPECT_FLOAT_EQ(mp.velocity[0][0], 2.0f) << "half the emitter's velocity";
    EXPECT_FLOAT_EQ(mp.velocity[2][0], 3.0f) << "the start speed along the axis";
    EXPECT_FLOAT_EQ(mp.position[0][1], 6.0f) << "emitted where the transform was";
    EXPECT_FLOAT_EQ(moving->GetPlayback().emitterMatrix.GetPosition().x, 1.0f) << "the update's cached transform is kept";
}

// A custom simulation space: its Transform at (10, 0, 0) scaled by 2, the
// emitter at (2, 1, 0).  Particles are kept in the space's frame, start where
// the emitter is within it, and are drawn from it; with the space gone the
// emitter's own frame stands in.
TEST(ParticlePlayback, ACustomSpaceCarriesItsParticles)
{
    GameObject* spaceObject = CreateGameObjectWithHideFlags("Space", true, 0, {"Transform"});
    Transform& space = *spaceObject->QueryComponent<Transform>();
    space.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    space.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ParticleSystemPtr system(MakeParticleSystem());
    ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    ro.moveWithTransform = 2;
    ro.customSimulationSpace = space.GetInstanceID();
    system->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(2.0f, 1.0f, 0.0f));
    system->Play();
    system->Emit(1);
    const auto drawnAt = [&](size_t i) {
        const ParticleSystemParticles& ps = system->GetParticles();
        return system->GetParticleSpaceToWorld().MultiplyPoint3(Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]));
    };
    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    EXPECT_FLOAT_EQ(ps.position[0][0], -4.0f) << "(2 - 10) / 2 in the space";
    EXPECT_FLOAT_EQ(ps.position[1][0], 0.5f);
    EXPECT_FLOAT_EQ(drawnAt(0).x, 2.0f);
    EXPECT_FLOAT_EQ(drawnAt(0).y, 1.0f);

    // The space moves on and takes its particle along; a new one starts at
    // the emitter again.
    space.SetPosition(Vector3f(20.0f, 0.0f, 0.0f));
    PlaybackFrame();
    system->Emit(1);
    ASSERT_EQ(ps.GetParticleCount(), 2u);
    EXPECT_FLOAT_EQ(ps.position[0][0], -4.0f);
    EXPECT_FLOAT_EQ(drawnAt(0).x, 12.0f);
    EXPECT_FLOAT_EQ(ps.position[0][1], -9.0f);
    EXPECT_FLOAT_EQ(drawnAt(1).x, 2.0f);
    // The emitter's velocity is its own within the space: 5 units back in
    // the quarter second the space moves 10 on.
    space.SetPosition(Vector3f(30.0f, 0.0f, 0.0f));
    PlaybackFrame();
    EXPECT_FLOAT_EQ(system->GetPlayback().emitterVelocity.x, -20.0f);
    EXPECT_FLOAT_EQ(drawnAt(0).x, 22.0f);

    // Without the space the particles stay in the emitter's frame.
    DestroyObject(spaceObject);
    PlaybackFrame();
    system->Emit(1);
    ASSERT_EQ(ps.GetParticleCount(), 3u);
    EXPECT_FLOAT_EQ(ps.position[0][2], 0.0f);
    EXPECT_FLOAT_EQ(ps.position[1][2], 0.0f);
    EXPECT_FLOAT_EQ(drawnAt(2).x, 2.0f);
    EXPECT_FLOAT_EQ(drawnAt(2).y, 1.0f);
}

// The custom space's reference is stored after the simulation space, as a
// Transform reference, and read back.
TEST(ParticlePlayback, TheCustomSpaceIsSerialized)
{
    BareParticleSystemPtr written(MakeBareParticleSystem());
    written->GetReadOnlyState().moveWithTransform = 2;
    written->GetReadOnlyState().customSimulationSpace = 4242;
    TypeTree tree;
    serializetest::GenerateStructTree(*written, tree, "ParticleSystem");
    const std::vector<std::string> nodes = serializetest::DumpTree(tree);
    const auto at = [&](const char* prefix) {
        return std::find_if(nodes.begin(), nodes.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }) - nodes.begin();
    };
    const auto space = at("1 moveWithTransform:int"), custom = at("1 moveWithCustomTransform:PPtr<Transform>"), scaling = at("1 scalingMode:int");
    ASSERT_LT(custom, static_cast<std::ptrdiff_t>(nodes.size()));
    EXPECT_LT(space, custom);
    EXPECT_LT(custom, scaling);
    BareParticleSystemPtr read(MakeBareParticleSystem());
    ASSERT_TRUE(serializetest::SafeReadStruct(*read, tree, serializetest::WriteStruct(*written), "ParticleSystem"));
    EXPECT_EQ(read->GetReadOnlyState().moveWithTransform, 2);
    EXPECT_EQ(read->GetReadOnlyState().customSimulationSpace, 4242);
}

// Waking plays a system set to play on awake only when it is activated or
// made while the world plays: values written by animation (mode 16) and a
// plain awakening (a copy or reset, mode 0) leave it stopped.
TEST(ParticlePlayback, OnlyAnActivationWhileTheWorldPlaysPlaysOnAwake)
{
    struct Case
    {
        const char* what;
        int mode;
        bool worldPlaying, plays;
    };
    const Case cases[] = {
        {"activation", kActivateAwakeFromLoad, true, true},
        {"made from code", kInstantiateOrCreateFromCodeAwakeFromLoad, true, true},
        {"animated values", 16, true, false},
        {"a plain awakening", kDefaultAwakeFromLoad, true, false},
        {"activation while the world does not play", kActivateAwakeFromLoad, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().playOnAwake = true;
        SetIsWorldPlaying(c.worldPlaying);
        system->AwakeFromLoad(c.mode);
        SetIsWorldPlaying(true);
        EXPECT_EQ(system->IsPlaying(), c.plays);
    }
}

TEST(ParticlePlayback, ClearLeavesNoTriggerEvents)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->Emit(2);
    ParticleSystemParticles& ps = system->GetParticles();
    ps.triggerInside.push_back(0);
    ps.triggerOutside.push_back(1);
    ps.triggerEnter.push_back(0);
    ps.triggerExit.push_back(1);
    system->Clear();
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    EXPECT_TRUE(ps.triggerInside.empty() && ps.triggerOutside.empty() && ps.triggerEnter.empty() && ps.triggerExit.empty())
        << "no event names a particle that is gone";
}

TEST(ParticlePlayback, StartDelayHoldsBackTimeAndEmission)
{
    ParticleSystemPtr system(MakeParticleSystem());
    ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    ro.looping = false;
    ro.lengthInSec = 1.0f;
    ro.startDelay.Reset(kMinMaxCurveConstant, 2.0f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
    system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.6f);
    system->Play();
    std::vector<size_t> counts;
    std::vector<bool> emitting;
    for (int f = 0; f < 16; ++f)
    {
        PlaybackFrame();
        counts.push_back(system->GetParticleCount());
        emitting.push_back(!system->GetPlayback().stopEmitting);
    }
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(counts[size_t(f)], 0u) << "frame " << f;
    EXPECT_GT(counts[8], 0u);
    EXPECT_FLOAT_EQ(system->GetPlayback().t, 1.0f);
    EXPECT_TRUE(emitting[10]);
    EXPECT_FALSE(emitting[11]) << "emission stops when the cycle ends at 3 s";
    EXPECT_EQ(counts[15], 0u);
    EXPECT_FALSE(system->IsPlaying()) << "ended once its particles died";
    EXPECT_EQ(system->m_ManagerIndex, -1);
}

TEST(ParticlePlayback, EmitOnAStoppedSystemLivesOutThenEnds)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.6f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 50.0f);
    system->Emit(3);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_EQ(system->GetParticleCount(), 3u);
    PlaybackFrame();
    PlaybackFrame();
    EXPECT_EQ(system->GetParticleCount(), 3u) << "no rate emission while stopping";
    PlaybackFrame();
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_EQ(system->m_ManagerIndex, -1);
}

TEST(ParticlePlayback, PausedSystemIsLeftAlone)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
    system->Play();
    PlaybackFrame();
    system->Pause();
    const size_t count = system->GetParticleCount();
    const float age = system->GetParticles().agePercent[0];
    PlaybackFrame();
    PlaybackFrame();
    EXPECT_EQ(system->GetParticleCount(), count);
    EXPECT_EQ(system->GetParticles().agePercent[0], age);
    system->Play();
    PlaybackFrame();
    EXPECT_GT(system->GetParticleCount(), count);
}

TEST(ParticlePlayback, GravityWithoutPhysicsUsesTheDefaultAndSaysSoOnce)
{
    g_PlaybackLog.clear();
    ParticleSystemPtr a(MakeParticleSystem());
    ParticleSystemPtr b(MakeParticleSystem());
    ParticleSystemPtr none(MakeParticleSystem());
    a->GetModules().m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    b->GetModules().m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, -1.0f);
    a->Emit(1);
    b->Emit(1);
    none->Emit(1);
    PlaybackFrame();
    PlaybackFrame();
    EXPECT_NEAR(a->GetParticles().velocity[1][0], -4.905f, 1e-5f);
    EXPECT_NEAR(b->GetParticles().velocity[1][0], 4.905f, 1e-5f);
    EXPECT_EQ(none->GetParticles().velocity[1][0], 0.0f);
    EXPECT_EQ(g_StrippedGravityMessages, 1u) << "said once in the process, whichever case used gravity first";
}

TEST(ParticlePlayback, BadValuesDieOrClamp)
{
    ParticleSystemPtr system(MakeParticleSystem());
    InitialModule& initial = system->GetModules().m_InitialModule;
    initial.startLifetime.Reset(kMinMaxCurveConstant, std::numeric_limits<float>::quiet_NaN());
    initial.startSize.Reset(kMinMaxCurveConstant, -3.0f);
    system->Emit(4);
    ASSERT_EQ(system->GetParticleCount(), 4u) << "a zero first step keeps them until the next step";
    EXPECT_EQ(system->GetParticles().startSize[0][0], 0.0f);
    PlaybackFrame();
    EXPECT_EQ(system->GetParticleCount(), 0u) << "a NaN lifetime counts as dead";
}

TEST(ParticlePlayback, SerializedMainSettingsAreKeptInRange)
{
    // Components without a game object: the component base carries the
    // game object reference.
    BareParticleSystemPtr system(MakeBareParticleSystem());
    ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    ro.lengthInSec = 0.0f;
    ro.simulationSpeed = 250.0f;
    ro.autoRandomSeed = true;
    ro.randomSeed = 1234;
    std::vector<uint8_t> bytes = serializetest::WriteStruct(*system);
    EXPECT_EQ(ro.lengthInSec, 0.05f);
    EXPECT_EQ(ro.simulationSpeed, 100.0f);
    BareParticleSystemPtr read(MakeBareParticleSystem());
    ASSERT_TRUE(particletest::StreamRead(*read, bytes));
    EXPECT_EQ(read->GetReadOnlyState().lengthInSec, 0.05f);
    EXPECT_EQ(read->GetReadOnlyState().simulationSpeed, 100.0f);
    EXPECT_EQ(read->GetReadOnlyState().randomSeed, 0u) << "an automatic seed is written as 0";
    EXPECT_EQ(read->GetModules().m_InitialModule.startLifetime.GetScalar(), 100.0f);

    ro.autoRandomSeed = false;
    bytes = serializetest::WriteStruct(*system);
    ASSERT_TRUE(particletest::StreamRead(*read, bytes));
    EXPECT_EQ(read->GetReadOnlyState().randomSeed, 1234u);
}

TEST(ParticlePlayback, StoreOutlivesTheSystemWhileAReaderHoldsIt)
{
    ParticleSystem* system = MakeBareParticleSystem();
    ParticleSystemParticles& ps = system->GetParticles();
    ps.Resize(8);
    ps.agePercent[5] = 42.0f;
    ParticleSystemShared* shared = system->AcquireShared();
    DestroySingleObject(system);
    EXPECT_EQ(GetSharedParticles(shared).GetParticleCount(), 8u);
    EXPECT_EQ(GetSharedParticles(shared).agePercent[5], 42.0f);
    ReleaseParticleSystemShared(shared);
}

TEST(ParticlePlayback, PlayNeedsAnActiveGameObject)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetGameObjectPtr()->SetActive(false);
    system->Play();
    EXPECT_FALSE(system->IsPlaying());
    system->GetGameObjectPtr()->SetActive(true);
    system->Play();
    EXPECT_TRUE(system->IsPlaying());
}

TEST(ParticlePlayback, StopActionsRunOnceWhenTheLastParticleDies)
{
    struct Case
    {
        int32_t action;
        bool clear;
        bool activeAfter;
        bool message;
        bool error;
    };
    const Case cases[] = {
        {0, false, true, false, false},
        {1, false, false, false, false},
        {3, false, true, true, false},
        {3, true, true, true, false},
        {7, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stopAction " << c.action << (c.clear ? " with clearing" : ""));
        g_StoppedMessages.clear();
        g_PlaybackLog.clear();
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().stopAction = c.action;
        system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.4f);
        system->Play();
        system->Emit(2);
        PlaybackFrame();
        system->Stop(c.clear ? kStopEmittingAndClear : kStopEmitting);
        EXPECT_EQ(system->GetParticleCount(), c.clear ? 0u : 2u);
        EXPECT_TRUE(g_StoppedMessages.empty()) << "nothing before the end-of-update pass";
        PlaybackFrame();
        PlaybackFrame();
        EXPECT_FALSE(system->IsPlaying());
        EXPECT_EQ(system->m_ManagerIndex, -1);
        EXPECT_EQ(system->GetGameObjectPtr()->IsActive(), c.activeAfter);
        EXPECT_EQ(g_StoppedMessages, c.message ? std::vector<int32_t>{system->GetInstanceID()} : std::vector<int32_t>{});
        const bool logged = std::find(g_PlaybackLog.begin(), g_PlaybackLog.end(), "Unexpected ParticleSystemStopAction") != g_PlaybackLog.end();
        EXPECT_EQ(logged, c.error);
    }
}

TEST(ParticlePlayback, FixedSeedRepeatsAndAutomaticSeedChanges)
{
    ParticleSystemPtr system(MakeParticleSystem());
    ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    ro.startDelay.Reset(kMinMaxCurveTwoConstants, 1.0f);
    ro.startDelay.SetMinScalar(0.0f);
    ro.autoRandomSeed = false;
    ro.randomSeed = 77;
    system->Play();
    const float delay = system->GetPlayback().delayT;
    system->Stop(kStopEmittingAndClear);
    system->Play();
    EXPECT_EQ(system->GetPlayback().delayT, delay);
    EXPECT_GT(delay, 0.0f);
    EXPECT_LT(delay, 1.0f);

    ro.autoRandomSeed = true;
    system->Stop(kStopEmittingAndClear);
    system->Play();
    const uint32_t first = ro.randomSeed;
    system->Stop(kStopEmittingAndClear);
    system->Play();
    EXPECT_NE(ro.randomSeed, first);
}

TEST(ParticlePlayback, LongFramesAreSplitByTheMaximumParticleTimestep)
{
    // Gravity is added before each move, so the fall shows the number of
    // steps: 4 steps of 0.025 s fall g * 0.025^2 * (1 + 2 + 3 + 4).
    TimeManager& time = GetTimeManager();
    time.SetCaptureFramerate(10);
    time.SetMaximumParticleTimestep(0.03f);
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    system->Emit(1);
    player_test::g_Now += 0.1;
    PlayerLoop();
    time.SetCaptureFramerate(4);
    time.SetMaximumParticleTimestep(0.03f);
    EXPECT_NEAR(system->GetParticles().position[1][0], -9.81f * 0.025f * 0.025f * 10.0f, 1e-5f);
    EXPECT_NEAR(system->GetParticles().velocity[1][0], -0.981f, 1e-5f);
}
TEST(ParticlePlayback, SimulateWithTheFixedStepStepsByTheFixedDelta)
{
    // 0.1 s in fixed steps of 0.02 falls g * 0.02^2 * (1 + ... + 5); without
    // them it is one step (the largest particle step is 0.03: 4 steps).
    // Fixed steps are whole: of 0.05 s two run and 0.01 s waits for the
    // next update.
    TimeManager& time = GetTimeManager();
    const float fixedBefore = time.GetFixedDeltaTime();
    time.SetFixedDeltaTime(0.02f);
    time.SetMaximumParticleTimestep(0.03f);
    struct Case
    {
        bool fixedStep;
        float time;
        float fall;
        float carried;  // left in the accumulated time
    };
    const Case cases[] = {
        {true, 0.1f, -9.81f * 0.02f * 0.02f * 15.0f, 0.0f},
        {false, 0.1f, -9.81f * 0.025f * 0.025f * 10.0f, 0.0f},
        {true, 0.05f, -9.81f * 0.02f * 0.02f * 3.0f, 0.01f},
        {true, 0.015f, 0.0f, 0.015f},
        // Subtracting 0.02 from 0.5 in floats leaves a hair under 0.02
        // before the last: still a whole step, 25 of them.
        {true, 0.5f, -9.81f * 0.02f * 0.02f * 325.0f, 0.0f},
        {false, 0.05f, -9.81f * 0.025f * 0.025f * 3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fixed " << c.fixedStep << ", " << c.time << " s");
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetModules().m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
        system->Emit(1);
        system->Simulate(c.time, false, c.fixedStep);
        EXPECT_NEAR(system->GetParticles().position[1][0], c.fall, 1e-5f);
        EXPECT_NEAR(system->GetPlayback().accumulatedDt, c.carried, 1e-5f);
    }
    time.SetFixedDeltaTime(fixedBefore);
}

TEST(ParticlePlayback, SimulateAdvancesAndPauses)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        system->Simulate(bad, true, true);
        EXPECT_EQ(system->GetPlayback().playState, 0) << bad;
        EXPECT_EQ(system->GetParticleCount(), 0u);
    }
    system->Simulate(1.0f, true, true);
    EXPECT_EQ(system->GetPlayback().playState, 2);
    EXPECT_EQ(system->m_ManagerIndex, -1);
    EXPECT_NEAR(static_cast<float>(system->GetParticleCount()), 10.0f, 1.0f);
    const size_t count = system->GetParticleCount();
    PlaybackFrame();
    EXPECT_EQ(system->GetParticleCount(), count) << "a paused system is not updated";
    system->Simulate(0.5f, false, true);
    EXPECT_NEAR(static_cast<float>(system->GetParticleCount()), 15.0f, 1.0f);

    // Beyond the duration plus the longest lifetime nothing is alive.
    ParticleSystemPtr once(MakeParticleSystem());
    once->GetReadOnlyState().looping = false;
    once->GetReadOnlyState().lengthInSec = 1.0f;
    once->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.5f);
    once->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
    once->Simulate(2.0f, true, true);
    EXPECT_EQ(once->GetPlayback().playState, 0);
    EXPECT_EQ(once->GetParticleCount(), 0u);
}

TEST(ParticlePlayback, PrewarmOfAHugeLifetimeOrDurationReportsPrecisionAndEnds)
{
    struct Case
    {
        const char* what;
        float lifetime;
        float duration;
    };
    const Case cases[] = {{"huge lifetime", 1.0e12f, 5.0f}, {"huge duration", 5.0f, 1.0e30f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_PlaybackLog.clear();
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().prewarm = true;
        system->GetReadOnlyState().lengthInSec = c.duration;
        system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, c.lifetime);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        system->Simulate(1.0f, true, true);
        EXPECT_EQ(system->GetPlayback().playState, 0);
        EXPECT_EQ(system->GetParticleCount(), 0u);
        EXPECT_NE(std::find(g_PlaybackLog.begin(), g_PlaybackLog.end(),
                            "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."),
                  g_PlaybackLog.end());
    }
}

TEST(ParticlePlayback, BoundsOfEmptyAndDamagedStores)
{
    ParticleSystemPtr system(MakeParticleSystem());
    Vector3f lo, hi;
    system->GetBounds(lo, hi);
    EXPECT_EQ(lo.x, -0.00001f);
    EXPECT_EQ(hi.y, 0.00001f);

    system->Emit(2);
    ParticleSystemParticles& ps = system->GetParticles();
    ps.position[0][0] = 3.0f;
    ps.position[1][1] = std::numeric_limits<float>::quiet_NaN();
    ps.position[2][1] = std::numeric_limits<float>::infinity();
    system->GetBounds(lo, hi);
    EXPECT_EQ(lo.x, 3.0f);
    EXPECT_EQ(hi.x, 3.0f);
    EXPECT_TRUE(std::isfinite(lo.y) && std::isfinite(hi.z));
}
// Every stream of every system, as bits.
// The motion modules in four mixes (0: none), their random parts included.
void EnableMotionModules(ParticleSystem& system, int mix)
{
    ParticleSystemModules& m = system.GetModules();
    if (mix == 1)
    {
        m.m_VelocityModule.enabled = true;
        m.m_VelocityModule.x.Reset(kMinMaxCurveTwoConstants, 1.0f);
        m.m_VelocityModule.y.Reset(kMinMaxCurveTwoConstants, 2.0f);
        m.m_VelocityModule.z.Reset(kMinMaxCurveTwoConstants, -1.0f);
        m.m_VelocityModule.orbitalY.Reset(kMinMaxCurveConstant, 2.0f);
        m.m_VelocityModule.radial.Reset(kMinMaxCurveConstant, 0.5f);
        m.m_VelocityModule.speedModifier.Reset(kMinMaxCurveTwoConstants, 1.5f);
        m.m_VelocityModule.speedModifier.SetMinScalar(0.5f);
        m.m_InheritVelocityModule.enabled = true;
        m.m_InheritVelocityModule.m_Curve.Reset(kMinMaxCurveConstant, 0.5f);
    }
    else if (mix == 2)
    {
        m.m_ForceModule.enabled = true;
        m.m_ForceModule.randomizePerFrame = true;
        m.m_ForceModule.x.Reset(kMinMaxCurveTwoConstants, 3.0f);
        m.m_ForceModule.y.Reset(kMinMaxCurveTwoConstants, -3.0f);
        m.m_ForceModule.z.Reset(kMinMaxCurveTwoConstants, 1.0f);
        m.m_ClampVelocityModule.enabled = true;
        m.m_ClampVelocityModule.dampen = 0.3f;
        m.m_ClampVelocityModule.magnitude.Reset(kMinMaxCurveConstant, 2.0f);
        m.m_ClampVelocityModule.drag.Reset(kMinMaxCurveConstant, 0.2f);
        m.m_SizeModule.enabled = true;
    }
    else if (mix == 3)
    {
        m.m_RotationModule.enabled = true;
        m.m_RotationBySpeedModule.enabled = true;
        m.m_SizeBySpeedModule.enabled = true;
        m.m_SizeBySpeedModule.range.y = 5.0f;
        // Noise turning and scaling as well as pushing, in two octaves per
        // axis.
        m.m_NoiseModule.enabled = true;
        m.m_NoiseModule.octaves = 2;
        m.m_NoiseModule.separateAxes = true;
        m.m_NoiseModule.scrollSpeed.Reset(kMinMaxCurveConstant, 0.5f);
        m.m_NoiseModule.rotationAmount.Reset(kMinMaxCurveTwoConstants, 1.0f);
        m.m_NoiseModule.sizeAmount.Reset(kMinMaxCurveConstant, 0.5f);
    }
}

std::vector<uint32_t> RunDeterminismTable(int workers)
{
    DestroyJobQueue();
    CreateJobQueue("Job", "Worker", workers);
    std::vector<ParticleSystemPtr> systems;
    for (int i = 0; i < 12; ++i)
    {
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.autoRandomSeed = false;
        ro.randomSeed = 1000u + static_cast<uint32_t>(i);
        ro.lengthInSec = 1.0f + 0.5f * static_cast<float>(i % 3);
        ro.ringBufferMode = i % 4 == 3 ? 1 : 0;
        InitialModule& initial = system->GetModules().m_InitialModule;
        initial.startLifetime.Reset(kMinMaxCurveTwoConstants, 2.0f);
        initial.startLifetime.SetMinScalar(0.5f);
        initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 4.0f);
        initial.startSpeed.SetMinScalar(1.0f);
        initial.gravityModifier.Reset(i % 2 == 0 ? kMinMaxCurveConstant : kMinMaxCurveTwoConstants, 0.5f);
        initial.maxNumParticles = 40 + 10 * i;
        EmissionModule& emission = system->GetModules().m_EmissionModule;
        emission.rateOverTime.Reset(kMinMaxCurveTwoConstants, 30.0f + static_cast<float>(i));
        emission.rateOverTime.SetMinScalar(5.0f);
        ParticleSystemEmissionBurst burst;
        burst.time = 0.1f * static_cast<float>(i % 5);
        burst.countCurve.Reset(kMinMaxCurveTwoConstants, 12.0f);
        burst.countCurve.SetMinScalar(2.0f);
        burst.cycleCount = i % 3;
        burst.repeatInterval = 0.3f;
        burst.probability = 0.75f;
        emission.bursts.push_back(burst);
        EnableMotionModules(*system, i % 4);
        system->Play();
        systems.push_back(std::move(system));
    }
    // 10 s: each system loops (1 to 2 s) and renews its particles (at
    // most 2 s of life) five times over, its bursts' cycles and the ring
    // buffers' reuse among them; the noise mix is the costly part of a
    // frame.
    for (int frame = 0; frame < 40; ++frame)
        PlaybackFrame();
    std::vector<uint32_t> bits;
    for (ParticleSystemPtr& system : systems)
    {
        ParticleSystemParticles& ps = system->GetParticles();
        const size_t n = ps.GetParticleCount();
        bits.push_back(static_cast<uint32_t>(n));
        auto add = [&](const float* values) {
            for (size_t i = 0; i < n; ++i)
            {
                uint32_t word;
                std::memcpy(&word, &values[i], 4);
                bits.push_back(word);
            }
        };
        for (int a = 0; a < 3; ++a)
        {
            add(ps.position[a].data());
            add(ps.velocity[a].data());
        }
        add(ps.agePercent.data());
        add(ps.invStartLifetime.data());
        add(ps.startSize[0].data());
        bits.insert(bits.end(), ps.randomSeed.begin(), ps.randomSeed.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return bits;
}

TEST(ParticlePlayback, OneWorkerAndEightGiveTheSameStores)
{
    const std::vector<uint32_t> one = RunDeterminismTable(1);
    const std::vector<uint32_t> eight = RunDeterminismTable(8);
    DestroyJobQueue();
    CreateJobQueue("Job", "Worker", 2);
    ASSERT_GT(one.size(), 12u * 10u) << "the systems hold particles";
    EXPECT_TRUE(one == eight);
}
TEST(ParticlePlayback, RaycastBudgetFromTheQualityLevelAndItsShares)
{
    EXPECT_EQ(GetParticleRaycastBudget(), 4) << "no quality settings";
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(nullptr, TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    SetManagerPtrInContext(kQualitySettings, quality);
    ASSERT_FALSE(quality->m_QualitySettings.empty());
    quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].particleRaycastBudget = 256;
    EXPECT_EQ(GetParticleRaycastBudget(), 256);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(quality);

    struct Case
    {
        int budget;
        std::vector<int> counts;
        std::vector<int> shares;
    };
    const Case cases[] = {
        {100, {10, 50, 200}, {10, 50, 40}},
        {100, {200, 200}, {50, 50}},
        {7, {1, 100, 100}, {1, 4, 2}},
        {-5, {10, 10}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> shares(c.counts.size(), -1);
        DistributeParticleRaycastBudget(c.budget, c.counts.data(), shares.data(), c.counts.size());
        EXPECT_EQ(shares, c.shares) << "budget " << c.budget;
    }
}
TEST(ParticlePlayback, RateOverDistanceFollowsTheMovingEmitter)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().moveWithTransform = 1;
    system->GetModules().m_EmissionModule.rateOverDistance.Reset(kMinMaxCurveConstant, 2.0f);
    Transform* transform = system->GetGameObjectPtr()->QueryComponent<Transform>();
    system->Play();
    PlaybackFrame();
    EXPECT_EQ(system->GetParticleCount(), 0u) << "a still emitter emits nothing";
    std::vector<size_t> counts;
    for (int f = 1; f <= 4; ++f)
    {
        transform->SetPosition(Vector3f(2.5f * static_cast<float>(f), 0.0f, 0.0f));  // 10 units a second
        PlaybackFrame();
        counts.push_back(system->GetParticleCount());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{5, 10, 15, 20}));
    EXPECT_NEAR(system->GetPlayback().emitterVelocity.x, 10.0f, 1e-3f);
    // Newborns start on the emitter, moved back along its path within the
    // step: none is ahead of it.
    ParticleSystemParticles& ps = system->GetParticles();
    for (size_t i = 15; i < 20; ++i)
    {
        EXPECT_LE(ps.position[0][i], 10.0f + 1e-4f);
        EXPECT_GE(ps.position[0][i], 7.5f - 1e-4f);
    }
}
std::atomic<int> g_RenderJobsDone{0};
void ParticleRenderStandInJob(void*)
{
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    g_RenderJobsDone.fetch_add(1);
}

TEST(ParticlePlayback, RenderHandlesPushedFromManyThreadsAreAllWaitedFor)
{
    g_RenderJobsDone = 0;
    constexpr int kThreads = 4, kEach = 16;
    std::vector<JobWaitHandle> handles(kThreads * kEach);
    for (JobWaitHandle& h : handles)
        ScheduleJob(h, &ParticleRenderStandInJob, nullptr);
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t)
        pushers.emplace_back([&handles, t] {
            for (int i = 0; i < kEach; ++i)
                ParticleSystemManager::PushRenderJobHandle(handles[size_t(t * kEach + i)]);
        });
    for (std::thread& t : pushers)
        t.join();
    ParticleSystemManager::DrainRenderJobHandles(true);
    EXPECT_EQ(g_RenderJobsDone.load(), kThreads * kEach);
    ParticleSystemManager::DrainRenderJobHandles(true);  // empty: nothing to do
}

// The render thread schedules the jobs the main thread asked for a while
// after it asked: the drain sleeps until the last one is scheduled and then
// waits for every one of them.  A drain that is never woken hangs here; one
// that returns early finds a job not yet scheduled.
TEST(ParticlePlayback, DrainingSleepsUntilTheRenderThreadHasScheduledEveryJobAskedFor)
{
    g_RenderJobsDone = 0;
    constexpr int kRounds = 8, kEach = 3;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::atomic<int> scheduled{0};
        for (int i = 0; i < kEach; ++i)
            ParticleSystemManager::ExpectRenderJobHandle();
        std::thread render([&scheduled] {
            for (int i = 0; i < kEach; ++i)
            {
                // Late enough that the drain is usually asleep already.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                JobWaitHandle handle;
                ScheduleJob(handle, &ParticleRenderStandInJob, nullptr);
                scheduled.fetch_add(1);
                ParticleSystemManager::RenderJobHandleScheduled(handle);
            }
        });
        ParticleSystemManager::DrainRenderJobHandles(true);
        EXPECT_EQ(scheduled.load(), kEach);
        EXPECT_EQ(g_RenderJobsDone.load(), (round + 1) * kEach);
        render.join();
    }
    // Nothing asked for: the drain returns at once.
    ParticleSystemManager::DrainRenderJobHandles(true);
    EXPECT_EQ(g_RenderJobsDone.load(), kRounds * kEach);
}
TEST(ParticlePlayback, FourLaneStepMatchesItsOneLaneTwinBitForBit)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    ParticleSystemParticles a(kMemDefault), b(kMemDefault);
    for (ParticleSystemParticles* ps : {&a, &b})
        ps->Resize(64);
    for (size_t i = 0; i < 64; ++i)
        for (ParticleSystemParticles* ps : {&a, &b})
        {
            std::mt19937 same(seed + static_cast<uint32_t>(i));
            for (int k = 0; k < 3; ++k)
            {
                ps->position[k][i] = value(same);
                ps->velocity[k][i] = value(same);
                ps->animatedVelocity[k][i] = value(same);
            }
            ps->agePercent[i] = i == 7 ? std::numeric_limits<float>::quiet_NaN() : std::fabs(value(same)) * 2.0f;
            ps->invStartLifetime[i] = i == 9 ? std::numeric_limits<float>::infinity() : std::fabs(value(same)) * 0.01f;
        }
    const Vector3f g(0.0f, -9.81f * 0.02f, 0.5f);
    IntegrateParticles4(a, 0, 64, 0.02f, g, 100.00001f);
    IntegrateParticles1(b, 0, 64, 0.02f, g, 100.00001f);
    for (size_t i = 0; i < 64; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(std::memcmp(&a.position[k][i], &b.position[k][i], 4), 0) << i;
            EXPECT_EQ(std::memcmp(&a.velocity[k][i], &b.velocity[k][i], 4), 0) << i;
            EXPECT_EQ(a.animatedVelocity[k][i], 0.0f);
        }
        EXPECT_EQ(std::memcmp(&a.agePercent[i], &b.agePercent[i], 4), 0) << i;
    }
    EXPECT_TRUE(std::isnan(a.agePercent[7])) << "a NaN age stays NaN and so counts as dead";
    EXPECT_EQ(a.agePercent[9], 100.00001f);
}
// Whole updates with deaths scattered over the groups: the four-lane
// removal takes the dead in the one-lane order, so the stores stay equal.
TEST(ParticlePlayback, FourLaneUpdatesKeepTheOneLaneStoreWhileParticlesDie)
{
  for (int mix = 0; mix < 4; ++mix)
  {
    SCOPED_TRACE(testing::Message() << "motion modules " << mix);
    ParticleSystemPtr systems[2] = {ParticleSystemPtr(MakeParticleSystem()), ParticleSystemPtr(MakeParticleSystem())};
    for (ParticleSystemPtr& system : systems)
    {
        system->GetReadOnlyState().autoRandomSeed = false;
        system->GetReadOnlyState().randomSeed = 11;
        InitialModule& initial = system->GetModules().m_InitialModule;
        initial.startLifetime.Reset(kMinMaxCurveTwoConstants, 1.5f);
        initial.startLifetime.SetMinScalar(0.3f);
        initial.startSpeed.Reset(kMinMaxCurveConstant, 2.0f);
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 200.0f);
        EnableMotionModules(*system, mix);
        system->Play();
        system->Pause();
    }
    size_t deaths = 0, before = 0;
    for (int frame = 0; frame < 24; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        for (int lanes = 0; lanes < 2; ++lanes)
        {
            SetParticleUpdateUsesOneLane(lanes == 0);
            systems[lanes]->Simulate(0.1f, false, false);
        }
        SetParticleUpdateUsesOneLane(false);
        const ParticleSystemParticles& one = systems[0]->GetParticles();
        const ParticleSystemParticles& four = systems[1]->GetParticles();
        const size_t n = one.GetParticleCount();
        ASSERT_EQ(four.GetParticleCount(), n);
        deaths += before + 20 > n ? before + 20 - n : 0;
        before = n;
        ASSERT_EQ(std::memcmp(one.agePercent.data(), four.agePercent.data(), n * 4), 0);
        for (int a = 0; a < 3; ++a)
        {
            ASSERT_EQ(std::memcmp(one.position[a].data(), four.position[a].data(), n * 4), 0);
            ASSERT_EQ(std::memcmp(one.velocity[a].data(), four.velocity[a].data(), n * 4), 0);
        }
        if (one.usesSize)
        {
            ASSERT_EQ(std::memcmp(one.size[0].data(), four.size[0].data(), n * 4), 0);
        }
        if (one.usesAngularVelocity)
        {
            ASSERT_EQ(std::memcmp(one.rotation[2].data(), four.rotation[2].data(), n * 4), 0);
        }
    }
    EXPECT_GT(deaths, 100u) << "the run must remove particles";
  }
}

TEST(ParticlePlayback, VelocityOverLifetimeInWorldAxesLiftsAStillParticle)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().moveWithTransform = 1;
    ParticleSystemModules& m = system->GetModules();
    m.m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 1.0f);
    m.m_VelocityModule.enabled = true;
    m.m_VelocityModule.inWorldSpace = true;
    m.m_VelocityModule.y.Reset(kMinMaxCurveConstant, 2.0f);
    Transform* transform = system->GetGameObjectPtr()->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    system->Play();
    system->Emit(1);
    for (int frame = 1; frame <= 4; ++frame)
    {
        PlaybackFrame();
        const ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_EQ(ps.GetParticleCount(), 1u);
        // 2 units up per second on top of its start speed along z; the
        // velocity itself stays the start speed.
        EXPECT_NEAR(ps.position[1][0], 0.5f * static_cast<float>(frame), 1e-4f);
        EXPECT_NEAR(ps.position[2][0], 0.25f * static_cast<float>(frame), 1e-4f);
        EXPECT_NEAR(ps.position[0][0], 3.0f, 1e-5f);
        EXPECT_EQ(ps.velocity[1][0], 0.0f);
    }
}

// A prewarmed five-second loop with velocity, force and rotation rebuilt in
// closed form, against the same system stepped at 0.001 s (a noise module,
// here moving nothing, rules the closed form out).
TEST(ParticlePlayback, ClosedFormPrewarmOfTheMotionModulesMatchesFineSteps)
{
    TimeManager& time = GetTimeManager();
    time.SetMaximumParticleTimestep(0.001f);
    ParticleSystemPtr systems[2] = {ParticleSystemPtr(MakeParticleSystem()), ParticleSystemPtr(MakeParticleSystem())};
    for (int k = 0; k < 2; ++k)
    {
        ParticleSystem& system = *systems[k];
        ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
        ro.looping = ro.prewarm = true;
        ro.lengthInSec = 5.0f;
        ro.autoRandomSeed = false;
        ro.randomSeed = 5;
        ParticleSystemModules& m = system.GetModules();
        m.m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
        m.m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 1.0f);
        m.m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 20.0f);
        m.m_VelocityModule.enabled = true;
        // Constants: the two runs draw their particles' seeds in another
        // order, so random parts would not meet.
        m.m_VelocityModule.x.Reset(kMinMaxCurveConstant, 1.5f);
        m.m_ForceModule.enabled = true;
        m.m_ForceModule.y.Reset(kMinMaxCurveConstant, -2.0f);
        m.m_RotationModule.enabled = true;
        m.m_NoiseModule.enabled = k == 1;
        m.m_NoiseModule.positionAmount.Reset(kMinMaxCurveConstant, 0.0f);
        system.Simulate(0.0f, true, false);
    }
    time.SetMaximumParticleTimestep(0.03f);
    EXPECT_TRUE(systems[0]->SupportsProceduralSimulation());
    EXPECT_FALSE(systems[0]->GetPlayback().proceduralEmissions.empty()) << "closed form";
    EXPECT_FALSE(systems[1]->SupportsProceduralSimulation());
    EXPECT_TRUE(systems[1]->GetPlayback().proceduralEmissions.empty()) << "stepped";
    const ParticleSystemParticles& closed = systems[0]->GetParticles();
    const ParticleSystemParticles& stepped = systems[1]->GetParticles();
    ASSERT_NEAR(static_cast<float>(closed.GetParticleCount()), static_cast<float>(stepped.GetParticleCount()), 1.0f);
    EXPECT_NEAR(static_cast<float>(closed.GetParticleCount()), 40.0f, 1.0f);
    auto box = [](const ParticleSystemParticles& ps, Vector3f& lo, Vector3f& hi) {
        lo = Vector3f(INFINITY, INFINITY, INFINITY);
        hi = -lo;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            for (int a = 0; a < 3; ++a)
            {
                (&lo.x)[a] = std::min((&lo.x)[a], ps.position[a][i]);
                (&hi.x)[a] = std::max((&hi.x)[a], ps.position[a][i]);
            }
    };
    Vector3f closedLo, closedHi, steppedLo, steppedHi;
    box(closed, closedLo, closedHi);
    systems[1]->GetBounds(steppedLo, steppedHi);
    // Euler steps of 1 ms fall behind the exact f A^2 / 2 by about f A dt / 2.
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_NEAR((&closedLo.x)[a], (&steppedLo.x)[a], 0.01f) << a;
        EXPECT_NEAR((&closedHi.x)[a], (&steppedHi.x)[a], 0.01f) << a;
    }
    // The estimate from the settings holds every particle: a fall of up to
    // 2 * 2^2 / 2 = 4 and a drift of up to 1.5 * 2 = 3 along x.
    Vector3f lo, hi;
    systems[0]->GetBounds(lo, hi);
    EXPECT_FLOAT_EQ(lo.y, -4.0f);
    EXPECT_FLOAT_EQ(hi.x, 3.0f);
    EXPECT_FLOAT_EQ(hi.z, 2.0f);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_LE((&lo.x)[a], (&steppedLo.x)[a]);
        EXPECT_GE((&hi.x)[a], (&steppedHi.x)[a]);
    }
    // Every closed-form particle turned by pi/4 rad/s over its age.
    for (size_t i = 0; i < closed.GetParticleCount(); ++i)
        EXPECT_NEAR(closed.rotation[2][i], 0.7853982f * closed.agePercent[i] * 0.02f, 1e-4f) << i;
    // An orbit rules the closed form out.
    systems[0]->GetModules().m_VelocityModule.orbitalX.Reset(kMinMaxCurveConstant, 1.0f);
    EXPECT_FALSE(systems[0]->SupportsProceduralSimulation());
}

namespace
{
// One particle emitted by script at p moving at v.
void EmitAt(ParticleSystem& system, const Vector3f& p, const Vector3f& v)
{
    ParticleEmitParams params;
    params.particle.position = p;
    params.particle.velocity = v;
    params.positionSet = true;
    params.velocitySet = true;
    system.Emit(params, 1);
}
}

TEST(ParticlePlayback, CollisionAndTriggerMessagesAfterTheUpdate)
{
    // Planes from two systems' transforms: seven's the floor y = 0, nine's
    // turned 90 degrees about z (its up axis along -x) at x = 5.  Two
    // particles fall onto the floor and one runs into the wall: the sorted
    // events name receivers seven, seven and nine, one pair of messages each.
    ParticleSystemPtr owner(MakeParticleSystem()), seven(MakeParticleSystem()), nine(MakeParticleSystem());
    owner->GetReadOnlyState().moveWithTransform = 1;
    CollisionModule& collision = owner->GetModules().m_CollisionModule;
    collision.enabled = true;
    collision.collisionMessages = true;
    Transform* floor = seven->GetGameObjectPtr()->QueryComponent<Transform>();
    Transform* wall = nine->GetGameObjectPtr()->QueryComponent<Transform>();
    wall->SetPositionAndRotation(Vector3f(5.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    collision.plane[0].m_InstanceID = floor->GetInstanceID();
    collision.plane[1].m_InstanceID = wall->GetInstanceID();
    owner->GetModules().m_TriggerModule.enabled = true;
    owner->Play();
    EmitAt(*owner, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(0.0f, -0.4f, 0.0f));
    EmitAt(*owner, Vector3f(4.8f, 3.0f, 0.0f), Vector3f(0.4f, 0.0f, 0.0f));
    EmitAt(*owner, Vector3f(-2.0f, 0.2f, 0.0f), Vector3f(0.0f, -0.4f, 0.0f));
    ParticleSystemParticles& ps = owner->GetParticles();
    ps.triggerEnter.push_back(1);
    g_CollisionMessages.clear();
    g_TriggerMessages = 0;
    PlaybackFrame();
    ASSERT_EQ(collision.GetPlanes().size(), 2u);
    EXPECT_NEAR(collision.GetPlanes()[1].normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(collision.GetPlanes()[1].d, 5.0f, 1e-5f);
    EXPECT_EQ(ps.collisionEvents.size(), 3u);
    const int32_t ownerObject = owner->GetGameObjectPtr()->GetInstanceID();
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {owner->GetInstanceID(), seven->GetGameObjectPtr()->GetInstanceID()}, {seven->GetInstanceID(), ownerObject},
        {owner->GetInstanceID(), nine->GetGameObjectPtr()->GetInstanceID()}, {nine->GetInstanceID(), ownerObject}};
    const bool sevenFirst = floor->GetInstanceID() < wall->GetInstanceID();
    std::vector<std::pair<int32_t, int32_t>> ordered = expected;
    if (!sevenFirst)
        std::rotate(ordered.begin(), ordered.begin() + 2, ordered.end());
    EXPECT_EQ(g_CollisionMessages, ordered);
    // Each turned back: the fallers rise, the runner returns.
    const ParticleSystemParticles& after = owner->GetParticles();
    ASSERT_EQ(after.GetParticleCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const bool runner = after.position[0][i] > 4.0f;
        EXPECT_NEAR(after.velocity[runner ? 0 : 1][i], runner ? -0.4f : 0.4f, 1e-6f) << i;
    }
    // The trigger callback's age of 250 comes back to 100.00001, and the
    // trigger lists are emptied.
    EXPECT_EQ(g_TriggerMessages, 1);
    EXPECT_EQ(after.agePercent[0], 100.00001f);
    EXPECT_TRUE(after.triggerEnter.empty());
    // The next update starts a fresh event list.
    g_CollisionMessages.clear();
    PlaybackFrame();
    EXPECT_TRUE(g_CollisionMessages.empty());
}

TEST(ParticlePlayback, ALocalSpaceSystemCarriesItsParticlesPastAPlane)
{
    // A floor plane at y = 0 and a particle 0.3 above its local-space
    // emitter, sinking slowly: with the emitter at the floor it bounces,
    // raised to y = 10 it never reaches the floor.
    for (float height : {0.0f, 10.0f})
    {
        SCOPED_TRACE(testing::Message() << "emitter height " << height);
        ParticleSystemPtr system(MakeParticleSystem()), floorOwner(MakeParticleSystem());
        system->GetReadOnlyState().moveWithTransform = 0;
        CollisionModule& collision = system->GetModules().m_CollisionModule;
        collision.enabled = true;
        collision.plane[0].m_InstanceID = floorOwner->GetGameObjectPtr()->QueryComponent<Transform>()->GetInstanceID();
        system->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, height, 0.0f));
        system->Play();
        EmitAt(*system, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(0.0f, -0.1f, 0.0f));
        PlaybackFrame();
        ASSERT_EQ(system->GetParticleCount(), 1u);
        ASSERT_EQ(collision.GetPlanes().size(), 1u);
        EXPECT_NEAR(collision.GetPlanes()[0].d, height, 1e-5f);
        EXPECT_FLOAT_EQ(system->GetParticles().velocity[1][0], height == 0.0f ? 0.1f : -0.1f);
    }
}

TEST(ParticlePlayback, EmitParamsKeepWhatIsSetAndSampleTheRest)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 2.0f);
    system->GetModules().m_InitialModule.startSize.Reset(kMinMaxCurveConstant, -1.0f);

    ParticleEmitParams set;
    set.particle.position = Vector3f(1.0f, 2.0f, 3.0f);
    set.particle.velocity = Vector3f(0.0f, 5.0f, 0.0f);
    set.particle.startSize = Vector3f(0.5f, 0.5f, 0.5f);
    set.particle.startLifetime = 4.0f;
    set.particle.randomSeed = 1234u;
    set.positionSet = set.velocitySet = set.startSizeSet = set.startLifetimeSet = set.randomSeedSet = true;
    system->Emit(set, 3);
    ParticleEmitParams sampled;
    system->Emit(sampled, 2);
    EXPECT_TRUE(system->IsPlaying());
    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 5u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ps.position[1][i], 2.0f);
        EXPECT_EQ(ps.velocity[1][i], 5.0f) << "a given velocity takes no start speed";
        EXPECT_EQ(ps.startSize[0][i], 0.5f);
        EXPECT_EQ(ps.invStartLifetime[i], 0.25f);
        EXPECT_EQ(ps.agePercent[i], 0.0f);
        EXPECT_EQ(ps.randomSeed[i], 1234u);
    }
    for (size_t i = 3; i < 5; ++i)
    {
        EXPECT_EQ(ps.position[0][i], 0.0f);
        EXPECT_EQ(ps.velocity[2][i], 2.0f) << "forward times the start speed";
        EXPECT_EQ(ps.startSize[0][i], 0.0f) << "negative start sizes give 0";
        EXPECT_EQ(ps.invStartLifetime[i], 0.01f);
    }
    EXPECT_NE(ps.randomSeed[3], ps.randomSeed[4]);

    // Every group set: the start generator is left as it was, so the next
    // scripted emission samples exactly what it would have without it.
    const auto sampledValues = [](ParticleSystem& s, int count) {
        std::vector<float> values;
        ParticleEmitParams none;
        s.Emit(none, count);
        ParticleSystemParticles& p = s.GetParticles();
        for (size_t i = p.GetParticleCount() - static_cast<size_t>(count); i < p.GetParticleCount(); ++i)
            values.insert(values.end(), {p.rotation[2][i], p.startSize[0][i], static_cast<float>(p.color[i].r), static_cast<float>(p.randomSeed[i] >> 8), p.invStartLifetime[i]});
        return values;
    };
    const auto randomised = [](ParticleSystem& s) {
        s.GetReadOnlyState().autoRandomSeed = false;
        s.GetReadOnlyState().randomSeed = 77;
        InitialModule& m = s.GetModules().m_InitialModule;
        m.startRotation.Reset(kMinMaxCurveTwoConstants, 3.0f);
        m.startRotation.SetMinScalar(0.0f);
        m.startSize.Reset(kMinMaxCurveTwoConstants, 2.0f);
        m.startSize.SetMinScalar(0.0f);
        m.startLifetime.Reset(kMinMaxCurveTwoConstants, 4.0f);
        m.startLifetime.SetMinScalar(1.0f);
        m.startColor.Reset(kMinMaxGradientTwoColors);
        m.startColor.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    };
    ParticleSystemPtr plain(MakeParticleSystem());
    ParticleSystemPtr interrupted(MakeParticleSystem());
    randomised(*plain);
    randomised(*interrupted);
    ParticleEmitParams all;
    all.positionSet = all.velocitySet = all.axisOfRotationSet = all.rotationSet = all.rotationalSpeedSet = all.startSizeSet = all.startColorSet =
        all.randomSeedSet = all.startLifetimeSet = true;
    all.particle.startLifetime = 2.0f;
    interrupted->Emit(all, 5);
    const std::vector<float> expected = sampledValues(*plain, 6);
    EXPECT_EQ(sampledValues(*interrupted, 6), expected);
    // Unset groups are drawn pass by pass, once per group of four records:
    // with two groups, generator k gives the rotations of records k and
    // k + 4 in its draws 1 and 2, their sizes in 3 and 4, colours 5 and 6,
    // seeds 7 and 8, lifetimes 9 and 10.
    ParticleSystemParticles& p = plain->GetParticles();
    for (uint32_t k = 0; k < 2; ++k)
    {
        XorShiftRandom reference(77u + 367u * k);
        float draws[10];
        uint32_t seeds[2] = {};
        for (int d = 0; d < 10; ++d)
        {
            const uint32_t raw = reference.NextUInt();
            draws[d] = static_cast<float>(raw & 0x7fffffu) * XorShiftRandom::kFloatScale;
            if (d == 6 || d == 7)
                seeds[d - 6] = raw;
        }
        for (size_t group = 0; group < 2; ++group)
        {
            const size_t i = group * 4 + k;
            SCOPED_TRACE(testing::Message() << "record " << i);
            EXPECT_FLOAT_EQ(p.rotation[2][i], draws[group] * 3.0f);
            EXPECT_FLOAT_EQ(p.startSize[0][i], draws[2 + group] * 2.0f);
            EXPECT_NEAR(p.color[i].r, draws[4 + group] * 255.0f, 1.0f);
            EXPECT_EQ(p.randomSeed[i], seeds[group]);
            EXPECT_FLOAT_EQ(1.0f / p.invStartLifetime[i], 1.0f + draws[8 + group] * 3.0f);
        }
    }

    // Damaged records leave the bounds finite.
    ParticleEmitParams damaged;
    damaged.particle.position = Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.0f, std::numeric_limits<float>::infinity());
    damaged.particle.velocity = Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    damaged.positionSet = damaged.velocitySet = true;
    system->Emit(damaged, 1);
    PlaybackFrame();
    Vector3f lo, hi;
    system->GetBounds(lo, hi);
    for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ParticlePlayback, LegacyRecordsAreLimitedToTheirLifetime)
{
    ParticleSystemPtr system(MakeParticleSystem());
    ParticleScriptRecord record{};
    record.startLifetime = 2.0f;
    record.remainingLifetime = 0.0f;
    system->EmitOld(record);
    EXPECT_EQ(system->GetParticleCount(), 0u) << "no lifetime left";
    record.remainingLifetime = std::numeric_limits<float>::quiet_NaN();
    system->EmitOld(record);
    EXPECT_EQ(system->GetParticleCount(), 0u);

    record.remainingLifetime = 5.0f;
    record.rotation = Vector3f(0.0f, 0.0f, 1.0f);
    record.flags = 2u;  // three-dimensional rotation
    system->EmitOld(record);
    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    EXPECT_EQ(ps.agePercent[0], 0.0f) << "remaining lifetime limited to the start lifetime";
    EXPECT_TRUE(ps.uses3DRotation);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_TRUE(system->GetPlayback().stopEmitting) << "emission on a stopped system plays it in the stopping state";
}
TEST(ParticlePlayback, VersionFiveDataTakesItsCullingFromTheProceduralTest)
{
    struct Case
    {
        const char* what;
        int32_t space;
        int32_t stored;
        int32_t expected;
    };
    const Case cases[] = {
        {"predictable local system", 0, 0, 1},
        {"world space is not predictable", 1, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BareParticleSystemPtr written(MakeBareParticleSystem());
        written->GetReadOnlyState().moveWithTransform = c.space;
        written->GetReadOnlyState().cullingMode = c.stored;
        TypeTree tree;
        serializetest::GenerateStructTree(*written, tree, "ParticleSystem");
        const std::vector<uint8_t> bytes = serializetest::WriteStruct(*written);
        BareParticleSystemPtr current(MakeBareParticleSystem());
        ASSERT_TRUE(serializetest::SafeReadStruct(*current, tree, bytes, "ParticleSystem"));
        EXPECT_EQ(current->GetReadOnlyState().cullingMode, c.stored) << "version 6 keeps the stored mode";
        tree.Nodes()[0].m_Version = 5;
        BareParticleSystemPtr old(MakeBareParticleSystem());
        ASSERT_TRUE(serializetest::SafeReadStruct(*old, tree, bytes, "ParticleSystem"));
        EXPECT_EQ(old->GetReadOnlyState().cullingMode, c.expected);
    }
}
namespace
{
// The initial module's node as data of versions 1 and 2 wrote it (only the
// fields a case gives), inside a particle system's node.
struct OldInitialData
{
    int version = 2;
    bool withPlainGravity = false, withInheritVelocity = false;
    float gravityModifier = 0.5f, inheritVelocity = 0.3f;
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (withPlainGravity)
            transfer.Transfer(gravityModifier, "gravityModifier");
        if (withInheritVelocity)
            transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};
struct OldSystemData
{
    OldInitialData initial;
    // Older still: the simulation speed under the name "speed" (left out
    // when negative).
    float speed = -1.0f;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        if (speed >= 0.0f)
            transfer.Transfer(speed, "speed");
        transfer.Transfer(initial, "InitialModule");
    }
};
}  // namespace

TEST(ParticlePlayback, ASystemTakenUnderAnotherTakesItsPlayOnAwake)
{
    // The module's start-up makes systems interested in their children.
    InitializeRuntimeModules();
    auto transformOf = [](ParticleSystemPtr& s) -> Transform& { return *s->GetGameObjectPtr()->QueryComponent<Transform>(); };
    // Made as a scene makes them: the system is there when its transform's
    // hierarchy is.
    auto make = [] {
        GameObject* go = CreateGameObjectWithHideFlags("Particles", true, 0, {"Transform", "ParticleSystem"});
        return ParticleSystemPtr(go->QueryComponent<ParticleSystem>());
    };
    for (bool parentPlays : {false, true})
    {
        SCOPED_TRACE(parentPlays);
        ParticleSystemPtr parent(make()), child(make()), grandchild(make());
        parent->GetReadOnlyState().playOnAwake = parentPlays;
        child->GetReadOnlyState().playOnAwake = grandchild->GetReadOnlyState().playOnAwake = !parentPlays;
        transformOf(grandchild).SetParent(&transformOf(child));
        EXPECT_EQ(grandchild->GetReadOnlyState().playOnAwake, !parentPlays) << "the same setting stays";
        transformOf(child).SetParent(&transformOf(parent));
        EXPECT_EQ(child->GetReadOnlyState().playOnAwake, parentPlays);
        EXPECT_EQ(grandchild->GetReadOnlyState().playOnAwake, parentPlays) << "down through every system below";
        EXPECT_EQ(parent->GetReadOnlyState().playOnAwake, parentPlays) << "the parent keeps its own";
    }
}

TEST(ParticlePlayback, OlderDataNamedTheSimulationSpeedSpeed)
{
    // The module's start-up teaches the reader the old name.
    InitializeRuntimeModules();
    OldSystemData data;
    data.speed = 2.5f;
    TypeTree tree;
    serializetest::GenerateStructTree(data, tree, "ParticleSystem");
    BareParticleSystemPtr system(MakeBareParticleSystem());
    ASSERT_TRUE(serializetest::SafeReadStruct(*system, tree, serializetest::WriteStruct(data), "ParticleSystem"));
    EXPECT_EQ(system->GetReadOnlyState().simulationSpeed, 2.5f);
}

TEST(ParticlePlayback, OlderInitialModuleDataIsConverted)
{
    struct Case
    {
        const char* what;
        int version;
        bool withPlainGravity, withInheritVelocity;
        float inheritVelocity;
        float gravity;       // the constant gravity factor read
        bool inherits;       // the inherit-velocity module enabled
        float inheritCurve;  // its constant, when enabled
    };
    const Case cases[] = {
        {"version 2 with a plain gravity factor 0.5", 2, true, false, 0.0f, 0.5f, false, 0.0f},
        {"version 2 without the factor takes 0", 2, false, false, 0.0f, 0.0f, false, 0.0f},
        {"version 1 with inherited velocity 0.3", 1, true, true, 0.3f, 0.5f, true, 0.3f},
        {"version 1 with inherited velocity 0 leaves the module", 1, true, true, 0.0f, 0.5f, false, 0.0f},
        {"version 2 has no inherited velocity to read", 2, true, true, 0.3f, 0.5f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldSystemData data;
        data.initial.version = c.version;
        data.initial.withPlainGravity = c.withPlainGravity;
        data.initial.withInheritVelocity = c.withInheritVelocity;
        data.initial.inheritVelocity = c.inheritVelocity;
        TypeTree tree;
        serializetest::GenerateStructTree(data, tree, "ParticleSystem");
        BareParticleSystemPtr system(MakeBareParticleSystem());
        ParticleSystemModules& modules = system->GetModules();
        modules.m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, 7.0f);
        modules.m_InheritVelocityModule.enabled = false;
        modules.m_InheritVelocityModule.m_Curve.Reset(kMinMaxCurveConstant, 0.0f);
        ASSERT_TRUE(serializetest::SafeReadStruct(*system, tree, serializetest::WriteStruct(data), "ParticleSystem"));
        const MinMaxCurve& gravity = modules.m_InitialModule.gravityModifier;
        EXPECT_EQ(gravity.GetState(), kMinMaxCurveConstant);
        EXPECT_EQ(gravity.GetScalar(), c.gravity);
        EXPECT_EQ(modules.m_InheritVelocityModule.enabled, c.inherits);
        if (c.inherits)
        {
            EXPECT_EQ(modules.m_InheritVelocityModule.m_Curve.GetState(), kMinMaxCurveConstant);
            EXPECT_EQ(modules.m_InheritVelocityModule.m_Curve.GetScalar(), c.inheritCurve);
        }
    }
}

namespace
{
// The main settings as older data wrote them (only the fields a case
// gives): the start delay as a float, the simulation space as a bool, the
// seed without its automatic flag.
struct OldMainData
{
    int version = 6;
    bool withDelay = false, withSpace = false, withAuto = false, withSeed = false;
    float startDelay = 0.0f;
    bool moveWithTransform = false, autoRandomSeed = false;
    int32_t randomSeed = 0;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (withAuto)
            transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        if (withDelay)
            transfer.Transfer(startDelay, "startDelay");
        if (withSpace)
            transfer.Transfer(moveWithTransform, "moveWithTransform");
        if (withSeed)
            transfer.Transfer(randomSeed, "randomSeed");
    }
};
}  // namespace

TEST(ParticlePlayback, OlderMainSettingsAreConverted)
{
    struct Case
    {
        const char* what;
        OldMainData data;
        float delay;
        int32_t space, scaling;
        bool autoSeed;
        uint32_t seed;
    };
    auto data = [](int version, bool withDelay, float delay, bool withSpace, bool withTransform, bool withSeed, int32_t seed) {
        OldMainData d;
        d.version = version;
        d.withDelay = withDelay;
        d.startDelay = delay;
        d.withSpace = withSpace;
        d.moveWithTransform = withTransform;
        d.withSeed = withSeed;
        d.randomSeed = seed;
        return d;
    };
    OldMainData automatic = data(6, false, 0.0f, false, false, true, 55);
    automatic.withAuto = automatic.autoRandomSeed = true;
    // Before reading: delay 9, custom space 2, scaling 0, a fixed seed 77.
    const Case cases[] = {
        // Version 3 and below without a seed: a new one at every Play.
        {"version 1: a plain delay of 2.5, scaling 2", data(1, true, 2.5f, false, false, false, 0), 2.5f, 2, 2, true, 0u},
        {"version 1: a negative plain delay is kept", data(1, true, -1.0f, false, false, false, 0), -1.0f, 2, 2, true, 0u},
        {"version 4: moving with the transform is local", data(4, false, 0.0f, true, true, false, 0), 9.0f, 0, 0, false, 77u},
        {"version 4: not moving with it is world", data(4, false, 0.0f, true, false, false, 0), 9.0f, 1, 0, false, 77u},
        {"version 3: seed 1234 is fixed", data(3, false, 0.0f, false, false, true, 1234), 9.0f, 2, 0, false, 1234u},
        {"version 3: seed 0 is automatic", data(3, false, 0.0f, false, false, true, 0), 9.0f, 2, 0, true, 0u},
        {"version 5: a fixed seed is read", data(5, false, 0.0f, false, false, true, 1234), 9.0f, 2, 0, false, 1234u},
        {"an automatic seed's stored value is passed over", automatic, 9.0f, 2, 0, true, 77u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree tree;
        OldMainData stored = c.data;
        serializetest::GenerateStructTree(stored, tree, "ParticleSystem");
        BareParticleSystemPtr system(MakeBareParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.startDelay.Reset(kMinMaxCurveConstant, 9.0f);
        ro.moveWithTransform = 2;
        ro.scalingMode = 0;
        ro.autoRandomSeed = false;
        ro.randomSeed = 77;
        ASSERT_TRUE(serializetest::SafeReadStruct(*system, tree, serializetest::WriteStruct(stored), "ParticleSystem"));
        EXPECT_EQ(ro.startDelay.GetState(), kMinMaxCurveConstant);
        EXPECT_EQ(ro.startDelay.GetScalar(), c.delay);
        EXPECT_EQ(ro.moveWithTransform, c.space);
        EXPECT_EQ(ro.scalingMode, c.scaling);
        EXPECT_EQ(ro.autoRandomSeed, c.autoSeed);
        EXPECT_EQ(ro.randomSeed, c.seed);
    }
}

// Loading keeps the start values in range: a lifetime of at least 0.0001 s,
// rotations within 100000 degrees, sizes not below 0.
// A new particle in the place a dead one left starts its optional streams
// from their start values, not from what the dead particle carried.
TEST(ParticlePlayback, ANewParticleStartsItsOptionalStreamsAfresh)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_ShapeModule.enabled = false;
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.1f);
    ParticleSystemParticles& ps = system->GetParticles();
    ps.EnableNoiseSum();
    ps.EnableAxisOfRotation();
    ps.EnableEmitterVelocity();
    system->Play();
    system->Emit(1);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    for (int a = 0; a < 3; ++a)
    {
        ps.noiseSum[a][0] = 7.0f;
        ps.axisOfRotation[a][0] = a == 0 ? 1.0f : 0.0f;
        ps.emitterVelocity[a][0] = 5.0f;
    }
    PlaybackFrame();
    ASSERT_EQ(system->GetParticleCount(), 0u);
    system->Emit(1);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    ASSERT_TRUE(ps.usesNoiseSum && ps.usesAxisOfRotation && ps.usesEmitterVelocity);
    for (int a = 0; a < 3; ++a)
    {
        SCOPED_TRACE(a);
        EXPECT_EQ(ps.noiseSum[a][0], 0.0f);
        EXPECT_EQ(ps.axisOfRotation[a][0], a == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(ps.emitterVelocity[a][0], 0.0f);
    }
}

TEST(ParticlePlayback, LoadedStartValuesAreKeptInRange)
{
    BareParticleSystemPtr written(MakeBareParticleSystem());
    InitialModule& out = written->GetModules().m_InitialModule;
    out.startLifetime.Reset(kMinMaxCurveConstant, 0.0f);
    out.startRotation.Reset(kMinMaxCurveTwoConstants, 2000.0f);
    out.startRotation.SetMinScalar(-2000.0f);
    out.startRotationX.Reset(kMinMaxCurveConstant, -5000.0f);
    out.startSize.Reset(kMinMaxCurveConstant, -2.0f);
    TypeTree tree;
    serializetest::GenerateStructTree(out, tree, "InitialModule");
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(out);
    BareParticleSystemPtr read(MakeBareParticleSystem());
    InitialModule& in = read->GetModules().m_InitialModule;
    ASSERT_TRUE(serializetest::SafeReadStruct(in, tree, bytes, "InitialModule"));
    EXPECT_EQ(in.startLifetime.GetScalar(), 0.0001f);
    EXPECT_EQ(in.startLifetime.GetMinScalar(), 0.0001f);
    EXPECT_EQ(in.startRotation.GetScalar(), 1745.3292f);
    EXPECT_EQ(in.startRotation.GetMinScalar(), -1745.3292f);
    EXPECT_EQ(in.startRotationX.GetScalar(), -1745.3292f);
    EXPECT_EQ(in.startSize.GetScalar(), 0.0f);
}

TEST(ParticlePlayback, InitialModuleWritesItsVersion)
{
    BareParticleSystemPtr system(MakeBareParticleSystem());
    TypeTree tree;
    serializetest::GenerateStructTree(system->GetModules().m_InitialModule, tree, "InitialModule");
    EXPECT_EQ(tree.Nodes()[0].m_Version, 3);
}

// New particles take their start values from four generators side by side,
// generator k (seeded with the system's seed + 367 k) serving particle k of
// each group of four, drawn in the order seed, lifetime, size, rotation,
// colour; the rotation's sign comes from the seed alone.
TEST(ParticlePlayback, StartValuesAreDrawnFourWideInStepOrder)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().autoRandomSeed = false;
    system->GetReadOnlyState().randomSeed = 1234;
    InitialModule& initial = system->GetModules().m_InitialModule;
    initial.startLifetime.Reset(kMinMaxCurveTwoConstants, 3.0f);
    initial.startLifetime.SetMinScalar(1.0f);
    initial.startSize.Reset(kMinMaxCurveTwoConstants, 1.5f);
    initial.startSize.SetMinScalar(0.5f);
    initial.startRotation.Reset(kMinMaxCurveTwoConstants, 2.0f);
    initial.startRotation.SetMinScalar(1.0f);
    initial.randomizeRotationDirection = 0.5f;
    initial.startColor.Reset(kMinMaxGradientTwoColors);
    initial.startColor.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    system->Emit(6);
    ASSERT_EQ(system->GetParticleCount(), 6u);
    XorShiftRandom generators[4];
    for (uint32_t k = 0; k < 4; ++k)
        generators[k].Seed(1234u + 367u * k);
    const ParticleSystemParticles& ps = system->GetParticles();
    int negated = 0;
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(testing::Message() << "particle " << i);
        XorShiftRandom& g = generators[i % 4];
        const uint32_t seed = g.NextUInt();
        const float lifetime = 1.0f + g.NextFloat() * 2.0f;
        const float size = 0.5f + g.NextFloat() * 1.0f;
        const float rotation = 1.0f + g.NextFloat() * 1.0f;
        const float colour = g.NextFloat();
        EXPECT_EQ(ps.randomSeed[i], seed);
        EXPECT_FLOAT_EQ(1.0f / ps.invStartLifetime[i], lifetime);
        EXPECT_FLOAT_EQ(ps.startSize[0][i], size);
        const bool negative = XorShiftRandom(seed + 0xFF2BB1A4u).NextFloat() <= 0.5f;
        negated += negative;
        EXPECT_FLOAT_EQ(ps.rotation[2][i], negative ? -rotation : rotation);
        EXPECT_NEAR(ps.color[i].r, colour * 255.0f, 1.0f);
        EXPECT_EQ(ps.color[i].a, 255);
    }
    EXPECT_GT(negated, 0) << "the seed should turn some rotations round";
    EXPECT_LT(negated, 6);
}

// Ring-buffer mode 2 keeps the particles within the budget alive, moving
// each back by the loop range whenever its age reaches the range's end.
TEST(ParticlePlayback, LoopUntilReplacedRepeatsTheLoopRangeOfAge)
{
    struct Case
    {
        float start, end;
        std::vector<float> ages;  // after each quarter-second frame
    };
    const Case cases[] = {
        {0.25f, 0.75f, {25.0f, 50.0f, 25.0f, 50.0f, 25.0f}},
        {0.0f, 1.0f, {25.0f, 50.0f, 75.0f, 0.0f, 25.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << c.start << " to " << c.end);
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().ringBufferMode = 2;
        system->GetReadOnlyState().ringBufferLoopStart = c.start;
        system->GetReadOnlyState().ringBufferLoopEnd = c.end;
        system->GetModules().m_InitialModule.maxNumParticles = 4;
        system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
        system->Emit(4);
        std::vector<float> ages;
        for (size_t f = 0; f < c.ages.size(); ++f)
        {
            PlaybackFrame();
            ASSERT_EQ(system->GetParticleCount(), 4u);
            ages.push_back(std::round(system->GetParticles().agePercent[3] * 1000.0f) / 1000.0f);
        }
        EXPECT_EQ(ages, c.ages);
    }
}

// The renderer's colours: as stored, or with R, G and B taken from sRGB to
// linear (black and white unchanged, mid-grey 188 to 128), alpha kept.
TEST(ParticlePlayback, RenderColorsAreCopiedOrMadeLinear)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->Emit(4);
    ParticleSystemParticles& ps = system->GetParticles();
    const ColorRGBA32 stored[4] = {{0, 10, 128, 7}, {255, 255, 255, 0}, {188, 188, 188, 255}, {1, 2, 3, 4}};
    for (size_t i = 0; i < 4; ++i)
        ps.color[i] = stored[i];
    ColorRGBA32 out[6];
    ASSERT_EQ(system->GetRenderColors(out, 6, false), 4u) << "no more than the particles";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&out[i], &stored[i], 4), 0) << i;
    ASSERT_EQ(system->GetRenderColors(out, 3, true), 3u);
    const ColorRGBA32 linear[3] = {{0, 1, 55, 7}, {255, 255, 255, 0}, {128, 128, 128, 255}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].r, linear[i].r);
        EXPECT_EQ(out[i].g, linear[i].g);
        EXPECT_EQ(out[i].b, linear[i].b);
        EXPECT_EQ(out[i].a, linear[i].a);
    }
    EXPECT_EQ(out[3].r, 1) << "past the count asked for: untouched";
}

TEST(ParticlePlayback, ScalingModesChooseWhichScalesReachTheParticles)
{
    struct Case
    {
        int32_t mode;
        float applied;  // the scale inside the emitter matrix
    };
    const Case cases[] = {{0, 6.0f}, {1, 3.0f}, {2, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scalingMode " << c.mode);
        GameObject* parent = CreateGameObjectWithHideFlags("Parent", true, 0, {"Transform"});
        parent->QueryComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        ParticleSystemPtr system(MakeParticleSystem());
        Transform* own = system->GetGameObjectPtr()->QueryComponent<Transform>();
        own->SetParent(parent->QueryComponent<Transform>(), Transform::kWorldPositionStays);
        own->SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
        system->GetReadOnlyState().moveWithTransform = 1;
        system->GetReadOnlyState().scalingMode = c.mode;
        system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 1.0f);
        system->Emit(1);
        // The start speed runs along the forward axis made unit length:
        // no scale stretches it.
        EXPECT_NEAR(system->GetParticles().velocity[2][0], 1.0f, 1e-5f);
        const ParticleSystemPlayback& playback = system->GetPlayback();
        EXPECT_NEAR(playback.appliedScale.x, c.applied, 1e-5f);
        EXPECT_NEAR(playback.emitterScale.x, c.mode == 2 ? 6.0f : 1.0f, 1e-5f);
        system.reset();
        DestroyObject(parent);
    }
}
TEST(ParticlePlayback, ModuleInterfaceCompletesEveryJob)
{
    InitializeRuntimeModules();
    IParticleSystem* module = GetParticleSystemModuleInterface();
    ASSERT_NE(module, nullptr);
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
    system->Play();
    player_test::g_Now += 0.25;
    ParticleSystemManager::BeginUpdateAll();
    EXPECT_TRUE(system->m_JobPending);
    module->SyncAllJobs();
    EXPECT_FALSE(system->m_JobPending);
    ParticleSystemManager::EndUpdateAll();
    CleanupRuntimeModules();
    EXPECT_EQ(GetParticleSystemModuleInterface(), nullptr);
}
TEST(ParticlePlayback, HierarchiesPlayStopAndClearDepthFirst)
{
    ParticleSystemPtr root(MakeParticleSystem());
    ParticleSystemPtr child(MakeParticleSystem());
    ParticleSystemPtr grandchild(MakeParticleSystem());
    Transform* rootTransform = root->GetGameObjectPtr()->QueryComponent<Transform>();
    child->GetGameObjectPtr()->QueryComponent<Transform>()->SetParent(rootTransform);
    grandchild->GetGameObjectPtr()->QueryComponent<Transform>()->SetParent(child->GetGameObjectPtr()->QueryComponent<Transform>());

    PlayParticleSystems(*rootTransform, false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    PlayParticleSystems(*rootTransform, true);
    EXPECT_TRUE(child->IsPlaying());
    EXPECT_TRUE(grandchild->IsPlaying());

    for (ParticleSystem* s : {root.get(), child.get(), grandchild.get()})
        s->Emit(2);
    StopParticleSystems(*rootTransform, true, kStopEmitting);
    EXPECT_EQ(grandchild->GetParticleCount(), 2u) << "stopping without clearing keeps the particles";
    EXPECT_TRUE(grandchild->GetPlayback().stopEmitting);
    ClearParticleSystems(*rootTransform, true);
    for (ParticleSystem* s : {root.get(), child.get(), grandchild.get()})
    {
        EXPECT_EQ(s->GetParticleCount(), 0u);
        EXPECT_EQ(s->GetPlayback().playState, 0) << "cleared after a stop: stopped";
    }
    // Children go before their parents.
    grandchild.reset();
    child.reset();
}
TEST(ParticlePlayback, ZeroDeltaFramesAreScheduledButAddNoTime)
{
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().moveWithTransform = 1;
    Transform* transform = system->GetGameObjectPtr()->QueryComponent<Transform>();
    system->Play();
    PlaybackFrame();
    transform->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    PlaybackFrame();
    const Vector3f velocity = system->GetPlayback().emitterVelocity;
    const float t = system->GetPlayback().t;
    EXPECT_NEAR(velocity.x, 4.0f, 1e-4f);

    GetTimeManager().SetTimeScale(0.0f);
    transform->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    player_test::g_Now += 0.25;
    PlayerLoop();
    GetTimeManager().SetTimeScale(1.0f);
    EXPECT_EQ(GetTimeManager().GetDeltaTime(), 0.0f);
    EXPECT_EQ(system->GetPlayback().t, t) << "no time added";
    EXPECT_EQ(system->GetPlayback().emitterVelocity.x, velocity.x) << "emitter velocity left as it was";
    EXPECT_TRUE(system->IsPlaying());
}
// Closed-form batches: one lifetime draw per group of four decides whether
// the group is written; survivors start at the age they reached.
TEST(ParticlePlayback, ProceduralBatchesKeepOnlyGroupsWithLifeLeft)
{
    struct Case
    {
        const char* what;
        ParticleProceduralBatch batch;
        size_t added;
        std::vector<float> agePercents;  // of the added particles
        int groupsSkippedBeforeTheFirstWritten;
    };
    const auto batchOf = [](float elapsed, float firstOffset, float spacing, int32_t count, uint64_t spacedCount) {
        ParticleProceduralBatch b;
        b.time = 1.0f;
        b.elapsed = elapsed;
        b.firstOffset = firstOffset;
        b.spacing = spacing;
        b.count = count;
        b.spacedCount = spacedCount;
        return b;
    };
    const float L = 0.65f;
    const Case cases[] = {
        {"six spaced, the unspaced padding keeps group 1", batchOf(0.5f, 0.0f, 0.1f, 6, 6), 6,
         {0.5f / L * 100, 0.6f / L * 100, 0.7f / L * 100, 0.8f / L * 100, 0.9f / L * 100, 1.0f / L * 100}, 0},
        {"group 0 used up, group 1 unspaced", batchOf(0.1f, 1.0f, 1.0f, 6, 4), 2, {0.1f / L * 100, 0.1f / L * 100}, 1},
        {"empty", batchOf(0.5f, 0.0f, 0.1f, 0, 0), 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BareParticleSystemPtr system(MakeBareParticleSystem());
        InitialModule& initial = system->GetModules().m_InitialModule;
        initial.startLifetime.Reset(kMinMaxCurveConstant, L);
        ParticleSystemParticles& ps = system->GetParticles();
        ps.Resize(12);
        size_t count = 2;  // appended after what the store already holds
        XorShiftRandom4 random, twin;
        random.Seed(77);
        twin.Seed(77);
        Matrix4x4f matrix;
        matrix.SetIdentity();
        matrix.m_Data[10] = 3.0f;  // forward is normalised
        matrix.m_Data[12] = 5.0f;
        InitialModuleStartBatch(initial, system->GetReadOnlyState(), random, ps, matrix, Vector3f(0.0f, 0.0f, 0.0f), c.batch, count);
        ASSERT_EQ(count, 2 + c.added);
        for (size_t k = 0; k < c.added; ++k)
        {
            EXPECT_NEAR(ps.agePercent[2 + k], c.agePercents[k], 0.01f) << k;
            EXPECT_FLOAT_EQ(ps.invStartLifetime[2 + k], 1.0f / L);
            EXPECT_EQ(ps.position[0][2 + k], 5.0f);
            EXPECT_EQ(ps.velocity[2][2 + k], 1.0f);
        }
        // The generator: one lifetime draw per skipped group, then the
        // written group's lifetime draw and its seeds.
        for (int g = 0; g < c.groupsSkippedBeforeTheFirstWritten; ++g)
            twin.NextFloat();
        if (c.added > 0)
        {
            twin.NextFloat();
            uint32_t seeds[4];
            Store(seeds, twin.NextUInt());
            EXPECT_EQ(ps.randomSeed[2], seeds[0]);
            EXPECT_EQ(ps.randomSeed[3], seeds[1]);
        }
        else
        {
            uint32_t a[4], b[4];
            Store(a, random.NextUInt());
            Store(b, twin.NextUInt());
            EXPECT_EQ(a[0], b[0]) << "an empty batch draws nothing";
        }
    }
}

// Restarting Simulate on a predictable system places the survivors in closed
// form; with the Noise module on the same system is stepped.  Both keep
// about the same particles, and the closed-form box holds every particle.
TEST(ParticlePlayback, RestartedSimulateOfAPredictableSystemIsClosedForm)
{
    struct Case
    {
        const char* what;
        bool noise;
        bool closedForm;
        bool prewarmedLoop;  // else one cycle, simulated to 3 s
    };
    const Case cases[] = {{"predictable", false, true, false}, {"noise", true, false, false}, {"prewarmed loop", false, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.looping = c.prewarmedLoop;
        ro.prewarm = c.prewarmedLoop;
        ro.lengthInSec = c.prewarmedLoop ? 2.0f : 5.0f;
        InitialModule& initial = system->GetModules().m_InitialModule;
        initial.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
        initial.startSpeed.Reset(kMinMaxCurveConstant, 2.0f);
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        system->GetModules().m_NoiseModule.enabled = c.noise;
        // A prewarmed loop rebuilds one lifetime of particles at time 0.
        system->Simulate(c.prewarmedLoop ? 0.0f : 3.0f, true, true);
        EXPECT_EQ(system->GetPlayback().supportsProcedural, c.closedForm);
        EXPECT_EQ(!system->GetPlayback().proceduralEmissions.empty(), c.closedForm);
        const ParticleSystemParticles& ps = system->GetParticles();
        EXPECT_NEAR(static_cast<float>(ps.GetParticleCount()), 10.0f, 1.0f);
        Vector3f lo, hi;
        system->GetBounds(lo, hi);
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "particle " << i);
            ASSERT_LE(ps.agePercent[i], 100.0f);
            const float a = ps.agePercent[i] * 0.01f;
            if (c.closedForm)
            {
                EXPECT_NEAR(ps.position[2][i], 2.0f * a, 1e-4f);
                EXPECT_NEAR(ps.position[1][i], -4.905f * a * a, 1e-4f);
                EXPECT_NEAR(ps.velocity[1][i], -9.81f * a, 1e-4f);
            }
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_LE((&lo.x)[axis], ps.position[axis][i]);
                EXPECT_GE((&hi.x)[axis], ps.position[axis][i]);
            }
        }
        if (c.closedForm)
        {
            EXPECT_FLOAT_EQ(lo.y, -4.905f);
            EXPECT_FLOAT_EQ(hi.z, 2.0f);
            EXPECT_EQ(hi.y, 0.0f);
            // Script emission rules the closed form out: exact bounds again.
            system->Emit(1);
            system->GetBounds(lo, hi);
            EXPECT_GT(lo.y, -4.905f);
        }
        // Played on through the player loop, the closed-form particles age
        // on and die on time.
        system->Play();
        for (int frame = 0; frame < 16; ++frame)
            PlaybackFrame();
        const ParticleSystemParticles& after = system->GetParticles();
        for (size_t i = 0; i < after.GetParticleCount(); ++i)
            EXPECT_LE(after.agePercent[i], 100.0f);
        if (!c.prewarmedLoop)
        {
            EXPECT_EQ(after.GetParticleCount(), 0u) << "the cycle ended more than a lifetime ago";
        }
    }
}


// The renderer's side of culling, as a particle renderer would fill it: the
// systems listed here are not seen; what the renderer is told is recorded.
std::vector<const ParticleSystem*> g_UnseenParticleSystems;
std::vector<std::pair<int32_t, bool>> g_ParticleRendererTold;
bool ParticleTestRendererSees(ParticleSystem& system)
{
    return std::find(g_UnseenParticleSystems.begin(), g_UnseenParticleSystems.end(), &system) == g_UnseenParticleSystems.end();
}
void ParticleTestRendererTold(ParticleSystem& system, bool allowed)
{
    g_ParticleRendererTold.emplace_back(system.GetInstanceID(), allowed);
}
struct ParticleTestRendererScope
{
    ParticleTestRendererScope()
    {
        ParticleSystemRendererHooks hooks;
        hooks.isVisible = &ParticleTestRendererSees;
        hooks.setSceneRenderingAllowed = &ParticleTestRendererTold;
        SetParticleSystemRendererHooks(hooks);
    }
    ~ParticleTestRendererScope()
    {
        SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
        g_UnseenParticleSystems.clear();
        g_ParticleRendererTold.clear();
    }
};

TEST(ParticlePlayback, UnseenSystemsAreCulledByModeAndCaughtUpWhenSeen)
{
    ParticleTestRendererScope renderer;
    struct Case
    {
        const char* what;
        int32_t mode;
        bool looping;
        bool culled;
        bool catchesUp;
    };
    const Case cases[] = {
        {"automatic, looping and predictable", 0, true, true, false},
        {"automatic, one cycle", 0, false, false, false},
        {"pause and catch up", 1, true, true, true},
        {"pause", 2, true, true, false},
        {"always simulate", 3, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_ParticleRendererTold.clear();
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.cullingMode = c.mode;
        ro.looping = c.looping;
        ro.lengthInSec = 100.0f;
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        system->Play();
        PlaybackFrame();
        g_UnseenParticleSystems = {system.get()};
        PlaybackFrame();  // updated, then found unseen
        const size_t atCull = system->GetParticleCount();
        EXPECT_EQ(system->GetPlayback().culled, c.culled);
        EXPECT_EQ(system->m_ManagerIndex < 0, c.culled);
        for (int f = 0; f < 4; ++f)
            PlaybackFrame();
        const size_t beforeSeen = system->GetParticleCount();
        EXPECT_EQ(system->GetPlayback().culled, c.culled);
        if (c.culled)
        {
            EXPECT_EQ(beforeSeen, atCull) << "not updated while unseen";
            EXPECT_TRUE(system->IsPlaying()) << "still alive";
            // Played while unseen it tells its renderer and stays out.
            system->Play();
            EXPECT_EQ(system->m_ManagerIndex, -1);
            EXPECT_EQ(g_ParticleRendererTold, (std::vector<std::pair<int32_t, bool>>{{system->GetInstanceID(), true}}));
            // That play counts as the start of the cull.
            for (int f = 0; f < 4; ++f)
                PlaybackFrame();
        }
        else
            EXPECT_NEAR(static_cast<float>(beforeSeen), static_cast<float>(atCull) + 10.0f, 1.0f);
        g_UnseenParticleSystems.clear();
        const size_t seenAt = system->GetParticleCount();
        system->RendererBecameVisible();
        EXPECT_FALSE(system->GetPlayback().culled);
        EXPECT_GE(system->m_ManagerIndex, 0);
        EXPECT_TRUE(system->IsPlaying());
        EXPECT_FALSE(system->GetPlayback().needRestart);
        // One second unseen: ten particles at 10 a second.
        EXPECT_NEAR(static_cast<float>(system->GetParticleCount()), static_cast<float>(seenAt) + (c.catchesUp ? 10.0f : 0.0f), 1.0f);
        const size_t resumed = system->GetParticleCount();
        PlaybackFrame();
        EXPECT_GT(system->GetParticleCount(), resumed) << "updated again";
    }
}

TEST(ParticlePlayback, CatchUpReplaysAStopMadeWhileUnseenAndEndsWhatHasDied)
{
    ParticleTestRendererScope renderer;
    auto make = [] {
        ParticleSystem* system = MakeParticleSystem();
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.cullingMode = 1;
        ro.lengthInSec = 100.0f;
        ro.autoRandomSeed = false;
        ro.randomSeed = 3;
        system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        return ParticleSystemPtr(system);
    };
    // The same timeline, one system seen throughout.
    ParticleSystemPtr seen = make();
    ParticleSystemPtr unseen = make();
    seen->Play();
    unseen->Play();
    PlaybackFrame();
    g_UnseenParticleSystems = {unseen.get()};
    PlaybackFrame();
    ASSERT_TRUE(unseen->GetPlayback().culled);
    PlaybackFrame();
    PlaybackFrame();
    seen->Stop(kStopEmitting);
    unseen->Stop(kStopEmitting);
    PlaybackFrame();
    g_UnseenParticleSystems.clear();
    unseen->RendererBecameVisible();
    EXPECT_TRUE(unseen->GetPlayback().stopEmitting) << "the stop is kept";
    EXPECT_TRUE(unseen->GetPlayback().needRestart);
    EXPECT_NEAR(static_cast<float>(unseen->GetParticleCount()), static_cast<float>(seen->GetParticleCount()), 1.0f);
    // The catch-up runs whole fixed steps; what is left of the skipped time
    // waits in the accumulated time for the next update.
    EXPECT_NEAR(unseen->GetPlayback().t + unseen->GetPlayback().accumulatedDt, seen->GetPlayback().t, 1e-4f);
    EXPECT_LT(unseen->GetPlayback().accumulatedDt, 0.02f);

    // Unseen again until more than a lifetime after the stop: nothing would
    // be alive any more.
    g_UnseenParticleSystems = {unseen.get()};
    PlaybackFrame();
    ASSERT_TRUE(unseen->GetPlayback().culled);
    for (int f = 0; f < 4; ++f)
        PlaybackFrame();
    EXPECT_FALSE(unseen->IsPlaying());
    EXPECT_TRUE(unseen->IsStopped());
    g_UnseenParticleSystems.clear();
    unseen->RendererBecameVisible();
    EXPECT_EQ(unseen->GetPlayback().playState, 0);
    EXPECT_EQ(unseen->GetParticleCount(), 0u);
    EXPECT_EQ(unseen->m_ManagerIndex, -1);
    // The seen twin ended in the end-of-update pass and told its renderer.
    EXPECT_EQ(seen->GetPlayback().playState, 0);
    EXPECT_NE(std::find(g_ParticleRendererTold.begin(), g_ParticleRendererTold.end(), std::make_pair(seen->GetInstanceID(), false)), g_ParticleRendererTold.end());
}

TEST(ParticlePlayback, AStoppingSystemCulledAsItsLastParticleDiesStillEnds)
{
    ParticleTestRendererScope renderer;
    g_StoppedMessages.clear();
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().cullingMode = 2;
    system->GetReadOnlyState().stopAction = 3;
    system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.4f);
    system->Play();
    system->Emit(2);
    system->Stop(kStopEmitting);
    PlaybackFrame();
    ASSERT_EQ(system->GetParticleCount(), 2u);
    g_UnseenParticleSystems = {system.get()};
    PlaybackFrame();  // the last particles die, then the system is found unseen
    EXPECT_TRUE(system->GetPlayback().culled);
    EXPECT_EQ(system->GetPlayback().playState, 0);
    EXPECT_EQ(g_StoppedMessages, std::vector<int32_t>{system->GetInstanceID()});
}

TEST(ParticlePlayback, DataThatAlwaysSimulatesResumesACulledSystem)
{
    ParticleTestRendererScope renderer;
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().cullingMode = 2;
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
    system->Play();
    g_UnseenParticleSystems = {system.get()};
    PlaybackFrame();
    ASSERT_TRUE(system->GetPlayback().culled);
    TypeTree tree;
    serializetest::GenerateStructTree(*system, tree, "ParticleSystem");
    system->GetReadOnlyState().cullingMode = 3;
    const std::vector<uint8_t> always = serializetest::WriteStruct(*system);
    system->GetReadOnlyState().cullingMode = 2;
    ASSERT_TRUE(serializetest::SafeReadStruct(*system, tree, always, "ParticleSystem"));
    EXPECT_EQ(system->GetReadOnlyState().cullingMode, 3);
    EXPECT_FALSE(system->GetPlayback().culled);
    EXPECT_GE(system->m_ManagerIndex, 0);
    const size_t count = system->GetParticleCount();
    PlaybackFrame();
    EXPECT_GT(system->GetParticleCount(), count) << "simulated while unseen";
}

TEST(ParticlePlayback, SubEmitterListsGiveTheLiveDistinctSystemsByType)
{
    ParticleSystemPtr parent(MakeParticleSystem()), a(MakeParticleSystem()), b(MakeParticleSystem()), off(MakeParticleSystem());
    off->GetGameObjectPtr()->SetActive(false);
    SubModule& module = parent->GetModules().m_SubModule;
    auto add = [&module](ParticleSystem* system, int32_t type, int32_t properties) {
        SubEmitterData entry;
        entry.emitter.m_InstanceID = system != nullptr ? system->GetInstanceID() : 0;
        entry.type = type;
        entry.properties = properties;
        module.subEmitters.push_back(entry);
    };
    // b twice as death, a as death and birth, an inactive one, a null one.
    add(b.get(), 2, 1);
    add(a.get(), 2, 2);
    add(b.get(), 2, 4);
    add(off.get(), 0, 0);
    add(nullptr, 1, 0);
    add(a.get(), 0, 8);
    ParticleSystem* systems[8] = {};
    int32_t properties[8] = {};
    size_t counts[SubModule::kTypeCount];
    EXPECT_EQ(module.GetSubEmitters(systems, properties, nullptr, counts), 0u) << "disabled";
    module.enabled = true;
    EXPECT_EQ(module.GetSubEmittersCount(), 6u);
    ASSERT_EQ(module.GetSubEmitters(systems, properties, nullptr, counts), 3u);
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    EXPECT_EQ(systems[0], a.get());
    EXPECT_EQ(properties[0], 8);
    EXPECT_EQ(systems[1], aFirst ? a.get() : b.get());
    EXPECT_EQ(systems[2], aFirst ? b.get() : a.get());
    EXPECT_EQ(properties[aFirst ? 2 : 1], 1) << "the first listed of b's two death entries";
    const size_t expectedCounts[SubModule::kTypeCount] = {1, 0, 2, 0, 0};
    EXPECT_TRUE(std::equal(counts, counts + SubModule::kTypeCount, expectedCounts));
    // Each system once for the operations that recurse into them.
    std::vector<ParticleSystem*> below;
    parent->GetSubEmitterSystems(below);
    EXPECT_EQ(below.size(), 2u);
    // Activated, the inactive one joins as a birth sub-emitter.
    off->GetGameObjectPtr()->SetActive(true);
    EXPECT_EQ(module.GetSubEmitters(systems, properties, nullptr, counts), 4u);
    EXPECT_EQ(counts[0], 2u);
    // One entry whose emitter is gone counts as none.
    module.subEmitters.clear();
    add(nullptr, 2, 0);
    EXPECT_EQ(module.GetSubEmittersCount(), 0u);
}

TEST(ParticlePlayback, ASubEmitterCycleEndsEveryRecursion)
{
    // A lists B and B lists A: plays, frames, simulation, re-seeding and the
    // prewarm's lifetime chain all come back.
    ParticleSystemPtr a(MakeParticleSystem()), b(MakeParticleSystem());
    for (auto [from, to] : {std::pair{a.get(), b.get()}, std::pair{b.get(), a.get()}})
    {
        SubModule& module = from->GetModules().m_SubModule;
        module.enabled = true;
        SubEmitterData entry;
        entry.emitter.m_InstanceID = to->GetInstanceID();
        entry.type = 2;
        module.subEmitters.push_back(entry);
        from->GetReadOnlyState().looping = true;
        from->GetReadOnlyState().prewarm = true;
        from->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 4.0f);
    }
    std::vector<ParticleSystem*> below;
    a->GetSubEmitterSystems(below);
    EXPECT_EQ(below, std::vector<ParticleSystem*>{b.get()});
    PlayParticleSystems(*a->GetGameObjectPtr()->QueryComponent<Transform>(), true);
    a->Play();
    b->Play();
    PlaybackFrame();
    PlaybackFrame();
    a->Simulate(1.0f, true, false);
    // A restart re-seeds the system and its sub-emitters.
    for (ParticleSystem* system : {a.get(), b.get()})
    {
        system->Stop(kStopEmittingAndClear);
        system->Play();
    }
    PlaybackFrame();
    // Each is the other's sub-emitter: both are marked, and neither is
    // updated on its own.
    EXPECT_TRUE(a->GetPlayback().isSubEmitter);
    EXPECT_TRUE(b->GetPlayback().isSubEmitter);
}

TEST(ParticlePlayback, SubEmittersAreMarkedEachFrameAndLeftToTheirParent)
{
    g_StoppedMessages.clear();
    ParticleSystemPtr parent(MakeParticleSystem());
    ParticleSystemPtr sub(MakeParticleSystem());
    Transform* parentTransform = parent->GetGameObjectPtr()->QueryComponent<Transform>();
    sub->GetGameObjectPtr()->QueryComponent<Transform>()->SetParent(parentTransform);
    SubModule& module = parent->GetModules().m_SubModule;
    module.enabled = true;
    // Itself and nothing are left out.
    for (int32_t id : {sub->GetInstanceID(), parent->GetInstanceID(), 0})
    {
        SubEmitterData entry;
        entry.emitter.m_InstanceID = id;
        entry.type = 2;
        module.subEmitters.push_back(entry);
    }
    sub->GetReadOnlyState().stopAction = 3;
    sub->GetReadOnlyState().autoRandomSeed = true;
    const uint32_t seedBefore = sub->GetReadOnlyState().randomSeed;

    PlayParticleSystems(*parentTransform, true);
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_FALSE(sub->IsPlaying()) << "a hierarchy play leaves the sub-emitter to its parent";
    EXPECT_NE(sub->GetReadOnlyState().randomSeed, seedBefore) << "the parent's restart reseeds its sub-emitters";

    // Played on its own, it is marked by the next frame and not updated by
    // itself; with nothing left it ends without its stop action.
    sub->Play();
    ASSERT_GE(sub->m_ManagerIndex, 0);
    player_test::g_Now += 0.25;
    ParticleSystemManager::BeginUpdateAll();
    EXPECT_TRUE(parent->m_JobPending);
    EXPECT_TRUE(sub->m_JobPending) << "updated once, in a job after its parent's";
    const ParticleSystemPlayback& marked = sub->GetPlayback();
    EXPECT_TRUE(marked.isSubEmitter);
    EXPECT_TRUE(marked.stopEmitting);
    EXPECT_TRUE(marked.invalidateProcedural);
    ParticleSystemManager::EndUpdateAll();
    EXPECT_EQ(sub->GetPlayback().playState, 0);
    EXPECT_EQ(sub->m_ManagerIndex, -1);
    EXPECT_TRUE(g_StoppedMessages.empty());
    // A marked system played only becomes playing: its restart waits.
    sub->Play();
    EXPECT_EQ(sub->GetPlayback().playState, 1);
    EXPECT_TRUE(sub->GetPlayback().needRestart);

    // Stopping the hierarchy with clearing clears the sub-emitter.
    sub->Emit(2);
    StopParticleSystems(*parentTransform, true, kStopEmittingAndClear);
    EXPECT_EQ(sub->GetParticleCount(), 0u);
    sub.reset();
}

TEST(ParticlePlayback, PlayPrewarmsALoopAndOtherwiseWaitsItsDelay)
{
    struct Case
    {
        const char* what;
        bool prewarm;
        bool looping;
        float particles;  // right after Play
        float delay;
    };
    const Case cases[] = {
        {"prewarmed loop", true, true, 10.0f, 0.0f},
        {"prewarm of one cycle does nothing", true, false, 0.0f, 0.0f},
        {"no prewarm: the start delay", false, true, 0.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.prewarm = c.prewarm;
        ro.looping = c.looping;
        ro.lengthInSec = 2.0f;
        ro.startDelay.Reset(kMinMaxCurveConstant, 2.0f);
        system->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 10.0f);
        system->Play();
        EXPECT_NEAR(static_cast<float>(system->GetParticleCount()), c.particles, 1.0f);
        const ParticleSystemPlayback& playback = system->GetPlayback();
        EXPECT_EQ(playback.playState, 1);
        EXPECT_FALSE(playback.needRestart);
        EXPECT_GE(system->m_ManagerIndex, 0);
        EXPECT_FLOAT_EQ(playback.delayT, c.delay);
        for (int f = 0; f < 4; ++f)
            PlaybackFrame();
        EXPECT_NEAR(static_cast<float>(system->GetParticleCount()), c.delay > 0.0f ? 0.0f : 10.0f, 1.0f);
    }
}

// The consistency check keeps prewarm to looping systems and takes the
// delay from a prewarmed one: a one-shot system marked prewarm then waits
// its delay when played.
TEST(ParticlePlayback, TheConsistencyCheckKeepsPrewarmToLoopsWithoutDelay)
{
    for (const bool looping : {false, true})
    {
        SCOPED_TRACE(looping ? "looping" : "one cycle");
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.prewarm = true;
        ro.looping = looping;
        ro.startDelay.Reset(kMinMaxCurveConstant, 2.0f);
        system->CheckConsistency();
        EXPECT_EQ(ro.prewarm, looping);
        EXPECT_EQ(ro.startDelay.GetState(), kMinMaxCurveConstant);
        EXPECT_EQ(ro.startDelay.GetScalar(), looping ? 0.0f : 2.0f);
        system->Play();
        EXPECT_FLOAT_EQ(system->GetPlayback().delayT, looping ? 0.0f : 2.0f);
    }
}

// Colour-module steps as those modules install them: one sets red, the
// other halves it, so the order shows.
void ParticleTestColourSetRed(const ParticleSystemModules&, const ParticleSystemParticles&, ColorRGBA32* colors, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        colors[i].r = 200;
}
void ParticleTestColourHalveRed(const ParticleSystemModules&, const ParticleSystemParticles&, ColorRGBA32* colors, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        colors[i].r = static_cast<uint8_t>(colors[i].r / 2);
}

TEST(ParticlePlayback, RenderColorsRunTheEnabledColourStepsBeforeLinearConversion)
{
    SetParticleRenderColorSteps(&ParticleTestColourSetRed, &ParticleTestColourHalveRed);
    struct Case
    {
        bool colour;
        bool bySpeed;
        bool linear;
        uint8_t red;
    };
    const Case cases[] = {
        {false, false, false, 10}, {true, false, false, 200}, {false, true, false, 5}, {true, true, false, 100}, {true, true, true, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.colour << c.bySpeed << c.linear);
        ParticleSystemPtr system(MakeParticleSystem());
        system->Emit(2);
        system->GetParticles().color[0] = ColorRGBA32(10, 20, 30, 40);
        system->GetParticles().color[1] = ColorRGBA32(10, 20, 30, 40);
        system->GetModules().m_ColorModule.enabled = c.colour;
        system->GetModules().m_ColorBySpeedModule.enabled = c.bySpeed;
        ColorRGBA32 out[2];
        ASSERT_EQ(system->GetRenderColors(out, 2, c.linear), 2u);
        EXPECT_EQ(out[1].r, c.red);
        EXPECT_EQ(out[1].a, 40);
    }
    SetParticleRenderColorSteps(nullptr, nullptr);
}

}  // namespace

// The shape places new particles through the player loop: a sphere of
// radius 2 on an emitter at (1, 2, 3) in world space keeps them within 2 of
// it (on its surface with no thickness); a 30-degree cone on an emitter
// turned to face +x sends them within 30 degrees of +x.
TEST(ParticlePlayback, ShapePlacesNewParticlesAroundTheEmitter)
{
    for (float thickness : {1.0f, 0.0f})
    {
        SCOPED_TRACE(testing::Message() << "thickness " << thickness);
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().moveWithTransform = 1;
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 40.0f);
        ShapeModule& shape = system->GetModules().m_ShapeModule;
        shape.enabled = true;
        shape.type = kShapeSphere;
        shape.radius.value = 2.0f;
        shape.radiusThickness = thickness;
        system->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        system->Play();
        PlaybackFrame();
        PlaybackFrame();
        ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_GE(ps.GetParticleCount(), 18u);
        float farthest = 0.0f, nearest = 10.0f;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const Vector3f d = Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]) - Vector3f(1.0f, 2.0f, 3.0f);
            farthest = std::max(farthest, Magnitude(d));
            nearest = std::min(nearest, Magnitude(d));
        }
        EXPECT_LE(farthest, 2.0f + 1e-4f);
        if (thickness == 0.0f)
        {
            EXPECT_GE(nearest, 2.0f - 1e-4f);
        }
        else
        {
            EXPECT_LT(nearest, 1.9f);
        }
    }

    ParticleSystemPtr system(MakeParticleSystem());
    system->GetReadOnlyState().moveWithTransform = 1;
    system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 3.0f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 80.0f);
    ShapeModule& shape = system->GetModules().m_ShapeModule;
    shape.enabled = true;
    shape.type = kShapeCone;
    shape.angle = 30.0f;
    // A quarter turn about y: the emitter's +z is the world's +x.
    system->GetGameObjectPtr()->QueryComponent<Transform>()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    system->Play();
    PlaybackFrame();
    PlaybackFrame();
    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_GE(ps.GetParticleCount(), 38u);
    const float cos30 = std::cos(30.0f * 3.14159265f / 180.0f);
    float widest = 1.0f;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const Vector3f v(ps.velocity[0][i], ps.velocity[1][i], ps.velocity[2][i]);
        ASSERT_NEAR(Magnitude(v), 3.0f, 1e-4f);
        const float c = v.x / 3.0f;
        ASSERT_GE(c, cos30 - 1e-5f);
        widest = std::min(widest, c);
    }
    EXPECT_LT(widest, std::cos(20.0f * 3.14159265f / 180.0f)) << "the cone's spread is used";
}

// A closed-form run with a shape answers bounds that hold every particle it
// rebuilt; a shape whose sampling is not random rules the closed form out.
TEST(ParticlePlayback, ClosedFormBoundsHoldTheShapesParticles)
{
    struct Case
    {
        const char* what;
        int32_t type;
        Vector3f rotation;
    };
    for (const Case& c : {Case{"sphere", kShapeSphere, Vector3f(0, 0, 0)}, Case{"turned cone", kShapeCone, Vector3f(40, 0, 20)},
                          Case{"box", kShapeBox, Vector3f(0, 30, 0)}})
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetReadOnlyState().autoRandomSeed = false;
        system->GetReadOnlyState().randomSeed = 77u;
        InitialModule& initial = system->GetModules().m_InitialModule;
        initial.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
        initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 3.0f);
        initial.startSpeed.SetMinScalar(1.0f);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 50.0f);
        ShapeModule& shape = system->GetModules().m_ShapeModule;
        shape.enabled = true;
        shape.type = c.type;
        shape.radius.value = 2.0f;
        shape.m_Rotation = c.rotation;
        shape.m_Scale = Vector3f(3.0f, 1.0f, 1.0f);
        ASSERT_TRUE(system->SupportsProceduralSimulation());
        system->Simulate(1.5f, true, false);
        ASSERT_TRUE(system->GetPlayback().supportsProcedural);
        ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_GT(ps.GetParticleCount(), 20u);
        Vector3f lo, hi;
        system->GetBounds(lo, hi);
        float spread = 0.0f;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const float p[3] = {ps.position[0][i], ps.position[1][i], ps.position[2][i]};
            for (int a = 0; a < 3; ++a)
            {
                ASSERT_GE(p[a], (&lo.x)[a] - 1e-4f) << "particle " << i << " axis " << a;
                ASSERT_LE(p[a], (&hi.x)[a] + 1e-4f) << "particle " << i << " axis " << a;
            }
            spread = std::max(spread, std::fabs(p[0]) + std::fabs(p[1]));
        }
        EXPECT_GT(spread, 0.5f) << "the particles were placed by the shape";
    }
    ParticleSystemPtr system(MakeParticleSystem());
    ShapeModule& shape = system->GetModules().m_ShapeModule;
    shape.enabled = true;
    EXPECT_TRUE(system->SupportsProceduralSimulation());
    shape.arc.mode = kMultiModeLoop;
    EXPECT_FALSE(system->SupportsProceduralSimulation());
    shape.type = kShapeSphere;
    EXPECT_TRUE(system->SupportsProceduralSimulation());
    shape.type = kShapeEdge;
    shape.radius.mode = kMultiModePingPong;
    EXPECT_FALSE(system->SupportsProceduralSimulation());
}

// The shape's texture is read once per texture object before the update
// emits: particles on the transparent half of a red/clear texture are
// clipped, the rest are tinted red; an unreadable texture says so and a
// texture of no pixels gives none.
TEST(ParticlePlayback, ShapeTextureTintsAndClipsThroughTheUpdate)
{
    g_PlaybackLog.clear();
    Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0u));
    const ColorRGBA32 pixels[2] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 255, 255, 0)};
    texture->SetPixels32(0, pixels, 2);
    ParticleSystemPtr system(MakeParticleSystem());
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
    ShapeModule& shape = system->GetModules().m_ShapeModule;
    shape.enabled = true;
    shape.type = kShapeRectangle;
    shape.m_Texture.m_InstanceID = texture->GetInstanceID();
    shape.m_TextureClipThreshold = 0.5f;
    system->Play();
    PlaybackFrame();
    PlaybackFrame();
    ParticleSystemParticles& ps = system->GetParticles();
    // Of about 50 born, the half with u >= 0.5 (x >= 0) died at once.
    ASSERT_GE(ps.GetParticleCount(), 12u);
    ASSERT_LE(ps.GetParticleCount(), 38u);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        EXPECT_LT(ps.position[0][i], 0.0f);
        EXPECT_EQ(ps.color[i], ColorRGBA32(255, 0, 0, 255));
    }
    EXPECT_EQ(shape.texturePixels.size(), 2u);

    texture->SetIsReadable(false);
    Texture2D* empty = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    // A texture of no width: its pixels cannot be read, and it says so.
    Texture2D* degenerate = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(degenerate->InitTexture(0, 4, kTexFormatRGBA32, 0u));
    for (Texture2D* t : {texture, empty, degenerate})
    {
        shape.m_Texture.m_InstanceID = t->GetInstanceID();
        shape.cachedTextureID = 0;
        g_PlaybackLog.clear();
        system->Emit(1);
        const bool unreadable = t == texture;
        EXPECT_EQ(std::count(g_PlaybackLog.begin(), g_PlaybackLog.end(), std::string("Ensure Read/Write is enabled on the Particle System's Texture.")),
                  unreadable ? 1 : 0);
        EXPECT_EQ(std::count(g_PlaybackLog.begin(), g_PlaybackLog.end(), std::string("GetPixels32 called on a degenerate image (dimensions 0x4)")),
                  t == degenerate ? 1 : 0);
        if (!unreadable)
        {
            EXPECT_TRUE(shape.texturePixels.empty());
        }
        // The same texture again is not read again.
        g_PlaybackLog.clear();
        system->Emit(1);
        EXPECT_TRUE(g_PlaybackLog.empty());
    }
    shape.m_Texture.m_InstanceID = 0;
    system->Emit(1);
    EXPECT_TRUE(shape.texturePixels.empty());
    DestroySingleObject(texture);
    DestroySingleObject(empty);
    DestroySingleObject(degenerate);
}

namespace
{
// A readable mesh of the given vertices and submeshes (indices, topology).
Mesh* MakeShapeMesh(const std::vector<Vector3f>& vertices, const std::vector<std::pair<std::vector<uint32_t>, int>>& subMeshes)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetSubMeshCount(static_cast<uint32_t>(subMeshes.size()));
    for (size_t s = 0; s < subMeshes.size(); ++s)
        mesh->SetIndices(subMeshes[s].first.data(), static_cast<uint32_t>(subMeshes[s].first.size()), static_cast<uint32_t>(s), subMeshes[s].second,
                         kSetIndicesDontValidate);
    return mesh;
}

struct MeshDeleter
{
    void operator()(Mesh* mesh) const
    {
        if (mesh != nullptr)
            DestroySingleObject(mesh);
    }
};
typedef std::unique_ptr<Mesh, MeshDeleter> MeshPtr;

// A system emitting from the mesh: no start speed, world space at the
// origin, the given placement.
ParticleSystem* MakeMeshEmitter(Mesh* mesh, int32_t placement, int32_t spawnMode = kMultiModeRandom)
{
    ParticleSystem* system = MakeParticleSystem();
    system->GetReadOnlyState().autoRandomSeed = false;
    system->GetReadOnlyState().randomSeed = 4242u;
    ShapeModule& shape = system->GetModules().m_ShapeModule;
    shape.enabled = true;
    shape.type = kShapeMesh;
    shape.m_Mesh.m_InstanceID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    shape.placementMode = placement;
    shape.m_MeshSpawn.mode = spawnMode;
    return system;
}

std::vector<Vector3f> ParticlePositions(ParticleSystem& system)
{
    ParticleSystemParticles& ps = system.GetParticles();
    std::vector<Vector3f> out;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        out.push_back(Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]));
    return out;
}

// A module with the tables of the mesh for the placement.
ShapeModule TablesOf(Mesh& mesh, int32_t placement)
{
    ShapeModule shape(kMemDefault);
    shape.placementMode = placement;
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    EXPECT_TRUE(shape.BuildMeshSamplingTables(data));
    data->Release();
    return shape;
}

size_t CountLog(const char* text)
{
    return static_cast<size_t>(std::count(g_PlaybackLog.begin(), g_PlaybackLog.end(), std::string(text)));
}
}

// The tables of the mesh sources: counts by topology, strips without their
// degenerate triangles, lines, indices beyond the vertices left out, and
// the coarse lookup of at most 50 entries.
TEST(ParticlePlayback, ShapeMeshTables)
{
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    struct Case
    {
        const char* what;
        std::vector<uint32_t> indices;
        int topology;
        size_t primitives;
        float totalSize;
    };
    const Case cases[] = {
        {"7 triangle indices are 2 triangles", {0, 1, 2, 0, 2, 3}, kPrimitiveTriangles, 2, 1.0f},
        {"strip 0 1 2 2 3 is one triangle", {0, 1, 2, 2, 3}, kPrimitiveTriangleStrip, 1, 0.5f},
        {"lines", {0, 1, 1, 2}, kPrimitiveLines, 2, 2.0f},
        {"line strip with a repeat", {0, 1, 1, 2}, kPrimitiveLineStrip, 2, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr mesh(MakeShapeMesh(square, {{c.indices, c.topology}}));
        ShapeModule shape(kMemDefault);
        shape.placementMode = kMeshTriangle;
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        if (c.topology == kPrimitiveTriangles)
        {
            // A seventh index, which the mesh's own setters refuse, written
            // into its data.
            data->indexBuffer.push_back(1);
            data->indexBuffer.push_back(0);
            data->subMeshes[0].indexCount = 7;
        }
        EXPECT_TRUE(shape.BuildMeshSamplingTables(data));
        data->Release();
        EXPECT_EQ(shape.primitives.size(), c.primitives);
        EXPECT_NEAR(shape.totalSize, c.totalSize, 1e-6f);
        if (c.topology == kPrimitiveTriangleStrip)
        {
            ASSERT_EQ(shape.primitives.size(), 1u);
            EXPECT_EQ(shape.primitives[0].index0, 0u);
            EXPECT_EQ(shape.primitives[0].index1, 1u);
            EXPECT_EQ(shape.primitives[0].index2, 2u);
        }
    }
    // Sizes 1, 1, 2: three lookup entries of step 4/3.
    {
        MeshPtr mesh(MakeShapeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(4, 0, 0)}, {{{0, 1, 1, 2, 2, 3}, kPrimitiveLines}}));
        const ShapeModule shape = TablesOf(*mesh, kMeshEdge);
        ASSERT_EQ(shape.primitiveLookup.size(), 3u);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(shape.primitiveLookup[size_t(k)].start, float(k));
            EXPECT_EQ(shape.primitiveLookup[size_t(k)].primitive, k);
        }
    }
    // 200 primitives: 50 entries; an index beyond the vertices is left out;
    // a quad submesh fails the whole build unless another one is chosen.
    {
        std::vector<Vector3f> line;
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i <= 200; ++i)
            line.push_back(Vector3f(float(i), 0, 0));
        for (uint32_t i = 0; i < 200; ++i)
            indices.insert(indices.end(), {i, i + 1});
        MeshPtr mesh(MakeShapeMesh(line, {{indices, kPrimitiveLines}}));
        const ShapeModule shape = TablesOf(*mesh, kMeshEdge);
        EXPECT_EQ(shape.primitives.size(), 200u);
        EXPECT_EQ(shape.primitiveLookup.size(), 50u);
    }
    {
        MeshPtr mesh(MakeShapeMesh(square, {{{0, 1, 2, 0, 2, 3}, kPrimitiveTriangles}, {{0, 1, 2, 3}, kPrimitiveQuads}}));
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        // The index beyond the vertices: written into the shared data past
        // the mesh's own checks.
        const_cast<SharedMeshData*>(data)->indexBuffer[2] = 9;
        ShapeModule shape(kMemDefault);
        EXPECT_FALSE(shape.BuildMeshSamplingTables(data));
        EXPECT_TRUE(shape.primitives.empty());
        shape.m_UseMeshMaterialIndex = true;
        EXPECT_TRUE(shape.BuildMeshSamplingTables(data));
        EXPECT_EQ(shape.primitives.size(), 1u) << "the triangle with vertex 9 is left out";
        EXPECT_EQ(shape.slotColors.size(), 1u);
        data->Release();
    }
}

// Placement on mesh vertices, edges and triangles through the update.
TEST(ParticlePlayback, ShapeMeshPlacement)
{
    // Ten vertices along x: sequential numbers from the running count.
    std::vector<Vector3f> row;
    std::vector<uint32_t> rowIndices;
    for (uint32_t i = 0; i < 10; ++i)
        row.push_back(Vector3f(float(i), 0, 0));
    for (uint32_t i = 0; i + 2 < 10; ++i)
        rowIndices.insert(rowIndices.end(), {i, i + 1, i + 2});
    MeshPtr rowMesh(MakeShapeMesh(row, {{rowIndices, kPrimitiveTriangles}}));
    struct Case
    {
        const char* what;
        int32_t mode;
        size_t before, batch;
        std::vector<float> x;
    };
    const Case cases[] = {
        {"loop from 8", kMultiModeLoop, 8, 5, {8, 9, 0, 1, 2}},
        {"ping-pong from 8", kMultiModePingPong, 8, 8, {8, 9, 9, 8, 7, 6, 5, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr system(MakeMeshEmitter(rowMesh.get(), kMeshVertex, c.mode));
        system->Emit(static_cast<int>(c.before));
        system->Emit(static_cast<int>(c.batch));
        const std::vector<Vector3f> p = ParticlePositions(*system);
        ASSERT_EQ(p.size(), c.before + c.batch);
        for (size_t k = 0; k < c.batch; ++k)
            EXPECT_EQ(p[c.before + k].x, c.x[k]) << k;
    }

    // Edge fractions of a 4-long line, random with spread 0.25: quarters.
    {
        MeshPtr line(MakeShapeMesh({Vector3f(0, 0, 0), Vector3f(4, 0, 0)}, {{{0, 1}, kPrimitiveLines}}));
        ParticleSystemPtr system(MakeMeshEmitter(line.get(), kMeshEdge));
        system->GetModules().m_ShapeModule.m_MeshSpawn.spread = 0.25f;
        system->Emit(200);
        std::set<float> seen;
        for (const Vector3f& p : ParticlePositions(*system))
        {
            EXPECT_EQ(p.x, std::round(p.x)) << p.x;
            seen.insert(p.x);
        }
        EXPECT_GE(seen.size(), 4u);
    }

    // A zero-length line and a zero-area triangle: edge and triangle
    // placement take their first corner, never a non-finite position.
    for (int32_t placement : {kMeshEdge, kMeshTriangle})
    {
        SCOPED_TRACE(testing::Message() << "degenerate, placement " << placement);
        MeshPtr flat(placement == kMeshEdge ? MakeShapeMesh({Vector3f(2, 3, 4), Vector3f(2, 3, 4)}, {{{0, 1}, kPrimitiveLines}})
                                            : MakeShapeMesh({Vector3f(2, 3, 4), Vector3f(2, 3, 4), Vector3f(2, 3, 4)}, {{{0, 1, 2}, kPrimitiveTriangles}}));
        ParticleSystemPtr system(MakeMeshEmitter(flat.get(), placement));
        system->Emit(9);
        const std::vector<Vector3f> p = ParticlePositions(*system);
        ASSERT_EQ(p.size(), 9u);
        for (const Vector3f& q : p)
        {
            EXPECT_NEAR(q.x, 2.0f, 1e-5f);
            EXPECT_NEAR(q.y, 3.0f, 1e-5f);
            EXPECT_NEAR(q.z, 4.0f, 1e-5f);
        }
    }

    // Two triangles of areas 1 and 3: about a quarter on the first.
    {
        MeshPtr pair(MakeShapeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 0, 0), Vector3f(4, 0, 0), Vector3f(2, 3, 0)},
                                   {{{0, 1, 2, 3, 4, 5}, kPrimitiveTriangles}}));
        ParticleSystemPtr system(MakeMeshEmitter(pair.get(), kMeshTriangle));
        system->Emit(800);
        size_t first = 0;
        for (const Vector3f& p : ParticlePositions(*system))
        {
            const bool onFirst = p.x <= 1.0f + 1e-5f && p.x + p.y * 0.5f <= 1.0f + 1e-5f;
            const bool onSecond = p.x >= 2.0f - 1e-5f && (p.x - 2.0f) / 2.0f + p.y / 3.0f <= 1.0f + 1e-5f;
            ASSERT_TRUE(onFirst || onSecond) << p.x << " " << p.y;
            EXPECT_NEAR(p.z, 0.0f, 1e-6f);
            first += onFirst ? 1 : 0;
        }
        EXPECT_NEAR(double(first) / 800.0, 0.25, 0.05);
    }

    // Normal offset -1 moves each particle one unit against its normal; the
    // direction stays the normal.  Alpha-0 vertex colours kill everything.
    {
        MeshPtr mesh(MakeShapeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {{{0, 1, 2}, kPrimitiveTriangles}}));
        const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        mesh->SetNormals(normals, 3);
        ParticleSystemPtr system(MakeMeshEmitter(mesh.get(), kMeshVertex));
        system->GetModules().m_ShapeModule.m_MeshNormalOffset = -1.0f;
        system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 1.0f);
        system->Emit(12);
        ParticleSystemParticles& ps = system->GetParticles();
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            EXPECT_FLOAT_EQ(ps.position[2][i], -1.0f);
            EXPECT_FLOAT_EQ(ps.velocity[2][i], 1.0f);
        }
        const uint8_t clear[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
        mesh->SetColors32(clear, 3);
        ParticleSystemPtr faded(MakeMeshEmitter(mesh.get(), kMeshTriangle));
        faded->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 40.0f);
        faded->Play();
        PlaybackFrame();
        PlaybackFrame();
        EXPECT_EQ(faded->GetParticleCount(), 0u) << "transparent vertex colours kill";
    }
}

// The four messages and their repeat rules, a mesh with no positions and a
// mesh deleted while referenced.
// A reset puts the shape's settings back and forgets the source it had
// sampled: set up again on the same mesh, the two triangles of areas 1 and 3
// share the particles by area as before, not all on one corner.
TEST(ParticlePlayback, AResetShapeSamplesItsMeshAgain)
{
    MeshPtr pair(MakeShapeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 0, 0), Vector3f(4, 0, 0), Vector3f(2, 3, 0)},
                               {{{0, 1, 2, 3, 4, 5}, kPrimitiveTriangles}}));
    ParticleSystemPtr system(MakeMeshEmitter(pair.get(), kMeshTriangle));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 1)
        {
            system->Reset();
            ShapeModule& shape = system->GetModules().m_ShapeModule;
            EXPECT_EQ(shape.m_Mesh.m_InstanceID, pair->GetInstanceID()) << "the reference stays";
            shape.type = kShapeMesh;
            shape.placementMode = kMeshTriangle;
            system->Clear();
        }
        system->Emit(800);
        size_t first = 0, corner = 0;
        for (const Vector3f& p : ParticlePositions(*system))
        {
            first += p.x <= 1.0f + 1e-5f && p.x + p.y * 0.5f <= 1.0f + 1e-5f ? 1 : 0;
            corner += p.x == 0.0f && p.y == 0.0f ? 1 : 0;
        }
        EXPECT_NEAR(double(first) / 800.0, 0.25, 0.05);
        EXPECT_LT(corner, 10u);
    }
}

TEST(ParticlePlayback, ShapeMeshMessages)
{
    const char* kReadWrite = "Mesh Unreadable requires Read/Write Enabled to be set in the importer to work on the particle system shape module";
    const char* kNotValid = "Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag";
    const char* kZeroArea = "Particle System is trying to spawn on a mesh with zero surface area";
    const std::vector<Vector3f> tri = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};

    MeshPtr unreadable(MakeShapeMesh(tri, {{{0, 1, 2}, kPrimitiveTriangles}}));
    unreadable->SetName("Unreadable");
    unreadable->SetReadable(false);
    ParticleSystemPtr a(MakeMeshEmitter(unreadable.get(), kMeshVertex));
    g_PlaybackLog.clear();
    a->Emit(4);
    a->Emit(4);
    EXPECT_EQ(CountLog(kReadWrite), 1u);
    EXPECT_EQ(a->GetModules().m_ShapeModule.m_Mesh.m_InstanceID, 0);
    EXPECT_EQ(a->GetParticleCount(), 8u);

    MeshPtr quads(MakeShapeMesh(tri, {{{0, 1, 3, 2}, kPrimitiveQuads}}));
    ParticleSystemPtr b(MakeMeshEmitter(quads.get(), kMeshVertex));
    g_PlaybackLog.clear();
    b->Emit(4);
    const size_t once = CountLog(kNotValid);
    EXPECT_GE(once, 1u);
    b->Emit(4);
    EXPECT_GT(CountLog(kNotValid), once) << "the cache stays stale: warned at every pass";

    MeshPtr empty(static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault)));
    ParticleSystemPtr c(MakeMeshEmitter(empty.get(), kMeshVertex));
    g_PlaybackLog.clear();
    c->Emit(4);
    EXPECT_GE(CountLog(kNotValid), 1u) << "no positions";

    // No source of any geometry type: the zero-area warning at every pass.
    for (int32_t type : {kShapeMesh, kShapeSprite, kShapeSpriteRenderer})
    {
        ParticleSystemPtr d(MakeMeshEmitter(nullptr, kMeshTriangle));
        d->GetModules().m_ShapeModule.type = type;
        g_PlaybackLog.clear();
        d->Emit(4);
        const size_t first = CountLog(kZeroArea);
        EXPECT_GE(first, 1u) << "shape type " << type;
        d->Emit(4);
        EXPECT_GT(CountLog(kZeroArea), first) << "repeated at every pass, shape type " << type;
    }

    // Deleted while referenced: the system hears of it and emits nothing
    // from it afterwards.
    Mesh* doomed = MakeShapeMesh(tri, {{{0, 1, 2}, kPrimitiveTriangles}});
    ParticleSystemPtr e(MakeMeshEmitter(doomed, kMeshTriangle));
    e->Emit(4);
    EXPECT_FALSE(e->GetModules().m_ShapeModule.primitives.empty());
    DestroySingleObject(doomed);
    EXPECT_TRUE(e->GetModules().m_ShapeModule.primitives.empty());
    EXPECT_EQ(e->GetModules().m_ShapeModule.cachedMeshID, 0);
    e->Emit(4);
    EXPECT_EQ(e->GetParticleCount(), 8u);
}

// The mesh placement, four lanes against the one-lane twin, bit for bit, in
// every placement and spawn mode with normals, colours, texture
// coordinates and a texture.
TEST(ParticlePlayback, ShapeMeshPlacementEqualsItsTwin)
{
    std::vector<Vector3f> vertices, normals;
    std::vector<uint8_t> colours;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x)
        {
            vertices.push_back(Vector3f(float(x), float(y), float((x * y) % 3)));
            normals.push_back(Vector3f(0.0f, 0.6f, 0.8f));
            colours.insert(colours.end(), {uint8_t(40 * x), uint8_t(40 * y), 200, uint8_t(x == 2 ? 0 : 255)});
            uvs.insert(uvs.end(), {float(x) / 2.0f, float(y) / 5.0f});
        }
    for (uint32_t y = 0; y + 1 < 6; ++y)
        for (uint32_t x = 0; x + 1 < 6; ++x)
            indices.insert(indices.end(), {y * 6 + x, y * 6 + x + 1, y * 6 + x + 6, y * 6 + x + 1, y * 6 + x + 7, y * 6 + x + 6});
    MeshPtr mesh(MakeShapeMesh(vertices, {{indices, kPrimitiveTriangles}}));
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetColors32(colours.data(), vertices.size());
    mesh->SetUVs(0, uvs.data(), 2, vertices.size());
    const ColorRGBA32 texels[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 10), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(9, 9, 9, 200)};
    for (int32_t placement = 0; placement < 3; ++placement)
        for (int32_t mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE(testing::Message() << "placement " << placement << " mode " << mode);
            ShapeModule shape = TablesOf(*mesh, placement);
            shape.type = kShapeMesh;
            shape.m_MeshSpawn.mode = mode;
            shape.m_MeshSpawn.spread = mode == 0 ? 0.1f : 0.0f;
            shape.m_MeshNormalOffset = 0.5f;
            shape.meshSpawnPhase = 0.3f, shape.meshSpawnPhasePrevious = 1.7f;
            shape.meshEmittedCount = 7;
            shape.m_TextureClipThreshold = 0.2f;
            shape.SetTexturePixels(texels, 2, 2);
            shape.random.Seed(99u + static_cast<uint32_t>(placement * 4 + mode));
            shape.meshData = mesh->AcquireSharedMeshData();
            ShapeModule twin = shape;
            twin.meshData = mesh->AcquireSharedMeshData();
            ParticleSystemParticles a(kMemDefault), b(kMemDefault);
            const size_t n = 45;
            for (ParticleSystemParticles* ps : {&a, &b})
            {
                ps->Resize(48);
                for (size_t i = 0; i < 48; ++i)
                {
                    for (int ax = 0; ax < 3; ++ax)
                        ps->position[ax][i] = ps->velocity[ax][i] = 0.0f;
                    ps->color[i] = ColorRGBA32(255, 255, 255, 255);
                    ps->agePercent[i] = 0.0f;
                }
            }
            ParticleSystemPlayback state;
            Matrix4x4f emitter;
            emitter.SetIdentity();
            shape.PlaceNewParticles(state, a, 0.02f, 0.5f, emitter, 0, true, n);
            twin.PlaceNewParticles1(state, b, 0.02f, 0.5f, emitter, 0, true, n);
            for (size_t i = 0; i < 48; ++i)
            {
                for (int ax = 0; ax < 3; ++ax)
                {
                    ASSERT_EQ(particletest::FloatBits(a.position[ax][i]), particletest::FloatBits(b.position[ax][i])) << i;
                    ASSERT_EQ(particletest::FloatBits(a.velocity[ax][i]), particletest::FloatBits(b.velocity[ax][i])) << i;
                }
                ASSERT_EQ(a.color[i], b.color[i]) << i;
                ASSERT_EQ(a.agePercent[i], b.agePercent[i]) << i;
            }
            EXPECT_EQ(shape.meshEmittedCount, 7 + int32_t(n));
            EXPECT_EQ(twin.meshEmittedCount, shape.meshEmittedCount);
            shape.ReleaseEmissionData();
            twin.ReleaseEmissionData();
        }
}

// A noise field of strength 1 bends the straight paths of particles sent
// along z; a second system with the same seed follows the same bent paths,
// and another seed moves the field.  With noise the system never runs in
// closed form.
TEST(ParticlePlayback, NoiseBendsPathsAndTheSeedRepeatsThem)
{
    auto run = [](uint32_t seed, std::vector<float>& out, bool& closedForm) {
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.autoRandomSeed = false;
        ro.randomSeed = seed;
        ParticleSystemModules& m = system->GetModules();
        m.m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 1.0f);
        m.m_NoiseModule.enabled = true;
        m.m_NoiseModule.frequency = 1.0f;
        system->Play();
        system->Emit(8);
        for (int frame = 0; frame < 4; ++frame)
            PlaybackFrame();
        closedForm = system->SupportsProceduralSimulation();
        const ParticleSystemParticles& ps = system->GetParticles();
        out.clear();
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            for (int a = 0; a < 3; ++a)
                out.push_back(ps.position[a][i]);
    };
    std::vector<float> first, again, other;
    bool closedForm = true;
    run(7, first, closedForm);
    EXPECT_FALSE(closedForm);
    ASSERT_EQ(first.size(), 8u * 3u);
    // One second at speed 1 along z: without noise x = y = 0, z = 1; the
    // field's pushes are of the order of its strength.
    float off = 0.0f;
    for (size_t i = 0; i < first.size(); i += 3)
    {
        off = std::max(off, std::fabs(first[i]) + std::fabs(first[i + 1]) + std::fabs(first[i + 2] - 1.0f));
        EXPECT_LT(std::fabs(first[i]) + std::fabs(first[i + 1]), 3.0f) << i;
    }
    EXPECT_GT(off, 0.05f) << "the noise moved the particles off their paths";
    run(7, again, closedForm);
    EXPECT_TRUE(first == again);
    run(8, other, closedForm);
    EXPECT_FALSE(first == other);
}

// The custom data module through the chunk pass: the stream is created for
// the enabled mode and filled every frame.
TEST(ParticlePlayback, CustomDataFillsItsStreamInTheUpdate)
{
    ParticleSystemPtr system(MakeParticleSystem());
    CustomDataModule& custom = system->GetModules().m_CustomDataModule;
    custom.enabled = true;
    custom.mode[1] = CustomDataModule::kModeVector;
    custom.vectorComponentCount[1] = 1;
    custom.vector[1][0].Reset(kMinMaxCurveCurve, 2.0f);
    system->Play();
    system->Emit(3);
    PlaybackFrame();
    const ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 3u);
    EXPECT_FALSE(ps.usesCustomData[0]);
    ASSERT_TRUE(ps.usesCustomData[1]);
    // The default ramp times 2 at the age before the step (the chunk pass
    // runs before the integration): 0.25 s of 100 s.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(ps.customData[1][0][i], 2.0f * (ps.agePercent[i] * 0.01f), 0.01f) << i;
}

// External forces through the player loop: a box field pushing along x
// (force 2 over 0.25 s frames: +0.5 a frame, positions integrating the new
// velocity), then a one-texel volume texture whose vector the particles take
// on at once; a volume without pixels leaves the field off.
TEST(ParticlePlayback, AForceFieldPushesParticlesThroughTheUpdate)
{
    ForceFieldSettingsBlock* settings = ForceFieldSettingsBlock::Create(kMemDefault);
    for (MinMaxCurve& c : settings->curves)
        c.Reset(kMinMaxCurveConstant, 0.0f);
    settings->settings.shape = 3;
    settings->settings.startRange = 0.0f;
    settings->settings.endRange = 100.0f;
    settings->curves[0].Reset(kMinMaxCurveConstant, 2.0f);
    ParticleForceFieldSource source;
    source.instanceID = 1;
    source.settings = settings;
    // The particle module's start creates the list; this host starts no
    // modules.
    const bool ownsList = GetExternalForceComponentList() == nullptr;
    if (ownsList)
        CreateExternalForceComponentList();
    GetExternalForceComponentList()->push_back(&source);
    {
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetModules().m_ExternalForcesModule.enabled = true;
        EXPECT_FALSE(system->SupportsProceduralSimulation());
        system->Play();
        system->Emit(1);
        const ParticleSystemParticles& ps = system->GetParticles();
        // However the frame is cut into steps, the distance it covers lies
        // between the velocities at its start and end times 0.25 s.
        float position = 0.0f;
        for (int frame = 1; frame <= 4; ++frame)
        {
            PlaybackFrame();
            ASSERT_EQ(ps.GetParticleCount(), 1u);
            EXPECT_NEAR(ps.velocity[0][0], 0.5f * frame, 1e-5f) << frame;
            const float moved = ps.position[0][0] - position;
            EXPECT_GT(moved, 0.5f * (frame - 1) * 0.25f) << frame;
            EXPECT_LE(moved, 0.5f * frame * 0.25f + 1e-5f) << frame;
            EXPECT_EQ(ps.velocity[1][0], 0.0f);
            position = ps.position[0][0];
        }
    }
    // The volume: one texel (0, 3, 0); the push is switched off.
    settings->curves[0].Reset(kMinMaxCurveConstant, 0.0f);
    settings->curves[7].Reset(kMinMaxCurveConstant, 1.0f);
    settings->curves[8].Reset(kMinMaxCurveConstant, 1.0f);
    auto makeVolume = [] {
        Texture3D* t = static_cast<Texture3D*>(ProduceObjectOfClass<Texture3D>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(t);
        t->Reset();
        return t;
    };
    Texture3D* volume = makeVolume();
    ASSERT_TRUE(volume->InitTexture(1, 1, 1, kTexFormatRGBAFloat, false));
    const float texel[4] = {0.0f, 3.0f, 0.0f, 1.0f};
    std::memcpy(volume->GetPixelData(), texel, sizeof(texel));
    Texture3D* empty = makeVolume();
    for (Texture3D* texture : {volume, empty})
    {
        source.settings->settings.vectorFieldInstanceID = texture->GetInstanceID();
        g_PlaybackLog.clear();
        ParticleSystemPtr system(MakeParticleSystem());
        system->GetModules().m_ExternalForcesModule.enabled = true;
        system->Play();
        system->Emit(1);
        PlaybackFrame();
        PlaybackFrame();
        const ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_EQ(ps.GetParticleCount(), 1u);
        const float expected = texture == volume ? 3.0f : 0.0f;
        // The velocity is taken on whole at the first step.
        EXPECT_EQ(ps.velocity[1][0], expected);
        EXPECT_LE(ps.position[1][0], expected * 0.5f + 1e-5f);
        EXPECT_GT(ps.position[1][0], expected * 0.25f - 1e-5f);
        EXPECT_EQ(source.settings->vectorField.size(), texture == volume ? 1u : 0u);
    }
    GetExternalForceComponentList()->clear();
    if (ownsList)
        DestroyExternalForceComponentList();
    source.settings->Release();
    DestroySingleObject(volume);
    DestroySingleObject(empty);
}

namespace
{
// parent's sub-emitter list gains sub for the event type with the given
// inherited properties and probability.
void AddSubEmitter(ParticleSystem& parent, ParticleSystem& sub, int32_t type, int32_t properties = 0, float probability = 1.0f)
{
    SubModule& module = parent.GetModules().m_SubModule;
    module.enabled = true;
    SubEmitterData entry;
    entry.emitter.m_InstanceID = sub.GetInstanceID();
    entry.type = type;
    entry.properties = properties;
    entry.emitProbability = probability;
    module.subEmitters.push_back(entry);
}

// One burst of count at time 0, no rate: what a collision or death
// sub-emitter emits per parent particle.
void GiveBurst(ParticleSystem& system, float count)
{
    ParticleSystemEmissionBurst burst;
    burst.countCurve.Reset(kMinMaxCurveConstant, count);
    system.GetModules().m_EmissionModule.bursts.push_back(burst);
}

// A parent particle that dies within the next quarter-second frame.
void EmitShortLived(ParticleSystem& parent, int count)
{
    parent.GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.1f);
    parent.Emit(count);
}
}

// A script emitting into a system its parent drives this frame starts it
// without a new seed; a free system restarting gets one.
TEST(ParticleSubEmitters, AScriptEmissionIntoADrivenSubEmitterKeepsItsSeed)
{
    for (const bool driven : {false, true})
    {
        ParticleSystemPtr parent(MakeParticleSystem());
        ParticleSystemPtr sub(MakeParticleSystem());
        if (driven)
            AddSubEmitter(*parent, *sub, kSubEmitterBirth);
        sub->GetReadOnlyState().autoRandomSeed = true;
        parent->Play();
        if (!driven)
            sub->Play();
        PlaybackFrame();
        ASSERT_EQ(sub->GetPlayback().isSubEmitter, driven);
        sub->Stop(kStopEmittingAndClear);
        ASSERT_NE(sub->GetPlayback().playState, 1);
        const uint32_t seed = sub->GetReadOnlyState().randomSeed;
        sub->Emit(1);
        EXPECT_EQ(sub->GetParticleCount(), 1u);
        EXPECT_EQ(sub->GetReadOnlyState().randomSeed == seed, driven) << (driven ? "driven" : "free");
    }
}

TEST(ParticleSubEmitters, ADeathBurstEmitsAtTheDyingParticleInWorldSpace)
{
    struct Case
    {
        const char* what;
        float probability;
        float burst;  // 0: no burst
        size_t expected;
        float burstProbability = 1.0f;
    };
    const Case cases[] = {
        {"burst of 5", 1.0f, 5.0f, 5u},
        {"probability 0 never emits", 0.0f, 5.0f, 0u},
        {"no burst, nothing", 1.0f, 0.0f, 0u},
        {"a burst that never fires gives nothing", 1.0f, 5.0f, 0u, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        // The parent simulates in local space under a transform at (3, 0, 0):
        // its particle dies at world (3, 0, 0).
        parent->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
        sub->GetReadOnlyState().moveWithTransform = 1;
        if (c.burst > 0.0f)
        {
            GiveBurst(*sub, c.burst);
            sub->GetModules().m_EmissionModule.bursts[0].probability = c.burstProbability;
        }
        AddSubEmitter(*parent, *sub, kSubEmitterDeath, 0, c.probability);
        parent->Play();
        EmitShortLived(*parent, 1);
        PlaybackFrame();
        EXPECT_EQ(parent->GetParticleCount(), 0u);
        ASSERT_EQ(sub->GetParticleCount(), c.expected);
        const ParticleSystemParticles& ps = sub->GetParticles();
        for (size_t i = 0; i < c.expected; ++i)
        {
            EXPECT_FLOAT_EQ(ps.position[0][i], 3.0f);
            EXPECT_FLOAT_EQ(ps.position[1][i], 0.0f);
            // Born in the parent's update, aged once by its own after it.
            EXPECT_FLOAT_EQ(ps.agePercent[i], 0.25f);
        }
    }
}

TEST(ParticleSubEmitters, AChainRunsParentFirstAndASharedSubEmitterOnce)
{
    // P -> S -> T: S's particles die in S's update of the same frame and
    // fire T, so T holds particles after one frame only when P, S and T
    // ran in that order.
    ParticleSystemPtr p(MakeParticleSystem()), s(MakeParticleSystem()), t(MakeParticleSystem()), q(MakeParticleSystem());
    GiveBurst(*s, 2.0f);
    GiveBurst(*t, 3.0f);
    s->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.1f);
    AddSubEmitter(*p, *s, kSubEmitterDeath);
    AddSubEmitter(*s, *t, kSubEmitterDeath);
    // Q shares T with S.
    AddSubEmitter(*q, *t, kSubEmitterDeath);
    p->Play();
    q->Play();
    EmitShortLived(*p, 1);
    EmitShortLived(*q, 2);
    g_PlaybackLog.clear();
    PlaybackFrame();
    // The shared one is reported once, and all the same run once, after
    // both that emit into it.
    EXPECT_EQ(std::count(g_PlaybackLog.begin(), g_PlaybackLog.end(), "Sub-emitters must be children of the system that spawns them"), 1);
    EXPECT_EQ(p->GetParticleCount(), 0u);
    EXPECT_EQ(s->GetParticleCount(), 0u) << "S's two died within its update";
    // 2 x 3 through S and 2 x 3 from Q, each aged by one update only.
    ASSERT_EQ(t->GetParticleCount(), 12u);
    const ParticleSystemParticles& ps = t->GetParticles();
    for (size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(ps.agePercent[i], 0.25f) << i;
}

TEST(ParticleSubEmitters, BirthSubEmittersFollowTheRateAndTheDelay)
{
    struct Case
    {
        const char* what;
        float delay;
        bool looping;
        float duration;
        size_t expected;  // after 2 s of a parent particle living 5 s
    };
    const Case cases[] = {
        {"4 a second", 0.0f, true, 5.0f, 8u},
        {"delay 1 s", 1.0f, true, 5.0f, 4u},
        {"delay 1 s, 0.5 s duration", 1.0f, false, 0.5f, 2u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        parent->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
        ParticleSystemReadOnlyState& ro = sub->GetReadOnlyState();
        ro.startDelay.Reset(kMinMaxCurveConstant, c.delay);
        ro.looping = c.looping;
        ro.lengthInSec = c.duration;
        sub->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 4.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterBirth);
        parent->Play();
        parent->Emit(1);
        for (int f = 0; f < 8; ++f)
            PlaybackFrame();
        EXPECT_EQ(parent->GetParticleCount(), 1u);
        EXPECT_EQ(sub->GetParticleCount(), c.expected);
    }
}

// A birth sub-emitter's rate particles are spread over the parent's step
// they are born in: each lives its share of it before its own system's
// update and starts where the parent was when it was emitted.
TEST(ParticleSubEmitters, BirthRateParticlesLiveTheirShareOfTheParentsStep)
{
    // The 0.25 s frame in 9 parent steps of h = 0.25 / 9 s; 8 a second
    // gives 2/9 of a particle a step.  The first whole one comes in step 5
    // with 1/9 left over, half a step after its youngest possible birth;
    // the second at the very end of step 9.
    GetTimeManager().SetMaximumParticleTimestep(0.03f);
    const float h = 0.25f / 9.0f;
    ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
    parent->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
    parent->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 4.0f);
    sub->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
    AddSubEmitter(*parent, *sub, kSubEmitterBirth);
    parent->Play();
    parent->Emit(1);
    PlaybackFrame();
    ASSERT_EQ(parent->GetParticleCount(), 1u);
    ASSERT_EQ(sub->GetParticleCount(), 2u);
    EXPECT_NEAR(parent->GetParticles().position[2][0], 1.0f, 1e-4f);
    const ParticleSystemParticles& ps = sub->GetParticles();
    const size_t older = ps.agePercent[0] > ps.agePercent[1] ? 0u : 1u;
    const size_t younger = 1u - older;
    // Lifetime 100 s: the sub-system's own 0.25 s update is 0.25 %, the
    // older one's half step h / 2 more.
    EXPECT_NEAR(ps.agePercent[younger], 0.25f, 1e-4f);
    EXPECT_NEAR(ps.agePercent[older], 0.25f + 0.5f * h, 1e-4f);
    // The parent at 4 units a second: at 1 after step 9, 4 x 4.5 h when
    // the older one was emitted.
    EXPECT_NEAR(ps.position[2][younger], 1.0f, 1e-4f);
    EXPECT_NEAR(ps.position[2][older], 4.0f * 4.5f * h, 1e-4f);
}

// The newborns a parent emits fire their own birth sub-emitters in their
// first partial step; a chain of births that leads back to a system already
// emitting stops there.
TEST(ParticleSubEmitters, NewbornsOfAParentFireTheirBirthSubEmittersOverTheirFirstStep)
{
    for (const bool cycle : {false, true})
    {
        SCOPED_TRACE(cycle ? "P -> S -> P" : "P -> S -> T");
        GetTimeManager().SetMaximumParticleTimestep(0.03f);
        ParticleSystemPtr p(MakeParticleSystem()), s(MakeParticleSystem()), t(MakeParticleSystem());
        p->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
        s->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
        AddSubEmitter(*p, *s, kSubEmitterBirth);
        ParticleSystem& last = cycle ? *p : *t;
        AddSubEmitter(*s, last, kSubEmitterBirth);
        if (!cycle)
            t->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
        p->Play();
        p->Emit(1);
        PlaybackFrame();
        ASSERT_EQ(s->GetParticleCount(), 2u);
        if (cycle)
        {
            EXPECT_EQ(p->GetParticleCount(), 1u) << "S's newborns emit nothing back into P while P emits";
            continue;
        }
        // S's older newborn (h / 2 of P's step, h = 0.25 / 9 s) gives T
        // 100 x h / 2 = 1.39 particles there: one, before S's own update
        // gives each of S's two a quarter second's 25.
        EXPECT_EQ(t->GetParticleCount(), 51u);
    }
}

TEST(ParticleSubEmitters, ABirthBurstAtAgeZeroFiresOncePerParentHoweverItWasBorn)
{
    // The sub-emitter's one burst of 1 at time 0: each parent particle gives
    // one, whether the rate, a burst or a script emitted it, and none more
    // as it ages.
    struct Case
    {
        const char* what;
        float rate;     // of the parent, per second
        float burst;    // of the parent, at time 0
        int scripted;   // Emit(count) before the first frame
        size_t parents; // after four quarter-second frames
    };
    const Case cases[] = {
        {"rate 4 a second", 4.0f, 0.0f, 0, 4u},
        {"burst of 3", 0.0f, 3.0f, 0, 3u},
        {"script Emit(2)", 0.0f, 0.0f, 2, 2u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        parent->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, c.rate);
        if (c.burst > 0.0f)
            GiveBurst(*parent, c.burst);
        GiveBurst(*sub, 1.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterBirth);
        parent->Play();
        if (c.scripted > 0)
            parent->Emit(c.scripted);
        for (int f = 0; f < 4; ++f)
            PlaybackFrame();
        EXPECT_EQ(parent->GetParticleCount(), c.parents);
        EXPECT_EQ(sub->GetParticleCount(), c.parents);
    }
}

// A birth sub-emitter's bursts count as the system's own do: a count of two
// constants 2 and 3 gives either end, and a burst repeating every 0.01 s
// fires at most once in a parent's step (four quarter-second frames).
TEST(ParticleSubEmitters, BirthBurstsCountAsTheSystemsOwn)
{
    {
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        parent->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        sub->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        GiveBurst(*sub, 2.0f);
        MinMaxCurve& count = sub->GetModules().m_EmissionModule.bursts[0].countCurve;
        count.Reset(kMinMaxCurveTwoConstants, 3.0f);
        count.SetMinScalar(2.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterBirth);
        parent->Play();
        parent->Emit(40);
        PlaybackFrame();
        ASSERT_EQ(parent->GetParticleCount(), 40u);
        EXPECT_GT(sub->GetParticleCount(), 90u) << "threes as well as twos";
        EXPECT_LT(sub->GetParticleCount(), 110u);
    }
    {
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        parent->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        parent->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
        sub->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        GiveBurst(*sub, 1.0f);
        sub->GetModules().m_EmissionModule.bursts[0].cycleCount = 0;
        sub->GetModules().m_EmissionModule.bursts[0].repeatInterval = 0.01f;
        AddSubEmitter(*parent, *sub, kSubEmitterBirth);
        parent->Play();
        parent->Emit(1);
        for (int f = 0; f < 4; ++f)
            PlaybackFrame();
        // Each frame runs in steps of at most the host's particle step.
        const float maximum = ParticleHostMaximumParticleTimestep();
        const size_t steps = maximum > 0.0f ? size_t(std::ceil(0.25f / maximum)) : 1u;
        ASSERT_LT(steps, 25u);
        EXPECT_EQ(sub->GetParticleCount(), 4u * steps);
    }
}

TEST(ParticleSubEmitters, PropertiesSelectWhatTheParentHandsOver)
{
    struct Case
    {
        const char* what;
        int32_t properties;
        float startSize;     // of the new particle (its own start size is 1)
        float lifetime;      // seconds (its own is 100)
    };
    // The parent: start size 2, lifetime 0.1 s (dies at once, 0 s left).
    const Case cases[] = {
        {"nothing", 0, 1.0f, 100.0f},
        {"size", kSubEmitterInheritSize, 2.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        parent->GetModules().m_InitialModule.startSize.Reset(kMinMaxCurveConstant, 2.0f);
        GiveBurst(*sub, 1.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterDeath, c.properties);
        parent->Play();
        EmitShortLived(*parent, 1);
        PlaybackFrame();
        ASSERT_EQ(sub->GetParticleCount(), 1u);
        const ParticleSystemParticles& ps = sub->GetParticles();
        EXPECT_FLOAT_EQ(ps.startSize[0][0], c.startSize);
        EXPECT_FLOAT_EQ(1.0f / ps.invStartLifetime[0], c.lifetime);
        EXPECT_EQ(ps.color[0], ColorRGBA32(255, 255, 255, 255));
    }
}

// Inheriting the colour hands over the parent's colour as it is drawn: its
// start colour through its colour over lifetime and colour by speed.
TEST(ParticleSubEmitters, AnInheritedColourIsTheParentsDrawnColour)
{
    struct Case
    {
        const char* what;
        bool overLifetime, bySpeed;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {"start colour", false, false, ColorRGBA32(255, 255, 255, 255)},
        {"colour over lifetime", true, false, ColorRGBA32(0, 255, 0, 255)},
        {"colour by speed", false, true, ColorRGBA32(255, 0, 255, 255)},
        {"both", true, true, ColorRGBA32(0, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        ParticleSystemModules& modules = parent->GetModules();
        modules.m_ColorModule.enabled = c.overLifetime;
        modules.m_ColorModule.gradient.Reset(kMinMaxGradientColor);
        modules.m_ColorModule.gradient.maxColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
        modules.m_ColorBySpeedModule.enabled = c.bySpeed;
        modules.m_ColorBySpeedModule.gradient.Reset(kMinMaxGradientColor);
        modules.m_ColorBySpeedModule.gradient.maxColor = ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f);
        GiveBurst(*sub, 1.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterDeath, kSubEmitterInheritColor);
        parent->Play();
        EmitShortLived(*parent, 1);
        PlaybackFrame();
        ASSERT_EQ(sub->GetParticleCount(), 1u);
        EXPECT_EQ(sub->GetParticles().color[0], c.expected);
    }
}

// One particle's colour through colour over lifetime is c x (m + 1) / 256,
// rounded down, where the renderer's colours round c x m / 255 to the
// nearest: a parent channel of 1 under a module colour of 254 hands its
// sub-emitter 0, and 200 under 128 hands it 100.
TEST(ParticleSubEmitters, AnInheritedColourTakesTheOneParticleRule)
{
    ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
    ParticleSystemModules& modules = parent->GetModules();
    modules.m_InitialModule.startColor.Reset(kMinMaxGradientColor);
    modules.m_InitialModule.startColor.maxColor = ColorRGBAf(1.0f / 255.0f, 200.0f / 255.0f, 1.0f, 1.0f);
    modules.m_ColorModule.enabled = true;
    modules.m_ColorModule.gradient.Reset(kMinMaxGradientColor);
    modules.m_ColorModule.gradient.maxColor = ColorRGBAf(254.0f / 255.0f, 128.0f / 255.0f, 1.0f, 1.0f);
    GiveBurst(*sub, 1.0f);
    AddSubEmitter(*parent, *sub, kSubEmitterDeath, kSubEmitterInheritColor);
    parent->Play();
    EmitShortLived(*parent, 1);
    ASSERT_EQ(parent->GetParticles().color[0], ColorRGBA32(1, 200, 255, 255));
    ColorRGBA32 drawn[4] = {parent->GetParticles().color[0]};
    modules.m_ColorModule.Update(parent->GetParticles(), drawn, 1);
    EXPECT_EQ(drawn[0], ColorRGBA32(1, 100, 255, 255)) << "the renderer's rule";
    PlaybackFrame();
    ASSERT_EQ(sub->GetParticleCount(), 1u);
    EXPECT_EQ(sub->GetParticles().color[0], ColorRGBA32(0, 100, 255, 255));
}

// The inherited values go into the start values as they are drawn: the
// rotation offset turns with the particle's direction, and the colour factor
// rounds each channel to the nearest.
TEST(ParticleSubEmitters, InheritedValuesEnterTheStartValuesAsTheyAreDrawn)
{
    ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
    InitialModule& own = parent->GetModules().m_InitialModule;
    own.startRotation.Reset(kMinMaxCurveConstant, 0.25f);
    own.startColor.Reset(kMinMaxGradientColor);
    own.startColor.maxColor = ColorRGBAf(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    InitialModule& child = sub->GetModules().m_InitialModule;
    child.startRotation.Reset(kMinMaxCurveConstant, 0.5f);
    child.randomizeRotationDirection = 1.0f;
    child.startColor.Reset(kMinMaxGradientColor);
    child.startColor.maxColor = ColorRGBAf(3.0f / 255.0f, 1.0f, 200.0f / 255.0f, 1.0f);
    GiveBurst(*sub, 1.0f);
    AddSubEmitter(*parent, *sub, kSubEmitterDeath, kSubEmitterInheritRotation | kSubEmitterInheritColor);
    parent->Play();
    EmitShortLived(*parent, 1);
    ASSERT_FLOAT_EQ(parent->GetParticles().rotation[2][0], 0.25f);
    ASSERT_EQ(parent->GetParticles().color[0], ColorRGBA32(128, 128, 128, 255));
    PlaybackFrame();
    ASSERT_EQ(sub->GetParticleCount(), 1u);
    const ParticleSystemParticles& ps = sub->GetParticles();
    EXPECT_FLOAT_EQ(ps.rotation[2][0], -(0.25f + 0.5f)) << "every direction negated, offset included";
    // 3 x 128 / 255 = 1.51, 255 x 128 / 255 = 128, 200 x 128 / 255 = 100.4.
    EXPECT_EQ(ps.color[0], ColorRGBA32(2, 128, 100, 255));
}

TEST(ParticleSubEmitters, NewParticlesLeaveAlongTheParentsVelocity)
{
    // A dying parent moving along -y at 4 (world space) and a sub-emitter
    // whose own axis is +z: its particle leaves at its start speed 3 along
    // -y; a parent at rest leaves the sub-emitter's own axis.
    for (float parentSpeed : {4.0f, 0.0f})
    {
        SCOPED_TRACE(testing::Message() << "parent speed " << parentSpeed);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        parent->GetReadOnlyState().moveWithTransform = 1;
        sub->GetReadOnlyState().moveWithTransform = 1;
        sub->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 3.0f);
        GiveBurst(*sub, 1.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterDeath);
        parent->Play();
        ParticleEmitParams params;
        params.particle.velocity = Vector3f(0.0f, -parentSpeed, 0.0f);
        params.particle.startLifetime = 0.1f;
        params.velocitySet = params.startLifetimeSet = true;
        parent->Emit(params, 1);
        PlaybackFrame();
        ASSERT_EQ(sub->GetParticleCount(), 1u);
        const ParticleSystemParticles& ps = sub->GetParticles();
        const Vector3f expected = parentSpeed > 0.0f ? Vector3f(0.0f, -3.0f, 0.0f) : Vector3f(0.0f, 0.0f, 3.0f);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(ps.velocity[a][0], (&expected.x)[a], 1e-5f) << a;
    }
}

TEST(ParticleSubEmitters, SimulateEmitsIntoTheSubEmitters)
{
    // A burst of 2 at time 0 that lives 0.1 s: simulated for 0.5 s from the
    // start, both die and each gives the death sub-emitter its burst of 3.
    ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
    parent->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 0.1f);
    GiveBurst(*parent, 2.0f);
    GiveBurst(*sub, 3.0f);
    AddSubEmitter(*parent, *sub, kSubEmitterDeath);
    parent->Simulate(0.5f, true, false);
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_EQ(sub->GetParticleCount(), 6u);
}

// A simulation run alone leaves no update of the sub-emitters to follow:
// what a parent's event emitted is stepped through the rest of the run, in
// fixed steps of 0.02 s, and an event older than the sub-emitter's longest
// lifetime emits nothing.
TEST(ParticleSubEmitters, ParticlesOfAnEarlyEventCatchUpWithTheRestOfASimulation)
{
    struct Case
    {
        const char* what;
        float subLifetime;
        float time;  // the run; the parents, at rest, die in its sixth step (at 0.12 s)
        size_t expected;
        float agePercent;  // of the sub-emitter's particles at the end
        bool trails = false;
    };
    const Case cases[] = {
        {"3 s ago, lifetime 2: nothing", 2.0f, 3.12f, 0u, 0.0f},
        {"3 s ago, lifetime 5: aged 3 s", 5.0f, 3.12f, 6u, 60.0f},
        {"0.5 s ago, lifetime 5: aged 0.5 s", 5.0f, 0.62f, 6u, 10.0f},
        {"in the run's last step: not aged", 5.0f, 0.12f, 6u, 0.0f},
        // Their trail points are as old as the steps that made them; the
        // sub-emitter's trail clock, which its own updates run, stays.
        {"3 s ago, with trails", 5.0f, 3.12f, 6u, 60.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
        sub->GetModules().m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, c.subLifetime);
        sub->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 2.0f);
        sub->GetReadOnlyState().moveWithTransform = 1;
        sub->GetModules().m_TrailModule.enabled = c.trails;
        GiveBurst(*sub, 3.0f);
        AddSubEmitter(*parent, *sub, kSubEmitterDeath);
        parent->Play();
        EmitShortLived(*parent, 2);
        parent->Simulate(c.time, false, true);
        EXPECT_EQ(parent->GetParticleCount(), 0u);
        EXPECT_EQ(sub->GetParticleCount(), c.expected);
        if (sub->GetParticleCount() != c.expected)
            continue;
        const ParticleSystemParticles& ps = sub->GetParticles();
        const float seconds = c.agePercent * 0.01f * c.subLifetime;
        for (size_t i = 0; i < c.expected; ++i)
        {
            EXPECT_NEAR(ps.agePercent[i], c.agePercent, 0.01f) << i;
            // Moved along its axis at 2 units a second from where its
            // parent died, at the emitter.
            EXPECT_NEAR(ps.position[0][i], 0.0f, 1e-5f) << i;
            EXPECT_NEAR(ps.position[1][i], 0.0f, 1e-5f) << i;
            EXPECT_NEAR(ps.position[2][i], 2.0f * seconds, 1e-3f) << i;
            if (!c.trails)
                continue;
            // A point once it is more than 0.2 units from the last, from
            // 3 s back; each as old as the way from it at 2 units a second.
            const ParticleTrailHistory& h = ps.trailHistory;
            ASSERT_GT(h.count[i], 25u) << i;
            const ParticleTrailEntry* ring = h.entries.data() + i * h.entriesPerParticle;
            const ParticleTrailEntry& oldest = ring[h.start[i]];
            const ParticleTrailEntry& newest = ring[h.head[i]];
            EXPECT_NEAR(oldest.time, -seconds, 1e-3f) << i;
            EXPECT_NEAR(oldest.z, 0.0f, 1e-3f) << i;
            EXPECT_LE(ps.position[2][i] - newest.z, 0.2f + 1e-3f) << i;
            EXPECT_NEAR(newest.time, (newest.z - ps.position[2][i]) / 2.0f, 1e-3f) << i;
        }
        if (c.trails)
        {
            EXPECT_EQ(sub->GetModules().m_TrailModule.trailClock, 0.0f);
        }
    }
}

TEST(ParticleSubEmitters, ARingBufferFiresDeathSubEmittersForWhatItReplaces)
{
    // Room for 2 in ring-buffer mode 1: emitting 5 replaces 3, and each
    // replaced particle gives the death sub-emitter its burst of 1.
    ParticleSystemPtr parent(MakeParticleSystem()), sub(MakeParticleSystem());
    parent->GetReadOnlyState().ringBufferMode = 1;
    parent->GetModules().m_InitialModule.maxNumParticles = 2;
    GiveBurst(*sub, 1.0f);
    AddSubEmitter(*parent, *sub, kSubEmitterDeath);
    parent->Play();
    PlaybackFrame();
    parent->Emit(5);
    EXPECT_EQ(parent->GetParticleCount(), 2u);
    EXPECT_EQ(sub->GetParticleCount(), 3u);
}

// Per-particle trails whose points live 1 s (the particle's start
// lifetime): with dieWithParticles on, the particle and its trail go when
// it dies after 1 s; off, the dead particle stays where it died, still,
// until its last point (recorded at death, about 1 s) has expired too.
TEST(ParticlePlayback, TrailsOutliveTheirParticlesWhenTheyDoNotDieWithThem)
{
    for (bool dieWithParticles : {true, false})
    {
        SCOPED_TRACE(dieWithParticles ? "die with particles" : "trails outlive particles");
        ParticleSystemPtr system(MakeParticleSystem());
        ParticleSystemModules& m = system->GetModules();
        m.m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
        m.m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 2.0f);
        ParticleSystemEmissionBurst burst;
        burst.countCurve.Reset(kMinMaxCurveConstant, 1.0f);
        m.m_EmissionModule.bursts.push_back(burst);
        m.m_TrailModule.enabled = true;
        m.m_TrailModule.minVertexDistance = 0.1f;
        m.m_TrailModule.dieWithParticles = dieWithParticles;
        system->GetReadOnlyState().looping = false;
        system->Play();
        std::vector<size_t> counts;
        std::vector<float> xs;
        for (int f = 0; f < 16; ++f)
        {
            PlaybackFrame();
            const ParticleSystemParticles& ps = system->GetParticles();
            counts.push_back(ps.GetParticleCount());
            if (ps.GetParticleCount() == 1)
            {
                xs.push_back(ps.position[0][0] + ps.position[1][0] + ps.position[2][0]);
                // Alive (under 100 percent) it records trail points; a held
                // dead particle keeps points until they expire.
                EXPECT_GT(ps.trailHistory.count[0], 0u) << "frame " << f;
                for (int a = 0; a < 3 && !(ps.agePercent[0] <= 100.0f); ++a)
                {
                    EXPECT_EQ(ps.velocity[a][0], 0.0f) << "frame " << f;
                }
            }
        }
        // Frames are 0.25 s: the particle lives frames 0 to 3 (1 s) and
        // dies in frame 4 or the one after, by rounding of its age.
        const size_t lived = size_t(std::count(counts.begin(), counts.end(), 1u));
        if (dieWithParticles)
        {
            EXPECT_GE(lived, 3u);
            EXPECT_LE(lived, 4u);
        }
        else
        {
            // Its newest point was recorded at death and lives 1 s more:
            // held about four frames longer, then removed.
            EXPECT_GE(lived, 6u);
            EXPECT_LE(lived, 10u);
            EXPECT_EQ(counts.back(), 0u) << "removed once its trail is gone";
            // Held still: the last frames all see it where it died.
            ASSERT_GE(xs.size(), 6u);
            EXPECT_EQ(xs[xs.size() - 1], xs[xs.size() - 2]);
            EXPECT_EQ(xs[xs.size() - 2], xs[xs.size() - 3]);
        }
        for (size_t f = lived; f < counts.size(); ++f)
        {
            EXPECT_EQ(counts[f], 0u) << "frame " << f;
        }
    }
}

// Ribbons split by parent keep the parent's seed per particle: the store
// gains its ribbon groups once the trail module asks for them.
TEST(ParticlePlayback, SplitRibbonsKeepRibbonGroups)
{
    ParticleSystemPtr system(MakeParticleSystem());
    ParticleSystemModules& m = system->GetModules();
    m.m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
    m.m_TrailModule.enabled = true;
    m.m_TrailModule.mode = 1;
    system->Play();
    PlaybackFrame();
    EXPECT_FALSE(system->GetParticles().usesRibbonGroup);
    m.m_TrailModule.splitSubEmitterRibbons = true;
    PlaybackFrame();
    const ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_TRUE(ps.usesRibbonGroup);
    ASSERT_GT(ps.GetParticleCount(), 0u);
    // Emitted by the system itself, not a parent: group 0.
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        EXPECT_EQ(ps.ribbonGroup[i], 0u);
}
