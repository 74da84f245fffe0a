// The records culling reads instead of the camera: the camera's culling
// parameters (matrices, directions, masks, layer distances, shadow planes),
// and the compact record the range tests use on job workers.
#pragma once
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
struct RendererSceneNode;

constexpr int kMaxCullingPlanes = 10;
constexpr int kCullingLayerCount = 32;
// The scene mask of a camera that has no scene-culling override.
constexpr uint64_t kDefaultSceneCullingMask = 1ull << 63;

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    // A plane parallel to the far plane at the layer's distance.
    kLayerCullPlanar = 1,
    // A radius around the camera position; 0 is no limit.
    kLayerCullSpherical = 2,
};

enum CameraCullingFlags : uint32_t
{
    kCullingFlagDefault = 0x0C,
    kCullingFlagStereo = 0x10,
    kCullingFlagCullShadowCasters = 0x40,
};

struct LODParameters
{
    int32_t isOrthographic = 0;
    Vector3f cameraPosition{0, 0, 0};
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
};

// The active LOD mask of each group of one LOD manager; entry 0 stands for
// "no group" and is never read.
struct LODVisibilityData
{
    const uint8_t* lodMasks = nullptr;
    const float* lodFades = nullptr;
    uint32_t groupCount = 0;
};

// Indices of entries: range tests write them in increasing order from the
// start, filters compact in place keeping order.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t reservedSize = 0;

    IndexList() = default;
    IndexList(int32_t* storage, int32_t count, int32_t capacity) : indices(storage), size(count), reservedSize(capacity) {}
    int32_t& operator[](int32_t i) { return indices[i]; }
    int32_t operator[](int32_t i) const { return indices[i]; }
};

// Called after each range is culled; may filter the list further.
typedef void (*CullingRangeCallback)(const RendererSceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData);

struct CullingParameters
{
    LODParameters lodParameters;
    // A point is inside when n·p + d >= 0.  A camera uses six: left, right,
    // bottom, top, near, far (the far normal points back to the camera).
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    uint64_t sceneMask = 0;
    // Planar mode: already the plane offsets along the far normal; spherical
    // mode: radii around position.
    float layerCullDistances[kCullingLayerCount] = {};
    LayerCullMode layerCull = kLayerCullNone;
    Matrix4x4f worldToClipMatrix;
    Vector3f position{0, 0, 0};
    const LODVisibilityData* lodData = nullptr;
    uint32_t lodDataCount = 0;
    CullingRangeCallback rangeCallback = nullptr;
    void* rangeCallbackUserData = nullptr;
};

// Fills the head of the record; the layer mode becomes none (the caller sets
// the distances and the mode).
void SetCullingParameters(CullingParameters& params, const LODParameters& lod, uint32_t cullingMask, uint64_t sceneMask,
                          const Plane* planes, int planeCount);

struct CullingPixelRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// Everything culling, LOD selection and shadow-caster culling read of one
// camera.
struct CameraCullingParameters
{
    LODParameters lodParameters;
    float lodScale = 1.0f;
    float cullingDistance = 0.0f;
    uint32_t cullingFlags = 0;
    int32_t cameraInstanceId = 0;
    uint64_t sceneMask = kDefaultSceneCullingMask;
    uint32_t cullingMask = 0;
    uint32_t cullingMaskCopy = 0;
    CullingPixelRect pixelRect;
    Vector3f viewDirection{0, 0, 0};
    float nearPlane = 0.0f, farPlane = 0.0f;
    float nearClip = 0.0f, farClip = 0.0f;
    float aspect = 1.0f;
    float fieldOfView = 60.0f;
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Vector3f position{0, 0, 0};
    Vector3f forward{0, 0, 1};
    Vector3f up{0, 1, 0};
    Vector3f right{1, 0, 0};
    Matrix4x4f shadowCullingMatrix;
    Matrix4x4f lightCullingMatrix;
    float shadowDistance = 0.0f;
    Plane shadowCullingPlanes[6];
    Plane shadowCullingPlanesCopy[6];
    Vector3f shadowCullingCenter{0, 0, 0};
    float layerCullDistances[kCullingLayerCount] = {};
    bool layerCullSpherical = false;
    Matrix4x4f stereoViewMatrices[2];
    bool offCentreProjection = false;
    bool nonDefaultProjectionMode = false;
    float stereoSeparation = 0.0f;
    // Set to -1 at the start of every computation.
    float stereoMarker = 0.0f;
    Matrix4x4f stereoWorldToCamera;
    Matrix4x4f stereoProjection;
};

// False, writing nothing, when the camera cannot render (a viewport of width
// or height at most 1e-5, one entirely outside 0..1, or far not beyond near);
// else fills the record.
bool CalculateCameraCullingParameters(const Camera& camera, bool stereoAware, CameraCullingParameters& out);

// The range-test record of a camera: its six frustum planes (near and far
// rebuilt from the view direction and clip distances), culling mask, scene
// mask and layer distances (radii when spherical, else plane distances along
// the far normal, 0 meaning the far clip).
void CullingParametersFromCamera(const CameraCullingParameters& camera, CullingParameters& out);
