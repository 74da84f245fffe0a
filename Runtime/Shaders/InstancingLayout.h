// GPU instancing: the device-wide capabilities and, per pass, where every
// per-instance value lives in the instancing constant buffers, which values
// are built-in, how many instances one draw carries, and which properties
// the programs read per draw.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/InstancedPropertyFetch.h"
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgramParameterTable;
class ShaderPropertySheet;
class SharedMaterialData;


// The graphics capability bit that says the device can draw instanced.
inline constexpr uint32_t kShaderCapsInstancing = 0x800;

// The device's instancing limits; the flags they go with are the device
// layer's one flag set (GetInstancingCapsFlags).
struct InstancingCaps
{
    uint32_t maxBufferSize = 0;
    uint32_t deviceInstanceLimit = 0xFFFFFFFFu;

    // The capability step: runs once the graphics capabilities are known
    // and sets the flags and the limits.
    static void Update();
};
InstancingCaps& GetInstancingCaps();

enum InstancedBaseType : uint8_t
{
    kInstancedFloat = 0,
    kInstancedHalf = 1,
    kInstancedInt = 2,
};

struct InstancedPropertyEntry
{
    int32_t name;
    uint8_t buffer;
    uint8_t builtin;  // row of the built-in table, 255 when not built-in
    uint8_t typeAndClass;  // low nibble base type, high nibble class
    uint8_t components;
    uint16_t offset;
    uint16_t stride;

    int BaseType() const { return typeAndClass & 0xF; }
    int Class() const { return typeAndClass >> 4; }
    uint32_t ElementSize() const { return BaseType() == kInstancedHalf ? 2u : 4u; }
    uint32_t End() const { return offset + ElementSize() * components; }
};

enum InstancedPropertyKind : int32_t
{
    kInstancedKindFloat = 0,
    kInstancedKindVector = 1,
    kInstancedKindMatrix = 2,
    kInstancedKindPerDraw = 3,
};

// The sixteen built-in rows are the graphics device's table.
inline constexpr int kBuiltinInstancedRowCount = kBuiltinInstancedPropertyCount;
inline constexpr uint8_t kNotBuiltinInstanced = 255;

class InstancingLayout
{
public:
    void Reset();
    void Build(const GpuProgramParameterTable* const tables[6]);
    bool IsSheetCompatible(const ShaderPropertySheet& sheet) const;
    const std::pair<int32_t, int32_t>* FindKind(int32_t name) const;

    bool useConstantBuffers = false;
    uint32_t maxInstanceCount = 0xFFFFFFFFu;
    uint32_t builtinMask = 0;
    SharedMaterialData* sharedMaterial = nullptr;
    std::vector<std::pair<int32_t, int32_t>> propertyKinds;
    dynamic_array<uint64_t> bufferKeys;
    dynamic_array<int32_t> lastEntry;
    dynamic_array<InstancedPropertyEntry> entries;
    uint32_t groupMask = 0;

private:
    void InsertEntry(int32_t name, int dataType, int rows, int columns, uint8_t buffer, uint32_t offset, uint32_t stride);
};
