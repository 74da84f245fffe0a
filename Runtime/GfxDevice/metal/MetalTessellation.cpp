// Tessellated draws on the Metal device: Metal has no hull stage, so a
// tessellated vertex program carries a patch kernel that runs over the
// draw's vertices on a compute encoder, writing control points, per-patch
// data and tessellation factors into scratch memory, and the patches are
// then drawn on the render encoder.  Also the two debug display modes.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalDraws.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"

namespace
{
// Scratch blocks are both placed and sized in multiples of this many bytes: Allocate gets it as
// the alignment and TessRoundUp as the unit.
constexpr uint32_t kTessAlignment = 64;

// Takes a 64-bit size so that products of patches, instances and strides are formed without
// wrapping; the rounded size itself must fit in 32 bits. 0 stays 0, 100 becomes 128 and 128 stays
// 128.
uint32_t TessRoundUp(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + kTessAlignment - 1) / kTessAlignment * kTessAlignment);
}

// Where a buffer's data starts in its Metal buffer; its use this frame is
// recorded.
NSUInteger TessUseBuffer(BufferMetal& buffer)
{
    MetalScratchAllocation& a = buffer.GetAllocation();
    a.frame = MetalCurrentFrameNumber();
    return a.offset + buffer.GetDataOffset();
}
} // namespace

// An instance shift of 0 leaves the instance counts as they are; a shift of 1 would double them.
void GfxDeviceMetal::DrawTessellatedBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                            const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl)
{
    MetalDrawTessellated(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl, 0);
}

// Draws the patches once, or twice in display mode 2, and puts the fill mode, blend state and
// depth state back afterwards. Mode 1 swaps filled triangles for lines; mode 2 draws normally and
// then repeats the draw as a line overlay. With no vertex-stage program the mode is 0 and the
// inner call returns early.
void GfxDeviceMetal::MetalDrawTessellated(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                          const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl, int instanceShift)
{
    const GpuProgramMetal* vertex = static_cast<const GpuProgramMetal*>(m_Context.GetStageProgram(1));
    const uint32_t mode = vertex != nullptr ? vertex->GetTessellationDisplayMode() : 0;
    // When the device is already in wireframe, the fill mode is neither set here nor reset at the
    // end, so the caller's setting survives.
    const bool wasWireframe = m_Wireframe;
    const DeviceBlendState* blend = m_BlendState;
    const DeviceDepthState* depth = m_DepthState;
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (mode == 1 && !wasWireframe)
    {
        if (encoder != nullptr)
            encoder->setTriangleFillMode(MTLTriangleFillModeLines);
        m_Wireframe = true;
    }
    MetalDrawTessellatedPatches(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl, instanceShift);
    if (mode == 2)
    {
        // The overlay: additive, always passing depth, in lines.
        GfxBlendState additive = blend != nullptr ? blend->sourceState : GfxBlendState();
        // The overlay state starts as a copy of the current one, so whatever is not overwritten
        // here or in the depth state below carries over.
        for (GfxBlendTargetState& t : additive.rt)
        {
            t.srcBlend = t.srcBlendAlpha = 5;
            t.dstBlend = t.dstBlendAlpha = 1;
            t.blendOp = t.blendOpAlpha = 0;
        }
        GfxDepthState always = depth != nullptr ? depth->sourceState : GfxDepthState();
        always.depthFunc = 8;
        SetBlendState(CreateBlendState(additive));
        SetDepthState(CreateDepthState(always));
        if (!wasWireframe)
        {
            // The encoder is asked for again, so the call goes to the one open after the first
            // draw.
            if (MTLRenderCommandEncoder* e = m_Context.GetRenderEncoder())
                e->setTriangleFillMode(MTLTriangleFillModeLines);
            m_Wireframe = true;
        }
        // The second pass repeats the whole job: it takes new scratch memory and dispatches the
        // patch kernel again.
        MetalDrawTessellatedPatches(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl, instanceShift);
        SetBlendState(blend != nullptr ? CreateBlendState(blend->sourceState) : nullptr);
        SetDepthState(depth != nullptr ? CreateDepthState(depth->sourceState) : nullptr);
    }
    if ((mode == 1 || mode == 2) && !wasWireframe)
    {
        if (MTLRenderCommandEncoder* e = m_Context.GetRenderEncoder())
            e->setTriangleFillMode(MTLTriangleFillModeFill);
        // Reached only when this call switched to lines, so the flag goes back to false.
        m_Wireframe = wasWireframe;
    }
}

// Handles each range in turn: take scratch memory, bind it as kernel output on stage 0 and as
// vertex input on stage 1, flush, dispatch the kernel, then draw the patches from what it wrote.
// Without a vertex-stage program or an open render encoder nothing is drawn.
void GfxDeviceMetal::MetalDrawTessellatedPatches(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                                 const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl, int instanceShift)
{
    GpuProgramMetal* vertex = static_cast<GpuProgramMetal*>(m_Context.GetStageProgram(1));
    MTLRenderCommandEncoder* render = m_Context.GetRenderEncoder();
    if (vertex == nullptr || render == nullptr)
        return;
    const MetalProgramBlobHeader& header = vertex->GetHeader();
    const int firstStream = vertex->GetFirstVertexBufferIndex();
    // First buffer slot of the kernel's outputs: headers from version 2 on name it, older ones
    // share the first vertex stream's slot.
    const int b = header.version >= 2 ? static_cast<int>(header.tessBufferIndex) : firstStream;
    // A count of zero or less becomes 0, which the patch computation below tests before dividing.
    const uint32_t controlPoints = vertex->GetControlPointCount() > 0 ? static_cast<uint32_t>(vertex->GetControlPointCount()) : 0u;
    const uint32_t pointStride = vertex->GetControlPointStride();
    const uint32_t patchStride = vertex->GetPatchDataStride();
    const uint64_t step = vertex->GetTessFactorStepFunction();
    // At least 1, since the dispatch divides by it.
    const uint32_t perGroup = std::max<uint32_t>(header.patchesPerThreadgroup, 1u);
    BufferMetal* index = static_cast<BufferMetal*>(indexBuffer);

    // The kernel runs on the open compute encoder, else on the early
    // command buffer ahead of the frame's passes.
    MTLComputeCommandEncoder* compute = m_Context.GetComputeEncoder();
    MTLComputePipelineState* kernelPipeline = nullptr;
    // The kernel's slots run from b: control points, patch data, factors, dispatch constants,
    // index buffer, then the vertex streams. The 2 covers factors and constants; the others count
    // only when used. With b = 10, an index buffer and both strides set, the streams start at 15
    // and the index buffer sits at 14.
    const int first = b + 2 + (index != nullptr ? 1 : 0) + (pointStride != 0 ? 1 : 0) + (patchStride != 0 ? 1 : 0);
    if (vertex->GetPatchKernel() != nullptr && compute != nullptr)
    {
        ComputePipeKey key;
        // Clears padding along with the fields, so keys with equal fields are also equal byte for
        // byte.
        std::memset(static_cast<void*>(&key), 0, sizeof key);
        key.function = vertex->GetPatchKernel();
        key.stageInputProgram = vertex;
        key.vertexDeclaration = static_cast<const VertexDeclarationMetal*>(decl);
        key.indexType = index == nullptr ? 0u : indexFormat == kIndexFormat32 ? 4u : 2u;
        key.firstBufferIndex = static_cast<uint16_t>(first);
        // The key covers four streams; 0xFF marks one that is absent or has no buffer, so it is
        // not mistaken for a stride of 0.
        for (int j = 0; j < 4; ++j)
            key.streamStrides[j] = j < streamCount && streams[j].buffer != nullptr ? static_cast<uint8_t>(streams[j].stride) : uint8_t(0xFF);
        kernelPipeline = GetComputePipelineState(key);
        if (kernelPipeline != nullptr)
        {
            compute->setComputePipelineState(kernelPipeline);
            // The pipeline is set straight on the encoder, so the device's record of the last one
            // has to be updated by hand.
            m_LastComputePipeline = kernelPipeline;
        }
    }
    MetalScratchBuffer& scratch = GetTessellationScratch();
    MetalScratchBuffer& constants = GetConstantScratch();
    for (int i = 0; i < drawCount; ++i)
    {
        const DrawBuffersRange& r = draws[i];
        MetalSetDrawInstanceParams(static_cast<int>(r.baseInstanceID), static_cast<int>(r.instanceCount));
        // An instance count of 0 draws one instance. Widening before the shift keeps large counts
        // from wrapping; 3 instances with a shift of 1 give 6.
        const uint64_t instances = static_cast<uint64_t>(std::max<uint32_t>(r.instanceCount, 1u)) << instanceShift;
        // Without indices, vertexCount is measured from vertex 0: firstVertex 6 and vertexCount 18
        // leave 12 vertices, or 4 patches of 3 points. A first vertex at or past the end gives 0
        // instead of an unsigned wrap.
        const uint64_t n = index != nullptr ? r.indexCount : (r.vertexCount > r.firstVertex ? r.vertexCount - r.firstVertex : 0u);
        const uint64_t patches = controlPoints != 0 ? n / controlPoints : 0;

        MetalScratchAllocation points, patchData, factors, dispatchConstants;
        auto take = [&](MetalScratchAllocation& a, uint64_t bytes) {
            // An empty request leaves the allocation without a buffer, which the binding code
            // below tests for.
            if (bytes == 0)
                return;
            scratch.Allocate(TessRoundUp(bytes), &a, kTessAlignment);
            scratch.TrackHeapAllocation(a);
        };
        if (pointStride != 0)
            take(points, patches * instances * controlPoints * pointStride);
        if (patchStride != 0)
            take(patchData, patches * instances * patchStride);
        const uint32_t factorBytes = TessRoundUp(patches * instances * 8);
        if (step != 0)
            take(factors, patches * instances * 8);
        else if (uint8_t* p = constants.Allocate(64, &factors, kTessAlignment))
        {
            // Constant factors: 1 for each edge and inside, two more for quads.
            const uint16_t one[6] = {0x3C00, 0x3C00, 0x3C00, 0x3C00, 0x3C00, 0x3C00};
            // 0x3C00 is 1.0 as a half float. Eight bytes hold three edges and one inside factor,
            // twelve hold four edges and two insides.
            std::memcpy(p, one, r.topology == 2 ? 12 : 8);
        }
        if (uint8_t* p = constants.Allocate(64, &dispatchConstants, kTessAlignment))
        {
            const uint32_t count = static_cast<uint32_t>(patches);
            const uint16_t points16 = static_cast<uint16_t>(controlPoints);
            std::memcpy(p, &count, 4);
            std::memcpy(p + 4, &points16, 2);
        }

        if (kernelPipeline != nullptr)
        {
            m_Context.GetConstantBuffers().BindForStage(m_ConstantBinder, 1);
            int at = b;
            for (MetalScratchAllocation* a : {&points, &patchData, &factors})
                if (a->buffer)
                    MetalSetBuffer(0, at++, a->buffer.get(), a->offset, false);
            MetalSetBuffer(0, at, dispatchConstants.buffer.get(), dispatchConstants.offset, false);
            // The range's first index byte is added to the offset, so the kernel starts at this
            // draw's own indices.
            if (index != nullptr)
                MetalSetBuffer(0, first - 1, index->GetAllocation().buffer.get(), TessUseBuffer(*index) + r.firstIndexByte, false);
            // A stream keeps slot first + j even if an earlier one has no buffer. The base vertex
            // becomes a byte offset: vertex 100 at stride 32 starts 3200 bytes further on.
            for (int j = 0; j < streamCount; ++j)
                if (BufferMetal* s = static_cast<BufferMetal*>(streams[j].buffer))
                    MetalSetBuffer(0, first + j, s->GetAllocation().buffer.get(),
                                   TessUseBuffer(*s) + static_cast<NSUInteger>(r.baseVertex) * streams[j].stride, false);
            GetTextureBindings().ApplyBindings(0, 0, compute, true);
        }
        if (points.buffer)
            MetalSetBuffer(1, firstStream, points.buffer.get(), points.offset, false);
        if (patchData.buffer)
            MetalSetBuffer(1, firstStream + 1, patchData.buffer.get(), patchData.offset, false);
        render->setTessellationFactorBuffer(factors.buffer.get(), factors.offset, step == 2 || step == 3 ? factorBytes : 0u);
        // All buffer bindings for both stages must be set before this flush, and the flush must
        // come before the dispatch and the draw that read them.
        MetalFlushBufferBindings(0, 2);
        render->setTessellationFactorScale(1.0f);
        if (kernelPipeline != nullptr)
        {
            compute->setStageInRegion(MTLRegion{{0, r.baseInstanceID, 0}, {controlPoints * patches, instances, 1}});
            // Groups are rounded up and each instance gets its own row. With 10 patches, 4 per
            // group and 3 control points, that is 3 groups of 12 threads; the last group reaches
            // past the final patch, and the true count is in the dispatch constants.
            compute->dispatchThreadgroups(MTLSizeMake((patches + perGroup - 1) / perGroup, instances, 1), MTLSizeMake(controlPoints * perGroup, 1, 1));
        }
        // Instances are drawn as further patches of a single instance: 4 patches and 2 instances
        // become 8 patches.
        render->drawPatches(controlPoints, 0, patches * instances, nullptr, 0, 1, 0);
        MetalCountDraw(m_FrameStats, r.topology, index != nullptr ? r.indexCount : r.vertexCount, r.vertexCount, instances, i == 0);
    }
}
