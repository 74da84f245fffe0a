/*
 * Collects a texture's description into a TextureBuildState and then builds the texture from it.
 * ApplyTextureField parses one field at a time and opens no files; the two Finish functions run
 * after the last field, since they read the whole state. They initialise the texture, copy the
 * sampler settings and fill the pixels from a file, a fixed byte sequence for compressed formats,
 * or a generated pattern. PatternTexel computes the generated colours for both, apart from the
 * digit atlas. A 2D texture's pixels can finally be appended to a resource file that several
 * textures share.
 */
#include "tools/databuilder/TextureFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "tools/databuilder/DigitAtlas.h"

namespace
{
// Takes a whole word in base 10 and leaves the output alone on failure, so a field keeps its
// earlier value when its word is bad.
bool TextureFieldInt(const std::string& text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL)
        return false;
    out = int(v);
    return true;
}

// The project's logo: a cube seen corner-on, its three faces white with
// alpha 255 (top), 190 (right) and 125 (left), a gap of kLogoGap between
// them, on a clear background.
ColorRGBA32 LogoTexel(int x, int y, int w, int h)
{
    // Texel centre about the middle, rows running up.
    const float px = (float(x) + 0.5f) / float(w) - 0.5f, py = (float(y) + 0.5f) / float(h) - 0.5f;
    // c30 is the cosine of 30 degrees, which gives the slanted edge directions length 1 like the
    // one pointing down.
    const float r = kLogoRadius, g = kLogoGap, c30 = 0.8660254f;
    // Each face spans two of the edge directions from the centre: up-right
    // (c30, 0.5), up-left (-c30, 0.5) and down (0, -1).
    struct Face
    {
        float ax, ay, bx, by;
        uint8_t alpha;
    };
    const Face faces[3] = {{c30, 0.5f, -c30, 0.5f, 255}, {c30, 0.5f, 0, -1, 190}, {-c30, 0.5f, 0, -1, 125}};
    for (const Face& f : faces)
    {
        const float det = f.ax * f.by - f.ay * f.bx;
        // Solves p = s a + t b for s and t by Cramer's rule. For the top face and the point (0,
        // 0.3), det is 0.866 and both s and t come to 0.3, inside 0.02 to 0.45, so the texel gets
        // alpha 255. The middle of the texture has s = t = 0 and falls in the gap.
        const float s = (px * f.by - py * f.bx) / det, t = (f.ax * py - f.ay * px) / det;
        if (s >= g && t >= g && s <= r && t <= r)
            return ColorRGBA32(255, 255, 255, f.alpha);
    }
    // Clear texels stay white, so filtering across a face's edge blends the alpha and brings in no
    // dark fringe.
    return ColorRGBA32(255, 255, 255, 0);
}

// A round spot over the texture, 1 at the centre, easing to 0 at the edge
// circle and beyond.
float SoftSpot(int x, int y, int w, int h)
{
    // Maps texel centres to -1 to 1: at a width of 4 the columns lie at -0.75, -0.25, 0.25 and
    // 0.75. The edge circle therefore touches the texture's sides.
    const float u = (float(x) + 0.5f) / float(w) * 2.0f - 1.0f, v = (float(y) + 0.5f) / float(h) * 2.0f - 1.0f;
    const float r = std::sqrt(u * u + v * v);
    const float t = r >= 1.0f ? 0.0f : 1.0f - r;
    // The smoothstep curve, flat at both ends, so that neither the middle nor the edge circle
    // shows a crease. Halfway out, t = 0.5 gives 0.25 * 2 = 0.5.
    return t * t * (3.0f - 2.0f * t);
}

// The pattern's colour of texel (x, y) of a w x h level.
ColorRGBA32 PatternTexel(const TextureBuildState& s, int x, int y, int w, int h)
{
    // The narrowing to bytes loses nothing, because ApplyTextureField refuses colour values
    // outside 0 to 255.
    if (s.pattern == "solid")
        return ColorRGBA32(uint8_t(s.solid[0]), uint8_t(s.solid[1]), uint8_t(s.solid[2]), uint8_t(s.solid[3]));
    if (s.pattern == "bordered")
    {
        // The frame is measured in texels of the level being drawn and does not shrink with it. A
        // frame of 1 leaves a 2 x 2 fill in a 4 x 4 level and covers a 2 x 2 level completely.
        const bool frame = x < s.frame || y < s.frame || x >= w - s.frame || y >= h - s.frame;
        const int* c = frame ? s.solid : s.fill;
        return ColorRGBA32(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
    }
    if (s.pattern == "checker")
    {
        // The parser accepts any integer for the cell size, so values below 1 become 1 here to
        // avoid dividing by zero. With cells of 2, texel (3, 0) is in cell (1, 0), whose odd sum
        // makes it black.
        const int cell = s.checker > 0 ? s.checker : 1;
        const bool on = ((x / cell) + (y / cell)) % 2 == 0;
        return on ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 255);
    }
    // Adding 0.5 rounds to the nearest byte; a full 255 becomes 255.5 and is cut back to 255.
    if (s.pattern == "soft")
        return ColorRGBA32(255, 255, 255, uint8_t(SoftSpot(x, y, w, h) * 255.0f + 0.5f));
    if (s.pattern == "vignette")
    {
        // The colour given, its alpha fading to nothing over the soft spot:
        // a frame round a clear middle.
        const float a = float(s.solid[3]) * (1.0f - SoftSpot(x, y, w, h));
        return ColorRGBA32(uint8_t(s.solid[0]), uint8_t(s.solid[1]), uint8_t(s.solid[2]), uint8_t(a + 0.5f));
    }
    if (s.pattern == "logo")
        return LogoTexel(x, y, w, h);
    // Dividing by w - 1 lets the last column reach 255: a width of 4 gives 0, 85, 170 and 255. A
    // single column would divide by zero and takes 255 instead.
    if (s.pattern == "ramp")
    {
        // White, its alpha rising evenly from 0 at the left column to 255
        // at the right one: a lookup that shapes a fade.
        return ColorRGBA32(255, 255, 255, uint8_t(w > 1 ? x * 255 / (w - 1) : 255));
    }
    if (s.pattern == "ring")
    {
        // White between the inner and the outer circle, open over the first
        // sixth of a turn (counter-clockwise from +x), so a turn shows.
        const float u = (float(x) + 0.5f) / float(w) * 2.0f - 1.0f, v = (float(y) + 0.5f) / float(h) * 2.0f - 1.0f;
        const float r = std::sqrt(u * u + v * v), angle = std::atan2(v, u);
        // atan2 returns angles from -pi to pi, so the opening is the range from 0 up to pi / 3.
        // With an inner radius of 70, a texel at radius 0.8 is clear at angle 0.5 and white at
        // angle 2.
        const bool on = r <= 1.0f && r >= float(s.ringInner) / 100.0f && !(angle >= 0.0f && angle < 1.0471976f);
        return ColorRGBA32(255, 255, 255, on ? 255 : 0);
    }
    if (s.pattern == "countdown")
    {
        // A small mip level can have fewer texels than the sheet has columns or rows; the lower
        // bound of 1 keeps the divisions below from dividing by zero.
        const int cw = std::max(w / s.sheetColumns, 1), ch = std::max(h / s.sheetRows, 1);
        // Texels left over by the integer division join the last cell. At a width of 20 with 8
        // columns, cells are 2 wide and x = 19 would be column 9, so it is held at 7.
        const int column = std::min(x / cw, s.sheetColumns - 1), rowUp = std::min(y / ch, s.sheetRows - 1);
        // Texel rows run up but frames count from the top, so the row is flipped. In an 8 x 2
        // sheet, column 3 of the bottom row is frame (2 - 1 - 0) * 8 + 3 = 11.
        const int frame = (s.sheetRows - 1 - rowUp) * s.sheetColumns + column;
        // Position within the frame's own cell, from -1 to 1 on both axes, so a cell that is not
        // square stretches the ring to an ellipse.
        const double u = (double(x - column * cw) + 0.5) / double(cw) * 2.0 - 1.0;
        const double v = (double(y - rowUp * ch) + 0.5) / double(ch) * 2.0 - 1.0;
        const double r = std::sqrt(u * u + v * v);
        // The dot is tested before the ring, so it stays white whatever the inner radius.
        if (r <= 0.3)
            return ColorRGBA32(255, 255, 255, 255);
        if (r > 1.0 || r < double(s.ringInner) / 100.0)
            return ColorRGBA32(255, 255, 255, 0);
        // The turn clockwise from the top, 0 to 1.
        double turn = std::atan2(u, v) / (2.0 * 3.14159265358979);
        // With u as its first argument, atan2 measures from the top, clockwise positive. The right
        // side gives 0.25 and the left -0.25, which is raised to 0.75.
        if (turn < 0.0)
            turn += 1.0;
        // Frame 0 already lights one share of the ring: in a sheet of 16, frame 3 lights the turns
        // below 4 / 16, the first quarter.
        const bool lit = turn < double(frame + 1) / double(s.sheetColumns * s.sheetRows);
        return ColorRGBA32(255, 255, 255, lit ? 255 : 64);
    }
    if (s.pattern == "sheet")
    {
        // Rows of cells run up the texture, so cell 0 is at the top left.
        const int cw = std::max(w / s.sheetColumns, 1), ch = std::max(h / s.sheetRows, 1);
        const int column = std::min(x / cw, s.sheetColumns - 1), rowUp = std::min(y / ch, s.sheetRows - 1);
        // The colours repeat when the sheet has more cells than colours: cell 9 takes colour 1
        // again.
        const uint8_t* c = kSheetColors[((s.sheetRows - 1 - rowUp) * s.sheetColumns + column) % kSheetColorCount];
        return ColorRGBA32(c[0], c[1], c[2], 255);
    }
    if (s.pattern == "levels")
    {
        // The top level a one-texel checker, each smaller level one colour
        // of kLevelColors, so a sampled mix tells the levels apart.
        int level = 0;
        // The level number is not passed in, so it is found from the sizes. The longer side is
        // compared, because the shorter one may reach 1 early and stay there. A 16 x 4 texture
        // drawn at 2 x 1 gives 16 >> 3 = 2, level 3.
        while ((std::max(s.width, s.height) >> level) > std::max(w, h))
            ++level;
        if (level == 0)
            return (x + y) % 2 == 0 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 255);
        // Level 0 has returned above, so the index starts at 0. Levels beyond the sixth keep the
        // last colour.
        const uint8_t* c = kLevelColors[std::min(level, kLevelColorCount) - 1];
        return ColorRGBA32(c[0], c[1], c[2], 255);
    }
    // The gradient is what remains when no name above matched: red rises to the right, green
    // upwards, and blue stays at 128. FillLayeredSlice replaces that blue for layered textures.
    return ColorRGBA32(uint8_t(w > 1 ? x * 255 / (w - 1) : 0), uint8_t(h > 1 ? y * 255 / (h - 1) : 0), 128, 255);
}
} // namespace

// Returns false for an unknown key, a wrong number of words or a value that does not parse. Fields
// are written as they are read, so after a failure the state may be half changed: "size 8 x" has
// already set the width. A repeated key overwrites the earlier value.
bool ApplyTextureField(TextureBuildState& s, const std::string& key, const std::vector<std::string>& values)
{
    const size_t n = values.size();
    if (key == "name" && n > 0)
    {
        s.name.clear();
        for (size_t i = 0; i < n; ++i)
            s.name += (i ? " " : "") + values[i];
        return true;
    }
    // With two numbers the depth keeps what it had, 1 by default.
    if (key == "size" && (n == 2 || n == 3))
        return TextureFieldInt(values[0], s.width) && TextureFieldInt(values[1], s.height) && (n == 2 || TextureFieldInt(values[2], s.depth));
    int v = 0;
    // These five take an integer as it is, without a range check here. It is parsed into v first,
    // so a bad word leaves the chosen field unchanged.
    if (n == 1 && (key == "format" || key == "filter" || key == "aniso" || key == "colorspace" || key == "usage"))
    {
        if (!TextureFieldInt(values[0], v))
            return false;
        (key == "format" ? s.format : key == "filter" ? s.filter : key == "aniso" ? s.aniso : key == "colorspace" ? s.colorSpace : s.usage) = v;
        return true;
    }
    if ((key == "mips" || key == "readable") && n == 1 && (values[0] == "0" || values[0] == "1"))
        return (key == "mips" ? s.mips : s.readable) = values[0] == "1", true;
    // "streamingmips 1 [priority]": the levels stream from the resource file.
    if (key == "streamingmips" && (n == 1 || n == 2) && (values[0] == "0" || values[0] == "1"))
    {
        s.streamingMips = values[0] == "1";
        // Leaving the priority out resets it to 0 rather than keeping one from an earlier line.
        s.streamingPriority = 0;
        return n == 1 || TextureFieldInt(values[1], s.streamingPriority);
    }
    if (key == "mipbias" && n == 1)
    {
        char* end = nullptr;
        s.mipBias = std::strtof(values[0].c_str(), &end);
        return end != values[0].c_str() && *end == '\0';
    }
    if (key == "wrap" && (n == 1 || n == 3))
    {
        // One value is used for all three axes; three values set U, V and W in that order.
        for (size_t i = 0; i < 3; ++i)
            if (!TextureFieldInt(values[n == 1 ? 0 : i], s.wrap[i]))
                return false;
        return true;
    }
    if (key == "pattern" && n >= 1)
    {
        // The name is stored before the word count is checked. A known pattern with the wrong
        // number of words, such as "checker" without its cell size, still ends in false.
        s.pattern = values[0];
        if ((s.pattern == "gradient" || s.pattern == "soft" || s.pattern == "logo" || s.pattern == "ramp" || s.pattern == "levels") && n == 1)
            return true;
        if (s.pattern == "checker" && n == 2)
            return TextureFieldInt(values[1], s.checker);
        // The range tests read the fields just parsed, so they must come after the parsing. At
        // least one column and one row are required because PatternTexel divides by both.
        if (s.pattern == "countdown" && n == 4)
            return TextureFieldInt(values[1], s.sheetColumns) && TextureFieldInt(values[2], s.sheetRows) &&
                   TextureFieldInt(values[3], s.ringInner) && s.sheetColumns >= 1 && s.sheetRows >= 1 && s.ringInner >= 0 &&
                   s.ringInner <= 100;
        if (s.pattern == "sheet" && n == 3)
            return TextureFieldInt(values[1], s.sheetColumns) && TextureFieldInt(values[2], s.sheetRows) && s.sheetColumns >= 1 &&
                   s.sheetRows >= 1;
        if (s.pattern == "ring" && n == 2)
            return TextureFieldInt(values[1], s.ringInner) && s.ringInner >= 0 && s.ringInner <= 100;
        // Reads four colour channels starting at the given word. The limits of 0 to 255 are what
        // the byte casts in PatternTexel rely on.
        auto colour = [&](size_t first, int* out) {
            for (int i = 0; i < 4; ++i)
                if (!TextureFieldInt(values[first + size_t(i)], out[i]) || out[i] < 0 || out[i] > 255)
                    return false;
            return true;
        };
        if ((s.pattern == "solid" || s.pattern == "vignette") && n == 5)
            return colour(1, s.solid);
        // Word 1 is the frame's width, words 2 to 5 its colour and words 6 to 9 the fill.
        if (s.pattern == "bordered" && n == 10)
            return TextureFieldInt(values[1], s.frame) && s.frame >= 0 && colour(2, s.solid) && colour(6, s.fill);
        if (s.pattern == "digits" && n == 3)
            return s.digitFont = values[2], TextureFieldInt(values[1], s.digitRows) && s.digitRows >= 1;
        return false;
    }
    // The path is merely recorded; a missing or unsuitable file shows up in the Finish step.
    if ((key == "raw" || key == "stream" || key == "image") && n == 1)
        return (key == "raw" ? s.raw : key == "image" ? s.image : s.stream) = values[0], true;
    return false;
}

namespace
{
// The image's header is read first, so that a file that is neither PNG nor
// JPEG is refused instead of building the loader's placeholder.
bool LoadBuilderImage(Texture2D& texture, const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open also yields no bytes. The check must precede the reads of bytes[0]
    // below.
    if (bytes.empty())
        return error = "cannot read " + path, false;
    ImageMemoryReader reader{bytes.data(), bytes.size()};
    bool decodable = false;
    // PNG files begin with the byte 0x89 and JPEG files with 0xFF. That byte just chooses which
    // decoder to try; the decoder's own reading of the header decides whether the file is
    // accepted.
    if (bytes[0] == 0x89)
    {
        PngDecoder decoder;
        decoder.Init(&reader, &ReadImageMemory);
        decodable = !decoder.Failed();
    }
    else if (bytes[0] == 0xFF)
    {
        JpegDecoder decoder;
        decoder.Init(&reader, &ReadImageMemory);
        decodable = !decoder.Failed();
    }
    if (!decodable)
        return error = path + " is not a PNG or JPEG image", false;
    if (!LoadImage(texture, bytes.data(), bytes.size(), false, false))
        return error = "cannot load " + path, false;
    return true;
}
} // namespace

// The texture is initialised first because the settings and pixel buffer belong to it, and
// streamed last because the file receives the finished pixels. Where several pixel sources are
// given, an image wins over a raw file, and a raw file over anything generated.
bool FinishBuilderTexture(Texture2D& texture, const TextureBuildState& s, const std::string& outputFolder, std::set<std::string>& started,
                          std::string& error)
{
    if (s.depth != 1)
        return error = "a 2D texture has no depth", false;
    if (!texture.InitTexture(s.width, s.height, TextureFormat(s.format), s.mips ? kTexInitMipChain : 0u))
        return error = "the texture's size or format is refused", false;
    texture.SetName(s.name.c_str());
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_FilterMode = s.filter;
    settings.m_Aniso = s.aniso;
    settings.m_MipBias = s.mipBias;
    settings.m_WrapU = s.wrap[0];
    settings.m_WrapV = s.wrap[1];
    settings.m_WrapW = s.wrap[2];
    texture.SetStoredColorSpace(s.colorSpace);
    texture.SetUsageMode(s.usage);
    texture.SetIsReadable(s.readable);
    texture.SetStreamingMipmaps(s.streamingMips, s.streamingPriority);
    if (!s.image.empty() && !LoadBuilderImage(texture, s.image, error))
        return false;
    // Fetched after the image is loaded, because loading can change the texture's size and format.
    // From here on the format comes from the data, not from the state.
    SharedTextureData* data = texture.GetTextureData();
    const TextureFormat format = data->GetFormat();
    if (!s.image.empty())
    {
        // The pixels came from the image.
    }
    else if (!s.raw.empty())
    {
        std::ifstream in(s.raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that did not open has its fail bit set without the end-of-file bit, so it is
        // reported as unreadable instead of as a size mismatch with 0 bytes.
        if (!in.good() && !in.eof())
            return error = "cannot read " + s.raw, false;
        // The size must match exactly, which also keeps the copy below within the buffer.
        if (int64_t(bytes.size()) != data->GetDataSize())
            return error = s.raw + " holds " + std::to_string(bytes.size()) + " bytes, the texture needs " + std::to_string(data->GetDataSize()), false;
        std::memcpy(data->GetData(), bytes.data(), bytes.size());
    }
    else if (IsCompressedTextureFormat(format))
    {
        // Compressed formats get a fixed byte sequence: any bytes decode.
        for (int64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = uint8_t(i * 29 + 3);
    }
    else if (s.pattern == "digits")
    {
        // The atlas is rendered once at the full size, so there is nothing to fill further images
        // or levels with.
        if (s.mips || data->GetImageCount() != 1)
            return error = "a digit atlas has one image and no mips", false;
        DigitAtlas atlas;
        if (!RenderDigitAtlas(s.digitFont, s.width, s.height, s.digitRows, atlas, error))
            return false;
        ImageReference level;
        if (!data->GetImageReference(level, 0, 0))
            return error = "the texture's format has no pixel view", false;
        // The pixels are composed as RGBA32 and then blitted, which converts them to the texture's
        // own format.
        Image pixels(s.width, s.height, kTexFormatRGBA32);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
            {
                uint8_t* p = pixels.GetRowPtr(y) + x * 4;
                // White everywhere, with the glyph's shape in alpha alone.
                p[0] = p[1] = p[2] = 255, p[3] = atlas.At(x, y);
            }
        level.BlitImage(pixels, 0);
    }
    else
    {
        // Each level is drawn afresh from the pattern instead of being scaled down from the one
        // above, so sizes given in texels apply anew at every level.
        for (int image = 0; image < data->GetImageCount(); ++image)
            for (int mip = 0; mip < data->GetMipCount(); ++mip)
            {
                ImageReference level;
                if (!data->GetImageReference(level, image, mip))
                    return error = "the texture's format has no pixel view", false;
                Image pattern(level.GetWidth(), level.GetHeight(), kTexFormatRGBA32);
                for (int y = 0; y < level.GetHeight(); ++y)
                    for (int x = 0; x < level.GetWidth(); ++x)
                    {
                        const ColorRGBA32 c = PatternTexel(s, x, y, level.GetWidth(), level.GetHeight());
                        uint8_t* p = pattern.GetRowPtr(y) + x * 4;
                        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                    }
                level.BlitImage(pattern, 0);
            }
    }
    if (s.stream.empty())
        return true;
    const std::string path = outputFolder + "/" + s.stream;
    // The first texture to name a file in this build empties it, removing the bytes of an earlier
    // build; later ones append. The same set must therefore be passed for all textures of one
    // build.
    const bool first = started.insert(path).second;
    FILE* f = std::fopen(path.c_str(), first ? "wb" : "ab");
    if (f == nullptr)
        return error = "cannot write " + path, false;
    // In append mode the position before the first write need not be the end of the file, so it is
    // moved there before being read as the offset. After one texture of 64 bytes, the next gets
    // offset 64.
    std::fseek(f, 0, SEEK_END);
    const long offset = std::ftell(f);
    const bool ok = offset >= 0 && std::fwrite(data->GetData(), 1, size_t(data->GetDataSize()), f) == size_t(data->GetDataSize());
    // The file is closed first in the condition, so it is closed even when the write failed, and
    // an error while flushing counts as a failure too.
    if (std::fclose(f) != 0 || !ok)
        return error = "cannot write " + path, false;
    StreamingInfo info;
    info.offset = uint32_t(offset);
    info.size = uint32_t(data->GetDataSize());
    // The texture stores the bare name, without the output folder the file was written to.
    info.path = s.stream.c_str();
    texture.SetStreamedData(info);
    return true;
}

namespace
{
// Fills one slice of one level with the pattern; the gradient's blue runs
// over the slices.
void FillLayeredSlice(const TextureBuildState& s, uint8_t* pixels, int width, int height, int slice, int slices)
{
    const TextureFormat format = TextureFormat(s.format);
    // Wraps the caller's memory, so the blit at the end writes straight into the texture's buffer.
    // Rows are packed without padding, as the caller's offsets assume.
    ImageReference level(width, height, width * GetBytesFromTextureFormat(format), format, pixels);
    Image pattern(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            ColorRGBA32 c = PatternTexel(s, x, y, width, height);
            // Blue runs from 0 in the first slice to 255 in the last: five slices give 0, 63, 127,
            // 191 and 255. A single slice keeps the middle value 128.
            if (s.pattern == "gradient")
                c.b = uint8_t(slices > 1 ? slice * 255 / (slices - 1) : 128);
            uint8_t* p = pattern.GetRowPtr(y) + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    level.BlitImage(pattern, 0);
}

// Halves the size once per level and never goes below 1: 5 becomes 2, then 1, then stays at 1.
int LayeredLevelSize(int size, int mip)
{
    const int v = size >> mip;
    return v > 0 ? v : 1;
}
} // namespace

bool FinishBuilderLayeredTexture(LayeredTexture& texture, const TextureBuildState& s, std::string& error)
{
    if (!s.image.empty() || !s.stream.empty())
        return error = "volume and array textures take no image or stream", false;
    // Exactly these two classes can be built. For any other layered texture both pointers are
    // null, nothing is initialised, and it is refused below.
    Texture3D* volume = dynamic_cast<Texture3D*>(&texture);
    Texture2DArray* array = dynamic_cast<Texture2DArray*>(&texture);
    const TextureFormat format = TextureFormat(s.format);
    // Assets are built for any device: the size checks take the limits of
    // a GLES 3 device with full non-power-of-two support, not the builder's
    // own (deviceless) capabilities; the player checks its device on load.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole program, so a full copy is kept and put back right
    // after InitTexture, before the failure return, leaving the changed limits in force for that
    // one call.
    const GraphicsCaps saved = caps;
    caps.npotSupport = 2;
    caps.has3DTextures = caps.has3DAndArrayTextures = true;
    caps.maxTextureArraySlices = 2048;
    const bool made = volume != nullptr ? volume->InitTexture(s.width, s.height, s.depth, format, s.mips)
                                        : array != nullptr && array->InitTexture(s.width, s.height, s.depth, format, s.mips);
    caps = saved;
    if (!made)
        return error = "the texture's size or format is refused", false;
    texture.SetName(s.name.c_str());
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_FilterMode = s.filter;
    settings.m_Aniso = s.aniso;
    settings.m_MipBias = s.mipBias;
    settings.m_WrapU = s.wrap[0];
    settings.m_WrapV = s.wrap[1];
    settings.m_WrapW = s.wrap[2];
    texture.SetStoredColorSpace(s.colorSpace);
    texture.SetIsReadable(s.readable);
    uint8_t* pixels = texture.GetPixelData();
    const uint64_t size = texture.GetDataSize();
    if (!s.raw.empty())
    {
        std::ifstream in(s.raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            return error = "cannot read " + s.raw, false;
        // The raw file must fill the whole buffer, all levels and slices included.
        if (uint64_t(bytes.size()) != size)
            return error = s.raw + " holds " + std::to_string(bytes.size()) + " bytes, the texture needs " + std::to_string(size), false;
        std::memcpy(pixels, bytes.data(), bytes.size());
        return true;
    }
    // Compressed formats store blocks, not single texels, so they must leave before the offsets
    // below, which count bytes per texel.
    if (IsCompressedTextureFormat(format))
    {
        // The sequence runs 3, 32, 61 and so on, wrapping at 256, and comes out the same in each
        // build.
        for (uint64_t i = 0; i < size; ++i)
            pixels[i] = uint8_t(i * 29 + 3);
        return true;
    }
    const int mips = texture.GetMipmapCount();
    uint64_t offset = 0;
    if (volume != nullptr)
    {
        // A volume is stored level by level, and its depth halves along with its width and height.
        // At 4 x 4 x 4 with four bytes a texel, level 0 takes 4 * 64 = 256 bytes and level 1
        // starts there with two slices. Passing the level's own depth lets the gradient's blue
        // span its full range at each level.
        for (int mip = 0; mip < mips; ++mip)
        {
            const int w = LayeredLevelSize(s.width, mip), h = LayeredLevelSize(s.height, mip), d = LayeredLevelSize(s.depth, mip);
            for (int z = 0; z < d; ++z, offset += uint64_t(w) * h * GetBytesFromTextureFormat(format))
                FillLayeredSlice(s, pixels + offset, w, h, z, d);
        }
    }
    else
    {
        // An array is stored slice by slice, each followed by its smaller levels, and the number
        // of slices does not halve. At 4 x 4 with four bytes a texel and a full chain, a slice
        // takes 64 + 16 + 4 = 84 bytes, so slice 1 starts at 84.
        for (int slice = 0; slice < s.depth; ++slice)
            for (int mip = 0; mip < mips; ++mip)
            {
                const int w = LayeredLevelSize(s.width, mip), h = LayeredLevelSize(s.height, mip);
                FillLayeredSlice(s, pixels + offset, w, h, slice, s.depth);
                // The cast comes first so that the product is computed in 64 bits.
                offset += uint64_t(w) * h * GetBytesFromTextureFormat(format);
            }
    }
    if (offset > size)
        return error = "the texture's layout exceeds its buffer", false;
    return true;
}
