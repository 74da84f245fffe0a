/*
 * Walks a list of visible scene handles in order, cuts it into runs of neighbouring entries with
 * the same renderer type and gives each run to the fill registered for that type. A null fallback
 * list selects the main-thread fills, a non-null one the job fills. Types without a fill go
 * through the renderer's own AddAsRenderNode in either pass.
 */
#include "Runtime/Camera/RenderNodeFill.h"

namespace
{
struct RenderNodeFillPair
{
    RenderNodeFillFunction mainThread = nullptr;
    RenderNodeFillFunction job = nullptr;
};
RenderNodeFillPair s_RenderNodeFills[kRendererTypeCount];

int EntryType(RendererScene& scene, int handle)
{
    const SceneCullEntry& e = scene.GetEntry(handle);
    return e.renderer != nullptr ? e.renderer->GetRendererType() : -1;
}

void FillRange(RenderNodeQueue& queue, RendererScene& scene, const int* handles, size_t count, std::vector<int>* fallback, uint32_t queueFlags)
{
    size_t i = 0;
    while (i < count)
    {
        const int type = EntryType(scene, handles[i]);
        RenderNodeFillFunction fill = type >= 0 ? GetRenderNodeFillFunction(type, fallback != nullptr) : nullptr;
        if (fill == nullptr)
        {
            // A type without a batch fill: the renderer's own operation.
            const SceneCullEntry& e = scene.GetEntry(handles[i]);
            if (e.renderer != nullptr && (e.flags & kSceneEntryMarkedForRemoval) == 0)
                e.renderer->AddAsRenderNode(queue, RenderNodeContext());
            ++i;
            continue;
        }
        RenderNodeFillState state;
        state.queue = &queue;
        state.visible = handles;
        state.position = i;
        state.end = i + 1;
        // With types 3, 3, 5 and a start at 0 the run ends at 2, and the outer loop goes on from
        // there.
        while (state.end < count && EntryType(scene, handles[state.end]) == type)
            ++state.end;
        state.scene = &scene;
        state.queueFlags = queueFlags;
        state.fallback = fallback;
        // Copied out first because the fill gets the state by reference and may change it; the
        // loop moves on by whole runs, whatever the fill left in position.
        const size_t runEnd = state.end;
        fill(state);
        i = runEnd;
    }
}
}

void RegisterRenderNodeFillFunctions(int rendererType, RenderNodeFillFunction mainThread, RenderNodeFillFunction job)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return;
    s_RenderNodeFills[rendererType] = RenderNodeFillPair{mainThread, job};
}

RenderNodeFillFunction GetRenderNodeFillFunction(int rendererType, bool job)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return nullptr;
    return job ? s_RenderNodeFills[rendererType].job : s_RenderNodeFills[rendererType].mainThread;
}

void FillRenderNodes(RenderNodeQueue& queue, RendererScene& scene, const std::vector<int>& visible, bool onJobs, uint32_t queueFlags)
{
    if (!onJobs)
    {
        FillRange(queue, scene, visible.data(), visible.size(), nullptr, queueFlags);
        return;
    }
    std::vector<int> fallback;
    FillRange(queue, scene, visible.data(), visible.size(), &fallback, queueFlags);
    // The null list selects the main-thread fills here, so an entry is handed back at most once.
    // These entries are filled after the whole first pass, not at their place in the visible list.
    FillRange(queue, scene, fallback.data(), fallback.size(), nullptr, queueFlags);
}
