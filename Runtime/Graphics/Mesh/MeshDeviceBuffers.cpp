// A mesh's device buffers: creating and updating them from the shared
// geometry, the triangle-list copies of strip and quad submeshes, and what a
// draw binds for one submesh.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Three floats in channel 8: the extra per-vertex stream a renderer may add.
const ChannelInfo* MeshExtraStreamChannels()
{
    // A function-local static is built on first use, so the array is ready even when the global
    // initializer below calls this during static start-up, and the pointer handed out stays valid
    // for the whole run. Entries other than the one set here stay zero.
    static ChannelInfo channels[kVertexChannelCount];
    channels[kVertexChannelTexCoord4] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return channels;
}
StaticVertexFormat s_MeshExtraStreamFormat(MeshExtraStreamChannels());
// Nothing may have resolved the static formats yet: without a format the
// extra stream would draw from the default stream's zeros instead.
MeshVertexFormat* MeshExtraStreamFormat()
{
    if (MeshVertexFormat* format = s_MeshExtraStreamFormat.GetVertexFormat())
        return format;
    // Looked up with the same channel table as the static format, so both paths describe the same
    // one-channel layout.
    return GetMeshVertexFormatManager().GetVertexFormat(MeshExtraStreamChannels());
}

// Tells the vertex upload which streams matter to GPU skinning: a stream holding at least one of
// these channels also becomes a structured buffer with a compute id. A stream with only texture
// coordinates stays a plain vertex buffer.
constexpr uint32_t kMeshSkinnedChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) |
    (1u << kVertexChannelTangent) | (1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices);
constexpr uint32_t kMeshBlendShapeChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent);
constexpr uint32_t kMeshBufferTargetBlendShapes = 4;

// Decides whether an existing buffer can take new bytes in place. Every compared field has to
// match, so a changed vertex count, stride or usage leads to a new buffer instead of an update.
bool MeshBufferDescEqual(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.target == b.target && a.usage == b.usage && a.stride == b.stride && a.id == b.id;
}

// Only buffers made for frequent updates are rewritten in place.
bool MeshBufferUpdatable(const GfxBufferDesc& desc)
{
    return desc.usage == 1 || desc.usage == 2 || desc.usage == 4;
}

// Copying through memcpy keeps the read valid whatever the alignment of the byte pointer. The
// index counts elements, not bytes, and the caller has to check the range first.
template<class T>
T MeshReadIndex(const uint8_t* bytes, size_t index)
{
    T v;
    std::memcpy(&v, bytes + index * sizeof(T), sizeof(T));
    return v;
}

// Rewrites each quad and strip submesh as a plain triangle list placed after the original index
// bytes, and records where the copy lies in the submesh. The original ranges are left untouched,
// so both forms can be drawn from one buffer. T must match the index size of the bytes.
template<class T>
void MeshAppendTriangulated(dynamic_array<uint8_t>& indices, dynamic_array<SubMesh>& subMeshes)
{
    const size_t originalBytes = indices.size();
    // New indices gather here rather than in the byte array, because growing that array could move
    // it while source pointers into it are still being read.
    std::vector<T> added;
    for (SubMesh& sm : subMeshes)
    {
        if (sm.topology != kPrimitiveQuads && sm.topology != kPrimitiveTriangleStrip)
            continue;
        // Copies lie one after another in submesh order. With 24 original bytes of 16-bit indices,
        // a first quad submesh of 8 indices starts at byte 24 and adds 12 indices, so the next
        // copy starts at 24 + 24 = 48.
        sm.triangulatedFirstByte = static_cast<uint32_t>(originalBytes + added.size() * sizeof(T));
        // Reset before the range test below, so a submesh that is rejected or too short ends up
        // with an empty copy and not with a count from an earlier run.
        sm.triangulatedIndexCount = 0;
        // A range reaching past the index bytes has nothing safe to copy.
        if (sm.firstByte % sizeof(T) != 0 || uint64_t(sm.firstByte) + uint64_t(sm.indexCount) * sizeof(T) > originalBytes)
            continue;
        const uint8_t* src = indices.data() + sm.firstByte;
        const size_t before = added.size();
        if (sm.topology == kPrimitiveQuads && sm.indexCount >= 4)
        {
            // Integer division drops a trailing partial quad: 10 indices give 2 quads, hence 12
            // triangle indices. Quad 0 1 2 3 becomes 0 1 2 and 0 2 3, which keeps its winding.
            for (uint32_t q = 0; q < sm.indexCount / 4; ++q)
            {
                const T a = MeshReadIndex<T>(src, 4 * q), b = MeshReadIndex<T>(src, 4 * q + 1), c = MeshReadIndex<T>(src, 4 * q + 2),
                        d = MeshReadIndex<T>(src, 4 * q + 3);
                added.insert(added.end(), {a, b, c, a, c, d});
            }
        }
        else if (sm.topology == kPrimitiveTriangleStrip && sm.indexCount >= 3)
        {
            // Written as j + 2 < count because the count is unsigned and count - 2 could wrap.
            // Strip 0 1 2 3 gives 0 1 2 at j = 0 and, with the first two swapped, 2 1 3 at j = 1.
            for (uint32_t j = 0; j + 2 < sm.indexCount; ++j)
            {
                const T i0 = MeshReadIndex<T>(src, j), i1 = MeshReadIndex<T>(src, j + 1), i2 = MeshReadIndex<T>(src, j + 2);
                // Triangles with a repeated index have no area, and strips often use them as
                // joints. They are skipped, but j still advances, so the winding of the triangles
                // after them stays right.
                if (i0 == i1 || i1 == i2 || i0 == i2)
                    continue;
                // Odd positions flip their winding back.
                if (j & 1)
                    added.insert(added.end(), {i1, i0, i2});
                else
                    added.insert(added.end(), {i0, i1, i2});
            }
        }
        sm.triangulatedIndexCount = static_cast<uint32_t>(added.size() - before);
    }
    if (added.empty())
        return;
    indices.resize_uninitialized(originalBytes + added.size() * sizeof(T));
    std::memcpy(indices.data() + originalBytes, added.data(), added.size() * sizeof(T));
}

// Lets the upload avoid copying the index bytes and unsharing the mesh data when no submesh needs
// a triangle-list copy.
bool MeshNeedsTriangulation(const dynamic_array<SubMesh>& subMeshes)
{
    for (const SubMesh& sm : subMeshes)
        if (sm.topology == kPrimitiveQuads)
            return true;
    for (const SubMesh& sm : subMeshes)
        if (sm.topology == kPrimitiveTriangleStrip)
            return true;
    return false;
}

// Turns a submesh into a draw range, swapping in its triangle-list copy where one is called for.
// Only topology, first byte and index count change: the copied indices have the same values, so
// base vertex and vertex range still apply. A strip is swapped only when the flag is set, and
// otherwise is drawn as a strip.
DrawBuffersRange MeshSubMeshRange(const SubMesh& sm, bool useStripTriangulation)
{
    DrawBuffersRange range;
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.baseVertex = sm.baseVertex;
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    const int replaced = useStripTriangulation ? kPrimitiveTriangleStrip : kPrimitiveQuads;
    if (sm.topology == replaced)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sm.triangulatedFirstByte;
        range.indexCount = sm.triangulatedIndexCount;
    }
    return range;
}

// Adds streams behind those already in the output, up to the stream limit. It stops at the first
// slot without a buffer, so streams after a gap are not bound.
void MeshAppendStreams(MeshDrawBuffers& out, const MeshBuffers& buffers)
{
    for (int i = 0; i < kMaxVertexStreams && out.streamCount < kMaxVertexStreams; ++i)
    {
        if (buffers.vertexStreams[i].buffer == nullptr)
            break;
        out.streams[out.streamCount].buffer = buffers.vertexStreams[i].buffer;
        out.streams[out.streamCount].stride = buffers.vertexStreams[i].stride;
        ++out.streamCount;
    }
}

// Shared by the mesh and render-record paths. It binds the mesh's own streams, lays the second
// mesh's streams or the extra stream over the slots the shader does not need, then picks a vertex
// declaration to match. A false result means there is nothing to draw with.
bool MeshFillDrawBuffers(MeshDrawBuffers& out, const SharedMeshData& shared, const MeshBuffers& buffers, const MeshBuffers* second,
    const VertexStreamSource* extra, uint32_t shaderChannels, uint32_t flags)
{
    if (buffers.vertexFormat == nullptr || shared.vertexData.GetVertexCount() == 0)
    {
        out.Clear();
        return false;
    }
    // With no flags the output starts afresh. Otherwise the index buffer and stream count the
    // caller left in it are kept.
    if (flags == 0)
    {
        out.indexBuffer = buffers.indexBuffer;
        out.streamCount = 0;
    }
    MeshAppendStreams(out, buffers);
    uint32_t mask = shaderChannels;
    uint32_t available = buffers.vertexFormat->GetAvailableChannels();
    const MeshVertexFormat* secondFormat = nullptr;
    if (second != nullptr && second->vertexFormat != nullptr)
    {
        // The second mesh's streams start right after the ones the shader needs from the first. If
        // the first mesh has 3 streams and the shader needs 2, slot 2 is overwritten. When 4 or
        // more are needed, the second mesh is left out.
        const uint32_t s = buffers.vertexFormat->StreamCountForChannels(shaderChannels);
        if (s <= 3)
        {
            out.streamCount = s;
            MeshAppendStreams(out, *second);
            available |= second->vertexFormat->GetAvailableChannels();
            secondFormat = second->vertexFormat;
        }
    }
    if (extra != nullptr && extra->buffer != nullptr)
    {
        const uint32_t s = buffers.vertexFormat->StreamCountForChannels(shaderChannels);
        if (s <= 3)
        {
            // This is the same slot the second mesh's streams start at, and the stream count is
            // cut back to just after it. When both are given, the extra stream therefore replaces
            // the second mesh's streams and its format.
            out.streams[s] = *extra;
            out.streamCount = s + 1;
            // The channel goes into both masks: the declaration must ask for it, and the default
            // stream must see that it is already supplied.
            mask |= 1u << kVertexChannelTexCoord4;
            available |= 1u << kVertexChannelTexCoord4;
            secondFormat = MeshExtraStreamFormat();
        }
    }
    if ((flags & kMeshDrawKeepStreams) == 0)
    {
        GfxDevice& device = GetGfxDevice();
        // A default stream needs a free slot, so when all of them are taken the step is skipped.
        // It has to run before the declaration is fetched but after both masks are final.
        if (out.streamCount < kMaxVertexStreams)
        {
            int count = static_cast<int>(out.streamCount);
            AddDefaultVertexStream(device, out.streams, count, shared.vertexData.GetVertexCount(), mask, available);
            out.streamCount = static_cast<uint32_t>(count);
        }
        out.vertexDecl = buffers.vertexFormat->GetVertexDeclaration(device, mask, secondFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}
}  // namespace

// An index size of 4 is read as 32-bit indices and any other size as 16-bit. The submeshes are
// updated in place with the ranges of their copies.
void AppendTriangulatedSubMeshes(dynamic_array<uint8_t>& indices, uint32_t indexSize, dynamic_array<SubMesh>& subMeshes)
{
    if (indexSize == 4)
        MeshAppendTriangulated<uint32_t>(indices, subMeshes);
    else
        MeshAppendTriangulated<uint16_t>(indices, subMeshes);
}

// Deletes the buffer and gives back its compute id if it had one. The pointer is taken by
// reference and ends up null in every case, even when there is no device left to delete through.
void Mesh::ReleaseDeviceBuffer(GfxBuffer*& buffer)
{
    GfxDevice* device = PeekGfxDevice();
    if (buffer != nullptr && device != nullptr)
    {
        // The id is read before the buffer is gone.
        const ComputeBufferID id = buffer->GetDesc().id;
        device->DeleteBuffer(buffer);
        if (id != 0)
            device->FreeComputeBufferID(id);
    }
    buffer = nullptr;
}

// Brings the device buffers in line with the shared geometry, rebuilding only the parts marked
// dirty. Bounds and geometry are checked first, then pending streamed uploads are finished, then
// vertices and indices are written. Without a device it returns with the dirty flags still set, so
// a later call can do the work.
void Mesh::UploadToDevice()
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    const Vector3f& c = m_LocalAABB.center;
    // One infinite or NaN component makes the whole sum non-finite, so a single test covers all
    // three. Very large finite values fail as well: 2e19 squared is 4e38, past the float limit of
    // about 3.4e38.
    if (!std::isfinite(c.x * c.x + c.y * c.y + c.z * c.z))
    {
        const Vector3f& e = m_LocalAABB.extent;
        MESH_ERROR("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
                   "exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported without "
                   "any errors.",
            GetName(), double(c.x - e.x), double(c.y - e.y), double(c.z - e.z), double(c.x + e.x), double(c.y + e.y), double(c.z + e.z));
        // The references above point into this box, so the message has to be formatted before the
        // values are zeroed.
        m_LocalAABB.center = Vector3f(0.0f, 0.0f, 0.0f);
        m_LocalAABB.extent = Vector3f(0.0f, 0.0f, 0.0f);
        Clear(true);
        return;
    }
    // Nothing the device reads may lie outside the mesh's data.
    if (!ValidateGeometryForUpload())
    {
        DestroyDeviceBuffers();
        return;
    }
    // Buffers a streamed upload filled are complete before they are touched.
    if (m_FilledUpload.IsValid())
        GetAsyncUploadManager().CompleteAsyncUpload(m_FilledUpload, GetAsyncUploadSettings());
    m_FilledUpload = AsyncUploadHandle();

    const uint32_t indexSize = m_SharedData->GetIndexSize();
    dynamic_array<uint8_t> triangulated;
    bool haveTriangulated = false;
    if ((m_DirtyFlags & kMeshIndicesDirty) && m_SharedData->indexBuffer.size() >= indexSize && MeshNeedsTriangulation(m_SharedData->subMeshes))
    {
        // The bytes are copied before unsharing, which may replace the shared data. Only the
        // submesh ranges are written back to the mesh. The longer index list lives in this local
        // array and goes to the device alone.
        triangulated.assign(m_SharedData->indexBuffer.begin(), m_SharedData->indexBuffer.end());
        UnshareMeshData();
        AppendTriangulatedSubMeshes(triangulated, indexSize, m_SharedData->subMeshes);
        haveTriangulated = true;
    }

    // The device's reference keeps the bytes alive until every command
    // recorded before its release has run.
    SharedMeshData* shared = m_SharedData;
    shared->AddRef();
    UnshareMeshBuffers();
    const uint32_t usage = (m_DirtyFlags & kMeshDynamic) ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic;

    if (m_DirtyFlags & kMeshVerticesDirty)
    {
        const VertexData& vd = shared->vertexData;
        const GraphicsCaps& caps = GetGraphicsCaps();
        const bool skinned = vd.HasChannel(kVertexChannelBlendIndices) && caps.hasGPUSkinning;
        const bool blended = !m_SharedData->blendShapes.channels.empty() && !m_SharedData->blendShapes.vertices.empty() && caps.hasGPUBlendShapes;
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            MeshBuffers::Stream& stream = m_MeshBuffers->vertexStreams[i];
            const StreamInfo& info = vd.GetStream(i);
            if (info.channelMask == 0 || vd.GetVertexCount() == 0)
            {
                ReleaseDeviceBuffer(stream.buffer);
                stream.stride = 0;
                continue;
            }
            // Bytes dropped after an earlier upload cannot be uploaded again.
            if (vd.GetDataPtr() == nullptr)
                continue;
            GfxBufferDesc desc;
            desc.size = uint64_t(vd.GetVertexCount()) * info.stride;
            desc.target = kGfxBufferTargetVertex;
            desc.usage = usage;
            desc.stride = info.stride;
            desc.id = 0;
            // A buffer that already has a compute id keeps it, along with the structured target,
            // so the comparison below can match and whatever refers to the id remains valid.
            if (stream.buffer != nullptr && stream.buffer->GetDesc().id != 0)
            {
                desc.target = kGfxBufferTargetVertex | kGfxBufferTargetStructured;
                desc.id = stream.buffer->GetDesc().id;
            }
            const uint8_t* bytes = vd.GetDataPtr() + info.offset;
            if (stream.buffer != nullptr)
            {
                if (MeshBufferDescEqual(stream.buffer->GetDesc(), desc) && MeshBufferUpdatable(stream.buffer->GetDesc()))
                {
                    device->UpdateBuffer(stream.buffer, bytes, static_cast<size_t>(desc.size));
                    stream.stride = info.stride;
                    continue;
                }
                // The id, when there is one, moves to the new buffer.
                device->DeleteBuffer(stream.buffer);
                // Deleted directly and not through ReleaseDeviceBuffer, which would also free the
                // id that the new buffer is about to take over.
                stream.buffer = nullptr;
            }
            if (skinned && desc.id == 0 && (info.channelMask & kMeshSkinnedChannels))
            {
                desc.target |= kGfxBufferTargetStructured;
                desc.id = device->CreateComputeBufferID();
            }
            if (blended && (info.channelMask & kMeshBlendShapeChannels))
                desc.target |= kMeshBufferTargetBlendShapes;
            stream.buffer = device->CreateBuffer(desc);
            stream.stride = info.stride;
            if (stream.buffer != nullptr)
            {
                device->InitializeBuffer(stream.buffer, bytes, static_cast<size_t>(desc.size));
                device->SetBufferDebugName(stream.buffer, GetName());
            }
        }
        m_MeshBuffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vd.GetChannels());
    }

    if (m_DirtyFlags & kMeshIndicesDirty)
    {
        const uint8_t* source = haveTriangulated ? triangulated.data() : shared->indexBuffer.data();
        const size_t bytes = haveTriangulated ? triangulated.size() : shared->indexBuffer.size();
        // Rounds down to whole indices: 7 bytes of 16-bit indices upload as 3 indices, or 6 bytes.
        const size_t count = bytes / indexSize;
        GfxBuffer*& buffer = m_MeshBuffers->indexBuffer;
        if (count > 0)
        {
            GfxBufferDesc desc;
            desc.size = uint64_t(count) * indexSize;
            desc.target = kGfxBufferTargetIndex;
            desc.usage = usage;
            desc.stride = indexSize;
            desc.id = 0;
            if (buffer != nullptr && MeshBufferDescEqual(buffer->GetDesc(), desc) && MeshBufferUpdatable(buffer->GetDesc()))
                device->UpdateBuffer(buffer, source, static_cast<size_t>(desc.size));
            else
            {
                // The buffer is a reference to the mesh's own pointer, so releasing it clears that
                // pointer and the next line stores the replacement in the same place.
                ReleaseDeviceBuffer(buffer);
                buffer = device->CreateBuffer(desc);
                if (buffer != nullptr)
                    device->InitializeBuffer(buffer, source, static_cast<size_t>(desc.size));
            }
            if (buffer != nullptr)
                device->SetBufferDebugName(buffer, GetName());
        }
        else
            ReleaseDeviceBuffer(buffer);
    }

    // Hands the reference taken above to the device. The local pointer must not be used after
    // this.
    device->ReleaseSharedMeshData(shared);
    // Both flags are cleared together, once both parts are done. The skin buffers are then dropped
    // after any completed upload, including one that changed only indices.
    m_DirtyFlags &= static_cast<uint8_t>(~(kMeshVerticesDirty | kMeshIndicesDirty));
    DeleteSkinBuffers();
}

// Uploads pending changes first, but only while the mesh is readable or keeps its vertices. The
// second mesh is not uploaded here: its buffers are bound as they stand, so they have to be up to
// date already.
bool Mesh::GetDrawBuffers(MeshDrawBuffers& out, uint32_t shaderChannels, const Mesh* second, uint32_t flags)
{
    if ((m_IsReadable || m_KeepVertices) && (m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty)))
        UploadToDevice();
    return MeshFillDrawBuffers(out, *m_SharedData, *m_MeshBuffers, second != nullptr ? second->m_MeshBuffers : nullptr, nullptr,
        shaderChannels, flags);
}

// Fills a record that can be drawn from without the Mesh itself, holding one reference on each
// shared object. It expects an empty or released record: earlier pointers are overwritten without
// being released, and the second pair is not touched when there is no second mesh. The two stream
// sources are copied with no reference taken here.
void MeshRenderingData::Init(MeshRenderingData& record, const Mesh& mesh, const Mesh* second, const VertexStreamSource* stream0,
    const VertexStreamSource* extra)
{
    record.sharedData = mesh.m_SharedData;
    record.sharedData->AddRef();
    record.buffers = mesh.m_MeshBuffers;
    record.buffers->AddRef();
    if (second != nullptr)
    {
        record.secondSharedData = second->m_SharedData;
        record.secondSharedData->AddRef();
        record.secondBuffers = second->m_MeshBuffers;
        record.secondBuffers->AddRef();
    }
    record.stream0Replacement = stream0 != nullptr ? *stream0 : VertexStreamSource();
    record.extraStream = extra != nullptr ? *extra : VertexStreamSource();
}

// Gives back the references taken by Init and nulls the pointers, so calling it twice is harmless.
// The two stream sources are left as they were.
void MeshRenderingData::Release(MeshRenderingData& record)
{
    for (SharedMeshData** d : {&record.sharedData, &record.secondSharedData})
    {
        if (*d != nullptr)
            (*d)->Release();
        *d = nullptr;
    }
    for (MeshBuffers** b : {&record.buffers, &record.secondBuffers})
    {
        if (*b != nullptr)
            (*b)->Release();
        *b = nullptr;
    }
}

bool MeshRenderingData::GetDrawBuffers(MeshDrawBuffers& out, const MeshRenderingData& record, uint32_t shaderChannels, uint32_t flags,
    bool useExtraStream)
{
    if (record.sharedData == nullptr || record.buffers == nullptr)
    {
        out.Clear();
        return false;
    }
    if (!MeshFillDrawBuffers(out, *record.sharedData, *record.buffers, record.secondBuffers, useExtraStream ? &record.extraStream : nullptr,
            shaderChannels, flags))
        return false;
    // The replacement goes in last, over whatever stream 0 held. The vertex declaration was
    // already chosen from the mesh's own format, so the replacement has to use the same layout as
    // that stream.
    if (record.stream0Replacement.buffer != nullptr)
    {
        out.streams[0] = record.stream0Replacement;
        if (out.streamCount < 1)
            out.streamCount = 1;
    }
    return true;
}

bool Mesh::GetSubMeshDrawRange(MeshDrawBuffers& out, DrawBuffersRange& range, GfxDevice& device, const MeshRenderingData& record,
    uint32_t shaderChannels, uint32_t subMesh, uint32_t flags)
{
    if (!MeshRenderingData::GetDrawBuffers(out, record, shaderChannels, flags, false))
        return false;
    const dynamic_array<SubMesh>& subMeshes = record.sharedData->subMeshes;
    // Tested before the clamp below, where size() - 1 would wrap on an empty list.
    if (subMeshes.empty())
        return false;
    // An index past the end draws the last submesh: with 3 submeshes, index 7 becomes 2.
    // GetSubMeshDrawInfo instead returns an empty range for such an index.
    if (subMesh >= subMeshes.size())
        subMesh = static_cast<uint32_t>(subMeshes.size() - 1);
    // While either of these shaders is active, strips are drawn from their triangle-list copies.
    const bool tessellation = device.IsShaderActive(4) || device.IsShaderActive(5);
    range = MeshSubMeshRange(subMeshes[subMesh], tessellation);
    return true;
}

DrawBuffersRange Mesh::GetSubMeshDrawInfo(uint32_t subMesh, bool useStripTriangulation) const
{
    // An index past the submeshes reads nothing and draws nothing.
    if (subMesh >= m_SharedData->subMeshes.size())
        return DrawBuffersRange();
    return MeshSubMeshRange(m_SharedData->subMeshes[subMesh], useStripTriangulation);
}
