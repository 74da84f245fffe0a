#include "Modules/InputSystem/InputSystemBackend.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Threads/EventRingBuffer.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstring>
#include <map>

int64_t InputDeviceCallbacks::DeviceCommand(uint32_t, void*, int32_t)
{
    return -1;
}

void InputDeviceCallbacks::Poll() {}

int32_t InputDeviceCallbacks::PollingRequest()
{
    return 0;
}

namespace
{
constexpr uint32_t kRingSize = 8192;
constexpr uint32_t kMaxDeviceRegistrations = 65535;

struct Device
{
    core::string descriptor;
    InputDeviceCallbacks* callbacks = nullptr;
    bool polled = false;
};

struct Backend
{
    Backend() { ring.Initialize(kRingSize); }
    Mutex lock;  // devices and the consumer side
    std::map<uint32_t, Device> devices;
    uint32_t registrations = 0;
    EventRingBuffer ring;
    std::atomic<uint32_t> nextEventId{1};
    std::atomic<uint64_t> dropped{0};
    std::atomic<bool> shutDown{false};
};

Backend& B()
{
    static Backend s_Backend;
    return s_Backend;
}

void Enqueue(const void* bytes, uint16_t size)
{
    Backend& b = B();
    int32_t* message = b.ring.Reserve(size);
    if (message == nullptr)
    {
        b.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uint32_t id = b.nextEventId.fetch_add(1, std::memory_order_relaxed);
    b.ring.CopyPayload(message, bytes, 0, size);
    b.ring.Commit(message, &id, offsetof(InputEventHeader, eventId), sizeof(id));
}
}

namespace InputSystemBackend
{
void Initialize()
{
    PrintConsole("New input system (experimental) initialized\n");
    B().shutDown.store(false);
}

void Shutdown()
{
    // No device here asks for polling, so there is no polling thread to stop.
    B().shutDown.store(true);
}

bool IsShutDown()
{
    return B().shutDown.load();
}

uint32_t RegisterDevice(const core::string& descriptor, InputDeviceCallbacks* callbacks)
{
    Backend& b = B();
    Mutex::AutoLock lock(b.lock);
    if (b.registrations >= kMaxDeviceRegistrations)
    {
        PrintConsole("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n",
                       descriptor.c_str());
        return 0;
    }
    const uint32_t id = ++b.registrations;
    Device& d = b.devices[id];
    d.descriptor = descriptor;
    d.callbacks = callbacks;
    d.polled = callbacks != nullptr && callbacks->PollingRequest() != 0;
    return id;
}

void RemoveDevice(uint32_t deviceId, double time)
{
    Backend& b = B();
    {
        Mutex::AutoLock lock(b.lock);
        if (b.devices.erase(deviceId) == 0)
            return;
    }
    InputEventHeader e{};
    e.type = kInputEventDeviceRemoved;
    e.sizeInBytes = sizeof(e);
    e.deviceId = static_cast<uint16_t>(deviceId);
    e.time = time == -1.0 ? Now() : time;
    Enqueue(&e, sizeof(e));
}

void QueueEvent(const InputEventHeader* event)
{
    if (event == nullptr || event->sizeInBytes < sizeof(InputEventHeader))
        return;
    Enqueue(event, event->sizeInBytes);
}

void QueueTextEvent(uint32_t type, uint16_t deviceId, uint32_t utf16, double time)
{
#pragma pack(push, 1)
    struct TextEvent
    {
        InputEventHeader header;
        uint32_t character;
    };
#pragma pack(pop)
    static_assert(sizeof(TextEvent) == 24, "text event layout");
    TextEvent e{};
    e.header.type = type;
    e.header.sizeInBytes = sizeof(e);
    e.header.deviceId = deviceId;
    e.header.time = time;
    e.character = utf16;
    Enqueue(&e, sizeof(e));
}

double Now()
{
    return GetTimeSinceStartup();
}

bool ConsumeEvent(std::vector<uint8_t>& event)
{
    Backend& b = B();
    Mutex::AutoLock lock(b.lock);
    const int32_t* message = b.ring.PeekMessage();
    if (message == nullptr)
        return false;
    event.resize(static_cast<size_t>(*message));
    b.ring.CopyOutPayload(message, event.data(), 0, static_cast<uint32_t>(*message));
    b.ring.ReleaseMessage();
    return true;
}

core::string GetDeviceDescriptor(uint32_t deviceId)
{
    Backend& b = B();
    Mutex::AutoLock lock(b.lock);
    auto it = b.devices.find(deviceId);
    return it == b.devices.end() ? core::string() : it->second.descriptor;
}

bool IsDeviceRegistered(uint32_t deviceId)
{
    Backend& b = B();
    Mutex::AutoLock lock(b.lock);
    return b.devices.count(deviceId) != 0;
}

int64_t SendDeviceCommand(uint32_t deviceId, uint32_t code, void* buffer, int32_t size)
{
    InputDeviceCallbacks* callbacks = nullptr;
    {
        Backend& b = B();
        Mutex::AutoLock lock(b.lock);
        auto it = b.devices.find(deviceId);
        if (it != b.devices.end())
            callbacks = it->second.callbacks;
    }
    return callbacks != nullptr ? callbacks->DeviceCommand(code, buffer, size) : -1;
}

uint64_t DroppedEventCount()
{
    return B().dropped.load();
}
}
