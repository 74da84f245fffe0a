// The render-texture side of the command buffer GLES tests, kept apart from
// the shader headers (their texture kinds clash with the texture classes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class GfxDeviceGLES;
class Material;
class RenderTexture;
class RenderingCommandBuffer;

RenderTexture* MakeCommandTestTexture(int width, int height);
void DestroyCommandTestTexture(RenderTexture* texture);
int32_t CommandTestTextureID(RenderTexture* texture);
// The texture's id on the graphics device (what native plug-ins are given).
uint32_t CommandTestDeviceTextureID(RenderTexture* texture);
void ReadCommandTestPixel(GfxDeviceGLES& device, RenderTexture* texture, int x, int y, uint8_t out[4]);
// Clears the texture to a colour through the device.
void ClearCommandTestTexture(RenderTexture* texture, float r, float g, float b);
// Graphics.Blit and its material form.
void BlitCommandTestTextures(RenderTexture* source, RenderTexture* destination);
void BlitCommandTestTexturesWith(RenderTexture* source, RenderTexture* destination, Material& material, int pass);
// Runs a filter chain between two textures; each filter blits through its
// material and records the colour format of the destination it was given.
struct CommandTestFilter
{
    Material* material = nullptr;
    int kind = 1;
    bool transformsToLDR = false;
    std::vector<int>* seenFormats = nullptr;
};
void RunCommandTestFilters(RenderTexture* source, RenderTexture* destination, std::vector<CommandTestFilter>& filters);
int CommandTestTextureFormat(RenderTexture* texture);
// The descriptor's colour format, as the pool keeps it.
int CommandTestTextureDescFormat(RenderTexture* texture);
// Width and height in pixels; -1 for none.
int CommandTestTextureWidth(RenderTexture* texture);
int CommandTestTextureHeight(RenderTexture* texture);
// Free pooled textures with the texture's descriptor.
size_t CountFreeCommandTestTemporaries(RenderTexture* like);
// The graphics settings (made for the test) with the active tier's HDR
// switch; off drops them.
void SetCommandTestTierHDR(bool on);
void ForgetCommandTestBlitMaterials();
// Destroys the pooled temporaries (they belong to one test's device).
void ForgetCommandTestTemporaries();
