/*
 * Queues input events from the main thread and from others, reads them back with ConsumeEvent and
 * compares ids, sizes, times and payload bytes; further tests cover device registration and the
 * polling thread. The backend is reached through static calls, so its queues, ids and drop count
 * carry over from one test to the next. Tests that read events therefore call Drain first.
 * RecordMainThreadID marks the calling thread as the main one, which decides the path QueueEvent
 * takes.
 */
#include "Modules/InputSystem/InputSystemBackend.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/StaticInitializerEnvironment.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

namespace
{
// Filled by CaptureConsole and never emptied by it, so a test clears it before comparing the whole
// list.
std::vector<std::string> g_Console;
bool CaptureConsole(int, const char* format, va_list args)
{
    char buf[512];
    // vsnprintf cuts a message at 511 characters and still ends it with a zero, so a longer one
    // would be stored shortened.
    vsnprintf(buf, sizeof(buf), format, args);
    g_Console.emplace_back(buf);
    return true;
}

void Drain()
{
    for (std::vector<uint8_t> e; InputSystemBackend::ConsumeEvent(e);)
    {
    }
}

// The header's fields, copied out of the packed layout.
struct Header
{
    uint32_t type, eventId;
    uint16_t size, deviceId;
    double time;
};
Header Read(const std::vector<uint8_t>& e)
{
    // The vector holds raw bytes, so the header is copied out rather than read through a cast
    // pointer. The event must be at least sizeof(InputEventHeader) long, as nothing here checks
    // it.
    InputEventHeader h;
    std::memcpy(&h, e.data(), sizeof(h));
    return {h.type, h.eventId, h.sizeInBytes, h.deviceId, h.time};
}

// Returns the size it was given and keeps the code, so a test can tell that its command got
// through: size 3 comes back as 3, while a device without callbacks answers -1.
struct Counting : InputDeviceCallbacks
{
    int64_t IOCTL(int32_t code, void*, int32_t size) override
    {
        last = static_cast<uint32_t>(code);
        return size;
    }
    uint32_t last = 0;
};

TEST(InputSystemBackend, EventsAreCopiedNumberedAndRemovalsQueued)
{
    RecordMainThreadID();
    Drain();
    g_Console.clear();
    SetConsolePrintCallback(CaptureConsole);
    InputSystemBackend::Initialize();
    // Taken off right after Initialize, so the list compared next holds nothing but what
    // Initialize printed.
    SetConsolePrintCallback(nullptr);
    EXPECT_EQ(g_Console, std::vector<std::string>{"New input system (experimental) initialized\n"});
    EXPECT_FALSE(InputSystemBackend::IsShutDown());

    Counting callbacks;
    const uint32_t a = InputSystemBackend::RegisterDevice("{\"type\":\"A\"}", &callbacks);
    const uint32_t b = InputSystemBackend::RegisterDevice("{\"type\":\"B\"}", nullptr);
    EXPECT_EQ(b, a + 1);
    EXPECT_STREQ(InputSystemBackend::GetDeviceDescriptor(b).c_str(), "{\"type\":\"B\"}");
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(a, FourCC('A', 'B', 'C', 'D'), nullptr, 3), 3);
    EXPECT_EQ(callbacks.last, FourCC('A', 'B', 'C', 'D'));
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(b, 1, nullptr, 3), -1);  // no callbacks

    // The header has 16 bits for the device id; the cast loses nothing because registration stops
    // at 65535.
    InputSystemBackend::QueueTextEvent(kInputEventText, static_cast<uint16_t>(b), 0x263A, 2.5);
    InputSystemBackend::RemoveDevice(a, 3.0);
    // Ids are never reused, so a removed id still names its device.
    InputSystemBackend::RemoveDevice(a, 4.0);
    // Neither 0 nor b + 1000 names a registered device, so these two calls queue nothing and only
    // three events follow: the text and two removals of a.
    InputSystemBackend::RemoveDevice(0, 5.0);
    InputSystemBackend::RemoveDevice(b + 1000, 5.0);
    std::vector<uint8_t> text, removed, removedAgain, none;
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(text));
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(removed));
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(removedAgain));
    EXPECT_FALSE(InputSystemBackend::ConsumeEvent(none));
    // The second removal is an event of its own, with its own time, and not a repeat of the first
    // at 3.0.
    EXPECT_EQ(Read(removedAgain).time, 4.0);
    // 20 bytes of header plus a four-byte character code; a removal is the bare 20-byte header.
    ASSERT_EQ(text.size(), 24u);
    const Header h = Read(text);
    EXPECT_EQ(h.type, kInputEventText);
    EXPECT_EQ(h.deviceId, b);
    EXPECT_EQ(h.time, 2.5);
    uint32_t unit;
    std::memcpy(&unit, text.data() + 20, 4);
    EXPECT_EQ(unit, 0x263Au);
    ASSERT_EQ(removed.size(), 20u);
    const Header r = Read(removed);
    EXPECT_EQ(r.type, kInputEventDeviceRemoved);
    EXPECT_EQ(r.deviceId, a);
    // Ids follow the order of queueing across event types: the removal was queued straight after
    // the text, so its id is one higher.
    EXPECT_EQ(r.eventId, h.eventId + 1);
    EXPECT_FALSE(InputSystemBackend::IsDeviceRegistered(a));
    // Removal keeps the descriptor readable but cuts off the callbacks, which is why the same
    // command that returned 3 now gives -1.
    EXPECT_STREQ(InputSystemBackend::GetDeviceDescriptor(a).c_str(), "{\"type\":\"A\"}");
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(a, FourCC('A', 'B', 'C', 'D'), nullptr, 3), -1);

    // Too short to be an event: dropped.
    InputEventHeader tiny{};
    tiny.sizeInBytes = 4;
    EXPECT_FALSE(InputSystemBackend::QueueEvent(&tiny));
    EXPECT_FALSE(InputSystemBackend::ConsumeEvent(none));
    InputSystemBackend::Shutdown();
    EXPECT_TRUE(InputSystemBackend::IsShutDown());
}

TEST(InputSystemBackend, AFullRingDropsAndCountsWhileProducersRace)
{
    Drain();
    // The count runs on from earlier tests, so only its growth during this one is compared.
    const uint64_t droppedBefore = InputSystemBackend::DroppedEventCount();
    // Four threads queue 100 events each; the 8 KiB ring holds 256 of 32-byte
    // messages at most, the rest are counted as dropped.
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
            {
                InputEventHeader e{};
                e.type = kInputEventState;
                e.sizeInBytes = sizeof(e);
                // The device id carries the producer's number and the time its running index,
                // which lets the reader check the order per thread.
                e.deviceId = static_cast<uint16_t>(t);
                e.time = i;
                InputSystemBackend::QueueEvent(&e);
            }
        });
    for (std::thread& p : producers)
        p.join();
    size_t consumed = 0;
    // Below the first time, 0, so that the first event of each producer passes the strict
    // comparison. Later times may skip values, since dropped events leave gaps.
    std::vector<double> lastTime(4, -1.0);
    for (std::vector<uint8_t> e; InputSystemBackend::ConsumeEvent(e); ++consumed)
    {
        ASSERT_EQ(e.size(), sizeof(InputEventHeader));
        const Header h = Read(e);
        ASSERT_LT(h.deviceId, 4);
        EXPECT_GT(h.time, lastTime[h.deviceId]);  // each producer's order kept
        lastTime[h.deviceId] = h.time;
    }
    // Each event is either read or counted as dropped, never both: 256 read would need exactly 144
    // dropped.
    EXPECT_EQ(consumed + (InputSystemBackend::DroppedEventCount() - droppedBefore), 400u);
    EXPECT_GT(consumed, 0u);
}

// A state event with `stateBytes` bytes of state after its format code.
std::vector<uint8_t> StateEvent(uint32_t stateBytes, uint16_t device)
{
    // The state starts at byte 24: 20 bytes of header, then the four-byte format code.
    std::vector<uint8_t> e(24 + stateBytes);
    InputEventHeader h{};
    h.type = kInputEventState;
    // The size field has 16 bits, so stateBytes must stay at or below 65511.
    h.sizeInBytes = static_cast<uint16_t>(e.size());
    h.deviceId = device;
    h.time = 1.5;
    std::memcpy(e.data(), &h, sizeof(h));
    const uint32_t format = FourCC('G', 'P', 'A', 'D');
    std::memcpy(e.data() + 20, &format, 4);
    for (uint32_t i = 0; i < stateBytes; ++i)
        e[24 + i] = static_cast<uint8_t>(i * 7);
    return e;
}

TEST(InputSystemBackend, LargeStateEventsSplitIntoDeltasAndSizesAreChecked)
{
    RecordMainThreadID();
    Drain();
    // The main thread and other threads queue by different paths, and both have to split the event
    // in the same way.
    for (bool onMainThread : {true, false})
    {
        const std::vector<uint8_t> big = StateEvent(2976, 9);
        // Set through the lambda's reference, possibly on another thread; the join before the
        // check makes the value visible here.
        bool queued = false;
        auto queue = [&] { queued = InputSystemBackend::QueueEvent(reinterpret_cast<const InputEventHeader*>(big.data())); };
        if (onMainThread)
            queue();
        else
            std::thread(queue).join();
        EXPECT_TRUE(queued);
        // A message holds at most 1024 bytes and a delta spends 28 on header, format and offset,
        // leaving 996 for state. The 2976 bytes thus become 996 + 996 + 984, at offsets 0, 996 and
        // 1992.
        const uint32_t offsets[] = {0, 996, 1992}, sizes[] = {996, 996, 984};
        uint32_t lastId = 0;
        for (int k = 0; k < 3; ++k)
        {
            std::vector<uint8_t> e;
            ASSERT_TRUE(InputSystemBackend::ConsumeEvent(e)) << k;
            const Header h = Read(e);
            EXPECT_EQ(h.type, kInputEventDeltaState);
            EXPECT_EQ(h.size, sizes[k] + 28);
            EXPECT_EQ(h.deviceId, 9);
            EXPECT_EQ(h.time, 1.5);
            EXPECT_GT(h.eventId, lastId);
            lastId = h.eventId;
            uint32_t format, offset;
            std::memcpy(&format, e.data() + 20, 4);
            std::memcpy(&offset, e.data() + 24, 4);
            EXPECT_EQ(format, FourCC('G', 'P', 'A', 'D'));
            EXPECT_EQ(offset, offsets[k]);
            ASSERT_EQ(e.size(), 28u + sizes[k]);
            // The state begins four bytes later in a delta than in the source event, because the
            // offset field comes before it. The parts start with the different bytes 0, 60 and
            // 120, so a mixed-up offset shows.
            EXPECT_EQ(std::memcmp(e.data() + 28, big.data() + 24 + offsets[k], sizes[k]), 0);
        }
        std::vector<uint8_t> none;
        EXPECT_FALSE(InputSystemBackend::ConsumeEvent(none));
    }

    const std::vector<uint8_t> whole = StateEvent(1000, 3);  // 1024 bytes
    EXPECT_TRUE(InputSystemBackend::QueueEvent(reinterpret_cast<const InputEventHeader*>(whole.data())));
    std::vector<uint8_t> e;
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(e));
    EXPECT_EQ(e.size(), 1024u);
    EXPECT_EQ(Read(e).type, kInputEventState);
    // Seven bytes cannot hold the 20-byte header, so the event is refused whatever its type.
    InputEventHeader seven{};
    seven.type = FourCC('T', 'E', 'X', 'T');
    seven.sizeInBytes = 7;
    EXPECT_FALSE(InputSystemBackend::QueueEvent(&seven));
    InputEventHeader tooBig{};
    tooBig.type = FourCC('T', 'E', 'X', 'T');
    // One byte over the limit. Unlike a state event, this type is not split but refused, and that
    // must happen before the payload is read, as only a header stands behind the pointer.
    tooBig.sizeInBytes = 1025;
    EXPECT_FALSE(InputSystemBackend::QueueEvent(&tooBig));
    EXPECT_FALSE(InputSystemBackend::ConsumeEvent(e));
}

// Nobody drains: the main-thread buffer stops at its bound and refuses the
// rest, as a full ring does.
TEST(InputSystemBackend, UndrainedMainThreadBufferIsBounded)
{
    RecordMainThreadID();
    Drain();
    const std::vector<uint8_t> event = StateEvent(1000, 1);
    size_t accepted = 0;
    // Ends only when an event is refused, so the loop relies on the buffer having a bound.
    while (InputSystemBackend::QueueEvent(reinterpret_cast<const InputEventHeader*>(event.data())))
        ++accepted;
    // Each event is 24 + 1000 = 1024 bytes, so the limit divided by 1024 is the number that fits.
    EXPECT_EQ(accepted, InputSystemBackend::kMainThreadBufferLimit / 1024);
    size_t drained = 0;
    for (std::vector<uint8_t> e; InputSystemBackend::ConsumeEvent(e);)
        ++drained;
    EXPECT_EQ(drained, accepted);
    // Draining must give the room back: an event refused a moment ago is accepted again.
    EXPECT_TRUE(InputSystemBackend::QueueEvent(reinterpret_cast<const InputEventHeader*>(event.data())));
    Drain();
}

// Four producers race while the main thread drains: every event arrives
// once, each producer's events in its order, ids all different.
TEST(InputSystemBackend, FourProducersDrainOnceEachInOrder)
{
    RecordMainThreadID();
    Drain();
    constexpr int kPerThread = 2000;
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t, &done] {
            for (int i = 0; i < kPerThread; ++i)
            {
                InputEventHeader e{};
                e.type = kInputEventState;
                e.sizeInBytes = sizeof(e);
                e.deviceId = static_cast<uint16_t>(t);
                e.time = i;
                // A full ring refuses the event, and the producer offers the same one again until
                // it is taken, so no index is lost.
                while (!InputSystemBackend::QueueEvent(&e))
                    std::this_thread::yield();
            }
            done.fetch_add(1);
        });
    std::vector<int> next(4, 0);
    std::set<uint32_t> ids;
    std::vector<uint8_t> e;
    for (;;)
    {
        // Read before ConsumeEvent on purpose. Read after an empty result, it could miss events a
        // producer queued in between just before finishing, and the loop would stop with them
        // still in the ring.
        const bool finished = done.load() == 4;
        if (!InputSystemBackend::ConsumeEvent(e))
        {
            if (finished)
                break;
            std::this_thread::yield();
            continue;
        }
        const Header h = Read(e);
        ASSERT_LT(h.deviceId, 4);
        // Equality rather than greater-than: a lost, doubled or swapped event of a producer breaks
        // the count at once.
        ASSERT_EQ(h.time, next[h.deviceId]) << h.deviceId;
        ++next[h.deviceId];
        EXPECT_TRUE(ids.insert(h.eventId).second);
    }
    for (std::thread& p : producers)
        p.join();
    EXPECT_EQ(next, std::vector<int>(4, kPerThread));
}

// Its counters are atomic because Poll runs on the polling thread while the test reads them.
// onMainThread starts as true, so a probe that was never polled fails the check.
struct PolledProbe : InputDeviceCallbacks
{
    bool NeedsPolling() override { return true; }
    void Poll() override
    {
        polls.fetch_add(1);
        onMainThread.store(CurrentThreadIsMainThread());
    }
    std::atomic<int> polls{0};
    std::atomic<bool> onMainThread{true};
};

TEST(InputSystemBackend, PolledDevicesArePolledOnTheirThreadUntilRemoved)
{
    RecordMainThreadID();
    PolledProbe probe, witness;
    const uint32_t id = InputSystemBackend::RegisterDevice("{\"type\":\"Polled\"}", &probe);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(InputSystemBackend::IsPollingThreadRunning());
    // Polled after the probe in every pass: its polls count the passes.
    const uint32_t witnessId = InputSystemBackend::RegisterDevice("{\"type\":\"Witness\"}", &witness);
    ASSERT_NE(witnessId, 0u);
    // Waits for three polls, but gives up after 2000 sleeps of 5 ms, about ten seconds, so a dead
    // thread fails the test instead of hanging it.
    for (int i = 0; i < 2000 && probe.polls.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(probe.polls.load(), 3);
    EXPECT_FALSE(probe.onMainThread.load());
    // The removal waits for a pass under way, which holds the device lock:
    // no pass polls the probe after it returns.
    InputSystemBackend::RemoveDevice(id, 1.0);
    const int afterRemoval = probe.polls.load();
    const int passesBefore = witness.polls.load();
    // The first further poll may belong to a pass already under way; the second proves that a new
    // pass has gone by, and with it a chance to poll the removed probe.
    for (int i = 0; i < 2000 && witness.polls.load() < passesBefore + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(witness.polls.load(), passesBefore + 2) << "the thread polled on";
    EXPECT_EQ(probe.polls.load(), afterRemoval);
    InputSystemBackend::RemoveDevice(witnessId, 1.0);
    // The polling thread has to end before the probes, which are locals, go out of scope.
    InputSystemBackend::Shutdown();
    EXPECT_FALSE(InputSystemBackend::IsPollingThreadRunning());
    Drain();
}

TEST(InputSystemBackend, RegistrationsStopAt65535WithAMessage)
{
    uint32_t last = 0;
    // Ids used up by earlier tests count too, so the loop runs until 0 comes back instead of a
    // fixed number of times.
    for (;;)
    {
        const uint32_t id = InputSystemBackend::RegisterDevice("x", nullptr);
        if (id == 0)
            break;
        last = id;
    }
    EXPECT_EQ(last, 65535u);
    g_Console.clear();
    SetConsolePrintCallback(CaptureConsole);
    EXPECT_EQ(InputSystemBackend::RegisterDevice("{\"type\":\"Late\"}", nullptr), 0u);
    SetConsolePrintCallback(nullptr);
    EXPECT_EQ(g_Console, std::vector<std::string>{
        "Couldn't register input device ({\"type\":\"Late\"}); exceeded maximum number of device registrations (65535)\n"});
    // The count lives as long as the runtime: the next start has all ids.
    RestartStaticState();
    // Without the restart, later tests in this process would get 0 for every registration.
    EXPECT_EQ(InputSystemBackend::RegisterDevice("x", nullptr), 1u);
}

TEST(InputSystemBackend, ARuntimeStartedAgainCountsRegistrationsFromOneAndStopsItsPolling)
{
    RecordMainThreadID();
    const uint32_t first = InputSystemBackend::RegisterDevice("{\"type\":\"Before\"}", nullptr);
    ASSERT_NE(first, 0u);
    // An equal descriptor does not share an id; each registration gets a new one.
    EXPECT_NE(InputSystemBackend::RegisterDevice("{\"type\":\"Before\"}", nullptr), first);
    PolledProbe probe;
    ASSERT_NE(InputSystemBackend::RegisterDevice("{\"type\":\"Polled\"}", &probe), 0u);
    EXPECT_TRUE(InputSystemBackend::IsPollingThreadRunning());
    // The probe is still registered here, so the restart itself has to stop the thread that polls
    // it.
    RestartStaticState();
    EXPECT_FALSE(InputSystemBackend::IsPollingThreadRunning());
    EXPECT_EQ(InputSystemBackend::RegisterDevice("{\"type\":\"After\"}", nullptr), 1u);
    EXPECT_EQ(InputSystemBackend::RegisterDevice("{\"type\":\"After\"}", nullptr), 2u);
}
}

