// The shader packer: reads a shader description (the project's small text
// format) with one GLSL 450 file per stage, compiles every keyword set to
// SPIR-V, turns it into GLSL ES 3.00 and Metal with their reflection, and
// writes the stored shader with its per-platform program entries.
//
// Description format, one statement per line, "#" starts a comment:
//   Shader "name"
//   Property <name> "<description>" Color|Vector|Float|Range|Texture <values...> [Flags <n>]
//       (four numbers for Color and Vector, one for Float, three for Range
//       (default, min, max), a dimension (2D, 3D, Cube) and a default name
//       for Texture)
//   SubShader / LOD <n> / Tag <name> <value>
//   Pass / Name <name> / Tag <name> <value>
//   GrabPass [<texture name>]           (a pass copying the target; no name: "_GrabTexture")
//   State <key> <number>|[<property>]   (keys of the render state)
//   Keywords [<keyword>...]             (one variant per line; none: one plain variant)
//   Vertex <file> / Fragment <file>     (relative to the description)
//   Fallback "name"
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/Shader.h"

struct PackerValue
{
    float value = 0.0f;
    std::string property;  // empty: a literal
};

struct PackerPass
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::pair<std::string, PackerValue>> state;
    std::vector<std::vector<std::string>> keywordSets;
    std::string vertexFile;
    std::string fragmentFile;
    bool grab = false;             // a grab pass: no programs
    std::string grabTextureName;   // empty: the default grab name
};

struct PackerSubShader
{
    int lod = 0;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<PackerPass> passes;
};

struct ShaderDescription
{
    std::string name;
    std::vector<SerializedProperty> properties;
    std::vector<PackerSubShader> subShaders;
    std::string fallback;
};

bool ParseShaderDescription(const std::string& text, ShaderDescription& out, std::string& error);

enum class PackerStage
{
    kVertex,
    kFragment,
    kCompute
};

// GLSL 450 to SPIR-V, with "#define <keyword>" for each keyword.
bool CompileGlslToSpirv(PackerStage stage, const std::string& source, const std::vector<std::string>& keywords,
    std::vector<uint32_t>& spirv, std::string& error);

// One stage of one variant for one platform: its code and its reflection.
struct PackedStage
{
    std::string source;        // GLSL ES body (with its #version) or Metal source
    std::string entryName;     // Metal entry point
    SerializedSubProgram info;  // channels, constant buffers, textures
};

// GLSL ES 3.00: vertex inputs without locations, named by their channel.
bool CrossCompileGles(PackerStage stage, const std::vector<uint32_t>& spirv, PackedStage& out, std::string& error);
// GLSL ES 3.10 of a compute stage, bindings kept.
bool CrossCompileGlesCompute(const std::vector<uint32_t>& spirv, PackedStage& out, std::string& error);
// Metal, buffers numbered from 0, with the stand-in's comment block; the
// entry point keeps its cleansed default name unless entryName is given.
bool CrossCompileMetal(PackerStage stage, const std::vector<uint32_t>& spirv, PackedStage& out, std::string& error,
    const std::string& entryName = std::string());

// The GLES program text of a variant: both stages in their blocks.
std::string MakeGlesProgramText(const std::string& vertex, const std::string& fragment);
// The text inside one "#ifdef <stage>" block of a GLES program text.
std::string ExtractGlesStage(const std::string& text, const char* stage);
// The Metal program blob of one stage.
std::vector<uint8_t> MakeMetalProgramBlob(const std::string& entryName, const std::string& source);

// The GLES 3 and Metal shader compiler platforms and program types.
inline constexpr uint32_t kPackerPlatformGles3 = 9;
inline constexpr uint32_t kPackerPlatformMetal = 14;
inline constexpr int32_t kPackerProgramTypeGles3 = 4;
inline constexpr int32_t kPackerProgramTypeMetalVertex = 23;
inline constexpr int32_t kPackerProgramTypeMetalFragment = 24;

// Packs a described shader: fills the parsed form of shader and the
// entries to store with it.  readFile loads a stage file by name.
bool PackShader(const ShaderDescription& description, const std::string& folder, Shader& shader, ShaderProgramBlobs& blobs,
    std::string& error);

// Packs the description file and writes the stored shader's bytes.
bool PackShaderFile(const std::string& descriptionPath, std::vector<uint8_t>& bytes, std::string& error);

// One GLSL 450 stage file as the Metal source the packer stores (with its
// GLSL ES twin), for fixtures and built-in programs that make Metal
// libraries directly; entryName, when given, names its function.
bool PackMetalStageFile(PackerStage stage, const std::string& path, std::string& source, std::string& error,
    const std::string& entryName = std::string());
