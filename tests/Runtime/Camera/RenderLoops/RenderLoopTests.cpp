// The camera's render loop on the GLES device over Mesa's software
// rasteriser: quads of the project's unlit shaders drawn by a camera into a
// target that is read back at the projected centres of the quads; the lists,
// sort distances, pass choice, draw order, callback nodes and the batch
// renderer over the same real shaders and nodes; the objects' per-pixel and
// per-vertex lights from the light stage's per-node lists; the LOD fade
// each object draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCullingStage.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ScreenSpaceShadowMaterial.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ForwardShadows.h"
#include "Runtime/Camera/ShadowCasterDraw.h"
#include "Runtime/Camera/ShadowKeywords.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/ForwardReflectionProbeHooks.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"
#include "tests/Runtime/Camera/RenderLoops/DepthTextureTestReads.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace renderlooptest
{
// Binds the texture globally under the name, as the camera binds its depth
// texture.
void SetRenderLoopTestGlobalTexture(const char* name, RenderTexture* texture)
{
    int32_t id = 0, dimension = 0;
    RenderLoopTestTextureBinding(texture, id, dimension);
    RenderSettingsWriteGlobalTexture(name, id, dimension);
}

using programtest::NewShader;

class RenderLoopEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterRendererClasses();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_RenderLoopEnvironment = testing::AddGlobalTestEnvironment(new RenderLoopEnvironment);

// What the logging draw functions saw, in order.
std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

void LoggingDraw(const RenderNodeQueue& queue, uint32_t node, uint32_t channelMask, int subMesh)
{
    DrawLog().push_back("draw" + std::to_string(node));
    DrawRenderNodeMesh(queue, node, channelMask, subMesh);
}

void LoggingBatchDraw(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask, bool dynamic)
{
    std::string line = std::string(dynamic ? "batch" : "run");
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(entries[i].nodeIndex);
    DrawLog().push_back(line);
    DrawMeshRenderNodeBatch(queue, entries, count, channelMask, dynamic);
}

void LoggingCallback(int queue, uint32_t node, PassApplyContext&, void*)
{
    DrawLog().push_back("callback" + std::to_string(queue) + "@" + std::to_string(node));
}

struct RGBA8
{
    int r, g, b, a;
};

// The culled lights of the scene, with their per-object lists.
void GiveRenderLoopTestLights(SharedRenderSceneData& data, const std::vector<VisibleLight>& entries);

class RenderLoopOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The sort and the dynamic batches run on job workers.
        if (m_OnMetal)
        {
            ASSERT_NO_FATAL_FAILURE(m_Metal.Create(2));
            s_Metal = &m_Metal;
            m_Gfx = m_Metal.Device();
            SetRenderLoopTestPixelReader(&ReadMetalPixel);
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.jobWorkers = 2}));
            m_Device = m_Gles.Device();
            m_Gfx = m_Device;
        }
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        char folder[] = "/tmp/zeruz-renderloop-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Error = Pack(Source("Internal-ErrorShader.shader"));
        ASSERT_NE(m_Error, nullptr);
        Shader::SetDefaultRuntimeShader(m_Error->GetShaderFormShader());
        m_Unlit = Pack(Source("Unlit-Color.shader"));
        m_Transparent = Pack(Source("Unlit-Transparent.shader"));
        m_ForwardPasses = Pack(Source("Unlit-ForwardPasses.shader"));
        ASSERT_TRUE(m_Unlit && m_Transparent && m_ForwardPasses);
        MakeQuadMesh();
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        GetForwardLoopSettings() = ForwardLoopSettings();
        DrawLog().clear();
    }
    void TearDown() override
    {
        DestroyRenderLoopTestCamera(m_Camera);
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
        // Tests that lit their objects leave the loop unlit for the next.
        GetLightCullingHooks() = LightCullingHooks();
        GetForwardLightingHooks() = ForwardLightingHooks();
        if (m_Gfx != nullptr)
        {
            static_cast<GfxThreadableDevice*>(m_Gfx)->SetShadersThreadable(nullptr, nullptr);
            m_Gfx->ReleasePerFrameGeometry();
            m_Gfx->ReleaseSharedGeometryBuffers();
            for (RenderNodeMesh* mesh : {&m_Quad, &m_LitQuad})
            {
                if (mesh->vertexBuffer != nullptr)
                    m_Gfx->DeleteBuffer(mesh->vertexBuffer);
                if (mesh->indexBuffer != nullptr)
                    m_Gfx->DeleteBuffer(mesh->indexBuffer);
            }
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        m_Gles.Destroy();
        m_Metal.Destroy();
        s_Metal = nullptr;
        SetRenderLoopTestPixelReader(nullptr);
        m_Device = nullptr;
        m_Gfx = nullptr;
        GetForwardLoopSettings() = ForwardLoopSettings();
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    static std::string Source(const char* name) { return std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name; }

    Shader* Pack(const std::string& path)
    {
        Shader* shader = m_OnMetal ? PackMetalTestShader(path) : PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // A shader of the test's own passes over the unlit programs.
    Shader* PackPasses(const std::string& name, const std::string& passes)
    {
        for (const char* file : {"Unlit-Color.vert", "Unlit-Color.frag"})
        {
            std::ifstream in(Source(file));
            std::ofstream(m_Folder + "/" + file) << in.rdbuf();
        }
        const std::string path = m_Folder + "/" + name + ".shader";
        std::ofstream(path) << "Shader \"Test/" << name << "\"\nProperty _Color \"Color\" Color 1 1 1 1\nSubShader\n" << passes << "Fallback \"\"\n";
        return Pack(path);
    }
    static std::string PassText(const char* lightMode, const char* extraTag = nullptr)
    {
        std::string text = std::string("  Pass\n    Tag LIGHTMODE ") + lightMode + "\n";
        if (extraTag != nullptr)
            text += std::string("    Tag ") + extraTag + "\n";
        return text + "    Vertex Unlit-Color.vert\n    Fragment Unlit-Color.frag\n";
    }

    Material* MakeMaterial(Shader* shader, float r, float g, float b, float a = 1.0f, int queue = -1, float zTest = 4.0f)
    {
        Material* m = Material::CreateMaterial(shader, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf{r, g, b, a});
        if (m->HasProperty(FastPropertyName("_ZTest")))
            m->SetFloat(FastPropertyName("_ZTest"), zTest);
        m->SetCustomRenderQueue(queue);
        m_Owned.push_back(m);
        return m;
    }

    // A unit quad in the xy plane; lit, with normals along -z and its front
    // that way.
    void FillQuadMesh(RenderNodeMesh& mesh, std::vector<uint8_t>& bytes, std::vector<uint16_t>& indexBytes, bool normals)
    {
        const float plain[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
        const float lit[] = {-0.5f, -0.5f, 0, 0, 0, -1, 0.5f, -0.5f, 0, 0, 0, -1, 0.5f, 0.5f, 0, 0, 0, -1, -0.5f, 0.5f, 0, 0, 0, -1};
        const float* vertices = normals ? lit : plain;
        const size_t size = normals ? sizeof(lit) : sizeof(plain);
        const uint16_t plainIndices[] = {0, 1, 2, 0, 2, 3}, litIndices[] = {0, 2, 1, 0, 3, 2};
        const uint16_t* indices = normals ? litIndices : plainIndices;
        bytes.assign(reinterpret_cast<const uint8_t*>(vertices), reinterpret_cast<const uint8_t*>(vertices) + size);
        indexBytes.assign(indices, indices + 6);
        mesh.channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        if (normals)
            mesh.channels.channels[1] = ChannelInfo{0, 12, 0, 3};
        mesh.vertexStride = normals ? 24 : 12;
        mesh.vertexCount = 4;
        mesh.vertices = bytes.data();
        mesh.indices = indexBytes.data();
        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(size);
        mesh.vertexBuffer = m_Gfx->CreateBuffer(desc);
        m_Gfx->UpdateBuffer(mesh.vertexBuffer, vertices, size);
        desc.size = sizeof(plainIndices);
        desc.target = kGfxBufferTargetIndex;
        mesh.indexBuffer = m_Gfx->CreateBuffer(desc);
        m_Gfx->UpdateBuffer(mesh.indexBuffer, indices, sizeof(plainIndices));
        mesh.declaration = m_Gfx->GetVertexDeclaration(mesh.channels);
        MeshSubMeshRecord s;
        s.indexCount = 6;
        s.vertexCount = 4;
        mesh.subMeshes.push_back(s);
        mesh.subMeshes.push_back(s);
    }
    void MakeQuadMesh()
    {
        FillQuadMesh(m_Quad, m_QuadVertices, m_QuadIndices, false);
        FillQuadMesh(m_LitQuad, m_LitQuadVertices, m_LitQuadIndices, true);
    }

    // A quad of the given size facing the camera, centred at p.
    uint32_t AddQuad(const Vector3f& p, float size, const std::vector<Material*>& materials)
    {
        RenderNode node;
        node.worldMatrix.SetIdentity();
        node.worldMatrix.Get(0, 0) = node.worldMatrix.Get(1, 1) = node.worldMatrix.Get(2, 2) = size;
        node.worldMatrix.Get(0, 3) = p.x;
        node.worldMatrix.Get(1, 3) = p.y;
        node.worldMatrix.Get(2, 3) = p.z;
        node.worldAABB = AABB{p, Vector3f(size * 0.5f, size * 0.5f, 0)};
        node.mesh = &m_Quad;
        node.draw = &LoggingDraw;
        node.drawBatch = &LoggingBatchDraw;
        // The node holds one reference to each material's shared data.
        std::vector<RenderNodeMaterial> list;
        for (Material* m : materials)
            list.push_back(RenderNodeMaterial{m->AcquireSharedMaterialData(), m->GetCustomRenderQueue()});
        m_MaterialLists.push_back(std::move(list));
        node.materials = m_MaterialLists.back().data();
        node.materialCount = static_cast<int32_t>(m_MaterialLists.back().size());
        Queue().nodes.push_back(node);
        ++Queue().preparedCount;
        return static_cast<uint32_t>(Queue().nodes.size() - 1);
    }

    // A quad with normals of the given material, which the light stage
    // reaches (uniformly scaled).
    uint32_t AddLitQuad(const Vector3f& p, float size, Material* material)
    {
        const uint32_t index = AddQuad(p, size, {material});
        RenderNode& node = Queue().nodes[index];
        node.mesh = &m_LitQuad;
        node.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)};
        node.transformType = 1;
        return index;
    }
    // The camera's frame on a rendering path, read at the probes.
    std::vector<RGBA8> RenderPathPixels(int path, const Vector3f* probes, size_t count)
    {
        m_Camera.camera->SetRenderingPath(path);
        Render(path);
        std::vector<RGBA8> pixels;
        for (size_t i = 0; i < count; ++i)
            pixels.push_back(PixelAt(probes[i]));
        return pixels;
    }
    // The light stage, deferred support and the deferred shading shader of
    // the deferred tests; answers the Lambert shader they draw (null when a
    // shader does not pack).
    Shader* PrepareLambertDeferred()
    {
        InstallLightCullingStage();
        GetGraphicsCaps().UpdateDeferredSupport(m_Gfx->GetRenderer(), 0);
        Shader* lambert = Pack(Source("Lambert.shader"));
        Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
        if (lambert == nullptr || deferredShading == nullptr)
            return nullptr;
        SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
        return lambert;
    }
    // PrepareLambertDeferred with the light pre-pass path's lighting shader
    // too, for tests that draw through both deferred paths.
    Shader* PrepareBothDeferredPaths()
    {
        Shader* lambert = PrepareLambertDeferred();
        Shader* prePass = Pack(Source("Internal-PrePassLighting.shader"));
        if (lambert == nullptr || prePass == nullptr)
            return nullptr;
        SetRenderLoopTestBuiltinShader(2, prePass->GetInstanceID(), 1);
        return lambert;
    }
    // One directional light (0.3) over the whole view.
    void GiveOneDirectionalLight()
    {
        std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f))};
        lights[0].screenRects[0] = lights[0].screenRects[1] = LightScreenRect{0, 0, 1, 1};
        GiveRenderLoopTestLights(*m_Data, lights);
    }
    // A command buffer at each of the camera's events that calls the
    // callback with the event (the command buffer hooks installed).
    void CallAtCameraEvents(std::initializer_list<int> events, RenderPluginCallback callback)
    {
        InstallCameraCommandBufferHooks();
        const int32_t cameraID = m_Camera.camera->GetInstanceID();
        for (int event : events)
        {
            RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
            b->AddIssuePluginEvent(callback, event);
            AddCameraCommandBuffer(cameraID, event, b);
            b->Release();
        }
    }
    // The lit scene of the deferred paths' tests: a big Lambert quad, a small
    // blue one in front whose material disables the pass named, a lit quad
    // on layer 5 which the point light skips, an unlit quad and a
    // transparent one; a directional light (0.3) and a point light at
    // (1.5, 0, -1.5).  Answers the probe points: 6 is the blue quad, 7
    // empty, 8 the layer-5 quad, 9 beside it.
    std::vector<Vector3f> AddLitDeferredTestScene(Shader* lambert, const char* disabledPass)
    {
        AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
        Material* disabled = MakeMaterial(lambert, 0, 0, 1);
        SharedMaterialData* disabledData = disabled->AcquireSharedMaterialData();
        disabledData->disabledPasses.push_back(GetShaderTagID(disabledPass));
        disabledData->Release();
        AddLitQuad(Vector3f(2, 2, -0.5f), 1, disabled);
        AddLitQuad(Vector3f(0.5f, 1.5f, -0.3f), 0.8f, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
        Queue().nodes.back().layer = 5;
        AddQuad(Vector3f(-2, 2, -0.5f), 1, {MakeMaterial(m_Unlit, 0.9f, 0.1f, 0.2f)});
        AddQuad(Vector3f(1.5f, -1.5f, -1), 1.5f, {MakeMaterial(m_Transparent, 0, 0, 1, 0.5f)});
        std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f)),
                                            lightcull::EntryFor(lightcull::NewLightData(kLightPoint, Vector3f(1.5f, 0, -1.5f), 5.0f))};
        for (VisibleLight& e : lights)
            e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
        lights[1].cullingMask = lights[1].lightData->m_CullingMask.m_Bits = ~(1u << 5);
        GiveRenderLoopTestLights(*m_Data, lights);
        return {{0, 0, 0}, {1.5f, 0, 0}, {-1.5f, -1.5f, 0}, {2.5f, 1, 0}, {1.5f, -1.5f, 0}, {-2, 2, 0}, {2, 2, 0}, {4.5f, 4.5f, 0}, {0.5f, 1.5f, 0},
                {0.5f, 0.8f, 0}};
    }

    void ExpectUnlitAndTransparentQuads();
    void ExpectLambertForwardFrame();

    // A 64 x 64 target seen by a camera at (0, 0, -10) looking along +z.
    void MakeCamera() { m_Camera = MakeRenderLoopTestCamera(kSize); }
    void Render(int path = 1)
    {
        CullResults results;
        results.culled = true;
        results.renderingPath = path;
        m_Data->AddRef();
        results.sharedData = m_Data;
        m_Camera.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }
    // Two quads turned to face the camera: one of a shader whose render
    // type is "Opaque", one of a shader with none.
    // The untyped quad's material may give itself a render type.
    bool AddTypedAndUntypedQuads(const Vector3f& typedAt, const Vector3f& untypedAt, const char* untypedOverride = nullptr)
    {
        Shader* typed = PackPasses("Typed", "  Tag RenderType Opaque\n" + PassText("ALWAYS"));
        Shader* untyped = PackPasses("Untyped", PassText("ALWAYS"));
        if (typed == nullptr || untyped == nullptr)
            return false;
        for (const auto& q : {std::make_pair(typedAt, typed), std::make_pair(untypedAt, untyped)})
        {
            Material* material = MakeMaterial(q.second, 1, 0, 0);
            if (q.second == untyped && untypedOverride != nullptr)
                material->SetOverrideTag(kShaderTagRenderType, GetShaderTagID(untypedOverride));
            RenderNode& node = Queue().nodes[AddQuad(q.first, 2, {material})];
            // Half a turn about y: the quad's front faces the camera.
            node.worldMatrix.Get(0, 0) = node.worldMatrix.Get(2, 2) = -2.0f;
        }
        return true;
    }
    // The typed and untyped quads drawn into the camera's depth-normals
    // texture (depth texture mode 2, far plane 1000).
    bool RenderDepthNormalsOfTypedAndUntypedQuads(const Vector3f& typedAt, const Vector3f& untypedAt, const char* untypedOverride)
    {
        MakeCamera();
        Shader* depthNormals = Pack(Source("Internal-DepthNormalsTexture.shader"));
        if (depthNormals == nullptr)
            return false;
        SetRenderLoopTestBuiltinShader(4, depthNormals->GetInstanceID(), 1);
        if (!AddTypedAndUntypedQuads(typedAt, untypedAt, untypedOverride))
            return false;
        m_Camera.camera->SetDepthTextureMode(2);
        m_Camera.camera->SetFar(1000.0f);
        RenderDepthTextures();
        return true;
    }
    // The camera's depth-texture step over the test's nodes.
    void RenderDepthTextures()
    {
        CullResults results;
        results.culled = true;
        results.renderingPath = 1;
        m_Data->AddRef();
        results.sharedData = m_Data;
        BindRenderLoopTestTarget(m_Camera);
        RenderCameraDepthTextures(*m_Camera.camera, results, 0);
    }
    RGBA8 PixelAt(const Vector3f& world)
    {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(world);
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Gfx, m_Camera, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)), p);
        return RGBA8{p[0], p[1], p[2], p[3]};
    }
    static void ExpectColour(const RGBA8& got, float r, float g, float b, const char* what)
    {
        EXPECT_NEAR(got.r, r * 255.0f, 1.0f) << what;
        EXPECT_NEAR(got.g, g * 255.0f, 1.0f) << what;
        EXPECT_NEAR(got.b, b * 255.0f, 1.0f) << what;
    }

    // The prepared loop of the node queue's opaque or transparent list, its
    // items sorted as the loop sorts them.
    ForwardShaderRenderLoop* PrepareSorted(RenderLoopContext& context, bool opaque, int path = 1)
    {
        BuildRenderObjectLists(context);
        ForwardShaderRenderLoop* loop = PrepareForwardShaderRenderLoop(context, opaque ? context.opaque : context.transparent, path);
        ForwardSortContext sort{loop, true};
        std::sort(loop->items.begin(), loop->items.end(), [&](const ForwardDrawItem& a, const ForwardDrawItem& b) {
            return opaque ? ForwardOpaqueLess(sort, a, b) : ForwardTransparentLess(sort, a, b);
        });
        return loop;
    }
    RenderNodeQueue& Queue() { return m_Data->nodes; }
    RenderLoopContext* NewContext()
    {
        RenderLoopContext* c = PrepareRenderLoopContext(m_Loop, nullptr, m_Data);
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 3) = 10.0f;  // the camera at z = -10 looking along +z
        SetupCameraRenderData(*c, view, Vector3f(0, 0, -10), false, kTransparencySortDefault, Vector3f(0, 0, 1));
        return c;
    }

    static constexpr int kSize = 64;
    GfxDeviceGLES* m_Device = nullptr;
    // The device the scene draws on: the GLES one, or the Metal one when
    // m_OnMetal is set before SetUp.
    GfxDevice* m_Gfx = nullptr;
    bool m_OnMetal = false;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Error = nullptr;
    Shader* m_Unlit = nullptr;
    Shader* m_Transparent = nullptr;
    Shader* m_ForwardPasses = nullptr;
    std::vector<Object*> m_Owned;
    std::string m_Folder;
    RenderNodeMesh m_Quad, m_LitQuad;
    std::vector<uint8_t> m_QuadVertices, m_LitQuadVertices;
    std::vector<uint16_t> m_QuadIndices, m_LitQuadIndices;
    std::deque<std::vector<RenderNodeMaterial>> m_MaterialLists;
    SharedRenderSceneData* m_Data = nullptr;
    RenderLoop m_Loop;
    RenderLoopTestCamera m_Camera;
    MesaGfxDevice m_Gles;
    MetalStandInGfxDevice m_Metal;

    // The Metal device's read of one pixel, rows counted from the bottom
    // as GL counts them: render textures are drawn under the inverted
    // projection, so their first row in memory is the bottom one, as GL's.
    static bool ReadMetalPixel(GfxDevice& device, RenderSurfaceBase* surface, int x, int y, uint8_t out[4])
    {
        if (device.GetRenderer() != MetalStandInGfxDevice::kRenderer || s_Metal == nullptr)
            return false;
        int w = 0, h = 0;
        const std::vector<uint8_t> image = s_Metal->ReadSurface(surface, w, h);
        if (x < 0 || y < 0 || x >= w || y >= h)
            return true;
        std::memcpy(out, image.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
        return true;
    }
    static inline MetalStandInGfxDevice* s_Metal = nullptr;
};

// Two opaque quads of the unlit shader and a transparent one half over the
// right one: the probes of both devices' tests.
void RenderLoopOnGles::ExpectUnlitAndTransparentQuads()
{
    MakeCamera();
    const Vector3f left(-2, 0, 0), right(2, 0, 0), front(2, 0, -1);
    AddQuad(left, 2, {MakeMaterial(m_Unlit, 1, 0, 0)});
    AddQuad(right, 2, {MakeMaterial(m_Unlit, 0, 1, 0)});
    const float a = 0.5f;
    AddQuad(front, 1, {MakeMaterial(m_Transparent, 0, 0, 1, a)});
    Render();
    ExpectColour(PixelAt(left), 1, 0, 0, "opaque red quad");
    ExpectColour(PixelAt(Vector3f(2, 0.8f, 0)), 0, 1, 0, "green quad beside the transparent one");
    // a * top + (1 - a) * below, in 8-bit steps.
    const RGBA8 blend = PixelAt(front);
    EXPECT_NEAR(blend.g, (1 - a) * 255.0f, 1.0f);
    EXPECT_NEAR(blend.b, a * 255.0f, 1.0f);
    EXPECT_NEAR(blend.r, 0, 1.0f);
    ExpectColour(PixelAt(Vector3f(0, 2.9f, 0)), 0, 0, 0, "the clear between the quads");
}

TEST_F(RenderLoopOnGles, MeshesShowTheirMaterialColoursAndTheTransparentQuadBlendsOverTheOneBehind)
{
    ExpectUnlitAndTransparentQuads();
}

// The geometry step of instanced batches, counted: each call begins one
// instanced draw of a run of nodes, the sub-mesh of the first node's mesh.
int g_InstancedGeometryCalls = 0;
uint32_t CountingInstancedGeometry(void*, const RenderNode& node, uint32_t subMesh, InstancedGeometry& geometry)
{
    ++g_InstancedGeometryCalls;
    if (node.mesh == nullptr || subMesh >= node.mesh->subMeshes.size())
        return 0;
    const RenderNodeMesh& mesh = *node.mesh;
    const MeshSubMeshRecord& s = mesh.subMeshes[subMesh];
    geometry.indexBuffer = mesh.indexBuffer;
    geometry.streams[0].buffer = mesh.vertexBuffer;
    geometry.streams[0].stride = mesh.vertexStride;
    geometry.streamCount = 1;
    geometry.declaration = mesh.declaration;
    geometry.range = DrawBuffersRange();
    geometry.range.topology = s.topology;
    geometry.range.firstIndexByte = s.firstIndexByte;
    geometry.range.indexCount = s.indexCount;
    geometry.range.firstVertex = s.firstVertex;
    geometry.range.vertexCount = s.vertexCount;
    geometry.range.instanceCount = 1;
    return 1;
}

// Instancing switched on in the device's capabilities for one test; its own
// capability bits come back for the next.
struct InstancingCapsOn
{
    uint32_t flags = GetGraphicsCaps().shaderCapsFlags;
    InstancingCapsOn()
    {
        GetGraphicsCaps().shaderCapsFlags |= kShaderCapsInstancing;
        GetInstancingCaps().Update();
    }
    ~InstancingCapsOn()
    {
        GetGraphicsCaps().shaderCapsFlags = flags;
        GetInstancingCaps().Update();
    }
    InstancingCapsOn(const InstancingCapsOn&) = delete;
    InstancingCapsOn& operator=(const InstancingCapsOn&) = delete;
};

// Three quads of one material whose pass compiles an instancing variant:
// the forward loop draws them in one instanced draw, each placed by its own
// matrix from the instancing block, and the frame matches the one drawn
// node by node with the plain variant.
TEST_F(RenderLoopOnGles, QuadsOfAnInstancingMaterialDrawInOneInstancedDrawWithTheOneByOneFrame)
{
    const InstancingCapsOn instancing;
    ASSERT_TRUE(IsInstancingAvailable());
    {
        std::ifstream in(Source("Unlit-Color.frag"));
        std::ofstream(m_Folder + "/Unlit-Color.frag") << in.rdbuf();
    }
    std::ofstream(m_Folder + "/Instanced.vert") << R"(#version 450
layout(location = 0) in vec4 in_POSITION0;
#ifdef INSTANCING_ON
struct PropsArray_t { mat4 zeruz_ObjectToWorldArray; };
layout(std140, binding = 3) uniform ZeruzInstancing_Props { PropsArray_t PropsArray[4]; };
#define OBJECT_TO_WORLD PropsArray[gl_InstanceID].zeruz_ObjectToWorldArray
#else
layout(std140, binding = 0) uniform ZeruzPerDraw { mat4 zeruz_ObjectToWorld; mat4 zeruz_WorldToObject; };
#define OBJECT_TO_WORLD zeruz_ObjectToWorld
#endif
layout(std140, binding = 1) uniform ZeruzPerCamera { mat4 zeruz_MatrixVP; };
void main() { gl_Position = zeruz_MatrixVP * (OBJECT_TO_WORLD * vec4(in_POSITION0.xyz, 1.0)); }
)";
    const std::string path = m_Folder + "/Instanced.shader";
    std::ofstream(path) << "Shader \"Test/Instanced\"\nProperty _Color \"Color\" Color 1 1 1 1\nSubShader\n  Tag RenderType Opaque\n"
                           "  Pass\n    Tag LIGHTMODE ALWAYS\n    Keywords\n    Keywords INSTANCING_ON\n"
                           "    Vertex Instanced.vert\n    Fragment Unlit-Color.frag\nFallback \"\"\n";
    Shader* shader = Pack(path);
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf{0.2f, 0.6f, 1.0f, 1.0f});
    material->SetEnableInstancingVariants(true);
    m_Owned.push_back(material);
    MakeCamera();
    const std::vector<Vector3f> centres = {Vector3f(-2.5f, 0, 0), Vector3f(0, 1.5f, 0), Vector3f(2.5f, -1, 0)};
    std::vector<uint32_t> nodes;
    for (const Vector3f& c : centres)
    {
        nodes.push_back(AddQuad(c, 1.5f, {material}));
        Queue().nodes[nodes.back()].batchFlags |= kRenderNodeBatchInstancing;
        Queue().nodes[nodes.back()].prepareInstancedGeometry = &CountingInstancedGeometry;
    }
    const std::vector<Vector3f> probes = {centres[0], centres[1], centres[2], Vector3f(0, 0, 0), Vector3f(-2.5f, 1.5f, 0),
                                          Vector3f(2.5f, 0.2f, 0)};
    auto frame = [&] {
        std::vector<RGBA8> pixels;
        for (const Vector3f& p : probes)
            pixels.push_back(PixelAt(p));
        return pixels;
    };

    g_InstancedGeometryCalls = 0;
    Render();
    const std::vector<RGBA8> instanced = frame();
    EXPECT_EQ(g_InstancedGeometryCalls, 1);
    for (const std::string& line : DrawLog())
        ADD_FAILURE() << "drawn outside the instanced draw: " << line;
    for (int i = 0; i < 3; ++i)
        ExpectColour(instanced[i], 0.2f, 0.6f, 1.0f, "quad centre");
    for (int i = 3; i < 6; ++i)
        ExpectColour(instanced[i], 0, 0, 0, "the clear between the quads");

    // Without the nodes' instancing support the quads draw one by one.
    for (uint32_t n : nodes)
        Queue().nodes[n].batchFlags &= ~uint32_t(kRenderNodeBatchInstancing);
    g_InstancedGeometryCalls = 0;
    DrawLog().clear();
    Render();
    EXPECT_EQ(g_InstancedGeometryCalls, 0);
    EXPECT_FALSE(DrawLog().empty());
    const std::vector<RGBA8> single = frame();
    for (size_t i = 0; i < probes.size(); ++i)
    {
        EXPECT_EQ(single[i].r, instanced[i].r) << i;
        EXPECT_EQ(single[i].g, instanced[i].g) << i;
        EXPECT_EQ(single[i].b, instanced[i].b) << i;
    }
}

// Instances that carry their SH stay in one instanced draw while the SH
// changes from object to object, each showing its own; asking for probe
// occlusion under that layout (SH but no occlusion per instance) marks the
// batch.
TEST_F(RenderLoopOnGles, InstancesCarryingTheirOwnSHStayInOneInstancedDraw)
{
    const InstancingCapsOn instancing;
    ASSERT_TRUE(IsInstancingAvailable());
    std::ofstream(m_Folder + "/InstancedSH.vert") << R"(#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out vec4 vs_COLOR0;
#ifdef INSTANCING_ON
struct PropsArray_t { mat4 zeruz_ObjectToWorldArray; vec4 zeruz_SHArArray; vec4 zeruz_SHAgArray; vec4 zeruz_SHAbArray;
    vec4 zeruz_SHBrArray; vec4 zeruz_SHBgArray; vec4 zeruz_SHBbArray; vec4 zeruz_SHCArray; };
layout(std140, binding = 3) uniform ZeruzInstancing_Props { PropsArray_t PropsArray[4]; };
#define OBJECT_TO_WORLD PropsArray[gl_InstanceID].zeruz_ObjectToWorldArray
#define SH_RED PropsArray[gl_InstanceID].zeruz_SHArArray
#else
layout(std140, binding = 0) uniform ZeruzPerDraw { mat4 zeruz_ObjectToWorld; mat4 zeruz_WorldToObject; };
layout(std140, binding = 2) uniform ZeruzLighting { vec4 zeruz_SHAr; };
#define OBJECT_TO_WORLD zeruz_ObjectToWorld
#define SH_RED zeruz_SHAr
#endif
layout(std140, binding = 1) uniform ZeruzPerCamera { mat4 zeruz_MatrixVP; };
void main()
{
    vs_COLOR0 = SH_RED;
    gl_Position = zeruz_MatrixVP * (OBJECT_TO_WORLD * vec4(in_POSITION0.xyz, 1.0));
}
)";
    std::ofstream(m_Folder + "/InstancedSH.frag") << R"(#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 0) out vec4 SV_Target0;
void main() { SV_Target0 = vec4(vs_COLOR0.rgb, 1.0); }
)";
    const std::string path = m_Folder + "/InstancedSH.shader";
    std::ofstream(path) << "Shader \"Test/InstancedSH\"\nSubShader\n  Tag RenderType Opaque\n"
                           "  Pass\n    Tag LIGHTMODE ALWAYS\n    Keywords\n    Keywords INSTANCING_ON\n"
                           "    Vertex InstancedSH.vert\n    Fragment InstancedSH.frag\nFallback \"\"\n";
    Shader* shader = Pack(path);
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetEnableInstancingVariants(true);
    m_Owned.push_back(material);
    MakeCamera();
    const Vector3f centres[3] = {Vector3f(-2.5f, 0, 0), Vector3f(0, 1.5f, 0), Vector3f(2.5f, -1, 0)};
    const float sh[3][4] = {{0.8f, 0.2f, 0.0f, 0.0f}, {0.0f, 0.6f, 0.4f, 0.0f}, {0.3f, 0.0f, 0.9f, 0.0f}};
    std::vector<uint32_t> nodes;
    for (const Vector3f& c : centres)
    {
        nodes.push_back(AddQuad(c, 1.5f, {material}));
        Queue().nodes[nodes.back()].batchFlags |= kRenderNodeBatchInstancing;
        Queue().nodes[nodes.back()].prepareInstancedGeometry = &CountingInstancedGeometry;
    }
    int shSlot = -1;
    ASSERT_TRUE(FindBuiltinVector("zeruz_SHAr", &shSlot));
    SharedMaterialData& shared = *const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
    ParsedPass& pass = *shader->GetParsedShader()->subShaders[0]->passes[0];
    for (bool probeOcclusion : {true, false})
    {
        SCOPED_TRACE(probeOcclusion);
        m_Camera.camera->SetupRender(m_Camera.camera->GetRenderMatrices(), Camera::kRenderFlagSetRenderTarget);
        m_Gfx->Clear(7, GfxColor{0, 0, 0, 1}, 1.0f, 0);
        g_InstancedGeometryCalls = 0;
        DrawLog().clear();
        PassApplyContext context;
        {
            BatchRenderer batch(Queue(), false, 1, false);
            ASSERT_TRUE(batch.InstancingAllowed());
            for (size_t i = 0; i < 3; ++i)
            {
                batch.WriteBuiltinVector(shSlot, sh[i], kBatchBreakSH);
                if (i == 0)
                {
                    ASSERT_NE(batch.SetupPass(context, shared, shader, 0, pass, 0, Queue().nodes[nodes[0]].batchFlags, false, probeOcclusion, nullptr), -1);
                    ASSERT_TRUE(batch.IsInstancing());
                    EXPECT_EQ((batch.GetBatchFlags() & 8) != 0, probeOcclusion);
                }
                EXPECT_EQ(batch.CanJoinBatch(Queue().nodes[nodes[i]], 0), kBatchJoins) << i;
                batch.Add(nodes[i], 0);
            }
            batch.End();
        }
        EXPECT_EQ(g_InstancedGeometryCalls, 1) << "one instanced draw for the three";
        for (const std::string& line : DrawLog())
            ADD_FAILURE() << "drawn outside the instanced draw: " << line;
        for (size_t i = 0; i < 3; ++i)
            ExpectColour(PixelAt(centres[i]), sh[i][0], sh[i][1], sh[i][2], "each quad shows its own SH");
        ExpectColour(PixelAt(Vector3f(0, 0, 0)), 0, 0, 0, "the clear between the quads");
    }
}

// The forward frame of the deferred tests' lit scene: Lambert quads under a
// directional light of 0.3 and a point light, an unlit and a transparent
// quad.
void RenderLoopOnGles::ExpectLambertForwardFrame()
{
    InstallLightCullingStage();
    Shader* lambert = Pack(Source("Lambert.shader"));
    ASSERT_NE(lambert, nullptr);
    MakeCamera();
    const std::vector<Vector3f> probes = AddLitDeferredTestScene(lambert, "DEFERRED");
    Render(1);
    std::vector<RGBA8> forward;
    for (const Vector3f& p : probes)
        forward.push_back(PixelAt(p));
    GetLightCullingHooks().releaseSharedData(*m_Data);
    // The point light brightens the pixels near it.
    EXPECT_GT(forward[1].r, forward[2].r + 20);
    EXPECT_GT(forward[2].r, 40);
    // The quad on layer 5 has the directional light alone: 0.8 x 0.3.
    EXPECT_NEAR(forward[8].r, 0.8f * 0.3f * 255.0f, 1.5f);
    EXPECT_GT(forward[9].r, forward[8].r + 10);
    // The blue quad covers the big one; the unlit quad keeps its colour.
    EXPECT_GT(forward[6].b, 40);
    ExpectColour(forward[5], 0.9f, 0.1f, 0.2f, "unlit quad");
    ExpectColour(forward[7], 0, 0, 0, "the clear beside the scene");
}

TEST_F(RenderLoopOnGles, LambertQuadsUnderTheDirectionalAndThePointLightDrawForward)
{
    ExpectLambertForwardFrame();
}

// The same scenes drawn by the forward loop on the Metal device over the
// executing stand-in give the probes the GLES tests expect.
class RenderLoopOnMetal : public RenderLoopOnGles
{
protected:
    RenderLoopOnMetal() { m_OnMetal = true; }
};

TEST_F(RenderLoopOnMetal, UnlitAndTransparentQuadsGiveTheGlesProbePixels)
{
    ExpectUnlitAndTransparentQuads();
}

TEST_F(RenderLoopOnMetal, LambertQuadsGiveTheGlesProbePixels)
{
    ExpectLambertForwardFrame();
}

// The camera events the test buffers' plugin events saw, in order.
std::vector<int>& CameraEventTrace()
{
    static std::vector<int> s_Trace;
    return s_Trace;
}
void RecordCameraEvent(int eventID, void*)
{
    CameraEventTrace().push_back(eventID);
}

// The camera's depth texture holds the window depth of the opaque quad at
// its probe pixel (the device's projection applied to the quad's point), and
// the clear depth beside it and where only a queue-3000 quad stands.
TEST_F(RenderLoopOnGles, CameraDepthTextureHoldsTheOpaqueQuadsDepthAndLeavesOutTheTransparentOne)
{
    MakeCamera();
    // The test quads turn their back to the camera; their caster pass draws
    // both sides.
    const std::string caster = "  Pass\n    Tag LIGHTMODE SHADOWCASTER\n    State zTest 4\n    State zWrite 1\n    State culling 0\n"
                               "    Vertex Unlit-Color.vert\n    Fragment Unlit-Color.frag\n";
    Shader* shader = PackPasses("DepthCaster", PassText("ALWAYS") + caster);
    ASSERT_NE(shader, nullptr);
    const Vector3f opaque(-1.5f, 0, 0), transparent(1.5f, 0, 0), empty(0, 2.5f, 0);
    AddQuad(opaque, 2, {MakeMaterial(shader, 1, 0, 0)});
    AddQuad(transparent, 2, {MakeMaterial(shader, 0, 1, 0, 1, 3000)});
    m_Camera.camera->SetDepthTextureMode(1);
    CullResults results;
    results.culled = true;
    results.renderingPath = 1;
    m_Data->AddRef();
    results.sharedData = m_Data;
    // Buffers at camera events 0 and 1 run before and after the depth pass;
    // the one after it finds the texture under the built-in depth type.
    InstallCameraCommandBufferHooks();
    InstallCameraDepthTextures();
    CameraEventTrace().clear();
    const int32_t cameraID = m_Camera.camera->GetInstanceID();
    const FastPropertyName fromBuffer("_DepthFromCommandBuffer");
    for (int event : {1, 0})
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddIssuePluginEvent(&RecordCameraEvent, event);
        if (event == 1)
            b->AddSetGlobalTexture(fromBuffer.index, kBuiltinRTDepth, -1, 0);
        AddCameraCommandBuffer(cameraID, event, b);
        b->Release();
    }
    BindRenderLoopTestTarget(m_Camera);
    Camera* previousCamera = GetRenderManager().GetCurrentCamera();
    GetRenderManager().SetCurrentCamera(m_Camera.camera);
    {
        LogCapture log;
        RenderCameraDepthTextures(*m_Camera.camera, results, 0);
        for (const CapturedLog& e : LogCapture::Entries())
            ADD_FAILURE() << e.message;
    }
    GetRenderManager().SetCurrentCamera(previousCamera);
    ReleaseCameraCommandBuffers(cameraID);
    Camera::SetCommandBufferHooks(nullptr, nullptr);
    EXPECT_EQ(CameraEventTrace(), (std::vector<int>{0, 1}));
    ASSERT_NE(RenderLoopTestDepthTextureID(m_Camera), 0) << "no depth texture was rendered";
    {
        const ShaderPropertySheet& globals = GetGlobalShaderProperties();
        const int offset = globals.FindProperty(fromBuffer);
        ASSERT_GE(offset, 0) << "the buffer set no texture";
        EXPECT_EQ(globals.GetTextureBindingAtOffset(offset).textureId,
                  static_cast<int32_t>(GetCameraDepthTexture(*m_Camera.camera)->GetTextureID(false)));
    }
    std::string name;
    int width = 0, height = 0;
    ReadRenderLoopTestDepthTexture(m_Camera, name, width, height);
    EXPECT_EQ(name, "Camera DepthTexture");
    EXPECT_EQ(width, kSize);
    EXPECT_EQ(height, kSize);

    // The device's matrices as the pass drew, to window depth.
    const Matrix4x4f viewProjection = m_Device->GetViewProjectionMatrix();
    const float p[4] = {opaque.x, opaque.y, opaque.z, 1.0f};
    float clipZ = 0, clipW = 0;
    for (int k = 0; k < 4; ++k)
    {
        clipZ += viewProjection.Get(2, k) * p[k];
        clipW += viewProjection.Get(3, k) * p[k];
    }
    const float window = (clipZ / clipW) * 0.5f + 0.5f;
    const auto depthAt = [&](const Vector3f& world) {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(world);
        return ReadRenderLoopTestDepth(*m_Device, m_Camera, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
    };
    EXPECT_LT(window, 0.99f);
    EXPECT_NEAR(depthAt(opaque), window, 2.0f / 255.0f) << "the opaque quad's depth";
    EXPECT_NEAR(depthAt(transparent), 1.0f, 1e-4f) << "the queue-3000 quad is not in the depth pass";
    EXPECT_NEAR(depthAt(empty), 1.0f, 1e-4f) << "the clear depth";
    ReleaseCameraDepthTextures(*m_Camera.camera);
    EXPECT_EQ(RenderLoopTestDepthTextureID(m_Camera), 0);
}

// A camera rendering with a replacement shader fills its depth texture with
// the caster pass of the replacement's subshader that the material's render
// type picks: a quad whose render type the replacement lacks stays out.
TEST_F(RenderLoopOnGles, AReplacementCamerasDepthTextureHoldsOnlyTheObjectsItsReplacementDraws)
{
    MakeCamera();
    const std::string caster = "  Pass\n    Tag LIGHTMODE SHADOWCASTER\n    State zTest 4\n    State zWrite 1\n    State culling 0\n"
                               "    Vertex Unlit-Color.vert\n    Fragment Unlit-Color.frag\n";
    Shader* opaqueShader = PackPasses("DepthOpaque", "  Tag RenderType Opaque\n" + PassText("ALWAYS") + caster);
    Shader* treeShader = PackPasses("DepthTree", "  Tag RenderType Tree\n" + PassText("ALWAYS") + caster);
    Shader* replacement = PackPasses("DepthReplacement", "  Tag RenderType Opaque\n" + caster);
    ASSERT_NE(opaqueShader, nullptr);
    ASSERT_NE(treeShader, nullptr);
    ASSERT_NE(replacement, nullptr);
    const Vector3f opaque(-1.5f, 0, 0), tree(1.5f, 0, 0);
    AddQuad(opaque, 2, {MakeMaterial(opaqueShader, 1, 0, 0)});
    AddQuad(tree, 2, {MakeMaterial(treeShader, 0, 1, 0)});
    m_Camera.camera->SetDepthTextureMode(1);
    InstallCameraDepthTextures();
    BindRenderLoopTestTarget(m_Camera);
    const auto depthAt = [&](const Vector3f& world) {
        const Vector3f sp = m_Camera.camera->WorldToScreenPoint(world);
        return ReadRenderLoopTestDepth(*m_Device, m_Camera, static_cast<int>(std::floor(sp.x)), static_cast<int>(std::floor(sp.y)));
    };
    struct Case
    {
        Shader* replacement;
        bool treeDrawn;
    } cases[] = {{nullptr, true}, {replacement, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.replacement != nullptr ? "with the replacement" : "without");
        CullResults results;
        results.culled = true;
        results.renderingPath = 1;
        results.replacementShader = c.replacement;
        results.replacementTag = c.replacement != nullptr ? GetShaderTagID("RenderType") : 0;
        m_Data->AddRef();
        results.sharedData = m_Data;
        RenderCameraDepthTextures(*m_Camera.camera, results, 0);
        ASSERT_NE(RenderLoopTestDepthTextureID(m_Camera), 0) << "no depth texture was rendered";
        EXPECT_LT(depthAt(opaque), 0.99f) << "the opaque quad's depth";
        if (c.treeDrawn)
        {
            EXPECT_LT(depthAt(tree), 0.99f) << "the tree quad draws with its own caster pass";
        }
        else
        {
            EXPECT_NEAR(depthAt(tree), 1.0f, 1e-4f) << "the replacement has no subshader for the tree quad";
        }
        ReleaseCameraDepthTextures(*m_Camera.camera);
        results.replacementShader = nullptr;
    }
}

// What a light's buffers saw of the pass context's shadow keywords when
// they ran.
struct ScreenMaskEvent
{
    int event;
    bool depth, screen, soft;
};
std::vector<ScreenMaskEvent>& ScreenMaskEvents()
{
    static std::vector<ScreenMaskEvent> s_Events;
    return s_Events;
}
void RecordScreenMaskEvent(int eventID, void*)
{
    const ShaderKeywordSet& k = GetDefaultPassContext().keywords;
    ScreenMaskEvents().push_back({eventID, k.IsEnabled(CreateShaderKeyword("SHADOWS_DEPTH")), k.IsEnabled(CreateShaderKeyword("SHADOWS_SCREEN")),
                                  k.IsEnabled(CreateShaderKeyword("SHADOWS_SOFT"))});
}

// The screen-space mask drawn with the built-in collection shader: every
// pixel maps to the middle of a map cleared to depth 0 (a caster before
// everything) or 1 (nothing), so the mask holds the light's share left by
// its strength (1 - 0.75) or all of it, for hard and soft shadows alike.
// The light's buffers of events 2 and 3 run before and after it, seeing the
// map's keywords, then the mask's.
TEST_F(RenderLoopOnGles, ScreenSpaceShadowMaskRunsTheLightsEventsAroundItAndHoldsTheLightsShare)
{
    MakeCamera();
    Shader* collector = Pack(Source("Internal-ScreenSpaceShadows.shader"));
    ASSERT_NE(collector, nullptr);
    SetRenderLoopTestBuiltinShader(3, collector->GetInstanceID(), 1);
    // Materials find the map, a render texture, through the texture library.
    InstallMaterialTextureQuery();
    const int32_t light = 4242;
    for (int event : {3, 2})
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddIssuePluginEvent(&RecordScreenMaskEvent, event);
        AddLightCommandBuffer(light, event, b, 0xFFFFFFFFu);
        b->Release();
    }
    Matrix4x4f middle;
    for (float& v : middle.m_Data)
        v = 0.0f;
    middle.Get(0, 3) = middle.Get(1, 3) = middle.Get(2, 3) = 0.5f;
    middle.Get(3, 3) = 1.0f;
    ShadowReceiverValues receiver;
    receiver.shadowStrength = 0.75f;
    receiver.shadowMapWidth = receiver.shadowMapHeight = 4;
    receiver.cameraFar = m_Camera.camera->GetFar();
    receiver.shadowDistance = receiver.fadeDistance = 40.0f;
    ASSERT_TRUE(SetupShadowReceiverParams(receiver, middle, m_Device->GetBuiltinValues()));
    PassApplyContext& context = GetDefaultPassContext();
    context.keywords.Enable(CreateShaderKeyword("SHADOWS_SINGLE_CASCADE"));
    struct Case
    {
        int shadowType;
        float mapDepth;
        int red;
    } cases[] = {{1, 0.0f, 64}, {1, 1.0f, 255}, {2, 0.0f, 64}, {2, 1.0f, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shadow type " << c.shadowType << ", map depth " << c.mapDepth);
        BindRenderLoopTestTarget(m_Camera);
        m_Camera.camera->SetupRender(m_Camera.camera->GetRenderMatrices(), 0);
        RenderTexture* map = MakeRenderLoopTestShadowMap(4, c.mapDepth);
        ASSERT_NE(map, nullptr);
        ScreenMaskEvents().clear();
        ScreenSpaceShadowLight request;
        request.lightInstanceID = light;
        request.shadowType = c.shadowType;
        request.qualityShadows = 2;
        request.shadowDistance = 40.0f;
        RenderTexture* mask = RenderScreenSpaceShadows(*m_Camera.camera, request, map, context.keywords, nullptr);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(RenderLoopTestTextureName(mask), "Screenspace ShadowMap");
        ASSERT_EQ(ScreenMaskEvents().size(), 2u);
        EXPECT_EQ(ScreenMaskEvents()[0].event, 2);
        EXPECT_TRUE(ScreenMaskEvents()[0].depth);
        EXPECT_FALSE(ScreenMaskEvents()[0].screen);
        EXPECT_EQ(ScreenMaskEvents()[1].event, 3);
        EXPECT_FALSE(ScreenMaskEvents()[1].depth);
        EXPECT_TRUE(ScreenMaskEvents()[1].screen);
        EXPECT_EQ(ScreenMaskEvents()[1].soft, c.shadowType == 2);
        RenderLoopTestCamera view;
        view.target = mask;
        for (const int at : {1, kSize / 2, kSize - 2})
        {
            uint8_t px[4] = {0, 0, 0, 0};
            ReadRenderLoopTestPixel(*m_Device, view, at, at, px);
            EXPECT_NEAR(px[0], c.red, 2) << "pixel " << at << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]) << " " << int(px[3]);
        }
        ReleaseRenderLoopTestTemporary(mask);
    }
    ClearShadowKeywords(context.keywords);
    ReleaseLightCommandBuffers(light);
    CleanupScreenSpaceShadows();
    SetMaterialTextureQuery(nullptr);
    ResetRenderLoopTestGraphicsSettings();
}

// A projection set by hand may tilt depth across the view (an oblique near
// plane): the collector's own pass for it finds each pixel's distance along
// its ray, so one stored depth lies nearer on one side than the other.  The
// shadow matrix darkens whatever lies beyond a threshold distance; under the
// plain projection the stored depth stands for one distance everywhere.
TEST_F(RenderLoopOnGles, ScreenSpaceShadowsOfAHandSetProjectionReadDepthAlongEachRay)
{
    MakeCamera();
    Shader* collector = Pack(Source("Internal-ScreenSpaceShadows.shader"));
    ASSERT_NE(collector, nullptr);
    SetRenderLoopTestBuiltinShader(3, collector->GetInstanceID(), 1);
    InstallMaterialTextureQuery();
    PassApplyContext& context = GetDefaultPassContext();
    context.keywords.Enable(CreateShaderKeyword("SHADOWS_SINGLE_CASCADE"));
    const float centreDistance = 5.0f;
    struct Case
    {
        bool tilted;
        int shadowType;
        float threshold;
        int red;
    } cases[] = {{false, 1, 4.5f, 64}, {false, 1, 5.5f, 255}, {true, 1, 5.0f, -1}, {true, 2, 5.0f, -1}};
    for (const Case& k : cases)
    {
        const bool tilted = k.tilted;
        SCOPED_TRACE(testing::Message() << (tilted ? "tilted" : "plain") << " projection, shadow type " << k.shadowType << ", threshold "
                                        << k.threshold);
        Camera& camera = *m_Camera.camera;
        camera.ResetProjectionMatrix();
        if (tilted)
        {
            Matrix4x4f oblique = camera.GetProjectionMatrix();
            oblique.Get(2, 0) += 0.05f;
            camera.SetProjectionMatrix(oblique);
        }
        BindRenderLoopTestTarget(m_Camera);
        camera.SetupRender(camera.GetRenderMatrices(), 0);
        // The window depth the device gives the point straight ahead.
        const Matrix4x4f& device = m_Device->GetDeviceProjectionMatrix();
        const float clipZ = -centreDistance * device.Get(2, 2) + device.Get(2, 3);
        const float clipW = -centreDistance * device.Get(3, 2) + device.Get(3, 3);
        RenderTexture* depth = MakeRenderLoopTestShadowMap(4, (clipZ / clipW) * 0.5f + 0.5f);
        RenderTexture* map = MakeRenderLoopTestShadowMap(4, 0.5f);
        ASSERT_TRUE(depth != nullptr && map != nullptr);
        SetRenderLoopTestGlobalTexture("_CameraDepthTexture", depth);
        // coord.z = 0.5 + 0.1 (distance ahead - threshold).
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        Matrix4x4f worldToShadow;
        for (float& v : worldToShadow.m_Data)
            v = 0.0f;
        worldToShadow.Get(0, 3) = worldToShadow.Get(1, 3) = 0.5f;
        for (int c = 0; c < 4; ++c)
            worldToShadow.Get(2, c) = -0.1f * worldToCamera.Get(2, c);
        worldToShadow.Get(2, 3) += 0.5f - 0.1f * k.threshold;
        worldToShadow.Get(3, 3) = 1.0f;
        ShadowReceiverValues receiver;
        receiver.shadowStrength = 0.75f;
        receiver.shadowMapWidth = receiver.shadowMapHeight = 4;
        receiver.cameraFar = camera.GetFar();
        receiver.shadowDistance = receiver.fadeDistance = 40.0f;
        ASSERT_TRUE(SetupShadowReceiverParams(receiver, worldToShadow, m_Device->GetBuiltinValues()));
        ScreenSpaceShadowLight request;
        request.lightInstanceID = 4243;
        request.shadowType = k.shadowType;
        request.qualityShadows = 2;
        request.shadowDistance = 40.0f;
        RenderTexture* mask = RenderScreenSpaceShadows(camera, request, map, context.keywords, nullptr);
        ASSERT_NE(mask, nullptr);
        RenderLoopTestCamera view;
        view.target = mask;
        uint8_t left[4] = {0, 0, 0, 0}, right[4] = {0, 0, 0, 0};
        ReadRenderLoopTestPixel(*m_Device, view, 1, kSize / 2, left);
        ReadRenderLoopTestPixel(*m_Device, view, kSize - 2, kSize / 2, right);
        if (tilted)
        {
            EXPECT_NEAR(std::min(left[0], right[0]), 64, 2) << int(left[0]) << " " << int(right[0]);
            EXPECT_NEAR(std::max(left[0], right[0]), 255, 2) << int(left[0]) << " " << int(right[0]);
        }
        else
        {
            EXPECT_NEAR(left[0], k.red, 2);
            EXPECT_NEAR(right[0], k.red, 2);
        }
        ReleaseRenderLoopTestTemporary(mask);
        ReleaseRenderLoopTestTemporary(map);
        ReleaseRenderLoopTestTemporary(depth);
    }
    m_Camera.camera->ResetProjectionMatrix();
    ClearShadowKeywords(context.keywords);
    CleanupScreenSpaceShadows();
    SetMaterialTextureQuery(nullptr);
    ResetRenderLoopTestGraphicsSettings();
}

// The depth-normals texture (depth texture mode 2) drawn with the settings'
// depth-normals shader as a replacement by "RenderType": the opaque-typed
// quad, turned to face the camera 10 ahead, holds its distance over the far
// plane (0.01: 2.55 / 255, then the rest .55 of a step) in blue and alpha,
// while the quad of a shader without a render type is left out and keeps
// the clear value; the depth texture is not rendered for mode 2 alone.
TEST_F(RenderLoopOnGles, DepthNormalsTextureDrawsTheObjectsOfTheReplacementsRenderType)
{
    const Vector3f left(-1.5f, 0, 0), right(1.5f, 0, 0);
    ASSERT_TRUE(RenderDepthNormalsOfTypedAndUntypedQuads(left, right, nullptr));
    EXPECT_EQ(RenderLoopTestDepthTextureID(m_Camera), 0) << "mode 2 alone renders no depth texture";
    RenderTexture* texture = GetCameraDepthNormalsTexture(*m_Camera.camera);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(RenderLoopTestTextureName(texture), "Camera DepthNormalsTexture");
    RenderLoopTestCamera view;
    view.target = texture;
    const auto pixelAt = [&](const Vector3f& world, uint8_t out[4]) {
        const Vector3f p = m_Camera.camera->WorldToScreenPoint(world);
        ReadRenderLoopTestPixel(*m_Device, view, static_cast<int>(p.x), static_cast<int>(p.y), out);
    };
    uint8_t drawn[4], left_out[4];
    pixelAt(left, drawn);
    pixelAt(right, left_out);
    // The test quad carries positions only, so its normal channels say
    // nothing; its distance does.
    EXPECT_NEAR(drawn[2], 2, 2);
    EXPECT_NEAR(drawn[3], 140, 3);
    EXPECT_EQ(std::vector<int>(left_out, left_out + 4), (std::vector<int>{128, 128, 255, 255})) << "the untyped quad is not drawn";
    ReleaseCameraDepthTextures(*m_Camera.camera);
    EXPECT_EQ(GetCameraDepthNormalsTexture(*m_Camera.camera), nullptr);
    ResetRenderLoopTestGraphicsSettings();
}

// A material's own "RenderType" stands for its shader's: the untyped
// shader's quad, its material tagged "Opaque", draws into the depth-normals
// texture like the typed one.
TEST_F(RenderLoopOnGles, AMaterialsOverrideTagChoosesTheReplacementSubShader)
{
    const Vector3f left(-1.5f, 0, 0), right(1.5f, 0, 0);
    ASSERT_TRUE(RenderDepthNormalsOfTypedAndUntypedQuads(left, right, "Opaque"));
    RenderTexture* texture = GetCameraDepthNormalsTexture(*m_Camera.camera);
    ASSERT_NE(texture, nullptr);
    RenderLoopTestCamera view;
    view.target = texture;
    for (const Vector3f& at : {left, right})
    {
        const Vector3f p = m_Camera.camera->WorldToScreenPoint(at);
        uint8_t pixel[4];
        ReadRenderLoopTestPixel(*m_Device, view, static_cast<int>(p.x), static_cast<int>(p.y), pixel);
        EXPECT_NEAR(pixel[3], 140, 3) << "the quad at x " << at.x << " holds its distance";
    }
    ReleaseCameraDepthTextures(*m_Camera.camera);
    ResetRenderLoopTestGraphicsSettings();
}

std::vector<std::string>& ODSTestLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}
bool CaptureODSTestLog(const LogEntry& entry)
{
    ODSTestLog().push_back(entry.message);
    return false;
}

// A stereo cube face (its keyword on) draws the camera's world-position
// texture as a replacement by "RenderType": the opaque-typed quad's pixels
// hold its world position in a float texture, the untyped quad's keep the
// clear value; without the keyword nothing is drawn, and without the shader
// (and without its fallback) the miss is logged once and nothing is drawn.
TEST_F(RenderLoopOnGles, StereoCubeFacesDrawTheWorldPositionOfTheReplacementsRenderType)
{
    MakeCamera();
    Shader* world = Pack(Source("Internal-ODSWorldTexture.shader"));
    ASSERT_NE(world, nullptr);
    const Vector3f left(-1.5f, 0.75f, 2.0f), right(1.5f, 0, 0);
    ASSERT_TRUE(AddTypedAndUntypedQuads(left, right));
    RenderDepthTextures();
    EXPECT_EQ(m_Camera.camera->GetODSWorldTexture(), nullptr) << "a mono render draws no world positions";

    ODSTestLog().clear();
    SetLogEntryCallback(&CaptureODSTestLog);
    SetStereoCubemapKeyword(true);
    RenderDepthTextures();
    RenderDepthTextures();
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(std::count(ODSTestLog().begin(), ODSTestLog().end(), "Unable to find ODSWorldTexture shader"), 1) << "looked up once";
    EXPECT_EQ(m_Camera.camera->GetODSWorldTexture(), nullptr);

    // A camera of its own looks the shader up afresh.
    DestroyRenderLoopTestCamera(m_Camera);
    MakeCamera();
    m_Mapper->AddShader(world, "Hidden/Internal-ODSWorldTexture");
    RenderDepthTextures();
    SetStereoCubemapKeyword(false);
    RenderTexture* texture = m_Camera.camera->GetODSWorldTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(RenderLoopTestTextureName(texture), "Camera ODSWorldTexture");
    // The pixel at the typed quad's projected centre, and where its centre's
    // ray meets the quad's plane, 12 ahead of the camera.
    const Vector3f s = m_Camera.camera->WorldToScreenPoint(left);
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    const Vector3f want = m_Camera.camera->ScreenToWorldPoint(Vector3f(x + 0.5f, y + 0.5f, 12.0f));
    float drawn[4], leftOut[4];
    ReadRenderLoopTestPixelFloat(*m_Device, *texture, x, y, drawn);
    const Vector3f r = m_Camera.camera->WorldToScreenPoint(right);
    ReadRenderLoopTestPixelFloat(*m_Device, *texture, static_cast<int>(r.x), static_cast<int>(r.y), leftOut);
    EXPECT_NEAR(drawn[0], want.x, 0.01f);
    EXPECT_NEAR(drawn[1], want.y, 0.01f);
    EXPECT_NEAR(drawn[2], left.z, 1e-3f);
    EXPECT_EQ(drawn[3], 1.0f);
    EXPECT_EQ(std::vector<float>(leftOut, leftOut + 4), (std::vector<float>{0, 0, 0, 1})) << "the untyped quad is not drawn";
    ReleaseCameraDepthTextures(*m_Camera.camera);
    EXPECT_EQ(m_Camera.camera->GetODSWorldTexture(), nullptr);
}

TEST_F(RenderLoopOnGles, OpaqueQuadsDrawFrontToBackAndTransparentOnesBackToFront)
{
    MakeCamera();
    // Depth test off: whatever draws last shows.
    AddQuad(Vector3f(0, 0, -7), 1, {MakeMaterial(m_Unlit, 1, 0, 0, 1, -1, 8)});  // 3 from the camera
    AddQuad(Vector3f(0, 0, -1), 1, {MakeMaterial(m_Unlit, 0, 1, 0, 1, -1, 8)});  // 9 from the camera
    // The farther one three times as large and as far out: the same on screen.
    AddQuad(Vector3f(1.5f, 0, -7), 1, {MakeMaterial(m_Transparent, 0, 0, 1, 0.5f)});
    AddQuad(Vector3f(4.5f, 0, -1), 3, {MakeMaterial(m_Transparent, 1, 0, 0, 0.5f)});
    Render();
    ExpectColour(PixelAt(Vector3f(0, 0, -1)), 0, 1, 0, "the farther opaque quad on top");
    // Red behind first, then blue in front: 0.5 blue + 0.5 (0.5 red).
    const RGBA8 t = PixelAt(Vector3f(1.5f, 0, -7));
    EXPECT_NEAR(t.b, 0.5f * 255.0f, 1.0f);
    EXPECT_NEAR(t.r, 0.25f * 255.0f, 1.5f);
}

// The graphics settings' sort along an axis, which a camera takes when it
// is made, orders the transparent quads: along (0, 0, -1) the nearer blue
// quad counts as the farther one and draws first.
TEST_F(RenderLoopOnGles, TransparentQuadsFollowTheGraphicsSettingsSortAxisTheCameraTookWhenMade)
{
    SetRenderLoopTestBuiltinShader(4, 0, 0);
    GetGraphicsSettings()->m_TransparencySortMode = kTransparencySortCustomAxis;
    GetGraphicsSettings()->m_TransparencySortAxis = Vector3f(0, 0, -1);
    MakeCamera();
    ResetRenderLoopTestGraphicsSettings();
    EXPECT_EQ(m_Camera.camera->GetTransparencySortMode(), kTransparencySortCustomAxis);
    AddQuad(Vector3f(1.5f, 0, -7), 1, {MakeMaterial(m_Transparent, 0, 0, 1, 0.5f)});
    AddQuad(Vector3f(4.5f, 0, -1), 3, {MakeMaterial(m_Transparent, 1, 0, 0, 0.5f)});
    Render();
    // Blue first, then red over it: 0.5 red + 0.5 (0.5 blue).
    const RGBA8 t = PixelAt(Vector3f(1.5f, 0, -7));
    EXPECT_NEAR(t.r, 0.5f * 255.0f, 1.0f);
    EXPECT_NEAR(t.b, 0.25f * 255.0f, 1.5f);
    // The camera's own copy goes back to the projection's order on reset.
    m_Camera.camera->Reset();
    EXPECT_EQ(m_Camera.camera->GetTransparencySortMode(), kTransparencySortDefault);
}

// After the opaque objects: the sky between events 14 and 15 only for a
// camera that clears with it, the halos (-1 in the trace), the opaque image
// effects' events 12 and 13, then the transparent objects from event 16;
// the GUI layer (-2) draws over the finished image after event 19 and
// before event 20.
TEST_F(RenderLoopOnGles, TheSkyAndTheHalosComeBeforeTheOpaqueImageEffectsAndTheGUILayerBeforeTheLastEvent)
{
    MakeCamera();
    AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(m_Unlit, 1, 0, 0)});
    InstallCameraCommandBufferHooks();
    const int32_t cameraID = m_Camera.camera->GetInstanceID();
    for (int event : {12, 13, 14, 15, 16, 19, 20})
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddIssuePluginEvent(&RecordCameraEvent, event);
        AddCameraCommandBuffer(cameraID, event, b);
        b->Release();
    }
    SetRenderLoopHalos([](Camera&) { CameraEventTrace().push_back(-1); });
    Camera::SetGUILayerHook([](Camera&) { CameraEventTrace().push_back(-2); });
    struct Case
    {
        uint32_t clear;
        std::vector<int> order;
    } cases[] = {{Camera::kSkybox, {14, 15, -1, 12, 13, 16, 19, -2, 20}}, {Camera::kSolidColor, {-1, 12, 13, 16, 19, -2, 20}}};
    for (const Case& c : cases)
    {
        m_Camera.camera->SetClearFlags(c.clear);
        CameraEventTrace().clear();
        Render();
        EXPECT_EQ(CameraEventTrace(), c.order) << "clear flags " << c.clear;
    }
    SetRenderLoopHalos(nullptr);
    Camera::SetGUILayerHook(nullptr);
    ReleaseCameraCommandBuffers(cameraID);
    Camera::SetCommandBufferHooks(nullptr, nullptr);
}

// The LOD fade each drawn node saw, by node.
std::map<uint32_t, ShaderVector4f>& DrawnLODFades()
{
    static std::map<uint32_t, ShaderVector4f> s_Fades;
    return s_Fades;
}

ShaderVector4f CurrentLODFade()
{
    int slot = -1;
    FindBuiltinVector("zeruz_LODFade", &slot);
    return GetGfxDevice().GetBuiltinValues().GetVector(slot);
}

void LODFadeRecordingDraw(const RenderNodeQueue& queue, uint32_t node, uint32_t channelMask, int subMesh)
{
    DrawnLODFades()[node] = CurrentLODFade();
    DrawRenderNodeMesh(queue, node, channelMask, subMesh);
}

void LODFadeRecordingBatchDraw(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask, bool dynamic)
{
    for (int i = 0; i < count; ++i)
        DrawnLODFades()[entries[i].nodeIndex] = CurrentLODFade();
    DrawMeshRenderNodeBatch(queue, entries, count, channelMask, dynamic);
}

// Each object draws with its own cross-fade (|f|, its sixteenth, 0, 0), one
// material for all, so only the fade parts them; a loop that draws no
// fading object leaves the fade at zero.
TEST_F(RenderLoopOnGles, ObjectsDrawWithTheirOwnLODFade)
{
    MakeCamera();
    Material* material = MakeMaterial(m_Unlit, 1, 1, 1);
    struct Case
    {
        float fade, x, y;
    } cases[] = {{0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.9375f}, {-0.25f, 0.25f, 0.25f}, {0.0f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.25f}};
    std::vector<uint32_t> nodes;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const uint32_t n = AddQuad(Vector3f(-3.0f + 1.5f * static_cast<float>(i), 0, 0), 1, {material});
        Queue().nodes[n].lodFade = cases[i].fade;
        Queue().nodes[n].draw = &LODFadeRecordingDraw;
        Queue().nodes[n].drawBatch = &LODFadeRecordingBatchDraw;
        nodes.push_back(n);
    }
    DrawnLODFades().clear();
    Render();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ASSERT_EQ(DrawnLODFades().count(nodes[i]), 1u) << cases[i].fade;
        const ShaderVector4f v = DrawnLODFades()[nodes[i]];
        EXPECT_FLOAT_EQ(v.x, cases[i].x) << cases[i].fade;
        EXPECT_FLOAT_EQ(v.y, cases[i].y) << cases[i].fade;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 0.0f);
    }
    for (uint32_t n : nodes)
        Queue().nodes[n].lodFade = 0.0f;
    Render();
    EXPECT_EQ(CurrentLODFade().x, 0.0f);
}

// The shared data's visible lights and per-node lists, as the light stage
// leaves them, over lights built in place; directional ones first.
void GiveRenderLoopTestLights(SharedRenderSceneData& data, const std::vector<VisibleLight>& entries)
{
    data.visibleLights = ZERUZ_NEW(VisibleLights, kMemTempJobAlloc);
    VisibleLights& lights = *data.visibleLights;
    lights.lights = entries;
    for (const VisibleLight& e : entries)
    {
        if (e.type == kLightDirectional)
            ++lights.directionalCount;
        else
            ++lights.visiblePointCount;
    }
    lights.hasMainLight = lights.directionalCount > 0 ? 1 : 0;
    data.perObjectLights = ZERUZ_NEW(PerObjectLightLists, kMemTempJobAlloc);
    PerObjectLightsInput input;
    input.nodes = data.nodes.nodes.data();
    input.nodeCount = static_cast<int32_t>(data.nodes.nodes.size());
    input.lights = data.visibleLights;
    SchedulePerObjectLights(input, *data.perObjectLights);
}

TEST_F(RenderLoopOnGles, PerPixelLightsDrawTheAdditivePassOncePerLightInsideTheirScissor)
{
    InstallLightCullingStage();
    MakeCamera();
    const float add = 0.25f;
    Material* m = MakeMaterial(m_ForwardPasses, 0.2f, 0, 0);
    m->SetColor(FastPropertyName("_AddColor"), ColorRGBAf{0, add, 0, 0});
    // A quad filling the middle of the view; left and right of its centre.
    AddQuad(Vector3f(0, 0, 0), 6, {m});
    const Vector3f left(-1.5f, 0, 0), right(1.5f, 0, 0);
    struct Case
    {
        const char* what;
        std::vector<int> types;       // one light each, in front of the quad
        LightScreenRect rect;         // every local light's screen rectangle
        float leftGreen, rightGreen;  // in units of the additive colour
        float lightPos[4];            // "_WorldSpaceLightPos0" the last pass left
    };
    const LightScreenRect full{0, 0, 1, 1}, leftHalf{0, 0, 0.5f, 1};
    const Case cases[] = {
        {"no lights", {}, full, 0, 0, {0, 0, 0, 0}},
        {"one point light", {kLightPoint}, full, 1, 1, {0, 0, -1, 1}},
        {"two point lights", {kLightPoint, kLightPoint}, full, 2, 2, {0, 0, -1, 1}},
        {"a point light scissored to the left half", {kLightPoint}, leftHalf, 1, 0, {0, 0, -1, 1}},
        // Shining along +z: the base pass gets the direction towards it.
        {"the main directional light lights the base pass only", {kLightDirectional}, full, 0, 0, {0, 0, -1, 0}},
        {"a main directional and a point light", {kLightDirectional, kLightPoint}, full, 1, 1, {0, 0, -1, 1}},
    };
    int lightPosSlot = -1;
    ASSERT_TRUE(FindBuiltinVector("_WorldSpaceLightPos0", &lightPosSlot));
    for (const Case& c : cases)
    {
        std::vector<VisibleLight> entries;
        for (int type : c.types)
        {
            VisibleLight e = lightcull::EntryFor(lightcull::NewLightData(type, Vector3f(0, 0, -1), 20.0f));
            e.screenRects[0] = e.screenRects[1] = c.rect;
            entries.push_back(e);
        }
        GiveRenderLoopTestLights(*m_Data, entries);
        Render();
        const RGBA8 l = PixelAt(left), r = PixelAt(right);
        EXPECT_NEAR(l.r, 0.2f * 255.0f, 1.0f) << c.what;
        EXPECT_NEAR(l.g, c.leftGreen * add * 255.0f, 1.0f) << c.what;
        EXPECT_NEAR(r.g, c.rightGreen * add * 255.0f, 1.0f) << c.what;
        const ShaderVector4f p = m_Device->GetBuiltinValues().GetVector(lightPosSlot);
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, p.w}), (std::vector<float>(c.lightPos, c.lightPos + 4))) << c.what;
        // The next case culls afresh.
        GetLightCullingHooks().releaseSharedData(*m_Data);
    }
}

// Lambert quads under a directional and a point light, drawn forward and
// through the deferred path (path 3) by the same camera: the deferred frame
// gives the forward frame's pixels.  An unlit quad without a deferred pass
// and a transparent quad are drawn forward in both; a lit quad whose
// material disables its deferred pass is not drawn into the G-buffer; a
// quad on a layer the point light skips is left to the directional light by
// the stencil.  Without the deferred shading shader, path 3 draws the
// forward frame.
TEST_F(RenderLoopOnGles, DeferredShadingGivesTheForwardFramesPixels)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    ASSERT_TRUE(GetGraphicsCaps().supportsDeferred);
    Shader* lambert = Pack(Source("Lambert.shader"));
    Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
    ASSERT_TRUE(lambert != nullptr && deferredShading != nullptr);
    SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
    MakeCamera();
    const std::vector<Vector3f> probes = AddLitDeferredTestScene(lambert, "DEFERRED");
    std::vector<RGBA8> forward, deferred;
    Render(1);
    for (const Vector3f& p : probes)
        forward.push_back(PixelAt(p));
    m_Camera.camera->SetRenderingPath(3);
    ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), 3);
    Render(3);
    for (const Vector3f& p : probes)
        deferred.push_back(PixelAt(p));
    // Without the deferred shading shader the camera draws forward.
    ResetRenderLoopTestGraphicsSettings();
    CleanupDeferredShading();
    std::vector<RGBA8> fallback;
    Render(3);
    for (const Vector3f& p : probes)
        fallback.push_back(PixelAt(p));
    GetLightCullingHooks().releaseSharedData(*m_Data);
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ((std::vector<int>{fallback[i].r, fallback[i].g, fallback[i].b}), (std::vector<int>{forward[i].r, forward[i].g, forward[i].b}))
            << "probe " << i << " without the deferred shader";

    // The point light brightens the pixels near it: the frames are lit.
    EXPECT_GT(forward[1].r, forward[2].r + 20);
    EXPECT_GT(forward[2].r, 40);
    for (size_t i = 0; i < forward.size(); ++i)
    {
        if (i == 6)
            continue;
        EXPECT_NEAR(deferred[i].r, forward[i].r, 2) << "probe " << i;
        EXPECT_NEAR(deferred[i].g, forward[i].g, 2) << "probe " << i;
        EXPECT_NEAR(deferred[i].b, forward[i].b, 2) << "probe " << i;
    }
    // The quad on layer 5 keeps the directional light alone, beside it the
    // point light adds.
    EXPECT_NEAR(deferred[8].r, 0.8f * 0.3f * 255.0f, 1.5f);
    EXPECT_GT(deferred[9].r, deferred[8].r + 10);
    // Forward the blue quad covers the big one; deferred it is left out.
    EXPECT_GT(forward[6].b, 40);
    EXPECT_EQ(deferred[6].b, 0);
    EXPECT_GT(deferred[6].r, 40);
}


// The light pre-pass (path 2) over the scene of the deferred shading test,
// for an LDR and an HDR camera: the lights' light alone goes into the light
// buffer (2^-light, or added with HDR), each object's final pass multiplies
// its colour in and adds its ambient, so the frame is the forward one.  The
// unlit quad has no pre-pass subshader and is drawn forward, the
// transparent one after; the quad whose material disables its final pass
// still writes its normal and depth in the base pass, so neither it nor the
// big quad behind it shows there.
TEST_F(RenderLoopOnGles, LightPrePassGivesTheForwardFramesPixels)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    ASSERT_TRUE(GetGraphicsCaps().supportsLegacyDeferred);
    Shader* lambert = Pack(Source("Lambert.shader"));
    Shader* prePass = Pack(Source("Internal-PrePassLighting.shader"));
    ASSERT_TRUE(lambert != nullptr && prePass != nullptr);
    SetRenderLoopTestBuiltinShader(2, prePass->GetInstanceID(), 1);
    for (const bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "HDR camera" : "LDR camera");
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            GetGraphicsSettings()->GetTierSettings(tier).useHDR = hdr;
        MakeCamera();
        m_Camera.camera->SetHDR(hdr);
        const std::vector<Vector3f> probes = AddLitDeferredTestScene(lambert, "PREPASSFINAL");
        std::vector<RGBA8> forward, prepass;
        m_Camera.camera->SetRenderingPath(1);
        Render(1);
        for (const Vector3f& p : probes)
            forward.push_back(PixelAt(p));
        m_Camera.camera->SetRenderingPath(2);
        ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), 2);
        Render(2);
        for (const Vector3f& p : probes)
            prepass.push_back(PixelAt(p));
        // The normals target: the hidden quad's normal, zero where nothing is.
        const ShaderPropertySheet& globals = GetGlobalShaderProperties();
        const int offset = globals.FindProperty(FastPropertyName("_CameraNormalsTexture"));
        RenderTexture* normals = offset >= 0 ? RenderLoopTestRenderTextureOfID(globals.GetTextureBindingAtOffset(offset).textureId) : nullptr;
        ASSERT_TRUE(normals != nullptr);
        EXPECT_EQ(RenderLoopTestTextureName(normals), "Deferred NormalsSpec");
        uint8_t hidden[4] = {}, nothing[4] = {1, 1, 1, 1};
        const Vector3f h = m_Camera.camera->WorldToScreenPoint(probes[6]), n = m_Camera.camera->WorldToScreenPoint(probes[7]);
        ReadRenderLoopTestTexturePixel(*m_Device, *normals, static_cast<int>(h.x), static_cast<int>(h.y), hidden);
        ReadRenderLoopTestTexturePixel(*m_Device, *normals, static_cast<int>(n.x), static_cast<int>(n.y), nothing);
        GetLightCullingHooks().releaseSharedData(*m_Data);
        CleanupLegacyDeferredLighting();
        EXPECT_EQ((std::vector<int>{hidden[0], hidden[1], hidden[2]}), (std::vector<int>{128, 128, 0}));
        EXPECT_EQ((std::vector<int>{nothing[0], nothing[1], nothing[2], nothing[3]}), (std::vector<int>{0, 0, 0, 0}));

        // Both frames are lit by both lights.
        EXPECT_GT(forward[1].r, forward[2].r + 20);
        EXPECT_GT(forward[2].r, 40);
        for (size_t i = 0; i < forward.size(); ++i)
        {
            if (i == 6)
                continue;
            EXPECT_NEAR(prepass[i].r, forward[i].r, 2) << "probe " << i;
            EXPECT_NEAR(prepass[i].g, forward[i].g, 2) << "probe " << i;
            EXPECT_NEAR(prepass[i].b, forward[i].b, 2) << "probe " << i;
        }
        // The quad on layer 5 keeps the directional light alone.
        EXPECT_NEAR(prepass[8].r, 0.8f * 0.3f * 255.0f, 1.5f);
        EXPECT_GT(prepass[9].r, prepass[8].r + 10);
        // Forward the blue quad covers the big one; here the camera's clear
        // shows through where it stands in front.
        EXPECT_GT(forward[6].b, 40);
        EXPECT_EQ((std::vector<int>{prepass[6].r, prepass[6].g, prepass[6].b}), (std::vector<int>{prepass[7].r, prepass[7].g, prepass[7].b}));
        DestroyRenderLoopTestCamera(m_Camera);
        m_Data->Release();
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
    }
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = false;
    ResetRenderLoopTestGraphicsSettings();
}

// Without a light the final pass reads a 16 x 16 stand-in for the light
// buffer, white without HDR and black with it: no light either way, the
// frame is the forward one without lights.  (Without the pre-pass lighting
// shader the built-in white texture stands in: the player case
// PrePassDemoLightsShadowsAndFogsItsFacesAsTheForwardDemoDoes shows it.)
TEST_F(RenderLoopOnGles, LightPrePassWithoutLightsReadsAUniformStandInLightBuffer)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    Shader* lambert = Pack(Source("Lambert.shader"));
    Shader* prePass = Pack(Source("Internal-PrePassLighting.shader"));
    ASSERT_TRUE(lambert != nullptr && prePass != nullptr);
    struct Case
    {
        const char* what;
        bool hdr;
        int texel;  // the stand-in's channels
    };
    const Case cases[] = {{"LDR", false, 255}, {"HDR", true, 0}};
    SetRenderLoopTestBuiltinShader(2, prePass->GetInstanceID(), 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            GetGraphicsSettings()->GetTierSettings(tier).useHDR = c.hdr;
        MakeCamera();
        m_Camera.camera->SetHDR(c.hdr);
        RenderNode& node = Queue().nodes[AddQuad(Vector3f(0, 0, 0), 6, {MakeMaterial(lambert, 0.8f, 0.6f, 0.4f)})];
        node.mesh = &m_LitQuad;
        node.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)};
        node.transformType = 1;
        GiveRenderLoopTestLights(*m_Data, {});
        const Vector3f probes[] = {{0, 0, 0}, {-2, 1.5f, 0}};
        const std::vector<RGBA8> forward = RenderPathPixels(1, probes, std::size(probes));
        const std::vector<RGBA8> prepass = RenderPathPixels(2, probes, std::size(probes));
        const ShaderPropertySheet& globals = GetGlobalShaderProperties();
        const int offset = globals.FindProperty(FastPropertyName("_LightBuffer"));
        ASSERT_GE(offset, 0);
        const int32_t id = globals.GetTextureBindingAtOffset(offset).textureId;
        RenderTexture* buffer = RenderLoopTestRenderTextureOfID(id);
        uint8_t texel[4] = {7, 7, 7, 7};
        if (buffer != nullptr && !c.hdr)
            ReadRenderLoopTestTexturePixel(*m_Device, *buffer, 3, 3, texel);
        float texelFloat[4] = {7, 7, 7, 7};
        if (buffer != nullptr && c.hdr)
            ReadRenderLoopTestPixelFloat(*m_Device, *buffer, 3, 3, texelFloat);
        GetLightCullingHooks().releaseSharedData(*m_Data);
        CleanupLegacyDeferredLighting();
        ASSERT_TRUE(buffer != nullptr);
        EXPECT_EQ(RenderLoopTestTextureName(buffer), "Fake Light Buffer");
        EXPECT_EQ(RenderLoopTestTextureWidth(buffer), 16);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.hdr ? static_cast<int>(texelFloat[i] * 255.0f) : static_cast<int>(texel[i]), c.texel) << "channel " << i;
        // No light reaches the quad (the fixture's ambient is black); a
        // stand-in of the other encoding would light it fully.
        EXPECT_EQ((std::vector<int>{prepass[0].r, prepass[0].g, prepass[0].b}), (std::vector<int>{0, 0, 0}));
        for (size_t i = 0; i < forward.size(); ++i)
        {
            EXPECT_NEAR(prepass[i].r, forward[i].r, 2) << "probe " << i;
            EXPECT_NEAR(prepass[i].g, forward[i].g, 2) << "probe " << i;
            EXPECT_NEAR(prepass[i].b, forward[i].b, 2) << "probe " << i;
        }
        DestroyRenderLoopTestCamera(m_Camera);
        m_Data->Release();
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
    }
    // Without the lighting shader and before the built-in textures exist
    // (this fixture makes none), an LDR frame after the HDR one must not read
    // the HDR frame's black buffer, which in the LDR encoding is full light.
    ASSERT_EQ(GetWhiteTexture(), nullptr);
    SetRenderLoopTestBuiltinShader(2, 0, 1);
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = false;
    MakeCamera();
    RenderNode& node = Queue().nodes[AddQuad(Vector3f(0, 0, 0), 6, {MakeMaterial(lambert, 0.8f, 0.6f, 0.4f)})];
    node.mesh = &m_LitQuad;
    node.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)};
    node.transformType = 1;
    GiveRenderLoopTestLights(*m_Data, {});
    const Vector3f centre(0, 0, 0);
    const std::vector<RGBA8> unlit = RenderPathPixels(2, &centre, 1);
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    RenderTexture* standIn = RenderLoopTestRenderTextureOfID(globals.GetTextureBindingAtOffset(globals.FindProperty(FastPropertyName("_LightBuffer"))).textureId);
    uint8_t texel[4] = {7, 7, 7, 7};
    if (standIn != nullptr)
        ReadRenderLoopTestTexturePixel(*m_Device, *standIn, 3, 3, texel);
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupLegacyDeferredLighting();
    ASSERT_TRUE(standIn != nullptr);
    EXPECT_EQ((std::vector<int>{texel[0], texel[1], texel[2]}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ((std::vector<int>{unlit[0].r, unlit[0].g, unlit[0].b}), (std::vector<int>{0, 0, 0}));
    DestroyRenderLoopTestCamera(m_Camera);
    ResetRenderLoopTestGraphicsSettings();
}

// The volume tests' lights over the whole screen: a directional light of
// 0.3 and a local light of range 6 at (1, 0, -1.5), or a spot 3 units before
// the quad with the given opening.
static std::vector<VisibleLight> VolumeTestLights(int type, float spotAngle)
{
    SharedLightData* d = lightcull::NewLightData(type, Vector3f(1, 0, type == kLightSpot ? -3.0f : -1.5f), 6.0f, 3.0f);
    if (type == kLightSpot)
    {
        const float half = spotAngle * 0.5f * 3.14159265f / 180.0f;
        d->m_SpotAngle = spotAngle;
        d->m_SpotCotangent = 1.0f / std::tan(half);
        d->m_InverseCosHalfSpotAngle = 1.0f / std::cos(half);
    }
    std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f)),
                                        lightcull::EntryFor(d)};
    for (VisibleLight& e : lights)
        e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
    return lights;
}

// Local lights drawn as their volume meshes: with volumes that hold the
// lights, through the stencil pre-pass, front-culled (the volume crossing
// the near plane) or as a quad (crossing both planes), the deferred frame
// is the forward one; with a volume smaller than its light the light stops
// at the volume's faces, so the mesh really bounds the draw.
TEST_F(RenderLoopOnGles, DeferredLightVolumesBoundEachLightsPixels)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    Shader* lambert = Pack(Source("Lambert.shader"));
    Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
    Shader* stencilWrite = Pack(Source("Internal-StencilWrite.shader"));
    ASSERT_TRUE(lambert != nullptr && deferredShading != nullptr && stencilWrite != nullptr);
    m_Mapper->AddShader(stencilWrite, "Hidden/Internal-StencilWrite");
    SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));

    struct Case
    {
        const char* what;
        int type;
        uint16_t nearFar;  // low byte near, high byte far
        bool smallVolume;
    };
    const Case cases[] = {
        {"point light, stencil pre-pass", kLightPoint, 0, false},
        {"point light crossing the near plane, front-culled", kLightPoint, 1, false},
        {"point light crossing both planes, a quad", kLightPoint, 0x101, false},
        {"spot light, stencil pre-pass", kLightSpot, 0, false},
        {"spot light as quad", kLightSpot, 0x101, false},
        {"point light in a volume of half its range", kLightPoint, 0, true},
        {"the same front-culled", kLightPoint, 1, true},
    };
    // Light at (1, 0, -1.5), range 6: the probes lie within its reach; the
    // half box (x from -2 to 4) leaves out the two on the left.
    const Vector3f probes[] = {{1, 0, 0}, {2.5f, 0.5f, 0}, {0, -1, 0}, {-2.4f, 0, 0}, {-2.7f, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderLoopTestLightVolumes volumes(c.smallVolume ? 0.5f : 1.0f);
        ASSERT_TRUE(volumes.Ready());
        std::vector<VisibleLight> lights = VolumeTestLights(c.type, 90.0f);
        lights[1].intersectsNear = static_cast<uint8_t>(c.nearFar & 0xFF);
        lights[1].intersectsFar = static_cast<uint8_t>(c.nearFar >> 8);
        GiveRenderLoopTestLights(*m_Data, lights);
        std::vector<RGBA8> forward, deferred;
        m_Camera.camera->SetRenderingPath(1);
        Render(1);
        for (const Vector3f& p : probes)
            forward.push_back(PixelAt(p));
        m_Camera.camera->SetRenderingPath(3);
        Render(3);
        for (const Vector3f& p : probes)
            deferred.push_back(PixelAt(p));
        GetLightCullingHooks().releaseSharedData(*m_Data);
        // The local light reaches every probe in the forward frame.
        const float directional = 0.8f * 0.3f * 255.0f;
        for (size_t i = 0; i < forward.size(); ++i)
            EXPECT_GT(forward[i].r, directional + 8) << "probe " << i;
        for (size_t i = 0; i < forward.size(); ++i)
        {
            // Left of x = -2 the half box ends, and so does the spot's cone
            // of 45 degrees 3 units ahead of it (the cone is its volume's
            // bound: the test scene's spot has no cookie).
            const bool cut = (c.smallVolume || (c.type == kLightSpot && c.nearFar == 0)) && probes[i].x < -2.0f;
            if (cut)
            {
                EXPECT_NEAR(deferred[i].r, directional, 1.5f) << "probe " << i;
                EXPECT_NEAR(deferred[i].g, 0.6f * 0.3f * 255.0f, 1.5f) << "probe " << i;
                continue;
            }
            EXPECT_NEAR(deferred[i].r, forward[i].r, 2) << "probe " << i;
            EXPECT_NEAR(deferred[i].g, forward[i].g, 2) << "probe " << i;
            EXPECT_NEAR(deferred[i].b, forward[i].b, 2) << "probe " << i;
        }
    }
    CleanupDeferredShading();
    DestroySingleObject(Material::GetStencilWriteMaterial());
    Material::ClearBuiltinMaterials();
}

// Without the stencil-write shader (and no error shader to stand in) the
// pre-pass marks nothing: a light needing it is drawn as its volume's front
// faces instead, so its pixels are lit as in the forward frame.
TEST_F(RenderLoopOnGles, DeferredLightsNeedingThePrePassLightWithoutTheStencilShader)
{
    Shader* lambert = PrepareLambertDeferred();
    ASSERT_NE(lambert, nullptr);
    Material::ClearBuiltinMaterials();
    Material* stencilWrite = Material::GetStencilWriteMaterial();
    ASSERT_TRUE(stencilWrite == nullptr || stencilWrite->GetShader() == nullptr) << "the fixture maps no stencil shader";
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    const Vector3f probes[] = {{1, 0, 0}, {2.5f, 0.5f, 0}, {0, -1, 0}, {-2.4f, 0, 0}};
    for (const int type : {kLightPoint, kLightSpot})
    {
        SCOPED_TRACE(type == kLightPoint ? "point light" : "spot light");
        RenderLoopTestLightVolumes volumes(1.0f);
        ASSERT_TRUE(volumes.Ready());
        std::vector<VisibleLight> lights = VolumeTestLights(type, 120.0f);
        GiveRenderLoopTestLights(*m_Data, lights);
        const std::vector<RGBA8> forward = RenderPathPixels(1, probes, std::size(probes));
        const std::vector<RGBA8> deferred = RenderPathPixels(3, probes, std::size(probes));
        GetLightCullingHooks().releaseSharedData(*m_Data);
        const float directional = 0.8f * 0.3f * 255.0f;
        for (size_t i = 0; i < forward.size(); ++i)
        {
            EXPECT_GT(forward[i].r, directional + 8) << "probe " << i;
            EXPECT_NEAR(deferred[i].r, forward[i].r, 2) << "probe " << i;
            EXPECT_NEAR(deferred[i].g, forward[i].g, 2) << "probe " << i;
        }
    }
    CleanupDeferredShading();
    if (stencilWrite != nullptr)
        DestroySingleObject(stencilWrite);
    Material::ClearBuiltinMaterials();
}

// An HDR camera (its tier allowing HDR) adds its lights straight into the
// camera target, which is the light buffer, and decodes nothing after: its
// deferred frame is its forward one.
TEST_F(RenderLoopOnGles, DeferredHdrCameraAddsItsLightsIntoTheCameraTarget)
{
    Shader* lambert = PrepareLambertDeferred();
    ASSERT_NE(lambert, nullptr);
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = true;
    MakeCamera();
    m_Camera.camera->SetHDR(true);
    AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, 0.6f, 0.5f, 0.2f));
    AddQuad(Vector3f(1.5f, -1.5f, -1), 1.5f, {MakeMaterial(m_Transparent, 0, 0, 1, 0.5f)});
    std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.4f)),
                                        lightcull::EntryFor(lightcull::NewLightData(kLightPoint, Vector3f(-1, 0.5f, -1.5f), 5.0f))};
    for (VisibleLight& e : lights)
        e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
    GiveRenderLoopTestLights(*m_Data, lights);
    const Vector3f probes[] = {{-1, 0.5f, 0}, {0, 0, 0}, {2, 1.5f, 0}, {-2.5f, -2, 0}, {1.5f, -1.5f, 0}};
    std::vector<RGBA8> forward, deferred;
    Render(1);
    for (const Vector3f& p : probes)
        forward.push_back(PixelAt(p));
    m_Camera.camera->SetRenderingPath(3);
    Render(3);
    for (const Vector3f& p : probes)
        deferred.push_back(PixelAt(p));
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = false;
    ResetRenderLoopTestGraphicsSettings();
    // The point light brightens the quad near it; away from it the
    // directional light's 0.4 is left.
    EXPECT_GT(forward[0].r, forward[3].r + 20);
    EXPECT_NEAR(forward[3].r, 0.6f * 0.4f * 255.0f, 6.0f);
    for (size_t i = 0; i < forward.size(); ++i)
    {
        EXPECT_NEAR(deferred[i].r, forward[i].r, 2) << "probe " << i;
        EXPECT_NEAR(deferred[i].g, forward[i].g, 2) << "probe " << i;
        EXPECT_NEAR(deferred[i].b, forward[i].b, 2) << "probe " << i;
    }
}

// Shadow-mask lights give the G-buffer its fifth target, cleared to white
// where no geometry draws; the frame still matches the forward one, with
// and without HDR (the camera target then being the fourth target).
TEST_F(RenderLoopOnGles, DeferredShadowMaskLightsClearAFifthTargetToWhite)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    ASSERT_GE(GetGraphicsCaps().maxMRTs, 5);
    Shader* lambert = Pack(Source("Lambert.shader"));
    Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
    ASSERT_TRUE(lambert != nullptr && deferredShading != nullptr);
    SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
    for (const bool hdr : {false, true})
    {
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            GetGraphicsSettings()->GetTierSettings(tier).useHDR = hdr;
        MakeCamera();
        m_Camera.camera->SetHDR(hdr);
        RenderNode& node = Queue().nodes[AddQuad(Vector3f(0, 0, 0), 6, {MakeMaterial(lambert, 0.6f, 0.5f, 0.2f)})];
        node.mesh = &m_LitQuad;
        node.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)};
        node.transformType = 1;
        std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.4f)),
                                            lightcull::EntryFor(lightcull::NewLightData(kLightPoint, Vector3f(-1, 0.5f, -1.5f), 5.0f))};
        for (VisibleLight& e : lights)
            e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
        GiveRenderLoopTestLights(*m_Data, lights);
        m_Data->visibleLights->directionalMixedShadowmask = 1;
        const Vector3f probes[] = {{-1, 0.5f, 0}, {0, 0, 0}, {-2.5f, -2, 0}, {0, 4.5f, 0}};
        std::vector<RGBA8> forward, deferred;
        Render(1);
        for (const Vector3f& p : probes)
            forward.push_back(PixelAt(p));
        m_Camera.camera->SetRenderingPath(3);
        Render(3);
        for (const Vector3f& p : probes)
            deferred.push_back(PixelAt(p));
        const ShaderPropertySheet& globals = GetGlobalShaderProperties();
        const int offset = globals.FindProperty(FastPropertyName("_CameraGBufferTexture4"));
        RenderTexture* shadowMask = offset >= 0 ? RenderLoopTestRenderTextureOfID(globals.GetTextureBindingAtOffset(offset).textureId) : nullptr;
        uint8_t background[4] = {0, 0, 0, 0};
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(probes[3]);
        if (shadowMask != nullptr)
            ReadRenderLoopTestTexturePixel(*m_Device, *shadowMask, static_cast<int>(s.x), static_cast<int>(s.y), background);
        GetLightCullingHooks().releaseSharedData(*m_Data);
        CleanupDeferredShading();
        ASSERT_TRUE(shadowMask != nullptr) << "hdr " << hdr;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(background[c], 255) << "hdr " << hdr << " channel " << c;
        for (size_t i = 0; i < forward.size(); ++i)
        {
            EXPECT_NEAR(deferred[i].r, forward[i].r, 2) << "hdr " << hdr << " probe " << i;
            EXPECT_NEAR(deferred[i].g, forward[i].g, 2) << "hdr " << hdr << " probe " << i;
            EXPECT_NEAR(deferred[i].b, forward[i].b, 2) << "hdr " << hdr << " probe " << i;
        }
        // The next camera over a scene of its own.
        DestroyRenderLoopTestCamera(m_Camera);
        m_Data->Release();
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
    }
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = false;
    ResetRenderLoopTestGraphicsSettings();
}

// With no opaque object at all the deferred path still runs its G-buffer
// and lights over an empty list: nothing lands in the target but the
// transparent quad drawn forward after it, as in the forward frame.
TEST_F(RenderLoopOnGles, DeferredPathOverNoOpaqueObjectsDrawsOnlyTheForwardOnes)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
    ASSERT_TRUE(deferredShading != nullptr);
    SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
    MakeCamera();
    AddQuad(Vector3f(1, 1, -1), 2, {MakeMaterial(m_Transparent, 0, 0, 1, 0.5f)});
    std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f)),
                                        lightcull::EntryFor(lightcull::NewLightData(kLightPoint, Vector3f(0, 0, -1.5f), 5.0f))};
    for (VisibleLight& e : lights)
        e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
    GiveRenderLoopTestLights(*m_Data, lights);
    const Vector3f probes[] = {{1, 1, 0}, {-2, -2, 0}, {0, 0, 0}};
    std::vector<RGBA8> forward, deferred;
    Render(1);
    for (const Vector3f& p : probes)
        forward.push_back(PixelAt(p));
    m_Camera.camera->SetRenderingPath(3);
    Render(3);
    for (const Vector3f& p : probes)
        deferred.push_back(PixelAt(p));
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    EXPECT_GT(forward[0].b, forward[1].b + 40);
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ((std::vector<int>{deferred[i].r, deferred[i].g, deferred[i].b}), (std::vector<int>{forward[i].r, forward[i].g, forward[i].b}))
            << "probe " << i;
}

// Squared-exponential fog (density 0.05, colour (0.2, 0.4, 0.6)) over two
// quads of the fog picture's shader, which has no deferred pass: an opaque
// red one 10 units away and a green one 8 away in the transparent queue.
// Forward and through the light pre-pass both are fogged by
// e^-(0.05 z)^2 of their own colour; deferred shading draws the opaque one
// it leaves to the forward loop unfogged and turns the fog back on for the
// transparent one, with the fog's keyword and values as they were.  Path 2
// leaves the fog alone.
TEST_F(RenderLoopOnGles, DeferredShadingDrawsItsForwardLeftOversWithoutFogOrDynamicBatches)
{
    Shader* lambert = PrepareLambertDeferred();
    Shader* fog = Pack(Source("PictureFog.shader"));
    Shader* prePass = Pack(Source("Internal-PrePassLighting.shader"));
    ASSERT_TRUE(lambert != nullptr && fog != nullptr && prePass != nullptr);
    SetRenderLoopTestBuiltinShader(2, prePass->GetInstanceID(), 1);
    RenderSettings* settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(kRenderSettings, settings);
    settings->m_Fog = true;
    settings->m_FogMode = 3;
    settings->m_FogDensity = 0.05f;
    settings->m_FogColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f);
    settings->ApplyFog();
    MakeCamera();
    // A deferred object beside them, lit by a directional light.
    AddLitQuad(Vector3f(-2, -2, 0), 1.5f, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    AddQuad(Vector3f(-1.5f, 1.5f, 0), 2, {MakeMaterial(fog, 1, 0, 0)});
    AddQuad(Vector3f(1.5f, 1.5f, -2), 2, {MakeMaterial(fog, 0, 1, 0, 1, 3000)});
    GiveOneDirectionalLight();
    // Two unlit quads of one material, left over too: the forward loop
    // batches them dynamically, the left-overs' draw runs them unbatched.
    // The deferred paths take the camera's depth texture from their
    // G-buffer, so no depth pass batches them before it either.
    Material* unlit = MakeMaterial(m_Unlit, 0, 0, 1);
    const uint32_t first = AddQuad(Vector3f(2, -2, 0), 0.5f, {unlit});
    const uint32_t second = AddQuad(Vector3f(2.5f, -2, 0), 0.5f, {unlit});
    const std::string unbatched = "run " + std::to_string(first) + " " + std::to_string(second);
    const std::string batched = "batch " + std::to_string(first) + " " + std::to_string(second);
    BuildSettings* build = static_cast<BuildSettings*>(Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemBaseObject,
                                                                      kCreateObjectDefault));
    ASSERT_NE(build, nullptr);
    build->Reset();
    build->enableDynamicBatching = true;
    SetManagerPtrInContext(kBuildSettings, build);
    const Vector3f probes[] = {{-1.5f, 1.5f, 0}, {1.5f, 1.5f, -2}, {-2, -2, 0}};
    const ColorRGBAf fogColour(0.2f, 0.4f, 0.6f, 1.0f);
    const auto fogged = [&](ColorRGBAf c, float depth) {
        const float f = std::exp(-(0.05f * depth) * (0.05f * depth));
        return ColorRGBAf(fogColour.r + (c.r - fogColour.r) * f, fogColour.g + (c.g - fogColour.g) * f, fogColour.b + (c.b - fogColour.b) * f, 1);
    };
    const ColorRGBAf redFogged = fogged(ColorRGBAf(1, 0, 0, 1), 10), greenFogged = fogged(ColorRGBAf(0, 1, 0, 1), 8);
    const ShaderVector4f density = m_Device->GetBuiltinValues().GetVector(FastPropertyName("zeruz_FogDensity").BuiltinIndex());
    ASSERT_FLOAT_EQ(density.x, 0.05f);
    struct Case
    {
        int path;
        ColorRGBAf red;
    };
    for (const Case& c : {Case{1, redFogged}, Case{3, ColorRGBAf(1, 0, 0, 1)}, Case{2, redFogged}})
    {
        SCOPED_TRACE("path " + std::to_string(c.path));
        DrawLog().clear();
        const std::vector<RGBA8> pixels = RenderPathPixels(c.path, probes, 3);
        EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), unbatched), c.path == 1 ? 0 : 1) << testing::PrintToString(DrawLog());
        EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), batched), c.path == 1 ? 1 : 0) << testing::PrintToString(DrawLog());
        ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), c.path);
        ExpectColour(pixels[0], c.red.r, c.red.g, c.red.b, "opaque fog-shader quad");
        ExpectColour(pixels[1], greenFogged.r, greenFogged.g, greenFogged.b, "transparent fog-shader quad");
        EXPECT_GT(pixels[2].r, 40) << "the lit quad";
        EXPECT_TRUE(IsGlobalShaderKeywordEnabled("FOG_EXP2"));
        EXPECT_FALSE(IsGlobalShaderKeywordEnabled("FOG_EXP"));
        EXPECT_TRUE(settings->m_Fog);
        EXPECT_FLOAT_EQ(m_Device->GetBuiltinValues().GetVector(FastPropertyName("zeruz_FogDensity").BuiltinIndex()).x, 0.05f);
    }
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    CleanupLegacyDeferredLighting();
    SetManagerPtrInContext(kRenderSettings, nullptr);
    DestroySingleObject(settings);
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroySingleObject(build);
}

// Command buffers at the deferred steps' camera events run in the order of
// the steps, inside the opaque events 10 and 11: the G-buffer (4, 5), the
// lights (6, 7) and the final pass (8, 9), which an HDR camera has none of,
// so its 8 and 9 run back to back after the lights; the light pre-pass path
// frames its base pass, lights and final pass the same way.
TEST_F(RenderLoopOnGles, DeferredPathsRunTheirStepsCameraEventsInOrder)
{
    Shader* lambert = PrepareBothDeferredPaths();
    ASSERT_NE(lambert, nullptr);
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 2, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    GiveOneDirectionalLight();
    CallAtCameraEvents({10, 4, 5, 6, 7, 8, 9, 11}, &RecordCameraEvent);
    const int32_t cameraID = m_Camera.camera->GetInstanceID();
    struct Case
    {
        int path;
        bool hdr;
        std::vector<int> order;
    };
    const Case cases[] = {
        {3, false, {10, 4, 5, 6, 7, 8, 9, 11}},
        {3, true, {10, 4, 5, 6, 7, 8, 9, 11}},
        {2, false, {10, 4, 5, 6, 7, 8, 9, 11}},
        {1, false, {10, 11}},
    };
    const Vector3f probe(0, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("path " + std::to_string(c.path) + (c.hdr ? " HDR" : ""));
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            GetGraphicsSettings()->GetTierSettings(tier).useHDR = c.hdr;
        m_Camera.camera->SetHDR(c.hdr);
        CameraEventTrace().clear();
        const std::vector<RGBA8> pixels = RenderPathPixels(c.path, &probe, 1);
        ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), c.path);
        EXPECT_EQ(CameraEventTrace(), c.order);
        EXPECT_GT(pixels[0].r, 40) << "the lit quad";
    }
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = false;
    ResetRenderLoopTestGraphicsSettings();
    ReleaseCameraCommandBuffers(cameraID);
    Camera::SetCommandBufferHooks(nullptr, nullptr);
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    CleanupLegacyDeferredLighting();
}

// The seven harmonics vectors as the device holds them when a buffer of the
// event before the reflections runs.
std::vector<ShaderVector4f>& SHBeforeReflections()
{
    static std::vector<ShaderVector4f> s_Vectors;
    return s_Vectors;
}
const char* const kRenderLoopTestSHNames[7] = {"zeruz_SHAr", "zeruz_SHAg", "zeruz_SHAb", "zeruz_SHBr", "zeruz_SHBg", "zeruz_SHBb", "zeruz_SHC"};
void RecordSHBeforeReflections(int, void*)
{
    SHBeforeReflections().clear();
    for (const char* name : kRenderLoopTestSHNames)
        SHBeforeReflections().push_back(GetGfxDevice().GetBuiltinValues().GetVector(FastPropertyName(name).BuiltinIndex()));
}

// The deferred reflections light by the scene's ambient probe: when the
// buffers of the event before them run, the harmonics vectors hold the
// render settings' effective ambient probe, not what was there before.
TEST_F(RenderLoopOnGles, DeferredReflectionsLightByTheScenesAmbientProbe)
{
    Shader* lambert = PrepareLambertDeferred();
    Shader* reflections = Pack(Source("Internal-DeferredReflections.shader"));
    ASSERT_TRUE(lambert != nullptr && reflections != nullptr);
    SetRenderLoopTestBuiltinShader(1, reflections->GetInstanceID(), 1);
    RenderSettings* settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(kRenderSettings, settings);
    settings->m_AmbientMode = 3;
    settings->m_AmbientSkyColor = ColorRGBAf(0.3f, 0.6f, 0.9f, 1.0f);
    settings->ComputeEffectiveAmbientProbe();
    MakeCamera();
    InstallCameraCommandBufferHooks();
    const int32_t cameraID = m_Camera.camera->GetInstanceID();
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    b->AddIssuePluginEvent(&RecordSHBeforeReflections, 21);
    AddCameraCommandBuffer(cameraID, 21, b);
    b->Release();
    for (const char* name : kRenderLoopTestSHNames)
        m_Device->GetBuiltinValues().GetVector(FastPropertyName(name).BuiltinIndex()) = ShaderVector4f{-7, -7, -7, -7};
    SHBeforeReflections().clear();
    const Vector3f probe(0, 0, 0);
    RenderPathPixels(3, &probe, 1);
    float expected[7][4];
    settings->m_EffectiveAmbientProbe.GetShaderConstants(expected);
    ASSERT_EQ(SHBeforeReflections().size(), 7u) << "the reflections' event did not run";
    EXPECT_GT(expected[0][3], 0.0f);
    for (int i = 0; i < 7; ++i)
    {
        const ShaderVector4f& v = SHBeforeReflections()[size_t(i)];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}))
            << kRenderLoopTestSHNames[i];
    }
    ReleaseCameraCommandBuffers(cameraID);
    Camera::SetCommandBufferHooks(nullptr, nullptr);
    CleanupDeferredShading();
    CleanupDeferredReflections();
    ResetRenderLoopTestGraphicsSettings();
    SetManagerPtrInContext(kRenderSettings, nullptr);
    DestroySingleObject(settings);
}

// The probe pairs the G-buffer pass asked to be written; a node's own pair
// carries its index + 1 in the first probe's decode x.
std::vector<ReflectionProbePair>& WrittenProbePairs()
{
    static std::vector<ReflectionProbePair> s_Pairs;
    return s_Pairs;
}
void ChooseNodeNamedProbes(const RenderLoopContext&, uint32_t nodeIndex, ReflectionProbePair& out)
{
    out = ReflectionProbePair{};
    out.probe[0].hdr[0] = static_cast<float>(nodeIndex + 1);
}
void RecordProbePair(GfxDevice&, const ReflectionProbePair& pair)
{
    WrittenProbePairs().push_back(pair);
}

// Without deferred reflections each object drawn into the G-buffer takes
// its own reflection probes, as it would forward; with them the probes are
// composited afterwards, so the objects carry none: both slots are the black
// cube, decoded as an unencoded texture, written once.  The light pre-pass
// path's base pass takes each object's own too.
TEST_F(RenderLoopOnGles, GBufferObjectsTakeTheirOwnProbesUnlessTheReflectionsAreDeferred)
{
    Shader* lambert = PrepareLambertDeferred();
    Shader* reflections = Pack(Source("Internal-DeferredReflections.shader"));
    ASSERT_TRUE(lambert != nullptr && reflections != nullptr);
    MakeCamera();
    const uint32_t left = AddLitQuad(Vector3f(-1.5f, 0, 0), 1.5f, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    const uint32_t right = AddLitQuad(Vector3f(1.5f, 0, 0), 1.5f, MakeMaterial(lambert, 0.2f, 0.6f, 0.8f));
    GiveOneDirectionalLight();
    const ForwardReflectionProbeHooks saved = GetForwardReflectionProbeHooks();
    GetForwardReflectionProbeHooks().choose = &ChooseNodeNamedProbes;
    GetForwardReflectionProbeHooks().write = &RecordProbePair;
    const Vector3f probes[] = {{-1.5f, 0, 0}, {1.5f, 0, 0}};

    WrittenProbePairs().clear();
    std::vector<RGBA8> pixels = RenderPathPixels(3, probes, 2);
    std::vector<float> named;
    for (const ReflectionProbePair& p : WrittenProbePairs())
        named.push_back(p.probe[0].hdr[0]);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<float>{float(std::min(left, right) + 1), float(std::max(left, right) + 1)}));
    EXPECT_GT(pixels[0].r, 40);

    SetRenderLoopTestBuiltinShader(1, reflections->GetInstanceID(), 1);
    WrittenProbePairs().clear();
    pixels = RenderPathPixels(3, probes, 2);
    ASSERT_EQ(WrittenProbePairs().size(), 1u);
    const ReflectionProbePair& pair = WrittenProbePairs()[0];
    // The black cube is made at graphics start-up, which this host skips.
    Texture* black = GetBlackCubeTexture();
    const int32_t blackID = black != nullptr ? static_cast<int32_t>(black->GetTextureID(false)) : 0;
    for (const ReflectionProbeSlot& slot : pair.probe)
    {
        EXPECT_EQ(slot.textureID, blackID);
        EXPECT_EQ((std::vector<float>(slot.hdr, slot.hdr + 4)), (std::vector<float>{1, 1, 0, 0}));
    }
    EXPECT_GT(pixels[1].b, 40);

    // The light pre-pass path's base pass takes each object's own probes.
    Shader* prePass = Pack(Source("Internal-PrePassLighting.shader"));
    ASSERT_NE(prePass, nullptr);
    SetRenderLoopTestBuiltinShader(2, prePass->GetInstanceID(), 1);
    WrittenProbePairs().clear();
    RenderPathPixels(2, probes, 2);
    ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), 2);
    named.clear();
    for (const ReflectionProbePair& p : WrittenProbePairs())
        named.push_back(p.probe[0].hdr[0]);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<float>{float(std::min(left, right) + 1), float(std::max(left, right) + 1)}));

    GetForwardReflectionProbeHooks() = saved;
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    CleanupLegacyDeferredLighting();
    ResetRenderLoopTestGraphicsSettings();
}

// What the camera events of the deferred paths see of the per-frame values:
// the lightmap fade, the proxy-volume vectors and the probes' occlusion.
struct DeferredEventValues
{
    int event = 0;
    ShaderVector4f fade, volumeParams, volumeSizeInv, occlusion;
};
std::vector<DeferredEventValues>& DeferredEventTrace()
{
    static std::vector<DeferredEventValues> s_Trace;
    return s_Trace;
}
const char* const kDeferredTracedVectors[4] = {"zeruz_LightmapFade", "zeruz_ProbeVolumeParams", "zeruz_ProbeVolumeSizeInv", "zeruz_ProbesOcclusion"};
ShaderVector4f TracedVector(int i)
{
    return GetGfxDevice().GetBuiltinValues().GetVector(FastPropertyName(kDeferredTracedVectors[i]).BuiltinIndex());
}
void RecordDeferredEventValues(int eventID, void*)
{
    DeferredEventTrace().push_back(DeferredEventValues{eventID, TracedVector(0), TracedVector(1), TracedVector(2), TracedVector(3)});
}
std::vector<float> VectorValues(const ShaderVector4f& v)
{
    return {v.x, v.y, v.z, v.w};
}

// The objects' passes see the camera's shadow fade with its baked-shadow
// terms neutral (1, 1) and the lights the whole of it: the deferred shading
// path before its G-buffer and its lights, the light pre-pass path the whole
// before its base pass and the neutral form after its lights.  The G-buffer
// and the final pass of the pre-pass path leave the default proxy volume
// for objects that have none, and the G-buffer the probes' occlusion of
// objects lit by no probe data (fully lit).
TEST_F(RenderLoopOnGles, DeferredPathsWriteTheShadowFadeProxyVolumeAndProbeOcclusionOfTheirSteps)
{
    Shader* lambert = PrepareBothDeferredPaths();
    ASSERT_NE(lambert, nullptr);
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 2, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    GiveOneDirectionalLight();
    CallAtCameraEvents({4, 5, 6, 7, 9}, &RecordDeferredEventValues);
    const int32_t cameraID = m_Camera.camera->GetInstanceID();
    // The camera's fade over the quality settings' shadow distance (these
    // tests cull no shadows): the shadow data of a full-strength light.
    const float d = GatherShadowMapSettings().shadowDistance, far = m_Camera.camera->GetFar();
    ASSERT_GT(d, 0.0f);
    const float z = 1.0f / (0.2f * d);
    const std::vector<float> full = {0.0f, far / d, z, -(d - 0.2f * d) * z}, neutral = {0.0f, far / d, 1.0f, 1.0f};
    const std::vector<float> noVolume = {0, 1, 1, 0}, unitSize = {1, 1, 1, 0}, lit = {1, 1, 1, 1}, preset = {-3, -3, -3, -3};
    struct Case
    {
        int path;
        int event;
        std::vector<float> fade, volumeParams, volumeSizeInv, occlusion;
    };
    const Case cases[] = {
        {3, 4, neutral, preset, preset, preset}, {3, 5, neutral, noVolume, unitSize, lit}, {3, 6, full, noVolume, unitSize, lit},
        {2, 4, full, preset, preset, preset},    {2, 7, neutral, preset, preset, preset},  {2, 9, neutral, noVolume, unitSize, preset},
    };
    const Vector3f probe(0, 0, 0);
    for (int path : {3, 2})
    {
        SCOPED_TRACE("path " + std::to_string(path));
        for (int i = 0; i < 4; ++i)
            m_Device->GetBuiltinValues().GetVector(FastPropertyName(kDeferredTracedVectors[i]).BuiltinIndex()) = ShaderVector4f{-3, -3, -3, -3};
        DeferredEventTrace().clear();
        RenderPathPixels(path, &probe, 1);
        ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), path);
        for (const Case& c : cases)
        {
            if (c.path != path)
                continue;
            SCOPED_TRACE("event " + std::to_string(c.event));
            auto seen = std::find_if(DeferredEventTrace().begin(), DeferredEventTrace().end(),
                                     [&](const DeferredEventValues& v) { return v.event == c.event; });
            ASSERT_NE(seen, DeferredEventTrace().end());
            const std::vector<float> fade = VectorValues(seen->fade);
            ASSERT_EQ(fade.size(), c.fade.size());
            for (size_t k = 0; k < fade.size(); ++k)
                EXPECT_FLOAT_EQ(fade[k], c.fade[k]) << "zeruz_LightmapFade " << k;
            EXPECT_EQ(VectorValues(seen->volumeParams), c.volumeParams);
            EXPECT_EQ(VectorValues(seen->volumeSizeInv), c.volumeSizeInv);
            EXPECT_EQ(VectorValues(seen->occlusion), c.occlusion);
        }
    }
    ReleaseCameraCommandBuffers(cameraID);
    Camera::SetCommandBufferHooks(nullptr, nullptr);
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    CleanupLegacyDeferredLighting();
}

// The deferred shading path sorts and splits its list as two jobs: the
// split waits for the sort (the sort's handle is cleared once the split
// holds it), and once it is done the list is in the path's order, what has
// no deferred subshader or is skipped for the mixed main light is in the
// left-overs with its skip byte, and the layers drawn and skipped by a light
// have their stencil bits.
TEST_F(RenderLoopOnGles, DeferredListIsSortedAndSplitAsJobs)
{
    RenderNodeQueue queue;
    struct NodeCase
    {
        int16_t renderQueue;
        int16_t subShader;
        uint16_t lightmapIndex;
        int32_t layer;
    };
    // In list order; the sort puts them by render queue.
    const NodeCase nodes[] = {
        {2003, 0, 0xFFFF, 4},   // G-buffer, layer 4
        {2000, -1, 0xFFFF, 1},  // no deferred subshader: forward
        {2002, 0, 3, 6},        // lightmapped under a mixed main light: skipped
        {2001, 0, 0xFFFE, 2},   // G-buffer, layer 2 (0xFFFE is not lightmapped)
    };
    std::vector<RenderObjectData> objects;
    for (const NodeCase& n : nodes)
    {
        RenderNode node;
        node.lightmapIndex = n.lightmapIndex;
        node.layer = n.layer;
        queue.nodes.push_back(node);
        RenderObjectData o;
        o.nodeIndex = static_cast<uint32_t>(objects.size());
        o.queue = n.renderQueue;
        o.subShaderIndex = n.subShader;
        objects.push_back(o);
    }
    RenderLoopContext context;
    context.nodes = &queue;
    std::vector<uint8_t> skip;
    std::vector<RenderObjectData> leftOver;
    DeferredLayerStencilMap layers;
    DeferredListJobs jobs;
    jobs.context = &context;
    jobs.objects = &objects;
    jobs.skip = &skip;
    jobs.leftOver = &leftOver;
    jobs.layers = &layers;
    jobs.mainLightMixed = true;
    jobs.excludedLayers = (1u << 2) | (1u << 4) | (1u << 6);
    ScheduleDeferredListJobs(jobs);
    EXPECT_TRUE(jobs.sort.IsNull());
    ASSERT_FALSE(jobs.split.IsNull());
    WaitForJobAndClear(jobs.split);

    std::vector<int> order;
    for (const RenderObjectData& o : objects)
        order.push_back(o.queue);
    EXPECT_EQ(order, (std::vector<int>{2000, 2001, 2002, 2003}));
    EXPECT_EQ(skip, (std::vector<uint8_t>{1, 0, 1, 0}));
    std::vector<uint32_t> forward;
    for (const RenderObjectData& o : leftOver)
        forward.push_back(o.nodeIndex);
    EXPECT_EQ(forward, (std::vector<uint32_t>{1, 2}));
    // Layers 2 and 4 drawn and skipped by a light (layer 6 is not drawn).
    EXPECT_EQ(layers.mask, (1u << 2) | (1u << 4));
    EXPECT_EQ(layers.count, 2);
    EXPECT_EQ(layers.bits[2], 3);
    EXPECT_EQ(layers.bits[4], 2);
    EXPECT_EQ(layers.bits[6], -1);
}

// A proxy volume's shader record from the manager's records: the box about
// its centre, its local flag and texel size, its matrix and its two
// textures; an index not among the records is no volume.
TEST(DeferredRenderLoopRules, ProxyVolumeShaderRecordComesFromTheManagersRecord)
{
    ProxyVolumeRecord r;
    r.combinedTexture = TextureID(11);
    r.realtimeTexture = TextureID(12);
    r.texelSize = 0.125f;
    r.boxCentre = Vector3f(1, 2, 3);
    r.boxExtents = Vector3f(0.5f, 1.0f, 2.0f);
    r.worldToVolume.SetTranslate(Vector3f(-1, -2, -3));
    r.local = true;
    const std::vector<ProxyVolumeRecord> records = {ProxyVolumeRecord(), r};
    struct Case
    {
        int index;
        bool valid;
    };
    for (const Case& c : {Case{1, true}, Case{-1, false}, Case{2, false}})
    {
        SCOPED_TRACE("index " + std::to_string(c.index));
        bool valid = !c.valid;
        const ProbeVolumeRecord out = DeferredProbeVolumeRecord(records, c.index, valid);
        EXPECT_EQ(valid, c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ((std::vector<float>{out.centre.x, out.centre.y, out.centre.z}), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ((std::vector<float>{out.size.x, out.size.y, out.size.z}), (std::vector<float>{1, 2, 4}));
        EXPECT_EQ(out.flag, 1);
        EXPECT_EQ(out.scale, 0.125f);
        EXPECT_EQ(out.worldToObject.Get(0, 3), -1.0f);
        EXPECT_EQ(out.worldToObject.Get(2, 3), -3.0f);
        EXPECT_EQ(out.textureID, 11);
        EXPECT_EQ(out.secondTextureID, 12);
    }
}

// Both deferred paths hand their shaders the render settings' ambient
// colour as "zeruz_Ambient": as it is in a gamma-space project, each of red,
// green and blue through the sRGB curve in a linear one (below 0.04045 a
// straight line, above 1 the 2.2 power), alpha as it is.
TEST_F(RenderLoopOnGles, DeferredPathsWriteTheAmbientColourInTheProjectsColourSpace)
{
    Shader* lambert = PrepareBothDeferredPaths();
    ASSERT_NE(lambert, nullptr);
    RenderSettings* settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(kRenderSettings, settings);
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.02f, 1.5f, 0.25f);
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 2, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    GiveOneDirectionalLight();
    const float red = std::pow((0.5f + 0.055f) / 1.055f, 2.4f), green = 0.02f / 12.92f, blue = std::pow(1.5f, 2.2f);
    struct Case
    {
        int path;
        int colourSpace;
        ColorRGBAf ambient;
    };
    const Case cases[] = {{3, 0, ColorRGBAf(0.5f, 0.02f, 1.5f, 0.25f)},
                          {3, 1, ColorRGBAf(red, green, blue, 0.25f)},
                          {2, 0, ColorRGBAf(0.5f, 0.02f, 1.5f, 0.25f)},
                          {2, 1, ColorRGBAf(red, green, blue, 0.25f)}};
    const int slot = FastPropertyName("zeruz_Ambient").BuiltinIndex();
    const int savedColourSpace = SetRenderLoopTestColourSpace(0);
    const Vector3f probe(0, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("path " + std::to_string(c.path) + " colour space " + std::to_string(c.colourSpace));
        SetRenderLoopTestColourSpace(c.colourSpace);
        m_Device->GetBuiltinValues().GetVector(slot) = ShaderVector4f{-1, -1, -1, -1};
        RenderPathPixels(c.path, &probe, 1);
        ASSERT_EQ(m_Camera.camera->CalculateRenderingPath(), c.path);
        const ShaderVector4f v = m_Device->GetBuiltinValues().GetVector(slot);
        EXPECT_FLOAT_EQ(v.x, c.ambient.r);
        EXPECT_FLOAT_EQ(v.y, c.ambient.g);
        EXPECT_FLOAT_EQ(v.z, c.ambient.b);
        EXPECT_FLOAT_EQ(v.w, c.ambient.a);
    }
    SetRenderLoopTestColourSpace(savedColourSpace);
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
    CleanupLegacyDeferredLighting();
    SetManagerPtrInContext(kRenderSettings, nullptr);
    DestroySingleObject(settings);
}

// A first light that mixes baked lighting in kind 1 (a mixed light baking
// its direct light) sends what uses light probes to the forward loop: a
// small quad of probe usage 2 whose material disables its deferred pass is
// left out of the G-buffer under a realtime light but drawn forward under
// the mixed one, with the forward frame's pixels.  The mixed light tests
// reference 192 and still lights the big quad, which is not lightmapped,
// as forward.
TEST_F(RenderLoopOnGles, AMixedMainLightSendsProbeLitObjectsToTheForwardLoop)
{
    Shader* lambert = PrepareLambertDeferred();
    ASSERT_NE(lambert, nullptr);
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, 0.8f, 0.6f, 0.0f));
    Material* disabled = MakeMaterial(lambert, 0, 0, 1);
    SharedMaterialData* disabledData = disabled->AcquireSharedMaterialData();
    disabledData->disabledPasses.push_back(GetShaderTagID("DEFERRED"));
    disabledData->Release();
    const uint32_t small = AddLitQuad(Vector3f(2, 2, -0.5f), 1, disabled);
    Queue().nodes[small].flags |= 2u << 15;
    SharedLightData* sun = lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f);
    std::vector<VisibleLight> lights = {lightcull::EntryFor(sun)};
    lights[0].screenRects[0] = lights[0].screenRects[1] = LightScreenRect{0, 0, 1, 1};
    GiveRenderLoopTestLights(*m_Data, lights);
    const Vector3f probes[] = {{2, 2, 0}, {-1.5f, -1.5f, 0}};
    for (const bool mixed : {false, true})
    {
        SCOPED_TRACE(mixed ? "mixed main light" : "realtime main light");
        sun->m_BakingOutput.isBaked = mixed;
        sun->m_BakingOutput.lightmapBakeMode.lightmapBakeType = 1;
        sun->m_BakingOutput.lightmapBakeMode.mixedLightingMode = 1;
        ASSERT_EQ(GetLightmapMixingKind(*sun), mixed ? 1 : 0);
        const std::vector<RGBA8> forward = RenderPathPixels(1, probes, 2);
        const std::vector<RGBA8> deferred = RenderPathPixels(3, probes, 2);
        EXPECT_GT(forward[0].b, 40);
        if (mixed)
            EXPECT_NEAR(deferred[0].b, forward[0].b, 2) << "the small quad drawn forward";
        else
            EXPECT_EQ(deferred[0].b, 0) << "the small quad left out of the G-buffer";
        EXPECT_GT(forward[1].r, 40);
        EXPECT_NEAR(deferred[1].r, forward[1].r, 2) << "the big quad lit by the light";
        EXPECT_NEAR(deferred[1].g, forward[1].g, 2) << "the big quad lit by the light";
    }
    GetLightCullingHooks().releaseSharedData(*m_Data);
    CleanupDeferredShading();
}

// The deferred path's rules: layer stencil bits, stencil references, the
// split of the opaque list and how each light is drawn.
TEST(DeferredRenderLoopRules, LayerStencilMapsReferencesSplitsAndLightDraws)
{
    // Five layers excluded and drawn: bits 3, 2, 1, 0, then none.
    const DeferredLayerStencilMap map = BuildDeferredLayerStencilMap((1u << 1) | (1u << 3) | (1u << 4) | (1u << 8) | (1u << 9));
    EXPECT_EQ(map.count, 5);
    const std::vector<int> bits(map.bits, map.bits + 32);
    std::vector<int> want(32, -1);
    want[1] = 3, want[3] = 2, want[4] = 1, want[8] = 0;
    EXPECT_EQ(bits, want);
    EXPECT_EQ(BuildDeferredLayerStencilMap(0).count, 0);

    int8_t table[32];
    std::fill(table, table + 32, int8_t(-1));
    table[0] = 3;
    table[5] = 1;
    EXPECT_EQ(LightMaskToStencilBits(0xFFFFFFFFu, table), 0u);
    EXPECT_EQ(LightMaskToStencilBits(0xFFFFFFFEu, table), 0x8u);
    EXPECT_EQ(LightMaskToStencilBits(0xFFFFFFDEu, table), 0xAu);

    VisibleLight lights[3];
    for (VisibleLight& l : lights)
        l.cullingMask = 0;
    EXPECT_EQ(CombinedLightLayerMask(lights, 3), 0u) << "lights of mask 0 exclude nothing";
    lights[0].cullingMask = 0xF0u;
    lights[2].cullingMask = 0x3Fu;
    EXPECT_EQ(CombinedLightLayerMask(lights, 3), ~0x30u);

    struct Ref { uint16_t lightmap; int probes, layerBit; uint32_t global, want; };
    const Ref refs[] = {
        {0xFFFF, 0, 2, 0, 196},    // geometry, not lightmapped, layer bit 2
        {0xFFFE, 1, -1, 0, 192},   // 0xFFFE is no lightmap here too
        {0xFFFE, 2, -1, 0, 128},   // probe-lit in mode 2
        {3, 0, 0, 0, 129},         // lightmapped, layer bit 0
        {0xFFFF, 0, -1, 0x20, 224}, // the device's global bits
    };
    for (const Ref& r : refs)
        EXPECT_EQ(DeferredGBufferStencilRef(r.lightmap, r.probes, r.layerBit, r.global), r.want) << r.lightmap << " " << r.layerBit;

    struct Split { int subShader; uint16_t lightmap; int probes; bool mixed; int shadowMask; DeferredSplit want; };
    const Split splits[] = {
        {-1, 0xFFFF, 0, false, 0, kDeferredSplitForward},
        {0, 0xFFFF, 0, false, 0, kDeferredSplitGBuffer},
        {0, 0xFFFE, 0, true, 0, kDeferredSplitGBuffer},         // not lightmapped for the mixed main light
        {0, 0xFFFE, 0, false, 2, kDeferredSplitForwardSkipped}, // but an index for the shadow mask
        {0, 0xFFFD, 0, true, 0, kDeferredSplitForwardSkipped},
        {0, 0xFFFF, 2, true, 0, kDeferredSplitForwardSkipped},
        {0, 0xFFFF, 0, false, 2, kDeferredSplitGBuffer},
    };
    for (const Split& c : splits)
        EXPECT_EQ(ClassifyDeferredObject(c.subShader, c.lightmap, c.probes, c.mixed, c.shadowMask), c.want) << c.lightmap;

    struct Draw { int type; uint16_t nearFar; int mixed; uint32_t layers; bool quad, prepass, front; uint32_t ref, read, write; };
    const Draw draws[] = {
        {kLightDirectional, 0, 0, 0, true, false, false, 128, 128, 255},
        {kLightDirectional, 0x0101, 0, 0x8, true, false, false, 128, 136, 255},
        {kLightPoint, 0x0101, 0, 0, true, false, false, 128, 128, 255},  // crosses near and far
        {kLightPoint, 0x0001, 0, 0, false, false, true, 128, 128, 255},  // crosses the near plane only
        {kLightSpot, 0x0100, 0, 0, false, false, false, 128, 128, 255},  // the far plane only
        {kLightPoint, 0, 0, 0x4, false, true, false, 144, 148, 16},      // inside: the stencil pre-pass
        {kLightPoint, 0, 1, 0, false, false, false, 192, 192, 255},      // mixed lighting: reference 192
    };
    for (const Draw& d : draws)
    {
        const DeferredLightDraw got = ClassifyDeferredLight(d.type, d.nearFar, d.mixed, d.layers);
        EXPECT_EQ((std::vector<uint32_t>{got.quad, got.prepass, got.frontCulled, got.reference, got.readMask, got.writeMask}),
                  (std::vector<uint32_t>{d.quad, d.prepass, d.front, d.ref, d.read, d.write}))
            << "type " << d.type << " flags " << d.nearFar << " mixed " << d.mixed;
    }
    EXPECT_TRUE(DeferredLightUsesFineSphere(0.26f));
    EXPECT_FALSE(DeferredLightUsesFineSphere(0.25f));
    float offsets[4][4];
    DeferredShadowOffsets(1024, 1024, offsets);
    EXPECT_EQ((std::vector<float>{offsets[0][0], offsets[0][1], offsets[3][0], offsets[3][1]}),
              (std::vector<float>{-0.00048828125f, -0.00048828125f, 0.00048828125f, 0.00048828125f}));
}

// How the G-buffer is bound and cleared: the HDR camera target its own way
// and the shadow mask white before the rest is cleared to zero, then every
// target bound together keeping the viewport (flags 1); a camera keeping its
// target binds with flags 5 rather than 13.  Shadow-mask lights ask for the
// fifth target only where five can be drawn at once.
// The G-buffer pass's chunks: ranges of max(minimum, objects / jobs + 1)
// in order, covering the list; an empty list still makes one (empty) chunk.
TEST(DeferredRenderLoopRules, GBufferChunksCoverTheListInRangesOfAtLeastTheMinimum)
{
    struct Case
    {
        uint32_t count;
        int jobs, minItems;
        std::vector<uint32_t> ends;
    };
    const Case cases[] = {
        {0, 1, 128, {0}},
        {1, 1, 128, {1}},
        {300, 1, 128, {300}},          // one job: one chunk of all
        {300, 4, 128, {128, 256, 300}},  // 300 / 4 + 1 = 76, below the minimum
        {1000, 4, 128, {251, 502, 753, 1000}},
        {128, 2, 128, {128}},
    };
    for (const Case& c : cases)
    {
        const std::vector<DeferredChunk> chunks = DeferredGBufferChunks(c.count, c.jobs, c.minItems);
        std::vector<uint32_t> ends;
        uint32_t expectedFirst = 0;
        for (const DeferredChunk& chunk : chunks)
        {
            EXPECT_EQ(chunk.first, expectedFirst) << c.count << " objects, " << c.jobs << " jobs";
            expectedFirst = chunk.end;
            ends.push_back(chunk.end);
        }
        EXPECT_EQ(ends, c.ends) << c.count << " objects, " << c.jobs << " jobs";
    }
}

TEST(DeferredRenderLoopRules, GBufferBindingsAndShadowMaskModes)
{
    struct Step
    {
        uint32_t targets, flags;
        int clear;
    };
    struct Case
    {
        bool keep, hdr, shadowMask, oneAtATime;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {false, false, false, false, {{15, 13, kDeferredClearZero}}},
        {true, false, false, false, {{15, 5, kDeferredClearZero}}},
        {false, true, false, false, {{8, 13, kDeferredClearCamera}, {7, 13, kDeferredClearZero}, {15, 1, kDeferredClearNone}}},
        {false, false, true, false, {{16, 13, kDeferredClearWhite}, {15, 13, kDeferredClearZero}, {31, 1, kDeferredClearNone}}},
        {true, true, true, false,
         {{8, 5, kDeferredClearCamera}, {16, 5, kDeferredClearWhite}, {7, 5, kDeferredClearZero}, {31, 1, kDeferredClearNone}}},
        // Stereo mode 1: each target cleared alone, then the set bound.
        {false, false, false, true,
         {{1, 13, kDeferredClearZero}, {2, 13, kDeferredClearZero}, {4, 13, kDeferredClearZero}, {8, 13, kDeferredClearZero},
          {15, 13, kDeferredClearNone}}},
        {false, true, true, true,
         {{8, 13, kDeferredClearCamera}, {16, 13, kDeferredClearWhite}, {1, 13, kDeferredClearZero}, {2, 13, kDeferredClearZero},
          {4, 13, kDeferredClearZero}, {7, 13, kDeferredClearNone}, {31, 1, kDeferredClearNone}}},
    };
    for (const Case& c : cases)
    {
        DeferredBindStep steps[kDeferredMaxBindSteps];
        const int count = DeferredGBufferBindSteps(c.keep, c.hdr, c.shadowMask, c.oneAtATime, steps);
        std::vector<uint32_t> got, want;
        for (int i = 0; i < count; ++i)
            got.insert(got.end(), {steps[i].targets, steps[i].flags, static_cast<uint32_t>(steps[i].clear)});
        for (const Step& s : c.steps)
            want.insert(want.end(), {s.targets, s.flags, static_cast<uint32_t>(s.clear)});
        EXPECT_EQ(got, want) << "keep " << c.keep << " hdr " << c.hdr << " shadow mask " << c.shadowMask << " one at a time " << c.oneAtATime;
    }
    EXPECT_EQ((std::vector<int>{DeferredShadowMaskMode(false, 8), DeferredShadowMaskMode(true, 8), DeferredShadowMaskMode(true, 5),
                                DeferredShadowMaskMode(true, 4)}),
              (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(RenderLoopOnGles, VertexLitPathSetsUpTheObjectsLightsPerVertex)
{
    InstallLightCullingStage();
    MakeCamera();
    Shader* lit = PackPasses("VertexLitOnly", PassText("VERTEX"));
    ASSERT_NE(lit, nullptr);
    AddQuad(Vector3f(0, 0, 0), 2, {MakeMaterial(lit, 1, 1, 1)});
    int params = -1;
    ASSERT_TRUE(FindBuiltinVector("zeruz_VertexLightParams", &params));
    for (int count : {3, 0})
    {
        std::vector<VisibleLight> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(lightcull::EntryFor(lightcull::NewLightData(kLightPoint, Vector3f(static_cast<float>(i), 0, -1))));
        GiveRenderLoopTestLights(*m_Data, entries);
        Render(0);
        const ShaderVector4f p = m_Device->GetBuiltinValues().GetVector(params);
        EXPECT_EQ(p.x, static_cast<float>(count));
        EXPECT_EQ(p.z, 1.0f);
        GetLightCullingHooks().releaseSharedData(*m_Data);
    }
}

TEST_F(RenderLoopOnGles, CallbackNodesRunBetweenTheQueuesAroundThem)
{
    MakeCamera();
    AddQuad(Vector3f(-2, 0, 0), 1, {MakeMaterial(m_Unlit, 1, 0, 0, 1, 2001)});
    AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(m_Unlit, 0, 1, 0, 1, 2000)});
    AddQuad(Vector3f(2, 0, 0), 1, {MakeMaterial(m_Transparent, 0, 0, 1, 0.5f)});
    AddRenderLoopCallbackNode(Queue(), 2000, &LoggingCallback, nullptr);
    AddRenderLoopCallbackNode(Queue(), 2600, &LoggingCallback, nullptr);
    Render();
    const std::vector<std::string> want = {"draw1", "callback2000@3", "draw0", "callback2600@4", "draw2"};
    EXPECT_EQ(DrawLog(), want);
}

TEST_F(RenderLoopOnGles, RenderObjectListsFollowQueuesShadowModesAndSubMeshes)
{
    struct Case { int queue; bool opaque; };
    for (const Case& c : {Case{2500, true}, Case{2501, false}, Case{1000, true}, Case{3000, false}})
        AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(m_Unlit, 1, 1, 1, 1, c.queue)});
    const uint32_t shadowsOnly = AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(m_Unlit, 1, 1, 1)});
    Queue().nodes[shadowsOnly].flags = 0xC0;
    const uint32_t three = AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(m_Unlit, 1, 0, 0), MakeMaterial(m_Unlit, 0, 1, 0), MakeMaterial(m_Unlit, 0, 0, 1)});
    Queue().nodes[three].staticBatchFirstSubMesh = 4;
    RenderLoopContext& context = *NewContext();
    BuildRenderObjectLists(context);
    std::vector<int> opaqueQueues, transparentQueues, subMeshes;
    for (const RenderObjectData& o : context.opaque)
    {
        EXPECT_NE(o.nodeIndex, shadowsOnly);
        if (o.nodeIndex == three)
            subMeshes.push_back(o.subMeshIndex);
        else
            opaqueQueues.push_back(o.queue);
    }
    for (const RenderObjectData& o : context.transparent)
        transparentQueues.push_back(o.queue);
    EXPECT_EQ(opaqueQueues, (std::vector<int>{2500, 1000}));
    EXPECT_EQ(transparentQueues, (std::vector<int>{2501, 3000}));
    EXPECT_EQ(subMeshes, (std::vector<int>{4, 5, 5}));
    ReleaseRenderLoopContext(m_Loop);
}

TEST_F(RenderLoopOnGles, SortDistancesOfTheThreeModes)
{
    RenderLoopContext& c = *NewContext();
    float distance = 0, depth = 0;
    const Vector3f p(3, 4, -10);  // 5 from the camera, in its plane
    CalculateSortDistances(c, p, 0, distance, depth);
    EXPECT_FLOAT_EQ(distance, -25.0f);
    CalculateSortDistances(c, p, 1, distance, depth);
    EXPECT_FLOAT_EQ(distance, -36.0f);
    CalculateSortDistances(c, p, -7, distance, depth);  // pulled behind the camera
    EXPECT_FLOAT_EQ(distance, 4.0f);
    c.sortMode = kTransparencySortOrthographic;
    CalculateSortDistances(c, Vector3f(0, 0, 2), 0.5f, distance, depth);
    EXPECT_FLOAT_EQ(depth, 12.0f);
    EXPECT_FLOAT_EQ(distance, 11.5f);
    c.sortMode = kTransparencySortCustomAxis;
    c.sortAxis = Vector3f(0, 1, 0);
    CalculateSortDistances(c, Vector3f(0, 3, 2), 1, distance, depth);
    EXPECT_FLOAT_EQ(distance, -4.0f);
    ReleaseRenderLoopContext(m_Loop);
}

TEST_F(RenderLoopOnGles, StaticallyBatchedObjectsSortBeforeOthersOfTheirQueue)
{
    Material* m = MakeMaterial(m_Unlit, 1, 1, 1);
    AddQuad(Vector3f(0, 0, -9), 1, {m});  // nearer: first by distance alone
    const uint32_t batched = AddQuad(Vector3f(0, 0, 5), 1, {m});
    Queue().nodes[batched].staticBatchSubMeshCount = 1;
    RenderLoopContext& context = *NewContext();
    ForwardShaderRenderLoop* loop = PrepareSorted(context, true);
    ASSERT_EQ(loop->items.size(), 2u);
    EXPECT_EQ(loop->objects[static_cast<size_t>(loop->items[0].object)].nodeIndex, batched);
    loop->Release();
    ReleaseRenderLoopContext(m_Loop);
}

TEST_F(RenderLoopOnGles, PassChoiceFollowsThePathLightmapsAndTheShader)
{
    Shader* lit = PackPasses("VertexLit", PassText("VERTEX") + PassText("VERTEXLM") + PassText("FORWARDBASE") + PassText("FORWARDADD"));
    ASSERT_NE(lit, nullptr);
    AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(lit, 1, 1, 1)});
    const uint32_t mapped = AddQuad(Vector3f(1, 0, 0), 1, {MakeMaterial(lit, 1, 1, 1)});
    Queue().nodes[mapped].lightmapIndex = 0;
    struct Case { int path; std::vector<int> plain, lightmapped; };
    for (const Case& c : {Case{0, {1}, {2}}, Case{1, {4}, {4}}})
    {
        RenderLoopContext& context = *NewContext();
        ForwardShaderRenderLoop* loop = PrepareSorted(context, true, c.path);
        std::vector<int> plain, lightmapped;
        for (const ForwardDrawItem& item : loop->items)
            (loop->objects[static_cast<size_t>(item.object)].nodeIndex == mapped ? lightmapped : plain).push_back(item.LightMode());
        EXPECT_EQ(plain, c.plain) << "path " << c.path;
        EXPECT_EQ(lightmapped, c.lightmapped) << "path " << c.path;
        loop->Release();
        ReleaseRenderLoopContext(m_Loop);
    }
}

TEST_F(RenderLoopOnGles, PassEligibilityTable)
{
    SharedMaterialData* plain = MakeMaterial(m_ForwardPasses, 1, 1, 1)->AcquireSharedMaterialData();
    SharedMaterialData* noAdd = MakeMaterial(m_ForwardPasses, 1, 1, 1)->AcquireSharedMaterialData();
    noAdd->disabledPasses.push_back(GetShaderTagID("FORWARDADD"));
    struct Case { bool softVegetation; uint32_t required; int mode; bool lightmapped, vertexLit, pixelLights; const SharedMaterialData* m; bool want; };
    const Case cases[] = {
        {false, 1, 0, false, false, false, plain, false},  // needs soft vegetation
        {true, 1, 0, false, false, false, plain, true},
        {false, 0, 4, false, false, false, plain, true},
        {false, 0, 5, false, false, false, plain, false},  // no per-pixel lights
        {false, 0, 5, false, false, true, plain, true},
        {false, 0, 5, false, false, true, noAdd, false},   // disabled by the material
        {false, 0, 4, false, false, true, noAdd, true},
        {false, 0, 1, false, true, false, plain, true},
        {false, 0, 1, true, true, false, plain, false},
        {false, 0, 2, true, true, false, plain, true},
        {false, 0, 4, false, true, false, plain, false},
        {false, 0, 1, false, false, false, plain, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassEligible(c.softVegetation, c.required, c.mode, c.lightmapped, c.vertexLit, c.pixelLights, c.m), c.want)
            << "mode " << c.mode << " soft " << c.softVegetation << " required " << c.required;
    // The real pass flag of a pass that asks for soft vegetation.
    Shader* soft = PackPasses("Soft", PassText("FORWARDBASE", "RequireOptions SoftVegetation") + PassText("ALWAYS"));
    ASSERT_NE(soft, nullptr);
    AddQuad(Vector3f(0, 0, 0), 1, {MakeMaterial(soft, 1, 1, 1)});
    for (bool on : {false, true})
    {
        GetForwardLoopSettings().softVegetation = on;
        RenderLoopContext& context = *NewContext();
        ForwardShaderRenderLoop* loop = PrepareSorted(context, true);
        EXPECT_EQ(loop->items.size(), on ? 2u : 1u) << "soft vegetation " << on;
        loop->Release();
        ReleaseRenderLoopContext(m_Loop);
    }
    plain->Release();
    noAdd->Release();
}

class BatchRendererOnGles : public RenderLoopOnGles
{
protected:
    ParsedPass& FirstPass(Shader* shader) { return *shader->GetParsedShader()->subShaders[0]->passes[0]; }
    static SharedMaterialData& Shared(Material* m) { return *const_cast<SharedMaterialData*>(m->GetSharedMaterialData()); }
    void SetupTarget()
    {
        MakeCamera();
        BindRenderLoopTestTarget(m_Camera);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    }
};

TEST_F(BatchRendererOnGles, PropertyBlocksMotionVectorsAndMultiPassObjects)
{
    SetupTarget();
    Material* m = MakeMaterial(m_Unlit, 1, 1, 1);
    SharedMaterialData& shared = Shared(m);
    const uint32_t a = AddQuad(Vector3f(0, 0, 0), 1, {m});
    const uint32_t b = AddQuad(Vector3f(1, 0, 0), 1, {m});
    // Property blocks of different content (keys shifted left by one).
    Queue().nodes[a].propertyHashWord = 2u << 1;
    Queue().nodes[b].propertyHashWord = 4u << 1;
    PassApplyContext context;
    {
        BatchRenderer batch(Queue(), true, 0, false);
        ASSERT_NE(batch.SetupPass(context, shared, m_Unlit, 0, FirstPass(m_Unlit), 0, Queue().nodes[a].batchFlags, false, false, nullptr), -1);
        batch.Add(a, 0);
        EXPECT_EQ(batch.CanJoinBatch(Queue().nodes[b], 0), kBatchBreakPropertyBlock);
        EXPECT_EQ(batch.CanJoinBatch(Queue().nodes[a], 0), kBatchJoins);
        Queue().nodes[b].propertyHashWord = Queue().nodes[a].propertyHashWord;
        Queue().nodes[b].batchGroup = 7;
        EXPECT_EQ(batch.CanJoinBatch(Queue().nodes[b], 0), kBatchBreakBatchGroup);
        batch.Add(a, 0);
        batch.End();
    }
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"batch 0 0"}));

    DrawLog().clear();
    {
        BatchRenderer batch(Queue(), true, 0, true);
        batch.SetupPass(context, shared, m_Unlit, 0, FirstPass(m_Unlit), 0, Queue().nodes[a].batchFlags, false, false, nullptr);
        batch.Add(a, 0);
        batch.Add(a, 0);
        EXPECT_EQ(batch.GetPendingCount(), 0u);
        batch.End();
    }
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"draw0", "draw0"})) << "motion vectors draw one by one";

    DrawLog().clear();
    {
        BatchRenderer batch(Queue(), true, 0, false);
        batch.SetupPass(context, shared, m_Unlit, 0, FirstPass(m_Unlit), 0, Queue().nodes[a].batchFlags, true, false, nullptr);
        batch.Add(a, 0);
        batch.Add(a, 0);
        batch.End();
    }
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"run 0 0"})) << "objects with two passes are not combined";
}

TEST_F(BatchRendererOnGles, APassThatCannotApplyDrawsNothingUntilTheNextGoodSetUp)
{
    SetupTarget();
    Material* m = MakeMaterial(m_Unlit, 1, 1, 1);
    const uint32_t a = AddQuad(Vector3f(0, 0, 0), 1, {m});
    ParsedPass* never = new ParsedPass();
    never->type = kParsedPassNever;
    PassApplyContext context;
    {
        BatchRenderer batch(Queue(), true, 0, false);
        EXPECT_EQ(batch.SetupPass(context, Shared(m), m_Unlit, 0, *never, 0, 0, false, false, nullptr), -1);
        batch.Add(a, 0);
        batch.Flush(0);
        EXPECT_TRUE(DrawLog().empty());
        EXPECT_NE(batch.SetupPass(context, Shared(m), m_Unlit, 0, FirstPass(m_Unlit), 0, 0, false, false, nullptr), -1);
        batch.Add(a, 0);
        batch.End();
    }
    never->Release();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"draw0"}));
}
} // namespace renderlooptest

namespace renderlooptest
{
TEST_F(BatchRendererOnGles, LitAndUnlitShadersHaveAShadowCasterPassThatDraws)
{
    SetupTarget();
    Shader* lambert = Pack(Source("Lambert.shader"));
    ASSERT_NE(lambert, nullptr);
    for (Shader* shader : {m_Unlit, lambert})
    {
        const ParsedSubShader& sub = *shader->GetParsedShader()->subShaders[0];
        ASSERT_GE(sub.shadowCasterPass, 0);
        ParsedPass& caster = *sub.passes[static_cast<size_t>(sub.shadowCasterPass)];
        // Light mode 8: the forward loop never draws it.
        EXPECT_EQ(caster.lightMode, 8);
        Material* m = MakeMaterial(shader, 1, 1, 1);
        const uint32_t node = AddQuad(Vector3f(0, 0, 0), 1, {m});
        DrawLog().clear();
        PassApplyContext context;
        {
            BatchRenderer batch(Queue(), false, 0, false);
            ASSERT_NE(batch.SetupPass(context, Shared(m), shader, 0, caster, sub.shadowCasterPass, 0, false, false, nullptr), -1);
            batch.Add(node, 0);
            batch.End();
        }
        EXPECT_EQ(DrawLog(), (std::vector<std::string>{"draw" + std::to_string(node)}));
    }
}

// What each shadow caster drew with: its place in the draw order, the
// caster bias, the cross-fade and whether the fade keyword was on.
struct CasterDraw
{
    uint32_t node;
    ShaderVector4f bias;
    float fade;
    bool fadeKeyword;
};
std::vector<CasterDraw>& CasterDraws()
{
    static std::vector<CasterDraw> s_Draws;
    return s_Draws;
}
const PassApplyContext* g_CasterContext = nullptr;

void RecordCasterDraw(uint32_t node)
{
    int bias = -1;
    FindBuiltinVector("zeruz_LightShadowBias", &bias);
    static const ShaderKeyword fadeKeyword = CreateShaderKeyword("LOD_FADE_CROSSFADE");
    CasterDraws().push_back(
        CasterDraw{node, GetGfxDevice().GetBuiltinValues().GetVector(bias), CurrentLODFade().x, g_CasterContext->keywords.IsEnabled(fadeKeyword)});
}

void CasterRecordingDraw(const RenderNodeQueue& queue, uint32_t node, uint32_t channelMask, int subMesh)
{
    RecordCasterDraw(node);
    DrawRenderNodeMesh(queue, node, channelMask, subMesh);
}

void CasterRecordingBatchDraw(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask, bool dynamic)
{
    for (int i = 0; i < count; ++i)
        RecordCasterDraw(entries[i].nodeIndex);
    DrawMeshRenderNodeBatch(queue, entries, count, channelMask, dynamic);
}

// One material and mesh for every caster, so only their depth under the
// camera's culling view-projection orders them; strips (trails, lines,
// particles) draw without the normal bias, and a fading caster with its
// own fade and the cross-fade keyword.
TEST_F(BatchRendererOnGles, ShadowCastersDrawNearestFirstWithTheirFadeAndStripsWithoutNormalBias)
{
    SetupTarget();
    Material* m = MakeMaterial(m_Unlit, 1, 1, 1);
    struct Case
    {
        float z;
        uint32_t type;
        float fade;
    } cases[] = {{7, kRendererMesh, 0}, {1, kRendererMesh, 0}, {4, kRendererTrail, 0}, {2, kRendererLine, 0},
                 {5, kRendererParticleSystem, 0}, {8, kRendererMesh, 0.5f}, {3, kRendererSkinnedMesh, 0}, {-2, kRendererMesh, 0}};
    std::vector<uint32_t> nodes;
    for (const Case& c : cases)
    {
        const uint32_t n = AddQuad(Vector3f(0, 0, c.z), 1, {m});
        RenderNode& node = Queue().nodes[n];
        node.flags = c.type | (1u << kRendererCastShadowsShift);
        node.lodFade = c.fade;
        node.draw = &CasterRecordingDraw;
        node.drawBatch = &CasterRecordingBatchDraw;
        nodes.push_back(n);
    }
    // Depth z / 100 straight from world z: only rows 2 and 3 are read.
    Matrix4x4f cullingViewProjection;
    cullingViewProjection.SetZero();
    cullingViewProjection.Get(2, 2) = 0.01f;
    cullingViewProjection.Get(3, 3) = 1.0f;
    std::vector<ShadowDrawItem> items;
    CollectShadowDrawItems(Queue(), {}, cullingViewProjection, items);
    ASSERT_EQ(items.size(), std::size(cases));

    int biasSlot = -1;
    ASSERT_TRUE(FindBuiltinVector("zeruz_LightShadowBias", &biasSlot));
    const ShaderVector4f bias{-0.02f, 1.0f, 0.35f, 0.0f};
    GetGfxDevice().GetBuiltinValues().GetVector(biasSlot) = bias;
    PassApplyContext context;
    g_CasterContext = &context;
    CasterDraws().clear();
    DrawShadowCasters(Queue(), items, 1u, context);
    g_CasterContext = nullptr;

    // Behind the view-projection's origin counts as depth 0.
    const std::vector<size_t> order = {7, 1, 3, 6, 2, 4, 0, 5};
    ASSERT_EQ(CasterDraws().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        const Case& c = cases[order[i]];
        const CasterDraw& d = CasterDraws()[i];
        EXPECT_EQ(d.node, nodes[order[i]]) << "draw " << i;
        const bool strip = c.type == kRendererTrail || c.type == kRendererLine || c.type == kRendererParticleSystem;
        EXPECT_FLOAT_EQ(d.bias.x, bias.x) << "z " << c.z;
        EXPECT_FLOAT_EQ(d.bias.y, bias.y) << "z " << c.z;
        EXPECT_FLOAT_EQ(d.bias.z, strip ? 0.0f : bias.z) << "z " << c.z << ", renderer type " << c.type;
        EXPECT_FLOAT_EQ(d.fade, c.fade) << "z " << c.z;
        EXPECT_EQ(d.fadeKeyword, c.fade > 0) << "z " << c.z;
    }
    // The split's bias is as the pass set it for the next split.
    const ShaderVector4f after = GetGfxDevice().GetBuiltinValues().GetVector(biasSlot);
    EXPECT_FLOAT_EQ(after.z, bias.z);
    EXPECT_FALSE(context.keywords.IsEnabled(CreateShaderKeyword("LOD_FADE_CROSSFADE")));
}
// The probes' volumes against the view's depth range (near 0.3, far 100,
// looking along +z from the origin), and their draw order.
TEST(DeferredReflectionTables, ProbeVolumesAndDrawOrder)
{
    struct Case
    {
        const char* what;
        Vector3f centre, extents;
        float blend;
        bool spans, crossesNear, prepass;
    };
    const Case cases[] = {
        {"between the planes", {0, 0, 10}, {1, 1, 1}, 0, false, false, true},
        {"the blend distance reaches the near plane", {0, 0, 3}, {1, 1, 1}, 1, false, true, false},
        {"about the camera", {0, 0, 0}, {1, 1, 1}, 0, false, true, false},
        {"beyond the far plane's reach", {0, 0, 99}, {1, 1, 1}, 0, false, false, false},
        {"holding both planes", {0, 0, 50}, {60, 60, 60}, 0, true, false, false},
    };
    for (const Case& c : cases)
    {
        const DeferredReflectionDraw d = ClassifyDeferredReflectionProbe(c.centre, c.extents, c.blend, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.3f, 100.0f);
        EXPECT_EQ((std::vector<bool>{d.spans, d.crossesNear, d.prepass}), (std::vector<bool>{c.spans, c.crossesNear, c.prepass})) << c.what;
    }
    DeferredReflectionProbe small, large, important;
    small.extents = Vector3f(1, 1, 1);
    large.extents = Vector3f(2, 1, 1);
    important.extents = Vector3f(0.5f, 0.5f, 0.5f);
    important.importance = 2;
    std::vector<const DeferredReflectionProbe*> order = {&important, &small, nullptr, &large};
    std::sort(order.begin(), order.end(), &CompareProbeDrawOrder);
    // Equal importance: the larger first, the missing probe (no extents) last.
    EXPECT_EQ(order, (std::vector<const DeferredReflectionProbe*>{&large, &small, nullptr, &important}));
    // Importance is a signed 16-bit number.
    DeferredReflectionProbe negative;
    negative.importance = -1;
    EXPECT_TRUE(CompareProbeDrawOrder(&negative, &small));
}

namespace
{
std::vector<DeferredReflectionProbe>& TestProbes()
{
    static std::vector<DeferredReflectionProbe> probes;
    return probes;
}
DeferredReflectionProbe& TestDefaultReflection()
{
    static DeferredReflectionProbe probe;
    return probe;
}
void CollectTestProbes(std::vector<DeferredReflectionProbe>& out)
{
    out = TestProbes();
}
bool TestDefault(DeferredReflectionProbe& out)
{
    out = TestDefaultReflection();
    return out.textureID != 0;
}
} // namespace

// A quad whose deferred pass writes a known specular colour (smoothness 1,
// no albedo, no ambient), unlit, through path 3 with the reflections shader:
// where a probe's box holds the surface the frame shows specular x the
// probe's cube, outside it nothing (no default reflection) or specular x
// the default cube; overlapping probes show the more important one, for an
// LDR and an HDR camera.  The probes are drawn as full-screen quads (no
// cube mesh is served), the shader keeping each to its box.  A reflections
// shader of one pass adds nothing.
TEST_F(RenderLoopOnGles, DeferredReflectionsShowTheProbesCubesInsideTheirBoxes)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    ASSERT_TRUE(GetGraphicsCaps().supportsDeferred);
    Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
    Shader* reflectionsShader = Pack(Source("Internal-DeferredReflections.shader"));
    for (const char* file : {"Lambert.vert"})
    {
        std::ifstream in(Source(file));
        std::ofstream(m_Folder + "/" + file) << in.rdbuf();
    }
    std::ofstream(m_Folder + "/Specular-Deferred.frag") << R"(#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 0) out vec4 SV_Target0;
layout(location = 1) out vec4 SV_Target1;
layout(location = 2) out vec4 SV_Target2;
layout(location = 3) out vec4 SV_Target3;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    float _LightBufferHDR;
};
void main()
{
    SV_Target0 = vec4(0.0, 0.0, 0.0, 1.0);
    SV_Target1 = vec4(_Color.rgb, 1.0);
    SV_Target2 = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 1.0);
    SV_Target3 = _LightBufferHDR > 0.5 ? vec4(0.0) : vec4(1.0);
}
)";
    const std::string specularPath = m_Folder + "/Specular.shader";
    std::ofstream(specularPath) << "Shader \"Test/Specular\"\nProperty _Color \"Color\" Color 1 1 1 1\nSubShader\n  Tag RenderType Opaque\n  Pass\n"
                                   "    Tag LIGHTMODE DEFERRED\n    State zTest 4\n    State zWrite 1\n    State culling 2\n"
                                   "    Vertex Lambert.vert\n    Fragment Specular-Deferred.frag\nFallback \"\"\n";
    Shader* specular = Pack(specularPath);
    Shader* stencilWrite = Pack(Source("Internal-StencilWrite.shader"));
    ASSERT_TRUE(deferredShading != nullptr && reflectionsShader != nullptr && specular != nullptr && stencilWrite != nullptr);
    m_Mapper->AddShader(stencilWrite, "Hidden/Internal-StencilWrite");
    // A one-pass copy of the reflections shader: computed, never added.
    std::string onePassText;
    {
        std::ifstream in(Source("Internal-DeferredReflections.shader"));
        std::string line;
        int passes = 0;
        while (std::getline(in, line))
        {
            if (line == "  Pass")
                ++passes;
            if (passes < 2 || line.rfind("Fallback", 0) == 0)
                onePassText += line + "\n";
        }
        for (const char* file : {"Internal-DeferredLight.vert", "Internal-DeferredReflections.frag"})
        {
            std::ifstream src(Source(file));
            std::ofstream(m_Folder + "/" + file) << src.rdbuf();
        }
    }
    std::ofstream(m_Folder + "/OnePass.shader") << onePassText;
    Shader* onePass = Pack(m_Folder + "/OnePass.shader");
    ASSERT_NE(onePass, nullptr);
    SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);

    int32_t orangeID = 0, greenID = 0, blueID = 0, dimension = 0;
    m_Owned.push_back(MakeRenderLoopTestCube(204, 153, 102, orangeID, dimension));
    m_Owned.push_back(MakeRenderLoopTestCube(51, 255, 51, greenID, dimension));
    m_Owned.push_back(MakeRenderLoopTestCube(0, 102, 255, blueID, dimension));
    ASSERT_TRUE(orangeID != 0 && greenID != 0 && blueID != 0);
    GetDeferredReflectionProbeHooks().collect = &CollectTestProbes;
    GetDeferredReflectionProbeHooks().defaultReflection = &TestDefault;
    auto probe = [&](const Vector3f& centre, const Vector3f& size, int32_t id, int16_t importance) {
        DeferredReflectionProbe p;
        p.centre = p.position = centre;
        p.extents = size * 0.5f;
        p.textureID = id;
        p.dimension = dimension;
        p.importance = importance;
        return p;
    };
    const float spec[3] = {0.5f, 1.0f, 0.25f};
    const float orange[3] = {0.8f, 0.6f, 0.4f}, green[3] = {0.2f, 1.0f, 0.2f}, blue[3] = {0.0f, 0.4f, 1.0f};
    // The probes draw their cube volumes: behind the stencil pre-pass, or
    // inside out when the box holds the camera's near plane.
    struct Case
    {
        const char* what;
        bool hdr, withDefault, overlap, onePass, holdsCamera, halfCube;
    };
    const Case cases[] = {
        {"LDR", false, false, false, false, false, false},
        {"HDR", true, false, false, false, false, false},
        {"LDR, a default reflection", false, true, false, false, false, false},
        {"HDR, a more important probe over it", true, false, true, false, false, false},
        {"LDR, a reflections shader of one pass", false, false, false, true, false, false},
        {"LDR, the box holding the camera, front-culled", false, false, false, false, true, false},
        {"LDR, a volume of half the box cuts it at its faces", false, false, false, false, false, true},
        {"the same front-culled", false, false, false, false, true, true},
    };
    const Vector3f inside(-1.5f, 0.5f, 0), outside(1.5f, 0.5f, 0), overlapped(-0.5f, -1.5f, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderLoopTestLightVolumes volumes(1.0f, c.halfCube ? 0.25f : 0.5f);
        ASSERT_TRUE(volumes.Ready());
        SetRenderLoopTestBuiltinShader(1, (c.onePass ? onePass : reflectionsShader)->GetInstanceID(), 1);
        CleanupDeferredShading();
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            GetGraphicsSettings()->GetTierSettings(tier).useHDR = c.hdr;
        // The left half of the quad, and with the overlap its lower right
        // quarter's more important neighbour.
        // Holding the camera (z = -10), the box reaches z = 9 behind the
        // quad, and its half volume z = 2.
        TestProbes() = {c.holdsCamera ? probe(Vector3f(-1.5f, 0, -5), Vector3f(3, 6, 28), orangeID, 1)
                                      : probe(Vector3f(-1.5f, 0, 0), Vector3f(3, 6, 2), orangeID, 1)};
        if (c.overlap)
            TestProbes().push_back(probe(Vector3f(0, -1.5f, 0), Vector3f(3, 3, 2), blueID, 2));
        TestDefaultReflection() = DeferredReflectionProbe();
        if (c.withDefault)
            TestDefaultReflection() = probe(Vector3f(0, 0, 0), Vector3f(0, 0, 0), greenID, 1);
        DestroyRenderLoopTestCamera(m_Camera);
        m_Data->Release();
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        MakeCamera();
        m_Camera.camera->SetHDR(c.hdr);
        m_Camera.camera->SetBackgroundColor(GfxColor{0, 0, 0, 1});
        RenderNode& node = Queue().nodes[AddQuad(Vector3f(0, 0, 0), 6, {MakeMaterial(specular, spec[0], spec[1], spec[2])})];
        node.mesh = &m_LitQuad;
        node.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)};
        GiveRenderLoopTestLights(*m_Data, {});
        m_Camera.camera->SetRenderingPath(3);
        Render(3);
        GetLightCullingHooks().releaseSharedData(*m_Data);
        auto expect = [&](const Vector3f& at, const float* cube, const char* where) {
            const RGBA8 p = PixelAt(at);
            const float k = c.onePass || cube == nullptr ? 0.0f : 1.0f;
            const float* use = cube != nullptr ? cube : orange;
            EXPECT_NEAR(p.r, k * spec[0] * use[0] * 255.0f, 2.0f) << where;
            EXPECT_NEAR(p.g, k * spec[1] * use[1] * 255.0f, 2.0f) << where;
            EXPECT_NEAR(p.b, k * spec[2] * use[2] * 255.0f, 2.0f) << where;
        };
        expect(inside, orange, "inside the probe's box");
        expect(outside, c.withDefault ? green : nullptr, "outside the probe's box");
        // The half volume (x from -2.25 to -0.75, y from -1.5 to 1.5) leaves
        // out the box's pixels beyond it.
        expect(overlapped, c.overlap ? blue : c.halfCube ? nullptr : orange, "where the probes overlap");
        expect(Vector3f(-0.3f, 2.5f, 0), c.halfCube ? nullptr : orange, "just inside the box's edge");
        expect(Vector3f(0.3f, 2.5f, 0), c.withDefault ? green : nullptr, "just outside the box's edge");
        // The background keeps the camera's clear.
        const RGBA8 background = PixelAt(Vector3f(4.5f, 4.5f, 0));
        EXPECT_EQ((std::vector<int>{background.r, background.g, background.b}), (std::vector<int>{0, 0, 0}));
    }
    GetDeferredReflectionProbeHooks() = DeferredReflectionProbeHooks();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        GetGraphicsSettings()->GetTierSettings(tier).useHDR = false;
    ResetRenderLoopTestGraphicsSettings();
    CleanupDeferredShading();
    DestroySingleObject(Material::GetStencilWriteMaterial());
    Material::ClearBuiltinMaterials();
}

// A deferred camera asking for depth-normals (mode 2) gets them combined
// from the G-buffer's normals (or, on the light pre-pass, its normals
// target) and the depth copy, encoded as the forward
// replacement pass encodes them: a quad facing the camera 10 ahead (far
// 40) holds the facing normal (128, 128) and distance 0.25, a quad turned
// 30 degrees about y its turned view normal, and both agree with the
// forward pass's texture of the same scene; where nothing is drawn the
// clear value stays.  Without the mode bit no combine runs.
// What the camera's depth-normals texture held after its opaque objects
// (the texture is released when the camera has drawn).
struct DepthNormalsCapture
{
    Camera* camera = nullptr;
    GfxDeviceGLES* device = nullptr;
    std::vector<std::pair<int, int>> wanted;
    std::vector<std::array<int, 4>> got;
    std::string name;
    std::vector<float> depths;  // of the texture bound as "_CameraDepthTexture"
    Matrix4x4f viewProjection;  // the device's as the buffer ran
};
DepthNormalsCapture& DepthNormalsSeen()
{
    static DepthNormalsCapture c;
    return c;
}
void CaptureDepthNormals(int, void*)
{
    DepthNormalsCapture& c = DepthNormalsSeen();
    RenderTexture* texture = c.camera != nullptr ? GetCameraDepthNormalsTexture(*c.camera) : nullptr;
    c.got.clear();
    c.depths.clear();
    c.name = texture != nullptr ? RenderLoopTestTextureName(texture) : "";
    if (texture == nullptr || c.device == nullptr)
        return;
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int depthOffset = globals.FindProperty(FastPropertyName("_CameraDepthTexture"));
    RenderTexture* depth = depthOffset >= 0 ? RenderLoopTestRenderTextureOfID(globals.GetTextureBindingAtOffset(depthOffset).textureId) : nullptr;
    for (const auto& p : c.wanted)
        c.depths.push_back(depth != nullptr ? ReadRenderLoopTestTextureDepth(*c.device, *depth, p.first, p.second) : -1.0f);
    c.viewProjection = c.device->GetViewProjectionMatrix();
    for (const auto& p : c.wanted)
    {
        uint8_t v[4] = {};
        ReadRenderLoopTestTexturePixel(*c.device, *texture, p.first, p.second, v);
        c.got.push_back({v[0], v[1], v[2], v[3]});
    }
}

TEST_F(RenderLoopOnGles, DeferredDepthNormalsAreCombinedFromTheirBuffersAsTheForwardPassEncodesThem)
{
    InstallLightCullingStage();
    GetGraphicsCaps().UpdateDeferredSupport(m_Device->GetRenderer(), 0);
    Shader* lambert = Pack(Source("Lambert.shader"));
    Shader* deferredShading = Pack(Source("Internal-DeferredShading.shader"));
    Shader* depthNormals = Pack(Source("Internal-DepthNormalsTexture.shader"));
    Shader* combine = Pack(Source("Internal-CombineDepthNormals.shader"));
    Shader* prePass = Pack(Source("Internal-PrePassLighting.shader"));
    ASSERT_TRUE(lambert != nullptr && deferredShading != nullptr && depthNormals != nullptr && combine != nullptr && prePass != nullptr);
    SetRenderLoopTestBuiltinShader(2, prePass->GetInstanceID(), 1);
    SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
    SetRenderLoopTestBuiltinShader(4, depthNormals->GetInstanceID(), 1);
    m_Mapper->AddShader(combine, "Hidden/Internal-CombineDepthNormals");
    MakeCamera();
    m_Camera.camera->SetFar(40.0f);
    auto litQuad = [&](const Vector3f& p, float size, float turn) {
        RenderNode& node = Queue().nodes[AddQuad(p, size, {MakeMaterial(lambert, 0.8f, 0.6f, 0.2f)})];
        Matrix4x4f rotation, scale;
        rotation.SetIdentity();
        rotation.Get(0, 0) = rotation.Get(2, 2) = std::cos(turn);
        rotation.Get(0, 2) = std::sin(turn);
        rotation.Get(2, 0) = -std::sin(turn);
        scale.SetScale(Vector3f(size, size, size));
        node.worldMatrix.SetTranslate(p);
        node.worldMatrix *= rotation;
        node.worldMatrix *= scale;
        node.mesh = &m_LitQuad;
        node.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)};
        node.transformType = 1;
    };
    const float turn = 0.5235988f;
    litQuad(Vector3f(0, 0, 0), 6, 0.0f);
    litQuad(Vector3f(-1.5f, 1.5f, -1), 2, turn);
    // An unlit quad has no deferred pass: both paths draw it forward, and
    // add it to their depth textures afterwards.
    AddLitQuad(Vector3f(1.5f, 1.5f, -2), 1, MakeMaterial(m_Unlit, 0.9f, 0.1f, 0.2f));
    GiveRenderLoopTestLights(*m_Data, {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.5f))});
    const Vector3f facing(1.5f, -1.5f, 0), turned(-1.5f, 1.5f, -1), empty(4.5f, 4.5f, 0), forwardOnly(1.5f, 1.5f, -2);
    m_Camera.camera->SetDepthTextureMode(3);
    DepthNormalsCapture& seen = DepthNormalsSeen();
    seen = DepthNormalsCapture();
    seen.camera = m_Camera.camera;
    seen.device = m_Device;
    for (const Vector3f& at : {facing, turned, empty, forwardOnly})
    {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(at);
        seen.wanted.emplace_back(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // The forward pass's texture of the same scene.
    RenderDepthTextures();
    CaptureDepthNormals(0, nullptr);
    ASSERT_EQ(seen.got.size(), 4u);
    const std::vector<std::array<int, 4>> forward = seen.got;
    ReleaseCameraDepthTextures(*m_Camera.camera);

    InstallCameraCommandBufferHooks();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    buffer->AddIssuePluginEvent(&CaptureDepthNormals, 0);
    AddCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, buffer);
    buffer->Release();
    // Deferred shading, then the light pre-pass.
    for (const int path : {3, 2})
    {
        SCOPED_TRACE(path == 3 ? "deferred shading" : "light pre-pass");
        seen.got.clear();
        m_Camera.camera->SetRenderingPath(path);
        Render(path);
        EXPECT_EQ(seen.name, "Camera DepthNormals");
        ASSERT_EQ(seen.got.size(), 4u);
        const std::vector<std::array<int, 4>> deferred = seen.got;
        const auto distance = [](const std::array<int, 4>& p) { return p[2] / 255.0f + p[3] / (255.0f * 255.0f); };
        // The turned quad's view normal (the view looks down -z): (-sin, 0, cos).
        const float encodedX = (-std::sin(turn) / (std::cos(turn) + 1.0f) / 1.7777f * 0.5f + 0.5f) * 255.0f;
        const char* names[4] = {"facing quad", "turned quad", "nothing drawn", "forward-only quad"};
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(names[i]);
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(deferred[i][c], forward[i][c], 2) << "normal channel " << c;
            EXPECT_NEAR(distance(deferred[i]), distance(forward[i]), 0.5f / 255.0f);
        }
        EXPECT_NEAR(deferred[0][0], 127.5f, 1.0f);
        EXPECT_NEAR(deferred[0][1], 127.5f, 1.0f);
        EXPECT_NEAR(distance(deferred[0]), 0.25f, 0.5f / 255.0f);
        EXPECT_NEAR(deferred[1][0], encodedX, 2.0f);
        EXPECT_NEAR(deferred[1][1], 127.5f, 2.0f);
        EXPECT_EQ(deferred[2], (std::array<int, 4>{128, 128, 255, 255}));
        // The forward-only quad faces the camera 8 units away of 40.
        EXPECT_NEAR(deferred[3][0], 127.5f, 1.0f);
        EXPECT_NEAR(distance(deferred[3]), 0.2f, 0.5f / 255.0f);
        // The depth texture holds it too, at its window depth 8 units ahead.
        ASSERT_EQ(seen.depths.size(), 4u);
        const auto windowDepth = [&](const Vector3f& p) {
            const Matrix4x4f& m = seen.viewProjection;
            const float clipZ = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
            const float clipW = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
            return clipZ / clipW * 0.5f + 0.5f;
        };
        EXPECT_LT(windowDepth(forwardOnly), windowDepth(facing) - 1e-3f);
        EXPECT_NEAR(seen.depths[3], windowDepth(forwardOnly), 2e-4f);
        EXPECT_NEAR(seen.depths[0], windowDepth(facing), 2e-4f);
        EXPECT_NEAR(seen.depths[2], 1.0f, 1e-4f);
    }

    // Without the depth-normals bit the deferred loop makes none.
    m_Camera.camera->SetDepthTextureMode(0);
    m_Camera.camera->SetRenderingPath(3);
    Render(3);
    EXPECT_EQ(seen.name, "");
    EXPECT_TRUE(seen.got.empty());
    ReleaseCameraCommandBuffers(m_Camera.camera->GetInstanceID());
    Camera::SetCommandBufferHooks(nullptr, nullptr);
    seen = DepthNormalsCapture();
    GetLightCullingHooks().releaseSharedData(*m_Data);
    ReleaseCameraDepthTextures(*m_Camera.camera);
    ResetRenderLoopTestGraphicsSettings();
    CleanupDeferredShading();
    CleanupLegacyDeferredLighting();
    CleanupCombineDepthNormals();
}

// A second directional light is drawn by the diffuse shader's additive
// pass: over the quad (albedo (0.8, 0.6, 0.2), facing both lights) lit by
// the main light (0.3), a further light of 0.5 adds 0.5 x the albedo, and
// through a cookie (which keeps it from being the main light) that times
// the cookie's alpha.
TEST_F(RenderLoopOnGles, ASecondDirectionalLightAddsItsLightThroughItsCookie)
{
    InstallLightCullingStage();
    Shader* lambert = Pack(Source("Lambert.shader"));
    ASSERT_NE(lambert, nullptr);
    MakeCamera();
    const float albedo[3] = {0.8f, 0.6f, 0.2f};
    AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, albedo[0], albedo[1], albedo[2]));
    const Vector3f probes[] = {{-1.5f, 1, 0}, {1.5f, -1, 0}};
    struct Case
    {
        const char* what;
        int cookieAlpha;  // -1: no cookie
    };
    const Case cases[] = {{"no cookie", -1}, {"clear cookie", 255}, {"half cookie", 128}, {"opaque cookie", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f)),
                                            lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.5f))};
        for (VisibleLight& e : lights)
            e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
        if (c.cookieAlpha >= 0)
        {
            Object* cookie = MakeRenderLoopTestCookie(uint8_t(c.cookieAlpha), *lights[1].lightData, lights[1]);
            ASSERT_NE(cookie, nullptr);
            m_Owned.push_back(cookie);
        }
        GiveRenderLoopTestLights(*m_Data, lights);
        const std::vector<RGBA8> frame = RenderPathPixels(1, probes, std::size(probes));
        GetLightCullingHooks().releaseSharedData(*m_Data);
        const float through = c.cookieAlpha < 0 ? 1.0f : c.cookieAlpha / 255.0f;
        for (size_t i = 0; i < frame.size(); ++i)
        {
            const float want[3] = {255 * albedo[0] * (0.3f + 0.5f * through), 255 * albedo[1] * (0.3f + 0.5f * through),
                                   255 * albedo[2] * (0.3f + 0.5f * through)};
            EXPECT_NEAR(frame[i].r, want[0], 2) << "probe " << i;
            EXPECT_NEAR(frame[i].g, want[1], 2) << "probe " << i;
            EXPECT_NEAR(frame[i].b, want[2], 2) << "probe " << i;
        }
    }
}

// Each spot light of a deferred frame lights through its own cookie, not
// whichever one a forward pass bound last: two spots over the lit quad, each
// through a clear or an opaque cookie, give the forward frame's pixels in
// every pairing; through two opaque ones only the directional light is
// left, and each spot adds its own light (the clear-opaque and opaque-clear
// frames sum to the clear-clear one over the directional light).
TEST_F(RenderLoopOnGles, DeferredSpotLightsLightThroughTheirOwnCookies)
{
    Shader* lambert = PrepareLambertDeferred();
    ASSERT_NE(lambert, nullptr);
    MakeCamera();
    AddLitQuad(Vector3f(0, 0, 0), 6, MakeMaterial(lambert, 0.8f, 0.6f, 0.2f));
    const Vector3f probes[] = {{-1.5f, 0, 0}, {-1.5f, 0.8f, 0}, {1.5f, 0, 0}, {1.5f, -0.8f, 0}};
    // Cookie alphas of the left and the right spot.
    const uint8_t pairs[4][2] = {{255, 255}, {255, 0}, {0, 255}, {0, 0}};
    std::vector<RGBA8> frames[4];
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        std::vector<VisibleLight> lights = {lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, -5), 10.0f, 0.3f))};
        for (const float x : {-1.5f, 1.5f})
        {
            SharedLightData* d = lightcull::NewLightData(kLightSpot, Vector3f(x, 0, -3), 6.0f, 2.0f);
            d->m_SpotAngle = 60.0f;
            d->m_SpotCotangent = 1.7320508f;
            d->m_InverseCosHalfSpotAngle = 1.0f / std::cos(0.5235988f);
            lights.push_back(lightcull::EntryFor(d));
        }
        for (VisibleLight& e : lights)
            e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
        for (int s = 0; s < 2; ++s)
        {
            Object* cookie = MakeRenderLoopTestCookie(pairs[c][s], *lights[1 + s].lightData, lights[1 + s]);
            ASSERT_NE(cookie, nullptr);
            m_Owned.push_back(cookie);
        }
        GiveRenderLoopTestLights(*m_Data, lights);
        const std::vector<RGBA8> forward = RenderPathPixels(1, probes, std::size(probes));
        frames[c] = RenderPathPixels(3, probes, std::size(probes));
        GetLightCullingHooks().releaseSharedData(*m_Data);
        for (size_t i = 0; i < forward.size(); ++i)
        {
            EXPECT_NEAR(frames[c][i].r, forward[i].r, 2) << "probe " << i;
            EXPECT_NEAR(frames[c][i].g, forward[i].g, 2) << "probe " << i;
            EXPECT_NEAR(frames[c][i].b, forward[i].b, 2) << "probe " << i;
        }
    }
    const float directional = 0.8f * 0.3f * 255.0f;
    for (size_t i = 0; i < std::size(probes); ++i)
    {
        EXPECT_NEAR(frames[3][i].r, directional, 1.5f) << "probe " << i << " through two opaque cookies";
        EXPECT_GT(frames[0][i].r, directional + 30) << "probe " << i << " through two clear cookies";
        EXPECT_NEAR(frames[1][i].r + frames[2][i].r - frames[3][i].r, frames[0][i].r, 3) << "probe " << i << ": each spot adds its own light";
    }
    // The near spot gives each probe more than the far one.
    EXPECT_GT(frames[1][0].r, frames[2][0].r + 20);
    EXPECT_GT(frames[2][2].r, frames[1][2].r + 20);
    CleanupDeferredShading();
}
} // namespace renderlooptest
