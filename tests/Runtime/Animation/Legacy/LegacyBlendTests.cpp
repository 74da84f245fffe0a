/*
 * Builds small game object trees, plays constant or ramped clips on them through an Animation
 * component, and checks what an update writes to transforms, materials and active flags. The tests
 * share one path: make the clips and the animated root, add children whose names match the curve
 * paths, enable the states, call UpdateAnimation, then read the targets back. The children are in
 * place before the first update, because sampling binds the curve paths to the objects it finds.
 * UpdateAnimation takes a point in time, not a step, so a first call with 0.0 samples the states
 * where they stand.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Animation/Legacy/LegacyAnimationTestSupport.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

using namespace legacytest;

namespace
{
// One state of a blend case; its position in the case's list decides its clip name and so its
// place among states of one layer.
struct BlendStateSetup
{
    int32_t layer;
    // May exceed 1: the "full upper layer" case uses 1.5 to show that a layer takes no more than
    // the whole share.
    float weight;
    // Constant position of the "Target" child in this state's clip; NAN:
    // the clip animates "Other" instead.
    float value;
};

// The states to blend and the x position that "Target" must end up with.
struct BlendCase
{
    const char* label;
    std::vector<BlendStateSetup> states;
    float expect;
};

// A state needs all three settings to take part in a blend as the tests want it; time, wrap mode
// and blend mode keep their defaults unless a test sets them afterwards.
void EnableLegacyState(AnimationState& s, int32_t layer, float weight)
{
    s.SetEnabled(true);
    s.SetLayer(layer);
    s.SetWeight(weight);
}
}  // namespace

TEST(LegacyBlendTests, WeightsAreNormalisedPerLayerGroup)
{
    // Within a layer, weights are scaled by their sum once it matters: 0.3 and 0.3 become 1/2
    // each, giving (1 + 3) / 2 = 2. Across layers, the upper one takes its weight and the lower
    // one gets the rest: 0.6 * 10 + 0.4 * 0 = 6. With an upper weight of 1.5 nothing is left
    // below, so the result is 10 and not 15.
    const BlendCase cases[] = {
        {"one layer", {{0, 0.3f, 1.0f}, {0, 0.3f, 3.0f}}, 2.0f},
        {"partial upper layer", {{1, 0.6f, 10.0f}, {0, 1.0f, 0.0f}}, 6.0f},
        {"full upper layer", {{1, 1.5f, 10.0f}, {0, 1.0f, 0.0f}}, 10.0f},
        // Sorted A (layer 2), B (layer 1, another curve), C (layer 1): B
        // opens layer 1's group though it drives another curve, so C gets
        // what A leaves: 1/2 each, not C's 2/3 over A in one group.
        {"a state of another curve opens its layer's group", {{2, 0.5f, 3.0f}, {1, 1.0f, NAN}, {1, 1.0f, 6.0f}}, 4.5f},
        // The same without B: the layers still take turns.
        {"lower layer after a partial one", {{2, 0.5f, 3.0f}, {1, 1.0f, 6.0f}}, 4.5f},
    };
    for (const BlendCase& c : cases)
    {
        std::vector<AnimationClip*> clips;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            const std::string name = std::string("S") + char('C' - i);  // sorted names keep the case order
            const float v = c.states[i].value;
            // NAN compares unequal to itself, so the marker has to be found with isnan. The
            // "Other" clip still gives the state a curve, which makes it count in its layer
            // without touching "Target".
            clips.push_back(std::isnan(v) ? MakeClip(name.c_str(), {{"Other", Vector3f(7, 7, 7)}}) : MakeClip(name.c_str(), {{"Target", Vector3f(v, 0, 0)}}));
        }
        Animation* animation = MakeAnimated("Root", clips);
        Transform& root = *animation->GetGameObject().QueryComponent<Transform>();
        Transform* target = MakeChild(root, "Target");
        MakeChild(root, "Other");
        // An assert, not an expect, since the loop below dereferences the state of each clip.
        ASSERT_EQ(animation->GetStateCount(), c.states.size()) << c.label;
        for (size_t i = 0; i < c.states.size(); ++i)
            EnableLegacyState(*animation->GetState(clips[i]), c.states[i].layer, c.states[i].weight);
        animation->UpdateAnimation(0.0);
        EXPECT_NEAR(target->GetLocalPosition().x, c.expect, 1e-4f) << c.label;
        // The component that holds the clips goes first, then the clips. Both are made afresh for
        // the next case, so no binding or weight carries over.
        DestroyGameObject(animation->GetGameObjectPtr());
        for (AnimationClip* clip : clips)
            DestroyClip(clip);
    }
}

// An additive state adds weight * (current value - value at the first key) on top of the normal
// blend and takes no share from it. As a normal state the same clip would be averaged in: (1 * 1 +
// 0.5 * 6) / 1.5, about 2.67 instead of 1.5.
TEST(LegacyBlendTests, AdditiveStatesAddTheirChangeFromTheFirstKey)
{
    AnimationClip* base = MakeClip("Base", {{"Target", Vector3f(1, 0, 0)}});
    // Starts without curves because MakeClip makes constant ones, and a constant curve never
    // differs from its first key, so it would add nothing.
    AnimationClip* extra = MakeClip("Extra", {});
    KeyframeTpl<Vector3f> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = Vector3f(5, 0, 0);
    keys[1].time = 1.0f;
    keys[1].value = Vector3f(7, 0, 0);
    // The slope of 2 equals (7 - 5) / 1 second, which makes the curve a straight line. At time 0.5
    // it is therefore 6, and the expected sum can be worked out by hand.
    for (auto& k : keys)
        k.inSlope = k.outSlope = Vector3f(2, 0, 0);
    AnimationCurveVec3 ramp;
    ramp.Assign(keys, 2);
    extra->AddPositionCurve(ramp, "Target");
    Animation* animation = MakeAnimated("Root", {base, extra});
    Transform* target = MakeChild(*animation->GetGameObject().QueryComponent<Transform>(), "Target");
    EnableLegacyState(*animation->GetState(base), 0, 1.0f);
    AnimationState& add = *animation->GetState(extra);
    // Same layer as the base state on purpose: the base must keep its full weight even though
    // another state shares its layer.
    EnableLegacyState(add, 0, 0.5f);
    add.SetBlendMode(kAnimationAdditive);
    // The time is set by hand and the update runs at 0.0, so the sample falls at 0.5 without any
    // playback in between.
    add.SetTime(0.5);
    animation->UpdateAnimation(0.0);
    // 1 from the blend, plus half of (6 - 5).
    EXPECT_NEAR(target->GetLocalPosition().x, 1.5f, 1e-4f);
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(base);
    DestroyClip(extra);
}

// Attribute text is split into an optional "[slot]." prefix, a property name and an optional
// component. The outcome shows in the bound curve and in the material instance that the animated
// slot receives.
TEST(LegacyBlendTests, MaterialAttributesPickSlotPropertyAndComponent)
{
    struct MaterialCase
    {
        const char* attribute;
        uint32_t bindType;  // 0: the attribute does not bind
        uint32_t slot;
        // Index into four floats: r, g, b, a for a colour, and scale x, scale y, offset x, offset
        // y for a texture. That is why "offset.y" is 3 and "scale.x" is 0.
        int32_t component;
    };
    // Without a prefix the slot is 0. The last three rows must not bind: a bracket that is never
    // closed, a letter that is no component, and two letters where one is expected. Their slot and
    // component are placeholders that the test does not compare.
    const MaterialCase cases[] = {
        {"[1]._Color.a", kLegacyBindMaterialComponent, 1, 3},
        {"_Color.r", kLegacyBindMaterialComponent, 0, 0},
        {"_MainTex.offset.y", kLegacyBindMaterialScaleOffset, 0, 3},
        {"_MainTex.scale.x", kLegacyBindMaterialScaleOffset, 0, 0},
        {"_Glossiness", kLegacyBindMaterialFloat, 0, 0},
        {"[2_Color", kUnbound, 0, 0},
        {"_Color.q", kUnbound, 0, 0},
        {"_Color.rg", kUnbound, 0, 0},
    };
    for (const MaterialCase& c : cases)
    {
        AnimationClip* clip = MakeClip("Tint", {});
        clip->AddFloatCurve(ConstantCurve(0.25f), "Body", TypeOf<Material>(), c.attribute);
        Animation* animation = MakeAnimated("Root", {clip});
        Transform* body = MakeChild(*animation->GetGameObject().QueryComponent<Transform>(), "Body", {"MeshRenderer"});
        Renderer* renderer = body->GetGameObject().QueryComponent<Renderer>();
        Material* shared = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        shared->Reset();
        // Both slots start with the same shared material, so a slot that got its own instance can
        // be told apart by its instance ID alone.
        renderer->SetMaterialCount(2);
        renderer->SetMaterialIDAt(0, shared->GetInstanceID());
        renderer->SetMaterialIDAt(1, shared->GetInstanceID());
        EnableLegacyState(*animation->GetState(clip), 0, 1.0f);
        animation->UpdateAnimation(0.0);
        // Holds for the rows that do not bind too: such a curve keeps its entry in the list and is
        // marked kUnbound.
        ASSERT_EQ(animation->GetBoundCurves().size(), 1u) << c.attribute;
        const LegacyBoundCurve& bc = animation->GetBoundCurves()[0];
        EXPECT_EQ(bc.bound.bindType, c.bindType) << c.attribute;
        if (c.bindType != kUnbound)
        {
            EXPECT_EQ(bc.materialSlot, c.slot) << c.attribute;
            EXPECT_EQ(bc.materialComponent, c.component) << c.attribute;
            // Only the animated slot got its own instance.
            const uint32_t other = 1 - c.slot;
            EXPECT_NE(renderer->GetMaterial(c.slot), shared->GetInstanceID()) << c.attribute;
            EXPECT_EQ(renderer->GetMaterial(other), shared->GetInstanceID()) << c.attribute;
            Material* own = static_cast<Material*>(Object::IDToPointer(renderer->GetMaterial(c.slot)));
            if (c.bindType == kLegacyBindMaterialComponent)
            {
                const ColorRGBAf color = own->GetColor(FastPropertyName("_Color"));
                // Laid out in the order of the component index, so the expected component picks
                // the channel to compare.
                const float parts[4] = {color.r, color.g, color.b, color.a};
                EXPECT_FLOAT_EQ(parts[c.component], 0.25f) << c.attribute;
            }
            else if (c.bindType == kLegacyBindMaterialScaleOffset)
            {
                // Scale sits in x and y, offset in z and w, matching component indices 0 to 3.
                const ShaderVector4f st = own->GetTextureScaleAndOffset(FastPropertyName("_MainTex"));
                const float parts[4] = {st.x, st.y, st.z, st.w};
                EXPECT_FLOAT_EQ(parts[c.component], 0.25f) << c.attribute;
            }
            else
                EXPECT_FLOAT_EQ(own->GetFloat(FastPropertyName("_Glossiness")), 0.25f) << c.attribute;
            // The slot's own instance is a separate object from the shared material, so the test
            // destroys it as well as the shared one below.
            DestroySingleObject(own);
        }
        else
            EXPECT_EQ(renderer->GetMaterial(0), shared->GetInstanceID()) << c.attribute;
        DestroyGameObject(animation->GetGameObjectPtr());
        DestroySingleObject(shared);
        DestroyClip(clip);
    }
}

// A curve on the active flag binds and can switch an object on, while the curve added with the
// second type record keeps its entry but stays unbound.
TEST(LegacyBlendTests, ActiveFlagBindsAndAnimatorCurvesNever)
{
    AnimationClip* clip = MakeClip("Show", {});
    clip->AddFloatCurve(ConstantCurve(1.0f), "Prop", TypeOf<GameObject>(), "m_IsActive");
    clip->AddFloatCurve(ConstantCurve(0.5f), "", GetOrCreateUnregisteredTypeRecord(95), "Speed");
    Animation* animation = MakeAnimated("Root", {clip});
    Transform* prop = MakeChild(*animation->GetGameObject().QueryComponent<Transform>(), "Prop");
    // Switched off first, so that the final check can only pass if the curve's value of 1 was
    // written.
    prop->GetGameObject().SetActive(false);
    EnableLegacyState(*animation->GetState(clip), 0, 1.0f);
    animation->UpdateAnimation(0.0);
    ASSERT_EQ(animation->GetBoundCurves().size(), 2u);
    // The entries are expected in the order in which the curves were added to the clip.
    EXPECT_EQ(animation->GetBoundCurves()[0].bound.bindType, uint32_t(kBindGameObjectActive));
    EXPECT_EQ(animation->GetBoundCurves()[1].bound.bindType, uint32_t(kUnbound));
    EXPECT_TRUE(prop->GetGameObject().IsSelfActive());
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(clip);
}

// A bound curve holds a pointer to its target. Once that target is destroyed, the next update has
// to look the path up again instead of writing through the old pointer.
TEST(LegacyBlendTests, DestroyedTargetMakesTheNextSampleRebind)
{
    AnimationClip* clip = MakeClip("Move", {{"Arm", Vector3f(4, 0, 0)}});
    Animation* animation = MakeAnimated("Root", {clip});
    Transform& root = *animation->GetGameObject().QueryComponent<Transform>();
    Transform* arm = MakeChild(root, "Arm");
    EnableLegacyState(*animation->GetState(clip), 0, 1.0f);
    animation->UpdateAnimation(0.0);
    EXPECT_FLOAT_EQ(arm->GetLocalPosition().x, 4.0f);
    DestroyGameObject(arm->GetGameObjectPtr());
    // Same name and parent, so the path "Arm" now leads to this object. The curve is constant, so
    // the expected 4 does not depend on the later update time.
    Transform* replacement = MakeChild(root, "Arm");
    animation->UpdateAnimation(0.1);
    ASSERT_EQ(animation->GetBoundCurves().size(), 1u);
    EXPECT_EQ(animation->GetBoundCurves()[0].bound.targetObject, replacement);
    EXPECT_FLOAT_EQ(replacement->GetLocalPosition().x, 4.0f);
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(clip);
}

// Forty states exceed the thirty-two of the test's name. Both ways of blending must give a plain
// weighted mean.
TEST(LegacyBlendTests, MoreThanThirtyTwoStatesTakeTheManyStateBlend)
{
    std::vector<AnimationClip*> clips;
    // Numbers from 100 to 139 all have three digits, so the names sort in the same order as their
    // values.
    for (int i = 0; i < 40; ++i)
        clips.push_back(MakeClip(("Pose" + std::to_string(100 + i)).c_str(), {{"Target", Vector3f(float(i), 0, 0)}}));
    Animation* animation = MakeAnimated("Crowd", clips);
    Transform* target = MakeChild(*animation->GetGameObject().QueryComponent<Transform>(), "Target");
    for (AnimationClip* clip : clips)
        EnableLegacyState(*animation->GetState(clip), 0, 0.5f);
    animation->UpdateAnimation(0.0);
    // Equal weights on one layer: the mean of 0..39.
    EXPECT_NEAR(target->GetLocalPosition().x, 19.5f, 1e-3f);
    // With one left out of the blend the normal path takes over again.
    for (size_t i = 0; i < 9; ++i)
        animation->GetState(clips[i])->SetWeight(0.0f);
    animation->UpdateAnimation(0.0);
    EXPECT_NEAR(target->GetLocalPosition().x, 24.0f, 1e-3f);
    DestroyGameObject(animation->GetGameObjectPtr());
    for (AnimationClip* clip : clips)
        DestroyClip(clip);
}

// States on a synchronised layer share one pace measured in clip lengths, so clips of different
// length stay at the same fraction. The position curves are all zero because only the times matter
// here.
TEST(LegacyBlendTests, SynchronisedLayerRunsItsStatesAtOneNormalisedPace)
{
    AnimationClip* shortClip = MakeClip("Short", {{"", Vector3f(0, 0, 0)}}, 1.0f);
    AnimationClip* longClip = MakeClip("Long", {{"", Vector3f(0, 0, 0)}}, 2.0f);
    Animation* animation = MakeAnimated("Synced", {shortClip, longClip});
    AnimationState* a = animation->GetState(shortClip);
    AnimationState* b = animation->GetState(longClip);
    for (AnimationState* s : {a, b})
    {
        EnableLegacyState(*s, 0, 0.5f);
        s->SetWrapMode(kWrapModeLoop);
    }
    // Layer 0 is the one both states were put on; the entry has to be there before the first
    // update works out the speeds.
    animation->GetSyncLayers().push_back(0);
    animation->UpdateAnimation(0.0);
    // Speeds 1/1 and 1/2 of a length per second, weighed equally: 0.75.
    EXPECT_FLOAT_EQ(a->GetEffectiveSpeed(), 0.75f);
    // The shared pace turned back into clip time: 0.75 lengths per second * 2 seconds.
    EXPECT_FLOAT_EQ(b->GetEffectiveSpeed(), 1.5f);
    animation->UpdateAnimation(0.2);
    EXPECT_NEAR(a->GetTime() / 1.0, b->GetTime() / 2.0, 1e-6);
    // 0.2 seconds at speed 0.75. The long clip reaches 0.2 * 1.5 = 0.3, which is the same 0.15 of
    // its length.
    EXPECT_NEAR(a->GetTime(), 0.15, 1e-6);
    DestroyGameObject(animation->GetGameObjectPtr());
    DestroyClip(shortClip);
    DestroyClip(longClip);
}

// "Wave" would cover the whole body from layer 1; a mixing transform on the arm narrows it, and
// the base state shows through wherever it no longer reaches.
TEST(LegacyBlendTests, MixingTransformsLimitWhatAStateDrives)
{
    AnimationClip* base = MakeClip("Base", {{"Arm", Vector3f(1, 0, 0)}, {"Arm/Hand", Vector3f(1, 0, 0)}, {"Leg", Vector3f(1, 0, 0)}});
    AnimationClip* wave = MakeClip("Wave", {{"Arm", Vector3f(5, 0, 0)}, {"Arm/Hand", Vector3f(5, 0, 0)}, {"Leg", Vector3f(5, 0, 0)}});
    struct MixCase
    {
        bool recursive;
        // Expected x of the hand: 5 if the mix includes the arm's children, 1 if it stops at the
        // arm itself.
        float hand;
    };
    for (const MixCase& c : {MixCase{true, 5.0f}, MixCase{false, 1.0f}})
    {
        Animation* animation = MakeAnimated("Body", {base, wave});
        Transform& root = *animation->GetGameObject().QueryComponent<Transform>();
        Transform* arm = MakeChild(root, "Arm");
        Transform* hand = MakeChild(*arm, "Hand");
        Transform* leg = MakeChild(root, "Leg");
        EnableLegacyState(*animation->GetState(base), 0, 1.0f);
        AnimationState& top = *animation->GetState(wave);
        EnableLegacyState(top, 1, 1.0f);
        // Keyed by the transform's instance ID; the value says whether its children are included.
        top.GetMixingTransforms()[arm->GetInstanceID()] = c.recursive;
        // The map is edited directly through its getter, so the state is marked for rebinding by
        // hand.
        top.SetDirty(AnimationState::kDirtyRebind);
        animation->UpdateAnimation(0.0);
        EXPECT_FLOAT_EQ(arm->GetLocalPosition().x, 5.0f) << c.recursive;
        EXPECT_FLOAT_EQ(hand->GetLocalPosition().x, c.hand) << c.recursive;
        // The leg lies outside the mixed branch, so the base value stays in both rounds, although
        // the wave state has full weight on the higher layer.
        EXPECT_FLOAT_EQ(leg->GetLocalPosition().x, 1.0f) << c.recursive;
        DestroyGameObject(animation->GetGameObjectPtr());
    }
    DestroyClip(base);
    DestroyClip(wave);
}
