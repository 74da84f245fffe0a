// Draws one texture into another with the back end's own two functions:
// into the display surface, and for copies a blit encoder cannot make
// (another pixel format).  Letterboxed when asked to keep the source's
// aspect ratio.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "platform/metal/Metal.h"

class GfxDeviceMetalBase;

// The rectangle a source of that size covers inside the target when it
// keeps its aspect ratio, centred; empty for a source without area.
RectInt MetalFitRect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

class MetalFinalBlit
{
public:
    MetalFinalBlit() = default;
    MetalFinalBlit(const MetalFinalBlit&) = delete;
    MetalFinalBlit& operator=(const MetalFinalBlit&) = delete;

    // Makes the target current, building the pipeline only when its pixel
    // format differs from the previous target's; true when the instance
    // can draw.
    bool PrepareForTarget(MTLTexture* target);
    // Draws one level and slice of the source into the current target in a
    // pass of its own; a source that is no plain 2D texture is drawn from a
    // view where the device makes views, and not at all otherwise.
    void Draw(GfxDeviceMetalBase& device, MTLTexture* source, int sourceSlice, int sourceLevel, int targetSlice, int targetLevel, bool fit);
    // The texture registered under an id (its resolved one when it has
    // one), slice and level 0; an unknown id draws nothing.
    void DrawTextureId(GfxDeviceMetalBase& device, TextureID id, bool fit);

    MTLRenderPipelineState* GetPipelineState() const { return m_Pipeline.get(); }
    MTLTexture* GetTarget() const { return m_Target.get(); }

private:
    bool CreateFunctions();

    MTLRef<MTLFunction> m_VertexFunction;
    MTLRef<MTLFunction> m_FragmentFunction;
    MTLRef<MTLBuffer> m_VertexBuffer;
    MTLRef<MTLBuffer> m_IndexBuffer;
    MTLRef<MTLSamplerState> m_Sampler;
    MTLRef<MTLVertexDescriptor> m_VertexDescriptor;
    MTLRef<MTLRenderPipelineState> m_Pipeline;
    MTLRef<MTLTexture> m_Target;
    bool m_Created = false;
};

// The two instances: the device's texture copies and the shell's display.
MetalFinalBlit& GetMetalCopyFinalBlit();
MetalFinalBlit& GetMetalDisplayFinalBlit();
// The packed text of both functions.
const char* GetMetalFinalBlitSource();
