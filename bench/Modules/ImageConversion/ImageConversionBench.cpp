// LoadImage of a 2048 x 2048 PNG and JPEG, and EncodeTo PNG, each against
// its library driven directly on the same bytes with the same transforms,
// on the null device.  Prints each pair's time ratio.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <png.h>
#include <jpeglib.h>

#include "Modules/ImageConversion/ImageConversion.h"
#include "bench/support/LibpngDirect.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Builds one test picture, encodes it once as PNG and once as JPEG, and times the engine's
// conversion calls beside hand-written libpng and libjpeg loops. GetBenchImages makes the shared
// inputs on first use, so the benchmarks read the same bytes. The direct decoders write rows
// bottom first, because that is the order of texture memory. ImageConversionRatioReporter collects
// one time per benchmark name and main prints the three ratios. main must register the types and
// install the null device before any benchmark creates a texture.
const int kBenchSize = 2048;

struct BenchImages
{
    std::vector<uint8_t> rgba;  // texture order, bottom row first
    std::vector<uint8_t> png;
    std::vector<uint8_t> jpeg;
};

// A smooth pattern with some texture, so that both codecs have work to do.
const BenchImages& GetBenchImages()
{
    // Runs once; the heap object is kept until the process ends, so the returned reference stays
    // valid for all benchmarks.
    static BenchImages* images = [] {
        BenchImages* b = new BenchImages;
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        t->InitTexture(kBenchSize, kBenchSize, kTexFormatRGBA32, 0);
        uint8_t* p = t->GetTextureData()->GetData();
        uint32_t seed = 7;
        for (int y = 0; y < kBenchSize; ++y)
            for (int x = 0; x < kBenchSize; ++x, p += 4)
            {
                // A linear congruential step that wraps modulo 2^32. The fixed start value gives
                // the same picture in each process.
                seed = seed * 1664525u + 1013904223u;
                // The top three bits add noise of 0 to 7 to the red gradient. The sum can wrap: x
                // = 2047 with noise 7 gives 255 + 7 = 262, stored as 6.
                p[0] = uint8_t(x / 8 + (seed >> 29));
                p[1] = uint8_t(y / 8);
                p[2] = uint8_t((x + y) / 16);
                // x ^ y is at most 2047, so alpha runs from 255 down to 255 - 31 = 224 and no
                // pixel is transparent.
                p[3] = uint8_t(255 - (x ^ y) / 64);
            }
        // Copies 2048 * 2048 * 4 = 16777216 bytes out, since the texture is destroyed below.
        b->rgba.assign(t->GetTextureData()->GetData(), t->GetTextureData()->GetData() + size_t(kBenchSize) * kBenchSize * 4);
        EncodeTo(*t, b->png, kTextureEncodePNG, 0);
        EncodeTo(*t, b->jpeg, kTextureEncodeJPG, 90);
        DestroySingleObject(t);
        return b;
    }();
    return *images;
}

void BM_LoadImagePNG(benchmark::State& state)
{
    const BenchImages& b = GetBenchImages();
    // One texture takes all the loads, so creating and destroying it is not timed.
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImage(*t, b.png.data(), b.png.size(), false, false));
    DestroySingleObject(t);
}

// Read position in the PNG bytes, handed to libpng as its I/O pointer. It must outlive the reads,
// and each iteration starts a new one at the first byte.
struct PngBenchReader
{
    const uint8_t* next;
    size_t left;
};

void BM_LibpngDecode(benchmark::State& state)
{
    const BenchImages& b = GetBenchImages();
    std::vector<uint8_t> pixels(size_t(kBenchSize) * kBenchSize * 4);
    std::vector<png_bytep> rows(kBenchSize);
    // PNG delivers the top row first, so row 0 points at the last row of pixels (offset 2047 *
    // 8192) and row 2047 at offset 0. The flip costs no extra copy.
    for (int i = 0; i < kBenchSize; ++i)
        rows[size_t(i)] = pixels.data() + size_t(kBenchSize - 1 - i) * kBenchSize * 4;
    for (auto _ : state)
    {
        PngBenchReader reader{b.png.data(), b.png.size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error callbacks given, libpng reports a failure by jumping back here with a
        // nonzero value. The read struct is freed on this path too, and the loop is left after the
        // skip.
        if (setjmp(png_jmpbuf(png)) != 0)
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        // The lambda captures nothing so that it converts to the C function pointer; it reaches
        // the reader through png_get_io_ptr instead.
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, size_t n) {
            PngBenchReader* r = static_cast<PngBenchReader*>(png_get_io_ptr(p));
            // png_error does not return, so the copy below never runs past the end of the input.
            if (n > r->left)
                png_error(p, "short");
            std::memcpy(out, r->next, n);
            r->next += n;
            r->left -= n;
        });
        png_read_info(png, info);
        // Rows come out as ARGB rather than RGBA, still four bytes per pixel.
        png_set_swap_alpha(png);
        // Chunks with a wrong CRC are used without a warning, both critical and ancillary ones.
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_interlace_handling(png);
        // The transforms have to be requested before this call, which works out the final row
        // layout from them.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_LoadImageJPEG(benchmark::State& state)
{
    const BenchImages& b = GetBenchImages();
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImage(*t, b.jpeg.data(), b.jpeg.size(), false, false));
    DestroySingleObject(t);
}

void BM_LibjpegScanlineDecode(benchmark::State& state)
{
    const BenchImages& b = GetBenchImages();
    std::vector<uint8_t> pixels(size_t(kBenchSize) * kBenchSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct d;
        jpeg_error_mgr error;
        // The error manager must be in place before jpeg_create_decompress, which can already
        // report through it.
        d.err = jpeg_std_error(&error);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, b.jpeg.data(), (unsigned long)b.jpeg.size());
        jpeg_read_header(&d, TRUE);
        // jpeg_read_header sets default output parameters, so the choice has to come after it and
        // before jpeg_start_decompress. JCS_EXT_RGB is a libjpeg-turbo colour space with three
        // bytes in R, G, B order.
        d.out_color_space = JCS_EXT_RGB;
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height)
        {
            // The target is worked out before the read, which advances output_scanline. Scanline 0
            // lands at row 2047, the last scanline at row 0.
            JSAMPROW row = pixels.data() + size_t(d.output_height - 1 - d.output_scanline) * kBenchSize * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_EncodeToPNG(benchmark::State& state)
{
    const BenchImages& b = GetBenchImages();
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    t->InitTexture(kBenchSize, kBenchSize, kTexFormatRGBA32, 0);
    // Refills a new texture with the saved pixels, so both encoders start from the same bytes.
    std::memcpy(t->GetTextureData()->GetData(), b.rgba.data(), b.rgba.size());
    for (auto _ : state)
    {
        // A new vector for each iteration, so growing the output is part of the measured time, as
        // it is in the libpng loop.
        std::vector<uint8_t> out;
        EncodeTo(*t, out, kTextureEncodePNG, 0);
        benchmark::DoNotOptimize(out.data());
    }
    DestroySingleObject(t);
}

void BM_LibpngLevel1Encode(benchmark::State& state)
{
    const BenchImages& b = GetBenchImages();
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        out.reserve(4096);
        if (!LibpngLevel1EncodeDirect(b.rgba.data(), kBenchSize, kBenchSize, kBenchSize * 4, PNG_COLOR_TYPE_RGB_ALPHA, out))
        {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

class ImageConversionRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0)
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};
} // namespace

BENCHMARK(BM_LoadImagePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegScanlineDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeToPNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngLevel1Encode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    InitializeObjectModel();
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    benchmark::Initialize(&argc, argv);
    ImageConversionRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looks up the plain names only. A name that never ran reads as 0 and its line is not printed;
    // a ratio above 1 means the engine call took longer.
    auto ratio = [&](const char* a, const char* b, const char* what) {
        const double x = reporter.seconds[a], y = reporter.seconds[b];
        if (x > 0 && y > 0)
            std::printf("%s: time ratio %.3f\n", what, x / y);
    };
    ratio("BM_LoadImagePNG", "BM_LibpngDecode", "LoadImage PNG / libpng decode");
    ratio("BM_LoadImageJPEG", "BM_LibjpegScanlineDecode", "LoadImage JPEG / libjpeg-turbo scanline decode");
    ratio("BM_EncodeToPNG", "BM_LibpngLevel1Encode", "EncodeTo PNG / libpng level-1 encode");
    // The device lives on main's stack, so both global pointers are cleared before it goes away.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    benchmark::Shutdown();
    return 0;
}
