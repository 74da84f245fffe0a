// Baked lighting drawn by the forward loop on the GLES device over Mesa's
// software rasteriser: a lightmapped plane and a sphere lit by the blend of
// a light-probe lattice, both with the project's Lambert shader, read back
// at their projected centres against the material maths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLoopLights.h"
#include "Runtime/Camera/LightCullingStage.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/databuilder/LightProbeLattice.h"
#include "tools/shaderpacker/ShaderPacker.h"

Object* MakeBakedLightmapTexture(const uint8_t rgba[4]);
void SetBakedLightmapEncoding(Object* texture, int usageMode);
void RegisterBakedLightingTextureClasses();
void DestroySkyTestBuiltinTextures();

namespace bakedlightingtest
{
class BakedLightingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterBakedLightingTextureClasses();
        RegisterLightmapSettingsClass();
        RegisterLightProbesClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        DestroySkyTestBuiltinTextures();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_BakedLightingEnvironment = testing::AddGlobalTestEnvironment(new BakedLightingEnvironment);

// Position and normal, then the lightmap coordinates when the mesh has them.
struct BakedTestMesh
{
    RenderNodeMesh mesh;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

class BakedLightingOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        m_Error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(m_Error, nullptr);
        Shader::SetDefaultRuntimeShader(m_Error->GetShaderFormShader());
        m_Lambert = Pack("Lambert.shader");
        ASSERT_NE(m_Lambert, nullptr);
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        InstallLightCullingStage();
    }
    void TearDown() override
    {
        DestroyRenderLoopTestCamera(m_Camera);
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
        GetLightCullingHooks() = LightCullingHooks();
        GetForwardLightingHooks() = ForwardLightingHooks();
        SetManagerPtrInContext(kLightmapSettings, nullptr);
        if (m_Device != nullptr)
        {
            m_Device->SetShadersThreadable(nullptr, nullptr);
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
            for (BakedTestMesh& m : m_Meshes)
            {
                m_Device->DeleteBuffer(m.mesh.vertexBuffer);
                m_Device->DeleteBuffer(m.mesh.indexBuffer);
            }
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        m_Gles.Destroy();
        m_Device = nullptr;
    }
    Shader* Pack(const char* name)
    {
        Shader* shader = PackGlesTestShader(DataShaderPath(name));
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    Material* MakeLambert(float r, float g, float b)
    {
        Material* m = Material::CreateMaterial(m_Lambert, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf{r, g, b, 1});
        m_Owned.push_back(m);
        return m;
    }
    // Both windings of every triangle, so that culling keeps the side the
    // camera sees.
    BakedTestMesh& UploadMesh(const std::vector<float>& vertices, const std::vector<uint16_t>& triangles, bool lightmapUV)
    {
        m_Meshes.emplace_back();
        BakedTestMesh& m = m_Meshes.back();
        const int floats = lightmapUV ? 8 : 6;
        m.vertices.assign(reinterpret_cast<const uint8_t*>(vertices.data()), reinterpret_cast<const uint8_t*>(vertices.data() + vertices.size()));
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            m.indices.insert(m.indices.end(), {triangles[t], triangles[t + 1], triangles[t + 2], triangles[t], triangles[t + 2], triangles[t + 1]});
        m.mesh.channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        m.mesh.channels.channels[1] = ChannelInfo{0, 12, 0, 3};
        if (lightmapUV)
            m.mesh.channels.channels[5] = ChannelInfo{0, 24, 0, 2};
        m.mesh.vertexStride = uint32_t(floats * 4);
        m.mesh.vertexCount = uint32_t(vertices.size() / size_t(floats));
        m.mesh.vertices = m.vertices.data();
        m.mesh.indices = m.indices.data();
        GfxBufferDesc desc;
        desc.size = m.vertices.size();
        m.mesh.vertexBuffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(m.mesh.vertexBuffer, m.vertices.data(), m.vertices.size());
        desc.size = m.indices.size() * 2;
        desc.target = kGfxBufferTargetIndex;
        m.mesh.indexBuffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(m.mesh.indexBuffer, m.indices.data(), m.indices.size() * 2);
        m.mesh.declaration = m_Device->GetVertexDeclaration(m.mesh.channels);
        MeshSubMeshRecord s;
        s.indexCount = uint32_t(m.indices.size());
        s.vertexCount = m.mesh.vertexCount;
        m.mesh.subMeshes.push_back(s);
        return m;
    }
    // A unit square in the z = 0 plane facing -z, lightmap coordinates 0..1.
    BakedTestMesh& MakePlane()
    {
        const std::vector<float> v = {-0.5f, -0.5f, 0, 0, 0, -1, 0, 0, 0.5f, -0.5f, 0, 0, 0, -1, 1, 0,
                                      0.5f, 0.5f, 0, 0, 0, -1, 1, 1, -0.5f, 0.5f, 0, 0, 0, -1, 0, 1};
        return UploadMesh(v, {0, 1, 2, 0, 2, 3}, true);
    }
    BakedTestMesh& MakeSphere(int rings, int segments)
    {
        std::vector<float> v;
        std::vector<uint16_t> t;
        const float pi = 3.14159265f;
        for (int r = 0; r <= rings; ++r)
            for (int s = 0; s <= segments; ++s)
            {
                const float theta = pi * float(r) / float(rings), phi = 2.0f * pi * float(s) / float(segments);
                const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                v.insert(v.end(), {n.x * 0.5f, n.y * 0.5f, n.z * 0.5f, n.x, n.y, n.z});
            }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s)
            {
                const uint16_t a = uint16_t(r * (segments + 1) + s), b = uint16_t(a + segments + 1);
                t.insert(t.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
            }
        return UploadMesh(v, t, false);
    }
    // Probe coefficients affine in the probe position: the blend anywhere
    // inside the lattice is that affine function at the point, whichever
    // cell holds it.
    static SphericalHarmonicsL2 ProbeCoefficientsAt(const Vector3f& p)
    {
        SphericalHarmonicsL2 sh;
        for (int c = 0; c < 3; ++c)
        {
            sh.sh[c * 9 + 0] = 0.9f + 0.2f * float(c) + 0.1f * p.x - 0.05f * p.y;
            sh.sh[c * 9 + 2] = -0.2f + 0.05f * p.z;  // (1, 0): z
            sh.sh[c * 9 + 3] = 0.1f * float(c) - 0.02f * p.x;  // (1, 1): x
            sh.sh[c * 9 + 6] = 0.05f;
        }
        return sh;
    }
    // A 2 x 3 x 3 lattice around the scene; null when it cannot be built.
    LightProbes* MakeProbeLattice()
    {
        LightProbeLatticeDesc desc;
        desc.origin = Vector3f(-1, -2, -2);
        desc.spacing = Vector3f(4, 2, 2);
        desc.counts[0] = 2, desc.counts[1] = 3, desc.counts[2] = 3;
        auto* probes = static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(probes);
        if (!BuildLightProbeLattice(desc, probes->m_Data))
            return nullptr;
        for (const Vector3f& p : probes->m_Data.m_Positions)
            probes->m_BakedCoefficients.push_back(ProbeCoefficientsAt(p));
        probes->m_BakedLightOcclusion.resize(probes->m_Data.m_Positions.size());
        return probes;
    }
    LightmapSettings* MakeLightmapSettings()
    {
        auto* settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(settings);
        return settings;
    }
    uint32_t AddNode(BakedTestMesh& mesh, const Vector3f& p, float size, Material* material)
    {
        RenderNode node;
        node.worldMatrix.SetIdentity();
        node.worldMatrix.Get(0, 0) = node.worldMatrix.Get(1, 1) = node.worldMatrix.Get(2, 2) = size;
        node.worldMatrix.Get(0, 3) = p.x;
        node.worldMatrix.Get(1, 3) = p.y;
        node.worldMatrix.Get(2, 3) = p.z;
        node.worldAABB = AABB{p, Vector3f(size * 0.5f, size * 0.5f, size * 0.5f)};
        node.mesh = &mesh.mesh;
        node.draw = &DrawRenderNodeMesh;
        node.drawBatch = &DrawMeshRenderNodeBatch;
        m_MaterialLists.push_back({RenderNodeMaterial{material->AcquireSharedMaterialData(), -1}});
        node.materials = m_MaterialLists.back().data();
        node.materialCount = 1;
        m_Data->nodes.nodes.push_back(node);
        ++m_Data->nodes.preparedCount;
        return uint32_t(m_Data->nodes.nodes.size() - 1);
    }
    // Lightmap settings holding the one lightmap, as the scene's.
    LightmapSettings* InstallLightmap(Object* lightmap)
    {
        LightmapSettings* settings = MakeLightmapSettings();
        LightmapData data;
        data.m_Lightmap = lightmap->GetInstanceID();
        settings->SetLightmapsMode(0);
        settings->AppendLightmaps(1, {data});
        SetManagerPtrInContext(kLightmapSettings, settings);
        return settings;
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
    // The test camera and a lightmap settings manager holding only the
    // probe lattice.
    void InstallCameraAndProbesOnly()
    {
        m_Camera = MakeRenderLoopTestCamera(64);
        LightProbes* probes = MakeProbeLattice();
        ASSERT_NE(probes, nullptr);
        LightmapSettings* settings = MakeLightmapSettings();
        settings->SetLightProbes(probes);
        SetManagerPtrInContext(kLightmapSettings, settings);
    }
    void PixelAt(const Vector3f& world, float out[3])
    {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(world);
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Camera, int(std::floor(s.x)), int(std::floor(s.y)), p);
        for (int i = 0; i < 3; ++i)
            out[i] = float(p[i]);
    }

    // A plane lit by a one-colour lightmap left of the centre and a sphere
    // lit by the probe lattice right of it, on the 64-pixel camera; answers
    // the lightmap settings holding the probes (null when the lattice fails).
    static constexpr uint8_t kPlaneTexel[4] = {128, 64, 192, 255};
    static constexpr float kPlaneAlbedo[3] = {0.8f, 0.9f, 0.6f}, kSphereAlbedo[3] = {0.7f, 0.5f, 0.9f};
    static inline const Vector3f kPlaneAt{-1.5f, 0, 0}, kSphereAt{1.5f, 0.25f, 0};
    LightmapSettings* PlacePlaneAndSphere()
    {
        m_Camera = MakeRenderLoopTestCamera(64);
        Object* lightmap = MakeBakedLightmapTexture(kPlaneTexel);
        m_Owned.push_back(lightmap);
        LightProbes* probes = MakeProbeLattice();
        if (probes == nullptr)
            return nullptr;
        LightmapSettings* settings = InstallLightmap(lightmap);
        settings->SetLightProbes(probes);
        const uint32_t plane = AddNode(MakePlane(), kPlaneAt, 2.0f, MakeLambert(kPlaneAlbedo[0], kPlaneAlbedo[1], kPlaneAlbedo[2]));
        m_Data->nodes.nodes[plane].lightmapIndex = 0;
        const uint32_t sphere = AddNode(MakeSphere(24, 32), kSphereAt, 2.0f, MakeLambert(kSphereAlbedo[0], kSphereAlbedo[1], kSphereAlbedo[2]));
        m_Data->nodes.nodes[sphere].flags |= 1u << 15;  // blend probes
        return settings;
    }

    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Error = nullptr;
    Shader* m_Lambert = nullptr;
    SharedRenderSceneData* m_Data = nullptr;
    RenderLoopTestCamera m_Camera;
    MesaGfxDevice m_Gles;
    std::deque<BakedTestMesh> m_Meshes;
    std::deque<std::vector<RenderNodeMaterial>> m_MaterialLists;
    std::vector<Object*> m_Owned;
};

// What the Lambert shader makes of the packed SH for a unit normal.
void ShadePackedSH(const SphericalHarmonicsL2& sh, const Vector3f& n, float out[3])
{
    float v[7][4];
    sh.GetShaderConstants(v);
    const float n1[4] = {n.x, n.y, n.z, 1.0f};
    const float b[4] = {n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x};
    for (int c = 0; c < 3; ++c)
    {
        float l = 0;
        for (int i = 0; i < 4; ++i)
            l += v[c][i] * n1[i] + v[3 + c][i] * b[i];
        const float shc[3] = {v[6][0], v[6][1], v[6][2]};
        l += shc[c] * (n.x * n.x - n.y * n.y);
        out[c] = std::max(l, 0.0f);
    }
}

// The probes' SH as a gamma project's shader gets it: each channel scaled
// so that its mean is in gamma space.
SphericalHarmonicsL2 InGammaProject(SphericalHarmonicsL2 sh)
{
    for (int c = 0; c < 3; ++c)
    {
        const float mean = sh.sh[c * 9];
        const float ratio = (1.055f * std::pow(mean, 1.0f / 2.4f) - 0.055f) / mean;
        for (int i = 0; i < 9; ++i)
            sh.sh[c * 9 + i] *= ratio;
    }
    return sh;
}

TEST_F(BakedLightingOnGles, LightmappedPlaneAndProbeLitSphere)
{
    LightmapSettings* settings = PlacePlaneAndSphere();
    ASSERT_NE(settings, nullptr);
    const uint8_t* texel = kPlaneTexel;
    const float *planeAlbedo = kPlaneAlbedo, *sphereAlbedo = kSphereAlbedo;
    const Vector3f planeAt = kPlaneAt, sphereAt = kSphereAt;
    Render();

    float got[3];
    PixelAt(planeAt, got);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], planeAlbedo[c] * float(texel[c]), 2.0f) << "plane channel " << c;

    // The sphere's pixel facing the camera: normal -z, at the sphere's
    // near side; the SH comes from the probes' blend at its centre, in this
    // gamma project scaled per channel so that its mean is in gamma space.
    const SphericalHarmonicsL2 blended = InGammaProject(ProbeCoefficientsAt(sphereAt));
    float shade[3];
    ShadePackedSH(blended, Vector3f(0, 0, -1), shade);
    PixelAt(sphereAt - Vector3f(0, 0, 1.0f), got);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], std::min(sphereAlbedo[c] * shade[c], 1.0f) * 255.0f, 2.0f) << "sphere channel " << c;

    // Without probes the sphere falls back to the (black) ambient.
    settings->SetLightProbes(nullptr);
    Render();
    PixelAt(sphereAt - Vector3f(0, 0, 1.0f), got);
    EXPECT_NEAR(got[0] + got[1] + got[2], 0.0f, 2.0f);
}

// The same plane and sphere in each fog mode: their colours go toward the
// fog colour by the share the fog takes at their view depths (the camera at
// z -10: 10 for the plane, 9 for the sphere's near side).  Density 0.05,
// linear from 5 to 15, written as the fog settings write them.
TEST_F(BakedLightingOnGles, LightmappedPlaneAndProbeLitSphereAreFoggedInEachMode)
{
    ASSERT_NE(PlacePlaneAndSphere(), nullptr);
    const uint8_t* texel = kPlaneTexel;
    const float *planeAlbedo = kPlaneAlbedo, *sphereAlbedo = kSphereAlbedo;
    const Vector3f planeAt = kPlaneAt, sphereAt = kSphereAt;
    float shade[3];
    ShadePackedSH(InGammaProject(ProbeCoefficientsAt(sphereAt)), Vector3f(0, 0, -1), shade);

    const float fog[3] = {0.2f, 0.4f, 0.6f}, d = 0.05f;
    RenderSettingsWriteGlobalVector("zeruz_FogColor", fog[0], fog[1], fog[2], 1.0f);
    struct Mode
    {
        int mode;
        double Left(double depth) const
        {
            return mode == 1 ? std::clamp((15.0 - depth) / 10.0, 0.0, 1.0) : mode == 2 ? std::exp(-0.05 * depth) : std::exp(-0.0025 * depth * depth);
        }
    };
    for (const Mode m : {Mode{1}, Mode{2}, Mode{3}})
    {
        SCOPED_TRACE("fog mode " + std::to_string(m.mode));
        RenderSettingsWriteGlobalVector("zeruz_FogParams", d * 1.2011224f, d * 1.442695f, m.mode == 1 ? -0.1f : 0.0f, m.mode == 1 ? 1.5f : 0.0f);
        RenderSettingsSetFogKeywords(m.mode);
        Render();
        float got[3];
        PixelAt(planeAt, got);
        for (int c = 0; c < 3; ++c)
        {
            const double lit = planeAlbedo[c] * texel[c], left = m.Left(10.0);
            EXPECT_NEAR(got[c], lit * left + 255.0 * fog[c] * (1.0 - left), 2.0) << "plane channel " << c;
        }
        PixelAt(sphereAt - Vector3f(0, 0, 1.0f), got);
        for (int c = 0; c < 3; ++c)
        {
            // The fog mixes the light before the target clamps it.
            const double lit = sphereAlbedo[c] * shade[c] * 255.0, left = m.Left(9.0);
            EXPECT_NEAR(got[c], std::min(lit * left + 255.0 * fog[c] * (1.0 - left), 255.0), 3.0) << "sphere channel " << c;
        }
    }
    RenderSettingsSetFogKeywords(0);
    RenderSettingsWriteGlobalVector("zeruz_FogParams", 0, 0, 0, 0);
    RenderSettingsWriteGlobalVector("zeruz_FogColor", 0, 0, 0, 0);
}

// A probe-lit sphere alone in the scene keeps the probes' light when the
// same nodes are drawn again.
TEST_F(BakedLightingOnGles, LoneProbeLitSphereKeepsItsLightOnEveryRender)
{
    ASSERT_NO_FATAL_FAILURE(InstallCameraAndProbesOnly());
    const Vector3f sphereAt(1.5f, 0.25f, 0);
    const float albedo[3] = {0.7f, 0.5f, 0.9f};
    const uint32_t sphere = AddNode(MakeSphere(24, 32), sphereAt, 2.0f, MakeLambert(albedo[0], albedo[1], albedo[2]));
    m_Data->nodes.nodes[sphere].flags |= 1u << 15;  // blend probes
    float shade[3];
    ShadePackedSH(InGammaProject(ProbeCoefficientsAt(sphereAt)), Vector3f(0, 0, -1), shade);
    for (int render = 0; render < 3; ++render)
    {
        Render();
        float got[3];
        PixelAt(sphereAt - Vector3f(0, 0, 1.0f), got);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], std::min(albedo[c] * shade[c], 1.0f) * 255.0f, 2.0f) << "render " << render << " channel " << c;
    }
}

// A white lightmapped plane whose RGBM lightmap holds (40, 20, 60) at alpha
// 128: the gamma project decodes it as 5 * alpha * colour.
TEST_F(BakedLightingOnGles, LightmapDecodesWithItsEncodingsConstants)
{
    m_Camera = MakeRenderLoopTestCamera(64);
    const uint8_t texel[4] = {40, 20, 60, 128};
    Object* lightmap = MakeBakedLightmapTexture(texel);
    m_Owned.push_back(lightmap);
    SetBakedLightmapEncoding(lightmap, 2);
    InstallLightmap(lightmap);
    const Vector3f planeAt(-1.5f, 0, 0);
    const uint32_t plane = AddNode(MakePlane(), planeAt, 2.0f, MakeLambert(1, 1, 1));
    m_Data->nodes.nodes[plane].lightmapIndex = 0;
    Render();
    float got[3];
    PixelAt(planeAt, got);
    const float rgbmRange = 5.0f;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], std::min(rgbmRange * texel[3] / 255.0f * texel[c] / 255.0f, 1.0f) * 255.0f, 2.0f) << "channel " << c;
}

TEST_F(BakedLightingOnGles, ProbeWalkHintsAreKeptForTheRenderersStillDrawn)
{
    // Beside a plane, the sphere is drawn by a fresh renderer each frame
    // (renderers made and destroyed), lit by the probes the loop walks to
    // itself: the hints the loop keeps stay at the renderers of the last two
    // frames, and each frame's sphere still gets the probes' blend.
    ASSERT_NO_FATAL_FAILURE(InstallCameraAndProbesOnly());
    const Vector3f sphereAt(1.5f, 0.25f, 0);
    const float albedo[3] = {0.7f, 0.5f, 0.9f};
    BakedTestMesh& mesh = MakeSphere(8, 8);
    Material* lambert = MakeLambert(albedo[0], albedo[1], albedo[2]);
    BakedTestMesh& plane = MakePlane();
    float shade[3];
    ShadePackedSH(InGammaProject(ProbeCoefficientsAt(sphereAt)), Vector3f(0, 0, -1), shade);
    for (int frame = 0; frame < 300; ++frame)
    {
        // A frame's nodes are made for it, as culling makes them.
        m_Data->nodes.Cleanup(true);
        AddNode(plane, Vector3f(-1.5f, 0, 0), 2.0f, lambert);
        const uint32_t sphere = AddNode(mesh, sphereAt, 2.0f, lambert);
        m_Data->nodes.nodes[sphere].flags |= 1u << 15;  // blend probes
        m_Data->nodes.nodes[sphere].instanceID = 1000 + 2 * frame;
        Render();
        ASSERT_LE(GetForwardLoopProbeHintCount(), 2u) << "frame " << frame;
        if (frame % 100 == 0)
        {
            float got[3];
            PixelAt(sphereAt - Vector3f(0, 0, 1.0f), got);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], std::min(albedo[c] * shade[c], 1.0f) * 255.0f, 2.0f) << "frame " << frame << " channel " << c;
        }
    }
}
}  // namespace bakedlightingtest
