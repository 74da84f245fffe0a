// Local bounds, submesh boxes, bone boxes in bind space and the texel
// density metric of a mesh.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
// Turns two corners into a centre and half-size: min -1 and max 3 on an axis give center 1 and
// extent 2.
AABB MeshBoundsFromMinMax(const MinMaxAABB& box)
{
    AABB out;
    out.center = Vector3f((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
    out.extent = Vector3f((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f);
    return out;
}

// Positions as (pointer, stride), or null when the mesh has no float
// positions of three components or more.
const uint8_t* MeshBoundsPositions(const VertexData& vd, uint32_t& stride)
{
    const ChannelInfo& c = vd.GetChannel(kVertexChannelPosition);
    // The low four bits of dimension hold the component count. Other formats are refused because
    // callers read the bytes as raw floats.
    if (!vd.HasChannel(kVertexChannelPosition) || vd.GetDataPtr() == nullptr || c.format != kVertexFormatFloat || (c.dimension & 15u) < 3)
        return nullptr;
    const StreamInfo& s = vd.GetStream(c.stream);
    stride = s.stride;
    return vd.GetDataPtr() + s.offset + c.offset;
}

inline Vector3f MeshBoundsPositionAt(const uint8_t* p, uint32_t stride, size_t i)
{
    Vector3f v;
    std::memcpy(&v, p + i * stride, sizeof(v));
    return v;
}

inline Vector3f MeshBoundsTransformAffine(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
        m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}
}

// Rebuilds the mesh box from every vertex, used by a submesh or not, and from each blend shape
// vertex at full offset, then redoes each submesh box. With no vertices or no float positions, the
// mesh box becomes a default AABB. It sends no notice; RecalculateBounds does that.
void Mesh::ComputeBounds()
{
    UnshareMeshData();
    const VertexData& vd = m_SharedData->vertexData;
    const uint32_t count = vd.GetVertexCount();
    uint32_t stride = 0;
    const uint8_t* p = MeshBoundsPositions(vd, stride);
    if (count == 0 || p == nullptr)
        m_LocalAABB = AABB();
    else
    {
        // Plain scalar lanes: the compiler keeps the six values in registers.
        float minX = INFINITY, minY = INFINITY, minZ = INFINITY;
        float maxX = -INFINITY, maxY = -INFINITY, maxZ = -INFINITY;
        for (uint32_t i = 0; i < count; ++i)
        {
            const float* f = reinterpret_cast<const float*>(p + size_t(i) * stride);
            // The running value has to come first: std::min and std::max return their first
            // argument when the comparison fails, so a NaN coordinate is passed over.
            minX = std::min(minX, f[0]);
            minY = std::min(minY, f[1]);
            minZ = std::min(minZ, f[2]);
            maxX = std::max(maxX, f[0]);
            maxY = std::max(maxY, f[1]);
            maxZ = std::max(maxZ, f[2]);
        }
        MinMaxAABB box;
        box.min = Vector3f(minX, minY, minZ);
        box.max = Vector3f(maxX, maxY, maxZ);
        for (const BlendShapeVertex& v : m_SharedData->blendShapes.vertices)
        {
            if (v.index < count)
                box.Encapsulate(MeshBoundsPositionAt(p, stride, v.index) + v.vertex);
        }
        m_LocalAABB = MeshBoundsFromMinMax(box);
    }
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        ComputeSubMeshBounds(s);
}

// Unlike the mesh box, this covers only vertices that the submesh's indices reach, without blend
// shapes. The box is reset first, so every early return leaves a default AABB.
void Mesh::ComputeSubMeshBounds(uint32_t subMesh)
{
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    SubMesh& sm = shared.subMeshes[subMesh];
    sm.localAABB = AABB();
    const uint32_t size = shared.GetIndexSize();
    if (sm.indexCount == 0 || sm.firstByte >= shared.indexBuffer.size())
        return;
    const VertexData& vd = shared.vertexData;
    uint32_t stride = 0;
    const uint8_t* p = MeshBoundsPositions(vd, stride);
    if (p == nullptr)
        return;
    // Limits the count to whole indices between firstByte and the end of the buffer: with 100
    // bytes in all, firstByte 90 and 2-byte indices, at most 5 are read.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(sm.indexCount, (shared.indexBuffer.size() - sm.firstByte) / size));
    const uint8_t* base = shared.indexBuffer.data() + sm.firstByte;
    const uint32_t count = vd.GetVertexCount();
    MinMaxAABB box;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t index;
        if (size == 2)
        {
            uint16_t v;
            std::memcpy(&v, base + size_t(i) * 2, 2);
            index = v;
        }
        else
            std::memcpy(&index, base + size_t(i) * 4, 4);
        // Added in 64 bits so that a large sum cannot wrap to a valid vertex: 4294967295 plus 1
        // stays 4294967296 and fails the test below.
        const uint64_t vertex = uint64_t(index) + sm.baseVertex;
        // An index outside the vertices names no position.
        if (vertex < count)
            box.Encapsulate(MeshBoundsPositionAt(p, stride, vertex));
    }
    if (!box.IsEmpty())
        sm.localAABB = MeshBoundsFromMinMax(box);
}

void Mesh::RecalculateBounds()
{
    ComputeBounds();
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyAssetUsers(m_AssetUsers, 1);
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    ComputeSubMeshBounds(subMesh);
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyAssetUsers(m_AssetUsers, 1);
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyAssetUsers(m_AssetUsers, 1);
}

// Caches the largest bone index in m_MaxBoneIndex, so boneCount can differ between calls: a
// largest index of 5 passes with 6 bones and fails with 5. A value of -2 records that a negative
// index was found and fails at once; another negative value means not yet scanned.
bool Mesh::ValidateBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    // Set before the scan so that the early return on a negative index leaves the failure
    // recorded.
    m_MaxBoneIndex = -2;
    const BoneWeights4* weights = static_cast<const BoneWeights4*>(GetBoneWeights(4));
    int32_t largest = 0;
    if (weights != nullptr)
    {
        const uint32_t count = GetVertexCount();
        for (uint32_t v = 0; v < count; ++v)
        {
            for (int k = 0; k < 4; ++k)
            {
                const int32_t b = weights[v].boneIndex[k];
                if (b < 0)
                    return false;
                largest = std::max(largest, b);
            }
        }
    }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const size_t n = m_SharedData->bindPoses.size();
    // The cache counts as current when its size equals the number of bind poses, so a change to
    // vertices, weights or poses that keeps that number has to be paired with emptying it. With no
    // poses the empty array is returned at once.
    if (m_CachedBonesAABB.size() == n)
        return m_CachedBonesAABB;
    // Passing this check is what allows boneIndex to index the boxes and poses below without a
    // test.
    if (!ValidateBoneIndices(static_cast<int>(n)))
    {
        MESH_ERROR("Bone index is not within the number of bones.");
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    // Bones to which no vertex gives weight keep this initial box.
    m_CachedBonesAABB.resize_initialized(n, MinMaxAABB());
    const VertexData& vd = m_SharedData->vertexData;
    const uint32_t count = vd.GetVertexCount();
    uint32_t stride = 0;
    const uint8_t* p = MeshBoundsPositions(vd, stride);
    const BoneWeights4* weights = static_cast<const BoneWeights4*>(GetBoneWeights(4));
    if (p == nullptr || weights == nullptr)
        return m_CachedBonesAABB;

    std::vector<Vector3f> lows, highs;
    const bool shapes = !m_SharedData->blendShapes.vertices.empty();
    if (shapes)
    {
        // Each vertex's range starts at its own position and widens with every shape that moves
        // it, so an untouched vertex has equal low and high.
        lows.resize(count);
        highs.resize(count);
        for (uint32_t v = 0; v < count; ++v)
            lows[v] = highs[v] = MeshBoundsPositionAt(p, stride, v);
        for (const BlendShapeVertex& s : m_SharedData->blendShapes.vertices)
        {
            if (s.index >= count)
                continue;
            MinMaxAABB pair;
            pair.min = lows[s.index];
            pair.max = highs[s.index];
            pair.Encapsulate(MeshBoundsPositionAt(p, stride, s.index) + s.vertex);
            lows[s.index] = pair.min;
            highs[s.index] = pair.max;
        }
    }
    const Matrix4x4f* poses = m_SharedData->bindPoses.data();
    for (uint32_t v = 0; v < count; ++v)
    {
        for (int k = 0; k < 4; ++k)
        {
            // The negated comparison skips a NaN weight along with zero and negative ones.
            if (!(weights[v].weight[k] > 0.0f))
                continue;
            const int32_t b = weights[v].boneIndex[k];
            MinMaxAABB& box = m_CachedBonesAABB[b];
            if (shapes)
            {
                box.Encapsulate(MeshBoundsTransformAffine(poses[b], lows[v]));
                box.Encapsulate(MeshBoundsTransformAffine(poses[b], highs[v]));
            }
            else
                box.Encapsulate(MeshBoundsTransformAffine(poses[b], MeshBoundsPositionAt(p, stride, v)));
        }
    }
    return m_CachedBonesAABB;
}

float Mesh::GetMeshMetric(int uvSetIndex) const
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        return m_MeshMetrics[uvSetIndex];
    // Only sets 0 and 1 have a stored metric; any other index logs an error and yields 1.
    MESH_ERROR("Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex, GetName());
    return 1.0f;
}
