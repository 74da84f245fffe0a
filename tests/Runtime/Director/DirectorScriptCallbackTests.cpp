// The director's cache of managed playable classes' script callbacks, with
// the managed runtime and domain up.
#include <gtest/gtest.h>

#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

namespace callbackfixture
{
// The three classes cover the cases of the lookup: a callback of its own, one inherited from a
// base beside one of its own, and a method that is no playable callback.
struct OnlyCreate : System::Object
{
    void OnPlayableCreate() {}
    ZERUZ_CLASS(OnlyCreate, System::Object, "Game.dll", "Game", "OnlyCreate") { b.Method<&OnlyCreate::OnPlayableCreate>("OnPlayableCreate"); }
};
struct InheritsCreate : OnlyCreate
{
    void PrepareFrame() {}
    ZERUZ_CLASS(InheritsCreate, OnlyCreate, "Game.dll", "Game", "InheritsCreate") { b.Method<&InheritsCreate::PrepareFrame>("PrepareFrame"); }
};
struct NoCallbacks : System::Object
{
    void Update() {}
    ZERUZ_CLASS(NoCallbacks, System::Object, "Game.dll", "Game", "NoCallbacks") { b.Method<&NoCallbacks::Update>("Update"); }
};
}  // namespace callbackfixture
ZERUZ_REGISTER(callbackfixture::OnlyCreate)
ZERUZ_REGISTER(callbackfixture::InheritsCreate)
ZERUZ_REGISTER(callbackfixture::NoCallbacks)

namespace
{
using namespace callbackfixture;

TEST(DirectorScriptCallbacks, TableEntriesPerClass)
{
    DirectorManager& director = GetDirectorManager();
    // Starting from an empty cache keeps entries made by earlier tests out of the checks.
    director.ClearScriptCallbackCache();
    const int16_t onlyCreate = director.LookupScriptCallbacks(rt::ClassOf<OnlyCreate>());
    ASSERT_GT(onlyCreate, 0) << "a class with only OnPlayableCreate still counts";
    // The two lowest bits of an index hold the cache's generation, which ties the index to the
    // cache contents it was made from.
    EXPECT_EQ(onlyCreate & 3, static_cast<int16_t>(director.GetGeneration()));
    const ScriptCallbackTable& table = director.GetScriptCallbacks(onlyCreate);
    // The table must be filled at exactly one place: the entry for OnPlayableCreate is set and
    // every other is null.
    for (int i = 0; i < kScriptCallbackCount; ++i)
        EXPECT_EQ(table.methods[i] != nullptr, i == kScriptOnPlayableCreate) << kScriptCallbackNames[i];
    // A second lookup of the same class answers the cached index and does not add another entry.
    EXPECT_EQ(director.LookupScriptCallbacks(rt::ClassOf<OnlyCreate>()), onlyCreate);

    const int16_t inherits = director.LookupScriptCallbacks(rt::ClassOf<InheritsCreate>());
    ASSERT_GT(inherits, 0);
    EXPECT_NE(inherits, onlyCreate);
    EXPECT_NE(director.GetScriptCallbacks(inherits).methods[kScriptOnPlayableCreate], nullptr) << "found in a base";
    EXPECT_NE(director.GetScriptCallbacks(inherits).methods[kScriptPrepareFrame], nullptr);

    // A class without callbacks gets -1. That value may be passed straight to GetScriptCallbacks,
    // which answers an entry with no methods, so callers need no check of their own.
    EXPECT_EQ(director.LookupScriptCallbacks(rt::ClassOf<NoCallbacks>()), -1);
    EXPECT_EQ(director.GetScriptCallbacks(-1).methods[kScriptOnPlayableCreate], nullptr);

    // After the cache is cleared, old indices resolve to the empty entry.
    director.ClearScriptCallbackCache();
    for (int i = 0; i < kScriptCallbackCount; ++i)
        EXPECT_EQ(director.GetScriptCallbacks(onlyCreate).methods[i], nullptr);
    // The class can be looked up again after a clear, and gets a valid index once more.
    EXPECT_GT(director.LookupScriptCallbacks(rt::ClassOf<OnlyCreate>()), 0);
}

// A graph on the scaled clock, 0.1 s a frame, whose output plays root.
PlayableGraph* ScaledGraphWithRoot(const char* name, directortest::RecordingPlayable*& root)
{
    directortest::UseFixedDelta(0.1f);
    PlayableGraph* graph = CreateGraph(name);
    graph->SetUpdateMode(kUpdateByScaledTime);
    // The root comes back through the reference parameter. The graph is not playing yet: callers
    // add their own playables first, then call Play and ProcessCommands.
    root = directortest::AddPlayable(*graph);
    directortest::AddOutput(*graph, root);
    return graph;
}

// Records what the playable hands its evaluator and when it goes.
struct EvaluatorLog
{
    int evaluations = 0;
    void* object = nullptr;
    // A start value of -1 tells "not evaluated" apart from an evaluation at time 0.
    float time = -1.0f;
    bool deleted = false;
    int moduleDeletes = 0;
};
// The log is global because it has to outlive the evaluator, whose deletion is checked after the
// object is gone.
EvaluatorLog g_EvaluatorLog;

class RecordingEvaluator : public IAnimatedPropertyEvaluator
{
public:
    ~RecordingEvaluator() override { g_EvaluatorLog.deleted = true; }
    void Evaluate(void* objectData, float time) override
    {
        ++g_EvaluatorLog.evaluations;
        g_EvaluatorLog.object = objectData;
        g_EvaluatorLog.time = time;
    }
};

class CountingAnimationModule : public IAnimation
{
public:
    void RegisterCustomBinding(const RuntimeTypeRecord*, int, IAnimationBinding*) override {}
    void DestroyModuleObject(IAnimatedPropertyEvaluator** object) override
    {
        // The call is counted and then passed on to the base, so the evaluator is still really
        // deleted.
        ++g_EvaluatorLog.moduleDeletes;
        IAnimation::DestroyModuleObject(object);
    }
};

TEST(DirectorScriptCallbacks, AScriptedPlayablesEvaluatorDrivesItsObjectBeforePrepareFrameAndDiesWithIt)
{
    struct Case
    {
        const char* name;
        bool withModule;
        // Both cases must delete the evaluator. With a module the deletion goes through it once;
        // without one the count stays at 0 and the playable has to manage alone.
        int moduleDeletes;
    } cases[] = {{"through the module", true, 1}, {"without the module", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_EvaluatorLog = EvaluatorLog();
        CountingAnimationModule module;
        IAnimation* previous = GetAnimationInterface();
        SetAnimationInterface(c.withModule ? &module : nullptr);
        directortest::RecordingPlayable* root = nullptr;
        PlayableGraph* graph = ScaledGraphWithRoot("evaluated", root);
        Playable* scripted = ZERUZ_NEW(Playable, kMemDirector, rt::ClassOf<InheritsCreate>(), nullptr, 0);
        // Ownership forms a chain: the graph takes the playable and the playable takes the
        // evaluator, so destroying the graph ends all three.
        scripted->SetAnimatedPropertyEvaluator(new RecordingEvaluator());
        graph->AddPlayable(scripted);
        ASSERT_TRUE(Connect(scripted, 0, root, -1));
        graph->Play();
        GetDirectorManager().ProcessCommands();
        directortest::Frame();
        directortest::Frame();
        // One evaluation a frame is expected, and the second sees 0.2 s, the sum of two steps of
        // 0.1 s. Evaluating before the advance would give 0.1.
        EXPECT_EQ(g_EvaluatorLog.evaluations, 2);
        EXPECT_EQ(g_EvaluatorLog.object, static_cast<void*>(scripted->GetManagedObject()));
        EXPECT_NEAR(g_EvaluatorLog.time, scripted->GetTime(), 1e-6) << "the time after the advance";
        EXPECT_NEAR(g_EvaluatorLog.time, 0.2f, 1e-5f);
        EXPECT_FALSE(g_EvaluatorLog.deleted);
        directortest::DestroyNow(graph);
        EXPECT_TRUE(g_EvaluatorLog.deleted);
        EXPECT_EQ(g_EvaluatorLog.moduleDeletes, c.moduleDeletes);
        // The interface is put back before the local module leaves scope, or it would point at a
        // destroyed object.
        SetAnimationInterface(previous);
    }
}

TEST(DirectorScriptCallbacks, AScriptedPlayableTakesItsGraphOffTheJobs)
{
    directortest::RecordingPlayable* root = nullptr;
    PlayableGraph* graph = ScaledGraphWithRoot("scripted", root);
    Playable* scripted = ZERUZ_NEW(Playable, kMemDirector, rt::ClassOf<InheritsCreate>(), nullptr, 0);
    EXPECT_NE(scripted->GetManagedObject(), nullptr);
    // A playable with a managed object cannot be evaluated on a worker, and adding it is enough to
    // take that permission from the whole graph.
    EXPECT_FALSE(scripted->CanEvaluateInJob());
    EXPECT_EQ(scripted->GetPlayableType(), rt::ClassOf<InheritsCreate>());
    graph->AddPlayable(scripted);
    EXPECT_FALSE(graph->IsJobSafe());
    EXPECT_ANY_THROW(scripted->SetInputCount(-1)) << "raised to the calling script";
    EXPECT_ANY_THROW(scripted->SetOutputCount(-1));
    // The refused count has changed nothing: the playable still has its one output.
    EXPECT_EQ(scripted->GetOutputCount(), 1);
    ASSERT_TRUE(Connect(scripted, 0, root, -1));
    graph->Play();
    GetDirectorManager().ProcessCommands();
    EXPECT_TRUE(GetDirectorManager().GetJobGraphs(2).empty());
    // The exact count relies on earlier tests having destroyed their graphs.
    ASSERT_EQ(GetDirectorManager().GetMainGraphs(2).size(), 1u);
    directortest::Frame();
    EXPECT_NEAR(scripted->GetTime(), 0.1, 1e-6);

    // The handle is taken while the playable lives; after the graph is destroyed, the handle is
    // all that may still be used.
    const HPlayable handle = scripted->GetHandle();
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(GetPlayableTypeOfHandle(handle, &exception), ScriptingClassGetTypeObject(rt::ClassOf<InheritsCreate>()));
    EXPECT_EQ(exception, nullptr);
    // The failure comes back through the out-parameter and is not thrown, unlike in the internal
    // calls below.
    EXPECT_FALSE(IsValidNonNullHandle(HPlayable(), &exception));
    ASSERT_NE(exception, nullptr);
    // The playable handle's internal calls, as scripts reach them.
    RegisterAllInternalCalls();
    // The lookup gives an untyped pointer, so these signatures must match the registered functions
    // exactly. Handles are passed by address.
    typedef bool (*IsValidCall)(HPlayable*);
    typedef ScriptingObjectPtr (*TypeCall)(HPlayable*);
    auto isValid = reinterpret_cast<IsValidCall>(const_cast<void*>(RuntimeLookupInternalCall("ZeruzEngine.Playables.PlayableHandle::IsValid_Injected")));
    auto typeOf = reinterpret_cast<TypeCall>(const_cast<void*>(RuntimeLookupInternalCall("ZeruzEngine.Playables.PlayableHandle::GetPlayableType_Injected")));
    ASSERT_NE(isValid, nullptr);
    ASSERT_NE(typeOf, nullptr);
    HPlayable live = handle;
    EXPECT_TRUE(isValid(&live));
    EXPECT_EQ(typeOf(&live), ScriptingClassGetTypeObject(rt::ClassOf<InheritsCreate>()));
    HPlayable none;
    // IsValid answers false for a null handle, whereas asking for its type raises an exception.
    EXPECT_FALSE(isValid(&none));
    EXPECT_ANY_THROW(typeOf(&none)) << "the null playable raises";

    directortest::DestroyNow(graph);
    EXPECT_FALSE(IsValidHandle(handle, &exception)) << "the scripted playable's handle died with it";
    // The local copy still holds the old handle value, so the call must recognise by itself that
    // the playable behind it is gone.
    EXPECT_FALSE(isValid(&live));
    EXPECT_ANY_THROW(typeOf(&live)) << "a stale handle raises";
}
}  // namespace
