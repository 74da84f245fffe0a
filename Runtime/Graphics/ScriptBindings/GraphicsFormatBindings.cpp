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
} // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat", GraphicsFormatUtility_IsSRGBFormat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat", GraphicsFormatUtility_GetRenderTextureFormat)
