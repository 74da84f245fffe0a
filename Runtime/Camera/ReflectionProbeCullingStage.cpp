/*
 * Plugs reflection probes into the camera through two hook tables. During culling it copies the
 * manager's probe data and culls it into a FrameReflectionProbes held by the cull results. When
 * the shared render data is created, ownership of that block moves there and the candidate lists
 * of each node are built before any drawing. The forward loop then picks a pair of probes per node
 * from those lists and writes it into the drawing device's builtin values. The two release hooks
 * free the block from whichever side still holds it.
 */
#include "Runtime/Camera/ReflectionProbeCullingStage.h"

#include <algorithm>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredReflectionProbeSource.h"
#include "Runtime/Camera/RenderLoops/ForwardReflectionProbeHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GfxDeviceStats.h"

namespace
{
// Packs a default entry in the layout ReflectionProbeChoiceToPair unpacks: position[0..2] is the
// place, position[3] the texture id as a float, position[4] the fourth decode value. The choice
// probes filled in GatherFrameReflectionProbes use the same slots, so a change here must be made
// in all three places.
void FrameProbeBlockFromDefault(const ReflectionProbeDefaultEntry& d, ReflectionProbeBlock& b)
{
    b.boxCentre[0] = d.boxCentre.x, b.boxCentre[1] = d.boxCentre.y, b.boxCentre[2] = d.boxCentre.z;
    b.boxExtents[0] = d.boxExtents.x, b.boxExtents[1] = d.boxExtents.y, b.boxExtents[2] = d.boxExtents.z;
    b.position[0] = d.probePosition.x, b.position[1] = d.probePosition.y, b.position[2] = d.probePosition.z;
    b.position[3] = static_cast<float>(d.textureID);
    b.position[4] = d.decode[3];
    std::copy(d.decode, d.decode + 3, b.decode);
    b.boxProjection = d.boxProjection;
}

void FrameProbeStageCull(CullResults& results)
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr)
        return;
    // A block left from an earlier cull of the same results is reused; gathering replaces its
    // data, visible list and choice probes.
    if (results.frameProbes == nullptr)
        results.frameProbes = ZERUZ_NEW(FrameReflectionProbes, kMemTempJobAlloc);
    const CullingParameters& p = *results.parameters;
    GatherFrameReflectionProbes(manager->GetProbeData(), p.cullingPlanes, p.cullingPlaneCount, p.sceneMask, *results.frameProbes);
    uint32_t inFrustum = 0;
    // visible also holds candidates outside the planes, so its size is not the count. With 5
    // candidates of which 3 lie in the frustum, visibleProbeCount becomes 3.
    for (const VisibleReflectionProbe& v : results.frameProbes->visible)
        inFrustum += v.inFrustum;
    results.visibleProbeCount = inFrustum;
}

void FrameProbeStageReleaseResults(CullResults& results)
{
    ZERUZ_DELETE(results.frameProbes, kMemTempJobAlloc);
    // Cleared so that a later cull allocates a new block instead of writing into the freed one.
    results.frameProbes = nullptr;
}

void FrameProbeStageSharedDataCreated(CullResults& results, SharedRenderSceneData& data)
{
    if (results.frameProbes == nullptr)
        return;
    // Ownership moves: the pointer in results is cleared, so exactly one of the two release hooks
    // deletes the block.
    data.frameProbes = results.frameProbes;
    results.frameProbes = nullptr;
    FrameReflectionProbes& frame = *data.frameProbes;
    // The job reads the node array and frame.visible in place. Waiting for it below also means
    // neither can change or go away while it runs.
    SchedulePerObjectProbes(data.nodes.nodes.data(), static_cast<int>(data.nodes.nodes.size()), frame.visible, frame.lists);
    // The loop's chunks read the lists from any thread: complete them here.
    if (!frame.lists.probeJob.IsNull())
        WaitForJobAndClear(frame.lists.probeJob);
}

void FrameProbeStageReleaseSharedData(SharedRenderSceneData& data)
{
    if (data.frameProbes == nullptr)
        return;
    // A job still running would write into the lists inside this block, so it has to end before
    // the delete.
    if (!data.frameProbes->lists.probeJob.IsNull())
        WaitForJobAndClear(data.frameProbes->lists.probeJob);
    ZERUZ_DELETE(data.frameProbes, kMemTempJobAlloc);
    data.frameProbes = nullptr;
}

void FrameProbeForwardChoose(const RenderLoopContext& context, uint32_t nodeIndex, ReflectionProbePair& out)
{
    // Without shared data the frame is null, and the choice yields a value-initialised pair.
    const FrameReflectionProbes* frame = context.sharedData != nullptr ? context.sharedData->frameProbes : nullptr;
    ChooseNodeReflectionProbes(frame, context.nodes->nodes[nodeIndex], static_cast<int>(nodeIndex), out);
}

void FrameProbeForwardWrite(GfxDevice& device, const ReflectionProbePair& pair)
{
    // The drawing device's own values: chunks may draw on other threads.
    BuiltinValueStore& store = device.GetBuiltinValues();
    WriteReflectionProbePair(store, pair);
    // Looked up once, on the first call; the language makes this initialisation safe when several
    // threads draw. The slot starts at -1, and a slot that stays negative is skipped by the loop
    // below.
    static const int cube0 = [] {
        int slot = -1;
        FindBuiltinTexture("zeruz_SpecCube0", &slot);
        return slot;
    }();
    static const int cube1 = [] {
        int slot = -1;
        FindBuiltinTexture("zeruz_SpecCube1", &slot);
        return slot;
    }();
    const int slots[2] = {cube0, cube1};
    for (int i = 0; i < 2; ++i)
        if (slots[i] >= 0)
        {
            TextureValue& t = store.GetTexture(slots[i]);
            t.textureId = pair.probe[i].textureID;
            t.textureDimension = 4;
        }
    store.changed = 1;
}
} // namespace

void GatherFrameReflectionProbes(const ReflectionProbeData& source, const Plane* planes, int planeCount, uint64_t sceneMask,
                                 FrameReflectionProbes& out)
{
    // Copied in two steps: the live data under its lock, then the culling records from that
    // private copy. Entries and records therefore index the same probes even if the manager
    // rebuilds its data in between.
    out.data.CopyFrom(source);
    out.data.CopyTo(out.snapshot);
    out.visible.clear();
    CullReflectionProbes(planes, planeCount, sceneMask, out.snapshot, out.visible);
    out.choiceProbes.clear();
    out.choiceProbes.reserve(out.visible.size());
    for (const VisibleReflectionProbe& v : out.visible)
    {
        // probeIndex counts in the full set, while choiceProbes runs parallel to visible. If
        // visible holds probes 0 and 3, choiceProbes[1] is built from entries[3].
        const ReflectionProbeEntry& e = out.data.entries[static_cast<size_t>(v.probeIndex)];
        ReflectionProbeChoiceProbe c;
        c.bounds = v.worldBounds;
        c.importance = e.importance;
        const Vector3f position = e.probeMatrix.GetPosition();
        c.position[0] = position.x, c.position[1] = position.y, c.position[2] = position.z;
        c.position[3] = static_cast<float>(e.textureID);
        c.position[4] = e.decode[3];
        std::copy(e.decode, e.decode + 3, c.decode);
        c.boxProjection = e.boxProjection ? 1 : 0;
        out.choiceProbes.push_back(c);
    }
    for (int i = 0; i < 2; ++i)
        FrameProbeBlockFromDefault(out.data.defaults[i], out.defaults.probe[i]);
    out.defaults.blend = out.data.blend;
}

void ChooseNodeReflectionProbes(const FrameReflectionProbes* frame, const RenderNode& node, int nodeIndex, ReflectionProbePair& out)
{
    // With no frame the caller gets this empty pair, not the scene's default reflection, which is
    // only known through a frame.
    out = ReflectionProbePair{};
    if (frame == nullptr)
        return;
    // Starting from the defaults covers a node beyond the offsets, for which no choice is made.
    ReflectionProbeChoice choice = frame->defaults;
    const PerObjectLightLists& lists = frame->lists;
    // The list of node n runs from offset n up to offset n + 1, so both must exist. With offsets
    // {0, 2, 2, 5}, node 0 has indices 0 and 1, node 1 has none and node 2 has 2 to 4.
    if (static_cast<size_t>(nodeIndex) + 1 < lists.probeOffsets.size())
    {
        const uint32_t begin = lists.probeOffsets[static_cast<size_t>(nodeIndex)];
        const uint32_t end = lists.probeOffsets[static_cast<size_t>(nodeIndex) + 1];
        ReflectionProbeChoiceRenderer renderer;
        // Bits 13 and 14 hold the probe usage: flags of 0x4000 give 2.
        renderer.usage = static_cast<int>((node.flags >> 13) & 3u);
        renderer.bounds = node.probeSamplingBounds;
        // A pinned probe is the only entry of its node's list.
        if (node.forcedReflectionProbe >= 0 && end == begin + 1 &&
            frame->visible[static_cast<size_t>(lists.probeIndices[begin])].probeIndex == node.forcedReflectionProbe)
        {
            // pinnedProbe is a position in visible and choiceProbes, whereas forcedReflectionProbe
            // is an index into the full set. That is why the test above compares through
            // probeIndex.
            renderer.pinnedProbe = lists.probeIndices[begin];
            renderer.pinnedImportance = node.forcedReflectionProbeImportance;
        }
        ChooseReflectionProbes(frame->defaults, frame->choiceProbes.data(), renderer, lists.probeIndices.data() + begin,
                               static_cast<int>(end - begin), choice);
    }
    ReflectionProbeChoiceToPair(choice, out);
}

// Undoes the packing of the blocks: the texture id is cast back from position[3] and the fourth
// decode value returns from position[4] to hdr[3]. The freed fourth position component then
// carries the box projection flag.
void ReflectionProbeChoiceToPair(const ReflectionProbeChoice& choice, ReflectionProbePair& out)
{
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeBlock& b = choice.probe[i];
        ReflectionProbeSlot& s = out.probe[i];
        std::copy(b.boxCentre, b.boxCentre + 3, s.boxCentre);
        std::copy(b.boxExtents, b.boxExtents + 3, s.boxExtents);
        s.textureID = static_cast<int32_t>(b.position[3]);
        std::copy(b.decode, b.decode + 3, s.hdr);
        s.hdr[3] = b.position[4];
        std::copy(b.position, b.position + 3, s.position);
        s.position[3] = b.boxProjection;
    }
    out.blend = choice.blend;
}

void InstallReflectionProbeCullingStage()
{
    ReflectionProbeCullingHooks& hooks = GetReflectionProbeCullingHooks();
    hooks.cullProbes = &FrameProbeStageCull;
    hooks.releaseResults = &FrameProbeStageReleaseResults;
    hooks.sharedDataCreated = &FrameProbeStageSharedDataCreated;
    hooks.releaseSharedData = &FrameProbeStageReleaseSharedData;
    ForwardReflectionProbeHooks& forward = GetForwardReflectionProbeHooks();
    forward.choose = &FrameProbeForwardChoose;
    forward.write = &FrameProbeForwardWrite;
    InstallDeferredReflectionProbeSource();
}

void UninstallReflectionProbeCullingStage()
{
    // Assigning fresh tables resets every hook in them at once, so a hook added to the install
    // function needs no matching line here.
    GetReflectionProbeCullingHooks() = ReflectionProbeCullingHooks{};
    GetForwardReflectionProbeHooks() = ForwardReflectionProbeHooks{};
    UninstallDeferredReflectionProbeSource();
}
