#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Misc/StaticInitializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
InputEvent MakeEvent(int64_t type, int display, int tag)
{
    InputEvent e(display);
    e.type = type;
    e.keycode = static_cast<uint16_t>(tag);
    return e;
}

class GUIEventManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { GetGUIEventManager().Clear(); }
    void TearDown() override { GetGUIEventManager().Clear(); }
    GUIEventManager& q = GetGUIEventManager();
};

TEST_F(GUIEventManagerTest, QueueKeepsOnlyDeliverableKinds)
{
    struct Case { int64_t type; bool queued; };
    const Case cases[] = {{0, true}, {1, true}, {3, true}, {4, true}, {8, true}, {9, false}, {10, false},
                          {11, false}, {12, true}, {15, false}, {16, false}, {20, false}, {21, false},
                          {22, true}, {40, true}};
    for (const Case& c : cases)
    {
        q.Clear();
        q.QueueEvent(MakeEvent(c.type, 0, 1));
        EXPECT_EQ(q.GetEventCount(), c.queued ? 1 : 0) << "type " << c.type;
    }
    InputEvent fresh(3);
    EXPECT_EQ(fresh.type, 11);
    EXPECT_EQ(fresh.displayIndex, 3);
    EXPECT_EQ(fresh.commandName, nullptr);
}

TEST_F(GUIEventManagerTest, NextEventComesOutInQueuingOrderAndEmptyLeavesRecord)
{
    for (int i = 0; i < 200; ++i)
        q.QueueEvent(MakeEvent(i % 2 ? 4 : 0, i % 8, i));
    for (int i = 0; i < 200; ++i)
    {
        InputEvent out;
        ASSERT_TRUE(q.GetNextEvent(out));
        EXPECT_EQ(out.keycode, i);
        EXPECT_EQ(out.displayIndex, i % 8);
    }
    InputEvent untouched = MakeEvent(3, 5, 77);
    untouched.SetCommandName("Copy");
    EXPECT_FALSE(q.GetNextEvent(untouched));
    EXPECT_EQ(untouched.type, 3);
    EXPECT_EQ(untouched.keycode, 77);
    EXPECT_STREQ(untouched.commandName, "Copy");
}

TEST_F(GUIEventManagerTest, CopiesOwnTheirCommandName)
{
    InputEvent e = MakeEvent(14, 0, 1);
    e.SetCommandName("SelectAll");
    q.QueueEvent(e);
    e.SetCommandName("Paste");
    InputEvent out;
    ASSERT_TRUE(q.GetNextEvent(out));
    ASSERT_NE(out.commandName, nullptr);
    EXPECT_STREQ(out.commandName, "SelectAll");
    EXPECT_NE(out.commandName, e.commandName);
}

TEST_F(GUIEventManagerTest, FindLastAndRemoveKeepOrder)
{
    const int displays[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        q.QueueEvent(MakeEvent(0, displays[i], i));
    const InputEvent* last = q.FindLastEventForDisplay(1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->keycode, 3);
    EXPECT_EQ(q.FindLastEventForDisplay(0)->keycode, 2);
    EXPECT_EQ(q.FindLastEventForDisplay(7), nullptr);

    q.Clear();
    for (int i = 0; i < 5; ++i)
        q.QueueEvent(MakeEvent(0, 0, i));
    q.RemoveEventAt(2);
    ASSERT_EQ(q.GetEventCount(), 4);
    const int expected[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.GetEventAt(i).keycode, expected[i]);

    // The GUI's frame walk: mark some used, remove them from the highest index down.
    std::vector<int> used;
    for (int i = 0; i < q.GetEventCount(); ++i)
        if (q.GetEventAt(i).keycode % 2 == 1)
            used.push_back(i);
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        q.RemoveEventAt(*it);
    ASSERT_EQ(q.GetEventCount(), 2);
    EXPECT_EQ(q.GetEventAt(0).keycode, 0);
    EXPECT_EQ(q.GetEventAt(1).keycode, 4);
}
// The queue is one of the lazily created statics: its holder is on the
// static-initialiser list under its names and the input label, and it is the
// object the accessor hands out.
TEST_F(GUIEventManagerTest, QueueLivesInANamedLazyStaticUnderTheInputLabel)
{
    const LazyStaticObject* found = nullptr;
    for (StaticInitializer* r = GetStaticInitializerListHead(); r != nullptr; r = r->next)
    {
        const LazyStaticObject* holder = static_cast<const LazyStaticObject*>(r->userData);
        // Only a holder's own record carries the holder as its user data.
        if (holder == nullptr || &holder->record != r)
            continue;
        if (std::string(holder->areaName) == "Managers" && std::string(holder->objectName) == "GUIEventManager")
            found = holder;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->label.identifier, kMemInput.identifier);
    EXPECT_EQ(found->alignment, 16u);
    EXPECT_EQ(found->object.load(), static_cast<void*>(&GetGUIEventManager()));
}
} // namespace
