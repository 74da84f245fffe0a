// Describes a class's layout: one type-tree node per transferred field, with
// byte sizes, alignment marks, node indices and field byte offsets.
#pragma once
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

// Runs a class's own transfer code and records a tree node for a field instead of moving its data.
// A transfer call opens a node, lets the field's traits add children or set a byte size, and
// closes it, so nested calls become nested nodes.
class TypeTreeGenerator : public TransferBase
{
public:
    // objectStart/objectSize: the memory of the object being described (for
    // byte offsets); null/0 when there is none.
    TypeTreeGenerator(TypeTree& tree, uint32_t flags, const void* objectStart = nullptr, size_t objectSize = 0);

    void SetScriptInstance(const void* start, size_t size)
    {
        m_ScriptStart = static_cast<const uint8_t*>(start);
        m_ScriptSize = size;
    }
    // With both direction flags false, code under "if constexpr (IsReading())" or IsWriting() is
    // left out.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ResolvesPPtr() { return false; }
    void SetVersion(int version);
    // These version questions answer false, IsCurrentVersion included, so a branch guarded by one
    // adds no nodes.
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return false; }

    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, uint32_t metaFlags);
    void EndArrayTransfer();
    void Align();

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        // Opening comes first because SetByteSize writes to the active node.
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferBasicData(T&) { SetByteSize(sizeof(T)); }

    template<class T>
    void TransferSTLStyleArray(T& data)
    {
        // The count and the element are locals, so an empty container is described with the same
        // nodes as a full one.
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", &size, 0);
        typename T::value_type element{};
        Transfer(element, "data");
        EndArrayTransfer();
        (void)data;
    }
    template<class T>
    void TransferSTLStyleMap(T& data)
    {
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", &size, 0);
        // The pair is built from key_type and mapped_type because a map's value_type has a const
        // key, which a transfer by non-const reference could not take.
        std::pair<typename T::key_type, typename T::mapped_type> element{};
        Transfer(element, "data");
        EndArrayTransfer();
        (void)data;
    }
    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }
    void TransferString(core::string& data);
    void TransferPPtr(int32_t& instanceID, uint32_t childMetaFlags = kPPtrFieldMetaFlags);
    // Described as 4 bytes, whatever the width of the pointer in memory.
    void TransferTypePointer(const RuntimeTypeRecord*&) { SetByteSize(4); }
    void TransferTypelessData(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    // The bytes add no node of their own; the call just ends the pending state.
    void TransferTypelessDataBytes(uint32_t, const void*) { m_TypelessPending = false; }

private:
    // Indexes the tree's nodes unchecked, so a node must be active.
    void SetByteSize(int32_t size) { m_Tree.Node(m_Active).m_ByteSize = size; }

    TypeTree& m_Tree;
    TypeTreeIterator m_Active;
    bool m_HasActive = false;
    const uint8_t* m_ObjectStart;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptStart = nullptr;
    size_t m_ScriptSize = 0;
    int32_t m_NextIndex = 0;
    bool m_TypelessPending = false;
};
