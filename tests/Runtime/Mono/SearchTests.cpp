#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
ScriptingObjectPtr TypeObject(ScriptingClassPtr klass)
{
    return ScriptingClassGetTypeObject(klass);
}

template<class T>
ScriptingObjectPtr TypeOfManaged()
{
    return TypeObject(rt::ClassOf<T>());
}

// A script component on the game object whose managed instance is of
// the script class.
MonoBehaviour* AddScript(GameObject* go, ScriptingClassPtr scriptClass)
{
    MonoBehaviour* script = Make<MonoBehaviour>();
    go->AppendComponentNoAwake(script);
    ConnectScriptingWrapperToObject(script, ScriptingObjectNew(scriptClass));
    return script;
}

std::vector<Object*> NativesOf(ScriptingObjectPtr arrayObject)
{
    std::vector<Object*> out;
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(ToRuntimeObject(arrayObject));
    for (uintptr_t i = 0; i < ScriptingArrayLength(array); ++i)
        out.push_back(static_cast<Object*>(
            GetCachedPtrFromScriptingWrapper(*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, i, sizeof(void*))))));
    return out;
}

// root (active) -> a (inactive) -> a1 ; root -> b (active)
struct Hierarchy
{
    TestTransform *rootT, *aT, *a1T, *bT;
    GameObject* root = MakeGameObject("root", &rootT, false);
    GameObject* a = MakeGameObject("a", &aT, false);
    GameObject* a1 = MakeGameObject("a1", &a1T, false);
    GameObject* b = MakeGameObject("b", &bT, false);
    Hierarchy()
    {
        aT->SetParent(rootT);
        a1T->SetParent(aT);
        bT->SetParent(rootT);
        root->SetActive(true);
        b->SetActive(true);
        a1->SetActive(true);  // its own flag; its parent keeps it inactive
    }
    ~Hierarchy()
    {
        for (GameObject* go : {a1, a, b, root})
            DestroyGameObject(go);
    }
};

ScriptingObjectPtr Search(GameObject* go, ScriptingObjectPtr type, bool recursive, bool single, bool inactive, int direction,
                          ScriptingObjectPtr list = nullptr, ScriptingExceptionPtr* exception = nullptr)
{
    ScriptingComponentSearch r{go, type, list, recursive, single, inactive, direction, 1};
    return FindComponentsForScripting(r, exception);
}

TEST(ComponentSearch, EngineTypeThroughChildrenAndParents)
{
    Hierarchy h;
    ScriptingObjectPtr transform = TypeOfManaged<ZeruzEngine::Transform>();
    // Children: inactive children are entered only with inactive ones.
    EXPECT_EQ(NativesOf(Search(h.root, transform, true, false, false, 0)), (std::vector<Object*>{h.rootT, h.bT}));
    EXPECT_EQ(NativesOf(Search(h.root, transform, true, false, true, 0)), (std::vector<Object*>{h.rootT, h.aT, h.a1T, h.bT}));
    // An inactive starting object is still searched for children...
    EXPECT_EQ(NativesOf(Search(h.a, transform, true, false, false, 0)), (std::vector<Object*>{h.aT, h.a1T}));
    // ...but skipped when walking parents.
    EXPECT_EQ(NativesOf(Search(h.a1, transform, true, false, false, 1)), (std::vector<Object*>{h.rootT}));
    EXPECT_EQ(NativesOf(Search(h.a1, transform, true, false, true, 1)), (std::vector<Object*>{h.a1T, h.aT, h.rootT}));
    // Self only, whatever the active state.
    EXPECT_EQ(NativesOf(Search(h.a, transform, false, false, false, 0)), (std::vector<Object*>{h.aT}));
    ScriptingObjectPtr first = Search(h.root, transform, true, true, false, 0);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(first), h.rootT);
    EXPECT_EQ(FindComponentByTypeFast(h.b, transform), GetOrCreateScriptingWrapper(h.bT));
    EXPECT_EQ(FindComponentByName(h.b, "Transform"), GetOrCreateScriptingWrapper(h.bT));
    EXPECT_EQ(Search(h.root, TypeOfManaged<ZeruzEngine::Behaviour>(), true, true, true, 0), nullptr);
}

TEST(ComponentSearch, ScriptClassesAndInterfaces)
{
    Hierarchy h;
    MonoBehaviour* enemy = AddScript(h.root, rt::ClassOf<fixture::Enemy>());
    MonoBehaviour* boss = AddScript(h.b, rt::ClassOf<fixture::Boss>());
    AddScript(h.b, rt::ClassOf<fixture::Player>());
    TestCollider* collider = Make<TestCollider>();
    h.b->AppendComponentNoAwake(collider);

    EXPECT_EQ(NativesOf(Search(h.root, TypeOfManaged<fixture::Enemy>(), true, false, false, 0)), (std::vector<Object*>{enemy, boss}));
    EXPECT_EQ(NativesOf(Search(h.root, TypeOfManaged<fixture::Boss>(), true, false, false, 0)), (std::vector<Object*>{boss}));
    // Interfaces match scripts and engine components alike.
    EXPECT_EQ(NativesOf(Search(h.root, TypeOfManaged<fixture::IDamageable>(), true, false, false, 0)),
              (std::vector<Object*>{enemy, boss, collider}));
    // A script's wrapper is its managed instance.
    EXPECT_EQ(Search(h.b, TypeOfManaged<fixture::Enemy>(), false, true, false, 0), boss->GetCachedScriptingObject());
    EXPECT_EQ(FindComponentByName(h.b, "Boss"), boss->GetCachedScriptingObject());
    EXPECT_EQ(FindComponentByName(h.b, "Nothing"), nullptr);
    EXPECT_EQ(FindComponentByTypeFast(h.root, TypeOfManaged<fixture::Enemy>()), enemy->GetCachedScriptingObject());
}

TEST(ComponentSearch, FillsTheGivenList)
{
    Hierarchy h;
    typedef System::Collections::Generic::List<rt::Ref<ZeruzEngine::Transform>> TransformList;
    TransformList* list = rt::New<TransformList>(8);
    auto* items = list->_items.Get();
    const int32_t version = list->_version;
    EXPECT_EQ(Search(h.root, TypeOfManaged<ZeruzEngine::Transform>(), true, false, true, 0, list), nullptr);
    EXPECT_EQ(list->_items.Get(), items);  // long enough: kept
    EXPECT_EQ(list->_size, 4);
    EXPECT_EQ(list->_version, version + 1);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper((*items)[3].GetObject()), h.bT);

    TransformList* small = rt::New<TransformList>(1);
    auto* smallItems = small->_items.Get();
    Search(h.root, TypeOfManaged<ZeruzEngine::Transform>(), true, false, true, 0, small);
    EXPECT_NE(small->_items.Get(), smallItems);
    EXPECT_EQ(small->_items->get_Length(), 4);
    EXPECT_EQ(small->_size, 4);
}

TEST(ComponentSearch, RefusedRequests)
{
    Hierarchy h;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(Search(h.root, nullptr, true, false, false, 0, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "ArgumentException");
    EXPECT_EQ(rt::ToUtf8(static_cast<System::Exception*>(exception)->_message.Get()), "Type cannot be null.");

    h.bT->loadingChild = true;
    EXPECT_EQ(Search(h.root, TypeOfManaged<ZeruzEngine::Transform>(), true, false, false, 0, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::Exception*>(exception)->_message.Get()),
              "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.");
    ScriptingComponentSearch r{h.root, TypeOfManaged<ZeruzEngine::Transform>(), nullptr, 1, 0, 0, 0, 1};
    EXPECT_THROW(FindComponentsForScriptingOrRaise(r), System::InvalidOperationException*);
    h.bT->loadingChild = false;
}

TEST(ObjectSearch, FindObjectsOfType)
{
    Hierarchy h;
    LogCapture log;
    EXPECT_EQ(FindObjectsOfTypeForScripting(nullptr, 0), nullptr);
    EXPECT_EQ(FindObjectsOfTypeForScripting(TypeOfManaged<fixture::Plain>(), 0), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "FindAllObjectsOfType: Invalid Type");
    EXPECT_EQ(log.Entries()[1].message, "FindAllObjectsOfType: The type has to be derived from ZeruzEngine.Object. Type is Plain.");

    // The order is the object model's sorted order; compared as sets here.
    auto found = [](int mode) {
        std::vector<Object*> v = NativesOf(FindObjectsOfTypeForScripting(TypeOfManaged<ZeruzEngine::GameObject>(), mode));
        std::sort(v.begin(), v.end());
        return v;
    };
    auto sorted = [](std::vector<Object*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(found(0), sorted({h.root, h.a, h.a1, h.b}));
    // Mode 1: only game objects active in the hierarchy.
    EXPECT_EQ(found(1), sorted({h.root, h.b}));
    h.b->SetHideFlags(4);
    EXPECT_EQ(found(0), sorted({h.root, h.a, h.a1}));
    EXPECT_EQ(found(2), sorted({h.root, h.a, h.a1, h.b}));
    h.b->SetHideFlags(0);

    // A script asset (no game object): kept in mode 1 only while not persistent.
    MonoBehaviour* settings = Make<MonoBehaviour>();
    ConnectScriptingWrapperToObject(settings, ScriptingObjectNew(rt::ClassOf<fixture::Settings>()));
    auto settingsFound = [] { return NativesOf(FindObjectsOfTypeForScripting(TypeOfManaged<fixture::Settings>(), 1)); };
    EXPECT_EQ(settingsFound(), (std::vector<Object*>{settings}));
    Object::SetPersistent(settings, true);
    EXPECT_TRUE(settingsFound().empty());
    Object::SetPersistent(settings, false);
    DestroySingleObject(settings);
}
}  // namespace
