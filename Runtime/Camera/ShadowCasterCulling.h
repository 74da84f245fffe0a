// Which renderers can throw a shadow into a camera's view, per shadowed
// light: caster planes from the camera frustum and the light, the scene's
// node lists culled against them in block jobs, narrowed to the light's own
// volume, with the casters' bounds; and, for the shadow-map job, which
// cascades or cube faces each caster reaches.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Geometry/OptimizedPlanes.h"
#include "Runtime/Jobs/JobTypes.h"

struct SharedLightData;

enum { kMaxShadowCasterPlanes = 10, kMinCastersPerCullingJob = 4096, kMaxShadowSplits = 4 };

// Light kind 1 is directional (lightVector its direction), anything else
// positional (lightVector its position).  Planes whose bit is in skipMask
// are not taken.  Answers the plane count (at most 10).
int BuildShadowCasterCullingPlanes(bool orthographic, const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                   int lightKind, const Vector3f& lightVector, float nearFactor, float farFactor, uint32_t skipMask,
                                   Plane outPlanes[kMaxShadowCasterPlanes]);

// 1 when lightmapped renderers cast no realtime shadow of this light.
int GetLightmappedCasterFlag(const SharedLightData& light, int sceneDefault);

// The caster culling output of one shadowed light.
struct ShadowCasterCullingLight
{
    const SharedLightData* light = nullptr;
    // Per-layer shadow distances of the light itself (0: no limit); none:
    // the camera's alone.
    const float* lightLayerDistances = nullptr;
    MinMaxAABB casterBounds;
    MinMaxAABB listBounds[kSceneListCount];
    IndexList visible[kSceneListCount];
    JobWaitHandle fence;
    CullingParameters cullingParameters;
    int32_t jobCount[kSceneListCount] = {};
};

struct ShadowCasterCullingInput
{
    const ShadowCullData* cullData = nullptr;
    const SceneNodeGroup* groups = nullptr;  // kSceneListCount lists
    const CullingParameters* sceneParameters = nullptr;
    bool wantBounds = true;
    // Whether the lights are narrowed to their own volumes (spot frustum,
    // point sphere) after the caster planes.
    bool refineByLightVolume = true;
    int sceneLightmappedCasterDefault = 0;
};

// Schedules caster culling for every light of the array (each entry's light
// set).  Nothing is scheduled when every list is empty; a light's fence then
// stays clear.  Output lists are allocated here, freed by
// ReleaseShadowCasterCulling after waiting.
void CullShadowCastersForLights(const ShadowCasterCullingInput& input, ShadowCasterCullingLight* lights, int lightCount);
void WaitShadowCasterCulling(ShadowCasterCullingLight& light);
void ReleaseShadowCasterCulling(ShadowCasterCullingLight& light);

// Per-split record inside the shadow-map job.
struct ShadowCasterSplit
{
    uint32_t bit = 0;
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = 0.0f;
    Vector3f lightSpaceCenter{0, 0, 0};
    OptimizedPlaneBlock planes[3];
    int paddedPlaneCount = 0;
};

struct ShadowLightAxes
{
    Vector3f right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
};

// Split spheres are (centre, radius); a negative radius marks an invalid
// split.  Per split: start and end distances from the camera.
struct ShadowSplitInput
{
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = -1.0f;
    float start = 0.0f, end = 0.0f;
};

// Bit mask of the splits each caster can shadow.  One split under close fit
// (projectionMode 0) writes nothing.
void ComputeCasterSplitMasks(uint8_t* outMasks, const AABB* casters, int casterCount, const ShadowSplitInput* splits, int splitCount,
                             const ShadowLightAxes& axes, const ShadowCullData& cullData, int projectionMode);
// Bit f when the caster's box passes the four side planes of face f.
void ComputeCasterCubeFaceMasks(uint8_t* outMasks, const AABB* casters, int casterCount, const Matrix4x4f views[6], const Matrix4x4f projections[6]);
// Per face, the caster indices whose mask has the face's bit, in order.
void BuildCasterFaceLists(std::vector<int32_t>* outLists, const uint8_t* masks, const int32_t* casterIndices, int casterCount, int faceCount);
void UnionBounds(const MinMaxAABB* boxes, int count, MinMaxAABB& inOut);
// Per renderer type with registered visibility callbacks, the casters of the
// light's first five lists are handed to those callbacks as visible.
void InvokeShadowCasterVisibilityCallbacks(const ShadowCasterCullingLight& light, const SceneNodeGroup* groups);

// The light stage's caster culling of one camera: one entry per shadowed
// light, in the order of its shadow records.
struct ShadowCasterCullingState
{
    std::vector<ShadowCasterCullingLight> lights;
    std::vector<int32_t> visibleLightIndices;
};

// Schedules caster culling for every visible shadowed light of the results
// (the light stage calls it once the lights are culled).
void StartShadowCasterCulling(CullResults& results, const std::vector<int32_t>& visibleLightIndices);
void ReleaseShadowCasterCullingState(CullResults& results);
// The camera's shadow quantities into the results, from the quality level.
void SetupShadowCullDataForResults(const CameraCullingParameters& camera, CullResults& results);
