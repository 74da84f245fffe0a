// The ring of recent ordinary log messages that every exception report
// carries.  Safe from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/CrashReporting/CrashReport.h"
#include "Runtime/Threads/Mutex.h"

class CrashReportLogBuffer
{
public:
    static constexpr uint32_t kDefaultSlots = 10;
    static constexpr uint32_t kMaxSlots = 50;

    CrashReportLogBuffer();

    // Nothing without slots; else the message takes the next slot,
    // overwriting the oldest once every slot is used.
    void Add(const char* message, uint64_t timestamp, int32_t frame, int32_t type);
    // The messages held, oldest first.
    std::vector<CrashReportLogEntry> GetOrdered();
    // n slots (at most kMaxSlots) keeping the newest messages that fit,
    // oldest first, the next message going after them.
    void Resize(uint32_t n);
    // Read without the lock: the log path asks before every message.
    uint32_t GetSlotCount() const { return m_SlotCount.load(std::memory_order_relaxed); }

private:
    std::vector<CrashReportLogEntry> GetOrderedLocked() const;

    bool m_Wrapped = false;
    uint32_t m_Next = 0;
    std::vector<CrashReportLogEntry> m_Slots;
    Mutex m_Lock;
    std::atomic<uint32_t> m_SlotCount{kDefaultSlots};
};

// Resizes the buffer unless the size is above kMaxSlots; then the buffer is
// left as it is and `error` holds the refusal ("logBufferSize must be less
// than or equal to 50").
bool SetCrashReportLogBufferSize(CrashReportLogBuffer& buffer, uint32_t size, core::string& error);
