// A skinned two-bone strip and a blend-shaped quad written by the data
// builder, loaded back and awakened, CPU-skinned into their skinned vertex
// buffers and drawn from their render nodes on the GLES device over Mesa's
// software rasteriser; probe pixels show where the bones and the blend
// shape put the vertices, and the colour and blend shape clip curves set.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "tests/Runtime/Graphics/Renderer/GlesSceneTest.h"

namespace
{
[[maybe_unused]] testing::Environment* const s_SkinnedGlesEnvironment = testing::AddGlobalTestEnvironment(new GlesSceneEnvironment);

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

// World x, y in [-4, 4] fill the 64-texel target.
constexpr float kSkinViewHalf = 4.0f;

class SkinnedOnGles : public GlesSceneTest
{
protected:
    SkinnedOnGles() : GlesSceneTest(64, kSkinViewHalf) {}
    void SetUp() override { SetUpScene({.jobWorkers = 2, .currentOnly = true}); }

    // Binds a program with the node's world matrix and runs the node's own
    // draw function.
    void DrawNode(const RenderNodeQueue& queue, uint32_t index, const ShaderPropertySheet* properties = nullptr)
    {
        const RenderNode& node = queue.nodes[index];
        ASSERT_NE(node.draw, nullptr);
        DrawWithProgram(GlesSceneProgramText(node.worldMatrix, kSkinViewHalf, properties != nullptr), "SkinnedNode", properties,
            [&](uint32_t channelMask) { node.draw(queue, index, channelMask, 0); });
    }
};
}

TEST_F(SkinnedOnGles, BentStripAndHalfBlendedQuadDrawFromTheirRenderNodes)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kSkinnedObjects, m_Dir.Path(), error)) << error;
    LoadScene(m_Dir.File("level0"));
    SkinnedMeshRenderer* strip = dynamic_cast<SkinnedMeshRenderer*>(s_Loaded[9]);
    SkinnedMeshRenderer* quad = dynamic_cast<SkinnedMeshRenderer*>(s_Loaded[13]);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(strip->IsInScene());
    ASSERT_NE(strip->GetCachedMesh(), nullptr);
    ASSERT_EQ(strip->GetBones().size(), 2u);
    EXPECT_FALSE(strip->GetDirtyAABB());
    ASSERT_EQ(quad->GetBlendShapeWeights(), std::vector<float>{50.0f});
    GetRendererUpdateManager().UpdateFrame();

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
            std::fprintf(f, "P6\n%d %d\n255\n", m_Size, m_Size);
            for (int y = m_Size - 1; y >= 0; --y)
                for (int x = 0; x < m_Size; ++x)
                {
                    const uint32_t c = m_Pixels[size_t(y) * m_Size + size_t(x)];
                    const unsigned char rgb[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c >> 16)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
        }

    const uint32_t blue = GlesSceneRgba(0, 0, 255), clear = GlesSceneRgba(255, 0, 0);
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
    SkinnedMeshRenderer* quad = dynamic_cast<SkinnedMeshRenderer*>(s_Loaded[3]);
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
    const uint32_t clear = GlesSceneRgba(0, 0, 255);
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
        GetRendererUpdateManager().UpdateFrame();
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
