// Float curves driving the fields of a managed object through resolved
// field paths.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/KinemaAnimation.h"
#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

namespace ZeruzEngine
{
namespace Playables
{
// Managed base class of Dial. The ZERUZ_CLASS block gives the assembly, namespace and class name,
// and lists the fields by name.
struct PlayableBehaviour : System::Object
{
    // Puts an inherited field in front of Dial's own, so their offsets do not start right after
    // the object header.
    double hidden;
    ZERUZ_CLASS(PlayableBehaviour, System::Object, "ZeruzEngine.CoreModule.dll", "ZeruzEngine.Playables", "PlayableBehaviour")
    {
        b.Field("hidden", &PlayableBehaviour::hidden);
    }
};
}  // namespace Playables
// The base that the module's script cache handler looks for; Mood derives from it and Dial does
// not.
struct StateMachineBehaviour : System::Object
{
    ZERUZ_CLASS(StateMachineBehaviour, System::Object, "ZeruzEngine.AnimationModule.dll", "ZeruzEngine", "StateMachineBehaviour") {}
};
}  // namespace ZeruzEngine

namespace EvaluatorFixture
{
// Target of the evaluator test: two floats and a bool, found by the names given in the field list.
struct Dial : ZeruzEngine::Playables::PlayableBehaviour
{
    float level;
    bool lit;
    float steady;
    ZERUZ_CLASS(Dial, ZeruzEngine::Playables::PlayableBehaviour, "Game.dll", "Game", "Dial")
    {
        b.Field("level", &Dial::level).Field("lit", &Dial::lit).Field("steady", &Dial::steady);
    }
};
struct Mood : ZeruzEngine::StateMachineBehaviour
{
    ZERUZ_CLASS(Mood, ZeruzEngine::StateMachineBehaviour, "Game.dll", "Game", "Mood") {}
};
}  // namespace EvaluatorFixture

ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableBehaviour)
ZERUZ_REGISTER(EvaluatorFixture::Dial)
ZERUZ_REGISTER(ZeruzEngine::StateMachineBehaviour)
ZERUZ_REGISTER(EvaluatorFixture::Mood)

namespace
{
// Only attribute and keys are filled in, which is enough to resolve a field directly on the target
// object.
FloatCurve EvaluatorCurve(const char* attribute, std::vector<Keyframe> keys)
{
    FloatCurve c;
    c.attribute = attribute;
    c.curve.Assign(keys.data(), keys.size());
    return c;
}

// Creation resolves the attribute names against the object's class once; Evaluate then samples the
// kept curves and writes the fields.
TEST(AnimatedPropertyEvaluator, CurvesDriveResolvedFieldsOnly)
{
    // The runtime is started once per process, and either test of this file may be the first to
    // run.
    if (!RuntimeIsInitialized())
        RuntimeInit("Evaluator Domain");
    EvaluatorFixture::Dial* dial = rt::New<EvaluatorFixture::Dial>();
    Keyframe ramp[2] = {Keyframe(0.0f, 0.0f), Keyframe(2.0f, 2.0f)};
    // Slope 1 makes the ramp a straight line, so the value of "level" equals the time.
    ramp[0].inSlope = ramp[0].outSlope = ramp[1].inSlope = ramp[1].outSlope = 1.0f;
    const std::vector<FloatCurve> bindings = {
        EvaluatorCurve("level", {ramp[0], ramp[1]}),
        EvaluatorCurve("nowhere", {ramp[0], ramp[1]}),  // dropped without a message
        EvaluatorCurve("lit", {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}),
        // One key: its value at every time, before and after it too.
        EvaluatorCurve("steady", {Keyframe(5.0f, 3.5f)}),
    };
    // Without a binding list there is nothing to evaluate, so no object is made.
    EXPECT_EQ(CreateAnimatedPropertyEvaluator(nullptr, dial), nullptr);
    IAnimatedPropertyEvaluator* evaluator = CreateAnimatedPropertyEvaluator(&bindings, dial);
    ASSERT_NE(evaluator, nullptr);
    // Four bindings went in; "nowhere" has no field and leaves no entry.
    EXPECT_EQ(static_cast<AnimatedPropertyEvaluator*>(evaluator)->GetEntries().size(), 3u);

    // The row at time 0 follows one that lit the dial, so it also proves that false is written. At
    // 0.0005 the curve of "lit" has barely left zero and must still read as false.
    const struct
    {
        float time;
        float level;
        bool lit;
    } cases[] = {{1.0f, 1.0f, true}, {0.0f, 0.0f, false}, {0.0005f, 0.0005f, false}, {0.5f, 0.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        // Cleared before each call, so 3.5 must have been written by this very Evaluate.
        dial->steady = 0.0f;
        evaluator->Evaluate(dial, c.time);
        EXPECT_NEAR(dial->level, c.level, 1e-5f);
        EXPECT_EQ(dial->lit, c.lit);
        EXPECT_EQ(dial->steady, 3.5f);
    }
    // A value no curve here produces, so any write would show.
    dial->level = -9.0f;
    evaluator->Evaluate(nullptr, 1.0f);
    EXPECT_EQ(dial->level, -9.0f) << "no data, no writes";
    delete evaluator;
}

// The loaded module marks the script classes deriving from the state
// machine behaviour base as their caches are made.
TEST(AnimationModuleScriptClasses, StateMachineBehavioursAreMarkedWhileLoaded)
{
    if (!RuntimeIsInitialized())
        RuntimeInit("Evaluator Domain");
    MonoScriptCache mood, dial;
    // The cache is filled with just the class, which the handler needs to walk the base classes.
    mood.klass = ScriptingObjectGetClass(rt::New<EvaluatorFixture::Mood>());
    dial.klass = ScriptingObjectGetClass(rt::New<EvaluatorFixture::Dial>());
    LoadAnimationModule();
    // Invoked by hand in place of real cache creation; the module must be loaded first, as loading
    // is what adds the handler.
    GetEngineCallbackRegistry().scriptCacheCreated.Invoke(&mood);
    GetEngineCallbackRegistry().scriptCacheCreated.Invoke(&dial);
    EXPECT_EQ(mood.isStateMachineBehaviour, 1);
    EXPECT_EQ(dial.isStateMachineBehaviour, 0);
    UnloadAnimationModule();
    // A fresh cache, since the mark already set on the first one would stay.
    MonoScriptCache later;
    later.klass = mood.klass;
    GetEngineCallbackRegistry().scriptCacheCreated.Invoke(&later);
    EXPECT_EQ(later.isStateMachineBehaviour, 0) << "the handler leaves with the module";
}
}  // namespace
