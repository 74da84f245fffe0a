// Clips animating a skinned quad's material colour and blend-shape weight
// through the renderer bindings, and a rect transform's layout fields and
// depth through its binding, each registered with the animation module.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Animation/RectTransformAnimationBinding.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/RectTransform.h"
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

std::vector<UI::RectTransform*> g_Reapplied;
void NoteReapply(UI::RectTransform* transform)
{
    g_Reapplied.push_back(transform);
}

// A 200 x 100 parent whose child is anchored at its centre; the clip moves
// the child's anchored x from 0 to 40, widens it from 10 to 30 and brings it
// from depth 0 to -5.  The depth has no stored field of the rect transform
// to write: only the binding's setter reaches the transform's position.
TEST(RectTransformCurveTests, ClipMovesAndSizesTheRectThroughItsSetters)
{
    RendererCurveTestAnimation module;
    SetAnimationInterface(&module);
    DestroyRectTransformAnimationBinding();
    CreateRectTransformAnimationBinding();
    SetRectTransformReapplyHook(&NoteReapply);

    AnimationClip* clip = MakeClip("Slide", {});
    clip->AddFloatCurve(RendererCurveRamp(0.0f, 40.0f), "Panel/Item", TypeOf<UI::RectTransform>(), "m_AnchoredPosition.x");
    clip->AddFloatCurve(RendererCurveRamp(10.0f, 30.0f), "Panel/Item", TypeOf<UI::RectTransform>(), "m_SizeDelta.x");
    clip->AddFloatCurve(RendererCurveRamp(0.0f, -5.0f), "Panel/Item", TypeOf<UI::RectTransform>(), "m_LocalPosition.z");
    Animation* animation = MakeAnimated("Root", {clip});
    Transform& root = *animation->GetGameObject().QueryComponent<Transform>();
    UI::RectTransform* panel = static_cast<UI::RectTransform*>(CreateGameObjectWithComponents("Panel", {"RectTransform"})->QueryComponent<Transform>());
    panel->SetParent(&root, 0);
    panel->SetSizeDelta(Vector2f(200.0f, 100.0f));
    UI::RectTransform* item = static_cast<UI::RectTransform*>(CreateGameObjectWithComponents("Item", {"RectTransform"})->QueryComponent<Transform>());
    item->SetParent(panel, 0);
    item->SetSizeDelta(Vector2f(10.0f, 10.0f));
    AnimationState& state = *animation->GetState(clip);
    state.SetEnabled(true);
    state.SetWeight(1.0f);

    animation->UpdateAnimation(0.0);
    for (double t : {0.25, 0.5, 0.75})
    {
        SCOPED_TRACE(t);
        g_Reapplied.clear();
        animation->UpdateAnimation(t);
        const float f = float(t);
        EXPECT_NEAR(item->GetAnchoredPosition().x, 40.0f * f, 1e-3f);
        EXPECT_NEAR(item->GetSizeDelta().x, 10.0f + 20.0f * f, 1e-3f);
        // The setters lay the rect out at once: the local position follows
        // the anchored one, and the rect is centred on the pivot.
        const Vector3f local = item->GetLocalPosition();
        EXPECT_NEAR(local.x, 40.0f * f, 1e-3f);
        EXPECT_NEAR(local.z, -5.0f * f, 1e-3f);
        EXPECT_NEAR(item->GetRect().width, 10.0f + 20.0f * f, 1e-3f);
        EXPECT_NE(std::find(g_Reapplied.begin(), g_Reapplied.end(), item), g_Reapplied.end()) << "a changed field re-applies the driven properties";
    }

    SetRectTransformReapplyHook(nullptr);
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(clip);
    DestroyRectTransformAnimationBinding();
    SetAnimationInterface(nullptr);
}
}  // namespace
