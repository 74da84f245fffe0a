/*
 * These tests check the wind a box of bounds receives from the zones added to a manager. Each test
 * fills zone records by hand, adds them by pointer and compares the computed force or direction
 * with values worked out from the same numbers. In a force, x, y and z carry the main wind along
 * its direction and w carries the turbulence. Zones are declared before their manager, so they
 * outlive it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Wind/WindManager.h"

namespace
{
// The extent is half the size: centre 5 with extent 1 spans 4 to 6.
AABB Box(Vector3f center, Vector3f extent)
{
    AABB b;
    b.center = center;
    b.extent = extent;
    return b;
}

// Elements 12 to 14 of the matrix are its translation, so the zone sits at the position. Wind
// strengths are left for the caller to set.
WindZoneRecord Spherical(Vector3f position, float radius)
{
    WindZoneRecord z;
    z.mode = kWindZoneSpherical;
    z.radius = radius;
    z.localToWorld.SetIdentity();
    float* m = z.localToWorld.GetPtr();
    m[12] = position.x, m[13] = position.y, m[14] = position.z;
    return z;
}

TEST(WindManagerTest, NoZonesGiveNoWind)
{
    WindManager manager;
    const WindForce f = manager.ComputeWindForce(Box({1, 2, 3}, {1, 1, 1}), 5.0f);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 0.0f);
    EXPECT_EQ(f.w, 0.0f);
    const Vector3f d = manager.ComputeWindDirection(Box({1, 2, 3}, {1, 1, 1}), kWindZoneDirectional);
    EXPECT_EQ(d, Vector3f(0, 0, 0));
}

TEST(WindManagerTest, DirectionalZoneWithoutPulseBlowsMainAlongItsForwardAxis)
{
    WindZoneRecord zone;
    zone.mode = kWindZoneDirectional;
    zone.windMain = 2.5f;
    zone.windTurbulence = 0.75f;
    zone.windPulseMagnitude = 0.0f;
    // Turned 90 degrees about y: forward (0, 0, 1) becomes (1, 0, 0); the
    // matrix's scale of 3 does not change the direction.
    zone.localToWorld.SetIdentity();
    float* m = zone.localToWorld.GetPtr();
    m[0] = 0, m[2] = -3, m[8] = 3, m[10] = 0, m[5] = 3;
    WindManager manager;
    manager.AddZone(&zone);
    for (float t : {0.0f, 1.0f, 37.5f})
    {
        const WindForce f = manager.ComputeWindForce(Box({10, 0, -4}, {1, 1, 1}), t);
        EXPECT_FLOAT_EQ(f.x, 2.5f) << t;
        EXPECT_NEAR(f.y, 0.0f, 1e-6f);
        EXPECT_NEAR(f.z, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(f.w, 0.75f);
    }
    const Vector3f d = manager.ComputeWindDirection(Box({0, 0, 0}, {1, 1, 1}), kWindZoneDirectional);
    EXPECT_FLOAT_EQ(d.x, 2.5f);
    // The mode argument filters zones, so a directional zone adds nothing to a spherical query.
    EXPECT_EQ(manager.ComputeWindDirection(Box({0, 0, 0}, {1, 1, 1}), kWindZoneSpherical), Vector3f(0, 0, 0));
}

TEST(WindManagerTest, SphericalZoneFallsOffToNothingAtItsRadius)
{
    // Bounds from x = 4 to 6; the zone at the origin with radius 4 just
    // touches them.
    WindZoneRecord zone = Spherical({0, 0, 0}, 4.0f);
    zone.windMain = 2.0f;
    zone.windTurbulence = 1.0f;
    zone.windPulseMagnitude = 0.0f;
    WindManager manager;
    manager.AddZone(&zone);
    const AABB atRadius = Box({5, 0, 0}, {1, 1, 1});
    const WindForce none = manager.ComputeWindForce(atRadius, 0.0f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.w, 0.0f);
    EXPECT_EQ(manager.ComputeWindDirection(atRadius, kWindZoneSpherical), Vector3f(0, 0, 0));

    // Two units beyond the extent inside radius 4: falloff 1 - 4/16 = 0.75,
    // toward (5, 0.5, 0) from the origin.
    const AABB inside = Box({3, 0, 0}, {1, 1, 1});
    const WindForce f = manager.ComputeWindForce(inside, 0.0f);
    const float len = std::sqrt(3.0f * 3.0f + 0.5f * 0.5f);
    // With len about 3.041, x is 0.75 * 2 * 3 / 3.041, about 1.48, and y about 0.25.
    EXPECT_FLOAT_EQ(f.x, 0.75f * 2.0f * 3.0f / len);
    EXPECT_FLOAT_EQ(f.y, 0.75f * 2.0f * 0.5f / len);
    EXPECT_FLOAT_EQ(f.w, 0.75f);
    const Vector3f d = manager.ComputeWindDirection(inside, kWindZoneSpherical);
    // The direction query leaves out the falloff: about 1.97 here, not 1.48.
    EXPECT_FLOAT_EQ(d.x, 2.0f * 3.0f / len);
}

TEST(WindManagerTest, PulseFollowsTimeAndPositionAndZonesAdd)
{
    WindZoneRecord a;
    a.mode = kWindZoneDirectional;
    a.windMain = 1.0f;
    a.windTurbulence = 0.5f;
    a.windPulseMagnitude = 0.5f;
    a.windPulseFrequency = 0.25f;
    // The copy loses only its pulse, so it adds a constant 1 to z and 0.5 to w.
    WindZoneRecord b = a;
    b.windPulseMagnitude = 0.0f;
    WindManager manager;
    manager.AddZone(&a);
    manager.AddZone(&b);
    const float t = 3.0f;
    const AABB box = Box({2, 0, 4}, {1, 1, 1});
    // The angle is 2.356 + 0.2 + 0.4, about 2.956, which makes the pulse about 1.075 and the
    // summed z about 2.075.
    const float angle = t * 3.1415927f * 0.25f + 0.1f * 2.0f + 0.1f * 4.0f;
    const float pulse = 0.5f * ((std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f) + 1.0f;
    const WindForce f = manager.ComputeWindForce(box, t);
    EXPECT_FLOAT_EQ(f.z, pulse + 1.0f);
    EXPECT_FLOAT_EQ(f.w, 0.5f * pulse + 0.5f);
    manager.RemoveZone(&a);
    EXPECT_FLOAT_EQ(manager.ComputeWindForce(box, t).z, 1.0f);
}
}
