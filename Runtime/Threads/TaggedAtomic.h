// A pointer-sized word and a 64-bit tag changed together by one 16-byte
// compare-and-swap.  The lock-free stacks, the group queue head and the job
// groups' tagged lists use it: every successful change moves the tag on, so a
// head that was popped and pushed back between a read and an update makes
// the update fail instead of corrupting the list.
#pragma once
#include <cstdint>

#if defined(__SANITIZE_THREAD__)
#define ZERUZ_TSAN_ATOMICS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZERUZ_TSAN_ATOMICS 1
#endif
#endif

struct TaggedValue
{
    uint64_t word;
    uint64_t tag;

    bool operator==(const TaggedValue& o) const { return word == o.word && tag == o.tag; }
};

class alignas(16) TaggedAtomic
{
public:
    TaggedAtomic() : m_Word(0), m_Tag(0) {}

    // Both words as one value.  Outside ThreadSanitizer builds the halves are
    // read one after the other: a torn pair only makes the following
    // compare-and-swap fail, and callers that act on a read alone use Tag().
    TaggedValue Load() const
    {
#if defined(ZERUZ_TSAN_ATOMICS)
        unsigned __int128 v = __atomic_load_n(Whole(), __ATOMIC_ACQUIRE);
        return TaggedValue { static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64) };
#else
        TaggedValue v;
        v.tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        v.word = __atomic_load_n(&m_Word, __ATOMIC_ACQUIRE);
        return v;
#endif
    }

    uint64_t Tag() const
    {
#if defined(ZERUZ_TSAN_ATOMICS)
        return Load().tag;
#else
        return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
#endif
    }

    uint64_t Word() const { return Load().word; }

    // On failure `expected` receives the value found.  Acquire and release.
    bool CompareExchange(TaggedValue& expected, TaggedValue desired)
    {
#if defined(ZERUZ_TSAN_ATOMICS)
        unsigned __int128 e = Pack(expected);
        bool ok = __atomic_compare_exchange_n(Whole(), &e, Pack(desired), false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
        if (!ok)
            expected = TaggedValue { static_cast<uint64_t>(e), static_cast<uint64_t>(e >> 64) };
        return ok;
#else
        bool ok;
        __asm__ __volatile__("lock cmpxchg16b %1"
                             : "=@ccz"(ok), "+m"(*Whole()), "+a"(expected.word), "+d"(expected.tag)
                             : "b"(desired.word), "c"(desired.tag)
                             : "memory");
        return ok;
#endif
    }

    TaggedValue Exchange(TaggedValue desired)
    {
        TaggedValue seen = Load();
        while (!CompareExchange(seen, desired))
        {
        }
        return seen;
    }

    // Only while no other thread can see the object.
    void StorePrivate(TaggedValue v)
    {
        TaggedValue seen = Load();
        while (!CompareExchange(seen, v))
        {
        }
    }

private:
    static unsigned __int128 Pack(TaggedValue v) { return (static_cast<unsigned __int128>(v.tag) << 64) | v.word; }
    unsigned __int128* Whole() const { return reinterpret_cast<unsigned __int128*>(const_cast<uint64_t*>(&m_Word)); }

    // Low word first: cmpxchg16b compares rdx:rax with the 16 bytes at the
    // address, the low half being the first 8 bytes.
    uint64_t m_Word;
    uint64_t m_Tag;
};
