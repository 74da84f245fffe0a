// A single-owner ring of variable-sized entries: freed in any order, their
// space comes back in allocation order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

class UploadRingBuffer
{
public:
    static constexpr uint16_t kMagic = 0xABCD;

    UploadRingBuffer(uint32_t capacity, MemLabelId label);
    ~UploadRingBuffer();
    UploadRingBuffer(const UploadRingBuffer&) = delete;
    UploadRingBuffer& operator=(const UploadRingBuffer&) = delete;

    void* Allocate(uint32_t size);
    void Free(void* p);
    void Reclaim(bool force);
    bool IsEmpty();

    uint32_t GetCapacity() const { return m_Capacity; }
    // Byte offset of an entry's payload from the start of the ring storage.
    size_t OffsetOf(const void* p) const { return static_cast<const uint8_t*>(p) - m_Buffer; }

private:
    struct Header
    {
        uint16_t magic;
        uint8_t freed;
        uint8_t wrap;
        uint32_t size;
    };
    static_assert(sizeof(Header) == 8);

    uint8_t* m_Head = nullptr;
    uint8_t* m_Tail = nullptr;
    uint8_t* m_Buffer;
    uint32_t m_Capacity;
    MemLabelId m_Label;
};
