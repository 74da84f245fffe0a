// Read-back records on the GLES device over Mesa's software rasteriser: the
// device has no read-back of its own, so every request ends refused.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

namespace
{
std::shared_ptr<EAGLContext> g_ReadbackGlesContext;
std::shared_ptr<EAGLContext> ReadbackGlesContext() { return g_ReadbackGlesContext; }
int ReadbackGlesAPI() { return 3; }
} // namespace

TEST(AsyncReadbackOnGles, BufferAndTextureRequestsAreRefusedWithTheNoDataStatus)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    g_ReadbackGlesContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(g_ReadbackGlesContext, nullptr);
    GlesPlatformHooks hooks;
    hooks.eaglContext = &ReadbackGlesContext;
    SetGlesPlatformHooks(hooks);
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &ReadbackGlesAPI;
    SetGfxDeviceShellHooks(shell);
    const GraphicsCaps saved = GetGraphicsCaps();
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    ASSERT_NE(device, nullptr);
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    {
        LogCapture capture;
        GfxBufferDesc desc;
        desc.size = 256;
        desc.stride = 4;
        desc.target = kGfxBufferTargetStructured;
        desc.id = 11;
        GfxBuffer* handle = device->CreateBuffer(desc);
        ASSERT_NE(handle, nullptr);
        const ReadbackComputeBuffer buffer{handle, 64, 4};
        AsyncGPUReadbackBuffer record;
        record.Init(256, true);
        EXPECT_EQ(INT_MAX, record.RequestBuffer(&buffer, 256, 0));
        EXPECT_EQ(INT_MAX, record.Update(false));
        EXPECT_EQ(INT_MAX, record.GetStatus());

        ReadbackTextureSource texture;
        texture.textureID = AllocateTextureID().m_ID;
        texture.textureFormat = kTexFormatRGBA32;
        texture.width = texture.height = 8;
        texture.dimension = kTexDim2D;
        EXPECT_EQ(INT_MAX, record.RequestTexture(&texture, 0, 0, 8, 0, 8, 0, 1, kTexFormatRGBA32));
        EXPECT_EQ(INT_MAX, record.Update(true));
        record.Dispose();
        device->DeleteBuffer(handle);
    }
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete device;
    GetGraphicsCaps() = saved;
    SetGlesPlatformHooks(GlesPlatformHooks());
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetCurrentEAGLContext(nullptr);
    g_ReadbackGlesContext.reset();
}
