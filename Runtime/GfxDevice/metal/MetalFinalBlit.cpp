/*
 * Copies one texture onto another by drawing a textured quad in a render pass of its own,
 * optionally fitted to the target with black bars. PrepareForTarget comes first: it creates the
 * shared functions and buffers on first use, keeps a pipeline for the target's pixel format and
 * remembers the target. Draw then reads that remembered target, so calling it before a target is
 * set does nothing. DrawTextureId looks up a texture by id and passes it to Draw. Two separate
 * blit objects are handed out, each with its own target and pipeline.
 */
#include "Runtime/GfxDevice/metal/MetalFinalBlit.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include "MetalFinalBlitSource.inc"

namespace
{
// x, y in clip space, u, v with v down, as Metal samples.
constexpr float kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles sharing the diagonal from vertex 0 (top left) to vertex 2 (bottom right).
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Each mip level halves the size, rounding down but never below 1: a width of 5 gives 2 at level 1
// and 1 at level 3.
NSUInteger LevelSize(NSUInteger size, int level)
{
    const NSUInteger s = size >> level;
    return s > 0 ? s : 1;
}
} // namespace

const char* GetMetalFinalBlitSource()
{
    return kMetalFinalBlitSource;
}

// Largest centred rectangle with the source's aspect ratio that fits the target. A source with no
// area returns the default rectangle, which also avoids dividing by zero below.
RectInt MetalFitRect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    RectInt r;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return r;
    // Cross-multiplying compares the aspect ratios without fractions, in 64 bits so that large
    // sizes don't overflow. For 1024x768 into 1920x1080, a is 1105920 and b is 1474560, so the
    // height is filled, the width is 1105920 / 768 = 1440 and x is 240. Equal ratios take the
    // other branch and fill the target.
    const int64_t a = int64_t(sourceWidth) * targetHeight;
    const int64_t b = int64_t(sourceHeight) * targetWidth;
    if (a < b)
    {
        r.width = static_cast<int>(a / sourceHeight);
        r.height = targetHeight;
        r.x = (targetWidth - r.width) / 2;
    }
    else
    {
        r.width = targetWidth;
        r.height = static_cast<int>(b / sourceWidth);
        r.y = (targetHeight - r.height) / 2;
    }
    return r;
}

bool MetalFinalBlit::CreateFunctions()
{
    // Set before anything can fail, so PrepareForTarget attempts the creation only once.
    m_Created = true;
    MTLDevice* mtl = GetMetalMTLDevice();
    if (mtl == nullptr)
        return false;
    // The length counts the terminating NUL, as the library is handed it.
    MTLRef<MTLLibrary> library =
        MTLRef<MTLLibrary>::Adopt(CreateMetalLibrary(kMetalFinalBlitSource, std::strlen(kMetalFinalBlitSource) + 1, kMetalNoRemap));
    if (!library)
        return false;
    // The names must match the entry points in the blit source.
    m_VertexFunction = MTLRef<MTLFunction>::Adopt(GetMetalFunction(library.get(), "vprog"));
    m_FragmentFunction = MTLRef<MTLFunction>::Adopt(GetMetalFunction(library.get(), "fshader"));
    m_VertexBuffer = MTLRef<MTLBuffer>::Adopt(mtl->newBufferWithBytes(kQuad, sizeof kQuad, MTLResourceOptions(0)));
    m_IndexBuffer = MTLRef<MTLBuffer>::Adopt(mtl->newBufferWithBytes(kQuadIndices, sizeof kQuadIndices, MTLResourceOptions(0)));
    // The packed fragment function takes its sampler as an argument: the
    // clamped, linear one the blit samples with.
    MTLRef<MTLSamplerDescriptor> sampler = MTLRef<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
    // Only the filters are set, because a Metal sampler descriptor already clamps to the edge by
    // default.
    sampler->minFilter = MTLSamplerMinMagFilterLinear;
    sampler->magFilter = MTLSamplerMinMagFilterLinear;
    m_Sampler = MTLRef<MTLSamplerState>::Adopt(mtl->newSamplerStateWithDescriptor(sampler.get()));
    m_VertexDescriptor = MTLRef<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    // One float4 attribute holds position and texture coordinate together; the stride of 16 bytes
    // is one row of kQuad.
    m_VertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 0};
    m_VertexDescriptor->layouts[0] = {16, MTLVertexStepFunctionPerVertex, 1};
    return true;
}

bool MetalFinalBlit::PrepareForTarget(MTLTexture* target)
{
    if (!m_Created)
        CreateFunctions();
    // A pipeline is tied to its attachment's pixel format, so a new target of the same format
    // reuses it. After a null target nothing is remembered, and the next real target builds the
    // pipeline again.
    const bool sameFormat = m_Target && target != nullptr && m_Target->pixelFormat() == target->pixelFormat();
    if (!sameFormat && target != nullptr && m_VertexFunction)
    {
        MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
        // These have to agree with the pass Draw opens, which has a single colour attachment and
        // no depth or stencil.
        d->depthAttachmentPixelFormat = MTLPixelFormatInvalid;
        d->stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
        d->sampleCount = 1;
        d->colorAttachments[0].pixelFormat = target->pixelFormat();
        d->colorAttachments[0].blendingEnabled = false;
        d->vertexFunction = m_VertexFunction;
        d->fragmentFunction = m_FragmentFunction;
        d->vertexDescriptor = m_VertexDescriptor;
        d->setLabel("Final Blit");
        NSError* error = nullptr;
        m_Pipeline = MTLRef<MTLRenderPipelineState>::Adopt(GetMetalMTLDevice()->newRenderPipelineStateWithDescriptor(d.get(), &error));
        if (error != nullptr)
        {
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription().c_str(),
                         error->localizedFailureReason().c_str());
            m_Pipeline.reset();
        }
    }
    // Holds a reference, so the target stays alive until the next call replaces it.
    m_Target = MTLRef<MTLTexture>(target);
    return m_VertexFunction.get() != nullptr;
}

// Draws one slice and level of the source into one slice and level of the prepared target. Every
// check on the source comes before the current encoder is ended, so a draw rejected there leaves
// the caller's encoder open.
void MetalFinalBlit::Draw(GfxDeviceMetalBase& device, MTLTexture* source, int sourceSlice, int sourceLevel, int targetSlice,
                          int targetLevel, bool fit)
{
    if (source == nullptr || !m_Target || sourceSlice < 0 || sourceLevel < 0 || targetSlice < 0 || targetLevel < 0)
        return;
    MTLRef<MTLTexture> drawn(source);
    // The first level of a plain 2D texture is bound directly. Anything else goes through a 2D
    // view of just the one slice and level, which needs device support and indices within the
    // source's range.
    if (sourceSlice != 0 || sourceLevel != 0 || source->textureType() != MTLTextureType2D)
    {
        const MTLTextureType type = source->textureType();
        const bool viewable = type == MTLTextureType2D || type == MTLTextureType2DArray || type == MTLTextureTypeCube;
        if (!GetGraphicsCaps().metal.hasTextureViewSlices || !viewable || NSUInteger(sourceLevel) >= source->mipmapLevelCount() ||
            NSUInteger(sourceSlice) >= source->sliceCount())
            return;
        drawn = MTLRef<MTLTexture>::Adopt(source->newTextureViewWithPixelFormat(
            source->pixelFormat(), MTLTextureType2D, NSMakeRange(NSUInteger(sourceLevel), 1), NSMakeRange(NSUInteger(sourceSlice), 1)));
        if (!drawn)
            return;
    }

    MetalCommandContext& context = device.GetCommandContext();
    // Metal allows one open encoder per command buffer, so the current one must end before the
    // blit's pass begins.
    if (context.GetRenderEncoder() != nullptr)
        context.EndRenderEncoder();

    const int targetWidth = static_cast<int>(LevelSize(m_Target->width(), targetLevel));
    const int targetHeight = static_cast<int>(LevelSize(m_Target->height(), targetLevel));
    RectInt rect{0, 0, targetWidth, targetHeight};
    if (fit)
        rect = MetalFitRect(static_cast<int>(drawn->width()), static_cast<int>(drawn->height()), targetWidth, targetHeight);
    // True when bars remain around the picture. Rounding down in the fit can also leave a
    // one-pixel strip, which is cleared the same way.
    const bool clear = rect.width != targetWidth || rect.height != targetHeight;

    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor& color = pass->colorAttachments[0];
    color.texture = m_Target;
    color.slice = NSUInteger(targetSlice);
    color.level = NSUInteger(targetLevel);
    // Without bars the quad overwrites every pixel, so the old contents needn't be loaded; with
    // bars, the clear paints them opaque black.
    color.loadAction = clear ? MTLLoadActionClear : MTLLoadActionDontCare;
    color.clearColor = MTLClearColorMake(0, 0, 0, 1);
    color.storeAction = MTLStoreActionStore;
    MTLRenderCommandEncoder* encoder = context.BeginRenderEncoder(pass);
    // A new encoder starts with none of the earlier bindings, and the calls below set state on it
    // directly, past the device. This runs even when no encoder was obtained, since the previous
    // one has ended by then.
    device.InvalidateState();
    if (encoder == nullptr)
        return;
    // A new encoder's viewport already covers the whole attachment, so only a smaller rectangle
    // needs setting.
    if (clear)
        encoder->setViewport(MTLViewport{double(rect.x), double(rect.y), double(rect.width), double(rect.height), 0.0, 1.0});
    encoder->setRenderPipelineState(m_Pipeline.get());
    encoder->setCullMode(MTLCullModeNone);
    encoder->setVertexBuffer(m_VertexBuffer.get(), 0, 0);
    encoder->setFragmentTexture(drawn.get(), 0);
    encoder->setFragmentSamplerState(m_Sampler.get(), 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, m_IndexBuffer.get(), 0);
    // The pass is closed here, so later drawing has to begin an encoder of its own.
    context.EndRenderEncoder();
}

MetalFinalBlit& GetMetalCopyFinalBlit()
{
    static MetalFinalBlit blit;
    return blit;
}

// A separate object from the copy blit, so alternating between targets of different formats
// doesn't make the two rebuild each other's pipeline.
MetalFinalBlit& GetMetalDisplayFinalBlit()
{
    static MetalFinalBlit blit;
    return blit;
}

void MetalFinalBlit::DrawTextureId(GfxDeviceMetalBase& device, TextureID id, bool fit)
{
    const TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        return;
    // The resolved texture is preferred when there is one; an id with no entry or no texture draws
    // nothing.
    MTLTexture* source = entry->resolvedTexture != nullptr ? entry->resolvedTexture : entry->texture;
    if (source != nullptr)
        Draw(device, source, 0, 0, 0, 0, fit);
}
