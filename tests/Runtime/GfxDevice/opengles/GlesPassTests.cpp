// Shaders packed from GLSL 450 by the shader packer, applied through
// ParsedPass::ApplyPass on the GLES device over Mesa's software rasteriser,
// drawing a triangle that covers the whole target.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace glespasstest
{
using namespace runtimetest;

// Draws packed shaders into a 32 x 32 colour target and reads pixels back. SetUp prepares the
// device, the error shader, the target and one covering triangle. A test then gets a shader from
// Pack, sets values in m_Material, calls Draw and checks what Pixels returns. The property sheets
// keep their values from one draw to the next within a test. TearDown releases everything while
// the device still exists, as shaders, buffers and surfaces depend on it.
class GlesPass : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.recordCreation = true}));
        m_Device = m_Gles.Device();
        // The largest int, so the limit leaves out no subshader for its LOD.
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/zeruz-glespass-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;

        // Packed first and made the default, so that a later variant which cannot run has
        // something to fall back on.
        m_Error = Pack(Source("Internal-ErrorShader.shader"));
        ASSERT_NE(m_Error, nullptr);
        Shader::SetDefaultRuntimeShader(m_Error->GetShaderFormShader());

        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), kSize, kSize, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        // With identity for view, projection and world, the vertex positions are clip positions
        // already.
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetViewMatrix(identity);
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetWorldMatrix(identity);

        // A triangle past every edge of the target, white at its corners.
        const float vertices[] = {-1, -1, 0, 1, 1, 1, 1, 3, -1, 0, 1, 1, 1, 1, -1, 3, 0, 1, 1, 1, 1};
        // Each vertex has 7 floats, 28 bytes, so the three take 84. The long edge runs from (3,
        // -1) to (-1, 3), where x + y = 2. The centre of the top right pixel lies at 0.96875 on
        // both axes, a sum of 1.9375, so it is still inside.
        GfxBufferDesc desc;
        desc.size = sizeof(vertices);
        m_Vertices = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(m_Vertices, vertices, sizeof(vertices));
        VertexChannelsInfo layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        // The colour follows the three position floats, hence offset 12. Its 16 bytes end the
        // vertex at 28, the stride that Draw passes.
        layout.channels[3] = ChannelInfo{0, 12, 0, 4};
        m_Decl = m_Device->GetVertexDeclaration(layout);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped halfway, so each thing is released only if
        // it was made.
        if (m_Device != nullptr)
        {
            // Takes the programs off the device before the shaders that own them are destroyed
            // below.
            m_Device->SetShadersThreadable(nullptr, nullptr);
            if (m_Vertices != nullptr)
                m_Device->DeleteBuffer(m_Vertices);
            if (m_Target != nullptr)
                m_Device->DestroyRenderSurface(&m_Target);
        }
        // The default is the error shader, which Pack put into m_Owned; it must be let go before
        // the loop destroys it.
        Shader::SetDefaultRuntimeShader(nullptr);
        // Newest first, so the error shader goes last. The test comes before the decrement, so the
        // unsigned index runs down to 0 and the loop ends without using a wrapped value.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        // The device goes last, since the releases above still need it.
        m_Gles.Destroy();
        m_Device = nullptr;
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    static std::string Source(const char* name)
    {
        // Needs ZERUZ_SOURCE_DIR to be set in the environment to the root of the source tree.
        return std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name;
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before Pack reads it.
        std::ofstream(m_Folder + "/" + name) << text;
    }

    // The packed description, read back as the GLES renderer reads it.
    Shader* Pack(const std::string& path)
    {
        // A packed shader belongs to the fixture from here on. A test that destroys one itself
        // must first take it out of m_Owned. Null is returned, and not stored, when packing fails.
        Shader* shader = PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }

    // Clears, applies the shader's first pass with the material (and the
    // keyword, when one is named) and draws the triangle.
    void Draw(Shader* shader, const GfxColor& clear, const char* keyword = nullptr)
    {
        m_Device->Clear(1, clear, 1, 0);
        ParsedShader* runtime = shader->GetShaderFormShader();
        // A failed check leaves only Draw, not the test that called it, and the target then shows
        // just the clear colour.
        ASSERT_NE(runtime, nullptr);
        ASSERT_FALSE(runtime->subShaders.empty());
        PassApplyContext context;
        context.globalProperties = &m_Global;
        // The context is new for each draw, so a keyword from an earlier call does not linger.
        if (keyword != nullptr)
            context.keywords.Enable(CreateShaderKeyword(keyword));
        // Worked out anew for each draw, because the tests change material values such as the
        // blend factors in between. The same key must go to PrepareStateKey first and then to
        // ApplyPass.
        const uint32_t key = ComputeStateKey(runtime->referencedProperties, &m_Material, &m_Global);
        runtime->PrepareStateKey(key, &m_Material, &m_Global);
        runtime->subShaders[0]->passes[0]->ApplyPass(key, &m_Material, context, shader, 0, nullptr, nullptr, nullptr);
        // 28 bytes is the stride of the 7-float vertex built in SetUp; there is no index buffer,
        // so the three vertices are taken in order.
        VertexStreamSource stream{m_Vertices, 28};
        DrawBuffersRange range = {};
        range.vertexCount = 3;
        m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    }
    // The pixel at each corner and the centre (all must agree).
    std::vector<uint32_t> Pixels()
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        GLint previous = 0;
        // The binding is kept and put back at the end, so that reading does not change the
        // framebuffer state the device left.
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name);
        std::vector<uint32_t> out;
        // The points are (0, 0), (31, 0), (0, 31), (31, 31) and (16, 16); a triangle that fell
        // short of a corner would leave the clear colour there.
        const std::pair<int, int> points[] = {{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1},
                                              {kSize / 2, kSize / 2}};
        for (const auto& p : points)
        {
            uint32_t pixel = 0;
            gl.glReadPixels(p.first, p.second, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
            out.push_back(pixel);
        }
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        return out;
    }
    // Red is in the lowest byte. The colour 51, 102, 153, 255 reads as 0xFF996633, and channel 2
    // is that shifted right by 16 and masked, 0x99 or 153.
    static int Channel(uint32_t pixel, int c) { return static_cast<int>((pixel >> (8 * c)) & 0xFF); }

    static constexpr int kSize = 32;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Error = nullptr;
    std::vector<Shader*> m_Owned;
    std::string m_Folder;
    RenderSurfaceBase* m_Target = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Decl = nullptr;
    ShaderPropertySheet m_Material{kMemShader};
    ShaderPropertySheet m_Global{kMemShader};
    MesaGfxDevice m_Gles;
};

TEST_F(GlesPass, PackedPassesDrawTheirColourTheirBlendAndTheErrorShader)
{
    Shader* colored = Pack(Source("Internal-Colored.shader"));
    ASSERT_NE(colored, nullptr);
    // An unsupported shader would be replaced by the error shader, and the colour checks would
    // then fail for a misleading reason.
    ASSERT_TRUE(colored->IsSupported());

    // Opaque: the colour property comes back exactly (0.2 is 51, 0.6 is 153).
    m_Material.SetVector(FastPropertyName("_Color"), ShaderVector4f{0.2f, 0.4f, 0.6f, 1.0f}, 0);
    // Factors 1 and 0 keep the source and drop the target, so the black clear does not mix into
    // the colour.
    m_Material.SetFloat(FastPropertyName("_SrcBlend"), 0, 1);
    m_Material.SetFloat(FastPropertyName("_DstBlend"), 0, 0);
    Draw(colored, GfxColor(0, 0, 0, 1));
    for (uint32_t p : Pixels())
    {
        EXPECT_EQ(Channel(p, 0), 51);
        EXPECT_EQ(Channel(p, 1), 102);
        EXPECT_EQ(Channel(p, 2), 153);
        EXPECT_EQ(Channel(p, 3), 255);
    }

    // Source alpha over one minus source alpha: half red over blue.
    m_Material.SetVector(FastPropertyName("_Color"), ShaderVector4f{1.0f, 0.0f, 0.0f, 0.5f}, 0);
    // Red comes to 1 * 0.5 + 0 * 0.5 and blue to 0 * 0.5 + 1 * 0.5. Both are 127.5 of 255, which
    // may round either way, hence the tolerance of 1.
    m_Material.SetFloat(FastPropertyName("_SrcBlend"), 0, 5);
    m_Material.SetFloat(FastPropertyName("_DstBlend"), 0, 10);
    Draw(colored, GfxColor(0, 0, 1, 1));
    for (uint32_t p : Pixels())
    {
        EXPECT_NEAR(Channel(p, 0), 128, 1);
        EXPECT_NEAR(Channel(p, 1), 0, 1);
        EXPECT_NEAR(Channel(p, 2), 128, 1);
    }

    // A variant this device cannot run (more textures than units): the
    // error shader's magenta is drawn instead.
    Write("Textured.shader", "Shader \"Test/Textured\"\nProperty _MainTex \"Tex\" Texture 2D white\nSubShader\n  Pass\n"
                             "    Keywords\n    Vertex Textured.vert\n    Fragment Textured.frag\nFallback \"\"\n");
    Write("Textured.vert", "#version 450\nlayout(location = 0) in vec4 in_POSITION0;\n"
                           "void main() { gl_Position = vec4(in_POSITION0.xyz, 1.0); }\n");
    Write("Textured.frag", "#version 450\nlayout(binding = 0) uniform sampler2D _MainTex;\n"
                           "layout(location = 0) out vec4 SV_Target0;\n"
                           "void main() { SV_Target0 = texture(_MainTex, vec2(0.5)); }\n");
    Shader* textured = Pack(m_Folder + "/Textured.shader");
    ASSERT_NE(textured, nullptr);
    // With no units at all, the single sampler of Textured.frag is already one too many. The
    // capture starts only after packing, so the message has to come from the draw.
    GetGraphicsCaps().maxTextureUnits = 0;
    OutputCapture capture;
    Draw(textured, GfxColor(0, 0, 0, 1));
    // From the top byte down this is alpha FF, blue FF, green 00 and red FF. Had nothing been
    // drawn, the clear would read 0xFF000000.
    for (uint32_t p : Pixels())
        EXPECT_EQ(p, 0xFFFF00FFu) << std::hex << p;
    EXPECT_NE(capture.console.find("exceeds the number of texture image units"), std::string::npos);
    EXPECT_EQ(m_Device->GetFunctionTable().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
// A shader destroyed while its program is the device's active one hands the
// program back: the device no longer takes a freed program for active.
TEST_F(GlesPass, ADestroyedShadersProgramIsNoLongerActive)
{
    Shader* colored = Pack(Source("Internal-Colored.shader"));
    ASSERT_NE(colored, nullptr);
    m_Material.SetVector(FastPropertyName("_Color"), ShaderVector4f{0.2f, 0.4f, 0.6f, 1.0f}, 0);
    Draw(colored, GfxColor(0, 0, 0, 1));
    // The program must be active at this point, or the check after the shader is destroyed would
    // prove nothing.
    ASSERT_TRUE(m_Device->IsShaderActive(1));
    // Taken out of the list first, so that TearDown does not destroy the same shader a second
    // time.
    m_Owned.erase(std::find(m_Owned.begin(), m_Owned.end(), colored));
    DestroySingleObject(colored);
    EXPECT_FALSE(m_Device->IsShaderActive(1));
    EXPECT_EQ(m_Device->GetFunctionTable().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each fog mode scales the colour by the share the fog leaves at the clip
// depth: the triangle at z 0.5 (identity view and projection), fog density
// 1 and a linear range from 0 to 1, the values the fog settings write:
// (d / sqrt(ln 2), d / ln 2, -1 / (end - start), end / (end - start)).
TEST_F(GlesPass, InternalColoredFadesByEachFogMode)
{
    Shader* colored = Pack(Source("Internal-Colored.shader"));
    ASSERT_NE(colored, nullptr);
    // White with blend factors 1 and 0 makes each colour channel 255 times the share that the fog
    // leaves.
    m_Material.SetVector(FastPropertyName("_Color"), ShaderVector4f{1.0f, 1.0f, 1.0f, 1.0f}, 0);
    m_Material.SetFloat(FastPropertyName("_SrcBlend"), 0, 1);
    m_Material.SetFloat(FastPropertyName("_DstBlend"), 0, 0);
    Matrix4x4f world;
    // The vertices have z 0, and this moves them to 0.5, the depth used for the expected shares.
    world.SetTranslate(Vector3f(0.0f, 0.0f, 0.5f));
    m_Device->SetWorldMatrix(world);
    const FastPropertyName params("zeruz_FogParams");
    ASSERT_TRUE(params.IsBuiltinVector());
    BuiltinValueStore& store = GetBuiltinValueStore();
    // A copy and not a reference, because the next line overwrites the stored vector.
    const ShaderVector4f before = store.GetVector(params.BuiltinIndex());
    store.GetVector(params.BuiltinIndex()) = ShaderVector4f{1.2011224f, 1.442695f, -1.0f, 1.0f};
    // Marks the store as changed after a direct write through the reference; the restore at the
    // end does the same.
    store.changed = 1;
    struct Case
    {
        const char* keyword;
        double share;
    };
    const double depth = 0.5;
    // At depth 0.5 the shares are 1, 0.5, about 0.607 and about 0.779, so the channels should read
    // about 255, 127.5, 154.7 and 198.6. The values lie far enough apart that a mix-up of modes
    // exceeds the tolerance of 1.
    for (const Case& c : {Case{nullptr, 1.0}, Case{"FOG_LINEAR", 1.0 - depth}, Case{"FOG_EXP", std::exp(-depth)},
                          Case{"FOG_EXP2", std::exp(-depth * depth)}})
    {
        SCOPED_TRACE(c.keyword != nullptr ? c.keyword : "no fog");
        Draw(colored, GfxColor(0, 0, 0, 1), c.keyword);
        for (uint32_t p : Pixels())
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(Channel(p, ch), 255.0 * c.share, 1.0) << ch;
    }
    // The store is shared beyond this fixture, so the old fog values go back for whatever runs
    // next.
    store.GetVector(params.BuiltinIndex()) = before;
    store.changed = 1;
}
}  // namespace glespasstest
