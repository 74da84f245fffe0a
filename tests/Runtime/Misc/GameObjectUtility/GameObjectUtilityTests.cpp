/*
 * Checks the rules for adding, destroying and querying components on small hierarchies. Tests make
 * their top-level objects through Root, which the fixture destroys afterwards together with
 * everything below them. Order is checked through the shared event list, refusals through the
 * error string or a LogCapture, and destruction by looking up instance IDs noted beforehand, since
 * the pointers no longer hold.
 */
#include "tests/Runtime/Misc/GameObjectUtility/GameObjectUtilityTestSupport.h"

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"

using namespace goutest;

namespace
{
// Keeps the component order of the game object, so a comparison shows both the order of creation
// and anything left behind by a refused add.
std::vector<std::string> ClassesOf(const GameObject& go)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(go.ComponentAt(i)->GetClassName());
    return out;
}

class GameObjectUtilityTest : public testing::Test
{
protected:
    void SetUp() override { Events().clear(); }
    void TearDown() override
    {
        // Only roots are listed, as children go with their parent. A test that destroys a root
        // itself must take it out of m_Roots first, or it would be destroyed twice here.
        for (GameObject* go : m_Roots)
            DestroyObject(go);
    }
    GameObject* Root(const char* name)
    {
        m_Roots.push_back(MakeGameObject(name));
        return m_Roots.back();
    }
    std::vector<GameObject*> m_Roots;
};
}

// Adding NeedsTwo to a bare object pulls in NeedA and NeedB by itself. The events show that each
// required component goes through its full sequence, up to its last awake, before the next one is
// produced.
TEST_F(GameObjectUtilityTest, RequiredComponentsAreCreatedFirstInRequirementOrder)
{
    GameObject* go = Root("A");
    Events().clear();
    std::string error;
    Zeruz::Component* c = AddComponentChecked(*go, TypeOf<NeedsTwo>(), &error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_TRUE(c->Is<NeedsTwo>());
    EXPECT_EQ(ClassesOf(*go), (std::vector<std::string>{"Transform", "NeedA", "NeedB", "NeedsTwo"}));
    // Reset once when produced, the activation awake on attaching to an active game object,
    // Reset again, AfterReset, and last the awake as created from code.
    EXPECT_EQ(Events(), (std::vector<std::string>{"NeedA:reset", "NeedA:awake8", "NeedA:reset", "NeedA:afterReset", "NeedA:awake4",
                            "NeedB:reset", "NeedB:awake8", "NeedB:reset", "NeedB:afterReset", "NeedB:awake4",
                            "NeedsTwo:reset", "NeedsTwo:awake8", "NeedsTwo:reset", "NeedsTwo:afterReset", "NeedsTwo:awake4"}));
}

// Adding CycleX first needs CycleY, which in turn needs the CycleX still being added; the request
// must end instead of going round for ever. CycleY lands first, as the requirement of the class
// asked for.
TEST_F(GameObjectUtilityTest, MutuallyRequiringComponentsAreAddedInOneRequest)
{
    GameObject* go = Root("A");
    std::string error;
    // The class is registered as plain "CycleX"; the name look-up accepts it with the namespace in
    // front as well.
    Zeruz::Component* c = AddComponentByName(*go, "ZeruzEngine.CycleX", &error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_TRUE(c->Is<CycleX>());
    EXPECT_EQ(ClassesOf(*go), (std::vector<std::string>{"Transform", "CycleY", "CycleX"}));
}

TEST_F(GameObjectUtilityTest, DidAddComponentReachesTheGameObjectBeforeTheAwake)
{
    GameObject* go = Root("A");
    // Plain is the listener that records didAdd. Its own events are cleared so that only those of
    // NeedA remain.
    ASSERT_NE(AddComponentChecked(*go, TypeOf<Plain>(), nullptr), nullptr);
    Events().clear();
    ASSERT_NE(AddComponentChecked(*go, TypeOf<NeedA>(), nullptr), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"NeedA:reset", "NeedA:awake8", "NeedA:reset", "NeedA:afterReset", "A:didAdd:NeedA", "NeedA:awake4"}));
}

// Each row adds one class by name to a fresh object called "G" and expects null, the exact text
// and an unchanged component list. NeedsCollider is refused because its requirement is abstract
// and can't be created for it; the message then names BoxCollider, a concrete class that would do.
TEST_F(GameObjectUtilityTest, AddRefusalsGiveTheirTextAndChangeNothing)
{
    struct Case
    {
        const char* add;
        // Class added beforehand to provoke the clash, or null for an object with only its
        // Transform.
        const char* existing;
        const char* expected;
    };
    const Case cases[] = {
        {"Transform", nullptr, "Can't add component 'Transform' to G because such a component is already added to the game object!"},
        {"Collider", nullptr, "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        {"NeedsCollider", nullptr, "Adding component failed. Add required component of type 'BoxCollider' to the game object 'G' first."},
        {"TextMesh", "MeshFilter", "Can't add component 'TextMesh' to G because it conflicts with the existing 'MeshFilter' derived component!"},
        {"NeedA", "NeedA", "Can't add component 'NeedA' to G because such a component is already added to the game object!"},
        {"GameObject", nullptr, "Can't add component because 'GameObject' is not derived from Component."},
        {"NoSuchClass", nullptr, "Can't add component because class 'NoSuchClass' doesn't exist!"},
    };
    for (const Case& c : cases)
    {
        GameObject* go = Root("G");
        if (c.existing != nullptr)
        {
            ASSERT_NE(AddComponentByName(*go, c.existing, nullptr), nullptr);
        }
        // Taken after the existing component is added, so it must not be counted as a change.
        const std::vector<std::string> before = ClassesOf(*go);
        std::string error;
        EXPECT_EQ(AddComponentByName(*go, c.add, &error), nullptr) << c.add;
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(ClassesOf(*go), before) << c.add;
    }
}

// AddComponentInternal is the step below the checked add and gives a text of its own. The count of
// 1 is the Transform the object was made with.
TEST_F(GameObjectUtilityTest, SecondPlainTransformIsRefusedEvenWithoutTheRules)
{
    GameObject* go = Root("G");
    std::string error;
    EXPECT_EQ(AddComponentInternal(*go, TypeOf<Transform>(), &error), nullptr);
    EXPECT_EQ(error, "Can't add a Transform component because one is already added.");
    EXPECT_EQ(go->GetComponentCount(), 1u);
}

TEST_F(GameObjectUtilityTest, BeingDestroyedGameObjectRefusesAdds)
{
    GameObject* go = Root("G");
    go->MarkBeingDestroyed();
    std::string error;
    EXPECT_EQ(AddComponentChecked(*go, TypeOf<NeedA>(), &error), nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");
    // The object is destroyed by hand below, so TearDown must not see it again.
    m_Roots.clear();
    DestroyObject(go);
}

// The object sits between a parent and a child, so both links have to move to the new component.
// The RectTransform takes over slot 0 instead of being added behind, and the old Transform is
// destroyed.
TEST_F(GameObjectUtilityTest, RectTransformReplacesTheTransformKeepingTheTree)
{
    GameObject* parent = Root("P");
    GameObject* go = MakeGameObject("C", parent);
    GameObject* child = MakeGameObject("K", go);
    Transform* old = go->QueryComponent<Transform>();
    // Noted now because old dangles after the replacement.
    const int32_t oldID = old->GetInstanceID();
    std::string error;
    Zeruz::Component* rect = AddComponentByName(*go, "RectTransform", &error);
    ASSERT_NE(rect, nullptr) << error;
    EXPECT_EQ(go->ComponentAt(0), rect);
    EXPECT_EQ(go->GetComponentCount(), 1u);
    EXPECT_EQ(Object::IDToPointer(oldID), nullptr);
    // The cast holds because RectTransform derives from Transform.
    Transform* t = static_cast<Transform*>(rect);
    EXPECT_EQ(t->GetParent(), parent->QueryComponent<Transform>());
    ASSERT_EQ(t->GetChildCount(), 1u);
    EXPECT_EQ(t->GetChild(0)->GetGameObjectPtr(), child);
}

// NeedsBox brings its own BoxCollider, and as the only one of its kind that box is held by the
// dependency. CanRemoveComponent reports the refusal in the string, while DestroyObjectChecked
// logs the same text and returns false.
TEST_F(GameObjectUtilityTest, RemovingARequiredComponentNeedsASecondOfItsKind)
{
    GameObject* go = Root("G");
    ASSERT_NE(AddComponentChecked(*go, TypeOf<NeedsBox>(), nullptr), nullptr);
    Zeruz::Component* box = go->QueryComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*box, &error));
    EXPECT_EQ(error, "Can't remove BoxCollider because NeedsBox depends on it");
    {
        LogCapture log;
        EXPECT_FALSE(DestroyObjectChecked(box, false));
        EXPECT_EQ(log.Count("Can't remove BoxCollider because NeedsBox depends on it"), 1u);
    }
    EXPECT_EQ(go->QueryComponent<BoxCollider>(), box);
    // Box colliders may come several to a game object; with a second one either may go.
    ASSERT_NE(AddComponentChecked(*go, TypeOf<BoxCollider>(), nullptr), nullptr);
    EXPECT_TRUE(CanRemoveComponent(*box, &error));
    // The string still held the refusal from above, so this also shows that success empties it.
    EXPECT_EQ(error, "");
    EXPECT_TRUE(DestroyObjectChecked(box, false));
    // Counted by the base class Collider: of the two boxes only the second one is left.
    EXPECT_EQ(CountComponentsDerivedFrom(*go, TypeOf<Collider>()), 1);
}

// Goes through the refusals one after another on the same object, each of which must leave it
// whole, and ends with a destroy that succeeds.
TEST_F(GameObjectUtilityTest, DestroyImmediateRefusals)
{
    GameObject* go = Root("G");
    Transform* t = go->QueryComponent<Transform>();
    {
        LogCapture log;
        EXPECT_FALSE(DestroyObjectChecked(t, false));
        EXPECT_EQ(log.Count("Can't destroy Transform component of 'G'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed."), 1u);
    }
    Zeruz::Component* plain = AddComponentChecked(*go, TypeOf<NeedA>(), nullptr);
    // The guard applies to game objects and components alike, each with its own message. It isn't
    // tied to this object, so the previous flags are put back below, or they would stay in force
    // for later destroys.
    const uint32_t previous = SetObjectCallbackGuardFlags(kGuardNoImmediateDestroy);
    {
        LogCapture log;
        EXPECT_FALSE(DestroyObjectChecked(go, false));
        EXPECT_FALSE(DestroyObjectChecked(plain, false));
        EXPECT_EQ(log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."), 1u);
        EXPECT_EQ(log.Count("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."), 1u);
    }
    SetObjectCallbackGuardFlags(previous);
    // The component is still in place after the refused attempts.
    EXPECT_EQ(go->QueryComponent<NeedA>(), plain);
    go->SetHideFlags(64);
    {
        LogCapture log;
        EXPECT_FALSE(IsDestroyAllowedNow(*go));
        EXPECT_EQ(log.Count("Destroying object \"G\" is not allowed at this time."), 1u);
    }
    // Flags are put back to 0 before the destroy that is meant to succeed.
    go->SetHideFlags(0);
    EXPECT_TRUE(DestroyObjectChecked(plain, false));
    EXPECT_EQ(go->QueryComponent<NeedA>(), nullptr);
}

TEST_F(GameObjectUtilityTest, DestroyingAGameObjectTakesItsWholeSubtreeAndDetachesIt)
{
    GameObject* parent = Root("P");
    GameObject* go = MakeGameObject("C", parent);
    GameObject* child = MakeGameObject("K", go);
    AddComponentChecked(*child, TypeOf<NeedA>(), nullptr);
    // Collected before the destroy, as the components can't be reached through their game objects
    // afterwards. The list mixes game objects and components from both levels of the subtree.
    std::vector<int32_t> ids{go->GetInstanceID(), child->GetInstanceID(), child->QueryComponent<NeedA>()->GetInstanceID(),
        go->QueryComponent<Transform>()->GetInstanceID()};
    EXPECT_TRUE(DestroyObjectChecked(go, false));
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The parent survives and must not keep a link to the destroyed child.
    EXPECT_EQ(parent->QueryComponent<Transform>()->GetChildCount(), 0u);
}

// The chain is Root, Mid, Leaf, with NeedA at both ends and a BoxCollider in the middle, so each
// upward query has one right answer.
TEST_F(GameObjectUtilityTest, QueriesUpAndDownTheHierarchy)
{
    GameObject* root = Root("Root");
    GameObject* mid = MakeGameObject("Mid", root);
    GameObject* leaf = MakeGameObject("Leaf", mid);
    Zeruz::Component* rootA = AddComponentChecked(*root, TypeOf<NeedA>(), nullptr);
    Zeruz::Component* leafA = AddComponentChecked(*leaf, TypeOf<NeedA>(), nullptr);
    Zeruz::Component* midBox = AddComponentChecked(*mid, TypeOf<BoxCollider>(), nullptr);

    // The search starts at the object itself, so Leaf finds its own NeedA, while Mid has none and
    // gets the root's.
    EXPECT_EQ(QueryComponentInParents(*leaf, TypeOf<NeedA>()), leafA);
    EXPECT_EQ(QueryComponentInParents(*mid, TypeOf<NeedA>()), rootA);
    // A query for a base class finds derived components: Collider matches Mid's BoxCollider.
    EXPECT_EQ(QueryComponentInParents(*leaf, TypeOf<Collider>()), midBox);
    EXPECT_EQ(QueryComponentInParents(*root, TypeOf<NeedB>()), nullptr);

    std::vector<Zeruz::Component*> found;
    // The flag asks for inactive objects to be included. The list is filled from the root
    // downwards.
    CollectComponentsInChildren(*root, false, TypeOf<NeedA>(), found);
    EXPECT_EQ(found, (std::vector<Zeruz::Component*>{rootA, leafA}));
    // Leaf is still active by its own setting, but under an inactive Mid it counts as inactive.
    mid->SetActive(false);
    found.clear();
    CollectComponentsInChildren(*root, false, TypeOf<Zeruz::Component>(), found);
    EXPECT_EQ(found.size(), 2u);  // the root's Transform and NeedA; the inactive branch adds nothing
    found.clear();
    CollectComponentsInChildren(*root, true, TypeOf<NeedA>(), found);
    EXPECT_EQ(found, (std::vector<Zeruz::Component*>{rootA, leafA}));

    // Accepts a component or a game object and gives the Transform of the game object concerned;
    // null gives null.
    EXPECT_EQ(GetTransformOfObject(leafA), leaf->QueryComponent<Transform>());
    EXPECT_EQ(GetTransformOfObject(root), root->QueryComponent<Transform>());
    EXPECT_EQ(GetTransformOfObject(nullptr), nullptr);
}

TEST_F(GameObjectUtilityTest, DescriptionsAndHierarchyPaths)
{
    GameObject* root = Root("Root");
    GameObject* child = MakeGameObject("Child", root);
    Zeruz::Component* a = AddComponentChecked(*child, TypeOf<NeedA>(), nullptr);
    EXPECT_EQ(GetObjectDescription(root), "Root (ZeruzEngine.GameObject)");
    // A component is described by its game object's name and its own class.
    EXPECT_EQ(GetObjectDescription(a), "Child (ZeruzEngine.NeedA)");
    EXPECT_EQ(GetObjectDescription(nullptr), "null");
    EXPECT_EQ(GetHierarchyPath(root), "Root");
    EXPECT_EQ(GetHierarchyPath(a), "Root/Child");
    EXPECT_EQ(GetHierarchyPathForMessage(a), "Scene hierarchy path \"Root/Child\"");
    // Belongs to no game object and so has no path; the message form is then empty too, without
    // its usual wording around it. No root owns the component, so the test destroys it itself.
    Zeruz::Component* loose = ProduceComponent(TypeOf<NeedB>(), nullptr);
    EXPECT_EQ(GetHierarchyPath(loose), "");
    EXPECT_EQ(GetHierarchyPathForMessage(loose), "");
    DestroyObject(loose);
}

// The hook tries to destroy the component and then its game object from inside the deactivation
// that SetActive(false) starts. Both attempts must be refused and logged, and the component must
// still be there afterwards.
TEST_F(GameObjectUtilityTest, NothingIsDestroyedImmediatelyWhileADeactivationWalkRuns)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    Zeruz::Component* a = AddComponentChecked(*child, TypeOf<NeedA>(), nullptr);
    std::vector<bool> answers;
    // Of the components here only NeedA runs this hook, since Transforms don't call it. It
    // therefore fires once and leaves two answers.
    g_OnDeactivate = [&](Zeruz::Component& self) {
        answers.push_back(DestroyObjectChecked(&self, false));
        answers.push_back(DestroyObjectChecked(self.GetGameObjectPtr(), false));
    };
    {
        LogCapture log;
        parent->SetActive(false);
        // The hook is global and captures a local by reference, so it has to be cleared before
        // this test returns and TearDown destroys the objects.
        g_OnDeactivate = nullptr;
        EXPECT_EQ(log.Count("Cannot destroy Component while GameObject is being activated or deactivated."), 1u);
        EXPECT_EQ(log.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(child->QueryComponent<NeedA>(), a);
}
