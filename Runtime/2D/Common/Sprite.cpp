/*
 * Ties a sprite to its atlas, its render data and the objects that draw it. On awake the sprite
 * looks for an atlas and copies that atlas's texture mapping into its render data, which marks the
 * mesh dirty; GenerateGeometry later recomputes the texture coordinates and uploads the mesh.
 * Users sit in an intrusive doubly linked list that the sprite does not own, and they are told
 * when an atlas is assigned or the sprite is going away. The UV, padding and bounds queries
 * compute their results from the current rectangles on every call.
 */
#include "Runtime/2D/Common/Sprite.h"

#include <cmath>
#include <limits>

#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/IdPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Graphics/Texture2D.h"

RuntimeTypeRecord Sprite::s_TypeRecord;

SpriteUser::~SpriteUser()
{
    // Unlinking here keeps the sprite's list from pointing at a destroyed user.
    if (m_Sprite != nullptr)
        m_Sprite->RemoveUser(*this);
}

namespace
{
LazyStatic<IdPool> s_SpriteIDGenerator(kMemResource, "Rendering", "SpriteIDGenerator");
}

IdPool& GetSpriteIDGenerator() { return *s_SpriteIDGenerator; }

namespace
{
Texture2D* SpriteTextureOf(const SpriteRenderData& rd)
{
    // Resolving the id on each call, with a type check, means a destroyed texture or an id of
    // another class gives null instead of a bad cast.
    Object* o = Object::IDToPointer(rd.texture.m_InstanceID);
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}
}

Sprite* SpriteFromID(int32_t instanceID)
{
    Object* o = Object::IDToPointer(instanceID);
    return o != nullptr && o->Is<Sprite>() ? static_cast<Sprite*>(o) : nullptr;
}

Sprite::Sprite(MemLabelId label) : NamedObject(label) {}

Sprite::~Sprite()
{
    // Users outliving an object destroyed without its cleanup lose their link.
    for (SpriteUser* u = m_FirstUser; u != nullptr;)
    {
        SpriteUser* next = u->m_Next;
        u->m_Sprite = nullptr;
        u->m_Prev = u->m_Next = nullptr;
        u = next;
    }
}

void Sprite::AddUser(SpriteUser& user)
{
    // A user is in one list at a time, so it leaves its old sprite first. Adding it again to the
    // same sprite moves it to the end.
    if (user.m_Sprite != nullptr)
        user.m_Sprite->RemoveUser(user);
    user.m_Sprite = this;
    user.m_Prev = m_LastUser;
    user.m_Next = nullptr;
    if (m_LastUser != nullptr)
        m_LastUser->m_Next = &user;
    else
        m_FirstUser = &user;
    m_LastUser = &user;
}

void Sprite::RemoveUser(SpriteUser& user)
{
    // A user linked elsewhere or nowhere is left alone, so removing twice does nothing.
    if (user.m_Sprite != this)
        return;
    (user.m_Prev != nullptr ? user.m_Prev->m_Next : m_FirstUser) = user.m_Next;
    (user.m_Next != nullptr ? user.m_Next->m_Prev : m_LastUser) = user.m_Prev;
    user.m_Sprite = nullptr;
    user.m_Prev = user.m_Next = nullptr;
}

void Sprite::CleanupBeforeDestroy()
{
    // Each user hears once, in list order, and may unlink itself meanwhile.
    for (SpriteUser* u = m_FirstUser; u != nullptr;)
    {
        // The successor is read before the call, because a user that unlinks itself clears its own
        // m_Next.
        SpriteUser* next = u->m_Next;
        u->OnSpriteDestroying(*this);
        u = next;
    }
    while (m_FirstUser != nullptr)
        RemoveUser(*m_FirstUser);
    m_RD.Release();
    if (m_SpriteID != 0)
        GetSpriteIDGenerator().Release(m_SpriteID);
    // Zero means no id, so a second cleanup does not release the id again.
    m_SpriteID = 0;
}

void Sprite::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    BindToAtlas((awakeMode & kSpriteAwakeNoAtlasLookup) == 0);
    // An id already held survives repeated awakes. Only the low 24 bits are kept, and that masked
    // value is what cleanup hands back to the pool.
    if (m_SpriteID == 0)
        m_SpriteID = GetSpriteIDGenerator().Allocate() & 0xFFFFFFu;
}

void Sprite::BindToAtlas(bool allowLateBinding)
{
    SpriteAtlas* atlas = SpriteAtlasFromID(m_SpriteAtlas.m_InstanceID);
    // The search by tag runs only when the stored id resolves to no live atlas. A hit is stored,
    // so the next call resolves it directly.
    if (allowLateBinding && atlas == nullptr && !m_AtlasTags.empty())
    {
        atlas = GetSpriteAtlasManager().FindAtlasForSprite(*this);
        if (atlas != nullptr)
            m_SpriteAtlas.m_InstanceID = atlas->GetInstanceID();
    }
    if (atlas == nullptr)
        return;
    // An atlas without an entry for this sprite leaves the sprite's own texture mapping in place.
    if (const SpriteAtlasData* data = atlas->GetAtlasData(*this))
        m_RD.CopyAtlasData(*data);
}

void Sprite::AssignAtlas(SpriteAtlas& atlas)
{
    // The id is set before binding so that BindToAtlas resolves this atlas instead of searching,
    // and users are told after the new mapping has been copied.
    m_SpriteAtlas.m_InstanceID = atlas.GetInstanceID();
    BindToAtlas(true);
    for (SpriteUser* u = m_FirstUser; u != nullptr;)
    {
        SpriteUser* next = u->m_Next;
        u->OnSpriteAtlasAssigned(*this);
        u = next;
    }
}

bool Sprite::GenerateGeometry(bool upload)
{
    if (SpriteTextureOf(m_RD) == nullptr && (m_RD.settingsRaw & kSpriteGenerateWithoutTexture) == 0)
        return false;
    // With the without-texture flag set and no texture, this returns early and the mesh is
    // uploaded with the coordinates it already holds.
    m_RD.GenerateUVs(false, m_Pivot, m_Rect);
    if (upload && PeekGfxDevice() != nullptr)
        m_RD.UploadToGPU(GetGfxDevice());
    return true;
}

SpriteVector4f Sprite::GetPadding() const
{
    const SpriteRenderData& rd = m_RD;
    // Left, bottom, right, top: the margins trimmed off the full rectangle. With width 100, offset
    // 10 and a packed width of 70, the right margin is 100 - (10 + 70) = 20.
    return {rd.textureRectOffset.x, rd.textureRectOffset.y, m_Rect.width - (rd.textureRectOffset.x + rd.textureRect.width),
            m_Rect.height - (rd.textureRectOffset.y + rd.textureRect.height)};
}

SpriteVector4f Sprite::GetOuterUVs() const
{
    Texture2D* tex = SpriteTextureOf(m_RD);
    if (tex == nullptr)
        return {0, 0, 1, 1};
    float tx, ty;
    tex->GetTexelSize(tx, ty);
    const float d = m_RD.downscaleMultiplier;
    const SpriteRectf& r = m_RD.textureRect;
    return {r.x * tx * d, r.y * ty * d, (r.x + r.width) * tx * d, (r.y + r.height) * ty * d};
}

SpriteVector4f Sprite::GetInnerUVs() const
{
    Texture2D* tex = SpriteTextureOf(m_RD);
    if (tex == nullptr)
        return {0, 0, 1, 1};
    float tx, ty;
    tex->GetTexelSize(tx, ty);
    const float d = m_RD.downscaleMultiplier;
    // Stepping back by the trim offset gives the texture position of the untrimmed rectangle,
    // since the border is measured from its edges and not from the packed ones.
    const float ox = m_RD.textureRect.x - m_RD.textureRectOffset.x, oy = m_RD.textureRect.y - m_RD.textureRectOffset.y;
    return {(ox + m_Border.x) * tx * d, (oy + m_Border.y) * ty * d, (ox + m_Rect.width - m_Border.z) * tx * d,
            (oy + m_Rect.height - m_Border.w) * ty * d};
}

SpriteBounds Sprite::GetBounds(bool flipX, bool flipY, bool symmetric) const
{
    const float p = m_PixelsToUnits;
    // The symmetric box is centred on the pivot and reaches the farther edge. A pivot of 0.2 gives
    // 0.3 + 0.5 = 0.8 of the width to both sides, so flipping cannot change it.
    const float fx = symmetric ? std::fabs(m_Pivot.x - 0.5f) + 0.5f : 0.5f;
    const float fy = symmetric ? std::fabs(m_Pivot.y - 0.5f) + 0.5f : 0.5f;
    const float hx = m_Rect.width / p * fx, hy = m_Rect.height / p * fy;
    const float cx = symmetric ? 0.0f : m_Offset.x / p, cy = symmetric ? 0.0f : m_Offset.y / p;
    float x0 = -hx - cx, x1 = hx - cx, y0 = -hy - cy, y1 = hy - cy;
    if (flipX)
    {
        // Mirroring about the origin swaps and negates the ends, so -0.8 to 0.2 becomes -0.2 to
        // 0.8; the copy is needed because x0 is overwritten first.
        const float a = x0;
        x0 = -x1;
        x1 = -a;
    }
    if (flipY)
    {
        const float a = y0;
        y0 = -y1;
        y1 = -a;
    }
    // Enclose both corners in an empty box.
    const float inf = std::numeric_limits<float>::infinity();
    float minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    for (float x : {x0, x1})
    {
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
    }
    for (float y : {y0, y1})
    {
        minY = std::fmin(minY, y);
        maxY = std::fmax(maxY, y);
    }
    return {Vector3f((minX + maxX) / 2, (minY + maxY) / 2, 0), Vector3f((maxX - minX) / 2, (maxY - minY) / 2, 0.1f)};
}

void Sprite::AfterRead(uint32_t transferFlags)
{
    // An exact comparison: the rebuild flag combined with any other flag does not mark the data
    // dirty.
    if (transferFlags == kSpriteRebuildTransferFlags)
        m_RD.MarkDirty();
    // Indices past the vertices or a half index would make every draw read
    // outside the mesh: such data is refused and the sprite draws nothing.
    if (!m_RD.HasSoundGeometry())
    {
        ErrorStringMsg("Sprite '%s' has indices outside its vertices; its mesh is dropped.", GetName());
        SharedMeshData* g = m_RD.GetGeometry();
        if (g != nullptr)
        {
            // The block may be shared with other holders, so it is copied before clearing, and the
            // pointer is fetched again because the copy has a new address.
            m_RD.UnshareGeometry();
            g = m_RD.GetGeometry();
            g->indexBuffer.clear();
            g->subMeshes.clear();
            g->vertexData.Clear();
            m_RD.MarkDirty();
        }
    }
}

void MarkAllSpritesDirty()
{
    std::vector<Object*> sprites;
    Object::FindObjectsOfType(TypeOf<Sprite>(), sprites);
    for (Object* o : sprites)
        static_cast<Sprite*>(o)->m_RD.MarkDirty();
}

void RegisterSpriteClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The hook lets a texture reload mark all live sprites for rebuilding.
    SetTextureReloadSpriteHook(&MarkAllSpritesDirty);
    RegisterObjectClass(&Sprite::s_TypeRecord, {"Sprite", "", 213, TypeOf<NamedObject>(), false, false}, &ProduceObjectOfClass<Sprite>,
                        sizeof(Sprite), "Core");
}
