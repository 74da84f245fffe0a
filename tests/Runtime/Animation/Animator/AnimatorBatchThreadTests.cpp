/*
 * Builds a thousand animators on generated assets, steps them through Animator::BatchUpdate, and
 * checks that the number of job workers does not change a single bit of the result. A scene object
 * makes one clip, one controller and the game objects, and its Step prepares each bound graph
 * before handing the outputs to one batch and reading the props and transforms back. The job queue
 * has to exist before a scene is built and outlive it, so the scenes sit in inner blocks. A second
 * test schedules slow jobs on the animators' fences and checks that stepping and clearing wait for
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
class AnimatorBatchProp : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AnimatorBatchProp)
    ZERUZ_DECLARE_TRANSFER(AnimatorBatchProp)
public:
    explicit AnimatorBatchProp(MemLabelId label) : Zeruz::Component(label) {}
    float glow = 0.0f;
};
}  // namespace

RuntimeTypeRecord AnimatorBatchProp::s_TypeRecord;

template<class TransferFunction>
void AnimatorBatchProp::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The name given here is the attribute that the scene's float curve is bound to, so the two
    // strings have to stay the same.
    transfer.Transfer(glow, "glow");
}
ZERUZ_IMPLEMENT_TRANSFER(AnimatorBatchProp)

namespace
{
class AnimatorBatchEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        RegisterAnimatorClass();
        // The test's own component is registered after the core types, since it names Component as
        // its base, and before InitializeObjectModel runs.
        RegisterObjectClass(&AnimatorBatchProp::s_TypeRecord, {"AnimatorBatchProp", "", 910853, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AnimatorBatchProp>, sizeof(AnimatorBatchProp), "Test");
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        BuildMuscleBindingTable();
    }
    void TearDown() override
    {
        // Runs SetUp backwards: the muscle table, built last, goes first, while the object model
        // is still up.
        ReleaseMuscleBindingTable();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Runs during static initialization, before any test starts. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may do so.
[[maybe_unused]] testing::Environment* const s_AnimatorBatchEnvironment = testing::AddGlobalTestEnvironment(new AnimatorBatchEnvironment);

template<class T>
T* AnimatorBatchProduce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

AnimationCurve AnimatorBatchRamp(float from, float to, float length)
{
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(length, to)};
    // Giving every tangent the slope of the chord makes the curve a straight line: 0 to 1 over 2 s
    // gives 0.5 everywhere. The length must not be zero.
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = (to - from) / length;
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}

// Props that bob and glow, stepped by batches.
struct AnimatorBatchScene
{
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> objects;
    std::vector<Animator*> animators;
    std::vector<AnimatorBatchProp*> props;
    std::vector<Transform*> transforms;

    explicit AnimatorBatchScene(int count)
    {
        clip = AnimatorBatchProduce<AnimationClip>();
        clip->AddFloatCurve(AnimatorBatchRamp(0.0f, 1.0f, 2.0f), "", TypeOf<AnimatorBatchProp>(), "glow");
        KeyframeTpl<Vector3f> keys[3];
        for (int i = 0; i < 3; ++i)
        {
            keys[i].time = float(i);
            // The keys are (0, 0, 0) at 0 s, (0, 1, 0.5) at 1 s and (0, 0, 1) at 2 s, so y goes up
            // and down while z only grows within a loop.
            keys[i].value = Vector3f(0.0f, float(i % 2), float(i) * 0.5f);
        }
        AnimationCurveVec3 bob;
        bob.Assign(keys, 3);
        clip->AddPositionCurve(bob, "");
        clip->GetSettings().stopTime = 2.0f;
        clip->GetSettings().loopTime = true;
        clip->BuildRuntimeClip();

        controller = AnimatorBatchProduce<AnimatorController>();
        databuilder::ControllerDescription d;
        databuilder::ControllerStateMachine sm;
        sm.name = "Base Layer";
        databuilder::ControllerState state;
        state.name = "Bob";
        state.clip = "Bob";
        state.loop = true;
        sm.states = {state};
        sm.defaultState = "Bob";
        d.stateMachines = {sm};
        databuilder::ControllerLayer layer;
        layer.name = "Base Layer";
        layer.weight = 1.0f;
        d.layers = {layer};
        databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
        controller->SetController(compiled.constant, 4096);
        PPtr<AnimationClip> ref;
        ref.m_InstanceID = clip->GetInstanceID();
        controller->GetAnimationClipsForWrite().push_back(ref);
        controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        for (int i = 0; i < count; ++i)
        {
            GameObject* go = AnimatorBatchProduce<GameObject>();
            go->SetName("Prop");
            go->SetSelfActiveFromData(true);
            Transform* t = AnimatorBatchProduce<Transform>();
            t->Reset();
            go->AppendComponentNoAwake(t);
            AnimatorBatchProp* prop = AnimatorBatchProduce<AnimatorBatchProp>();
            go->AppendComponentNoAwake(prop);
            Animator* a = AnimatorBatchProduce<Animator>();
            a->Reset();
            // The flag is cleared in the data and the animator is never awakened here; the tests
            // move it themselves through Update and Step.
            a->SetEnabledFlagFromData(false);
            go->AppendComponentNoAwake(a);
            t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            a->SetRuntimeAnimatorController(controller);
            objects.push_back(go);
            transforms.push_back(t);
            props.push_back(prop);
            animators.push_back(a);
        }
    }
    ~AnimatorBatchScene()
    {
        for (size_t i = 0; i < objects.size(); ++i)
        {
            // Components go before their game object, and the animators before the controller and
            // clip they play. The director's commands are processed in between, while those two
            // assets still exist.
            DestroySingleObject(animators[i]);
            DestroySingleObject(props[i]);
            DestroySingleObject(transforms[i]);
            DestroySingleObject(objects[i]);
        }
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(controller);
        DestroySingleObject(clip);
    }
    // One step of every animator in one batch; the values it left.
    std::vector<float> Step(float delta)
    {
        std::vector<AnimationPlayableOutput*> outputs;
        for (Animator* a : animators)
        {
            // An animator that cannot bind is left out of the batch but still adds its four values
            // below, so the result always has the same length.
            if (!a->EnsureBound())
                continue;
            PlayableGraph* graph = a->GetGraph();
            graph->IncrementFrameNumber();
            graph->PrepareFrame(kEvaluateManual, 0, 0, 0, double(delta));
            graph->IncrementFrameNumber();
            outputs.push_back(a->GetOutput());
        }
        Animator::BatchUpdate(outputs, true, true, true);
        std::vector<float> out;
        for (size_t i = 0; i < animators.size(); ++i)
        {
            const Vector3f p = transforms[i]->GetLocalPosition();
            // Four floats per animator: glow, x, y, z. Over several frames of 1000 animators, a
            // value is at frame * 4000 + animator * 4 + component.
            out.insert(out.end(), {props[i]->glow, p.x, p.y, p.z});
        }
        return out;
    }
};

std::vector<float> AnimatorBatchRun(int workers)
{
    CreateJobQueue("Job", "Worker", workers);
    std::vector<float> all;
    {
        // The start offsets run from 0 to 999 * 0.002 = 1.998 s, which spreads the props over
        // nearly the whole 2 s loop. The block destroys the scene before the job queue goes.
        AnimatorBatchScene scene(1000);
        // Each prop starts at its own point of the loop.
        for (size_t i = 0; i < scene.animators.size(); ++i)
            scene.animators[i]->Update(0.002f * float(i));
        for (int frame = 0; frame < 20; ++frame)
        {
            const std::vector<float> values = scene.Step(1.0f / 30.0f);
            all.insert(all.end(), values.begin(), values.end());
        }
    }
    DestroyJobQueue();
    return all;
}
}  // namespace

TEST(AnimatorBatchThreads, OneAndManyWorkersGiveTheSameBits)
{
    const std::vector<float> one = AnimatorBatchRun(1);
    const std::vector<float> many = AnimatorBatchRun(4);
    ASSERT_EQ(one.size(), many.size());
    // Pins the length to 80000, so two equally short or empty runs cannot pass as a match.
    ASSERT_EQ(one.size(), size_t(20 * 1000 * 4));
    // Compares bytes, not numbers: even 0.0 against -0.0 would fail, which a float comparison
    // would let through.
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0);
    // The props moved, each at its own pace.
    const size_t last = one.size() - 4000;
    // Index 76000 is the first animator's glow in the last frame. Having started at offset 0 it
    // has played about 0.67 s of the 2 s ramp, so its glow is near 0.33.
    EXPECT_GT(one[last], 0.0f);
    EXPECT_NE(one[last], one[last + 4 * 999]);
    // Offset 2 within an animator's four values is y, the bobbing axis.
    EXPECT_NE(one[last + 2], 0.0f) << "the transforms were written";
}

namespace
{
// A job that reads an animator's data for a while (as a skin-matrix job).
struct AnimatorFenceReader
{
    // Atomic because a worker sets it while the test's thread reads it.
    std::atomic<bool> done{false};
    static void Run(void* user)
    {
        // The sleep keeps the job running long enough that a step which did not wait would most
        // likely reach the check with done still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        static_cast<AnimatorFenceReader*>(user)->done.store(true);
    }
};
}  // namespace

TEST(AnimatorBatchThreads, StepsAndClearsWaitForTheAnimatorsJobFence)
{
    CreateJobQueue("Job", "Worker", 2);
    {
        AnimatorBatchScene scene(2);
        scene.Step(0.1f);
        // The batch waits for the job before it touches the animator.
        AnimatorFenceReader reader;
        // The reader is on the stack and the job writes to it, so the job has to be finished
        // before this block ends.
        ScheduleJob(GetAnimatorJobFence(*scene.animators[0]), &AnimatorFenceReader::Run, &reader);
        scene.Step(0.1f);
        EXPECT_TRUE(reader.done.load());
        // The step not only waits for the fence, it also leaves it empty.
        EXPECT_TRUE(scene.animators[0]->GetJobFence().IsNull());
        // So does freeing its data.
        AnimatorFenceReader second;
        ScheduleJob(GetAnimatorJobFence(*scene.animators[1]), &AnimatorFenceReader::Run, &second);
        scene.animators[1]->ClearObject();
        EXPECT_TRUE(second.done.load());
        EXPECT_FALSE(scene.animators[1]->IsBound());
    }
    DestroyJobQueue();
}
