// The GLES device as the engine drives it, on a real ES 3 context of Mesa's
// software rasteriser: creation, the frame, render state with the fewest GL
// calls, textures and render targets.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"
#include "ScriptedDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using CallList = std::vector<std::string>;

// The context the hooks below hand to the device. The fixture makes a new one for each test, and a
// test that sets it to null imitates a shell with no context to give.
std::shared_ptr<EAGLContext> g_DeviceTestContext;
// Read through the selectedRenderingAPI hook, so a test that wants another value sets it before it
// creates the device.
int g_DeviceTestAPI = 3;
std::vector<std::string> g_DeviceTestConsole;

// Serves as a plain function pointer in the platform hooks, which is why the context lives in a
// global and not in the fixture. It returns a shared pointer, so a caller that keeps the result
// also keeps the context alive.
std::shared_ptr<EAGLContext> DeviceTestContext()
{
    return g_DeviceTestContext;
}
int DeviceTestAPI()
{
    return g_DeviceTestAPI;
}
// Collects each printed line as finished text, so tests can search the log by prefix or substring.
bool DeviceTestConsole(int, const char* format, va_list args)
{
    char text[1024];
    // vsnprintf writes at most 1023 characters and the terminator, so a longer message is cut
    // short and does not overrun the buffer.
    std::vsnprintf(text, sizeof(text), format, args);
    g_DeviceTestConsole.push_back(text);
    return false;
}

// Keeps the order and the duplicates of the matching calls, so a result can be compared as a whole
// list or counted. The prefix may include arguments: "glEnable(3042)" picks out one capability,
// while "glViewport" takes every call whose text starts so.
CallList OnlyCalls(const CallList& calls, const std::string& prefix)
{
    CallList out;
    // rfind with start position 0 can match at the beginning only, which makes it a starts-with
    // test.
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// Each test gets its own fixture object with a new context and no device yet. A test calls Create,
// or makes a device itself and stores it in m_Device, so that TearDown can delete it even when an
// assertion ends the test early.
class GlesDevice : public ::testing::Test
{
protected:
    // The hooks are in place before any device exists, because creation asks them for the context
    // and the API. A failed assertion here makes gtest skip the test body but still run TearDown,
    // which therefore has to cope with a null device.
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        g_DeviceTestContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(g_DeviceTestContext, nullptr);
        GlesPlatformHooks hooks;
        hooks.eaglContext = &DeviceTestContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &DeviceTestAPI;
        SetGfxDeviceShellHooks(shell);
        g_DeviceTestAPI = 3;
        // The log is a global that outlives a test, so lines from an earlier one are dropped here.
        g_DeviceTestConsole.clear();
        SetConsolePrintCallback(&DeviceTestConsole);
    }
    // Takes things down in the reverse order of their dependence: surfaces need the device, the
    // device needs its context, and the hooks stay until the device is gone. m_Surfaces is filled
    // through the device alone, so with no device the first loop has nothing to do.
    void TearDown() override
    {
        for (RenderSurfaceBase* s : m_Surfaces)
            m_Device->DestroyRenderSurface(&s);
        // A test that leaves on a failed assertion between Record and Calls would otherwise carry
        // its recording into the next test.
        if (IsGLESCallRecording())
            StopGLESCallRecording();
        // Deleting null does nothing, so tests that already deleted their device set m_Device to
        // null and end here without a second delete.
        delete m_Device;
        m_Device = nullptr;
        SetConsolePrintCallback(nullptr);
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        // The context is made non-current before the fixture gives up its reference to it.
        SetCurrentEAGLContext(nullptr);
        g_DeviceTestContext.reset();
    }

    // Loaded while recording, so every entry point notes its calls.
    GfxDeviceGLES* Create(int renderer)
    {
        StartGLESCallRecording();
        // A null result stays null through the cast, so callers assert on the returned pointer
        // before they use the device.
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(renderer));
        // The returned list is dropped on purpose: the calls made during creation are no part of
        // what a test measures later.
        StopGLESCallRecording();
        return m_Device;
    }
    // Record and Calls form a pair. Calls ends the recording as well as returning it, so each
    // further measurement needs a Record of its own.
    void Record() { StartGLESCallRecording(); }
    CallList Calls() { return StopGLESCallRecording(); }

    // Makes a colour surface under a new texture ID and notes it in m_Surfaces, which hands its
    // destruction to TearDown. Tests must not destroy the result themselves.
    RenderSurfaceBase* ColorTarget(int width, int height, int samples = 1)
    {
        RenderSurfaceBase* s =
            m_Device->CreateRenderColorSurface(AllocateTextureID(), width, height, samples, 1, 2, 8, 0);
        m_Surfaces.push_back(s);
        return s;
    }
    // Describes one colour target with an optional depth surface and leaves the flags at their
    // defaults. Tests that need the targets bound at once add flag 0x10 to the result.
    static RenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.depthSlice = -1;
        return setup;
    }
    // Reads one pixel through the framebuffer the cache holds for the surface. GL writes the bytes
    // in the order R, G, B, A, so on a little-endian machine opaque red reads as 0xFF0000FF and
    // opaque green as 0xFF00FF00.
    uint32_t Pixel(RenderSurfaceBase* surface, int x, int y)
    {
        GlesFramebufferCache* cache = m_Device->GetFramebufferCache();
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        BindGlFramebuffer(gl, 1, cache->GetColorFramebuffer(surface));
        uint32_t pixel = 0;
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

    GfxDeviceGLES* m_Device = nullptr;
    // Surfaces made by ColorTarget. Wrapped display surfaces are not listed here, and the tests
    // that make them free them by hand.
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

// Renderer 8 gives level 1 with either API tried, and renderer 17 gives 12. For renderer 11 the
// API decides: 3 gives level 2, 2 gives level 1 and 0 gives level 4.
TEST_F(GlesDevice, RendererTypeAndShellApiGiveTheRequestedLevel)
{
    struct Case
    {
        int renderer, api, level;
    } cases[] = {{8, 3, 1}, {8, 0, 1}, {17, 3, 12}, {11, 3, 2}, {11, 2, 1}, {11, 0, 4}};
    for (const Case& c : cases)
    {
        // Has to come before Create, which turns the renderer and the hook's answer into the
        // requested level.
        g_DeviceTestAPI = c.api;
        ASSERT_NE(Create(c.renderer), nullptr) << c.renderer;
        EXPECT_EQ(m_Device->GetRequestedLevel(), c.level) << "renderer " << c.renderer << " api " << c.api;
        // One device is gone before the next is made, and the cleared pointer keeps TearDown from
        // deleting it again should the next Create fail.
        delete m_Device;
        m_Device = nullptr;
    }
    // The hook now answers with an empty pointer, and creation must report that by returning null
    // instead of a device with no context.
    g_DeviceTestContext = nullptr;
    EXPECT_EQ(CreateGfxDeviceGLES(11), nullptr) << "no shell context: no device";
}

// Calls Init with a level directly, skipping the step from renderer to level, and checks the way
// back: level 1 reports renderer 8, level 3 reports 11 and level 7 reports 17.
TEST_F(GlesDevice, LevelGivesRendererAndItsLogLine)
{
    struct Case
    {
        int level, renderer;
        const char* kind;
    } cases[] = {{1, 8, " ES "}, {3, 11, " ES "}, {7, 17, " "}};
    for (const Case& c : cases)
    {
        // Without this, a line logged for the previous level could satisfy the checks of this one.
        g_DeviceTestConsole.clear();
        m_Device = new GfxDeviceGLES();
        ASSERT_TRUE(m_Device->Init(c.level));
        EXPECT_EQ(m_Device->GetRenderer(), c.renderer);
        std::string line;
        for (const std::string& t : g_DeviceTestConsole)
            if (t.rfind("OPENGL LOG: Creating", 0) == 0)
                line = t;
        const std::string expected = std::string("OPENGL LOG: Creating OpenGL") + c.kind;
        // rfind from position 0 returns 0 when the line starts with the expected text and npos
        // otherwise. An empty line, meaning that nothing was logged, fails as well.
        EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        // The name is looked up from the level the device ended with, not from c.level, because
        // Init can settle on a lower level than the one asked for.
        EXPECT_NE(line.find(std::string("; Context level ") + GetGlLevelName(m_Device->GetLevel())), std::string::npos)
            << line;
        delete m_Device;
        m_Device = nullptr;
    }
}

// Events in the order they arrive. A global holds them because the listener is a plain function
// with no user data.
std::vector<int> g_DeviceTestEvents;
void RecordDeviceTestEvent(int eventType)
{
    g_DeviceTestEvents.push_back(eventType);
}

// The engine's device-event listeners and plug-ins hear an initialised
// device with its renderer type, and its shutdown while its context is
// still current.
TEST_F(GlesDevice, InitAndDestructionTellTheDeviceEventListenersAndPlugins)
{
    struct Case
    {
        int level, renderer;
    } cases[] = {{1, 8}, {3, 11}, {7, 17}};
    AddGfxDeviceEventListener(&RecordDeviceTestEvent);
    for (const Case& c : cases)
    {
        // Cleared for each level, so the exact lists below speak of a single device: first the
        // initialise event alone, then the same event followed by the shutdown.
        g_DeviceTestEvents.clear();
        m_Device = new GfxDeviceGLES();
        ASSERT_TRUE(m_Device->Init(c.level));
        EXPECT_EQ(g_DeviceTestEvents, std::vector<int>{kGfxDeviceEventInitialize}) << "level " << c.level;
        // The type is read while the device is alive, since plug-ins are meant to see the renderer
        // of the current device: 8, 11 or 17.
        EXPECT_EQ(GetCurrentPluginRendererType(), c.renderer) << "level " << c.level;
        delete m_Device;
        m_Device = nullptr;
        // Comparing the whole list checks order and number at once: a second initialise event or a
        // shutdown sent twice would fail as surely as a missing one.
        EXPECT_EQ(g_DeviceTestEvents, (std::vector<int>{kGfxDeviceEventInitialize, kGfxDeviceEventShutdown}))
            << "level " << c.level;
    }
    RemoveGfxDeviceEventListener(&RecordDeviceTestEvent);
    g_DeviceTestEvents.clear();
    m_Device = new GfxDeviceGLES();
    delete m_Device;
    m_Device = nullptr;
    EXPECT_TRUE(g_DeviceTestEvents.empty()) << "a device never initialised announces nothing";
}

// Needs no device or context, as the names depend on the level and the command line alone. Level 0
// has no version in its name and keeps the same text with the option set.
TEST(GlesLevelNames, ForceClampedNamesTheLevelWithoutExtensions)
{
    EXPECT_STREQ(GetGlLevelName(2), " <OpenGL ES 3.0>");
    EXPECT_STREQ(GetGlLevelName(0), " <OpenGL>");
    // The option holds from here to the end of the scope, so the two checks above see the plain
    // command line and the three below see the clamped one.
    ScopedCommandLine line({"-force-clamped"});
    EXPECT_STREQ(GetGlLevelName(2), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(GetGlLevelName(12), " <OpenGL 4.5 (no extensions)>");
    EXPECT_STREQ(GetGlLevelName(0), " <OpenGL>");
}

// A 3.0 driver: the query entries answer it, and the ES 3.1 texture-buffer
// entry exists through its extension.
ScriptedDriver* g_LoweredDriver = nullptr;
// Resolves the three query entries and glTexBufferEXT and answers null for every other name. A
// table that ends up with a glTexBuffer can therefore have got it through the extension's name
// alone.
void* LoweredDriverResolve(const char* name, bool)
{
    const std::string n = name;
    if (n == "glGetString")
        return reinterpret_cast<void*>(&ScriptedDriver::GetString);
    if (n == "glGetIntegerv")
        return reinterpret_cast<void*>(&ScriptedDriver::GetIntegerv);
    if (n == "glGetStringi")
        return reinterpret_cast<void*>(&ScriptedDriver::GetStringi);
    return n == "glTexBufferEXT" ? ScriptedDriver::Address(n) : nullptr;
}

// Asks for levels 3 and 4 from a driver that reports ES 3.0. The entry points must follow the
// level asked for, while the caps and the translation tables must follow the level that was
// reached.
TEST(GlesFunctionTableInit, LoweredLevelBuildsTheTranslationForTheLowerLevel)
{
    ScriptedDriver d;
    g_LoweredDriver = &d;
    SetGlProcResolver(&LoweredDriverResolve);
    d.version = "OpenGL ES 3.0 Scripted";
    d.integers[GL_MAJOR_VERSION] = 3;
    d.integers[GL_MINOR_VERSION] = 0;
    d.indexedExtensions = {"GL_EXT_texture_buffer"};
    // Init writes what it finds into the global caps, so they are copied here and put back at the
    // end for the tests that follow.
    const GraphicsCaps saved = GetGraphicsCaps();
    // ES 3.1 and the extension pack both come down to ES 3.0.
    for (int requested : {3, 4})
    {
        GlesFunctionTable table;
        // Init takes the level by reference and lowers it in place, so a copy is passed and the
        // loop variable keeps the level asked for.
        int level = requested;
        table.Init(nullptr, level);
        EXPECT_EQ(level, 2);
        EXPECT_EQ(GetGraphicsCaps().gles.level, 2);
        EXPECT_NE(table.glTexBuffer, nullptr) << "entry points are loaded for the requested level";
        // Two reference tables built from the same caps, one for level 2 and one for the requested
        // level. The device's table must equal the first.
        GlesTranslation lowered, requestedTables;
        lowered.Init(GetGraphicsCaps(), 2);
        requestedTables.Init(GetGraphicsCaps(), requested);
        ASSERT_NE(table.translation, nullptr);
        // Shows whether the comparison can tell the two levels apart. For level 3 the label kinds
        // equal those of level 2, so it stays false; for level 4 at least one differs, and a
        // translation built for the wrong level would be noticed.
        bool differsFromRequested = false;
        for (int i = 0; i < GlesTranslation::kLabelKindCount; ++i)
        {
            EXPECT_EQ(table.translation->labelKinds[i], lowered.labelKinds[i]) << requested << ": " << i;
            differsFromRequested |= table.translation->labelKinds[i] != requestedTables.labelKinds[i];
        }
        // The extension pack names debug objects its own way.
        EXPECT_EQ(differsFromRequested, requested == 4);
        for (uint32_t target : table.textureCache.targets)
            EXPECT_EQ(target, static_cast<uint32_t>(GL_TEXTURE_2D));
    }
    GetGraphicsCaps() = saved;
    g_LoweredDriver = nullptr;
}

// Checks the depth state field by field against the known baseline that InvalidateState leaves
// behind. State already in force must cost no GL call.
TEST_F(GlesDevice, InvalidatedDepthStateIssuesOnlyTheFieldsThatDiffer)
{
    ASSERT_NE(Create(11), nullptr);
    m_Device->InvalidateState();
    EXPECT_EQ(m_Device->GetState().depth, m_Device->GetState().defaultDepth);
    GfxDepthState writes;
    // This state differs from the baseline in the write mask alone. Compare function 0 asks for
    // nothing new after the reset, so a single glDepthMask is expected.
    writes.depthWrite = true;
    writes.depthFunc = 0;
    Record();
    m_Device->SetDepthState(m_Device->CreateDepthState(writes));
    EXPECT_EQ(Calls(), (CallList{"glDepthMask(1)"}));
    GfxDepthState less = writes;
    less.depthFunc = 2;
    Record();
    // The state is set twice but one call is expected. The first set changes the compare to 513,
    // which is GL_LESS, and leaves the mask alone; the second finds nothing to change.
    m_Device->SetDepthState(m_Device->CreateDepthState(less));
    m_Device->SetDepthState(m_Device->CreateDepthState(less));
    EXPECT_EQ(Calls(), (CallList{"glDepthFunc(513)"}));
}

// The device skips state it believes to be set, so after foreign GL code it must force its
// baseline out and forget the old state. The test makes the device's belief wrong and then checks
// that blending really comes back.
TEST_F(GlesDevice, NativePluginEventEndsWithTheBaselineForced)
{
    ASSERT_NE(Create(11), nullptr);
    GfxBlendState blended;
    blended.rt[0].srcBlend = 5;
    blended.rt[0].dstBlend = 10;
    DeviceBlendState* handle = m_Device->CreateBlendState(blended);
    // From here on the device takes blending with these factors to be in force.
    m_Device->SetBlendState(handle);
    // A plug-in changes GL behind the device's back.
    m_Device->GetFunctionTable().glDisable(GL_BLEND);
    Record();
    m_Device->AfterNativePluginEvent();
    const CallList calls = Calls();
    // 519 is GL_ALWAYS. The call has to appear although the device had no reason to think the
    // compare had changed.
    EXPECT_FALSE(OnlyCalls(calls, "glDepthFunc(519)").empty()) << "the baseline compare";
    // The factors 1, 0 are GL_ONE and GL_ZERO for both colour and alpha, which replaces the
    // destination with the source.
    EXPECT_FALSE(OnlyCalls(calls, "glBlendFuncSeparate(1, 0, 1, 0)").empty());
    EXPECT_EQ(m_Device->GetState().depth, m_Device->GetState().defaultDepth);
    Record();
    m_Device->SetBlendState(handle);
    // 3042 is GL_BLEND. Had the device kept its old record, this same handle would look already
    // applied and blending would stay off.
    EXPECT_EQ(OnlyCalls(Calls(), "glEnable(3042)").size(), 1u) << "blending is re-issued after the reset";
}

// Presenting is counted by the device but put on screen by somebody else, so it must leave GL
// alone.
TEST_F(GlesDevice, PresentMakesNoGlCall)
{
    ASSERT_NE(Create(11), nullptr);
    // The count is shared by all devices of the process, so the test compares with the value
    // before and not with a fixed number.
    const unsigned long long before = GfxDevicePresentCount();
    Record();
    m_Device->PresentFrame();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GfxDevicePresentCount(), before + 1);
}

// A buffer a draw read is released while the GPU may still read it; the
// device's frame ends give it back to the pool once the GPU has finished
// that frame, and not before.
TEST_F(GlesDevice, FrameEndsRecycleBuffersOnceTheGpuFinishedThem)
{
    ASSERT_NE(Create(11), nullptr);
    // The manager is looked up after the device has been created and is the one that the device's
    // frame ends work on.
    GlesBufferManager* manager = FindGlesBufferManager();
    ASSERT_NE(manager, nullptr);
    DataBufferGLES* buffer = AcquireDataBuffer(*manager, 256, 8, false);
    const uint8_t contents[256] = {7};
    buffer->UploadRange(0, sizeof(contents), contents);
    m_Device->BeginFrame();
    // Stands in for a draw: the buffer is marked as read by the GPU in the current frame, with no
    // GL draw needed.
    buffer->MarkUsedByGpu();
    // Releasing a buffer that is in use must not put it up for reuse, or new contents could
    // overwrite data the GPU is still reading. It waits in the pending list instead.
    ReleaseDataBuffer(buffer);
    ASSERT_TRUE(buffer->IsInUse());
    m_Device->EndFrame();
    // Nothing says the GPU is done with the frame that read it.
    EXPECT_TRUE(buffer->IsInUse());
    EXPECT_NE(std::find(manager->pending.begin(), manager->pending.end(), buffer), manager->pending.end());
    // Waits for the GPU, but that alone does not recycle the buffer. The next frame end is what
    // looks at the finished frames and moves the buffer out of the pending list.
    m_Device->FinishCommands();
    m_Device->BeginFrame();
    m_Device->EndFrame();
    EXPECT_FALSE(buffer->IsInUse());
    EXPECT_EQ(std::find(manager->pending.begin(), manager->pending.end(), buffer), manager->pending.end());
    // The next request of its size takes it again instead of a new GL buffer.
    const uint32_t name = buffer->name;
    DataBufferGLES* again = AcquireDataBuffer(*manager, 256, 8, false);
    EXPECT_EQ(again, buffer);
    EXPECT_EQ(again->name, name);
    ReleaseDataBuffer(again);
}

bool g_DeviceTestLost = false;
// The deviceLost hook: the flag lets a test lose the context and get it back without touching the
// real one.
bool DeviceTestLost()
{
    return g_DeviceTestLost;
}

TEST_F(GlesDevice, ALostContextDropsThePooledBuffersAndTheFramebufferRecords)
{
    // Starts from the installed hooks and adds one, so the context hook from SetUp stays in force.
    GlesPlatformHooks hooks = GetGlesPlatformHooks();
    hooks.deviceLost = &DeviceTestLost;
    SetGlesPlatformHooks(hooks);
    ASSERT_NE(Create(11), nullptr);
    GlesBufferManager* manager = FindGlesBufferManager();
    ASSERT_NE(manager, nullptr);
    // No GPU use was marked, so the release puts the buffer straight into the pool. The pool's
    // index 8 is the same number that was passed when the buffer was acquired.
    ReleaseDataBuffer(AcquireDataBuffer(*manager, 256, 8, false));
    ASSERT_EQ(manager->pools[8].size(), 1u);
    ASSERT_NE(m_Device->GetFramebufferCache(), nullptr);

    // A context that is still there keeps both.
    g_DeviceTestLost = false;
    // The call returns true in both cases, so its result does not tell whether the context was
    // lost. The pool and the framebuffer cache do.
    EXPECT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(manager->pools[8].size(), 1u);
    EXPECT_NE(m_Device->GetFramebufferCache(), nullptr);

    g_DeviceTestLost = true;
    EXPECT_TRUE(m_Device->HandleInvalidState());
    // Cleared before the checks, so the device is destroyed in TearDown with its context reported
    // as present again.
    g_DeviceTestLost = false;
    EXPECT_TRUE(manager->pools[8].empty());
    EXPECT_TRUE(manager->pending.empty());
    // The cache is gone after a loss, so code that asks for it must expect null. This test makes
    // no render surfaces and leaves none to be destroyed through it.
    EXPECT_EQ(m_Device->GetFramebufferCache(), nullptr);
}

// Equal descriptions must give the same handle, so that states can be compared by pointer. Between
// two states, the device must issue the difference alone.
TEST_F(GlesDevice, BlendStatesAreInternedAndAppliedWithTheFewestCalls)
{
    ASSERT_NE(Create(11), nullptr);
    GfxBlendState a;
    a.rt[0].srcBlend = 5;
    a.rt[0].dstBlend = 10;
    EXPECT_EQ(m_Device->CreateBlendState(a), m_Device->CreateBlendState(a));
    GfxBlendState seven = a;
    // Changes the last of the eight render targets, which shows that interning compares all of
    // them and not just the first.
    seven.rt[7].writeMask = 3;
    EXPECT_NE(m_Device->CreateBlendState(a), m_Device->CreateBlendState(seven));

    m_Device->SetBlendState(m_Device->CreateBlendState(a));
    GfxBlendState coverage = a;
    coverage.alphaToMask = 1;
    Record();
    m_Device->SetBlendState(m_Device->CreateBlendState(coverage));
    // 32926 is GL_SAMPLE_ALPHA_TO_COVERAGE. The blend factors are those already set, so they are
    // not sent again.
    EXPECT_EQ(Calls(), (CallList{"glEnable(32926)"}));

    // Goes back to the first state before recording, so turning coverage off does not show up in
    // the next measurement.
    m_Device->SetBlendState(m_Device->CreateBlendState(a));
    Record();
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
    // With blending off the factors have no effect, so the default state costs one glDisable and
    // no glBlendFuncSeparate.
    EXPECT_EQ(Calls(), (CallList{"glDisable(3042)"}));
}

TEST_F(GlesDevice, RasterStateTakesGlobalBiasAndForcedCull)
{
    ASSERT_NE(Create(11), nullptr);
    GfxRasterState biased;
    biased.depthBias = 2;
    biased.slopeScaledDepthBias = 0.5f;
    // The global bias is set before the raster state is made and applied, so it is already part of
    // the offset recorded below.
    m_Device->SetGlobalDepthBias(1.5f, 0.0f);
    Record();
    m_Device->SetRasterState(m_Device->CreateRasterState(biased));
    // The slope factor is 0.5 + 0 and the units come from 2 and 1.5. Their sum would be 3.5, but 3
    // is expected, so the fraction is dropped. 32823 is GL_POLYGON_OFFSET_FILL.
    EXPECT_EQ(Calls(), (CallList{"glPolygonOffset(0.5, 3)", "glEnable(32823)"}));
    m_Device->SetGlobalDepthBias(0.0f, 0.0f);

    // With a forced mode of 0, states made afterwards with cull mode 1 or 2 must both come out as
    // 0.
    m_Device->SetForceCullMode(0);
    for (int cull : {1, 2})
    {
        GfxRasterState r;
        r.cullMode = cull;
        m_Device->SetRasterState(m_Device->CreateRasterState(r));
        EXPECT_EQ(m_Device->GetState().raster->sourceState.cullMode, 0);
    }
    // Asks GL itself, since the device's record alone would not show that culling is really off.
    EXPECT_EQ(m_Device->GetFunctionTable().glIsEnabled(GL_CULL_FACE), GL_FALSE);
}

// The stereo record's eye rectangles reach GL without changing the device's
// own; the eyes' scissor enable is a mark only, which a later disable undoes
// in GL.
TEST_F(GlesDevice, StereoRectanglesLeaveTheDeviceRectanglesAndTheScissorMarkIsNoGlCall)
{
    ASSERT_NE(Create(11), nullptr);
    RenderTargetSetup setup = Setup(ColorTarget(64, 64));
    // Flag 0x10 makes SetRenderTargets bind at once. Otherwise the bind could be put off and fall
    // into the recordings below.
    setup.flags |= 0x10;
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectInt{0, 0, 64, 64});
    m_Device->DisableScissor();
    // The eye functions are called through the stereo interface that the device implements, as
    // stereo code would reach them.
    StereoBackEnd& stereo = *m_Device;

    Record();
    stereo.ApplyEyeViewport(RectInt{32, 0, 32, 64});
    EXPECT_EQ(OnlyCalls(Calls(), "glViewport"), CallList{"glViewport(32, 0, 32, 64)"});
    // The eye's rectangle starts at x = 32, so a zero here shows that the device's own viewport
    // was not overwritten.
    EXPECT_EQ(m_Device->GetViewport().x, 0);

    Record();
    stereo.SetEyeScissorRects(RectInt{0, 0, 32, 64}, RectInt{32, 0, 32, 64});
    EXPECT_EQ(Calls(), CallList{});
    // The mark matters for the next step: with scissoring recorded as off, DisableScissor would
    // find nothing to do and the glDisable expected below would be missing. 3089 is
    // GL_SCISSOR_TEST.
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    Record();
    m_Device->DisableScissor();
    EXPECT_EQ(Calls(), CallList{"glDisable(3089)"});
}

// Setting the targets that are already set is free unless flag 0x10 asks for the bind. Both the GL
// calls and the state-change count are checked.
TEST_F(GlesDevice, SameRenderTargetsBindAgainOnlyWhenAskedTo)
{
    ASSERT_NE(Create(11), nullptr);
    RenderSurfaceBase* color = ColorTarget(16, 16);
    RenderTargetSetup setup = Setup(color);
    m_Device->SetRenderTargets(setup);
    // The first clear makes sure the targets are really bound before the count is taken, as a bind
    // may be put off until something is drawn.
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    const uint32_t changes = m_Device->GetFrameStats().stateChanges.count;
    Record();
    m_Device->SetRenderTargets(setup);
    // Clearing again brings out a bind that was merely postponed, so an empty list means there was
    // none at all.
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    EXPECT_TRUE(OnlyCalls(Calls(), "glBindFramebuffer").empty());
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges.count, changes);
    setup.flags |= 0x10;
    // The reset binds the default framebuffer, so binding the target again
    // is a real GL call.
    m_Device->InvalidateState();
    Record();
    m_Device->SetRenderTargets(setup);
    EXPECT_FALSE(OnlyCalls(Calls(), "glBindFramebuffer").empty()) << "bound at once";
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges.count, changes + 1);
}

// The whole target is cleared to red and then a square covering x and y from 8 to 15 to green. The
// point (10, 10) lies inside it, while (2, 2) and (20, 10) lie outside and must have stayed red.
TEST_F(GlesDevice, FullAndScissoredClearsReachThePixels)
{
    ASSERT_NE(Create(11), nullptr);
    RenderSurfaceBase* color = ColorTarget(32, 32);
    m_Device->SetRenderTargets(Setup(color));
    m_Device->SetViewport(RectInt{0, 0, 32, 32});
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    m_Device->SetScissorRect(RectInt{8, 8, 8, 8});
    m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
    m_Device->DisableScissor();
    EXPECT_EQ(Pixel(color, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(Pixel(color, 10, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(color, 20, 10), 0xFF0000FFu);
}

TEST_F(GlesDevice, DiscardOfAnUnboundSurfaceOnlyChangesItsLoadAction)
{
    ASSERT_NE(Create(11), nullptr);
    RenderSurfaceBase* bound = ColorTarget(8, 8);
    RenderSurfaceBase* other = ColorTarget(8, 8);
    m_Device->SetRenderTargets(Setup(bound));
    m_Device->Clear(1, GfxColor(0, 0, 0, 1), 1.0f, 0);
    // Set to another value than the one expected later, so the change made by the discard can be
    // seen.
    other->loadAction = kLoadActionLoad;
    GlesFramebufferCache* cache = m_Device->GetFramebufferCache();
    const uint32_t store = cache->GetStoreAction(0);
    Record();
    // The surface is not attached to the current framebuffer, so there is nothing for GL to do
    // now. The note on the surface takes effect when it is next bound, and the bound target's
    // store action must not be touched.
    m_Device->DiscardContents(other);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(other->loadAction, kLoadActionDontCare);
    EXPECT_EQ(cache->GetStoreAction(0), store);
    // For the bound surface the discard goes into the store action of attachment 0 instead.
    m_Device->DiscardContents(bound);
    EXPECT_EQ(cache->GetStoreAction(0), static_cast<uint32_t>(kStoreActionDontCare));
}

TEST_F(GlesDevice, DepthClearOfADummyDepthSurfaceIssuesNoDepthClear)
{
    ASSERT_NE(Create(11), nullptr);
    RenderSurfaceBase* color = ColorTarget(8, 8);
    GlesDisplaySurfaceDesc size;
    size.width = size.height = 8;
    // A depth surface with the dummy flag and no GL object behind it. Clearing it would be a call
    // with no buffer to act on.
    RenderSurfaceGLES* dummy =
        WrapDisplaySurface(*m_Device, nullptr, false, 2, TextureID(), 0, 0, kGlesSurfaceDummy, size);
    m_Device->SetRenderTargets(Setup(color, dummy));
    Record();
    // The clear mask uses 1 for colour and 2 for depth. Depth alone must give no glClear, while 3
    // must shrink to the colour bit 16384, so the two calls together leave one entry.
    m_Device->Clear(2, GfxColor(0, 0, 0, 1), 1.0f, 0);
    m_Device->Clear(3, GfxColor(0, 0, 0, 1), 1.0f, 0);
    // The open parenthesis in the prefix keeps glClearColor and similar calls out of the list.
    const CallList clears = OnlyCalls(Calls(), "glClear(");
    EXPECT_EQ(clears, (CallList{"glClear(16384)"})) << "only the colour buffer";
    // The dummy is taken out of the current targets before it is freed, so the device does not
    // keep a pointer to it.
    m_Device->SetRenderTargets(Setup(color));
    // WrapDisplaySurface's result is not in m_Surfaces, so the test frees both parts itself: the
    // shared count first, while the surface that points to it still exists.
    delete dummy->sharedCount;
    m_Device->DeallocRenderSurface(dummy);
}

TEST_F(GlesDevice, UnregisteringKeepsTheGlTextureAndDeletingDeletesIt)
{
    ASSERT_NE(Create(11), nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    auto isTexture = reinterpret_cast<GLboolean(GL_APIENTRY*)(GLuint)>(GetGlProcAddress("glIsTexture"));
    ASSERT_NE(isTexture, nullptr);
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    // glGenTextures just reserves a name; the texture comes into being at the first bind. Without
    // it glIsTexture would answer false from the start.
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    const TextureID id = AllocateTextureID();
    // A native texture is passed as a pointer whose value is the GL name itself, and
    // GetNativeTexturePointer returns the same value.
    m_Device->RegisterNativeTexture(id, reinterpret_cast<void*>(static_cast<uintptr_t>(name)), 2);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), reinterpret_cast<void*>(static_cast<uintptr_t>(name)));
    // Drops the device's record of the id but leaves the GL texture to its owner, so the name is
    // still valid and can be registered again below.
    m_Device->UnregisterNativeTexture(id);
    EXPECT_EQ(GetResource(id), nullptr);
    EXPECT_EQ(isTexture(name), GL_TRUE);
    m_Device->RegisterNativeTexture(id, reinterpret_cast<void*>(static_cast<uintptr_t>(name)), 2);
    m_Device->DeleteTexture(id);
    EXPECT_EQ(GetResource(id), nullptr);
    EXPECT_EQ(isTexture(name), GL_FALSE);
    // DeleteTexture frees the GL texture and its record; the id is allocated separately and has to
    // be given back separately.
    ReleaseTextureID(id);
}

// The program's texture bindings land on their units; an unknown id binds
// no texture on its unit.
TEST_F(GlesDevice, TextureBindingsBindEachTextureOnItsUnit)
{
    ASSERT_NE(Create(11), nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    const TextureID id = AllocateTextureID();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    m_Device->UploadTexture2D(id, 2, pixel, sizeof(pixel), 1, 1, 8, 1, 0);
    const TextureID unknown = AllocateTextureID();
    // Unit 3 first gets a real texture, so the zero expected there later is not simply the state
    // of a unit that was never used.
    gl.glActiveTexture(GL_TEXTURE3);
    GLuint stray = 0;
    gl.glGenTextures(1, &stray);
    gl.glBindTexture(GL_TEXTURE_2D, stray);
    // The binds above went straight to GL, so the device's idea of the units is out of date and
    // must be reset before it decides which binds to skip.
    m_Device->InvalidateState();

    // The first field is the texture unit and the last the texture id. The second id was allocated
    // but had no texture uploaded, so there is no record for it.
    const SamplerTextureBinding bindings[2] = {{2, 0, 0, static_cast<int32_t>(id.m_ID)}, {3, 0, 0, static_cast<int32_t>(unknown.m_ID)}};
    m_Device->SetTextures(1, 2, reinterpret_cast<const ShaderTextureBinding*>(bindings));
    // Starts at -1, so a query that fails to write cannot pass for a binding of 0.
    GLint bound = -1;
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), GetResource(id)->name);
    gl.glActiveTexture(GL_TEXTURE3);
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    gl.glDeleteTextures(1, &stray);
    m_Device->InvalidateState();
    m_Device->DeleteTexture(id);
    ReleaseTextureID(id);
    ReleaseTextureID(unknown);
}

// Each face of a cube, each slice of a volume (with a smaller level after
// them) and each layer of an array reads back as uploaded.
TEST_F(GlesDevice, CubeFacesVolumeSlicesAndArrayLayersReadBackAsUploaded)
{
    ASSERT_NE(Create(11), nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    // Gives each byte a value that tells where it belongs: images lie 40 apart and levels 20. Byte
    // 2 of image 3 on level 1 is 120 + 20 + 2 + 1 = 143. The largest value used is 224, so nothing
    // wraps in a byte.
    auto texel = [](int image, int level, int i) { return static_cast<uint8_t>(image * 40 + level * 20 + i + 1); };
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);

    // Two levels a face: 2x2 then 1x1, RGBA8.
    const TextureID cube = AllocateTextureID();
    // A face holds all its levels one after the other: 16 bytes for 2x2 and 4 for 1x1, 20 in all.
    // The next face starts after that, so byte 16 of a face is the first of its smaller level.
    const int faceSize = (2 * 2 + 1) * 4;
    std::vector<uint8_t> faces(6 * faceSize);
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < faceSize; ++i)
            faces[static_cast<size_t>(f * faceSize + i)] = texel(f, i < 16 ? 0 : 1, i % 16);
    m_Device->UploadTextureCube(cube, faces.data(), faces.size(), faceSize, 2, 8, 2, 0);
    ASSERT_NE(GetResource(cube), nullptr);
    for (int f = 0; f < 6; ++f)
        for (int level = 0; level < 2; ++level)
        {
            // The six face targets are consecutive GL values, so adding f to the first selects the
            // face.
            gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f,
                                      GetResource(cube)->name, level);
            uint8_t px[4] = {};
            gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(px[c], texel(f, level, c)) << "face " << f << " level " << level;
        }

    // A 2x2x2 volume: two slices, then its 1x1x1 level.
    const TextureID volume = AllocateTextureID();
    // A volume is laid out level by level: 16 bytes for each of the two slices and then 4 for the
    // smaller level, 36 in all. Byte 20 belongs to slice 1 as its byte 4, and byte 32 starts level
    // 1.
    std::vector<uint8_t> voxels((2 * 2 * 2 + 1) * 4);
    for (size_t i = 0; i < voxels.size(); ++i)
        voxels[i] = i < 32 ? texel(static_cast<int>(i / 16), 0, static_cast<int>(i % 16)) : texel(0, 1, static_cast<int>(i - 32));
    m_Device->UploadTexture3D(volume, voxels.data(), voxels.size(), 2, 2, 2, 8, 2, 0);
    ASSERT_NE(GetResource(volume), nullptr);
    for (int slice = 0; slice < 2; ++slice)
    {
        gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GetResource(volume)->name, 0, slice);
        uint8_t px[4] = {};
        // Reads the last texel of the slice, bytes 12 to 15, so a wrong row length or slice size
        // would show. For slice 1 the first byte is 40 + 12 + 1 = 53.
        gl.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(px[c], texel(slice, 0, 12 + c)) << "slice " << slice;
    }
    gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GetResource(volume)->name, 1, 0);
    uint8_t px[4] = {};
    gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], texel(0, 1, 0)) << "the smaller level";

    // Two 1x1 layers of an array, one element each.
    const TextureID array = AllocateTextureID();
    // Each layer is one RGBA texel of 4 bytes, so layer 1 starts at the value 5. No two bytes are
    // equal, which tells the layers and the channels apart.
    const uint8_t layers[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    m_Device->UploadTexture2DArray(array, layers, 4, 1, 1, 2, 8, 1, 0);
    ASSERT_NE(GetResource(array), nullptr);
    for (int layer = 0; layer < 2; ++layer)
    {
        gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GetResource(array)->name, 0, layer);
        uint8_t p[4] = {};
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        EXPECT_EQ(p[0], layers[layer * 4]) << "layer " << layer;
        EXPECT_EQ(p[3], layers[layer * 4 + 3]) << "layer " << layer;
    }

    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fb);
    // GL keeps an error until it is asked for, so this one check covers the uploads and the
    // readback before it.
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (TextureID id : {cube, volume, array})
    {
        m_Device->DeleteTexture(id);
        ReleaseTextureID(id);
    }
}

TEST_F(GlesDevice, UploadedTextureIsSampledBackAsUploaded)
{
    ASSERT_NE(Create(11), nullptr);
    const TextureID id = AllocateTextureID();
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // The values run from 0 to 189 without wrapping, so all 64 bytes differ and any swap of rows,
    // texels or channels breaks the comparison.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 3);
    m_Device->UploadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, 8, 1, 0);
    const GlesTextureRecord* record = GetResource(id);
    ASSERT_NE(record, nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    std::vector<uint8_t> back(pixels.size());
    gl.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fb);
    EXPECT_EQ(back, pixels);
    m_Device->DeleteTexture(id);
    ReleaseTextureID(id);
}

// The shell runs scripts with its own context of the share group current;
// a glyph uploaded then (one byte a texel, rows of odd width) still lands
// in the device's texture, row by row, as in the device's context.
TEST_F(GlesDevice, SubImageUploadedWithTheShellsContextCurrentLandsRowByRow)
{
    // Replaces the hooks from SetUp before the device is created, as this test also needs the main
    // display context to be answered.
    GlesPlatformHooks hooks;
    hooks.eaglContext = &DeviceTestContext;
    hooks.mainDisplayContext = &DeviceTestContext;
    SetGlesPlatformHooks(hooks);
    ASSERT_NE(Create(11), nullptr);
    // Five bytes a row is the point of the test. With GL's default unpack alignment of 4, each row
    // would be taken to be 8 bytes long and the second would start at the wrong byte. That setting
    // belongs to a context, so having set it in the device's context does not help in the shell's.
    const int size = 8, w = 5, h = 3, x0 = 1, y0 = 2;
    const TextureID id = AllocateTextureID();
    const std::vector<uint8_t> zeros(size * size, 0);
    m_Device->UploadTexture2D(id, 2, zeros.data(), zeros.size(), size, size, kFormatR8_UNorm, 1, 0);
    // Values from 10 to 220, none of them zero, so a written texel cannot be mistaken for the
    // cleared background.
    std::vector<uint8_t> glyph(w * h);
    for (size_t i = 0; i < glyph.size(); ++i)
        glyph[i] = static_cast<uint8_t>(10 + 15 * i);

    // Created in the share group of the device's context: textures are common to both, but
    // pixel-store settings and bindings are not.
    std::shared_ptr<EAGLContext> shell = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3, g_DeviceTestContext);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(shell));
    m_Device->UploadTextureSubData2D(id, glyph.data(), glyph.size(), 0, x0, y0, w, h, kFormatR8_UNorm);
    // The device's context is made current again before the readback, since framebuffer objects
    // are not shared between contexts.
    ASSERT_TRUE(SetCurrentEAGLContext(g_DeviceTestContext));

    const GlesTextureRecord* record = GetResource(id);
    ASSERT_NE(record, nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    // The texture has one byte a texel, but the readback asks for RGBA, so each texel takes 4
    // bytes and the value is in the first.
    std::vector<uint8_t> back(size * size * 4);
    gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fb);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            // Texel (3, 3) is row 1, column 2 of the glyph, so index 1 * 5 + 2 = 7 and value 10 +
            // 15 * 7 = 115. Texels outside the rectangle must still be 0.
            const int expected = inside ? glyph[(y - y0) * w + (x - x0)] : 0;
            EXPECT_EQ(back[(y * size + x) * 4], expected) << "texel " << x << "," << y;
        }
    m_Device->DeleteTexture(id);
    ReleaseTextureID(id);
}

// Formats GL keeps in other channels read through the texture's swizzle:
// alpha in a red channel reads as alpha over black, BGRA bytes stored as
// RGBA read back in their order; formats GL reads as they are keep the
// identity.
TEST_F(GlesDevice, UploadedTexturesCarryTheirFormatsSwizzle)
{
    ASSERT_NE(Create(11), nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    const struct
    {
        int format;
        GLint swizzle[4];
    } cases[] = {
        {54, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}},
        {59, {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}},
        {8, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
        {5, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    };
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    const uint8_t pixel[4] = {10, 20, 30, 40};
    for (const auto& c : cases)
    {
        const TextureID id = AllocateTextureID();
        // Formats 54 and 5 have one byte a texel and the other two have four, so the size passed
        // always fits the single texel.
        const size_t bytes = c.format == 54 || c.format == 5 ? 1 : 4;
        m_Device->UploadTexture2D(id, 2, pixel, bytes, 1, 1, c.format, 1, 0);
        const GlesTextureRecord* record = GetResource(id);
        ASSERT_NE(record, nullptr);
        gl.glBindTexture(GL_TEXTURE_2D, record->name);
        for (int i = 0; i < 4; ++i)
        {
            // -1 is no swizzle value, so a query that writes nothing fails the check.
            GLint value = -1;
            gl.glGetTexParameteriv(GL_TEXTURE_2D, names[i], &value);
            EXPECT_EQ(value, c.swizzle[i]) << "format " << c.format << ", channel " << i;
        }
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        // The test bound textures without the device knowing, so the device's records are reset
        // before it works with textures again.
        m_Device->InvalidateState();
        m_Device->DeleteTexture(id);
        ReleaseTextureID(id);
    }
}
}

namespace
{
// One scripted frame sequence over a back buffer and render textures: full
// and scissored clears, a multisampled target resolved into a texture, a
// discard, texture uploads and render-state changes.  Its probe points and
// their colours are computed from the script, so any device that runs it
// must show them.
struct FrameScriptProbe
{
    int target;  // 0 back buffer, 1 target A, 2 resolved texture, 3 uploaded texture
    int x, y;
    uint32_t rgba;
};

// Packs red into the lowest byte and alpha into the highest, the same value that four RGBA bytes
// read by GL have as a little-endian integer. Each argument must be from 0 to 255, or it would
// spill into its neighbour.
constexpr uint32_t ScriptRgba(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// The caller fills in the surfaces and the texture id before Run and keeps ownership of them. Run
// works on the GfxDevice interface, so one script serves the direct device and the threaded
// client. Probes uses the pixel bytes that Run produces, so those must be filled first.
struct FrameScript
{
    static constexpr int kSize = 32;
    // Covers x from 8 to 19 and y from 4 to 9. Width and height differ, so mixed-up axes would
    // change the probed pixels.
    static constexpr RectInt kScissor = {8, 4, 12, 6};
    // Exactly representable in 8 bits: 0.2 is 51, 0.6 is 153.
    const GfxColor background = GfxColor(0.2f, 0.6f, 1.0f, 1.0f);
    const GfxColor inner = GfxColor(1.0f, 0.2f, 0.0f, 1.0f);
    const GfxColor resolved = GfxColor(0.0f, 1.0f, 0.2f, 1.0f);
    const GfxColor back = GfxColor(0.6f, 0.0f, 0.6f, 1.0f);

    RenderSurfaceBase* backColor = nullptr;
    RenderSurfaceBase* backDepth = nullptr;
    RenderSurfaceBase* a = nullptr;
    RenderSurfaceBase* msaa = nullptr;
    RenderSurfaceBase* resolvedTarget = nullptr;
    TextureID uploaded;
    std::vector<uint8_t> pixels;

    void Run(GfxDevice& d)
    {
        // Comes first, as the clear that follows goes to the back buffer without any render target
        // having been set.
        d.SetBackBufferColorDepthSurface(backColor, backDepth);
        d.BeginFrame();
        d.SetViewport(RectInt{0, 0, kSize, kSize});
        d.Clear(1, back, 1.0f, 0);

        // The script draws nothing, so these three states do not affect a probe. They are there
        // for the GL calls they cause, which the comparison of two runs looks at.
        GfxBlendState alpha;
        alpha.rt[0].srcBlend = 5;
        alpha.rt[0].dstBlend = 10;
        GfxDepthState less;
        less.depthFunc = 2;
        GfxRasterState frontCull;
        frontCull.cullMode = 1;
        d.SetBlendState(d.CreateBlendState(alpha));
        d.SetDepthState(d.CreateDepthState(less));
        d.SetRasterState(d.CreateRasterState(frontCull));

        RenderTargetSetup setup;
        setup.color[0] = a;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        d.SetRenderTargets(setup);
        d.SetViewport(RectInt{0, 0, kSize, kSize});
        d.Clear(1, background, 1.0f, 0);
        d.SetScissorRect(kScissor);
        d.Clear(1, inner, 1.0f, 0);
        // Without this the clear of the multisampled target below would be limited to the
        // rectangle and the probes at its corners would fail.
        d.DisableScissor();
        d.SetBlendState(d.CreateBlendState(GfxBlendState()));

        setup.color[0] = msaa;
        d.SetRenderTargets(setup);
        d.Clear(1, resolved, 1.0f, 0);
        // The resolve has to come before the discard, which gives up the contents of the
        // multisampled target.
        d.ResolveColorSurface(msaa, resolvedTarget);
        d.DiscardContents(msaa);

        // Kept in a member because Probes later computes the expected texels from the same bytes.
        // The values wrap: at index 15, 17 * 15 + 3 = 258 is stored as 2.
        pixels.resize(4 * 4 * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(17 * i + 3);
        d.UploadTexture2D(uploaded, 2, pixels.data(), pixels.size(), 4, 4, 8, 1, 0);
        d.EndFrame();
        // Runs after the end of the frame, so the work of the script is finished before a caller
        // reads pixels.
        d.FinishCommands();
    }

    std::vector<FrameScriptProbe> Probes() const
    {
        std::vector<FrameScriptProbe> probes;
        // Rounds to the nearest of 256 steps: 0.2 becomes 51.5 before the cut and so 51, and 1.0
        // becomes 255.
        auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
        auto rgba = [&](const GfxColor& c) { return ScriptRgba(byte(c.r), byte(c.g), byte(c.b), byte(c.a)); };
        // With this rectangle the inner probes fall at x 8, 14 and 19 with y 4 and 9. The outer
        // ones are one pixel beyond the edges: x 7 and 20 at y 5, then y 3 and 10 at x 9. An edge
        // that is off by one pixel therefore hits at least one probe.
        const RectInt s = kScissor;
        probes.push_back({0, kSize / 2, kSize / 2, rgba(back)});
        // Inside the scissor at its centre and corners, outside just past them.
        for (int x : {s.x, s.x + s.width / 2, s.x + s.width - 1})
            for (int y : {s.y, s.y + s.height - 1})
                probes.push_back({1, x, y, rgba(inner)});
        for (int x : {s.x - 1, s.x + s.width})
            probes.push_back({1, x, s.y + 1, rgba(background)});
        for (int y : {s.y - 1, s.y + s.height})
            probes.push_back({1, s.x + 1, y, rgba(background)});
        probes.push_back({1, 0, 0, rgba(background)});
        probes.push_back({1, kSize - 1, kSize - 1, rgba(background)});
        probes.push_back({2, 0, 0, rgba(resolved)});
        probes.push_back({2, kSize - 1, kSize / 3, rgba(resolved)});
        for (int i : {0, 5, 15})
        {
            // Texel 5 starts at byte 20 and lies at (1, 1) of the 4x4 texture. Its red is 17 * 20
            // + 3 = 343, stored as 87.
            const uint8_t* p = &pixels[static_cast<size_t>(i) * 4];
            probes.push_back({3, i % 4, i / 4, ScriptRgba(p[0], p[1], p[2], p[3])});
        }
        return probes;
    }
};

// Reads every probe of the script off the device's targets (the real
// records of the two render targets) and expects its computed colour.
void ExpectProbes(GfxDeviceGLES& device, const FrameScript& script, RenderSurfaceBase* a, RenderSurfaceBase* resolvedTarget)
{
    GlesFunctionTable& gl = device.GetFunctionTable();
    GlesFramebufferCache* cache = device.GetFramebufferCache();
    // The uploaded texture is no render target and has no framebuffer in the cache, so it gets a
    // temporary one for reading.
    GLuint uploadRead = 0;
    gl.glGenFramebuffers(1, &uploadRead);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, uploadRead);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetResource(script.uploaded)->name, 0);
    for (const FrameScriptProbe& p : script.Probes())
    {
        // Starts as the temporary framebuffer, which serves target 3. The name is paired with the
        // context handle because framebuffer names are valid in one context only.
        GlesNamePair fb = {uploadRead, GetCurrentContextHandle()};
        if (p.target == 0)
            fb = cache->GetDefaultFramebuffer();
        else if (p.target == 1)
            fb = cache->GetColorFramebuffer(a);
        else if (p.target == 2)
            fb = cache->GetColorFramebuffer(resolvedTarget);
        BindGlFramebuffer(gl, 1, fb);
        uint32_t pixel = 0;
        gl.glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        EXPECT_EQ(pixel, p.rgba) << "target " << p.target << " at " << p.x << "," << p.y;
    }
    // Binds framebuffer 0 before the temporary one is deleted, so no deleted name stays bound.
    BindGlFramebuffer(gl, 1, GlesNamePair{0, GetCurrentContextHandle()});
    gl.glDeleteFramebuffers(1, &uploadRead);
}

TEST_F(GlesDevice, ScriptedFrameShowsItsComputedProbePixels)
{
    ASSERT_NE(Create(11), nullptr);
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    FrameScript script;
    // The context has no window, so a renderbuffer of the test's own plays the part of the screen.
    GLuint display = 0;
    gl.glGenRenderbuffers(1, &display);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, display);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, FrameScript::kSize, FrameScript::kSize);
    GlesDisplaySurfaceDesc size;
    size.width = size.height = size.scaledWidth = size.scaledHeight = FrameScript::kSize;
    RenderSurfaceGLES* backColor = WrapDisplaySurface(*m_Device, nullptr, true, 2, TextureID(), display, GL_RGBA8, 0, size);
    // The back buffer has no real depth here; the dummy takes its place, and the script clears
    // colour alone.
    RenderSurfaceGLES* backDepth = WrapDisplaySurface(*m_Device, nullptr, false, 2, TextureID(), 0, 0, kGlesSurfaceDummy, size);
    script.backColor = backColor;
    script.backDepth = backDepth;
    script.a = ColorTarget(FrameScript::kSize, FrameScript::kSize);
    script.msaa = ColorTarget(FrameScript::kSize, FrameScript::kSize, 4);
    script.resolvedTarget = ColorTarget(FrameScript::kSize, FrameScript::kSize);
    script.uploaded = AllocateTextureID();
    // A target with one sample would make the resolve a plain copy and the test would say less
    // than it claims.
    ASSERT_GT(script.msaa->samples, 1) << "the context offers multisampling";

    script.Run(*m_Device);

    ExpectProbes(*m_Device, script, script.a, script.resolvedTarget);
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The device lets go of the back buffer before its two wrapped surfaces are freed below.
    m_Device->SetBackBufferColorDepthSurface(nullptr, nullptr);
    m_Device->DeleteTexture(script.uploaded);
    ReleaseTextureID(script.uploaded);
    for (RenderSurfaceGLES* s : {backColor, backDepth})
    {
        delete s->sharedCount;
        m_Device->DeallocRenderSurface(s);
    }
    // The wrapper does not own this name, so the test that generated it deletes it, after the
    // surfaces that refer to it are gone.
    gl.glDeleteRenderbuffers(1, &display);
}

// The script on a fresh context (so GL names start afresh), performed either
// directly or recorded on the main thread and performed by the render thread:
// the GL calls it made and the pixels at its probes.
struct ScriptRun
{
    CallList calls;
    std::vector<uint32_t> pixels;
};

// Builds everything from the context up, runs the script, reads the probes and takes it all down
// again. Both variants allocate in the same order, since the recorded calls contain GL names and
// would differ if a name did.
ScriptRun RunScriptOnFreshContext(bool threaded)
{
    ScriptRun out;
    g_DeviceTestContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    // Loaded while recording, so every entry point can note its calls.
    StartGLESCallRecording();
    auto* real = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    StopGLESCallRecording();
    // Returns with an empty call list, which the calling test reports through its check on the
    // direct run.
    if (real == nullptr)
        return out;
    GlesFunctionTable& gl = real->GetFunctionTable();
    GLuint display = 0;
    gl.glGenRenderbuffers(1, &display);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, display);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, FrameScript::kSize, FrameScript::kSize);
    GlesDisplaySurfaceDesc size;
    size.width = size.height = size.scaledWidth = size.scaledHeight = FrameScript::kSize;
    RenderSurfaceGLES* backColor = WrapDisplaySurface(*real, nullptr, true, 2, TextureID(), display, GL_RGBA8, 0, size);
    RenderSurfaceGLES* backDepth = WrapDisplaySurface(*real, nullptr, false, 2, TextureID(), 0, 0, kGlesSurfaceDummy, size);

    // Threaded, the client's worker owns the real device and deletes it.
    GfxDevice* device = real;
    GfxDeviceClient* client = nullptr;
    if (threaded)
    {
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(real, kGfxThreadingModeThreaded, false));
        // The client becomes the engine's current device while it exists, and this is undone just
        // before it is deleted.
        SetGfxDevice(client);
        client->SetRealBackBufferSurfaces(backColor, backDepth);
        device = client;
    }
    else
        real->SetBackBufferColorDepthSurface(backColor, backDepth);
    // The framebuffer cache knows the real surfaces only, so a client surface has to be swapped
    // for the one it stands for. In the direct run the surface is already the real one.
    auto realOf = [&](RenderSurfaceBase* s) { return client != nullptr ? static_cast<ClientRenderSurface*>(s)->real : s; };

    FrameScript script;
    // Asked from the device in use and not taken from the wrappers above, because the client hands
    // out surfaces of its own for the back buffer.
    script.backColor = device->GetBackBufferColorSurface();
    script.backDepth = device->GetBackBufferDepthSurface();
    std::vector<RenderSurfaceBase*> targets;
    // One, four and one samples, in the order in which they are assigned to the script below.
    for (int samples : {1, 4, 1})
        targets.push_back(device->CreateRenderColorSurface(AllocateTextureID(), FrameScript::kSize, FrameScript::kSize, samples, 1, 2, 8, 0));
    script.a = targets[0];
    script.msaa = targets[1];
    script.resolvedTarget = targets[2];
    script.uploaded = AllocateTextureID();
    // The render thread has made the targets before the frame starts.
    if (client != nullptr)
    {
        // Taking ownership waits for the render thread to get through what was queued, and
        // releasing lets it go on. Otherwise the calls that create the targets could run after the
        // recording starts and appear in the threaded list alone.
        client->AcquireThreadOwnership();
        client->ReleaseThreadOwnership();
    }

    StartGLESCallRecording();
    script.Run(*device);
    // The device comes to this thread for the readback: from the render
    // thread, or handed over in place when there is none.
    if (client != nullptr)
        client->AcquireThreadOwnership();
    else
    {
        // The direct run goes through the same release and acquire, so the GL calls that a
        // handover makes are in both lists.
        real->ReleaseThreadOwnership();
        real->AcquireThreadOwnership();
    }
    // Stopped before the readback, so the calls the test makes to read pixels are not taken for
    // the script's.
    out.calls = StopGLESCallRecording();

    GlesFramebufferCache* cache = real->GetFramebufferCache();
    GLuint uploadRead = 0;
    gl.glGenFramebuffers(1, &uploadRead);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, uploadRead);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetResource(script.uploaded)->name, 0);
    for (const FrameScriptProbe& p : script.Probes())
    {
        GlesNamePair fb = {uploadRead, GetCurrentContextHandle()};
        if (p.target == 0)
            fb = cache->GetDefaultFramebuffer();
        else if (p.target == 1)
            fb = cache->GetColorFramebuffer(realOf(script.a));
        else if (p.target == 2)
            fb = cache->GetColorFramebuffer(realOf(script.resolvedTarget));
        BindGlFramebuffer(gl, 1, fb);
        uint32_t pixel = 0;
        gl.glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        // Stored in the order of Probes, so each entry lines up with the expected colour at the
        // same index.
        out.pixels.push_back(pixel);
    }
    BindGlFramebuffer(gl, 1, GlesNamePair{0, GetCurrentContextHandle()});
    gl.glDeleteFramebuffers(1, &uploadRead);
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << (threaded ? "threaded" : "direct");
    if (client != nullptr)
        client->ReleaseThreadOwnership();

    // Runs after ownership has been given back, so in the threaded run the client can pass the
    // destruction on to its render thread as in normal use.
    for (RenderSurfaceBase*& t : targets)
        device->DestroyRenderSurface(&t);
    device->DeleteTexture(script.uploaded);
    ReleaseTextureID(script.uploaded);
    if (client != nullptr)
        client->DetachRenderThread();
    // In the threaded run the render thread was detached just before, so the real device can be
    // used directly from this thread here and for the rest of the cleanup.
    real->SetBackBufferColorDepthSurface(nullptr, nullptr);
    for (RenderSurfaceGLES* s : {backColor, backDepth})
    {
        delete s->sharedCount;
        real->DeallocRenderSurface(s);
    }
    gl.glDeleteRenderbuffers(1, &display);
    if (client != nullptr)
    {
        SetGfxDevice(nullptr);
        // Deleting the client also deletes the real device, so the direct branch alone deletes it
        // by hand.
        delete client;
    }
    else
        delete real;
    // Lets go of this run's context, so the next run starts from a new one and its GL names begin
    // again from the same numbers.
    SetCurrentEAGLContext(nullptr);
    g_DeviceTestContext.reset();
    return out;
}

// Performed by the render thread, the script makes the very GL calls it makes
// directly, and shows its computed probe pixels.
TEST_F(GlesDevice, ScriptedFrameThroughTheRenderThreadMakesTheSameCallsAndPixels)
{
    const ScriptRun direct = RunScriptOnFreshContext(false);
    const ScriptRun threaded = RunScriptOnFreshContext(true);
    // Two empty lists would compare equal, so a run that failed to start or recorded nothing is
    // caught here.
    ASSERT_FALSE(direct.calls.empty());
    EXPECT_EQ(threaded.calls, direct.calls);
    // Names the first call that differs, as whole lists are hard to read in a failure message. It
    // stops at the shorter list, so a difference in length alone is reported by the comparison
    // above.
    for (size_t i = 0; i < std::min(threaded.calls.size(), direct.calls.size()); ++i)
        if (threaded.calls[i] != direct.calls[i])
        {
            ADD_FAILURE() << "first difference at call " << i << ": " << threaded.calls[i] << " threaded, " << direct.calls[i] << " direct";
            break;
        }
    std::vector<uint32_t> expected;
    FrameScript script;
    // This script is not run, so the bytes that Probes reads have to be filled here with the same
    // formula as in Run. The colours need no surfaces.
    script.pixels.resize(4 * 4 * 4);
    for (size_t i = 0; i < script.pixels.size(); ++i)
        script.pixels[i] = static_cast<uint8_t>(17 * i + 3);
    for (const FrameScriptProbe& p : script.Probes())
        expected.push_back(p.rgba);
    // Each run is held against computed colours and not just against the other, so a mistake
    // common to both still fails.
    EXPECT_EQ(direct.pixels, expected);
    EXPECT_EQ(threaded.pixels, expected);
}
}
