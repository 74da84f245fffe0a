// Writes the seed inputs of the font fuzz target: fonts written by the
// engine's own writer (static with records and kerning, dynamic with a small
// embedded file) and fonts in the older stored layouts, grid fonts included.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/Modules/TextRendering/FontFuzzSupport.h"

namespace
{
// The file is one reader byte followed by the raw record. Each write is skipped once an earlier
// one fails, but fclose runs either way, because it stands left of the && and may itself report a
// failed flush.
bool WriteFontSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fontfuzz::InitOnce();
    const std::string folder = argv[1];
    int n = 0;
    for (int dynamic = 0; dynamic < 2; ++dynamic)
    {
        TextRendering::Font* font = fontfuzz::NewFont();
        TextRendering::FontImpl& f = font->GetImpl();
        font->m_FontSize = 13;
        f.m_FontNames = {core::string("Seed Sans"), core::string("Other")};
        f.m_Kerning = {{65, 86, -1.0f}, {86, 65, -1.25f}};
        for (uint32_t i = 0; i < 6; ++i)
        {
            TextRendering::CharacterInfo c;
            // Indices run 65, 66, 67, then 4294967295, then 69, 70, so one rect carries the
            // extreme index in the middle of otherwise ordinary ones.
            c.index = i == 3 ? uint32_t(-1) : 65 + i;
            c.uv = {0.125f * float(i), 0.5f, 0.125f, -0.25f};
            c.vert = {0, 10, 7, -11};
            c.advance = 8;
            f.m_CharacterRects.push_back(c);
        }
        if (dynamic != 0)
        {
            f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
            const char header[] = "\x00\x01\x00\x00\x00\x00\x00\x00";
            // sizeof counts the literal's terminating zero too, so eight escapes give nine bytes
            // of font data.
            f.m_FontData.assign(header, header + sizeof(header));
        }
        const std::vector<uint8_t> record = fonttest::WriteStreamed(*font);
        DestroySingleObject(font);
        // The same bytes are stored once per reader, differing only in the first byte. The static
        // font gives seed0 and seed1, the dynamic one seed2 and seed3, and n runs on into the grid
        // fonts below.
        for (uint8_t reader : {uint8_t(fontfuzz::kFuzzStreamed), uint8_t(fontfuzz::kFuzzSafeCurrent)})
            if (!WriteFontSeed(folder + "/seed" + std::to_string(n++), reader, record))
                return 1;
    }
    for (int version : {1, 3})
    {
        fonttest::StoredOldFont old;
        old.version = version;
        old.gridFont = true;
        old.countX = 4;
        old.countY = 2;
        old.asciiStartOffset = 32;
        old.perCharacterKerning = {{33, 0.5f}, {40, 0.75f}};
        old.names = {core::string("Grid")};
        // Only the bytes from Write are kept and its tree is dropped, so the reader byte is what
        // tells the two stored versions apart.
        const uint8_t reader = version == 3 ? fontfuzz::kFuzzSafeVersion3 : fontfuzz::kFuzzSafeVersion1;
        if (!WriteFontSeed(folder + "/seed" + std::to_string(n++), reader, old.Write().second))
            return 1;
    }
    return 0;
}
