// Debug labels of the Metal device's objects, the native handles handed to
// plug-ins and the texture update a plug-in makes through its callback.
#include <string>

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalReadback.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

namespace
{
// The label of a texture: the name, with " MSAA" for multisampled ones.
std::string MetalTextureLabel(const MTLTexture& texture, const char* name)
{
    // A null name counts as an empty one, so a four-sample texture without a name is labelled "
    // MSAA" and a single-sample one gets an empty label.
    std::string label = name != nullptr ? name : "";
    if (texture.sampleCount() > 1)
        label += " MSAA";
    return label;
}

// Labels a texture and answers the label it got (empty without a texture).
std::string LabelMetalTexture(MTLTexture* texture, const char* name)
{
    if (texture == nullptr)
        return std::string();
    // The finished label goes back to the caller so that the resolved texture's label can be built
    // from it, suffix included.
    std::string label = MetalTextureLabel(*texture, name);
    texture->setLabel(label);
    return label;
}

void LabelResolvedTexture(MTLTexture* resolved, const std::string& label)
{
    // The suffix follows the whole label: a multisampled "Shadow" gives "Shadow MSAA" and its
    // resolved texture "Shadow MSAA resolved".
    if (resolved != nullptr)
        resolved->setLabel(label + " resolved");
}
}  // namespace

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(texture);
    if (entry == nullptr)
        return;
    const std::string label = LabelMetalTexture(entry->texture, name);
    LabelResolvedTexture(entry->resolvedTexture, label);
}

void GfxDeviceMetal::SetRenderSurfaceDebugName(RenderSurfaceBase* surface, const char* name)
{
    // A null surface stays null through the cast, so the one test below covers it before the flags
    // are read.
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr || (s->flags & kMetalSurfaceNoStorage) != 0)
        return;
    const std::string label = LabelMetalTexture(s->texture, name);
    // resolvedOrStencilTexture has two meanings: on a colour surface it is the resolved texture,
    // otherwise the stencil texture. This branch must return before the stencil labelling below.
    if (s->colorSurface != 0)
    {
        LabelResolvedTexture(s->resolvedOrStencilTexture, label);
        return;
    }
    // The stencil texture's label depends on its own sample count, and its resolved texture takes
    // that label, not the depth one.
    const std::string stencilLabel = LabelMetalTexture(s->resolvedOrStencilTexture, name);
    LabelResolvedTexture(s->depthResolveTexture, label);
    LabelResolvedTexture(s->stencilResolveTexture, stencilLabel);
}

void GfxDeviceMetal::SetGpuProgramDebugName(GpuProgram* program, const char* name)
{
    // A program whose kind is unset was never created.
    GpuProgramMetal* metal = dynamic_cast<GpuProgramMetal*>(program);
    // The dynamic_cast gives null for a null program and for one of another kind, and both leave
    // here.
    if (metal == nullptr || metal->stage == kGpuProgramStageUnset)
        return;
    metal->SetName(name);
    if (MTLFunction* kernel = metal->GetPatchKernel())
        if (GetGraphicsCaps().metal.hasFunctionLabel)
            kernel->setLabel(name != nullptr ? name : "");
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return nullptr;
    // The plug-in may hand it to the GPU this frame.
    b->GetAllocation().frame = MetalCurrentFrameNumber();
    // The raw pointer comes with no retain, so the buffer's allocation keeps the ownership.
    return b->GetAllocation().buffer.get();
}

void GfxDeviceMetal::IssuePluginCustomTextureUpdate(TextureUpdateCallback callback, const GfxTextureUpdateRecord& given)
{
    // The fields are written over below, so the work is done on a copy and the caller's record
    // stays as it was.
    GfxTextureUpdateRecord record = given;
    // The layout picks the pair of events sent to the plug-in: 9 then 10 for the second layout, 7
    // then 8 for the first.
    const bool second = record.IsSecondLayout();
    // Plain truncation would let an identifier such as 0x100000005 reach texture 5, so large ones
    // are clamped instead.
    const uint64_t identifier = record.Identifier();
    // Ids past the 32-bit range are as far out of the table as any.
    const TextureID id(identifier > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(identifier));
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr || entry->texture == nullptr || callback == nullptr)
        return;
    MTLTexture* texture = entry->texture;
    const int format = MetalToReadbackTextureFormat(texture->pixelFormat());
    record.SetField(0, static_cast<uint32_t>(format));
    record.SetField(1, static_cast<uint32_t>(texture->width()));
    record.SetField(2, static_cast<uint32_t>(texture->height()));
    record.SetField(3, static_cast<uint32_t>(GetRowBytesFromWidthAndFormat(1, static_cast<TextureFormat>(format))));
    // Cleared first, so that a plug-in that supplies no pixels leaves it null and the upload is
    // skipped.
    record.SetData(nullptr);
    // The plug-in sees the record from its data pointer on.
    void* const pluginData = record.bytes + 8;
    callback(second ? 9 : 7, pluginData);
    if (const void* data = record.Data())
        UploadTextureSubData2DMetal(id, static_cast<const uint8_t*>(data), 0, 0, static_cast<int>(texture->width()),
                                    static_cast<int>(texture->height()), format, GetActiveColorSpace() != 1);
    // The closing event is sent whether or not there was data, with the same pointer and after the
    // upload has read the pixels.
    callback(second ? 10 : 8, pluginData);
}

bool GfxDeviceMetal::MetalTakePendingDrawable(RenderSurfaceMetal& surface)
{
    if (surface.colorSurface == 0 || surface.pendingLayer == nullptr || GetMetalPlatformHooks().nextDrawableTexture == nullptr)
        return false;
    // Without a drawable the pending layer stays set, so a later call can try again.
    MTLTexture* drawable = GetMetalPlatformHooks().nextDrawableTexture(surface.pendingLayer);
    if (drawable == nullptr)
        return false;
    // A surface with a resolve texture takes the drawable there and keeps its multisampled
    // texture; another takes it as its main texture. The reference lets the assignment below
    // change the surface's own field.
    MTLTexture*& slot = surface.resolvedOrStencilTexture != nullptr ? surface.resolvedOrStencilTexture : surface.texture;
    MTLTexture* old = slot;
    // The new texture is retained before the old one is released, so the slot survives when both
    // are the same object.
    slot = MTLRetain(drawable);
    MTLRelease(old);
    // Clearing the layer makes the next call return false at the first test, so one pending layer
    // yields one drawable.
    surface.pendingLayer = nullptr;
    m_FrameTookDrawable = true;
    return true;
}
