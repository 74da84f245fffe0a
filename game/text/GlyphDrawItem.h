// Glyphs drawn one quad at a time: a draw item holds one glyph's placement,
// matrix and material instance; material pools hand out instance copies of
// a source material (a font with a language fallback has a variant pool
// whose copies carry the language font's texture), and items and instances
// are recycled so texts change every frame without allocating.
//
// Thread rule: main thread (the pools are class-wide).
#pragma once
#include <cstdint>

#include "game/scene/TransformState.h"
#include "game/services/Localization.h"
#include "game/services/Pools.h"
#include "game/text/GlyphTextBuilder.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct GlyphDrawItem : System::Object
{
    static constexpr int32_t kDefaultLayer = 5;

    Ref<TransformState> m_hState;
    Ref<GlyphEntry> m_hGlyph;
    Ref<ZeruzEngine::Material> m_hMaterial;
    ZeruzEngine::Matrix4x4 m_matrix;
    ZeruzEngine::Matrix4x4 m_pivotMatrix;
    ZeruzEngine::Vector3 m_position;
    ZeruzEngine::Vector3 m_scale;
    ZeruzEngine::Vector3 m_pivot;
    ZeruzEngine::Quaternion m_rotation;
    ZeruzEngine::Vector3 m_basePosition;
    ZeruzEngine::Vector3 m_baseScale;
    int32_t m_layer;
    bool m_visible;
    bool m_hasPivot;
    bool m_fromFallback;
    // The caller's line index of the glyph (text layouts).
    int32_t m_line;

    void Ctor();
    void SetTransform(ZeruzEngine::Vector3 position, ZeruzEngine::Quaternion rotation, ZeruzEngine::Vector3 scale);
    void SetPivot(float x, float y);
    void UpdateMatrix(const ZeruzEngine::Matrix4x4& parent);
    void Draw();

    ZERUZ_CLASS(GlyphDrawItem, System::Object, "Game.dll", "Game", "GlyphDrawItem")
    {
        b.Field("m_hState", &GlyphDrawItem::m_hState)
            .Field("m_hGlyph", &GlyphDrawItem::m_hGlyph)
            .Field("m_hMaterial", &GlyphDrawItem::m_hMaterial)
            .Field("m_layer", &GlyphDrawItem::m_layer)
            .Field("m_visible", &GlyphDrawItem::m_visible)
            .Method<&GlyphDrawItem::SetPivot>("SetPivot")
            .Method<&GlyphDrawItem::Draw>("Draw");
    }
};

struct GlyphMaterialPool : System::Object
{
    static constexpr int32_t kCapacity = 16;
    static constexpr int32_t kItemGrowth = 16;
    static constexpr int32_t kMaterialGrowth = 8;
    // The fallback mode of a font without a language fallback.
    static constexpr int32_t kNoFallback = 1;

    Ref<GlyphMaterialPool> m_hVariant;
    Ref<ZeruzEngine::Material> m_hSource;
    Ref<List<Ref<ZeruzEngine::Material>>> m_hFree;
    Ref<List<Ref<ZeruzEngine::Material>>> m_hInUse;
    int32_t m_mode;

    static inline Ref<List<Ref<GlyphMaterialPool>>> s_hPools;
    static inline Ref<List<Ref<GlyphDrawItem>>> s_hFreeItems;
    static inline Ref<LanguageChangedHandler> s_hLanguageHandler;

    void Ctor(Ref<ZeruzEngine::Material> source, int32_t mode, int32_t capacity, bool isVariant);

    static Ref<GlyphMaterialPool> Get(Ref<ZeruzEngine::Material> source, int32_t mode);
    Ref<GlyphDrawItem> Acquire(bool useFallback);
    void Release(Ref<GlyphDrawItem> item);
    int32_t EnsureCapacity(int32_t count);
    static int32_t ReserveAll(int32_t count);
    void RefreshFontTexture();
    void DestroyFree();
    Ref<GlyphMaterialPool> GetVariant() { return m_hVariant; }
    int32_t FreeCount() { return m_hFree->get_Count(); }
    static int32_t FreeItemCount() { return s_hFreeItems == nullptr ? 0 : s_hFreeItems->get_Count(); }

    static void OnLanguageChanging(Ref<Localization> source);
    // The class-wide state back to its start (tests).
    static void ResetClassState();

    ZERUZ_CLASS(GlyphMaterialPool, System::Object, "Game.dll", "Game", "GlyphMaterialPool")
    {
        b.Field("m_hVariant", &GlyphMaterialPool::m_hVariant)
            .Field("m_hSource", &GlyphMaterialPool::m_hSource)
            .Field("m_hFree", &GlyphMaterialPool::m_hFree)
            .Field("m_hInUse", &GlyphMaterialPool::m_hInUse)
            .Field("m_mode", &GlyphMaterialPool::m_mode)
            .StaticField("s_hPools", &s_hPools).StaticField("s_hFreeItems", &s_hFreeItems).StaticField("s_hLanguageHandler", &s_hLanguageHandler);
    }

private:
    static void AddItems(int32_t count);
    void AddMaterials(int32_t count);
};

// The names the level code uses for the same classes.
using GlyphQuad = GlyphDrawItem;
using GlyphQuadPool = GlyphMaterialPool;
}  // namespace Game
