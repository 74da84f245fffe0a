// 2D textures uploaded through the texture classes to the GLES device on
// Mesa's software rasteriser, drawn into a device render target by a small
// textured-quad program and read back texel by texel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/Graphics/GlesDeviceQuad.h"
#include "tests/Runtime/Graphics/MadeBuiltinTextures.h"

namespace
{
// Brings the object model up once for the whole test program, not once per test. The types have to
// be registered between the static initialisers and the start of the object model, and the
// teardown goes the opposite way.
class GlesTextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const testing::Environment* const s_GlesTextureEnvironment = testing::AddGlobalTestEnvironment(new GlesTextureEnvironment);

// Maps clip space -1..1 to texture coordinates 0..1 without a flip, so texture row 0 lands on the
// bottom row of the target, the row glReadPixels returns first. The version directive has to be
// the first line of the source, so nothing may be put before it.
const char* const kQuadVertex = "#version 300 es\n"
                                "in vec2 pos;\n"
                                "out vec2 uv;\n"
                                "void main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
// GLSL ES has no default float precision in fragment shaders, so without the precision line this
// does not compile.
const char* const kQuadFragment = "#version 300 es\n"
                                  "precision highp float;\n"
                                  "uniform sampler2D tex;\n"
                                  "in vec2 uv;\n"
                                  "out vec4 colour;\n"
                                  "void main() { colour = texture(tex, uv); }\n";

// Owns what a test makes: textures go into m_Objects, render surfaces into m_Surfaces, and the
// quad's GL objects are created on the first draw. TearDown releases them while the device still
// exists.
class TextureOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT inside Create would leave just that function, so the wrapper is needed to stop
        // SetUp as well. m_Device then stays null, and since TearDown runs even after a failed
        // SetUp, it checks for that.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
    }
    void TearDown() override
    {
        // Gives the upload service a last turn before the textures it may still be working for are
        // destroyed.
        GetTextureUploadService().Update();
        if (!m_Folder.empty())
        {
            // The file goes first because rmdir removes empty folders only.
            std::remove((m_Folder + "/texture.resS").c_str());
            rmdir(m_Folder.c_str());
        }
        // Textures are destroyed ahead of the device, since their device textures belong to it.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        if (m_Device != nullptr)
        {
            GlesFunctionTable& gl = m_Device->GetFunctionTable();
            // A name of 0 means that the test never drew, so there is nothing to delete.
            if (m_Program != 0)
                gl.glDeleteProgram(m_Program);
            if (m_Buffer != 0)
                gl.glDeleteBuffers(1, &m_Buffer);
            if (m_VertexArray != 0)
                gl.glDeleteVertexArrays(1, &m_VertexArray);
            // The loop variable is a copy, so what the call writes through the pointer does not
            // reach the list. The entries must not be used after this.
            for (RenderSurfaceBase* s : m_Surfaces)
                m_Device->DestroyRenderSurface(&s);
        }
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    // A linear RGBA32 texture whose texel (x, y) is made by `texel`.
    template<class F>
    Texture2D* MakeTexture(int width, int height, bool mips, F texel)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        m_Objects.push_back(t);
        EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32, mips ? kTexInitMipChain : 0u));
        // The texels are to come back as the bytes that were written. With sRGB storage the
        // sampler would decode them to linear values first and the comparisons would fail.
        t->SetStoredColorSpace(0);
        uint8_t* p = t->GetTextureData()->GetData();
        // Fills the top level alone, row 0 first and without padding between rows. The smaller
        // levels of a mip chain are left for the caller.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texel(x, y, p + (int64_t(y) * width + x) * 4);
        return t;
    }

    GLuint Compile(GLenum type, const char* source)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint ok = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        // A failed compile is reported but the shader is still returned, so the test goes on and
        // the link check fails too. The caller has to delete the shader.
        EXPECT_EQ(ok, GL_TRUE);
        return shader;
    }

    // Draws the texture over a whole new width x height target of the device
    // and returns the target's pixels, rows from the bottom up.
    std::vector<uint32_t> DrawAndRead(TextureID texture, int width, int height)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        if (m_Program == 0)
        {
            const GLuint vs = Compile(GL_VERTEX_SHADER, kQuadVertex);
            const GLuint fs = Compile(GL_FRAGMENT_SHADER, kQuadFragment);
            m_Program = gl.glCreateProgram();
            gl.glAttachShader(m_Program, vs);
            gl.glAttachShader(m_Program, fs);
            // The binding takes effect at the next link, so it has to come before it. It fixes the
            // position at attribute 0, which the vertex array below relies on.
            gl.glBindAttribLocation(m_Program, 0, "pos");
            gl.glLinkProgram(m_Program);
            // The shaders are still attached, so GL just marks them and frees them together with
            // the program.
            gl.glDeleteShader(vs);
            gl.glDeleteShader(fs);
            GLint linked = 0;
            gl.glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
            EXPECT_EQ(linked, GL_TRUE);
            // Corner order for a triangle strip: bottom left, bottom right, top left, top right.
            // Two triangles cover the whole target.
            const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
            gl.glGenVertexArrays(1, &m_VertexArray);
            gl.glBindVertexArray(m_VertexArray);
            gl.glGenBuffers(1, &m_Buffer);
            gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
            gl.glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
            gl.glEnableVertexAttribArray(0);
            // The vertex array remembers the buffer bound at this moment together with the layout,
            // so later draws need to bind the vertex array and nothing else.
            gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        RenderSurfaceBase* target = m_Device->CreateRenderColorSurface(AllocateTextureID(), width, height, 1, 1, 2, 8, 0);
        EXPECT_NE(target, nullptr);
        if (target == nullptr)
            return {};
        // Recorded at once so that TearDown frees the target even if a later check fails. A test
        // that draws twice holds two targets until its end.
        m_Surfaces.push_back(target);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        GlesFramebufferCache* cache = m_Device->GetFramebufferCache();
        // The draw goes through raw GL calls, so the framebuffer is bound here explicitly. It is
        // bound again with 1 as the second argument before the pixels are read.
        BindGlFramebuffer(gl, 0, cache->GetColorFramebuffer(target));
        gl.glViewport(0, 0, width, height);
        // The device and its uploads share this GL context, and blending, depth, scissor, culling
        // or a colour mask left on by them would change or drop pixels of the quad.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glUseProgram(m_Program);
        gl.glBindVertexArray(m_VertexArray);
        gl.glActiveTexture(GL_TEXTURE0);
        // Looks up the GL name behind the engine's texture ID. If there is none, the failure is
        // recorded and texture 0 is bound, so the draw still runs without a null access.
        const GlesTextureRecord* record = GetResource(texture);
        EXPECT_NE(record, nullptr);
        gl.glBindTexture(GL_TEXTURE_2D, record != nullptr ? record->name : 0);
        gl.glUniform1i(gl.glGetUniformLocation(m_Program, "tex"), 0);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // One 32-bit value per pixel. Rows are thus a multiple of 4 bytes long and GL's default
        // pack alignment adds no padding.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        BindGlFramebuffer(gl, 1, cache->GetColorFramebuffer(target));
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return pixels;
    }

    // glReadPixels stores red, green, blue, alpha as consecutive bytes, which on a little-endian
    // machine puts red in the lowest one. From 0xFF0000C5, channel 0 is 197 and channel 3 is 255.
    static int Channel(uint32_t pixel, int c) { return int((pixel >> (8 * c)) & 255u); }

    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    std::vector<Object*> m_Objects;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    GLuint m_Program = 0, m_Buffer = 0, m_VertexArray = 0;
    std::string m_Folder;
};

// The target has the texture's size, so each pixel centre samples exactly at a texel centre and no
// neighbour mixes in. The formulas stay within a byte, with red at most 197 and alpha at least
// 174, and blue is different for all 16 texels, so swapped rows or columns show.
TEST_F(TextureOnGles, FourByFourTexelsReadBackAtTheirCentres)
{
    Texture2D* t = MakeTexture(4, 4, false, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(17 + 60 * x);
        p[1] = uint8_t(250 - 50 * y);
        p[2] = uint8_t(13 * (x + 4 * y));
        p[3] = uint8_t(255 - 9 * x * y);
    });
    t->SetFilterMode(1);
    t->UploadTexture();
    const std::vector<uint32_t> pixels = DrawAndRead(t->GetTextureIDValue(), 4, 4);
    ASSERT_EQ(pixels.size(), 16u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint32_t got = pixels[size_t(y) * 4 + size_t(x)];
            EXPECT_EQ(Channel(got, 0), 17 + 60 * x) << x << "," << y;
            EXPECT_EQ(Channel(got, 1), 250 - 50 * y) << x << "," << y;
            EXPECT_EQ(Channel(got, 2), 13 * (x + 4 * y)) << x << "," << y;
            EXPECT_EQ(Channel(got, 3), 255 - 9 * x * y) << x << "," << y;
        }
}

// A texture whose pixels lie in a resource file in a temporary folder loads
// through the upload service, keeps no CPU copy and draws its texels.
TEST_F(TextureOnGles, StreamedTextureUploadsFromItsResourceFileAndDraws)
{
    char pattern[] = "/tmp/zeruz-gles-streamed-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
    const std::string path = m_Folder + "/texture.resS";
    Texture2D* source = MakeTexture(4, 4, false, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(40 * x + 5);
        p[1] = uint8_t(30 * y + 9);
        p[2] = uint8_t(200 - 10 * x * y);
        p[3] = 255;
    });
    source->SetIsReadable(false);
    const SharedTextureData* data = source->GetTextureData();
    // The 32 filler bytes make the offset count: a loader that ignored it would get 0xCD in the
    // first two rows and every other row shifted by two.
    std::vector<uint8_t> file(32, 0xCD);
    file.insert(file.end(), data->GetData(), data->GetData() + data->GetDataSize());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    StreamingInfo info;
    info.offset = 32;
    info.size = uint32_t(data->GetDataSize());
    info.path = path.c_str();
    // From here on the object is written with a reference to the file, and the second texture is
    // built from those written bytes.
    source->SetStreamedData(info);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*source, bytes);

    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(t);
    ReadObjectFromVector(*t, bytes);
    // The load takes two steps in this order. The threaded part leaves an upload pending, and
    // AwakeFromLoad finishes it, after which the texture is on the device and has no CPU data.
    t->AwakeFromLoadThreaded();
    EXPECT_TRUE(t->HasPendingAsyncUpload());
    t->AwakeFromLoad(0);
    EXPECT_FALSE(t->HasPendingAsyncUpload());
    EXPECT_EQ(t->GetTextureData(), nullptr);
    ASSERT_TRUE(t->IsUploadedToDevice());
    const std::vector<uint32_t> pixels = DrawAndRead(t->GetTextureIDValue(), 4, 4);
    ASSERT_EQ(pixels.size(), 16u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // The expected pixel is packed with red lowest, the order in which Channel takes
            // pixels apart.
            const uint32_t want = 0xFF000000u | uint32_t(200 - 10 * x * y) << 16 | uint32_t(30 * y + 9) << 8 | uint32_t(40 * x + 5);
            EXPECT_EQ(pixels[size_t(y) * 4 + size_t(x)], want) << x << "," << y;
        }
}

// Without non-power-of-two support the 100 x 60 image is scaled bilinearly to
// 128 x 64 with its corners on the corners: destination texel i lies at
// source i * 99 / 127 across and j * 59 / 63 down.  A linear ramp makes the
// bilinear value that coordinate times the ramp's slope.
TEST_F(TextureOnGles, ScaledMainTextureSamplesAtTheBilinearProbes)
{
    // Has to be set before the upload, which reads it to decide whether to scale.
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* t = MakeTexture(100, 60, false, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(2 * x);
        p[1] = uint8_t(4 * y);
        p[2] = uint8_t(x + y);
        p[3] = 255;
    });
    t->SetFilterMode(1);
    t->UploadTexture();
    EXPECT_EQ(t->GetGPUWidth(), 128);
    EXPECT_EQ(t->GetGPUHeight(), 64);
    const std::vector<uint32_t> pixels = DrawAndRead(t->GetTextureIDValue(), 128, 64);
    ASSERT_EQ(pixels.size(), size_t(128 * 64));
    const int probes[][2] = {{0, 0}, {127, 0}, {0, 63}, {127, 63}, {64, 32}, {1, 1}, {33, 17}, {100, 50}, {77, 5}, {5, 60}};
    for (const auto& probe : probes)
    {
        const int i = probe[0], j = probe[1];
        // For the probe (64, 32) the source lies at about 49.89 across and 29.97 down, so red
        // should be near 99.8, green near 119.9 and blue near 79.9. At (127, 63) the coordinates
        // are exactly 99 and 59.
        const double sx = i * 99.0 / 127.0, sy = j * 59.0 / 63.0;
        const uint32_t got = pixels[size_t(j) * 128 + size_t(i)];
        // The blit's 8-bit weights truncate: at most two steps below.
        EXPECT_NEAR(Channel(got, 0), 2.0 * sx, 2.0) << i << "," << j;
        EXPECT_NEAR(Channel(got, 1), 4.0 * sy, 2.0) << i << "," << j;
        EXPECT_NEAR(Channel(got, 2), sx + sy, 2.0) << i << "," << j;
        EXPECT_EQ(Channel(got, 3), 255) << i << "," << j;
    }
    // The unscaled image stays padded in the second texture: column 99 and
    // row 59 repeat to the right and above.
    const TextureID unscaled = t->GetUnscaledTextureID();
    // The two IDs must differ, or the checks below would read the scaled image again.
    ASSERT_NE(unscaled.m_ID, t->GetTextureIDValue().m_ID);
    const std::vector<uint32_t> padded = DrawAndRead(unscaled, 128, 64);
    ASSERT_EQ(padded.size(), size_t(128 * 64));
    // Column 37 of row 10 lies inside the 100 x 60 image and is unscaled: red 74, green 40, blue
    // 47.
    EXPECT_EQ(padded[size_t(10) * 128 + 37], 0xFF000000u | uint32_t(37 + 10) << 16 | uint32_t(40) << 8 | 74u);
    // Column 120 lies beyond the image and repeats column 99, so red is 2 * 99 = 198. Row 63
    // likewise repeats row 59, so green is 4 * 59 = 236.
    EXPECT_EQ(Channel(padded[size_t(10) * 128 + 120], 0), 198);
    EXPECT_EQ(Channel(padded[size_t(10) * 128 + 120], 1), 40);
    EXPECT_EQ(Channel(padded[size_t(63) * 128 + 20], 0), 40);
    EXPECT_EQ(Channel(padded[size_t(63) * 128 + 20], 1), 236);
}

// A frame the device clears and draws a quad into, read into an RGBA32
// texture: the GLES device reads rows bottom first, so the texture's rows are
// the frame's unless the read-back flag turns them over.  The source starts
// two columns left of the frame: six columns land, from column 0.
TEST_F(TextureOnGles, ReadPixelsTakesTheDrawnFrameInTheDeviceRowOrder)
{
    EXPECT_FALSE(GetGraphicsCaps().readbackRowsTopFirst);
    RenderSurfaceBase* target = m_Device->CreateRenderColorSurface(AllocateTextureID(), 8, 8, 1, 1, 2, 8, 0);
    ASSERT_NE(target, nullptr);
    m_Surfaces.push_back(target);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depthSlice = -1;
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectInt{0, 0, 8, 8});
    GfxRasterState noCull;
    // Culling is off so that the quad is drawn whichever way its corners wind.
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    // The clear colour is chosen to hit whole bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and
    // 153.
    m_Device->Clear(1, GfxColor{0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, 0);
    ASSERT_TRUE(DrawRedQuarterWithDevice(*m_Device));

    for (const uint32_t flip : {0u, 1u})
    {
        // The value 7 occurs nowhere in the frame, so a texel that still holds it was not written.
        Texture2D* t = MakeTexture(8, 8, false, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 7; });
        t->ReadPixels(0, -2, 0, 8, 8, 0, 0, flip);
        const uint8_t* pixels = t->GetTextureData()->GetData();
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
            {
                // With the flag set, texture row 0 holds frame row 7. The red quarter covers frame
                // rows 0 to 3 and so moves to texture rows 4 to 7.
                const int frameRow = flip != 0 ? 7 - row : row;
                uint8_t want[4] = {51, 102, 153, 255};
                // This case is tested first because columns 6 and 7 got no pixels and keep the
                // fill value in all rows. The two columns cut off on the left do not shift the
                // rest: frame column 0 lands in texture column 0.
                if (column >= 6)
                    want[0] = want[1] = want[2] = want[3] = 7;
                else if (column < 4 && frameRow < 4)
                {
                    want[0] = 255;
                    want[1] = want[2] = 0;
                }
                const uint8_t* got = pixels + (row * 8 + column) * 4;
                EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(want, want + 4))
                    << "flip " << flip << " at " << column << "," << row;
            }
    }
}
}  // namespace

// The built-in textures made on this device draw the bytes they were made
// with.
TEST_F(TextureOnGles, BuiltinTexturesReadBackEqual)
{
    // Clears the globals first so that the textures are made anew on this test's device.
    ResetBuiltinTextureGlobals();
    InitializeBuiltinTextures();
    // Hands the textures to the fixture, which destroys them before the device. The globals are
    // reset again at the end so that they do not keep pointing at them.
    for (Texture* t : MadeBuiltinTextures())
        m_Objects.push_back(t);
    for (const char* name : {"ZeruzRandomRotation", "ZeruzGrayscaleRamp", "ZeruzNormalMap", "ZeruzLinearGrey"})
    {
        SCOPED_TRACE(name);
        Texture2D* t = FindBuiltinTexture2D(name);
        ASSERT_NE(t, nullptr);
        const int w = t->GetDataWidth(), h = t->GetDataHeight();
        // Drawing at the texture's own size maps one texel to one pixel, so the bytes can be
        // compared exactly.
        const std::vector<uint32_t> pixels = DrawAndRead(t->GetTextureIDValue(), w, h);
        ASSERT_EQ(pixels.size(), size_t(w) * size_t(h));
        const uint8_t* bytes = t->GetTextureData()->GetData();
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(Channel(pixels[size_t(i)], c), bytes[4 * i + c]) << "texel " << i << " channel " << c;
    }
    ResetBuiltinTextureGlobals();
}
