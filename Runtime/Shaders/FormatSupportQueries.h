// What scripts may ask about format support, answered from the capability
// record's usage table.  The forms without a record read the process-wide one.
#pragma once
#include <cstdint>

struct GraphicsCaps;

bool SupportsImageEffects(const GraphicsCaps& caps);
// Rendering to the render-texture format's graphics format.
bool HasRenderTextureNative(const GraphicsCaps& caps, int renderTextureFormat);
// Sampling the texture format's graphics format; uncompressed formats that
// are not floating point also accept a supported fallback.
bool SupportsTextureFormatNative(const GraphicsCaps& caps, int textureFormat);
// The usage of a graphics format; sampling and rendering usages also need
// the format to have a legacy texture or render-texture format.
bool IsFormatSupportedForUsage(const GraphicsCaps& caps, int graphicsFormat, int usage);

bool SupportsImageEffects();
bool HasRenderTextureNative(int renderTextureFormat);
bool SupportsTextureFormatNative(int textureFormat);
bool IsFormatSupportedForUsage(int graphicsFormat, int usage);
