// Fuzz target for the vertex data readers: byte 0 picks the reader (0 the
// streamed reader, 1 the type-tree reader with the current tree, 2 with the
// first stored form's tree, 3 the same as 1 for the other byte order), the
// rest is the record.  Whatever is accepted is then converted, swapped,
// filled and written again, so a layout that passed the checks but does not
// fit its buffer shows up as an out-of-bounds access.
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Graphics/Mesh/VertexDataTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
bool QuietVertexFuzzLog(const LogEntry&)
{
    return false;
}

void ExerciseAcceptedVertexData(VertexData& vd)
{
    if (vd.GetDataPtr() == nullptr)
        return;
    // Into the same channels in another layout, and into every channel as
    // floats (conversions, padding and refusals all run).
    VertexData copy(kMemVertexData, vd, vd.GetChannelMask());
    ChannelFormat floats[kVertexChannelCount];
    for (ChannelFormat& f : floats)
        f = {kVertexFormatFloat, 4};
    StreamsLayout spread = DefaultStreamsLayout();
    for (int i = 0; i < kVertexChannelCount; ++i)
        spread.entries[i] = static_cast<uint8_t>(((i & 3) << 4) | i);
    VertexData wide(kMemVertexData, vd, vd.GetChannelMask(), spread, floats);
    uint32_t accepted[kVertexFormatCount];
    for (uint32_t& a : accepted)
        a = 0xA;
    ChannelFormat device[kVertexChannelCount];
    uint32_t changed = 0;
    GetDeviceChannelFormats(accepted, 0, vd, device, changed);
    VertexData uploaded(kMemVertexData, vd, vd.GetChannelMask(), vd.GetStreamsLayout(), device);
    vd.ByteSwapFloatChannels();
    vd.FillDefaultValues(0, vd.GetVertexCount(), kVertexChannelMaskAll);
    vd.Resize(vd.GetVertexCount() / 2 + 1, 0, 1u << kVertexChannelNormal, vd.GetStreamsLayout(), kDefaultChannelFormats);
    (void)serializetest::WriteStruct(vd);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&QuietVertexFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    VertexData vd;
    switch (data[0] & 3)
    {
        case 0:
            vertextest::StreamedRead(vd, bytes);
            break;
        case 1:
        case 3:
        {
            VertexData shape;
            TypeTree tree;
            serializetest::GenerateStructTree(shape, tree, "VertexData");
            serializetest::SafeReadStruct(vd, tree, bytes, "VertexData", (data[0] & 3) == 3 ? uint32_t(kSwapEndianess) : 0u);
            break;
        }
        default:
        {
            vertextest::LegacyVertexData shape;
            TypeTree tree;
            serializetest::GenerateStructTree(shape, tree, "VertexData");
            serializetest::SafeReadStruct(vd, tree, bytes, "VertexData");
            break;
        }
    }
    ExerciseAcceptedVertexData(vd);
    SetLogEntryCallback(nullptr);
    return 0;
}
