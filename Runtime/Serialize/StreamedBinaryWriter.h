// Writes field values in declaration order, with no names or tags, into a
// CachedWriter in the machine's byte order.
#pragma once
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Offers the same set of calls as StreamedBinaryReader, so one templated Transfer of a class can
// serve both directions. The order of those calls is the format, and a field added or moved on one
// side shifts everything after it.
class StreamedBinaryWriter : public TransferBase
{
public:
    explicit StreamedBinaryWriter(uint32_t flags, int targetPlatform = -2) : TransferBase(flags), m_TargetPlatform(targetPlatform) {}

    CachedWriter& GetCachedWriter() { return m_Cache; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ResolvesPPtr() { return false; }
    // No version goes into the stream, so the number is dropped and the old-version tests answer
    // false.
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return false; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        (void)name;
        SerializeTraits<T>::Transfer(data, *this);
        // Padding follows the value, so the next field starts aligned. The reader pads under the
        // same flag; if the flags differ, later fields are read from the wrong position.
        if (metaFlags & kAlignBytesFlag)
            Align();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }
    template<class T>
    void TransferBasicData(T& data) { m_Cache.Write(data); }
    void Align() { m_Cache.Align(); }

    template<class T>
    void TransferSTLStyleArray(T& data)
    {
        typedef typename T::value_type E;
        // The element count goes first as an int32_t, so a container's size must fit in one.
        int32_t size = static_cast<int32_t>(data.size());
        m_Cache.Write(size);
        // Basic elements go out as one block from the address of the first, which needs contiguous
        // storage. Other elements are transferred one by one without meta flags.
        if constexpr (SerializeTraits<E>::kIsBasic)
        {
            if (size > 0)
                m_Cache.Write(&*data.begin(), sizeof(E) * static_cast<size_t>(size));
        }
        else
        {
            for (auto& e : data)
                Transfer(e, "data");
        }
    }
    template<class T>
    void TransferSTLStyleMap(T& data)
    {
        int32_t size = static_cast<int32_t>(data.size());
        m_Cache.Write(size);
        for (auto& e : data)
        {
            // The key inside a map is const, while Transfer takes a non-const reference, so each
            // entry is copied into a pair first.
            std::pair<typename T::key_type, typename T::mapped_type> p(e.first, e.second);
            Transfer(p, "data");
        }
    }
    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }
    void TransferString(core::string& data);
    void TransferPPtr(int32_t& instanceID, uint32_t childMetaFlags = kPPtrFieldMetaFlags);
    void TransferTypePointer(const RuntimeTypeRecord*& type);
    void TransferTypelessData(uint32_t size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, const void* data);

private:
    CachedWriter m_Cache;
    int m_TargetPlatform;
};
