// The entry points, extensions and capabilities on a real ES 3 context of
// Mesa's software rasteriser, at the level the shell's API 3 asks for (2)
// and at level 4.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Each test builds the function table, extension list and capabilities step by step on a context
// of its own, once for each level, and compares them with what the driver itself reports.
// CreateDevice runs the steps in the order they depend on one another and fills the fixture's
// members, which the tests then read. Console output is gathered here only while the capabilities
// are set up.
std::vector<std::string> g_Console;

bool CollectConsole(int, const char* format, va_list args)
{
    // vsnprintf ends the text with a null and cuts it at 2047 characters. One print call makes one
    // entry, so an index into g_Console is the number of the call.
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    g_Console.push_back(text);
    return false;
}

class GlesOnMesa : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a context that was never made.
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        m_Context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(SetCurrentEAGLContext(m_Context));
    }
    void TearDown() override
    {
        SetConsolePrintCallback(nullptr);
        // The extension bits are global, since HasGlExtension takes no table, and would otherwise
        // carry over into the next test.
        ClearGlExtensionBits();
        SetCurrentEAGLContext(nullptr);
    }

    // Device creation's order: query entries, extension list and bits, the
    // rest of the table, then the capabilities.
    void CreateDevice(int level)
    {
        m_Level = level;
        ASSERT_TRUE(m_Table.SetCurrentContext(GetCurrentContextHandle()));
        // The extension list is read through the query entries, so these are loaded first, ahead
        // of the rest of the table.
        m_Table.LoadQueryFunctions();
        ASSERT_NE(m_Table.glGetString, nullptr);
        // The level goes into the global capabilities, while InitGlesCaps below fills the
        // fixture's own m_Caps.
        GetGraphicsCaps().gles.level = level;
        QueryGlExtensions(m_Table, m_Extensions);
        // The bits have to be set before LoadFunctions, because some entries, such as the debug
        // ones, are present only when their extension is listed.
        InitGlExtensionBits(m_Extensions);
        m_Table.LoadFunctions(level);
        // Emptied just before the callback is set, so that entry 0 is the first line InitGlesCaps
        // prints.
        g_Console.clear();
        SetConsolePrintCallback(&CollectConsole);
        InitGlesCaps(m_Table, m_Caps, m_Level, m_Extensions);
        SetConsolePrintCallback(nullptr);
    }

    GLint Query(GLenum name) const
    {
        // GL leaves the value alone when it rejects a name, so an unknown query reads as 0.
        GLint value = 0;
        m_Table.glGetIntegerv(name, &value);
        return value;
    }

    std::shared_ptr<EAGLContext> m_Context;
    GlesFunctionTable m_Table;
    GlExtensionList m_Extensions;
    GraphicsCaps m_Caps;
    int m_Level = 0;
};

// What the usage rules give on an ES 3 level for the formats checked here.
uint32_t ExpectedUsage(int format, int level, bool compute, bool isAMD)
{
    const uint32_t C = compute ? 256 : 0;
    // These read the global extension bits, so the function gives the right answer only after
    // CreateDevice.
    const bool anyFloatRenderable =
        HasGlExtension(kGL_EXT_color_buffer_float) || HasGlExtension(kGL_EXT_color_buffer_half_float);
    const bool etc2 = !isAMD && level >= 2 && level <= 4;
    uint32_t mask = 0;
    switch (format)
    {
        case 4: mask = 27; break;  // sRGB on every ES 3 level
        case 8: mask = 27 + C; break;
        // With a float extension and compute this is 256 + 2 + 1 + 24 = 283. That contains the
        // value 8, so the step after the switch raises it to 7963, before any 0x80. Without either
        // float extension the 8 is absent and nothing more is added.
        case 48: mask = C + 2 + 1 + (anyFloatRenderable ? 24 : 0); break;
        case 90:
        case 91:
        case 92:
        case 93:
        case 94: mask = 25; break;
        default: mask = 2 + (etc2 ? 1 : 0); break;  // 119-124
    }
    // Both 27 and 25 contain the value 8, so those formats gain 0x1E00 as well: 27 becomes 0x1E1B.
    // The formats of the default case, with 2 or 3, stay as they are.
    if (mask & 8)
    {
        mask |= 0x1E00;
        if (GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).flags & FormatFlagUsage7WhenRenderable)
            mask |= 0x80;
    }
    return mask;
}
}

TEST_P(GlesOnMesa, ConsoleReportAndCoreEntries)
{
    CreateDevice(GetParam());
    EXPECT_EQ(m_Level, GetParam());
    // A fatal check, because the lines below index the vector directly.
    ASSERT_GE(g_Console.size(), 5u);
    // rfind with position 0 tests for a prefix only; the rest of the line depends on the driver.
    EXPECT_EQ(g_Console[0].rfind("Renderer: ", 0), 0u) << g_Console[0];
    EXPECT_EQ(g_Console[1].rfind("Vendor:   ", 0), 0u) << g_Console[1];
    EXPECT_EQ(g_Console[2].rfind("Version:  ", 0), 0u) << g_Console[2];
    // This is the major version of the context, not the level, so it reads 3 at level 2 and at
    // level 4.
    EXPECT_EQ(g_Console[3], "GLES:     3\n");
    EXPECT_FALSE(m_Extensions.empty());
    EXPECT_EQ(m_Caps.gles.glesMajorVersion, 3);
    EXPECT_EQ(m_Caps.rendererString, reinterpret_cast<const char*>(m_Table.glGetString(GL_RENDERER)));

    // The library serves as a second opinion on which entries exist. The list also names
    // desktop-only functions, so only the names that the library exports must be filled in the
    // table.
    void* library = dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    // Counted so that the test cannot pass with nothing checked, as it would if the lookups all
    // failed.
    int exported = 0;
#define ZERUZ_CHECK_CORE_ENTRY(name, ret, params)                                      \
    if (dlsym(library, #name) != nullptr)                                              \
    {                                                                                  \
        ++exported;                                                                    \
        EXPECT_NE(reinterpret_cast<void*>(m_Table.name), nullptr) << #name;            \
    }
    ZERUZ_GLES_CORE_ENTRIES(ZERUZ_CHECK_CORE_ENTRY)
#undef ZERUZ_CHECK_CORE_ENTRY
    dlclose(library);
    // Every ES 3.2 entry of the list; the desktop-only ones are missing.
    EXPECT_GT(exported, 180);
    EXPECT_EQ(m_Table.glPolygonMode, nullptr);
    EXPECT_EQ(m_Table.glClearDepth, nullptr);
}

TEST_P(GlesOnMesa, FeaturesFollowTheLevelAndTheExtensionList)
{
    CreateDevice(GetParam());
    const int level = m_Level;
    // Level 4 has compute by itself, whereas at level 2 it takes all three ARB extensions
    // together.
    const bool compute = level == 3 || level == 4 ||
                         (HasGlExtension(kGL_ARB_compute_shader) && HasGlExtension(kGL_ARB_shader_image_load_store) &&
                          HasGlExtension(kGL_ARB_shader_storage_buffer_object));
    EXPECT_EQ((m_Caps.shaderCapsFlags & 0x4000) != 0, compute);
    EXPECT_EQ(m_Caps.maxRandomWrites > 0, compute);
    if (compute)
    {
        EXPECT_LE(m_Caps.gles.maxShaderStorageBufferBindings, 24);
        EXPECT_GT(m_Caps.gles.maxShaderStorageBufferBindings, 0);
    }

    // ETC2 sampling comes with every ES 3 level.
    for (int format = 119; format <= 128; ++format)
        EXPECT_TRUE(m_Caps.IsFormatSupported(format, kUsageSample)) << format;

    // Asked of the driver directly. A count of 0 means no MSAA, and the capability then reads 1
    // rather than 0.
    const GLint samples = Query(GL_MAX_SAMPLES);
    EXPECT_EQ(m_Caps.hasMSAA, samples > 0);
    EXPECT_EQ(m_Caps.gles.maxSamples, samples > 0 ? samples : 1);
    EXPECT_EQ(m_Caps.gles.hasMultisampleTextures, level >= 3);

    // The debug entries: the KHR variants on ES levels, when listed.
    const bool khrDebug = HasGlExtension(kGL_KHR_debug);
    // The bit and a fresh search of the driver's extensions must agree before the bit is used to
    // judge the entries.
    EXPECT_EQ(khrDebug, QueryExtension(m_Table, "GL_KHR_debug"));
    EXPECT_EQ(m_Table.glDebugMessageControl != nullptr, khrDebug);
    EXPECT_EQ(m_Table.glPushDebugGroup != nullptr, khrDebug);

    for (int format : {4, 8, 48, 90, 91, 92, 93, 94, 119, 120, 121, 122, 123, 124})
        EXPECT_EQ(m_Caps.formatUsage[format], ExpectedUsage(format, level, compute, m_Caps.gles.isAMD))
            << "format " << format;

    ASSERT_GE(m_Caps.gles.programTypeCount, 1);
    EXPECT_EQ(m_Caps.gles.programTypes[0], 4);
    EXPECT_EQ(m_Caps.gles.programTypeCount, level == 4 ? 3 : 1);
}

TEST_P(GlesOnMesa, RecordingNotesCallsThroughTheTable)
{
    StartGLESCallRecording();
    CreateDevice(GetParam());
    StopGLESCallRecording();  // the device creation's own queries

    StartGLESCallRecording();
    GLuint buffer = 0;
    m_Table.glGenBuffers(1, &buffer);
    m_Table.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    m_Table.glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    m_Table.glClearColor(0.5f, 0.0f, 0.25f, 1.0f);
    m_Table.glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    const GLubyte* version = m_Table.glGetString(GL_VERSION);
    m_Table.glFinish();
    m_Table.glDeleteBuffers(1, &buffer);
    std::vector<std::string> calls = StopGLESCallRecording();
    ASSERT_NE(buffer, 0u);
    ASSERT_NE(version, nullptr);
    // Enums are noted as decimal numbers, so GL_ARRAY_BUFFER, 0x8892, is 34962. Pointers show as p
    // whether null or not, and booleans as 1 or 0. The buffer name is the driver's choice and is
    // filled in at run time.
    const std::vector<std::string> expected = {
        "glGenBuffers(1, p)",
        "glBindBuffer(34962, " + std::to_string(buffer) + ")",
        "glBufferData(34962, 16, p, 35044)",
        "glClearColor(0.5, 0, 0.25, 1)",
        "glColorMask(1, 0, 1, 0)",
        "glGetString(7938)",
        "glFinish()",
        "glDeleteBuffers(1, p)",
    };
    EXPECT_EQ(calls, expected);
    // The real functions ran behind the thunks.
    EXPECT_EQ(m_Table.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Off: the calls still reach GL but nothing is noted.
    m_Table.glFlush();
    // Starting again must give an empty list, without the flush made while recording was off.
    StartGLESCallRecording();
    EXPECT_TRUE(StopGLESCallRecording().empty());

    // Counting only counts.
    StartGLESCallCounting();
    for (int i = 0; i < 5; ++i)
        m_Table.glFlush();
    m_Table.glGetError();
    // Five flushes and one glGetError make 6.
    EXPECT_EQ(StopGLESCallCounting(), 6u);
    // The single entry expected here shows that the counted calls left nothing behind in the
    // recorded list.
    StartGLESCallRecording();
    m_Table.glFlush();
    EXPECT_EQ(StopGLESCallRecording(), std::vector<std::string>{"glFlush()"});
}

INSTANTIATE_TEST_SUITE_P(Levels, GlesOnMesa, ::testing::Values(2, 4));
