// Visits every object reference of an object and lets a functor replace its
// instance ID.
#pragma once
#include <set>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

// Decides the replacement for each reference the remapper meets. It receives the current instance
// ID with the meta flags in force at that point and returns the ID to use.
class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// Runs through an object's Transfer functions like a serializer but moves no data: basic values,
// strings and raw bytes are passed over, and only references reach the functor. With writeBack
// off, the walk just reports them.
class PPtrRemapper : public TransferBase
{
public:
    PPtrRemapper(GenerateIDFunctor& functor, uint32_t flags, bool writeBack) : TransferBase(flags), m_Functor(functor), m_WriteBack(writeBack)
    {
        // The bottom entry lets back() work before anything is pushed; pushes and pops must
        // balance so that it stays.
        m_MetaFlags.push_back(0);
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }
    bool ResolvesPPtr() const { return m_WriteBack; }
    void SetVersion(int) {}
    // The version queries all answer false, so code guarded by them is not entered during a remap.
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return false; }
    void Align() {}
    GenerateIDFunctor& GetFunctor() { return m_Functor; }
    bool WritesBack() const { return m_WriteBack; }

    // Flags are inherited by nested fields: pushing 0x40 and then 0x1 gives 0x41, and one pop
    // returns to 0x40.
    void PushMetaFlag(uint32_t flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    uint32_t GetMetaFlags() const { return m_MetaFlags.back(); }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        // Basic types hold no references, so their visit compiles to nothing.
        if constexpr (!SerializeTraits<T>::kIsBasic)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }
    template<class T>
    void TransferBasicData(T&) {}
    template<class T>
    void TransferSTLStyleArray(T& data)
    {
        if constexpr (!SerializeTraits<typename T::value_type>::kIsBasic)
            for (auto& e : data)
                Transfer(e, "data");
    }
    template<class T>
    void TransferSTLStyleMap(T& data)
    {
        // Map keys are not visited; only values can report or receive an ID.
        for (auto& e : data)
        {
            if constexpr (!SerializeTraits<typename T::mapped_type>::kIsBasic)
                Transfer(e.second, "second");
        }
    }
    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }
    void TransferString(core::string&) {}
    void TransferPPtr(int32_t& instanceID, uint32_t = kPPtrFieldMetaFlags)
    {
        // The functor is called even when its answer is dropped. It gets the flags gathered on the
        // stack; this call's own flag argument is ignored.
        const int32_t id = m_Functor.GenerateInstanceID(instanceID, m_MetaFlags.back());
        if (m_WriteBack)
            instanceID = id;
    }
    void TransferTypePointer(const RuntimeTypeRecord*&) {}
    void TransferTypelessData(uint32_t&, const char*, uint32_t = 0) {}
    void TransferTypelessDataBytes(uint32_t, const void*) {}

private:
    GenerateIDFunctor& m_Functor;
    bool m_WriteBack;
    std::vector<uint32_t> m_MetaFlags;
};

// Collects the IDs of objects reachable through references marked 0x40.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    // The set belongs to the caller and must outlive the functor; an ID reached twice is held
    // once.
    explicit IDCollectorFunctor(std::set<int32_t>& ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>& m_IDs;
};
