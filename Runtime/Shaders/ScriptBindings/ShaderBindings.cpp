// The shader internal calls scripts reach: property name interning and the
// format support queries.
#include <cstdint>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FormatSupportQueries.h"

namespace
{
// A null string has no id; any other is interned from its UTF-8 form.
int32_t PropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    const core::string text = ScriptingStringToCoreString(name);
    return ShaderPropertyNameToID(text.c_str());
}

int32_t SystemInfo_SupportsImageEffects()
{
    return SupportsImageEffects() ? 1 : 0;
}

int32_t SystemInfo_HasRenderTextureNative(int32_t format)
{
    return HasRenderTextureNative(format) ? 1 : 0;
}

int32_t SystemInfo_SupportsTextureFormatNative(int32_t format)
{
    return SupportsTextureFormatNative(format) ? 1 : 0;
}

int32_t SystemInfo_IsFormatSupported(int32_t format, int32_t usage)
{
    return IsFormatSupportedForUsage(format, usage) ? 1 : 0;
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::PropertyToID", PropertyToID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::SupportsImageEffects", SystemInfo_SupportsImageEffects)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::HasRenderTextureNative", SystemInfo_HasRenderTextureNative)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::SupportsTextureFormatNative", SystemInfo_SupportsTextureFormatNative)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::IsFormatSupported", SystemInfo_IsFormatSupported)
