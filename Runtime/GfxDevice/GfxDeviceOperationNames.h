// The operation list as data: each slot's name, command id and whether the
// base has no body; and the map from the names other code uses for the same
// operations to the canonical ones.
#pragma once
#include <cstddef>

struct GfxOperationInfo
{
    int slot;
    const char* name;
    int command;  // 0 for none
    bool pure;
};

// Slots 2 to 278 of the device, then the threadable device's 279 and 280.
const GfxOperationInfo* GetGfxDeviceOperations(size_t* count);
// The OpenGL ES device's own operations, 281 to 290.
const GfxOperationInfo* GetGfxGLESOperations(size_t* count);
// The Metal device's own operations, 291 to 306.
const GfxOperationInfo* GetGfxMetalOperations(size_t* count);
const GfxOperationInfo* GetGfxClientOperations(size_t* count);

struct GfxOperationAlias
{
    const char* alias;
    const char* canonical;
};
const GfxOperationAlias* GetGfxOperationAliases(size_t* count);
// Names of the shader code's helpers that the device code calls.
const GfxOperationAlias* GetGfxShaderNameAliases(size_t* count);

// The slot of a canonical or aliased name (device, threadable, OpenGL ES or
// Metal operations), -1 when unknown.
int FindGfxOperationSlot(const char* name);
