// The input-system back end: platform code registers devices, each with a
// JSON description and optionally a callbacks object that answers device
// commands, and queues binary events that start with InputEventHeader.  The
// queue copies events (from any thread) into one ring; the managed input
// system consumes them.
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
constexpr uint32_t kInputEventText = FourCC('T', 'E', 'X', 'T');
constexpr uint32_t kInputEventDeviceRemoved = FourCC('D', 'R', 'E', 'M');

// A device object the back end talks to.
class InputDeviceCallbacks
{
public:
    // 1 when handled, -1 when the command or its buffer size is not supported.
    virtual int64_t DeviceCommand(uint32_t code, void* buffer, int32_t size);
    // Called from the polling thread for devices that asked for polling.
    virtual void Poll();
    // Asked once at registration; non-zero asks for polling.
    virtual int32_t PollingRequest();
    virtual ~InputDeviceCallbacks() = default;
};

namespace InputSystemBackend
{
void Initialize();
void Shutdown();
bool IsShutDown();
// Device ids count up from 1; 0 when the count would pass 65535.
uint32_t RegisterDevice(const core::string& descriptor, InputDeviceCallbacks* callbacks);
// Queues a device-removed event for a known id (time -1: now) and forgets
// its callbacks.
void RemoveDevice(uint32_t deviceId, double time = -1.0);
void QueueEvent(const InputEventHeader* event);
void QueueTextEvent(uint32_t type, uint16_t deviceId, uint32_t utf16, double time);
double Now();

// The consumer's side: the oldest queued event (false when there is none),
// the description a device registered with, and its commands.
bool ConsumeEvent(std::vector<uint8_t>& event);
core::string GetDeviceDescriptor(uint32_t deviceId);
bool IsDeviceRegistered(uint32_t deviceId);
int64_t SendDeviceCommand(uint32_t deviceId, uint32_t code, void* buffer, int32_t size);
// Events dropped because the ring was full.
uint64_t DroppedEventCount();
}
