// GL error reports, shader and program objects and the blit program, on
// Mesa's software rasteriser.
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"
#include "GlesSurfaceFixture.h"

#include <cstdarg>
#include <cstdio>
#include <deque>

namespace
{
using CallList = std::vector<std::string>;

// An owned copy of the LogEntry fields that the tests compare. The message is a std::string, so it
// can be read after the log callback has returned.
struct ProgramLogEntry
{
    std::string message;
    int mode;
    int line;
    int instanceID;
};

// Every log entry and console line while it lives.
class ProgramLogCapture
{
public:
    // The pointer is set before the callbacks are installed, so the first entry already finds this
    // object. One capture may live at a time: a second would take over the pointer, and whichever
    // is destroyed first removes the callbacks for both.
    ProgramLogCapture()
    {
        Current() = this;
        SetLogEntryCallback(&OnEntry);
        SetConsolePrintCallback(&OnConsole);
    }
    // The callbacks are cleared to null, not put back to what was set before the capture.
    ~ProgramLogCapture()
    {
        SetLogEntryCallback(nullptr);
        SetConsolePrintCallback(nullptr);
        Current() = nullptr;
    }
    std::vector<ProgramLogEntry> entries;
    std::vector<std::string> console;

private:
    // The callbacks are static and get no user pointer, so they find the live capture through this
    // function-local static. It is returned by reference so that the constructor and destructor
    // can assign to it.
    static ProgramLogCapture*& Current()
    {
        static ProgramLogCapture* capture = nullptr;
        return capture;
    }
    // Entries are kept, not printed, so the console holds only plain prints.
    static bool OnEntry(const LogEntry& entry)
    {
        if (Current())
            Current()->entries.push_back({entry.message, entry.mode, entry.line, entry.instanceID});
        return false;
    }
    static bool OnConsole(int, const char* format, va_list args)
    {
        // vsnprintf cuts a longer line to 4095 characters and the terminator, so a long driver log
        // is shortened and does not overrun the buffer.
        char text[4096];
        std::vsnprintf(text, sizeof(text), format, args);
        if (Current())
            Current()->console.push_back(text);
        return false;
    }
};

// A driver error queue for the checks that need more errors than Mesa keeps.
std::deque<GLenum>& QueuedGlErrors()
{
    // Static because glGetError takes no argument through which a test could pass its queue. Tests
    // refill it with assign, which also drops leftovers.
    static std::deque<GLenum> queue;
    return queue;
}
// Hands out one code per call, oldest first, and GL_NO_ERROR once the queue is empty, which is
// what ends a loop that drains errors.
GLenum GL_APIENTRY NextQueuedGlError()
{
    std::deque<GLenum>& q = QueuedGlErrors();
    if (q.empty())
        return GL_NO_ERROR;
    const GLenum code = q.front();
    q.pop_front();
    return code;
}
// Writes 0 whatever is asked, so the compile status reads as failed and the log length as none.
void GL_APIENTRY FailingShaderWithoutLog(GLuint, GLenum, GLint* value)
{
    *value = 0;
}

// A driver that hands out program name 5 again as soon as it is free.
std::vector<std::string>& ScriptedProgramCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Returns 5 on every call, whether or not the name was deleted; the tests have to keep one such
// program at a time.
GLuint GL_APIENTRY ScriptedCreateProgram()
{
    ScriptedProgramCalls().push_back("glCreateProgram()");
    return 5;
}
void GL_APIENTRY ScriptedUseProgram(GLuint program)
{
    ScriptedProgramCalls().push_back("glUseProgram(" + std::to_string(program) + ")");
}
void GL_APIENTRY ScriptedDeleteProgram(GLuint program)
{
    ScriptedProgramCalls().push_back("glDeleteProgram(" + std::to_string(program) + ")");
}

class GlesPrograms : public GlesSurfaceFixture
{
};
}

TEST_F(GlesPrograms, ErrorChecksLogElevenAndLeaveTheRestQueued)
{
    // The replaced entry point goes into a local copy, so m_Table still calls the driver for the
    // last check of this test.
    GlesFunctionTable table = m_Table;
    table.glGetError = &NextQueuedGlError;
    // Twelve errors are one more than gets logged: the count passes 10 at the eleventh, which is
    // still logged, then the notice is printed and reading stops. 12 - 11 leaves the one code
    // checked below.
    QueuedGlErrors().assign(12, GL_INVALID_VALUE);
    ProgramLogCapture log;
    EXPECT_FALSE(CheckGlErrors(table, nullptr, "file.cpp", 7));
    ASSERT_EQ(log.entries.size(), 11u);
    for (const ProgramLogEntry& e : log.entries)
    {
        EXPECT_EQ(e.message, "GL_INVALID_VALUE: Numeric argument out of range");
        EXPECT_EQ(e.mode, kAssert);
        EXPECT_EQ(e.line, 7);
    }
    EXPECT_EQ(log.console, CallList{"GLES: error count exceeds 10, stop reporting errors\n"});
    EXPECT_EQ(QueuedGlErrors().size(), 1u);

    // Texts by code, the prefix form, and a clean queue.
    log.entries.clear();
    // A code without a text of its own reads as "Unknown error". The prefix is joined in front
    // with a colon and a space.
    QueuedGlErrors().assign({0x507u, GL_OUT_OF_MEMORY});
    EXPECT_FALSE(CheckGlErrors(table, "OPENGL NATIVE PLUG-IN ERROR", "", 1));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message, "OPENGL NATIVE PLUG-IN ERROR: Unknown error");
    EXPECT_EQ(log.entries[1].message,
              "OPENGL NATIVE PLUG-IN ERROR: GL_OUT_OF_MEMORY: Not enough memory left to execute command");
    // The check before this one drained both codes, so the queue is empty and the result is true.
    EXPECT_TRUE(CheckGlErrors(table, nullptr, "", 1));
    // Without a glGetError entry point the check reports success and reads nothing. The queued
    // code therefore stays behind and is cleared by hand.
    table.glGetError = nullptr;
    QueuedGlErrors().assign({GL_INVALID_ENUM});
    EXPECT_TRUE(CheckGlErrors(table, nullptr, "", 1));
    QueuedGlErrors().clear();

    // A real error of the driver, with a null prefix.
    log.entries.clear();
    // No capability has this value, so glEnable raises GL_INVALID_ENUM.
    m_Table.glEnable(0x1234);
    EXPECT_FALSE(CheckGlErrors(m_Table, nullptr, "", 3));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "GL_INVALID_ENUM: enum argument out of range");
}

TEST_F(GlesPrograms, FailedShadersAndProgramsAreLoggedAndDeleted)
{
    ProgramLogCapture log;
    // A driver that fails without a log: the fixed message and name -1.
    GlesFunctionTable table = m_Table;
    table.glGetShaderiv = &FailingShaderWithoutLog;
    uint32_t shader = CompileGlShader(table, 0, "void main() { gl_Position = vec4(0.0); }");
    ASSERT_NE(shader, 0u);
    EXPECT_FALSE(CheckGlShader(table, shader, 42));
    // A failed check overwrites the caller's variable with -1 as an unsigned value, so the deleted
    // name cannot be used again by accident.
    EXPECT_EQ(shader, 0xFFFFFFFFu);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "GLSL compilation failed, no infolog provided");
    EXPECT_EQ(log.entries[0].mode, kError);
    EXPECT_EQ(log.entries[0].instanceID, 42);
    // Recording starts here to show that deleting either empty name, -1 or 0, makes no GL call.
    Record();
    DeleteGlShader(m_Table, shader);
    uint32_t none = 0;
    DeleteGlShader(m_Table, none);
    EXPECT_TRUE(Calls().empty());

    // The driver's own log goes to the console.
    log.entries.clear();
    uint32_t broken = CompileGlShader(m_Table, 4, "#version 300 es\nvoid main() { undefinedCall(); }\n");
    EXPECT_FALSE(CheckGlShader(m_Table, broken, 0));
    EXPECT_EQ(broken, 0xFFFFFFFFu);
    EXPECT_TRUE(log.entries.empty());
    // The console list was not cleared above, so a size of one also shows that the failure without
    // a log printed nothing there.
    ASSERT_EQ(log.console.size(), 1u);
    EXPECT_NE(log.console[0].find("undefinedCall"), std::string::npos) << log.console[0];

    // A link error (the fragment reads a varying the vertex stage lacks).
    uint32_t vertex = CompileGlShader(m_Table, 0, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
    uint32_t fragment = CompileGlShader(m_Table, 4,
                                        "#version 300 es\nprecision mediump float;\nin vec4 missing;\n"
                                        "out vec4 o;\nvoid main() { o = missing; }\n");
    ASSERT_TRUE(CheckGlShader(m_Table, vertex, 0));
    ASSERT_TRUE(CheckGlShader(m_Table, fragment, 0));
    // One slot per stage, indexed by the same number that CompileGlShader takes: 0 is vertex and 4
    // is fragment. A zero marks a stage the program does not have.
    const uint32_t shaders[5] = {vertex, 0, 0, 0, fragment};
    uint32_t program = CreateGlProgram(m_Table, shaders);
    LinkGlProgram(m_Table, program);
    EXPECT_FALSE(CheckGlProgram(m_Table, program));
    EXPECT_EQ(program, 0xFFFFFFFFu);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message.rfind("-------- GLSL link error: ", 0), 0u) << log.entries[0].message;
    EXPECT_EQ(log.entries[0].line, 683);
    // The failed check gave up the program only; both shaders still belong to the test and are
    // deleted here.
    DeleteGlShader(m_Table, vertex);
    DeleteGlShader(m_Table, fragment);

    // Compute programs are linked as they are made.
    if (m_Table.glDispatchCompute != nullptr)
    {
        // Compute shaders came with ES 3.1, hence the 310 version line and the test for the entry
        // point before it.
        uint32_t compute =
            CompileGlShader(m_Table, 5, "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n");
        ASSERT_TRUE(CheckGlShader(m_Table, compute, 0));
        uint32_t computeProgram = CreateGlComputeProgram(m_Table, compute);
        EXPECT_TRUE(CheckGlProgram(m_Table, computeProgram));
        DeleteGlShader(m_Table, compute);
        DeleteGlProgram(m_Table, computeProgram);
    }
    // A failed compile or link is reported through status queries and raises no GL error, so the
    // error state must still be clear after all the failures above.
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Name reuse is what makes a stale cache visible. If the cache still held 5 after the deletion,
// using the new program 5 would look like a repeat, and the last glUseProgram(5) would be missing
// from the list.
TEST_F(GlesPrograms, DeletingTheCurrentProgramForgetsIt)
{
    GlesFunctionTable table = m_Table;
    table.glCreateProgram = &ScriptedCreateProgram;
    table.glUseProgram = &ScriptedUseProgram;
    table.glDeleteProgram = &ScriptedDeleteProgram;
    ScriptedProgramCalls().clear();
    uint32_t program = CreateGlProgramObject(table);
    UseGlProgram(table, program, 1);
    UseGlProgram(table, program, 1);  // cached
    // The program is current, so it is unbound with glUseProgram(0) before glDeleteProgram(5); GL
    // only marks a program for deletion while it is in use.
    DeleteGlProgram(table, program);
    EXPECT_EQ(program, 0xFFFFFFFFu);
    EXPECT_EQ(table.cache.program, 0u);
    EXPECT_EQ(table.cache.programHasTessellation, 0u);
    DeleteGlProgram(table, program);  // -1: nothing
    uint32_t again = CreateGlProgramObject(table);
    UseGlProgram(table, again, 0);
    EXPECT_EQ(ScriptedProgramCalls(), (CallList{"glCreateProgram()", "glUseProgram(5)", "glUseProgram(0)",
                                                "glDeleteProgram(5)", "glCreateProgram()", "glUseProgram(5)"}));

    // A program that is not current is deleted without unbinding.
    uint32_t real = CreateGlProgramObject(m_Table);
    // The name is kept as text first, because DeleteGlProgram overwrites the variable with -1.
    const std::string name = std::to_string(real);
    Record();
    DeleteGlProgram(m_Table, real);
    EXPECT_EQ(Calls(), CallList{"glDeleteProgram(" + name + ")"});
}

TEST_F(GlesPrograms, BlitTextsFollowTheLevelAndCompile)
{
    // The arguments are the level, whether alpha is kept, and whether colour is converted to sRGB.
    // rfind with position 0 tests that the text starts with the given line.
    const std::string es3 = GlesBlitFragmentSource(2, 1, false);
    EXPECT_EQ(es3.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(es3.find("#define DECLARE_FRAG_COLOR out vec4 fragColor\n"), std::string::npos);
    EXPECT_NE(es3.find("FRAG_COLOR = c;\n"), std::string::npos);
    // Level 1 has no version line, which GLSL ES reads as version 1.00, so it uses attribute and
    // gl_FragColor. With alpha off the output alpha is fixed at 1.0.
    const std::string es2 = GlesBlitFragmentSource(1, 0, false);
    EXPECT_EQ(es2.rfind("\n#define ATTRIBUTE_IN attribute\n", 0), 0u);
    EXPECT_NE(es2.find("#define FRAG_COLOR gl_FragColor\n"), std::string::npos);
    EXPECT_NE(es2.find("FRAG_COLOR = vec4(c.rgb, 1.0);\n"), std::string::npos);
    // Version 150 is desktop GLSL, so only its text is checked; the loop below compiles levels 1
    // and 2 on the ES context.
    EXPECT_EQ(GlesBlitVertexSource(7).rfind("#version 150\n", 0), 0u);
    const std::string converting = GlesBlitFragmentSource(2, 1, true);
    EXPECT_NE(converting.find("vec3 LinearToSRGB(vec3 c)\n"), std::string::npos);
    EXPECT_NE(converting.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);\n"), std::string::npos);

    // Every ES variant compiles and links on the driver.
    for (int level : {1, 2})
        for (int alpha : {0, 1})
            for (bool convert : {false, true})
            {
                const std::string v = GlesBlitVertexSource(level);
                const std::string f = GlesBlitFragmentSource(level, alpha, convert);
                uint32_t vs = CompileGlShader(m_Table, 0, v.c_str());
                uint32_t fs = CompileGlShader(m_Table, 4, f.c_str());
                // On failure the three digits name the variant: 211 is level 2, alpha kept,
                // converting.
                EXPECT_TRUE(CheckGlShader(m_Table, vs, 0)) << level << alpha << convert;
                EXPECT_TRUE(CheckGlShader(m_Table, fs, 0)) << level << alpha << convert;
                const uint32_t shaders[5] = {vs, 0, 0, 0, fs};
                uint32_t program = CreateGlProgram(m_Table, shaders);
                LinkGlProgram(m_Table, program);
                EXPECT_TRUE(CheckGlProgram(m_Table, program)) << level << alpha << convert;
                // GL keeps a deleted shader alive while it is attached to a program, so the
                // shaders are detached before they are deleted.
                DetachGlShaders(m_Table, program, shaders);
                DeleteGlShader(m_Table, vs);
                DeleteGlShader(m_Table, fs);
                DeleteGlProgram(m_Table, program);
            }
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesPrograms, BlitCopiesTextureRectangles)
{
    // A 256 x 128 texture: red below y 32, green from 32 to 96, blue above;
    // the rectangle (64, 32, 128, 64) is green on its left half, white on its right.
    RenderSurfaceGLES* source = ColorTarget(256, 128);
    const GlesNamePair sourceFb = m_Cache->GetColorFramebuffer(source);
    BindGlFramebuffer(m_Table, 0, sourceFb);
    m_Table.glViewport(0, 0, 256, 128);
    FillRect(0, 0, 256, 32, 1, 0, 0, 1);
    FillRect(0, 32, 256, 64, 0, 1, 0, 1);
    FillRect(0, 96, 256, 32, 0, 0, 1, 1);
    // Drawn last, over the right half of the green part of the rectangle: x 128 to 192.
    FillRect(128, 32, 64, 64, 1, 1, 1, 1);

    RenderSurfaceGLES* target = ColorTarget(64, 64);
    m_Cache->SetPendingSetup(Setup(target));
    m_Cache->CommitPending(false);
    // Cleared to zero in all four channels, so a pixel the blit did not reach reads differently
    // from every source colour.
    m_Link->ClearTarget(GL_COLOR_BUFFER_BIT, GfxColor(0, 0, 0, 0), 1.0f, 0);
    RectInt full;
    full.width = full.height = 64;
    m_Device->SetViewport(full);
    // The scissor lies wholly outside the blit's destination, which starts at y 16. If it stayed
    // on during the blit, no pixel would be drawn; afterwards it must be on again with the same
    // rectangle.
    RectInt scissor;
    scissor.x = 1;
    scissor.y = 2;
    scissor.width = 3;
    scissor.height = 4;
    m_Device->SetScissorRect(scissor);
    const RectInt viewportBefore = m_Device->GetViewport();

    GlesBlitProgram& blit = m_Cache->GetBlitProgram();
    ASSERT_NE(blit.program, 0u);
    EXPECT_TRUE(blit.Init(*m_Link, 0, 1));  // built once
    blit.BlitRect(*m_Link, 256, 128, source->textureID, 64, 32, 128, 64, 0, 16, 64, 32);

    typedef void(GL_APIENTRY * GetUniformFv)(GLuint, GLint, GLfloat*);
    const auto getUniform = reinterpret_cast<GetUniformFv>(GetGlProcAddress("glGetUniformfv"));
    ASSERT_NE(getUniform, nullptr);
    // Offset, then scale, of the source rectangle in texture coordinates: 64 / 256, 32 / 128, 128
    // / 256 and 64 / 128. These are exact in a float, so they are compared without a tolerance.
    float uv[4] = {};
    getUniform(blit.program, blit.uvLocation, uv);
    EXPECT_EQ(uv[0], 0.25f);
    EXPECT_EQ(uv[1], 0.25f);
    EXPECT_EQ(uv[2], 0.5f);
    EXPECT_EQ(uv[3], 0.5f);
    EXPECT_EQ(m_Device->GetViewport(), viewportBefore);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetScissorRect(), scissor);

    const GlesNamePair targetFb = m_Cache->GetColorFramebuffer(target);
    // Each target pixel spans 2 x 2 texels. The centre of (8, 24) reads x = 64 + 8.5 * 2 = 81 and
    // y = 32 + 8.5 * 2 = 49, in the green half; (56, 40) reads x = 177, y = 81, in the white half.
    EXPECT_EQ(Pixel(targetFb, 8, 24), Rgba(0, 255, 0, 255));
    EXPECT_EQ(Pixel(targetFb, 56, 40), Rgba(255, 255, 255, 255));
    EXPECT_EQ(Pixel(targetFb, 32, 8), Rgba(0, 0, 0, 0));   // below the destination
    EXPECT_EQ(Pixel(targetFb, 32, 56), Rgba(0, 0, 0, 0));  // above it

    // The whole texture, with alpha kept.
    m_Device->DisableScissor();
    BindGlFramebuffer(m_Table, 0, targetFb);
    blit.BlitAll(*m_Link, source->textureID);
    // The 256 x 128 texture now fills the 64 x 64 viewport, 4 texels per pixel across and 2 up.
    // Pixel (4, 4) reads texel (18, 9), red; (40, 40) reads (162, 81), white; (4, 60) reads (18,
    // 121), blue.
    EXPECT_EQ(Pixel(targetFb, 4, 4), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Pixel(targetFb, 40, 40), Rgba(255, 255, 255, 255));
    EXPECT_EQ(Pixel(targetFb, 4, 60), Rgba(0, 0, 255, 255));

    // An id past the table draws nothing.
    ProgramLogCapture log;
    Record();
    // 0x100000 is 1048576, one past the last valid id. The lookup logs one entry and no draw call
    // follows.
    blit.BlitAll(*m_Link, TextureID(0x100000));
    EXPECT_TRUE(Only(Calls(), "glDrawElements").empty());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}
