// Helpers of the serialization tests: plain structs through the transfer
// kinds, tree dumps, and an independent walk of streamed bytes by a tree.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace serializetest
{
template<class T>
std::vector<uint8_t> WriteStruct(T& value, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    value.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<class T>
void GenerateStructTree(T& value, TypeTree& tree, const char* typeName, uint32_t flags = 0)
{
    TypeTreeGenerator generator(tree, flags, &value, sizeof(T));
    generator.BeginTransfer("Base", typeName, &value, 0);
    value.Transfer(generator);
    generator.EndTransfer();
}

// Answers the position the reader ended at (its cursor, or -1 out of bounds).
template<class T>
bool SafeReadStruct(T& value, const TypeTree& tree, const std::vector<uint8_t>& bytes, const char* typeName, uint32_t flags = 0,
    const SerializedFieldRenameTable* renames = nullptr)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(flags);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    reader.SetRenameTable(renames);
    if (reader.BeginTransfer("Base", typeName, nullptr, true) != 0)
    {
        value.Transfer(reader);
        reader.EndTransfer();
    }
    return !reader.GetCachedReader().IsOutOfBounds();
}

// "level name:type size flags" per node.
inline std::vector<std::string> DumpTree(const TypeTree& tree)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode* n = it.GetNode();
        char line[256];
        snprintf(line, sizeof(line), "%d %s:%s %d 0x%x%s v%d", n->m_Level, it.Name(), it.TypeName(), n->m_ByteSize, n->m_MetaFlag,
            n->m_IsArray ? " array" : "", n->m_Version);
        out.push_back(line);
    }
    return out;
}

// Walks little-endian streamed bytes by a tree, written here apart from the
// engine's skip rule: the end position, or SIZE_MAX when a fixed node's size
// disagrees with what its children consume.
inline size_t WalkBytes(const TypeTreeIterator& node, const std::vector<uint8_t>& bytes, size_t at)
{
    const TypeTreeNode* n = node.GetNode();
    const size_t begin = at;
    if (n->m_IsArray)
    {
        int32_t count = 0;
        if (at + 4 > bytes.size())
            return SIZE_MAX;
        std::memcpy(&count, bytes.data() + at, 4);
        at += 4;
        TypeTreeIterator element = node.FirstChild().NextSibling();
        for (int32_t i = 0; i < count && at != SIZE_MAX; ++i)
            at = WalkBytes(element, bytes, at);
    }
    else if (!node.FirstChild())
        at += static_cast<size_t>(n->m_ByteSize);
    else
        for (TypeTreeIterator c = node.FirstChild(); c && at != SIZE_MAX; c = c.NextSibling())
            at = WalkBytes(c, bytes, at);
    if (at == SIZE_MAX)
        return at;
    if (n->m_ByteSize != -1 && !(n->m_MetaFlag & 0x8000) && at - begin != static_cast<size_t>(n->m_ByteSize))
        return SIZE_MAX;
    if (n->m_MetaFlag & 0x4000)
        at = (at + 3) & ~size_t(3);
    return at;
}
} // namespace serializetest
