/*
 * Answers whether the graphics device can use a texture, render-texture or graphics format.
 * Texture and render-texture formats are first turned into a graphics format for linear colour
 * space, then checked for range and passed to GraphicsCaps. Each query has a form that takes the
 * caps and a short one that uses GetGraphicsCaps().
 */
#include "Runtime/Shaders/FormatSupportQueries.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
bool IsValidGraphicsFormat(int format)
{
    return format > 0 && format < GraphicsCaps::kGraphicsFormatCount;
}
}  // namespace

bool SupportsImageEffects(const GraphicsCaps& caps)
{
    return caps.renderTextureSupport > 0;
}

bool HasRenderTextureNative(const GraphicsCaps& caps, int renderTextureFormat)
{
    const GraphicsFormat format = GetGraphicsFormatForColorSpace(
        static_cast<RenderTextureFormat>(renderTextureFormat), kTexColorSpaceLinear, 0);
    // Format 0 stands for an unknown render-texture format, not a usable one.
    if (!IsValidGraphicsFormat(format))
        return false;
    return caps.IsFormatSupported(format, kUsageRender, 0);
}

bool SupportsTextureFormatNative(const GraphicsCaps& caps, int textureFormat)
{
    const GraphicsFormat format =
        GetGraphicsFormatForColorSpace(static_cast<TextureFormat>(textureFormat), kTexColorSpaceLinear, 0);
    // Stops an unmapped format before its description is read.
    if (!IsValidGraphicsFormat(format))
        return false;
    // A compressed format's fallback decodes differently, so only the format
    // itself counts.
    const bool exact = (GetGraphicsFormatDesc(format).flags & FormatFlagFloat) != 0 || IsCompressedGraphicsFormat(format);
    // Float formats are held to an exact match as well; the others pass 1 and may count through a
    // fallback.
    return caps.IsFormatSupported(format, kUsageSample, exact ? 0 : 1);
}

bool IsFormatSupportedForUsage(const GraphicsCaps& caps, int graphicsFormat, int usage)
{
    // A negative usage would wrap in the unsigned cast below: -1 would become 4294967295.
    if (!IsValidGraphicsFormat(graphicsFormat) || usage < 0)
        return false;
    const bool supported = caps.IsFormatSupported(graphicsFormat, static_cast<uint32_t>(usage), 0);
    const GraphicsFormat format = static_cast<GraphicsFormat>(graphicsFormat);
    switch (usage)
    {
    // Device support is not enough here: the format must also be sampleable and have a
    // TextureFormat equivalent.
    case 0:
    case 1:
        return supported && caps.IsFormatSupported(graphicsFormat, kUsageSample, 0) &&
               GetTextureFormatFromGraphicsFormat(format) != kTexFormatNone;
    // These need render support and a matching render-texture format.
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return supported && caps.IsFormatSupported(graphicsFormat, kUsageRender, 0) &&
               GetGraphicsFormatDesc(format).renderTextureFormat != kRTFormatCount;
    // Other usages, such as 2 or 5, rest on the device's answer alone.
    default:
        return supported;
    }
}

bool SupportsImageEffects()
{
    return SupportsImageEffects(GetGraphicsCaps());
}

bool HasRenderTextureNative(int renderTextureFormat)
{
    return HasRenderTextureNative(GetGraphicsCaps(), renderTextureFormat);
}

bool SupportsTextureFormatNative(int textureFormat)
{
    return SupportsTextureFormatNative(GetGraphicsCaps(), textureFormat);
}

bool IsFormatSupportedForUsage(int graphicsFormat, int usage)
{
    return IsFormatSupportedForUsage(GetGraphicsCaps(), graphicsFormat, usage);
}
