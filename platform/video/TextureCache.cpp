/*
 * Copies pixel buffers into GL or Metal textures and ties each texture's lifetime to its cache. On
 * the GL side a name goes in a circle: creation takes a spare or generates one, the texture's
 * destructor puts it on the released list, and a flush moves it to the spares, deleting the oldest
 * beyond kSpareTextures. The mutex guards those two lists, while GL calls are made outside it with
 * the cache's context current. The Metal side keeps no such lists: a texture is released with its
 * wrapper.
 */
#include "platform/video/TextureCache.h"

#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
constexpr unsigned kGL_BGRA_EXT = 0x80E1;
constexpr unsigned kGL_HALF_FLOAT_OES = 0x8D61;

// Makes the cache's context current for the scope and restores the
// caller's afterwards.
class ContextScope
{
public:
    // When the context is current already, nothing is switched and ok() is true. Otherwise ok()
    // tells whether the switch worked, and GL calls must wait for that answer.
    explicit ContextScope(const std::shared_ptr<EAGLContext>& context) : m_Previous(GetCurrentEAGLContext())
    {
        m_Switched = m_Previous != context;
        m_Ok = !m_Switched || SetCurrentEAGLContext(context);
    }
    ~ContextScope()
    {
        if (m_Switched)
            SetCurrentEAGLContext(m_Previous);
    }
    bool ok() const { return m_Ok; }

private:
    // A shared reference, so the caller's context stays alive until it is restored.
    std::shared_ptr<EAGLContext> m_Previous;
    bool m_Switched = false;
    bool m_Ok = false;
};
}

// A playback's frames are all one size: a few spare names cover the frames
// in flight between two flushes.
constexpr size_t kSpareTextures = 4;

// Each texture holds a reference to its cache, so by now the textures are gone and their names are
// on the two lists.
CVOpenGLESTextureCache::~CVOpenGLESTextureCache() { deleteNames(true); }

size_t CVOpenGLESTextureCache::pendingDeletes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Released.size();
}

size_t CVOpenGLESTextureCache::spareTextures() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Spares.size();
}

unsigned CVOpenGLESTextureCache::takeSpare(int width, int height, Kind kind)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Searches from the newest spare back. The match is removed from the list, so two live
    // textures cannot share a name.
    for (size_t i = m_Spares.size(); i-- > 0;)
        if (m_Spares[i].width == width && m_Spares[i].height == height && m_Spares[i].kind == kind)
        {
            const unsigned name = m_Spares[i].name;
            m_Spares.erase(m_Spares.begin() + static_cast<std::ptrdiff_t>(i));
            return name;
        }
    // GL does not generate the name 0 for a texture, so it can stand for no match.
    return 0;
}

void CVOpenGLESTextureCache::deleteNames(bool all)
{
    // Names are collected under the lock and deleted after it, so a texture released on another
    // thread does not wait for GL.
    std::vector<unsigned> names;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Released names go behind the older spares, which keeps the list in order of age for the
        // trimming below.
        m_Spares.insert(m_Spares.end(), m_Released.begin(), m_Released.end());
        m_Released.clear();
        // With 3 spares and 3 released names the list holds 6 and keep is 4: the first 2 are
        // deleted and the latest 4 stay. With 3 in all, keep is 3 and nothing is deleted.
        const size_t keep = all ? 0 : std::min(m_Spares.size(), kSpareTextures);
        for (size_t i = 0; i + keep < m_Spares.size(); ++i)
            names.push_back(m_Spares[i].name);
        m_Spares.erase(m_Spares.begin(), m_Spares.end() - static_cast<std::ptrdiff_t>(keep));
    }
    if (names.empty())
        return;
    ContextScope scope(m_Context);
    const GLESFunctions* gl = m_Context->GL();
    if (scope.ok() && gl != nullptr)
        gl->glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

CVOpenGLESTexture::CVOpenGLESTexture(CVOpenGLESTextureCache* cache, unsigned target, const CVOpenGLESTextureCache::Name& name)
    : m_Cache(cache), m_Target(target), m_Name(name.name), m_Storage(name)
{
    // The destructor needs the cache's mutex and list, so the cache must outlive the texture.
    CFRetain(m_Cache);
}

CVOpenGLESTexture::~CVOpenGLESTexture()
{
    {
        // The name is only queued here, without a GL call, so the last release needs no current
        // context. The lock's scope ends before CFRelease, which may destroy the cache and its
        // mutex.
        std::lock_guard<std::mutex> lock(m_Cache->m_Mutex);
        m_Cache->m_Released.push_back(m_Storage);
    }
    CFRelease(m_Cache);
}

CVReturn CVOpenGLESTextureCacheCreate(const std::shared_ptr<EAGLContext>& context, CVOpenGLESTextureCacheRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    // The context is checked here for its GL functions, which the upload and the deletion fetch
    // again through it.
    if (context == nullptr || context->GL() == nullptr)
        return kCVReturnInvalidArgument;
    *out = new CVOpenGLESTextureCache(context);
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCacheRef cache, CVImageBufferRef image, unsigned target,
                                                      int internalFormat, int width, int height, unsigned format, unsigned type,
                                                      size_t planeIndex, CVOpenGLESTextureRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr || image == nullptr || target != GL_TEXTURE_2D || planeIndex != 0 || width != int(image->width()) ||
        height != int(image->height()))
        return kCVReturnInvalidArgument;
    // The buffer's pixel format and the caller's triple must match as a whole. Both half float
    // triples lead to the same R16F storage, so their spares are interchangeable.
    const bool bgra = image->pixelFormat() == kCVPixelFormatType_32BGRA && internalFormat == GL_RGBA && format == kGL_BGRA_EXT &&
                      type == GL_UNSIGNED_BYTE;
    const bool halfES3 = image->pixelFormat() == kCVPixelFormatType_DepthFloat16 && internalFormat == GL_R16F && format == GL_RED &&
                         type == GL_HALF_FLOAT;
    const bool halfES2 = image->pixelFormat() == kCVPixelFormatType_DepthFloat16 && internalFormat == GL_RED && format == GL_RED &&
                         type == kGL_HALF_FLOAT_OES;
    if (!bgra && !halfES3 && !halfES2)
        return kCVReturnInvalidPixelFormat;

    ContextScope scope(cache->context());
    const GLESFunctions* gl = cache->context()->GL();
    if (!scope.ok() || gl == nullptr)
        return kCVReturnError;
    // Empties GL's queue of errors left by earlier calls, so the check after the upload sees
    // errors from this function.
    while (gl->glGetError() != GL_NO_ERROR)
    {
    }
    // The binding and the alignment belong to the caller's GL state and are put back after the
    // loop.
    GLint previousTexture = 0, previousAlignment = 4;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    // GL rounds each source row up to this alignment. A half float row of width 3 has 6 bytes;
    // with 4 GL would step 8 and skew the rows, with 2 it steps 6.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, bgra ? 4 : 2);
    // BGRA goes in as it is where the context takes it (no swap, no copy
    // beside GL's own); elsewhere as RGBA bytes.
    if (bgra && cache->m_NativeBGRA < 0)
        cache->m_NativeBGRA = cache->context()->HasExtension("GL_EXT_texture_format_BGRA8888") ? 1 : 0;
    // The kind is part of the match for a spare, because native BGRA, swapped RGBA and half float
    // storage cannot stand in for one another. The name is filled in by the loop.
    CVOpenGLESTextureCache::Name storage{0, width, height,
                                          !bgra ? CVOpenGLESTextureCache::kHalf
                                                : (cache->m_NativeBGRA == 1 ? CVOpenGLESTextureCache::kNativeBGRA : CVOpenGLESTextureCache::kSwappedRGBA)};
    GLenum error = GL_NO_ERROR;
    // Runs at most twice: a refused native BGRA upload changes the kind to swapped RGBA, and that
    // kind leaves the loop whether it succeeds or not.
    for (;;)
    {
        storage.name = cache->takeSpare(width, height, storage.kind);
        const bool reused = storage.name != 0;
        if (!reused)
            gl->glGenTextures(1, &storage.name);
        gl->glBindTexture(GL_TEXTURE_2D, storage.name);
        // A spare's storage is the frame's size and format: only its pixels change.
        auto upload = [&](GLint internal, GLenum format, GLenum type, const void* pixels) {
            if (reused)
                gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
            else
                gl->glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, pixels);
        };
        if (storage.kind == CVOpenGLESTextureCache::kNativeBGRA)
            upload(static_cast<GLint>(kGL_BGRA_EXT), kGL_BGRA_EXT, GL_UNSIGNED_BYTE, image->baseAddress());
        else if (storage.kind == CVOpenGLESTextureCache::kSwappedRGBA)
        {
            // Whole pixels a word at a time (the compiler vectorises it),
            // into storage that is written before it is read.
            const size_t pixels = image->dataSize() / 4;
            std::unique_ptr<uint32_t[]> rgba(new uint32_t[pixels]);
            const uint8_t* src = image->baseAddress();
            for (size_t i = 0; i < pixels; ++i)
            {
                // Read as a little-endian word, the bytes B=11 G=22 R=33 A=44 (hex) are
                // 0x44332211. The mask keeps A and G as 0x44002200, R moves down to 0x33 and B up
                // to 0x110000, giving 0x44112233, which lies in memory as R G B A.
                uint32_t v;
                std::memcpy(&v, src + 4 * i, 4);
                rgba[i] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
            }
            upload(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, rgba.get());
        }
        else
            upload(GL_R16F, GL_RED, GL_HALF_FLOAT, image->baseAddress());
        error = gl->glGetError();
        if (error == GL_NO_ERROR || storage.kind != CVOpenGLESTextureCache::kNativeBGRA)
            break;
        // The extension's internal-format rules differ between drivers: one
        // that refuses BGRA storage gets RGBA bytes from now on.
        gl->glDeleteTextures(1, &storage.name);
        // Kept in the cache, so later frames go straight to the swapped upload without trying BGRA
        // again.
        cache->m_NativeBGRA = 0;
        storage.kind = CVOpenGLESTextureCache::kSwappedRGBA;
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    // No texture object exists yet, so the name is deleted directly instead of going through the
    // released list. This holds for a reused spare too, as takeSpare has already unlisted it.
    if (error != GL_NO_ERROR)
    {
        gl->glDeleteTextures(1, &storage.name);
        return kCVReturnError;
    }
    *out = new CVOpenGLESTexture(cache, target, storage);
    return kCVReturnSuccess;
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCacheRef cache, uint64_t)
{
    // Names of textures still alive are on neither list, so a flush leaves them alone.
    if (cache != nullptr)
        cache->deleteNames(false);
}

CVMetalTextureCache::CVMetalTextureCache(MTLDevice* device) : m_Device(MTLRetain(device)) {}
CVMetalTextureCache::~CVMetalTextureCache() { MTLRelease(m_Device); }

// Takes over the caller's reference to the texture without a retain of its own; the destructor
// gives it back.
CVMetalTexture::CVMetalTexture(CVMetalTextureCache* cache, MTLTexture* texture) : m_Cache(cache), m_Texture(texture)
{
    CFRetain(m_Cache);
}

CVMetalTexture::~CVMetalTexture()
{
    // The texture goes before the cache, whose reference to the device may be the last.
    MTLRelease(m_Texture);
    CFRelease(m_Cache);
}

CVReturn CVMetalTextureCacheCreate(MTLDevice* device, CVMetalTextureCacheRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (device == nullptr)
        return kCVReturnInvalidArgument;
    *out = new CVMetalTextureCache(device);
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(CVMetalTextureCacheRef cache, CVImageBufferRef image, unsigned long pixelFormat,
                                                   size_t width, size_t height, size_t planeIndex, CVMetalTextureRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr || image == nullptr || planeIndex != 0 || width != image->width() || height != image->height())
        return kCVReturnInvalidArgument;
    // Both BGRA8 formats take the same bytes; the sRGB one differs in how the GPU converts them
    // when sampling or rendering.
    const bool bgra = image->pixelFormat() == kCVPixelFormatType_32BGRA &&
                      (pixelFormat == MTLPixelFormatBGRA8Unorm || pixelFormat == MTLPixelFormatBGRA8Unorm_sRGB);
    const bool half = image->pixelFormat() == kCVPixelFormatType_DepthFloat16 && pixelFormat == MTLPixelFormatR16Float;
    if (!bgra && !half)
        return kCVReturnInvalidPixelFormat;
    // Drains on return, for objects autoreleased on the way such as the descriptor. The texture
    // comes from a "new" method and so carries a reference that outlives the pool.
    MTLAutoreleasePool pool;
    MTLTextureDescriptor* desc =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(static_cast<MTLPixelFormat>(pixelFormat), width, height, false);
    desc->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    MTLTexture* texture = cache->device()->newTextureWithDescriptor(desc);
    if (texture == nullptr)
        return kCVReturnError;
    // Copies the pixels, so later writes to the image do not show in the texture. The row stride
    // is passed along, which lets rows have padding.
    texture->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, image->baseAddress(), image->bytesPerRow());
    *out = new CVMetalTexture(cache, texture);
    return kCVReturnSuccess;
}

// Nothing to do: the cache holds no released textures back.
void CVMetalTextureCacheFlush(CVMetalTextureCacheRef, uint64_t) {}
