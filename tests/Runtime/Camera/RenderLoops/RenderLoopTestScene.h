// The camera side of the render loop tests, kept apart from the shader
// headers (their texture kinds clash with the texture classes): the types to
// register, and a camera at (0, 0, -10) looking along +z into a square
// target that can be read back.
#pragma once
#include <cstdint>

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
