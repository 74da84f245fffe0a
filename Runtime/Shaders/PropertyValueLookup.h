// Finding the value a program parameter or a render-state value names: the
// draw's or material's sheet first, then the global sheet, and for built-in
// names the device's built-in values.  Results point into those stores.
// Lookups only read; callers keep the sheets unchanged meanwhile.
#pragma once
#include <cstdint>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

enum PropertyValueSource : int32_t
{
    kPropertySourceMaterial = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoName = 3,
    kPropertySourceNotFound = 4,
};

struct PropertyValueRef
{
    const void* value;
    int32_t position;   // value offset in the sheet, the built-in index, or -1 for a default
    int32_t arraySize;
    int32_t source;
};

// Sheets may be null.
PropertyValueRef LookupFloatProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name);
PropertyValueRef LookupVectorProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name);
PropertyValueRef LookupMatrixProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name);
// A buffer whose handle is 0 does not count: the search goes on.
PropertyValueRef LookupBufferProperty(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name);

struct TextureLookupResult
{
    const TextureValue* binding;
    int32_t source;
};

// The binding to sample with the wanted dimension (1 = any); a default
// texture when no sheet or built-in value serves.
TextureLookupResult LookupTextureForSampler(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
    FastPropertyName name, int wantedDimension, bool useAlternativeDefault);
// The binding of the name in one sheet, falling back to its declared
// built-in default texture; null when neither serves.
const TextureValue* LookupTextureInSheet(const ShaderPropertySheet& sheet, FastPropertyName name, int wantedDimension);
// The device's binding of a built-in texture when it is usable for the dimension, else null.
const TextureValue* LookupBuiltinTexture(FastPropertyName name, int wantedDimension);

// The default bindings the texture system keeps per dimension, and the one
// alternative default.  Until textures exist they hold no texture.
const TextureValue& GetDefaultTextureBinding(int dimension);
void SetDefaultTextureBinding(int dimension, const TextureValue& binding);
const TextureValue& GetAlternativeDefaultTextureBinding();
void SetAlternativeDefaultTextureBinding(const TextureValue& binding);

// The texture record the packed parameter values carry.
struct SamplerTextureBinding
{
    int32_t textureIndex;
    int32_t samplerIndex;
    int32_t multisampled;
    int32_t textureId;
};
static_assert(sizeof(SamplerTextureBinding) == 16, "sampler texture binding layout");

// Binds the texture for a sampler; a multisample mismatch is logged and the
// dimension's default texture is bound instead.
SamplerTextureBinding ResolveSamplerTexture(const TextureValue& binding, int textureIndex, int samplerIndex, bool samplerMultisampled);

// Writes "_Time", "_LastTime", "_SinTime", "_CosTime", "_PiTime" and
// "zeruz_DeltaTime" into the store and marks it changed.
void SetShaderTimeValues(BuiltinValueStore& store, float time, float deltaTime, float smoothDeltaTime);

// Where the renderer's per-camera update takes the current time, delta and
// smoothed delta from: the player installs the time manager's (it sits above
// the renderer) and removes it at shutdown.
using ShaderTimeSource = void (*)(float& time, float& deltaTime, float& smoothDeltaTime);
void SetShaderTimeSource(ShaderTimeSource source);
// The time values of the store from the installed source; nothing without
// one.
void UpdateShaderTimeParameters(BuiltinValueStore& store);
