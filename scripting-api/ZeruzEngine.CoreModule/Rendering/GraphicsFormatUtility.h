// Conversions between texture formats, render-texture formats and graphics
// formats, as the texture constructors use them.  Formats cross as their
// 32-bit enumeration values.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine::Experimental::Rendering
{
struct GraphicsFormatUtility : System::Object
{
    static int32_t GetGraphicsFormat(int32_t textureFormat, bool isSRGB);
    static bool IsSRGBFormat(int32_t graphicsFormat);
    static int32_t GetRenderTextureFormat(int32_t graphicsFormat);
    static bool IsCompressedTextureFormat(int32_t textureFormat);
    // No format here is crunch-compressed at creation time.
    static bool IsCrunchFormat(int32_t textureFormat)
    {
        (void)textureFormat;
        return false;
    }
    ZERUZ_CLASS(GraphicsFormatUtility, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "GraphicsFormatUtility")
    {
        b.Method<&GraphicsFormatUtility::GetGraphicsFormat>("GetGraphicsFormat")
            .Method<&GraphicsFormatUtility::IsSRGBFormat>("IsSRGBFormat")
            .Method<&GraphicsFormatUtility::GetRenderTextureFormat>("GetRenderTextureFormat")
            .Method<&GraphicsFormatUtility::IsCompressedTextureFormat>("IsCompressedTextureFormat")
            .Method<&GraphicsFormatUtility::IsCrunchFormat>("IsCrunchFormat");
    }
};
}  // namespace ZeruzEngine::Experimental::Rendering
