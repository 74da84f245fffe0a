/*
 * Checks that animation curves can drive fields of script objects: numbers, enums, nested structs,
 * object references and the enabled flag. The fixture adds a script to a game object and keeps the
 * script's instance ID and a typed view of the managed object. Bind turns an attribute name into a
 * GenericBinding and resolves it; the tests then compare the bound address with the real field or
 * write through it. The binding names a script, so the target is a behaviour of that script's
 * class or of one derived from it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace scriptbindtest
{
enum class Gait : int32_t
{
    Walk = 0,
    Run = 2,
};
}  // namespace scriptbindtest
ZERUZ_ENUM(scriptbindtest::Gait, "Game.dll", "Game", "BindGait")

namespace scriptbindtest
{
struct Knob
{
    float inner;
    int32_t clicks;
    ZERUZ_STRUCT(Knob, "Game.dll", "Game", "BindKnob", false)
    {
        b.Field("inner", &Knob::inner).Field("clicks", &Knob::clicks).Flags(rt::kClassSerializable);
    }
};

struct Animated : ZeruzEngine::MonoBehaviour
{
    float speed;
    bool lit;
    int32_t count;
    Gait gait;
    Knob outer;
    rt::Ref<ZeruzEngine::GameObject> target;
    rt::Ref<ZeruzEngine::MonoBehaviour> peer;
    ZERUZ_CLASS(Animated, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BindAnimated")
    {
        b.Field("speed", &Animated::speed)
            .Field("lit", &Animated::lit)
            .Field("count", &Animated::count)
            .Field("gait", &Animated::gait)
            .Field("outer", &Animated::outer)
            .Field("target", &Animated::target)
            .Field("peer", &Animated::peer);
    }
};

// Found through its base's script asset.
struct MoreAnimated : Animated
{
    ZERUZ_CLASS(MoreAnimated, Animated, "Game.dll", "Game", "BindMoreAnimated") {}
};

// Also has a float named speed, so a bind that went by field name alone would wrongly succeed on
// this class.
struct Unrelated : ZeruzEngine::MonoBehaviour
{
    float speed;
    ZERUZ_CLASS(Unrelated, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BindUnrelated") { b.Field("speed", &Unrelated::speed); }
};

class ScriptBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        InstallAnimationScriptBindings();
        go = behaviourtest::MakeGameObject("Mover");
        behaviour = behaviourtest::AddScript(*go, behaviourtest::ClassOf<Animated>());
        // A fatal assertion here makes GoogleTest skip the test body, so the tests can use
        // behaviour, script and fields without checking them.
        ASSERT_NE(behaviour, nullptr);
        script = behaviour->GetScriptReference().GetScriptInstanceID();
        ASSERT_NE(script, 0);
        // Views the managed instance as the registered struct, so that &fields->speed is the
        // address a bind should yield. It is a plain pointer and does not keep the instance alive.
        fields = static_cast<Animated*>(static_cast<void*>(behaviour->GetInstance()));
    }
    void TearDown() override { behaviourtest::ResetWorld(); }

    // Script ID 0 means the fixture's script, and a null object means go. The path stays empty,
    // since the transform of the chosen object is handed over directly.
    const RuntimeTypeRecord* Bind(const char* attribute, bool pptr, BoundCurve& bound, int32_t scriptID = 0, GameObject* on = nullptr)
    {
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        const GenericBinding binding = cache.MakeBinding("", TypeOf<MonoBehaviour>(), scriptID != 0 ? scriptID : script, attribute, pptr);
        return cache.BindValue(binding, *(on != nullptr ? on : go)->QueryComponent<Transform>(), bound);
    }

    GameObject* go = nullptr;
    MonoBehaviour* behaviour = nullptr;
    int32_t script = 0;
    Animated* fields = nullptr;
};

TEST_F(ScriptBindings, ScriptFieldsBindByKindIntoTheManagedObject)
{
    struct Case
    {
        const char* attribute;
        bool pptr;
        uint32_t bindType;  // kUnbound: the bind fails
        const void* field;
    } cases[] = {
        {"speed", false, kBindFloat, &fields->speed},
        {"lit", false, kBindFloatToBool, &fields->lit},
        {"count", false, kBindFloatToInt, &fields->count},
        {"gait", false, kBindFloatToEnum, &fields->gait},
        {"outer.inner", false, kBindFloat, &fields->outer.inner},
        {"outer.clicks", false, kBindFloatToInt, &fields->outer.clicks},
        {"inner", false, kUnbound, nullptr},
        {"target", true, kBindScriptObjectReference, &fields->target},
        {"target", false, kUnbound, nullptr},
        {"speed", true, kUnbound, nullptr},
        // A behaviour reference has no plain native counterpart to animate.
        {"peer", true, kUnbound, nullptr},
        {"missing", false, kUnbound, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        const RuntimeTypeRecord* kind = Bind(c.attribute, c.pptr, bound);
        // A bind succeeds or fails as a whole: on failure the returned type, the address and the
        // target object are null and bindType is kUnbound.
        EXPECT_EQ(kind != nullptr, c.bindType != kUnbound);
        EXPECT_EQ(bound.bindType, c.bindType);
        EXPECT_EQ(bound.targetAddress, c.field);
        EXPECT_EQ(bound.targetObject, c.bindType != kUnbound ? behaviour : nullptr);
    }
    BoundCurve target;
    // For a reference the returned type is that of the object the field refers to, here
    // GameObject.
    EXPECT_EQ(Bind("target", true, target), TypeOf<GameObject>());

    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // The field's type is known through the script, so with script ID 0 even gait is not marked as
    // an enum.
    EXPECT_EQ(cache.MakeBinding("", TypeOf<MonoBehaviour>(), script, "gait", false).isEnum, 1);
    EXPECT_EQ(cache.MakeBinding("", TypeOf<MonoBehaviour>(), script, "count", false).isEnum, 0);
    EXPECT_EQ(cache.MakeBinding("", TypeOf<MonoBehaviour>(), 0, "gait", false).isEnum, 0);
}

TEST_F(ScriptBindings, ValuesWrittenThroughBoundScriptFields)
{
    BoundCurve speed, gait, nested, target;
    ASSERT_NE(Bind("speed", false, speed), nullptr);
    ASSERT_NE(Bind("gait", false, gait), nullptr);
    ASSERT_NE(Bind("outer.inner", false, nested), nullptr);
    ASSERT_NE(Bind("target", true, target), nullptr);

    // The return value tells whether the stored value changed, so the same 1.5 written again gives
    // false.
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 1.5f));
    EXPECT_EQ(fields->speed, 1.5f);
    EXPECT_FALSE(SetBoundCurveFloatValue(speed, 1.5f));
    EXPECT_TRUE(SetBoundCurveFloatValue(gait, 1.6f));
    EXPECT_EQ(fields->gait, Gait::Run);
    EXPECT_EQ(GetBoundCurveFloatValue(gait), 2.0f);
    SetBoundCurveFloatValue(nested, -4.0f);
    EXPECT_EQ(fields->outer.inner, -4.0f);

    GameObject* other = behaviourtest::MakeGameObject("Other");
    // Object values travel as instance IDs, with 0 for null. The managed field holds the object's
    // scripting wrapper, so that is what its pointer is compared with.
    EXPECT_EQ(GetBoundCurveObjectValue(target), 0);
    EXPECT_TRUE(SetBoundCurveObjectValue(target, other->GetInstanceID()));
    EXPECT_EQ(GetBoundCurveObjectValue(target), other->GetInstanceID());
    EXPECT_EQ(static_cast<void*>(fields->target.Get()), static_cast<void*>(GetOrCreateScriptingWrapper(other)));
    EXPECT_FALSE(SetBoundCurveObjectValue(target, other->GetInstanceID()));
    EXPECT_TRUE(SetBoundCurveObjectValue(target, 0));
    EXPECT_EQ(fields->target.Get(), nullptr);
}

TEST_F(ScriptBindings, TheEnabledFlagIsAnimatedThroughItsCustomBinding)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    const GenericBinding binding = cache.MakeBinding("", TypeOf<MonoBehaviour>(), script, "m_Enabled", false);
    EXPECT_EQ(binding.customType, MonoBehaviourPropertyBinding::kBindingNumber);
    EXPECT_EQ(cache.MakeBinding("", TypeOf<MonoBehaviour>(), script, "m_Enabled", true).customType, 0);

    // On a game object whose first behaviour is of another script, the one
    // of the binding's script is the target.
    GameObject* host = behaviourtest::MakeGameObject("Host");
    // Added first, so taking the first behaviour found would give the wrong target.
    behaviourtest::AddScript(*host, behaviourtest::ClassOf<Unrelated>());
    MonoBehaviour* target = behaviourtest::AddScript(*host, behaviourtest::ClassOf<Animated>());
    BoundCurve bound;
    ASSERT_NE(cache.BindValue(binding, *host->QueryComponent<Transform>(), bound), nullptr);
    EXPECT_EQ(bound.targetObject, target);
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 1.0f);
    // 0.0005 counts as off, and the later -1 as on, as for bool fields. The return value is false
    // here even though the flag goes from on to off, so a caller cannot read a change from it.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 0.0005f));
    EXPECT_FALSE(target->GetEnabled());
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 0.0f);
    SetBoundCurveFloatValue(bound, -1.0f);
    EXPECT_TRUE(target->GetEnabled());
}

TEST_F(ScriptBindings, TheBehaviourIsFoundByItsScriptClassOrABaseOfIt)
{
    GameObject* derivedHost = behaviourtest::MakeGameObject("Derived");
    behaviourtest::AddScript(*derivedHost, behaviourtest::ClassOf<Unrelated>());
    MonoBehaviour* derived = behaviourtest::AddScript(*derivedHost, behaviourtest::ClassOf<MoreAnimated>());
    BoundCurve bound;
    // The binding names Animated's script, while this host has Unrelated and MoreAnimated; the
    // derived one is taken.
    ASSERT_NE(Bind("count", false, bound, 0, derivedHost), nullptr);
    EXPECT_EQ(bound.targetObject, derived);
    EXPECT_EQ(bound.targetAddress, &static_cast<Animated*>(static_cast<void*>(derived->GetInstance()))->count);

    // No behaviour of the class, or no live script asset: nothing binds.
    GameObject* bare = behaviourtest::MakeGameObject("Bare");
    behaviourtest::AddScript(*bare, behaviourtest::ClassOf<Unrelated>());
    EXPECT_EQ(Bind("speed", false, bound, 0, bare), nullptr);
    // bound still held the count field from the bind above, so this shows that a failed bind
    // clears it.
    EXPECT_EQ(bound.bindType, uint32_t(kUnbound));
    // The ID belongs to a live object, but a game object is no script asset, so not even the
    // fixture's own behaviour is bound.
    EXPECT_EQ(Bind("speed", false, bound, go->GetInstanceID()), nullptr);
}

TEST_F(ScriptBindings, ScriptListsGoWithTheClassCaches)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    const void* klass = behaviour->GetScriptClass();
    BoundCurve bound;
    ASSERT_NE(Bind("speed", false, bound), nullptr);
    EXPECT_TRUE(cache.HasScriptPropertyList(klass));
    // Drops the cached list while the behaviour and its instance live on, so the next bind can
    // give the same address again.
    RunScriptingClassCleanups();
    EXPECT_FALSE(cache.HasScriptPropertyList(klass));
    // Built anew on the next bind.
    ASSERT_NE(Bind("speed", false, bound), nullptr);
    EXPECT_EQ(bound.targetAddress, &fields->speed);
    EXPECT_TRUE(cache.HasScriptPropertyList(klass));
}
}  // namespace scriptbindtest
