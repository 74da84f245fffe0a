// The camera side of the render loop tests, kept apart from the shader
// headers (their texture kinds clash with the texture classes): the types to
// register, and a camera at (0, 0, -10) looking along +z into a square
// target that can be read back.
#pragma once
#include <cstdint>
#include <string>

class Camera;
class GameObject;
class GfxDeviceGLES;
class RenderTexture;

void RegisterRenderLoopTestCameraTypes();
void InstallRenderLoopTestTargets();
void ResetRenderLoopTestTargets();

struct RenderLoopTestCamera
{
    GameObject* go = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
};
RenderLoopTestCamera MakeRenderLoopTestCamera(int size);
RenderLoopTestCamera MakeRenderLoopTestCamera(int width, int height);
void DestroyRenderLoopTestCamera(RenderLoopTestCamera& c);
// Makes the camera's target the device's current one.
void BindRenderLoopTestTarget(RenderLoopTestCamera& c);
void ReadRenderLoopTestPixel(GfxDeviceGLES& device, RenderLoopTestCamera& c, int x, int y, uint8_t out[4]);
// The instance id of the camera's current depth texture (0 when it has
// none), that texture's name and size, and its depth at a pixel (read back
// through the device's depth read; -1 when it cannot be read).
int32_t RenderLoopTestDepthTextureID(const RenderLoopTestCamera& c);
void ReadRenderLoopTestDepthTexture(const RenderLoopTestCamera& c, std::string& name, int& width, int& height);
float ReadRenderLoopTestDepth(GfxDeviceGLES& device, const RenderLoopTestCamera& c, int x, int y);
