// A shadowed floor in front of a camera, lights drawn through the
// shadow-map pass, and command buffers reporting when a light's events run;
// kept apart from the render-texture test support, whose colour type
// clashes with the lights'.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Light.h"

namespace shadowpasstest
{
struct Scene;
Scene* NewScene();
void DeleteScene(Scene* scene);
void SetShadowCascades(Scene& scene, int cascades);
// A buffer reporting id when it runs, attached to the light's event for
// the passes of mask.
void Attach(Scene& scene, int32_t light, int event, uint32_t mask, int id);
// A buffer recording the device's billboard camera parameters and tangent
// (eight floats) each time it runs.
void AttachBillboardProbe(Scene& scene, int32_t light, int event, uint32_t mask);
std::vector<std::array<float, 8>>& BillboardProbes();
// Draws a light's map as a camera render would; answers the ids the
// buffers reported in order, and whether the light got a map.  The light
// has a range of 30 and the default shadow near plane unless given; the
// receivers draw passes that read shadows unless readsShadows is false.
// With mapFilter the map's filter mode is read out (-1 without a map); the
// light's shadow type is 1 (hard) unless shadowType is given.
std::vector<int> RenderLight(Scene& scene, int lightType, const float position[3], const float forward[3], int32_t id, bool* gotMap,
                             float range = 30.0f, float shadowNearPlane = ShadowSettings().m_NearPlane, bool readsShadows = true,
                             int* mapFilter = nullptr, int shadowType = 1);

// A shadow-receiving box besides the floor, opaque or transparent.
struct ExtraReceiver
{
    float center[3];
    float extent[3];
    bool opaque;
};
void SetShadowProjection(Scene& scene, int projection);
// A directional light's first world-to-shadow matrix (16 floats, row
// major) as the forward pass fits it to every receiver, or (deferred) as the
// deferred paths fit it to their opaque receivers within the shadow
// distance; the floor receives too.  Answers false without a map.
bool FitDirectionalMap(Scene& scene, const std::vector<ExtraReceiver>& extra, bool deferred, const float forward[3], float out[16]);
// The deferred receiver bounds of the extra receivers and (withFloor) the
// floor: min then max.
void DeferredReceiverBounds(Scene& scene, const std::vector<ExtraReceiver>& extra, bool withFloor, float out[6]);
// Refits the camera's shadow culling with or without the stable fit's
// bounding sphere.
void SetStableFit(Scene& scene, bool stableFit);
// The built-in shadow fade centre and type after the forward (or deferred)
// shadow pass of a camera with a shadowed directional light; the value is
// set to -7 in every component first.
void ShadowFadeAfterPass(Scene& scene, bool deferred, float out[4]);
} // namespace shadowpasstest
