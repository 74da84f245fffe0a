// The per-camera render loop: each culled camera gets a reference-counted
// context for the frame; DoRenderLoop turns the visible render nodes into
// the opaque (queues up to 2500) and transparent lists of render objects,
// draws them with the forward loop and runs the camera's fixed tail.
//
// Thread rule: main thread, except that the last release of a context may
// come from the thread that ran the recorded drawing.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Shader;
struct CameraRenderMatrices;
struct CullResults;
struct RenderLoop;
struct SharedRenderSceneData;

// One material slot of one visible render node.
struct RenderObjectData
{
    Shader* shader = nullptr;
    uint32_t sortKey = 0;  // material identifier << 20 | low 20 bits of the slot's state number
    uint32_t nodeIndex = 0;
    int16_t queue = 0;
    uint16_t subMeshIndex = 0;
    int16_t subShaderIndex = -1;
    int32_t sortOrderValue = 0;
    uint16_t materialIndexAndFlag = 0;  // material index << 1, bit 0 kept
    float sortDistance = 0.0f;          // larger is nearer
    float cameraDepth = 0.0f;
    uint32_t instancingKey = 0;
    uint32_t sortingLayerValue = 0;
    uint32_t sortingGroupWord = 0;

    uint32_t MaterialIndex() const { return materialIndexAndFlag >> 1; }
};

enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

struct RenderLoopContext
{
    int32_t memLabel = 2;
    std::atomic<int32_t> refCount{1};
    Camera* camera = nullptr;
    void* shadowCache = nullptr;
    Matrix4x4f worldToCamera;
    float pixelRect[4] = {0, 0, 0, 0};
    Vector3f cameraPosition{0, 0, 0};
    Vector3f sortAxis{0, 0, 1};
    int32_t cameraType = 1;
    int32_t sortMode = kTransparencySortPerspective;
    int32_t replacementShader = 0;  // 1: the culling output carries one
    int32_t rendererUpdateCounter = 0;
    int32_t stereoMode = 2;
    int32_t renderingPath = 1;
    int32_t opaqueSortMode = 0;  // 0 default, 1 front to back, 2 none
    SharedRenderSceneData* sharedData = nullptr;  // one reference held
    RenderNodeQueue* nodes = nullptr;             // the shared data's nodes
    std::vector<RenderObjectData> opaque;
    std::vector<RenderObjectData> transparent;
    RenderLoop* loop = nullptr;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the context when the last reference goes.
    void Release();
};

struct RenderLoop
{
    RenderLoopContext* context = nullptr;
};

RenderLoop* CreateRenderLoop();
void DeleteRenderLoop(RenderLoop* loop);
// A fresh context over the culled nodes (a reference to the data is taken),
// stored in the loop.
RenderLoopContext* PrepareRenderLoopContext(RenderLoop& loop, Camera* camera, SharedRenderSceneData* data);
// Appends a callback node after the scene nodes; answers its index.
uint32_t AddRenderLoopCallbackNode(RenderNodeQueue& queue, int32_t renderQueue, RenderNodeCallbackFunction callback, void* userData);
void ReleaseRenderLoopContext(RenderLoop& loop);

// Camera matrices, position and sort mode of the context (mode 0 becomes 2
// for orthographic cameras and 1 otherwise).
void SetupCameraRenderData(RenderLoopContext& context, const Matrix4x4f& worldToCamera, const Vector3f& position, bool orthographic,
                           int sortMode, const Vector3f& sortAxis);
// (sort distance, camera depth) of a world position.
void CalculateSortDistances(const RenderLoopContext& context, const Vector3f& position, float bias, float& sortDistance, float& depth);
// The render objects of the context's visible nodes, appended to its lists.
// With a replacement shader each material slot draws with the replacement
// subshader its shader's value of the tag picks, and a slot without one is
// left out; the queue is then the replacement subshader's.
void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacement = nullptr, int32_t replacementTag = 0);

// Draws the culled camera: the lists, the forward loop for path values
// other than 2 and 3, then the fixed tail.  A camera that has its render
// matrices for this render passes them; otherwise the loop asks for them.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, void* shadowCache,
                  const CameraRenderMatrices* cameraMatrices = nullptr);
// The camera's opaque image filters, run after the opaque geometry between
// camera events 12 and 13 (installed by the image filter code).
typedef void (*RenderLoopCameraStep)(Camera& camera);
void SetRenderLoopOpaqueFilters(RenderLoopCameraStep step);
// Image filters (and the camera events around them) work on flat images:
// while one of these lives, the stereo cube-face keyword is off, and it
// comes back as it was when the scope ends.
class StereoCubemapKeywordOffScope
{
public:
    StereoCubemapKeywordOffScope();
    ~StereoCubemapKeywordOffScope();
    StereoCubemapKeywordOffScope(const StereoCubemapKeywordOffScope&) = delete;
    StereoCubemapKeywordOffScope& operator=(const StereoCubemapKeywordOffScope&) = delete;

private:
    bool m_WasOn;
};
// Whether stereo cube faces are being drawn (the keyword is on).
bool IsStereoCubemapRenderKeywordOn();
// The halos of the scene, drawn after the sky and the camera's motion and
// before the opaque image effects.
void SetRenderLoopHalos(RenderLoopCameraStep step);
// The deferred shading path of rendering path 3 (installed by the lighting
// library): draws the opaque list, appending what it leaves for the forward
// loop, and answers false when it drew nothing; the release runs once the
// camera's loop is done.
typedef bool (*RenderLoopDeferredPath)(RenderLoopContext& context, std::vector<RenderObjectData>& opaque,
                                       std::vector<RenderObjectData>& leftOver, CullResults& results);
// The third adds what the loop then draws forward (the left-overs, later
// the transparent list) to the frame's depth textures.
typedef void (*RenderLoopDeferredDepthTextures)(RenderLoopContext& context, const std::vector<RenderObjectData>& objects, bool leftOvers);
void SetRenderLoopDeferredPath(RenderLoopDeferredPath path, void (*release)(), RenderLoopDeferredDepthTextures depthTextures = nullptr);
// The render settings' fog switch (installed by the lighting library):
// stores the switch, recomputes the fog's shader values and keywords and
// answers the switch it replaced (false without render settings).
typedef bool (*RenderLoopFogSwitch)(bool fog);
void SetRenderLoopFogSwitch(RenderLoopFogSwitch fogSwitch);
// The camera's motion vectors, drawn after the opaque geometry (installed by
// the lighting library).
typedef void (*RenderLoopMotionVectors)(RenderLoopContext& context);
void SetRenderLoopMotionVectors(RenderLoopMotionVectors step);
