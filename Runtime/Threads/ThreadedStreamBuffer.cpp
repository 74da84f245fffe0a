#include <algorithm>
#include <atomic>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
const int kSpinsBeforeSleep = 10000;
const int kMaxBackoffPauses = 32;

inline void SpinPauses(int count)
{
    for (int i = 0; i < count; ++i)
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }
}

// The sleep handshake needs a store-load barrier on both sides.  Where the
// kernel can put one on every thread of the process, the side going to sleep
// (rare, and about to make a system call anyway) pays for both, and
// publishing is a plain release store.  Thread sanitizers do not see the
// kernel's barrier, so they keep the symmetric form.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZERUZ_STREAM_SYMMETRIC_BARRIER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || !defined(__linux__)
#define ZERUZ_STREAM_SYMMETRIC_BARRIER 1
#endif

bool SleeperPaysForBarrier()
{
#if defined(ZERUZ_STREAM_SYMMETRIC_BARRIER)
    return false;
#else
    static const bool available = [] {
        long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0);
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
            return false;
        return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0;
    }();
    return available;
#endif
}

// A full barrier on every running thread of the process.
void ProcessWideBarrier()
{
#if !defined(ZERUZ_STREAM_SYMMETRIC_BARRIER)
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0);
#endif
}

uint32_t ClampDifference(uint32_t a, uint32_t b, uint32_t size)
{
    // a - b as a signed distance of less than one lap.
    int64_t d = static_cast<int32_t>(a - b);
    return static_cast<uint32_t>(std::clamp<int64_t>(d, 0, size));
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label) : m_Label(label)
{
    m_Buffer = nullptr;
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
    ThreadedStreamBuffer::ResetState();
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* externalBuffer, uint32_t size) : m_Label(kMemThread)
{
    m_Buffer = nullptr;
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
    ThreadedStreamBuffer::ResetState();
    m_Mode = kModeReadOnly;
    m_Reader.buffer = const_cast<char*>(static_cast<const char*>(externalBuffer));
    m_Reader.limit = size;
    m_Reader.size = size;
    m_PublishedWritePosition.store(size, std::memory_order_relaxed);
    m_LargestUnstreamedBlock = 0x7FFFFFFF;
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label) : m_Label(label)
{
    m_Buffer = nullptr;
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
    ThreadedStreamBuffer::ResetState();
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    if (m_Buffer != nullptr && m_OwnsBuffer)
        ZERUZ_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
    DestroySemaphores();
}

void ThreadedStreamBuffer::ResetState()
{
    // Only on a buffer that owns nothing yet (construction).
    m_Mode = kModeReadOnly;
    m_LargestUnstreamedBlock = 0;
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
    m_Reader.buffer = m_Writer.buffer = nullptr;
    m_Reader.position = m_Reader.limit = m_Reader.size = m_Reader.base = 0;
    m_Writer.position = m_Writer.limit = m_Writer.size = m_Writer.base = 0;
    m_Reader.otherWaiting.store(0, std::memory_order_relaxed);
    m_Writer.otherWaiting.store(0, std::memory_order_relaxed);
    m_PublishedReadPosition.store(0, std::memory_order_relaxed);
    m_PublishedWritePosition.store(0, std::memory_order_relaxed);
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
    m_ReaderWaitNotification = m_WriterWaitNotification = nullptr;
    m_ReaderPoll = nullptr;
    m_ReaderObserver.store(nullptr, std::memory_order_relaxed);
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    m_Mode = mode;
    m_PublishedReadPosition.store(0, std::memory_order_relaxed);
    m_PublishedWritePosition.store(0, std::memory_order_relaxed);
    m_Reader.position = m_Reader.limit = m_Reader.size = m_Reader.base = 0;
    m_Writer.position = m_Writer.limit = m_Writer.size = m_Writer.base = 0;
    m_Reader.otherWaiting.store(0, std::memory_order_relaxed);
    m_Writer.otherWaiting.store(0, std::memory_order_relaxed);
    if (size != 0)
    {
        m_Buffer = static_cast<char*>(ZERUZ_REALLOC_ALIGNED(m_Label, m_OwnsBuffer ? m_Buffer : nullptr, size, 64));
        m_OwnsBuffer = true;
        m_Reader.buffer = m_Writer.buffer = m_Buffer;
    }
    else
    {
        m_Reader.buffer = m_Writer.buffer = m_OwnsBuffer ? m_Buffer : nullptr;
    }
    m_Reader.size = m_Writer.size = m_Writer.limit = size;
    if (mode == kModeThreaded)
        CreateSemaphores();
    m_LargestUnstreamedBlock = (mode == kModeReadOnly || mode == kModeGrowable) ? 0x7FFFFFFF : static_cast<int32_t>(size / 2);
}

void ThreadedStreamBuffer::CreateSemaphores()
{
    if (m_WriterSemaphore == nullptr)
        m_WriterSemaphore = ZERUZ_NEW(Semaphore, kMemThread);
    if (m_ReaderSemaphore == nullptr)
        m_ReaderSemaphore = ZERUZ_NEW(Semaphore, kMemThread);
}

void ThreadedStreamBuffer::DestroySemaphores()
{
    ZERUZ_DELETE(m_WriterSemaphore, kMemThread);
    ZERUZ_DELETE(m_ReaderSemaphore, kMemThread);
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
}

uint32_t ThreadedStreamBuffer::WriteLimitFor(uint32_t publishedRead) const
{
    return ClampDifference(publishedRead + m_Reader.size, m_Writer.base, m_Writer.size);
}

uint32_t ThreadedStreamBuffer::ReadLimitFor(uint32_t publishedWrite) const
{
    return ClampDifference(publishedWrite, m_Reader.base, m_Reader.size);
}

// The flag test after publishing and the position test after setting a flag
// form a store-then-load pair on each side; one of the two sides must see the
// other, or a wake-up is lost.  Either both pairs are sequentially
// consistent, or the side setting its flag puts a barrier on every thread.
bool ThreadedStreamBuffer::SleeperPaysForBarrier() const
{
    return m_Mode == kModeThreaded && ::SleeperPaysForBarrier();
}

// Each order is a constant of its own branch: an order known only at run
// time compiles to the strongest one, a locked exchange that waits until every
// earlier store of the writer has reached the other core.
void ThreadedStreamBuffer::PublishWritePosition()
{
    const uint32_t position = m_Writer.position + m_Writer.base;
    if (SleeperPaysForBarrier())
        m_PublishedWritePosition.store(position, std::memory_order_release);
    else
        m_PublishedWritePosition.store(position, std::memory_order_seq_cst);
}

void ThreadedStreamBuffer::PublishReadPosition()
{
    const uint32_t position = m_Reader.position + m_Reader.base;
    if (SleeperPaysForBarrier())
        m_PublishedReadPosition.store(position, std::memory_order_release);
    else
        m_PublishedReadPosition.store(position, std::memory_order_seq_cst);
}

void ThreadedStreamBuffer::WakeReaderIfWaiting()
{
    // The sleeper's process-wide barrier orders the publish before this
    // load; the compiler must not move it either.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m_Writer.otherWaiting.load(std::memory_order_seq_cst) == 1)
        SendWriteSignal();
}

void ThreadedStreamBuffer::WakeWriterIfWaiting()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m_Reader.otherWaiting.load(std::memory_order_seq_cst) == 1)
        SendReadSignal();
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    int32_t expected = 1;
    if (m_Writer.otherWaiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    int32_t expected = 1;
    if (m_Reader.otherWaiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    PublishWritePosition();
    if (m_Mode == kModeThreaded)
        WakeReaderIfWaiting();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    PublishReadPosition();
    if (m_Mode == kModeThreaded)
        WakeWriterIfWaiting();
}

ThreadedStreamBuffer::BufferRange ThreadedStreamBuffer::HandleWriteOverflow(BufferRange range)
{
    if (m_Mode == kModeGrowable)
    {
        uint32_t newSize = std::max({ 2 * m_Writer.size, range.end, 4096u });
        m_Buffer = static_cast<char*>(ZERUZ_REALLOC_ALIGNED(m_Label, m_OwnsBuffer ? m_Buffer : nullptr, newSize, 64));
        m_OwnsBuffer = true;
        m_Writer.size = m_Reader.size = newSize;
        m_Writer.buffer = m_Reader.buffer = m_Buffer;
        m_Writer.limit = newSize;
        return range;
    }
    if (m_Mode != kModeThreaded || range.end - range.start > m_Writer.size)
    {
        // Nothing will ever free space: a read-only buffer, or a value larger
        // than the ring (those go through WriteStreamingData).
        FatalErrorMsg("ThreadedStreamBuffer: cannot write %u bytes", range.end - range.start);
        return range;
    }
    if (range.end > m_Writer.size)
    {
        range = BufferRange { 0, range.end - range.start };
        m_Writer.position = 0;
        m_Writer.base += m_Writer.size;
    }
    uint32_t seenRead = m_PublishedReadPosition.load(std::memory_order_acquire);
    m_Writer.limit = WriteLimitFor(seenRead);
    if (range.end > m_Writer.limit)
    {
        // Everything before this range is written: publish it, or a reader
        // waiting for it could never free the space this write waits for.
        PublishWritePosition();
        WakeReaderIfWaiting();
    }
    int spins = 0;
    while (range.end > m_Writer.limit)
    {
        if (spins < kSpinsBeforeSleep)
        {
            ++spins;
            seenRead = m_PublishedReadPosition.load(std::memory_order_acquire);
            m_Writer.limit = WriteLimitFor(seenRead);
            continue;
        }
        m_Reader.otherWaiting.store(1, std::memory_order_seq_cst);
        if (SleeperPaysForBarrier())
            ProcessWideBarrier();
        if (m_PublishedReadPosition.load(std::memory_order_seq_cst) != seenRead)
            SendReadSignal();  // takes the flag back and lets the wait pass
        // The reader may be asleep on data published before this point.
        WakeReaderIfWaiting();
        if (m_WriterWaitNotification)
            m_WriterWaitNotification(true);
        m_WriterSemaphore->WaitForSignal();
        if (m_WriterWaitNotification)
            m_WriterWaitNotification(false);
        seenRead = m_PublishedReadPosition.load(std::memory_order_acquire);
        m_Writer.limit = WriteLimitFor(seenRead);
    }
    return range;
}

ThreadedStreamBuffer::BufferRange ThreadedStreamBuffer::HandleReadOverflow(BufferRange range)
{
    if (m_Mode != kModeReadOnly && range.end > m_Reader.size)
    {
        range = BufferRange { 0, range.end - range.start };
        m_Reader.position = 0;
        m_Reader.base += m_Reader.size;
    }
    uint32_t seenWrite = m_PublishedWritePosition.load(std::memory_order_acquire);
    m_Reader.limit = ReadLimitFor(seenWrite);
    if (range.end > m_Reader.limit && m_Mode != kModeThreaded)
    {
        // Recorded data has an end; reading past it would read outside it.
        FatalErrorMsg("ThreadedStreamBuffer: read of %u bytes past the end of the data", range.end - range.start);
        return range;
    }
    if (range.end > m_Reader.limit)
    {
        // Release what was read before this range, or a writer waiting for
        // that space could never write what this read waits for.
        PublishReadPosition();
        WakeWriterIfWaiting();
    }
    int spins = 0;
    int backoff = 1;
    while (range.end > m_Reader.limit)
    {
        ReaderObserver observer = m_ReaderObserver.load(std::memory_order_acquire);
        if (observer)
            observer(this);
        if (m_ReaderPoll && m_ReaderPoll())
            spins = 0;
        if (spins < kSpinsBeforeSleep)
        {
            if (m_ReaderBatchBytes != 0)
            {
                // Looks at the writer's position less and less often, so
                // that the line stays with the writer between publishes.
                SpinPauses(backoff);
                spins += backoff;
                backoff = std::min(backoff * 2, kMaxBackoffPauses);
            }
            else
                ++spins;
        }
        else
        {
            m_Writer.otherWaiting.store(1, std::memory_order_seq_cst);
            if (SleeperPaysForBarrier())
                ProcessWideBarrier();
            if (m_PublishedWritePosition.load(std::memory_order_seq_cst) != seenWrite)
                SendWriteSignal();
            WakeWriterIfWaiting();
            if (m_ReaderWaitNotification)
                m_ReaderWaitNotification(true);
            if (observer)
                observer(this);
            m_ReaderSemaphore->WaitForSignal();
            if (observer)
                observer(this);
            if (m_ReaderWaitNotification)
                m_ReaderWaitNotification(false);
            spins = 0;
        }
        seenWrite = m_PublishedWritePosition.load(std::memory_order_acquire);
        m_Reader.limit = ReadLimitFor(seenWrite);
    }
    if (m_ReaderBatchBytes != 0 && m_Mode == kModeThreaded)
        WaitForReaderBatch(range, seenWrite);
    return range;
}

void ThreadedStreamBuffer::WaitForReaderBatch(BufferRange range, uint32_t seenWrite)
{
    // Bounded: a writer that stops short of the batch is read a few
    // microseconds later, and one that waits for space at once.
    const int kBatchPauses = 256;
    int backoff = 4;
    for (int paused = 0; paused < kBatchPauses; paused += backoff, backoff = std::min(backoff * 2, kMaxBackoffPauses))
    {
        if (m_Reader.limit - range.end >= m_ReaderBatchBytes || m_Reader.limit == m_Reader.size)
            return;
        if (m_Reader.otherWaiting.load(std::memory_order_relaxed) != 0)
            return;
        SpinPauses(backoff);
        uint32_t now = m_PublishedWritePosition.load(std::memory_order_acquire);
        if (now != seenWrite)
        {
            seenWrite = now;
            m_Reader.limit = ReadLimitFor(seenWrite);
        }
    }
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, int flag, uint32_t alignment, uint32_t chunkSize)
{
    WriteValue<int32_t>(static_cast<int32_t>(size));
    uint32_t a = std::max(alignment, 4u);
    const char* source = static_cast<const char*>(data);
    uint32_t left = size;
    while (left > 0)
    {
        uint32_t chunk = std::min(chunkSize, left);
        uint32_t start = m_Writer.position;
        if (alignment > 4)
            start = (start + alignment - 1) / alignment * alignment;
        BufferRange range { start, start + (chunk + a - 1) / a * a };
        if (range.end > m_Writer.limit)
            range = HandleWriteOverflow(range);
        memcpy(m_Writer.buffer + range.start, source, chunk);
        m_Writer.position = range.end;
        source += chunk;
        left -= chunk;
        PublishWritePosition();
        if (m_Mode == kModeThreaded)
        {
            if (flag == 1)
                SendWriteSignal();
            else
                WakeReaderIfWaiting();
        }
    }
    WriteSubmitData();
}

void ThreadedStreamBuffer::ReadStreamingData(void* data, uint32_t size, int flag, uint32_t alignment, uint32_t chunkSize)
{
    GetReadPointer(4);
    uint32_t a = std::max(alignment, 4u);
    char* destination = static_cast<char*>(data);
    uint32_t left = size;
    while (left > 0)
    {
        uint32_t chunk = std::min(chunkSize, left);
        uint32_t start = m_Reader.position;
        if (alignment > 4)
            start = (start + alignment - 1) / alignment * alignment;
        BufferRange range { start, start + (chunk + a - 1) / a * a };
        if (range.end > m_Reader.limit)
            range = HandleReadOverflow(range);
        if (destination != nullptr)
        {
            memcpy(destination, m_Reader.buffer + range.start, chunk);
            destination += chunk;
        }
        m_Reader.position = range.end;
        left -= chunk;
        PublishReadPosition();
        if (m_Mode == kModeThreaded)
        {
            if (flag == 1)
                SendReadSignal();
            else
                WakeWriterIfWaiting();
        }
    }
    ReadReleaseData();
}

void ThreadedStreamBuffer::ResetWriteData()
{
    m_Writer.position = 0;
    m_PublishedWritePosition.store(0, std::memory_order_release);
}

uint32_t ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Writer.size;
}
