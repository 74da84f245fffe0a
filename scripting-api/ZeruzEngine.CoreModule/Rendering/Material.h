// Materials as scripts see them: made for a shader or copied from another
// material, their shader, properties by name or id, keywords and passes.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace ZeruzEngine
{
// Works in three layers. The overloads that take a name turn it into an id with
// Shader::PropertyToID, the Impl methods take the id, and the _Injected ones hand structs to the
// engine by pointer. Values live in the engine, so the class has no data members apart from its
// two name constants.
struct Material : Object
{
    void Ctor(Ref<Shader> shader);
    void Ctor(Ref<Material> source);
    // No longer supported: logs and makes a material of the error shader.
    void Ctor(Ref<System::String> contents);

    Ref<Shader> get_shader();
    void set_shader(Ref<Shader> value);
    bool HasProperty(int32_t nameID);
    // Resolves the name and then asks by id. Code that asks repeatedly can keep the id and use the
    // other overload, saving the lookup.
    bool HasProperty(Ref<System::String> name) { return HasProperty(Shader::PropertyToID(name)); }
    void EnableKeyword(Ref<System::String> keyword);
    void DisableKeyword(Ref<System::String> keyword);
    bool IsKeywordEnabled(Ref<System::String> keyword);
    int32_t get_passCount();
    bool SetPass(int32_t pass);

    // The properties the colour and main-texture shortcuts name.
    static constexpr const char* kMainColorName = "_Color";
    static constexpr const char* kMainTextureName = "_MainTex";

    void SetFloatImpl(int32_t name, float value);
    void SetColorImpl_Injected(int32_t name, Color* value);
    // Taking the colour by value gives a local copy whose address can be passed on, so callers may
    // use temporaries.
    void SetColorImpl(int32_t name, Color value) { SetColorImpl_Injected(name, &value); }
    void SetTextureImpl(int32_t name, Ref<Texture> value);
    float GetFloatImpl(int32_t name);
    void GetColorImpl_Injected(int32_t name, Color* result);
    Color GetColorImpl(int32_t name)
    {
        // Starts from all zeros so that the variable is never read uninitialised, whatever the
        // engine writes.
        Color result(0, 0, 0, 0);
        GetColorImpl_Injected(name, &result);
        return result;
    }
    Ref<Texture> GetTextureImpl(int32_t name);
    void GetTextureScaleAndOffsetImpl_Injected(int32_t name, Vector4* result);
    Vector4 GetTextureScaleAndOffsetImpl(int32_t name)
    {
        // The four numbers belong to two pairs: x and y are the scale, z and w the offset.
        Vector4 result(0, 0, 0, 0);
        GetTextureScaleAndOffsetImpl_Injected(name, &result);
        return result;
    }
    void SetTextureOffsetImpl_Injected(int32_t name, Vector2* offset);
    void SetTextureOffsetImpl(int32_t name, Vector2 offset) { SetTextureOffsetImpl_Injected(name, &offset); }
    void SetTextureScaleImpl_Injected(int32_t name, Vector2* scale);
    void SetTextureScaleImpl(int32_t name, Vector2 scale) { SetTextureScaleImpl_Injected(name, &scale); }

    void SetFloat(int32_t nameID, float value) { SetFloatImpl(nameID, value); }
    void SetFloat(Ref<System::String> name, float value) { SetFloatImpl(Shader::PropertyToID(name), value); }
    // Integers are stored as floats, which hold whole numbers exactly only up to 16777216;
    // 16777217 would be stored as 16777216.
    void SetInt(Ref<System::String> name, int32_t value) { SetFloatImpl(Shader::PropertyToID(name), static_cast<float>(value)); }
    float GetFloat(int32_t nameID) { return GetFloatImpl(nameID); }
    float GetFloat(Ref<System::String> name) { return GetFloatImpl(Shader::PropertyToID(name)); }
    void SetColor(int32_t nameID, Color value) { SetColorImpl(nameID, value); }
    void SetColor(Ref<System::String> name, Color value) { SetColorImpl(Shader::PropertyToID(name), value); }
    // A vector is stored through the colour path, x to r ... w to a.
    void SetVector(int32_t nameID, Vector4 value) { SetColorImpl(nameID, Color(value.x, value.y, value.z, value.w)); }
    // Resolves the name once, then takes the same colour path as the id overload. A vector (1, 2,
    // 3, 4) travels as r = 1, g = 2, b = 3, a = 4.
    void SetVector(Ref<System::String> name, Vector4 value)
    {
        const int32_t id = Shader::PropertyToID(name);
        SetColorImpl(id, Color(value.x, value.y, value.z, value.w));
    }
    // Since vectors share the colour path, this is also the getter here for a value stored with
    // SetVector.
    Color GetColor(int32_t nameID) { return GetColorImpl(nameID); }
    Color GetColor(Ref<System::String> name) { return GetColorImpl(Shader::PropertyToID(name)); }
    void SetTexture(int32_t nameID, Ref<Texture> value) { SetTextureImpl(nameID, value); }
    void SetTexture(Ref<System::String> name, Ref<Texture> value) { SetTextureImpl(Shader::PropertyToID(name), value); }
    Ref<Texture> GetTexture(int32_t nameID) { return GetTextureImpl(nameID); }
    Ref<Texture> GetTexture(Ref<System::String> name) { return GetTextureImpl(Shader::PropertyToID(name)); }
    void SetTextureOffset(int32_t nameID, Vector2 value) { SetTextureOffsetImpl(nameID, value); }
    void SetTextureOffset(Ref<System::String> name, Vector2 value) { SetTextureOffsetImpl(Shader::PropertyToID(name), value); }
    void SetTextureScale(int32_t nameID, Vector2 value) { SetTextureScaleImpl(nameID, value); }
    void SetTextureScale(Ref<System::String> name, Vector2 value) { SetTextureScaleImpl(Shader::PropertyToID(name), value); }
    // The offset half of the property's scale and offset.
    Vector2 GetTextureOffset(int32_t nameID)
    {
        // For a stored (2, 3, 0.5, 0.25) the result is (0.5, 0.25); the scale (2, 3) is read as
        // well and dropped.
        const Vector4 st = GetTextureScaleAndOffsetImpl(nameID);
        return Vector2(st.z, st.w);
    }

    // Looks the fixed name up on each call, like the other shortcuts below, so it costs more than
    // GetColor with a kept id.
    Color get_color() { return GetColor(Api::Str(kMainColorName)); }
    void set_color(Color value) { SetColor(Api::Str(kMainColorName), value); }
    Ref<Texture> get_mainTexture() { return GetTextureImpl(Shader::PropertyToID(Api::Str(kMainTextureName))); }
    void set_mainTexture(Ref<Texture> value) { SetTextureImpl(Shader::PropertyToID(Api::Str(kMainTextureName)), value); }
    // Calls the _Injected method directly, as value is already a local copy whose address can be
    // taken.
    void set_mainTextureOffset(Vector2 value) { SetTextureOffsetImpl_Injected(Shader::PropertyToID(Api::Str(kMainTextureName)), &value); }
    void set_mainTextureScale(Vector2 value) { SetTextureScaleImpl_Injected(Shader::PropertyToID(Api::Str(kMainTextureName)), &value); }

    ZERUZ_CLASS(Material, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Material")
    {
        // The casts choose among three constructors that differ only in the kind of reference they
        // take.
        b.Ctor<static_cast<void (Material::*)(Ref<Shader>)>(&Material::Ctor)>()
            .Ctor<static_cast<void (Material::*)(Ref<Material>)>(&Material::Ctor)>()
            .Ctor<static_cast<void (Material::*)(Ref<System::String>)>(&Material::Ctor)>();
        // These methods have one signature each, so their address needs no cast. Adding an
        // overload to one of them would make its line ambiguous until a cast is added, as for the
        // constructors.
        b.Method<&Material::get_shader>("get_shader");
        b.Method<&Material::set_shader>("set_shader");
        b.Method<&Material::get_passCount>("get_passCount");
        b.Method<&Material::SetPass>("SetPass");
        b.Method<&Material::EnableKeyword>("EnableKeyword");
        b.Method<&Material::DisableKeyword>("DisableKeyword");
        b.Method<&Material::IsKeywordEnabled>("IsKeywordEnabled");
        // Colour and main texture are the only property accessors registered; the general ones by
        // name or id are for C++ callers.
        b.Method<&Material::get_color>("get_color");
        b.Method<&Material::set_color>("set_color");
        b.Method<&Material::get_mainTexture>("get_mainTexture");
        b.Method<&Material::set_mainTexture>("set_mainTexture");
    }
};
}  // namespace ZeruzEngine
