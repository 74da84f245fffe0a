// Textures through the managed API over the real engine textures and their
// bindings, with the scripting domain up on the null device.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GraphicsFormatUtility.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/LayeredTextures.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
// The texture classes are known before the domain comes up, so the engine
// makes their wrappers of the matching managed classes.
void TextureApiRegisterClasses(void*)
{
    // One call for each native texture kind the tests construct, render textures included.
    RegisterTexture2DClass();
    RegisterCubemapClass();
    RegisterTexture3DClass();
    RegisterTexture2DArrayClass();
    RegisterCubemapArrayClass();
    RegisterRenderTextureClass();
}
ZERUZ_STATIC_INITIALIZER(s_TextureApiClasses, &TextureApiRegisterClasses, nullptr, 100, nullptr);

namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// Runs each test on a null device with generous caps. GetGraphicsCaps hands out one shared object,
// so a test may change it freely only because TearDown puts the saved copy back.
class TextureApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // A copy by value, taken before the first change below.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.has3DTextures = caps.has3DAndArrayTextures = caps.hasCubeArrayTextures = true;
        caps.maxTextureSize = caps.maxCubeMapSize = 4096;
        caps.maxTextureArraySlices = 64;
        // Every usage bit of every format is set, so format queries succeed by default. A test
        // makes one format unsupported by clearing its entry.
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        // Native textures are destroyed while the device is still installed. A null m_CachedPtr
        // marks a wrapper with no native object, either refused at construction or already
        // destroyed, and is skipped.
        for (Z::Object* made : m_Made)
            if (made->m_CachedPtr != nullptr)
                Z::Object::DestroyImmediate(made);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // Returns its argument so that it can wrap a construction in place. If the constructor raises,
    // nothing is recorded, because the argument never reaches this call.
    template<class T>
    T* Keep(T* made)
    {
        m_Made.push_back(made);
        return made;
    }
    // Unwraps the managed texture to the engine class of the same name, hence the leading colons.
    // The cast is unchecked: the wrapper must really hold a 2D texture, and a null pointer stays
    // null.
    static ::Texture2D* Native(Z::Texture2D* t) { return static_cast<::Texture2D*>(t->m_CachedPtr); }
    static ::Texture* NativeTexture(Z::Texture* t) { return static_cast<::Texture*>(t->m_CachedPtr); }

    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Z::Object*> m_Made;
};

TEST_F(TextureApi, ConstructorsPassFormatFlagsAndColourSpace)
{
    // Width and height alone imply format 4, a mip chain and sRGB.
    Z::Texture2D* two = Keep(rt::New<Z::Texture2D>(4, 4));
    ASSERT_NE(Native(two), nullptr);
    EXPECT_EQ(Native(two)->GetStoredTextureFormat(), 4);
    // The mask 0x41 looks at bits 0 and 6 only. Bit 0 follows the mip chain argument: set here,
    // clear for the texture built with false below.
    EXPECT_EQ(Native(two)->GetInitFlags() & 0x41u, 1u);
    EXPECT_EQ(Native(two)->GetColorSpace(), 1) << "sRGB graphics format";
    EXPECT_EQ(two->get_format(), 4);
    EXPECT_EQ(two->get_width(), 4);
    EXPECT_EQ(two->get_height(), 4);

    // The fourth argument turns the mip chain off and the fifth asks for linear data, so both the
    // flag and the colour space flip compared with the texture above.
    Z::Texture2D* linear = Keep(rt::New<Z::Texture2D>(8, 2, 4, false, true));
    ASSERT_NE(Native(linear), nullptr);
    EXPECT_EQ(Native(linear)->GetInitFlags() & 0x41u, 0u);
    EXPECT_EQ(Native(linear)->GetColorSpace(), 0) << "linear graphics format";

    Z::Texture2D* four = Keep(rt::New<Z::Texture2D>(2, 2, 5, true));
    ASSERT_NE(Native(four), nullptr);
    EXPECT_EQ(Native(four)->GetStoredTextureFormat(), 5);
    EXPECT_EQ(Native(four)->GetColorSpace(), 1);
}

TEST_F(TextureApi, UnsupportedFormatsWarnForCompressedAndRefuseOthers)
{
    // DXT1 is switched off in its linear and its sRGB variant, so the outcome does not depend on
    // which colour space the constructor picks.
    const GraphicsFormat dxt1 = GetGraphicsFormatForColorSpace(kTexFormatDXT1, kTexColorSpaceLinear, 0);
    const GraphicsFormat dxt1s = GetGraphicsFormatForColorSpace(kTexFormatDXT1, kTexColorSpaceSRGB, 1);
    const GraphicsFormat floats = GetGraphicsFormatForColorSpace(kTexFormatRGBAFloat, kTexColorSpaceLinear, 0);
    GetGraphicsCaps().formatUsage[dxt1] = 0;
    GetGraphicsCaps().formatUsage[dxt1s] = 0;
    GetGraphicsCaps().formatUsage[floats] = 0;
    {
        monotest::LogCapture log;
        // Format 10 is the code the log names DXT1. A compressed format without support still
        // yields a native texture, with exactly one warning.
        Z::Texture2D* compressed = Keep(rt::New<Z::Texture2D>(4, 4, 10, false));
        EXPECT_NE(compressed->m_CachedPtr, nullptr) << "created despite the warning";
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].mode & kScriptingWarning, 0) << "a warning";
        EXPECT_NE(log.Entries()[0].message.find("DXT1"), std::string::npos) << log.Entries()[0].message;
    }
    {
        // A value outside the enumeration is refused by the query, unlogged.
        monotest::LogCapture log;
        EXPECT_EQ(Thrown([] { rt::New<Z::Texture2D>(4, 4, 35, false); }), "ArgumentException");
        // The render texture constructor refuses its bad format value in the same way, so the
        // empty log covers both calls.
        EXPECT_EQ(Thrown([] { rt::New<Z::RenderTexture>(4, 4, 0, 21); }), "ArgumentException");
        EXPECT_TRUE(log.Entries().empty());
    }
    {
        monotest::LogCapture log;
        // An uncompressed format without support raises nothing: the constructor logs one error
        // and returns a wrapper with a null native pointer. It needs no Keep, as there is nothing
        // to destroy.
        Z::Texture2D* refused = rt::New<Z::Texture2D>(4, 4, 20, false);
        EXPECT_EQ(refused->m_CachedPtr, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].mode & kScriptingError, 0) << "an error";
        EXPECT_NE(log.Entries()[0].message.find("RGBAFloat"), std::string::npos) << log.Entries()[0].message;
        // Without a native texture it behaves as a destroyed object.
        EXPECT_EQ(Thrown([&] { refused->get_width(); }), "NullReferenceException");
        // Writing must raise as well as reading, so neither path goes on with the null pointer.
        EXPECT_EQ(Thrown([&] { refused->SetPixel(0, 0, Z::Color(1, 1, 1, 1)); }), "NullReferenceException");
    }
}

TEST_F(TextureApi, PixelsRoundTripThroughTheEngine)
{
    Z::Texture2D* texture = Keep(rt::New<Z::Texture2D>(4, 2, 4, false));
    Ref<rt::Array<Z::Color32>> pixels = rt::NewArray<Z::Color32>(8);
    for (int i = 0; i < 8; ++i)
        pixels->data()[i] = Z::Color32(uint8_t(i * 10), uint8_t(255 - i), uint8_t(i), 200);
    texture->SetPixels32(pixels);
    // Pixel (1, 1) of a texture 4 wide is index 1 * 4 + 1 = 5, the one element expected to differ
    // from the array below.
    texture->SetPixel(1, 1, Z::Color(1, 0, 0, 1));
    texture->Apply();

    Ref<rt::Array<Z::Color32>> back = texture->GetPixels32();
    ASSERT_NE(back.Get(), nullptr);
    ASSERT_EQ(back->get_Length(), 8);
    for (int i = 0; i < 8; ++i)
    {
        // Elements other than 5 must come back byte for byte, including the alpha of 200.
        const Z::Color32 want = i == 5 ? Z::Color32(255, 0, 0, 255) : pixels->data()[i];
        const Z::Color32 got = back->data()[i];
        EXPECT_EQ(got.r, want.r) << i;
        EXPECT_EQ(got.g, want.g) << i;
        EXPECT_EQ(got.b, want.b) << i;
        EXPECT_EQ(got.a, want.a) << i;
    }
    Ref<rt::Array<Z::Color>> floats = texture->GetPixels();
    ASSERT_EQ(floats->get_Length(), 8);
    // The float route divides bytes by 255. Element 5 was set to full red and gives 1; element 2
    // was written with red 2 * 10 = 20 and gives 20 / 255.
    EXPECT_FLOAT_EQ(floats->data()[5].r, 1.0f);
    EXPECT_FLOAT_EQ(floats->data()[2].r, 20.0f / 255.0f);

    // A level of a mip-chained texture comes back at its own size, by either
    // route (the float one for formats other than RGBA32).
    for (int32_t format : {4, 5})
    {
        // Level 0 of a 4 x 4 texture has 16 pixels and level 1 is 2 x 2, so it takes 4. The two
        // array sizes below follow from that.
        Z::Texture2D* chained = Keep(rt::New<Z::Texture2D>(4, 4, format, true));
        Ref<rt::Array<Z::Color32>> level0 = rt::NewArray<Z::Color32>(16);
        for (int i = 0; i < 16; ++i)
            level0->data()[i] = Z::Color32(10, 20, 30, 40);
        chained->SetPixels32(level0, 0);
        Ref<rt::Array<Z::Color32>> level1 = rt::NewArray<Z::Color32>(4);
        // Red differs per pixel so that a wrong order or offset shows: the last pixel of level 1
        // must read 100 + 3 = 103.
        for (int i = 0; i < 4; ++i)
            level1->data()[i] = Z::Color32(uint8_t(100 + i), 1, 2, 3);
        chained->SetPixels32(level1, 1);
        Ref<rt::Array<Z::Color32>> read = chained->GetPixels32(1);
        ASSERT_EQ(read->get_Length(), 4) << format;
        EXPECT_EQ(read->data()[3].r, 103) << format;
        // The last pixel of level 0 is checked after level 1 was written, to show that the second
        // write did not spill into the first level.
        EXPECT_EQ(chained->GetPixels32(0)->data()[15].b, 30) << format;
    }
}

TEST_F(TextureApi, UnreadableTexturesRaiseBeforeTheCallExceptSetPixels32)
{
    Z::Texture2D* texture = Keep(rt::New<Z::Texture2D>(2, 2, 4, false));
    // The exception text quotes the texture's name, so a known name is needed to compare the whole
    // message.
    Native(texture)->SetName("locked");
    texture->SetPixel(0, 0, Z::Color(0, 1, 0, 1));
    // From here on the pixels cannot be read or written from scripts. The SetPixel before it has
    // to come first, since the same call raises afterwards.
    texture->Apply(false, true);
    EXPECT_FALSE(texture->get_isReadable());
    const std::string message =
        "Texture 'locked' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture "
        "Import Settings.";
    std::string raised;
    EXPECT_EQ(Thrown([&] { texture->SetPixel(0, 0, Z::Color(1, 1, 1, 1)); }, &raised), "ZeruzException");
    EXPECT_EQ(raised, message);
    // A second Apply is refused too, so a texture locked this way cannot be applied again.
    EXPECT_EQ(Thrown([&] { texture->Apply(); }), "ZeruzException");
    EXPECT_EQ(Thrown([&] { texture->GetPixels32(); }), "ZeruzException");
    // SetPixels32 has no check of its own: the engine's check raises, and a
    // bad level reaches the engine's log on a readable texture.
    Ref<rt::Array<Z::Color32>> four = rt::NewArray<Z::Color32>(4);
    // The array has the right size for 2 x 2, which leaves readability as the only reason to
    // raise. The message must equal the one from SetPixel, though another check produced it.
    EXPECT_EQ(Thrown([&] { texture->SetPixels32(four); }, &raised), "ZeruzException");
    EXPECT_EQ(raised, message);

    Z::Texture2D* readable = Keep(rt::New<Z::Texture2D>(2, 2, 4, false));
    monotest::LogCapture log;
    // A bad level on a readable texture does not raise: the call logs one line and returns.
    readable->SetPixels32(four, 3);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "SetPixels32 failed: invalid miplevel, must be between 0 and 1");
}

TEST_F(TextureApi, NullAndDestroyedTexturesRaiseNullReference)
{
    // Destroyed at once and so not given to Keep. The managed wrapper outlives its native texture,
    // and each call on it must raise instead of using the old pointer.
    Z::Texture2D* texture = rt::New<Z::Texture2D>(2, 2);
    Z::Object::DestroyImmediate(texture);
    // Four pixels match the 2 x 2 texture, so the array cannot be the cause of the exception.
    EXPECT_EQ(Thrown([&] { texture->SetPixels32(rt::NewArray<Z::Color32>(4)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { texture->GetPixels32(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { texture->Apply(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { texture->get_format(); }), "NullReferenceException");
}

TEST_F(TextureApi, CompressedFormatSetAsScriptsSeeIt)
{
    using Z::Experimental::Rendering::GraphicsFormatUtility;
    // The two lists probe the edges of the compressed ranges. 23 and 24, 34 and 35, 40 and 41, and
    // 59 and 60 are neighbours with opposite answers, as are 63 and 66 around 64 and 65, so a
    // bound that is off by one fails here.
    for (int32_t format : {10, 12, 24, 34, 41, 59, 64, 65})
        EXPECT_TRUE(GraphicsFormatUtility::IsCompressedTextureFormat(format)) << format;
    for (int32_t format : {4, 13, 23, 35, 40, 60, 63, 66})
        EXPECT_FALSE(GraphicsFormatUtility::IsCompressedTextureFormat(format)) << format;
    // The second argument chooses the colour space: the same texture format 4 maps to the sRGB
    // graphics format with true and to the plain one with false.
    EXPECT_EQ(GraphicsFormatUtility::GetGraphicsFormat(4, true), int32_t(kFormatR8G8B8A8_SRGB));
    EXPECT_EQ(GraphicsFormatUtility::GetGraphicsFormat(4, false), int32_t(kFormatR8G8B8A8_UNorm));
    EXPECT_TRUE(GraphicsFormatUtility::IsSRGBFormat(kFormatR8G8B8A8_SRGB));
    EXPECT_FALSE(GraphicsFormatUtility::IsCrunchFormat(28));
}
// The block a whole-level read asks for: 5 x 3 at level 2 is 1 x 1.
TEST_F(TextureApi, LevelReadsAskForTheShiftedSizeAtLeastOne)
{
    // Two arguments give a mip chain. Level 1 is 5 >> 1 = 2 by 3 >> 1 = 1, so 2 pixels. At level 2
    // the height shifts to 0 and is raised to 1, which leaves one pixel.
    Z::Texture2D* texture = Keep(rt::New<Z::Texture2D>(5, 3));
    Ref<rt::Array<Z::Color>> level2 = texture->GetPixels(2);
    ASSERT_NE(level2.Get(), nullptr);
    EXPECT_EQ(level2->get_Length(), 1);
    EXPECT_EQ(texture->GetPixels(1)->get_Length(), 2);
    EXPECT_EQ(texture->GetPixels32(2)->get_Length(), 1);
    // A level past the chain is the engine's to refuse, even where the raw
    // data's spare pixel would fit it.
    Z::Texture2D* single = Keep(rt::New<Z::Texture2D>(1, 1, 4, false));
    {
        monotest::LogCapture log;
        // With no mip chain only level 0 exists. The managed side still asks for a block of at
        // least 1 x 1, so an array of one element comes back although the engine logs the level as
        // invalid.
        Ref<rt::Array<Z::Color32>> beyond = single->GetPixels32(1);
        EXPECT_EQ(log.CountContaining("Invalid mip level"), 1u);
        ASSERT_NE(beyond.Get(), nullptr);
        EXPECT_EQ(beyond->get_Length(), 1);
    }
    // A shift count of 33 is a shift by 1.
    monotest::LogCapture log;
    // Only the size calculation wraps: 33 acts as 1 and asks for 2 x 1 pixels. The engine still
    // receives level 33 and logs it as invalid, so the array has the length of level 1 without
    // being a read of it.
    Ref<rt::Array<Z::Color>> shifted = texture->GetPixels(33);
    ASSERT_NE(shifted.Get(), nullptr);
    EXPECT_EQ(shifted->get_Length(), 2);
    EXPECT_EQ(log.CountContaining("Invalid mip level"), 1u);
}

// The calls by name where the managed members add nothing or pass fixed
// arguments: the stored-format fallback, the undefined image of a bilinear
// read, and an empty block on an unreadable texture.
TEST_F(TextureApi, BindingsAnswerTheirEdgeCasesByName)
{
    ::Texture2D* bare = ::Texture2D::CreateFromCode(0x20, kMemBaseObject);
    // The object was created without any image, so no format is stored and -1 stands for that.
    ASSERT_EQ(bare->GetStoredTextureFormat(), -1);
    Ref<Z::Texture2D> bareWrapper = static_cast<Z::Texture2D*>(rt::NewObject(rt::ClassOf<Z::Texture2D>()));
    // Links the hand-made wrapper to the bare texture, so that the managed getter can be called on
    // an object no managed constructor would produce.
    ConnectScriptingWrapperToObject(bare, bareWrapper.Get());
    // The getter does not pass the -1 on to scripts but falls back to format 5.
    EXPECT_EQ(bareWrapper->get_format(), 5);
    // The bare texture was never given to Keep, so the test destroys it itself.
    DestroySingleObject(bare);

    Z::Texture2D* texture = Keep(rt::New<Z::Texture2D>(2, 2, 4, false));
    Native(texture)->SetName("probe");
    auto& bilinear = ZERUZ_INTERNAL_CALL(void(void*, int32_t, float, float, Z::Color*), "ZeruzEngine.Texture2D::GetPixelBilinearImpl_Injected");
    {
        monotest::LogCapture log;
        Z::Color sample(0, 0, 0, 0);
        // Image 1 does not exist in this texture. The sample starts as all zeros, so reading white
        // afterwards proves that the call wrote its result and did not just return.
        bilinear(texture, 1, 0.5f, 0.5f, &sample);
        EXPECT_EQ(sample, Z::Color(1, 1, 1, 1));
        EXPECT_EQ(log.CountContaining("GetPixelBilinear called on an undefined image (valid values are 0 - 0"), 1u);
    }
    // Makes the texture unreadable for the block writes below; the bilinear read above must come
    // before it.
    texture->Apply(false, true);
    auto& setPixels = ZERUZ_INTERNAL_CALL(void(void*, int32_t, int32_t, int32_t, int32_t, System::Array*, int32_t, int32_t),
                                          "ZeruzEngine.Texture2D::SetPixelsImpl");
    {
        monotest::LogCapture log;
        // The width is 0, so the block is empty. The call returns without a log line, despite the
        // null array and the unreadable texture.
        setPixels(texture, 0, 0, 0, 2, nullptr, 0, 0);
        EXPECT_TRUE(log.Entries().empty());
        setPixels(texture, 0, 0, 1, 1, reinterpret_cast<System::Array*>(rt::NewArray<Z::Color>(1)), 0, 0);
        EXPECT_EQ(log.CountContaining("is not readable"), 1u) << "a non-empty block is checked";
    }
    // The source rectangle of a read-back is required.
    auto& readPixels = ZERUZ_INTERNAL_CALL(void(void*, Z::Rect*, int32_t, int32_t, int32_t), "ZeruzEngine.Texture2D::ReadPixelsImpl_Injected");
    std::string param;
    try
    {
        // If nothing is raised, param stays empty and the comparison after the handler fails, so
        // no separate failure line is needed.
        readPixels(texture, nullptr, 0, 0, 0);
    }
    catch (System::ArgumentNullException* e)
    {
        param = e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : "";
    }
    EXPECT_EQ(param, "source");
    // A product past 32 bits answers null rather than a wrapped size.
    Z::Texture2D* readable = Keep(rt::New<Z::Texture2D>(2, 2, 4, false));
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and look like a valid empty block.
    // The null answer tells the overflow apart from the empty array in the next case.
    EXPECT_EQ(readable->GetPixels(0, 0, 65536, 65536, 0).Get(), nullptr);
    monotest::LogCapture log;
    // A negative product, here -1 * 2 = -2, gives an empty array rather than null, and the engine
    // logs the bad size.
    Ref<rt::Array<Z::Color>> negative = readable->GetPixels(0, 0, -1, 2, 0);
    ASSERT_NE(negative.Get(), nullptr);
    EXPECT_EQ(negative->get_Length(), 0);
    EXPECT_EQ(log.CountContaining("Width and height must be positive"), 1u);
}

TEST_F(TextureApi, LayeredKindsPickTheirColourSpaceAndFlags)
{
    // One row per constructor form. The texture is made through a function so that creation
    // happens inside the loop, after SetUp and under the row's own trace.
    struct Case
    {
        const char* name;
        std::function<Z::Texture*()> make;
        // 1 stands for sRGB and 0 for linear, as the native texture reports it.
        int colourSpace;
        // A full chain for size 4 has the levels 4, 2 and 1, so 3; without a chain it is 1.
        int mips;
    };
    // The type of the trailing argument picks the constructor: a bool is the mip chain switch
    // after a texture format, while the integer 0 is the flags value after a graphics format.
    // Writing 0 for false would change which form is tested. Without a linear argument, arrays
    // come out sRGB but volumes and cubes linear.
    const Case cases[] = {
        {"array, texture format", [] { return static_cast<Z::Texture*>(rt::New<Z::Texture2DArray>(4, 4, 2, 4, false)); }, 1, 1},
        {"array, linear", [] { return static_cast<Z::Texture*>(rt::New<Z::Texture2DArray>(4, 4, 2, 4, true, true)); }, 0, 3},
        {"array, graphics format", [] { return static_cast<Z::Texture*>(rt::New<Z::Texture2DArray>(4, 4, 2, int32_t(kFormatR8G8B8A8_SRGB), 0)); }, 1, 1},
        // A volume from a texture format is never sRGB.
        {"volume", [] { return static_cast<Z::Texture*>(rt::New<Z::Texture3D>(4, 4, 4, 4, true)); }, 0, 3},
        {"volume, graphics format", [] { return static_cast<Z::Texture*>(rt::New<Z::Texture3D>(4, 4, 4, int32_t(kFormatR8G8B8A8_SRGB), 0)); }, 1, 1},
        {"cube", [] { return static_cast<Z::Texture*>(rt::New<Z::Cubemap>(4, 4, true)); }, 0, 3},
        {"cube, graphics format", [] { return static_cast<Z::Texture*>(rt::New<Z::Cubemap>(4, int32_t(kFormatR8G8B8A8_SRGB), 0)); }, 1, 1},
        {"cube array", [] { return static_cast<Z::Texture*>(rt::New<Z::CubemapArray>(4, 2, 4, false)); }, 1, 1},
        {"cube array, linear with mips", [] { return static_cast<Z::Texture*>(rt::New<Z::CubemapArray>(4, 2, 4, true, true)); }, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Z::Texture* made = Keep(c.make());
        ASSERT_NE(NativeTexture(made), nullptr);
        EXPECT_EQ(NativeTexture(made)->GetColorSpace(), c.colourSpace);
        EXPECT_EQ(NativeTexture(made)->GetMipmapCount(), c.mips);
        EXPECT_TRUE(made->get_isReadable());
        EXPECT_EQ(made->get_width(), 4);
    }
    // An unsupported graphics format logs and leaves the object empty.
    GetGraphicsCaps().formatUsage[kFormatR8G8B8A8_SRGB] = 0;
    monotest::LogCapture log;
    Z::Texture3D* refused = rt::New<Z::Texture3D>(4, 4, 4, int32_t(kFormatR8G8B8A8_SRGB), 0);
    EXPECT_EQ(refused->m_CachedPtr, nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    // Even the readability query raises on the empty wrapper instead of answering false.
    EXPECT_EQ(Thrown([&] { refused->get_isReadable(); }), "NullReferenceException");
}

// Sizes the engine refuses make the constructor raise after its log line.
TEST_F(TextureApi, RefusedCreationRaisesTheEnginesException)
{
    monotest::LogCapture log;
    std::string message;
    // 1 << 20 is 1048576, far above the maximum of 4096 set in SetUp. The constructor raises, so
    // no wrapper comes back and there is nothing to keep.
    EXPECT_EQ(Thrown([] { rt::New<Z::Texture2D>(1 << 20, 4); }, &message), "ZeruzException");
    EXPECT_FALSE(message.empty());
    // 4096 does not exceed the maxTextureSize set in SetUp, yet a volume of that width is refused
    // with a message of its own.
    EXPECT_EQ(Thrown([] { rt::New<Z::Texture3D>(4096, 4, 4, 4, false); }), "ZeruzException");
    EXPECT_EQ(log.CountContaining("Texture3D has out of range width / height / depth"), 1u);
}

TEST_F(TextureApi, BaseSizesAreReadOnly)
{
    Z::Texture2D* texture = Keep(rt::New<Z::Texture2D>(2, 2));
    // The size setters raise on a 2D texture; its size changes through Resize, as shown below.
    EXPECT_EQ(Thrown([&] { texture->set_width(3); }), "NotImplementedException");
    EXPECT_EQ(Thrown([&] { texture->set_height(3); }), "NotImplementedException");
    texture->set_wrapMode(1);
    EXPECT_EQ(texture->get_wrapMode(), 1);
    texture->set_anisoLevel(3);
    EXPECT_EQ(texture->get_anisoLevel(), 3);
    // Texel size is one over the width, 1 / 2 here. It is read before Resize changes the width to
    // 8.
    EXPECT_FLOAT_EQ(texture->get_texelSize().x, 0.5f);
    // The form with only a size keeps the format, and the mip chain stays as well, which the byte
    // count at the end relies on.
    EXPECT_TRUE(texture->Resize(8, 4));
    EXPECT_EQ(texture->get_width(), 8);
    EXPECT_EQ(texture->get_height(), 4);
    EXPECT_EQ(texture->get_format(), 4);
    // The raw data holds every level of the chain (and one pixel more).
    Ref<rt::Array<uint8_t>> raw = texture->GetRawTextureData();
    ASSERT_NE(raw.Get(), nullptr);
    // The levels of 8 x 4 are 32, 8, 2 and 1 pixels, 43 in all, at 4 bytes each: 172. The
    // comparison is a lower bound because of the extra pixel.
    EXPECT_GE(raw->get_Length(), (8 * 4 + 4 * 2 + 2 * 1 + 1 * 1) * 4);
}
}  // namespace
