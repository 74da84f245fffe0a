/*
 * Checks three small services: the block list for file entries, the default cursor state and the
 * joystick name registry. The block list cases work on a local list and go from reserving room to
 * filling a block past its end. The cursor and joystick cases work on state shared by the process,
 * so they restart the static state first and then depend on the order of their calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/SmallServices/CursorState.h"
#include "Runtime/Misc/SmallServices/FileEntryBlockList.h"
#include "Runtime/Misc/SmallServices/JoystickNames.h"
#include "tests/support/StaticInitializerEnvironment.h"

namespace
{
ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

// Copies the names into standard strings for comparison. A disconnected joystick keeps its place
// as an empty string.
std::vector<std::string> Names()
{
    std::vector<core::string> names;
    GetJoystickNamesList(names);
    std::vector<std::string> out;
    for (const core::string& n : names)
        out.emplace_back(n.c_str());
    return out;
}
}

TEST(FileEntryBlockList, ReserveAddsWholeBlocksOfThirtyTwo)
{
    struct Case
    {
        // Rounds up to whole blocks: 32 entries fit in one, 33 need a second, and 0 needs none.
        size_t reserve;
        size_t blocks;
    } cases[] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (const Case& c : cases)
    {
        FileEntryBlockList list(kMemFile);
        list.Reserve(c.reserve);
        ASSERT_EQ(list.GetBlockCount(), c.blocks) << c.reserve;
        for (size_t i = 0; i < list.GetBlockCount(); ++i)
        {
            EXPECT_EQ(list.GetBlock(i).capacity(), 32u);
            EXPECT_TRUE(list.GetBlock(i).empty());
            // The label given to the list must reach the allocator of each block.
            EXPECT_EQ(list.GetBlock(i).get_allocator().label(), kMemFile);
        }
        list.Reserve(c.reserve);  // already room: nothing added
        EXPECT_EQ(list.GetBlockCount(), c.blocks);
    }
}

TEST(FileEntryBlockList, AppendGivesFreshEntriesAndDoublesAFullBlock)
{
    FileEntryBlockList list(kMemFile);
    list.Reserve(1);
    FileEntryBlock& block = list.GetBlock(0);
    for (int i = 0; i < 32; ++i)
    {
        FileEntryData& e = FileEntryBlockList::Append(block);
        EXPECT_STREQ(e.GetPath(), "");
        EXPECT_EQ(e.m_Handler, nullptr);
        EXPECT_EQ(e.m_AccessHandler, nullptr);
        EXPECT_EQ(e.m_OpenFile, nullptr);
        EXPECT_EQ(e.m_LastError, kFileErrorNone);
    }
    EXPECT_EQ(block.capacity(), 32u);
    // The 33rd entry stays in the same block, whose room goes from 32 to 64. Append is given only
    // the block, so it cannot start another one in the list.
    FileEntryBlockList::Append(block);
    EXPECT_EQ(block.size(), 33u);
    EXPECT_EQ(block.capacity(), 64u);
}

TEST(CursorState, DefaultCursorFromATextureBecomesCurrentAndChanged)
{
    RestartStaticState();
    // A null texture still creates the state, but sets no image and reports no change.
    SetDefaultCursor(nullptr, 1.0f, 2.0f);
    ASSERT_TRUE(IsCursorStateCreated());
    EXPECT_FALSE(GetCursorState().changed);
    EXPECT_EQ(GetCursorState().defaultCursor.textureInstanceID, 0);

    Object texture(kMemTexture);
    texture.SetInstanceID(4242);
    SetDefaultCursor(&texture, 3.5f, 7.25f);
    const CursorState& state = GetCursorState();
    EXPECT_EQ(state.defaultCursor.kind, 0);
    EXPECT_EQ(state.defaultCursor.textureInstanceID, 4242);
    EXPECT_EQ(state.defaultCursor.hotspotX, 3.5f);
    EXPECT_EQ(state.defaultCursor.hotspotY, 7.25f);
    EXPECT_EQ(state.currentCursor.textureInstanceID, 4242);
    EXPECT_TRUE(state.changed);
    EXPECT_TRUE(state.cursorMap.empty());
}

TEST(JoystickNames, NumbersFollowFirstRequestAndNamesListShowsOnlyConnected)
{
    RestartStaticState();
    // A null name gets -1 and adds no entry. It does not trigger a refresh either: the time stays
    // at its starting value of -2 until the first real name is asked for.
    EXPECT_EQ(GetJoystickIndexForName(nullptr), -1);
    EXPECT_TRUE(GetJoystickNameRegistry().GetEntries().empty());
    EXPECT_EQ(GetJoystickNameRegistry().GetRefreshTime(), -2.0);
    EXPECT_EQ(GetJoystickIndexForName("Pad A"), 0);
    EXPECT_GE(GetJoystickNameRegistry().GetRefreshTime(), 0.0);
    EXPECT_EQ(GetJoystickIndexForName("Pad B"), 1);
    EXPECT_EQ(GetJoystickIndexForName("Pad A"), 0);
    // With false the registry only looks, so "Pad C" gets no number and the count stays at 2.
    EXPECT_EQ(GetJoystickNameRegistry().IndexForName("Pad C", false), -1);
    EXPECT_EQ(GetJoystickNameRegistry().GetEntries().size(), 2u);

    SetJoystickConnectedByName("Pad B", false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Pad A", ""}));
    SetJoystickConnectedByName("pad a", false);  // case differs: no entry matches
    EXPECT_EQ(Names(), (std::vector<std::string>{"Pad A", ""}));
    SetJoystickConnectedByName("Pad B", true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Pad A", "Pad B"}));
    // Disconnecting only hid the name; the entry and its number 1 were kept.
    EXPECT_EQ(GetJoystickIndexForName("Pad B"), 1);
}
