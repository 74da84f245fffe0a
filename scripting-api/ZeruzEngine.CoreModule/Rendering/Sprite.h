// Sprites as scripts see them (a rectangle of a texture with pivot, border,
// mesh and atlas place), the derived values the UI reads from them, and the
// atlases the engine asks scripts for.  Sprites hold no managed state.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace ZeruzEngine
{
struct Sprite : Object
{
    void Ctor() {}
    Bounds get_bounds();
    Rect get_rect();
    // x and z the horizontal borders, y and w the vertical ones.
    Vector4 get_border();
    Vector2 get_pivot();
    Ref<Texture2D> get_texture();
    Ref<Texture2D> get_associatedAlphaSplitTexture();
    float get_pixelsPerUnit();
    Ref<rt::Array<Vector2>> get_vertices();
    Ref<rt::Array<uint16_t>> get_triangles();
    Ref<rt::Array<Vector2>> get_uv();
    bool get_packed();
    int32_t get_packingMode();
    // All zero for a packed sprite unless its packing mode is 1 (rectangle).
    Rect get_textureRect();
    Vector4 GetInnerUVs();
    Vector4 GetOuterUVs();
    Vector4 GetPadding();

    ZERUZ_CLASS(Sprite, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Sprite")
    {
        b.Method<&Sprite::get_bounds>("get_bounds")
            .Method<&Sprite::get_rect>("get_rect")
            .Method<&Sprite::get_border>("get_border")
            .Method<&Sprite::get_pivot>("get_pivot")
            .Method<&Sprite::get_texture>("get_texture")
            .Method<&Sprite::get_associatedAlphaSplitTexture>("get_associatedAlphaSplitTexture")
            .Method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit")
            .Method<&Sprite::get_vertices>("get_vertices")
            .Method<&Sprite::get_triangles>("get_triangles")
            .Method<&Sprite::get_uv>("get_uv")
            .Method<&Sprite::get_packed>("get_packed")
            .Method<&Sprite::get_packingMode>("get_packingMode")
            .Method<&Sprite::get_textureRect>("get_textureRect");
    }
};

namespace Sprites
{
struct DataUtility : System::Object
{
    static Vector4 GetInnerUV(Ref<Sprite> sprite);
    static Vector4 GetOuterUV(Ref<Sprite> sprite);
    static Vector4 GetPadding(Ref<Sprite> sprite);
    // (border.x + border.z, border.y + border.w).
    static Vector2 GetMinSize(Ref<Sprite> sprite);
    ZERUZ_CLASS(DataUtility, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Sprites", "DataUtility")
    {
        b.Method<&DataUtility::GetInnerUV>("GetInnerUV")
            .Method<&DataUtility::GetOuterUV>("GetOuterUV")
            .Method<&DataUtility::GetPadding>("GetPadding")
            .Method<&DataUtility::GetMinSize>("GetMinSize");
    }
};
}  // namespace Sprites

namespace U2D
{
struct SpriteAtlas : Object
{
    bool CanBindTo(Ref<Sprite> sprite);
    ZERUZ_CLASS(SpriteAtlas, Object, ZERUZ_CORE_MODULE, "ZeruzEngine.U2D", "SpriteAtlas")
    {
        b.Method<&SpriteAtlas::CanBindTo>("CanBindTo");
    }
};

struct SpriteAtlasManager : System::Object
{
    typedef System::ActionDelegate<Ref<SpriteAtlas>> AtlasCallback;
    typedef System::ActionDelegate<Ref<System::String>, Ref<AtlasCallback>> AtlasRequest;

    static Ref<AtlasRequest> atlasRequested;
    static Ref<AtlasCallback> onAtlasRegistered;
    // Bound to Register, made on the first request that has a handler.
    static Ref<AtlasCallback> s_RegisterDelegate;

    // Engine-called: false without a handler; else the handlers get the tag
    // and the one registration callback.
    static bool RequestAtlas(Ref<System::String> tag);
    static void Register(Ref<SpriteAtlas> spriteAtlas);
    // Engine-called once an atlas is registered.
    static void PostRegisteredAtlas(Ref<SpriteAtlas> spriteAtlas);
    static void add_onAtlasRegistered(Ref<AtlasCallback> value);
    static void remove_onAtlasRegistered(Ref<AtlasCallback> value);

    ZERUZ_CLASS(SpriteAtlasManager, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.U2D", "SpriteAtlasManager")
    {
        b.StaticField("atlasRequested", &SpriteAtlasManager::atlasRequested, rt::kFieldPrivate)
            .StaticField("onAtlasRegistered", &SpriteAtlasManager::onAtlasRegistered, rt::kFieldPrivate)
            .StaticField("<>f__mg$cache0", &SpriteAtlasManager::s_RegisterDelegate, rt::kFieldPrivate)
            .Method<&SpriteAtlasManager::RequestAtlas>("RequestAtlas")
            .Method<&SpriteAtlasManager::Register>("Register")
            .Method<&SpriteAtlasManager::PostRegisteredAtlas>("PostRegisteredAtlas")
            .Method<&SpriteAtlasManager::add_onAtlasRegistered>("add_onAtlasRegistered")
            .Method<&SpriteAtlasManager::remove_onAtlasRegistered>("remove_onAtlasRegistered");
    }
};
}  // namespace U2D
}  // namespace ZeruzEngine
