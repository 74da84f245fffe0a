// The graphics-format queries that scripts call by name.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
bool GraphicsFormatUtility_IsSRGBFormat(GraphicsFormat format)
{
    return IsSRGBFormat(format);
}

RenderTextureFormat GraphicsFormatUtility_GetRenderTextureFormat(GraphicsFormat format)
{
    return GetRenderTextureFormatFromGraphicsFormat(format);
}

// The sRGB member of the format's pair when asked and present, else the
// linear one; the project's colour space plays no part here.
int32_t GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(int32_t format, int32_t isSRGB)
{
    return int32_t(GetGraphicsFormatForColorSpace(TextureFormat(format), isSRGB != 0 ? kTexColorSpaceSRGB : kTexColorSpaceLinear, 1));
}

// The block-compressed families scripts see as compressed: DXT, BC6H to
// PVRTC and ETC, EAC to ASTC, and the crunched ETC formats.
int32_t GraphicsFormatUtility_IsCompressedTextureFormat(int32_t format)
{
    const bool compressed = (format >= 10 && format <= 12) || (format >= 24 && format <= 34) || (format >= 41 && format <= 59) || format == 64 ||
                            format == 65;
    return compressed ? 1 : 0;
}
} // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat", GraphicsFormatUtility_IsSRGBFormat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat", GraphicsFormatUtility_GetRenderTextureFormat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat",
                             GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsCompressedTextureFormat",
                             GraphicsFormatUtility_IsCompressedTextureFormat)
