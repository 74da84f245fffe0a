/*
 * Passes shader lookups, warm-up, keywords and global property values from scripts to the engine.
 * Overloads that take a property name turn it into an id with PropertyToID and then join the path
 * of the id overloads. Vectors and matrices cross by pointer, textures as objects, and a vector
 * array together with a count. The array path is the one that checks its arguments here before the
 * engine is called.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace ZeruzEngine
{
namespace
{
// Most of these serve static methods and so carry no object pointer; IsSupportedFn is the one
// whose void* is the shader itself.
typedef int32_t PropertyToIDFn(System::String*);
typedef void* FindFn(System::String*);
typedef int32_t IsSupportedFn(void*);
typedef void GlobalKeywordFn(System::String*);
typedef void GlobalFloatFn(int32_t, float);
typedef void GlobalVectorFn(int32_t, Vector4*);
typedef void GlobalMatrixFn(int32_t, Matrix4x4*);
typedef void GlobalTextureFn(int32_t, void*);
typedef void GlobalVectorArrayFn(int32_t, void*, int32_t);
}  // namespace

int32_t Shader::PropertyToID(Ref<System::String> name)
{
    return ZERUZ_INTERNAL_CALL(PropertyToIDFn, "ZeruzEngine.Shader::PropertyToID(System.String)")(name.Get());
}

Ref<Shader> Shader::Find(Ref<System::String> name)
{
    void* found = ZERUZ_INTERNAL_CALL(FindFn, "ZeruzEngine.Shader::Find(System.String)")(name.Get());
    // Goes through System::Object as the common base before narrowing to Shader; a null result
    // stays null, so a failed lookup reaches the caller as null.
    return static_cast<Shader*>(static_cast<System::Object*>(found));
}

bool Shader::get_isSupported()
{
    return ZERUZ_INTERNAL_CALL(IsSupportedFn, "ZeruzEngine.Shader::get_isSupported()")(this) != 0;
}

void Shader::EnableKeyword(Ref<System::String> keyword)
{
    ZERUZ_INTERNAL_CALL(GlobalKeywordFn, "ZeruzEngine.Shader::EnableKeyword(System.String)")(keyword.Get());
}

void Shader::DisableKeyword(Ref<System::String> keyword)
{
    ZERUZ_INTERNAL_CALL(GlobalKeywordFn, "ZeruzEngine.Shader::DisableKeyword(System.String)")(keyword.Get());
}

void Shader::WarmupAllShaders()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.Shader::WarmupAllShaders()")();
}

bool Shader::WarmupAllShadersStep(int32_t callsLeft)
{
    // The caller counts down, for example 3, 2, 1 over three calls, so that the last call takes
    // whatever remains.
    return ZERUZ_INTERNAL_CALL(int32_t(int32_t), "ZeruzEngine.Shader::WarmupAllShadersStep(System.Int32)")(callsLeft) != 0;
}

void Shader::SetGlobalFloatImpl(int32_t name, float value)
{
    ZERUZ_INTERNAL_CALL(GlobalFloatFn, "ZeruzEngine.Shader::SetGlobalFloatImpl(System.Int32,System.Single)")(name, value);
}

void Shader::SetGlobalVectorImpl_Injected(int32_t name, Vector4* value)
{
    // When reached through SetGlobalVectorImpl, value points at that method's own by-value
    // parameter and is valid only until this call returns. The matrix version below works the same
    // way.
    ZERUZ_INTERNAL_CALL(GlobalVectorFn, "ZeruzEngine.Shader::SetGlobalVectorImpl_Injected(System.Int32,ZeruzEngine.Vector4&)")(name, value);
}

void Shader::SetGlobalMatrixImpl_Injected(int32_t name, Matrix4x4* value)
{
    ZERUZ_INTERNAL_CALL(GlobalMatrixFn, "ZeruzEngine.Shader::SetGlobalMatrixImpl_Injected(System.Int32,ZeruzEngine.Matrix4x4&)")(name, value);
}

void Shader::SetGlobalTextureImpl(int32_t name, Ref<Texture> value)
{
    ZERUZ_INTERNAL_CALL(GlobalTextureFn, "ZeruzEngine.Shader::SetGlobalTextureImpl(System.Int32,ZeruzEngine.Texture)")(
        name, static_cast<System::Object*>(value.Get()));
}

void Shader::SetGlobalVectorArrayImpl(int32_t name, rt::Array<Vector4>* values, int32_t count)
{
    ZERUZ_INTERNAL_CALL(GlobalVectorArrayFn, "ZeruzEngine.Shader::SetGlobalVectorArrayImpl(System.Int32,ZeruzEngine.Vector4[],System.Int32)")(
        name, values, count);
}

void Shader::SetGlobalVectorArray(int32_t nameID, Ref<rt::Array<Vector4>> values, int32_t count)
{
    // This test has to come first, because the next two read the array's length.
    if (!values)
        Api::RaiseArgumentNull("values");
    // Tested apart from the count, since an empty array with a count of 0 would pass the
    // comparison below.
    if (values->get_Length() == 0)
        Api::RaiseArgument("Zero-sized array is not allowed.");
    // For an array of 4, a count of 5 raises, while 4 or 3 goes through; the array is then handed
    // over whole with the count beside it.
    if (values->get_Length() < count)
        Api::RaiseArgument("Array length is less than the count.");
    SetGlobalVectorArrayImpl(nameID, values.Get(), count);
}

void Shader::SetGlobalVectorArray(Ref<System::String> name, Ref<rt::Array<Vector4>> values)
{
    // The name is resolved before the array is touched, so the lookup has already run when a null
    // array raises. An empty array gets past the length read and raises in the id overload
    // instead.
    const int32_t id = PropertyToID(name);
    // Reading the length of a null array raises NullReferenceException.
    const int32_t length = values->get_Length();
    SetGlobalVectorArray(id, values, length);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Shader)
