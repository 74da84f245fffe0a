// Type trees: the serialized layout of one class, field by field, as a flat
// depth-first array of nodes whose structure is given by their levels.
// Built by one thread, then only read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/MemLabel.h"

enum : uint32_t
{
    kTypeTreeAlignBytesFlag = 0x4000,
    kTypeTreeAnyChildUsesAlignBytesFlag = 0x8000,
};

struct TypeTreeNode
{
    uint16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the node record is its stored blob form");

class TypeTree;
class CacheReaderBase;

class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && (m_Tree == nullptr || m_Index == o.m_Index); }
    bool operator!=(const TypeTreeIterator& o) const { return !(*this == o); }

    const TypeTreeNode* GetNode() const;
    const char* Name() const;
    const char* TypeName() const;
    int32_t ByteOffset() const;
    TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastSibling() const;
    // Field names joined by ".".
    TypeTreeIterator FindChildByPath(const char* path) const;
    // Number of direct children.
    int ChildCount() const;

    const TypeTree* GetTree() const { return m_Tree; }
    uint32_t GetIndex() const { return m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    uint32_t m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemDefault);
    TypeTree(const TypeTree&) = default;
    TypeTree& operator=(const TypeTree&) = default;

    // Back to the single root node a new tree has.
    void Reset();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void SetTypeName(const TypeTreeIterator& it, const char* text) { Node(it).m_TypeStrOffset = AssignStringOffset(text); }
    void SetFieldName(const TypeTreeIterator& it, const char* text) { Node(it).m_NameStrOffset = AssignStringOffset(text); }
    void SetByteOffset(const TypeTreeIterator& it, int32_t offset);
    TypeTreeNode& Node(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }
    uint32_t AssignStringOffset(const char* text);
    // The text of a stored offset; an offset outside both tables is "".
    const char* OffsetToString(uint32_t offset) const;

    // One stored tree; false when it is malformed (nothing else is promised
    // about the tree then).
    bool Read(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap);
    bool ReadLegacy(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
    // Layout equality of two subtrees.
    static bool Equals(const TypeTreeIterator& a, const TypeTreeIterator& b);
    // The "m_Script" reference (file index, path ID) of an object of an old
    // file, found by summing the fixed sizes of the fields before it; false
    // when it cannot be located or lies outside the object.
    static bool ReadScriptReference(const TypeTree& tree, CacheReaderBase& reader, size_t objectPosition, size_t objectSize, bool swap,
        int32_t& fileIndex, int64_t& pathID);

    const std::vector<TypeTreeNode>& Nodes() const { return m_Nodes; }
    std::vector<TypeTreeNode>& Nodes() { return m_Nodes; }
    const std::vector<char>& StringBuffer() const { return m_StringBuffer; }
    std::vector<char>& StringBuffer() { return m_StringBuffer; }
    const std::vector<int32_t>& ByteOffsets() const { return m_ByteOffsets; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    bool Validate() const;
    bool ReadLegacyNode(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap, uint32_t index, int depth);

    MemLabelId m_Label;
    std::vector<TypeTreeNode> m_Nodes;
    std::vector<char> m_StringBuffer;
    std::vector<int32_t> m_ByteOffsets;
};

