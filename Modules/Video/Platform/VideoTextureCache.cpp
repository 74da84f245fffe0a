#include "Modules/Video/Platform/VideoTextureCache.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

namespace
{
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
        flush(cache, 0);
        if (make(&texture) != kCVReturnSuccess)
            texture = nullptr;
    }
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

bool TextureCache::CountOutstanding(CacheFunction function, int32_t& outstanding)
{
    outstanding = m_Pending.fetch_add(1) + 1;
    if (IsGfxDeviceCreated())
        return true;
    m_Pending.fetch_sub(1);
    function(this);
    return false;
}

void TextureCache::AddInFlight(void* nativeTexture, CVPixelBufferRef buffer, CFObject* texture)
{
    std::lock_guard<std::mutex> lock(m_InFlightLock);
    m_InFlight.push_back(Entry{nativeTexture, buffer, texture});
}

void TextureCache::ForgetNewestNative()
{
    std::lock_guard<std::mutex> lock(m_InFlightLock);
    if (!m_InFlight.empty())
        m_InFlight.back().nativeTexture = nullptr;
}

void TextureCache::ReleaseOldest()
{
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
        entries.swap(m_InFlight);
    }
    for (Entry& e : entries)
    {
        CFRelease(e.texture);
        CFRelease(e.buffer);
    }
}

struct TextureCacheGLES::Scheduled
{
    CacheFunction function;
    TextureCache* cache;
};

TextureCacheGLES::TextureCacheGLES()
{
    const GlesPlatformHooks& hooks = GetGlesPlatformHooks();
    std::shared_ptr<EAGLContext> main = hooks.mainDisplayContext != nullptr ? hooks.mainDisplayContext() : nullptr;
    if (main == nullptr)
        return;
    m_Context = CreateEAGLContext(main->API(), main);
    if (m_Context == nullptr || CVOpenGLESTextureCacheCreate(m_Context, &m_Cache) != kCVReturnSuccess)
        m_Cache = nullptr;
}

TextureCacheGLES::~TextureCacheGLES()
{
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
    if (previous != m_Context && SetCurrentEAGLContext(m_Context))
    {
        if (const GLESFunctions* gl = m_Context->GL())
            gl->glFinish();
        SetCurrentEAGLContext(previous);
    }
    void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(CVOpenGLESTextureGetName(texture)));
    AddInFlight(native, buffer, texture);
    return native;
}

void TextureCacheGLES::ReleaseLatestTexture(void*)
{
    ForgetNewestNative();
    ScheduleAfterGPUCompletion(&TextureCache::ReleaseOldestEntry);
}

void TextureCacheGLES::RunScheduled(int, void* data)
{
    Scheduled* s = static_cast<Scheduled*>(data);
    s->cache->OnScheduledRun();
    s->function(s->cache);
    delete s;
}

void TextureCacheGLES::ScheduleAfterGPUCompletion(CacheFunction function)
{
    int32_t n = 0;
    if (!CountOutstanding(function, n))
        return;
    GfxDevice& device = GetGfxDevice();
    if (n > 64)
        device.FinishCommands();
    else if (n > 32)
        device.FlushCommands();
    // The render thread runs callbacks in the order they were queued, after
    // the commands queued before them were handed to GL.
    device.RunRenderThreadCallback(&TextureCacheGLES::RunScheduled, 0, new Scheduled{function, this});
}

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
    delete s;
}

void TextureCacheMetal::ScheduleAfterGPUCompletion(CacheFunction function)
{
    int32_t n = 0;
    if (!CountOutstanding(function, n))
        return;
    GfxDevice& device = GetGfxDevice();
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
        while (!m_Queue.empty() && m_Queue.front().done)
        {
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
    if (device == nullptr)
        return OnCompleted(item);
    MetalCommandContext& context = device->GetCommandContext();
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

void DeleteTextureCacheAfterGPU(TextureCache* cache)
{
    if (cache != nullptr)
        cache->ScheduleAfterGPUCompletion(&DeleteCache);
}
