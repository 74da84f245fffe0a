// Reads of a test camera's depth texture, for the tests that link the
// camera's depth textures.
#pragma once
#include <cstdint>
#include <string>

#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

// The instance id of the camera's current depth texture (0 when it has
// none), that texture's name and size, and its depth at a pixel (read back
// through the device's depth read; -1 when it cannot be read).
int32_t RenderLoopTestDepthTextureID(const RenderLoopTestCamera& c);
void ReadRenderLoopTestDepthTexture(const RenderLoopTestCamera& c, std::string& name, int& width, int& height);
float ReadRenderLoopTestDepth(GfxDeviceGLES& device, const RenderLoopTestCamera& c, int x, int y);
// The same of any texture with a depth surface.
class RenderTexture;
float ReadRenderLoopTestTextureDepth(GfxDeviceGLES& device, RenderTexture& texture, int x, int y);
