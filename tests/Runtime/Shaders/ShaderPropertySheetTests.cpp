/*
 * Exercises ShaderPropertySheet and DynamicPropertySheet through their public calls. A sheet
 * groups its properties by kind (Float, Vector, Matrix, Texture, Buffer) over one shared value
 * buffer. A property's index can shift when an earlier group grows, while its byte offset into the
 * values stays put, and many checks rest on that difference. Textures also bring derived Vector
 * properties such as "_ST" and "_TexelSize", which their binding refers to by index. The colour
 * space query is global state, so tests that depend on it hold a ColorSpaceScope, and a LogCapture
 * is created before the calls whose messages are counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/LogCapture.h"

namespace
{
// The query is installed as a plain function pointer that carries no context, so the value it
// returns has to live outside any object.
int s_ColorSpace = 0;
int TestColorSpace() { return s_ColorSpace; }

// Makes the sheets see a chosen colour space for the lifetime of the object. The destructor clears
// the query instead of restoring an earlier one, so scopes must follow one another and not nest.
struct ColorSpaceScope
{
    explicit ColorSpaceScope(int space)
    {
        // Set before the query is installed, so the query cannot report the value left by a
        // previous scope.
        s_ColorSpace = space;
        SetShaderColorSpaceQuery(&TestColorSpace);
    }
    ~ColorSpaceScope() { SetShaderColorSpaceQuery(nullptr); }
};

// Builds a name from text. Two calls with the same text must compare equal, since the tests build
// a fresh name for nearly every store, lookup and comparison.
FastPropertyName SheetName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

class FakeTexture : public ShaderTextureQueries
{
public:
    int32_t id = 5;
    int32_t currentId = 6;
    int dimension = kTexDim2D;
    int deviceWidth = 64, deviceHeight = 32, dataWidth = 60, dataHeight = 30;
    bool unusable = false;
    bool bindMS = false;
    int samples = 0;
    int encoding = 0;
    int colorSpace = 0;

    int32_t GetTextureID() const override { return id; }
    int32_t GetCurrentTextureID() const override { return currentId; }
    int GetDeviceWidth() const override { return deviceWidth; }
    int GetDeviceHeight() const override { return deviceHeight; }
    int GetDataWidth() const override { return dataWidth; }
    int GetDataHeight() const override { return dataHeight; }
    int GetDimension() const override { return dimension; }
    bool IsUnusable() const override { return unusable; }
    bool GetBindMultisampled() const override { return bindMS; }
    int GetSampleCount() const override { return samples; }
    // Derived from the device size and never from the data size, so a binding made with the data
    // size still expects 1/64 and 1/32. The device sizes must stay non-zero for this to be finite.
    float GetTexelSizeX() const override { return 1.0f / static_cast<float>(deviceWidth); }
    float GetTexelSizeY() const override { return 1.0f / static_cast<float>(deviceHeight); }
    int GetEncodingMode() const override { return encoding; }
    int GetColorSpaceValue() const override { return colorSpace; }
};

// Compares with EXPECT_FLOAT_EQ, which accepts a difference of up to 4 units in the last place.
// Tests that need bit-exact values add their own EXPECT_EQ.
void ExpectVector(const ShaderVector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// Reads a vector by name exactly as it is stored, without the gamma conversion that GetVector
// applies. It looks the index up on each call because adding properties can move it.
ShaderVector4f VectorOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.FindPropertyOfKind(SheetName(name), kShaderPropVector);
    // ASSERT macros only work in functions returning void, so a missing property is recorded here
    // and the guard below returns a zero vector instead of reading at index -1.
    EXPECT_GE(index, 0) << name;
    ShaderVector4f v{};
    if (index >= 0)
        std::memcpy(&v, sheet.GetFloatValues(index), sizeof(v));
    return v;
}

// Adds Float, Vector, Float so that grouping order and storage order differ: indices follow the
// kind, offsets follow the order of insertion.
TEST(ShaderPropertySheet, GroupsByKindWithAbsoluteOffsets)
{
    ShaderPropertySheet sheet(kMemShader);
    EXPECT_EQ(sheet.FindPropertyOfKind(SheetName("A"), kShaderPropFloat), -1);
    sheet.SetFloat(SheetName("A"), 0, 1.0f);
    sheet.SetVector(SheetName("B"), {1, 2, 3, 4}, 0);
    sheet.SetFloat(SheetName("C"), 0, 3.0f);
    // Entry k is where kind k begins and entry k + 1 is where it ends; the last entry is the
    // total. Two floats and one vector give Float 0 to 2, Vector 2 to 3, and three empty groups at
    // 3.
    const int32_t expectedBounds[] = {0, 2, 3, 3, 3, 3};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(sheet.GetBounds()[k], expectedBounds[k]) << k;
    EXPECT_EQ(sheet.GetName(0), SheetName("A"));
    EXPECT_EQ(sheet.GetName(1), SheetName("C"));
    // B had index 1 until C joined the Float group in front of it. Its offset of 4 did not change.
    EXPECT_EQ(sheet.GetName(2), SheetName("B"));
    EXPECT_EQ(sheet.GetValueOffset(0), 0);
    EXPECT_EQ(sheet.GetValueOffset(2), 4);
    // A takes bytes 0 to 3, B takes 4 to 19, so C starts at 20 and the buffer ends at 24.
    EXPECT_EQ(sheet.GetValueOffset(1), 20);
    EXPECT_EQ(sheet.GetValueBufferSize(), 24u);
    EXPECT_EQ(sheet.GetArraySize(1), 1);
    EXPECT_EQ(sheet.FindFloatValue(SheetName("C")), 20);
    EXPECT_EQ(sheet.FindVectorValue(SheetName("B")), 4);
    // Lookups by kind need the kind to match as well as the name: A exists, but as a Float.
    EXPECT_EQ(sheet.FindVectorValue(SheetName("A")), -1);
    EXPECT_TRUE(sheet.HasProperty(SheetName("B")));
    EXPECT_FALSE(sheet.HasProperty(SheetName("D")));
    EXPECT_FLOAT_EQ(sheet.GetFloat(1), 3.0f);

    // Setting again keeps the slot; flag 2 forces a new one.
    EXPECT_EQ(sheet.SetFloat(SheetName("A"), 0, 7.0f), 0);
    EXPECT_EQ(sheet.GetValueBufferSize(), 24u);
    sheet.SetBuffer(SheetName("Buf"), 42, 0);
    EXPECT_EQ(sheet.GetBufferHandle(sheet.FindPropertyOfKind(SheetName("Buf"), kShaderPropBuffer)), 42);
    // The Find...Value calls return byte offsets, not indices. The buffer handle was appended
    // after the 24 bytes already in use.
    EXPECT_EQ(sheet.FindBufferValue(SheetName("Buf")), 24);

    sheet.Clear(true);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);
    EXPECT_EQ(sheet.GetValueBufferSize(), 0u);
    EXPECT_EQ(sheet.FindPropertyOfKind(SheetName("A"), kShaderPropFloat), -1);
}

// With colour space 1, values flagged as gamma colours are converted on store and converted back
// by the getters, while GetFloatValues shows the stored form. With 0 or -1 nothing is converted.
TEST(ShaderPropertySheet, GammaColoursAreStoredLinear)
{
    {
        ColorSpaceScope linear(1);
        ShaderPropertySheet sheet(kMemShader);
        const int index = sheet.SetFloat(SheetName("_Gloss"), kShaderPropFlagGammaColor, 0.5f);
        // 0.5 lies on the power segment of the sRGB curve: (0.555 / 1.055) ^ 2.4 is about 0.214.
        EXPECT_FLOAT_EQ(*sheet.GetFloatValues(index), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
        EXPECT_NEAR(sheet.GetFloat(index), 0.5f, 1e-6f);
        // The gamma bit stays for later stores without the flag.
        sheet.SetFloat(SheetName("_Gloss"), 0, 0.5f);
        EXPECT_FLOAT_EQ(*sheet.GetFloatValues(index), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));

        // One component for each case: 2 is above 1 and uses the plain 2.2 power (about 4.59), 1
        // stays exactly 1, 0.5 becomes about 0.214, and the fourth component, alpha, is stored
        // unconverted.
        const int colour = sheet.SetVector(SheetName("_Color"), {2, 1, 0.5f, 0.5f}, kShaderPropFlagGammaColor);
        const float* stored = sheet.GetFloatValues(colour);
        EXPECT_FLOAT_EQ(stored[0], std::pow(2.0f, 2.2f));
        EXPECT_EQ(stored[1], 1.0f);
        EXPECT_FLOAT_EQ(stored[2], GammaToLinearSpace(0.5f));
        EXPECT_EQ(stored[3], 0.5f);
        const ShaderVector4f back = sheet.GetVectorByName(SheetName("_Color"));
        EXPECT_NEAR(back.x, 2.0f, 1e-5f);
        EXPECT_NEAR(back.z, 0.5f, 1e-6f);
        EXPECT_EQ(back.w, 0.5f);
        ExpectVector(sheet.GetVectorByName(SheetName("_Missing")), 0, 0, 0, 0);

        // Component stores: a missing property starts from the converted default.
        const int tint = sheet.SetVectorComponent(SheetName("_Tint"), 3, {0.5f, 0.5f, 0.5f, 0.5f}, kShaderPropFlagGammaColor, 0.25f);
        // Created through component 3, the property holds the default's 0.5 as given. Compare
        // "_Other" below, which is created through component 0 and holds the same default as about
        // 0.214.
        EXPECT_FLOAT_EQ(sheet.GetFloatValues(tint)[0], 0.5f);
        EXPECT_EQ(sheet.GetFloatValues(tint)[3], 0.25f);
        // The property exists now, so the zero default plays no part. The flags are 0, yet the
        // value is still converted because the gamma bit was kept from the first store.
        sheet.SetVectorComponent(SheetName("_Tint"), 1, {0, 0, 0, 0}, 0, 0.5f);
        EXPECT_FLOAT_EQ(sheet.GetFloatValues(tint)[1], GammaToLinearSpace(0.5f));
        const int other = sheet.SetVectorComponent(SheetName("_Other"), 0, {0.5f, 0.5f, 0.5f, 1}, kShaderPropFlagGammaColor, 1.0f);
        // GetVector undoes the conversion, so the default reads back as 0.5 although the next
        // check finds the linear value in storage.
        ExpectVector(sheet.GetVector(other), 1.0f, 0.5f, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ(sheet.GetFloatValues(other)[1], GammaToLinearSpace(0.5f));
    }
    for (int space : {0, -1})
    {
        // A fresh scope per pass, entered only after the linear one above has ended with its
        // block.
        ColorSpaceScope gamma(space);
        ShaderPropertySheet sheet(kMemShader);
        const int index = sheet.SetFloat(SheetName("_Gloss"), kShaderPropFlagGammaColor, 0.5f);
        EXPECT_EQ(*sheet.GetFloatValues(index), 0.5f);
        EXPECT_EQ(sheet.GetFloat(index), 0.5f);
    }
}

// Covers each range of the curves: the straight segment near 0 (slope 12.92), the fixed point at
// 1, and the 2.2 power above 1. Negative linear input comes back as 0.
TEST(ShaderPropertySheet, ConversionCurves)
{
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04f), 0.04f / 12.92f);
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(3.0f), std::pow(3.0f, 2.2f));
    EXPECT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.003f), 0.003f * 12.92f);
    EXPECT_NEAR(LinearToGammaSpace(std::pow(3.0f, 2.2f)), 3.0f, 1e-5f);
}

// Two limits apply to arrays: 1023 elements for any array, and the size an array was created with
// for later stores. Going over either one logs a warning and stores the part that fits.
TEST(ShaderPropertySheet, ArrayCapsWarn)
{
    LogCapture log;
    ShaderPropertySheet sheet(kMemShader);
    std::vector<float> values(2000, 1.5f);
    // A count of 0 is refused and creates nothing. It is also silent, as the log holds just one
    // entry after the next store.
    EXPECT_EQ(sheet.SetArray(SheetName("_Big"), kShaderPropFloat, values.data(), 0), -1);
    const int big = sheet.SetArray(SheetName("_Big"), kShaderPropFloat, values.data(), 1500);
    EXPECT_EQ(sheet.GetArraySize(big), 1023);
    EXPECT_EQ(sheet.GetFloatValues(big)[1022], 1.5f);
    EXPECT_EQ(log.Count("Property (_Big) exceeds maximum allowed array size (1500). Cap to (1023)."), 1);
    EXPECT_EQ(log.Size(), 1u);
    // Cut to 1023 first, the request then equals the existing size, so only the maximum-size
    // warning appears and not the previous-size one as well.
    sheet.SetArray(SheetName("_Big"), kShaderPropFloat, values.data(), 2000);
    EXPECT_EQ(log.Count("Property (_Big) exceeds maximum allowed array size (2000). Cap to (1023)."), 1);
    EXPECT_EQ(log.Size(), 2u);

    std::vector<ShaderVector4f> vectors(8, ShaderVector4f{1, 2, 3, 4});
    // Null data is accepted and fills the elements with zeros.
    const int small = sheet.SetArray(SheetName("_Small"), kShaderPropVector, nullptr, 4);
    ExpectVector(sheet.GetVector(small), 0, 0, 0, 0);
    const size_t sizeBefore = sheet.GetValueBufferSize();
    sheet.SetArray(SheetName("_Small"), kShaderPropVector, vectors.data(), 8);
    EXPECT_EQ(log.Count("Property (_Small) exceeds previous array size (8 vs 4). Cap to previous size."), 1);
    EXPECT_EQ(sheet.GetValueBufferSize(), sizeBefore);
    // Float 15 is the w of the fourth vector, the last one that fits, so all four existing
    // elements were overwritten.
    EXPECT_EQ(sheet.GetFloatValues(small)[15], 4.0f);
    // A larger existing array keeps its extra elements.
    sheet.SetArray(SheetName("_Small"), kShaderPropVector, nullptr, 2);
    // Float 4 is the x of the second vector. The null store zeroed the first two vectors and left
    // the third and fourth alone, without a warning.
    EXPECT_EQ(sheet.GetFloatValues(small)[4], 0.0f);
    EXPECT_EQ(sheet.GetFloatValues(small)[15], 4.0f);
    EXPECT_EQ(log.Size(), 3u);
}

// Offsets are kept in 20 bits, so the value buffer may hold at most 1,048,576 bytes. A new
// property that would cross the limit returns -1, logs once and leaves the sheet unchanged.
TEST(ShaderPropertySheet, ValueBufferPast1MiBIsRefusedAndTheSheetStaysUsable)
{
    LogCapture log;
    ShaderPropertySheet sheet(kMemShader);
    // 16 arrays of 1023 matrices fill 1,047,552 bytes.
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = "_Fill" + std::to_string(i);
        ASSERT_GE(sheet.SetArray(SheetName(name.c_str()), kShaderPropMatrix, nullptr, 1023), 0) << i;
    }
    EXPECT_EQ(sheet.GetValueBufferSize(), 1047552u);
    EXPECT_EQ(log.Size(), 0u);
    // 100 vectors need 1600 bytes and only 1024 are left.
    EXPECT_EQ(sheet.SetArray(SheetName("_TooMuch"), kShaderPropVector, nullptr, 100), -1);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
        "Property (_TooMuch) cannot be added: the property sheet's values would exceed 1048576 bytes.");
    EXPECT_FALSE(sheet.HasProperty(SheetName("_TooMuch")));
    // Up to exactly 1 MiB still fits; the last offset keeps its 20 bits.
    const size_t left = 1048576u - sheet.GetValueBufferSize();
    const int last = sheet.SetArray(SheetName("_Last"), kShaderPropFloat, nullptr, static_cast<int>(left / 4));
    ASSERT_GE(last, 0);
    EXPECT_EQ(sheet.GetValueBufferSize(), 1048576u);
    EXPECT_EQ(static_cast<size_t>(sheet.GetValueOffset(last)), 1048576u - left);
    EXPECT_EQ(sheet.SetFloat(SheetName("_OneMore"), 0, 1.0f), -1);
    EXPECT_EQ(log.Size(), 2u);
    // Existing properties still take values.
    EXPECT_GE(sheet.SetFloat(SheetName("_Last"), 0, 2.0f), 0);
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyOfKind(SheetName("_Last"), kShaderPropFloat)), 2.0f);
    // Clearing gives the space back: the name refused above is now accepted.
    sheet.Clear(false);
    EXPECT_GE(sheet.SetFloat(SheetName("_OneMore"), 0, 1.0f), 0);
}

// Follows one texture property through binding, rebinding with the data size, and clearing, then a
// second one whose scale and offset vector has a custom name.
TEST(ShaderPropertySheet, TexturesBindWithCompanions)
{
    ColorSpaceScope gamma(0);
    LogCapture log;
    ShaderPropertySheet sheet(kMemShader);
    // Takes absolute index 0, so that the companion indices below can be told apart from absolute
    // ones.
    sheet.SetFloat(SheetName("_Before"), 0, 1.0f);
    FakeTexture texture;
    const TexturePropertyNames names(SheetName("_MainTex"));
    const int index = sheet.SetTexture(names, &texture);
    ASSERT_GE(index, 0);
    const TextureBinding& binding = sheet.GetTextureBinding(index);
    EXPECT_EQ(binding.textureId, 5);
    EXPECT_EQ(binding.textureDimension, kTexDim2D);
    // SetTexture created this property without a declared dimension, so it accepts any.
    EXPECT_EQ(binding.propertyDimension, kTexDimAny);
    EXPECT_EQ(binding.defaultTextureName, -1);
    // Companion indices count from the start of the Vector group. "_MainTex_ST" has absolute index
    // 1 here, after "_Before", but is recorded as 0.
    EXPECT_EQ(binding.scaleOffsetIndex, 0);
    EXPECT_EQ(binding.texelSizeIndex, 1);
    EXPECT_EQ(binding.hdrIndex, 2);
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), 1, 1, 0, 0);
    // Layout is 1/width, 1/height, width, height.
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1.0f / 64, 1.0f / 32, 64, 32);
    ExpectVector(VectorOf(sheet, "_MainTex_HDR"), 1, 1, 0, 0);
    EXPECT_TRUE(sheet.GetDescriptor(sheet.FindPropertyOfKind(SheetName("_MainTex_ST"), kShaderPropVector)) & kShaderPropDerivedBit);

    // The data-size form binds the current id and the data size.
    sheet.SetTextureWithDataSize(names, &texture);
    EXPECT_EQ(sheet.GetTextureBinding(sheet.FindPropertyOfKind(SheetName("_MainTex"), kShaderPropTexture)).textureId, 6);
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1.0f / 64, 1.0f / 32, 60, 30);

    // An unusable texture clears the binding.
    texture.unusable = true;
    const int cleared = sheet.SetTexture(names, &texture);
    EXPECT_EQ(sheet.GetTextureBinding(cleared).textureId, 0);
    EXPECT_EQ(sheet.GetTextureBinding(cleared).textureDimension, 0);
    // Without a usable texture the texel size falls back to all ones, so no size of the old
    // texture remains.
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1, 1, 1, 1);
    EXPECT_EQ(log.Size(), 0u);

    // Companions with names of their own.
    TexturePropertyNames named(SheetName("_Detail"));
    // Only this companion is renamed. The HDR vector keeps the name made from the property name
    // and "_HDR".
    named.scaleOffset = SheetName("_DetailScale");
    texture.unusable = false;
    texture.encoding = 2;
    sheet.SetTexture(named, &texture);
    ExpectVector(VectorOf(sheet, "_DetailScale"), 1, 1, 0, 0);
    ExpectVector(VectorOf(sheet, "_Detail_HDR"), 5, 1, 0, 1);

    // Removing references clears only the matching ids.
    sheet.RemoveTextureReferences(5);
    EXPECT_EQ(sheet.GetTextureBinding(sheet.FindPropertyOfKind(SheetName("_Detail"), kShaderPropTexture)).textureId, 0);
}

// The decode values depend on both the active colour space and the one the texture reports.
TEST(ShaderPropertySheet, HdrDecodeValuesInLinearSpace)
{
    ColorSpaceScope linear(1);
    ShaderPropertySheet sheet(kMemShader);
    FakeTexture texture;
    texture.encoding = 2;
    texture.colorSpace = 1;
    sheet.SetTexture(TexturePropertyNames(SheetName("_Sky")), &texture);
    // The gamma-space multiplier 5 becomes 5 ^ 2.2, about 34.493, with 2.2 as the exponent.
    ExpectVector(VectorOf(sheet, "_Sky_HDR"), 34.493244f, 2.2f, 0, 1);
    // The active space is still linear, but the texture no longer reports 1, so the unconverted
    // pair 5 and 1 is expected.
    texture.colorSpace = 0;
    sheet.SetTexture(TexturePropertyNames(SheetName("_Sky")), &texture);
    ExpectVector(VectorOf(sheet, "_Sky_HDR"), 5, 1, 0, 1);
}

// A property declared as a cubemap receives a 2D texture. The mismatch is reported, but the
// binding takes the texture's id and keeps the declared dimension.
TEST(ShaderPropertySheet, DimensionMismatchLogsAndStillBinds)
{
    LogCapture log;
    ShaderPropertySheet sheet(kMemShader);
    const TexturePropertyNames cube(SheetName("_Cube"));
    sheet.AddTextureProperty(cube, kTexDimCube, SheetName("blackCube"));
    FakeTexture texture;
    const int index = sheet.SetTexture(cube, &texture);
    EXPECT_EQ(sheet.GetTextureBinding(index).textureId, 5);
    EXPECT_EQ(sheet.GetTextureBinding(index).propertyDimension, kTexDimCube);
    EXPECT_EQ(sheet.GetTextureBinding(index).defaultTextureName, static_cast<int32_t>(0xC000000A));
    EXPECT_EQ(log.Count("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match"), 1);
    EXPECT_EQ(log.Size(), 1u);
    // An empty binding or an "any" property never complains.
    sheet.SetTexture(cube, nullptr);
    sheet.SetTexture(TexturePropertyNames(SheetName("_Any")), &texture);
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_STREQ(TextureDimensionName(7), "Invalid");
    EXPECT_STREQ(TextureDimensionName(5), "texarray");
}

// The other ways to bind a texture differ in which companion vectors they create; an index of -1
// in the binding marks one that is absent.
TEST(ShaderPropertySheet, ByNameDescriptionsIdsAndRawTextures)
{
    ShaderPropertySheet sheet(kMemShader);
    FakeTexture texture;
    const int byName = sheet.SetTextureByName(SheetName("_Block"), &texture);
    // Binding by name alone leaves out scale and offset but still creates the texel size and HDR
    // vectors.
    EXPECT_EQ(sheet.GetTextureBinding(byName).scaleOffsetIndex, -1);
    EXPECT_EQ(sheet.FindPropertyOfKind(SheetName("_Block_ST"), kShaderPropVector), -1);
    ExpectVector(VectorOf(sheet, "_Block_TexelSize"), 1.0f / 64, 1.0f / 32, 64, 32);
    EXPECT_GE(sheet.FindPropertyOfKind(SheetName("_Block_HDR"), kShaderPropVector), 0);

    TextureDescription description;
    description.textureId = 9;
    description.dimension = kTexDim3D;
    // Used as given: a description supplies its own texel size.
    description.texelSize = {0.5f, 0.5f, 2, 2};
    const int described = sheet.SetTextureDescription(TexturePropertyNames(SheetName("_Volume")), &description);
    EXPECT_EQ(sheet.GetTextureBinding(described).textureId, 9);
    EXPECT_EQ(sheet.GetTextureBinding(described).textureDimension, kTexDim3D);
    ExpectVector(VectorOf(sheet, "_Volume_TexelSize"), 0.5f, 0.5f, 2, 2);
    // A null description unbinds the texture and resets the texel size to ones, as an unusable
    // texture does.
    sheet.SetTextureDescription(TexturePropertyNames(SheetName("_Volume")), nullptr);
    EXPECT_EQ(sheet.GetTextureBinding(sheet.FindPropertyOfKind(SheetName("_Volume"), kShaderPropTexture)).textureId, 0);
    ExpectVector(VectorOf(sheet, "_Volume_TexelSize"), 1, 1, 1, 1);

    // Takes bare values: id, dimension and sample count. With no size to derive from, there is no
    // texel size companion.
    const int ids = sheet.SetTextureIds(SheetName("_Ids"), 11, kTexDim2DArray, 4);
    const TextureBinding& idBinding = sheet.GetTextureBinding(ids);
    EXPECT_EQ(idBinding.textureId, 11);
    EXPECT_EQ(idBinding.textureDimension, kTexDim2DArray);
    EXPECT_EQ(idBinding.sampleCount, 4);
    EXPECT_EQ(idBinding.texelSizeIndex, -1);

    const int raw = sheet.SetRawTexture(TexturePropertyNames(SheetName("_Raw")), 12, 128, 64, 1.0f / 128, 1.0f / 64);
    EXPECT_EQ(sheet.GetTextureBinding(raw).textureDimension, kTexDim2D);
    ExpectVector(VectorOf(sheet, "_Raw_TexelSize"), 1.0f / 128, 1.0f / 64, 128, 64);
}

// Scale within a tiny distance of 1 and offset within a tiny distance of 0 are stored as exactly 1
// and 0, but only when the neighbouring component is close as well.
TEST(ShaderPropertySheet, ScaleAndOffsetSnap)
{
    ShaderPropertySheet sheet(kMemShader);
    const TexturePropertyNames names(SheetName("_Tex"));
    sheet.SetTextureScaleOffset(names, 1.0000005f, 1.0000005f, 0.0000005f, -0.0000005f);
    ExpectVector(VectorOf(sheet, "_Tex_ST"), 1, 1, 0, 0);
    // The exact check matters: 1.0000005f is 4 float steps above 1, which EXPECT_FLOAT_EQ inside
    // ExpectVector would still accept as equal.
    EXPECT_EQ(VectorOf(sheet, "_Tex_ST").x, 1.0f);
    EXPECT_EQ(VectorOf(sheet, "_Tex_ST").z, 0.0f);
    sheet.SetTextureScaleOffset(names, 1.0000005f, 2.0f, 0.0000005f, 0.5f);
    // Here the other scale is 2 and the other offset 0.5, so x and z keep their small deviations.
    EXPECT_EQ(VectorOf(sheet, "_Tex_ST").x, 1.0000005f);
    EXPECT_EQ(VectorOf(sheet, "_Tex_ST").z, 0.0000005f);
    sheet.SetTextureScaleOffsetComponent(names, 3, 0.25f);
    ExpectVector(VectorOf(sheet, "_Tex_ST"), 1.0000005f, 2.0f, 0.0000005f, 0.25f);

    // By-name textures create "_ST" on its first store.
    FakeTexture texture;
    sheet.SetTextureByName(SheetName("_Late"), &texture);
    // The missing vector starts from scale 1, 1 and offset 0, 0 before x is replaced, hence 3, 1,
    // 0, 0.
    sheet.SetTextureScaleOffsetComponent(TexturePropertyNames(SheetName("_Late")), 0, 3.0f);
    ExpectVector(VectorOf(sheet, "_Late_ST"), 3, 1, 0, 0);
    sheet.SetTextureWithScaleOffset(TexturePropertyNames(SheetName("_Late")), &texture, 2, 2, 0.5f, 0.5f, false);
    ExpectVector(VectorOf(sheet, "_Late_ST"), 2, 2, 0.5f, 0.5f);
}

// A copied property keeps its descriptor bits, and a copied texture brings its companions along
// with indices that are valid in the destination.
TEST(ShaderPropertySheet, CopiesKeepFlagsAndCompanions)
{
    ColorSpaceScope linear(1);
    ShaderPropertySheet source(kMemShader);
    FakeTexture texture;
    source.SetVector(SheetName("_Colour"), {0.5f, 0.5f, 0.5f, 1}, kShaderPropFlagGammaColor);
    source.SetTexture(TexturePropertyNames(SheetName("_MainTex")), &texture);
    source.SetTextureScaleOffset(TexturePropertyNames(SheetName("_MainTex")), 2, 3, 0, 0);

    ShaderPropertySheet destination(kMemShader);
    // Puts a Float in front of the Vector group, so a companion index used without adding the
    // group's start would hit the wrong property.
    destination.SetFloat(SheetName("_First"), 0, 1);
    const int copied = destination.CopyVectorFrom(source, source.FindPropertyOfKind(SheetName("_Colour"), kShaderPropVector));
    EXPECT_TRUE(destination.GetDescriptor(copied) & kShaderPropGammaBit);
    EXPECT_NEAR(destination.GetVector(copied).x, 0.5f, 1e-6f);

    const int texIndex = destination.CopyTexturePropertyFrom(SheetName("_MainTex"), source);
    ASSERT_GE(texIndex, 0);
    const TextureBinding& binding = destination.GetTextureBinding(texIndex);
    EXPECT_EQ(binding.textureId, 5);
    ASSERT_GE(binding.scaleOffsetIndex, 0);
    ExpectVector(destination.GetVector(destination.GetKindBegin(kShaderPropVector) + binding.scaleOffsetIndex), 2, 3, 0, 0);
    EXPECT_TRUE(destination.GetDescriptor(destination.FindPropertyOfKind(SheetName("_MainTex_ST"), kShaderPropVector)) & kShaderPropDerivedBit);

    // Copying a whole sheet keeps the value buffer byte for byte, so offsets mean the same in
    // both.
    ShaderPropertySheet copy(kMemShader, source);
    EXPECT_EQ(copy.GetPropertyCount(), source.GetPropertyCount());
    EXPECT_EQ(0, std::memcmp(copy.GetValueBuffer(), source.GetValueBuffer(), source.GetValueBufferSize()));
}

// The layout hash ignores values while the full hash includes them. The flat form is six 4-byte
// bounds, one name word and one descriptor word per property, the values, and 8 closing bytes,
// which gives 32 bytes for an empty sheet.
TEST(ShaderPropertySheet, HashesAndTheFlatFormRoundTrip)
{
    ShaderPropertySheet empty(kMemShader);
    empty.ComputeHash();
    EXPECT_EQ(empty.GetHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);
    EXPECT_EQ(empty.GetSerializedSize(), 32u);

    ShaderPropertySheet sheet(kMemShader);
    FakeTexture texture;
    sheet.SetFloat(SheetName("_F"), 0, 1.5f);
    sheet.SetVector(SheetName("_V"), {1, 2, 3, 4}, 0);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    sheet.SetMatrix(SheetName("_M"), matrix, 0);
    sheet.SetTexture(TexturePropertyNames(SheetName("_T")), &texture);
    sheet.SetBuffer(SheetName("_B"), 3, 0);
    sheet.ComputeHash();
    const uint32_t hash = sheet.GetHash();
    const uint32_t layout = sheet.GetLayoutHash();
    EXPECT_NE(hash, 0u);

    // Same layout with another value: same layout hash, other hash.
    ShaderPropertySheet other(kMemShader, sheet);
    other.SetFloat(SheetName("_F"), 0, 2.5f);
    other.ComputeHash();
    EXPECT_EQ(other.GetLayoutHash(), layout);
    EXPECT_NE(other.GetHash(), hash);

    const size_t size = sheet.GetSerializedSize();
    EXPECT_EQ(size, 32u + 8u * static_cast<size_t>(sheet.GetPropertyCount()) + sheet.GetValueBufferSize());
    // Words instead of bytes because an in-place sheet needs aligned memory. The size is rounded
    // up to whole words.
    std::vector<uint32_t> storage((size + 3) / 4);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(storage.data());
    sheet.SerializeTo(bytes);
    {
        ShaderPropertySheet flat(kMemShader);
        ASSERT_TRUE(flat.DeserializeInPlace(bytes, size));
        // The sheet points into the caller's bytes instead of copying them, so the storage must
        // outlive it. The values start after 24 bytes of bounds and 8 bytes per property.
        EXPECT_EQ(flat.GetValueBuffer(), bytes + 24 + 8 * sheet.GetPropertyCount());
        std::vector<uint32_t> again((size + 3) / 4);
        flat.SerializeTo(reinterpret_cast<uint8_t*>(again.data()));
        EXPECT_EQ(0, std::memcmp(again.data(), bytes, size));
        // Checked before ComputeHash runs, which shows that both hashes travel in the flat form.
        // Recomputing afterwards must give the same result.
        EXPECT_EQ(flat.GetHash(), hash);
        EXPECT_EQ(flat.GetLayoutHash(), layout);
        flat.ComputeHash();
        EXPECT_EQ(flat.GetHash(), hash);
        EXPECT_EQ(flat.GetFloat(0), 1.5f);
        // Clearing a borrowed sheet leaves the buffer alone (ASan checks the frees).
        flat.Clear(false);
    }
    // Read after the borrowing sheet was cleared and destroyed: "_F" is still the first value in
    // the caller's buffer.
    EXPECT_EQ(reinterpret_cast<const float*>(bytes + 24 + 8 * sheet.GetPropertyCount())[0], 1.5f);
}

// Each case alters one word of a good flat form or passes a shorter size. The call must return
// false, log once, and leave an empty sheet that still accepts properties.
TEST(ShaderPropertySheet, DeserializeInPlaceRefusesDamagedBytes)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(SheetName("_F"), 0, 1.5f);
    sheet.SetVector(SheetName("_V"), {1, 2, 3, 4}, 0);
    FakeTexture texture;
    sheet.SetTexture(TexturePropertyNames(SheetName("_T")), &texture);
    sheet.ComputeHash();
    const size_t size = sheet.GetSerializedSize();
    // The extra word keeps the last check, which starts one byte into the buffer, inside the
    // allocation.
    std::vector<uint32_t> good((size + 3) / 4 + 1);
    sheet.SerializeTo(reinterpret_cast<uint8_t*>(good.data()));
    const int count = sheet.GetPropertyCount();
    // Word positions in the flat form: bounds are words 0 to 5, then come the names, then the
    // descriptors. With 6 properties (one Float, four Vectors, one Texture) the descriptors start
    // at word 12.
    const size_t descriptorWord = 6 + static_cast<size_t>(count);
    const size_t textureDescriptor = descriptorWord + static_cast<size_t>(sheet.GetKindBegin(kShaderPropTexture));
    // FindProperty gives a byte offset into the values, so the sum is in bytes until the division
    // by 4.
    const size_t textureValueWord = (24 + 8 * static_cast<size_t>(count) + static_cast<size_t>(sheet.FindProperty(SheetName("_T")))) / 4;

    struct Case
    {
        const char* what;
        size_t word;
        uint32_t value;
        size_t size;
    };
    // A descriptor holds the offset in its low 20 bits and the array size above them. For example,
    // (1000 << 20) | 0 claims 1000 floats from offset 0, or 4000 bytes. A zero array size at the
    // very end covers no bytes, so a range check alone would let it through. For the short sizes
    // the word and value are unused.
    const Case cases[] = {
        {"too short for the header", 0, 0, 31},
        {"count larger than the buffer", 5, 100000, size},
        {"negative bound", 1, 0xFFFFFFFFu, size},
        {"bounds out of order", 2, 0, size},
        {"first bound not 0", 0, 1, size},
        {"offset past the values", descriptorWord, 0x00100000u | 0xFFFF0u, size},
        {"array past the values", descriptorWord, (1000u << 20) | 0u, size},
        {"unaligned offset", descriptorWord, (1u << 20) | 2u, size},
        {"zero array size at the end", textureDescriptor, static_cast<uint32_t>(sheet.GetValueBufferSize()), size},
        {"truncated values", 0, 0, size - 12},
        {"companion index out of range", textureValueWord + 6, 50, size},
        {"texture offset past the end", textureDescriptor, (1u << 20) | static_cast<uint32_t>(sheet.GetValueBufferSize() - 4), size},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> damaged = good;
        if (c.size == size)
            damaged[c.word] = c.value;
        ShaderPropertySheet flat(kMemShader);
        // Gives the sheet contents of its own, so the count of 0 below shows that a refused load
        // also drops what was there before.
        flat.SetFloat(SheetName("_Left"), 0, 1.0f);
        EXPECT_FALSE(flat.DeserializeInPlace(reinterpret_cast<uint8_t*>(damaged.data()), c.size));
        EXPECT_EQ(flat.GetPropertyCount(), 0);
        EXPECT_GE(flat.SetFloat(SheetName("_After"), 0, 1.0f), 0);
    }
    EXPECT_EQ(log.Size(), sizeof(cases) / sizeof(cases[0]));
    // Unaligned buffers are refused too.
    ShaderPropertySheet flat(kMemShader);
    EXPECT_FALSE(flat.DeserializeInPlace(reinterpret_cast<uint8_t*>(good.data()) + 1, size));
}

// Pending properties get value space at once but join the grouped tables only in MergePending.
// They are added in mixed kinds here so that the merge has to sort them.
TEST(DynamicPropertySheet, PendingPropertiesMergeIntoTheirGroups)
{
    DynamicPropertySheet sheet(kMemShader);
    FakeTexture texture;
    sheet.SetFloat(SheetName("F0"), 0, 1);
    sheet.SetVector(SheetName("V0"), {1, 1, 1, 1}, 0);
    sheet.SetTexture(TexturePropertyNames(SheetName("T0")), &texture);
    sheet.SetBuffer(SheetName("B0"), 7, 0);
    const int texST = sheet.GetTextureBinding(sheet.FindPropertyOfKind(SheetName("T0"), kShaderPropTexture)).scaleOffsetIndex;
    EXPECT_FALSE(sheet.HasPendingProperties());

    // AddPendingProperty returns the byte offset of the new value, which stays valid through the
    // merge, as the offset checks on V1 and M1 below confirm.
    const int m1 = sheet.AddPendingProperty(SheetName("M1"), kShaderPropMatrix, 1);
    const int f1 = sheet.AddPendingProperty(SheetName("F1"), kShaderPropFloat, 1);
    const int v1 = sheet.AddPendingProperty(SheetName("V1"), kShaderPropVector, 2);
    const int f2 = sheet.AddPendingProperty(SheetName("F2"), kShaderPropFloat, 1);
    ASSERT_GE(m1, 0);
    *static_cast<float*>(sheet.GetPendingValuePtr(f1)) = 11.0f;
    *static_cast<float*>(sheet.GetPendingValuePtr(f2)) = 12.0f;
    EXPECT_TRUE(sheet.HasPendingProperties());
    // FindPending returns the position in the pending list, not an offset: V1 was added third.
    EXPECT_EQ(sheet.FindPending(SheetName("V1"), kShaderPropVector), 2);
    EXPECT_EQ(sheet.FindPending(SheetName("V1"), kShaderPropFloat), -1);
    // Textures cannot be added as pending properties.
    EXPECT_EQ(sheet.AddPendingProperty(SheetName("T1"), kShaderPropTexture, 1), -1);

    sheet.MergePending();
    EXPECT_FALSE(sheet.HasPendingProperties());
    const int32_t expectedBounds[] = {0, 3, 8, 9, 10, 11};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(sheet.GetBounds()[k], expectedBounds[k]) << k;
    // Within a group the existing properties come first and the pending ones follow in the order
    // they were added, so V1 comes after the three companions of T0.
    const char* order[] = {"F0", "F1", "F2", "V0", "T0_ST", "T0_TexelSize", "T0_HDR", "V1", "M1", "T0", "B0"};
    ASSERT_EQ(sheet.GetPropertyCount(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(sheet.GetName(i), SheetName(order[i])) << i;
    EXPECT_EQ(sheet.GetArraySize(7), 2);
    EXPECT_EQ(sheet.GetValueOffset(7), v1);
    EXPECT_EQ(sheet.GetValueOffset(8), m1);
    EXPECT_EQ(sheet.GetFloat(1), 11.0f);
    EXPECT_EQ(sheet.GetFloat(2), 12.0f);
    EXPECT_EQ(sheet.GetBufferHandle(10), 7);
    // Companion indices count from the Vector group, so they survive the merge.
    const TextureBinding& binding = sheet.GetTextureBinding(9);
    // T0 moved from index 5 to 9, but V1 was appended behind the existing vectors, so T0_ST keeps
    // its place within the group.
    EXPECT_EQ(binding.scaleOffsetIndex, texST);
    EXPECT_EQ(sheet.GetName(sheet.GetKindBegin(kShaderPropVector) + binding.scaleOffsetIndex), SheetName("T0_ST"));
}
// HasDynamicEntries is called through a base reference because code holding a ShaderPropertySheet
// must still get the dynamic sheet's answer.
TEST(DynamicPropertySheet, OnlyTheDynamicSheetReportsDynamicEntries)
{
    ShaderPropertySheet plain(kMemShader);
    plain.SetFloat(SheetName("_Plain"), 0, 1.0f);
    DynamicPropertySheet dynamic;
    const ShaderPropertySheet& asBase = dynamic;
    EXPECT_FALSE(static_cast<const ShaderPropertySheet&>(plain).HasDynamicEntries());
    EXPECT_FALSE(asBase.HasDynamicEntries());
    ASSERT_GE(dynamic.AddPendingProperty(SheetName("_PerDraw"), kShaderPropVector, 1), 0);
    EXPECT_TRUE(asBase.HasDynamicEntries());
    dynamic.ClearAll();
    EXPECT_FALSE(asBase.HasDynamicEntries());
    EXPECT_EQ(dynamic.GetPropertyCount(), 0);
}

// A dynamic sheet can keep its pending list in memory lent by the caller. It must not free that
// memory, and it switches to memory of its own once the list no longer fits.
TEST(DynamicPropertySheet, BorrowedEntryStorageOutlivesTheSheet)
{
    // Declared outside the inner block so that it is still alive when the entries are read after
    // the sheet is gone.
    std::vector<DynamicPropertySheet::PendingEntry> storage(4);
    {
        DynamicPropertySheet sheet;
        sheet.UseEntryStorage(storage.data(), storage.size());
        ASSERT_GE(sheet.AddPendingProperty(SheetName("_A"), kShaderPropFloat, 1), 0);
        ASSERT_GE(sheet.AddPendingProperty(SheetName("_B"), kShaderPropMatrix, 1), 0);
        EXPECT_FALSE(sheet.OwnsEntryStorage());
        EXPECT_EQ(sheet.GetPendingCount(), 2u);
    }
    // The entries went into the caller's memory, which is still the caller's
    // to read (a free by the sheet would show here under the sanitizers).
    EXPECT_EQ(storage[0].name, SheetName("_A").index);
    EXPECT_EQ(storage[1].kind, kShaderPropMatrix);

    // Outgrowing the borrowed memory moves the entries into owned memory.
    DynamicPropertySheet grown;
    // Room for one entry only, so adding "_D" forces the move. Finding it at position 1 shows that
    // "_C" kept its place in front.
    grown.UseEntryStorage(storage.data(), 1);
    grown.AddPendingProperty(SheetName("_C"), kShaderPropFloat, 1);
    grown.AddPendingProperty(SheetName("_D"), kShaderPropFloat, 1);
    EXPECT_TRUE(grown.OwnsEntryStorage());
    EXPECT_EQ(grown.FindPending(SheetName("_D"), kShaderPropFloat), 1);
}
} // namespace
