/*
 * Draws reflections for the deferred path into their own target, then composites that target into
 * the light buffer. One pass of the material covers the geometry with the default reflection and
 * then goes over the sorted probes, where the place of a probe's volume between the camera planes
 * selects a full-screen quad, a plain volume draw or a volume draw behind a stencil pre-pass. The
 * material's second pass does the composite. Probe values are written as globals before SetPass,
 * and depth, cull and stencil states are set after it. The material and the cube mesh are
 * remembered by instance ID.
 */
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr int kDeferredReflectionsSetting = 1;
constexpr int kEventBeforeReflections = 21, kEventAfterReflections = 22;
constexpr uint8_t kStencilEqual = 3, kStencilAlways = 8, kStencilZero = 1;
constexpr int8_t kDepthLessEqual = 4, kDepthGreater = 5, kDepthAlways = 8;
constexpr uint32_t kGeometryBit = kDeferredStencilGeometry, kVolumeBit = kDeferredStencilVolume;

int32_t s_MaterialID = 0;
int32_t s_CubeID = 0;

// The mesh is found again from its instance ID at each call, so a cube that was destroyed is asked
// for anew instead of being reached through a stale pointer.
Mesh* UnitCube()
{
    if (s_CubeID != 0)
        if (Mesh* mesh = dynamic_cast<Mesh*>(InstanceIDToObject(s_CubeID)))
            return mesh;
    // Asked only when the table holds it: without the cube every probe is
    // a full-screen quad, its box kept by the shader's weight.
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    Object* mesh = builtins.FindEntry(TypeOf<Mesh>(), "Cube.fbx") != nullptr ? builtins.GetResource(TypeOf<Mesh>(), "Cube.fbx") : nullptr;
    s_CubeID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    return dynamic_cast<Mesh*>(mesh);
}

// The same operation runs on pass, stencil fail and depth fail. With kStencilZero this clears the
// bits of the write mask wherever the volume is rasterised, also on pixels that are not lit.
GfxStencilState StencilTest(uint32_t readMask, uint32_t writeMask, uint8_t op)
{
    GfxStencilState s;
    s.enabled = true;
    s.readMask = static_cast<uint8_t>(readMask);
    s.writeMask = static_cast<uint8_t>(writeMask);
    s.frontCompare = s.backCompare = kStencilEqual;
    s.frontPass = s.backPass = op;
    s.frontFail = s.backFail = op;
    s.frontDepthFail = s.backDepthFail = op;
    return s;
}

// Depth writes stay off: these draws test against the scene's depth, which the lights still need
// unchanged afterwards.
void SetDepthTest(GfxDevice& device, int8_t func)
{
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = func;
    device.SetDepthState(device.CreateDepthState(depth));
}

void SetCull(GfxDevice& device, int cullMode)
{
    GfxRasterState raster;
    raster.cullMode = cullMode;
    device.SetRasterState(device.CreateRasterState(raster));
}

void SetStencilOff(GfxDevice& device)
{
    GfxStencilState off;
    off.readMask = off.writeMask = 255;
    off.frontCompare = off.backCompare = kStencilAlways;
    device.SetStencilState(device.CreateStencilState(off), 0);
}

void WriteProbe(const DeferredReflectionProbe& p, const float boxMin[4], const float boxMax[4], const float position[4], float blend)
{
    RenderSettingsWriteGlobalTexture("zeruz_SpecCube0", p.textureID, p.dimension);
    RenderSettingsWriteGlobalVector("zeruz_SpecCube0_HDR", p.decode[0], p.decode[1], p.decode[2], p.decode[3]);
    RenderSettingsWriteGlobalVector("zeruz_SpecCube0_BoxMin", boxMin[0], boxMin[1], boxMin[2], boxMin[3]);
    RenderSettingsWriteGlobalVector("zeruz_SpecCube0_BoxMax", boxMax[0], boxMax[1], boxMax[2], boxMax[3]);
    RenderSettingsWriteGlobalVector("zeruz_SpecCube0_ProbePosition", position[0], position[1], position[2], position[3]);
    // The blend distance travels in w of the second cube's position, while w of the first one's
    // position is the box projection switch, 1 or 0.
    RenderSettingsWriteGlobalVector("zeruz_SpecCube1_ProbePosition", 0.0f, 0.0f, 0.0f, blend);
}

void SetBlend(Material& material, float src, float dst)
{
    material.SetFloat(FastPropertyName("_SrcBlend"), src);
    material.SetFloat(FastPropertyName("_DstBlend"), dst);
}

// A quad over the screen: culling forced off where the device flips
// faces itself.
void DrawScreenQuad(GfxDevice& device, const float rays[4][3])
{
    const bool force = device.GetUserBackfaceMode();
    if (force)
        device.SetForceCullMode(0);
    DrawDeferredQuad(device, rays);
    if (force)
        device.SetForceCullMode(-1);
}
} // namespace

DeferredReflectionDraw ClassifyDeferredReflectionProbe(const Vector3f& centre, const Vector3f& extents, float b, const Vector3f& cameraPosition,
                                                       const Vector3f& viewDirection, float nearPlane, float farPlane)
{
    // Example with b 0, extents (1, 2, 2), near 0.3 and far 1000: r is 3, so a centre 10 ahead
    // covers 7 to 13, touches neither plane and takes the pre-pass. A centre 2 ahead covers -1 to
    // 5 and crosses near. A sphere that reaches just the far plane leaves the three flags false
    // and is drawn by its outside faces.
    const float r = Magnitude(extents + Vector3f(b, b, b));
    const float d = Dot(centre - cameraPosition, viewDirection);
    // The 0.1% margins count a sphere that almost touches a plane as touching it, because the
    // pre-pass needs a volume with no face cut away.
    const bool reachesFar = farPlane * 0.999f <= d + r, reachesNear = nearPlane * 1.001f >= d - r;
    DeferredReflectionDraw draw;
    draw.spans = reachesFar && reachesNear;
    draw.crossesNear = !draw.spans && reachesNear;
    draw.prepass = !reachesFar && !reachesNear;
    return draw;
}

Material* DeferredReflectionsMaterial()
{
    return DeferredBuiltinMaterial(kDeferredReflectionsSetting, s_MaterialID);
}

void CleanupDeferredReflections()
{
    DestroyDeferredBuiltinMaterial(s_MaterialID);
    s_CubeID = 0;
}

RenderTexture* RenderDeferredReflections(GfxDevice& device, Material& material, const RenderLoopContext& context, const DeferredTargets& targets,
                                         const DeferredLightMapping& mapping)
{
    Camera* camera = context.camera;
    RenderTexture* reflections = camera != nullptr ? BeginDeferredReflectionsTarget(targets) : nullptr;
    if (reflections == nullptr)
        return nullptr;
    device.SetFrontFaceFlip(false);
    PassApplyContext passContext = GetDefaultPassContext();
    passContext.keywords.Enable(CreateShaderKeyword("LIGHTPROBE_SH"));
    // The probes' passes light by the scene's ambient probe, not by the
    // harmonics the last object drawn left behind.
    SphericalHarmonicsL2 ambient;
    if (const RenderSettings* settings = GetRenderSettings())
        ambient = settings->m_EffectiveAmbientProbe;
    float sh[7][4];
    ambient.GetShaderConstants(sh);
    static const char* const kSHNames[7] = {"zeruz_SHAr", "zeruz_SHAg", "zeruz_SHAb", "zeruz_SHBr", "zeruz_SHBg", "zeruz_SHBb", "zeruz_SHC"};
    for (int i = 0; i < 7; ++i)
        RenderSettingsWriteGlobalVector(kSHNames[i], sh[i][0], sh[i][1], sh[i][2], sh[i][3]);
    camera->InvokeCameraEvent(kEventBeforeReflections, context.nodes);

    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert3DAffine(context.worldToCamera, cameraToWorld);
    // View space looks down its negative z axis. A degenerate matrix gives a zero direction: d is
    // then 0, and a probe counts as crossing the near plane unless its radius reaches the far one.
    Vector3f view = -cameraToWorld.GetAxisZ();
    const float length = Magnitude(view);
    view = length > 1e-5f ? view / length : Vector3f(0, 0, 0);
    const float nearPlane = camera->GetNear(), farPlane = camera->GetFar();
    SetStencilOff(device);
    Mesh* cube = UnitCube();

    // The default reflection over every pixel with geometry.
    DeferredReflectionProbe fallback;
    const bool hasDefault = GetDeferredDefaultReflection(fallback);
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite bounds put no position outside the default reflection's box, and w 0 in the
    // position turns box projection off.
    const float unboundedMin[4] = {-inf, -inf, -inf, 1}, unboundedMax[4] = {inf, inf, inf, 1}, origin[4] = {0, 0, 0, 0};
    WriteProbe(fallback, unboundedMin, unboundedMax, origin, 1.0f);
    RenderSettingsWriteGlobalFloat("_LightAsQuad", 1.0f);
    // The default reflection replaces what the target holds, and the probes get their own factors
    // before the loop. Either pair has to be in the material before SetPass applies it.
    SetBlend(material, 1.0f, 0.0f);
    if (hasDefault)
    {
        DeviceMVPMatricesState matrices(device);
        LoadFullScreenOrthoMatrices(device);
        if (material.SetPass(0, passContext, 0) != -1)
        {
            SetDepthTest(device, kDepthAlways);
            SetCull(device, 0);
            // Reading just the geometry bit keeps the quad off background pixels, which hold on to
            // the target's clear value.
            device.SetStencilState(device.CreateStencilState(StencilTest(kGeometryBit, 255, 0)), static_cast<int>(kGeometryBit));
            DrawScreenQuad(device, mapping.rays);
        }
    }

    std::vector<DeferredReflectionProbe> probes = CollectDeferredReflectionProbes();
    std::vector<const DeferredReflectionProbe*> order;
    for (const DeferredReflectionProbe& p : probes)
        order.push_back(&p);
    // Pointers are sorted, not the probes, so the vector they point into must not change until the
    // loop ends. std::sort promises no order between probes that compare equal.
    std::sort(order.begin(), order.end(), &CompareProbeDrawOrder);
    SetBlend(material, 5.0f, 10.0f);
    for (const DeferredReflectionProbe* p : order)
    {
        const float b = p->blendDistance;
        const Vector3f c = p->centre, e = p->extents;
        Matrix4x4f volume;
        volume.SetTranslate(c);
        // The unit cube takes the box plus the blend margin on both sides: extents 5 and blend 1
        // give a scale of 12, which reaches 6 from the centre. The bounds written for the shader
        // stay at 5, without the margin.
        volume.Scale(Vector3f(2.0f * (e.x + b), 2.0f * (e.y + b), 2.0f * (e.z + b)));
        const float boxMin[4] = {c.x - e.x, c.y - e.y, c.z - e.z, 1}, boxMax[4] = {c.x + e.x, c.y + e.y, c.z + e.z, 1};
        const float position[4] = {p->position.x, p->position.y, p->position.z, p->boxProjection ? 1.0f : 0.0f};
        // Held at 0.001 or more, so the shader is not given a zero blend distance for a hard-edged
        // box.
        WriteProbe(*p, boxMin, boxMax, position, std::max(b, 0.001f));
        DeferredReflectionDraw draw = ClassifyDeferredReflectionProbe(c, e, b, context.cameraPosition, view, nearPlane, farPlane);
        if (cube == nullptr)
            draw = DeferredReflectionDraw{true, false, false};
        DeviceMVPMatricesState matrices(device);
        if (draw.spans)
            LoadFullScreenOrthoMatrices(device);
        else
        {
            device.SetProjectionMatrix(mapping.cameraProjection);
            device.SetViewMatrix(context.worldToCamera);
        }
        RenderSettingsWriteGlobalFloat("_LightAsQuad", draw.spans ? 1.0f : 0.0f);
        if (draw.prepass)
        {
            // The volume's pixels get the volume bit; without the stencil
            // shader the volume is drawn unmarked, as one crossing no plane.
            const int channels = BeginLightStencilPrepass(device, passContext, 0, kGeometryBit);
            // When the pre-pass cannot run, the later test must not ask for the volume bit, since
            // this probe has marked no pixel with it.
            if (channels != -1)
                DrawMeshWithMatrix(static_cast<uint32_t>(channels), *cube, volume, -1);
            else
                draw.prepass = false;
            // Comes before the material's SetPass, so the default blend state set in it does not
            // replace the blend of the probe's pass.
            EndLightStencilPrepass(device);
        }
        const int channels = material.SetPass(0, passContext, 0);
        if (channels == -1)
            continue;
        if (draw.spans)
        {
            SetDepthTest(device, kDepthAlways);
            SetCull(device, 0);
            device.SetStencilState(device.CreateStencilState(StencilTest(kGeometryBit, 255, 0)), static_cast<int>(kGeometryBit));
            DrawScreenQuad(device, mapping.rays);
            continue;
        }
        // Inside faces when the volume holds the near plane, else the
        // outside ones in front of the geometry.
        SetDepthTest(device, draw.crossesNear ? kDepthGreater : kDepthLessEqual);
        // With the near plane inside the volume the outside faces are cut away, so the inside ones
        // are drawn where they lie behind the geometry.
        SetCull(device, draw.crossesNear ? 1 : 2);
        // After a pre-pass a pixel needs both bits. The zero operation, limited by the write mask
        // to the volume bit, wipes the mark during the draw and leaves the next probe's pre-pass a
        // clear bit to flip.
        if (draw.prepass)
            device.SetStencilState(device.CreateStencilState(StencilTest(kGeometryBit | kVolumeBit, kVolumeBit, kStencilZero)),
                                   static_cast<int>(kGeometryBit | kVolumeBit));
        else
            device.SetStencilState(device.CreateStencilState(StencilTest(kGeometryBit, 255, 0)), static_cast<int>(kGeometryBit));
        DrawMeshWithMatrix(static_cast<uint32_t>(channels), *cube, volume, -1);
    }
    SetStencilOff(device);
    camera->InvokeCameraEvent(kEventAfterReflections, context.nodes);
    return reflections;
}

void ApplyDeferredReflections(GfxDevice& device, Material& material, const DeferredTargets& targets, RenderTexture* reflections,
                              const DeferredLightMapping& mapping)
{
    const Shader* shader = material.GetShader();
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (reflections == nullptr || parsed == nullptr || parsed->subShaders.empty() || parsed->subShaders[0] == nullptr ||
        parsed->subShaders[0]->passes.size() <= 1)
        return;
    // The same factor pairs as RenderDeferredLights sets, since both draw into the one light
    // buffer and its contents depend on HDR.
    SetBlend(material, targets.hdr ? 1.0f : 2.0f, targets.hdr ? 1.0f : 0.0f);
    RenderSettingsWriteGlobalFloat("_LightAsQuad", 1.0f);
    BindDeferredReflectionsApply(targets, reflections);
    DeviceMVPMatricesState matrices(device);
    LoadFullScreenOrthoMatrices(device);
    if (material.SetPass(1, GetDefaultPassContext(), 0) == -1)
        return;
    SetDepthTest(device, kDepthAlways);
    SetCull(device, 0);
    SetStencilOff(device);
    DrawScreenQuad(device, mapping.rays);
}
