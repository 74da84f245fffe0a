// A super size 3 screen capture on the GLES device over llvmpipe (nine
// renders of display 0 at sub-pixel offsets, read back and interleaved, the
// textures' biases and the cameras put back) beside nine plain renders and
// read-backs of the same scene: two split-screen cameras clearing a
// 1334 x 750 back buffer, over 32 mip-mapped textures.  Both end with the
// device finishing its work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Modules/ScreenCapture/Public/ScreenCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

// Measures the engine's enlarged capture against the least rendering and reading it could get by
// with, in one shared scene. The first benchmark to call Bench() builds that scene on a Mesa GLES
// device, outside any timed loop, and the other reuses it as it was left. Construction can stop
// early, so both benchmarks test ready before touching the device. Each timed pass ends in
// glFinish, which makes queued GL work count in the pass that issued it. main destroys the scene
// itself before it returns.
void RegisterTexture2DClass();

namespace
{
constexpr int kWidth = 1334, kHeight = 750;

class BenchScreen : public ScreenManager
{
public:
    int GetWidth() const override { return kWidth; }
    int GetHeight() const override { return kHeight; }
};

struct SuperSizeBench
{
    MesaGfxDevice gles;
    // Borrowed from gles, which creates it; null until Create has run, and still null if no device
    // came up.
    GfxDeviceGLES* device = nullptr;
    BenchScreen screen;
    RenderTexture* backBuffer = nullptr;
    // Set by the constructor's last statement alone, so each early return leaves it false and the
    // benchmarks skip with an error instead of using a half-built scene.
    bool ready = false;

    SuperSizeBench()
    {
        // The class registrations come before InitializeObjectModel, and the device only after it,
        // because the objects made further down need both their types and a device.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterTexture2DClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        if (!IsEGLAvailable())
            return;
        gles.Create();
        device = gles.Device();
        if (device == nullptr)
            return;
        CreateRenderSurfaceRegistry();
        InstallCameraRenderTextureHooks();
        SetScreenManager(&screen);
        // The screen: a target the device takes for its back buffer.
        backBuffer = RenderTexture::CreateFromCode(kMemBaseObject);
        backBuffer->AwakeFromLoad(4);
        backBuffer->SetWidth(kWidth);
        backBuffer->SetHeight(kHeight);
        if (!backBuffer->Create())
            return;
        // The surfaces exist only once Create has succeeded, hence the check before this call.
        device->SetBackBufferColorDepthSurface(backBuffer->GetColorSurface(), backBuffer->GetDepthSurface());
        const GfxColor colours[2] = {GfxColor(0.2f, 0.4f, 0.6f, 1.0f), GfxColor(0.8f, 0.2f, 0.2f, 1.0f)};
        for (int i = 0; i < 2; ++i)
        {
            // Camera 0 gets x 0 and camera 1 gets x 0.5, each half the width: 667 of the 1334
            // pixels. Together they cover the screen without overlapping, and their depths 0 and 1
            // keep them distinct in order.
            GameObject* go = CreateGameObjectWithHideFlags(i == 0 ? "Left" : "Right", true, 0, {"Transform", "Camera"});
            Camera* camera = go->QueryComponent<Camera>();
            CameraRectField rect;
            rect.x = 0.5f * float(i);
            rect.width = 0.5f;
            camera->SetNormalizedViewportRect(rect);
            camera->SetClearFlags(2);
            camera->SetBackgroundColor(colours[i]);
            camera->SetDepth(float(i));
        }
        for (int i = 0; i < 32; ++i)
        {
            Texture2D* t = Texture2D::CreateFromCode(0, kMemBaseObject);
            // A full mip chain for 64 x 64 is seven levels: 64, 32, 16, 8, 4, 2, 1. The scene
            // draws nothing with these textures; they are there for the capture's bias changes to
            // work on.
            t->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, 7);
        }
        ready = true;
    }
    void Finish() { device->GetFunctionTable().glFinish(); }
};

std::unique_ptr<SuperSizeBench> g_Bench;

SuperSizeBench& Bench()
{
    // A failed construction is kept too, so the second benchmark sees ready as false and does not
    // try again.
    if (!g_Bench)
        g_Bench = std::make_unique<SuperSizeBench>();
    return *g_Bench;
}

void BM_SuperSizeThreeCapture(benchmark::State& state)
{
    SuperSizeBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device over Mesa");
        return;
    }
    for (auto _ : state)
    {
        // Super size 3 means 3 x 3 = 9 renders, giving 4002 x 2250 pixels. The result is a new
        // image for each pass, freed at the end of the pass, so its allocation is part of the
        // time.
        std::unique_ptr<Image> image(CaptureScreenToImage(*b.device, 3, 1));
        if (image == nullptr)
        {
            state.SkipWithError("the capture failed");
            break;
        }
        b.Finish();
        benchmark::DoNotOptimize(image->GetImageData());
    }
}

// The peer: the same nine renders, each read back into a screen-sized image.
void BM_NinePlainRendersAndReadBacks(benchmark::State& state)
{
    SuperSizeBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device over Mesa");
        return;
    }
    // Allocated once and overwritten by all nine read-backs, so the peer pays for no allocation or
    // interleaving inside the loop.
    Image sub(kWidth, kHeight, kTexFormatRGBA32);
    for (auto _ : state)
    {
        for (int i = 0; i < 9; ++i)
        {
            RenderDisplay(0);
            if (!b.device->ReadbackImage(sub, 0, 0, kWidth, kHeight, 0, 0))
            {
                state.SkipWithError("the read-back failed");
                break;
            }
        }
        b.Finish();
        benchmark::DoNotOptimize(sub.GetImageData());
    }
}

// Wall time is needed because llvmpipe rasterizes on threads of its own, whose work the benchmark
// thread's CPU time would leave out.
BENCHMARK(BM_SuperSizeThreeCapture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NinePlainRendersAndReadBacks)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The device goes while this thread's context slot still exists.
    g_Bench.reset();
    return 0;
}
