/*
 * Forwards format questions to the engine and hands back its answers, keeping no tables or state
 * on this side. Each method makes one internal call, found by the full signature text and made
 * through the function type given beside it, so the text and the type have to change together.
 * Formats go in and come out as plain 32-bit numbers, with no range test here.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GraphicsFormatUtility.h"

namespace ZeruzEngine::Experimental::Rendering
{
namespace
{
typedef int32_t FormatFromTextureFormatFn(int32_t, int32_t);
typedef bool FormatPredicateFn(int32_t);
typedef int32_t FormatQueryFn(int32_t);
}  // namespace

int32_t GraphicsFormatUtility::GetGraphicsFormat(int32_t textureFormat, bool isSRGB)
{
    // The function type takes the sRGB choice as a 32-bit integer, so true crosses as 1 and false
    // as 0.
    return ZERUZ_INTERNAL_CALL(FormatFromTextureFormatFn,
                               "ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat(ZeruzEngine.TextureFormat,System.Boolean)")(
        textureFormat, isSRGB ? 1 : 0);
}

bool GraphicsFormatUtility::IsSRGBFormat(int32_t graphicsFormat)
{
    return ZERUZ_INTERNAL_CALL(FormatPredicateFn,
                               "ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat(ZeruzEngine.Experimental.Rendering.GraphicsFormat)")(
        graphicsFormat);
}

int32_t GraphicsFormatUtility::GetRenderTextureFormat(int32_t graphicsFormat)
{
    return ZERUZ_INTERNAL_CALL(FormatQueryFn,
                               "ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat(ZeruzEngine.Experimental.Rendering.GraphicsFormat)")(
        graphicsFormat);
}

bool GraphicsFormatUtility::IsCompressedTextureFormat(int32_t textureFormat)
{
    // The answer arrives as an integer, and anything other than 0 counts as compressed.
    return ZERUZ_INTERNAL_CALL(FormatQueryFn,
                               "ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsCompressedTextureFormat(ZeruzEngine.TextureFormat)")(
               textureFormat) != 0;
}
}  // namespace ZeruzEngine::Experimental::Rendering

ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::GraphicsFormatUtility)
