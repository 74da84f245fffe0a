// The run-time description of one compiled GPU program's inputs, and the
// values buffer packed from property sheets in the table's order before each
// draw.
//
// Values buffer, 32-bit words in memory order:
//   top-level values: per value a header (count << 16 | index in `values`)
//     and its elements (4 bytes per float, 16 per vector, 64 per matrix),
//     then kValuesTerminator;
//   each constant buffer in table order, in the same form;
//   textures: a count, then that many 16-byte SamplerTextureBinding records;
//   buffers: (index in `buffers`, handle) pairs, then kBuffersTerminator;
//   samplers: a count, then that many 64-bit entries.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;

struct ValueParam
{
    int32_t nameId;
    int32_t index;      // location; inside a constant buffer the byte offset
    int32_t arraySize;  // 0 = not an array
    int32_t dataType;
    uint8_t rows;
    uint8_t columns;
    uint8_t flags;      // bit 0 matrix
};

struct TextureParam
{
    int32_t nameId;
    int32_t index;
    int32_t samplerIndex;  // -1 none
    int32_t multisampled;
    int32_t dimension;     // 1 accepts any dimension
};

struct UavParam
{
    int32_t nameId;
    int32_t index;
    int32_t originalIndex;
};

struct BufferParam
{
    int32_t nameId;
    int32_t index;
    int32_t extra[2];
};

struct StructMember
{
    int32_t nameId;
    int32_t index;  // offset within the struct
    int32_t dataType;
    uint8_t rows;
    uint8_t columns;
};

struct StructParam
{
    int32_t nameId = -1;
    int32_t index = 0;  // byte offset of the array in the buffer
    int32_t structSize = 0;
    int32_t arraySize = 0;
    dynamic_array<StructMember> members;
};

enum ConstantBufferKind : int32_t
{
    kConstantBufferPlain = 0,
    kConstantBufferInstancing = 1,
    kConstantBufferCheckedBuiltin = 2,
};

struct ConstantBufferParam
{
    int32_t nameId = -1;
    dynamic_array<ValueParam> values;
    std::vector<StructParam> structs;
    int32_t size = 0;  // declared size rounded up to 16
    int32_t bindPoint = -1;
    int32_t kind = kConstantBufferPlain;
    int32_t floatCount = 0, vectorCount = 0, matrixCount = 0;
};

struct BuiltinMatrixSlot
{
    int32_t index = -1;  // -1: the program does not read this matrix
    uint16_t rows = 0;
    uint16_t columns = 0;
    uint64_t constantBufferKey = 0;  // name id low, size high; 0 outside buffers
    uint8_t flag = 0;
};

// Where the full packing wrote a value it did not take from the material
// sheet, so that it can be refreshed later.
struct ParameterPatch
{
    uint32_t position;  // base offset + position of the header in the buffer
    int32_t nameId;
    int32_t declaredCount;
    int32_t availableCount;
};

struct ParameterPatchList
{
    dynamic_array<ParameterPatch> floats, vectors, matrices, textures, buffers;
};

// A sorted list of property name ids without duplicates.
typedef dynamic_array<int32_t> UsedPropertyNames;

inline constexpr uint32_t kValuesTerminator = 0x0000FFFFu;
inline constexpr uint32_t kBuffersTerminator = 0xFFFFFFFFu;

class GpuProgramParameterTable
{
public:
    GpuProgramParameterTable();

    void AddVectorParam(const char* name, int index, int arraySize, int dataType, int dimension, int constantBuffer,
        int structIndex, UsedPropertyNames* usedNames);
    // A matrix of rowCount x 4.
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount, int constantBuffer,
        int structIndex, UsedPropertyNames* usedNames);
    void AddValueParam(const char* name, int index, int arraySize, int dataType, int rows, int columns,
        int constantBuffer, int structIndex, uint8_t flags, UsedPropertyNames* usedNames);
    void AddTextureParam(const char* name, int index, int samplerIndex, bool multisampled, int dimension,
        UsedPropertyNames* usedNames);
    void AddUavParam(const char* name, int index, int originalIndex, UsedPropertyNames* usedNames);
    void AddBufferParam(const char* name, int index, UsedPropertyNames* usedNames, int32_t extra0 = -1,
        int32_t extra1 = -1);
    void AddSampler(uint32_t bindPoint, uint32_t samplerState)
    {
        samplers.push_back(static_cast<uint64_t>(bindPoint) | (static_cast<uint64_t>(samplerState) << 32));
    }

    // Sorts the value lists floats, vectors, matrices and computes the sizes.
    void Finish();

    // The full packing: every value gets its slot, looked up in the material
    // sheet, the global sheet and the built-in values.  Appends to the buffer.
    // With a patch list, values not taken from the material sheet are
    // recorded at baseOffset + their position; a texture found nowhere sets
    // *missingTexture.
    void PackValues(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
        dynamic_array<uint8_t>& buffer, uint32_t baseOffset, ParameterPatchList* patches, bool* missingTexture) const;
    // The single-sheet packing: only what the sheet holds.
    void PackSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& buffer) const;

    int32_t floatCount = 0, vectorCount = 0, matrixCount = 0;
    int32_t packedSize = 0;
    dynamic_array<ValueParam> values;
    std::vector<TextureParam> textures;
    std::vector<UavParam> uavs;
    dynamic_array<BufferParam> buffers;
    dynamic_array<uint64_t> samplers;  // bind point low word, sampler state high word
    std::vector<ConstantBufferParam> constantBuffers;
    dynamic_array<uint64_t> imageUniforms;
    std::vector<int32_t> atomicCounterBindings;
    BuiltinMatrixSlot builtinMatrices[6];
};

// Readers of the texture and sampler sections; each returns the position
// after its section.
const uint8_t* ApplyTextureSection(const uint8_t* section, GfxDevice& device, int shaderStage);
const uint8_t* ApplySamplerSection(const uint8_t* section, GfxDevice& device, int shaderStage);
