// The small textures the engine makes in code at graphics start-up (solid
// colours, a flat normal map, a random-rotation pattern, a grey ramp, a
// halo, the light attenuation ramp, the specular look-up, dither masks and
// the default per texture dimension), bound to the built-in texture
// properties and kept in globals for the renderers and the scripts.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Texture;
struct TextureValue;
enum TextureFormat : int32_t;

// Writes one pixel of level 0: (texture, pixel address, x, y, width, height).
typedef void (*BuiltinTexturePixelFunction)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);

// A hidden, never saved texture named `name` (when given) whose level 0 the
// function fills pixel by pixel, uploaded (with its rebuilt mips when asked).
// colorSpace -1 leaves the texture's own colour space.
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexturePixelFunction fillPixel,
                                  int colorSpace, bool mipmaps);

// Makes the built-in textures once; the reset forgets them so a later
// start-up makes them again.
void InitializeBuiltinTextures();
void ResetBuiltinTextureGlobals();

// Null before start-up.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// Dimension 0 to 6; 0 when none.
TextureID GetDefaultTextureID(int dimension);
// The default binding entry of the dimension, or the extra 2D entry when
// the flag is set.
const TextureValue& GetDefaultTexEnv(int dimension, bool alternative);

// Looked up by name by the tests and the scripts; null when not made.
Texture2D* FindBuiltinTexture2D(const char* name);
// Any built-in texture, cube, volume and array ones included.
Texture* FindBuiltinTexture(const char* name);

// A hidden 1 x 1 RGBA32 cube map whose six faces are `color`, clamped.
class Cubemap;
struct ColorRGBA32;
Cubemap* CreateBuiltinCubemap(const char* name, const ColorRGBA32& color);

// The light falloff at t = d^2 / r^2: 1 / (1 + 25 t), faded linearly to 0
// between t = 0.64 and 1, and 0 beyond the range.
float LightAttenuation(float t);
