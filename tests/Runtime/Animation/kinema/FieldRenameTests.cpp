/*
 * A controller is written with old field names and read into a struct with new ones, before and
 * after the animation renames are registered. The rename table is global, so the case empties it
 * for the first read and restores its contents at the end.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/kinema/fieldrenames.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Both structs return the same type name and differ in their field names, so a successful read
// depends on the renames alone.
struct OldController
{
    uint32_t m_HumanLayerCount = 3;
    std::vector<int> m_HumanLayerArray{4, 5, 6};
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_HumanLayerCount, "m_HumanLayerCount");
        t.Transfer(m_HumanLayerArray, "m_HumanLayerArray");
    }
};

struct Controller
{
    uint32_t m_LayerCount = 0;
    std::vector<int> m_LayerArray;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_LayerCount, "m_LayerCount");
        t.Transfer(m_LayerArray, "m_LayerArray");
    }
};

TEST(AnimationFieldRenames, OlderControllersLoadIntoTheNewFields)
{
    using namespace serializetest;
    OldController old;
    const std::vector<uint8_t> bytes = WriteStruct(old);
    TypeTree tree;
    GenerateStructTree(old, tree, "ControllerConstant");

    // The table the case found is put back at its end; until the case
    // registers the renames, none are known (an earlier run registered them).
    SerializedFieldRenameTable& table = GetGlobalSerializedFieldRenameTable();
    // This has to be a copy, since the reference above sees the table being emptied.
    const SerializedFieldRenameTable found = table;
    table.Clear();

    Controller before;
    ASSERT_TRUE(SafeReadStruct(before, tree, bytes, "ControllerConstant", 0, &GetGlobalSerializedFieldRenameTable()));
    // An unmatched field is no error: the read succeeds and the member keeps its initial 0.
    EXPECT_EQ(before.m_LayerCount, 0u);  // not registered yet

    kinema::RegisterAnimationFieldRenames();
    Controller now;
    ASSERT_TRUE(SafeReadStruct(now, tree, bytes, "ControllerConstant", 0, &GetGlobalSerializedFieldRenameTable()));
    EXPECT_EQ(now.m_LayerCount, 3u);
    EXPECT_EQ(now.m_LayerArray, (std::vector<int>{4, 5, 6}));
    // A rename is looked up by type name, old name and new name together.
    EXPECT_TRUE(GetGlobalSerializedFieldRenameTable().IsOldName("AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"));
    EXPECT_TRUE(GetGlobalSerializedFieldRenameTable().IsOldName("LayerConstant", "m_StateMachineSynchronizedLayerIndex",
                                                                "m_StateMachineMotionSetIndex"));
    table = found;
}
}  // namespace
