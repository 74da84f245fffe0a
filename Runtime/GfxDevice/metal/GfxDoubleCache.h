// A hash cache from keys compared as raw bytes to values, read far more often
// than written.  The current table is published through an atomic pointer.
// In the lock-free form readers take no lock, so a published table is never
// written: an insertion copies it (grown when the entry would not fit), adds
// the entry and publishes the copy, and the replaced table is kept until the
// end of the following frame, since a reader may still walk it.  In the
// locked form readers share a ReadWriteLock, insertions go into the table in
// place and a table replaced by growth goes at once.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include <sparsehash/internal/densehashtable.h>
#include <xxhash.h>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/stl_allocator.h"

enum class GfxDoubleCacheConcurrencyPolicy
{
    LockedGet,
    LocklessGet,
};

constexpr uint32_t kGfxGenericHashSeed = 0x8F37154Bu;
constexpr MemLabelId kGfxDoubleCacheLabel{25};

// XXH32 over every byte of the key, padding included: callers zero-fill keys.
struct GfxGenericHash
{
    template<class Key>
    size_t operator()(const Key& key) const
    {
        return XXH32(&key, sizeof(Key), kGfxGenericHashSeed);
    }
};

struct MemCmpEqualTo
{
    template<class Key>
    bool operator()(const Key& a, const Key& b) const
    {
        return std::memcmp(&a, &b, sizeof(Key)) == 0;
    }
};

// Empty key: every byte 0xFE; deleted key: every byte 0xFF.  Keys with
// padding give their own generator, which leaves the padding at 0xFE.
template<class Key>
struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    static Key Empty()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFE, sizeof(Key));
        return key;
    }
    static Key Deleted()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFF, sizeof(Key));
        return key;
    }
};

// The table's storage: the engine's labelled allocator with the typedefs the
// hash table asks for.
template<class T>
class GfxDoubleCacheAllocator : public stl_allocator<T>
{
public:
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<class U>
    struct rebind
    {
        typedef GfxDoubleCacheAllocator<U> other;
    };
    GfxDoubleCacheAllocator() noexcept : stl_allocator<T>(kGfxDoubleCacheLabel) {}
    template<class U>
    GfxDoubleCacheAllocator(const GfxDoubleCacheAllocator<U>& other) noexcept : stl_allocator<T>(other.label())
    {
    }
};

template<class Key, class Value>
struct GfxDoubleCacheSelectKey
{
    typedef const Key& result_type;
    const Key& operator()(const std::pair<Key, Value>& entry) const { return entry.first; }
};
template<class Key, class Value>
struct GfxDoubleCacheSetKey
{
    void operator()(std::pair<Key, Value>* entry, const Key& key) const { entry->first = key; }
};

template<class Key, class Value>
using GfxDoubleCacheTable = google::dense_hashtable<std::pair<Key, Value>, Key, GfxGenericHash,
    GfxDoubleCacheSelectKey<Key, Value>, GfxDoubleCacheSetKey<Key, Value>, MemCmpEqualTo,
    GfxDoubleCacheAllocator<std::pair<Key, Value>>>;

// Holds a replaced table until the end of the frame after the one that
// replaced it, then frees it and itself.
template<class Table>
class DelayedDeletor : public EndOfFrameCallback
{
public:
    explicit DelayedDeletor(Table* table) : m_Table(table) {}
    void OnEndOfFrame() override
    {
        ZERUZ_DELETE(m_Table, kGfxDoubleCacheLabel);
        m_Table = nullptr;
        ZERUZ_DELETE(this, kGfxDoubleCacheLabel);
    }

private:
    Table* m_Table;
};

template<class Key, class Value, class Hash = GfxGenericHash, class Equal = MemCmpEqualTo,
    GfxDoubleCacheConcurrencyPolicy Policy = GfxDoubleCacheConcurrencyPolicy::LocklessGet,
    class Generator = GfxDoubleCacheDefaultEmptyDeletedGenerator<Key>>
class GfxDoubleCache
{
public:
    typedef GfxDoubleCacheTable<Key, Value> Table;
    typedef std::conditional_t<Policy == GfxDoubleCacheConcurrencyPolicy::LockedGet, ReadWriteLock, Mutex> Lock;
    // The lock-free form answers a reference to the entry's slot, the locked
    // form a copy read under the lock.
    typedef std::conditional_t<Policy == GfxDoubleCacheConcurrencyPolicy::LockedGet, Value, Value&> Result;

    GfxDoubleCache() { m_Table.store(NewEmptyTable(), std::memory_order_release); }
    ~GfxDoubleCache() { ZERUZ_DELETE(m_Table.load(std::memory_order_acquire), kGfxDoubleCacheLabel); }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // The value for the key, made by creator(key) on a miss.  A creator that
    // answers a null value leaves it in the entry and is not asked again.
    template<class Creator>
    Result Get(const Key& key, Creator&& creator)
    {
        if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LockedGet)
        {
            {
                ReadWriteLock::AutoReadLock read(m_Lock);
                Table* table = m_Table.load(std::memory_order_acquire);
                auto it = table->find(key);
                if (it != table->end() && it->second != Value())
                    return it->second;
            }
            ReadWriteLock::AutoWriteLock write(m_Lock);
            return InsertLocked(key, creator);
        }
        else
        {
            Table* table = m_Table.load(std::memory_order_acquire);
            auto it = table->find(key);
            if (it != table->end() && it->second != Value())
                return it->second;
            Mutex::AutoLock lock(m_Lock);
            return InsertPublishing(key, creator);
        }
    }

    // Every value passed to release, then the table emptied to 32 buckets.
    template<class Release>
    void Clear(Release&& release)
    {
        if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LockedGet)
        {
            ReadWriteLock::AutoWriteLock write(m_Lock);
            ClearLocked(release);
        }
        else
        {
            Mutex::AutoLock lock(m_Lock);
            ClearLocked(release);
        }
    }

    // The value of a key without making one: Value() when absent.  The
    // lock-free form reads without a lock.
    Value Find(const Key& key) const
    {
        if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LockedGet)
        {
            ReadWriteLock::AutoReadLock read(m_Lock);
            return FindIn(*m_Table.load(std::memory_order_acquire), key);
        }
        else
            return FindIn(*m_Table.load(std::memory_order_acquire), key);
    }

    // Erases a key in place (its slot takes the deleted key); its value goes
    // to release.  An absent key changes nothing.
    template<class Release>
    void Erase(const Key& key, Release&& release)
    {
        if constexpr (Policy == GfxDoubleCacheConcurrencyPolicy::LockedGet)
        {
            ReadWriteLock::AutoWriteLock write(m_Lock);
            EraseLocked(key, release);
        }
        else
        {
            Mutex::AutoLock lock(m_Lock);
            EraseLocked(key, release);
        }
    }

    // The current table's sizes (tests, reports).
    size_t GetBucketCount() const { return m_Table.load(std::memory_order_acquire)->bucket_count(); }
    size_t GetEntryCount() const { return m_Table.load(std::memory_order_acquire)->size(); }
    const Table* PeekTable() const { return m_Table.load(std::memory_order_acquire); }

private:
    static Table* NewEmptyTable()
    {
        Table* table = ZERUZ_NEW(Table, kGfxDoubleCacheLabel);
        table->set_empty_key(std::pair<Key, Value>(Generator::Empty(), Value()));
        table->set_deleted_key(Generator::Deleted());
        return table;
    }

    // Whether one more entry fits without the table growing.
    static bool FitsOneMore(const Table& table)
    {
        float shrink = 0.0f, grow = 0.0f;
        table.get_resizing_parameters(&shrink, &grow);
        return static_cast<float>(table.size() + 1) <= static_cast<float>(table.bucket_count()) * grow;
    }
    // The bucket count the growth rule gives for one more entry.
    static size_t BucketsForOneMore(const Table& table)
    {
        float shrink = 0.0f, grow = 0.0f;
        table.get_resizing_parameters(&shrink, &grow);
        size_t buckets = table.bucket_count();
        while (static_cast<float>(table.size() + 1) > static_cast<float>(buckets) * grow)
            buckets *= 2;
        return buckets;
    }

    // The locked form: no reader walks the table while the write lock is held.
    template<class Creator>
    Value& InsertLocked(const Key& key, Creator& creator)
    {
        Table* table = m_Table.load(std::memory_order_acquire);
        if (FitsOneMore(*table))
        {
            std::pair<typename Table::iterator, bool> placed = table->insert(std::pair<Key, Value>(key, Value()));
            if (placed.second)
                placed.first->second = creator(key);
            return placed.first->second;
        }
        auto it = table->find(key);
        if (it != table->end())
            return it->second;
        Table* grown = ZERUZ_NEW(Table, kGfxDoubleCacheLabel, *table, BucketsForOneMore(*table));
        m_Table.store(grown, std::memory_order_release);
        ZERUZ_DELETE(table, kGfxDoubleCacheLabel);
        Value value = creator(key);
        return grown->insert(std::pair<Key, Value>(key, std::move(value))).first->second;
    }

    // The lock-free form, under the mutex: the entry goes into a copy that
    // readers see only once it is complete.
    template<class Creator>
    Value& InsertPublishing(const Key& key, Creator& creator)
    {
        Table* table = m_Table.load(std::memory_order_acquire);
        auto it = table->find(key);
        if (it != table->end())
            return it->second;
        Table* next = ZERUZ_NEW(Table, kGfxDoubleCacheLabel, *table, BucketsForOneMore(*table));
        Value value = creator(key);
        Value& slot = next->insert(std::pair<Key, Value>(key, std::move(value))).first->second;
        m_Table.store(next, std::memory_order_release);
        RegisterEndOfFrameCallback(ZERUZ_NEW(DelayedDeletor<Table>, kGfxDoubleCacheLabel, table), true);
        return slot;
    }

    static Value FindIn(const Table& table, const Key& key)
    {
        auto it = table.find(key);
        return it != table.end() ? it->second : Value();
    }

    template<class Release>
    void EraseLocked(const Key& key, Release& release)
    {
        Table* table = m_Table.load(std::memory_order_acquire);
        auto it = table->find(key);
        if (it == table->end())
            return;
        Value value = it->second;
        table->erase(it);
        release(value);
    }

    template<class Release>
    void ClearLocked(Release& release)
    {
        Table* table = m_Table.load(std::memory_order_acquire);
        for (auto it = table->begin(); it != table->end(); ++it)
            release(it->second);
        // Readers of the lock-free form may still walk the old table.
        Table* empty = NewEmptyTable();
        m_Table.store(empty, std::memory_order_release);
        if (Policy == GfxDoubleCacheConcurrencyPolicy::LocklessGet)
            RegisterEndOfFrameCallback(ZERUZ_NEW(DelayedDeletor<Table>, kGfxDoubleCacheLabel, table), true);
        else
            ZERUZ_DELETE(table, kGfxDoubleCacheLabel);
    }

    std::atomic<Table*> m_Table{nullptr};
    mutable Lock m_Lock;
};
