// RenderTexture assets in the builder's descriptions:
//   size W H, antiAliasing N, depth 0|1|2, format N, mips 0|1,
//   generateMips 0|1, srgb 0|1, dynamicScale 0|1, bindMS 0|1, dimension N,
//   volumeDepth N, filter N, wrap U [V [W]], aniso N, name TEXT.
#pragma once
#include <string>
#include <vector>

class RenderTexture;

bool ApplyRenderTextureField(RenderTexture& texture, const std::string& key, const std::vector<std::string>& values);
