// Fuzz target for the compressed-image decoders: fuzzed formats, sizes,
// rectangles and block bytes, through the whole-image decoder and the
// partial readers.
//
// Input: [0] entry (bit 3: the native decoder with any destination size,
// then the crunch container reader over the block bytes), [1] source format, [2] destination format,
// [3] width - 1, [4] height - 1, [5] destination width - 1,
// [6] destination height - 1, [7..10] rectangle x, y, width, height,
// then the block bytes.
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
const TextureFormat kSources[] = {
    kTexFormatETC_RGB4, kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8, kTexFormatEAC_R, kTexFormatEAC_RG,
    kTexFormatEAC_R_SIGNED, kTexFormatEAC_RG_SIGNED, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_5x5, kTexFormatASTC_RGB_6x6,
    kTexFormatASTC_RGBA_8x8, kTexFormatASTC_RGB_10x10, kTexFormatASTC_RGBA_12x12, kTexFormatDXT1, kTexFormatDXT5, kTexFormatBC7,
    kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4, kTexFormatETC_RGB4Crunched, kTexFormatETC2_RGBA8Crunched, kTexFormatDXT1Crunched,
    kTexFormatDXT3, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4,
};
const TextureFormat kDestinations[] = {
    kTexFormatRGBA32, kTexFormatRGB565, kTexFormatRGBA4444, kTexFormatR8, kTexFormatRG16, kTexFormatARGB32, kTexFormatBGRA32, kTexFormatRGB24,
};

bool Quiet(const LogEntry&) { return false; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    SetLogEntryCallback(&Quiet);
    const TextureFormat source = kSources[data[1] % (sizeof(kSources) / sizeof(kSources[0]))];
    const TextureFormat destination = kDestinations[data[2] % (sizeof(kDestinations) / sizeof(kDestinations[0]))];
    const int width = data[3] + 1, height = data[4] + 1;
    // The block bytes in a buffer of exactly their size, so an over-read is
    // caught.
    std::vector<uint8_t> blocks(data + 11, data + size);
    const uint8_t* bytes = blocks.empty() ? nullptr : blocks.data();
    if (data[0] & 8)
    {
        const int dstWidth = data[5] + 1, dstHeight = data[6] + 1;
        std::vector<uint8_t> out(size_t(dstWidth) * dstHeight * 4);
        DecompressNativeTextureFormat(source, destination, width, height, bytes, blocks.size(), dstWidth, dstHeight, out.data());
        // The crunch callers pass their texture's size, levels and image
        // count (1, or 6 for a cube), which the builder wrote from the same
        // stream, so the header's are passed here; a header past the largest
        // texture must then be refused before anything is allocated.  A cube
        // of the largest side with all its levels is 2 GiB of blocks, a real
        // allocation that is the fuzzer's whole memory limit, so cubes stop
        // at half that side.
        CrunchTextureInfo info{};
        if (CrunchReadTextureInfo(bytes, blocks.size(), info) &&
            (info.faces != 6 || (info.width <= kCrunchMaxTextureSide / 2 && info.height <= kCrunchMaxTextureSide / 2)))
        {
            size_t inOut = blocks.size();
            TextureFormat format = kTexFormatDXT1Crunched;
            void* unpacked = CrunchUnpack(bytes, inOut, format, int(info.levels), int(info.width), int(info.height), int(info.faces), kMemTempAlloc, data[7] % 4);
            if (unpacked != nullptr)
                ZERUZ_FREE(kMemTempAlloc, unpacked);
        }
    }
    else if (data[0] & 1)
    {
        const int dstWidth = data[5] % width + 1, dstHeight = data[6] % height + 1;
        const int bpp = GetBytesFromTextureFormat(destination);
        std::vector<uint8_t> out(size_t(dstWidth) * dstHeight * bpp);
        DecompressTextureData(source, destination, width, height, bytes, blocks.size(), dstWidth, dstHeight, out.data());
    }
    else
    {
        const int x = data[7] % width, y = data[8] % height;
        const int w = data[9] % (width - x) + 1, h = data[10] % (height - y) + 1;
        const ImageAccess image{bytes, width, height, source, int64_t(blocks.size())};
        std::vector<ColorRGBA32> out(size_t(w) * h);
        GetImagePixels32(image, x, y, w, h, out.data());
        GetImagePixel(image, x, y, (data[0] & 2) != 0, (data[0] & 4) != 0);
        GetImagePixelBilinear(image, float(data[9]) / 97.0f - 0.5f, float(data[10]) / 89.0f - 0.5f, (data[0] & 2) != 0, (data[0] & 4) != 0);
        DecompressedRegion region;
        DecompressImageRegion(image, x, y, w, h, region);
    }
    SetLogEntryCallback(nullptr);
    return 0;
}
