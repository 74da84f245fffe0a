/*
 * Recycles temporary render textures and graphics buffers through free lists keyed by description,
 * so that a matching request reuses one instead of creating it. A texture keeps one entry for its
 * whole pooled life, which moves between the in-use list and a free list; a buffer has an entry
 * only while it is free. Requests take the newest entry of a list and collection frees from the
 * oldest. Ages count GarbageCollect calls, which advance the frame number stamped on an entry at
 * release.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

int GetActiveColorSpace();

using RenderBufferManagerDetail::BufferEntry;
using RenderBufferManagerDetail::BufferKey;
using RenderBufferManagerDetail::TextureEntry;

// Hashes the raw bytes of the descriptor, so padding would count too: descriptors meant to match
// must agree byte for byte.
uint32_t RenderBufferManagerDetail::DescHash::operator()(const RenderTextureDesc& d) const { return XXH32(&d, sizeof(d), kStringHashSeed); }
uint32_t RenderBufferManagerDetail::BufferKeyHash::operator()(const BufferKey& k) const { return XXH32(&k, sizeof(k), kStringHashSeed); }

namespace
{
// Null before first use and again after cleanup. The stereo query, the peek and the collections
// test it so that they don't create a manager.
RenderBufferManager* s_RenderBufferManager = nullptr;

bool TempPoolPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Circular free lists, newest first: the map holds the newest entry and
// newest->prev is the oldest.
template<class E>
void TempPoolInsertNewest(E*& newest, E* entry)
{
    if (newest == nullptr)
    {
        entry->prev = entry->next = entry;
        newest = entry;
        return;
    }
    // The new entry goes between the old newest and the oldest, which closes the ring with the
    // oldest's next pointing at it.
    entry->next = newest;
    entry->prev = newest->prev;
    newest->prev->next = entry;
    newest->prev = entry;
    newest = entry;
}

// Unlinks an entry from its circular list; false when it was the last one.
template<class E>
bool TempPoolUnlinkCircular(E*& newest, E* entry)
{
    // The reference often is the map's own slot, which is null from here on. The caller must then
    // erase that slot, because a request takes a found list to be non-empty.
    if (entry->next == entry)
    {
        newest = nullptr;
        return false;
    }
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    if (newest == entry)
        newest = entry->next;
    entry->prev = entry->next = nullptr;
    return true;
}
} // namespace

int GetRenderBufferManagerStereoMode() { return s_RenderBufferManager != nullptr ? s_RenderBufferManager->GetStereoMode() : 0; }

RenderBufferManager& GetRenderBufferManager()
{
    if (s_RenderBufferManager == nullptr)
        InitializeRenderBufferManager();
    return *s_RenderBufferManager;
}
RenderBufferManager* PeekRenderBufferManager() { return s_RenderBufferManager; }
void InitializeRenderBufferManager()
{
    if (s_RenderBufferManager == nullptr)
        s_RenderBufferManager = new RenderBufferManager();
}
void CleanupRenderBufferManager()
{
    if (s_RenderBufferManager == nullptr)
        return;
    s_RenderBufferManager->Cleanup();
    delete s_RenderBufferManager;
    // Cleared last, so that a GetRenderBufferManager call made during the cleanup gets this
    // manager and doesn't create another.
    s_RenderBufferManager = nullptr;
}
void RenderBufferManagerFrameCollect()
{
    if (s_RenderBufferManager != nullptr)
        s_RenderBufferManager->GarbageCollect(15);
}

namespace
{
// Loading a scene drops every free temporary texture; shutting down drops
// them all before the objects go.
void TempPoolSceneLoadCollect()
{
    if (s_RenderBufferManager != nullptr)
        s_RenderBufferManager->GarbageCollect(0);
}
void TempPoolRegisterEvents(void*)
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.worldDestroyedForSceneLoad.Register(&TempPoolSceneLoadCollect);
    events.beforeObjectsDestroyed.Register(&CleanupRenderBufferManager);
}
void TempPoolUnregisterEvents(void*)
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.worldDestroyedForSceneLoad.Unregister(&TempPoolSceneLoadCollect);
    events.beforeObjectsDestroyed.Unregister(&CleanupRenderBufferManager);
}
} // namespace
ZERUZ_STATIC_INITIALIZER(s_TempPoolEvents, TempPoolRegisterEvents, TempPoolUnregisterEvents, 0, nullptr);

// ---- textures ----------------------------------------------------------------

RenderBufferManager::Textures::Textures() : m_Pool(kMemTexture, "RenderBufferManager::Textures::TextureEntry", sizeof(Entry), 4096, 16)
{
    // The head is a sentinel linked to itself: the list is empty when its next is the head, and
    // linking needs no null tests.
    m_InUse.prev = m_InUse.next = &m_InUse;
    m_InUse.frame = 0;
    m_InUse.instanceID = 0;
}

RenderBufferManager::Textures::~Textures() { Cleanup(); }

namespace
{
void TempInUseLink(TextureEntry& head, TextureEntry* e)
{
    e->free = false;
    e->next = head.next;
    e->prev = &head;
    head.next->prev = e;
    head.next = e;
}
void TempInUseUnlink(TextureEntry* e)
{
    // Valid only for an entry on the in-use list. Both kinds of list share prev and next, so an
    // entry can be on one at a time, and its free flag tells which.
    e->prev->next = e->next;
    e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}
} // namespace

void RenderBufferManager::Textures::FreeEntry(Entry* entry, bool destroyTexture)
{
    if (destroyTexture && entry->texture != nullptr)
    {
        RenderTexture* t = entry->texture;
        // The entry must be unlinked by now. Clearing the back pointer first makes a Forget during
        // the destruction return early instead of releasing the entry twice.
        t->SetTemporaryEntry(nullptr);
        DestroySingleObject(t);
    }
    m_Pool.Deallocate(entry);
}

// Normalises the request, then takes the newest free texture with the same description or creates
// one. Returns null for a cube map that isn't a square power of two or has a side below 1, for an
// antiAliasing below 1, and when a camera-relative size has no camera to refer to.
RenderTexture* RenderBufferManager::Textures::GetTempBuffer(const RenderTextureDesc& request)
{
    RenderTextureDesc d = request;
    GfxDevice& device = GetGfxDevice();
    const int resolved = RenderTexture::ResolveColorFormat(d.colorFormat);
    // The flag is part of the key, so dropping it where it doesn't apply lets requests with and
    // without it share textures.
    if ((d.flags & kRTFlagSRGB) != 0 && !(GetActiveColorSpace() == 1 && resolved != int(device.GetDefaultHDRRTFormat())))
        d.flags &= ~kRTFlagSRGB;

    // A side of 0 means the camera's full size and -n means that size divided by n: with a
    // 1920x1080 camera, -2 by -4 gives 960x270. Once one side is below 1, a positive other side
    // also becomes the camera's.
    if (d.width < 1 || d.height < 1)
    {
        if (d.dimension == kTexDimCUBE)
            return nullptr;
        const RenderTextureEnvironment& env = GetRenderTextureEnvironment();
        int cw = 0, ch = 0;
        if (env.currentCameraPixelSize == nullptr || !env.currentCameraPixelSize(cw, ch))
            return nullptr;
        d.width = d.width < 0 ? cw / -d.width : cw;
        d.height = d.height < 0 ? ch / -d.height : ch;
    }
    // The division can reach 0, as in 3 / 8.
    d.width = std::max(d.width, 1);
    d.height = std::max(d.height, 1);
    if (d.dimension == kTexDimCUBE && (d.width != d.height || !TempPoolPowerOfTwo(d.width)))
        return nullptr;
    if (d.antiAliasing < 1)
        return nullptr;

    // Done before hashing, so that the key describes the texture as it will really be made.
    RenderTexture::SanitizeDesc(d);
    // An invalid description doesn't end the request; it only keeps CreateInternal from running on
    // a new texture.
    const bool valid = RenderTexture::ValidateDesc(d, device, GetGraphicsCaps(), nullptr);

    RenderTexture* texture = nullptr;
    const RenderBufferManagerDetail::HashedDesc key = RenderBufferManagerDetail::MakeHashedDesc(d);
    auto it = m_Free.find(key);
    if (it != m_Free.end())
    {
        // A reference into the map, so unlinking updates the stored list. The entry is copied out
        // first because unlinking changes newest.
        Entry*& newest = it->value();
        Entry* e = newest;
        if (!TempPoolUnlinkCircular(newest, e))
            m_Free.erase(it);
        TempInUseLink(m_InUse, e);
        e->key = key;
        texture = e->texture;
        {
            // Stored only when it differs: a pooled texture usually has these
            // settings already, and ApplySettings reads the record back at
            // once, which stalls behind fresh field-sized stores.
            GLTextureSettings s;
            s.m_FilterMode = 1;
            s.m_Aniso = 0;
            s.m_MipBias = 0;
            s.m_WrapU = s.m_WrapV = s.m_WrapW = 1;
            GLTextureSettings& current = texture->GetSettings();
            if (std::memcmp(&current, &s, sizeof(s)) != 0)
                current = s;
            texture->ApplySettings();
            const uint32_t flags = texture->GetRenderTextureDesc().flags;
            texture->SetFlags((flags & ~kRTFlagCreatedFromScript) | (d.flags & kRTFlagCreatedFromScript));
            if ((d.flags & kRTFlagCreatedFromScript) != 0)
                texture->DiscardContents(true, true);
            texture->SetVerticalOrientation(true);
        }
    }
    if (texture == nullptr)
    {
        ++m_NameCounter;
        texture = RenderTexture::CreateFromCode(kMemTexture);
        texture->SetHideFlags(61);
        char name[96];
        std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_NameCounter, d.width, d.height);
        texture->SetName(name);
        texture->SetRenderTextureDesc(d);
        texture->SetUseDynamicScale((d.flags & kRTFlagDynamicallyScalable) != 0 && GetRenderTextureCaps().dynamicResolution);
        texture->AwakeFromLoad(4);
        // Textures requested from script are returned without this creation step, as are those
        // with an invalid description.
        if ((d.flags & kRTFlagCreatedFromScript) == 0 && valid)
            texture->CreateInternal(true);
        // The block is raw memory with no constructor run. The fields are filled here, and free,
        // prev and next by TempInUseLink.
        Entry* e = static_cast<Entry*>(m_Pool.AllocateBlock());
        e->frame = m_Frame;
        e->instanceID = texture->GetInstanceID();
        e->texture = texture;
        e->key = key;
        // ReleaseTempBuffer and Forget find the entry through this pointer.
        texture->SetTemporaryEntry(e);
        TempInUseLink(m_InUse, e);
    }
    if ((d.flags & kRTFlagDepthSurfaceFlag) == 0)
        texture->HintSurfaceValues(0xE, 0, 1, false, 1.0f);
    return texture;
}

RenderTexture* RenderBufferManager::Textures::GetTempBufferSized(int width, int height, int depthBufferFormat, int colorFormat, int readWrite,
                                                                 uint32_t tempFlags, int antiAliasing, uint32_t memoryless)
{
    return GetTempBufferSized(width, height, 1, depthBufferFormat, colorFormat, readWrite, tempFlags, antiAliasing, memoryless);
}

RenderTexture* RenderBufferManager::Textures::GetTempBufferSized(int width, int height, int volumeDepth, int depthBufferFormat, int colorFormat,
                                                                 int readWrite, uint32_t tempFlags, int antiAliasing, uint32_t memoryless)
{
    RenderTextureDesc d;
    d.width = width;
    d.height = height;
    d.antiAliasing = antiAliasing;
    d.volumeDepth = volumeDepth;
    d.colorFormat = colorFormat;
    d.depthBufferFormat = depthBufferFormat;
    // The cube bit wins when the array bit is set as well.
    d.dimension = (tempFlags & 0x1u) != 0 ? kTexDimCUBE : (tempFlags & 0x20u) != 0 ? kTexDim2DArray : kTexDim2D;
    d.shadowSamplingMode = 2;
    d.vrUsage = 0;
    d.memoryless = memoryless;
    // The tempFlags bits are a separate numbering, translated one by one below. Any readWrite but
    // 1 asks for sRGB, which GetTempBuffer may still drop.
    uint32_t flags = kRTFlagAllowVerticalFlip | kRTFlagAutoGenerateMips | (readWrite != 1 ? kRTFlagSRGB : 0u);
    if ((tempFlags & 0x10u) != 0)
        flags |= kRTFlagRandomWrite;
    if ((tempFlags & 0x2u) != 0)
        flags |= kRTFlagCreatedFromScript;
    if ((tempFlags & 0x4u) != 0)
        flags |= kRTFlagDepthSurfaceFlag;
    if ((tempFlags & 0x40u) != 0)
        flags |= kRTFlagDynamicallyScalable;
    if ((tempFlags & 0x80u) != 0)
        flags |= kRTFlagBindMS;
    if ((tempFlags & 0x100u) != 0)
        flags |= kRTFlagMipMap;
    if ((tempFlags & 0x200u) != 0)
        flags &= ~kRTFlagAutoGenerateMips;
    d.flags = flags;
    return GetTempBuffer(d);
}

void RenderBufferManager::Textures::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    Entry* e = texture->GetTemporaryEntry();
    if (e == nullptr)
    {
        DebugStringToFile("Attempting to release a non-temporary RenderTexture as a temporary texture.", 0, __FILE__, __LINE__, kError,
                          texture->GetInstanceID());
        return;
    }
    e->frame = m_Frame;
    // A second release of a free texture keeps it once, wherever it sits in
    // its list; unlinking it from the in-use list again would break both.
    if (e->free)
        return;
    TempInUseUnlink(e);
    // The descriptor may have changed since the texture was handed out.
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    if (std::memcmp(&desc, &e->key.desc, sizeof(desc)) != 0)
        e->key = RenderBufferManagerDetail::MakeHashedDesc(desc);
    // Indexing adds a null slot when no list exists for the key, and the insert starts a ring in
    // it.
    TempPoolInsertNewest(m_Free[e->key], e);
    e->free = true;
    texture->HintSurfacesUnused(false);
}

void RenderBufferManager::Textures::GarbageCollect(int maximumAge)
{
    // Advancing first makes an entry released just before this call one frame old, so a maximumAge
    // of 0 drops it. With 15, an entry survives fifteen collections after its release and goes at
    // the sixteenth.
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        Entry*& newest = it->value();
        bool emptied = false;
        while (newest != nullptr)
        {
            Entry* oldest = newest->prev;
            const int age = m_Frame - oldest->frame;
            // The entries nearer the front were released later, so the first one young enough ends
            // the search. A negative age counts as too old.
            if (age >= 0 && age <= maximumAge)
                break;
            emptied = !TempPoolUnlinkCircular(newest, oldest);
            FreeEntry(oldest, true);
        }
        // The loop advances from this iterator after the erase, so the map must leave it usable.
        if (emptied)
            m_Free.erase(it);
    }
}

// Drops the pool's record of a texture without destroying the texture, whether it is free or in
// use. Textures without an entry are ignored.
void RenderBufferManager::Textures::Forget(RenderTexture* texture)
{
    Entry* e = texture != nullptr ? texture->GetTemporaryEntry() : nullptr;
    if (e == nullptr)
        return;
    texture->SetTemporaryEntry(nullptr);
    if (e->free)
    {
        // Finds the list by the current description, so a free texture's description must stay as
        // it was at release.
        auto it = m_Free.find(RenderBufferManagerDetail::MakeHashedDesc(texture->GetRenderTextureDesc()));
        if (it != m_Free.end() && !TempPoolUnlinkCircular(it->value(), e))
            m_Free.erase(it);
    }
    else
        TempInUseUnlink(e);
    m_Pool.Deallocate(e);
}

size_t RenderBufferManager::Textures::CountFree(const RenderTextureDesc& desc) const
{
    auto it = m_Free.find(RenderBufferManagerDetail::MakeHashedDesc(desc));
    if (it == m_Free.end())
        return 0;
    size_t n = 0;
    const Entry* first = it->value();
    const Entry* e = first;
    // A list found in the map has at least one entry, so counting before testing is right and ends
    // on returning to the first.
    do
    {
        ++n;
        e = e->next;
    } while (e != first);
    return n;
}

void RenderBufferManager::Textures::Cleanup()
{
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        // A copy, unlike in GarbageCollect: the map's slots go stale as entries are freed, until
        // the clear below.
        Entry* newest = it->value();
        while (newest != nullptr)
        {
            Entry* oldest = newest->prev;
            TempPoolUnlinkCircular(newest, oldest);
            FreeEntry(oldest, true);
        }
    }
    m_Free.clear();
    // Textures still handed out are destroyed too, so callers must not use their pointers after
    // this.
    while (m_InUse.next != &m_InUse)
    {
        Entry* e = m_InUse.next;
        TempInUseUnlink(e);
        FreeEntry(e, true);
    }
}

// ---- buffers -------------------------------------------------------------------

RenderBufferManager::Buffers::Buffers() : m_Pool(kMemGfxDevice, "RenderBufferManager::Buffers::BufferEntry", sizeof(Entry), 4096, 16) {}

RenderBufferManager::Buffers::~Buffers() { Cleanup(); }

// Size, usage and stride must all match: a request for 1000 bytes doesn't take a free buffer of
// 1024. A reused buffer isn't initialised again, while a new one is. The caller gets null if
// creation fails.
GfxBuffer* RenderBufferManager::Buffers::GetTempBuffer(uint64_t size, uint32_t usage, uint32_t stride)
{
    const BufferKey key{size, usage, stride};
    auto it = m_Free.find(key);
    if (it != m_Free.end())
    {
        Entry*& newest = it->value();
        Entry* e = newest;
        if (!TempPoolUnlinkCircular(newest, e))
            m_Free.erase(it);
        GfxBuffer* buffer = e->buffer;
        // The entry goes back to the pool because a handed-out buffer isn't tracked; Cleanup can't
        // reach it until it is released.
        m_Pool.Deallocate(e);
        return buffer;
    }
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    desc.size = size;
    desc.usage = usage;
    desc.stride = stride;
    // Usage with a bit from 0x10 to 0x100 needs a compute buffer ID, which TempPoolDeleteBuffer
    // gives back: 0x10 gets one, 0x0F doesn't.
    if ((usage & 0x1F0u) != 0)
        desc.id = GetRealGfxDevice().CreateComputeBufferID();
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, nullptr, 0);
    return buffer;
}

// Release a buffer once per request: nothing here detects a repeat, which would list it twice and
// hand it to two callers.
void RenderBufferManager::Buffers::ReleaseTempBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    Entry* e = static_cast<Entry*>(m_Pool.AllocateBlock());
    e->frame = m_Frame;
    e->buffer = buffer;
    // No record was kept while the buffer was out, so the key comes from what the buffer itself
    // reports.
    const BufferKey key{buffer->GetSize(), buffer->GetDesc().usage, buffer->GetStride()};
    TempPoolInsertNewest(m_Free[key], e);
}

namespace
{
void TempPoolDeleteBuffer(GfxBuffer* buffer)
{
    // Read before the deletion, since the description belongs to the buffer.
    const ComputeBufferID id = buffer->GetDesc().id;
    GetGfxDevice().DeleteBuffer(buffer);
    if (id != 0)
        GetRealGfxDevice().FreeComputeBufferID(id);
}
} // namespace

void RenderBufferManager::Buffers::GarbageCollect(int maximumAge)
{
    // Ages work as for textures, with the counter advanced before the comparison.
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        Entry*& newest = it->value();
        bool emptied = false;
        while (newest != nullptr)
        {
            Entry* oldest = newest->prev;
            const int age = m_Frame - oldest->frame;
            if (age >= 0 && age <= maximumAge)
                break;
            emptied = !TempPoolUnlinkCircular(newest, oldest);
            TempPoolDeleteBuffer(oldest->buffer);
            m_Pool.Deallocate(oldest);
        }
        if (emptied)
            m_Free.erase(it);
    }
}

void RenderBufferManager::Buffers::Cleanup()
{
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        Entry* newest = it->value();
        while (newest != nullptr)
        {
            Entry* oldest = newest->prev;
            TempPoolUnlinkCircular(newest, oldest);
            // Without a device the buffers can't be deleted through it, so only their entries are
            // returned to the pool.
            if (IsGfxDeviceCreated())
                TempPoolDeleteBuffer(oldest->buffer);
            m_Pool.Deallocate(oldest);
        }
    }
    m_Free.clear();
}
