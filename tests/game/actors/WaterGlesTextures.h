// The water pixel test's textures, made where the engine's texture headers
// do not meet the shader property sheet's.
#pragma once
#include <cstdint>
#include <vector>

class Object;
class RenderTexture;

namespace watergles
{
// The 2D texture class and the materials' texture lookup, before the
// object model starts.
void RegisterWaterTextureClasses();
// An RGBA32 relief texture whose alphas are the bytes, point-filtered and
// uploaded; its instance id.  The texture joins `owned`.
int32_t MakeWaterReliefTexture(int width, int height, const std::vector<uint8_t>& alphas, std::vector<Object*>& owned);
// Gives the camera's target one float channel.
void MakeWaterTargetFloat(RenderTexture* target);
// Reads the target into an RGBA float texture with Texture2D.ReadPixels and
// returns the first channel, row by row from the bottom.
std::vector<float> ReadWaterTarget(RenderTexture* target, int size, std::vector<Object*>& owned);
// The textures left at the end, the built-in ones the texture classes made
// as the object model started among them.
void DestroyWaterBuiltinTextures();
}  // namespace watergles
