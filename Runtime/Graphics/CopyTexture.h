// Texture-to-texture copies on the device, with the readable CPU pixels of
// both textures kept in step where both have them.  Every form checks its
// arguments first and logs why it refused; true means the device copy was
// issued.  Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

class Texture;

bool CheckCopyTextureArguments(Texture* src, Texture* dst);
bool CheckCopyTextureElementsAndMips(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip);

// The readable pixels of one element (null and format -1 when there are none).
uint8_t* GetReadableTextureData(Texture* texture, int element, int& format);

// The whole texture.
bool CopyTexture(Texture* src, Texture* dst);
// One element with all its mips.
bool CopyTexture(Texture* src, int srcElement, Texture* dst, int dstElement);
// One element at one mip.
bool CopyTexture(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip);
// A rectangle of one element at one mip.
bool CopyTexture(Texture* src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth, int srcHeight, Texture* dst, int dstElement,
                 int dstMip, int dstX, int dstY);

class RenderTexture;

// The conversions draw through the blits, so they are built apart from the
// copies (ConvertTexture.cpp, with the command buffers).

// The destination format a conversion renders for (-1 for classes that have
// none).
int GetTextureFormatByClass(const Texture* texture);
// Draws one element of src into a pooled temporary render texture shaped
// and formatted for dst; null (with the reason logged) when it cannot.  The
// caller returns the temporary to the pool.
RenderTexture* ConvertTextureIntoTemporary(Texture* src, int srcElement, Texture* dst, int dstElement);
// One element of src into dstElement of dst in dst's format, by drawing it
// into a temporary render texture and copying that on the device.
bool ConvertTexture(Texture* src, int srcElement, Texture* dst, int dstElement);
