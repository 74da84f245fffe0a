// The HUD's number atlas: the digits 0 to 9 of a font face rendered through
// FreeType into a grid of 10 columns (digit d in column d) and a number of
// identical rows, white, the glyph's coverage in alpha.  The picture tests
// render the same atlas to know what each digit quad must show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DigitAtlas
{
    int width = 0, height = 0, rows = 0;
    // Coverage 0..255, width x height, row 0 at the bottom (texture v = 0).
    std::vector<uint8_t> alpha;
    int CellWidth() const { return width / 10; }
    int CellHeight() const { return rows > 0 ? height / rows : 0; }
    uint8_t At(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
};

// Each glyph is sized so that a digit's height fills two thirds of its
// cell, centred on its advance and on the cell's middle height.  Fails on
// an unreadable face, a size whose cells are not whole texels or a glyph
// wider than its cell.
bool RenderDigitAtlas(const std::string& fontPath, int width, int height, int rows, DigitAtlas& out, std::string& error);
