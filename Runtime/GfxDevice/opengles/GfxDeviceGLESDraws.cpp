// The GLES device's buffers, vertex declarations, draws and programs.
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesVertexDeclarations.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Utilities/LogMessageOnce.h"

#include <algorithm>
#include <cstring>

namespace
{
// Draws run in a fixed order: attributes are bound, barriers for buffers written on the GPU are
// owed, then BeforeDrawCall commits the framebuffer, binds the program and uploads matrices and
// constant buffers before the GL draw goes out. SetShadersThreadable picks the active program and
// parameter table that this state is written through, and dirty flags decide which matrices are
// sent again. Buffer writes either map GL storage or go through a staging copy. The device holds
// raw pointers to programs and buffers, so the delete paths drop those before freeing the object.
constexpr uint32_t kDrawsNoBaseVertex = 0xFFFFFFFFu;

bool DrawsHasCompute(const GlesFunctionTable& gl)
{
    return (gl.Caps().shaderCapsFlags & 0x4000u) != 0;
}

// Turns a vertex or index count into a primitive count for the statistics. An incomplete last
// primitive is dropped: topology 0 with 10 gives 3, topology 2 with 10 gives 10 / 4 * 2 = 4. An
// unlisted topology counts as none.
uint64_t DrawsPrimitives(int topology, uint32_t c)
{
    switch (topology)
    {
    case 0: return c / 3;
    // The count is unsigned, so c - 2 with c = 1 would wrap to a huge number; the guard gives 0
    // instead. Five vertices give 3. Case 4 guards c = 0 for the same reason.
    case 1: return c < 2 ? 0 : c - 2;
    case 2: return (c / 4) * 2;
    case 3: return c / 2;
    case 4: return c == 0 ? 0 : c - 1;
    case 5: return c;
    default: return 0;
    }
}

int DrawsGlIndexFormat(int engineFormat)
{
    // The result is also the size of one index in bytes, and DrawBuffers divides byte offsets by
    // it. Whatever is not kIndexFormat32 is taken as 2 bytes wide.
    return engineFormat == kIndexFormat32 ? 4 : 2;
}

// Accepts a null buffer and one without GL storage yet, so draw paths can pass their index buffer
// and streams unchecked.
void DrawsMarkUsed(GfxBuffer* buffer)
{
    if (auto* b = static_cast<BufferGLES*>(buffer))
        if (b->data != nullptr)
            b->data->MarkUsedByGpu();
}

// Only reports a mismatch; the draw still goes ahead. Programs without a geometry stage accept any
// topology here.
void DrawsCheckTopology(const GlslGpuProgramGLES* program, int topology)
{
    if (program == nullptr || !program->HasStage(kGlslGeometry) || program->GetGeometryInputTopology() == topology)
        return;
    // Through the process's once-only log, whose cache a scene load clears
    // like every other once-only message's.
    LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader", kError, 0);
}
}  // namespace

// Adds one upload to the frame statistics, as a count followed by a byte total for each of two
// usage bits. The bits are tested separately, so a usage with both set is counted in both pairs,
// and one with neither is not counted.
void GfxDeviceGLES::CountUpload(const GfxBuffer* buffer, size_t bytes)
{
    const uint32_t usage = buffer->GetDesc().usage;
    if (usage & 1u)
    {
        ++m_FrameStats.further[0];
        m_FrameStats.further[1] += bytes;
    }
    if (usage & 2u)
    {
        ++m_FrameStats.further[2];
        m_FrameStats.further[3] += bytes;
    }
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    UseDeviceContext();
    RecordCall(70, "CreateBuffer");
    auto* buffer = new BufferGLES(GetGlesBufferManager(m_Table), desc, DrawsHasCompute(m_Table));
    // Only buffers with a gpu part and a non-zero id can be looked up by id. The map holds a raw
    // pointer, which DeleteBuffer takes out again through ForgetComputeBuffer.
    if (buffer->gpu && desc.id != 0)
        m_ComputeBuffers[desc.id] = buffer;
    return buffer;
}

void GfxDeviceGLES::InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    UseDeviceContext();
    RecordCall(71, "InitializeBuffer");
    if (buffer == nullptr)
        return;
    RegisterBuffer(buffer);
    auto* b = static_cast<BufferGLES*>(buffer);
    // Data shorter than the buffer is padded rather than read past its end.
    if (data != nullptr && size < buffer->GetSize())
    {
        // Initialize gets no length, so it must be handed a block as long as the buffer. With 10
        // bytes for a 16-byte buffer, the 10 are copied and the last 6 are zero.
        std::vector<uint8_t> padded(static_cast<size_t>(buffer->GetSize()), 0);
        std::memcpy(padded.data(), data, size);
        b->Initialize(padded.data());
    }
    else
        b->Initialize(data);
    // The whole buffer size is counted, padding included, since that is what was handed over.
    // Initializing without data is not counted as an upload.
    if (data != nullptr)
        CountUpload(buffer, static_cast<size_t>(buffer->GetSize()));
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size)
{
    UseDeviceContext();
    RecordCall(75, "UpdateBuffer");
    if (buffer == nullptr || data == nullptr)
        return;
    auto* b = static_cast<BufferGLES*>(buffer);
    // Clamped so that data longer than the buffer is cut at its end; the statistics below count
    // the clamped size.
    const size_t bytes = std::min<size_t>(size, static_cast<size_t>(buffer->GetSize()));
    b->EnsureDataBuffer(b->data, buffer->GetSize(), b->kind)->UploadRange(0, bytes, data);
    CountUpload(buffer, bytes);
}

// Returns a pointer the caller fills before calling EndBufferWrite. With map support it points
// into GL storage, otherwise into a staging copy that EndBufferWrite uploads. Null comes back for
// a null buffer, an offset past the end, or, when mapping, a usage other than 1, 2 or 4.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    UseDeviceContext();
    RecordCall(77, "BeginBufferWrite");
    if (buffer == nullptr || offset > buffer->GetSize())
        return nullptr;
    auto* b = static_cast<BufferGLES*>(buffer);
    const size_t total = static_cast<size_t>(buffer->GetSize());
    // A size of 0 means the rest of the buffer, and an oversized one is cut to it: with 100 bytes
    // in total and offset 40, both 0 and 80 become 60. Comparing with total - offset avoids the
    // overflow that offset + size could have, and the offset check above keeps the subtraction
    // from wrapping.
    if (size == 0 || size > total - offset)
        size = total - offset;
    // Kept for EndBufferWrite, which is told only how many bytes were written, not where they
    // start.
    b->writeOffset = offset;
    b->writing = true;
    if (m_Table.Caps().gles.hasMapBufferRange)
    {
        const uint32_t mode = buffer->GetDesc().usage;
        DataBufferGLES* data = nullptr;
        uint32_t access = 0;
        if (mode == 1)
        {
            // A frame's writes land side by side (its shared geometry): the
            // frame's first write takes storage no pending draw reads, and
            // writes past what the frame wrote keep it, so the frame's
            // earlier ranges stay for their draws.
            const uint64_t frame = b->manager.currentFrame;
            // Appending needs the same frame, an offset at or past the end of the last write, and
            // storage that is large enough. After a write of bytes 0 to 256, one at offset 256
            // keeps the storage, while one at 100 goes through EnsureDataBuffer, because it would
            // touch bytes that this frame's earlier draws may read.
            const bool appends = b->data != nullptr && b->writeFrame == frame && offset >= b->frameWriteEnd && b->data->size >= total;
            data = appends ? b->data : b->EnsureDataBuffer(b->data, total, b->kind);
            b->writeFrame = frame;
            b->frameWriteEnd = offset + size;
            access = 0x36;
        }
        else if (mode == 4)
        {
            // This usage keeps its storage at every offset once it has one; EnsureDataBuffer is
            // called only for the first write.
            data = b->data != nullptr ? b->data : b->EnsureDataBuffer(b->data, total, b->kind);
            access = 0x32;
        }
        else if (mode == 2)
        {
            // A write at offset 0 starts the contents over and asks for storage through
            // EnsureDataBuffer; a write further in continues in the storage already there, so the
            // bytes before it stay.
            data = offset == 0 || b->data == nullptr ? b->EnsureDataBuffer(b->data, total, b->kind) : b->data;
            access = 0x32;
        }
        else
            return nullptr;
        // Tells EndBufferWrite to flush and unmap rather than upload from staging.
        b->mapped = true;
        return data->Map(offset, size, access);
    }
    // Staging is sized for the whole buffer, not just the range, so an offset means the same place
    // in both. It only grows here, and bytes from earlier writes stay in it.
    if (b->staging.size() < total)
        b->staging.resize(total);
    return b->staging.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    UseDeviceContext();
    RecordCall(78, "EndBufferWrite");
    if (buffer == nullptr)
        return;
    auto* b = static_cast<BufferGLES*>(buffer);
    // Without a matching BeginBufferWrite the offset counts as 0, so one left over from an earlier
    // write is not used again.
    const size_t offset = b->writing ? b->writeOffset : 0;
    b->writing = false;
    if (b->mapped)
    {
        if (b->data != nullptr)
        {
            b->data->Flush(0, bytesWritten);
            b->data->Unmap();
        }
        b->mapped = false;
    }
    else if (offset <= b->staging.size())
    {
        // Keeps the read inside staging: with 64 bytes staged, offset 48 and 32 bytes reported,
        // only 16 are uploaded. The offset test in the branch above keeps this subtraction from
        // wrapping.
        bytesWritten = std::min(bytesWritten, b->staging.size() - offset);
        // The written range goes into the buffer in place, so its other
        // bytes stay; GL orders the update after draws that read it.
        DataBufferGLES* data = b->data;
        // New storage is asked for only when there is none or it is too short for the written
        // range; the request then covers at least the buffer's full size.
        if (data == nullptr || data->size < offset + bytesWritten)
            data = b->EnsureDataBuffer(b->data, std::max<uint64_t>(offset + bytesWritten, buffer->GetSize()), b->kind);
        data->UploadRange(offset, bytesWritten, b->staging.data() + offset);
        // Swapping with an empty vector gives the memory back, which clear() need not do. Buffers
        // of other usages keep their staging for the next write.
        if (buffer->GetDesc().usage == 0)
            std::vector<uint8_t>().swap(b->staging);
    }
    CountUpload(buffer, bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    UseDeviceContext();
    RecordCall(79, "DeleteBuffer");
    if (buffer == nullptr)
        return;
    // Both removals come before the delete, as the device's records refer to the buffer by pointer
    // and would be left dangling otherwise.
    UnregisterBuffer(buffer);
    ForgetComputeBuffer(static_cast<BufferGLES*>(buffer));
    delete static_cast<BufferGLES*>(buffer);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    RecordCall(81, "GetVertexDeclaration");
    // The cache is made on the first request, so a device that never asks for a declaration has
    // none.
    if (!m_Declarations)
        m_Declarations = std::make_unique<VertexDeclarationCacheGLES>();
    return m_Declarations->GetVertexDeclaration(channels);
}

void GfxDeviceGLES::BindAttributes(const VertexDeclaration* decl, const VertexStreamSource* streams, int streamCount,
                                   uint32_t baseVertex, uint32_t vertexCount)
{
    // The active program's channel mask is passed on to choose attributes, so the program must be
    // set before the draw; without one the mask is 0. The declaration is read unchecked, and
    // callers must have ruled out null.
    const uint32_t mask = m_ActiveProgram != nullptr ? static_cast<uint32_t>(m_ActiveProgram->channelMask) : 0u;
    SetupVertexAttributes(m_Table, *this, mask, static_cast<const VertexDeclarationGLES*>(decl)->channels, streams,
                          streamCount, baseVertex, vertexCount);
}

// Sends one matrix to wherever the active program keeps it. Needs a non-null m_ActiveTable, and
// for plain uniforms the program must already be bound, because glUniform calls act on the current
// program.
void GfxDeviceGLES::UploadBuiltinMatrix(int slot, const Matrix4x4f& matrix)
{
    const BuiltinMatrixSlot& s = m_ActiveTable->builtinMatrices[slot];
    // A negative index marks a matrix the program does not use.
    if (s.index < 0)
        return;
    // With a key, index is a position inside that constant buffer and the 64 bytes (16 floats) are
    // written there, to reach GL when the set is uploaded. Without a key, index is a uniform
    // location.
    if (s.constantBufferKey != 0)
    {
        if (m_ConstantBuffers)
            m_ConstantBuffers->Write(m_ConstantBuffers->FindOrCreate(s.constantBufferKey, nullptr, 0),
                                     static_cast<size_t>(s.index), matrix.m_Data, 64);
        return;
    }
    // Some programs hold the matrix as an array of four vec4, which GL does not let
    // glUniformMatrix4fv fill. Both calls send the same 16 floats.
    if (s.flag != 0)
        m_Table.glUniform4fv(s.index, 4, matrix.m_Data);
    else
        m_Table.glUniformMatrix4fv(s.index, 1, GL_FALSE, matrix.m_Data);
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    // Done before the table check, so the combined matrix is brought up to date even when no
    // program is active.
    if (m_WorldViewDirty)
    {
        m_WorldViewMatrix = m_ViewMatrix;
        m_WorldViewMatrix *= m_WorldMatrix;
        m_WorldViewDirty = false;
    }
    // Leaving here keeps transformsDirty and m_BuiltinMatricesDirty set, so the uploads still
    // happen once a program is active.
    if (m_ActiveTable == nullptr)
        return;
    if (flags.transformsDirty)
    {
        UploadBuiltinMatrix(0, m_WorldMatrix);
        // The inverse is worked out only for programs that have a place for it, sparing the other
        // draws the cost.
        if (m_ActiveTable->builtinMatrices[1].index >= 0)
        {
            Matrix4x4f inverse;
            // A world matrix with a zero scale has no inverse; identity is sent so that the shader
            // does not get an unset matrix.
            if (!Matrix4x4f::Invert3DAffine(m_WorldMatrix, inverse))
                inverse.SetIdentity();
            ++m_InverseWorldCount;
            UploadBuiltinMatrix(1, inverse);
        }
    }
    // The order must match slots 2 to 5 of builtinMatrices, since entry i is uploaded to slot 2 +
    // i. Matrices held in constant buffers are skipped in the loop below and left to
    // UploadBufferedCameraMatrices.
    const Matrix4x4f* camera[4] = {&m_ViewMatrix, &m_InverseViewMatrix, &m_DeviceProjectionMatrix, &m_ViewProjectionMatrix};
    if (m_BuiltinMatricesDirty)
        for (int i = 0; i < 4; ++i)
            if (m_ActiveTable->builtinMatrices[2 + i].constantBufferKey == 0)
                UploadBuiltinMatrix(2 + i, *camera[i]);
    m_BuiltinMatricesDirty = false;
    UploadBufferedCameraMatrices(camera);
    flags.transformsDirty = false;
}

void GfxDeviceGLES::UploadBufferedCameraMatrices(const Matrix4x4f* const camera[4])
{
    // The packed values leave the camera's matrices in constant buffers to
    // the device, and a pass set-up clears the change flags before its draw:
    // a buffer gets them whenever they differ from what it last got, be it a
    // change of target, of program or of the buffer's whole contents.
    bool changed = m_CameraMatrixStamp == 0;
    for (int i = 0; i < 4 && !changed; ++i)
        changed = std::memcmp(camera[i]->m_Data, m_StampedCameraMatrices[i].m_Data, 64) != 0;
    if (changed)
    {
        for (int i = 0; i < 4; ++i)
            m_StampedCameraMatrices[i] = *camera[i];
        // Raising the stamp makes every buffer stale at once without visiting them. If it goes
        // from 7 to 8, a buffer still marked 7 is written at its next use and then marked 8, while
        // later draws with the same camera skip it. Since 0 means nothing was stamped yet, the
        // first call always gets here.
        ++m_CameraMatrixStamp;
    }
    if (!m_ConstantBuffers)
        return;
    int records[4] = {-1, -1, -1, -1};
    bool stale[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const BuiltinMatrixSlot& s = m_ActiveTable->builtinMatrices[2 + i];
        if (s.index < 0 || s.constantBufferKey == 0)
            continue;
        // Remembered so that the two loops below reach the same record without a second lookup;
        // slots that are unused or not in a buffer keep stale false and their -1 is never read.
        records[i] = m_ConstantBuffers->FindOrCreate(s.constantBufferKey, nullptr, 0);
        stale[i] = m_ConstantBuffers->entries[records[i]]->record.cameraMatrixStamp != m_CameraMatrixStamp;
    }
    // Every stale slot is written before any record takes the stamp, so two
    // matrices of one buffer are both written.
    for (int i = 0; i < 4; ++i)
        if (stale[i])
            m_ConstantBuffers->Write(records[i], static_cast<size_t>(m_ActiveTable->builtinMatrices[2 + i].index), camera[i]->m_Data, 64);
    for (int i = 0; i < 4; ++i)
        if (stale[i])
            m_ConstantBuffers->entries[records[i]]->record.cameraMatrixStamp = m_CameraMatrixStamp;
}

// Brings GL in line with the device state just before a draw. The order matters: the program is
// bound before matrices go out as uniforms, matrices are written into constant buffers before
// those are uploaded, and barriers are flushed last. Callers must owe their barriers before
// calling this.
void GfxDeviceGLES::BeforeDrawCall()
{
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->CommitPending(false);
    if (m_ActiveProgram != nullptr && m_ActiveTable != nullptr)
    {
        // Caching is set again here because SetCachingEnabled may have changed it after the
        // program was made active.
        m_ActiveProgram->SetUniformCaching(m_UniformCaching);
        m_ActiveProgram->Bind(m_BoundInstanceCount, *m_ActiveTable, m_UniformGeneration);
    }
    // Any transform change makes the camera matrices stale, while the object matrix is sent again
    // only when bit 0 is set.
    if (m_TransformChangeFlags != 0)
        m_BuiltinMatricesDirty = true;
    // Setting the view resets the object matrix.
    if ((m_TransformChangeFlags & 1) != 0)
        flags.transformsDirty = true;
    // Taken: on the render thread no pass set-up clears them.
    ClearTransformChangeFlags();
    UploadBuiltinMatrices();
    if (m_ConstantBuffers)
        m_ConstantBuffers->UploadAndBind(m_Table, -1, false);
    // Draws may write random-write targets and read what compute wrote.
    if ((m_Table.Caps().shaderCapsFlags & 0x8000u) != 0)
    {
        BindRandomWriteTargets();
        FlushGlesBarriers(m_State);
    }
}

void GfxDeviceGLES::PrepareIndirectArguments(GfxBuffer* arguments)
{
    auto* args = static_cast<BufferGLES*>(arguments);
    // Must run before BeforeDrawCall, whose flush works on the barrier state set here. If a kernel
    // wrote the arguments, the draw has to wait for that write before GL reads its counts from
    // them.
    m_State.relevantBarriers = kGlesBarrierRelevantIndirectDraw;
    if (args != nullptr && args->gpu)
        OweGlesBarrier(m_State, 0x40, args->gpu->lastWrite);
}

void GfxDeviceGLES::OweDrawBufferBarriers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount)
{
    // A skinned mesh's output, written by a kernel, is drawn as vertices.
    if (auto* b = static_cast<BufferGLES*>(indexBuffer); b != nullptr && b->gpu)
        OweGlesBarrier(m_State, 0x2, b->gpu->lastWrite);
    // A null stream array is allowed, which the indexed draws without vertex streams use to owe a
    // barrier for the index buffer alone.
    for (int i = 0; streams != nullptr && i < streamCount; ++i)
        if (auto* b = static_cast<BufferGLES*>(streams[i].buffer); b != nullptr && b->gpu)
            OweGlesBarrier(m_State, 0x1, b->gpu->lastWrite);
}

void GfxDeviceGLES::AfterDrawCall()
{
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams,
                                int streamCount, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl)
{
    RecordCall(83, "DrawBuffers");
    if (decl == nullptr)
        return;
    uint32_t maxVertices = 0;
    for (int i = 0; i < drawCount; ++i)
        maxVertices = std::max(maxVertices, draws[i].vertexCount);
    // Marks the attributes as not bound for any base vertex, so on devices without base-vertex
    // draws DrawBuffersImpl binds them at its first range. With such draws they are bound once at
    // 0 and each range passes its own base vertex to GL.
    m_AttributesBaseVertex = kDrawsNoBaseVertex;
    if (m_Table.Caps().gles.hasDrawBaseVertex)
    {
        BindAttributes(decl, streams, streamCount, 0, maxVertices);
        m_AttributesBaseVertex = 0;
    }
    OweDrawBufferBarriers(indexBuffer, streams, streamCount);
    BeforeDrawCall();
    // The stereo record issues the draw once, or once per eye.
    auto draw = [&]() { DrawBuffersImpl(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl, false); };
    // A lambda without captures converts to a plain function pointer, and the context carries the
    // capturing one. That lambda lives on this stack frame and captures by reference, so both
    // members are cleared once the stereo calls return and must not be kept beyond that.
    m_PendingStereoDraw = [](void* context) { (*static_cast<decltype(draw)*>(context))(); };
    m_PendingStereoDrawContext = &draw;
    StereoDrawArguments arguments;
    if (drawCount > 0)
    {
        arguments.topology = draws[0].topology;
        // Turns a byte offset into an index number: byte 600 with 2-byte indices is index 300. The
        // arguments describe only the first range, though the callback draws all of them.
        arguments.firstIndex = static_cast<int32_t>(draws[0].firstIndexByte / static_cast<uint32_t>(DrawsGlIndexFormat(indexFormat)));
        arguments.indexCount = static_cast<int32_t>(draws[0].indexCount);
        arguments.baseVertex = static_cast<int32_t>(draws[0].baseVertex);
        arguments.instanceCount = static_cast<int32_t>(draws[0].instanceCount);
    }
    StereoState& stereo = GetStereoState();
    stereo.BeforeStereoDraw();
    stereo.StereoDraw(arguments);
    stereo.AfterStereoDraw();
    m_PendingStereoDraw = nullptr;
    m_PendingStereoDrawContext = nullptr;
    // Marked after the draw was issued, so that a later write can tell this storage is in use by
    // the GPU.
    DrawsMarkUsed(indexBuffer);
    if (m_ConstantBuffers)
        m_ConstantBuffers->MarkBoundUsedByGpu();
    for (int i = 0; i < streamCount; ++i)
        DrawsMarkUsed(streams[i].buffer);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawBuffersImpl(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams,
                                    int streamCount, const DrawBuffersRange* draws, int drawCount,
                                    VertexDeclaration* decl, bool stereoInstancing)
{
    const bool baseVertexDraws = m_Table.Caps().gles.hasDrawBaseVertex;
    uint32_t maxVertices = 0;
    for (int i = 0; i < drawCount; ++i)
        maxVertices = std::max(maxVertices, draws[i].vertexCount);
    for (int i = 0; i < drawCount; ++i)
    {
        const DrawBuffersRange& r = draws[i];
        int instances = static_cast<int>(r.instanceCount);
        // Instanced stereo draws each instance once per eye: 3 become 6, and 0, which stands for a
        // draw without instancing, becomes 2.
        if (stereoInstancing)
            instances = instances == 0 ? 2 : instances * 2;
        int baseVertex = static_cast<int>(r.baseVertex);
        if (!baseVertexDraws)
        {
            // Attributes are bound again only when the base vertex changes: ranges with bases 0, 0
            // and 100 bind twice. The base is then part of the attribute set-up, so the draw
            // itself gets 0; passing it as well would apply it twice.
            if (r.baseVertex != m_AttributesBaseVertex && decl != nullptr)
            {
                BindAttributes(decl, streams, streamCount, r.baseVertex, maxVertices);
                m_AttributesBaseVertex = r.baseVertex;
            }
            baseVertex = 0;
        }
        DrawsCheckTopology(m_ActiveProgram, r.topology);
        // Primitives are counted from what the draw reads: vertices here, replaced by the index
        // count when there is an index buffer.
        uint32_t counted = r.vertexCount;
        if (indexBuffer != nullptr)
        {
            auto* b = static_cast<BufferGLES*>(indexBuffer);
            if (b->data != nullptr)
                BindGlElementArrayBuffer(m_Table, b->data->name, &flags);
            DrawGlElements(m_Table, r.topology, r.firstIndexByte, static_cast<int>(r.indexCount), baseVertex, instances,
                           DrawsGlIndexFormat(indexFormat));
            counted = r.indexCount;
        }
        else
            DrawGlArrays(m_Table, r.topology, static_cast<int>(r.firstVertex), static_cast<int>(r.vertexCount),
                         instances);

        // A draw without instancing has a count of 0 but still draws once. The range's own count
        // is used, so the doubling for stereo does not show in these numbers.
        const uint64_t statInstances = std::max<uint32_t>(r.instanceCount, 1u);
        // counters[0] goes up once per call and counters[1] once per range, so three ranges add 1
        // and 3.
        if (i == 0)
            ++m_FrameStats.draws.counters[0];
        ++m_FrameStats.draws.counters[1];
        // The 64-bit factor keeps large products from overflowing. With topology 0, 300 indices
        // and 4 instances this is 100 * 4 = 400.
        const uint64_t primitives = DrawsPrimitives(r.topology, counted) * statInstances;
        m_FrameStats.draws.wide[0] += primitives;
        m_FrameStats.draws.wide[1] += primitives;
        m_FrameStats.draws.wide[2] += static_cast<uint64_t>(r.vertexCount) * statInstances;
    }
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams,
                                        int streamCount, int topology, GfxBuffer* argsBuffer, uint32_t argsOffset,
                                        VertexDeclaration* decl)
{
    RecordCall(84, "DrawBuffersIndirect");
    auto* args = static_cast<BufferGLES*>(argsBuffer);
    // GL reads the counts from the argument buffer, so without storage there is nothing to draw
    // from. The check comes before any barrier or attribute state changes.
    if (decl == nullptr || args == nullptr || args->data == nullptr)
        return;
    // The vertex count is passed as 0 because it is known only to the argument buffer.
    BindAttributes(decl, streams, streamCount, 0, 0);
    PrepareIndirectArguments(argsBuffer);
    OweDrawBufferBarriers(indexBuffer, streams, streamCount);
    BeforeDrawCall();
    DrawsCheckTopology(m_ActiveProgram, topology);
    if (indexBuffer != nullptr)
    {
        auto* b = static_cast<BufferGLES*>(indexBuffer);
        if (b->data != nullptr)
            BindGlElementArrayBuffer(m_Table, b->data->name, &flags);
        DrawGlElementsIndirect(m_Table, topology, args->data->name, argsOffset, DrawsGlIndexFormat(indexFormat));
        DrawsMarkUsed(indexBuffer);
    }
    else
        DrawGlArraysIndirect(m_Table, topology, args->data->name, argsOffset);
    if (m_ConstantBuffers)
        m_ConstantBuffers->MarkBoundUsedByGpu();
    for (int i = 0; i < streamCount; ++i)
        DrawsMarkUsed(streams[i].buffer);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    RecordCall(247, "DrawNullGeometry");
    BeforeDrawCall();
    // No attribute reads a buffer: the vertices come from gl_VertexID.
    for (int j = 0; j < m_Table.Caps().gles.maxVertexAttribs && j < 32; ++j)
        DisableGlVertexAttrib(m_Table, j);
    DrawGlArrays(m_Table, topology, 0, vertexCount, instanceCount);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t offset)
{
    RecordCall(248, "DrawNullGeometryIndirect");
    auto* args = static_cast<BufferGLES*>(argsBuffer);
    if (args == nullptr || args->data == nullptr)
        return;
    PrepareIndirectArguments(argsBuffer);
    BeforeDrawCall();
    DrawGlArraysIndirect(m_Table, topology, args->data->name, offset);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                            int startIndex)
{
    RecordCall(249, "DrawIndexedNullGeometry");
    auto* b = static_cast<BufferGLES*>(indexBuffer);
    // Without an index buffer that has storage there is no GL name to bind, so the call ends
    // before state is touched.
    if (b == nullptr || b->data == nullptr)
        return;
    OweDrawBufferBarriers(indexBuffer, nullptr, 0);
    BeforeDrawCall();
    for (int j = 0; j < m_Table.Caps().gles.maxVertexAttribs && j < 32; ++j)
        DisableGlVertexAttrib(m_Table, j);
    BindGlElementArrayBuffer(m_Table, b->data->name, &flags);
    // No index format is passed in, so the buffer's stride decides: 4 bytes means 32-bit indices,
    // anything else 16-bit.
    const int format = indexBuffer->GetStride() == 4 ? 4 : 2;
    // GL takes a byte offset, so index 6 with 2-byte indices starts at byte 12. Widening before
    // the multiplication keeps large starts from overflowing.
    DrawGlElements(m_Table, topology, static_cast<uint64_t>(startIndex) * static_cast<uint64_t>(format), indexCount, 0,
                   instanceCount, format);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argsBuffer,
                                                    uint32_t offset)
{
    RecordCall(250, "DrawIndexedNullGeometryIndirect");
    auto* args = static_cast<BufferGLES*>(argsBuffer);
    auto* b = static_cast<BufferGLES*>(indexBuffer);
    if (args == nullptr || args->data == nullptr || b == nullptr || b->data == nullptr)
        return;
    // Both the arguments and the indices may have been written by a kernel, so barriers for the
    // two are owed before BeforeDrawCall flushes.
    PrepareIndirectArguments(argsBuffer);
    OweDrawBufferBarriers(indexBuffer, nullptr, 0);
    BeforeDrawCall();
    BindGlElementArrayBuffer(m_Table, b->data->name, &flags);
    DrawGlElementsIndirect(m_Table, topology, args->data->name, offset, indexBuffer->GetStride() == 4 ? 4 : 2);
    AfterDrawCall();
}

// ---- programs ----

GpuProgram* GfxDeviceGLES::CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                           const GpuProgramParameters* params)
{
    RecordCall(61, "CreateGpuProgram");
    // Program types outside the GL range give null, which callers must handle.
    if (programType < kGpuProgramTypeGLFirst || programType > kGpuProgramTypeGLLast)
        return nullptr;
    GpuProgramCreationParams local;
    GpuProgramCreationParams& creation = params != nullptr ? *AsCreationParams(params) : local;
    return new GlslGpuProgramGLES(m_Table, static_cast<const char*>(code), codeSize, creation);
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters)
{
    RecordCall(280, "SetShadersThreadable");
    // Only entry 1 of the arrays is looked at, and it must be a linked program of the GLSL type.
    // Anything else counts as no program.
    GpuProgram* program = programs != nullptr ? programs[1] : nullptr;
    auto* glsl = program != nullptr && program->stage == kGpuProgramStageLinked
                     ? dynamic_cast<GlslGpuProgramGLES*>(program)
                     : nullptr;
    const auto* table =
        parameters != nullptr ? static_cast<const GpuProgramParameterTable*>(parameters->owners[1]) : nullptr;
    // A caller that gives no table gets the program's own, which lives only as long as the program
    // does.
    if (glsl != nullptr && table == nullptr)
        table = &glsl->GetParameters();
    if (glsl == nullptr)
    {
        // With both pointers null, BeforeDrawCall skips the bind, and matrices stay dirty for the
        // next program.
        m_ActiveProgram = nullptr;
        m_ActiveTable = nullptr;
        return;
    }
    // The packed values leave the built-in matrices' places in constant
    // buffers alone: the camera's are written again when they change (see
    // UploadBufferedCameraMatrices). The object's come from the draw alone,
    // so a pass writes them again into a buffer, which may hold the last
    // object's. A pass set-up clears the change flags after this call, so
    // they are taken here; a view set resets the object matrix.
    bool worldInBuffers = false;
    for (int i = 0; i < 2; ++i)
        worldInBuffers |= table->builtinMatrices[i].index >= 0 && table->builtinMatrices[i].constantBufferKey != 0;
    if (glsl != m_ActiveProgram || table != m_ActiveTable || worldInBuffers || (m_TransformChangeFlags & 1) != 0)
        flags.transformsDirty = true;
    if (glsl != m_ActiveProgram || table != m_ActiveTable || m_TransformChangeFlags != 0)
        m_BuiltinMatricesDirty = true;
    m_ActiveProgram = glsl;
    m_ActiveTable = table;
    // Binding points of the previous pass are dropped, so its buffers are not bound for this
    // program unless it asks for them too.
    if (m_ConstantBuffers)
        m_ConstantBuffers->ResetBindings();
    glsl->SetUniformCaching(m_UniformCaching);
    const uint8_t* block = parameters != nullptr ? parameters->blocks[1] : nullptr;
    if (block == nullptr || parameters->sizes[1] == 0)
    {
        // The buffers keep their contents and take their binding points.
        if (m_ConstantBuffers)
            for (const ConstantBufferParam& cb : table->constantBuffers)
                m_ConstantBuffers->SetBinding(
                    m_ConstantBuffers->FindOrCreate(GlesConstantBufferSet::Key(static_cast<uint32_t>(cb.size),
                                                                               static_cast<uint32_t>(cb.nameId)),
                                                    nullptr, 0),
                    cb.bindPoint);
        return;
    }
    // Values come first in the block, and the returned pointer marks where they end. Bytes left
    // before the block's end are the texture section; a null result or one at the end means there
    // is none.
    const uint8_t* rest = glsl->ApplyParameters(m_UniformGeneration, *table, block, m_ConstantBuffers.get());
    if (rest != nullptr && rest < block + parameters->sizes[1])
        ApplyTextureSection(rest, *this, 1);
    // Raised after values were applied, so the Bind before the next draw is given a different
    // generation from the one before this set-up.
    ++m_UniformGeneration;
}

void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    RecordCall(59, "ApplyShaderProperties");
    if (m_ActiveProgram == nullptr || m_ActiveTable == nullptr)
        return;
    dynamic_array<uint8_t> scratch;
    m_ActiveTable->PackSheetValues(properties, scratch);
    // A sheet with nothing to apply leaves the generation as it is.
    if (scratch.empty())
        return;
    const uint8_t* rest = m_ActiveProgram->ApplyParameters(m_UniformGeneration, *m_ActiveTable, scratch.data(), m_ConstantBuffers.get());
    // The sheet's textures follow its values: bound as a pass binds its own.
    if (rest != nullptr && rest < scratch.data() + scratch.size())
        ApplyTextureSection(rest, *this, 1);
    ++m_UniformGeneration;
}

bool GfxDeviceGLES::IsShaderActive(int shaderType)
{
    if (m_ActiveProgram == nullptr)
        return false;
    if (shaderType == kGpuProgramStageVertex)
        return m_ActiveProgram->HasStage(kGlslVertex);
    if (shaderType == kGpuProgramStageFragment)
        return m_ActiveProgram->HasStage(kGlslFragment);
    // Other stages are reported as inactive, even if the program has them, a geometry stage for
    // instance.
    return false;
}

void GfxDeviceGLES::ForgetProgram(const GpuProgram* program)
{
    if (program != nullptr && program == m_ActiveProgram)
    {
        // The table goes along with the program because it may be the program's own, and would
        // dangle once that is deleted.
        m_ActiveProgram = nullptr;
        m_ActiveTable = nullptr;
    }
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    RecordCall(64, "DestroyGpuProgram");
    // Has to come before the delete, or the next draw would bind a freed program. A null program
    // passes through both calls without effect.
    ForgetProgram(program);
    delete program;
}

void GfxDeviceGLES::ReleaseNativeGpuProgram(GpuProgram* program)
{
    RecordCall(65, "ReleaseNativeGpuProgram");
    ForgetProgram(program);
    delete program;
}

void GfxDeviceGLES::UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size)
{
    RecordCall(66, "UpdateConstantBuffer");
    if (!m_ConstantBuffers)
        m_ConstantBuffers = std::make_unique<GlesConstantBufferSet>(GetGlesBufferManager(m_Table));
    // A zero or negative size is passed as 0 bytes, since a negative one cast to size_t would
    // become enormous.
    m_ConstantBuffers->FindOrCreate(key, data, size > 0 ? static_cast<size_t>(size) : 0);
}

void GfxDeviceGLES::BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys,
                                        int count, int instanceCount)
{
    RecordCall(67, "BindConstantBuffers");
    if (count > 0 && oldKeys != nullptr && newKeys != nullptr)
    {
        if (!m_ConstantBuffers)
            m_ConstantBuffers = std::make_unique<GlesConstantBufferSet>(GetGlesBufferManager(m_Table));
        for (int i = 0; i < count; ++i)
        {
            // Unchanged keys keep their binding. For a changed one the new buffer, made if needed,
            // takes over the binding of the old.
            if (oldKeys[i] == newKeys[i])
                continue;
            const int to = m_ConstantBuffers->FindOrCreate(newKeys[i], nullptr, 0);
            m_ConstantBuffers->MoveBinding(m_ConstantBuffers->Find(oldKeys[i]), to);
        }
    }
    // Stored even when no buffer changes, because BeforeDrawCall passes it to the program's Bind.
    m_BoundInstanceCount = instanceCount;
}

void GfxDeviceGLES::SetGpuProgramDebugName(GpuProgram* program, const char* name)
{
    RecordCall(209, "SetGpuProgramDebugName");
    // A null program or one of another type is ignored.
    if (auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(program))
        glsl->SetDebugName(name);
}

void GfxDeviceGLES::SetCachingEnabled(bool enabled)
{
    // Two switches are kept in step: the table's own caching and the uniform caching that programs
    // take at their next set-up or draw.
    m_Table.cachingEnabled = enabled;
    m_UniformCaching = enabled;
}
