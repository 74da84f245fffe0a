// A property sheet: named shader inputs (defaults of a shader, a material's
// values, the global values, per-draw blocks) laid out for the device.
// Properties are grouped by kind; names and 32-bit descriptors are parallel
// arrays and all values sit in one growing byte buffer, so a sheet can be
// hashed, copied and flattened into the command stream in one piece.
// Colours are stored in the rendering colour space.
//
// A sheet is filled by one thread and then only read; only the reference
// count is atomic.
#pragma once
#include "Runtime/Graphics/TextureDimension.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

// Flags of the setters.
enum ShaderPropertyFlags : uint32_t
{
    kShaderPropFlagGammaColor = 1,  // the value is a colour given in gamma space
    kShaderPropFlagIsNew = 2,       // the caller knows the property is new: skip the search
};

// Descriptor bits.
enum ShaderPropertyDescriptor : uint32_t
{
    kShaderPropOffsetMask = 0x000FFFFFu,
    kShaderPropArraySizeShift = 20,
    kShaderPropArraySizeMask = 0x3FFu,
    kShaderPropGammaBit = 0x40000000u,
    kShaderPropDerivedBit = 0x80000000u,
};

inline constexpr int kShaderPropMaxArraySize = 1023;
// Value offsets have 20 bits: no sheet's value buffer grows past this.
inline constexpr size_t kShaderPropMaxValueBytes = size_t(1) << 20;

inline constexpr size_t kShaderPropElementBytes[kShaderPropKindCount] = {4, 16, 64, 36, 4};

const char* TextureDimensionName(int dimension);

// The value of a Texture property.  Companion indices count from the start
// of the Vector group; -1 until the companion exists.
struct TextureBinding : TextureValue
{
    int32_t scaleOffsetIndex = -1;  // "_ST"
    int32_t texelSizeIndex = -1;    // "_TexelSize"
    int32_t hdrIndex = -1;          // "_HDR"
};
static_assert(sizeof(TextureBinding) == 36, "texture binding layout");

// The names a texture property is addressed by; a companion of -1 is the
// texture's own name followed by its suffix.
struct TexturePropertyNames
{
    FastPropertyName texture;
    FastPropertyName scaleOffset;
    FastPropertyName texelSize;
    FastPropertyName hdr;

    TexturePropertyNames() = default;
    explicit TexturePropertyNames(FastPropertyName textureName) : texture(textureName) {}
};

// What a sheet asks of a texture object; the texture classes implement it.
class ShaderTextureQueries
{
public:
    virtual ~ShaderTextureQueries() = default;
    virtual int32_t GetTextureID() const = 0;
    // The id the data-size form binds (2D textures may answer an alternative id).
    virtual int32_t GetCurrentTextureID() const = 0;
    virtual int GetDeviceWidth() const = 0;
    virtual int GetDeviceHeight() const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDimension() const = 0;
    // True when the texture cannot be bound.
    virtual bool IsUnusable() const = 0;
    virtual bool GetBindMultisampled() const = 0;
    virtual int GetSampleCount() const = 0;
    virtual float GetTexelSizeX() const = 0;
    virtual float GetTexelSizeY() const = 0;
    virtual int GetEncodingMode() const = 0;
    virtual int GetColorSpaceValue() const = 0;
};

// A ready texture description (render loops).
struct TextureDescription
{
    int32_t textureId = 0;
    int32_t dimension = 0;
    int32_t sampleCount = 0;
    int32_t bindMultisampled = 0;
    ShaderVector4f texelSize = {1, 1, 1, 1};
    ShaderVector4f decodeValues = {1, 1, 0, 0};
};

// Colour conversion per component (alpha is never converted).
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
// The colour space the sheets store in: 1 linear; 0 gamma; -1 no player
// settings (not linear).  The default query reads the player settings.
typedef int (*ShaderColorSpaceQuery)();
void SetShaderColorSpaceQuery(ShaderColorSpaceQuery query);
bool IsShaderColorSpaceLinear();

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
public:
    explicit ShaderPropertySheet(MemLabelId label);
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    ~ShaderPropertySheet() override;
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    // Whether per-draw entries wait beside the groups (only the dynamic
    // sheet of the render loops ever has any).
    virtual bool HasDynamicEntries() const { return false; }

    void CopyFrom(const ShaderPropertySheet& source);
    void Clear(bool keepMemory);
    void Reserve(int count);
    void ReserveValues(size_t bytes);

    // Lookup.
    int FindPropertyOfKind(FastPropertyName name, ShaderPropertyKind kind) const
    {
        const int32_t* names = m_Names.data();
        const int end = m_Bounds[kind + 1];
        int i = m_Bounds[kind];
#if defined(__SSE2__)
        // Groups are short; four names per compare keeps the scan shorter than a hash probe.
        const __m128i key = _mm_set1_epi32(name.index);
        for (; i + 4 <= end; i += 4)
        {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(block, key)));
            if (mask != 0)
                return i + __builtin_ctz(static_cast<unsigned>(mask));
        }
        // The last partial block: the four names ending at the group's end,
        // with the lanes before the group masked off.
        if (i < end && end >= 4)
        {
            const int last = end - 4;
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + last));
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(block, key))) & (0xF << (i - last));
            return mask != 0 ? last + __builtin_ctz(static_cast<unsigned>(mask)) : -1;
        }
#endif
        for (; i < end; ++i)
        {
            if (names[i] == name.index)
                return i;
        }
        return -1;
    }
    // The value offset of a Texture (resp. Float, Vector, Buffer) property, -1 when absent.
    int FindProperty(FastPropertyName name) const { return FindValueOffset(name, kShaderPropTexture); }
    int FindFloatValue(FastPropertyName name) const { return FindValueOffset(name, kShaderPropFloat); }
    int FindVectorValue(FastPropertyName name) const { return FindValueOffset(name, kShaderPropVector); }
    int FindBufferValue(FastPropertyName name) const { return FindValueOffset(name, kShaderPropBuffer); }
    bool HasProperty(FastPropertyName name) const;
    // The existing index, else a new property; -1 when it cannot be added.
    int GetOrAddProperty(FastPropertyName name, ShaderPropertyKind kind, int arraySize, uint32_t flags);
    // A property whose values would push the value buffer past 1 MiB, or an
    // array size outside 1..1023, is refused with an error: -1.
    int AddProperty(FastPropertyName name, ShaderPropertyKind kind, int arraySize);

    // Setters: each adds the property when missing and returns its index (-1 when refused).
    // Plain stores into existing non-colour properties take the inline path.
    int SetFloat(FastPropertyName name, uint32_t flags, float value)
    {
        if ((flags & (kShaderPropFlagGammaColor | kShaderPropFlagIsNew)) == 0)
        {
            const int index = FindPropertyOfKind(name, kShaderPropFloat);
            const uint32_t descriptor = index >= 0 ? m_Descriptors.data()[index] : kShaderPropGammaBit;
            if ((descriptor & kShaderPropGammaBit) == 0)
            {
                // Typed stores: the compiler then knows they leave the sheet's int arrays alone.
                *reinterpret_cast<float*>(m_Values.data() + DescriptorOffset(descriptor)) = value;
                return index;
            }
        }
        return SetFloatSlow(name, flags, value);
    }
    int SetVector(FastPropertyName name, const ShaderVector4f& value, uint32_t flags)
    {
        if ((flags & (kShaderPropFlagGammaColor | kShaderPropFlagIsNew)) == 0)
        {
            const int index = FindPropertyOfKind(name, kShaderPropVector);
            const uint32_t descriptor = index >= 0 ? m_Descriptors.data()[index] : kShaderPropGammaBit;
            if ((descriptor & kShaderPropGammaBit) == 0)
            {
                // One typed store of the whole vector: a 16-byte move, still
                // known to leave the sheet's int arrays alone.
                *reinterpret_cast<ShaderVector4f*>(m_Values.data() + DescriptorOffset(descriptor)) = value;
                return index;
            }
        }
        return SetVectorSlow(name, value, flags);
    }
    int SetVectorComponent(FastPropertyName name, int component, const ShaderVector4f& defaultValue, uint32_t flags, float value);
    int SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags);
    int SetBuffer(FastPropertyName name, int32_t handle, uint32_t flags);
    // Float, Vector or Matrix elements from source (zeros without one).
    int SetArray(FastPropertyName name, ShaderPropertyKind kind, const void* source, int count);

    int SetTexture(const TexturePropertyNames& names, const ShaderTextureQueries* texture);
    int SetTextureWithDataSize(const TexturePropertyNames& names, const ShaderTextureQueries* texture);
    int SetTextureByName(FastPropertyName name, const ShaderTextureQueries* texture);
    int SetTextureDescription(const TexturePropertyNames& names, const TextureDescription* description);
    int SetRawTexture(const TexturePropertyNames& names, int32_t textureId, int width, int height, float texelWidth, float texelHeight);
    int SetTextureIds(FastPropertyName name, int32_t textureId, int dimension, int sampleCount);
    int SetTextureBinding(const TexturePropertyNames& names, const TextureBinding& binding);
    // The add a shader's default makes: a fresh binding expecting the
    // dimension, naming the default texture, with its companions.
    int AddTextureProperty(const TexturePropertyNames& names, int propertyDimension, FastPropertyName defaultTextureName);

    int SetTextureWithScaleOffset(const TexturePropertyNames& names, const ShaderTextureQueries* texture, float scaleX,
        float scaleY, float offsetX, float offsetY, bool dataSizeForm);
    int SetTextureScaleOffset(const TexturePropertyNames& names, float scaleX, float scaleY, float offsetX, float offsetY);
    int SetTextureScaleOffsetComponent(const TexturePropertyNames& names, int component, float value);
    // Fills fields 0, 1, 3 and 4; logs a dimension mismatch and binds anyway.
    static void SetTextureWithDimension(TextureBinding& binding, int32_t textureId, int textureDimension, int sampleCount,
        bool bindMultisampled, FastPropertyName propertyName);

    int CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex);
    int CopyTexturePropertyFrom(FastPropertyName name, const ShaderPropertySheet& source);
    void RemoveTextureReferences(int32_t textureId);

    // Getters.
    float GetFloat(int index) const;
    ShaderVector4f GetVector(int index) const;
    ShaderVector4f GetVectorByName(FastPropertyName name) const;

    // Layout access.
    int GetPropertyCount() const { return m_Bounds[kShaderPropKindCount]; }
    int GetKindBegin(ShaderPropertyKind kind) const { return m_Bounds[kind]; }
    int GetKindEnd(ShaderPropertyKind kind) const { return m_Bounds[kind + 1]; }
    int GetKindCount(ShaderPropertyKind kind) const { return m_Bounds[kind + 1] - m_Bounds[kind]; }
    const int32_t* GetBounds() const { return m_Bounds; }
    FastPropertyName GetName(int index) const;
    uint32_t GetDescriptor(int index) const { return m_Descriptors[static_cast<size_t>(index)]; }
    static int DescriptorOffset(uint32_t descriptor) { return static_cast<int>(descriptor & kShaderPropOffsetMask); }
    static int DescriptorArraySize(uint32_t descriptor)
    {
        return static_cast<int>((descriptor >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask);
    }
    int GetValueOffset(int index) const { return DescriptorOffset(GetDescriptor(index)); }
    int GetArraySize(int index) const { return DescriptorArraySize(GetDescriptor(index)); }
    const uint8_t* GetValueBuffer() const { return m_Values.data(); }
    size_t GetValueBufferSize() const { return m_Values.size(); }
    const void* GetValuePtr(int offset) const { return m_Values.data() + offset; }
    const float* GetFloatValues(int index) const { return static_cast<const float*>(GetValuePtr(GetValueOffset(index))); }
    const TextureBinding& GetTextureBinding(int index) const
    {
        return *static_cast<const TextureBinding*>(GetValuePtr(GetValueOffset(index)));
    }
    const TextureBinding& GetTextureBindingAtOffset(int offset) const { return *static_cast<const TextureBinding*>(GetValuePtr(offset)); }
    int32_t GetBufferHandle(int index) const { return *static_cast<const int32_t*>(GetValuePtr(GetValueOffset(index))); }

    // Hashes.
    void ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // The flat form: six bounds, names, descriptors, values, hash, layout hash.
    size_t GetSerializedSize() const;
    void SerializeTo(uint8_t* buffer) const;
    // Points the sheet's arrays into the buffer without owning it; false
    // (the sheet left empty) when the bytes do not describe a sheet that fits.
    bool DeserializeInPlace(uint8_t* buffer, size_t size);

protected:
    int FindValueOffset(FastPropertyName name, ShaderPropertyKind kind) const;
    bool ValuesFit(FastPropertyName name, size_t extraBytes) const;
    float* MutableFloats(int index) { return reinterpret_cast<float*>(m_Values.data() + GetValueOffset(index)); }
    TextureBinding& MutableBindingAtOffset(int offset) { return *reinterpret_cast<TextureBinding*>(m_Values.data() + offset); }
    void StoreVectorRaw(int index, const ShaderVector4f& value) { std::memcpy(MutableFloats(index), &value, sizeof(value)); }
    int SetFloatSlow(FastPropertyName name, uint32_t flags, float value);
    int SetVectorSlow(FastPropertyName name, const ShaderVector4f& value, uint32_t flags);
    int FindOrAddTexture(const TexturePropertyNames& names, bool withCompanions);
    int EnsureCompanion(int textureOffset, int which, const TexturePropertyNames& names);
    void StoreCompanion(int textureOffset, int which, const TexturePropertyNames& names, const ShaderVector4f& value);
    int BindTextureObject(const TexturePropertyNames& names, const ShaderTextureQueries* texture, bool dataSizeForm, bool byName);
    void StoreScaleOffset(int textureOffset, const TexturePropertyNames& names, float scaleX, float scaleY, float offsetX, float offsetY);

    int32_t m_Bounds[kShaderPropKindCount + 1];
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
};

// A sheet render loops fill for one draw: Float, Vector and Matrix values
// are appended at once as dynamic entries and their names merged into the
// groups in one pass.  It lives as long as the batch renderer that owns it.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct PendingEntry
    {
        int32_t kind;
        int32_t name;
        uint32_t descriptor;
    };

    // The batch renderer's sheet: default labels, entries under TempAlloc.
    DynamicPropertySheet() : ShaderPropertySheet(kMemShader), m_Pending(kMemTempAlloc) {}
    explicit DynamicPropertySheet(MemLabelId label) : ShaderPropertySheet(label), m_Pending(label) {}
    // Borrowed entry storage is left to its owner.
    ~DynamicPropertySheet() override = default;

    bool HasDynamicEntries() const override { return !m_Pending.empty(); }
    bool HasPendingProperties() const { return HasDynamicEntries(); }
    // Appends the value bytes (not initialised) and records the property
    // as pending; returns its value offset, -1 when refused.
    int AddPendingProperty(FastPropertyName name, ShaderPropertyKind kind, int arraySize);
    void* GetPendingValuePtr(int offset) { return m_Values.data() + offset; }
    // Position of the first pending entry with that kind and name, or -1.
    int FindPending(FastPropertyName name, ShaderPropertyKind kind) const;
    void MergePending();
    size_t GetPendingCount() const { return m_Pending.size(); }
    // Entries go into the caller's memory (not owned, never freed here)
    // until they outgrow it.
    void UseEntryStorage(PendingEntry* memory, size_t capacity)
    {
        m_Pending.assign_external(memory, memory + capacity);
        m_Pending.clear();
    }
    bool OwnsEntryStorage() const { return m_Pending.owns_data(); }
    // Empties the groups and the entries, keeping their memory.
    void ClearAll()
    {
        m_Pending.clear();
        Clear(true);
    }

private:
    dynamic_array<PendingEntry> m_Pending;
};
