#include "Classes/ShellViews.h"

#include "Classes/GLESRenderingSurface.h"
#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "platform/gl/EAGLContext.h"

#include <algorithm>
#include <cmath>

#include <vector>

bool g_ReadStylusDetails = true;

std::unique_ptr<ZeruzView> ZeruzView::initFromMainScreen()
{
    return std::make_unique<ZeruzView>();
}

void ZeruzView::recreateRenderingSurfaceIfNeeded() {}

void ZeruzView::recreateRenderingSurface()
{
    ++m_SurfaceRebuilds;
    DisplayManager* dm = DisplayManager::Instance();
    if (dm == nullptr || dm->mainDisplay() == nullptr)
        return;
    DisplayConnection* main = dm->mainDisplay();
    // The request from the engine's settings: the quality level's
    // anti-aliasing (1 to 4), the screen's own size, depth as the player
    // settings say.
    RenderingSurfaceParams params;
    params.sampleCount = std::clamp(GetQualitySettings().antiAliasing, 1, 4);
    params.renderWidth = -1;
    params.renderHeight = -1;
    params.disableDepthAndStencil = GetPlayerSettings().disableDepthAndStencilBuffers ? 1 : 0;
    main->recreateSurface(params);
    SetMainDisplaySurfaces(&main->colorSurface(), &main->depthSurface());
}

DisplayConnection::DisplayConnection(const app::ScreenInfo* screen) : m_Screen(screen) {}

DisplayConnection::~DisplayConnection()
{
    releaseSurface();
}

void DisplayConnection::createWithWindow(UIWindow* window, ZeruzView* view)
{
    m_Window = window;
    m_View = view;
    // The view covers the screen: its layer has the screen's bounds.
    if (m_Screen != nullptr)
    {
        m_Layer.boundsWidth = m_Screen->widthPoints;
        m_Layer.boundsHeight = m_Screen->heightPoints;
        m_Layer.contentsScale = m_Screen->scale;
    }
    _screenSize[0] = std::round(m_Layer.contentsScale * static_cast<float>(m_Layer.boundsWidth));
    _screenSize[1] = std::round(m_Layer.contentsScale * static_cast<float>(m_Layer.boundsHeight));
}

void DisplayConnection::initRendering()
{
    if (_surface != nullptr)
        return;
    const int api = ZeruzSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        auto* gles = new ZeruzDisplaySurfaceGLES();
        gles->layer = &m_Layer;
        gles->context = CreateSharedEAGLContext(GetEAGLContext());
        _surface = gles;
    }
    else if (api == apiMetal)
    {
        // The Metal form comes with the Metal surface.
        _surface = new ZeruzDisplaySurfaceBase();
    }
    else
        return;
    _surface->api = api;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& r)
{
    initRendering();
    ZeruzDisplaySurfaceBase* s = _surface;
    if (s == nullptr)
        return;
    const float scale = m_Layer.contentsScale;
    const double width = static_cast<float>(m_Layer.boundsWidth) * scale;
    const double height = static_cast<float>(m_Layer.boundsHeight) * scale;
    _screenSize[0] = width;
    _screenSize[1] = height;
    const uint32_t measuredWidth = width > 0 ? static_cast<uint32_t>(width) : 0;
    const uint32_t measuredHeight = height > 0 ? static_cast<uint32_t>(height) : 0;

    auto* gles = s->api == apiMetal ? nullptr : static_cast<ZeruzDisplaySurfaceGLES*>(s);
    const bool msaaAvailable = gles != nullptr && SupportsMultisample;
    const bool systemChanged = measuredWidth != s->systemWidth || measuredHeight != s->systemHeight;
    const bool msaaChanged = msaaAvailable && s->sampleCount != r.sampleCount;
    const bool targetSizeChanged = (r.renderWidth > 0 && static_cast<uint32_t>(r.renderWidth) != s->targetWidth) ||
                                   (r.renderHeight > 0 && static_cast<uint32_t>(r.renderHeight) != s->targetHeight) ||
                                   (r.renderWidth <= 0 && s->targetWidth != s->systemWidth) ||
                                   (r.renderHeight <= 0 && s->targetHeight != s->systemHeight);
    const bool cacheChanged = r.useVideoTextureCache != s->useVideoTextureCache;
    const bool depthModeChanged = r.disableDepthAndStencil != s->disableDepthAndStencil;
    const bool memorylessChanged = r.memorylessDepth != s->memorylessDepth;

    s->disableDepthAndStencil = r.disableDepthAndStencil;
    s->systemWidth = measuredWidth;
    s->systemHeight = measuredHeight;
    s->targetWidth = r.renderWidth > 0 ? static_cast<uint32_t>(r.renderWidth) : s->systemWidth;
    s->targetHeight = r.renderHeight > 0 ? static_cast<uint32_t>(r.renderHeight) : s->systemHeight;
    s->sampleCount = msaaAvailable ? r.sampleCount : 0;
    s->srgb = r.srgb;
    s->wideColor = r.wideColor;
    s->useVideoTextureCache = r.useVideoTextureCache;
    s->memorylessDepth = r.memorylessDepth;

    if (gles != nullptr)
    {
        bool systemRebuilt = false, targetRebuilt = false;
        if (systemChanged || gles->systemFramebuffer == 0)
        {
            BuildSystemBuffersGLES(gles);
            systemRebuilt = true;
        }
        if (systemChanged || targetSizeChanged || msaaChanged || cacheChanged)
        {
            BuildTargetBuffersGLES(gles);
            targetRebuilt = true;
        }
        if (memorylessChanged || depthModeChanged || msaaChanged || systemChanged || targetSizeChanged)
        {
            BuildDepthBufferGLES(gles);
            BuildEngineSurfacesGLES(gles);
        }
        else if (systemRebuilt || targetRebuilt)
            BuildEngineSurfacesGLES(gles);
    }
    InvalidateDisplayInfo(m_Screen);
}

void DisplayConnection::present()
{
    ++m_Presents;
    if (_surface != nullptr && _surface->api != apiMetal)
    {
        auto* gles = static_cast<ZeruzDisplaySurfaceGLES*>(_surface);
        PreparePresentGLES(gles);
        PresentGLES(gles);
    }
    if (_needRecreateSurface && _surface != nullptr)
    {
        RenderingSurfaceParams r;
        r.sampleCount = _surface->sampleCount;
        r.renderWidth = static_cast<int32_t>(_requestedRenderingSize[0]);
        r.renderHeight = static_cast<int32_t>(_requestedRenderingSize[1]);
        r.srgb = _surface->srgb;
        r.wideColor = _surface->wideColor;
        r.disableDepthAndStencil = _surface->disableDepthAndStencil;
        r.useVideoTextureCache = _surface->cvTextureCache != nullptr ? 1 : 0;
        recreateSurface(r);
        _needRecreateSurface = false;
        _requestedRenderingSize[0] = _surface->targetWidth;
        _requestedRenderingSize[1] = _surface->targetHeight;
    }
}

void DisplayConnection::requestRenderingResolution(double width, double height)
{
    _requestedRenderingSize[0] = width;
    _requestedRenderingSize[1] = height;
    _needRecreateSurface = true;
}

RenderSurfaceBase& DisplayConnection::colorSurface()
{
    if (_surface != nullptr && _surface->engineColorBuffer != nullptr)
        return *_surface->engineColorBuffer;
    return m_Colour;
}

RenderSurfaceBase& DisplayConnection::depthSurface()
{
    if (_surface != nullptr && _surface->engineDepthBuffer != nullptr)
        return *_surface->engineDepthBuffer;
    return m_Depth;
}

void DisplayConnection::releaseSurface()
{
    if (_surface == nullptr)
        return;
    if (_surface->api != apiMetal)
    {
        auto* gles = static_cast<ZeruzDisplaySurfaceGLES*>(_surface);
        ReleaseSystemBuffersGLES(gles);
        ReleaseTargetBuffersGLES(gles);
        ReleaseDepthBufferGLES(gles);
        ReleaseEngineSurfacesGLES(gles);
    }
    // The engine may still hold the back-buffer pointers.
    if (GetBackBufferColorSurface() == _surface->engineColorBuffer || GetBackBufferDepthSurface() == _surface->engineDepthBuffer)
        SetBackBufferSurfaces(nullptr, nullptr);
    delete _surface;
    _surface = nullptr;
}

namespace
{
void (*g_CleanupFrameHandler)(const EAGLFrame&) = nullptr;
DisplayManager* g_DisplayManager = nullptr;
}

void DisplayManager::Initialize()
{
    if (g_DisplayManager != nullptr)
        return;
    g_DisplayManager = new DisplayManager();
    g_DisplayManager->m_Main = std::make_unique<DisplayConnection>(&app::MainScreen());
}

DisplayManager* DisplayManager::Instance()
{
    return g_DisplayManager;
}

void DisplayManager::updateDisplayListCacheInZeruz()
{
    const void* screens[1] = {m_Main ? m_Main->screen() : nullptr};
    UpdateDisplayListCache(screens, m_Main ? 1 : 0);
}

void DisplayManager::present()
{
    if (m_Main)
        m_Main->present();
}

void GetDisplayRenderingSize(const app::ScreenInfo* screen, int* width, int* height)
{
    if (screen == nullptr)
    {
        *width = *height = 0;
        return;
    }
    DisplayConnection* main = g_DisplayManager != nullptr ? g_DisplayManager->mainDisplay() : nullptr;
    if (main != nullptr && main->screen() == screen && main->surface() != nullptr && main->surface()->targetWidth != 0)
    {
        *width = static_cast<int>(main->surface()->targetWidth);
        *height = static_cast<int>(main->surface()->targetHeight);
        return;
    }
    *width = static_cast<int>(screen->widthPoints * screen->scale);
    *height = static_cast<int>(screen->heightPoints * screen->scale);
}

void SetDisplayCleanupFrameHandler(void (*handler)(const EAGLFrame& frame))
{
    g_CleanupFrameHandler = handler;
}

void CleanupDisplays()
{
    if (g_CleanupFrameHandler != nullptr && g_DisplayManager != nullptr && g_DisplayManager->mainDisplay() != nullptr)
    {
        void (*handler)(const EAGLFrame&) = g_CleanupFrameHandler;
        g_CleanupFrameHandler = nullptr;
        handler(g_DisplayManager->mainDisplay()->layer().PresentedFrame());
    }
    delete g_DisplayManager;
    g_DisplayManager = nullptr;
}

void NotifyHideHomeButtonChange() {}
void NotifyDeferSystemGesturesChange() {}


// Held keys are released here once their commands stop arriving.
void ZeruzView::processKeyboard()
{
    ProcessKeyboard();
}
