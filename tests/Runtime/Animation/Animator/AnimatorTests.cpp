/*
 * Steps an Animator over small hand-built clips and controllers and checks what it writes to
 * transforms and components, by manual Update calls and by the director's phases. A global
 * environment registers the engine classes and the test components before the tests run. The
 * fixture then builds a 4 s clip whose "levelTime" curve equals its own time, so the level
 * component reads like the controller's clock, and -1 there means that nothing has been written.
 * UseController disables the animator and hands it the controller; the first step that can bind
 * creates the bindings and writes values. Tests that replace the director's time source, its frame
 * values or the playing flag put the old ones back at their end, since that state is shared
 * between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
// What the level's scripts read: the level time the timeline writes.
class AnimatorTestLevel : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AnimatorTestLevel)
    ZERUZ_DECLARE_TRANSFER(AnimatorTestLevel)
public:
    explicit AnimatorTestLevel(MemLabelId label) : Zeruz::Component(label) {}
    // Starts outside the clip's range of 0 to 4, so -1 tells an untouched component from one that
    // was written at time 0.
    float levelTime = -1.0f;
};
}  // namespace

// The record that TypeOf identifies the class by; the environment passes its address when it
// registers the class.
RuntimeTypeRecord AnimatorTestLevel::s_TypeRecord;

template<class TransferFunction>
void AnimatorTestLevel::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The clip's float curve names this field by the same string, "levelTime", so renaming one
    // means renaming the other.
    transfer.Transfer(levelTime, "levelTime");
}
ZERUZ_IMPLEMENT_TRANSFER(AnimatorTestLevel)

namespace
{
// Components that hear the animator's root-motion messages: a script that
// moves the object itself, and a physics body that takes the built-in motion.
class AnimatorTestMover : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AnimatorTestMover)
    ZERUZ_DECLARE_TRANSFER(AnimatorTestMover)
public:
    explicit AnimatorTestMover(MemLabelId label) : Zeruz::Component(label) {}
    // Counts the move messages. The component never moves the object, so a transform that stands
    // still shows that the animator left the motion to the script.
    int moves = 0;
};
class AnimatorTestBody : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AnimatorTestBody)
    ZERUZ_DECLARE_TRANSFER(AnimatorTestBody)
public:
    explicit AnimatorTestBody(MemLabelId label) : Zeruz::Component(label) {}
    int builtins = 0;
    // The world-space displacement offered in the latest built-in move message.
    Vector3f lastDelta;
};
// Handles "OnAnimatorIK": turns the bone it is given, as an IK script would.
class AnimatorTestIKScript : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AnimatorTestIKScript)
    ZERUZ_DECLARE_TRANSFER(AnimatorTestIKScript)
public:
    explicit AnimatorTestIKScript(MemLabelId label) : Zeruz::Component(label) {}
    // The integer carried by each IK message, in order of arrival; the IK test expects it to be
    // the layer index.
    std::vector<int> layers;
    // While this is null the script records the message and leaves the pose alone.
    Transform* bone = nullptr;
    Quaternionf turn;
};
}  // namespace

RuntimeTypeRecord AnimatorTestMover::s_TypeRecord;
RuntimeTypeRecord AnimatorTestBody::s_TypeRecord;
RuntimeTypeRecord AnimatorTestIKScript::s_TypeRecord;

template<class TransferFunction>
void AnimatorTestMover::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(AnimatorTestMover)
template<class TransferFunction>
void AnimatorTestBody::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(AnimatorTestBody)
template<class TransferFunction>
void AnimatorTestIKScript::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(AnimatorTestIKScript)

namespace
{
// The receiver arrives untyped. The cast holds because the callback is registered for
// AnimatorTestMover's type.
void AnimatorTestMoverMove(void* receiver, int, MessageData&)
{
    static_cast<AnimatorTestMover*>(receiver)->moves++;
}
void AnimatorTestMoverInit()
{
    // No parameter type is given, as this message carries no data and the callback ignores its
    // argument.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AnimatorTestMover>(), kOnAnimatorMove, &AnimatorTestMoverMove, nullptr);
}
void AnimatorTestBodyTakes(void* receiver, int, MessageData& data)
{
    AnimatorTestBody& b = *static_cast<AnimatorTestBody*>(receiver);
    AnimatorMoveBuiltinData* motion = data.GetData<AnimatorMoveBuiltinData*>();
    b.builtins++;
    // The displacement can be read and the motion claimed only when the message brings a motion
    // record; the message is counted either way.
    if (motion != nullptr)
    {
        b.lastDelta = motion->deltaPosition;
        // Marking the motion as handled claims it. The animator then leaves the object where it
        // is, which the root motion test checks by its unchanged position.
        motion->handled = true;
    }
}
void AnimatorTestIKScriptTakes(void* receiver, int, MessageData& data)
{
    AnimatorTestIKScript& script = *static_cast<AnimatorTestIKScript*>(receiver);
    script.layers.push_back(data.GetData<int>());
    if (script.bone != nullptr)
        script.bone->SetLocalRotation(script.turn);
}
void AnimatorTestIKScriptInit()
{
    // The parameter type registered here must agree with the GetData<int>() call in the callback.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AnimatorTestIKScript>(), kOnAnimatorIK, &AnimatorTestIKScriptTakes,
        &GetMessageParameterTypes().intType);
}
void AnimatorTestBodyInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AnimatorTestBody>(), kOnAnimatorMoveBuiltin, &AnimatorTestBodyTakes,
        &GetMessageParameterTypes().rootMotionDataType);
}

// Googletest runs SetUp once before the first test and TearDown once after the last, so all the
// tests share one set of registered types.
class AnimatorEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: static initializers, then the engine classes, then the test classes
        // derived from Zeruz::Component, then the object model over all that was registered, and
        // the muscle binding table last. TearDown undoes these in reverse.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        RegisterAnimatorControllerClass();
        RegisterAnimatorClass();
        RegisterRendererClasses();
        // Registered without a start-up function, since this component listens to no messages. The
        // three below pass one that registers their message callback.
        RegisterObjectClass(&AnimatorTestLevel::s_TypeRecord, {"AnimatorTestLevel", "", 910852, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AnimatorTestLevel>, sizeof(AnimatorTestLevel), "Test");
        RegisterObjectClass(&AnimatorTestMover::s_TypeRecord, {"AnimatorTestMover", "", 910853, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AnimatorTestMover>, sizeof(AnimatorTestMover), "Test", &AnimatorTestMoverInit);
        RegisterObjectClass(&AnimatorTestBody::s_TypeRecord, {"AnimatorTestBody", "", 910854, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AnimatorTestBody>, sizeof(AnimatorTestBody), "Test", &AnimatorTestBodyInit);
        RegisterObjectClass(&AnimatorTestIKScript::s_TypeRecord, {"AnimatorTestIKScript", "", 910855, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AnimatorTestIKScript>, sizeof(AnimatorTestIKScript), "Test", &AnimatorTestIKScriptInit);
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
// The initializer of this variable does the work: it registers the environment before main starts
// the tests. Googletest takes ownership of the object, so it is not deleted here.
[[maybe_unused]] testing::Environment* const s_AnimatorEnvironment = testing::AddGlobalTestEnvironment(new AnimatorEnvironment);

// Produces an object of the type with default creation flags. The callers do the later steps
// themselves, such as Reset, AppendComponentNoAwake and AwakeFromLoad.
template<class T>
T* AnimatorTestProduce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The one-state timeline controller over a clip, with two parameters.
AnimatorController* AnimatorTestController(AnimationClip* clip)
{
    AnimatorController* controller = AnimatorTestProduce<AnimatorController>();
    databuilder::ControllerDescription d;
    // Keeps the default parameter type, which the parameter tests read and write as a float.
    databuilder::ControllerParameter speed;
    speed.name = "Speed";
    databuilder::ControllerParameter grounded;
    grounded.name = "Grounded";
    grounded.type = databuilder::kControllerBool;
    d.parameters = {speed, grounded};
    databuilder::ControllerStateMachine sm;
    sm.name = "Base Layer";
    databuilder::ControllerState state;
    state.name = "Timeline";
    // The clips passed in are named "Timeline" by their makers, and a new one should be too, so
    // that the clip named here and the one referenced below agree.
    state.clip = "Timeline";
    sm.states = {state};
    sm.defaultState = "Timeline";
    d.stateMachines = {sm};
    databuilder::ControllerLayer layer;
    layer.name = "Base Layer";
    layer.weight = 1.0f;
    d.layers = {layer};
    databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
    EXPECT_NE(compiled.constant, nullptr);
    controller->SetController(compiled.constant, 4096);
    // The table of names by hash is copied entry by entry, so that names such as the layer's can
    // be looked up again at run time.
    for (const auto& entry : compiled.tos)
        controller->GetTOS()[entry.first] = core::string(entry.second.c_str());
    // One clip in the compiled list is what justifies pushing exactly one reference below; the
    // list of references has to line up with it.
    EXPECT_EQ(compiled.clips.size(), 1u);
    PPtr<AnimationClip> ref;
    ref.m_InstanceID = clip->GetInstanceID();
    controller->GetAnimationClipsForWrite().push_back(ref);
    controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return controller;
}

// A straight two-key vector curve from `from` at 0 to `to` at `end`.
AnimationCurveVec3 AnimatorTestVectorCurve(const Vector3f& from, float end, const Vector3f& to)
{
    // The first key's time and the slopes of both stay at their defaults, which makes the motion
    // eased. A quarter of the way through, it has covered 3/16 - 1/32 = 0.15625 of the distance,
    // not 0.25.
    KeyframeTpl<Vector3f> keys[2];
    keys[0].value = from;
    keys[1].time = end;
    keys[1].value = to;
    AnimationCurveVec3 curve;
    curve.Assign(keys, 2);
    return curve;
}

// A timeline object: an animator with a one-state controller playing the
// level-time clip, beside the component the clip animates.
class AnimatorTest : public testing::Test
{
protected:
    // These objects are produced for each test by SetUp and destroyed by TearDown; a test destroys
    // just the extra objects it makes.
    GameObject* go = nullptr;
    Transform* transform = nullptr;
    AnimatorTestLevel* level = nullptr;
    Animator* animator = nullptr;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;

    void SetUp() override
    {
        clip = AnimatorTestProduce<AnimationClip>();
        clip->SetName("Timeline");
        Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(4.0f, 4.0f)};
        // The value rises from 0 to 4 in 4 s, so slopes of 1 make it a straight line on which the
        // value equals the time.
        keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = 1.0f;
        AnimationCurve curve;
        curve.Assign(keys, 2);
        clip->AddFloatCurve(curve, "", TypeOf<AnimatorTestLevel>(), "levelTime");
        // The timeline object also moves along x with the level time.
        KeyframeTpl<Vector3f> moveKeys[2];
        // The slopes are left at their defaults, so unlike the level time this motion is eased: x
        // is 0.171875 at 0.5 s and 0.625 at 1 s. The root motion test relies on these numbers.
        moveKeys[0].time = 0.0f;
        moveKeys[1].time = 4.0f;
        moveKeys[1].value = Vector3f(4.0f, 0.0f, 0.0f);
        AnimationCurveVec3 move;
        move.Assign(moveKeys, 2);
        clip->AddPositionCurve(move, "");
        // Its rotation holds at the identity.
        KeyframeTpl<Quaternionf> turnKeys[2];
        // Both values are left at their default, the identity.
        turnKeys[0].time = 0.0f;
        turnKeys[1].time = 4.0f;
        AnimationCurveQuat turn;
        turn.Assign(turnKeys, 2);
        clip->AddRotationCurve(turn, "");
        clip->GetSettings().startTime = 0.0f;
        clip->GetSettings().stopTime = 4.0f;
        clip->BuildRuntimeClip();

        // Needs the finished clip, since the controller refers to it by instance ID.
        controller = AnimatorTestController(clip);
        ASSERT_NE(controller->GetAnimationSet(), nullptr);

        go = AnimatorTestProduce<GameObject>();
        go->SetName("Timeline");
        // Active as loaded, with nothing awakened yet.
        go->SetSelfActiveFromData(true);
        transform = AnimatorTestProduce<Transform>();
        transform->Reset();
        go->AppendComponentNoAwake(transform);
        level = AnimatorTestProduce<AnimatorTestLevel>();
        go->AppendComponentNoAwake(level);
        animator = AnimatorTestProduce<Animator>();
        animator->Reset();
        go->AppendComponentNoAwake(animator);
        // The transform alone is awakened here. The animator is left for the tests, which choose
        // whether it is enabled and which controller it gets.
        transform->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    // The human bones as transforms under the animator, in their rest
    // places, by human bone index.
    std::vector<Transform*> MakeHumanBones(std::vector<Object*>& made)
    {
        // Each bone is attached to an entry filled earlier in this loop, so the parent table has
        // to list a parent before its children.
        std::vector<Transform*> bones(size_t(HumanTrait::kBoneCount), nullptr);
        for (int b = 0; b < HumanTrait::kBoneCount; ++b)
        {
            GameObject* g = AnimatorTestProduce<GameObject>();
            g->SetName(HumanTrait::HumanBoneName(uint32_t(b)));
            g->SetSelfActiveFromData(true);
            Transform* t = AnimatorTestProduce<Transform>();
            t->Reset();
            g->AppendComponentNoAwake(t);
            t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            // A negative parent marks the root of the bones, which hangs directly under the
            // animator's own transform.
            const int parent = kinema::human::kHumanBoneParentTable[b];
            t->SetParent(parent < 0 ? transform : bones[size_t(parent)], Transform::kKeepLocal);
            // Bone 0 stands one unit up. The others sit 0.15 above their parent and 0.1 to either
            // side by the parity of their index, so bone 7 rests at (-0.1, 0.15, 0).
            t->SetLocalPosition(b == 0 ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(b % 2 == 0 ? 0.1f : -0.1f, 0.15f, 0.0f));
            bones[size_t(b)] = t;
            // The transform goes in before its game object, so a caller that destroys the list in
            // order takes the component first.
            made.push_back(t);
            made.push_back(g);
        }
        return bones;
    }
    // A clip holding the spine's front-back muscle at the value.
    static AnimationClip* SpineBendClip(float muscle)
    {
        AnimationClip* bend = AnimatorTestProduce<AnimationClip>();
        // The name that the state built by AnimatorTestController plays.
        bend->SetName("Timeline");
        // Both keys hold the same value, so the pose does not depend on the time at which a test
        // samples it.
        Keyframe keys[2] = {Keyframe(0.0f, muscle), Keyframe(1.0f, muscle)};
        AnimationCurve curve;
        curve.Assign(keys, 2);
        // A muscle is animated as a float curve on the Animator type with an empty path, and the
        // muscle's name serves as the property name.
        bend->AddFloatCurve(curve, "", TypeOf<Animator>(), "Spine Front-Back");
        bend->GetSettings().stopTime = 1.0f;
        bend->BuildRuntimeClip();
        return bend;
    }
    void TearDown() override
    {
        // Components go before their game object, then the director works off its pending
        // commands, and only then go the controller and the clip it refers to.
        DestroySingleObject(animator);
        DestroySingleObject(level);
        DestroySingleObject(transform);
        DestroySingleObject(go);
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(controller);
        DestroySingleObject(clip);
    }
    // The animator disabled on an active object: only manual steps move it.
    void UseController()
    {
        // Sets the stored flag rather than calling SetEnabled. Assigning the controller does not
        // bind yet; that waits for the first step.
        animator->SetEnabledFlagFromData(false);
        animator->SetRuntimeAnimatorController(controller);
    }
};
}  // namespace

TEST_F(AnimatorTest, ManualStepsWriteTheTimelineValueEveryFrame)
{
    UseController();
    EXPECT_FALSE(animator->IsBound()) << "the first step binds";
    const AnimationCurve& curve = clip->GetFloatCurves()[0].curve;
    // Summed in double precision, so the reference time gathers no visible rounding error over 600
    // additions.
    double t = 0.0;
    // At 60 frames a second this is 10 s, well past the clip's 4 s, so the stretch after its end
    // is compared as well.
    for (int frame = 0; frame < 600; ++frame)
    {
        animator->Update(1.0f / 60.0f);
        t += 1.0 / 60.0;
        ASSERT_TRUE(animator->IsBound());
        const float expected = EvaluateCurveWithoutCache(curve, float(t));
        // The tolerance is absolute for values up to 1 and relative above that: at 4 it allows
        // 4e-5.
        ASSERT_NEAR(level->levelTime, expected, 1e-5 * std::max(1.0, std::fabs(double(expected)))) << "frame " << frame;
    }
    PlayableGraph* graph = animator->GetGraph();
    ASSERT_NE(graph, nullptr);
    // The graph takes the game object's name followed by ".Animator".
    EXPECT_EQ(graph->GetName(), "Timeline.Animator");
    ASSERT_NE(animator->GetOutput(), nullptr);
}

TEST_F(AnimatorTest, OneManualStepAdvancesByItsWholeDelta)
{
    UseController();
    // The first step both binds and advances. If binding used up the step, this would read 0 and
    // the sum after 1.25 s more would not be 1.75.
    animator->Update(0.5f);
    EXPECT_NEAR(level->levelTime, 0.5f, 1e-6f);
    animator->Update(0.0f);
    EXPECT_NEAR(level->levelTime, 0.5f, 1e-6f) << "a zero step re-evaluates in place";
    animator->Update(1.25f);
    EXPECT_NEAR(level->levelTime, 1.75f, 1e-6f);
}

namespace
{
// The stored form of older animators, as far as the upgrade reads it.
struct AnimatorTestStored
{
    int32_t version = 2;
    int32_t cullingMode = 1;
    int32_t updateMode = 0;
    bool animatePhysics = true;
    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version decides which fields follow, so it is set before any of them is transferred.
        transfer.SetVersion(version);
        transfer.Transfer(cullingMode, "m_CullingMode");
        // From version 3 on the update mode is stored itself; before that the physics flag was the
        // only record of it.
        if (version >= 3)
            transfer.Transfer(updateMode, "m_UpdateMode");
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        // The bool takes less than a full word, so the stream is padded after it.
        transfer.Align();
    }
};
}  // namespace

TEST_F(AnimatorTest, OlderFilesTurnAnimatePhysicsIntoTheUpdateMode)
{
    struct Case
    {
        int32_t version;
        bool animatePhysics;
        // Before version 3 the flag chooses between modes 1 and 0. The last case has the flag set
        // but also a stored update mode of 0, and the stored mode wins.
        int expectedMode;
    } cases[] = {{2, true, 1}, {2, false, 0}, {1, true, 1}, {3, true, 0}};
    // The class's start-up names the older fields of what it reads.
    EXPECT_TRUE(GetGlobalSerializedFieldRenameTable().IsOldName("ControllerConstant", "m_LayerCount", "m_HumanLayerCount"));
    EXPECT_TRUE(GetGlobalSerializedFieldRenameTable().IsOldName("StateConstant", "m_PathID", "m_ID"));
    for (const Case& k : cases)
    {
        AnimatorTestStored stored;
        stored.version = k.version;
        stored.animatePhysics = k.animatePhysics;
        // The tree describes the layout of the bytes written for this version, and the reader
        // needs both to match the old fields to those of the current class.
        const TypeTree tree = cliptest::Tree(stored);
        const std::vector<uint8_t> bytes = cliptest::Write(stored);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        Animator* loaded = AnimatorTestProduce<Animator>();
        // Reset gives the animator its defaults first, so fields that the old data does not hold
        // still have a defined value.
        loaded->Reset();
        loaded->VirtualRedirectTransfer(reader);
        EXPECT_EQ(loaded->GetUpdateMode(), k.expectedMode) << k.version << " " << k.animatePhysics;
        // The culling mode is present in all the versions and has to come through unchanged.
        EXPECT_EQ(loaded->GetCullingMode(), 1);
        DestroySingleObject(loaded);
    }
}

TEST_F(AnimatorTest, WithoutAvatarOrHierarchyNothingBinds)
{
    UseController();
    // With neither a transform hierarchy nor an avatar's skeleton there is nothing to resolve the
    // curves against.
    animator->SetHasTransformHierarchy(false);
    animator->Update(0.5f);
    EXPECT_FALSE(animator->IsBound());
    EXPECT_EQ(level->levelTime, -1.0f) << "an unbound animator writes nothing";
    animator->SetHasTransformHierarchy(true);
    animator->Update(0.5f);
    EXPECT_TRUE(animator->IsBound());
    // Reads 0.5 and not 1.0, so the step taken while nothing was bound did not advance the clock.
    EXPECT_NEAR(level->levelTime, 0.5f, 1e-6f);
}

TEST_F(AnimatorTest, KeepStateOnDisableResumesElseRestarts)
{
    for (bool keep : {true, false})
    {
        animator->SetEnabledFlagFromData(false);
        animator->SetRuntimeAnimatorController(controller);
        animator->SetKeepAnimatorControllerStateOnDisable(keep);
        animator->SetEnabled(true);
        animator->Update(1.0f);
        ASSERT_NEAR(level->levelTime, 1.0f, 1e-6f) << keep;
        animator->SetEnabled(false);
        EXPECT_FALSE(animator->IsBound()) << "disabling drops the bindings";
        // With the state kept, the controller playable outlives the disabling even though the
        // bindings are gone. Otherwise it goes too.
        EXPECT_EQ(animator->GetControllerPlayable() != nullptr, keep);
        animator->SetEnabled(true);
        animator->Update(0.25f);
        // Kept, the clock goes on from 1.0 to 1.25. Dropped, it starts again at 0 and reaches
        // 0.25.
        EXPECT_NEAR(level->levelTime, keep ? 1.25f : 0.25f, 1e-6f) << keep;
        animator->SetEnabled(false);
        // Taking the controller away discards a kept state, so the second pass begins from
        // nothing.
        animator->SetRuntimeAnimatorController(nullptr);
    }
}

TEST_F(AnimatorTest, OutputsAreKeptOnceWithTheControllersOwnFirst)
{
    UseController();
    // A script's output targets the animator before the animator has bound.
    PlayableGraph* scripted = CreateGraph("scripted");
    AnimationPlayableOutput* extra = CreateAnimationPlayableOutput(*scripted, "Extra");
    extra->SetOutputTarget(animator);
    // The target was already set to this animator above. The list must hold the output once,
    // whichever of the two calls put it there.
    animator->AddPlayableOutput(extra);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 1u);
    animator->Update(0.1f);
    ASSERT_TRUE(animator->IsBound());
    const std::vector<AnimationPlayableOutput*>& outputs = animator->GetBoundOutputs();
    ASSERT_EQ(outputs.size(), 2u);
    // The script's output came first in time, yet the animator's own output goes to the front when
    // it binds.
    EXPECT_EQ(outputs[0], animator->GetOutput());
    EXPECT_EQ(outputs[1], extra);
    // Adding an output that is already in the list changes nothing.
    animator->AddPlayableOutput(animator->GetOutput());
    EXPECT_EQ(animator->GetBoundOutputs().size(), 2u);
    EXPECT_EQ(animator->GetOutput()->GetSourcePlayable(), static_cast<Playable*>(animator->GetControllerPlayable()));
    // Clearing the target is enough to take the output off the animator's list.
    extra->SetOutputTarget(nullptr);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u);

    // The own output leaving takes the recording and the controller's link with it.
    animator->StartRecording(0);
    // The recorder modes these tests meet are 0 for off, 1 for playback and 2 for recording.
    ASSERT_EQ(animator->GetRecorderMode(), 2);
    ASSERT_EQ(controller->GetUserList().entries.size(), 1u);
    // One call sets off the whole chain checked below: the output list empties, the playable and
    // the recording go, and the controller no longer lists the animator as a user.
    animator->GetOutput()->SetOutputTarget(nullptr);
    EXPECT_TRUE(animator->GetBoundOutputs().empty());
    EXPECT_EQ(animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetRecorderMode(), 0);
    EXPECT_TRUE(controller->GetUserList().entries.empty());
    DestroyGraph(scripted->GetHandle());
    GetDirectorManager().ProcessCommands();
}

TEST_F(AnimatorTest, AGraphChangeRestoresTheDefaultsBeforeItRebinds)
{
    UseController();
    animator->Update(0.0f);
    // Moves the value away from its loaded -1, so that the restore can be seen.
    animator->Update(1.0f);
    ASSERT_NEAR(level->levelTime, 1.0f, 1e-5f);
    AnimatorControllerPlayable* own = animator->GetControllerPlayable();
    ASSERT_NE(own, nullptr);
    // The rebind reads the scene's values as defaults: they must be the
    // loaded ones, not the animated ones.
    own->SetTopologyDirty(true);
    // The dirty mark alone does not rebind; the output acts on it here, putting the defaults back
    // before it reads the scene.
    animator->GetOutput()->ApplyChanges();
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(level->levelTime, -1.0f);
    // The rebuilt bindings hold the loaded value as their default too.
    animator->Update(0.5f);
    // Writes the defaults captured by the last bind. Had that bind read the animated value, this
    // would leave 1 and not -1.
    animator->Rebind(true);
    EXPECT_EQ(level->levelTime, -1.0f);
}

TEST_F(AnimatorTest, CulledAnimatorsKeepTheirStateMachinesAndCatchUpWhenSeen)
{
    // Never reported visible so far, so the animator counts as unseen from the start.
    MeshRenderer* renderer = AnimatorTestProduce<MeshRenderer>();
    go->AppendComponentNoAwake(renderer);
    // Culling mode 1 with the renderer unseen: time runs, nothing is written.
    UseController();
    animator->SetCullingMode(1);
    animator->Update(0.5f);
    animator->Update(0.5f);
    EXPECT_TRUE(animator->IsBound());
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(level->levelTime, -1.0f);
    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(level->levelTime, -1.0f) << "a disabled animator waits for its next step";
    animator->Update(0.5f);
    // The two culled steps of 0.5 s were counted although nothing was written, and with this one
    // they make 1.5.
    EXPECT_NEAR(level->levelTime, 1.5f, 1e-6f);

    // Culling mode 2, enabled: becoming visible in a frame that moves time
    // brings it up to date at once; in a frame of no time it waits for its
    // next step.
    DirectorFrameValues& frame = GetDirectorManager().GetFrameValues();
    // The frame values are held by reference and shared, so a copy is kept to put back after each
    // change.
    const DirectorFrameValues saved = frame;
    renderer->BecameInvisible();
    animator->SetCullingMode(2);
    animator->SetEnabled(true);
    // The controller's time: its first culled step moves it to 2, and a
    // culled animator's later steps leave it there.
    const float expected = 2.0f;
    for (const float frameDelta : {0.0f, 0.1f})
    {
        SCOPED_TRACE(frameDelta);
        // The first pass ends with the renderer seen, so the second has to hide it again to start
        // from the same condition.
        if (animator->IsVisible())
            renderer->BecameInvisible();
        EXPECT_FALSE(animator->IsVisible());
        animator->Update(0.5f);
        // Still the value from before the culled step, which the case without frame time must
        // leave in place.
        const float culled = level->levelTime;
        frame.delta = frame.unscaledDelta = frameDelta;
        renderer->BecameVisible();
        // Restored as soon as the visibility call is over, so the made-up delta applies to that
        // call alone.
        frame = saved;
        if (frameDelta == 0.0f)
            EXPECT_EQ(level->levelTime, culled);
        else
            EXPECT_NEAR(level->levelTime, expected, 1e-6f) << "the step ran when the renderer was seen";
    }
    animator->SetEnabled(false);
    DestroySingleObject(renderer);
}

TEST_F(AnimatorTest, OutputsBlendByTheirWeight)
{
    UseController();
    animator->Update(0.0f);
    AnimationPlayableOutput* own = animator->GetOutput();
    ASSERT_NE(own, nullptr);
    struct Case
    {
        float weight;
        // The result is weight * 1 + (1 - weight) * -1: a weight of 0.5 gives 0 and one of 0.25
        // gives -0.5.
        float expected;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.0f}, {0.25f, -0.5f}, {0.0f, -1.0f}};
    for (const Case& k : cases)
    {
        own->SetWeight(k.weight);
        // A weight below 1 evaluates apart and blends over the scene's values
        // (-1 here); time moves 1 s, then back.
        animator->Update(1.0f);
        EXPECT_NEAR(level->levelTime, k.expected, 1e-5f) << k.weight;
        // Stepping back by the same amount lets each case measure at the clock time of 1 s again.
        animator->Update(-1.0f);
    }
}

TEST_F(AnimatorTest, ControllerChangesAndRebindsStartOver)
{
    UseController();
    animator->Update(1.0f);
    ASSERT_NEAR(level->levelTime, 1.0f, 1e-6f);
    EXPECT_EQ(controller->GetUserList().entries.size(), 1u) << "the animator uses the controller";

    // A changed controller drops the bindings and the controller's state.
    controller->NotifyUsers(kOnDidModifyAnimatorController);
    // The notification takes effect at once: bindings, playable and the entry in the controller's
    // user list are gone before the next step.
    EXPECT_FALSE(animator->IsBound());
    EXPECT_EQ(animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(controller->GetUserList().entries.size(), 0u);
    // The animator still has its controller assigned, so a step is enough to bind again and to
    // start from time 0.
    animator->Update(0.5f);
    EXPECT_NEAR(level->levelTime, 0.5f, 1e-6f) << "bound again, from the default state";

    // A rebind that writes defaults puts back the values the scene held at
    // the last bind (1, the value animated before the controller changed).
    animator->Rebind(true);
    EXPECT_EQ(level->levelTime, 1.0f);
    EXPECT_TRUE(animator->IsBound());
    // The rebind also returned the state machine to its start: the clock reads 0.25 and not 0.75.
    animator->Update(0.25f);
    EXPECT_NEAR(level->levelTime, 0.25f, 1e-6f);
}

TEST(AnimatorParameterCurves, ACurveOnAParameterDrivesIt)
{
    AnimationClip* clip = AnimatorTestProduce<AnimationClip>();
    clip->SetName("Lean");
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 2.0f)};
    // The value rises from 0 to 2 in 1 s, so slopes of 2 make it a straight line with the value at
    // twice the time.
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = 2.0f;
    AnimationCurve curve;
    curve.Assign(keys, 2);
    // A float curve on the Animator type whose property name is the name of a controller parameter
    // drives that parameter.
    clip->AddFloatCurve(curve, "", TypeOf<Animator>(), "Lean");
    clip->GetSettings().stopTime = 1.0f;
    clip->BuildRuntimeClip();
    AnimatorController* controller = AnimatorTestProduce<AnimatorController>();
    databuilder::ControllerDescription d;
    databuilder::ControllerParameter lean;
    lean.name = "Lean";
    d.parameters = {lean};
    databuilder::ControllerStateMachine sm;
    sm.name = "Base Layer";
    databuilder::ControllerState state;
    state.name = "Lean";
    state.clip = "Lean";
    sm.states = {state};
    sm.defaultState = "Lean";
    d.stateMachines = {sm};
    databuilder::ControllerLayer layer;
    layer.name = "Base Layer";
    layer.weight = 1.0f;
    d.layers = {layer};
    databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
    ASSERT_NE(compiled.constant, nullptr);
    controller->SetController(compiled.constant, 4096);
    PPtr<AnimationClip> ref;
    ref.m_InstanceID = clip->GetInstanceID();
    controller->GetAnimationClipsForWrite().push_back(ref);
    controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

    GameObject* go = AnimatorTestProduce<GameObject>();
    go->SetSelfActiveFromData(true);
    Transform* t = AnimatorTestProduce<Transform>();
    t->Reset();
    go->AppendComponentNoAwake(t);
    Animator* animator = AnimatorTestProduce<Animator>();
    animator->Reset();
    animator->SetEnabledFlagFromData(false);
    go->AppendComponentNoAwake(animator);
    t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    animator->SetRuntimeAnimatorController(controller);
    // On the line of slope 2 this step gives the parameter 0.25 * 2 = 0.5.
    animator->Update(0.25f);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    const uint32_t id = databuilder::ControllerNameID("Lean");
    float value = -1.0f;
    EXPECT_EQ(animator->GetControllerPlayable()->GetFloat(id, value), kParameterOK);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    // The curve owns the parameter, so a write from outside is refused with its own status.
    EXPECT_EQ(animator->GetControllerPlayable()->SetFloat(id, 9.0f), kParameterIsControlledByCurve);
    // The animator's own read of the curve's value in the last evaluation.
    struct Read
    {
        uint32_t id;
        int status;
        float value;
    } reads[] = {{id, kParameterOK, 0.5f}, {databuilder::ControllerNameID("Missing"), kParameterDoesNotExist, 0.0f}};
    for (const Read& r : reads)
    {
        // Set to a value that neither case expects, so a read that left it untouched would fail. A
        // missing parameter has to write 0.
        value = -1.0f;
        EXPECT_EQ(animator->GetFloat(int32_t(r.id), value, true), r.status) << r.id;
        EXPECT_NEAR(value, r.value, 1e-5f) << r.id;
    }
    // Same order as the fixture's teardown: components, game object, pending commands, then the
    // controller and its clip.
    DestroySingleObject(animator);
    DestroySingleObject(t);
    DestroySingleObject(go);
    GetDirectorManager().ProcessCommands();
    DestroySingleObject(controller);
    DestroySingleObject(clip);
}

TEST_F(AnimatorTest, UpdateModesChooseTheGraphsPhaseClockAndPhysicsMarks)
{
    UseController();
    struct Case
    {
        int mode;
        int phase;
        GraphUpdateMode clock;
        // Whether the animator's writes leave the physics bit set in the transform's change mask.
        // Only the mode that runs in the fixed update phase does.
        bool physicsMark;
    } cases[] = {{0, kAnimationPhaseBegin, kUpdateByScaledTime, false},
        {1, kAnimationPhaseFixedUpdate, kUpdateByScaledTime, true},
        {2, kAnimationPhaseBegin, kUpdateByUnscaledTime, false}};
    const uint64_t kPhysics = uint64_t(1) << 6;
    for (const Case& k : cases)
    {
        animator->SetUpdateMode(k.mode);
        // Makes sure that the animator has a graph and is bound in this mode before its settings
        // are read and the masks prepared.
        animator->Update(0.25f);
        PlayableGraph* graph = animator->GetGraph();
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetPhase(), k.phase) << k.mode;
        EXPECT_EQ(graph->GetUpdateMode(), k.clock) << k.mode;
        const TransformAccess access = transform->GetTransformAccess();
        // Change marks are kept per transform for interested systems, so interest is declared
        // first. The change mask is then cleared so that what is read below comes from the next
        // step alone.
        access.hierarchy->interest[access.index] |= kPhysics;
        access.hierarchy->changed[access.index] = 0;
        animator->Update(0.25f);
        // Shows that the animator did move the transform, so a missing mark in modes 0 and 2 is
        // not just a lack of motion.
        EXPECT_GT(transform->GetLocalPosition().x, 0.0f);
        EXPECT_EQ((access.hierarchy->changed[access.index] & kPhysics) != 0, k.physicsMark) << k.mode;
    }
}

TEST(AnimatorControls, StringToHashIsTheSignedCrc32)
{
    struct Case
    {
        const char* name;
        // "123456789" is the customary check input for CRC-32, with the result 0xCBF43926. That is
        // above the signed range, so the int32_t holds the same bits as a negative number. Null
        // and the empty string both give 0.
        int32_t hash;
    } cases[] = {{nullptr, 0}, {"", 0}, {"123456789", static_cast<int32_t>(0xCBF43926u)}, {"a", static_cast<int32_t>(0xE8B7BE43u)}};
    for (const Case& c : cases)
        EXPECT_EQ(Animator::StringToHash(c.name), c.hash) << (c.name ? c.name : "null");
}

TEST(AnimatorControls, StatusCodesSelectTheirTexts)
{
    EXPECT_EQ(Animator::ParameterErrorText(kParameterTypeMismatch, "Grounded"), "Parameter type 'Grounded' does not match.");
    // The overload for hashes prints the signed number, minus sign included, where the other
    // prints the name.
    EXPECT_EQ(Animator::ParameterErrorText(kParameterDoesNotExist, int32_t(-5)), "Parameter 'Hash -5' does not exist.");
    EXPECT_EQ(Animator::ParameterErrorText(kParameterIsControlledByCurve, "Lean"), "Parameter 'Lean' is controlled by a curve.");
    // A text belongs to a single exact code. Combined codes such as 2 | 4 are not taken apart and
    // give an empty text, like the codes that have none.
    for (int status : {0, 1, 8, 64, 2 | 4, 4 | 16})
        EXPECT_EQ(Animator::ParameterErrorText(status, "X"), "") << status;
}

TEST_F(AnimatorTest, ParameterSettersAnswerWithTheirStatus)
{
    const int32_t speed = Animator::StringToHash("Speed");
    const int32_t grounded = Animator::StringToHash("Grounded");
    // A non-zero start shows that a read without any output still writes 0 to it.
    float value = -1.0f;
    // No output yet: nothing is asked.
    EXPECT_EQ(animator->SetFloat(speed, 1.0f), 64);
    EXPECT_EQ(animator->GetFloat(speed, value), 64);
    EXPECT_EQ(value, 0.0f);
    UseController();
    // A step of no time is enough to bind and so to create the output and controller that the
    // calls below need.
    animator->Update(0.0f);
    ASSERT_FALSE(animator->GetBoundOutputs().empty());
    EXPECT_EQ(animator->SetFloat(speed, 2.5f), kParameterOK);
    EXPECT_EQ(animator->GetFloat(speed, value), kParameterOK);
    EXPECT_EQ(value, 2.5f);
    // "Grounded" is a bool: the hash is found, but the type does not fit a float.
    EXPECT_EQ(animator->SetFloat(grounded, 1.0f), kParameterTypeMismatch);
    EXPECT_EQ(animator->SetFloat(Animator::StringToHash("Missing"), 1.0f), kParameterDoesNotExist);
    EXPECT_EQ(animator->SetBool(grounded, true), kParameterOK);
    bool on = false;
    EXPECT_EQ(animator->GetBool(grounded, on), kParameterOK);
    EXPECT_TRUE(on);
    // Resetting is accepted on a bool as well and clears it, as the next read shows.
    EXPECT_EQ(animator->ResetTrigger(grounded), kParameterOK);
    EXPECT_EQ(animator->GetBool(grounded, on), kParameterOK);
    EXPECT_FALSE(on);
    EXPECT_EQ(animator->SetBool(speed, true), kParameterTypeMismatch);
    // A failed read leaves a neutral value.
    value = 7.0f;
    // The refused read replaces the 7 with 0 rather than leaving stale data behind.
    EXPECT_EQ(animator->GetFloat(grounded, value), kParameterTypeMismatch);
    EXPECT_EQ(value, 0.0f);
    // The refused writes and reads in between did not disturb the stored 2.5.
    EXPECT_EQ(animator->GetFloat(speed, value), kParameterOK);
    EXPECT_EQ(value, 2.5f);
    // No curve drives any parameter of this animator.
    EXPECT_EQ(animator->GetFloat(speed, value, true), kParameterControllerInvalid);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(AnimatorTest, LayersSpeedAndJumps)
{
    // Before there is a controller the queries answer with neutral results: no layers, index -1,
    // no transition and no state info.
    EXPECT_EQ(animator->GetLayerCount(), 0);
    EXPECT_EQ(animator->GetLayerIndex("Base Layer"), -1);
    EXPECT_FALSE(animator->IsInTransition(0));
    AnimationStateInfo info;
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, kCurrentStateInfo, info));
    UseController();
    animator->Update(0.0f);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetLayerCount(), 1);
    EXPECT_EQ(animator->GetLayerIndex("Base Layer"), 0);
    EXPECT_EQ(animator->GetLayerIndex("Upper Body"), -1);
    // A null name counts as not found, the same as an unknown one.
    EXPECT_EQ(animator->GetLayerIndex(nullptr), -1);
    EXPECT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.nameHash, static_cast<uint32_t>(Animator::StringToHash("Timeline")));

    // Negative speeds and NaN are both stored as 0. NaN compares false with every number, so a
    // test written as "less than zero" alone would let it through.
    for (float given : {-1.0f, 0.0f, std::nanf("")})
    {
        animator->SetSpeed(given);
        EXPECT_EQ(animator->GetSpeed(), 0.0f) << given;
    }
    animator->SetSpeed(2.0f);
    EXPECT_EQ(animator->GetSpeed(), 2.0f);
    // The animator passes its speed on to the controller playable, which holds it as a double.
    EXPECT_EQ(animator->GetControllerPlayable()->GetSpeed(), 2.0);

    const int32_t timeline = Animator::StringToHash("Timeline");
    // The jump is accepted with -1 in place of a layer index; the fixed-time variant below names
    // layer 0.
    EXPECT_TRUE(animator->GotoState(-1, timeline, 0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(animator->GotoStateInFixedTime(0, timeline, 1.0f, 0.0f, 0.0f));
    // Without a controller the same jump is turned down, and the parameter setter answers 64, as
    // it does before the first bind.
    animator->SetRuntimeAnimatorController(nullptr);
    EXPECT_FALSE(animator->GotoState(-1, timeline, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(animator->SetFloat(Animator::StringToHash("Speed"), 1.0f), 64);
}

namespace
{
// A frame whose game clock is stopped (time scale 0) while 0.5 s passed.
float AnimatorTestStoppedScale() { return 0.0f; }
float AnimatorTestStoppedDelta() { return 0.0f; }
float AnimatorTestHalfSecond() { return 0.5f; }
}  // namespace

TEST_F(AnimatorTest, UnscaledUpdateModeAdvancesWhileTheGameClockIsStopped)
{
    DirectorManager& director = GetDirectorManager();
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    DirectorManager::TimeSource stopped = saved;
    stopped.timeScale = &AnimatorTestStoppedScale;
    stopped.delta = &AnimatorTestStoppedDelta;
    // The one clock left running. The time scale, the scaled delta and the fixed delta all stand
    // still.
    stopped.unscaledDelta = &AnimatorTestHalfSecond;
    stopped.fixedDelta = &AnimatorTestStoppedDelta;
    director.SetTimeSource(stopped);
    struct Case
    {
        int mode;
        // Mode 0 must read 0 and not -1: the animator still steps and writes, but at time 0. Mode
        // 2 follows the unscaled clock to 0.5.
        float expected;
    } cases[] = {{0, 0.0f}, {2, 0.5f}};
    for (const Case& k : cases)
    {
        UseController();
        animator->SetUpdateMode(k.mode);
        animator->SetEnabled(true);
        ASSERT_NE(animator->GetGraph(), nullptr);
        // Tests run outside play mode: the graph is started by hand.
        animator->GetGraph()->Play();
        // Commands queued by enabling and playing are worked off before the frame's time is
        // sampled and the phases run.
        director.ProcessCommands();
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
        EXPECT_NEAR(level->levelTime, k.expected, 1e-6f) << k.mode;
        animator->SetEnabled(false);
        // Drops the controller and its state, so the next mode starts from time 0 on a fresh
        // graph.
        animator->SetRuntimeAnimatorController(nullptr);
        director.ProcessCommands();
    }
    director.SetTimeSource(saved);
}

TEST_F(AnimatorTest, SpeedScalesEveryStep)
{
    UseController();
    struct Case
    {
        float speed;
        float delta;
        // The steps add up across the cases: 2 * 0.5 = 1, then + 0.5 * 1 = 1.5, then + 0 at speed
        // 0, then + 1 * 0.25 = 1.75.
        float expected;
    } cases[] = {{2.0f, 0.5f, 1.0f}, {0.5f, 1.0f, 1.5f}, {0.0f, 1.0f, 1.5f}, {1.0f, 0.25f, 1.75f}};
    for (const Case& k : cases)
    {
        animator->SetSpeed(k.speed);
        animator->Update(k.delta);
        EXPECT_NEAR(level->levelTime, k.expected, 1e-5f) << k.speed;
    }
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectByTheClipsDeltaInItsOwnFrame)
{
    // The clip moves its root along x (eased: 0.171875 at 0.5 s, 0.625 at
    // 1 s) and holds its rotation at the identity.  The object stands at
    // (10, 0, 0) turned a quarter about y, so its own x is the world's -z.
    const Quaternionf quarter(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const float firstStep = 0.171875f;
    // The distance covered in the second step alone, 0.453125, which is what the motion record
    // holds after both steps.
    const float secondStep = 0.625f - firstStep;
    struct Case
    {
        const char* name;
        bool apply;
        bool scriptMoves;
        bool bodyTakesIt;
        // The final world position. Applied motion turns the clip's 0.625 along x into -0.625
        // along z and adds it to the start at (10, 0, 0); when not applied, the curve's own value
        // replaces the start.
        Vector3f after;
        Quaternionf turned;
    } cases[] = {
        {"not applied: the root follows its curves", false, false, false, Vector3f(0.625f, 0.0f, 0.0f), Quaternionf()},
        {"applied: the object moves by the delta", true, false, false, Vector3f(10.0f, 0.0f, -0.625f), quarter},
        {"a script's OnAnimatorMove takes the motion over", true, true, false, Vector3f(10.0f, 0.0f, 0.0f), quarter},
        {"a physics body that takes the built-in motion moves itself", true, false, true, Vector3f(10.0f, 0.0f, 0.0f), quarter},
    };
    for (const Case& c : cases)
    {
        // The extra components join the object before the controller is bound, so they hear both
        // of its steps.
        AnimatorTestMover* mover = c.scriptMoves ? AnimatorTestProduce<AnimatorTestMover>() : nullptr;
        AnimatorTestBody* body = c.bodyTakesIt ? AnimatorTestProduce<AnimatorTestBody>() : nullptr;
        if (mover != nullptr)
            go->AppendComponentNoAwake(mover);
        if (body != nullptr)
            go->AppendComponentNoAwake(body);
        // Each case starts from the same place, since the case before it may have moved the
        // object.
        transform->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
        transform->SetLocalRotation(quarter);
        UseController();
        animator->SetApplyRootMotion(c.apply);
        animator->Update(0.5f);
        animator->Update(0.5f);
        const Vector3f p = transform->GetPosition();
        EXPECT_NEAR(p.x, c.after.x, 1e-4f) << c.name;
        EXPECT_NEAR(p.y, c.after.y, 1e-4f) << c.name;
        EXPECT_NEAR(p.z, c.after.z, 1e-4f) << c.name;
        const Quaternionf r = transform->GetRotation();
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(Dot(r, c.turned)), 1.0f, 1e-5f) << c.name;
        // The step's motion is known to every handler, in world space: the
        // object's own x (turned back to the world's by the curve when the
        // motion is not applied).
        const AnimatorRootMotion& motion = animator->GetRootMotion();
        const Vector3f along = c.apply ? Vector3f(0.0f, 0.0f, -1.0f) : Vector3f(1.0f, 0.0f, 0.0f);
        EXPECT_NEAR(motion.deltaPosition.x, along.x * secondStep, 1e-4f) << c.name;
        EXPECT_NEAR(motion.deltaPosition.z, along.z * secondStep, 1e-4f) << c.name;
        // The step's displacement over its duration: 0.453125 / 0.5 = 0.90625 units a second.
        EXPECT_NEAR(motion.velocity.x, along.x * secondStep / 0.5f, 1e-3f) << c.name;
        EXPECT_NEAR(motion.velocity.z, along.z * secondStep / 0.5f, 1e-3f) << c.name;
        EXPECT_NEAR(motion.deltaRotation.w, 1.0f, 1e-6f) << c.name;
        if (mover != nullptr)
        {
            EXPECT_EQ(mover->moves, 2) << c.name << ": once per step";
        }
        if (body != nullptr)
        {
            EXPECT_EQ(body->builtins, 2) << c.name;
            EXPECT_NEAR(body->lastDelta.z, -secondStep, 1e-4f) << c.name;
        }
        EXPECT_NEAR(level->levelTime, 1.0f, 1e-5f) << c.name << ": the other curves play on";
        animator->SetRuntimeAnimatorController(nullptr);
        // Either pointer may be null, as no case uses both components. Each one is taken out of
        // the object's component list before it is destroyed.
        for (Zeruz::Component* extra : {static_cast<Zeruz::Component*>(mover), static_cast<Zeruz::Component*>(body)})
            if (extra != nullptr)
            {
                go->DropComponentEntry(size_t(go->FindComponentIndex(extra)));
                DestroySingleObject(extra);
            }
    }
}

namespace
{
// Counts how often a sweep of the change dispatch reports one given transform; it is passed
// through the callback's user pointer.
struct AnimatorTestChangeSweep
{
    const Transform* watched;
    int seen = 0;
    static void Found(void* user, unsigned, const TransformAccess* accesses, const uint64_t*, unsigned count)
    {
        AnimatorTestChangeSweep& s = *static_cast<AnimatorTestChangeSweep*>(user);
        // A transform is identified by its hierarchy together with its index there, so both have
        // to match; the index alone could belong to another hierarchy.
        const TransformAccess own = s.watched->GetTransformAccessUnchecked();
        for (unsigned i = 0; i < count; ++i)
            s.seen += accesses[i].hierarchy == own.hierarchy && accesses[i].index == own.index ? 1 : 0;
    }
};
}  // namespace

// The systems that follow transforms (the renderers above all) find what
// a step of the animator moved in their next sweep, every step, with no
// other write to the hierarchy in between.
TEST_F(AnimatorTest, EveryStepsPoseReachesTheSystemsFollowingTheTransforms)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    int system = dispatch.RegisterSystem("animated pose follower", 1u << kTransformChangePosition);
    ASSERT_GE(system, 0);
    // Sweeps select their system by a bit mask, while registration returns an index, which the
    // assertion above checks before it is used as a shift.
    const uint64_t bit = 1ull << system;
    // Without declared interest in this transform the system would have no changes recorded for
    // it.
    dispatch.SetSystemInterested(transform->GetTransformAccess(), system, true);
    UseController();
    AnimatorTestChangeSweep sweep{transform};
    float x = transform->GetLocalPosition().x;
    for (int step = 1; step <= 3; ++step)
    {
        // Cleared for each step, so that one report must come from each step rather than three in
        // total.
        sweep.seen = 0;
        animator->Update(0.5f);
        ASSERT_GT(transform->GetLocalPosition().x, x) << "the clip moves the object on, step " << step;
        x = transform->GetLocalPosition().x;
        // The sweep also takes the marks away, which is why the idle step at the end can be
        // expected to report none.
        dispatch.FindChangedTransforms(bit, &AnimatorTestChangeSweep::Found, &sweep, nullptr);
        EXPECT_EQ(sweep.seen, 1) << "step " << step;
    }
    // A step that moves nothing reports nothing.
    sweep.seen = 0;
    animator->Update(0.0f);
    dispatch.FindChangedTransforms(bit, &AnimatorTestChangeSweep::Found, &sweep, nullptr);
    EXPECT_EQ(sweep.seen, 0);
    // Interest is withdrawn before the system's index is given back.
    dispatch.SetSystemInterested(transform->GetTransformAccess(), system, false);
    dispatch.UnregisterSystem(system);
}

TEST_F(AnimatorTest, TheClipsLoopTimeLoopsTheTimeline)
{
    // The state's own loop flag is only reported; the clip's decides.
    for (bool clipLoops : {false, true})
    {
        clip->GetSettings().loopTime = clipLoops;
        clip->BuildRuntimeClip();
        // The clip was rebuilt with a new setting, so the controller is awakened again before it
        // is used, in order to play the rebuilt clip.
        controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        UseController();
        for (int i = 0; i < 10; ++i)
            animator->Update(0.5f);
        // Ten steps of 0.5 s make 5 s. A looping 4 s clip is then 1 s into its second round;
        // otherwise it holds its last value, 4.
        EXPECT_NEAR(level->levelTime, clipLoops ? 1.0f : 4.0f, 1e-4f) << clipLoops;
        animator->SetRuntimeAnimatorController(nullptr);
    }
}

TEST_F(AnimatorTest, CullingModeTwoHoldsTheSourcesWhileUnseen)
{
    MeshRenderer* renderer = AnimatorTestProduce<MeshRenderer>();
    go->AppendComponentNoAwake(renderer);
    // A global flag that this test needs on while it watches play states; it is turned off again
    // before the cleanup.
    SetIsWorldPlaying(true);
    UseController();
    animator->SetCullingMode(2);
    animator->SetEnabled(true);
    // The first step creates the controller playable whose play state is watched below.
    animator->Update(0.5f);
    AnimatorControllerPlayable* source = animator->GetControllerPlayable();
    ASSERT_NE(source, nullptr);
    renderer->BecameVisible();
    EXPECT_EQ(source->GetPlayState(), kPlayStatePlaying);
    renderer->BecameInvisible();
    EXPECT_EQ(source->GetPlayState(), kPlayStatePaused) << "unseen in mode 2: the source holds";
    // The animator remembers that the hold came from culling, which is what lets it tell this from
    // a pause made by someone else.
    EXPECT_TRUE(animator->AreOutputsPausedByCulling());
    renderer->BecameVisible();
    EXPECT_EQ(source->GetPlayState(), kPlayStatePlaying) << "seen again: it plays";
    EXPECT_FALSE(animator->AreOutputsPausedByCulling());

    // Mode 1 never holds them; a source paused by a script stays paused.
    animator->SetCullingMode(1);
    renderer->BecameInvisible();
    EXPECT_EQ(source->GetPlayState(), kPlayStatePlaying);
    // Paused while mode 1 is active, so culling had no part in it. Becoming visible in mode 2 must
    // therefore not resume it.
    PausePlayable(*source);
    animator->SetCullingMode(2);
    renderer->BecameVisible();
    EXPECT_EQ(source->GetPlayState(), kPlayStatePaused);

    SetIsWorldPlaying(false);
    animator->SetEnabled(false);
    // Taken out of the object's component list first, as the game object lives on until the
    // fixture's teardown.
    go->DropComponentEntry(size_t(go->FindComponentIndex(renderer)));
    DestroySingleObject(renderer);
}

TEST_F(AnimatorTest, WithoutAHierarchyTheSkeletonMovesTheExposedTransforms)
{
    // The avatar's skeleton: its root and a hand half a unit along x; the
    // clip raises the hand by 2 over 4 s (eased: 0.3125 after 1 s).
    Avatar* avatar = AnimatorTestProduce<Avatar>();
    std::vector<RigNode> nodes(2);
    nodes[0].name = "Root";
    nodes[1].name = "Hand";
    // Nodes refer to their parent by index, so the hand hangs under node 0, the root.
    nodes[1].parent = 0;
    nodes[1].position[0] = 0.5f;
    std::string error;
    ASSERT_TRUE(BuildGenericAvatar(*avatar, nodes, error)) << error;
    AnimationClip* raise = AnimatorTestProduce<AnimationClip>();
    // The name AnimatorTestController expects of its clip.
    raise->SetName("Timeline");
    raise->AddPositionCurve(AnimatorTestVectorCurve(Vector3f(0.5f, 0.0f, 0.0f), 4.0f, Vector3f(0.5f, 2.0f, 0.0f)), "Hand");
    raise->GetSettings().stopTime = 4.0f;
    raise->BuildRuntimeClip();
    AnimatorController* raising = AnimatorTestController(raise);

    // The exposed hand sits straight under the animator, elsewhere than
    // the skeleton says; a child the skeleton does not name stays put.
    auto child = [this](const char* name, Transform*& t) {
        GameObject* g = AnimatorTestProduce<GameObject>();
        g->SetName(name);
        g->SetSelfActiveFromData(true);
        t = AnimatorTestProduce<Transform>();
        t->Reset();
        g->AppendComponentNoAwake(t);
        t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        t->SetParent(transform);
        // Far from any position the skeleton gives, so a hand the animator failed to write would
        // be noticed at once.
        t->SetLocalPosition(Vector3f(3.0f, 3.0f, 3.0f));
        return g;
    };
    Transform* hand = nullptr;
    Transform* other = nullptr;
    GameObject* handObject = child("Hand", hand);
    GameObject* otherObject = child("Other", other);
    transform->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));

    // From here on the pose comes from the avatar's skeleton, and transforms directly under the
    // animator receive it by name.
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatar(avatar);
    animator->SetEnabledFlagFromData(false);
    animator->SetRuntimeAnimatorController(raising);
    animator->Update(1.0f);
    ASSERT_TRUE(animator->IsBound());
    const Vector3f local = hand->GetLocalPosition();
    EXPECT_NEAR(local.x, 0.5f, 1e-5f);
    EXPECT_NEAR(local.y, 0.3125f, 1e-4f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    EXPECT_NEAR(hand->GetPosition().x, 10.5f, 1e-4f) << "relative to the animator";
    EXPECT_EQ(other->GetLocalPosition(), Vector3f(3.0f, 3.0f, 3.0f));

    // Skinning reads the raised hand of this step, not the skeleton's rest pose.
    const int32_t bones[] = {1};
    alignas(16) Matrix4x4f skin[1];
    // The job is told to produce world-space matrices for skeleton node 1, the hand.
    SkinMatrixJobRecord record{.animator = animator, .boneIndices = bones, .boneCount = 1, .worldSpace = 1, .output = skin};
    AnimatorSkinMatrixJob(&record);
    // Column 3 holds the translation: the object's 10 plus the hand's 0.5 along x, and the raised
    // 0.3125 along y.
    EXPECT_NEAR(skin[0].Get(0, 3), 10.5f, 1e-4f);
    EXPECT_NEAR(skin[0].Get(1, 3), 0.3125f, 1e-4f);
    EXPECT_NEAR(skin[0].Get(2, 3), 0.0f, 1e-5f);

    // The avatar going away unbinds the animator: nothing is left pointing into it.
    DestroySingleObject(avatar);
    EXPECT_FALSE(animator->IsBound());
    EXPECT_EQ(animator->GetAvatar(), nullptr);
    // Stepping without an avatar must be harmless: the animator stays unbound and the hand keeps
    // its last pose.
    animator->Update(0.1f);
    EXPECT_NEAR(hand->GetLocalPosition().y, 0.3125f, 1e-4f) << "no skeleton left to move the hand";

    animator->SetRuntimeAnimatorController(nullptr);
    // Detached from the fixture's transform first, since that one is destroyed later, in the
    // teardown.
    for (Transform* t : {hand, other})
        t->SetParent(nullptr);
    // Each transform goes before its game object, and the controller before the clip it refers to.
    for (Object* o : std::vector<Object*>{hand, handObject, other, otherObject, raising, raise})
        DestroySingleObject(o);
}

// A clip's Euler-angle curves turn a child by the authored degrees, in the
// order the curve keeps, whatever curve follows them in the clip.
TEST_F(AnimatorTest, EulerAngleCurvesTurnTheirTransformByTheAuthoredDegrees)
{
    struct Case
    {
        const char* path;
        Vector3f degrees;
    } cases[] = {
        {"Leg", Vector3f(-20.0f, 0.0f, 0.0f)},
        {"Arm", Vector3f(10.0f, 40.0f, -30.0f)},
        {"Head", Vector3f(0.0f, 170.0f, 0.0f)},
    };
    AnimationClip* pose = AnimatorTestProduce<AnimationClip>();
    pose->SetName("Timeline");
    // The same angles at both ends hold the pose still, so it does not matter at what time it is
    // sampled.
    for (const Case& c : cases)
        pose->AddEulerCurve(AnimatorTestVectorCurve(c.degrees, 1.0f, c.degrees), c.path);
    // A position curve after the angles in the clip's output.
    const Vector3f lift(0.0f, 2.0f, 0.0f);
    // Placed on the leg as well, so one transform takes both an angle and a position from the
    // clip.
    pose->AddPositionCurve(AnimatorTestVectorCurve(lift, 1.0f, lift), "Leg");
    pose->GetSettings().stopTime = 1.0f;
    pose->BuildRuntimeClip();
    AnimatorController* posing = AnimatorTestController(pose);

    std::vector<Object*> made;
    std::vector<Transform*> children;
    for (const Case& c : cases)
    {
        GameObject* g = AnimatorTestProduce<GameObject>();
        g->SetName(c.path);
        g->SetSelfActiveFromData(true);
        Transform* t = AnimatorTestProduce<Transform>();
        t->Reset();
        g->AppendComponentNoAwake(t);
        t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        t->SetParent(transform);
        children.push_back(t);
        made.push_back(t);
        made.push_back(g);
    }
    animator->SetEnabledFlagFromData(false);
    animator->SetRuntimeAnimatorController(posing);
    animator->Update(0.5f);
    ASSERT_TRUE(animator->IsBound());
    const float toRadians = 0.017453292f;
    for (size_t i = 0; i < children.size(); ++i)
    {
        const Vector3f& d = cases[i].degrees;
        // The engine function takes radians. The ZXY order matters for the arm, the one case that
        // turns about more than one axis.
        const Quaternionf expected = EulerToQuaternion(Vector3f(d.x * toRadians, d.y * toRadians, d.z * toRadians), kRotationOrderZXY);
        const Quaternionf got = children[i]->GetLocalRotation();
        EXPECT_NEAR(std::fabs(Dot(got, expected)), 1.0f, 1e-4f) << cases[i].path;
    }
    // The leg's 20 degrees forward: its down axis leans by that much.
    const Quaternionf leg = children[0]->GetLocalRotation();
    // A rotation by an angle has w = cos(angle / 2), so the angle is twice the arc cosine. The
    // bound at 1 keeps a w that rounding has pushed just above 1 from giving NaN.
    const float angle = 2.0f * std::acos(std::fmin(1.0f, std::fabs(leg.w))) / toRadians;
    EXPECT_NEAR(angle, 20.0f, 0.01f);
    EXPECT_NEAR(children[0]->GetLocalPosition().y, 2.0f, 1e-5f);

    animator->SetRuntimeAnimatorController(nullptr);
    for (Transform* t : children)
        t->SetParent(nullptr);
    // Put at the end of the list, so the controller and then the clip are destroyed after the
    // transforms and objects.
    made.push_back(posing);
    made.push_back(pose);
    for (Object* o : made)
        DestroySingleObject(o);
}

TEST_F(AnimatorTest, AHumanoidsMusclesTurnItsBones)
{
    // The humanoid test rig, its bones as transforms under the animator in
    // their rest places.
    Avatar* avatar = AnimatorTestProduce<Avatar>();
    BuildHumanoidTestAvatar(*avatar);
    std::vector<Object*> made;
    const std::vector<Transform*> bones = MakeHumanBones(made);
    const int spine = 7;
    // Ties the index to the bone's name, so a change in the order of the human bones fails here
    // rather than as a puzzling angle.
    ASSERT_STREQ(HumanTrait::HumanBoneName(uint32_t(spine)), "Spine");
    // The spine's angle for muscle values 0, 1 and -0.5: none, a full
    // bend within the rig's 60 degree limit, half of it the other way.
    struct Case
    {
        float muscle;
        // This and the rotation are results. The loop fills them in, and the checks after it
        // compare the cases with each other.
        float angleDegrees = 0.0f;
        Quaternionf rotation;
    } cases[] = {{0.0f, 0.0f, Quaternionf()}, {1.0f, 0.0f, Quaternionf()}, {-0.5f, 0.0f, Quaternionf()}};
    for (Case& c : cases)
    {
        AnimationClip* bend = SpineBendClip(c.muscle);
        AnimatorController* bending = AnimatorTestController(bend);
        // The bones go back to their rest rotation before the next bind, so no bend is carried
        // over from the case before.
        for (Transform* t : bones)
            t->SetLocalRotation(Quaternionf());
        animator->SetAvatar(avatar);
        animator->SetEnabledFlagFromData(false);
        animator->SetRuntimeAnimatorController(bending);
        animator->Update(0.5f);
        ASSERT_TRUE(animator->IsBound()) << c.muscle;
        c.rotation = bones[size_t(spine)]->GetLocalRotation();
        c.angleDegrees = 2.0f * std::acos(std::fmin(1.0f, std::fabs(c.rotation.w))) * 57.29578f;
        // The bone stays in its place; only turns.
        EXPECT_NEAR(bones[size_t(spine)]->GetLocalPosition().y, 0.15f, 1e-4f) << c.muscle;
        // The controller and avatar are both released, so the next case binds anew and the objects
        // destroyed below are no longer in use.
        animator->SetRuntimeAnimatorController(nullptr);
        animator->SetAvatar(nullptr);
        DestroySingleObject(bending);
        DestroySingleObject(bend);
    }
    EXPECT_NEAR(cases[0].angleDegrees, 0.0f, 0.1f);
    EXPECT_GT(cases[1].angleDegrees, 45.0f);
    // Half a degree of slack above the rig's limit of 60.
    EXPECT_LE(cases[1].angleDegrees, 60.5f);
    EXPECT_NEAR(cases[2].angleDegrees, cases[1].angleDegrees * 0.5f, 0.5f);
    // Opposite muscle signs bend about the same axis in opposite senses.
    const Quaternionf& a = cases[1].rotation;
    const Quaternionf& b = cases[2].rotation;
    // The vector part of a quaternion points along its axis, so a negative dot product here means
    // turns in opposite senses.
    EXPECT_LT(a.x * b.x + a.y * b.y + a.z * b.z, 0.0f);
    // The fixture's transform outlives the bones, so they are detached from it before they are
    // destroyed.
    for (Transform* t : bones)
        t->SetParent(nullptr, Transform::kKeepLocal);
    for (Object* o : made)
        DestroySingleObject(o);
    DestroySingleObject(avatar);
}

TEST_F(AnimatorTest, TheSecondIKPassRewritesTheBonesAnIKScriptTurned)
{
    Avatar* avatar = AnimatorTestProduce<Avatar>();
    BuildHumanoidTestAvatar(*avatar);
    std::vector<Object*> made;
    const std::vector<Transform*> bones = MakeHumanBones(made);
    Transform* spine = bones[7];
    AnimationClip* bend = SpineBendClip(1.0f);
    AnimatorController* bending = AnimatorTestController(bend);
    AnimatorTestIKScript* script = AnimatorTestProduce<AnimatorTestIKScript>();
    go->AppendComponentNoAwake(script);
    script->bone = spine;
    // A quarter turn about x the muscle pose never takes (it bends within 60 degrees).
    script->turn = Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f);
    // One complete run from the rest pose: it binds, takes one step, reads the spine and releases
    // everything again. Both calls therefore differ only in whether the script touches the bone.
    auto step = [&](bool scriptTurns) {
        script->bone = scriptTurns ? spine : nullptr;
        // The record of layers is cleared for each run, so the later check sees the calls of the
        // second run alone.
        script->layers.clear();
        spine->SetLocalRotation(Quaternionf());
        animator->SetAvatar(avatar);
        animator->SetEnabledFlagFromData(false);
        animator->SetRuntimeAnimatorController(bending);
        animator->Update(0.5f);
        EXPECT_TRUE(animator->IsBound());
        const Quaternionf r = spine->GetLocalRotation();
        animator->SetRuntimeAnimatorController(nullptr);
        animator->SetAvatar(nullptr);
        return r;
    };
    // The pose the muscle gives the spine, with the script leaving it.
    const Quaternionf posed = step(false);
    // The dot product with the identity is the cosine of half the angle. Above 0.5 means a bend
    // under 120 degrees, and below 0.999 means more than about 5.
    EXPECT_GT(std::fabs(Dot(posed, Quaternionf())), 0.5f);
    EXPECT_LT(std::fabs(Dot(posed, Quaternionf())), 0.999f) << "the muscle bends the spine";
    // The script turns the spine in the base layer's IK pass; the pass's
    // end writes the pose over it again.
    const Quaternionf after = step(true);
    // Shows that the script was called, once and for layer 0, so the unchanged pose is not due to
    // a missing message.
    EXPECT_EQ(script->layers, std::vector<int>{0});
    // Without a clear difference between the two rotations the comparison below would prove
    // nothing.
    EXPECT_LT(std::fabs(Dot(script->turn, posed)), 0.99f) << "the script's turn differs from the pose";
    // The spine holds the muscle's pose, not the script's quarter turn.
    EXPECT_NEAR(std::fabs(Dot(after, posed)), 1.0f, 1e-5f);

    go->DropComponentEntry(size_t(go->FindComponentIndex(script)));
    DestroySingleObject(script);
    for (Transform* t : bones)
        t->SetParent(nullptr, Transform::kKeepLocal);
    for (Object* o : made)
        DestroySingleObject(o);
    for (Object* o : std::vector<Object*>{bending, bend, avatar})
        DestroySingleObject(o);
}

TEST_F(AnimatorTest, TheRecorderKeepsEachStepAndPlaysItBack)
{
    UseController();
    // A step before the recording, so that level time and recording time are offset from each
    // other.
    animator->Update(0.1f);
    // Five recorded steps of 0.1 s from level time 0.1: the recording's
    // time starts at its first frame, the state after its first step (0.2).
    // The object moves by its root motion; each frame keeps where it was.
    animator->SetApplyRootMotion(true);
    animator->StartRecording(0);
    std::vector<float> placed;
    for (int i = 0; i < 5; ++i)
    {
        animator->Update(0.1f);
        placed.push_back(transform->GetPosition().x);
    }
    ASSERT_NEAR(level->levelTime, 0.6f, 1e-5f);
    ASSERT_GT(placed[4], placed[0]);
    animator->StopRecording();
    EXPECT_EQ(animator->GetRecorder().GetFrames().size(), 5u);
    EXPECT_NEAR(animator->GetRecorderStartTime(), 0.0f, 1e-6f);
    // Five frames of 0.1 s lie four steps apart from first to last, hence 0.4 and not 0.5.
    EXPECT_NEAR(animator->GetRecorderStopTime(), 0.4f, 1e-5f);

    animator->StartPlayback();
    ASSERT_EQ(animator->GetRecorderMode(), 1);
    struct Case
    {
        float at;
        // The level time is 0.2 plus the playback time: 0.25 falls between two frames and gives
        // 0.45. A time of -1 lies before the recording and is held at its first frame, 0.2.
        float levelTime;
    } cases[] = {{0.25f, 0.45f}, {0.0f, 0.2f}, {0.4f, 0.6f}, {-1.0f, 0.2f}, {0.15f, 0.35f}};
    for (const Case& c : cases)
    {
        animator->SetPlaybackTime(c.at);
        // Setting the playback time does not write by itself here; a step of no time brings the
        // chosen moment into the scene.
        animator->Update(0.0f);
        EXPECT_NEAR(level->levelTime, c.levelTime, 1e-4f) << c.at;
    }
    // The played-back frame puts the object back where it was recorded.
    animator->SetPlaybackTime(0.0f);
    animator->Update(0.0f);
    EXPECT_NEAR(transform->GetPosition().x, placed[0], 1e-5f);
    animator->SetPlaybackTime(0.4f);
    animator->Update(0.0f);
    EXPECT_NEAR(transform->GetPosition().x, placed[4], 1e-5f);
    // Leaves playback at a level time of 0.35, the starting point for the checks that follow.
    animator->SetPlaybackTime(0.15f);
    animator->Update(0.0f);
    // Steps in playback do not move the state machines on their own.
    animator->Update(0.5f);
    EXPECT_NEAR(level->levelTime, 0.35f, 1e-4f);
    animator->StopPlayback();
    EXPECT_EQ(animator->GetRecorderMode(), 0);
    animator->Update(0.1f);
    // The live step of 0.1 s goes on from 0.35. The recording's end at 0.6 plays no part.
    EXPECT_NEAR(level->levelTime, 0.45f, 1e-4f) << "live again from the played-back state";

    // Without a recorder the speed never runs backwards; recording keeps it.
    animator->SetSpeed(-1.0f);
    EXPECT_EQ(animator->GetSpeed(), 0.0f);
    animator->StartRecording(3);
    animator->SetSpeed(-1.0f);
    // The same call that gave 0 above now keeps the negative value, because a recording is under
    // way.
    EXPECT_EQ(animator->GetSpeed(), -1.0f);
    EXPECT_TRUE(animator->IsInRecorderPlayback());
    animator->StopRecording();
    // Ending the recording takes the permission away again, and the stored negative speed becomes
    // 0.
    EXPECT_EQ(animator->GetSpeed(), 0.0f);
}

namespace
{
float AnimatorTestTenth() { return 0.1f; }
float AnimatorTestOne() { return 1.0f; }
}  // namespace

TEST_F(AnimatorTest, AKeptStateResumesUnderTheDirectorsSteps)
{
    DirectorManager& director = GetDirectorManager();
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    DirectorManager::TimeSource source = saved;
    source.timeScale = &AnimatorTestOne;
    source.delta = &AnimatorTestTenth;
    source.unscaledDelta = &AnimatorTestTenth;
    director.SetTimeSource(source);
    // Each pass is one frame: the clock is sampled first, then the animation's begin and end
    // phases run with that time.
    auto steps = [&director](int count) {
        for (int i = 0; i < count; ++i)
        {
            director.SampleTime();
            director.RunPhase(kAnimationPhaseBegin);
            director.RunPhase(kAnimationPhaseEnd);
        }
    };
    UseController();
    // Set before the first enabling. With the default left in doubt, the resume checked below
    // could not be relied on.
    animator->SetKeepAnimatorControllerStateOnDisable(true);
    animator->SetEnabled(true);
    ASSERT_NE(animator->GetGraph(), nullptr);
    animator->GetGraph()->Play();
    director.ProcessCommands();
    steps(4);
    const float before = level->levelTime;
    // Four frames offer 0.4 s in all; the lower bound leaves room for a frame that adds no time.
    ASSERT_GT(before, 0.25f);
    // Off and on again: the kept state goes on from where it was.
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    // Started by hand again after the animator was switched back on, as before the first run.
    animator->GetGraph()->Play();
    director.ProcessCommands();
    steps(4);
    // The earlier value is above 0.25, so this asks for more than 0.5. A state that had started
    // over could reach 0.4 at most in four frames.
    EXPECT_GT(level->levelTime, before + 0.25f);
    animator->SetEnabled(false);
    director.SetTimeSource(saved);
}
