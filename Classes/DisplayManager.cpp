/*
 * Keeps one connection per screen, each with its window, view, layer and rendering surface, and
 * drives building, presenting and releasing those surfaces on OpenGL ES or Metal. The manager
 * registers the screens, follows connect and disconnect notifications and hands the list to the
 * engine with the main screen first. Surfaces are built lazily: EnsureDisplaySurface creates a
 * view where one is needed and calls recreateSurface, which compares the request with the surface
 * record and rebuilds the stale buffers. Per-frame calls visit just the connections that have a
 * surface. The C functions at the end share the single manager, which CleanupDisplays deletes.
 */
#include "Classes/GLESRenderingSurface.h"
#include "Classes/MetalRenderingSurface.h"
#include "Classes/ShellAssert.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "platform/app/Foundation.h"
#include "platform/gl/EAGLContext.h"

#include <cmath>

namespace
{
const char* const kDisplayManagerSource = "DisplayManager";
// Set by Initialize or by the first Instance call, and cleared by the destructor. The free
// functions below test it for null and don't create a manager.
DisplayManager* g_DisplayManager = nullptr;
// Used once: CleanupDisplays clears it before making the call.
void (*g_CleanupFrameHandler)(const EAGLFrame&) = nullptr;
}

float ScreenScaleFactor(const app::ScreenInfo* screen)
{
    // A missing screen, or a scale of zero or NaN, gives 1. Otherwise a positive target scale wins
    // over the screen's own: a screen of scale 2 gives 1.5 with a target of 1.5, and 2 with a
    // target of 0.
    if (screen == nullptr || std::isnan(screen->scale) || screen->scale == 0.0f)
        return 1.0f;
    const float target = GetTargetScreenScale(screen);
    return target > 0.0f ? target : screen->scale;
}

DisplayConnection::DisplayConnection(const app::ScreenInfo* screen) : m_Screen(screen)
{
    // The screen's current mode is its preferred one: its size in pixels.
    if (screen != nullptr)
    {
        // Points become pixels here: 320 by 480 points at scale 2 give 640 by 960. Without a
        // screen the size is left at its initial value.
        _screenSize[0] = std::round(static_cast<float>(screen->widthPoints) * screen->scale);
        _screenSize[1] = std::round(static_cast<float>(screen->heightPoints) * screen->scale);
    }
}

DisplayConnection::~DisplayConnection()
{
    // The surface goes first because its record points at this connection's layer. Only a view
    // made by createView is removed afterwards; an adopted one belongs to someone else.
    releaseSurface();
    if (m_OwnView)
        m_OwnView->removeFromSuperview();
}

void DisplayConnection::measureLayer()
{
    // The view's bounds and scale take precedence, since they may differ from the screen's. With
    // neither a view nor a screen, the layer keeps its previous measurements.
    if (m_View != nullptr)
    {
        m_Layer.boundsWidth = m_View->boundsWidth();
        m_Layer.boundsHeight = m_View->boundsHeight();
        m_Layer.contentsScale = m_View->contentScaleFactor();
    }
    else if (m_Screen != nullptr)
    {
        m_Layer.boundsWidth = m_Screen->widthPoints;
        m_Layer.boundsHeight = m_Screen->heightPoints;
        m_Layer.contentsScale = ScreenScaleFactor(m_Screen);
    }
}

void DisplayConnection::createWithWindow(UIWindow* window, UIView* view)
{
    // Both pointers are borrowed: the window and view must outlive their use here. createView
    // passes objects this connection owns, while the main screen passes the launch window and
    // view.
    m_Window = window;
    m_View = view;
    m_Layer.showsInWindow = m_Screen == &app::MainScreen();
    measureLayer();
    _screenSize[0] = std::round(m_Layer.contentsScale * static_cast<float>(m_Layer.boundsWidth));
    _screenSize[1] = std::round(m_Layer.contentsScale * static_cast<float>(m_Layer.boundsHeight));
}

void DisplayConnection::createView(bool useRenderingView, bool showRightAway)
{
    ZERUZ_SHELL_ASSERT(m_Screen != &app::MainScreen(), "-[DisplayConnection createView:showRightAway:]", kDisplayManagerSource,
                       "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    // A second call, or one after createWithWindow has supplied a view, changes nothing.
    if (m_View != nullptr || m_Screen == nullptr)
        return;
    auto* screen = const_cast<app::ScreenInfo*>(m_Screen);
    m_OwnWindow = std::make_unique<UIWindow>(screen);
    if (useRenderingView)
        m_OwnView = std::make_unique<ZeruzRenderingView>(screen->widthPoints, screen->heightPoints);
    else
        m_OwnView = std::make_unique<UIView>(screen->widthPoints, screen->heightPoints);
    // The scale must be set before createWithWindow, which measures the layer from the view and
    // derives the pixel size from it.
    m_OwnView->setContentScaleFactor(ScreenScaleFactor(screen));
    createWithWindow(m_OwnWindow.get(), m_OwnView.get());
    if (showRightAway)
    {
        m_OwnWindow->addSubview(m_OwnView.get());
        m_OwnWindow->hidden = false;
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    // Hiding also takes the window off its screen, and showing it gives the screen back.
    m_Window->hidden = !show;
    m_Window->setScreen(show ? const_cast<app::ScreenInfo*>(m_Screen) : nullptr);
}

ZeruzDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    // A surface that doesn't exist yet passes the check, so callers must expect null. The check
    // guards the cast, which would otherwise treat a Metal record as a GLES one.
    ZERUZ_SHELL_ASSERT(_surface == nullptr || _surface->api != apiMetal, "-[DisplayConnection surfaceGLES]", kDisplayManagerSource,
                       "_surface->api != apiMetal");
    return static_cast<ZeruzDisplaySurfaceGLES*>(_surface);
}

void DisplayConnection::initRendering()
{
    // An existing surface is kept, so recreateSurface can call this each time. Only the record and
    // its context or queues are made here; the buffers come later.
    if (_surface != nullptr)
        return;
    const int api = ZeruzSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        auto* gles = new ZeruzDisplaySurfaceGLES();
        gles->layer = &m_Layer;
        // Sharing with the engine's context lets both use the same GL object names.
        gles->context = CreateSharedEAGLContext(GetEAGLContext());
        _surface = gles;
    }
    else if (api == apiMetal)
    {
        auto* metal = new ZeruzDisplaySurfaceMTL();
        metal->layer = new CAMetalLayer();
        metal->viewLayer = &m_Layer;
        // The surface takes its own reference to the device. Without a device the record is still
        // created, but it gets no command queues.
        metal->device = MTLRetain(GetMetalDevice());
        if (metal->device != nullptr)
        {
            metal->commandQueue = metal->device->newCommandQueue();
            metal->drawableCommandQueue = metal->device->newCommandQueue();
        }
        _surface = metal;
    }
    else
        return;
    // Later code picks the GLES or Metal cast by this tag, so it has to match the type created
    // above. An unsupported API returns earlier and leaves the surface null.
    _surface->api = api;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& r)
{
    // Creates the record on the first call. If no surface can be made for the selected API,
    // nothing below runs.
    initRendering();
    ZeruzDisplaySurfaceBase* s = _surface;
    if (s == nullptr)
        return;
    measureLayer();
    const float scale = m_Layer.contentsScale;
    const double width = static_cast<float>(m_Layer.boundsWidth) * scale;
    const double height = static_cast<float>(m_Layer.boundsHeight) * scale;
    _screenSize[0] = width;
    _screenSize[1] = height;
    // The cast drops fractions: 375 points at scale 1.5 are 562.5 pixels, stored as 562. Sizes
    // that aren't positive become 0, because converting a negative value to an unsigned integer is
    // undefined.
    const uint32_t measuredWidth = width > 0 ? static_cast<uint32_t>(width) : 0;
    const uint32_t measuredHeight = height > 0 ? static_cast<uint32_t>(height) : 0;

    auto* gles = s->api == apiMetal ? nullptr : static_cast<ZeruzDisplaySurfaceGLES*>(s);
    auto* metal = s->api == apiMetal ? static_cast<ZeruzDisplaySurfaceMTL*>(s) : nullptr;
    const bool msaaAvailable = gles != nullptr ? SupportsMultisample : MetalMultisamplingAvailable();
    // These flags compare the request with the old record, so they must be worked out before the
    // fields are overwritten below.
    const bool systemChanged = measuredWidth != s->systemWidth || measuredHeight != s->systemHeight;
    // Where multisampling isn't available, a different sample count causes no rebuild, and the
    // record stores 0.
    const bool msaaChanged = msaaAvailable && s->sampleCount != r.sampleCount;
    // A positive size is a fixed request; zero or less means following the system size. With a
    // 1920 by 1080 system and a 1280 by 720 target, a request of -1 by -1 differs in both
    // directions, so the target is rebuilt at 1920 by 1080.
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
    // The system size is updated first because the target falls back to it.
    s->targetWidth = r.renderWidth > 0 ? static_cast<uint32_t>(r.renderWidth) : s->systemWidth;
    s->targetHeight = r.renderHeight > 0 ? static_cast<uint32_t>(r.renderHeight) : s->systemHeight;
    s->sampleCount = msaaAvailable ? r.sampleCount : 0;
    s->srgb = r.srgb;
    s->wideColor = r.wideColor;
    s->useVideoTextureCache = r.useVideoTextureCache;
    s->memorylessDepth = r.memorylessDepth;

    if (gles != nullptr)
    {
        // Holds the graphics device while buffers the render thread may be using are replaced.
        ScopedGfxDeviceOwnership ownership;
        bool systemRebuilt = false, targetRebuilt = false;
        // A framebuffer name of 0 means the system buffers haven't been built yet, so they are
        // built even if the size is unchanged.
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
        // The engine's surfaces wrap the colour and depth buffers, so they are rebuilt after
        // either changes. A change of texture cache alone rebuilds the target but not the depth
        // buffer, and takes the second branch.
        if (memorylessChanged || depthModeChanged || msaaChanged || systemChanged || targetSizeChanged)
        {
            BuildDepthBufferGLES(gles);
            BuildEngineSurfacesGLES(gles);
        }
        else if (systemRebuilt || targetRebuilt)
            BuildEngineSurfacesGLES(gles);
    }
    if (metal != nullptr)
    {
        const bool framebufferOnlyChanged = r.framebufferOnly != metal->framebufferOnly;
        metal->framebufferOnly = r.framebufferOnly;
        // A null first proxy marks a surface that has never been built. The null tests on the
        // colour and depth buffers below serve the same purpose, so a first call builds
        // everything.
        const bool systemRebuilt = systemChanged || framebufferOnlyChanged || metal->drawableProxy[0] == nullptr;
        if (systemRebuilt)
            BuildSystemBuffersMTL(metal);
        const bool targetRebuilt = systemChanged || targetSizeChanged || msaaChanged || cacheChanged || metal->engineColorBuffer == nullptr;
        if (targetRebuilt)
            BuildTargetBuffersMTL(metal);
        if (memorylessChanged || depthModeChanged || msaaChanged || systemChanged || targetSizeChanged || metal->engineDepthBuffer == nullptr)
            BuildDepthBuffersMTL(metal);
        BuildEngineSurfacesMTL(metal);
    }
    // The size may have changed, so information held about this screen must be read again.
    InvalidateDisplayInfo(m_Screen);
}

void DisplayConnection::present()
{
    // Presents are counted even when there is no surface to show.
    ++m_Presents;
    if (_surface != nullptr && _surface->api != apiMetal)
    {
        auto* gles = static_cast<ZeruzDisplaySurfaceGLES*>(_surface);
        PreparePresentGLES(gles);
        PresentGLES(gles);
    }
    else if (_surface != nullptr)
    {
        auto* metal = static_cast<ZeruzDisplaySurfaceMTL*>(_surface);
        DisplayManager* dm = DisplayManager::Instance();
        // Only the main display resolves and presents its Metal frame here; the others are merely
        // prepared. The resolve must come first, as it completes the image that is then presented.
        if (dm != nullptr && dm->mainDisplay() == this)
        {
            ResolveFrameMTL(metal);
            PresentMTL(metal);
        }
        else
            PrepareDisplayPresentMTL(metal);
    }
    // A requested resolution is applied after the present, so the frame just drawn goes out from
    // the buffers it was drawn into. Without a surface the request stays pending.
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
        // Stores the size actually used: a request of 0 by 0 on a 1920 by 1080 system ends up here
        // as 1920 by 1080.
        _requestedRenderingSize[0] = _surface->targetWidth;
        _requestedRenderingSize[1] = _surface->targetHeight;
    }
}

void DisplayConnection::requestRenderingResolution(double width, double height)
{
    // Only records the request. Several calls before the next present lead to one rebuild, with
    // the last size.
    _requestedRenderingSize[0] = width;
    _requestedRenderingSize[1] = height;
    _needRecreateSurface = true;
}

// Every device's surface record fits the placeholders' room.
static_assert(sizeof(RenderSurfaceBase) + 128 >= sizeof(RenderSurfaceMetal));
static_assert(sizeof(RenderSurfaceBase) + 128 >= sizeof(RenderSurfaceGLES));
static_assert(sizeof(RenderSurfaceBase) + 128 >= sizeof(ClientRenderSurface));

RenderSurfaceBase& DisplayConnection::colorSurface()
{
    // Until the real buffer exists the engine gets a placeholder record. The address returned
    // therefore changes once the surface has been built.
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
        // The device must be held while GL objects are deleted, since the render thread could
        // otherwise be using them.
        ScopedGfxDeviceOwnership ownership;
        ReleaseSystemBuffersGLES(gles);
        ReleaseTargetBuffersGLES(gles);
        ReleaseDepthBufferGLES(gles);
        ReleaseEngineSurfacesGLES(gles);
        // The names deleted above are shared with the engine's context, whose
        // cached bindings may still hold them.
        if (GfxDeviceGLES* device = PeekGlesDevice())
            device->InvalidateState();
    }
    // The engine may still hold the back-buffer pointers.
    if (GetBackBufferColorSurface() == _surface->engineColorBuffer || GetBackBufferDepthSurface() == _surface->engineDepthBuffer)
        SetBackBufferSurfaces(nullptr, nullptr);
    delete _surface;
    // Clearing the pointer makes a second release do nothing and lets initRendering create a new
    // surface.
    _surface = nullptr;
}

// ---- the manager ----

void DisplayManager::Initialize()
{
    ZERUZ_SHELL_ASSERT(g_DisplayManager == nullptr, "+[DisplayManager Initialize]", kDisplayManagerSource,
                       "[DisplayManager Initialize] called after creating handler");
    // An existing manager is kept even if the assertion above lets execution continue, so its
    // connections aren't lost.
    if (g_DisplayManager == nullptr)
        g_DisplayManager = new DisplayManager();
}

DisplayManager* DisplayManager::Instance()
{
    if (g_DisplayManager == nullptr)
        g_DisplayManager = new DisplayManager();
    return g_DisplayManager;
}

DisplayManager* DisplayManager::Existing()
{
    // Unlike Instance, this doesn't create a manager, so callers must handle null.
    return g_DisplayManager;
}

DisplayManager::DisplayManager()
{
    // Both observers capture this, so the destructor has to remove them before the object goes
    // away.
    m_ConnectToken = app::AddNotificationObserver(ui::kScreenDidConnectNotification, [this](const std::string&, const void* object, const app::NotificationUserInfo&) {
        screenDidConnect(static_cast<const app::ScreenInfo*>(object));
    });
    m_DisconnectToken = app::AddNotificationObserver(ui::kScreenDidDisconnectNotification, [this](const std::string&, const void* object, const app::NotificationUserInfo&) {
        screenDidDisconnect(static_cast<const app::ScreenInfo*>(object));
    });
    for (const app::ScreenInfo* screen : ui::Screens())
        registerScreen(screen);
    // Looked up after registration because the connection must exist by then. It stays null if the
    // main screen isn't in the list.
    m_Main = display(&app::MainScreen());
}

DisplayManager::~DisplayManager()
{
    app::RemoveNotificationObserver(m_ConnectToken);
    app::RemoveNotificationObserver(m_DisconnectToken);
    if (g_DisplayManager == this)
        g_DisplayManager = nullptr;
}

DisplayConnection* DisplayManager::display(const app::ScreenInfo* screen) const
{
    for (const auto& entry : m_Connections)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

void DisplayManager::registerScreen(const app::ScreenInfo* screen)
{
    if (screen == nullptr)
        return;
    auto connection = std::make_unique<DisplayConnection>(screen);
    // Registering a known screen again replaces its connection, and the assignment destroys the
    // old one. The main pointer is moved to the new connection first so that it never dangles.
    for (auto& entry : m_Connections)
        if (entry.first == screen)
        {
            if (m_Main == entry.second.get())
                m_Main = connection.get();
            entry.second = std::move(connection);
            return;
        }
    m_Connections.emplace_back(screen, std::move(connection));
}

void DisplayManager::updateDisplayListCacheInZeruz()
{
    // The engine keeps eight screens; a ninth is not handed over.
    std::vector<const void*> screens;
    // The main screen goes in first, which is why GetMainDisplayIndex can answer 0. With nine
    // connections, the main one and the first seven others are passed on.
    if (m_Main != nullptr)
        screens.push_back(m_Main->screen());
    for (const auto& entry : m_Connections)
        if (entry.second.get() != m_Main && screens.size() < kMaxDisplays)
            screens.push_back(entry.first);
    UpdateDisplayListCache(screens.data(), static_cast<int>(screens.size()));
}

void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block) const
{
    // The block must not add or remove connections, because that would change the container being
    // walked.
    for (const auto& entry : m_Connections)
        if (entry.second->surface() != nullptr)
            block(entry.second.get());
}

void DisplayManager::enumerateNonMainDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block) const
{
    for (const auto& entry : m_Connections)
        if (entry.second.get() != m_Main && entry.second->surface() != nullptr)
            block(entry.second.get());
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection* c) { c->present(); });
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection* c) {
        // Only Metal surfaces have work at the start and end of a frame, and the check also guards
        // the cast.
        if (c->surface()->api == apiMetal)
            StartFrameRenderingMTL(static_cast<ZeruzDisplaySurfaceMTL*>(c->surface()));
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection* c) {
        if (c->surface()->api == apiMetal)
            EndFrameRenderingMTL(static_cast<ZeruzDisplaySurfaceMTL*>(c->surface()));
    });
}

bool DisplayConnection::presentedFrame(EAGLFrame& frame) const
{
    if (_surface != nullptr && _surface->api == apiMetal)
    {
        // A Metal frame is copied from the surface's own layer, while otherwise the connection's
        // layer holds it. In the latter case an empty frame counts as failure.
        const CAMetalLayer* layer = static_cast<const ZeruzDisplaySurfaceMTL*>(_surface)->layer;
        return layer != nullptr && CopyPresentedFrameMTL(*layer, frame);
    }
    frame = m_Layer.PresentedFrame();
    return frame.width > 0 && frame.height > 0;
}

void DisplayManager::screenDidConnect(const app::ScreenInfo* screen)
{
    registerScreen(screen);
    updateDisplayListCacheInZeruz();
}

void DisplayManager::screenDidDisconnect(const app::ScreenInfo* screen)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen)
            continue;
        // Returning here also skips the list update, since nothing has changed.
        if (it->second.get() == m_Main)
            return;  // the main screen never leaves
        // Cameras must let go of the buffers before the erase, which destroys the connection and
        // releases its surface.
        if (ZeruzDisplaySurfaceBase* s = it->second->surface())
            DetachDisplayFromCameras(s->engineColorBuffer, s->engineDepthBuffer);
        // Erasing invalidates the iterator, so the loop has to stop here.
        m_Connections.erase(it);
        break;
    }
    updateDisplayListCacheInZeruz();
}

// ---- C interface ----

namespace
{
// On Metal the main display's frame starts again on its proxy once another
// surface has been built.  A main display that already took its drawable
// this frame keeps it: releasing it would throw away what was drawn.
void RestartMainFrameAfterRebuildMTL()
{
    DisplayConnection* main = g_DisplayManager != nullptr ? g_DisplayManager->mainDisplay() : nullptr;
    ZeruzDisplaySurfaceBase* s = main != nullptr ? main->surface() : nullptr;
    // A main surface without a first proxy hasn't been built, so there is no frame to restart.
    if (s == nullptr || s->api != apiMetal || static_cast<ZeruzDisplaySurfaceMTL*>(s)->drawableProxy[0] == nullptr)
        return;
    // The render thread touches the surface record while it presents.
    ScopedGfxDeviceOwnership ownership;
    auto* metal = static_cast<ZeruzDisplaySurfaceMTL*>(s);
    if (metal->drawable == nullptr)
        StartFrameRenderingMTL(metal);
}
}

void EnsureDisplaySurface(DisplayConnection* connection)
{
    // May be called before every use of a display: once the surface is built, the call changes
    // nothing. Only a null connection is turned away here.
    if (connection == nullptr)
        return;
    // The main screen's connection adopts the launch window and view.
    if (connection->view() == nullptr && connection->screen() != &app::MainScreen())
        connection->createView(true);
    ZeruzDisplaySurfaceBase* s = connection->surface();
    const bool gles = ZeruzSelectedRenderingAPI() != apiMetal;
    // On GLES the record can exist before its framebuffer, so that counts as unbuilt too. The gles
    // test comes first, so a Metal record is never cast.
    if (s == nullptr || (gles && static_cast<ZeruzDisplaySurfaceGLES*>(s)->systemFramebuffer == 0))
    {
        RenderingSurfaceParams r;
        r.sampleCount = GetSurfaceAntiAliasing(1);
        // Sizes of -1 make the render target follow the screen's system size.
        r.renderWidth = -1;
        r.renderHeight = -1;
        r.srgb = IsLinearColorSpace() ? 1 : 0;
        r.framebufferOnly = GetMetalFramebufferOnly() ? 1 : 0;
        r.memorylessDepth = UseMemorylessDepth() ? 1 : 0;
        r.disableDepthAndStencil = GetDisableDepthAndStencil() ? 1 : 0;
        // The engine renders with its own context (the main display's):
        // it is current again afterwards.
        std::shared_ptr<EAGLContext> engineContext = gles ? GetCurrentEAGLContext() : nullptr;
        connection->recreateSurface(r);
        if (gles && engineContext)
            MakeEAGLContextCurrent(engineContext);
        // Only Metal needs this step; GLES has just had the engine's context made current again.
        if (!gles)
            RestartMainFrameAfterRebuildMTL();
    }
}

namespace
{
DisplayConnection* ConnectionOf(const app::ScreenInfo* screen)
{
    // Gives null for a null screen, before the manager exists, and for a screen that isn't
    // registered.
    return screen != nullptr && g_DisplayManager != nullptr ? g_DisplayManager->display(screen) : nullptr;
}
}

void GetDisplaySystemSize(const app::ScreenInfo* screen, int* width, int* height)
{
    DisplayConnection* c = ConnectionOf(screen);
    // The outputs stay untouched for an unknown screen or when no surface could be made, so
    // callers should give them a value beforehand.
    if (c == nullptr)
        return;
    EnsureDisplaySurface(c);
    if (c->surface() != nullptr)
    {
        *width = static_cast<int>(c->surface()->systemWidth);
        *height = static_cast<int>(c->surface()->systemHeight);
    }
}

void GetDisplayRenderingSize(const app::ScreenInfo* screen, int* width, int* height)
{
    DisplayConnection* c = ConnectionOf(screen);
    if (c == nullptr)
        return;
    // Follows the same path as GetDisplaySystemSize but reads the target size. The two differ once
    // a fixed resolution applies: a 1920 by 1080 screen rendering at 1280 by 720 reports the
    // smaller size here.
    EnsureDisplaySurface(c);
    if (c->surface() != nullptr)
    {
        *width = static_cast<int>(c->surface()->targetWidth);
        *height = static_cast<int>(c->surface()->targetHeight);
    }
}

std::shared_ptr<EAGLContext> GetMainDisplayEAGLContext()
{
    DisplayConnection* main = g_DisplayManager != nullptr ? g_DisplayManager->mainDisplay() : nullptr;
    // surfaceGLES asserts that the surface isn't a Metal one, so this belongs to GLES rendering.
    // Before the surface exists the result is null.
    ZeruzDisplaySurfaceGLES* surface = main != nullptr ? main->surfaceGLES() : nullptr;
    return surface != nullptr ? surface->context : nullptr;
}

int GetMainDisplayIndex()
{
    return 0;
}

int GetScreenMaximumFramesPerSecond()
{
    const int fps = app::MainScreen().maximumFramesPerSecond;
    // A screen that reports no positive rate is treated as running at 30 frames per second.
    return fps > 0 ? fps : 30;
}

void SetDisplayCleanupFrameHandler(void (*handler)(const EAGLFrame& frame))
{
    // A later call replaces the handler, and null removes it.
    g_CleanupFrameHandler = handler;
}

bool CopyMainDisplayPresentedFrame(EAGLFrame& frame)
{
    if (g_DisplayManager == nullptr || g_DisplayManager->mainDisplay() == nullptr)
        return false;
    // The render thread presents a frame at the start of the next one; the
    // frame asked for is the one this tick drew, as on the direct device.
    PresentOwedFrame();
    // A threaded device presents on its own thread.
    GfxDeviceFinishCommands();
    // A Metal frame is shown once its command buffer has completed.
    if (MTLDevice* device = ZeruzSelectedRenderingAPI() == apiMetal ? GetMetalDevice() : nullptr)
        device->waitUntilIdle();
    // Read only after the three steps above; an earlier read could still return the previous
    // frame.
    return g_DisplayManager->mainDisplay()->presentedFrame(frame);
}

void CleanupDisplays()
{
    if (g_CleanupFrameHandler != nullptr && g_DisplayManager != nullptr && g_DisplayManager->mainDisplay() != nullptr)
    {
        void (*handler)(const EAGLFrame&) = g_CleanupFrameHandler;
        // Cleared before the call so that a repeated cleanup can't run the handler again.
        g_CleanupFrameHandler = nullptr;
        EAGLFrame frame;
        // The engine's shutdown has handed the last frame's present to the
        // device; a threaded device carries it out on its own thread, which
        // may not have got there yet.
        GfxDeviceFinishCommands();
        if (MTLDevice* device = ZeruzSelectedRenderingAPI() == apiMetal ? GetMetalDevice() : nullptr)
            device->waitUntilIdle();
        // The result isn't checked, so the handler must be able to accept an empty frame.
        g_DisplayManager->mainDisplay()->presentedFrame(frame);
        handler(frame);
    }
    // Destroys the connections and, through them, their surfaces, so the last frame must have been
    // read by now. Deleting a null manager does nothing.
    delete g_DisplayManager;
    g_DisplayManager = nullptr;
    // The engine's list still refers to the screens handed over earlier, so it is emptied once the
    // manager is gone.
    ClearDisplayListCache();
}
