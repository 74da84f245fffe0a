// The sprite, atlas and atlas-manager calls scripts make by name.
#include <cstring>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// These structs are written straight into memory owned by the script side, so the order and size
// of their fields must match the managed types.
struct SpriteManagedRect
{
    float x, y, width, height;
};
struct SpriteManagedVector2
{
    float x, y;
};
struct SpriteManagedVector4
{
    float x, y, z, w;
};
// Centre first, then extents, as six consecutive floats.
struct SpriteManagedBounds
{
    float center[3];
    float extents[3];
};

// Resolves a stored reference by its instance ID. An ID with no object, or one naming an object of
// another type, gives null; the type check is what makes the static_cast valid.
Texture2D* SpriteBindingTexture(PPtr<Texture2D> p)
{
    Object* o = Object::IDToPointer(p.m_InstanceID);
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}

// Accepts a null destination, so callers need to check just the sprite.
void SpriteStoreVector4(SpriteManagedVector4* out, const SpriteVector4f& v)
{
    if (out != nullptr)
        *out = {v.x, v.y, v.z, v.w};
}

// Builds a managed Vector2 array. No values give an array of length zero, whereas null means the
// class was not available or the array could not be made.
ScriptingArrayPtr SpriteVector2Array(const dynamic_array<SpriteVector2f>& values)
{
    ScriptingClassPtr klass = GetCoreScriptingClasses().Vector2;
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(SpriteManagedVector2), values.size());
    // The copy is raw, so SpriteVector2f has to remain two packed floats like the managed struct:
    // 3 values copy 24 bytes.
    if (array != nullptr && !values.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(SpriteManagedVector2)), values.data(), values.size() * sizeof(SpriteManagedVector2));
    return array;
}

// Reads bit 1 of settingsRaw, while GetPacked reads bit 0. A value of 2 gives packing mode 1 and
// packed 0; a value of 3 gives 1 for both.
int32_t Sprite_GetPackingMode(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        // BindingSelf receives the exception slot and yields null when there is no usable sprite.
        // The calls below follow the same pattern and then return zero or null, or leave the
        // output alone.
        Sprite* s = BindingSelf<Sprite>(self, exception);
        return s != nullptr ? int32_t((s->m_RD.settingsRaw >> 1) & 1u) : 0;
    });
}

int32_t Sprite_GetPacked(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        return s != nullptr ? int32_t(s->m_RD.settingsRaw & 1u) : 0;
    });
}

// Struct results go out through a pointer instead of a return value. If the sprite or the pointer
// is null, nothing is written and the caller's memory keeps its contents.
void Sprite_GetTextureRect_Injected(ScriptingObjectPtr self, SpriteManagedRect* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception); s != nullptr && out != nullptr)
            *out = {s->m_RD.textureRect.x, s->m_RD.textureRect.y, s->m_RD.textureRect.width, s->m_RD.textureRect.height};
    });
}

// The sprite works out the value before SpriteStoreVector4 looks at the destination, so a null
// pointer costs the computation but causes no write.
void Sprite_GetInnerUVs_Injected(ScriptingObjectPtr self, SpriteManagedVector4* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception))
            SpriteStoreVector4(out, s->GetInnerUVs());
    });
}

void Sprite_GetOuterUVs_Injected(ScriptingObjectPtr self, SpriteManagedVector4* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception))
            SpriteStoreVector4(out, s->GetOuterUVs());
    });
}

void Sprite_GetPadding_Injected(ScriptingObjectPtr self, SpriteManagedVector4* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception))
            SpriteStoreVector4(out, s->GetPadding());
    });
}

void Sprite_get_bounds_Injected(ScriptingObjectPtr self, SpriteManagedBounds* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception); s != nullptr && out != nullptr)
        {
            // Bounds are requested with all three options off, then copied field by field, so the
            // native and managed layouts need not match.
            const SpriteBounds b = s->GetBounds(false, false, false);
            *out = {{b.center.x, b.center.y, b.center.z}, {b.extents.x, b.extents.y, b.extents.z}};
        }
    });
}

// This is the sprite's own rectangle. GetTextureRect reports the one held in the render data, and
// the two can differ.
void Sprite_get_rect_Injected(ScriptingObjectPtr self, SpriteManagedRect* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception); s != nullptr && out != nullptr)
            *out = {s->m_Rect.x, s->m_Rect.y, s->m_Rect.width, s->m_Rect.height};
    });
}

void Sprite_get_border_Injected(ScriptingObjectPtr self, SpriteManagedVector4* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception))
            SpriteStoreVector4(out, s->m_Border);
    });
}

// Returns null when the sprite is missing or when its texture reference does not resolve to a
// Texture2D, so scripts cannot tell the two apart by the result alone.
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        Texture2D* t = s != nullptr ? SpriteBindingTexture(s->m_RD.texture) : nullptr;
        return t != nullptr ? BindingObjectResult(t) : nullptr;
    });
}

// A result of 0 stands for a missing sprite, so native code reusing this must not divide by it
// unchecked.
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> float {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        return s != nullptr ? s->m_PixelsToUnits : 0.0f;
    });
}

// Same path as get_texture, but starting from the separate alpha texture reference; a sprite
// without one gives null.
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        Texture2D* t = s != nullptr ? SpriteBindingTexture(s->m_RD.alphaTexture) : nullptr;
        return t != nullptr ? BindingObjectResult(t) : nullptr;
    });
}

// The stored pivot is a fraction of the rectangle, and scripts get it in the rectangle's units. A
// 64 by 32 rectangle with pivot (0.5, 0.25) gives (32, 8). The rectangle's own x and y are not
// added, so the result is relative to its corner.
void Sprite_get_pivot_Injected(ScriptingObjectPtr self, SpriteManagedVector2* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Sprite* s = BindingSelf<Sprite>(self, exception); s != nullptr && out != nullptr)
            *out = {s->m_Rect.width * s->m_Pivot.x, s->m_Rect.height * s->m_Pivot.y};
    });
}

// Reads positions from the geometry as it stands, without calling GenerateGeometry as get_uv does.
// The values are collected in a native array first, then copied to a managed one.
ScriptingArrayPtr Sprite_get_vertices(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        if (s == nullptr)
            return nullptr;
        dynamic_array<SpriteVector2f> values;
        s->m_RD.GetVertices(values);
        return SpriteVector2Array(values);
    });
}

ScriptingArrayPtr Sprite_get_uv(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        if (s == nullptr)
            return nullptr;
        // Must come before GetUVs, so that the coordinates read are those of the geometry after
        // generation.
        s->GenerateGeometry(true);
        dynamic_array<SpriteVector2f> values;
        s->m_RD.GetUVs(values);
        return SpriteVector2Array(values);
    });
}

// Needs the managed 16-bit class as well as the sprite, so it also gives null while the script
// manager or that class is unavailable.
ScriptingArrayPtr Sprite_get_triangles(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Sprite* s = BindingSelf<Sprite>(self, exception);
        MonoManager* manager = GetMonoManagerPtr();
        if (s == nullptr || manager == nullptr || manager->GetCommonClasses().uInt16 == nullptr)
            return nullptr;
        dynamic_array<uint16_t> indices;
        s->m_RD.GetTriangles(indices);
        // The element size of 2 here must agree with the copy below: 6 indices make an array of
        // length 6 and copy 12 bytes. No indices give an empty array, not null.
        ScriptingArrayPtr array = ScriptingArrayNew(manager->GetCommonClasses().uInt16, 2, indices.size());
        if (array != nullptr && !indices.empty())
            std::memcpy(ScriptingArrayElementPtr(array, 0, 2), indices.data(), indices.size() * 2);
        return array;
    });
}

// The atlas is required and goes through BindingSelf with the exception slot. The sprite is
// optional: its lookup gets no slot, and the result is passed to the atlas as it is.
int32_t SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        SpriteAtlas* atlas = BindingSelf<SpriteAtlas>(self, exception);
        if (atlas == nullptr)
            return 0;
        return BindingBoolResult(atlas->CanBindTo(BindingOptionalObject<Sprite>(sprite)));
    });
}

// A static call with no self. The exception slot is left unnamed because nothing here reports
// through it, and the atlas lookup is the optional kind.
void SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    BindingCall([&](ScriptingExceptionPtr*) { GetSpriteAtlasManager().Register(BindingOptionalObject<SpriteAtlas>(atlas)); });
}
} // namespace

// Scripts find these functions by the exact text of the name, so renaming a method on one side
// requires the same change on the other. Parameters and return types have to match the managed
// declarations as well.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::GetPackingMode", Sprite_GetPackingMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::GetPacked", Sprite_GetPacked)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::GetTextureRect_Injected", Sprite_GetTextureRect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::GetInnerUVs_Injected", Sprite_GetInnerUVs_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::GetOuterUVs_Injected", Sprite_GetOuterUVs_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::GetPadding_Injected", Sprite_GetPadding_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_bounds_Injected", Sprite_get_bounds_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_rect_Injected", Sprite_get_rect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_border_Injected", Sprite_get_border_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_texture", Sprite_get_texture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_pixelsPerUnit", Sprite_get_pixelsPerUnit)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_associatedAlphaSplitTexture", Sprite_get_associatedAlphaSplitTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_pivot_Injected", Sprite_get_pivot_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_vertices", Sprite_get_vertices)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_triangles", Sprite_get_triangles)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Sprite::get_uv", Sprite_get_uv)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.U2D.SpriteAtlas::CanBindTo", SpriteAtlas_CanBindTo)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.U2D.SpriteAtlasManager::Register", SpriteAtlasManager_Register)
