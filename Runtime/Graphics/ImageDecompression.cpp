#include "Runtime/Graphics/ImageDecompression.h"

// The Debian library exports the C names; its header declares none as such.
extern "C" {
#include <astcenc.h>
}

#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsASTC(TextureFormat f) { return f >= kTexFormatASTC_RGB_4x4 && f <= kTexFormatASTC_RGBA_12x12; }

int ASTCEdge(TextureFormat f)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    return kEdges[(f - kTexFormatASTC_RGB_4x4) % 6];
}

// One decompress-only context per block size and thread: making one costs
// more than decoding a strip of blocks.
struct ASTCContexts
{
    astcenc_context* contexts[6] = {};
    ~ASTCContexts()
    {
        for (astcenc_context*& c : contexts)
        {
            if (c != nullptr)
                astcenc_context_free(c);
            c = nullptr;
        }
    }
};

astcenc_context* GetASTCContext(int edge, int index)
{
    thread_local ASTCContexts cache;
    astcenc_context*& context = cache.contexts[index];
    if (context == nullptr)
    {
        astcenc_config config;
        if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(edge), unsigned(edge), 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
            return nullptr;
        if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
            context = nullptr;
    }
    return context;
}

bool DecodeASTC(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceSize, uint8_t* destination)
{
    const int edge = ASTCEdge(format);
    astcenc_context* context = GetASTCContext(edge, (format - kTexFormatASTC_RGB_4x4) % 6);
    if (context == nullptr)
        return false;
    void* slices[1] = {destination};
    astcenc_image image;
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const astcenc_error error = astcenc_decompress_image(context, source, sourceSize, &image, &swizzle, 0);
    astcenc_decompress_reset(context);
    return error == ASTCENC_SUCCESS;
}

bool FourBytesPerPixel(TextureFormat f)
{
    return !IsCompressedTextureFormat(f) && GetBytesFromTextureFormat(f) == 4;
}

bool IsPair(TextureFormat src, TextureFormat dst)
{
    switch (src)
    {
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
            return dst == kTexFormatRGB565 || dst == kTexFormatRGBA32;
        case kTexFormatETC2_RGBA1:
        case kTexFormatETC2_RGBA8:
            return dst == kTexFormatRGBA4444 || dst == kTexFormatRGBA32;
        case kTexFormatEAC_R:
            return dst == kTexFormatR8 || FourBytesPerPixel(dst);
        case kTexFormatEAC_RG:
            return dst == kTexFormatRG16 || FourBytesPerPixel(dst);
        default:
            return IsASTC(src) && dst == kTexFormatRGBA32;
    }
}
} // namespace

bool CanDecompressTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat)
{
    return IsPair(sourceFormat, destinationFormat);
}

bool DecompressTextureData(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height,
                           const uint8_t* source, size_t sourceSize, int destinationWidth, int destinationHeight,
                           uint8_t* destination)
{
    if (!IsPair(sourceFormat, destinationFormat))
    {
        ErrorStringMsg("DecompressTextureData: texture format %d cannot be decompressed into texture format %d", int(sourceFormat), int(destinationFormat));
        return false;
    }
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
    {
        ErrorStringMsg("DecompressTextureData: invalid image (%d x %d into %d x %d)", width, height, destinationWidth, destinationHeight);
        return false;
    }
    const int64_t needed = ComputeTextureSize(width, height, sourceFormat);
    if (needed <= 0 || uint64_t(needed) > sourceSize)
    {
        ErrorStringMsg("DecompressTextureData: source data is too small (%llu bytes, %lld needed)", (unsigned long long)sourceSize, (long long)needed);
        return false;
    }
    uint32_t* dst32 = reinterpret_cast<uint32_t*>(destination);
    uint16_t* dst16 = reinterpret_cast<uint16_t*>(destination);
    switch (sourceFormat)
    {
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
            if (destinationFormat == kTexFormatRGB565)
                DecodeETCToRGB565(dst16, source, width, height, destinationWidth, destinationHeight);
            else
                DecodeETCToRGBA32(dst32, source, width, height, destinationWidth, destinationHeight, false);
            return true;
        case kTexFormatETC2_RGBA1:
            if (destinationFormat == kTexFormatRGBA4444)
                DecodeETC2PunchthroughToRGBA4444(dst16, source, width, height, destinationWidth, destinationHeight);
            else
                DecodeETC2PunchthroughToRGBA32(dst32, source, width, height, destinationWidth, destinationHeight, false);
            return true;
        case kTexFormatETC2_RGBA8:
            if (destinationFormat == kTexFormatRGBA4444)
                DecodeETC2RGBAToRGBA4444(dst16, source, width, height, destinationWidth, destinationHeight);
            else
                DecodeETC2RGBAToRGBA32(dst32, source, width, height, destinationWidth, destinationHeight, false);
            return true;
        case kTexFormatEAC_R:
            if (destinationFormat == kTexFormatR8)
                DecodeEACRToR8(destination, source, width, height, destinationWidth, destinationHeight);
            else
                DecodeEACRToRGBA32(dst32, source, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatEAC_RG:
            if (destinationFormat == kTexFormatRG16)
                DecodeEACRGToRG16(dst16, source, width, height, destinationWidth, destinationHeight);
            else
                DecodeEACRGToRGBA32(dst32, source, width, height, destinationWidth, destinationHeight);
            return true;
        default:
            break;
    }
    // ASTC: the decoder writes the source's own size.
    if (destinationWidth != width || destinationHeight != height)
    {
        ErrorStringMsg("DecompressTextureData: ASTC images decode only at their own size (%d x %d, not %d x %d)", width, height, destinationWidth, destinationHeight);
        return false;
    }
    if (!DecodeASTC(sourceFormat, width, height, source, sourceSize, destination))
    {
        ErrorString("DecompressTextureData: ASTC decoding failed");
        return false;
    }
    return true;
}
