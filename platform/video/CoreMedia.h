// The media framework's shared value types as the shell sees them:
// reference-counted opaque objects, media times, BGRA pixel buffers and the
// sample buffers that carry a decoded frame with its presentation time.
//
// Thread rule: reference counts may be changed from any thread; a pixel
// buffer's bytes are written once by its maker and only read afterwards.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Opaque reference-counted objects.  A maker hands out one reference; every
// CFRetain needs its CFRelease.  Both accept null.
class CFObject
{
public:
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;
    // Acquire: a count of one seen here orders every earlier holder's reads
    // before the caller's reuse of the object.
    long retainCount() const { return m_Count.load(std::memory_order_acquire); }

protected:
    CFObject() = default;
    virtual ~CFObject() = default;

private:
    friend const void* CFRetain(const void* object);
    friend void CFRelease(const void* object);
    mutable std::atomic<long> m_Count{1};
};
const void* CFRetain(const void* object);
void CFRelease(const void* object);

// Four-character codes, first character in the most significant byte.
constexpr uint32_t FourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}
constexpr uint32_t kCVPixelFormatType_32BGRA = FourCC("BGRA");
constexpr uint32_t kCVPixelFormatType_DepthFloat16 = FourCC("hdep");
constexpr uint32_t kCVPixelFormatType_32RGBA = FourCC("RGBA");

// Media time: value / timescale seconds.
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};
constexpr uint32_t kCMTimeFlags_Valid = 1;
CMTime CMTimeMake(int64_t value, int32_t timescale);
// Seconds at the given timescale, rounded to the nearest step.
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
double CMTimeGetSeconds(CMTime time);
// -1, 0 or 1; an invalid time orders before every valid one.
int32_t CMTimeCompare(CMTime a, CMTime b);
extern const CMTime kCMTimeZero;
extern const CMTime kCMTimeInvalid;

enum CVReturn : int32_t
{
    kCVReturnSuccess = 0,
    kCVReturnError = -6660,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnInvalidPixelFormat = -6680,
    kCVReturnInvalidSize = -6681,
};

// A block of pixels.  BGRA and RGBA buffers hold 4 bytes per pixel; 'hdep'
// buffers 2 bytes (one half float).
class CVPixelBuffer final : public CFObject
{
public:
    static CVPixelBuffer* Create(uint32_t width, uint32_t height, uint32_t pixelFormat);
    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }
    uint32_t pixelFormat() const { return m_Format; }
    size_t bytesPerRow() const { return m_BytesPerRow; }
    uint8_t* baseAddress() { return m_Bytes.get(); }
    const uint8_t* baseAddress() const { return m_Bytes.get(); }
    size_t dataSize() const { return m_BytesPerRow * m_Height; }

    // The attributes the buffer was asked with (cache compatibility).
    bool openGLESCompatible = false;
    bool metalCompatible = false;

private:
    friend CVReturn CVPixelBufferCreate(uint32_t, uint32_t, uint32_t, const struct CVPixelBufferAttributes*, CVPixelBuffer**);
    CVPixelBuffer(uint32_t width, uint32_t height, uint32_t format, size_t bytesPerRow);
    uint32_t m_Width, m_Height, m_Format;
    size_t m_BytesPerRow;
    std::unique_ptr<uint8_t[]> m_Bytes;
};
typedef CVPixelBuffer* CVPixelBufferRef;
typedef CVPixelBuffer* CVImageBufferRef;


// The largest side a pixel buffer may have; larger requests are refused.
constexpr uint32_t kCVPixelBufferMaxSide = 16384;
struct CVPixelBufferAttributes
{
    bool openGLESCompatibility = false;
    bool metalCompatibility = false;
    bool ioSurfaceProperties = false;
};
CVReturn CVPixelBufferCreate(uint32_t width, uint32_t height, uint32_t pixelFormat, const CVPixelBufferAttributes* attributes,
                             CVPixelBufferRef* out);
inline uint32_t CVPixelBufferGetWidth(CVPixelBufferRef b) { return b ? b->width() : 0; }
inline uint32_t CVPixelBufferGetHeight(CVPixelBufferRef b) { return b ? b->height() : 0; }
inline uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef b) { return b ? b->pixelFormat() : 0; }

// One decoded frame: its image and presentation time.
class CMSampleBuffer final : public CFObject
{
public:
    // Takes its own reference to the image.
    static CMSampleBuffer* Create(CVImageBufferRef image, CMTime presentationTime, CMTime duration);
    CVImageBufferRef imageBuffer() const { return m_Image; }
    CMTime presentationTime() const { return m_Time; }
    CMTime duration() const { return m_Duration; }

private:
    CMSampleBuffer(CVImageBufferRef image, CMTime time, CMTime duration);
    ~CMSampleBuffer() override;
    CVImageBufferRef m_Image;
    CMTime m_Time, m_Duration;
};
typedef CMSampleBuffer* CMSampleBufferRef;
inline CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef s) { return s ? s->imageBuffer() : nullptr; }
inline CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef s) { return s ? s->presentationTime() : kCMTimeInvalid; }
