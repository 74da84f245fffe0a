// A script's 2D texture on the GLES device over Mesa's software rasteriser:
// pixels written through the managed API and applied reach the device
// texture, read back through a framebuffer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
namespace Z = ZeruzEngine;
using rt::Ref;

// Adds the engine's 2D texture class to the type registry; the constructor in the test needs it to
// make its native texture.
void TextureGlesApiRegisterClasses(void*)
{
    RegisterTexture2DClass();
}
ZERUZ_STATIC_INITIALIZER(s_TextureGlesApiClasses, &TextureGlesApiRegisterClasses, nullptr, 100, nullptr);

// Each test gets its own GLES device. A texture put in m_Made is destroyed in TearDown, while that
// device still exists.
class TextureApiOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // A fatal assertion inside Create only leaves Create itself; this wrapper also stops
        // SetUp, so no test runs on a half-made device.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
    }
    void TearDown() override
    {
        // The order matters: pending uploads run first, then the textures go, and the device they
        // live on goes last.
        GetTextureUploadService().Update();
        for (Z::Object* made : m_Made)
            if (made->m_CachedPtr != nullptr)
                Z::Object::DestroyImmediate(made);
        m_Gles.Destroy();
    }

    MesaGfxDevice m_Gles;
    std::vector<Z::Object*> m_Made;
};

TEST_F(TextureApiOnGles, AppliedPixelsReachTheDeviceTexture)
{
    // Linear, so the device keeps the bytes as written.
    Z::Texture2D* texture = rt::New<Z::Texture2D>(4, 2, 4, false, true);
    m_Made.push_back(texture);
    ASSERT_NE(texture->m_CachedPtr, nullptr);
    Ref<rt::Array<Z::Color32>> pixels = rt::NewArray<Z::Color32>(8);
    // The largest red value is 30 * 7 = 210, so every channel fits a byte without wrapping.
    for (int i = 0; i < 8; ++i)
        pixels->data()[i] = Z::Color32(uint8_t(30 * i), uint8_t(200 - i), uint8_t(i), 255);
    texture->SetPixels32(pixels);
    // Pixel (3, 1) of a texture 4 wide is index 1 * 4 + 3 = 7, so this replaces the last element
    // written above and must come after SetPixels32.
    texture->SetPixel(3, 1, Z::Color(0, 0, 1, 1));
    // The second argument gives up the script-side copy, which is why the check below has to read
    // from the device.
    texture->Apply(false, true);
    GetTextureUploadService().Update();
    EXPECT_FALSE(texture->get_isReadable());

    const std::vector<uint8_t> device = m_Gles.ReadTexture(static_cast<::Texture*>(texture->m_CachedPtr)->GetTextureIDValue(), 4, 2);
    for (int i = 0; i < 8; ++i)
    {
        const Z::Color32 want = i == 7 ? Z::Color32(0, 0, 255, 255) : pixels->data()[i];
        EXPECT_EQ(device[i * 4 + 0], want.r) << i;
        EXPECT_EQ(device[i * 4 + 1], want.g) << i;
        EXPECT_EQ(device[i * 4 + 2], want.b) << i;
        EXPECT_EQ(device[i * 4 + 3], want.a) << i;
    }
}
}  // namespace
