#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/kinema/AvatarTestSupport.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

namespace
{
using namespace kinema;
using namespace kinema::skeleton;

// Counts refusal messages for as long as it lives. It registers its own address with the log, so
// it must stay in place, and the destructor has to pass the same function and pointer to take it
// off again.
struct AvatarRefusalLog
{
    int count = 0;
    AvatarRefusalLog() { RegisterLogCallback(&AvatarRefusalLog::Seen, this); }
    ~AvatarRefusalLog() { UnregisterLogCallback(&AvatarRefusalLog::Seen, this); }
    static void Seen(const LogEntry& entry, void* self)
    {
        // Matches on part of the message, so other entries logged during a read do not disturb the
        // count.
        if (std::strstr(entry.message, "Avatar constant refused") != nullptr)
            ++static_cast<AvatarRefusalLog*>(self)->count;
    }
};

class AvatarConstantTest : public ::testing::Test
{
protected:
    // Has to stand before the scope, which is built from it: members are constructed in
    // declaration order and destroyed in reverse.
    memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    ScopedTransferAllocator scope{alloc};
};

TEST_F(AvatarConstantTest, RoundTripsThroughBothReaders)
{
    AvatarConstant* c = avatartest::BuildAvatarConstant(alloc);
    // The unmodified constant must be free of faults, or the refusals tested further down would
    // say nothing about the mutated field.
    ASSERT_EQ(FindAvatarConstantFault(*c), nullptr);
    const std::vector<uint8_t> bytes = cliptest::Write(*c);
    const TypeTree tree = cliptest::Tree(*c);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 3);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Human").TypeName(), "OffsetPtr");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Human.data.m_HumanBoneIndex").TypeName(), "staticvector");
    for (int kind = 0; kind < 2; ++kind)
    {
        // A new log and a new target for each reader, so neither a count nor a field left by the
        // first can satisfy the second.
        AvatarRefusalLog log;
        AvatarConstant r;
        ASSERT_TRUE(kind == 0 ? cliptest::StreamedRead(r, bytes) : cliptest::SafeRead(r, tree, bytes));
        EXPECT_EQ(log.count, 0);
        ASSERT_EQ(r.m_AvatarSkeleton->m_Count, 4u);
        EXPECT_EQ(r.m_AvatarSkeleton->m_Node[3].m_ParentId, 1);
        EXPECT_EQ(r.m_AvatarSkeleton->m_ID[2], 102u);
        EXPECT_EQ(r.m_AvatarSkeleton->m_AxesArray[0].m_Length, 0.25f);
        EXPECT_EQ(r.m_AvatarSkeletonPose->m_X[2].t.y, 1.0f);
        EXPECT_EQ(r.m_Human->m_HumanBoneIndex[10], 2);
        EXPECT_EQ(r.m_Human->m_LeftHand->m_HandBoneIndex[0], 2);
        EXPECT_EQ(r.m_Human->m_ArmTwist, 0.25f);
        // Avatar node 3 has no counterpart in the human skeleton, and -1 marks that.
        EXPECT_EQ(r.m_HumanSkeletonReverseIndexArray[3], -1);
        EXPECT_EQ(r.m_RootMotionSkeletonIndexCount, 1u);
    }
}

// Faults a stored constant can carry; each gives the default constant and
// one error, so nothing indexes past an array later.
TEST_F(AvatarConstantTest, FaultyDataGivesTheDefaultConstantAndOneError)
{
    const std::vector<uint8_t> good = cliptest::Write(*avatartest::BuildAvatarConstant(alloc));
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // breaks a single rule, mostly by the smallest step: the avatar has nodes 0 to 3, so index
        // 4 is the first one out of range, and the axes array has one entry, so index 1 is.
        void (*mutate)(AvatarConstant&);
    } cases[] = {
        {"parent after child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 2; }},
        {"axes past the array", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_AxesId = 1; }},
        {"human bone past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 3; }},
        {"hand bone past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_RightHand->m_HandBoneIndex[14] = 7; }},
        {"human-to-avatar index past the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 4; }},
        {"root-motion bone past the avatar", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 9; }},
        {"pose shorter than its skeleton", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 3; }},
    };
    for (const Case& k : cases)
    {
        // Built anew for each case, so the faults do not add up and each one has to be caught by
        // itself.
        AvatarConstant* c = avatartest::BuildAvatarConstant(alloc);
        k.mutate(*c);
        const std::vector<uint8_t> bytes = cliptest::Write(*c);
        AvatarRefusalLog log;
        AvatarConstant r;
        // The return value is left unused: a refusal is judged by the log count and by the default
        // contents of the target.
        cliptest::StreamedRead(r, bytes);
        EXPECT_EQ(log.count, 1) << k.what;
        EXPECT_EQ(r.m_AvatarSkeleton->m_Count, 0u) << k.what;
        EXPECT_TRUE(r.m_Human.IsNull()) << k.what;
        EXPECT_EQ(r.m_RootMotionBoneIndex, -1) << k.what;
    }
    // A count past the bytes left, and bytes cut short.
    std::vector<uint8_t> big = good;
    // That is 268,435,456 nodes, far more than the few bytes that follow could hold, so the reader
    // has to weigh the count against the bytes left.
    const int32_t huge = 0x10000000;
    std::memcpy(big.data(), &huge, 4);  // the avatar skeleton's node count
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    for (const std::vector<uint8_t>* bytes : {&big, &cut})
    {
        AvatarRefusalLog log;
        AvatarConstant r;
        cliptest::StreamedRead(r, *bytes);
        EXPECT_EQ(log.count, 1);
        EXPECT_EQ(r.m_AvatarSkeleton->m_Count, 0u);
    }
}

// The human as version 1 stored it: 24 bones, no upper chest.
struct StoredHumanV1
{
    Human human;
    std::vector<int32_t> bones;
    // Gives the same type name as the real human, so the tree made from this struct can be read
    // into one.
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(human.m_RootX, "m_RootX");
        transfer.TransferWithTypeString(bones, "m_HumanBoneIndex", "staticvector");
        // The masses already have 25 entries here, while the bone list beside them has 24; only
        // the bone list needs an entry inserted.
        kinema::TransferStaticArray(transfer, human.m_HumanBoneMass, 25, "m_HumanBoneMass");
        transfer.Transfer(human.m_Scale, "m_Scale");
    }
};

TEST_F(AvatarConstantTest, OlderHumansAndAvatarsAreUpgraded)
{
    StoredHumanV1 old;
    // Each old entry holds its own position, so the values read back show where every entry went.
    // Entries 0 to 8 stay, 9 is the inserted one and reads -1, and old entry n from 9 on lands at
    // n + 1, so 23 ends at 24.
    for (int i = 0; i < 24; ++i)
        old.bones.push_back(i);
    Human h;
    ASSERT_TRUE(cliptest::SafeRead(h, cliptest::Tree(old), cliptest::Write(old)));
    EXPECT_EQ(h.m_HumanBoneIndex[8], 8);
    EXPECT_EQ(h.m_HumanBoneIndex[9], -1) << "UpperChest";
    EXPECT_EQ(h.m_HumanBoneIndex[10], 9) << "Neck from the old entry 9";
    EXPECT_EQ(h.m_HumanBoneIndex[24], 23);

    // Version 1: no root-motion skeleton stored, rebuilt from the avatar's;
    // version 2: the reverse index array rebuilt.
    AvatarConstant* c = avatartest::BuildAvatarConstant(alloc);
    c->m_RootMotionSkeleton = nullptr;
    c->m_RootMotionSkeletonPose = nullptr;
    c->m_RootMotionSkeletonIndexCount = 0;
    c->m_RootMotionSkeletonIndexArray = nullptr;
    c->m_HumanSkeletonReverseIndexCount = 0;
    c->m_HumanSkeletonReverseIndexArray = nullptr;
    // Cuts the avatar to three nodes. Both poses and the name IDs shrink with it, since a pose
    // shorter than its skeleton is itself a fault and would hide the upgrade.
    c->m_AvatarSkeleton->m_Count = 3;
    c->m_AvatarSkeletonPose->m_Count = 3;
    c->m_DefaultPose->m_Count = 3;
    c->m_SkeletonNameIDCount = 3;
    c->m_AvatarSkeleton->m_Node[2].m_AxesId = 0;
    const std::vector<uint8_t> bytes = cliptest::Write(*c);
    TypeTree tree = cliptest::Tree(*c);
    // The tree was made by the current type, so the version is overwritten to send the safe reader
    // down the upgrade path. The bytes keep the current layout, with the later fields null.
    tree.Nodes()[0].m_Version = 1;
    AvatarRefusalLog log;
    AvatarConstant r;
    ASSERT_TRUE(cliptest::SafeRead(r, tree, bytes));
    EXPECT_EQ(log.count, 0);
    ASSERT_EQ(r.m_RootMotionSkeletonIndexCount, 3u);
    // The rebuilt skeleton covers the whole avatar, so its index array maps each node to itself:
    // 0, 1, 2.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(r.m_RootMotionSkeletonIndexArray[i], i);
    ASSERT_EQ(r.m_RootMotionSkeleton->m_Count, 3u);
    EXPECT_EQ(r.m_RootMotionSkeleton->m_Node[2].m_ParentId, 1);
    EXPECT_EQ(r.m_RootMotionSkeletonPose->m_X[2].t.y, 1.0f);
    ASSERT_EQ(r.m_HumanSkeletonReverseIndexCount, 3u);
    EXPECT_EQ(r.m_HumanSkeletonReverseIndexArray[2], 2);
}

struct StoredLongHand
{
    std::vector<int32_t> bones;
    // A marker behind the array: it reads back correctly only if the reader has consumed the whole
    // array, including the entries it drops.
    float after = 0.75f;
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(bones, "m_HandBoneIndex", "staticvector");
        transfer.Transfer(after, "m_After");
    }
};
struct ReadLongHand
{
    Hand hand;
    float after = 0.0f;
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Calls the hand's transfer directly instead of nesting it as a field, so the marker
        // follows the array at once, just as it was stored.
        hand.Transfer(transfer);
        transfer.Transfer(after, "m_After");
    }
};

TEST_F(AvatarConstantTest, LongHandArraysKeepFifteenAndStayAligned)
{
    StoredLongHand stored;
    // Twenty entries against room for fifteen: 0 to 14 are kept and 15 to 19 must be read past. A
    // streamed reader that stopped after fifteen would take the bytes of entry 15 for the marker.
    for (int i = 0; i < 20; ++i)
        stored.bones.push_back(i);
    const std::vector<uint8_t> bytes = cliptest::Write(stored);
    for (int kind = 0; kind < 2; ++kind)
    {
        ReadLongHand r;
        ASSERT_TRUE(kind == 0 ? cliptest::StreamedRead(r, bytes) : cliptest::SafeRead(r, cliptest::Tree(stored), bytes));
        EXPECT_EQ(r.hand.m_HandBoneIndex[14], 14);
        EXPECT_EQ(r.after, 0.75f) << kind;
    }
}

TEST_F(AvatarConstantTest, ConstructedHumanHasNormalisedMasses)
{
    Human h;
    float sum = 0.0f;
    for (float m : h.m_HumanBoneMass)
        sum += m;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // The raw mass of 12 is divided by the total of 82.5, which gives about 0.1455. A raw mass of
    // zero stays exactly zero, so entry 24 is compared without a tolerance.
    EXPECT_FLOAT_EQ(h.m_HumanBoneMass[0], 12.0f / 82.5f);
    EXPECT_EQ(h.m_HumanBoneMass[24], 0.0f);
    EXPECT_EQ(h.m_HumanBoneIndex[3], -1);
    EXPECT_EQ(h.m_ArmStretch, 0.05f);
}
}  // namespace
