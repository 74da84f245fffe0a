// Render pipeline and depth-stencil states from their keys, and the registry
// of render-pass attachment formats.
#include <cstdio>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Engine comparisons: 0 disabled, 1 Never, 2 Less, 3 Equal, 4 LessEqual,
// 5 Greater, 6 NotEqual, 7 GreaterEqual, 8 Always.
MTLCompareFunction StencilCompare(int comparison)
{
    // Metal numbers its comparisons from Never at 0, one below the engine's, so a plain cast would
    // be wrong: engine 4 (LessEqual) is 3 in Metal.
    static const MTLCompareFunction kTable[9] = {
        MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionLess, MTLCompareFunctionEqual, MTLCompareFunctionLessEqual,
        MTLCompareFunctionGreater, MTLCompareFunctionNotEqual, MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways,
    };
    // A value outside the table behaves like 0 (disabled), and the test lets everything pass.
    return comparison >= 0 && comparison < 9 ? kTable[comparison] : MTLCompareFunctionAlways;
}

// The depth range is reversed (depth clears to 1 - d): the ordering
// comparisons turn round.
MTLCompareFunction DepthCompare(int comparison)
{
    // Only the four ordering entries differ from the stencil table: 4 (LessEqual) gives
    // GreaterEqual and 2 (Less) gives Greater, while Equal, NotEqual, Never and Always stay.
    // Stencil values are not reversed, so the two tables must stay apart.
    static const MTLCompareFunction kTable[9] = {
        MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionGreater, MTLCompareFunctionEqual,
        MTLCompareFunctionGreaterEqual, MTLCompareFunctionLess, MTLCompareFunctionNotEqual, MTLCompareFunctionLessEqual,
        MTLCompareFunctionAlways,
    };
    return comparison >= 0 && comparison < 9 ? kTable[comparison] : MTLCompareFunctionAlways;
}

// Stencil operations 0 to 7 have the Metal numbers.
MTLStencilOperation StencilOperation(int operation)
{
    // A number outside the range becomes Keep, which leaves the stencil value unchanged.
    return operation >= 0 && operation <= 7 ? static_cast<MTLStencilOperation>(operation) : MTLStencilOperationKeep;
}

MTLRef<MTLStencilDescriptor> StencilFace(const GfxStencilState& s, int comparison, int fail, int depthFail, int pass)
{
    // Adopt takes over the reference that new created, so the face is freed with its last holder.
    // Comparison and operations come per face, while both faces share the read and write masks of
    // the one state.
    MTLRef<MTLStencilDescriptor> face = MTLRef<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor());
    face->stencilCompareFunction = StencilCompare(comparison);
    face->stencilFailureOperation = StencilOperation(fail);
    face->depthFailureOperation = StencilOperation(depthFail);
    face->depthStencilPassOperation = StencilOperation(pass);
    face->readMask = s.readMask;
    face->writeMask = s.writeMask;
    return face;
}
}

MTLDepthStencilState* GfxDeviceMetalBase::CreateDepthStencilState(const DepthStencilKey& key)
{
    MTLDevice* device = GetMetalMTLDevice();
    if (device == nullptr)
        return nullptr;
    // A face left null has no stencil test in Metal. That is the result when there is no stencil
    // state, when the key has no stencil, or when that face's comparison is 0.
    MTLRef<MTLStencilDescriptor> front, back;
    if (key.stencilState != nullptr && key.hasStencil)
    {
        const GfxStencilState& s = key.stencilState->sourceState;
        if (s.frontCompare != 0)
            front = StencilFace(s, s.frontCompare, s.frontFail, s.frontDepthFail, s.frontPass);
        if (s.backCompare != 0)
            back = StencilFace(s, s.backCompare, s.backFail, s.backDepthFail, s.backPass);
    }
    MTLRef<MTLDepthStencilDescriptor> descriptor = MTLRef<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    // Without a depth state the defaults of GfxDepthState apply.
    const GfxDepthState depth = key.depthState != nullptr ? key.depthState->sourceState : GfxDepthState();
    descriptor->depthCompareFunction = DepthCompare(depth.depthFunc);
    // Depth is written only if the state asks for it and the key says there is a depth attachment.
    descriptor->depthWriteEnabled = depth.depthWrite && key.hasDepth;
    // Old systems take the faces the other way round under an inverted
    // projection.
    if (GetGraphicsCaps().metal.olderThanOS81 && key.invertProjection)
        std::swap(front, back);
    descriptor->frontFaceStencil = front;
    descriptor->backFaceStencil = back;
    descriptor->setLabel("DepthState");
    // The state comes from a "new" method, so the caller receives a reference it owns.
    return device->newDepthStencilStateWithDescriptor(descriptor.get());
}

MTLDepthStencilState* GfxDeviceMetalBase::GetDepthStencilState(const DepthStencilKey& key)
{
    // The lambda captures nothing, so CreateDepthStencilState must stay static and depend on the
    // key and global state alone. Anything else that shapes the state has to become part of the
    // key, or two different states would share one entry.
    return m_DepthStencilStates.Get(key, [](const DepthStencilKey& k) { return CreateDepthStencilState(k); });
}

bool MetalAttachmentFormatsLess::operator()(const MetalAttachmentFormats& a, const MetalAttachmentFormats& b) const
{
    // The formats are compared as eleven 16-bit words copied out of the struct. A field added to
    // MetalAttachmentFormats must be covered here as well, or formats that differ only in it would
    // count as equal in the map.
    uint16_t wa[11], wb[11];
    std::memcpy(wa, &a, sizeof wa);
    std::memcpy(wb, &b, sizeof wb);
    // The last word weighs most and the first difference from the end decides. Equal formats fall
    // through to false, as a strict ordering requires.
    for (int i = 10; i >= 0; --i)
        if (wa[i] != wb[i])
            return wa[i] < wb[i];
    return false;
}

uint16_t GfxDeviceMetalBase::GetAttachmentFormatsIndex(const MetalAttachmentFormats& formats)
{
    // lower_bound gives either the equal entry or the place where a new one belongs, so one search
    // serves both the lookup and the hinted insertion.
    auto it = m_AttachmentFormats.lower_bound(formats);
    if (it != m_AttachmentFormats.end() && std::memcmp(&it->first, &formats, sizeof formats) == 0)
        return it->second;
    // The index is the list's length before the insertion, so the first formats get 0 and the next
    // new ones 1. Indices are stored in pipeline keys, so entries must not be removed or
    // reordered.
    const uint16_t index = static_cast<uint16_t>(m_AttachmentFormatList.size());
    it = m_AttachmentFormats.emplace_hint(it, formats, index);
    // The list points at the key inside the map instead of holding a copy, which relies on map
    // nodes staying where they are when others are added.
    m_AttachmentFormatList.push_back(&it->first);
    return index;
}

// ---- render pipeline states ----

namespace
{
MTLBlendFactor BlendFactor(int factor)
{
    // The position is the engine's factor number, whose order is not Metal's. Usual alpha
    // blending, source 5 and destination 10, gives SourceAlpha and OneMinusSourceAlpha.
    static const MTLBlendFactor kTable[11] = {
        MTLBlendFactorZero,
        MTLBlendFactorOne,
        MTLBlendFactorDestinationColor,
        MTLBlendFactorSourceColor,
        MTLBlendFactorOneMinusDestinationColor,
        MTLBlendFactorSourceAlpha,
        MTLBlendFactorOneMinusSourceColor,
        MTLBlendFactorDestinationAlpha,
        MTLBlendFactorOneMinusDestinationAlpha,
        MTLBlendFactorSourceAlphaSaturated,
        MTLBlendFactorOneMinusSourceAlpha,
    };
    return factor >= 0 && factor < 11 ? kTable[factor] : MTLBlendFactorZero;
}

// Add, Subtract, ReverseSubtract, Min, Max; the logical and advanced
// operations have no Metal form and add.
MTLBlendOperation BlendOperation(int operation)
{
    return operation >= 0 && operation <= 4 ? static_cast<MTLBlendOperation>(operation) : MTLBlendOperationAdd;
}

bool IsDefaultBlend(const GfxBlendTargetState& t)
{
    // These values replace the target with the source in all four channels, which is what an
    // attachment does with blending off.
    return t.writeMask == 15 && t.srcBlend == 1 && t.dstBlend == 0 && t.srcBlendAlpha == 1 && t.dstBlendAlpha == 0 && t.blendOp == 0 &&
           t.blendOpAlpha == 0;
}

// The attributes a program's input channels read from a declaration's
// streams, at the program's slots and buffer firstBuffer plus the stream;
// the streams read are marked used.
template<class Attribute>
void DescribeChannels(const GpuProgramMetal& program, const VertexChannelsInfo& channels, uint32_t firstBuffer, Attribute* attributes,
                      bool (&used)[kMaxVertexStreams])
{
    // The loop ends once a channel's bit exceeds the mask. With mask 5 it visits channels 0, 1 and
    // 2, skips 1 by the bit test, and stops at 3 because 8 is greater than 5.
    const uint32_t mask = static_cast<uint32_t>(program.channelMask);
    for (int c = 0; c < kVertexChannelCount && (1u << c) <= mask; ++c)
    {
        // A slot outside the argument range, negative ones included, or a stream past the last one
        // is skipped, since both are used as array indices below.
        const int slot = program.channelSlots[c];
        const ChannelInfo& channel = channels.channels[c];
        if ((mask & (1u << c)) == 0 || slot < 0 || slot >= kMTLMaxBufferArguments || channel.stream >= kMaxVertexStreams)
            continue;
        // The attribute is placed by the program's slot, not by the channel number.
        Attribute& a = attributes[slot];
        a.format = VertexFormatToMetal(channel.format, channel.dimension);
        a.offset = channel.offset;
        a.bufferIndex = firstBuffer + channel.stream;
        // DescribeStreams reads these marks, so it has to run after this function with the same
        // array and the same first buffer.
        used[channel.stream] = true;
    }
}

// The layouts of the used, bound streams: stride 0 is one constant element
// (read with stride 16 and step rate 0).
template<class Layout, class Step>
void DescribeStreams(const uint8_t (&strides)[4], uint32_t firstBuffer, const bool (&used)[kMaxVertexStreams], Layout* layouts, Step perElement,
                     Step constant)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // Stride 0xFF marks a stream with nothing bound. The last test keeps the layout index
        // inside the argument table when the first buffer is high.
        if (!used[s] || strides[s] == 0xFF || firstBuffer + s >= static_cast<uint32_t>(kMTLMaxBufferArguments))
            continue;
        Layout& layout = layouts[firstBuffer + s];
        // A stride of 24 becomes 24 per element with rate 1; a stride of 0 becomes 16 with the
        // constant step and rate 0, so that every element reads the same data.
        layout.stride = strides[s] != 0 ? strides[s] : 16;
        layout.stepFunction = strides[s] != 0 ? perElement : constant;
        layout.stepRate = strides[s] != 0 ? 1 : 0;
    }
}

void DescribeVertexInput(const metal::PipeKey& key, MTLFunction* vertexFunction, MTLVertexDescriptor& vertex)
{
    const GpuProgramMetal& program = *key.vertexProgram;
    if (key.vertexDeclaration != nullptr && !key.tessellated)
    {
        bool used[kMaxVertexStreams] = {};
        DescribeChannels(program, key.vertexDeclaration->GetChannels(), key.firstVertexBufferIndex, vertex.attributes, used);
        DescribeStreams(key.streamStrides, key.firstVertexBufferIndex, used, vertex.layouts, MTLVertexStepFunctionPerVertex,
                        MTLVertexStepFunctionConstant);
        return;
    }
    if (key.tessellated)
    {
        // Control-point data in one buffer, patch data in the next, each
        // packed at its natural alignment.
        uint32_t strides[2] = {};
        // Pass 0 lays out the control-point attributes in the first vertex buffer, pass 1 the
        // patch attributes in the one after it. A pass whose buffer index is out of range leaves
        // its stride at 0.
        for (int pass = 0; pass < 2; ++pass)
        {
            const NSUInteger bufferIndex = key.firstVertexBufferIndex + pass;
            if (bufferIndex >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
                continue;
            uint32_t offset = 0, largest = 0;
            for (const MTLVertexAttribute& attribute : vertexFunction->stageInputAttributes())
            {
                // Each pass takes only its own kind of attribute, and an index too high for the
                // descriptor's array is dropped.
                if ((pass == 0 ? attribute.patchControlPointData : attribute.patchData) == false ||
                    attribute.attributeIndex >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
                    continue;
                uint32_t format = 0;
                const uint32_t size = static_cast<uint32_t>(DataTypeSizeAndFormat(attribute.attributeType, &format));
                if (size == 0)
                    continue;
                // The offset is rounded up to a multiple of the attribute's size. Sizes 12 and
                // then 8 give offsets 0 and 16, because 12 rounds up to 16, and the data ends at
                // 24.
                offset = (offset + size - 1) / size * size;
                MTLVertexAttributeDescriptor& a = vertex.attributes[attribute.attributeIndex];
                a.format = format;
                a.offset = offset;
                a.bufferIndex = bufferIndex;
                offset += size;
                largest = size > largest ? size : largest;
            }
            // The stride is rounded up to a multiple of the largest attribute, so that the next
            // element starts aligned too: an end of 20 with a largest size of 16 gives 32. With no
            // attributes it is 0 and no layout is written.
            const uint32_t stride = largest != 0 ? (offset + largest - 1) / largest * largest : 0;
            if (stride != 0)
            {
                vertex.layouts[bufferIndex].stride = stride;
                vertex.layouts[bufferIndex].stepFunction = pass == 0 ? MTLVertexStepFunctionPerPatchControlPoint : MTLVertexStepFunctionPerPatch;
                vertex.layouts[bufferIndex].stepRate = 1;
            }
            strides[pass] = stride;
        }
        // The strides are known only after the function's attributes have been walked, so they are
        // handed to the program here. The key holds it as const, hence the cast.
        const_cast<GpuProgramMetal&>(program).SetTessellationStrides(strides[0], strides[1]);
        return;
    }
    // No declaration: every input reads one constant element.
    bool any = false;
    // Only the format is set for each attribute, and the single layout below is the one of buffer
    // 0.
    for (const MTLVertexAttribute& attribute : vertexFunction->vertexAttributes())
    {
        if (attribute.attributeIndex >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
            continue;
        vertex.attributes[attribute.attributeIndex].format = DataTypeToVertexFormat(attribute.attributeType);
        any = true;
    }
    if (any)
    {
        // Step rate 0 belongs with the constant step function, and 16 bytes is the same constant
        // element size that DescribeStreams uses.
        vertex.layouts[0].stride = 16;
        vertex.layouts[0].stepRate = 0;
        vertex.layouts[0].stepFunction = MTLVertexStepFunctionConstant;
    }
}
}

MTLRenderPipelineState* CreateRenderPipelineState(const metal::PipeKey& key)
{
    // Both stages are required; a key without one gives null, as do a missing device and an
    // unknown formats index.
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr)
        return nullptr;
    GfxDeviceMetal* device = GetMetalDeviceObject();
    MTLDevice* mtl = GetMetalMTLDevice();
    const MetalAttachmentFormats* formats = device != nullptr ? device->GetAttachmentFormats(key.attachmentFormatsIndex) : nullptr;
    if (mtl == nullptr || formats == nullptr)
        return nullptr;
    // The key holds its programs as const, but GetFunction is called on them as non-const objects
    // below.
    GpuProgramMetal& vertexProgram = const_cast<GpuProgramMetal&>(*key.vertexProgram);
    GpuProgramMetal& fragmentProgram = const_cast<GpuProgramMetal&>(*key.fragmentProgram);
    MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    d->depthAttachmentPixelFormat = static_cast<MTLPixelFormat>(formats->depthFormat);
    d->stencilAttachmentPixelFormat = static_cast<MTLPixelFormat>(formats->stencilFormat);
    d->sampleCount = formats->sampleCount;
    const GfxBlendState* blend = key.blendState != nullptr ? &key.blendState->sourceState : nullptr;
    // Alpha to coverage needs several samples, so the state's request is ignored for a
    // single-sample pass.
    d->alphaToCoverageEnabled = formats->sampleCount >= 2 && blend != nullptr && blend->alphaToMask != 0;
    for (int i = 0; i < formats->colorCount && i < kMTLMaxColorAttachments; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& a = d->colorAttachments[i];
        // The pixel format is set even where blending is skipped, since the pipeline's attachment
        // formats have to match those of the pass it is used in.
        a.pixelFormat = static_cast<MTLPixelFormat>(formats->colorFormats[i]);
        if (formats->colorFormats[i] == 0 || blend == nullptr)
            continue;
        // Without separate blending every attachment takes the settings of target 0.
        const GfxBlendTargetState& t = blend->rt[blend->separateMRTBlend ? i : 0];
        if (IsDefaultBlend(t))
            continue;
        if (!IsBlendableColorFormat(formats->colorFormats[i]))
        {
            PrintConsole("Metal: Blending not supported for format %d\n", static_cast<int>(formats->colorFormats[i]));
            continue;
        }
        // Blending is also enabled when only the write mask differs from the default. With factors
        // One and Zero and the Add operation it still writes the source unchanged.
        a.blendingEnabled = true;
        a.rgbBlendOperation = BlendOperation(t.blendOp);
        a.alphaBlendOperation = BlendOperation(t.blendOpAlpha);
        a.sourceRGBBlendFactor = BlendFactor(t.srcBlend);
        a.sourceAlphaBlendFactor = BlendFactor(t.srcBlendAlpha);
        a.destinationRGBBlendFactor = BlendFactor(t.dstBlend);
        a.destinationAlphaBlendFactor = BlendFactor(t.dstBlendAlpha);
        a.writeMask = t.writeMask;
    }
    // Only the fragment function varies with the key's subpass remap; the vertex function is
    // always requested without one.
    MTLFunction* vertexFunction = vertexProgram.GetFunction(kMetalNoRemap);
    MTLFunction* fragmentFunction = fragmentProgram.GetFunction(key.subpassRemap);
    d->vertexFunction = MTLRef<MTLFunction>(vertexFunction);
    d->fragmentFunction = MTLRef<MTLFunction>(fragmentFunction);
    if (!fragmentProgram.GetName().empty())
        d->setLabel(fragmentProgram.GetName());
    // The vertex descriptor is built from the function's own input attributes, so there is none
    // without a function.
    if (vertexFunction != nullptr)
    {
        MTLRef<MTLVertexDescriptor> vertex = MTLRef<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
        DescribeVertexInput(key, vertexFunction, *vertex);
        d->vertexDescriptor = vertex;
    }
    if (key.tessellated)
    {
        const MetalProgramBlobHeader& h = vertexProgram.GetHeader();
        d->tessellationPartitionMode = static_cast<MTLTessellationPartitionMode>(h.partitionMode);
        d->tessellationOutputWindingOrder = static_cast<MTLWinding>(h.windingOrder);
        d->tessellationFactorStepFunction = static_cast<MTLTessellationFactorStepFunction>(vertexProgram.GetTessFactorStepFunction());
        // The limit is capped at 16: a header value of 64 gives 16, and 8 stays 8.
        d->maxTessellationFactor = h.maxTessFactor < 16 ? h.maxTessFactor : 16;
        d->tessellationFactorScaleEnabled = false;
        d->tessellationFactorFormat = MTLTessellationFactorFormatHalf;
        d->tessellationControlPointIndexType = MTLTessellationControlPointIndexTypeNone;
    }
    NSError* error = nullptr;
    // The reference returned here passes to the caller on success.
    MTLRenderPipelineState* state = mtl->newRenderPipelineStateWithDescriptor(d.get(), &error);
    if (error != nullptr)
    {
        char message[2048];
        std::snprintf(message, sizeof message, "Metal: Error creating pipeline state (%s): %s\n%s", vertexProgram.GetName().c_str(),
                      error->localizedDescription().c_str(), error->localizedFailureReason().c_str());
        // The text goes through "%s" because a compiler message may itself contain percent signs.
        // snprintf cuts a message that is longer than the buffer.
        PrintConsole("%s", message);
        MTLRelease(state);
        return nullptr;
    }
    return state;
}

// ---- compute pipeline states ----

MTLComputePipelineDescriptor* GfxDeviceMetal::DescribeComputePipeline(const ComputePipeKey& key)
{
    // The caller owns the returned descriptor; GetComputePipelineState adopts it at once.
    MTLComputePipelineDescriptor* d = new MTLComputePipelineDescriptor();
    d->computeFunction = MTLRef<MTLFunction>(key.function);
    if (GetGraphicsCaps().metal.hasFunctionLabel && key.function != nullptr && !key.function->label().empty())
        d->setLabel(key.function->label());
    // Without a stage-input program and a declaration the kernel reads no vertex streams, and the
    // descriptor is complete with its function alone.
    if (key.stageInputProgram == nullptr || key.vertexDeclaration == nullptr)
        return d;
    MTLRef<MTLStageInputOutputDescriptor> input = MTLRef<MTLStageInputOutputDescriptor>::Adopt(new MTLStageInputOutputDescriptor());
    bool used[kMaxVertexStreams] = {};
    // The helpers that describe vertex input serve here too, with the stage-input slots and
    // thread-position steps in place of vertex ones.
    DescribeChannels(*key.stageInputProgram, key.vertexDeclaration->GetChannels(), key.firstBufferIndex, input->attributes, used);
    DescribeStreams(key.streamStrides, key.firstBufferIndex, used, input->layouts,
                    key.indexType != 0 ? MTLStepFunctionThreadPositionInGridXIndexed : MTLStepFunctionThreadPositionInGridX,
                    MTLStepFunctionConstant);
    if (key.indexType != 0)
    {
        // An index type of 4 selects 32-bit indices and any other non-zero value 16-bit ones; 0
        // never gets here.
        input->indexType = key.indexType == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16;
        // The index buffer sits one below the first stream; a first stream
        // at 0 leaves none below it.
        input->indexBufferIndex = key.firstBufferIndex > 0 ? key.firstBufferIndex - 1u : 0u;
    }
    d->stageInputDescriptor = input;
    return d;
}

MTLComputePipelineState* GfxDeviceMetal::GetComputePipelineState(const ComputePipeKey& key)
{
    // A found entry is returned even if it is null, so a key that failed before is neither
    // compiled nor reported again.
    auto found = m_ComputePipelines.find(key);
    if (found != m_ComputePipelines.end())
        return found->second;
    MTLComputePipelineState* state = nullptr;
    MTLDevice* device = GetMetalMTLDevice();
    if (device != nullptr && key.function != nullptr)
    {
        // The descriptor is built for either path and freed at the end of this block, after the
        // pipeline has been made.
        MTLRef<MTLComputePipelineDescriptor> d = MTLRef<MTLComputePipelineDescriptor>::Adopt(DescribeComputePipeline(key));
        NSError* error = nullptr;
        // Before iOS 9 there is no descriptor form: the stage input goes unused.
        state = GetGraphicsCaps().metal.os9 ? device->newComputePipelineStateWithDescriptor(d.get(), MTLPipelineOptionNone, nullptr, &error)
                                            : device->newComputePipelineStateWithFunction(key.function, &error);
        if (error != nullptr)
        {
            char message[2048];
            std::snprintf(message, sizeof message, "Metal: Error creating compute pipeline state: %s\n%s\n",
                          error->localizedDescription().c_str(), error->localizedFailureReason().c_str());
            PrintConsole("%s", message);
            // After an error no state is kept: the reference is dropped and the null goes into the
            // map below.
            MTLRelease(state);
            state = nullptr;
        }
    }
    // The map keeps the reference from the "new" call, so callers get a borrowed pointer and must
    // not release it.
    m_ComputePipelines.emplace(key, state);
    return state;
}
