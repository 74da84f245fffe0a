// Row-by-row conversion between the uncompressed pixel formats and the CPU
// image blits built on it (scaling, placed copies, fill and flip).
#pragma once
#include <cstdint>

#include "Runtime/Graphics/ColorRGBA32.h"
#include "Runtime/Graphics/TextureFormat.h"

class ImageReference;

// ---- Format description ------------------------------------------------------

enum PixelFormatKind : uint32_t
{
    // Each kind is a single bit, and the largest, 4, still fits the three-bit flags field of
    // PixelFormatInfo.
    kPixelKindUNorm = 1,
    kPixelKindFloat = 2,
    kPixelKindHalf = 4,
};

struct PixelFormatInfo
{
    // The flags and the eleven five-bit fields take 58 bits, so they fill two 32-bit words ahead
    // of the masks. A five-bit field holds 0 to 31; a larger value loses its upper bits, so 32
    // would be stored as 0.
    uint32_t flags : 3;
    uint32_t bytesPerPixel : 5;
    uint32_t luminanceBits : 5;
    uint32_t alphaBits : 5;
    uint32_t redBits : 5;
    uint32_t greenBits : 5;
    uint32_t blueBits : 5;
    uint32_t luminanceShift : 5;
    uint32_t alphaShift : 5;
    uint32_t redShift : 5;
    uint32_t greenShift : 5;
    uint32_t blueShift : 5;
    uint32_t luminanceMask;
    uint32_t alphaMask;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
};

const PixelFormatInfo& GetPixelFormatInfo(TextureFormat format);
bool IsFloatingPointFormat(TextureFormat format);

// ---- Row jobs and converter cells --------------------------------------------

struct RowJob
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* source2;  // lower row of the bilinear samplers
    uint8_t destinationBytesPerPixel;
    uint8_t sourceBytesPerPixel;
    uint64_t count;
    // In 16.16 the upper half is the whole part and the lower half the fraction: 0x18000 is 1.5,
    // that is pixel 1 and a fraction of 0x8000.
    uint32_t x;     // 16.16, samplers only
    uint32_t step;  // 16.16, samplers only
    // Both weights share the same four bytes and nothing records which one was set, so the job
    // must be filled for the kind of sampler that will run it.
    union
    {
        uint32_t weight;      // integer samplers, 0..0xFFFF
        float floatWeight;    // floating-point samplers, [0, 1)
    };
};

using RowFunction = void (*)(const RowJob& job);
using RowRunnerFunction = void (*)(const RowJob& job, const void* argument);

struct ConverterCell
{
    RowFunction scalar;
    RowFunction vector;
    // For example, 0x0410 means a block of 16 pixels and a margin of 4 bytes.
    uint16_t blockWord;  // low byte: block in pixels, high byte: margin in bytes
};

// Pairs a plain function with one untyped argument, the shape that RunRow and RunRowSplit have.
// The argument is a borrowed pointer, so what it points to must outlive the runner.
struct RowRunner
{
    RowRunnerFunction function;
    const void* argument;
    // Calls through the pointer without a test; check the runner with operator bool first, since
    // an empty one would call null.
    void Run(const RowJob& job) const { function(job, argument); }
    explicit operator bool() const { return function != nullptr; }
};

const int kConverterSlotCount = 24;
const int kRowConverterTableSize = 25;

void BuildConverterSlots();
int GetConverterSlot(TextureFormat format);
// With the factors given for GetLuminanceTable, 255 yields 76, 149 and 29. They add up to 254, not
// 255, because each product is truncated on its own.
void BuildLuminanceTable();
// trunc(i x 0.299), trunc(i x 0.587), trunc(i x 0.114) in single precision.
const uint8_t* GetLuminanceTable(int channel);
void ResetRowConverterTable();
void BuildRowConverterTable();
// Builds the slots, luminance and converter tables once; safe on any thread.
void EnsureRowConverterTables();
const ConverterCell* GetConverterCell(int sourceSlot, int destinationSlot);
RowRunner MakeRowRunner(const ConverterCell& cell);
RowRunner GetRowConverter(TextureFormat source, TextureFormat destination);
void RunRow(const RowJob& job, const void* function);
void RunRowSplit(const RowJob& job, const void* cell);

struct FormatConversion
{
    bool twoStep = false;
    // Empty runners test as false, so a default-constructed conversion is not convertible.
    RowRunner first = {nullptr, nullptr};
    RowRunner second = {nullptr, nullptr};
    uint8_t* rowBuffer = nullptr;
    int32_t rowCapacity = 0;
    int32_t intermediateBytesPerPixel = 0;

    FormatConversion() = default;
    FormatConversion(FormatConversion&& other) noexcept;
    FormatConversion& operator=(FormatConversion&& other) noexcept;
    // Copying would leave two objects holding one rowBuffer. The declared move operations also
    // suppress copy assignment, so a conversion can only be moved.
    FormatConversion(const FormatConversion&) = delete;
    ~FormatConversion();
    // A two-step conversion needs both runners, while a direct one ignores second. The cast is
    // spelled out because RowRunner's conversion to bool is explicit.
    bool IsConvertible() const { return twoStep ? (first && second) : bool(first); }
};

FormatConversion PrepareFormatConversion(TextureFormat source, TextureFormat destination);
void ReserveConversionRow(FormatConversion& conversion, int count);
void ConvertRow(FormatConversion& conversion, const RowJob& job);
void ImageConvertFormat(const ImageReference& source, const ImageReference& destination);

// ---- Blits ---------------------------------------------------------------------

enum ImageScaling
{
    // The blits and GetRowSampler take this choice as a plain int, so the compiler does not hold
    // callers to these three values.
    kImageScalingNone = 0,
    kImageScalingPoint = 1,
    kImageScalingBilinear = 2,
};

struct IntRect
{
    int x, y, width, height;
};

void IntersectRects(IntRect& rect, const IntRect& other);
RowRunner GetRowSampler(TextureFormat source, TextureFormat destination, int scaling);

void ImageBlit(const ImageReference& source, const ImageReference& destination, int scaling);
void ImageBlitFlipped(const ImageReference& source, const ImageReference& destination, int scaling);
void ImageBlitAt(const ImageReference& source, const ImageReference& destination, int x, int y);
void ImageBlitAtFlipped(const ImageReference& source, const ImageReference& destination, int x, int y);
void ImageBlitScaled(const ImageReference& source, const ImageReference& destination, int scaling);
void ImageBlitWithFloat(const ImageReference& source, const ImageReference& destination, int scaling);
void ImageBlitBilinearFloat(const ImageReference& source, const ImageReference& destination);
// Mask bit 0 writes red, green and blue, bit 1 alpha.
void ImageFill(const ImageReference& image, const ColorRGBA32& color, uint32_t mask);
void ImageFlipRows(const ImageReference& image);
