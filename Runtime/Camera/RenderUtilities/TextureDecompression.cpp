/*
 * Answers whether a texture has to be decoded on the CPU, by asking the device caps whether its
 * graphics format can be sampled.
 */
#include "Runtime/Camera/RenderUtilities/TextureDecompression.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
bool IsCPUDecodableCompressedFormat(int f)
{
    return (f >= 10 && f <= 12) || (f >= 24 && f <= 34) || (f >= 41 && f <= 59) || f == 64 || f == 65;
}
}  // namespace

bool TextureFormatNeedsDecompression(int textureFormat, bool sRGB)
{
    // Formats outside the listed ranges answer false without a device query.
    if (!IsCPUDecodableCompressedFormat(textureFormat))
        return false;
    const TextureFormat format = TextureFormat(textureFormat);
    GraphicsFormat graphics = sRGB ? GetGraphicsFormat(format, kTexColorSpaceSRGB) : kFormatNone;
    // A format without an sRGB variant is looked up as linear instead.
    if (graphics == kFormatNone)
        graphics = GetGraphicsFormat(format, kTexColorSpaceLinear);
    return !GetGraphicsCaps().IsFormatSupported(int(graphics), kUsageSample);
}
