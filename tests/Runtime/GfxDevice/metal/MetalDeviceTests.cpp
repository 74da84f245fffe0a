// The Metal device over the Metal stand-in: the capability rules per device
// configuration, creation and its failure, the frames-in-flight semaphore,
// the device events, the base level's refusals, vertex declarations and the
// default operations the device keeps.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/Graphics/ColorGamut.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/metal/Metal.h"

#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"

#include "Runtime/Graphics/GPUFenceManager.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The object model with the player settings, which the colour gamut reads.
class MetalDeviceTestEnvironment : public testing::Environment
{
public:
    // The type registrations run after the static initializers and before InitializeObjectModel,
    // and TearDown takes the two ends down in reverse order. It runs once for the whole program,
    // so the tests share one object model.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterPlayerSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialization, before the tests run. googletest takes ownership of the
// environment, so nothing here deletes it.
const testing::Environment* const s_MetalDeviceTestEnvironment = testing::AddGlobalTestEnvironment(new MetalDeviceTestEnvironment);

// The log, console and device callbacks are free functions or captureless lambdas, so they pass
// what they see to the tests through these globals. SetUp empties the three vectors and zeroes
// both counters before each test.
std::vector<std::string> g_MetalDeviceTestErrors;
std::vector<std::string> g_MetalDeviceTestConsole;
std::vector<int> g_MetalDeviceTestEvents;
// Holds one reference, which SetStandInDevice releases when it replaces or clears the device.
MTLDevice* g_MetalDeviceTestMTLDevice = nullptr;
int g_MetalDeviceTestDeviceQueries = 0;
int g_MetalDeviceTestPatches = 0;
// Null except while the creation test has its own local bundle installed.
MetalFrameworkBundle* g_MetalDeviceTestBundle = nullptr;

bool MetalDeviceTestCaptureLog(const LogEntry& entry)
{
    g_MetalDeviceTestErrors.push_back(entry.message);
    return false;
}

int MetalDeviceTestCaptureConsole(int, const char* format, va_list args)
{
    // Longer output is cut to 511 characters plus the terminator. The trailing newline is kept, so
    // expected lines must end in \n too.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    g_MetalDeviceTestConsole.push_back(line);
    return 0;
}

void MetalDeviceTestOnEvent(int event)
{
    g_MetalDeviceTestEvents.push_back(event);
}

MTLDevice* MetalDeviceTestMainDevice()
{
    // Counting the queries lets a test prove that a failed creation asked for the device exactly
    // once.
    ++g_MetalDeviceTestDeviceQueries;
    return g_MetalDeviceTestMTLDevice;
}

uint64_t MetalDeviceTestFeatureBit(MTLFeatureSet set)
{
    // The enumerator's value is used as a bit number, and the one is widened to 64 bits before the
    // shift. In the masks below, 0xFF therefore means sets 0 to 7 and 0x7F leaves out set 7.
    return uint64_t(1) << static_cast<unsigned>(set);
}

// Captures the log and the console, installs the stand-in device hooks and
// resets the capability record; undoes it all at the end.
class MetalDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_MetalDeviceTestErrors.clear();
        g_MetalDeviceTestConsole.clear();
        g_MetalDeviceTestEvents.clear();
        g_MetalDeviceTestDeviceQueries = 0;
        SetLogEntryCallback(&MetalDeviceTestCaptureLog);
        SetPrintConsoleCallback(&MetalDeviceTestCaptureConsole);
        MetalPlatformHooks hooks;
        hooks.mainMetalDevice = &MetalDeviceTestMainDevice;
        // 120100 is what the capability test calls OS 12.1; it makes os9 and os10 true and
        // olderThanOS81 false.
        hooks.osVersionNumber = [] { return 120100; };
        hooks.frameworkBundle = [] { return g_MetalDeviceTestBundle; };
        hooks.patchClassProperties = [] { ++g_MetalDeviceTestPatches; };
        SetMetalPlatformHooks(hooks);
        // Zeroed after the hooks are installed, so the test body starts from zero whatever the
        // installation did.
        g_MetalDeviceTestPatches = 0;
        // The record is global, so without this a value left by an earlier test could satisfy an
        // expectation.
        GetGraphicsCaps() = GraphicsCaps();
        // The variable may be set in the shell that runs the tests, and it would add a console
        // line and change the capabilities.
        unsetenv("ZERUZ_METAL_SPLITTING_CB_COMMITS");
    }
    void TearDown() override
    {
        SetLogEntryCallback(nullptr);
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        SetStandInDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        unsetenv("ZERUZ_METAL_SPLITTING_CB_COMMITS");
    }
    // The device the shell hands out; null for none.
    void SetStandInDevice(const MTLStandInDeviceConfig* config)
    {
        // The old device is released before the pointer is overwritten. Passing null with no
        // device installed does nothing, so TearDown can call this after any test.
        if (g_MetalDeviceTestMTLDevice != nullptr)
            g_MetalDeviceTestMTLDevice->release();
        g_MetalDeviceTestMTLDevice = config != nullptr ? new MTLDevice(*config) : nullptr;
    }
    // Fills a fresh local record and leaves the global one alone. The device stays installed until
    // the next SetStandInDevice, and the run appends its lines to the captured console.
    GraphicsCaps CapsFor(const MTLStandInDeviceConfig& config)
    {
        SetStandInDevice(&config);
        GraphicsCaps caps;
        InitMetalGraphicsCaps(caps, *g_MetalDeviceTestMTLDevice);
        return caps;
    }
    // Sample counts: bit n answers n samples (2, 4 and 8 by default here).
    static MTLStandInDeviceConfig Config(uint64_t featureSets, uint32_t sampleCounts = (1u << 2) | (1u << 4) | (1u << 8))
    {
        MTLStandInDeviceConfig config;
        config.featureSets = featureSets;
        // The default mask is 4 + 16 + 256 = 0x114, that is bits 2, 4 and 8. Zero makes a device
        // that answers no to every count.
        config.sampleCounts = sampleCounts;
        config.execute = false;
        return config;
    }
};
}

TEST_F(MetalDeviceTest, TextureSizesAndColourTargetsFollowTheFeatureSets)
{
    // Each row names the mask a device answers and the values that must follow from it. Limits
    // that don't depend on the mask are checked once after the loop.
    struct Case
    {
        const char* what;
        uint64_t featureSets;
        int maxSize;
        int targets;
        uint32_t shaderCaps;
    };
    // The small size needs family 1 v3 on its own: adding family 3 v1 lifts 8192 to 16384, and a
    // device with no set at all also gets 16384. Bit 0x10 is clear in 0x10CFEB, so family 2 v1
    // really adds it and gives 0x10CFFB; every set together gives 0x13CFFB.
    const Case cases[] = {
        {"only GPU family 1 v3", MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily1_v3), 8192, 4, 0x10CFEB},
        {"no feature set", 0, 16384, 4, 0x10CFEB},
        {"family 1 v3 and 3 v1", MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily1_v3) |
                                      MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily3_v1), 16384, 4, 0x10CFEB},
        {"family 2 v1", MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily2_v1), 16384, 8, 0x10CFEB | 0x10},
        {"every feature set", 0xFF, 16384, 8, 0x10CFEB | 0x10 | 0x30000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GraphicsCaps caps = CapsFor(Config(c.featureSets));
        EXPECT_EQ(caps.maxTextureSize, c.maxSize);
        EXPECT_EQ(caps.maxCubeMapSize, c.maxSize);
        EXPECT_EQ(caps.maxRenderTextureSize, c.maxSize);
        EXPECT_EQ(caps.maxMRTs, c.targets);
        EXPECT_EQ(caps.shaderCapsFlags, c.shaderCaps);
        // 0x10CFEB already contains 0x4000, so compute shaders are expected in each row, even with
        // no feature set.
        EXPECT_TRUE(caps.hasComputeShaders) << "shader caps bit 0x4000";
        // The expected value is worked out from the row's mask, not stored in the table; it is
        // true for the last two rows only.
        EXPECT_EQ(caps.metal.hasASTC, (c.featureSets & MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily2_v1)) != 0);
        // The ASTC group is sampled only with family 2 v1 (texture format 48
        // is graphics format 66 and up: checked through the table's own row).
        EXPECT_EQ(caps.metal.noThirdGPUFamily, (c.featureSets & (MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily3_v1) |
                                                                 MetalDeviceTestFeatureBit(MTLFeatureSet_iOS_GPUFamily3_v2))) == 0);
    }
    const GraphicsCaps all = CapsFor(Config(0xFF));
    EXPECT_EQ(all.rendererString, "Zeruz Stand-in GPU");
    EXPECT_EQ(all.vendorString, "Apple");
    EXPECT_EQ(all.versionString, "Metal");
    EXPECT_EQ(all.maxTextureArraySlices, 2048);
    EXPECT_EQ(all.maxRandomWrites, 8);
    EXPECT_EQ(all.maxAnisoLevel, 16);
    EXPECT_EQ(all.renderLoopCount, 1) << "the fixed count before the anisotropy limit";
    EXPECT_EQ(all.maxTextureUnits, 31);
    EXPECT_EQ(all.maxConstantBufferSize, 65536);
    EXPECT_EQ(all.defaultHDRFormat, 48);
    EXPECT_TRUE(all.metal.os10 && all.metal.os9 && !all.metal.olderThanOS81) << "OS 12.1";
    EXPECT_EQ(all.gpuSkinningCaps, 0x71u);
}

TEST_F(MetalDeviceTest, SplittingFollowsTheEnvironmentAndIsSaidOnlyWhenOn)
{
    const MTLStandInDeviceConfig config = Config(0xFF);
    struct Case
    {
        const char* value;
        bool on;
        bool said;
    };
    // An unset variable and "0" both mean off and stay silent. "2" also turns splitting on, yet
    // the expected line still ends in 1, because the flag is printed and not the variable's text.
    const Case cases[] = {{nullptr, false, false}, {"0", false, false}, {"2", true, true}, {"1", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr)
            setenv("ZERUZ_METAL_SPLITTING_CB_COMMITS", c.value, 1);
        else
            unsetenv("ZERUZ_METAL_SPLITTING_CB_COMMITS");
        // CapsFor appends to the console, so it is cleared for each row; only then is entry 0 this
        // row's line.
        g_MetalDeviceTestConsole.clear();
        const GraphicsCaps caps = CapsFor(config);
        EXPECT_EQ(caps.metal.splitCommandBufferCommits, c.on);
        ASSERT_FALSE(g_MetalDeviceTestConsole.empty());
        EXPECT_EQ(g_MetalDeviceTestConsole[0], "Initializing Metal device caps: Zeruz Stand-in GPU\n");
        bool said = false;
        for (const std::string& line : g_MetalDeviceTestConsole)
            said = said || line == "Metal command buffer splitting enabled: 1\n";
        EXPECT_EQ(said, c.said);
        // The exact size rules out other output: one line when splitting is off, two when it is
        // on.
        EXPECT_EQ(g_MetalDeviceTestConsole.size(), c.said ? 2u : 1u);
    }
}

TEST_F(MetalDeviceTest, VendorFlagsMatchTheDeviceNameIgnoringCase)
{
    struct Case
    {
        const char* name;
        bool amd, apple, intel, nvidia;
    };
    const Case cases[] = {
        {"MY APPLE GPU", false, true, false, false},
        {"Zeruz Stand-in GPU", false, false, false, false},
        {"nVidia and Intel(R) HD", false, false, true, true},
        {"Radeon AMD Pro", true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MTLStandInDeviceConfig config = Config(0xFF);
        config.name = c.name;
        const GraphicsCaps caps = CapsFor(config);
        EXPECT_EQ(caps.metal.vendorAMD, c.amd);
        EXPECT_EQ(caps.metal.vendorApple, c.apple);
        EXPECT_EQ(caps.metal.vendorIntel, c.intel);
        EXPECT_EQ(caps.metal.vendorNVIDIA, c.nvidia);
        // Only the matching ignores case; the renderer string keeps the name as the device spelled
        // it.
        EXPECT_EQ(caps.rendererString, c.name);
    }
}

TEST_F(MetalDeviceTest, SampleCountsSetOnlyTheAnsweredUsageBitsAndTheFixedFormatRulesApply)
{
    // Only 4 samples answered yes.
    const GraphicsCaps caps = CapsFor(Config(0xFF, 1u << 4));
    for (int format : {0, 8, 48, 142})
    {
        SCOPED_TRACE(format);
        // 0xE00 covers the three bits 0x200, 0x400 and 0x800. A device that answers only for 4
        // samples must leave exactly 0x400 of them; the other usage bits are masked out and not
        // judged.
        EXPECT_EQ(caps.formatUsage[format] & 0xE00u, 0x400u);
    }
    // With no answered count all three bits are gone and hasMSAA turns false as well.
    const GraphicsCaps none = CapsFor(Config(0xFF, 0));
    EXPECT_EQ(none.formatUsage[8] & 0xE00u, 0u);
    EXPECT_FALSE(none.hasMSAA);

    const GraphicsCaps all = CapsFor(Config(0xFF));
    EXPECT_EQ(all.formatUsage[8] & 0xE00u, 0xE00u);
    // 0x1E10 is 0x1000 + 0xE00 + 0x10, so this format has no sample bits even though the device
    // answers for 2, 4 and 8. The fixed rule wins over the device's answer.
    EXPECT_EQ(all.formatUsage[52] & 0x1E10u, 0u) << "format 52 loses 0x1E10";
    for (int format : {92, 93, 94})
    {
        // Comparing with the mask itself demands both bits, 0x8 and 0x1; a test for nonzero would
        // pass with one of them.
        EXPECT_EQ(all.formatUsage[format] & 0x9u, 0x9u) << format;
    }
    for (int format : {32, 41, 42, 44})
    {
        EXPECT_EQ(all.formatUsage[format] & 0x10u, 0u) << format;
    }
    // 0x119 is 0x100 + 0x10 + 0x8 + 0x1, and all four must be set.
    EXPECT_EQ(all.formatUsage[0] & 0x119u, 0x119u);
    EXPECT_EQ(all.formatUsage[8] & 0x9u, 0x9u) << "RGBA8: sampled (texture format 4) and rendered (render-texture 7)";
}

TEST_F(MetalDeviceTest, DefaultColourFormatsAreWideOnlyOnAP3ScreenWithFamily3v2)
{
    Object* o = Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    PlayerSettings* settings = static_cast<PlayerSettings*>(o);
    ASSERT_NE(settings, nullptr);
    settings->Reset();
    // The gamut list is the same for all three rows, so only the screen and the feature sets can
    // change the result.
    settings->m_ColorGamuts = {3, 0};
    SetManagerPtrInContext(kPlayerSettings, settings);
    // These are static because the captureless lambdas below can read statics but not ordinary
    // locals.
    static bool s_Wide = false;
    static int32_t s_Frame = 0;
    GetColorGamutEnvironment().frameCount = [](int32_t& f) {
        f = s_Frame;
        return true;
    };
    GetColorGamutEnvironment().wideColorAvailable = [] { return s_Wide; };
    struct Case
    {
        const char* what;
        bool wide;
        uint64_t featureSets;
        int linear, sRGB;
    };
    // Both conditions are needed. 0x7F is 0xFF without bit 7, and that alone drops the formats
    // from 84 and 83 to 8 and 4 on a wide screen; a narrow screen does the same with every set
    // present.
    const Case cases[] = {
        {"P3 screen, family 3 v2", true, 0xFF, 84, 83},
        {"P3 screen without family 3 v2", true, 0x7F, 8, 4},
        {"sRGB screen, family 3 v2", false, 0xFF, 8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The active gamut is cached. Clearing the cache and moving to a new frame keeps one row
        // from being answered with the previous row's gamut.
        ResetActiveColorGamutCache();
        s_Wide = c.wide;
        ++s_Frame;
        const GraphicsCaps caps = CapsFor(Config(c.featureSets));
        EXPECT_EQ(caps.defaultColorFormat, c.linear);
        EXPECT_EQ(caps.defaultBackBufferFormat, c.sRGB);
    }
    // The context lets go of the settings before they are destroyed, so it never holds a pointer
    // to a dead object.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(settings);
    ResetActiveColorGamutCache();
    // The environment is shared by the whole program, so the lambdas are replaced by the defaults
    // for later tests.
    GetColorGamutEnvironment() = ColorGamutEnvironment();
}

TEST_F(MetalDeviceTest, WithoutAnMTLDeviceCreationAnswersNullAndMakesNothing)
{
    SetStandInDevice(nullptr);
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
    // Creation asks for the device once and gives up without a second try.
    EXPECT_EQ(g_MetalDeviceTestDeviceQueries, 1);
    EXPECT_EQ(GetMetalDeviceObject(), nullptr);
    EXPECT_EQ(GetMetalFramesInFlight(), nullptr);
    EXPECT_EQ(g_MetalDeviceTestPatches, 0) << "the classes are patched only with a device";
    EXPECT_TRUE(g_MetalDeviceTestConsole.empty()) << "no capabilities were read";
    // SetUp emptied the global record, so an empty name shows that the failed creation did not
    // fill it.
    EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
    EXPECT_EQ(CreateGfxDeviceMetalForRenderer(11), nullptr);
    EXPECT_FALSE(MetalRunsHere(11));
    // The answer is yes while no MTLDevice exists, so it does not promise that creation will
    // succeed. Callers must still handle a null device.
    EXPECT_TRUE(MetalRunsHere(16));
}

TEST_F(MetalDeviceTest, CreationReadsTheCapsFillsTheDeviceAndTellsTheListeners)
{
    const MTLStandInDeviceConfig config = Config(0xFF);
    SetStandInDevice(&config);
    MetalFrameworkBundle bundle;
    bundle.Load();
    // The bundle is a local, so the global points at it only during creation and is cleared
    // straight afterwards.
    g_MetalDeviceTestBundle = &bundle;
    // Registered before creation, because event 0 is sent while the device is being made.
    GetEngineCallbackRegistry().graphicsDeviceEvent.Register(&MetalDeviceTestOnEvent);
    GfxDevice* device = CreateGfxDeviceMetal();
    g_MetalDeviceTestBundle = nullptr;
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(g_MetalDeviceTestPatches, 1);
    ASSERT_NE(GetMetalDescriptorClass("MTLHeapDescriptor"), nullptr);
    EXPECT_STREQ(GetMetalDescriptorClass("MTLHeapDescriptor")->name(), "MTLHeapDescriptor");
    EXPECT_NE(GetMetalDescriptorClass("MTLTextureDescriptor"), nullptr);
    // An unknown class name answers null, so the two lookups above prove that those classes were
    // really found.
    EXPECT_EQ(GetMetalDescriptorClass("MTLNoSuchDescriptor"), nullptr);
    EXPECT_EQ(GetMetalDeviceObject(), device);
    EXPECT_EQ(GetMetalMTLDevice(), g_MetalDeviceTestMTLDevice);
    ASSERT_FALSE(g_MetalDeviceTestConsole.empty());
    EXPECT_EQ(g_MetalDeviceTestConsole[0], "Initializing Metal device caps: Zeruz Stand-in GPU\n");
    EXPECT_EQ(GetGraphicsCaps().rendererString, "Zeruz Stand-in GPU");
    EXPECT_EQ(device->GetRenderer(), 16) << "the Metal renderer";
    EXPECT_EQ(device->GetMaxBufferedFrames(), 4);
    EXPECT_EQ(device->GetDefaultDepthResolveFormat(), 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(device) % 64, 0u);
    if (!GetMemoryManager().IsMallocOnly())
    {
        EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemGfxDevice)->Contains(device)) << "graphics-device memory";
    }
    // Exactly one event, 0, has arrived by now. Deleting the device adds 1, which is checked at
    // the end.
    EXPECT_EQ(g_MetalDeviceTestEvents, std::vector<int>{0});
    EXPECT_EQ(GetCurrentPluginRendererType(), 16) << "plug-ins are told the renderer with the event";

    GfxDeviceMetal& metal = *static_cast<GfxDeviceMetal*>(device);
    EXPECT_EQ(device->GetBackBufferColorSurface(), &metal.GetBackBufferColor());
    EXPECT_EQ(device->GetBackBufferDepthSurface(), &metal.GetBackBufferDepth());
    EXPECT_EQ(metal.GetBackBufferColor().colorSurface, 1);
    EXPECT_EQ(metal.GetBackBufferDepth().colorSurface, 0);
    EXPECT_EQ(metal.GetBackBufferColor().backBuffer, 1);
    EXPECT_EQ(metal.GetBackBufferDepth().samples, 1);
    EXPECT_EQ(device->GetRenderSurfaceStructSize(true), sizeof(RenderSurfaceMetal));
    EXPECT_EQ(metal.GetAsyncDataPool().GetBlockSize(), 16);
    // A new device starts with both states marked dirty.
    EXPECT_TRUE(metal.IsRasterStateDirty() && metal.IsDepthStencilDirty());

    // Four frames may be in flight whatever the maximum becomes later.
    device->SetMaxBufferedFrames(2);
    EXPECT_EQ(device->GetMaxBufferedFrames(), 2);
    CappedSemaphore* frames = GetMetalFramesInFlight();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->GetCount(), 4);
    // Four waits on a count of four return at once and leave zero. A fifth would block, since
    // nothing else in this test signals.
    for (int i = 0; i < 4; ++i)
        frames->WaitForSignal();
    EXPECT_EQ(frames->GetCount(), 0);
    // Signalling 8 from zero must give 4, not 8, so surplus signals cannot let more frames in
    // flight.
    frames->Signal(8);
    EXPECT_EQ(frames->GetCount(), 4) << "capped at four";

    delete device;
    EXPECT_EQ(g_MetalDeviceTestEvents, (std::vector<int>{0, 1}));
    EXPECT_EQ(GetMetalDeviceObject(), nullptr);
    EXPECT_EQ(GetMetalFramesInFlight(), nullptr);
    // The registry outlives the test; without this, devices made by later tests would still call
    // the listener.
    GetEngineCallbackRegistry().graphicsDeviceEvent.Unregister(&MetalDeviceTestOnEvent);
}

TEST_F(MetalDeviceTest, TheBaseLevelRefusesBuffersAndTheDeviceKeepsItsDefaults)
{
    // This test builds the device directly and never calls CapsFor, so it sets the one limit that
    // the render-target check below relies on.
    GetGraphicsCaps().maxMRTs = 4;
    GfxDeviceMetal device;
    // Drops whatever construction logged, so the comparison below sees only the three refusals.
    g_MetalDeviceTestErrors.clear();
    GfxBufferDesc desc;
    desc.size = 64;
    // Naming the base class bypasses virtual dispatch, so the base level's own version runs and
    // not the device's override. Each refusal logs one message, and the messages must arrive in
    // call order.
    EXPECT_EQ(device.GfxDeviceMetalBase::CreateBuffer(desc), nullptr);
    device.GfxDeviceMetalBase::InitializeBuffer(nullptr, nullptr, 0);
    device.GfxDeviceMetalBase::DeleteBuffer(nullptr);
    EXPECT_EQ(g_MetalDeviceTestErrors,
              (std::vector<std::string>{"Can't allocate buffers from graphics jobs", "Can't initialize buffers from graphics jobs",
                                        "Can't delete buffers from graphics jobs"}));

    g_MetalDeviceTestErrors.clear();
    device.SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_EQ(g_MetalDeviceTestErrors,
              std::vector<std::string>{"Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"});
    EXPECT_FALSE(device.IsShaderActive(0)) << "nothing was bound";

    // The limit is inclusive: with maxMRTs at 4, four targets pass and five are refused.
    EXPECT_TRUE(device.SupportsRenderTargetCount(4, 2));
    EXPECT_FALSE(device.SupportsRenderTargetCount(5, 2));
    const uint64_t tile = device.CreateSparseTexture(TextureID{77}, 1024, 1024, 4, 1);
    // The result packs two numbers, one in the low and one in the high 32 bits. Both are 1 here,
    // so the whole value is 0x100000001.
    EXPECT_EQ(tile & 0xFFFFFFFFu, 1u);
    EXPECT_EQ(tile >> 32, 1u);

    RenderSurfaceMetal record;
    RenderSurfaceBase* out = nullptr;
    device.CaptureDeviceStateRecord(&record, &out, 3);
    // The caller's own record is handed back by address; no new one is made.
    EXPECT_EQ(out, &record);
    RenderSurfaceBase* none = nullptr;
    device.DestroyDeviceStateRecord(&none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(device.CreateDeviceStateRecord(), nullptr);
    EXPECT_FALSE(device.UnusedQuery302());
    EXPECT_FALSE(device.UnusedQuery305());
    // A null fence counts as passed, so a caller that has no fence does not wait.
    EXPECT_TRUE(device.HasGPUFencePassed(nullptr));
    EXPECT_EQ(device.InsertCPUFence(), 0u);
}

TEST_F(MetalDeviceTest, ByteIdenticalLayoutsShareOneDeclarationHoldingTheLayout)
{
    GfxDeviceMetal device;
    VertexChannelsInfo a;
    // Layouts are matched byte for byte, so the whole struct is zeroed first, unused channels and
    // any padding included. Otherwise two equal layouts could differ in stray bytes and get
    // separate declarations.
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.channels[0] = ChannelInfo{0, 0, 0, 3};
    a.channels[3] = ChannelInfo{1, 12, 2, 4};
    VertexChannelsInfo b = a;
    VertexDeclaration* first = device.GetVertexDeclaration(a);
    VertexDeclaration* second = device.GetVertexDeclaration(b);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The cast succeeds only if the object really is the Metal declaration, which is what gives
    // access to the stored channels.
    const VertexDeclarationMetal* metal = dynamic_cast<const VertexDeclarationMetal*>(first);
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(std::memcmp(&metal->GetChannels(), &a, sizeof a), 0);
    EXPECT_TRUE(first->UsesStream(0) && first->UsesStream(1));
    EXPECT_FALSE(first->UsesStream(2));
    // Graphics-device memory, not the process heap: seen where the labels
    // have allocators of their own (the labelled run of the suite).
    if (!GetMemoryManager().IsMallocOnly())
    {
        EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemGfxDevice)->Contains(first));
    }

    // Only one offset changes, from 12 to 16, and that is enough for a different declaration.
    b.channels[3].offset = 16;
    EXPECT_NE(device.GetVertexDeclaration(b), first);

    // The base level answers from the one device's cache.
    EXPECT_EQ(device.GfxDeviceMetalBase::GetVertexDeclaration(a), first);

    // Each channel here is all zeros, yet stream 0 must not count as used. A zeroed channel is an
    // unused one, not a channel reading from stream 0.
    VertexChannelsInfo empty;
    std::memset(static_cast<void*>(&empty), 0, sizeof empty);
    VertexDeclaration* none = device.GetVertexDeclaration(empty);
    ASSERT_NE(none, nullptr);
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_FALSE(none->UsesStream(s));
    }
    // Destroying a null declaration is accepted and needs no check by the caller.
    device.GetVertexDeclarationCache().DestroyVertexDeclaration(nullptr);
}


namespace
{
// The fixture's SetUp does not reset this counter, so the test zeroes it before each of its two
// start-ups.
int g_MetalDeviceTestCapsReady = 0;
void MetalDeviceTestOnCapsReady()
{
    ++g_MetalDeviceTestCapsReady;
}
}

// The device creation the shell starts: for the Metal API the Metal back end
// makes the device and the capabilities are finished once; without an
// MTLDevice creation falls through to the null device.
TEST_F(MetalDeviceTest, EngineCreationUsesTheMetalBackEndAndFallsBackWithoutADevice)
{
    // The back end, the shell hooks and the listener must all be in place before
    // InitializeGfxDevice, which uses them to choose and make the device.
    RegisterGfxDeviceBackend(GfxDeviceBackend{"metal", &MetalRunsHere, &CreateGfxDeviceMetalForRenderer});
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = [] { return 4; };
    shell.processorCount = [] { return 1; };
    SetGfxDeviceShellHooks(shell);
    GetGraphicsCapsReadyCallbacks().Register(&MetalDeviceTestOnCapsReady);

    const MTLStandInDeviceConfig config = Config(0xFF);
    SetStandInDevice(&config);
    g_MetalDeviceTestCapsReady = 0;
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_STREQ(GetGfxDeviceBackendName(), "metal");
    EXPECT_EQ(GetGfxDevice().GetRenderer(), 16);
    // The engine's current device and the Metal back end's own object must be one and the same,
    // not two devices.
    EXPECT_EQ(&GetGfxDevice(), static_cast<GfxDevice*>(GetMetalDeviceObject()));
    EXPECT_EQ(g_MetalDeviceTestCapsReady, 1);
    EXPECT_EQ(GetGraphicsCaps().rendererString, "Zeruz Stand-in GPU");
    // The device fences the GPU: start-up makes the pool, and a fence made
    // in one frame has passed at the next sync.
    GPUFenceManager* fences = GetGPUFenceManager();
    ASSERT_NE(fences, nullptr);
    GPUFenceRecord* fence = fences->CreateFence();
    EXPECT_EQ(fence->version, 1);
    // The sync moves the fence's version from 1 to 2 and drops its reference count to zero. The
    // record is read again afterwards, so the pool must keep it alive past the sync.
    GfxDevice::SyncJobsAtPoint(4);
    EXPECT_EQ(fence->version, 2);
    EXPECT_EQ(fence->refCount.load(), 0);
    // The first device goes before the second start-up, and the fence pool goes with it.
    DestroyGfxDevice();
    EXPECT_EQ(GetMetalDeviceObject(), nullptr);
    EXPECT_EQ(GetGPUFenceManager(), nullptr);

    SetStandInDevice(nullptr);
    g_MetalDeviceTestCapsReady = 0;
    // Start-up still reports success without an MTLDevice, so only the back end's name tells the
    // two cases apart. The capabilities callback runs once here too.
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_STREQ(GetGfxDeviceBackendName(), "null") << "the null device stands in for the Metal renderer";
    EXPECT_EQ(GetMetalDeviceObject(), nullptr);
    EXPECT_EQ(g_MetalDeviceTestCapsReady, 1);
    DestroyGfxDevice();

    // The listener, the shell hooks and the threading mode belong to the whole program, so they
    // are put back for the tests that follow.
    GetGraphicsCapsReadyCallbacks().Unregister(&MetalDeviceTestOnCapsReady);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}

// The depth conventions are the Metal device's own even over caps a GLES
// device filled before: reversed, clip depth 0 to w.
TEST_F(MetalDeviceTest, DepthConventionsAreSetOverAnEarlierDevicesCaps)
{
    const MTLStandInDeviceConfig config = Config(0xFF);
    SetStandInDevice(&config);
    // CapsFor would start from a fresh record, so this test fills its own. All three flags begin
    // as the opposite of what is expected, which proves that initialization writes them and does
    // not merely leave defaults in place.
    GraphicsCaps caps;
    caps.usesOpenGLTextureCoords = true;
    caps.usesReverseZ = false;
    caps.glTextureOrigin = true;
    InitMetalGraphicsCaps(caps, *g_MetalDeviceTestMTLDevice);
    EXPECT_FALSE(caps.usesOpenGLTextureCoords);
    EXPECT_TRUE(caps.usesReverseZ);
    EXPECT_FALSE(caps.glTextureOrigin) << "render textures that allow it are drawn flipped";
}
