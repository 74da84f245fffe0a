#include "Runtime/Serialize/BlobWriter.h"

namespace
{
uint64_t RoundUp(uint64_t value, size_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}
} // namespace

BlobWriter::BlobWriter(std::vector<uint8_t>& data, int targetPlatform, uint32_t flags)
    : m_Flags(flags), m_Data(data), m_TargetPlatform(targetPlatform),
      m_WideOffsets(targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25)
{
}

void BlobWriter::TransferValue(const void* bytes, size_t size, size_t alignment)
{
    bool pushed = false;
    if (m_StartsBlock || m_Frames.empty())
    {
        const uint64_t start = RoundUp(m_Data.size(), alignment);
        m_Data.resize(static_cast<size_t>(start));
        m_Frames.push_back({start, 0});
        m_Data.resize(static_cast<size_t>(start + size), 0);
        m_StartsBlock = false;
        pushed = true;
    }
    Frame& top = m_Frames.back();
    const uint64_t at = top.start + top.written;
    if (m_Data.size() < at + size)
        m_Data.resize(static_cast<size_t>(at + size), 0);
    std::memcpy(m_Data.data() + at, bytes, size);
    top.written += size;
    if (pushed)
        m_Frames.pop_back();
}

void BlobWriter::WriteOffset(uint64_t at, int64_t offset)
{
    const size_t width = m_WideOffsets ? 8 : 4;
    if (m_Data.size() < at + width)
        m_Data.resize(static_cast<size_t>(at + width), 0);
    if (m_WideOffsets)
        std::memcpy(m_Data.data() + at, &offset, 8);
    else
    {
        const int32_t narrow = static_cast<int32_t>(offset);
        std::memcpy(m_Data.data() + at, &narrow, 4);
    }
}

void BlobWriter::TransferOffsetPtr(bool hasTarget, size_t alignment, BlobOffsetPtrInfo* info)
{
    const size_t width = m_WideOffsets ? 8 : 4;
    // The field is a value of the enclosing area; without one it starts its
    // own.
    bool pushed = false;
    if (m_Frames.empty() || m_StartsBlock)
    {
        const uint64_t start = RoundUp(m_Data.size(), width);
        m_Data.resize(static_cast<size_t>(start + width), 0);
        m_Frames.push_back({start, 0});
        pushed = true;
    }
    Frame& top = m_Frames.back();
    const uint64_t field = top.start + top.written;
    top.written += width;
    if (m_Data.size() < field + width)
        m_Data.resize(static_cast<size_t>(field + width), 0);
    const uint64_t target = RoundUp(m_Data.size(), alignment);
    WriteOffset(field, hasTarget ? static_cast<int64_t>(target - field) : 0);
    if (info != nullptr)
        *info = hasTarget ? BlobOffsetPtrInfo{field, target, m_Data.size()} : BlobOffsetPtrInfo{0xFFFFF, 0xFFFFF, 0xFFFFF};
    if (pushed)
        m_Frames.pop_back();
    m_StartsBlock = hasTarget;
}

void BlobWriter::ReduceCopy(const BlobOffsetPtrInfo& info, size_t alignment)
{
    if (!m_ReduceCopy || info.targetPosition == 0xFFFFF || info.targetPosition >= m_Data.size())
        return;
    const uint64_t length = m_Data.size() - info.targetPosition;
    const size_t step = alignment == 0 ? 1 : alignment;
    for (uint64_t s = 0; s + length <= info.targetPosition; s += step)
    {
        if (std::memcmp(m_Data.data() + s, m_Data.data() + info.targetPosition, static_cast<size_t>(length)) == 0)
        {
            WriteOffset(info.fieldPosition, static_cast<int64_t>(s) - static_cast<int64_t>(info.fieldPosition));
            m_Data.resize(static_cast<size_t>(info.lengthBeforeTarget));
            return;
        }
    }
}
