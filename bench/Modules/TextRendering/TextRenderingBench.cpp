// Text layout, first glyph requests and glyph lookups over Liberation Sans,
// each against FreeType doing the same work directly on the same face:
// its own layout (index, glyph load without rendering, kerning, the same
// line breaks), rendering into a plain buffer, and its small-bitmap cache.
// Prints each pair's ratio against its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Each engine benchmark has a FreeType twin that gets the same text and sizes, and main divides
// the times of each pair once all have run. The engine side shares one Font, built on first use
// over a null graphics device, so glyphs requested by one benchmark are still there for the next
// unless it clears them. The FreeType side shares one library and face opened from the same file.
// Because the face's size is shared state, each benchmark that uses it sets the size itself. main
// must register the classes and set the device before the first BenchFont call.
const char* const kBenchFontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kParagraphSize = 24;
constexpr float kParagraphWidth = 400;
const int kRequestSizes[3] = {16, 24, 32};

// The fixed seed yields the same text on each call, so both layout benchmarks work on identical
// input. The result is exactly 2000 characters long; the last word is cut off if it does not fit.
std::u16string BenchParagraph()
{
    static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "AVAST", "Wave", "yellow",
                                        "To", "rhythm", "beat", "music", "arcade", "Type", "WAVE", "level", "score"};
    std::u16string text;
    uint32_t seed = 11;
    while (text.size() < 2000)
    {
        seed = seed * 1664525u + 1013904223u;
        // The upper bits are used because the low bits of such a generator repeat after very few
        // steps. The 20 must equal the number of words. The first step turns 11 into 1032213998;
        // shifted by 16 that is 15750, and 15750 % 20 = 10 picks "yellow".
        const char* w = words[(seed >> 16) % 20];
        for (const char* p = w; *p != 0 && text.size() < 2000; ++p)
            text += char16_t(*p);
        if (text.size() < 2000)
            text += u' ';
    }
    return text;
}

// Codes 32 to 126, space to tilde: the 95 characters that main names in its second ratio line.
std::u16string BenchPrintable()
{
    std::u16string s;
    for (char16_t c = 32; c < 127; ++c)
        s += c;
    return s;
}

TextRendering::Font* BenchFont()
{
    // The lambda runs once, on the first call, which has to come after main has registered the
    // font and texture classes.
    static TextRendering::Font* font = [] {
        auto* f = static_cast<TextRendering::Font*>(
            Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        f->Reset();
        f->SetName("Bench");
        std::ifstream in(kBenchFontPath, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        f->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        f->GetImpl().m_FontData.assign(bytes.begin(), bytes.end());
        f->GetImpl().m_FontNames = {core::string("Liberation Sans")};
        f->m_FontSize = kParagraphSize;
        f->SetTexture(Texture2D::CreateFromCode(0x20, kMemBaseObject)->GetInstanceID());
        // Comes last so that the font wakes with its bytes, name, size and texture already in
        // place.
        f->AwakeFromLoad(0);
        return f;
    }();
    return font;
}

// The sides share no FreeType objects through this struct: the engine font gets the file's bytes,
// while this face is opened by path.
struct PlainFreeType
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    PlainFreeType()
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kBenchFontPath, 0, &face);
    }
};
PlainFreeType& Plain()
{
    static PlainFreeType p;
    return p;
}

void BM_PopulateParagraph(benchmark::State& state)
{
    const std::u16string text = BenchParagraph();
    TextRendering::NativeTextGenerator generator;
    uint32_t error = 0;
    auto populate = [&] {
        return generator.Populate(reinterpret_cast<const uint16_t*>(text.data()), text.size(), BenchFont(), ColorRGBA32(255, 255, 255, 255),
                                  kParagraphSize, 1.0f, 1.0f, 0, false, false, 0, 0, 1, 0, false, 0, kParagraphWidth, 100000, 0, 1, false,
                                  false, error);
    };
    // One untimed call first, so that glyphs the text needs for the first time are not charged to
    // the measured layouts.
    populate();
    for (auto _ : state)
        benchmark::DoNotOptimize(populate());
    // Counts characters, 2000 for each iteration, so the report shows characters per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_FreeTypeLayoutParagraph(benchmark::State& state)
{
    const std::u16string text = BenchParagraph();
    FT_Face face = Plain().face;
    // FreeType takes sizes in 1/64 point. At 72 dpi a point is one pixel, so 24 * 64 = 1536 gives
    // 24 pixels per em; the zero width means the same as the height.
    FT_Set_Char_Size(face, 0, kParagraphSize * 64, 72, 72);
    std::vector<float> x(text.size());
    for (auto _ : state)
    {
        float pen = 0, y = 0, wordStart = 0;
        // mark is the index of the current word's first character and wordStart the pen position
        // there. A mark of 0 means the line has no space to break at yet, so a word wider than the
        // line runs past the edge instead of wrapping.
        size_t mark = 0;
        FT_UInt previous = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const FT_UInt glyph = FT_Get_Char_Index(face, text[i]);
            FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING);
            // Glyph 0 is the font's missing glyph and also stands for "no previous character"
            // here, so neither case is kerned. Kerning comes in 1/64 pixel, like the advance
            // below.
            if (previous != 0 && FT_HAS_KERNING(face))
            {
                FT_Vector k;
                FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
                pen += float(k.x) / 64.0f;
            }
            const float advance = float(face->glyph->metrics.horiAdvance) / 64.0f;
            // Spaces are tested first, so a space may hang over the right edge without starting a
            // new line.
            if (text[i] == u' ')
            {
                mark = i + 1;
                wordStart = pen + advance;
            }
            else if (pen + advance > kParagraphWidth && mark > 0)
            {
                // The word moves to the next line.
                for (size_t j = mark; j < i; ++j)
                    x[j] -= wordStart;
                // The pen moves back by the same amount as the word's earlier letters. With
                // wordStart 360, pen 390 and advance 14, the end at 404 passes 400: a letter at
                // 375 moves to 15, and this one lands at 30.
                pen -= wordStart;
                y += 28;
                mark = 0;
            }
            x[i] = pen;
            pen += advance;
            previous = glyph;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_FirstRequestIntoEmptyTexture(benchmark::State& state)
{
    const std::u16string text = BenchPrintable();
    TextRendering::FontImpl& f = BenchFont()->GetImpl();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Undoes whatever the previous iteration left: the texture starts at 256 x 256 again and
        // the prepared glyphs are dropped. Without this only the first iteration would measure
        // first requests. The reset is untimed, but any growth during the requests is timed.
        f.m_TexWidth = f.m_TexHeight = 256;
        f.m_PageSize = 1;
        f.ForgetPreparedGlyphs();
        f.RebuildGlyphTexture();
        state.ResumeTiming();
        // 95 characters at three sizes make 285 requested glyphs for each iteration, the same set
        // the FreeType twin renders.
        for (int size : kRequestSizes)
            f.RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), text.size(), size, 0, nullptr, 1.0f);
    }
}

void BM_FreeTypeRenderIntoBuffer(benchmark::State& state)
{
    const std::u16string text = BenchPrintable();
    FT_Face face = Plain().face;
    std::vector<uint8_t> buffer(1024 * 1024);
    for (auto _ : state)
    {
        // Glyphs are packed left to right in rows, with a one-pixel gap, into a 1024 x 1024
        // buffer. The positions restart with each iteration and old pixels are simply overwritten.
        int x = 0, y = 0, rowHeight = 0;
        for (int size : kRequestSizes)
        {
            FT_Set_Char_Size(face, 0, size * 64, 72, 72);
            for (char16_t c : text)
            {
                if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
                    continue;
                const FT_Bitmap& b = face->glyph->bitmap;
                // At x 1010 a 15-pixel glyph would end at 1025, so it opens a new row below the
                // tallest glyph of the current one.
                if (x + int(b.width) > 1024)
                {
                    x = 0;
                    y += rowHeight;
                    rowHeight = 0;
                }
                // Copies row by row because the bitmap's pitch can differ from its width. The
                // bitmap holds one byte per pixel, so width is also the byte count. Rows below the
                // buffer's last line are dropped.
                for (unsigned r = 0; r < b.rows && y + int(r) < 1024; ++r)
                    std::memcpy(&buffer[size_t(y + int(r)) * 1024 + size_t(x)], b.buffer + int(r) * b.pitch, b.width);
                x += int(b.width) + 1;
                rowHeight = std::max(rowHeight, int(b.rows) + 1);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_LookupGlyphHits(benchmark::State& state)
{
    const std::u16string text = BenchPrintable();
    TextRendering::FontImpl& f = BenchFont()->GetImpl();
    // Requested again here because the first-request benchmark clears the shared font's glyphs.
    // With this done before the loop, the lookups find glyphs that are already prepared.
    f.RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), text.size(), kParagraphSize, 0, nullptr, 1.0f);
    TextRendering::Rectf vert, uv;
    bool flipped = false;
    for (auto _ : state)
        for (char16_t c : text)
        {
            f.LookupGlyph(c, kParagraphSize, 0, vert, uv, flipped, nullptr, 1.0f);
            benchmark::DoNotOptimize(uv);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Called by the cache manager when it needs the face. The id is ignored since there is just one
// font, and the face returned belongs to the manager, which closes it.
FT_Error BenchFaceRequester(FTC_FaceID, FT_Library library, FT_Pointer, FT_Face* face)
{
    return FT_New_Face(library, kBenchFontPath, 0, face);
}

void BM_FreeTypeSBitCacheHits(benchmark::State& state)
{
    const std::u16string text = BenchPrintable();
    FTC_Manager manager = nullptr;
    FTC_SBitCache cache = nullptr;
    // Room for one face, one size and 4 << 20 = 4194304 bytes, ample for 95 small bitmaps, so
    // nothing needs to be evicted during the loop.
    FTC_Manager_New(Plain().library, 1, 1, 4 << 20, &BenchFaceRequester, nullptr, &manager);
    FTC_SBitCache_New(manager, &cache);
    FTC_ImageTypeRec type;
    // Any non-null value would do: FreeType does not accept a null face id, and the requester does
    // not look at it.
    type.face_id = FTC_FaceID(1);
    type.width = 0;
    type.height = kParagraphSize;
    type.flags = FT_LOAD_RENDER | FT_LOAD_NO_HINTING;
    FT_Face face = nullptr;
    FTC_Manager_LookupFace(manager, type.face_id, &face);
    std::vector<FT_UInt> glyphs;
    // Character codes are turned into glyph indices ahead of time, so the timed loop holds the
    // cache lookup alone, whereas LookupGlyph is given character codes.
    for (char16_t c : text)
        glyphs.push_back(FT_Get_Char_Index(face, c));
    FTC_SBit sbit = nullptr;
    FT_Error warmError = 0;
    // This pass fills the cache, so the timed lookups are hits. Or-ing the results lets one check
    // catch a failure on any glyph.
    for (FT_UInt g : glyphs)
        warmError |= FTC_SBitCache_Lookup(cache, &type, g, &sbit, nullptr);
    // After this the timed loop runs no iterations, and control still reaches the manager's
    // cleanup at the end.
    if (warmError != 0)
        state.SkipWithError("the small-bitmap cache refused a glyph");
    for (auto _ : state)
        for (FT_UInt g : glyphs)
        {
            FTC_SBitCache_Lookup(cache, &type, g, &sbit, nullptr);
            benchmark::DoNotOptimize(sbit);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    FTC_Manager_Done(manager);
}

// Prints as the console reporter does while keeping each run's time by name, for main to combine
// afterwards.
class TextRenderingRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0)
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Time per iteration in the unit the benchmark was registered with, not in seconds. Dividing
    // two entries is only meaningful when both use the same unit.
    std::map<std::string, double> seconds;
};
} // namespace

// Keep the two benchmarks of a pair on one unit: main divides their reported times without
// converting them.
BENCHMARK(BM_PopulateParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeLayoutParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstRequestIntoEmptyTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeRenderIntoBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupGlyphHits)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FreeTypeSBitCacheHits)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    TextRendering::RegisterFontClass();
    InitializeObjectModel();
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    // Sets all usage bits for each format, so checks of these bits do not turn a format down on
    // the null device.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;
    benchmark::Initialize(&argc, argv);
    TextRenderingRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry; the map then yields 0 and the checks below
    // omit its ratio.
    auto seconds = [&](const char* name) { return reporter.seconds[name]; };
    // This ratio compares speeds, so FreeType's time is on top: 100 against Populate's 200 prints
    // 0.500, half the speed. The two ratios after it compare times, where a larger number means
    // the engine is slower.
    if (seconds("BM_PopulateParagraph") > 0 && seconds("BM_FreeTypeLayoutParagraph") > 0)
        std::printf("Populate characters per second / FreeType layout: %.3f\n",
                    seconds("BM_FreeTypeLayoutParagraph") / seconds("BM_PopulateParagraph"));
    if (seconds("BM_FirstRequestIntoEmptyTexture") > 0 && seconds("BM_FreeTypeRenderIntoBuffer") > 0)
        std::printf("First request of 95 characters at 3 sizes / FreeType rendering: time ratio %.3f\n",
                    seconds("BM_FirstRequestIntoEmptyTexture") / seconds("BM_FreeTypeRenderIntoBuffer"));
    if (seconds("BM_LookupGlyphHits") > 0 && seconds("BM_FreeTypeSBitCacheHits") > 0)
        std::printf("LookupGlyph hits / FTC_SBitCache_Lookup hits: time ratio %.3f\n",
                    seconds("BM_LookupGlyphHits") / seconds("BM_FreeTypeSBitCacheHits"));
    // The device is a local of main, so the global pointers are cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    benchmark::Shutdown();
    return 0;
}
