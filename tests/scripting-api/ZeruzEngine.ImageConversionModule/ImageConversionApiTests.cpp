// The managed image conversion class over the engine's own calls: real
// textures, their wrappers in the scripting host's test domain, and PNG bytes
// made by the engine's encoder.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.ImageConversionModule/ImageConversion.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace
{
// The textures are engine objects that the tests create by hand, and the managed wrappers are not
// relied on to free them. Each texture comes from Make, which records it for TearDown.
class ImageConversionApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        RegisterTexture2DClass();
    }
    void TearDown() override
    {
        for (Texture2D* t : m_Textures)
            DestroySingleObject(t);
    }
    Texture2D* Make(const char* name, int width, int height, TextureFormat format)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        // Recorded before it is initialised, so a texture whose InitTexture fails is destroyed as
        // well. That failure is reported without stopping, and the caller still gets the pointer.
        m_Textures.push_back(t);
        t->SetName(name);
        EXPECT_TRUE(t->InitTexture(width, height, format, 0));
        return t;
    }
    // The wrapper of the core module's 2D texture class, as the scripting
    // manager makes for the type.
    static Ref<ZE::Texture2D> Wrap(Texture2D* t)
    {
        // The managed class is named explicitly, and the result goes through System::Object
        // because the engine's handle type does not convert directly to the texture class.
        ScriptingObjectPtr wrapper = NewScriptingWrapper(rt::ClassOf<ZE::Texture2D>(), t);
        return static_cast<ZE::Texture2D*>(static_cast<System::Object*>(wrapper));
    }
    std::vector<Texture2D*> m_Textures;
};

TEST_F(ImageConversionApi, PngOfATextureLoadsBackIntoAnotherWithItsPixels)
{
    // Width and height differ, so swapping them anywhere on the way would show.
    Texture2D* source = Make("source", 3, 2, kTexFormatRGB24);
    uint8_t* p = source->GetTextureData()->GetData();
    // The 18 bytes run from 20 to 20 + 11 * 17 = 207 without wrapping. They are all different, so
    // a swapped channel or a flipped row cannot go unnoticed.
    for (int i = 0; i < 3 * 2 * 3; ++i)
        p[i] = uint8_t(20 + 11 * i);
    Ref<ZE::Texture2D> sourceWrapper = Wrap(source);
    ASSERT_NE(sourceWrapper.Get(), nullptr);

    Ref<rt::Array<uint8_t>> png = ZE::ImageConversion::EncodeToPNG(sourceWrapper);
    ASSERT_NE(png.Get(), nullptr);
    // A PNG begins with an eight-byte signature whose bytes 1 to 3 spell the letters compared
    // below. The length check also keeps that read inside the array.
    ASSERT_GT(png->get_Length(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png->data()) + 1, 3), "PNG");

    // The target starts with another size and format than the image, so the checks after the load
    // can only pass if the load replaced both.
    Texture2D* target = Make("target", 2, 2, kTexFormatRGBA32);
    Ref<ZE::Texture2D> targetWrapper = Wrap(target);
    ASSERT_TRUE(ZE::ImageConversion::LoadImage(targetWrapper, png));
    ASSERT_EQ(target->GetDataWidth(), 3);
    ASSERT_EQ(target->GetDataHeight(), 2);
    ASSERT_EQ(target->GetStoredTextureFormat(), int(kTexFormatARGB32));
    EXPECT_TRUE(target->IsReadable()) << "the two-argument form keeps the texture readable";
    // Fetched only now, because the load has changed the size and format of the texture's data.
    const uint8_t* loaded = target->GetTextureData()->GetData();
    for (int pixel = 0; pixel < 6; ++pixel)
    {
        // Alpha comes first in the loaded format and then red, green and blue, while the source
        // has three bytes a pixel. For pixel 1, loaded bytes 5 to 7 are compared with source bytes
        // 3 to 5, which are 53, 64 and 75.
        EXPECT_EQ(loaded[pixel * 4], 255) << pixel;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(loaded[pixel * 4 + 1 + c], p[pixel * 3 + c]) << pixel << "," << c;
    }

    // Marked non-readable, the texture can no longer be encoded from scripts.
    ASSERT_TRUE(ZE::ImageConversion::LoadImage(targetWrapper, png, true));
    EXPECT_FALSE(target->IsReadable());
    try
    {
        ZE::ImageConversion::EncodeToPNG(targetWrapper);
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentException* e)
    {
        ASSERT_NE(e->_message.Get(), nullptr);
        // The quoted name is the one Make gave the texture.
        EXPECT_EQ(rt::ToUtf8(e->_message.Get()),
                  "Texture 'target' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                  "readable in the Texture Import Settings.");
    }
}

TEST_F(ImageConversionApi, NullTexturesAndDataFollowTheirRules)
{
    // Encoding a null texture quietly gives a null array, whereas loading into one raises.
    EXPECT_EQ(ZE::ImageConversion::EncodeToPNG(nullptr).Get(), nullptr);
    try
    {
        // The data is a real array, so the null argument can only be the texture, and the
        // parameter name confirms it.
        ZE::ImageConversion::LoadImage(nullptr, rt::NewArray<uint8_t>(4));
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentNullException* e)
    {
        ASSERT_NE(e->m_paramName.Get(), nullptr);
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "tex");
    }
    // A texture the encoder refuses gives null after the encoder's message.
    Texture2D* compressed = Make("compressed", 4, 4, kTexFormatDXT5);
    {
        // The capture lives in its own block, so it takes in this one call and ends before the
        // next case.
        monotest::LogCapture log;
        EXPECT_EQ(ZE::ImageConversion::EncodeToPNG(Wrap(compressed)).Get(), nullptr);
        EXPECT_EQ(log.CountContaining("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats."), 1u);
    }
    // No bytes fail the load and leave the 8 x 8 placeholder.
    Texture2D* t = Make("empty", 4, 4, kTexFormatRGBA32);
    // Null data makes the call return false instead of raising. The failed load still alters the
    // texture, which was 4 x 4 and RGBA32 before.
    EXPECT_FALSE(ZE::ImageConversion::LoadImage(Wrap(t), nullptr));
    EXPECT_EQ(t->GetDataWidth(), 8);
    EXPECT_EQ(t->GetDataHeight(), 8);
    EXPECT_EQ(t->GetStoredTextureFormat(), int(kTexFormatRGB24));
}
}  // namespace
