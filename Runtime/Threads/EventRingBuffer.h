// A ring of length-prefixed messages written by any number of producers:
// space is reserved by compare-and-swap and messages become visible strictly
// in reservation order.  One consumer reads them.
#pragma once
#include <atomic>
#include <cstdint>

class EventRingBuffer
{
public:
    EventRingBuffer() = default;
    ~EventRingBuffer();
    EventRingBuffer(const EventRingBuffer&) = delete;
    EventRingBuffer& operator=(const EventRingBuffer&) = delete;

    // size must be a power of two of at least 8.
    void Initialize(uint32_t size);

    // The message header (an int32 payload length), or null when the ring has
    // no room for 4 + length rounded up to 4 bytes.
    int32_t* Reserve(uint32_t length);
    void CopyPayload(int32_t* message, const void* source, uint32_t offset, uint32_t length);
    void Commit(int32_t* message, const void* source, uint32_t offset, uint32_t length);

    // Consumer side: the oldest committed message or null; then release it.
    const int32_t* PeekMessage() const;
    void CopyOutPayload(const int32_t* message, void* destination, uint32_t offset, uint32_t length) const;
    void ReleaseMessage();

    uint32_t GetSize() const { return m_Size; }

private:
    static uint32_t MessageBytes(uint32_t length) { return 4 + ((length + 3u) & ~3u); }

    char* m_Buffer = nullptr;
    char* m_End = nullptr;
    uint32_t m_Size = 0;
    std::atomic<uint32_t> m_ReadOffset { 0 };
    std::atomic<uint32_t> m_CommitOffset { 0 };
    std::atomic<uint32_t> m_ReserveOffset { 0 };
};
