// A clip animating a skinned quad's material colour and blend-shape weight
// through the renderer bindings registered with the animation module.
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Animation/Legacy/LegacyAnimationTestSupport.h"
#include "tools/databuilder/MeshAssets.h"

using namespace legacytest;

namespace
{
class RendererCurveTestAnimation final : public IAnimation
{
public:
    void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) override
    {
        GetGenericAnimationBindingCache().RegisterCustomBinding(type, customType, binding);
    }
};

AnimationCurve RendererCurveRamp(float from, float to)
{
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = to - from;
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}

// The data builder's own mesh fields: a unit quad whose "Smile" shape lifts
// its top edge.
Mesh* RendererCurveQuad()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    const std::vector<std::pair<std::string, std::vector<std::string>>> fields = {
        {"vertices", {"0", "0", "0", "1", "0", "0", "0", "1", "0", "1", "1", "0"}},
        {"submesh", {"0", "triangles", "0", "1", "2", "2", "1", "3"}},
        {"blendshape", {"Frown", "0", "0", "-1", "0"}},
        {"blendshape", {"Smile", "2", "0", "1", "0", "3", "0", "1", "0"}},
    };
    for (const auto& [key, values] : fields)
    {
        std::string error;
        EXPECT_TRUE(ApplyMeshField(*mesh, key, values, error)) << key << ": " << error;
    }
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

TEST(RendererCurveTests, ClipDrivesPropertyBlockAndBlendShapeFrameByFrame)
{
    RendererCurveTestAnimation module;
    SetAnimationInterface(&module);
    CleanupRendererAnimationBindings();
    UnregisterBlendshapePropertyBinding();
    RegisterRendererAnimationBindings();
    RegisterBlendshapePropertyBinding();

    AnimationClip* clip = MakeClip("Grin", {});
    clip->AddFloatCurve(RendererCurveRamp(0.0f, 1.0f), "Quad", TypeOf<SkinnedMeshRenderer>(), "material._Color.r");
    clip->AddFloatCurve(RendererCurveRamp(0.0f, 100.0f), "Quad", TypeOf<SkinnedMeshRenderer>(), "blendShape.Smile");
    Animation* animation = MakeAnimated("Root", {clip});
    Transform* quadTransform = MakeChild(*animation->GetGameObject().QueryComponent<Transform>(), "Quad", {"SkinnedMeshRenderer"});
    SkinnedMeshRenderer* quad = quadTransform->GetGameObject().QueryComponent<SkinnedMeshRenderer>();
    Mesh* mesh = RendererCurveQuad();
    quad->SetMesh(mesh);
    AnimationState& state = *animation->GetState(clip);
    state.SetEnabled(true);
    state.SetWeight(1.0f);

    const FastPropertyName color("_Color");
    // Each update advances the state by the time since the previous one.
    animation->UpdateAnimation(0.0);
    for (double t : {0.25, 0.5, 0.75})
    {
        SCOPED_TRACE(t);
        animation->UpdateAnimation(t);
        ASSERT_DOUBLE_EQ(state.GetTime(), t);
        const ShaderPropertySheet* block = quad->GetCustomProperties();
        ASSERT_NE(block, nullptr);
        EXPECT_NEAR(block->GetVectorByName(color).x, float(t), 1e-4f);
        ASSERT_EQ(quad->GetBlendShapeWeights().size(), 2u);
        EXPECT_NEAR(quad->GetBlendShapeWeight(1), float(t) * 100.0f, 1e-2f);
        EXPECT_EQ(quad->GetBlendShapeWeight(0), 0.0f) << "the other channel is left alone";
    }

    DestroyGameObject(animation->GetGameObjectPtr());
    DestroySingleObject(mesh);
    DestroyClip(clip);
    CleanupRendererAnimationBindings();
    UnregisterBlendshapePropertyBinding();
    SetAnimationInterface(nullptr);
}
}  // namespace
