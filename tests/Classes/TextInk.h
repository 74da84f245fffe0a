// A menu text's ink on a screenshot against the ink of the same text
// rasterised here as the engine's font rasteriser does it (FreeType,
// smooth and unhinted, at the text's pixel size, each glyph's bitmap at
// a whole pixel on its rounded pen): the text is found where the two
// match best, then each letter's ink (the summed coverage of its bitmap's
// box, a pixel's coverage read as its share of the way from the
// background to the ink colour) is set beside the rasterised letter's.
// A blank or a dropped letter measures a small share of its ink.
#pragma once

#include "tests/Classes/PlayerTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zeruz_test
{
struct TextInk
{
    bool rasterised = false;
    // The best match's left pen and baseline, in pixels.
    int x = 0, baseline = 0;
    // Per letter (spaces left out): rasterised and measured ink, and the
    // summed difference of the two pixel by pixel over the letter's box.
    std::vector<double> expected, measured, difference;
    double ExpectedTotal() const
    {
        double s = 0;
        for (double e : expected)
            s += e;
        return s;
    }
    double MeasuredTotal() const
    {
        double s = 0;
        for (double m : measured)
            s += m;
        return s;
    }
    // The largest difference of any letter as a share of its ink.
    double WorstDifference() const
    {
        double worst = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, expected[i] > 0 ? difference[i] / expected[i] : 0.0);
        return worst;
    }
    // The smallest share of its ink any letter shows.
    double LeastShare() const
    {
        double least = expected.empty() ? 0.0 : 1e9;
        for (size_t i = 0; i < expected.size(); ++i)
            least = std::min(least, expected[i] > 0 ? measured[i] / expected[i] : 1.0);
        return least;
    }
};

// TEXT in the face at FONT at PIXELS pixels, looked for with its left pen
// in [x0, x1) and its baseline in [y0, y1), INK over BACKGROUND (RGB).
// With SLACK each letter is measured where it matches best within that
// many pixels sideways of its whole-pixel pen (a text scaled a little
// keeps its pens in its own units, so a letter may stand a pixel off).
inline TextInk MeasureTextInk(const Png& png, const std::string& font, int pixels, const std::string& text, int x0, int x1, int y0, int y1,
                              const float ink[3], const float background[3], int slack = 0)
{
    TextInk out;
    struct Glyph
    {
        int left, top, width, rows, pen;
        std::vector<float> coverage;
    };
    std::vector<Glyph> glyphs;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return out;
    if (FT_New_Face(library, font.c_str(), 0, &face) == 0 && FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels) * 64, 72, 72) == 0)
    {
        int pen = 0;
        for (char c : text)
        {
            if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_NO_HINTING) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                break;
            const FT_GlyphSlot slot = face->glyph;
            if (c != ' ')
            {
                Glyph g{slot->bitmap_left, slot->bitmap_top, int(slot->bitmap.width), int(slot->bitmap.rows), pen, {}};
                for (int r = 0; r < g.rows; ++r)
                    for (int k = 0; k < g.width; ++k)
                        g.coverage.push_back(float(slot->bitmap.buffer[r * slot->bitmap.pitch + k]) / 255.0f);
                glyphs.push_back(std::move(g));
            }
            pen += int(std::floor(float(slot->advance.x) / 64.0f + 0.5f));
        }
        out.rasterised = glyphs.size() == size_t(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!out.rasterised)
        return out;
    float axis[3], length = 0.0f;
    for (int c = 0; c < 3; ++c)
    {
        axis[c] = ink[c] - background[c];
        length += axis[c] * axis[c];
    }
    const auto coverage = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= png.width || y >= png.height)
            return 0.0f;
        const uint8_t* p = png.At(x, y);
        float d = 0.0f;
        for (int c = 0; c < 3; ++c)
            d += (float(p[c]) - background[c]) * axis[c];
        return std::clamp(d / length, 0.0f, 1.0f);
    };
    double best = 1e30;
    for (int by = y0; by < y1; ++by)
        for (int bx = x0; bx < x1; ++bx)
        {
            double error = 0.0;
            for (const Glyph& g : glyphs)
                for (int r = 0; r < g.rows; ++r)
                    for (int k = 0; k < g.width; ++k)
                        error += std::fabs(coverage(bx + g.pen + g.left + k, by - g.top + r) - g.coverage[size_t(r * g.width + k)]);
            if (error < best)
                best = error, out.x = bx, out.baseline = by;
        }
    for (const Glyph& g : glyphs)
    {
        double be = 0.0, bm = 0.0, bd = 1e30;
        for (int dx = -slack; dx <= slack; ++dx)
        {
            double e = 0.0, m = 0.0, d = 0.0;
            for (int r = 0; r < g.rows; ++r)
                for (int k = 0; k < g.width; ++k)
                {
                    const float want = g.coverage[size_t(r * g.width + k)], got = coverage(out.x + dx + g.pen + g.left + k, out.baseline - g.top + r);
                    e += want;
                    m += got;
                    d += std::fabs(got - want);
                }
            if (d < bd)
                be = e, bm = m, bd = d;
        }
        out.expected.push_back(be);
        out.measured.push_back(bm);
        out.difference.push_back(bd);
    }
    return out;
}
}  // namespace zeruz_test
