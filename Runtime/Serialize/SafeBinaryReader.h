// Reads an object by field name against the type tree stored with its data:
// fields renamed, missing, added or reordered since the data was written are
// matched by name, stored values of another basic type go through the
// conversion table, and big-endian data is swapped.
#pragma once
#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"

class SafeBinaryReader;
typedef bool ConversionFunction(void* destination, SafeBinaryReader& reader);

// (class type name, current field name) -> old field names.
class SerializedFieldRenameTable
{
public:
    void Add(const char* className, const char* oldName, const char* newName);
    bool IsOldName(const char* className, const char* currentName, const char* storedName) const;
    void Clear() { m_Entries.clear(); }

private:
    struct Less
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    struct PairLess
    {
        bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
        {
            const int c = std::strcmp(a.first, b.first);
            return c != 0 ? c < 0 : std::strcmp(a.second, b.second) < 0;
        }
    };
    std::map<std::pair<const char*, const char*>, std::set<const char*, Less>, PairLess> m_Entries;
};
SerializedFieldRenameTable& GetGlobalSerializedFieldRenameTable();
// Old names are kept by pointer: pass texts that outlive the table.
void RegisterSerializedFieldRename(const char* className, const char* oldName, const char* newName);

void RegisterConversion(const char* storedType, const char* expectedType, ConversionFunction* function);
ConversionFunction* FindConversion(const char* storedType, const char* expectedType);
void ClearConversions();
size_t GetConversionCount();

class SafeBinaryReader : public TransferBase
{
public:
    SafeBinaryReader(uint32_t flags, MemLabelId label = kMemDefault);
    ~SafeBinaryReader();

    // Over the object's bytes [position, position + size) of the cache,
    // described by the stored tree's root.
    void Init(const TypeTreeIterator& root, CacheReaderBase& cache, size_t position, size_t size);
    void SetRenameTable(const SerializedFieldRenameTable* table) { m_RenameTable = table; }
    const SerializedFieldRenameTable* GetRenameTable() const { return m_RenameTable; }
    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ResolvesPPtr() { return true; }
    void SetVersion(int version) { m_Frames.back().version = version; }
    bool IsCurrentVersion() const { return m_Frames.back().version == StoredVersion(); }
    bool IsOldVersion(int version) const { return StoredVersion() == version; }
    bool IsVersionSmallerOrEqual(int version) const { return StoredVersion() <= version; }
    void SetExpectedTypeName(const char* typeName) { m_Frames.back().expectedType = typeName; }
    void Align() {}
    // True when the last field asked for was found (and so ended).
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    // 0 not stored; 2 same type, fixed and unaligned: read directly; 1 same
    // type otherwise: transfer the nested node; -1 another type (conversion
    // handed out when there is one).
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** conversion, bool acceptAnyType);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t = 0)
    {
        ConversionFunction* conversion = nullptr;
        const int result = BeginTransfer(name, typeName, &conversion, false);
        if (result == 0)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (conversion != nullptr)
            conversion(&data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored non-zero byte is true; a C++ bool holds only 0 or 1.
            uint8_t byte = 0;
            m_Cache.ReadAt(&byte, 1, m_Frames.back().dataPosition);
            data = byte != 0;
        }
        else
        {
            m_Cache.ReadAt(data, m_Frames.back().dataPosition);
            if (ConvertEndianess())
                SwapEndianBytes(data);
        }
    }

    template<class T>
    void TransferSTLStyleArray(T& data)
    {
        typedef typename T::value_type E;
        int32_t size = static_cast<int32_t>(data.size());
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        ResizeSTLStyleArray(data, static_cast<size_t>(size));
        if (size > 0)
        {
            if constexpr (SerializeTraits<E>::kIsBasic && !std::is_same_v<E, bool>)
            {
                ConversionFunction* conversion = nullptr;
                const int result = BeginTransfer("data", SerializeTraits<E>::GetTypeString(), &conversion, false);
                if (result == 2 && ElementsAreContiguous(sizeof(E)))
                {
                    // Every element at a computed position, read in one go.
                    const size_t start = m_Frames.back().dataPosition;
                    EndTransfer();
                    m_Cache.ReadAt(&*data.begin(), sizeof(E) * data.size(), start);
                    if (ConvertEndianess())
                        for (auto& e : data)
                            SwapEndianBytes(e);
                    EndArrayTransfer();
                    return;
                }
                if (result != 0)
                {
                    if (result > 0)
                        TransferBasicData(*data.begin());
                    else if (conversion != nullptr)
                        conversion(&*data.begin(), *this);
                    EndTransfer();
                }
                auto it = data.begin();
                for (++it; it != data.end(); ++it)
                    Transfer(*it, "data");
            }
            else
            {
                for (auto& e : data)
                    Transfer(e, "data");
            }
        }
        EndArrayTransfer();
    }
    template<class T>
    void TransferSTLStyleMap(T& data)
    {
        int32_t size = static_cast<int32_t>(data.size());
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        data.clear();
        for (int32_t i = 0; i < size; ++i)
        {
            std::pair<typename T::key_type, typename T::mapped_type> p{};
            Transfer(p, "data");
            data.insert(std::move(p));
        }
        EndArrayTransfer();
    }
    // Read whatever record type the data stored under the name.
    void TransferStreamingInfo(const char* name, StreamingInfo& info)
    {
        if (BeginTransfer(name, "StreamingInfo", nullptr, true) == 0)
            return;
        info.Transfer(*this);
        EndTransfer();
    }
    void TransferString(core::string& data);
    void TransferPPtr(int32_t& instanceID, uint32_t childMetaFlags = kPPtrFieldMetaFlags);
    void TransferTypePointer(const RuntimeTypeRecord*& type);
    void TransferTypelessData(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, void* data);

    // For conversion functions: the stored node of the current field and its
    // data position.
    const TypeTreeIterator& GetActiveNode() const { return m_Frames.back().node; }
    // Where the stored tree says the object's bytes end, walking the stored
    // data; past the object's end when the data is shorter than its tree.
    size_t StoredLayoutEnd() { return Skip(m_Root, m_BaseStart); }
    size_t GetActivePosition() const { return m_Frames.back().dataPosition; }

private:
    struct Frame
    {
        TypeTreeIterator node;
        const char* expectedType;
        size_t dataPosition;
        int32_t version;
        size_t childPosition;
        TypeTreeIterator lastMatch;
    };
    struct ArrayCursor
    {
        int32_t index;
        size_t cachedPosition;
        int32_t cachedIndex;
    };

    int StoredVersion() const { return static_cast<int16_t>(m_Frames.back().node.GetNode()->m_Version); }
    bool NameMatches(const TypeTreeIterator& child, const char* name, const SerializedFieldRenameTable* renames) const;
    // The position after the stored node at position; past the object's end
    // when the stored data is inconsistent.
    size_t Skip(const TypeTreeIterator& node, size_t position);
    bool FixedUnaligned(const TypeTreeIterator& node) const;
    // The element just entered is fixed, unaligned and of the given size, so
    // the whole array is one run of such elements.
    bool ElementsAreContiguous(size_t elementSize) const;
    bool ReadCount(size_t position, int32_t& count);

    CachedReader m_Cache;
    MemLabelId m_Label;
    TypeTreeIterator m_Root;
    size_t m_BaseStart = 0;
    size_t m_BaseEnd = 0;
    std::vector<Frame> m_Frames;
    std::vector<ArrayCursor> m_Arrays;
    bool m_DidReadLastProperty = false;
    const SerializedFieldRenameTable* m_RenameTable = nullptr;
};
