/*
 * Checks the list through which a motion tells its listeners that it is going away. A record joins
 * a list when it is assigned from one that names the list as its source, and leaves it when it is
 * reassigned or destroyed. Each listener owns its record and passes its own address as user data,
 * so the shared callback can log the event in the right listener. The list keeps pointers to the
 * records, so a listener must not move while attached.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// A concrete motion so the abstract base can be made and cleaned up.
class MotionTestMotion : public Motion
{
public:
    explicit MotionTestMotion(MemLabelId label) : Motion(label) {}
};

struct MotionTestListener
{
    ChangeCallback record;
    std::vector<int> events;
    MotionTestListener* reassignDuringCall = nullptr;
};

void MotionTestCallback(uint64_t userData, int event)
{
    MotionTestListener* listener = reinterpret_cast<MotionTestListener*>(userData);
    listener->events.push_back(event);
    // Assigning an empty record detaches the other listener while the list is still being walked.
    if (listener->reassignDuringCall != nullptr)
    {
        ChangeCallback detached;
        listener->reassignDuringCall->record = detached;
    }
}

// Registers listener.record rather than the local: the assignment adds it to the list named by
// source. Clearing source afterwards keeps the local's destruction from touching that list.
void MotionTestAttach(MotionTestListener& listener, ChangeCallbackList& list)
{
    ChangeCallback attach(nullptr, reinterpret_cast<uint64_t>(&listener), &MotionTestCallback);
    attach.source = &list;
    listener.record = attach;
    attach.source = nullptr;  // the temporary was never registered
}

class MotionEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMotionClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_MotionEnvironment = testing::AddGlobalTestEnvironment(new MotionEnvironment);
}  // namespace

TEST(MotionTests, DeletingAMotionTellsEveryListenerAndDetachesThem)
{
    MotionTestMotion motion(kMemBaseObject);
    MotionTestListener a, b;
    MotionTestAttach(a, motion.GetListeners());
    MotionTestAttach(b, motion.GetListeners());
    ASSERT_EQ(motion.GetListeners().size(), 2u);
    EXPECT_EQ(motion.GetListeners().GetMemoryLabel().identifier, kMemAnimation.identifier);

    motion.CleanupBeforeDestroy();
    EXPECT_EQ(a.events, std::vector<int>{kChangeCallbackOwnerDeleted});
    EXPECT_EQ(b.events, std::vector<int>{kChangeCallbackOwnerDeleted});
    EXPECT_EQ(a.record.source, nullptr);
    EXPECT_EQ(b.record.source, nullptr);
    EXPECT_EQ(motion.GetListeners().size(), 0u);
    // The emptied list stays under the same label.
    EXPECT_EQ(motion.GetListeners().GetMemoryLabel().identifier, kMemAnimation.identifier);
}

TEST(MotionTests, AListenerReassigningAnotherDuringTheWalkDoesNotDisturbIt)
{
    MotionTestMotion motion(kMemBaseObject);
    MotionTestListener a, b, c;
    MotionTestAttach(a, motion.GetListeners());
    MotionTestAttach(b, motion.GetListeners());
    MotionTestAttach(c, motion.GetListeners());
    // a is first in the list, so b is detached before the walk gets to it.
    a.reassignDuringCall = &b;

    motion.CleanupBeforeDestroy();
    EXPECT_EQ(a.events.size(), 1u);
    // b was detached before its turn came, so it hears nothing; c still does.
    EXPECT_TRUE(b.events.empty());
    EXPECT_EQ(b.record.source, nullptr);
    EXPECT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.record.source, nullptr);
}

TEST(MotionTests, NotifyWalksInOrderAndSelfAssignmentRegistersOnce)
{
    ChangeCallbackList list;
    MotionTestListener a, b;
    MotionTestAttach(a, list);
    MotionTestAttach(b, list);
    a.record = a.record;
    ChangeCallback same(nullptr, a.record.userData, &MotionTestCallback);
    same.source = &list;
    a.record = same;  // same source and user data: nothing changes
    same.source = nullptr;
    ASSERT_EQ(list.size(), 2u);
    // The list holds the address of the listener's own record, still in first place, so neither
    // assignment removed it and added it again at the end.
    EXPECT_EQ(list[0], &a.record);

    list.Notify(7);
    EXPECT_EQ(a.events, std::vector<int>{7});
    EXPECT_EQ(b.events, std::vector<int>{7});

    {
        // Leaving the scope destroys the record, which takes itself off the list; 3 entries go
        // back to 2.
        MotionTestListener gone;
        MotionTestAttach(gone, list);
        EXPECT_EQ(list.size(), 3u);
    }
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], &b.record);
}
