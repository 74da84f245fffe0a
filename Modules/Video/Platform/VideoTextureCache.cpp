/*
 * Wraps each video frame's pixel buffer in a GL or Metal texture, keeps both in a list of
 * in-flight entries, and drops the oldest entry once the GPU work queued ahead of its release is
 * done. A frame passes through CreateTexture, then its use, then ReleaseLatestTexture, which
 * queues one release. Entries and releases both go first in, first out, so the calls must pair up
 * for a release to meet its own frame. ScheduleAfterGPUCompletion counts and throttles releases,
 * queues an item under a lock and posts its id to the render thread. Deleting a cache takes the
 * same path and must be the last thing scheduled on it.
 */
#include "Modules/Video/Platform/VideoTextureCache.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "platform/app/RunLoop.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

namespace
{
// The GL ES path names an RGBA internal format and a BGRA source layout separately; the Metal path
// needs only the single pixel format below.
constexpr unsigned kGLTexture2D = 0x0DE1;
constexpr int kGLRGBA = 0x1908;
constexpr unsigned kGLBGRA = 0x80E1;
constexpr unsigned kGLUnsignedByte = 0x1401;
constexpr unsigned long kMetalBGRA8Unorm = 80;

// Both caches: flush the CoreVideo cache, then make the frame's texture; the
// buffer is released when no texture can be made.
template<class Cache, class Texture, class Flush, class Make>
Texture* MakeFrameTexture(Cache* cache, CVPixelBufferRef buffer, Flush flush, Make make)
{
    Texture* texture = nullptr;
    if (cache != nullptr)
    {
        // Flushing before each new frame lets CoreVideo recycle textures whose last reference has
        // gone since the previous one.
        flush(cache, 0);
        if (make(&texture) != kCVReturnSuccess)
            texture = nullptr;
    }
    // A null cache ends here too, so the caller gives up its reference to the buffer whether or
    // not it gets a texture. On success the reference stays alive for the in-flight entry.
    if (texture == nullptr)
        CFRelease(buffer);
    return texture;
}

template<class Cache, class Flush>
void ReleaseCoreVideoCache(Cache* cache, Flush flush)
{
    if (cache == nullptr)
        return;
    flush(cache, 0);
    CFRelease(cache);
}
}  // namespace

size_t TextureCache::InFlightCount() const
{
    std::lock_guard<std::mutex> lock(m_InFlightLock);
    return m_InFlight.size();
}

// The count goes up before the device check and is taken back if there is no device. The function
// runs last because it may delete this cache; after a false result the caller must return without
// touching a member.
bool TextureCache::CountOutstanding(CacheFunction function, int32_t& outstanding)
{
    outstanding = m_Pending.fetch_add(1) + 1;
    if (IsGfxDeviceCreated())
        return true;
    m_Pending.fetch_sub(1);
    function(this);
    return false;
}

// New entries go to the back and releases take from the front. The entry now owns one reference to
// the buffer and one to the texture.
void TextureCache::AddInFlight(void* nativeTexture, CVPixelBufferRef buffer, CFObject* texture)
{
    std::lock_guard<std::mutex> lock(m_InFlightLock);
    m_InFlight.push_back(Entry{nativeTexture, buffer, texture});
}

// Clears only the handle. The buffer and texture stay in the entry, since the GPU may still be
// sampling them until a queued release reaches it.
void TextureCache::ForgetNewestNative()
{
    std::lock_guard<std::mutex> lock(m_InFlightLock);
    if (!m_InFlight.empty())
        m_InFlight.back().nativeTexture = nullptr;
}

// With frames 1, 2 and 3 in flight, the first release to run drops 1 and leaves 2 and 3. An empty
// list is left alone.
void TextureCache::ReleaseOldest()
{
    // The entry is copied out so that both CFRelease calls happen after the lock is let go.
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(m_InFlightLock);
        if (m_InFlight.empty())
            return;
        entry = m_InFlight.front();
        m_InFlight.pop_front();
    }
    CFRelease(entry.texture);
    CFRelease(entry.buffer);
}

void TextureCache::ReleaseAll()
{
    std::list<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(m_InFlightLock);
        // The swap empties the shared list in one step under the lock, and the references are then
        // dropped outside it.
        entries.swap(m_InFlight);
    }
    for (Entry& e : entries)
    {
        CFRelease(e.texture);
        CFRelease(e.buffer);
    }
}

// The GL ES cache's release items, oldest first.  An item's fence is made
// on the render thread after the commands queued before it; only the
// front item's fence is tested, so items run in the order they were queued.
struct TextureCacheGLES::FenceQueue
{
    // Passed to TestFence as its event id; it decides whether a fence is tested once, skipped or
    // waited for.
    enum Test
    {
        kPoll,
        kDeviceGone,
        kWait
    };
    struct Item
    {
        CacheFunction function;
        // Items are looked up by id, since their position shifts as earlier ones are popped.
        uint64_t id;
        GLsync fence;  // null until the render thread made it, or without fences
    };
    std::mutex lock;
    TextureCacheGLES* cache = nullptr;  // null once the cache is gone
    std::deque<Item> items;
    // Incremented before use, so the first item gets id 1 and ids rise from front to back.
    uint64_t next = 0;
};

// The payload of a render thread callback. It is allocated with new, travels as void*, and the
// callback that receives it takes ownership. Its shared pointer keeps the queue alive even when
// the cache is deleted first.
struct TextureCacheGLES::Scheduled
{
    std::shared_ptr<FenceQueue> queue;
    uint64_t item;
};

namespace
{
// Every GL ES cache's queue, for the drain at shutdown.
std::mutex g_LiveQueuesLock;
// Weak, so this list keeps no queue alive, and typed void because FenceQueue is a private type of
// the class.
std::vector<std::weak_ptr<void>> g_LiveQueues;
}  // namespace

TextureCacheGLES::TextureCacheGLES() : m_Fences(std::make_shared<FenceQueue>())
{
    // The back pointer is set before the queue is published in the global list, so a drain cannot
    // mistake it for the queue of a deleted cache.
    m_Fences->cache = this;
    {
        std::lock_guard<std::mutex> lock(g_LiveQueuesLock);
        // Queues that died since the last construction are swept out here, which keeps the list
        // from growing with each cache made.
        g_LiveQueues.erase(std::remove_if(g_LiveQueues.begin(), g_LiveQueues.end(), [](const std::weak_ptr<void>& q) { return q.expired(); }),
                           g_LiveQueues.end());
        g_LiveQueues.push_back(m_Fences);
    }
    const GlesPlatformHooks& hooks = GetGlesPlatformHooks();
    std::shared_ptr<EAGLContext> main = hooks.mainDisplayContext != nullptr ? hooks.mainDisplayContext() : nullptr;
    // Without a main display context the cache object still exists but has no CoreVideo cache:
    // HasCache is false and CreateTexture releases the buffer it is given and returns null.
    if (main == nullptr)
        return;
    m_Context = CreateEAGLContext(main->API(), main);
    if (m_Context == nullptr || CVOpenGLESTextureCacheCreate(m_Context, &m_Cache) != kCVReturnSuccess)
        m_Cache = nullptr;
}

TextureCacheGLES::~TextureCacheGLES()
{
    {
        // Polls still in flight read this pointer under the same lock. It has to be null before
        // the entries go, so that a late poll drops its item instead of calling into a deleted
        // cache.
        std::lock_guard<std::mutex> lock(m_Fences->lock);
        m_Fences->cache = nullptr;
    }
    ReleaseAll();
    ReleaseCoreVideoCache(m_Cache, &CVOpenGLESTextureCacheFlush);
}

void* TextureCacheGLES::CreateTexture(CVPixelBufferRef buffer, uint32_t width, uint32_t height)
{
    CVOpenGLESTextureRef texture = MakeFrameTexture<CVOpenGLESTextureCache, CVOpenGLESTexture>(m_Cache, buffer, &CVOpenGLESTextureCacheFlush,
        [&](CVOpenGLESTextureRef* out) {
            return CVOpenGLESTextureCacheCreateTextureFromImage(m_Cache, buffer, kGLTexture2D, kGLRGBA, static_cast<int>(width), static_cast<int>(height),
                kGLBGRA, kGLUnsignedByte, 0, out);
        });
    if (texture == nullptr)
        return nullptr;
    // The render thread samples the texture from its own context: the upload
    // must be complete before the blit is queued.
    const std::shared_ptr<EAGLContext> previous = GetCurrentEAGLContext();
    // glFinish acts on the current context, so the cache's own context is made current for it and
    // the caller's is put back afterwards.
    if (previous != m_Context && SetCurrentEAGLContext(m_Context))
    {
        if (const GLESFunctions* gl = m_Context->GL())
            gl->glFinish();
        SetCurrentEAGLContext(previous);
    }
    // The handle is the GL texture name widened to pointer size, not an address: name 7 becomes
    // the pointer value 7. It must not be dereferenced.
    void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(CVOpenGLESTextureGetName(texture)));
    AddInFlight(native, buffer, texture);
    return native;
}

// The argument is ignored. The newest entry loses its handle now, while the queued function later
// releases whichever entry is oldest when it runs.
void TextureCacheGLES::ReleaseLatestTexture(void*)
{
    ForgetNewestNative();
    ScheduleAfterGPUCompletion(&TextureCache::ReleaseOldestEntry);
}

size_t TextureCacheGLES::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_Fences->lock);
    return m_Fences->items.size();
}

void TextureCacheGLES::FinishAllQueuedReleases()
{
    std::vector<std::shared_ptr<FenceQueue>> queues;
    {
        std::lock_guard<std::mutex> lock(g_LiveQueuesLock);
        for (const std::weak_ptr<void>& q : g_LiveQueues)
            if (std::shared_ptr<void> live = q.lock())
                queues.push_back(std::static_pointer_cast<FenceQueue>(live));
        // The list is emptied as it is read, so a second call sees only queues of caches
        // constructed since.
        g_LiveQueues.clear();
    }
    if (queues.empty())
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishCommands();
    // Each round asks for everything up to the newest item. If a deletion runs partway, TestFence
    // drops only the item it was asked for and returns, so the loop repeats until the queue is
    // empty.
    for (const std::shared_ptr<FenceQueue>& queue : queues)
        for (;;)
        {
            uint64_t last;
            {
                // The lock must end with this block, because TestFence takes the same
                // non-recursive mutex.
                std::lock_guard<std::mutex> lock(queue->lock);
                if (queue->items.empty())
                    break;
                last = queue->items.back().id;
            }
            // The device's work is done: each item runs (or, its cache gone,
            // is dropped) without a fence test.
            TestFence(FenceQueue::kDeviceGone, new Scheduled{queue, last});
        }
}

bool TextureCacheGLES::PollLater(std::function<void()> poll)
{
    app::RunLoop* loop = app::GetMainRunLoop();
    if (loop == nullptr)
        return false;
    // The delay is in seconds: 0.01 is 10 ms.
    loop->PostDelayed(std::move(poll), 0.01);
    return true;
}

void TextureCacheGLES::ScheduleAfterGPUCompletion(CacheFunction function)
{
    int32_t n = 0;
    if (!CountOutstanding(function, n))
        return;
    GfxDevice& device = GetGfxDevice();
    // Backpressure on the count that includes this release: up to 32 outstanding nothing extra
    // happens, 33 to 64 flush the device, and from 65 on the caller blocks until its commands
    // finish.
    if (n > 64)
        device.FinishCommands();
    else if (n > 32)
        device.FlushCommands();
    uint64_t id;
    {
        // The item must be in the queue before the callback is posted, because InsertFence looks
        // it up by id.
        std::lock_guard<std::mutex> lock(m_Fences->lock);
        id = ++m_Fences->next;
        m_Fences->items.push_back(FenceQueue::Item{function, id, nullptr});
    }
    device.RunRenderThreadCallback(&TextureCacheGLES::InsertFence, 0, new Scheduled{m_Fences, id});
}

namespace
{
// Gives the functions of whichever context is current on the calling thread, or null without one;
// callers then go on without fences.
const GLESFunctions* RenderThreadGL()
{
    const std::shared_ptr<EAGLContext> context = GetCurrentEAGLContext();
    return context != nullptr ? context->GL() : nullptr;
}
}  // namespace

void TextureCacheGLES::InsertFence(int, void* data)
{
    std::unique_ptr<Scheduled> s(static_cast<Scheduled*>(data));
    const GLESFunctions* gl = RenderThreadGL();
    {
        std::lock_guard<std::mutex> lock(s->queue->lock);
        // If the item has already been run or dropped, nothing matches and no fence is made; the
        // polling that follows ends at its first test.
        for (FenceQueue::Item& item : s->queue->items)
            if (item.id == s->item)
            {
                // A context without fences has handed the work before the
                // item to GL, the most it can tell.
                if (gl != nullptr && gl->glFenceSyncAPPLE != nullptr)
                    item.fence = gl->glFenceSyncAPPLE(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            }
    }
    StartPolling(s->queue, s->item);
}

void TextureCacheGLES::StartPolling(const std::shared_ptr<FenceQueue>& queue, uint64_t item)
{
    TextureCacheGLES* cache;
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        cache = queue->cache;
    }
    // The poll captures the queue and the id but not the cache, which may be gone by the time it
    // fires. It passes the test on to the render thread, where the GL context is current; once the
    // device is gone it runs the item directly.
    auto poll = [queue, item] {
        if (IsGfxDeviceCreated())
            GetGfxDevice().RunRenderThreadCallback(&TextureCacheGLES::TestFence, FenceQueue::kPoll, new Scheduled{queue, item});
        else
            TestFence(FenceQueue::kDeviceGone, new Scheduled{queue, item});
    };
    // Without a main run loop (tools, benchmarks) the render thread waits
    // for the fence here instead.
    if (cache == nullptr || !cache->PollLater(poll))
        TestFence(FenceQueue::kWait, new Scheduled{queue, item});
}

// eventID kPoll: a poll's test, without waiting; kDeviceGone: so is the work
// to wait for; kWait: no run loop to poll from, so the render thread waits
// for the fences up to the item's.
void TextureCacheGLES::TestFence(int eventID, void* data)
{
    std::unique_ptr<Scheduled> s(static_cast<Scheduled*>(data));
    FenceQueue& queue = *s->queue;
    const GLESFunctions* gl = eventID == FenceQueue::kDeviceGone ? nullptr : RenderThreadGL();
    // False without a context, without the sync functions or with the device gone. Items then run
    // with no fence test.
    const bool sync = gl != nullptr && gl->glClientWaitSyncAPPLE != nullptr && gl->glDeleteSyncAPPLE != nullptr;
    // A poll gets past the checks only when its item is the front one, so it runs exactly one. The
    // other two modes run from the front up to and including the requested item: asked for 5 with
    // 3, 4 and 5 queued, they run all three in order.
    for (;;)
    {
        std::unique_lock<std::mutex> lock(queue.lock);
        auto mine = std::find_if(queue.items.begin(), queue.items.end(), [&](const FenceQueue::Item& i) { return i.id == s->item; });
        // Another call, such as the drain at shutdown, may already have run this item.
        if (mine == queue.items.end())
            return;
        if (queue.cache == nullptr)
        {
            // The cache released its entries when it went: only the fence is left.
            if (mine->fence != nullptr && sync)
                gl->glDeleteSyncAPPLE(mine->fence);
            queue.items.erase(mine);
            return;
        }
        // An earlier item is still waiting, so this one polls again later rather than overtake it.
        if (mine != queue.items.begin() && eventID == FenceQueue::kPoll)
        {
            // StartPolling locks the same mutex, so it has to be let go first.
            lock.unlock();
            StartPolling(s->queue, s->item);
            return;
        }
        FenceQueue::Item& front = queue.items.front();
        if (front.fence != nullptr && sync)
        {
            // The waiting mode flushes so that the fence is sure to reach the GPU, and waits up to
            // one second per attempt. A poll uses a zero timeout and returns at once.
            const GLenum result = eventID == FenceQueue::kWait ? gl->glClientWaitSyncAPPLE(front.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull)
                                                   : gl->glClientWaitSyncAPPLE(front.fence, 0, 0);
            if (result == GL_TIMEOUT_EXPIRED)
            {
                // Going round the loop drops the lock and looks the item up afresh before the next
                // wait.
                if (eventID == FenceQueue::kWait)
                    continue;
                lock.unlock();
                StartPolling(s->queue, s->item);
                return;
            }
            gl->glDeleteSyncAPPLE(front.fence);
        }
        // Everything needed from the item is copied before the pop destroys it.
        const CacheFunction function = front.function;
        const bool last = front.id == s->item;
        queue.items.pop_front();
        TextureCacheGLES* cache = queue.cache;
        lock.unlock();
        // The count drops before the function runs, because afterwards the cache may no longer
        // exist.
        cache->OnScheduledRun();
        // The function may delete the cache; the queue outlives it.
        function(cache);
        if (last)
            return;
    }
}

// Carries the cache as a plain pointer, so the cache must outlive its posted callbacks.
// DeleteTextureCacheAfterGPU sees to that by queuing the deletion behind them.
struct TextureCacheMetal::Scheduled
{
    enum Kind { kAddHandler, kSubmitAndWait, kEnsure } kind;
    TextureCacheMetal* cache;
    uint64_t item;
};

TextureCacheMetal::TextureCacheMetal()
{
    MTLDevice* device = GetMetalMTLDevice();
    if (device == nullptr || CVMetalTextureCacheCreate(device, &m_Cache) != kCVReturnSuccess)
        m_Cache = nullptr;
}

TextureCacheMetal::~TextureCacheMetal()
{
    // Textures and buffers still in flight are released before the CoreVideo cache that made the
    // textures.
    ReleaseAll();
    ReleaseCoreVideoCache(m_Cache, &CVMetalTextureCacheFlush);
}

void* TextureCacheMetal::CreateTexture(CVPixelBufferRef buffer, uint32_t width, uint32_t height)
{
    CVMetalTextureRef texture = MakeFrameTexture<CVMetalTextureCache, CVMetalTexture>(m_Cache, buffer, &CVMetalTextureCacheFlush,
        [&](CVMetalTextureRef* out) { return CVMetalTextureCacheCreateTextureFromImage(m_Cache, buffer, kMetalBGRA8Unorm, width, height, 0, out); });
    if (texture == nullptr)
        return nullptr;
    void* native = CVMetalTextureGetTexture(texture);
    AddInFlight(native, buffer, texture);
    return native;
}

void TextureCacheMetal::ReleaseLatestTexture(void*)
{
    ForgetNewestNative();
    ScheduleAfterGPUCompletion(&TextureCache::ReleaseOldestEntry);
}

size_t TextureCacheMetal::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    return m_Queue.size();
}

void TextureCacheMetal::RunScheduled(int, void* data)
{
    Scheduled* s = static_cast<Scheduled*>(data);
    if (s->kind == Scheduled::kAddHandler)
        s->cache->AddCompletedHandler(s->item);
    else if (s->kind == Scheduled::kSubmitAndWait)
        s->cache->SubmitAndWait();
    else
        s->cache->EnsureCommandBuffer();
    // The payload is separate from the cache, so freeing it here is valid even if the call above
    // deleted the cache.
    delete s;
}

void TextureCacheMetal::ScheduleAfterGPUCompletion(CacheFunction function)
{
    int32_t n = 0;
    if (!CountOutstanding(function, n))
        return;
    GfxDevice& device = GetGfxDevice();
    // The same limits as on GL ES, but the render thread also has to act on the command buffer:
    // above 64 it commits and waits, and from 33 to 64 it makes sure one is open after the flush.
    if (n > 64)
    {
        device.RunRenderThreadCallback(&TextureCacheMetal::RunScheduled, 0, new Scheduled{Scheduled::kSubmitAndWait, this, 0});
        device.FinishCommands();
    }
    else if (n > 32)
    {
        device.FlushCommands();
        device.RunRenderThreadCallback(&TextureCacheMetal::RunScheduled, 0, new Scheduled{Scheduled::kEnsure, this, 0});
    }
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        // Queued before the callback is posted, since completion finds the item by id.
        id = ++m_NextItem;
        m_Queue.push_back(Item{function, id, false});
    }
    device.RunRenderThreadCallback(&TextureCacheMetal::RunScheduled, 0, new Scheduled{Scheduled::kAddHandler, this, id});
}

void TextureCacheMetal::OnCompleted(uint64_t item)
{
    std::vector<CacheFunction> run;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        auto it = std::find_if(m_Queue.begin(), m_Queue.end(), [item](const Item& i) { return i.id == item; });
        if (it == m_Queue.end())
            return;
        it->done = true;
        // With 1, 2 and 3 queued, completion of 2 only marks it. When 1 completes, both 1 and 2
        // run, and 3 stays until its own buffer is done.
        while (!m_Queue.empty() && m_Queue.front().done)
        {
            // Functions are collected here and run after the lock is released, because one that
            // deletes the cache would destroy the held mutex.
            run.push_back(m_Queue.front().function);
            m_Queue.pop_front();
        }
    }
    // A function may delete the cache: nothing of it is touched after the last.
    for (CacheFunction f : run)
    {
        OnScheduledRun();
        f(this);
    }
}

void TextureCacheMetal::AddCompletedHandler(uint64_t item)
{
    GfxDeviceMetal* device = GetMetalDeviceObject();
    // With no device or no command buffer there is nothing to wait for, so the item counts as
    // completed at once. It still runs only after the items before it.
    if (device == nullptr)
        return OnCompleted(item);
    MetalCommandContext& context = device->GetCommandContext();
    // A handler has to be attached before its buffer is committed, so an open buffer is ensured
    // first.
    context.EnsureCommandBuffer();
    MTLCommandBuffer* buffer = context.GetCommandBuffer();
    if (buffer == nullptr)
        return OnCompleted(item);
    buffer->addCompletedHandler([this, item](MTLCommandBuffer*) { OnCompleted(item); });
}

void TextureCacheMetal::SubmitAndWait()
{
    if (GfxDeviceMetal* device = GetMetalDeviceObject())
        device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
}

void TextureCacheMetal::EnsureCommandBuffer()
{
    if (GfxDeviceMetal* device = GetMetalDeviceObject())
        device->GetCommandContext().EnsureCommandBuffer();
}

// The caller owns the result and must allow for null. A cache that is returned may still lack its
// CoreVideo cache, which HasCache tells.
TextureCache* CreateTextureCache(int renderer)
{
    if (renderer == 16)
        return new TextureCacheMetal();
    if (renderer == 8 || renderer == 11 || renderer == 17)
        return new TextureCacheGLES();
    return nullptr;
}

namespace
{
void DeleteCache(TextureCache* cache) { delete cache; }
}  // namespace

// The deletion is an ordinary queued item, so it runs behind earlier releases. Without a device it
// happens before this call returns; either way the caller must not use the pointer again.
void DeleteTextureCacheAfterGPU(TextureCache* cache)
{
    if (cache != nullptr)
        cache->ScheduleAfterGPUCompletion(&DeleteCache);
}
