/*
 * Builds the lookup tables that turn engine format, vertex-format, object-kind and dimension
 * numbers into GL enums, and answers some of the reverse questions. Init must run before the table
 * getters give useful results: it lays down an ES 3 style format table and then patches slots for
 * the context's level and capabilities, with later patches reading what earlier ones wrote. The
 * getters are bounds-checked reads that answer a zero entry, 0 or -1 when nothing matches.
 * DefaultTarget and FormatOfInternalFormat use fixed switches and so do not depend on Init.
 */
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

namespace
{
// Enums the ES headers lack (desktop or older extension names).
constexpr uint32_t kGlAlpha8 = 0x803C;
constexpr uint32_t kGlAlpha16 = 0x803E;
constexpr uint32_t kGlR16 = 0x822A;
constexpr uint32_t kGlRG16 = 0x822C;
constexpr uint32_t kGlRGB16 = 0x8054;
constexpr uint32_t kGlRGBA16 = 0x805B;
constexpr uint32_t kGlR16Snorm = 0x8F98;
constexpr uint32_t kGlRG16Snorm = 0x8F99;
constexpr uint32_t kGlRGB16Snorm = 0x8F9A;
constexpr uint32_t kGlRGBA16Snorm = 0x8F9B;
constexpr uint32_t kGlSR8 = 0x8FBD;
constexpr uint32_t kGlSRG8 = 0x8FBE;
// Unsized sRGB names. Init uses them as both internal format and pixel format on the lowest levels
// without texture storage.
constexpr uint32_t kGlSRGB = 0x8C40;
constexpr uint32_t kGlSRGBAlpha = 0x8C42;
constexpr uint32_t kGlBGRA = 0x80E1;
// The sized BGRA name, for slot 59 when textures get immutable storage; the unsized kGlBGRA serves
// otherwise and as the pixel format.
constexpr uint32_t kGlBGRA8 = 0x93A1;
// The OES extension's half-float type has a different value from core GL_HALF_FLOAT, so level 1
// needs its own constant for both textures and vertices.
constexpr uint32_t kGlHalfFloatOES = 0x8D61;
constexpr uint32_t kGlDepth16Nonlinear = 0x8E2C;
constexpr uint32_t kGlStencilIndex = 0x1901;
constexpr uint32_t kGlEtc1 = 0x8D64;
constexpr uint32_t kGlDxt1Rgba = 0x83F1, kGlDxt3 = 0x83F2, kGlDxt5 = 0x83F3;
constexpr uint32_t kGlDxt1Srgba = 0x8C4D, kGlDxt3Srgb = 0x8C4E, kGlDxt5Srgb = 0x8C4F;
constexpr uint32_t kGlRgtc1 = 0x8DBB, kGlRgtc1Signed = 0x8DBC, kGlRgtc2 = 0x8DBD, kGlRgtc2Signed = 0x8DBE;
constexpr uint32_t kGlBptcUnorm = 0x8E8C, kGlBptcSrgb = 0x8E8D, kGlBptcSigned = 0x8E8E, kGlBptcUnsigned = 0x8E8F;
constexpr uint32_t kGlPvrRgb4 = 0x8C00, kGlPvrRgb2 = 0x8C01, kGlPvrRgba4 = 0x8C02, kGlPvrRgba2 = 0x8C03;
constexpr uint32_t kGlPvrSrgb2 = 0x8A54, kGlPvrSrgb4 = 0x8A55, kGlPvrSrgba2 = 0x8A56, kGlPvrSrgba4 = 0x8A57;
// Object kinds as the EXT debug label extension numbers them. KHR_debug uses other values for
// these five, so Init has to choose one set.
constexpr uint32_t kGlBufferObjectExt = 0x9151, kGlShaderObjectExt = 0x8B48, kGlProgramObjectExt = 0x8B40,
                   kGlVertexArrayObjectExt = 0x9154, kGlQueryObjectExt = 0x9153;
constexpr uint32_t kGlSamplerBuffer = 0x8DC2, kGlIntSamplerBuffer = 0x8DD0, kGlUintSamplerBuffer = 0x8DD8;
constexpr uint32_t kGlSamplerCubeMapArray = 0x900C;
constexpr uint32_t kTargetTextureBuffer = 0x8C2A;
constexpr uint32_t kTargetTextureCubeMapArray = 0x9009;

// The ES 3 table with texture storage, swizzling, RG, 24-bit depth and
// packed depth-stencil; the variants are applied over it.
constexpr uint32_t UB = GL_UNSIGNED_BYTE, B = GL_BYTE, US = GL_UNSIGNED_SHORT, S = GL_SHORT, UI = GL_UNSIGNED_INT,
                   I = GL_INT, HF = GL_HALF_FLOAT, F = GL_FLOAT;

// Writes only the slots it names and leaves the others as they were, so Init zeroes the table
// first. Slot 77, for example, stays an empty entry.
void FillBase(GlesFormatEntry* t)
{
    // The last field is written as 0 here; Init sets the immutable flag for the whole table
    // afterwards.
    auto set = [t](int i, uint32_t internal, uint32_t format, uint32_t type) { t[i] = {internal, format, type, 0}; };
    set(1, kGlSR8, GL_RED, UB);
    set(2, kGlSRG8, GL_RG, UB);
    set(3, GL_SRGB8, GL_RGB, UB);
    set(4, GL_SRGB8_ALPHA8, GL_RGBA, UB);
    // Each array is indexed by channel count minus one, so the four columns line up with the pixel
    // formats in fmt and ifmt.
    const uint32_t unorm8[4] = {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8};
    const uint32_t snorm8[4] = {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM};
    const uint32_t u8[4] = {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI};
    const uint32_t i8[4] = {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I};
    const uint32_t unorm16[4] = {kGlR16, kGlRG16, kGlRGB16, kGlRGBA16};
    const uint32_t snorm16[4] = {kGlR16Snorm, kGlRG16Snorm, kGlRGB16Snorm, kGlRGBA16Snorm};
    const uint32_t u16[4] = {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI};
    const uint32_t i16[4] = {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I};
    const uint32_t u32[4] = {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI};
    const uint32_t i32[4] = {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I};
    const uint32_t f16[4] = {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F};
    const uint32_t f32[4] = {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F};
    const uint32_t fmt[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    // Integer textures need the _INTEGER pixel formats. Slots 5 and 13 both take unsigned bytes,
    // and the pixel format tells GL whether to normalize them or keep them as integers.
    const uint32_t ifmt[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};
    // Twelve blocks of four slots fill 5 to 52 without gaps. With c = 2 the RGB entries land in 7
    // (GL_RGB8), 15 (GL_RGB8UI), 47 (GL_RGB16F) and 51 (GL_RGB32F). Changing a block's start would
    // make it overlap its neighbour.
    for (int c = 0; c < 4; ++c)
    {
        set(5 + c, unorm8[c], fmt[c], UB);
        set(9 + c, snorm8[c], fmt[c], B);
        set(13 + c, u8[c], ifmt[c], UB);
        set(17 + c, i8[c], ifmt[c], B);
        set(21 + c, unorm16[c], fmt[c], US);
        set(25 + c, snorm16[c], fmt[c], S);
        set(29 + c, u16[c], ifmt[c], US);
        set(33 + c, i16[c], ifmt[c], S);
        set(37 + c, u32[c], ifmt[c], UI);
        set(41 + c, i32[c], ifmt[c], I);
        set(45 + c, f16[c], fmt[c], HF);
        set(49 + c, f32[c], fmt[c], F);
    }
    set(53, GL_LUMINANCE, GL_LUMINANCE, UB);
    set(54, GL_R8, GL_RED, UB);
    set(55, kGlR16, GL_RED, US);
    set(56, GL_SRGB8, GL_RGB, UB);
    set(57, GL_SRGB8_ALPHA8, GL_RGBA, UB);
    set(58, GL_RGB8, GL_RGB, UB);
    set(59, GL_RGBA8, GL_RGBA, UB);
    set(60, GL_RGB8_SNORM, GL_RGB, B);
    set(61, GL_RGBA8_SNORM, GL_RGBA, B);
    set(62, GL_RGB8UI, GL_RGB_INTEGER, UB);
    set(63, GL_RGBA8UI, GL_RGBA_INTEGER, UB);
    set(64, GL_RGB8I, GL_RGB_INTEGER, B);
    set(65, GL_RGBA8I, GL_RGBA_INTEGER, B);
    set(66, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    set(67, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    set(68, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    set(69, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    set(70, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    set(71, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    set(72, GL_RGB5_A1, kGlBGRA, GL_UNSIGNED_SHORT_5_5_5_1);
    set(73, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    set(74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    set(75, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(76, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(78, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(79, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(87, GL_SRGB8, GL_RGBA, UB);
    set(88, GL_RGBA8, GL_RGBA, UB);
    set(89, GL_RGBA32F, GL_RGBA, F);
    set(90, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, US);
    set(91, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, UI);
    set(92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    set(93, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, F);
    set(94, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    set(95, GL_STENCIL_INDEX8, kGlStencilIndex, UB);
    // Position decides the slot, so the order is part of the table: an entry inserted in the
    // middle would shift every later format by one.
    const uint32_t compressed[] = {
        kGlDxt1Srgba, kGlDxt1Rgba, kGlDxt3Srgb, kGlDxt3, kGlDxt5Srgb, kGlDxt5,  // 96-101
        kGlRgtc1, kGlRgtc1Signed, kGlRgtc2, kGlRgtc2Signed,                     // 102-105
        kGlBptcUnsigned, kGlBptcSigned, kGlBptcSrgb, kGlBptcUnorm,              // 106-109
        kGlPvrSrgb2, kGlPvrRgb2, kGlPvrSrgb4, kGlPvrRgb4,                       // 110-113
        kGlPvrSrgba2, kGlPvrRgba2, kGlPvrSrgba4, kGlPvrRgba4,                   // 114-117
        GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2, GL_COMPRESSED_RGB8_ETC2,  // 118-120
        GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
        GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC,  // 121-124
        GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_RG11_EAC,
        GL_COMPRESSED_SIGNED_RG11_EAC,  // 125-128
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4, GL_COMPRESSED_RGBA_ASTC_4x4, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5,
        GL_COMPRESSED_RGBA_ASTC_5x5, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6, GL_COMPRESSED_RGBA_ASTC_6x6,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8, GL_COMPRESSED_RGBA_ASTC_8x8, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10,
        GL_COMPRESSED_RGBA_ASTC_10x10, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12,
        GL_COMPRESSED_RGBA_ASTC_12x12,  // 129-140
    };
    // Compressed uploads take no pixel format or type, hence the zeros. The 45 entries run from
    // slot 96 (i = 0) to 140 (i = 44), and 141 is left empty.
    for (size_t i = 0; i < sizeof(compressed) / sizeof(compressed[0]); ++i)
        set(96 + static_cast<int>(i), compressed[i], 0, 0);
    set(142, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    set(143, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    set(144, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    set(145, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
}

// At namespace scope because GetFormat hands out a reference to it for an index out of range.
constexpr GlesFormatEntry kNoFormat = {0, 0, 0, 0};
}

// The order of the steps matters, since several slots are copied from others after those were
// patched. The format and sampler tables are rebuilt from empty, so a second call leaves no stale
// rows; the additional and alternative target lists are not touched here.
void GlesTranslation::Init(const GraphicsCaps& caps, int level)
{
    const GlesCaps& gles = caps.gles;
    const bool storage = gles.hasTextureStorage;
    const bool swizzle = gles.hasTextureSwizzle;
    const bool desktop = level >= 5;

    // Clears slots that FillBase does not write.
    for (GlesFormatEntry& e : formats)
        e = kNoFormat;
    FillBase(formats);
    // Must follow FillBase, which writes 0 into this flag, and precede the patches below, which
    // turn it off for single slots. Empty slots get the flag too, so it does not show that a
    // format exists.
    for (GlesFormatEntry& e : formats)
        e.immutable = storage ? 1 : 0;

    if (level <= 1 && !storage)
    {
        // ES 2 image uploads require the internal format to equal the pixel format, so the sized
        // names are replaced by one unsized name in both fields. Without sRGB support the slots
        // fall back to plain RGB and RGBA, and no sRGB decoding takes place.
        const uint32_t rgb = caps.hasSRGB ? kGlSRGB : GL_RGB;
        const uint32_t rgba = caps.hasSRGB ? kGlSRGBAlpha : GL_RGBA;
        formats[3].internalFormat = formats[56].internalFormat = rgb;
        formats[3].format = formats[56].format = rgb;
        formats[4].internalFormat = formats[57].internalFormat = rgba;
        formats[4].format = formats[57].format = rgba;
    }
    // Has to come after the block above, which would otherwise overwrite slot 57's pixel format
    // with the RGBA name.
    if (!swizzle)
        formats[57].format = kGlBGRA;
    // Copied after slot 3 was settled, so 87 follows whichever of GL_SRGB8, kGlSRGB or GL_RGB was
    // chosen there.
    formats[87].internalFormat = formats[3].internalFormat;
    formats[87].format = GL_RGBA;
    // Without RG textures there is no red format, so the single-channel slot 5 becomes luminance,
    // which samples the same value in red, green and blue.
    if (!gles.hasTextureRG)
        formats[5].internalFormat = formats[5].format = GL_LUMINANCE;
    // Slots 45 to 48 are the half-float formats with one to four channels.
    if (level == 1)
        for (int i = 45; i <= 48; ++i)
            formats[i].type = kGlHalfFloatOES;
    // With no swizzle to reroute channels, the format itself must deliver them in the right place:
    // slot 54 becomes a true alpha texture instead of red, and slot 59 takes its data in BGRA
    // order. GL_ALPHA is unsized and texture storage needs sized names, so 54 also loses its
    // immutable flag.
    if (!swizzle)
    {
        formats[53].immutable = 0;
        formats[54] = {GL_ALPHA, GL_ALPHA, UB, 0};
        if (desktop)
            formats[59].internalFormat = GL_RGBA8;
        else
            formats[59].internalFormat = storage ? kGlBGRA8 : kGlBGRA;
        // The pixel format is BGRA in each case; only the internal name differs: GL_RGBA8 on
        // desktop, kGlBGRA8 with ES texture storage, and kGlBGRA without it.
        formats[59].format = kGlBGRA;
    }
    else if (level == 1 && !storage)
        formats[59].internalFormat = GL_RGBA;
    // Goes before the depth fallbacks so that slots copied from 90 inherit the nonlinear format.
    if (gles.hasDepthNonlinear)
        formats[90].internalFormat = kGlDepth16Nonlinear;
    if (!gles.hasDepth24)
    {
        // Falls back to 16 bits by taking slot 90 whole, including its immutable flag.
        formats[91] = formats[90];
        formats[91].type = US;
    }
    // Uses slot 91 as it stands after the step above. With neither 24-bit nor packed depth, slots
    // 92 and 144 end up as the 16-bit depth format from slot 90. Either way the fallback carries
    // no stencil.
    if (!gles.hasPackedDepthStencil)
        formats[92] = formats[144] = formats[91];
    // Slots 96 to 101 are the DXT formats; on this path they are kept out of immutable storage
    // even when the context has it.
    if (gles.isVivanteCopy)
        for (int i = 96; i <= 101; ++i)
            formats[i].immutable = 0;
    // Level 1 has no core ETC2, so this slot names ETC1 instead.
    if (level == 1)
        formats[118].internalFormat = kGlEtc1;

    samplerTypes.clear();
    // Each sampler uniform type with the engine dimension it reads. Shadow, integer and
    // multisample variants share the dimension of the plain type, so GL_SAMPLER_2D_SHADOW gives 2.
    const std::pair<uint32_t, int> rows[] = {
        {GL_SAMPLER_2D, 2}, {GL_SAMPLER_2D_SHADOW, 2}, {GL_SAMPLER_2D_MULTISAMPLE, 2}, {GL_INT_SAMPLER_2D, 2},
        {GL_INT_SAMPLER_2D_MULTISAMPLE, 2}, {GL_UNSIGNED_INT_SAMPLER_2D, 2},
        {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2}, {GL_SAMPLER_3D, 3}, {GL_INT_SAMPLER_3D, 3},
        {GL_UNSIGNED_INT_SAMPLER_3D, 3}, {GL_SAMPLER_CUBE, 4}, {GL_SAMPLER_CUBE_SHADOW, 4},
        {GL_INT_SAMPLER_CUBE, 4}, {GL_UNSIGNED_INT_SAMPLER_CUBE, 4}, {GL_SAMPLER_2D_ARRAY, 5},
        {kGlSamplerCubeMapArray, 6}, {kGlSamplerBuffer, 7}, {kGlIntSamplerBuffer, 7}, {kGlUintSamplerBuffer, 7},
    };
    for (const auto& row : rows)
    {
        // Inserts each row at its sorted place, so the rows above may be listed in any order.
        // DimensionOfSamplerType does a binary search and would miss entries if the vector were
        // not sorted by type.
        auto at = std::lower_bound(samplerTypes.begin(), samplerTypes.end(), row,
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        samplerTypes.insert(at, row);
    }

    // Indexed by engine vertex format, so the row order must not change. The second field
    // separates rows with the same GL type: unsigned bytes are normalized in row 2 and stay
    // integers in row 7.
    const GlesVertexFormatEntry vertex[kVertexFormatCount] = {
        {GL_FLOAT, kGlesVertexFloat},
        {level == 1 ? kGlHalfFloatOES : GL_HALF_FLOAT, kGlesVertexFloat},
        {GL_UNSIGNED_BYTE, kGlesVertexNormalized},
        {GL_UNSIGNED_BYTE, kGlesVertexNormalized},
        {GL_BYTE, kGlesVertexNormalized},
        {GL_UNSIGNED_SHORT, kGlesVertexNormalized},
        {GL_SHORT, kGlesVertexNormalized},
        {GL_UNSIGNED_BYTE, kGlesVertexInteger},
        {GL_BYTE, kGlesVertexInteger},
        {GL_UNSIGNED_SHORT, kGlesVertexInteger},
        {GL_SHORT, kGlesVertexInteger},
        {GL_UNSIGNED_INT, kGlesVertexInteger},
        {GL_INT, kGlesVertexInteger},
    };
    std::copy(vertex, vertex + kVertexFormatCount, vertexFormats);

    // KHR debug is core in the ES 3.1 extension pack and on desktop 4.3 and above.
    const bool khrDebug = level == 4 || level >= 10 || HasGlExtension(kGL_KHR_debug);
    // Kinds 0 to 4 depend on which label extension is in use; the remaining ones have the same
    // value in both.
    labelKinds[0] = khrDebug ? GL_BUFFER : kGlBufferObjectExt;
    labelKinds[1] = khrDebug ? GL_SHADER : kGlShaderObjectExt;
    labelKinds[2] = khrDebug ? GL_PROGRAM : kGlProgramObjectExt;
    labelKinds[3] = khrDebug ? GL_VERTEX_ARRAY : kGlVertexArrayObjectExt;
    labelKinds[4] = khrDebug ? GL_QUERY : kGlQueryObjectExt;
    labelKinds[5] = GL_TRANSFORM_FEEDBACK;
    labelKinds[6] = GL_SAMPLER;
    labelKinds[7] = GL_TEXTURE;
    labelKinds[8] = GL_RENDERBUFFER;
    labelKinds[9] = GL_FRAMEBUFFER;

    // Contexts without separate draw and read targets get GL_FRAMEBUFFER in both places, so
    // binding through either index replaces the one framebuffer binding.
    if (gles.hasReadDrawFramebuffers)
    {
        framebufferTargets[0] = GL_DRAW_FRAMEBUFFER;
        framebufferTargets[1] = GL_READ_FRAMEBUFFER;
    }
    else
        framebufferTargets[0] = framebufferTargets[1] = GL_FRAMEBUFFER;
}

// The reference points into the table, so a later Init changes what it shows. An unused index
// within range also gives zero enums, so test the internal format rather than rely on the range
// check.
const GlesFormatEntry& GlesTranslation::GetFormat(int graphicsFormat) const
{
    if (graphicsFormat < 0 || graphicsFormat >= kFormatCount)
        return kNoFormat;
    return formats[graphicsFormat];
}

const GlesVertexFormatEntry& GlesTranslation::GetVertexFormat(int vertexFormat) const
{
    // Static so that the returned reference stays valid after the call.
    static constexpr GlesVertexFormatEntry kNone = {0, 0};
    if (vertexFormat < 0 || vertexFormat >= kVertexFormatCount)
        return kNone;
    return vertexFormats[vertexFormat];
}

// 0 means there is no such kind.
uint32_t GlesTranslation::GetLabelKind(int index) const
{
    return index >= 0 && index < kLabelKindCount ? labelKinds[index] : 0;
}

// Engine dimensions run from 2 to 7; 0 is the answer for others and is not a texture target.
uint32_t GlesTranslation::DefaultTarget(int dimension)
{
    switch (dimension)
    {
        case 2: return GL_TEXTURE_2D;
        case 3: return GL_TEXTURE_3D;
        case 4: return GL_TEXTURE_CUBE_MAP;
        case 5: return GL_TEXTURE_2D_ARRAY;
        case 6: return kTargetTextureCubeMapArray;
        case 7: return kTargetTextureBuffer;
        default: return 0;
    }
}

int GlesTranslation::DimensionOfTarget(uint32_t target) const
{
    // Multisample targets are handled first because DefaultTarget does not return them: they count
    // as the plain 2D and 2D array dimensions.
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return 2;
    if (target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
        return 5;
    for (int d = 2; d <= 7; ++d)
        if (DefaultTarget(d) == target)
            return d;
    // Targets outside the default set are looked up in the registered extras, and -1 means
    // unknown.
    auto it = additionalTargets.find(target);
    return it != additionalTargets.end() ? it->second : -1;
}

int GlesTranslation::DimensionOfSamplerType(uint32_t type) const
{
    // Relies on the order kept by Init. lower_bound finds the first type not below the wanted one,
    // so equality must still be checked before the row is used.
    auto at = std::lower_bound(samplerTypes.begin(), samplerTypes.end(), type,
                               [](const auto& a, uint32_t t) { return a.first < t; });
    return at != samplerTypes.end() && at->first == type ? at->second : -1;
}

bool GlesTranslation::IsMultisampleSamplerType(uint32_t type)
{
    return type == GL_SAMPLER_2D_MULTISAMPLE;
}

// Several slots can share an internal format, and one index is picked for each: GL_SRGB8 sits in
// 3, 56 and 87 but answers 3, and GL_RGB565 answers 68, not 69. The original engine format
// therefore cannot always be recovered from the GL name.
int GlesTranslation::FormatOfInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
        case GL_R8: return 5;
        case kGlR16: return 21;
        case GL_RG8: return 6;
        case kGlRG16: return 22;
        case GL_R16F: return 45;
        case GL_R32F: return 49;
        case GL_RG16F: return 46;
        case GL_RG32F: return 50;
        // Both 16-bit depth names answer 90, even if the texture was made through slot 91 after
        // its fallback.
        case GL_DEPTH_COMPONENT16:
        case kGlDepth16Nonlinear: return 90;
        case GL_DEPTH_COMPONENT24: return 91;
        // Alpha names map to the alpha slots, while GL_R8 answers 5 although slot 54 may also be
        // stored as GL_R8.
        case GL_ALPHA:
        case kGlAlpha8: return 54;
        case kGlAlpha16: return 55;
        case GL_RGB8: return 7;
        case kGlRGB16: return 23;
        case GL_RGBA4: return 66;
        case GL_RGB5_A1: return 70;
        case GL_RGB10_A2: return 75;
        case kGlRGBA16: return 24;
        case kGlPvrSrgb2: return 110;
        case kGlPvrSrgb4: return 112;
        case kGlPvrSrgba2: return 114;
        case kGlPvrSrgba4: return 116;
        case kGlPvrRgb4: return 113;
        case kGlPvrRgb2: return 111;
        case kGlPvrRgba4: return 117;
        case kGlPvrRgba2: return 115;
        case GL_DEPTH24_STENCIL8: return 92;
        case kGlDxt1Rgba: return 97;
        case kGlDxt3: return 99;
        case kGlDxt5: return 101;
        case kGlDxt1Srgba: return 96;
        case kGlDxt3Srgb: return 98;
        case kGlDxt5Srgb: return 100;
        case GL_RGBA32F: return 52;
        case GL_RGB32F: return 51;
        case GL_RGBA16F: return 48;
        case GL_RGB16F: return 47;
        case GL_R11F_G11F_B10F: return 74;
        case GL_RGB9_E5: return 73;
        case GL_SRGB8: return 3;
        case kGlSRGBAlpha:
        case GL_SRGB8_ALPHA8: return 4;
        case GL_RGB565: return 68;
        case kGlEtc1:
        case GL_COMPRESSED_RGB8_ETC2: return 120;
        case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 124;
        case GL_COMPRESSED_RGBA8_ETC2_EAC: return 123;
        case GL_COMPRESSED_R11_EAC: return 125;
        case GL_COMPRESSED_SIGNED_R11_EAC: return 126;
        case GL_COMPRESSED_RG11_EAC: return 127;
        case GL_COMPRESSED_SIGNED_RG11_EAC: return 128;
        case kGlRgtc1: return 102;
        case kGlRgtc2: return 104;
        case kGlBptcUnorm: return 109;
        case kGlBptcSrgb: return 108;
        case kGlBptcSigned: return 107;
        case kGlBptcUnsigned: return 106;
        case GL_COMPRESSED_RGBA_ASTC_4x4: return 130;
        case GL_COMPRESSED_RGBA_ASTC_5x5: return 132;
        case GL_COMPRESSED_RGBA_ASTC_6x6: return 134;
        case GL_COMPRESSED_RGBA_ASTC_8x8: return 136;
        case GL_COMPRESSED_RGBA_ASTC_10x10: return 138;
        case GL_COMPRESSED_RGBA_ASTC_12x12: return 140;
        case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4: return 129;
        case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5: return 131;
        case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6: return 133;
        case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8: return 135;
        case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10: return 137;
        case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12: return 139;
        case kGlBGRA8: return 59;
        // Slot 8 is GL_RGBA8, which has no case of its own and arrives here. Unlisted names get
        // the same answer, so a result of 8 does not prove that the format was recognised.
        default: return 8;
    }
}

// Counts the default target plus the alternatives. An unknown dimension still gives 1, and
// TargetAt then answers 0 for index 0, so loops over the count must cope with a zero target.
int GlesTranslation::TargetCount(int dimension) const
{
    if (dimension < 2 || dimension > 7)
        return 1;
    return 1 + static_cast<int>(alternativeTargets[dimension - 2].size());
}

// Index 0 is the default target and higher ones are shifted by one into the alternatives. For
// dimension 2 with two alternatives the count is 3, and index 2 reads alternativeTargets[0][1].
uint32_t GlesTranslation::TargetAt(int dimension, int index) const
{
    if (index == 0)
        return DefaultTarget(dimension);
    // The negative test has to come before the cast, which would turn a negative index into a huge
    // unsigned one. The dimension test likewise guards the array access after it.
    if (dimension < 2 || dimension > 7 || index < 0 ||
        static_cast<size_t>(index - 1) >= alternativeTargets[dimension - 2].size())
        return 0;
    return alternativeTargets[dimension - 2][index - 1];
}
