/*
 * Draws a camera's opaque objects in two geometry passes with light accumulation between them.
 * LegacyDeferredRenderLoop sorts its own copy of the list, marks in a parallel byte array which
 * entries have a pre-pass subshader, and hands both to DrawLegacyObjects twice, so the two passes
 * walk the same objects in the same order. Between them it publishes the normals for the lights to
 * read, then the light buffer for the second pass to read. The targets stay held after the loop
 * returns, until ReleaseDeferredPathTargets runs. The small functions at the end choose between
 * this path and deferred shading, or pass calls on.
 */
#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/DepthTextureRules.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"
#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/ForwardReflectionProbeHooks.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredTargets.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr int kLegacyLightingSetting = 2;
constexpr int kPrePassBaseMode = 6;
constexpr int kPrePassFinalMode = 7;
constexpr int kPrePassPathSubShader = 3;

// Zero is both the starting value and what ForgetLegacyMaterial puts back.
int32_t s_LegacyMaterialID = 0;
// Resets the ID without destroying the material; destroying it is left to
// CleanupLegacyDeferredLighting.
void ForgetLegacyMaterial(void*)
{
    s_LegacyMaterialID = 0;
}

// An index already chosen for the object wins: 2 is returned without looking at the shader. Only
// -1 falls through to the parsed shader's table, and a missing shader or parse result gives -1
// again. The loop's forward hand-over and DrawLegacyObjects both ask here, so they agree on which
// subshader an object uses.
int PrePassSubShaderOf(const RenderObjectData& o)
{
    if (o.subShaderIndex != -1)
        return o.subShaderIndex;
    const ParsedShader* parsed = o.shader != nullptr ? o.shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->pathSubShaders[kPrePassPathSubShader] : -1;
}

struct LegacyKeywords
{
    ShaderKeyword instancing = CreateShaderKeyword("INSTANCING_ON");
    ShaderKeyword procedural = CreateShaderKeyword("PROCEDURAL_INSTANCING_ON");
};

// One of the two object passes: the base pass writes normals with the
// G-buffer's stencil marks; the final pass draws each object again with its
// ambient (or lightmap) and the light buffer's light.
struct LegacyObjectPass
{
    // Selects the passes to draw and also indexes PassTypeTagIDs for the disabled-pass check.
    int lightMode = kPrePassBaseMode;
    const DeferredLayerStencilMap* layers = nullptr;  // the base pass's stencil
    // When null, DrawLegacyObjects sets no stencil state of its own after SetupPass, as in the
    // final pass.
    const DeviceStencilState* stencil = nullptr;
};

// The drawn array must be parallel to objects, since both are read with the same index; a zero
// entry skips the object. An object lacking a material, a parsed shader or a valid subshader is
// skipped as well, without being reported to the caller.
void DrawLegacyObjects(GfxDevice& device, const RenderLoopContext& context, const std::vector<RenderObjectData>& objects,
                       const std::vector<uint8_t>& drawn, const LegacyObjectPass& what)
{
    static const LegacyKeywords k;
    const RenderNodeQueue& queue = *context.nodes;
    const ShaderTagID tag = PassTypeTagIDs[what.lightMode];
    const bool finalPass = what.lightMode == kPrePassFinalMode;
    const int globalBits = device.GetGlobalStencilBits();
    PassApplyContext passContext = GetDefaultPassContext();
    BatchRenderer batch(queue, false, 0, false);
    batch.BeginLODFade();
    std::vector<uint8_t> blocks;
    // The base pass takes each object's reflection probes (as the forward
    // loop would), the final pass each object's proxy volume.
    const ForwardReflectionProbeHooks& probeHooks = GetForwardReflectionProbeHooks();
    // Both hooks are required: choosing a pair without being able to write it would have no
    // effect.
    const bool objectProbes = !finalPass && probeHooks.choose != nullptr && probeHooks.write != nullptr;
    ReflectionProbePair lastProbes, nodeProbes;
    // Forces the first write, when lastProbes does not yet describe anything sent to the device.
    bool probesWritten = false;
    DeferredProbeVolumeTracker volume;
    if (finalPass)
        volume.Begin(device.GetBuiltinValues());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (drawn[i] == 0)
            continue;
        const RenderObjectData& o = objects[i];
        const RenderNode& node = queue.nodes[o.nodeIndex];
        const uint32_t slot = o.MaterialIndex();
        // A slot at or beyond materialCount yields null and the object is skipped below: with a
        // count of 2, slot 1 is read and slot 2 is not.
        SharedMaterialData* material = node.materials != nullptr && static_cast<int32_t>(slot) < node.materialCount ? node.materials[slot].sharedMaterial : nullptr;
        const ParsedShader* parsed = o.shader != nullptr ? o.shader->GetParsedShader() : nullptr;
        const int subShader = PrePassSubShaderOf(o);
        // Also protects the subShaders lookup further down: with two subshaders only indices 0 and
        // 1 get through.
        if (material == nullptr || parsed == nullptr || subShader < 0 || static_cast<size_t>(subShader) >= parsed->subShaders.size())
            continue;
        // The tag belongs to the current light mode, so a material that disables one of the two
        // pass types can still draw in the other.
        if (std::find(material->disabledPasses.begin(), material->disabledPasses.end(), tag) != material->disabledPasses.end())
            continue;
        // The final pass's ambient, as the forward base pass takes it.
        const DeferredObjectAmbient ambient = finalPass ? ComputeDeferredObjectAmbient(context, o.nodeIndex, blocks) : DeferredObjectAmbient();
        // The mask keeps the index within 0 to 31; -1 stands for no layer map, which is the final
        // pass's case.
        const int layerBit = what.layers != nullptr ? what.layers->bits[node.layer & 31] : -1;
        // Takes the three bits 15 to 17 of the node flags, so flags of 0x18000 give 3. The result
        // reaches the device only when what.stencil is set.
        const uint32_t reference = DeferredGBufferStencilRef(node.lightmapIndex, static_cast<int>((node.flags >> 15) & 7u), layerBit,
                                                             static_cast<uint32_t>(globalBits));
        const ParsedSubShader& sub = *parsed->subShaders[static_cast<size_t>(subShader)];
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            // Every pass of the wanted light mode is drawn, so a subshader with two such passes
            // draws the object twice.
            ParsedPass* pass = sub.passes[p];
            if (pass == nullptr || pass->lightMode != what.lightMode)
                continue;
            // Each object sets up its own pass: its stencil reference and
            // ambient are its own.
            batch.Flush(1);
            WriteDeferredObjectTransform(batch, node, passContext.keywords);
            if (objectProbes)
            {
                probeHooks.choose(context, o.nodeIndex, nodeProbes);
                // Skips the write for neighbours sharing a pair: for objects with pairs A, A, B
                // only the first and third write. The comparison is by bytes, so a difference in
                // padding could at worst cause one extra write.
                if (!probesWritten || std::memcmp(&nodeProbes, &lastProbes, sizeof(nodeProbes)) != 0)
                {
                    probeHooks.write(device, nodeProbes);
                    lastProbes = nodeProbes;
                    probesWritten = true;
                }
            }
            if (finalPass)
            {
                WriteDeferredObjectAmbient(device, batch, node, ambient, passContext.keywords);
                volume.Set(device.GetBuiltinValues(), node);
            }
            // A negative result means the pass could not be set up, so nothing is added to the
            // batch for it.
            if (batch.SetupPass(passContext, *material, o.shader, subShader, *pass, static_cast<int>(p), node.batchFlags, false, false, nullptr) < 0)
                continue;
            // Follows SetupPass so that this state and the object's reference are the last ones
            // set before the object is added.
            if (what.stencil != nullptr)
                device.SetStencilState(what.stencil, static_cast<int>(reference));
            batch.Add(o.nodeIndex, o.subMeshIndex);
        }
    }
    // The last object added has no flush after it inside the loop, so the batch has to end before
    // the keywords are changed.
    batch.End();
    passContext.keywords.Disable(k.instancing);
    passContext.keywords.Disable(k.procedural);
}

// The light buffer is made, bound and cleared by the first light drawn.
struct LightBufferOnFirstLight
{
    RenderTexture* target = nullptr;
    RenderTexture* buffer = nullptr;
    bool hdr = false;
    static void Bind(void* userData)
    {
        // The userData pointer must be the address of this struct; the loop keeps it on its stack
        // for the whole light pass.
        LightBufferOnFirstLight& self = *static_cast<LightBufferOnFirstLight*>(userData);
        self.buffer = BindLegacyLightBuffer(*self.target, self.hdr);
    }
};
} // namespace

ZERUZ_STATIC_INITIALIZER(s_LegacyMaterialRecord, nullptr, ForgetLegacyMaterial, 0, nullptr);

// The early returns all come before leftOver is appended to, so on false the caller can still draw
// the complete opaque list forward without duplicates.
bool LegacyDeferredRenderLoop(RenderLoopContext& context, std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& leftOver,
                              CullResults& results)
{
    Camera* camera = context.camera;
    if (camera == nullptr || context.nodes == nullptr)
        return false;
    RenderTexture* target = LegacyCameraTarget(*camera);
    if (target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    device.SetFrontFaceFlip(false);
    RenderTexture* normals = BindLegacyNormalsTarget(*camera, *target);
    if (normals == nullptr)
        return false;
    // The camera's HDR as its stack runs it: where the tier allows it.
    const bool hdr = camera->GetHDR() && GetCameraStackTierHDR();

    // Sorting a copy leaves the caller's list in its own order. The drawn array is filled after
    // the sort because its indices refer to the sorted order.
    std::vector<RenderObjectData> objects = opaque;
    SortDeferredObjects(context, objects);
    // What has no pre-pass subshader is drawn forward.
    std::vector<uint8_t> drawn(objects.size(), 1);
    for (size_t i = 0; i < objects.size(); ++i)
        if (PrePassSubShaderOf(objects[i]) == -1)
        {
            leftOver.push_back(objects[i]);
            drawn[i] = 0;
        }
    // Without shared data or lights the combined layer mask is 0, and the layer map is built from
    // that.
    const VisibleLights* lights = context.sharedData != nullptr ? context.sharedData->visibleLights : nullptr;
    const DeferredLayerStencilMap layers =
        BuildDeferredLayerStencilMap(lights != nullptr ? CombinedLightLayerMask(lights->lights.data(), lights->lights.size()) : 0u);

    RenderSettingsWriteAmbient();
    float shadowFade[4];
    ComputeDeferredShadowFade(context, results, shadowFade);
    RenderSettingsWriteGlobalVector("zeruz_LightmapFade", shadowFade[0], shadowFade[1], shadowFade[2], shadowFade[3]);
    device.SetViewMatrix(context.worldToCamera);
    RenderSettingsWriteGlobalFloat("_LightBufferHDR", hdr ? 1.0f : 0.0f);
    if (GetForwardLightingHooks().beforeRendering != nullptr)
        GetForwardLightingHooks().beforeRendering();
    GfxStencilState baseStencil;
    baseStencil.enabled = true;
    baseStencil.readMask = 255;
    // 0xCF clears bits 4 and 5 of the mask, so the base pass cannot change those two stencil bits
    // whatever reference an object has.
    baseStencil.writeMask = 0xCF;
    baseStencil.frontCompare = baseStencil.backCompare = 8;
    baseStencil.frontPass = baseStencil.backPass = 2;
    LegacyObjectPass base;
    base.layers = &layers;
    // One state object serves the whole base pass; only the reference value differs between
    // objects.
    base.stencil = device.CreateStencilState(baseStencil);
    camera->InvokeCameraEvent(kEventBeforeGBuffer, context.nodes);
    DrawLegacyObjects(device, context, objects, drawn, base);
    device.SetFrontFaceFlip(false);
    camera->InvokeCameraEvent(kEventAfterGBuffer, context.nodes);

    // Placed after the base pass so that the copy already holds its depth; the left-over objects
    // are then added to the copy.
    DrawForwardObjectsIntoDepthCopy(context, CopyDeferredDepth(*target), leftOver, lights);
    PublishLegacyNormalsTarget(normals);
    LightBufferOnFirstLight lightBuffer;
    lightBuffer.target = target;
    lightBuffer.hdr = hdr;
    // Kept at its defaults and applied after the lights and again after the final pass, so that
    // stencil settings from either do not carry over into later drawing.
    GfxStencilState off;
    // Without the material this whole block is skipped, including the two lighting camera events.
    // The buffer then stays null and PublishLegacyLightBuffer picks a uniform texture.
    if (Material* material = DeferredBuiltinMaterial(kLegacyLightingSetting, s_LegacyMaterialID))
    {
        const DeferredLightMapping mapping = SetupDeferredLightMapping(device, *material, *camera, context);
        // Constructed before the full-screen matrices are loaded, and scoped to this block.
        DeviceMVPMatricesState matrices(device);
        const bool wireframe = device.GetWireframe();
        // In wireframe the light shapes would fill only their edges and leave most pixels unlit;
        // the former setting returns after the lighting events.
        device.SetWireframe(false);
        LoadFullScreenOrthoMatrices(device);
        DeferredLightPassOptions options;
        // The same hdr flag picks the light buffer's format and clear colour, so the pass index
        // and the buffer have to be chosen from one value.
        options.pass = hdr ? 1 : 0;
        options.beforeFirstLight = &LightBufferOnFirstLight::Bind;
        options.userData = &lightBuffer;
        camera->InvokeCameraEvent(kEventBeforeLighting, context.nodes);
        RenderDeferredLights(device, *material, context, layers, hdr, mapping, options);
        // The final pass fades baked shadows by the camera's distance alone.
        RenderSettingsWriteGlobalVector("zeruz_LightmapFade", shadowFade[0], shadowFade[1], 1.0f, 1.0f);
        device.SetStencilState(device.CreateStencilState(off), 0);
        if (lightBuffer.buffer == nullptr)
            lightBuffer.buffer = MakeFakeLegacyLightBuffer(hdr);
        camera->InvokeCameraEvent(kEventAfterLighting, context.nodes);
        device.SetWireframe(wireframe);
    }
    PublishLegacyLightBuffer(lightBuffer.buffer, hdr);

    // The camera target with its depth, cleared the camera's way but for
    // the depth the base pass wrote.
    DeferredTargets cameraTarget;
    cameraTarget.target = target;
    BindDeferredCameraTarget(cameraTarget, true, *camera);
    device.SetViewMatrix(context.worldToCamera);
    // Leaves layers and stencil null, so this pass writes no layer marks.
    LegacyObjectPass finalPass;
    finalPass.lightMode = kPrePassFinalMode;
    camera->InvokeCameraEvent(kEventBeforeFinalPass, context.nodes);
    DrawLegacyObjects(device, context, objects, drawn, finalPass);
    camera->InvokeCameraEvent(kEventAfterFinalPass, context.nodes);
    device.SetStencilState(device.CreateStencilState(off), 0);
    // Runs once the final image is complete, after which the camera target is bound again, this
    // time with false because its contents must survive.
    if ((camera->GetDepthTextureMode() & kCameraDepthNormalsTexture) != 0)
    {
        CombineDepthNormals(*camera);
        BindDeferredCameraTarget(cameraTarget, false, *camera);
    }
    device.SetViewMatrix(context.worldToCamera);
    device.SetFrontFaceFlip(false);
    return true;
}

// Any path other than 2 goes to deferred shading, not just 3, so the caller must already have
// settled on a deferred path.
bool RenderDeferredPathLoop(RenderLoopContext& context, std::vector<RenderObjectData>& opaque, std::vector<RenderObjectData>& leftOver,
                            CullResults& results)
{
    if (context.renderingPath == 2)
        return LegacyDeferredRenderLoop(context, opaque, leftOver, results);
    return DeferredShadingRenderLoop(context, opaque, leftOver, results);
}

// Works on the depth copy made while the loop ran, so it belongs after RenderDeferredPathLoop.
void RenderDeferredPathDepthTextures(RenderLoopContext& context, const std::vector<RenderObjectData>& objects, bool leftOvers)
{
    RenderToCameraDepthTextures(context, GetDeferredDepthCopy(), objects, leftOvers);
}

// Both releases run whichever path drew; the legacy one skips slots that were not filled.
void ReleaseDeferredPathTargets()
{
    ReleaseDeferredTargets();
    ReleaseLegacyDeferredTargets();
}

void CleanupLegacyDeferredLighting()
{
    DestroyDeferredBuiltinMaterial(s_LegacyMaterialID);
}
