/*
 * Renders a camera's opaque objects by the deferred path: the G-buffer first, then reflections and
 * lights in screen space, then, without HDR, a pass that decodes the light buffer into the camera
 * target. A sort job and a split job prepare the object list while the calling thread sets up the
 * frame; the split moves what the G-buffer does not take to the caller's left-over list. The
 * stencil links the stages: objects draw with a reference that records geometry, missing lightmaps
 * and layers, and lights test against it. Quads, volume marking and built-in materials are shared
 * with the reflections.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/DepthTextureRules.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/ForwardReflectionProbeHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/BuiltinShaderMaterial.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr MemLabelId kDeferredLoopLabel{2};
constexpr int kDeferredShadingSetting = 0;
constexpr int kDeferredLightMode = 10;
constexpr int kDeferredPathSubShader = 4;
// With one job and a minimum of 128 objects, DeferredGBufferChunks makes a single chunk whatever
// the count, as the larger of count + 1 and 128 is its size.
constexpr int kDeferredAsyncJobs = 1;
constexpr int kDeferredMinAsyncItems = 128;

int32_t s_DeferredMaterialID = 0;
void ForgetDeferredMaterial(void*)
{
    s_DeferredMaterialID = 0;
}

Material* DeferredShadingMaterial()
{
    return DeferredBuiltinMaterial(kDeferredShadingSetting, s_DeferredMaterialID);
}

// The operation runs on pass, stencil fail and depth fail alike, so a volume drawn after a
// pre-pass clears its mark also on the pixels it does not light.
GfxStencilState StencilEqual(uint32_t readMask, uint32_t writeMask, uint8_t op)
{
    GfxStencilState s;
    s.enabled = true;
    s.readMask = static_cast<uint8_t>(readMask);
    s.writeMask = static_cast<uint8_t>(writeMask);
    s.frontCompare = s.backCompare = 3;
    s.frontPass = s.backPass = op;
    s.frontFail = s.backFail = op;
    s.frontDepthFail = s.backDepthFail = op;
    return s;
}

const RenderNode& NodeOf(const RenderLoopContext& context, const RenderObjectData& o)
{
    return context.nodes->nodes[o.nodeIndex];
}

SharedMaterialData* MaterialOf(const RenderNode& node, const RenderObjectData& o)
{
    const uint32_t index = o.MaterialIndex();
    return node.materials != nullptr && static_cast<int32_t>(index) < node.materialCount ? node.materials[index].sharedMaterial : nullptr;
}

// An index already chosen for the object wins; otherwise the parsed shader's entry for the
// deferred path is used. ClassifyDeferredObject turns an answer of -1 into forward rendering.
int DeferredSubShaderOf(const RenderObjectData& o)
{
    if (o.subShaderIndex != -1)
        return o.subShaderIndex;
    const ParsedShader* parsed = o.shader != nullptr ? o.shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->pathSubShaders[kDeferredPathSubShader] : -1;
}

int ProbeUsageOf(const RenderNode& node)
{
    // Bits 15 to 17 of the flags: 0x10000 gives 2. Values from 2 up are treated like a lightmap in
    // the stencil reference and in the split.
    return static_cast<int>((node.flags >> 15) & 7u);
}

// 1 for a mixed light whose baked part already lights the lightmapped
// objects (they must not get its realtime light again).
int MixedLightingOf(const VisibleLight& light)
{
    return light.lightData != nullptr ? GetLightmapMixingKind(*light.lightData) : 0;
}

struct DeferredSortContext
{
    const RenderLoopContext* context = nullptr;
    bool coarse = true;
};

// Static batches first in their order, then front to back in coarse
// buckets, lightmaps and materials together.
bool DeferredObjectLess(const DeferredSortContext& c, const RenderObjectData& a, const RenderObjectData& b)
{
    const RenderNode& na = NodeOf(*c.context, a);
    const RenderNode& nb = NodeOf(*c.context, b);
    if (a.sortingLayerValue != b.sortingLayerValue)
        return a.sortingLayerValue < b.sortingLayerValue;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    const bool sa = na.staticBatchSubMeshCount != 0, sb = nb.staticBatchSubMeshCount != 0;
    if (sa && sb)
    {
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        if (na.staticBatchId != nb.staticBatchId)
            return na.staticBatchId < nb.staticBatchId;
        return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh;
    }
    if (sa != sb)
        return sa;
    if (c.coarse)
    {
        // Buckets come from the top byte of the float, the sign and the upper seven exponent bits,
        // so one bucket spans a factor of four: 2.0 and 7.9 share 0x40, while 8.0 starts 0x41.
        // Negative values go by magnitude here, -2 before -8, the same way the last comparison of
        // this function orders them.
        uint32_t da, db;
        std::memcpy(&da, &a.sortDistance, 4);
        std::memcpy(&db, &b.sortDistance, 4);
        if ((da >> 24) != (db >> 24))
            return (da >> 24) < (db >> 24);
    }
    // Static index in the low half, dynamic in the high half: 3 and 0xFFFF make 0xFFFF0003. Two
    // objects share this key exactly when both of their lightmap indices match.
    const uint32_t la = static_cast<uint32_t>(na.lightmapIndex) | static_cast<uint32_t>(na.lightmapIndexDynamic) << 16;
    const uint32_t lb = static_cast<uint32_t>(nb.lightmapIndex) | static_cast<uint32_t>(nb.lightmapIndexDynamic) << 16;
    if (la != lb)
        return la < lb;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    if (a.instancingKey != b.instancingKey)
        return a.instancingKey > b.instancingKey;
    return a.sortDistance > b.sortDistance;
}

struct DeferredKeywords
{
    ShaderKeyword lodFade = CreateShaderKeyword("LOD_FADE_CROSSFADE");
    ShaderKeyword instancing = CreateShaderKeyword("INSTANCING_ON");
    ShaderKeyword procedural = CreateShaderKeyword("PROCEDURAL_INSTANCING_ON");
    ShaderKeyword lightProbeSH = CreateShaderKeyword("LIGHTPROBE_SH");
    ShaderKeyword lightTypes[5] = {CreateShaderKeyword("SPOT"), CreateShaderKeyword("DIRECTIONAL"), CreateShaderKeyword("POINT"),
                                   CreateShaderKeyword("DIRECTIONAL_COOKIE"), CreateShaderKeyword("POINT_COOKIE")};
    ShaderKeyword shadows[6] = {CreateShaderKeyword("SHADOWS_DEPTH"), CreateShaderKeyword("SHADOWS_SCREEN"), CreateShaderKeyword("SHADOWS_CUBE"),
                                CreateShaderKeyword("SHADOWS_SOFT"), CreateShaderKeyword("SHADOWS_SPLIT_SPHERES"),
                                CreateShaderKeyword("SHADOWS_SINGLE_CASCADE")};
};
// Built at the first call and shared afterwards. C++ sets up a function's static once even when
// several threads arrive together, so chunks may call this as device commands.
const DeferredKeywords& Keywords()
{
    static const DeferredKeywords k;
    return k;
}


// The G-buffer pass over the objects the split left in it, as the
// device's asynchronous command.
struct DeferredGBufferLoop
{
    // The chunks share this and read it as const. The list jobs fill objects, skip and layers, so
    // no chunk may start before the split is done.
    RenderLoopContext* context = nullptr;
    std::vector<RenderObjectData> objects;
    std::vector<uint8_t> skip;
    DeferredLayerStencilMap layers;
    bool dynamicBatching = true;
    // With deferred reflections the probes are composited in screen space
    // afterwards: the objects carry none of their own.
    bool reflections = false;
};

// Both probe slots of an object drawn under deferred reflections: the black
// cube, decoded as an unencoded texture.
ReflectionProbePair DeferredReflectionsObjectProbes()
{
    ReflectionProbePair pair;
    const DecodeValues plain = GetTextureDecodeValues(0, false);
    Texture* black = GetBlackCubeTexture();
    for (ReflectionProbeSlot& slot : pair.probe)
    {
        slot.textureID = black != nullptr ? static_cast<int32_t>(black->GetTextureID(false)) : 0;
        std::copy(plain.v, plain.v + 4, slot.hdr);
    }
    return pair;
}

// One chunk's work: a range of objects and a pass context of its own, because the chunk switches
// keywords in it from object to object. It holds a reference on the loop context, taken when the
// command is made.
struct DeferredGBufferScratch : public GfxDeviceAsyncCommand
{
    ~DeferredGBufferScratch() override = default;
    void OnComplete() override
    {
        // Gives back the reference from AddRef; with the pointer nulled afterwards, a second call
        // releases nothing.
        if (context != nullptr)
            context->Release();
        context = nullptr;
    }
    PassApplyContext passContext;
    RenderLoopContext* context = nullptr;
    const DeviceStencilState* stencil = nullptr;
    uint32_t first = 0, end = 0;
};

// Draws the objects from first up to, but not including, end. For a matching pass it flushes,
// writes the object's probes, transform, ambient and occlusion, applies the pass, sets the stencil
// reference and adds the object, in that order. Keywords live on in passContext between objects,
// so the writers must switch them off as well as on.
void RenderGBufferChunk(GfxDevice* device, GfxDeviceAsyncCommand* command, void* userData)
{
    const DeferredGBufferLoop& loop = *static_cast<const DeferredGBufferLoop*>(userData);
    DeferredGBufferScratch& scratch = *static_cast<DeferredGBufferScratch*>(command);
    const RenderNodeQueue& queue = *loop.context->nodes;
    const DeferredKeywords& k = Keywords();
    PassApplyContext& passContext = scratch.passContext;
    BatchRenderer batch(queue, loop.dynamicBatching, 0, false);
    batch.BeginLODFade();
    std::vector<uint8_t> blocks;
    const ShaderTagID deferredTag = PassTypeTagIDs[kDeferredLightMode];
    const int globalBits = device->GetGlobalStencilBits();
    const ForwardReflectionProbeHooks& probeHooks = GetForwardReflectionProbeHooks();
    const bool objectProbes = !loop.reflections && probeHooks.choose != nullptr && probeHooks.write != nullptr;
    if (loop.reflections && probeHooks.write != nullptr)
        probeHooks.write(*device, DeferredReflectionsObjectProbes());
    ReflectionProbePair lastProbes, nodeProbes;
    bool probesWritten = false;
    // Each object's proxy volume (written when its volume or probe usage
    // changes) and its probes' shadow-mask occlusion start from the
    // defaults.
    BuiltinValueStore& builtins = device->GetBuiltinValues();
    DeferredProbeVolumeTracker volume;
    volume.Begin(builtins);
    static const int occlusionSlot = [] {
        int slot = -1;
        FindBuiltinVector("zeruz_ProbesOcclusion", &slot);
        return slot;
    }();
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        if ((loop.skip[i] & 1u) != 0)
            continue;
        const RenderObjectData& o = loop.objects[i];
        const RenderNode& node = queue.nodes[o.nodeIndex];
        SharedMaterialData* material = MaterialOf(node, o);
        const ParsedShader* parsed = o.shader != nullptr ? o.shader->GetParsedShader() : nullptr;
        const int subShader = DeferredSubShaderOf(o);
        if (material == nullptr || parsed == nullptr || subShader < 0 || static_cast<size_t>(subShader) >= parsed->subShaders.size())
            continue;
        const DeferredObjectAmbient ambient = ComputeDeferredObjectAmbient(*loop.context, o.nodeIndex, blocks);
        const uint32_t reference =
            DeferredGBufferStencilRef(node.lightmapIndex, ProbeUsageOf(node), loop.layers.bits[node.layer & 31], static_cast<uint32_t>(globalBits));
        const ParsedSubShader& sub = *parsed->subShaders[static_cast<size_t>(subShader)];
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            ParsedPass* pass = sub.passes[p];
            if (pass == nullptr || pass->lightMode != kDeferredLightMode)
                continue;
            if (std::find(material->disabledPasses.begin(), material->disabledPasses.end(), deferredTag) != material->disabledPasses.end())
                continue;
            // Each object sets up its own pass: its ambient and stencil
            // reference are its own.
            batch.Flush(0);
            // The hook writes straight to the device without the batch's knowledge, so this has to
            // follow the flush: an object still pending would otherwise be drawn with the next
            // one's probes.
            if (objectProbes)
            {
                probeHooks.choose(*loop.context, o.nodeIndex, nodeProbes);
                // The pair is compared byte by byte and sent again on a change; probesWritten
                // covers the first object, when lastProbes holds nothing that was given to the
                // device.
                if (!probesWritten || std::memcmp(&nodeProbes, &lastProbes, sizeof(nodeProbes)) != 0)
                {
                    probeHooks.write(*device, nodeProbes);
                    lastProbes = nodeProbes;
                    probesWritten = true;
                }
            }
            // This and the ambient write come before SetupPass because they switch keywords in
            // passContext, which the pass is then set up with.
            WriteDeferredObjectTransform(batch, node, passContext.keywords);
            WriteDeferredObjectAmbient(*device, batch, node, ambient, passContext.keywords);
            volume.Set(builtins, node);
            float occlusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (lighting.probesOcclusion != nullptr)
                lighting.probesOcclusion(node, occlusion);
            if (occlusionSlot >= 0)
                batch.WriteBuiltinVector(occlusionSlot, occlusion, kBatchBreakProbeOcclusion);
            // A negative pass state means the pass could not be applied; the object is left out
            // instead of being drawn with whatever was set before.
            if (batch.SetupPass(passContext, *material, o.shader, subShader, *pass, static_cast<int>(p), node.batchFlags, false, false, nullptr) < 0)
                continue;
            // Set after SetupPass, so that this state is the one in force at the draw, with the
            // reference worked out for this object.
            device->SetStencilState(scratch.stencil, static_cast<int>(reference));
            batch.Add(o.nodeIndex, o.subMeshIndex);
        }
    }
    // The last object may still be pending and is drawn by this call, so the keywords and the face
    // flip are reset after it, not before.
    batch.End();
    passContext.keywords.Disable(k.instancing);
    passContext.keywords.Disable(k.procedural);
    device->SetFrontFaceFlip(false);
}
} // namespace

ZERUZ_STATIC_INITIALIZER(s_DeferredMaterialRecord, nullptr, ForgetDeferredMaterial, 0, nullptr);

// Hands the stencil bits 3, 2, 1 and 0 to the first four layers of the mask, lowest layer first.
// Layers 1, 2 and 5 get bits 3, 2 and 1. Layers outside the mask hold -1, and so do a fifth layer
// in it and those after. count goes on counting, so a value above 4 tells that the bits ran out.
DeferredLayerStencilMap BuildDeferredLayerStencilMap(uint32_t mask)
{
    DeferredLayerStencilMap map;
    map.mask = mask;
    for (int layer = 0; layer < 32; ++layer)
    {
        map.bits[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (map.count < 4)
            map.bits[layer] = static_cast<int8_t>(3 - map.count);
        ++map.count;
    }
    return map;
}

// Gives the stencil bits of the layers a light does not reach. With layer 2 on stencil bit 3, a
// mask of 0xFFFFFFFB gives 8. The light reads these bits without having them in its reference, so
// pixels of those layers fail the equality test. A layer without a bit adds nothing.
uint32_t LightMaskToStencilBits(uint32_t cullingMask, const int8_t bits[32])
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t out = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && bits[layer] >= 0)
            out |= 1u << bits[layer];
    return out;
}

// Gives the layers that at least one light leaves out. Masks 0xFFFFFFFF and 0xFFFFFFFB combine to
// 0xFFFFFFFB, whose complement 4 names layer 2. A light with an empty mask is ignored, or it would
// put all 32 layers on the list; with no other light the answer is 0.
uint32_t CombinedLightLayerMask(const VisibleLight* lights, size_t count)
{
    uint32_t m = 0xFFFFFFFFu;
    bool any = false;
    for (size_t i = 0; i < count; ++i)
        if (lights[i].cullingMask != 0)
        {
            m &= lights[i].cullingMask;
            any = true;
        }
    return any ? ~m : 0u;
}

// Cuts the list into half-open ranges. A count of 1000 with 4 jobs and a minimum of 128 gives 251
// per chunk: 0-251, 251-502, 502-753 and 753-1000. The minimum and the job count are raised to at
// least 1, so neither an empty step nor a division by zero can occur.
std::vector<DeferredChunk> DeferredGBufferChunks(uint32_t count, int jobs, int minItems)
{
    const uint32_t perChunk = std::max<uint32_t>(static_cast<uint32_t>(std::max(minItems, 1)), count / static_cast<uint32_t>(std::max(jobs, 1)) + 1);
    std::vector<DeferredChunk> chunks;
    uint32_t first = 0;
    // The body runs before the test, so an empty list still yields one chunk, from 0 to 0.
    do
    {
        const uint32_t end = std::min(count, first + perChunk);
        chunks.push_back(DeferredChunk{first, end});
        first = end;
    } while (first < count);
    return chunks;
}

// Mode 1 makes the caller ask for a shadow-mask target along with the others. With fewer than five
// targets mode 2 is chosen, and ClassifyDeferredObject then sends lightmapped objects to the
// forward path instead.
int DeferredShadowMaskMode(bool shadowMaskLights, int maxRenderTargets)
{
    if (!shadowMaskLights)
        return 0;
    return maxRenderTargets < 5 ? 2 : 1;
}

// The not-lightmapped bit needs both an index of 0xFFFE or more and a probe usage below 2. Lights
// with mixed lighting 1 require this bit and so pass over the other surfaces. A layer bit of -1
// adds nothing.
uint32_t DeferredGBufferStencilRef(uint16_t lightmapIndex, int probeUsage, int layerBit, uint32_t globalBits)
{
    uint32_t reference = kDeferredStencilGeometry;
    if (lightmapIndex >= 0xFFFE && probeUsage < 2)
        reference |= kDeferredStencilNotLightmapped;
    if (layerBit >= 0 && layerBit < 4)
        reference |= 1u << layerBit;
    return reference | globalBits;
}

// The order of the tests decides the answer. A missing deferred sub-shader comes first. Then,
// under a mixed main light, objects with an index up to 0xFFFD or a probe usage from 2 leave for
// the forward path. In shadow-mask mode 2 index 0xFFFE leaves as well, and 0xFFFF alone stays.
DeferredSplit ClassifyDeferredObject(int subShader, uint16_t lightmapIndex, int probeUsage, bool mainLightMixed, int shadowMaskMode)
{
    if (subShader == -1)
        return kDeferredSplitForward;
    if (mainLightMixed && (lightmapIndex <= 0xFFFD || probeUsage >= 2))
        return kDeferredSplitForwardSkipped;
    if (shadowMaskMode == 2 && lightmapIndex != 0xFFFF)
        return kDeferredSplitForwardSkipped;
    return kDeferredSplitGBuffer;
}

// Turns a light's type and plane crossings into a way of drawing. The low byte of nearFarFlags is
// near, the high byte far. For a local light 0x0001 draws inside faces, 0x0100 draws outside faces
// without a pre-pass, 0x0101 becomes a quad, and 0 takes the pre-pass if the light is not mixed.
DeferredLightDraw ClassifyDeferredLight(int type, uint16_t nearFarFlags, int mixedLighting, uint32_t layerBits)
{
    DeferredLightDraw d;
    const bool nearSet = (nearFarFlags & 0xFFu) != 0, farSet = (nearFarFlags >> 8) != 0;
    const bool local = type == kLightSpot || type == kLightPoint;
    d.quad = type == kLightDirectional || (nearSet && farSet);
    d.prepass = local && !nearSet && !farSet && mixedLighting == 0;
    d.frontCulled = !d.quad && local && nearSet && !farSet;
    // The equality test compares the bits in readMask. Layer bits are in the mask but not in the
    // reference, so a pixel of an excluded layer fails; mixed lighting 1 also asks for the
    // not-lightmapped bit.
    d.reference = mixedLighting == 1 ? kDeferredStencilGeometry | kDeferredStencilNotLightmapped : kDeferredStencilGeometry;
    d.readMask = layerBits | d.reference;
    d.writeMask = 255;
    if (d.prepass)
    {
        // After the pre-pass the draw also requires the volume bit and can write no other, which
        // protects the geometry and layer bits when the mark is cleared.
        d.reference |= kDeferredStencilVolume;
        d.readMask |= kDeferredStencilVolume;
        d.writeMask = kDeferredStencilVolume;
    }
    return d;
}

bool DeferredLightUsesFineSphere(float screenHeight)
{
    // The comparison is strict: exactly 0.25 still takes the icosahedron, and a taller light gets
    // the finer icosphere.
    return screenHeight > 0.25f;
}

// Half a texel towards each of the four diagonals: a 1024 by 512 map gives 0.000488 and 0.000977.
// Both sizes must be above zero, as they are divided by.
void DeferredShadowOffsets(int width, int height, float out[4][4])
{
    const float u = 0.5f / static_cast<float>(width), v = 0.5f / static_cast<float>(height);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        out[i][0] = signs[i][0] * u;
        out[i][1] = signs[i][1] * v;
        out[i][2] = out[i][3] = 0.0f;
    }
}

namespace
{
// A quad over the unit square under the full-screen orthographic
// projection; each corner carries its texture coordinate and its ray to the
// far plane in camera space.
// Quads and volumes find their pixel's G-buffer coordinate and ray alike:
// a volume's point through the camera's own view-projection (the device's
// render-texture flip left out, as the quad's corners are), and the ray
// across the quad's corners (a plane's points are affine in the screen).
void SetDeferredScreenMapping(Material& material, const Matrix4x4f& cameraViewProjection, const float rays[4][3])
{
    static const char* const kRows[4] = {"_LightCameraVP0", "_LightCameraVP1", "_LightCameraVP2", "_LightCameraVP3"};
    for (int r = 0; r < 4; ++r)
        material.SetVector(FastPropertyName(kRows[r]), ShaderVector4f{cameraViewProjection.Get(r, 0), cameraViewProjection.Get(r, 1),
                                                                      cameraViewProjection.Get(r, 2), cameraViewProjection.Get(r, 3)});
    // A pixel at (u, v) has the ray _LightRay0 + u * _LightRayU + v * _LightRayV. Corners 0, 1 and
    // 3 lie at (0, 0), (1, 0) and (0, 1); corner 2 follows from them and is not sent.
    material.SetVector(FastPropertyName("_LightRay0"), ShaderVector4f{rays[0][0], rays[0][1], rays[0][2], 0.0f});
    material.SetVector(FastPropertyName("_LightRayU"),
                       ShaderVector4f{rays[1][0] - rays[0][0], rays[1][1] - rays[0][1], rays[1][2] - rays[0][2], 0.0f});
    material.SetVector(FastPropertyName("_LightRayV"),
                       ShaderVector4f{rays[3][0] - rays[0][0], rays[3][1] - rays[0][1], rays[3][2] - rays[0][2], 0.0f});
}

} // namespace

void DrawDeferredQuad(GfxDevice& device, const float rays[4][3])
{
    // The order has to match rays, since corner i carries ray i and SetDeferredScreenMapping takes
    // corners 1 and 3 as the u and v directions.
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kImmediateQuads);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateTexCoord(0, kCorners[i][0], kCorners[i][1], 0.0f);
        device.ImmediateTexCoord(1, rays[i][0], rays[i][1], rays[i][2]);
        device.ImmediateVertex(kCorners[i][0], kCorners[i][1], 0.1f);
    }
    device.ImmediateEnd();
}

namespace
{
void SetQuadStates(GfxDevice& device, const GfxStencilState& stencil, int reference)
{
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 8;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetStencilState(device.CreateStencilState(stencil), reference);
}

// The volume meshes, by their built-in names, cached by instance ID.
struct LightVolumeMesh
{
    const char* name;
    int32_t id;
};
// Indexed by LightVolumeKind, so the entries and the enum values must keep the same order. An ID
// of 0 means not loaded.
LightVolumeMesh s_VolumeMeshes[3] = {{"icosahedron.fbx", 0}, {"icosphere.fbx", 0}, {"pyramid.fbx", 0}};
enum LightVolumeKind
{
    kVolumeIcosahedron = 0,
    kVolumeIcosphere = 1,
    kVolumePyramid = 2,
};

// Looks up without loading, so LoadLightVolumeMeshes has to run first. Null when the mesh is
// missing or was destroyed, and the light is then drawn as a quad.
Mesh* LightVolume(int kind)
{
    LightVolumeMesh& v = s_VolumeMeshes[kind];
    return v.id != 0 ? dynamic_cast<Mesh*>(InstanceIDToObject(v.id)) : nullptr;
}

} // namespace

// Colour writes off, both faces, depth tested without writes: each volume
// face behind the geometry flips the volume bit, so the pixels whose
// geometry lies inside the volume keep it set.
int BeginLightStencilPrepass(GfxDevice& device, PassApplyContext& passContext, uint32_t layerBits, uint32_t referenceBits)
{
    // A closed convex volume explains the mark: geometry in front of both faces gets two flips and
    // ends clear, geometry between them gets one and ends set, and geometry behind both gets none.
    // This holds only when the bit starts clear and no camera plane cuts a face away.
    Material* stencilWrite = Material::GetStencilWriteMaterial();
    const int channels = stencilWrite != nullptr ? stencilWrite->SetPass(0, passContext, 0) : -1;
    // The states below are set even when the stencil shader is missing, so EndLightStencilPrepass
    // must follow in either case to bring colour writes back.
    GfxBlendState blend;
    for (GfxBlendTargetState& t : blend.rt)
        t.writeMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    GfxRasterState raster;
    raster.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 4;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.readMask = 255;
    stencil.writeMask = kDeferredStencilVolume;
    stencil.frontCompare = stencil.backCompare = layerBits != 0 ? 6 : 8;
    stencil.frontDepthFail = stencil.backDepthFail = 5;
    device.SetStencilState(device.CreateStencilState(stencil), static_cast<int>(layerBits | referenceBits));
    return channels;
}

// Callers run this before the SetPass of the light or probe, whose own blend would otherwise be
// replaced by the default one.
void EndLightStencilPrepass(GfxDevice& device)
{
    GfxBlendState blend;
    device.SetBlendState(device.CreateBlendState(blend));
}

namespace
{
// Where a local light's volume mesh lies: the sphere scaled by the range
// about the light, the pyramid along the light's axes opened to the cone.
Matrix4x4f LightVolumeMatrix(const SharedLightData& light)
{
    const float r = light.m_Range;
    Matrix4x4f m;
    if (light.m_Type == kLightSpot)
    {
        // The cone's radius at the range is range / cotangent: range 10 and cotangent 2 scale the
        // pyramid by 5, 5 and 10. A cotangent of 0 is taken as 1, which avoids a division by zero.
        m = light.m_LocalToWorld;
        const float s = light.m_SpotCotangent != 0.0f ? light.m_SpotCotangent : 1.0f;
        m.Scale(Vector3f(r / s, r / s, r));
    }
    else
    {
        m.SetTranslate(Vector3f(light.m_LocalToWorld.Get(0, 3), light.m_LocalToWorld.Get(1, 3), light.m_LocalToWorld.Get(2, 3)));
        m.Scale(Vector3f(r, r, r));
    }
    return m;
}

} // namespace

// Draws the visible lights one after the other into the bound light buffer. It expects the
// full-screen orthographic matrices to be loaded, as quads are drawn with them; a volume light
// loads the camera's and puts the orthographic ones back when done. Pass contexts are made per
// light, so keywords do not carry over.
void RenderDeferredLights(GfxDevice& device, Material& material, const RenderLoopContext& context, const DeferredLayerStencilMap& layers,
                          bool hdr, const DeferredLightMapping& mapping, const DeferredLightPassOptions& options)
{
    const SharedRenderSceneData* data = context.sharedData;
    if (data == nullptr || data->visibleLights == nullptr)
        return;
    LoadLightVolumeMeshes();
    const DeferredKeywords& k = Keywords();
    // A negative pass selects pass 0 together with the light-buffer blend. A caller that names a
    // pass also keeps the blend factors the material already has.
    const int lightPass = options.pass < 0 ? 0 : options.pass;
    if (options.pass < 0)
    {
        material.SetFloat(FastPropertyName("_SrcBlend"), hdr ? 1.0f : 2.0f);
        material.SetFloat(FastPropertyName("_DstBlend"), hdr ? 1.0f : 0.0f);
    }
    const float(&rays)[4][3] = mapping.rays;
    bool first = true;
    // The camera's pixel rectangle, or the viewport when it has none.
    int viewport[4];
    if (context.pixelRect[2] > 0.0f && context.pixelRect[3] > 0.0f)
        for (int i = 0; i < 4; ++i)
            viewport[i] = static_cast<int>(context.pixelRect[i]);
    else
    {
        const RectInt v = device.GetViewport();
        viewport[0] = v.x, viewport[1] = v.y, viewport[2] = v.width, viewport[3] = v.height;
    }
    for (const VisibleLight& light : data->visibleLights->lights)
    {
        if (light.lightData == nullptr || light.type > kLightPoint)
            continue;
        // The callback runs once at most, and not at all when the filter above lets no light
        // through, which is why it sits after it.
        if (first && options.beforeFirstLight != nullptr)
            options.beforeFirstLight(options.userData);
        first = false;
        PassApplyContext passContext = GetDefaultPassContext();
        // The default context may already have a light type or shadow keyword on, and two of one
        // group together could select a variant that does not fit the light.
        for (ShaderKeyword w : k.lightTypes)
            passContext.keywords.Disable(w);
        for (ShaderKeyword w : k.shadows)
            passContext.keywords.Disable(w);
        SetupForwardAddLight(device.GetBuiltinValues(), *light.lightData, passContext.keywords, ForwardLightTextures(), light.fade);
        // Its own cookie, not whichever one a forward pass bound last.
        BindDeferredLightCookie(*light.lightData);
        if (light.type == kLightDirectional)
            passContext.keywords.Enable(k.lightTypes[1]);
        // The light's map, or the main light's screen-space mask, drawn
        // before the loop.
        SetupForwardLightShadows(device, light.lightData, passContext.keywords);
        const uint16_t nearFar = static_cast<uint16_t>(light.intersectsNear | light.intersectsFar << 8);
        const int mixedLighting = MixedLightingOf(light);
        SetupDeferredLightFade(device, *light.lightData, mixedLighting);
        DeferredLightDraw draw = ClassifyDeferredLight(light.type, nearFar, mixedLighting, LightMaskToStencilBits(light.cullingMask, layers.bits));
        Mesh* volume = nullptr;
        if (!draw.quad)
            volume = LightVolume(light.type == kLightSpot               ? kVolumePyramid
                                 : DeferredLightUsesFineSphere(light.screenRects[0].height) ? kVolumeIcosphere
                                                                                      : kVolumeIcosahedron);
        // Classifying it as directional forces a quad and rules out the pre-pass, while light.type
        // stays local, so the scissor rectangle further down still applies.
        if (volume == nullptr && !draw.quad)
        {
            // Without its mesh the light is a quad over its rectangle.
            draw = ClassifyDeferredLight(kLightDirectional, nearFar, mixedLighting, LightMaskToStencilBits(light.cullingMask, layers.bits));
        }
        RenderSettingsWriteGlobalFloat("_LightAsQuad", draw.quad ? 1.0f : 0.0f);
        if (draw.quad)
        {
            if (material.SetPass(lightPass, passContext, 0) == -1)
                continue;
            // The stencil keeps the quad to the lit geometry of the layers
            // the light reaches.
            SetQuadStates(device, StencilEqual(draw.readMask, 0, 0), static_cast<int>(draw.reference));
            // Limits a local light's quad to its screen rectangle. The scissor is switched off
            // right after the draw, or it would cut the next light as well.
            if (light.type != kLightDirectional)
                SetLightScissorRect(light.screenRects, false, 0, viewport, device);
            DrawDeferredQuad(device, rays);
            device.DisableScissor();
            continue;
        }
        device.SetProjectionMatrix(mapping.cameraProjection);
        device.SetViewMatrix(context.worldToCamera);
        const Matrix4x4f matrix = LightVolumeMatrix(*light.lightData);
        if (draw.prepass)
        {
            const int channels = BeginLightStencilPrepass(device, passContext, draw.readMask & 15u,
                                                          kDeferredStencilGeometry | kDeferredStencilNotLightmapped);
            if (channels != -1)
                DrawMeshWithMatrix(static_cast<uint32_t>(channels), *volume, matrix, -1);
            EndLightStencilPrepass(device);
            // Without the stencil shader no pixel gets the volume bit: the
            // volume is drawn as one crossing no plane, its faces in front.
            if (channels == -1)
            {
                draw.prepass = false;
                draw.reference &= ~kDeferredStencilVolume;
                draw.readMask &= ~kDeferredStencilVolume;
                draw.writeMask = 255;
            }
        }
        // The pre-pass has applied the stencil shader's pass, so the light's own pass is set now,
        // and depth, cull and stencil states follow it.
        const int channels = material.SetPass(lightPass, passContext, 0);
        if (channels != -1)
        {
            // After a pre-pass the volume bit is cleared while the light is drawn, so the next
            // light's flips start from an empty bit.
            GfxStencilState stencil = StencilEqual(draw.readMask, draw.writeMask, draw.prepass ? 1 : 0);
            GfxDepthState depth;
            depth.depthWrite = false;
            // A volume holding the near plane has its outside faces cut away, so its inside faces
            // are drawn where they lie behind the geometry; otherwise the outside faces are drawn
            // in front of it.
            depth.depthFunc = draw.frontCulled ? 5 : 4;
            device.SetDepthState(device.CreateDepthState(depth));
            GfxRasterState raster;
            raster.cullMode = draw.frontCulled ? 1 : 2;
            device.SetRasterState(device.CreateRasterState(raster));
            device.SetStencilState(device.CreateStencilState(stencil), static_cast<int>(draw.reference));
            DrawMeshWithMatrix(static_cast<uint32_t>(channels), *volume, matrix, -1);
        }
        // The next light may be a quad, and a quad relies on these matrices.
        LoadFullScreenOrthoMatrices(device);
    }
}

// Gives the material what it needs to rebuild positions from stored depth, and returns the rays
// and the projection that quads and volumes are drawn with. The device projection is read as it is
// currently set, so the call belongs before the full-screen matrices are loaded.
DeferredLightMapping SetupDeferredLightMapping(GfxDevice& device, Material& material, const Camera& camera, const RenderLoopContext& context)
{
    DeferredLightMapping mapping;
    // Distance along each pixel's ray from the depth the device stored.
    const Matrix4x4f& deviceProjection = device.GetDeviceProjectionMatrix();
    // An orthographic projection has (0, 0, 0, 1) as its last row, while a perspective one has 0
    // in the corner.
    const bool orthographic = deviceProjection.Get(3, 3) == 1.0f && deviceProjection.Get(3, 2) == 0.0f;
    material.SetVector(FastPropertyName("_LightDepthParams"),
                       ShaderVector4f{deviceProjection.Get(2, 2), deviceProjection.Get(2, 3), camera.GetFar(), orthographic ? 1.0f : 0.0f});
    ComputeScreenSpaceShadowRays(camera.GetProjectionMatrix(), camera.GetFar(), mapping.rays);
    mapping.cameraProjection = camera.GetProjectionMatrix();
    Matrix4x4f cameraViewProjection = mapping.cameraProjection;
    cameraViewProjection *= context.worldToCamera;
    SetDeferredScreenMapping(material, cameraViewProjection, mapping.rays);
    return mapping;
}

void DeferredProbeVolumeTracker::Begin(BuiltinValueStore& store)
{
    state.Begin(store);
    // ProbeUsageOf gives 0 to 7, so -1 matches no object and the first Set after this writes in
    // any case.
    lastUsage = -1;
}

void DeferredProbeVolumeTracker::Set(BuiltinValueStore& store, const RenderNode& node)
{
    const int usage = ProbeUsageOf(node);
    // Below usage 2 the index counts as -1, so objects that use no volume compare equal whatever
    // index they carry.
    const int32_t index = usage >= 2 ? node.lightProbeProxyVolumeIndex : -1;
    if (index == state.lastVolume && usage == lastUsage)
        return;
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager();
    static const std::vector<ProxyVolumeRecord> s_NoVolumes;
    bool valid = false;
    const ProbeVolumeRecord record = DeferredProbeVolumeRecord(volumes != nullptr ? volumes->GetRecords() : s_NoVolumes, index, valid);
    // An index outside the records, or a missing manager, brings the defaults back through Begin.
    // The last index and usage are recorded in that case too, which saves repeated writes for a
    // run of objects without a volume.
    if (valid)
        state.Set(store, record, usage, true);
    else
        state.Begin(store);
    state.lastVolume = index;
    lastUsage = usage;
}

bool DeferredCoarseSort(const RenderLoopContext& context)
{
    // Mode 0 leaves the choice to the loop settings: coarse buckets unless hiddenSurfaceRemoval is
    // set. Mode 1 forces them, and other values turn them off.
    return context.opaqueSortMode != 0 ? context.opaqueSortMode == 1 : !GetForwardLoopSettings().hiddenSurfaceRemoval;
}

void SortDeferredObjects(const RenderLoopContext& context, std::vector<RenderObjectData>& objects)
{
    DeferredSortContext sort{&context, DeferredCoarseSort(context)};
    RenderLoopSort(objects.data(), objects.size(), RenderLoopContextLess<DeferredSortContext, RenderObjectData, &DeferredObjectLess>{&sort});
}

namespace
{
void SortDeferredObjectsJob(void* userData)
{
    const DeferredListJobs& jobs = *static_cast<const DeferredListJobs*>(userData);
    DeferredSortContext sort{jobs.context, jobs.coarse};
    RenderLoopSort(jobs.objects->data(), jobs.objects->size(),
                   RenderLoopContextLess<DeferredSortContext, RenderObjectData, &DeferredObjectLess>{&sort});
}

// Walks the sorted objects, so the left-over list receives its share in sorted order, after what
// it already held. skip marks the same objects by index, and the object list itself stays as it is
// for the G-buffer.
void SplitDeferredObjectsJob(void* userData)
{
    const DeferredListJobs& jobs = *static_cast<const DeferredListJobs*>(userData);
    const std::vector<RenderObjectData>& objects = *jobs.objects;
    std::vector<uint8_t>& skip = *jobs.skip;
    jobs.leftOver->reserve(jobs.leftOver->size() + objects.size());
    skip.assign(objects.size(), 0);
    uint32_t drawnLayers = 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& o = objects[i];
        const RenderNode& node = NodeOf(*jobs.context, o);
        const DeferredSplit split =
            ClassifyDeferredObject(DeferredSubShaderOf(o), node.lightmapIndex, ProbeUsageOf(node), jobs.mainLightMixed, jobs.shadowMaskMode);
        if (split != kDeferredSplitGBuffer)
        {
            jobs.leftOver->push_back(o);
            skip[i] = 1;
            continue;
        }
        // Layers are counted just for objects that stay in the G-buffer and then cut down to those
        // some light excludes, because there are only four stencil bits to give out.
        drawnLayers |= 1u << (node.layer & 31);
    }
    *jobs.layers = BuildDeferredLayerStencilMap(drawnLayers & jobs.excludedLayers);
}
} // namespace

// The split depends on the sort, so waiting for jobs.split covers both and the sort's fence can be
// dropped here. jobs and what it points to must stay in place until that wait returns.
void ScheduleDeferredListJobs(DeferredListJobs& jobs)
{
    ScheduleJob(jobs.sort, &SortDeferredObjectsJob, &jobs);
    ScheduleJobDepends(jobs.split, &SplitDeferredObjectsJob, &jobs, jobs.sort);
    jobs.sort.Clear();
}

// The shadow distance serves as both distance arguments. Without a camera the far plane is taken
// as 1000, and without shadow cull data the distance comes from the gathered settings.
void ComputeDeferredShadowFade(const RenderLoopContext& context, const CullResults& results, float out[4])
{
    const float distance = results.shadowCullData != nullptr ? results.shadowCullData->shadowDistance : GatherShadowMapSettings().shadowDistance;
    const float cameraFar = context.camera != nullptr ? context.camera->GetFar() : 1000.0f;
    ComputeLightShadowData(cameraFar, 1.0f, distance, distance, out);
}

// Translates a manager's record into the form the built-in values take. Extents are doubled into a
// size, so 2 becomes 4. A negative or too large index sets valid to false and returns a default
// record.
ProbeVolumeRecord DeferredProbeVolumeRecord(const std::vector<ProxyVolumeRecord>& records, int index, bool& valid)
{
    ProbeVolumeRecord out;
    valid = index >= 0 && static_cast<size_t>(index) < records.size();
    if (!valid)
        return out;
    const ProxyVolumeRecord& r = records[static_cast<size_t>(index)];
    out.centre = r.boxCentre;
    out.size = r.boxExtents * 2.0f;
    out.flag = r.local ? 1 : 0;
    out.scale = r.texelSize;
    out.worldToObject = r.worldToVolume;
    out.textureID = static_cast<int32_t>(r.combinedTexture.m_ID);
    out.secondTextureID = static_cast<int32_t>(r.realtimeTexture.m_ID);
    return out;
}

// Meshes still alive are kept. One that was not found has ID 0 and is looked for again at the next
// call.
void LoadLightVolumeMeshes()
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    for (LightVolumeMesh& v : s_VolumeMeshes)
    {
        if (v.id != 0 && InstanceIDToObject(v.id) != nullptr)
            continue;
        // Asked only when the table holds it: a player without the meshes
        // draws its lights as quads without an error each frame.
        Object* mesh = builtins.FindEntry(TypeOf<Mesh>(), v.name) != nullptr ? builtins.GetResource(TypeOf<Mesh>(), v.name) : nullptr;
        v.id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

DeferredObjectSlots::DeferredObjectSlots()
{
    FindBuiltinVector("zeruz_WorldTransformParams", &worldTransformParams);
    FindBuiltinVector("zeruz_LightmapST", &lightmapST);
    FindBuiltinVector("zeruz_DynamicLightmapST", &dynamicLightmapST);
    // The order of the names has to match ambient.sh, which WriteDeferredObjectAmbient writes by
    // the same index.
    const char* names[7] = {"zeruz_SHAr", "zeruz_SHAg", "zeruz_SHAb", "zeruz_SHBr", "zeruz_SHBg", "zeruz_SHBb", "zeruz_SHC"};
    for (int i = 0; i < 7; ++i)
        FindBuiltinVector(names[i], &sh[i]);
}

const DeferredObjectSlots& GetDeferredObjectSlots()
{
    static const DeferredObjectSlots s;
    return s;
}

// Without both hooks the default ambient is returned. blocks is the caller's scratch buffer: it is
// emptied, filled by the first hook and then read by the second at the offset the first one
// answered.
DeferredObjectAmbient ComputeDeferredObjectAmbient(const RenderLoopContext& context, uint32_t nodeIndex, std::vector<uint8_t>& blocks)
{
    DeferredObjectAmbient ambient;
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    if (lighting.computeBlock == nullptr || lighting.blockSH == nullptr)
        return ambient;
    blocks.clear();
    ForwardBlockRequest request;
    request.nodeIndex = nodeIndex;
    request.hasAddPass = false;
    const int32_t offset = lighting.computeBlock(blocks, context, request);
    // The address is taken after computeBlock has run, since filling the vector may move its
    // memory. A negative offset leaves the default ambient.
    if (offset >= 0)
        ambient.probeMode = lighting.blockSH(blocks.data() + offset, ambient.sh);
    return ambient;
}

void WriteDeferredObjectTransform(BatchRenderer& batch, const RenderNode& node, ShaderKeywordSet& keywords)
{
    if (node.lodFade > 0.0f)
        keywords.Enable(Keywords().lodFade);
    else
        keywords.Disable(Keywords().lodFade);
    const DeferredObjectSlots& slots = GetDeferredObjectSlots();
    // w is -1 when the bit of value 4 is set in transformType, the case the negative scale break
    // reason stands for: type 5 gives -1, type 2 gives 1.
    const float wtp[4] = {0, 0, 0, (node.transformType & 4) != 0 ? -1.0f : 1.0f};
    if (slots.worldTransformParams >= 0)
        batch.WriteBuiltinVector(slots.worldTransformParams, wtp, kBatchBreakNegativeScale);
    batch.SetLODFade(node.lodFade);
}

void WriteDeferredObjectAmbient(GfxDevice& device, BatchRenderer& batch, const RenderNode& node, const DeferredObjectAmbient& ambient,
                                ShaderKeywordSet& keywords)
{
    const DeferredKeywords& k = Keywords();
    const DeferredObjectSlots& slots = GetDeferredObjectSlots();
    if (ambient.probeMode != 0)
        keywords.Enable(k.lightProbeSH);
    else
        keywords.Disable(k.lightProbeSH);
    // An object in a static batch gets the identity, scale 1 and offset 0, even when it has a
    // lightmap index.
    const bool lightmapped = node.lightmapIndex < 0xFFFE && node.staticBatchSubMeshCount == 0;
    const float identity[4] = {1, 1, 0, 0};
    // Passed on as keepInstancedBatch: for an object with a dynamic lightmap, a change of these
    // vectors also draws a pending instanced batch first.
    const bool realtimeFree = node.lightmapIndexDynamic >= 0xFFFE;
    if (slots.lightmapST >= 0)
        batch.WriteBuiltinVector(slots.lightmapST, lightmapped ? node.lightmapST : identity, kBatchBreakLightmap, realtimeFree);
    if (slots.dynamicLightmapST >= 0)
        batch.WriteBuiltinVector(slots.dynamicLightmapST, lightmapped ? node.lightmapSTDynamic : identity, kBatchBreakLightmap, realtimeFree);
    for (int s = 0; s < 7; ++s)
        if (slots.sh[s] >= 0)
            batch.WriteBuiltinVector(slots.sh[s], ambient.sh[s], kBatchBreakSH);
    if (GetForwardLightingHooks().setupObjectLightmaps != nullptr)
        GetForwardLightingHooks().setupObjectLightmaps(device, node, keywords);
}

// Finds or sets up the material for a built-in shader setting. The cache is an ID and not a
// pointer, so a material destroyed elsewhere reads as null and is set up anew. The ID is then
// updated to the material the setup leaves, or to 0.
Material* DeferredBuiltinMaterial(int setting, int32_t& cachedID)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& shader = settings->GetBuiltinShaderSettings(setting);
    if (shader.m_Mode == 0)
        return nullptr;
    Material* material = cachedID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(cachedID)) : nullptr;
    SetupBuiltinShaderMaterial(shader, material, 2);
    cachedID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void DestroyDeferredBuiltinMaterial(int32_t& cachedID)
{
    Material* material = cachedID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(cachedID)) : nullptr;
    if (material != nullptr)
        DestroySingleObject(material);
    cachedID = 0;
}

void CleanupDeferredShading()
{
    DestroyDeferredBuiltinMaterial(s_DeferredMaterialID);
    CleanupDeferredReflections();
}

// Left-over objects are not drawn in the G-buffer, so they are added to the depth copy here when
// something is going to read it.
void DrawForwardObjectsIntoDepthCopy(RenderLoopContext& context, RenderTexture* depthCopy, const std::vector<RenderObjectData>& forward,
                                     const VisibleLights* lights)
{
    Camera* camera = context.camera;
    if (depthCopy == nullptr || forward.empty() || camera == nullptr || !GetGraphicsCaps().hasDepthTexture)
        return;
    // The camera's depth texture holds every opaque object; the main
    // light's screen-space shadows need at least the forward receivers.
    const bool depthTexture = (camera->GetDepthTextureMode() & kCameraDepthTexture) != 0;
    if (depthTexture || (lights != nullptr && lights->directionalShadows != 0))
        RenderForwardObjectsDepth(context, *depthCopy, forward, depthTexture);
}

MinMaxAABB DeferredShadowReceiverBounds(const RenderLoopContext& context, const std::vector<RenderObjectData>& opaque, float shadowDistance,
                                        std::vector<AABB>& boxes)
{
    MinMaxAABB bounds;
    GatherShadowReceiversInRange(context, opaque, shadowDistance, boxes, bounds);
    if (!bounds.IsEmpty())
    {
        // Grown by 0.01 on each side, so a flat receiver at height 0 gets the range -0.01 to 0.01
        // instead of no thickness. Empty bounds are left alone and stay recognisable as empty.
        const Vector3f grow(0.01f, 0.01f, 0.01f);
        bounds = MinMaxAABB(bounds.min - grow, bounds.max + grow);
    }
    return bounds;
}

void PrepareDeferredShadowedLights(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache)
{
    // Transparent objects and those past the shadow distance receive no
    // deferred shadows, so they do not widen the maps.
    const float distance = results.shadowCullData != nullptr ? results.shadowCullData->shadowDistance : GatherShadowMapSettings().shadowDistance;
    std::vector<AABB> boxes;
    const MinMaxAABB bounds = DeferredShadowReceiverBounds(context, context.opaque, distance, boxes);
    RenderShadowMapsForReceivers(context, results, cache, boxes, bounds);
}

// The returns with false come before any job is scheduled, so the object lists are then still as
// the caller passed them. On true, leftOver has gained the objects that remain for the forward
// path.
bool DeferredShadingRenderLoop(RenderLoopContext& context, std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& leftOver,
                               CullResults& results)
{
    Camera* camera = context.camera;
    Material* material = DeferredShadingMaterial();
    if (material == nullptr || camera == nullptr || context.nodes == nullptr)
        return false;
    // The camera's HDR as its stack runs it: where the tier allows it.
    const bool hdr = camera->GetHDR() && GetCameraStackTierHDR();
    const VisibleLights* lights = context.sharedData != nullptr ? context.sharedData->visibleLights : nullptr;
    const bool shadowMaskLights = lights != nullptr && (lights->directionalMixedShadowmask != 0 || lights->localMixedShadowmask != 0);
    const int shadowMaskMode = DeferredShadowMaskMode(shadowMaskLights, GetGraphicsCaps().maxMRTs);
    DeferredTargets targets;
    if (!AcquireDeferredTargets(*camera, hdr, shadowMaskMode == 1, targets))
        return false;
    GfxDevice& device = GetGfxDevice();

    DeferredGBufferLoop loop;
    loop.context = &context;
    // A copy, so the caller's list keeps its order. The sort reorders the copy without changing
    // its size, which lets the chunk ranges be worked out before the jobs finish.
    loop.objects = opaque;
    // The sort and the split run as jobs while this thread prepares the
    // frame; the G-buffer's device commands wait for the split.
    const bool mainLightMixed = lights != nullptr && !lights->lights.empty() && MixedLightingOf(lights->lights[0]) == 1;
    // The jobs hold pointers to locals of this function, so no return may be placed between the
    // scheduling and WaitForJobAndClear.
    DeferredListJobs listJobs;
    listJobs.context = &context;
    listJobs.objects = &loop.objects;
    listJobs.skip = &loop.skip;
    listJobs.leftOver = &leftOver;
    listJobs.layers = &loop.layers;
    listJobs.coarse = DeferredCoarseSort(context);
    listJobs.mainLightMixed = mainLightMixed;
    listJobs.shadowMaskMode = shadowMaskMode;
    listJobs.excludedLayers = lights != nullptr ? CombinedLightLayerMask(lights->lights.data(), lights->lights.size()) : 0u;
    ScheduleDeferredListJobs(listJobs);
    Material* reflectionsMaterial = DeferredReflectionsMaterial();
    loop.reflections = reflectionsMaterial != nullptr;
    float shadowFade[4];
    ComputeDeferredShadowFade(context, results, shadowFade);

    RenderSettingsWriteAmbient();
    // The G-buffer's objects fade baked shadows by the camera's distance
    // alone; the lights write their own terms.
    RenderSettingsWriteGlobalVector("zeruz_LightmapFade", shadowFade[0], shadowFade[1], 1.0f, 1.0f);
    device.SetFrontFaceFlip(false);
    BindDeferredGBuffer(*camera, targets);
    device.SetViewMatrix(context.worldToCamera);
    camera->InvokeCameraEvent(kEventBeforeGBuffer, context.nodes);
    RenderSettingsWriteGlobalFloat("_LightBufferHDR", hdr ? 1.0f : 0.0f);
    if (GetForwardLightingHooks().beforeRendering != nullptr)
        GetForwardLightingHooks().beforeRendering();

    GfxStencilState gbufferStencil;
    gbufferStencil.enabled = true;
    gbufferStencil.readMask = 255;
    // 0xCF is 1100 1111 in binary, so bits 4 and 5 of the stencil keep their value whatever
    // reference an object draws with.
    gbufferStencil.writeMask = 0xCF;
    gbufferStencil.frontCompare = gbufferStencil.backCompare = 8;
    gbufferStencil.frontPass = gbufferStencil.backPass = 2;
    // The GLES and Metal devices record asynchronous commands on one thread.
    const std::vector<DeferredChunk> chunks =
        DeferredGBufferChunks(static_cast<uint32_t>(loop.objects.size()), kDeferredAsyncJobs, kDeferredMinAsyncItems);
    const DeviceStencilState* stencil = device.CreateStencilState(gbufferStencil);
    std::vector<GfxDeviceAsyncCommand*> commands;
    for (const DeferredChunk& chunk : chunks)
    {
        DeferredGBufferScratch* scratch = ZERUZ_NEW(DeferredGBufferScratch, kDeferredLoopLabel);
        scratch->passContext = GetDefaultPassContext();
        context.AddRef();
        scratch->context = &context;
        scratch->stencil = stencil;
        scratch->first = chunk.first;
        scratch->end = chunk.end;
        commands.push_back(scratch);
    }
    // The fence holds the device commands back until the split is done, as they read its skip
    // flags and layer bits. loop is shared by the commands and has to outlive them.
    device.ExecuteAsync(MakeGfxJobFence(listJobs.split), static_cast<int>(commands.size()), commands.data(), &RenderGBufferChunk, &loop);
    // From here on this thread may read leftOver and loop.layers, as the depth copy and the lights
    // below do.
    WaitForJobAndClear(listJobs.split);
    for (GfxDeviceAsyncCommand* command : commands)
    {
        DeferredGBufferScratch* scratch = static_cast<DeferredGBufferScratch*>(command);
        ZERUZ_DELETE(scratch, kDeferredLoopLabel);
    }
    camera->InvokeCameraEvent(kEventAfterGBuffer, context.nodes);

    PublishDeferredTargets(targets);
    DrawForwardObjectsIntoDepthCopy(context, targets.depthCopy, leftOver, lights);
    const DeferredLightMapping mapping = SetupDeferredLightMapping(device, *material, *camera, context);
    // The probes' reflections go into the light buffer before the lights.
    RenderTexture* reflections = nullptr;
    if (reflectionsMaterial != nullptr)
    {
        SetupDeferredLightMapping(device, *reflectionsMaterial, *camera, context);
        reflections = RenderDeferredReflections(device, *reflectionsMaterial, context, targets, mapping);
        ApplyDeferredReflections(device, *reflectionsMaterial, targets, reflections, mapping);
    }
    {
        DeviceMVPMatricesState matrices(device);
        // Wireframe would turn the screen quads into lines, so it is off during the lighting and
        // put back at the end of the block.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(false);
        LoadFullScreenOrthoMatrices(device);
        // Buffers of the lighting events see the light buffer's own binding
        // made after them, as each light's pass is.
        RenderSettingsWriteGlobalVector("zeruz_LightmapFade", shadowFade[0], shadowFade[1], shadowFade[2], shadowFade[3]);
        camera->InvokeCameraEvent(kEventBeforeLighting, context.nodes);
        BindDeferredLightBuffer(targets);
        RenderDeferredLights(device, *material, context, loop.layers, hdr, mapping, DeferredLightPassOptions());
        GfxStencilState lightsOff;
        device.SetStencilState(device.CreateStencilState(lightsOff), 0);
        camera->InvokeCameraEvent(kEventAfterLighting, context.nodes);
        if (!hdr)
        {
            // The light buffer decoded into the camera target where there
            // is geometry; the rest keeps the camera's clear.
            BindDeferredCameraTarget(targets, true, *camera);
            RenderSettingsWriteGlobalFloat("_StencilNonBackground", 128.0f);
            camera->InvokeCameraEvent(kEventBeforeFinalPass, context.nodes);
            if (material->SetPass(1, GetDefaultPassContext(), 0) != -1)
            {
                SetQuadStates(device, StencilEqual(kDeferredStencilGeometry, 0, 0), kDeferredStencilGeometry);
                DrawDeferredQuad(device, mapping.rays);
            }
            camera->InvokeCameraEvent(kEventAfterFinalPass, context.nodes);
        }
        else
        {
            // An HDR camera's lights went straight into its target: its
            // final-pass events run back to back.
            camera->InvokeCameraEvent(kEventBeforeFinalPass, context.nodes);
            camera->InvokeCameraEvent(kEventAfterFinalPass, context.nodes);
        }
        device.SetWireframe(wireframe);
    }
    // The depth-normals texture asked for comes from the G-buffer's normals
    // and the depth copy while both are still the frame's.
    if ((camera->GetDepthTextureMode() & kCameraDepthNormalsTexture) != 0)
        CombineDepthNormals(*camera);
    BindDeferredCameraTarget(targets, false, *camera);
    // Stencil, view matrix and face flip are put back, so whatever is drawn into the camera target
    // next does not inherit the lights' settings.
    GfxStencilState off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    device.SetViewMatrix(context.worldToCamera);
    device.SetFrontFaceFlip(false);
    return true;
}
