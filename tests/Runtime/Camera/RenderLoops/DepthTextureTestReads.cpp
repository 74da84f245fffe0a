/*
 * Looks up a camera's depth texture afresh on each call and reports its id, name, size, or a depth
 * read back through GL. A null camera or a missing texture gives 0, an empty name or -1 rather
 * than a crash, so a test can assert on absence. The camera read hands over to the texture read,
 * which alone touches the device.
 */
#include "tests/Runtime/Camera/RenderLoops/DepthTextureTestReads.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/RenderTexture.h"

int32_t RenderLoopTestDepthTextureID(const RenderLoopTestCamera& c)
{
    const RenderTexture* t = c.camera != nullptr ? GetCameraDepthTexture(*c.camera) : nullptr;
    return t != nullptr ? t->GetInstanceID() : 0;
}

void ReadRenderLoopTestDepthTexture(const RenderLoopTestCamera& c, std::string& name, int& width, int& height)
{
    const RenderTexture* t = c.camera != nullptr ? GetCameraDepthTexture(*c.camera) : nullptr;
    name = t != nullptr ? std::string(t->GetName()) : std::string();
    width = t != nullptr ? t->GetWidth() : 0;
    height = t != nullptr ? t->GetHeight() : 0;
}

float ReadRenderLoopTestDepth(GfxDeviceGLES& device, const RenderLoopTestCamera& c, int x, int y)
{
    RenderTexture* t = c.camera != nullptr ? GetCameraDepthTexture(*c.camera) : nullptr;
    return t != nullptr ? ReadRenderLoopTestTextureDepth(device, *t, x, y) : -1.0f;
}

float ReadRenderLoopTestTextureDepth(GfxDeviceGLES& device, RenderTexture& texture, int x, int y)
{
    RenderTexture* t = &texture;
    if (t->GetDepthSurface() == nullptr)
        return -1.0f;
    GlesFunctionTable& gl = device.GetFunctionTable();
    device.FinishCommands();
    // An error left pending before the read is not the read's.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    BindGlFramebuffer(gl, 1, device.GetFramebufferCache()->GetSurfaceFramebuffer(t->GetDepthSurface()));
    uint32_t value = 0;
    gl.glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &value);
    if (gl.glGetError() != GL_NO_ERROR)
        return -1.0f;
    // GL returns depth scaled to the full unsigned range: 4294967295 becomes 1.0 and 2147483648
    // about 0.5. Dividing in double avoids rounding the 32-bit value to float first.
    return static_cast<float>(static_cast<double>(value) / 4294967295.0);
}
