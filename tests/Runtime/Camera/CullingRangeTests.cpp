// The range tests over renderer-scene nodes: the admission rules as tables,
// and every specialisation (plane-group count, layer mode) against a plain
// reference loop on seeded random scenes.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "Runtime/Camera/CullingTests.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
// Culling only asks whether a node has a renderer; it never calls it.
alignas(16) char s_RangeTestRendererStorage[64];
BaseRenderer* const kRangeTestRenderer = reinterpret_cast<BaseRenderer*>(s_RangeTestRendererStorage);

// A node that passes each admission rule unless the test changes it; only the renderer and the
// layer are set, the rest keeps its defaults.
RendererSceneNode RangeTestNode(int layer = 0)
{
    RendererSceneNode n;
    n.renderer = kRangeTestRenderer;
    n.layer = layer;
    return n;
}

// Admits all layers of the default scene, so a test can tighten one rule and know what caused a
// rejection.
CullingParameters RangeTestParameters()
{
    CullingParameters p;
    p.cullingMask = 0xFFFFFFFFu;
    p.sceneMask = kDefaultSceneCullingMask;
    return p;
}

TEST(CullingAdmission, MaskSceneRendererRemovalAndLODRules)
{
    // Group 1 has only level bit 0x02 active and group 2 has none. Entry 0 belongs to group 0,
    // which means no LOD: its case below has an empty node mask and still passes, so the entry
    // cannot have been consulted.
    const uint8_t lodMasks[3] = {0xFF, 0x02, 0x00};
    const LODVisibilityData lod{lodMasks, nullptr, 3};
    CullingParameters p = RangeTestParameters();
    p.cullingMask = ~(1u << 5);
    p.lodData = &lod;
    p.lodDataCount = 1;

    struct Case
    {
        const char* name;
        RendererSceneNode node;
        bool passes;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", RangeTestNode(), true});
    cases.push_back({"layer outside the mask", RangeTestNode(5), false});
    // Layers wrap at 32: 37 & 31 is 5, the one layer the mask leaves out.
    cases.push_back({"layer 37 is layer 5", RangeTestNode(37), false});
    RendererSceneNode other = RangeTestNode();
    other.sceneHandle = 1;
    cases.push_back({"another scene", other, false});
    RendererSceneNode empty = RangeTestNode();
    empty.renderer = nullptr;
    cases.push_back({"empty slot", empty, false});
    RendererSceneNode removed = RangeTestNode();
    removed.flags |= kSceneNodeRemovalPending;
    cases.push_back({"removal pending", removed, false});
    RendererSceneNode noGroup = RangeTestNode();
    noGroup.lodMask = 0;
    cases.push_back({"LOD group 0 with an empty mask", noGroup, true});
    RendererSceneNode activeLevel = RangeTestNode();
    activeLevel.flags |= 1;
    // The node covers two levels, and 0x06 & 0x02 is not zero, so one active level is enough. The
    // mask 0x01 used next shares no bit with the group.
    activeLevel.lodMask = 0x06;
    cases.push_back({"active level of its group", activeLevel, true});
    RendererSceneNode inactiveLevel = activeLevel;
    inactiveLevel.lodMask = 0x01;
    cases.push_back({"inactive level", inactiveLevel, false});
    RendererSceneNode groupOff = activeLevel;
    // The group number fills the low bits of the flags, so the old number has to be cleared first;
    // OR-ing 2 into group 1 would give group 3.
    groupOff.flags = (groupOff.flags & ~kSceneNodeLODGroupMask) | 2;
    cases.push_back({"group with no active level", groupOff, false});
    RendererSceneNode unknownGroup = activeLevel;
    // The data describes three groups, so group 9 must be refused without reading past the mask
    // array.
    unknownGroup.flags = (unknownGroup.flags & ~kSceneNodeLODGroupMask) | 9;
    cases.push_back({"group beyond the LOD data", unknownGroup, false});
    RendererSceneNode unknownData = activeLevel;
    // There is a single LOD data record, so index 4 is refused although the group and its mask
    // would pass.
    unknownData.lodDataIndex = 4;
    cases.push_back({"LOD data beyond the array", unknownData, false});
    for (const Case& c : cases)
        EXPECT_EQ(PassesMaskAndLOD(c.node, p, &lod), c.passes) << c.name;
}

TEST(CullingAdmission, LayerDistancesBySphereAndPlane)
{
    CullingParameters p = RangeTestParameters();
    p.position = Vector3f(0, 0, 0);
    p.layerCullDistances[1] = 10.0f;
    p.layerCullDistances[2] = 0.0f;
    // The far plane of a camera at the origin looking down +z.
    p.cullingPlanes[5] = Plane{Vector3f(0, 0, -1), 100.0f};
    const AABB nearBox{Vector3f(0, 0, 9), Vector3f(0.5f, 0.5f, 0.5f)};
    const AABB farBox{Vector3f(0, 0, 1000), Vector3f(0.5f, 0.5f, 0.5f)};
    const AABB straddling{Vector3f(0, 0, 10.5f), Vector3f(0.5f, 0.5f, 0.5f)};
    // The planar mode tests the whole box against -z + 10. A centre at 10.5 with extent 0.5 gives
    // exactly 0 and passes, 10.9 with extent 1 gives 0.1 and passes, 11.5 with extent 1 gives -0.5
    // and fails. The spherical mode looks at the centre alone.
    const struct
    {
        LayerCullMode mode;
        int layer;
        AABB box;
        bool passes;
    } cases[] = {
        {kLayerCullSpherical, 1, nearBox, true},
        {kLayerCullSpherical, 1, farBox, false},
        {kLayerCullSpherical, 2, farBox, true},        // 0 is no limit
        {kLayerCullSpherical, 1, straddling, false},   // the centre counts
        {kLayerCullPlanar, 1, straddling, true},       // the box touches the plane
        {kLayerCullPlanar, 1, AABB{Vector3f(0, 0, 10.9f), Vector3f(1, 1, 1)}, true},
        {kLayerCullPlanar, 1, AABB{Vector3f(0, 0, 11.5f), Vector3f(1, 1, 1)}, false},
        {kLayerCullNone, 1, farBox, true},
    };
    for (const auto& c : cases)
    {
        p.layerCull = c.mode;
        // Planar distances are the plane's distance term: -z + 10 >= 0.
        EXPECT_EQ(PassesLayerDistance(RangeTestNode(c.layer), c.box, p), c.passes) << c.mode << " " << c.layer << " " << c.box.center.z;
    }
}

// Nodes and bounds are parallel. The lod member points into the buffer of lodMasks, which survives
// moving the scene, but a copy would still point at the buffer of the original.
struct RangeTestScene
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint8_t> lodMasks;
    LODVisibilityData lod;
};

RangeTestScene MakeRangeTestScene(std::mt19937& rng, int count)
{
    RangeTestScene s;
    std::uniform_real_distribution<float> coord(-40.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.0f, 4.0f);
    std::uniform_int_distribution<int> small(0, 15);
    s.lodMasks.resize(8);
    // The remainder binds tighter than the shift, so a draw of 6 gives 1 << 2, which is 4. Each
    // group has one active level out of four.
    for (uint8_t& m : s.lodMasks)
        m = uint8_t(1u << small(rng) % 4);
    s.lod = LODVisibilityData{s.lodMasks.data(), nullptr, uint32_t(s.lodMasks.size())};
    for (int i = 0; i < count; ++i)
    {
        // Only even layers from 0 to 30 occur, among them layer 6, which the test masks out.
        RendererSceneNode n = RangeTestNode(small(rng) * 2);
        // Each condition takes its own draw, so about one node in sixteen meets each of these
        // three and a node can meet several at once.
        if (small(rng) == 0)
            n.renderer = nullptr;
        if (small(rng) == 1)
            n.flags |= kSceneNodeRemovalPending;
        if (small(rng) == 2)
            n.sceneHandle = 2;
        if (small(rng) < 4)
        {
            // Groups 1 to 7 stay within the eight masks, so the reference loop can index them
            // without a range check.
            n.flags |= uint32_t(1 + small(rng) % 7);
            n.lodMask = uint8_t(1u << small(rng) % 4);
        }
        n.flags |= uint32_t(small(rng) % 4) << kSceneNodeCastShadowsShift;
        s.nodes.push_back(n);
        s.bounds.push_back(AABB{Vector3f(coord(rng), coord(rng), coord(rng)), Vector3f(size(rng), size(rng), size(rng))});
    }
    return s;
}

// The rules written out plainly, one plane at a time.
std::vector<int32_t> RangeTestReference(const CullingParameters& p, const RangeTestScene& s, int first, int end, bool camera)
{
    // Drops a node at its first failing rule and records indices in ascending order, which the
    // range tests must reproduce. The camera flag adds one rule: nodes that only cast shadows are
    // left out.
    std::vector<int32_t> out;
    for (int i = first; i < end; ++i)
    {
        const RendererSceneNode& n = s.nodes[size_t(i)];
        const AABB& b = s.bounds[size_t(i)];
        if (!((p.cullingMask >> (n.layer & 31)) & 1u) || (n.sceneHandle & p.sceneMask) == 0 || n.renderer == nullptr ||
            (n.flags & kSceneNodeRemovalPending))
            continue;
        const uint32_t group = n.flags & kSceneNodeLODGroupMask;
        if (group != 0 && (s.lodMasks[group] & n.lodMask) == 0)
            continue;
        if (camera && (n.flags >> 30) == 3)
            continue;
        const float d = p.layerCullDistances[n.layer & 31];
        if (p.layerCull == kLayerCullSpherical && d != 0.0f && SqrMagnitude(b.center - p.position) > d * d)
            continue;
        // Slot 5 supplies the normal whatever the plane count. With fewer than six planes it still
        // holds the default from the parameters, and the code under test sees the same value.
        const Plane layerPlane{p.cullingPlanes[5].normal, d};
        if (p.layerCull == kLayerCullPlanar && !IntersectAABBPlanes(b, &layerPlane, 1))
            continue;
        if (!IntersectAABBPlanes(b, p.cullingPlanes, p.cullingPlaneCount))
            continue;
        out.push_back(i);
    }
    return out;
}

TEST(CullingRanges, EverySpecialisationMatchesTheReference)
{
    // A new seed on each run covers more scenes over time, and the trace prints it so that a
    // failure can be repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    RangeTestScene scene = MakeRangeTestScene(rng, 600);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> dist(0.0f, 30.0f);

    // Runs over each plane count up to the maximum, with zero included, and combines it with four
    // layer modes, so each combination gets its own random view.
    for (int planeCount = 0; planeCount <= kMaxCullingPlanes; ++planeCount)
    {
        for (int mode = 0; mode <= 3; ++mode)
        {
            CullingParameters p = RangeTestParameters();
            p.cullingMask = 0xFFFFFFFFu & ~(1u << 6);
            p.lodData = &scene.lod;
            p.lodDataCount = 1;
            for (int i = 0; i < planeCount; ++i)
            {
                // The distances are not negative, so the origin is inside the planes and some of
                // the surrounding nodes are likely to survive.
                p.cullingPlanes[i] = Plane{Vector3f(unit(rng), unit(rng), unit(rng)), dist(rng)};
                p.cullingPlanes[i].Normalize();
            }
            p.cullingPlaneCount = planeCount;
            p.layerCull = LayerCullMode(mode);
            p.position = Vector3f(unit(rng) * 5, unit(rng) * 5, unit(rng) * 5);
            for (int l = 0; l < kCullingLayerCount; ++l)
                p.layerCullDistances[l] = (l % 3 == 0) ? 0.0f : dist(rng);
            // Both ends are odd and lie inside the 600 nodes, so the range starts and stops off
            // any even grouping. An index outside it would show up in the comparison.
            const int first = 17, end = 583;

            std::vector<int32_t> storage(600, -7);
            // The list claims five entries beforehand, which shows whether the call replaced,
            // extended or ignored what was there.
            IndexList out(storage.data(), 5, int32_t(storage.size()));
            CullEntriesByPlanes(out, p, &scene.lod, scene.nodes.data(), scene.bounds.data(), first, end);
            // Without planes, or with mode 3, this function does nothing at all, so the old size
            // and the filler value must still be there.
            if (planeCount == 0 || mode == 3)
            {
                // Left as it was.
                EXPECT_EQ(out.size, 5) << planeCount << " planes, mode " << mode;
                EXPECT_EQ(storage[0], -7);
            }
            else
            {
                // The expected list has no shadows-only rule, as this form keeps those nodes. It
                // is compared from the first element, so the five claimed entries must have been
                // replaced.
                const std::vector<int32_t> expected = RangeTestReference(p, scene, first, end, false);
                ASSERT_EQ(std::vector<int32_t>(out.indices, out.indices + out.size), expected) << planeCount << " planes, mode " << mode;
            }

            // A camera's range: any plane count, any mode (others apply no
            // distance), shadows-only nodes dropped; the same as the three
            // filters in turn.
            const CullingParameters& cameraParams = p;
            IndexList fused(storage.data(), 0, int32_t(storage.size()));
            CullSceneRange(fused, cameraParams, scene.nodes.data(), scene.bounds.data(), first, end);
            const std::vector<int32_t> fusedResult(fused.indices, fused.indices + fused.size);
            std::vector<int32_t> stepStorage(600);
            IndexList steps(stepStorage.data(), 0, int32_t(stepStorage.size()));
            // The prefilter has to come first because it turns the range into a list. The other
            // two only shorten that list, by the planes and then by the layer distance.
            PrefilterEntries(cameraParams, scene.nodes.data(), first, end, steps);
            CullEntriesByPlaneList(cameraParams, scene.bounds.data(), steps);
            CullEntriesByLayerDistance(cameraParams, scene.nodes.data(), scene.bounds.data(), steps);
            ASSERT_EQ(fusedResult, std::vector<int32_t>(steps.indices, steps.indices + steps.size)) << planeCount << " planes, mode " << mode;
            // The two forms could agree and both be wrong, so the result is also held against the
            // reference loop.
            ASSERT_EQ(fusedResult, RangeTestReference(p, scene, first, end, true)) << planeCount << " planes, mode " << mode;
        }
    }
}

TEST(CullingRanges, EmptyRangesShadowsOnlyAndTheRangeCallback)
{
    RangeTestScene scene;
    for (int i = 0; i < 4; ++i)
    {
        // Four boxes stand at x = 0, 10, 20 and 30, each reaching one unit to either side.
        scene.nodes.push_back(RangeTestNode());
        scene.bounds.push_back(AABB{Vector3f(float(i) * 10.0f, 0, 0), Vector3f(1, 1, 1)});
    }
    scene.nodes[1].flags |= 3u << kSceneNodeCastShadowsShift;
    CullingParameters p = RangeTestParameters();
    // Box 2 ends at x = 21 and is inside, while box 3 starts at 29 and is outside.
    p.cullingPlanes[0] = Plane{Vector3f(-1, 0, 0), 25.0f};  // x <= 25
    p.cullingPlaneCount = 1;

    int32_t storage[4] = {9, 9, 9, 9};
    // The list starts with a size of 3, so an empty range has to reset it to zero and not just
    // return.
    IndexList list(storage, 3, 4);
    CullEntriesByPlanes(list, p, nullptr, scene.nodes.data(), scene.bounds.data(), 2, 2);
    EXPECT_EQ(list.size, 0);

    // The caster test keeps the shadows-only node, the camera's drops it.
    CullEntriesByPlanes(list, p, nullptr, scene.nodes.data(), scene.bounds.data(), 0, 4);
    EXPECT_EQ(std::vector<int32_t>(storage, storage + list.size), (std::vector<int32_t>{0, 1, 2}));

    struct Seen
    {
        int calls = 0;
        int32_t sizeSeen = -1;
    } seen;
    p.rangeCallbackUserData = &seen;
    // Runs after the built-in rules and sees their result: nodes 0 and 2, since node 1 only casts
    // shadows and node 3 is past the plane. The size it leaves in the list is final.
    p.rangeCallback = [](const RendererSceneNode*, const AABB*, IndexList& visible, void* user) {
        Seen* s = static_cast<Seen*>(user);
        ++s->calls;
        s->sizeSeen = visible.size;
        visible.size = 1;  // a callback may filter further
    };
    CullSceneRange(list, p, scene.nodes.data(), scene.bounds.data(), 0, 4);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.sizeSeen, 2);
    EXPECT_EQ(list.size, 1);
    EXPECT_EQ(storage[0], 0);

    // The list filters keep order; the second form drops shadows-only.
    scene.nodes[3].layer = 9;
    p.cullingMask = ~(1u << 9);
    p.layerCull = kLayerCullSpherical;
    p.layerCullDistances[0] = 15.0f;
    // The list filters take candidates already in the list and compact them in place, so it starts
    // with all four indices.
    int32_t filtered[4] = {0, 1, 2, 3};
    IndexList maskList(filtered, 4, 4);
    // Nodes 0 and 1 are 0 and 10 units away and stay, node 2 at 20 exceeds the limit of 15, and
    // node 3 is on the masked layer. No LOD data is needed because these nodes have no LOD group.
    CullEntriesByMaskLODAndDistance(p, nullptr, scene.nodes.data(), scene.bounds.data(), maskList);
    EXPECT_EQ(std::vector<int32_t>(filtered, filtered + maskList.size), (std::vector<int32_t>{0, 1}));
    // Continues with the two indices left above and removes node 1, which only casts shadows.
    CullEntriesByMaskLODAndDistanceNoShadowsOnly(p, nullptr, scene.nodes.data(), scene.bounds.data(), maskList);
    EXPECT_EQ(std::vector<int32_t>(filtered, filtered + maskList.size), (std::vector<int32_t>{0}));
    p.layerCull = kLayerCullNone;
    p.cullingMask = 0xFFFFFFFFu;

    // A list smaller than the range is never written past.
    int32_t tight[1] = {0};
    IndexList small(tight, 0, 1);
    // The callback would set the size to 1 by itself and hide an overrun, so it is removed first.
    // Nodes 0 and 2 both pass, but the list has room for one.
    p.rangeCallback = nullptr;
    CullSceneRange(small, p, scene.nodes.data(), scene.bounds.data(), 0, 4);
    EXPECT_EQ(small.size, 1);
}

TEST(CullingRanges, EntriesBoundsOfNoneIsEmptyElseTheUnion)
{
    const AABB bounds[3] = {{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, {Vector3f(5, 0, 0), Vector3f(1, 2, 1)}, {Vector3f(-9, 9, 9), Vector3f(1, 1, 1)}};
    const IndexList none;
    const MinMaxAABB empty = ComputeEntriesBounds(bounds, none);
    // The inverted infinite box is the neutral start of a union: adding any finite box to it gives
    // exactly that box.
    EXPECT_EQ(empty.min, Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()));
    EXPECT_EQ(empty.max, Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()));
    int32_t indices[2] = {0, 1};
    // Only boxes 0 and 1 are listed. The third, at (-9, 9, 9), would pull the minimum x to -10, so
    // it also shows that unlisted bounds are ignored.
    const MinMaxAABB both = ComputeEntriesBounds(bounds, IndexList(indices, 2, 2));
    EXPECT_EQ(both.min, Vector3f(-1, -2, -1));
    EXPECT_EQ(both.max, Vector3f(6, 2, 1));
}
} // namespace
