#include "Modules/InputSystem/InputSystemBackend.h"

#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_Console;
bool CaptureConsole(int, const char* format, va_list args)
{
    char buf[512];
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
    InputEventHeader h;
    std::memcpy(&h, e.data(), sizeof(h));
    return {h.type, h.eventId, h.sizeInBytes, h.deviceId, h.time};
}

struct Counting : InputDeviceCallbacks
{
    int64_t DeviceCommand(uint32_t code, void*, int32_t size) override
    {
        last = code;
        return size;
    }
    uint32_t last = 0;
};

TEST(InputSystemBackend, EventsAreCopiedNumberedAndRemovalsQueued)
{
    Drain();
    g_Console.clear();
    SetConsolePrintCallback(CaptureConsole);
    InputSystemBackend::Initialize();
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

    InputSystemBackend::QueueTextEvent(kInputEventText, static_cast<uint16_t>(b), 0x263A, 2.5);
    InputSystemBackend::RemoveDevice(a, 3.0);
    InputSystemBackend::RemoveDevice(a, 3.0);  // unknown now: nothing
    std::vector<uint8_t> text, removed, none;
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(text));
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(removed));
    EXPECT_FALSE(InputSystemBackend::ConsumeEvent(none));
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
    EXPECT_EQ(r.eventId, h.eventId + 1);
    EXPECT_FALSE(InputSystemBackend::IsDeviceRegistered(a));

    // Too short to be an event: dropped.
    InputEventHeader tiny{};
    tiny.sizeInBytes = 4;
    InputSystemBackend::QueueEvent(&tiny);
    EXPECT_FALSE(InputSystemBackend::ConsumeEvent(none));
    InputSystemBackend::Shutdown();
    EXPECT_TRUE(InputSystemBackend::IsShutDown());
}

TEST(InputSystemBackend, AFullRingDropsAndCountsWhileProducersRace)
{
    Drain();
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
                e.deviceId = static_cast<uint16_t>(t);
                e.time = i;
                InputSystemBackend::QueueEvent(&e);
            }
        });
    for (std::thread& p : producers)
        p.join();
    size_t consumed = 0;
    std::vector<double> lastTime(4, -1.0);
    for (std::vector<uint8_t> e; InputSystemBackend::ConsumeEvent(e); ++consumed)
    {
        ASSERT_EQ(e.size(), sizeof(InputEventHeader));
        const Header h = Read(e);
        ASSERT_LT(h.deviceId, 4);
        EXPECT_GT(h.time, lastTime[h.deviceId]);  // each producer's order kept
        lastTime[h.deviceId] = h.time;
    }
    EXPECT_EQ(consumed + (InputSystemBackend::DroppedEventCount() - droppedBefore), 400u);
    EXPECT_GT(consumed, 0u);
}
}
