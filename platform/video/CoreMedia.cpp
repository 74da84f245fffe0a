/*
 * Implements reference counting, media time arithmetic, and the making of pixel buffers and sample
 * buffers. A new object starts with a count of one that belongs to its maker, and the CFRelease
 * that takes the count to zero deletes it. A sample buffer retains its image for its whole life,
 * so a frame's pixels last as long as a sample refers to them. Times are fractions with a valid
 * flag, and the functions that read them test the flag and the timescale first.
 */
#include "platform/video/CoreMedia.h"

#include <cmath>
#include <limits>
#include <new>

const void* CFRetain(const void* object)
{
    // Relaxed is enough here: the caller already holds a reference, so the object cannot vanish
    // and nothing has to be ordered.
    if (object != nullptr)
        static_cast<const CFObject*>(object)->m_Count.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void CFRelease(const void* object)
{
    if (object == nullptr)
        return;
    const CFObject* o = static_cast<const CFObject*>(object);
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The release half publishes this holder's accesses and the acquire half lets the deleting
    // thread see those of the others.
    if (o->m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete const_cast<CFObject*>(o);
}

const CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};
const CMTime kCMTimeInvalid = {0, 0, 0, 0};

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    CMTime t;
    t.value = value;
    t.timescale = timescale;
    t.flags = timescale > 0 ? kCMTimeFlags_Valid : 0;
    return t;
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return kCMTimeInvalid;
    const double v = std::round(seconds * timescale);
    // Out-of-range times clamp rather than overflow the conversion.
    const double lim = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    // 0.5 seconds at timescale 90000 gives the value 45000.
    return CMTimeMake(static_cast<int64_t>(v > lim ? lim : v < -lim ? -lim : v), timescale);
}

double CMTimeGetSeconds(CMTime time)
{
    if (!(time.flags & kCMTimeFlags_Valid) || time.timescale <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / time.timescale;
}

int32_t CMTimeCompare(CMTime a, CMTime b)
{
    const bool va = (a.flags & kCMTimeFlags_Valid) && a.timescale > 0;
    const bool vb = (b.flags & kCMTimeFlags_Valid) && b.timescale > 0;
    // Two invalid times compare equal, which keeps the order consistent for sorting.
    if (!va || !vb)
        return va == vb ? 0 : va ? 1 : -1;
    // Exact: compare a.value * b.timescale with b.value * a.timescale.
    const __int128 l = static_cast<__int128>(a.value) * b.timescale;
    // 1/2 against 3/6 compares 1 * 6 with 3 * 2 and gives 0. The 128-bit products cannot overflow,
    // and epoch plays no part.
    const __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : l > r ? 1 : 0;
}

CVPixelBuffer::CVPixelBuffer(uint32_t width, uint32_t height, uint32_t format, size_t bytesPerRow)
    : m_Width(width), m_Height(height), m_Format(format), m_BytesPerRow(bytesPerRow),
      m_Bytes(new (std::nothrow) uint8_t[bytesPerRow * height]())
{
}

CVPixelBuffer* CVPixelBuffer::Create(uint32_t width, uint32_t height, uint32_t pixelFormat)
{
    CVPixelBuffer* out = nullptr;
    // The status is dropped here, so null is the caller's one sign of failure.
    CVPixelBufferCreate(width, height, pixelFormat, nullptr, &out);
    return out;
}

CVReturn CVPixelBufferCreate(uint32_t width, uint32_t height, uint32_t pixelFormat, const CVPixelBufferAttributes* attributes,
                             CVPixelBufferRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    size_t bpp = 0;
    if (pixelFormat == kCVPixelFormatType_32BGRA || pixelFormat == kCVPixelFormatType_32RGBA)
        bpp = 4;
    else if (pixelFormat == kCVPixelFormatType_DepthFloat16)
        bpp = 2;
    else
        return kCVReturnInvalidPixelFormat;
    if (width == 0 || height == 0 || width > kCVPixelBufferMaxSide || height > kCVPixelBufferMaxSide)
        return kCVReturnInvalidSize;
    CVPixelBuffer* b = new (std::nothrow) CVPixelBuffer(width, height, pixelFormat, width * bpp);
    if (b == nullptr || b->baseAddress() == nullptr)
    {
        // The constructor allocates the pixels with nothrow, so a failed allocation shows up as a
        // null base address.
        delete b;
        return kCVReturnAllocationFailed;
    }
    if (attributes != nullptr)
    {
        b->openGLESCompatible = attributes->openGLESCompatibility;
        b->metalCompatible = attributes->metalCompatibility;
    }
    *out = b;
    return kCVReturnSuccess;
}

CMSampleBuffer::CMSampleBuffer(CVImageBufferRef image, CMTime time, CMTime duration) : m_Image(image), m_Time(time), m_Duration(duration)
{
    CFRetain(m_Image);
}

CMSampleBuffer::~CMSampleBuffer() { CFRelease(m_Image); }

CMSampleBuffer* CMSampleBuffer::Create(CVImageBufferRef image, CMTime presentationTime, CMTime duration)
{
    return new CMSampleBuffer(image, presentationTime, duration);
}
