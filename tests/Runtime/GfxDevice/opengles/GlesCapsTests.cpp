// The capability routine over a scripted driver: level lowering, version
// strings, limits and clamps, the clamped mode and the GPU family rules.
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptedDriver.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

namespace
{
// Feeds scripted driver answers to InitGlesCaps and checks the GraphicsCaps record it fills. A
// test sets version, renderer, extensions and limits on a ScriptedDriver; RunCaps then builds the
// function table, reads the extension list and runs the routine on a new record. The level goes in
// as the requested one and comes back lowered through the same reference. Printed output reaches
// the tests through this global list, which the console callback appends to, so the console test
// empties it before each run and removes the callback afterwards.
std::vector<std::string> g_Console;

// Text longer than 2047 characters would be cut by vsnprintf; the report lines checked below have
// at most 1023.
bool CollectConsole(int, const char* format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    g_Console.push_back(text);
    return false;
}

// Runs the routine the way device creation does, on a fresh record.
GraphicsCaps RunCaps(ScriptedDriver& d, int& level)
{
    GlesFunctionTable table = d.Table();
    // The list is read with the level as requested, because the routine lowers it only afterwards.
    GlExtensionList list = d.ReadExtensions(table, level);
    GraphicsCaps caps;
    InitGlesCaps(table, caps, level, list);
    return caps;
}

// Sets the text and the two integers separately, so a test can make them disagree and see which
// one a field is taken from.
void SetVersion(ScriptedDriver& d, const char* text, int major, int minor)
{
    d.version = text;
    d.integers[GL_MAJOR_VERSION] = major;
    d.integers[GL_MINOR_VERSION] = minor;
}

// A context of one version and level listing one extension (none when
// empty), in both the indexed list and the string.
struct ContextCase
{
    // The level asked for, which the routine may lower.
    int level;
    const char* version;
    int major, minor;
    const char* extension;
};

GraphicsCaps RunCapsOn(ScriptedDriver& d, const ContextCase& c)
{
    SetVersion(d, c.version, c.major, c.minor);
    d.extensionString = c.extension;
    // An empty name must not be put in the list, where it would count as one extension.
    if (c.extension[0] != '\0')
        d.indexedExtensions = {c.extension};
    // A copy, because RunCaps writes the lowered level back and the case is const.
    int level = c.level;
    return RunCaps(d, level);
}
}

// A level is lowered when the context is too old for it and is never raised: 3 on ES 3.0 becomes
// 2, 12 on 4.2 becomes 9, while 1 on ES 3.2 stays 1.
TEST(GlesCaps, LevelIsLoweredToTheContextVersion)
{
    struct Case
    {
        int requested;
        const char* version;
        int major, minor;
        int expected;
    } cases[] = {
        {3, "OpenGL ES 3.0", 3, 0, 2}, {2, "OpenGL ES 2.0", 2, 0, 1}, {8, "3.3.0 core", 3, 3, 6},
        {12, "4.2.0 core", 4, 2, 9},   {4, "OpenGL ES 3.2", 3, 2, 4}, {5, "3.1.0", 3, 1, 5},
        {1, "OpenGL ES 3.2", 3, 2, 1},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        SetVersion(d, c.version, c.major, c.minor);
        int level = c.requested;
        GraphicsCaps caps = RunCaps(d, level);
        EXPECT_EQ(level, c.expected) << c.requested << " on " << c.version;
        EXPECT_EQ(caps.gles.level, c.expected);
        // The flag follows the lowered level and not the request: asking for 3 on ES 3.0 ends at 2
        // and leaves it unset.
        EXPECT_EQ(caps.shaderCapsFlags & 0x100000u, c.expected >= 3 ? 0x100000u : 0u);
    }
}

// The driver part is whatever follows the ES version number, or "n/a" when nothing does or the
// text is not an ES string. The full string gets "OpenGL " in front only for non-ES text, even an
// empty one. Runs of spaces are accepted when parsing and kept in the result.
TEST(GlesCaps, VersionStrings)
{
    struct Case
    {
        const char* version;
        int glesMajor;
        const char* driver;
        const char* full;
    } cases[] = {
        {"OpenGL ES 3.0 Mesa 22.3.6  (git build)", 3, "Mesa 22.3.6  (git build)",
         "OpenGL ES 3.0 Mesa 22.3.6  (git build)"},
        {"4.5.0 NVIDIA 390.1", 0, "n/a", "OpenGL 4.5.0 NVIDIA 390.1"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL  ES   3.1   V@415.0", 3, "V@415.0", "OpenGL  ES   3.1   V@415.0"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        // The integers say 3.0 in every case, so a major version of 2 or 0 can only have come from
        // the text.
        SetVersion(d, c.version, 3, 0);
        int level = 2;
        GraphicsCaps caps = RunCaps(d, level);
        EXPECT_EQ(caps.gles.glesMajorVersion, c.glesMajor) << c.version;
        EXPECT_EQ(caps.driverVersionString, c.driver) << c.version;
        EXPECT_EQ(caps.fullVersionString, c.full) << c.version;
        // The reported text itself is kept unchanged, without the added prefix.
        EXPECT_EQ(caps.versionString, c.version);
    }
}

TEST(GlesCaps, LimitsAreClamped)
{
    ScriptedDriver d;
    SetVersion(d, "OpenGL ES 3.0", 3, 0);
    d.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    d.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 80;
    d.integers[GL_MAX_COLOR_ATTACHMENTS] = 16;
    d.integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 90;
    d.integers[GL_MAX_UNIFORM_BLOCK_SIZE] = 16384;
    d.integers[GL_MAX_SAMPLES] = 0;
    int level = 2;
    GraphicsCaps caps = RunCaps(d, level);
    // Limits above the supported range are cut: 16 attributes to 15, 80 texture units to 32, 16
    // colour attachments to 8 and 90 uniform bindings to 64. The block size of 16384 passes
    // through as it is.
    EXPECT_EQ(caps.gles.maxVertexAttribs, 15);
    EXPECT_EQ(caps.maxTextureUnits, 32);
    EXPECT_EQ(caps.maxMRTs, 8);
    EXPECT_EQ(caps.shaderCapsFlags & 0x18u, 0x18u);
    EXPECT_EQ(caps.gles.maxUniformBufferBindings, 64);
    EXPECT_EQ(caps.maxConstantBufferSize, 16384);
    // A sample limit of 0 turns multisampling off.
    EXPECT_FALSE(caps.hasMSAA);
    EXPECT_EQ(caps.gles.maxSamples, 1);

    // The driver is reused with only these answers changed. Each run fills a new record, so
    // nothing carries over, and level 2 needs no reset because ES 3.0 does not lower it.
    d.integers[GL_MAX_COLOR_ATTACHMENTS] = 4;
    d.integers[GL_MAX_SAMPLES] = 4;
    caps = RunCaps(d, level);
    EXPECT_EQ(caps.maxMRTs, 4);
    // Four attachments give only 0x8; the eight of the first run gave 0x10 as well.
    EXPECT_EQ(caps.shaderCapsFlags & 0x18u, 0x8u);
    EXPECT_TRUE(caps.hasMSAA);
    EXPECT_EQ(caps.gles.maxSamples, 4);

    d.integers[GL_MAX_COLOR_ATTACHMENTS] = 0;
    caps = RunCaps(d, level);
    // A count of 0 is raised to 1, so there is always one render target.
    EXPECT_EQ(caps.maxMRTs, 1);
    // Level 2's own bits already hold 0x8; only 0x10 comes from the count.
    EXPECT_EQ(caps.shaderCapsFlags & 0x18u, 0x8u);
}

TEST(GlesCaps, ForceClampedDropsExtensionFeaturesOnly)
{
    ScriptedDriver d;
    SetVersion(d, "OpenGL ES 2.0 Driver 7", 2, 0);
    d.renderer = "PowerVR Rogue";
    d.extensionString = "GL_EXT_texture_filter_anisotropic GL_OES_mapbuffer GL_ARB_sampler_objects "
                        "GL_OES_element_index_uint GL_EXT_texture_rg";
    // The answer that appears as maxAnisoLevel: 16 in the open run, 1 in the clamped one although
    // the driver still reports 16.
    d.integers[0x84FF] = 16;
    d.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    d.integers[GL_MAX_VERTEX_ATTRIBS] = 8;

    int level = 1;
    // The open run has to come before the command line is set. It proves that each feature is
    // there to be dropped and serves as the baseline for the comparisons below.
    GraphicsCaps open = RunCaps(d, level);
    EXPECT_FALSE(open.gles.forceClamped);
    EXPECT_EQ(open.maxAnisoLevel, 16);
    EXPECT_TRUE(open.hasAnisoFilter);
    EXPECT_TRUE(open.gles.hasMapBuffer);
    EXPECT_TRUE(open.gles.hasSamplerObjects);
    EXPECT_TRUE(open.has32BitIndices);
    EXPECT_TRUE(open.gles.hasTextureRG);

    // Stays in force until the end of the test, so the next run sees the switch.
    ScopedCommandLine args({"-force-clamped"});
    level = 1;
    GraphicsCaps clamped = RunCaps(d, level);
    EXPECT_TRUE(clamped.gles.forceClamped);
    EXPECT_EQ(clamped.maxAnisoLevel, 1);
    EXPECT_FALSE(clamped.hasAnisoFilter);
    EXPECT_FALSE(clamped.gles.hasMapBuffer);
    EXPECT_FALSE(clamped.gles.hasSamplerObjects);
    EXPECT_FALSE(clamped.has32BitIndices);
    EXPECT_FALSE(clamped.gles.hasTextureRG);
    // Strings, limits and the level's own flags stay.
    EXPECT_EQ(clamped.rendererString, open.rendererString);
    EXPECT_EQ(clamped.driverVersionString, "Driver 7");
    EXPECT_EQ(clamped.maxTextureSize, 4096);
    EXPECT_EQ(clamped.gles.maxVertexAttribs, 8);
    EXPECT_EQ(clamped.gles.level, 1);
    EXPECT_TRUE(clamped.isES2Level);
    EXPECT_TRUE(clamped.isESLevelA);
    // Clamping leaves the shader bits exactly as in the open run.
    EXPECT_EQ(clamped.shaderCapsFlags, open.shaderCapsFlags);
    EXPECT_EQ(clamped.npotSupport, 1);
}

TEST(GlesCaps, OldRadeonTurnsSwizzlingOff)
{
    struct Case
    {
        int level;
        const char* version;
        int major, minor;
    } cases[] = {{2, "OpenGL ES 3.0", 3, 0}, {6, "3.3.0", 3, 3}, {12, "4.5.0", 4, 5}};
    for (const Case& c : cases)
    {
        for (const char* renderer : {"AMD Radeon HD 4800 Series", "AMD Radeon HD 7800 Series"})
        {
            ScriptedDriver d;
            SetVersion(d, c.version, c.major, c.minor);
            d.renderer = renderer;
            // Listed in each run, so a missing swizzle can only be the result of the renderer
            // name.
            d.indexedExtensions = {"GL_ARB_texture_swizzle"};
            int level = c.level;
            GraphicsCaps caps = RunCaps(d, level);
            // The match is on "HD 4", which is found in the 4800 name and not in the 7800 one. The
            // same rule has to hold on ES as well as on desktop levels.
            const bool old = std::string(renderer).find("HD 4") != std::string::npos;
            EXPECT_EQ(caps.gles.hasTextureSwizzle, !old) << renderer << " level " << c.level;
        }
    }
}

// GL's clip depth and texture rows on every level, over whatever an earlier
// device of the process left in the record: render textures ask for no
// flipped projection here.
TEST(GlesCaps, GlConventionsAreSetOverAnEarlierDevicesCaps)
{
    const ContextCase contexts[] = {{1, "OpenGL ES 2.0", 2, 0, ""}, {11, "OpenGL ES 3.2", 3, 2, ""}, {8, "4.1.0", 4, 1, ""}};
    for (const ContextCase& c : contexts)
    {
        SCOPED_TRACE(c.version);
        ScriptedDriver d;
        SetVersion(d, c.version, c.major, c.minor);
        GlesFunctionTable table = d.Table();
        int level = c.level;
        GlExtensionList list = d.ReadExtensions(table, level);
        // RunCaps cannot be used here, because it makes its own new record and this test needs one
        // that is already filled.
        GraphicsCaps caps;
        // Each field starts as the opposite of what is expected, so the checks pass only if the
        // routine writes all three and does not lean on defaults.
        caps.usesOpenGLTextureCoords = false;
        caps.usesReverseZ = true;
        caps.glTextureOrigin = false;
        InitGlesCaps(table, caps, level, list);
        EXPECT_TRUE(caps.usesOpenGLTextureCoords);
        EXPECT_FALSE(caps.usesReverseZ);
        EXPECT_TRUE(caps.glTextureOrigin);
    }
}

// The driver's count is capped at 4, so 7 gives 4 and 3 stays 3. At level 5 the extension is
// needed, and without it the result is 1 whatever the driver says; level 8 does not need it. Level
// 1 gives 0 even with the extension listed.
TEST(GlesCaps, TransformFeedbackBuffers)
{
    struct Case
    {
        ContextCase context;
        int queried;
        int expected;
    } cases[] = {
        {{5, "3.2.0", 3, 2, "GL_ARB_transform_feedback3"}, 7, 4},
        {{5, "3.2.0", 3, 2, "GL_ARB_transform_feedback3"}, 3, 3},
        {{5, "3.2.0", 3, 2, "GL_ARB_sampler_objects"}, 7, 1},
        {{8, "4.1.0", 4, 1, "GL_ARB_sampler_objects"}, 6, 4},
        {{1, "OpenGL ES 2.0", 2, 0, "GL_ARB_transform_feedback3"}, 7, 0},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        // The driver's own count, which the cases vary to tell the cap from the fixed results.
        d.integers[0x8E70] = c.queried;
        GraphicsCaps caps = RunCapsOn(d, c.context);
        EXPECT_EQ(caps.gles.maxTransformFeedbackBuffers, c.expected)
            << c.context.level << " " << c.context.extension << " " << c.queried;
    }
}

TEST(GlesCaps, ShadowSamplersComeOnlyFromTheirExtension)
{
    // Core in ES 3.0, but the device compares in hardware only where the
    // driver lists the extension: the hand-compared shaders sample the
    // shadow map through plain samplers, undefined with compare mode on.
    struct Case
    {
        // Version and extension are set against each other: ES 3.2 without the extension expects
        // false and ES 2.0 with it expects true, so the version cannot be what decides.
        ContextCase context;
        bool expected;
    } cases[] = {
        {{4, "OpenGL ES 3.2", 3, 2, ""}, false},
        {{2, "OpenGL ES 3.0", 3, 0, "GL_OES_depth_texture"}, false},
        {{4, "OpenGL ES 3.2", 3, 2, "GL_EXT_shadow_samplers"}, true},
        {{1, "OpenGL ES 2.0", 2, 0, "GL_EXT_shadow_samplers"}, true},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        GraphicsCaps caps = RunCapsOn(d, c.context);
        SCOPED_TRACE(std::string(c.context.version) + " with \"" + c.context.extension + "\"");
        // The three flags always move together in these cases.
        EXPECT_EQ(caps.hasShadowSamplers, c.expected);
        EXPECT_EQ(caps.hasShadowSamplers2, c.expected);
        EXPECT_EQ(caps.hasShadowSamplers3, c.expected);
    }
}

TEST(GlesCaps, EveryGpuIsHandledAsPowerVR)
{
    ScriptedDriver d;
    SetVersion(d, "OpenGL ES 2.0", 2, 0);
    d.renderer = "Adreno (TM) 205";
    d.vendor = "Qualcomm";
    int level = 1;
    GraphicsCaps caps = RunCaps(d, level);
    // The renderer names one family, yet the flags of two are expected. Code that branches on
    // isPowerVR therefore also catches this GPU, and must test isAdreno first if it wants to treat
    // it differently.
    EXPECT_TRUE(caps.gles.isAdreno);
    EXPECT_TRUE(caps.gles.isPowerVR);
    EXPECT_TRUE(caps.gles.isES2OnlyGPU);
    EXPECT_TRUE(caps.gles.isAdrenoES2Only);
    EXPECT_TRUE(caps.gles.framebufferInvalidateDisabled);
    EXPECT_FALSE(caps.gles.useFramebufferInvalidate);
    EXPECT_TRUE(caps.isAdrenoPowerVRVivanteOrMali);
    EXPECT_EQ(caps.gles.maxInstancingBatchSize, 128);
    EXPECT_EQ(caps.gles.runtimeInstancingArraySize, 128);
    EXPECT_FALSE(caps.hasShadowMaps);
    // Must stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(caps.gles.programTypeCount, 1);
    EXPECT_EQ(caps.gles.programTypes[0], 5);
}

TEST(GlesCaps, ConsoleReport)
{
    g_Console.clear();
    {
        ScriptedDriver d;
        // Has to be installed before RunCaps, since the report is printed while the routine runs.
        SetConsolePrintCallback(&CollectConsole);
        SetVersion(d, "OpenGL ES 3.0 V1", 3, 0);
        d.renderer = "R";
        d.vendor = "V";
        // Long enough for the list to need several console lines.
        for (int i = 0; i < 120; ++i)
            d.indexedExtensions.push_back("GL_SCRIPTED_extension_number_" + std::to_string(i));
        int level = 2;
        RunCaps(d, level);
    }
    // Removed before the list is read, so that no later output is appended to it.
    SetConsolePrintCallback(nullptr);
    // Four header lines and at least two of extensions; a shorter list must stop the test before
    // it is indexed.
    ASSERT_GE(g_Console.size(), 6u);
    EXPECT_EQ(g_Console[0], "Renderer: R\n");
    EXPECT_EQ(g_Console[1], "Vendor:   V\n");
    EXPECT_EQ(g_Console[2], "Version:  OpenGL ES 3.0 V1\n");
    EXPECT_EQ(g_Console[3], "GLES:     3\n");
    std::string joined;
    // The 120 names with their leading spaces come to 3850 characters, and a line holds at most
    // 1022 of them plus the newline, so the list needs at least four lines.
    for (size_t i = 4; i < g_Console.size(); ++i)
    {
        EXPECT_LE(g_Console[i].size(), 1023u);
        EXPECT_EQ(g_Console[i].back(), '\n');
        // Taking off the newline lets the pieces join into the original list, even if a name was
        // split between two lines.
        g_Console[i].pop_back();
        joined += g_Console[i];
    }
    EXPECT_GT(g_Console.size(), 5u);
    EXPECT_EQ(joined.substr(0, 33), " GL_SCRIPTED_extension_number_0 G");
    EXPECT_NE(joined.find(" GL_SCRIPTED_extension_number_119"), std::string::npos);

    // The second run lists no extensions. The four header lines still come, followed by a single
    // failure line in place of the list, which makes five.
    g_Console.clear();
    {
        ScriptedDriver d;
        SetConsolePrintCallback(&CollectConsole);
        SetVersion(d, "OpenGL ES 3.0", 3, 0);
        int level = 2;
        RunCaps(d, level);
    }
    SetConsolePrintCallback(nullptr);
    ASSERT_EQ(g_Console.size(), 5u);
    EXPECT_EQ(g_Console[4], "glGetString(GL_EXTENSIONS) - failure\n");
}
