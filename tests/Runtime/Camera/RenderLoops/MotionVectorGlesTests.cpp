// The camera's motion-vector texture on the GLES device over Mesa's
// software rasteriser: a camera asking for depth and motion vectors draws
// quads of a depth-casting unlit shader and of the lit shader (which has a
// motion-vector pass of its own); the texture is read back where the quads
// and the background project, against the motion computed here from the
// previous and current view-projection and world matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"

namespace
{
constexpr int kSize = 64;
constexpr uint32_t kModeShift = 10;

// The pixels a test reads of the motion texture, taken by a command buffer
// at the camera event after it (before the sky), while the camera holds it.
struct MotionCapture
{
    GfxDeviceGLES* device = nullptr;
    Camera* camera = nullptr;
    std::vector<std::pair<int, int>> wanted;
    std::vector<std::array<float, 2>> got;
    bool hadTexture = false;
};
MotionCapture& Capture()
{
    static MotionCapture c;
    return c;
}
void CaptureMotion(int, void*)
{
    MotionCapture& c = Capture();
    RenderTexture* motion = c.camera != nullptr ? GetCameraMotionVectorsTexture(*c.camera) : nullptr;
    c.hadTexture = motion != nullptr;
    c.got.clear();
    if (motion == nullptr || c.device == nullptr)
        return;
    for (const auto& p : c.wanted)
    {
        float v[4] = {};
        ReadRenderLoopTestPixelFloat(*c.device, *motion, p.first, p.second, v);
        c.got.push_back({v[0], v[1]});
    }
}

// A quad over (-0.5, -0.5) to (0.5, 0.5) in the xy plane.
struct TestQuad
{
    RenderNodeMesh mesh;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

class MotionVectorsOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.jobWorkers = 2}));
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        char folder[] = "/tmp/zeruz-motion-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        Shader* error = Pack(DataShaderPath("Internal-ErrorShader.shader"));
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        m_Motion = Pack(DataShaderPath("Internal-MotionVectors.shader"));
        m_Lambert = Pack(DataShaderPath("Lambert.shader"));
        m_Caster = PackCaster();
        ASSERT_TRUE(m_Motion && m_Lambert && m_Caster);
        SetRenderLoopTestBuiltinShader(5, m_Motion->GetInstanceID(), 1);
        InstallCameraDepthTextures();
        InstallMotionVectorRenderLoop();
        MakeQuad();
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        m_Camera = MakeRenderLoopTestCamera(kSize);
        Capture() = MotionCapture();
        Capture().device = m_Device;
        Capture().camera = m_Camera.camera;
        InstallCameraCommandBufferHooks();
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddIssuePluginEvent(&CaptureMotion, 0);
        AddCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
        b->Release();
    }
    void TearDown() override
    {
        if (m_Camera.camera != nullptr)
        {
            ReleaseCameraCommandBuffers(m_Camera.camera->GetInstanceID());
            ReleaseCameraMotionVectorsTexture(*m_Camera.camera);
        }
        Camera::SetCommandBufferHooks(nullptr, nullptr);
        Capture() = MotionCapture();
        DestroyRenderLoopTestCamera(m_Camera);
        if (m_Data != nullptr)
            m_Data->Release();
        SetRenderLoopMotionVectors(nullptr);
        CleanupMotionVectorRenderLoop();
        CleanupCombineDepthNormals();
        ResetRenderLoopTestGraphicsSettings();
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
            if (m_Quad.mesh.vertexBuffer != nullptr)
                m_Device->DeleteBuffer(m_Quad.mesh.vertexBuffer);
            if (m_Quad.mesh.indexBuffer != nullptr)
                m_Device->DeleteBuffer(m_Quad.mesh.indexBuffer);
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        m_Gles.Destroy();
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    Shader* Pack(const std::string& path)
    {
        Shader* shader = PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // The unlit colour programs drawn always, and as depth casters from
    // both sides: no motion-vector pass of its own.
    Shader* PackCaster()
    {
        for (const char* file : {"Unlit-Color.vert", "Unlit-Color.frag"})
        {
            std::ifstream in(DataShaderPath(file));
            std::ofstream(m_Folder + "/" + file) << in.rdbuf();
        }
        const std::string path = m_Folder + "/Caster.shader";
        std::ofstream(path) << "Shader \"Test/Caster\"\nProperty _Color \"Color\" Color 1 1 1 1\nSubShader\n"
                               "  Pass\n    Tag LIGHTMODE ALWAYS\n    Vertex Unlit-Color.vert\n    Fragment Unlit-Color.frag\n"
                               "  Pass\n    Tag LIGHTMODE SHADOWCASTER\n    State zTest 4\n    State zWrite 1\n    State culling 0\n"
                               "    Vertex Unlit-Color.vert\n    Fragment Unlit-Color.frag\nFallback \"\"\n";
        return Pack(path);
    }
    void MakeQuad()
    {
        // Wound to face a camera looking along +z, with normals towards it.
        const float v[] = {-0.5f, -0.5f, 0, 0, 0, -1, 0.5f, -0.5f, 0, 0, 0, -1, 0.5f, 0.5f, 0, 0, 0, -1, -0.5f, 0.5f, 0, 0, 0, -1};
        const uint16_t i[] = {0, 2, 1, 0, 3, 2};
        RenderNodeMesh& mesh = m_Quad.mesh;
        m_Quad.vertices.assign(reinterpret_cast<const uint8_t*>(v), reinterpret_cast<const uint8_t*>(v) + sizeof(v));
        m_Quad.indices.assign(i, i + 6);
        mesh.channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        mesh.channels.channels[1] = ChannelInfo{0, 12, 0, 3};
        mesh.vertexStride = 24;
        mesh.vertexCount = 4;
        mesh.vertices = m_Quad.vertices.data();
        mesh.indices = m_Quad.indices.data();
        GfxBufferDesc desc;
        desc.size = sizeof(v);
        mesh.vertexBuffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(mesh.vertexBuffer, v, sizeof(v));
        desc.size = sizeof(i);
        desc.target = kGfxBufferTargetIndex;
        mesh.indexBuffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(mesh.indexBuffer, i, sizeof(i));
        mesh.declaration = m_Device->GetVertexDeclaration(mesh.channels);
        MeshSubMeshRecord s;
        s.indexCount = 6;
        s.vertexCount = 4;
        mesh.subMeshes.push_back(s);
    }
    static Matrix4x4f Placed(const Vector3f& p, float size)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = size;
        m.Get(0, 3) = p.x;
        m.Get(1, 3) = p.y;
        m.Get(2, 3) = p.z;
        return m;
    }
    // A quad of the shader at p, in motion-vector mode `mode`; one that
    // moved was at `from` before this frame's update.
    uint32_t AddQuad(Shader* shader, const Vector3f& p, float size, int mode, const Vector3f* from = nullptr)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Owned.push_back(material);
        RenderNode node;
        node.worldMatrix = Placed(p, size);
        node.prevWorldMatrix = Placed(from != nullptr ? *from : p, size);
        node.prevMatrixFrame = from != nullptr ? GetRendererUpdateManager().GetPassNumber() : -1;
        node.flags = static_cast<uint32_t>(mode) << kModeShift;
        node.worldAABB = AABB{p, Vector3f(size * 0.5f, size * 0.5f, 0)};
        node.mesh = &m_Quad.mesh;
        node.draw = &DrawRenderNodeMesh;
        node.drawBatch = &DrawMeshRenderNodeBatch;
        m_Materials.push_back(RenderNodeMaterial{material->AcquireSharedMaterialData(), -1});
        node.materials = &m_Materials.back();
        node.materialCount = 1;
        m_Data->nodes.nodes.push_back(node);
        ++m_Data->nodes.preparedCount;
        return static_cast<uint32_t>(m_Data->nodes.nodes.size() - 1);
    }
    void Render()
    {
        CullResults results;
        results.culled = true;
        results.renderingPath = 1;
        m_Data->AddRef();
        results.sharedData = m_Data;
        m_Camera.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }
    void MoveCamera(const Vector3f& p) { m_Camera.go->QueryComponent<Transform>()->SetLocalPosition(p); }
    Matrix4x4f ViewProjection() const
    {
        Matrix4x4f m = m_Camera.camera->GetProjectionMatrix();
        m *= m_Camera.camera->GetWorldToCameraMatrix();
        return m;
    }
    // Where the camera sees the world point: pixel (x, y) of the target.
    void PixelOf(const Vector3f& world, int& x, int& y) const
    {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(world);
        x = static_cast<int>(std::floor(s.x));
        y = static_cast<int>(std::floor(s.y));
    }
    // The point seen at the centre of pixel (x, y) on the plane z = planeZ.
    Vector3f WorldAtPixel(int x, int y, float planeZ) const
    {
        const Vector3f camera = m_Camera.go->QueryComponent<Transform>()->GetPosition();
        return m_Camera.camera->ScreenToWorldPoint(Vector3f(x + 0.5f, y + 0.5f, planeZ - camera.z));
    }
    static void Ndc(const Matrix4x4f& vp, const Vector3f& p, float out[2])
    {
        const float v[4] = {p.x, p.y, p.z, 1.0f};
        float c[4] = {};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                c[r] += vp.Get(r, k) * v[k];
        out[0] = c[0] / c[3];
        out[1] = c[1] / c[3];
    }
    // (current - previous) * 0.5 of a point seen through both matrices.
    static void ExpectedMotion(const Matrix4x4f& previousVP, const Vector3f& previous, const Matrix4x4f& currentVP, const Vector3f& current,
                               float out[2])
    {
        float a[2], b[2];
        Ndc(currentVP, current, a);
        Ndc(previousVP, previous, b);
        out[0] = (a[0] - b[0]) * 0.5f;
        out[1] = (a[1] - b[1]) * 0.5f;
    }
    // The next render reads these pixels of its motion texture.
    static void WantPixels(const std::vector<std::pair<int, int>>& pixels) { Capture().wanted = pixels; }
    // The motion the last render wrote at the i-th wanted pixel.
    static void ExpectMotionAt(size_t i, const float expected[2], const char* what)
    {
        const MotionCapture& c = Capture();
        ASSERT_TRUE(c.hadTexture) << "no motion texture during the render";
        ASSERT_LT(i, c.got.size());
        // Half a texel of the motion texture.
        const float tolerance = 0.5f / kSize;
        const auto& p = c.wanted[i];
        EXPECT_NEAR(c.got[i][0], expected[0], tolerance) << what << " at " << p.first << ", " << p.second;
        EXPECT_NEAR(c.got[i][1], expected[1], tolerance) << what << " at " << p.first << ", " << p.second;
    }

    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Motion = nullptr;
    Shader* m_Lambert = nullptr;
    Shader* m_Caster = nullptr;
    std::vector<Object*> m_Owned;
    std::string m_Folder;
    TestQuad m_Quad;
    std::deque<RenderNodeMaterial> m_Materials;
    SharedRenderSceneData* m_Data = nullptr;
    RenderLoopTestCamera m_Camera;
    MesaGfxDevice m_Gles;
};

TEST_F(MotionVectorsOnGles, AMovedQuadWritesItsScreenDisplacementAndStaticOnesNone)
{
    // The background fills the view; in front, a quad that moved by a known
    // step through the built-in pass, a lit one that moved through its own
    // pass, a static one without a pass of its own and a static one forcing
    // no motion.
    AddQuad(m_Caster, Vector3f(0, 0, 5), 40, 1);
    const Vector3f from(-3.0f, 1.5f, 0), to(-2.0f, 1.625f, 0);
    const Vector3f litFrom(2.0f, 1.5f, 0), litTo(2.25f, 1.25f, 0);
    const Vector3f still(-2.0f, -2.0f, 0), forced(2.0f, -2.0f, 0);
    AddQuad(m_Caster, to, 1.5f, 1, &from);
    AddQuad(m_Lambert, litTo, 1.5f, 1, &litFrom);
    AddQuad(m_Caster, still, 1.5f, 1);
    AddQuad(m_Lambert, forced, 1.5f, 2);
    m_Camera.camera->SetDepthTextureMode(5);
    const struct
    {
        Vector3f from, to;
        const char* what;
    } cases[] = {{from, to, "moved, built-in pass"}, {litFrom, litTo, "moved, own pass"}, {still, still, "static"},
                 {forced, forced, "forced none"}, {Vector3f(0, 4, 5), Vector3f(0, 4, 5), "background"}};
    std::vector<std::pair<int, int>> pixels;
    for (const auto& c : cases)
    {
        int x = 0, y = 0;
        PixelOf(c.to, x, y);
        pixels.emplace_back(x, y);
    }
    WantPixels(pixels);
    // The first frame keeps the camera's matrices: in the second the camera
    // has not moved.
    Render();
    Render();
    const Matrix4x4f vp = ViewProjection();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        float expected[2];
        ExpectedMotion(vp, cases[i].from, vp, cases[i].to, expected);
        ExpectMotionAt(i, expected, cases[i].what);
    }
    float moved[2];
    ExpectedMotion(vp, from, vp, to, moved);
    EXPECT_GT(std::fabs(moved[0]), 4.0f / kSize) << "the step moves the quad by several texels";
}

TEST_F(MotionVectorsOnGles, TheCameraAloneMovesTheBackgroundAndAForcedObjectStaysStill)
{
    AddQuad(m_Caster, Vector3f(0, 0, 5), 40, 1);
    const Vector3f forced(2.0f, -2.0f, 0), still(-2.0f, -2.0f, 0);
    AddQuad(m_Lambert, forced, 1.5f, 2);
    AddQuad(m_Caster, still, 1.5f, 1);
    m_Camera.camera->SetDepthTextureMode(5);
    Render();
    const Matrix4x4f previous = ViewProjection();
    MoveCamera(Vector3f(0.5f, -0.25f, -10.0f));
    // Three background pixels, then the two objects, as the moved camera
    // sees them.
    std::vector<std::pair<int, int>> pixels = {{10, 50}, {40, 30}, {56, 8}};
    for (const Vector3f& p : {still, forced})
    {
        int x = 0, y = 0;
        PixelOf(p, x, y);
        pixels.emplace_back(x, y);
    }
    WantPixels(pixels);
    Render();
    const Matrix4x4f current = ViewProjection();
    // Each pixel's point on its quad seen through the camera's last and
    // present view; a static object without its own pass takes the
    // camera's motion too.
    const float planes[] = {5.0f, 5.0f, 5.0f, 0.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector3f world = WorldAtPixel(pixels[i].first, pixels[i].second, planes[i]);
        float expected[2];
        ExpectedMotion(previous, world, current, world, expected);
        EXPECT_GT(std::fabs(expected[0]), 1.0f / kSize);
        ExpectMotionAt(i, expected, i < 3 ? "background" : "static, the camera's motion");
    }
    const float none[2] = {0, 0};
    ExpectMotionAt(4, none, "forced none");
}

TEST_F(MotionVectorsOnGles, MotionVectorsNeedTheDepthBitTooAndTheObjectRuleTable)
{
    AddQuad(m_Caster, Vector3f(0, 0, 5), 40, 1);
    EXPECT_TRUE(MotionVectorsSupported());
    m_Camera.camera->SetDepthTextureMode(1);
    Render();
    EXPECT_FALSE(Capture().hadTexture) << "depth alone draws no motion vectors";
    m_Camera.camera->SetDepthTextureMode(5);
    Render();
    EXPECT_TRUE(Capture().hadTexture);

    // Which nodes the object pass draws.
    RenderNode node;
    node.worldMatrix.SetIdentity();
    node.prevWorldMatrix.SetIdentity();
    const int32_t frame = 7;
    auto draws = [&](int mode, int storedAt, float dx, bool lastPositions, bool ownPass) {
        node.flags = static_cast<uint32_t>(mode) << kModeShift | (lastPositions ? 1u << 9 : 0u);
        node.prevMatrixFrame = storedAt;
        node.worldMatrix.Get(0, 3) = dx;
        return MotionVectorObjectDraws(node, frame, ownPass);
    };
    EXPECT_FALSE(draws(0, frame, 1.0f, true, true)) << "mode 0: camera motion only";
    EXPECT_TRUE(draws(1, frame, 1.0f, false, false)) << "moved";
    EXPECT_FALSE(draws(1, frame, 0.000005f, false, false)) << "within 1e-5 is still";
    EXPECT_FALSE(draws(1, frame - 1, 1.0f, false, false)) << "stored at another frame: not moved";
    EXPECT_TRUE(draws(1, frame, 0.0f, true, false)) << "keeps last-frame positions";
    EXPECT_TRUE(draws(1, frame, 0.0f, false, true)) << "static with its own pass";
    EXPECT_TRUE(draws(2, -1, 0.0f, false, false)) << "forces no motion";
}

// The depth-normals combine: without its shader none is made; with it the
// target is the camera's size, named, published under both names, and
// keeps the clear value (a normal facing the camera at the far plane)
// where the camera's depth holds no geometry.
TEST_F(MotionVectorsOnGles, CombinedDepthNormalsNeedTheirShaderAndKeepTheClearWhereNothingIs)
{
    Shader* combine = Pack(DataShaderPath("Internal-CombineDepthNormals.shader"));
    ASSERT_NE(combine, nullptr);
    BindRenderLoopTestTarget(m_Camera);
    EXPECT_EQ(CombineDepthNormals(*m_Camera.camera), nullptr) << "no combine shader";
    m_Mapper->AddShader(combine, "Hidden/Internal-CombineDepthNormals");
    // A camera depth texture at the far plane everywhere.
    RenderTexture* depth = MakeRenderLoopTestShadowMap(kSize, 1.0f);
    ASSERT_NE(depth, nullptr);
    int32_t id = 0, dimension = 0;
    RenderLoopTestTextureBinding(depth, id, dimension);
    RenderSettingsWriteGlobalTexture("_CameraDepthTexture", id, dimension);
    BindRenderLoopTestTarget(m_Camera);
    RenderTexture* texture = CombineDepthNormals(*m_Camera.camera);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, GetCameraDepthNormalsTexture(*m_Camera.camera));
    EXPECT_EQ(RenderLoopTestTextureName(texture), "Camera DepthNormals");
    int32_t boundID = 0, boundDimension = 0;
    RenderLoopTestTextureBinding(texture, boundID, boundDimension);
    EXPECT_EQ(RenderLoopTestRenderTextureOfID(boundID), texture);
    uint8_t p[4] = {};
    ReadRenderLoopTestTexturePixel(*m_Device, *texture, 20, 40, p);
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{128, 128, 255, 255}));
    ReleaseRenderLoopTestTemporary(depth);
    ReleaseCameraDepthTextures(*m_Camera.camera);
}

// The object pass pulls its depth towards the camera by 0.001 when the
// build batches dynamically (the vertices the depth was drawn with may have
// been moved by batching), else not at all.
TEST_F(MotionVectorsOnGles, DynamicBatchingGivesTheObjectPassItsDepthBias)
{
    AddQuad(m_Caster, Vector3f(0, 0, 5), 40, 1);
    AddQuad(m_Lambert, Vector3f(1, 1, 0), 1, 2);
    m_Camera.camera->SetDepthTextureMode(5);
    BuildSettings* build = static_cast<BuildSettings*>(Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemBaseObject,
                                                                      kCreateObjectDefault));
    ASSERT_NE(build, nullptr);
    build->Reset();
    SetManagerPtrInContext(kBuildSettings, build);
    auto bias = [] {
        const ShaderPropertySheet& globals = GetGlobalShaderProperties();
        const int at = globals.FindPropertyOfKind(FastPropertyName("_MotionVectorDepthBias"), kShaderPropFloat);
        return at >= 0 ? globals.GetFloat(at) : 1.0f;
    };
    for (const bool batching : {true, false})
    {
        build->enableDynamicBatching = batching;
        Render();
        EXPECT_TRUE(Capture().hadTexture);
        EXPECT_EQ(bias(), batching ? -0.001f : 0.0f) << (batching ? "batching" : "no batching");
    }
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroySingleObject(build);
}
// A quad skinned to one bone that moves while its renderer stays put: the
// renderer's world matrix never changes, so only last frame's skinned
// vertices show the motion.  The first frame has none yet and the third,
// with the bone at rest, must show the step no longer.
TEST_F(MotionVectorsOnGles, ASkinnedQuadWritesItsBonesStepFromLastFramesVertices)
{
    AddQuad(m_Caster, Vector3f(0, 0, 5), 40, 1);
    Renderer::CreateIdentityTransform();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    const Vector3f corners[] = {{-0.75f, -0.75f, 0}, {0.75f, -0.75f, 0}, {0.75f, 0.75f, 0}, {-0.75f, 0.75f, 0}};
    const Vector3f normals[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const BoneWeights4 weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    const uint32_t triangles[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(corners, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0);
    mesh->SetBoneWeights(weights, 4);
    Matrix4x4f bindPose;
    bindPose.SetIdentity();
    mesh->SetBindPoses(&bindPose, 1);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_Owned.insert(m_Owned.begin(), mesh);
    GameObject* bone = CreateGameObjectWithHideFlags("Bone", true, 0, {"Transform"});
    GameObject* skin = CreateGameObjectWithHideFlags("Skin", true, 0, {"Transform", "SkinnedMeshRenderer"});
    SkinnedMeshRenderer* renderer = skin->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->SetBones({bone->QueryComponent<Transform>()->GetInstanceID()});
    renderer->SetMesh(mesh);
    renderer->SetStoredBounds(AABB{Vector3f(0, 0, 0), Vector3f(8, 8, 1)});
    renderer->SetUpdateWhenOffscreen(true);

    // The skinned node takes the place after the background each frame.
    const uint32_t index = AddQuad(m_Caster, Vector3f(0, 0, 0), 1, 1);
    RenderNodeMaterial* material = m_Data->nodes.nodes[index].materials;
    // A frame with the bone moved to *bonePosition, or left where it is.
    auto frame = [&](const Vector3f* bonePosition) {
        RenderNode& old = m_Data->nodes.nodes[index];
        if (old.cleanup != nullptr)
            old.cleanup(m_Data->nodes, index);
        if (bonePosition != nullptr)
            bone->QueryComponent<Transform>()->SetPosition(*bonePosition);
        GetRendererUpdateManager().UpdateFrame();
        SkinnedMeshRenderer::SkinRenderers(1, &renderer, 1);
        RenderNodeContext context;
        context.nodeIndex = index;
        ASSERT_EQ(renderer->AddAsRenderNode(m_Data->nodes, context), static_cast<int>(index));
        RenderNode& node = m_Data->nodes.nodes[index];
        node.materials = material;
        node.materialCount = 1;
        Render();
    };
    m_Camera.camera->SetDepthTextureMode(5);
    const Vector3f from(-1.0f, 0.5f, 0), to(0.5f, 0.25f, 0);
    int x = 0, y = 0;
    PixelOf(to, x, y);
    WantPixels({{x, y}});
    const float none[2] = {0, 0};
    // The first frame has no last vertices (and the camera no last
    // matrices): the second, with the bone where it was, shows no motion.
    ASSERT_NO_FATAL_FAILURE(frame(&from));
    EXPECT_EQ(renderer->GetPreviousSkinnedVertexBuffer(), nullptr);
    ASSERT_NO_FATAL_FAILURE(frame(&from));
    ExpectMotionAt(0, none, "the bone where it was");
    ASSERT_NO_FATAL_FAILURE(frame(&to));
    ASSERT_NE(renderer->GetPreviousSkinnedVertexBuffer(), nullptr);
    EXPECT_NE(m_Data->nodes.nodes[index].flags & (1u << 9), 0u) << "the node keeps last-frame positions";
    const Matrix4x4f vp = ViewProjection();
    float moved[2];
    ExpectedMotion(vp, from, vp, to, moved);
    EXPECT_GT(std::fabs(moved[0]), 4.0f / kSize);
    ExpectMotionAt(0, moved, "the bone's step");
    // At rest, untouched: last frame's vertices are this frame's.
    for (const char* what : {"the bone at rest", "the bone still at rest"})
    {
        ASSERT_NO_FATAL_FAILURE(frame(nullptr));
        ExpectMotionAt(0, none, what);
    }

    RenderNode& last = m_Data->nodes.nodes[index];
    if (last.cleanup != nullptr)
        last.cleanup(m_Data->nodes, index);
    last.cleanup = nullptr;
    DestroyObject(skin);
    DestroyObject(bone);
    Renderer::DestroyIdentityTransform();
}
} // namespace
