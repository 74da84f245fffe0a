// The animator batch over 1,000 animators (two layers of eight states, 20
// bound transforms and 10 floats each) at 1, 2, 4 and 7 job workers, and one
// animator's step against sampling its curves and storing the values in a
// plain loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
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
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
// Times animator evaluation on a synthetic scene, both as a batch spread over job workers and as a
// single animator against a hand-written loop. AnimatorBenchWorld registers the classes once per
// process; each benchmark then builds its own AnimatorBenchScene, in which all animators share one
// clip and one controller. Curves reach their targets by name, so the bone names and the float
// names have to agree between the clip, the child objects and AnimatorBenchRig::Transfer. The
// reporter collects rates and times, from which main prints two ratios.
const int kAnimatorBenchBones = 20;
// Also the number of names listed in AnimatorBenchRig::Transfer; change the two together.
const int kAnimatorBenchFloats = 10;

// The target of the clip's float curves: a component with nothing but plain floats, which the
// curves address by the names that Transfer gives them.
class AnimatorBenchRig : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AnimatorBenchRig)
    ZERUZ_DECLARE_TRANSFER(AnimatorBenchRig)
public:
    explicit AnimatorBenchRig(MemLabelId label) : Zeruz::Component(label) {}
    float values[kAnimatorBenchFloats] = {};
};
}  // namespace

// Its address goes to RegisterObjectClass in AnimatorBenchWorld, which has to happen before the
// first rig is produced.
RuntimeTypeRecord AnimatorBenchRig::s_TypeRecord;

template<class TransferFunction>
void AnimatorBenchRig::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The array takes its size from the constant, so raising kAnimatorBenchFloats without adding
    // names would leave null pointers at the end, and the loop below would pass them on.
    static const char* const names[kAnimatorBenchFloats] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"};
    for (int i = 0; i < kAnimatorBenchFloats; ++i)
        transfer.Transfer(values[i], names[i]);
}
ZERUZ_IMPLEMENT_TRANSFER(AnimatorBenchRig)

namespace
{
template<class T>
T* AnimatorBenchProduce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Builds a curve that goes from a to b and back over one second. AnimatorBenchCurve(0, 1) is 0 at
// time 0, 1 at 0.5 and 0 again at 1, so it repeats without a jump.
AnimationCurve AnimatorBenchCurve(float a, float b)
{
    Keyframe keys[3] = {Keyframe(0.0f, a), Keyframe(0.5f, b), Keyframe(1.0f, a)};
    AnimationCurve curve;
    curve.Assign(keys, 3);
    return curve;
}

// Owns everything one benchmark animates. animators, rigs and bones are parallel: index i in each
// belongs to the same animated object.
struct AnimatorBenchScene
{
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<Object*> objects;
    std::vector<Animator*> animators;
    std::vector<AnimatorBenchRig*> rigs;
    std::vector<std::vector<Transform*>> bones;
    std::vector<AnimationCurve> boneCurves;  // x, y, z per bone
    std::vector<AnimationCurve> floatCurves;

    explicit AnimatorBenchScene(int count)
    {
        clip = AnimatorBenchProduce<AnimationClip>();
        for (int b = 0; b < kAnimatorBenchBones; ++b)
        {
            KeyframeTpl<Vector3f> keys[3];
            for (int k = 0; k < 3; ++k)
            {
                keys[k].time = 0.5f * float(k);
                // x holds the bone's index and y follows k % 2, so bone 3 keeps x = 3 while y goes
                // 0, 1, 0.
                keys[k].value = Vector3f(float(b), float(k % 2), 0.1f * float(k));
            }
            AnimationCurveVec3 curve;
            curve.Assign(keys, 3);
            // The path is the name of a child object. The constructor's last loop names the bones
            // with the same "b" plus index; if the two differed, the curve would have no bone to
            // drive.
            clip->AddPositionCurve(curve, ("b" + std::to_string(b)).c_str());
            boneCurves.push_back(AnimatorBenchCurve(float(b), float(b)));
            boneCurves.push_back(AnimatorBenchCurve(0.0f, 1.0f));
            boneCurves.push_back(AnimatorBenchCurve(0.0f, 0.1f));
        }
        for (int f = 0; f < kAnimatorBenchFloats; ++f)
        {
            const std::string name = "v" + std::to_string(f);
            floatCurves.push_back(AnimatorBenchCurve(0.0f, float(f)));
            // Passes the stored curve itself, so the plain loop later samples the same float
            // curves as the clip. The name has to match one that AnimatorBenchRig::Transfer uses.
            clip->AddFloatCurve(floatCurves.back(), "", TypeOf<AnimatorBenchRig>(), name.c_str());
        }
        clip->GetSettings().stopTime = 1.0f;
        clip->GetSettings().loopTime = true;
        clip->BuildRuntimeClip();

        controller = AnimatorBenchProduce<AnimatorController>();
        databuilder::ControllerDescription d;
        for (int layer = 0; layer < 2; ++layer)
        {
            databuilder::ControllerStateMachine sm;
            sm.name = layer == 0 ? "Base Layer" : "Upper";
            for (int s = 0; s < 8; ++s)
            {
                databuilder::ControllerState state;
                state.name = "S" + std::to_string(s);
                // All sixteen states name the same clip, and no transitions are described, so each
                // layer simply starts in S0.
                state.clip = "Clip";
                state.loop = true;
                sm.states.push_back(state);
            }
            sm.defaultState = "S0";
            d.stateMachines.push_back(sm);
            databuilder::ControllerLayer l;
            l.name = sm.name;
            // An index into d.stateMachines. Each pass adds one state machine and one layer, so
            // layer 1 refers to the machine at position 1, the one named Upper.
            l.stateMachine = uint32_t(layer);
            l.weight = layer == 0 ? 1.0f : 0.5f;
            d.layers.push_back(l);
        }
        databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
        controller->SetController(compiled.constant, 16384);
        // Adds one reference for each clip entry the compiler produced, so the two lists have
        // equal length; each reference points to the one shared clip.
        for (size_t i = 0; i < compiled.clips.size(); ++i)
        {
            PPtr<AnimationClip> ref;
            ref.m_InstanceID = clip->GetInstanceID();
            controller->GetAnimationClipsForWrite().push_back(ref);
        }
        controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        for (int i = 0; i < count; ++i)
        {
            GameObject* go = MakeObject("Animated");
            Transform* root = go->QueryComponent<Transform>();
            AnimatorBenchRig* rig = AnimatorBenchProduce<AnimatorBenchRig>();
            go->AppendComponentNoAwake(rig);
            Animator* a = AnimatorBenchProduce<Animator>();
            a->Reset();
            a->SetEnabledFlagFromData(false);
            go->AppendComponentNoAwake(a);
            objects.push_back(rig);
            objects.push_back(a);
            std::vector<Transform*> own;
            for (int b = 0; b < kAnimatorBenchBones; ++b)
            {
                Transform* t = MakeObject(("b" + std::to_string(b)).c_str())->QueryComponent<Transform>();
                t->SetParent(root);
                own.push_back(t);
            }
            // Set after the rig is attached and the bones are parented, so the targets named by
            // the curves already exist under the animator's object.
            a->SetRuntimeAnimatorController(controller);
            // Staggers the starting times so the animators don't all sample the same moment:
            // number 0 starts at 0 s, number 49 at 0.49 s and number 50 at 0 s again.
            a->Update(0.01f * float(i % 50));
            animators.push_back(a);
            rigs.push_back(rig);
            bones.push_back(own);
        }
    }
    // Makes an active object with a transform, which is appended before it is awakened. Both go
    // into objects, and callers fetch the transform back with QueryComponent.
    GameObject* MakeObject(const char* name)
    {
        GameObject* go = AnimatorBenchProduce<GameObject>();
        go->SetName(name);
        go->SetSelfActiveFromData(true);
        Transform* t = AnimatorBenchProduce<Transform>();
        t->Reset();
        go->AppendComponentNoAwake(t);
        t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        objects.push_back(t);
        objects.push_back(go);
        return go;
    }
    ~AnimatorBenchScene()
    {
        // Goes backwards so that each animator is destroyed before the rig that was added just
        // ahead of it.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if ((*it)->IsDerivedFromType(TypeOf<Zeruz::Component>()) && !(*it)->IsDerivedFromType(TypeOf<Transform>()))
                DestroySingleObject(*it);
        GetDirectorManager().ProcessCommands();
    }
    // Advances all animators by delta seconds. The graphs are prepared one after another on the
    // calling thread, and the collected outputs then go to BatchUpdate in one call, so the whole
    // list is there to be shared out among the workers.
    void Step(float delta)
    {
        std::vector<AnimationPlayableOutput*> outputs;
        outputs.reserve(animators.size());
        for (Animator* a : animators)
        {
            PlayableGraph* graph = a->GetGraph();
            graph->IncrementFrameNumber();
            graph->PrepareFrame(kEvaluateManual, 0, 0, 0, double(delta));
            graph->IncrementFrameNumber();
            outputs.push_back(a->GetOutput());
        }
        Animator::BatchUpdate(outputs, true, true, true);
    }
};

struct AnimatorBenchWorld
{
    AnimatorBenchWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        RegisterAnimatorClass();
        // Registered between the engine's own classes and InitializeObjectModel, like the rest,
        // with the factory and the object size needed to produce a rig.
        RegisterObjectClass(&AnimatorBenchRig::s_TypeRecord, {"AnimatorBenchRig", "", 910854, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AnimatorBenchRig>, sizeof(AnimatorBenchRig), "Bench");
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        BuildMuscleBindingTable();
    }
};

// The inner block makes the scene's destructor run before DestroyJobQueue, so the queue is still
// there while the animators are torn down.
void BM_AnimatorBatch(benchmark::State& state)
{
    CreateJobQueue("Job", "Worker", int(state.range(0)));
    {
        AnimatorBenchScene scene(1000);
        for (auto _ : state)
            scene.Step(1.0f / 60.0f);
        // One item is one animator step. The 1000 has to follow the scene's size, since the
        // reporter's rates come from this count.
        state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    }
    DestroyJobQueue();
}

void BM_AnimatorOneStep(benchmark::State& state)
{
    AnimatorBenchScene scene(1);
    for (auto _ : state)
        scene.animators[0]->Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(scene.rigs[0]->values[0]);
}

// The peer: the same curves sampled and the same values stored directly.
void BM_AnimatorOneStepPlainLoop(benchmark::State& state)
{
    // The scene is the same kind as in BM_AnimatorOneStep, but its animator is not stepped inside
    // the loop; the loop writes to the bones and the rig itself.
    AnimatorBenchScene scene(1);
    float t = 0.0f;
    std::vector<Transform*>& bones = scene.bones[0];
    AnimatorBenchRig& rig = *scene.rigs[0];
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        // Keeps the fraction of t, which repeats the one-second curves: t = 2.25 samples at 0.25.
        const float local = t - float(int(t));
        for (int b = 0; b < kAnimatorBenchBones; ++b)
        {
            const TransformAccess access = bones[size_t(b)]->GetTransformAccessUnchecked();
            // Writes go straight into the hierarchy's local translation, with no transform setter
            // in between, which keeps the peer down to sampling and storing.
            Vector3f& p = access.hierarchy->localTRS[access.index].t;
            // boneCurves holds three curves per bone, so bone 2 reads entries 6, 7 and 8.
            p.x = EvaluateCurveWithoutCache(scene.boneCurves[size_t(3 * b)], local);
            p.y = EvaluateCurveWithoutCache(scene.boneCurves[size_t(3 * b + 1)], local);
            p.z = EvaluateCurveWithoutCache(scene.boneCurves[size_t(3 * b + 2)], local);
        }
        for (int f = 0; f < kAnimatorBenchFloats; ++f)
            rig.values[f] = EvaluateCurveWithoutCache(scene.floatCurves[size_t(f)], local);
        benchmark::DoNotOptimize(rig.values[0]);
    }
}

// Keeps a time for each run, and a rate only where the benchmark reported items, which here means
// the batch. Stored values are replaced when a name comes up again.
class AnimatorBenchReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> times;
};
}  // namespace

// Each Arg arrives as state.range(0), the worker count. UseRealTime bases the rate on elapsed
// time, as CPU time is by default that of the main thread and would miss the workers. It also adds
// the /real_time suffix that main looks up.
BENCHMARK(BM_AnimatorBatch)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatorOneStep);
BENCHMARK(BM_AnimatorOneStepPlainLoop);

int main(int argc, char** argv)
{
    AnimatorBenchWorld world;
    benchmark::Initialize(&argc, argv);
    AnimatorBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys are full benchmark names, argument and suffix included. A missing one reads as 0
    // and its line is not printed. These are rates, so higher is faster: 30000 over 10000 prints
    // 3.00.
    const double one = reporter.rates["BM_AnimatorBatch/1/real_time"], four = reporter.rates["BM_AnimatorBatch/4/real_time"];
    if (one > 0 && four > 0)
        std::printf("Animator batch: 4 workers / 1 worker %.2f\n", four / one);
    // These are times, so here a ratio above 1 means that the animator's step takes longer than
    // the plain loop.
    const double step = reporter.times["BM_AnimatorOneStep"], plain = reporter.times["BM_AnimatorOneStepPlainLoop"];
    if (step > 0 && plain > 0)
        std::printf("One animator's step / plain loop %.2f\n", step / plain);
    benchmark::Shutdown();
    return 0;
}
