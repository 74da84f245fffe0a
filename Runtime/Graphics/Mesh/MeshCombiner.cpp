/*
 * Joins the chosen submeshes of several meshes into one target mesh. CombineMeshes drops unusable
 * instances, picks the index width and then runs the vertex pass before the index pass. Both
 * passes walk the same kept list and advance a running vertex offset by each submesh's
 * vertexCount, which is how indices come to match the vertices copied for them. The vertex pass
 * works out which channels and widths the target needs, lays it out afresh, then fills it one
 * instance at a time. Bounds and the conversion to device formats follow once everything is
 * written.
 */
#include "Runtime/Graphics/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixScale.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr float kCombineScaleTolerance = 1e-5f;
// A count, not an index: 65,536 vertices end at index 65,535, which 16 bits still hold.
constexpr uint32_t kCombineMax16BitVertices = 65536;

// (1, 1, 0, 0) is the identity: scale in the first two values, offset in the last two. The
// comparison is exact, so a nearly identical value still counts as a change.
bool CombineHasScaleOffset(const float* so)
{
    return so[0] != 1.0f || so[1] != 1.0f || so[2] != 0.0f || so[3] != 0.0f;
}

uint32_t CombineChannelDimension(const VertexData& vd, int channel)
{
    return vd.HasChannel(channel) ? vd.GetChannel(channel).dimension & 15u : 0u;
}

// A float view of one source channel: the stored bytes when they already are
// floats of the wanted width, else a converted copy.
struct CombineFloatView
{
    // May point into converted or into the mesh, so the view must not outlive the mesh's vertex
    // data, and a copy of the view would still point at the first one's array.
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    dynamic_array<float> converted{kMemTempAlloc};

    const float* At(uint32_t vertex) const { return reinterpret_cast<const float*>(data + size_t(vertex) * stride); }
};

// Returns false when there is nothing to read, and each writer decides what to do then. On success
// At takes vertex numbers of the whole mesh in both cases, since the converted copy covers all
// vertices and not just the submesh.
bool CombineViewChannel(const VertexData& vd, int channel, uint32_t dimension, CombineFloatView& view)
{
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr || dimension == 0)
        return false;
    const ChannelInfo& c = vd.GetChannel(channel);
    // A wider float channel will do as it is, because the stride steps over the extra components;
    // a narrower one has to be converted to reach the wanted width.
    if (c.format == kVertexFormatFloat && (c.dimension & 15u) >= dimension)
    {
        const StreamInfo& s = vd.GetStream(c.stream);
        view.data = vd.GetDataPtr() + s.offset + c.offset;
        view.stride = s.stride;
        return true;
    }
    const uint32_t count = vd.GetVertexCount();
    view.converted.resize_initialized(size_t(count) * dimension, 0.0f);
    StreamInfo dstStreams[kMaxVertexStreams] = {};
    ChannelInfo dstChannels[kVertexChannelCount] = {};
    dstChannels[channel] = ChannelInfo{0, 0, kVertexFormatFloat, static_cast<uint8_t>(dimension)};
    dstStreams[0].channelMask = 1u << channel;
    dstStreams[0].stride = dimension * sizeof(float);
    ConvertVertexChannels(count, 1u << channel, vd.GetStreams(), vd.GetChannels(), vd.GetDataPtr(), dstStreams, dstChannels,
        reinterpret_cast<uint8_t*>(view.converted.data()));
    view.data = reinterpret_cast<const uint8_t*>(view.converted.data());
    view.stride = dimension * sizeof(float);
    return true;
}

// The destination channel of the target as (pointer, stride).
bool CombineTargetChannel(Mesh& target, int channel, uint8_t*& data, uint32_t& stride)
{
    VertexData& vd = target.GetWritableVertexData();
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return false;
    const ChannelInfo& c = vd.GetChannel(channel);
    const StreamInfo& s = vd.GetStream(c.stream);
    data = vd.GetDataPtr() + s.offset + c.offset;
    stride = s.stride;
    return true;
}

inline void CombineStore3(uint8_t* dst, const Vector3f& v)
{
    std::memcpy(dst, &v.x, 3 * sizeof(float));
}

// Normals and tangents follow the transform's 3x3 by how it scales; a
// mirroring or uneven scale needs normalising afterwards.
struct CombineDirectionTransform
{
    Matrix3x3f matrix;
    bool normalize = false;
};

// A matrix without scale is used as it is. A uniform scale is divided out, so unit vectors stay
// unit without a square root per vertex. An uneven scale needs the inverse transpose for normals,
// to keep them perpendicular to the surface, while tangents follow the surface and keep the plain
// matrix; both are normalised afterwards.
CombineDirectionTransform CombineDirections(const Matrix4x4f& transform, bool forNormals)
{
    CombineDirectionTransform out;
    out.matrix = Matrix3x3f(transform.m_Data);
    float scale = 1.0f;
    switch (ClassifyMatrixScale(out.matrix, kCombineScaleTolerance, &scale))
    {
        case kMatrixNoScale: break;
        case kMatrixUniformScale:
            for (float& f : out.matrix.m_Data)
                f /= scale;
            break;
        case kMatrixNonUniformScale:
            if (forNormals)
                out.matrix.InvertTranspose();
            out.normalize = true;
            break;
    }
    return out;
}

void CombineWritePositions(const CombineInstance& r, const VertexData& src, uint32_t first, uint32_t n, uint8_t* dst, uint32_t stride,
    bool useMatrices)
{
    CombineFloatView view;
    if (!CombineViewChannel(src, kVertexChannelPosition, 3, view))
        return;
    if (!useMatrices)
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(dst + size_t(i) * stride, view.At(first + i), 3 * sizeof(float));
        return;
    }
    const float* m = r.transform.m_Data;
    // The matrix is stored by column, so m[1] is row 1 of column 0 and the translation sits at 12
    // to 14.
    const float m00 = m[0], m10 = m[1], m20 = m[2], m01 = m[4], m11 = m[5], m21 = m[6], m02 = m[8], m12 = m[9], m22 = m[10];
    const float tx = m[12], ty = m[13], tz = m[14];
    for (uint32_t i = 0; i < n; ++i)
    {
        float p[3];
        std::memcpy(p, view.At(first + i), sizeof(p));
        const float out[3] = {m00 * p[0] + m01 * p[1] + m02 * p[2] + tx, m10 * p[0] + m11 * p[1] + m12 * p[2] + ty,
            m20 * p[0] + m21 * p[1] + m22 * p[2] + tz};
        std::memcpy(dst + size_t(i) * stride, out, sizeof(out));
    }
}

void CombineWriteDirections(const CombineInstance& r, const VertexData& src, int channel, uint32_t first, uint32_t n, uint8_t* dst,
    uint32_t stride, bool useMatrices)
{
    const bool tangents = channel == kVertexChannelTangent;
    const uint32_t dim = tangents ? 4 : 3;
    CombineFloatView view;
    if (!CombineViewChannel(src, channel, dim, view))
    {
        // A source without the channel gets a normal along y or a tangent along x with w 1; these
        // are written without the transform.
        const float normal[3] = {0.0f, 1.0f, 0.0f};
        const float tangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(dst + size_t(i) * stride, tangents ? tangent : normal, dim * sizeof(float));
        return;
    }
    if (!useMatrices)
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(dst + size_t(i) * stride, view.At(first + i), dim * sizeof(float));
        return;
    }
    const CombineDirectionTransform t = CombineDirections(r.transform, !tangents);
    const float* m = t.matrix.m_Data;
    // Same column order as for positions, but with three values a column, so column 1 starts at
    // index 3, not 4.
    const float m00 = m[0], m10 = m[1], m20 = m[2], m01 = m[3], m11 = m[4], m21 = m[5], m02 = m[6], m12 = m[7], m22 = m[8];
    for (uint32_t i = 0; i < n; ++i)
    {
        float v[4];
        std::memcpy(v, view.At(first + i), tangents ? 4 * sizeof(float) : 3 * sizeof(float));
        float d[3] = {m00 * v[0] + m01 * v[1] + m02 * v[2], m10 * v[0] + m11 * v[1] + m12 * v[2], m20 * v[0] + m21 * v[1] + m22 * v[2]};
        if (t.normalize)
        {
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            d[0] /= len;
            d[1] /= len;
            d[2] /= len;
        }
        uint8_t* out = dst + size_t(i) * stride;
        std::memcpy(out, d, sizeof(d));
        if (tangents)
            std::memcpy(out + 3 * sizeof(float), &v[3], sizeof(float));
    }
}

void CombineWriteTexCoords(const CombineInstance& r, const VertexData& src, int set, uint32_t dimension, uint32_t first, uint32_t n,
    uint8_t* dst, uint32_t stride)
{
    // The set itself, else the nearest lower set the mesh has.
    int from = set;
    // With sets 0 and 3 present, a request for set 2 reads set 0. from ends at -1 when there is
    // none, and the set is zero-filled.
    while (from >= 0 && !src.HasChannel(kVertexChannelTexCoord0 + from))
        --from;
    CombineFloatView view;
    // Reads no more components than either side has; the target may be wider, as its width has to
    // suit all instances.
    const uint32_t srcDim = from >= 0 ? std::min(CombineChannelDimension(src, kVertexChannelTexCoord0 + from), dimension) : 0u;
    if (srcDim == 0 || !CombineViewChannel(src, kVertexChannelTexCoord0 + from, srcDim, view))
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memset(dst + size_t(i) * stride, 0, dimension * sizeof(float));
        return;
    }
    // Chosen by the target set, not by the source set, so set 1 filled from set 0 still gets the
    // lightmap transform.
    const float* so = set == 1 ? r.lightmapScaleOffset : set == 2 ? r.realtimeLightmapScaleOffset : nullptr;
    const bool scale = so != nullptr && dimension >= 2 && CombineHasScaleOffset(so);
    if (!scale && srcDim == 2 && dimension == 2)
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(dst + size_t(i) * stride, view.At(first + i), 2 * sizeof(float));
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(uv, view.At(first + i), srcDim * sizeof(float));
        if (scale)
        {
            // With scale 0.25, 0.25 and offset 0.5, 0, the point (0.5, 0.5) becomes (0.625,
            // 0.125).
            uv[0] = uv[0] * so[0] + so[2];
            uv[1] = uv[1] * so[1] + so[3];
        }
        std::memcpy(dst + size_t(i) * stride, uv, dimension * sizeof(float));
    }
}

void CombineWriteColors(Mesh& mesh, uint32_t first, uint32_t n, uint8_t* dst, uint32_t stride)
{
    if (!mesh.GetVertexData().HasChannel(kVertexChannelColor))
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memset(dst + size_t(i) * stride, 0xFF, 4);
        return;
    }
    const VertexData& vd = mesh.GetVertexData();
    const ChannelInfo& c = vd.GetChannel(kVertexChannelColor);
    // Four 8-bit components can be copied straight across; anything else goes through GetColors32,
    // for the whole mesh since first counts from its start.
    if (c.format == kVertexFormatUNorm8Color && (c.dimension & 15u) == 4 && vd.GetDataPtr() != nullptr)
    {
        const StreamInfo& s = vd.GetStream(c.stream);
        const uint8_t* src = vd.GetDataPtr() + s.offset + c.offset;
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(dst + size_t(i) * stride, src + size_t(first + i) * s.stride, 4);
        return;
    }
    dynamic_array<uint8_t> colors(size_t(mesh.GetVertexCount()) * 4, kMemTempAlloc);
    mesh.GetColors32(colors.data());
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(dst + size_t(i) * stride, colors.data() + size_t(first + i) * 4, 4);
}
}  // namespace

// Runs over the instances twice: first to settle totals, channels and widths, then to write.
// CombineMeshes must have removed bad instances, because meshes and submesh indices are used here
// unchecked. The target's earlier contents are lost.
void CombineMeshVertices(const CombineInstance* instances, size_t count, Mesh& target, bool useMatrices)
{
    uint32_t vertexCount = 0;
    uint32_t channels = 1u << kVertexChannelPosition;
    uint32_t dims[8] = {};
    bool skin = false;
    size_t bindPoseTotal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& r = instances[i];
        const VertexData& vd = r.mesh->GetVertexData();
        vertexCount += r.mesh->GetSubMesh(uint32_t(r.subMeshIndex)).vertexCount;
        channels |= vd.GetChannelMask();
        uint32_t own[8];
        for (int k = 0; k < 8; ++k)
            own[k] = CombineChannelDimension(vd, kVertexChannelTexCoord0 + k);
        const bool hasUV0 = vd.HasChannel(kVertexChannelTexCoord0);
        // The lightmap transform belongs to the instance, so it has to be baked into the
        // coordinates. A mesh with set 0 but no set 1 therefore makes the target gain set 1, with
        // the width of the set 0 it will be read from.
        if (hasUV0 && !vd.HasChannel(kVertexChannelTexCoord1) && CombineHasScaleOffset(r.lightmapScaleOffset))
        {
            channels |= 1u << kVertexChannelTexCoord1;
            own[1] = own[0];
        }
        if (hasUV0 && !vd.HasChannel(kVertexChannelTexCoord2) && CombineHasScaleOffset(r.realtimeLightmapScaleOffset))
        {
            channels |= 1u << kVertexChannelTexCoord2;
            own[2] = own[0];
        }
        for (int k = 0; k < 8; ++k)
            dims[k] = std::max(dims[k], own[k]);
        const size_t poses = r.mesh->GetSharedData().bindPoses.size();
        if (vd.HasChannel(kVertexChannelBlendIndices) && poses != 0)
            skin = true;
        // Poses of instances without bone indices count too, because the fill loop appends the
        // poses of every instance once skin is set.
        bindPoseTotal += poses;
    }
    // A missing set is filled from a lower one, so no set may be narrower than those below it:
    // widths 3 and 2 for sets 0 and 1 become 3 and 3.
    for (int k = 1; k < 8; ++k)
        dims[k] = std::max(dims[k], dims[k - 1]);

    ChannelFormat formats[kVertexChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    for (int k = 0; k < 8; ++k)
    {
        // A set present in the channel set always has some width.
        const uint32_t d = dims[k] != 0 ? dims[k] : formats[kVertexChannelTexCoord0 + k].dimension;
        formats[kVertexChannelTexCoord0 + k].dimension = static_cast<uint8_t>(std::min<uint32_t>(d, 4));
        // Read back so that the writers use the very width the channel was laid out with, at most
        // 4.
        dims[k] = formats[kVertexChannelTexCoord0 + k].dimension;
    }
    target.Clear(true);
    // Every channel is laid out again so none keeps an earlier format.
    target.ResizeVertices(vertexCount, channels, channels, formats, target.GetStreamsLayout(channels));

    dynamic_array<Matrix4x4f, 16> bindPoses(kMemTempAlloc);
    dynamic_array<uint32_t> boneHashes(kMemTempAlloc);
    dynamic_array<BoneWeights4> weights(kMemTempAlloc);
    if (skin)
    {
        bindPoses.resize_uninitialized(bindPoseTotal);
        boneHashes.resize_initialized(bindPoseTotal, 0u);
        weights.resize_initialized(vertexCount, BoneWeights4{});
    }

    uint32_t offset = 0;
    uint32_t boneOffset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& r = instances[i];
        Mesh& mesh = *r.mesh;
        const VertexData& src = mesh.GetVertexData();
        const SubMesh& sm = mesh.GetSubMesh(uint32_t(r.subMeshIndex));
        const uint32_t first = sm.firstVertex, n = sm.vertexCount;
        uint8_t* dst = nullptr;
        uint32_t stride = 0;
        if (CombineTargetChannel(target, kVertexChannelPosition, dst, stride))
            CombineWritePositions(r, src, first, n, dst + size_t(offset) * stride, stride, useMatrices);
        for (int channel : {int(kVertexChannelNormal), int(kVertexChannelTangent)})
        {
            if ((channels >> channel) & 1u && CombineTargetChannel(target, channel, dst, stride))
                CombineWriteDirections(r, src, channel, first, n, dst + size_t(offset) * stride, stride, useMatrices);
        }
        for (int k = 0; k < 8; ++k)
        {
            if ((channels >> (kVertexChannelTexCoord0 + k)) & 1u && CombineTargetChannel(target, kVertexChannelTexCoord0 + k, dst, stride))
                CombineWriteTexCoords(r, src, k, dims[k], first, n, dst + size_t(offset) * stride, stride);
        }
        if ((channels >> kVertexChannelColor) & 1u && CombineTargetChannel(target, kVertexChannelColor, dst, stride))
            CombineWriteColors(mesh, first, n, dst + size_t(offset) * stride, stride);

        if (skin)
        {
            const dynamic_array<Matrix4x4f, 16>& poses = mesh.GetSharedData().bindPoses;
            const BoneWeights4* source = src.HasChannel(kVertexChannelBlendIndices)
                                             ? static_cast<const BoneWeights4*>(mesh.GetBoneWeights(4))
                                             : nullptr;
            if (source != nullptr)
            {
                for (uint32_t v = 0; v < n; ++v)
                {
                    BoneWeights4 w = source[first + v];
                    // Bones are renumbered to the place of this instance's poses in the joined
                    // list: after a mesh with 20 poses, bone 3 becomes 23. A mesh used twice has
                    // its poses added twice.
                    for (int32_t& b : w.boneIndex)
                        b += int32_t(boneOffset);
                    weights[offset + v] = w;
                }
            }
            std::copy(poses.begin(), poses.end(), bindPoses.begin() + boneOffset);
            const dynamic_array<uint32_t>& hashes = mesh.GetBoneNameHashes();
            // Hashes are copied only when there is one per pose; otherwise this stretch keeps its
            // zeros and later meshes stay aligned.
            if (hashes.size() == poses.size())
                std::copy(hashes.begin(), hashes.end(), boneHashes.begin() + boneOffset);
            boneOffset += uint32_t(poses.size());
        }
        // Must match the step in CombineMeshIndices, or indices would point at another instance's
        // vertices.
        offset += n;
    }
    if (skin)
    {
        target.SetBindPoses(bindPoses.data(), bindPoses.size());
        target.SetBoneNameHashes(boneHashes.data(), boneHashes.size());
        target.SetBoneWeights(weights.data(), weights.size());
        // skin is only set inside the first loop, so at least one instance exists here; the first
        // one decides the root bone.
        target.SetRootBoneNameHash(instances[0].mesh->GetRootBoneNameHash());
    }
    target.SetChannelsDirty(target.GetChannelMask(), false);
}

void CombineMeshIndices(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes)
{
    size_t capacity = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const SubMesh& sm = instances[i].mesh->GetSubMesh(uint32_t(instances[i].subMeshIndex));
        // Triangulating can add indices, as a four-index quad becomes six, so room is taken for
        // the larger count. Separate submeshes reuse one buffer and need only the largest; a
        // merged one needs the sum.
        const size_t n = std::max(sm.indexCount, sm.triangulatedIndexCount);
        capacity = mergeSubMeshes ? capacity + n : std::max(capacity, n);
    }
    capacity += 1;
    const bool wide = target.GetIndexFormat() == kMeshIndexFormat32;
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    triangles.reserve(capacity);
    dynamic_array<uint32_t> out32(kMemTempAlloc);
    dynamic_array<uint16_t> out16(kMemTempAlloc);
    if (wide)
        out32.resize_uninitialized(capacity);
    else
        out16.resize_uninitialized(capacity);

    // Target submesh i belongs to the i-th kept instance, so an input skipped by CombineMeshes
    // moves the later ones down.
    target.SetSubMeshCount(mergeSubMeshes ? 1u : uint32_t(count), false);
    size_t written = 0;
    uint32_t offset = 0;
    const uint32_t flags = kSetIndicesDontValidate | (wide ? 0u : uint32_t(kSetIndicesFrom16Bit));
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& r = instances[i];
        const SubMesh& sm = r.mesh->GetSubMesh(uint32_t(r.subMeshIndex));
        r.mesh->GetTriangles(triangles, uint32_t(r.subMeshIndex));
        // May wrap below zero, which the unsigned addition later undoes: with offset 0 and
        // firstVertex 100, add is 4294967196 and index 130 becomes 30.
        const uint32_t add = offset - sm.firstVertex;
        const size_t n = triangles.size();
        // A mirroring transform turns every triangle inside out; reversing
        // the list reverses each triangle's winding.
        const bool mirrored = Matrix3x3f(r.transform.m_Data).GetDeterminant() < 0.0f;
        for (size_t k = 0; k < n; ++k)
        {
            // Reading from the back turns 0 1 2, 3 4 5 into 5 4 3, 2 1 0, so the order of the
            // triangles changes as well as their winding.
            const uint32_t index = triangles[mirrored ? n - 1 - k : k] + add;
            if (wide)
                out32[written + k] = index;
            else
                out16[written + k] = static_cast<uint16_t>(index);
        }
        if (mergeSubMeshes)
            written += n;
        else
        {
            // written stays 0 in this mode, so the next instance overwrites the buffer from the
            // front; SetIndices must be done with the data by then.
            const void* data = wide ? static_cast<const void*>(out32.data()) : static_cast<const void*>(out16.data());
            target.SetIndices(data, uint32_t(n), uint32_t(i), kPrimitiveTriangles, flags);
        }
        offset += sm.vertexCount;
    }
    if (mergeSubMeshes)
    {
        const void* data = wide ? static_cast<const void*>(out32.data()) : static_cast<const void*>(out16.data());
        target.SetIndices(data, uint32_t(written), 0, kPrimitiveTriangles, flags | kSetIndicesWholeMesh);
        target.RecalculateSubMeshBounds(0);
    }
}

// An unreadable target, or one that is also an input, ends the call before the target is changed.
// Other bad inputs are skipped with a warning, and meshes without vertices are skipped silently.
// If nothing is kept, the target is still cleared.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.GetReadable())
    {
        ErrorStringMsg("Cannot combine into mesh that does not allow access: %s", target.GetName());
        return;
    }
    MeshIndexFormat format = target.GetIndexFormat();
    dynamic_array<CombineInstance> kept(kMemTempAlloc);
    kept.reserve(count);
    uint64_t vertexTotal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& r = instances[i];
        Mesh* mesh = r.mesh;
        if (mesh == nullptr)
        {
            WarningStringMsg("Combine mesh instance %zu is null.", i);
            continue;
        }
        if (mesh == &target)
        {
            ErrorStringMsg("Cannot combine into a mesh that is also in the CombineInstances input: %s", target.GetName());
            return;
        }
        if (r.subMeshIndex < 0 || uint32_t(r.subMeshIndex) >= mesh->GetSubMeshCount())
        {
            WarningStringMsg("Submesh index %d is invalid for mesh %s.", r.subMeshIndex, mesh->GetName());
            continue;
        }
        if (!mesh->GetReadable())
        {
            WarningStringMsg("Cannot combine mesh that does not allow access: %s", mesh->GetName());
            continue;
        }
        if (mesh->GetVertexCount() == 0)
            continue;
        if (mesh->GetVertexData().GetDataPtr() == nullptr)
        {
            WarningStringMsg("Cannot combine mesh: %s", mesh->GetName());
            continue;
        }
        if (mesh->GetIndexFormat() == kMeshIndexFormat32)
            format = kMeshIndexFormat32;
        vertexTotal += mesh->GetSubMesh(uint32_t(r.subMeshIndex)).vertexCount;
        kept.push_back(r);
    }
    // 16-bit indices cannot reach past vertex 65,535: keeping their low bits
    // would silently join the wrong vertices.
    if (vertexTotal > kCombineMax16BitVertices)
        format = kMeshIndexFormat32;
    // Set before the passes, because CombineMeshIndices chooses its buffer by the target's format.
    target.SetIndexFormat(format);
    CombineMeshVertices(kept.data(), kept.size(), target, useMatrices);
    CombineMeshIndices(kept.data(), kept.size(), target, mergeSubMeshes);
    // Comes before the conversion because bounds are only computed from float positions; in
    // another format they would come out as a default box.
    target.RecalculateBounds();
    target.ConvertToDeviceFormats();
}
