// The shader class's global internal calls: values every pass sees (the
// global property sheet, or the device's built-in tables for built-in ids)
// and the global keyword set.
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
struct ManagedGlobalVector
{
    float x, y, z, w;
};
static_assert(sizeof(ManagedGlobalVector) == sizeof(ShaderVector4f), "vectors cross the boundary as 16 bytes");
static_assert(sizeof(Matrix4x4f) == 64, "matrices cross the boundary as 64 bytes");

FastPropertyName ShaderGlobalName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

void Shader_SetGlobalFloatImpl(int32_t id, float value)
{
    GetGlobalShaderProperties().SetFloat(ShaderGlobalName(id), 0, value);
}

void Shader_SetGlobalVectorImpl_Injected(int32_t id, const ManagedGlobalVector* value)
{
    if (value == nullptr)
        return;
    ShaderVector4f v;
    std::memcpy(&v, value, sizeof(v));
    const FastPropertyName name = ShaderGlobalName(id);
    // Built-in vectors live in the device's table, not in the sheet; an index
    // past the table is no built-in value and is dropped.
    if (name.IsBuiltinVector())
    {
        if (name.BuiltinIndex() < kBuiltinVectorCount)
        {
            BuiltinValueStore& store = GetBuiltinValueStore();
            store.GetVector(name.BuiltinIndex()) = v;
            store.changed = 1;
        }
        return;
    }
    GetGlobalShaderProperties().SetVector(name, v, 0);
}

void Shader_SetGlobalMatrixImpl_Injected(int32_t id, const Matrix4x4f* value)
{
    if (value == nullptr)
        return;
    const FastPropertyName name = ShaderGlobalName(id);
    if (name.IsBuiltinMatrix())
    {
        if (name.BuiltinIndex() < kBuiltinMatrixCount)
        {
            BuiltinValueStore& store = GetBuiltinValueStore();
            std::memcpy(&store.GetMatrix(name.BuiltinIndex()), value, sizeof(Matrix4x4f));
            store.changed = 1;
        }
        return;
    }
    GetGlobalShaderProperties().SetMatrix(name, *value, 0);
}

void Shader_SetGlobalTextureImpl(int32_t id, ScriptingObjectPtr texture)
{
    BindingCall([&](ScriptingExceptionPtr*) {
        Object* native = BindingOptionalObject<Object>(texture);
        // Through the texture's own record, as materials bind theirs: its
        // instance id is not the device's texture id (a render texture's
        // is negative); null clears the binding.
        BindSheetTextureByInstanceID(GetGlobalShaderProperties(), ShaderGlobalName(id), native != nullptr ? native->GetInstanceID() : 0);
    });
}

void Shader_SetGlobalVectorArrayImpl(int32_t id, ScriptingArrayPtr values, int32_t count)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (values == nullptr)
        {
            *exception = CreateArgumentNullException("values");
            return;
        }
        // An empty count sets nothing; a count past the managed array is
        // refused before anything is read.
        if (count <= 0)
            return;
        const uintptr_t length = ScriptingArrayLength(values);
        if (static_cast<uintptr_t>(count) > length)
        {
            *exception = CreateArgumentException("Array count %d is outside 1 to the array length %d.", count, static_cast<int>(length));
            return;
        }
        GetGlobalShaderProperties().SetArray(ShaderGlobalName(id), kShaderPropVector,
            ScriptingArrayElementPtr(values, 0, sizeof(ShaderVector4f)), count);
    });
}

void Shader_EnableKeyword(ScriptingStringPtr keyword)
{
    BindingCall([&](ScriptingExceptionPtr*) {
        ScriptingStringArgument text(keyword);
        if (text.IsNull())
            return;
        GetDefaultPassContext().keywords.Enable(CreateShaderKeyword(text.ToCoreString().c_str()));
    });
}

void Shader_DisableKeyword(ScriptingStringPtr keyword)
{
    BindingCall([&](ScriptingExceptionPtr*) {
        ScriptingStringArgument text(keyword);
        if (text.IsNull())
            return;
        GetDefaultPassContext().keywords.Disable(CreateShaderKeyword(text.ToCoreString().c_str()));
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::SetGlobalFloatImpl", Shader_SetGlobalFloatImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::SetGlobalVectorImpl_Injected", Shader_SetGlobalVectorImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::SetGlobalMatrixImpl_Injected", Shader_SetGlobalMatrixImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::SetGlobalTextureImpl", Shader_SetGlobalTextureImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::SetGlobalVectorArrayImpl", Shader_SetGlobalVectorArrayImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::EnableKeyword", Shader_EnableKeyword)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::DisableKeyword", Shader_DisableKeyword)
