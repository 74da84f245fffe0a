// Splash frames through the GLES device on Mesa's software rasteriser,
// directly and recorded for the render thread: the same GL calls, one clear
// of the splash colour per frame, and the cleared pixel's bytes.
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Renders the same splash frames twice per colour space, directly on the GLES device and through a
// threaded client, and compares the recorded GL calls and the resulting pixel. The environment
// registers classes once for the process, and the fixture installs hooks, clock, screen and
// settings for the test. RunSplashFrames then builds a context, a device and an 8x8 back buffer,
// and takes them down again. The hooks and clock read globals that the run sets, and the player
// settings are handled only as an Object pointer through the functions declared here.
Object* InstallSplashGlesPlayerSettings();
void SetSplashGlesColorSpace(Object* settings, int colorSpace);
void RemoveSplashGlesPlayerSettings(Object* settings);
void RegisterSplashGlesPlayerSettingsClass();

namespace
{
class SplashGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Classes are registered before the object model is initialised, and TearDown undoes the
        // two ends in reverse order.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterSplashGlesPlayerSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Initialising this constant registers the environment before the tests run. GoogleTest takes
// ownership, so it is not deleted here.
const testing::Environment* const s_SplashGlesEnvironment = testing::AddGlobalTestEnvironment(new SplashGlesEnvironment);

constexpr int kSplashGlesSize = 8;

// Read by the context hook, so it must be set before the device is created.
std::shared_ptr<EAGLContext> g_SplashGlesContext;
double g_SplashGlesNow = 0;

std::shared_ptr<EAGLContext> SplashGlesContext()
{
    return g_SplashGlesContext;
}
int SplashGlesAPI()
{
    return 3;
}
bool SplashGlesConsole(int, const char*, va_list)
{
    return false;
}
double SplashGlesNow()
{
    return g_SplashGlesNow;
}

// Matches the size of the renderbuffer that serves as the back buffer.
class SplashGlesScreen : public ScreenManager
{
public:
    int GetWidth() const override { return kSplashGlesSize; }
    int GetHeight() const override { return kSplashGlesSize; }
};

struct SplashGlesRun
{
    std::vector<std::string> calls;
    uint32_t pixel = 0;
    // Stays false on an early return, so a run without a context or device fails the test's
    // assertion.
    bool ok = false;
};

// `frames` splash frames a tenth of a second apart, each begun and ended as
// the player's frame does, then the back buffer's first pixel.
SplashGlesRun RunSplashFrames(bool threaded, int frames)
{
    SplashGlesRun out;
    g_SplashGlesContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    if (g_SplashGlesContext == nullptr)
        return out;
    // The calls of device creation are not kept; the list that is compared comes from the second
    // recording below.
    StartGLESCallRecording();
    auto* real = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    StopGLESCallRecording();
    if (real == nullptr)
        return out;
    GlesFunctionTable& gl = real->GetFunctionTable();
    GLuint display = 0;
    // There is no window, so a plain RGBA8 renderbuffer takes the place of the display's colour
    // surface.
    gl.glGenRenderbuffers(1, &display);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, display);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSplashGlesSize, kSplashGlesSize);
    GlesDisplaySurfaceDesc size;
    size.width = size.height = size.scaledWidth = size.scaledHeight = kSplashGlesSize;
    RenderSurfaceGLES* backColor = WrapDisplaySurface(*real, nullptr, true, 2, TextureID(), display, GL_RGBA8, 0, size);
    // The depth surface is a dummy with no GL name or storage behind it.
    RenderSurfaceGLES* backDepth = WrapDisplaySurface(*real, nullptr, false, 2, TextureID(), 0, 0, kGlesSurfaceDummy, size);

    GfxDevice* device = real;
    GfxDeviceClient* client = nullptr;
    if (threaded)
    {
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(real, kGfxThreadingModeThreaded, false));
        client->SetRealBackBufferSurfaces(backColor, backDepth);
        device = client;
        // This hand-over takes place before recording starts, so it is not part of the compared
        // calls.
        client->AcquireThreadOwnership();
        client->ReleaseThreadOwnership();
    }
    else
        real->SetBackBufferColorDepthSurface(backColor, backDepth);
    SetGfxDevice(device);

    StartGLESCallRecording();
    for (int i = 0; i < frames; ++i)
    {
        // Five frames run from 10.0 to 10.4 seconds. A set clock gives both runs identical times,
        // whatever the real speed.
        g_SplashGlesNow = 10.0 + 0.1 * i;
        device->BeginFrame();
        Splash::SplashScreen::Render();
        device->EndFrame();
    }
    // This thread needs the device back before it stops recording and makes GL calls of its own.
    // The direct run does a release and acquire too, because the two call lists have to match.
    if (client != nullptr)
        client->AcquireThreadOwnership();
    else
    {
        real->ReleaseThreadOwnership();
        real->AcquireThreadOwnership();
    }
    // Recording ends before the read-back, which keeps glReadPixels and its binds out of the list.
    out.calls = StopGLESCallRecording();

    BindGlFramebuffer(gl, 1, real->GetFramebufferCache()->GetDefaultFramebuffer());
    // Four bytes, red first, fill the integer; on a little-endian machine red is the lowest byte,
    // as SplashPixelBytes expects.
    gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &out.pixel);
    out.ok = gl.glGetError() == GL_NO_ERROR;
    BindGlFramebuffer(gl, 1, GlesNamePair{0, GetCurrentContextHandle()});
    if (client != nullptr)
    {
        // Ownership goes back before the render thread is detached; the clean-up below then works
        // on the real device from this thread.
        client->ReleaseThreadOwnership();
        client->DetachRenderThread();
    }
    // The device must let go of the surfaces before they are freed.
    real->SetBackBufferColorDepthSurface(nullptr, nullptr);
    for (RenderSurfaceGLES* s : {backColor, backDepth})
    {
        delete s->sharedCount;
        real->DeallocRenderSurface(s);
    }
    // The renderbuffer was generated in this function, so it is deleted here while the context
    // still exists.
    gl.glDeleteRenderbuffers(1, &display);
    SetGfxDevice(nullptr);
    if (client != nullptr)
        delete client;
    else
        delete real;
    // The context goes last, after the device that issued calls on it.
    SetCurrentEAGLContext(nullptr);
    g_SplashGlesContext.reset();
    return out;
}

// The GL buffer pool polls its frame fences at each frame end; whether one
// has signalled yet depends on how far the rasteriser got, so the polls and
// the deletions they lead to are left out when two runs are compared.
std::vector<std::string> WithoutFencePolls(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    // With position 0, rfind can match only at the start of the string, so this is a prefix test.
    // The remaining calls keep their order.
    for (const std::string& call : calls)
        if (call.rfind("glClientWaitSync(", 0) != 0 && call.rfind("glDeleteSync(", 0) != 0)
            out.push_back(call);
    return out;
}

// Packs the colour with red lowest and full alpha: 35, 31, 32 gives 0xFF201F23.
uint32_t SplashPixelBytes(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 | 0xFF000000u;
}

class SplashGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        GlesPlatformHooks hooks;
        // Hooks are in place before a run creates its device.
        hooks.eaglContext = &SplashGlesContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &SplashGlesAPI;
        SetGfxDeviceShellHooks(shell);
        SetConsolePrintCallback(&SplashGlesConsole);
        m_Settings = InstallSplashGlesPlayerSettings();
        ASSERT_NE(m_Settings, nullptr);
        SetScreenManager(&m_Screen);
        SetTimeManagerClock(&SplashGlesNow);
    }
    void TearDown() override
    {
        // Drops the splash state, then the clock, the screen manager and the settings, so that no
        // global still points at members of this fixture.
        Splash::SplashScreen::ResetForTests();
        SetTimeManagerClock(nullptr);
        SetScreenManager(nullptr);
        RemoveSplashGlesPlayerSettings(m_Settings);
        SetConsolePrintCallback(nullptr);
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    }
    Object* m_Settings = nullptr;
    SplashGlesScreen m_Screen;
};

TEST_F(SplashGles, TheRenderThreadMakesTheSameCallsAndOneSplashClearPerFrame)
{
    // Colour space 0 clears with the bytes divided by 255: 35 / 255 is 0.137255. In colour space 1
    // the cleared values times 255 are about 4.29, 3.49 and 3.68, which round to 4, 3 and 4.
    const struct
    {
        int colorSpace;
        const char* clearColor;  // as the recorder prints it
        uint32_t pixel;
    } cases[] = {
        {0, "glClearColor(0.137255, 0.121569, 0.12549, 1)", SplashPixelBytes(35, 31, 32)},
        // Linear: the linearised colour's bytes land in the plain RGBA8 buffer.
        {1, "glClearColor(0.0168074, 0.0137021, 0.0144438, 1)", SplashPixelBytes(4, 3, 4)},
    };
    const int frames = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        SetSplashGlesColorSpace(m_Settings, c.colorSpace);
        // Both runs must start from the same splash state; otherwise the second would carry on
        // where the first stopped.
        Splash::SplashScreen::ResetForTests();
        const SplashGlesRun direct = RunSplashFrames(false, frames);
        Splash::SplashScreen::ResetForTests();
        const SplashGlesRun threaded = RunSplashFrames(true, frames);
        // Checked before the comparison, since two failed runs would have equal, empty call lists.
        ASSERT_TRUE(direct.ok);
        ASSERT_TRUE(threaded.ok);
        EXPECT_EQ(WithoutFencePolls(threaded.calls), WithoutFencePolls(direct.calls));
        // Counting the direct run is enough, as the threaded list has just been compared with it.
        // Five frames must give five splash clears and no other clear colour.
        size_t clears = 0, otherClears = 0;
        for (const std::string& call : direct.calls)
            if (call == c.clearColor)
                ++clears;
            else if (call.rfind("glClearColor(", 0) == 0)
                ++otherClears;
        EXPECT_EQ(clears, static_cast<size_t>(frames)) << testing::PrintToString(direct.calls);
        EXPECT_EQ(otherClears, 0u);
        EXPECT_EQ(direct.pixel, c.pixel) << std::hex << direct.pixel;
        EXPECT_EQ(threaded.pixel, c.pixel) << std::hex << threaded.pixel;
    }
}
} // namespace
