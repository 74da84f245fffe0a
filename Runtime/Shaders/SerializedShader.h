// The parsed form of a shader as it is stored: properties, subshaders,
// passes with their render state, and the compiled variants of each program
// stage with their vertex bindings and parameter tables.  Every record has
// one Transfer over the five transfer kinds; the readers treat the stored
// bytes as untrusted (counts are checked by the transfer kinds).
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Strings/String.h"

// A value of the render state: a literal, or the property it is taken from.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;

    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderRTBlendState
{
    SerializedShaderRTBlendState();
    SerializedShaderFloatValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Tag name id to tag value id; stored as texts.
struct SerializedTagMap
{
    std::map<ShaderTagID, ShaderTagID> tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderState
{
    core::string m_Name;
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int fogMode = -1;
    int gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int m_LOD = 0;
    bool lighting = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ShaderBindChannel
{
    int32_t source = -1;
    int32_t target = -1;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Vertex inputs of a program: which mesh channel (source) feeds which
// shader input (target).
struct ParserBindChannels
{
    std::vector<ShaderBindChannel> m_Channels;
    int32_t m_SourceMap = 0;

    // Binds a source to a target (replacing the source of a bound target;
    // target -1 binds nothing) and marks the source in the source map; a
    // negative source marks nothing.
    void Bind(int32_t source, int32_t target);
    // The sources of the bound pairs.
    uint32_t GetBoundSourceMask() const;
    // Renumbers bindings stored with the older channel numbering.
    void ConvertFromOldChannelLayout();
    void UpgradeLegacyChannels() { ConvertFromOldChannelLayout(); }

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VectorParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_Dim = 0;

    static const char* GetTypeString() { return "VectorParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MatrixParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TextureParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_SamplerIndex = -1;
    bool m_MultiSampled = false;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BufferBinding
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;

    static const char* GetTypeString() { return "BufferBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StructParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    std::vector<VectorParameter> m_VectorMembers;
    std::vector<MatrixParameter> m_MatrixMembers;

    static const char* GetTypeString() { return "StructParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantBuffer
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<StructParameter> m_StructParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct UAVParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_OriginalIndex = -1;

    static const char* GetTypeString() { return "UAVParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = -1;

    static const char* GetTypeString() { return "SamplerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One compiled variant of a program stage.
struct SerializedSubProgram
{
    SerializedSubProgram();

    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    ParserBindChannels m_Channels;
    std::vector<uint16_t> m_KeywordIndices;
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<SamplerParameter> m_Samplers;
    int32_t m_ShaderRequirements = 0;

    // Table appends; names are copied and get no name index.  Values with a
    // dotted name go to the struct of that name in the last constant
    // buffer, else to the last constant buffer, else to the own lists.
    void AddConstantBuffer(const core::string& name, int32_t size);
    void AddVectorParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dim);
    void AddMatrixParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    // Dropped when there is no constant buffer.
    void AddStructParam(const core::string& name, int32_t index, int32_t arraySize, int32_t structSize);
    void AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dim);
    void AddBufferParam(const core::string& name, int32_t index);
    void AddConstantBufferBinding(const core::string& name, int32_t index);
    void AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex);
    void AddSamplerParam(uint32_t sampler, int32_t bindPoint);

    // Never stored.
    ShaderKeywordSet m_KeywordSet;
    std::vector<uint8_t> m_Code;
    bool m_UsesLegacyChannels = false;

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The first version of binary sub-program data this engine reads.
inline constexpr uint32_t kMinBinarySubProgramVersion = 201609010;

// Parses one binary sub-program data block [start, end) into a new record
// owned by the caller; null for a malformed block.  codeOffset: where the
// code bytes start, from the block start.
SerializedSubProgram* CreateSubProgramFromBinaryData(const uint8_t* start, const uint8_t* end, size_t& codeOffset);
// The block's program type; 0 for a block too short or too old.
int32_t PeekBinaryProgramType(const uint8_t* start, const uint8_t* end);

struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

inline constexpr int kProgramSlotCount = 6;
// A pass's name table can hold no more entries than its 16-bit keyword
// indices can address.
inline constexpr size_t kMaxPassNameIndices = 65535;

struct SerializedPass
{
    std::map<core::string, int32_t> m_NameIndices;
    int32_t m_Type = 0;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    // Slot 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; slot 0 is never stored.
    SerializedProgram m_Programs[kProgramSlotCount];
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;

    // Rebuilds the name table, every record's name index and every keyword
    // index list from the names and keyword sets.  False (the pass left for
    // the caller to refuse) when the table would pass kMaxPassNameIndices.
    bool BuildNameIndices();
    // Gives records their names and sub-programs their keyword sets from
    // the name table; run after every read.
    void ResolveNameIndices();
    void ResolveNames() { ResolveNameIndices(); }

    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The light mode of a pass's "LIGHTMODE" tag: its index among the fifteen
// light-mode values, 13 for another value, the default without the tag.
int GetLightModeFromTags(int defaultMode, const SerializedTagMap& tags);

struct SerializedTextureProperty
{
    core::string m_DefaultName;
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperty
{
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderDependency
{
    core::string from;
    core::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
