// Texture objects and the translation tables, on Mesa's software rasteriser.
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "MesaDevice.h"

#include <GLES2/gl2ext.h>

#include <cstring>

namespace
{
// Checks the GLES texture helpers from three sides: the lookup tables that turn engine format and
// dimension numbers into GL enums, the exact GL calls each helper issues, and the state or pixels
// GL then holds. The fixture tests share one pattern: Record() opens a fresh log, a helper runs on
// m_Table, Calls() hands back the log, and Only() narrows it to one kind of call. Expected calls
// are plain strings with enums in decimal and pointers as p, so Str() builds the parts that depend
// on names GL handed out. Capability flags in m_Caps are changed before the helper that reads
// them.
std::string Str(uint32_t v)
{
    return std::to_string(v);
}

// Adds nothing to MesaDevice; it only gives the TEST_F cases below a suite name of their own.
class GlesTextures : public MesaDevice
{
};
}

// Needs no GL context, since the tables are filled from a GraphicsCaps and a level number alone.
// One GlesTranslation is initialised twice, so the second half also proves that Init replaces
// earlier entries: format 8 goes from immutable 1 to immutable 0.
TEST(GlesTranslationTables, LookupsAndVariants)
{
    GraphicsCaps caps;
    caps.gles.hasTextureStorage = caps.gles.hasTextureSwizzle = caps.gles.hasTextureRG = true;
    caps.gles.hasDepth24 = caps.gles.hasPackedDepthStencil = caps.gles.hasReadDrawFramebuffers = true;
    GlesTranslation t;
    // Level 2 selects the ES 3 style table; the second half passes 1 for ES 2.
    t.Init(caps, 2);
    EXPECT_EQ(t.DimensionOfTarget(GL_TEXTURE_2D_MULTISAMPLE_ARRAY), 5);
    EXPECT_EQ(t.DimensionOfTarget(GL_TEXTURE_2D_MULTISAMPLE), 2);
    EXPECT_EQ(t.DimensionOfTarget(GL_TEXTURE_CUBE_MAP), 4);
    // A target that is not a texture answers -1 rather than some default dimension, so callers can
    // tell the two apart.
    EXPECT_EQ(t.DimensionOfTarget(GL_RENDERBUFFER), -1);
    // The shadow variant of the array sampler has no dimension in the table, while the plain one
    // on the next line maps to 5.
    EXPECT_EQ(t.DimensionOfSamplerType(GL_SAMPLER_2D_ARRAY_SHADOW), -1);
    EXPECT_EQ(t.DimensionOfSamplerType(GL_SAMPLER_2D_ARRAY), 5);
    EXPECT_EQ(t.DimensionOfSamplerType(GL_UNSIGNED_INT_SAMPLER_CUBE), 4);
    EXPECT_EQ(t.DimensionOfSamplerType(GL_SAMPLER_CUBE_MAP_ARRAY), 6);
    EXPECT_EQ(t.samplerTypes.size(), 19u);
    EXPECT_TRUE(GlesTranslation::IsMultisampleSamplerType(GL_SAMPLER_2D_MULTISAMPLE));
    // Only the float multisample sampler counts here; the integer one answers false.
    EXPECT_FALSE(GlesTranslation::IsMultisampleSamplerType(GL_INT_SAMPLER_2D_MULTISAMPLE));
    // The reverse lookup maps several internal formats onto one number: sRGB ETC2 gives 8, the
    // same number whose forward entry below is GL_RGBA8. A round trip therefore need not return
    // the enum it started from.
    EXPECT_EQ(GlesTranslation::FormatOfInternalFormat(GL_COMPRESSED_SRGB8_ETC2), 8);
    EXPECT_EQ(GlesTranslation::FormatOfInternalFormat(GL_COMPRESSED_RGBA8_ETC2_EAC), 123);
    EXPECT_EQ(GlesTranslation::FormatOfInternalFormat(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG), 115);
    EXPECT_EQ(GlesTranslation::FormatOfInternalFormat(GL_BGRA8_EXT), 59);
    EXPECT_EQ(GlesTranslation::FormatOfInternalFormat(GL_DEPTH_COMPONENT24), 91);
    EXPECT_EQ(t.TargetCount(2), 1);
    EXPECT_EQ(t.TargetAt(6, 0), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP_ARRAY));
    EXPECT_EQ(t.GetFramebufferTarget(1), static_cast<uint32_t>(GL_READ_FRAMEBUFFER));

    // Entries of the full ES 3 table.
    struct Row
    {
        // Here format is the engine number used as the table index, while format2 is the GL pixel
        // format that goes with type in an upload call.
        int format;
        uint32_t internal, format2, type;
    };
    // Compressed rows expect 0 for pixel format and type, because compressed uploads in GL name
    // only the internal format. Row 141 has no GL format at all, yet the loop still expects its
    // immutable flag to be 1.
    const Row full[] = {
        {8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},     {57, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {72, GL_RGB5_A1, GL_BGRA_EXT, GL_UNSIGNED_SHORT_5_5_5_1},
        {87, GL_SRGB8, GL_RGBA, GL_UNSIGNED_BYTE},    {92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {120, GL_COMPRESSED_RGB8_ETC2, 0, 0},         {140, GL_COMPRESSED_RGBA_ASTC_12x12, 0, 0},
        {141, 0, 0, 0},                               {145, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    };
    for (const Row& r : full)
    {
        const GlesFormatEntry& e = t.GetFormat(r.format);
        EXPECT_EQ(e.internalFormat, r.internal) << r.format;
        EXPECT_EQ(e.format, r.format2) << r.format;
        EXPECT_EQ(e.type, r.type) << r.format;
        EXPECT_EQ(e.immutable, 1) << r.format;
    }
    EXPECT_EQ(t.GetVertexFormat(1).type, static_cast<uint32_t>(GL_HALF_FLOAT));
    EXPECT_EQ(t.GetVertexFormat(11).kind, static_cast<uint32_t>(kGlesVertexInteger));
    EXPECT_EQ(t.GetVertexFormat(6).kind, static_cast<uint32_t>(kGlesVertexNormalized));

    // An ES 2 device with none of the features.
    GraphicsCaps es2;
    // With sRGB as the only feature set, the linear formats must fall back to what ES 2 offers,
    // while 3 and 87 still become GL_SRGB_EXT.
    es2.hasSRGB = true;
    t.Init(es2, 1);
    EXPECT_EQ(t.GetFormat(3).internalFormat, static_cast<uint32_t>(GL_SRGB_EXT));
    EXPECT_EQ(t.GetFormat(87).internalFormat, static_cast<uint32_t>(GL_SRGB_EXT));
    EXPECT_EQ(t.GetFormat(87).format, static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(t.GetFormat(57).format, static_cast<uint32_t>(GL_BGRA_EXT));
    EXPECT_EQ(t.GetFormat(5).internalFormat, static_cast<uint32_t>(GL_LUMINANCE));
    // The OES half float enum has a different value from the core GL_HALF_FLOAT, so an ES 2 table
    // must not reuse the ES 3 one. The vertex format check below guards the same difference.
    EXPECT_EQ(t.GetFormat(47).type, static_cast<uint32_t>(GL_HALF_FLOAT_OES));
    EXPECT_EQ(t.GetFormat(54).internalFormat, static_cast<uint32_t>(GL_ALPHA));
    EXPECT_EQ(t.GetFormat(59).internalFormat, static_cast<uint32_t>(GL_BGRA_EXT));
    // Without hasDepth24, format 91 drops to 16 bits, and its type must drop with it to
    // GL_UNSIGNED_SHORT to remain a valid pair.
    EXPECT_EQ(t.GetFormat(91).internalFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(t.GetFormat(91).type, static_cast<uint32_t>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(t.GetFormat(144).internalFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(t.GetFormat(118).internalFormat, static_cast<uint32_t>(GL_ETC1_RGB8_OES));
    EXPECT_EQ(t.GetFormat(8).immutable, 0);
    EXPECT_EQ(t.GetVertexFormat(1).type, static_cast<uint32_t>(GL_HALF_FLOAT_OES));
    EXPECT_EQ(t.GetFramebufferTarget(0), static_cast<uint32_t>(GL_FRAMEBUFFER));
    // A number beyond the table gives an entry with internal format 0 instead of reading past the
    // end.
    EXPECT_EQ(t.GetFormat(500).internalFormat, 0u);
}

// Asks for ten levels of a 512 x 512 texture in a compressed and an uncompressed format, and
// checks that the returned count, the storage call, the maximum level and GL's own count all
// agree.
TEST_F(GlesTextures, CompressedChainsStopAtTheBlockSize)
{
    m_Caps.gles.hasMipMaxLevelCopy = false;
    struct Case
    {
        int format, levels;
    };
    // ETC2 (120) works in 4 x 4 blocks, so its chain ends at 512 >> 7 = 4, which makes 8 levels.
    // Format 8 goes down to 512 >> 9 = 1 and keeps all 10.
    for (const Case& c : {Case{120, 8}, Case{8, 10}})
    {
        GLuint name = 0;
        m_Table.glGenTextures(1, &name);
        Record();
        const int levels = AllocateGlTextureStorage(m_Table, name, GL_TEXTURE_2D, c.format, 10, 1, 512, 512, 1);
        // The log is copied out before the queries below, so their own binds do not mix with the
        // helper's calls.
        const auto calls = Calls();
        EXPECT_EQ(levels, c.levels) << c.format;
        const std::string internal = Str(m_Table.translation->GetFormat(c.format).internalFormat);
        EXPECT_EQ(Only(calls, "glTexStorage2D"),
                  std::vector<std::string>{"glTexStorage2D(3553, " + std::to_string(c.levels) + ", " + internal +
                                           ", 512, 512)"});
        // 33085 is GL_TEXTURE_MAX_LEVEL, an index and not a count: 8 levels give 7. A larger value
        // would name levels that were never allocated.
        EXPECT_EQ(Only(calls, "glTexParameteri(3553, 33085"),
                  std::vector<std::string>{"glTexParameteri(3553, 33085, " + std::to_string(c.levels - 1) + ")"});
        GLint immutableLevels = 0;
        m_Table.glBindTexture(GL_TEXTURE_2D, name);
        m_Table.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &immutableLevels);
        m_Table.glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(immutableLevels, c.levels);
        EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
        // Storage again on the same name answers the levels and allocates nothing.
        Record();
        // GL refuses a second glTexStorage2D on an immutable texture, so the helper has to notice
        // the existing storage. It must still return the shortened count, 8 for ETC2, and not the
        // 10 asked for.
        EXPECT_EQ(AllocateGlTextureStorage(m_Table, name, GL_TEXTURE_2D, c.format, 10, 1, 512, 512, 1), c.levels);
        EXPECT_TRUE(Only(Calls(), "glTexStorage").empty());
        m_Table.glDeleteTextures(1, &name);
    }
}

// Covers the path without glTexStorage: level 0 is specified through glTexImage2D and any further
// levels come from glGenerateMipmap.
TEST_F(GlesTextures, MutableStorageSpecifiesLevelZeroOnly)
{
    m_Caps.gles.hasTextureStorage = false;
    m_Caps.gles.level = 1;
    // Comes after the capability changes because the expected internal format depends on them:
    // level 1 gives the unsized 6408 (GL_RGBA), level 2 below the sized 32856 (GL_RGBA8).
    Retranslate(1);
    Record();
    uint32_t name = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 3, 1, 16, 16, 1);
    auto calls = Calls();
    // Three mips were requested, yet a single image call is expected. ES 2 wants the internal
    // format and the pixel format to match, hence 6408 twice.
    EXPECT_EQ(Only(calls, "glTexImage2D"),
              std::vector<std::string>{"glTexImage2D(3553, 0, 6408, 16, 16, 0, 6408, 5121, p)"});
    ASSERT_FALSE(calls.empty());
    // Creation ends by unbinding, so the new texture does not stay bound by accident.
    EXPECT_EQ(calls.back(), "glBindTexture(3553, 0)");
    EXPECT_EQ(Only(calls, "glGenerateMipmap"), std::vector<std::string>{"glGenerateMipmap(3553)"});
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    DeleteGlTexture(m_Table, name);
    // DeleteGlTexture overwrites the caller's variable with an all-ones value, so a stale name
    // cannot be used again unnoticed. Code that still needs the name must copy it first.
    EXPECT_EQ(name, 0xFFFFFFFFu);

    // A cube map: the six faces in order.
    m_Caps.gles.level = 2;
    Retranslate(2);
    Record();
    name = CreateGlTexture(m_Table, GL_TEXTURE_CUBE_MAP, 8, 1, 1, 8, 8, 1);
    calls = Only(Calls(), "glTexImage2D");
    // An ASSERT, because the loop below indexes six entries. The face enums are consecutive, so
    // adding the face number to POSITIVE_X gives each target.
    ASSERT_EQ(calls.size(), 6u);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(calls[face], "glTexImage2D(" + Str(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) +
                                   ", 0, 32856, 8, 8, 0, 6408, 5121, p)");
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    DeleteGlTexture(m_Table, name);
}

// Sampler settings written straight onto a texture, checked first by asking GL and then, for
// targets that get special treatment, by reading the call log.
TEST_F(GlesTextures, SamplerStateAsTextureParameters)
{
    GLuint name = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 1, 1, 4, 4, 1);
    // Texture parameters act on whatever is bound to the target, so the texture must be bound
    // before the state is applied and queried.
    BindGlTexture(m_Table, name, GL_TEXTURE_2D);
    // Wrap mode 3 needs mirror-once support; with that off it must come out as GL_MIRRORED_REPEAT.
    m_Caps.hasMirrorOnce = false;
    GlesSamplerDesc desc;
    desc.filter = 2;
    desc.wrapU = 3;
    desc.wrapV = 1;
    // Filter 2 would normally blend between mips. With no mipmaps the minification filter has to
    // be plain GL_LINEAR, as a mipmap filter on an incomplete chain leaves the texture unusable
    // for sampling.
    desc.hasMipmaps = false;
    ApplyGlSamplerState(m_Table, GL_TEXTURE_2D, desc, -1);
    GLint v = 0;
    m_Table.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR);
    m_Table.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(v, GL_MIRRORED_REPEAT);
    m_Table.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, GL_CLAMP_TO_EDGE);
    desc.hasMipmaps = true;
    desc.filter = 1;
    ApplyGlSamplerState(m_Table, GL_TEXTURE_2D, desc, -1);
    m_Table.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));

    // Multisample targets take no sampler state; external ones always clamp.
    Record();
    ApplyGlSamplerState(m_Table, GL_TEXTURE_2D_MULTISAMPLE, desc, -1);
    EXPECT_TRUE(Calls().empty());
    // The wrap modes 0 and 2 are chosen because neither means clamp by itself, so the 33071
    // (GL_CLAMP_TO_EDGE) expected below can only come from the target. The descriptor still has
    // hasMipmaps set, yet the minification filter must be 9729, GL_LINEAR.
    desc.wrapU = 0;
    desc.wrapV = 2;
    Record();
    ApplyGlSamplerState(m_Table, GL_TEXTURE_EXTERNAL_OES, desc, -1);
    const auto calls = Calls();
    // The result is dropped on purpose: only the recorded calls matter for the external target,
    // and this clears any error it left behind.
    GlError();
    const std::string ext = Str(GL_TEXTURE_EXTERNAL_OES);
    EXPECT_EQ(Only(calls, "glTexParameteri(" + ext + ", 10242"),
              std::vector<std::string>{"glTexParameteri(" + ext + ", 10242, 33071)"});
    EXPECT_EQ(Only(calls, "glTexParameteri(" + ext + ", 10243"),
              std::vector<std::string>{"glTexParameteri(" + ext + ", 10243, 33071)"});
    EXPECT_EQ(Only(calls, "glTexParameteri(" + ext + ", 10241"),
              std::vector<std::string>{"glTexParameteri(" + ext + ", 10241, 9729)"});
    DeleteGlTexture(m_Table, name);
}

// Follows the cached per-unit state through repeated binds, sampler objects, deletion and name
// reuse. The steps build on each other, as they all share one GlesDeviceTextureState.
TEST_F(GlesTextures, DeviceBindingAndSamplerObjects)
{
    GlesDeviceTextureState state;
    GLuint a = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 1, 1, 4, 4, 1);

    // Without compute no sampler call at all.
    m_Caps.shaderCapsFlags &= ~0x4000u;
    Record();
    BindDeviceTexture(m_Table, state, a, GL_TEXTURE_2D, 0, 5);
    // The same bind twice yields one GL call: the second finds the name already noted for unit 0
    // and is skipped.
    BindDeviceTexture(m_Table, state, a, GL_TEXTURE_2D, 0, 5);
    EXPECT_EQ(Calls(), std::vector<std::string>{"glBindTexture(3553, " + Str(a) + ")"});
    EXPECT_EQ(state.unitsInUse, 1);

    // With compute: code 5 creates and binds a sampler once, 600 binds 0.
    m_Caps.shaderCapsFlags |= 0x4000u;
    Record();
    BindDeviceTexture(m_Table, state, a, GL_TEXTURE_2D, 1, 5);
    auto calls = Calls();
    // An ASSERT, because the sampler's name goes into the expected strings that follow. The
    // sampler is stored under its code, which lets later binds with code 5 find it again.
    ASSERT_NE(state.samplers[5], 0u);
    EXPECT_EQ(Only(calls, "glGenSamplers").size(), 1u);
    EXPECT_EQ(Only(calls, "glBindSampler"),
              std::vector<std::string>{"glBindSampler(1, " + Str(state.samplers[5]) + ")"});
    EXPECT_EQ(Only(calls, "glActiveTexture"), std::vector<std::string>{"glActiveTexture(33985)"});
    // Code 5: bilinear, U clamp, V and W repeat.
    const std::string s = Str(state.samplers[5]);
    EXPECT_EQ(Only(calls, "glSamplerParameteri(" + s + ", 10242"),
              std::vector<std::string>{"glSamplerParameteri(" + s + ", 10242, 33071)"});
    EXPECT_EQ(Only(calls, "glSamplerParameteri(" + s + ", 10243"),
              std::vector<std::string>{"glSamplerParameteri(" + s + ", 10243, 10497)"});
    EXPECT_EQ(Only(calls, "glSamplerParameteri(" + s + ", 10240"),
              std::vector<std::string>{"glSamplerParameteri(" + s + ", 10240, 9729)"});
    Record();
    // The texture on unit 1 is unchanged, so only the sampler call appears. With sampler 0 bound,
    // GL falls back to the texture's own parameters.
    BindDeviceTexture(m_Table, state, a, GL_TEXTURE_2D, 1, 600);
    EXPECT_EQ(Calls(), std::vector<std::string>{"glBindSampler(1, 0)"});
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));

    // A deleted and forgotten name binds again when GL hands it out anew.
    const uint32_t old = a;
    DeleteGlTexture(m_Table, a);
    // GL may hand out the same name again. If the cache still held it, the next bind would look
    // redundant and be skipped, leaving the new texture unbound. The name was cached on both
    // units, so both entries must be reset.
    ForgetDeviceTexture(m_Table, state, old);
    EXPECT_EQ(state.units[0].name, -1);
    EXPECT_EQ(state.units[1].samplerCode, -1);
    a = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 1, 1, 4, 4, 1);
    m_Caps.shaderCapsFlags &= ~0x4000u;
    Record();
    BindDeviceTexture(m_Table, state, a, GL_TEXTURE_2D, 0, 5);
    EXPECT_EQ(Only(Calls(), "glBindTexture"), std::vector<std::string>{"glBindTexture(3553, " + Str(a) + ")"});

    // At maxTextureUnits the unit is refused.
    CollectErrors();
    Record();
    // Units count from 0, so maxTextureUnits itself is the first index out of range. The call must
    // report an error and reach neither GL nor the cache.
    BindDeviceTexture(m_Table, state, a, GL_TEXTURE_2D, m_Caps.maxTextureUnits, 5);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Errors, std::vector<std::string>{"OpenGL Error: Invalid texture unit!"});

    DeleteDeviceSamplers(m_Table, state);
    EXPECT_EQ(state.samplers[5], 0u);
    m_Table.glDeleteTextures(1, &a);
}

// Deleting a texture must detach it from each unit that holds it, without disturbing other
// textures or the active unit.
TEST_F(GlesTextures, UnbindEverywhereRestoresTheActiveUnit)
{
    GLuint a = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 1, 1, 4, 4, 1);
    GLuint b = CreateGlTexture(m_Table, GL_TEXTURE_3D, 8, 1, 1, 4, 4, 4);
    BindGlTextureOnUnit(m_Table, 0, a, GL_TEXTURE_2D);
    BindGlTextureOnUnit(m_Table, 2, a, GL_TEXTURE_2D);
    // The last bind leaves unit 3 active, which is the unit that has to be restored.
    BindGlTextureOnUnit(m_Table, 3, b, GL_TEXTURE_3D);
    Record();
    DeleteGlTexture(m_Table, a);
    // Units 0 and 2 (33984 and 33986) are cleared; unit 1 never held the texture and gets no call.
    // Unit 3 (33987) is made active again before the delete.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glActiveTexture(33984)", "glBindTexture(3553, 0)",
                                                 "glActiveTexture(33986)", "glBindTexture(3553, 0)",
                                                 "glActiveTexture(33987)", "glDeleteTextures(1, p)"}));
    GLint bound = -1;
    // This query reads the active unit, so getting the 3D texture back proves both that unit 3 is
    // active and that its binding survived.
    m_Table.glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(b));
    uint32_t none = 0;
    Record();
    // Name 0 is GL's "no texture", so deleting it must not issue any call.
    DeleteGlTexture(m_Table, none);
    EXPECT_TRUE(Calls().empty());
    DeleteGlTexture(m_Table, b);
}

TEST_F(GlesTextures, UploadedBytesReadBackThroughAFramebuffer)
{
    uint8_t pixels[4 * 4 * 4];
    for (size_t i = 0; i < sizeof(pixels); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    uint32_t name = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 1, 1, 4, 4, 1);
    UploadGlTextureImage(m_Table, name, GL_TEXTURE_2D, 0, 8, 0, 4, 4, 1, sizeof(pixels), pixels);
    uint8_t half[2 * 2 * 4];
    std::memset(half, 0xAB, sizeof(half));
    UploadGlTextureSubImage(m_Table, name, GL_TEXTURE_2D, 8, 0, 2, 2, 2, 2, sizeof(half), half);
    GLuint fbo = 0;
    m_Table.glGenFramebuffers(1, &fbo);
    m_Table.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // ES has no direct way to read a texture back, so it is attached to a framebuffer and read
    // from there.
    m_Table.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    ASSERT_EQ(m_Table.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t read[sizeof(pixels)] = {};
    m_Table.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, read);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const int i = (y * 4 + x) * 4 + c;
                // The sub-image covers x and y from 2 to 3. Texel (2,2) starts at byte (2 * 4 + 2)
                // * 4 = 40 and must hold 0xAB; texel (1,2) at byte 36 keeps its first upload. Rows
                // come back in upload order, so no flip is needed.
                const uint8_t expected = (x >= 2 && y >= 2) ? 0xAB : pixels[i];
                ASSERT_EQ(read[i], expected) << x << "," << y << "," << c;
            }
    m_Table.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Table.glDeleteFramebuffers(1, &fbo);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    DeleteGlTexture(m_Table, name);
}

TEST_F(GlesTextures, CopiesEveryMipOfEverySlice)
{
    // A precondition: without copy support the helper does nothing, and the comparisons below
    // would fail for the wrong reason.
    ASSERT_NE(m_Caps.copyTextureSupport, 0);
    uint8_t level0[8 * 8 * 4], level1[4 * 4 * 4];
    for (size_t i = 0; i < sizeof(level0); ++i)
        level0[i] = static_cast<uint8_t>(i);
    std::memset(level1, 0x5A, sizeof(level1));
    uint32_t src = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 2, 1, 8, 8, 1);
    uint32_t dst = CreateGlTexture(m_Table, GL_TEXTURE_2D, 8, 2, 1, 8, 8, 1);
    UploadGlTextureImage(m_Table, src, GL_TEXTURE_2D, 0, 8, 0, 8, 8, 1, sizeof(level0), level0);
    UploadGlTextureImage(m_Table, src, GL_TEXTURE_2D, 0, 8, 1, 4, 4, 1, sizeof(level1), level1);
    Record();
    // The last three arguments are height 8, one slice and two mips. The extent halves with each
    // level, so the second call must copy 4 x 4.
    CopyGlTextureImage(m_Table, src, GL_TEXTURE_2D, 8, 0, 0, 0, 0, dst, 0, 0, 0, 0, 8, 8, 1, 2);
    EXPECT_EQ(Only(Calls(), "glCopyImageSubData"),
              (std::vector<std::string>{"glCopyImageSubData(" + Str(src) + ", 3553, 0, 0, 0, 0, " + Str(dst) +
                                            ", 3553, 0, 0, 0, 0, 8, 8, 1)",
                                        "glCopyImageSubData(" + Str(src) + ", 3553, 1, 0, 0, 0, " + Str(dst) +
                                            ", 3553, 1, 0, 0, 0, 4, 4, 1)"}));
    GLuint fbo = 0;
    m_Table.glGenFramebuffers(1, &fbo);
    m_Table.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    for (int level = 0; level < 2; ++level)
    {
        m_Table.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, level);
        const int size = 8 >> level;
        std::vector<uint8_t> read(size * size * 4);
        m_Table.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        // Level 0 holds 256 different bytes and level 1 one constant, so a copy from the wrong
        // level shows up at once.
        EXPECT_EQ(std::memcmp(read.data(), level == 0 ? level0 : level1, read.size()), 0) << level;
    }
    m_Table.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Table.glDeleteFramebuffers(1, &fbo);
    // Nothing without copy support or without slices.
    Record();
    // Zero slices is tried while copying is still supported; after the next line the call would do
    // nothing anyway and prove nothing.
    CopyGlTextureImage(m_Table, src, GL_TEXTURE_2D, 8, 0, 0, 0, 0, dst, 0, 0, 0, 0, 8, 8, 0, 2);
    m_Caps.copyTextureSupport = 0;
    CopyGlTextureImage(m_Table, src, GL_TEXTURE_2D, 8, 0, 0, 0, 0, dst, 0, 0, 0, 0, 8, 8, 1, 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    DeleteGlTexture(m_Table, src);
    DeleteGlTexture(m_Table, dst);
}
