// The graphics interface native plug-ins find in the interface registry:
// the renderer type, device-event listeners and event ids for plug-in render
// events.  Any thread.
#pragma once
#include <atomic>
#include <cstdint>

inline constexpr uint64_t kPluginGraphicsInterfaceGUIDHigh = 0x7CBA0A9CA4DDB544ull;
inline constexpr uint64_t kPluginGraphicsInterfaceGUIDLow = 0x8C5AD4926EB17B11ull;

typedef void (*PluginDeviceEventCallback)(int eventType);

// The table plug-ins receive, in this order.
struct PluginGraphicsInterface
{
    // 4 until the first device-initialise event reports the real renderer.
    int (*GetRendererType)();
    void (*AddDeviceEventListener)(PluginDeviceEventCallback callback);
    void (*RemoveDeviceEventListener)(PluginDeviceEventCallback callback);
    // Reserves count ids and answers the counter's new value.
    int (*AllocateEventIds)(int count);
};

// Event ids handed to plug-ins; the engine keeps the ids below 11.
class PluginEventIdCounter
{
public:
    int Allocate(int count) { return m_Value.fetch_add(count, std::memory_order_relaxed) + count; }

private:
    std::atomic<int> m_Value{11};
};

// The table; the plug-in module's start-up registers it with the registry.
PluginGraphicsInterface& GetPluginGraphicsInterface();
void RegisterPluginGraphicsInterface(void* userData = nullptr);
