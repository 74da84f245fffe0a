/*
 * Resolves a property name to a pointer to its value, trying the possible stores in a fixed order
 * and ending at a default, so that callers of the value lookups need no null check. Float, vector
 * and matrix lookups share one path, while buffers and textures have their own because an empty
 * handle or a wrong dimension makes the search go on. Results point into the sheets, the built-in
 * store or the static defaults here, so they are only good while those stay unchanged. The file
 * also keeps the default textures and fills the built-in time vectors from an installed source.
 */
#include "Runtime/Shaders/PropertyValueLookup.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Static storage, since results hand out the addresses of these defaults.
const float kZeroFloat = 0.0f;
const ShaderVector4f kZeroVector = {0.0f, 0.0f, 0.0f, 0.0f};
const int32_t kZeroBuffer = 0;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TextureValue s_DefaultTextures[7];
TextureValue s_AlternativeDefault;

PropertyValueRef DefaultRef(const void* value, int32_t source) { return PropertyValueRef{value, -1, 1, source}; }

// Names that are neither matrix nor texture are read as vectors. An index past the end of its
// table gives a default marked as not found instead of reading outside the store.
PropertyValueRef BuiltinRef(FastPropertyName name)
{
    const BuiltinValueStore& store = GetBuiltinValueStore();
    const int index = name.BuiltinIndex();
    if (name.IsBuiltinMatrix())
    {
        if (index < kBuiltinMatrixCount)
            return PropertyValueRef{store.GetMatrix(index).GetPtr(), index, BuiltinMatrixArraySize(index), kPropertySourceBuiltin};
        return DefaultRef(kIdentity, kPropertySourceNotFound);
    }
    if (name.IsBuiltinTexture())
    {
        if (index < kBuiltinTextureCount)
            return PropertyValueRef{&store.GetTexture(index), index, 1, kPropertySourceBuiltin};
        return DefaultRef(&kZeroVector, kPropertySourceNotFound);
    }
    if (index < kBuiltinVectorCount)
        return PropertyValueRef{&store.GetVector(index), index, BuiltinVectorArraySize(index), kPropertySourceBuiltin};
    return DefaultRef(&kZeroVector, kPropertySourceNotFound);
}

// A null value is the sign for "not here" that sends the callers on to the next sheet. The kind
// must match too, so a float stored under the name does not answer a vector lookup.
PropertyValueRef FindInSheet(const ShaderPropertySheet* sheet, FastPropertyName name, ShaderPropertyKind kind, int32_t source)
{
    if (sheet == nullptr)
        return PropertyValueRef{nullptr, -1, 0, kPropertySourceNotFound};
    const int index = sheet->FindPropertyOfKind(name, kind);
    if (index < 0)
        return PropertyValueRef{nullptr, -1, 0, kPropertySourceNotFound};
    const int offset = sheet->GetValueOffset(index);
    return PropertyValueRef{sheet->GetValuePtr(offset), offset, sheet->GetArraySize(index), source};
}

PropertyValueRef LookupOfKind(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name,
    ShaderPropertyKind kind, const void* fallback)
{
    if (!name.IsValid())
        return DefaultRef(fallback, kPropertySourceNoName);
    // Built-in names go straight to the device's store; a value set in a sheet under such a name
    // is not looked at.
    if (name.IsBuiltin())
        return BuiltinRef(name);
    PropertyValueRef found = FindInSheet(material, name, kind, kPropertySourceMaterial);
    if (found.value != nullptr)
        return found;
    found = FindInSheet(global, name, kind, kPropertySourceGlobal);
    if (found.value != nullptr)
        return found;
    return DefaultRef(fallback, kPropertySourceNotFound);
}

// Texture id 0 counts as no texture, whatever its dimension says.
bool Usable(const TextureValue& binding, int wantedDimension)
{
    return binding.textureId != 0 && (wantedDimension == kTexDimAny || binding.textureDimension == wantedDimension);
}

const TextureValue* BuiltinTextureFor(int32_t nameId, int wantedDimension)
{
    FastPropertyName name;
    name.index = nameId;
    return name.IsBuiltinTexture() ? LookupBuiltinTexture(name, wantedDimension) : nullptr;
}

// One sheet's part of the sampler lookup: its own binding, else the
// built-in texture its declaration names.
bool SamplerFromSheet(const ShaderPropertySheet* sheet, FastPropertyName name, int wantedDimension, int32_t source, TextureLookupResult& out)
{
    if (sheet == nullptr)
        return false;
    const int offset = sheet->FindProperty(name);
    if (offset < 0)
        return false;
    const TextureBinding& binding = sheet->GetTextureBindingAtOffset(offset);
    if (Usable(binding, wantedDimension))
    {
        out = TextureLookupResult{&binding, source};
        return true;
    }
    // The sheet has the name but no fitting texture. The result is then marked as built-in,
    // although the sheet's declaration led to it.
    if (const TextureValue* builtin = BuiltinTextureFor(binding.defaultTextureName, wantedDimension))
    {
        out = TextureLookupResult{builtin, kPropertySourceBuiltin};
        return true;
    }
    return false;
}

// Keeps the index inside the seven defaults: 3 stays 3, while -1 or 7 shares slot 0.
int DefaultSlot(int dimension) { return (dimension >= 0 && dimension < 7) ? dimension : 0; }
} // namespace

PropertyValueRef LookupFloatProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name)
{
    return LookupOfKind(material, global, name, kShaderPropFloat, &kZeroFloat);
}

PropertyValueRef LookupVectorProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name)
{
    return LookupOfKind(material, global, name, kShaderPropVector, &kZeroVector);
}

PropertyValueRef LookupMatrixProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name)
{
    return LookupOfKind(material, global, name, kShaderPropMatrix, kIdentity);
}

PropertyValueRef LookupBufferProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name)
{
    if (!name.IsValid())
        return DefaultRef(&kZeroBuffer, kPropertySourceNoName);
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        // The loop index doubles as the source value, so the array order has to match
        // kPropertySourceMaterial (0) and kPropertySourceGlobal (1).
        PropertyValueRef found = FindInSheet(sheets[s], name, kShaderPropBuffer, s);
        // A zero handle in the material does not hide a real buffer in the global sheet.
        if (found.value != nullptr && *static_cast<const int32_t*>(found.value) != 0)
            return found;
    }
    return DefaultRef(&kZeroBuffer, kPropertySourceNotFound);
}

const TextureValue* LookupBuiltinTexture(FastPropertyName name, int wantedDimension)
{
    if (!name.IsBuiltinTexture() || name.BuiltinIndex() >= kBuiltinTextureCount)
        return nullptr;
    const TextureValue& binding = GetBuiltinValueStore().GetTexture(name.BuiltinIndex());
    return Usable(binding, wantedDimension) ? &binding : nullptr;
}

TextureLookupResult LookupTextureForSampler(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
    FastPropertyName name, int wantedDimension, bool useAlternativeDefault)
{
    // A usable built-in texture wins over both sheets; an unusable one lets the search continue.
    if (const TextureValue* builtin = LookupBuiltinTexture(name, wantedDimension))
        return TextureLookupResult{builtin, kPropertySourceBuiltin};
    TextureLookupResult result{nullptr, kPropertySourceNotFound};
    if (name.IsValid())
    {
        // The material's declared built-in default is tried within this call, so it comes before a
        // texture bound in the global sheet.
        if (SamplerFromSheet(material, name, wantedDimension, kPropertySourceMaterial, result))
            return result;
        if (SamplerFromSheet(global, name, wantedDimension, kPropertySourceGlobal, result))
            return result;
    }
    // The alternative default is one binding for all dimensions; the ordinary one is picked by the
    // wanted dimension.
    const TextureValue& fallback = useAlternativeDefault ? s_AlternativeDefault : s_DefaultTextures[DefaultSlot(wantedDimension)];
    return TextureLookupResult{&fallback, kPropertySourceNotFound};
}

// Null means the name is absent or its declared built-in texture is unusable. With no built-in
// declared, the sheet's own binding is returned even though it failed the test, so callers may get
// texture id 0 or another dimension.
const TextureValue* LookupTextureInSheet(const ShaderPropertySheet& sheet, FastPropertyName name, int wantedDimension)
{
    const int offset = sheet.FindProperty(name);
    if (offset < 0)
        return nullptr;
    const TextureBinding& binding = sheet.GetTextureBindingAtOffset(offset);
    if (Usable(binding, wantedDimension))
        return &binding;
    FastPropertyName declared;
    declared.index = binding.defaultTextureName;
    if (declared.IsBuiltinTexture())
        return LookupBuiltinTexture(declared, wantedDimension);
    return &binding;
}

const TextureValue& GetDefaultTextureBinding(int dimension) { return s_DefaultTextures[DefaultSlot(dimension)]; }
void SetDefaultTextureBinding(int dimension, const TextureValue& binding) { s_DefaultTextures[DefaultSlot(dimension)] = binding; }
const TextureValue& GetAlternativeDefaultTextureBinding() { return s_AlternativeDefault; }
void SetAlternativeDefaultTextureBinding(const TextureValue& binding) { s_AlternativeDefault = binding; }

SamplerTextureBinding ResolveSamplerTexture(const TextureValue& binding, int textureIndex, int samplerIndex, bool samplerMultisampled)
{
    SamplerTextureBinding out;
    out.textureIndex = textureIndex;
    out.samplerIndex = samplerIndex;
    const bool textureMultisampled = binding.bindMultisampled != 0;
    // Both sides must agree on multisampling. On a mismatch the texture's own id is never passed
    // on; the default of its dimension takes its place.
    if (textureMultisampled != samplerMultisampled)
    {
        if (textureMultisampled)
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader.");
        else
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture.");
        out.multisampled = binding.bindMultisampled;
        out.textureId = GetDefaultTextureBinding(binding.textureDimension).textureId;
        return out;
    }
    out.multisampled = samplerMultisampled ? 1 : 0;
    // An empty binding also gets the default of its dimension, which may itself still hold id 0.
    out.textureId = binding.textureId != 0 ? binding.textureId : GetDefaultTextureBinding(binding.textureDimension).textureId;
    return out;
}

namespace
{
ShaderTimeSource s_ShaderTimeSource = nullptr;
}

void SetShaderTimeSource(ShaderTimeSource source)
{
    s_ShaderTimeSource = source;
}

void UpdateShaderTimeParameters(BuiltinValueStore& store)
{
    // With no source the store keeps its old values and is not marked changed.
    if (s_ShaderTimeSource == nullptr)
        return;
    float time = 0.0f, deltaTime = 0.0f, smoothDeltaTime = 0.0f;
    s_ShaderTimeSource(time, deltaTime, smoothDeltaTime);
    SetShaderTimeValues(store, time, deltaTime, smoothDeltaTime);
}

void SetShaderTimeValues(BuiltinValueStore& store, float t, float dt, float sdt)
{
    // Built-in vector indices of the time values.
    enum
    {
        kTime = 75,
        kLastTime = 76,
        kSinTime = 77,
        kCosTime = 78,
        kPiTime = 79,
        kDeltaTime = 80,
    };
    const float pi = 3.1415927f;
    // Uses the raw delta, not the clamped one below. With t = 10 and dt = 0.02, last is 9.98 and
    // the first vector becomes (0.5, 10, 20, 30).
    const float last = t - dt;
    store.GetVector(kTime) = ShaderVector4f{t * 0.05f, t, 2.0f * t, 3.0f * t};
    store.GetVector(kLastTime) = ShaderVector4f{last * 0.05f, last, 2.0f * last, 3.0f * last};
    store.GetVector(kSinTime) = ShaderVector4f{std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)};
    store.GetVector(kCosTime) = ShaderVector4f{std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)};
    // Each multiple is wrapped on its own, so values stay below pi for positive time: t = 10 gives
    // about 0.575 in x.
    store.GetVector(kPiTime) = ShaderVector4f{std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi)};
    // The clamp keeps the reciprocals between 5 and 200. A paused frame with dt = 0 is stored as
    // 0.005 and 200 rather than dividing by zero.
    const float clampedDt = std::fmin(std::fmax(dt, 0.005f), 0.2f);
    const float clampedSdt = std::fmin(std::fmax(sdt, 0.005f), 0.2f);
    store.GetVector(kDeltaTime) = ShaderVector4f{clampedDt, 1.0f / clampedDt, clampedSdt, 1.0f / clampedSdt};
    // Set after the vectors are written, so whoever checks the flag finds the new values.
    store.changed = 1;
}
