// A single-producer single-consumer byte stream over a ring (threaded mode),
// a growable recording buffer, or a read-only view of recorded bytes.  Both
// sides spin before they sleep on their semaphore; blocks larger than the
// ring pass through it in chunks.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemLabel.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    struct BufferRange
    {
        uint32_t start;
        uint32_t end;
    };

    typedef void (*WaitNotification)(bool waiting);
    typedef bool (*ReaderPoll)();
    typedef void (*ReaderObserver)(ThreadedStreamBuffer* buffer);

    ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label);
    ThreadedStreamBuffer(const void* externalBuffer, uint32_t size);
    explicit ThreadedStreamBuffer(MemLabelId label);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);
    void CreateSemaphores();
    void DestroySemaphores();

    virtual void SendWriteSignal();
    virtual void ResetState();
    virtual BufferRange HandleReadOverflow(BufferRange range);
    virtual BufferRange HandleWriteOverflow(BufferRange range);
    void SendReadSignal();

    void WriteStreamingData(const void* data, uint32_t size, int flag = 0, uint32_t alignment = 4, uint32_t chunkSize = 4096);
    void ReadStreamingData(void* data, uint32_t size, int flag = 0, uint32_t alignment = 4, uint32_t chunkSize = 4096);

    void ResetWriteData();
    uint32_t GetCurrentSize() const;
    const char* GetReadDataPointer() const { return m_Reader.buffer; }
    Mode GetMode() const { return m_Mode; }
    int32_t GetLargestUnstreamedBlock() const { return m_LargestUnstreamedBlock; }

    void SetReaderWaitNotification(WaitNotification f) { m_ReaderWaitNotification = f; }
    void SetWriterWaitNotification(WaitNotification f) { m_WriterWaitNotification = f; }
    void SetReaderPoll(ReaderPoll f) { m_ReaderPoll = f; }
    // A reader that has caught up waits briefly, awake, until the writer is
    // this many bytes ahead, so that it does not read lines the writer is
    // still filling; 0 reads whatever is published at once.
    void SetReaderBatchBytes(uint32_t bytes) { m_ReaderBatchBytes = bytes; }
    void SetReaderObserver(ReaderObserver f) { m_ReaderObserver.store(f, std::memory_order_release); }

    // Client protocol: values start at multiples of 4 bytes.  A side that
    // must wait for the other publishes what it has written (or releases what
    // it has read) first, so a pointer from GetReadPointer is valid only
    // until the next read.
    void* GetWritePointer(uint32_t size)
    {
        BufferRange range { m_Writer.position, m_Writer.position + RoundUp4(size) };
        if (range.end > m_Writer.limit)
            range = HandleWriteOverflow(range);
        m_Writer.position = range.end;
        return m_Writer.buffer + range.start;
    }
    // The same with the start first raised to a power-of-two boundary; a
    // value that would pass the ring's end goes whole to offset 0.
    void* GetWritePointer(uint32_t size, uint32_t alignment)
    {
        uint32_t start = (m_Writer.position + alignment - 1) & ~(alignment - 1);
        BufferRange range { start, start + RoundUp4(size) };
        if (range.end > m_Writer.limit)
            range = HandleWriteOverflow(range);
        m_Writer.position = range.end;
        return m_Writer.buffer + range.start;
    }
    template<class T>
    void WriteValue(const T& value)
    {
        memcpy(GetWritePointer(sizeof(T)), &value, sizeof(T));
    }
    // Publishes what was written so far and wakes a sleeping reader.
    void WriteSubmitData();

    const void* GetReadPointer(uint32_t size)
    {
        BufferRange range { m_Reader.position, m_Reader.position + RoundUp4(size) };
        if (range.end > m_Reader.limit)
            range = HandleReadOverflow(range);
        m_Reader.position = range.end;
        return m_Reader.buffer + range.start;
    }
    const void* GetReadPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t start = (m_Reader.position + alignment - 1) & ~(alignment - 1);
        BufferRange range { start, start + RoundUp4(size) };
        if (range.end > m_Reader.limit)
            range = HandleReadOverflow(range);
        m_Reader.position = range.end;
        return m_Reader.buffer + range.start;
    }
    template<class T>
    T ReadValue()
    {
        T value;
        memcpy(&value, GetReadPointer(sizeof(T)), sizeof(T));
        return value;
    }
    // Releases what was read so far and wakes a sleeping writer.
    void ReadReleaseData();

    // Offsets inside the buffer, and the cumulative counts each side has
    // published (for the command stream's users and their tests).
    uint32_t GetWritePosition() const { return m_Writer.position; }
    uint32_t GetReadPosition() const { return m_Reader.position; }
    uint32_t GetPublishedWriteCount() const { return m_PublishedWritePosition.load(std::memory_order_acquire); }
    uint32_t GetPublishedReadCount() const { return m_PublishedReadPosition.load(std::memory_order_acquire); }
    uint32_t GetCapacity() const { return m_Writer.size; }
    // The most one read can take in one piece: the ring, or the recorded data.
    uint32_t GetReadCapacity() const { return m_Reader.size; }

private:
    static uint32_t RoundUp4(uint32_t n) { return (n + 3u) & ~3u; }
    uint32_t WriteLimitFor(uint32_t publishedRead) const;
    uint32_t ReadLimitFor(uint32_t publishedWrite) const;
    void PublishWritePosition();
    void PublishReadPosition();
    void WakeReaderIfWaiting();
    void WakeWriterIfWaiting();
    bool SleeperPaysForBarrier() const;
    void WaitForReaderBatch(BufferRange range, uint32_t seenWrite);

    // Positions and bases count bytes modulo 2^32; only differences of less
    // than one lap are ever compared, so long-running streams wrap safely.
    struct Side
    {
        char* buffer = nullptr;
        uint32_t position = 0;
        uint32_t limit = 0;
        uint32_t size = 0;
        uint32_t base = 0;
        // Set by the other side before it sleeps; cleared by compare-and-swap.
        std::atomic<int32_t> otherWaiting { 0 };
    };

    Mode m_Mode;
    int32_t m_LargestUnstreamedBlock;
    char* m_Buffer;
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    alignas(64) std::atomic<uint32_t> m_PublishedReadPosition;
    alignas(64) std::atomic<uint32_t> m_PublishedWritePosition;
    alignas(64) Side m_Reader;  // otherWaiting: the writer sleeps
    alignas(64) Side m_Writer;  // otherWaiting: the reader sleeps
    alignas(64) WaitNotification m_ReaderWaitNotification;
    WaitNotification m_WriterWaitNotification;
    ReaderPoll m_ReaderPoll;
    uint32_t m_ReaderBatchBytes = 0;
    std::atomic<ReaderObserver> m_ReaderObserver;
};
