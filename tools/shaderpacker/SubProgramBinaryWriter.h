// Writes binary sub-program data, the block the engine's reader turns back
// into a sub-program: keywords, code, vertex bindings, the parameter groups
// (the sub-program's own values, then one group per constant buffer) and
// the resource bindings.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

// The version written: the newest layout the reader knows.
inline constexpr uint32_t kBinarySubProgramWriteVersion = 201802150;

std::vector<uint8_t> WriteSubProgramBinaryData(const SerializedSubProgram& sub, const std::vector<uint8_t>& code);

// A program blob: the piece count, each piece's offset and length, then the
// pieces, each starting on a 4-byte boundary.
std::vector<uint8_t> WriteProgramBlob(const std::vector<std::vector<uint8_t>>& pieces);

// One LZ4 block per platform's program blob, back to back, as the shader
// stores them.
ShaderProgramBlobs PackProgramEntries(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& platformBlobs);
