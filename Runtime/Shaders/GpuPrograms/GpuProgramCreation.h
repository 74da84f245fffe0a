// Turning a shader's stored variants into runtime ones: which variants can
// run on this device, their binary data for the running graphics API, their
// parameter tables, and the stage program that holds them.
//
// Thread rule: runs on the thread that builds the shader's runtime form,
// with the shader alive.
#pragma once
#include <cstdint>

#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"
#include "Runtime/Shaders/SerializedShader.h"

class Shader;

// The constant buffers the device fills itself, with the size each must have.
struct BuiltinConstantBuffer
{
    const char* name;
    int32_t size;
    int32_t nameId;  // -1 until the names are registered
};
inline constexpr int kBuiltinConstantBufferCount = 8;
// Interns the names; runs from the static-initialisation list after the
// property-name registry exists, and again harmlessly.
void RegisterBuiltinConstantBufferNames();
const BuiltinConstantBuffer* GetBuiltinConstantBuffers();

// True when a program of the type may be made on the current device.
bool IsGpuProgramTypeAvailable(int programType, const Shader* shader = nullptr);

// The runtime variant of a stored one, or null when it cannot run here.  The
// record may be changed in place (requirements and vertex targets of
// renumbered channels).  Every parameter name goes into usedNames.  Messages
// name the shader, or "<unknown shader>" without one.
ParsedSubProgram* CreateSubProgram(SerializedSubProgram& sub, UsedPropertyNames* usedNames, const Shader* shader);

// The stage program with every variant that can run here; possibly none.
ParsedProgram* CreateParsedProgram(SerializedProgram& program, int stage, int gpuProgramID, UsedPropertyNames* usedNames,
    const Shader* shader);
