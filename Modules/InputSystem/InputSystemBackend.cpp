/*
 * Collects input events from any thread and hands them out one at a time, while keeping the list
 * of devices that produce them. Each event is stamped with a rising id; the main thread's events
 * go to a plain buffer, those of other threads to a lock-free ring, and the consumer merges the
 * two by the lower id. Devices that ask for it are polled about 60 times a second on one
 * background thread, started when the first such device registers. A reader-writer lock guards the
 * device lists, and all state lives in one lazily created object.
 */
#include "Modules/InputSystem/InputSystemBackend.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>

// The default answer of -1 is also what SendDeviceCommand gives when no callbacks object is found.
int64_t InputDeviceCallbacks::IOCTL(int32_t, void*, int32_t)
{
    return -1;
}

void InputDeviceCallbacks::Poll() {}

// With this default a device is listed, but its Poll is not called and it starts no thread.
bool InputDeviceCallbacks::NeedsPolling()
{
    return false;
}

namespace
{
using namespace InputSystemBackend;

constexpr uint32_t kStateHeaderSize = 24;  // header + state format
constexpr uint32_t kDeltaHeaderSize = 28;  // header + state format + offset
// The state bytes that fit in one delta event after its 28 header bytes.
constexpr uint32_t kMaxDeltaChunk = kMaxEventSize - kDeltaHeaderSize;

// Kept after removal, so the descriptor can still be looked up by id.
struct DeviceRecord
{
    uint32_t id;
    core::string descriptor;
    InputDeviceCallbacks* callbacks;
    bool removed;
};

// needsPolling is the answer NeedsPolling gave at registration; it is not asked again.
struct PolledDevice
{
    uint32_t id;
    InputDeviceCallbacks* callbacks;
    bool needsPolling;
};

struct BackendState
{
    // The ring: positions only grow; the byte of a position is its value
    // modulo the ring size.
    uint8_t ring[kRingSize] = {};
    // Writers claim space at reservePosition, publish it at commitPosition, and the consumer frees
    // it at readPosition. In ring order read never passes commit, and commit never passes reserve;
    // all three equal means empty.
    std::atomic<uint32_t> readPosition{0};
    std::atomic<uint32_t> commitPosition{0};
    std::atomic<uint32_t> reservePosition{0};
    std::atomic<int64_t> ringEventCount{0};
    std::atomic<int64_t> nextEventId{1};
    std::atomic<uint64_t> dropped{0};

    // Main thread only.
    std::vector<uint8_t> mainBuffer = std::vector<uint8_t>(kRingSize);
    // Events lie between mainConsumed and mainUsed, each starting on a 4-byte boundary.
    uint32_t mainUsed = 0;
    uint32_t mainEvents = 0;
    uint32_t mainConsumed = 0;

    std::shared_mutex deviceLock;
    // Doubles as the last id handed out, so ids start at 1 and are not reused.
    uint32_t registrations = 0;
    std::vector<DeviceRecord> devices;
    std::vector<PolledDevice> polled;

    Thread pollingThread;
    // Set before the thread is started and cleared as its last act, so it also covers the moment
    // when the thread is not yet running.
    std::atomic<bool> polling{false};
    std::atomic<bool> shutDown{false};

    // Runtime clean-up stops the polling thread before the lists it reads go.
    ~BackendState()
    {
        if (pollingThread.IsRunning() || polling.load(std::memory_order_acquire))
            pollingThread.WaitForExit(true);
    }
};

// One back end a runtime: made at its start (or first use), gone at its
// clean-up, so a runtime started again counts registrations from 1.
LazyStatic<BackendState> s_State(kMemInput, "Input", "InputSystemBackend");

BackendState& State()
{
    return *s_State;
}

// The mask works as a modulo only for a power-of-two ring size, which also keeps positions right
// when the 32-bit counter wraps. A copy past the end is split: with 10 bytes left, 24 bytes go in
// as 10 at the end and 14 at the start.
void RingCopyIn(BackendState& s, uint32_t position, const void* bytes, uint32_t size)
{
    const uint32_t at = position & (kRingSize - 1);
    const uint32_t first = std::min(size, kRingSize - at);
    std::memcpy(s.ring + at, bytes, first);
    std::memcpy(s.ring, static_cast<const uint8_t*>(bytes) + first, size - first);
}

void RingCopyOut(const BackendState& s, uint32_t position, void* bytes, uint32_t size)
{
    const uint32_t at = position & (kRingSize - 1);
    const uint32_t first = std::min(size, kRingSize - at);
    std::memcpy(bytes, s.ring + at, first);
    std::memcpy(static_cast<uint8_t*>(bytes) + first, s.ring, size - first);
}

// Several threads may call this at once. Each claims a range by compare-exchange, fills it with a
// 4-byte length and the event, then publishes it. A record that does not fit in the free space is
// refused without claiming anything.
bool RingQueue(BackendState& s, const uint8_t* event, uint32_t size)
{
    const uint32_t record = RingRecordSize(size);
    uint32_t reserved = s.reservePosition.load(std::memory_order_relaxed);
    do
    {
        // The acquire pairs with the release in ConsumeEvent, so bytes are overwritten only after
        // the consumer has copied them out.
        const uint32_t used = reserved - s.readPosition.load(std::memory_order_acquire);
        if (kRingSize - used < record)
            return false;
    } while (!s.reservePosition.compare_exchange_weak(reserved, reserved + record, std::memory_order_acq_rel, std::memory_order_relaxed));
    const int32_t length = static_cast<int32_t>(size);
    RingCopyIn(s, reserved, &length, 4);
    RingCopyIn(s, reserved + 4, event, size);
    // Records become visible in reservation order: wait for the ones
    // reserved before this one.
    uint32_t expected = reserved;
    // With reserved at 100 and a record of 32, this waits until commit is 100 and moves it to 132.
    // The release makes the copied bytes visible to the consumer.
    while (!s.commitPosition.compare_exchange_weak(expected, reserved + record, std::memory_order_release, std::memory_order_relaxed))
    {
        // A failed exchange overwrites expected with the value it saw, so it has to be reset
        // before each retry.
        expected = reserved;
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
    s.ringEventCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool MainThreadQueue(BackendState& s, const uint8_t* event, uint32_t size)
{
    // Rounds up to a multiple of 4: after a 26-byte event the next one starts at 28. ConsumeEvent
    // rounds the same way, and the two must agree.
    const uint32_t offset = (s.mainUsed + 3) & ~3u;
    if (offset + size > kMainThreadBufferLimit)
        return false;
    while (s.mainBuffer.size() < offset + size)
        s.mainBuffer.resize(s.mainBuffer.size() + 1024);
    std::memcpy(s.mainBuffer.data() + offset, event, size);
    s.mainUsed = offset + size;
    s.mainEvents += 1;
    return true;
}

// Writes the id into the caller's bytes, so callers pass a private copy. The id is taken before
// queuing, so a dropped event leaves a gap in the sequence.
bool QueueWhole(uint8_t* event, uint32_t size)
{
    BackendState& s = State();
    const uint32_t id = static_cast<uint32_t>(s.nextEventId.fetch_add(1, std::memory_order_relaxed));
    std::memcpy(event + offsetof(InputEventHeader, eventId), &id, sizeof(id));
    const bool queued = CurrentThreadIsMainThread() ? MainThreadQueue(s, event, size) : RingQueue(s, event, size);
    if (!queued)
        s.dropped.fetch_add(1, std::memory_order_relaxed);
    return queued;
}

void* PollingThreadMain(void* state)
{
    BackendState& s = *static_cast<BackendState*>(state);
    while (!s.pollingThread.IsQuitRequested())
    {
        const auto start = std::chrono::steady_clock::now();
        {
            // The shared lock is held for the whole pass, so RemoveDevice waits until no Poll is
            // in progress. Poll must therefore not register or remove devices, which needs the
            // same lock exclusively.
            std::shared_lock<std::shared_mutex> lock(s.deviceLock);
            for (const PolledDevice& d : s.polled)
                if (d.needsPolling)
                    d.callbacks->Poll();
        }
        // Sleeps for what is left of 1/60 s: about 11.7 ms after a 5 ms pass, and not at all after
        // a 20 ms one.
        const auto wait = std::chrono::duration<double>(1.0 / 60.0) - (std::chrono::steady_clock::now() - start);
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
    }
    s.polling.store(false, std::memory_order_release);
    return nullptr;
}

void StartPollingThread(BackendState& s)
{
    bool expected = false;
    // Only the caller that turns the flag from false to true starts the thread; others return.
    if (!s.polling.compare_exchange_strong(expected, true))
        return;
    s.pollingThread.SetName("InputPolling");
    s.pollingThread.Run(&PollingThreadMain, &s, 0, -1);
}
}  // namespace

namespace InputSystemBackend
{
void Initialize()
{
    PrintConsole("New input system (experimental) initialized\n");
    State().shutDown.store(false);
}

void Shutdown()
{
    // The polling thread is joined before the flag is set. Queued events and device records are
    // left in place.
    BackendState& s = State();
    if (s.pollingThread.IsRunning() || s.polling.load(std::memory_order_acquire))
        s.pollingThread.WaitForExit(true);
    s.shutDown.store(true);
}

bool IsShutDown()
{
    return State().shutDown.load();
}

bool IsPollingThreadRunning()
{
    return State().polling.load(std::memory_order_acquire);
}

// Answers the new id, or 0 when the limit is reached. The callbacks object is kept by pointer, not
// owned, and may be null. NeedsPolling runs under the exclusive lock, so it must not call back
// into functions that take it.
uint32_t RegisterDevice(const core::string& descriptor, InputDeviceCallbacks* callbacks)
{
    BackendState& s = State();
    bool startPolling = false;
    uint32_t id = 0;
    {
        std::unique_lock<std::shared_mutex> lock(s.deviceLock);
        const uint32_t previous = s.registrations;
        if (s.registrations != UINT32_MAX)
            s.registrations += 1;
        // Compares the count before this call, so the last id granted equals the limit.
        if (previous >= kMaxDeviceRegistrations)
        {
            PrintConsole("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n", descriptor.c_str());
            return 0;
        }
        id = s.registrations;
        s.devices.push_back({id, descriptor, callbacks, false});
        if (callbacks != nullptr)
        {
            const bool needs = callbacks->NeedsPolling();
            s.polled.push_back({id, callbacks, needs});
            startPolling = needs;
        }
    }
    if (startPolling)
        StartPollingThread(s);
    return id;
}

void RemoveDevice(uint32_t deviceId, double time)
{
    // A device that outlives the runtime's back end has nothing left to
    // remove, and must not bring a new back end up.
    if (!s_State.IsCreated())
        return;
    BackendState& s = State();
    bool known;
    {
        std::shared_lock<std::shared_mutex> lock(s.deviceLock);
        // Checks only that the id was handed out. The lock is released again before the event is
        // queued.
        known = deviceId > 0 && deviceId <= s.registrations;
    }
    if (known)
    {
        InputEventHeader e{};
        e.type = kInputEventDeviceRemoved;
        e.sizeInBytes = sizeof(e);
        e.deviceId = static_cast<uint16_t>(deviceId);
        // A negative time means the removal happens now.
        e.time = time < 0.0 ? Now() : time;
        QueueEvent(&e);
    }
    // Once this exclusive lock is held, no polling pass is running, and the erased entry is not
    // seen by later ones.
    std::unique_lock<std::shared_mutex> lock(s.deviceLock);
    auto it = std::find_if(s.polled.begin(), s.polled.end(), [deviceId](const PolledDevice& d) { return d.id == deviceId; });
    if (it != s.polled.end())
        s.polled.erase(it);
    // The record and its description stay; its callbacks object may be
    // gone once it removed itself, so commands no longer reach it.
    for (DeviceRecord& d : s.devices)
        if (d.id == deviceId)
        {
            d.callbacks = nullptr;
            d.removed = true;
        }
}

// Copies the event before stamping it, so the caller's memory is left unchanged. Oversized state
// events are split; other types must fit in kMaxEventSize.
bool QueueEvent(const InputEventHeader* event)
{
    if (event == nullptr)
        return false;
    const uint32_t size = event->sizeInBytes;
    if (event->type == kInputEventState && size > kMaxEventSize)
    {
        // Cut the state into delta events that each fit.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
        const uint32_t stateSize = size - kStateHeaderSize;
        uint8_t chunk[kMaxEventSize];
        // A state of kMaxDeltaChunk + 10 bytes becomes two events: a full one at offset 0, and one
        // of 38 bytes at offset kMaxDeltaChunk.
        for (uint32_t offset = 0; offset < stateSize; offset += kMaxDeltaChunk)
        {
            const uint32_t n = std::min(kMaxDeltaChunk, stateSize - offset);
            InputEventHeader h = *event;
            h.type = kInputEventDeltaState;
            h.sizeInBytes = static_cast<uint16_t>(n + kDeltaHeaderSize);
            std::memcpy(chunk, &h, sizeof(h));
            // Bytes 20 to 23 carry the state format, repeated in each piece; the piece's offset
            // follows at 24 and the data at 28.
            std::memcpy(chunk + 20, bytes + 20, 4);
            std::memcpy(chunk + 24, &offset, 4);
            std::memcpy(chunk + kDeltaHeaderSize, bytes + kStateHeaderSize + offset, n);
            QueueWhole(chunk, n + kDeltaHeaderSize);
        }
        return true;
    }
    if (size < 8 || size > kMaxEventSize)
        return false;
    uint8_t copy[kMaxEventSize];
    std::memcpy(copy, event, size);
    return QueueWhole(copy, size);
}

bool QueueValueEvent(uint32_t type, uint16_t deviceId, uint32_t value, double time)
{
#pragma pack(push, 1)
    struct ValueEvent
    {
        InputEventHeader header;
        uint32_t value;
    };
#pragma pack(pop)
    // Packing is needed for this: the header takes 20 bytes and the value follows at once, with no
    // padding at the end.
    static_assert(sizeof(ValueEvent) == 24, "value event layout");
    ValueEvent e{};
    e.header.type = type;
    e.header.sizeInBytes = sizeof(e);
    e.header.deviceId = deviceId;
    e.header.time = time;
    e.value = value;
    return QueueEvent(&e.header);
}

double Now()
{
    return GetTimeSinceStartup();
}

// Main thread only, as the single consumer. Replaces the contents of the vector with the next
// event, or answers false and leaves it alone when both queues are empty.
bool ConsumeEvent(std::vector<uint8_t>& event)
{
    BackendState& s = State();
    const uint32_t read = s.readPosition.load(std::memory_order_relaxed);
    const bool ringHas = read != s.commitPosition.load(std::memory_order_acquire);
    const bool mainHas = s.mainConsumed < s.mainUsed;
    if (!ringHas && !mainHas)
        return false;
    InputEventHeader ringHeader{}, mainHeader{};
    int32_t ringLength = 0;
    if (ringHas)
    {
        RingCopyOut(s, read, &ringLength, 4);
        RingCopyOut(s, read + 4, &ringHeader, sizeof(ringHeader));
    }
    if (mainHas)
        std::memcpy(&mainHeader, s.mainBuffer.data() + s.mainConsumed, sizeof(mainHeader));
    // If the ring's front has id 7 and the buffer's front id 5, the buffer's event goes first.
    if (ringHas && (!mainHas || ringHeader.eventId < mainHeader.eventId))
    {
        event.resize(static_cast<size_t>(ringLength));
        RingCopyOut(s, read + 4, event.data(), static_cast<uint32_t>(ringLength));
        // Published after the copy, since writers may reuse the space from this moment on.
        s.readPosition.store(read + RingRecordSize(static_cast<uint32_t>(ringLength)), std::memory_order_release);
        s.ringEventCount.fetch_sub(1, std::memory_order_relaxed);
        return true;
    }
    // The buffer stores no separate length, so sizeInBytes must equal the size that was queued.
    const uint32_t size = mainHeader.sizeInBytes;
    event.assign(s.mainBuffer.data() + s.mainConsumed, s.mainBuffer.data() + s.mainConsumed + size);
    s.mainConsumed = (s.mainConsumed + size + 3) & ~3u;
    s.mainEvents -= 1;
    // Space is reclaimed only when everything has been consumed; both offsets then return to 0.
    if (s.mainConsumed >= s.mainUsed)
        s.mainUsed = s.mainConsumed = 0;
    return true;
}

// Still answers for removed devices; an unknown id gives an empty string.
core::string GetDeviceDescriptor(uint32_t deviceId)
{
    BackendState& s = State();
    std::shared_lock<std::shared_mutex> lock(s.deviceLock);
    for (const DeviceRecord& d : s.devices)
        if (d.id == deviceId)
            return d.descriptor;
    return core::string();
}

bool IsDeviceRegistered(uint32_t deviceId)
{
    BackendState& s = State();
    std::shared_lock<std::shared_mutex> lock(s.deviceLock);
    return std::any_of(s.devices.begin(), s.devices.end(), [deviceId](const DeviceRecord& d) { return d.id == deviceId && !d.removed; });
}

// The pointer is fetched under the lock but IOCTL runs outside it, so a command may itself call
// functions that take the lock. Removed and unknown devices answer -1.
int64_t SendDeviceCommand(uint32_t deviceId, int32_t code, void* buffer, int32_t size)
{
    InputDeviceCallbacks* callbacks = nullptr;
    {
        BackendState& s = State();
        std::shared_lock<std::shared_mutex> lock(s.deviceLock);
        for (const DeviceRecord& d : s.devices)
            if (d.id == deviceId)
                callbacks = d.callbacks;
    }
    return callbacks != nullptr ? callbacks->IOCTL(code, buffer, size) : -1;
}

uint64_t DroppedEventCount()
{
    return State().dropped.load();
}
}
