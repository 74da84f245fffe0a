#include "Modules/Video/Platform/VideoTextureCache.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

namespace
{
constexpr unsigned kGLTexture2D = 0x0DE1;
constexpr int kGLRGBA = 0x1908;
constexpr unsigned kGLBGRA = 0x80E1;
constexpr unsigned kGLUnsignedByte = 0x1401;
}  // namespace

size_t TextureCache::InFlightCount() const
{
    std::lock_guard<std::mutex> lock(m_InFlightLock);
    return m_InFlight.size();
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
    if (m_Cache != nullptr)
    {
        CVOpenGLESTextureCacheFlush(m_Cache, 0);
        CFRelease(m_Cache);
    }
}

void* TextureCacheGLES::CreateTexture(CVPixelBufferRef buffer, uint32_t width, uint32_t height)
{
    if (m_Cache == nullptr)
    {
        CFRelease(buffer);
        return nullptr;
    }
    CVOpenGLESTextureCacheFlush(m_Cache, 0);
    CVOpenGLESTextureRef texture = nullptr;
    if (CVOpenGLESTextureCacheCreateTextureFromImage(m_Cache, buffer, kGLTexture2D, kGLRGBA, static_cast<int>(width), static_cast<int>(height), kGLBGRA,
            kGLUnsignedByte, 0, &texture) != kCVReturnSuccess
        || texture == nullptr)
    {
        CFRelease(buffer);
        return nullptr;
    }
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
    const int32_t n = m_Pending.fetch_add(1) + 1;
    if (!IsGfxDeviceCreated())
    {
        m_Pending.fetch_sub(1);
        function(this);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (n > 64)
        device.FinishCommands();
    else if (n > 32)
        device.FlushCommands();
    // The render thread runs callbacks in the order they were queued, after
    // the commands queued before them were handed to GL.
    device.RunRenderThreadCallback(&TextureCacheGLES::RunScheduled, 0, new Scheduled{function, this});
}

TextureCache* CreateTextureCache(int renderer)
{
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
