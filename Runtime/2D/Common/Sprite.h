// The asset of 2D drawing: a rectangle of a texture with a pivot, a border
// for sliced drawing, a pixels-per-unit scale, the render data that draws it
// and the tags of the atlases that may pack it.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;
class SpriteAtlas;
class IdPool;

// An object drawing a sprite; registered in the sprite's users list.
class SpriteUser
{
public:
    virtual ~SpriteUser();
    // The sprite is about to be destroyed.
    virtual void OnSpriteDestroying(Sprite& sprite) = 0;
    // The sprite's texture mapping changed: it was bound to a newly
    // registered atlas.
    virtual void OnSpriteAtlasAssigned(Sprite& sprite) = 0;
    bool IsLinked() const { return m_Sprite != nullptr; }

private:
    friend class Sprite;
    Sprite* m_Sprite = nullptr;
    SpriteUser* m_Prev = nullptr;
    SpriteUser* m_Next = nullptr;
};

struct SpriteBone
{
    core::string name;
    Vector3f position;
    Quaternionf rotation = Quaternionf(0, 0, 0, 0);
    float length = 0;
    int32_t parentId = 0;
};

struct SpriteRenderDataKey
{
    uint32_t guid[4] = {};
    int64_t id = 0;
    bool operator==(const SpriteRenderDataKey& o) const
    {
        return guid[0] == o.guid[0] && guid[1] == o.guid[1] && guid[2] == o.guid[2] && guid[3] == o.guid[3] && id == o.id;
    }
};

struct SpriteBounds
{
    Vector3f center;
    Vector3f extents;
};

// The process-wide pool of small sprite ids.
IdPool& GetSpriteIDGenerator();

class Sprite : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Sprite)
    ZERUZ_DECLARE_TRANSFER(Sprite)
public:
    explicit Sprite(MemLabelId label);
    ~Sprite() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    const SpriteRenderDataKey& GetRenderDataKey() const { return m_RenderDataKey; }

    void BindToAtlas(bool allowLateBinding);
    void AssignAtlas(SpriteAtlas& atlas);
    bool GenerateGeometry(bool upload);
    SpriteVector4f GetPadding() const;
    SpriteVector4f GetOuterUVs() const;
    SpriteVector4f GetInnerUVs() const;
    SpriteBounds GetBounds(bool flipX, bool flipY, bool symmetric) const;
    // The instance flags a read ran with: exactly the rebuild flag marks the
    // render data dirty.
    void AfterRead(uint32_t transferFlags);

    void AddUser(SpriteUser& user);
    void RemoveUser(SpriteUser& user);
    uint32_t GetSpriteID() const { return m_SpriteID; }

    SpriteRectf m_Rect;
    SpriteVector2f m_Offset;
    SpriteVector4f m_Border;
    SpriteVector2f m_Pivot;
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteRenderDataKey m_RenderDataKey;
    std::vector<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    std::vector<dynamic_array<SpriteVector2f>> m_PhysicsShape;
    std::vector<SpriteBone> m_Bones;

private:
    SpriteUser* m_FirstUser = nullptr;
    SpriteUser* m_LastUser = nullptr;
    uint32_t m_SpriteID = 0;
};

constexpr uint32_t kSpriteRebuildTransferFlags = 0x4000;
// Awake mode bit that defers atlas lookups to later registration.
constexpr int kSpriteAwakeNoAtlasLookup = 4;

// Resolves an instance id to a live sprite, or null.
Sprite* SpriteFromID(int32_t instanceID);
void RegisterSpriteClass();
// Marks every live sprite's render data for rebuilding.
void MarkAllSpritesDirty();
