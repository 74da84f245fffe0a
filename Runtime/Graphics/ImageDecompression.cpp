/*
 * Decodes block-compressed texture images on the CPU into pixel buffers supplied by the caller,
 * and prints console warnings for formats a device lacks. There are two decoding paths over the
 * same block decoders: DecompressTextureData checks the format pair up front and logs its
 * refusals, while DecompressNativeTextureFormat stays silent, also takes PVRTC and DXT, and lets
 * an ASTC image go to a destination of another size. Both work out the bytes the source must have
 * before decoding. ASTC runs through astcenc, whose shared configurations are made once under a
 * mutex and then feed contexts cached per thread.
 */
#include "Runtime/Graphics/ImageDecompression.h"

// The Debian library exports the C names; its header declares none as such.
extern "C" {
#include <astcenc.h>
}

#include <atomic>
#include <cstring>

#include "Runtime/Graphics/DXTDecoder.h"
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Graphics/PVRTCDecoder.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// A range test, so it holds only while the ASTC enumerators stay contiguous between these two
// ends.
bool IsASTC(TextureFormat f) { return f >= kTexFormatASTC_RGB_4x4 && f <= kTexFormatASTC_RGBA_12x12; }

int ASTCEdge(TextureFormat f)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    // The modulo folds the RGB and RGBA halves of the range onto one list: offset 7 gives entry 1,
    // an edge of 5 texels. Both halves must list the sizes in the order of kEdges, and f must be
    // an ASTC format, or the index is meaningless.
    return kEdges[(f - kTexFormatASTC_RGB_4x4) % 6];
}

// Configurations of the six block sizes, made once for the process
// (EnsureAstcDecoderReady); contexts are per thread and block size, so a
// context never serves two decodes at once, and making one costs more than
// decoding a strip of blocks.
astcenc_config g_AstcConfigs[6];
// False marks a block size that astcenc refused; its decodes then fail. Like the configurations,
// this is written under the mutex before g_AstcReady is set, and GetASTCContext reads it without a
// lock only after EnsureAstcDecoderReady has returned.
bool g_AstcConfigValid[6];
std::atomic<bool> g_AstcReady{false};

Mutex& AstcSetupMutex()
{
    // A local static is constructed on the first call, and the language makes that safe between
    // threads, so the mutex exists even if a decode is asked for during static initialization.
    static Mutex mutex;
    return mutex;
}

struct ASTCContexts
{
    astcenc_context* contexts[6] = {};
    // Runs when the owning thread ends, as the only instance is thread_local. Slots for block
    // sizes the thread never decoded are still null and are skipped.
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

// Returns this thread's context for block size index 0 to 5, creating it on first use. Null means
// the configuration was refused or the allocation failed. The cache keeps ownership, so callers
// must not free the result or hand it to another thread.
astcenc_context* GetASTCContext(int index)
{
    EnsureAstcDecoderReady();
    if (!g_AstcConfigValid[index])
        return nullptr;
    thread_local ASTCContexts cache;
    // A reference to the slot, so the allocation below fills the cache itself. After a failure the
    // slot is set back to null and the next call tries again.
    astcenc_context*& context = cache.contexts[index];
    if (context == nullptr)
    {
        astcenc_config config = g_AstcConfigs[index];
        if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
            context = nullptr;
    }
    return context;
}

uint64_t AstcImageBytes(TextureFormat format, int width, int height)
{
    const uint64_t edge = uint64_t(ASTCEdge(format));
    // Partial blocks count as whole ones, and each block is 16 bytes whatever its edge. A 10 x 10
    // image in 8 x 8 blocks has (10 + 7) / 8 = 2 blocks each way, so 4 blocks and 64 bytes.
    return (uint64_t(width) + edge - 1) / edge * ((uint64_t(height) + edge - 1) / edge) * 16;
}

// Decodes width x height texels into `destination`, rows `width` x 4 bytes.
bool DecodeASTCInto(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    // The same folding as in ASTCEdge, so the index picks the configuration made for that edge.
    astcenc_context* context = GetASTCContext((format - kTexFormatASTC_RGB_4x4) % 6);
    if (context == nullptr)
        return false;
    // astcenc takes an array with one pointer per depth slice; a 2D image has a single slice.
    void* slices[1] = {destination};
    astcenc_image image;
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // The last argument is the thread index. It is 0 because GetASTCContext allocates its contexts
    // for one thread.
    const astcenc_error error = astcenc_decompress_image(context, source, size_t(AstcImageBytes(format, width, height)), &image, &swizzle, 0);
    // The context stays cached for this thread's next image, so its decompression state is cleared
    // here, after a failed decode as well.
    astcenc_decompress_reset(context);
    return error == ASTCENC_SUCCESS;
}

// The destination gets min(width, dstWidth) x min(height, dstHeight)
// texels; a destination of another row length goes through a temporary
// image.
bool DecodeASTC(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination, int dstWidth, int dstHeight)
{
    // The decoder writes all rows of the image with no gap between them, so it may write directly
    // only if the row lengths match and the destination has enough rows. A 64 x 64 image goes
    // directly into 64 x 128, leaving the lower rows untouched, but into 64 x 32 it would run past
    // the end and takes the temporary image.
    if (dstWidth == width && dstHeight >= height)
        return DecodeASTCInto(format, width, height, source, destination);
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* temp = static_cast<uint8_t*>(ZERUZ_MALLOC_NULL(kMemTempAlloc, rowBytes * size_t(height), 16));
    if (temp == nullptr)
        return false;
    const bool ok = DecodeASTCInto(format, width, height, source, temp);
    if (ok)
    {
        const int rows = height < dstHeight ? height : dstHeight;
        // Only the overlap is copied, and the two images step by their own row lengths. With width
        // 100 and dstWidth 60, each row copies 240 bytes while the source advances by 400; with
        // dstWidth 128, it copies 400 and leaves the last 112 bytes of the destination row as they
        // were.
        const size_t copyBytes = size_t(width < dstWidth ? width : dstWidth) * 4;
        for (int y = 0; y < rows; ++y)
            std::memcpy(destination + size_t(y) * size_t(dstWidth) * 4, temp + size_t(y) * rowBytes, copyBytes);
    }
    ZERUZ_FREE(kMemTempAlloc, temp);
    return ok;
}

bool FourBytesPerPixel(TextureFormat f)
{
    return !IsCompressedTextureFormat(f) && GetBytesFromTextureFormat(f) == 4;
}

// The pairs that DecompressTextureData accepts, also used by CanDecompressTextureFormat so that
// the answer and the decode agree. A pair added here needs a matching case in that function's
// switch. DecompressNativeTextureFormat makes its own choice and does not consult this list.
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
    // The decoders called below get no source length, so this test is what keeps them within the
    // source. Zero has to be refused separately, as it would pass the length comparison.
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
            // IsPair let only RGB565 and RGBA32 through for these formats, so the else branch
            // means RGBA32. The ETC2 cases with alpha rely on it in the same way.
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
            // Only ASTC gets here, since IsPair has turned away every other format without a case.
            break;
    }
    // ASTC: the decoder writes the source's own size.
    if (destinationWidth != width || destinationHeight != height)
    {
        ErrorStringMsg("DecompressTextureData: ASTC images decode only at their own size (%d x %d, not %d x %d)", width, height, destinationWidth, destinationHeight);
        return false;
    }
    // With equal sizes DecodeASTC decodes straight into the destination and needs no temporary
    // image.
    if (!DecodeASTC(sourceFormat, width, height, source, destination, width, height))
    {
        ErrorString("DecompressTextureData: ASTC decoding failed");
        return false;
    }
    return true;
}

void EnsureAstcDecoderReady()
{
    // The acquire pairs with the release store at the end, so a thread that sees true also sees
    // the finished configurations and can skip the mutex.
    if (g_AstcReady.load(std::memory_order_acquire))
        return;
    Mutex::AutoLock lock(AstcSetupMutex());
    // Another thread may have completed the set-up while this one waited for the lock. A relaxed
    // load is enough, because the mutex already orders it.
    if (g_AstcReady.load(std::memory_order_relaxed))
        return;
    // Must keep the order of ASTCEdge, since the index computed from a format is used for both.
    static const unsigned kEdges[6] = {4, 5, 6, 8, 10, 12};
    // A refused size is recorded and the loop goes on, so the other sizes remain usable. The ready
    // flag is set regardless, and a refused size is therefore not tried again on the next decode.
    for (int i = 0; i < 6; ++i)
        g_AstcConfigValid[i] = astcenc_config_init(ASTCENC_PRF_LDR, kEdges[i], kEdges[i], 1, ASTCENC_PRE_FASTEST,
                                                   ASTCENC_FLG_DECOMPRESS_ONLY, &g_AstcConfigs[i]) == ASTCENC_SUCCESS;
    g_AstcReady.store(true, std::memory_order_release);
}

void ForgetAstcDecoderSetUp()
{
    // Clears only the flag. Contexts already cached by threads remain in use, and the next set-up
    // overwrites the configurations that GetASTCContext reads without a lock, which is why no
    // decode may overlap it.
    Mutex::AutoLock lock(AstcSetupMutex());
    g_AstcReady.store(false, std::memory_order_release);
}

bool IsAstcDecoderReady()
{
    return g_AstcReady.load(std::memory_order_acquire);
}

uint64_t GetNativeDecompressionSourceSize(TextureFormat format, int width, int height)
{
    // Tested before the casts below, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0)
        return 0;
    // Counts 4 x 4 blocks, rounding up: 5 x 5 pixels take 2 x 2 blocks, so 32 bytes at 8 bytes a
    // block or 64 at 16. PVRTC and ASTC compute their sizes separately and ignore this count.
    const uint64_t blocks = (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4);
    switch (format)
    {
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            return PVRTCImageBytes(width, height, true);
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            return PVRTCImageBytes(width, height, false);
        case kTexFormatDXT1:
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
        case kTexFormatEAC_R:
            return blocks * 8;
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatETC2_RGBA8:
        case kTexFormatEAC_RG:
            return blocks * 16;
        default:
            return IsASTC(format) ? AstcImageBytes(format, width, height) : 0;
    }
}

bool DecompressNativeTextureFormat(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height, const uint8_t* src,
                                   size_t srcSize, int dstWidth, int dstHeight, uint8_t* dst)
{
    const uint64_t needed = GetNativeDecompressionSourceSize(srcFormat, width, height);
    // A needed size of 0 stands for an unknown format and for a non-positive width or height, so
    // neither is tested again.
    if (needed == 0 || needed > srcSize || src == nullptr || dst == nullptr || dstWidth <= 0 || dstHeight <= 0)
        return false;
    // Sizes whose pixel counts overflow the decoders' int arithmetic.
    if (width > 65536 || height > 65536 || dstWidth > 65536 || dstHeight > 65536)
        return false;
    uint32_t* dst32 = reinterpret_cast<uint32_t*>(dst);
    uint16_t* dst16 = reinterpret_cast<uint16_t*>(dst);
    switch (srcFormat)
    {
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            // Unlike the block decoders below, this one receives the source size and reports its
            // own success.
            return DecodePVRTC(src, srcSize, width, height, true, dst, dstWidth, dstHeight);
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            return DecodePVRTC(src, srcSize, width, height, false, dst, dstWidth, dstHeight);
        case kTexFormatDXT1:
            DecodeDXT1ToRGBA32(dst32, src, width, height, dstWidth, dstHeight);
            return true;
        case kTexFormatDXT3:
            DecodeDXT3ToRGBA32(dst32, src, width, height, dstWidth, dstHeight);
            return true;
        case kTexFormatDXT5:
            DecodeDXT5ToRGBA32(dst32, src, width, height, dstWidth, dstHeight);
            return true;
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
            // No pair check has run on this path, so another dstFormat is refused here, before
            // anything is written.
            if (dstFormat == kTexFormatRGB565)
                DecodeETCToRGB565(dst16, src, width, height, dstWidth, dstHeight);
            else if (dstFormat == kTexFormatRGBA32)
                DecodeETCToRGBA32(dst32, src, width, height, dstWidth, dstHeight, false);
            else
                return false;
            return true;
        case kTexFormatETC2_RGBA1:
        case kTexFormatETC2_RGBA8:
        {
            // Both formats offer the same destinations and their decoders take the same arguments,
            // so one flag selects the function. Their sources differ, 8 bytes a block for
            // punch-through and 16 otherwise, which the size check above has already covered.
            const bool punch = srcFormat == kTexFormatETC2_RGBA1;
            if (dstFormat == kTexFormatRGBA4444)
                (punch ? DecodeETC2PunchthroughToRGBA4444 : DecodeETC2RGBAToRGBA4444)(dst16, src, width, height, dstWidth, dstHeight);
            else if (dstFormat == kTexFormatRGBA32)
                (punch ? DecodeETC2PunchthroughToRGBA32 : DecodeETC2RGBAToRGBA32)(dst32, src, width, height, dstWidth, dstHeight, false);
            else
                return false;
            return true;
        }
        case kTexFormatEAC_R:
            if (dstFormat == kTexFormatR8)
                DecodeEACRToR8(dst, src, width, height, dstWidth, dstHeight);
            else
                DecodeEACRToRGBA32(dst32, src, width, height, dstWidth, dstHeight);
            return true;
        case kTexFormatEAC_RG:
            if (dstFormat == kTexFormatRG16)
                DecodeEACRGToRG16(dst16, src, width, height, dstWidth, dstHeight);
            else
                DecodeEACRGToRGBA32(dst32, src, width, height, dstWidth, dstHeight);
            return true;
        default:
            // Unlike DecompressTextureData, this accepts a destination of another size; DecodeASTC
            // then writes only the overlap.
            return IsASTC(srcFormat) && DecodeASTC(srcFormat, width, height, src, dst, dstWidth, dstHeight);
    }
}

bool DecompressNativeTextureFormat(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height, int /*mip*/, const uint8_t* src,
                                   size_t srcSize, int dstWidth, int dstHeight, uint8_t* dst)
{
    return DecompressNativeTextureFormat(srcFormat, dstFormat, width, height, src, srcSize, dstWidth, dstHeight, dst);
}

void PrintUnsupportedCompressedFormatWarning(TextureFormat format)
{
    const char* family = nullptr;
    // The first match wins, and the range tests depend on the order of the enumerators. Crunched
    // ETC formats are reported under ETC or ETC2; the Crunch name is tested last and only for the
    // two DXT forms.
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        family = "PVRTC";
    else if (format == kTexFormatETC_RGB4 || format == kTexFormatETC_RGB4Crunched)
        family = "ETC";
    else if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        family = "EAC";
    else if ((format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) || format == kTexFormatETC2_RGBA8Crunched)
        family = "ETC2";
    else if (IsASTC(format))
        family = "ASTC";
    else if (format == kTexFormatBC6H || format == kTexFormatBC7)
        family = "BC6H/BC7";
    else if (format == kTexFormatBC4 || format == kTexFormatBC5)
        family = "BC4/BC5";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";
    // A format outside the families above is printed by its number instead.
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", int(format));
}

void PrintUnsupportedGraphicsFormatWarning(GraphicsFormat format)
{
    PrintConsole("WARNING: %s format is not supported, decompressing texture\n", GetGraphicsFormatName(format));
}
