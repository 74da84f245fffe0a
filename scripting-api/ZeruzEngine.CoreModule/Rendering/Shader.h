// Shaders as scripts see them: the interning of shader property names.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct Shader : Object
{
    // The id of a shader property name; -1 for null.
    static int32_t PropertyToID(Ref<System::String> name);
    ZERUZ_CLASS(Shader, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Shader")
    {
        b.Method<&Shader::PropertyToID>("PropertyToID");
    }
};
}  // namespace ZeruzEngine
