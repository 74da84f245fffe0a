// What one camera's culling produces, and the reference-counted block the
// render loops read after the results are gone.  Jobs write the visible
// lists while the main thread continues; the results wait for every job
// that writes into them before they free anything.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RendererPrepareContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class Shader;
struct SharedRenderSceneData;
struct CullResults;
struct VisibleLights;
struct PerObjectLightLists;
struct ShadowCullData;
struct ShadowCasterCullingState;
struct RenderLoopContext;

// The light stage lives above the camera library; it installs these when
// it is linked in.  Null members: no lights are culled.
struct LightCullingHooks
{
    void (*cullLights)(CullResults& results) = nullptr;
    void (*releaseResults)(CullResults& results) = nullptr;
    // Copies the lights into the block and schedules its per-node lists.
    void (*sharedDataCreated)(CullResults& results, SharedRenderSceneData& data) = nullptr;
    void (*releaseSharedData)(SharedRenderSceneData& data) = nullptr;
    // Fills the results' shadow quantities from the camera's parameters.
    void (*setupShadowCullData)(const CameraCullingParameters& camera, CullResults& results) = nullptr;
    // Draws the shadowed lights' maps into the camera's cache before the
    // loop draws, and forgets the cache once the loop is done.
    void (*renderShadowMaps)(RenderLoopContext& context, CullResults& results, void* shadowCache) = nullptr;
    void (*finishShadowMaps)() = nullptr;
};
LightCullingHooks& GetLightCullingHooks();

struct FrameReflectionProbes;
// The reflection-probe stage lives above the camera library too; null
// members: no probes are culled and renderers keep the default reflection.
struct ReflectionProbeCullingHooks
{
    void (*cullProbes)(CullResults& results) = nullptr;
    void (*releaseResults)(CullResults& results) = nullptr;
    // Moves the frame's probes into the block with their per-node lists.
    void (*sharedDataCreated)(CullResults& results, SharedRenderSceneData& data) = nullptr;
    void (*releaseSharedData)(SharedRenderSceneData& data) = nullptr;
};
ReflectionProbeCullingHooks& GetReflectionProbeCullingHooks();

// The record visibility and per-type prepare callbacks receive.
typedef RendererPrepareContext CameraCullingInfo;

// A node group's own filter, run after each culled range.
typedef CullingRangeCallback SceneRangeCullCallback;

struct SceneNodeGroup
{
    SceneNodeSource source;  // no nodes: nothing is scheduled for the group
    SceneRangeCullCallback callback = nullptr;
    void* userData = nullptr;
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Jobs writing into the results.
    JobWaitHandle occlusionJob;
    JobWaitHandle sceneCullingJob;  // all six groups
    JobWaitHandle visibilityCollectionJob;
    JobWaitHandle lightCullingJob;
    JobWaitHandle lightVisibilityJob;
    JobWaitHandle shadowCasterJob;
    JobWaitHandle probeCullingJob;
    JobWaitHandle probeCombineJob;

    // One visible list per node group (capacity = the group's node count).
    IndexList visible[kSceneListCount];
    SceneNodeGroup groups[kSceneListCount];

    // Visible renderers whose game objects receive "OnWillRenderObject".
    dynamic_array<BaseRenderer*> willRenderObject;
    // Per renderer type, visible renderers of types with visibility callbacks.
    dynamic_array<BaseRenderer*> visibilityCallbackRenderers[kRendererVisibilityListCount];

    // Light and probe counts (the light and probe stages fill them).
    uint32_t visibleLightCount = 0;
    uint32_t shadowedLightCount = 0;
    uint32_t visibleProbeCount = 0;

    // The parameters the stages read: the results' own, set by the camera,
    // unless a caller points elsewhere.
    CullingParameters cullingParameters;
    const CullingParameters* parameters = &cullingParameters;
    dynamic_array<LODVisibilityData> lodData;
    // This cull's LOD masks and fades, which lodData points into.
    dynamic_array<uint8_t> lodMaskCopy;
    dynamic_array<float> lodFadeCopy;
    dynamic_array<RenderNodeProvider*> providers;
    // Room for the LOD data of small scenes in the results themselves: a
    // camera's cull then allocates nothing for it (larger ones grow out).
    static constexpr int kInlineLODManagers = 4;
    static constexpr int kInlineLODGroups = 64;
    LODVisibilityData lodDataInline[kInlineLODManagers];
    uint8_t lodMaskInline[kInlineLODGroups];
    float lodFadeInline[kInlineLODGroups];

    uint8_t shadowsDisabledByQuality = 0;
    uint8_t cullShadowCasters = 0;
    uint8_t cullLights = 0;
    uint8_t cullReflectionProbes = 0;
    uint8_t stereo = 0;
    uint8_t computePerObjectLights = 1;
    uint8_t secondOption = 1;
    int32_t perObjectRenderPath = 0;
    int32_t renderingPath = 1;  // 0 vertex-lit, 1 forward, 2 light pre-pass, 3 deferred
    bool culled = false;        // culling ran to its end
    // The view the light stage reads besides the parameters.
    Vector3f viewPosition{0, 0, 0};
    Vector3f viewDirection{0, 0, 1};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 0.0f;
    // The camera's world-to-camera and projection matrices, refreshed by
    // its render before the render nodes are made (viewSet 0: unknown).
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    uint8_t viewSet = 0;
    // The camera's velocity as its render began (world units a second).
    Vector3f velocity{0, 0, 0};

    // The camera whose own transient list is culled as group
    // kSceneListExternal0 (0: none).  Draws added to that list after culling
    // may move its arrays, so render-node preparation reads them afresh.
    int32_t cameraIntermediateListID = 0;
    // A replacement-shader render: the shader every object draws with and
    // the interned tag that picks its subshader (null: the objects' own).
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;

    SharedRenderSceneData* sharedData = nullptr;
    // The visible lights, owned by the light stage.
    VisibleLights* visibleLights = nullptr;
    // The camera's shadow quantities (owned, set when shadow casters are
    // culled) and the light stage's per-light caster lists.
    ShadowCullData* shadowCullData = nullptr;
    ShadowCasterCullingState* shadowCasters = nullptr;
    // The frame's probe data and visible probes, owned by the probe stage.
    FrameReflectionProbes* frameProbes = nullptr;

    // Sizes the visible lists for the groups (TempJobAlloc, 16-byte aligned).
    void AllocateVisibleLists();
    // The visible lists and node sources render-node preparation reads.
    void GetVisibleNodeLists(VisibleNodeList* lists, SceneNodeSource* sources) const;
};

void AllocateIndexList(IndexList& list, int32_t capacity);
void FreeIndexList(IndexList& list);

// The render data of one camera's frame, counted: the render loops keep it
// alive, possibly on other threads, after the results are destroyed.
struct SharedRenderSceneData
{
    explicit SharedRenderSceneData(MemLabelId label);
    ~SharedRenderSceneData();

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that brings the count to 0 destroys the block.
    void Release();

    MemLabelId label;
    std::atomic<int32_t> refCount{1};
    RenderNodeQueue nodes;
    RenderNodeQueue secondNodes;
    uint32_t visibleLightCount = 0;
    uint32_t visibleProbeCount = 0;
    // A copy of the visible lights and the per-node light lists (the light
    // stage's; null without it or with per-object lights off).
    VisibleLights* visibleLights = nullptr;
    PerObjectLightLists* perObjectLights = nullptr;
    // The probe stage's frame probes with their per-node lists.
    FrameReflectionProbes* frameProbes = nullptr;
};

// The results' visible lists and node providers into a queue; true when
// nodes were produced.  Cameras use kPrepareForCamera.
bool PrepareRenderNodesForCulling(CullResults& results, uint32_t flags, RenderNodeQueue& queue);
// The block, created on first request with the camera's render nodes.
SharedRenderSceneData* GetSharedRenderSceneData(CullResults& results);
