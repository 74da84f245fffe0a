// A behaviour's script reference: changing, refusing and copying scripts,
// and what the behaviour form changes in the base reference.
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace behaviourtest
{
// Abstract only by its registered flag; the C++ struct has no pure virtual method. A refusal to
// instantiate it therefore has to come from the class flags.
struct AbstractRecorder : Recorder
{
    ZERUZ_CLASS(AbstractRecorder, Recorder, "Game.dll", "Game", "AbstractRecorder") { b.Flags(rt::kClassAbstract); }
};
// A class no other test gives a script asset.
struct Unlisted : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(Unlisted, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Unlisted") {}
};
}  // namespace behaviourtest
ZERUZ_REGISTER(behaviourtest::AbstractRecorder)
ZERUZ_REGISTER(behaviourtest::Unlisted)

namespace behaviourtest
{
namespace
{
class ScriptReference : public testing::Test
{
protected:
    void SetUp() override
    {
        // Frame leaves a "--" mark in the event record, so the record is cleared after it. Each
        // test then starts with an empty record and a player loop that has already run once.
        ResetWorld();
        Frame();
        ClearEvents();
    }
    void TearDown() override { ResetWorld(); }
};

// Looks the class up among the manager's scripts and creates an asset only when none is listed, so
// a test works whether or not an earlier one already gave the class a script.
MonoScript* ScriptFor(ScriptingClassPtr klass)
{
    MonoManager& manager = GetMonoManager();
    MonoScript* script = FindMonoScriptForClass(manager.m_Scripts.data(), manager.m_Scripts.size(), klass);
    return script != nullptr ? script : CreateMonoScriptForClass(klass);
}

// Swaps one instance ID for another and returns the rest unchanged. With the default from and to,
// both 0, it changes nothing.
struct ReplaceID : GenerateIDFunctor
{
    int32_t from = 0;
    int32_t to = 0;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id == from ? to : id; }
};
}  // namespace

// A reference read before its script component had an instance waits for
// it; when the component is destroyed first, the wait is given up with it and
// no longer holds the holder (a later object under the same file ID would
// otherwise fill the old holder's slot).
TEST_F(ScriptReference, DestroyingAComponentGivesUpTheReferencesWaitingForIt)
{
    GameObject* go = MakeGameObject("A");
    // Produced directly and not through AddScript, so the behaviour has no script and hence no
    // managed instance. That is the state in which a reference to it has to wait.
    Object* produced = Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(produced, nullptr);
    MonoBehaviour* target = static_cast<MonoBehaviour*>(produced);
    go->AppendComponent(target);
    ASSERT_EQ(target->GetCachedScriptingObject(), nullptr);

    ScriptingArrayPtr holder = ScriptingArrayNew(rt::ClassOf<System::Object>(), sizeof(void*), 1);
    ASSERT_NE(holder, nullptr);
    // The slot is the address of the array's single element. The holder is passed along with it
    // because the slot lies inside that managed object.
    auto* slot = static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(holder, 0, sizeof(void*)));
    // The count covers the whole process, so the checks compare with this starting value and not
    // with zero.
    const size_t before = GetDeferredScriptReferenceCount();
    DeferScriptReferenceIfUnread(holder, slot, target->GetInstanceID(), 0);
    ASSERT_EQ(GetDeferredScriptReferenceCount(), before + 1);

    Destroy(target);
    // Only the component was destroyed. Its game object is still registered, so the drop in the
    // count belongs to the component's own destruction.
    EXPECT_EQ(Object::IDToPointer(go->GetInstanceID()), go);
    EXPECT_EQ(GetDeferredScriptReferenceCount(), before);
    EXPECT_EQ(*slot, nullptr);
}

TEST_F(ScriptReference, TheSameScriptAgainKeepsTheInstance)
{
    GameObject* go = MakeGameObject("A");
    MonoBehaviour* b = AddScript(*go, ClassOf<Recorder>());
    ScriptingObjectPtr instance = b->GetInstance();
    // A nonzero ID shows that a real script is set again below; with 0 the test would only be
    // clearing an empty reference.
    const int32_t script = b->GetScriptReference().GetScriptInstanceID();
    ASSERT_NE(script, 0);
    ClearEvents();
    LogCapture log;
    b->GetScriptReference().SetScript(b, script, nullptr);
    EXPECT_EQ(b->GetInstance(), instance);
    EXPECT_EQ(Joined(), "") << "nothing is disabled or woken";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptReference, ABehaviourOnAGameObjectRefusesAScriptableObjectScript)
{
    GameObject* go = MakeGameObject("A");
    MonoBehaviour* b = AddScript(*go, ClassOf<Recorder>());
    MonoScript* asset = ScriptFor(ClassOf<SettingsAsset>());
    ASSERT_EQ(asset->GetScriptType(), kScriptTypeScriptableObject);
    ClearEvents();
    LogCapture log;
    // The refusal comes after the old script was let go: the behaviour ends with script ID 0 and
    // no instance, and does not fall back to Recorder.
    b->GetScriptReference().SetScript(b, asset->GetInstanceID(), nullptr);
    EXPECT_EQ(b->GetScriptReference().GetScriptInstanceID(), 0) << "the refused script is not kept";
    EXPECT_EQ(b->GetInstance(), nullptr) << "the old instance is released and none is made";
    EXPECT_EQ(b->GetScriptReference().GetScriptType(), kScriptTypeMissingClass);
    EXPECT_EQ(log.Count("The referenced script (Unknown) on this Behaviour is missing!"), 1u);
    EXPECT_EQ(Joined(), "A.OnDisable") << "the behaviour left its managers with its old script";
}

TEST_F(ScriptReference, AClassWithoutScriptAssetIsBoundDirectlyAndKeepsTheScriptID)
{
    GameObject* go = MakeGameObject("A");
    MonoBehaviour* b = AddScript(*go, ClassOf<Recorder>());
    const int32_t script = b->GetScriptReference().GetScriptInstanceID();
    // The premise of the test: if Unlisted had a script asset, SetClass would have an ID to switch
    // to, and the unchanged ID below would prove nothing.
    ASSERT_EQ(FindMonoScriptForClass(GetMonoManager().m_Scripts.data(), GetMonoManager().m_Scripts.size(), ClassOf<Unlisted>()), nullptr);
    ClearEvents();
    b->GetScriptReference().SetClass(b, ClassOf<Unlisted>(), nullptr);
    // After this call the ID still names Recorder's script while the class is Unlisted, so one
    // cannot be derived from the other.
    EXPECT_EQ(b->GetScriptReference().GetScriptInstanceID(), script);
    EXPECT_EQ(b->GetScriptClass(), ClassOf<Unlisted>());
    ASSERT_NE(b->GetInstance(), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(b->GetInstance()), ClassOf<Unlisted>());
    // Out of the managers with the old class, back in with the new one
    // (already awake: no second Awake).
    EXPECT_EQ(Joined(), "A.OnDisable");
    Frame();
    EXPECT_EQ(Joined(), "A.OnDisable --") << "the new class has no Update";
}

TEST_F(ScriptReference, FindingAScriptForNoClassSaysSo)
{
    MonoBehaviour* b = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    LogCapture log;
    // A null class is reported and answered with null. The lookup of Recorder below shows that the
    // same reference still finds a script for a real class.
    EXPECT_EQ(b->GetScriptReference().FindScriptForClass(nullptr), nullptr);
    EXPECT_EQ(log.Count("Instance couldn't be created because type was null."), 1u);
    EXPECT_EQ(b->GetScriptReference().FindScriptForClass(ClassOf<Recorder>())->GetClass(), ClassOf<Recorder>());
}

TEST_F(ScriptReference, BehaviourRulesAndNames)
{
    GameObject* go = MakeGameObject("Named");
    MonoBehaviour* b = AddScript(*go, ClassOf<Recorder>());
    ManagedMonoBehaviourRef& r = b->GetScriptReference();
    // Valid script types run from 0 to 2 inclusive. The values -1 and 3 test both edges of that
    // range, and the lower ones stand for the negative types.
    for (int32_t type : {-7, -6, -4, -2, -1, 0, 1, 2, 3})
        EXPECT_EQ(r.IsValidScriptType(b, type), type >= 0 && type <= 2) << type;
    EXPECT_EQ(r.GetScriptFullClassName(), "Game.Recorder");
    EXPECT_EQ(r.GetScriptClassName(), "Recorder");
    EXPECT_EQ(r.GetScriptFullClassName(b), "Named") << "the behaviour form names its host";
    // The overload that takes a host handles null itself and returns a printable text, so it can
    // go straight into a message.
    EXPECT_EQ(r.GetScriptFullClassName(nullptr), "(null)");
    EXPECT_EQ(r.GetReferenceFlags(), 0);
    EXPECT_EQ(r.GetSerializableManagedRef(), &r);
    // The table is a pointer into the cache's own method vector and no copy, so it stays valid
    // only as long as that vector does.
    EXPECT_EQ(r.GetMethodTable(), r.GetCache()->methods.data());
    EXPECT_NE(r.FindMethod(b, "Update"), nullptr);
    EXPECT_EQ(r.FindMethod(nullptr, "Update"), nullptr) << "no host, no instance";
    LogCapture log;
    EXPECT_FALSE(r.CanInstantiate(ScriptFor(ClassOf<AbstractRecorder>()), ClassOf<AbstractRecorder>()));
    EXPECT_EQ(log.Count("Can not create instance of abstract class 'AbstractRecorder'."), 1u);
}

TEST_F(ScriptReference, PrepareReleaseDisablesScriptableObjectsOnly)
{
    MonoBehaviour* b = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    // Made without a game object, which is what lets it hold a ScriptableObject script. Its name
    // supplies the "S" in the recorded event.
    MonoBehaviour* s = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    s->SetName("S");
    s->SetScriptClass(ClassOf<SettingsAsset>());
    ClearEvents();
    // Both calls return true, so the result does not tell the two kinds apart; only the event
    // record does, with a single entry from S.
    EXPECT_TRUE(b->GetScriptReference().PrepareRelease(b));
    EXPECT_TRUE(s->GetScriptReference().PrepareRelease(s));
    EXPECT_EQ(Joined(), "S.OnDisable") << "a behaviour is disabled by leaving its managers instead";
    MonoBehaviour* empty = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(empty->GetScriptReference().PrepareRelease(empty)) << "nothing to release";
    // No game object owns empty or s, so the test destroys them itself.
    DestroySingleObject(empty);
    Destroy(s);
}

TEST_F(ScriptReference, RemapVisitsTheScriptAndRebindsOnlyWhenWritingBack)
{
    MonoBehaviour* b = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    ManagedMonoBehaviourRef& r = b->GetScriptReference();
    const int32_t before = r.GetScriptInstanceID();
    ScriptingObjectPtr instance = b->GetInstance();
    ReplaceID functor;
    // Mapping from the current script ID guarantees a match, so in the visiting pass the script
    // stays the same only because nothing is written back.
    functor.from = before;
    functor.to = ScriptFor(ClassOf<OtherRecorder>())->GetInstanceID();
    PPtrRemapper visit(functor, 0, false);
    r.Transfer(visit, b, true);
    EXPECT_EQ(r.GetScriptInstanceID(), before);
    EXPECT_EQ(b->GetInstance(), instance);
    // The same functor is used with the last argument true. The new ID is stored, and since it
    // names another class, the old instance is replaced.
    PPtrRemapper write(functor, 0, true);
    r.Transfer(write, b, true);
    EXPECT_EQ(r.GetScriptInstanceID(), functor.to);
    EXPECT_EQ(b->GetScriptClass(), ClassOf<OtherRecorder>());
    EXPECT_NE(b->GetInstance(), instance);
}

TEST_F(ScriptReference, ACopyTakesTheScriptOrTheClass)
{
    MonoBehaviour* withScript = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    MonoBehaviour* copy = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    copy->GetScriptReference().CopyScriptFrom(copy, withScript->GetScriptReference());
    EXPECT_EQ(copy->GetScriptReference().GetScriptInstanceID(), withScript->GetScriptReference().GetScriptInstanceID());
    EXPECT_EQ(copy->GetScriptClass(), ClassOf<Recorder>());
    ASSERT_NE(copy->GetInstance(), nullptr);

    // A source bound to its class alone gives the copy the class's script.
    MonoBehaviour* classOnly = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // RebuildInstance binds the class without going through a script asset, which leaves the
    // script ID at 0. CopyScriptFrom then has only the class to go by.
    classOnly->GetScriptReference().RebuildInstance(classOnly, ClassOf<OtherRecorder>(), nullptr);
    ASSERT_EQ(classOnly->GetScriptReference().GetScriptInstanceID(), 0);
    // The class's script asset exists before the copy is made, whatever ran
    // earlier in this process.
    MonoScript* found = ScriptFor(ClassOf<OtherRecorder>());
    MonoBehaviour* second = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    second->GetScriptReference().CopyScriptFrom(second, classOnly->GetScriptReference());
    EXPECT_EQ(second->GetScriptClass(), ClassOf<OtherRecorder>());
    // The copy ends up with a script ID its source never had: it was looked up from the class and
    // matches the asset prepared above.
    EXPECT_EQ(second->GetScriptReference().GetScriptInstanceID(), found->GetInstanceID());
    // These three have no game object, so they are destroyed here, unlike withScript, which sits
    // on one.
    for (MonoBehaviour* m : {copy, classOnly, second})
        DestroySingleObject(m);
}
}  // namespace behaviourtest
