// The player core's frame steps against the null graphics device: when
// frames are drawn and presented, lost devices, end-of-frame callbacks.
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/Renderer/SortingGroupManager.h"
#include "tests/Runtime/Graphics/Renderer/TestSortingGroup.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Runtime/GfxDevice/InertVRDevice.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using player_test::g_Errors;

int ChooseGLES3() { return 3; }

int g_GfxInitedCalls = 0;
void CountGfxInited() { ++g_GfxInitedCalls; }

unsigned long long g_PresentsAtUpdate = 0;
void RecordPresentsAtUpdate() { g_PresentsAtUpdate = GetNullGfxDevice().GetPresentCount(); }

int g_ScriptRuns = 0;
void CountScriptRun() { ++g_ScriptRuns; }

void StartNullDevice()
{
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &ChooseGLES3;
    hooks.notifyGfxInited = &CountGfxInited;
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(InitializeGfxDevice());
    RegisterPlayerFrameSteps();
    PlayerLoopSlot(kPlayerLoop_Update_ScriptRunBehaviourUpdate) = &RecordPresentsAtUpdate;
    PlayerLoopSlot(kPlayerLoop_PreLateUpdate_ScriptRunBehaviourLateUpdate) = &CountScriptRun;
}

TEST(PlayerFrame, PresentQueryDecidesWhereTheFrameIsPresented)
{
    struct Case
    {
        int query;
        bool render;
        // Presents seen by the Update step and at the end, for three frames.
        std::vector<unsigned long long> atUpdate, atEnd;
        unsigned long long beginFrames;
    };
    const Case cases[] = {
        {1, true, {0, 1, 2}, {1, 2, 3}, 3},
        // Owed from the start and first-present: the first frame presents
        // twice; then a frame is presented at the start of the next one
        // that finds it owed.
        {0, true, {1, 2, 3}, {2, 2, 3}, 3},
        {1, false, {0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "query " << c.query << " render " << c.render);
        DestroyGfxDevice();
        g_GfxInitedCalls = 0;
        StartNullDevice();
        EXPECT_EQ(g_GfxInitedCalls, 1) << "the shell hears of the device";
        SetFirstPresent(true);
        SetPresentOwed(true);
        SetShouldRenderFrame(c.render);
        g_ScriptRuns = 0;
        GfxDeviceNull& device = GetNullGfxDevice();
        device.SetPresentDeferred(c.query == 0);
        for (size_t frame = 0; frame < 3; ++frame)
        {
            PlayerLoop();
            EXPECT_EQ(g_PresentsAtUpdate, c.atUpdate[frame]) << frame;
            EXPECT_EQ(device.GetPresentCount(), c.atEnd[frame]) << frame;
            EXPECT_FALSE(device.IsInsideFrame()) << frame;
        }
        EXPECT_EQ(device.GetBeginFrameCount(), c.beginFrames);
        EXPECT_EQ(g_ScriptRuns, 3) << "scripts run whether or not the frame renders";
        EXPECT_EQ(device.GetFrameStatsResetCount(), c.query == 0 || c.query == 1 ? 3u : 0u);
    }
    SetShouldRenderFrame(true);
}

TEST(PlayerFrame, BatchModeAndLostDevicesSkipDrawingButNotTheFrame)
{
    StartNullDevice();
    GfxDeviceNull& device = GetNullGfxDevice();
    SetBatchModeActive(true);
    PlayerLoop();
    EXPECT_EQ(device.GetBeginFrameCount(), 0u) << "batch mode draws nothing";
    EXPECT_EQ(device.GetPresentCount(), 0u) << "nor presents";
    SetBatchModeActive(false);

    struct Case
    {
        bool recoverable;
        unsigned long long frames;
        size_t errors;
    };
    for (const Case& c : {Case{false, 0, 2}, Case{true, 1, 0}})
    {
        const unsigned long long begun = device.GetBeginFrameCount();
        g_ScriptRuns = 0;
        g_Errors.clear();
        device.SetDeviceLost(true, c.recoverable);
        SetLogEntryCallback(&player_test::RecordErrors);
        PlayerLoop();
        PlayerLoop();
        SetLogEntryCallback(nullptr);
        EXPECT_EQ(g_ScriptRuns, 2);
        EXPECT_EQ(g_Errors.size(), c.errors);
        for (const std::string& e : g_Errors)
            EXPECT_EQ(e, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        EXPECT_EQ(device.GetBeginFrameCount() - begun, c.recoverable ? 2u : 0u);
        device.SetDeviceLost(false, true);
    }
    // Rendering outside the loop with present-now presents at once.
    const unsigned long long presents = device.GetPresentCount();
    PlayerRenderFrame(true);
    EXPECT_EQ(device.GetPresentCount(), presents + 1);
    EXPECT_FALSE(IsPresentOwed());
    EXPECT_EQ(device.GetActiveDisplay(), 0);
}

// Each rendered frame refreshes the proxy volumes the manager holds: their
// boxes follow their transforms and their render records are rebuilt (the
// null device samples nothing into them).
TEST(PlayerFrame, RenderedFramesRefreshTheProxyVolumes)
{
    StartNullDevice();
    CreateLightProbeProxyVolumeManager();
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    LightProbeProxyVolume volume;
    volume.boundingBoxMode = LightProbeProxyVolume::kAutomaticWorld;
    volume.localToWorld.Get(0, 3) = 2.0f;
    manager.AddVolume(&volume);
    PlayerRenderFrame(true);
    EXPECT_EQ(volume.index, 0);
    EXPECT_EQ(volume.box.center, Vector3f(2, 0, 0));
    EXPECT_EQ(manager.GetRecords().size(), 1u);
    volume.localToWorld.Get(0, 3) = -1.0f;
    PlayerRenderFrame(true);
    EXPECT_EQ(volume.box.center, Vector3f(-1, 0, 0));
    // A frame the lost device skips leaves them as they were.
    GfxDeviceNull& device = GetNullGfxDevice();
    device.SetDeviceLost(true, false);
    volume.localToWorld.Get(0, 3) = 5.0f;
    SetLogEntryCallback(&player_test::RecordErrors);
    PlayerRenderFrame(true);
    SetLogEntryCallback(nullptr);
    device.SetDeviceLost(false, true);
    EXPECT_EQ(volume.box.center, Vector3f(-1, 0, 0));
    manager.RemoveVolume(&volume);
    DestroyLightProbeProxyVolumeManager();
}

struct Recorder : EndOfFrameCallback
{
    std::vector<int>* log;
    int id;
    bool registerNext = false;
    Recorder* next = nullptr;
    void OnEndOfFrame() override
    {
        log->push_back(id);
        if (registerNext && next != nullptr)
            RegisterEndOfFrameCallback(next, true);
    }
};

TEST(PlayerFrame, EndOfFrameCallbacksRunOnceAndNextFrameOnesWait)
{
    std::vector<int> log;
    Recorder a, b, c;
    a.log = b.log = c.log = &log;
    a.id = 1;
    b.id = 2;
    c.id = 3;
    a.registerNext = true;
    a.next = &c;
    RegisterEndOfFrameCallback(&a, false);
    RegisterEndOfFrameCallback(&b, true);
    RunEndOfFrameCallbacks();
    EXPECT_EQ(log, (std::vector<int>{1})) << "the next-frame callback and the one added during the pass wait";
    RunEndOfFrameCallbacks();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    RunEndOfFrameCallbacks();
    EXPECT_EQ(log.size(), 3u) << "each ran once";

    // Registrations from other threads all arrive.
    struct Counter : EndOfFrameCallback
    {
        std::atomic<int>* n;
        void OnEndOfFrame() override { ++*n; }
    };
    std::atomic<int> n{0};
    std::vector<Counter> counters(400);
    for (Counter& counter : counters)
        counter.n = &n;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counters, t] {
            for (int i = 0; i < 100; ++i)
                RegisterEndOfFrameCallback(&counters[static_cast<size_t>(t * 100 + i)], false);
        });
    for (std::thread& t : threads)
        t.join();
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
    EXPECT_EQ(n.load(), 400);
}
}

namespace
{
class FrameBehaviour : public Behaviour
{
    ZERUZ_OBJECT_TYPE(FrameBehaviour)
public:
    FrameBehaviour() : Behaviour(kMemBaseObject), node(this) {}
    void Update() override { calls.push_back("update"); }
    void LateUpdate() override { calls.push_back("late"); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    std::vector<std::string> calls;
    BehaviourListNode node;
};
}
RuntimeTypeRecord FrameBehaviour::s_TypeRecord;

TEST(PlayerFrame, TheFrameRunsTheBehaviourUpdateLists)
{
    StartNullDevice();
    // The default steps, not the recorders the other tests put in.
    RegisterPlayerFrameSteps();
    CreateBehaviourManagers();
    FrameBehaviour behaviour;
    BehaviourManager::Instance().AddBehaviour(behaviour.node, 0);
    LateBehaviourManager& late = LateBehaviourManager::Instance();
    BehaviourListNode lateNode(&behaviour);
    late.AddBehaviour(lateNode, 0);
    PlayerLoop();
    EXPECT_EQ(behaviour.calls, (std::vector<std::string>{"update", "late"}));
    behaviour.node.RemoveFromList();
    lateNode.RemoveFromList();
}

static int g_SkinningHookRuns = 0;
static void CountSkinningHook() { ++g_SkinningHookRuns; }

static std::vector<std::string> g_CanvasStepOrder;
static void NoteCanvasPlacement() { g_CanvasStepOrder.push_back("placement"); }
static void NoteCanvasUpdate() { g_CanvasStepOrder.push_back("update"); }

// A camera rendered on demand runs the hooks of the frame's canvas step, the
// placement first, as the frame does.
TEST(PlayerFrame, TheStepsMakeACameraRenderedOnDemandRunTheCanvasStepFirst)
{
    RegisterPlayerFrameSteps();
    PlayerFrameHooks& hooks = GetPlayerFrameHooks();
    hooks.canvasUpdateBegin = &NoteCanvasPlacement;
    hooks.canvasUpdate = &NoteCanvasUpdate;
    InvokeBeforeRenderHooks();
    hooks.canvasUpdateBegin = nullptr;
    hooks.canvasUpdate = nullptr;
    EXPECT_EQ(g_CanvasStepOrder, (std::vector<std::string>{"placement", "update"}));
}

TEST(PlayerFrame, SkinningStepRunsTheInstalledHookOnRenderedFramesOnly)
{
    RegisterPlayerFrameSteps();
    PlayerLoopStepFunction step = PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAllSkinnedMeshes);
    ASSERT_NE(step, nullptr);
    step();
    SetSkinningHook(&CountSkinningHook);
    for (bool render : {true, false, true})
    {
        SetShouldRenderFrame(render);
        step();
    }
    SetShouldRenderFrame(true);
    SetSkinningHook(nullptr);
    EXPECT_EQ(g_SkinningHookRuns, 2);
}

// Scripted draws last one rendered frame: the shared list and every
// camera's own list are empty once the frame is drawn.
TEST(PlayerFrame, RenderedFramesDropTheScriptedDraws)
{
    StartNullDevice();
    const int32_t cameraID = 4242;
    ASSERT_TRUE(AddGlobalIntermediateRenderer(new IntermediateRenderer()));
    GetCameraIntermediateRenderers(cameraID).Add(new IntermediateRenderer(), kIntermediateRendererDefaultSceneMask);
    ASSERT_EQ(GetRendererScene().GetIntermediateNodeCount(), 1);
    PlayerRenderFrame(true);
    EXPECT_EQ(GetRendererScene().GetIntermediateNodeCount(), 0);
    IntermediateRenderers* list = FindCameraIntermediateRenderers(cameraID);
    EXPECT_TRUE(list == nullptr || list->GetCount() == 0u);
}

// Events the GUI left unused are read later in the frame, never next frame:
// a press nothing used must not be delivered again.
TEST(PlayerFrame, GUIClearEventsEmptiesTheGUIEventQueue)
{
    RegisterPlayerFrameSteps();
    PlayerLoopStepFunction step = PlayerLoopSlot(kPlayerLoop_PostLateUpdate_GUIClearEvents);
    ASSERT_NE(step, nullptr);
    GUIEventManager& queue = GetGUIEventManager();
    queue.Clear();
    InputEvent down;
    down.type = InputEvent::kMouseDown;
    InputEvent key;
    key.type = InputEvent::kKeyDown;
    queue.QueueEvent(down);
    queue.QueueEvent(key);
    ASSERT_EQ(queue.GetEventCount(), 2);
    step();
    EXPECT_EQ(queue.GetEventCount(), 0);
    InputEvent out;
    EXPECT_FALSE(queue.GetNextEvent(out));
}

// A head-mounted display that presents the frames itself takes the present
// from the device; one that does not leaves it to the device.
TEST(PlayerFrame, AHeadMountedDisplayThatOwnsPresentationPresentsInsteadOfTheDevice)
{
    DestroyGfxDevice();
    StartNullDevice();
    struct Display : InertVRDevice
    {
        bool owns = false;
        int presents = 0;
        bool OwnsPresentation() const override { return owns; }
        void PresentFrame() override { ++presents; }
    } display;
    SetVRDevice(&display);
    const unsigned long long before = GetNullGfxDevice().GetPresentCount();
    PlayerPresentFrame();
    EXPECT_EQ(GetNullGfxDevice().GetPresentCount(), before + 1);
    EXPECT_EQ(display.presents, 0);
    display.owns = true;
    PlayerPresentFrame();
    EXPECT_EQ(GetNullGfxDevice().GetPresentCount(), before + 1);
    EXPECT_EQ(display.presents, 1);
    SetVRDevice(nullptr);
    DestroyGfxDevice();
}

// After the late updates the frame runs the rect transforms' catch-up, which
// carries the frame's position writes into their anchored positions.
TEST(PlayerFrame, TheLateUpdateRunsTheRectTransformsCatchUp)
{
    RegisterPlayerFrameSteps();
    EXPECT_EQ(PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateRectTransform), &UpdateRectTransformStep);
}

// The frame's sorting-groups step re-sorts the dirty groups of the
// process-wide manager and gives the top-level ones their records.
TEST(PlayerFrame, SortingGroupsStepResortsDirtyGroupsAndRecordsTheTopLevelOnes)
{
    RegisterPlayerFrameSteps();
    PlayerLoopStepFunction step = PlayerLoopSlot(kPlayerLoop_PostLateUpdate_SortingGroupsUpdate);
    ASSERT_NE(step, nullptr);
    SortingGroupManager& manager = GetSortingGroupManager();
    TestSortingGroup group(Vector3f(4, 5, 6));
    manager.AddGroup(group);
    group.packedSortingValue = 0;
    manager.MarkGroupDirty(group.id);
    step();
    EXPECT_EQ(1, group.resorts);
    EXPECT_EQ(nullptr, manager.GetFirstDirty());
    std::vector<SortingGroupRecord> records;
    manager.CopyRecords(records);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(0x80008000u, records[0].sortKey);
    EXPECT_EQ(5.0f, records[0].position[1]);
    step();
    EXPECT_EQ(1, group.resorts) << "a clean group is not re-sorted";
    manager.RemoveGroup(group);
}

void FillNothing(void*, unsigned) {}

// A present ends the frame's geometry: the shared pieces are handed out from
// their start again and a job whose fence no draw released is completed.
TEST(PlayerFrame, PresentingReleasesTheFramesGeometry)
{
    DestroyGfxDevice();
    StartNullDevice();
    const bool ownQueue = !JobQueueExists();
    if (ownQueue)
        CreateJobQueue("Job", "Worker", 2);
    GfxDevice& device = GetGfxDevice();
    SharedGeometryBuffers& shared = device.GetSharedGeometryBuffers();
    const GfxGeometryChunk first = shared.Reserve(1, 100, 16);
    ASSERT_NE(first.buffer, nullptr);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(shared.Reserve(1, 100, 16).offset, 1600u);

    DynamicVBOGeometryJobData job;
    job.vertexCount = 4;
    job.vertexStride = 16;
    const uint32_t fence = GetGeometryJobTasks().CreateFence(true);
    device.ScheduleDynamicVBOGeometryJobs(fence, &FillNothing, nullptr, nullptr, nullptr, &job, 1, first, GfxGeometryChunk());
    EXPECT_TRUE(GetGeometryJobTasks().IsActive(fence));

    PlayerPresentFrame();
    EXPECT_FALSE(GetGeometryJobTasks().IsActive(fence));
    EXPECT_EQ(shared.Reserve(1, 100, 16).offset, 0u);
    DestroyGfxDevice();
    if (ownQueue)
        DestroyJobQueue();
}
