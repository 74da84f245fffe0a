/*
 * Works out what a GL context can do and writes it into a GraphicsCaps record and its gles part.
 * InitGlesCaps first lowers the requested level to what the context reports, then derives flags
 * and limits from that level, the extensions, the renderer string and the force-clamped switch.
 * Later values build on earlier ones, so the order of the assignments matters. FillFormatUsage
 * runs near the end, because it turns those results into one usage mask per graphics format, and
 * the last default formats are picked from the masks. The level table and the pointer to the
 * current record are shared by the whole process.
 */
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/GfxDevice/opengles/PlatformServices.h"
#include "Runtime/Logging/PrintConsoleLongText.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Queries not in the ES 3.2 header.
constexpr GLenum kGlMaxTextureMaxAnisotropy = 0x84FF;
constexpr GLenum kGlMaxSamplesIMG = 0x9135;
constexpr GLenum kGlStereo = 0x0C33;
constexpr GLenum kGlMaxTransformFeedbackBuffers = 0x8E70;

// Points into the GraphicsCaps record given to the last InitGlesCaps call and owns nothing, so
// that record has to outlive every use of the pointer. It is null until the first call.
const GlesCaps* g_CurrentGlesCaps = nullptr;

// Reads one integer limit. The result is 0 when the entry point is missing, and also when GL
// rejects the name, since a failed query leaves the variable untouched. Callers therefore treat 0
// as "not available". The name must be one that returns a single value, as there is room for only
// one.
GLint Query(const GlesFunctionTable& gl, GLenum name)
{
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(name, &value);
    return value;
}

bool Ext(int bit)
{
    return HasGlExtension(bit);
}

bool Web(int bit)
{
    return HasWebGlExtension(bit);
}

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

// The version string in at most four parts; the fourth keeps the rest.
std::vector<std::string> SplitVersion(const std::string& text)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < text.size() && parts.size() < 4)
    {
        // Skipping leading spaces here means a run of several spaces never yields an empty part,
        // and a string that ends in spaces stops the loop.
        size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        // The fourth part is taken whole, spaces included: "OpenGL ES 3.2 build 7 x" gives
        // "OpenGL", "ES", "3.2" and "build 7 x".
        if (parts.size() == 3)
        {
            parts.push_back(text.substr(start));
            break;
        }
        size_t end = text.find(' ', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return parts;
}

// Rounds up to a power of two: 3000 gives 4096, and 4096 stays 4096. Zero and negative input give
// 0.
int NextPowerOfTwo(int value)
{
    if (value <= 0)
        return 0;
    int p = 1;
    // The second test stops at 2^30, the largest power of two an int holds, so the shift cannot
    // overflow. Larger input returns 2^30.
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

// The decisions InitGlesCaps has already made, handed over so that the format masks rest on the
// same level and clamping as the other flags.
struct FormatRules
{
    int level;
    bool desk, es, es3, uncl;
    uint32_t compute;
};

// Builds one bit mask per graphics format. It reads fields of both records, among them
// hasTextureSwizzle, hasDepth24, hasPackedDepthStencil, hasDepthTexture, hasShadowSamplers and the
// GPU family flags, so those must be final before the call. In the sums below, 1 follows texture
// support, 2 linear filtering, 8 rendering, 16 blending and 256 compute.
void FillFormatUsage(GraphicsCaps& caps, const GlesCaps& gles, const FormatRules& r)
{
    const int L = r.level;
    const bool desk = r.desk, es = r.es, es3 = r.es3, uncl = r.uncl;
    // C applies wherever compute works, Cd only on desktop levels. At level 3 with compute, C is
    // 256 while Cd is 0, so formats built with Cd lose that bit on ES.
    const uint32_t C = r.compute ? 256 : 0;
    const uint32_t Cd = (r.compute && desk) ? 256 : 0;
    const uint32_t N = L != 1 ? 1 : 0;
    const uint32_t D2 = desk ? 2 : 0;

    const bool sRGB = L >= 2 || Ext(kGL_EXT_sRGB);
    const bool RG = L >= 2 || (uncl && Ext(kGL_EXT_texture_rg));
    const bool hfTex = L >= 2 || (L == 1 && uncl && Ext(kGL_OES_texture_half_float));
    const bool fTex = L >= 2 || (L == 1 && uncl && Ext(kGL_OES_texture_float));
    const uint32_t hfLinear = (desk || es3 || (L == 1 && Ext(kGL_OES_texture_half_float_linear))) ? 2 : 0;
    const uint32_t fLinear = (desk || (es && Ext(kGL_OES_texture_float_linear))) ? 2 : 0;
    const bool fRend = desk || (uncl && Ext(kGL_EXT_color_buffer_float));
    const bool fRendWeb = desk || (uncl && (Web(kWEBGL_color_buffer_float) || Ext(kGL_EXT_color_buffer_float)));
    const bool fBlend = desk || Ext(kGL_EXT_float_blend);
    // Half-float rendering is a given on desktop. Elsewhere the full float extension decides alone
    // when present, and it is not believed at level 1 on renderers such as "Adreno (TM) 330". The
    // half-float extension is looked at only when the full one is absent, and below ES 3 it also
    // needs the RG and half-float texture extensions.
    bool hfRend = desk;
    if (!desk && uncl)
    {
        if (Ext(kGL_EXT_color_buffer_float))
            hfRend = !(L == 1 && gles.isAdreno && Contains(caps.rendererString, "Adreno (TM) 3"));
        else if (Ext(kGL_EXT_color_buffer_half_float))
            hfRend = es3 || (Ext(kGL_EXT_texture_rg) && Ext(kGL_OES_texture_half_float));
    }
    const bool anyFRend = desk || (uncl && (Ext(kGL_EXT_color_buffer_float) || Ext(kGL_EXT_color_buffer_half_float)));
    const bool norm16 = desk || (es3 && Ext(kGL_EXT_texture_norm16));
    const bool norm16Rend = desk || Ext(kGL_EXT_texture_norm16);
    const bool snormRend = desk || Ext(kGL_EXT_render_snorm);
    const bool swizzle = gles.hasTextureSwizzle;
    const bool BGRA = desk || swizzle || Ext(kGL_APPLE_texture_format_BGRA8888) ||
                      Ext(kGL_EXT_texture_format_BGRA8888) || Ext(kGL_IMG_texture_format_BGRA8888);
    const bool pfTex = L >= 2 || (L == 1 && uncl && (Ext(kGL_APPLE_texture_packed_float) || Ext(kGL_NV_packed_float)));
    const bool pfApple =
        uncl && (es3 || Ext(kGL_APPLE_texture_packed_float)) && Ext(kGL_APPLE_color_buffer_packed_float);
    // Desktop and level 4 render to packed floats without an extension, even when clamped. Levels
    // 2 and 3 need one of two extensions, and level 1 needs either the Apple pair together or the
    // NV extension.
    bool pfRend = desk || L == 4;
    if (!pfRend && uncl)
    {
        if (L == 2 || L == 3)
            pfRend = Ext(kGL_EXT_color_buffer_float) || Ext(kGL_APPLE_color_buffer_packed_float);
        else if (L == 1)
            pfRend = (Ext(kGL_APPLE_texture_packed_float) && Ext(kGL_APPLE_color_buffer_packed_float)) ||
                     Ext(kGL_NV_packed_float);
    }
    // The packed 10-bit type is core from ES 3.0 on, so only level 1 has to ask for it.
    const bool rev10 = L == 1 ? Ext(kGL_EXT_texture_type_2_10_10_10_REV) : true;
    const bool S3TC = uncl && (desk || Ext(kGL_EXT_texture_compression_s3tc) || Web(kWEBGL_compressed_texture_s3tc) ||
                               Web(kWEBKIT_WEBGL_compressed_texture_s3tc));
    const bool S3TCsRGB = uncl && (desk || Ext(kGL_EXT_sRGB) || Ext(kGL_NV_sRGB_formats) || gles.isIntel ||
                                   Web(kWEBGL_compressed_texture_s3tc_srgb));
    const bool RGTC =
        uncl && (desk || Ext(kGL_ARB_texture_compression_rgtc) || Ext(kGL_EXT_texture_compression_rgtc));
    const bool BPTC = uncl && (L >= 9 || Ext(kGL_ARB_texture_compression_bptc));
    const bool PVRTC = uncl && (Ext(kGL_IMG_texture_compression_pvrtc) || Web(kWEBGL_compressed_texture_pvrtc));
    const bool PVRTCsRGB = uncl && Ext(kGL_EXT_pvrtc_sRGB);
    // The level 4 test stands outside the uncl test, so ASTC survives clamping there. ETC2 at the
    // ES 3 levels does the same, because ES 3.0 makes it mandatory.
    const bool ASTC =
        L == 4 || (uncl && (Ext(kGL_KHR_texture_compression_astc_ldr) || Web(kWEBGL_compressed_texture_astc_ldr)));
    const bool ETC2 = !gles.isAMD && (es3 || (uncl && (L >= 10 || Ext(kGL_ARB_ES3_compatibility) ||
                                                       Web(kWEBGL_compressed_texture_es3))));
    // An ETC2 decoder also reads ETC1 data, so ETC2 support is enough on its own.
    const bool ETC1 =
        ETC2 || (uncl && (Ext(kGL_OES_compressed_ETC1_RGB8_texture) || Web(kWEBGL_compressed_texture_etc1)));

    uint32_t* u = caps.formatUsage;
    // Both helpers assign instead of OR-ing, so bits left from an earlier device vanish. Indices 0
    // to 146 are each written exactly once below, which makes the order of these lines free. A new
    // line that repeats an index would silently replace the earlier mask.
    auto set = [u](std::initializer_list<int> formats, uint32_t mask) {
        for (int f : formats)
            u[f] = mask;
    };
    auto range = [u](int first, int last, uint32_t mask) {
        for (int f = first; f <= last; ++f)
            u[f] = mask;
    };

    set({0, 77, 141, 146}, 2);
    range(80, 89, 2);
    u[1] = 2 | (Ext(kGL_EXT_texture_sRGB_R8) ? 1 : 0);
    u[2] = 2 | (Ext(kGL_EXT_texture_sRGB_RG8) ? 1 : 0);
    set({3, 4}, sRGB ? 27 : 2);
    // Without RG textures the format loses its render bits but still keeps the sample bit on ES
    // levels: 2 + 0 + 1 = 3 at level 1, against 27 with RG.
    u[5] = RG ? 27 + Cd : 2 + Cd + (es ? 1 : 0);
    u[6] = RG ? 27 + Cd : 2 + Cd;
    u[7] = 27;
    u[8] = 27 + C;
    set({9, 10}, N + Cd + (snormRend ? 26 : 2));
    u[11] = desk ? 27 : 2 + N;
    u[12] = N + C + (snormRend ? 26 : 2);
    set({13, 14, 17, 18, 29, 30, 33, 34, 38, 42}, L == 1 ? 2 : 27 + Cd);
    set({15, 19, 31, 35, 39, 43, 95}, L == 1 ? 2 : 27);
    set({16, 20, 32, 36, 37, 40, 41, 44}, L == 1 ? 2 + C : 27 + C);
    set({21, 22, 24}, 2 + Cd + (norm16 ? 1 : 0) + (norm16Rend ? 24 : 0));
    set({23, 27}, (desk ? 26 : 2) + (norm16 ? 1 : 0));
    set({25, 26, 28}, 2 + Cd + (norm16 ? 1 : 0) + (snormRend ? 24 : 0));
    set({45, 46}, Cd + hfLinear + ((RG && hfTex) ? 1 : 0) + (hfRend ? 24 : 0));
    u[47] = (desk ? 24 : 0) + hfLinear + (hfTex ? 1 : 0);
    u[48] = C + hfLinear + (hfTex ? 1 : 0) + (anyFRend ? 24 : 0);
    // Rendering and blending are added separately, because 32-bit float targets may be drawable
    // without being blendable. At level 2 with only the color buffer float extension the sum is 1
    // + 8 = 9. On desktop with compute it is 256 + 2 + 1 + 8 + 16 = 283.
    u[49] = C + fLinear + ((RG && fTex) ? 1 : 0) + (fRend ? 8 : 0) + ((fRend && fBlend) ? 16 : 0);
    u[50] = Cd + fLinear + ((RG && fTex) ? 1 : 0) + (fRend ? 8 : 0) + ((fRend && fBlend) ? 16 : 0);
    u[51] = (desk ? 24 : 0) + fLinear + (fTex ? 1 : 0);
    u[52] = C + fLinear + (fTex ? 1 : 0) + (fRendWeb ? 8 : 0) + ((fRendWeb && fBlend) ? 16 : 0);
    u[53] = L == 1 ? 3 : 2;
    u[54] = 2 + (((RG && swizzle) || L == 1) ? 1 : 0);
    u[55] = 2 + ((swizzle && norm16) ? 1 : 0);
    set({56, 58}, 2 + (swizzle ? 1 : 0));
    set({57, 59}, 2 + (BGRA ? 1 : 0));
    range(60, 65, 2 + N);
    set({78, 79}, 2 + N);
    set({66, 69, 71}, 11);
    u[67] = 10;
    u[68] = desk ? 11 : 10;
    u[70] = es ? 11 : 10;
    u[72] = desk ? 11 : 2;
    u[73] = (pfApple ? 26 : 2) + (pfTex ? 1 : 0);
    u[74] = 2 + Cd + (pfTex ? 1 : 0) + (pfRend ? 24 : 0);
    set({75, 76}, Cd + (rev10 ? 27 : 2));
    u[90] = desk ? 27 : 25;
    // Without 24-bit depth the format drops to 0 on ES and to 2 on desktop. The packed
    // depth-stencil format on the next line keeps its render bit of 8 even when the feature is
    // missing.
    u[91] = gles.hasDepth24 ? 25 + D2 : D2;
    u[92] = gles.hasPackedDepthStencil ? 25 + D2 : 8 + D2;
    set({93, 94}, L == 1 ? D2 : 25 + D2);
    set({96, 98, 100}, 2 + (S3TCsRGB ? 1 : 0));
    set({97, 99, 101}, 2 + (S3TC ? 1 : 0));
    range(102, 105, 2 + (RGTC ? 1 : 0));
    range(106, 109, 2 + (BPTC ? 1 : 0));
    set({110, 112, 114, 116}, 2 + (PVRTCsRGB ? 1 : 0));
    set({111, 113, 115, 117}, 2 + (PVRTC ? 1 : 0));
    // The compressed formats from 96 to 140 share this shape: 3 when the family is supported, and
    // a bare 2 when it is not. A nonzero mask alone is therefore no sign that a texture of that
    // format can be sampled.
    u[118] = 2 + (ETC1 ? 1 : 0);
    range(119, 128, 2 + (ETC2 ? 1 : 0));
    range(129, 140, 2 + (ASTC ? 1 : 0));
    set({142, 143}, 26);
    u[144] = D2 + (caps.hasDepthTexture ? 8 : 0);
    u[145] = caps.hasShadowSamplers ? 10 : 2;

    // Runs after every mask is in place, because it widens only formats whose render bit is
    // already set. Those gain bits 9 to 12 (0x1E00), and bit 7 if the format description asks for
    // it. A format that cannot be rendered to is left as it was.
    for (int f = 0; f < GraphicsCaps::kGraphicsFormatCount; ++f)
    {
        if ((u[f] & (1u << kUsageRender)) == 0)
            continue;
        u[f] |= 0x1E00;
        if (GetGraphicsFormatDesc(static_cast<GraphicsFormat>(f)).flags & FormatFlagUsage7WhenRenderable)
            u[f] |= 0x80;
    }
}
}

// Returns the fixed row for a level: its name suffix, GL version and base shader flags. The row
// index is the level itself, with 1 to 4 for ES and 5 to 12 for desktop, so the row order must not
// change. A level outside 1 to 12 gets row 0, which has an empty name and no flags. The reference
// stays valid for the rest of the run.
const GlDeviceLevelInfo& GetGlDeviceLevelInfo(GlDeviceLevel level)
{
    static GlDeviceLevelInfo rows[13];
    static std::once_flag once;
    // Threads may ask for a row at the same time. The first one fills the table, and the others
    // wait until it is complete.
    std::call_once(once, [] {
        const GlDeviceLevelInfo table[13] = {
            {"", 0, 0, 0},
            {" <OpenGL ES 2.0>", 2, 0, 0xE3},
            {" <OpenGL ES 3.0>", 3, 0, 0xFEB},
            {" <OpenGL ES 3.1>", 3, 1, 0x10CFEB},
            {" <OpenGL ES 3.1 AEP>", 3, 1, 0x10CFEB},
            {" <OpenGL 3.2>", 3, 2, 0x1FFF},
            {" <OpenGL 3.3>", 3, 3, 0x1FFF},
            {" <OpenGL 4.0>", 4, 0, 0x1FFF},
            {" <OpenGL 4.1>", 4, 1, 0x133FFF},
            {" <OpenGL 4.2>", 4, 2, 0x133FFF},
            {" <OpenGL 4.3>", 4, 3, 0x13FFFF},
            {" <OpenGL 4.4>", 4, 4, 0x13FFFF},
            {" <OpenGL 4.5>", 4, 5, 0x13FFFF},
        };
        std::copy(table, table + 13, rows);
    });
    return rows[(level >= 1 && level <= 12) ? level : 0];
}

// Null before the first InitGlesCaps call. While that function runs, the record it points to is
// only partly filled.
const GlesCaps* GetCurrentGlesCaps()
{
    return g_CurrentGlesCaps;
}

// Takes the wanted level and writes back the one really used, which is never higher. The
// extensions argument is only printed: the feature tests go through HasGlExtension and
// HasWebGlExtension, so those must already answer for this context. The record can be reused for a
// new device.
void InitGlesCaps(const GlesFunctionTable& gl, GraphicsCaps& caps, GlDeviceLevel& level,
                  const GlExtensionList& extensions)
{
    GlesCaps& gles = caps.gles;
    g_CurrentGlesCaps = &gles;
    gles.glMajor = 0;
    gles.glMinor = 0;

    // Level and version.
    if (level == 1)
    {
        // ES 2.0 has no version integers to query, so the version is set by hand.
        gles.glMajor = 2;
        gles.glMinor = 0;
    }
    else
    {
        gles.glMajor = Query(gl, GL_MAJOR_VERSION);
        gles.glMinor = Query(gl, GL_MINOR_VERSION);
    }
    // The context may be older than the level asked for, so the level is cut to what the version
    // allows. Level 4 on an ES 3.0 context becomes 2, level 12 on GL 4.3 becomes 3 + 7 = 10, and
    // any desktop level on GL 3.2 becomes 5. If the version query failed and gave 0, the limit
    // stays at 12.
    int limit = 12;
    if (level >= 1 && level <= 4)
    {
        if (gles.glMajor == 2)
            limit = 1;
        else if (gles.glMajor == 3 && gles.glMinor == 0)
            limit = 2;
    }
    else if (level >= 5 && level <= 12)
    {
        if (gles.glMajor == 4)
            limit = gles.glMinor + 7;
        else if (gles.glMajor == 3)
            limit = gles.glMinor <= 2 ? 5 : 6;
    }
    level = std::min(level, limit);
    gles.level = level;
    const int L = level;
    const bool desk = L >= 5 && L <= 12;
    const bool es = L >= 1 && L <= 4;
    const bool es3 = L >= 2 && L <= 4;

    // These are only the base flags of the level. The tests further down add or clear single bits.
    caps.shaderCapsFlags = GetGlDeviceLevelInfo(L).shaderCapsFlags;
    caps.vendorID = 0;
    caps.rendererID = 0;

    // A null string from the driver becomes an empty one, since building a std::string from null
    // is undefined.
    auto text = [&gl](int which) {
        const char* s = GetGlString(gl, which);
        return std::string(s != nullptr ? s : "");
    };
    caps.vendorString = text(0);
    caps.rendererString = text(1);
    caps.versionString = text(2);

    // With force-clamped on the command line, uncl is false and the extension tests joined with it
    // fail. Tests that call Ext or Web without uncl still count, so clamping narrows the feature
    // set but does not reduce it to the bare level.
    gles.forceClamped = HasCommandLineArgument("force-clamped");
    const bool uncl = !gles.forceClamped;

    caps.driverVersionString = "n/a";
    gles.glesMajorVersion = 0;
    const std::vector<std::string> parts = SplitVersion(caps.versionString);
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" gives 3. A desktop version string does not start with
        // "OpenGL ES" and leaves the value at 0.
        gles.glesMajorVersion = std::atoi(parts[2].c_str());
        if (parts.size() == 4)
            caps.driverVersionString = parts[3];
    }
    // Adds the "OpenGL " prefix only where the driver did not send it: "4.5.0 X" becomes "OpenGL
    // 4.5.0 X".
    caps.fullVersionString =
        (!parts.empty() && parts[0] == "OpenGL") ? caps.versionString : "OpenGL " + caps.versionString;

    // GPU family.
    const std::string& renderer = caps.rendererString;
    gles.isVideoCore = Contains(renderer, "VideoCore");
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNVIDIA = Contains(renderer, "NVIDIA");
    gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    std::string lower = renderer;
    // The cast to unsigned char matters, because tolower is undefined for negative values and char
    // may be signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    gles.isVega = Contains(lower, "vega");
    gles.isVivante = Contains(caps.vendorString, "Vivante");
    gles.isES2OnlyGPU = false;
    if (L == 1)
    {
        // The names match as substrings, so "Adreno (TM) 2" covers the whole 2xx series. The scan
        // runs at level 1 only, and at higher levels the flag stays false.
        for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
                                 "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "GC1000 core",
                                 "VideoCore IV", "Bluestacks"})
            if (Contains(renderer, name))
                gles.isES2OnlyGPU = true;
    }

    // Every GPU of this platform is handled as a PowerVR GPU.
    gles.es2NotVivanteOrTegra = L == 1 ? !(gles.isVivante || gles.isTegra) : true;
    // Overrides the substring result from above, so it has to come after that block. The other
    // family flags keep their matches, which means isAdreno and isPowerVR can both be true.
    gles.isPowerVR = true;
    caps.isAdrenoPowerVRVivanteOrMali = true;
    caps.isAdrenoOrPowerVR = true;
    // Invalidation stays off whatever the driver offers. hasInvalidateFramebuffer, set further
    // down, still records the plain support.
    gles.framebufferInvalidateDisabled = true;
    gles.useFramebufferInvalidate = false;

    // Flags from the level, the extensions and the family.
    caps.isRecentDeviceGeneration = GetDeviceGeneration() > 17;
    // Estimates video memory as a quarter of the rounded-up system memory: 6000 MB rounds to 8192
    // and gives 2048.
    caps.videoMemoryMB = static_cast<float>(NextPowerOfTwo(GetPhysicalMemoryMB()) / 4);
    caps.renderLoopFlag = true;
    caps.renderLoopCount = 1;
    // Every level draws into framebuffer objects: grab passes and image
    // effects have their render textures.
    caps.renderTextureSupport = 1;

    gles.hasUniformBuffers = desk || es3 || (L == 1 && uncl && Ext(kGL_ARB_uniform_buffer_object));
    gles.hasMRT = L >= 2 || (L == 1 && (Web(kWEBGL_draw_buffers) ||
                                        (Ext(kGL_NV_draw_buffers) && Ext(kGL_NV_fbo_color_attachments))));
    caps.hasMultisampledRenderToTexture =
        uncl && (Ext(kGL_EXT_multisampled_render_to_texture) || Ext(kGL_IMG_multisampled_render_to_texture));
    // This is a first answer from the level and the extensions. The sample count query below can
    // still take it back.
    if (L >= 2)
        caps.hasMSAA = true;
    else if (!uncl)
        caps.hasMSAA = false;
    else if (caps.hasMultisampledRenderToTexture)
        caps.hasMSAA = true;
    else if (Ext(kGL_ARB_framebuffer_object) || Ext(kGL_APPLE_framebuffer_multisample))
        caps.hasMSAA = true;
    else
        caps.hasMSAA = Ext(kGL_NV_framebuffer_multisample) && Ext(kGL_NV_framebuffer_blit);

    // A reference into the record, so each change below lands in caps.shaderCapsFlags directly. At
    // level 7 on a GPU other than Vivante, the base 0x1FFF gains 0x2000, 0x30000 and 0x100000 and
    // becomes 0x133FFF, the same value the table holds for level 8.
    uint32_t& flags = caps.shaderCapsFlags;
    if (L != 1 && !gles.isVivante)
        flags |= 0x400;
    else
        flags &= ~0x400u;
    // The base flags of most levels already hold this bit, so it is cleared first and set again
    // only when uniform buffers and instancing are both there.
    flags &= ~0x800u;
    if (gles.hasUniformBuffers &&
        (desk || es3 ||
         (L == 1 && uncl &&
          (Ext(kGL_NV_draw_instanced) || Ext(kGL_EXT_draw_instanced) || Ext(kGL_ARB_draw_instanced) ||
           Web(kANGLE_instanced_arrays)))))
        flags |= 0x800;
    if (L >= 4 || ((L == 3 || uncl) && (Ext(kGL_ARB_geometry_shader4) || Ext(kGL_OES_geometry_shader) ||
                                        Ext(kGL_EXT_geometry_shader))))
        flags |= 0x1000;
    if (L == 4 || L >= 7 ||
        (L != 1 && uncl &&
         (Ext(kGL_ARB_texture_cube_map_array) || Ext(kGL_OES_texture_cube_map_array) ||
          Ext(kGL_EXT_texture_cube_map_array))))
        flags |= 0x2000;
    // Outside the levels that have compute built in, all three extensions are needed together: the
    // shader stage alone is of no use without image access and storage buffers.
    if (L == 3 || L == 4 || L >= 10 ||
        (uncl && Ext(kGL_ARB_compute_shader) && Ext(kGL_ARB_shader_image_load_store) &&
         Ext(kGL_ARB_shader_storage_buffer_object)))
        flags |= 0x4000;
    if (L == 4 || L >= 7 ||
        ((L == 3 || uncl) && (Ext(kGL_ARB_tessellation_shader) || Ext(kGL_OES_tessellation_shader) ||
                              Ext(kGL_EXT_tessellation_shader))))
        flags |= 0x30000;
    if (L >= 3)
        flags |= 0x100000;
    // Read only after the bit has its final value. The limits, the random write count and the
    // format masks below all depend on it.
    const bool compute = (flags & 0x4000) != 0;
    caps.hasComputeShaders = compute;
    // The device answers every GPU fence as passed; the pool still hands
    // them out and takes them back.
    caps.hasGPUFences = true;

    // Limits.
    caps.maxTextureUnits = std::min(Query(gl, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    // Reduces the unit count to 0 or 1. Some ES 2.0 GPUs report no texture units for the vertex
    // stage.
    gles.hasVertexTextures = Query(gl, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    caps.maxTextureSize = Query(gl, GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = Query(gl, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = Query(gl, GL_MAX_RENDERBUFFER_SIZE);
    // Without array textures the query would be an invalid name on ES 2.0, so one slice is
    // reported instead.
    caps.maxTextureArraySlices = (flags & 0x400) ? Query(gl, GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;

    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    PrintConsole("GLES:     %d\n", gles.glesMajorVersion);
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else
    {
        const core::string joined = JoinGlExtensionNames(extensions);
        PrintConsoleLongText(joined.c_str(), joined.size());
    }

    // The limit may be queried only when the extension is there. Otherwise the level stays 1,
    // which also turns hasAnisoFilter off.
    caps.maxAnisoLevel = 1;
    if (uncl && (Ext(kGL_EXT_texture_filter_anisotropic) || Web(kWEBKIT_EXT_texture_filter_anisotropic)))
        caps.maxAnisoLevel = Query(gl, kGlMaxTextureMaxAnisotropy);
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;

    caps.maxMRTs = 1;
    if (gles.hasMRT)
    {
        // The lower bound turns a failed query into one target, and the upper bound caps it at
        // eight. A driver that reports 6 gets 6 targets and sets 0x8 but not 0x10.
        caps.maxMRTs = std::clamp(Query(gl, GL_MAX_COLOR_ATTACHMENTS), 1, 8);
        if (caps.maxMRTs >= 4)
            flags |= 0x8;
        if (caps.maxMRTs >= 8)
            flags |= 0x10;
    }
    gles.maxVertexAttribs = std::min(Query(gl, GL_MAX_VERTEX_ATTRIBS), 15);
    gles.maxSamples = 1;
    if (caps.hasMSAA || caps.hasMultisampledRenderToTexture)
    {
        // The IMG extension has its own name for the sample limit. The standard name would not be
        // valid with that extension alone on ES 2.0.
        gles.maxSamples =
            Query(gl, Ext(kGL_IMG_multisampled_render_to_texture) ? kGlMaxSamplesIMG : GLenum(GL_MAX_SAMPLES));
        // A limit of 0 means the query failed or multisampling is absent. Both multisampling flags
        // are withdrawn, and the count returns to 1 so that later code never sees zero samples.
        if (gles.maxSamples == 0)
        {
            caps.hasMSAA = false;
            caps.hasMultisampledRenderToTexture = false;
            gles.maxSamples = 1;
        }
    }
    // A record filled for an earlier device keeps nothing of it.
    gles.maxUniformBlockSize = gles.maxUniformBufferBindings = caps.maxConstantBufferSize = 0;
    gles.maxShaderStorageBufferBindings = gles.maxAtomicCounterBufferBindings = 0;
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = Query(gl, GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(Query(gl, GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
        caps.maxConstantBufferSize = gles.maxUniformBlockSize;
    }
    caps.maxRandomWrites = 0;
    if (compute)
    {
        gles.maxShaderStorageBufferBindings = std::min(Query(gl, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(Query(gl, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // Uses the storage buffer limit already capped at 24, so it must follow that line. With 8
        // image units and no storage buffers the result is 0, and the 0x8000 flag is cleared below
        // even if the level's base flags had it.
        caps.maxRandomWrites = std::min(Query(gl, GL_MAX_IMAGE_UNITS), gles.maxShaderStorageBufferBindings);
    }
    if (caps.maxRandomWrites >= 1)
        flags |= 0x8000;
    else
        flags &= ~0x8000u;
    // Levels 2 to 6 have a single transform feedback buffer unless the extension adds more. Only
    // then, or from level 7 on, is the limit queried, and it is cut to 4.
    if (L == 1)
        gles.maxTransformFeedbackBuffers = 0;
    else if (L >= 7 || (uncl && Ext(kGL_ARB_transform_feedback3)))
        gles.maxTransformFeedbackBuffers = std::min(Query(gl, kGlMaxTransformFeedbackBuffers), 4);
    else
        gles.maxTransformFeedbackBuffers = 1;
    // ES 2.0 counts uniforms in vectors of four, so 224 vectors become 896 components. Level 1
    // takes the fragment limit and the other levels the vertex limit.
    gles.maxUniformComponents =
        L == 1 ? 4 * Query(gl, GL_MAX_FRAGMENT_UNIFORM_VECTORS) : Query(gl, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.maxUniformArrayHint = 64;
    // The desktop test comes first, so ES contexts are never asked for a name they do not know.
    caps.hasStereo = desk && Query(gl, kGlStereo) == 1;
    gles.hasHighPrecisionFragment = true;
    if (L == 1)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (gl.glGetShaderPrecisionFormat != nullptr)
            gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        // High precision is optional in ES 2.0 fragment shaders, and a driver without it reports
        // zeros for both range and precision. If the entry point is missing, the zeros set above
        // remain and the answer is also no.
        gles.hasHighPrecisionFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    gles.maxInstancingBatchSize = gles.isAdreno ? 128 : -1;
    gles.runtimeInstancingArraySize = gles.isAdreno ? 128 : 2;

    // Feature flags of the record.
    caps.isDesktopLevelA = desk;
    caps.hasMipMaxLevel = L != 1 || (uncl && Ext(kGL_APPLE_texture_max_level));
    caps.hasMultiviewMSAA = es3 && uncl && Ext(kGL_OVR_multiview_multisampled_render_to_texture);
    caps.hasLayeredRendering = L >= 4 || caps.hasMultiviewMSAA;
    caps.hasSeparateMRTBlend = L >= 7 || (desk && Ext(kGL_ARB_draw_buffers_blend));
    caps.hasBlendMinMax = L == 1 ? Ext(kGL_EXT_blend_minmax) : true;
    caps.hasAdvancedBlend =
        L == 4 || (uncl && (Ext(kGL_KHR_blend_equation_advanced) || Ext(kGL_NV_blend_equation_advanced)));
    caps.hasAdvancedBlendCoherent =
        uncl && (Ext(kGL_KHR_blend_equation_advanced_coherent) || Ext(kGL_NV_blend_equation_advanced_coherent));
    caps.has32BitIndices = L >= 2 || (L == 1 && uncl && Ext(kGL_OES_element_index_uint));
    // Kept off on NVIDIA, Tegra and Adreno even when the extension is listed. hasTimerQuery below
    // reads this flag, so the order of the two must stay.
    gles.hasDisjointTimerQuery = uncl && !gles.isNVIDIA && !gles.isTegra && !gles.isAdreno &&
                                 Ext(kGL_EXT_disjoint_timer_query);
    caps.hasTimerQuery =
        L >= 6 || (uncl && (Ext(kGL_ARB_timer_query) || Ext(kGL_NV_timer_query))) || gles.hasDisjointTimerQuery;
    caps.isES31OrAboveA = L >= 3;
    caps.hasMirrorOnce = L >= 11 || (uncl && (Ext(kGL_EXT_texture_mirror_clamp_to_edge) ||
                                              Ext(kGL_ARB_texture_mirror_clamp_to_edge) ||
                                              Ext(kGL_EXT_texture_mirror_clamp) || Ext(kGL_ATI_texture_mirror_once)));
    caps.isESLevelA = es;
    caps.has3DTextures = L == 1 ? Ext(kGL_OES_texture_3D) : true;
    caps.isAboveES2A = L != 1;
    // GL clips depth from -w to w and maps it to the window itself: device
    // projections keep the engine's own depth row, as on every GL level.
    caps.usesOpenGLTextureCoords = true;
    caps.usesReverseZ = false;
    // Render textures keep GL's rows: projections into them stay unflipped,
    // as the GL branch of the device projection leaves them.
    caps.glTextureOrigin = true;
    // The value 2 stands for full support and 1 for the limited kind that core ES 2.0 has, without
    // mipmaps or repeat wrapping. At level 1, clamping and VideoCore GPUs force the limited value
    // even when the extension is listed.
    if (L == 1)
        caps.npotSupport = (!uncl || gles.isVideoCore) ? 1 : (Ext(kGL_OES_texture_npot) ? 2 : 1);
    else
        caps.npotSupport = 2;
    caps.npotSupportCopy = caps.npotSupport;
    caps.hasSRGB = L != 1 || (Ext(kGL_EXT_sRGB) && Ext(kGL_EXT_pvrtc_sRGB));
    caps.has3DAndArrayTextures = caps.has3DTextures && (flags & 0x400) != 0;
    caps.hasMipStreaming = true;
    caps.hasCubeArrayTextures = caps.has3DAndArrayTextures && (Ext(kGL_OES_texture_cube_map_array) || Ext(kGL_EXT_texture_cube_map_array) ||
                                                                Ext(kGL_ARB_texture_cube_map_array));
    caps.hasShadowSamplers = caps.hasShadowSamplers2 = caps.hasShadowSamplers3 = Ext(kGL_EXT_shadow_samplers);
    caps.hasLayerFromAnyShader = Ext(kGL_NV_viewport_array2) || Ext(kGL_AMD_vertex_shader_layer) ||
                                 Ext(kGL_ARB_shader_viewport_layer_array);
    caps.hasDepthTexture = L != 1 || Ext(kGL_OES_depth_texture) || Ext(kGL_GOOGLE_depth_texture) ||
                           Ext(kGL_WEBGL_depth_texture) || Web(kWEBGL_depth_texture) || Ext(kGL_ARB_depth_texture);
    gles.hasPackedDepthStencil = L >= 2 || Ext(kGL_OES_packed_depth_stencil) || Ext(kGL_EXT_packed_depth_stencil);
    gles.isAdrenoES2Only = L == 1 && gles.isAdreno && gles.isES2OnlyGPU;
    // Needs the depth texture and packed depth-stencil results from the lines above, and leaves
    // out the Adreno GPUs that stop at ES 2.0.
    caps.hasShadowMaps = caps.hasDepthTexture && gles.hasPackedDepthStencil && !gles.isAdrenoES2Only;
    caps.isDesktopLevelB = desk;
    gles.hasMultiview = es3 && uncl && Ext(kGL_OVR_multiview);
    // The first match wins: desktop gives 1, then multiview 3, then layer output from any shader
    // 2, and 0 means none. Multiview is therefore preferred on an ES device that has both.
    caps.singlePassStereoMethod = desk ? 1 : gles.hasMultiview ? 3 : caps.hasLayerFromAnyShader ? 2 : 0;
    caps.hasSparseTextures = (uncl && (Ext(kGL_ARB_sparse_texture) || Ext(kGL_EXT_sparse_texture))) ? 1 : 0;
    caps.copyTextureSupport =
        (L == 4 || L >= 10 ||
         (uncl && (Ext(kGL_ARB_copy_image) || Ext(kGL_OES_copy_image) || Ext(kGL_EXT_copy_image))))
            ? 31
            : 0;
    caps.isES2Level = L == 1;

    // Flags of the GLES part.
    gles.hasSRGBDecode = L == 4 || (uncl && Ext(kGL_EXT_texture_sRGB_decode));
    gles.hasTextureView = L >= 10 || (uncl && (Ext(kGL_ARB_texture_view) || Ext(kGL_OES_texture_view) ||
                                               Ext(kGL_EXT_texture_view)));
    gles.hasES3Compatibility = desk && Ext(kGL_ARB_ES3_compatibility);
    gles.hasES31Compatibility = desk && Ext(kGL_ARB_ES3_1_compatibility);
    gles.hasDebugLabel = Ext(kGL_EXT_debug_label);
    // Blitting and separate read and draw targets are decided apart. The Apple multisample
    // extension brings the two targets but only a resolve, so it sets the second flag without the
    // first. At level 1 the NV path needs both of its extensions.
    if (desk)
        gles.hasBlitFramebuffer = gles.hasReadDrawFramebuffers = true;
    else if (!uncl || es3)
    {
        gles.hasBlitFramebuffer = es3;
        gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || Ext(kGL_APPLE_framebuffer_multisample);
    }
    else if (Ext(kGL_NV_framebuffer_blit) && Ext(kGL_NV_read_buffer))
        gles.hasBlitFramebuffer = gles.hasReadDrawFramebuffers = true;
    else
    {
        gles.hasBlitFramebuffer = Ext(kGL_ARB_framebuffer_blit);
        gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || Ext(kGL_APPLE_framebuffer_multisample);
    }
    // Only Vivante with split targets binds the draw target alone. GL_FRAMEBUFFER binds for
    // reading and drawing at once.
    gles.drawFramebufferTarget =
        (gles.hasReadDrawFramebuffers && gles.isVivante) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasBlitScaled = uncl && Ext(kGL_EXT_framebuffer_multisample_blit_scaled);
    gles.hasInvalidateFramebuffer =
        es3 || (L == 1 && uncl && (Ext(kGL_ARB_invalidate_subdata) || Ext(kGL_EXT_discard_framebuffer)));
    gles.desktopCompatWorkaround = desk && (!Ext(kGL_ARB_ES2_compatibility) || gles.isIntel || gles.isAMD);
    gles.hasDepth24 = L == 1 ? Ext(kGL_OES_depth24) : true;
    // Matches whole series by prefix, "Radeon HD 4850" for example, and denies them swizzling even
    // at level 6 and above. The format masks that rely on swizzling follow this result.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.hasTextureSwizzle = false;
    else
        gles.hasTextureSwizzle = (L >= 2 && L <= 4) || L >= 6 ||
                                 (uncl && (Ext(kGL_ARB_texture_swizzle) || Ext(kGL_EXT_texture_swizzle)));
    // The level can be 1 while the version string names ES 3, because the caller picks the
    // starting level. The exclusion applies only if both say ES 2 and the maximum mip level cannot
    // be set.
    const bool extStorage = uncl && Ext(kGL_EXT_texture_storage) &&
                            !(L == 1 && !Ext(kGL_APPLE_texture_max_level) && gles.glesMajorVersion <= 2);
    gles.hasTextureStorage =
        (L >= 2 && L <= 4) || L >= 9 || (uncl && Ext(kGL_ARB_texture_storage)) || extStorage;
    gles.hasTextureBuffer = L == 4 || L >= 10 || (L == 3 && uncl && Ext(kGL_EXT_texture_buffer));
    gles.isESLevelB = es;
    gles.hasTextureRG = L >= 2 || (L == 1 && uncl && Ext(kGL_EXT_texture_rg));
    gles.hasTextureBaseLevel = L != 1;
    gles.hasDirectStateAccess =
        L == 12 || (uncl && (Ext(kGL_EXT_direct_state_access) || Ext(kGL_ARB_direct_state_access)));
    gles.hasSeamlessCubemap = desk || HasCommandLineArgument("force-desktop-glcontext");
    gles.hasTextureStorageES2 = L == 1 ? gles.hasTextureStorage : false;
    gles.hasSamplerObjects =
        (L >= 2 && L <= 4) || L >= 6 || ((L == 1 || L == 5) && uncl && Ext(kGL_ARB_sampler_objects));
    gles.hasMapBuffer = desk || (uncl && (Ext(kGL_OES_mapbuffer) || Ext(kGL_ARB_vertex_buffer_object)));
    gles.hasMapBufferRange =
        L >= 2 || (L == 1 && uncl && (Ext(kGL_EXT_map_buffer_range) || Ext(kGL_ARB_map_buffer_range)));
    // Transient geometry appends to one buffer through the frame: a chunk
    // written at offset 0 of a renamed buffer would cost the driver a fresh
    // buffer store for every chunk.
    caps.hasTransientBufferAppend = true;
    gles.hasCopyBuffer = L >= 2 || (L == 1 && uncl && Ext(kGL_ARB_copy_buffer));
    gles.bufferUploadTarget = gles.hasCopyBuffer ? 2 : 1;
    gles.hasVertexArrayObject = L >= 3;
    gles.hasIndirectDraw = L == 3 || L == 4 || L >= 7 || (uncl && Ext(kGL_ARB_draw_indirect));
    gles.hasDrawBaseVertex = desk || (uncl && (Ext(kGL_EXT_draw_elements_base_vertex) ||
                                               Ext(kGL_OES_draw_elements_base_vertex) ||
                                               Ext(kGL_ARB_draw_elements_base_vertex)));
    gles.hasFenceSync = L >= 2;
    gles.hasProgramPointSize = L >= 5;
    gles.hasClipDistance = desk || (uncl && Ext(kGL_EXT_clip_cull_distance));
    gles.hasDepthClamp = desk || (uncl && Ext(kGL_ARB_depth_clamp));
    gles.isES31OrAboveB = L >= 3;
    gles.hasMultisampleTextures = L == 3 || L == 4 || L >= 10;
    gles.hasShaderTextureLod = L == 1 ? Ext(kGL_EXT_shader_texture_lod) : true;
    gles.isVivanteCopy = gles.isVivante;
    gles.hasMipMaxLevelCopy = caps.hasMipMaxLevel;
    gles.bindBuffersToOwnTarget = gles.isMali;
    gles.hasPolygonMode = L >= 5;
    gles.hasES2Compatibility = es || L >= 8 || (uncl && Ext(kGL_ARB_ES2_compatibility));
    gles.es2CompatNotIntel = es ? true : ((L >= 8 || (uncl && Ext(kGL_ARB_ES2_compatibility))) && !gles.isIntel);
    gles.hasInternalFormatQuery = L >= 10 || (uncl && Ext(kGL_ARB_internalformat_query2));
    gles.hasDepthNonlinear = uncl && Ext(kGL_NV_depth_nonlinear);
    gles.hasCoverageSample = uncl && Ext(kGL_NV_coverage_sample);
    gles.hasFboRenderMipmap = L == 1 ? Ext(kGL_OES_fbo_render_mipmap) : true;

    // Vertex formats: bit n-1 allows n components.
    const bool halfVertex = desk || es3 || (L == 1 && uncl && Ext(kGL_OES_vertex_half_float));
    // Read with the rule above, 15 allows one to four components, 10 (binary 1010) allows two or
    // four, and 8 allows four only. Half floats drop to 0 when the vertex format is unavailable.
    const uint32_t components[GraphicsCaps::kVertexFormatCount] = {15, halfVertex ? 10u : 0u, 15, 8, 8, 10, 10,
                                                                   8,  8,                     10, 10, 15, 15};
    std::copy(components, components + GraphicsCaps::kVertexFormatCount, caps.vertexFormatComponents);
    caps.vertexFormatComponentsCount = 5;

    // Program types.
    gles.programTypeCount = 0;
    auto addType = [&gles](int type) { gles.programTypes[gles.programTypeCount++] = type; };
    // The base type of the API comes first and higher levels append to it: level 11 gives 6, 7, 8
    // and level 4 gives 4, 3, 2.
    if (desk)
    {
        addType(6);
        if (L >= 8)
            addType(7);
        if (L >= 10)
            addType(8);
    }
    else if (L == 1)
        addType(5);
    else if (es3)
    {
        addType(4);
        if (L >= 3)
            addType(3);
        if (L == 4)
            addType(2);
    }

    // Default formats.
    caps.defaultColorFormat = GetActiveColorSpace() == 1 ? 4 : 8;
    caps.defaultBackBufferFormat = 8;
    // A 16-bit back buffer overrides both defaults, whatever the color space. The bit counts
    // describe the framebuffer bound at this moment.
    if (es && Query(gl, GL_RED_BITS) == 5 && Query(gl, GL_GREEN_BITS) == 6 && Query(gl, GL_BLUE_BITS) == 5)
        caps.defaultColorFormat = caps.defaultBackBufferFormat = 71;

    // Has to follow the flags it reads and come before the support questions below.
    FillFormatUsage(caps, gles, FormatRules{L, desk, es, es3, uncl, compute ? 1u : 0u});

    // Format 48 becomes the HDR default only if it can be rendered to. Otherwise HDR falls back to
    // the default color format chosen just above, which may be the 16-bit one.
    caps.defaultHDRFormat = caps.IsFormatSupported(48, kUsageRender) ? 48 : caps.defaultColorFormat;
    caps.attenuationTextureFormat = caps.IsFormatSupported(21, kUsageSample)   ? 9
                                    : caps.IsFormatSupported(45, kUsageSample) ? 15
                                                                               : 63;
}
