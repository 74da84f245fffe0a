// Pools of temporary render textures and GPU buffers, keyed by their full
// descriptor: the most recently returned match is handed out first, and
// idle members age by one per collection until they pass the caller's
// limit (15 per frame, 0 on a scene load).
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>
#include <cstring>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Utilities/open_hash_map.h"

class GfxBuffer;

namespace RenderBufferManagerDetail
{
// A descriptor with its hash (DescHash), the free lists' key: a texture
// going back to the pool under the descriptor it was handed out with
// reuses the hash instead of hashing its bytes again.
struct HashedDesc
{
    RenderTextureDesc desc;
    uint32_t hash;
};

struct TextureEntry
{
    TextureEntry* prev;
    TextureEntry* next;
    int32_t frame;
    int32_t instanceID;
    bool free;  // on its descriptor's free list rather than in use
    // The texture itself: it tells the pool when it is destroyed, so the
    // pointer never outlives it.
    RenderTexture* texture;
    // The descriptor the texture was last handed out or pooled with.
    HashedDesc key;
};

struct BufferEntry
{
    BufferEntry* prev;
    BufferEntry* next;
    int32_t frame;
    GfxBuffer* buffer;
};

struct BufferKey
{
    uint64_t size;
    uint32_t usage;
    uint32_t stride;
    bool operator==(const BufferKey& o) const { return size == o.size && usage == o.usage && stride == o.stride; }
};
static_assert(sizeof(BufferKey) == 16, "hashed as its 16 bytes");

// XXH32 over the key's bytes with the engine's map seed (the value
// ComputeStringHash32 gives), expanded for the key's fixed size.
struct DescHash
{
    uint32_t operator()(const RenderTextureDesc& d) const;
};
inline HashedDesc MakeHashedDesc(const RenderTextureDesc& d) { return HashedDesc{d, DescHash()(d)}; }
struct HashedDescHash
{
    uint32_t operator()(const HashedDesc& k) const { return k.hash; }
};
// The descriptor's own equality, its bytes.
struct HashedDescEqual
{
    bool operator()(const HashedDesc& a, const HashedDesc& b) const { return std::memcmp(&a.desc, &b.desc, sizeof(a.desc)) == 0; }
};
struct BufferKeyHash
{
    uint32_t operator()(const BufferKey& k) const;
};
} // namespace RenderBufferManagerDetail

class RenderBufferManager
{
public:
    class Textures
    {
    public:
        Textures();
        ~Textures();
        RenderTexture* GetTempBuffer(const RenderTextureDesc& desc);
        RenderTexture* GetTempBufferSized(int width, int height, int depthBufferFormat, int colorFormat, int readWrite, uint32_t tempFlags,
                                          int antiAliasing, uint32_t memoryless);
        RenderTexture* GetTempBufferSized(int width, int height, int volumeDepth, int depthBufferFormat, int colorFormat, int readWrite,
                                          uint32_t tempFlags, int antiAliasing, uint32_t memoryless);
        void ReleaseTempBuffer(RenderTexture* texture);
        void GarbageCollect(int maximumAge);
        void Cleanup();
        // A pooled texture destroyed by someone else leaves the pool.
        void Forget(RenderTexture* texture);
        size_t GetFreeDescriptorCount() const { return m_Free.size(); }
        // Free textures for one descriptor, newest first (tests, tools).
        size_t CountFree(const RenderTextureDesc& desc) const;
        int GetNameCounter() const { return m_NameCounter; }

    private:
        typedef RenderBufferManagerDetail::TextureEntry Entry;
        void FreeEntry(Entry* entry, bool destroyTexture);
        open_hash_map<RenderBufferManagerDetail::HashedDesc, Entry*, RenderBufferManagerDetail::HashedDescHash,
                      RenderBufferManagerDetail::HashedDescEqual>
            m_Free{kMemTexture};
        Entry m_InUse;  // sentinel of the in-use list
        int32_t m_NameCounter = 0;
        int32_t m_Frame = 0;
        BlockPool m_Pool;
    };

    class Buffers
    {
    public:
        Buffers();
        ~Buffers();
        GfxBuffer* GetTempBuffer(uint64_t size, uint32_t usage, uint32_t stride);
        void ReleaseTempBuffer(GfxBuffer* buffer);
        void GarbageCollect(int maximumAge);
        void Cleanup();

    private:
        typedef RenderBufferManagerDetail::BufferEntry Entry;
        open_hash_map<RenderBufferManagerDetail::BufferKey, Entry*, RenderBufferManagerDetail::BufferKeyHash> m_Free{kMemGfxDevice};
        int32_t m_Frame = 0;
        BlockPool m_Pool;
    };

    Textures& GetTextures() { return m_Textures; }
    Buffers& GetBuffers() { return m_Buffers; }
    void GarbageCollect(int maximumAge)
    {
        m_Textures.GarbageCollect(maximumAge);
        m_Buffers.GarbageCollect(maximumAge);
    }
    void Cleanup()
    {
        m_Textures.Cleanup();
        m_Buffers.Cleanup();
    }
    int GetStereoMode() const { return m_StereoMode; }
    void SetStereoMode(int mode) { m_StereoMode = mode; }

private:
    Textures m_Textures;
    int32_t m_StereoMode = 0;
    Buffers m_Buffers;
};

RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* PeekRenderBufferManager();
void InitializeRenderBufferManager();
void CleanupRenderBufferManager();

// The per-frame collection of the player loop (maximum age 15).
void RenderBufferManagerFrameCollect();
