// Shaders as scripts see them: the interning of shader property names,
// finding a shader by name, whether it runs on this device, and the values
// and keywords every pass sees.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Shader : Object
{
    // The id of a shader property name; -1 for null.
    static int32_t PropertyToID(Ref<System::String> name);
    // The shader of the name (or of its old name), null when none.
    static Ref<Shader> Find(Ref<System::String> name);
    bool get_isSupported();

    static void EnableKeyword(Ref<System::String> keyword);
    static void DisableKeyword(Ref<System::String> keyword);
    static void SetGlobalFloat(int32_t nameID, float value);
    static void SetGlobalFloat(Ref<System::String> name, float value) { SetGlobalFloat(PropertyToID(name), value); }
    static void SetGlobalVector(int32_t nameID, Vector4 value);
    static void SetGlobalVector(Ref<System::String> name, Vector4 value) { SetGlobalVector(PropertyToID(name), value); }
    static void SetGlobalMatrix(int32_t nameID, Matrix4x4 value);
    static void SetGlobalMatrix(Ref<System::String> name, Matrix4x4 value) { SetGlobalMatrix(PropertyToID(name), value); }
    static void SetGlobalTexture(int32_t nameID, Ref<Texture> value);
    static void SetGlobalTexture(Ref<System::String> name, Ref<Texture> value) { SetGlobalTexture(PropertyToID(name), value); }
    // Raises on a null or empty array.
    static void SetGlobalVectorArray(int32_t nameID, Ref<rt::Array<Vector4>> values);

    ZERUZ_CLASS(Shader, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Shader")
    {
        b.Method<&Shader::PropertyToID>("PropertyToID");
        b.Method<&Shader::Find>("Find");
        b.Method<&Shader::get_isSupported>("get_isSupported");
        b.Method<&Shader::EnableKeyword>("EnableKeyword");
        b.Method<&Shader::DisableKeyword>("DisableKeyword");
    }
};
}  // namespace ZeruzEngine
