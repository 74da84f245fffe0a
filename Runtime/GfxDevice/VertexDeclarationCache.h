// Vertex declarations cached by channel layout.  Lookups happen for every
// draw, from the device's thread and from render jobs.  With one rendering
// thread an ordered map serves them; when rendering is threaded a hash table
// is read without locks and replaced, copy-on-write, under the writer lock.
// Replaced tables are freed at the end of the following frame, after any
// reader still walking them has finished.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Base of the back ends' declarations: which of the four streams the
// layout's channels use.
class VertexDeclaration
{
public:
    explicit VertexDeclaration(const VertexChannelsInfo& channels);
    virtual ~VertexDeclaration() = default;
    bool UsesStream(int stream) const { return stream >= 0 && stream < kMaxVertexStreams && m_StreamUsed[stream] != 0; }

private:
    uint8_t m_StreamUsed[kMaxVertexStreams] = {};
};

// XXH32 of the 56 key bytes, seed 0x8F37154B.
uint32_t HashVertexChannelsInfo(const VertexChannelsInfo& key);

struct VertexChannelsInfoLess
{
    // Seven 64-bit words compared from the last to the first.
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
};

class VertexDeclarationTable;

class VertexDeclarationCache
{
public:
    // The lock-free table is used in threading modes 2 to 5, the ordered map
    // in modes 0 and 1; by default the process's current mode decides.
    VertexDeclarationCache();
    explicit VertexDeclarationCache(bool lockFree);
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& key);
    // Destroys every declaration of the lock-free table and resets it to 32
    // empty buckets, then empties the ordered map.  Owners call it before
    // they are destroyed.
    void Clear();

    bool IsLockFree() const { return m_LockFree; }
    // The lock-free table's current bucket count and entry count.
    size_t GetBucketCount() const;
    size_t GetEntryCount() const;
    // Replaced tables not yet handed to the end-of-frame list.
    size_t GetRetainedTableCount() const;

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    VertexDeclaration* LookupLockFree(const VertexChannelsInfo& key);
    void Retire(VertexDeclarationTable* table);
    void FreeRetained();

    bool m_LockFree;
    std::map<VertexChannelsInfo, VertexDeclaration*, VertexChannelsInfoLess> m_Map;
    std::atomic<VertexDeclarationTable*> m_Table;
    std::mutex m_WriterMutex;
    std::vector<VertexDeclarationTable*> m_Retained;
};
