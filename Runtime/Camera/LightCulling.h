// Which lights can affect what a camera sees, in a fixed order: directional
// lights (the main light leading), visible spot and point lights, then the
// spot and point lights just outside the view that fade out.  Gathering and
// the entry building run on the calling thread; the per-light visibility
// test runs on job workers, one range of lights per job.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/CallbackArray.h"

struct LightScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// One light as this frame's rendering sees it.  Holds a counted reference
// on the light's data while it lives in a VisibleLights block.
struct VisibleLight
{
    SharedLightData* lightData = nullptr;
    LightBakingOutput bakingOutput;
    int32_t shadowIndex = -1;
    uint8_t shadowed = 0;
    uint8_t visible = 0;
    int32_t bakeMode = 0;  // 0 realtime, 1 mixed, 2 baked
    uint32_t cullingMask = 0;
    uint8_t intersectsNear = 0;
    uint8_t intersectsFar = 0;
    AABB bounds;
    LightScreenRect screenRects[2];
    int32_t eyeCount = 0;  // 0 one eye, 1 two
    uint8_t hasCookie = 0;
    LightCookieSnapshot cookie;
    int32_t renderMode = 0;
    int32_t type = kLightPoint;
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = 0;
    Vector3f position{0, 0, 0};
    float range = 0;
    float importance = 0;
    uint8_t fading = 0;  // kept although outside the view
    float fade = 1.0f;   // the fading band's factor; 1 for visible lights
};

// The record the forward light split reads is the same entry.
typedef VisibleLight ActiveLight;

// The visible lights of one view with their group counts.  Copies add one
// reference per entry, destruction drops them.
struct VisibleLights
{
    VisibleLights() = default;
    VisibleLights(const VisibleLights& other);
    VisibleLights& operator=(const VisibleLights& other);
    ~VisibleLights();
    void Clear();

    std::vector<VisibleLight> lights;
    uint8_t hasMainLight = 0;
    uint32_t directionalCount = 0;
    uint64_t visibleSpotCount = 0;
    uint64_t visiblePointCount = 0;
    uint64_t fadingSpotCount = 0;
    uint64_t fadingPointCount = 0;
    uint8_t directionalShadows = 0;
    uint8_t directionalMixedShadowmask = 0;
    uint8_t localMixedShadowmask = 0;
};

// One shadowed light of the view; its caster lists come with shadows.
struct ShadowedLightRecord
{
    int32_t visibleLightIndex = -1;
};

// For the entries [first, end): a light both visible and shadowed whose
// shadow type is not none gets the next record; every other one -1.
void AssignShadowCasterRecords(VisibleLights& lights, std::vector<ShadowedLightRecord>& records, int first, int end);

// Everything of the camera the light culling reads.
struct LightCullingView
{
    const Plane* planes = nullptr;
    int32_t planeCount = 0;
    uint32_t cullingMask = ~0u;
    uint64_t sceneMask = kDefaultSceneCullingMask;
    Plane viewPlane{{0, 0, 1}, 0};  // through the camera, normal = view direction
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    Matrix4x4f worldToClip[2];
    int32_t eyeCount = 1;
    bool fullScreenRects = false;
    // A culling sphere around the shadowed part of the view; radius <= 0: none.
    Vector3f shadowSphereCenter{0, 0, 0};
    float shadowSphereRadius = 0.0f;
};

enum { kMinLightsPerVisibilityJob = 16 };

// Lights a module adds to a view (the view being culled, its visible
// lights, light type, that type's count): a callback appends entries of
// the type, each with its own reference on the light data (CullExtraLight
// does both), and raises the count.  Invoked for spot and then point
// lights, after the culled lights of that type.
struct LightCullingView;
typedef CallbackArrayBase<const LightCullingView*, VisibleLights*, int, uint64_t*> ExtraLightsCallbackArray;
ExtraLightsCallbackArray& GetExtraLightsCallbacks();

// A module's spot or point light against the view: when its sphere (the
// matrix's position, the range; a spot's widened by its cone) reaches the
// view and it projects to the screen, one entry holding a new reference is
// appended and true returned.
bool CullExtraLight(const LightCullingView& view, SharedLightData& data, VisibleLights& out);

// intensity x (0.3 r + 0.59 g + 0.11 b).
float LightImportance(const SharedLightData& data);
// 0 realtime, 1 mixed, 2 baked (area lights count as baked).
int LightEffectiveBakeMode(const SharedLightData& data);
bool IsLightActiveForCamera(const SharedLightData& data, uint32_t cameraCullingMask);
// Index of the main light among the directional lights, or -1: the most
// important (x16 with shadows) whose render mode is not 2; ties keep the first.
int ChooseMainLight(const SharedLightData* const* directional, int count);

// The lights of the light list sorted by kind; local lights get a reference
// each, which the caller hands to CullLightData (it drops them).
struct GatheredLights
{
    std::vector<SharedLightData*> directional;
    std::vector<SharedLightData*> local;
};
void GatherLights(const std::vector<Light*>& lights, const LightCullingView& view, GatheredLights& out);

// The visibility test of every local light on the job system, then the
// entries in their fixed order.  Takes over the local lights' references.
void CullLightData(const LightCullingView& view, GatheredLights& gathered, VisibleLights& out);
// The light manager's lights into out.
void CullLights(const LightCullingView& view, VisibleLights& out);

// The screen rectangle of a spot's pyramid or a point light's box in one
// eye's clip space; false (rectangle 0) when nothing of it projects.
bool ComputeLightScreenRect(const SharedLightData& data, const Matrix4x4f& worldToClip, LightScreenRect& out);
// The apex and the four far corners of a spot light's pyramid.
void GetSpotLightPyramidPoints(const SharedLightData& data, Vector3f out[5]);

// The brightest directional light of the light list whose scene overlaps
// the mask (and that a camera seeing every layer would use), or null.
Light* FindBrightestDirectionalLight(bool activeOnly, uint64_t sceneMask);
