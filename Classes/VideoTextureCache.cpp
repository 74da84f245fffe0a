/*
 * Turns CoreVideo images into textures for whichever rendering API is selected, passing caches,
 * textures and pixel buffers around as void pointers that are cast back according to that API. A
 * sampling record goes through CMVideoSampling_Begin, then one sampling call per frame, then
 * CMVideoSampling_End. Sampling replaces the record's image and texture, and the handle it returns
 * is borrowed from the record. The sampling, flushing and releasing code holds ownership of the
 * graphics device, because GL textures live in a context that another thread uses.
 */
#include "Classes/VideoTextureCache.h"

#include "Classes/GLESRenderingSurface.h"
#include "Classes/MetalRenderingSurface.h"
#include "Classes/ShellViews.h"
#include "Classes/ShellAssert.h"
#include "Classes/ZeruzAppController.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"
#include "platform/metal/Metal.h"
#include "platform/video/TextureCache.h"

#include <cstdio>

namespace
{
const char kSource[] = "VideoTextureCache.cpp";
constexpr unsigned kGL_BGRA_EXT = 0x80E1;
// The half-float type of the ES 2 extension. Core ES 3 gives GL_HALF_FLOAT another value (0x140B),
// so the two cannot be swapped.
constexpr unsigned kGL_HALF_FLOAT_OES = 0x8D61;

// Anything but Metal takes the GL branch. The void pointers carry no type, so the answer must stay
// the same from a cache's creation to its release.
bool UsingMetal() { return ZeruzSelectedRenderingAPI() == apiMetal; }

// The OpenGL ES context of the main display's surface.
std::shared_ptr<EAGLContext> MainDisplayContext()
{
    // Null when the controller, the display or its surface is missing, and also when the surface
    // is not a GL one, which the dynamic_cast finds out.
    ZeruzAppController* c = GetAppController();
    DisplayConnection* display = c != nullptr ? c->mainDisplay() : nullptr;
    auto* gles = display != nullptr ? dynamic_cast<ZeruzDisplaySurfaceGLES*>(display->surface()) : nullptr;
    return gles != nullptr ? gles->context : nullptr;
}

// Video frames take the colour format of the main display's Metal surface
// (sRGB or wide when the surface is), so they sample as the frame they are
// drawn into reads.  Before the surface is built: the layer's default, BGRA8.
MTLPixelFormat MainDisplayMetalColorFormat()
{
    DisplayManager* displays = DisplayManager::Existing();
    DisplayConnection* display = displays != nullptr ? displays->mainDisplay() : nullptr;
    const ZeruzDisplaySurfaceBase* surface = display != nullptr ? display->surface() : nullptr;
    // The api field is checked first because the static_cast below does no checking of its own.
    if (surface == nullptr || surface->api != apiMetal)
        return MTLPixelFormatBGRA8Unorm;
    const uint32_t format = static_cast<const ZeruzDisplaySurfaceMTL*>(surface)->colorFormat;
    return format != 0 ? static_cast<MTLPixelFormat>(format) : MTLPixelFormatBGRA8Unorm;
}

// Wraps an image in a texture from the cache; the caller owns the result and gives it back with
// CFRelease. A null cache or image yields null, so callers can pass on the result of a failed
// creation unchecked.
void* CreateTexture(void* cache, void* image, size_t width, size_t height, bool halfFloat)
{
    if (cache == nullptr || image == nullptr)
        return nullptr;
    CVPixelBufferRef buffer = static_cast<CVPixelBufferRef>(image);
    void* texture = nullptr;
    CVReturn err;
    if (UsingMetal())
    {
        CVMetalTextureRef t = nullptr;
        err = CVMetalTextureCacheCreateTextureFromImage(static_cast<CVMetalTextureCacheRef>(cache), buffer,
                                                        halfFloat ? MTLPixelFormatR16Float : MainDisplayMetalColorFormat(), width, height, 0,
                                                        &t);
        texture = t;
    }
    else
    {
        // The main display's context belongs to the graphics device's thread;
        // it is lent to this one while the texture is made.
        ScopedGfxDeviceOwnership ownership;
        CVOpenGLESTextureRef t = nullptr;
        const int w = static_cast<int>(width), h = static_cast<int>(height);
        // BGRA frames are stored as GL_RGBA with the byte order given by the data format. Half
        // floats differ by version: ES 3 takes the sized GL_R16F with the core type, ES 2 the
        // unsized GL_RED with the extension's type.
        if (!halfFloat)
            err = CVOpenGLESTextureCacheCreateTextureFromImage(static_cast<CVOpenGLESTextureCacheRef>(cache), buffer, GL_TEXTURE_2D, GL_RGBA, w,
                                                               h, kGL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &t);
        else if (ZeruzSelectedRenderingAPI() == apiOpenGLES3)
            err = CVOpenGLESTextureCacheCreateTextureFromImage(static_cast<CVOpenGLESTextureCacheRef>(cache), buffer, GL_TEXTURE_2D, GL_R16F, w,
                                                               h, GL_RED, GL_HALF_FLOAT, 0, &t);
        else
            err = CVOpenGLESTextureCacheCreateTextureFromImage(static_cast<CVOpenGLESTextureCacheRef>(cache), buffer, GL_TEXTURE_2D, GL_RED, w,
                                                               h, GL_RED, kGL_HALF_FLOAT_OES, 0, &t);
        texture = t;
    }
    if (err != kCVReturnSuccess)
    {
        printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", static_cast<int>(err));
        fflush(stdout);
        return nullptr;
    }
    return texture;
}
}

// Returns a cache the caller must CFRelease, or null on failure. With a null cache every later
// texture creation returns null, so sampling answers 0 instead of failing.
void* CreateVideoTextureCache()
{
    void* cache = nullptr;
    CVReturn err;
    if (UsingMetal())
    {
        CVMetalTextureCacheRef c = nullptr;
        err = CVMetalTextureCacheCreate(GetMetalDevice(), &c);
        cache = c;
    }
    else
    {
        CVOpenGLESTextureCacheRef c = nullptr;
        // The cache stays tied to this context; CMVideoSampling_SampleBuffer later asks the cache
        // for it to set texture parameters.
        err = CVOpenGLESTextureCacheCreate(MainDisplayContext(), &c);
        cache = c;
    }
    if (err != kCVReturnSuccess)
    {
        printf("Error at CVOpenGLESTextureCacheCreate: %d", static_cast<int>(err));
        fflush(stdout);
        return nullptr;
    }
    return cache;
}

// Lets the cache drop textures that were already released, so the CFRelease has to come before
// this call.
void FlushVideoTextureCache(void* cache)
{
    if (UsingMetal())
        CVMetalTextureCacheFlush(static_cast<CVMetalTextureCacheRef>(cache), 0);
    else
    {
        // CMVideoSampling_SampleBuffer already holds ownership when it calls here, so this scope
        // is entered nested.
        ScopedGfxDeviceOwnership ownership;
        CVOpenGLESTextureCacheFlush(static_cast<CVOpenGLESTextureCacheRef>(cache), 0);
    }
}

void* CreateBGRATextureFromCVTextureCache(void* cache, void* image, size_t width, size_t height)
{
    return CreateTexture(cache, image, width, height, false);
}

void* CreateHalfFloatTextureFromCVTextureCache(void* cache, void* image, size_t width, size_t height)
{
    return CreateTexture(cache, image, width, height, true);
}

unsigned GetGLTextureFromCVTextureCache(void* texture)
{
    // The void pointer cannot tell which kind of texture it holds, so the selected API is checked
    // before the cast.
    ZERUZ_SHELL_ASSERT(ZeruzSelectedRenderingAPI() != apiMetal, "GetGLTextureFromCVTextureCache", kSource,
                       "ZeruzSelectedRenderingAPI() != apiMetal");
    return CVOpenGLESTextureGetName(static_cast<CVOpenGLESTextureRef>(texture));
}

MTLTexture* GetMetalTextureFromCVTextureCache(void* texture)
{
    ZERUZ_SHELL_ASSERT(ZeruzSelectedRenderingAPI() == apiMetal, "GetMetalTextureFromCVTextureCache", kSource,
                       "ZeruzSelectedRenderingAPI() == apiMetal");
    return CVMetalTextureGetTexture(static_cast<CVMetalTextureRef>(texture));
}

// Both kinds of handle fit one integer type, and 0 means no texture in either: a null pointer or
// GL's reserved name.
VideoTextureHandle GetTextureFromCVTextureCache(void* texture)
{
    if (UsingMetal())
        return reinterpret_cast<VideoTextureHandle>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

void* CreatePixelBufferBGRA(size_t width, size_t height)
{
    CVPixelBufferAttributes attributes;
    attributes.metalCompatibility = UsingMetal();
    attributes.openGLESCompatibility = !UsingMetal();
    attributes.ioSurfaceProperties = true;
    // Checked before the casts to 32 bits, which would otherwise cut a width of 4294967360 down to
    // 64 and let it pass.
    if (width > kCVPixelBufferMaxSide || height > kCVPixelBufferMaxSide)
        return nullptr;
    CVPixelBufferRef buffer = nullptr;
    if (CVPixelBufferCreate(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kCVPixelFormatType_32BGRA, &attributes, &buffer) !=
        kCVReturnSuccess)
        return nullptr;
    return buffer;
}

// Makes a pixel buffer and a texture over it, for drawing into. When pixelBuffer is given, the
// caller owns the buffer and must release it, even if the texture came back null; if the buffer
// could not be made, both are null.
void* CreateTargetTextureFromCVTextureCache(void* cache, size_t width, size_t height, void** pixelBuffer)
{
    void* buffer = CreatePixelBufferBGRA(width, height);
    void* texture = CreateBGRATextureFromCVTextureCache(cache, buffer, width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    else if (buffer != nullptr)
        CFRelease(buffer);  // nobody asked to keep it
    return texture;
}

// The record is overwritten without releasing anything, so it must be new or already ended.
void CMVideoSampling_Begin(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    sampling->cvTextureCache = CreateVideoTextureCache();
}

// Releases whatever the record holds, the texture before the cache it came from, then clears it.
// Null members are skipped, so ending an idle record does nothing.
void CMVideoSampling_End(CMVideoSampling* sampling)
{
    ScopedGfxDeviceOwnership ownership;  // releasing textures deletes GL names
    if (sampling->cvImageBuffer != nullptr)
        CFRelease(sampling->cvImageBuffer);
    if (sampling->cvTextureCacheTexture != nullptr)
        CFRelease(sampling->cvTextureCacheTexture);
    if (sampling->cvTextureCache != nullptr)
        CFRelease(sampling->cvTextureCache);
    *sampling = CMVideoSampling();
}

// Makes the given image the record's current frame and returns its texture, or 0 when none could
// be made. The handle lasts only until the next sample or CMVideoSampling_End, which release the
// texture behind it. Width and height are written even when the result is 0.
VideoTextureHandle CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, void* buffer, size_t* width, size_t* height)
{
    ScopedGfxDeviceOwnership ownership;
    CVImageBufferRef image = static_cast<CVImageBufferRef>(buffer);
    if (sampling->cvImageBuffer != nullptr)
        CFRelease(sampling->cvImageBuffer);
    // The texture shares the image's memory, so the record keeps the image retained for as long as
    // the texture is in use.
    sampling->cvImageBuffer = const_cast<void*>(CFRetain(image));
    const size_t w = CVPixelBufferGetWidth(image), h = CVPixelBufferGetHeight(image);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CFRelease(sampling->cvTextureCacheTexture);
        FlushVideoTextureCache(sampling->cvTextureCache);
        // Cleared before the new texture is tried, so that a failed frame leaves null here and not
        // a released texture.
        sampling->cvTextureCacheTexture = nullptr;
    }
    const uint32_t format = CVPixelBufferGetPixelFormatType(image);
    if (format == kCVPixelFormatType_DepthFloat16)
        sampling->cvTextureCacheTexture = CreateHalfFloatTextureFromCVTextureCache(sampling->cvTextureCache, image, w, h);
    else if (format == kCVPixelFormatType_32BGRA)
        sampling->cvTextureCacheTexture = CreateBGRATextureFromCVTextureCache(sampling->cvTextureCache, image, w, h);
    else
    {
        // Spells the format as its four characters, high byte first: 0x34323076 gives 0x34, 0x32,
        // 0x30, 0x76 and prints '420v'.
        const char code[5] = {static_cast<char>(format >> 24), static_cast<char>(format >> 16), static_cast<char>(format >> 8),
                              static_cast<char>(format), 0};
        printf("CMVideoSampling_SampleBuffer: unexpected pixel format '%s'\n", code);
        fflush(stdout);
    }
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    const VideoTextureHandle handle = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    const int api = ZeruzSelectedRenderingAPI();
    // GL keeps filtering and wrapping in the texture itself, so each new one needs them set; Metal
    // keeps them in separate samplers.
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        CVOpenGLESTextureCacheRef cache = static_cast<CVOpenGLESTextureCacheRef>(sampling->cvTextureCache);
        ScopedEAGLContext scope(cache->context());
        if (const GLESFunctions* gl = cache->context()->GL())
        {
            GLint previous = 0;
            // The binding is saved and put back below, so code that relies on the context's bound
            // texture finds it unchanged.
            gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
            // The default minifying filter expects mipmaps, which a video frame lacks, and ES 2
            // also demands clamping for sizes that are not powers of two; without these settings
            // the texture would sample as black.
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        }
    }
    return handle;
}

VideoTextureHandle CMVideoSampling_SampleFrame(CMVideoSampling* sampling, void* sampleBuffer, size_t* width, size_t* height)
{
    return CMVideoSampling_SampleBuffer(sampling, CMSampleBufferGetImageBuffer(static_cast<CMSampleBufferRef>(sampleBuffer)), width, height);
}

// Gives the last frame's handle again without sampling; 0 before the first frame and after one
// that failed.
VideoTextureHandle CMVideoSampling_CurrentTexture(CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture) : 0;
}
