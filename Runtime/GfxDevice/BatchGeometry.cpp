/*
 * Builds the index and vertex data of a batch on the CPU and works out how many indices and
 * primitives it holds. Indices are rebased or expanded from quads into a 16-bit stream. Vertices
 * are repacked to the batch stride, either in one TransformVertices call for simple layouts or
 * channel by channel. The functions keep no state between calls, so the caller advances its write
 * pointers by the returned counts.
 */
#include "Runtime/GfxDevice/BatchGeometry.h"

#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <cmath>
#include <cstring>

uint32_t BatchVertexLayout::BatchStride() const
{
    uint32_t stride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((channelMask & (1u << c)) != 0)
            stride += sizes[c];
    return stride;
}

uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex, uint32_t vertexBase,
                          bool strip, bool firstInBatch)
{
    if (count == 0)
        return 0;
    // Signed, because a mesh may move down as well as up: with firstVertex 100 and vertexBase 40
    // the rebase is -60, and index 103 becomes 43. The result must fit in 16 bits.
    const int32_t rebase = int32_t(vertexBase) - int32_t(firstVertex);
    uint16_t* out = destination;
    if (strip && !firstInBatch)
    {
        // Reads the index just before destination, so the strips have to be written back to back
        // in one buffer, and firstInBatch must be true for the first one.
        out[0] = destination[-1];
        out[1] = uint16_t(int32_t(source[0]) + rebase);
        out += 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        out[i] = uint16_t(int32_t(source[i]) + rebase);
    out += count;
    // Keeps the length of each strip even. A later strip of 5 indices writes 2 joining indices, 5
    // of its own and 1 repeat, 8 in all, the same as BatchIndexCount gives.
    if (strip && (count & 1u) != 0)
    {
        out[0] = out[-1];
        ++out;
    }
    return uint32_t(out - destination);
}

uint32_t BatchIndexCount(int topology, uint32_t indexCount, bool firstInBatch)
{
    if (topology == kBatchTriangleStrip)
        return indexCount + (indexCount & 1u) + (firstInBatch ? 0u : 2u);
    // The division comes first so that an incomplete quad is dropped: 10 indices hold 2 quads and
    // give 12, in step with the loop bound in ExpandQuadIndices.
    if (topology == kBatchQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

uint32_t ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t count)
{
    uint32_t written = 0;
    for (uint32_t q = 0; q + 4 <= count; q += 4)
    {
        const uint16_t a = source[q], b = source[q + 1], c = source[q + 2], d = source[q + 3];
        const uint16_t triangles[6] = {a, b, c, a, c, d};
        std::memcpy(destination + written, triangles, sizeof(triangles));
        written += 6;
    }
    return written;
}

namespace
{
void BatchTransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    const Vector3f v = m.MultiplyVector3(Vector3f(in[0], in[1], in[2]));
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A direction that transforms to zero length stays zero instead of dividing by zero.
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    out[0] = v.x * scale;
    out[1] = v.y * scale;
    out[2] = v.z * scale;
}
}

namespace
{
// Position-only layouts (three floats at 0) whose other channels form one
// packed run of whole words go through the batching vertex transform: the
// extra bytes are that run.  Directions are normalised here, so layouts with
// normals or tangents keep the loop below.
bool BatchTransformPositionsOnly(uint8_t* destination, const uint8_t* source, uint32_t count, const BatchVertexLayout& layout,
                                 const Matrix4x4f& matrix)
{
    constexpr uint32_t kDirections = (1u << 1) | (1u << 2);
    // Needs a 12-byte position at offset 0 and no normal or tangent; any other layout returns
    // false before a byte is written, and the caller falls back to its loop.
    if ((layout.channelMask & 1u) == 0 || (layout.channelMask & kDirections) != 0 || layout.offsets[0] != 0 || layout.sizes[0] != 12)
        return false;
    uint32_t start = 0, bytes = 0;
    bool any = false;
    for (int c = 3; c < kVertexChannelCount; ++c)
    {
        if ((layout.channelMask & (1u << c)) == 0)
            continue;
        // The first extra channel sets the start and each later one must begin where the run ends.
        // A 4-byte channel at offset 12 followed by one at 16 passes; a gap, or offsets out of
        // channel order, fails, since the run is handed over as one block that must match the
        // batch's packing.
        if (!any)
            start = layout.offsets[c];
        else if (layout.offsets[c] != start + bytes)
            return false;
        any = true;
        bytes += layout.sizes[c];
    }
    if (bytes % 4 != 0 || (any && start + bytes > layout.sourceStride))
        return false;
    // Position and extra data both advance by the source stride, and a null pointer with zero
    // bytes stands for no extra channels.
    TransformVertices(destination, matrix, count, source, layout.sourceStride, any ? source + start : nullptr, layout.sourceStride, bytes, 0);
    return true;
}
}

void TransformBatchVertices(uint8_t* destination, const uint8_t* source, uint32_t count, const BatchVertexLayout& layout,
                            const Matrix4x4f& matrix, uint32_t flags)
{
    if (BatchTransformPositionsOnly(destination, source, count, layout, matrix))
        return;
    const uint32_t dstStride = layout.BatchStride();
    for (uint32_t v = 0; v < count; ++v)
    {
        const uint8_t* in = source + size_t(v) * layout.sourceStride;
        uint8_t* out = destination + size_t(v) * dstStride;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((layout.channelMask & (1u << c)) == 0)
                continue;
            const uint8_t* channel = in + layout.offsets[c];
            const uint32_t size = layout.sizes[c];
            if (c == 0 && size >= 12)
            {
                float p[3];
                // Copied through a local array because a byte pointer into a vertex carries no
                // promise of float alignment.
                std::memcpy(p, channel, 12);
                const Vector3f t = matrix.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
                const float q[3] = {t.x, t.y, t.z};
                std::memcpy(out, q, 12);
                // Anything behind the first three floats, such as a fourth component, is carried
                // over untouched.
                if (size > 12)
                    std::memcpy(out + 12, channel + 12, size - 12);
            }
            else if ((c == 1 || c == 2) && size >= 12)
            {
                // Zero-filled so that a 12-byte direction still has a defined fourth value, which
                // is then not written back. From 16 bytes on, the fourth float passes through, and
                // only a tangent has its sign flipped.
                float d[4] = {};
                std::memcpy(d, channel, size >= 16 ? 16 : 12);
                float r[4] = {0, 0, 0, d[3]};
                BatchTransformDirection(matrix, d, r);
                if (c == 2 && (flags & kBatchFlipWinding) != 0)
                    r[3] = -r[3];
                std::memcpy(out, r, size >= 16 ? 16 : 12);
            }
            else
                std::memcpy(out, channel, size);
            // Channels missing from the mask take no room, so after the last one out has moved by
            // exactly BatchStride.
            out += size;
        }
    }
}

int BatchPrimitiveCount(int topology, int n)
{
    int primitives;
    switch (topology)
    {
        case kBatchTriangles: primitives = n / 3; break;
        case kBatchTriangleStrip: primitives = n - 2; break;
        // Each whole quad counts as two triangles: 10 indices give 4.
        case kBatchQuads: primitives = n / 4 * 2; break;
        case kBatchLines: primitives = n / 2; break;
        case kBatchLineStrip: primitives = n - 1; break;
        case kBatchPoints: primitives = n; break;
        default: primitives = 0; break;
    }
    // Strips too short to draw would go negative, for example a triangle strip of 1 index gives
    // -1, so they count as 0.
    return primitives < 0 ? 0 : primitives;
}
