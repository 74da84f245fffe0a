// Shaders as scripts see them: the interning of shader property names,
// finding a shader by name, whether it runs on this device, and the values
// and keywords every pass sees.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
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
    // Prepares the programs of every loaded shader.
    static void WarmupAllShaders();
    // The same warm-up spread over calls: an even share of what is left
    // over the calls left, this one counted (with one left, all of it);
    // true once every shader is warmed.
    static bool WarmupAllShadersStep(int32_t callsLeft);

    static void SetGlobalFloatImpl(int32_t name, float value);
    static void SetGlobalFloat(int32_t nameID, float value) { SetGlobalFloatImpl(nameID, value); }
    static void SetGlobalFloat(Ref<System::String> name, float value) { SetGlobalFloatImpl(PropertyToID(name), value); }
    // Built-in ids write the device's own table instead of the global sheet.
    static void SetGlobalVectorImpl_Injected(int32_t name, Vector4* value);
    static void SetGlobalVectorImpl(int32_t name, Vector4 value) { SetGlobalVectorImpl_Injected(name, &value); }
    static void SetGlobalVector(int32_t nameID, Vector4 value) { SetGlobalVectorImpl(nameID, value); }
    static void SetGlobalVector(Ref<System::String> name, Vector4 value) { SetGlobalVectorImpl(PropertyToID(name), value); }
    // A colour travels the vector path as it is: no colour-space conversion here.
    static void SetGlobalColor(int32_t nameID, Color value) { SetGlobalVectorImpl(nameID, Vector4(value.r, value.g, value.b, value.a)); }
    static void SetGlobalColor(Ref<System::String> name, Color value)
    {
        const int32_t id = PropertyToID(name);
        SetGlobalVectorImpl(id, Vector4(value.r, value.g, value.b, value.a));
    }
    static void SetGlobalMatrixImpl_Injected(int32_t name, Matrix4x4* value);
    static void SetGlobalMatrixImpl(int32_t name, Matrix4x4 value) { SetGlobalMatrixImpl_Injected(name, &value); }
    static void SetGlobalMatrix(int32_t nameID, Matrix4x4 value) { SetGlobalMatrixImpl(nameID, value); }
    static void SetGlobalMatrix(Ref<System::String> name, Matrix4x4 value) { SetGlobalMatrixImpl(PropertyToID(name), value); }
    static void SetGlobalTextureImpl(int32_t name, Ref<Texture> value);
    static void SetGlobalTexture(int32_t nameID, Ref<Texture> value) { SetGlobalTextureImpl(nameID, value); }
    static void SetGlobalTexture(Ref<System::String> name, Ref<Texture> value) { SetGlobalTextureImpl(PropertyToID(name), value); }
    static void SetGlobalVectorArrayImpl(int32_t name, rt::Array<Vector4>* values, int32_t count);
    // Raises for a null or empty array and for a count past its length.
    static void SetGlobalVectorArray(int32_t nameID, Ref<rt::Array<Vector4>> values, int32_t count);
    // The whole array; a null one raises NullReferenceException.
    static void SetGlobalVectorArray(Ref<System::String> name, Ref<rt::Array<Vector4>> values);

    ZERUZ_CLASS(Shader, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Shader")
    {
        b.Method<&Shader::PropertyToID>("PropertyToID");
        b.Method<&Shader::Find>("Find");
        b.Method<&Shader::get_isSupported>("get_isSupported");
        b.Method<&Shader::EnableKeyword>("EnableKeyword");
        b.Method<&Shader::DisableKeyword>("DisableKeyword");
        b.Method<&Shader::WarmupAllShaders>("WarmupAllShaders");
        b.Method<&Shader::WarmupAllShadersStep>("WarmupAllShadersStep");
    }
};
}  // namespace ZeruzEngine
