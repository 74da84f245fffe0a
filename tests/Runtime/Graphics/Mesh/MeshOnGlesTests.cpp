// Meshes uploaded into the GLES device on Mesa's software rasteriser, drawn
// through DrawBuffers from their draw buffers and submesh ranges, and read
// back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Modules/ImageConversion/ImageEncoders.h"
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/TransientGeometryBuffers.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "tools/databuilder/MeshAssets.h"

namespace
{
class MeshGlesEnvironment : public MeshTestEnvironment
{
public:
    void SetUp() override
    {
        MeshTestEnvironment::SetUp();
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
    }
};
[[maybe_unused]] testing::Environment* const s_MeshGlesEnvironment = testing::AddGlobalTestEnvironment(new MeshGlesEnvironment);

// The projection the shader bakes in: a turn about the view axis, a scale
// and a shift, orthographic.
constexpr float kMeshTurn = 0.5235988f;  // 30 degrees
constexpr float kMeshScale = 0.9f;
constexpr float kMeshShiftX = 0.1f, kMeshShiftY = -0.05f;
constexpr int kMeshTarget = 64;

void MeshProject(float x, float y, int& px, int& py)
{
    const float c = std::cos(kMeshTurn) * kMeshScale, s = std::sin(kMeshTurn) * kMeshScale;
    const float nx = c * x - s * y + kMeshShiftX, ny = s * x + c * y + kMeshShiftY;
    px = static_cast<int>(std::floor((nx + 1.0f) * 0.5f * kMeshTarget));
    py = static_cast<int>(std::floor((ny + 1.0f) * 0.5f * kMeshTarget));
}

std::string MeshProgramText()
{
    const float c = std::cos(kMeshTurn) * kMeshScale, s = std::sin(kMeshTurn) * kMeshScale;
    char text[1024];
    // The colour is the normal's size per axis, so a face seen head-on and
    // the one behind it agree.
    std::snprintf(text, sizeof(text), R"(
#ifdef VERTEX
#version 300 es
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec3 v_Color;
void main()
{
    mat2 m = mat2(%.9g, %.9g, %.9g, %.9g);
    gl_Position = vec4(m * in_POSITION0.xy + vec2(%.9g, %.9g), 0.0, 1.0);
    v_Color = abs(in_NORMAL0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
in vec3 v_Color;
out vec4 fragColor;
void main() { fragColor = vec4(v_Color, 1.0); }
#endif
)",
        double(c), double(s), double(-s), double(c), double(kMeshShiftX), double(kMeshShiftY));
    return text;
}

constexpr uint32_t MeshRgba(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
constexpr uint32_t kMeshBlue = MeshRgba(0, 0, 255, 255);
constexpr uint32_t kMeshClear = MeshRgba(255, 0, 0, 255);

class MeshOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.currentOnly = true}));
        m_Device = m_Gles.Device();

        const std::string code = MeshProgramText();
        GpuProgramCreationParams params;
        params.shaderName = "MeshColour";
        params.usedPropertyNames = &m_Used;
        m_Program = std::make_unique<GlslGpuProgramGLES>(m_Device->GetFunctionTable(), code.data(), code.size(), params);
        if (params.ownedParameters != nullptr)
            m_Table = *params.ownedParameters;
        ASSERT_TRUE(m_Program->IsSupported());

        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), kMeshTarget, kMeshTarget, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kMeshTarget, kMeshTarget});
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
    }
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
        if (m_Device != nullptr)
        {
            m_Device->DestroyRenderSurface(&m_Target);
            m_Program.reset();
            // The declarations the mesh formats cached belong to this device.
            GetMeshVertexFormatManager().ClearCachedDeclarations();
        }
        m_Gles.Destroy();
        // The frames of failed tests stay for inspection.
        if (!HasFailure())
            for (const std::string& f : m_Frames)
                std::remove(f.c_str());
    }

    Mesh* Cube(const char* name)
    {
        Mesh* mesh = NewTestMesh(name);
        m_Meshes.push_back(mesh);
        std::string error;
        EXPECT_TRUE(ApplyMeshField(*mesh, "primitive", {"cube"}, error)) << error;
        return mesh;
    }

    // Clears, draws one submesh of the mesh and keeps the frame.
    void Draw(Mesh& mesh, uint32_t subMesh, const char* frame)
    {
        mesh.UploadToDevice();
        m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
        ActivateProgram();

        MeshRenderingData record;
        MeshRenderingData::Init(record, mesh, nullptr, nullptr, nullptr);
        MeshDrawBuffers draw;
        DrawBuffersRange range;
        ASSERT_TRUE(Mesh::GetSubMeshDrawRange(draw, range, *m_Device, record, m_Program->channelMask, subMesh, 0));
        m_Device->DrawBuffers(draw.indexBuffer, mesh.GetIndexFormat(), draw.streams, static_cast<int>(draw.streamCount), &range, 1,
            draw.vertexDecl);
        MeshRenderingData::Release(record);
        ReadFrame(frame);
    }
    void ActivateProgram()
    {
        m_Packed.clear();
        m_Table.PackValues(&m_Empty, nullptr, m_Packed, 0, nullptr, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        programs[1] = m_Program.get();
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &m_Table;
        parameters.blocks[1] = m_Packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(m_Packed.size());
        m_Device->SetShadersThreadable(programs, &parameters);
    }
    void ReadFrame(const char* frame)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name);
        m_Pixels.assign(kMeshTarget * kMeshTarget, 0);
        gl.glReadPixels(0, 0, kMeshTarget, kMeshTarget, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        std::vector<uint8_t> png;
        ASSERT_TRUE(WritePngImage(reinterpret_cast<const uint8_t*>(m_Pixels.data()), kMeshTarget, kMeshTarget, kMeshTarget * 4, 4, png));
        const char* dir = std::getenv("TMPDIR");
        const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/" + frame + ".png";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        m_Frames.push_back(path);
    }
    uint32_t At(float x, float y) const
    {
        int px = 0, py = 0;
        MeshProject(x, y, px, py);
        return m_Pixels[size_t(py) * kMeshTarget + size_t(px)];
    }
    // Points well inside the face [-0.5, 0.5]^2 and well outside it.
    void ExpectSquare(const char* what)
    {
        const float inside[][2] = {{0, 0}, {0.4f, 0.4f}, {-0.4f, 0.4f}, {0.4f, -0.4f}, {-0.4f, -0.4f}};
        const float outside[][2] = {{0.62f, 0}, {-0.62f, 0}, {0, 0.62f}, {0, -0.62f}, {0.6f, 0.6f}};
        for (const auto& p : inside)
            EXPECT_EQ(At(p[0], p[1]), kMeshBlue) << what << " inside at " << p[0] << ", " << p[1];
        for (const auto& p : outside)
            EXPECT_EQ(At(p[0], p[1]), kMeshClear) << what << " outside at " << p[0] << ", " << p[1];
    }

    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    GpuProgramParameterTable m_Table;
    UsedPropertyNames m_Used;
    dynamic_array<uint8_t> m_Packed;
    ShaderPropertySheet m_Empty{kMemShader};
    RenderSurfaceBase* m_Target = nullptr;
    std::vector<Mesh*> m_Meshes;
    std::vector<uint32_t> m_Pixels;
    std::vector<std::string> m_Frames;
};

TEST_F(MeshOnGles, CubeDrawsItsProjectedFace)
{
    Mesh* cube = Cube("Cube16");
    Draw(*cube, 0, "mesh_cube16");
    ExpectSquare("16-bit cube");

    // The format change drops the indices: they are set again as 32-bit.
    Mesh* wide = Cube("Cube32");
    dynamic_array<uint32_t> tris;
    wide->GetTriangles(tris, 0);
    wide->SetIndexFormat(kMeshIndexFormat32);
    ASSERT_TRUE(wide->SetIndices(tris.data(), static_cast<uint32_t>(tris.size()), 0, kPrimitiveTriangles, 0));
    ASSERT_EQ(wide->GetIndexFormat(), kMeshIndexFormat32);
    Draw(*wide, 0, "mesh_cube32");
    ExpectSquare("32-bit cube");
}

// The face of the cube nearest the viewer (+z) as one quad submesh, drawn
// from its triangle copy (no tessellation stage here), and as one strip
// submesh, which the device draws as it is.
TEST_F(MeshOnGles, QuadAndStripSubmeshesCoverTheFace)
{
    Mesh* mesh = Cube("Faces");
    // The face whose vertices all have z = +0.5.
    std::vector<Vector3f> p(mesh->GetVertexCount());
    mesh->GetVertices(p.data());
    uint32_t first = 0;
    while (first + 3 < p.size() && !(p[first].z > 0.4f && p[first + 1].z > 0.4f && p[first + 2].z > 0.4f && p[first + 3].z > 0.4f))
        first += 4;
    ASSERT_LT(first + 3, p.size());
    mesh->SetSubMeshCount(2);
    const uint32_t quad[4] = {first, first + 1, first + 2, first + 3};
    // The corners run around the face; the strip crosses it corner 1, 0, 2, 3.
    const uint32_t strip[4] = {first + 1, first, first + 2, first + 3};
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveQuads, 0));
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, 0));
    Draw(*mesh, 0, "mesh_quads");
    ExpectSquare("quad submesh");
    Draw(*mesh, 1, "mesh_strip");
    ExpectSquare("strip submesh");
}
}  // namespace

namespace
{
// A chunk of the dynamic vertex buffer over the GLES device: one triangle of
// positions and normals covering the lower left half of the face.
TEST_F(MeshOnGles, DynamicChunkShowsItsTriangle)
{
    GfxBufferDynamicVBO vbo(*m_Device);
    void* v = nullptr;
    void* i = nullptr;
    ASSERT_TRUE(vbo.GetChunk(24, 3, 2, 3, 0, &v, &i));
    const float vertices[18] = {-0.5f, -0.5f, 0, 0, 0, 1, 0.5f, -0.5f, 0, 0, 0, 1, -0.5f, 0.5f, 0, 0, 0, 1};
    const uint16_t indices[3] = {0, 1, 2};
    std::memcpy(v, vertices, sizeof(vertices));
    std::memcpy(i, indices, sizeof(indices));
    vbo.ReleaseChunk(3, 3);
    VertexChannelsInfo channels;
    channels.channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    ActivateProgram();
    vbo.DrawChunk(m_Device->GetVertexDeclaration(channels));
    vbo.ReleaseBuffers();
    ReadFrame("mesh_dynamic_chunk");
    EXPECT_EQ(At(-0.3f, -0.3f), kMeshBlue);
    EXPECT_EQ(At(0.2f, -0.4f), kMeshBlue);
    EXPECT_EQ(At(0.3f, 0.3f), kMeshClear);
    EXPECT_EQ(At(-0.62f, 0), kMeshClear);
}

// The GLES device appends transient geometry: two chunks of one frame lie
// one after the other in the same buffer, and writing the second leaves the
// first, already drawn, as it was.  Each covers one half of the face.
TEST_F(MeshOnGles, DynamicChunksOfOneFrameShareTheirBuffer)
{
    EXPECT_EQ(ChooseTransientReservationMode(MesaGfxDevice::kRenderer), int(kTransientModeAppend));
    const int mode = GetTransientReservationMode();
    SetTransientReservationMode(kTransientModeAppend);
    GfxBufferDynamicVBO vbo(*m_Device);
    VertexChannelsInfo channels;
    channels.channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    ActivateProgram();
    const float halves[2][18] = {{-0.5f, -0.5f, 0, 0, 0, 1, 0.5f, -0.5f, 0, 0, 0, 1, -0.5f, 0.5f, 0, 0, 0, 1},
                                 {0.5f, -0.5f, 0, 0, 0, 1, 0.5f, 0.5f, 0, 0, 0, 1, -0.5f, 0.5f, 0, 0, 0, 1}};
    const uint16_t indices[3] = {0, 1, 2};
    GfxBuffer* buffers[2] = {};
    uint64_t offsets[2] = {};
    for (int c = 0; c < 2; ++c)
    {
        void* v = nullptr;
        void* i = nullptr;
        ASSERT_TRUE(vbo.GetChunk(24, 3, 2, 3, 0, &v, &i));
        std::memcpy(v, halves[c], sizeof(halves[c]));
        std::memcpy(i, indices, sizeof(indices));
        vbo.ReleaseChunk(3, 3);
        buffers[c] = ResolveTransientHandle(GfxBufferHandle{nullptr, 0, kTransientVertices});
        offsets[c] = GetTransientGeometryBuffers().vertexStart;
        vbo.DrawChunk(m_Device->GetVertexDeclaration(channels));
    }
    EXPECT_EQ(buffers[0], buffers[1]);
    EXPECT_EQ(offsets[1], offsets[0] + sizeof(halves[0]));
    vbo.ReleaseBuffers();
    SetTransientReservationMode(mode);
    ReadFrame("mesh_dynamic_chunks");
    ExpectSquare("two chunks");
}
}  // namespace

namespace
{
// The graphics helpers' clear on the same target: the whole target through
// the device, then a half-size viewport through a scissor that is put back.
TEST_F(MeshOnGles, HelperClearsTheViewportOnly)
{
    PassApplyContext context;
    m_Device->SetViewport(RectInt{0, 0, kMeshTarget, kMeshTarget});
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, context);
    m_Device->SetViewport(RectInt{0, 0, kMeshTarget / 2, kMeshTarget});
    GraphicsHelper::Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0, context);
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    ReadFrame("helper_clear");
    const uint32_t green = MeshRgba(0, 255, 0, 255);
    for (int y : {2, kMeshTarget / 2, kMeshTarget - 3})
    {
        EXPECT_EQ(m_Pixels[size_t(y) * kMeshTarget + 2], kMeshBlue) << y;
        EXPECT_EQ(m_Pixels[size_t(y) * kMeshTarget + kMeshTarget / 2 - 2], kMeshBlue) << y;
        EXPECT_EQ(m_Pixels[size_t(y) * kMeshTarget + kMeshTarget / 2 + 1], green) << y;
        EXPECT_EQ(m_Pixels[size_t(y) * kMeshTarget + kMeshTarget - 1], green) << y;
    }
}
}  // namespace

namespace
{
// Fifty turned, scaled and moved cubes combined into one mesh and drawn
// once give the same frame as the same cubes drawn one by one in the same
// order; the separate cubes are transformed here, apart from the combiner.
TEST_F(MeshOnGles, CombinedCubesMatchCubesDrawnOneByOne)
{
    Mesh* cube = Cube("Cube");
    const uint32_t n = cube->GetVertexCount();
    std::vector<Vector3f> positions(n), normals(n);
    cube->GetVertices(positions.data());
    StrideIterator<Vector3f> sourceNormals = cube->GetChannelBegin<Vector3f>(kVertexChannelNormal, kVertexFormatFloat, 3);
    ASSERT_TRUE(sourceNormals);
    for (uint32_t v = 0; v < n; ++v)
        normals[v] = sourceNormals[v];

    constexpr int kCubes = 50;
    std::vector<CombineInstance> records(kCubes);
    std::vector<Mesh*> separate;
    for (int i = 0; i < kCubes; ++i)
    {
        Matrix3x3f turn;
        turn.SetAxisAngle(Normalize(Vector3f(1.0f, float(i % 3), float(i % 5) + 0.5f)), 0.37f * float(i));
        // Powers of two, so dividing out the scale is exact.
        const float scale = i % 2 == 0 ? 0.125f : 0.25f;
        Matrix4x4f m;
        m.SetIdentity();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m.Get(r, c) = turn.Get(r, c) * scale;
        m.Get(0, 3) = -0.8f + 0.16f * float(i % 10) + 0.01f * float(i / 10);
        m.Get(1, 3) = -0.7f + 0.3f * float(i / 10);
        m.Get(2, 3) = 0.1f * float(i % 4);
        records[size_t(i)].mesh = cube;
        records[size_t(i)].transform = m;

        Mesh* own = Cube("Separate");
        std::vector<Vector3f> p(n), q(n);
        for (uint32_t v = 0; v < n; ++v)
        {
            p[v] = m.MultiplyPoint3(positions[v]);
            q[v] = turn.MultiplyVector3(normals[v]);
        }
        own->SetVertices(p.data(), n);
        own->SetNormals(q.data(), n);
        separate.push_back(own);
    }

    auto drawAll = [&](const std::vector<Mesh*>& meshes, const char* frame) {
        m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
        ActivateProgram();
        for (Mesh* mesh : meshes)
        {
            mesh->UploadToDevice();
            MeshRenderingData record;
            MeshRenderingData::Init(record, *mesh, nullptr, nullptr, nullptr);
            MeshDrawBuffers draw;
            DrawBuffersRange range;
            ASSERT_TRUE(Mesh::GetSubMeshDrawRange(draw, range, *m_Device, record, m_Program->channelMask, 0, 0));
            m_Device->DrawBuffers(draw.indexBuffer, mesh->GetIndexFormat(), draw.streams, static_cast<int>(draw.streamCount), &range, 1,
                draw.vertexDecl);
            MeshRenderingData::Release(record);
        }
        ReadFrame(frame);
    };
    drawAll(separate, "mesh_cubes_separate");
    const std::vector<uint32_t> expected = m_Pixels;

    Mesh* combined = NewTestMesh("Combined");
    m_Meshes.push_back(combined);
    CombineMeshes(records.data(), records.size(), *combined, true, true);
    ASSERT_EQ(combined->GetVertexCount(), n * kCubes);
    drawAll({combined}, "mesh_cubes_combined");

    size_t covered = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        covered += expected[i] != kMeshClear ? 1 : 0;
        // Colours are |normal| per axis; both ways may round one step apart.
        for (int c = 0; c < 4; ++c)
        {
            const int a = int((expected[i] >> (8 * c)) & 0xFF), b = int((m_Pixels[i] >> (8 * c)) & 0xFF);
            ASSERT_LE(std::abs(a - b), 1) << "pixel " << i % kMeshTarget << ", " << i / kMeshTarget << " channel " << c;
        }
    }
    // The cubes cover a good part of the target, so the frames say something.
    EXPECT_GT(covered, expected.size() / 8);
}
}  // namespace
