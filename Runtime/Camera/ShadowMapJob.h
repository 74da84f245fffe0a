// The shadow map of one shadowed light for one camera render: whether it
// gets one, its size, format and cascade splits (on the main thread), and
// the job that collects the light's casters and fits its projections: up to
// four cascades for a directional light, six cube faces for a point light,
// one frustum for a spot light.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

struct SharedLightData;

// Render texture formats a shadow map uses.
enum ShadowMapFormat : int32_t
{
    kShadowFormatColor = 0,
    kShadowFormatDepth = 1,
    kShadowFormatShadowMap = 3,
    kShadowFormatRHalf = 15,
    kShadowFormatRFloat = 14,
    kShadowFormatRGHalf = 12,
    kShadowFormatNone = 29,
};

// What preparation reads of the quality level, the graphics tier and the
// device, gathered once so that tests can state them.
struct ShadowMapSettings
{
    int shadows = 2;
    int shadowResolution = 2;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 50.0f;
    float shadowNearPlaneOffset = 3.0f;
    float cascade2Split = 1.0f / 3.0f;
    Vector3f cascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    bool useCascadedShadowMaps = true;
    bool prefer32BitShadowMaps = false;
    int maxRenderTextureSize = 4096;
    int maxCubeMapSize = 4096;
    float videoMemoryMB = 1024.0f;
    bool nativeShadowMaps = true;     // depth-compare samplers
    bool pointLightShadows = true;    // cube shadow maps of any kind
    bool cubeDepthShadowMaps = false; // depth-compare cube maps
    bool colorPointShadows = false;   // the device encodes point shadows in colour
    bool colorFormatRenderable = true;
    bool floatFormatsRenderable[3] = {true, true, true};  // R float, RG half, R half
    bool reversedDepth = false;
};
// The current quality level, tier settings and device capabilities.
ShadowMapSettings GatherShadowMapSettings();

// Smallest power of two not below n.
int ShadowNextPowerOfTwo(int n);
int GetMaxShadowMapSize(int lightType, int customResolution, int shift, const ShadowMapSettings& settings);
// screenSize: the light's rectangle as fractions of the viewport.
int CalculateShadowMapSize(const ShadowCullData& data, int lightType, const float screenSize[2], int shift, int customResolution,
                           const ShadowMapSettings& settings);

// Cascade splits of a light: distances from the camera (entry i+1 is where
// cascade i ends) and fractions of the shadow distance, filled upward past
// the count so they keep increasing.  Answers the cascade count.
int ComputeShadowSplits(const ShadowCullData& data, int lightType, const ShadowMapSettings& settings, float distances[5], float fractions[5]);

struct ShadowCascade
{
    bool valid = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = -1e9f;
    float texelSize[2] = {0, 0};
    float startDistance = 0.0f, endDistance = 0.0f;
    float nearPlane = 0.0f, farPlane = 0.0f;
};

// A shadow caster the job receives: its box and where it came from.
struct ShadowCasterCandidate
{
    AABB bounds;
    int32_t list = 0;
    int32_t index = 0;
};

// The light values the job copies when it starts.
struct ShadowLightParameters
{
    Vector3f position{0, 0, 0};
    Vector3f direction{0, 0, 1};
    ShadowLightAxes axes;
    int type = 1;
    float range = 10.0f;
    int shadowType = 1;
    float bias = 0.05f, normalBias = 0.4f, nearPlane = 0.2f;
    float spotCotangent = 1.0f;
    Matrix4x4f worldToLocal;
};

// One light's shadow-map record, counted: the render loop, the job and the
// scheduling guard each hold a reference while they use it.
struct ShadowMapJobHeader
{
    ShadowMapJobHeader() = default;
    virtual ~ShadowMapJobHeader();
    ShadowMapJobHeader(const ShadowMapJobHeader&) = delete;
    ShadowMapJobHeader& operator=(const ShadowMapJobHeader&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::atomic<int32_t> refCount{1};
    SharedLightData* light = nullptr;
    MinMaxAABB receiverBoundsBox;
    int width = 0, height = 0;
    bool cubeMap = false;
    int resolutionShift = 0;
    int customResolution = -1;
    int format = kShadowFormatNone;
    int depthPrecision = 1;
    int shadowProjection = 1;
    float shadowNearPlaneOffset = 3.0f;
    ShadowCullData cullData;
    std::vector<ShadowCasterCandidate> casters;
    std::vector<uint8_t> casterSplitMasks;
    std::vector<AABB> receivers;
    std::vector<int32_t> receiverSplitLists[6];
    ShadowCascade cascades[kMaxShadowSplits];
    Matrix4x4f worldToShadow[kMaxShadowSplits];
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    float splitSpheres[kMaxShadowSplits][4] = {};
    int cascadeCount = 1;
    Matrix4x4f faceViews[6], faceProjections[6];
    Matrix4x4f spotView, spotProjection, spotWorldToShadow;
    JobWaitHandle fence;
    bool useCascadedShadowMaps = false;
    bool reversedDepth = false;
    int qualityShadows = 0;
    float qualityShadowDistance = 0.0f;
    ShadowLightParameters lightParameters;
    // The camera's culling box the shadowed region is taken from.
    MinMaxAABB shadowRegion;
};

// What the render loop hands over for one light.
struct ShadowMapJobInput
{
    const ShadowCullData* cullData = nullptr;
    SharedLightData* light = nullptr;
    // The light's caster culling (waited on here) and the node lists it indexes.
    ShadowCasterCullingLight* casterCulling = nullptr;
    const SceneNodeGroup* groups = nullptr;
    // Every light's caster culling of the camera: waited on before renderers
    // moved since the frame's update write their bounds, which those jobs
    // read.
    ShadowCasterCullingState* allCasters = nullptr;
    float screenSize[2] = {1, 1};
    MinMaxAABB receiverBounds;
    std::vector<AABB> receivers;
};

// Null, scheduling nothing, when the light gets no map this frame; else the
// job is scheduled and the caller holds one reference.
ShadowMapJobHeader* PrepareShadowMapJob(const ShadowMapJobInput& input, const ShadowMapSettings& settings);
// The job body (runs on a worker, or in place without job workers).
void ShadowMapJob(ShadowMapJobHeader& header);
void WaitShadowMapJob(ShadowMapJobHeader& header);

// Light-space right, up and forward of a point-light cube face (faces +x,
// -x, +y, -y, +z, -z).
void GetShadowCubeFaceAxes(int face, Vector3f& right, Vector3f& up, Vector3f& forward);
// The near plane of point and spot shadow projections.
float ShadowProjectionNear(float nearPlane, float range);
