// The least render-node preparation: each renderer type registers a
// main-thread fill and a job fill, and the preparation hands them runs of
// consecutive visible scene entries of that type.  The job fill may pass an
// entry to the main-thread fallback list instead of filling it.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RendererScene.h"

struct RenderNodeFillState
{
    RenderNodeQueue* queue = nullptr;
    const int* visible = nullptr;  // scene handles
    size_t position = 0;           // the first entry of the run; advanced by the fill
    size_t end = 0;
    RendererScene* scene = nullptr;
    uint32_t queueFlags = 0;  // bit 1: light-probe data wanted
    std::vector<int>* fallback = nullptr;  // job fills only
    float lodFade = 0.0f;
};

typedef void (*RenderNodeFillFunction)(RenderNodeFillState& state);

void RegisterRenderNodeFillFunctions(int rendererType, RenderNodeFillFunction mainThread, RenderNodeFillFunction job);
RenderNodeFillFunction GetRenderNodeFillFunction(int rendererType, bool job);

// Fills nodes for the visible entries in order; with onJobs the job fills
// run and whatever they hand back is filled on this thread afterwards.
void FillRenderNodes(RenderNodeQueue& queue, RendererScene& scene, const std::vector<int>& visible, bool onJobs, uint32_t queueFlags = 0);
