/*
 * Finds the declaration for a vertex channel layout and creates it on the first request. In
 * lock-free mode readers search a published hash table; a miss takes the writer mutex, copies the
 * table, adds the entry and swaps the pointer. The old table is retired rather than deleted, since
 * a reader may still be searching it: an end-of-frame callback frees it, or it is kept until
 * FreeRetained. Otherwise lookups use an ordered map with no locking at all, so they must not
 * overlap.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerFrameSteps.h"

#include <sparsehash/internal/densehashtable.h>
#include <sparsehash/internal/libc_allocator_with_realloc.h>
#include <xxhash.h>

#include <cstring>
#include <memory>

namespace
{
constexpr uint32_t kVertexDeclarationHashSeed = 0x8F37154B;
constexpr size_t kMinBuckets = 32;

struct DeclarationEntry
{
    VertexChannelsInfo key;
    VertexDeclaration* declaration;
};
static_assert(sizeof(DeclarationEntry) == 64, "declaration entries are 64 bytes");

struct KeyHash
{
    size_t operator()(const VertexChannelsInfo& key) const { return HashVertexChannelsInfo(key); }
};
struct KeyEqual
{
    // Compares raw bytes, just as the hash reads them, so two layouts match only if each byte is
    // equal, unused channels included.
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};
struct ExtractKey
{
    typedef const VertexChannelsInfo& result_type;
    const VertexChannelsInfo& operator()(const DeclarationEntry& e) const { return e.key; }
};
struct SetKey
{
    void operator()(DeclarationEntry* e, const VertexChannelsInfo& key) const
    {
        e->key = key;
        e->declaration = nullptr;
    }
};

VertexChannelsInfo FilledKey(uint8_t byte)
{
    VertexChannelsInfo key;
    for (ChannelInfo& c : key.channels)
        c.stream = c.offset = c.format = c.dimension = byte;
    return key;
}
}

class VertexDeclarationTable
    : public google::dense_hashtable<DeclarationEntry, VertexChannelsInfo, KeyHash, ExtractKey, SetKey, KeyEqual, google::libc_allocator_with_realloc<DeclarationEntry>>
{
    using Base = google::dense_hashtable<DeclarationEntry, VertexChannelsInfo, KeyHash, ExtractKey, SetKey, KeyEqual, google::libc_allocator_with_realloc<DeclarationEntry>>;

public:
    VertexDeclarationTable() : Base(0)
    {
        // dense_hashtable marks free and erased buckets with two reserved keys. They must differ
        // and must never be looked up as real layouts, and the empty one has to be set before any
        // insertion.
        set_empty_key(DeclarationEntry{FilledKey(0xFE), nullptr});
        set_deleted_key(FilledKey(0xFF));
    }
    VertexDeclarationTable(const VertexDeclarationTable& other, size_t minBuckets) : Base(other, minBuckets) {}
};

namespace
{
// Frees a replaced table once the frame after its replacement has ended,
// then itself.
class DelayedDeletor : public EndOfFrameCallback
{
public:
    explicit DelayedDeletor(VertexDeclarationTable* table) : m_Table(table) {}
    void OnEndOfFrame() override
    {
        delete m_Table;
        delete this;
    }

private:
    VertexDeclarationTable* m_Table;
};
}

VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& channels)
{
    for (const ChannelInfo& c : channels.channels)
    {
        if (c.IsValid() && c.stream < kMaxVertexStreams)
            m_StreamUsed[c.stream] = 1;
    }
}

uint32_t HashVertexChannelsInfo(const VertexChannelsInfo& key)
{
    return XXH32(&key, sizeof(key), kVertexDeclarationHashSeed);
}

bool VertexChannelsInfoLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    uint64_t wa[7];
    uint64_t wb[7];
    std::memcpy(wa, &a, sizeof(wa));
    std::memcpy(wb, &b, sizeof(wb));
    // The last 8 bytes weigh most: keys that differ in words 0 and 6 are ordered by word 6. The
    // order is consistent but carries no meaning.
    for (int i = 6; i >= 0; --i)
    {
        if (wa[i] != wb[i])
            return wa[i] < wb[i];
    }
    return false;
}

VertexDeclarationCache::VertexDeclarationCache() : VertexDeclarationCache(GetGfxThreadingMode() >= kGfxThreadingModeThreaded) {}

// The table is made in map mode too, so m_Table is never null and its users need no check.
VertexDeclarationCache::VertexDeclarationCache(bool lockFree) : m_LockFree(lockFree), m_Table(new VertexDeclarationTable()) {}

// Declarations are not destroyed here; that takes a call to Clear beforehand.
VertexDeclarationCache::~VertexDeclarationCache()
{
    FreeRetained();
    delete m_Table.load();
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& key)
{
    if (m_LockFree)
        return LookupLockFree(key);
    auto it = m_Map.lower_bound(key);
    if (it != m_Map.end() && it->first == key)
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    m_Map.emplace_hint(it, key, declaration);
    return declaration;
}

VertexDeclaration* VertexDeclarationCache::LookupLockFree(const VertexChannelsInfo& key)
{
    // Published tables are never written again, so readers need no lock:
    // an insertion builds a new table and publishes it whole.
    {
        const VertexDeclarationTable* table = m_Table.load();
        auto it = table->find(key);
        if (it != table->end() && it->declaration != nullptr)
            return it->declaration;
    }
    std::lock_guard<std::mutex> lock(m_WriterMutex);
    // Another writer may have added the key between the first search and the lock, so the search
    // is repeated on the current table.
    VertexDeclarationTable* table = m_Table.load();
    auto it = table->find(key);
    if (it != table->end() && it->declaration != nullptr)
        return it->declaration;

    // Grow to the smallest power of two (at least 32) whose half exceeds the
    // new count; otherwise keep the bucket count.
    const size_t count = table->size() + 1;
    size_t buckets = table->bucket_count();
    // Count 17 in 32 buckets exceeds 16, so the copy gets 64; count 16 stays at 32.
    if (count > buckets / 2)
    {
        buckets = kMinBuckets;
        while (buckets / 2 < count)
            buckets *= 2;
    }
    VertexDeclarationTable* replacement = new VertexDeclarationTable(*table, buckets);
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    auto inserted = replacement->insert(DeclarationEntry{key, declaration});
    // insert leaves an existing entry as it was, and an entry with a null declaration counts as a
    // miss above, so the new pointer is set explicitly. This must precede the store, after which
    // the table is only read.
    inserted.first->declaration = declaration;
    m_Table.store(replacement);
    Retire(table);
    return declaration;
}

void VertexDeclarationCache::Retire(VertexDeclarationTable* table)
{
    GfxEndOfFrameScheduler schedule = GetGfxEndOfFrameScheduler();
    if (schedule != nullptr)
    {
        auto* deletor = new DelayedDeletor(table);
        if (schedule(deletor))
            return;
        // Deletes only the callback; the table itself lives on in m_Retained.
        delete deletor;
    }
    m_Retained.push_back(table);
}

// Takes no lock and frees the tables at once, so no lookup may be running.
void VertexDeclarationCache::FreeRetained()
{
    for (VertexDeclarationTable* t : m_Retained)
        delete t;
    m_Retained.clear();
}

// Destroys the declarations at once and only retires the table that lists them, so no thread may
// be looking one up or using one meanwhile.
void VertexDeclarationCache::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_WriterMutex);
        VertexDeclarationTable* table = m_Table.load();
        for (auto it = table->begin(); it != table->end(); ++it)
        {
            if (it->declaration != nullptr)
                DestroyVertexDeclaration(it->declaration);
        }
        m_Table.store(new VertexDeclarationTable());
        Retire(table);
    }
    // The map's declarations are destroyed too: nothing uses them after a
    // clear, and leaving them would leak them.
    for (auto& entry : m_Map)
        DestroyVertexDeclaration(entry.second);
    m_Map.clear();
}

// In map mode the table stays empty, so this says nothing about the map.
size_t VertexDeclarationCache::GetBucketCount() const
{
    return m_Table.load()->bucket_count();
}

size_t VertexDeclarationCache::GetEntryCount() const
{
    return m_LockFree ? m_Table.load()->size() : m_Map.size();
}

size_t VertexDeclarationCache::GetRetainedTableCount() const
{
    return m_Retained.size();
}
