#include <gtest/gtest.h>

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Wind/SpeedTreeWindManager.h"

namespace
{
// Start-up makes the tree-wind state and puts its update in the wind step;
// clean-up takes both away again.
TEST(WindModuleRegistrationsTest, StartUpInstallsTheTreeWindUpdateAndCleanUpRemovesIt)
{
    const int step = FindPlayerLoopSystem("PreUpdate/WindUpdate");
    ASSERT_GE(step, 0);
    ExecuteStaticInitializers();
    ASSERT_NE(GetSpeedTreeWindManager(), nullptr);
    EXPECT_NE(PlayerLoopSlot(step), nullptr);
    EXPECT_NE(GetTreeWindFullLayoutHash(), 0u);
    EXPECT_NE(GetTreeWindReducedLayoutHash(), 0u);
    EXPECT_NE(GetTreeWindFullLayoutHash(), GetTreeWindReducedLayoutHash());

    TreeWind tree;
    GetSpeedTreeWindManager()->AddTreeWind(&tree);
    PlayerLoopSlot(step)();  // no time manager: time 0, no zones: no wind
    EXPECT_TRUE(tree.updated);
    EXPECT_EQ(tree.strength, 0.0f);
    GetSpeedTreeWindManager()->GetTreeWinds().clear();

    ExecuteStaticCleanups();
    EXPECT_EQ(GetSpeedTreeWindManager(), nullptr);
    EXPECT_EQ(PlayerLoopSlot(step), nullptr);
}
}  // namespace
