// The vertex storage of a mesh: up to 14 channels, each with its own
// component format and dimension, packed into at most four streams inside
// one owned buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemLabel.h"

// The format of one component, stored in a byte.
enum VertexFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatUNorm8Color = 2,
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13,
};

// Bytes per component of each format.
extern const uint8_t kVertexFormatSize[kVertexFormatCount];
inline uint32_t GetVertexFormatSize(uint32_t format)
{
    return format < kVertexFormatCount ? kVertexFormatSize[format] : 0;
}

// The channels in their fixed order; bit i of a channel mask is channel i.
enum VertexChannel : int
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelTangent = 2,
    kVertexChannelColor = 3,
    kVertexChannelTexCoord0 = 4,
    kVertexChannelTexCoord1 = 5,
    kVertexChannelTexCoord2 = 6,
    kVertexChannelTexCoord3 = 7,
    kVertexChannelTexCoord4 = 8,
    kVertexChannelTexCoord5 = 9,
    kVertexChannelTexCoord6 = 10,
    kVertexChannelTexCoord7 = 11,
    kVertexChannelBlendWeight = 12,
    kVertexChannelBlendIndices = 13,
};
constexpr uint32_t kVertexChannelMaskAll = (1u << kVertexChannelCount) - 1;

// A (format, dimension) pair; a formats list holds one per channel.
struct ChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};
extern const ChannelFormat kDefaultChannelFormats[kVertexChannelCount];

// Entries of (stream << 4) | channel: where channels are placed, in order.
struct StreamsLayout
{
    uint8_t entries[kVertexChannelCount] = {};
};
// Every channel in stream 0, in channel order.
StreamsLayout DefaultStreamsLayout();

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// Byte size of one channel: size(format) x the low four bits of dimension.
inline uint32_t ChannelByteSize(const ChannelInfo& c)
{
    return GetVertexFormatSize(c.format) * (c.dimension & 15u);
}

class VertexData
{
public:
    VertexData();
    // The source's vertices in a new layout of the given channels.
    VertexData(MemLabelId label, const VertexData& source, uint32_t channelMask, const StreamsLayout& layout, const ChannelFormat* formats);
    // The same with the source's own layout and formats.
    VertexData(MemLabelId label, const VertexData& source, uint32_t channelMask);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void InitSingleChannel(uint32_t vertexCount, int channel, ChannelFormat format);
    void LayoutChannels(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const StreamsLayout& layout, const ChannelFormat* formats);
    void UpdateStreams();
    void Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const StreamsLayout& layout, const ChannelFormat* formats);

    StreamsLayout GetStreamsLayout() const;
    // Low four bits of each dimension only.
    void GetChannelFormats(ChannelFormat out[kVertexChannelCount]) const;
    bool AreChannelOffsetsOrdered() const;
    bool SameLayout(const VertexData& other) const;
    void CopyLayout(const VertexData& source);
    void FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    void ByteSwapFloatChannels();
    void Deallocate();
    void Swap(VertexData& other);

    // Empties the vertex data: no channels, no vertices, no buffer.
    void Clear();
    // Whether the layout is one the conversion and upload code may walk: every
    // present channel in a stream below 4 with a known format, 1 to 4
    // components (and a widened dimension of at most 4) and its bytes inside
    // its stream's stride; strides below 256.
    bool IsLayoutSound() const;

    const ChannelInfo* GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool HasBatchingLayout() const { return m_BatchingLayout; }
    MemLabelId GetMemLabel() const { return m_Label; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1u; }
    // The channel's value of the first vertex inside buffer (the vertex
    // data's own layout) and its stream's stride; a null pointer and stride
    // 1 when the channel is absent or there is no buffer.
    struct StrideIterator
    {
        const uint8_t* data = nullptr;
        uint32_t stride = 1;
    };
    StrideIterator MakeStrideIterator(const uint8_t* buffer, int channel, uint32_t firstVertex) const
    {
        StrideIterator it;
        if (buffer == nullptr || channel < 0 || channel >= kVertexChannelCount || !HasChannel(channel))
            return it;
        const ChannelInfo& c = m_Channels[channel];
        const StreamInfo& s = m_Streams[c.stream % kMaxVertexStreams];
        it.data = buffer + s.offset + c.offset + size_t(firstVertex) * s.stride;
        it.stride = s.stride;
        return it;
    }
    // Allocates a zeroed buffer of the current data size (none for 0),
    // replacing any buffer held.
    void AllocateData();
    // Puts bytes the vertex data does not own in place of its buffer and
    // answers the previous pointer; the caller puts that back before the
    // vertex data is changed or destroyed.
    uint8_t* ExchangeDataPtr(uint8_t* data)
    {
        uint8_t* old = m_Data;
        m_Data = data;
        return old;
    }

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferWrite(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    // Takes the channels read from a file; false (and empty) when unsound.
    bool AcceptStoredChannels(uint32_t vertexCount, const ChannelInfo* channels);
    // Takes the stored data size; false (and empty) when it is below what
    // the layout needs.
    bool AcceptStoredDataSize(uint32_t size);
    void KeepWideDimensions(const VertexData& source, uint32_t channelMask);

    ChannelInfo m_Channels[kVertexChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    bool m_BatchingLayout = true;
    MemLabelId m_Label = kMemVertexData;
    uint8_t* m_Data = nullptr;
};

// The owned buffer: size + 16 zeroed bytes, 32-byte aligned, VertexData label.
uint8_t* AllocateVertexBuffer(uint64_t dataSize);
uint8_t* ReallocateVertexBuffer(uint8_t* buffer, uint64_t oldSize, uint64_t newSize);
void FreeVertexBuffer(uint8_t* buffer);

// Packed stream-0 layouts for masks; both answer the vertex size.
uint32_t BuildChannelsForMask(ChannelInfo out[kVertexChannelCount], const ChannelFormat* formats, uint32_t maskA, uint32_t maskB);
uint32_t BuildChannelsForMasks(ChannelInfo out[kVertexChannelCount], const ChannelFormat* formats, uint32_t maskA, uint32_t maskB, uint32_t maskC);

// Whether the layout suits the batching code: Position, Normal, Tangent
// (where present) Float 3, 3, 4 packed from offset 0 of stream 0, the other
// channels packed after one another in stream 0, their size a multiple of 4.
bool IsBatchableVertexLayout(const VertexData& data);

// Legacy forms: the six-bit channel mask of old files as a list of channel
// records, and the old channel order (tangent last) in the current one.
size_t ConvertLegacyChannelMask(uint32_t legacyMask, ChannelInfo out[6]);
void ReorderLegacyChannels(const ChannelInfo* entries, size_t count, ChannelInfo out[kVertexChannelCount]);
