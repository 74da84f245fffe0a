// An asset packing many sprites into shared textures: per packed sprite the
// texture mapping in the packed texture, keyed by the sprite's render-data
// key, and the one tag sprites name it by.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/open_hash_map.h"

// The 24 key bytes hashed with both seeds 0, the four result words folded
// by exclusive or.
struct SpriteRenderDataKeyHash
{
    uint32_t operator()(const SpriteRenderDataKey& key) const;
};

class SpriteAtlas : public NamedObject
{
    ZERUZ_OBJECT_TYPE(SpriteAtlas)
    ZERUZ_DECLARE_TRANSFER(SpriteAtlas)
public:
    explicit SpriteAtlas(MemLabelId label);
    ~SpriteAtlas() override;

    typedef open_hash_map<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHash> RenderDataMap;

    // The entry of the sprite's key, or null.
    const SpriteAtlasData* GetAtlasData(const Sprite& sprite) const;
    // False for a null sprite.
    bool CanBindTo(const Sprite* sprite) const { return sprite != nullptr && GetAtlasData(*sprite) != nullptr; }
    // Inserts unless the key is present: the first of duplicate keys stays.
    void AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data);

    RenderDataMap m_RenderDataMap;
    dynamic_array<PPtr<Sprite>> m_PackedSprites;
    std::vector<core::string> m_PackedSpriteNamesToIndex;
    core::string m_Tag;
    bool m_IsVariant = false;
};

SpriteAtlas* SpriteAtlasFromID(int32_t instanceID);
void RegisterSpriteAtlasClass();
