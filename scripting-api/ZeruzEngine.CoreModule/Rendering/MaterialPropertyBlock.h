// A block of shader property values a renderer draws with on top of its
// materials; the engine keeps the values in a shared property sheet that the
// block owns one reference to until it is disposed or finalised.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace ZeruzEngine
{
struct MaterialPropertyBlock : System::Object
{
    void* m_Ptr;

    void Ctor() { m_Ptr = CreateImpl(); }
    ~MaterialPropertyBlock() override;  // the finaliser

    static void* CreateImpl();
    static void DestroyImpl(void* ptr);

    // Frees the sheet once; later calls free nothing.  A disposed block is
    // never finalised.
    void Dispose();

    void Clear() { Clear(true); }
    void Clear(bool keepMemory);

    void SetFloat(Ref<System::String> name, float value) { SetFloatImpl(Shader::PropertyToID(name), value); }
    void SetFloat(int32_t nameID, float value) { SetFloatImpl(nameID, value); }
    void SetVector(Ref<System::String> name, Vector4 value) { SetVectorImpl(Shader::PropertyToID(name), value); }
    void SetVector(int32_t nameID, Vector4 value) { SetVectorImpl(nameID, value); }
    void SetColor(Ref<System::String> name, Color value) { SetColorImpl(Shader::PropertyToID(name), value); }
    void SetColor(int32_t nameID, Color value) { SetColorImpl(nameID, value); }
    // Unlike a material's, a block's texture cannot be null.
    void SetTexture(Ref<System::String> name, Ref<Texture> value) { SetTextureImpl(Shader::PropertyToID(name), value); }
    void SetTexture(int32_t nameID, Ref<Texture> value) { SetTextureImpl(nameID, value); }
    float GetFloat(int32_t nameID) { return GetFloatImpl(nameID); }
    Color GetColor(Ref<System::String> name) { return GetColorImpl(Shader::PropertyToID(name)); }
    Color GetColor(int32_t nameID) { return GetColorImpl(nameID); }

    void SetFloatImpl(int32_t name, float value);
    void SetVectorImpl(int32_t name, Vector4 value) { SetVectorImpl_Injected(name, &value); }
    void SetVectorImpl_Injected(int32_t name, Vector4* value);
    void SetColorImpl(int32_t name, Color value) { SetColorImpl_Injected(name, &value); }
    void SetColorImpl_Injected(int32_t name, Color* value);
    void SetTextureImpl(int32_t name, Ref<Texture> value);
    float GetFloatImpl(int32_t name);
    Color GetColorImpl(int32_t name)
    {
        Color result(0, 0, 0, 0);
        GetColorImpl_Injected(name, &result);
        return result;
    }
    void GetColorImpl_Injected(int32_t name, Color* result);

    ZERUZ_CLASS(MaterialPropertyBlock, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "MaterialPropertyBlock")
    {
        b.Field("m_Ptr", &MaterialPropertyBlock::m_Ptr, rt::kFieldPrivate).Ctor<&MaterialPropertyBlock::Ctor>().Finalizer();
        b.Method<&MaterialPropertyBlock::Dispose>("Dispose", rt::kMethodPublic)
            .Method<static_cast<void (MaterialPropertyBlock::*)()>(&MaterialPropertyBlock::Clear)>("Clear", rt::kMethodPublic)
            .Method<&MaterialPropertyBlock::GetFloat>("GetFloat", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
