/*
 * Reads and writes the stored form of a shader, where one Transfer template per record serves both
 * directions and the order of its calls is the order of the stored fields. Names inside compiled
 * variants are stored as numbers into one table per pass. Writing a pass therefore builds that
 * table before the first field goes out, and reading one turns the numbers back into names and
 * keyword sets after the last field is in. The table, the program mask and the variants of a pass
 * must agree for this to work. Data in older layouts is converted during the read, on the
 * safe-reader path alone. The remaining code keeps vertex channel bindings and looks up a pass's
 * light mode from its tags.
 */
#include "Runtime/Shaders/SerializedShader.h"

#include <type_traits>
#include <unordered_map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"

using namespace shaderserialize;

namespace
{
// Shared by the current blend record and by the version 1 layout of the shader state, which held
// the same seven fields directly. Renaming or reordering a field here therefore affects both
// layouts.
template<class TF>
void TransferBlendValues(TF& transfer, SerializedShaderRTBlendState& blend)
{
    TransferRecord(transfer, blend.srcBlend, "srcBlend");
    TransferRecord(transfer, blend.destBlend, "destBlend");
    TransferRecord(transfer, blend.srcBlendAlpha, "srcBlendAlpha");
    TransferRecord(transfer, blend.destBlendAlpha, "destBlendAlpha");
    TransferRecord(transfer, blend.blendOp, "blendOp");
    TransferRecord(transfer, blend.blendOpAlpha, "blendOpAlpha");
    TransferRecord(transfer, blend.colMask, "colMask");
}

// Calls f on the sub-programs of the pass, slot by slot. Bit n of m_ProgramMask stands for slot n,
// so with onlyMarked a mask of 0x6 visits slots 1 and 2, and a mask of 0 visits nothing. Without
// onlyMarked the mask is ignored.
template<class F>
void ForEachSubProgram(SerializedPass& pass, bool onlyMarked, F&& f)
{
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if (onlyMarked && (pass.m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& sub : pass.m_Programs[slot].m_SubPrograms)
            f(sub);
    }
}

// Every named record of a sub-program in the order the name table is
// built and resolved: f(name text, name index).
template<class F>
void ForEachNamedRecord(SerializedSubProgram& sub, F&& f)
{
    // The order of these loops decides which number a name gets when the table is built, so moving
    // one changes the written data. Reading looks names up by number and does not depend on the
    // order. A new kind of named record has to be added here, or its name is neither numbered nor
    // restored.
    for (auto& p : sub.m_VectorParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_MatrixParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_TextureParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_UAVParams)
        f(p.m_Name, p.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
        f(cb.m_Name, cb.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
    {
        for (auto& p : cb.m_VectorParams)
            f(p.m_Name, p.m_NameIndex);
        for (auto& p : cb.m_MatrixParams)
            f(p.m_Name, p.m_NameIndex);
        for (auto& s : cb.m_StructParams)
            f(s.m_Name, s.m_NameIndex);
        // Members follow in a second loop, after all the structs of this constant buffer have been
        // numbered.
        for (auto& s : cb.m_StructParams)
        {
            for (auto& p : s.m_VectorMembers)
                f(p.m_Name, p.m_NameIndex);
            for (auto& p : s.m_MatrixMembers)
                f(p.m_Name, p.m_NameIndex);
        }
    }
    for (auto& p : sub.m_ConstantBufferBindings)
        f(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_BufferParams)
        f(p.m_Name, p.m_NameIndex);
}
} // namespace

template<class TF>
void SerializedShaderFloatValue::Transfer(TF& transfer)
{
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}

template<class TF>
void SerializedShaderVectorValue::Transfer(TF& transfer)
{
    TransferRecord(transfer, x, "x");
    TransferRecord(transfer, y, "y");
    TransferRecord(transfer, z, "z");
    TransferRecord(transfer, w, "w");
    TransferPropertyName(transfer, name, "name");
}

// Sets the three values whose default is not 0; the other four keep the 0 of
// SerializedShaderFloatValue. These defaults remain visible after reading older data, which fills
// only the first of a state's eight blend records. The mask 15 is 1 + 2 + 4 + 8, the four lowest
// bits set.
SerializedShaderRTBlendState::SerializedShaderRTBlendState()
{
    srcBlend.val = 1.0f;
    srcBlendAlpha.val = 1.0f;
    colMask.val = 15.0f;
}

template<class TF>
void SerializedShaderRTBlendState::Transfer(TF& transfer)
{
    TransferBlendValues(transfer, *this);
}

template<class TF>
void SerializedStencilOp::Transfer(TF& transfer)
{
    TransferRecord(transfer, pass, "pass");
    TransferRecord(transfer, fail, "fail");
    TransferRecord(transfer, zFail, "zFail");
    TransferRecord(transfer, comp, "comp");
}

template<class TF>
void SerializedTagMap::Transfer(TF& transfer)
{
    // Stored as texts in ascending order of the name; held as ids.
    std::map<core::string, core::string> texts;
    // The member map is ordered by id, so copying it into a map keyed by text is what gives the
    // stored order. Ids are not written, so a reader may number the same tags differently.
    if constexpr (TF::IsWriting())
    {
        for (const auto& entry : tags)
            texts.emplace(GetShaderTagName(entry.first), GetShaderTagName(entry.second));
    }
    transfer.Transfer(texts, "tags");
    if constexpr (TF::IsReading())
    {
        if constexpr (kIsSafeReader<TF>)
        {
            // When the data has no such field, the tags already held stay. Without this return the
            // empty text map would clear them.
            if (!transfer.DidReadLastProperty())
                return;
        }
        tags.clear();
        // Each text is turned into an id of the running program, so nothing after this point
        // depends on the ids the writer used.
        for (const auto& entry : texts)
            tags.emplace(GetShaderTagID(entry.first), GetShaderTagID(entry.second));
    }
}

template<class TF>
void SerializedShaderState::Transfer(TF& transfer)
{
    // Version 2 marks the layout with eight separate blend records; the old-version branch below
    // tests against it.
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    static const char* const kBlendNames[8] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
    for (int i = 0; i < 8; ++i)
        TransferRecord(transfer, rtBlend[i], kBlendNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // A bool takes less than the alignment unit, so the padding after it is part of the layout, as
    // it is after lighting at the end.
    transfer.Align();
    if constexpr (kIsSafeReader<TF>)
    {
        // Before version 2 one blend state was stored directly in the state.
        if (transfer.IsOldVersion(1))
        {
            // The old single blend state becomes the one of target 0. Records 1 to 7 keep what
            // they held before, and clearing rtSeparateBlend states that there are no separate
            // settings per target.
            TransferBlendValues(transfer, rtBlend[0]);
            rtSeparateBlend = false;
        }
    }
    TransferRecord(transfer, zClip, "zClip");
    TransferRecord(transfer, zTest, "zTest");
    TransferRecord(transfer, zWrite, "zWrite");
    TransferRecord(transfer, culling, "culling");
    TransferRecord(transfer, offsetFactor, "offsetFactor");
    TransferRecord(transfer, offsetUnits, "offsetUnits");
    TransferRecord(transfer, alphaToMask, "alphaToMask");
    TransferRecord(transfer, stencilOp, "stencilOp");
    TransferRecord(transfer, stencilOpFront, "stencilOpFront");
    TransferRecord(transfer, stencilOpBack, "stencilOpBack");
    TransferRecord(transfer, stencilReadMask, "stencilReadMask");
    TransferRecord(transfer, stencilWriteMask, "stencilWriteMask");
    TransferRecord(transfer, stencilRef, "stencilRef");
    TransferRecord(transfer, fogStart, "fogStart");
    TransferRecord(transfer, fogEnd, "fogEnd");
    TransferRecord(transfer, fogDensity, "fogDensity");
    TransferRecord(transfer, fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    TransferRecord(transfer, m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template<class TF>
void ShaderBindChannel::Transfer(TF& transfer)
{
    TransferSInt8(transfer, source, "source");
    TransferSInt8(transfer, target, "target");
}

// Keeps at most one pair per target as long as pairs are added through here, which is why the
// search can stop at the first hit. The source map only gains bits: Bind(0, 3) followed by Bind(4,
// 3) leaves the single pair 4 to 3, but m_SourceMap is 0x11, with the bits of both sources.
void ParserBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& c : m_Channels)
            if (c.target == target)
            {
                c.source = source;
                replaced = true;
                break;
            }
        if (!replaced)
            m_Channels.push_back(ShaderBindChannel{source, target});
    }
    // Sources come from stored data: a negative one has no bit to set.
    if (source >= 0)
        m_SourceMap |= int32_t(1u << (source % 32));
}

// Computed from the pairs rather than from m_SourceMap, so a source that was replaced no longer
// counts. After Bind(0, 3) and Bind(4, 3) the result is 0x10. Sources outside 0 to 31 are skipped
// because they have no bit in the mask.
uint32_t ParserBindChannels::GetBoundSourceMask() const
{
    uint32_t mask = 0;
    for (const ShaderBindChannel& c : m_Channels)
        if (c.target != -1 && c.source >= 0 && c.source < 32)
            mask |= 1u << c.source;
    return mask;
}

// Old source 7 becomes 2, and the sources from 2 up make room by moving up one; 0 and 1 stay.
// Targets have their own renumbering. Run it once per set of bindings: a second call would shift
// the already converted numbers again.
void ParserBindChannels::ConvertFromOldChannelLayout()
{
    const uint32_t old = static_cast<uint32_t>(m_SourceMap);
    // Applies the source renumbering to the bits. The first term keeps bits 0 and 1, the second
    // moves the others up by one, and the third brings bit 7 down to bit 2. The mask 0x107 drops
    // the shifted copies of bits 0, 1 and 7, which the other terms handle. For 0x85 the terms are
    // 0x1, 0x8 and 0x4, giving 0xD: sources 0, 2 and 7 became 0, 3 and 2.
    m_SourceMap = static_cast<int32_t>((old & 0x3u) | ((old << 1) & ~0x107u) | ((old >> 5) & 0x4u));
    for (ShaderBindChannel& c : m_Channels)
    {
        // Source 7 has to be tested before the general case, which would otherwise turn it into 8.
        if (c.source == 7)
            c.source = 2;
        else if (c.source >= 2)
            ++c.source;
        // Here 2 becomes 1, 1 becomes 3, and 3 and above move up one. The else chain makes sure
        // that a target changed by one branch is not changed again by the next. Target 0 and the
        // unbound -1 stay.
        if (c.target == 2)
            c.target = 1;
        else if (c.target == 1)
            c.target = 3;
        else if (c.target >= 3)
            ++c.target;
    }
}

template<class TF>
void ParserBindChannels::Transfer(TF& transfer)
{
    // Both the vector's "Array" node and the field carry the alignment.
    TransferAlignedVector(transfer, m_Channels, "m_Channels");
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

// The name itself is not stored, only its index, so m_Name stays as it was until the pass resolves
// its indices. The other named parameter records work the same way. The closing Align pads after
// the small fields.
template<class TF>
void VectorParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

template<class TF>
void MatrixParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template<class TF>
void TextureParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    TransferSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TF>
void BufferBinding::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template<class TF>
void StructParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    TransferAlignedVector(transfer, m_VectorMembers, "m_VectorMembers");
    TransferAlignedVector(transfer, m_MatrixMembers, "m_MatrixMembers");
}

template<class TF>
void ConstantBuffer::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    TransferAlignedVector(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAlignedVector(transfer, m_VectorParams, "m_VectorParams");
    TransferAlignedVector(transfer, m_StructParams, "m_StructParams");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TF>
void UAVParameter::Transfer(TF& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template<class TF>
void SamplerParameter::Transfer(TF& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

// Reserves room for short lists so that the first appends do not reallocate. The lists are still
// empty, and the numbers are no limits.
SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

template<class TF>
void SerializedSubProgram::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    TransferRecord(transfer, m_Channels, "m_Channels");
    TransferAlignedVector(transfer, m_KeywordIndices, "m_KeywordIndices");
    TransferSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    TransferAlignedVector(transfer, m_VectorParams, "m_VectorParams");
    TransferAlignedVector(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAlignedVector(transfer, m_TextureParams, "m_TextureParams");
    TransferAlignedVector(transfer, m_BufferParams, "m_BufferParams");
    TransferAlignedVector(transfer, m_ConstantBuffers, "m_ConstantBuffers");
    TransferAlignedVector(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings");
    TransferAlignedVector(transfer, m_UAVParams, "m_UAVParams");
    TransferAlignedVector(transfer, m_Samplers, "m_Samplers");
    // The bit is cleared in a local copy, so writing leaves the record in memory unchanged: 0x1A3
    // is stored as 0x0A3 while the member keeps 0x1A3.
    if constexpr (TF::IsWriting())
    {
        // Bit 8 is a run-time mark and never stored.
        int32_t stored = m_ShaderRequirements & ~0x100;
        transfer.Transfer(stored, "m_ShaderRequirements");
    }
    else
        transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
}

template<class TF>
void SerializedProgram::Transfer(TF& transfer)
{
    TransferAlignedVector(transfer, m_SubPrograms, "m_SubPrograms");
}

// Numbers names from 0 in order of first use, so "A", "B", "A" become 0, 1, 0. Only slots marked
// in m_ProgramMask are visited; variants in other slots keep the indices they had, so the mask
// must be set before this runs.
bool SerializedPass::BuildNameIndices()
{
    m_NameIndices.clear();
    bool overflow = false;
    auto indexOf = [&](const core::string& name) -> int32_t {
        auto it = m_NameIndices.find(name);
        if (it != m_NameIndices.end())
            return it->second;
        const int32_t index = static_cast<int32_t>(m_NameIndices.size());
        // Tested before the insert: the table may reach 65535 entries, and the next new name sets
        // the flag. Numbering still runs to the end, but larger indices may then be cut by the
        // 16-bit cast for keywords, so the result must not be used after false is returned.
        if (m_NameIndices.size() >= kMaxPassNameIndices)
            overflow = true;
        m_NameIndices.emplace(name, index);
        return index;
    };
    ForEachSubProgram(*this, true, [&](SerializedSubProgram& sub) {
        ForEachNamedRecord(sub, [&](core::string& name, int32_t& nameIndex) { nameIndex = indexOf(name); });
        std::vector<core::string> keywords;
        // Keywords share the table with the parameter names, so a keyword spelled like a parameter
        // gets the same number. The old index list is replaced, not extended.
        sub.m_KeywordSet.GetSortedNames(keywords);
        sub.m_KeywordIndices.clear();
        for (const core::string& keyword : keywords)
            sub.m_KeywordIndices.push_back(static_cast<uint16_t>(indexOf(keyword)));
    });
    return !overflow;
}

void SerializedPass::ResolveNameIndices()
{
    // Reverses the table. The values point at the keys inside m_NameIndices, so that map must not
    // change while this one is in use. If stored data gives two names the same number, emplace
    // keeps the first in the map's order.
    std::unordered_map<int32_t, const core::string*> names;
    names.reserve(m_NameIndices.size());
    for (const auto& entry : m_NameIndices)
        if (entry.second != -1)
            names.emplace(entry.second, &entry.first);
    ForEachSubProgram(*this, true, [&](SerializedSubProgram& sub) {
        ForEachNamedRecord(sub, [&](core::string& name, int32_t& nameIndex) {
            if (nameIndex == -1)
                return;
            // An index without an entry leaves the record's name as it was; it is not an error.
            auto it = names.find(nameIndex);
            if (it != names.end())
                name = *it->second;
        });
        // Enable only adds, so without the reset, keywords from an earlier state would survive.
        // Indices missing from the table and keywords outside 0 to kMaxShaderKeywords - 1 are
        // skipped, which leaves a smaller set.
        sub.m_KeywordSet.Reset();
        for (uint16_t index : sub.m_KeywordIndices)
        {
            auto it = names.find(index);
            if (it == names.end())
                continue;
            const ShaderKeyword keyword = CreateShaderKeyword(it->second->c_str());
            if (keyword >= 0 && keyword < kMaxShaderKeywords)
                sub.m_KeywordSet.Enable(keyword);
        }
    });
}

template<class TF>
void SerializedPass::Transfer(TF& transfer)
{
    if constexpr (TF::IsWriting())
    {
        // Has to come before the first field, because the table is stored first and the records
        // written later carry the indices set here.
        if (!BuildNameIndices())
        {
            ErrorStringMsg("Shader pass '%s' uses more than %zu names; an empty pass is written instead", m_Name.c_str(), kMaxPassNameIndices);
            // Writing an empty pass keeps the number of passes, so later ones keep their
            // positions. The nested call goes one level deep only: the empty pass has a mask of 0,
            // adds no names, and so cannot overflow.
            SerializedPass empty;
            empty.Transfer(transfer);
            return;
        }
    }
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    TransferRecord(transfer, m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    static const char* const kStageNames[kProgramSlotCount] = {nullptr, "progVertex", "progFragment", "progGeometry", "progHull", "progDomain"};
    // Starts at 1 because slot 0 has no stored field. The slots are transferred whatever the mask
    // says.
    for (int slot = 1; slot < kProgramSlotCount; ++slot)
        TransferRecord(transfer, m_Programs[slot], kStageNames[slot]);
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Transfer(m_HasProceduralInstancingVariant, "m_HasProceduralInstancingVariant");
    if constexpr (kIsSafeReader<TF>)
    {
        // Data written before that flag numbered the vertex channels differently.
        if (!transfer.DidReadLastProperty())
        {
            ForEachSubProgram(*this, false, [](SerializedSubProgram& sub) {
                sub.m_Channels.ConvertFromOldChannelLayout();
                sub.m_UsesLegacyChannels = true;
            });
        }
    }
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    TransferRecord(transfer, m_Tags, "m_Tags");
    if constexpr (TF::IsReading())
    {
        // Checked after the last field, so the bytes of the refused pass are consumed and the next
        // record starts at the right place. The pass stays in its list as a default one. The limit
        // matches the writer's: 65535 names are accepted, 65536 are not.
        if (m_NameIndices.size() > kMaxPassNameIndices)
        {
            // Its keyword indices could not address the whole table.
            ErrorStringMsg("Shader pass '%s' uses more than %zu names and is dropped", m_Name.c_str(), kMaxPassNameIndices);
            *this = SerializedPass();
            return;
        }
        ResolveNameIndices();
    }
}

// Compares tag ids, not texts. The default applies only if the tag is absent; a tag with an
// unlisted value gives 13 whatever the default is.
int GetLightModeFromTags(int defaultMode, const SerializedTagMap& tags)
{
    auto it = tags.tags.find(kShaderTagLightMode);
    if (it == tags.tags.end())
        return defaultMode;
    for (int i = 0; i < kPassTypeCount; ++i)
        if (PassTypeTagIDs[i] == it->second)
            return i;
    return 13;
}

template<class TF>
void SerializedTextureProperty::Transfer(TF& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template<class TF>
void SerializedProperty::Transfer(TF& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    TransferAlignedVector(transfer, m_Attributes, "m_Attributes");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // The four floats are stored as separate fields whose names contain the brackets, not as an
    // array, so these exact strings are part of the format.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    TransferRecord(transfer, m_DefTexture, "m_DefTexture");
}

template<class TF>
void SerializedProperties::Transfer(TF& transfer)
{
    TransferAlignedVector(transfer, m_Props, "m_Props");
}

template<class TF>
void SerializedSubShader::Transfer(TF& transfer)
{
    // Reading the passes also resolves their names, since each pass does that at the end of its
    // own Transfer.
    TransferAlignedVector(transfer, m_Passes, "m_Passes");
    TransferRecord(transfer, m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template<class TF>
void SerializedShaderDependency::Transfer(TF& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template<class TF>
void SerializedShader::Transfer(TF& transfer)
{
    TransferRecord(transfer, m_PropInfo, "m_PropInfo");
    TransferAlignedVector(transfer, m_SubShaders, "m_SubShaders");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    TransferAlignedVector(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    transfer.Align();
}

// The Transfer bodies are templates defined in a source file, so other source files can link to
// them only if they are instantiated here. A new record type needs its own line.
ZERUZ_INSTANTIATE_TRANSFER(SerializedShaderFloatValue)
ZERUZ_INSTANTIATE_TRANSFER(SerializedShaderVectorValue)
ZERUZ_INSTANTIATE_TRANSFER(SerializedShaderRTBlendState)
ZERUZ_INSTANTIATE_TRANSFER(SerializedStencilOp)
ZERUZ_INSTANTIATE_TRANSFER(SerializedTagMap)
ZERUZ_INSTANTIATE_TRANSFER(SerializedShaderState)
ZERUZ_INSTANTIATE_TRANSFER(ShaderBindChannel)
ZERUZ_INSTANTIATE_TRANSFER(ParserBindChannels)
ZERUZ_INSTANTIATE_TRANSFER(VectorParameter)
ZERUZ_INSTANTIATE_TRANSFER(MatrixParameter)
ZERUZ_INSTANTIATE_TRANSFER(TextureParameter)
ZERUZ_INSTANTIATE_TRANSFER(BufferBinding)
ZERUZ_INSTANTIATE_TRANSFER(StructParameter)
ZERUZ_INSTANTIATE_TRANSFER(ConstantBuffer)
ZERUZ_INSTANTIATE_TRANSFER(UAVParameter)
ZERUZ_INSTANTIATE_TRANSFER(SamplerParameter)
ZERUZ_INSTANTIATE_TRANSFER(SerializedSubProgram)
ZERUZ_INSTANTIATE_TRANSFER(SerializedProgram)
ZERUZ_INSTANTIATE_TRANSFER(SerializedPass)
ZERUZ_INSTANTIATE_TRANSFER(SerializedTextureProperty)
ZERUZ_INSTANTIATE_TRANSFER(SerializedProperty)
ZERUZ_INSTANTIATE_TRANSFER(SerializedProperties)
ZERUZ_INSTANTIATE_TRANSFER(SerializedSubShader)
ZERUZ_INSTANTIATE_TRANSFER(SerializedShaderDependency)
ZERUZ_INSTANTIATE_TRANSFER(SerializedShader)
