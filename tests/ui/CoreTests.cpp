// The UI package's indexed list, object pools and shared list pools, and
// the colour and float tweens with their driver running as a coroutine of a
// real behaviour through the player loop.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/UITestScripts.h"
#include "ui/Core/Collections.h"
#include "ui/Core/Tweens.h"

namespace uitest
{
namespace
{
using behaviourtest::Frame;
using behaviourtest::Frames;
using behaviourtest::LogCapture;
typedef Ref<System::Object> Item;

Item NewItem() { return rt::New<System::Object>(); }

template<class F>
bool Raises(const char* typeName, F&& f)
{
    try
    {
        f();
    }
    catch (System::Exception* e)
    {
        return e->rt_class->name == typeName;
    }
    return false;
}

TEST(IndexedUniqueList, RemovalSwapsTheLastItemInAndKeepsTheMapExact)
{
    Ref<IndexedUniqueList<Item>> list = rt::New<IndexedUniqueList<Item>>();
    Item a = NewItem(), b = NewItem(), c = NewItem();
    list->Add(a);
    list->Add(b);
    list->Add(c);
    list->RemoveAt(0);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(0).Get(), c.Get());
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_EQ(list->IndexOf(b), 1);
    EXPECT_EQ(list->IndexOf(a), -1);
    EXPECT_FALSE(list->Contains(a));

    // The last index leaves the others alone.
    list->RemoveAt(1);
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_FALSE(list->Contains(b));
    EXPECT_FALSE(list->Remove(b));
    EXPECT_TRUE(list->AddUnique(b));
    EXPECT_FALSE(list->AddUnique(b));

    // The indexer moves the map entry from the old item to the new.
    Item d = NewItem();
    list->set_Item(1, d);
    EXPECT_TRUE(list->Contains(d));
    EXPECT_FALSE(list->Contains(b));
    EXPECT_EQ(list->IndexOf(d), 1);

    EXPECT_TRUE(Raises("ArgumentException", [&] { list->Add(d); }));
    EXPECT_TRUE(Raises("NotSupportedException", [&] { list->Insert(0, a); }));
    EXPECT_TRUE(Raises("NotImplementedException", [&] { list->GetEnumerator(); }));
    EXPECT_TRUE(Raises("ArgumentNullException", [&] { list->Add(nullptr); }));
    EXPECT_TRUE(Raises("ArgumentNullException", [&] { list->Contains(nullptr); }));
}

TEST(IndexedUniqueList, IndexesFollowSort)
{
    Ref<IndexedUniqueList<int32_t>> list = rt::New<IndexedUniqueList<int32_t>>();
    for (int32_t v : {5, 3, 9, 1, 7})
        list->Add(v);
    list->Sort([](int32_t x, int32_t y) { return x < y ? -1 : (y < x ? 1 : 0); });
    const int32_t sorted[] = {1, 3, 5, 7, 9};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list->get_Item(i), sorted[i]);
        EXPECT_EQ(list->IndexOf(sorted[i]), i);
    }
}

int g_Gets = 0;
void CountGet(Item) { ++g_Gets; }

TEST(ObjectStackPool, CountsOnlyConstructedItemsAndReusesReleasedOnes)
{
    g_Gets = 0;
    Ref<ObjectStackPool<System::Object>> pool = rt::New<ObjectStackPool<System::Object>>(&CountGet, nullptr);
    Item a = pool->Get();
    Item b = pool->Get();
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(pool->CreatedCount, 2);
    pool->Release(a);
    Item again = pool->Get();
    EXPECT_EQ(again.Get(), a.Get()) << "a released item comes back as the same object";
    EXPECT_EQ(pool->CreatedCount, 2);
    EXPECT_EQ(g_Gets, 3);
}

TEST(ObjectStackPool, ARepeatedReleaseIsReportedAndNoItemGoesToTwoTakers)
{
    Ref<ObjectStackPool<System::Object>> pool = rt::New<ObjectStackPool<System::Object>>(nullptr, nullptr);
    Item a = pool->Get();
    LogCapture log;
    pool->Release(a);
    pool->Release(a);
    EXPECT_EQ(log.CountContaining("released to its pool twice"), 1u);
    Item first = pool->Get();
    Item second = pool->Get();
    EXPECT_EQ(first.Get(), a.Get());
    EXPECT_NE(second.Get(), a.Get());
    EXPECT_EQ(pool->CreatedCount, 2);

    // Released again under another item: still refused.
    pool->Release(first);
    pool->Release(second);
    pool->Release(first);
    EXPECT_EQ(log.CountContaining("released to its pool twice"), 2u);
    EXPECT_EQ(pool->get_countInactive(), 2);
    Item x = pool->Get();
    Item y = pool->Get();
    Item z = pool->Get();
    EXPECT_EQ(x.Get(), second.Get());
    EXPECT_EQ(y.Get(), first.Get());
    EXPECT_NE(z.Get(), first.Get());
    EXPECT_EQ(pool->CreatedCount, 3);
}

TEST(SharedListPool, AReleasedListComesBackEmpty)
{
    Ref<List<Item>> list = SharedListPool<Item>::Get();
    list->Add(NewItem());
    list->Add(NewItem());
    SharedListPool<Item>::Release(list);
    Ref<List<Item>> again = SharedListPool<Item>::Get();
    EXPECT_EQ(again.Get(), list.Get());
    EXPECT_EQ(again->get_Count(), 0);
    SharedListPool<Item>::Release(again);
}

// Listens to tween values.
struct TweenListener : System::Object
{
    static std::vector<Color>& Colors()
    {
        static std::vector<Color> c;
        return c;
    }
    static std::vector<float>& Floats()
    {
        static std::vector<float> f;
        return f;
    }
    void TakeColor(Color c) { Colors().push_back(c); }
    void TakeFloat(float f) { Floats().push_back(f); }
    ZERUZ_CLASS(TweenListener, System::Object, "Game.dll", "UITest", "TweenListener")
    {
        b.Method<&TweenListener::TakeColor>("TakeColor").Method<&TweenListener::TakeFloat>("TakeFloat");
    }
};

ColorTween AlphaTween(float duration)
{
    ColorTween t{};
    t.m_From = Color(1, 0, 0, 1);
    t.m_To = Color(0, 1, 0, 0);
    t.m_Channels = ColorTweenChannels::Alpha;
    t.m_Duration = duration;
    t.SetTarget(ZeruzEngine::Events::ZeruzAction<Color>::Bind<&TweenListener::TakeColor>(rt::New<TweenListener>()));
    return t;
}

FloatTween Ramp(float duration)
{
    FloatTween t{};
    t.m_From = 0.0f;
    t.m_To = 10.0f;
    t.m_Duration = duration;
    t.SetTarget(ZeruzEngine::Events::ZeruzAction<float>::Bind<&TweenListener::TakeFloat>(rt::New<TweenListener>()));
    return t;
}

TEST(Tweens, ChannelsPickWhatChanges)
{
    struct Case
    {
        ColorTweenChannels channels;
        Color expected;
    };
    const Case cases[] = {
        {ColorTweenChannels::Alpha, Color(1, 0, 0, 0.5f)},
        {ColorTweenChannels::RGB, Color(0.5f, 0.5f, 0, 1)},
        {ColorTweenChannels::All, Color(0.5f, 0.5f, 0, 0.5f)},
    };
    for (const Case& c : cases)
    {
        TweenListener::Colors().clear();
        ColorTween t = AlphaTween(1.0f);
        t.m_Channels = c.channels;
        t.Apply(0.5f);
        ASSERT_EQ(TweenListener::Colors().size(), 1u);
        const Color got = TweenListener::Colors()[0];
        EXPECT_FLOAT_EQ(got.r, c.expected.r);
        EXPECT_FLOAT_EQ(got.g, c.expected.g);
        EXPECT_FLOAT_EQ(got.b, c.expected.b);
        EXPECT_FLOAT_EQ(got.a, c.expected.a);
    }
    // The fraction is clamped; no target, no call.
    TweenListener::Colors().clear();
    ColorTween t = AlphaTween(1.0f);
    t.Apply(3.0f);
    EXPECT_FLOAT_EQ(TweenListener::Colors().at(0).a, 0.0f);
    ColorTween bare{};
    bare.Apply(0.5f);
    EXPECT_EQ(TweenListener::Colors().size(), 1u);
}

class TweenDrivers : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        TweenListener::Floats().clear();
        GameObject* go = behaviourtest::MakeGameObject("Host");
        host = Managed<ZeruzEngine::MonoBehaviour>(behaviourtest::AddScript(*go, rt::ClassOf<AllReceiver>()));
        hostObject = go;
        Frame();
        driver = rt::New<TweenDriver<FloatTween>>();
        driver->Bind(host);
    }
    void TearDown() override
    {
        driver = nullptr;
        host = nullptr;
        behaviourtest::ResetWorld();
    }
    Ref<ZeruzEngine::MonoBehaviour> host;
    GameObject* hostObject = nullptr;
    Ref<TweenDriver<FloatTween>> driver;
};

TEST_F(TweenDrivers, RunsAsACoroutineAFrameAtATime)
{
    // 0.1 s at 50 frames a second: five frames, then the end value.
    driver->Play(Ramp(0.1f));
    Frames(8);
    const std::vector<float>& v = TweenListener::Floats();
    ASSERT_GE(v.size(), 5u);
    EXPECT_NEAR(v[0], 2.0f, 1e-3f) << "the first application is one frame's worth";
    EXPECT_FLOAT_EQ(v.back(), 10.0f);
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_GE(v[i], v[i - 1]);
    EXPECT_LE(v.size(), 7u);
}

TEST_F(TweenDrivers, AnInactiveHostGetsTheEndValueAtOnceAndAZeroLengthTweenAppliesItOnce)
{
    hostObject->SetActive(false);
    driver->Play(Ramp(1.0f));
    ASSERT_EQ(TweenListener::Floats().size(), 1u);
    EXPECT_FLOAT_EQ(TweenListener::Floats()[0], 10.0f);
    EXPECT_EQ(driver->m_Running.Get(), nullptr) << "no coroutine was started";

    hostObject->SetActive(true);
    TweenListener::Floats().clear();
    driver->Play(Ramp(0.0f));
    Frames(4);
    ASSERT_EQ(TweenListener::Floats().size(), 1u);
    EXPECT_FLOAT_EQ(TweenListener::Floats()[0], 10.0f);
}

TEST_F(TweenDrivers, PlayStopsTheRunningTweenAndAnUnboundDriverWarns)
{
    driver->Play(Ramp(1.0f));
    Frames(2);
    TweenListener::Floats().clear();
    driver->Play(Ramp(0.0f));
    Frames(5);
    ASSERT_EQ(TweenListener::Floats().size(), 1u) << "only the second tween runs";
    EXPECT_FLOAT_EQ(TweenListener::Floats()[0], 10.0f);

    Ref<TweenDriver<FloatTween>> unbound = rt::New<TweenDriver<FloatTween>>();
    LogCapture log;
    unbound->Play(Ramp(1.0f));
    EXPECT_EQ(log.CountContaining("before it was bound"), 1u);
}
}  // namespace
}  // namespace uitest

ZERUZ_REGISTER(uitest::TweenListener)
