// The OpenGL ES form of a display's rendering surface: the layer's system
// framebuffer, an optional target framebuffer (the engine renders at another
// size), an optional multisampled framebuffer, a depth renderbuffer, the
// engine surfaces over them, and the per-frame resolve, copy, discard and
// present.  Every operation runs with the surface's own context current and
// restores the caller's context afterwards.
#pragma once
#include "Classes/DisplaySurface.h"

#include <memory>

class CAEAGLLayer;
class EAGLContext;
struct GLESFunctions;

// Capabilities, set once by InitRenderingGLES.
extern bool SupportsDiscardFramebuffer;
extern bool SupportsMultisample;
extern bool SupportsPackedDepthStencil;

struct ZeruzDisplaySurfaceGLES : ZeruzDisplaySurfaceBase
{
    CAEAGLLayer* layer = nullptr;
    std::shared_ptr<EAGLContext> context;
    unsigned systemFramebuffer = 0;
    unsigned systemColorRenderbuffer = 0;
    unsigned targetFramebuffer = 0;
    unsigned targetColorTexture = 0;
    unsigned msaaFramebuffer = 0;
    unsigned msaaColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    unsigned depthRenderbuffer = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
    // What the colour buffers hold before anything is drawn into them; the
    // null graphics device draws nothing, so this is what gets presented.
    float clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The engine surfaces are the GLES device's own records (wrapped over
    // the buffers above) rather than the shell's stand-ins.
    bool engineSurfacesWrapped = false;
};

// Installs the GLES back end and its platform hooks into the device table.
void RegisterGlesBackend();

// While the render thread drives the device it owns the GL context (EGL
// refuses one context current on two threads): the main thread's GL work
// takes the device over for its duration.  Nothing happens when rendering
// is direct or the calling thread already owns the device.
class ScopedGfxDeviceOwnership
{
public:
    ScopedGfxDeviceOwnership();
    ~ScopedGfxDeviceOwnership();
    ScopedGfxDeviceOwnership(const ScopedGfxDeviceOwnership&) = delete;
    ScopedGfxDeviceOwnership& operator=(const ScopedGfxDeviceOwnership&) = delete;

private:
    bool m_Acquired = false;
};

// Sets the capability flags from the selected API and the engine's
// extension list; any API but OpenGL ES 2 or 3 stops the process.
void InitRenderingGLES();

std::shared_ptr<EAGLContext> CreateSharedEAGLContext(const std::shared_ptr<EAGLContext>& context);
void MakeEAGLContextCurrent(const std::shared_ptr<EAGLContext>& context);
std::shared_ptr<EAGLContext> GetCurrentEAGLContextForShell();

// Remembers the calling thread's context, makes the wanted one current if it
// differs, and restores the remembered one on exit.  A surface that is not
// an OpenGL ES one gives an inert scope.
class ScopedEAGLContext
{
public:
    explicit ScopedEAGLContext(const std::shared_ptr<EAGLContext>& context);
    explicit ScopedEAGLContext(const ZeruzDisplaySurfaceBase* surface);
    ~ScopedEAGLContext();
    ScopedEAGLContext(const ScopedEAGLContext&) = delete;
    ScopedEAGLContext& operator=(const ScopedEAGLContext&) = delete;

private:
    void Enter(const std::shared_ptr<EAGLContext>& context);
    std::shared_ptr<EAGLContext> m_Previous;
    std::shared_ptr<EAGLContext> m_Context;
    bool m_Switched = false;
};

void BuildSystemBuffersGLES(ZeruzDisplaySurfaceGLES* surface);
void ReleaseSystemBuffersGLES(ZeruzDisplaySurfaceGLES* surface);
void BuildTargetBuffersGLES(ZeruzDisplaySurfaceGLES* surface);
void ReleaseTargetBuffersGLES(ZeruzDisplaySurfaceGLES* surface);
void BuildDepthBufferGLES(ZeruzDisplaySurfaceGLES* surface);
void ReleaseDepthBufferGLES(ZeruzDisplaySurfaceGLES* surface);
void BuildEngineSurfacesGLES(ZeruzDisplaySurfaceGLES* surface);
void ReleaseEngineSurfacesGLES(ZeruzDisplaySurfaceGLES* surface);
void PreparePresentGLES(ZeruzDisplaySurfaceGLES* surface);
void PresentGLES(ZeruzDisplaySurfaceGLES* surface);

// The main display's OpenGL ES surface, or null (used by the copy step of
// PreparePresentGLES, which runs with the main display's context).
ZeruzDisplaySurfaceGLES* GetMainDisplaySurfaceGLES();
