// Shadow-caster admission and the point- and spot-light refinements over
// renderers with real lightmap indices and transforms.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingTests.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
// Checks three stages of caster culling on hand-placed boxes: admission of a single node,
// refinement of an index list by light sphere or oriented box, and the split of a list by occludee
// flag. Nodes carry the cast mode, layer and a pointer to a renderer, while the renderer supplies
// lightmap indices and its transform. The list functions shrink the caller's index array in place,
// so results are read from the front of the storage up to the new size.
class ShadowTestRenderer : public BaseRenderer
{
public:
    ShadowTestRenderer() : BaseRenderer(0) {}
    int AddAsRenderNode(RenderNodeQueue&, const RenderNodeContext&) override { return -1; }
    uint32_t GetLayer() const override { return 0; }
    uint32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(uint32_t) const override { return 0; }
    void SetLightmaps(uint16_t baked, uint16_t realtime)
    {
        m_LightmapIndex = baked;
        m_LightmapIndexDynamic = realtime;
    }
    // Derives the world box from the local box and the matrix, so the coarse world-box test and
    // the oriented-box test describe the same object.
    void SetLocalBox(const AABB& local, const Matrix4x4f& localToWorld)
    {
        m_TransformInfo.localAABB = local;
        m_TransformInfo.worldMatrix = localToWorld;
        m_TransformInfo.worldAABB = TransformAABBExtents(local, localToWorld);
    }
};

// The cast mode sits in a bit field within flags, hence the shift. The node only points at the
// renderer, which has to outlive it.
RendererSceneNode ShadowTestNode(BaseRenderer* renderer, uint32_t castMode, int layer = 0)
{
    RendererSceneNode n;
    n.renderer = renderer;
    n.layer = layer;
    n.flags = castMode << kSceneNodeCastShadowsShift;
    return n;
}

TEST(ShadowCasterCulling, CastModeLightmapsLayersAndShadowDistances)
{
    // 0xFFFF in both slots means not lightmapped. Index 0 is a real lightmap, so the realtime
    // renderer counts as lightmapped although its baked slot is unused.
    ShadowTestRenderer plain, baked, realtime;
    baked.SetLightmaps(3, 0xFFFF);
    realtime.SetLightmaps(0xFFFF, 0);
    plain.SetLightmaps(0xFFFF, 0xFFFF);
    // Layer 2 alone gets a limit of 10; a zero entry leaves its layer unlimited, which is why
    // farBox still casts on layer 0.
    float distances[32] = {};
    distances[2] = 10.0f;
    // With this normal, layer 2 ends at the plane z = 10. The edge box spans z 9.5 to 11.5 and
    // reaches it, while the far box starts at 29.
    CameraShadowCullingRecord planar;
    planar.shadowPlaneNormal = Vector3f(0, 0, -1);
    planar.planeOffset = 0.0f;
    // The spherical record measures to the box centre rather than to its nearest side: the edge
    // box at 10.5 is refused although it begins at 9.5.
    CameraShadowCullingRecord spherical;
    spherical.spherical = true;

    ShadowCasterCullParameters p;
    p.layerShadowDistances = distances;
    p.casterLayerMask = ~(1u << 4);
    const AABB nearBox{Vector3f(0, 0, 5), Vector3f(1, 1, 1)};
    const AABB farBox{Vector3f(0, 0, 30), Vector3f(1, 1, 1)};
    const AABB edgeBox{Vector3f(0, 0, 10.5f), Vector3f(1, 1, 1)};
    const struct
    {
        const char* name;
        RendererSceneNode node;
        AABB box;
        bool skipLightmapped;
        const CameraShadowCullingRecord* record;
        bool caster;
    } cases[] = {
        {"mode 0 casts nothing", ShadowTestNode(&plain, 0), nearBox, false, &planar, false},
        {"mode 1", ShadowTestNode(&plain, 1), nearBox, false, &planar, true},
        {"shadows only casts", ShadowTestNode(&plain, 3), nearBox, false, &planar, true},
        {"baked lightmap kept when not skipping", ShadowTestNode(&baked, 1), nearBox, false, &planar, true},
        {"baked lightmap skipped", ShadowTestNode(&baked, 1), nearBox, true, &planar, false},
        {"realtime lightmap skipped", ShadowTestNode(&realtime, 1), nearBox, true, &planar, false},
        {"not lightmapped, skipping", ShadowTestNode(&plain, 1), nearBox, true, &planar, true},
        {"layer outside the caster mask", ShadowTestNode(&plain, 1, 4), nearBox, false, &planar, false},
        {"distance 0 is unlimited", ShadowTestNode(&plain, 1, 0), farBox, false, &planar, true},
        {"beyond the layer plane", ShadowTestNode(&plain, 1, 2), farBox, false, &planar, false},
        {"reaching the layer plane", ShadowTestNode(&plain, 1, 2), edgeBox, false, &planar, true},
        {"centre beyond the layer radius", ShadowTestNode(&plain, 1, 2), edgeBox, false, &spherical, false},
        {"inside the layer radius", ShadowTestNode(&plain, 1, 2), nearBox, false, &spherical, true},
    };
    for (const auto& c : cases)
    {
        // The parameter block is shared by the cases, so both varying fields are set again on each
        // round.
        p.skipLightmapped = c.skipLightmapped;
        p.shadowCulling = c.record;
        EXPECT_EQ(IsShadowCasterInRange(c.node, c.box, p), c.caster) << c.name;
    }
}

TEST(ShadowCasterCulling, PointLightSphereAndSpotFrustumRefineTheList)
{
    // Three renderers: a unit box near the origin, one far away, and one
    // whose world box reaches into the spot frustum while its rotated local
    // box does not.
    ShadowTestRenderer renderers[3];
    Matrix4x4f identity;
    identity.SetIdentity();
    renderers[0].SetLocalBox(AABB{Vector3f(0, 0, 4), Vector3f(0.5f, 0.5f, 0.5f)}, identity);
    renderers[1].SetLocalBox(AABB{Vector3f(40, 0, 4), Vector3f(0.5f, 0.5f, 0.5f)}, identity);
    Matrix4x4f diagonal;
    // The turn lays the long side of the thin box along x - y, parallel to the slanted plane used
    // below. Its world box is far larger: each half extent in x and y is (2 + 0.1) * 0.707, about
    // 1.48.
    diagonal.SetTR(Vector3f(2, 2, 4), Quaternionf(0, 0, -0.38268343f, 0.92387953f));  // -45 degrees about z
    renderers[2].SetLocalBox(AABB{Vector3f(0, 0, 0), Vector3f(2.0f, 0.1f, 0.5f)}, diagonal);
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    for (ShadowTestRenderer& r : renderers)
    {
        r.SetLightmaps(0xFFFF, 0xFFFF);
        nodes.push_back(ShadowTestNode(&r, 1));
        bounds.push_back(r.GetTransformInfoRaw().worldAABB);
    }

    ShadowCasterCullParameters p;
    p.lightSphereCenter = Vector3f(0, 0, 0);
    p.lightSphereRadius = 6.0f;
    int32_t storage[3] = {0, 1, 2};
    IndexList list(storage, 3, 3);
    // The nearest point of box 1 is at x = 39.5, well outside radius 6. Box 2 comes within about
    // 3.6 of the light and stays, and the survivors keep their order.
    CullShadowCastersBySphere(list, nodes.data(), bounds.data(), p);
    EXPECT_EQ(std::vector<int32_t>(storage, storage + list.size), (std::vector<int32_t>{0, 2}));

    // A frustum with a slanted side x + y <= 2.12, z in [0.0001, 10]; the
    // thin diagonal box lies beyond the slanted side, its world box does not.
    p.casterPlanes[0] = Plane{Normalize(Vector3f(-1, -1, 0)), 1.5f};
    // Normals point inwards, so a point is inside where normal · p + distance is at least 0; this
    // plane means x >= -10.
    p.casterPlanes[1] = Plane{Vector3f(1, 0, 0), 10.0f};
    p.casterPlanes[2] = Plane{Vector3f(0, 1, 0), 10.0f};
    p.casterPlanes[3] = Plane{Vector3f(0, -1, 0), 10.0f};
    p.casterPlanes[4] = Plane{Vector3f(0, 0, 1), -0.0001f};
    p.casterPlanes[5] = Plane{Vector3f(0, 0, -1), 10.0f};
    // Confirms the premise. The world box has a corner at x + y = 1.03, inside the limit of 2.12,
    // but the rotated box never gets below about 3.86, so dropping index 2 must come from the
    // oriented test.
    ASSERT_TRUE(IntersectAABBPlanes(bounds[2], p.casterPlanes, 6));  // the world box alone would keep it
    // Starts again from the full list, because the sphere pass has already shortened the other
    // one. Box 1 fails here too, with x + y of at least 39.
    int32_t all[3] = {0, 1, 2};
    IndexList spot(all, 3, 3);
    CullShadowCastersByOrientedBox(spot, nodes.data(), bounds.data(), p);
    EXPECT_EQ(std::vector<int32_t>(all, all + spot.size), (std::vector<int32_t>{0}));
}

TEST(ShadowCasterCulling, NonOccludeesMoveToTheOtherList)
{
    std::vector<RendererSceneNode> nodes(5);
    // A zero flagByte marks nodes 1 and 3 for the move; the others keep the default value.
    nodes[1].flagByte = 0;
    nodes[3].flagByte = 0;
    int32_t listStorage[5] = {0, 1, 2, 3, 4};
    int32_t otherStorage[5] = {7, 0, 0, 0, 0};
    IndexList list(listStorage, 5, 5);
    // The target already holds one entry, 7. Moved indices are appended behind it in their
    // original order, so its capacity has to cover 1 + 2 entries.
    IndexList other(otherStorage, 1, 5);
    SplitByDynamicOccludee(nodes.data(), list, other);
    EXPECT_EQ(std::vector<int32_t>(listStorage, listStorage + list.size), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(std::vector<int32_t>(otherStorage, otherStorage + other.size), (std::vector<int32_t>{7, 1, 3}));
}
} // namespace
