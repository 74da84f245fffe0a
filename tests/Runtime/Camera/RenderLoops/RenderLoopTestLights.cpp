/*
 * Fills a test's shared scene data with visible lights, their directional and point counts, and
 * per-node light lists scheduled from them; data.nodes must be filled first.
 */
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestLights.h"

#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Memory/MemoryMacros.h"

void GiveRenderLoopTestLights(SharedRenderSceneData& data, const std::vector<VisibleLight>& entries)
{
    data.visibleLights = ZERUZ_NEW(VisibleLights, kMemTempJobAlloc);
    VisibleLights& lights = *data.visibleLights;
    lights.lights = entries;
    for (const VisibleLight& e : entries)
    {
        if (e.type == kLightDirectional)
            ++lights.directionalCount;
        else
            ++lights.visiblePointCount;
    }
    lights.hasMainLight = lights.directionalCount > 0 ? 1 : 0;
    data.perObjectLights = ZERUZ_NEW(PerObjectLightLists, kMemTempJobAlloc);
    PerObjectLightsInput input;
    // The input takes a raw pointer into the node vector, so no nodes may be added while the
    // scheduled work can still read them.
    input.nodes = data.nodes.nodes.data();
    input.nodeCount = static_cast<int32_t>(data.nodes.nodes.size());
    input.lights = data.visibleLights;
    SchedulePerObjectLights(input, *data.perObjectLights);
}
