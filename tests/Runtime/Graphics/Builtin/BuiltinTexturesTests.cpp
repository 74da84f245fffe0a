// The built-in textures on the null device: each one's bytes against its
// formula computed here, its settings, the default entries and the built-in
// property bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

using namespace texturetest;
// The initialiser runs before main, so the environment is registered before the first test starts.
// googletest owns the object from then on, so it must not be deleted here.
const testing::Environment* const s_BuiltinEnvironment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

namespace
{
// Make asserts that each of these exists, whatever the device capabilities are set to.
const char* const kBuiltinNames[] = {"ZeruzNormalMap", "ZeruzWhite", "ZeruzBlack", "ZeruzRandomRotation", "ZeruzRed", "ZeruzGrey",
                                     "ZeruzLinearGrey", "ZeruzGrayscaleRamp", "ZeruzHalo", "ZeruzAttenuation", "ZeruzDefault2D",
                                     "ZeruzDitherMask2D", "ZeruzNHxRoughness"};

// Make accepts a missing entry here, because the volume and array textures are not created on a
// device without support for them.
const char* const kOtherBuiltinNames[] = {"ZeruzBlackCube", "ZeruzDefaultCube", "ZeruzDefault3D", "ZeruzDefault2DArray",
                                          "ZeruzDefaultCubeArray", "ZeruzDitherMask3D"};

// Tests change the graphics capabilities, call Make, then look textures up by name. Whatever Make
// finds is appended to m_Objects, so a test that calls it several times gathers the textures of
// each round.
class BuiltinTextures : public TextureTest
{
protected:
    // Resetting first is what makes a repeated call build new textures, since initialising twice
    // in a row keeps the existing ones. A failed ASSERT_NE leaves only this function, and the
    // calling test carries on.
    void Make()
    {
        ResetBuiltinTextureGlobals();
        InitializeBuiltinTextures();
        for (const char* name : kBuiltinNames)
        {
            Texture2D* t = FindBuiltinTexture2D(name);
            ASSERT_NE(nullptr, t) << name;
            m_Objects.push_back(t);
        }
        for (const char* name : kOtherBuiltinNames)
            if (Texture* t = FindBuiltinTexture(name))
                m_Objects.push_back(t);
    }
    void TearDown() override
    {
        // The globals are cleared while the textures are still there, before the base class does
        // its own teardown.
        ResetBuiltinTextureGlobals();
        TextureTest::TearDown();
    }
    // The lookup result is dereferenced unchecked, so the name must be one that Make has found.
    // The pointer goes into the texture's own data, so fetch it again after another Make.
    static const uint8_t* Bytes(const char* name) { return FindBuiltinTexture2D(name)->GetTextureData()->GetData(); }
    // Reads one 16-bit texel. The index counts texels, not bytes, and memcpy avoids any alignment
    // requirement on the byte pointer.
    static uint16_t Word(const char* name, int index)
    {
        uint16_t v;
        std::memcpy(&v, Bytes(name) + 2 * index, 2);
        return v;
    }
};
} // namespace

TEST_F(BuiltinTextures, SolidTexturesSettingsAndColourSpaces)
{
    Make();
    struct Case
    {
        const char* name;
        int width, height, format, colorSpace, mips;
        // The bytes in memory order, which a correct texture repeats in every pixel.
        uint8_t rgba[4];
    } cases[] = {
        {"ZeruzNormalMap", 4, 4, kTexFormatRGBA32, 0, 1, {127, 127, 255, 255}},
        {"ZeruzWhite", 4, 4, kTexFormatRGBA32, 1, 1, {255, 255, 255, 255}},
        {"ZeruzBlack", 4, 4, kTexFormatRGBA32, 1, 1, {0, 0, 0, 0}},
        {"ZeruzRed", 4, 4, kTexFormatRGBA32, 1, 3, {255, 0, 0, 0}},
        {"ZeruzGrey", 4, 4, kTexFormatRGBA32, 1, 1, {127, 127, 127, 127}},
        {"ZeruzLinearGrey", 4, 4, kTexFormatRGBA32, 0, 1, {127, 127, 127, 127}},
        {"ZeruzDefault2D", 16, 16, kTexFormatRGBA32, 1, 1, {128, 128, 128, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* t = FindBuiltinTexture2D(c.name);
        EXPECT_EQ(c.width, t->GetDataWidth());
        EXPECT_EQ(c.height, t->GetDataHeight());
        EXPECT_EQ(c.format, t->GetStoredTextureFormat());
        EXPECT_EQ(c.colorSpace, t->GetColorSpace());
        EXPECT_EQ(c.mips, t->GetMipmapCount());
        EXPECT_EQ(125u, t->GetHideFlags());
        EXPECT_EQ(0, t->GetSettings().m_Aniso);
        EXPECT_TRUE(t->IsUploadedToDevice());
        const uint8_t* p = Bytes(c.name);
        // Only the largest mip level is compared: 4 * 4 pixels for ZeruzRed, although it has 3
        // levels (4, 2 and 1 pixels wide).
        for (int i = 0; i < c.width * c.height; ++i)
            ASSERT_EQ(0, std::memcmp(p + 4 * i, c.rgba, 4)) << "pixel " << i;
    }
    // The flat normal unpacks to (0, 0, 1).
    const uint8_t* n = Bytes("ZeruzNormalMap");
    // A byte cannot hold exactly one half: 127 / 255 * 2 - 1 is about -0.0039, hence the tolerance
    // of 0.005.
    EXPECT_NEAR(0.0f, n[0] / 255.0f * 2.0f - 1.0f, 0.005f);
    EXPECT_NEAR(1.0f, n[2] / 255.0f * 2.0f - 1.0f, 0.005f);
    for (const char* clamped : {"ZeruzGrayscaleRamp", "ZeruzHalo", "ZeruzAttenuation", "ZeruzNHxRoughness"})
        EXPECT_EQ(1, FindBuiltinTexture2D(clamped)->GetSettings().m_WrapV) << clamped;
    EXPECT_EQ(0, FindBuiltinTexture2D("ZeruzDitherMask2D")->GetSettings().m_FilterMode);
    // A second start-up makes nothing new.
    Texture2D* white = GetWhiteTexture();
    // Called without the reset that Make does, so the textures of the first start-up must survive.
    InitializeBuiltinTextures();
    EXPECT_EQ(white, GetWhiteTexture());
}

TEST_F(BuiltinTextures, PatternsFollowTheirFormulas)
{
    Make();
    // Ramp: pixel x = (x, x, x, x) on both rows.
    const uint8_t* ramp = Bytes("ZeruzGrayscaleRamp");
    // 512 pixels are two rows of 256, so i = 300 is column 44 of the second row. One channel, the
    // third byte, stands for all four.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(uint8_t(i % 256), ramp[4 * i + 2]);

    // Random rotation: the first pixel comes from the first generator step.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    const uint8_t* rot = Bytes("ZeruzRandomRotation");
    // The generator state carries over from pixel to pixel, so the pixels have to be computed in
    // storage order.
    for (int i = 0; i < 256; ++i)
    {
        // One xorshift step. It uses the oldest word before the shifts below overwrite it, and z
        // must take the old w before w is replaced.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // The low 23 bits times 2^-23 give a fraction from 0 up to but not including 1, which is
        // scaled to a full turn in radians.
        const float a = float(w & 0x7FFFFFu) * 1.1920929e-7f * 6.2831855f;
        // The pixel is a 2x2 rotation matrix (cos, -sin, sin, cos) moved from -1..1 into 0..1. An
        // angle of 0 gives the bytes 255, 128, 128, 255.
        const float c = std::cos(a) * 0.5f + 0.5f, s = std::sin(a) * 0.5f;
        const uint8_t expected[4] = {uint8_t(c * 255.0f + 0.5f), uint8_t((0.5f - s) * 255.0f + 0.5f), uint8_t((0.5f + s) * 255.0f + 0.5f),
                                     uint8_t(c * 255.0f + 0.5f)};
        // One step of slack allows for sine and cosine results that round to the neighbouring
        // byte.
        for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(expected[k], rot[4 * i + k], 1) << "pixel " << i << " channel " << k;
    }

    // Halo: full near the centre, empty at the corner.
    const uint8_t* halo = Bytes("ZeruzHalo");
    EXPECT_EQ(FindBuiltinTexture2D("ZeruzHalo")->GetStoredTextureFormat(), int(kTexFormatAlpha8));
    // Offset of the centre of texel 32 from the middle of a 64-texel row, in half widths: 0.5 / 32
    // = 0.015625.
    const float u = 0.5f / 32.0f;
    // The value is 1 minus the squared distance, here the same offset on both axes: 1 - 0.00049,
    // which rounds to 255. At the corners the squared distance is about 1.94, so the result has to
    // be clamped to 0.
    EXPECT_EQ(uint8_t((1.0f - 2 * u * u) * 255.0f + 0.5f), halo[32 * 64 + 32]);
    EXPECT_EQ(0, halo[0]);
    EXPECT_EQ(0, halo[63 * 64 + 63]);

    // Dither tiles: 0 empty, 15 full, tile 3 marks pattern values below 3.
    const uint8_t* dither = Bytes("ZeruzDitherMask2D");
    const int pattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    // A tile is 16 consecutive bytes, so tile k starts at byte 16 * k.
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ(0, dither[j]);
        EXPECT_EQ(255, dither[15 * 16 + j]);
        EXPECT_EQ(pattern[j] < 3 ? 255 : 0, dither[3 * 16 + j]) << j;
        // Tile 12 is the complement of tile 3: three pixels (0, 8 and 10) are lit there, and the
        // other thirteen here.
        EXPECT_EQ(pattern[j] >= 3 ? 255 : 0, dither[12 * 16 + j]) << j;
    }
}

TEST_F(BuiltinTextures, AttenuationAndSpecularLookupFormatsAndTexels)
{
    // The null device samples every format: 16-bit R for both.
    Make();
    EXPECT_EQ(int(kTexFormatR16), FindBuiltinTexture2D("ZeruzAttenuation")->GetStoredTextureFormat());
    EXPECT_EQ(65535, Word("ZeruzAttenuation", 0));
    // The falloff formula alone would still give about 7 at t = 1023 / 1024, so this holds only if
    // the last texel is forced to zero.
    EXPECT_EQ(0, Word("ZeruzAttenuation", 1023));
    const float t = 800.0f / 1024.0f;
    // Inverse falloff times a linear fade from 1 at t = 0.64 to 0 at t = 1. The fade term applies
    // only beyond 0.64, which is why texel 800 (t = 0.78125, result about 0.0296) is sampled.
    const float a = 1.0f / (1.0f + 25.0f * t) * (1.0f - (t - 0.64000005f) / 0.35999995f);
    EXPECT_EQ(uint16_t(a * 65535.0f + 0.5f), Word("ZeruzAttenuation", 800));

    // Expected value of texel (x, y) in the 256 x 64 table, as a fraction of full scale. Dividing
    // y by 63.5 keeps r below 1 in the last row.
    auto lut = [](int x, int y) {
        const float base = std::pow(x / 255.0f, 0.25f);
        const float r = y / 63.5f;
        // The scale and offset keep the logarithm's argument between 0.03 and 0.998, so it is
        // never zero or infinite. Squaring removes its negative sign.
        const float n = std::pow(10.0f / std::log2((1.0f - r) * 0.968f + 0.03f), 2.0f) * 0.25f;
        float v = std::fmin(std::fmax(std::pow(base, n) * ((n + 2.0f) / 6.2831855f) / 445.72195f, 0.0f), 1.0f);
        // The standard linear-to-sRGB curve, applied after the clamp to 0..1.
        v = v <= 0.0031308f ? v * 12.92f : (v < 1.0f ? 1.055f * std::pow(v, 0.41666667f) - 0.055f : 1.0f);
        // Only the last column fades out towards r = 0, and after the sRGB step: row 3 (r = 0.047)
        // is scaled by about 0.94, row 4 (r = 0.063) is untouched.
        if (x == 255 && r <= 0.05f)
            v *= r / 0.05f;
        return v;
    };
    EXPECT_EQ(int(kTexFormatR16), FindBuiltinTexture2D("ZeruzNHxRoughness")->GetStoredTextureFormat());
    // The corners, a few inner texels, and rows 3 and 4 of the last column, which lie on either
    // side of the fade limit.
    const int samples[][2] = {{0, 0}, {255, 0}, {255, 3}, {255, 4}, {128, 32}, {200, 10}, {64, 63}, {255, 63}};
    // The expected value keeps its fraction while the stored one is truncated, which alone can
    // differ by almost 1. The rest of the tolerance covers floating-point error.
    for (const auto& s : samples)
        EXPECT_NEAR(lut(s[0], s[1]) * 65535.0f + 0.5f, float(Word("ZeruzNHxRoughness", s[1] * 256 + s[0])), 2.0f)
            << s[0] << "," << s[1];

    // Without 16-bit R: one byte per texel.
    GetGraphicsCaps().formatUsage[GetGraphicsFormat(kTexFormatR16, kTexColorSpaceLinear)] = 0;
    // The format is chosen at creation, so a changed capability shows only after the textures are
    // made again.
    Make();
    EXPECT_EQ(int(kTexFormatR8), FindBuiltinTexture2D("ZeruzAttenuation")->GetStoredTextureFormat());
    EXPECT_EQ(255, Bytes("ZeruzAttenuation")[0]);
    EXPECT_EQ(0, Bytes("ZeruzAttenuation")[1023]);
    EXPECT_EQ(int(kTexFormatR8), FindBuiltinTexture2D("ZeruzNHxRoughness")->GetStoredTextureFormat());
    EXPECT_NEAR(lut(128, 32) * 255.0f + 0.5f, float(Bytes("ZeruzNHxRoughness")[32 * 256 + 128]), 1.0f);

    // A named format the ramp cannot be stored in falls back to Alpha8.
    LogCapture capture;
    GetGraphicsCaps().attenuationTextureFormat = kTexFormatRGB24;
    Make();
    EXPECT_EQ(int(kTexFormatAlpha8), FindBuiltinTexture2D("ZeruzAttenuation")->GetStoredTextureFormat());
    EXPECT_EQ("TextureFormat 3 is not supported as attenuation texture, falling back to Alpha8", LogLast());
    // 16-bit R is still switched off here, so the half-float format is used because it is named.
    // 0x3C00 is 1.0 as a half float.
    GetGraphicsCaps().attenuationTextureFormat = kTexFormatRHalf;
    Make();
    EXPECT_EQ(uint16_t(0x3C00), Word("ZeruzAttenuation", 0));
}

TEST_F(BuiltinTextures, DefaultsAndBuiltinPropertyBindings)
{
    Make();
    const TextureID default2D = FindBuiltinTexture2D("ZeruzDefault2D")->GetTextureIDValue();
    EXPECT_EQ(0u, GetDefaultTextureID(0).m_ID);
    EXPECT_EQ(default2D, GetDefaultTextureID(1));
    EXPECT_EQ(default2D, GetDefaultTextureID(2));
    EXPECT_EQ(0, GetDefaultTexEnv(1, false).textureId);  // made before the dimension-1 default is set
    EXPECT_EQ(int32_t(default2D.m_ID), GetDefaultTexEnv(2, false).textureId);
    // With the second argument true, even dimension 0 yields the 2D default.
    EXPECT_EQ(int32_t(default2D.m_ID), GetDefaultTexEnv(0, true).textureId);
    EXPECT_EQ(GetBlackTexture()->GetTextureIDValue(), GetBlackTextureID());

    const BuiltinValueStore& store = GetBuiltinValueStore();
    // Slots 10, 18 and 22 are left out because they hold cube and volume textures, while the loop
    // expects dimension 2. The test of the cube, volume and array defaults covers them.
    const struct
    {
        int index;
        const char* texture;
    } bound[] = {{0, "ZeruzWhite"},          {1, "ZeruzBlack"},         {2, "ZeruzRed"},          {3, "ZeruzGrey"},
                 {4, "ZeruzGrey"},           {5, "ZeruzLinearGrey"},    {6, "ZeruzLinearGrey"},   {7, "ZeruzGrayscaleRamp"},
                 {8, "ZeruzGrayscaleRamp"},  {9, "ZeruzNormalMap"},     {11, "ZeruzBlack"},       {12, "ZeruzBlack"},
                 {13, "ZeruzBlack"},         {14, "ZeruzWhite"},        {15, "ZeruzBlack"},       {16, "ZeruzBlack"},
                 {17, "ZeruzBlack"},         {19, "ZeruzDitherMask2D"}, {20, "ZeruzRandomRotation"}, {21, "ZeruzNHxRoughness"}};
    for (const auto& b : bound)
    {
        EXPECT_EQ(int32_t(FindBuiltinTexture2D(b.texture)->GetTextureIDValue().m_ID), store.GetTexture(b.index).textureId) << b.index;
        EXPECT_EQ(2, store.GetTexture(b.index).textureDimension) << b.index;
    }
    EXPECT_EQ(0, store.GetTexture(23).textureId);
    // TearDown resets once more, so a reset has to work on globals that are already cleared.
    ResetBuiltinTextureGlobals();
    EXPECT_EQ(0u, GetDefaultTextureID(2).m_ID);
    EXPECT_EQ(0, GetDefaultTexEnv(2, false).textureId);
}

TEST_F(BuiltinTextures, CubeVolumeAndArrayDefaultsFollowDeviceSupport)
{
    // Each round sets the capabilities before Make. The round without support ends at the
    // continue, so its textures stay in m_Objects until the second round destroys both sets.
    for (const bool supported : {false, true})
    {
        SCOPED_TRACE(supported);
        GetGraphicsCaps().has3DTextures = GetGraphicsCaps().has3DAndArrayTextures = GetGraphicsCaps().hasCubeArrayTextures = supported;
        GetGraphicsCaps().maxTextureArraySlices = 16;
        Make();
        auto* black = static_cast<Cubemap*>(FindBuiltinTexture("ZeruzBlackCube"));
        auto* grey = static_cast<Cubemap*>(FindBuiltinTexture("ZeruzDefaultCube"));
        ASSERT_NE(black, nullptr);
        ASSERT_NE(grey, nullptr);
        EXPECT_EQ(GetBlackCubeTexture(), black);
        EXPECT_EQ(GetBlackCubeTextureID(), black->GetTextureIDValue());
        // A face is a single 4-byte texel, so face k starts at byte 4 * k. The grey pattern has
        // four equal bytes and reads the same in either byte order.
        for (int face = 0; face < 6; ++face)
        {
            uint32_t blackTexel, greyTexel;
            std::memcpy(&blackTexel, black->GetTextureData()->GetData() + face * 4, 4);
            std::memcpy(&greyTexel, grey->GetTextureData()->GetData() + face * 4, 4);
            EXPECT_EQ(blackTexel, 0u);
            EXPECT_EQ(greyTexel, 0x80808080u);
        }
        EXPECT_EQ(grey->GetSettings().m_WrapU, 1);
        EXPECT_EQ(grey->GetColorSpace(), 1);
        EXPECT_EQ(GetDefaultTextureID(4), grey->GetTextureIDValue());
        const BuiltinValueStore& store = GetBuiltinValueStore();
        for (const int index : {10, 22})
        {
            EXPECT_EQ(int32_t(black->GetTextureIDValue().m_ID), store.GetTexture(index).textureId);
            EXPECT_EQ(4, store.GetTexture(index).textureDimension);
        }

        // A static_cast of a null pointer stays null, so the casts can come before the support
        // check. They do not verify the type, so each name must match its class.
        auto* volume = static_cast<Texture3D*>(FindBuiltinTexture("ZeruzDefault3D"));
        auto* array = static_cast<Texture2DArray*>(FindBuiltinTexture("ZeruzDefault2DArray"));
        auto* dither = static_cast<Texture3D*>(FindBuiltinTexture("ZeruzDitherMask3D"));
        if (!supported)
        {
            EXPECT_EQ(volume, nullptr);
            EXPECT_EQ(array, nullptr);
            EXPECT_EQ(dither, nullptr);
            EXPECT_EQ(0u, GetDefaultTextureID(3).m_ID);
            EXPECT_EQ(0u, GetDefaultTextureID(6).m_ID);
            EXPECT_EQ(FindBuiltinTexture("ZeruzDefaultCubeArray"), nullptr);
            EXPECT_EQ(0, store.GetTexture(18).textureId);
            continue;
        }
        ASSERT_NE(volume, nullptr);
        ASSERT_NE(array, nullptr);
        ASSERT_NE(dither, nullptr);
        EXPECT_EQ(GetDefaultTextureID(3), volume->GetTextureIDValue());
        EXPECT_EQ(GetDefaultTextureID(5), array->GetTextureIDValue());
        auto* cubeArray = static_cast<CubemapArray*>(FindBuiltinTexture("ZeruzDefaultCubeArray"));
        ASSERT_NE(cubeArray, nullptr);
        EXPECT_EQ(GetDefaultTextureID(6), cubeArray->GetTextureIDValue());
        // Six faces of one 4-byte texel. Byte 23 below is therefore the last byte of the last
        // face.
        EXPECT_EQ(cubeArray->GetDataSize(), 24u);
        EXPECT_EQ(cubeArray->GetPixelData()[23], 128);
        EXPECT_EQ(volume->GetPixelData()[3], 128);
        EXPECT_EQ(array->GetPixelData()[0], 128);
        // One dither tile per layer: the same bytes as the 2D mask.
        ASSERT_EQ(dither->GetDataDepth(), 16);
        // 16 layers of 16 bytes each, so layer k must equal tile k of the 2D mask.
        EXPECT_EQ(std::memcmp(dither->GetPixelData(), Bytes("ZeruzDitherMask2D"), 256), 0);
        EXPECT_EQ(dither->GetSettings().m_FilterMode, 0);
        EXPECT_EQ(int32_t(dither->GetTextureIDValue().m_ID), store.GetTexture(18).textureId);
        EXPECT_EQ(3, store.GetTexture(18).textureDimension);
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        // Leaves no pointers to the destroyed textures behind for TearDown.
        m_Objects.clear();
    }
}
