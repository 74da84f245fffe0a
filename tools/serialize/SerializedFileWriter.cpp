/*
 * Builds the complete image of a serialized file in memory from a description. Metadata and object
 * data are first collected in two separate buffers, because the object table needs the position of
 * each object and the header needs the final sizes. The two are then joined behind a 20-byte
 * header, in an order that depends on the version. Version checks decide field by field what is
 * written, so the sequence of writes is the format itself. Type trees play two parts: they are
 * stored in the metadata, and they steer the byte swap of object data for big-endian files.
 */
#include "tools/serialize/SerializedFileWriter.h"

#include <cstring>
#include <stdexcept>

#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
struct Out
{
    // A reference to the caller's vector, so bytes pushed directly onto that vector fall in order
    // between values written through Put.
    std::vector<uint8_t>& bytes;
    bool swap;
    size_t base = 0;  // alignment is counted from here

    // Appends exactly sizeof(T) bytes, so the template argument fixes the stored width:
    // Put<int32_t> on a one-byte field stores four bytes. The value is a copy, and swapping it
    // leaves the caller's variable alone.
    template<class T>
    void Put(T value)
    {
        if (swap)
            SwapEndianBytes(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Str(const std::string& s) { bytes.insert(bytes.end(), s.c_str(), s.c_str() + s.size() + 1); }
    // Pads with zeros to a multiple of 4 counted from base: 5 bytes become 8, and 8 stay 8.
    void Align4()
    {
        while ((bytes.size() - base) % 4 != 0)
            bytes.push_back(0);
    }
    // The hash goes out as four 32-bit words, each swapped on its own, and not as a plain run of
    // 16 bytes.
    void Hash(const Hash128& h)
    {
        for (int i = 0; i < 4; ++i)
        {
            uint32_t word;
            std::memcpy(&word, h.bytes + 4 * i, 4);
            Put(word);
        }
    }
};

// Overwrites four bytes that must already exist. The header fields go through here and stay
// big-endian whatever order the rest of the file uses.
void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

// Writes a node before its children, with names inline and a child count from which the nesting
// can be rebuilt. After the two strings come 28 bytes in version 2, 16 in version 3, which drops
// index and meta flag, and 24 in the others.
void WriteRecursiveNode(const TypeTreeIterator& node, Out& out, int version)
{
    const TypeTreeNode* n = node.GetNode();
    out.Str(node.TypeName());
    out.Str(node.Name());
    out.Put<int32_t>(n->m_ByteSize);
    if (version == 2)
        out.Put<int32_t>(0);
    if (version != 3)
        out.Put<int32_t>(n->m_Index);
    out.Put<int32_t>(n->m_IsArray);
    out.Put<int32_t>(n->m_Version);
    if (version != 3)
        out.Put<uint32_t>(n->m_MetaFlag);
    out.Put<int32_t>(node.ChildCount());
    for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
        WriteRecursiveNode(c, out, version);
}

// Reverses the values under one node and returns the position just after it. Both buffers share
// the same positions; values are read from the untouched input, so a count is still in its
// original order when it is needed.
size_t SwapNode(const TypeTreeIterator& node, const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t at)
{
    const TypeTreeNode* n = node.GetNode();
    auto need = [&](size_t size) {
        if (at + size > in.size())
            throw std::runtime_error("object bytes end before their tree");
    };
    if (n->m_IsArray)
    {
        need(4);
        int32_t count;
        std::memcpy(&count, in.data() + at, 4);
        uint32_t swapped = __builtin_bswap32(static_cast<uint32_t>(count));
        std::memcpy(out.data() + at, &swapped, 4);
        at += 4;
        // The first child of an array node describes the count handled above; the second describes
        // one element and is walked again for each of them.
        TypeTreeIterator element = node.FirstChild().NextSibling();
        for (int32_t i = 0; i < count; ++i)
            at = SwapNode(element, in, out, at);
    }
    else if (!node.FirstChild())
    {
        const size_t size = static_cast<size_t>(n->m_ByteSize);
        need(size);
        // A node without children is one value: 01 02 03 04 becomes 04 03 02 01, and a single byte
        // stays as it is.
        for (size_t i = 0; i < size; ++i)
            out[at + i] = in[at + size - 1 - i];
        at += size;
    }
    else
    {
        for (TypeTreeIterator c = node.FirstChild(); c; c = c.NextSibling())
            at = SwapNode(c, in, out, at);
    }
    // Alignment counts from the start of the object. A count of 5 with five one-byte elements ends
    // at 9, and the next value is then looked for at 12.
    if (n->m_MetaFlag & 0x4000)
        at = (at + 3) & ~size_t(3);
    return at;
}
} // namespace

// Flat form: two counts, 24 bytes for each node, then the string buffer. Three nodes with 20 bytes
// of strings take 8 + 72 + 20 = 100 bytes. The strings are copied unswapped, since the nodes refer
// to them by byte offset.
void WriteTypeTreeBlob(const TypeTree& tree, std::vector<uint8_t>& bytes, bool bigEndian)
{
    Out out{bytes, bigEndian};
    out.Put<uint32_t>(static_cast<uint32_t>(tree.Nodes().size()));
    out.Put<uint32_t>(static_cast<uint32_t>(tree.StringBuffer().size()));
    for (const TypeTreeNode& n : tree.Nodes())
    {
        out.Put<uint16_t>(n.m_Version);
        bytes.push_back(n.m_Level);
        bytes.push_back(n.m_IsArray);
        out.Put<uint32_t>(n.m_TypeStrOffset);
        out.Put<uint32_t>(n.m_NameStrOffset);
        out.Put<int32_t>(n.m_ByteSize);
        out.Put<int32_t>(n.m_Index);
        out.Put<uint32_t>(n.m_MetaFlag);
    }
    bytes.insert(bytes.end(), tree.StringBuffer().begin(), tree.StringBuffer().end());
}

void WriteTypeTreeRecursive(const TypeTree& tree, std::vector<uint8_t>& bytes, int version, bool bigEndian)
{
    Out out{bytes, bigEndian};
    WriteRecursiveNode(tree.Root(), out, version);
}

std::vector<uint8_t> SwapObjectBytes(const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    // Starting from a copy keeps alignment padding, and whatever follows the end of the tree,
    // unchanged.
    std::vector<uint8_t> out(bytes);
    SwapNode(tree.Root(), bytes, out, 0);
    return out;
}

// Throws std::runtime_error when type trees are on and an entry has none, or when an object to be
// swapped is shorter than its tree demands.
std::vector<uint8_t> WriteSerializedFile(const SerializedFileDescription& file)
{
    const int v = file.version;
    const bool swap = file.bigEndian;
    std::vector<uint8_t> meta;
    Out out{meta, swap};
    if (v >= 7)
        out.Str(file.versionText);
    if (v >= 8)
        out.Put<int32_t>(file.buildTarget);
    if (v >= 13)
        meta.push_back(file.typeTrees ? 1 : 0);
    out.Put<int32_t>(static_cast<int32_t>(file.types.size()));
    for (const SerializedFileTypeDescription& t : file.types)
    {
        out.Put<int32_t>(t.classID);
        if (v >= 16)
            meta.push_back(t.typeFlag);
        if (v >= 17)
            out.Put<int16_t>(t.scriptTypeIndex);
        if (v >= 13)
        {
            // The script hash is present only for these entries, so its presence has to follow
            // from the fields written before it.
            if (t.classID == -1 || t.classID == 114 || (v >= 17 && t.scriptTypeIndex >= 0))
                out.Hash(t.scriptID);
            out.Hash(t.typeTreeHash);
        }
        if (file.typeTrees)
        {
            if (t.tree == nullptr)
                throw std::runtime_error("a type entry without its tree");
            // Version 11 falls back to the recursive form although version 10 uses the blob.
            if (v == 10 || v >= 12)
                WriteTypeTreeBlob(*t.tree, meta, swap);
            else
                WriteTypeTreeRecursive(*t.tree, meta, v, swap);
        }
    }
    if (v >= 7 && v <= 13)
        out.Put<int32_t>(0);

    // Object data: after the metadata from version 9 on, else after the
    // header; each object on an 8-byte boundary.
    std::vector<uint8_t> data;
    std::vector<uint32_t> starts;
    for (const SerializedFileObjectDescription& o : file.objects)
    {
        // The padding belongs to no object: after one of 13 bytes the next starts at 16, while the
        // table still says 13.
        while (data.size() % 8 != 0)
            data.push_back(0);
        starts.push_back(static_cast<uint32_t>(data.size()));
        // An object whose type index is out of range, or whose type has no tree, is copied as
        // given.
        const TypeTree* tree = o.typeIndex < file.types.size() ? file.types[o.typeIndex].tree : nullptr;
        if (swap && tree != nullptr)
        {
            const std::vector<uint8_t> swapped = SwapObjectBytes(*tree, o.bytes);
            data.insert(data.end(), swapped.begin(), swapped.end());
        }
        else
            data.insert(data.end(), o.bytes.begin(), o.bytes.end());
    }
    // Before version 9 the stored offsets count from the start of the file, so the header is
    // added: a start of 16 is stored as 36. Later versions count from the data offset in the
    // header.
    const uint32_t dataBase = v >= 9 ? 0 : 20;

    out.Put<int32_t>(static_cast<int32_t>(file.objects.size()));
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        const SerializedFileObjectDescription& o = file.objects[i];
        if (v >= 14)
        {
            out.Align4();
            out.Put<int64_t>(o.pathID);
        }
        else
            out.Put<int32_t>(static_cast<int32_t>(o.pathID));
        out.Put<uint32_t>(starts[i] + dataBase);
        out.Put<uint32_t>(static_cast<uint32_t>(o.bytes.size()));
        const int32_t classID = o.typeIndex < file.types.size() ? file.types[o.typeIndex].classID : -1;
        out.Put<uint32_t>(v >= 16 ? o.typeIndex : static_cast<uint32_t>(classID));
        if (v <= 15)
            out.Put<int16_t>(static_cast<int16_t>(classID));
        if (v <= 10)
            out.Put<int16_t>(0);
        if (v >= 11 && v <= 16)
            out.Put<int16_t>(o.scriptTypeIndex);
        if (v == 15 || v == 16)
            meta.push_back(o.typeFlag);
    }
    if (v >= 11)
    {
        out.Put<int32_t>(static_cast<int32_t>(file.scriptTypes.size()));
        for (const auto& s : file.scriptTypes)
        {
            out.Put<int32_t>(s.first);
            if (v >= 14)
            {
                out.Align4();
                out.Put<int64_t>(s.second);
            }
            else
                out.Put<int32_t>(static_cast<int32_t>(s.second));
        }
    }
    out.Put<int32_t>(static_cast<int32_t>(file.externals.size()));
    for (const SerializedFileExternalDescription& e : file.externals)
    {
        if (v >= 6)
            out.Str("");
        if (v >= 5)
        {
            for (uint32_t word : e.guid.data)
                out.Put<uint32_t>(word);
            out.Put<int32_t>(e.type);
        }
        out.Str(e.path);
    }
    if (v >= 5)
        out.Str(file.userInformation);

    // Room for the header, filled in at the very end when all sizes are known.
    std::vector<uint8_t> bytes(20, 0);
    uint32_t metadataSize, dataOffset = 0;
    if (v >= 9)
    {
        // The metadata's alignment counts from its start at offset 20.
        bytes.insert(bytes.end(), meta.begin(), meta.end());
        // With 100 bytes of metadata the data starts at 128 instead of 120. The padding is not
        // part of the metadata size.
        while (bytes.size() % 16 != 0)
            bytes.push_back(0);
        dataOffset = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
        metadataSize = static_cast<uint32_t>(meta.size());
        bytes[16] = swap ? 1 : 0;
    }
    else
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        // In the older layout the byte-order flag leads the metadata behind the object data and is
        // counted in its size, so file size minus metadata size gives its position.
        bytes.push_back(swap ? 1 : 0);
        bytes.insert(bytes.end(), meta.begin(), meta.end());
        metadataSize = static_cast<uint32_t>(meta.size() + 1);
    }
    PutBigEndian32(bytes, 0, metadataSize);
    PutBigEndian32(bytes, 4, static_cast<uint32_t>(bytes.size()));
    PutBigEndian32(bytes, 8, static_cast<uint32_t>(v));
    PutBigEndian32(bytes, 12, dataOffset);
    return bytes;
}
