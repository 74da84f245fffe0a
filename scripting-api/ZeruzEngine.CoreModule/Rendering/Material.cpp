/*
 * Carries material operations over to the engine, one internal call per method, with the material
 * itself as first argument and no state held here. Property methods take integer ids; the name
 * overloads in the header resolve names before they get here. Colours and vectors cross by pointer
 * through the _Injected methods, while objects and strings cross as bare pointers taken from their
 * Ref. The signature text selects the engine function and the function type decides how arguments
 * are passed, so the two must agree.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace ZeruzEngine
{
namespace
{
// Used for creation from a shader and from a material alike. Both parameters are void*, so the
// compiler cannot tell whether the second object suits the signature text.
typedef void CreateFn(void*, void*);
typedef void CreateWithStringFn(void*);
typedef void* GetObjectFn(void*);
typedef void SetObjectFn(void*, void*);
typedef int32_t IdQueryFn(void*, int32_t);
typedef void KeywordFn(void*, System::String*);
typedef int32_t KeywordQueryFn(void*, System::String*);
typedef int32_t CountFn(void*);
typedef int32_t SetPassFn(void*, int32_t);
typedef void SetFloatFn(void*, int32_t, float);
typedef float GetFloatFn(void*, int32_t);
// Setting and getting a colour have the same shape; the engine reads through the pointer in one
// and writes through it in the other.
typedef void SetColorFn(void*, int32_t, Color*);
typedef void GetColorFn(void*, int32_t, Color*);
typedef void SetTextureFn(void*, int32_t, void*);
typedef void* GetTextureFn(void*, int32_t);
typedef void GetVector4Fn(void*, int32_t, Vector4*);
typedef void SetVector2Fn(void*, int32_t, Vector2*);
}  // namespace

void Material::Ctor(Ref<Shader> shader)
{
    ZERUZ_INTERNAL_CALL(CreateFn, "ZeruzEngine.Material::CreateWithShader(ZeruzEngine.Material,ZeruzEngine.Shader)")(this, shader.Get());
}

void Material::Ctor(Ref<Material> source)
{
    // The source is only an argument of the creation call; no reference to it is stored here.
    ZERUZ_INTERNAL_CALL(CreateFn, "ZeruzEngine.Material::CreateWithMaterial(ZeruzEngine.Material,ZeruzEngine.Material)")(this, source.Get());
}

void Material::Ctor(Ref<System::String>)
{
    // The text is not passed on: materials are no longer made from text.
    ZERUZ_INTERNAL_CALL(CreateWithStringFn, "ZeruzEngine.Material::CreateWithString(ZeruzEngine.Material)")(this);
}

Ref<Shader> Material::get_shader()
{
    void* shader = ZERUZ_INTERNAL_CALL(GetObjectFn, "ZeruzEngine.Material::get_shader()")(this);
    // The engine's void* is taken as a System::Object* first and only then narrowed to Shader*.
    // Casting straight from void* would skip any pointer adjustment between the base and the
    // derived type. Neither cast checks the object's real type.
    return static_cast<Shader*>(static_cast<System::Object*>(shader));
}

void Material::set_shader(Ref<Shader> value)
{
    ZERUZ_INTERNAL_CALL(SetObjectFn, "ZeruzEngine.Material::set_shader(ZeruzEngine.Shader)")(this, value.Get());
}

bool Material::HasProperty(int32_t nameID)
{
    // The integer answer becomes a bool by comparison with 0, as in IsKeywordEnabled and SetPass.
    return ZERUZ_INTERNAL_CALL(IdQueryFn, "ZeruzEngine.Material::HasProperty(System.Int32)")(this, nameID) != 0;
}

void Material::EnableKeyword(Ref<System::String> keyword)
{
    // Keywords travel as strings, unlike properties, so no id lookup comes first.
    ZERUZ_INTERNAL_CALL(KeywordFn, "ZeruzEngine.Material::EnableKeyword(System.String)")(this, keyword.Get());
}

void Material::DisableKeyword(Ref<System::String> keyword)
{
    ZERUZ_INTERNAL_CALL(KeywordFn, "ZeruzEngine.Material::DisableKeyword(System.String)")(this, keyword.Get());
}

bool Material::IsKeywordEnabled(Ref<System::String> keyword)
{
    return ZERUZ_INTERNAL_CALL(KeywordQueryFn, "ZeruzEngine.Material::IsKeywordEnabled(System.String)")(this, keyword.Get()) != 0;
}

int32_t Material::get_passCount()
{
    return ZERUZ_INTERNAL_CALL(CountFn, "ZeruzEngine.Material::get_passCount()")(this);
}

bool Material::SetPass(int32_t pass)
{
    // pass is not compared with get_passCount here; the engine's answer is returned as it comes.
    return ZERUZ_INTERNAL_CALL(SetPassFn, "ZeruzEngine.Material::SetPass(System.Int32)")(this, pass) != 0;
}

void Material::SetFloatImpl(int32_t nameID, float value)
{
    ZERUZ_INTERNAL_CALL(SetFloatFn, "ZeruzEngine.Material::SetFloatImpl(System.Int32,System.Single)")(this, nameID, value);
}

float Material::GetFloatImpl(int32_t nameID)
{
    return ZERUZ_INTERNAL_CALL(GetFloatFn, "ZeruzEngine.Material::GetFloatImpl(System.Int32)")(this, nameID);
}

void Material::SetColorImpl_Injected(int32_t nameID, Color* value)
{
    ZERUZ_INTERNAL_CALL(SetColorFn, "ZeruzEngine.Material::SetColorImpl_Injected(System.Int32,ZeruzEngine.Color&)")(this, nameID, value);
}

void Material::GetColorImpl_Injected(int32_t nameID, Color* result)
{
    // result must point to a Color that lives through the call. GetColorImpl provides a local one.
    ZERUZ_INTERNAL_CALL(GetColorFn, "ZeruzEngine.Material::GetColorImpl_Injected(System.Int32,ZeruzEngine.Color&)")(this, nameID, result);
}

void Material::SetTextureImpl(int32_t nameID, Ref<Texture> value)
{
    ZERUZ_INTERNAL_CALL(SetTextureFn, "ZeruzEngine.Material::SetTextureImpl(System.Int32,ZeruzEngine.Texture)")(this, nameID, value.Get());
}

Ref<Texture> Material::GetTextureImpl(int32_t nameID)
{
    void* texture = ZERUZ_INTERNAL_CALL(GetTextureFn, "ZeruzEngine.Material::GetTextureImpl(System.Int32)")(this, nameID);
    // Same two-step cast as in get_shader, ending at Texture, so the caller gets the base type
    // whatever kind of texture is set.
    return static_cast<Texture*>(static_cast<System::Object*>(texture));
}

void Material::GetTextureScaleAndOffsetImpl_Injected(int32_t nameID, Vector4* result)
{
    // One call fetches scale and offset together as four numbers, while the two setters below
    // write them separately.
    ZERUZ_INTERNAL_CALL(GetVector4Fn, "ZeruzEngine.Material::GetTextureScaleAndOffsetImpl_Injected(System.Int32,ZeruzEngine.Vector4&)")(
        this, nameID, result);
}

void Material::SetTextureOffsetImpl_Injected(int32_t nameID, Vector2* value)
{
    ZERUZ_INTERNAL_CALL(SetVector2Fn, "ZeruzEngine.Material::SetTextureOffsetImpl_Injected(System.Int32,ZeruzEngine.Vector2&)")(
        this, nameID, value);
}

void Material::SetTextureScaleImpl_Injected(int32_t nameID, Vector2* value)
{
    ZERUZ_INTERNAL_CALL(SetVector2Fn, "ZeruzEngine.Material::SetTextureScaleImpl_Injected(System.Int32,ZeruzEngine.Vector2&)")(
        this, nameID, value);
}
}  // namespace ZeruzEngine

// Stands outside the namespace, so the type is named in full.
ZERUZ_REGISTER(ZeruzEngine::Material)
