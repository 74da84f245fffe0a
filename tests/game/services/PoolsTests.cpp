// Shared pools, pooled lists, shared pooled lists, the serialized
// dictionary and the list helpers, as their users count on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/Pools.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"

namespace
{
using namespace Game;
using gametest::Thrown;

// One item class per case, so each case starts without a pool.
#define POOL_ITEM(Name)                                                           \
    struct Name : System::Object                                                  \
    {                                                                             \
        int32_t m_iValue;                                                         \
        ZERUZ_CLASS(Name, System::Object, "Game.dll", "GameTest", #Name) {}       \
    };
POOL_ITEM(FirstGetItem)
POOL_ITEM(GrowItem)
POOL_ITEM(ZeroItem)
POOL_ITEM(ListItem)
POOL_ITEM(SharedItem)
POOL_ITEM(SteadyItem)
#undef POOL_ITEM

// The shared pools live for the process: a case that counts on starting
// without a pool of its types forgets what an earlier run left.
template<class... T>
void ForgetPools()
{
    (ObjectPools::Pools()->Remove(ZeruzEngine::TypeObjectOf(rt::ClassOf<T>())), ...);
}

int g_Resets = 0;
std::vector<int32_t> g_ResetValues;
void CountReset(Ref<ZeroItem> item)
{
    ++g_Resets;
    item->m_iValue = 0;
}
// Notes the value an item had at the moment it was reset and leaves the item unchanged, so the
// vector shows both which items were reset and in what order.
void RecordReset(Ref<ListItem> item)
{
    g_ResetValues.push_back(item->m_iValue);
}

TEST(ObjectPools, TheFirstGetMakesAPoolOf32AndThe33rdGrowsItBy4)
{
    // Both counts below depend on a fresh start: -1 needs a type without a pool, and 36 needs a
    // pool that begins at 32.
    ForgetPools<FirstGetItem, GrowItem>();
    int32_t free = 0, total = 0;
    ObjectPools::GetCounts<FirstGetItem>(&free, &total);
    // -1 tells a missing pool from an empty one. Both variables started at 0, so the call has
    // written them.
    EXPECT_EQ(free, -1);
    EXPECT_EQ(total, -1);
    Ref<FirstGetItem> item = ObjectPools::Get<FirstGetItem>();
    EXPECT_NE(item.Get(), nullptr);
    ObjectPools::GetCounts<FirstGetItem>(&free, &total);
    EXPECT_EQ(free, 31);
    EXPECT_EQ(total, 32);
    // A later registration with another count changes nothing.
    ObjectPools::CreatePoolOfSize<FirstGetItem>(100);
    ObjectPools::GetCounts<FirstGetItem>(&free, &total);
    EXPECT_EQ(total, 32);
    // The most recently released item comes back first.
    ObjectPools::Release(item);
    EXPECT_EQ(ObjectPools::Get<FirstGetItem>().Get(), item.Get());

    std::vector<Ref<GrowItem>> held;
    for (int i = 0; i < 33; ++i)
        held.push_back(ObjectPools::Get<GrowItem>());
    // 32 takes empty the pool and the 33rd adds 4: 32 + 4 = 36 in total, less 33 taken, leaves 3
    // free.
    ObjectPools::GetCounts<GrowItem>(&free, &total);
    EXPECT_EQ(total, 36);
    EXPECT_EQ(free, 3);
}

TEST(ObjectPools, APoolOfNoItemsWarmsUpToFourAndResetsTwo)
{
    ForgetPools<ZeroItem>();
    g_Resets = 0;
    // Zero items are asked for, yet the pool ends with four free. The callback has run only twice
    // by then, so the number of resets must not be taken for the number of items.
    ObjectPools::CreatePool<ZeroItem>(0, nullptr, &CountReset);
    int32_t free = 0, total = 0;
    ObjectPools::GetCounts<ZeroItem>(&free, &total);
    EXPECT_EQ(free, 4);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(g_Resets, 2);
}

TEST(PooledList, HoldsAtLeastEightFreeAndGrowsByEightWhenEmpty)
{
    Ref<PooledList<ListItem>> list = rt::New<PooledList<ListItem>>(3, nullptr);
    EXPECT_EQ(list->FreeCount(), 8);
    EXPECT_EQ(list->Count(), 0);
    for (int i = 0; i < 8; ++i)
        list->Add();
    EXPECT_EQ(list->FreeCount(), 0);
    // The ninth Add finds nothing free: 8 new items are made and one is used, which leaves 7.
    list->Add();
    EXPECT_EQ(list->FreeCount(), 7);
    EXPECT_EQ(list->Count(), 9);
}

TEST(PooledList, RemovalKeepsOrderAndClearResetsEachItemInOrder)
{
    g_ResetValues.clear();
    Ref<PooledList<ListItem>> list = rt::New<PooledList<ListItem>>(&RecordReset);
    for (int i = 0; i < 4; ++i)
        list->Add()->m_iValue = i;
    list->RemoveAt(1);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->get_Item(0)->m_iValue, 0);
    EXPECT_EQ(list->get_Item(1)->m_iValue, 2);
    EXPECT_EQ(list->get_Item(2)->m_iValue, 3);
    // The removed item is reset at once, not when it is next handed out.
    EXPECT_EQ(g_ResetValues, std::vector<int32_t>({1}));
    list->Clear();
    // Clear goes from front to back over the three items left, so 0, 2, 3 follow the earlier 1.
    EXPECT_EQ(g_ResetValues, std::vector<int32_t>({1, 0, 2, 3}));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->FreeCount(), 8);
    EXPECT_EQ(Thrown([&] { list->RemoveAt(0); }), "ArgumentOutOfRangeException");
    // An item the list does not hold throws just like a bad index; it is not quietly ignored.
    EXPECT_EQ(Thrown([&] { list->Remove(rt::New<ListItem>()); }), "ArgumentOutOfRangeException");
}

TEST(SharedPooledList, ItemsComeFromAndReturnToTheSharedPool)
{
    ForgetPools<SharedItem>();
    Ref<SharedPooledList<SharedItem>> list = rt::New<SharedPooledList<SharedItem>>();
    Ref<SharedItem> a = list->AddNew();
    int32_t free = 0, total = 0;
    ObjectPools::GetCounts<SharedItem>(&free, &total);
    EXPECT_EQ(free, 31);
    Ref<SharedItem> outside = rt::New<SharedItem>();
    list->Insert(0, outside);
    EXPECT_EQ(list->get_Item(0).Get(), outside.Get());
    EXPECT_EQ(list->get_Item(1).Get(), a.Get());
    list->Clear();
    ObjectPools::GetCounts<SharedItem>(&free, &total);
    // Both go to the pool, the one added from outside too.
    EXPECT_EQ(free, 33);
    // The total leaves out the item made outside the pool. 31 free plus 2 returned gives 33
    // against a total of 32, so free may exceed total and their difference is not a reliable count
    // of items in use.
    EXPECT_EQ(total, 32);
}

TEST(ObjectPools, ASteadyFrameOfPooledWorkAllocatesNothing)
{
    Ref<PooledList<ListItem>> list = rt::New<PooledList<ListItem>>(16, nullptr);
    Ref<SharedPooledList<SteadyItem>> shared = rt::New<SharedPooledList<SteadyItem>>(16);
    // Everything taken in a frame is given back by its end, so the next frame starts from the same
    // state. The 12 items stay below the 16 both lists were made for.
    auto frame = [&] {
        for (int i = 0; i < 12; ++i)
        {
            list->Add();
            shared->AddNew();
        }
        list->RemoveAt(3);
        shared->RemoveAt(3);
        list->Clear();
        shared->Clear();
        ObjectPools::Release(ObjectPools::Get<SteadyItem>());
    };
    // The first frame makes the pools and lists reach their sizes.
    frame();
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
}

TEST(ListUtil, SwapBackRemovalAndAddIfMissing)
{
    Ref<List<int32_t>> list = rt::New<List<int32_t>>();
    auto fill = [&] {
        list->Clear();
        for (int32_t v : {1, 2, 3, 4})
            list->Add(v);
    };
    auto items = [&] {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            v.push_back(list->get_Item(i));
        return v;
    };
    fill();
    // Index 1 takes the last value, 4, and the tail is cut: 1, 2, 3, 4 becomes 1, 4, 3. Order is
    // not kept.
    EXPECT_TRUE(ListUtil::RemoveAtSwapBack(list.Get(), 1));
    EXPECT_EQ(items(), std::vector<int32_t>({1, 4, 3}));
    fill();
    EXPECT_TRUE(ListUtil::RemoveAtSwapBack(list.Get(), 3));
    EXPECT_EQ(items(), std::vector<int32_t>({1, 2, 3}));
    fill();
    // A bad index gives false and leaves the list alone, unlike RemoveAt on the pooled list, which
    // throws.
    EXPECT_FALSE(ListUtil::RemoveAtSwapBack(list.Get(), -1));
    EXPECT_EQ(items(), std::vector<int32_t>({1, 2, 3, 4}));
    // This one takes a value, not an index: 9 is not in the list, and 1 sits at index 0, where the
    // last value 4 replaces it.
    EXPECT_FALSE(ListUtil::RemoveSwapBack(list.Get(), 9));
    EXPECT_TRUE(ListUtil::RemoveSwapBack(list.Get(), 1));
    EXPECT_EQ(items(), std::vector<int32_t>({4, 2, 3}));
    EXPECT_FALSE(ListUtil::AddIfMissing(list.Get(), 2));
    EXPECT_EQ(items(), std::vector<int32_t>({4, 2, 3}));
    EXPECT_TRUE(ListUtil::AddIfMissing(list.Get(), 7));
    EXPECT_EQ(items(), std::vector<int32_t>({4, 2, 3, 7}));
}

TEST(SerializedDictionary, RoundTripKeepsThePairsAndUnequalListsLeaveItEmpty)
{
    typedef SerializedDictionary<int32_t, Ref<System::String>> Dict;
    Ref<Dict> d = rt::New<Dict>();
    d->Add(5, rt::NewString("five"));
    d->Add(-2, rt::NewString("minus two"));
    d->Add(40, rt::NewString("forty"));
    // Removing and adding again may reuse the freed entry, so the order of the pairs is not
    // promised and the checks below go by key.
    d->Remove(-2);
    d->Add(7, rt::NewString("seven"));
    d->OnBeforeSerialize();
    ASSERT_EQ(d->m_hKeys->get_Count(), 3);
    ASSERT_EQ(d->m_hValues->get_Count(), 3);
    // The dictionary still holds the three pairs here, so the rebuild has to empty it first;
    // otherwise adding key 5 again would throw.
    d->OnAfterDeserialize();
    EXPECT_EQ(d->get_Count(), 3);
    EXPECT_EQ(rt::ToUtf8(d->get_Item(5).Get()), "five");
    EXPECT_EQ(rt::ToUtf8(d->get_Item(7).Get()), "seven");
    EXPECT_EQ(rt::ToUtf8(d->get_Item(40).Get()), "forty");
    EXPECT_FALSE(d->ContainsKey(-2));

    d->m_hKeys->Add(99);
    std::string message;
    EXPECT_EQ(Thrown([&] { d->OnAfterDeserialize(); }, &message), "SerializationException");
    EXPECT_NE(message.find("4 keys"), std::string::npos) << message;
    EXPECT_NE(message.find("3 values"), std::string::npos) << message;
    // The three earlier pairs are gone as well: a failed load leaves no old content behind.
    EXPECT_EQ(d->get_Count(), 0);

    // A repeated key is the dictionary's own argument error.
    d->m_hKeys->Clear();
    d->m_hValues->Clear();
    // Both lists have two entries, so the length check passes and the second Add of key 1 is what
    // fails.
    for (int i = 0; i < 2; ++i)
    {
        d->m_hKeys->Add(1);
        d->m_hValues->Add(rt::NewString("one"));
    }
    EXPECT_EQ(Thrown([&] { d->OnAfterDeserialize(); }), "ArgumentException");
}

TEST(ValueHolder, HoldsANewDefaultOrTheGivenValue)
{
    // For a reference type the default is a new object, not null.
    Ref<ValueHolder<Ref<ListItem>>> made = rt::New<ValueHolder<Ref<ListItem>>>();
    EXPECT_NE(made->m_hValue.Get(), nullptr);
    Ref<ValueHolder<int32_t>> given = rt::New<ValueHolder<int32_t>>(12);
    EXPECT_EQ(given->m_hValue, 12);
}
}  // namespace

ZERUZ_REGISTER(FirstGetItem)
ZERUZ_REGISTER(GrowItem)
ZERUZ_REGISTER(ZeroItem)
ZERUZ_REGISTER(ListItem)
ZERUZ_REGISTER(SharedItem)
ZERUZ_REGISTER(SteadyItem)
