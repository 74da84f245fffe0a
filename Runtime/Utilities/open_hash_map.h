// The engine's open-addressing hash map.  Each bucket holds a hash tag, the
// key and the value; the tag lets most mismatches be rejected without a key
// comparison and lets the table grow without hashing any key again.  Probing
// is triangular over a power-of-two bucket count, and at least a third of the
// buckets stay empty so that every probe ends.  Empty maps share one read-only
// table, so they cost no allocation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Memory/MemLabel.h"

namespace open_hash_map_detail
{
// Both marks lie above any live tag: a stored hash has its low two bits cleared and so is at most
// 0xFFFFFFFC. One comparison with kDeletedTag therefore tells live buckets from empty and deleted
// ones.
inline constexpr uint32_t kEmptyTag = 0xFFFFFFFFu;
inline constexpr uint32_t kDeletedTag = 0xFFFFFFFEu;
// Largest bucket any map may have, so that the one shared empty table fits all.
inline constexpr size_t kSharedEmptyTableBytes = 256;
// The shared empty table: its first word is the empty tag of its one bucket.
extern const void* const kSharedEmptyTable;

void* AllocateBuckets(size_t count, size_t bucketSize, size_t alignment, MemLabelId label);
void FreeBuckets(void* buckets, MemLabelId label);
[[noreturn]] void TableTooLarge(uint64_t buckets);
}

// Robert Jenkins' 32-bit integer hash.
constexpr uint32_t JenkinsHash32(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

// 64-bit keys: fold both halves through a 64-bit mix, then take the high word.
constexpr uint32_t Hash64To32(uint64_t key)
{
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    // The cast keeps the low 32 bits, into which the last shift has folded bits of the high half.
    return static_cast<uint32_t>(key);
}

// XXH32 of the bytes with the map's fixed seed; the hash of engine-string keys.
inline constexpr uint32_t kStringHashSeed = 0x8F37154Bu;
uint32_t ComputeStringHash32(const void* data, size_t size);

// Declared without a body: a key type that no specialization below accepts fails to compile unless
// the map is given its own Hash.
template<class Key, class Enable = void>
struct open_hash_map_hash;

template<class Key>
struct open_hash_map_hash<Key, std::enable_if_t<std::is_integral_v<Key> && sizeof(Key) <= 4>>
{
    uint32_t operator()(Key key) const { return JenkinsHash32(static_cast<uint32_t>(key)); }
};

template<class Key>
struct open_hash_map_hash<Key, std::enable_if_t<std::is_integral_v<Key> && sizeof(Key) == 8>>
{
    uint32_t operator()(Key key) const { return Hash64To32(static_cast<uint64_t>(key)); }
};

template<class T>
struct open_hash_map_hash<T*, void>
{
    // Hashes the address, not what it points to, which agrees with the default comparison of
    // pointers.
    uint32_t operator()(const T* key) const { return Hash64To32(reinterpret_cast<uintptr_t>(key)); }
};

// Keys with a data() and size() of bytes (engine strings).
template<class Key>
struct open_hash_map_hash<Key, std::void_t<decltype(std::declval<const Key&>().data()), decltype(std::declval<const Key&>().size()), std::enable_if_t<sizeof(*std::declval<const Key&>().data()) == 1>>>
{
    uint32_t operator()(const Key& key) const { return ComputeStringHash32(key.data(), key.size()); }
};

template<class Key, class Value, class Hash = open_hash_map_hash<Key>, class Equal = std::equal_to<Key>>
class open_hash_map
{
public:
    // Raw room for one key and one value. The objects exist only while the tag is a live one, so
    // key() and value() must not be called on an empty or deleted bucket.
    class Bucket
    {
    public:
        uint32_t tag;

        const Key& key() const { return *std::launder(reinterpret_cast<const Key*>(m_Key)); }
        Value& value() { return *std::launder(reinterpret_cast<Value*>(m_Value)); }
        const Value& value() const { return *std::launder(reinterpret_cast<const Value*>(m_Value)); }

    private:
        friend class open_hash_map;
        Key* key_ptr() { return std::launder(reinterpret_cast<Key*>(m_Key)); }
        alignas(Key) unsigned char m_Key[sizeof(Key)];
        alignas(Value) unsigned char m_Value[sizeof(Value)];
    };
    static_assert(sizeof(Bucket) <= open_hash_map_detail::kSharedEmptyTableBytes, "bucket larger than the shared empty table");

    // Mask unit: the bucket's alignment, 4 for 32-bit keys and values, else 8.
    static constexpr uint32_t kUnit = alignof(Bucket) >= 8 ? 8 : 4;

    // Walks the bucket array and stops only at live buckets or the end. Erasing leaves the buckets
    // in place, so an iterator can still be advanced after its element was erased; an insertion
    // that rebuilds the table invalidates it.
    template<class B>
    class iterator_base
    {
    public:
        iterator_base() = default;
        iterator_base(B* at, B* end) : m_At(at), m_End(end) { skip(); }
        B& operator*() const { return *m_At; }
        B* operator->() const { return m_At; }
        iterator_base& operator++()
        {
            ++m_At;
            skip();
            return *this;
        }
        bool operator==(const iterator_base& o) const { return m_At == o.m_At; }
        bool operator!=(const iterator_base& o) const { return m_At != o.m_At; }
        B* bucket() const { return m_At; }

    private:
        void skip()
        {
            // The end test must come first, since m_End points past the last bucket and has no tag
            // to read.
            while (m_At != m_End && m_At->tag >= open_hash_map_detail::kDeletedTag)
                ++m_At;
        }
        B* m_At = nullptr;
        B* m_End = nullptr;
    };
    typedef iterator_base<Bucket> iterator;
    typedef iterator_base<const Bucket> const_iterator;

    explicit open_hash_map(MemLabelId label = kMemHashMap) : m_Label(label) {}
    open_hash_map(const open_hash_map&) = delete;
    open_hash_map& operator=(const open_hash_map&) = delete;
    // This map starts on the shared empty table, so the swap leaves the other map empty and
    // usable.
    open_hash_map(open_hash_map&& other) noexcept : m_Label(other.m_Label) { swap(other); }
    open_hash_map& operator=(open_hash_map&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            swap(other);
        }
        return *this;
    }
    ~open_hash_map() { release(); }

    iterator begin() { return iterator(buckets(), buckets() + bucket_count()); }
    iterator end() { return iterator(buckets() + bucket_count(), buckets() + bucket_count()); }
    const_iterator begin() const { return const_iterator(buckets(), buckets() + bucket_count()); }
    const_iterator end() const { return const_iterator(buckets() + bucket_count(), buckets() + bucket_count()); }

    // When the key is absent, find_bucket answers one past the last bucket, which makes this
    // iterator equal to end().
    iterator find(const Key& key) { return iterator(find_bucket(key), buckets() + bucket_count()); }
    const_iterator find(const Key& key) const { return const_iterator(const_cast<open_hash_map*>(this)->find_bucket(key), buckets() + bucket_count()); }
    bool contains(const Key& key) const { return find(key) != end(); }

    // Find-or-insert: the value of the key, inserted with a zero value when absent.
    Value& operator[](const Key& key)
    {
        const uint32_t hash = Hash()(key);
        const uint32_t tag = hash & ~3u;
        Bucket* found = probe_for(key, tag);
        if (found != buckets() + bucket_count())
            return found->value();

        // A new key needs budget even if a deleted bucket could take it. The first insertion
        // allocates 64 buckets. Later, with 64 buckets, fewer than 21 live entries rebuild at 64
        // to drop the deleted marks, while 21 or more double the table to 128. References to
        // values do not survive this.
        if (m_FreeBudget == 0)
        {
            const uint32_t n = bucket_count();
            uint64_t next;
            if (is_shared_empty())
                next = 64;
            else if (2ull * m_Count < (2ull * n) / 3)
                next = n; // deleted buckets used the budget up
            else
                next = 2ull * n;
            rebuild(next);
        }

        // Read the count and mask only now, because a rebuild changes both. The earlier probe has
        // shown that the key is absent, so the first empty or deleted bucket can be taken without
        // comparing keys.
        const uint32_t n1 = bucket_count() - 1;
        uint32_t index = (tag & m_Mask) / kUnit;
        Bucket* b = buckets() + index;
        for (uint32_t step = 1; b->tag < open_hash_map_detail::kDeletedTag; ++step)
        {
            index = (index + step) & n1;
            b = buckets() + index;
        }
        ++m_Count;
        // A reused deleted bucket was already charged to the budget when it was first filled.
        if (b->tag == open_hash_map_detail::kEmptyTag)
            --m_FreeBudget;
        b->tag = tag;
        // A key type that accepts a memory label is built with the map's own label.
        if constexpr (std::is_constructible_v<Key, const Key&, MemLabelId>)
            ::new (static_cast<void*>(b->m_Key)) Key(key, m_Label);
        else
            ::new (static_cast<void*>(b->m_Key)) Key(key);
        ::new (static_cast<void*>(b->m_Value)) Value();
        return b->value();
    }

    // The iterator must point at a live element, not at end().
    void erase(iterator it)
    {
        Bucket* b = it.bucket();
        destroy(*b);
        // Marked deleted rather than empty, because an empty tag would end probes that passed
        // through here and hide keys stored further along. The budget is not given back for the
        // same reason: the bucket still lengthens probes.
        b->tag = open_hash_map_detail::kDeletedTag;
        --m_Count;
    }
    // Convenience over find and erase; answers whether the key was there.
    bool erase(const Key& key)
    {
        iterator it = find(key);
        if (it == end())
            return false;
        erase(it);
        return true;
    }

    // Gives the table's memory back as well, so the next insertion allocates again.
    void clear()
    {
        release();
        // release() leaves m_Buckets pointing at the freed block, so the fields must return to the
        // shared table before the map is used again.
        m_Buckets = const_cast<void*>(open_hash_map_detail::kSharedEmptyTable);
        m_Mask = 0;
        m_Count = 0;
        m_FreeBudget = 0;
    }

    void swap(open_hash_map& other) noexcept
    {
        std::swap(m_Buckets, other.m_Buckets);
        std::swap(m_Mask, other.m_Mask);
        std::swap(m_Count, other.m_Count);
        std::swap(m_FreeBudget, other.m_FreeBudget);
        // The label travels with the buckets, since they are freed with the label they were
        // allocated under.
        std::swap(m_Label, other.m_Label);
    }

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // The mask is (count - 1) * kUnit: with a unit of 4, 64 buckets have mask 252, and 252 / 4 + 1
    // gives 64 again. The shared table's mask of 0 gives one bucket.
    uint32_t bucket_count() const { return m_Mask / kUnit + 1; }
    uint32_t free_budget() const { return m_FreeBudget; }
    MemLabelId get_memory_label() const { return m_Label; }
    bool is_shared_empty() const { return m_Buckets == open_hash_map_detail::kSharedEmptyTable; }

private:
    Bucket* buckets() const { return static_cast<Bucket*>(m_Buckets); }

    Bucket* find_bucket(const Key& key)
    {
        const uint32_t tag = Hash()(key) & ~3u;
        return probe_for(key, tag);
    }

    // Answers the key's bucket, or one past the last bucket when the key is absent. An empty map
    // needs no special case: its single shared bucket is empty and ends the probe at once.
    Bucket* probe_for(const Key& key, uint32_t tag)
    {
        const uint32_t n1 = bucket_count() - 1;
        uint32_t index = (tag & m_Mask) / kUnit;
        for (uint32_t step = 1;; ++step)
        {
            Bucket* b = buckets() + index;
            // The tag passed in has its low two bits clear and can equal neither mark, so a key is
            // read only from a live bucket.
            if (b->tag == tag && Equal()(b->key(), key))
                return b;
            // Only an empty bucket proves absence; a deleted one is stepped over.
            if (b->tag == open_hash_map_detail::kEmptyTag)
                return buckets() + n1 + 1;
            // The free budget keeps empty buckets, so a full cycle never happens;
            // the bound only guards a corrupted table.
            if (step > n1)
                return buckets() + n1 + 1;
            // The growing step reaches each bucket of a power-of-two table once: from 5 in a table
            // of 8 the order is 5, 6, 0, 3, 7, 4, 2, 1.
            index = (index + step) & n1;
        }
    }

    // Leaves the tag alone; the caller must mark the bucket deleted or free the whole block.
    static void destroy(Bucket& b)
    {
        b.key_ptr()->~Key();
        b.value().~Value();
    }

    void release()
    {
        // The shared table is read-only and belongs to no map, so it must never be freed.
        if (is_shared_empty())
            return;
        const uint32_t n = bucket_count();
        for (uint32_t i = 0; i < n; ++i)
        {
            if (buckets()[i].tag < open_hash_map_detail::kDeletedTag)
                destroy(buckets()[i]);
        }
        open_hash_map_detail::FreeBuckets(m_Buckets, m_Label);
    }

    // Moves the live entries into a new table and drops the deleted marks. The count must be a
    // power of two with room for the live entries. The limit allows 2^30 buckets with a unit of 4
    // and 2^29 with a unit of 8.
    void rebuild(uint64_t count)
    {
        // The mask, (count - 1) * unit, must fit its 32 bits.
        if ((count - 1) * kUnit > UINT32_MAX)
            open_hash_map_detail::TableTooLarge(count);
        const uint32_t newCount = static_cast<uint32_t>(count);
        const uint32_t newMask = (newCount - 1) * kUnit;
        Bucket* fresh = static_cast<Bucket*>(open_hash_map_detail::AllocateBuckets(newCount, sizeof(Bucket), alignof(Bucket), m_Label));
        for (uint32_t i = 0; i < newCount; ++i)
            fresh[i].tag = open_hash_map_detail::kEmptyTag;

        if (!is_shared_empty())
        {
            const uint32_t oldCount = bucket_count();
            for (uint32_t i = 0; i < oldCount; ++i)
            {
                Bucket& from = buckets()[i];
                if (from.tag >= open_hash_map_detail::kDeletedTag)
                    continue;
                // The stored tag gives the new position without hashing the key. Keys are already
                // distinct and the new table has no deleted marks, so looking for an empty tag is
                // enough.
                uint32_t index = (from.tag & newMask) / kUnit;
                for (uint32_t step = 1; fresh[index].tag != open_hash_map_detail::kEmptyTag; ++step)
                    index = (index + step) & (newCount - 1);
                Bucket& to = fresh[index];
                to.tag = from.tag;
                ::new (static_cast<void*>(to.m_Key)) Key(std::move(*from.key_ptr()));
                ::new (static_cast<void*>(to.m_Value)) Value(std::move(from.value()));
                // A moved-from key and value are still objects and need their destructors run
                // before the old block goes.
                destroy(from);
            }
            open_hash_map_detail::FreeBuckets(m_Buckets, m_Label);
        }
        m_Buckets = fresh;
        m_Mask = newMask;
        // The budget is how many more empty buckets may be filled, two thirds of the table less
        // the live entries: 64 buckets with none give 42, and 128 with 42 give 85 - 42 = 43.
        m_FreeBudget = static_cast<uint32_t>((2ull * newCount) / 3 - m_Count);
    }

    // The const_cast is only for the field's type. A zero budget makes the first insertion rebuild
    // before it writes, so the shared table is never modified.
    void* m_Buckets = const_cast<void*>(open_hash_map_detail::kSharedEmptyTable);
    uint32_t m_Mask = 0;
    // Live entries only; deleted buckets show up just as spent budget.
    uint32_t m_Count = 0;
    uint32_t m_FreeBudget = 0;
    MemLabelId m_Label;
};
