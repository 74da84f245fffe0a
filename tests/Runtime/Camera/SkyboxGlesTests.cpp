// The sky around a camera on the GLES device over Mesa's software
// rasteriser: the packed six-faced sky shader drawn by a camera that clears
// with it, read back where the camera looks; the sphere for other sky
// materials; the sun's values the sky shader receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

// Declared at global scope because the definitions lie outside skytest; the same lines inside the
// namespace would declare different functions and fail to link.
void RegisterTexture2DClass();
// Takes three bytes, red, green and blue. SixFacedSky puts each returned object in m_Owned, so the
// fixture destroys it.
Object* MakeSkyTestTexture(const uint8_t rgb[3]);
void DestroySkyTestBuiltinTextures();

namespace skytest
{
// Process-wide setup that runs once around all tests of the binary, not once per test; what varies
// by test belongs in SkyboxOnGles.
class SkyEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Order matters: static initializers run first, then the class registrations, and only
        // then the object model starts. A further class registration belongs above
        // InitializeObjectModel.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterTexture2DClass();
        RegisterLightClass();
        RegisterRenderSettingsClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        InstallSkyboxDrawing();
        InstallMaterialTextureQuery();
    }
    void TearDown() override
    {
        // Undoes SetUp from the top down: the render manager and the built-in textures go while
        // the object model still exists, and the static cleanups come last.
        CleanupRenderManager();
        DestroySkyTestBuiltinTextures();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initializer registers the environment before main runs, and googletest then owns and deletes
// it. Nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] testing::Environment* const s_SkyEnvironment = testing::AddGlobalTestEnvironment(new SkyEnvironment);

// Side of the camera's square target in pixels. The tests derive their sample points from it: 16
// is the middle, 8 and 24 the quarter points.
constexpr int kSkySize = 32;

// One solid colour per cube face, +z, -z, +x, -x, +y, -y.
const uint8_t kFaceColours[6][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
// Entry i names the texture slot that receives kFaceColours[i], and the face index in the test
// cases counts the same way, so the three must be reordered together.
const char* const kFaceProperties[6] = {"_FacePosZ", "_FaceNegZ", "_FacePosX", "_FaceNegX", "_FacePosY", "_FaceNegY"};

struct Pixel
{
    int r, g, b;
};

// Gives each test its own device, settings and sky camera. Objects made through the helpers
// collect in m_Owned until TearDown, and nodes stay in m_Nodes, so a quad added once is drawn by
// every later Render of that test.
class SkyboxOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside Create would only leave Create; the wrapper makes it end SetUp
        // too. TearDown still runs then, with m_Device null.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.jobWorkers = 2}));
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        // Packed first, so it is the first entry of m_Owned and the last object that TearDown
        // destroys.
        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        m_Settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        // m_Owned destroys the settings; the manager context is only given the pointer, which
        // TearDown takes out again beforehand.
        m_Owned.push_back(m_Settings);
        SetManagerPtrInContext(kRenderSettings, m_Settings);
        m_Camera = MakeRenderLoopTestCamera(kSkySize);
        m_Camera.camera->SetClearFlags(Camera::kSkybox);
        // White matches none of the face colours, so background showing through the sky fails the
        // colour checks.
        m_Camera.camera->SetBackgroundColor(GfxColor(1, 1, 1, 1));
    }
    void TearDown() override
    {
        DestroyRenderLoopTestCamera(m_Camera);
        // The sun is a game object with components and goes through DestroyObject, so it must not
        // also be put in m_Owned.
        if (m_Sun != nullptr)
            DestroyObject(m_Sun);
        // The context must let go of the settings before the loop below destroys them.
        SetManagerPtrInContext(kRenderSettings, nullptr);
        ReleaseSkyboxBuffers();
        // The next test's device must not get this one's declarations.
        ClearStaticVertexFormats();
        // The device is null if its creation failed, and the quad's buffers are null unless the
        // test called AddQuadInFront. Buffers are released here because they need a living device.
        if (m_Device != nullptr)
        {
            if (m_Quad.vertexBuffer != nullptr)
                m_Device->DeleteBuffer(m_Quad.vertexBuffer);
            if (m_Quad.indexBuffer != nullptr)
                m_Device->DeleteBuffer(m_Quad.indexBuffer);
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        // The default shader is one of the owned objects, so the global pointer to it is cleared
        // before the loop frees it.
        Shader::SetDefaultRuntimeShader(nullptr);
        // Newest first, so a sky's textures go before its material and the material before its
        // shader. The test and decrement in one step suits the unsigned index: three entries visit
        // 2, 1, 0, and an empty list visits none.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        // The device goes after everything that was created on it.
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    Shader* Pack(const char* name)
    {
        // A shader that packs belongs to the fixture from here on. Null is passed back without
        // being recorded, so the destruction loop does not meet it; callers check the result
        // themselves.
        Shader* shader = PackGlesTestShader(DataShaderPath(name));
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // Builds a material whose six faces are solid, distinct colours, so one pixel tells which face
    // was drawn. The fixture owns it; tests pass its instance ID to the settings.
    Material* SixFacedSky(float tintR, float tintG, float tintB)
    {
        Shader* shader = Pack("Sky-SixFaces.shader");
        // EXPECT rather than ASSERT, because a fatal assertion returns no value and cannot be used
        // in a function that returns one.
        EXPECT_NE(shader, nullptr);
        Material* m = Material::CreateMaterial(shader, 0);
        m_Owned.push_back(m);
        m->SetColor(FastPropertyName("_Tint"), ColorRGBAf{tintR, tintG, tintB, 1});
        for (int face = 0; face < 6; ++face)
        {
            Object* t = MakeSkyTestTexture(kFaceColours[face]);
            m_Owned.push_back(t);
            // The texture is handed over by instance ID, not by pointer, so the object has to stay
            // alive in m_Owned while the material is drawn.
            m->SetTexture(FastPropertyName(kFaceProperties[face]), t->GetInstanceID());
        }
        return m;
    }
    Material* FlatMaterial(const char* shaderFile, float r, float g, float b)
    {
        Material* m = Material::CreateMaterial(Pack(shaderFile), 0);
        m_Owned.push_back(m);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf{r, g, b, 1});
        return m;
    }
    // Turns the camera where it stands; its position is left alone.
    void LookAlong(const Quaternionf& rotation) { m_Camera.go->QueryComponent<Transform>()->SetRotation(rotation); }
    // Renders one frame of the camera (nothing in view but the sky);
    // answers the vertices and draws it added to the frame's statistics.
    std::pair<uint64_t, uint32_t> Render()
    {
        // The statistics are running totals, so both are noted before the frame and subtracted
        // after it. With 36 vertices counted before and 72 after, the answer is 36.
        const uint64_t vertices = m_Device->GetFrameStats().draws.wide[2];
        const uint32_t draws = m_Device->GetFrameStats().draws.counters[1];
        // The cull results are filled by hand instead of by a culling pass: marked as culled, and
        // holding just the nodes the test added.
        CullResults results;
        results.culled = true;
        results.renderingPath = 1;
        SharedRenderSceneData* data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        for (const RenderNode& node : m_Nodes)
        {
            data->nodes.nodes.push_back(node);
            // Kept in step with the list, so it ends equal to the number of nodes: 0 for a sky
            // alone, 1 with the quad.
            ++data->nodes.preparedCount;
        }
        results.sharedData = data;
        m_Camera.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        return {m_Device->GetFrameStats().draws.wide[2] - vertices, m_Device->GetFrameStats().draws.counters[1] - draws};
    }
    // A quad of the material facing the camera, centred on its view axis
    // at distance 5, covering the middle half of the view.
    void AddQuadInFront(Material* material)
    {
        // A unit square around the origin; the node's matrix scales it and moves it into view.
        const float vertices[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        // The arrays above are locals, while m_Quad keeps raw pointers. The copies in the fixture
        // give those pointers storage that lasts until the frame is drawn.
        m_QuadVertices.assign(reinterpret_cast<const uint8_t*>(vertices), reinterpret_cast<const uint8_t*>(vertices) + sizeof(vertices));
        m_QuadIndices.assign(indices, indices + 6);
        // Position is the only channel: three floats, which make the stride of 12 bytes.
        m_Quad.channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        m_Quad.vertexStride = 12;
        m_Quad.vertexCount = 4;
        m_Quad.vertices = m_QuadVertices.data();
        m_Quad.indices = m_QuadIndices.data();
        // One description serves both buffers: first 48 bytes of vertices with the default target,
        // then 12 bytes of indices with the index target set.
        GfxBufferDesc desc;
        desc.size = sizeof(vertices);
        m_Quad.vertexBuffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(m_Quad.vertexBuffer, vertices, sizeof(vertices));
        desc.size = sizeof(indices);
        desc.target = kGfxBufferTargetIndex;
        m_Quad.indexBuffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(m_Quad.indexBuffer, indices, sizeof(indices));
        m_Quad.declaration = m_Device->GetVertexDeclaration(m_Quad.channels);
        MeshSubMeshRecord sub;
        sub.indexCount = 6;
        sub.vertexCount = 4;
        m_Quad.subMeshes.push_back(sub);
        // The camera stands at (0, 0, -10) and sees 60 degrees: at distance
        // 5 a quad of 2.9 covers half the view.
        const float size = 2.0f * 5.0f * std::tan(30.0f * 3.14159265f / 180.0f) * 0.5f;
        RenderNode node;
        node.worldMatrix.SetIdentity();
        // Uniform scale: corners at 0.5 land about 1.44 from the view axis.
        node.worldMatrix.Get(0, 0) = node.worldMatrix.Get(1, 1) = node.worldMatrix.Get(2, 2) = size;
        // The camera's z of -10 plus the distance of 5.
        node.worldMatrix.Get(2, 3) = -5.0f;
        // Centre and half extents, in world space; the quad is flat, so its depth extent is 0.
        node.worldAABB = AABB{Vector3f(0, 0, -5), Vector3f(size * 0.5f, size * 0.5f, 0)};
        node.mesh = &m_Quad;
        node.draw = &DrawRenderNodeMesh;
        node.drawBatch = &DrawMeshRenderNodeBatch;
        // The node points into this list, so the list has to live as long as m_Nodes does. A deque
        // does not move its elements when it grows.
        m_MaterialLists.push_back({RenderNodeMaterial{material->AcquireSharedMaterialData(), material->GetCustomRenderQueue()}});
        node.materials = m_MaterialLists.back().data();
        node.materialCount = 1;
        m_Nodes.push_back(node);
    }
    Pixel At(int x, int y)
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Camera, x, y, p);
        return Pixel{p[0], p[1], p[2]};
    }
    // Answers a copy, so a value read after one Render can be compared after a later Render has
    // replaced the device's own.
    ShaderVector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorName(name, &index)) << name;
        return m_Device->GetBuiltinValues().GetVector(index);
    }

    MesaGfxDevice m_Gles;
    // Borrowed from m_Gles, and set only once creation has succeeded.
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderSettings* m_Settings = nullptr;
    RenderLoopTestCamera m_Camera;
    GameObject* m_Sun = nullptr;
    // Everything TearDown destroys, in order of creation. An object must be added after those it
    // depends on, and only once.
    std::vector<Object*> m_Owned;
    RenderNodeMesh m_Quad;
    std::vector<uint8_t> m_QuadVertices;
    std::vector<uint16_t> m_QuadIndices;
    std::deque<std::vector<RenderNodeMaterial>> m_MaterialLists;
    std::vector<RenderNode> m_Nodes;
};

// The axis must have unit length. A turn of 90 degrees about x gives (0.707, 0, 0, 0.707), which
// takes +z to -y; 90 degrees about y takes +z to +x.
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float h = degrees * 0.5f * 3.14159265f / 180.0f;
    return Quaternionf(axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h));
}

// Six faces of two triangles make the 36 vertices, and each face is drawn by a pass of its own,
// which makes the six draws.
TEST_F(SkyboxOnGles, SixPassSkyShowsTheFaceTheCameraLooksAtInThirtySixVertices)
{
    // Only green is halved, so a tint applied to the wrong channel shows up: the +z face's (200,
    // 40, 40) must read (200, 20, 40).
    const float tint[3] = {1.0f, 0.5f, 1.0f};
    m_Settings->m_SkyboxMaterial.m_InstanceID = SixFacedSky(tint[0], tint[1], tint[2])->GetInstanceID();
    struct Case
    {
        const char* what;
        Quaternionf rotation;
        int face;
    };
    const Case cases[] = {
        {"along +z", Quaternionf(0, 0, 0, 1), 0},
        {"along -z", AxisAngle(Vector3f(0, 1, 0), 180), 1},
        {"along +x", AxisAngle(Vector3f(0, 1, 0), 90), 2},
        {"along -x", AxisAngle(Vector3f(0, 1, 0), -90), 3},
        {"up", AxisAngle(Vector3f(1, 0, 0), -90), 4},
        {"down", AxisAngle(Vector3f(1, 0, 0), 90), 5},
    };
    for (const Case& c : cases)
    {
        LookAlong(c.rotation);
        const std::pair<uint64_t, uint32_t> drawn = Render();
        EXPECT_EQ(drawn.first, 36u) << c.what;
        EXPECT_EQ(drawn.second, 6u) << c.what;
        // The middle of the view and a point off it, well inside the face;
        // the white background is never cleared into the colour.
        const int points[2][2] = {{kSkySize / 2, kSkySize / 2}, {kSkySize / 4, 3 * kSkySize / 4}};
        for (const auto& xy : points)
        {
            // The points are (16, 16) and (8, 24). With a 60 degree view the second lies about
            // 0.29 off the axis at unit distance, where the face reaches to 1.
            const Pixel p = At(xy[0], xy[1]);
            EXPECT_NEAR(p.r, kFaceColours[c.face][0] * tint[0], 2) << c.what;
            EXPECT_NEAR(p.g, kFaceColours[c.face][1] * tint[1], 2) << c.what;
            EXPECT_NEAR(p.b, kFaceColours[c.face][2] * tint[2], 2) << c.what;
        }
    }
}

// The quad covers roughly pixels 8 to 24 each way, so (16, 16) lies on it and (1, 1) beside it. A
// sky drawn over the quad would put the +z face's colour in the middle as well.
TEST_F(SkyboxOnGles, TheSkyStaysBehindWhatTheCameraDrew)
{
    m_Settings->m_SkyboxMaterial.m_InstanceID = SixFacedSky(1, 1, 1)->GetInstanceID();
    AddQuadInFront(FlatMaterial("Unlit-Color.shader", 1.0f, 0.5f, 0.0f));
    Render();
    // The quad in the middle, the +z face around it.
    const Pixel middle = At(kSkySize / 2, kSkySize / 2), corner = At(1, 1);
    EXPECT_NEAR(middle.r, 255, 1);
    // Half of 255 is 127.5; the tolerance accepts either rounding.
    EXPECT_NEAR(middle.g, 128, 1);
    EXPECT_NEAR(middle.b, 0, 1);
    EXPECT_NEAR(corner.r, kFaceColours[0][0], 2);
    EXPECT_NEAR(corner.g, kFaceColours[0][1], 2);
    EXPECT_NEAR(corner.b, kFaceColours[0][2], 2);
}

TEST_F(SkyboxOnGles, OtherSkyMaterialsDrawTheSphereWithTheirUnlitPassesOnly)
{
    std::vector<SkyboxSphereVertex> sphere;
    // The expected vertex count comes from the sphere builder itself, so the test holds if the
    // tessellation changes. One pass draws the sphere once; a second pass would double both
    // counts.
    BuildSkyboxSphereVertices(sphere);
    struct Case
    {
        const char* shader;
        uint32_t draws;  // the per-light pass of the forward pair is skipped
    };
    for (const Case& c : {Case{"Unlit-Color.shader", 1}, Case{"Unlit-ForwardPasses.shader", 1}})
    {
        m_Settings->m_SkyboxMaterial.m_InstanceID = FlatMaterial(c.shader, 0.25f, 0.5f, 0.75f)->GetInstanceID();
        const std::pair<uint64_t, uint32_t> drawn = Render();
        EXPECT_EQ(drawn.first, sphere.size()) << c.shader;
        EXPECT_EQ(drawn.second, c.draws) << c.shader;
        // Two opposite corners and the middle: the sphere has to fill the view, or the white
        // background would show.
        for (int xy : {0, kSkySize / 2, kSkySize - 1})
        {
            const Pixel p = At(xy, xy);
            EXPECT_NEAR(p.r, 0.25f * 255, 1) << c.shader;
            EXPECT_NEAR(p.g, 0.5f * 255, 1) << c.shader;
            EXPECT_NEAR(p.b, 0.75f * 255, 1) << c.shader;
        }
    }
}

// No sky material is set, so the sky clear falls back to the colour, and a clear adds no vertices.
// The channels are 0.2, 0.4 and 0.6 of 255: 51, 102 and 153.
TEST_F(SkyboxOnGles, WithoutASkyMaterialTheSkyClearIsTheBackgroundColour)
{
    m_Camera.camera->SetBackgroundColor(GfxColor(0.2f, 0.4f, 0.6f, 1));
    const std::pair<uint64_t, uint32_t> drawn = Render();
    EXPECT_EQ(drawn.first, 0u);
    const Pixel p = At(kSkySize / 2, kSkySize / 2);
    EXPECT_NEAR(p.r, 51, 1);
    EXPECT_NEAR(p.g, 102, 1);
    EXPECT_NEAR(p.b, 153, 1);
}

TEST_F(SkyboxOnGles, TheSkySeesTheSunsColourAndDirectionOrNothingWithoutOne)
{
    m_Settings->m_SkyboxMaterial.m_InstanceID = SixFacedSky(1, 1, 1)->GetInstanceID();
    Render();
    // Read before any sun exists. The w of 0 marks a direction rather than a position.
    const ShaderVector4f noColour = Builtin("_LightColor0"), noDirection = Builtin("_WorldSpaceLightPos0");
    EXPECT_EQ((std::vector<float>{noColour.x, noColour.y, noColour.z, noColour.w}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<float>{noDirection.x, noDirection.y, noDirection.z, noDirection.w}), (std::vector<float>{0, 0, -1, 0}));

    // A sun turned 90 degrees about x shines along -y: the sky gets the
    // direction towards it, +y, and its final colour.
    m_Sun = CreateGameObjectWithHideFlags("Sun", true, 0, {"Transform", "Light"});
    Light* sun = m_Sun->QueryComponent<Light>();
    sun->GetWritableLightData().m_Type = kLightDirectional;
    sun->GetWritableLightData().m_Color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    sun->GetWritableLightData().m_Intensity = 1.0f;
    // The fields above were written straight into the light's data, so what is derived from them
    // is refreshed explicitly.
    sun->RefreshDerivedData();
    m_Sun->QueryComponent<Transform>()->SetRotation(AxisAngle(Vector3f(1, 0, 0), 90));
    // The settings name the Light component, not the game object that carries it.
    m_Settings->m_Sun.m_InstanceID = sun->GetInstanceID();
    Render();
    // The expected colour is taken from the light once it is up to date, so the test need not
    // repeat how colour and intensity combine.
    sun->EnsureUpToDate();
    const ColorRGBAf final = sun->GetLightData().m_FinalColor;
    const ShaderVector4f colour = Builtin("_LightColor0"), direction = Builtin("_WorldSpaceLightPos0");
    EXPECT_FLOAT_EQ(colour.x, final.r);
    EXPECT_FLOAT_EQ(colour.y, final.g);
    EXPECT_FLOAT_EQ(colour.z, final.b);
    // Keeps the equalities above from passing with both sides black.
    EXPECT_GT(colour.x, 0.0f);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(direction.y, 1.0f, 1e-5f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(direction.w, 0.0f);

    // Inside a reflection probe's render the sky keeps the sun's direction
    // but gets no light colour.
    ChangeReflectionProbeRendersInProgress(1);
    Render();
    // The calls add to a count, so the +1 has to be balanced here, or later renders would still be
    // treated as a probe's.
    ChangeReflectionProbeRendersInProgress(-1);
    const ShaderVector4f probeColour = Builtin("_LightColor0"), probeDirection = Builtin("_WorldSpaceLightPos0");
    EXPECT_EQ((std::vector<float>{probeColour.x, probeColour.y, probeColour.z, probeColour.w}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_NEAR(probeDirection.y, 1.0f, 1e-5f);
}

// Checks vertex data built on the CPU, so it needs neither the fixture nor a device.
TEST(SkyboxGeometry, CubeFacesFollowTheirCornerTableAndTheSphereLiesOnTheUnitSphere)
{
    SkyboxCubeVertex cube[36];
    BuildSkyboxCubeVertices(cube);
    // Face 2 (+x): corners (1, 1, 1), (1, 1, -1), (1, -1, -1), (1, -1, 1) as
    // (c0, c1, c2), (c0, c2, c3).
    const float face2[6][5] = {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, 1, 1, 0, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}};
    for (int i = 0; i < 6; ++i)
    {
        // Six vertices a face, so face 2 starts at vertex 12.
        const SkyboxCubeVertex& v = cube[12 + i];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.u, v.v}), (std::vector<float>(face2[i], face2[i] + 5))) << i;
    }
    for (int face = 0; face < 6; ++face)
    {
        // Every vertex of a face lies on its plane, facing the face's axis.
        const int axis = face / 2;
        // Even faces lie on the positive side, odd ones on the negative. Face 5 has axis 2 and
        // side -1, which the index below turns into y = -1.
        const float side = face % 2 == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 6; ++i)
        {
            const SkyboxCubeVertex& v = cube[face * 6 + i];
            const float c[3] = {v.x, v.y, v.z};
            // Faces come in the order z, x, y, while the components are x, y, z; the index maps
            // axis 0 to 2, 1 to 0 and 2 to 1.
            EXPECT_EQ(c[axis == 0 ? 2 : axis == 1 ? 0 : 1], side) << face;
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
    }

    std::vector<SkyboxSphereVertex> sphere;
    BuildSkyboxSphereVertices(sphere);
    // Fatal, since the triangle loop below relies on whole groups of three.
    ASSERT_EQ(sphere.size() % 3, 0u);
    // Eight octants of 64 triangles, some split again near the horizon.
    EXPECT_GT(sphere.size(), 8u * 64u * 3u);
    for (size_t i = 0; i < sphere.size(); ++i)
    {
        const SkyboxSphereVertex& v = sphere[i];
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f) << i;
        // The texture coordinate is the position itself, compared exactly, so a sky shader can use
        // it as the view direction.
        EXPECT_EQ((std::vector<float>{v.u, v.v, v.w}), (std::vector<float>{v.x, v.y, v.z})) << i;
    }
    // Written as t + 2 < size because size - 2 would wrap around for an empty sphere.
    for (size_t t = 0; t + 2 < sphere.size(); t += 3)
    {
        const Vector3f a(sphere[t].x, sphere[t].y, sphere[t].z), b(sphere[t + 1].x, sphere[t + 1].y, sphere[t + 1].z),
            c(sphere[t + 2].x, sphere[t + 2].y, sphere[t + 2].z);
        const Vector3f e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z);
        const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        // The cross product's length is twice the triangle's area, so a squared length above 1e-8
        // means an area above 0.00005.
        EXPECT_GT(n.x * n.x + n.y * n.y + n.z * n.z, 1e-8f) << "triangle " << t / 3 << " is degenerate";
    }
}
}  // namespace skytest
