// A growable array of entries that begin with a 128-bit key, sorted lazily
// before lookups, with a key hash that tells two tables apart cheaply.
// Main thread.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "platform/gikit/GIKit.h"

// Keys order by their first 64-bit word, then the second.
struct GIKey
{
    uint64_t first = 0;
    uint64_t second = 0;
    friend bool operator==(const GIKey& a, const GIKey& b) { return a.first == b.first && a.second == b.second; }
    friend bool operator!=(const GIKey& a, const GIKey& b) { return !(a == b); }
    friend bool operator<(const GIKey& a, const GIKey& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; }
};

inline GIKey ToKey(const Hash128& h)
{
    GIKey k;
    memcpy(&k.first, h.bytes, 8);
    memcpy(&k.second, h.bytes + 8, 8);
    return k;
}
inline Hash128 ToHash(const GIKey& k)
{
    Hash128 h;
    memcpy(h.bytes, &k.first, 8);
    memcpy(h.bytes + 8, &k.second, 8);
    return h;
}
inline GIKey ToKey(const Geo::GeoGuid& g) { return { g.A, g.B }; }
inline Geo::GeoGuid ToGuid(const GIKey& k) { return { k.first, k.second }; }

template<class Entry>
class SortedKeyArray
{
public:
    void Append(const Entry& entry)
    {
        m_Entries.push_back(entry);
        m_NeedsSort = true;
        m_KeyHashDirty = true;
    }
    // Lower bound, then equality; null when absent.
    Entry* Find(const GIKey& key)
    {
        Sort();
        auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, [](const Entry& e, const GIKey& k) { return KeyOf(e) < k; });
        return it != m_Entries.end() && KeyOf(*it) == key ? &*it : nullptr;
    }
    // The last entry moves into the erased one's place.
    bool Erase(const GIKey& key)
    {
        Entry* e = Find(key);
        if (!e)
            return false;
        *e = m_Entries.back();
        m_Entries.pop_back();
        m_NeedsSort = true;
        m_KeyHashDirty = true;
        return true;
    }
    void Clear()
    {
        m_Entries.clear();
        m_NeedsSort = false;
        m_KeyHashDirty = true;
    }
    void Sort()
    {
        if (!m_NeedsSort)
            return;
        if (m_Entries.size() >= 2)
        {
            std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
            m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return KeyOf(a) == KeyOf(b); }), m_Entries.end());
        }
        m_NeedsSort = false;
    }
    // SpookyHash over the keys in order, seeds carried from key to key;
    // recomputed on every request once an append or erase made it dirty.
    GIKey GetKeyHash()
    {
        if (!m_KeyHashDirty)
            return m_KeyHash;
        Sort();
        uint64_t h1 = 0, h2 = 0;
        for (const Entry& e : m_Entries)
        {
            const GIKey k = KeyOf(e);
            uint64_t words[2] = { k.first, k.second };
            SpookyHash128(words, 16, &h1, &h2);
        }
        m_KeyHash = { h1, h2 };
        return m_KeyHash;
    }
    const std::vector<Entry>& Entries()
    {
        Sort();
        return m_Entries;
    }
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }
    bool NeedsSort() const { return m_NeedsSort; }

    static GIKey KeyOf(const Entry& e)
    {
        if constexpr (std::is_same_v<Entry, GIKey>)
            return e;
        else
            return e.key;
    }

private:
    std::vector<Entry> m_Entries;
    bool m_NeedsSort = false;
    bool m_KeyHashDirty = false;
    GIKey m_KeyHash;
};

// Keys in the other set only, keys in the current set only; nothing when the
// key hashes match.
inline void DiffSortedKeys(SortedKeyArray<GIKey>& current, SortedKeyArray<GIKey>& other, std::vector<GIKey>& onlyOther, std::vector<GIKey>& onlyCurrent)
{
    onlyOther.clear();
    onlyCurrent.clear();
    if (current.GetKeyHash() == other.GetKeyHash())
        return;
    const std::vector<GIKey>& a = current.Entries();
    const std::vector<GIKey>& b = other.Entries();
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        if (j == b.size() || (i < a.size() && a[i] < b[j]))
            onlyCurrent.push_back(a[i++]);
        else if (i == a.size() || b[j] < a[i])
            onlyOther.push_back(b[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
}
