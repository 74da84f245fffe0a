// Builds a read-only block whose internal pointers are offsets from the
// pointer field to its target: the constant data of the animation runtime.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

struct BlobOffsetPtrInfo
{
    uint64_t fieldPosition;
    uint64_t targetPosition;
    uint64_t lengthBeforeTarget;
};

class BlobWriter
{
public:
    BlobWriter(std::vector<uint8_t>& data, int targetPlatform = -2, uint32_t flags = 0);

    bool UsesWideOffsets() const { return m_WideOffsets; }
    void SetReduceCopy(bool on) { m_ReduceCopy = on; }
    uint32_t GetFlags() const { return m_Flags; }
    int GetTargetPlatform() const { return m_TargetPlatform; }

    // One value of n bytes and alignment a (basic values, fixed records).
    void TransferValue(const void* bytes, size_t size, size_t alignment);
    template<class T>
    void Transfer(const T& value) { TransferValue(&value, sizeof(T), alignof(T)); }
    // The pointer field; its target must be transferred next.
    void TransferOffsetPtr(bool hasTarget, size_t alignment, BlobOffsetPtrInfo* info = nullptr);
    // After a target was written: share an identical earlier copy.
    void ReduceCopy(const BlobOffsetPtrInfo& info, size_t alignment);

private:
    struct Frame
    {
        uint64_t start;
        uint64_t written;
    };
    void WriteOffset(uint64_t at, int64_t offset);

    uint32_t m_Flags;
    std::vector<uint8_t>& m_Data;
    int m_TargetPlatform;
    bool m_StartsBlock = true;
    bool m_ReduceCopy = false;
    bool m_WideOffsets;
    std::deque<Frame> m_Frames;
};
