// A shadowed floor in front of a camera, lights drawn through the
// shadow-map pass, and command buffers reporting when a light's events run;
// kept apart from the render-texture test support, whose colour type
// clashes with the lights'.
#pragma once
#include <cstdint>
#include <vector>

namespace shadowpasstest
{
struct Scene;
Scene* NewScene();
void DeleteScene(Scene* scene);
void SetShadowCascades(Scene& scene, int cascades);
// A buffer reporting id when it runs, attached to the light's event for
// the passes of mask.
void Attach(Scene& scene, int32_t light, int event, uint32_t mask, int id);
// Draws a light's map as a camera render would; answers the ids the
// buffers reported in order, and whether the light got a map.
std::vector<int> RenderLight(Scene& scene, int lightType, const float position[3], const float forward[3], int32_t id, bool* gotMap);
} // namespace shadowpasstest
