// Whether a compressed texture format must be decoded on the CPU before the
// device can sample it.
#pragma once

bool TextureFormatNeedsDecompression(int textureFormat, bool sRGB);
