// The peer of the engine's PNG encoders: libpng driven directly at
// compression level 1 into memory, rows from the last to the first.
#pragma once
#include <png.h>

#include <cstdint>
#include <vector>

// Appends the PNG to out without clearing what it already holds, and returns false when libpng
// reports an error, leaving in out the bytes written up to then. rowBytes is the step from one row
// of pixels to the next.
inline bool LibpngLevel1EncodeDirect(const uint8_t* pixels, int width, int height, int rowBytes, int colorType, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given above, libpng reports a failure by jumping back to this point,
    // so it has to precede the writing calls.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, [](png_structp p, png_bytep bytes, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), bytes, bytes + n);
    }, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Height 3 writes rows 2, 1, 0, so pixels stored bottom row first come out upright.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + size_t(row) * size_t(rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
