// GLSL programs, source rewrites, vertex declarations and draws of the GLES
// device, on a real ES 3 context of Mesa's software rasteriser; capability
// flags are scripted where the rule depends on a feature llvmpipe has.
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesVertexDeclarations.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace glslprogramtest
{
using CallList = std::vector<std::string>;

// Property names are interned before any test runs: names made earlier wait
// on objects that may be gone by the time the registry starts.  The static
// initialisers run first, as in the player: the once-only log keeps its
// memory of shown messages in one of their records.
class GlslNamesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        // Property names may already exist by now, made by one of the initialisers just run, so
        // the table is set up only when that has not happened.
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
    }
    // The cleanups run once, after the last test of the whole program, so records made by the
    // static initialisers outlive every fixture.
    void TearDown() override { ExecuteStaticCleanups(); }
};
::testing::Environment* const g_GlslNames = ::testing::AddGlobalTestEnvironment(new GlslNamesEnvironment);

// The context the platform hook hands out. It has to be set before a device is created and is
// reset last, after the device that draws with it is gone.
std::shared_ptr<EAGLContext> g_GlslContext;
// The hook is a plain function pointer and can capture nothing, which is why the context sits in a
// global. Returning the shared pointer by value gives the caller a share in the context's
// ownership.
std::shared_ptr<EAGLContext> GlslTestContext()
{
    return g_GlslContext;
}

// The text captured from the two logging paths, kept apart because the tests expect a given
// message on one of them: the unsupported array parameter arrives as a log entry, the texture unit
// warning as a console line.
struct GlslLog
{
    std::vector<std::string> errors;
    std::vector<std::string> console;
};
// Points at the log of the running fixture. While it is null both callbacks drop their text, which
// is how the draw script at the end of the file can install the console callback without a log of
// its own.
GlslLog* g_GlslLog = nullptr;

// Stores the message of any entry without looking at its severity, so a count over the errors
// should search for the wanted text and not use the size of the list.
bool GlslLogEntry(const LogEntry& entry)
{
    if (g_GlslLog != nullptr)
        g_GlslLog->errors.push_back(entry.message);
    return false;
}
bool GlslConsole(int, const char* format, va_list args)
{
    // The arguments are formatted here because a va_list cannot be kept for later. vsnprintf cuts
    // a longer line to 4095 characters and still terminates it.
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, args);
    if (g_GlslLog != nullptr)
        g_GlslLog->console.push_back(text);
    return false;
}

// Counts lines and not occurrences: a line holding the part twice adds one. Asking for exactly 1
// therefore shows both that a message came and that it was not repeated.
size_t CountWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}
// Keeps the calls that begin with the prefix, in their recorded order. The match is on text, so
// "glDrawElements" also picks up "glDrawElementsInstanced" and "glDrawElementsBaseVertex"; adding
// the opening parenthesis narrows it to the one function.
CallList CallsStarting(const CallList& calls, const std::string& prefix)
{
    CallList out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// A program of the given vertex stage body (after its position input) and
// a fragment stage that writes white.
std::string WithWhiteFragment(const std::string& vertexBody)
{
    // The #endif is appended straight after the body, so the body must end with a line break or
    // the directive would land in the middle of a line.
    return "\n#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\n" + vertexBody +
           "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
}

// A quad of positions, an instance offset and a colour.
const char kFlatProgram[] = R"(
#ifdef VERTEX
#version 300 es
in vec4 in_POSITION0;
uniform vec4 _Offset;
void main() { gl_Position = vec4(in_POSITION0.xy + _Offset.xy * float(gl_InstanceID), 0.0, 1.0); }
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// A quad from gl_VertexID alone: x = -0.5 + (id & 1), y = -0.5 + (id >> 1).
const char kVertexIdProgram[] = R"(
#ifdef VERTEX
#version 300 es
void main()
{
    vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) - vec2(0.5);
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// A fresh context and device for each test, with the log captured and the capabilities saved. The
// helpers note what they create in the three lists below, and TearDown destroys it, so a test may
// stop at any assertion without cleaning up after itself.
class GlslDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but gtest still calls TearDown. The lists
        // are then empty, so the null device is not used there, and deleting a null pointer does
        // nothing.
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        g_GlslContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(g_GlslContext, nullptr);
        GlesPlatformHooks hooks;
        hooks.eaglContext = &GlslTestContext;
        SetGlesPlatformHooks(hooks);
        // The log must be in place before the device is created, so that messages from its
        // creation are captured as well.
        g_GlslLog = &m_Log;
        SetLogEntryCallback(&GlslLogEntry);
        SetConsolePrintCallback(&GlslConsole);
        StartGLESCallRecording();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        StopGLESCallRecording();
        ASSERT_NE(m_Device, nullptr);
        // The copy is taken once the device exists and before a test edits a flag. TearDown writes
        // it back, so a capability scripted by one test does not reach the next.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // A test that fails between starting and stopping a recording leaves it running. It is
        // ended here so that the next SetUp can start its own.
        if (IsGLESCallRecording())
            StopGLESCallRecording();
        // The programs were built with the device's function table, so they have to go while the
        // device still exists.
        m_Programs.clear();
        // The device gets the address of the loop's copy. Whatever it writes there leaves the
        // entry in the list as it was, and the list is not read again.
        for (RenderSurfaceBase* s : m_Surfaces)
            m_Device->DestroyRenderSurface(&s);
        for (GfxBuffer* b : m_Buffers)
            m_Device->DeleteBuffer(b);
        // The real capabilities come back before the device is deleted, so its destruction does
        // not run under flags a test has switched.
        GetGraphicsCaps() = m_SavedCaps;
        delete m_Device;
        m_Device = nullptr;
        SetLogEntryCallback(nullptr);
        SetConsolePrintCallback(nullptr);
        // The log is a member and dies with the fixture, so the global pointer must not outlive
        // it.
        g_GlslLog = nullptr;
        // The hook is removed first, then the context stops being current, and the global's share
        // is dropped last. In another order the hook could hand out an empty pointer, or the
        // current context could lose its owner too early.
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetCurrentEAGLContext(nullptr);
        g_GlslContext.reset();
    }

    // This is the device's own table and not a copy: a test that replaces a function pointer in it
    // changes what the device calls until the pointer is put back.
    GlesFunctionTable& Gl() { return m_Device->GetFunctionTable(); }
    void Record() { StartGLESCallRecording(); }
    // A reference to the global record, so writing through it switches a capability for the code
    // under test at once, whatever the context really offers.
    GraphicsCaps& Caps() { return GetGraphicsCaps(); }

    // One program together with the table its reflection filled and the property names it used.
    // The creation parameters hold the address of the names, so the object must stay where it is.
    struct Made
    {
        std::unique_ptr<GlslGpuProgramGLES> program;
        GpuProgramParameterTable table;
        UsedPropertyNames used;
    };
    Made& Make(const std::string& code, const char* shaderName = "Test")
    {
        // The vector holds pointers, so growing it does not move the objects. A reference returned
        // by an earlier call stays good while further programs are made, which tests with two
        // programs rely on.
        m_Programs.push_back(std::make_unique<Made>());
        Made& m = *m_Programs.back();
        GpuProgramCreationParams params;
        params.shaderName = shaderName;
        params.usedPropertyNames = &m.used;
        m.program = std::make_unique<GlslGpuProgramGLES>(Gl(), code.data(), code.size(), params);
        // The table is copied out of the parameters. When creation supplies none, it keeps its
        // default state, and a lookup by name then finds nothing.
        if (params.ownedParameters != nullptr)
            m.table = *params.ownedParameters;
        return m;
    }
    // Looks through the loose uniforms by name id and returns null when there is none. Members of
    // uniform blocks are held in the table's constant buffers and are not found here. The pointer
    // leads into the table and lasts as long as its list is unchanged.
    const ValueParam* Value(const GpuProgramParameterTable& table, const char* name)
    {
        const int32_t id = FastPropertyName(name).index;
        for (const ValueParam& p : table.values)
            if (p.nameId == id)
                return &p;
        return nullptr;
    }

    // The program active with the values of the sheet (packed as a pass does).
    void Activate(Made& m, const ShaderPropertySheet* sheet)
    {
        // The packed bytes are a member because the stage parameters below hold a bare pointer to
        // them. The next activation overwrites them.
        m_Packed.clear();
        m.table.PackValues(sheet != nullptr ? sheet : &m_Empty, nullptr, m_Packed, 0, nullptr, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        // Only slot 1 is filled: a linked GLSL program carries all its stages in one object, so
        // the other slots stay null. Tests that ask whether a shader is active use the same slot.
        programs[1] = m.program.get();
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &m.table;
        parameters.blocks[1] = m_Packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(m_Packed.size());
        m_Device->SetShadersThreadable(programs, &parameters);
    }

    // Makes a square colour target and leaves the device ready to draw into all of it. A test that
    // only counts calls can do without a target; one that reads pixels needs this first.
    RenderSurfaceBase* Target(int size)
    {
        RenderSurfaceBase* s = m_Device->CreateRenderColorSurface(AllocateTextureID(), size, size, 1, 1, 2, 8, 0);
        m_Surfaces.push_back(s);
        RenderTargetSetup setup;
        setup.color[0] = s;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, size, size});
        // With culling off, the winding of a triangle does not decide whether it shows, so a wrong
        // pixel points at the position or colour and not at the face.
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
        return s;
    }
    // Read past the binding cache, which is left as it was.
    uint32_t Pixel(RenderSurfaceBase* surface, int x, int y)
    {
        const GLuint fb = m_Device->GetFramebufferCache()->GetColorFramebuffer(surface).name;
        GLint previous = 0;
        // The binding is read from GL itself and put back afterwards, because the device is not
        // told about this detour and would otherwise believe a binding that no longer holds.
        Gl().glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        Gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        uint32_t pixel = 0;
        // Four bytes in the order red, green, blue, alpha land in one integer. On a little-endian
        // machine red is the lowest byte, which is the layout Rgba builds. Row 0 is the bottom of
        // the target.
        Gl().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        Gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        return pixel;
    }
    // Creates and fills a buffer that TearDown deletes. The tests pass target 1 for vertices, 2
    // for indices and 0x100 for draw arguments; usage 0 is treated as static and 1 as dynamic.
    GfxBuffer* Buffer(uint32_t target, uint32_t usage, const void* data, size_t size, uint32_t stride = 0)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.usage = usage;
        desc.stride = stride;
        GfxBuffer* b = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(b, data, size);
        m_Buffers.push_back(b);
        return b;
    }

    GfxDeviceGLES* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    GlslLog m_Log;
    std::vector<std::unique_ptr<Made>> m_Programs;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    std::vector<GfxBuffer*> m_Buffers;
    dynamic_array<uint8_t> m_Packed;
    // Stands in for a missing sheet in Activate, so the packing code gets a sheet in either case.
    ShaderPropertySheet m_Empty{kMemShader};
};

// Packs a colour the way Pixel reads it, red lowest: opaque blue, Rgba(0, 0, 255, 255), is
// 0xFFFF0000. Each part must lie in 0..255, since a larger one would spill into its neighbour.
constexpr uint32_t Rgba(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// ---- splitting the text into stages ----

TEST(GlslStageSource, BlocksAreCutOutWithTheirNestedConditionals)
{
    // The body starts right after the stage's name and ends right before the matching #endif, so
    // it keeps its line breaks. Cutting the block out of "A\n#ifdef VERTEX\nv\n#endif\nB" joins
    // the breaks on either side of it and leaves "A\n\nB".
    struct Case
    {
        const char* text;
        const char* stage;
        const char* body;
        const char* rest;
    } cases[] = {
        {"A\n#ifdef VERTEX\nv\n#endif\nB\n#ifdef FRAGMENT\nf\n#endif\nC", "VERTEX", "\nv\n",
         "A\n\nB\n#ifdef FRAGMENT\nf\n#endif\nC"},
        // A name that only begins with the stage's is another condition.
        {"#ifdef VERTEXLIT\nx\n#endif\n#ifdef VERTEX\ty\n#endif\n", "VERTEX", "\ty\n", "#ifdef VERTEXLIT\nx\n#endif\n\n"},
        // Nested conditionals stay inside; the block ends at its own #endif.
        {"#ifdef VERTEX\n#if defined(A)\na\n#elif B\nb\n#endif\nv\n#endif\nrest", "VERTEX",
         "\n#if defined(A)\na\n#elif B\nb\n#endif\nv\n", "\nrest"},
        // Two blocks of one stage are joined.
        {"#ifdef FRAGMENT\n1\n#endif\nmid\n#ifdef FRAGMENT\n2\n#endif\n", "FRAGMENT", "\n1\n\n2\n", "\nmid\n\n"},
        {"no blocks", "VERTEX", "", "no blocks"},
    };
    for (const Case& c : cases)
    {
        // The call removes the blocks from the string it is given, so each case works on its own
        // copy, and both the returned body and the remaining text are checked.
        std::string text = c.text;
        EXPECT_EQ(ExtractStageSource(text, c.stage), c.body) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// What remains after the stage blocks are cut out is put in front of every stage, so one version
// line and one macro serve both shaders here. Both would fail to compile if that text were lost or
// came after the body.
TEST_F(GlslDevice, SharedTextPrefixesEveryStageAndAVertexLitBlockIsNoStage)
{
    // The version line and the helper live outside the blocks; a block for
    // another condition holding text that does not compile stays shared and
    // is skipped by the preprocessor.
    const std::string code = "#version 300 es\n#define HALF 0.5\n"
                             "#ifdef VERTEXLIT\nthis is not glsl\n#endif\n"
                             "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0 * HALF; }\n#endif\n"
                             "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(HALF); }\n#endif\n";
    Made& m = Make(code);
    EXPECT_TRUE(m.program->IsSupported());
    EXPECT_TRUE(m.program->HasStage(kGlslVertex));
    EXPECT_TRUE(m.program->HasStage(kGlslFragment));
    EXPECT_FALSE(m.program->HasStage(kGlslGeometry));
    // Position is channel 0, and it is the one input of this program, so the mask is 1 << 0.
    EXPECT_EQ(m.program->channelMask, 1);
    EXPECT_EQ(m.program->stage, kGpuProgramStageLinked);

    // Clip-distance numbers named in the vertex text make the clip mask.
    Caps().gles.hasClipDistance = true;
    std::string clipped = code;
    // The names are inserted as a comment, which leaves the shader's meaning alone: the mask comes
    // from searching the text and not from compiling it. The numbers are bit values and not bit
    // positions, so 1 and 4 give 5, where positions would have given 18.
    clipped.insert(clipped.find("in vec4 in_POSITION0"), "// HLSLcc_ClipDistances_1 HLSLcc_ClipDistances_4\n");
    EXPECT_EQ(Make(clipped).program->GetClipMask(), 5);
}

// ---- attribute binding ----

TEST_F(GlslDevice, AttributesAreBoundInTableOrderUpToTheLimit)
{
    // The inputs are declared in the reverse of the order expected below, so locations that merely
    // followed the declarations would be caught.
    const std::string code = std::string(R"(
#ifdef VERTEX
#version 300 es
in vec4 in_TEXCOORD1;
in vec4 in_COLOR0;
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0 + in_COLOR0 + in_TEXCOORD1; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    Made& m = Make(code);
    ASSERT_TRUE(m.program->IsSupported());
    const GLuint program = m.program->GetCurrentProgram();
    EXPECT_EQ(Gl().glGetAttribLocation(program, "in_POSITION0"), 0);
    EXPECT_EQ(Gl().glGetAttribLocation(program, "in_COLOR0"), 1);
    EXPECT_EQ(Gl().glGetAttribLocation(program, "in_TEXCOORD1"), 2);
    // Locations are packed without gaps, 0, 1 and 2, while the mask keeps the channel numbers 0, 3
    // and 5, which makes 1 + 8 + 32 = 41. A vertex set-up has to walk the mask to get from one to
    // the other.
    EXPECT_EQ(m.program->channelMask, (1 << 0) | (1 << 3) | (1 << 5));

    // Sixteen table names against a limit of fifteen: the last is left out
    // and the error is logged once.
    Caps().gles.maxVertexAttribs = 15;
    // The text is only searched for attribute names and not compiled, so a comment listing them is
    // enough.
    std::string vertex = "// ";
    const char* names[16] = {"_glesVertex", "_glesNormal", "_glesTANGENT", "_glesColor", "_glesMultiTexCoord0",
                             "_glesMultiTexCoord1", "_glesMultiTexCoord2", "_glesMultiTexCoord3",
                             "_glesMultiTexCoord4", "_glesMultiTexCoord5", "_glesMultiTexCoord6",
                             "_glesMultiTexCoord7", "_glesBLENDWEIGHT", "_glesBLENDINDICES", "in_BLENDINDICES0",
                             "in_TEXCOORD7"};
    for (const char* n : names)
        vertex += std::string(n) + " ";
    // GL accepts attribute bindings on a program with no shader attached, since they take effect
    // at the next link. This program is not linked, and the recorded calls are all that matters.
    const GLuint bare = Gl().glCreateProgram();
    Record();
    const int mask = BindVertexAttributes(Gl(), bare, vertex);
    const CallList binds = CallsStarting(StopGLESCallRecording(), "glBindAttribLocation");
    Gl().glDeleteProgram(bare);
    // This has to be fatal, because taking the last element of an empty list below would be
    // undefined.
    ASSERT_EQ(binds.size(), 15u);
    // The recorder writes a call as its name and arguments, with a pointer shown as p. The
    // fifteenth name gets location 14, the highest the limit allows.
    EXPECT_EQ(binds.back(), "glBindAttribLocation(" + std::to_string(bare) + ", 14, p)");
    EXPECT_EQ(CountWith(m_Log.errors, "Shader uses too many vertex attributes for this platform (max is 15)"), 1u);
    EXPECT_EQ(mask, 0x3FFF) << "every channel but the sixteenth name's was reached";
}

// ---- reflection ----

// The real driver's uniform names, with the array suffix of one uniform cut.
PFNGLGETACTIVEUNIFORMPROC g_RealGetActiveUniform = nullptr;
// Imitates a driver that reports an array without its "[0]". The real function runs first and
// fills every output; then "_Cut[0]" is ended at index 4, where the bracket stands, and the length
// is corrected to match. All other uniforms pass through unchanged.
void GL_APIENTRY GetActiveUniformWithoutSuffix(GLuint program, GLuint index, GLsizei size, GLsizei* length,
                                               GLint* count, GLenum* type, GLchar* name)
{
    g_RealGetActiveUniform(program, index, size, length, count, type, name);
    if (std::string(name) == "_Cut[0]")
    {
        name[4] = '\0';
        // GL lets the caller pass null for the length, so it is written only when there is
        // somewhere to put it.
        if (length != nullptr)
            *length = 4;
    }
}

TEST_F(GlslDevice, ArraysAndVectorPackedMatricesBecomeTableParameters)
{
    const std::string code = R"(
#ifdef VERTEX
#version 300 es
in vec4 in_POSITION0;
uniform vec4 _Colors[4];
uniform vec4 _Cut[2];
uniform vec4 hlslcc_mtx4x4zeruz_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4_Bones[8];
uniform float _Scale;
void main()
{
    vec4 p = in_POSITION0 * _Scale + _Colors[0] + _Colors[3] + _Cut[1];
    p += hlslcc_mtx4x4zeruz_ObjectToWorld[0] * p.x + hlslcc_mtx4x4zeruz_ObjectToWorld[3];
    p += hlslcc_mtx4x4_Bones[1] + hlslcc_mtx4x4_Bones[7];
    gl_Position = p;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    g_RealGetActiveUniform = Gl().glGetActiveUniform;
    // The replacement is in place only while the program is created, which is when its uniforms
    // are read. It is taken out before the assertions, so a failure cannot leave it behind.
    Gl().glGetActiveUniform = &GetActiveUniformWithoutSuffix;
    Made& m = Make(code);
    Gl().glGetActiveUniform = g_RealGetActiveUniform;
    ASSERT_TRUE(m.program->IsSupported());

    const ValueParam* colors = Value(m.table, "_Colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->arraySize, 4);
    EXPECT_EQ(colors->columns, 4);
    // For a loose uniform the index is its GL location, the number a later upload needs.
    EXPECT_EQ(colors->index, Gl().glGetUniformLocation(m.program->GetCurrentProgram(), "_Colors"));
    // Names go into the table without the array suffix, so a property set as "_Colors" finds its
    // uniform.
    EXPECT_EQ(Value(m.table, "_Colors[0]"), nullptr);
    // A uniform with two elements but no suffix in its name is refused as a whole: it gets no
    // table entry and leaves one error.
    EXPECT_EQ(Value(m.table, "_Cut"), nullptr);
    EXPECT_EQ(CountWith(m_Log.errors, "GLSL: unsupported array parameter '_Cut'"), 1u);
    const ValueParam* scale = Value(m.table, "_Scale");
    ASSERT_NE(scale, nullptr);
    // An array size of 0 marks a uniform that is no array, which keeps it apart from an array of
    // one element.
    EXPECT_EQ(scale->arraySize, 0);

    // The object matrix is a built-in slot: a 4x4 sent as four vectors.
    const BuiltinMatrixSlot& world = m.table.builtinMatrices[0];
    EXPECT_EQ(world.index,
              Gl().glGetUniformLocation(m.program->GetCurrentProgram(), "hlslcc_mtx4x4zeruz_ObjectToWorld"));
    EXPECT_EQ(world.rows, 4);
    EXPECT_EQ(world.columns, 4);
    EXPECT_EQ(world.flag, 1);
    // A built-in matrix the program does not use keeps the index -1, so a location of 0 can still
    // be a real one.
    EXPECT_EQ(m.table.builtinMatrices[1].index, -1);
    const ValueParam* bones = Value(m.table, "_Bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->flags & 1, 1);
    EXPECT_EQ(bones->rows, 4);
    // Eight vectors at four rows to a matrix make two matrices: the array size counts matrices,
    // not the vectors of the declaration.
    EXPECT_EQ(bones->arraySize, 2);

    // The uniform cache holds one slot per component, NaN until set.
    const std::vector<GlslUniformCacheEntry>& cache = m.program->GetUniformCache();
    ASSERT_EQ(cache.size(), m.table.values.size());
    // Four colours of 4 components, one scale and two matrices of 16 make 16 + 1 + 32 = 49 slots.
    // The object matrix is missing from the sum because it is a built-in slot and not a value.
    EXPECT_EQ(m.program->GetUniformStore().size(), 4u * 4 + 1 + 16u * 2);
    // The words are compared as integers because a NaN equals nothing, not even itself. That same
    // property makes the first real value differ from the cache, so it is sent.
    for (uint32_t v : m.program->GetUniformStore())
        EXPECT_EQ(v, 0x7FC00000u);
}

TEST_F(GlslDevice, UniformBlocksAndTheirMembersAreReadWithOffsets)
{
    // Under std140 the colour takes bytes 0 to 15 and the float starts at 16. The matrix must
    // start on a multiple of 16, which is 32, and adds 64 bytes, so the block is 96 bytes long.
    const std::string code = WithWhiteFragment(R"(layout(std140) uniform ZeruzPerMaterial { vec4 _Color; float _Cutoff; mat4 _Extra; };
void main() { gl_Position = in_POSITION0 * _Cutoff + _Color + _Extra[2]; }
)");
    Made& m = Make(code);
    ASSERT_TRUE(m.program->IsSupported());
    ASSERT_EQ(m.table.constantBuffers.size(), 1u);
    const ConstantBufferParam& cb = m.table.constantBuffers[0];
    EXPECT_EQ(cb.nameId, FastPropertyName("ZeruzPerMaterial").index);
    EXPECT_EQ(cb.size, 96);
    EXPECT_EQ(cb.bindPoint, 0);
    std::vector<std::pair<std::string, int>> members;
    for (const ValueParam& p : cb.values)
    {
        FastPropertyName n;
        n.index = p.nameId;
        members.emplace_back(n.GetName(), p.index);
    }
    // GL does not promise the order in which uniforms are listed, so the members are sorted by
    // name before they are compared.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::pair<std::string, int>>{{"_Color", 0}, {"_Cutoff", 16}, {"_Extra", 32}}));
    // Members of a block belong to its buffer alone. If they also appeared as loose values, they
    // would be uploaded to locations they do not have.
    EXPECT_TRUE(m.table.values.empty());
    // The device knows the buffer before its first use.
    EXPECT_GE(m_Device->GetConstantBuffers()->Find(GlesConstantBufferSet::Key(96, cb.nameId)), 0);
}

TEST_F(GlslDevice, ArraysOfStructsInABlockBecomeStructsWithTheirStride)
{
    const std::string code = R"(
#ifdef VERTEX
#version 300 es
in vec4 in_POSITION0;
struct PropsArray_t { vec4 _Tint; vec4 _Scale; };
layout(std140) uniform ZeruzInstancing_Props { PropsArray_t PropsArray[3]; };
void main() { gl_Position = in_POSITION0 * PropsArray[gl_InstanceID]._Scale + PropsArray[gl_InstanceID]._Tint; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    // The flag is set by hand so that the first half does not depend on the context. The second
    // half clears it and creates the same source again.
    Caps().shaderCapsFlags |= 0x800u;
    Made& m = Make(code);
    ASSERT_TRUE(m.program->IsSupported());
    ASSERT_EQ(m.table.constantBuffers.size(), 1u);
    const ConstantBufferParam& cb = m.table.constantBuffers[0];
    EXPECT_EQ(cb.kind, kConstantBufferInstancing);
    ASSERT_EQ(cb.structs.size(), 1u);
    const StructParam& props = cb.structs[0];
    EXPECT_EQ(props.nameId, FastPropertyName("PropsArray").index);
    // Two vec4 members make an element of 32 bytes, and member offsets count from the start of the
    // element: 0 and 16. Instance 2 would read its scale at 2 * 32 + 16 = 80.
    EXPECT_EQ(props.structSize, 32);
    EXPECT_EQ(props.arraySize, 3);
    EXPECT_EQ(props.index, 0);
    std::vector<std::pair<int32_t, int32_t>> members;
    for (const StructMember& member : props.members)
        members.emplace_back(member.nameId, member.index);
    // Sorting goes by offset because the name ids depend on the order in which names were first
    // seen and the listing order is the driver's.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(members, (std::vector<std::pair<int32_t, int32_t>>{{FastPropertyName("_Tint").index, 0},
                                                                 {FastPropertyName("_Scale").index, 16}}));

    // Without instancing the members are dropped.
    Caps().shaderCapsFlags &= ~0x800u;
    Made& plain = Make(code);
    // The buffer itself is still in the table, and only its struct list is empty.
    EXPECT_TRUE(plain.table.constantBuffers[0].structs.empty());
}

TEST_F(GlslDevice, StorageBlocksTakeTheirCountersAndImagesKeepTheirUnits)
{
    const std::string code = R"(
#ifdef VERTEX
#version 310 es
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
#version 310 es
precision highp float;
layout(std430, binding = 2) buffer _Items { vec4 items[]; };
layout(std430, binding = 0) buffer _Early { vec4 early[]; };
layout(binding = 1, offset = 4) uniform atomic_uint _Items_counter;
layout(binding = 1, offset = 8) uniform atomic_uint _Lone_counter;
layout(rgba8, binding = 3) uniform writeonly highp image2D _Target;
out vec4 c;
void main()
{
    uint i = atomicCounterIncrement(_Items_counter) + atomicCounterIncrement(_Lone_counter);
    items[i] = early[i];
    imageStore(_Target, ivec2(0), vec4(1.0));
    c = vec4(1.0);
}
#endif
)";
    // This asks what the context really offers, because the shader below has to compile and link
    // with storage buffers and cannot be helped by a scripted flag.
    ASSERT_NE(Gl().Caps().shaderCapsFlags & 0x4000u, 0u) << "the context has no storage buffers";
    Made& m = Make(code);
    ASSERT_TRUE(m.program->IsSupported());
    // Each tuple holds the name, the block's binding, and the binding and byte offset of its
    // counter, with -1 for what is missing. "_Items_counter" is matched to "_Items" by dropping
    // its ending.
    std::vector<std::tuple<std::string, int, int, int>> buffers;
    for (const BufferParam& b : m.table.buffers)
    {
        FastPropertyName n;
        n.index = b.nameId;
        buffers.emplace_back(n.GetName(), b.index, b.extra[0], b.extra[1]);
    }
    // Blocks in binding order, each with its counter; a counter without a block stands alone.
    EXPECT_EQ(buffers, (std::vector<std::tuple<std::string, int, int, int>>{
                           {"_Early", 0, -1, -1}, {"_Items", 2, 1, 4}, {"_Lone", -1, 1, 8}}));
    ASSERT_EQ(m.table.imageUniforms.size(), 1u);
    // An image is one 64-bit number with the name id in the low half and the unit in the high
    // half, so binding 3 is read back by shifting down 32 bits.
    EXPECT_EQ(static_cast<int32_t>(m.table.imageUniforms[0] & 0xFFFFFFFFu), FastPropertyName("_Target").index);
    EXPECT_EQ(static_cast<uint32_t>(m.table.imageUniforms[0] >> 32), 3u);
}

TEST_F(GlslDevice, MoreTexturesThanUnitsLeaveTheProgramUnsupported)
{
    // All nine textures are sampled and added into the output; a sampler without effect could be
    // dropped by the compiler and would not be counted.
    std::string declarations, sum;
    for (int i = 0; i < 9; ++i)
    {
        declarations += "uniform sampler2D _Tex" + std::to_string(i) + ";\n";
        sum += " + texture(_Tex" + std::to_string(i) + ", vec2(0.5))";
    }
    const std::string code = "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n" + declarations +
                             "out vec4 c;\nvoid main() { c = vec4(0.0)" + sum + "; }\n#endif\n";
    // The limit is scripted below what the shader uses. The context itself links the program, so
    // it is the count against this limit that marks it unsupported.
    Caps().maxTextureUnits = 8;
    Made& m = Make(code, "Nine");
    EXPECT_FALSE(m.program->IsSupported());
    // The table is filled all the same: reflection runs to its end before the program is marked.
    EXPECT_EQ(m.table.textures.size(), 9u);
    EXPECT_EQ(CountWith(m_Log.console,
                        "Warning: Shader 'Nine' exceeds the number of texture image units, marking as unsupported.\n"),
              1u);
    // The samplers took consecutive units.
    std::vector<int> units;
    for (const TextureParam& t : m.table.textures)
        units.push_back(t.index);
    std::sort(units.begin(), units.end());
    // Units are handed out one after another and do not stop at the limit, so the ninth sampler
    // has unit 8 although only 0 to 7 were allowed.
    EXPECT_EQ(units, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // The same source under a limit of 16 is accepted, which shows that nothing else in the shader
    // caused the refusal.
    Caps().maxTextureUnits = 16;
    EXPECT_TRUE(Make(code, "Nine").program->IsSupported());
}

TEST_F(GlslDevice, FailedCompileLeavesAnUnsupportedProgramAndANote)
{
    // The vertex stage has a syntax error. The failure has to end in an unsupported program with
    // no variant, not in a missing object, so callers can still ask it questions.
    Made& m = Make("#ifdef VERTEX\n#version 300 es\nvoid main() { nonsense }\n#endif\n"
                   "#ifdef FRAGMENT\n#version 300 es\nvoid main() {}\n#endif\n",
                   "Broken");
    EXPECT_FALSE(m.program->IsSupported());
    EXPECT_EQ(m.program->GetVariantCount(), 0u);
    EXPECT_EQ(CountWith(m_Log.console, "Note: Creation of internal variant of shader 'Broken' failed.\n"), 1u);
    // Empty source takes the same way out: without any stage there is nothing to link.
    EXPECT_FALSE(Make("", "Empty").program->IsSupported());
}

TEST_F(GlslDevice, BindingForTheCurrentInstanceCountNeitherRebindsNorBuilds)
{
    Made& m = Make(kFlatProgram);
    ASSERT_TRUE(m.program->IsSupported());
    // The program was made with its default variant, so binding for count 0 finds it. The second
    // bind differs from this one only in its last argument, and neither the program nor a variant
    // may change for that.
    m.program->Bind(0, m.table, 5);
    Record();
    m.program->Bind(0, m.table, 6);
    const CallList calls = StopGLESCallRecording();
    EXPECT_TRUE(CallsStarting(calls, "glUseProgram").empty());
    // The short prefix covers shaders and programs alike, so any sign of a new variant being built
    // would show up.
    EXPECT_TRUE(CallsStarting(calls, "glCreate").empty());
    EXPECT_EQ(m.program->GetVariantCount(), 1u);
}

TEST_F(GlslDevice, RuntimeInstancingSizesArePatchedAndVariantsBuiltPerCount)
{
    // The first two mentions are the macro's own lines; the later ones are
    // the places the count is written into.
    const std::string code = R"(
#ifdef VERTEX
#version 300 es
#define ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE 2
// ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE
in vec4 in_POSITION0;
uniform vec4 _Offsets[ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE];
uniform vec4 _Color;
void main() { gl_Position = in_POSITION0 + _Offsets[gl_InstanceID] + _Color; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    // This count is written into the default variant when the program is created, in place of the
    // 2 the source defines. It must be set before Make.
    Caps().gles.runtimeInstancingArraySize = 3;
    Made& m = Make(code);
    ASSERT_TRUE(m.program->IsSupported());
    ASSERT_TRUE(m.program->HasInstancingPositions());
    const ValueParam* offsets = Value(m.table, "_Offsets");
    ASSERT_NE(offsets, nullptr);
    // The array has the patched length 3; a 2 here would mean the macro's own value was still in
    // use.
    EXPECT_EQ(offsets->arraySize, 3);

    // No variant for seven instances exists yet, so this bind patches the source again, then
    // compiles and links a second program.
    m.program->Bind(7, m.table, 1);
    EXPECT_EQ(m.program->GetVariantCount(), 2u);
    const GLuint seven = m.program->GetCurrentProgram();
    GLint size = 0;
    GLenum type = 0;
    char name[64];
    GLuint found = GL_INVALID_INDEX;
    const GLchar* query = "_Offsets[0]";
    // GL lists an array under the name of its first element, so the suffix is part of the query.
    // Indexing by gl_InstanceID keeps the whole array active, and the reported size is the full
    // patched length.
    Gl().glGetUniformIndices(seven, 1, &query, &found);
    ASSERT_NE(found, GL_INVALID_INDEX);
    Gl().glGetActiveUniform(seven, found, sizeof(name), nullptr, &size, &type, name);
    EXPECT_EQ(size, 7);
    m.program->Bind(0, m.table, 2);
    // A count of 0 means no particular number of instances and leads back to the default variant,
    // which is stored under 0.
    EXPECT_EQ(m.program->GetVariant(0).instanceCount, 0u);
    EXPECT_EQ(m.program->GetCurrentProgram(), m.program->GetVariant(0).program);
    m.program->Bind(7, m.table, 3);
    EXPECT_EQ(m.program->GetVariantCount(), 2u) << "an existing variant is reused";
}

TEST_F(GlslDevice, TheDebugNameLabelsEveryVariantAndThoseBuiltLater)
{
    const std::string code = R"(
#ifdef VERTEX
#version 300 es
#define ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE 2
// ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE
in vec4 in_POSITION0;
uniform vec4 _Offsets[ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE];
void main() { gl_Position = in_POSITION0 + _Offsets[gl_InstanceID]; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    ASSERT_TRUE(Gl().Caps().gles.hasDebugLabel);
    Caps().gles.runtimeInstancingArraySize = 3;
    Made& m = Make(code);
    ASSERT_TRUE(m.program->HasInstancingPositions());
    // Reads the label GL holds for one variant's program. The variant is looked up at the time of
    // the call, so the same helper serves for one that does not exist yet when it is defined.
    auto label = [&](size_t variant) {
        char text[64] = {};
        int length = 0;
        GetGlObjectLabel(Gl(), 2, m.program->GetVariant(variant).program, sizeof(text), &length, text);
        return std::string(text, static_cast<size_t>(length));
    };
    // Just one variant exists at this point. The one built by the later bind can have the label
    // only if the program remembers the name.
    m_Device->SetGpuProgramDebugName(m.program.get(), "Lit/Pass0");
    EXPECT_EQ(label(0), "Lit/Pass0");
    m.program->Bind(5, m.table, 1);
    ASSERT_EQ(m.program->GetVariantCount(), 2u);
    EXPECT_EQ(label(1), "Lit/Pass0");
}

// ---- source rewrites ----

std::string ShaderText(GlesFunctionTable& gl, GLuint shader)
{
    // Reads back the source GL was given and deletes the shader, so the handle is used up by the
    // call. The text must be shorter than 2048 characters; a longer one would come back cut off.
    char text[2048] = {};
    GLsizei length = 0;
    gl.glGetShaderSource(shader, sizeof(text), &length, text);
    gl.glDeleteShader(shader);
    return std::string(text, static_cast<size_t>(length));
}

TEST_F(GlslDevice, FragmentRewritesForcePrecisionAndDynamicIndexing)
{
    const std::string text = "#version 300 es\n#ifdef GL_FRAGMENT_PRECISION_HIGH\n#endif\n"
                             "#define ZERUZ_DYNAMIC_INDEX_ES2 0\nvoid main() {}\n";
    Caps().gles.es2NotVivanteOrTegra = false;
    // With no capability asking for a change and no forced precision, the text reaches GL
    // unaltered.
    EXPECT_EQ(ShaderText(Gl(), PatchAndCompileFragment(Gl(), text, false, false)), text);
    const std::string forced = ShaderText(Gl(), PatchAndCompileFragment(Gl(), text, false, true));
    // The version line is 16 characters long, and the #ifdef line after it is 33 plus its break.
    // The replacement is padded with blanks to the same 34, so the length of the text and
    // everything behind the line stay where they were.
    EXPECT_EQ(forced.substr(16, 34), "#if 1                            \n");
    // The two rewrites are independent: forcing the precision leaves the indexing macro at 0.
    EXPECT_NE(forced.find("#define ZERUZ_DYNAMIC_INDEX_ES2 0\n"), std::string::npos);
    Caps().gles.es2NotVivanteOrTegra = true;
    const std::string dynamic = ShaderText(Gl(), PatchAndCompileFragment(Gl(), text, false, false));
    EXPECT_NE(dynamic.find("#define ZERUZ_DYNAMIC_INDEX_ES2 1\n"), std::string::npos);
    EXPECT_NE(dynamic.find("#ifdef GL_FRAGMENT_PRECISION_HIGH"), std::string::npos);
    const std::string plain = "#version 300 es\nvoid main() {}\n";
    // Text holding neither pattern comes out unchanged even when the precision is forced, so a
    // rewrite cannot damage a shader it does not apply to.
    EXPECT_EQ(ShaderText(Gl(), PatchAndCompileFragment(Gl(), plain, false, true)), plain);
}

TEST_F(GlslDevice, UnsupportedStagesAndVertexTexturesAreRefused)
{
    std::string stages[kGlslStageCount] = {"#version 300 es\nvoid main() {}\n", "#version 300 es\nvoid main() {}\n",
                                           "#version 320 es\nvoid main() {}\n", "", ""};
    // Clears the geometry shader capability while the stage list holds a geometry stage.
    Caps().shaderCapsFlags &= ~0x1000u;
    uint32_t program = 0;
    int mask = 0;
    Record();
    EXPECT_EQ(CompileAndLinkGlsl(Gl(), program, stages, mask, false), kGlslStageUnsupported);
    // The stages are checked before any GL object is created, so a refusal leaves nothing to
    // delete.
    EXPECT_TRUE(StopGLESCallRecording().empty());
    // The geometry text is removed so that the second refusal can come only from the hull stage.
    stages[kGlslGeometry].clear();
    stages[kGlslHull] = "#version 320 es\nvoid main() {}\n";
    Caps().shaderCapsFlags &= ~0x20000u;
    EXPECT_EQ(CompileAndLinkGlsl(Gl(), program, stages, mask, false), kGlslStageUnsupported);

    // A lod variant of texture2D in the vertex text without vertex textures.
    stages[kGlslHull].clear();
    stages[kGlslVertex] = "#version 100\nuniform sampler2D t;\nvoid main() { gl_Position = texture2DLod(t, vec2(0.0), 0.0); }\n";
    stages[kGlslFragment] = "#version 100\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    Caps().gles.hasVertexTextures = 0;
    // Recording covers the whole attempt, since the expectations below are about which objects
    // were made and whether they were deleted again.
    Record();
    const int result = CompileAndLinkGlsl(Gl(), program, stages, mask, false);
    const CallList calls = StopGLESCallRecording();
    EXPECT_EQ(CountWith(m_Log.errors, "GLES20: vprog textures are used, but not supported.\n"), 1u);
    // One shader is created, the fragment's. The vertex stage is left out after the error, but the
    // link is still tried and ends in the failure checked below.
    EXPECT_EQ(CallsStarting(calls, "glCreateShader"), (CallList{"glCreateShader(35632)"}));
    EXPECT_EQ(CallsStarting(calls, "glLinkProgram").size(), 1u);
    // An ES context refuses a program without a vertex shader; no object is left.
    EXPECT_EQ(result, kGlslLinkFailed);
    EXPECT_EQ(CallsStarting(calls, "glDeleteProgram").size(), 1u);
    EXPECT_EQ(CallsStarting(calls, "glDeleteShader").size(), 1u);
}

// The plain attempt sees an undefined name ending in _OFF and takes the mediump branch, which
// clashes with the vertex stage's highp uniform. Forcing replaces the #ifdef only up to HIGH, so
// "#if 1", blanks and "_OFF" remain. The empty macro _OFF makes that leftover vanish, the highp
// branch is taken and the link succeeds.
TEST_F(GlslDevice, LinkFailureRetriesWithForcedPrecisionOnlyWithoutHighPrecision)
{
    // The fragment's uniform matches the vertex's precision only through the
    // high-precision branch, which the plain attempt does not take here.
    const std::string stages[kGlslStageCount] = {
        "#version 300 es\nuniform highp vec4 _U;\nvoid main() { gl_Position = _U; }\n",
        "#version 300 es\n#define _OFF\nprecision mediump float;\n"
        "#ifdef GL_FRAGMENT_PRECISION_HIGH_OFF\nuniform highp vec4 _U;\n#else\nuniform mediump vec4 _U;\n#endif\n"
        "out vec4 c;\nvoid main() { c = _U; }\n",
        "", "", ""};
    // Without the capability there are two links, the second one successful. With it there is no
    // forced retry, so the first failure is final.
    for (bool highPrecision : {false, true})
    {
        Caps().gles.hasHighPrecisionFragment = highPrecision;
        uint32_t program = 0;
        int mask = 0;
        Record();
        const bool linked = CompileAndLinkWithFallback(Gl(), program, stages, mask);
        const CallList calls = StopGLESCallRecording();
        EXPECT_EQ(linked, !highPrecision);
        EXPECT_EQ(CallsStarting(calls, "glLinkProgram").size(), highPrecision ? 1u : 2u);
        // A failed attempt leaves no program, so only a successful one is deleted here.
        if (linked)
            DeleteGlProgram(Gl(), program);
    }
}

// ---- vertex declarations ----

VertexChannelsInfo Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
{
    // Channels that are not named stay zeroed. The four numbers of a ChannelInfo are the stream,
    // the offset in the vertex, the format and the number of components. A channel listed twice
    // keeps its last entry.
    VertexChannelsInfo info = {};
    for (const auto& c : channels)
        info.channels[c.first] = c.second;
    return info;
}

TEST_F(GlslDevice, AttributesFollowTheMaskTheStreamsAndTheLimit)
{
    // Without zero-stride streams, an input that has no data of its own needs a real buffer with a
    // default value for each vertex, which is why the vertex count matters below.
    Caps().hasZeroStrideVertexStreams = false;
    // Room for 200 vertices of 32 bytes, so starting at vertex 100 still lies inside the buffer.
    std::vector<uint8_t> bytes(32 * 200, 0);
    GfxBuffer* vb = Buffer(1, 0, bytes.data(), bytes.size());
    const VertexStreamSource stream{vb, 32};
    GlesFunctionTable& gl = Gl();
    const uint32_t vbName = static_cast<BufferGLES*>(vb)->data->name;

    // Position in stream 0, texture coordinate 0 past the last stream.
    const VertexChannelsInfo noUv = Layout({{0, {0, 0, 0, 3}}, {4, {1, 0, 0, 2}}});
    // Mask 0x11 asks for channels 0 and 4, which become attributes 0 and 1. Channel 4 names stream
    // 1, but only one stream is passed, so it has no data.
    SetupVertexAttributes(gl, *m_Device, 0x11, noUv, &stream, 1, 0, 0);
    EXPECT_EQ(gl.cache.enabledAttribMask & 3u, 1u) << "without a vertex count the default stream is not bound";
    SetupVertexAttributes(gl, *m_Device, 0x11, noUv, &stream, 1, 0, 4);
    EXPECT_EQ(gl.cache.enabledAttribMask & 3u, 3u);
    // Attribute 1 is enabled now but reads from a buffer other than the test's: the default
    // values, not the vertices.
    EXPECT_NE(gl.cache.attribs[1].buffer, vbName);

    // A first vertex of 100 at stride 32 moves the pointer 3200 bytes.
    const VertexChannelsInfo offset = Layout({{0, {0, 12, 0, 3}}});
    SetupVertexAttributes(gl, *m_Device, 0x1, offset, &stream, 1, 100, 0);
    // 100 * 32 for the first vertex plus the channel's own offset of 12 gives 3212.
    EXPECT_EQ(gl.cache.attribs[0].offset, 3212u);
    EXPECT_EQ(gl.cache.attribs[0].buffer, vbName);
    EXPECT_EQ(gl.cache.enabledAttribMask, 1u);

    // The walk stops at the mask's highest channel.
    const VertexChannelsInfo many = Layout({{0, {0, 0, 0, 3}}, {3, {0, 12, 2, 4}}, {4, {0, 16, 0, 2}}});
    Record();
    // Mask 0x9 asks for channels 0 and 3. Channel 4 is present in the layout but not in the mask,
    // so no third pointer may be set. Channel 3 becomes attribute 1, because attributes count the
    // bits of the mask.
    SetupVertexAttributes(gl, *m_Device, 0x9, many, &stream, 1, 0, 0);
    const CallList pointers = CallsStarting(StopGLESCallRecording(), "glVertexAttribPointer");
    EXPECT_EQ(pointers, (CallList{"glVertexAttribPointer(0, 3, 5126, 0, 32, p)", "glVertexAttribPointer(1, 4, 5121, 1, 32, p)"}));

    // Ten channels against eight attributes: two warnings, 8 and up unused.
    Caps().gles.maxVertexAttribs = 8;
    VertexChannelsInfo ten = {};
    // One single-component channel per 4 bytes, ten in all, so that attributes 8 and 9 go past the
    // limit of 8.
    for (int c = 0; c < 10; ++c)
        ten.channels[c] = ChannelInfo{0, static_cast<uint8_t>(4 * c), 0, 1};
    // Lines left by earlier steps would break the exact comparison below.
    m_Log.console.clear();
    SetupVertexAttributes(gl, *m_Device, 0x3FF, ten, &stream, 1, 0, 0);
    EXPECT_EQ(m_Log.console, (std::vector<std::string>{
                                 "OpenGL warning: Trying to bind too many vertex attributes (got 8 max is 8).\n",
                                 "OpenGL warning: Trying to bind too many vertex attributes (got 9 max is 8).\n"}));
    EXPECT_EQ(gl.cache.enabledAttribMask, 0xFFu);
}

// ---- buffers ----

TEST_F(GlslDevice, BufferWritesMapTheRangeTheModeAllows)
{
    ASSERT_TRUE(Caps().gles.hasMapBufferRange);
    std::vector<uint8_t> zeros(64, 0);
    GfxBuffer* dynamic = Buffer(1, 1, zeros.data(), 64);
    Record();
    // A length of 0 asks for everything from the offset to the end, here 64 - 16 = 48 bytes, as
    // the recorded call confirms. The number after it holds the access flags.
    void* p = m_Device->BeginBufferWrite(dynamic, 16, 0);
    const CallList maps = CallsStarting(StopGLESCallRecording(), "glMapBufferRange");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_NE(maps[0].find(", 16, 48, 54)"), std::string::npos) << maps[0];
    std::memset(p, 0xAB, 48);
    // Takes the number of bytes really written, and the buffer has to be unmapped afterwards,
    // since GL does not let a draw read from a buffer that is mapped in this way.
    m_Device->EndBufferWrite(dynamic, 48);
    EXPECT_FALSE(static_cast<BufferGLES*>(dynamic)->mapped);

    GfxBuffer* mode3 = Buffer(1, 3, zeros.data(), 64);
    // A buffer of usage 3 cannot be written this way at all. The caller gets null, although
    // mapping is available.
    EXPECT_EQ(m_Device->BeginBufferWrite(mode3, 0, 0), nullptr);

    // Without mapping the staging copy is written and uploaded at the offset.
    Caps().gles.hasMapBufferRange = false;
    GfxBuffer* staged = Buffer(1, 0, zeros.data(), 64);
    // Four bytes starting at offset 8. The pointer already includes the offset, so the caller
    // writes from its start.
    auto* out = static_cast<uint8_t*>(m_Device->BeginBufferWrite(staged, 8, 4));
    ASSERT_NE(out, nullptr);
    std::memset(out, 0x5C, 4);
    Record();
    m_Device->EndBufferWrite(staged, 4);
    const CallList uploads = CallsStarting(StopGLESCallRecording(), "glBufferSubData");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].find(", 8, 4, p)"), std::string::npos) << uploads[0];
    EXPECT_TRUE(static_cast<BufferGLES*>(staged)->staging.empty()) << "a static buffer drops its staging copy";
}

TEST_F(GlslDevice, AFramesSideBySideWritesOfADynamicBufferAllStayForTheirDraws)
{
    ASSERT_TRUE(Caps().gles.hasMapBufferRange);
    std::vector<uint8_t> zeros(256, 0);
    GfxBuffer* dynamic = Buffer(1, 1, zeros.data(), 256);
    auto* b = static_cast<BufferGLES*>(dynamic);
    // Writes 64 bytes of one value at the offset. A failed assertion returns only from the lambda,
    // so the calls are wrapped to end the test as well.
    auto write = [&](size_t offset, uint8_t value) {
        void* p = m_Device->BeginBufferWrite(dynamic, offset, 64);
        ASSERT_NE(p, nullptr);
        std::memset(p, value, 64);
        m_Device->EndBufferWrite(dynamic, 64);
    };
    // Storage a pending draw of the last frame reads, then two chunks of this
    // frame side by side, the first drawn before the second is written.
    ASSERT_NO_FATAL_FAILURE(write(0, 0x99));
    // Marking the storage takes the place of a draw that the GPU has not finished, and EndFrame
    // then makes the next write the first of a new frame.
    b->data->MarkUsedByGpu();
    b->manager.EndFrame();
    // Kept only to compare addresses with the storage used later; it is not read through.
    DataBufferGLES* lastFrames = b->data;
    ASSERT_NO_FATAL_FAILURE(write(0, 0x11));
    EXPECT_NE(b->data, lastFrames) << "the frame's first write takes storage no pending draw reads";
    DataBufferGLES* frames = b->data;
    b->data->MarkUsedByGpu();
    ASSERT_NO_FATAL_FAILURE(write(64, 0x22));
    EXPECT_EQ(b->data, frames) << "a write past the frame's writes keeps the storage";
    // Reads both chunks back through one mapping of 128 bytes. The bytes are copied out before the
    // unmapping, which makes the pointer invalid.
    const auto* read = static_cast<const uint8_t*>(b->data->Map(0, 128, GL_MAP_READ_BIT));
    ASSERT_NE(read, nullptr);
    const std::vector<uint8_t> got(read, read + 128);
    b->data->Unmap();
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(got[size_t(i)], i < 64 ? 0x11 : 0x22) << i;
    EXPECT_EQ(Gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Writing the first chunk's range again in the frame replaces the storage:
    // its draw may still read the old bytes.
    ASSERT_NO_FATAL_FAILURE(write(0, 0x33));
    EXPECT_NE(b->data, frames);
}

// ---- draws and statistics ----

class GlslDraws : public GlslDevice
{
protected:
    // Adds to the base fixture what most draws need: a program, a quad with its indices, and a
    // declaration with position as its single channel.
    void SetUp() override
    {
        GlslDevice::SetUp();
        // A fatal assertion in the base set-up only returns from that function. Without this check
        // the code below would go on with a null device.
        if (HasFatalFailure())
            return;
        m_Flat = &Make(kFlatProgram);
        ASSERT_TRUE(m_Flat->program->IsSupported());
        // The corners run lower left, lower right, upper left, upper right. In this order they
        // form a triangle strip, and they match what the vertex-id program computes from 0 to 3,
        // so all draw paths cover the same pixels.
        const float quad[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
        m_Vertices = Buffer(1, 0, quad, sizeof(quad));
        const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        m_Indices = Buffer(2, 0, indices, sizeof(indices), 2);
        m_Decl = m_Device->GetVertexDeclaration(Layout({{0, {0, 0, 0, 3}}}));
        // The counts start at zero after the set-up, so a test sees just its own draws.
        m_Device->GetFrameStats().Reset();
    }
    // Sets the colour on the program that is active now, so Activate has to come first. A property
    // the sheet does not name is not touched by it.
    void Color(float r, float g, float b, float a)
    {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetVector(FastPropertyName("_Color"), ShaderVector4f{r, g, b, a}, 0);
        m_Device->ApplyShaderProperties(sheet);
    }
    // The stride of 12 bytes is three floats, with no gap between positions.
    VertexStreamSource Stream() const { return VertexStreamSource{m_Vertices, 12}; }

    Made* m_Flat = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    VertexDeclaration* m_Decl = nullptr;
};

TEST_F(GlslDraws, TheBoundInstanceCountPicksTheVariantAndNewKeysTakeTheSlots)
{
    const std::string code = R"(
#ifdef VERTEX
#version 300 es
#define ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE 2
// ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE
in vec4 in_POSITION0;
layout(std140) uniform ZeruzInstancing_Props { vec4 _Offsets[ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE]; };
void main() { gl_Position = in_POSITION0 + _Offsets[gl_InstanceID]; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    Caps().gles.runtimeInstancingArraySize = 3;
    Made& m = Make(code);
    ASSERT_TRUE(m.program->HasInstancingPositions());
    ASSERT_EQ(m.table.constantBuffers.size(), 1u);
    const uint32_t id = static_cast<uint32_t>(m.table.constantBuffers[0].nameId);
    // The array is the whole block, so its size follows the count: 3 vectors of 16 bytes make 48
    // and 5 make 80. Same name, different size, hence two different keys.
    const uint64_t three = GlesConstantBufferSet::Key(48, id), five = GlesConstantBufferSet::Key(80, id);
    Target(8);
    Activate(m, nullptr);
    // No instance count has been bound yet, so the draw uses the default variant.
    m_Device->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(m.program->GetCurrentProgram(), m.program->GetVariant(0).program);

    // Hands the binding from the buffer for three instances to the one for five and notes the
    // count. The variant is not built here; that waits for the next draw.
    m_Device->BindConstantBuffers(&three, &five, 1, 5);
    EXPECT_EQ(m_Device->GetBoundInstanceCount(), 5);
    GlesConstantBufferSet& set = *m_Device->GetConstantBuffers();
    const int before = set.Find(three), after = set.Find(five);
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    // A slot of -1 means not bound. The old buffer has to give up slot 0, or both records would
    // claim the same binding.
    EXPECT_EQ(set.entries[static_cast<size_t>(before)]->record.slot, -1);
    EXPECT_EQ(set.entries[static_cast<size_t>(after)]->record.slot, 0);
    m_Device->DrawNullGeometry(0, 3, 1);
    ASSERT_EQ(m.program->GetVariantCount(), 2u);
    EXPECT_EQ(m.program->GetVariant(1).instanceCount, 5u);
    EXPECT_EQ(m.program->GetCurrentProgram(), m.program->GetVariant(1).program);
    // Asks GL itself, so that the record in the set and the actual binding are shown to agree.
    GLint bound = 0;
    Gl().glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), set.entries[static_cast<size_t>(after)]->record.buffer->name);

    // Without buffers only the count changes.
    m_Device->BindConstantBuffers(nullptr, nullptr, 0, 0);
    m_Device->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(m.program->GetCurrentProgram(), m.program->GetVariant(0).program);
    // The count went back to 0 and with it the variant, but the buffer bound before keeps its
    // slot.
    EXPECT_EQ(set.entries[static_cast<size_t>(after)]->record.slot, 0);
}

// A pass's packed values leave the camera's matrices in a constant buffer
// to the device, and a pass set-up clears the change flags before its draw:
// the device writes them there whenever they differ from what the buffer
// holds, with the same program and after the buffer's whole contents were
// replaced, and a pass's values never cover them.
TEST_F(GlslDraws, CameraMatricesInABufferAreTheDevicesWheneverTheyChange)
{
    const std::string code = WithWhiteFragment(R"(layout(std140) uniform ZeruzPerCamera { mat4 zeruz_MatrixVP; vec4 _Color; mat4 zeruz_ObjectToWorld; };
void main() { gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * in_POSITION0) + _Color; }
)");
    Made& m = Make(code);
    ASSERT_TRUE(m.program->IsSupported());
    ASSERT_EQ(m.table.constantBuffers.size(), 1u);
    // The first matrix fills bytes 0 to 63, the colour 64 to 79 and the object matrix 80 to 143,
    // which makes 144 bytes. The offsets 64 and 80 in the checks below come from this.
    const uint64_t key = GlesConstantBufferSet::Key(144, static_cast<uint32_t>(m.table.constantBuffers[0].nameId));
    Target(8);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_Color"), ShaderVector4f{0.25f, 0.5f, 0.75f, 1.0f}, 0);
    // A view set before the pass set-up, or (as GL.LoadOrtho after
    // SetPass) after it; a view set resets the object matrix.
    const auto pass = [&](const Matrix4x4f* view, bool viewAfterPass = false) {
        // The view is set at one of two points, before the pass set-up or after it, and not at all
        // when the pointer is null, in which case the device's earlier matrices still apply.
        if (view != nullptr && !viewAfterPass)
            m_Device->SetViewMatrix(*view);
        Activate(m, &sheet);
        m_Device->ClearTransformChangeFlags();
        if (view != nullptr && viewAfterPass)
            m_Device->SetViewMatrix(*view);
        m_Device->DrawNullGeometry(0, 3, 1);
        const GlesConstantBufferSet& set = *m_Device->GetConstantBuffers();
        const int found = set.Find(key);
        EXPECT_GE(found, 0);
        // Returns a copy of the contents the set keeps for the buffer. When the buffer is not
        // found the copy is empty, and the size check in the next helper reports it.
        return found < 0 ? std::vector<uint8_t>() : set.entries[static_cast<size_t>(found)]->record.contents;
    };
    // Compares with the matrices the device holds now, so it must be called right after the pass,
    // before another matrix is set. The colour between the two matrices shows that writing them
    // left the pass's own values alone.
    const auto expect = [&](const std::vector<uint8_t>& contents, const char* what) {
        ASSERT_EQ(contents.size(), 144u) << what;
        EXPECT_EQ(std::memcmp(contents.data(), m_Device->GetViewProjectionMatrix().m_Data, 64), 0) << what;
        EXPECT_EQ(std::memcmp(contents.data() + 80, m_Device->GetWorldMatrix().m_Data, 64), 0) << what;
        float color[4];
        std::memcpy(color, contents.data() + 64, sizeof(color));
        EXPECT_EQ(color[0], 0.25f) << what;
        EXPECT_EQ(color[3], 1.0f) << what;
    };
    // The two views differ, so contents left over from the earlier one cannot pass for the new
    // one.
    Matrix4x4f a, b;
    a.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    b.SetTranslate(Vector3f(-4.0f, 5.0f, -6.0f));
    expect(pass(&a), "first pass");
    expect(pass(nullptr), "the same program and matrices again");
    expect(pass(&b), "another view set before the same program's pass");
    Matrix4x4f object;
    object.SetTranslate(Vector3f(2.0f, 0.0f, 0.0f));
    m_Device->SetWorldMatrix(object);
    expect(pass(nullptr), "an object's own matrix");
    // Setting the view also resets the object matrix from the step before, so both matrices in the
    // buffer have to change after the values were packed.
    expect(pass(&a, true), "a view set after the same program's pass set-up");
    const std::vector<uint8_t> zeros(144, 0);
    // The device's matrices are the same as before this call and only the buffer's bytes have
    // changed. A check that looked for changed matrices alone would leave the zeros in place.
    m_Device->UpdateConstantBuffer(key, zeros.data(), 144);
    expect(pass(nullptr), "the buffer's contents replaced whole");
}

TEST_F(GlslDraws, AnActiveProgramDestroyedOrReleasedIsForgottenBeforeTheNextDraw)
{
    Target(8);
    // The first round destroys the program and the second releases it. Both must clear the
    // device's pointer to the active program.
    for (int release = 0; release < 2; ++release)
    {
        Made& m = Make(kFlatProgram);
        Activate(m, nullptr);
        ASSERT_TRUE(m_Device->IsShaderActive(1));
        // Ownership leaves the unique pointer here, so TearDown does not delete the program a
        // second time.
        GpuProgram* program = m.program.release();
        if (release)
            m_Device->ReleaseNativeGpuProgram(program);
        else
            m_Device->DestroyGpuProgram(program);
        EXPECT_FALSE(m_Device->IsShaderActive(1)) << release;
        // Would read the freed program.
        m_Device->DrawNullGeometry(0, 3, 1);
    }
}

TEST_F(GlslDraws, RangesCountPrimitivesAndInstancesAsDrawn)
{
    Activate(*m_Flat, nullptr);
    const VertexStreamSource stream = Stream();
    // A quad of six indices, a strip of a single index, and three indices drawn as two instances.
    // A zeroed instance count is drawn as one instance, without the instanced call.
    DrawBuffersRange ranges[3] = {};
    ranges[0].topology = 0;
    ranges[0].vertexCount = 4;
    ranges[0].indexCount = 6;
    ranges[1].topology = 1;
    ranges[1].indexCount = 1;
    ranges[1].vertexCount = 1;
    ranges[2].topology = 0;
    ranges[2].indexCount = 3;
    ranges[2].vertexCount = 3;
    ranges[2].instanceCount = 2;
    Record();
    m_Device->DrawBuffers(m_Indices, kIndexFormat16, &stream, 1, ranges, 3, m_Decl);
    const CallList calls = StopGLESCallRecording();
    EXPECT_EQ(CallsStarting(calls, "glDrawElements"),
              (CallList{"glDrawElements(4, 6, 5123, p)", "glDrawElements(5, 1, 5123, p)",
                        "glDrawElementsInstanced(4, 3, 5123, p, 2)"}));
    const FrameStats& stats = m_Device->GetFrameStats();
    // One call to DrawBuffers against three ranges drawn: the first counter goes up per call, the
    // second per range.
    EXPECT_EQ(stats.draws.counters[0], 1u);
    EXPECT_EQ(stats.draws.counters[1], 3u);
    EXPECT_EQ(stats.draws.wide[0], 2u + 0u + 2u) << "a one-index strip has no primitive";
    // Vertices are multiplied by the instances of their range: 4 + 1 + 3 * 2 = 11.
    EXPECT_EQ(stats.draws.wide[2], 4u + 1u + 6u);

    // Stereo instancing doubles the instances drawn, not those counted; a
    // count of 0 is one instance.
    m_Device->GetFrameStats().Reset();
    DrawBuffersRange stereo[2] = {};
    stereo[0].vertexCount = 3;
    stereo[0].instanceCount = 3;
    stereo[1].vertexCount = 3;
    Record();
    // The last argument turns stereo instancing on, so three instances are drawn as six and the
    // zero count as two. The second call draws the same zero-count range without it.
    m_Device->DrawBuffersImpl(nullptr, kIndexFormat16, &stream, 1, stereo, 2, m_Decl, true);
    m_Device->DrawBuffersImpl(nullptr, kIndexFormat16, &stream, 1, stereo + 1, 1, m_Decl, false);
    EXPECT_EQ(CallsStarting(StopGLESCallRecording(), "glDrawArrays"),
              (CallList{"glDrawArraysInstanced(4, 0, 3, 6)", "glDrawArraysInstanced(4, 0, 3, 2)", "glDrawArrays(4, 0, 3)"}));
    // Three vertices times three instances make 9, and the two single-instance ranges add 3 each.
    // The doubling is left out of the statistics.
    EXPECT_EQ(m_Device->GetFrameStats().draws.wide[2], 9u + 3u + 3u);
    EXPECT_EQ(m_Device->GetFrameStats().draws.wide[0], 3u + 1u + 1u);
}

TEST_F(GlslDraws, DrawsGoThroughTheStereoRecordOncePerSelectedEye)
{
    Activate(*m_Flat, nullptr);
    const VertexStreamSource stream = Stream();
    DrawBuffersRange range = {};
    range.vertexCount = 3;
    struct Case
    {
        int mode;
        int eyes;
        size_t draws;
    };
    // The eyes are a bit mask, so 3 is both. Mode 1 draws once for each bit set, two draws for 3
    // and one for 2, while mode 0 draws once in either case.
    for (const Case c : {Case{0, 3, 1}, Case{1, 3, 2}, Case{1, 2, 1}, Case{0, 1, 1}})
    {
        m_Device->SetSinglePassStereoMode(c.mode);
        m_Device->SetStereoActiveEyes(c.eyes);
        Record();
        m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
        EXPECT_EQ(CallsStarting(StopGLESCallRecording(), "glDrawArrays").size(), c.draws) << c.mode << "," << c.eyes;
    }
    EXPECT_EQ(m_Device->GetStereoState().GetCurrentEye(), 2) << "back in mode 0";
    m_Device->SetStereoActiveEyes(3);
}

TEST_F(GlslDraws, WithoutBaseVertexDrawsAttributesRebindOnlyWhenTheBaseVertexChanges)
{
    // Without the base-vertex calls, the base vertex has to be put into the attribute pointers
    // instead, which costs a new set-up whenever it changes.
    Caps().gles.hasDrawBaseVertex = false;
    Activate(*m_Flat, nullptr);
    const VertexStreamSource stream = Stream();
    DrawBuffersRange ranges[3] = {};
    for (DrawBuffersRange& r : ranges)
    {
        r.indexCount = 3;
        r.vertexCount = 3;
        r.baseVertex = 1;
    }
    ranges[2].baseVertex = 0;
    Record();
    m_Device->DrawBuffers(m_Indices, kIndexFormat16, &stream, 1, ranges, 3, m_Decl);
    const CallList calls = StopGLESCallRecording();
    // The base vertices are 1, 1 and 0. The first range sets the pointer, the second reuses it and
    // the third sets it again, and with one attribute each set-up is one call.
    EXPECT_EQ(CallsStarting(calls, "glVertexAttribPointer").size(), 2u);
    EXPECT_TRUE(CallsStarting(calls, "glDrawElementsBaseVertex").empty());
    // The parenthesis keeps the other glDrawElements functions out of the count.
    EXPECT_EQ(CallsStarting(calls, "glDrawElements(").size(), 3u);
}

TEST_F(GlslDraws, TheWorldInverseIsComputedOnlyForProgramsThatReadIt)
{
    Activate(*m_Flat, nullptr);
    Matrix4x4f world;
    world.SetIdentity();
    // Element 12 is the x translation in a column-major matrix, so the world matrix differs from
    // the identity.
    world.m_Data[12] = 0.25f;
    m_Device->SetWorldMatrix(world);
    m_Device->DrawNullGeometry(0, 3, 1);
    // The world matrix has changed and a draw was made, yet nothing was inverted, since this
    // program does not read the inverse.
    EXPECT_EQ(m_Device->GetInverseWorldCount(), 0u);

    Made& reader = Make(R"(
#ifdef VERTEX
#version 300 es
in vec4 in_POSITION0;
uniform mat4 zeruz_ObjectToWorld;
uniform mat4 zeruz_WorldToObject;
void main() { gl_Position = zeruz_WorldToObject * (zeruz_ObjectToWorld * in_POSITION0); }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(reader.program->IsSupported());
    Activate(reader, nullptr);
    // Set again after the new program became active, so the draw below has a matrix to send. The
    // counter still stands at 0 from the first half.
    m_Device->SetWorldMatrix(world);
    Record();
    m_Device->DrawNullGeometry(0, 3, 1);
    const CallList uploads = CallsStarting(StopGLESCallRecording(), "glUniformMatrix4fv");
    EXPECT_EQ(m_Device->GetInverseWorldCount(), 1u);
    // One upload for the matrix and one for its inverse.
    EXPECT_EQ(uploads.size(), 2u);
}

TEST_F(GlslDraws, UnchangedUniformValuesAreNotSentAgain)
{
    Activate(*m_Flat, nullptr);
    Color(1, 0, 0, 1);
    m_Device->DrawNullGeometry(0, 3, 1);
    // The value is set again on purpose: it is the comparison with the cached components that must
    // hold the upload back, not the lack of a call.
    Color(1, 0, 0, 1);
    Record();
    m_Device->DrawNullGeometry(0, 3, 1);
    // The prefix covers all the uniform functions, so neither the colour nor anything else may be
    // sent.
    EXPECT_TRUE(CallsStarting(StopGLESCallRecording(), "glUniform").empty());
    Color(0, 1, 0, 1);
    Record();
    m_Device->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(CallsStarting(StopGLESCallRecording(), "glUniform4fv").size(), 1u);
}

TEST_F(GlslDraws, GeometryInputTopologyIsReadAndAMismatchIsLoggedOnce)
{
    // The shader has to compile for real, so scripting the flag would not help, and a context
    // without geometry shaders skips the test.
    if ((Caps().shaderCapsFlags & 0x1000u) == 0)
        GTEST_SKIP() << "the context offers no geometry shaders";
    Made& m = Make(R"(
#ifdef VERTEX
#version 310 es
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef GEOMETRY
#version 310 es
#extension GL_OES_geometry_shader : require
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }
#endif
#ifdef FRAGMENT
#version 310 es
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(m.program->IsSupported());
    EXPECT_TRUE(m.program->HasStage(kGlslGeometry));
    // Topology 0 is what the draws use for triangle lists, the same as the shader's input layout.
    EXPECT_EQ(m.program->GetGeometryInputTopology(), 0);
    Activate(m, nullptr);
    const VertexStreamSource stream = Stream();
    DrawBuffersRange range = {};
    range.vertexCount = 3;
    // Creating the program may have logged something; the check after the matching draw should see
    // only that draw.
    m_Log.errors.clear();
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    EXPECT_TRUE(m_Log.errors.empty());
    // Another topology than the shader's input. Two draws follow so that the second shows the
    // message is not repeated.
    range.topology = 3;
    range.vertexCount = 2;
    // The message is the process's once-only one: an earlier case (or an
    // earlier run of this one) may have logged it.
    ClearLogMessageOnceCache();
    Record();
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    EXPECT_EQ(CallsStarting(StopGLESCallRecording(), "glDrawArrays").size(), 2u) << "the draws still happen";
    const char* const mismatch = "The given primitive topology does not match with the topology expected by the geometry shader";
    EXPECT_EQ(CountWith(m_Log.errors, mismatch), 1u);
    // A scene load clears the once-only messages; the next mismatch is told again, once.
    ClearLogMessageOnceCache();
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    EXPECT_EQ(CountWith(m_Log.errors, mismatch), 2u);
}

// ---- pixels ----

TEST_F(GlslDraws, QuadsStripsInstancesAndNullGeometryFillThePredictedPixels)
{
    // On 64 pixels a clip coordinate x lies at (x + 1) / 2 * 64, so -0.5 and 0.5 fall on the edges
    // 16 and 48. The pixels whose centres lie between them are 16 to 47.
    RenderSurfaceBase* target = Target(64);
    const uint32_t background = Rgba(0, 0, 255, 255);
    const uint32_t red = Rgba(255, 0, 0, 255);
    const GfxColor clear(0, 0, 1, 1);
    // The quad spans pixel centres 16..47 on both axes.
    auto expectQuad = [&](int dx, const char* what) {
        // Nine points, the corners and the middle, must be red, and the pixels just outside each
        // side must keep the background. An error of one pixel in position or size therefore
        // shows. The shift moves the check along x.
        for (int y : {16, 32, 47})
            for (int x : {16, 32, 47})
                EXPECT_EQ(Pixel(target, x + dx, y), red) << what << " inside at " << x + dx << "," << y;
        for (int y : {15, 48})
            EXPECT_EQ(Pixel(target, 32 + dx, y), background) << what << " outside at " << 32 + dx << "," << y;
        for (int x : {15, 48})
            EXPECT_EQ(Pixel(target, x + dx, 32), background) << what << " outside at " << x + dx << ",32";
    };
    const VertexStreamSource stream = Stream();

    // Indexed quad through DrawBuffers, its colour from ApplyShaderProperties.
    m_Device->Clear(1, clear, 1, 0);
    // The program starts with an empty sheet and gets its colour in the next line. The offset does
    // not matter here, because it is multiplied by an instance number of 0.
    Activate(*m_Flat, nullptr);
    Color(1, 0, 0, 1);
    DrawBuffersRange quad = {};
    quad.indexCount = 6;
    quad.vertexCount = 4;
    m_Device->DrawBuffers(m_Indices, kIndexFormat16, &stream, 1, &quad, 1, m_Decl);
    expectQuad(0, "indexed quad");

    // The same four vertices as a strip.
    m_Device->Clear(1, clear, 1, 0);
    // Vertices 0 to 3 as a strip give two triangles over the same four corners as the index list.
    DrawBuffersRange strip = {};
    strip.topology = 1;
    strip.vertexCount = 4;
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &strip, 1, m_Decl);
    expectQuad(0, "strip");

    // Two instances, the second moved right by gl_InstanceID x 0.25 (8 pixels).
    m_Device->Clear(1, clear, 1, 0);
    ShaderPropertySheet sheet(kMemShader);
    // A clip distance of 0.25 is 0.25 * 32 = 8 pixels, so the second quad covers 24 to 55 and the
    // two together 16 to 55. The checks below sit on both ends of that range.
    sheet.SetVector(FastPropertyName("_Offset"), ShaderVector4f{0.25f, 0, 0, 0}, 0);
    sheet.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 0, 0, 1}, 0);
    Activate(*m_Flat, &sheet);
    quad.instanceCount = 2;
    m_Device->DrawBuffers(m_Indices, kIndexFormat16, &stream, 1, &quad, 1, m_Decl);
    EXPECT_EQ(Pixel(target, 16, 32), red);
    EXPECT_EQ(Pixel(target, 55, 32), red);
    EXPECT_EQ(Pixel(target, 56, 32), background);
    EXPECT_EQ(Pixel(target, 15, 32), background);

    // No vertex buffer at all: positions from gl_VertexID.
    Made& byId = Make(kVertexIdProgram);
    ASSERT_TRUE(byId.program->IsSupported());
    m_Device->Clear(1, clear, 1, 0);
    // The sheet still holds the offset from the draw before. This program has no such uniform, so
    // only the colour reaches it.
    Activate(byId, &sheet);
    m_Device->DrawNullGeometry(1, 4, 1);
    expectQuad(0, "null geometry");

    // Indexed null geometry from index 10: the first ten indices are a
    // degenerate fan, so only the right start draws the quad.
    const uint16_t late[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    GfxBuffer* lateIndices = Buffer(2, 0, late, sizeof(late), 2);
    m_Device->Clear(1, clear, 1, 0);
    // Four indices starting at the eleventh entry, which is 20 bytes into the 16-bit list. A start
    // that was ignored would read four zeros and draw nothing.
    m_Device->DrawIndexedNullGeometry(1, lateIndices, 4, 1, 10);
    expectQuad(0, "indexed null geometry");

    // The same draws with their counts in an argument buffer: {count,
    // instances, first, reserved}.
    const uint32_t arguments[] = {4, 1, 0, 0};
    GfxBuffer* args = Buffer(0x100, 0, arguments, sizeof(arguments));
    m_Device->Clear(1, clear, 1, 0);
    // Count and instances now come from the buffer, read from byte offset 0.
    m_Device->DrawNullGeometryIndirect(1, args, 0);
    expectQuad(0, "indirect null geometry");
    m_Device->Clear(1, clear, 1, 0);
    m_Device->DrawNullGeometryIndirect(1, nullptr, 0);
    EXPECT_EQ(Pixel(target, 32, 32), background) << "no argument buffer, no draw";
    // The vertex-id program was the active one until here. Drawing from the vertex buffer needs
    // the program that reads positions.
    Activate(*m_Flat, &sheet);
    m_Device->DrawBuffersIndirect(nullptr, kIndexFormat16, &stream, 1, 1, args, 0, m_Decl);
    expectQuad(0, "indirect strip");
    EXPECT_EQ(Gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
}  // namespace glslprogramtest

namespace glslprogramtest
{
// One draw script on a fresh context (so GL names start afresh), performed
// directly or recorded on this thread and performed by the render thread:
// the GL calls it made and the pixels of a row and a column through the
// target.
struct DrawScriptRun
{
    CallList calls;
    // Two entries per step i: first the pixel at column i of row 16, then the one at row i of
    // column 10, which makes 64 for a target of 32.
    std::vector<uint32_t> pixels;
};

// Runs the same script through the device itself or through a client in front of it. The calls are
// recorded at the GL level, below both, so the two lists can be compared entry by entry.
// Everything global it installs is taken down again before it returns, so the second run starts
// like the first.
DrawScriptRun RunDrawScript(bool threaded)
{
    DrawScriptRun out;
    g_GlslContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    GlesPlatformHooks hooks;
    hooks.eaglContext = &GlslTestContext;
    SetGlesPlatformHooks(hooks);
    SetConsolePrintCallback(&GlslConsole);
    StartGLESCallRecording();
    auto* real = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    StopGLESCallRecording();
    // The returned run has no calls, which the test checks before it compares, so two failed runs
    // do not count as equal.
    if (real == nullptr)
        return out;
    GfxDevice* device = real;
    GfxDeviceClient* client = nullptr;
    if (threaded)
    {
        // The client takes the script's calls on this thread, while the real device behind it
        // performs them on the render thread.
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(real, kGfxThreadingModeThreaded, false));
        device = client;
    }
    SetGfxDevice(device);
    // With a client, the script holds the client's surface object. The real device's framebuffer
    // cache needs the surface behind it, so it is unwrapped here.
    auto realOf = [&](RenderSurfaceBase* s) { return client != nullptr ? static_cast<ClientRenderSurface*>(s)->real : s; };

    RenderSurfaceBase* target = device->CreateRenderColorSurface(AllocateTextureID(), 32, 32, 1, 1, 2, 8, 0);
    GpuProgramCreationParams flatParams, idParams;
    const std::string flatCode = kFlatProgram, idCode = kVertexIdProgram;
    GpuProgram* flat = device->CreateGpuProgram(4, flatCode.data(), flatCode.size(), AsGpuProgramParameters(&flatParams));
    GpuProgram* byId = device->CreateGpuProgram(4, idCode.data(), idCode.size(), AsGpuProgramParameters(&idParams));
    const float quad[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
    GfxBufferDesc desc;
    desc.size = sizeof(quad);
    GfxBuffer* vertices = device->CreateBuffer(desc);
    device->InitializeBuffer(vertices, quad, sizeof(quad));
    VertexChannelsInfo layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* decl = device->GetVertexDeclaration(layout);
    if (client != nullptr)
    {
        // Taking the device back and giving it away again lets the queued creation work finish
        // first. Otherwise its GL calls could fall into the recording that starts next and differ
        // from the direct run.
        client->AcquireThreadOwnership();
        client->ReleaseThreadOwnership();
    }

    StartGLESCallRecording();
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depthSlice = -1;
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt{0, 0, 32, 32});
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    device->Clear(1, GfxColor(0, 0, 1, 1), 1, 0);
    GpuProgram* stages[kGfxShaderStageCount] = {};
    ShaderPropertySheet red(kMemShader), green(kMemShader);
    red.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 0, 0, 1}, 0);
    // On 32 pixels a clip distance of 0.25 is 0.25 * 16 = 4 pixels.
    red.SetVector(FastPropertyName("_Offset"), ShaderVector4f{0.25f, 0, 0, 0}, 0);
    green.SetVector(FastPropertyName("_Color"), ShaderVector4f{0, 1, 0, 1}, 0);
    // Two instances of the quad as a strip, the second moved right by 4
    // pixels; then the vertex-id quad in green over the first.
    stages[1] = flat;
    // The client has its own entry point for setting shaders; the real device is called through
    // the one that the render thread would use.
    if (client != nullptr)
        device->SetShadersMainThread(stages, nullptr, nullptr);
    else
        real->SetShadersThreadable(stages, nullptr);
    device->ApplyShaderProperties(red);
    const VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range = {};
    range.topology = 1;
    range.vertexCount = 4;
    range.instanceCount = 2;
    device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, decl);
    stages[1] = byId;
    if (client != nullptr)
        device->SetShadersMainThread(stages, nullptr, nullptr);
    else
        real->SetShadersThreadable(stages, nullptr);
    device->ApplyShaderProperties(green);
    // Drawn last, so where it overlaps the red strip its green is what remains.
    device->DrawNullGeometry(1, 4, 1);
    // Both branches bring the device to this thread before the recording ends. In the threaded run
    // this also makes sure the queued draws have been performed. The direct run goes through the
    // same hand-over, so calls made by it appear in both lists.
    if (client != nullptr)
        client->AcquireThreadOwnership();
    else
    {
        real->ReleaseThreadOwnership();
        real->AcquireThreadOwnership();
    }
    out.calls = StopGLESCallRecording();

    GlesFunctionTable& gl = real->GetFunctionTable();
    GLint previous = 0;
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, real->GetFramebufferCache()->GetColorFramebuffer(realOf(target)).name);
    for (int i = 0; i < 32; ++i)
    {
        // Column 10 lies inside the first quad, so it shows the height of the drawing, and row 16
        // shows both instances side by side.
        uint32_t row = 0, column = 0;
        gl.glReadPixels(i, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &row);
        gl.glReadPixels(10, i, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &column);
        out.pixels.push_back(row);
        out.pixels.push_back(column);
    }
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << (threaded ? "threaded" : "direct");
    // No program may stay active on the device when the two are deleted in the next lines. This
    // thread still owns the device here, so their GL objects can be deleted with the context
    // current.
    real->SetShadersThreadable(nullptr, nullptr);
    delete flat;
    delete byId;
    if (client != nullptr)
        client->ReleaseThreadOwnership();

    // From here on the calls go through the client again, which is why ownership was given back
    // first.
    device->DestroyRenderSurface(&target);
    device->DeleteBuffer(vertices);
    if (client != nullptr)
    {
        // The render thread is detached before the client it works for is deleted, and the global
        // device pointer is cleared so that it does not lead to a deleted object.
        client->DetachRenderThread();
        SetGfxDevice(nullptr);
        delete client;
    }
    else
    {
        SetGfxDevice(nullptr);
        delete real;
    }
    SetConsolePrintCallback(nullptr);
    SetGlesPlatformHooks(GlesPlatformHooks());
    SetCurrentEAGLContext(nullptr);
    g_GlslContext.reset();
    return out;
}

TEST(GlslDrawScript, TheRenderThreadMakesTheSameCallsAndPixels)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    // The direct run is the reference. The runs follow each other and do not overlap, as both use
    // the one global context and recorder.
    const DrawScriptRun direct = RunDrawScript(false);
    const DrawScriptRun threaded = RunDrawScript(true);
    ASSERT_FALSE(direct.calls.empty());
    EXPECT_EQ(threaded.calls, direct.calls);
    // The loop stops at the shorter list, so lists of different length are not read past their
    // end. Only the first difference is reported, since the calls after it would mostly be
    // shifted.
    for (size_t i = 0; i < std::min(threaded.calls.size(), direct.calls.size()); ++i)
        if (threaded.calls[i] != direct.calls[i])
        {
            ADD_FAILURE() << "first difference at call " << i << ": " << threaded.calls[i] << " threaded, "
                          << direct.calls[i] << " direct";
            break;
        }
    // Row 16: blue to 7, red 8..27 (two instances 4 apart, 8..23 and
    // 12..27), green over 8..23 from the vertex-id quad, blue from 28.
    std::vector<uint32_t> expected;
    const uint32_t blue = Rgba(0, 0, 255, 255), red = Rgba(255, 0, 0, 255), green = Rgba(0, 255, 0, 255);
    for (int i = 0; i < 32; ++i)
    {
        // Green is tested first because it covers the first red quad whole, and of the second one
        // only columns 24 to 27 stay visible.
        const uint32_t row = i >= 8 && i <= 23 ? green : (i >= 24 && i <= 27 ? red : blue);
        const uint32_t column = i >= 8 && i <= 23 ? green : blue;
        expected.push_back(row);
        expected.push_back(column);
    }
    // Both runs are held against the computed picture as well as against each other, so an error
    // common to both paths would still be found.
    EXPECT_EQ(direct.pixels, expected);
    EXPECT_EQ(threaded.pixels, expected);
}
}  // namespace glslprogramtest
