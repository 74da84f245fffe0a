// The small textures the engine makes in code at graphics start-up (solid
// colours for shader properties nothing else was assigned to), kept in
// globals for the renderers and the scripts.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

class Texture2D;
enum TextureFormat : int32_t;

// Writes one pixel of level 0: (texture, pixel address, x, y, width, height).
typedef void (*BuiltinTexturePixelFunction)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);

// A hidden, never saved texture named `name` (when given) whose level 0 the
// function fills pixel by pixel, uploaded (with its rebuilt mips when asked).
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexturePixelFunction fillPixel,
                                  int colorSpace, bool mipmaps);

// Makes the built-in textures once; the reset forgets them so a later
// start-up makes them again.
void InitializeBuiltinTextures();
void ResetBuiltinTextureGlobals();

// "ZeruzWhite" and "ZeruzBlack": 4 x 4 RGBA32 in sRGB; null before start-up.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
