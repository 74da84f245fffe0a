/*
 * Draws full-target copies and runs chains of image filters over a camera's picture. Blit picks a
 * built-in copy material, or grabs the screen when there is no source, and BlitWithMaterial does
 * the drawing: it binds the target, sets up matrices and keywords, and draws a quad for each
 * usable pass. DoRender passes the picture from filter to filter through pooled temporaries and
 * writes the last result to the destination. Filters are kept in two ordered lists, one for opaque
 * filters and one for final ones. The built-in materials are shared by all blits and remembered by
 * instance id.
 */
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"

#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Position matters: the blit material constants index this table and s_BlitMaterialIDs alike, so a
// name moved here without its constant would load the wrong shader.
const char* const kBlitShaderNames[kBlitMaterialCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
};
// Ids rather than pointers, so a material that has since been destroyed is noticed at the next
// lookup. 0 means not created yet.
int32_t s_BlitMaterialIDs[kBlitMaterialCount] = {};

// Tells whether a depth slice has a meaning for this target; null counts as not layered.
bool BlitIsLayeredTarget(const RenderTexture* texture)
{
    const int dimension = texture != nullptr ? int(texture->GetDimension()) : 0;
    return dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
}

// Keeps a blit's quad filled while the device is in wireframe mode, and puts the mode back on
// every way out of the blit.
struct BlitWireframeOff
{
    GfxDevice& device;
    bool saved;
    explicit BlitWireframeOff(GfxDevice& d) : device(d), saved(d.GetWireframe()) { device.SetWireframe(false); }
    ~BlitWireframeOff() { device.SetWireframe(saved); }
};

// A blit to a target that is no eye texture runs mono; the device's mode
// comes back afterwards.
struct BlitStereoOff
{
    GfxDevice& device;
    int saved;
    explicit BlitStereoOff(GfxDevice& d) : device(d), saved(d.GetSinglePassStereo())
    {
        if (saved != 0)
            device.SetSinglePassStereoMode(0);
    }
    ~BlitStereoOff()
    {
        if (saved != 0)
            device.SetSinglePassStereoMode(saved);
    }
};

// A negative vertical texel size marks an image stored upside down; the quad is then filled with
// the flip requested.
bool BlitTextureIsFlipped(const Texture* texture)
{
    return texture != nullptr && texture->GetTexelSizeY() < 0.0f;
}
}  // namespace

Material* ImageFilters::GetBlitMaterial(int index)
{
    if (index < 0 || index >= kBlitMaterialCount)
        return nullptr;
    // An id of 0 or one that no longer names a material falls through, and the material is created
    // anew.
    if (Material* cached = CommandMaterialOf(s_BlitMaterialIDs[index]))
        return cached;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitShaderNames[index]) : nullptr;
    if (shader == nullptr)
    {
        // The stored id stays as it was, so a later call tries again once the shader can be found.
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = CreateBlitMaterialForShader(*shader);
    s_BlitMaterialIDs[index] = BlitMaterialInstanceID(material);
    return material;
}

// Unlike GetBlitMaterial this creates nothing and logs nothing; it answers null until a blit has
// needed the material.
Material* ImageFilters::PeekBlitMaterial(int index)
{
    return index >= 0 && index < kBlitMaterialCount ? CommandMaterialOf(s_BlitMaterialIDs[index]) : nullptr;
}

// Clears the ids without destroying the materials. The next GetBlitMaterial call for an index
// makes a new one.
void ImageFilters::ForgetBlitMaterials()
{
    std::fill(std::begin(s_BlitMaterialIDs), std::end(s_BlitMaterialIDs), 0);
}

void ImageFilters::Blit(PassApplyContext& state, Texture* source, RenderTexture* destination, int depthSlice, const float scale[2],
                        const float offset[2], uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    if (source == nullptr && destination != nullptr)
    {
        // A null source copies the screen into the destination.
        int x = 0, y = 0, width = destination->GetWidth(), height = destination->GetHeight();
        if (Camera* camera = GetRenderManager().GetCurrentCamera())
        {
            int px[4];
            camera->ComputeViewportPixels(px);
            // With a current camera its pixel rectangle is grabbed; without one the area starts at
            // 0,0 and has the destination's size.
            x = px[0], y = px[1], width = px[2], height = px[3];
        }
        if (!destination->IsCreated())
            destination->Create();
        device.GrabIntoRenderTexture(destination->GetColorSurface(), destination->GetDepthSurface(), x, y, width, height);
        return;
    }
    // A texture cannot be read and drawn to in the same blit, so copying one onto itself does
    // nothing.
    if (source != nullptr && source == destination)
        return;
    // Depth textures need their own copy shader. Null source and null destination together also
    // get here, and use the ordinary copy material.
    Material* material = GetBlitMaterial(source != nullptr && source->IsDepthFormatTexture() ? kBlitCopyDepth : kBlitCopy);
    if (material == nullptr)
        return;
    BlitWithMaterial(state, source, destination, depthSlice, *material, CommandMaterialName(*material), CommandMaterialShader(*material), -1,
                     flags | kBlitBindMainTex, -1, scale, offset);
}

void ImageFilters::BlitWithMaterial(PassApplyContext& state, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                                    const char* materialName, Shader* shader, int pass, uint32_t flags, int cubeFace, const float scale[2],
                                    const float offset[2])
{
    // A pass of -1 draws all passes in order, while any other value must lie in 0 to passCount -
    // 1. A bad pass is rejected before any device state changes.
    const int passCount = CommandMaterialPassCount(material);
    int first = 0, last = passCount - 1;
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            DebugStringToFileFormat(__FILE__, __LINE__, kError, "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                                    materialName, passCount);
            return;
        }
        first = last = pass;
    }
    // A material that declares _MainTex gets the source bound even when the caller did not ask for
    // it.
    if (CommandMaterialHasProperty(material, "_MainTex"))
        flags |= kBlitBindMainTex;
    GfxDevice& device = GetGfxDevice();
    // These guards, and the keyword scope further down, undo their changes when the function
    // returns, in reverse order of declaration.
    DeviceMVPMatricesState matrices(device);
    BlitWireframeOff wireframe(device);
    BlitStereoOff stereo(device);

    RenderTexture* active = RenderTexture::GetActive(0);
    // Even without kBlitSetRenderTarget, an antialiased active target or bound random-write
    // targets cause the destination to be bound.
    if ((flags & kBlitSetRenderTarget) != 0 || (active != nullptr && active->GetRenderTextureDesc().antiAliasing > 1) || device.HasRandomWriteTargets())
    {
        uint32_t activation = (flags & kBlitKeepViewport) != 0 ? 1u : 0u;
        if (active != nullptr && active->GetRenderTextureDesc().antiAliasing > 1)
            activation |= 2u;
        if (destination != nullptr && !destination->IsCreated())
            destination->Create();
        // A destination that could not be created is passed on as null, and the slice is forced to
        // 0 unless the target has layers.
        RenderTexture* target = destination != nullptr && destination->IsCreated() ? destination : nullptr;
        RenderTexture::SetActive(target, 0, cubeFace, BlitIsLayeredTarget(target) ? depthSlice : 0, activation);
    }

    Matrix4x4f ortho;
    // The projection maps 0 to 1 on both axes onto the viewport, so the quad from 0,0 with size
    // 1,1 covers it exactly.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);

    float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const bool flipped = BlitTextureIsFlipped(source);

    // This reads the material's shared data as it is now, without rebuilding it; callers whose
    // material may have changed have to refresh it first.
    CommandKeywordScope keywords(state, CommandMaterialCurrentData(material));
    ShaderPropertySheet* sheet = CreateBlitPropertySheet();
    if ((flags & kBlitBindMainTex) != 0 && source != nullptr)
        BlitSheetBindMainTex(*sheet, source->GetInstanceID());
    if ((flags & kBlitBindMainTex) != 0)
    {
        // Scale comes first and offset second, the usual _MainTex_ST layout; a plain copy passes
        // 1, 1, 0, 0. It is set even when source is null and no texture was bound.
        const float scaleOffset[4] = {scale[0], scale[1], offset[0], offset[1]};
        BlitSheetSetMainTexST(*sheet, scaleOffset);
    }
    for (int p = first; p <= last; ++p)
    {
        const int channels = CommandMaterialSetPass(material, p, state, shader);
        // A pass that cannot be used is skipped, and the remaining passes are still drawn.
        if (channels < 0)
            continue;
        // The sheet goes on after the pass is set and before its quad is drawn, again for every
        // pass.
        device.ApplyShaderPropertiesCopied(*sheet);
        // Without vertex memory nothing is drawn.
        if (!FillBlitQuad(device, flipped, rect[0], rect[1], rect[2], rect[3]))
            break;
        DrawBlitQuad(device, static_cast<uint32_t>(channels));
    }
    // The loop leaves by break rather than return so that this release is always reached.
    DestroyBlitPropertySheet(sheet);
}

// ---------------------------------------------------------------------------
// Filter lists

void ImageFilters::AddImageFilter(const ImageFilterEntry& entry)
{
    // Adding a filter twice moves it instead of running it twice, and picks up a changed kind or
    // component index.
    RemoveImageFilter(entry);
    std::vector<ImageFilterEntry>& list = entry.kind == 0 ? m_Opaque : m_Final;
    // After the last entry of a smaller kind, or of the same kind whose
    // component comes no later.
    size_t at = 0;
    // Searches from the back. With (kind, component) entries (1,2), (1,5), (2,1), a new (1,3)
    // passes the last two and stops at (1,2), so it goes in at index 1. If nothing stops the
    // search, it goes to the front.
    for (size_t i = list.size(); i > 0; --i)
    {
        const ImageFilterEntry& e = list[i - 1];
        if (e.kind < entry.kind || (e.kind == entry.kind && e.componentIndex <= entry.componentIndex))
        {
            at = i;
            break;
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

// Only target and callback are compared, and both lists are searched, so an entry is found even if
// its kind has changed since it was added.
void ImageFilters::RemoveImageFilter(const ImageFilterEntry& entry)
{
    for (std::vector<ImageFilterEntry>* list : {&m_Opaque, &m_Final})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const ImageFilterEntry& e) { return e.target == entry.target && e.callback == entry.callback; }),
                    list->end());
}

namespace
{
// Makes a colour-only, non-antialiased pool texture with the size of like, or of the current
// camera's rectangle when like is null. The colour format comes from hdr and not from like. The
// result can be null, and the caller returns it with ReleaseTempBuffer.
RenderTexture* FilterTemporaryLike(const RenderTexture* like, bool hdr, bool dynamicScaleOff)
{
    GfxDevice& device = GetGfxDevice();
    RenderTextureDesc desc;
    if (like != nullptr)
        desc = like->GetRenderTextureDesc();
    else if (Camera* camera = GetRenderManager().GetCurrentCamera())
    {
        int px[4];
        camera->ComputeViewportPixels(px);
        desc.width = px[2];
        desc.height = px[3];
    }
    desc.antiAliasing = 1;
    desc.depthBufferFormat = 0;
    desc.colorFormat = hdr ? int(device.GetDefaultHDRRTFormat()) : int(device.GetDefaultRTFormat());
    (void)dynamicScaleOff;
    RenderTexture* texture = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    if (texture != nullptr)
    {
        texture->SetName("ImageEffects Temp");
        if (!texture->IsCreated())
            texture->Create();
    }
    return texture;
}

bool FilterIsHDR(const RenderTexture* texture)
{
    if (texture == nullptr)
        return false;
    const int format = texture->GetColorFormat();
    // If the device uses one format for both defaults, the distinction is pointless and the answer
    // is false. A texture in any format other than the HDR default counts as not HDR.
    return format == int(GetGfxDevice().GetDefaultHDRRTFormat()) && format != int(GetGfxDevice().GetDefaultRTFormat());
}

void FilterPlainBlit(RenderTexture* source, RenderTexture* destination, uint32_t flags)
{
    static const float kScale[2] = {1.0f, 1.0f};
    static const float kOffset[2] = {0.0f, 0.0f};
    ImageFilters::Blit(CommandDefaultContext(), source, destination, BlitIsLayeredTarget(destination) ? -1 : 0, kScale, kOffset, flags);
}
// The last camera of the current stack: its pixel rectangle in the target
// it is measured against now.
bool FilterLastCameraRect(RectInt& rect)
{
    const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    // The current camera must be both the one its stack is drawing and the last of that stack;
    // otherwise rect is left unset and must not be read.
    if (stack == nullptr || camera == nullptr || stack->GetCurrentCamera() != camera || !stack->IsLastCamera())
        return false;
    int px[4];
    camera->ComputeViewportPixels(px);
    rect = RectInt{px[0], px[1], px[2], px[3]};
    return true;
}

// A plain blit into a rectangle of the destination.  Binding a target
// gives the device its whole size as the viewport, so the destination is
// bound first and the rectangle set after.
void FilterBlitIntoRect(RenderTexture* source, RenderTexture* destination, const RectInt& rect)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt saved = device.GetViewport();
    if (destination != nullptr && !destination->IsCreated())
        destination->Create();
    RenderTexture::SetActive(destination != nullptr && destination->IsCreated() ? destination : nullptr, 0, -1, 0, 1u);
    device.SetViewport(rect);
    // Flags of 0 do not ask for another binding, which would replace the rectangle with the full
    // target size.
    FilterPlainBlit(source, destination, 0);
    device.SetViewport(saved);
}
}  // namespace

// With filters A, B, C from S to D, A writes S to T1, B writes T1 to T2, and C writes T2 to D;
// each temporary is released once it has been read. One filter run in place writes S to T, which
// is then copied back to S. Two in place need no copy back, since the second reads T1 and writes
// S.
void ImageFilters::DoRender(RenderTexture* source, RenderTexture* destination, const std::vector<ImageFilterEntry>& list)
{
    if (GetGraphicsCaps().renderTextureSupport <= 0)
        return;
    RectInt lastCameraRect;
    // Run in place there is no camera rectangle to aim for, so the lookup is skipped.
    const bool intoLastCameraRect = source != destination && FilterLastCameraRect(lastCameraRect);
    // Without filters the picture must still reach a different destination, so it is copied; in
    // place there is nothing to do.
    if (list.empty())
    {
        if (source != destination && intoLastCameraRect)
            FilterBlitIntoRect(source, destination, lastCameraRect);
        else if (source != destination)
            FilterPlainBlit(source, destination, kBlitSetRenderTarget);
        return;
    }
    bool hdr = FilterIsHDR(source);
    RenderTexture* current = source;
    size_t index = 0;
    // When the first filter is of kind 2, it reads a copy of the camera's pixel size instead of
    // source. A lone filter in place is exempt, because it already gets a temporary below.
    if (list.front().kind == 2 && !(source == destination && list.size() == 1))
    {
        RenderTexture* copy = FilterTemporaryLike(nullptr, hdr, false);
        FilterPlainBlit(source, copy, kBlitSetRenderTarget);
        current = copy;
    }
    for (; index + 1 < list.size(); ++index)
    {
        const ImageFilterEntry& e = list[index];
        // Once a filter has turned the picture to LDR, hdr stays false. If the second of three
        // filters does so, T1 is HDR and T2 is LDR.
        hdr = hdr && !e.transformsToLDR;
        RenderTexture* next = FilterTemporaryLike(current, hdr, list[index + 1].kind == 2);
        e.callback(e.target, current, next);
        // The source belongs to the caller and must not go back to the pool; anything else in
        // current is a temporary made here.
        if (current != source)
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(current);
        current = next;
    }
    const ImageFilterEntry& lastEntry = list.back();
    hdr = hdr && !lastEntry.transformsToLDR;
    RenderTexture* target = destination;
    RenderTexture* temporary = nullptr;
    // A stack drawing part of its target: the last filter writes a
    // temporary of the camera's size, blitted into the camera's rectangle,
    // so that the rest of the target stays as it was.
    const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    const bool throughRect = intoLastCameraRect && stack != nullptr && stack->DrawsPartOfTarget();
    // After any earlier step current is a temporary, so it equals destination only for a single
    // filter in place, which may not read and write one texture.
    if (current == destination || throughRect)
        target = temporary = FilterTemporaryLike(throughRect ? nullptr : current, hdr, false);
    // The callback has to run before current is released, as it is still the filter's input.
    lastEntry.callback(lastEntry.target, current, target);
    if (current != source && current != destination)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(current);
    if (temporary != nullptr)
    {
        if (throughRect)
            FilterBlitIntoRect(temporary, destination, lastCameraRect);
        else
            FilterPlainBlit(temporary, destination, kBlitSetRenderTarget);
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(temporary);
    }
}

void BlitForScripting(Texture* source, RenderTexture* destination)
{
    static const float kScale[2] = {1.0f, 1.0f};
    static const float kOffset[2] = {0.0f, 0.0f};
    const int slice = source != nullptr && source->GetDimension() == kTexDim2DArray ? -1 : 0;
    ImageFilters::Blit(CommandDefaultContext(), source, destination, slice, kScale, kOffset, kBlitSetRenderTarget);
}

void BlitMaterialForScripting(Texture* source, RenderTexture* destination, Material& material, int pass, bool setRenderTarget)
{
    static const float kScale[2] = {1.0f, 1.0f};
    static const float kOffset[2] = {0.0f, 0.0f};
    const int slice = source != nullptr && source->GetDimension() == kTexDim2DArray ? -1 : 0;
    // Taking and dropping a reference has one purpose: it rebuilds stale shared data, so that the
    // keyword scope in BlitWithMaterial sees the material's latest keywords.
    CommandMaterialReleaseData(CommandMaterialAcquireData(material));
    ImageFilters::BlitWithMaterial(CommandDefaultContext(), source, destination, slice, material, CommandMaterialName(material),
                                   CommandMaterialShader(material), pass, setRenderTarget ? kBlitSetRenderTarget : 0u, -1, kScale, kOffset);
}
