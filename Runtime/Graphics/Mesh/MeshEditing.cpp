// Editing a mesh's channels, indices and submeshes.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"

namespace
{
// Position has its own bit because changing it, unlike changing normals or UVs, also invalidates
// the physics cache and the cached bone bounds (see SetChannelsDirty).
constexpr uint32_t kMeshEditPositionBit = 1u << kVertexChannelPosition;
// SetBoneWeights adds and removes the two skin channels as a pair, never one alone.
constexpr uint32_t kMeshEditSkinBits = (1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices);
// Colour and the eight texture coordinate sets.
constexpr uint32_t kMeshEditSecondStreamBits = 0xFF8u;

// Names for the error text, indexed by UV set. The first set carries no number, so set 3 is
// reported as uv4.
const char* const kMeshEditUVNames[8] = {"uv", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7", "uv8"};

// Smallest and largest of the values; count may be 0 (then lo stays all
// ones and hi 0).
template<class T>
void MeshEditIndexRangeScalar(const T* src, size_t count, T& lo, T& hi)
{
    // These start values are neutral for minimum and maximum. The outer cast matters for 16-bit T:
    // ~ promotes to int, and the cast brings the result back to 0xFFFF.
    T l = T(~T(0)), h = 0;
    for (size_t i = 0; i < count; ++i)
    {
        l = src[i] < l ? src[i] : l;
        h = src[i] > h ? src[i] : h;
    }
    lo = l;
    hi = h;
}

// The same eight or sixteen lanes at a time: unsigned minimum and maximum
// are single instructions with AVX2 where SSE2 needs four.
__attribute__((target("avx2"))) void MeshEditIndexRangeWide(const uint32_t* src, size_t count, uint32_t& lo, uint32_t& hi)
{
    // All ones is the largest unsigned lane value and zero the smallest, so real indices replace
    // them. Two pairs of accumulators keep the two loads of a step independent of each other.
    __m256i l0 = _mm256_set1_epi32(-1), l1 = l0, h0 = _mm256_setzero_si256(), h1 = h0;
    size_t i = 0;
    // Only full blocks of 16 are read, so no load runs past the end of src. With count 35, i stops
    // at 32 and the scalar call below takes the last 3.
    for (; i + 16 <= count; i += 16)
    {
        // The loads are unaligned because src need only have the alignment of its element type.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
        l0 = _mm256_min_epu32(l0, a);
        h0 = _mm256_max_epu32(h0, a);
        l1 = _mm256_min_epu32(l1, b);
        h1 = _mm256_max_epu32(h1, b);
    }
    // _mm256_store_si256 requires an address that is a multiple of 32, hence the alignas.
    alignas(32) uint32_t ls[8], hs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ls), _mm256_min_epu32(l0, l1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(hs), _mm256_max_epu32(h0, h1));
    uint32_t tl, th;
    // The tail may be empty. The scalar version then gives all ones and 0, which change nothing in
    // the merge below.
    MeshEditIndexRangeScalar(src + i, count - i, tl, th);
    for (int k = 0; k < 8; ++k)
    {
        tl = ls[k] < tl ? ls[k] : tl;
        th = hs[k] > th ? hs[k] : th;
    }
    lo = tl;
    hi = th;
}

// One register holds sixteen lanes of this width, so a single pair of accumulators covers the same
// block of 16 indices.
__attribute__((target("avx2"))) void MeshEditIndexRangeWide(const uint16_t* src, size_t count, uint16_t& lo, uint16_t& hi)
{
    __m256i l0 = _mm256_set1_epi16(-1), h0 = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        l0 = _mm256_min_epu16(l0, a);
        h0 = _mm256_max_epu16(h0, a);
    }
    alignas(32) uint16_t ls[16], hs[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ls), l0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(hs), h0);
    uint16_t tl, th;
    MeshEditIndexRangeScalar(src + i, count - i, tl, th);
    for (int k = 0; k < 16; ++k)
    {
        tl = ls[k] < tl ? ls[k] : tl;
        th = hs[k] > th ? hs[k] : th;
    }
    lo = tl;
    hi = th;
}

// The pointer type picks the wide overload, so both index widths share this entry. The processor
// is asked once per T and the answer is kept in a static, because the AVX2 instructions are
// illegal on a processor without them.
template<class T>
void MeshEditIndexRange(const T* src, size_t count, T& lo, T& hi)
{
    static const bool s_MeshEditHasAvx2 = __builtin_cpu_supports("avx2");
    if (s_MeshEditHasAvx2)
        MeshEditIndexRangeWide(src, count, lo, hi);
    else
        MeshEditIndexRangeScalar(src, count, lo, hi);
}

// memcpy makes no demand on the alignment of base. Any indexSize other than 2 is read as four
// bytes.
inline uint32_t MeshEditReadIndex(const uint8_t* base, uint32_t indexSize, size_t i)
{
    if (indexSize == 2)
    {
        uint16_t v;
        std::memcpy(&v, base + i * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, base + i * 4, 4);
    return v;
}

// The indices of a submesh that lie inside the index buffer.
inline uint32_t MeshEditAvailableIndices(const SharedMeshData& shared, const SubMesh& sm)
{
    const size_t size = shared.indexBuffer.size();
    // This test must come first: for a submesh starting past the end, the unsigned subtraction
    // below would wrap to a huge count.
    if (sm.firstByte >= size)
        return 0;
    // The division drops a partial index at the end. With a 100-byte buffer, firstByte 90 and
    // 2-byte indices, 5 are available, so an indexCount of 6 is cut to 5.
    const size_t available = (size - sm.firstByte) / shared.GetIndexSize();
    return static_cast<uint32_t>(std::min<size_t>(sm.indexCount, available));
}
}

// Chooses the stream of each channel for a mesh with the given mask. Without bone indices and
// blend shapes the layout already in the vertex data is kept.
StreamsLayout Mesh::GetStreamsLayout(uint32_t channelMask) const
{
    if ((channelMask & (1u << kVertexChannelBlendIndices)) == 0 && m_SharedData->blendShapes.channels.empty())
        return m_SharedData->vertexData.GetStreamsLayout();
    // Skinning and blend shapes rewrite stream 0 alone; the skin channels
    // form a stream of their own.
    const int second = (channelMask & kMeshEditSecondStreamBits) != 0 ? 1 : 0;
    // Streams are numbered without a gap: skin data goes to stream 2 when colour or UVs are
    // present and to stream 1 when they are not.
    const int skin = second + 1;
    StreamsLayout layout;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const int stream = i < kVertexChannelColor ? 0 : i < kVertexChannelBlendWeight ? second : skin;
        // The high four bits hold the stream and the low four the channel, so channel 4 in stream
        // 1 gives 0x14. Absent channels get an entry too.
        layout.entries[i] = static_cast<uint8_t>((stream << 4) | i);
    }
    return layout;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels)
{
    ResizeVertices(vertexCount, channelMask, forcedChannels, kDefaultChannelFormats, GetStreamsLayout(channelMask));
}

// Brings the vertex data to the given count and mask, adding what is lacking and removing what the
// mask leaves out. Channels in forcedChannels are passed to Resize as additions even when they
// already exist.
void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels, const ChannelFormat* formats,
    const StreamsLayout& layout)
{
    const VertexData& current = m_SharedData->vertexData;
    const uint32_t mask = current.GetChannelMask();
    // A request for what is already there returns before unsharing. Formats and layout are not
    // compared, so a caller that wants only those changed has to name the channels in
    // forcedChannels.
    if (vertexCount == current.GetVertexCount() && channelMask == mask && forcedChannels == 0)
        return;
    // The mask was copied by value above, and current is not used after this call, since unsharing
    // may change what m_SharedData points to.
    UnshareMeshData();
    // With a current mask of binary 0111 and a wanted mask of 1101, bit 3 is added and bit 1
    // removed.
    m_SharedData->vertexData.Resize(vertexCount, forcedChannels | (channelMask & ~mask), mask & ~channelMask, layout, formats);
    m_DirtyFlags |= kMeshVerticesDirty;
}

// Keeps the vertex count and the existing channels. Like SetChannelFormat and RemoveChannels, it
// sets no dirty flag and sends no message itself; that is left to the caller.
void Mesh::AddChannels(uint32_t channelMask)
{
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    vd.Resize(vd.GetVertexCount(), channelMask, 0, GetStreamsLayout(vd.GetChannelMask() | channelMask), kDefaultChannelFormats);
}

// Passes the channel as an addition even if it exists, with its own entry in an otherwise default
// format table. Setters that copy raw bytes call this first so that the stored element matches
// their source.
void Mesh::SetChannelFormat(int channel, uint8_t format, uint8_t dimension)
{
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    ChannelFormat formats[kVertexChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    formats[channel] = ChannelFormat{format, dimension};
    vd.Resize(vd.GetVertexCount(), 1u << channel, 0, GetStreamsLayout(vd.GetChannelMask() | (1u << channel)), formats);
}

void Mesh::RemoveChannels(uint32_t channelMask)
{
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    // The layout is chosen for the mask that remains. On a skinned mesh, removing the last of
    // colour and UVs therefore moves the skin stream from 2 to 1.
    vd.Resize(vd.GetVertexCount(), 0, channelMask, GetStreamsLayout(vd.GetChannelMask() & ~channelMask), kDefaultChannelFormats);
}

// Copies raw bytes without conversion, so elementSize must equal the size of the stored element.
// The caller must have unshared the data and added the channel; a missing channel or buffer is
// skipped silently.
void Mesh::CopyIntoChannel(int channel, const void* data, size_t elementSize, size_t count)
{
    VertexData& vd = m_SharedData->vertexData;
    if (vd.GetDataPtr() == nullptr || !vd.HasChannel(channel))
        return;
    const ChannelInfo& c = vd.GetChannel(channel);
    const StreamInfo& s = vd.GetStream(c.stream);
    uint8_t* dst = vd.GetDataPtr() + s.offset + c.offset;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // Equal sizes mean the channel has the stream to itself, and one block copy is enough.
    // Otherwise elements are written a stride apart to spare the neighbouring channels: with
    // stride 24, vertex 2 lands 48 bytes after vertex 0.
    if (s.stride == elementSize)
    {
        std::memcpy(dst, src, elementSize * count);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        std::memcpy(dst + i * s.stride, src + i * elementSize, elementSize);
}

// Replaces the positions, and count becomes the vertex count of the whole mesh. Null data with a
// new count resizes the mesh without writing positions.
void Mesh::SetVertices(const Vector3f* data, size_t count)
{
    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t oldCount = GetVertexCount();
    // Tested before anything changes, so a refused call leaves the mesh as it was. Growing cannot
    // put an index out of range, so it skips the scan.
    if (n < oldCount && !IndicesFitVertexCount(n))
    {
        MESH_ERROR("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
        return;
    }
    UnshareMeshData();
    const bool countChanged = n != oldCount;
    if (countChanged)
    {
        // Read before position is added, to know which older channels need filling.
        const uint32_t mask = GetChannelMask();
        ResizeVertices(n, mask | kMeshEditPositionBit);
        const uint32_t others = mask & ~kMeshEditPositionBit;
        // Growing from 10 to 12 vertices fills two vertices, from vertex 10 on, in the older
        // channels. Position is left out because the copy below writes it.
        if (oldCount != 0 && oldCount < n && others != 0)
            m_SharedData->vertexData.FillDefaultValues(oldCount, n - oldCount, others);
    }
    // Covers an unchanged count, where ResizeVertices was not called and the position channel may
    // still be missing.
    AddChannels(kMeshEditPositionBit);
    if (data != nullptr)
        CopyIntoChannel(kVertexChannelPosition, data, sizeof(Vector3f), n);
    m_DirtyFlags |= kMeshVerticesDirty;
    m_PhysicsCache.MarkDirty();
    m_CachedBonesAABB.clear();
    NotifyObjectUsers(kOnDidModifyMesh);
    // Comes after the copy so that it sees the new positions. With an unchanged count the bounds
    // are not recomputed here.
    if (countChanged)
        RecalculateBounds();
}

// Common first step of the per-vertex setters. True means the caller may add the channel and copy
// count elements. False means it must stop: either the input was empty and the channel is now
// removed and users notified, or the count was wrong and an error was logged.
bool Mesh::PrepareChannelSet(int channel, const void* data, size_t count, const char* name)
{
    UnshareMeshData();
    // Tested ahead of the count, so that empty input removes the channel instead of being reported
    // as a size mismatch.
    if (data == nullptr || count == 0)
    {
        RemoveChannels(1u << channel);
        m_DirtyFlags |= kMeshVerticesDirty;
        NotifyObjectUsers(kOnDidModifyMesh);
        return false;
    }
    if (count != GetVertexCount())
    {
        MESH_ERROR("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", name);
        return false;
    }
    return true;
}

void Mesh::SetNormals(const Vector3f* data, size_t count)
{
    if (!PrepareChannelSet(kVertexChannelNormal, data, count, "normals"))
        return;
    AddChannels(1u << kVertexChannelNormal);
    CopyIntoChannel(kVertexChannelNormal, data, sizeof(Vector3f), count);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetTangents(const float* data, size_t count)
{
    if (!PrepareChannelSet(kVertexChannelTangent, data, count, "tangents"))
        return;
    AddChannels(1u << kVertexChannelTangent);
    // Each tangent is four floats, so count is a number of vertices, not of floats.
    CopyIntoChannel(kVertexChannelTangent, data, 4 * sizeof(float), count);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetUVs(int set, const float* data, int dimension, size_t count)
{
    // Keeps set within kMeshEditUVNames and the channel within the UV range. Bad arguments are
    // ignored without a message.
    if (set < 0 || set > 7 || dimension < 1 || dimension > 4)
        return;
    const int channel = kVertexChannelTexCoord0 + set;
    if (!PrepareChannelSet(channel, data, count, kMeshEditUVNames[set]))
        return;
    // The stored dimension follows the caller's, so the raw copy fits: dimension 2 gives elements
    // of 8 bytes.
    SetChannelFormat(channel, kVertexFormatFloat, static_cast<uint8_t>(dimension));
    CopyIntoChannel(channel, data, sizeof(float) * size_t(dimension), count);
    // Sets the vertex flag and notifies users. Position is not in the mask, so the physics cache
    // stays as it is.
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColors32(const uint8_t* data, size_t count)
{
    if (!PrepareChannelSet(kVertexChannelColor, data, count, "colors"))
        return;
    AddChannels(1u << kVertexChannelColor);
    CopyIntoChannel(kVertexChannelColor, data, 4, count);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetColors(const float* data, size_t count)
{
    if (!PrepareChannelSet(kVertexChannelColor, data, count, "colors"))
        return;
    // SetColors32 relies on the default colour format; here the channel is switched to four
    // floats, 16 bytes per vertex, so the values are stored as given.
    SetChannelFormat(kVertexChannelColor, kVertexFormatFloat, 4);
    CopyIntoChannel(kVertexChannelColor, data, 4 * sizeof(float), count);
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

bool Mesh::SetBoneWeights(const BoneWeights4* data, size_t count)
{
    // A count of 0 passes this check because it is the way to remove skinning, and that returns
    // true.
    if (count != 0 && count != GetVertexCount())
    {
        MESH_ERROR("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
        return false;
    }
    UnshareMeshData();
    InvalidateBoneCaches();
    // A converted 4-bone copy would describe the old weights.
    m_SharedData->skin4.clear();
    if (count == 0 || data == nullptr)
        RemoveChannels(kMeshEditSkinBits);
    else
    {
        AddChannels(kMeshEditSkinBits);
        VertexData& vd = m_SharedData->vertexData;
        if (vd.GetDataPtr() != nullptr)
        {
            const ChannelInfo& w = vd.GetChannel(kVertexChannelBlendWeight);
            const StreamInfo& s = vd.GetStream(w.stream);
            uint8_t* dst = vd.GetDataPtr() + s.offset + w.offset;
            // Each element is copied whole from the offset of the weights, so the bone indices
            // must directly follow the weights in the same stream.
            for (size_t i = 0; i < count; ++i)
                std::memcpy(dst + i * s.stride, &data[i], sizeof(BoneWeights4));
        }
    }
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

// Describes out as a vertex buffer with one stream that holds just this channel, then lets
// ConvertVertexChannels fill it. The caller provides room for every vertex; out is left untouched
// when the channel is absent.
void Mesh::ConvertChannelOut(int channel, uint8_t format, uint8_t dimension, void* out) const
{
    const VertexData& vd = m_SharedData->vertexData;
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return;
    StreamInfo dstStreams[kMaxVertexStreams] = {};
    ChannelInfo dstChannels[kVertexChannelCount] = {};
    dstChannels[channel] = ChannelInfo{0, 0, format, dimension};
    dstStreams[0].channelMask = 1u << channel;
    // The stride equals the element size, so the output is tightly packed: 12 bytes per vertex for
    // three floats.
    dstStreams[0].stride = GetVertexFormatSize(format) * dimension;
    ConvertVertexChannels(vd.GetVertexCount(), 1u << channel, vd.GetStreams(), vd.GetChannels(), vd.GetDataPtr(), dstStreams, dstChannels,
        static_cast<uint8_t*>(out));
}

void Mesh::GetVertices(Vector3f* out) const
{
    ConvertChannelOut(kVertexChannelPosition, kVertexFormatFloat, 3, out);
}

void Mesh::GetColors32(uint8_t* out) const
{
    ConvertChannelOut(kVertexChannelColor, kVertexFormatUNorm8Color, 4, out);
}

void Mesh::GetColors(float* out) const
{
    const VertexData& vd = m_SharedData->vertexData;
    const ChannelInfo& c = vd.GetChannel(kVertexChannelColor);
    // Byte colours are expanded here, so 255 becomes 1.0 and 51 becomes 0.2. Components the
    // channel does not store, alpha included, are written as 0.
    if (vd.HasChannel(kVertexChannelColor) && vd.GetDataPtr() != nullptr && c.format == kVertexFormatUNorm8Color)
    {
        const StreamInfo& s = vd.GetStream(c.stream);
        const uint8_t* src = vd.GetDataPtr() + s.offset + c.offset;
        // Only the low four bits of the dimension are taken as the component count, capped at the
        // four written per vertex.
        const uint32_t dim = std::min<uint32_t>(c.dimension & 15u, 4);
        for (uint32_t v = 0; v < vd.GetVertexCount(); ++v)
        {
            for (uint32_t k = 0; k < 4; ++k)
                out[v * 4 + k] = k < dim ? src[size_t(v) * s.stride + k] / 255.0f : 0.0f;
        }
        return;
    }
    ConvertChannelOut(kVertexChannelColor, kVertexFormatFloat, 4, out);
}

void Mesh::GetUVs(int set, int dimension, float* out) const
{
    if (set < 0 || set > 7 || dimension < 1 || dimension > 4)
        return;
    ConvertChannelOut(kVertexChannelTexCoord0 + set, kVertexFormatFloat, static_cast<uint8_t>(dimension), out);
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    const uint32_t current = GetSubMeshCount();
    if (count == 0)
    {
        shared.indexBuffer.clear();
        shared.subMeshes.clear();
        return;
    }
    if (count < current)
    {
        // The buffer is cut where the first dropped submesh starts, which relies on submeshes
        // lying in ascending order. The minimum keeps a start past the end from enlarging the
        // buffer.
        const size_t cut = std::min<size_t>(shared.subMeshes[count].firstByte, shared.indexBuffer.size());
        shared.indexBuffer.resize_uninitialized(cut);
        shared.subMeshes.resize_uninitialized(count);
        return;
    }
    if (count > current)
    {
        SubMesh empty;
        // All new submeshes start at the end of the buffer, where SetIndices can later splice
        // their data in.
        empty.firstByte = static_cast<uint32_t>(shared.indexBuffer.size());
        shared.subMeshes.resize_initialized(count, empty);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

void Mesh::SetIndexFormat(MeshIndexFormat format)
{
    if (m_SharedData->indexFormat == format)
        return;
    UnshareMeshData();
    // Existing indices are dropped, not converted, and a single default submesh remains. The
    // format therefore has to be set before the indices are filled.
    m_SharedData->subMeshes.clear();
    m_SharedData->subMeshes.push_back(SubMesh());
    m_SharedData->indexBuffer.clear();
    m_SharedData->indexFormat = format;
}

// Changes the raw buffer only. Added bytes are uninitialised and the submesh records stay as they
// were, so the caller has to write both.
void Mesh::ResizeIndices(uint32_t indexCount)
{
    const size_t bytes = size_t(indexCount) * m_SharedData->GetIndexSize();
    if (bytes == m_SharedData->indexBuffer.size())
        return;
    UnshareMeshData();
    m_SharedData->indexBuffer.resize_uninitialized(bytes);
}

// Turns one submesh into a plain triangle list. Clearing out first means it is empty after every
// failure.
void Mesh::GetTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        MESH_ERROR("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SharedMeshData& shared = *m_SharedData;
    const SubMesh& sm = shared.subMeshes[subMesh];
    // Comes before the topology test, so a line submesh without data gives an empty result and no
    // error.
    if (sm.firstByte >= shared.indexBuffer.size())
        return;
    // Relies on the order of the enum: every value from kPrimitiveLines up is refused.
    if (sm.topology >= kPrimitiveLines)
    {
        MESH_ERROR("Failed getting triangles. Submesh topology is lines or points.");
        return;
    }
    const uint32_t n = MeshEditAvailableIndices(shared, sm);
    if (n == 0)
        return;
    const uint8_t* base = shared.indexBuffer.data() + sm.firstByte;
    const uint32_t size = shared.GetIndexSize();
    // A negative base vertex is stored as its unsigned bit pattern and the addition wraps back: 10
    // plus 0xFFFFFFFE gives 8.
    const uint32_t add = applyBaseVertex ? sm.baseVertex : 0;
    auto at = [&](size_t i) { return MeshEditReadIndex(base, size, i) + add; };
    if (sm.topology == kPrimitiveTriangles)
    {
        out.resize_uninitialized(n);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = at(i);
    }
    else if (sm.topology == kPrimitiveQuads)
    {
        // A quad a b c d becomes a b c and a c d, six indices from four. Leftovers are dropped, so
        // 10 indices give two quads and 12 output indices.
        out.reserve(size_t(n / 4) * 6);
        for (uint32_t q = 0; q + 4 <= n; q += 4)
        {
            const uint32_t a = at(q), b = at(q + 1), c = at(q + 2), d = at(q + 3);
            out.push_back(a);
            out.push_back(b);
            out.push_back(c);
            out.push_back(a);
            out.push_back(c);
            out.push_back(d);
        }
    }
    else
    {
        // Written as j + 2 < n because n - 2 would wrap for a strip of fewer than two indices.
        for (uint32_t j = 0; j + 2 < n; ++j)
        {
            const uint32_t a = at(j), b = at(j + 1), c = at(j + 2);
            // Triangles with a repeated index have no area and are left out. j still advances, so
            // the winding of the later ones is not disturbed.
            if (a == b || a == c || b == c)
                continue;
            // Every second triangle of a strip winds the other way, so its first two indices are
            // swapped: 0 1 2 3 gives 0 1 2 and 2 1 3.
            out.push_back((j & 1) ? b : a);
            out.push_back((j & 1) ? a : b);
            out.push_back(c);
        }
    }
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    dynamic_array<uint32_t> part(kMemTempAlloc);
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
    {
        // The base vertex is applied because the joined list no longer tells which submesh an
        // index came from. A line or point submesh adds nothing to it.
        GetTriangles(part, s, true);
        for (uint32_t v : part)
            out.push_back(v);
    }
}

// Returns the indices in their stored order for every topology, lines and points included, with no
// conversion to triangles.
void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        MESH_ERROR("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const SharedMeshData& shared = *m_SharedData;
    const SubMesh& sm = shared.subMeshes[subMesh];
    const uint32_t n = MeshEditAvailableIndices(shared, sm);
    out.resize_uninitialized(n);
    const uint8_t* base = n != 0 ? shared.indexBuffer.data() + sm.firstByte : nullptr;
    const uint32_t add = applyBaseVertex ? sm.baseVertex : 0;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = MeshEditReadIndex(base, shared.GetIndexSize(), i) + add;
}

// Replaces the indices of one submesh: checks, splice of the buffer, copy, submesh record, then
// notification. Every refusal comes before the splice, so a false return leaves the indices
// unchanged.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int topology, uint32_t flags, int32_t baseVertex)
{
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    // With kSetIndicesDontCopy the pointer is never read, so null is accepted.
    if (indices == nullptr && count != 0 && (flags & kSetIndicesDontCopy) == 0)
    {
        MESH_ERROR("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        MESH_ERROR("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        MESH_ERROR("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool from16 = (flags & kSetIndicesFrom16Bit) != 0;
    // One pass finds both ends: the largest validates, and both give the
    // vertex range when the stored values equal the source's.
    bool haveRange = false;
    uint32_t smallest = 0, largest = 0;
    if ((flags & (kSetIndicesDontCopy | kSetIndicesDontValidate)) == 0 && count != 0)
    {
        if (from16)
        {
            uint16_t lo, hi;
            MeshEditIndexRange(static_cast<const uint16_t*>(indices), count, lo, hi);
            smallest = lo;
            largest = hi;
        }
        else
            MeshEditIndexRange(static_cast<const uint32_t*>(indices), count, smallest, largest);
        // Checked on the widest value: a negative base vertex may bring large
        // indices back into range but never a too-large one out of it.
        if (int64_t(largest) + baseVertex >= int64_t(GetVertexCount()))
        {
            // With 150 vertices and base vertex 100, a largest index of 49 passes and 50 ends
            // here.
            MESH_ERROR("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                static_cast<int>(count), static_cast<int>(GetVertexCount()));
            return false;
        }
        // A 32-bit source narrowed to 16 bits may be stored as other values, 65540 as 4 for
        // instance. The range is then read back from the buffer instead.
        haveRange = from16 || shared.GetIndexSize() == 4;
    }

    // Splice the submesh's range to its new length; later submeshes stay packed.
    const uint32_t s = shared.GetIndexSize();
    SubMesh& sm = shared.subMeshes[subMesh];
    const size_t oldSize = shared.indexBuffer.size();
    // Both ends are clamped to the buffer, so a record that reaches past it cannot make the tail
    // length wrap.
    const size_t first = std::min<size_t>(sm.firstByte, oldSize);
    const size_t oldEnd = std::min<size_t>(first + size_t(sm.indexCount) * s, oldSize);
    const size_t tail = oldSize - oldEnd;
    const size_t newBytes = size_t(count) * s;
    const size_t newSize = first + newBytes + tail;
    // With 12 bytes in front, 6 old, 12 new and 20 behind, the size goes from 38 to 44 and the
    // tail moves from offset 18 to 24.
    if (newSize > oldSize)
    {
        shared.indexBuffer.resize_uninitialized(newSize);
        uint8_t* data = shared.indexBuffer.data();
        // The buffer is enlarged first to make room for the moved tail. memmove is needed because
        // the two ranges may overlap.
        std::memmove(data + first + newBytes, data + oldEnd, tail);
        // Clears the bytes between the old and new end of the submesh, so under
        // kSetIndicesDontCopy the added part reads as index 0.
        std::memset(data + oldEnd, 0, first + newBytes - oldEnd);
    }
    else if (newSize < oldSize)
    {
        uint8_t* data = shared.indexBuffer.data();
        // Shrinking runs the other way round: the tail has to move down before the resize cuts off
        // the end.
        std::memmove(data + first + newBytes, data + oldEnd, tail);
        shared.indexBuffer.resize_uninitialized(newSize);
    }
    SubMesh& target = shared.subMeshes[subMesh];
    target.firstByte = static_cast<uint32_t>(first);
    target.indexCount = count;
    target.topology = topology;
    // Each start is derived from the submesh before it, so this runs upwards and only after the
    // new indexCount is set.
    for (size_t j = size_t(subMesh) + 1; j < shared.subMeshes.size(); ++j)
        shared.subMeshes[j].firstByte = shared.subMeshes[j - 1].firstByte + s * shared.subMeshes[j - 1].indexCount;

    if ((flags & kSetIndicesDontCopy) == 0 && count != 0)
    {
        uint8_t* dst = shared.indexBuffer.data() + first;
        if ((s == 2 && from16) || (s == 4 && !from16))
            std::memcpy(dst, indices, newBytes);
        else if (s == 2)
        {
            const uint32_t* src = static_cast<const uint32_t*>(indices);
            uint16_t* out = reinterpret_cast<uint16_t*>(dst);
            for (uint32_t i = 0; i < count; ++i)
                out[i] = static_cast<uint16_t>(src[i]);
        }
        else
        {
            const uint16_t* src = static_cast<const uint16_t*>(indices);
            uint32_t* out = reinterpret_cast<uint32_t*>(dst);
            for (uint32_t i = 0; i < count; ++i)
                out[i] = src[i];
        }
    }

    if (flags & kSetIndicesWholeMesh)
    {
        // A whole-mesh call takes the vertex range and bounds from the mesh instead of scanning
        // indices.
        SubMesh& whole = shared.subMeshes[0];
        whole.baseVertex = static_cast<uint32_t>(baseVertex);
        whole.firstVertex = 0;
        whole.vertexCount = GetVertexCount();
        whole.localAABB = m_LocalAABB;
    }
    else
    {
        SubMesh& done = shared.subMeshes[subMesh];
        done.baseVertex = static_cast<uint32_t>(baseVertex);
        if (haveRange)
        {
            // The range is in stored index values, before the base vertex is added: indices 4 to 9
            // give firstVertex 4 and vertexCount 6.
            done.firstVertex = smallest;
            done.vertexCount = largest - smallest + 1;
        }
        else
            UpdateSubMeshVertexRange(subMesh);
        if ((flags & kSetIndicesDontRecalculateBounds) == 0)
            RecalculateSubMeshBounds(subMesh);
    }
    m_DirtyFlags |= kMeshIndicesDirty;
    m_PhysicsCache.MarkDirty();
    m_CachedBonesAABB.clear();
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

// The pointer leads straight into the index buffer, so the values lack the base vertex and the
// pointer must not be kept across a resize.
const void* Mesh::GetSubMeshIndexData(uint32_t subMesh) const
{
    const SharedMeshData& shared = *m_SharedData;
    if (subMesh >= shared.subMeshes.size() || shared.subMeshes[subMesh].firstByte >= shared.indexBuffer.size())
        return nullptr;
    return shared.indexBuffer.data() + shared.subMeshes[subMesh].firstByte;
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& sm : m_SharedData->subMeshes)
    {
        const uint32_t n = sm.indexCount;
        switch (sm.topology)
        {
            case kPrimitiveTriangles: total += n / 3; break;
            // A strip of 5 indices counts as 3 triangles, degenerate ones included.
            case kPrimitiveTriangleStrip: total += n >= 2 ? n - 2 : 0; break;
            // Each quad counts as two triangles, and clearing the low bit drops an incomplete one:
            // 10 indices give 5, then 4.
            case kPrimitiveQuads: total += (n / 2) & ~1u; break;
            case kPrimitiveLines: total += n / 2; break;
            case kPrimitiveLineStrip: total += n != 0 ? n - 1 : 0; break;
            case kPrimitivePoints: total += n; break;
            default: break;
        }
    }
    return total;
}

// Stops at the first index that, with its base vertex added, reaches vertexCount. An empty index
// buffer fits any count, even 0.
bool Mesh::IndicesFitVertexCount(uint32_t vertexCount) const
{
    const SharedMeshData& shared = *m_SharedData;
    if (shared.indexBuffer.empty())
        return true;
    const uint32_t size = shared.GetIndexSize();
    for (const SubMesh& sm : shared.subMeshes)
    {
        const uint32_t n = MeshEditAvailableIndices(shared, sm);
        const uint8_t* base = shared.indexBuffer.data() + sm.firstByte;
        for (uint32_t i = 0; i < n; ++i)
        {
            if (uint64_t(MeshEditReadIndex(base, size, i)) + sm.baseVertex >= vertexCount)
                return false;
        }
    }
    return true;
}

void Mesh::UpdateSubMeshVertexRange(uint32_t subMesh)
{
    SharedMeshData& shared = *m_SharedData;
    SubMesh& sm = shared.subMeshes[subMesh];
    const uint32_t n = MeshEditAvailableIndices(shared, sm);
    if (n == 0)
    {
        // An empty submesh has no smallest or largest index, so the range becomes zero and the
        // base vertex is reset with it.
        sm.baseVertex = sm.firstVertex = sm.vertexCount = 0;
        return;
    }
    const uint8_t* base = shared.indexBuffer.data() + sm.firstByte;
    // Scans the stored indices, which also works when SetIndices did not scan the source or
    // narrowed it.
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t v = MeshEditReadIndex(base, shared.GetIndexSize(), i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    sm.firstVertex = lo;
    sm.vertexCount = hi - lo + 1;
}

void Mesh::Clear(bool keepVertexLayout)
{
    // Read before the channels are dropped, so that the final SetChannelsDirty still covers them.
    const uint32_t oldMask = GetChannelMask();
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    shared.subMeshes.clear();
    // One default submesh remains, so SetIndices can be called for submesh 0 straight away.
    shared.subMeshes.push_back(SubMesh());
    GetWritableBlendShapeData().Clear();
    shared.indexBuffer.clear();
    VertexData& vd = shared.vertexData;
    if (vd.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            ChannelFormat formats[kVertexChannelCount];
            vd.GetChannelFormats(formats);
            // Zero vertices with no channel added or removed: the formats and layout survive for
            // the next fill.
            vd.Resize(0, 0, 0, vd.GetStreamsLayout(), formats);
        }
        else
        {
            vd.Clear();
            m_DirtyFlags |= kMeshVerticesDirty;
        }
    }
    InvalidateBoneCaches();
    shared.skin4.clear();
    SetChannelsDirty(oldMask, true);
}

void Mesh::MarkDynamic()
{
    // Only the first call has an effect; it marks all present channels and the indices dirty.
    if (m_DirtyFlags & kMeshDynamic)
        return;
    m_DirtyFlags |= kMeshDynamic;
    SetChannelsDirty(GetChannelMask(), true);
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_DirtyFlags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_DirtyFlags |= kMeshIndicesDirty;
    // Positions and indices are what the physics data and bone bounds are invalidated for; other
    // channels leave both caches alone.
    if (indicesChanged || (channelMask & kMeshEditPositionBit))
    {
        m_PhysicsCache.MarkDirty();
        m_CachedBonesAABB.clear();
    }
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, size_t count)
{
    UnshareMeshData();
    m_SharedData->bindPoses.assign(poses, poses + count);
    // The cached bone bounds depend on the bind poses and must not outlive the old ones.
    m_CachedBonesAABB.clear();
}
