// The Metal display surface over the stand-in: the layer's pixel format,
// which textures a request builds, the proxies the back buffer starts on,
// the drawable taken once per frame and only when the engine needs it, and
// the frame order the end of frame insists on.
#include "Classes/MetalRenderingSurface.h"
#include "Classes/ZeruzAppController.h"
#include "platform/gl/EAGLLayer.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/app/Screen.h"
#include "platform/metal/Metal.h"
#include "platform/ui/UIKit.h"
#include "tests/Classes/MetalStandInScenario.h"
#include "tests/Classes/ScenarioCheck.h"
#include "tests/support/DeathTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each test makes its own device here and releases it at its end. It lives at file scope so that
// the platform hook in the death test, a lambda with no captures, can return it.
MTLDevice* g_SurfaceDevice = nullptr;

// A display surface of the given shape with its own layer and queues.
std::unique_ptr<ZeruzDisplaySurfaceMTL> MakeSurface(MTLDevice* device, uint32_t w, uint32_t h, uint32_t tw, uint32_t th, int samples,
                                                    int disableDepth = 0)
{
    // The shape is a request, not a promise: the system size is the back buffer's, the target size
    // is what the engine renders at, and the sample count may come out lower than asked.
    auto s = std::make_unique<ZeruzDisplaySurfaceMTL>();
    s->api = apiMetal;
    s->layer = new CAMetalLayer();
    // The surface takes a reference of its own, since the test keeps and later releases the one it
    // created the device with.
    s->device = MTLRetain(device);
    s->commandQueue = device->newCommandQueue();
    s->drawableCommandQueue = device->newCommandQueue();
    s->systemWidth = w;
    s->systemHeight = h;
    s->targetWidth = tw;
    s->targetHeight = th;
    s->sampleCount = samples;
    s->srgb = 1;
    s->disableDepthAndStencil = disableDepth;
    // The order matters: the engine surfaces built last point at the proxies, targets and depth
    // textures made by the three calls before, so building them earlier would leave them without
    // their textures.
    BuildSystemBuffersMTL(s.get());
    BuildTargetBuffersMTL(s.get());
    BuildDepthBuffersMTL(s.get());
    BuildEngineSurfacesMTL(s.get());
    return s;
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* s)
{
    // An unchecked cast, valid only for surfaces built by the Metal path, as those of MakeSurface
    // and of the main Metal display are.
    return static_cast<RenderSurfaceMetal*>(s);
}
}

TEST(MetalRenderingSurface, TheLayerFormatIsWideOnlyWhereTheDeviceAndScreenOfferIt)
{
    // The arguments are sRGB, wide colour and whether the screen is P3. Wide colour takes effect
    // only when both of the last two hold, and sRGB adds one to the format: 80 becomes 81 and 554
    // becomes 555.
    EXPECT_EQ(ChooseLayerPixelFormatMTL(1, 0, false), 81u);
    EXPECT_EQ(ChooseLayerPixelFormatMTL(1, 1, false), 81u) << "no P3 screen";
    EXPECT_EQ(ChooseLayerPixelFormatMTL(1, 1, true), 555u);
    EXPECT_EQ(ChooseLayerPixelFormatMTL(0, 1, true), 554u);
    EXPECT_EQ(ChooseLayerPixelFormatMTL(0, 0, true), 80u);
    // Without the Metal device chosen in the shell, wide colour is not
    // supported whatever the surface asks.
    ZeruzDisplaySurfaceMTL s;
    s.srgb = 1;
    s.wideColor = 1;
    EXPECT_EQ(ChooseLayerPixelFormatMTL(&s), 81u);
}

TEST(MetalRenderingSurface, TheSystemSizeRendersIntoTheBackBufferThroughALabelledPurgeableProxy)
{
    g_SurfaceDevice = new MTLDevice();
    // Target size equals system size and there is one sample, so neither a scaled target nor a
    // multisampled texture is needed and both stay null.
    auto s = MakeSurface(g_SurfaceDevice, 16, 8, 16, 8, 1);
    EXPECT_EQ(s->targetColorTexture, nullptr);
    EXPECT_EQ(s->targetAAColorTexture, nullptr);
    for (MTLTexture* proxy : s->drawableProxy)
    {
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->label(), "DrawableProxy");
        // KeepCurrent changes nothing and returns the present state, so this reads that the
        // proxy's contents were already given up. The proxy only stands in until a drawable is
        // taken.
        EXPECT_EQ(proxy->setPurgeableState(MTLPurgeableStateKeepCurrent), MTLPurgeableStateEmpty);
        EXPECT_EQ(proxy->width(), 16u);
        EXPECT_EQ(proxy->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
    }
    EXPECT_EQ(s->layer->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
    RenderSurfaceMetal* color = AsMetal(s->engineColorBuffer);
    EXPECT_EQ(color->texture, s->drawableProxy[0]) << "the engine renders straight into the back buffer";
    EXPECT_EQ(color->pendingLayer, s->layer) << "and waits for the layer's drawable";
    EXPECT_EQ(AsMetal(s->engineDepthBuffer)->texture, s->depthTexture);
    // On a depth surface this field holds the stencil texture; on a colour surface the same field
    // holds the resolve target.
    EXPECT_EQ(AsMetal(s->engineDepthBuffer)->resolvedOrStencilTexture, s->stencilTexture);
    EXPECT_NE(s->systemDepthBuffer->flags & kSurfaceFlagNoStorage, 0u);

    // A smaller rendering size gets a target of its own, not attached.
    auto scaled = MakeSurface(g_SurfaceDevice, 16, 8, 8, 4, 1);
    ASSERT_NE(scaled->targetColorTexture, nullptr);
    EXPECT_EQ(scaled->targetColorTexture->label(), "targetColorRT");
    EXPECT_EQ(AsMetal(scaled->engineColorBuffer)->texture, scaled->targetColorTexture);
    // Rendering into its own target does not touch the back buffer, so there is no drawable to
    // wait for.
    EXPECT_EQ(AsMetal(scaled->engineColorBuffer)->pendingLayer, nullptr);
    // The surfaces go before the test's reference to the device their textures and queues came
    // from.
    s.reset();
    scaled.reset();
    MTLRelease(g_SurfaceDevice);
}

TEST(MetalRenderingSurface, EightSamplesOnADeviceWithFourGiveFourEverywhereAndNoDepthGivesAPlaceholder)
{
    MTLStandInDeviceConfig config;
    // Bit n set means n samples are supported, so the mask is 2 + 4 + 16 = 22: one, two or four.
    // The request for eight below falls to four, and colour, depth and stencil must agree on it to
    // be attached to one pass.
    config.sampleCounts = (1u << 1) | (1u << 2) | (1u << 4);
    g_SurfaceDevice = new MTLDevice(config);
    auto s = MakeSurface(g_SurfaceDevice, 8, 8, 8, 8, 8);
    ASSERT_NE(s->targetAAColorTexture, nullptr);
    EXPECT_EQ(s->targetAAColorTexture->sampleCount(), 4u);
    EXPECT_EQ(s->targetAAColorTexture->label(), "targetAAColorRT");
    ASSERT_NE(s->depthTexture, nullptr);
    EXPECT_EQ(s->depthTexture->sampleCount(), 4u);
    EXPECT_EQ(s->depthTexture->pixelFormat(), MTLPixelFormatDepth32Float);
    EXPECT_EQ(s->stencilTexture->sampleCount(), 4u);
    EXPECT_EQ(s->stencilTexture->pixelFormat(), MTLPixelFormatStencil8);
    RenderSurfaceMetal* color = AsMetal(s->engineColorBuffer);
    EXPECT_EQ(color->texture, s->targetAAColorTexture);
    EXPECT_EQ(color->resolvedOrStencilTexture, s->drawableProxy[0]) << "resolving into the back buffer";

    // The last argument turns depth and stencil off. The engine still gets a depth surface it can
    // bind, but one with no texture and flagged as having no storage.
    auto flat = MakeSurface(g_SurfaceDevice, 8, 8, 8, 8, 1, 1);
    EXPECT_EQ(flat->depthTexture, nullptr);
    EXPECT_EQ(flat->stencilTexture, nullptr);
    EXPECT_EQ(AsMetal(flat->engineDepthBuffer)->texture, nullptr);
    EXPECT_NE(flat->engineDepthBuffer->flags & kSurfaceFlagNoStorage, 0u);
    s.reset();
    flat.reset();
    MTLRelease(g_SurfaceDevice);
}

TEST(MetalRenderingSurface, AFrameTakesOneDrawableAtItsFirstNeedAndNoneWhenNothingTouchesTheBackBuffer)
{
    g_SurfaceDevice = new MTLDevice();
    auto s = MakeSurface(g_SurfaceDevice, 8, 8, 8, 8, 1);
    {
        // Each block is one frame with its own pool, so what is autoreleased during the frame goes
        // before the next one starts.
        MTLAutoreleasePool pool;
        StartFrameRenderingMTL(s.get());
        EXPECT_EQ(s->systemColorTexture, s->drawableProxy[0]);
        MTLTexture* first = GetNextDrawableTexture(s.get());
        ASSERT_NE(first, nullptr);
        CAMetalDrawable* drawable = s->drawable;
        EXPECT_EQ(GetNextDrawableTexture(s.get()), first);
        EXPECT_EQ(s->drawable, drawable) << "one drawable per frame";
        // Taking the drawable does not by itself redirect the engine: this call puts its texture
        // in the engine's colour buffer and clears the pending layer, so the buffer no longer
        // waits.
        AcquireSurfaceDrawable(s.get(), first);
        EXPECT_EQ(AsMetal(s->engineColorBuffer)->texture, first);
        EXPECT_EQ(AsMetal(s->engineColorBuffer)->pendingLayer, nullptr);
        EndFrameRenderingMTL(s.get());
        EXPECT_EQ(s->drawable, nullptr);
        EXPECT_EQ(s->systemColorTexture, nullptr);
    }
    {
        // Nothing touches the back buffer: no drawable, nothing presented.
        MTLAutoreleasePool pool;
        StartFrameRenderingMTL(s.get());
        EXPECT_EQ(AsMetal(s->engineColorBuffer)->texture, s->drawableProxy[0]) << "the frame starts on the proxy again";
        // Both ways to present are tried, and without a drawable neither may leave a command
        // buffer behind.
        PresentMTL(s.get());
        PrepareDisplayPresentMTL(s.get());
        EXPECT_EQ(s->presentCommandBuffer, nullptr);
        EndFrameRenderingMTL(s.get());
        g_SurfaceDevice->waitUntilIdle();
        // The count covers the first frame too: it took a drawable, but ended without
        // PrepareDisplayPresentMTL and so never reached the layer.
        EXPECT_EQ(s->layer->presentedFrameCount(), 0u);
    }
    {
        // The layer has no drawable to give: the proxy stays.
        MTLAutoreleasePool pool;
        // A drawable size of zero makes the layer fail to hand out a drawable, which must read as
        // null and not disturb the frame.
        s->layer->setDrawableSize(0, 0);
        StartFrameRenderingMTL(s.get());
        EXPECT_EQ(GetNextDrawableTexture(s.get()), nullptr);
        EXPECT_EQ(s->systemColorTexture, s->drawableProxy[0]);
        PrepareDisplayPresentMTL(s.get());
        EXPECT_EQ(s->presentCommandBuffer, nullptr);
        EndFrameRenderingMTL(s.get());
    }
    EXPECT_EQ(GetNextDrawableTexture(nullptr), nullptr);
    s.reset();
    MTLRelease(g_SurfaceDevice);
}

TEST(MetalRenderingSurface, AnotherDisplaysPresentReachesItsLayerThroughItsOwnCommandBuffer)
{
    g_SurfaceDevice = new MTLDevice();
    auto s = MakeSurface(g_SurfaceDevice, 4, 4, 4, 4, 1);
    MTLAutoreleasePool pool;
    StartFrameRenderingMTL(s.get());
    ASSERT_NE(GetNextDrawableTexture(s.get()), nullptr);
    // With a drawable taken, this makes the command buffer that presents it; ending the frame then
    // clears the surface's pointer to it.
    PrepareDisplayPresentMTL(s.get());
    ASSERT_NE(s->presentCommandBuffer, nullptr);
    EndFrameRenderingMTL(s.get());
    EXPECT_EQ(s->presentCommandBuffer, nullptr);
    // The present happens as the device works through its queue, so the count and the copied frame
    // are read only once it is idle.
    g_SurfaceDevice->waitUntilIdle();
    EXPECT_EQ(s->layer->presentedFrameCount(), 1u);
    EAGLFrame frame;
    EXPECT_TRUE(CopyPresentedFrameMTL(*s->layer, frame));
    EXPECT_EQ(frame.width, 4);
    // 4 x 4 pixels of 4 bytes each.
    EXPECT_EQ(frame.pixels.size(), 64u);
    s.reset();
    MTLRelease(g_SurfaceDevice);
}

TEST(MetalRenderingSurfaceDeathTest, EndingFrameRenderingWhileTheEngineHoldsACommandBufferStops)
{
    ZERUZ_EXPECT_DEATH(
        {
            g_SurfaceDevice = new MTLDevice();
            MetalPlatformHooks hooks;
            hooks.mainMetalDevice = [] { return g_SurfaceDevice; };
            SetMetalPlatformHooks(hooks);
            std::unique_ptr<GfxDeviceMetal> device(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
            MTLAutoreleasePool pool;
            device->GetCommandContext().EnsureCommandBuffer();
            auto s = MakeSurface(g_SurfaceDevice, 4, 4, 4, 4, 1);
            StartFrameRenderingMTL(s.get());
            GetNextDrawableTexture(s.get());
            PrepareDisplayPresentMTL(s.get());
            EndFrameRenderingMTL(s.get());
        },
        "ZeruzCurrentMTLCommandBuffer\\(\\) == nil");
}

namespace
{
// The engine view on a Metal main display: a new size in layout reaches the
// layer's drawables before the surface is rebuilt for it.
void ViewSizeScenario()
{
    auto controller = MakeMetalStandInController();
    CHECK(ZeruzSelectedRenderingAPI() == apiMetal);
    ZeruzDisplaySurfaceMTL* metal = BuildMainMetalSurface(false);
    CHECK(metal != nullptr && metal->layer != nullptr);
    ZeruzView view(390, 844, 3);
    // Points times scale: 390 x 3 = 1170 and 844 x 3 = 2532.
    CHECK(metal->layer->drawableSize().width == 1170 && metal->layer->drawableSize().height == 2532);
    view.setBounds(844, 390);
    view.layoutSubviews();
    CHECK(view.shouldRecreateView());
    CHECK(metal->layer->drawableSize().width == 2532 && metal->layer->drawableSize().height == 1170);
    // Only the layer has the new size so far; the surface keeps its old one until the view is
    // recreated.
    CHECK(metal->systemWidth != 2532);
    // The test waits for exit code 0. exit does not unwind the stack, so the controller and the
    // view are not destroyed here.
    exit(0);
}
}

TEST(MetalRenderingSurface, TheEngineViewsNewSizeReachesTheLayersDrawablesBeforeTheRebuild)
{
    ZERUZ_EXPECT_EXIT(ViewSizeScenario(), testing::ExitedWithCode(0), "");
}

namespace
{
// Another display's surface, built when the engine first asks for its size,
// starts the main display's frame again on its proxy, unless the main
// display already took its drawable this frame: that one is kept.
void OtherDisplayRebuildScenario()
{
    auto controller = MakeMetalStandInController();
    ZeruzDisplaySurfaceMTL* main = BuildMainMetalSurface(false);
    CHECK(main != nullptr && main->drawableProxy[0] != nullptr);
    DisplayManager* dm = DisplayManager::Instance();
    // At scale 1 points and pixels are the same, so the sizes asked for below are the numbers
    // given here.
    auto screenOf = [](int w, int h) {
        app::ScreenInfo screen;
        screen.widthPoints = w;
        screen.heightPoints = h;
        screen.scale = 1.0f;
        return screen;
    };
    app::ScreenInfo tv = screenOf(64, 36), projector = screenOf(32, 24);
    ui::ConnectScreen(&tv);
    ui::ConnectScreen(&projector);
    // Connecting a screen makes its display but not the surface, which waits for the first size
    // query.
    CHECK(dm->display(&tv) != nullptr && dm->display(&tv)->surface() == nullptr);

    MTLAutoreleasePool pool;
    // Ending the frame empties the main display's system texture, so that a restart shows as the
    // proxy coming back.
    EndFrameRenderingMTL(main);
    CHECK(main->systemColorTexture == nullptr);
    int width = -1, height = -1;
    // Besides returning the size, the query builds the surface, and that in turn restarts the main
    // display's frame.
    GetDisplaySystemSize(&tv, &width, &height);
    CHECK(width == 64 && height == 36);
    CHECK(dm->display(&tv)->surface() != nullptr && dm->display(&tv)->surface()->api == apiMetal);
    CHECK(main->systemColorTexture == main->drawableProxy[0]);
    CHECK(AsMetal(main->engineColorBuffer)->texture == main->drawableProxy[0]);

    // Drawing has begun on the main display: its drawable stays.
    MTLTexture* drawn = GetNextDrawableTexture(main);
    CHECK(drawn != nullptr);
    CAMetalDrawable* drawable = main->drawable;
    // The rendering size query builds a surface just as the system size query does, but now the
    // main display holds a drawable, and restarting would lose what was drawn into it.
    GetDisplayRenderingSize(&projector, &width, &height);
    CHECK(width == 32 && height == 24);
    CHECK(main->drawable == drawable && main->systemColorTexture == drawn);

    // A display that has its surface builds nothing and restarts nothing.
    EndFrameRenderingMTL(main);
    // The main texture is null again after the end of frame, so it would turn into the proxy if
    // this second query restarted anything.
    GetDisplaySystemSize(&tv, &width, &height);
    CHECK(main->systemColorTexture == nullptr);
    exit(0);
}
}

TEST(MetalRenderingSurface, AnotherDisplaysNewSurfaceRestartsTheMainFrameUnlessItsDrawableIsTaken)
{
    // The scenario ends in exit and connects screens to the shared display manager, so it has to
    // run in a process of its own, apart from the other tests.
    ZERUZ_EXPECT_EXIT(OtherDisplayRebuildScenario(), testing::ExitedWithCode(0), "");
}
