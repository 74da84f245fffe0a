// Animator.SetFloat through the managed API (name hashed by the internal
// call, status combined over the controller playables) against the native
// setter by hash on the same animator.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
// Measures what it costs to set one float parameter by name through the managed wrapper and
// through the native Animator. Building AnimatorApiBenchWorld starts the engine and the scripting
// runtime, then creates a one-state controller with a Speed parameter and one animator that uses
// it. main publishes that world through g_AnimatorApiWorld before it runs the benchmarks, since
// both loops read the pointer without a check. The reporter keeps the times by benchmark name so
// that main can print their ratio.
struct AnimatorApiBenchWorld
{
    MonoManager* mono = nullptr;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    GameObject* go = nullptr;
    Animator* animator = nullptr;
    ZeruzEngine::Animator* script = nullptr;
    System::String* name = nullptr;

    // Runs in dependency order: class registration, object model, scripting runtime, then the
    // clip, the controller that refers to the clip and the animator that uses the controller.
    // Later stages use what the earlier ones set up, so a new step belongs after everything it
    // needs.
    AnimatorApiBenchWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        RegisterAnimatorControllerClass();
        RegisterAnimatorClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        BuildMuscleBindingTable();
        CreateFileSystem();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.AnimationModule.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // One entry per name in m_AssemblyNames, in the same order: the first three assemblies get
        // 2 and Game.dll gets 1. A name added to the list above needs an entry here too, and both
        // lists are filled before AwakeFromLoad.
        mono->m_AssemblyTypes = {2, 2, 2, 1};
        mono->AwakeFromLoad(0);

        clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName("Idle");
        KeyframeTpl<Vector3f> keys[2];
        keys[0].time = 0.0f;
        keys[1].time = 1.0f;
        keys[1].value = Vector3f(0, 0, 1);
        AnimationCurveVec3 curve;
        curve.Assign(keys, 2);
        clip->AddPositionCurve(curve, "");
        clip->GetSettings().startTime = 0.0f;
        clip->GetSettings().stopTime = 1.0f;
        // Comes after the curve and the settings are in place, so that the runtime clip is built
        // with both.
        clip->BuildRuntimeClip();

        controller = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        databuilder::ControllerDescription d;
        databuilder::ControllerParameter speed;
        speed.name = "Speed";
        d.parameters = {speed};
        databuilder::ControllerStateMachine sm;
        sm.name = "Base Layer";
        databuilder::ControllerState state;
        state.name = "Idle";
        state.clip = "Idle";
        sm.states = {state};
        // Has to spell the name of a state in sm.states, here the single one.
        sm.defaultState = "Idle";
        d.stateMachines = {sm};
        databuilder::ControllerLayer layer;
        layer.name = "Base Layer";
        layer.weight = 1.0f;
        d.layers = {layer};
        databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
        controller->SetController(compiled.constant, 4096);
        for (const auto& entry : compiled.tos)
            controller->GetTOS()[entry.first] = core::string(entry.second.c_str());
        PPtr<AnimationClip> ref;
        // The real clip is attached by instance ID; the name in state.clip belongs to the
        // description handed to the compiler.
        ref.m_InstanceID = clip->GetInstanceID();
        controller->GetAnimationClipsForWrite().push_back(ref);
        controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        go = CreateGameObjectWithComponents("Bench", {"Transform", "Animator"});
        animator = go->QueryComponent<Animator>();
        animator->SetEnabled(false);
        animator->SetRuntimeAnimatorController(controller);
        // A zero-length update with the controller already set, made here so that it stays outside
        // the timed loops.
        animator->Update(0.0f);
        script = rt::FromObject<ZeruzEngine::Animator>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(animator)));
        // Created once, so the managed loop reuses one string and times no string allocation. 5 is
        // the length of the text, which has to match the parameter name given to the controller.
        name = rt::NewString("Speed", 5);
    }
};

AnimatorApiBenchWorld* g_AnimatorApiWorld = nullptr;

// Wrapper and string exist before the loop starts, so an iteration costs the call itself, a few
// pointer reads and one addition.
void BM_AnimatorSetFloatManaged(benchmark::State& state)
{
    float v = 0.0f;
    for (auto _ : state)
    {
        g_AnimatorApiWorld->script->SetFloat(g_AnimatorApiWorld->name, v);
        v += 0.25f;
    }
}

void BM_AnimatorSetFloatNative(benchmark::State& state)
{
    float v = 0.0f;
    // The native call still hashes the name, as a script passing a name does.
    for (auto _ : state)
    {
        // DoNotOptimize consumes the result, so the compiler can't treat it as unused.
        benchmark::DoNotOptimize(g_AnimatorApiWorld->animator->SetFloat(Animator::StringToHash("Speed"), v));
        v += 0.25f;
    }
}

struct AnimatorApiBenchReporter : benchmark::ConsoleReporter
{
    std::map<std::string, double> times;
    // The library calls this with each finished group of runs. The times are stored first, then
    // the base class prints the usual table; a later run with the same name replaces the earlier
    // time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

BENCHMARK(BM_AnimatorSetFloatManaged);
BENCHMARK(BM_AnimatorSetFloatNative);

int main(int argc, char** argv)
{
    AnimatorApiBenchWorld world;
    g_AnimatorApiWorld = &world;
    benchmark::Initialize(&argc, argv);
    AnimatorApiBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] inserts 0 for a benchmark that did not run, for example one left out by a filter,
    // and the test below then skips the ratio instead of dividing by zero. Both times are in the
    // same default unit, so 60 managed against 20 native prints 3.00.
    const double managed = reporter.times["BM_AnimatorSetFloatManaged"], native = reporter.times["BM_AnimatorSetFloatNative"];
    if (managed > 0 && native > 0)
        std::printf("Animator.SetFloat managed / native %.2f\n", managed / native);
    return 0;
}
