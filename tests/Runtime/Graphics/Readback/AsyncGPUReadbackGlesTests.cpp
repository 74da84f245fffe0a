// Read-back records on the GLES device over Mesa's software rasteriser: the
// device has no read-back of its own, so every request ends refused.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

// Puts one read-back record through a buffer request and then a texture request on a real GLES
// device, and expects INT_MAX, the no-data status, from RequestBuffer, RequestTexture, Update and
// GetStatus alike.
TEST(AsyncReadbackOnGles, BufferAndTextureRequestsAreRefusedWithTheNoDataStatus)
{
    MesaGfxDevice gles;
    ASSERT_NO_FATAL_FAILURE(gles.Create());
    GfxDeviceGLES* device = gles.Device();
    {
        LogCapture capture;
        GfxBufferDesc desc;
        desc.size = 256;
        desc.stride = 4;
        desc.target = kGfxBufferTargetStructured;
        desc.id = 11;
        GfxBuffer* handle = device->CreateBuffer(desc);
        ASSERT_NE(handle, nullptr);
        // 64 elements of 4 bytes make the 256 bytes of the buffer, the request and the record, so
        // the refusal does not come from a size or bounds check.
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
    // The inner block has closed by now, so the record and its buffer are gone before the device
    // they were used with is torn down.
    gles.Destroy();
}
