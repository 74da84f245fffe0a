// The light pre-pass path (rendering path 2): the opaque objects that have
// a pre-pass subshader write their normals ("PREPASSBASE" passes) into a
// target sharing the camera target's depth and stencil; every visible light
// then adds its light alone into a light buffer with the pre-pass lighting
// material; last each object draws again ("PREPASSFINAL"), taking its light
// from the buffer and multiplying its own colour in.  Objects without such
// a subshader are handed back to be drawn forward.  Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

struct CullResults;

// Draws the opaque list through the three steps, appending the objects left
// for the forward loop to leftOver; answers false, having drawn nothing,
// when the camera has no target with depth: the caller draws forward.
// Without the pre-pass lighting material the lights are skipped and the
// final pass reads a uniform buffer (white, or black with HDR).
bool LegacyDeferredRenderLoop(RenderLoopContext& context, std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& leftOver,
                              CullResults& results);
// The deferred paths as the render loop calls them: path 2 the light
// pre-pass, path 3 deferred shading; and the release of their targets.
bool RenderDeferredPathLoop(RenderLoopContext& context, std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& leftOver,
                            CullResults& results);
void ReleaseDeferredPathTargets();
// The objects the loop drew forward (left-overs, then transparent ones)
// added to the frame's depth textures.
void RenderDeferredPathDepthTextures(RenderLoopContext& context, const std::vector<RenderObjectData>& objects, bool leftOvers);
// Destroys the pre-pass lighting material made from the graphics settings.
void CleanupLegacyDeferredLighting();
