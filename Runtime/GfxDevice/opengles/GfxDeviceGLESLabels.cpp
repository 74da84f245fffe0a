// Debug labels of textures, render surfaces and buffers, the native names
// plug-ins ask for, the stereo draw buffer, and the texture update a native
// plug-in performs through its callback.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Label kinds of the translation table.
enum
{
    kLabelBuffer = 0,
    kLabelTexture = 7,
    kLabelRenderbuffer = 8,
};

// With KHR debug the translation's buffer kind is GL_BUFFER, and labels go
// through glObjectLabel with a terminated text; otherwise through the EXT
// entry point, which labels only on devices that have it.
void LabelGlObject(GlesFunctionTable& gl, int kind, uint32_t name, const char* text)
{
    if (name == 0 || text == nullptr || gl.translation == nullptr)
        return;
    if (gl.glObjectLabel != nullptr && gl.translation->GetLabelKind(kLabelBuffer) == GL_BUFFER)
        gl.glObjectLabel(gl.translation->GetLabelKind(kind), name, -1, text);
    else
        SetGlObjectLabel(gl, kind, name, text);
}
}  // namespace

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    RecordCall(206, "SetTextureName");
    if (const GlesTextureRecord* record = GetResource(texture))
        LabelGlObject(m_Table, kLabelTexture, record->name, name);
}

void GfxDeviceGLES::SetRenderSurfaceDebugName(RenderSurfaceBase* surface, const char* name)
{
    RecordCall(207, "SetRenderSurfaceDebugName");
    if (surface == nullptr || IsDummySurface(surface))
        return;
    const GlesTextureRecord* record = surface->textureID.IsValid() ? GetResource(surface->textureID) : nullptr;
    if (record != nullptr && record->name != 0)
        LabelGlObject(m_Table, kLabelTexture, record->name, name);
    else
        LabelGlObject(m_Table, kLabelRenderbuffer, AsGles(surface)->colorBuffer, name);
}

void GfxDeviceGLES::SetBufferDebugName(GfxBuffer* buffer, const char* name)
{
    RecordCall(208, "SetBufferDebugName");
    auto* gles = dynamic_cast<BufferGLES*>(buffer);
    if (gles != nullptr && gles->data != nullptr)
        LabelGlObject(m_Table, kLabelBuffer, gles->data->name, name);
}

// A buffer's native pointer is its GL name: what a plug-in binds.
void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    auto* gles = dynamic_cast<BufferGLES*>(buffer);
    if (gles == nullptr || gles->data == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(gles->data->name));
}

// Eye 0 draws into the left back buffer, any other eye into the right one.
// ES takes draw buffers only as a list; desktop GL has the single form.
void GfxDeviceGLES::SetStereoTarget(int eye)
{
    RecordCall(251, "SetStereoTarget");
    UseDeviceContext();
    constexpr GLenum kBackLeft = 0x0402, kBackRight = 0x0403;
    const GLenum buffer = eye == 0 ? kBackLeft : kBackRight;
    if (m_Table.Caps().gles.level >= 5 && m_Table.glDrawBuffer != nullptr)
        m_Table.glDrawBuffer(buffer);
    else if (m_Table.glDrawBuffers != nullptr)
        m_Table.glDrawBuffers(1, &buffer);
}

// The second layout names the texture through a render-buffer handle: the
// render surface whose texture the plug-in fills.  A command buffer carries
// only 32 bits, too few for a handle: what it gives is the texture's id, as
// in the first layout, so a value that names none of this device's surfaces
// is taken as an id and never read through.
void GfxDeviceGLES::IssuePluginCustomTextureUpdate(TextureUpdateCallback callback, const GfxTextureUpdateRecord& given)
{
    RecordCall(217, "IssuePluginCustomTextureUpdate");
    GfxTextureUpdateRecord record = given;
    const bool second = record.IsSecondLayout();
    const uint64_t identifier = record.Identifier();
    const auto* surface = reinterpret_cast<const RenderSurfaceBase*>(static_cast<uintptr_t>(identifier));
    TextureID id;
    if (second && m_LiveSurfaces.count(surface) != 0)
        id = surface->textureID;
    else
        // Ids past the 32-bit range are as far out of the table as any.
        id = TextureID(identifier > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(identifier));
    // Logs the out-of-range message for ids past the map.
    const GlesTextureRecord* texture = GetResource(id);
    if (texture == nullptr || texture->name == 0 || callback == nullptr)
        return;
    const int format = static_cast<int>(texture->format);
    const FormatDesc& desc = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format));
    record.SetField(0, texture->format);
    record.SetField(1, texture->width);
    record.SetField(2, texture->height);
    record.SetField(3, desc.blockSize);
    record.SetData(nullptr);
    callback(second ? 9 : 7, &record);
    if (const void* data = record.Data())
    {
        const size_t bw = desc.blockWidth > 1 ? desc.blockWidth : 1, bh = desc.blockHeight > 1 ? desc.blockHeight : 1;
        const size_t size = (texture->width + bw - 1) / bw * ((texture->height + bh - 1) / bh) * desc.blockSize;
        UploadGlTextureSubImage(m_Table, texture->name, GL_TEXTURE_2D, format, 0, 0, 0, static_cast<int>(texture->width),
                                static_cast<int>(texture->height), static_cast<int>(size), data);
    }
    callback(second ? 10 : 8, &record);
}
