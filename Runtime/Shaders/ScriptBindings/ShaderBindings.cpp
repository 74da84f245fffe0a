// The shader internal calls scripts reach: property name interning.
#include <cstdint>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Shaders/FastPropertyName.h"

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
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::PropertyToID", PropertyToID)
