// Small helpers of the graphics module shared by the back ends, texture
// uploads and the analytics report.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Shader model times ten (20 to 50) that the requirement flags need.
int GetShaderLevelForRequirements(uint32_t requirements);
// The largest rectangle of the source's aspect inside the target, centred;
// empty at 0, 0 for a zero source size.
RectInt FitRectKeepingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
// How many top mips to leave out of a texture.
int ComputeMipSkip(int requestedSkip, int mipCount, int width, int height, bool oneLess);
// Applies ComputeMipSkip to upload data: advances the data offset past the
// skipped mips and halves the size per level.  True when the first kept mip
// fits the maximum texture size.
bool SkipMipsForTexture(int requestedSkip, TextureFormat format, int mipCount, int64_t* dataOffset, int* width, int* height, int* skipOut,
                        bool oneLess);
// The texture format to decompress a format into when the device cannot
// sample it.
TextureFormat GetDecompressionFallbackFormat(TextureFormat format);
