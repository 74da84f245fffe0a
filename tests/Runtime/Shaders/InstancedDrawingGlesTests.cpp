// Instanced draws from a property sheet on the GLES device over Mesa's
// software rasteriser: each instance's matrix and colour reach the
// instancing block and come back as pixels.
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/InstancedDrawing.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace instancedglestest
{
// Wraps the whole run, not each test: the static initialisers run before the first fixture is set
// up and the cleanups after the last one is torn down.
class InstancedGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override { ExecuteStaticInitializers(); }
    void TearDown() override { ExecuteStaticCleanups(); }
};
// Registered while globals are constructed, before the tests start. The framework takes ownership
// of the environment, so nothing here deletes it.
const testing::Environment* const kInstancedGlesEnvironment = testing::AddGlobalTestEnvironment(new InstancedGlesEnvironment);

// Each instance placed by its own matrix and coloured by its own value;
// @SIZE@ is the block's array size.
const char kInstancedColorProgram[] = R"(
#ifdef VERTEX
#version 300 es
@PREAMBLE@
in vec4 in_POSITION0;
struct PropsArray_t { mat4 zeruz_ObjectToWorldArray; vec4 _Color; };
layout(std140) uniform ZeruzInstancing_Props { PropsArray_t PropsArray[@SIZE@]; };
flat out vec4 v_Color;
void main()
{
    gl_Position = PropsArray[gl_InstanceID].zeruz_ObjectToWorldArray * in_POSITION0;
    v_Color = PropsArray[gl_InstanceID]._Color;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
flat in vec4 v_Color;
out vec4 c;
void main() { c = v_Color; }
#endif
)";

std::string InstancedColorProgram(const std::string& preamble, const std::string& size)
{
    std::string code = kInstancedColorProgram;
    // The 6 here and the 10 below are the lengths of the two markers and must change with them.
    // Each marker occurs once in the source.
    code.replace(code.find("@SIZE@"), 6, size);
    // The preamble lands after the #version line, as GLSL lets no define come before that
    // directive.
    code.replace(code.find("@PREAMBLE@"), 10, preamble);
    return code;
}

// Red sits in the lowest byte, the order in which GL_RGBA bytes read into a uint32_t appear on a
// little-endian machine. Each argument must be within 0 to 255, or it spills into the next
// channel.
constexpr uint32_t Rgba(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

class InstancedGles : public testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        // If creation fails, SetUp stops here with m_Device still null, and TearDown relies on
        // that.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.recordCreation = true}));
        m_Device = m_Gles.Device();
        // The instancing capabilities are derived values, so they are refreshed whenever the
        // device or the shader capability flags change.
        GetInstancingCaps().Update();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The program is unbound before it is destroyed below, so the device never holds a
            // pointer to a dead one.
            m_Device->SetShadersThreadable(nullptr, nullptr);
            for (GfxBuffer* b : {m_Vertices, m_Indices})
                if (b != nullptr)
                    m_Device->DeleteBuffer(b);
            if (m_Target != nullptr)
                m_Device->DestroyRenderSurface(&m_Target);
        }
        // The program was made with this device's GL function table, so it is released while the
        // device still exists.
        m_Program.reset();
        m_Gles.Destroy();
        m_Device = nullptr;
        // Refreshed once more so that later tests do not see the limits of the destroyed device.
        GetInstancingCaps().Update();
    }

    GlesFunctionTable& Gl() { return m_Device->GetFunctionTable(); }

    // Creates and fills a buffer that the caller must store in m_Vertices or m_Indices, the two
    // that TearDown deletes. Target 1 is used for vertices and 2 for indices.
    GfxBuffer* Buffer(uint32_t target, const void* data, size_t size, uint32_t stride)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.stride = stride;
        GfxBuffer* b = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(b, data, size);
        return b;
    }

    // Reads one pixel of m_Target, with x and y counted from the lower left corner as GL does.
    uint32_t Pixel(int x, int y)
    {
        const GLuint fb = m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name;
        // The read binding is saved and put back because this goes around the device, which would
        // otherwise not know that the binding had changed.
        GLint previous = 0;
        Gl().glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        Gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        uint32_t pixel = 0;
        // One pixel of four unsigned bytes fills the uint32_t exactly.
        Gl().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        Gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        return pixel;
    }

    // Draws three instances of one quad from a sheet and reads each back.
    void DrawThreeAndReadBack(const std::string& code, bool runtimeSized)
    {
        GpuProgramCreationParams params;
        params.shaderName = "Instanced";
        m_Program = std::make_unique<GlslGpuProgramGLES>(Gl(), code.data(), code.size(), params);
        ASSERT_TRUE(m_Program->IsSupported());
        ASSERT_NE(params.ownedParameters, nullptr);
        // Copied into the fixture because the layout, the packed values and the bound stage all
        // refer to the table by address, and params ends with this function.
        m_Table = *params.ownedParameters;

        // Index 1 is the vertex stage, where the instancing block is declared.
        const GpuProgramParameterTable* tables[6] = {nullptr, &m_Table, nullptr, nullptr, nullptr, nullptr};
        InstancingLayout layout;
        layout.Build(tables);
        // All three instances have to fit in one batch, including in the block whose define says
        // 2.
        ASSERT_GE(layout.maxInstanceCount, 3u);
        ASSERT_NE(layout.maxInstanceCount, 0xFFFFFFFFu);
        // One entry for the matrix and one for the colour.
        ASSERT_EQ(layout.entries.size(), 2u);
        EXPECT_EQ(layout.useConstantBuffers, runtimeSized);

        // The target cleared to black and the program active.
        m_Device->Clear(1, GfxColor(0, 0, 0, 1), 1, 0);
        dynamic_array<uint8_t> packed;
        // An empty sheet supplies no values, so the block is packed for binding without any
        // material behind it.
        const ShaderPropertySheet empty(kMemShader);
        m_Table.PackValues(&empty, nullptr, packed, 0, nullptr, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        // Both stages live in one GL program, which goes into the vertex slot alone.
        programs[1] = m_Program.get();
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &m_Table;
        parameters.blocks[1] = packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(packed.size());
        m_Device->SetShadersThreadable(programs, &parameters);

        // Instances moved to x -0.6, 0 and 0.6, in colours 8 bits hold exactly.
        Matrix4x4f worlds[3];
        const float offsets[3] = {-0.6f, 0.0f, 0.6f};
        for (int i = 0; i < 3; ++i)
        {
            worlds[i].SetIdentity();
            // Row 0, column 3 is the x translation. There is no camera in the shader, so the
            // offsets are directly in clip space.
            worlds[i].Get(0, 3) = offsets[i];
        }
        // 0.2 × 255 = 51 and 0.6 × 255 = 153, whole numbers, so the comparisons below need no
        // tolerance.
        const ShaderVector4f colours[3] = {{1, 0, 0, 1}, {0, 1, 0.2f, 1}, {0.2f, 0.6f, 1, 1}};
        ShaderPropertySheet* instances = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
        // The array names must match the members of the shader's struct, since that is how each
        // entry finds its values.
        instances->SetArray(FastPropertyName("zeruz_ObjectToWorldArray"), kShaderPropMatrix, worlds, 3);
        instances->SetArray(FastPropertyName("_Color"), kShaderPropVector, colours, 3);
        DrawInstancedFromSheet(*m_Device, layout, *instances, nullptr, nullptr, nullptr, 0, m_Mesh, 0);
        instances->Release();

        // Quad centres at pixels 12.8, 32 and 51.2 across; black between.
        EXPECT_EQ(Pixel(12, 32), Rgba(255, 0, 0, 255));
        EXPECT_EQ(Pixel(32, 32), Rgba(0, 255, 51, 255));
        EXPECT_EQ(Pixel(51, 32), Rgba(51, 153, 255, 255));
        EXPECT_EQ(Pixel(22, 32), Rgba(0, 0, 0, 255));
        EXPECT_EQ(Pixel(42, 32), Rgba(0, 0, 0, 255));
        // GL keeps errors until they are asked for, so this catches one from any call since the
        // last query.
        EXPECT_EQ(Gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The bound parameters point at locals of this function, and the next run replaces
        // m_Program, so nothing may stay bound on return.
        m_Device->SetShadersThreadable(nullptr, nullptr);
    }

    // A 64-pixel target and one quad a fifth of it wide around the origin.
    void MakeTargetAndQuad()
    {
        // Must run before DrawThreeAndReadBack, which clears and draws into whatever target,
        // states and mesh are set here.
        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), kSize, kSize, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        GfxRasterState noCull;
        // Without culling the result does not depend on the winding of the quad's triangles.
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
        // From -0.2 to 0.2 is 0.4 of clip space's width of 2. Three floats per vertex give the
        // stride of 12 bytes set below.
        const float quad[] = {-0.2f, -0.2f, 0, 0.2f, -0.2f, 0, -0.2f, 0.2f, 0, 0.2f, 0.2f, 0};
        const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        m_Vertices = Buffer(1, quad, sizeof(quad), 0);
        m_Indices = Buffer(2, indices, sizeof(indices), 2);
        VertexChannelsInfo channels = {};
        // Only three components are supplied; GL fills the w of the shader's vec4 with 1, which
        // the matrix needs for its translation to take effect.
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        m_Mesh.vertexBuffer = m_Vertices;
        m_Mesh.indexBuffer = m_Indices;
        m_Mesh.vertexStride = 12;
        m_Mesh.declaration = m_Device->GetVertexDeclaration(channels);
        m_Mesh.subMeshes.resize(1);
        m_Mesh.subMeshes[0].indexCount = 6;
        m_Mesh.subMeshes[0].vertexCount = 4;
    }

    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    GpuProgramParameterTable m_Table;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    RenderSurfaceBase* m_Target = nullptr;
    RenderNodeMesh m_Mesh;
};

// A block of fixed size, and one sized at run time that the device binds
// for a rounded instance count.
TEST_F(InstancedGles, ThreeInstancesFromASheetReadBackTheirColours)
{
    // The flag is set before the update, since run-time sizing is derived from it, and the
    // assertion makes sure that the second half really tests that path.
    GetGraphicsCaps().shaderCapsFlags |= kShaderCapsInstancing;
    GetInstancingCaps().Update();
    ASSERT_NE(GetInstancingCapsFlags() & kInstancingRuntimeSizedBuffers, 0);
    MakeTargetAndQuad();
    {
        SCOPED_TRACE("fixed size");
        // The block holds exactly the three instances drawn. A failed assertion in the helper ends
        // only the helper, so the second half still runs.
        DrawThreeAndReadBack(InstancedColorProgram("", "3"), false);
    }
    {
        SCOPED_TRACE("sized at run time");
        // The define gives a size of 2 while three instances are drawn, so the third quad can take
        // its colour properly only if the size is replaced when the program is built. The trailing
        // comment line in the preamble carries the name once more.
        DrawThreeAndReadBack(InstancedColorProgram("#define ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE 2\n"
                                                   "// ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE",
                                 "ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE"),
            true);
    }
}
}  // namespace instancedglestest
