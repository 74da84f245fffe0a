/*
 * Packs a mesh into bit-quantised vectors and rebuilds it from them. Compress reads the channels
 * as floats, keeps only x and y of normals and tangents beside sign bits, and stores skin weights
 * in 31sts with the remainder implied. Decompress checks the record first, writes the indices,
 * works out the channel mask and formats from which vectors hold items, resizes the vertices and
 * then fills the channels. The two must agree on item order and sign layout. The index width is
 * not part of the record: it is taken from the mesh, which must have it set before Decompress.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One row per level from 0 to 3, in the field order position, normal, uv, color. Level 1 thus
// gives positions 20 bits and normals 10.
const MeshCompressionBits kMeshCompressionLevels[4] = {
    {-1, -1, -1, -1},
    {20, 10, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

void ReportUnknownIndexFormat(const Mesh& mesh, int format)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Unknown mesh index format %i\n", format);
    DebugStringToFile(text, 0, __FILE__, __LINE__, kError, mesh.GetInstanceID());
}

// Where a channel's first vertex lies and the step to the next.
struct CompressedChannelSpan
{
    uint8_t* data;
    uint32_t stride;
};

// The pointer goes straight into the vertex memory, so it has to be fetched again after the
// vertices are resized.
CompressedChannelSpan CompressedChannelAt(VertexData& vd, int channel)
{
    const ChannelInfo& c = vd.GetChannel(channel);
    const StreamInfo& s = vd.GetStream(c.stream);
    return CompressedChannelSpan{vd.GetDataPtr() + s.offset + c.offset, s.stride};
}

// Zero-width items take no stored bytes, so a few bytes of a record could
// claim millions of vertices or indices.  Up to this many need nothing
// behind them; past it every vertex must be told apart by at least one
// stored bit of its attributes, and indices need a width.
constexpr uint64_t kCompressedItemsWithoutData = 1u << 16;

template<class Vector>
uint64_t StoredBits(const Vector& v)
{
    // The count is widened before the multiplication, as a large item count times its width can
    // pass 32 bits.
    return uint64_t(v.m_NumItems) * v.m_BitSize;
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    // A level outside 0 to 3 counts as level 0, so the table is not read out of bounds.
    return kMeshCompressionLevels[level >= 0 && level <= 3 ? level : 0];
}

// Decompress relies on these checks for its array sizes: the unpacking loops index the sign and
// component arrays by vertex without testing again.
bool CompressedMesh::IsConsistent() const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors};
    const PackedIntVector* ints[] = {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles};
    for (const PackedFloatVector* v : floats)
        if (!v->IsSound())
            return false;
    for (const PackedIntVector* v : ints)
        if (!v->IsSound())
            return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    // Held in 64 bits so that the products 2 * n and 4 * n below cannot wrap and match a small
    // item count by accident.
    const uint64_t n = m_Vertices.m_NumItems / 3;
    // Normals may be absent, but when present they need two components and one z sign per vertex.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    // Tangents need two signs per vertex, one for z and one for w.
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    const uint64_t vertexBits = StoredBits(m_Vertices) + StoredBits(m_UV) + StoredBits(m_Normals) + StoredBits(m_NormalSigns) +
                                StoredBits(m_Tangents) + StoredBits(m_TangentSigns) + StoredBits(m_FloatColors) + StoredBits(m_Weights) +
                                StoredBits(m_BoneIndices);
    // With 100,000 vertices at least 100,000 attribute bits must be stored. A record whose vectors
    // all have width 0 stores none and is refused before memory is reserved for its vertices.
    if (n > kCompressedItemsWithoutData && vertexBits < n)
        return false;
    // Lists whose length no vertex count ties: each is unpacked whole.
    for (const PackedIntVector* v : {&m_Triangles, &m_Weights, &m_BoneIndices})
        if (v->m_NumItems > kCompressedItemsWithoutData && v->m_BitSize == 0)
            return false;
    return true;
}

void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionBits& bits)
{
    const VertexData& vd = mesh.GetVertexData();
    const uint32_t n = vd.GetVertexCount();
    // Missing vertex bytes do not stop the work here: the indices are still packed, and only the
    // vertex and skin parts below are skipped.
    const bool hasData = vd.GetDataPtr() != nullptr && n != 0;
    dynamic_array<float> scratch;

    *this = CompressedMesh();
    if (hasData && vd.HasChannel(kVertexChannelPosition))
    {
        scratch.resize_uninitialized(size_t(n) * 3);
        mesh.ConvertChannelOut(kVertexChannelPosition, kVertexFormatFloat, 3, scratch.data());
        m_Vertices.PackFloats(scratch.data(), 3, 12, static_cast<int>(n), bits.position, false);
    }

    const SharedMeshData& shared = mesh.GetSharedData();
    const size_t indexBytes = shared.indexBuffer.size();
    if (shared.indexFormat == kMeshIndexFormat32)
    {
        // The bytes are copied into typed integers before packing. The division drops a trailing
        // partial index, and the empty case skips a copy from a possibly null pointer.
        std::vector<uint32_t> values(indexBytes / 4);
        if (!values.empty())
            std::memcpy(values.data(), shared.indexBuffer.data(), values.size() * 4);
        m_Triangles.PackInts(values.data(), static_cast<uint32_t>(values.size()));
    }
    else if (shared.indexFormat == kMeshIndexFormat16)
    {
        std::vector<uint16_t> values(indexBytes / 2);
        if (!values.empty())
            std::memcpy(values.data(), shared.indexBuffer.data(), values.size() * 2);
        m_Triangles.PackInts(values.data(), static_cast<uint32_t>(values.size()));
    }
    else
        ReportUnknownIndexFormat(mesh, shared.indexFormat);

    if (!hasData)
        return;

    dynamic_array<float> uvs;
    for (int set = 0; set < 8; ++set)
    {
        const int channel = kVertexChannelTexCoord0 + set;
        const uint32_t dim = vd.HasChannel(channel) ? (vd.GetChannel(channel).dimension & 15u) : 0u;
        if (dim == 0 || dim > 4)
            continue;
        // Four bits describe a set: the low two hold its dimension minus one and the third marks
        // it present. Two components in set 0 give 5 and three in set 1 give 6 shifted by 4, so
        // together 0x65.
        m_UVInfo |= ((dim - 1) | 4u) << (4 * set);
        const size_t at = uvs.size();
        // Sets are appended whole, one after the other, not interleaved by vertex. Decompress
        // steps through them in the same order.
        uvs.resize_uninitialized(at + size_t(n) * dim);
        mesh.GetUVs(set, static_cast<int>(dim), uvs.data() + at);
    }
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), static_cast<int>(uvs.size()), 0, 1, bits.uv, true);

    dynamic_array<uint32_t> signs;
    if (vd.HasChannel(kVertexChannelNormal))
    {
        scratch.resize_uninitialized(size_t(n) * 3);
        mesh.ConvertChannelOut(kVertexChannelNormal, kVertexFormatFloat, 3, scratch.data());
        // Two floats are taken from every 12-byte normal, which leaves z out. Decompress derives z
        // from unit length, and the sign recorded below picks the hemisphere.
        m_Normals.PackFloats(scratch.data(), 2, 12, static_cast<int>(n), bits.normal, false);
        signs.resize_uninitialized(n);
        for (uint32_t v = 0; v < n; ++v)
            signs[v] = scratch[size_t(v) * 3 + 2] > 0.0f ? 1u : 0u;
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vd.HasChannel(kVertexChannelTangent))
    {
        scratch.resize_uninitialized(size_t(n) * 4);
        mesh.ConvertChannelOut(kVertexChannelTangent, kVertexFormatFloat, 4, scratch.data());
        m_Tangents.PackFloats(scratch.data(), 2, 16, static_cast<int>(n), bits.normal, false);
        signs.resize_uninitialized(size_t(n) * 2);
        for (uint32_t v = 0; v < n; ++v)
        {
            // The z and w signs alternate, so vertex v has them at 2v and 2v + 1. Only the sign of
            // w survives, and it comes back as 1 or -1.
            signs[size_t(v) * 2] = scratch[size_t(v) * 4 + 2] > 0.0f ? 1u : 0u;
            signs[size_t(v) * 2 + 1] = scratch[size_t(v) * 4 + 3] > 0.0f ? 1u : 0u;
        }
        m_TangentSigns.PackInts(signs.data(), n * 2);
    }
    if (vd.HasChannel(kVertexChannelColor))
    {
        scratch.resize_uninitialized(size_t(n) * 4);
        mesh.GetColors(scratch.data());
        m_FloatColors.PackFloats(scratch.data(), 4, 16, static_cast<int>(n), bits.color, false);
    }

    // Null means the mesh has no bone indices or no data to read them from, and the skin vectors
    // then stay empty.
    const BoneWeights4* skin = static_cast<const BoneWeights4*>(mesh.GetBoneWeights(4));
    if (skin != nullptr)
    {
        dynamic_array<uint32_t> weights;
        dynamic_array<uint32_t> bones;
        for (uint32_t v = 0; v < n; ++v)
        {
            const BoneWeights4& s = skin[v];
            // The index of the last non-zero weight. Trailing zero influences are not stored, but
            // the first is kept even when all four are zero.
            int last = 0;
            for (int k = 1; k < 4; ++k)
                if (s.weight[k] != 0.0f)
                    last = k;
            uint32_t total = 0;
            int k = 0;
            // At most three weights are stored, and the loop stops early once they reach 31. A
            // first weight of 1.0 gives 31 at once, so any later bones of that vertex are dropped.
            for (; k <= last && k < 3 && total <= 30; ++k)
            {
                // Stored weights can be anything: NaN and negatives count as 0,
                // and no weight is above the whole.
                const float q = std::trunc(s.weight[k] * 31.0f);
                const uint32_t w = !(q >= 0.0f) ? 0u : static_cast<uint32_t>(std::min(q, 31.0f));
                weights.push_back(w);
                bones.push_back(static_cast<uint32_t>(s.boneIndex[k]));
                total += w;
            }
            // A fourth influence stores only its bone, its weight being 31 minus the other three.
            // Otherwise the last stored weight absorbs the truncation loss: 0.5 and 0.5 become 15
            // and 15, then 15 and 16. Reaching 31 is how Decompress sees where a vertex ends.
            if (last == 3 && total <= 30)
                bones.push_back(static_cast<uint32_t>(s.boneIndex[3]));
            else if (last <= 2 && total <= 30 && !weights.empty())
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), static_cast<uint32_t>(weights.size()));
        m_BoneIndices.PackInts(bones.data(), static_cast<uint32_t>(bones.size()));
    }
}

void CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsConsistent())
    {
        DebugStringToFile("Corrupt compressed mesh", 0, __FILE__, __LINE__, kError, mesh.GetInstanceID());
        return;
    }

    // Other holders of the shared data keep the old geometry. The reference below must be taken
    // after this call, because the call may replace the object.
    mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedData;
    const uint32_t indexCount = m_Triangles.m_NumItems;
    if (shared.indexFormat == kMeshIndexFormat32)
    {
        shared.indexBuffer.resize_uninitialized(size_t(indexCount) * 4);
        m_Triangles.UnpackInts(reinterpret_cast<uint32_t*>(shared.indexBuffer.data()));
        mesh.m_DirtyFlags |= kMeshIndicesDirty;
    }
    else if (shared.indexFormat == kMeshIndexFormat16)
    {
        shared.indexBuffer.resize_uninitialized(size_t(indexCount) * 2);
        m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(shared.indexBuffer.data()));
        mesh.m_DirtyFlags |= kMeshIndicesDirty;
    }
    else
        ReportUnknownIndexFormat(mesh, shared.indexFormat);

    const uint32_t n = m_Vertices.m_NumItems / 3;
    ChannelFormat formats[kVertexChannelCount];
    // Channels without an override below keep their default format.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= 1u << kVertexChannelPosition;
    if (m_Normals.m_NumItems != 0)
        mask |= 1u << kVertexChannelNormal;
    uint32_t uvDims[8] = {};
    if (m_UVInfo != 0)
    {
        for (int set = 0; set < 8; ++set)
        {
            const uint32_t info = (m_UVInfo >> (4 * set)) & 15u;
            // Reverses the packing of Compress: a value of 5 has the presence bit set and yields
            // (5 & 3) + 1 = 2 components.
            if (info & 4u)
                uvDims[set] = (info & 3u) + 1;
        }
    }
    else if (m_UV.m_NumItems != 0)
    {
        // Without set descriptions the sets have two components, and the item count tells one from
        // two. For 100 vertices, 200 items mean one set and 400 mean two.
        uvDims[0] = 2;
        if (m_UV.m_NumItems == uint64_t(n) * 4)
            uvDims[1] = 2;
    }
    for (int set = 0; set < 8; ++set)
    {
        if (uvDims[set] == 0)
            continue;
        mask |= 1u << (kVertexChannelTexCoord0 + set);
        formats[kVertexChannelTexCoord0 + set] = ChannelFormat{kVertexFormatFloat, static_cast<uint8_t>(uvDims[set])};
    }
    // The start and range give the lowest and highest stored value. Colors within 0 to 1 fit 8-bit
    // channels, while values outside would be clipped there and are kept as floats.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= 1u << kVertexChannelColor;
        formats[kVertexChannelColor] = ChannelFormat{static_cast<uint8_t>(floatColors ? kVertexFormatFloat : kVertexFormatUNorm8Color), 4};
    }
    if (m_Tangents.m_NumItems != 0)
        mask |= 1u << kVertexChannelTangent;
    if (m_Weights.m_NumItems != 0)
        mask |= (1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices);

    // The formats must be complete before this call, since it lays out the memory that the
    // pointers below are computed from.
    mesh.ResizeVertices(n, mask, mask, formats, mesh.GetStreamsLayout(mask));
    VertexData& vd = shared.vertexData;
    if (vd.GetDataPtr() == nullptr || n == 0)
        return;

    if (mask & (1u << kVertexChannelPosition))
    {
        const CompressedChannelSpan pos = CompressedChannelAt(vd, kVertexChannelPosition);
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(pos.data), 3, static_cast<int>(pos.stride));
    }

    // Position of the current set's first value in the joined list. With 100 vertices and sets of
    // 2 and 3 components, the second set starts at 200 and a third at 500.
    uint64_t running = 0;
    for (int set = 0; set < 8; ++set)
    {
        if (uvDims[set] == 0)
            continue;
        const CompressedChannelSpan uv = CompressedChannelAt(vd, kVertexChannelTexCoord0 + set);
        m_UV.UnpackFloats(reinterpret_cast<float*>(uv.data), static_cast<int>(uvDims[set]), static_cast<int>(uv.stride),
            static_cast<int>(std::min<uint64_t>(running, 0x7fffffff)), static_cast<int>(n));
        running += uint64_t(n) * uvDims[set];
    }

    dynamic_array<float> xy;
    dynamic_array<uint32_t> signs;
    // Rebuilds unit vectors from x, y and a z sign. The sign step is 1 for normals and 2 for
    // tangents, whose second sign becomes w.
    auto rebuildUnit = [&](const PackedFloatVector& packed, const PackedIntVector& packedSigns, int channel, uint32_t signStep, bool withW) {
        xy.resize_uninitialized(size_t(n) * 2);
        packed.UnpackFloats(xy.data(), 2, 8);
        signs.resize_uninitialized(packedSigns.m_NumItems);
        packedSigns.UnpackInts(signs.data());
        const CompressedChannelSpan span = CompressedChannelAt(vd, channel);
        for (uint32_t v = 0; v < n; ++v)
        {
            float x = xy[size_t(v) * 2];
            float y = xy[size_t(v) * 2 + 1];
            // For x = 0.6 and y = 0 this is 0.64, so z is 0.8, or -0.8 when the stored sign is 0.
            const float s = 1.0f - x * x - y * y;
            float z;
            if (s >= 0.0f)
                z = std::sqrt(s);
            else
            {
                // Rounding can push x and y just outside the unit circle, where the root above
                // would have no real value. The pair is scaled back to length 1 and z becomes 0:
                // 0.8 and 0.61 have a length of about 1.006.
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
                z = 0.0f;
            }
            if (signs[size_t(v) * signStep] == 0)
                z = -z;
            float* out = reinterpret_cast<float*>(span.data + size_t(v) * span.stride);
            out[0] = x;
            out[1] = y;
            out[2] = z;
            if (withW)
                out[3] = signs[size_t(v) * signStep + 1] != 0 ? 1.0f : -1.0f;
        }
    };
    if (mask & (1u << kVertexChannelNormal))
        rebuildUnit(m_Normals, m_NormalSigns, kVertexChannelNormal, 1, false);
    if (mask & (1u << kVertexChannelTangent))
        rebuildUnit(m_Tangents, m_TangentSigns, kVertexChannelTangent, 2, true);

    if (mask & (1u << kVertexChannelColor))
    {
        std::vector<float> colors(size_t(n) * 4);
        m_FloatColors.UnpackFloats(colors.data(), 4, 16);
        const CompressedChannelSpan span = CompressedChannelAt(vd, kVertexChannelColor);
        for (uint32_t v = 0; v < n; ++v)
        {
            uint8_t* out = span.data + size_t(v) * span.stride;
            const float* c = colors.data() + size_t(v) * 4;
            // This choice must match the channel format set before the resize, or the 16-byte copy
            // would overrun a 4-byte color.
            if (floatColors)
                std::memcpy(out, c, 16);
            else
            {
                for (int k = 0; k < 4; ++k)
                {
                    // A stored NaN range unpacks as NaN, which reads as 0.
                    const float unit = c[k] > 0.0f ? (c[k] < 1.0f ? c[k] : 1.0f) : 0.0f;
                    // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
                    out[k] = static_cast<uint8_t>(unit * 255.0f + 0.5f);
                }
            }
        }
    }

    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems);
        std::vector<uint32_t> bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        // The bone list may be shorter than the weights call for. Missing entries read as bone 0
        // instead of past the end.
        auto boneAt = [&](size_t l) { return static_cast<int32_t>(l < bones.size() ? bones[l] : 0u); };
        std::vector<BoneWeights4> skin(n);
        // Vertices the stored weights do not reach keep zero weights and bone 0.
        std::memset(skin.data(), 0, skin.size() * sizeof(BoneWeights4));
        uint32_t j = 0;
        uint32_t k = 0;
        size_t l = 0;
        uint64_t total = 0;
        // Vertices take a varying number of entries, so their ends are found from the running
        // total. The weights 31, 15, 16, 7, 7, 7 make three vertices with one, two and four bones.
        for (size_t i = 0; i < weights.size() && j < n; ++i)
        {
            skin[j].weight[k] = static_cast<float>(double(weights[i]) / 31.0);
            skin[j].boneIndex[k] = boneAt(l);
            total += weights[i];
            if (total < 31)
            {
                if (k == 2)
                {
                    // Three weights below 31 imply a fourth: 7, 7 and 7 leave 10, so the last
                    // weight is 10/31.
                    skin[j].weight[3] = static_cast<float>(double(31 - total) / 31.0);
                    skin[j].boneIndex[3] = boneAt(l + 1);
                    // The implied influence has a bone but no stored weight, so the bone position
                    // moves by two here and the weight position by one.
                    l += 2;
                    ++j;
                    k = 0;
                    total = 0;
                }
                else
                {
                    ++k;
                    ++l;
                }
            }
            else
            {
                ++l;
                ++j;
                k = 0;
                total = 0;
            }
        }
        mesh.SetBoneWeights(skin.data(), n);
    }
}
