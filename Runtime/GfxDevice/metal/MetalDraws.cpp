// The Metal device's draws: the pass and the state on the encoder made to
// match the device's (MetalPrepareDraw), buffer bindings coalesced per stage,
// the draw encoded and counted.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

MTLPrimitiveType MetalPrimitiveType(int topology)
{
    // Indexed by topology. Metal has no quad primitive, so entry 2 is encoded as triangles; values
    // outside the table fall back to triangles as well.
    static const MTLPrimitiveType kTable[6] = {MTLPrimitiveTypeTriangle, MTLPrimitiveTypeTriangleStrip, MTLPrimitiveTypeTriangle,
                                               MTLPrimitiveTypeLine,     MTLPrimitiveTypeLineStrip,     MTLPrimitiveTypePoint};
    return topology >= 0 && topology < 6 ? kTable[topology] : MTLPrimitiveTypeTriangle;
}

// Incomplete primitives are dropped: 7 vertices make 2 triangles, a strip of 5 makes 3, and 8
// vertices of topology 2 count as 4 triangles. The tests for small counts keep the unsigned
// subtraction from wrapping, and an unknown topology counts nothing.
uint64_t MetalPrimitiveCount(int topology, uint32_t n)
{
    switch (topology)
    {
    case 0: return n / 3;
    case 1: return n < 2 ? 0 : n - 2;
    case 2: return (n / 4) * 2;
    case 3: return n / 2;
    case 4: return n == 0 ? 0 : n - 1;
    case 5: return n;
    default: return 0;
    }
}

MTLCullMode MetalCullMode(int cullMode)
{
    return cullMode == 1 ? MTLCullModeFront : cullMode == 2 ? MTLCullModeBack : MTLCullModeNone;
}

namespace
{
BufferMetal* AsBuffer(GfxBuffer* buffer)
{
    // Unchecked cast: buffers given to this device must be of its own type. Null stays null, so
    // callers can test the result.
    return static_cast<BufferMetal*>(buffer);
}

// Where a buffer's data starts in its Metal buffer; its use in this frame
// is recorded.
NSUInteger UseBuffer(BufferMetal& buffer)
{
    // Taken by reference so that the frame number reaches the buffer's own allocation and not a
    // copy.
    MetalScratchAllocation& a = buffer.GetAllocation();
    a.frame = MetalCurrentFrameNumber();
    return a.offset + buffer.GetDataOffset();
}

MTLIndexType IndexType(int indexFormat)
{
    return indexFormat == kIndexFormat32 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16;
}

// The format is derived from the element size: a stride of 4 means 32-bit indices, while other
// strides and a null buffer give 16-bit ones.
int IndexFormatOfBuffer(const GfxBuffer* buffer)
{
    return buffer != nullptr && buffer->GetStride() == 4 ? kIndexFormat32 : kIndexFormat16;
}

bool EncoderSetsDepthClipMode()
{
    // Asked once and remembered. Calling the setter on a system whose encoder lacks it would raise
    // an exception, so the caller tests this first.
    static const bool answers = MTLProtocolDeclaresSelector("MTLRenderCommandEncoder", "setDepthClipMode:");
    return answers;
}

}

// An indexed draw passes its index count as counted and its vertex count apart. With topology 0,
// 36 indices, 24 vertices and 2 instances this adds 24 primitives and 48 vertices. The batch
// counter rises just for draws flagged as starting a batch.
void MetalCountDraw(FrameStats& stats, int topology, uint32_t counted, uint32_t vertices, uint64_t instances, bool batch)
{
    if (batch)
        ++stats.draws.counters[0];
    ++stats.draws.counters[1];
    const uint64_t primitives = MetalPrimitiveCount(topology, counted) * instances;
    stats.draws.wide[0] += primitives;
    stats.draws.wide[1] += primitives;
    stats.draws.wide[2] += static_cast<uint64_t>(vertices) * instances;
}

// ---- buffer bindings ----

void GfxDeviceMetal::MetalSetBuffer(int stage, int index, MTLBuffer* buffer, NSUInteger offset, bool flushNow)
{
    if (stage < 0 || stage > 2 || index < 0 || index >= MetalBufferBindingCache::kCount)
        return;
    MetalBufferBindingCache& cache = m_BufferBindings[stage];
    if (cache.buffers[index].get() != buffer)
    {
        cache.buffers[index] = MTLRef<MTLBuffer>(buffer);
        cache.offsets[index] = offset;
        MetalBufferBindingCache::Widen(cache.bufferFirst, cache.bufferLast, index);
        // A new buffer brings its offset along, so both ranges grow. The offset range therefore
        // covers the buffer range, and the flush can go by it alone.
        MetalBufferBindingCache::Widen(cache.offsetFirst, cache.offsetLast, index);
        if (flushNow)
            MetalFlushBufferBindings(stage, stage);
    }
    else if (cache.offsets[index] != offset)
    {
        cache.offsets[index] = offset;
        MetalBufferBindingCache::Widen(cache.offsetFirst, cache.offsetLast, index);
        // While no buffer change is waiting, a new offset is sent at once and can use the cheap
        // offset setter. Otherwise it waits and goes out with the buffers.
        if (flushNow || cache.bufferFirst < 0)
            MetalFlushBufferBindings(stage, stage);
    }
    else if (flushNow)
        MetalFlushBufferBindings(stage, stage);
}

void GfxDeviceMetal::MetalFlushBufferBindings(int firstStage, int lastStage)
{
    const bool offsetSetter = GetGraphicsCaps().metal.hasSetVertexBufferOffset;
    for (int stage = std::max(firstStage, 0); stage <= std::min(lastStage, 2); ++stage)
    {
        MetalBufferBindingCache& cache = m_BufferBindings[stage];
        // An empty offset range means nothing is pending for the stage.
        if (cache.offsetFirst < 0)
            continue;
        MTLRenderCommandEncoder* render = stage != 0 ? m_Context.GetRenderEncoder() : nullptr;
        MTLComputeCommandEncoder* compute = stage == 0 ? m_Context.GetComputeEncoder() : nullptr;
        // Without an encoder the ranges are not cleared, so the changes stay pending for a later
        // flush.
        if (render == nullptr && compute == nullptr)
            continue;
        const int s = cache.offsetFirst;
        const int n = cache.offsetLast - s + 1;
        // The offset setter works on a buffer that is already bound at the index, so it is used
        // just when no buffer change is pending.
        if (n == 1 && cache.bufferFirst < 0 && offsetSetter)
        {
            if (stage == 1)
                render->setVertexBufferOffset(cache.offsets[s], s);
            else if (stage == 2)
                render->setFragmentBufferOffset(cache.offsets[s], s);
            else
                compute->setBufferOffset(cache.offsets[s], s);
        }
        else if (n == 1)
        {
            if (stage == 1)
                render->setVertexBuffer(cache.buffers[s].get(), cache.offsets[s], s);
            else if (stage == 2)
                render->setFragmentBuffer(cache.buffers[s].get(), cache.offsets[s], s);
            else
                compute->setBuffer(cache.buffers[s].get(), cache.offsets[s], s);
        }
        else
        {
            // Sends everything from the first change to the last in one call. Changes at 2 and 5
            // give s = 2 and n = 4; indices 3 and 4 are resent with their cached values, which
            // changes nothing for them.
            MTLBuffer* buffers[MetalBufferBindingCache::kCount];
            for (int i = 0; i < n; ++i)
                buffers[i] = cache.buffers[s + i].get();
            const NSRange range{static_cast<NSUInteger>(s), static_cast<NSUInteger>(n)};
            if (stage == 1)
                render->setVertexBuffers(buffers, cache.offsets + s, range);
            else if (stage == 2)
                render->setFragmentBuffers(buffers, cache.offsets + s, range);
            else
                compute->setBuffers(buffers, cache.offsets + s, range);
        }
        cache.Clean();
    }
}

// Runs ahead of the flush in the draw paths, so that the per-draw binding belongs to the draw
// being encoded.
void GfxDeviceMetal::MetalSetDrawInstanceParams(int instanceBase, int instanceCount)
{
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    if (constants.GetDrawCallInfoIndex() >= 0)
    {
        // Writes the first 8 of the buffer's 16 bytes. Write compares such short data, so draws
        // with equal values share one version instead of copying the slot for each.
        const int32_t info[2] = {instanceBase, std::max(instanceCount, 1)};
        constants.Write(constants.GetDrawCallInfoIndex(), 0, info, sizeof info);
    }
    // Called even when there is no draw call info, because the stereo eye index lives in the same
    // slot and may need binding.
    constants.BindPerDraw(m_ConstantBinder);
}

// ---- preparing a draw ----

bool GfxDeviceMetal::MetalPrepareDraw(VertexDeclaration* decl, const VertexStreamSource* streams, int streamCount, bool callBeforeDraw,
                                      MetalPreparedDraw& prepared)
{
    prepared.ok = false;
    prepared.pipeline = nullptr;
    // The key names the attachment formats of the pass the draw goes into.
    MetalEnsureRenderPass();
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    const MetalAttachmentFormats* formats = GetAttachmentFormats(m_PassFormatsIndex);
    const bool hasDepth = formats != nullptr && formats->depthFormat != 0;
    const bool hasStencil = formats != nullptr && formats->stencilFormat != 0;

    metal::PipeKey& key = prepared.key;
    // Clears the padding too, so that equal keys are equal byte for byte.
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    const auto* vertex = static_cast<const GpuProgramMetal*>(m_Context.GetStageProgram(1));
    const auto* fragment = static_cast<const GpuProgramMetal*>(m_Context.GetStageProgram(2));
    if (encoder == nullptr || vertex == nullptr || fragment == nullptr)
        return false;
    key.vertexProgram = vertex;
    key.fragmentProgram = fragment;
    key.vertexDeclaration = static_cast<const VertexDeclarationMetal*>(decl);
    key.blendState = m_BlendState;
    key.subpassRemap = m_SubpassRemap;
    key.fragmentSerial = fragment->GetSerial();
    key.attachmentFormatsIndex = m_PassFormatsIndex;
    key.firstVertexBufferIndex = vertex->GetFirstVertexBufferIndex();
    key.tessellated = vertex->GetPatchType() != 0 ? 1 : 0;
    // 0xFF marks a stream that is absent, so real strides are capped at 0xFE to stay distinct from
    // it: 32 stays 32, 300 becomes 254. The key has room for the first four streams.
    for (int i = 0; i < 4; ++i)
        key.streamStrides[i] = i < streamCount && streams != nullptr ? static_cast<uint8_t>(std::min<uint32_t>(streams[i].stride, 0xFE)) : 0xFF;
    MTLRenderPipelineState* pipeline = const_cast<GpuProgramMetal*>(vertex)->GetPipelineState(key);
    if (pipeline == nullptr)
        return false;
    // Batched callers run BeforeDrawCall once themselves and pass false here.
    if (callBeforeDraw)
        BeforeDrawCall();
    // Fetched again because the encoder from before BeforeDrawCall need not be the current one any
    // more.
    encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr)
        return false;

    // A pipeline stays set on its encoder, so runs of draws with the same one skip the call.
    if (pipeline != m_LastPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKey dsKey;
        std::memset(static_cast<void*>(&dsKey), 0, sizeof dsKey);
        dsKey.depthState = m_DepthState;
        dsKey.stencilState = m_StencilState;
        // Part of the key because the inverted projection also reverses the winding set further
        // down.
        dsKey.invertProjection = GetInvertProjectionMatrix() ? 1 : 0;
        dsKey.hasDepth = hasDepth ? 1 : 0;
        dsKey.hasStencil = hasStencil ? 1 : 0;
        MTLDepthStencilState* state = GetDepthStencilState(dsKey);
        if (hasDepth && state != nullptr)
            encoder->setDepthStencilState(state);
        // Negative references are encoded as 0. This is reached just when the depth-stencil state
        // is dirty, so a changed reference has to raise that flag to take effect.
        const int64_t reference = m_StencilRef < 0 ? 0 : m_StencilRef;
        if (reference != m_EncodedStencilRef)
        {
            encoder->setStencilReferenceValue(static_cast<uint32_t>(reference));
            m_EncodedStencilRef = reference;
        }
    }
    // Without a raster state the flag stays raised, and the first draw that has one applies it.
    if (m_RasterState != nullptr && m_RasterDirty)
    {
        m_RasterDirty = false;
        const GfxRasterState& r = m_RasterState->sourceState;
        // A forced cull mode of -1 means that none is forced and the raster state decides.
        encoder->setCullMode(MetalCullMode(m_ForcedCullMode != -1 ? m_ForcedCullMode : r.cullMode));
        // The three switches cancel in pairs. With none or two of them on the winding is
        // clockwise; with one or all three it is counterclockwise.
        const bool flipped = m_FrontFaceFlip != GetInvertProjectionMatrix();
        encoder->setFrontFacingWinding(flipped != m_UserBackfaceMode ? MTLWindingCounterClockwise : MTLWindingClockwise);
        // Both biases change sign on the way to Metal: a depth bias of 1 with a global bias of 2
        // is encoded as -3. The final 0 means no clamp.
        encoder->setDepthBias(-(static_cast<float>(r.depthBias) + m_GlobalDepthBias), -(r.slopeScaledDepthBias + m_GlobalSlopeDepthBias), 0.0f);
        if (EncoderSetsDepthClipMode())
            encoder->setDepthClipMode(r.depthClip != 0 ? MTLDepthClipModeClip : MTLDepthClipModeClamp);
        encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }
    // Filled in last, so ok is true just when the encoder carries the complete state.
    prepared.pipeline = pipeline;
    prepared.ok = true;
    return true;
}

// ---- the draw loop ----

void GfxDeviceMetal::MetalDrawPrimitives(const MetalPreparedDraw& prepared, GfxBuffer* indexBuffer, int indexFormat,
                                         const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws, int drawCount,
                                         VertexDeclaration* decl, int instanceShift)
{
    if (prepared.key.tessellated)
    {
        // Tessellated programs draw through their own path.
        MetalDrawTessellated(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl, instanceShift);
        return;
    }
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    const int first = prepared.key.firstVertexBufferIndex;
    BufferMetal* index = AsBuffer(indexBuffer);
    for (int i = 0; i < drawCount; ++i)
    {
        const DrawBuffersRange& r = draws[i];
        MetalSetDrawInstanceParams(static_cast<int>(r.baseInstanceID), static_cast<int>(r.instanceCount));
        for (int j = 0; j < streamCount; ++j)
        {
            BufferMetal* b = AsBuffer(streams[j].buffer);
            if (b == nullptr)
                continue;
            // The base vertex is folded into the stream offset: base vertex 100 with a stride of
            // 32 moves the stream by 3200 bytes. The draw call itself then needs no base vertex.
            const NSUInteger offset = UseBuffer(*b) + static_cast<NSUInteger>(r.baseVertex) * streams[j].stride;
            MetalSetBuffer(1, first + j, b->GetAllocation().buffer.get(), offset, false);
        }
        // Has to come after the bindings above and before the draw, as Metal uses what is bound
        // when the draw is encoded.
        MetalFlushBufferBindings(1, 2);
        // No instances counts as one. In stereo instancing the shift of 1 doubles the number, so 3
        // instances become 6, one set per eye.
        const uint64_t instances = static_cast<uint64_t>(std::max<uint32_t>(r.instanceCount, 1u)) << instanceShift;
        uint32_t counted = r.vertexCount;
        if (index != nullptr)
        {
            const NSUInteger offset = UseBuffer(*index) + r.firstIndexByte;
            encoder->drawIndexedPrimitives(MetalPrimitiveType(r.topology), r.indexCount, IndexType(indexFormat),
                                           index->GetAllocation().buffer.get(), offset, instances);
            counted = r.indexCount;
        }
        else
            encoder->drawPrimitives(MetalPrimitiveType(r.topology), r.firstVertex, r.vertexCount, instances);
        // A list of ranges counts as one batch, begun by its first draw, while each range counts
        // as a draw.
        MetalCountDraw(m_FrameStats, r.topology, counted, r.vertexCount, instances, i == 0);
    }
}

namespace
{
// The arguments of one DrawBuffers call, carried through the untyped callback context. It owns
// nothing: the pointers are the caller's and must last until MetalDrawPerEye returns.
struct PendingListDraw
{
    GfxDeviceMetal* device;
    GfxBuffer* indexBuffer;
    int indexFormat;
    const VertexStreamSource* streams;
    int streamCount;
    const DrawBuffersRange* draws;
    int drawCount;
    VertexDeclaration* decl;
};

void DrawPendingList(void* context, int instanceShift)
{
    const PendingListDraw& d = *static_cast<const PendingListDraw*>(context);
    MetalPreparedDraw prepared;
    // Prepared inside the callback, so the pipeline and encoder state fit the pass that is current
    // for the eye being drawn.
    if (d.device->MetalPrepareDraw(d.decl, d.streams, d.streamCount, true, prepared))
        d.device->MetalDrawPrimitives(prepared, d.indexBuffer, d.indexFormat, d.streams, d.streamCount, d.draws, d.drawCount, d.decl,
                                      instanceShift);
}
}

// Parks the callback in members, where DrawBuffersStereoEye finds it while StereoDraw runs. The
// callback must not start another per-eye draw: that would overwrite the members and then clear
// them, and a following eye would draw nothing. AfterDrawCall runs once, whatever the number of
// eyes.
void GfxDeviceMetal::MetalDrawPerEye(void (*draw)(void* context, int instanceShift), void* context, const StereoDrawArguments& arguments)
{
    m_PendingEyeDraw = draw;
    m_PendingEyeDrawContext = context;
    GetStereoState().StereoDraw(arguments);
    m_PendingEyeDraw = nullptr;
    m_PendingEyeDrawContext = nullptr;
    AfterDrawCall();
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl)
{
    if (decl == nullptr)
        return;
    StereoDrawArguments arguments;
    uint32_t largest = 0;
    // The arguments describe the list as a whole: topology, base vertex and counts come from the
    // first range, and the largest vertex count of all ranges travels in firstIndex.
    for (int i = 0; i < drawCount; ++i)
        largest = std::max(largest, draws[i].vertexCount);
    if (drawCount > 0)
    {
        arguments.topology = draws[0].topology;
        arguments.indexCount = static_cast<int32_t>(draws[0].indexCount);
        arguments.baseVertex = static_cast<int32_t>(draws[0].baseVertex);
        arguments.instanceCount = static_cast<int32_t>(draws[0].instanceCount);
    }
    arguments.firstIndex = static_cast<int32_t>(largest);
    // Lives on this stack frame, which is enough because the callback runs before MetalDrawPerEye
    // returns.
    PendingListDraw pending{this, indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl};
    MetalDrawPerEye(&DrawPendingList, &pending, arguments);
}

void GfxDeviceMetal::DrawBuffersStereoEye(const StereoDrawArguments&, bool partialEye)
{
    // Both eyes at once in instancing mode: each instance twice.
    const int shift = GetStereoState().GetStereoRenderingMode() == 2 && !partialEye ? 1 : 0;
    // Outside MetalDrawPerEye there is no pending draw, and the call does nothing.
    if (m_PendingEyeDraw != nullptr)
        m_PendingEyeDraw(m_PendingEyeDrawContext, shift);
}

// ---- indirect draws ----

void GfxDeviceMetal::MetalDrawIndirectArgs(MTLRenderCommandEncoder* encoder, int topology, GfxBuffer* indexBuffer, int indexFormat,
                                           GfxBuffer* args, uint32_t offset)
{
    BufferMetal* a = AsBuffer(args);
    BufferMetal* index = AsBuffer(indexBuffer);
    if (encoder == nullptr || a == nullptr || !a->GetAllocation().buffer)
        return;
    const MTLPrimitiveType type = MetalPrimitiveType(topology);
    if (GetGraphicsCaps().metal.indirectDraws)
    {
        // The GPU reads the arguments itself, so they may still be produced by work encoded
        // earlier. UseBuffer also records that the buffer is in use this frame.
        const NSUInteger at = UseBuffer(*a) + offset;
        if (index != nullptr)
            encoder->drawIndexedPrimitivesIndirect(type, IndexType(indexFormat), index->GetAllocation().buffer.get(), UseBuffer(*index),
                                                   a->GetAllocation().buffer.get(), at);
        else
            encoder->drawPrimitivesIndirect(type, a->GetAllocation().buffer.get(), at);
        return;
    }
    // Read on the CPU as the draw is encoded: only words inside the
    // argument buffer's data are read; arguments outside it draw nothing.
    const uint64_t words = index != nullptr ? 2 : 3;
    const uint8_t* data = a->DataAddress();
    // The offset is compared first so that the subtraction cannot wrap. With 20 bytes of data and
    // offset 16, an indexed draw needs 8 bytes but 4 remain, so it is refused.
    if (data == nullptr || offset > a->GetDataSize() || words * 4 > a->GetDataSize() - offset)
    {
        ErrorStringMsg("Indirect draw arguments at offset %u lie outside the argument buffer's %llu bytes", offset,
                       static_cast<unsigned long long>(a->GetDataSize()));
        return;
    }
    uint32_t w[3] = {};
    // Indexed arguments supply the index count and instance count. Direct ones supply the vertex
    // count, instance count and first vertex, which is why w[2] is passed first below.
    std::memcpy(w, data + offset, words * 4);
    if (index != nullptr)
        encoder->drawIndexedPrimitives(type, w[0], IndexType(indexFormat), index->GetAllocation().buffer.get(), UseBuffer(*index), w[1]);
    else
        encoder->drawPrimitives(type, w[2], w[0], w[1]);
}

void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                         int topology, GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* decl)
{
    if (decl == nullptr || argsBuffer == nullptr)
        return;
    MetalPreparedDraw prepared;
    if (!MetalPrepareDraw(decl, streams, streamCount, true, prepared))
        return;
    // Streams are bound from their start, because the draw's vertex range is not known here and
    // comes from the argument buffer.
    for (int j = 0; j < streamCount; ++j)
        if (BufferMetal* b = AsBuffer(streams[j].buffer))
            MetalSetBuffer(1, prepared.key.firstVertexBufferIndex + j, b->GetAllocation().buffer.get(), UseBuffer(*b), false);
    // A count of 0 is stored as 1, so the shader sees first instance 0 and one instance.
    MetalSetDrawInstanceParams(0, 0);
    MetalFlushBufferBindings(1, 2);
    struct Indirect
    {
        GfxDeviceMetal* device;
        int topology;
        GfxBuffer* indexBuffer;
        int indexFormat;
        GfxBuffer* args;
        uint32_t offset;
    } pending{this, topology, indexBuffer, indexFormat, argsBuffer, argsOffset};
    MetalDrawPerEye([](void* context, int) {
        const Indirect& d = *static_cast<const Indirect*>(context);
        // Flushed again for bindings that changed between the eyes; with nothing pending it
        // returns without encoding.
        d.device->MetalFlushBufferBindings(1, 2);
        d.device->MetalDrawIndirectArgs(d.device->GetCommandContext().GetRenderEncoder(), d.topology, d.indexBuffer, d.indexFormat, d.args,
                                        d.offset);
    }, &pending, StereoDrawArguments());
}

// ---- null geometry ----

namespace
{
// Arguments of a draw without vertex streams. The kind decides which fields are read: count means
// vertices for kind 0 and indices for kind 1, while kinds 2 and 3 use the argument buffer and its
// offset.
struct NullDraw
{
    GfxDeviceMetal* device;
    int topology;
    GfxBuffer* indexBuffer;
    int count;
    int instanceCount;
    int firstIndex;
    GfxBuffer* args;
    uint32_t offset;
    int kind;  // 0 direct, 1 indexed, 2 indirect, 3 indexed indirect
};

void DrawNull(void* context, int instanceShift)
{
    const NullDraw& d = *static_cast<const NullDraw*>(context);
    GfxDeviceMetal& device = *d.device;
    // The second eye's bindings go out before its draw.
    device.MetalFlushBufferBindings(1, 2);
    MTLRenderCommandEncoder* encoder = device.GetCommandContext().GetRenderEncoder();
    if (encoder == nullptr)
        return;
    const MTLPrimitiveType type = MetalPrimitiveType(d.topology);
    const uint64_t instances = static_cast<uint64_t>(std::max(d.instanceCount, 1)) << instanceShift;
    BufferMetal* index = static_cast<BufferMetal*>(d.indexBuffer);
    // Kinds 1 and 3 use the index buffer without a null check; the methods that create them make
    // sure it exists and has a Metal buffer.
    switch (d.kind)
    {
    case 0:
        encoder->drawPrimitives(type, 0, static_cast<NSUInteger>(d.count), instances);
        // There are no streams to tell a vertex count from, so count serves for both the
        // primitives and the vertices.
        MetalCountDraw(device.GetFrameStats(), d.topology, static_cast<uint32_t>(d.count), static_cast<uint32_t>(d.count), instances, true);
        break;
    case 1:
    {
        const int format = IndexFormatOfBuffer(index);
        // The first index is turned into bytes by the index size: index 6 is byte 12 with 16-bit
        // indices and byte 24 with 32-bit ones.
        const NSUInteger offset = UseBuffer(*index) + static_cast<NSUInteger>(d.firstIndex) * (format == kIndexFormat32 ? 4u : 2u);
        encoder->drawIndexedPrimitives(type, static_cast<NSUInteger>(d.count), IndexType(format), index->GetAllocation().buffer.get(), offset,
                                       instances);
        MetalCountDraw(device.GetFrameStats(), d.topology, static_cast<uint32_t>(d.count), static_cast<uint32_t>(d.count), instances, true);
        break;
    }
    case 2: device.MetalDrawIndirectArgs(encoder, d.topology, nullptr, kIndexFormat16, d.args, d.offset); break;
    default:
    {
        BufferMetal* a = static_cast<BufferMetal*>(d.args);
        encoder->drawIndexedPrimitivesIndirect(type, IndexType(IndexFormatOfBuffer(index)), index->GetAllocation().buffer.get(),
                                               UseBuffer(*index), a->GetAllocation().buffer.get(), UseBuffer(*a) + d.offset);
        break;
    }
    }
}
}

void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    MetalPreparedDraw prepared;
    // No declaration and no streams, so all four strides in the key read as absent. A vertex
    // program used here has to make its vertices without stream data, for example from the vertex
    // id.
    if (!MetalPrepareDraw(nullptr, nullptr, 0, true, prepared))
        return;
    if (prepared.key.tessellated)
    {
        DrawBuffersRange item;
        item.topology = topology;
        // Negative counts become 0 before the conversion, which would otherwise make them
        // enormous.
        item.vertexCount = static_cast<uint32_t>(std::max(vertexCount, 0));
        item.instanceCount = static_cast<uint32_t>(std::max(instanceCount, 0));
        DrawTessellatedBuffers(nullptr, kIndexFormat16, nullptr, 0, &item, 1, nullptr);
        return;
    }
    NullDraw pending{this, topology, nullptr, vertexCount, instanceCount, 0, nullptr, 0, 0};
    MetalDrawPerEye(&DrawNull, &pending, StereoDrawArguments());
}

void GfxDeviceMetal::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex)
{
    BufferMetal* index = AsBuffer(indexBuffer);
    // Checked before anything is prepared, so a call without usable indices does not open a render
    // pass.
    if (index == nullptr || !index->GetAllocation().buffer)
        return;
    MetalPreparedDraw prepared;
    if (!MetalPrepareDraw(nullptr, nullptr, 0, true, prepared))
        return;
    if (prepared.key.tessellated)
    {
        DrawBuffersRange item;
        item.topology = topology;
        item.indexCount = static_cast<uint32_t>(std::max(indexCount, 0));
        item.instanceCount = static_cast<uint32_t>(std::max(instanceCount, 0));
        DrawTessellatedBuffers(indexBuffer, IndexFormatOfBuffer(indexBuffer), nullptr, 0, &item, 1, nullptr);
        return;
    }
    NullDraw pending{this, topology, indexBuffer, indexCount, instanceCount, firstIndex, nullptr, 0, 1};
    MetalDrawPerEye(&DrawNull, &pending, StereoDrawArguments());
}

void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, GfxBuffer* args, uint32_t offset)
{
    if (AsBuffer(args) == nullptr || !AsBuffer(args)->GetAllocation().buffer)
        return;
    MetalPreparedDraw prepared;
    if (!MetalPrepareDraw(nullptr, nullptr, 0, true, prepared))
        return;
    // Records that the arguments are used in this frame; the returned offset is not needed, as it
    // is worked out again when the draw is encoded.
    UseBuffer(*AsBuffer(args));
    NullDraw pending{this, topology, nullptr, 0, 0, 0, args, offset, 2};
    MetalDrawPerEye(&DrawNull, &pending, StereoDrawArguments());
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* args, uint32_t offset)
{
    // Both buffers must exist in Metal, because the kind 3 branch of DrawNull uses them unchecked.
    if (AsBuffer(indexBuffer) == nullptr || !AsBuffer(indexBuffer)->GetAllocation().buffer || AsBuffer(args) == nullptr ||
        !AsBuffer(args)->GetAllocation().buffer)
        return;
    MetalPreparedDraw prepared;
    if (!MetalPrepareDraw(nullptr, nullptr, 0, true, prepared))
        return;
    NullDraw pending{this, topology, indexBuffer, 0, 0, 0, args, offset, 3};
    MetalDrawPerEye(&DrawNull, &pending, StereoDrawArguments());
}

// ---- draws with per-draw constants ----

void GfxDeviceMetal::DrawBufferBatchRecord(MetalBatchRecord* record)
{
    if (record == nullptr)
        return;
    BeforeDrawCall();
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    const size_t count = record->descriptors.size();
    const uint32_t perDraw = record->perDrawConstantSize;
    // Slots are spaced in steps of 64 bytes: 20 bytes of constants take 64, and 100 take 128.
    uint32_t stride = (perDraw + 63) / 64 * 64;
    MetalScratchAllocation slice;
    if (perDraw != 0 && count != 0)
    {
        GetConstantScratch().Allocate(static_cast<uint32_t>(count * stride), &slice, 64);
        // The shader reads a whole declared buffer at the last slot.
        if (slice.buffer && slice.buffer->length() < slice.offset + count * stride + record->perDrawDeclaredSize)
        {
            stride = (record->perDrawDeclaredSize + 63) / 64 * 64;
            slice = MetalScratchAllocation();
            GetConstantScratch().Allocate(static_cast<uint32_t>(count * stride), &slice, 64);
        }
        if (slice.contents != nullptr)
            for (size_t i = 0; i < count && (i + 1) * perDraw <= record->perDrawConstants.size(); ++i)
                std::memcpy(slice.contents + slice.offset + i * stride, record->perDrawConstants.data() + i * perDraw, perDraw);
    }
    // Carried from one descriptor to the next, so draws without flag 2 go on using the last stream
    // set.
    const MetalBatchStreamSet* set = nullptr;
    size_t nextSet = 0, drawCursor = 0, textureCursor = 0;
    bool previousFlip = false;
    for (size_t i = 0; i < count; ++i)
    {
        const MetalBatchDescriptor& d = record->descriptors[i];
        const bool flip = (d.flags & 4) != 0;
        // The first descriptor sets the flip whatever the device had before; later ones set it
        // when it changes.
        if (i == 0 || flip != previousFlip)
            SetFrontFaceFlip(flip);
        previousFlip = flip;
        // Limited to what the list still holds: with 10 draws, the cursor at 8 and 5 requested, 2
        // are taken. The inner minimum keeps the subtraction from wrapping.
        const size_t draws = std::min<size_t>(d.drawCount, record->draws.size() - std::min(drawCursor, record->draws.size()));
        const ShaderTextureBinding* textures = record->textures.data();
        const size_t textureCount = record->textures.size();
        auto takeTextures = [&](int stage, size_t n) {
            // The cursor can stand past the end after a skipped descriptor, so it is limited
            // before the subtraction. The order of calls matters, as each one takes the textures
            // that follow the last.
            n = std::min(n, textureCount - std::min(textureCursor, textureCount));
            if (n != 0)
                SetTextures(stage, static_cast<int>(n), textures + textureCursor);
            textureCursor += n;
        };
        takeTextures(2, d.fragmentTextureCount);
        if ((d.flags & 2) != 0 && nextSet < record->streamSets.size())
            set = &record->streamSets[nextSet++];
        MetalPreparedDraw prepared;
        if (set == nullptr || !MetalPrepareDraw(set->declaration, set->streams, set->streamCount, false, prepared))
        {
            // A skipped descriptor still uses up its draws and textures; otherwise those after it
            // would read the wrong entries.
            drawCursor += draws;
            if ((d.flags & 1) != 0)
                textureCursor += static_cast<size_t>(d.furtherVertexTextureCount) + d.furtherFragmentTextureCount;
            continue;
        }
        bool bound = false;
        for (int stage = 1; stage <= 2; ++stage)
        {
            // The mask has a flag per stage from bit 24 and a 4-bit argument index at four times
            // the stage. In 0x02000030, bit 25 selects the vertex stage, and its index is 3.
            const uint32_t stageBit = 1u << (24 + stage);
            const int argument = static_cast<int>((record->perDrawMask >> (4 * stage)) & 0xF);
            if ((record->perDrawMask & stageBit) != 0 && slice.buffer)
            {
                // Both stages share the slice through slot 2, and just the offset moves from draw
                // to draw: with a stride of 64, draw 3 reads from byte 192.
                constants.BindExternal(stage, argument, 2, perDraw, slice, static_cast<uint32_t>(i * stride));
                bound = true;
            }
        }
        if ((d.flags & 1) != 0)
        {
            if (record->ownConstantsMask != 0 && d.ownConstants != nullptr)
                for (int stage = 1; stage <= 2; ++stage)
                    if ((record->ownConstantsMask & (1u << (24 + stage))) != 0)
                    {
                        // Own constants go through slot 3, so that replacing their range does not
                        // disturb the per-draw slice in slot 2.
                        constants.BindExternal(stage, static_cast<int>((record->ownConstantsMask >> (4 * stage)) & 0xF), 3,
                                               d.ownConstantsSize, *d.ownConstants, 0);
                        bound = true;
                    }
            takeTextures(1, d.furtherVertexTextureCount);
            takeTextures(2, d.furtherFragmentTextureCount);
        }
        if (bound)
            constants.BindAll(m_ConstantBinder);
        const int indexFormat = IndexFormatOfBuffer(set->indexBuffer);
        MetalDrawPrimitives(prepared, set->indexBuffer, indexFormat, set->streams, set->streamCount, record->draws.data() + drawCursor,
                            static_cast<int>(draws), set->declaration, 0);
        drawCursor += draws;
    }
    // Deleted after the loop because the stream set, draws and textures used there point into the
    // record.
    delete record;
    AfterDrawCall();
}
