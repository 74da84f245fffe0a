// The Metal form of a display's rendering surface: the layer with its device
// and queues, two placeholder textures the back buffer points at until the
// engine first needs the real drawable, optional colour targets at the
// rendering size and multisampled, depth and stencil, and the engine
// surfaces over them; the frame's start, drawable acquisition, present and
// end.
#pragma once
#include "Classes/DisplaySurface.h"

#include <cstdint>

struct MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLTexture;
class CAMetalLayer;
class CAMetalDrawable;
struct EAGLFrame;

struct ZeruzDisplaySurfaceMTL : ZeruzDisplaySurfaceBase
{
    CAMetalLayer* layer = nullptr;                 // retained
    MTLDevice* device = nullptr;                   // retained
    MTLCommandQueue* commandQueue = nullptr;       // retained
    MTLCommandQueue* drawableCommandQueue = nullptr;  // retained
    MTLCommandBuffer* presentCommandBuffer = nullptr;  // retained
    CAMetalDrawable* drawable = nullptr;           // retained
    MTLTexture* drawableProxy[2] = {};             // retained
    int32_t drawableProxyFlags[2] = {};
    MTLTexture* systemColorTexture = nullptr;      // the proxy or the drawable's texture
    MTLTexture* targetColorTexture = nullptr;      // retained
    MTLTexture* targetAAColorTexture = nullptr;    // retained
    MTLTexture* depthTexture = nullptr;            // retained
    MTLTexture* stencilTexture = nullptr;          // retained
    // The view's layer: its frames go to the window when it shows in one.
    const class CAEAGLLayer* viewLayer = nullptr;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
    int32_t framebufferOnly = 0;
    // The engine's frame command buffer the main display presented on, kept
    // until the end of frame when the frame goes to a window.
    MTLCommandBuffer* presentedOn = nullptr;       // retained
    ~ZeruzDisplaySurfaceMTL() override;
};

// Once, when the graphics device reports itself initialised.
void InitRenderingMTL();
bool MetalMultisamplingAvailable();

// 555/554 with wide colour on a device and screen that offer it, else
// 81/80; the sRGB form with `srgb`.
uint32_t ChooseLayerPixelFormatMTL(int32_t srgb, int32_t wideColor, bool wideColorSupported);
uint32_t ChooseLayerPixelFormatMTL(const ZeruzDisplaySurfaceMTL* surface);

void BuildSystemBuffersMTL(ZeruzDisplaySurfaceMTL* surface);
void ReleaseSystemBuffersMTL(ZeruzDisplaySurfaceMTL* surface);
void BuildTargetBuffersMTL(ZeruzDisplaySurfaceMTL* surface);
void ReleaseTargetBuffersMTL(ZeruzDisplaySurfaceMTL* surface);
void BuildDepthBuffersMTL(ZeruzDisplaySurfaceMTL* surface);
void ReleaseDepthBuffersMTL(ZeruzDisplaySurfaceMTL* surface);
void BuildEngineSurfacesMTL(ZeruzDisplaySurfaceMTL* surface);
void ReleaseEngineSurfacesMTL(ZeruzDisplaySurfaceMTL* surface);

void StartFrameRenderingMTL(ZeruzDisplaySurfaceMTL* surface);
// The drawable's texture, acquiring the drawable first; nil without one.
MTLTexture* GetNextDrawableTexture(ZeruzDisplaySurfaceMTL* surface);
// Draws the engine colour target over the whole drawable.
void BlitToBackbufferMTL(ZeruzDisplaySurfaceMTL* surface);
void ResolveFrameMTL(ZeruzDisplaySurfaceMTL* surface);
void PresentMTL(ZeruzDisplaySurfaceMTL* surface);
void PrepareDisplayPresentMTL(ZeruzDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(ZeruzDisplaySurfaceMTL* surface);

// Engine surfaces over Metal textures (each reuses the surface it is
// given); a colour surface attached to a display surface waits for that
// display's drawable while it points at a proxy.
RenderSurfaceBase* CreateExternalColorSurfaceMTL(RenderSurfaceBase* reuse, MTLTexture* texture, MTLTexture* resolveTexture,
                                                 const RenderSurfaceSize& size, ZeruzDisplaySurfaceMTL* attached);
RenderSurfaceBase* CreateExternalDepthSurfaceMTL(RenderSurfaceBase* reuse, MTLTexture* depth, MTLTexture* stencil,
                                                 const RenderSurfaceSize& size);
RenderSurfaceBase* CreateDummySurfaceMTL(RenderSurfaceBase* reuse, bool colour, const RenderSurfaceSize& size);
void DestroyRenderSurfaceMTL(RenderSurfaceBase* surface);
// Puts the drawable's texture into the surfaces that held the proxy.
void AcquireSurfaceDrawable(ZeruzDisplaySurfaceMTL* surface, MTLTexture* texture);

// The layer's last presented frame as RGBA rows from the top; false when
// none was presented or its format has no such form.
bool CopyPresentedFrameMTL(const CAMetalLayer& layer, EAGLFrame& frame);
// Installs the Metal back end's shell hooks for the surfaces and frames.
void InstallMetalSurfaceHooks();
