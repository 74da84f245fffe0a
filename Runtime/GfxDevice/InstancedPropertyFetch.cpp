/*
 * Supplies the values that a GPU program packer copies, and records which of them must be copied
 * again for each renderer of an instanced draw. A packer passes a property lookup to one of the
 * fetch functions, which returns a pointer or binding and, if the builder has command lists, may
 * queue a copy command. A separate path reads values straight from a property sheet. Both paths
 * are independent of the static table of built-in property names, which is filled after the
 * property names are set up, or on first use, and is published through an atomic flag.
 */
#include "Runtime/GfxDevice/InstancedPropertyFetch.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Plain-text source of one table row. It holds no interned ids, so the array of rows can be
// constexpr and exist before the property names do.
struct InstancedPropertyRowText
{
    const char* name;
    const char* arrayName;
    int32_t components;
    int32_t fromRendererData;
    int32_t groupSize;
    const char* typeName;
};

// The row order must match BuiltinInstancedPropertyRow, because rows are found by index. A
// groupSize covers the rows directly below it: SHBr has 4 and so stands for rows 7 to 10. A 0
// marks either a follower, such as SHAg, or a row that stands alone, such as LODFade. Where a
// property has only an array form, both names are the same text.
constexpr InstancedPropertyRowText kInstancedPropertyRows[kBuiltinInstancedPropertyCount] = {
    {"zeruz_RenderingLayer", "zeruz_RenderingLayerArray", 1, 0, 0, "float"},
    {"zeruz_LODFade", "zeruz_LODFadeArray", 2, 0, 0, "float2"},
    {"zeruz_SpriteFlipArray", "zeruz_SpriteFlipArray", 2, 1, 2, "float2"},
    {"zeruz_SpriteRendererColorArray", "zeruz_SpriteRendererColorArray", 4, 1, 0, "float4"},
    {"zeruz_SHAr", "zeruz_SHArArray", 4, 1, 3, "float4"},
    {"zeruz_SHAg", "zeruz_SHAgArray", 4, 1, 0, "float4"},
    {"zeruz_SHAb", "zeruz_SHAbArray", 4, 1, 0, "float4"},
    {"zeruz_SHBr", "zeruz_SHBrArray", 4, 1, 4, "float4"},
    {"zeruz_SHBg", "zeruz_SHBgArray", 4, 1, 0, "float4"},
    {"zeruz_SHBb", "zeruz_SHBbArray", 4, 1, 0, "float4"},
    {"zeruz_SHC", "zeruz_SHCArray", 4, 1, 0, "float4"},
    {"zeruz_ProbesOcclusion", "zeruz_ProbesOcclusionArray", 4, 1, 0, "float4"},
    {"zeruz_LightmapST", "zeruz_LightmapSTArray", 4, 0, 2, "float4"},
    {"zeruz_DynamicLightmapST", "zeruz_DynamicLightmapSTArray", 4, 0, 0, "float4"},
    {"zeruz_ObjectToWorldArray", "zeruz_ObjectToWorldArray", 16, 0, 2, "float4x4"},
    {"zeruz_WorldToObjectArray", "zeruz_WorldToObjectArray", 16, 0, 0, "float4x4"},
};

// Written only by InitBuiltinInstancedProperties. Readers go through the getters, which check the
// filled flag first.
BuiltinInstancedProperty s_InstancedProperties[kBuiltinInstancedPropertyCount];
// Cleared with the static clean-up, so a new set-up of the property names
// interns the table again.
std::atomic<bool> s_InstancedPropertiesFilled{false};

void FillInstancedPropertiesThunk(void*) { InitBuiltinInstancedProperties(); }
// Only the flag is dropped. The old rows stay in place until the next fill overwrites them with
// newly interned ids.
void ClearInstancedPropertiesThunk(void*) { s_InstancedPropertiesFilled.store(false, std::memory_order_release); }

// After the property names (order 0).
ZERUZ_STATIC_INITIALIZER(s_InstancedPropertyTable, FillInstancedPropertiesThunk, ClearInstancedPropertiesThunk, 1, nullptr);


// Shared path for textures and buffers. The binding is handed out whether or not a command list is
// being built, and the result is true in each case, so a null binding is not reported as a
// failure.
bool FetchInstancedBinding(ValueFetchBuilder& builder, const void*& outBinding, int listIndex, const FetchParameter& parameter,
    const PropertyLookupResult& lookup)
{
    outBinding = lookup.value;
    if (builder.commandLists == nullptr)
        return true;
    // The tagged source applies to kind-2 textures alone: value index 5 becomes 0xC0000005. Kind-1
    // bindings and all buffers carry the name id instead.
    if (lookup.kind == 1 || lookup.kind == 2)
    {
        // A kind-2 binding is found again by its value index, not by name.
        const int32_t source = lookup.kind == 2 && listIndex == kInstancingListTextures
            ? static_cast<int32_t>(kInstancingTextureIndexBits | static_cast<uint32_t>(lookup.sourceOffset))
            : parameter.name.index;
        AppendInstancingCopyCommand(builder, listIndex, source, lookup.sourceOffset, 1, 1);
    }
    else if (lookup.kind == 4 && listIndex == kInstancingListTextures)
    {
        builder.commandLists->hasKind4Textures = true;
    }
    return true;
}

// Reads a value directly from a sheet without queuing a command. When the property is absent, out
// is left untouched, so callers must test the result before using it.
bool LookupInstancedSheetValues(const ShaderPropertySheet& sheet, FastPropertyName name, ShaderPropertyKind kind, int requested,
    FetchedValue& out)
{
    const int index = sheet.FindPropertyOfKind(name, kind);
    if (index < 0)
        return false;
    const uint32_t descriptor = sheet.GetDescriptor(index);
    // A request of 0 or less counts as 1, and the sheet's array size is the upper limit. For an
    // array of 8, asking for 20 gives 8 and asking for 0 gives 1.
    const int count = std::min(ShaderPropertySheet::DescriptorArraySize(descriptor), std::max(requested, 1));
    out.pointer = sheet.GetValuePtr(ShaderPropertySheet::DescriptorOffset(descriptor));
    out.available = static_cast<uint16_t>(count);
    // Both counts are the clamped one, so there is no zero-filled tail here, unlike FetchValue,
    // which keeps the full requested count.
    out.requested = static_cast<uint16_t>(count);
    return true;
}
}  // namespace

void AppendInstancingCopyCommand(ValueFetchBuilder& builder, int listIndex, int32_t source, int32_t sourceOffset, uint16_t available,
    uint16_t requested)
{
    InstancingCommandLists& lists = *builder.commandLists;
    InstancingCopyCommand command;
    // The address is fixed at this moment from the builder's base and offset. The offset is not
    // advanced here, so the caller has to move it between values.
    command.destination = builder.Destination();
    command.source = source;
    command.sourceOffset = sourceOffset;
    command.reserved0 = 0;
    command.reserved1 = 0;
    command.available = available;
    command.requested = requested;
    lists.lists[listIndex].push_back(command);
    // Totals count elements, not commands: one command for a float array of 4 adds 4.
    lists.totals[listIndex] += requested;
}

void InitBuiltinInstancedProperties()
{
    // Without property names nothing can be interned. The flag stays false, so a later getter call
    // tries again.
    if (!ArePropertyNamesInitialized())
        return;
    for (int i = 0; i < kBuiltinInstancedPropertyCount; ++i)
    {
        const InstancedPropertyRowText& row = kInstancedPropertyRows[i];
        BuiltinInstancedProperty& entry = s_InstancedProperties[i];
        entry.name.Init(row.name);
        entry.arrayName.Init(row.arrayName);
        entry.components = row.components;
        entry.fromRendererData = row.fromRendererData;
        entry.groupSize = row.groupSize;
        entry.typeName = row.typeName;
        entry.nameText = row.name;
        entry.arrayNameText = row.arrayName;
    }
    // Stored last with release order. A thread that reads true with acquire order in a getter
    // therefore also sees the completed rows.
    s_InstancedPropertiesFilled.store(true, std::memory_order_release);
}

const BuiltinInstancedProperty& GetBuiltinInstancedProperty(int row)
{
    if (!s_InstancedPropertiesFilled.load(std::memory_order_acquire))
        InitBuiltinInstancedProperties();
    // An out-of-range row is clamped instead of reading outside the table: -1 gives row 0 and 16
    // gives row 15.
    return s_InstancedProperties[std::clamp(row, 0, kBuiltinInstancedPropertyCount - 1)];
}

int FindBuiltinInstancedPropertyRow(FastPropertyName name)
{
    if (!name.IsValid())
        return -1;
    for (int i = 0; i < kBuiltinInstancedPropertyCount; ++i)
    {
        // Either form of the name identifies the row, so a shader that declares the array and one
        // that declares the single value find the same entry.
        const BuiltinInstancedProperty& entry = GetBuiltinInstancedProperty(i);
        if (entry.name == name || entry.arrayName == name)
            return i;
    }
    return -1;
}

InstancingCommandLists::InstancingCommandLists()
{
    for (dynamic_array<InstancingCopyCommand>& list : lists)
        list.set_memory_label(kMemGfxDevice);
}

// Lists, totals and the kind-4 flag describe the same draw and must be reset together, or the
// totals would no longer match the queued commands.
void InstancingCommandLists::Clear()
{
    for (int i = 0; i < kInstancingListCount; ++i)
    {
        lists[i].clear();
        totals[i] = 0;
    }
    hasKind4Textures = false;
}

bool FetchFloatValue(ValueFetchBuilder& builder, FetchedValue& out, const FetchParameter& parameter, const PropertyLookupResult& lookup)
{
    return FetchValue(builder, out, kInstancingListFloats, parameter, lookup);
}

bool FetchVectorValue(ValueFetchBuilder& builder, FetchedValue& out, const FetchParameter& parameter, const PropertyLookupResult& lookup)
{
    return FetchValue(builder, out, kInstancingListVectors, parameter, lookup);
}

bool FetchMatrixValue(ValueFetchBuilder& builder, FetchedValue& out, const FetchParameter& parameter, const PropertyLookupResult& lookup)
{
    return FetchValue(builder, out, kInstancingListMatrices, parameter, lookup);
}

bool FetchTextureValue(ValueFetchBuilder& builder, const void*& outBinding, const FetchParameter& parameter,
    const PropertyLookupResult& lookup)
{
    return FetchInstancedBinding(builder, outBinding, kInstancingListTextures, parameter, lookup);
}

bool FetchBufferValue(ValueFetchBuilder& builder, const void*& outBinding, const FetchParameter& parameter,
    const PropertyLookupResult& lookup)
{
    return FetchInstancedBinding(builder, outBinding, kInstancingListBuffers, parameter, lookup);
}

bool LookupSheetFloats(const ShaderPropertySheet& sheet, FastPropertyName name, int requested, FetchedValue& out)
{
    return LookupInstancedSheetValues(sheet, name, kShaderPropFloat, requested, out);
}

bool LookupSheetVectors(const ShaderPropertySheet& sheet, FastPropertyName name, int requested, FetchedValue& out)
{
    return LookupInstancedSheetValues(sheet, name, kShaderPropVector, requested, out);
}

bool LookupSheetMatrices(const ShaderPropertySheet& sheet, FastPropertyName name, int requested, FetchedValue& out)
{
    return LookupInstancedSheetValues(sheet, name, kShaderPropMatrix, requested, out);
}

// Null covers both a missing property and one of another dimension, so the caller can't tell the
// two apart from the result.
const TextureBinding* LookupTypedTexture(const ShaderPropertySheet& sheet, FastPropertyName name, int wantedDimension)
{
    const int index = sheet.FindPropertyOfKind(name, kShaderPropTexture);
    if (index < 0)
        return nullptr;
    const TextureBinding& binding = sheet.GetTextureBinding(index);
    if (wantedDimension != kTexDimAny && wantedDimension != binding.textureDimension)
        return nullptr;
    return &binding;
}

// The instance id serves only as context for the warning and has no effect on the result.
bool CheckSpriteInstancedPropertySource(bool fromSpriteRenderer, int32_t rendererInstanceID)
{
    if (fromSpriteRenderer)
        return true;
    DebugStringToFile("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.",
        0, __FILE__, __LINE__, kScriptingWarning, rendererInstanceID);
    return false;
}

// Checks the flag once for a whole walk, where GetBuiltinInstancedProperty checks it for each row.
const BuiltinInstancedProperty* GetBuiltinInstancedProperties()
{
    if (!s_InstancedPropertiesFilled.load(std::memory_order_acquire))
        InitBuiltinInstancedProperties();
    return s_InstancedProperties;
}
