/*
 * Builds animation clips in memory, merges them with CreateAnimationSet and checks the slots,
 * per-clip curve maps, constant values and value list of the resulting set. The helpers at the top
 * make curves with known keys and work out independently which curve index a binding should have,
 * so the maps are compared with a second calculation. Each set comes from a counting allocator and
 * must go back to that same allocator, after which the live count has to be zero. The last test
 * applies the same count to a compiled controller constant. A global environment registers the
 * classes and starts the object model before any test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/kinema/controllerconstant.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Animation/Controllers/AnimationSetTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

// The class declares this static record, and a program may hold just one definition of it, so
// another source file using the shared header must not define it again.
RuntimeTypeRecord SetTestUser::s_TypeRecord;

namespace
{
// The receiver arrives untyped. The cast holds because the callback is registered for SetTestUser
// alone.
void SetTestUserModified(void* receiver, int, MessageData&)
{
    ++static_cast<SetTestUser*>(receiver)->modified;
}

void SetTestUserInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<SetTestUser>(), kOnDidModifyAnimatorController, &SetTestUserModified, nullptr);
}

// Order matters here: classes are registered before InitializeObjectModel, and Component's module
// before SetTestUser, which names Component as its base. The muscle table is built last, and
// TearDown undoes the steps in reverse.
class AnimationSetEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAnimationClipClass();
        RegisterAnimatorControllerClass();
        RegisterAnimatorOverrideControllerClass();
        RegisterObjectClass(&SetTestUser::s_TypeRecord, {"SetTestUser", "", 910092, TypeOf<Zeruz::Component>(), false, false},
                            &ProduceObjectOfClass<SetTestUser>, sizeof(SetTestUser), "Test", &SetTestUserInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        BuildMuscleBindingTable();
    }
    void TearDown() override
    {
        ReleaseMuscleBindingTable();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Initialising this variable is what registers the environment, before main starts the tests.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_AnimationSetEnvironment = testing::AddGlobalTestEnvironment(new AnimationSetEnvironment);

// A unit quaternion about y that turns by 2a, because a quaternion holds the sine and cosine of
// half the angle: a = 0.4 turns by 0.8 radians.
Quaternionf SetTestTurn(float a)
{
    return Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a));
}

// Keys at 0, 0.5 and 1 with turns of 0, 0.8 and 1.6 radians. No two keys agree, so the curve can't
// be taken for a constant one.
AnimationCurveQuat SetTestTurning()
{
    std::vector<KeyframeTpl<Quaternionf>> keys(3);
    for (int i = 0; i < 3; ++i)
    {
        keys[i].time = 0.5f * float(i);
        keys[i].value = SetTestTurn(0.4f * float(i));
    }
    AnimationCurveQuat curve;
    curve.Assign(keys.data(), keys.size());
    return curve;
}

// Keys are half a second apart, so the number of values sets the length: two values end at 0.5 and
// three at 1.
AnimationCurveVec3 SetTestVectors(const std::vector<Vector3f>& values)
{
    std::vector<KeyframeTpl<Vector3f>> keys(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        keys[i].time = float(i) * 0.5f;
        keys[i].value = values[i];
    }
    AnimationCurveVec3 curve;
    curve.Assign(keys.data(), keys.size());
    return curve;
}

AnimationCurve SetTestFloats(float from, float to)
{
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}

// The clip curve index of the first binding with this path and attribute.
int SetTestCurveOf(const AnimationClip& clip, const core::string& path, uint32_t attribute)
{
    // Counts curves, not bindings: a transform binding takes one curve for each of its floats and
    // any other binding takes one. A float binding placed behind a single quaternion rotation
    // therefore has index 4. The match is tested before the count moves on, so the result is the
    // binding's first curve, and -1 means there is none.
    uint32_t s = 0;
    for (const GenericBinding& b : clip.GetBindingConstant().genericBindings)
    {
        if (b.path == HashClipBindingPath(path) && b.attribute == attribute)
            return int(s);
        s += IsTransformBinding(b) ? TransformFloatCount(b.attribute) : 1;
    }
    return -1;
}

// Null entries are kept, so position i in the list stays position i in the set's clips.
dynamic_array<AnimationClip*> SetTestClipList(std::initializer_list<AnimationClip*> clips)
{
    dynamic_array<AnimationClip*> list(kMemDynamicArray);
    for (AnimationClip* c : clips)
        list.push_back(c);
    return list;
}
}  // namespace

// Two clips turn the same transform, one with quaternion curves and one with Euler curves. The set
// must give them one shared slot while each clip's maps still tell which kind it supplies.
TEST(AnimationSet, QuaternionAndEulerCurvesOfOneTransformShareARotationSlot)
{
    AnimationClip* quat = ProduceSetTestObject<AnimationClip>();
    quat->AddRotationCurve(SetTestTurning(), "Hips");
    quat->BuildRuntimeClip();
    AnimationClip* euler = ProduceSetTestObject<AnimationClip>();
    euler->AddFloatCurve(SetTestFloats(0.0f, 1.0f), "Hips", TypeOf<NamedObject>(), "m_Weight");
    euler->AddEulerCurve(SetTestVectors({Vector3f(0, 0, 0), Vector3f(0, 30, 0), Vector3f(0, 90, 0)}), "Hips");
    euler->BuildRuntimeClip();

    SetTestCountingAllocator alloc;
    AnimationSet* set = CreateAnimationSet(SetTestClipList({quat, euler}), alloc);
    ASSERT_EQ(set->m_TransformBindingCount, 1u);
    EXPECT_EQ(set->m_AnimatedTransformCount, 1u);
    EXPECT_EQ(set->m_TransformBindings[0].m_Path, HashClipBindingPath("Hips"));
    ASSERT_EQ(set->m_FloatBindingCount, 1u);
    ASSERT_EQ(set->ClipCount(), 2u);

    const AnimationSetClip& q = set->Clip(0);
    const AnimationSetClip& e = set->Clip(1);
    EXPECT_EQ(q.m_Clip, quat);
    EXPECT_EQ(e.m_Clip, euler);
    // Map entries are indexed by slot and hold the clip's own curve index, with -1 where the clip
    // has no such curve. Index 0 is a real curve, so it can't be used to mean none.
    EXPECT_EQ(q.m_QuaternionMap[0], 0);
    EXPECT_EQ(q.m_EulerMap[0], -1);
    EXPECT_EQ(q.m_FloatMap[0], -1);
    EXPECT_EQ(e.m_QuaternionMap[0], -1);
    const int eulerCurve = SetTestCurveOf(*euler, "Hips", kAnimationSetEuler);
    ASSERT_GE(eulerCurve, 0);
    EXPECT_EQ(e.m_EulerMap[0], eulerCurve);
    const GenericBinding* eulerBinding = nullptr;
    // The Euler clip has a single Euler binding, so whichever match the loop ends on is the right
    // one. Its customType carries the rotation order checked below.
    for (const GenericBinding& b : euler->GetBindingConstant().genericBindings)
        if (b.attribute == kAnimationSetEuler)
            eulerBinding = &b;
    ASSERT_NE(eulerBinding, nullptr);
    EXPECT_EQ(e.m_RotationOrderMap[0], int16_t(eulerBinding->customType));
    EXPECT_EQ(e.m_FloatMap[0], SetTestCurveOf(*euler, "Hips", set->m_FloatBindings[0].attribute));
    // Both counts are 4 for different reasons: four quaternion components in the first clip, three
    // Euler angles plus one float in the second.
    EXPECT_EQ(q.m_CurveCount, 4u);
    EXPECT_EQ(e.m_CurveCount, 4u);

    // One float value, then the rotation.
    ASSERT_EQ(set->ValueCount(), 2u);
    EXPECT_EQ(set->Value(0).m_Type, uint32_t(kAnimationSetFloatValue));
    EXPECT_EQ(set->Value(0).m_ID, set->m_FloatBindings[0].attribute);
    EXPECT_EQ(set->Value(1).m_Type, uint32_t(kAnimationSetRotationValue));
    EXPECT_EQ(set->Value(1).m_ID, HashClipBindingPath("Hips"));
    EXPECT_EQ(set->Value(1).m_Index, 0u);
    // The set goes before the clips, since its entries still point at them.
    DestroyAnimationSet(set, alloc);
    EXPECT_EQ(alloc.live, 0);
    DestroySingleObject(quat);
    DestroySingleObject(euler);
}

TEST(AnimationSet, TransformValuesConstantInEveryClipAreNotAnimated)
{
    const Vector3f p(1.0f, 2.0f, 3.0f);
    // The offset is below the 1e-6 tolerance but large enough to survive in a float, where steps
    // just above 1 are about 1.2e-7. The value therefore differs from p and must still count as
    // equal.
    const Vector3f near(1.0f + 5e-7f, 2.0f, 3.0f);
    const Vector3f far(1.001f, 2.0f, 3.0f);
    // Every clip turns the hips; the arm's position is the case's.
    auto clipWithArm = [](std::vector<Vector3f> arm) {
        AnimationClip* clip = ProduceSetTestObject<AnimationClip>();
        clip->AddRotationCurve(SetTestTurning(), "Hips");
        clip->AddPositionCurve(SetTestVectors(arm), "Hips/Arm");
        clip->BuildRuntimeClip();
        return clip;
    };
    AnimationClip* a = clipWithArm({p, p});
    AnimationClip* b = clipWithArm({near, near});
    // Starts and ends at p, so comparing only the first and last keys would wrongly find it
    // constant.
    AnimationClip* c = clipWithArm({p, Vector3f(0, 0, 0), p});
    AnimationClip* d = clipWithArm({far, far});
    // Each case names the expected number of animated transforms, the constant values stored in
    // the set and the path expected in slot 0. To be constant, the arm must hold still in every
    // clip of the case and hold the same place in all of them.
    struct Case
    {
        const char* name;
        std::vector<AnimationClip*> clips;
        uint32_t animated;
        std::vector<float> constants;
        const char* first;
    } cases[] = {
        {"one clip", {a}, 1, {1.0f, 2.0f, 3.0f}, "Hips"},
        {"equal within 1e-6", {a, b}, 1, {1.0f, 2.0f, 3.0f}, "Hips"},
        {"a third clip animates it", {a, b, c}, 2, {}, "Hips/Arm"},
        {"the animating clip first", {c, a, b}, 2, {}, "Hips/Arm"},
        {"constant but different", {a, d}, 2, {}, "Hips/Arm"},
    };
    for (const Case& k : cases)
    {
        // A fresh allocator for each case, so a block left behind is reported under the name of
        // the case that left it.
        SetTestCountingAllocator alloc;
        dynamic_array<AnimationClip*> list(kMemDynamicArray);
        for (AnimationClip* clip : k.clips)
            list.push_back(clip);
        AnimationSet* set = CreateAnimationSet(list, alloc);
        // The arm keeps its binding even when constant; only the animated count drops. When it is
        // animated, its three position curves join the four of the rotation, which gives 7.
        ASSERT_EQ(set->m_TransformBindingCount, 2u) << k.name;
        EXPECT_EQ(set->m_AnimatedTransformCount, k.animated) << k.name;
        // Animated before constant; among animated, positions first.
        EXPECT_EQ(set->m_TransformBindings[0].m_Path, HashClipBindingPath(k.first)) << k.name;
        // An exact comparison. For the case within tolerance the list must hold 1.0 from the first
        // clip, not the slightly larger value of the second.
        EXPECT_EQ(std::vector<float>(set->m_ConstantValues, set->m_ConstantValues + set->m_ConstantValueCount), k.constants) << k.name;
        // A constant arm is not sampled: only the four rotation curves are.
        if (k.animated == 1)
            EXPECT_EQ(set->Clip(0).m_CurveCount, 4u) << k.name;
        else
            EXPECT_EQ(set->Clip(0).m_CurveCount, 7u) << k.name;
        DestroyAnimationSet(set, alloc);
        EXPECT_EQ(alloc.live, 0) << k.name;
    }
    for (AnimationClip* clip : {a, b, c, d})
        DestroySingleObject(clip);
}

// A null clip and a clip without curves both keep their entries in the set, but add no slots. With
// no slots there is no map to allocate, so the float map is null and must not be indexed.
TEST(AnimationSet, MissingClipsGiveEmptyListsAndGravityWeightFindsItsFloat)
{
    SetTestCountingAllocator alloc;
    AnimationClip* empty = ProduceSetTestObject<AnimationClip>();
    AnimationSet* none = CreateAnimationSet(SetTestClipList({nullptr, empty}), alloc);
    EXPECT_EQ(none->m_FloatBindingCount + none->m_IntBindingCount + none->m_PPtrBindingCount + none->m_TransformBindingCount, 0u);
    EXPECT_EQ(none->m_ConstantValueCount, 0u);
    EXPECT_EQ(none->ValueCount(), 0u);
    EXPECT_EQ(none->GravityWeightIndex(), -1);
    EXPECT_FALSE(none->HasRootMotion());
    EXPECT_EQ(none->Clip(0).m_Clip, nullptr);
    EXPECT_EQ(none->Clip(1).m_Clip, empty);
    EXPECT_EQ(none->Clip(1).m_FloatMap, nullptr);
    DestroyAnimationSet(none, alloc);

    // Floats sort by class, then path: the gravity weight is the second.
    AnimationClip* clip = ProduceSetTestObject<AnimationClip>();
    clip->AddFloatCurve(SetTestFloats(0.0f, 1.0f), "", TypeOf<NamedObject>(), "m_Lean");
    clip->AddFloatCurve(SetTestFloats(1.0f, 0.0f), "Zz", TypeOf<NamedObject>(), "GravityWeight");
    clip->BuildRuntimeClip();
    AnimationSet* set = CreateAnimationSet(SetTestClipList({clip}), alloc);
    ASSERT_EQ(set->m_FloatBindingCount, 2u);
    // The hash covers the 13 characters of the name without the terminating zero, which is the
    // form the binding's attribute is compared in.
    const uint32_t gravity = Crc32End(Crc32Feed(Crc32Begin(), "GravityWeight", 13));
    int32_t expected = -1;
    // The slot is searched for by hash, so the check of GravityWeightIndex doesn't depend on the
    // sort order.
    for (uint32_t i = 0; i < set->m_FloatBindingCount; ++i)
        if (set->m_FloatBindings[i].attribute == gravity)
            expected = int32_t(i);
    ASSERT_GE(expected, 0);
    EXPECT_EQ(set->GravityWeightIndex(), expected);
    EXPECT_EQ(set->Clip(0).m_FloatMap[expected], SetTestCurveOf(*clip, "Zz", gravity));
    DestroyAnimationSet(set, alloc);
    EXPECT_EQ(alloc.live, 0);
    DestroySingleObject(clip);
    DestroySingleObject(empty);
}

TEST(AnimationSet, BindingsOrderAsTheyAreSlotted)
{
    // Integers (enum fields) and object references share the integer slots,
    // references after every enum; floats keep their own.
    AnimationClip* clip = ProduceSetTestObject<AnimationClip>();
    clip->AddFloatCurve(SetTestFloats(0.0f, 3.0f), "B", TypeOf<NamedObject>(), "m_Mode");
    clip->AddFloatCurve(SetTestFloats(0.0f, 1.0f), "A", TypeOf<NamedObject>(), "m_Value");
    // An object reference curve with one default key is enough, as only its binding is examined.
    PPtrCurve sprite;
    sprite.attribute = "m_Sprite";
    sprite.classID = TypeOf<NamedObject>();
    sprite.curve.push_back(PPtrKeyframe{});
    clip->AddPPtrCurve(sprite);
    clip->BuildRuntimeClip();
    // The enum flag is found by the binding cache when bindings are made
    // for a live script; here it is set on the built binding directly.
    for (GenericBinding& b : const_cast<AnimationClipBindingConstant&>(clip->GetBindingConstant()).genericBindings)
        if (b.path == HashClipBindingPath("B"))
            b.isEnum = 1;
    SetTestCountingAllocator alloc;
    // Created after the flag is set, because the flag decides whether B gets a float slot or an
    // integer slot.
    AnimationSet* set = CreateAnimationSet(SetTestClipList({clip}), alloc);
    ASSERT_EQ(set->m_FloatBindingCount, 1u);
    ASSERT_EQ(set->m_IntBindingCount, 1u);
    ASSERT_EQ(set->m_PPtrBindingCount, 1u);
    EXPECT_EQ(set->m_FloatBindings[0].path, HashClipBindingPath("A"));
    EXPECT_EQ(set->m_IntBindings[0].path, HashClipBindingPath("B"));
    const AnimationSetClip& e = set->Clip(0);
    // Slot 0 is the enum and slot 1 the reference. Both live in m_IntMap, and m_PPtrFlagMap tells
    // them apart with 0 and 1.
    EXPECT_EQ(e.m_IntMap[0], SetTestCurveOf(*clip, "B", set->m_IntBindings[0].attribute));
    EXPECT_EQ(e.m_PPtrFlagMap[0], 0);
    EXPECT_EQ(e.m_IntMap[1], SetTestCurveOf(*clip, "", set->m_PPtrBindings[0].attribute));
    EXPECT_EQ(e.m_PPtrFlagMap[1], 1);
    ASSERT_EQ(set->ValueCount(), 3u);
    // The last number is the slot within the value's type. The reference is entry 0 of its own
    // binding list but has index 1 here, because one enum comes before it.
    const AnimationSetValue expected[] = {
        {set->m_FloatBindings[0].attribute, kAnimationSetFloatValue, 0},
        {set->m_IntBindings[0].attribute, kAnimationSetIntValue, 0},
        {set->m_PPtrBindings[0].attribute, kAnimationSetIntValue, 1},
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->Value(i).m_ID, expected[i].m_ID) << i;
        EXPECT_EQ(set->Value(i).m_Type, expected[i].m_Type) << i;
        EXPECT_EQ(set->Value(i).m_Index, expected[i].m_Index) << i;
    }
    DestroyAnimationSet(set, alloc);
    EXPECT_EQ(alloc.live, 0);
    DestroySingleObject(clip);
}

TEST(AnimationSet, ClipControllerConstantIsFreedWhole)
{
    using namespace databuilder;
    ControllerDescription d;
    ControllerStateMachine sm;
    sm.name = "Base";
    ControllerState only;
    only.name = "Clip";
    only.clip = "clip";
    sm.states = {only};
    d.stateMachines = {sm};
    ControllerLayer base;
    base.name = "Base Layer";
    base.weight = 1.0f;
    d.layers = {base};
    SetTestCountingAllocator alloc;
    CompiledController compiled = CompileController(d, alloc);
    ASSERT_NE(compiled.constant, nullptr);
    // The single clip on the state has become a blend tree of its own, so the destroy call has
    // nested blocks to follow.
    ASSERT_EQ(compiled.constant->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeCount, 1u);
    // A constant built at run time has no skeleton mask and its default
    // values in one block: the builder's mask goes first, and without
    // parameters its default values are one block too.
    kinema::LayerConstant& layer = *compiled.constant->m_LayerArray[0];
    // The mask is returned to the allocator that supplied it and the pointer is cleared straight
    // away. Left set, it would let the destroy call reach the same block again and the live count
    // would be wrong.
    alloc.Deallocate(layer.m_SkeletonMask.Get());
    layer.m_SkeletonMask = static_cast<kinema::SkeletonMask*>(nullptr);
    // Shows that blocks are still held, so the zero after the destroy call means something.
    EXPECT_GT(alloc.live, 0);
    DestroyClipControllerConstant(compiled.constant, alloc);
    EXPECT_EQ(alloc.live, 0);
    // A null constant must be accepted and leave nothing to do.
    DestroyClipControllerConstant(nullptr, alloc);
}
