/*
 * Builds game objects with damaged component lists, runs RepairGameObjectComponents on them and
 * checks both the log and the list that is left. The repair edits the list through a table of
 * functions, which the fixture installs before each test and removes afterwards. Entries taken off
 * a list are not destroyed with it, so every test records its objects in m_Loose for TearDown to
 * destroy.
 */
#include <cstring>

#include "Runtime/Transform/TransformReplacement.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
// The list edits the game object's own code will provide, done here on its
// list directly so the repair can be exercised now.
dynamic_array<ComponentPair>& List(GameObject& g)
{
    return const_cast<dynamic_array<ComponentPair>&>(g.GetComponentList());
}
// Drops the pair only: the component lives on and its own game object pointer is not touched.
void RemoveQuietly(GameObject& g, size_t i)
{
    List(g).erase(List(g).begin() + i);
}
void MoveToFront(GameObject& g, size_t i)
{
    // Copied out first, because the move overwrites slot i. With i = 2, [A, B, C] becomes [A, A,
    // B] and then [C, A, B].
    ComponentPair p = List(g)[i];
    std::memmove(static_cast<void*>(List(g).data() + 1), static_cast<const void*>(List(g).data()), i * sizeof(ComponentPair));
    List(g)[0] = p;
}
void RefreshTypes(GameObject& g)
{
    for (ComponentPair& p : List(g))
        p.typeIndex = p.component != nullptr ? p.component->GetRuntimeTypeIndex() : kRuntimeTypeIndexUnset;
}
Transform* AddTransform(GameObject& g)
{
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    g.AppendComponent(t);
    return t;
}
// Filled by position: the first two functions have the same signature, so swapping them would
// still compile. Static, because the installed pointer must stay valid until TearDown.
const GameObjectComponentListEditor s_Editor{&RemoveQuietly, &MoveToFront, &RefreshTypes, &AddTransform};

template<class T>
T* New()
{
    T* o = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    o->Reset();
    return o;
}

GameObject* NewGameObject(const char* name)
{
    GameObject* g = New<GameObject>();
    g->SetName(name);
    return g;
}

class GameObjectRepairTest : public testing::Test
{
protected:
    void SetUp() override { SetGameObjectComponentListEditor(&s_Editor); }
    void TearDown() override
    {
        SetGameObjectComponentListEditor(nullptr);
        // Destroys in the order listed, and the tests list components ahead of the game object
        // that holds them. An object listed twice would be destroyed twice.
        for (Object* o : m_Loose)
            DestroySingleObject(o);
    }
    std::vector<Object*> m_Loose;
};

TEST_F(GameObjectRepairTest, DuplicatesMissingAndForeignEntries)
{
    GameObject* g = NewGameObject("g");
    GameObject* other = NewGameObject("other");
    Transform* t = New<Transform>();
    MarkerComponent* x = New<MarkerComponent>();
    MarkerComponent* foreign = New<MarkerComponent>();
    MarkerComponent* orphan = New<MarkerComponent>();
    g->AppendComponentNoAwake(t);
    g->AppendComponentNoAwake(x);
    // Pushing straight onto the list leaves the component's own pointer alone, so foreign still
    // points at other and orphan was never given an owner. The list ends up as t, x, x, null,
    // null, foreign, orphan.
    List(*g).push_back({x->GetRuntimeTypeIndex(), x});
    List(*g).push_back({kRuntimeTypeIndexUnset, nullptr});
    List(*g).push_back({kRuntimeTypeIndexUnset, nullptr});
    other->AppendComponentNoAwake(foreign);
    List(*g).push_back({foreign->GetRuntimeTypeIndex(), foreign});
    List(*g).push_back({orphan->GetRuntimeTypeIndex(), orphan});
    {
        LogCapture log;
        RepairGameObjectComponents(*g);
        EXPECT_EQ(log.Count("Object GameObject (named 'g') has multiple entries of the same MarkerComponent component. Removing it!"), 1u);
        // The two empty entries count as duplicates of each other, and their empty type name
        // leaves the double space. The one that remains is then reported as not loadable.
        EXPECT_EQ(log.Count("Object GameObject (named 'g') has multiple entries of the same  component. Removing it!"), 1u);
        EXPECT_EQ(log.Count("Component could not be loaded when loading game object. Cleaning up!"), 1u);
        EXPECT_EQ(log.Count("Component (MarkerComponent) added to multiple GameObjects! Removing it!"), 1u);
        EXPECT_EQ(log.Count("Component (MarkerComponent) has a broken GameObject reference. Fixing!"), 1u);
        EXPECT_EQ(log.Total(), 5u);
    }
    // Seven entries less the second x, both empty ones and foreign leave three.
    ASSERT_EQ(g->GetComponentCount(), 3u);
    EXPECT_EQ(g->ComponentAt(0), t);
    EXPECT_EQ(g->ComponentAt(1), x);
    EXPECT_EQ(g->ComponentAt(2), orphan);
    EXPECT_EQ(orphan->GetGameObjectPtr(), g);
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
    m_Loose = {t, x, orphan, g, foreign, other};
}

struct MixCase
{
    const char* name;
    bool rectFirst;
};

class GameObjectMixTest : public GameObjectRepairTest, public testing::WithParamInterface<MixCase>
{
};

TEST_P(GameObjectMixTest, RectTransformSurvivesWithThePlainOnesPose)
{
    GameObject* g = NewGameObject("g");
    UI::RectTransform* rect = New<UI::RectTransform>();
    Transform* plain = New<Transform>();
    MarkerComponent* m = New<MarkerComponent>();
    // Only the plain transform is given a pose, so finding these numbers on rect shows that the
    // merge copied them.
    plain->SetSerializedPose(Vector3f(7, 8, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 3));
    if (GetParam().rectFirst)
    {
        g->AppendComponentNoAwake(rect);
        g->AppendComponentNoAwake(m);
        g->AppendComponentNoAwake(plain);
    }
    else
    {
        g->AppendComponentNoAwake(plain);
        g->AppendComponentNoAwake(m);
        g->AppendComponentNoAwake(rect);
    }
    {
        LogCapture log;
        RepairGameObjectComponents(*g);
        EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1u);
    }
    // The result is the same in either order: with the plain one first, rect has moved from index
    // 2 to 0.
    ASSERT_EQ(g->GetComponentCount(), 2u);
    EXPECT_EQ(g->ComponentAt(0), rect);
    EXPECT_EQ(g->ComponentAt(1), m);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(7, 8, 9));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(1, 2, 3));
    m_Loose = {rect, m, plain, g};
}

// The lambda names each case after MixCase::name, which has to be unique and made of characters
// googletest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Orders, GameObjectMixTest, testing::Values(MixCase{"RectFirst", true}, MixCase{"PlainFirst", false}),
    [](const testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

TEST_F(GameObjectRepairTest, MissingTransformIsAddedAtFront)
{
    GameObject* g = NewGameObject("g");
    MarkerComponent* m = New<MarkerComponent>();
    g->AppendComponentNoAwake(m);
    {
        LogCapture log;
        RepairGameObjectComponents(*g);
        EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1u);
        EXPECT_EQ(log.Total(), 1u);
    }
    ASSERT_EQ(g->GetComponentCount(), 2u);
    ASSERT_NE(g->ComponentAt(0), nullptr);
    EXPECT_TRUE(g->ComponentAt(0)->Is<Transform>());
    EXPECT_EQ(g->ComponentAt(1), m);
    // The repair created this transform itself, so the test picks it up from the list for cleanup.
    m_Loose = {g->ComponentAt(0), m, g};
}

TEST_F(GameObjectRepairTest, PersistentObjectKeepsBothTransforms)
{
    GameObject* g = NewGameObject("g");
    Transform* a = New<Transform>();
    UI::RectTransform* b = New<UI::RectTransform>();
    g->AppendComponentNoAwake(a);
    g->AppendComponentNoAwake(b);
    // Being persistent turns the merge into a mere report; the mixed pair on an ordinary object
    // comes down to one transform.
    Object::SetPersistent(g, true);
    {
        LogCapture log;
        RepairGameObjectComponents(*g);
        EXPECT_EQ(log.Count("Prefab has multiple Transform components! Removing them automatically would not be safe."), 1u);
    }
    EXPECT_EQ(g->GetComponentCount(), 2u);
    Object::SetPersistent(g, false);
    m_Loose = {a, b, g};
}
}
