// Fuzz target for a dynamic font's embedded font file: the input is the file
// as a font record carries it.  The font is woken as a loaded one is, which
// opens its faces from the bytes, then glyphs the face holds are measured
// and rasterised at a few sizes and styles.
#include <cstdint>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Classes/Services/SystemFonts.h"
#include "tests/Modules/TextRendering/FontFuzzSupport.h"

namespace
{
bool QuietFontDataFuzzLog(const LogEntry&)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fontfuzz::InitOnce();
    // Faces the input lacks are looked for among the installed fonts; the
    // font configuration is let go when the process ends, as at shutdown.
    static const bool s_ReleaseAtExit = std::atexit(&ReleaseSystemFonts) == 0;
    (void)s_ReleaseAtExit;
    SetLogEntryCallback(&QuietFontDataFuzzLog);
    TextRendering::Font* font = fontfuzz::NewFont();
    TextRendering::FontImpl& f = font->GetImpl();
    f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    f.m_FontData.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    f.m_FontNames = {core::string("Fuzz Embedded")};
    font->m_FontSize = 16;
    font->AwakeFromLoad(0);
    // Bytes that open no face leave the glyphs to the installed fonts, which
    // is not what is fuzzed here.
    if (f.m_FaceTable.empty())
    {
        DestroySingleObject(font);
        SetLogEntryCallback(nullptr);
        return 0;
    }
    uint32_t errors = 0;
    volatile uint8_t sink = 0;
    for (uint32_t code : {65u, 0xE9u, 0x2014u})
    {
        for (int style = 0; style < 4; style += 3)
        {
            const TextRendering::RasterizedGlyph glyph = f.RasterizeGlyph(code, 12 + 20 * style, 1.0f, style);
            if (glyph.ok && (glyph.width < 0 || glyph.rows < 0))
                std::abort();
            // Every pixel the glyph claims is read, so a bitmap smaller than
            // its size shows up as an out-of-bounds access.
            if (glyph.ok && glyph.pixels != nullptr && glyph.pitch >= glyph.width)
                for (int row = 0; row < glyph.rows; ++row)
                    for (int x = 0; x < glyph.width; ++x)
                        sink = uint8_t(sink + glyph.pixels[size_t(row) * size_t(glyph.pitch) + size_t(x)]);
            (void)f.GetCharacterAdvance(code, 12, style, &errors, 1.0f);
        }
    }
    DestroySingleObject(font);
    SetLogEntryCallback(nullptr);
    return 0;
}
