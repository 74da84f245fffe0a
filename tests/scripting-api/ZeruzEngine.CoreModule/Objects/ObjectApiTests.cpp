// Scripts' view of engine objects through the core module's API, over the
// real engine (object model, transforms, scripting manager, delayed calls
// and the player loop): identity, creation, search, cloning, destruction,
// keeping objects across loads, components, messages, behaviours, delayed
// calls, coroutines and scriptable objects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace Z = ZeruzEngine;
using behaviourtest::ClassOf;
using behaviourtest::Frame;
using behaviourtest::Frames;
using behaviourtest::LogCapture;
using rt::Ref;

namespace objecttest
{
// The components a script asks for, answered by RequirementHelper below.
struct Armoured : Z::MonoBehaviour
{
    // The class itself declares no requirement, so adding an Armoured pulls in other components
    // only in a test that has pointed the engine's attribute query at RequirementHelper.
    ZERUZ_CLASS(Armoured, Z::MonoBehaviour, "Game.dll", "Game", "Armoured") {}
};

// Two scripts that require each other.
struct Rider : Z::MonoBehaviour
{
    ZERUZ_CLASS(Rider, Z::MonoBehaviour, "Game.dll", "Game", "Rider") {}
};
struct Horse : Z::MonoBehaviour
{
    ZERUZ_CLASS(Horse, Z::MonoBehaviour, "Game.dll", "Game", "Horse") {}
};

// A script that requires an abstract engine type.
struct Painter : Z::MonoBehaviour
{
    ZERUZ_CLASS(Painter, Z::MonoBehaviour, "Game.dll", "Game", "Painter") {}
};

// A script class that cannot be instantiated.
struct AbstractScript : Z::MonoBehaviour
{
    // The abstract flag sits on the registered scripting class. The C++ struct has no pure virtual
    // member, so the refusal the tests expect has to come from the engine reading this flag.
    ZERUZ_CLASS(AbstractScript, Z::MonoBehaviour, "Game.dll", "Game", "AbstractScript") { b.Flags(rt::kClassAbstract); }
};

// One instance per game object, for the class and its subclass.
struct OnlyOne : Z::MonoBehaviour
{
    // The attribute is placed on OnlyOne alone. OnlyOneKind declares nothing of its own, so the
    // limit reaches it through its base class.
    ZERUZ_CLASS(OnlyOne, Z::MonoBehaviour, "Game.dll", "Game", "OnlyOne") { b.ClassAttribute<Z::DisallowMultipleComponent>(); }
};
struct OnlyOneKind : OnlyOne
{
    ZERUZ_CLASS(OnlyOneKind, OnlyOne, "Game.dll", "Game", "OnlyOneKind") {}
};

// A coroutine that ends in its first step.
struct Quick : Z::MonoBehaviour
{
    // Split in two because a C++ coroutine must return rt::Coroutine, while StartCoroutine and the
    // registered method deal in an IEnumerator; the return converts one into the other.
    Ref<System::Collections::IEnumerator> Done() { return DoneBody(); }
    // The co_return is what makes this body a coroutine at all. With no yield before it, the first
    // step already reports the end.
    rt::Coroutine DoneBody() { co_return; }
    // Reached records the call under the object's name, so a Quick on the object "Q" shows up in
    // the event text as "Q.Ping".
    void Ping() { behaviourtest::Reached(m_CachedPtr, "Ping"); }
    ZERUZ_CLASS(Quick, Z::MonoBehaviour, "Game.dll", "Game", "Quick")
    {
        // The names given here are what scripts use: Invoke, InvokeRepeating, IsInvoking and
        // CancelInvoke are handed "Ping" as a string, so renaming it here means renaming it in the
        // tests too.
        b.Method<&Quick::Done>("Done").Method<&Quick::Ping>("Ping");
    }
};

// Serialized references to a sibling script, a child's script, a child's
// transform and objects outside the copied hierarchy.
struct Linker : Z::MonoBehaviour
{
    // A clone has to redirect the first three references into the copied hierarchy and leave the
    // last two pointing at the very same outside objects.
    Ref<behaviourtest::Stats> sibling;
    Ref<Quick> childScript;
    Ref<Z::Transform> childTransform;
    Ref<Z::GameObject> outsideObject;
    Ref<behaviourtest::Stats> outsideScript;
    ZERUZ_CLASS(Linker, Z::MonoBehaviour, "Game.dll", "Game", "Linker")
    {
        b.Field("sibling", &Linker::sibling)
            .Field("childScript", &Linker::childScript)
            .Field("childTransform", &Linker::childTransform)
            .Field("outsideObject", &Linker::outsideObject)
            .Field("outsideScript", &Linker::outsideScript);
    }
};

// Stands in for the attribute query of the engine's component rules:
// Armoured requires Recorder and Stats; Rider requires Horse and Horse Rider;
// Painter requires Renderer.
struct RequirementHelper : System::Object
{
    // Answers the required types of one script class, or null when it requires nothing. Tests
    // install it in place of the engine's own query, so it is static and has the single type
    // argument that the query is called with.
    static Ref<rt::Array<Ref<System::Type>>> Required(Ref<System::Type> type)
    {
        rt::RuntimeClass* klass = RuntimeClassFromTypeObject(type.Get());
        // Each of the pair answers with the other, a cycle the engine has to break by counting
        // scripts already in the request.
        if (klass == rt::ClassOf<Rider>() || klass == rt::ClassOf<Horse>())
        {
            auto* partner = rt::NewArray<Ref<System::Type>>(1);
            (*partner)[0] = klass == rt::ClassOf<Rider>() ? Z::TypeOf<Horse>() : Z::TypeOf<Rider>();
            return partner;
        }
        if (klass == rt::ClassOf<Painter>())
        {
            auto* renderer = rt::NewArray<Ref<System::Type>>(1);
            (*renderer)[0] = Z::TypeOf<Z::Renderer>();
            return renderer;
        }
        // Null for every remaining class ends the chain: Armoured asks for Recorder and Stats, and
        // asking again for those two adds nothing further.
        if (klass != rt::ClassOf<Armoured>())
            return nullptr;
        // Three slots, of which only 0 and 2 are written. Whoever walks this array has to pass
        // over the empty slot 1 and still go on to Stats; stopping there would leave a Knight with
        // 3 components instead of 4.
        auto* array = rt::NewArray<Ref<System::Type>>(3);
        (*array)[0] = Z::TypeOf<behaviourtest::Recorder>();
        (*array)[2] = Z::TypeOf<behaviourtest::Stats>();
        return array;
    }
    ZERUZ_CLASS(RequirementHelper, System::Object, "Game.dll", "Game", "RequirementHelper")
    {
        // The tests look the method up by this string with ScriptingClassGetMethodByName, so the
        // two have to agree.
        b.Method<&RequirementHelper::Required>("Required");
    }
};
}  // namespace objecttest

ZERUZ_REGISTER(objecttest::Armoured)
ZERUZ_REGISTER(objecttest::Rider)
ZERUZ_REGISTER(objecttest::Horse)
ZERUZ_REGISTER(objecttest::Painter)
ZERUZ_REGISTER(objecttest::AbstractScript)
ZERUZ_REGISTER(objecttest::OnlyOne)
ZERUZ_REGISTER(objecttest::OnlyOneKind)
ZERUZ_REGISTER(objecttest::Quick)
ZERUZ_REGISTER(objecttest::Linker)
ZERUZ_REGISTER(objecttest::RequirementHelper)

namespace
{
using objecttest::Quick;

System::String* S(const char* text)
{
    return rt::NewString(text);
}

// A null string becomes "<null>", which keeps it apart from an empty one. The rename test sets the
// name "", and a null answer there must not pass for it.
std::string Text(const Ref<System::String>& s)
{
    return s.Get() != nullptr ? rt::ToUtf8(s.Get()) : std::string("<null>");
}

using apitest::Thrown;

::GameObject* Native(Z::Object* o)
{
    // The cast is unchecked, so o must wrap a game object that is still alive. A component's
    // cached pointer refers to the native component, not to its game object, and must not come
    // through here.
    return static_cast<::GameObject*>(o->m_CachedPtr);
}

// Lets a test read parent, scene and position from the native hierarchy, so the answer does not
// depend on the scripting API being tested.
Transform* NativeTransform(Z::GameObject* go)
{
    return Native(go)->QueryComponent<Transform>();
}

class ObjectApi : public testing::Test
{
protected:
    // The order matters. Internal calls are registered before any scripting object is touched, the
    // world is then emptied and run for one frame, and the events are cleared last so that nothing
    // recorded by the reset or that frame shows up in a test's Joined() text.
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        Frame();
        behaviourtest::ClearEvents();
    }
    // Resetting afterwards as well keeps objects a test leaves behind, such as "Hero" or "Parent",
    // from reaching tests outside this fixture.
    void TearDown() override { behaviourtest::ResetWorld(); }

    // Names need not be unique: two objects called "Live" exist side by side in the first test and
    // must still compare as different.
    static Ref<Z::GameObject> Make(const char* name) { return rt::New<Z::GameObject>(S(name)); }
};

TEST_F(ObjectApi, DestroyedAndUnboundHandlesBehaveLikeNull)
{
    Ref<Z::GameObject> live = Make("Live");
    Ref<Z::GameObject> destroyed = Make("Gone");
    // Only the native object goes away. The Ref keeps the managed wrapper, which is what the rows
    // below examine.
    Z::Object::DestroyImmediate(destroyed.Get());
    // A plain new of the base class creates no native object, giving a wrapper that is not null as
    // a pointer but has nothing behind it.
    Z::Object* unbound = rt::New<Z::Object>();
    EXPECT_NE(live->GetInstanceID(), 0);
    EXPECT_EQ(live->GetInstanceID(), Native(live.Get())->GetInstanceID()) << "the id is read straight from native memory";

    struct Row
    {
        const char* what;
        Z::Object* o;
        bool alive;
        const char* text;
    };
    // One row for each state a handle can be in. The last two must be indistinguishable to a
    // script except by identity.
    const Row rows[] = {
        {"live", live.Get(), true, "Live (ZeruzEngine.GameObject)"},
        {"destroyed", destroyed.Get(), false, "null"},
        {"never bound", unbound, false, "null"},
    };
    for (const Row& r : rows)
    {
        // Null is tried on both sides, since the operator has to apply the alive check to
        // whichever operand is not null.
        EXPECT_EQ(Z::Object::op_Equality(r.o, nullptr), !r.alive) << r.what;
        EXPECT_EQ(Z::Object::op_Equality(nullptr, r.o), !r.alive) << r.what;
        EXPECT_EQ(Z::Object::op_Inequality(r.o, nullptr), r.alive) << r.what;
        EXPECT_EQ(Z::Object::op_Implicit(r.o), r.alive) << r.what;
        EXPECT_EQ(r.o->Equals(nullptr), !r.alive) << r.what;
        // A Ref to an engine object converts to bool by the alive rule and not by its pointer.
        // Elsewhere in these tests EXPECT_TRUE(ref) therefore means "alive", and a bare pointer
        // check is spelled with Get().
        EXPECT_EQ(static_cast<bool>(Ref<Z::Object>(r.o)), r.alive) << r.what;
        EXPECT_EQ(r.o->GetInstanceID() != 0, r.alive) << r.what;
        EXPECT_EQ(Text(r.o->ToString()), r.text) << r.what;
        // Starting from "unset" shows that an empty message really was written by Thrown and is
        // not just the initial value.
        std::string message = "unset";
        // Thrown answers the exception's class name, or an empty string when nothing was thrown,
        // so the live row expects "".
        EXPECT_EQ(Thrown([&] { r.o->get_name(); }, &message), r.alive ? "" : "NullReferenceException") << r.what;
        if (!r.alive)
        {
            EXPECT_EQ(message, "") << r.what << ": the engine's exception carries no message";
        }
        // The same instance equals itself in every state; a plain object never.
        EXPECT_TRUE(Z::Object::op_Equality(r.o, r.o)) << r.what;
        EXPECT_FALSE(r.o->Equals(rt::NewString("x"))) << r.what;
    }
    // Both handles equal null, yet not each other. Equality is therefore not transitive through
    // null, and code must not treat two dead handles as the same object.
    EXPECT_FALSE(Z::Object::op_Equality(destroyed.Get(), unbound)) << "two handles are never equal, dead or alive";
    // The temporary Ref lives to the end of the full expression, so the second "Live" is still
    // held while it is compared.
    EXPECT_FALSE(Z::Object::op_Equality(live.Get(), Make("Live").Get()));
    EXPECT_TRUE(Z::Object::op_Equality(nullptr, nullptr));
    // Id 0 stands for no object, matching the 0 that dead and unbound handles answer above.
    EXPECT_EQ(Z::Object::FindObjectFromInstanceID(0).Get(), nullptr);
    EXPECT_EQ(Z::Object::FindObjectFromInstanceID(live->GetInstanceID()).Get(), live.Get()) << "one wrapper per native object";
}

TEST_F(ObjectApi, InstanceCallsOnDestroyedObjectsRaiseAnEmptyNullReference)
{
    Ref<Z::GameObject> go = Make("Doomed");
    Ref<behaviourtest::Recorder> r = go->AddComponent<behaviourtest::Recorder>();
    ASSERT_TRUE(r);
    // go and r stay in scope, so the wrappers behind these raw pointers remain held after the
    // native objects are gone.
    Z::GameObject* g = go.Get();
    Z::Behaviour* b = r.Get();
    // Destroying the game object takes its Recorder along, which is why the calls through b are
    // expected to fail in the same way.
    Z::Object::DestroyImmediate(g);
    // Each call sits in a lambda so that it runs inside Thrown, one at a time. The table mixes
    // instance methods with two static ones, Instantiate and DontDestroyOnLoad, which must report
    // a dead argument the same way.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"set_name", [&] { g->set_name(S("x")); }},
        {"set_hideFlags", [&] { g->set_hideFlags(Z::HideFlags::DontSave); }},
        {"get_layer", [&] { g->get_layer(); }},
        {"SetActive", [&] { g->SetActive(true); }},
        {"get_activeInHierarchy", [&] { g->get_activeInHierarchy(); }},
        {"GetComponent<T>", [&] { g->GetComponent<behaviourtest::Recorder>(); }},
        {"get_transform", [&] { g->get_transform(); }},
        {"enabled", [&] { b->get_enabled(); }},
        {"component gameObject", [&] { b->get_gameObject(); }},
        {"Instantiate", [&] { Z::Object::Instantiate(g); }},
        {"DontDestroyOnLoad", [&] { Z::Object::DontDestroyOnLoad(g); }},
    };
    for (const auto& [what, call] : calls)
    {
        std::string message = "unset";
        EXPECT_EQ(Thrown(call, &message), "NullReferenceException") << what;
        EXPECT_EQ(message, "") << what;
    }
    // Destroying something already gone, or nothing, is not an error.
    EXPECT_EQ(Thrown([&] { Z::Object::Destroy(g); }), "");
    // A null argument takes the same quiet path as a dead one. DontDestroyOnLoad(nullptr), by
    // contrast, is expected to throw.
    EXPECT_EQ(Thrown([&] { Z::Object::Destroy(nullptr); }), "");
}

TEST_F(ObjectApi, ANameReadTwiceIsOneStringUntilTheNameChanges)
{
    Ref<Z::GameObject> hero = Make("Hero");
    Ref<Z::Transform> transform = hero->get_transform();
    // Holding the first string keeps it from being collected, so its address cannot be reused and
    // the identity checks here and at the end stay meaningful.
    Ref<System::String> first = hero->get_name();
    EXPECT_EQ(hero->get_name().Get(), first.Get()) << "the unchanged name is handed out again";
    EXPECT_EQ(Text(transform->get_name()), "Hero") << "a component answers its object's name";

    struct Case
    {
        const char* set;
        const char* read;
    };
    // Renames through the API and natively, to a longer, a shorter, a
    // non-ASCII and an empty name.
    const Case cases[] = {{"Heroes", "Heroes"}, {"He", "He"}, {"H\xc3\xa9ro", "H\xc3\xa9ro"}, {"", ""}, {"Hero", "Hero"}};
    // Alternates the route: "Heroes" goes through the API, "He" natively, the accented name
    // through the API, "" natively, "Hero" through the API. A string kept from an earlier read has
    // to be dropped on either route.
    bool native = false;
    for (const Case& c : cases)
    {
        if (native)
            static_cast<::Object*>(hero->m_CachedPtr)->SetName(c.set);
        else
            hero->set_name(S(c.set));
        native = !native;
        EXPECT_EQ(Text(hero->get_name()), c.read) << c.set;
        EXPECT_EQ(Text(transform->get_name()), c.read) << c.set;
    }
    // The last case set the name back to "Hero", so both strings hold the same characters. They
    // must still be two objects, because names were changed in between.
    EXPECT_NE(hero->get_name().Get(), first.Get()) << "a renamed object hands out a new string";
    EXPECT_EQ(Text(first), "Hero") << "strings handed out before are untouched";
}

TEST_F(ObjectApi, CreateFindAndCloneWithTheCloneSuffix)
{
    Ref<Z::GameObject> hero = Make("Hero");
    Ref<Z::GameObject> unnamed = rt::New<Z::GameObject>();
    EXPECT_EQ(Text(unnamed->get_name()), "New Game Object");
    EXPECT_TRUE(hero->get_transform()) << "a new game object has its Transform";
    EXPECT_EQ(Z::GameObject::Find(S("Hero")).Get(), hero.Get());
    EXPECT_EQ(Z::GameObject::Find(S("Nobody")).Get(), nullptr);
    // A lone path separator names no object and must find none.
    EXPECT_EQ(Z::GameObject::Find(S("/")).Get(), nullptr);

    // The suffix is appended to the copy's name only, so a later search for "Hero" still means the
    // original.
    Ref<Z::Object> clone = Z::Object::Instantiate(hero.Get());
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Get(), hero.Get());
    EXPECT_EQ(Text(clone->get_name()), "Hero(Clone)");

    // A component's clone is the matching component of the cloned game object.
    Ref<behaviourtest::Stats> stats = hero->AddComponent<behaviourtest::Stats>();
    Ref<behaviourtest::Stats> statsClone = Z::Object::Instantiate<behaviourtest::Stats>(stats.Get());
    ASSERT_TRUE(statsClone);
    EXPECT_EQ(Text(statsClone->get_gameObject()->get_name()), "Hero(Clone)");
    // Cloning a component copies its whole game object. The returned Stats belongs to a new object
    // and not to a second slot on hero.
    EXPECT_NE(statsClone->get_gameObject().Get(), hero.Get());

    // A missing parent is no parent: the placement flag is not looked at.
    Ref<Z::GameObject> dead = Make("DeadParent");
    // Fetched while the object is alive, because get_transform on a destroyed object throws.
    Ref<Z::Transform> deadTransform = dead->get_transform();
    Z::Object::DestroyImmediate(dead.Get());
    // Covers a plain null and a non-null wrapper whose native transform is gone. Both have to
    // leave the clone without a parent.
    for (Z::Transform* parent : {static_cast<Z::Transform*>(nullptr), deadTransform.Get()})
    {
        Ref<Z::Object> c = Z::Object::Instantiate(hero.Get(), parent, true);
        ASSERT_TRUE(c);
        EXPECT_EQ(NativeTransform(static_cast<Z::GameObject*>(c.Get()))->GetParent(), nullptr);
    }
    Ref<Z::GameObject> parent = Make("Parent");
    Ref<Z::GameObject> child = Z::Object::Instantiate<Z::GameObject>(hero.Get(), parent->get_transform().Get());
    ASSERT_TRUE(child);
    EXPECT_EQ(NativeTransform(child.Get())->GetParent(), NativeTransform(parent.Get()));

    // The quaternion is the identity rotation. The three coordinates differ, so reading back y as
    // 2 would expose swapped axes.
    Ref<Z::GameObject> placed = Z::Object::Instantiate<Z::GameObject>(hero.Get(), Z::Vector3(1, 2, 3), Z::Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(placed);
    EXPECT_EQ(NativeTransform(placed.Get())->GetPosition().y, 2.0f);

    std::string message;
    // A null template is an ArgumentException, while a destroyed one raises a
    // NullReferenceException in the test above.
    EXPECT_EQ(Thrown([] { Z::Object::Instantiate(static_cast<Z::Object*>(nullptr)); }), "ArgumentException");
    Ref<behaviourtest::SettingsAsset> asset = Z::ScriptableObject::CreateInstance<behaviourtest::SettingsAsset>();
    // A scriptable object has no transform to place, so the overload with a position refuses it.
    EXPECT_EQ(Thrown([&] { Z::Object::Instantiate(asset.Get(), Z::Vector3(), Z::Quaternion(0, 0, 0, 1)); }), "ArgumentException");
    // The cast passes a game object off as a Recorder, which the compiler would otherwise reject,
    // so that the mismatch is met at run time.
    EXPECT_EQ(Thrown([&] { Z::Object::Instantiate<behaviourtest::Recorder>(reinterpret_cast<behaviourtest::Recorder*>(hero.Get())); }),
              "InvalidCastException");
}

TEST_F(ObjectApi, CloneRemapsScriptReferencesIntoTheCopyAndKeepsOutsideOnes)
{
    // One holder is made before the scripts it points at and one after, so
    // that either one's copy is filled in before the copies of its targets
    // whatever order the copies are filled in.
    Ref<Z::GameObject> root = Make("Root");
    // The component order on root becomes Transform, early, sibling, late. The checks on the
    // copies rely on early coming before late.
    Ref<objecttest::Linker> early = root->AddComponent<objecttest::Linker>();
    Ref<Z::GameObject> child = Make("Child");
    // The child must hang below root before any clone is made, or its script and transform would
    // count as outside references.
    child->get_transform()->SetParent(root->get_transform().Get());
    Ref<behaviourtest::Stats> sibling = root->AddComponent<behaviourtest::Stats>();
    // A recognisable value, read again from each copy to show that the reference leads to a Stats
    // that was filled in and not to a bare new one.
    sibling->health = 7;
    Ref<Quick> childScript = child->AddComponent<Quick>();
    Ref<objecttest::Linker> late = root->AddComponent<objecttest::Linker>();
    Ref<Z::GameObject> outside = Make("Outside");
    Ref<behaviourtest::Stats> outsideScript = outside->AddComponent<behaviourtest::Stats>();
    // Both holders get the same five references, and only once all the targets exist.
    for (const Ref<objecttest::Linker>& l : {early, late})
    {
        l->sibling = sibling;
        l->childScript = childScript;
        l->childTransform = child->get_transform();
        l->outsideObject = outside;
        l->outsideScript = outsideScript;
    }

    // Cloning the game object and cloning a holder itself, with and without
    // a parent; each answers the copies of both holders.
    Ref<Z::GameObject> parent = Make("Parent");
    // Lambdas delay the cloning, so each copy is made in its own round of the loop. The three that
    // clone a Linker step up to its game object, so all four can be checked alike.
    const std::function<Ref<Z::GameObject>()> clones[] = {
        [&] { return Z::Object::Instantiate<Z::GameObject>(root.Get()); },
        [&] { return Z::Object::Instantiate<objecttest::Linker>(late.Get())->get_gameObject(); },
        [&] { return Z::Object::Instantiate<objecttest::Linker>(early.Get(), parent->get_transform().Get())->get_gameObject(); },
        [&] { return Z::Object::Instantiate<objecttest::Linker>(late.Get(), Z::Vector3(1, 2, 3), Z::Quaternion(0, 0, 0, 1))->get_gameObject(); },
    };
    for (size_t i = 0; i < std::size(clones); ++i)
    {
        SCOPED_TRACE(i);
        Ref<Z::GameObject> copyRoot = clones[i]();
        ASSERT_TRUE(copyRoot);
        ASSERT_NE(copyRoot.Get(), root.Get());
        // Copies come back in component order, so index 0 is the copy of early and index 1 that of
        // late. The trace texts below depend on this.
        Ref<rt::Array<Ref<objecttest::Linker>>> copies = copyRoot->GetComponents<objecttest::Linker>();
        ASSERT_EQ(copies->get_Length(), 2);
        // Root has a single child, so index 0 is the copy of "Child" in every round.
        Ref<Z::Transform> copyChild = copyRoot->get_transform()->GetChild(0);
        ASSERT_TRUE(copyChild);
        for (int32_t k = 0; k < 2; ++k)
        {
            SCOPED_TRACE(k == 0 ? "made before its targets" : "made after its targets");
            Ref<objecttest::Linker> copy = (*copies)[k];
            ASSERT_TRUE(copy);
            // Compared with both originals, since a copy of one holder must not turn out to be the
            // other holder either.
            ASSERT_NE(copy.Get(), early.Get());
            ASSERT_NE(copy.Get(), late.Get());
            // An ASSERT and not an EXPECT, because health is read through this reference a few
            // lines on.
            ASSERT_TRUE(copy->sibling) << "the sibling script's copy";
            // Not being the original is not enough: the reference has to lead to the Stats on this
            // very copy, not to one left by an earlier round.
            EXPECT_EQ(copy->sibling.Get(), copyRoot->GetComponent<behaviourtest::Stats>().Get());
            EXPECT_NE(copy->sibling.Get(), sibling.Get());
            EXPECT_EQ(copy->sibling->health, 7);
            ASSERT_TRUE(copy->childScript) << "the child's script's copy";
            EXPECT_EQ(copy->childScript.Get(), copyChild->GetComponent<Quick>().Get());
            EXPECT_EQ(copy->childTransform.Get(), copyChild.Get());
            EXPECT_NE(copy->childTransform.Get(), child->get_transform().Get());
            // These targets are not below root, so they are not cloned and the copy must share
            // them.
            EXPECT_EQ(copy->outsideObject.Get(), outside.Get());
            EXPECT_EQ(copy->outsideScript.Get(), outsideScript.Get());
        }
    }
    // The template keeps its own references.
    for (const Ref<objecttest::Linker>& l : {early, late})
    {
        // Remapping must write to the copies alone. Had it written through the template, these
        // references would now lead into the last clone.
        EXPECT_EQ(l->sibling.Get(), sibling.Get());
        EXPECT_EQ(l->childScript.Get(), childScript.Get());
        EXPECT_EQ(l->childTransform.Get(), child->get_transform().Get());
    }
}

TEST_F(ObjectApi, FindObjectsOfTypeSeesOnlyLiveActiveObjects)
{
    // Relies on the reset in SetUp, which leaves no Stats in the world at this point.
    EXPECT_EQ(Z::Object::FindObjectOfType<behaviourtest::Stats>().Get(), nullptr) << "no instance: null, not an exception";
    Ref<Z::GameObject> a = Make("A");
    Ref<Z::GameObject> b = Make("B");
    Ref<behaviourtest::Stats> sa = a->AddComponent<behaviourtest::Stats>();
    b->AddComponent<behaviourtest::Stats>();
    // Deactivating B hides its Stats from the search, so one of two instances is left and it has
    // to be the one on A.
    b->SetActive(false);
    EXPECT_EQ(Z::Object::FindObjectOfType<behaviourtest::Stats>().Get(), sa.Get());
    Ref<rt::Array<Ref<behaviourtest::Stats>>> all = Z::Object::FindObjectsOfType<behaviourtest::Stats>();
    // The length is asserted first so that a wrong result does not lead to reading element 0 of an
    // empty array.
    ASSERT_EQ(all->get_Length(), 1);
    EXPECT_EQ((*all.Get())[0].Get(), sa.Get());
}

TEST_F(ObjectApi, DestroyWaitsForTheQueuedDestructionAndDestroyImmediateDoesNot)
{
    Ref<Z::GameObject> later = Make("Later");
    Ref<Z::GameObject> now = Make("Now");
    Ref<Z::GameObject> timed = Make("Timed");
    Z::Object::Destroy(later.Get());
    Z::Object::DestroyImmediate(now.Get());
    // The delay of 2.5 seconds is 125 frames at 50 frames a second. The frames run below add up to
    // 101, then 111, then 131.
    Z::Object::Destroy(timed.Get(), 2.5f);
    EXPECT_TRUE(later) << "alive until the queued destruction runs";
    EXPECT_FALSE(now);
    Frame();
    EXPECT_FALSE(later) << "gone within the next frame";
    Frames(100);  // 2 seconds at 50 frames a second
    Z::Object::Destroy(timed.Get(), 0.1f);  // already being destroyed: changes nothing
    EXPECT_TRUE(timed);
    // If the second Destroy had replaced the first, its 0.1 seconds would have ended about 5
    // frames after frame 101. The object still being alive at frame 111 shows that it did not.
    Frames(10);
    EXPECT_TRUE(timed);
    // Frame 131 is 2.62 seconds in, past the original 2.5, so the first request has now been
    // carried out.
    Frames(20);
    EXPECT_FALSE(timed);
}

TEST_F(ObjectApi, DontDestroyOnLoadMovesRootsOnly)
{
    Ref<Z::GameObject> root = Make("Keeper");
    Ref<Z::GameObject> child = Make("Child");
    NativeTransform(child.Get())->SetParent(NativeTransform(root.Get()));
    // Scenes are compared by address, so the object counts as kept only if its transform reports
    // this very scene.
    RuntimeScene* kept = &GetSceneManager().GetDontDestroyOnLoadScene();
    LogCapture log;
    Z::Object::DontDestroyOnLoad(child.Get());
    EXPECT_EQ(log.Count("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."), 1u);
    // The refused call on the child must not move its root either.
    EXPECT_NE(NativeTransform(root.Get())->GetScene(), kept);
    Ref<behaviourtest::Stats> stats = root->AddComponent<behaviourtest::Stats>();
    Z::Object::DontDestroyOnLoad(stats.Get());  // a component stands for its game object
    EXPECT_EQ(NativeTransform(root.Get())->GetScene(), kept);
    // Null throws here, unlike in Destroy, and a refusal such as the child's above is logged and
    // not thrown.
    EXPECT_EQ(Thrown([] { Z::Object::DontDestroyOnLoad(nullptr); }), "NullReferenceException");
}

TEST_F(ObjectApi, AddAndGetComponentsByTypeAndByName)
{
    Ref<Z::GameObject> go = Make("Holder");
    EXPECT_EQ(go->GetComponent<behaviourtest::Stats>().Get(), nullptr) << "the zeroed cell";
    Ref<behaviourtest::Stats> stats = go->AddComponent<behaviourtest::Stats>();
    ASSERT_TRUE(stats);
    EXPECT_EQ(go->GetComponent<behaviourtest::Stats>().Get(), stats.Get());
    EXPECT_EQ(stats->GetComponent<behaviourtest::Stats>().Get(), stats.Get());
    EXPECT_EQ(go->GetComponent(Z::TypeOf<behaviourtest::Stats>()).Get(), stats.Get());
    EXPECT_EQ(go->GetComponent(S("Stats")).Get(), stats.Get());
    // A lookup by name finds engine components as well as scripts. The cast merely lets the
    // addresses of two differently typed wrappers be compared.
    EXPECT_EQ(stats->GetComponent(S("Transform")).Get(), reinterpret_cast<Z::Component*>(go->get_transform().Get()));
    EXPECT_EQ(stats->get_gameObject().Get(), go.Get());
    EXPECT_EQ(stats->get_transform().Get(), go->get_transform().Get());
    EXPECT_EQ(Text(stats->GetScriptClassName()), "Stats");
    // A script object names its class with the class's namespace.
    EXPECT_EQ(Text(stats->ToString()), "Holder (Game.Stats)");

    // Refusals answer null and log why.
    struct Refusal
    {
        System::Type* type;
        const char* log;
    };
    // The base class itself, no type at all, and a class that derives from System::Object and so
    // is no component. Each has its own text, and all answer null without throwing.
    const Refusal refusals[] = {
        {Z::TypeOf<Z::MonoBehaviour>(), "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead."},
        {nullptr, "AddComponent asking for invalid type"},
        {Z::TypeOf<objecttest::RequirementHelper>(), "AddComponent asking for \"RequirementHelper\" which is not a Zeruz engine type."},
    };
    for (const Refusal& r : refusals)
    {
        // A new capture for each row, so the count of 1 refers to that row's message alone.
        LogCapture log;
        EXPECT_EQ(go->AddComponent(r.type).Get(), nullptr) << r.log;
        EXPECT_EQ(log.Count(r.log), 1u) << r.log;
    }

    // The plain array forms are component arrays, the generic ones typed.
    go->AddComponent<behaviourtest::Stats>();
    Ref<rt::Array<Ref<behaviourtest::Stats>>> typed = go->GetComponents<behaviourtest::Stats>();
    ASSERT_EQ(typed->get_Length(), 2);
    // Results follow the order of adding, so the first Stats stays at index 0 after a second one
    // joins it.
    EXPECT_EQ((*typed.Get())[0].Get(), stats.Get());
    Ref<rt::Array<Ref<Z::Component>>> plain = go->GetComponents(Z::TypeOf<Z::Component>());
    EXPECT_EQ(plain->get_Length(), 3) << "the Transform and both scripts";

    // The list form replaces the list's contents with what was found.
    auto* list = rt::New<System::Collections::Generic::List<Ref<behaviourtest::Stats>>>();
    // Three empty entries make the list longer than the result. Going from 3 down to 2 shows that
    // the old contents were replaced and not appended to or partly overwritten.
    list->Add(nullptr);
    list->Add(nullptr);
    list->Add(nullptr);
    stats->GetComponents<behaviourtest::Stats>(list);
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_EQ(Z::NoAllocHelpers::SafeLength(list), 2);
    // The array handed out is the list's own backing store and not a copy. It can be longer than
    // the count, so readers have to stop at SafeLength.
    EXPECT_EQ(Z::NoAllocHelpers::ExtractArrayFromList(list), reinterpret_cast<System::Array*>(list->_items.Get()));
}

// A game object being destroyed refuses every add before the script class
// is looked at; a live one refuses the abstract class for what it is.
TEST_F(ObjectApi, AddingAScriptChecksTheGameObjectBeforeTheScriptClass)
{
    const char* const abstractText = "Can't add script behaviour AbstractScript. The script class can't be abstract!";
    const char* const destroyedText = "Can't add component to object that is being destroyed.";
    const struct
    {
        bool beingDestroyed;
        const char* log;
        // For the host being destroyed both refusals would apply, since the class is abstract in
        // both rows. Requiring one text and forbidding the other is what pins down the order of
        // the two checks.
        const char* notLogged;
    } cases[] = {{false, abstractText, destroyedText}, {true, destroyedText, abstractText}};
    for (const auto& c : cases)
    {
        Ref<Z::GameObject> go = Make("Host");
        // Marks the object without destroying it, so its component count can still be read at the
        // end.
        if (c.beingDestroyed)
            Native(go.Get())->MarkBeingDestroyed();
        LogCapture log;
        EXPECT_EQ(go->AddComponent(Z::TypeOf<objecttest::AbstractScript>()).Get(), nullptr) << c.log;
        EXPECT_EQ(log.Count(c.log), 1u) << c.log;
        EXPECT_EQ(log.Count(c.notLogged), 0u) << c.log;
        EXPECT_EQ(Native(go.Get())->GetComponentCount(), 1u) << "only the Transform";
    }
}

// A class that allows one instance refuses a second of itself or of its
// subclass; the refusal names the class that allows one only when the
// existing component is of a subclass.
TEST_F(ObjectApi, AClassThatAllowsOneInstanceNamesItselfOnlyBehindAnExistingSubclass)
{
    // Starts with a line break because it is the second line of the same log entry, and Count is
    // given the whole text.
    const char* const onlyOne = "\nA GameObject can only contain one 'OnlyOne' component.";
    const struct
    {
        System::Type* existing;
        System::Type* added;
        std::string log;
    } cases[] = {
        {Z::TypeOf<objecttest::OnlyOne>(), Z::TypeOf<objecttest::OnlyOne>(),
         "Can't add 'OnlyOne' to Host because a 'OnlyOne' is already added to the game object!"},
        {Z::TypeOf<objecttest::OnlyOne>(), Z::TypeOf<objecttest::OnlyOneKind>(),
         "Can't add 'OnlyOneKind' to Host because a 'OnlyOne' is already added to the game object!"},
        {Z::TypeOf<objecttest::OnlyOneKind>(), Z::TypeOf<objecttest::OnlyOne>(),
         std::string("Can't add 'OnlyOne' to Host because a 'OnlyOneKind' is already added to the game object!") + onlyOne},
        {Z::TypeOf<objecttest::OnlyOneKind>(), Z::TypeOf<objecttest::OnlyOneKind>(),
         std::string("Can't add 'OnlyOneKind' to Host because a 'OnlyOneKind' is already added to the game object!") + onlyOne},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.log);
        Ref<Z::GameObject> go = Make("Host");
        // The first add has to succeed, or the refusal of the second would prove nothing.
        ASSERT_TRUE(go->AddComponent(c.existing));
        LogCapture log;
        EXPECT_EQ(go->AddComponent(c.added).Get(), nullptr);
        EXPECT_EQ(log.Count(c.log.c_str()), 1u);
        EXPECT_EQ(Native(go.Get())->GetComponentCount(), 2u) << "the Transform and the first script";
    }
}

TEST_F(ObjectApi, ComponentsInChildrenSkipInactiveUnlessAsked)
{
    Ref<Z::GameObject> root = Make("Root");
    Ref<Z::GameObject> on = Make("On");
    Ref<Z::GameObject> off = Make("Off");
    NativeTransform(on.Get())->SetParent(NativeTransform(root.Get()));
    NativeTransform(off.Get())->SetParent(NativeTransform(root.Get()));
    Ref<behaviourtest::Stats> onStats = on->AddComponent<behaviourtest::Stats>();
    Ref<behaviourtest::Stats> offStats = off->AddComponent<behaviourtest::Stats>();
    // Only this branch is switched off. Root and On remain active, so the difference between the
    // counts below comes from Off alone.
    off->SetActive(false);
    EXPECT_FALSE(off->get_activeSelf());
    EXPECT_TRUE(on->get_activeInHierarchy());

    EXPECT_EQ(root->GetComponentsInChildren<behaviourtest::Stats>()->get_Length(), 1);
    EXPECT_EQ(root->GetComponentsInChildren<behaviourtest::Stats>(true)->get_Length(), 2);
    // Root has no Stats of its own, so the search has to go down, and the first active one is on
    // On.
    EXPECT_EQ(root->GetComponentInChildren<behaviourtest::Stats>().Get(), onStats.Get());
    // The search upwards starts at the component's own object, so it finds itself.
    EXPECT_EQ(onStats->GetComponentInParent<behaviourtest::Stats>().Get(), onStats.Get());
    EXPECT_EQ(root->GetComponentsInChildren(Z::TypeOf<behaviourtest::Stats>(), true)->get_Length(), 2);
    auto* parents = rt::New<System::Collections::Generic::List<Ref<Z::Transform>>>();
    // The flag is needed because the search starts on the inactive Off. The two transforms are
    // those of Off and Root.
    offStats->GetComponentsInParent<Z::Transform>(true, parents);
    EXPECT_EQ(parents->get_Count(), 2) << "its own and its parent's";
}

TEST_F(ObjectApi, ConstructorWithComponentTypesAndRequiredComponents)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The slot is global to the process, so the old method is kept and put back at the end of the
    // test.
    ScriptingMethodPtr saved = core.AttributeHelperEngine_GetRequiredComponents;
    core.AttributeHelperEngine_GetRequiredComponents = ScriptingClassGetMethodByName(rt::ClassOf<objecttest::RequirementHelper>(), "Required");
    // Answers remembered from the real query would otherwise hide the helper from classes that
    // were asked about before.
    FlushManagedAttributeCaches();

    // An empty array is accepted and leaves the object with its Transform alone. A null one,
    // further down, throws.
    auto* none = rt::NewArray<Ref<System::Type>>(0);
    Ref<Z::GameObject> bare = rt::New<Z::GameObject>(S("Bare"), none);
    EXPECT_EQ(bare->GetComponents(Z::TypeOf<Z::Component>())->get_Length(), 1) << "the same as new GameObject(name)";

    auto* types = rt::NewArray<Ref<System::Type>>(1);
    (*types)[0] = Z::TypeOf<objecttest::Armoured>();
    Ref<Z::GameObject> knight = rt::New<Z::GameObject>(S("Knight"), types);
    EXPECT_TRUE(knight->GetComponent<objecttest::Armoured>());
    EXPECT_TRUE(knight->GetComponent<behaviourtest::Recorder>()) << "required components are added first";
    EXPECT_TRUE(knight->GetComponent<behaviourtest::Stats>());
    // One type was requested and four components result: Transform, Recorder, Stats and Armoured.
    EXPECT_EQ(knight->GetComponents(Z::TypeOf<Z::Component>())->get_Length(), 4);

    // The cast picks the constructor that takes an array, as a bare nullptr has no such type.
    EXPECT_EQ(Thrown([] { rt::New<Z::GameObject>(S("NoArray"), static_cast<rt::Array<Ref<System::Type>>*>(nullptr)); }), "NullReferenceException");
    EXPECT_TRUE(Z::GameObject::Find(S("NoArray"))) << "the game object exists before the array is looked at";

    core.AttributeHelperEngine_GetRequiredComponents = saved;
    // Flushed again after the restore, so that answers given by RequirementHelper do not outlive
    // this test.
    FlushManagedAttributeCaches();
}

// The scripts a request is adding already answer later requirements, so two
// scripts that require each other come in one request, the required one first.
TEST_F(ObjectApi, TwoScriptsThatRequireEachOtherAreAddedTogether)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingMethodPtr saved = core.AttributeHelperEngine_GetRequiredComponents;
    core.AttributeHelperEngine_GetRequiredComponents = ScriptingClassGetMethodByName(rt::ClassOf<objecttest::RequirementHelper>(), "Required");
    FlushManagedAttributeCaches();

    Ref<Z::GameObject> go = Make("Pair");
    // Rider asks for Horse, and Horse asks for Rider. That Rider is already part of the request,
    // so the chain ends there instead of going round again.
    Ref<objecttest::Rider> rider = go->AddComponent<objecttest::Rider>();
    ASSERT_TRUE(rider);
    ::GameObject* native = Native(go.Get());
    // Asserted before indexing. Slot 0 is the Transform, slot 1 the Horse that was required, and
    // slot 2 the Rider that was asked for.
    ASSERT_EQ(native->GetComponentCount(), 3u);
    EXPECT_EQ(native->ComponentAt(1), go->GetComponent<objecttest::Horse>()->m_CachedPtr);
    EXPECT_EQ(native->ComponentAt(2), rider->m_CachedPtr);

    // With both present, a further Horse needs nothing more.
    EXPECT_TRUE(go->AddComponent<objecttest::Horse>());
    // The existing Rider satisfies the new Horse, so the count goes from 3 to 4 and no second
    // Rider appears.
    EXPECT_EQ(native->GetComponentCount(), 4u);

    core.AttributeHelperEngine_GetRequiredComponents = saved;
    FlushManagedAttributeCaches();
}

// A required engine type that is abstract cannot be made: the one refusal
// names every concrete type that would answer it, and nothing is added.
TEST_F(ObjectApi, AScriptRequiringAnAbstractEngineTypeNamesTheTypesThatWouldDo)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingMethodPtr saved = core.AttributeHelperEngine_GetRequiredComponents;
    // Without the helper Painter would state no requirement, and there would be nothing to refuse.
    core.AttributeHelperEngine_GetRequiredComponents = ScriptingClassGetMethodByName(rt::ClassOf<objecttest::RequirementHelper>(), "Required");
    FlushManagedAttributeCaches();

    const RuntimeTypeRecord* renderer = FindTypeByName("Renderer");
    ASSERT_NE(renderer, nullptr);
    // The premise of the test: a Renderer that could be created would simply be added.
    ASSERT_TRUE(renderer->isAbstract);
    std::vector<const RuntimeTypeRecord*> concrete;
    // The expected names are collected from the type registry at run time, so the text keeps up
    // with the renderer types registered and does not depend on a fixed list.
    CollectDerivedTypes(renderer, concrete, 1);
    std::string names;
    // Builds the text the way the message quotes it: one type gives 'A', two give 'A' or 'B'.
    for (const RuntimeTypeRecord* t : concrete)
        names += (names.empty() ? "'" : " or '") + std::string(t->className) + "'";
    // Guards against an empty collection, with which the comparison below would be made against a
    // message naming no type.
    EXPECT_NE(names.find("'MeshRenderer'"), std::string::npos) << names;

    Ref<Z::GameObject> go = Make("Easel");
    LogCapture log;
    EXPECT_FALSE(go->AddComponent<objecttest::Painter>());
    EXPECT_EQ(log.Count("Adding component failed. Add required component of type " + names + " to the game object 'Easel' first."), 1u);
    // The failure has to be reported once and in its specific form, so neither a more general
    // refusal nor a second entry may accompany it.
    EXPECT_EQ(log.CountContaining("Cannot add component of type"), 0u);
    EXPECT_EQ(log.CountContaining("Adding component failed"), 1u);
    EXPECT_EQ(Native(go.Get())->GetComponentCount(), 1u) << "only the Transform";

    core.AttributeHelperEngine_GetRequiredComponents = saved;
    FlushManagedAttributeCaches();
}

TEST_F(ObjectApi, LayerTagActivityAndMessages)
{
    Ref<Z::GameObject> go = Make("Target");
    go->AddComponent<behaviourtest::Receiver>();
    go->set_layer(5);
    EXPECT_EQ(go->get_layer(), 5);
    {
        LogCapture log;
        // 32 and -1 lie just outside the two ends of the range. Each is logged and ignored, so the
        // layer stays at the 5 set before.
        go->set_layer(32);
        go->set_layer(-1);
        EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 2u);
    }
    EXPECT_EQ(go->get_layer(), 5);
    {
        LogCapture log;
        // Both answers are false, yet an empty name and an undefined one are told apart in the
        // log. Neither throws.
        EXPECT_FALSE(go->CompareTag(S("")));
        EXPECT_FALSE(go->CompareTag(S("NoSuchTag")));
        EXPECT_EQ(log.Count("Tag: tag name is null or empty."), 1u);
        EXPECT_EQ(log.Count("Tag: NoSuchTag is not defined."), 1u);
    }

    // The argument travels as an object, so the number is boxed; the receiver's event shows it
    // unpacked as 7.
    go->SendMessage(S("TakeInt"), rt::Box<int32_t>(7));
    EXPECT_EQ(behaviourtest::Joined(), "Target.TakeInt(7)");
    // Cleared so that the empty text expected below can only mean that the second message was not
    // delivered.
    behaviourtest::ClearEvents();
    go->SetActive(false);
    go->SendMessage(S("TakeInt"), rt::Box<int32_t>(8));
    EXPECT_EQ(behaviourtest::Joined(), "") << "an inactive game object receives nothing";
}

TEST_F(ObjectApi, BehaviourEnabledState)
{
    Ref<Z::GameObject> go = Make("Switch");
    Ref<behaviourtest::Stats> s = go->AddComponent<behaviourtest::Stats>();
    EXPECT_TRUE(s->get_enabled());
    EXPECT_TRUE(s->get_isActiveAndEnabled());
    s->set_enabled(false);
    EXPECT_FALSE(s->get_enabled());
    EXPECT_FALSE(s->get_isActiveAndEnabled());
    // Enabled again before the object is switched off, to separate the two states: enabled is the
    // component's own flag and stays true, while isActiveAndEnabled also needs an active game
    // object.
    s->set_enabled(true);
    go->SetActive(false);
    EXPECT_TRUE(s->get_enabled());
    EXPECT_FALSE(s->get_isActiveAndEnabled());
    EXPECT_TRUE(s->get_useGUILayout());
    s->set_useGUILayout(false);
    EXPECT_FALSE(s->get_useGUILayout());
}

TEST_F(ObjectApi, InvokeRepeatingRateCheck)
{
    Ref<Z::GameObject> go = Make("Q");
    Ref<Quick> q = go->AddComponent<Quick>();
    // Zero is accepted, and so is anything above 0.00001; the limit itself is refused, as
    // 0.0000101 and 0.00001 show. NaN fails every ordered comparison, so a check written only as
    // "refuse if below the limit" would let it through.
    const struct
    {
        float rate;
        bool accepted;
    } rates[] = {
        {0.0f, true}, {0.0000101f, true}, {1.0f, true}, {0.00001f, false}, {0.000005f, false}, {-1.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& r : rates)
    {
        // Drops what an accepted row before it has queued, or IsInvoking would be true for a
        // refused rate.
        q->CancelInvoke();
        EXPECT_EQ(Thrown([&] { q->InvokeRepeating(S("Ping"), 1.0f, r.rate); }), r.accepted ? "" : "ZeruzException") << r.rate;
        EXPECT_EQ(q->IsInvoking(S("Ping")), r.accepted) << r.rate << ": nothing is queued on refusal";
    }
    q->CancelInvoke();
    EXPECT_FALSE(q->IsInvoking());

    // A rate of 0 behaves like Invoke: one call after the delay.
    q->InvokeRepeating(S("Ping"), 0.1f, 0.0f);
    Frames(20);
    // The first and the last match being the same means at most one call. With no call both would
    // be npos and still equal, so the next check rules that out.
    EXPECT_EQ(behaviourtest::Joined().find("Q.Ping"), behaviourtest::Joined().rfind("Q.Ping"));
    EXPECT_NE(behaviourtest::Joined().find("Q.Ping"), std::string::npos);
    EXPECT_FALSE(q->IsInvoking());
    q->Invoke(S("Ping"), 5.0f);
    EXPECT_TRUE(q->IsInvoking(S("Ping")));
    q->CancelInvoke(S("Ping"));
    EXPECT_FALSE(q->IsInvoking(S("Ping")));
}

TEST_F(ObjectApi, CoroutinesStartedAndStoppedThroughTheBehaviour)
{
    Ref<Z::GameObject> go = Make("C");
    Ref<behaviourtest::Yielder> y = go->AddComponent<behaviourtest::Yielder>();
    Ref<Quick> q = go->AddComponent<Quick>();

    // The checks before the engine is called.
    EXPECT_EQ(Thrown([&] { y->StartCoroutine(S("")); }), "NullReferenceException");
    // The casts select the overload, since a bare nullptr would fit both the string and the
    // enumerator form.
    EXPECT_EQ(Thrown([&] { y->StartCoroutine(static_cast<System::String*>(nullptr)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { y->StartCoroutine(static_cast<System::Collections::IEnumerator*>(nullptr)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { y->StopCoroutine(static_cast<Z::Coroutine*>(nullptr)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { y->StopCoroutine(static_cast<System::Collections::IEnumerator*>(nullptr)); }), "NullReferenceException");

    EXPECT_EQ(q->StartCoroutine(q->Done().Get()).Get(), nullptr) << "a routine that ends in its first step gives no handle";

    // Handles the script keeps; released at the end as their finalizers would.
    // A managed list: nothing else holds them, and the frames collect.
    Ref<System::Collections::Generic::List<Ref<Z::Coroutine>>> handles = rt::New<System::Collections::Generic::List<Ref<Z::Coroutine>>>();
    Ref<Z::Coroutine> loop = y->StartCoroutine(S("Loop"));
    ASSERT_TRUE(loop.Get() != nullptr);
    handles->Add(loop);
    Frames(2);
    EXPECT_NE(behaviourtest::Joined().find("C.loop"), std::string::npos);
    y->StopCoroutine(loop.Get());
    // Cleared after the stop, so any "loop" found later must come from a step taken after it.
    behaviourtest::ClearEvents();
    Frames(2);
    EXPECT_EQ(behaviourtest::Joined().find("loop"), std::string::npos) << "stopped by its handle";

    // Kept in a variable because stopping by enumerator needs the same object that was started;
    // calling Loop() again would make a different one.
    Ref<System::Collections::IEnumerator> routine = y->Loop();
    handles->Add(y->StartCoroutine(routine.Get()));
    y->StopCoroutine(routine.Get());
    handles->Add(y->StartCoroutine(S("Loop")));
    // A second routine of the same name, so that stopping by name has two to deal with.
    handles->Add(y->StartCoroutine(S("Loop")));
    y->StopCoroutine(S("Loop"));
    handles->Add(y->StartCoroutine(S("Loop")));
    // Ends the routine started just above. After this, none of the four started since the last
    // clear may take another step.
    y->StopAllCoroutines();
    behaviourtest::ClearEvents();
    Frames(2);
    EXPECT_EQ(behaviourtest::Joined().find("loop"), std::string::npos) << behaviourtest::Joined();
    // Five handles were collected, and their native records are still held on the script's behalf
    // although the routines have been stopped.
    for (int32_t i = 0; i < handles->get_Count(); ++i)
    {
        Ref<Z::Coroutine> h = handles->get_Item(i);
        ASSERT_TRUE(h.Get() != nullptr);
        // Let go of as a script does: the finalizer finds nothing to release.
        ReleaseCoroutineFromScript(static_cast<CoroutineRecord*>(h->m_Ptr));
        h->m_Ptr = nullptr;
    }

    {
        LogCapture log;
        EXPECT_EQ(y->StartCoroutine(S("NoSuchMethod")).Get(), nullptr);
        EXPECT_EQ(log.Count("Coroutine 'NoSuchMethod' couldn't be started!"), 1u);
    }
    // An inactive object refuses with a log and a null answer, whereas a destroyed one, at the
    // end, throws.
    go->SetActive(false);
    {
        LogCapture log;
        EXPECT_EQ(y->StartCoroutine(S("Loop")).Get(), nullptr);
        EXPECT_EQ(log.Count("Coroutine 'Loop' couldn't be started because the the game object 'C' is inactive!"), 1u);
    }
    Z::Object::DestroyImmediate(go.Get());
    EXPECT_EQ(Thrown([&] { y->StartCoroutine(S("Loop")); }), "NullReferenceException");
}

namespace
{
// One step that yields, then the end: a second step tells whether the first
// was taken.
rt::Coroutine YieldsOnceBody()
{
    // Yields an empty object. Its value is not looked at, only whether the step reports that there
    // is more.
    co_yield Ref<System::Object>();
}
Ref<System::Collections::IEnumerator> YieldsOnce()
{
    return YieldsOnceBody();
}
}  // namespace

// The engine's step call checks its result address before it steps the
// enumerator, and writes each step's answer there.
TEST_F(ObjectApi, TheCoroutineStepCallChecksItsResultAddressBeforeStepping)
{
    Ref<System::Collections::IEnumerator> routine = YieldsOnce();
    std::string param;
    try
    {
        // Throws before the line after it is reached, so arriving at ADD_FAILURE means the address
        // was not checked.
        Z::SetupCoroutine::InvokeMoveNext(routine, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (System::Exception* e)
    {
        EXPECT_EQ(e->rt_class->name, std::string("ArgumentException"));
        // The cast gives access to the parameter name, which the base exception type used in the
        // catch does not offer here.
        auto* argument = dynamic_cast<System::ArgumentException*>(e);
        ASSERT_NE(argument, nullptr);
        param = Text(argument->m_paramName);
    }
    EXPECT_EQ(param, "returnValueAddress");

    // Starts out false so that the true expected next must have been written by the call.
    bool more = false;
    Z::SetupCoroutine::InvokeMoveNext(routine, &more);
    EXPECT_TRUE(more) << "the refused call took no step";
    // The routine has one yield, so the answers are true and then false. Had the refused call
    // taken a step, the first answer would already be false.
    Z::SetupCoroutine::InvokeMoveNext(routine, &more);
    EXPECT_FALSE(more);
    EXPECT_EQ(Thrown([] {
                  // A valid result address is passed here so that the missing enumerator is the
                  // only thing wrong.
                  bool b = false;
                  Z::SetupCoroutine::InvokeMoveNext(nullptr, &b);
              }),
              "NullReferenceException");
}

TEST_F(ObjectApi, ScriptableObjectsFromCreateInstanceAndFromNew)
{
    // Cleared first, so the Awake found below comes from CreateInstance.
    behaviourtest::ClearEvents();
    Ref<behaviourtest::SettingsAsset> made = Z::ScriptableObject::CreateInstance<behaviourtest::SettingsAsset>();
    ASSERT_TRUE(made);
    EXPECT_NE(behaviourtest::Joined().find("Awake"), std::string::npos);
    EXPECT_EQ(Z::ScriptableObject::CreateInstance(Z::TypeOf<behaviourtest::Stats>()).Get(), nullptr) << "not a scriptable object class";
    EXPECT_EQ(Z::ScriptableObject::CreateInstance(nullptr).Get(), nullptr);

    // Capturing starts after the CreateInstance calls, so the single warning belongs to the direct
    // construction below.
    LogCapture log;
    Ref<behaviourtest::SettingsAsset> direct = rt::New<behaviourtest::SettingsAsset>();
    EXPECT_TRUE(direct) << "bound in its own constructor";
    EXPECT_EQ(log.Count("Game.SettingsAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new SettingsAsset."), 1u);
    // Objects made either way are destroyed alike, and both handles turn null at once.
    Z::Object::DestroyImmediate(made.Get());
    Z::Object::DestroyImmediate(direct.Get());
    EXPECT_FALSE(made);
    EXPECT_FALSE(direct);
}
}  // namespace

namespace objecttest
{
// A shader built from a stored form with one pass of a vertex and a
// fragment program, or with no subshader at all.
::Shader* MakeEngineShader(const char* name, bool withPass)
{
    ::Shader* shader = static_cast<::Shader*>(
        Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The form is filled in completely before the two awake calls at the end, which work from it.
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = name;
    if (withPass)
    {
        SerializedPass pass;
        // Sets bits 1 and 2, giving 6, to match the entries 1 and 2 of m_Programs that the loop
        // fills. Mask and entries have to agree.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram sub;
            sub.m_GpuProgramType = stage == 1 ? 23 : 24;
            pass.m_Programs[stage].m_SubPrograms.push_back(sub);
        }
        // push_back copies, so each level is finished before it goes into the next: sub-programs
        // into the pass, the pass into the subshader, the subshader into the form.
        SerializedSubShader sub;
        sub.m_Passes.push_back(pass);
        form.m_SubShaders.push_back(sub);
    }
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}

TEST_F(ObjectApi, ShaderFindGoesThroughTheNameRegistry)
{
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Remembered so that the context can be given back its own mapper. The one installed here
    // holds just the two shaders added below.
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    ::Shader* diffuse = MakeEngineShader("Legacy Shaders/Diffuse", true);
    ::Shader* empty = MakeEngineShader("Empty", false);
    mapper->AddShader(diffuse, "Legacy Shaders/Diffuse");
    mapper->AddShader(empty, "Empty");

    // No shader is registered as plain "Diffuse". Find has to reach the one stored under the
    // "Legacy Shaders/" prefix.
    Ref<Z::Shader> found = Z::Shader::Find(S("Diffuse"));
    ASSERT_TRUE(found);
    EXPECT_EQ(diffuse->GetInstanceID(), found->GetInstanceID());
    EXPECT_TRUE(found->get_isSupported());
    // Names are matched with their case, and a null name answers null without throwing.
    EXPECT_FALSE(Z::Shader::Find(S("diffuse")));
    EXPECT_FALSE(Z::Shader::Find(nullptr));
    Ref<Z::Shader> unsupported = Z::Shader::Find(S("Empty"));
    // Find does not filter by support: a shader without a subshader is still returned, and the
    // caller has to ask get_isSupported.
    ASSERT_TRUE(unsupported);
    EXPECT_FALSE(unsupported->get_isSupported());

    // The old mapper goes back before this one is destroyed, so the context does not point at a
    // dead object in between.
    SetManagerPtrInContext(kScriptMapper, previous);
    DestroySingleObject(diffuse);
    DestroySingleObject(empty);
    DestroySingleObject(mapper);
}
}  // namespace objecttest
