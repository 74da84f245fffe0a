// The one way the game puts a texture on a material: the shader property
// table's texture, with the alpha-only keyword switched by the texture's
// format.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"

namespace ZeruzEngine
{
struct Material;
struct Texture;
}  // namespace ZeruzEngine

namespace Game
{
using rt::Ref;

struct MaterialUtil
{
    // "_MainTex" in the shader property table.
    static constexpr int32_t kTextureEntry = 3;
    static constexpr int32_t kAlpha8Format = 1;
    static constexpr const char kAlphaOnlyKeyword[] = "ALPHA_TEXTURE";
    // Sets the texture (none clears it); the keyword is on only for an
    // Alpha8 texture.  A missing material is left alone.
    static void SetTexture(Ref<ZeruzEngine::Material> material, Ref<ZeruzEngine::Texture> texture);
};
}  // namespace Game
