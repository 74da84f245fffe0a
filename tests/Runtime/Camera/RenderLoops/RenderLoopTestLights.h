// Visible lights handed to a render loop test's shared scene data as the
// light stage leaves them.
#pragma once
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"

// The shared data's visible lights and per-node lists over lights built in
// place; directional ones first.
void GiveRenderLoopTestLights(SharedRenderSceneData& data, const std::vector<VisibleLight>& entries);
