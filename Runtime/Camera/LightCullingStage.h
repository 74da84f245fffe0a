// Installs the light stage into the camera's culling: visible lights after
// renderer culling, their copy and the per-node light lists in the shared
// render data, and the brightest-directional-light finder of the render
// settings; and the forward loop's per-object lights.
#pragma once

struct CullResults;
struct LightCullingView;

void InstallLightCullingStage();
// The light culling view of a camera's results.
void LightCullingViewFromResults(const CullResults& results, LightCullingView& view);
