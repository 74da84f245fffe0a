/*
 * Picks the graphics API at launch and then drives the frames drawn with it. A display link ticks
 * into repaintDisplayLink(), which runs repaint() and then pumps input that came in meanwhile.
 * selectRenderingAPI() has to run once before renderingAPI() is asked, and its result decides
 * which surface code callbackGfxInited() sets up and whether a frame needs an OpenGL ES context.
 * The free functions at the end look up the current controller and forward to it; without one they
 * do nothing, or return null or apiNone.
 */
#include "Classes/GLESRenderingSurface.h"
#include "Classes/MetalRenderingSurface.h"
#include "Classes/ShellAssert.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Misc/Player.h"
#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLContext.h"
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kRenderingSource = "ZeruzAppController+Rendering";

int ProcessorCount()
{
    // sysconf gives -1 when it cannot tell, so 1 is returned then; callbackFramerateChange() takes
    // that as a single core and leaves touch pumping off.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Whether a real graphics back end can draw for the API: the null device
// stands in for every renderer and draws nothing.
bool HasRealBackendFor(int api)
{
    int count = 0;
    const GfxDeviceBackend* backends = GetGfxDeviceBackends(&count);
    // The API value is first turned into the renderer number the back ends are asked about. A list
    // that holds only the null device gives false.
    const int renderer = GetRendererForRenderingAPI(api);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(backends[i].name, "null") != 0 && backends[i].canRunHere(renderer))
            return true;
    return false;
}

const char* RenderingAPIName(int api)
{
    switch (api)
    {
        case apiMetal: return "Metal";
        case apiOpenGLES3: return "OpenGL ES 3";
        case apiOpenGLES2: return "OpenGL ES 2";
        default: return "no rendering API";
    }
}
}

// Walks the candidates in order and keeps the first that yields a device or a context.
// m_RenderingAPI is written only on success, so when every candidate fails it keeps its former
// value, and it is the assert in renderingAPI() that reports apiNone.
void ZeruzAppController::selectRenderingAPI()
{
    ZERUZ_SHELL_ASSERT(!m_APISelected, "-[ZeruzAppController selectRenderingAPI]", kRenderingSource,
                       "[ZeruzAppController selectRenderingApi] called twice");
    m_APISelected = true;

    std::vector<int> apis;
    const std::vector<int32_t>& listed = GetBuildSettings().m_GraphicsAPIs;
    // Only the first three entries count, and an unknown one is dropped but still uses up its
    // place: a list of unknown, Metal, ES 3, ES 2 leaves Metal and ES 3 as candidates.
    for (size_t i = 0; i < listed.size() && i < 3; ++i)
    {
        switch (listed[i])
        {
            case kGfxRendererMetal: apis.push_back(apiMetal); break;
            case kGfxRendererOpenGLES3x: apis.push_back(apiOpenGLES3); break;
            case kGfxRendererOpenGLES20: apis.push_back(apiOpenGLES2); break;
            default: break;
        }
    }
    // Reached with an empty list or one whose first three entries are all unknown; the loop below
    // then still has a candidate.
    if (apis.empty())
        apis.push_back(apiOpenGLES2);

    for (int api : apis)
    {
        if (api == apiMetal)
        {
            // The device query lives in the Metal stand-in, linked in, so no
            // symbol lookup is needed to reach it.
            auto bundle = std::make_unique<MetalFrameworkBundle>();
            bundle->Load();
            MTLDevice* device = MTLCreateSystemDefaultDevice();
            if (device != nullptr)
            {
                // The bundle moves into the controller only together with a device. Otherwise it
                // is unloaded below and freed as the loop goes on to the next candidate.
                m_MetalBundle = std::move(bundle);
                m_MetalDevice = device;
                m_RenderingAPI = apiMetal;
                break;
            }
            bundle->Unload();
            continue;
        }
        std::shared_ptr<EAGLContext> context = CreateEAGLContext(api);
        // Assigned even when null: after a failed attempt m_Context is empty until a later
        // candidate succeeds.
        m_Context = context;
        if (context)
        {
            m_RenderingAPI = api;
            break;
        }
    }
    // With the Metal stand-in switched on, the choice and its reason are
    // said once: otherwise a run looks the same with or without it.
    if (!IsMetalStandInEnabled())
        return;
    if (m_RenderingAPI == apiMetal)
        fprintf(stderr, "zeruz-player: --metal: Metal was chosen%s\n",
                HasRealBackendFor(apiMetal) ? "" : ", but the engine has no Metal back end: the null device draws nothing");
    else
        fprintf(stderr, "zeruz-player: --metal: rendering with %s: %s\n", RenderingAPIName(m_RenderingAPI),
                std::find(apis.begin(), apis.end(), apiMetal) == apis.end() ? "the build's graphics APIs do not list Metal"
                                                                            : "the Metal stand-in gave no device");
}

int ZeruzAppController::renderingAPI() const
{
    // Callers that may run before there is a controller use ZeruzSelectedRenderingAPI() instead,
    // which answers apiNone then.
    ZERUZ_SHELL_ASSERT(m_RenderingAPI != apiNone, "-[ZeruzAppController renderingAPI]", kRenderingSource,
                       "[ZeruzAppController renderingAPI] called before [ZeruzAppController selectRenderingApi]");
    return m_RenderingAPI;
}

void ZeruzAppController::createDisplayLink()
{
    if (_displayLink)
        return;
    _displayLink = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) { repaintDisplayLink(); });
    // The link has to exist before this call, which sets the rate only on a live link. -1 asks for
    // the default rate.
    callbackFramerateChange(-1);
    if (app::RunLoop* loop = app::GetMainRunLoop())
        _displayLink->AddToRunLoop(*loop);
}

void ZeruzAppController::destroyDisplayLink()
{
    if (!_displayLink)
        return;
    _displayLink->Invalidate();
    // A tick may be running this very call: the link object stays alive
    // until the next destroy or the controller goes.
    m_RetiredDisplayLink = std::move(_displayLink);
}

// Runs one tick. The link is paused for the length of the frame; while the app is inactive nothing
// is drawn, but the link is resumed and keeps ticking.
void ZeruzAppController::repaintDisplayLink()
{
    // A plain pointer kept for the comparison at the end: the frame can reach
    // destroyDisplayLink(), which moves the object into m_RetiredDisplayLink and leaves
    // _displayLink null.
    app::DisplayLink* link = _displayLink.get();
    if (link != nullptr)
        link->SetPaused(true);
    if (!m_AppInactive)
    {
        repaint();
        processTouchEvents();
    }
    // The tick may have destroyed the link (quit); only a live one resumes.
    if (link != nullptr && link == _displayLink.get())
        link->SetPaused(false);
}

void ZeruzAppController::repaint()
{
    // Orientation comes before the surface check, because a change of controller sets the view's
    // bounds again.
    if (_window && _zeruzView && _rootController != nullptr)
        checkOrientationRequest();
    if (_zeruzView)
    {
        _zeruzView->recreateRenderingSurfaceIfNeeded();
        _zeruzView->processKeyboard();
    }
    // Stands before the pause check, so requests deferred to the shell are still served while the
    // engine is paused.
    EngineProcessDeferredShellRequests();
    if (EngineIsPaused())
        return;
    if (m_RenderingAPI == apiOpenGLES2 || m_RenderingAPI == apiOpenGLES3)
    {
        // Either OpenGL ES version needs m_Context current for the whole frame; the scope object
        // covers the block. Metal frames take the other branch and need none.
        ScopedEAGLContext scope(m_Context);
        EngineUpdateInputBeforeFrame();
        EngineRunFrame();
    }
    else
    {
        EngineUpdateInputBeforeFrame();
        EngineRunFrame();
    }
}

void ZeruzAppController::processTouchEvents()
{
    app::Application* application = app::Application::Shared();
    if (application == nullptr || application->IsIgnoringInteractionEvents() || !m_ProcessTouchEvents)
        return;
    // Deliver input that arrived during the frame without waiting for the
    // next turn.
    if (app::EventSource* source = application->GetHost().GetEventSource())
        source->PumpEvents();
}

void ZeruzAppController::callbackGfxInited()
{
    // The surface code of the chosen API is initialised first, then the main display, and only
    // then is the render delegate told, since it is handed the display's surface.
    if (m_RenderingAPI == apiMetal)
    {
        InitRenderingMTL();
    }
    else
    {
        InitRenderingGLES();
    }
    m_GfxInited = true;
    if (_mainDisplay != nullptr)
        _mainDisplay->initRendering();
    shouldAttachRenderDelegate();
    if (_renderDelegate != nullptr && _renderDelegate->respondsTo(kMainDisplayInited) && _mainDisplay != nullptr)
        _renderDelegate->mainDisplayInited(_mainDisplay->surface());
    if (_zeruzView)
        _zeruzView->recreateRenderingSurface();
    if (_mainDisplay != nullptr)
    {
        _mainDisplay->allowScreenCapture = true;
        if (_mainDisplay->surface() != nullptr)
            _mainDisplay->surface()->allowScreenshot = 1;
    }
}

void ZeruzAppController::callbackPresent(const ZeruzFrameStats* stats)
{
    // Stored before the early return, so a frame that is not shown still leaves its figures
    // behind; a null pointer resets them to the defaults.
    m_LastPresentStats = stats != nullptr ? *stats : ZeruzFrameStats();
    if (m_SkipPresent || m_AppInactive)
        return;
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->present();
}

void ZeruzAppController::callbackFramerateChange(int fps)
{
    // A screen that reports 0 counts as 1, which keeps the comparisons below meaningful.
    const int max = std::max(1, app::MainScreen().maximumFramesPerSecond);
    if (fps <= 0)
    {
        // The scripts' target, else a head-mounted display's own rate, else 30.
        const IVRDevice* vr = GetVRDevice();
        if (GetTargetFrameRate() > 0)
            fps = GetTargetFrameRate();
        else if (vr != nullptr && !vr->RendersThroughOwnQueue())
            fps = static_cast<int>(vr->GetRefreshRate());
        else
            fps = 30;
    }
    // Touch pumping is for full-rate targets on several cores. With a 60 Hz screen and two cores,
    // 60 turns it on and 30 turns it off; 120 also turns it on, while the link itself is held to
    // 60.
    m_ProcessTouchEvents = fps >= max && ProcessorCount() > 1;
    if (_displayLink)
        _displayLink->SetPreferredFramesPerSecond(std::min(fps, max));
}

extern "C" {
int ZeruzSelectedRenderingAPI()
{
    // The null branch here and in the functions below covers the time before init() and after the
    // controller's destructor.
    ZeruzAppController* c = GetAppController();
    return c != nullptr ? c->selectedRenderingAPI() : apiNone;
}

MetalFrameworkBundle* GetMetalBundle()
{
    ZeruzAppController* c = GetAppController();
    return c != nullptr ? c->metalBundle() : nullptr;
}

MTLDevice* GetMetalDevice()
{
    ZeruzAppController* c = GetAppController();
    return c != nullptr ? c->metalDevice() : nullptr;
}

void NotifyGfxInited()
{
    if (ZeruzAppController* c = GetAppController())
        c->callbackGfxInited();
}

void NotifyPresent(const ZeruzFrameStats* stats)
{
    if (ZeruzAppController* c = GetAppController())
        c->callbackPresent(stats);
}

void NotifyFramerateChange(int fps)
{
    if (ZeruzAppController* c = GetAppController())
        c->callbackFramerateChange(fps);
}

void InitMainDisplayRendering()
{
    if (ZeruzAppController* c = GetAppController())
        if (c->mainDisplay() != nullptr)
            c->mainDisplay()->initRendering();
}

void DestroyDisplayLink()
{
    if (ZeruzAppController* c = GetAppController())
        c->destroyDisplayLink();
}
}

// Hands out shared ownership, so a caller that keeps the result keeps the context alive even after
// the controller has gone.
std::shared_ptr<EAGLContext> GetEAGLContext()
{
    ZeruzAppController* c = GetAppController();
    return c != nullptr ? c->eaglContext() : nullptr;
}
