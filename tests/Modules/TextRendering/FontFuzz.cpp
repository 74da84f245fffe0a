// Fuzz target for the font readers: byte 0 picks the reader and stored
// layout, the rest is the record.  A static font that was accepted is set up
// (grid conversion, glyph cache) and looked up; a dynamic one is written
// again, so records that passed the reader but do not fit their own data
// show up as out-of-bounds accesses.
#include "Runtime/Logging/LogAssert.h"
#include "tests/Modules/TextRendering/FontFuzzSupport.h"

namespace
{
bool QuietFontFuzzLog(const LogEntry&)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fontfuzz::InitOnce();
    SetLogEntryCallback(&QuietFontFuzzLog);
    const uint8_t kind = uint8_t(data[0] % fontfuzz::kFuzzReaderCount);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    TextRendering::Font* font = fontfuzz::NewFont();
    if (kind == fontfuzz::kFuzzStreamed)
        fonttest::ReadStreamed(*font, bytes);
    else
        fonttest::ReadSafe(*font, fontfuzz::TreeOf(kind), bytes);
    TextRendering::FontImpl& f = font->GetImpl();
    if (!f.IsDynamic())
    {
        font->AwakeFromLoad(1);
        TextRendering::Rectf vert, uv;
        bool flipped = false;
        uint32_t errors = 0;
        for (uint32_t code : {0u, 32u, 65u, 0xFFFFu})
        {
            f.LookupGlyph(code, 0, 0, vert, uv, flipped, &errors, 1.0f);
            f.GetCharacterAdvance(code, font->m_FontSize, 0, &errors, 1.0f);
        }
        (void)f.GetKerning(65, 86);
    }
    (void)fonttest::WriteStreamed(*font);
    DestroySingleObject(font);
    SetLogEntryCallback(nullptr);
    return 0;
}
