// The materials' internal calls: each checks the managed object (a null or
// destroyed material raises), converts its arguments and calls the material.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Passed by pointer from managed code and filled by position, so the field order must stay r, g,
// b, a.
struct ManagedMaterialColor
{
    float r, g, b, a;
};
// Carries a texture's scale and offset together in one value; the setters take them separately as
// two-component vectors.
struct ManagedMaterialVector
{
    float x, y, z, w;
};
struct ManagedMaterialVector2
{
    float x, y;
};

// Managed code passes the property as an integer id, which is put into the name as it is: no
// string lookup and no range check happens here.
FastPropertyName MaterialBindingName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// Ties the native material to the managed object under construction. If either is null, no link is
// made.
void ConnectNewMaterial(Material* material, ScriptingObjectPtr self)
{
    if (material != nullptr && self != nullptr)
        ConnectScriptingWrapperToObject(material, self);
}

void Material_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The exception slot goes along with the argument's name, so a missing shader is reported
        // against "shader". In that case no material is created and self stays unconnected.
        Shader* native = BindingRequiredObject<Shader>(shader, "shader", exception);
        if (native != nullptr)
            ConnectNewMaterial(Material::CreateMaterial(native, 0), self);
    });
}

void Material_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The source material is required in the same way; the new material is a separate copy of
        // it, not a second wrapper for the same object.
        Material* native = BindingRequiredObject<Material>(source, "source", exception);
        if (native != nullptr)
            ConnectNewMaterial(Material::CreateMaterialCopy(*native, 0), self);
    });
}

void Material_CreateWithString(ScriptingObjectPtr self)
{
    // Logs an error instead of raising one, then still connects a material using the default
    // shader, so the managed object has a native side to work with.
    ErrorString("Trying to create a material from string - this is no longer supported.");
    ConnectNewMaterial(Material::CreateMaterial(Shader::GetDefault(), 0), self);
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Material* material = BindingSelf<Material>(self, exception);
        // The null returned for a failed self lookup goes with the exception set by BindingSelf;
        // managed code sees the exception, not the value.
        return material != nullptr ? BindingObjectResult(material->GetShader()) : nullptr;
    });
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The shader is optional and fetched without the exception slot, so a null one is handed
        // to SetShader rather than raised as an argument error.
        if (Material* material = BindingSelf<Material>(self, exception))
            material->SetShader(BindingOptionalObject<Shader>(shader));
    });
}

int32_t Material_HasProperty(ScriptingObjectPtr self, int32_t name)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Material* material = BindingSelf<Material>(self, exception);
        // The null test comes first, so a failed self lookup yields false without touching the
        // material.
        return BindingBoolResult(material != nullptr && material->HasProperty(MaterialBindingName(name)));
    });
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The argument wrapper lives until the lambda ends, which covers the conversion to a
        // native string below.
        ScriptingStringArgument text(keyword);
        if (Material* material = BindingSelf<Material>(self, exception))
            material->EnableKeyword(text.ToCoreString());
    });
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        ScriptingStringArgument text(keyword);
        if (Material* material = BindingSelf<Material>(self, exception))
            material->DisableKeyword(text.ToCoreString());
    });
}

int32_t Material_IsKeywordEnabled(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        ScriptingStringArgument text(keyword);
        Material* material = BindingSelf<Material>(self, exception);
        // The keyword is converted only when the material exists, because the && stops at a null
        // one.
        return BindingBoolResult(material != nullptr && material->IsKeywordEnabled(text.ToCoreString()));
    });
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Material* material = BindingSelf<Material>(self, exception);
        return material != nullptr ? material->GetPassCount() : 0;
    });
}

// A pass tagged to need soft vegetation is skipped while the current
// quality level has it off (no quality manager: nothing is turned off).
bool MaterialPassNeedsMissingSoftVegetation(Material& material, int pass)
{
    const Shader* shader = material.GetShader();
    const ParsedShader* parsed = shader != nullptr ? shader->GetShaderFormShader() : nullptr;
    // Whatever is missing on the way to the pass (shader, parsed form, subshader, the pass itself)
    // answers false, meaning the pass is not skipped. A negative pass is not caught here: the
    // caller must have checked it, as the cast below would turn it into a huge index.
    if (parsed == nullptr || parsed->subShaders.empty() || pass >= static_cast<int>(parsed->subShaders[0]->passes.size()))
        return false;
    const ParsedPass* parsedPass = parsed->subShaders[0]->passes[static_cast<size_t>(pass)];
    // Bit 0 of passFlags marks a pass that needs soft vegetation; other passes never reach the
    // quality settings.
    if (parsedPass == nullptr || (parsedPass->passFlags & 1) == 0)
        return false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && !quality->GetCurrent().softVegetation;
}

// Returns 1 only when the pass was really applied. The early exits return 0 before
// SetCurrentScriptPass, so the script pass recorded by an earlier call stays in place.
int32_t Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Material* material = BindingSelf<Material>(self, exception);
        if (material == nullptr)
            return 0;
        const int count = material->GetPassCount();
        // With a count of 3, passes 0 to 2 are accepted. A bad index is logged and returned as 0,
        // not raised as an exception. This has to run before the vegetation check, which relies on
        // a pass that is not negative.
        if (pass < 0 || pass >= count)
        {
            ErrorStringMsg("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                material->GetName(), count);
            return 0;
        }
        if (MaterialPassNeedsMissingSoftVegetation(*material, pass))
            return 0;
        // Gives the channel mask of the applied pass, or -1 when it could not be applied.
        const int channels = material->SetPass(pass, GetDefaultPassContext(), 0);
        // Runs for -1 as well, so a failed pass replaces the recorded one instead of leaving old
        // channels active.
        SetCurrentScriptPass(channels, material->GetShader());
        return BindingBoolResult(channels != -1);
    });
}

void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t name, float value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The material is looked up anew in each call, so a wrapper whose material was destroyed
        // since the last call raises here.
        if (Material* material = BindingSelf<Material>(self, exception))
            material->SetFloat(MaterialBindingName(name), value);
    });
}

float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t name)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> float {
        Material* material = BindingSelf<Material>(self, exception);
        // 0 is also a legal property value; a failed self lookup is told apart by the exception.
        return material != nullptr ? material->GetFloat(MaterialBindingName(name)) : 0.0f;
    });
}

void Material_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t name, const ManagedMaterialColor* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The value is read through the pointer only after the material is found, and the pointer
        // itself is not tested, so the managed side must pass a valid one.
        if (Material* material = BindingSelf<Material>(self, exception))
            material->SetColor(MaterialBindingName(name), ColorRGBAf(value->r, value->g, value->b, value->a));
    });
}

void Material_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t name, ManagedMaterialColor* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The result is written only when the material is found; after a failed lookup the
        // caller's memory keeps what it held.
        if (Material* material = BindingSelf<Material>(self, exception))
        {
            const ColorRGBAf c = material->GetColor(MaterialBindingName(name));
            *result = ManagedMaterialColor{c.r, c.g, c.b, c.a};
        }
    });
}

void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr texture)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // Fetched as a plain Object because the material is given just the instance id. A null
        // texture becomes id 0, which clears the slot's texture.
        Object* native = BindingOptionalObject<Object>(texture);
        if (Material* material = BindingSelf<Material>(self, exception))
            material->SetTexture(MaterialBindingName(name), native != nullptr ? native->GetInstanceID() : 0);
    });
}

ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int32_t name)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Material* material = BindingSelf<Material>(self, exception);
        if (material == nullptr)
            return nullptr;
        const int32_t id = material->GetTexture(MaterialBindingName(name));
        // Id 0 means no texture and skips the object lookup; other ids are turned back into an
        // object and then into its managed wrapper.
        return id != 0 ? BindingObjectResult(InstanceIDToObject(id)) : nullptr;
    });
}

void Material_GetTextureScaleAndOffsetImpl_Injected(ScriptingObjectPtr self, int32_t name, ManagedMaterialVector* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Material* material = BindingSelf<Material>(self, exception))
        {
            // Scale and offset come from a single call, so the four components belong to the same
            // state of the property.
            const ShaderVector4f st = material->GetTextureScaleAndOffset(MaterialBindingName(name));
            *result = ManagedMaterialVector{st.x, st.y, st.z, st.w};
        }
    });
}

void Material_SetTextureOffsetImpl_Injected(ScriptingObjectPtr self, int32_t name, const ManagedMaterialVector2* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Material* material = BindingSelf<Material>(self, exception))
            material->SetTextureOffset(MaterialBindingName(name), TexEnvVector2{value->x, value->y});
    });
}

void Material_SetTextureScaleImpl_Injected(ScriptingObjectPtr self, int32_t name, const ManagedMaterialVector2* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Material* material = BindingSelf<Material>(self, exception))
            material->SetTextureScale(MaterialBindingName(name), TexEnvVector2{value->x, value->y});
    });
}
}  // namespace

// Each line ties a managed method's full name to its function above, so renaming or changing a
// signature must be done on both sides. The _Injected names are the ones whose struct values
// travel by pointer.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::CreateWithShader", Material_CreateWithShader)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::CreateWithMaterial", Material_CreateWithMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::CreateWithString", Material_CreateWithString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::get_shader", Material_get_shader)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::set_shader", Material_set_shader)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::HasProperty", Material_HasProperty)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::EnableKeyword", Material_EnableKeyword)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::DisableKeyword", Material_DisableKeyword)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::IsKeywordEnabled", Material_IsKeywordEnabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::get_passCount", Material_get_passCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::SetPass", Material_SetPass)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::SetFloatImpl", Material_SetFloatImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::GetFloatImpl", Material_GetFloatImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::SetColorImpl_Injected", Material_SetColorImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::GetColorImpl_Injected", Material_GetColorImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::SetTextureImpl", Material_SetTextureImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::GetTextureImpl", Material_GetTextureImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::GetTextureScaleAndOffsetImpl_Injected", Material_GetTextureScaleAndOffsetImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::SetTextureOffsetImpl_Injected", Material_SetTextureOffsetImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Material::SetTextureScaleImpl_Injected", Material_SetTextureScaleImpl_Injected)
