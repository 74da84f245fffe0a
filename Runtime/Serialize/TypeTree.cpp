/*
 * Describes the layout of a serialized object as a flat array of nodes in depth-first order, where
 * the level of each node alone tells parents, children and siblings apart. An iterator is a tree
 * pointer and an index, and finds relatives by scanning levels. Names are offsets into either the
 * shared common strings or the tree's own buffer, told apart by kCommonStringBit. Read accepts two
 * file layouts and ends both with Validate, which establishes the rules that the walks and the
 * string lookup depend on.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
TypeTreeNode NewNode(uint8_t level)
{
    TypeTreeNode n;
    n.m_Version = 1;
    n.m_Level = level;
    n.m_IsArray = 0;
    n.m_TypeStrOffset = 0;
    n.m_NameStrOffset = 0;
    n.m_ByteSize = -1;
    n.m_Index = -1;
    n.m_MetaFlag = 0;
    return n;
}

template<class T>
bool ReadValue(const uint8_t*& cursor, const uint8_t* end, bool swap, T& out)
{
    // On short input neither the cursor nor the output changes.
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    std::memcpy(&out, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        SwapEndianBytes(out);
    return true;
}

// A NUL-terminated string inside [cursor, end).
const char* ReadCString(const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor >= end)
        return nullptr;
    // The search stops at the end of the input, so a name without a terminator fails instead of
    // running on. The returned text points into the input and lives only as long as it does.
    const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(nul) + 1;
    return text;
}
} // namespace

// ---------------------------------------------------------------------------
// TypeTreeIterator

const TypeTreeNode* TypeTreeIterator::GetNode() const
{
    return m_Tree == nullptr ? nullptr : &m_Tree->Nodes()[m_Index];
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->OffsetToString(GetNode()->m_NameStrOffset);
}

const char* TypeTreeIterator::TypeName() const
{
    return m_Tree->OffsetToString(GetNode()->m_TypeStrOffset);
}

int32_t TypeTreeIterator::ByteOffset() const
{
    const auto& offsets = m_Tree->ByteOffsets();
    // The offset array grows only as far as the last node given an offset, so it may be shorter
    // than the node array; a missing entry reads as -1.
    return m_Index < offsets.size() ? offsets[m_Index] : -1;
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    if (m_Tree == nullptr)
        return {};
    const auto& nodes = m_Tree->Nodes();
    // In depth-first order a first child can only be the very next node. With levels 0, 1, 2, 1,
    // node 1 has node 2 as its child, while node 2 has none because the level drops after it.
    if (m_Index + 1 < nodes.size() && nodes[m_Index + 1].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return {};
}

TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    if (m_Tree == nullptr)
        return {};
    const auto& nodes = m_Tree->Nodes();
    const uint8_t level = nodes[m_Index].m_Level;
    // Deeper nodes are descendants and are passed over; a shallower one means the parent has
    // ended. With levels 0, 1, 2, 2, 1, the sibling of node 1 is node 4.
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeIterator(m_Tree, static_cast<uint32_t>(i));
        if (nodes[i].m_Level < level)
            break;
    }
    return {};
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return {};
    const auto& nodes = m_Tree->Nodes();
    const uint8_t level = nodes[m_Index].m_Level;
    if (level == 0)
        return {};
    // The nearest earlier node one level up is the parent. The test comes before the decrement, so
    // index 0 is still examined.
    for (uint32_t i = m_Index; i-- > 0;)
        if (nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return {};
}

TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    TypeTreeIterator it = *this;
    for (TypeTreeIterator next = it.NextSibling(); next; next = next.NextSibling())
        it = next;
    return it;
}

int TypeTreeIterator::ChildCount() const
{
    int n = 0;
    for (TypeTreeIterator c = FirstChild(); c; c = c.NextSibling())
        ++n;
    return n;
}

// Matches one name per level: "a.b" looks for a child "a" and then for "b" below it. The first
// child with a matching name decides, and later siblings of the same name are not tried.
TypeTreeIterator TypeTreeIterator::FindChildByPath(const char* path) const
{
    const char* dot = std::strchr(path, '.');
    const size_t len = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    for (TypeTreeIterator c = FirstChild(); c; c = c.NextSibling())
    {
        const char* name = c.Name();
        // The path segment may end in a dot rather than a terminator, so lengths are compared
        // before bytes.
        if (std::strlen(name) == len && std::memcmp(name, path, len) == 0)
            return dot ? c.FindChildByPath(dot + 1) : c;
    }
    return {};
}

// ---------------------------------------------------------------------------
// TypeTree

TypeTree::TypeTree(MemLabelId label) : m_Label(label)
{
    m_Nodes.push_back(NewNode(0));
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Nodes.push_back(NewNode(0));
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
}

// The node goes to the end of the array, so the parent must be the last node or one of its
// ancestors; otherwise the levels would place the child under another node. Growing may move the
// array: node references go stale, while iterators, which hold an index, stay usable.
TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    const uint8_t level = static_cast<uint8_t>(m_Nodes[parent.GetIndex()].m_Level + 1);
    m_Nodes.push_back(NewNode(level));
    return TypeTreeIterator(this, static_cast<uint32_t>(m_Nodes.size() - 1));
}

void TypeTree::SetByteOffset(const TypeTreeIterator& it, int32_t offset)
{
    if (m_ByteOffsets.size() <= it.GetIndex())
        m_ByteOffsets.resize(it.GetIndex() + 1, -1);
    m_ByteOffsets[it.GetIndex()] = offset;
}

uint32_t TypeTree::AssignStringOffset(const char* text)
{
    const int32_t common = FindCommonStringOffset(text);
    if (common >= 0)
        return static_cast<uint32_t>(common) | kCommonStringBit;
    const size_t len = std::strlen(text);
    size_t at = 0;
    // Walks the buffer one whole string at a time so that equal names share an offset. If it holds
    // "ab" and "cd", "cd" is found at 3, and "b" is not matched inside "ab".
    while (at < m_StringBuffer.size())
    {
        const char* s = m_StringBuffer.data() + at;
        const size_t slen = strnlen(s, m_StringBuffer.size() - at);
        if (slen == len && std::memcmp(s, text, len) == 0)
            return static_cast<uint32_t>(at);
        at += slen + 1;
    }
    const size_t start = m_StringBuffer.size();
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + len);
    m_StringBuffer.push_back('\0');
    return static_cast<uint32_t>(start);
}

const char* TypeTree::OffsetToString(uint32_t offset) const
{
    if (offset & kCommonStringBit)
    {
        const uint32_t at = offset & ~kCommonStringBit;
        return at < GetCommonStringBufferSize() ? GetCommonStringBuffer() + at : "";
    }
    // Trees from files are validated so that every own string ends inside
    // the buffer; generated trees always end their strings.
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

bool TypeTree::Validate() const
{
    if (m_Nodes.empty() || m_Nodes[0].m_Level != 0)
        return false;
    // With a terminator as the last byte, a string starting at any offset within the buffer also
    // ends within it.
    if (!m_StringBuffer.empty() && m_StringBuffer.back() != '\0')
        return false;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& n = m_Nodes[i];
        // The level may rise by only one per node but fall by any amount, and only the first node
        // may be at 0. Levels 0, 1, 2, 1 pass; 0, 2 fails, because the second node would have no
        // parent.
        if (i > 0 && (n.m_Level == 0 || n.m_Level > m_Nodes[i - 1].m_Level + 1))
            return false;
        if (n.m_ByteSize < -1)
            return false;
        for (uint32_t offset : {n.m_TypeStrOffset, n.m_NameStrOffset})
        {
            // Offset 0 is accepted when the tree's own buffer is empty, since OffsetToString
            // answers it with an empty string.
            if (offset & kCommonStringBit)
            {
                if ((offset & ~kCommonStringBit) >= GetCommonStringBufferSize())
                    return false;
            }
            else if (offset >= m_StringBuffer.size() && !(offset == 0 && m_StringBuffer.empty()))
                return false;
        }
    }
    return true;
}

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    // Version 10 and those from 12 on use the flat block; 11 and everything below 10 use the
    // recursive layout.
    if (fileVersion == 10 || fileVersion >= 12)
        return ReadBlob(cursor, end, swap);
    return ReadLegacy(cursor, end, fileVersion, swap);
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    // Works on a copy of the cursor, so the caller's moves only on success. The tree itself may
    // already be overwritten when false is returned.
    const uint8_t* at = cursor;
    uint32_t nodeCount = 0, stringSize = 0;
    if (!ReadValue(at, end, swap, nodeCount) || !ReadValue(at, end, swap, stringSize))
        return false;
    // Computed in 64 bits and checked against the bytes left before the resize, so a huge node
    // count causes no allocation.
    const uint64_t need = uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (need > static_cast<uint64_t>(end - at) || nodeCount == 0)
        return false;
    m_Nodes.resize(nodeCount);
    // The nodes are copied as raw bytes, which makes the memory layout of TypeTreeNode part of the
    // file format.
    std::memcpy(m_Nodes.data(), at, size_t(nodeCount) * sizeof(TypeTreeNode));
    at += size_t(nodeCount) * sizeof(TypeTreeNode);
    m_StringBuffer.assign(reinterpret_cast<const char*>(at), reinterpret_cast<const char*>(at) + stringSize);
    at += stringSize;
    // Byte offsets are not part of the block, and any from the previous content would belong to
    // other nodes.
    m_ByteOffsets.clear();
    if (swap)
    {
        // The level and the array mark are single bytes and need no swap.
        for (TypeTreeNode& n : m_Nodes)
        {
            SwapEndianBytes(n.m_Version);
            SwapEndianBytes(n.m_TypeStrOffset);
            SwapEndianBytes(n.m_NameStrOffset);
            SwapEndianBytes(n.m_ByteSize);
            SwapEndianBytes(n.m_Index);
            SwapEndianBytes(n.m_MetaFlag);
        }
    }
    if (!Validate())
        return false;
    cursor = at;
    return true;
}

bool TypeTree::ReadLegacy(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    Reset();
    if (!ReadLegacyNode(cursor, end, fileVersion, swap, 0, 0))
        return false;
    return Validate();
}

// Each record is followed by its children's records, so reading recursively and appending gives
// the same depth-first order that the iterators expect. The node at the given index must already
// exist; this call fills it in.
bool TypeTree::ReadLegacyNode(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap, uint32_t index, int depth)
{
    const char* typeName = ReadCString(cursor, end);
    if (typeName == nullptr)
        return false;
    uint32_t typeOffset = AssignStringOffset(typeName);
    // The names SInt32 and UInt32 are replaced by "int" and "unsigned int", the spellings under
    // which the stored value conversions are registered.
    if (typeOffset == (kCommonStringBit | static_cast<uint32_t>(FindCommonStringOffset("SInt32"))))
        typeOffset = kCommonStringBit | static_cast<uint32_t>(FindCommonStringOffset("int"));
    else if (typeOffset == (kCommonStringBit | static_cast<uint32_t>(FindCommonStringOffset("UInt32"))))
        typeOffset = kCommonStringBit | static_cast<uint32_t>(FindCommonStringOffset("unsigned int"));
    const char* fieldName = ReadCString(cursor, end);
    if (fieldName == nullptr)
        return false;
    const uint32_t nameOffset = AssignStringOffset(fieldName);

    int32_t byteSize = 0, nodeIndex = -1, childCount = 0;
    uint32_t isArray = 0, version = 0, metaFlags = 0, skipped = 0;
    if (!ReadValue(cursor, end, swap, byteSize))
        return false;
    // Version 2 has an extra word here that is read and dropped. Version 3 has neither the index
    // nor the meta flags, which become -1 and 0 below.
    if (fileVersion == 2 && !ReadValue(cursor, end, swap, skipped))
        return false;
    if (fileVersion != 3 && !ReadValue(cursor, end, swap, nodeIndex))
        return false;
    if (!ReadValue(cursor, end, swap, isArray) || !ReadValue(cursor, end, swap, version))
        return false;
    if (fileVersion != 3 && !ReadValue(cursor, end, swap, metaFlags))
        return false;
    if (!ReadValue(cursor, end, swap, childCount))
        return false;

    // This reference is valid only until the loop below calls AddChild, which may move the array,
    // so the node is filled in completely first.
    TypeTreeNode& node = m_Nodes[index];
    node.m_TypeStrOffset = typeOffset;
    node.m_NameStrOffset = nameOffset;
    node.m_ByteSize = byteSize;
    node.m_Index = fileVersion == 3 ? -1 : nodeIndex;
    node.m_IsArray = static_cast<uint8_t>(isArray & 0xFF);
    node.m_Version = static_cast<uint16_t>(version & 0xFFFF);
    node.m_MetaFlag = fileVersion == 3 ? 0 : metaFlags;

    // Bounds the recursion and the number of children taken from the input. The root is at depth
    // 0, so a node at depth 50 is refused even when it has no children.
    if (childCount < 0 || childCount > 5000 || depth >= 50)
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    for (int32_t i = 0; i < childCount; ++i)
    {
        const uint32_t child = AddChild(TypeTreeIterator(this, index)).GetIndex();
        if (!ReadLegacyNode(cursor, end, fileVersion, swap, child, depth + 1))
            return false;
    }
    return true;
}

// Compares size, version, both names, the align flag and then the children in order. Node indexes,
// byte offsets and other flags are ignored, so trees that differ only in those are equal. Both
// iterators must point at a node.
bool TypeTree::Equals(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode* na = a.GetNode();
    const TypeTreeNode* nb = b.GetNode();
    if (na->m_ByteSize != nb->m_ByteSize || na->m_Version != nb->m_Version)
        return false;
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.TypeName(), b.TypeName()) != 0)
        return false;
    if ((na->m_MetaFlag & kTypeTreeAlignBytesFlag) != (nb->m_MetaFlag & kTypeTreeAlignBytesFlag))
        return false;
    TypeTreeIterator ca = a.FirstChild(), cb = b.FirstChild();
    while (ca && cb)
    {
        if (!Equals(ca, cb))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    // Both lists must end together; a leftover child on either side makes the trees differ.
    return !ca && !cb;
}

// Finds m_Script in the raw object data without reading the whole object, by adding up the sizes
// of the root's children that come before it.
bool TypeTree::ReadScriptReference(const TypeTree& tree, CacheReaderBase& reader, size_t objectPosition, size_t objectSize, bool swap, int32_t& fileIndex, int64_t& pathID)
{
    uint64_t offset = 0;
    for (TypeTreeIterator c = tree.Root().FirstChild(); c; c = c.NextSibling())
    {
        if (std::strcmp(c.Name(), "m_Script") == 0)
        {
            // The two 32-bit halves must lie inside both the object and the file.
            if (offset + 8 > objectSize || objectPosition + offset + 8 > reader.GetFileLength())
                return false;
            uint8_t bytes[8];
            if (!reader.DirectRead(bytes, static_cast<size_t>(objectPosition + offset), 8))
                return false;
            int32_t file, path;
            std::memcpy(&file, bytes, 4);
            std::memcpy(&path, bytes + 4, 4);
            if (swap)
            {
                SwapEndianBytes(file);
                SwapEndianBytes(path);
            }
            fileIndex = file;
            pathID = path;
            return true;
        }
        const TypeTreeNode* n = c.GetNode();
        // After a field of varying size the position can no longer be worked out from the tree
        // alone.
        if (n->m_ByteSize == -1)
            return false;
        offset += static_cast<uint32_t>(n->m_ByteSize);
        // Rounds up to a multiple of 4, counted from the object's start: a one-byte field at 12
        // ends at 13, and the next begins at 16.
        if (n->m_MetaFlag & kTypeTreeAlignBytesFlag)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}
