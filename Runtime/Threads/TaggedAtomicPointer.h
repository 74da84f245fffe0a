// A pointer with a 64-bit version tag, read and written together as one
// 16-byte value.  A caller that read {pointer, tag} can tell whether the
// pointer was taken and put back meanwhile: taking it moves the tag on.
#pragma once
#include <cstdint>

#include "Runtime/Threads/TaggedAtomic.h"

template<class T>
class TaggedAtomicPointer
{
public:
    TaggedAtomicPointer() = default;
    TaggedAtomicPointer(const TaggedAtomicPointer&) = delete;
    TaggedAtomicPointer& operator=(const TaggedAtomicPointer&) = delete;

    void Clear() { m_Value.Exchange(TaggedValue{0, 0}); }

    uint64_t LoadTag() const { return Snapshot().tag; }
    T* LoadPointer() const { return ToPointer(Snapshot().word); }

    // Acquire.  The pointer and the tag come from one 16-byte read.
    T* Load(uint64_t& tag) const
    {
        const TaggedValue v = Snapshot();
        tag = v.tag;
        return ToPointer(v.word);
    }

    void Store(T* pointer, uint64_t tag) { m_Value.Exchange(TaggedValue{ToWord(pointer), tag}); }

    // Sets {null, tag}; returns the pointer it replaced.
    T* ResetWithTag(uint64_t tag) { return ToPointer(m_Value.Exchange(TaggedValue{0, tag}).word); }

    // Installs the pointer, keeping the tag, while the tag is the expected
    // one; previous receives the pointer replaced.  False once the tag has
    // moved on.
    bool CompareAndSetIfTag(T* pointer, T*& previous, uint64_t expectedTag)
    {
        TaggedValue seen = Snapshot();
        while (seen.tag == expectedTag)
        {
            previous = ToPointer(seen.word);
            if (m_Value.CompareExchange(seen, TaggedValue{ToWord(pointer), expectedTag}))
                return true;
        }
        return false;
    }

    // When the value is {pointer, tag}: sets {null, tag + 1} and returns the
    // pointer; otherwise null, the value left as it is.
    T* TakeIfMatch(T* pointer, uint64_t tag)
    {
        TaggedValue expected{ToWord(pointer), tag};
        if (pointer == nullptr || !m_Value.CompareExchange(expected, TaggedValue{0, tag + 1}))
            return nullptr;
        return pointer;
    }

private:
    static uint64_t ToWord(T* p) { return reinterpret_cast<uint64_t>(p); }
    static T* ToPointer(uint64_t w) { return reinterpret_cast<T*>(w); }

    // An exact pair: a compare-and-swap that replaces a value by itself.
    TaggedValue Snapshot() const
    {
        TaggedValue seen{0, 0};
        const_cast<TaggedAtomic&>(m_Value).CompareExchange(seen, seen);
        return seen;
    }

    TaggedAtomic m_Value;
};
