// Shared helpers of the vertex data tests, the fuzz seeds and the fuzz
// target: patterned vertex bytes and the streamed reader over a byte array.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"

namespace vertextest
{
constexpr uint32_t kPos = 1u << kVertexChannelPosition;
constexpr uint32_t kNormal = 1u << kVertexChannelNormal;
constexpr uint32_t kTangent = 1u << kVertexChannelTangent;
constexpr uint32_t kColor = 1u << kVertexChannelColor;
constexpr uint32_t kUV0 = 1u << kVertexChannelTexCoord0;
constexpr uint32_t kUV1 = 1u << kVertexChannelTexCoord1;
constexpr uint32_t kUV2 = 1u << kVertexChannelTexCoord2;
constexpr uint32_t kIndices = 1u << kVertexChannelBlendIndices;

// Byte i of the buffer becomes (i * 7 + 3) & 0xFF.
inline void FillPattern(VertexData& vd)
{
    for (uint64_t i = 0; i < vd.GetDataSize(); ++i)
        vd.GetDataPtr()[i] = static_cast<uint8_t>(i * 7 + 3);
}

// The first stored form: a six-bit channel mask, tangents last.
struct LegacyVertexData
{
    uint32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> data;
    static const char* GetTypeString() { return "VertexData"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        uint32_t size = static_cast<uint32_t>(data.size());
        transfer.TransferTypelessData(size, "m_DataSize");
        transfer.TransferTypelessDataBytes(size, data.data());
    }
};

// Reads a streamed record; false when the reader ran out of bytes.
inline bool StreamedRead(VertexData& vd, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    vd.Transfer(reader);
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}
} // namespace vertextest
