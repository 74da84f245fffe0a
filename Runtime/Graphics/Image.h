// CPU pixels: `ImageReference` views pixels owned by someone else, `Image`
// owns its buffer.  Row lengths may be negative for views that run
// bottom-up.  Views of an invalid size carry no pixels.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/ColorRGBA32.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemLabel.h"

// Width and height positive and an uncompressed format an image can hold.
bool IsValidImageSize(int width, int height, TextureFormat format);

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    bool IsValidImage() const;
    ImageReference ClipImage(int x, int y, int width, int height) const;

    enum ClearMode { kClearColor = 1, kClearAlpha = 2, kClearColorAndAlpha = 3 };
    void ClearImage(const ColorRGBA32& color, int mode = kClearColorAndAlpha);

    // Copies with `BlitImageGeneral` (mode, or position without filter).
    void BlitImage(const ImageReference& source, int mode = 0);
    void BlitImageAt(int x, int y, const ImageReference& source);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + int64_t(y) * m_RowBytes; }

protected:
    TextureFormat m_Format = kTexFormatNone;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    explicit Image(MemLabelId label = kMemImage) : m_Label(label) {}
    Image(int width, int height, TextureFormat format, MemLabelId label = kMemImage);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void Init(int width, int height, int minimumRowBytes, TextureFormat format);
    void ReformatImage(int width, int height, TextureFormat format, bool force = false);
    void CopyFrom(const Image& other, bool force = false);
    void Resample(const ImageReference& source, int width, int height, TextureFormat format, int mode);
    void ResampleIfChanged(int width, int height, TextureFormat format, int mode);
    MemLabelId GetLabel() const { return m_Label; }

private:
    void Free();
    static uint8_t* Allocate(int height, int rowBytes, MemLabelId label);

    MemLabelId m_Label;
};

// The general blit: placed copy when (x, y) is not (0, 0), else modes 0 to
// 2 through the blitter and mode 3 resampling through the image resizer;
// `flip` reads the source bottom-up.
void BlitImageGeneral(ImageReference& destination, int x, int y, const ImageReference& source, int resampleFilter, int mode, bool flip);

// The blitter (`ImageBlit` and its placed and flipped forms): mode 0 copies
// or converts the common top-left area, modes 1 (point) and 2 (bilinear)
// scale when the sizes differ.
void BlitImageCore(const ImageReference& source, ImageReference& destination, int mode);
void BlitImageCoreFlipped(const ImageReference& source, ImageReference& destination, int mode);
void BlitImageCoreAt(const ImageReference& source, ImageReference& destination, int x, int y, bool flip);
// Resamples into the destination's size with the image resizer; both views
// must share a format the resizer handles (1, 3, 4, 5, 6, 8, 9, 14, 20, 23).
bool ResizeImage(const ImageReference& source, ImageReference& destination, int filter);
// The resizer itself: per axis the cubic B-spline when the axis grows or
// keeps its size, Mitchell when it shrinks, the non-negative Mitchell
// variant when it shrinks a float format; clamped edges, alpha taken as
// premultiplied, sRGB when asked.  False, with the destination untouched,
// for formats it has no layout for.
bool ResizeImageStb(ImageReference& dst, const ImageReference& src, bool sRGB);
enum ResizeImageFilter { kResizeFilterCubicBSpline = 3, kResizeFilterMitchell = 5, kResizeFilterNonNegativeMitchell = 6 };
// The filter ResizeImageStb uses for an axis of that source and destination size.
int ResizeImageStbFilter(int sourceSize, int destinationSize, TextureFormat format);
// The non-negative Mitchell kernel: Mitchell (B = C = 1/3) raised by 2/27
// and scaled by 27/35, support 2.
double ResizeKernelNonNegativeMitchell(double x);
void FlipImageY(ImageReference& image);
// Wrappers that act only on views with pixels.
void FlipImageYIfValid(ImageReference& image);
void ClearImageIfValid(ImageReference& image, const ColorRGBA32& color, int mode);

int CalculateMipMapCount3D(int width, int height, int depth);
int64_t CalculateImageMipMapsSize(int width, int height, TextureFormat format, int count);
int64_t CalculateImageSizeWithFullMipChain(int width, int height, TextureFormat format);
int64_t CalculateMipLevelSize(int width, int height, TextureFormat format, int level);

// The buffer holds the whole chain: each level's slices one after another,
// rows of width x bytes per pixel, level after level.
void GenerateMipMaps(uint8_t* pixels, int width, int height, int depth, TextureFormat format);

void CopyBlockImageRows(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill);
void PadImageByEdgeRepeat(ImageReference& image, int usedWidth, int usedHeight);
