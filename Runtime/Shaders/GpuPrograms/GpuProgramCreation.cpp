/*
 * Builds runtime variants from a shader's stored ones. CreateParsedProgram offers each stored
 * variant to CreateSubProgram, which rejects those the device cannot run, swaps in the binary
 * record when the shader has one, and then fills the parameter table. Filling follows a fixed
 * order: buffers are sized and named before their values are added, limits are checked on the way,
 * and the table is finished last. The table of built-in constant buffers is shared state whose
 * name ids must be registered before sizes can be checked against it.
 */
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
// kCheckedBuiltinBuffers picks entries by position, so reordering this table or inserting into it
// means changing those indices too. The sizes are multiples of 16, as they are compared with sizes
// already rounded by RoundUpTo16.
BuiltinConstantBuffer s_BuiltinConstantBuffers[kBuiltinConstantBufferCount] = {
    {"ZeruzStereoGlobals", 1088, -1},
    {"ZeruzStereoGlobals_LeftRight", 1088, -1},
    {"ZeruzStereoEyeIndex", 16, -1},
    {"ZeruzEyeIndex_Left", 16, -1},
    {"ZeruzEyeIndex_Right", 16, -1},
    {"ZeruzStereoEyeIndices", 32, -1},
    {"ZeruzStereoEyeIndices_LeftRight", 32, -1},
    {"ZeruzDrawCallInfo", 16, -1},
};
// The buffers whose size a sub-program's declaration is checked against.
const int kCheckedBuiltinBuffers[] = {0, 2, 5, 7};

void InitBuiltinConstantBufferNames(void*)
{
    RegisterBuiltinConstantBufferNames();
}
ZERUZ_STATIC_INITIALIZER(s_BuiltinConstantBufferNames, &InitBuiltinConstantBufferNames, nullptr, 1, nullptr);

const char kInstancingBufferPrefix[] = "ZeruzInstancing";

int CurrentRenderer()
{
    const GfxDevice* device = PeekRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

const char* ShaderNameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetShaderName() : "<unknown shader>";
}

int InstanceIdOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// The format must take exactly one string. A message longer than the buffer is cut off, not
// overrun.
void WarnForShader(const Shader* shader, const char* format, const char* name)
{
    char message[1024];
    std::snprintf(message, sizeof(message), format, name);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptingWarning, InstanceIdOf(shader));
}

// Declared sizes come from stored data: rounded in 64 bits and kept in range.
int32_t RoundUpTo16(int32_t size)
{
    // Zero and negative sizes both become 0.
    if (size <= 0)
        return 0;
    // A size of 20 becomes 35, and clearing the low four bits leaves 32. The cap 0x7FFFFFF0 is the
    // largest multiple of 16 an int32_t can hold; without the 64-bit sum, sizes near the top would
    // overflow before the cap was applied.
    const int64_t rounded = (int64_t(size) + 15) & ~int64_t(15);
    return rounded > 0x7FFFFFF0 ? 0x7FFFFFF0 : static_cast<int32_t>(rounded);
}

int32_t ConstantBufferKind(const ConstantBuffer& cb, int32_t nameId, int32_t size, int renderer, const Shader* shader)
{
    // The length leaves out the terminating zero, so this is a prefix test: any name that begins
    // with the prefix counts as instancing. It comes before the renderer test and so holds on
    // every renderer.
    if (std::strncmp(cb.m_Name.c_str(), kInstancingBufferPrefix, sizeof(kInstancingBufferPrefix) - 1) == 0)
        return kConstantBufferInstancing;
    // On other renderers the built-in sizes are not compared, and such a buffer is packed like an
    // ordinary one.
    if (renderer != 2 && renderer != 13 && renderer != 16)
        return kConstantBufferPlain;
    for (int k : kCheckedBuiltinBuffers)
    {
        const BuiltinConstantBuffer& builtin = s_BuiltinConstantBuffers[k];
        // Until the names are registered each entry holds -1 and is passed over, which also keeps
        // a buffer whose own id is -1 from matching.
        if (builtin.nameId == -1 || builtin.nameId != nameId)
            continue;
        // The size arrives already rounded, so a declared 1084 becomes 1088 and matches, while
        // 1089 becomes 1104 and is reported.
        if (size == builtin.size)
            return kConstantBufferCheckedBuiltin;
        char message[1024];
        std::snprintf(message, sizeof(message),
            "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
            builtin.name, builtin.size, size, ShaderNameOf(shader));
        DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptingWarning, InstanceIdOf(shader));
        // After a mismatch the buffer counts as plain, so PackValues fills it from properties
        // instead of writing an empty section for it.
        return kConstantBufferPlain;
    }
    return kConstantBufferPlain;
}

// Vertex inputs of the Metal-style program types are numbered from 13; older
// data numbered them lower, so the lowest target found becomes the base.
void AssignVertexSlots(SerializedSubProgram& sub, ParsedSubProgram& variant, bool upgraded)
{
    const bool numberedFrom13 = sub.m_GpuProgramType == 23 || sub.m_GpuProgramType == 24 || sub.m_GpuProgramType == 25;
    std::vector<ShaderBindChannel>& channels = sub.m_Channels.m_Channels;
    // Other program types get no slots here; an upgraded record only has the target of its source
    // 2 channels set to 2, in the stored record itself.
    if (!numberedFrom13)
    {
        if (upgraded)
            for (ShaderBindChannel& channel : channels)
                if (channel.source == 2)
                    channel.target = 2;
        return;
    }
    const int kBase = 13;
    int base = kBase;
    // The whole list is scanned first, because the base must be final before a slot is computed.
    // Targets 13, 14, 15 keep base 13 and give slots 0, 1, 2; targets 0, 1, 2 lower the base to 0
    // and give the same slots. The warning appears each time a lower target turns up.
    for (const ShaderBindChannel& channel : channels)
    {
        if (channel.target < base)
        {
            WarningStringMsg("Encountered vertex attr %d (expecting minimum to be %d). Assuming old AssetBundle and renumbering shader input bindings.",
                channel.target, kBase);
            base = channel.target;
        }
    }
    for (const ShaderBindChannel& channel : channels)
    {
        // Source 2 of an upgraded record takes slot 2 whatever its target. The subtraction is done
        // in 64 bits because a large stored target minus a negative base could overflow an int.
        const int64_t slot = upgraded && channel.source == 2 ? 2 : int64_t(channel.target) - base;
        // Sources come from stored data: only the 14 channels have slots.
        if (slot >= 0 && slot <= 15 && channel.source >= 0 && channel.source < kVertexChannelCount)
            variant.channelSlots[channel.source] = static_cast<int>(slot);
    }
}

// A constantBuffer of -1 puts the parameters among the loose values, and a structIndex of -1 means
// they are not struct members.
void AddValueParams(GpuProgramParameterTable& table, const std::vector<VectorParameter>& vectors,
    const std::vector<MatrixParameter>& matrices, int constantBuffer, int structIndex, UsedPropertyNames* usedNames)
{
    for (const VectorParameter& p : vectors)
        table.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, constantBuffer, structIndex,
            usedNames);
    for (const MatrixParameter& p : matrices)
        table.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, constantBuffer,
            structIndex, usedNames);
}

bool WithinLimit(size_t count, int limit, const char* format, const Shader* shader)
{
    // A count equal to the limit passes: with a limit of 16, 16 textures are accepted and 17 are
    // not. A negative limit is treated as 0, since converting it to size_t would turn it into a
    // huge one.
    if (count <= static_cast<size_t>(limit < 0 ? 0 : limit))
        return true;
    char message[1024];
    // The format must take the shader name, the count and the limit, in that order.
    std::snprintf(message, sizeof(message), format, ShaderNameOf(shader), static_cast<int>(count), limit);
    LogMessageOnce(message, kScriptingWarning, InstanceIdOf(shader));
    return false;
}

void FillParameterTable(SerializedSubProgram& sub, GpuProgramParameterTable& table, UsedPropertyNames* usedNames,
    int renderer, const Shader* shader)
{
    table.values.reserve(sub.m_VectorParams.size() + sub.m_MatrixParams.size());
    AddValueParams(table, sub.m_VectorParams, sub.m_MatrixParams, -1, -1, usedNames);

    // Sized before any value is added: the Add functions drop a parameter whose buffer index lies
    // outside this list.
    table.constantBuffers.resize(sub.m_ConstantBuffers.size());
    for (size_t i = 0; i < sub.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& source = sub.m_ConstantBuffers[i];
        ConstantBufferParam& cb = table.constantBuffers[i];
        // Name and size are set before the values go in, because AddValueParam builds a per-draw
        // matrix's buffer key from them.
        cb.nameId = FastPropertyName(source.m_Name.c_str()).index;
        cb.size = RoundUpTo16(source.m_Size);
        // Stays -1 if no binding has the buffer's name; with several, the first one counts.
        cb.bindPoint = -1;
        for (const BufferBinding& binding : sub.m_ConstantBufferBindings)
        {
            if (binding.m_Name == source.m_Name)
            {
                cb.bindPoint = binding.m_Index;
                break;
            }
        }
        cb.kind = ConstantBufferKind(source, cb.nameId, cb.size, renderer, shader);
        // The key holds the name id in the low 32 bits and the size in the high 32: id 5 and size
        // 32 give 0x0000002000000005. The casts to unsigned keep a negative id from spilling its
        // sign into the size half. AddValueParam forms the same key.
        if (GfxDevice* device = PeekGfxDevice())
            device->UpdateConstantBuffer(
                static_cast<uint32_t>(cb.nameId) | (static_cast<uint64_t>(static_cast<uint32_t>(cb.size)) << 32), nullptr,
                cb.size);
        cb.values.reserve(source.m_VectorParams.size() + source.m_MatrixParams.size());
        AddValueParams(table, source.m_VectorParams, source.m_MatrixParams, static_cast<int>(i), -1, usedNames);

        // As with the buffers, the structs must exist before their members are added, or the
        // members are dropped.
        cb.structs.resize(source.m_StructParams.size());
        for (size_t j = 0; j < source.m_StructParams.size(); ++j)
        {
            const StructParameter& s = source.m_StructParams[j];
            StructParam& out = cb.structs[j];
            out.nameId = FastPropertyName(s.m_Name.c_str()).index;
            out.index = s.m_Index;
            out.structSize = s.m_StructSize;
            out.arraySize = s.m_ArraySize;
            out.members.reserve(s.m_VectorMembers.size() + s.m_MatrixMembers.size());
            AddValueParams(table, s.m_VectorMembers, s.m_MatrixMembers, static_cast<int>(i), static_cast<int>(j),
                usedNames);
        }
    }

    table.textures.reserve(sub.m_TextureParams.size());
    for (const TextureParameter& t : sub.m_TextureParams)
        table.AddTextureParam(t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_MultiSampled, t.m_Dim, usedNames);
}

// Everything after the limit checks.
void FillResourceBindings(SerializedSubProgram& sub, GpuProgramParameterTable& table, UsedPropertyNames* usedNames)
{
    table.samplers.reserve(sub.m_Samplers.size());
    for (const SamplerParameter& s : sub.m_Samplers)
        table.AddSampler(static_cast<uint32_t>(s.bindPoint), s.sampler);
    table.buffers.reserve(sub.m_BufferParams.size());
    for (const BufferBinding& b : sub.m_BufferParams)
        table.AddBufferParam(b.m_Name.c_str(), b.m_Index, usedNames, -1, -1);
    // Must come after the last Add call, as it sorts the values and fixes the counts and the size.
    table.Finish();
}
}  // namespace

void RegisterBuiltinConstantBufferNames()
{
    for (BuiltinConstantBuffer& builtin : s_BuiltinConstantBuffers)
        builtin.nameId = FastPropertyName(builtin.name).index;
}

const BuiltinConstantBuffer* GetBuiltinConstantBuffers()
{
    return s_BuiltinConstantBuffers;
}

bool IsGpuProgramTypeAvailable(int programType, const Shader*)
{
    return CheckGpuProgramTypeSupport(programType) == 0;
}

// The cheap tests come first: hardware tier, required features, program type. A variant with
// binary data is then built by one nested call on the decoded record; otherwise the record itself
// supplies the code. The caller owns the result. Names added to usedNames stay there even if a
// later limit check rejects the variant.
ParsedSubProgram* CreateSubProgram(SerializedSubProgram& sub, UsedPropertyNames* usedNames, const Shader* shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiers up to 2 must equal the device's active tier; a higher value fits any tier.
    if (sub.m_ShaderHardwareTier <= 2 && sub.m_ShaderHardwareTier != caps.activeGraphicsTier)
        return nullptr;

    const bool upgraded = sub.m_UsesLegacyChannels;
    if (upgraded)
    {
        // Old channel numbering counted two requirement bits one place higher.
        const uint32_t requirements = static_cast<uint32_t>(sub.m_ShaderRequirements);
        sub.m_ShaderRequirements = static_cast<int32_t>((requirements & ~0x14u) | ((requirements >> 1) & 0x0Cu));
    }
    // One required bit outside the mask is enough to refuse: 0x11 against a mask of 0x0F leaves
    // 0x10. The test follows the renumbering so that it sees the moved bits.
    if ((static_cast<uint32_t>(sub.m_ShaderRequirements) & ~caps.shaderRequirementsMask) != 0)
        return nullptr;

    const int renderer = CurrentRenderer();
    // An index of 0xFFFFFFFF means the variant has no separate binary data.
    if (sub.m_BlobIndex != 0xFFFFFFFFu)
    {
        // A record that states its type can be refused before its data is fetched; type 0 leaves
        // the decision to the type found in the data.
        if (sub.m_GpuProgramType != kGpuProgramTypeNone && !IsGpuProgramTypeAvailable(sub.m_GpuProgramType, shader))
            return nullptr;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (shader != nullptr && shader->GetCompiledProgramPiece(sub.m_BlobIndex, data, size))
        {
            // The type is read ahead of the full decode, so data for another graphics API is
            // turned away without building a record from it.
            const int32_t type = PeekBinaryProgramType(data, data + size);
            if (type == kGpuProgramTypeNone || !IsGpuProgramTypeAvailable(type, shader))
                return nullptr;
            size_t codeOffset = 0;
            std::unique_ptr<SerializedSubProgram> binary(CreateSubProgramFromBinaryData(data, data + size, codeOffset));
            if (binary != nullptr)
            {
                if (upgraded)
                {
                    // The decoded record takes over the stored channels and the legacy mark, so
                    // the nested call goes through the same upgrade steps, now on the decoded
                    // record's requirements.
                    binary->m_Channels.m_SourceMap = sub.m_Channels.m_SourceMap;
                    binary->m_Channels.m_Channels = sub.m_Channels.m_Channels;
                    binary->m_UsesLegacyChannels = true;
                }
                // The binary record has no blob index, so this does not recurse again.
                binary->m_BlobIndex = 0xFFFFFFFFu;
                // The nested call tests the tier and requirements of the decoded record too. That
                // record is freed on return, so the variant must not keep pointers into its code.
                return CreateSubProgram(*binary, usedNames, shader);
            }
            // Neither failure returns: control goes on to build the variant from the record's own
            // type and code.
            WarnForShader(shader, "Failed to load GpuProgram from binary shader data in '%s'.", ShaderNameOf(shader));
        }
        else if (renderer != kGfxRendererNull)
        {
            // On the null renderer absent data passes without a message.
            WarnForShader(shader, "Failed to find expected binary shader data in '%s'.", ShaderNameOf(shader));
        }
    }

    // This is the first type check for a record without a blob index, and for one of type 0 whose
    // data could not be read.
    if (!IsGpuProgramTypeAvailable(sub.m_GpuProgramType, shader))
        return nullptr;

    // Held by unique_ptr so that the early returns at the limit checks free it.
    std::unique_ptr<ParsedSubProgram> variant(new ParsedSubProgram(ShaderNameOf(shader), sub.m_GpuProgramType,
        sub.m_Code.data(), sub.m_Code.size(), usedNames, sub.m_KeywordSet));
    AssignVertexSlots(sub, *variant, upgraded);
    // -1 counts as not set. The renderers listed use the mask of bound sources; the others take
    // the stored source map as it is.
    if (variant->channelMask == -1)
    {
        const bool boundSources = renderer == 2 || renderer == 14 || renderer == 18 || renderer == 23;
        variant->channelMask = static_cast<int>(boundSources ? sub.m_Channels.GetBoundSourceMask()
                                                             : static_cast<uint32_t>(sub.m_Channels.m_SourceMap));
    }

    GpuProgramParameterTable& table = variant->parameters;
    FillParameterTable(sub, table, usedNames, renderer, shader);
    // Checked before the remaining resources are added, so a variant over the limit costs no
    // further work.
    if (!WithinLimit(table.textures.size(), caps.maxTextureUnits,
            "Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.", shader))
        return nullptr;
    table.uavs.reserve(sub.m_UAVParams.size());
    for (const UAVParameter& u : sub.m_UAVParams)
        table.AddUavParam(u.m_Name.c_str(), u.m_Index, u.m_OriginalIndex, usedNames);
    if (!WithinLimit(table.uavs.size(), caps.maxRandomWrites,
            "Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.", shader))
        return nullptr;
    FillResourceBindings(sub, table, usedNames);
    return variant.release();
}

ParsedProgram* CreateParsedProgram(SerializedProgram& program, int stage, int gpuProgramID, UsedPropertyNames* usedNames,
    const Shader* shader)
{
    // The count passed is that of the stored variants, an upper bound on how many are added.
    ParsedProgram* parsed = new ParsedProgram(static_cast<int>(program.m_SubPrograms.size()), stage);
    parsed->programId = gpuProgramID;
    // A rejected variant is left out, so a variant's place among those added need not match its
    // place in m_SubPrograms.
    for (SerializedSubProgram& sub : program.m_SubPrograms)
        if (ParsedSubProgram* variant = CreateSubProgram(sub, usedNames, shader))
            parsed->AddSubProgram(variant);
    return parsed;
}
