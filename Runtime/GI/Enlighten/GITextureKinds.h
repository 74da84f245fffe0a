// The kinds of per-system GI textures: the output atlases the shaders
// sample and the diagnostic images of a system's albedo, emission, charts
// or input points, with the format, colour space and filtering of each, and
// the sizes the debug views give them.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

#include "Runtime/Strings/String.h"
#include "platform/gikit/GIKit.h"

class EnlightenRuntimeManager;

enum GITextureKind
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectionality = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
    kGITextureBakedUVOverlap = 13,
    kGITextureBakedLightmapCulling = 14,
};

struct GITextureKindInfo
{
    const char* suffix = "";
    int format = 4;  // RGBA32
    int lightmapFormat = 0;
    int colorSpace = 1;
    uint32_t creationFlags = 0;
    bool pointFilter = false;
};

// The kind's texture; false for a kind this table does not hold (the
// plain RGBA32 description stays in out).  Irradiance is shared-exponent
// float when the device samples that format, else RGBM.
bool GetGITextureKindInfo(int kind, bool sharedExponentSampling, GITextureKindInfo& out);
// "Zeruz GI (WxH)" and the kind's suffix.
core::string GetGITextureName(int width, int height, const GITextureKindInfo& info);
// The baked kinds, laid out in a renderer's static lightmap UVs.
bool IsStaticUVGITextureKind(int kind);
// An input-point image of n points: about square, every point a texel.
bool GetInputWorkspaceTextureSize(int32_t pointCount, int32_t& width, int32_t& height);
// The size of a diagnostic texture of a system; false when the kind has
// none or the system lacks the data.
bool GetSystemTextureSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int kind, int32_t& width, int32_t& height);
// A texture view fitted to the screen (fraction of it, 5-pixel margins)
// keeping the texture's aspect; a fraction of 0 keeps the texture's size.
void FitSystemTextureView(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float fraction, int& width, int& height);

struct EnlightenSceneMapping;

// What a debug-view fill answers.
enum GISystemTextureFill
{
    kGIFillDone = 0,
    kGIFillNoSize = 2,
    kGIFillNotInMapping = 3,
    kGIFillNoSource = 4,
    kGIFillCopyFailed = 5,
    kGIFillNoResult = 6,
};

// A system's texels of a kind as 32-bit texels: the albedo (kind 1) or
// the emission's first width x height words (kind 2), from the system's
// radiosity data, or the light each input point received in the solver's
// last pass, point i in texel i and the texels after the last point 0
// (kind 7).  False for other kinds or missing data.
bool CopySystemTextureData(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int kind, uint32_t* destination, size_t texelCount);
// Reads a rectangle (x, y, width, height) of 32-bit pixels of the system's
// output atlas; false when the read fails.
struct GISourcePixels
{
    bool (*read)(int x, int y, int width, int height, uint32_t* out, void* user) = nullptr;
    void* user = nullptr;
};
// The 32-bit fill of a diagnostic texture: texels receives width x height
// words, the system's own data or, for irradiance and directionality, its
// rectangle of the output atlas (source null: no source texture).
int FillSystemTexture(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping, int kind, const Geo::GeoGuid& system,
    const GISourcePixels* source, std::vector<uint32_t>& texels, int32_t& width, int32_t& height);

// Reads a rectangle of float colours of the system's output atlas.
struct GISourceColours
{
    bool (*read)(int x, int y, int width, int height, float* rgba, void* user) = nullptr;
    void* user = nullptr;
};
// The float fill for textures that keep more than 8 bits a channel:
// irradiance read from the shared-exponent atlas (kind 3) or the emission's
// half floats (kind 2), four floats a texel.  Other kinds answer
// kGIFillCopyFailed.
int FillSystemTextureFloat(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping, int kind, const Geo::GeoGuid& system,
    const GISourceColours* source, std::vector<float>& colours, int32_t& width, int32_t& height);
