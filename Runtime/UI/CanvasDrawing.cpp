/*
 * Draws built batches straight to the device and ties the canvas frame to the player's.
 * InstallCanvasFrameHooks points the frame hooks, player-loop slots and engine callbacks at small
 * functions that forward to the canvas manager. For overlays, BeginOverlayRendering prepares the
 * device state, then DrawOverlayCanvas walks a canvas's batches in order, recursing into nested
 * canvases and handing the rest to DrawCanvasBatch. That one brackets its draws with
 * SwitchClipKeyword and RestoreClipKeyword, because the keyword lives on the material and not on
 * the batch.
 */
#include "Runtime/UI/CanvasDrawing.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuild.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace UI
{
namespace
{
const char* const kClipKeyword = "ZERUZ_UI_CLIP_RECT";

FastPropertyName& GUIZTestModeName()
{
    // The initialiser of the second static runs Init once, at the first call; later calls return
    // the name ready for use.
    static FastPropertyName s_Name;
    static bool s_Init = [] {
        s_Name.Init("zeruz_GUIZTestMode");
        return true;
    }();
    (void)s_Init;
    return s_Name;
}

FastPropertyName& UseClipRectName()
{
    static FastPropertyName s_Name;
    static bool s_Init = [] {
        s_Name.Init("_UseClipRect");
        return true;
    }();
    (void)s_Init;
    return s_Name;
}

// Sets shader even when it returns null, so a caller must test the returned subshader and not the
// shader.
ParsedSubShader* CanvasActiveSubShader(Material& material, Shader*& shader)
{
    shader = material.GetShader();
    ParsedShader* parsed = shader != nullptr ? shader->GetShaderFormShader() : nullptr;
    if (parsed == nullptr || parsed->subShaders.empty())
        return nullptr;
    // Keeps a too large index inside the list: index 3 with two subshaders picks 1. The empty
    // check above keeps size() - 1 from wrapping around.
    const size_t active = std::min<size_t>(shader->GetActiveSubShaderIndex(), parsed->subShaders.size() - 1);
    return parsed->subShaders[active];
}

// Ids that no longer resolve to a camera are dropped, and the others keep their order.
std::vector<Camera*> CamerasOf(const std::vector<int32_t>& ids)
{
    std::vector<Camera*> out;
    for (int32_t id : ids)
        if (Camera* c = dynamic_cast<Camera*>(Object::IDToPointer(id)))
            out.push_back(c);
    return out;
}

// Like the hooks below, it looks the manager up at each call, so an installed hook does nothing
// while there is no manager.
void HookRectTransforms()
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->UpdateRectTransforms();
}
void HookPlacement()
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->PlaceCanvasesOnCameras();
}
void HookUpdate()
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->UpdateCanvases();
}
void HookEmitOffscreen()
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->EmitForCameras(CamerasOf(GetRenderManager().GetOffScreenCameras()), -1);
}
void HookEmitOnscreen()
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->EmitForCameras(CamerasOf(GetRenderManager().GetOnScreenCameras()), -1);
}
void HookOverlays(int display)
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->RenderOverlays(display);
}
void HookManualCamera(Camera* camera)
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        if (camera != nullptr)
            m->EmitForCamera(*camera);
}
// A new stereo device may warn again of the overlay canvases it hides.
void HookXRDeviceChanged()
{
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->ClearVRWarning();
}
} // namespace

// Offsets grow in the order of the put calls, so that order is the vertex layout and has to agree
// with the geometry writer and with GetCanvasVertexStrideForMask. Position, colour and the first
// texture coordinate are always present: mask 0 takes 12 + 4 + 8 = 24 bytes. Mask 0x2 adds a
// normal for 36, which moves the colour from offset 12 to 24.
MeshVertexFormat* GetCanvasVertexFormat(int32_t mask)
{
    ChannelInfo channels[kVertexChannelCount];
    uint8_t offset = 0;
    auto put = [&](int channel, uint8_t format, uint8_t dimension, uint8_t bytes) {
        channels[channel] = ChannelInfo{0, offset, format, dimension};
        offset = static_cast<uint8_t>(offset + bytes);
    };
    put(kVertexChannelPosition, kVertexFormatFloat, 3, 12);
    if (mask & 0x2)
        put(kVertexChannelNormal, kVertexFormatFloat, 3, 12);
    if (mask & 0x4)
        put(kVertexChannelTangent, kVertexFormatFloat, 4, 16);
    put(kVertexChannelColor, kVertexFormatUNorm8Color, 4, 4);
    put(kVertexChannelTexCoord0, kVertexFormatFloat, 2, 8);
    // Coordinate sets 1, 2 and 3 answer to mask bits 0x20, 0x40 and 0x80.
    for (int u = 1; u < 4; ++u)
        if (mask & (0x10 << u))
            put(kVertexChannelTexCoord0 + u, kVertexFormatFloat, 2, 8);
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

bool SwitchClipKeyword(Material& material, bool anyClipping)
{
    const bool before = material.IsKeywordEnabled(kClipKeyword);
    if (!before && anyClipping)
        material.EnableKeyword(kClipKeyword);
    else if (before && !anyClipping)
        material.DisableKeyword(kClipKeyword);
    return before;
}

void RestoreClipKeyword(Material& material, bool before)
{
    // Compares with the material's present state, so the material is written only when the keyword
    // really has to change back.
    if (material.IsKeywordEnabled(kClipKeyword) == before)
        return;
    if (before)
        material.EnableKeyword(kClipKeyword);
    else
        material.DisableKeyword(kClipKeyword);
}

// The keyword applies to the batch as a whole, so a single draw call with a non-zero value decides
// for all of them. A call without a sheet, or whose sheet lacks the property, counts as not
// clipping.
bool BatchUsesClipping(const CanvasBatchData& data, const CanvasBatchRecord& batch)
{
    for (int d = 0; d < batch.drawCallCount; ++d)
    {
        const ShaderPropertySheet* sheet = data.drawCalls[batch.firstDrawCall + d].sheet;
        if (sheet == nullptr)
            continue;
        const int at = sheet->FindPropertyOfKind(UseClipRectName(), kShaderPropFloat);
        if (at >= 0 && sheet->GetFloat(at) != 0.0f)
            return true;
    }
    return false;
}

void DrawCanvasBatch(Canvas& canvas, const CanvasBatchRecord& batch)
{
    Material* material = dynamic_cast<Material*>(Object::IDToPointer(batch.material));
    CanvasBatchData& data = canvas.GetBatchData();
    if (material == nullptr || data.geometry == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // From here on every path must reach RestoreClipKeyword at the end, or the material keeps this
    // batch's keyword state; hence the nested conditions instead of early returns.
    const bool before = SwitchClipKeyword(*material, BatchUsesClipping(data, batch));
    Shader* shader = nullptr;
    ParsedSubShader* sub = CanvasActiveSubShader(*material, shader);
    MeshVertexFormat* format = GetCanvasVertexFormat(data.channelMask);
    if (sub != nullptr && format != nullptr)
    {
        // The smaller of the two counts keeps p inside the subshader's pass list when the material
        // reports more passes.
        const int passes = std::min<int>(material->GetPassCount(), static_cast<int>(sub->passes.size()));
        for (int p = 0; p < passes; ++p)
        {
            const int channels = material->ApplyPass(*sub->passes[p], GetDefaultPassContext(), shader, p);
            // A pass that answers -1 is skipped; any other answer is the channel mask used to pick
            // the vertex declaration.
            if (channels == -1)
                continue;
            VertexDeclaration* decl = format->GetVertexDeclaration(device, static_cast<uint32_t>(channels));
            VertexStreamSource stream;
            stream.buffer = data.geometry->vertexBuffer;
            stream.stride = GetCanvasVertexStrideForMask(data.channelMask);
            // Draw calls run inside the pass loop, so the whole batch goes through one pass before
            // the next one starts.
            for (int d = 0; d < batch.drawCallCount; ++d)
            {
                const CanvasDrawCall& dc = data.drawCalls[batch.firstDrawCall + d];
                if (dc.sheet != nullptr)
                    device.ApplyShaderProperties(*dc.sheet);
                DrawBuffersRange r;
                r.topology = dc.range.topology;
                // This is an offset in bytes, not a count of indices: with 16-bit indices, the
                // seventh index starts at byte 12.
                r.firstIndexByte = static_cast<uint32_t>(dc.range.firstIndexByte);
                r.indexCount = static_cast<uint32_t>(dc.range.indexCount);
                r.baseVertex = static_cast<uint32_t>(dc.range.baseVertex);
                r.firstVertex = static_cast<uint32_t>(dc.range.firstVertex);
                r.vertexCount = static_cast<uint32_t>(dc.range.vertexCount);
                r.instanceCount = 1;
                device.DrawBuffers(data.geometry->indexBuffer, kIndexFormat16, &stream, 1, &r, 1, decl);
            }
        }
    }
    RestoreClipKeyword(*material, before);
}

void SetGUIZTestMode(float mode) { GetGlobalShaderProperties().SetFloat(GUIZTestModeName(), 0, mode); }

// Sets up state for the whole display, with the viewport covering its full size; the projection is
// left to DrawOverlayCanvas, since it differs per canvas.
void BeginOverlayRendering(int display)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(4, GfxColor(), 1.0f, 0);
    int w = 0, h = 0;
    GetDisplayRenderingSize(display, w, h);
    RectInt viewport;
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = w;
    viewport.height = h;
    device.SetViewport(viewport);
    int slot = -1;
    // The size test avoids dividing by zero when the display size is unknown. A 100 by 50 display
    // gives (100, 50, 1.01, 1.02).
    if (w > 0 && h > 0 && FindBuiltinVector("_ScreenParams", &slot))
        device.GetBuiltinValues().GetVector(slot) = ShaderVector4f{float(w), float(h), 1.0f + 1.0f / w, 1.0f + 1.0f / h};
    SetGUIZTestMode(8.0f);
}

void DrawOverlayCanvas(Canvas& canvas)
{
    GameObject* go = canvas.GetGameObjectPtr();
    if (go == nullptr)
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    // Has to come before the batches are read, because the build jobs may still be writing them,
    // and before drawing, because it uploads the geometry.
    CompleteCanvasGeometry(data);
    std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    // With no batches there is nothing to mark where nested canvases belong, so they are drawn in
    // list order.
    if (data.batches.empty())
    {
        for (Canvas* n : nested)
            DrawOverlayCanvas(*n);
        return;
    }
    // Counts the nested-canvas batches met so far: the first stands for nested[0], the second for
    // nested[1]. Batches A, nested, B, nested therefore draw A, nested[0], B, nested[1], so the
    // list must be in the same order as those batches. A marker beyond the end of the list draws
    // nothing.
    size_t next = 0;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const CanvasBatchRecord& b : data.batches)
    {
        if (b.nestedCanvas)
        {
            if (next < nested.size())
                DrawOverlayCanvas(*nested[next++]);
            continue;
        }
        if (data.geometry == nullptr)
            continue;
        // Set again for each batch, because a nested canvas drawn in between leaves its own
        // projection on the device.
        device.SetProjectionMatrix(canvas.GetOverlayProjection());
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        DrawCanvasBatch(canvas, b);
    }
}

// Can be called repeatedly: the hooks and slots are plain assignments, and the two callbacks are
// registered only if they are not yet in their lists.
void InstallCanvasFrameHooks()
{
    PlayerFrameHooks& hooks = GetPlayerFrameHooks();
    hooks.canvasUpdateBegin = &HookPlacement;
    hooks.canvasUpdate = &HookUpdate;
    hooks.canvasEmitBegin = &HookEmitOffscreen;
    hooks.canvasEmit = &HookEmitOnscreen;
    hooks.displayBegin = &HookOverlays;
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_UpdateCanvasRectTransform) = &HookRectTransforms;
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateCanvasRectTransform) = &HookRectTransforms;
    CallbackArray1<Camera*>& manual = GetEngineCallbackRegistry().cameraRenderedOnDemand;
    if (!manual.IsRegistered(&HookManualCamera))
        manual.Register(&HookManualCamera);
    CallbackArray& xrChanged = GetEngineCallbackRegistry().xrDeviceChanged;
    if (!xrChanged.IsRegistered(&HookXRDeviceChanged))
        xrChanged.Register(&HookXRDeviceChanged);
}

void RemoveCanvasFrameHooks()
{
    PlayerFrameHooks& hooks = GetPlayerFrameHooks();
    // canvasUpdate stands for the whole group of five hooks: if it now points elsewhere, all five
    // are left as they are. The loop slots below are checked one by one.
    if (hooks.canvasUpdate == &HookUpdate)
    {
        hooks.canvasUpdateBegin = nullptr;
        hooks.canvasUpdate = nullptr;
        hooks.canvasEmitBegin = nullptr;
        hooks.canvasEmit = nullptr;
        hooks.displayBegin = nullptr;
    }
    if (PlayerLoopSlot(kPlayerLoop_EarlyUpdate_UpdateCanvasRectTransform) == &HookRectTransforms)
        PlayerLoopSlot(kPlayerLoop_EarlyUpdate_UpdateCanvasRectTransform) = nullptr;
    if (PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateCanvasRectTransform) == &HookRectTransforms)
        PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateCanvasRectTransform) = nullptr;
    GetEngineCallbackRegistry().cameraRenderedOnDemand.Unregister(&HookManualCamera);
    GetEngineCallbackRegistry().xrDeviceChanged.Unregister(&HookXRDeviceChanged);
}
} // namespace UI
