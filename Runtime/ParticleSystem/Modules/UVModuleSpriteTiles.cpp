/*
 * Turns a module's sprite list into the tile table and texture id that the renderer reads. One
 * pass resolves the sprite references, packs a tile for each sprite that has a texture and notes
 * whether the textures agree; the table is then cut to the tiles written. A disabled module or
 * grid mode keeps its old table and only loses the texture id.
 */
#include "Runtime/ParticleSystem/Modules/UVModuleSpriteTiles.h"

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"

namespace
{
Texture2D* ResolveTexture(const PPtr<Texture2D>& texture)
{
    Object* o = InstanceIDToObject(texture.m_InstanceID);
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}
}

void BuildUVModuleSpriteTiles(UVModule& m)
{
    m.spriteTextureID = 0;
    if (!m.enabled || m.mode != UVModule::kModeSprites)
        return;
    // The list's size is an upper bound; j counts the tiles written, so a skipped sprite leaves no
    // gap and later frames move down. The slots start uninitialized, which is why all eight floats
    // are set below.
    m.spriteTiles.resize_uninitialized(m.sprites.size());
    size_t j = 0;
    float firstWidth = -1.0f;
    const Texture2D* firstTexture = nullptr;
    bool sameTexture = true;
    const SpriteRenderData* firstRenderData = nullptr;
    for (const UVModuleSpriteData& entry : m.sprites)
    {
        Object* o = InstanceIDToObject(entry.sprite.m_InstanceID);
        if (o == nullptr || !o->Is<Sprite>())
            continue;
        const Sprite& sprite = *static_cast<const Sprite*>(o);
        const SpriteRenderData& rd = sprite.GetRenderData();
        if (firstRenderData == nullptr)
            firstRenderData = &rd;
        const Texture2D* texture = ResolveTexture(rd.texture);
        if (texture == nullptr)
        {
            // A sprite without a texture also counts as a mismatch: of three sprites with the
            // second one bare, two tiles remain and both show the first.
            sameTexture = false;
            continue;
        }
        const float scale = rd.downscaleMultiplier;
        const float x = rd.textureRect.x * scale, y = rd.textureRect.y * scale;
        const float width = rd.textureRect.width * scale, height = rd.textureRect.height * scale;
        if (firstWidth < 0.0f)
        {
            firstTexture = texture;
            firstWidth = width;
        }
        else if (texture != firstTexture)
            sameTexture = false;
        const float W = static_cast<float>(texture->GetDataWidth()), H = static_cast<float>(texture->GetDataHeight());
        UVModuleSpriteTile& tile = m.spriteTiles[j++];
        tile.uvMin[0] = x / W;
        tile.uvMin[1] = y / H;
        tile.uvMax[0] = (x + width) / W;
        tile.uvMax[1] = (y + height) / H;
        tile.pivotOffset[0] = 0.5f - sprite.m_Pivot.x;
        tile.pivotOffset[1] = 0.5f - sprite.m_Pivot.y;
        // Both axes are divided by the first tile's width, which keeps the aspect: a first frame
        // of 64 x 32 gives (1, 0.5), a later one of 128 x 64 gives (2, 1).
        tile.sizeScale[0] = width / firstWidth;
        tile.sizeScale[1] = height / firstWidth;
    }
    if (j > 0)
    {
        m.spriteTiles.resize_uninitialized(j);
        // Frames on different textures cannot share one draw: every frame
        // shows the first sprite.
        if (j >= 2 && !sameTexture)
            for (size_t k = 1; k < j; ++k)
                m.spriteTiles[k] = m.spriteTiles[0];
    }
    else
    {
        // Keeps the table from being empty, so the frame count in sprites mode is at least 1.
        m.spriteTiles.resize_uninitialized(1);
        m.spriteTiles[0] = UVModuleSpriteTile{{0, 0}, {0, 0}, {0, 0}, {1, 1}};
    }
    if (firstRenderData != nullptr)
        if (const Texture2D* texture = ResolveTexture(firstRenderData->texture))
            m.spriteTextureID = texture->GetTextureID(false);
}
