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
struct Material : Object
{
    void Ctor(Ref<Shader> shader);
    void Ctor(Ref<Material> source);
    // No longer supported: logs and makes a material of the error shader.
    void Ctor(Ref<System::String> contents);

    Ref<Shader> get_shader();
    void set_shader(Ref<Shader> value);
    bool HasProperty(int32_t nameID);
    bool HasProperty(Ref<System::String> name) { return HasProperty(Shader::PropertyToID(name)); }
    void EnableKeyword(Ref<System::String> keyword);
    void DisableKeyword(Ref<System::String> keyword);
    bool IsKeywordEnabled(Ref<System::String> keyword);
    int32_t get_passCount();
    bool SetPass(int32_t pass);

    void SetFloat(int32_t nameID, float value);
    void SetFloat(Ref<System::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    float GetFloat(int32_t nameID);
    float GetFloat(Ref<System::String> name) { return GetFloat(Shader::PropertyToID(name)); }
    void SetColor(int32_t nameID, Color value);
    void SetColor(Ref<System::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    Color GetColor(int32_t nameID);
    Color GetColor(Ref<System::String> name) { return GetColor(Shader::PropertyToID(name)); }
    void SetTexture(int32_t nameID, Ref<Texture> value);
    void SetTexture(Ref<System::String> name, Ref<Texture> value) { SetTexture(Shader::PropertyToID(name), value); }
    Ref<Texture> GetTexture(int32_t nameID);
    Ref<Texture> GetTexture(Ref<System::String> name) { return GetTexture(Shader::PropertyToID(name)); }
    Vector4 GetTextureScaleAndOffset(int32_t nameID);
    void SetTextureOffset(int32_t nameID, Vector2 value);
    void SetTextureScale(int32_t nameID, Vector2 value);
    Vector2 GetTextureOffset(int32_t nameID)
    {
        const Vector4 st = GetTextureScaleAndOffset(nameID);
        return Vector2(st.z, st.w);
    }
    Vector2 GetTextureScale(int32_t nameID)
    {
        const Vector4 st = GetTextureScaleAndOffset(nameID);
        return Vector2(st.x, st.y);
    }

    ZERUZ_CLASS(Material, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Material")
    {
        b.Ctor<static_cast<void (Material::*)(Ref<Shader>)>(&Material::Ctor)>()
            .Ctor<static_cast<void (Material::*)(Ref<Material>)>(&Material::Ctor)>();
        b.Method<&Material::get_shader>("get_shader");
        b.Method<&Material::set_shader>("set_shader");
        b.Method<&Material::get_passCount>("get_passCount");
        b.Method<&Material::SetPass>("SetPass");
        b.Method<&Material::EnableKeyword>("EnableKeyword");
        b.Method<&Material::DisableKeyword>("DisableKeyword");
        b.Method<&Material::IsKeywordEnabled>("IsKeywordEnabled");
    }
};
}  // namespace ZeruzEngine
