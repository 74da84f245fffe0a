// The data builder's 2D textures: size, format, mip chain, readability,
// sampler settings, colour space and usage mode; pixels from a generated
// pattern, a raw file or a PNG or JPEG image, optionally streamed into a resource file beside the
// serialized file.
//
// Fields of a Texture2D object:
//   name TEXT | size W H | format N | mips 0/1 (no chain / full chain)
//   readable 0/1 | filter N | aniso N | mipbias F | wrap U [V W]
//   colorspace N | usage N | streamingmips 0/1 [PRIORITY] (mip streaming, with "stream")
//   pattern gradient | pattern checker N | pattern solid R G B A
//   pattern soft (a round white spot in alpha, easing out to the edge)
//   pattern vignette R G B A (the colour, its alpha A fading to 0 over the
//     same spot: a frame round a clear middle)
//   pattern logo (the project's logo: a corner-on cube, white, its faces
//     told apart by alpha; see kLogoRadius)
//   pattern ramp (white, alpha rising evenly from 0 at the left column
//     to 255 at the right one)
//   pattern bordered N R G B A R G B A (a frame N texels wide in the first
//     colour around a fill of the second: the GUI's boxes, buttons, tracks
//     and thumbs)
//   pattern ring N (white in alpha between the outer circle and an inner
//     one of N hundredths of its radius, open over the first sixth of a
//     turn counter-clockwise from +x)
//   pattern countdown C R N (a sheet of C x R frames read row by row from
//     the top left: frame k a white dot in a ring of N hundredths inner
//     radius lit over (k + 1) / (C R) of a turn clockwise from the top,
//     the rest of the ring at a quarter alpha)
//   pattern sheet C R (a sprite sheet of C x R cells read row by row from
//     the top left, cell k one flat colour kSheetColors[k mod 8], opaque)
//   pattern levels (the top level a one-texel white and black checker,
//     level k >= 1 the solid colour kLevelColors[k - 1], the last one below)
//   pattern digits ROWS PATH (the HUD's number atlas of DigitAtlas.h: the
//     digits of the font face at PATH in 10 columns and ROWS rows; no mips)
//   raw PATH (the bytes of every image with its mips, exactly)
//   image PATH (a PNG or JPEG file through the engine's image loading: the
//     texture takes the image's size and ARGB32 or RGB24; size and format
//     are then not used)
//   stream NAME (the pixels go to OUTDIR/NAME; the texture stores NAME)
//
// Texture3D and Texture2DArray objects take the same fields with
// "size W H D" (D depth slices or array slices) and without image and
// stream; the gradient's blue channel runs over the slices, and raw holds
// the texture's whole buffer (a volume level by level, each level's slices
// in order; an array slice by slice, each with its mips).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Texture2D;
class LayeredTexture;

// The logo's geometry in texture units about the texture's middle: each
// face is the rhombus of the points s a + t b of two edge directions with
// s and t in [kLogoGap, kLogoRadius].
constexpr float kLogoRadius = 0.45f;
constexpr float kLogoGap = 0.02f;

constexpr int kLevelColorCount = 6;
constexpr uint8_t kLevelColors[kLevelColorCount][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// The flat colours of a sprite sheet's cells, in cell order.
constexpr int kSheetColorCount = 8;
constexpr uint8_t kSheetColors[kSheetColorCount][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                                                       {255, 0, 255}, {0, 255, 255}, {255, 128, 0}, {128, 0, 255}};

struct TextureBuildState
{
    std::string name;
    int width = 4, height = 4, depth = 1, format = 4;
    bool mips = false, readable = true;
    // Mip streaming of the texture's levels and its priority for it.
    bool streamingMips = false;
    int streamingPriority = 0;
    int filter = 1, aniso = 1, colorSpace = 0, usage = 0;
    float mipBias = 0.0f;
    int wrap[3] = {0, 0, 0};
    std::string pattern = "gradient";
    int checker = 1;
    // The ring pattern's inner radius in hundredths of the outer one.
    int ringInner = 70;
    // The countdown and sprite sheets' columns and rows.
    int sheetColumns = 8, sheetRows = 2;
    int solid[4] = {255, 255, 255, 255};
    int frame = 0;
    int fill[4] = {0, 0, 0, 255};
    int digitRows = 4;
    std::string digitFont;
    std::string raw;
    std::string image;
    std::string stream;
};

bool ApplyTextureField(TextureBuildState& state, const std::string& key, const std::vector<std::string>& values);
// Initialises the texture from the state and writes its streamed pixels;
// `started` holds the resource files begun by this build (they start empty).
bool FinishBuilderTexture(Texture2D& texture, const TextureBuildState& state, const std::string& outputFolder,
                          std::set<std::string>& started, std::string& error);
// The same for a volume or array texture.
bool FinishBuilderLayeredTexture(LayeredTexture& texture, const TextureBuildState& state, std::string& error);
