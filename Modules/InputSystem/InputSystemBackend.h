// The input-system back end: platform code registers devices, each with a
// JSON description and optionally a callbacks object that answers device
// commands and may ask to be polled, and queues binary events that start
// with InputEventHeader.  Events from the main thread go to a growing buffer,
// events from other threads to a fixed lock-free ring; the managed input
// system drains both in event-id order.
#pragma once

#include "Runtime/Strings/String.h"

#include <cstdint>
#include <vector>

// Four-character codes packed with the first character in the most
// significant byte.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

#pragma pack(push, 1)
struct InputEventHeader
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    uint32_t eventId;  // set by the queue
    double time;       // engine clock seconds
};
#pragma pack(pop)
static_assert(sizeof(InputEventHeader) == 20, "event header layout");

constexpr uint32_t kInputEventState = FourCC('S', 'T', 'A', 'T');
constexpr uint32_t kInputEventDeltaState = FourCC('D', 'L', 'T', 'A');
constexpr uint32_t kInputEventText = FourCC('T', 'E', 'X', 'T');
constexpr uint32_t kInputEventDeviceRemoved = FourCC('D', 'R', 'E', 'M');

// A device object the back end talks to.
class InputDeviceCallbacks
{
public:
    // 1 when handled, -1 when the command or its buffer size is not supported.
    virtual int64_t IOCTL(int32_t code, void* buffer, int32_t size);
    // Called from the polling thread for devices that need polling.
    virtual void Poll();
    // Asked once at registration.
    virtual bool NeedsPolling();
    virtual ~InputDeviceCallbacks() = default;
};

namespace InputSystemBackend
{
constexpr uint32_t kRingSize = 8192;
constexpr uint32_t kMaxEventSize = 1024;
// The main-thread buffer refuses events past this while nobody drains it.
constexpr uint32_t kMainThreadBufferLimit = 1u << 20;
constexpr uint32_t kMaxDeviceRegistrations = 65535;

// Prints that the back end is up.
void Initialize();
// Stops and joins the polling thread when it runs.
void Shutdown();
bool IsShutDown();
bool IsPollingThreadRunning();
// Device ids count up from 1 and are never reused; 0 once 65535 were made.
uint32_t RegisterDevice(const core::string& descriptor, InputDeviceCallbacks* callbacks);
// Queues a device-removed event for a registered id (negative time: now),
// stops polling the device and stops sending it commands; its description
// stays.
void RemoveDevice(uint32_t deviceId, double time = -1.0);
// True when queued (a large state event is split into delta events); false
// when refused (size below 8 or above 1024) or when there is no room.
bool QueueEvent(const InputEventHeader* event);
bool QueueValueEvent(uint32_t type, uint16_t deviceId, uint32_t value, double time);
inline bool QueueTextEvent(uint32_t type, uint16_t deviceId, uint32_t utf16, double time)
{
    return QueueValueEvent(type, deviceId, utf16, time);
}
double Now();

// The consumer's side (main thread): the queued event of lowest id of the
// two buffers (false when there is none), the description a device
// registered with, whether it is registered and not removed, and its
// commands.
bool ConsumeEvent(std::vector<uint8_t>& event);
core::string GetDeviceDescriptor(uint32_t deviceId);
bool IsDeviceRegistered(uint32_t deviceId);
int64_t SendDeviceCommand(uint32_t deviceId, int32_t code, void* buffer, int32_t size);
// Events refused for want of room.
uint64_t DroppedEventCount();
// The ring's record of one event: its length word and the event, rounded up
// to 4 bytes.
constexpr uint32_t RingRecordSize(uint32_t eventSize)
{
    return (eventSize + 4 + 3) & ~3u;
}
}
