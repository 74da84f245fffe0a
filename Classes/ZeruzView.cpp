/*
 * Keeps the engine's picture of the screen in step with the view and rebuilds the main display's
 * surface when that picture goes stale. Layout reports size, safe area and touch area at once but
 * only marks the surface through _shouldRecreateView; the rebuild comes later, from
 * recreateRenderingSurfaceIfNeeded or didRotate. _viewIsRotating spans willRotateToOrientation to
 * didRotate and changes how many hidden frames a rebuild draws.
 */
#include "Classes/MetalRenderingSurface.h"
#include "Classes/GLESRenderingSurface.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/ZeruzViewControllers.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "platform/metal/Metal.h"

#include <cstring>

namespace
{
const char* g_LayerClass = nullptr;

// Zero passes through unchanged, since willRotateToOrientation reads it as an unknown starting
// orientation; -1 or 5 becomes 1.
int ClampOrientation(int orientation)
{
    return orientation > 4 || orientation < 0 ? 1 : orientation;
}
}

const char* ZeruzRenderingView::layerClass()
{
    return g_LayerClass;
}

// Has to run before layerClass is asked for, which returns null until then. Any other value,
// apiNone included, keeps the earlier choice.
void ZeruzRenderingView::InitializeForAPI(int api)
{
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        g_LayerClass = "CAEAGLLayer";
    else if (api == apiMetal)
        g_LayerClass = "CAMetalLayer";
}

ZeruzView::ZeruzView(double width, double height, float scale) : ui::UIView(width, height)
{
    // The scale goes in first because onUpdateSurfaceSize multiplies by it to get pixels.
    setContentScaleFactor(scale);
    onUpdateSurfaceSize(width, height);
}

std::unique_ptr<ZeruzView> ZeruzView::initFromMainScreen()
{
    const app::ScreenInfo& screen = app::MainScreen();
    return std::make_unique<ZeruzView>(screen.widthPoints, screen.heightPoints, ScreenScaleFactor(&screen));
}

void ZeruzView::onUpdateSurfaceSize(double width, double height)
{
    _surfaceSize[0] = width;
    _surfaceSize[1] = height;
    const double s = contentScaleFactor();
    // The engine is told whole pixels, fractions cut off: 375 x 667 points at scale 2 become 750 x
    // 1334. The orientation it answers with replaces the one passed in.
    _curOrientation = ReportScreenSize(static_cast<int>(width * s), static_cast<int>(height * s), _curOrientation);
    reportSafeArea();
    // With Metal the layer's drawables take the view's new pixel size at
    // once; the surface's own buffers follow when it is rebuilt.
    DisplayManager* displays = DisplayManager::Existing();
    DisplayConnection* main = displays != nullptr ? displays->mainDisplay() : nullptr;
    ZeruzDisplaySurfaceBase* surface = main != nullptr ? main->surface() : nullptr;
    if (surface != nullptr && surface->api == apiMetal)
    {
        CAMetalLayer* layer = static_cast<ZeruzDisplaySurfaceMTL*>(surface)->layer;
        const NSUInteger w = width * s > 0 ? static_cast<NSUInteger>(width * s) : 0;
        const NSUInteger h = height * s > 0 ? static_cast<NSUInteger>(height * s) : 0;
        if (layer != nullptr && (layer->drawableSize().width != w || layer->drawableSize().height != h))
            layer->setDrawableSize(w, h);
    }
}

void ZeruzView::reportSafeArea()
{
    const ui::EdgeInsets insets = safeAreaInsets();
    const float s = contentScaleFactor();
    const double w = boundsWidth(), h = boundsHeight();
    // Negative products end as 0 before the cast, because converting a negative double to unsigned
    // is undefined.
    auto pixels = [s](double v) { return static_cast<float>(v * s > 0 ? static_cast<unsigned>(v * s) : 0u); };
    // The origin is the bottom left corner, hence the bottom inset as y. A 375 x 812 view at scale
    // 3 with insets of 44 above and 34 below reports 0, 102, 1125, 2202.
    ReportSafeArea(pixels(insets.left), pixels(insets.bottom), pixels(w - insets.left - insets.right), pixels(h - insets.top - insets.bottom));
}

void ZeruzView::layoutSubviews()
{
    // Compare before onUpdateSurfaceSize, which overwrites _surfaceSize; afterwards the two would
    // match and no resize would be noticed.
    if (_surfaceSize[0] != boundsWidth() || _surfaceSize[1] != boundsHeight())
        _shouldRecreateView = true;
    onUpdateSurfaceSize(boundsWidth(), boundsHeight());
    // Fingers land in this view: its points must turn with the interface,
    // or a rotation leaves touches scaled across swapped axes.
    SetHostTouchScreenSize(static_cast<float>(boundsWidth()), static_cast<float>(boundsHeight()));
}

namespace
{
RenderingSurfaceParams CurrentSurfaceParams()
{
    RenderingSurfaceParams p;
    p.sampleCount = GetSurfaceAntiAliasing(1);
    GetRenderingSize(&p.renderWidth, &p.renderHeight);
    p.srgb = IsLinearColorSpace() ? 1 : 0;
    p.wideColor = IsWideColorActive() ? 1 : 0;
    p.framebufferOnly = GetMetalFramebufferOnly() ? 1 : 0;
    p.memorylessDepth = UseMemorylessDepth() ? 1 : 0;
    p.disableDepthAndStencil = GetDisableDepthAndStencil() ? 1 : 0;
    p.useVideoTextureCache = 0;
    return p;
}
}

void ZeruzView::recreateRenderingSurfaceIfNeeded()
{
    DisplayManager* dm = DisplayManager::Instance();
    const ZeruzDisplaySurfaceBase* s = dm->mainDisplay() != nullptr ? dm->mainDisplay()->surface() : nullptr;
    if (s == nullptr)
    {
        if (_shouldRecreateView)
            recreateRenderingSurface();
        return;
    }
    const RenderingSurfaceParams p = CurrentSurfaceParams();
    // The sample count takes part in the comparison only where multisampling is available;
    // elsewhere a differing count alone does not cause a rebuild.
    const bool msaaAvailable = s->api != apiMetal ? SupportsMultisample : MetalMultisamplingAvailable();
    const bool same = !_shouldRecreateView && s->targetWidth == static_cast<uint32_t>(p.renderWidth) &&
                      s->targetHeight == static_cast<uint32_t>(p.renderHeight) && s->disableDepthAndStencil == p.disableDepthAndStencil &&
                      (!msaaAvailable || s->sampleCount == p.sampleCount) && s->srgb == p.srgb && s->wideColor == p.wideColor &&
                      s->memorylessDepth == p.memorylessDepth;
    if (!same)
        recreateRenderingSurface();
}

void ZeruzView::recreateRenderingSurface()
{
    ZeruzAppController* controller = GetAppController();
    DisplayManager* dm = DisplayManager::Instance();
    DisplayConnection* main = dm->mainDisplay();
    if (controller != nullptr && controller->graphicsInitialized() && main != nullptr)
    {
        ++m_SurfaceRebuilds;
        // The delegate receives these parameters by pointer before the surface is rebuilt, so what
        // it changes here reaches recreateSurface.
        RenderingSurfaceParams params = CurrentSurfaceParams();
        RenderPluginDelegate* delegate = controller->renderDelegate();
        if (delegate != nullptr && delegate->respondsTo(kBeforeMainDisplaySurfaceRecreate))
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        main->recreateSurface(params);
        // Set again after each rebuild and before the delegate's second call and the frames below,
        // so that both run with the new buffers registered.
        SetMainDisplaySurfaces(&main->colorSurface(), &main->depthSurface());
        if (delegate != nullptr && delegate->respondsTo(kAfterMainDisplaySurfaceRecreate))
            delegate->onAfterMainDisplaySurfaceRecreate();
        if (controller->engineReady())
            controller->renderFramesWithoutPresenting(_viewIsRotating ? 2 : 1);
    }
    // Cleared even when the rebuild was skipped because graphics or the main display were not
    // there yet.
    _shouldRecreateView = false;
}

void ZeruzView::willRotateToOrientation(int orientation, int fromOrientation)
{
    orientation = ClampOrientation(orientation);
    fromOrientation = ClampOrientation(fromOrientation);
    if (fromOrientation == 0)
        _curOrientation = orientation;
    else
    {
        // The rotation that takes "from" to the new orientation, applied to
        // the orientation the engine knows.
        float a = 1, b = 0;
        // Only the turn between the two interface orientations is applied, so an engine
        // orientation that differs from "from" keeps its offset: from 1 to 3 is +90 degrees, which
        // takes an engine orientation of 2 to 4.
        OrientationRotationBetween(fromOrientation, orientation, a, b);
        _curOrientation = OrientationAfterTransform(ClampOrientation(_curOrientation), a, b);
    }
    _viewIsRotating = true;
}

void ZeruzView::didRotate()
{
    // Rebuild before dropping _viewIsRotating: the rebuild reads it to draw two hidden frames
    // instead of one.
    if (_shouldRecreateView)
        recreateRenderingSurface();
    _viewIsRotating = false;
}
