/*
 * Checks what cloning an object produces: names, values, references, parent, pose, scene and awake
 * events, and then how the block writer grows and trims its memory. Two small registered types
 * stand for an asset and a behaviour, and log their awakening into a shared event list that the
 * tests compare. A global environment registers the types and starts the object model before any
 * test runs. The fixture resets the shared list and hook, captures log lines, and destroys the
 * objects handed to Own when a test ends. A copy placed under an owned parent is left to that
 * parent's destruction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GameCode/BlockMemoryCacheWriter.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Shared by both test types and the message callback. The fixture empties it before a test, and
// tests that compare the whole list after adding a Holder clear it again just before cloning.
std::vector<std::string> s_Events;
// Runs from Holder::AwakeFromLoad when set, which lets a test act in the middle of a clone. It
// must be emptied afterwards, or later Holders would call it too.
std::function<void(Object&)> s_OnAwake;

// An asset with a value and a reference to another asset.
class TestMaterial : public NamedObject
{
    ZERUZ_OBJECT_TYPE(TestMaterial)
    ZERUZ_DECLARE_TRANSFER(TestMaterial)
public:
    explicit TestMaterial(MemLabelId label) : NamedObject(label) {}
    // The mode becomes part of the text, so a copy made by instantiation shows up as
    // "material:awake4".
    void AwakeFromLoad(int mode) override { s_Events.push_back(std::string("material:awake") + std::to_string(mode)); }
    float shininess = 0;
    TestMaterial* texture = nullptr;
};

// A behaviour with values and references inside and outside its hierarchy.
class Holder : public Behaviour
{
    ZERUZ_OBJECT_TYPE(Holder)
    ZERUZ_DECLARE_TRANSFER(Holder)
public:
    explicit Holder(MemLabelId label) : Behaviour(label) {}
    // Nothing to join here. The tests read the state through IsAddedToManager, which does not
    // depend on this override doing anything.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void AwakeFromLoad(int mode) override
    {
        Behaviour::AwakeFromLoad(mode);
        // The name is read at the moment of awakening, so an event such as "Root(Clone):awake4"
        // also proves that the suffix was already in place by then.
        s_Events.push_back(std::string(GetGameObject().GetName()) + ":awake" + std::to_string(mode));
        // The hook comes last because it may destroy this very object; no member may be touched
        // after it returns.
        if (s_OnAwake)
            s_OnAwake(*this);
    }
    int32_t value = 0;
    Vector3f offset;
    GameObject* root = nullptr;
    Holder* sibling = nullptr;
    TestMaterial* material = nullptr;
};

// The texture goes through the same transfer as the plain value. The asset test relies on that to
// see the reference arrive in the copy unchanged.
template<class TransferFunction>
void TestMaterial::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(shininess, "shininess");
    transfer.Transfer(texture, "texture");
}
ZERUZ_IMPLEMENT_TRANSFER(TestMaterial)

template<class TransferFunction>
void Holder::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(offset, "offset");
    // These three references cover the cases the clone has to tell apart: a game object and a
    // component that may lie inside the copied hierarchy, and an asset that lies outside it.
    transfer.Transfer(root, "root");
    transfer.Transfer(sibling, "sibling");
    transfer.Transfer(material, "material");
}
ZERUZ_IMPLEMENT_TRANSFER(Holder)
}

// The classes live in the unnamed namespace above, but their static members may be defined here
// because the global namespace encloses it.
RuntimeTypeRecord TestMaterial::s_TypeRecord;
RuntimeTypeRecord Holder::s_TypeRecord;

namespace
{
// Points at the running test's line buffer and is null between tests, when CaptureLog has nowhere
// to store a message.
std::vector<std::string>* s_Lines = nullptr;

// The receiver arrives untyped. The cast holds because HolderInit registers this callback for
// Holder alone.
void RecordChildrenChanged(void* receiver, int, MessageData&)
{
    s_Events.push_back(std::string(static_cast<Holder*>(receiver)->GetGameObject().GetName()) + ":childrenChanged");
}

// Handed to RegisterObjectClass along with the Holder type, so the callback belongs to the type
// and needs no set-up in the tests.
void HolderInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Holder>(), kOnTransformChildrenChanged, &RecordChildrenChanged, nullptr);
}
// The two results differ: true when no test is listening, false once the message has been stored
// for a test to inspect.
bool CaptureLog(const LogEntry& entry)
{
    if (s_Lines == nullptr)
        return true;
    s_Lines->push_back(entry.message);
    return false;
}

class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: the core and transform types come before the two test types, which
        // name NamedObject and Behaviour as their bases, and the object model is initialised after
        // all of them are registered.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterObjectClass(&TestMaterial::s_TypeRecord, {"TestMaterial", "", 930001, TypeOf<NamedObject>(), false, false}, &ProduceObjectOfClass<TestMaterial>, sizeof(TestMaterial), "Test");
        RegisterObjectClass(&Holder::s_TypeRecord, {"Holder", "", 930002, TypeOf<Behaviour>(), false, false}, &ProduceObjectOfClass<Holder>, sizeof(Holder), "Test", &HolderInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialisation, so it is in place before the tests run. The framework
// takes ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);

// The position is set after parenting and is therefore local to the parent. A child at (0, 1, 0)
// under a root at (1, 2, 3) ends up at world (1, 3, 3).
GameObject* Make(const char* name, GameObject* parent = nullptr, Vector3f position = Vector3f(0, 0, 0))
{
    GameObject* go = CreateGameObjectWithComponents(name, {"Transform"});
    Transform* t = go->QueryComponent<Transform>();
    if (parent != nullptr)
        t->SetParent(parent->QueryComponent<Transform>(), Transform::kKeepLocal);
    t->SetLocalPosition(position);
    return go;
}

// Reports a failure without stopping the test, since a fatal assertion cannot be used in a
// function that returns a value; the caller then gets null. The offset follows the value: 2 gives
// (2, 0.5, -1), which lets a test recognise whose data a copy carries.
Holder* AddHolder(GameObject* go, int32_t value)
{
    std::string error;
    Holder* h = static_cast<Holder*>(AddComponentByName(*go, "Holder", &error));
    EXPECT_NE(h, nullptr) << error;
    if (h == nullptr)
        return nullptr;
    h->value = value;
    h->offset = Vector3f(value, 0.5f, -1);
    return h;
}

// The caller has to pass the result to Own, because no game object holds the material. Making one
// this way leaves no awake event, which the asset test depends on.
TestMaterial* MakeMaterial(const char* name, float shininess)
{
    TestMaterial* m = static_cast<TestMaterial*>(Object::Produce(TypeOf<TestMaterial>(), TypeOf<TestMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    m->SetName(name);
    m->shininess = shininess;
    return m;
}

// Takes a game object or a component. Whatever is not a game object is cast to a component, so a
// material must not be passed.
Transform* T(Object* o)
{
    return o->Is<GameObject>() ? static_cast<GameObject*>(o)->QueryComponent<Transform>() : static_cast<Zeruz::Component*>(o)->GetGameObject().QueryComponent<Transform>();
}

// Compares each axis by itself with a tolerance of 0.0001, which leaves room for rounding in the
// transform arithmetic.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class CloneObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Events.clear();
        s_OnAwake = nullptr;
        // The buffer pointer is set before the callback is installed, and TearDown undoes them in
        // the opposite order, since the buffer dies with the fixture.
        s_Lines = &m_Lines;
        SetLogEntryCallback(&CaptureLog);
    }
    void TearDown() override
    {
        SetLogEntryCallback(nullptr);
        s_Lines = nullptr;
        // Emptied before the owned objects are destroyed, so a test's hook cannot outlive the test
        // body.
        s_OnAwake = nullptr;
        // A component copy came with a whole game object: destroy that.
        for (Object*& o : m_Owned)
            if (o != nullptr && o->Is<Zeruz::Component>())
                o = static_cast<Zeruz::Component*>(o)->GetGameObjectPtr();
        for (Object* o : m_Owned)
            if (o != nullptr && InstanceIDToObject(o->GetInstanceID()) == o)
                o->Is<GameObject>() ? DestroyObject(o) : DestroySingleObject(o);
    }
    // Returns its argument so that it can wrap a call in place. Null is accepted, as a clone may
    // answer null, and the clean-up passes over it. Copies placed under an owned parent are not
    // passed in.
    template<class X>
    X* Own(X* o)
    {
        m_Owned.push_back(o);
        return o;
    }
    std::vector<std::string> m_Lines;
    std::vector<Object*> m_Owned;
};

// root (Holder 1: root -> root, sibling -> child's holder, material external)
//  +- child (Holder 2: root -> root, material external)
//       +- grandchild
TEST_F(CloneObjectTest, GameObjectCopyRemapsInternalReferencesAndKeepsExternal)
{
    TestMaterial* material = Own(MakeMaterial("Mat", 0.25f));
    GameObject* root = Own(Make("Root", nullptr, Vector3f(1, 2, 3)));
    GameObject* child = Make("Child", root, Vector3f(0, 1, 0));
    GameObject* grandchild = Make("Grandchild", child, Vector3f(0, 0, 2));
    Holder* rootHolder = AddHolder(root, 1);
    Holder* childHolder = AddHolder(child, 2);
    rootHolder->root = root;
    rootHolder->sibling = childHolder;
    rootHolder->material = material;
    childHolder->root = root;
    childHolder->material = material;
    // The layer belongs to the game object and not to a component, so this shows that the game
    // object's own data is copied as well.
    child->SetLayer(5);
    (void)grandchild;

    Object* result = Own(InstantiateObject(*root));
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<GameObject>());
    GameObject* copy = static_cast<GameObject*>(result);
    EXPECT_STREQ(copy->GetName(), "Root(Clone)");
    Transform* ct = copy->QueryComponent<Transform>();
    // A fatal check, because the lines below index the first child.
    ASSERT_EQ(ct->GetChildCount(), 1u);
    GameObject* childCopy = ct->GetChild(0)->GetGameObjectPtr();
    EXPECT_STREQ(childCopy->GetName(), "Child");
    EXPECT_EQ(childCopy->GetLayer(), 5u);
    ASSERT_EQ(ct->GetChild(0)->GetChildCount(), 1u);
    EXPECT_STREQ(ct->GetChild(0)->GetChild(0)->GetGameObject().GetName(), "Grandchild");
    EXPECT_EQ(ct->GetParent(), nullptr);
    EXPECT_EQ(ct->CountTransformsInSubtree(), 3);
    // The copy keeps the source's pose, so the local positions add up as in the original: (1, 2,
    // 3) + (0, 1, 0) + (0, 0, 2) = (1, 3, 5).
    ExpectNear(ct->GetChild(0)->GetChild(0)->GetPosition(), Vector3f(1, 3, 5));

    Holder* h1 = copy->QueryComponent<Holder>();
    Holder* h2 = childCopy->QueryComponent<Holder>();
    ASSERT_NE(h1, nullptr);
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(h1, rootHolder);
    EXPECT_EQ(h1->value, 1);
    EXPECT_EQ(h2->value, 2);
    ExpectNear(h2->offset, Vector3f(2, 0.5f, -1));
    // References into the copied hierarchy must lead to the matching copies. Pointing at the
    // source's objects here would tie the two hierarchies together.
    EXPECT_EQ(h1->root, copy);
    EXPECT_EQ(h1->sibling, h2);
    EXPECT_EQ(h2->root, copy);
    // The material is not part of the hierarchy, so both copies share the original one.
    EXPECT_EQ(h1->material, material);
    EXPECT_EQ(h2->material, material);
    EXPECT_EQ(&h1->GetGameObject(), copy);
    // The source is untouched.
    EXPECT_EQ(rootHolder->root, root);
    EXPECT_EQ(rootHolder->sibling, childHolder);
    EXPECT_STREQ(root->GetName(), "Root");
    // Every copy was awoken with the instantiation mode.
    EXPECT_NE(std::find(s_Events.begin(), s_Events.end(), "Root(Clone):awake4"), s_Events.end());
    EXPECT_NE(std::find(s_Events.begin(), s_Events.end(), "Child:awake4"), s_Events.end());
    // Holds because the source is active; the test with an inactive source expects the opposite.
    EXPECT_TRUE(h1->IsAddedToManager());
}

TEST_F(CloneObjectTest, ComponentCopyAnswersTheComponentOnACopiedGameObject)
{
    GameObject* root = Own(Make("Root"));
    GameObject* child = Make("Child", root);
    AddHolder(child, 7);
    Holder* holder = AddHolder(root, 8);
    // Cloning a component brings its whole game object and the children below it. The answer is
    // the counterpart of the component passed in, not the new game object.
    Object* result = Own(InstantiateObject(*holder));
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<Holder>());
    Holder* copy = static_cast<Holder*>(result);
    EXPECT_NE(copy, holder);
    EXPECT_EQ(copy->value, 8);
    GameObject& go = copy->GetGameObject();
    EXPECT_NE(&go, root);
    // The component's name is its game object's: the suffix lands there.
    EXPECT_STREQ(go.GetName(), "Root(Clone)");
    // Make creates the Transform first and AddHolder appends the Holder, so the copy must have the
    // Holder at index 1 again.
    ASSERT_EQ(go.GetComponentCount(), 2u);
    EXPECT_EQ(go.ComponentAt(1), copy);
    Transform* ct = go.QueryComponent<Transform>();
    ASSERT_EQ(ct->GetChildCount(), 1u);
    Holder* childCopy = ct->GetChild(0)->GetGameObject().QueryComponent<Holder>();
    ASSERT_NE(childCopy, nullptr);
    // The values 7 and 8 differ so that a mix-up between the child's Holder and the root's would
    // show.
    EXPECT_EQ(childCopy->value, 7);
    EXPECT_NE(&childCopy->GetGameObject(), child);
}

TEST_F(CloneObjectTest, CloneNames)
{
    struct Case
    {
        const char* name;
        int copies;
        const char* expected;
    };
    const Case cases[] = {
        {"Enemy", 1, "Enemy(Clone)"},
        {"Enemy", 2, "Enemy(Clone)(Clone)"},
        {"", 1, "(Clone)"},
        {"Has (Clone)", 1, "Has (Clone)(Clone)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.copies));
        Object* current = Own(Make(c.name));
        // Each round clones the previous result, so the suffix piles up: two rounds turn "Enemy"
        // into "Enemy(Clone)(Clone)". A suffix that is already there is neither detected nor
        // replaced.
        for (int i = 0; i < c.copies; ++i)
            current = Own(InstantiateObject(*current));
        EXPECT_STREQ(current->GetName(), c.expected);
    }
    TestMaterial* material = Own(MakeMaterial("Metal", 1));
    // The inner copy is owned too, since the outer clone leaves it alive.
    Object* twice = Own(InstantiateObject(*Own(InstantiateObject(*material))));
    EXPECT_STREQ(twice->GetName(), "Metal(Clone)(Clone)");
}

TEST_F(CloneObjectTest, AssetCopyIsAloneWithValuesAndExternalReferences)
{
    TestMaterial* texture = Own(MakeMaterial("Tex", 0));
    TestMaterial* material = Own(MakeMaterial("Mat", 0.75f));
    material->texture = texture;
    Object* result = Own(InstantiateObject(*material));
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<TestMaterial>());
    TestMaterial* copy = static_cast<TestMaterial*>(result);
    EXPECT_NE(copy, material);
    EXPECT_STREQ(copy->GetName(), "Mat(Clone)");
    EXPECT_FLOAT_EQ(copy->shininess, 0.75f);
    // The copy refers to the same texture object: cloning an asset does not follow its references
    // and clone them too.
    EXPECT_EQ(copy->texture, texture);
    // The full list is compared, so a second awake event, such as one from a cloned texture, would
    // fail here.
    EXPECT_EQ(s_Events, std::vector<std::string>{"material:awake4"});
}

TEST_F(CloneObjectTest, ParentVariantsPlaceTheCopy)
{
    struct Case
    {
        const char* label;
        bool worldPositionStays;
        Vector3f expectedWorld;
    };
    // Source at world (1, 2, 3); the parent at (10, 0, 0).
    const Case cases[] = {
        {"world position stays", true, Vector3f(1, 2, 3)},
        {"keep local", false, Vector3f(11, 2, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameObject* source = Own(Make("Source", nullptr, Vector3f(1, 2, 3)));
        Make("Below", source, Vector3f(0, 1, 0));
        GameObject* parent = Own(Make("Parent", nullptr, Vector3f(10, 0, 0)));
        Make("Existing", parent);
        // The Holder is there to receive the message on the parent's side; without it nothing
        // would record the change of children.
        AddHolder(parent, 0);
        // Drops whatever the set-up has logged, so that the exact comparison below sees the
        // clone's events alone.
        s_Events.clear();
        // With true the world position stays at (1, 2, 3), so the local one becomes (-9, 2, 3).
        // With false the local (1, 2, 3) is kept and the parent's 10 is added on X, giving (11, 2,
        // 3).
        Object* result = InstantiateObjectWithParent(*source, *parent->QueryComponent<Transform>(), c.worldPositionStays);
        ASSERT_NE(result, nullptr);
        Transform* ct = T(result);
        Transform* pt = parent->QueryComponent<Transform>();
        EXPECT_EQ(ct->GetParent(), pt);
        ASSERT_EQ(pt->GetChildCount(), 2u);
        // The new child goes to the end, after "Existing" at index 0.
        EXPECT_EQ(pt->GetChild(1), ct);
        EXPECT_EQ(ct->GetHierarchyUnchecked(), pt->GetHierarchyUnchecked());
        // Counts the parent, "Existing", the copy and the copy of "Below".
        EXPECT_EQ(pt->CountTransformsInSubtree(), 4);
        ExpectNear(ct->GetPosition(), c.expectedWorld);
        ExpectNear(ct->GetChild(0)->GetPosition(), c.expectedWorld + Vector3f(0, 1, 0));
        EXPECT_STREQ(result->GetName(), "Source(Clone)");
        // The parent hears of its new child once, after the copies awoke.
        EXPECT_EQ(s_Events, std::vector<std::string>{"Parent:childrenChanged"});
    }
}

TEST_F(CloneObjectTest, WorldPoseStaysUnderATurnedAndScaledParent)
{
    GameObject* source = Own(Make("Source", nullptr, Vector3f(1, 2, 3)));
    Transform* st = source->QueryComponent<Transform>();
    // An eighth of a turn about Z; the parent further down is turned a quarter about Y, so that
    // the two rotations cannot cancel by accident.
    const Quaternionf sourceRotation(0, 0, 0.38268343f, 0.92387953f);
    st->SetLocalRotation(sourceRotation);
    st->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* parent = Own(Make("Parent", nullptr, Vector3f(-4, 0, 1)));
    Transform* pt = parent->QueryComponent<Transform>();
    pt->SetLocalRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    pt->SetLocalScale(Vector3f(4, 4, 4));
    Object* result = InstantiateObjectWithParent(*source, *pt, true);
    ASSERT_NE(result, nullptr);
    Transform* ct = T(result);
    ExpectNear(ct->GetPosition(), Vector3f(1, 2, 3));
    const Quaternionf r = ct->GetRotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1 instead of the single components.
    EXPECT_NEAR(std::fabs(r.x * sourceRotation.x + r.y * sourceRotation.y + r.z * sourceRotation.z + r.w * sourceRotation.w), 1.0f, 1e-4f);
    ExpectNear(ct->GetWorldScaleLossy(), Vector3f(2, 2, 2));
    // The world scale of 2 under a parent scaled by 4 needs a local scale of 2 / 4 = 0.5.
    ExpectNear(ct->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));
}

TEST_F(CloneObjectTest, CopyUnderTheSourcesOwnParentGrowsTheSharedHierarchy)
{
    GameObject* root = Own(Make("Root"));
    GameObject* child = Make("Child", root, Vector3f(1, 0, 0));
    Make("Leaf", child, Vector3f(0, 1, 0));
    Holder* holder = AddHolder(child, 4);
    // The reference points at the top of the piece being cloned, which is not the root of its
    // hierarchy. It must still be remapped to the copy.
    holder->root = child;
    Transform* rt = root->QueryComponent<Transform>();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Object* result = InstantiateObjectWithParent(*child, *rt, false);
        ASSERT_NE(result, nullptr);
        GameObject* copy = static_cast<GameObject*>(result);
        Transform* ct = copy->QueryComponent<Transform>();
        EXPECT_EQ(ct->GetParent(), rt);
        EXPECT_EQ(ct->GetHierarchyUnchecked(), rt->GetHierarchyUnchecked());
        // Starts from Root, Child and Leaf, and each round adds a copy of Child and Leaf: 5, 7,
        // then 9 transforms.
        EXPECT_EQ(rt->CountTransformsInSubtree(), 3 + 2 * (i + 1));
        // The source child plus the copies made so far: 2, 3, then 4.
        EXPECT_EQ(rt->GetChildCount(), static_cast<size_t>(i + 2));
        // Root stands at the origin, so the kept local positions add up to (1, 0, 0) + (0, 1, 0) =
        // (1, 1, 0).
        ExpectNear(ct->GetChild(0)->GetPosition(), Vector3f(1, 1, 0));
        EXPECT_EQ(copy->QueryComponent<Holder>()->root, copy);
        EXPECT_EQ(holder->root, child);
    }
    // The source keeps its place and pose after the block moved.
    EXPECT_EQ(rt->GetChild(0), child->QueryComponent<Transform>());
    ExpectNear(child->QueryComponent<Transform>()->GetChild(0)->GetPosition(), Vector3f(1, 1, 0));
}

TEST_F(CloneObjectTest, WideHierarchyCopiesEveryChildInOrder)
{
    // Enough transforms that the copy's slot tables leave the stack.
    GameObject* root = Own(Make("Wide"));
    // The names are the indices, so a child in the wrong place is caught by its name as well as by
    // its X position.
    const int kChildren = 600;
    for (int i = 0; i < kChildren; ++i)
        Make(std::to_string(i).c_str(), root, Vector3f(static_cast<float>(i), 0, 0));
    // The given position replaces the root's own, so child i moves from (i, 0, 0) to (i, 10, 0).
    Object* result = Own(InstantiateObjectAtPosition(*root, Vector3f(0, 10, 0), Quaternionf()));
    ASSERT_NE(result, nullptr);
    Transform* ct = T(result);
    ASSERT_EQ(ct->GetChildCount(), static_cast<size_t>(kChildren));
    EXPECT_EQ(ct->CountTransformsInSubtree(), kChildren + 1);
    // Samples the children at 0, 97, 194 and so on up to 582, enough to notice a shift in order
    // without checking all 600.
    for (int i = 0; i < kChildren; i += 97)
    {
        EXPECT_STREQ(ct->GetChild(static_cast<size_t>(i))->GetGameObject().GetName(), std::to_string(i).c_str());
        ExpectNear(ct->GetChild(static_cast<size_t>(i))->GetPosition(), Vector3f(static_cast<float>(i), 10, 0));
    }
}

namespace scenes
{
// Order matters in this log: the test compares the exact sequence of hook calls.
std::vector<std::string> calls;
// The scene answered for new roots. Notify also compares against it, so changing it between steps
// changes which scene is reported as ":current".
RuntimeScene* current = nullptr;
void AddRoot(RuntimeScene* scene, Transform* root)
{
    root->SetSceneInternal(scene);
    calls.push_back(std::string("addRoot:") + root->GetGameObject().GetName());
}
// Clears the scene without logging, so the expected sequences hold no entry for a removal.
void RemoveRoot(Transform* root)
{
    root->SetSceneInternal(nullptr);
}
RuntimeScene* ForNewRoots()
{
    return current;
}
// Encodes both scenes in the text. Anything that is not the current scene at that moment reads
// ":other", a null scene included.
void Notify(GameObject* go, RuntimeScene* now, RuntimeScene* previous)
{
    calls.push_back(std::string("changed:") + go->GetName() + (now == current ? ":current" : ":other") + (previous == nullptr ? ":fromNone" : ":fromSome"));
}
}

TEST_F(CloneObjectTest, CopiesJoinTheSourceOrParentScene)
{
    // The two buffers serve as distinct addresses for the scenes. The hooks store and compare the
    // pointers but never look behind them.
    alignas(16) static char sceneA[64];
    alignas(16) static char sceneB[64];
    static TransformSceneInterface hooks;
    hooks.addRootTransform = &scenes::AddRoot;
    hooks.removeRootTransform = &scenes::RemoveRoot;
    hooks.sceneForNewRoots = &scenes::ForNewRoots;
    hooks.notifyGameObjectChangedScene = &scenes::Notify;
    SetTransformSceneInterface(&hooks);
    // Source and parent are both made while scene A is current, which makes A the scene the copies
    // should first report.
    scenes::current = reinterpret_cast<RuntimeScene*>(sceneA);
    GameObject* source = Own(Make("Source"));
    GameObject* parent = Own(Make("Parent"));
    // A later scene takes new roots; the copy first hears of its source's
    // (before it is named), then joins the roots when it awakes.
    scenes::current = reinterpret_cast<RuntimeScene*>(sceneB);
    scenes::calls.clear();
    Object* loose = Own(InstantiateObject(*source));
    ASSERT_NE(loose, nullptr);
    // Scene B is current by now, so the source's scene A is logged as ":other". Once the copy has
    // become a root it moves to B, logged as ":current". The previous scene is null in both
    // reports.
    EXPECT_EQ(scenes::calls, (std::vector<std::string>{"changed:Source:other:fromNone", "addRoot:Source(Clone)", "changed:Source(Clone):current:fromNone"}));
    scenes::calls.clear();
    Object* placed = InstantiateObjectWithParent(*source, *parent->QueryComponent<Transform>(), false);
    ASSERT_NE(placed, nullptr);
    // A copy under a parent is no root, so there is no "addRoot" entry and no move to scene B.
    EXPECT_EQ(scenes::calls, std::vector<std::string>{"changed:Source:other:fromNone"});
    EXPECT_EQ(T(placed)->GetScene(), reinterpret_cast<RuntimeScene*>(sceneA));
    // The hooks are taken out before TearDown destroys the objects, so that destruction no longer
    // goes through them.
    SetTransformSceneInterface(nullptr);
}

TEST_F(CloneObjectTest, PersistentParentIsRefusedAndTheCopyHasNoParent)
{
    GameObject* source = Own(Make("Source"));
    GameObject* parent = Own(Make("Parent"));
    Transform* pt = parent->QueryComponent<Transform>();
    // The flag is needed just for the one call and is taken back right after it, before any check
    // can end the test early.
    Object::SetPersistent(pt, true);
    // Owned here, unlike the other copies made with a parent: the refused parent will not take
    // this one along when it is destroyed.
    Object* result = Own(InstantiateObjectWithParent(*source, *pt, false));
    Object::SetPersistent(pt, false);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(T(result)->GetParent(), nullptr);
    EXPECT_EQ(pt->GetChildCount(), 0u);
    // The whole message is matched and must occur exactly once, so a change of its wording has to
    // be made here too.
    EXPECT_EQ(std::count(m_Lines.begin(), m_Lines.end(), "Cannot instantiate objects with a parent which is persistent. New object will be created without a parent."), 1);
}

TEST_F(CloneObjectTest, PositionAndRotationVariant)
{
    GameObject* source = Own(Make("Source", nullptr, Vector3f(1, 1, 1)));
    Make("Below", source, Vector3f(0, 0, 1));
    const Quaternionf quarterTurnY(0, 0.70710678f, 0, 0.70710678f);
    // The position and rotation replace those of the source: the copy stands at (5, 0, 0), not at
    // (6, 1, 1).
    Object* result = Own(InstantiateObjectAtPosition(*source, Vector3f(5, 0, 0), quarterTurnY));
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result->GetName(), "Source(Clone)");
    Transform* ct = T(result);
    ExpectNear(ct->GetPosition(), Vector3f(5, 0, 0));
    // The child's local (0, 0, 1) turned a quarter about Y points along +X.
    ExpectNear(ct->GetChild(0)->GetPosition(), Vector3f(6, 0, 0));
    // The new pose must be applied to the copy alone.
    ExpectNear(source->QueryComponent<Transform>()->GetPosition(), Vector3f(1, 1, 1));
}

TEST_F(CloneObjectTest, InactiveSourceGivesInactiveCopiesAwokenWithMode4)
{
    GameObject* source = Own(Make("Sleeper"));
    Holder* holder = AddHolder(source, 3);
    // Deactivated after the Holder was added, and the events are cleared afterwards, so the list
    // checked at the end starts with the clone.
    source->SetActive(false);
    s_Events.clear();
    Object* result = Own(InstantiateObject(*source));
    ASSERT_NE(result, nullptr);
    GameObject* copy = static_cast<GameObject*>(result);
    EXPECT_FALSE(copy->IsSelfActive());
    EXPECT_FALSE(copy->IsActive());
    Holder* h = copy->QueryComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, holder);
    EXPECT_FALSE(h->IsAddedToManager());
    // An inactive copy is still awoken, once and with its final name; it is merely not added to
    // its manager.
    EXPECT_EQ(s_Events, std::vector<std::string>{"Sleeper(Clone):awake4"});
}

TEST_F(CloneObjectTest, CopyDestroyedWhileAwakingAnswersNull)
{
    GameObject* source = Own(Make("Doomed"));
    AddHolder(source, 1);
    // The name check limits the hook to the copy: the source is called "Doomed" and would not
    // match. The object is destroyed from within its own awakening, while the clone is still under
    // way.
    s_OnAwake = [](Object& self) {
        Holder& h = static_cast<Holder&>(self);
        if (std::string(h.GetGameObject().GetName()) == "Doomed(Clone)")
            DestroyObject(&h.GetGameObject());
    };
    // The clone has to notice that its result is gone and answer null, as the pointer would
    // otherwise lead to a destroyed object. There is nothing to pass to Own.
    EXPECT_EQ(InstantiateObject(*source), nullptr);
    s_OnAwake = nullptr;
    // Destroying the copy must not reach back to the source.
    EXPECT_NE(InstanceIDToObject(source->GetInstanceID()), nullptr);
}

// Uses a plain test without the fixture, since the writer needs no cloned objects, events or
// captured log.
TEST(BlockMemoryCacheWriterTest, GrowsByBlocksAndKeepsWhatWasWritten)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    EXPECT_EQ(writer.GetCacheSize(), 256u);
    EXPECT_EQ(writer.GetPathName(), core::string("MemoryStream"));
    uint8_t* start;
    uint8_t* end;
    // Locking block 3 of a fresh writer makes it allocate up to and including that block, so the
    // count becomes 4, for blocks 0 to 3.
    writer.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(end - start, 256);
    EXPECT_EQ(writer.GetBlockCount(), 4u);
    // The start of a block must be aligned to 16 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
    EXPECT_EQ(writer.GetLockCount(), 1);
    // Balances the lock above; the lock count checked at the end falls from 1 to 0.
    writer.UnlockCacheBlock(3);
    // The final length decides how many blocks remain: 300 bytes fill one block of 256 and 44
    // bytes of a second, so the count drops from 4 to 2.
    EXPECT_TRUE(writer.CompleteWriting(300));
    EXPECT_EQ(writer.GetWrittenLength(), 300u);
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(writer.GetLockCount(), 0);
}
}
