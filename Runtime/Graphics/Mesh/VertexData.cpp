/*
 * Keeps a mesh's vertices as a table of channels interleaved in up to four streams of one buffer,
 * and lays them out, converts, resizes, fills and serializes them. The copying constructors and
 * Resize place channels with LayoutChannels, which ends in UpdateStreams; that derives strides,
 * stream offsets and the total size from the channel table, and the buffer is allocated from that
 * size. Bytes are copied directly while the layout is unchanged and converted channel by channel
 * otherwise. Loading derives the layout the same way but checks it, and the stored size, before
 * any bytes are read into the buffer.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"

const uint8_t kVertexFormatSize[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

// One entry per channel, in channel order. Legacy masks store no formats and take them from here,
// so changing an entry also changes how that old data is read.
const ChannelFormat kDefaultChannelFormats[kVertexChannelCount] = {
    {kVertexFormatFloat, 3},
    {kVertexFormatFloat, 3},
    {kVertexFormatFloat, 4},
    {kVertexFormatUNorm8Color, 4},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 4},
    {kVertexFormatUInt32, 4},
};

// The stored channel record: four bytes, each "UInt8"; the dimension byte is
// kept whole.
template<>
struct SerializeTraits<ChannelInfo>
{
    static const char* GetTypeString() { return "ChannelInfo"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};

namespace
{
// Allocated behind the data but not counted in m_DataSize: a 16-byte load that starts at the last
// data byte still stays inside the allocation.
constexpr size_t kVertexBufferPadding = 16;
constexpr size_t kVertexBufferAlignment = 32;

bool IsChannelPresent(const ChannelInfo& c)
{
    return c.IsValid();
}
} // namespace

StreamsLayout DefaultStreamsLayout()
{
    StreamsLayout layout;
    // The high nibble, the stream, stays 0, so this puts all channels into stream 0 in channel
    // order.
    for (int i = 0; i < kVertexChannelCount; ++i)
        layout.entries[i] = static_cast<uint8_t>(i);
    return layout;
}

uint8_t* AllocateVertexBuffer(uint64_t dataSize)
{
    // No data means no buffer, not one of padding alone; callers test for null before they copy.
    if (dataSize == 0)
        return nullptr;
    const size_t size = static_cast<size_t>(dataSize) + kVertexBufferPadding;
    uint8_t* p = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(kMemVertexData, size, kVertexBufferAlignment));
    // The zeros are relied on: channels and vertices that a later conversion does not fill read as
    // zero.
    std::memset(p, 0, size);
    return p;
}

uint8_t* ReallocateVertexBuffer(uint8_t* buffer, uint64_t oldSize, uint64_t newSize)
{
    if (buffer != nullptr && oldSize == newSize)
        return buffer;
    const size_t size = static_cast<size_t>(newSize) + kVertexBufferPadding;
    uint8_t* p = static_cast<uint8_t*>(ZERUZ_REALLOC_ALIGNED(kMemVertexData, buffer, size, kVertexBufferAlignment));
    // Everything behind the kept bytes is cleared, the padding included. Growing from 100 to 160
    // bytes allocates 176 and zeroes 100 to 175; shrinking from 160 to 100 allocates 116 and
    // zeroes 100 to 115. A null buffer keeps nothing, whatever oldSize says.
    const size_t kept = buffer != nullptr ? static_cast<size_t>(std::min(oldSize, newSize)) : 0;
    std::memset(p + kept, 0, size - kept);
    return p;
}

void FreeVertexBuffer(uint8_t* buffer)
{
    if (buffer != nullptr)
        ZERUZ_FREE(kMemVertexData, buffer);
}

// ---------------------------------------------------------------------------
// Construction and layout

VertexData::VertexData() = default;

VertexData::VertexData(MemLabelId label, const VertexData& source, uint32_t channelMask, const StreamsLayout& layout,
    const ChannelFormat* formats)
    : VertexData()
{
    m_Label = label;
    // Has to run before LayoutChannels, which replaces only the low nibble of a dimension and
    // sizes the channel from the finished record.
    KeepWideDimensions(source, channelMask);
    LayoutChannels(source.m_VertexCount, channelMask, 0, layout, formats);
    m_Data = AllocateVertexBuffer(m_DataSize);
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    // A plain copy needs equal bytes and equal places. A loaded source can hold more bytes than
    // its layout needs; the sizes then differ and the vertices are converted. Requested channels
    // that the source lacks stay zero.
    if (m_DataSize == source.m_DataSize && m_CurrentChannels == source.m_CurrentChannels && SameLayout(source))
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else
        ConvertVertexData(m_VertexCount, channelMask & source.m_CurrentChannels, source, source.m_Data, *this, m_Data);
}

VertexData::VertexData(MemLabelId label, const VertexData& source, uint32_t channelMask)
    : VertexData()
{
    // Keeps the source's streams, channel order and formats. Channels left out by channelMask take
    // no room, so the remaining ones close up and may get smaller offsets.
    const StreamsLayout layout = source.GetStreamsLayout();
    ChannelFormat formats[kVertexChannelCount];
    source.GetChannelFormats(formats);
    m_Label = label;
    KeepWideDimensions(source, channelMask);
    LayoutChannels(source.m_VertexCount, channelMask, 0, layout, formats);
    m_Data = AllocateVertexBuffer(m_DataSize);
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    // Equal sizes with different layouts would copy bytes to the wrong
    // places, so the layouts must agree as well.
    if (m_DataSize == source.m_DataSize && SameLayout(source))
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else
        ConvertVertexData(m_VertexCount, channelMask & source.m_CurrentChannels, source, source.m_Data, *this, m_Data);
}

void VertexData::KeepWideDimensions(const VertexData& source, uint32_t channelMask)
{
    // The device fallback's dimensions (high nibbles) travel with the
    // channels into the new layout.
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if ((channelMask >> i) & 1u)
            m_Channels[i].dimension = static_cast<uint8_t>(source.m_Channels[i].dimension & 0xF0);
    }
}

VertexData::~VertexData()
{
    FreeVertexBuffer(m_Data);
}

// Sets the derived fields directly instead of through UpdateStreams and leaves the other channel
// and stream records alone, so it expects an object without channels. No buffer is made here;
// AllocateData does that from the new size. Three floats for 100 vertices give a stride of 12 and
// 1200 bytes.
void VertexData::InitSingleChannel(uint32_t vertexCount, int channel, ChannelFormat format)
{
    m_VertexCount = vertexCount;
    m_VertexSize = GetVertexFormatSize(format.format) * (format.dimension & 15u);
    m_DataSize = uint64_t(vertexCount) * m_VertexSize;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = m_CurrentChannels;
    m_Streams[0].stride = m_VertexSize;
    m_Channels[channel].format = format.format;
    m_Channels[channel].dimension = static_cast<uint8_t>((m_Channels[channel].dimension & 0xF0) | (format.dimension & 15u));
    m_BatchingLayout = IsBatchableVertexLayout(*this);
}

// Rebuilds all that depends on the channel table and the vertex count, so it has to run after
// either changes. It moves no vertex bytes: the buffer still has the old arrangement until the
// caller converts or replaces it.
void VertexData::UpdateStreams()
{
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    for (StreamInfo& s : m_Streams)
        s = StreamInfo();
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& c = m_Channels[i];
        if (!IsChannelPresent(c))
            continue;
        const uint32_t bytes = ChannelByteSize(c);
        m_VertexSize += bytes;
        m_CurrentChannels |= 1u << i;
        // Stored channel records pass through here before IsLayoutSound has seen them; the mask
        // keeps an out-of-range stream number inside the array until that check rejects it.
        StreamInfo& s = m_Streams[c.stream & 3];
        s.channelMask |= 1u << i;
        s.stride += bytes;
    }
    uint64_t position = 0;
    for (StreamInfo& s : m_Streams)
    {
        if (s.stride == 0)
            continue;
        // Each used stream starts on a multiple of 16. Three vertices of 12 bytes end at 36, so
        // the next stream starts at 48. The end of the last stream is not rounded up.
        position = (position + 15) & ~uint64_t(15);
        s.offset = static_cast<uint32_t>(position);
        position += uint64_t(s.stride) * m_VertexCount;
    }
    m_DataSize = position;
    // Comes last because the test reads the channel state rebuilt above.
    m_BatchingLayout = IsBatchableVertexLayout(*this);
}

void VertexData::LayoutChannels(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const StreamsLayout& layout,
    const ChannelFormat* formats)
{
    m_VertexCount = vertexCount;
    // addMask wins over removeMask: a channel in both stays present, but its record is reset
    // first, so it also loses its high nibble.
    m_CurrentChannels = (addMask | (m_CurrentChannels & ~removeMask)) & kVertexChannelMaskAll;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if ((removeMask >> i) & 1u)
            m_Channels[i] = ChannelInfo();
    }
    uint32_t running[kMaxVertexStreams] = {};
    uint32_t placed = 0;
    // The order of the entries decides the offsets within each stream. The loop ends as soon as
    // all current channels are placed; entries for absent channels are passed over.
    for (int k = 0; k < kVertexChannelCount && placed != m_CurrentChannels; ++k)
    {
        const uint8_t e = layout.entries[k];
        // The low nibble is the channel and the high nibble the stream: 0x14 puts channel 4 into
        // stream 1.
        const int channel = e & 15;
        const int stream = e >> 4;
        if (channel >= kVertexChannelCount || stream >= kMaxVertexStreams)
            continue;
        const uint32_t bit = 1u << channel;
        // A channel listed twice keeps its first place; placing it again would count its bytes
        // twice in the running offset.
        if ((m_CurrentChannels & bit) == 0 || (placed & bit) != 0)
            continue;
        ChannelInfo& c = m_Channels[channel];
        c.stream = static_cast<uint8_t>(stream);
        // Channels outside addMask are moved as well, keeping only their format. Existing vertex
        // bytes therefore no longer match the table, which is why Resize holds on to the old one.
        c.offset = static_cast<uint8_t>(running[stream]);
        // The only use of formats: entries outside addMask are not read.
        if (addMask & bit)
        {
            c.format = formats[channel].format;
            c.dimension = static_cast<uint8_t>((c.dimension & 0xF0) | (formats[channel].dimension & 15u));
        }
        running[stream] += ChannelByteSize(c);
        placed |= bit;
    }
    UpdateStreams();
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const StreamsLayout& layout,
    const ChannelFormat* formats)
{
    // LayoutChannels overwrites the tables in place, while the conversion further down still needs
    // the old ones to find the old bytes.
    ChannelInfo oldChannels[kVertexChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint64_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;

    LayoutChannels(vertexCount, addMask, removeMask, layout, formats);
    if (vertexCount == 0)
    {
        // The layout stays in place without a buffer, so a later Resize can bring vertices back
        // with the same channels.
        FreeVertexBuffer(m_Data);
        m_Data = nullptr;
        return;
    }
    // The stream records hold offsets that depend on the vertex count. One stream always starts at
    // 0 and can grow in place; behind a 12-byte stream, going from 3 to 5 vertices moves the
    // second stream from 48 to 64, so the data has to be converted.
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = ReallocateVertexBuffer(oldData, oldSize, m_DataSize);
        return;
    }
    m_Data = AllocateVertexBuffer(m_DataSize);
    if (oldData != nullptr)
    {
        // Only vertices and channels that exist on both sides are converted; the rest keeps the
        // zeros of the new buffer. The old buffer is freed after this, since it is the source.
        if (m_Data != nullptr)
            ConvertVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData,
                m_Streams, m_Channels, m_Data);
        FreeVertexBuffer(oldData);
    }
}

StreamsLayout VertexData::GetStreamsLayout() const
{
    StreamsLayout layout;
    if (AreChannelOffsetsOrdered())
    {
        // When offsets already rise with the channel number, channel order reproduces the layout
        // and no sort is needed.
        for (int i = 0; i < kVertexChannelCount; ++i)
            layout.entries[i] = static_cast<uint8_t>((m_Channels[i].stream << 4) | i);
        return layout;
    }
    uint32_t keys[kVertexChannelCount];
    int count = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& c = m_Channels[i];
        // Stream, offset and channel from high to low bits make a plain integer sort order by
        // stream, then by offset, then by channel. Channel 4 at offset 12 of stream 1 becomes
        // 0x01000C04 and leaves the loop below as entry 0x14.
        if (IsChannelPresent(c))
            keys[count++] = (uint32_t(c.stream) << 24) | (uint32_t(c.offset) << 8) | uint32_t(i);
    }
    std::sort(keys, keys + count);
    int k = 0;
    for (int j = 0; j < count; ++j)
        layout.entries[k++] = static_cast<uint8_t>(((keys[j] >> 24) << 4) | (keys[j] & 0xFF));
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        // Absent channels follow in stream 0, so that the layout also has a place for a channel
        // that a caller adds through it.
        if (!IsChannelPresent(m_Channels[i]))
            layout.entries[k++] = static_cast<uint8_t>(i);
    }
    return layout;
}

void VertexData::GetChannelFormats(ChannelFormat out[kVertexChannelCount]) const
{
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        out[i].format = m_Channels[i].format;
        out[i].dimension = static_cast<uint8_t>(m_Channels[i].dimension & 15u);
    }
}

bool VertexData::AreChannelOffsetsOrdered() const
{
    // Starts below any offset, so a first channel at 0 passes. The comparison rejects only a
    // falling offset; equal ones are accepted.
    int last[kMaxVertexStreams] = {-1, -1, -1, -1};
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& c = m_Channels[i];
        if (!IsChannelPresent(c))
            continue;
        int& previous = last[c.stream & 3];
        if (int(c.offset) < previous)
            return false;
        previous = c.offset;
    }
    return true;
}

bool VertexData::SameLayout(const VertexData& other) const
{
    // Also compares the high nibbles of the dimensions and the stream offsets, so equal channels
    // with different vertex counts can still differ.
    return std::memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0 && std::memcmp(m_Streams, other.m_Streams, sizeof(m_Streams)) == 0;
}

void VertexData::CopyLayout(const VertexData& source)
{
    if (&source == this)
        return;
    // The buffer is left as it is although count and size now describe the source, so it must be
    // replaced, as AllocateData does, before vertices are accessed.
    std::memcpy(m_Channels, source.m_Channels, sizeof(m_Channels));
    std::memcpy(m_Streams, source.m_Streams, sizeof(m_Streams));
    m_VertexSize = source.m_VertexSize;
    m_CurrentChannels = source.m_CurrentChannels;
    m_VertexCount = source.m_VertexCount;
    m_DataSize = source.m_DataSize;
    m_BatchingLayout = source.m_BatchingLayout;
    m_Label = source.m_Label;
}

void VertexData::FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    // Added in 64 bits so that a large first vertex plus count cannot wrap to a small end; the
    // range is then cut to the vertices that exist.
    const uint64_t end = uint64_t(firstVertex) + vertexCount;
    const uint64_t last = std::min<uint64_t>(end, m_VertexCount);
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (((channelMask & m_CurrentChannels) >> i & 1u) == 0)
            continue;
        const ChannelInfo& c = m_Channels[i];
        const StreamInfo& s = m_Streams[c.stream & 3];
        const uint32_t bytes = ChannelByteSize(c);
        // The value is set byte by byte, whatever the format. For the default colour of four
        // one-byte components it gives 255 in each, opaque white.
        const int value = i == kVertexChannelColor ? 0xFF : 0;
        for (uint64_t v = firstVertex; v < last; ++v)
            std::memset(m_Data + s.offset + v * s.stride + c.offset, value, bytes);
    }
}

void VertexData::ByteSwapFloatChannels()
{
    if (m_Data == nullptr)
        return;
    for (const StreamInfo& s : m_Streams)
    {
        if (s.stride == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* p = m_Data + s.offset + uint64_t(v) * s.stride;
            // The pointer moves by channel sizes in channel order and c.offset is not used, so
            // this relies on streams packed in that order. Channels that are not swapped must
            // still be stepped over.
            for (int i = 0; i < kVertexChannelCount; ++i)
            {
                if (((s.channelMask >> i) & 1u) == 0)
                    continue;
                const ChannelInfo& c = m_Channels[i];
                const uint32_t size = GetVertexFormatSize(c.format);
                const uint32_t dim = c.dimension & 15u;
                if (c.format == kVertexFormatFloat || c.format == kVertexFormatFloat16)
                {
                    // Reverses the bytes within each component and leaves the order of components
                    // alone, so a second call restores the data.
                    for (uint32_t k = 0; k < dim; ++k)
                        std::reverse(p + k * size, p + (k + 1) * size);
                }
                p += size * dim;
            }
        }
    }
}

void VertexData::Deallocate()
{
    FreeVertexBuffer(m_Data);
    // Null keeps the destructor or a second call from freeing the buffer again. Layout and
    // m_DataSize remain, so AllocateData can follow.
    m_Data = nullptr;
}

void VertexData::AllocateData()
{
    // The old contents are dropped, not carried over; the new buffer starts as zeros.
    FreeVertexBuffer(m_Data);
    m_Data = AllocateVertexBuffer(m_DataSize);
}

void VertexData::Swap(VertexData& other)
{
    // The buffers change owner without a copy. Size, layout and label have to travel with them, as
    // each object later frees and indexes its own buffer by these fields.
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BatchingLayout, other.m_BatchingLayout);
    std::swap(m_Label, other.m_Label);
    std::swap(m_Data, other.m_Data);
}

void VertexData::Clear()
{
    Deallocate();
    for (ChannelInfo& c : m_Channels)
        c = ChannelInfo();
    m_VertexCount = 0;
    // With all channel records reset this brings masks, strides and the data size back to zero.
    UpdateStreams();
}

bool VertexData::IsLayoutSound() const
{
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& c = m_Channels[i];
        if (!IsChannelPresent(c))
            continue;
        // A record that is not all zero but has no components would count as
        // a channel that holds no bytes; the widened dimension (high nibble)
        // becomes a layout at upload, so it obeys the same limit.
        const uint32_t dimension = c.dimension & 15u;
        // The stream is checked here first because the next test uses it as an index.
        if (c.stream >= kMaxVertexStreams || c.format >= kVertexFormatCount || dimension > 4 || dimension == 0 || (c.dimension >> 4) > 4)
            return false;
        // The stride is the sum of the channel sizes, so a gap is caught too: a lone 12-byte
        // channel at offset 4 ends at 16, beyond its stride of 12.
        if (uint32_t(c.offset) + ChannelByteSize(c) > m_Streams[c.stream].stride)
            return false;
    }
    for (const StreamInfo& s : m_Streams)
    {
        // A channel's offset is kept in one byte, so a vertex within one stream has to stay below
        // 256 bytes.
        if (s.stride >= 256)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Packed layouts and the batching test

uint32_t BuildChannelsForMask(ChannelInfo out[kVertexChannelCount], const ChannelFormat* formats, uint32_t maskA, uint32_t maskB)
{
    return BuildChannelsForMasks(out, formats, maskA, 0, maskB);
}

uint32_t BuildChannelsForMasks(ChannelInfo out[kVertexChannelCount], const ChannelFormat* formats, uint32_t maskA, uint32_t maskB,
    uint32_t maskC)
{
    // For a channel in several masks the first wins: maskA takes the caller's format, maskB the
    // default one, maskC adds no bytes. Records of channels in no mask are not written, and the
    // high nibble of a placed one is kept, so the caller has to initialize out.
    const uint32_t all = maskA | maskB | maskC;
    if (all == 0)
        return 0;
    uint32_t size = 0;
    ChannelInfo last;
    for (int i = 0; i < kVertexChannelCount && (1u << i) <= all; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((all & bit) == 0)
            continue;
        ChannelInfo& c = out[i];
        const ChannelFormat* f = (maskA & bit) ? &formats[i] : (maskB & bit) ? &kDefaultChannelFormats[i] : nullptr;
        if (f != nullptr)
        {
            c.stream = 0;
            c.offset = static_cast<uint8_t>(size);
            c.format = f->format;
            c.dimension = static_cast<uint8_t>((c.dimension & 0xF0) | (f->dimension & 15u));
            size += ChannelByteSize(c);
            last = c;
        }
        else
        {
            // Shares the bytes of the nearest lower channel that was placed. With Position and
            // TexCoord0 in maskB and TexCoord1 in maskC, TexCoord1 also points at offset 12 and
            // the size stays 20. With no channel placed before it, the record is empty.
            c = last;
        }
    }
    return size;
}

bool IsBatchableVertexLayout(const VertexData& data)
{
    // Position, normal and tangent must be floats of these widths, packed from offset 0 of stream
    // 0, because TransformVertices reads them at fixed offsets.
    static const uint8_t kLeadingDims[3] = {3, 3, 4};
    uint32_t next = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (!data.HasChannel(i))
            continue;
        const ChannelInfo& c = data.GetChannel(i);
        if (c.format != kVertexFormatFloat || (c.dimension & 15u) != kLeadingDims[i] || c.stream != 0 || c.offset != next)
            return false;
        next += ChannelByteSize(c);
    }
    bool first = true;
    uint32_t restBytes = 0;
    for (int i = kVertexChannelColor; i < kVertexChannelCount; ++i)
    {
        if (!data.HasChannel(i))
            continue;
        const ChannelInfo& c = data.GetChannel(i);
        if (c.stream != 0)
            return false;
        // The first remaining channel may start at any offset, since the extra bytes can have an
        // address of their own; the others must follow without gaps, as they are copied as one
        // run.
        if (!first && c.offset != next)
            return false;
        first = false;
        next = uint32_t(c.offset) + ChannelByteSize(c);
        restBytes += ChannelByteSize(c);
    }
    // The transform copies these bytes as 32-bit words and drops a remainder. Colour and one
    // texture coordinate, 4 + 8 = 12, pass; a lone channel of three single bytes does not.
    return restBytes % 4 == 0;
}

// ---------------------------------------------------------------------------
// Legacy forms

size_t ConvertLegacyChannelMask(uint32_t legacyMask, ChannelInfo out[6])
{
    // Indexed by bit of the old mask. Its order differs from the channel order: the tangent comes
    // last.
    static const int kLegacyChannels[6] = {kVertexChannelPosition, kVertexChannelNormal, kVertexChannelColor, kVertexChannelTexCoord0,
        kVertexChannelTexCoord1, kVertexChannelTangent};
    uint32_t offset = 0;
    for (int k = 0; k < 6; ++k)
    {
        // Absent channels still get an empty record, so positions in the list keep their meaning.
        // Mask 0x9 gives Position at offset 0 and TexCoord0 at offset 12, with four empty records.
        out[k] = ChannelInfo();
        if (((legacyMask >> k) & 1u) == 0)
            continue;
        const ChannelFormat& f = kDefaultChannelFormats[kLegacyChannels[k]];
        out[k].stream = 0;
        out[k].offset = static_cast<uint8_t>(offset);
        out[k].format = f.format;
        out[k].dimension = f.dimension;
        offset += GetVertexFormatSize(f.format) * f.dimension;
    }
    return 6;
}

void ReorderLegacyChannels(const ChannelInfo* entries, size_t count, ChannelInfo out[kVertexChannelCount])
{
    for (int i = 0; i < kVertexChannelCount; ++i)
        out[i] = ChannelInfo();
    if (count == 0)
        return;
    out[kVertexChannelPosition] = entries[0];
    if (count > 1)
        out[kVertexChannelNormal] = entries[1];
    out[kVertexChannelTangent] = entries[count - 1];
    // The old list has the tangent at its end, where the channel order has it third, so the
    // entries between move up by one. With six entries, 2, 3 and 4 become Color, TexCoord0 and
    // TexCoord1. The limit of 12 keeps k + 1 inside the array.
    for (size_t k = 2; k + 1 < count && k <= 12; ++k)
        out[k + 1] = entries[k];
    ChannelInfo& color = out[kVertexChannelColor];
    // A colour in this format is set to four components, whatever count the old record held.
    if (color.format == kVertexFormatUNorm8Color && color.IsValid())
        color.dimension = static_cast<uint8_t>((color.dimension & 0xF0) | 4);
}

// ---------------------------------------------------------------------------
// Serialized form

bool VertexData::AcceptStoredChannels(uint32_t vertexCount, const ChannelInfo* channels)
{
    // The old buffer goes first, since its size and arrangement stop matching once the tables are
    // overwritten.
    Deallocate();
    std::memcpy(m_Channels, channels, sizeof(m_Channels));
    m_VertexCount = vertexCount;
    // The strides must be derived before the check, which compares each channel's end with them.
    UpdateStreams();
    if (IsLayoutSound())
        return true;
    ErrorString("Vertex data has an invalid channel layout; the vertex data is discarded");
    // Leaves an empty object instead of a rejected layout, so later code finds no channels and no
    // vertices.
    Clear();
    return false;
}

bool VertexData::AcceptStoredDataSize(uint32_t size)
{
    // Too few bytes would let the last vertices reach past the buffer. If the layout needs 1200, a
    // stored 1196 is refused, while 1216 is accepted and kept in full as the new m_DataSize.
    if (size < m_DataSize)
    {
        ErrorStringMsg("Vertex data holds %u bytes, its layout needs %llu; the vertex data is discarded", size,
            static_cast<unsigned long long>(m_DataSize));
        Clear();
        return false;
    }
    m_DataSize = size;
    AllocateData();
    return true;
}

template<class TransferFunction>
void VertexData::TransferWrite(TransferFunction& transfer)
{
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    std::vector<ChannelInfo> channels(m_Channels, m_Channels + kVertexChannelCount);
    transfer.Transfer(channels, "m_Channels");
    // A layout without a buffer is written with size 0, so the size never promises bytes that are
    // not there.
    uint32_t size = m_Data != nullptr ? static_cast<uint32_t>(m_DataSize) : 0;
    transfer.TransferTypelessData(size, "m_DataSize");
    transfer.TransferTypelessDataBytes(size, m_Data);
}

template<class TransferFunction>
void VertexData::TransferRead(TransferFunction& transfer)
{
    uint32_t vertexCount = 0;
    transfer.Transfer(vertexCount, "m_VertexCount");
    std::vector<ChannelInfo> list;
    transfer.Transfer(list, "m_Channels");
    ChannelInfo channels[kVertexChannelCount];
    bool legacy = false;
    // Only this reader is asked about versions and absent properties; for the others the data is
    // taken to be in the current form.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        const bool hadChannels = transfer.DidReadLastProperty();
        legacy = transfer.IsVersionSmallerOrEqual(1);
        // Old data without a channel list stores a mask instead, which is turned into the old
        // six-entry list and then takes the same path as a stored one.
        if (legacy && !hadChannels)
        {
            uint32_t legacyMask = 0;
            transfer.Transfer(legacyMask, "m_CurrentChannels");
            ChannelInfo converted[6];
            list.assign(converted, converted + ConvertLegacyChannelMask(legacyMask, converted));
        }
    }
    if (legacy && list.size() > 5)
        ReorderLegacyChannels(list.data(), list.size(), channels);
    else
    {
        // A short list is filled up with empty records, and entries beyond the channel count are
        // ignored.
        for (int i = 0; i < kVertexChannelCount; ++i)
            channels[i] = size_t(i) < list.size() ? list[size_t(i)] : ChannelInfo();
    }
    const bool sound = AcceptStoredChannels(vertexCount, channels);

    uint32_t size = 0;
    transfer.TransferTypelessData(size, "m_DataSize");
    bool present = true;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        present = transfer.DidReadLastProperty();
    // The size is judged only if the channels were accepted, because it is compared with their
    // layout. The byte transfer is issued either way, with no destination when the data is
    // refused, so the sequence of transfers stays the same as in TransferWrite.
    if (sound && present && AcceptStoredDataSize(size))
        transfer.TransferTypelessDataBytes(size, m_Data);
    else
        transfer.TransferTypelessDataBytes(size, nullptr);

    if (legacy && m_Data != nullptr && HasChannel(kVertexChannelTangent))
    {
        ChannelFormat formats[kVertexChannelCount];
        GetChannelFormats(formats);
        // The new object fills a buffer of its own, so this one can be its source. After the swap
        // the temporary holds the old buffer and frees it at the end of the block.
        VertexData rebuilt(m_Label, *this, m_CurrentChannels, GetStreamsLayout(), formats);
        Swap(rebuilt);
    }
}

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // Versions up to 1 are the legacy forms that TransferRead converts; a further change of the
    // stored form needs a higher number here.
    transfer.SetVersion(2);
    // A pass that only remaps object references has nothing to visit, since vertex data holds
    // none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (TransferFunction::IsReading())
        TransferRead(transfer);
    else
        TransferWrite(transfer);
}

ZERUZ_INSTANTIATE_TRANSFER(VertexData)
