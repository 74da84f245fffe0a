// High-quality resampling through the stb image resizer.
#include <stb/stb_image_resize.h>

#include "Runtime/Graphics/Image.h"

namespace
{
struct ResizeLayout
{
    stbir_datatype type;
    int channels;
    int alpha;  // channel index, or STBIR_ALPHA_CHANNEL_NONE
};

bool LayoutOf(TextureFormat format, ResizeLayout& out)
{
    switch (format)
    {
        case kTexFormatAlpha8: out = {STBIR_TYPE_UINT8, 1, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case kTexFormatRGB24:
        case kTexFormatBGR24: out = {STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case kTexFormatRGBA32:
        case kTexFormatBGRA32: out = {STBIR_TYPE_UINT8, 4, 3}; return true;
        case kTexFormatARGB32: out = {STBIR_TYPE_UINT8, 4, 0}; return true;
        case kTexFormatR16: out = {STBIR_TYPE_UINT16, 1, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case kTexFormatRGBFloat: out = {STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case kTexFormatARGBFloat: out = {STBIR_TYPE_FLOAT, 4, 0}; return true;
        case kTexFormatRGBAFloat: out = {STBIR_TYPE_FLOAT, 4, 3}; return true;
        default: return false;
    }
}

// Shrinking directions take the smoothing filter, growing ones the
// interpolating one; a filter argument of 1 to 5 names the shrinking filter.
stbir_filter FilterFor(bool shrinks, int filter)
{
    if (!shrinks)
        return STBIR_FILTER_CATMULLROM;
    if (filter >= STBIR_FILTER_BOX && filter <= STBIR_FILTER_MITCHELL)
        return stbir_filter(filter);
    return STBIR_FILTER_MITCHELL;
}
} // namespace

bool ResizeImage(const ImageReference& source, ImageReference& destination, int filter)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr || source.GetFormat() != destination.GetFormat())
        return false;
    ResizeLayout layout;
    if (!LayoutOf(source.GetFormat(), layout))
        return false;
    const bool shrinkX = destination.GetWidth() < source.GetWidth();
    const bool shrinkY = destination.GetHeight() < source.GetHeight();
    return stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                        destination.GetImageData(), destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(),
                        layout.type, layout.channels, layout.alpha, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        FilterFor(shrinkX, filter), FilterFor(shrinkY, filter), STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
