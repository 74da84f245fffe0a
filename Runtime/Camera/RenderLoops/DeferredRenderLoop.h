// The deferred shading path: the opaque objects that have a deferred
// subshader draw their "DEFERRED" passes into the G-buffer (albedo,
// specular, normals and the light buffer, depth and stencil shared with the
// camera target); each visible light then adds its share into the light
// buffer as a full-screen pass of the deferred shading material, restricted
// by the stencil to lit geometry of the layers it affects; without HDR a
// final pass decodes the light buffer into the camera target.  Objects the
// G-buffer cannot hold are handed back to be drawn forward.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ObjectLightingState.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class BatchRenderer;
class Camera;
class GfxDevice;
class ShaderKeywordSet;
struct RenderNode;
class Material;
struct CullResults;
struct ShadowMapCache;
struct VisibleLight;
struct SharedLightData;
struct VisibleLights;
class RenderTexture;
struct ProxyVolumeRecord;

// The camera events that frame the deferred paths' steps.
enum DeferredCameraEvent : int
{
    kEventBeforeGBuffer = 4,
    kEventAfterGBuffer = 5,
    kEventBeforeLighting = 6,
    kEventAfterLighting = 7,
    kEventBeforeFinalPass = 8,
    kEventAfterFinalPass = 9,
};

// Stencil bits of the G-buffer and the light pass.
enum DeferredStencilBits : uint32_t
{
    kDeferredStencilGeometry = 128,
    kDeferredStencilNotLightmapped = 64,
    kDeferredStencilVolume = 16,
};

// Layers drawn into the G-buffer and skipped by some light get their own
// stencil bit: the first four such layers bits 3, 2, 1 and 0; later ones
// none (-1), still counted.
struct DeferredLayerStencilMap
{
    uint32_t mask = 0;
    int8_t bits[32];
    int32_t count = 0;
};
DeferredLayerStencilMap BuildDeferredLayerStencilMap(uint32_t mask);
// The stencil bits of the layers a light with the culling mask skips.
uint32_t LightMaskToStencilBits(uint32_t cullingMask, const int8_t bits[32]);
// The layers at least one of the lights skips (lights of mask 0 aside).
uint32_t CombinedLightLayerMask(const VisibleLight* lights, size_t count);
// The G-buffer stencil reference of an object.
uint32_t DeferredGBufferStencilRef(uint16_t lightmapIndex, int probeUsage, int layerBit, uint32_t globalBits);

// Where an opaque object draws.
enum DeferredSplit : int
{
    kDeferredSplitGBuffer = 0,
    kDeferredSplitForward = 1,         // no deferred subshader
    kDeferredSplitForwardSkipped = 2,  // drawn forward, skipped by the G-buffer
};
// mainLightMixed: the first visible light mixes baked lighting in mode 1;
// shadowMaskMode 2: a shadow mask is needed without a fifth target.
DeferredSplit ClassifyDeferredObject(int subShader, uint16_t lightmapIndex, int probeUsage, bool mainLightMixed, int shadowMaskMode);

// The G-buffer pass's chunks: consecutive ranges of max(minItems,
// count / jobs + 1) objects covering the list, at least one even when it is
// empty.
struct DeferredChunk
{
    uint32_t first = 0, end = 0;
};
std::vector<DeferredChunk> DeferredGBufferChunks(uint32_t count, int jobs, int minItems);

// The loop's list work, run as jobs while the main thread prepares the
// frame: the sort of the object list, then the split that sends what the
// G-buffer cannot hold to the forward left-overs (their skip byte's bit 0
// set when the G-buffer skips them) and maps the layers drawn into the
// G-buffer and skipped by some light to stencil bits.  The record and what
// it points to must outlive the split job; nothing may touch the lists
// before it is waited for.
struct DeferredListJobs
{
    const RenderLoopContext* context = nullptr;
    std::vector<RenderObjectData>* objects = nullptr;
    std::vector<uint8_t>* skip = nullptr;
    std::vector<RenderObjectData>* leftOver = nullptr;
    DeferredLayerStencilMap* layers = nullptr;
    bool coarse = true;          // front to back in buckets of the distance's top byte
    bool mainLightMixed = false;
    int shadowMaskMode = 0;
    uint32_t excludedLayers = 0;  // the layers some light skips
    JobWaitHandle sort, split;
};
// Schedules the sort and, after it, the split; the split's handle is the
// one to wait for (the sort's is cleared).
void ScheduleDeferredListJobs(DeferredListJobs& jobs);
// The coarse-distance order the camera asks of the deferred sort: its opaque
// sort mode 1, or mode 0 on a device that does not remove hidden surfaces
// itself.
bool DeferredCoarseSort(const RenderLoopContext& context);

// The camera's shadow fade terms: its light shadow data at full strength
// over the shadow distance (the culling's, else the quality settings').
void ComputeDeferredShadowFade(const RenderLoopContext& context, const CullResults& results, float out[4]);

// The shader record of a light probe proxy volume by its index among the
// manager's records; valid false (the record empty) for an index not among
// them.
ProbeVolumeRecord DeferredProbeVolumeRecord(const std::vector<ProxyVolumeRecord>& records, int index, bool& valid);
// A deferred object pass's light probe proxy volume: the defaults at the
// start, then each object's volume (its index among the manager's records,
// for probe usage 2 and 3) written when the volume or the usage changes.
struct DeferredProbeVolumeTracker
{
    ObjectProbeVolumeState state;
    int lastUsage = -1;
    void Begin(BuiltinValueStore& store);
    void Set(BuiltinValueStore& store, const RenderNode& node);
};

// 0 without shadow-mask lights; else 1 (a fifth G-buffer target holds the
// shadow mask) or 2 on a device that cannot draw into five targets at once.
int DeferredShadowMaskMode(bool shadowMaskLights, int maxRenderTargets);

// How one light is drawn.
struct DeferredLightDraw
{
    bool quad = false;         // full-screen quad rather than its volume
    bool prepass = false;      // stencil pre-pass marks the volume's pixels
    bool frontCulled = false;  // inside faces with depth greater
    uint32_t reference = 0, readMask = 0, writeMask = 0;
};
// nearFlags: low byte, the volume crosses the near plane; high byte, the far.
DeferredLightDraw ClassifyDeferredLight(int type, uint16_t nearFarFlags, int mixedLighting, uint32_t layerBits);
// A point light drawn as a volume uses the finer sphere above a quarter of
// the view's height.
bool DeferredLightUsesFineSphere(float screenHeight);
// (u, v) half-texel offsets of a shadow map.
void DeferredShadowOffsets(int width, int height, float out[4][4]);

// The receiver bounds both deferred paths fit shadow maps to: the union of
// the opaque list's shadow receivers within the shadow distance, grown by
// 0.01 on every side unless it stays empty.
MinMaxAABB DeferredShadowReceiverBounds(const RenderLoopContext& context, const std::vector<RenderObjectData>& opaque, float shadowDistance,
                                        std::vector<AABB>& boxes);
// Renders the shadowed lights' maps of a deferred frame into the cache,
// fitted to the deferred receiver bounds.
void PrepareDeferredShadowedLights(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache);

// Draws the opaque list through the G-buffer, the lights and the final
// pass; answers false, having drawn nothing, when the path cannot run (no
// deferred shading material, no camera target): the caller draws forward.
// The objects left for the forward loop are appended to leftOver.
bool DeferredShadingRenderLoop(RenderLoopContext& context, std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& leftOver,
                               CullResults& results);
// The opaque objects in the order both deferred paths draw them: static
// batches first, then front to back in coarse buckets (unless the camera
// asks otherwise), lightmaps and materials together.
// The objects a deferred path draws forward, put into its depth copy when
// the camera's depth texture or the main light's shadows read it.
void DrawForwardObjectsIntoDepthCopy(RenderLoopContext& context, RenderTexture* depthCopy, const std::vector<RenderObjectData>& forward,
                                     const VisibleLights* lights);
void SortDeferredObjects(const RenderLoopContext& context, std::vector<RenderObjectData>& objects);

// How a light pass finds each pixel's surface: the material learns the
// depth terms and the camera's view-projection; the rays to the far plane at
// the quad's corners and the camera's projection for the volumes.
struct DeferredLightMapping
{
    float rays[4][3] = {};
    Matrix4x4f cameraProjection;
};
DeferredLightMapping SetupDeferredLightMapping(GfxDevice& device, Material& material, const Camera& camera, const RenderLoopContext& context);
struct DeferredLightPassOptions
{
    int pass = -1;  // the material's pass; -1: pass 0 with the deferred shading blend of the camera's HDR
    void (*beforeFirstLight)(void* userData) = nullptr;  // binds the light buffer once a light is drawn
    void* userData = nullptr;
};
// Draws each visible light into the bound light buffer, under the full-screen
// orthographic matrices: a quad or its volume (with the stencil pre-pass),
// kept by the stencil to the lit geometry of the layers it reaches.
void RenderDeferredLights(GfxDevice& device, Material& material, const RenderLoopContext& context, const DeferredLayerStencilMap& layers,
                          bool hdr, const DeferredLightMapping& mapping, const DeferredLightPassOptions& options);

// A quad over the unit square (under the full-screen orthographic
// matrices) whose corners carry their texture coordinate and their ray to
// the far plane.
void DrawDeferredQuad(GfxDevice& device, const float rays[4][3]);
// The stencil pre-pass of a volume: colour off, both faces, depth-failing
// faces flip the volume bit of the pixels whose stencil holds the
// reference; answers the stencil material's channels (-1 without it).
struct PassApplyContext;
int BeginLightStencilPrepass(GfxDevice& device, PassApplyContext& passContext, uint32_t layerBits, uint32_t referenceBits);
void EndLightStencilPrepass(GfxDevice& device);

// Finds the light volume meshes among the built-in resources ("icosahedron",
// "icosphere" and "pyramid"); lights whose mesh is missing are drawn as
// quads over their screen rectangles.
void LoadLightVolumeMeshes();
// The built-in vector slots the deferred paths' object passes write.
struct DeferredObjectSlots
{
    int worldTransformParams = -1, lightmapST = -1, dynamicLightmapST = -1;
    int sh[7] = {-1, -1, -1, -1, -1, -1, -1};
    DeferredObjectSlots();
};
const DeferredObjectSlots& GetDeferredObjectSlots();
// An object's ambient light: the spherical harmonics its forward base pass
// would take, and their probe mode.
struct DeferredObjectAmbient
{
    float sh[7][4] = {};
    int32_t probeMode = 0;
};
DeferredObjectAmbient ComputeDeferredObjectAmbient(const RenderLoopContext& context, uint32_t nodeIndex, std::vector<uint8_t>& blocks);
// Writes it for the object's pass with its lightmap transforms (identity
// without a lightmap) and lightmap textures.
void WriteDeferredObjectAmbient(GfxDevice& device, BatchRenderer& batch, const RenderNode& node, const DeferredObjectAmbient& ambient,
                                ShaderKeywordSet& keywords);
// An object pass's own set-up: its LOD-fade keyword and the sign of its
// transform's handedness.
void WriteDeferredObjectTransform(BatchRenderer& batch, const RenderNode& node, ShaderKeywordSet& keywords);

// The material of the graphics settings' built-in shader of that kind,
// made once and cached by instance ID; null when the setting is off or its
// shader is missing.
Material* DeferredBuiltinMaterial(int setting, int32_t& cachedID);
void DestroyDeferredBuiltinMaterial(int32_t& cachedID);
// Destroys the deferred shading material made from the graphics settings
// (at shutdown it goes with the other objects).
void CleanupDeferredShading();
