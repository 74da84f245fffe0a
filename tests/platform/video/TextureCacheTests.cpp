// Texture caches on a real GL ES context (Mesa's llvmpipe) and on the Metal
// stand-in: the texture holds the buffer's pixels, wrong formats and sizes
// are refused, and released textures go back to GL at the next flush.
#include "platform/video/TextureCache.h"

#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

namespace
{
// Pixel (x, y) gets blue 10x, green 20y, red 200 and alpha 255, so (5, 3) holds 50, 60, 200, 255
// and every position in a small image is distinct. The casts wrap above x = 25 or y = 12, so
// larger patterns would repeat values. The caller owns the returned reference and releases it with
// CFRelease.
CVPixelBufferRef Pattern(uint32_t w, uint32_t h)
{
    CVPixelBufferRef b = nullptr;
    // EXPECT and not ASSERT, because gtest's fatal checks return from a void function and this one
    // returns a value.
    EXPECT_EQ(CVPixelBufferCreate(w, h, kCVPixelFormatType_32BGRA, nullptr, &b), kCVReturnSuccess);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Rows are stepped by bytesPerRow and not by w * 4, as a pixel buffer's rows may end
            // in padding.
            uint8_t* p = b->baseAddress() + y * b->bytesPerRow() + x * 4;
            p[0] = static_cast<uint8_t>(x * 10);  // B
            p[1] = static_cast<uint8_t>(y * 20);  // G
            p[2] = 200;                           // R
            p[3] = 255;
        }
    return b;
}

class GLTextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The steps build on each other: GL must be there for the context, and the cache is
        // created from the context. A failed ASSERT leaves SetUp at once, and gtest then skips the
        // test body.
        ASSERT_TRUE(IsEGLAvailable());
        m_Context = CreateEAGLContext(3);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(CVOpenGLESTextureCacheCreate(m_Context, &m_Cache), kCVReturnSuccess);
    }
    void TearDown() override
    {
        // The cache goes while m_Context still holds its GL context. Clearing the current context
        // afterwards lets the next test start with none current, which the restore check in the
        // first test depends on.
        CFRelease(m_Cache);
        SetCurrentEAGLContext(nullptr);
    }
    // RGBA bytes of a texture, read through a framebuffer.
    std::vector<uint8_t> ReadBack(unsigned name, int w, int h)
    {
        const GLESFunctions* gl = m_Context->GL();
        // The cache leaves the caller's context as it found it, here none, so the read has to make
        // its own current first. It stays current after the return, until TearDown clears it.
        EXPECT_TRUE(SetCurrentEAGLContext(m_Context));
        GLuint fb = 0;
        gl->glGenFramebuffers(1, &fb);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, fb);
        // GL ES has no call that reads a texture directly, so level 0 is attached to a temporary
        // framebuffer and glReadPixels reads from that.
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
        // A row of w * 4 bytes is a multiple of GL's default pack alignment of 4, so rows arrive
        // without gaps: 6 by 4 pixels fill exactly 96 bytes.
        gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &fb);
        return px;
    }
    std::shared_ptr<EAGLContext> m_Context;
    CVOpenGLESTextureCacheRef m_Cache = nullptr;
};

TEST_F(GLTextureCacheTest, BGRABufferBecomesATextureWithItsPixels)
{
    CVPixelBufferRef image = Pattern(6, 4);
    CVOpenGLESTextureRef tex = nullptr;
    ASSERT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(m_Cache, image, GL_TEXTURE_2D, GL_RGBA, 6, 4, 0x80E1, GL_UNSIGNED_BYTE, 0, &tex),
              kCVReturnSuccess);
    ASSERT_NE(CVOpenGLESTextureGetName(tex), 0u);
    EXPECT_EQ(GetCurrentEAGLContext(), nullptr) << "the caller's (no) context is restored";
    const std::vector<uint8_t> px = ReadBack(CVOpenGLESTextureGetName(tex), 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const uint8_t* p = &px[static_cast<size_t>((y * 6 + x) * 4)];
            // The buffer stores blue first but the readback asks for RGBA, so red and blue trade
            // places against Pattern. Pixel (5, 3) sits at offset (3 * 6 + 5) * 4 = 92 and reads
            // 200, 60, 50, 255.
            EXPECT_EQ(p[0], 200);
            EXPECT_EQ(p[1], y * 20);
            EXPECT_EQ(p[2], x * 10);
            EXPECT_EQ(p[3], 255);
        }
    // Releasing the texture only queues its name in the cache, where it counts as one pending
    // delete until the flush takes the count back to 0.
    CFRelease(tex);
    EXPECT_EQ(m_Cache->pendingDeletes(), 1u);
    CVOpenGLESTextureCacheFlush(m_Cache, 0);
    EXPECT_EQ(m_Cache->pendingDeletes(), 0u);
    CFRelease(image);
}

// A flushed name is kept for the next frame of its size, which only
// rewrites its pixels; other sizes get their own; at most four are kept.
TEST_F(GLTextureCacheTest, ReleasedNamesTakeTheNextFramesOfTheirSize)
{
    auto make = [&](CVPixelBufferRef image, int w, int h) {
        CVOpenGLESTextureRef tex = nullptr;
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(m_Cache, image, GL_TEXTURE_2D, GL_RGBA, w, h, 0x80E1, GL_UNSIGNED_BYTE, 0, &tex),
                  kCVReturnSuccess);
        return tex;
    };
    CVPixelBufferRef first = Pattern(6, 4);
    CVOpenGLESTextureRef a = make(first, 6, 4);
    // The name is saved as a plain number before the release, since the texture object must not be
    // read after it.
    const unsigned name = CVOpenGLESTextureGetName(a);
    CFRelease(a);
    CVOpenGLESTextureCacheFlush(m_Cache, 0);
    EXPECT_EQ(m_Cache->pendingDeletes(), 0u);
    EXPECT_EQ(m_Cache->spareTextures(), 1u);

    // The next frame: other pixels in the same name.
    CVPixelBufferRef second = Pattern(6, 4);
    // Only byte 2, the red one, changes: Pattern wrote 200 there and the new values end at 5 + 30
    // = 35, so a pixel left over from the first frame would show.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            second->baseAddress()[y * second->bytesPerRow() + x * 4 + 2] = static_cast<uint8_t>(x + 10 * y);
    CVOpenGLESTextureRef b = make(second, 6, 4);
    // The same name coming back, with the spare count down from 1 to 0, proves reuse; the pixel
    // checks below prove that the contents were replaced. Pixel (5, 3) must now read 35, 60, 50.
    EXPECT_EQ(CVOpenGLESTextureGetName(b), name);
    EXPECT_EQ(m_Cache->spareTextures(), 0u);
    const std::vector<uint8_t> px = ReadBack(CVOpenGLESTextureGetName(b), 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const uint8_t* p = &px[static_cast<size_t>((y * 6 + x) * 4)];
            EXPECT_EQ(p[0], x + 10 * y);
            EXPECT_EQ(p[1], y * 20);
            EXPECT_EQ(p[2], x * 10);
        }

    // Another size does not take it; six released names leave four spares.
    CFRelease(b);
    // This flush turns the 6 by 4 name into a spare again. The 4 by 4 request must pass it over,
    // so the count is still 1 afterwards.
    CVOpenGLESTextureCacheFlush(m_Cache, 0);
    CVPixelBufferRef other = Pattern(4, 4);
    CVOpenGLESTextureRef c = make(other, 4, 4);
    EXPECT_NE(CVOpenGLESTextureGetName(c), name);
    EXPECT_EQ(m_Cache->spareTextures(), 1u);
    CFRelease(c);
    std::vector<CVOpenGLESTextureRef> many;
    // All six textures are alive together before the first release, so none can reuse another's
    // name. With the 6 by 4 spare that makes at least seven candidates at the flush, and four
    // remain.
    for (int i = 0; i < 6; ++i)
        many.push_back(make(other, 4, 4));
    for (CVOpenGLESTextureRef t : many)
        CFRelease(t);
    CVOpenGLESTextureCacheFlush(m_Cache, 0);
    EXPECT_EQ(m_Cache->spareTextures(), 4u);
    CFRelease(first);
    CFRelease(second);
    CFRelease(other);
}

TEST_F(GLTextureCacheTest, HalfFloatBuffersAndRefusedRequests)
{
    CVPixelBufferRef depth = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(4, 4, kCVPixelFormatType_DepthFloat16, nullptr, &depth), kCVReturnSuccess);
    CVOpenGLESTextureRef tex = nullptr;
    EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(m_Cache, depth, GL_TEXTURE_2D, GL_R16F, 4, 4, GL_RED, GL_HALF_FLOAT, 0, &tex),
              kCVReturnSuccess);
    EXPECT_NE(CVOpenGLESTextureGetName(tex), 0u);
    CFRelease(tex);

    CVPixelBufferRef bgra = Pattern(4, 4);
    // Each row spoils one thing in a request: a half-float format for a BGRA buffer, a byte format
    // for a half-float buffer, width 5 for a buffer 4 wide, plane 1 of a buffer with one plane,
    // and no image. Format mismatches and bad arguments have separate error codes.
    const struct
    {
        CVPixelBufferRef image;
        int internal, w;
        unsigned format, type;
        size_t plane;
        CVReturn expected;
    } cases[] = {
        {bgra, GL_RGBA, 4, GL_RED, GL_HALF_FLOAT, 0, kCVReturnInvalidPixelFormat},
        {depth, GL_RGBA, 4, 0x80E1, GL_UNSIGNED_BYTE, 0, kCVReturnInvalidPixelFormat},
        {bgra, GL_RGBA, 5, 0x80E1, GL_UNSIGNED_BYTE, 0, kCVReturnInvalidArgument},
        {bgra, GL_RGBA, 4, 0x80E1, GL_UNSIGNED_BYTE, 1, kCVReturnInvalidArgument},
        {nullptr, GL_RGBA, 4, 0x80E1, GL_UNSIGNED_BYTE, 0, kCVReturnInvalidArgument},
    };
    for (const auto& c : cases)
    {
        // On the first round tex still points at the texture released above, so it is cleared
        // before every call; the null check then tells whether a refused request left a texture
        // behind.
        tex = nullptr;
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(m_Cache, c.image, GL_TEXTURE_2D, c.internal, c.w, 4, c.format, c.type, c.plane, &tex),
                  c.expected);
        EXPECT_EQ(tex, nullptr);
    }
    CFRelease(bgra);
    CFRelease(depth);

    CVOpenGLESTextureCacheRef none = nullptr;
    EXPECT_EQ(CVOpenGLESTextureCacheCreate(nullptr, &none), kCVReturnInvalidArgument);
    // This context is constructed directly, where SetUp goes through CreateEAGLContext, and the
    // cache refuses it just as it refuses null.
    EXPECT_EQ(CVOpenGLESTextureCacheCreate(std::make_shared<EAGLContext>(3), &none), kCVReturnInvalidArgument) << "no GL behind it";
    EXPECT_EQ(none, nullptr);
    CVPixelBufferRef huge = nullptr;
    // One pixel over the largest side is enough to be refused. Both failing calls share one
    // output, which must still be null after the second.
    EXPECT_EQ(CVPixelBufferCreate(kCVPixelBufferMaxSide + 1, 2, kCVPixelFormatType_32BGRA, nullptr, &huge), kCVReturnInvalidSize);
    EXPECT_EQ(CVPixelBufferCreate(2, 2, FourCC("420v"), nullptr, &huge), kCVReturnInvalidPixelFormat);
    EXPECT_EQ(huge, nullptr);
}

TEST(MetalTextureCacheTest, BGRABufferBecomesAMetalTexture)
{
    SetMetalStandInEnabled(true);
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    SetMetalStandInEnabled(false);
    ASSERT_NE(device, nullptr);
    CVMetalTextureCacheRef cache = nullptr;
    ASSERT_EQ(CVMetalTextureCacheCreate(device, &cache), kCVReturnSuccess);
    CVPixelBufferRef image = Pattern(3, 2);
    CVMetalTextureRef tex = nullptr;
    // The mismatched format is tried first on the same output, so the successful call below also
    // shows that a refusal does not harm the cache.
    EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(cache, image, MTLPixelFormatR16Float, 3, 2, 0, &tex), kCVReturnInvalidPixelFormat);
    ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(cache, image, MTLPixelFormatBGRA8Unorm, 3, 2, 0, &tex), kCVReturnSuccess);
    MTLTexture* t = CVMetalTextureGetTexture(tex);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 3u);
    EXPECT_EQ(t->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    const std::vector<uint8_t> bytes = t->standInReadLevel(0, 0);
    // The size must match before std::equal runs, because that walks bytes.size() bytes of the
    // image without a bound of its own. Both sides are BGRA, so the bytes compare without any
    // swap.
    ASSERT_EQ(bytes.size(), image->dataSize());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->baseAddress()));
    CFRelease(tex);
    CFRelease(image);
    CFRelease(cache);
    MTLRelease(device);
    CVMetalTextureCacheRef none = nullptr;
    EXPECT_EQ(CVMetalTextureCacheCreate(nullptr, &none), kCVReturnInvalidArgument);
}
}
