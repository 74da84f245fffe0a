/*
 * Holds the render data of packed sprites, finds it by sprite key, and reads or writes it with the
 * asset. The transfer code does not get the hash map itself but a view that looks like an STL map
 * and converts keys between their run-time and stored forms. Loading through the view and adding
 * through AddRenderData follow one rule: data already present under a key is not replaced.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

#include <cstring>

#include "Runtime/2D/Common/SpriteTransfer.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace
{
// The render-data map as the transfers see a map: entries of (stored key,
// data), inserted unless the key is already present.
class SpriteAtlasMapView
{
public:
    typedef SpriteStoredKey key_type;
    typedef SpriteAtlasData mapped_type;
    struct Entry
    {
        // The key is a converted copy, whereas the data is a reference into the map, so whatever a
        // transfer does to it happens to the atlas's own entry.
        SpriteStoredKey first;
        SpriteAtlasData& second;
    };

    explicit SpriteAtlasMapView(SpriteAtlas::RenderDataMap& map) : m_Map(map)
    {
        for (auto it = m_Map.begin(); it != m_Map.end(); ++it)
            m_Entries.push_back(Entry{SpriteKeyToStored(it->key()), it->value()});
    }
    size_t size() const { return m_Map.size(); }
    void clear()
    {
        m_Entries.clear();
        m_Map.clear();
    }
    // Goes to the map only. The entries are a snapshot taken by the constructor, so an inserted
    // pair counts in size() but does not show up between begin() and end().
    void insert(std::pair<SpriteStoredKey, SpriteAtlasData>&& entry)
    {
        const SpriteRenderDataKey key = SpriteKeyFromStored(entry.first);
        if (!m_Map.contains(key))
            m_Map[key] = entry.second;
    }
    std::vector<Entry>::iterator begin() { return m_Entries.begin(); }
    std::vector<Entry>::iterator end() { return m_Entries.end(); }

private:
    SpriteAtlas::RenderDataMap& m_Map;
    std::vector<Entry> m_Entries;
};
}

template<>
struct SerializeTraits<SpriteAtlasMapView>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteAtlasMapView& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

RuntimeTypeRecord SpriteAtlas::s_TypeRecord;

uint32_t SpriteRenderDataKeyHash::operator()(const SpriteRenderDataKey& key) const
{
    // The two parts are packed by hand, 16 bytes of guid and then 8 of id, so that padding in the
    // key struct could never make equal keys hash differently.
    uint8_t bytes[24];
    std::memcpy(bytes, key.guid, 16);
    std::memcpy(bytes + 16, &key.id, 8);
    uint64_t h1 = 0, h2 = 0;
    SpookyHash128(bytes, sizeof(bytes), &h1, &h2);
    return uint32_t(h1) ^ uint32_t(h1 >> 32) ^ uint32_t(h2) ^ uint32_t(h2 >> 32);
}

SpriteAtlas::SpriteAtlas(MemLabelId label) : NamedObject(label), m_Tag(label) {}

SpriteAtlas::~SpriteAtlas() = default;

template<class TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_PackedSprites, "m_PackedSprites");
    transfer.Align();
    transfer.Transfer(m_PackedSpriteNamesToIndex, "m_PackedSpriteNamesToIndex");
    transfer.Align();
    // The view refers to m_RenderDataMap, so pairs inserted while reading land in the atlas at
    // once and nothing has to be copied back.
    SpriteAtlasMapView map(m_RenderDataMap);
    transfer.Transfer(map, "m_RenderDataMap");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Align();
    transfer.Transfer(m_IsVariant, "m_IsVariant");
    transfer.Align();
}

ZERUZ_IMPLEMENT_TRANSFER(SpriteAtlas)

const SpriteAtlasData* SpriteAtlas::GetAtlasData(const Sprite& sprite) const
{
    RenderDataMap::const_iterator it = m_RenderDataMap.find(sprite.GetRenderDataKey());
    // The pointer leads into the map and is good only while that entry stays in place.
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
    // An id can outlive its atlas or belong to an object of another class; both come back as null,
    // which callers use to detect dead registrations.
    return o != nullptr && o->Is<SpriteAtlas>() ? static_cast<SpriteAtlas*>(o) : nullptr;
}

void RegisterSpriteAtlasClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&SpriteAtlas::s_TypeRecord, {"SpriteAtlas", "", 687078895, TypeOf<NamedObject>(), false, false},
                        &ProduceObjectOfClass<SpriteAtlas>, sizeof(SpriteAtlas), "Core");
}
