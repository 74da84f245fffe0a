/*
 * Stores shader properties as parallel name and descriptor arrays grouped by kind, with values
 * packed in one byte buffer. A property's index is its place in the grouped arrays and moves when
 * a property is added to an earlier group; its value offset, held in the descriptor, stays fixed,
 * so multi-step texture code carries offsets and looks the index up again at the end. A texture
 * binding refers to its scale-offset, texel-size and HDR vectors by position within the vector
 * group. Hashes change through ComputeHash, not through the setters. Dynamic sheets queue new
 * properties and merge them in one pass.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include <xxhash.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Strings/String.h"

namespace
{
// ComputeHash seeds its first hash with this and SerializeTo writes the results out, so a new
// value makes stored hashes differ from freshly computed ones.
constexpr uint32_t kSheetHashSeed = 0x8F37154Bu;
// The header is the m_Bounds array, copied whole. This size has to stay equal to
// kShaderPropKindCount + 1 integers, or the copies in SerializeTo and DeserializeInPlace go out of
// step with the array.
constexpr size_t kHeaderBytes = 6 * sizeof(int32_t);
// The trailer is m_Hash followed by m_LayoutHash.
constexpr size_t kTrailerBytes = 2 * sizeof(uint32_t);

// Holds a callable function at all times: it starts at the default and SetShaderColorSpaceQuery
// replaces null by that default, so IsShaderColorSpaceLinear calls it without a check.
std::atomic<ShaderColorSpaceQuery> s_ColorSpaceQuery{&GetActiveColorSpace};

// The order matches the three consecutive index fields of TextureBinding that begin at
// scaleOffsetIndex. The number called "which" elsewhere selects both the suffix and the field.
const char* const kCompanionSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};

// Any component other than 0, 1 or 2 selects w.
float& Component(ShaderVector4f& v, int component)
{
    switch (component)
    {
        case 0: return v.x;
        case 1: return v.y;
        case 2: return v.z;
        default: return v.w;
    }
}

// Leaves w as it is, since alpha is not gamma encoded.
ShaderVector4f GammaToLinearRGB(ShaderVector4f v)
{
    v.x = GammaToLinearSpace(v.x);
    v.y = GammaToLinearSpace(v.y);
    v.z = GammaToLinearSpace(v.z);
    return v;
}

// The four decode constants of a texture's HDR encoding.
ShaderVector4f TextureDecodeValues(int encoding, bool linear)
{
    // Where the two modes differ, the linear multiplier is the gamma one raised to 2.2: 2 becomes
    // about 4.5948 and 5 becomes about 34.493. An encoding without a case gets the multiplier 1,
    // which is also what an empty texture slot is given.
    switch (encoding)
    {
        case 2:
        case 5:
        case 9: return linear ? ShaderVector4f{34.493244f, 2.2f, 0.0f, 1.0f} : ShaderVector4f{5.0f, 1.0f, 0.0f, 1.0f};
        case 1:
        case 7: return linear ? ShaderVector4f{4.5947938f, 1.0f, 0.0f, 0.0f} : ShaderVector4f{2.0f, 1.0f, 0.0f, 0.0f};
        case 4: return ShaderVector4f{2.0f, 1.0f, -1.0f, 0.0f};
        default: return ShaderVector4f{1.0f, 1.0f, 0.0f, 0.0f};
    }
}

// Moves elements with memmove, so T has to be trivially copyable. Inserting c at position 2 of {a,
// b, d} first grows the array to {a, b, d, c}, then moves 4 - 1 - 2 = 1 element up and writes c
// into the gap.
template<class T, size_t Align>
void InsertAt(dynamic_array<T, Align>& array, size_t position, T value)
{
    array.push_back(value);
    // Fetched after push_back, which may have reallocated the storage.
    T* data = array.data();
    std::memmove(static_cast<void*>(data + position + 1), static_cast<const void*>(data + position), (array.size() - 1 - position) * sizeof(T));
    data[position] = value;
}

const ShaderVector4f kDefaultScaleOffset = {1.0f, 1.0f, 0.0f, 0.0f};
const ShaderVector4f kDefaultTexelSize = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// Inverse of GammaToLinearSpace from zero up; the thresholds correspond, as 0.04045 / 12.92 is
// about 0.0031308. Negative input gives 0 here, so a negative value does not survive a round trip.
float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

void SetShaderColorSpaceQuery(ShaderColorSpaceQuery query)
{
    // Relaxed ordering is enough because the pointer is the whole message: no other data is
    // published with it.
    s_ColorSpaceQuery.store(query != nullptr ? query : &GetActiveColorSpace, std::memory_order_relaxed);
}

bool IsShaderColorSpaceLinear() { return s_ColorSpaceQuery.load(std::memory_order_relaxed)() == 1; }

const char* TextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    if (dimension < 0 || dimension > 6)
        return "Invalid";
    return kNames[dimension];
}

// ---------------------------------------------------------------------------

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Names(label), m_Descriptors(label), m_Values(label)
{
    for (int32_t& bound : m_Bounds)
        bound = 0;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source) : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

// Duplicates the stored bytes without colour conversion and takes the hashes over as they stand,
// so they describe the copy exactly as well as they described the source.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // Assigning an array from its own range would read elements while they are being replaced.
    if (this == &source)
        return;
    std::memcpy(m_Bounds, source.m_Bounds, sizeof(m_Bounds));
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    for (int32_t& bound : m_Bounds)
        bound = 0;
    m_Hash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
    }
    else
    {
        // Fresh arrays keep the memory label but no capacity. DeserializeInPlace relies on this
        // form before it points the arrays at a caller's buffer.
        m_Names = dynamic_array<int32_t>(m_Names.get_memory_label());
        m_Descriptors = dynamic_array<uint32_t>(m_Descriptors.get_memory_label());
        m_Values = dynamic_array<uint8_t, 16>(m_Values.get_memory_label());
    }
}

// Covers the per-property arrays; value space depends on kinds and array sizes, so it is reserved
// separately in bytes.
void ShaderPropertySheet::Reserve(int count)
{
    m_Names.reserve(static_cast<size_t>(count));
    m_Descriptors.reserve(static_cast<size_t>(count));
}

void ShaderPropertySheet::ReserveValues(size_t bytes) { m_Values.reserve(bytes); }

// The offset stays valid when further properties are added, unlike the index it was found through.
int ShaderPropertySheet::FindValueOffset(FastPropertyName name, ShaderPropertyKind kind) const
{
    const int index = FindPropertyOfKind(name, kind);
    return index < 0 ? -1 : GetValueOffset(index);
}

// Scans the names of all kinds, because the same name may sit in any group.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    const int count = GetPropertyCount();
    for (int i = 0; i < count; ++i)
    {
        if (m_Names[static_cast<size_t>(i)] == name.index)
            return true;
    }
    return false;
}

FastPropertyName ShaderPropertySheet::GetName(int index) const
{
    FastPropertyName name;
    name.index = m_Names[static_cast<size_t>(index)];
    return name;
}

// The limit keeps value offsets within the bits a descriptor has for them. The check comes before
// anything is changed, so a refused property leaves the sheet as it was.
bool ShaderPropertySheet::ValuesFit(FastPropertyName name, size_t extraBytes) const
{
    if (m_Values.size() + extraBytes <= kShaderPropMaxValueBytes)
        return true;
    ErrorStringMsg("Property (%s) cannot be added: the property sheet's values would exceed %u bytes.", name.GetName(),
        static_cast<unsigned>(kShaderPropMaxValueBytes));
    return false;
}

int ShaderPropertySheet::GetOrAddProperty(FastPropertyName name, ShaderPropertyKind kind, int arraySize, uint32_t flags)
{
    // The flag is the caller's promise that the name is absent from this kind, which saves the
    // search. Passing it for a name that is present would add a second entry.
    if ((flags & kShaderPropFlagIsNew) == 0)
    {
        const int index = FindPropertyOfKind(name, kind);
        if (index >= 0)
            return index;
    }
    return AddProperty(name, kind, arraySize);
}

// Appends to the end of the kind's group and returns the new index. With bounds {0, 2, 3, 3, 3,
// 3}, adding to group 0 returns index 2 and leaves {0, 3, 4, 4, 4, 4}. The value bytes are left
// uninitialized, so the caller has to write them.
int ShaderPropertySheet::AddProperty(FastPropertyName name, ShaderPropertyKind kind, int arraySize)
{
    // The descriptor keeps 20 bits of offset and 10 bits of array size; a
    // property that does not fit would corrupt its neighbours' flags.
    if (arraySize < 1 || arraySize > kShaderPropMaxArraySize)
    {
        ErrorStringMsg("Property (%s) cannot be added: array size %d is outside 1 to %d.", name.GetName(), arraySize,
            kShaderPropMaxArraySize);
        return -1;
    }
    const size_t bytes = static_cast<size_t>(arraySize) * kShaderPropElementBytes[kind];
    if (!ValuesFit(name, bytes))
        return -1;
    const int index = m_Bounds[kind + 1];
    // Uses the buffer size before it grows, which is where the new value will start.
    const uint32_t descriptor = static_cast<uint32_t>(m_Values.size()) | (static_cast<uint32_t>(arraySize) << kShaderPropArraySizeShift);
    InsertAt(m_Names, static_cast<size_t>(index), name.index);
    InsertAt(m_Descriptors, static_cast<size_t>(index), descriptor);
    // Later groups have each moved up by one entry, so their starts and the final total move too.
    for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
        ++m_Bounds[k];
    m_Values.resize_uninitialized(m_Values.size() + bytes);
    return index;
}

// ---------------------------------------------------------------------------
// Plain values.

int ShaderPropertySheet::SetFloatSlow(FastPropertyName name, uint32_t flags, float value)
{
    const int index = GetOrAddProperty(name, kShaderPropFloat, 1, flags);
    if (index < 0)
        return -1;
    // The gamma mark stays on the property, so later calls without the flag are converted as well,
    // and the getters know to convert back.
    if (flags & kShaderPropFlagGammaColor)
        m_Descriptors[static_cast<size_t>(index)] |= kShaderPropGammaBit;
    if ((GetDescriptor(index) & kShaderPropGammaBit) && IsShaderColorSpaceLinear())
        value = GammaToLinearSpace(value);
    *MutableFloats(index) = value;
    return index;
}

int ShaderPropertySheet::SetVectorSlow(FastPropertyName name, const ShaderVector4f& value, uint32_t flags)
{
    const int index = GetOrAddProperty(name, kShaderPropVector, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kShaderPropFlagGammaColor)
        m_Descriptors[static_cast<size_t>(index)] |= kShaderPropGammaBit;
    ShaderVector4f stored = value;
    // Conversion works on a copy and happens before storing, so the buffer holds values ready for
    // use in linear mode.
    if ((GetDescriptor(index) & kShaderPropGammaBit) && IsShaderColorSpaceLinear())
        stored = GammaToLinearRGB(stored);
    StoreVectorRaw(index, stored);
    return index;
}

// Changes one component and keeps the other three as stored. The default value fills them in when
// the vector does not exist yet.
int ShaderPropertySheet::SetVectorComponent(
    FastPropertyName name, int component, const ShaderVector4f& defaultValue, uint32_t flags, float value)
{
    const bool linear = IsShaderColorSpaceLinear();
    int index = FindPropertyOfKind(name, kShaderPropVector);
    ShaderVector4f vector;
    if (index < 0)
    {
        vector = defaultValue;
        if ((flags & kShaderPropFlagGammaColor) && component != 3 && linear)
            vector = GammaToLinearRGB(vector);
        index = AddProperty(name, kShaderPropVector, 1);
        if (index < 0)
            return -1;
    }
    else
    {
        // Reads the stored form, not the result of GetVector: the other components are already
        // converted and are written back untouched, so they are not converted twice.
        std::memcpy(&vector, MutableFloats(index), sizeof(vector));
    }
    if (flags & kShaderPropFlagGammaColor)
        m_Descriptors[static_cast<size_t>(index)] |= kShaderPropGammaBit;
    // Component 3 is alpha and stays unconverted, as in SetVectorSlow.
    if ((GetDescriptor(index) & kShaderPropGammaBit) && component != 3 && linear)
        value = GammaToLinearSpace(value);
    Component(vector, component) = value;
    StoreVectorRaw(index, vector);
    return index;
}

int ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    const int index = GetOrAddProperty(name, kShaderPropMatrix, 1, flags);
    if (index < 0)
        return -1;
    std::memcpy(MutableFloats(index), value.GetPtr(), sizeof(float) * 16);
    return index;
}

int ShaderPropertySheet::SetBuffer(FastPropertyName name, int32_t handle, uint32_t flags)
{
    const int index = GetOrAddProperty(name, kShaderPropBuffer, 1, flags);
    if (index < 0)
        return -1;
    // The handle's bits are copied into the value bytes as an integer, with no conversion to
    // float.
    std::memcpy(MutableFloats(index), &handle, sizeof(handle));
    return index;
}

// The first call fixes the array's size. After a first call with 10 elements, a call with 20
// writes the first 10 and warns, while a call with 4 replaces the first 4 and leaves the other 6
// as they were. A null source writes zeros, and a count of zero or less adds nothing. No colour
// conversion takes place.
int ShaderPropertySheet::SetArray(FastPropertyName name, ShaderPropertyKind kind, const void* source, int count)
{
    if (count <= 0)
        return -1;
    if (count > kShaderPropMaxArraySize)
    {
        WarningStringMsg("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(), count,
            kShaderPropMaxArraySize);
        count = kShaderPropMaxArraySize;
    }
    const int index = GetOrAddProperty(name, kind, count, 0);
    if (index < 0)
        return -1;
    // For a property just added this equals count, so the copy below fills all of its
    // uninitialized bytes.
    const int existing = GetArraySize(index);
    if (existing < count)
    {
        WarningStringMsg("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", name.GetName(), count, existing);
        count = existing;
    }
    const size_t bytes = static_cast<size_t>(count) * kShaderPropElementBytes[kind];
    if (source != nullptr)
        std::memcpy(MutableFloats(index), source, bytes);
    else
        std::memset(MutableFloats(index), 0, bytes);
    return index;
}

// ---------------------------------------------------------------------------
// Textures.

void ShaderPropertySheet::SetTextureWithDimension(
    TextureBinding& binding, int32_t textureId, int textureDimension, int sampleCount, bool bindMultisampled, FastPropertyName propertyName)
{
    binding.textureId = textureId;
    binding.textureDimension = textureDimension;
    binding.sampleCount = sampleCount;
    binding.bindMultisampled = bindMultisampled ? 1 : 0;
    // The fields are already written here, so a mismatch is reported but the texture stays
    // assigned. Clearing a slot, with id and dimension both 0, is not reported, and a property
    // declared as "any" takes every dimension.
    if ((textureId != 0 || textureDimension != 0) && binding.propertyDimension != kTexDimAny &&
        binding.propertyDimension != textureDimension)
    {
        ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match",
            TextureDimensionName(textureDimension), TextureDimensionName(binding.propertyDimension), propertyName.GetName());
    }
}

// Returns the index of the companion vector, creating or adopting it on first use. The slot holds
// a position relative to the vector group: with the group starting at 4, a companion at index 6 is
// stored as 2. If a float is then added ahead of it, the group starts at 5 and 5 + 2 still finds
// the vector at 7.
int ShaderPropertySheet::EnsureCompanion(int textureOffset, int which, const TexturePropertyNames& names)
{
    int32_t* slots = &MutableBindingAtOffset(textureOffset).scaleOffsetIndex;
    if (slots[which] >= 0)
        return m_Bounds[kShaderPropVector] + slots[which];
    FastPropertyName companion = which == 0 ? names.scaleOffset : which == 1 ? names.texelSize : names.hdr;
    // The suffixed name is built when the caller did not supply a valid one, for instance
    // "_MainTex" gives "_MainTex_ST".
    if (!companion.IsValid())
    {
        core::string text(names.texture.GetName());
        text += kCompanionSuffixes[which];
        companion.Init(text.c_str());
    }
    // A vector already present under that name is reused, so a value set before the texture
    // existed shares storage with the companion.
    const int index = GetOrAddProperty(companion, kShaderPropVector, 1, 0);
    if (index < 0)
        return -1;
    m_Descriptors[static_cast<size_t>(index)] |= kShaderPropDerivedBit;
    // The value buffer may have moved; the binding's offset has not.
    slots = &MutableBindingAtOffset(textureOffset).scaleOffsetIndex;
    slots[which] = index - m_Bounds[kShaderPropVector];
    return index;
}

void ShaderPropertySheet::StoreCompanion(int textureOffset, int which, const TexturePropertyNames& names, const ShaderVector4f& value)
{
    // When the companion cannot be added, the value is dropped and the texture itself remains; the
    // reason has already been logged by AddProperty.
    const int index = EnsureCompanion(textureOffset, which, names);
    if (index >= 0)
        StoreVectorRaw(index, value);
}

// Returns the binding's value offset rather than an index, because adding companions can shift the
// texture's index.
int ShaderPropertySheet::FindOrAddTexture(const TexturePropertyNames& names, bool withCompanions)
{
    const int existing = FindProperty(names.texture);
    if (existing >= 0)
        return existing;
    const int index = AddProperty(names.texture, kShaderPropTexture, 1);
    if (index < 0)
        return -1;
    const int offset = GetValueOffset(index);
    // AddProperty leaves the bytes uninitialized, and EnsureCompanion reads the slots to decide
    // whether a companion exists, so the binding has to be constructed first.
    new (&MutableBindingAtOffset(offset)) TextureBinding();
    if (withCompanions)
    {
        StoreCompanion(offset, 0, names, kDefaultScaleOffset);
        StoreCompanion(offset, 1, names, kDefaultTexelSize);
        StoreCompanion(offset, 2, names, TextureDecodeValues(0, false));
    }
    return offset;
}

int ShaderPropertySheet::AddTextureProperty(const TexturePropertyNames& names, int propertyDimension, FastPropertyName defaultTextureName)
{
    // Has to be tested before FindOrAddTexture, after which the property exists either way. A
    // texture that was already present keeps its declared dimension and default texture.
    const bool existed = FindProperty(names.texture) >= 0;
    const int offset = FindOrAddTexture(names, true);
    if (offset < 0)
        return -1;
    if (!existed)
    {
        TextureBinding& binding = MutableBindingAtOffset(offset);
        binding.propertyDimension = propertyDimension;
        binding.defaultTextureName = defaultTextureName.index;
    }
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

// Shared path of the setters that take a texture object. With byName, a new texture does not get a
// default scale-offset vector, though the texel-size and HDR vectors are still created by the
// stores below. dataSizeForm selects which id and which pair of sizes is read.
int ShaderPropertySheet::BindTextureObject(
    const TexturePropertyNames& names, const ShaderTextureQueries* texture, bool dataSizeForm, bool byName)
{
    const int offset = FindOrAddTexture(names, !byName);
    if (offset < 0)
        return -1;
    // An unusable texture is handled like null: the slot is emptied and the companions that
    // describe the texture go back to neutral values, while its scale and offset are kept.
    if (texture == nullptr || texture->IsUnusable())
    {
        TextureBinding& binding = MutableBindingAtOffset(offset);
        binding.textureId = 0;
        binding.textureDimension = 0;
        StoreCompanion(offset, 1, names, kDefaultTexelSize);
        StoreCompanion(offset, 2, names, TextureDecodeValues(0, false));
    }
    else
    {
        const int32_t id = dataSizeForm ? texture->GetCurrentTextureID() : texture->GetTextureID();
        // The binding is looked up anew for each use, since a StoreCompanion call may add a vector
        // and move the value buffer.
        SetTextureWithDimension(MutableBindingAtOffset(offset), id, texture->GetDimension(), texture->GetSampleCount(),
            texture->GetBindMultisampled(), names.texture);
        const int width = dataSizeForm ? texture->GetDataWidth() : texture->GetDeviceWidth();
        const int height = dataSizeForm ? texture->GetDataHeight() : texture->GetDeviceHeight();
        StoreCompanion(offset, 1, names,
            ShaderVector4f{texture->GetTexelSizeX(), texture->GetTexelSizeY(), static_cast<float>(width), static_cast<float>(height)});
        const bool linear = IsShaderColorSpaceLinear();
        // Linear constants need both a linear colour space and a nonzero colour space value on the
        // texture; otherwise the gamma ones apply.
        StoreCompanion(offset, 2, names, TextureDecodeValues(texture->GetEncodingMode(), linear && texture->GetColorSpaceValue() != 0));
    }
    // The index is searched for only now because companions added above may have shifted it.
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

int ShaderPropertySheet::SetTexture(const TexturePropertyNames& names, const ShaderTextureQueries* texture)
{
    return BindTextureObject(names, texture, false, false);
}

int ShaderPropertySheet::SetTextureWithDataSize(const TexturePropertyNames& names, const ShaderTextureQueries* texture)
{
    return BindTextureObject(names, texture, true, false);
}

int ShaderPropertySheet::SetTextureByName(FastPropertyName name, const ShaderTextureQueries* texture)
{
    return BindTextureObject(TexturePropertyNames(name), texture, false, true);
}

// Takes texel size and decode values ready-made from the description instead of asking a texture
// object. Null or id 0 empties the slot, including its multisample fields.
int ShaderPropertySheet::SetTextureDescription(const TexturePropertyNames& names, const TextureDescription* description)
{
    const int offset = FindOrAddTexture(names, true);
    if (offset < 0)
        return -1;
    if (description == nullptr || description->textureId == 0)
    {
        TextureBinding& binding = MutableBindingAtOffset(offset);
        binding.textureId = 0;
        binding.textureDimension = 0;
        binding.sampleCount = 0;
        binding.bindMultisampled = 0;
        StoreCompanion(offset, 1, names, kDefaultTexelSize);
        StoreCompanion(offset, 2, names, TextureDecodeValues(0, false));
    }
    else
    {
        SetTextureWithDimension(MutableBindingAtOffset(offset), description->textureId, description->dimension,
            description->sampleCount, description->bindMultisampled != 0, names.texture);
        StoreCompanion(offset, 1, names, description->texelSize);
        StoreCompanion(offset, 2, names, description->decodeValues);
    }
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

// Binds the id as a 2D texture without multisampling. The HDR vector is not written, so an
// existing property keeps its earlier decode values and a new one has the defaults.
int ShaderPropertySheet::SetRawTexture(
    const TexturePropertyNames& names, int32_t textureId, int width, int height, float texelWidth, float texelHeight)
{
    const int offset = FindOrAddTexture(names, true);
    if (offset < 0)
        return -1;
    SetTextureWithDimension(MutableBindingAtOffset(offset), textureId, kTexDim2D, 0, false, names.texture);
    StoreCompanion(offset, 1, names, ShaderVector4f{texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)});
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

// Writes the ids without a dimension check and creates no companions.
int ShaderPropertySheet::SetTextureIds(FastPropertyName name, int32_t textureId, int dimension, int sampleCount)
{
    const int offset = FindOrAddTexture(TexturePropertyNames(name), false);
    if (offset < 0)
        return -1;
    TextureBinding& binding = MutableBindingAtOffset(offset);
    binding.textureId = textureId;
    binding.textureDimension = dimension;
    binding.sampleCount = sampleCount;
    return FindPropertyOfKind(name, kShaderPropTexture);
}

// Replaces the whole binding, companion slots included, so those slots have to be negative or
// positions in this sheet's own vector group.
int ShaderPropertySheet::SetTextureBinding(const TexturePropertyNames& names, const TextureBinding& binding)
{
    const int offset = FindOrAddTexture(names, false);
    if (offset < 0)
        return -1;
    MutableBindingAtOffset(offset) = binding;
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

void ShaderPropertySheet::StoreScaleOffset(
    int textureOffset, const TexturePropertyNames& names, float scaleX, float scaleY, float offsetX, float offsetY)
{
    // Snapping works on pairs: a scale of (1.0000005, 1) becomes exactly (1, 1), but (1.0000005,
    // 2) is stored unchanged. Offsets close to (0, 0) are treated likewise.
    constexpr float kSnap = 0.000001f;
    if (std::fabs(scaleX - 1.0f) <= kSnap && std::fabs(scaleY - 1.0f) <= kSnap)
        scaleX = scaleY = 1.0f;
    if (std::fabs(offsetX) <= kSnap && std::fabs(offsetY) <= kSnap)
        offsetX = offsetY = 0.0f;
    StoreCompanion(textureOffset, 0, names, ShaderVector4f{scaleX, scaleY, offsetX, offsetY});
}

int ShaderPropertySheet::SetTextureWithScaleOffset(const TexturePropertyNames& names, const ShaderTextureQueries* texture,
    float scaleX, float scaleY, float offsetX, float offsetY, bool dataSizeForm)
{
    const int index = BindTextureObject(names, texture, dataSizeForm, false);
    if (index < 0)
        return -1;
    // May create the scale-offset vector of a texture that was first added without companions,
    // which is why the index is looked up again afterwards.
    StoreScaleOffset(GetValueOffset(index), names, scaleX, scaleY, offsetX, offsetY);
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

int ShaderPropertySheet::SetTextureScaleOffset(const TexturePropertyNames& names, float scaleX, float scaleY, float offsetX, float offsetY)
{
    const int offset = FindOrAddTexture(names, true);
    if (offset < 0)
        return -1;
    StoreScaleOffset(offset, names, scaleX, scaleY, offsetX, offsetY);
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

// Components 0 to 3 are scale x, scale y, offset x and offset y. The other three come from the
// stored vector, or from the default when there is none, and the result is snapped as a whole.
int ShaderPropertySheet::SetTextureScaleOffsetComponent(const TexturePropertyNames& names, int component, float value)
{
    const int offset = FindOrAddTexture(names, true);
    if (offset < 0)
        return -1;
    ShaderVector4f current = kDefaultScaleOffset;
    const int stIndex = GetTextureBindingAtOffset(offset).scaleOffsetIndex;
    if (stIndex >= 0)
        std::memcpy(&current, GetFloatValues(m_Bounds[kShaderPropVector] + stIndex), sizeof(current));
    Component(current, component) = value;
    StoreScaleOffset(offset, names, current.x, current.y, current.z, current.w);
    return FindPropertyOfKind(names.texture, kShaderPropTexture);
}

int ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex)
{
    // The value is read before the property is added, since source may be this same sheet and
    // adding can move its buffer.
    ShaderVector4f raw;
    std::memcpy(&raw, source.GetFloatValues(sourceIndex), sizeof(raw));
    const int index = GetOrAddProperty(source.GetName(sourceIndex), kShaderPropVector, 1, 0);
    if (index < 0)
        return -1;
    StoreVectorRaw(index, raw);
    // The bytes were copied in stored form, so the gamma mark has to travel with them or the
    // getters would return unconverted values.
    m_Descriptors[static_cast<size_t>(index)] |= source.GetDescriptor(sourceIndex) & (kShaderPropGammaBit | kShaderPropDerivedBit);
    return index;
}

int ShaderPropertySheet::CopyTexturePropertyFrom(FastPropertyName name, const ShaderPropertySheet& source)
{
    const int sourceOffset = source.FindProperty(name);
    if (sourceOffset < 0)
        return -1;
    // Taken by value, so it stays intact if source is this sheet and its buffer moves.
    const TextureBinding sourceBinding = source.GetTextureBindingAtOffset(sourceOffset);
    const int offset = FindOrAddTexture(TexturePropertyNames(name), false);
    if (offset < 0)
        return -1;
    TextureBinding& binding = MutableBindingAtOffset(offset);
    static_cast<TextureValue&>(binding) = static_cast<const TextureValue&>(sourceBinding);
    // The source's slots are positions in the source's vector group and mean nothing here. They
    // start empty and are filled with the positions the copied vectors get in this sheet.
    binding.scaleOffsetIndex = -1;
    binding.texelSizeIndex = -1;
    binding.hdrIndex = -1;
    const int32_t* sourceSlots = &sourceBinding.scaleOffsetIndex;
    for (int which = 0; which < 3; ++which)
    {
        if (sourceSlots[which] < 0)
            continue;
        const int copied = CopyVectorFrom(source, source.m_Bounds[kShaderPropVector] + sourceSlots[which]);
        if (copied >= 0)
            (&MutableBindingAtOffset(offset).scaleOffsetIndex)[which] = copied - m_Bounds[kShaderPropVector];
    }
    return FindPropertyOfKind(name, kShaderPropTexture);
}

// Goes through the entire texture group, since one texture may be bound under several names.
// Dimension and companions stay as they are.
void ShaderPropertySheet::RemoveTextureReferences(int32_t textureId)
{
    for (int i = m_Bounds[kShaderPropTexture]; i < m_Bounds[kShaderPropTexture + 1]; ++i)
    {
        TextureBinding& binding = MutableBindingAtOffset(GetValueOffset(i));
        if (binding.textureId == textureId)
            binding.textureId = 0;
    }
}

// ---------------------------------------------------------------------------
// Getters.

float ShaderPropertySheet::GetFloat(int index) const
{
    // A gamma colour of 0.5 set in linear mode is stored as about 0.214 and comes back as about
    // 0.5.
    const float value = *GetFloatValues(index);
    if ((GetDescriptor(index) & kShaderPropGammaBit) && IsShaderColorSpaceLinear())
        return LinearToGammaSpace(value);
    return value;
}

ShaderVector4f ShaderPropertySheet::GetVector(int index) const
{
    ShaderVector4f value;
    std::memcpy(&value, GetFloatValues(index), sizeof(value));
    if ((GetDescriptor(index) & kShaderPropGammaBit) && IsShaderColorSpaceLinear())
    {
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

// A missing vector gives zeros, which a caller cannot tell from a stored zero vector.
ShaderVector4f ShaderPropertySheet::GetVectorByName(FastPropertyName name) const
{
    const int index = FindPropertyOfKind(name, kShaderPropVector);
    if (index < 0)
        return ShaderVector4f{0, 0, 0, 0};
    return GetVector(index);
}

// ---------------------------------------------------------------------------
// Hashes and the flat form.

void ShaderPropertySheet::ComputeHash()
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    if (count == 0)
    {
        m_Hash = 0;
        m_LayoutHash = 0;
        return;
    }
    // Each hash seeds the next: names, then descriptors, then values. m_LayoutHash therefore
    // covers names, offsets, array sizes and flags, and two sheets that differ just in their
    // values share it while m_Hash also takes in the values.
    const uint32_t namesHash = XXH32(m_Names.data(), count * sizeof(int32_t), kSheetHashSeed);
    m_LayoutHash = XXH32(m_Descriptors.data(), count * sizeof(uint32_t), namesHash);
    m_Hash = XXH32(m_Values.data(), m_Values.size(), m_LayoutHash);
}

// For two properties with 20 value bytes this is 24 + 8 + 4 * (2 + 2) + 20 = 68.
size_t ShaderPropertySheet::GetSerializedSize() const
{
    return kHeaderBytes + kTrailerBytes + 4 * (m_Names.size() + m_Descriptors.size()) + m_Values.size();
}

// Writes bounds, names, descriptors, values and the two hashes, in the order DeserializeInPlace
// expects. The buffer needs room for GetSerializedSize() bytes, and m_Hash is written as last
// computed.
void ShaderPropertySheet::SerializeTo(uint8_t* buffer) const
{
    uint8_t* out = buffer;
    std::memcpy(out, m_Bounds, kHeaderBytes);
    out += kHeaderBytes;
    const size_t count = static_cast<size_t>(GetPropertyCount());
    std::memcpy(out, m_Names.data(), count * sizeof(int32_t));
    out += count * sizeof(int32_t);
    std::memcpy(out, m_Descriptors.data(), count * sizeof(uint32_t));
    out += count * sizeof(uint32_t);
    // An empty array may have a null data pointer, which memcpy does not allow even for zero
    // bytes.
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, sizeof(uint32_t));
    std::memcpy(out + 4, &m_LayoutHash, sizeof(uint32_t));
}

// On success the arrays refer to the buffer instead of copying it, so the buffer has to outlive
// that use. On failure the sheet stays empty, because it is cleared first and its members are set
// after the last check.
bool ShaderPropertySheet::DeserializeInPlace(uint8_t* buffer, size_t size)
{
    Clear(false);
    // Every count, bound and offset is checked against the buffer before the
    // sheet's arrays point into it: a damaged copy must not read past it.
    const bool aligned = (reinterpret_cast<uintptr_t>(buffer) & 3u) == 0;
    if (buffer == nullptr || !aligned || size < kHeaderBytes + kTrailerBytes)
    {
        ErrorStringMsg("Property sheet data of %u bytes is malformed; it is ignored.", static_cast<unsigned>(size));
        return false;
    }
    int32_t bounds[kShaderPropKindCount + 1];
    std::memcpy(bounds, buffer, kHeaderBytes);
    bool valid = bounds[0] == 0;
    // Bounds that start at 0 and do not decrease also rule out a negative count.
    for (int k = 1; k <= kShaderPropKindCount && valid; ++k)
        valid = bounds[k] >= bounds[k - 1];
    const size_t count = valid ? static_cast<size_t>(bounds[kShaderPropKindCount]) : 0;
    const size_t fixedBytes = kHeaderBytes + kTrailerBytes;
    // Dividing the available size avoids the overflow that multiplying an untested count could
    // cause. For 68 bytes, (68 - 32) / 8 allows up to 4 properties; with 2 of them, 68 - 32 - 16 =
    // 20 bytes are left for values.
    valid = valid && count <= (size - fixedBytes) / 8;
    const size_t valueBytes = valid ? size - fixedBytes - 8 * count : 0;
    const uint8_t* namesBegin = buffer + kHeaderBytes;
    const uint8_t* descriptorsBegin = namesBegin + 4 * count;
    uint8_t* valuesBegin = buffer + kHeaderBytes + 8 * count;
    for (int k = 0; k < kShaderPropKindCount && valid; ++k)
    {
        for (int i = bounds[k]; i < bounds[k + 1] && valid; ++i)
        {
            uint32_t descriptor;
            std::memcpy(&descriptor, descriptorsBegin + 4 * static_cast<size_t>(i), sizeof(descriptor));
            const size_t offset = static_cast<size_t>(DescriptorOffset(descriptor));
            const int arraySize = DescriptorArraySize(descriptor);
            const size_t bytes = static_cast<size_t>(arraySize) * kShaderPropElementBytes[k];
            // The offset is compared first so that the unsigned subtraction cannot wrap. With 20
            // value bytes and an offset of 16, a 4-byte value fits but a 16-byte one does not.
            valid = arraySize >= 1 && (offset & 3u) == 0 && offset <= valueBytes && bytes <= valueBytes - offset;
            if (valid && k == kShaderPropTexture)
            {
                // Companion indices must name vectors of this sheet.
                TextureBinding binding;
                std::memcpy(&binding, valuesBegin + offset, sizeof(binding));
                const int vectorCount = bounds[kShaderPropVector + 1] - bounds[kShaderPropVector];
                const int32_t* slots = &binding.scaleOffsetIndex;
                // -1 means no companion; anything else has to lie inside the vector group.
                for (int which = 0; which < 3 && valid; ++which)
                    valid = slots[which] >= -1 && slots[which] < vectorCount;
            }
        }
    }
    if (!valid)
    {
        ErrorStringMsg("Property sheet data of %u bytes is malformed; it is ignored.", static_cast<unsigned>(size));
        return false;
    }
    std::memcpy(m_Bounds, bounds, kHeaderBytes);
    int32_t* names = reinterpret_cast<int32_t*>(buffer + kHeaderBytes);
    uint32_t* descriptors = reinterpret_cast<uint32_t*>(buffer + kHeaderBytes + 4 * count);
    m_Names.assign_external(names, names + count);
    m_Descriptors.assign_external(descriptors, descriptors + count);
    m_Values.assign_external(valuesBegin, valuesBegin + valueBytes);
    std::memcpy(&m_Hash, buffer + size - kTrailerBytes, sizeof(uint32_t));
    std::memcpy(&m_LayoutHash, buffer + size - 4, sizeof(uint32_t));
    return true;
}

// ---------------------------------------------------------------------------
// Dynamic sheets.

int DynamicPropertySheet::AddPendingProperty(FastPropertyName name, ShaderPropertyKind kind, int arraySize)
{
    // MergePending counts and places just the first three kinds, so later ones are refused here.
    if (kind > kShaderPropMatrix || arraySize < 1 || arraySize > kShaderPropMaxArraySize)
    {
        ErrorStringMsg("Property (%s) cannot be added: array size %d is outside 1 to %d.", name.GetName(), arraySize,
            kShaderPropMaxArraySize);
        return -1;
    }
    const size_t bytes = static_cast<size_t>(arraySize) * kShaderPropElementBytes[kind];
    if (!ValuesFit(name, bytes))
        return -1;
    const uint32_t offset = static_cast<uint32_t>(m_Values.size());
    m_Pending.push_back({kind, name.index, offset | (static_cast<uint32_t>(arraySize) << kShaderPropArraySizeShift)});
    m_Values.resize_uninitialized(m_Values.size() + bytes);
    return static_cast<int>(offset);
}

// The result is a position in m_Pending, not a property index; the inherited name arrays do not
// contain queued properties yet.
int DynamicPropertySheet::FindPending(FastPropertyName name, ShaderPropertyKind kind) const
{
    for (size_t i = 0; i < m_Pending.size(); ++i)
    {
        if (m_Pending[i].kind == kind && m_Pending[i].name == name.index)
            return static_cast<int>(i);
    }
    return -1;
}

// Moves old entries once instead of once per added property. With bounds {0, 2, 3, 3, 4, 4}, one
// pending entry of kind 0 and one of kind 1, the shifts are {0, 1, 2, 2, 2}. The old entry at 3
// moves to 5 and the one at 2 to 3, the new ones take slots 2 and 4, and the bounds become {0, 3,
// 5, 5, 6, 6}.
void DynamicPropertySheet::MergePending()
{
    if (m_Pending.empty())
        return;
    int added[3] = {0, 0, 0};
    for (const PendingEntry& entry : m_Pending)
        ++added[entry.kind];
    const int total = added[0] + added[1] + added[2];
    const size_t oldCount = static_cast<size_t>(GetPropertyCount());
    m_Names.resize_uninitialized(oldCount + static_cast<size_t>(total));
    m_Descriptors.resize_uninitialized(oldCount + static_cast<size_t>(total));

    // Shift of each group's start: the pending entries of the kinds before it.
    int shift[kShaderPropKindCount] = {0, added[0], added[0] + added[1], total, total};
    // Entries move upwards, so the last group and the last entry in it go first; the other order
    // would overwrite entries not yet moved.
    for (int k = kShaderPropKindCount - 1; k >= 0; --k)
    {
        if (shift[k] == 0)
            continue;
        const int begin = m_Bounds[k];
        const int end = m_Bounds[k + 1];
        for (int i = end - 1; i >= begin; --i)
        {
            m_Names[static_cast<size_t>(i + shift[k])] = m_Names[static_cast<size_t>(i)];
            m_Descriptors[static_cast<size_t>(i + shift[k])] = m_Descriptors[static_cast<size_t>(i)];
        }
    }
    // The first free slot of each kind, just behind its shifted old entries. Since new vectors
    // land after the old ones, the positions held in texture bindings remain correct.
    int next[3] = {m_Bounds[1] + shift[0], m_Bounds[2] + shift[1], m_Bounds[3] + shift[2]};
    for (const PendingEntry& entry : m_Pending)
    {
        const size_t slot = static_cast<size_t>(next[entry.kind]++);
        m_Names[slot] = entry.name;
        m_Descriptors[slot] = entry.descriptor;
    }
    // Updated last because the steps above still need the old bounds.
    m_Bounds[1] += added[0];
    m_Bounds[2] += added[0] + added[1];
    m_Bounds[3] += total;
    m_Bounds[4] += total;
    m_Bounds[5] += total;
    m_Pending.clear();
}
