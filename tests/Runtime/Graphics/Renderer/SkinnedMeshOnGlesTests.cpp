// A skinned two-bone strip and a blend-shaped quad written by the data
// builder, loaded back and awakened, CPU-skinned into their skinned vertex
// buffers and drawn from their render nodes on the GLES device over Mesa's
// software rasteriser; probe pixels show where the bones and the blend
// shape put the vertices, and the colour and blend shape clip curves set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
class SkinnedGlesEnvironment : public testing::Environment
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
[[maybe_unused]] testing::Environment* const s_SkinnedGlesEnvironment = testing::AddGlobalTestEnvironment(new SkinnedGlesEnvironment);

// A rig at the origin: bone 0 with the strip's first two columns, bone 1 at
// (1.5, 0, 0) turned 90 degrees about z with the last two.  A quad at (-3,
// -3) whose one blend shape lifts its top edge by 2, at weight 50.
const char* const kSkinnedObjects = R"(
file level0
object 1 GameObject
name Rig
active 1
component 2
object 2 Transform
object 3 GameObject
name Bone0
active 1
component 4
object 4 Transform
parent 2
object 5 GameObject
name Bone1
active 1
component 6
object 6 Transform
parent 4
position 1.5 0 0
rotation 0 0 0.70710678 0.70710678
object 7 GameObject
name Skin
active 1
component 8
component 9
object 8 Transform
parent 2
object 9 SkinnedMeshRenderer
mesh 10
bones 4 6
rootbone 4
bounds 1.5 0 0 1.5 0.25 0
object 10 Mesh
name Strip
vertices 0 -0.25 0 0 0.25 0 1 -0.25 0 1 0.25 0 2 -0.25 0 2 0.25 0 3 -0.25 0 3 0.25 0
normals 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1
submesh 0 triangles 0 2 1 1 2 3 2 4 3 3 4 5 4 6 5 5 6 7
skin 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0
bindpose 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 -1.5 0 1 0 0 0 0 1 0 0 0 0 1
bounds
object 11 GameObject
name Quad
active 1
component 12
component 13
object 12 Transform
position -3 -3 0
object 13 SkinnedMeshRenderer
mesh 14
weights 50
bounds 1 1 0 1 1 0
object 14 Mesh
name Lifted
vertices 0 0 0 2 0 0 0 1 0 2 1 0
normals 0 0 1 0 0 1 0 0 1 0 0 1
submesh 0 triangles 0 1 2 2 1 3
blendshape lift 2 0 2 0 3 0 2 0
bounds
)";

std::map<int64_t, Object*> s_SkinGlesLoaded;
int32_t SkinGlesToInstanceID(int32_t fileID, int64_t pathID)
{
    auto it = s_SkinGlesLoaded.find(pathID);
    return fileID == 0 && it != s_SkinGlesLoaded.end() ? it->second->GetInstanceID() : 0;
}
void SkinGlesToFileID(int32_t, int32_t& fileID, int64_t& pathID)
{
    fileID = 0, pathID = 0;
}
const PersistentReferenceHooks s_SkinGlesHooks{&SkinGlesToFileID, &SkinGlesToInstanceID};

constexpr int kSkinTarget = 64;
// World x, y in [-4, 4] fill the target.
constexpr float kSkinViewHalf = 4.0f;

uint32_t SkinRgba(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

// Colour = |normal|: faces seen head-on are blue; with tinted, the
// colour is the "_Color" property instead.
std::string SkinProgramText(const Matrix4x4f& world, bool tinted = false)
{
    std::string m;
    char number[32];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(number, sizeof(number), "%s%.9g", i ? ", " : "", double(world[i]));
        m += number;
    }
    std::snprintf(number, sizeof(number), "%.9g", double(1.0f / kSkinViewHalf));
    return std::string("#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 v_Color;\nvoid main()\n{\n") +
        "    mat4 world = mat4(" + m + ");\n    vec4 p = world * vec4(in_POSITION0.xyz, 1.0);\n" +
        "    gl_Position = vec4(p.xy * " + number + ", 0.0, 1.0);\n    v_Color = abs(in_NORMAL0);\n}\n#endif\n" +
        "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nin vec3 v_Color;\nout vec4 fragColor;\n" +
        (tinted ? "uniform vec4 _Color;\nvoid main() { fragColor = vec4(_Color.rgb, 1.0); }\n#endif\n"
                : "void main() { fragColor = vec4(v_Color, 1.0); }\n#endif\n");
}

class SkinnedOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.jobWorkers = 2, .currentOnly = true}));
        m_Device = m_Gles.Device();
        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), kSkinTarget, kSkinTarget, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kSkinTarget, kSkinTarget});
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
    }
    void TearDown() override
    {
        // Game objects take their components with them; the meshes go last.
        std::vector<int32_t> gameObjects, meshes;
        for (auto& [id, object] : s_SkinGlesLoaded)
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
        s_SkinGlesLoaded.clear();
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
            s_SkinGlesLoaded[e.pathID] = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        }
        SetPersistentReferenceHooks(&s_SkinGlesHooks);
        for (const FileObjectEntry& e : level->GetObjects())
            ASSERT_TRUE(level->ReadObject(e.pathID, *s_SkinGlesLoaded[e.pathID], kReadWriteFromSerializedFile)) << e.pathID;
        SetPersistentReferenceHooks(nullptr);
        level->Release();
        AwakeQueues queues;
        for (auto& [id, object] : s_SkinGlesLoaded)
            queues.Add(object);
        queues.RepairLoadedLinks(false);
        queues.AwakeAllSorted(kDefaultAwakeFromLoad);
    }

    // Binds a program with the node's world matrix and runs the node's own
    // draw function.
    void DrawNode(const RenderNodeQueue& queue, uint32_t index, const ShaderPropertySheet* properties = nullptr)
    {
        const RenderNode& node = queue.nodes[index];
        const std::string code = SkinProgramText(node.worldMatrix, properties != nullptr);
        GpuProgramCreationParams params;
        params.shaderName = "SkinnedNode";
        UsedPropertyNames used;
        params.usedPropertyNames = &used;
        GlslGpuProgramGLES program(m_Device->GetFunctionTable(), code.data(), code.size(), params);
        GpuProgramParameterTable table;
        if (params.ownedParameters != nullptr)
            table = *params.ownedParameters;
        ASSERT_TRUE(program.IsSupported());
        dynamic_array<uint8_t> packed;
        ShaderPropertySheet empty(kMemShader);
        table.PackValues(properties != nullptr ? properties : &empty, nullptr, packed, 0, nullptr, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        programs[1] = &program;
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &table;
        parameters.blocks[1] = packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(packed.size());
        m_Device->SetShadersThreadable(programs, &parameters);
        ASSERT_NE(node.draw, nullptr);
        node.draw(queue, index, program.channelMask, 0);
    }

    void ReadFrame()
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name);
        m_Pixels.assign(kSkinTarget * kSkinTarget, 0);
        gl.glReadPixels(0, 0, kSkinTarget, kSkinTarget, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    uint32_t At(float x, float y) const
    {
        const int px = static_cast<int>(std::floor((x / kSkinViewHalf + 1.0f) * 0.5f * kSkinTarget));
        const int py = static_cast<int>(std::floor((y / kSkinViewHalf + 1.0f) * 0.5f * kSkinTarget));
        return m_Pixels[size_t(py) * kSkinTarget + size_t(px)];
    }

    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Target = nullptr;
    std::vector<uint32_t> m_Pixels;
    zeruz_test::TempDir m_Dir;
};
}

TEST_F(SkinnedOnGles, BentStripAndHalfBlendedQuadDrawFromTheirRenderNodes)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kSkinnedObjects, m_Dir.Path(), error)) << error;
    LoadScene(m_Dir.File("level0"));
    SkinnedMeshRenderer* strip = dynamic_cast<SkinnedMeshRenderer*>(s_SkinGlesLoaded[9]);
    SkinnedMeshRenderer* quad = dynamic_cast<SkinnedMeshRenderer*>(s_SkinGlesLoaded[13]);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(strip->IsInScene());
    ASSERT_NE(strip->GetCachedMesh(), nullptr);
    ASSERT_EQ(strip->GetBones().size(), 2u);
    EXPECT_FALSE(strip->GetDirtyAABB());
    ASSERT_EQ(quad->GetBlendShapeWeights(), std::vector<float>{50.0f});
    GetRendererUpdateManager().UpdateAll();

    RenderNodeQueue queue;
    queue.nodes.resize_initialized(2, RenderNode());
    RenderNodeContext context;
    ASSERT_EQ(strip->AddAsRenderNode(queue, context), 0);
    context.nodeIndex = 1;
    ASSERT_EQ(quad->AddAsRenderNode(queue, context), 1);
    ASSERT_NE(strip->GetSkinnedVertexBuffer(), nullptr);
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    DrawNode(queue, 0);
    DrawNode(queue, 1);
    ReadFrame();
    queue.Cleanup(false);
    // For a look at the frame: ZERUZ_SKINNED_FRAME=path.ppm writes it (top row first).
    if (const char* path = std::getenv("ZERUZ_SKINNED_FRAME"))
        if (FILE* f = std::fopen(path, "wb"))
        {
            std::fprintf(f, "P6\n%d %d\n255\n", kSkinTarget, kSkinTarget);
            for (int y = kSkinTarget - 1; y >= 0; --y)
                for (int x = 0; x < kSkinTarget; ++x)
                {
                    const uint32_t c = m_Pixels[size_t(y) * kSkinTarget + size_t(x)];
                    const unsigned char rgb[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c >> 16)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
        }

    const uint32_t blue = SkinRgba(0, 0, 255), clear = SkinRgba(255, 0, 0);
    // Bone 0's columns stay on the x axis.
    EXPECT_EQ(At(0.5f, 0.0f), blue);
    // Bone 1's columns turned about (1.5, 0): x in [1.25, 1.75], y in [0.5, 1.5].
    EXPECT_EQ(At(1.5f, 1.2f), blue);
    EXPECT_EQ(At(1.4f, 0.8f), blue);
    // Where they lay before the turn, and beyond the bent end.
    EXPECT_EQ(At(2.6f, 0.0f), clear);
    EXPECT_EQ(At(1.5f, 1.9f), clear);
    // The quad's top edge halfway up: y from -3 to -1 on screen.
    EXPECT_EQ(At(-2.0f, -1.4f), blue);
    EXPECT_EQ(At(-2.0f, -0.6f), clear);
    EXPECT_EQ(At(-2.0f, -2.8f), blue);
}

namespace
{
// A quad at (-1, -1) whose "Smile" shape lifts its top edge by 2.
const char* const kAnimatedQuadObjects = R"(
file level0
object 1 GameObject
name Quad
active 1
component 2
component 3
object 2 Transform
position -1 -1 0
object 3 SkinnedMeshRenderer
mesh 4
bounds 1 1 0 1 2 0
object 4 Mesh
name Smiling
vertices 0 0 0 2 0 0 0 1 0 2 1 0
normals 0 0 1 0 0 1 0 0 1 0 0 1
submesh 0 triangles 0 1 2 2 1 3
blendshape Smile 2 0 2 0 3 0 2 0
bounds
)";

// Custom bindings go to the process-wide binding cache, as the animation
// module's own registration does.
class AnimatedQuadModule final : public IAnimation
{
public:
    void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) override
    {
        GetGenericAnimationBindingCache().RegisterCustomBinding(type, customType, binding);
    }
};

AnimationCurve AnimatedQuadRamp(float to)
{
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, to)};
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = to;
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}
}  // namespace

TEST_F(SkinnedOnGles, AnimatedColourAndBlendShapeReachTheDrawnQuad)
{
    AnimatedQuadModule module;
    SetAnimationInterface(&module);
    CleanupRendererAnimationBindings();
    UnregisterBlendshapePropertyBinding();
    RegisterRendererAnimationBindings();
    RegisterBlendshapePropertyBinding();

    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kAnimatedQuadObjects, m_Dir.Path(), error)) << error;
    LoadScene(m_Dir.File("level0"));
    SkinnedMeshRenderer* quad = dynamic_cast<SkinnedMeshRenderer*>(s_SkinGlesLoaded[3]);
    ASSERT_NE(quad, nullptr);
    Transform& transform = *quad->GetGameObject().QueryComponent<Transform>();
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    struct Track
    {
        const char* attribute;
        AnimationCurve curve;
        BoundCurve bound;
    } tracks[] = {{"material._Color.r", AnimatedQuadRamp(1.0f), {}}, {"blendShape.Smile", AnimatedQuadRamp(100.0f), {}}};
    for (Track& track : tracks)
        ASSERT_NE(cache.BindValue(cache.MakeBinding("", TypeOf<SkinnedMeshRenderer>(), 0, track.attribute, false), transform, track.bound), nullptr)
            << track.attribute;

    // Culling found it visible: the frame's skinning pass takes it.
    quad->BecameVisible();
    const uint32_t clear = SkinRgba(0, 0, 255);
    struct Frame
    {
        float time;
        bool coversAboveOne;  // the lifted top edge passes world y = 0.2
    } frames[] = {{0.25f, false}, {0.75f, true}};
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.time);
        for (Track& track : tracks)
            SetBoundCurveFloatValue(track.bound, track.curve.Evaluate(f.time));
        ASSERT_NE(quad->GetCustomProperties(), nullptr);
        EXPECT_FLOAT_EQ(quad->GetBlendShapeWeight(0), f.time * 100.0f);
        GetRendererUpdateManager().UpdateAll();
        GetSkinnedMeshRendererManagerPtr()->SkinVisibleRenderers(1, nullptr);
        RenderNodeQueue queue;
        queue.nodes.resize_initialized(1, RenderNode());
        RenderNodeContext context;
        ASSERT_EQ(quad->AddAsRenderNode(queue, context), 0);
        m_Device->Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0);
        DrawNode(queue, 0, quad->GetCustomProperties());
        ReadFrame();
        queue.Cleanup(false);

        const uint32_t inside = At(0.0f, -0.5f);
        EXPECT_NEAR(int(inside & 0xFF), int(std::lround(f.time * 255.0f)), 1) << std::hex << inside;
        EXPECT_EQ((inside >> 8) & 0xFFFFu, 0u) << std::hex << inside;
        EXPECT_EQ(At(0.0f, 1.2f) != clear, f.coversAboveOne);
    }
    CleanupRendererAnimationBindings();
    UnregisterBlendshapePropertyBinding();
    SetAnimationInterface(nullptr);
}
