// Conversions between texture formats: the source element is drawn into a
// pooled render texture of a format the destination's maps to, and the
// device copies that into the destination.  Main thread only.
#include <cstdarg>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3DCommon.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

int GetActiveColorSpace();

namespace
{
// The attribute makes the compiler check the arguments against the format: the format string is
// parameter 2 and the values start at parameter 3.
void ConvertTextureLog(const Texture* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConvertTextureLog(const Texture* context, const char* format, ...)
{
    // vsnprintf writes at most 511 characters and a terminator here, so a longer message is cut
    // short.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DebugStringToFile(buffer, 0, __FILE__, __LINE__, kError, context != nullptr ? context->GetInstanceID() : 0);
}

// The render texture format each accepted destination format renders in;
// -1 refuses the format.
int ConvertTextureRenderFormat(int textureFormat)
{
    // Several destination formats share one render format: RGB24, RGBA32 and ARGB32 all render as
    // ARGB32. A format without a case, such as DXT1, ends in the default and is refused.
    switch (textureFormat)
    {
        case kTexFormatARGB4444: return kRTFormatARGB4444;
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32: return kRTFormatARGB32;
        case kTexFormatARGBFloat: return kRTFormatARGBHalf;
        case kTexFormatRGB565: return kRTFormatRGB565;
        case kTexFormatR16: return kRTFormatR16;
        case kTexFormatRGBA4444: return kRTFormatARGB4444;
        case kTexFormatRHalf: return kRTFormatRHalf;
        case kTexFormatRGHalf: return kRTFormatRGHalf;
        case kTexFormatRGBAHalf: return kRTFormatARGBHalf;
        case kTexFormatRFloat: return kRTFormatRFloat;
        case kTexFormatRGFloat: return kRTFormatRGFloat;
        case kTexFormatRGBAFloat: return kRTFormatARGBFloat;
        case kTexFormatRG16: return kRTFormatRG16;
        case kTexFormatR8: return kRTFormatR8;
        default: return -1;
    }
}

// The device's sRGB-write state for the life of the scope.
struct ConvertTextureSRGBWrite
{
    GfxDevice& device;
    bool saved;
    // The old state is read in the initializer list, before the body sets the new one; in the
    // other order the destructor would restore the value just set.
    ConvertTextureSRGBWrite(GfxDevice& d, bool enable) : device(d), saved(d.GetSRGBWrite()) { device.SetSRGBWrite(enable); }
    ~ConvertTextureSRGBWrite() { device.SetSRGBWrite(saved); }
};

// Draws every face in faces [first, last] of a cube source into the same
// faces of the temporary through the face-selecting material.
void ConvertTextureDrawCubeFaces(Texture* src, RenderTexture* temp, int first, int last)
{
    Material* material = ImageFilters::GetBlitMaterial(kBlitConvertTexture);
    if (material == nullptr)
        return;
    static const float kScale[2] = {1.0f, 1.0f};
    static const float kOffset[2] = {0.0f, 0.0f};
    // Static, so the property name is looked up on the first call and its index reused by later
    // ones.
    static const FastPropertyName kFaceIndex("_faceIndex");
    PassApplyContext& context = CommandDefaultContext();
    // Both ends are included: 0 to 5 draws six faces, and equal bounds draw one.
    for (int face = first; face <= last; ++face)
    {
        // The face number must be set before its draw. It goes out twice, as a global property
        // here and as the target face of the blit below.
        CommandSheetSetFloat(CommandGlobalsOf(context), kFaceIndex.index, float(face));
        ImageFilters::BlitWithMaterial(context, src, temp, 0, *material, CommandMaterialName(*material), CommandMaterialShader(*material), 0,
                                       kBlitSetRenderTarget, face, kScale, kOffset);
    }
}
} // namespace

int GetTextureFormatByClass(const Texture* texture)
{
    // The -1 for other classes matches no case in ConvertTextureRenderFormat, so such a
    // destination is refused the same way as an unsupported format.
    if (const Texture2D* t2 = dynamic_cast<const Texture2D*>(texture))
        return t2->GetStoredTextureFormat();
    if (const LayeredTexture* layered = dynamic_cast<const LayeredTexture*>(texture))
        return int(layered->GetTextureFormat());
    return -1;
}

RenderTexture* ConvertTextureIntoTemporary(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    // Both pointers are dereferenced here, so a direct caller must run CheckCopyTextureArguments
    // first, as ConvertTexture does. Only mip 0 is checked on either side.
    if (!CheckCopyTextureElementsAndMips(src, srcElement, 0, dst, dstElement, 0))
        return nullptr;
    const int format = GetTextureFormatByClass(dst);
    const int rtFormat = ConvertTextureRenderFormat(format);
    // The sign test comes first, so -1 is never cast to a render texture format and passed to the
    // capability query.
    if (rtFormat < 0 ||
        !GetGraphicsCaps().IsFormatSupported(int(GetGraphicsFormat(RenderTextureFormat(rtFormat), kTexColorSpaceLinear)), kUsageRender))
    {
        ConvertTextureLog(dst,
                          "Unsupported destination format in Graphics.ConvertTexture (%i). This is likely because the device does not support this "
                          "format as a rendertarget format.",
                          format);
        return nullptr;
    }
    // True only when both the active colour space and the destination's are 1. The same flag goes
    // into the pool request and the device's write state, so the two agree.
    const bool sRGB = GetActiveColorSpace() == 1 && dst->GetColorSpace() == 1;
    const int srcDimension = int(src->GetDimension());
    const int dstDimension = int(dst->GetDimension());
    uint32_t tempFlags = 0x2u | 0x200u;
    if (dst->HasMipMap())
        tempFlags |= 0x100u;
    if (srcDimension == kTexDimCUBE && (dstDimension == kTexDimCUBE || dstDimension == kTexDimCubeArray))
        tempFlags |= 0x1u;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    // The temporary takes the destination's data size, because the result is later copied level by
    // level without scaling.
    RenderTexture* temp = pool.GetTempBufferSized(dst->GetDataWidth(), dst->GetDataHeight(), 0, rtFormat, sRGB ? 2 : 1, tempFlags, 1, 0);
    if (temp == nullptr)
        return nullptr;

    GfxDevice& device = GetGfxDevice();
    // Declared before the first draw and alive until the function returns, so the early return
    // below restores the state too.
    ConvertTextureSRGBWrite srgbWrite(device, sRGB);
    if (srcDimension == kTexDim2D)
        BlitForScripting(src, temp);
    else if (srcDimension == kTexDimCUBE)
    {
        // The temporary keeps the source's face numbering. With srcElement 2, a cube destination
        // gets faces 0 to 5 drawn and a cube array only face 2; in both cases ConvertTexture then
        // copies element 2 of the temporary.
        if (dstDimension == kTexDimCUBE)
            ConvertTextureDrawCubeFaces(src, temp, 0, 5);
        else if (dstDimension == kTexDimCubeArray)
            ConvertTextureDrawCubeFaces(src, temp, srcElement, srcElement);
        else
        {
            ConvertTextureLog(src, "Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=%i)", srcDimension,
                              dstDimension);
            // The caller receives only null on this path and could not return the temporary
            // itself.
            pool.ReleaseTempBuffer(temp);
            return nullptr;
        }
    }
    // Volume and array sources draw nothing: the temporary is copied as it is.
    return temp;
}

bool ConvertTexture(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    if ((GetGraphicsCaps().copyTextureSupport & (1 << 4)) == 0)
    {
        ErrorString("Graphics.ConvertTexture is not supported on the target device.");
        return false;
    }
    // A null destination gives a null cast and passes this test; CheckCopyTextureArguments below
    // reports it.
    if (dynamic_cast<RenderTexture*>(dst) != nullptr)
    {
        ConvertTextureLog(dst, "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead.");
        return false;
    }
    if (!CheckCopyTextureArguments(src, dst))
        return false;
    // The draw binds the temporary; it goes back to the pool below, so the
    // caller's render target is put back rather than left on it.
    RenderTexture* const previousTarget = RenderTexture::GetActive(0);
    RenderTexture* temp = ConvertTextureIntoTemporary(src, srcElement, dst, dstElement);
    // Done before the null test, so a failed conversion also leaves the caller's target bound.
    if (RenderTexture::GetActive(0) != previousTarget)
        RenderTexture::SetActive(previousTarget);
    if (temp == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (dst->HasMipMap())
    {
        // Only level 0 was drawn. The lower levels must be generated from it before the loop
        // copies them one by one.
        temp->GenerateMips();
        const int mips = temp->GetMipmapCount();
        for (int m = 0; m < mips; ++m)
            device.CopyTextureElement(temp->GetTextureIDValue(), srcElement, m, dst->GetTextureIDValue(), dstElement, m);
    }
    else
        device.CopyTextureElement(temp->GetTextureIDValue(), srcElement, 0, dst->GetTextureIDValue(), dstElement, 0);
    // Released only after the last copy has been issued, since the pool may hand the temporary to
    // another user from here on.
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(temp);
    return true;
}
