// The OpenGL ES display surface on real EGL contexts: which framebuffers a
// request builds, and the pixels that reach the layer through the resolve,
// the copy to the system buffer and the present.
#include "Classes/GLESRenderingSurface.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "platform/app/Screen.h"
#include "platform/metal/Metal.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/GLESCallRecorder.h"
#include "platform/gl/GLESFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct SurfaceCase
{
    const char* name;
    int api;
    bool packedDepthStencil;
    double viewWidth, viewHeight;
    uint32_t targetWidth, targetHeight;
    int samples;
    int disableDepth;
    // What must exist afterwards.
    bool target, msaa, resolved, depth;
};

class GLESRenderingSurfaceTest : public ::testing::TestWithParam<SurfaceCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable());
        m_Saved[0] = SupportsDiscardFramebuffer;
        m_Saved[1] = SupportsMultisample;
        m_Saved[2] = SupportsPackedDepthStencil;
    }
    void TearDown() override
    {
        SupportsDiscardFramebuffer = m_Saved[0];
        SupportsMultisample = m_Saved[1];
        SupportsPackedDepthStencil = m_Saved[2];
        SetCurrentEAGLContext(nullptr);
    }
    bool m_Saved[3] = {};
};

const float kClear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
const std::vector<uint8_t> kClearBytes = {64, 128, 191, 255};
const std::vector<uint8_t> kRed = {255, 0, 0, 255};

std::vector<uint8_t> Pixel(const EAGLFrame& frame, int x, int y)
{
    const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4];
    return std::vector<uint8_t>(p, p + 4);
}

bool Near(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < 4; ++i)
        if (a[i] + 1 < b[i] || b[i] + 1 < a[i])
            return false;
    return true;
}

TEST_P(GLESRenderingSurfaceTest, BuildsTheBuffersTheRequestNeedsAndPresentsTheEngineImage)
{
    const SurfaceCase& c = GetParam();
    SupportsDiscardFramebuffer = true;
    SupportsMultisample = c.api == 3;
    SupportsPackedDepthStencil = c.packedDepthStencil;

    std::shared_ptr<EAGLContext> engine = CreateEAGLContext(c.api);
    ASSERT_NE(engine, nullptr);
    CAEAGLLayer layer;
    layer.boundsWidth = c.viewWidth;
    layer.boundsHeight = c.viewHeight;
    ZeruzDisplaySurfaceGLES s;
    s.api = c.api;
    s.layer = &layer;
    s.context = CreateSharedEAGLContext(engine);
    ASSERT_NE(s.context, nullptr);
    s.systemWidth = static_cast<uint32_t>(c.viewWidth);
    s.systemHeight = static_cast<uint32_t>(c.viewHeight);
    s.targetWidth = c.targetWidth;
    s.targetHeight = c.targetHeight;
    s.sampleCount = SupportsMultisample ? c.samples : 0;
    s.disableDepthAndStencil = c.disableDepth;
    for (int i = 0; i < 4; ++i)
        s.clearColor[i] = kClear[i];

    // The caller's context is left current around every operation.
    ASSERT_TRUE(SetCurrentEAGLContext(engine));
    BuildSystemBuffersGLES(&s);
    BuildTargetBuffersGLES(&s);
    BuildDepthBufferGLES(&s);
    BuildEngineSurfacesGLES(&s);
    EXPECT_EQ(GetCurrentEAGLContext(), engine);

    EXPECT_NE(s.systemFramebuffer, 0u);
    EXPECT_NE(s.systemColorRenderbuffer, 0u);
    EXPECT_EQ(s.targetFramebuffer != 0, c.target);
    EXPECT_EQ(s.targetColorTexture != 0, c.target);
    EXPECT_EQ(s.msaaFramebuffer != 0, c.msaa);
    EXPECT_EQ(s.depthRenderbuffer != 0, c.depth);
    EXPECT_EQ(s.resolvedColorBuffer != nullptr, c.resolved);
    EXPECT_EQ(s.colorFormat, static_cast<unsigned>(GL_RGBA8));
    if (c.depth)
    {
        EXPECT_EQ(s.depthFormat, static_cast<unsigned>(c.packedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24));
    }
    // The engine's pair always exists; the system pair only beside a
    // target or multisampled framebuffer.
    ASSERT_NE(s.engineColorBuffer, nullptr);
    ASSERT_NE(s.engineDepthBuffer, nullptr);
    EXPECT_EQ(s.engineColorBuffer->width, static_cast<int>(c.targetWidth));
    EXPECT_EQ(s.engineColorBuffer->height, static_cast<int>(c.targetHeight));
    const auto* colour = static_cast<const GLESRenderSurface*>(s.engineColorBuffer);
    const auto* depth = static_cast<const GLESRenderSurface*>(s.engineDepthBuffer);
    EXPECT_EQ(colour->renderbufferName, c.msaa ? s.msaaColorRenderbuffer : c.target ? 0u : s.systemColorRenderbuffer);
    EXPECT_EQ(colour->textureName, !c.msaa && c.target ? s.targetColorTexture : 0u);
    EXPECT_EQ(depth->placeholder, !c.depth);
    EXPECT_EQ(s.systemColorBuffer != nullptr, c.target || c.msaa);
    EXPECT_EQ(s.systemDepthBuffer != nullptr, c.target || c.msaa);

    // The engine draws red into the left half of its own target.
    {
        ScopedEAGLContext scope(&s);
        const GLESFunctions& gl = *s.context->GL();
        const unsigned fb = c.msaa ? s.msaaFramebuffer : c.target ? s.targetFramebuffer : s.systemFramebuffer;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // A scissored clear stands in for drawing.
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(0, 0, static_cast<GLsizei>(c.targetWidth / 2), static_cast<GLsizei>(c.targetHeight));
        gl.glClearColor(1, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glFlush();
    }

    PreparePresentGLES(&s);
    PresentGLES(&s);
    EXPECT_EQ(GetCurrentEAGLContext(), engine);
    ASSERT_EQ(layer.PresentCount(), 1u);
    const EAGLFrame frame = layer.PresentedFrame();
    ASSERT_EQ(frame.width, static_cast<int>(c.viewWidth));
    ASSERT_EQ(frame.height, static_cast<int>(c.viewHeight));
    // Away from the seam (the copy scales with linear filtering).
    for (int y : {0, frame.height / 2, frame.height - 1})
    {
        EXPECT_TRUE(Near(Pixel(frame, frame.width / 8, y), kRed)) << y;
        EXPECT_TRUE(Near(Pixel(frame, frame.width - 1 - frame.width / 8, y), kClearBytes)) << y;
    }

    ReleaseSystemBuffersGLES(&s);
    ReleaseTargetBuffersGLES(&s);
    ReleaseDepthBufferGLES(&s);
    ReleaseEngineSurfacesGLES(&s);
    EXPECT_EQ(s.systemFramebuffer | s.systemColorRenderbuffer | s.targetFramebuffer | s.targetColorTexture | s.msaaFramebuffer |
                  s.msaaColorRenderbuffer | s.depthRenderbuffer,
              0u);
    EXPECT_EQ(s.engineColorBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);
    EXPECT_EQ(GetCurrentEAGLContext(), engine);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GLESRenderingSurfaceTest,
    ::testing::Values(
        // Same size, no multisampling: the system framebuffer and its depth.
        SurfaceCase{"Plain", 3, true, 96, 54, 96, 54, 1, 0, false, false, false, true},
        // A smaller target with 4 samples: resolved into the target texture,
        // which is then drawn over the system buffer.
        SurfaceCase{"ScaledMultisampled", 3, true, 133, 75, 64, 36, 4, 0, true, true, true, true},
        SurfaceCase{"Scaled", 3, true, 133, 75, 64, 36, 1, 0, true, false, false, true},
        SurfaceCase{"NoDepth", 3, true, 96, 54, 96, 54, 1, 1, false, false, false, false},
        // ES 2 without packed depth-stencil or the multisample extension.
        SurfaceCase{"Es2DepthOnly", 2, false, 96, 54, 96, 54, 4, 0, false, false, false, true}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(ScopedEAGLContextTest, SwitchesOnlyWhenNeededAndRestores)
{
    ASSERT_TRUE(IsEGLAvailable());
    std::shared_ptr<EAGLContext> a = CreateEAGLContext(3), b = CreateEAGLContext(3, a);
    ASSERT_TRUE(SetCurrentEAGLContext(a));
    {
        ScopedEAGLContext scope(b);
        EXPECT_EQ(GetCurrentEAGLContext(), b);
        {
            ScopedEAGLContext same(b);
            EXPECT_EQ(GetCurrentEAGLContext(), b);
        }
        EXPECT_EQ(GetCurrentEAGLContext(), b);
    }
    EXPECT_EQ(GetCurrentEAGLContext(), a);
    // A Metal surface gives an inert scope.
    ZeruzDisplaySurfaceBase metal;
    metal.api = 4;
    {
        ScopedEAGLContext scope(&metal);
        EXPECT_EQ(GetCurrentEAGLContext(), a);
    }
    EXPECT_EQ(GetCurrentEAGLContext(), a);
    SetCurrentEAGLContext(nullptr);
}

// Every colour pixel of the presented frame, compared with one colour.
size_t PixelsOtherThan(const EAGLFrame& frame, const std::vector<uint8_t>& colour)
{
    size_t n = 0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        n += !Near(std::vector<uint8_t>(&frame.pixels[i], &frame.pixels[i] + 4), colour);
    return n;
}

// Paints the engine's colour target of the main display red.
void PaintEngineTarget(ZeruzDisplaySurfaceGLES* s)
{
    ScopedEAGLContext scope(s);
    const GLESFunctions& gl = *s->context->GL();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s->msaaFramebuffer != 0 ? s->msaaFramebuffer : s->targetFramebuffer != 0 ? s->targetFramebuffer : s->systemFramebuffer);
    gl.glClearColor(1, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glFlush();
}

TEST(MainDisplaySurface, ApiChoiceFallsThroughToGles3AndRequestsRebuildOnlyWhatChanged)
{
    ASSERT_TRUE(IsEGLAvailable());
    const app::ScreenInfo savedScreen = app::MainScreen();
    app::MainScreen().widthPoints = 80;
    app::MainScreen().heightPoints = 45;
    app::MainScreen().scale = 2.0f;
    const bool saved[3] = {SupportsDiscardFramebuffer, SupportsMultisample, SupportsPackedDepthStencil};

    // Metal listed first but not available: the real EGL factory gives GLES 3.
    GetBuildSettings().m_GraphicsAPIs = {16, 11, 8};
    SetMetalStandInEnabled(false);
    auto controller = std::make_unique<ZeruzAppController>();
    controller->init(WithdrawnHooksOf<ZeruzAppController>());
    controller->selectRenderingAPI();
    ASSERT_EQ(controller->selectedRenderingAPI(), apiOpenGLES3);
    ASSERT_NE(GetEAGLContext(), nullptr);
    ASSERT_NE(GetEAGLContext()->GL(), nullptr) << "a real context, not a bare one";
    ASSERT_TRUE(SetCurrentEAGLContext(GetEAGLContext()));
    InitRenderingGLES();
    EXPECT_TRUE(SupportsDiscardFramebuffer && SupportsMultisample && SupportsPackedDepthStencil);

    DisplayManager::Initialize();
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    ASSERT_NE(main, nullptr);
    main->createWithWindow(nullptr, nullptr);
    EXPECT_EQ(main->screenWidth(), 160);
    EXPECT_EQ(main->screenHeight(), 90);
    DisplayManager::Instance()->updateDisplayListCacheInZeruz();
    DisplayInfo* info = GetDisplayInfo(0);
    ASSERT_NE(info, nullptr);

    RenderingSurfaceParams request;
    main->recreateSurface(request);
    auto* s = static_cast<ZeruzDisplaySurfaceGLES*>(main->surface());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->api, apiOpenGLES3);
    EXPECT_EQ(s->context->sharegroup(), GetEAGLContext()->sharegroup());
    EXPECT_EQ(GetCurrentEAGLContext(), GetEAGLContext());
    EXPECT_EQ(s->targetWidth, 160u);
    EXPECT_EQ(s->targetHeight, 90u);
    EXPECT_EQ(s->targetFramebuffer, 0u);
    EXPECT_NE(s->depthRenderbuffer, 0u);
    EXPECT_EQ(&main->colorSurface(), s->engineColorBuffer);

    // An identical request rebuilds nothing (the painted target survives the
    // present) yet the engine must read the display's size again.
    GetDisplayInfo(0);
    ASSERT_TRUE(info->sizeKnown);
    PaintEngineTarget(s);
    main->recreateSurface(request);
    EXPECT_FALSE(info->sizeKnown);
    main->present();
    EAGLFrame frame = main->layer().PresentedFrame();
    ASSERT_EQ(frame.width, 160);
    ASSERT_EQ(frame.height, 90);
    EXPECT_EQ(PixelsOtherThan(frame, kRed), 0u);

    // Only the depth mode changes: depth and engine surfaces are rebuilt
    // (the new surfaces start as the clear colour), nothing else.
    const unsigned systemFramebuffer = s->systemFramebuffer;
    request.disableDepthAndStencil = 1;
    main->recreateSurface(request);
    EXPECT_EQ(s->systemFramebuffer, systemFramebuffer);
    EXPECT_EQ(s->targetFramebuffer, 0u);
    EXPECT_EQ(s->depthRenderbuffer, 0u);
    EXPECT_TRUE(static_cast<const GLESRenderSurface*>(s->engineDepthBuffer)->placeholder);
    main->present();
    EXPECT_EQ(PixelsOtherThan(main->layer().PresentedFrame(), {0, 0, 0, 255}), 0u);

    // Without multisampling a request for 4 samples stores 0 and changes
    // nothing.
    SupportsMultisample = false;
    request.sampleCount = 4;
    PaintEngineTarget(s);
    main->recreateSurface(request);
    EXPECT_EQ(s->sampleCount, 0);
    EXPECT_EQ(s->msaaFramebuffer, 0u);
    main->present();
    EXPECT_EQ(PixelsOtherThan(main->layer().PresentedFrame(), kRed), 0u);
    SupportsMultisample = true;

    // A resolution request waits for the next present; then the engine
    // renders at that size into a target drawn over the whole view.
    main->requestRenderingResolution(40.9, 20.2);
    EXPECT_EQ(s->targetWidth, 160u);
    main->present();
    EXPECT_FALSE(main->needRecreateSurface());
    EXPECT_EQ(s->targetWidth, 40u);
    EXPECT_EQ(s->targetHeight, 20u);
    EXPECT_EQ(main->requestedRenderingWidth(), 40);
    EXPECT_EQ(main->requestedRenderingHeight(), 20);
    EXPECT_NE(s->targetFramebuffer, 0u);
    ASSERT_NE(s->systemColorBuffer, nullptr);
    EXPECT_EQ(s->engineColorBuffer->width, 40);
    PaintEngineTarget(s);
    main->present();
    frame = main->layer().PresentedFrame();
    ASSERT_EQ(frame.width, 160);
    EXPECT_EQ(PixelsOtherThan(frame, kRed), 0u);

    CleanupDisplays();
    SetCurrentEAGLContext(nullptr);
    controller.reset();
    GetBuildSettings().m_GraphicsAPIs.clear();
    SupportsDiscardFramebuffer = saved[0];
    SupportsMultisample = saved[1];
    SupportsPackedDepthStencil = saved[2];
    app::MainScreen() = savedScreen;
}
}

namespace
{
using Calls = std::vector<std::string>;

size_t CountCalls(const Calls& calls, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

std::string Joined(const Calls& calls)
{
    std::string s;
    for (const std::string& c : calls)
        s += c + "\n";
    return s;
}

std::string Call(const char* name, std::initializer_list<long long> arguments)
{
    std::string s = std::string(name) + "(";
    bool first = true;
    for (long long a : arguments)
    {
        s += (first ? "" : ", ") + std::to_string(a);
        first = false;
    }
    return s + ")";
}

bool Has(const Calls& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Storage made or dropped: what a rebuild does to GL objects.
size_t StorageCalls(const Calls& calls)
{
    return CountCalls(calls, "glGen") + CountCalls(calls, "glDelete") + CountCalls(calls, "glRenderbufferStorage") +
           CountCalls(calls, "glTexImage2D");
}

TEST(MainDisplaySurface, RebuildDecisionsMatchTheRecordedGLCallsAndThePresentedPixels)
{
    ASSERT_TRUE(IsEGLAvailable());
    const app::ScreenInfo savedScreen = app::MainScreen();
    app::MainScreen().widthPoints = 80;
    app::MainScreen().heightPoints = 45;
    app::MainScreen().scale = 2.0f;
    const bool saved[3] = {SupportsDiscardFramebuffer, SupportsMultisample, SupportsPackedDepthStencil};
    GetBuildSettings().m_GraphicsAPIs = {11};
    auto controller = std::make_unique<ZeruzAppController>();
    controller->init(WithdrawnHooksOf<ZeruzAppController>());
    controller->selectRenderingAPI();
    ASSERT_EQ(controller->selectedRenderingAPI(), apiOpenGLES3);
    ASSERT_TRUE(SetCurrentEAGLContext(GetEAGLContext()));
    InitRenderingGLES();
    ASSERT_TRUE(SupportsMultisample && SupportsDiscardFramebuffer);
    DisplayManager* dm = DisplayManager::Instance();
    DisplayConnection* main = dm->mainDisplay();
    main->createWithWindow(nullptr, nullptr);

    // First build: system, depth and the engine pair; no target (same size)
    // and no multisampling.
    RenderingSurfaceParams request;
    request.sampleCount = 1;
    StartGLESCallRecording();
    main->recreateSurface(request);
    Calls calls = StopGLESCallRecording();
    auto* s = static_cast<ZeruzDisplaySurfaceGLES*>(main->surface());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Has(calls, Call("glRenderbufferStorage", {GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 160, 90}))) << Joined(calls);
    EXPECT_EQ(CountCalls(calls, "glTexImage2D"), 0u) << Joined(calls);
    EXPECT_EQ(CountCalls(calls, "glRenderbufferStorageMultisample"), 0u);

    // An identical request makes and drops nothing.
    StartGLESCallRecording();
    main->recreateSurface(request);
    calls = StopGLESCallRecording();
    EXPECT_EQ(StorageCalls(calls), 0u) << Joined(calls);

    // Presenting a plain surface: no resolve and no copy, the depth and
    // stencil are discarded, then the system renderbuffer is presented.
    PaintEngineTarget(s);
    StartGLESCallRecording();
    main->present();
    calls = StopGLESCallRecording();
    EXPECT_EQ(CountCalls(calls, "glBlitFramebuffer"), 0u) << Joined(calls);
    EXPECT_GE(CountCalls(calls, "glInvalidateFramebuffer"), 1u) << Joined(calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), Call("presentRenderbuffer", {static_cast<long long>(s->systemColorRenderbuffer)})) << Joined(calls);
    EXPECT_EQ(PixelsOtherThan(main->layer().PresentedFrame(), kRed), 0u);

    // Depth off: only the depth renderbuffer goes.
    request.disableDepthAndStencil = 1;
    StartGLESCallRecording();
    main->recreateSurface(request);
    calls = StopGLESCallRecording();
    // Pointer arguments are noted as "p".
    EXPECT_EQ(CountCalls(calls, "glDeleteRenderbuffers(1, p)"), 1u) << Joined(calls);
    EXPECT_EQ(CountCalls(calls, "glGen"), 0u) << Joined(calls);
    EXPECT_EQ(CountCalls(calls, "glRenderbufferStorage"), 0u) << Joined(calls);
    EXPECT_EQ(s->depthRenderbuffer, 0u);

    // Four samples: multisampled colour and depth storage of the target
    // size; each present resolves into the system buffer, discards and
    // presents.
    request.disableDepthAndStencil = 0;
    request.sampleCount = 4;
    StartGLESCallRecording();
    main->recreateSurface(request);
    calls = StopGLESCallRecording();
    EXPECT_TRUE(Has(calls, Call("glRenderbufferStorageMultisample", {GL_RENDERBUFFER, 4, GL_RGBA8, 160, 90}))) << Joined(calls);
    EXPECT_TRUE(Has(calls, Call("glRenderbufferStorageMultisample", {GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, 160, 90}))) << Joined(calls);
    EXPECT_NE(s->msaaFramebuffer, 0u);
    PaintEngineTarget(s);
    StartGLESCallRecording();
    main->present();
    calls = StopGLESCallRecording();
    EXPECT_TRUE(Has(calls, Call("glBlitFramebuffer", {0, 0, 160, 90, 0, 0, 160, 90, GL_COLOR_BUFFER_BIT, GL_NEAREST}))) << Joined(calls);
    EXPECT_EQ(calls.back(), Call("presentRenderbuffer", {static_cast<long long>(s->systemColorRenderbuffer)})) << Joined(calls);
    EXPECT_EQ(PixelsOtherThan(main->layer().PresentedFrame(), kRed), 0u) << "the resolve carried the engine's image";

    // A smaller rendering size asked for at run time: the target texture of
    // that size is made at the next present, the system buffer is kept, and
    // the frame after is drawn over the whole view.
    const unsigned system = s->systemColorRenderbuffer;
    main->requestRenderingResolution(40, 20);
    StartGLESCallRecording();
    main->present();
    calls = StopGLESCallRecording();
    const std::string targetStorage = Call("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 40, 20, 0, GL_RGBA, GL_UNSIGNED_BYTE});
    EXPECT_EQ(CountCalls(calls, targetStorage.substr(0, targetStorage.size() - 1) + ", p)"), 1u) << Joined(calls);
    EXPECT_EQ(s->systemColorRenderbuffer, system);
    PaintEngineTarget(s);
    StartGLESCallRecording();
    main->present();
    calls = StopGLESCallRecording();
    EXPECT_TRUE(Has(calls, Call("glBlitFramebuffer", {0, 0, 40, 20, 0, 0, 40, 20, GL_COLOR_BUFFER_BIT, GL_NEAREST}))) << Joined(calls);
    EXPECT_TRUE(Has(calls, Call("glBlitFramebuffer", {0, 0, 40, 20, 0, 0, 160, 90, GL_COLOR_BUFFER_BIT, GL_LINEAR}))) << Joined(calls);
    EXPECT_EQ(PixelsOtherThan(main->layer().PresentedFrame(), kRed), 0u);

    CleanupDisplays();
    SetCurrentEAGLContext(nullptr);
    controller.reset();
    GetBuildSettings().m_GraphicsAPIs.clear();
    SupportsDiscardFramebuffer = saved[0];
    SupportsMultisample = saved[1];
    SupportsPackedDepthStencil = saved[2];
    app::MainScreen() = savedScreen;
}
}

namespace
{
// The shell on OpenGL ES 3 with the engine's context current; null when the
// context cannot be made current.
std::unique_ptr<ZeruzAppController> StartGlesShell()
{
    GetBuildSettings().m_GraphicsAPIs = {11};
    auto controller = std::make_unique<ZeruzAppController>();
    controller->init(WithdrawnHooksOf<ZeruzAppController>());
    controller->selectRenderingAPI();
    if (!SetCurrentEAGLContext(GetEAGLContext()))
        return nullptr;
    InitRenderingGLES();
    return controller;
}

TEST(DisplayManager, ScreensConnectAndDisconnectAndOtherDisplaysGetASurfaceWhenFirstAskedForTheirSize)
{
    ASSERT_TRUE(IsEGLAvailable());
    const app::ScreenInfo savedScreen = app::MainScreen();
    app::MainScreen().widthPoints = 80;
    app::MainScreen().heightPoints = 45;
    app::MainScreen().scale = 2.0f;
    auto controller = StartGlesShell();
    ASSERT_NE(controller, nullptr);
    DisplayManager* dm = DisplayManager::Instance();
    dm->mainDisplay()->createWithWindow(nullptr, nullptr);
    dm->updateDisplayListCacheInZeruz();
    EXPECT_EQ(dm->displayCount(), 1);
    EXPECT_EQ(GetDisplayCount(), 1);

    app::ScreenInfo tv, projector;
    tv.widthPoints = 64;
    tv.heightPoints = 36;
    tv.scale = 1.0f;
    projector.widthPoints = 32;
    projector.heightPoints = 24;
    projector.scale = 0.0f;  // no native scale: the factor is 1
    ui::ConnectScreen(&tv);
    ui::ConnectScreen(&projector);
    EXPECT_EQ(dm->displayCount(), 3);
    ASSERT_EQ(GetDisplayCount(), 3);
    EXPECT_EQ(ScreenScaleFactor(&projector), 1.0f);

    // A connected screen has no view or surface until the engine first asks
    // for its size; then it gets both, and the engine's context stays
    // current.
    DisplayConnection* tvDisplay = dm->display(&tv);
    ASSERT_NE(tvDisplay, nullptr);
    EXPECT_EQ(tvDisplay->view(), nullptr);
    EXPECT_EQ(tvDisplay->surface(), nullptr);
    EXPECT_EQ(GetDisplayInfo(0)->screen, &app::MainScreen());
    ASSERT_NE(GetDisplayInfo(1), nullptr);
    EXPECT_EQ(GetDisplayInfo(1)->screen, &tv);
    EXPECT_EQ(GetDisplayInfo(1)->renderingWidth, 64);
    ASSERT_NE(tvDisplay->surface(), nullptr);
    ASSERT_NE(tvDisplay->window(), nullptr);
    EXPECT_FALSE(tvDisplay->window()->hidden);
    EXPECT_EQ(GetCurrentEAGLContext(), GetEAGLContext());
    int width = -1, height = -1;
    GetDisplaySystemSize(&tv, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(dm->display(&projector)->surface(), nullptr);
    // A screen nobody connected answers nothing.
    app::ScreenInfo stranger;
    width = height = -1;
    GetDisplayRenderingSize(&stranger, &width, &height);
    GetDisplayRenderingSize(nullptr, &width, &height);
    EXPECT_EQ(width, -1);

    // Every display with a surface presents.
    {
        RenderingSurfaceParams request;
        dm->mainDisplay()->recreateSurface(request);
        const unsigned mainPresents = dm->mainDisplay()->presents(), tvPresents = tvDisplay->presents();
        dm->present();
        EXPECT_EQ(dm->mainDisplay()->presents(), mainPresents + 1);
        EXPECT_EQ(tvDisplay->presents(), tvPresents + 1);
        EXPECT_EQ(tvDisplay->layer().PresentedFrame().width, 64);
        EXPECT_EQ(dm->display(&projector)->presents(), 0u) << "no surface, no present";
    }

    // The TV goes: its connection and surface are released and the engine's
    // list is main and projector, the projector keeping its slot.
    ui::DisconnectScreen(&tv);
    EXPECT_EQ(dm->displayCount(), 2);
    EXPECT_EQ(dm->display(&tv), nullptr);
    EXPECT_EQ(GetDisplayInfo(1), nullptr);
    ASSERT_NE(GetDisplayInfo(2), nullptr);
    EXPECT_EQ(GetDisplayInfo(2)->screen, &projector);
    EXPECT_NE(dm->display(&projector)->surface(), nullptr);
    ui::DisconnectScreen(&projector);
    EXPECT_EQ(dm->displayCount(), 1);

    CleanupDisplays();
    SetCurrentEAGLContext(nullptr);
    controller.reset();
    GetBuildSettings().m_GraphicsAPIs.clear();
    app::MainScreen() = savedScreen;
}
}

namespace
{
// Releasing another display deletes its names in a context that shares them
// with the engine's: the engine's device forgets its cached bindings.
TEST(DisplayManager, ADisconnectedDisplaysReleaseResetsTheEnginesDeviceState)
{
    ASSERT_TRUE(IsEGLAvailable());
    const app::ScreenInfo savedScreen = app::MainScreen();
    auto controller = StartGlesShell();
    ASSERT_NE(controller, nullptr);
    RegisterGlesBackend();
    std::unique_ptr<GfxDeviceGLES> device(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11)));
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(PeekGlesDevice(), device.get());
    DisplayManager* dm = DisplayManager::Instance();
    dm->mainDisplay()->createWithWindow(nullptr, nullptr);
    app::ScreenInfo tv;
    tv.widthPoints = 40;
    tv.heightPoints = 30;
    tv.scale = 1.0f;
    ui::ConnectScreen(&tv);
    int width = -1, height = -1;
    GetDisplaySystemSize(&tv, &width, &height);
    ASSERT_NE(dm->display(&tv)->surface(), nullptr);

    const unsigned long long resets = device->GetCallCount(2);
    ui::DisconnectScreen(&tv);
    EXPECT_EQ(dm->display(&tv), nullptr);
    EXPECT_EQ(device->GetCallCount(2), resets + 1);
    EXPECT_EQ(GetCurrentEAGLContext(), GetEAGLContext()) << "the engine's context is current again";

    CleanupDisplays();
    device.reset();
    SetCurrentEAGLContext(nullptr);
    controller.reset();
    GetBuildSettings().m_GraphicsAPIs.clear();
    app::MainScreen() = savedScreen;
}
}
