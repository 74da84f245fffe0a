// The engine's device-event listeners against the device's thread: listeners
// added and removed on one thread while events are dispatched on another,
// and listeners that change the list while they run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"

namespace
{
std::atomic<int> s_Steady{0};
std::atomic<int> s_Churned{0};
std::atomic<int> s_Late{0};
std::atomic<int> s_Once{0};

void SteadyListener(int) { s_Steady.fetch_add(1, std::memory_order_relaxed); }
void ChurnedListener(int) { s_Churned.fetch_add(1, std::memory_order_relaxed); }
void LateListener(int) { s_Late.fetch_add(1, std::memory_order_relaxed); }
// Adds the late listener and takes itself out, from inside the walk.
void AddingListener(int)
{
    s_Once.fetch_add(1, std::memory_order_relaxed);
    AddGfxDeviceEventListener(&LateListener);
    RemoveGfxDeviceEventListener(&AddingListener);
}

TEST(DeviceEventListeners, ListenersChangedWhileTheDeviceThreadDispatches)
{
    // The device thread raises events while this thread adds and removes a
    // listener: the listener that stays hears every event.
    constexpr int kEvents = 2000;
    s_Steady = 0;
    AddGfxDeviceEventListener(&SteadyListener);
    std::thread device([] {
        for (int i = 0; i < kEvents; ++i)
            DispatchGfxDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    });
    for (int i = 0; i < kEvents; ++i)
    {
        AddGfxDeviceEventListener(&ChurnedListener);
        RemoveGfxDeviceEventListener(&ChurnedListener);
    }
    device.join();
    RemoveGfxDeviceEventListener(&SteadyListener);
    EXPECT_EQ(s_Steady.load(), kEvents);
    const int churned = s_Churned.load();
    DispatchGfxDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Steady.load(), kEvents) << "removed listeners hear nothing";
    EXPECT_EQ(s_Churned.load(), churned);
}

TEST(DeviceEventListeners, AListenerMayChangeTheListWhileItRuns)
{
    // Adding and removing from inside the walk neither blocks nor changes
    // the event under way: the added listener hears the next one.
    s_Once = 0;
    s_Late = 0;
    AddGfxDeviceEventListener(&AddingListener);
    std::thread device([] {
        DispatchGfxDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
        DispatchGfxDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    });
    device.join();
    RemoveGfxDeviceEventListener(&LateListener);
    EXPECT_EQ(s_Once.load(), 1);
    EXPECT_EQ(s_Late.load(), 1);
}
}  // namespace
