/*
 * Serialises one sub-program into a flat run of 32-bit words, joins such pieces into a program
 * blob behind an offset table, and compresses the blobs of several platforms into one buffer. The
 * three public functions are successive stages: the bytes returned by one can serve as input
 * elements for the next. They share no state, and each builds and returns its own buffers. A
 * reader has no field tags to go by, so the order of the writes is the format itself.
 */
#include "tools/shaderpacker/SubProgramBinaryWriter.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>

namespace
{
// Append-only buffer whose size is a multiple of 4 after every call, because words add 4 bytes and
// Bytes pads its tail. Code that pushes to bytes directly must keep this.
class Writer
{
public:
    void Word(uint32_t w)
    {
        // The offset is taken before the resize and data() after it, since growing may move the
        // storage. The word is stored in the host's byte order.
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &w, 4);
    }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Bytes(const void* data, size_t size)
    {
        // The stored length excludes the padding, so a reader must round it up to step over the
        // data. Five bytes take 4 + 5 + 3 = 12 bytes.
        Word(static_cast<uint32_t>(size));
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const core::string& s) { Bytes(s.data(), s.size()); }
    // type, rows, columns, isMatrix, arraySize, index
    void Vector(const core::string& name, const VectorParameter& p)
    {
        String(name);
        Int(p.m_Type);
        // A vector is written as a single row with m_Dim columns, which lets it share the matrix
        // record's layout; the 0 after m_Dim marks it as not a matrix.
        Int(1);
        Int(p.m_Dim);
        Int(0);
        Int(p.m_ArraySize);
        Int(p.m_Index);
    }
    void Matrix(const core::string& name, const MatrixParameter& p)
    {
        String(name);
        Int(p.m_Type);
        Int(p.m_RowCount);
        // The column count is fixed at 4 and only the row count varies.
        Int(4);
        Int(1);
        Int(p.m_ArraySize);
        Int(p.m_Index);
    }
    std::vector<uint8_t> bytes;
};
} // namespace

std::vector<uint8_t> WriteSubProgramBinaryData(const SerializedSubProgram& sub, const std::vector<uint8_t>& code)
{
    Writer w;
    w.Word(kBinarySubProgramWriteVersion);
    w.Int(sub.m_GpuProgramType);
    // These zeros fill 16 bytes after the version and type, so the keyword count starts at byte
    // 24.
    for (int i = 0; i < 4; ++i)
        w.Word(0);
    std::vector<core::string> keywords;
    sub.m_KeywordSet.GetSortedNames(keywords);
    w.Word(static_cast<uint32_t>(keywords.size()));
    for (const core::string& k : keywords)
        w.String(k);
    w.Bytes(code.data(), code.size());
    w.Int(sub.m_Channels.m_SourceMap);
    w.Word(static_cast<uint32_t>(sub.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& c : sub.m_Channels.m_Channels)
    {
        w.Int(c.source);
        w.Int(c.target);
    }

    // The extra one counts the nameless group written next, so two constant buffers give a count
    // of 3.
    w.Word(static_cast<uint32_t>(1 + sub.m_ConstantBuffers.size()));
    w.String(core::string());
    w.Word(0);
    w.Word(static_cast<uint32_t>(sub.m_VectorParams.size() + sub.m_MatrixParams.size()));
    for (const VectorParameter& p : sub.m_VectorParams)
        w.Vector(p.m_Name, p);
    for (const MatrixParameter& p : sub.m_MatrixParams)
        w.Matrix(p.m_Name, p);
    // The leading group has no structs, but the count is still written because every group has the
    // same shape.
    w.Word(0);
    for (const ConstantBuffer& cb : sub.m_ConstantBuffers)
    {
        w.String(cb.m_Name);
        w.Int(cb.m_Size);
        // Vectors and matrices share one count and one list, told apart by each record's matrix
        // flag.
        w.Word(static_cast<uint32_t>(cb.m_VectorParams.size() + cb.m_MatrixParams.size()));
        for (const VectorParameter& p : cb.m_VectorParams)
            w.Vector(p.m_Name, p);
        for (const MatrixParameter& p : cb.m_MatrixParams)
            w.Matrix(p.m_Name, p);
        w.Word(static_cast<uint32_t>(cb.m_StructParams.size()));
        for (const StructParameter& s : cb.m_StructParams)
        {
            w.String(s.m_Name);
            w.Int(s.m_Index);
            w.Int(s.m_ArraySize);
            w.Int(s.m_StructSize);
            w.Word(static_cast<uint32_t>(s.m_VectorMembers.size() + s.m_MatrixMembers.size()));
            for (const VectorParameter& p : s.m_VectorMembers)
                w.Vector(p.m_Name, p);
            for (const MatrixParameter& p : s.m_MatrixMembers)
                w.Matrix(p.m_Name, p);
        }
    }

    // One total covers five lists, so it must change together with the loops below. Each record is
    // a name, a kind from 0 to 4, an index and one more word; textures alone add a further word.
    w.Word(static_cast<uint32_t>(sub.m_TextureParams.size() + sub.m_ConstantBufferBindings.size() + sub.m_BufferParams.size() +
        sub.m_UAVParams.size() + sub.m_Samplers.size()));
    for (const TextureParameter& t : sub.m_TextureParams)
    {
        w.String(t.m_Name);
        w.Int(0);
        w.Int(t.m_Index);
        w.Int(t.m_SamplerIndex);
        // Bit 0 is the multisample flag and bits 1 to 7 hold the dimension: dimension 2 with
        // multisampling gives (2 << 1) | 1 = 5.
        w.Word((static_cast<uint32_t>(t.m_Dim & 0x7F) << 1) | (t.m_MultiSampled ? 1u : 0u));
    }
    for (const BufferBinding& b : sub.m_ConstantBufferBindings)
    {
        w.String(b.m_Name);
        w.Int(1);
        w.Int(b.m_Index);
        w.Int(0);
    }
    for (const BufferBinding& b : sub.m_BufferParams)
    {
        w.String(b.m_Name);
        w.Int(2);
        w.Int(b.m_Index);
        w.Int(0);
    }
    for (const UAVParameter& u : sub.m_UAVParams)
    {
        w.String(u.m_Name);
        w.Int(3);
        w.Int(u.m_Index);
        w.Int(u.m_OriginalIndex);
    }
    for (const SamplerParameter& s : sub.m_Samplers)
    {
        w.String(core::string());
        w.Int(4);
        w.Int(s.bindPoint);
        w.Int(static_cast<int32_t>(s.sampler));
    }
    return w.bytes;
}

std::vector<uint8_t> WriteProgramBlob(const std::vector<std::vector<uint8_t>>& pieces)
{
    // Reserves the count and the table up front, so offsets can be measured from the blob's start
    // and filled in as pieces land. No pieces gives just a 4-byte zero count.
    std::vector<uint8_t> blob(4 + 8 * pieces.size());
    const uint32_t count = static_cast<uint32_t>(pieces.size());
    std::memcpy(blob.data(), &count, 4);
    for (size_t k = 0; k < pieces.size(); ++k)
    {
        // Padding goes before a piece, never after the last. For pieces of 5 and 8 bytes the table
        // ends at 20, the first piece spans 20 to 25, and the second starts at 28.
        while (blob.size() % 4 != 0)
            blob.push_back(0);
        const uint32_t offset = static_cast<uint32_t>(blob.size());
        const uint32_t length = static_cast<uint32_t>(pieces[k].size());
        std::memcpy(blob.data() + 4 + 8 * k, &offset, 4);
        std::memcpy(blob.data() + 8 + 8 * k, &length, 4);
        blob.insert(blob.end(), pieces[k].begin(), pieces[k].end());
    }
    return blob;
}

ShaderProgramBlobs PackProgramEntries(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& platformBlobs)
{
    ShaderProgramBlobs blobs;
    for (const auto& entry : platformBlobs)
    {
        const std::vector<uint8_t>& raw = entry.second;
        // The worst-case bound is allocated first, then cut to the size actually produced.
        std::vector<uint8_t> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(raw.size()))));
        const int size = LZ4_compress_HC(reinterpret_cast<const char*>(raw.data()), reinterpret_cast<char*>(packed.data()),
            static_cast<int>(raw.size()), static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
        packed.resize(size > 0 ? static_cast<size_t>(size) : 0);
        blobs.platforms.push_back(entry.first);
        // The offset is read before the block is appended. Blocks of 100 and 40 bytes get offsets
        // 0 and 100; entry i of each array describes the same platform.
        blobs.offsets.push_back(static_cast<uint32_t>(blobs.compressedBlob.size()));
        blobs.compressedLengths.push_back(static_cast<uint32_t>(packed.size()));
        // A raw LZ4 block does not record its unpacked size, so it has to be kept here.
        blobs.decompressedLengths.push_back(static_cast<uint32_t>(raw.size()));
        blobs.compressedBlob.insert(blobs.compressedBlob.end(), packed.begin(), packed.end());
    }
    return blobs;
}
