/*
 * Checks that a blend tree survives being written and read back, and that a damaged one is turned
 * away. EveryKindTree builds the tree, cliptest::Write turns it into bytes and cliptest::Tree into
 * a type tree. The bytes then go through StreamedRead, which gets nothing else, and SafeRead,
 * which also takes the type tree. A refusal shows up as a log message, so each read runs while a
 * BlendTreeRefusalLog is alive to count it, and the fixture keeps a transfer allocator scope open
 * for the whole test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/kinema/BlendTreeTestSupport.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

namespace
{
using namespace kinema;
using namespace blendtreetest;

// Counts refusal messages for as long as it lives. The callback is registered with this as its
// user data and removed with the same pair, so the object must stay at one address and must not be
// copied.
struct BlendTreeRefusalLog
{
    int count = 0;
    BlendTreeRefusalLog() { RegisterLogCallback(&BlendTreeRefusalLog::Seen, this); }
    ~BlendTreeRefusalLog() { UnregisterLogCallback(&BlendTreeRefusalLog::Seen, this); }
    static void Seen(const LogEntry& entry, void* self)
    {
        // Other log entries pass uncounted. The match is on the wording, so a reworded message
        // would leave count at 0 and fail the refusal test.
        if (std::strstr(entry.message, "Blend tree constant refused") != nullptr)
            ++static_cast<BlendTreeRefusalLog*>(self)->count;
    }
};

class BlendTreeTransferTest : public ::testing::Test
{
protected:
    // Must be declared before scope: members are built in this order and destroyed in reverse, so
    // the allocator exists for as long as scope refers to it.
    memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    ScopedTransferAllocator scope{alloc};
};

TEST_F(BlendTreeTransferTest, RoundTripsThroughBothReaders)
{
    BlendTreeConstant* t = EveryKindTree(alloc);
    const std::vector<uint8_t> bytes = cliptest::Write(*t);
    const TypeTree tree = cliptest::Tree(*t);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_NodeArray").TypeName(), "vector");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_NodeArray.Array.data").TypeName(), "OffsetPtr");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_NodeArray.Array.data.data.m_Blend2dData.data.m_ChildNeighborListArray.Array.data").TypeName(),
                 "MotionNeighborList");
    // Kind 0 is the streamed reader and kind 1 the safe one; both must give the same tree from the
    // same bytes.
    for (int kind = 0; kind < 2; ++kind)
    {
        BlendTreeRefusalLog log;
        BlendTreeConstant r;
        ASSERT_TRUE(kind == 0 ? cliptest::StreamedRead(r, bytes) : cliptest::SafeRead(r, tree, bytes)) << kind;
        EXPECT_EQ(log.count, 0) << kind;
        ASSERT_EQ(r.m_NodeCount, 14u) << kind;
        const BlendTreeNodeConstant& root = *r.m_NodeArray[0];
        EXPECT_EQ(root.m_BlendType, uint32_t(kBlendDirect));
        EXPECT_EQ(root.m_ChildIndices[3], 4u);
        EXPECT_TRUE(root.m_BlendDirectData->m_NormalizedBlendValues);
        EXPECT_EQ(root.m_BlendDirectData->m_ChildBlendEventIDArray[2], 12u);
        EXPECT_EQ(r.m_NodeArray[1]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
        const Blend2dDataConstant& d = *r.m_NodeArray[3]->m_Blend2dData;
        EXPECT_EQ(d.m_ChildPositionArray[2].y, 2.0f);
        EXPECT_EQ(d.m_ChildMagnitudeArray[2], 2.0f);
        // The pair tables are square: three children need 3 * 3 = 9 entries. Index 1 + 2 * 3 = 7
        // below is therefore column 1 of row 2.
        EXPECT_EQ(d.m_ChildPairVectorCount, 9u);
        EXPECT_EQ(d.m_ChildPairVectorArray[1 + 2 * 3].y, t->m_NodeArray[3]->m_Blend2dData->m_ChildPairVectorArray[7].y);
        EXPECT_EQ(d.m_ChildPairAvgMagInvArray[5], t->m_NodeArray[3]->m_Blend2dData->m_ChildPairAvgMagInvArray[5]);
        ASSERT_EQ(d.m_ChildNeighborListCount, 3u);
        EXPECT_EQ(d.m_ChildNeighborListArray[1].m_NeighborCount, 2u);
        EXPECT_EQ(d.m_ChildNeighborListArray[1].m_NeighborArray[1], 2u);
        const BlendTreeNodeConstant& leaf = *r.m_NodeArray[5];
        EXPECT_EQ(leaf.m_ClipID, 0u);
        EXPECT_EQ(leaf.m_Duration, 2.0f);
        EXPECT_EQ(leaf.m_CycleOffset, 0.25f);
        EXPECT_TRUE(leaf.m_Mirror);
        EXPECT_EQ(r.m_NodeArray[13]->m_Duration, 0.5f);
        EXPECT_EQ(r.m_NodeArray[12]->m_ClipID, 7u);
        EXPECT_EQ(r.m_NodeArray[12]->m_ChildCount, 0u);
    }
}

// Stored trees whose counts or indices point past their arrays: each is
// refused with one error and read as the empty tree, which evaluates.
TEST_F(BlendTreeTransferTest, FaultyTreesAreRefused)
{
    // Each mutation breaks one rule. With 14 nodes the valid indices are 0 to 13, so 14 is the
    // first past the end. Node 1 naming itself as a child breaks the rule that children come after
    // their parent. Eight averages are one short of the nine that node 3 needs, and neighbour 3 is
    // one past its children 0 to 2.
    struct Case
    {
        const char* what;
        void (*mutate)(BlendTreeConstant&, RuntimeBaseAllocator&);
    } cases[] = {
        {"child past the node array", [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[4]->m_ChildIndices[1] = 14; }},
        {"child before its parent", [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[1]->m_ChildIndices[0] = 1; }},
        {"child of two parents", [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[2]->m_ChildIndices[1] = 6; }},
        {"thresholds fewer than children",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[1]->m_Blend1dData->m_ChildThresholdCount = 1; }},
        {"positions fewer than children",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[2]->m_Blend2dData->m_ChildPositionCount = 1; }},
        {"magnitudes fewer than children",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[3]->m_Blend2dData->m_ChildMagnitudeCount = 2; }},
        {"pair vectors fewer than pairs",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[4]->m_Blend2dData->m_ChildPairVectorCount = 2; }},
        {"pair magnitudes fewer than pairs",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[3]->m_Blend2dData->m_ChildPairAvgMagInvCount = 8; }},
        {"neighbour lists fewer than children",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[4]->m_Blend2dData->m_ChildNeighborListCount = 1; }},
        {"neighbour past the children",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[3]->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[1] = 3; }},
        {"direct parameters fewer than children",
         [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[0]->m_BlendDirectData->m_ChildBlendEventIDCount = 3; }},
        {"unknown blend kind", [](BlendTreeConstant& t, RuntimeBaseAllocator&) { t.m_NodeArray[1]->m_BlendType = 5; }},
    };
    for (const Case& k : cases)
    {
        // A fresh tree for each case keeps the damage of one case out of the next.
        BlendTreeConstant* t = EveryKindTree(alloc);
        k.mutate(*t, alloc);
        const std::vector<uint8_t> bytes = cliptest::Write(*t);
        const TypeTree tree = cliptest::Tree(*t);
        for (int kind = 0; kind < 2; ++kind)
        {
            BlendTreeRefusalLog log;
            BlendTreeConstant r;
            // The result is dropped on purpose of the checks below: the single log entry and the
            // empty tree are what define a refusal.
            kind == 0 ? cliptest::StreamedRead(r, bytes) : cliptest::SafeRead(r, tree, bytes);
            EXPECT_EQ(log.count, 1) << k.what << ", reader " << kind;
            EXPECT_EQ(r.m_NodeCount, 0u) << k.what << ", reader " << kind;
            EXPECT_EQ(GetBlendTreeLeafCount(r), 0u) << k.what;
        }
    }
    // A node count past the bytes left, and bytes cut short.
    const std::vector<uint8_t> good = cliptest::Write(*EveryKindTree(alloc));
    std::vector<uint8_t> big = good;
    const int32_t huge = 0x10000000;
    // The node count is stored in the first four bytes, so this claims 268435456 nodes while the
    // data behind it stays as it was.
    std::memcpy(big.data(), &huge, 4);
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    // Both inputs go through the streamed reader only, with a new log each time so that the
    // expected count is 1 for each.
    for (const std::vector<uint8_t>* bytes : {&big, &cut})
    {
        BlendTreeRefusalLog log;
        BlendTreeConstant r;
        cliptest::StreamedRead(r, *bytes);
        EXPECT_EQ(log.count, 1);
        EXPECT_EQ(r.m_NodeCount, 0u);
    }
}
}  // namespace
