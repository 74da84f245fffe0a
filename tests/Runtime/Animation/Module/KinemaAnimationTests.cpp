// The animation module's interface object and its load order, the bone
// binding of skinned meshes to an avatar skeleton, the skin-matrix job and
// the human bone order and lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/KinemaAnimation.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Animation/StreamBindingSet.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightAnimationBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/kinema/AvatarTestSupport.h"

// Declared here at global scope, as the definition lies outside the anonymous namespace below.
void RegisterLightClass();

namespace
{
// The player's order: the module loads before the class initialisers run,
// so the lights' class initialiser finds the interface.
class ModuleEnvironment : public testing::Environment
{
public:
    // The order matters: static initialisers, then type registration, then the animation module,
    // then the object model. A class initialiser that ran before the module was loaded would find
    // no interface to register its bindings with.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAvatarClass();
        RegisterAnimationClipClass();
        RegisterAnimatorClass();
        RegisterLightClass();
        RegisterRendererClasses();
        LoadRuntimeModuleEarly(kModuleAnimation);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // Kept in a member too, because TearDown deletes it after taking it out of the global
        // slot.
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
    }
    // Undoes SetUp largely in reverse. The device is taken out of its slot before it is deleted,
    // so the slot never holds a dangling pointer.
    void TearDown() override
    {
        UnloadAnimationModule();
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

private:
    GfxDevice* m_Device = nullptr;
};
// Added during static initialisation, before the tests run. GoogleTest owns the environment and
// deletes it, so nothing here frees it.
[[maybe_unused]] testing::Environment* const s_ModuleEnvironment = testing::AddGlobalTestEnvironment(new ModuleEnvironment);

// Collects log messages for as long as it lives. It registers its own address with the callback,
// so it has to stay in place and is used as a local variable; the destructor unregisters the same
// function and address pair.
struct ModuleLog
{
    std::vector<std::string> messages;
    static void Capture(const LogEntry& entry, void* user) { static_cast<ModuleLog*>(user)->messages.push_back(entry.message); }
    ModuleLog() { RegisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    ~ModuleLog() { UnregisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    // Counts messages that contain the text, not the number of times it occurs; a message holding
    // it twice counts once.
    int Count(const char* text) const
    {
        int n = 0;
        for (const std::string& m : messages)
            n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// Checks the result of the load order in ModuleEnvironment: the interface, skinning callback and
// module record are set, and a light property animated through the binding cache reaches the
// light.
TEST(AnimationModule, LoadedBeforeClassesSoLightCurvesBindThroughIt)
{
    KinemaAnimation* module = dynamic_cast<KinemaAnimation*>(GetAnimationInterface());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetSkinningPoseCallback(), &AnimatorSkinMatrixJob);
    EXPECT_TRUE(IsRuntimeModuleLoaded(kModuleAnimation));
    // Loading again must not replace the instance, because others may already hold the pointer or
    // have bindings registered through it.
    LoadAnimationModule();
    EXPECT_EQ(GetAnimationInterface(), module) << "a second load keeps the one instance";

    // The module's record names its components, each requiring a transform.
    const ComponentRequirementList& record = GetRuntimeModuleRecord(kModuleAnimation);
    // An assert, since the lines below index the pairs directly.
    ASSERT_EQ(record.count, size_t(kAnimationModuleClassCount));
    EXPECT_EQ(record.pairs[0].dependent, TypeOf<Animation>());
    EXPECT_EQ(record.pairs[1].dependent, TypeOf<Animator>());
    for (size_t i = 0; i < record.count; ++i)
        EXPECT_EQ(record.pairs[i].required, TypeOf<Transform>()) << i;

    GameObject* go = CreateGameObjectWithHideFlags("lamp", true, 0, {"Transform", "Light"});
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    const GenericBinding range = cache.MakeBinding("", TypeOf<Light>(), 0, "m_Range", false);
    // The light's own binding type shows that its class initialiser found the module and
    // registered; the same binding is then used for a real write.
    EXPECT_EQ(range.customType, kLightAnimationCustomBindingType);
    BoundCurve bound;
    ASSERT_NE(cache.BindValue(range, *go->QueryComponent<Transform>(), bound), nullptr);
    // Goes through the bound curve's setter, and the light itself is read afterwards, so the whole
    // way from property name to component is covered.
    SetBoundCurveFloatValue(bound, 7.0f);
    EXPECT_EQ(go->QueryComponent<Light>()->GetRange(), 7.0f);
    DestroyObject(go);
}

// Unloading clears both global slots, and a second unload does nothing.
TEST(AnimationModule, UnloadClearsTheSlotsOnceAndReloads)
{
    UnloadAnimationModule();
    EXPECT_EQ(GetAnimationInterface(), nullptr);
    EXPECT_EQ(GetSkinningPoseCallback(), nullptr);
    UnloadAnimationModule();
    EXPECT_EQ(GetAnimationInterface(), nullptr);
    // Also restores the module for the tests that follow, which reach it through
    // GetAnimationInterface.
    LoadAnimationModule();
    EXPECT_NE(dynamic_cast<KinemaAnimation*>(GetAnimationInterface()), nullptr);
    EXPECT_EQ(GetSkinningPoseCallback(), &AnimatorSkinMatrixJob);
}

// Scripting numbers and engine bones differ because of one bone: UpperChest is engine bone 9 but
// comes last, as 54, for scripts.
TEST(HumanBoneOrder, ScriptingNumbersMapToEngineBones)
{
    // Numbers 0 to 8 are equal on both sides, 9 to 53 move up by one (30 becomes 31), and 54 falls
    // back into the gap at 9. Anything outside 0 to 54 gives -1.
    const int32_t cases[][2] = {{0, 0}, {8, 8}, {9, 10}, {30, 31}, {53, 54}, {54, 9}, {55, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HumanTrait::GetBoneIndexFromMono(c[0]), c[1]) << c[0];
    EXPECT_STREQ(HumanTrait::HumanBoneName(uint32_t(HumanTrait::GetBoneIndexFromMono(54))), "UpperChest");
}

// Human bones look up their skeleton node in the human's table, finger bones in the table of the
// hand they belong to. Unmapped or out-of-range bones give -1.
TEST(HumanBoneOrder, SkeletonIndexOfHumanAndHandBones)
{
    kinema::memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    kinema::AvatarConstant* avatar = avatartest::BuildAvatarConstant(alloc);
    // Entry 5 of the left hand is bone 25 + 5 = 30, which the case {30, 3} looks up.
    avatar->m_Human->m_LeftHand->m_HandBoneIndex[5] = 3;
    const int32_t cases[][2] = {{0, 0}, {7, 1}, {10, 2}, {25, 2}, {30, 3}, {40, -1}, {55, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetHumanBoneSkeletonIndex(avatar, c[0]), c[1]) << c[0];
    avatar->m_Human->m_RightHand = nullptr;
    EXPECT_EQ(GetHumanBoneSkeletonIndex(avatar, 41), -1) << "a missing hand";
    // Bone 0 resolved to node 0 above, so the -1 below comes from the empty skeleton alone.
    avatar->m_Human->m_Skeleton->m_Count = 0;
    EXPECT_EQ(GetHumanBoneSkeletonIndex(avatar, 0), -1) << "a human skeleton without nodes";
    EXPECT_EQ(GetHumanBoneSkeletonIndex(nullptr, 0), -1);
}

// An animator without transform hierarchy over the four-node test avatar
// (node ids 100 to 103; node 2 sits one unit up from node 1 by default).
class SkeletonAnimatorTest : public testing::Test
{
protected:
    GameObject* go = nullptr;
    Animator* animator = nullptr;
    // Created and destroyed by the fixture; the animator only refers to it.
    Avatar* avatar = nullptr;

    void SetUp() override
    {
        avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The name shows up in the mismatch message that the tests look for.
        avatar->SetName("Rig");
        // Built in the avatar's own allocator, so that the data lives as long as the avatar that
        // uses it.
        kinema::AvatarConstant* c = avatartest::BuildAvatarConstant(avatar->GetAllocator());
        c->m_DefaultPose->m_X[2].t = kinema::float3(0.0f, 1.0f, 0.0f);
        avatar->SetAsset(c, 0);
        go = CreateGameObjectWithHideFlags("rigged", true, 0, {"Transform", "Animator"});
        // Away from the origin, so that world-space matrices differ from those relative to the
        // root.
        go->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        animator = go->QueryComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        // Makes the bones nodes of the avatar's skeleton and not scene transforms, which is the
        // case the module binds.
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatar(avatar);
    }
    void TearDown() override
    {
        // The game object goes first, as its animator still points to the avatar.
        DestroyObject(go);
        DestroySingleObject(avatar);
    }
    // The static cast relies on ModuleEnvironment having loaded the module, and on any test that
    // unloads it loading it again.
    KinemaAnimation& Module() { return *static_cast<KinemaAnimation*>(GetAnimationInterface()); }
};

// Bones are matched by path hash: 103, 100 and 101 become nodes 3, 0 and 1, in the order of the
// request. A first bone that is not in the skeleton makes the whole call fail with one message.
TEST_F(SkeletonAnimatorTest, BindsBonesByPathHashAndReportsAMissingFirstBoneOnce)
{
    const char* kMismatch = "The input bones do not match the skeleton of the Avatar(Rig).";
    const uint32_t found[] = {103, 100, 101};
    // -7 is neither a node index nor the -1 for a missing bone, so an output that was not written
    // can be recognised.
    int32_t out[3] = {-7, -7, -7};
    ModuleLog log;
    EXPECT_TRUE(Module().BindSkinnedMeshBones(*animator, found, 3, out));
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{3, 0, 1}));
    // No bones is a successful binding, not a mismatch.
    EXPECT_TRUE(Module().BindSkinnedMeshBones(*animator, found, 0, out));
    EXPECT_EQ(log.Count(kMismatch), 0);

    const uint32_t missingFirst[] = {999, 101, 102};
    int32_t partial[3] = {-7, -7, -7};
    EXPECT_FALSE(Module().BindSkinnedMeshBones(*animator, missingFirst, 3, partial));
    EXPECT_EQ(partial[0], -1);
    EXPECT_EQ(partial[1], -7) << "later outputs stay unwritten";
    EXPECT_EQ(log.Count(kMismatch), 1);

    uint16_t nodes[3] = {};
    EXPECT_FALSE(Module().MapSkeletonBones(*animator, missingFirst, 3, nodes));
    // The log spans the whole test, so the counts add up: one from the failed bind above and one
    // from this mapping.
    EXPECT_EQ(log.Count(kMismatch), 2) << "one report per binding attempt";

    // Bones that are transforms are not the module's to bind.
    animator->SetHasTransformHierarchy(true);
    EXPECT_FALSE(Module().BindSkinnedMeshBones(*animator, found, 3, out));
    EXPECT_EQ(log.Count(kMismatch), 2);
}

Vector3f SkinTestTranslation(const Matrix4x4f& m) { return Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)); }

// A skinned mesh under the animator whose bones are skeleton nodes: the
// renderer binds through the module and gets its matrices from the job.
TEST_F(SkeletonAnimatorTest, SkinnedRendererBindsOnceAndReadsThePose)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Identity bind poses leave the skin matrices equal to the bone matrices, so the translations
    // can be read off directly.
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh->SetBindPoses(poses, 2);
    const uint32_t missingFirst[] = {999, 101};
    mesh->SetBoneNameHashes(missingFirst, 2);
    // Node 0 becomes the root that the matrices are measured from.
    mesh->SetRootBoneNameHash(100);
    GameObject* skin = CreateGameObjectWithHideFlags("skin", true, 0, {"Transform", "SkinnedMeshRenderer"});
    skin->QueryComponent<Transform>()->SetParent(go->QueryComponent<Transform>());
    SkinnedMeshRenderer* renderer = skin->QueryComponent<SkinnedMeshRenderer>();
    renderer->SetMesh(mesh);

    // Aligned to 16 bytes, as the job logs an error for output that is not.
    alignas(16) Matrix4x4f out[2];
    {
        ModuleLog log;
        EXPECT_FALSE(renderer->CalculateSkinMatrices(out, 2));
        // The second call must not report again: the renderer remembers that the binding failed
        // instead of trying afresh for each frame.
        EXPECT_FALSE(renderer->CalculateSkinMatrices(out, 2));
        EXPECT_EQ(log.Count("The input bones do not match the skeleton of the Avatar(Rig)."), 1);
    }
    const uint32_t found[] = {102, 100};
    mesh->SetBoneNameHashes(found, 2);
    // Drops the remembered failure. Without it the corrected hashes would not be looked at.
    renderer->UnbindSkeleton();
    ASSERT_TRUE(renderer->CalculateSkinMatrices(out, 2));
    // Node 2 is one unit above the root. The game object's position (1, 2, 3) does not appear,
    // because the result is relative to the root bone.
    EXPECT_EQ(SkinTestTranslation(out[0]), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(SkinTestTranslation(out[1]), Vector3f(0.0f, 0.0f, 0.0f));
    DestroyObject(skin);
    DestroySingleObject(mesh);
}

TEST_F(SkeletonAnimatorTest, SkinMatricesFromTheDefaultPosePlacedAtTheTransform)
{
    // Outputs follow this list and not the node order: out[0] belongs to node 2, out[1] to the
    // root.
    const int32_t bones[] = {2, 0};
    alignas(16) Matrix4x4f out[2];
    SkinMatrixJobRecord record;
    record.animator = animator;
    record.boneIndices = bones;
    record.boneCount = 2;
    record.output = out;

    record.worldSpace = 1;
    AnimatorSkinMatrixJob(&record);
    // Node 2 at (0, 1, 0) plus the object's position (1, 2, 3).
    EXPECT_EQ(SkinTestTranslation(out[0]), Vector3f(1.0f, 3.0f, 3.0f));
    EXPECT_EQ(SkinTestTranslation(out[1]), Vector3f(1.0f, 2.0f, 3.0f));

    // Relative to the root node, with the bind poses applied after.
    SharedMeshData* mesh = ZERUZ_NEW(SharedMeshData, kMemDefault, kMemDefault);
    Matrix4x4f bind;
    bind.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    // One bind pose per entry of the bone list, so two are needed.
    mesh->bindPoses.push_back(bind);
    mesh->bindPoses.push_back(bind);
    record.worldSpace = 0;
    record.meshData = mesh;
    AnimatorSkinMatrixJob(&record);
    // The bone's (0, 1, 0) plus the bind pose's (0, 0, 5). The root itself yields just the bind
    // pose.
    EXPECT_EQ(SkinTestTranslation(out[0]), Vector3f(0.0f, 1.0f, 5.0f));
    EXPECT_EQ(SkinTestTranslation(out[1]), Vector3f(0.0f, 0.0f, 5.0f));
    // The bottom right element must still be 1 after the multiplication, or the matrix would no
    // longer be a plain affine transform.
    EXPECT_EQ(out[0].Get(3, 3), 1.0f);

    // A released record drops its mesh reference and is freed by the job,
    // even with no bones.
    mesh->AddRef();
    // On the heap, because the job deletes a record marked for release; it must not be touched
    // after the call. The AddRef above is the reference the job gives back, which leaves the
    // test's own.
    SkinMatrixJobRecord* owned = new SkinMatrixJobRecord(record);
    owned->boneCount = 0;
    owned->release = 1;
    AnimatorSkinMatrixJob(owned);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release();
}

// Misaligned output is reported once but still filled correctly.
TEST_F(SkeletonAnimatorTest, MisalignedOutputIsReportedAndStillFilled)
{
    // The extra 16 bytes leave room for a matrix that starts 4 bytes into an aligned buffer.
    alignas(16) unsigned char buffer[sizeof(Matrix4x4f) * 2 + 16];
    Matrix4x4f* out = reinterpret_cast<Matrix4x4f*>(buffer + 4);
    // Zeroed first, so that the 1 expected in the corner must come from the job.
    std::memset(buffer, 0, sizeof(buffer));
    const int32_t bones[] = {2};
    SkinMatrixJobRecord record;
    record.animator = animator;
    record.boneIndices = bones;
    record.boneCount = 1;
    record.worldSpace = 1;
    record.output = out;
    ModuleLog log;
    AnimatorSkinMatrixJob(&record);
    EXPECT_EQ(log.Count("Skin matrices must be 16-byte aligned"), 1);
    EXPECT_EQ(SkinTestTranslation(*out), Vector3f(1.0f, 3.0f, 3.0f));
    EXPECT_EQ(out->Get(3, 3), 1.0f);
}

// With no avatar there is no pose to read. The job then logs once, not per bone, and fills the
// output with identity so that the caller does not get uninitialised matrices.
TEST_F(SkeletonAnimatorTest, WithoutAPoseEveryBoneGetsIdentity)
{
    animator->SetAvatar(nullptr);
    const int32_t bones[] = {2, 1};
    alignas(16) Matrix4x4f out[2];
    // All zero is not identity, so an output the job skipped would fail the comparison below.
    std::memset(out, 0, sizeof(out));
    SkinMatrixJobRecord record;
    record.animator = animator;
    record.boneIndices = bones;
    record.boneCount = 2;
    record.output = out;
    ModuleLog log;
    AnimatorSkinMatrixJob(&record);
    EXPECT_EQ(log.Count("no animated pose. thread failure."), 1);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const Matrix4x4f& m : out)
        EXPECT_EQ(std::memcmp(&m, &identity, sizeof(m)), 0);
}

TEST_F(SkeletonAnimatorTest, EvaluatorsAreMadeOnlyFromClipsAndDestroyedThroughTheModule)
{
    // An object of another class is turned down just like null.
    EXPECT_EQ(Module().CreateAnimatedPropertyEvaluator(avatar, nullptr), nullptr);
    EXPECT_EQ(Module().CreateAnimatedPropertyEvaluator(nullptr, nullptr), nullptr);
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    // A clip without any curves is enough; neither it nor the missing data object stops the
    // creation.
    IAnimatedPropertyEvaluator* evaluator = Module().CreateAnimatedPropertyEvaluator(clip, nullptr);
    ASSERT_NE(evaluator, nullptr);
    // Takes the address of the pointer, so that it can delete the object and clear the caller's
    // variable in one go.
    Module().DestroyModuleObject(&evaluator);
    EXPECT_EQ(evaluator, nullptr);
    Module().DestroyModuleObject(&evaluator);  // a cleared pointer stays cleared
    EXPECT_EQ(evaluator, nullptr);
    DestroySingleObject(clip);
}

// Stream handles over the test skeleton (node ids 100 to 103) and an
// animator whose float bindings are two properties.
TEST(StreamBindingSet, StreamRequestsResolveToValueIndicesOrWarn)
{
    kinema::memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    kinema::AvatarConstant* avatar = avatartest::BuildAvatarConstant(alloc);
    // Value indices by skeleton node, three tables interleaved: node 1 has position 3, rotation 4
    // and scale 5, node 2 has 6, 7 and 8.
    const int32_t positions[] = {0, 3, 6, 9};
    const int32_t rotations[] = {1, 4, 7, 10};
    const int32_t scales[] = {2, 5, 8, 11};
    // Float properties are found by path and attribute together; the result is the place in this
    // array, so path 8 with attribute 80 gives 1.
    const animation::StreamGenericKey floats[] = {{7, 70}, {8, 80}};
    animation::StreamBindingSources sources;
    sources.skeleton = avatar->m_AvatarSkeleton.Get();
    sources.positionIndex = positions;
    sources.rotationIndex = rotations;
    sources.scaleIndex = scales;
    sources.floats = floats;
    sources.floatCount = 2;

    const char* kOutside = "Could not resolve 'Elsewhere' because it is not a child Transform in the Animator hierarchy.";
    // One request and its outcome; warning is null where the request must resolve, or fail,
    // without a message.
    struct Case
    {
        const char* name;
        uint32_t path;
        const RuntimeTypeRecord* type;
        int32_t kind;
        int32_t index;
        const char* warning;
    } cases[] = {
        {"Hips", 101, TypeOf<Transform>(), animation::kStreamPosition, 3, nullptr},
        {"Hips", 101, TypeOf<Transform>(), animation::kStreamEulerRotation, 4, nullptr},
        {"Spine", 102, TypeOf<Transform>(), animation::kStreamRotation, 7, nullptr},
        {"Spine", 102, TypeOf<Transform>(), animation::kStreamScale, 8, nullptr},
        {"Elsewhere", 555, TypeOf<Transform>(), animation::kStreamPosition, -1, kOutside},
        {"Spine", 102, TypeOf<Transform>(), 9, -1, "Could not resolve 'Spine' for property m_Odd"},
        {"Prop", 8, TypeOf<Light>(), kBindFloat, 1, nullptr},
        {"Prop", 9, TypeOf<Light>(), kBindFloat, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new set for each case, so that earlier requests are not resolved and logged again.
        animation::StreamBindingSet set;
        animation::StreamRequest r;
        r.name = c.name;
        // Matters only for the row with the unknown binding kind 9, whose warning names the
        // property.
        r.propertyName = "m_Odd";
        r.pathHash = c.path;
        // Transform requests are told apart by their kind and need no attribute; the float rows
        // use the hash of the second property.
        r.attributeHash = c.type == TypeOf<Transform>() ? 0 : 80;
        r.boundClass = c.type;
        r.bindingKind = c.kind;
        set.AddStreamRequest(r);
        ModuleLog log;
        set.ResolveAll(sources);
        EXPECT_EQ(set.GetStreamRequests()[0].valueIndex, c.index);
        // Counts the common prefix first, so that an additional or differently worded warning
        // fails the case as well.
        EXPECT_EQ(log.Count("Could not resolve"), c.warning != nullptr ? 1 : 0);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(log.Count(c.warning), 1);
        }
    }

    // Without a skeleton no transform request resolves.
    animation::StreamBindingSet set;
    animation::StreamRequest r;
    r.name = "Hips";
    r.pathHash = 101;
    r.boundClass = TypeOf<Transform>();
    r.bindingKind = animation::kStreamPosition;
    set.AddStreamRequest(r);
    // The index tables stay set, which shows that a missing skeleton alone is enough to fail the
    // request, with a message of its own.
    sources.skeleton = nullptr;
    ModuleLog log;
    set.ResolveAll(sources);
    EXPECT_EQ(set.GetStreamRequests()[0].valueIndex, -1);
    EXPECT_EQ(log.Count("Could not resolve 'Hips' because the avatar is invalid."), 1);
}

// The set describes its requests as a clip with one curve for each, sorted by kind into position,
// float and object-reference curves.
TEST(StreamBindingSet, HiddenClipHoldsOneFlatCurvePerRequest)
{
    animation::StreamBindingSet set;
    // No requests, no clip.
    EXPECT_EQ(set.GetHiddenClip(), nullptr);
    const struct
    {
        const char* name;
        const char* property;
        const RuntimeTypeRecord* type;
        int32_t kind;
    } requests[] = {
        {"Hips", "", TypeOf<Transform>(), animation::kStreamPosition},
        {"Lamp", "m_Range", TypeOf<Light>(), kBindFloat},
        {"Lamp", "m_Cookie", TypeOf<Light>(), kBindScriptObjectReference},
    };
    for (const auto& q : requests)
    {
        animation::StreamRequest r;
        r.name = q.name;
        r.propertyName = q.property;
        r.boundClass = q.type;
        r.bindingKind = q.kind;
        set.AddStreamRequest(r);
    }
    AnimationClip* clip = set.GetHiddenClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetHideFlags(), 61u);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip->GetPositionCurves()[0].path, "Hips");
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "m_Range");
    // Two keys, so that the curve spans a range of time and is not a single point.
    EXPECT_EQ(clip->GetFloatCurves()[0].curve.GetKeyCount(), 2);
    // An object-reference request gets an object-reference curve of its own.
    ASSERT_EQ(clip->GetPPtrCurves().size(), 1u);
    EXPECT_EQ(clip->GetPPtrCurves()[0].path, "Lamp");
    EXPECT_EQ(clip->GetPPtrCurves()[0].attribute, "m_Cookie");
    EXPECT_EQ(clip->GetPPtrCurves()[0].classID, TypeOf<Light>());
    ASSERT_EQ(clip->GetPPtrCurves()[0].curve.size(), 2u);
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[0].time, 0.0f);
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[1].time, 1.0f);
    EXPECT_EQ(set.GetHiddenClip(), clip) << "built once while the requests stay";
}

// The set is told when scene objects die. Entries are emptied but not removed, so the places of
// the other entries do not shift.
TEST(StreamBindingSet, DestroyedSceneObjectsClearTheirHandles)
{
    GameObject* moved = CreateGameObjectWithHideFlags("moved", true, 0, {"Transform"});
    GameObject* lamp = CreateGameObjectWithHideFlags("lamp", true, 0, {"Transform", "Light"});
    animation::StreamBindingSet set;
    set.AddSceneTransform(moved->QueryComponent<Transform>());
    const GenericBinding range = GetGenericAnimationBindingCache().MakeBinding("", TypeOf<Light>(), 0, "m_Range", false);
    // The lamp is passed as owner as well; its destruction is what clears the entry further down.
    set.AddSceneProperty(*lamp->QueryComponent<Transform>(), range, lamp);
    animation::StreamSceneProperty& p = set.GetSceneProperties()[0];
    p.value = 4.0f;
    // Marks the value as changed by the stream; the write below then carries it to the light.
    p.writePending = true;
    set.WriteSceneProperties();
    EXPECT_EQ(lamp->QueryComponent<Light>()->GetRange(), 4.0f);
    // Changed on the light directly, behind the set's back, so the 2.5 seen afterwards must have
    // been read from the component.
    lamp->QueryComponent<Light>()->GetWritableLightData().m_Range = 2.5f;
    set.ReadSceneProperties();
    EXPECT_EQ(set.GetSceneProperties()[0].value, 2.5f);

    DestroyObject(moved);
    ASSERT_EQ(set.GetSceneTransforms().size(), 1u) << "the entry stays";
    EXPECT_EQ(set.GetSceneTransforms()[0].transform, nullptr);
    DestroyObject(lamp);
    EXPECT_EQ(set.GetSceneProperties()[0].owner, nullptr);
    // The bound target is a pointer into the destroyed light, so it has to go together with the
    // owner.
    EXPECT_EQ(set.GetSceneProperties()[0].bound.targetObject, nullptr);
}
}  // namespace
