/*
 * Drives SpeedTreeWindManager with wind zones and checks what Update writes into the trees.
 * Results land in the tests' own TreeWind objects, which are registered by pointer. Zones are
 * added before the manager is built, and the global wind can be read before the first Update.
 */
#include <gtest/gtest.h>

#include "Runtime/Wind/SpeedTreeWindManager.h"
#include "Runtime/Wind/WindManager.h"

namespace
{
WindZoneRecord Directional(float main)
{
    WindZoneRecord z;
    z.mode = kWindZoneDirectional;
    z.windMain = main;
    z.windPulseMagnitude = 0.0f;
    return z;  // forward is +z
}

TEST(SpeedTreeWindManagerTest, ABelowThresholdGlobalWindKeepsEachDirtyTreesDirectionAtStrengthZero)
{
    WindManager winds;
    WindZoneRecord faint = Directional(5e-7f);
    winds.AddZone(&faint);
    SpeedTreeWindManager trees(&winds);
    TreeWind a, b;
    a.direction = Vector3f(0.0f, 0.0f, -1.0f);
    a.strength = 3.0f;
    trees.AddTreeWind(&a);
    trees.AddTreeWind(&b);
    trees.Update(2.0f);
    // A global wind of 5e-7 is too weak to give a direction, so a keeps the one it had and b its
    // initial +x; only the strength drops to 0.
    EXPECT_EQ(a.direction, Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(a.strength, 0.0f);
    EXPECT_EQ(b.direction, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.strength, 0.0f);
    EXPECT_TRUE(a.updated);
    EXPECT_EQ(a.time, 2.0f);
    // Clean trees only follow the clock.
    a.updated = false;
    trees.Update(2.5f);
    EXPECT_FALSE(a.updated);
    EXPECT_EQ(a.time, 2.5f);
}

TEST(SpeedTreeWindManagerTest, DirtyTreesTakeTheGlobalWindAndLocalWindsAddTheirSphericalZones)
{
    WindManager winds;
    WindZoneRecord global = Directional(2.0f);
    WindZoneRecord gust;
    gust.mode = kWindZoneSpherical;
    gust.radius = 10.0f;
    gust.windMain = 1.5f;
    float* m = gust.localToWorld.GetPtr();
    m[12] = 20.0f;  // at (20, 0, 0)
    winds.AddZone(&global);
    winds.AddZone(&gust);
    SpeedTreeWindManager trees(&winds);
    EXPECT_EQ(trees.GetGlobalWind(), Vector3f(0.0f, 0.0f, 2.0f));

    TreeWind tree, near, far;
    trees.AddTreeWind(&tree);
    TreeLocalWind local;
    local.bounds.center = Vector3f(24.0f, 0.0f, 0.0f);  // inside the gust, blown along +x
    local.wind = &near;
    // The manager keeps a copy, so local can be changed and added again. This entry lies 4 from
    // the gust's centre, within its radius of 10; the next lies 60 away.
    trees.AddLocalWind(local);
    local.bounds.center = Vector3f(-40.0f, 0.0f, 0.0f);  // out of its reach
    local.wind = &far;
    trees.AddLocalWind(local);
    trees.Update(1.0f);
    EXPECT_EQ(tree.direction, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(tree.strength, 2.0f);
    // (1.5, 0, 2): length 2.5.
    EXPECT_FLOAT_EQ(near.strength, 2.5f);
    // 1.5 / 2.5 = 0.6 and 2 / 2.5 = 0.8: the direction is the sum scaled to length 1, with the
    // gust at full strength despite the distance.
    EXPECT_FLOAT_EQ(near.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(near.direction.z, 0.8f);
    EXPECT_FLOAT_EQ(far.strength, 2.0f);
    EXPECT_EQ(far.direction, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(trees.GetLocalWinds()[0].needsUpdate);

    // Without a wind manager there is no wind.
    SpeedTreeWindManager still(nullptr);
    EXPECT_EQ(still.GetGlobalWind(), Vector3f(0.0f, 0.0f, 0.0f));
}
}  // namespace
