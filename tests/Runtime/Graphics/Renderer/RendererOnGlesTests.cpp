// The demo scene's mesh renderers (a cube and a backdrop quad) written by the
// data builder, loaded back and awakened, turned into render nodes and drawn
// on the GLES device over Mesa's software rasteriser with each node's world
// matrix; probe pixels show where their transforms put them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
class RendererGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeDataBuilder();
        InitializeAwakeQueueTable();
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Null = new GfxDeviceNull();
        SetGfxDevice(m_Null);
        Renderer::CreateIdentityTransform();
    }
    void TearDown() override
    {
        Renderer::DestroyIdentityTransform();
        SetGfxDevice(nullptr);
        delete m_Null;
    }
    GfxDeviceNull* m_Null = nullptr;
};
[[maybe_unused]] testing::Environment* const s_RendererGlesEnvironment = testing::AddGlobalTestEnvironment(new RendererGlesEnvironment);

// The demo scene's drawn objects as level0 describes them.
const char* const kDemoDrawnObjects = R"(
file level0
object 24 GameObject
name Falling Box
active 1
component 25
component 29
component 30
object 25 Transform
position 0 5 0
object 29 MeshFilter
mesh 31
object 30 MeshRenderer
object 31 Mesh
name Cube
primitive cube
object 32 GameObject
name Backdrop
active 1
component 33
component 34
component 35
object 33 Transform
position 0 2 4
scale 4 4 1
object 34 MeshFilter
mesh 36
object 35 MeshRenderer
object 36 Mesh
name Quad
primitive quad
)";

std::map<int64_t, Object*> s_GlesLoaded;
int32_t GlesToInstanceID(int32_t fileID, int64_t pathID)
{
    auto it = s_GlesLoaded.find(pathID);
    return fileID == 0 && it != s_GlesLoaded.end() ? it->second->GetInstanceID() : 0;
}
void GlesToFileID(int32_t, int32_t& fileID, int64_t& pathID)
{
    fileID = 0, pathID = 0;
}
const PersistentReferenceHooks s_GlesHooks{&GlesToFileID, &GlesToInstanceID};

constexpr int kRendererTarget = 64;
// World x, y in [-8, 8] fill the target.
constexpr float kRendererViewHalf = 8.0f;

uint32_t RendererRgba(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

// Colour = |normal|: faces seen head-on are blue.
std::string RendererProgramText(const Matrix4x4f& world)
{
    std::string m;
    char number[32];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(number, sizeof(number), "%s%.9g", i ? ", " : "", double(world[i]));
        m += number;
    }
    std::snprintf(number, sizeof(number), "%.9g", double(1.0f / kRendererViewHalf));
    return std::string("#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 v_Color;\nvoid main()\n{\n") +
        "    mat4 world = mat4(" + m + ");\n    vec4 p = world * vec4(in_POSITION0.xyz, 1.0);\n" +
        "    gl_Position = vec4(p.xy * " + number + ", 0.0, 1.0);\n    v_Color = abs(in_NORMAL0);\n}\n#endif\n" +
        "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nin vec3 v_Color;\nout vec4 fragColor;\n" +
        "void main() { fragColor = vec4(v_Color, 1.0); }\n#endif\n";
}

class RendererOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.currentOnly = true}));
        m_Device = m_Gles.Device();
        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), kRendererTarget, kRendererTarget, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kRendererTarget, kRendererTarget});
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
    }
    void TearDown() override
    {
        // Game objects take their components with them; the meshes go last.
        std::vector<int32_t> gameObjects, meshes;
        for (auto& [id, object] : s_GlesLoaded)
        {
            if (object == nullptr)
                continue;
            if (object->GetType() == TypeOf<GameObject>())
                gameObjects.push_back(object->GetInstanceID());
            else if (object->GetType() == TypeOf<Mesh>())
                meshes.push_back(object->GetInstanceID());
        }
        for (int32_t id : gameObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObject(go);
        for (int32_t id : meshes)
            if (Object* mesh = Object::IDToPointer(id))
                DestroySingleObject(mesh);
        s_GlesLoaded.clear();
        if (m_Device != nullptr)
        {
            m_Device->DestroyRenderSurface(&m_Target);
            GetMeshVertexFormatManager().ClearCachedDeclarations();
        }
        m_Gles.Destroy();
        DestroyFileSystem();
    }

    void LoadScene(const std::string& path)
    {
        SerializedFile* level = new SerializedFile();
        ASSERT_EQ(level->InitializeRead(core::string(path.c_str())), kSerializedFileOK);
        for (const FileObjectEntry& e : level->GetObjects())
        {
            const RuntimeTypeRecord* type = level->GetTypes()[e.typeIndex].type;
            s_GlesLoaded[e.pathID] = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        }
        SetPersistentReferenceHooks(&s_GlesHooks);
        for (const FileObjectEntry& e : level->GetObjects())
            ASSERT_TRUE(level->ReadObject(e.pathID, *s_GlesLoaded[e.pathID], kReadWriteFromSerializedFile)) << e.pathID;
        SetPersistentReferenceHooks(nullptr);
        level->Release();
        AwakeQueues queues;
        for (auto& [id, object] : s_GlesLoaded)
            queues.Add(object);
        queues.RepairLoadedLinks(false);
        queues.AwakeAllSorted(kDefaultAwakeFromLoad);
    }

    void DrawNode(const RenderNode& node)
    {
        MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(Object::IDToPointer(node.instanceID));
        ASSERT_NE(renderer, nullptr);
        Mesh* mesh = renderer->GetCachedMesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(node.geometryKey, mesh->GetMeshID());
        const std::string code = RendererProgramText(node.worldMatrix);
        GpuProgramCreationParams params;
        params.shaderName = "RendererNode";
        UsedPropertyNames used;
        params.usedPropertyNames = &used;
        GlslGpuProgramGLES program(m_Device->GetFunctionTable(), code.data(), code.size(), params);
        GpuProgramParameterTable table;
        if (params.ownedParameters != nullptr)
            table = *params.ownedParameters;
        ASSERT_TRUE(program.IsSupported());
        dynamic_array<uint8_t> packed;
        ShaderPropertySheet empty(kMemShader);
        table.PackValues(&empty, nullptr, packed, 0, nullptr, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        programs[1] = &program;
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &table;
        parameters.blocks[1] = packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(packed.size());
        m_Device->SetShadersThreadable(programs, &parameters);
        MeshRenderingData record;
        MeshRenderingData::Init(record, *mesh, nullptr, nullptr, nullptr);
        for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        {
            MeshDrawBuffers draw;
            DrawBuffersRange range;
            ASSERT_TRUE(Mesh::GetSubMeshDrawRange(draw, range, *m_Device, record, program.channelMask, s, 0));
            m_Device->DrawBuffers(draw.indexBuffer, mesh->GetIndexFormat(), draw.streams, static_cast<int>(draw.streamCount), &range, 1,
                draw.vertexDecl);
        }
        MeshRenderingData::Release(record);
    }

    void ReadFrame()
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name);
        m_Pixels.assign(kRendererTarget * kRendererTarget, 0);
        gl.glReadPixels(0, 0, kRendererTarget, kRendererTarget, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    uint32_t At(float x, float y) const
    {
        const int px = static_cast<int>(std::floor((x / kRendererViewHalf + 1.0f) * 0.5f * kRendererTarget));
        const int py = static_cast<int>(std::floor((y / kRendererViewHalf + 1.0f) * 0.5f * kRendererTarget));
        return m_Pixels[size_t(py) * kRendererTarget + size_t(px)];
    }

    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Target = nullptr;
    std::vector<uint32_t> m_Pixels;
    zeruz_test::TempDir m_Dir;
};
}

TEST_F(RendererOnGles, DemoCubeAndQuadDrawFromTheirRenderNodes)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kDemoDrawnObjects, m_Dir.Path(), error)) << error;
    LoadScene(m_Dir.File("level0"));
    MeshRenderer* cube = dynamic_cast<MeshRenderer*>(s_GlesLoaded[30]);
    MeshRenderer* quad = dynamic_cast<MeshRenderer*>(s_GlesLoaded[35]);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(cube->IsInScene());
    ASSERT_TRUE(quad->IsInScene());
    ASSERT_NE(cube->GetCachedMesh(), nullptr);
    GetRendererUpdateManager().UpdateAll();

    RenderNodeQueue queue;
    RendererScene& scene = GetRendererScene();
    const int32_t visible[] = {cube->GetSceneHandle() - scene.GetStaticNodeCount(), quad->GetSceneHandle() - scene.GetStaticNodeCount()};
    SceneNodeSource sources[3];
    scene.GetNodeSources(sources);
    RenderNodePrepareInput input;
    input.lists[kSceneListDynamic] = VisibleNodeList{visible, 2, 0};
    input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
    ASSERT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, 0)));
    ASSERT_EQ(queue.nodes.size(), 2u);
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    for (const RenderNode& node : queue.nodes)
        DrawNode(node);
    ReadFrame();

    const uint32_t blue = RendererRgba(0, 0, 255), clear = RendererRgba(255, 0, 0);
    // The unit cube at (0, 5): its front face spans x, y in +-0.5 around it.
    EXPECT_EQ(At(0, 5), blue);
    EXPECT_EQ(At(0.3f, 5.3f), blue);
    EXPECT_EQ(At(0, 6.2f), clear);
    // The quad at (0, 2) scaled by 4 spans x in [-2, 2] and y in [0, 4].
    EXPECT_EQ(At(-1.5f, 0.5f), blue);
    EXPECT_EQ(At(1.5f, 3.5f), blue);
    EXPECT_EQ(At(2.6f, 2), clear);
    EXPECT_EQ(At(0, -0.6f), clear);
}
