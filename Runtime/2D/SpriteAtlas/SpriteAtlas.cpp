#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

#include "Runtime/2D/SpriteAtlas/SpookyHashV2.h"

RuntimeTypeRecord SpriteAtlas::s_TypeRecord;

uint32_t SpriteRenderDataKeyHash::operator()(const SpriteRenderDataKey& key) const
{
    uint8_t bytes[24];
    std::memcpy(bytes, key.guid, 16);
    std::memcpy(bytes + 16, &key.id, 8);
    uint64_t h1 = 0, h2 = 0;
    SpookyHash128(bytes, sizeof(bytes), &h1, &h2);
    return uint32_t(h1) ^ uint32_t(h1 >> 32) ^ uint32_t(h2) ^ uint32_t(h2 >> 32);
}

SpriteAtlas::SpriteAtlas(MemLabelId label) : NamedObject(label), m_Tag(label) {}

SpriteAtlas::~SpriteAtlas() = default;

const SpriteAtlasData* SpriteAtlas::GetAtlasData(const Sprite& sprite) const
{
    RenderDataMap::const_iterator it = m_RenderDataMap.find(sprite.GetRenderDataKey());
    return it != m_RenderDataMap.end() ? &it->value() : nullptr;
}

void SpriteAtlas::AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data)
{
    if (m_RenderDataMap.contains(key))
        return;
    m_RenderDataMap[key] = data;
}

SpriteAtlas* SpriteAtlasFromID(int32_t instanceID)
{
    Object* o = Object::IDToPointer(instanceID);
    return o != nullptr && o->Is<SpriteAtlas>() ? static_cast<SpriteAtlas*>(o) : nullptr;
}

void RegisterSpriteAtlasClass()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterObjectClass(&SpriteAtlas::s_TypeRecord, {"SpriteAtlas", "", 687078895, TypeOf<NamedObject>(), false, false},
                        &ProduceObjectOfClass<SpriteAtlas>, sizeof(SpriteAtlas), "Core");
}
