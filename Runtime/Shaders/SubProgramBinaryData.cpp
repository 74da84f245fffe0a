// The table appends of a sub-program and the reader of binary sub-program
// data, the per-variant block inside a shader's program blob.  Blocks come
// from stored files: every word, string and code length is checked against
// the bytes left before it is used.
#include <cstring>
#include <memory>

#include "Runtime/Shaders/SerializedShader.h"

namespace
{
// Appends a default entry with its name set and its name index at -1. The reference is valid only
// until the same list grows again, so callers fill the fields at once.
template<class T>
T& AppendNamed(std::vector<T>& list, const core::string& name)
{
    list.emplace_back();
    list.back().m_Name = name;
    list.back().m_NameIndex = -1;
    return list.back();
}

// Cursor over one block, kept between start and end. A failed read may already have moved it
// (String consumes the length word first), so the caller must give up the block instead of
// retrying.
class BlockReader
{
public:
    BlockReader(const uint8_t* start, const uint8_t* end) : m_Start(start), m_At(start), m_End(end) {}
    size_t Left() const { return m_At < m_End ? static_cast<size_t>(m_End - m_At) : 0; }
    size_t Offset() const { return static_cast<size_t>(m_At - m_Start); }
    bool Word(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        // Copied bytewise because the cursor need not be aligned for a 32-bit read.
        std::memcpy(&value, m_At, 4);
        m_At += 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        uint32_t word = 0;
        if (!Word(word))
            return false;
        value = static_cast<int32_t>(word);
        return true;
    }
    // Reads a length word, the characters, and padding to a multiple of 4: length 5 takes 5
    // characters and moves the cursor by 8. Unlike in Bytes, the padding must lie within the
    // block. Added in 32 bits, a length of 0xFFFFFFFD plus 3 would become 0 and pass the check.
    bool String(core::string& text)
    {
        uint32_t length = 0;
        if (!Word(length))
            return false;
        // The padded length in 64 bits: a length near 2^32 must not wrap.
        const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        if (padded > Left())
            return false;
        text.assign(reinterpret_cast<const char*>(m_At), length);
        m_At += padded;
        return true;
    }
    // Only the bytes themselves must fit. With 6 bytes left, length 5 succeeds and the cursor
    // stops at the end, although the padded size is 8.
    bool Bytes(uint32_t length, std::vector<uint8_t>& out)
    {
        if (length > Left())
            return false;
        out.assign(m_At, m_At + length);
        const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        // Padding carried past the end leaves nothing to read.
        m_At = padded >= Left() ? m_End : m_At + padded;
        return true;
    }

private:
    const uint8_t* m_Start;
    const uint8_t* m_At;
    const uint8_t* m_End;
};

// Reads a name and six integers in the order AddValue expects. On failure the outputs may be
// partly overwritten.
bool ReadValueRecord(BlockReader& reader, core::string& name, int32_t v[6])
{
    if (!reader.String(name))
        return false;
    for (int i = 0; i < 6; ++i)
        if (!reader.Int(v[i]))
            return false;
    return true;
}

// v: type, rows, columns, isMatrix, arraySize, index.
void AddValue(SerializedSubProgram& sub, const core::string& name, const int32_t v[6])
{
    // A vector takes its dimension from the columns, v[2], and a matrix its row count from the
    // rows, v[1]. For example {0, 4, 4, 1, 0, 64} adds a matrix of type 0 with 4 rows at index 64.
    if (v[3] == 0)
        sub.AddVectorParam(name, v[5], v[4], v[0], v[2]);
    else
        sub.AddMatrixParam(name, v[5], v[4], v[0], v[1]);
}
} // namespace

// The new buffer becomes the target of the vector, matrix and struct appends that follow, so it
// must be added before its contents.
void SerializedSubProgram::AddConstantBuffer(const core::string& name, int32_t size)
{
    AppendNamed(m_ConstantBuffers, name).m_Size = size;
}

namespace
{
// Splits at the first dot and looks for the struct in the last constant buffer only:
// "Light.color.x" seeks struct "Light" and yields member "color.x". On null, memberName is
// untouched and the caller keeps the full dotted name. The pointer lasts until that buffer's
// struct list grows.
StructParameter* FindStructOfDottedName(SerializedSubProgram& sub, const core::string& name, core::string& memberName)
{
    if (sub.m_ConstantBuffers.empty())
        return nullptr;
    const size_t dot = name.find('.');
    if (dot == core::string::npos)
        return nullptr;
    const core::string structName = name.substr(0, dot);
    for (StructParameter& s : sub.m_ConstantBuffers.back().m_StructParams)
        if (s.m_Name == structName)
        {
            memberName = name.substr(dot + 1);
            return &s;
        }
    return nullptr;
}
} // namespace

// Picks the narrowest home available: the struct named before the dot, else the last constant
// buffer, else the sub-program's own list. The prefix is dropped from the name only in the struct
// case.
void SerializedSubProgram::AddVectorParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dim)
{
    core::string memberName;
    StructParameter* owner = FindStructOfDottedName(*this, name, memberName);
    std::vector<VectorParameter>& list = owner != nullptr ? owner->m_VectorMembers
        : !m_ConstantBuffers.empty()                      ? m_ConstantBuffers.back().m_VectorParams
                                                          : m_VectorParams;
    VectorParameter& p = AppendNamed(list, owner != nullptr ? memberName : name);
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_Dim = static_cast<int8_t>(dim);
}

// Chooses its list in the same way as AddVectorParam, using the matrix lists.
void SerializedSubProgram::AddMatrixParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    core::string memberName;
    StructParameter* owner = FindStructOfDottedName(*this, name, memberName);
    std::vector<MatrixParameter>& list = owner != nullptr ? owner->m_MatrixMembers
        : !m_ConstantBuffers.empty()                      ? m_ConstantBuffers.back().m_MatrixParams
                                                          : m_MatrixParams;
    MatrixParameter& p = AppendNamed(list, owner != nullptr ? memberName : name);
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_RowCount = static_cast<int8_t>(rowCount);
}

// Structs exist only inside a constant buffer; without one the call adds nothing, and members
// added afterwards keep their dotted names in the sub-program's own lists.
void SerializedSubProgram::AddStructParam(const core::string& name, int32_t index, int32_t arraySize, int32_t structSize)
{
    if (m_ConstantBuffers.empty())
        return;
    StructParameter& s = AppendNamed(m_ConstantBuffers.back().m_StructParams, name);
    s.m_Index = index;
    s.m_ArraySize = arraySize;
    s.m_StructSize = structSize;
}

void SerializedSubProgram::AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dim)
{
    TextureParameter& t = AppendNamed(m_TextureParams, name);
    t.m_Index = index;
    t.m_SamplerIndex = samplerIndex;
    t.m_MultiSampled = multiSampled;
    t.m_Dim = dim;
}

void SerializedSubProgram::AddBufferParam(const core::string& name, int32_t index)
{
    AppendNamed(m_BufferParams, name).m_Index = index;
}

void SerializedSubProgram::AddConstantBufferBinding(const core::string& name, int32_t index)
{
    AppendNamed(m_ConstantBufferBindings, name).m_Index = index;
}

void SerializedSubProgram::AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex)
{
    UAVParameter& u = AppendNamed(m_UAVParams, name);
    u.m_Index = index;
    u.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddSamplerParam(uint32_t sampler, int32_t bindPoint)
{
    m_Samplers.push_back(SamplerParameter{sampler, bindPoint});
}

// Reads just the first two words, version and type, without parsing the block. Returns 0 for a
// range under 8 bytes or a version below the minimum, the same limit
// CreateSubProgramFromBinaryData applies.
int32_t PeekBinaryProgramType(const uint8_t* start, const uint8_t* end)
{
    if (start == nullptr || end < start || end - start < 8)
        return 0;
    uint32_t version = 0;
    int32_t type = 0;
    std::memcpy(&version, start, 4);
    std::memcpy(&type, start + 4, 4);
    return version < kMinBinarySubProgramVersion ? 0 : type;
}

// Parses the block strictly in stored order, since no section can be located without reading those
// before it. The caller owns the result. Any short read returns null, frees the partly built
// sub-program and leaves codeOffset unwritten.
SerializedSubProgram* CreateSubProgramFromBinaryData(const uint8_t* start, const uint8_t* end, size_t& codeOffset)
{
    if (start == nullptr || end < start)
        return nullptr;
    BlockReader reader(start, end);
    std::unique_ptr<SerializedSubProgram> sub(new SerializedSubProgram());
    uint32_t version = 0, skipped = 0, count = 0;
    if (!reader.Word(version) || version < kMinBinarySubProgramVersion || !reader.Int(sub->m_GpuProgramType))
        return nullptr;
    // These four words are not kept, but they must be present and consumed to reach the keyword
    // count.
    for (int i = 0; i < 4; ++i)
        if (!reader.Word(skipped))
            return nullptr;

    // Keywords.  Counts are not trusted for reservations: each item is read
    // (and checked) before the next.
    if (!reader.Word(count))
        return nullptr;
    core::string text;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!reader.String(text))
            return nullptr;
        // A keyword whose id falls outside the set's range is left out; the block is still
        // accepted.
        const ShaderKeyword keyword = CreateShaderKeyword(text.c_str());
        if (keyword >= 0 && keyword < kMaxShaderKeywords)
            sub->m_KeywordSet.Enable(keyword);
    }

    uint32_t codeLength = 0;
    if (!reader.Word(codeLength))
        return nullptr;
    // Taken after the length word and before the code is consumed, so it is the offset of the
    // first code byte from start.
    const size_t codeStart = reader.Offset();
    if (!reader.Bytes(codeLength, sub->m_Code))
        return nullptr;

    int32_t sourceMap = 0;
    if (!reader.Int(sourceMap) || !reader.Word(count))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t source = 0, target = 0;
        if (!reader.Int(source) || !reader.Int(target))
            return nullptr;
        sub->m_Channels.Bind(source, target);
    }
    // The stored map is read ahead of the bindings but merged after them, with OR, so bits already
    // set in the map stay set.
    sub->m_Channels.m_SourceMap |= sourceMap;

    uint32_t groups = 0;
    if (!reader.Word(groups))
        return nullptr;
    // Group 0 holds the values outside any constant buffer: its name and size are read but not
    // used, and as no buffer exists yet its values land in the sub-program's own lists. With 3
    // groups, two buffers are created.
    for (uint32_t g = 0; g < groups; ++g)
    {
        int32_t size = 0;
        if (!reader.String(text) || !reader.Int(size))
            return nullptr;
        if (g > 0)
            sub->AddConstantBuffer(text, size);
        uint32_t values = 0;
        if (!reader.Word(values))
            return nullptr;
        int32_t v[6];
        for (uint32_t i = 0; i < values; ++i)
        {
            if (!ReadValueRecord(reader, text, v))
                return nullptr;
            AddValue(*sub, text, v);
        }
        // The struct section exists only in versions above this one. Looking for it in an older
        // block would take the next group's bytes for a struct count.
        if (version > 201703279)
        {
            uint32_t structs = 0;
            if (!reader.Word(structs))
                return nullptr;
            for (uint32_t s = 0; s < structs; ++s)
            {
                core::string structName;
                int32_t index = 0, arraySize = 0, structSize = 0;
                uint32_t members = 0;
                if (!reader.String(structName) || !reader.Int(index) || !reader.Int(arraySize) || !reader.Int(structSize))
                    return nullptr;
                // Added before its members are read, because AddValue finds the owner by looking
                // up the struct's name.
                sub->AddStructParam(structName, index, arraySize, structSize);
                if (!reader.Word(members))
                    return nullptr;
                for (uint32_t m = 0; m < members; ++m)
                {
                    if (!ReadValueRecord(reader, text, v))
                        return nullptr;
                    // The joined name is split again by FindStructOfDottedName, which routes the
                    // member into the struct just added.
                    AddValue(*sub, structName + "." + text, v);
                }
            }
        }
    }

    uint32_t bindings = 0;
    if (!reader.Word(bindings))
        return nullptr;
    for (uint32_t b = 0; b < bindings; ++b)
    {
        int32_t kind = 0, index = 0, extra = 0;
        // Each binding carries a name and three integers whatever its kind; how extra is used
        // depends on the kind.
        if (!reader.String(text) || !reader.Int(kind) || !reader.Int(index) || !reader.Int(extra))
            return nullptr;
        switch (kind)
        {
            case 0:
            {
                uint32_t flags = 0;
                // The additional word follows texture bindings only, and only in versions above
                // this one; it has to be consumed to keep the next record in step.
                if (version > 201708219 && !reader.Word(flags))
                    return nullptr;
                int32_t samplerIndex, dim;
                bool multiSampled;
                if (version > 201802149)
                {
                    // Here extra is the sampler index alone, and the flags word packs the rest:
                    // flags 5 gives multi-sampled from bit 0 and dimension 2 from the seven bits
                    // above it.
                    samplerIndex = extra;
                    dim = static_cast<int32_t>((flags >> 1) & 0x7F);
                    multiSampled = (flags & 1) != 0;
                }
                else
                {
                    // Older versions pack both values into extra: 0x0302 means sampler 3 and
                    // dimension 2, while 0xFFFFFF02 means sampler -1 and dimension 2. The unsigned
                    // cast makes the shift fill with zeros, so the comparison with 0xFFFFFF works.
                    const uint32_t high = static_cast<uint32_t>(extra) >> 8;
                    samplerIndex = high == 0xFFFFFFu ? -1 : static_cast<int32_t>(high);
                    dim = extra & 0xFF;
                    // Versions between the two limits have the flags word, but any non-zero value
                    // in it means multi-sampled.
                    multiSampled = version > 201708219 && flags != 0;
                }
                sub->AddTextureParam(text, index, samplerIndex, multiSampled, dim);
                break;
            }
            case 1: sub->AddConstantBufferBinding(text, index); break;
            case 2: sub->AddBufferParam(text, index); break;
            case 3: sub->AddUAVParam(text, index, extra); break;
            // For samplers extra is the sampler value and index its bind point; the name is not
            // stored.
            case 4: sub->AddSamplerParam(static_cast<uint32_t>(extra), index); break;
            // The record has already been consumed, so an unknown kind is skipped and the next
            // binding still reads correctly.
            default: break;
        }
    }
    // Written only once the whole block has parsed.
    codeOffset = codeStart;
    return sub.release();
}
