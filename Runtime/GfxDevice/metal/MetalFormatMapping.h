// The engine's format numbers in Metal's terms and back: texture and
// render-texture formats to pixel formats, depth formats, per-format sizes
// and classes, vertex channel formats and shader data types to vertex
// formats.  Pure tables; unknown inputs give 0 (invalid).
#pragma once
#include <cstdint>

uint32_t TextureFormatToMetal(int textureFormat, bool sRGB, int* uploadFormat);
uint32_t RenderTextureFormatToMetal(int renderTextureFormat, bool sRGB);
uint32_t DepthFormatToMetal(int depthFormat);
uint32_t StencilFormatToMetal(int depthFormat);
int MetalToDepthFormat(uint32_t pixelFormat);
int MetalToRenderTextureFormat(uint32_t pixelFormat);
int MetalBytesPerPixel(uint32_t pixelFormat);
int MetalFormatBlockWidth(uint32_t pixelFormat);
bool IsRenderableColorFormat(uint32_t pixelFormat);
bool IsBlendableColorFormat(uint32_t pixelFormat);
uint32_t VertexFormatToMetal(int channelFormat, int dimension);
uint32_t DataTypeToVertexFormat(uint32_t dataType);
// Size in bytes rounded up to a power of two; 0 and format 0 outside 3 to 56.
int DataTypeSizeAndFormat(uint32_t dataType, uint32_t* vertexFormat);
