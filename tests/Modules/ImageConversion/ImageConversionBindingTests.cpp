// The image conversion and texture pixel calls as scripts reach them: by
// their full signatures through the call sites, over the scripting host's
// test environment, with the binding frame's null and argument rules.
#include <gtest/gtest.h>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// Both arguments of the load call are null, yet the exception names the texture, which pins the
// order in which the arguments are checked.
TEST(ImageConversionBindings, NullTexturesFollowEachCallsRule)
{
    // The call sites below find their native functions by signature string, so the registration
    // has to come first.
    RegisterAllInternalCalls();
    auto encode = [](void* tex) {
        return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.ImageConversion::EncodeToPNG(ZeruzEngine.Texture2D)")(tex);
    };
    // The signature's System.Boolean travels as a 32-bit integer here, so the native type and the
    // signature string must be kept in step by hand.
    auto load = [](void* tex, void* data, int32_t markNonReadable) {
        return ZERUZ_INTERNAL_CALL(int32_t(void*, void*, int32_t),
                                   "ZeruzEngine.ImageConversion::LoadImage(ZeruzEngine.Texture2D,System.Byte[],System.Boolean)")(tex, data,
                                                                                                                                   markNonReadable);
    };
    EXPECT_EQ(encode(nullptr), nullptr) << "no texture encodes to null";
    // A try block rather than EXPECT_THROW, because the parameter name inside the exception is
    // checked too. Exceptions are thrown as pointers to managed objects, hence the catch by
    // pointer.
    try
    {
        load(nullptr, nullptr, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentNullException* e)
    {
        ASSERT_NE(e->m_paramName.Get(), nullptr);
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "tex");
    }
    // The texture's own pixel calls raise the empty null reference.
    auto getPixels = [](void* self) {
        return ZERUZ_INTERNAL_CALL(void*(void*, int32_t, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.Texture2D::GetPixels")(self, 0, 0, 1,
                                                                                                                                  1, 0);
    };
    EXPECT_THROW(getPixels(nullptr), System::NullReferenceException*);
    auto apply = [](void* self) { ZERUZ_INTERNAL_CALL(void(void*, int32_t, int32_t), "ZeruzEngine.Texture2D::ApplyImpl")(self, 1, 0); };
    EXPECT_THROW(apply(nullptr), System::NullReferenceException*);
}
// Over a real texture and its wrapper: readability raises toward scripts,
// mip levels are checked against the script's mip count, and the byte and
// colour arrays come back filled.
TEST(ImageConversionBindings, TexturePixelCallsRaiseAfterTheNativeCheck)
{
    // The steps share one texture and depend on their order: the encode that must succeed runs
    // while the pixels are still readable, and the refusals are tested after ApplyImpl has locked
    // them.
    RegisterAllInternalCalls();
    RegisterTexture2DClass();
    Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    texture->SetName("probe");
    // A full chain for 4 x 4 has the levels 4, 2 and 1, so the valid indices are 0 to 2.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTexInitMipChain));
    ScriptingObjectPtr wrapper = BindingObjectResult(texture);
    ASSERT_NE(wrapper, nullptr);

    auto setAll = [](void* self, void* colors, int32_t mip) {
        ZERUZ_INTERNAL_CALL(void(void*, void*, int32_t), "ZeruzEngine.Texture2D::SetAllPixels32")(self, colors, mip);
    };
    monotest::LogCapture log;
    // Index 3 is the first one past the chain. The colour array is null, so the level has to be
    // refused before the colours matter; the upper number in the message is the mip count.
    setAll(wrapper, nullptr, 3);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().message, "SetPixels32 failed: invalid miplevel, must be between 0 and 3");

    auto encode = [](void* tex) {
        return static_cast<ScriptingArrayPtr>(
            ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.ImageConversion::EncodeToPNG(ZeruzEngine.Texture2D)")(tex));
    };
    ScriptingArrayPtr png = encode(wrapper);
    ASSERT_NE(png, nullptr);
    // A PNG opens with an eight-byte signature whose second byte is the letter P, so the length is
    // checked before that byte is read.
    ASSERT_GT(ScriptingArrayLength(png), 8u);
    EXPECT_EQ(static_cast<const uint8_t*>(ScriptingArrayElementPtr(png, 0, 1))[1], 'P');

    auto apply = [](void* self, int32_t mips, int32_t lock) {
        ZERUZ_INTERNAL_CALL(void(void*, int32_t, int32_t), "ZeruzEngine.Texture2D::ApplyImpl")(self, mips, lock);
    };
    // The last argument asks for the texture to become non-readable, which the rest of the test
    // relies on.
    apply(wrapper, 0, 1);
    EXPECT_FALSE(texture->IsReadable());
    const std::string unreadable =
        "Texture 'probe' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
        "Texture Import Settings.";
    auto getPixels = [](void* self) {
        return ZERUZ_INTERNAL_CALL(void*(void*, int32_t, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.Texture2D::GetPixels")(self, 0, 0, 1,
                                                                                                                                  1, 0);
    };
    // Pass 0 reads pixels and pass 1 encodes. Both must carry the same message and differ only in
    // the exception's class.
    for (int which = 0; which < 2; ++which)
    {
        try
        {
            if (which == 0)
                getPixels(wrapper);
            else
                encode(wrapper);
            ADD_FAILURE() << "no exception";
        }
        catch (System::Exception* e)
        {
            // Pixel reads raise the engine's exception, encoding an argument one.
            EXPECT_EQ(e->rt_class->name, which == 0 ? "ZeruzException" : "ArgumentException");
            ASSERT_NE(e->_message.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->_message.Get()), unreadable) << which;
        }
    }
    DestroySingleObject(texture);
}
} // namespace
