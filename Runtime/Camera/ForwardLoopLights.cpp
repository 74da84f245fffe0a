// The forward loop's per-object lights: each object's block from the frame's
// visible lights and its per-node light list, and the base, vertex-lit and
// additive light set-up of its passes on the device's built-in values.
#include "Runtime/Camera/ForwardLoopLights.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Used when there are no quality settings or their list is empty; a vertex-lit path gets 0 pixel
// lights before this is considered.
constexpr int kForwardLoopDefaultPixelLights = 4;

// The textures "_LightTexture0" falls back to, taken once per loop: the
// render settings' spot cookie and the attenuation ramp.
struct ForwardLoopTexture
{
    // Zero stays as the id when ForwardLoopTextureOf is given a null texture, so a missing cookie
    // or ramp still yields a complete id and dimension pair.
    int32_t id = 0;
    int32_t dimension = kTexDim2D;
};
ForwardLoopTexture g_ForwardLoopDefaultSpot, g_ForwardLoopDefaultPoint;

// The loop's light probes and its reference to the lightmap block, taken
// on the main thread before the draws.  Each renderer keeps the cell it was
// found in as the start of its next walk; a renderer not drawn in the loop
// before loses its hint, so the tables hold two loops' renderers at most.
LightProbeContext g_ForwardLoopProbes;
// Owns one reference, held from one ForwardLoopBeforeRendering to the next, so the block outlives
// every draw of the loop that reads it.
SharedLightmapSettingsData* g_ForwardLoopLightmaps = nullptr;
std::unordered_map<int32_t, int32_t> g_ForwardLoopProbeHints;
std::unordered_map<int32_t, int32_t> g_ForwardLoopLastProbeHints;

// The returned reference is written through by the tetrahedron walk, so the cell found becomes the
// next hint. Inserting other renderers does not invalidate it, because unordered_map keeps its
// elements in place; clearing the table does. It inserts into an unlocked global table, so calls
// must not overlap.
int32_t& ForwardLoopProbeHint(int32_t instanceID)
{
    auto found = g_ForwardLoopProbeHints.find(instanceID);
    if (found != g_ForwardLoopProbeHints.end())
        return found->second;
    auto last = g_ForwardLoopLastProbeHints.find(instanceID);
    // A first lookup in this loop copies the previous loop's cell into the current table, or -1
    // when the renderer has none. Later lookups in the same loop then hit the current table
    // directly.
    return g_ForwardLoopProbeHints.emplace(instanceID, last != g_ForwardLoopLastProbeHints.end() ? last->second : -1).first->second;
}

// Takes the weights stored in the node if it has them, otherwise walks the tetrahedra from the
// renderer's hint. The walk needs g_ForwardLoopProbes to be initialised already, which both
// callers' paths do beforehand.
bool ForwardLoopSampleProbes(const RenderNode& node, LightProbeSampleResult& result)
{
    if (node.lightProbeValid != 0)
    {
        // Sampled when the node was prepared, from its renderer's own hint.
        result.cell = node.lightProbeTetrahedron;
        result.valid = true;
        for (int i = 0; i < 4; ++i)
            result.weights.w[i] = node.lightProbeWeights[i];
        return true;
    }
    // Nodes made without the culling's probe context walk here.
    return g_ForwardLoopProbes.GetTetrahedronWeights(node.worldAABB.center, ForwardLoopProbeHint(node.instanceID), result);
}

// Adds to the coefficients that ComputeForwardLightsBlock has already put in the block, so it must
// run after that call and only once per block; a second run would count the probes twice.
void ForwardLoopAddProbeLighting(const RenderNode& node, ForwardLightsBlock& block)
{
    // Only modes 3 and 4 interpolate probes; with another mode the block keeps its coefficients as
    // they are.
    if (block.probeMode != 3 && block.probeMode != 4)
        return;
    LightProbeSampleResult result;
    if (!ForwardLoopSampleProbes(node, result))
        return;
    float sh[27];
    g_ForwardLoopProbes.InterpolateSH(result, kLightProbeCombined, sh);
    for (int i = 0; i < 27; ++i)
        block.sh[i] += sh[i];
}

// The probes' shadow-mask occlusion of a node lit by the probes at it (the
// probe modes that interpolate): the probes' stored channels, blended.
void ForwardLoopProbesOcclusion(const RenderNode& node, float out[4])
{
    // Ones are written first because the early return below leaves them as the answer: a node
    // without usable probes counts as unoccluded in all four channels.
    for (int c = 0; c < 4; ++c)
        out[c] = 1.0f;
    static const SphericalHarmonicsL2 s_NoAmbient;
    // This can be called apart from the block computation, so the context is set up again here
    // before its flags and probes are read.
    g_ForwardLoopProbes.Init(GetLightmapSettingsPtr(), s_NoAmbient);
    const int mode = GetRendererProbeMode(g_ForwardLoopProbes.flags, node, false);
    LightProbeSampleResult result;
    if ((mode != 3 && mode != 4) || !ForwardLoopSampleProbes(node, result))
        return;
    g_ForwardLoopProbes.InterpolateOcclusion(result, out);
}

// Reads the block referenced by ForwardLoopBeforeRendering, so that hook has to run before the
// first object is set up.
void ForwardLoopSetupObjectLightmaps(GfxDevice&, const RenderNode& node, ShaderKeywordSet& keywords)
{
    ObjectLightmapIndices indices;
    indices.staticIndex = node.lightmapIndex;
    indices.realtimeIndex = node.lightmapIndexDynamic;
    SetupObjectLightmaps(g_ForwardLoopLightmaps, indices, keywords, false);
}

ForwardLoopTexture ForwardLoopTextureOf(Texture* texture)
{
    ForwardLoopTexture t;
    if (texture != nullptr)
    {
        t.id = static_cast<int32_t>(texture->GetTextureID(false));
        t.dimension = texture->GetDimension();
    }
    return t;
}

// A point light's cookie or the ramp, a spot's cookie or the default
// cookie, a directional light's cookie; nothing else is bound.
void ForwardLoopBindLightTexture(const ActiveLight& light)
{
    ForwardLoopTexture t;
    // The light's own cookie is tested first, so it wins over the defaults for every light type. A
    // directional light without one leaves the previous global binding untouched.
    if (light.hasCookie != 0)
        t = ForwardLoopTexture{light.cookie.textureID, light.cookie.dimension};
    else if (light.type == kLightPoint)
        t = g_ForwardLoopDefaultPoint;
    else if (light.type == kLightSpot)
        t = g_ForwardLoopDefaultSpot;
    else
        return;
    RenderSettingsWriteGlobalTexture("_LightTexture0", t.id, t.dimension);
}

// The bytes must be the start of a block inside its buffer. The light pointers and occlusion
// values lie directly behind the struct, so return a reference and never a copy: a copied
// ForwardLightsBlock would read past its own end.
const ForwardLightsBlock& ForwardLoopBlockAt(const uint8_t* bytes)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(bytes);
}

int32_t ForwardLoopComputeBlock(std::vector<uint8_t>& buffer, const RenderLoopContext& context, const ForwardBlockRequest& request)
{
    // -1 tells the caller that no block was appended; the buffer is unchanged in that case.
    if (context.nodes == nullptr || request.nodeIndex >= context.nodes->nodes.size())
        return -1;
    const RenderNode& node = context.nodes->nodes[request.nodeIndex];
    static const VisibleLights s_NoLights;
    const SharedRenderSceneData* data = context.sharedData;
    const VisibleLights& lights = data != nullptr && data->visibleLights != nullptr ? *data->visibleLights : s_NoLights;

    // The loop's blocks are made before its draws begin: the probes are
    // looked up here, as the settings name them now.
    static const SphericalHarmonicsL2 s_NoAmbient;
    // The probe context is given s_NoAmbient, while the render settings' ambient probe travels
    // separately in settings.ambientSH.
    g_ForwardLoopProbes.Init(GetLightmapSettingsPtr(), s_NoAmbient);
    ForwardLightsSettings settings;
    // The mode occupies bits 2 to 4: mode 3 is stored as 3 << 2 = 12, and ProbeMode() gets it back
    // as (12 >> 2) & 7 = 3. This assignment sets the whole byte, so the other flags must be or-ed
    // in after it.
    settings.flags = static_cast<uint8_t>(GetRendererProbeMode(g_ForwardLoopProbes.flags, node, false) << kForwardLightsProbeModeShift);
    // Indices 0xFFFE and 0xFFFF do not count as lightmapped; every lower index does.
    if (node.lightmapIndex < 0xFFFE)
        settings.flags |= kForwardLightsLightmapped;
    if (request.vertexLit)
        settings.flags |= kForwardLightsVertexLit;
    else
    {
        if (!request.hasAddPass)
            settings.flags |= kForwardLightsNoPixelLights;
        if (request.baseDirectionalOnly)
            settings.flags |= kForwardLightsNoAdditionalLights;
    }
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Precedence runs from the vertex-lit path, which forces 0, to the current quality level's
    // count, to the default constant.
    settings.maxPixelLights = request.vertexLitPath ? 0
                              : quality != nullptr && !quality->m_QualitySettings.empty() ? quality->GetCurrent().pixelLightCount
                                                                                          : kForwardLoopDefaultPixelLights;
    if (const RenderSettings* rs = GetRenderSettings())
        settings.ambientSH = rs->m_EffectiveAmbientProbe;

    const LightIndexAndImportance* candidates = nullptr;
    int count = 0;
    bool filter = false;
    const PerObjectLightLists* lists = data != nullptr ? data->perObjectLights : nullptr;
    if (lists != nullptr)
    {
        // Built on job workers after culling; finished before the first read.
        if (!lists->lightJob.IsNull())
            WaitForJob(lists->lightJob);
        // A node's range needs its own offset and the one after it, so node 2 requires at least
        // four offsets. A shorter table leaves the node with no candidates.
        if (static_cast<size_t>(request.nodeIndex) + 1 < lists->offsets.size())
        {
            const uint32_t begin = lists->Begin(static_cast<int>(request.nodeIndex));
            const uint32_t end = lists->End(static_cast<int>(request.nodeIndex));
            // Empty ranges and ranges running past the pairs leave candidates null and count 0,
            // and the block is still made, with ambient and probes. With begin 10 and end 14,
            // candidates points at pair 10 and count is 4.
            if (end > begin && end <= lists->pairs.size())
            {
                candidates = lists->pairs.data() + begin;
                count = static_cast<int>(end - begin);
                filter = lists->HasFadingLights(static_cast<int>(request.nodeIndex));
            }
        }
    }
    const int32_t offset = static_cast<int32_t>(ComputeForwardLightsBlock(buffer, candidates, count, lights, node, nullptr, filter, settings, 0.0f));
    // The address is formed from the offset only after the append, because growing the vector may
    // move its storage. For the same reason the function answers an offset, and pointers into the
    // buffer should not be kept while blocks are still being added.
    if (offset >= 0)
        ForwardLoopAddProbeLighting(node, *reinterpret_cast<ForwardLightsBlock*>(buffer.data() + offset));
    return offset;
}

void ForwardLoopBeforeRendering()
{
    RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr)
        settings->ApplyAmbientToDevice();
    g_ForwardLoopDefaultSpot = ForwardLoopTextureOf(settings != nullptr ? settings->GetSpotCookie() : nullptr);
    g_ForwardLoopDefaultPoint = ForwardLoopTextureOf(GetAttenuationTexture());
    // The swap makes the finished loop's table the fallback, and the clear then drops the hints of
    // the loop before it. Clearing first would throw away the cells just learned.
    g_ForwardLoopLastProbeHints.swap(g_ForwardLoopProbeHints);
    g_ForwardLoopProbeHints.clear();

    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    SharedLightmapSettingsData* shared = lightmaps != nullptr ? lightmaps->GetSharedData() : nullptr;
    // The new reference is taken before the old one is released. When both are the same block, the
    // reverse order could drop its count to zero and destroy it while it is about to be reused.
    if (shared != nullptr)
        shared->AddRef();
    if (g_ForwardLoopLightmaps != nullptr)
        g_ForwardLoopLightmaps->Release();
    g_ForwardLoopLightmaps = shared;
    // These values are passed on when there are no lightmap settings, so the decode values are set
    // for every loop and none linger from an earlier one.
    float staticDecode[4] = {1, 1, 0, 0}, realtimeDecode[4] = {5, 1, 0, 0};
    if (lightmaps != nullptr)
    {
        lightmaps->GetLightmapDecodeValues(staticDecode);
        lightmaps->GetRealtimeLightmapDecodeValues(realtimeDecode, lightmaps->AreRealtimeLightmapsFloatingPoint());
    }
    SetLightmapDecodeValues(staticDecode, realtimeDecode);
}

int32_t ForwardLoopPixelLightCount(const uint8_t* block)
{
    return ForwardLoopBlockAt(block).pixelLightCount;
}

// The probe's lighting is linear; a gamma project's shaders light in gamma
// space.  Each channel's mean (its constant coefficient) is converted and
// the channel scaled by the same ratio, which keeps a flat ambient exact and
// the directional shape of the rest.
static void ConvertSHToGammaSpace(SphericalHarmonicsL2& sh)
{
    for (int channel = 0; channel < 3; ++channel)
    {
        float* c = sh.sh + channel * 9;
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // means; the division below therefore always has a positive divisor.
        if (!(c[0] > 0.0f))
            continue;
        // If the conversion takes a mean of 0.25 to 0.5, the ratio is 2 and a directional
        // coefficient of 0.1 in that channel becomes 0.2.
        const float ratio = LightLinearToGamma(c[0]) / c[0];
        for (int i = 0; i < 9; ++i)
            c[i] *= ratio;
    }
}

// The tolerance is absolute, meant for fades and occlusion values. A NaN on either side compares
// as different.
bool ForwardLoopNear(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}

// Tells whether two objects' blocks name the same lights with the same strengths. Cheap fields are
// compared first, and the counts must match before the trailing arrays are touched, since those
// are sized by them.
bool ForwardLoopEqualBlocks(const uint8_t* pa, const uint8_t* pb)
{
    const ForwardLightsBlock& a = ForwardLoopBlockAt(pa);
    const ForwardLightsBlock& b = ForwardLoopBlockAt(pb);
    // Probe modes are compared only as zero against non-zero, so modes 1 and 4 match here while 0
    // and 1 do not.
    if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount || a.vertexLightCount != b.vertexLightCount ||
        (a.probeMode == 0) != (b.probeMode == 0))
        return false;
    if (!ForwardLoopNear(a.lastPixelLightFade, b.lastPixelLightFade) || !ForwardLoopNear(a.lastVertexLightFade, b.lastVertexLightFade))
        return false;
    const int n = a.LightCount();
    // Pointers are compared in order, so the same lights listed in a different order make the
    // blocks unequal.
    if (std::memcmp(a.GetLights(), b.GetLights(), static_cast<size_t>(n) * sizeof(const ActiveLight*)) != 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (!ForwardLoopNear(a.GetOcclusion()[i], b.GetOcclusion()[i]))
            return false;
    return true;
}

int32_t ForwardLoopBlockSH(const uint8_t* bytes, float out[7][4])
{
    const ForwardLightsBlock& block = ForwardLoopBlockAt(bytes);
    SphericalHarmonicsL2 sh;
    // Works on a copy, because the block is const and may be read again; converting it in place
    // would apply the gamma curve twice on a second call.
    std::memcpy(sh.sh, block.sh, sizeof(sh.sh));
    if (LightsShadeInGammaSpace())
        ConvertSHToGammaSpace(sh);
    sh.GetShaderConstants(out);
    return block.probeMode;
}

void ForwardLoopSetupPassLights(GfxDevice& device, const uint8_t* bytes, int lightMode, ShaderKeywordSet& keywords, const void* shadows,
                                bool receives)
{
    const ForwardLightsBlock& block = ForwardLoopBlockAt(bytes);
    // Mode 4 is set up as the base pass, with main light, its texture and shadows; every other
    // mode takes the vertex-lit path, which passes no light or shadows to the receiver set-up.
    if (lightMode == 4)
    {
        SetupForwardBaseLights(device.GetBuiltinValues(), block, keywords, ForwardLightTextures());
        if (block.mainLight != nullptr)
            ForwardLoopBindLightTexture(*block.mainLight);
        SetupShadowedLightReceiver(device, static_cast<const ForwardLoopShadows*>(shadows), block.mainLight, receives, keywords);
    }
    else
    {
        SetupVertexLitLights(device.GetBuiltinValues(), block, keywords);
        SetupShadowedLightReceiver(device, nullptr, nullptr, false, keywords);
    }
}

// Sets up additive light j, which must be below the block's light count because it indexes the
// trailing arrays unchecked. The result tells the caller whether a scissor rectangle was set.
bool ForwardLoopSetupAddLight(GfxDevice& device, const uint8_t* bytes, int j, ShaderKeywordSet& keywords, const RenderLoopContext& context,
                              int targetWidth, int targetHeight, const void* shadows, bool receives)
{
    (void)targetWidth;
    (void)targetHeight;
    const ForwardLightsBlock& block = ForwardLoopBlockAt(bytes);
    const ActiveLight& light = *block.GetLights()[j];
    float multiplier = block.GetOcclusion()[j];
    // Only the last pixel light carries the group's boundary fade. With 3 pixel lights, occlusion
    // 0.8 and fade 0.5, light 2 is drawn at 0.4 while lights 0 and 1 keep their occlusion alone.
    if (j == block.pixelLightCount - 1)
        multiplier *= block.lastPixelLightFade;
    SetupForwardAddLight(device.GetBuiltinValues(), *light.lightData, keywords, ForwardLightTextures(), multiplier);
    ForwardLoopBindLightTexture(light);
    SetupShadowedLightReceiver(device, static_cast<const ForwardLoopShadows*>(shadows), &light, receives, keywords);
    // A directional light has no bounded screen area, so no scissor is set here and false reports
    // that.
    if (light.type == kLightDirectional)
        return false;
    // The camera's pixel rectangle, or the viewport it set when it has none.
    int viewport[4];
    // Both width and height must be positive for the context's rectangle to be used; its fractions
    // are cut off towards zero.
    if (context.pixelRect[2] > 0.0f && context.pixelRect[3] > 0.0f)
        for (int i = 0; i < 4; ++i)
            viewport[i] = static_cast<int>(context.pixelRect[i]);
    else
    {
        const RectInt v = device.GetViewport();
        viewport[0] = v.x, viewport[1] = v.y, viewport[2] = v.width, viewport[3] = v.height;
    }
    SetLightScissorRect(light.screenRects, false, 0, viewport, device);
    return true;
}
} // namespace

// Fills the hook table through which the render loop reaches the functions above, which are
// private to this translation unit. It has to run before a loop calls the hooks.
void InstallForwardLoopLights()
{
    ForwardLightingHooks& hooks = GetForwardLightingHooks();
    hooks.beforeRendering = &ForwardLoopBeforeRendering;
    hooks.computeBlock = &ForwardLoopComputeBlock;
    hooks.pixelLightCount = &ForwardLoopPixelLightCount;
    hooks.equalBlocks = &ForwardLoopEqualBlocks;
    hooks.blockSH = &ForwardLoopBlockSH;
    hooks.setupPassLights = &ForwardLoopSetupPassLights;
    hooks.setupAddLight = &ForwardLoopSetupAddLight;
    hooks.setupObjectLightmaps = &ForwardLoopSetupObjectLightmaps;
    hooks.probesOcclusion = &ForwardLoopProbesOcclusion;
    // The shadow state crosses the hooks as an untyped pointer. The hooks below cast it back to
    // ForwardLoopShadows, so they may only be given what this one returned.
    hooks.beginShadows = [](RenderLoopContext& context, CullResults& results, bool opaque) -> void* {
        return BeginForwardLoopShadows(context, results, opaque);
    };
    // The shadow pointer is dereferenced here and in the prepare and render hooks, so it must not
    // be null in those calls.
    hooks.addShadowReceivers = [](void* shadows, const uint8_t* block, const RenderNode& node, bool additionalLightShadows, bool readsShadows) {
        return AddForwardShadowReceivers(*static_cast<ForwardLoopShadows*>(shadows), ForwardLoopBlockAt(block), node, additionalLightShadows,
                                         readsShadows);
    };
    hooks.prepareShadows = [](void* shadows) { PrepareShadowedLights(*static_cast<ForwardLoopShadows*>(shadows)); };
    hooks.renderShadowMaps = [](void* shadows, ShaderKeywordSet& keywords) {
        return RenderLightShadowMaps(*static_cast<ForwardLoopShadows*>(shadows), keywords);
    };
    hooks.releaseShadows = [](void* shadows) { ReleaseForwardLoopShadows(static_cast<ForwardLoopShadows*>(shadows)); };
}

// Sums both tables, so a renderer drawn in this loop and the one before counts twice.
size_t GetForwardLoopProbeHintCount()
{
    return g_ForwardLoopProbeHints.size() + g_ForwardLoopLastProbeHints.size();
}
