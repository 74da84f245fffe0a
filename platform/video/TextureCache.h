// Texture caches that turn pixel buffers into GPU textures: one over an
// OpenGL ES context, one over a Metal device.  Here the pixels are uploaded
// into a texture the cache owns (no zero-copy binding exists); a texture's
// GL name is given back when the cache is flushed after the texture was
// released, as with the platform's caches, and the few latest are kept to
// take the next frames of their size without new storage.
//
// Thread rule: a GL cache is used on the thread where its context is (or
// can be made) current; the calls switch to the cache's context and back.
#pragma once
#include "platform/video/CoreMedia.h"

#include <memory>
#include <mutex>
#include <vector>

class EAGLContext;
class CVOpenGLESTexture;
struct MTLDevice;
class MTLTexture;

class CVOpenGLESTextureCache final : public CFObject
{
public:
    const std::shared_ptr<EAGLContext>& context() const { return m_Context; }
    // GL names of released textures not yet given back (for tests).
    size_t pendingDeletes() const;
    // Names given back and kept for textures of the same size and format
    // (for tests).
    size_t spareTextures() const;

private:
    friend CVReturn CVOpenGLESTextureCacheCreate(const std::shared_ptr<EAGLContext>& context, CVOpenGLESTextureCache** out);
    friend void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, uint64_t options);
    friend CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCache*, CVImageBufferRef, unsigned, int, int, int,
                                                                unsigned, unsigned, size_t, CVOpenGLESTexture**);
    friend class CVOpenGLESTexture;
    explicit CVOpenGLESTextureCache(std::shared_ptr<EAGLContext> context) : m_Context(std::move(context)) {}
    ~CVOpenGLESTextureCache() override;
    void deleteNames(bool all);

public:
    // How a texture's storage was made: BGRA bytes as they are (the context
    // takes them), swapped to RGBA, or half floats.
    enum Kind
    {
        kNativeBGRA,
        kSwappedRGBA,
        kHalf
    };
    struct Name
    {
        unsigned name;
        int width, height;
        Kind kind;
    };

private:
    // A spare name for the size and kind, 0 when none.
    unsigned takeSpare(int width, int height, Kind kind);

    std::shared_ptr<EAGLContext> m_Context;
    mutable std::mutex m_Mutex;
    std::vector<Name> m_Released;
    std::vector<Name> m_Spares;
    // Whether BGRA uploads go in as they are: unknown (-1) until the first.
    int m_NativeBGRA = -1;
};
typedef CVOpenGLESTextureCache* CVOpenGLESTextureCacheRef;

class CVOpenGLESTexture final : public CFObject
{
public:
    unsigned name() const { return m_Name; }
    unsigned target() const { return m_Target; }

private:
    friend CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCache*, CVImageBufferRef, unsigned, int, int, int,
                                                                unsigned, unsigned, size_t, CVOpenGLESTexture**);
    CVOpenGLESTexture(CVOpenGLESTextureCache* cache, unsigned target, const CVOpenGLESTextureCache::Name& name);
    ~CVOpenGLESTexture() override;
    CVOpenGLESTextureCache* m_Cache;
    unsigned m_Target, m_Name;
    CVOpenGLESTextureCache::Name m_Storage;
};
typedef CVOpenGLESTexture* CVOpenGLESTextureRef;

// Fails (kCVReturnInvalidArgument) without a context with GL behind it.
CVReturn CVOpenGLESTextureCacheCreate(const std::shared_ptr<EAGLContext>& context, CVOpenGLESTextureCacheRef* out);
// The format triples offered: (GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE) for
// 'BGRA' buffers; (GL_R16F, GL_RED, GL_HALF_FLOAT) and (GL_RED_EXT,
// GL_RED_EXT, GL_HALF_FLOAT_OES) for 'hdep' buffers.  The size must be the
// buffer's and the plane 0.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCacheRef cache, CVImageBufferRef image, unsigned target,
                                                      int internalFormat, int width, int height, unsigned format, unsigned type,
                                                      size_t planeIndex, CVOpenGLESTextureRef* out);
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCacheRef cache, uint64_t options);
inline unsigned CVOpenGLESTextureGetName(CVOpenGLESTextureRef t) { return t ? t->name() : 0; }
inline unsigned CVOpenGLESTextureGetTarget(CVOpenGLESTextureRef t) { return t ? t->target() : 0; }

class CVMetalTextureCache final : public CFObject
{
public:
    MTLDevice* device() const { return m_Device; }

private:
    friend CVReturn CVMetalTextureCacheCreate(MTLDevice* device, CVMetalTextureCache** out);
    explicit CVMetalTextureCache(MTLDevice* device);
    ~CVMetalTextureCache() override;
    MTLDevice* m_Device;
};
typedef CVMetalTextureCache* CVMetalTextureCacheRef;

class CVMetalTexture final : public CFObject
{
public:
    MTLTexture* texture() const { return m_Texture; }

private:
    friend CVReturn CVMetalTextureCacheCreateTextureFromImage(CVMetalTextureCache*, CVImageBufferRef, unsigned long, size_t, size_t,
                                                             size_t, CVMetalTexture**);
    CVMetalTexture(CVMetalTextureCache* cache, MTLTexture* texture);
    ~CVMetalTexture() override;
    CVMetalTextureCache* m_Cache;
    MTLTexture* m_Texture;
};
typedef CVMetalTexture* CVMetalTextureRef;

CVReturn CVMetalTextureCacheCreate(MTLDevice* device, CVMetalTextureCacheRef* out);
// 'BGRA' buffers take the BGRA8 formats (80, 81); 'hdep' buffers R16Float
// (25).
CVReturn CVMetalTextureCacheCreateTextureFromImage(CVMetalTextureCacheRef cache, CVImageBufferRef image, unsigned long pixelFormat,
                                                   size_t width, size_t height, size_t planeIndex, CVMetalTextureRef* out);
void CVMetalTextureCacheFlush(CVMetalTextureCacheRef cache, uint64_t options);
inline MTLTexture* CVMetalTextureGetTexture(CVMetalTextureRef t) { return t ? t->texture() : nullptr; }
