#include "tools/databuilder/DigitAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

bool RenderDigitAtlas(const std::string& fontPath, int width, int height, int rows, DigitAtlas& out, std::string& error)
{
    if (rows < 1 || width < 10 || width % 10 != 0 || height % rows != 0 || height / rows < 4)
        return error = "a digit atlas is 10 whole cells across and its rows whole cells high", false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return error = "the font engine does not start", false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
    {
        FT_Done_FreeType(library);
        return error = "cannot read the font face " + fontPath, false;
    }
    out.width = width, out.height = height, out.rows = rows;
    out.alpha.assign(size_t(width) * size_t(height), 0);
    const int cw = width / 10, ch = height / rows;
    // The digits' height in font units is that of "0" (every digit of a
    // lining face shares it); sized once from the glyph's outline box.
    bool ok = FT_Load_Char(face, '0', FT_LOAD_NO_SCALE) == 0;
    const long digitUnits = ok ? std::max<long>(1, face->glyph->metrics.height) : 1;
    const int pixels = int(std::lround(double(ch) * 2.0 / 3.0 * double(face->units_per_EM) / double(digitUnits)));
    ok = ok && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0;
    for (int d = 0; ok && d < 10; ++d)
    {
        if (FT_Load_Char(face, FT_ULong('0' + d), FT_LOAD_RENDER) != 0)
        {
            ok = false;
            error = "the face has no digit " + std::to_string(d);
            break;
        }
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& b = g->bitmap;
        if (int(b.width) > cw || int(b.rows) > ch)
        {
            ok = false;
            error = "digit " + std::to_string(d) + " does not fit its cell";
            break;
        }
        // Centred across by its ink, up and down by its ink too, so every
        // digit sits on the cell's middle row of texels.
        const int left = (cw - int(b.width)) / 2, top = (ch - int(b.rows)) / 2;
        for (int r = 0; r < rows; ++r)
            for (unsigned by = 0; by < b.rows; ++by)
                for (unsigned bx = 0; bx < b.width; ++bx)
                {
                    const int x = d * cw + left + int(bx);
                    // Bitmap rows run down, texture rows up.
                    const int y = r * ch + (ch - 1 - (top + int(by)));
                    out.alpha[size_t(y) * size_t(width) + size_t(x)] = b.buffer[by * unsigned(std::abs(b.pitch)) + bx];
                }
    }
    if (!ok && error.empty())
        error = "the face cannot be sized for the digit atlas";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
