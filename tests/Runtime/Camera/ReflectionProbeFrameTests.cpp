// The frame's reflection probes as the forward loop sees them: which pair a
// node samples, with the probe's texture, decode values and box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/ReflectionProbeCullingStage.h"
#include "Runtime/Camera/RenderNode.h"

namespace probeframetest
{
namespace
{
RenderNode FrameTestNode(int usage, const AABB& bounds, int forced = -1)
{
    RenderNode n;
    n.flags = static_cast<uint32_t>(usage) << 13;
    n.probeSamplingBounds = bounds;
    n.forcedReflectionProbe = static_cast<int16_t>(forced);
    n.forcedReflectionProbeImportance = forced >= 0 ? 1 : -1;
    return n;
}

TEST(ReflectionProbeFrame, NodesSampleTheProbesTheyMeetOrTheDefaultPair)
{
    ReflectionProbeData data;
    const float inf = std::numeric_limits<float>::infinity();
    data.defaults[0].textureID = data.defaults[1].textureID = 7;
    data.defaults[0].boxExtents = data.defaults[1].boxExtents = Vector3f(inf, inf, inf);
    // Two probes: a room at the origin and one far off along x.
    const Vector3f centres[2] = {{0, 0, 0}, {100, 0, 0}};
    for (int i = 0; i < 2; ++i)
    {
        data.boxes.push_back(AABB{centres[i], Vector3f(5, 5, 5)});
        ReflectionProbeEntry e;
        e.textureID = 11 + i;
        e.decode[0] = 0.5f;
        e.decode[3] = 1.0f;
        e.importance = 1;
        e.boxProjection = i == 0;
        e.probeMatrix.SetTranslate(centres[i] + Vector3f(0, 0, -2));
        data.entries.push_back(e);
    }
    FrameReflectionProbes frame;
    GatherFrameReflectionProbes(data, nullptr, 0, kDefaultSceneCullingMask, frame);
    ASSERT_EQ(frame.visible.size(), 2u);

    const std::vector<RenderNode> nodes = {
        FrameTestNode(1, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 0)}),   // a flat quad inside the room
        FrameTestNode(0, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}),   // probes off
        FrameTestNode(1, AABB{Vector3f(50, 0, 0), Vector3f(1, 1, 1)}),  // between the probes
        FrameTestNode(1, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, 1),  // pinned to the far probe
    };
    BuildPerObjectProbes(nodes.data(), int(nodes.size()), frame.visible, frame.lists);

    struct Case
    {
        int node;
        int32_t texture0;
        float blend;
    };
    const Case cases[] = {{0, 11, 1.0f}, {1, 7, 0.0f}, {2, 7, 0.0f}, {3, 12, 1.0f}};
    for (const Case& c : cases)
    {
        ReflectionProbePair pair;
        ChooseNodeReflectionProbes(&frame, nodes[size_t(c.node)], c.node, pair);
        EXPECT_EQ(pair.probe[0].textureID, c.texture0) << "node " << c.node;
        EXPECT_EQ(pair.probe[1].textureID, 7) << "node " << c.node;
        EXPECT_FLOAT_EQ(pair.blend, c.blend) << "node " << c.node;
    }
    // The room's probe carries its decode values, its capture position and
    // box projection; its box is the room's.
    ReflectionProbePair room;
    ChooseNodeReflectionProbes(&frame, nodes[0], 0, room);
    EXPECT_FLOAT_EQ(room.probe[0].hdr[0], 0.5f);
    EXPECT_FLOAT_EQ(room.probe[0].hdr[3], 1.0f);
    EXPECT_FLOAT_EQ(room.probe[0].position[2], -2.0f);
    EXPECT_FLOAT_EQ(room.probe[0].position[3], 1.0f);
    EXPECT_FLOAT_EQ(room.probe[0].boxExtents[0], 5.0f);
    EXPECT_TRUE(std::isinf(room.probe[1].boxExtents[0]));
    // Without a frame's probes every node keeps the empty pair.
    ReflectionProbePair none;
    ChooseNodeReflectionProbes(nullptr, nodes[0], 0, none);
    EXPECT_EQ(none.probe[0].textureID, 0);
}
} // namespace
} // namespace probeframetest
