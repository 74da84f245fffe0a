#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

using namespace objtest;

namespace
{
struct Hierarchy
{
    GameObject* root;
    GameObject* child;
    GameObject* grandchild;
    TestBehaviour* behaviours[3];

    explicit Hierarchy(bool active)
    {
        TestTransform *rt, *ct, *gt;
        root = MakeGameObject("root", &rt, false);
        child = MakeGameObject("child", &ct, false);
        grandchild = MakeGameObject("grandchild", &gt, false);
        ct->SetParent(rt);
        gt->SetParent(ct);
        GameObject* all[] = {root, child, grandchild};
        for (int i = 0; i < 3; ++i)
        {
            behaviours[i] = Make<TestBehaviour>();
            all[i]->AppendComponent(behaviours[i]);
        }
        child->SetActive(true);
        grandchild->SetActive(true);
        if (active)
            root->SetActive(true);
        ClearEvents();
    }
    ~Hierarchy()
    {
        DestroyGameObject(grandchild);
        DestroyGameObject(child);
        DestroyGameObject(root);
    }
};
}

TEST(GameObjectComponents, ListKeepsOrderOwnerAndTypeQueries)
{
    GameObject* go = MakeGameObject("owner");
    Zeruz::Component* transform = go->ComponentAt(0);
    TestReceiver* receiver = Make<TestReceiver>();
    TestDerivedReceiver* derived = Make<TestDerivedReceiver>();
    NamedComponent<224>* rect = Make<NamedComponent<224>>();
    go->AppendComponent(receiver);
    go->AppendComponent(derived);
    go->InsertComponentAtFront(rect);

    const std::vector<Zeruz::Component*> expected = {rect, transform, receiver, derived};
    ASSERT_EQ(go->GetComponentCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(go->ComponentAt(i), expected[i]);
        EXPECT_EQ(go->ComponentTypeIndexAt(i), expected[i]->GetType()->runtimeTypeIndex);
        EXPECT_EQ(expected[i]->GetGameObjectPtr(), go);
        EXPECT_EQ(go->FindComponentIndex(expected[i]), static_cast<int>(i));
        EXPECT_STREQ(expected[i]->GetName(), "owner");
    }
    struct Query
    {
        const RuntimeTypeRecord* type;
        Zeruz::Component* first;
    };
    const Query queries[] = {
        {TypeOf<TestTransform>(), rect},  // the rect transform derives from it
        {TypeOf<TestReceiver>(), receiver},
        {TypeOf<TestDerivedReceiver>(), derived},
        {TypeOf<Zeruz::Component>(), rect},
        {TypeOf<TestBehaviour>(), nullptr},
    };
    for (const Query& q : queries)
        EXPECT_EQ(go->QueryComponentByType(q.type), q.first) << q.type->className;
    EXPECT_EQ(go->FindComponentByExactType(TypeOf<TestTransform>()->runtimeTypeIndex), transform);
    EXPECT_EQ(go->FindComponentIndex(nullptr), -1);

    // Dropping an entry keeps the others in order, clears the owner and
    // tells the remaining components which one left.
    ClearEvents();
    receiver->received.clear();
    go->DropComponentEntry(1);
    EXPECT_EQ(transform->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 3u);
    EXPECT_EQ(go->ComponentAt(1), receiver);
    EXPECT_EQ(Events(), (std::vector<std::string>{"msg:r:OnDidRemoveComponent", "msg:r:OnDidRemoveComponent"}));
    ASSERT_EQ(receiver->received.size(), 1u);
    EXPECT_EQ(receiver->received[0].GetData<Zeruz::Component*>(), transform);
    EXPECT_EQ(receiver->received[0].type, TypeOf<Zeruz::Component>());

    // Without an owner a component is named after its class.
    EXPECT_STREQ(transform->GetName(), "Transform");
    transform->SetName("ignored");
    EXPECT_STREQ(transform->GetName(), "Transform");
    DestroySingleObject(transform);

    // Names and hide flags reach the components.
    receiver->SetName("renamed");
    EXPECT_STREQ(go->GetName(), "renamed");
    go->SetHideFlags(0x85);
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        EXPECT_EQ(go->ComponentAt(i)->GetHideFlags(), 0x05u);
    DestroyGameObject(go);
}

TEST(GameObjectComponents, ConsistencyRepairAndMessageMask)
{
    GameObject* go = MakeGameObject("repair");
    TestReceiver* stray = Make<TestReceiver>();
    stray->mask = 0x6;
    stray->SetGameObjectInternal(go);
    {
        LogCapture log;
        stray->CheckConsistency();
        ASSERT_EQ(log.Count("CheckConsistency: GameObject does not reference component TestReceiver. Fixing."), 1u);
        EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID());
        stray->CheckConsistency();  // listed now: nothing more
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(go->FindComponentIndex(stray), 1);
    EXPECT_EQ(go->GetMessageMask(), 0x6u);
    EXPECT_EQ(stray->seenMasks, (std::vector<uint32_t>{0x6}));

    TestReceiver* other = Make<TestReceiver>();
    other->mask = 0x9;
    go->AppendComponent(other);
    EXPECT_EQ(go->GetMessageMask(), 0xFu);
    EXPECT_EQ(stray->seenMasks, (std::vector<uint32_t>{0x6, 0xF}));
    EXPECT_EQ(other->seenMasks, (std::vector<uint32_t>{0xF}));
    go->DropComponentEntry(2);
    EXPECT_EQ(go->GetMessageMask(), 0x6u);
    DestroySingleObject(other);

    // A being-destroyed object keeps a zero mask.
    go->MarkBeingDestroyed();
    go->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(go->GetMessageMask(), 0u);
    DestroyGameObject(go);
}

TEST(GameObjectActivation, WalkDeactivatesDeepestFirstAndAwakesAfterTheWalk)
{
    Hierarchy h(false);
    h.root->SetActive(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"awake:grandchild:8", "add:grandchild", "awake:child:8", "add:child", "awake:root:8", "add:root"}));
    for (GameObject* go : {h.root, h.child, h.grandchild})
        EXPECT_TRUE(go->IsActive());

    ClearEvents();
    h.root->SetActive(true);  // already active: nothing
    EXPECT_TRUE(Events().empty());

    h.root->SetActive(false);
    EXPECT_EQ(Events(), (std::vector<std::string>{"deactivate:grandchild", "remove:grandchild", "deactivate:child", "remove:child", "deactivate:root", "remove:root"}));
    for (GameObject* go : {h.root, h.child, h.grandchild})
        EXPECT_FALSE(go->IsActive());
    EXPECT_TRUE(h.child->IsSelfActive());

    // Below an inactive parent only the own flag changes.
    ClearEvents();
    h.child->SetActive(false);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(h.child->IsSelfActive());

    // Activating the parent leaves the inactive child and its subtree alone.
    h.root->SetActive(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"awake:root:8", "add:root"}));
    EXPECT_FALSE(h.child->IsActive());
    EXPECT_FALSE(h.grandchild->IsActive());
    EXPECT_TRUE(h.grandchild->IsSelfActive());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.behaviours[i]->addCount - h.behaviours[i]->removeCount, i == 0 ? 1 : 0);
}

TEST(GameObjectActivation, BusyObjectsRefuseNestedWalksAndDestroyedOnesRefuseActivation)
{
    Hierarchy h(true);
    // From a Deactivate call during the walk: the own flag is stored, the
    // busy error logged, and no second walk runs.
    h.behaviours[0]->reactivateOwnerOnDeactivate = true;
    {
        LogCapture log;
        h.root->SetActive(false);
        EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
        EXPECT_EQ(log.Entries()[0].instanceID, h.root->GetInstanceID());
    }
    h.behaviours[0]->reactivateOwnerOnDeactivate = false;
    EXPECT_TRUE(h.root->IsSelfActive());
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "awake:root:8"), 0);
    EXPECT_EQ(h.root->GetActivationState(), 0u);

    // From an awake call after a walk: the walk is over, activation runs.
    GameObject* other = MakeGameObject("other", nullptr, false);
    TestBehaviour* otherBehaviour = Make<TestBehaviour>();
    other->AppendComponent(otherBehaviour);
    h.behaviours[2]->activateOnAwake = other;
    h.root->SetActive(false);
    {
        LogCapture log;
        h.root->SetActive(true);
        EXPECT_TRUE(log.Entries().empty());
    }
    h.behaviours[2]->activateOnAwake = nullptr;
    EXPECT_TRUE(other->IsActive());
    EXPECT_EQ(otherBehaviour->addCount, 1);
    DestroyGameObject(other);

    LogCapture log;
    h.root->MarkBeingDestroyed();
    EXPECT_EQ(h.root->GetActivationState(), static_cast<uint32_t>(kBeingDestroyed));
    h.root->SetActive(false);
    h.root->SetActive(true);
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(h.root->IsActive());
}

TEST(GameObjectActivation, PersistentObjectsAreNeverActive)
{
    GameObject* go = MakeGameObject("prefab", nullptr, false);
    Object::SetPersistent(go, true);
    go->SetActive(true);
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    Object::SetPersistent(go, false);
    go->AwakeFromLoad(kDidLoadThreaded);  // integration clears the cache
    EXPECT_TRUE(go->IsActive());
    DestroyGameObject(go);
}

TEST(GameObjectLayers, LayerRangeAndLayerMessage)
{
    GameObject* go = MakeGameObject("layers");
    go->AppendComponent(Make<TestReceiver>());
    struct Case
    {
        uint32_t layer;
        uint32_t stored;
        bool error;
    };
    for (const Case& c : {Case{31, 31, false}, Case{32, 31, true}, Case{0, 0, false}, Case{1000, 0, true}})
    {
        ClearEvents();
        LogCapture log;
        go->SetLayer(c.layer);
        EXPECT_EQ(go->GetLayer(), c.stored);
        EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), c.error ? 1u : 0u);
        EXPECT_EQ(Events(), c.error ? std::vector<std::string>{} : std::vector<std::string>{"msg:r:OnLayersChanged"}) << c.layer;
    }
    DestroyGameObject(go);
}

TEST(GameObjectLayers, ActiveListsFollowTagsInActivationOrder)
{
    GameObject* a = MakeGameObject("a", nullptr, false);
    GameObject* b = MakeGameObject("b", nullptr, false);
    GameObject* c = MakeGameObject("c", nullptr, false);
    a->SetTag(kMainCameraTag);
    c->SetTag(kMainCameraTag);
    c->SetActive(true);
    b->SetActive(true);
    a->SetActive(true);
    std::vector<GameObject*> tagged, untagged;
    GetActiveGameObjects(true, tagged);
    GetActiveGameObjects(false, untagged);
    EXPECT_EQ(tagged, (std::vector<GameObject*>{c, a}));
    EXPECT_EQ(std::count(untagged.begin(), untagged.end(), b), 1);
    std::vector<GameObject*> found;
    FindGameObjectsWithTagNumber(kMainCameraTag, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{c, a}));

    c->SetActive(false);
    b->SetTag(kMainCameraTag);
    found.clear();
    FindGameObjectsWithTagNumber(kMainCameraTag, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{a, b}));
    for (GameObject* go : {a, b, c})
        DestroyGameObject(go);
    tagged.clear();
    GetActiveGameObjects(true, tagged);
    EXPECT_TRUE(tagged.empty());
}

TEST(GameObjectLayers, MainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    GameObject* untaggedGo = MakeGameObject("untagged");
    GameObject* disabledGo = MakeGameObject("disabled");
    GameObject* noCameraGo = MakeGameObject("no camera");
    GameObject* mainGo = MakeGameObject("main");
    GameObject* laterGo = MakeGameObject("later");
    TestCamera* cameras[4];
    GameObject* withCamera[] = {untaggedGo, disabledGo, mainGo, laterGo};
    for (int i = 0; i < 4; ++i)
    {
        cameras[i] = Make<TestCamera>();
        withCamera[i]->AppendComponent(cameras[i]);
    }
    for (GameObject* go : {disabledGo, noCameraGo, mainGo, laterGo})
        go->SetTag(kMainCameraTag);
    cameras[1]->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), cameras[2]);
    mainGo->SetActive(false);
    EXPECT_EQ(FindMainCamera(), cameras[3]);
    for (GameObject* go : {untaggedGo, disabledGo, noCameraGo, mainGo, laterGo})
        DestroyGameObject(go);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST(GameObjectClone, CopyStateTakesLayerTagActiveAndName)
{
    GameObject* source = MakeGameObject("source");
    source->SetLayer(7);
    source->SetTag(3);
    GameObject* copy = Make<GameObject>();
    copy->CopyStateForClone(*source);
    EXPECT_EQ(copy->GetLayer(), 7u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_TRUE(copy->IsSelfActive());
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_TRUE(copy->IsActive());  // the cache was cleared and is recomputed
    EXPECT_FALSE(copy->IsStaticBatchingCandidate());
    DestroyGameObject(copy);
    DestroyGameObject(source);
}

TEST(BehaviourState, EnabledStateFollowsOwnerActivation)
{
    // Each step: an action and the (adds, removes) after it.
    enum Action
    {
        kEnable,
        kDisable,
        kActivateOwner,
        kDeactivateOwner
    };
    struct Step
    {
        Action action;
        int adds, removes;
    };
    struct Case
    {
        const char* name;
        bool ownerActive;
        bool enabledFromData;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"toggled under an inactive owner", false, true, {{kDisable, 0, 0}, {kEnable, 0, 0}, {kActivateOwner, 1, 0}}},
        {"same value does nothing", true, true, {{kEnable, 1, 0}, {kDisable, 1, 1}, {kDisable, 1, 1}}},
        {"loaded disabled stays out", true, false, {{kActivateOwner, 0, 0}, {kEnable, 1, 0}}},
        {"owner deactivated twice", true, true, {{kDeactivateOwner, 1, 1}, {kDeactivateOwner, 1, 1}, {kActivateOwner, 2, 1}}},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeGameObject(c.name, nullptr, c.ownerActive);
        TestBehaviour* b = Make<TestBehaviour>();
        b->SetEnabledFlagFromData(c.enabledFromData);
        go->AppendComponent(b);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            switch (s.action)
            {
                case kEnable: b->SetEnabled(true); break;
                case kDisable: b->SetEnabled(false); break;
                case kActivateOwner: go->SetActive(true); break;
                case kDeactivateOwner: go->SetActive(false); break;
            }
            EXPECT_EQ(b->addCount, s.adds) << c.name << " step " << i;
            EXPECT_EQ(b->removeCount, s.removes) << c.name << " step " << i;
            EXPECT_EQ(b->GetIsActiveAndEnabled(), b->addCount > b->removeCount) << c.name << " step " << i;
        }
        DestroyGameObject(go);
    }

    // A plain component has no enabled state.
    Zeruz::Component* plain = Make<Zeruz::Component>();
    LogCapture log;
    plain->SetEnabled(false);
    EXPECT_TRUE(plain->GetEnabled());
    EXPECT_FALSE(plain->HasEnabledState());
    EXPECT_EQ(log.Count("Component of class 'Component' does not support SetEnabled calls. Do not call SetEnabled on this class."), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kScriptingWarning);
    DestroySingleObject(plain);
}
