// Built-in per-instance shader properties and the value fetch behind the
// packing of GPU program parameters.
//
// The table names the values the engine itself gathers per renderer when
// many renderers are drawn in one instanced call (light probes, lightmap
// scale and offset, LOD fade, sprite colour and flip, object matrices).  The
// fetch helpers turn a property lookup into the value pointer and element
// counts the packer copies, and while an instancing command list is being
// built append a copy command for the per-instance kinds, so that the
// per-renderer values are copied into the instance data later.
//
// The table is filled once at start-up and read from any thread; a builder
// and its lists belong to the thread that builds the draw.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

enum { kBuiltinInstancedPropertyCount = 16 };

enum BuiltinInstancedPropertyRow : int
{
    kInstancedRenderingLayer = 0,
    kInstancedLODFade = 1,
    kInstancedSpriteFlip = 2,
    kInstancedSpriteColor = 3,
    kInstancedSHAr = 4,
    kInstancedSHAg = 5,
    kInstancedSHAb = 6,
    kInstancedSHBr = 7,
    kInstancedSHBg = 8,
    kInstancedSHBb = 9,
    kInstancedSHC = 10,
    kInstancedProbesOcclusion = 11,
    kInstancedLightmapST = 12,
    kInstancedDynamicLightmapST = 13,
    kInstancedObjectToWorld = 14,
    kInstancedWorldToObject = 15,
};

struct BuiltinInstancedProperty
{
    FastPropertyName name;
    FastPropertyName arrayName;
    int32_t components;
    // 1: the value comes from the renderer's light probes or sprite data.
    int32_t fromRendererData;
    // n > 0: this row and the next n - 1 are provided together; 0 on followers.
    int32_t groupSize;
    const char* typeName;
    const char* nameText;
    const char* arrayNameText;
};

// Interns the names; runs from a static initialiser after property-name
// set-up and again on demand after a restart of the names.
void InitBuiltinInstancedProperties();
const BuiltinInstancedProperty& GetBuiltinInstancedProperty(int row);
// The whole table (kBuiltinInstancedPropertyCount rows), for callers that
// walk it once per draw.
const BuiltinInstancedProperty* GetBuiltinInstancedProperties();
// The row whose property or array name is the id, -1 when none.
int FindBuiltinInstancedPropertyRow(FastPropertyName name);

// A value for the packer: the caller packs `requested` elements of 4, 16 or
// 64 bytes from `pointer`, of which the first `available` are real and the
// rest zero.
struct FetchedValue
{
    const void* pointer;
    uint16_t available;
    uint16_t requested;
};

enum InstancingCommandListIndex : int
{
    kInstancingListFloats = 0,
    kInstancingListVectors = 1,
    kInstancingListMatrices = 2,
    kInstancingListTextures = 3,
    kInstancingListBuffers = 4,
    kInstancingListCount = 5,
};

// For kind-2 textures the source is the value index with these bits set.
enum : uint32_t { kInstancingTextureIndexBits = 0xC0000000u };

struct InstancingCopyCommand
{
    uint8_t* destination;
    int32_t source;        // name id, or the tagged value index of a kind-2 texture
    int32_t sourceOffset;
    int32_t reserved0;
    int32_t reserved1;
    uint16_t available;
    uint16_t requested;
};

struct InstancingCommandLists
{
    dynamic_array<InstancingCopyCommand> lists[kInstancingListCount];
    uint32_t totals[kInstancingListCount] = {};
    // Set instead of a command when a kind-4 texture is met.
    bool hasKind4Textures = false;

    InstancingCommandLists();
    void Clear();
};

// The state of one parameter-packing pass.  commandLists is null when no
// instanced draw is being built; destination is where the next value lands
// in the instance data.
struct ValueFetchBuilder
{
    InstancingCommandLists* commandLists = nullptr;
    uint8_t* instanceDataBase = nullptr;
    size_t offset = 0;

    uint8_t* Destination() const { return instanceDataBase + offset; }
};

struct FetchParameter
{
    FastPropertyName name;
    int32_t arraySize;
};

// What a property lookup found.  kind tells where the value came from; kinds
// 1, 2 and 4 are per-instance sources that instanced draws copy per renderer.
struct PropertyLookupResult
{
    const void* value = nullptr;
    int32_t sourceOffset = 0;
    int32_t count = 0;
    int32_t kind = 0;
};

// One member per parameter class, each into its own command list.
bool FetchFloatValue(ValueFetchBuilder& builder, FetchedValue& out, const FetchParameter& parameter, const PropertyLookupResult& lookup);
bool FetchVectorValue(ValueFetchBuilder& builder, FetchedValue& out, const FetchParameter& parameter, const PropertyLookupResult& lookup);
bool FetchMatrixValue(ValueFetchBuilder& builder, FetchedValue& out, const FetchParameter& parameter, const PropertyLookupResult& lookup);
// Appends one command for the builder's destination and adds requested to
// the list's total.  The builder must have command lists.
void AppendInstancingCopyCommand(ValueFetchBuilder& builder, int listIndex, int32_t source, int32_t sourceOffset,
    uint16_t available, uint16_t requested);

// The shared form: listIndex picks the command list.  Inline: the packer
// calls it for every parameter of every draw.
inline bool FetchValue(ValueFetchBuilder& builder, FetchedValue& out, int listIndex, const FetchParameter& parameter,
    const PropertyLookupResult& lookup)
{
    const int requested = parameter.arraySize > 1 ? parameter.arraySize : 1;
    const int available = lookup.count < 0 ? 0 : (lookup.count < requested ? lookup.count : requested);
    out.pointer = lookup.value;
    out.available = static_cast<uint16_t>(available);
    out.requested = static_cast<uint16_t>(requested);
    if (builder.commandLists != nullptr && (lookup.kind == 1 || lookup.kind == 2 || lookup.kind == 4))
        AppendInstancingCopyCommand(builder, listIndex, parameter.name.index, lookup.sourceOffset, out.available, out.requested);
    return true;
}

// Texture and buffer bindings: the binding pointer goes to the output; kinds
// 1 and 2 append a one-element command, a kind-4 texture only sets the
// builder's flag.
bool FetchTextureValue(ValueFetchBuilder& builder, const void*& outBinding, const FetchParameter& parameter,
    const PropertyLookupResult& lookup);
bool FetchBufferValue(ValueFetchBuilder& builder, const void*& outBinding, const FetchParameter& parameter,
    const PropertyLookupResult& lookup);

// Sheet lookups: finds the property of that class; the value pointer and
// min(element count, requested or 1) as both counts.  False when absent.
bool LookupSheetFloats(const ShaderPropertySheet& sheet, FastPropertyName name, int requested, FetchedValue& out);
bool LookupSheetVectors(const ShaderPropertySheet& sheet, FastPropertyName name, int requested, FetchedValue& out);
bool LookupSheetMatrices(const ShaderPropertySheet& sheet, FastPropertyName name, int requested, FetchedValue& out);

// The texture property of the name when it exists and its stored dimension
// suits the wanted one (1 accepts any); null otherwise.
const TextureBinding* LookupTypedTexture(const ShaderPropertySheet& sheet, FastPropertyName name, int wantedDimension);

enum InstancedPropertySource : int
{
    kInstancedSourceNodeSheet = 0,
    kInstancedSourceSharedSheet = 1,
    kInstancedSourceNone = 2,
};
// The per-renderer sheet (may be null) first, then the shared sheet.  Writes
// the property's index and value offset in the sheet that holds it, -1 and 0
// when neither does.
inline int FindInstancedPropertySource(FastPropertyName name, ShaderPropertyKind kind, const ShaderPropertySheet* nodeSheet,
    const ShaderPropertySheet* sharedSheet, int* outIndex, int* outOffset)
{
    int index = nodeSheet != nullptr ? nodeSheet->FindPropertyOfKind(name, kind) : -1;
    int source = kInstancedSourceNodeSheet;
    const ShaderPropertySheet* sheet = nodeSheet;
    if (index < 0)
    {
        index = sharedSheet != nullptr ? sharedSheet->FindPropertyOfKind(name, kind) : -1;
        source = kInstancedSourceSharedSheet;
        sheet = sharedSheet;
    }
    if (index < 0)
    {
        if (outIndex != nullptr)
            *outIndex = -1;
        if (outOffset != nullptr)
            *outOffset = 0;
        return kInstancedSourceNone;
    }
    if (outIndex != nullptr)
        *outIndex = index;
    if (outOffset != nullptr)
        *outOffset = sheet->GetValueOffset(index);
    return source;
}

// Sprite colour and flip come from a sprite renderer's sprite data; any
// other renderer has no such values.  True for a sprite renderer; otherwise
// logs "Instancing: Use SpriteColor or SpriteFlip for renderers that are not
// sprite renderers. Values are undefined." with the renderer's instance id.
bool CheckSpriteInstancedPropertySource(bool fromSpriteRenderer, int32_t rendererInstanceID);
