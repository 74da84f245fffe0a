// A script's 2D texture on the GLES device over Mesa's software rasteriser:
// pixels written through the managed API and applied reach the device
// texture, read back through a framebuffer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/gl/EAGLContext.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
namespace Z = ZeruzEngine;
using rt::Ref;

void TextureGlesApiRegisterClasses(void*)
{
    RegisterTexture2DClass();
}
ZERUZ_STATIC_INITIALIZER(s_TextureGlesApiClasses, &TextureGlesApiRegisterClasses, nullptr, 100, nullptr);

std::shared_ptr<EAGLContext> g_TextureGlesApiContext;
std::shared_ptr<EAGLContext> TextureGlesApiContext() { return g_TextureGlesApiContext; }
int TextureGlesApiRenderingAPI() { return 3; }

class TextureApiOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        RegisterAllInternalCalls();
        g_TextureGlesApiContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(g_TextureGlesApiContext, nullptr);
        GlesPlatformHooks hooks;
        hooks.eaglContext = &TextureGlesApiContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &TextureGlesApiRenderingAPI;
        SetGfxDeviceShellHooks(shell);
        m_SavedCaps = GetGraphicsCaps();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        GetTextureUploadService().Update();
        for (Z::Object* made : m_Made)
            if (made->m_CachedPtr != nullptr)
                Z::Object::DestroyImmediate(made);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        GetGraphicsCaps() = m_SavedCaps;
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        SetCurrentEAGLContext(nullptr);
        g_TextureGlesApiContext.reset();
    }
    // Level 0 of the texture as the device holds it.
    std::vector<uint8_t> ReadDevice(const ::Texture* t, int width, int height)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        const GLuint name = GLuint(reinterpret_cast<uintptr_t>(m_Device->GetNativeTexturePointer(t->GetTextureIDValue())));
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> out(size_t(width) * height * 4, 0xEE);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fbo);
        m_Device->InvalidateState();
        return out;
    }

    GfxDeviceGLES* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<Z::Object*> m_Made;
};

TEST_F(TextureApiOnGles, AppliedPixelsReachTheDeviceTexture)
{
    // Linear, so the device keeps the bytes as written.
    Z::Texture2D* texture = rt::New<Z::Texture2D>(4, 2, 4, false, true);
    m_Made.push_back(texture);
    ASSERT_NE(texture->m_CachedPtr, nullptr);
    Ref<rt::Array<Z::Color32>> pixels = rt::NewArray<Z::Color32>(8);
    for (int i = 0; i < 8; ++i)
        pixels->data()[i] = Z::Color32(uint8_t(30 * i), uint8_t(200 - i), uint8_t(i), 255);
    texture->SetPixels32(pixels);
    texture->SetPixel(3, 1, Z::Color(0, 0, 1, 1));
    texture->Apply(false, true);
    GetTextureUploadService().Update();
    EXPECT_FALSE(texture->get_isReadable());

    const std::vector<uint8_t> device = ReadDevice(static_cast<::Texture*>(texture->m_CachedPtr), 4, 2);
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
