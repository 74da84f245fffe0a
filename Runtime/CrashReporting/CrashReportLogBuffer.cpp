/*
 * Keeps the latest log lines for a crash report in a ring of reusable slots. Add writes at m_Next
 * and, once the ring has wrapped, replaces the oldest line; GetOrdered copies the slots out oldest
 * first. Resize rebuilds the ring from that order, and all of them work under m_Lock.
 */
#include "Runtime/CrashReporting/CrashReportLogBuffer.h"

#include <algorithm>
#include <cstdio>

CrashReportLogBuffer::CrashReportLogBuffer() : m_Slots(kDefaultSlots) {}

void CrashReportLogBuffer::Add(const char* message, uint64_t timestamp, int32_t frame, int32_t type)
{
    Mutex::AutoLock lock(m_Lock);
    // A ring of size zero drops the line; without this check the slot access below would be out of
    // range.
    if (m_Slots.empty())
        return;
    CrashReportLogEntry& slot = m_Slots[m_Next];
    // A report carries at most the first 1024 bytes of each message.  The
    // slot's string keeps its storage from the line it held before, so a
    // line costs no allocation once the ring has come round.
    slot.message.assign(message, CutUtf8Length(message, CrashReport::kMaxMessageBytes));
    slot.ts = timestamp;
    slot.frame = static_cast<uint32_t>(frame);
    slot.type = type;
    if (++m_Next == m_Slots.size())
    {
        m_Next = 0;
        m_Wrapped = true;
    }
}

// The caller must hold m_Lock. With three slots and four lines added, m_Next is 1 and the order is
// slots 1, 2, 0. Before the first wrap, m_Next is also the number of lines held.
std::vector<CrashReportLogEntry> CrashReportLogBuffer::GetOrderedLocked() const
{
    std::vector<CrashReportLogEntry> ordered;
    if (m_Wrapped)
        ordered.insert(ordered.end(), m_Slots.begin() + m_Next, m_Slots.end());
    ordered.insert(ordered.end(), m_Slots.begin(), m_Slots.begin() + m_Next);
    return ordered;
}

std::vector<CrashReportLogEntry> CrashReportLogBuffer::GetOrdered()
{
    Mutex::AutoLock lock(m_Lock);
    return GetOrderedLocked();
}

void CrashReportLogBuffer::Resize(uint32_t n)
{
    Mutex::AutoLock lock(m_Lock);
    if (n == m_Slots.size())
        return;
    std::vector<CrashReportLogEntry> ordered = GetOrderedLocked();
    const size_t m = std::min<uint32_t>(n, kMaxSlots);
    const size_t kept = std::min(m, ordered.size());
    std::vector<CrashReportLogEntry> slots(m);
    // The newest lines survive: shrinking five lines to three slots copies the last three.
    std::copy(ordered.end() - static_cast<std::ptrdiff_t>(kept), ordered.end(), slots.begin());
    m_Slots.swap(slots);
    m_SlotCount.store(static_cast<uint32_t>(m), std::memory_order_relaxed);
    // A full ring continues at slot 0, its oldest line. Five lines in eight slots continue at 5,
    // unwrapped; zero slots give 0 and unwrapped.
    m_Next = kept == m ? 0 : static_cast<uint32_t>(kept);
    m_Wrapped = m > 0 && kept == m;
}


bool SetCrashReportLogBufferSize(CrashReportLogBuffer& buffer, uint32_t size, core::string& error)
{
    // Refuses an excessive size and leaves the buffer as it was, whereas Resize alone would clamp
    // it. On success error is not touched.
    if (size > CrashReportLogBuffer::kMaxSlots)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "logBufferSize must be less than or equal to %d", static_cast<int>(CrashReportLogBuffer::kMaxSlots));
        error = text;
        return false;
    }
    buffer.Resize(size);
    return true;
}
