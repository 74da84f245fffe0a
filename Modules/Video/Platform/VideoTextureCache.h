// Turns the platform player's BGRA pixel buffers into GPU textures through
// the GL ES texture cache, keeping every texture handed out until the render
// thread has issued the work that samples it: releases are queued to the
// render thread in the order the textures were made.
//
// The cache uploads on the main thread in a context of the main display's
// share group (the main display's own context is current on the render
// thread), and waits for the upload before the render thread may sample it.
#pragma once
#include <atomic>
#include <cstdint>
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

private:
    struct Scheduled;
    static void RunScheduled(int eventID, void* data);

    std::shared_ptr<EAGLContext> m_Context;
    CVOpenGLESTextureCacheRef m_Cache = nullptr;
};

// Renderer 8, 11 and 17 (the GL ES family) get a GL ES cache; anything else
// none (the Metal cache is not built here).
TextureCache* CreateTextureCache(int renderer);
// Deletes the cache once every release queued before has run.
void DeleteTextureCacheAfterGPU(TextureCache* cache);
