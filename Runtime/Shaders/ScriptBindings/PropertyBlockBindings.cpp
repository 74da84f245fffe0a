// The property block's internal calls: the managed block owns one reference
// to a property sheet (renderers holding the block take their own); every
// instance call needs the block's sheet and raises for "_zeruz_self" when the
// block was disposed.
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/TextureBindingAnswers.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Vectors and colours share this layout, so one setter body serves both. The assertion below
// compares sizes only: reordered fields would still compile and would swap components.
struct ManagedBlockVector
{
    float x, y, z, w;
};
static_assert(sizeof(ManagedBlockVector) == sizeof(ShaderVector4f), "vectors and colours cross the boundary as 16 bytes");

// Wraps an id the script already holds, so no string is looked up on this path. The id is taken as
// given, without a range check.
FastPropertyName PropertyBlockName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

void* MaterialPropertyBlock_CreateImpl()
{
    // The sheet starts with a reference count of 1: the managed block's.
    return ZERUZ_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
}

// Takes the raw sheet pointer, not the managed object, so there is no self lookup and no exception
// to raise. It gives up the one reference CreateImpl handed out, so it must run at most once for
// each created sheet; a sheet that others still hold outlives the call.
void MaterialPropertyBlock_DestroyImpl(void* block)
{
    // Zero is a block whose constructor never ran.
    if (block != nullptr)
        static_cast<ShaderPropertySheet*>(block)->Release();
}

void MaterialPropertyBlock_Clear(ScriptingObjectPtr self, int32_t keepMemory)
{
    // A null sheet skips the body, and the exception slot carries the error out. The other
    // instance calls follow the same pattern.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (ShaderPropertySheet* sheet = BindingSelfRecord<ShaderPropertySheet>(self, exception))
            sheet->Clear(keepMemory != 0);
    });
}

void MaterialPropertyBlock_SetFloatImpl(ScriptingObjectPtr self, int32_t name, float value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (ShaderPropertySheet* sheet = BindingSelfRecord<ShaderPropertySheet>(self, exception))
            sheet->SetFloat(PropertyBlockName(name), 0, value);
    });
}

// Common body of the vector and colour setters, which differ only in the flags they pass. The
// sheet is looked up before the value pointer is tested, so a disposed block raises even when
// value is null; a null value on a live block changes nothing.
void PropertyBlockSetVector(ScriptingObjectPtr self, int32_t name, const ManagedBlockVector* value, uint32_t flags)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        ShaderPropertySheet* sheet = BindingSelfRecord<ShaderPropertySheet>(self, exception);
        if (sheet == nullptr || value == nullptr)
            return;
        const ShaderVector4f v = {value->x, value->y, value->z, value->w};
        sheet->SetVector(PropertyBlockName(name), v, flags);
    });
}

void MaterialPropertyBlock_SetVectorImpl_Injected(ScriptingObjectPtr self, int32_t name, const ManagedBlockVector* value)
{
    // Flags of 0 leave out the gamma mark, so the four numbers are not treated as a colour.
    PropertyBlockSetVector(self, name, value, 0);
}

// A colour is given in gamma space; the sheet converts it when the project
// works in linear space.
void MaterialPropertyBlock_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t name, const ManagedBlockVector* value)
{
    PropertyBlockSetVector(self, name, value, kShaderPropFlagGammaColor);
}

// A null texture leaves the sheet as it was; it does not clear the binding, unlike the global
// texture setter.
void MaterialPropertyBlock_SetTextureImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr texture)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        ShaderPropertySheet* sheet = BindingSelfRecord<ShaderPropertySheet>(self, exception);
        Object* native = BindingRequiredObject<Object>(texture, "value", exception);
        if (sheet == nullptr || native == nullptr)
            return;
        // The answers live on this stack frame and are filled from the texture's instance id. If
        // no facts are found, the sheet is not touched and a texture set earlier under this name
        // stays bound.
        TextureBindingAnswers answers;
        if (GetTextureBindingFacts(native->GetInstanceID(), answers.facts))
            sheet->SetTextureByName(PropertyBlockName(name), &answers);
    });
}

// A missing float reads as 0, so a script cannot tell an unset property from one set to 0.
float MaterialPropertyBlock_GetFloatImpl(ScriptingObjectPtr self, int32_t name)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> float {
        ShaderPropertySheet* sheet = BindingSelfRecord<ShaderPropertySheet>(self, exception);
        if (sheet == nullptr)
            return 0.0f;
        const int index = sheet->FindPropertyOfKind(PropertyBlockName(name), kShaderPropFloat);
        // Index 0 is a valid hit; only a negative index means not found.
        return index >= 0 ? sheet->GetFloat(index) : 0.0f;
    });
}

// The answer goes out through the result pointer. For a disposed block nothing is written there,
// while a missing property writes four zeros.
void MaterialPropertyBlock_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t name, ManagedBlockVector* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        ShaderPropertySheet* sheet = BindingSelfRecord<ShaderPropertySheet>(self, exception);
        if (sheet == nullptr || result == nullptr)
            return;
        // Colours are looked up as vectors because the colour setter stores them through
        // SetVector.
        const int index = sheet->FindPropertyOfKind(PropertyBlockName(name), kShaderPropVector);
        const ShaderVector4f v = index >= 0 ? sheet->GetVector(index) : ShaderVector4f{0, 0, 0, 0};
        *result = ManagedBlockVector{v.x, v.y, v.z, v.w};
    });
}
}  // namespace

// The functions above have internal linkage, so these registrations are how scripts reach them.
// Each string has to match the managed method's full name.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::CreateImpl", MaterialPropertyBlock_CreateImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::DestroyImpl", MaterialPropertyBlock_DestroyImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::Clear", MaterialPropertyBlock_Clear)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::SetFloatImpl", MaterialPropertyBlock_SetFloatImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::SetVectorImpl_Injected", MaterialPropertyBlock_SetVectorImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::SetColorImpl_Injected", MaterialPropertyBlock_SetColorImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::SetTextureImpl", MaterialPropertyBlock_SetTextureImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::GetFloatImpl", MaterialPropertyBlock_GetFloatImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::GetColorImpl_Injected", MaterialPropertyBlock_GetColorImpl_Injected)
