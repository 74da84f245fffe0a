// Shaders as scripts see them: the interning of shader property names,
// finding a shader by name and whether it runs on this device.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct Shader : Object
{
    // The id of a shader property name; -1 for null.
    static int32_t PropertyToID(Ref<System::String> name);
    // The shader of the name (or of its old name), null when none.
    static Ref<Shader> Find(Ref<System::String> name);
    bool get_isSupported();
    ZERUZ_CLASS(Shader, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Shader")
    {
        b.Method<&Shader::PropertyToID>("PropertyToID");
        b.Method<&Shader::Find>("Find");
        b.Method<&Shader::get_isSupported>("get_isSupported");
    }
};
}  // namespace ZeruzEngine
