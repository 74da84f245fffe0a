// Turns the platform player's BGRA pixel buffers into GPU textures through
// the GL ES or Metal texture cache, keeping every texture handed out until
// the GPU has finished the work that samples it.  The GL ES cache puts a
// fence on the render thread after each frame's use and polls it every
// 10 ms from the main run loop; the Metal cache waits for command buffers.
//
// The cache uploads on the main thread in a context of the main display's
// share group (the main display's own context is current on the render
// thread), and waits for the upload before the render thread may sample it.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/video/CoreMedia.h"
#include "platform/video/TextureCache.h"

class EAGLContext;

class TextureCache
{
public:
    typedef void (*CacheFunction)(TextureCache* cache);

    virtual ~TextureCache() = default;
    virtual bool UsesAlternatePasses() const { return m_AlternatePasses; }
    // Takes over the pixel buffer; null when no texture can be made.
    virtual void* CreateTexture(CVPixelBufferRef buffer, uint32_t width, uint32_t height) = 0;
    virtual void ReleaseLatestTexture(void* nativeTexture) = 0;
    virtual void ScheduleAfterGPUCompletion(CacheFunction function) = 0;
    virtual bool IsMetal() const = 0;

    size_t InFlightCount() const;
    int32_t PendingCount() const { return m_Pending.load(); }
    // Called when a scheduled function runs.
    void OnScheduledRun() { m_Pending.fetch_sub(1); }

protected:
    struct Entry
    {
        void* nativeTexture = nullptr;
        CVPixelBufferRef buffer = nullptr;
        CFObject* texture = nullptr;
    };
    // One more outstanding release, their count in `outstanding`; without a
    // device there is no GPU work to wait for: runs it at once, false.
    bool CountOutstanding(CacheFunction function, int32_t& outstanding);
    void AddInFlight(void* nativeTexture, CVPixelBufferRef buffer, CFObject* texture);
    void ForgetNewestNative();
    void ReleaseOldest();
    void ReleaseAll();
    static void ReleaseOldestEntry(TextureCache* cache) { cache->ReleaseOldest(); }

    bool m_AlternatePasses = false;
    mutable std::mutex m_InFlightLock;
    std::list<Entry> m_InFlight;
    std::atomic<int32_t> m_Pending{0};
};

class TextureCacheGLES : public TextureCache
{
public:
    TextureCacheGLES();
    ~TextureCacheGLES() override;
    void* CreateTexture(CVPixelBufferRef buffer, uint32_t width, uint32_t height) override;
    void ReleaseLatestTexture(void* nativeTexture) override;
    void ScheduleAfterGPUCompletion(CacheFunction function) override;
    bool IsMetal() const override { return false; }
    bool HasCache() const { return m_Cache != nullptr; }
    // Release items queued and not yet run (their fences pending).
    size_t QueuedCount() const;
    // At shutdown, when no poll will run again: the device finishes its
    // work and every cache's queued releases run in order (the deletion of
    // caches whose playbacks went among them).
    static void FinishAllQueuedReleases();

protected:
    // Has `poll` run on the main thread 10 ms from now; false without a
    // main run loop.
    virtual bool PollLater(std::function<void()> poll);

private:
    struct FenceQueue;
    struct Scheduled;
    static void InsertFence(int eventID, void* data);
    static void TestFence(int eventID, void* data);
    static void StartPolling(const std::shared_ptr<FenceQueue>& queue, uint64_t item);

    std::shared_ptr<EAGLContext> m_Context;
    CVOpenGLESTextureCacheRef m_Cache = nullptr;
    // Shared with the polls in flight, which find the cache gone in it.
    std::shared_ptr<FenceQueue> m_Fences;
};

// The Metal cache: each release waits for the command buffer that was
// current when it was scheduled.  Command buffers may complete out of
// order, so releases queue in order and a completed item runs only once
// every item before it has: a handler whose item is not the front marks it
// done, and the front's handler runs it and every done item behind it.
class TextureCacheMetal : public TextureCache
{
public:
    TextureCacheMetal();
    ~TextureCacheMetal() override;
    void* CreateTexture(CVPixelBufferRef buffer, uint32_t width, uint32_t height) override;
    void ReleaseLatestTexture(void* nativeTexture) override;
    void ScheduleAfterGPUCompletion(CacheFunction function) override;
    bool IsMetal() const override { return true; }
    bool HasCache() const { return m_Cache != nullptr; }
    // A release item's command buffer completed (any thread).
    void OnCompleted(uint64_t item);
    size_t QueuedCount() const;

protected:
    // Render thread: have `handler` run when the device's current command
    // buffer completes; submit the device's work and wait for it; make sure
    // a command buffer is open.
    virtual void AddCompletedHandler(uint64_t item);
    virtual void SubmitAndWait();
    virtual void EnsureCommandBuffer();

private:
    struct Item
    {
        CacheFunction function;
        uint64_t id;
        bool done;
    };
    struct Scheduled;
    static void RunScheduled(int eventID, void* data);

    CVMetalTextureCacheRef m_Cache = nullptr;
    mutable std::mutex m_QueueLock;
    std::deque<Item> m_Queue;
    uint64_t m_NextItem = 0;
};

// Renderer 16 (Metal) gets a Metal cache, 8, 11 and 17 (the GL ES family) a
// GL ES cache; anything else none.
TextureCache* CreateTextureCache(int renderer);
// Deletes the cache once every release queued before has run.
void DeleteTextureCacheAfterGPU(TextureCache* cache);
