/*
 * Tests AnimatorBindingSet, which ties the curves of an AnimationSet to objects in a scene and
 * holds the values to be written to them. The fixture builds Root, A and B and turns clips into an
 * AnimationSet; a test creates a binding set from it, then inspects bindings, root indices and
 * default values or calls the write functions. Binding sets and animation sets come from a
 * counting allocator, so a test has to destroy both before TearDown, which expects no live blocks.
 * Objects and clips belong to the fixture. The last test covers FindAvatarRoot, which matches a
 * skeleton against the scene without a binding set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorBindingSet.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// Target for property curves: floats, a bool and an int cover the conversions, and the counter
// shows how often an animated write woke the component.
class BindingSetTestComponent : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(BindingSetTestComponent)
    ZERUZ_DECLARE_TRANSFER(BindingSetTestComponent)
public:
    explicit BindingSetTestComponent(MemLabelId label) : Zeruz::Component(label) {}
    void AwakeFromLoad(int awakeMode) override
    {
        // Awakes with other modes are not counted. The tests that count expect WriteFloatBindings
        // to pass this one.
        if (awakeMode == 16)
            ++animatedAwakes;
    }
    int animatedAwakes = 0;
    float speed = 0.0f;
    float lean = 0.0f;
    bool on = false;
    int32_t count = 0;
};
}  // namespace

RuntimeTypeRecord BindingSetTestComponent::s_TypeRecord;

template<class TransferFunction>
void BindingSetTestComponent::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The names given here are the ones the clips use in AddFloatCurve, and a bound curve points
    // straight at the field, so the two must stay in step.
    transfer.Transfer(speed, "m_Speed");
    transfer.Transfer(lean, "m_Lean");
    transfer.Transfer(on, "m_On");
    // The bool takes one byte in the stream; this pads it before the four-byte count.
    transfer.Align();
    transfer.Transfer(count, "m_Count");
}
ZERUZ_IMPLEMENT_TRANSFER(BindingSetTestComponent)

namespace
{
using animation::AnimatorBindingSet;

class BindingSetEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        // Component has to be known as the base type, so this follows the core types, and it
        // precedes InitializeObjectModel like the other registrations here.
        RegisterObjectClass(&BindingSetTestComponent::s_TypeRecord, {"BindingSetTestComponent", "", 910851, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<BindingSetTestComponent>, sizeof(BindingSetTestComponent), "Test");
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Being a namespace-scope initialiser, this registers the environment before the tests run.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] testing::Environment* const s_BindingSetEnvironment = testing::AddGlobalTestEnvironment(new BindingSetEnvironment);

template<class T>
T* BindingSetProduce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Counts the blocks it still holds.
class BindingSetCountingAllocator : public RuntimeBaseAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Heap.Allocate(size, alignment);
        // Failed allocations and null frees are left out of the count, so live ends at zero when
        // as many blocks came back as were handed out.
        if (p != nullptr)
            ++live;
        return p;
    }
    void Deallocate(void* p) override
    {
        if (p != nullptr)
            --live;
        m_Heap.Deallocate(p);
    }
    int live = 0;

private:
    kinema::memory::HeapAllocator m_Heap{kMemDynamicArray};
};

// Passing the same vector twice gives a constant curve.
AnimationCurveVec3 BindingSetVectors(const Vector3f& a, const Vector3f& b)
{
    KeyframeTpl<Vector3f> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = a;
    keys[1].time = 1.0f;
    keys[1].value = b;
    AnimationCurveVec3 curve;
    curve.Assign(keys, 2);
    return curve;
}

AnimationCurveQuat BindingSetTurning()
{
    KeyframeTpl<Quaternionf> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = Quaternionf(0, 0, 0, 1);
    keys[1].time = 1.0f;
    // The quaternion holds half the angle, so this is a turn of 0.8 radians about y.
    keys[1].value = Quaternionf(0, std::sin(0.4f), 0, std::cos(0.4f));
    AnimationCurveQuat curve;
    curve.Assign(keys, 2);
    return curve;
}

AnimationCurve BindingSetFloats(float from, float to)
{
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}

// Root -> A -> B, each with a test component.
class AnimatorBindingSetTest : public testing::Test
{
protected:
    // Backs the avatar's skeletons, poses and arrays, which no test frees one by one. Declared
    // before the avatar, so it outlives it.
    kinema::memory::ChainedAllocator avatarAlloc{1 << 14, kMemAnimation};
    kinema::AvatarConstant avatar;
    BindingSetCountingAllocator alloc;
    std::vector<Object*> objects;
    std::vector<AnimationClip*> clips;
    Transform* root = nullptr;
    Transform* a = nullptr;
    Transform* b = nullptr;
    BindingSetTestComponent* rootComponent = nullptr;
    BindingSetTestComponent* aComponent = nullptr;
    BindingSetTestComponent* bComponent = nullptr;

    Transform* Make(const char* name, Transform* parent, BindingSetTestComponent*& component)
    {
        GameObject* go = BindingSetProduce<GameObject>();
        go->SetName(name);
        Transform* t = BindingSetProduce<Transform>();
        t->Reset();
        go->AppendComponentNoAwake(t);
        component = BindingSetProduce<BindingSetTestComponent>();
        go->AppendComponentNoAwake(component);
        t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (parent != nullptr)
            t->SetParent(parent);
        // Newest first, with the component before its transform and game object, so TearDown
        // destroys children before their parents.
        objects.insert(objects.begin(), {component, t, go});
        return t;
    }
    void SetUp() override
    {
        ResetAvatarConstant(avatar, avatarAlloc);
        root = Make("Root", nullptr, rootComponent);
        a = Make("A", root, aComponent);
        b = Make("B", a, bComponent);
    }
    void TearDown() override
    {
        for (AnimationClip* c : clips)
            DestroySingleObject(c);
        // A null entry stands for an object that a test has already destroyed itself; destroying
        // it again would touch freed memory.
        for (Object* o : objects)
            if (o != nullptr)
                DestroySingleObject(o);
        EXPECT_EQ(alloc.live, 0);
    }
    AnimationClip* NewClip()
    {
        clips.push_back(BindingSetProduce<AnimationClip>());
        return clips.back();
    }
    AnimationSet* SetOf(std::initializer_list<AnimationClip*> list)
    {
        dynamic_array<AnimationClip*> d(kMemDynamicArray);
        for (AnimationClip* c : list)
        {
            // The runtime clip is built from the curves present now, so a clip must have all its
            // curves before SetOf is called.
            c->BuildRuntimeClip();
            d.push_back(c);
        }
        return CreateAnimationSet(d, alloc);
    }
    // An avatar of Root, A and A/B whose human bones are A and A/B.
    void HumanAvatar()
    {
        using namespace kinema;
        skeleton::Skeleton* s = skeleton::CreateSkeleton(3, 0, avatarAlloc);
        // Nodes are identified by the hash of their full path below the root, not by name; the
        // root itself uses 0.
        const uint32_t ids[3] = {0, HashClipBindingPath("A"), HashClipBindingPath("A/B")};
        for (int i = 0; i < 3; ++i)
        {
            s->m_Node[i].m_ParentId = i - 1;
            s->m_ID[i] = ids[i];
        }
        avatar.m_AvatarSkeleton = s;
        Human* human = new (avatarAlloc.Allocate(sizeof(Human), alignof(Human))) Human();
        human->m_Skeleton = skeleton::CreateSkeleton(2, 0, avatarAlloc);
        avatar.m_Human = human;
        AllocateBlobArray(avatar.m_HumanSkeletonReverseIndexCount, avatar.m_HumanSkeletonReverseIndexArray, 3, avatarAlloc);
        // Maps an avatar node to its human bone; -1 says the root is no human bone and so stays
        // open to binding.
        avatar.m_HumanSkeletonReverseIndexArray[0] = -1;
        avatar.m_HumanSkeletonReverseIndexArray[1] = 0;
        avatar.m_HumanSkeletonReverseIndexArray[2] = 1;
    }
    static kinema::ValueArray& Values(AnimatorBindingSet* set) { return *set->skeletonBinding->values; }
};
}  // namespace

TEST_F(AnimatorBindingSetTest, BindsTransformsAndPropertiesWithSceneDefaultsAndRootIndices)
{
    // Set before the binding set is created, because it reads its defaults from the scene then.
    // The numbers differ from the curves' keys, so a default taken from a clip would show.
    root->SetLocalScale(Vector3f(2, 2, 2));
    a->SetLocalPosition(Vector3f(1, 2, 3));
    aComponent->speed = 4.5f;
    AnimationClip* clip = NewClip();
    clip->AddPositionCurve(BindingSetVectors(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), "A");
    clip->AddPositionCurve(BindingSetVectors(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), "");
    clip->AddScaleCurve(BindingSetVectors(Vector3f(1, 1, 1), Vector3f(3, 3, 3)), "");
    // No such transform exists: the binding keeps its slot with a null target.
    clip->AddRotationCurve(BindingSetTurning(), "Missing");
    clip->AddFloatCurve(BindingSetFloats(0, 1), "A", TypeOf<BindingSetTestComponent>(), "m_Speed");
    clip->AddFloatCurve(BindingSetFloats(0, 1), "Nowhere", TypeOf<BindingSetTestComponent>(), "m_Speed");
    AnimationSet* source = SetOf({clip});
    ASSERT_EQ(source->m_TransformBindingCount, 4u);

    AnimatorBindingSet* set = animation::CreateAnimatorBindingSet(*source, *root, avatar, false, alloc, this);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(set) % 64, 0u);
    EXPECT_EQ(set->constantsDropped, 0);
    EXPECT_EQ(set->nodeMask, nullptr);
    ASSERT_EQ(set->transformBindingCount, 4u);
    EXPECT_EQ(set->skeletonBinding->values, &Values(set));
    EXPECT_EQ(set->skeletonBinding->owner, this);
    // Values are numbered within their kind, so rootPositionIndex counts position bindings, not
    // transform bindings. With a scale binding in between, the two numbers would differ.
    int32_t positions = 0;
    for (uint64_t i = 0; i < set->transformBindingCount; ++i)
    {
        const AnimationSetTransformBinding& tb = source->m_TransformBindings[i];
        const BoundCurve& c = set->transformBindings[i];
        EXPECT_EQ(c.bindType, uint32_t(tb.m_Attribute));
        Object* expected = tb.m_Path == HashClipBindingPath("A") ? a : tb.m_Path == 0 ? root : nullptr;
        EXPECT_EQ(c.targetObject, expected) << i;
        if (tb.m_Attribute == int32_t(kAnimationSetPosition))
        {
            const kinema::float4 v = Values(set).m_PositionValues[positions];
            const Vector3f scene = static_cast<Transform*>(expected)->GetLocalPosition();
            EXPECT_EQ(Vector3f(v.x, v.y, v.z), scene) << "the scene's position is the default";
            if (expected == root)
            {
                EXPECT_EQ(set->rootPositionIndex, positions);
            }
            ++positions;
        }
    }
    EXPECT_EQ(set->rootRotationIndex, -1) << "only the missing transform is turned";
    ASSERT_GE(set->rootScaleIndex, 0);
    EXPECT_EQ(Values(set).m_ScaleValues[set->rootScaleIndex].x, 2.0f);
    ASSERT_EQ(set->floatBindingCount, 2u);
    int bound = 0;
    // The order of the two float bindings is not assumed; the one with a target must have A's
    // component and the other must be marked unbound.
    for (uint64_t i = 0; i < 2; ++i)
        if (set->floatBindings[i].targetObject != nullptr)
        {
            ++bound;
            EXPECT_EQ(set->floatBindings[i].targetObject, aComponent);
            EXPECT_EQ(Values(set).m_FloatValues[i], 4.5f);
        }
        else
            EXPECT_EQ(set->floatBindings[i].bindType, uint32_t(kUnbound));
    EXPECT_EQ(bound, 1);

    // A bound component going away unbinds its curves; writes skip them
    // (a write would reach freed memory).
    std::replace(objects.begin(), objects.end(), static_cast<Object*>(aComponent), static_cast<Object*>(nullptr));
    // The list entry was nulled just above, so TearDown will not destroy the component again. The
    // destruction raises the event that clears the target.
    DestroySingleObject(aComponent);
    for (uint64_t i = 0; i < 2; ++i)
        EXPECT_EQ(set->floatBindings[i].targetObject, nullptr);
    // New values for both slots, so that the write cannot be passed over as unchanged.
    Values(set).m_FloatValues[0] = Values(set).m_FloatValues[1] = 9.0f;
    animation::WriteFloatBindings(*set, Values(set));

    animation::DestroyAnimatorBindingSet(set, alloc);
    // Root is destroyed later, in TearDown; a callback left on it would then be called with the
    // freed set.
    EXPECT_FALSE(Object::HasEventCallback(root, &animation::OnBoundObjectEvent, set));
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, GenericOnlySetKeepsRootIndicesUnset)
{
    AnimationClip* clip = NewClip();
    clip->AddFloatCurve(BindingSetFloats(0, 1), "", TypeOf<BindingSetTestComponent>(), "m_Lean");
    AnimationSet* source = SetOf({clip});
    AnimatorBindingSet* set = animation::CreateAnimatorBindingSet(*source, *root, avatar, true, alloc, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->transformBindingCount, 0u);
    // With no transform bindings there is no root slot of any kind, and -1 says so; 0 would name a
    // real value slot.
    EXPECT_EQ(set->rootPositionIndex, -1);
    EXPECT_EQ(set->rootRotationIndex, -1);
    EXPECT_EQ(set->rootScaleIndex, -1);
    EXPECT_EQ(set->floatBindings[0].targetObject, rootComponent);
    animation::DestroyAnimatorBindingSet(set, alloc);
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, ConstantsEqualToTheSceneAreDropped)
{
    // A is animated; B's position and A's scale are constant in every clip.
    b->SetLocalPosition(Vector3f(5, 6, 7));
    AnimationClip* clip = NewClip();
    clip->AddPositionCurve(BindingSetVectors(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), "A");
    clip->AddPositionCurve(BindingSetVectors(Vector3f(5, 6, 7), Vector3f(5, 6, 7)), "A/B");
    clip->AddScaleCurve(BindingSetVectors(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), "A");
    AnimationSet* source = SetOf({clip});
    // A curve whose two keys are equal counts as constant, so of the three bindings A's position
    // is the one animated.
    ASSERT_EQ(source->m_AnimatedTransformCount, 1u);
    ASSERT_EQ(source->m_TransformBindingCount, 3u);
    // A vector takes one slot, so dropping the two constants lowers the count by 2.
    const uint32_t fullCount = source->ValueCount();

    // Dropping is all or nothing: one constant that differs from the scene keeps all three
    // bindings. In the tolerance row 7.000004 is about 0.000004 away from 7, inside 1e-5, and
    // still counts as equal.
    struct Case
    {
        const char* name;
        Vector3f bPosition;
        Vector3f aScale;
        bool drop;
        uint8_t dropped;
        uint64_t transforms;
        uint32_t values;
    } cases[] = {
        {"every constant as in the scene", Vector3f(5, 6, 7), Vector3f(1, 1, 1), true, 1, 1, fullCount - 2},
        {"within 1e-5", Vector3f(5, 6, 7.000004f), Vector3f(1, 1, 1), true, 1, 1, fullCount - 2},
        {"the last one differs", Vector3f(5, 6, 7), Vector3f(1, 2, 1), true, 0, 3, fullCount},
        {"the first one differs", Vector3f(0, 6, 7), Vector3f(1, 1, 1), true, 0, 3, fullCount},
        {"no dropping asked", Vector3f(5, 6, 7), Vector3f(1, 1, 1), false, 0, 3, fullCount},
    };
    for (const Case& k : cases)
    {
        // The comparison with the scene is made while the set is created, so both transforms are
        // set first; each row overwrites what the last one left.
        b->SetLocalPosition(k.bPosition);
        a->SetLocalScale(k.aScale);
        std::vector<animation::TransformBindingEntry> entries;
        animation::CollectTransformBindings(*root, 0xFFFFFFFFu, entries, avatar, false);
        AnimatorBindingSet* set = animation::CreateAnimatorBindingSet(*source, *root, avatar, k.drop, alloc, nullptr);
        ASSERT_NE(set, nullptr) << k.name;
        EXPECT_EQ(set->constantsDropped, k.dropped) << k.name;
        EXPECT_EQ(set->transformBindingCount, k.transforms) << k.name;
        const kinema::ValueArray& v = Values(set);
        EXPECT_EQ(v.m_PositionCount + v.m_QuaternionCount + v.m_ScaleCount + v.m_FloatCount + v.m_IntCount, k.values) << k.name;
        animation::DestroyAnimatorBindingSet(set, alloc);
    }
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, HumanBonesAreLeftToThePoseButTheRootIsBound)
{
    // Must precede the creation of the set, which reads the avatar to find the human bones.
    HumanAvatar();
    AnimationClip* clip = NewClip();
    clip->AddRotationCurve(BindingSetTurning(), "A");
    clip->AddRotationCurve(BindingSetTurning(), "");
    AnimationSet* source = SetOf({clip});
    AnimatorBindingSet* set = animation::CreateAnimatorBindingSet(*source, *root, avatar, false, alloc, nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->transformBindingCount, 2u);
    for (uint64_t i = 0; i < 2; ++i)
    {
        // Both curves are rotations, so binding i also has rotation slot i, and the same number
        // can be expected as the root index.
        const bool isRoot = source->m_TransformBindings[i].m_Path == 0;
        EXPECT_EQ(set->transformBindings[i].targetObject, isRoot ? static_cast<Object*>(root) : nullptr) << i;
        if (isRoot)
        {
            EXPECT_EQ(set->rootRotationIndex, int32_t(i));
            EXPECT_EQ(set->skeletonBinding->nodeValueIndices[0].rotation, int32_t(i)) << "the root's node takes the value too";
        }
    }
    // Node 1 is A, a human bone, so its node takes no rotation from the clip.
    EXPECT_EQ(set->skeletonBinding->nodeValueIndices[1].rotation, -1);
    animation::DestroyAnimatorBindingSet(set, alloc);
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, NoHierarchyMasksScaledNodesAndTakesDefaultsFromThePose)
{
    // Root -> A -> A/B -> A/B/C; A is scaled, A/B a human bone, C below it.
    using namespace kinema;
    skeleton::Skeleton* s = skeleton::CreateSkeleton(4, 0, avatarAlloc);
    const uint32_t ids[4] = {0, HashClipBindingPath("A"), HashClipBindingPath("A/B"), HashClipBindingPath("A/B/C")};
    for (int i = 0; i < 4; ++i)
    {
        s->m_Node[i].m_ParentId = i - 1;
        s->m_ID[i] = ids[i];
    }
    avatar.m_AvatarSkeleton = s;
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(s, avatarAlloc);
    for (uint32_t i = 0; i < 4; ++i)
        pose->m_X[i] = math::identityX();
    // A's pose is given values unlike the scene's, so that the defaults checked at the end are
    // seen to come from the pose.
    pose->m_X[1].s = float3(3, 3, 3);
    pose->m_X[1].t = float3(1, 2, 3);
    avatar.m_AvatarSkeletonPose = pose;
    Human* human = new (avatarAlloc.Allocate(sizeof(Human), alignof(Human))) Human();
    human->m_Skeleton = skeleton::CreateSkeleton(1, 0, avatarAlloc);
    avatar.m_Human = human;
    AllocateBlobArray(avatar.m_HumanSkeletonReverseIndexCount, avatar.m_HumanSkeletonReverseIndexArray, 4, avatarAlloc);
    // Node 2, A/B, gets human bone 0 and the rest -1, so C sits below a human bone without being
    // one.
    for (int i = 0; i < 4; ++i)
        avatar.m_HumanSkeletonReverseIndexArray[i] = i == 2 ? 0 : -1;

    AnimationClip* clip = NewClip();
    clip->AddScaleCurve(BindingSetVectors(Vector3f(1, 1, 1), Vector3f(2, 2, 2)), "A");
    clip->AddPositionCurve(BindingSetVectors(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), "A");
    AnimationSet* source = SetOf({clip});
    // The four nodes in order, then an entry whose -1 names no node at all, to check that it is
    // left unmasked.
    const animation::TransformBindingEntry skeletonEntries[5] = {
        {0, nullptr, 0}, {0, nullptr, 1}, {0, nullptr, 2}, {0, nullptr, 3}, {0, nullptr, -1}};
    AnimatorBindingSet* set = animation::CreateAnimatorBindingSetNoHierarchy(*source, *root, avatar, skeletonEntries, 5, false, alloc);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->transformBindingCount, 0u);
    ASSERT_NE(set->nodeMask, nullptr);
    // One mask byte per entry. A is set, being the node with a scale curve; the others have no
    // curve and stay 0.
    const uint8_t expected[5] = {0, 1, 0, 0, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(set->nodeMask[k], expected[k]) << k;
    const kinema::ValueArray& v = Values(set);
    // There are no transform bindings to go through in this set, so values are found by node: 3 is
    // the pose scale and 2 the y of its translation.
    const kinema::TransformIndex& node = set->skeletonBinding->nodeValueIndices[1];
    ASSERT_GE(node.scale, 0);
    ASSERT_GE(node.position, 0);
    EXPECT_EQ(v.m_ScaleValues[node.scale].x, 3.0f);
    EXPECT_EQ(v.m_PositionValues[node.position].y, 2.0f);
    animation::DestroyAnimatorBindingSet(set, alloc);
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, GenericWritesConvertAndAwakeOncePerRun)
{
    AnimationClip* clip = NewClip();
    clip->AddFloatCurve(BindingSetFloats(0, 1), "A", TypeOf<BindingSetTestComponent>(), "m_On");
    clip->AddFloatCurve(BindingSetFloats(0, 1), "A", TypeOf<BindingSetTestComponent>(), "m_Count");
    clip->AddFloatCurve(BindingSetFloats(0, 1), "A/B", TypeOf<BindingSetTestComponent>(), "m_Speed");
    clip->AddFloatCurve(BindingSetFloats(0, 1), "A", TypeOf<BindingSetTestComponent>(), "m_Speed");
    AnimationSet* source = SetOf({clip});
    AnimatorBindingSet* set = animation::CreateAnimatorBindingSet(*source, *root, avatar, false, alloc, nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->floatBindingCount, 4u);
    // The set's order need not be the clip's, so each slot is found by the address of the field it
    // writes.
    int on = -1, count = -1, bSpeed = -1, aSpeed = -1;
    for (uint64_t i = 0; i < 4; ++i)
    {
        const BoundCurve& c = set->floatBindings[i];
        ASSERT_NE(c.targetObject, nullptr) << i;
        if (c.targetAddress == &aComponent->on)
            on = int(i);
        else if (c.targetAddress == &aComponent->count)
            count = int(i);
        else if (c.targetAddress == &bComponent->speed)
            bSpeed = int(i);
        else if (c.targetAddress == &aComponent->speed)
            aSpeed = int(i);
    }
    // Stops the test before a slot of -1 could be used as an index into the values.
    ASSERT_TRUE(on >= 0 && count >= 0 && bSpeed >= 0 && aSpeed >= 0);
    float* f = Values(set).m_FloatValues.Get();

    // The bool is true above a magnitude of 0.001. The int is rounded as floor(x + 0.5): 2.5 gives
    // floor(3.0) = 3, -2.5 gives floor(-2.0) = -2, 1.49 gives floor(1.99) = 1 and -0.51 gives
    // floor(-0.01) = -1.
    struct Case
    {
        float on, count;
        bool expectedOn;
        int32_t expectedCount;
    } cases[] = {{0.0005f, 2.5f, false, 3}, {-0.002f, -2.5f, true, -2}, {0.002f, 1.49f, true, 1}, {-0.0009f, -0.51f, false, -1}};
    for (const Case& k : cases)
    {
        f[on] = k.on;
        f[count] = k.count;
        animation::WriteFloatBindings(*set, Values(set));
        EXPECT_EQ(aComponent->on, k.expectedOn) << k.on;
        EXPECT_EQ(aComponent->count, k.expectedCount) << k.count;
    }

    // Put the entries in the order A, B, A, A to see the runs.
    const BoundCurve byTarget[4] = {set->floatBindings[aSpeed], set->floatBindings[bSpeed], set->floatBindings[count], set->floatBindings[on]};
    // byTarget holds copies, so overwriting the list in place loses no entry. Values go by
    // position, so f[0] now feeds A's speed, f[1] B's speed, f[2] the count and f[3] the bool.
    std::copy(byTarget, byTarget + 4, set->floatBindings);
    // Neighbouring bindings with one target form a run, here slot 0, slot 1, and slots 2 and 3
    // together. A run with a changed value wakes its component once: changing 0, 1 and 2 gives A
    // two awakes and B one, while 2 and 3 share a run and give A one.
    struct Run
    {
        std::vector<int> changed;
        int aAwakes;
        int bAwakes;
    } runs[] = {
        {{0, 1, 2}, 2, 1},
        {{2, 3}, 1, 0},
        {{0, 1, 2, 3}, 2, 1},
        {{1}, 0, 1},
        {{}, 0, 0},
    };
    for (const Run& r : runs)
    {
        aComponent->animatedAwakes = bComponent->animatedAwakes = 0;
        // Flips the slot between 7 and 0, so the new value differs from the one that was there.
        for (int slot : r.changed)
            f[slot] = f[slot] == 7.0f ? 0.0f : 7.0f;
        animation::WriteFloatBindings(*set, Values(set));
        EXPECT_EQ(aComponent->animatedAwakes, r.aAwakes) << r.changed.size();
        EXPECT_EQ(bComponent->animatedAwakes, r.bAwakes) << r.changed.size();
    }
    animation::DestroyAnimatorBindingSet(set, alloc);
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, TransformWritesSetTheirOwnChangeBits)
{
    AnimationClip* clip = NewClip();
    clip->AddRotationCurve(BindingSetTurning(), "");
    clip->AddPositionCurve(BindingSetVectors(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), "A");
    clip->AddScaleCurve(BindingSetVectors(Vector3f(1, 1, 1), Vector3f(2, 2, 2)), "");
    AnimationSet* source = SetOf({clip});
    AnimatorBindingSet* set = animation::CreateAnimatorBindingSet(*source, *root, avatar, false, alloc, nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_GE(set->rootRotationIndex, 0);
    ASSERT_GE(set->rootScaleIndex, 0);
    kinema::ValueArray& v = Values(set);
    const TransformAccess access = root->GetTransformAccess();
    TransformHierarchy* h = access.hierarchy;
    const int32_t ia = int32_t(a->GetTransformAccess().index);
    const int32_t ib = int32_t(b->GetTransformAccess().index);
    // Made-up bits, one for each kind, put straight into the hierarchy's masks instead of
    // registering systems. The old masks are saved first.
    const uint64_t kPos = 1u << 1, kRot = 1u << 2, kScale = 1u << 3, kAlways = 1u << 4, kExtra = 1u << 5;
    const uint64_t saved[5] = {h->selfInterestMask, h->positionInterestMask, h->rotationInterestMask, h->scaleInterestMask, h->combinedInterest};
    h->selfInterestMask = kAlways;
    h->positionInterestMask = kPos;
    h->rotationInterestMask = kRot;
    h->scaleInterestMask = kScale;
    const uint64_t everything = kPos | kRot | kScale | kAlways | kExtra;
    std::vector<uint64_t> savedInterest(h->interest, h->interest + h->capacity);
    // The three nodes must be interested in all the bits, so that a missing changed bit reflects
    // the kind of change.
    for (int32_t i : {int32_t(access.index), ia, ib})
        h->interest[i] |= everything;
    auto clearChanged = [&] {
        for (int32_t i : {int32_t(access.index), ia, ib})
            h->changed[i] = 0;
        h->combinedChanged = 0;
    };

    // Defaults written back change nothing.
    clearChanged();
    // Even the extra bits passed by the caller are not marked when no value differs.
    animation::WriteTransformBindings(*set, v, nullptr, kExtra);
    EXPECT_EQ(h->changed[access.index] | h->changed[ia] | h->changed[ib], 0u);

    // A zero-length rotation is the identity; the root's turn moves and
    // turns its descendants.
    root->SetLocalRotation(Quaternionf(0, std::sin(0.2f), 0, std::cos(0.2f)));
    clearChanged();
    v.m_QuaternionValues[set->rootRotationIndex] = kinema::float4(0, 0, 0, 0);
    EXPECT_TRUE(animation::WriteRootTransform(*set, v, access, false, kExtra));
    const Quaternionf q = root->GetLocalRotation();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(h->changed[access.index], kRot | kAlways | kExtra);
    // The caller's extra bits reach the descendants too, while the self bit stays on the node that
    // was written.
    EXPECT_EQ(h->changed[ia], kRot | kPos | kExtra);
    EXPECT_EQ(h->changed[ib], kRot | kPos | kExtra);
    EXPECT_NE(h->combinedChanged & kAlways, 0u);

    // Skipping translation and rotation still writes the scale.
    clearChanged();
    // Half a turn about y, which would make w 0 if it were written; w staying 1 shows that the
    // flag skips the rotation.
    v.m_QuaternionValues[set->rootRotationIndex] = kinema::float4(0, 1, 0, 0);
    v.m_ScaleValues[set->rootScaleIndex] = kinema::float4(2, 2, 2, 0);
    EXPECT_TRUE(animation::WriteRootTransform(*set, v, access, true, 0));
    EXPECT_EQ(root->GetLocalRotation().w, 1.0f);
    EXPECT_EQ(root->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(h->changed[access.index], kScale | kAlways);
    EXPECT_EQ(h->changed[ib], kScale | kRot | kPos);
    EXPECT_FALSE(animation::WriteRootTransform(*set, v, access, true, 0)) << "the same scale again";

    // The skipped target is left alone; others are written.
    clearChanged();
    for (uint64_t i = 0; i < set->transformBindingCount; ++i)
        if (source->m_TransformBindings[i].m_Attribute == int32_t(kAnimationSetPosition))
            v.m_PositionValues[0] = kinema::float4(4, 5, 6, 0);
    // Root's slot still holds the half turn, so its w staying 1 and its empty changed word show
    // that it was skipped.
    animation::WriteTransformBindingsSync(*set, v, root, 0);
    EXPECT_EQ(a->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(root->GetLocalRotation().w, 1.0f);
    EXPECT_EQ(h->changed[ia], kPos | kAlways);
    EXPECT_EQ(h->changed[ib], kPos) << "descendants are not always notified";
    EXPECT_EQ(h->changed[access.index], 0u);

    // The hierarchy is still in use when TearDown destroys the transforms, so the borrowed masks
    // must be put back.
    std::copy(savedInterest.begin(), savedInterest.end(), h->interest);
    h->selfInterestMask = saved[0];
    h->positionInterestMask = saved[1];
    h->rotationInterestMask = saved[2];
    h->scaleInterestMask = saved[3];
    h->combinedInterest = saved[4];
    animation::DestroyAnimatorBindingSet(set, alloc);
    DestroyAnimationSet(source, alloc);
}

TEST_F(AnimatorBindingSetTest, AvatarRootIsTheTransformWhoseChildrenMatchTheSkeleton)
{
    // Root -> A -> B from the fixture, plus Root -> Model -> Rig -> Hips -> Spine
    // and Root -> Model -> Rig -> Head, and a decoy Root -> Other -> Hips.
    BindingSetTestComponent* unused = nullptr;
    // The component handed back is not needed here; the fixture's list still owns each one.
    Transform* model = Make("Model", root, unused);
    Transform* rig = Make("Rig", model, unused);
    Transform* hips = Make("Hips", rig, unused);
    Make("Spine", hips, unused);
    Make("Head", rig, unused);
    Transform* other = Make("Other", root, unused);
    Make("Hips", other, unused);

    using namespace kinema;
    // Paths are relative to the avatar root, and parents runs parallel to them: {-1, 0, 1, 0} puts
    // Hips under the root, Spine under Hips and Head under the root.
    struct Case
    {
        const char* name;
        std::vector<const char*> paths;
        std::vector<int32_t> parents;
        Transform* start;
        bool hierarchy;
        Transform* expected;
    } cases[] = {
        {"nested two levels down", {"", "Hips", "Hips/Spine", "Head"}, {-1, 0, 1, 0}, root, true, rig},
        {"the start's own children", {"", "A", "A/B"}, {-1, 0, 1}, root, true, root},
        {"equal scores: the first in depth-first order", {"", "Hips"}, {-1, 0}, root, true, rig},
        {"nothing matches", {"", "Tail"}, {-1, 0}, root, true, nullptr},
        {"flattened: direct children by name", {"", "Hips", "Head"}, {-1, 0, 0}, root, false, rig},
    };
    // A candidate is judged by how many skeleton nodes it matches: in the first row Rig finds
    // Hips, Hips/Spine and Head, the decoy Other just Hips. With Hips alone both match one, and
    // Rig wins because Model comes before Other under Root. No match gives null, not the start.
    for (const Case& k : cases)
    {
        const uint32_t n = uint32_t(k.paths.size());
        skeleton::Skeleton* s = skeleton::CreateSkeleton(n, 0, avatarAlloc);
        for (uint32_t i = 0; i < n; ++i)
        {
            s->m_Node[i].m_ParentId = k.parents[i];
            s->m_ID[i] = i == 0 ? 0 : HashClipBindingPath(k.paths[i]);
        }
        EXPECT_EQ(animation::FindAvatarRoot(s, s->m_ID.Get(), *k.start, k.hierarchy), k.expected) << k.name;
    }
}
