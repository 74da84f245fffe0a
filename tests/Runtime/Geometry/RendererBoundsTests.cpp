// Renderer bounds on real game objects with mesh renderers.
#include <gtest/gtest.h>

#include "Runtime/Geometry/RendererBounds.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

namespace
{
TEST(RendererBounds, LocalBoundsInTheObjectsSpaceAndWorldBoundsOfTheRenderer)
{
    using namespace renderertest;
    GameObject* bare = MakeObject("Bare", {});
    // The box starts out non-zero, so the check for a zero box proves that the function writes its
    // result even when it returns false.
    AABB box{Vector3f(1, 1, 1), Vector3f(1, 1, 1)};
    EXPECT_FALSE(CalculateRendererLocalBounds(*bare, box));
    EXPECT_EQ(box, (AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));

    GameObject* go = MakeObject("Bounded", {"MeshFilter", "MeshRenderer"});
    // No mesh yet: bounds of zero extent.
    EXPECT_FALSE(CalculateRendererLocalBounds(*go, box));

    Mesh* mesh = MakeStripMesh("Strip", {0, 4});
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    Transform* t = go->QueryComponent<Transform>();
    // Position and scale must cancel out of the local bounds but show in the world bounds, so both
    // are set to values that would be noticed.
    t->SetPosition(Vector3f(10, 0, 0));
    t->SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_TRUE(CalculateRendererLocalBounds(*go, box));
    // Back in the object's own space: the mesh's bounds, unmoved and unscaled.
    const AABB meshBounds = mesh->GetBounds();
    EXPECT_NEAR(box.center.x, meshBounds.center.x, 1e-4f);
    EXPECT_NEAR(box.extent.x, meshBounds.extent.x, 1e-4f);
    EXPECT_NEAR(box.extent.y, meshBounds.extent.y, 1e-4f);

    const AABB world = GetRendererWorldBounds(go->QueryComponent<MeshRenderer>());
    // Without rotation each axis stands alone: the centre is scaled by 2 and then moved by 10,
    // while the extent is only scaled. A local centre of 2 would land at 14.
    EXPECT_NEAR(world.center.x, 10.0f + 2.0f * meshBounds.center.x, 1e-4f);
    EXPECT_NEAR(world.extent.x, 2.0f * meshBounds.extent.x, 1e-4f);
    // A null renderer is valid input and yields a zero box.
    EXPECT_EQ(GetRendererWorldBounds(nullptr), (AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));

    // The mesh is destroyed on its own, after the object whose filter refers to it.
    DestroyObjectTree(go);
    DestroyObjectTree(bare);
    DestroySingleObject(mesh);
}
} // namespace
