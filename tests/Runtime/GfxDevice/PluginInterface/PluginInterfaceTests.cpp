// The plug-in interfaces as a plug-in sees them: the registry's table, the
// graphics interface, the profiler-callbacks interface with a profiler
// installed and without one, and the shader-compiler extension lists.
#include "Runtime/GfxDevice/PluginInterface/GraphicsPluginInterface.h"
#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/PluginInterface/ProfilerCallbacksInterface.h"
#include "Runtime/GfxDevice/PluginInterface/ShaderCompilerExtensions.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/support/DeathTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Finds the table by its GUID as a plug-in would. The registry hands out untyped pointers, so the
// cast must name the type registered under that GUID.
const PluginProfilerCallbacks& ProfilerTable()
{
    return *static_cast<const PluginProfilerCallbacks*>(
        GetPluginInterfaceRegistry().FindInterfaceByHalves(kPluginProfilerCallbacksGUIDHigh, kPluginProfilerCallbacksGUIDLow));
}

// Installs a profiler for the test's length.
class PluginProfilerTest : public testing::Test
{
protected:
    // The profiler is installed by address, so TearDown has to uninstall it before the fixture and
    // its member are destroyed. Tests that expect no profiler depend on that too.
    void SetUp() override { SetProfiler(&m_Profiler); }
    void TearDown() override { SetProfiler(nullptr); }
    Profiler m_Profiler;
};

// Callbacks are plain functions, so what they see is collected in globals. These outlive a test,
// and each test clears them before it relies on them.
std::vector<std::string> g_PluginCategoryNames;
void PluginCategorySeen(const ProfilerCategoryDesc* desc, void* userData)
{
    // userData must be a C string. Joining it to the category name, as in "Render/a", shows which
    // registration was called and in what order.
    g_PluginCategoryNames.push_back(std::string(desc->name) + "/" + static_cast<const char*>(userData));
}

int g_PluginMarkerEvents = 0;
void PluginMarkerEventSeen(const ProfilerMarkerDesc*, uint16_t, uint16_t, const ProfilerMarkerData*, void* userData)
{
    // Adds the listener's own number instead of counting calls, so one sum tells who was called:
    // with listeners of 1 and 10, 11 means both and 10 means only the second.
    g_PluginMarkerEvents += *static_cast<int*>(userData);
}
// Does nothing and never reads userData, so tests may pass null or the address of an unset
// variable.
void PluginMarkerCreatedSeen(const ProfilerMarkerDesc*, void*) {}
void PluginFrameSeen(void* userData) { ++*static_cast<int*>(userData); }
void PluginThreadSeen(const ThreadCreatedDesc*, void* userData) { ++*static_cast<int*>(userData); }

// Runs as the fatal stop hook in the overflow test. It writes the count to stderr so that the
// expected message can include it.
void PrintDeviceEventListenerCount()
{
    fprintf(stderr, "listeners=%u\n", GetEngineCallbackRegistry().graphicsDeviceEvent.GetNumRegistered());
}

TEST(PluginInterfaceRegistry, UnknownGuidIsNullAndTheFirstRegistrationStays)
{
    PluginInterfaces& registry = GetPluginInterfaceRegistry();
    EXPECT_EQ(registry.FindInterfaceByHalves(0x1234, 0x5678), nullptr);
    int first = 0, second = 0;
    registry.AddInterfaceByHalves(0xA1, 0xB2, &first);
    // The pair is already taken, so this call leaves the first pointer in place instead of
    // replacing it.
    registry.AddInterfaceByHalves(0xA1, 0xB2, &second);
    EXPECT_EQ(registry.FindInterfaceByHalves(0xA1, 0xB2), &first);
    const PluginInterfaceGUID guid{0xA1, 0xB2};
    EXPECT_EQ(registry.FindInterface(&guid), &first);
    // Halves are a key together: the same first half with another second is unknown.
    EXPECT_EQ(registry.FindInterfaceByHalves(0xA1, 0xB3), nullptr);
    // A null GUID is answered with null, not dereferenced.
    EXPECT_EQ(registry.FindInterface(nullptr), nullptr);
}

TEST(PluginGraphicsInterface, ReportsRendererListenersAndEventIds)
{
    auto* graphics = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry().FindInterfaceByHalves(kPluginGraphicsInterfaceGUIDHigh, kPluginGraphicsInterfaceGUIDLow));
    ASSERT_NE(graphics, nullptr);
    // 4 until the process's first initialise event (only this case sends
    // one), then the renderer of the last: a second run in this process
    // still sees the first run's.
    static int s_LastInitialised = 4;
    EXPECT_EQ(graphics->GetRendererType(), s_LastInitialised) << (s_LastInitialised == 4 ? "no device event yet" : "the last run's device");

    static int s_Events = 0;
    // The lambda can't capture and still be a plain function pointer, so the counter is static,
    // and it has to be reset for a repeated run.
    s_Events = 0;
    // Adding 1 makes an event of value 0 visible. The initialise event brings the sum to 1, so its
    // value is 0.
    PluginDeviceEventCallback listener = [](int eventType) { s_Events += eventType + 1; };
    graphics->AddDeviceEventListener(listener);
    DispatchGfxDeviceEvent(nullptr, 16, kGfxDeviceEventInitialize);
    s_LastInitialised = 16;
    EXPECT_EQ(s_Events, 1);
    EXPECT_EQ(graphics->GetRendererType(), 16);
    graphics->RemoveDeviceEventListener(listener);
    // Were the listener still registered, this event would change the sum.
    DispatchGfxDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Events, 1) << "removed listeners hear nothing";

    PluginEventIdCounter fresh;
    EXPECT_EQ(fresh.Allocate(2), 13);
    EXPECT_EQ(fresh.Allocate(1), 14);
    // The shared interface may already have handed out ids in this process, so only the step to
    // the next value is checked, while the fresh counter above can be compared with fixed numbers.
    const int a = graphics->AllocateEventIds(3);
    EXPECT_EQ(graphics->AllocateEventIds(1), a + 1);
}

TEST(PluginGraphicsInterface, The129thListenerStopsWithTheEnginesMessageAndIsNotTaken)
{
    auto* graphics = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry().FindInterfaceByHalves(kPluginGraphicsInterfaceGUIDHigh, kPluginGraphicsInterfaceGUIDLow));
    auto& list = GetEngineCallbackRegistry().graphicsDeviceEvent;
    const uint32_t engineListeners = list.GetNumRegistered();
    // The engine may have listeners of its own in this list, so the test fills only what is left.
    // With one engine listener, room is 127, all[126] is the last one accepted and all[127] is
    // refused.
    const uint32_t room = kMaxCallback - engineListeners;

    // 129 distinct functions.
    static int s_Hits[129];
    // Static so that the capture-free lambdas can reach it, and cleared because counts from an
    // earlier run in this process would remain.
    std::fill(std::begin(s_Hits), std::end(s_Hits), 0);
// The callback receives only the event type and no user data, so its slot number has to be
// compiled into the body. The trailing comma lets the expansions form an initialiser list.
#define ZERUZ_PLUGIN_LISTENER(n) [](int) { ++s_Hits[n]; },
#define ZERUZ_PLUGIN_LISTENERS8(n) ZERUZ_PLUGIN_LISTENER(n) ZERUZ_PLUGIN_LISTENER(n + 1) ZERUZ_PLUGIN_LISTENER(n + 2) \
    ZERUZ_PLUGIN_LISTENER(n + 3) ZERUZ_PLUGIN_LISTENER(n + 4) ZERUZ_PLUGIN_LISTENER(n + 5) ZERUZ_PLUGIN_LISTENER(n + 6) \
    ZERUZ_PLUGIN_LISTENER(n + 7)
    // Sixteen groups of eight give 128 and the last entry makes 129, so all[room] exists even if
    // the engine has no listeners and room is 128.
    const PluginDeviceEventCallback all[] = {ZERUZ_PLUGIN_LISTENERS8(0) ZERUZ_PLUGIN_LISTENERS8(8) ZERUZ_PLUGIN_LISTENERS8(16)
        ZERUZ_PLUGIN_LISTENERS8(24) ZERUZ_PLUGIN_LISTENERS8(32) ZERUZ_PLUGIN_LISTENERS8(40) ZERUZ_PLUGIN_LISTENERS8(48)
        ZERUZ_PLUGIN_LISTENERS8(56) ZERUZ_PLUGIN_LISTENERS8(64) ZERUZ_PLUGIN_LISTENERS8(72) ZERUZ_PLUGIN_LISTENERS8(80)
        ZERUZ_PLUGIN_LISTENERS8(88) ZERUZ_PLUGIN_LISTENERS8(96) ZERUZ_PLUGIN_LISTENERS8(104) ZERUZ_PLUGIN_LISTENERS8(112)
        ZERUZ_PLUGIN_LISTENERS8(120) ZERUZ_PLUGIN_LISTENER(128)};
#undef ZERUZ_PLUGIN_LISTENERS8
#undef ZERUZ_PLUGIN_LISTENER

    for (uint32_t i = 0; i < room; ++i)
        graphics->AddDeviceEventListener(all[i]);
    EXPECT_EQ(list.GetNumRegistered(), 128u);
    // The engine's list stops the process on overflow, after its message and
    // without taking the entry.
    ZERUZ_EXPECT_DEATH(
        {
            SetFatalStopHook(&PrintDeviceEventListenerCount);
            graphics->AddDeviceEventListener(all[room]);
        },
        "Callback registration failed\\. Increase kMaxCallback\\.(.|\n)*listeners=128");

    // Calls the registered entries directly, so the last accepted listener is hit exactly once.
    list.Invoke(0);
    EXPECT_EQ(s_Hits[room - 1], 1);
    EXPECT_EQ(s_Hits[room], 0) << "the refused listener is not called";
    // The list is shared by the whole process; left full, it would make the next registration stop
    // the process.
    for (uint32_t i = 0; i < room; ++i)
        graphics->RemoveDeviceEventListener(all[i]);
    EXPECT_EQ(list.GetNumRegistered(), engineListeners);
}

TEST(PluginProfilerCallbacks, EveryFunctionFailsWithoutAProfiler)
{
    // The results below hold only while no profiler is installed, so the test stops here if an
    // earlier one left its profiler behind.
    ASSERT_EQ(GetProfiler(), nullptr);
    const PluginProfilerCallbacks& table = ProfilerTable();
    int counter = 0;
    // An empty descriptor will do, since the call is refused before any event could use it.
    const ProfilerMarkerDesc marker{};
    EXPECT_EQ(table.AddCategoryCreatedListener(&PluginCategorySeen, nullptr), -1);
    EXPECT_EQ(table.RemoveCategoryCreatedListener(&PluginCategorySeen, nullptr), -1);
    EXPECT_EQ(table.AddMarkerCreatedListener(&PluginMarkerCreatedSeen, nullptr), -1);
    EXPECT_EQ(table.RemoveMarkerCreatedListener(&PluginMarkerCreatedSeen, nullptr), -1);
    EXPECT_EQ(table.AddMarkerEventListener(&marker, &PluginMarkerEventSeen, &counter), -1);
    EXPECT_EQ(table.RemoveMarkerEventListener(&marker, &PluginMarkerEventSeen, &counter), -1);
    EXPECT_EQ(table.AddFrameListener(&PluginFrameSeen, &counter), -1);
    EXPECT_EQ(table.RemoveFrameListener(&PluginFrameSeen, &counter), -1);
    EXPECT_EQ(table.AddThreadCreatedListener(&PluginThreadSeen, &counter), -1);
    EXPECT_EQ(table.RemoveThreadCreatedListener(&PluginThreadSeen, &counter), -1);
    // No callback ran either. A successful thread registration, for instance, would have called
    // its listener at once.
    EXPECT_EQ(counter, 0);
}

TEST_F(PluginProfilerTest, CategoryTableHoldsFourAndRemovalOfAnUnknownPairFails)
{
    const PluginProfilerCallbacks& table = ProfilerTable();
    // Each name serves twice: its address distinguishes one registration from the next, and its
    // text appears in the recorded output.
    char names[5][2] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.AddCategoryCreatedListener(&PluginCategorySeen, names[i]), 0) << i;
    EXPECT_EQ(table.AddCategoryCreatedListener(&PluginCategorySeen, names[4]), -1);
    // The function is registered four times, but never with this user data, and a match needs
    // both.
    EXPECT_EQ(table.RemoveCategoryCreatedListener(&PluginCategorySeen, names[4]), -1) << "never registered";

    g_PluginCategoryNames.clear();
    m_Profiler.CreateCategory("Render", 0xFF00FF00u);
    // One new category reaches all four listeners, in the order they were added.
    EXPECT_EQ(g_PluginCategoryNames, (std::vector<std::string>{"Render/a", "Render/b", "Render/c", "Render/d"}));

    EXPECT_EQ(table.RemoveCategoryCreatedListener(&PluginCategorySeen, names[1]), 0);
    EXPECT_EQ(table.AddCategoryCreatedListener(&PluginCategorySeen, names[4]), 0) << "a slot came free";
    // Exactly the registrations still in the table; index 1 was removed above. All must go before
    // the interface drops its own callback from the profiler.
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(table.RemoveCategoryCreatedListener(&PluginCategorySeen, names[i]), 0);
    EXPECT_EQ(m_Profiler.GetRegisteredCallbackCount(), 0) << "the interface let go of the profiler";
}

TEST_F(PluginProfilerTest, MarkerCreatedListHoldsFourAndRemovalAlwaysSucceeds)
{
    const PluginProfilerCallbacks& table = ProfilerTable();
    // Only the addresses matter, as user data that tells the registrations apart; the values are
    // never set or read.
    int data[5];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.AddMarkerCreatedListener(&PluginMarkerCreatedSeen, &data[i]), 0);
    EXPECT_EQ(table.AddMarkerCreatedListener(&PluginMarkerCreatedSeen, &data[4]), -1);
    // This pair was refused just above, yet removing it returns 0, where the category table
    // returns -1. The result therefore doesn't tell whether anything was removed.
    EXPECT_EQ(table.RemoveMarkerCreatedListener(&PluginMarkerCreatedSeen, &data[4]), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.RemoveMarkerCreatedListener(&PluginMarkerCreatedSeen, &data[i]), 0);
    EXPECT_EQ(m_Profiler.GetRegisteredCallbackCount(), 0);
}

// Each (listener, marker) pair seen, in order.
std::vector<std::pair<int*, const ProfilerMarkerDesc*>> g_MarkersSeen;
void RecordMarkerSeen(const ProfilerMarkerDesc* desc, void* userData)
{
    g_MarkersSeen.push_back({static_cast<int*>(userData), desc});
}

// The profiler starts with the engine's start-up markers; an observer hears
// of the existing markers once, in creation order, and of later ones as
// they come.
std::vector<const ProfilerMarkerDesc*> ExistingMarkers(const Profiler& profiler)
{
    std::vector<const ProfilerMarkerDesc*> out;
    // The visitor is a plain function with a user pointer, so the output vector travels through
    // that pointer and is cast back inside.
    profiler.ForEachMarker([](const ProfilerMarkerDesc* desc, void* list) { static_cast<std::vector<const ProfilerMarkerDesc*>*>(list)->push_back(desc); },
                           &out);
    return out;
}

TEST_F(PluginProfilerTest, ANewObserverHearsOfEveryExistingMarkerOnceAndOlderOnesNotAgain)
{
    // Taken before the test creates any marker, so it holds only those the profiler made itself.
    const std::vector<const ProfilerMarkerDesc*> startup = ExistingMarkers(m_Profiler);
    struct Expected { const char* name; uint16_t category; } expected[] = {
        {"FrameTime", 22}, {"Profiler.CollectGlobalStats", 17}, {"Profiler.CollectAudioStats", 17}, {"CollectGPUSamples", 17}};
    // Stops the test on a different count, because the loop below indexes four entries.
    ASSERT_EQ(startup.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(startup[i]->name, expected[i].name);
        EXPECT_EQ(startup[i]->categoryId, expected[i].category) << expected[i].name;
        EXPECT_EQ(startup[i]->flags, 8) << expected[i].name;
    }

    g_MarkersSeen.clear();
    // Created before any observer is added, so it belongs to the replay and comes after the four
    // start-up markers.
    const ProfilerMarkerDesc* draw = m_Profiler.CreateMarker("Draw", 0, 0, 0);
    int direct = 0;
    EXPECT_TRUE(m_Profiler.AddMarkerCreatedCallback(&RecordMarkerSeen, &direct));
    EXPECT_FALSE(m_Profiler.AddMarkerCreatedCallback(&RecordMarkerSeen, &direct)) << "a pair is added once";
    using Seen = std::vector<std::pair<int*, const ProfilerMarkerDesc*>>;
    Seen all;
    for (const ProfilerMarkerDesc* m : startup)
        all.push_back({&direct, m});
    all.push_back({&direct, draw});
    // Five entries in all. The refused second add must not cause another replay, which would show
    // up here as duplicates.
    EXPECT_EQ(g_MarkersSeen, all);
    // Removed so that it can't add entries to the next part or keep the final callback count above
    // zero.
    EXPECT_TRUE(m_Profiler.RemoveMarkerCreatedCallback(&RecordMarkerSeen, &direct));

    // Through the plug-in table: the second listener's replay reaches it alone.
    g_MarkersSeen.clear();
    const PluginProfilerCallbacks& table = ProfilerTable();
    int first = 0, second = 0;
    ASSERT_EQ(table.AddMarkerCreatedListener(&RecordMarkerSeen, &first), 0);
    ASSERT_EQ(table.AddMarkerCreatedListener(&RecordMarkerSeen, &second), 0);
    Seen replays;
    // Each add replays the five markers to the new listener, so the list holds five entries for
    // first and then five for second.
    for (int* listener : {&first, &second})
    {
        for (const ProfilerMarkerDesc* m : startup)
            replays.push_back({listener, m});
        replays.push_back({listener, draw});
    }
    EXPECT_EQ(g_MarkersSeen, replays);
    g_MarkersSeen.clear();
    const ProfilerMarkerDesc* cull = m_Profiler.CreateMarker("Cull", 0, 0, 0);
    // A marker created later goes to both listeners once each, in the order they were added.
    EXPECT_EQ(g_MarkersSeen, (Seen{{&first, cull}, {&second, cull}}));
    EXPECT_EQ(table.RemoveMarkerCreatedListener(&RecordMarkerSeen, &first), 0);
    EXPECT_EQ(table.RemoveMarkerCreatedListener(&RecordMarkerSeen, &second), 0);
    EXPECT_EQ(m_Profiler.GetRegisteredCallbackCount(), 0);
}

TEST_F(PluginProfilerTest, MarkerEventRecordsAreFreedOnlyAfterTheNextProfilerFrame)
{
    const PluginProfilerCallbacks& table = ProfilerTable();
    // The table offers no way to see the records waiting to be freed, so the count is read from
    // the object behind it.
    ProfilerCallbacksInterface& object = *GetProfilerCallbacksInterface();
    const ProfilerMarkerDesc* draw = m_Profiler.CreateMarker("Draw", 0, 0, 0);
    const ProfilerMarkerDesc* cull = m_Profiler.CreateMarker("Cull", 0, 0, 0);
    int one = 1, ten = 10;
    ASSERT_EQ(table.AddMarkerEventListener(draw, &PluginMarkerEventSeen, &one), 0);
    ASSERT_EQ(table.AddMarkerEventListener(cull, &PluginMarkerEventSeen, &one), 0);
    ASSERT_EQ(table.AddMarkerEventListener(draw, &PluginMarkerEventSeen, &ten), 0);

    g_PluginMarkerEvents = 0;
    m_Profiler.EmitMarkerEvent(draw, kProfilerMarkerEventBegin, nullptr, 0);
    // 1 + 10 from the two listeners on draw; the one on cull must not add its 1.
    EXPECT_EQ(g_PluginMarkerEvents, 11);

    // With a marker only its first match goes; null user data matches any.
    ASSERT_EQ(table.RemoveMarkerEventListener(draw, &PluginMarkerEventSeen, nullptr), 0);
    g_PluginMarkerEvents = 0;
    m_Profiler.EmitMarkerEvent(draw, kProfilerMarkerEventBegin, nullptr, 0);
    EXPECT_EQ(g_PluginMarkerEvents, 10);
    // The removed record gets no more events but isn't freed yet; it waits on the deferred list.
    EXPECT_EQ(object.GetDeferredRecordCount(), 1);

    m_Profiler.EndFrame();
    EXPECT_EQ(object.GetDeferredRecordCount(), 1) << "a callback of the frame may still hold it";
    // Only the second frame end after the removal frees the record.
    m_Profiler.EndFrame();
    EXPECT_EQ(object.GetDeferredRecordCount(), 0);

    // A null marker removes every match.
    ASSERT_EQ(table.RemoveMarkerEventListener(nullptr, &PluginMarkerEventSeen, nullptr), 0);
    // The records left were draw with 10 and cull with 1, and both now wait to be freed.
    EXPECT_EQ(object.GetDeferredRecordCount(), 2);
    EXPECT_EQ(table.RemoveMarkerEventListener(nullptr, &PluginMarkerEventSeen, nullptr), -1) << "nothing left to match";
    g_PluginMarkerEvents = 0;
    m_Profiler.EmitMarkerEvent(draw, kProfilerMarkerEventEnd, nullptr, 0);
    m_Profiler.EmitMarkerEvent(cull, kProfilerMarkerEventEnd, nullptr, 0);
    EXPECT_EQ(g_PluginMarkerEvents, 0);
    m_Profiler.EndFrame();
    m_Profiler.EndFrame();
    EXPECT_EQ(object.GetDeferredRecordCount(), 0);
}

TEST_F(PluginProfilerTest, FrameAndThreadListenersForwardToTheEngine)
{
    const PluginProfilerCallbacks& table = ProfilerTable();
    int frames = 0, threads = 0;
    ASSERT_EQ(table.AddFrameListener(&PluginFrameSeen, &frames), 0);
    m_Profiler.EndFrame();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(table.RemoveFrameListener(&PluginFrameSeen, &frames), 0);
    // The first call already removed the pair, so this one finds nothing.
    EXPECT_EQ(table.RemoveFrameListener(&PluginFrameSeen, &frames), -1);
    m_Profiler.EndFrame();
    EXPECT_EQ(frames, 1);

    ASSERT_EQ(table.AddThreadCreatedListener(&PluginThreadSeen, &threads), 0);
    // How many threads are reported depends on what the process has already announced, so the next
    // check uses the difference from this number.
    EXPECT_GE(threads, 1) << "told of the main thread at once";
    const int known = threads;
    AnnounceThreadCreated(99, "Test", "Worker");
    EXPECT_EQ(threads, known + 1);
    EXPECT_EQ(table.RemoveThreadCreatedListener(&PluginThreadSeen, &threads), 0);
    EXPECT_EQ(table.RemoveThreadCreatedListener(&PluginThreadSeen, &threads), -1);
}

TEST_F(PluginProfilerTest, DestroyingTheInterfaceLetsGoOfEveryProfilerRegistration)
{
    const ProfilerMarkerDesc* marker = m_Profiler.CreateMarker("Destroyed", 0, 0, 0);
    int hits = 0;
    {
        // A separate object in its own scope, so that its destructor runs while the profiler is
        // still installed and can be asked about what remains.
        ProfilerCallbacksInterface callbacks;
        char tag[] = "x";
        ASSERT_EQ(callbacks.AddCategoryCreatedListener(&PluginCategorySeen, tag), 0);
        ASSERT_EQ(callbacks.AddMarkerCreatedListener(&PluginMarkerCreatedSeen, nullptr), 0);
        ASSERT_EQ(callbacks.AddMarkerEventListener(marker, &PluginMarkerEventSeen, &hits), 0);
        // The same marker, function and user data may be added twice, and each add makes its own
        // record.
        ASSERT_EQ(callbacks.AddMarkerEventListener(marker, &PluginMarkerEventSeen, &hits), 0);
        // Removes just one of the two, so the destructor has to deal with a live record and a
        // deferred one at the same time.
        ASSERT_EQ(callbacks.RemoveMarkerEventListener(marker, &PluginMarkerEventSeen, &hits), 0);
        EXPECT_EQ(callbacks.GetDeferredRecordCount(), 1);
        EXPECT_GT(m_Profiler.GetRegisteredCallbackCount(), 0);
    }
    EXPECT_EQ(m_Profiler.GetRegisteredCallbackCount(), 0);
    g_PluginMarkerEvents = 0;
    // A registration left behind would make this event call into the destroyed object.
    m_Profiler.EmitMarkerEvent(marker, kProfilerMarkerEventSingle, nullptr, 0);
    EXPECT_EQ(g_PluginMarkerEvents, 0);
}

// Called from several threads at once, hence the atomic. Relaxed order is enough because the
// totals are read only after the threads are joined.
void PluginThreadMarkerSeen(const ProfilerMarkerDesc*, uint16_t, uint16_t, const ProfilerMarkerData*, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
void PluginThreadCategorySeen(const ProfilerCategoryDesc*, void*) {}

TEST_F(PluginProfilerTest, ListenersComeAndGoFromManyThreadsWhileEventsArrive)
{
    const PluginProfilerCallbacks& table = ProfilerTable();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    const ProfilerMarkerDesc* markers[kThreads];
    // Each thread gets its own marker, so events from the other threads can't reach its counter.
    for (int t = 0; t < kThreads; ++t)
        markers[t] = m_Profiler.CreateMarker("Threaded", 0, 0, 0);
    std::atomic<int> delivered[kThreads];
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Set before the thread starts, as the thread hands this counter to its listener.
        delivered[t].store(0);
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                if (table.AddMarkerEventListener(markers[t], &PluginThreadMarkerSeen, &delivered[t]) != 0)
                    failures.fetch_add(1);
                // Sent between add and remove, so it must be counted exactly once.
                m_Profiler.EmitMarkerEvent(markers[t], kProfilerMarkerEventSingle, nullptr, 0);
                if (table.RemoveMarkerEventListener(markers[t], &PluginThreadMarkerSeen, &delivered[t]) != 0)
                    failures.fetch_add(1);
                // Sent after this thread's removal has returned, so it must not be counted. Were
                // it delivered, the total would exceed kRounds.
                m_Profiler.EmitMarkerEvent(markers[t], kProfilerMarkerEventSingle, nullptr, 0);
                // Categories share a table of four across the threads.
                if (table.AddCategoryCreatedListener(&PluginThreadCategorySeen, &delivered[t]) == 0)
                    table.RemoveCategoryCreatedListener(&PluginThreadCategorySeen, &delivered[t]);
                // Calls whichever category listeners are registered at that moment, including
                // those of other threads that are coming and going.
                m_Profiler.CreateCategory("Threaded", 0);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(delivered[t].load(), kRounds) << "thread " << t << ": one event per registration";
    // No frame has ended since the threads started, so all 4 * 200 removed records are still
    // waiting.
    EXPECT_EQ(GetProfilerCallbacksInterface()->GetDeferredRecordCount(), kThreads * kRounds);
    m_Profiler.EndFrame();
    m_Profiler.EndFrame();
    EXPECT_EQ(GetProfilerCallbacksInterface()->GetDeferredRecordCount(), 0);
}

// Set by the test before a query, so that the same plug-in can answer yes or no.
bool g_PluginQueryAnswer = false;
std::vector<std::string> g_PluginCalls;
void PluginNotifyRecorder(int a, int b) { g_PluginCalls.push_back("notify " + std::to_string(a) + " " + std::to_string(b)); }
bool PluginQueryRecorder(int id, int mode)
{
    // Logged before answering, so the log shows which queries reached the plug-in, whatever result
    // the caller got.
    g_PluginCalls.push_back("query " + std::to_string(id) + " " + std::to_string(mode));
    return g_PluginQueryAnswer;
}

TEST(ShaderCompilerExtensions, QueriesFollowTheirModesAndCapabilityMasks)
{
    // The lists are shared by the process; they are emptied here and again at the end so that
    // entries don't leak between tests.
    ClearRenderPluginLists();
    EXPECT_FALSE(QueryRenderPlugins(7, 0)) << "an empty list answers false in every mode";
    EXPECT_FALSE(QueryRenderPlugins(7, 1));
    EXPECT_FALSE(PluginsSupportProgramType(3));

    AddRenderPluginEntry({&PluginNotifyRecorder, &PluginQueryRecorder});
    g_PluginCalls.clear();
    NotifyRenderPlugins(1, 0);
    g_PluginQueryAnswer = false;
    // Mode 0 turns the plug-in's answer round: it said false and the result is true. Mode 1 passes
    // the answer on unchanged, as the two pairs of checks show.
    EXPECT_TRUE(QueryRenderPlugins(7, 0));
    EXPECT_FALSE(QueryRenderPlugins(7, 1));
    g_PluginQueryAnswer = true;
    EXPECT_FALSE(QueryRenderPlugins(7, 0));
    EXPECT_TRUE(QueryRenderPlugins(7, 1));
    EXPECT_FALSE(QueryRenderPlugins(7, 2)) << "mode 2 asks but always answers false";
    EXPECT_FALSE(QueryRenderPlugins(7, 3));
    // Six queries were made but only five are logged, as mode 3 returns false without asking the
    // plug-in.
    EXPECT_EQ(g_PluginCalls, (std::vector<std::string>{"notify 1 0", "query 7 0", "query 7 1", "query 7 0", "query 7 1", "query 7 2"}));

    // The first mask is for program types and the second for platforms. Bits 3 and 9 differ, so
    // reading the wrong mask would fail the crossed checks below.
    AddPluginCapabilityEntry({1u << 3, 1u << 9});
    EXPECT_TRUE(PluginsSupportProgramType(3));
    EXPECT_FALSE(PluginsSupportProgramType(9));
    EXPECT_TRUE(PluginsSupportPlatform(9));
    EXPECT_FALSE(PluginsSupportPlatform(3));
    ClearRenderPluginLists();
}

TEST(ShaderCompilerExtensions, KeywordMaskIsTouchedOnlyBySharedKeywords)
{
    // This object is shared by the process and nothing here undoes the changes, so the checks must
    // hold even if it already contains other entries.
    ZeruzShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    configure.AddKeyword("PLUGIN_TEST_KEYWORD_A");
    configure.AddProgramTypeMask(2);
    configure.AddProgramTypeMask(4);
    // The second call adds its bit to the first: 2 | 4 is 6. Masking with 6 ignores bits set by
    // others.
    EXPECT_EQ(configure.GetProgramTypeMask() & 6u, 6u);

    ShaderKeywordSet mine, other;
    mine.Enable(GetShaderKeywordIndex("PLUGIN_TEST_KEYWORD_A"));
    // This keyword has an index but was never added to the configuration, so enabling it must not
    // count as a match.
    other.Enable(GetShaderKeywordIndex("PLUGIN_TEST_KEYWORD_B"));
    EXPECT_TRUE(KeywordsTouchExtensionMask(mine));
    EXPECT_FALSE(KeywordsTouchExtensionMask(other));
    // With no keyword enabled there is nothing to share, so the answer is false.
    EXPECT_FALSE(KeywordsTouchExtensionMask(ShaderKeywordSet()));
}
}  // namespace
