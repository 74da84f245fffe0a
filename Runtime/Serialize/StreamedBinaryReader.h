// Reads field values in declaration order from a CachedReader: the exact
// inverse of StreamedBinaryWriter.  Stored counts and lengths are checked
// against the bytes left before anything is allocated.
#pragma once
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

class StreamedBinaryReader : public TransferBase
{
public:
    explicit StreamedBinaryReader(uint32_t flags, MemLabelId label = kMemDefault) : TransferBase(flags), m_Label(label) {}

    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ResolvesPPtr() { return true; }
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        (void)name;
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags & kAlignBytesFlag)
            Align();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }
    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored non-zero byte is true; a C++ bool holds only 0 or 1.
            uint8_t byte = 0;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
            m_Cache.Read(data);
    }
    void Align() { m_Cache.Align(); }

    template<class T>
    void TransferSTLStyleArray(T& data)
    {
        typedef typename T::value_type E;
        constexpr bool kBulk = SerializeTraits<E>::kIsBasic && !std::is_same_v<E, bool>;
        const size_t count = ReadCount(kBulk ? sizeof(E) : 1);
        if constexpr (kBulk)
        {
            ResizeSTLStyleArray(data, count);
            if (count > 0)
                m_Cache.ReadDirect(&*data.begin(), sizeof(E) * count);
        }
        else
        {
            data.clear();
            ResizeSTLStyleArray(data, count);
            for (auto& e : data)
                Transfer(e, "data");
        }
    }
    template<class T>
    void TransferSTLStyleMap(T& data)
    {
        const size_t count = ReadCount(1);
        data.clear();
        for (size_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            std::pair<typename T::key_type, typename T::mapped_type> p{};
            Transfer(p, "data");
            data.insert(std::move(p));
        }
    }
    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }
    void TransferString(core::string& data);
    void TransferPPtr(int32_t& instanceID, uint32_t childMetaFlags = kPPtrFieldMetaFlags);
    void TransferTypePointer(const RuntimeTypeRecord*& type);
    void TransferTypelessData(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, void* data);

private:
    // A stored element count; a count that cannot fit in the bytes left
    // (each element takes at least minElementSize) marks the data corrupt
    // and reads as 0.
    size_t ReadCount(size_t minElementSize);

    CachedReader m_Cache;
    MemLabelId m_Label;
};
