// The LOD manager's upkeep of groups whose transforms change, over real
// transforms and the transform-change sweep: moves and turns rewrite the
// reference point, scale changes recompute the whole entry.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
LODGroup* g_LODTransformGroup = nullptr;
LODGroup* LODTransformFinder(Transform& transform)
{
    return g_LODTransformGroup != nullptr && g_LODTransformGroup->transform == &transform ? g_LODTransformGroup : nullptr;
}

void ExpectLODNear(const Vector3f& a, const Vector3f& b)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

TEST(LODGroupTransforms, ChangedTransformsUpdateTheirGroups)
{
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    ASSERT_GE(manager->GetPositionRotationSystem(), 0);

    Transform* parent = transformtest::MakeTransform("Parent");
    Transform* child = transformtest::MakeTransform("Child");
    ASSERT_TRUE(child->SetParent(parent));
    LODGroup group;
    group.transform = child;
    group.localReferencePoint = Vector3f(1, 0, 0);
    group.size = 1.0f;
    LODGroupLevel level;
    level.screenRelativeHeight = 0.5f;
    group.lods.push_back(level);
    manager->GetGroups().push_back(LODGroupData());
    group.lodGroupIndex = uint32_t(manager->GetGroups().size() - 1);
    g_LODTransformGroup = &group;
    manager->SetGroupFinder(&LODTransformFinder);
    for (int system : {manager->GetPositionRotationSystem(), manager->GetScaleSystem()})
        dispatch->SetSystemInterested(child->GetTransformAccess(), system, true);

    parent->SetLocalPosition(Vector3f(10, 0, 0));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    child->SetLocalPosition(Vector3f(0, 1, 0));
    // A quarter turn about y: local +x goes to -z.
    child->SetLocalRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));

    // The scale change makes the first upkeep a full recomputation.
    manager->UpdateChangedGroups();
    const LODGroupData& data = manager->GetGroups()[group.lodGroupIndex];
    ExpectLODNear(data.worldReferencePoint, Vector3f(10, 2, -2));
    EXPECT_FLOAT_EQ(data.worldSize, 2.0f);
    EXPECT_FLOAT_EQ(data.lodDistances[0], 4.0f);
    EXPECT_EQ(data.group, &group);

    // A move only rewrites the point.
    manager->GetGroups()[group.lodGroupIndex].lodDistances[0] = 99.0f;
    parent->SetLocalPosition(Vector3f(0, 0, 5));
    manager->UpdateChangedGroups();
    ExpectLODNear(data.worldReferencePoint, Vector3f(0, 2, 3));
    EXPECT_FLOAT_EQ(data.lodDistances[0], 99.0f);
    ExpectLODNear(data.worldReferencePoint, child->TransformPoint(group.localReferencePoint));

    // A scale recomputes the entry from the largest absolute world scale.
    parent->SetLocalScale(Vector3f(1, -3, 1));
    manager->UpdateChangedGroups();
    EXPECT_FLOAT_EQ(data.worldSize, 3.0f);
    EXPECT_FLOAT_EQ(data.lodDistances[0], 6.0f);
    ExpectLODNear(data.worldReferencePoint, child->TransformPoint(group.localReferencePoint));

    manager->SetGroupFinder(nullptr);
    g_LODTransformGroup = nullptr;
    manager->GetGroups().resize_uninitialized(1);
    transformtest::DestroyTree(parent);
}
}  // namespace
