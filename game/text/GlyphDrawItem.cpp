/*
 * Pairs recycled draw items with material copies and draws each item as one mesh. Acquire takes an
 * item from the class-wide free list and a material from its pool, or from that pool's variant
 * when the fallback is wanted; the caller then sets glyph, transform and visibility and calls
 * UpdateMatrix before Draw. Release has to go to the same pool, since the item records whether the
 * variant was used but not which pool it came from. A language change reaches the pools through
 * one class-wide handler that retextures their variants.
 */
#include "game/text/GlyphDrawItem.h"

#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// The font-texture property the glyph shaders sample.
constexpr int32_t kFontTextureEntry = 3;

// Null when there is no language font or the font has no material; RefreshFontTexture takes that
// as a reason to leave its textures alone.
Ref<Z::Texture> LanguageFontTexture()
{
    Ref<Z::Font> font = Services::GetLocalization()->GetFont();
    Ref<Z::Material> m = font != nullptr ? font->get_material() : nullptr;
    return m != nullptr ? m->get_mainTexture() : nullptr;
}

void RemoveMaterial(List<Ref<Z::Material>>* list, Z::Material* m)
{
    // The last entry fills the gap, so nothing is shifted but the order changes: removing B from
    // A, B, C, D leaves A, D, C.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        if (list->get_Item(i).Get() == m)
        {
            const int32_t last = list->get_Count() - 1;
            list->set_Item(i, list->get_Item(last));
            list->RemoveAt(last);
            return;
        }
}
}  // namespace

// --- draw items -------------------------------------------------------------------

void GlyphDrawItem::Ctor()
{
    m_hState = rt::New<TransformState>();
    m_matrix = Z::Matrix4x4::get_identity();
    m_pivotMatrix = Z::Matrix4x4::get_identity();
    m_baseScale = Z::Vector3(1.0f, 1.0f, 1.0f);
    m_layer = kDefaultLayer;
}

void GlyphDrawItem::SetTransform(Z::Vector3 position, Z::Quaternion rotation, Z::Vector3 scale)
{
    m_hState->m_position = position;
    m_hState->m_rotation = rotation;
    m_hState->m_scale = scale;
    m_position = position;
    m_rotation = rotation;
    m_scale = scale;
    m_basePosition = position;
    m_baseScale = scale;
}

void GlyphDrawItem::SetPivot(float x, float y)
{
    m_hasPivot = true;
    m_pivot = Z::Vector3(x, y, 0.0f);
    m_pivotMatrix = Z::Matrix4x4::Translate(m_pivot);
}

// The pivot is added before scaling and rotation and taken off again through the position, so the
// local point at minus the pivot is the one that stays put. With position x 10, pivot x 2 and
// scale 2, local x -2 lands on 8 whatever the scale, while local x 0 lands on (0 + 2) * 2 + 8 =
// 12.
void GlyphDrawItem::UpdateMatrix(const Z::Matrix4x4& parent)
{
    // With a pivot the glyph turns and scales about it.
    if (m_hasPivot)
        m_matrix = parent * Z::Matrix4x4::TRS(m_position - m_pivot, m_rotation, m_scale) * m_pivotMatrix;
    else
        m_matrix = parent * Z::Matrix4x4::TRS(m_position, m_rotation, m_scale);
}

void GlyphDrawItem::Draw()
{
    // GlyphTextBuilder::Clear destroys meshes and nulls them in the shared entry, so an item still
    // holding such an entry draws nothing.
    if (!m_visible || m_hGlyph == nullptr || m_hGlyph->m_hMesh == nullptr)
        return;
    Z::Graphics::DrawMesh(m_hGlyph->m_hMesh, m_matrix, m_hMaterial, m_layer, nullptr, 0, nullptr, Z::Rendering::ShadowCastingMode::Off,
                          false, nullptr, Z::Rendering::LightProbeUsage::Off);
}

// --- material pools ---------------------------------------------------------------

void GlyphMaterialPool::Ctor(Ref<Z::Material> source, int32_t mode, int32_t capacity, bool isVariant)
{
    m_mode = mode;
    m_hSource = source;
    m_hFree = rt::New<List<Ref<Z::Material>>>(capacity);
    if (mode == kNoFallback)
        m_hVariant = this;
    else if (isVariant)
    {
        m_hVariant = this;
        // Of the three cases this one alone tracks the materials handed out, because they have to
        // be retextured while in use.
        m_hInUse = rt::New<List<Ref<Z::Material>>>(capacity);
        // Runs while the free list is still empty: it sets the texture on the source, and the
        // copies made by AddMaterials below inherit it.
        RefreshFontTexture();
    }
    else
        m_hVariant = rt::New<GlyphMaterialPool>(rt::New<Z::Material>(source), mode, capacity, true);
    // Items are shared by all pools, so they are added here just when none are free. For a first
    // pool with a variant and capacity 16, the variant's constructor adds 16 items, this one adds
    // none, and each pool gets 16 materials of its own.
    if (FreeItemCount() == 0)
        AddItems(capacity);
    AddMaterials(capacity);
}

void GlyphMaterialPool::AddItems(int32_t count)
{
    if (s_hFreeItems == nullptr)
        s_hFreeItems = rt::New<List<Ref<GlyphDrawItem>>>(256);
    for (int32_t i = 0; i < count; ++i)
        s_hFreeItems->Add(rt::New<GlyphDrawItem>());
}

void GlyphMaterialPool::AddMaterials(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        m_hFree->Add(rt::New<Z::Material>(m_hSource));
}

Ref<GlyphMaterialPool> GlyphMaterialPool::Get(Ref<Z::Material> source, int32_t mode)
{
    if (s_hPools == nullptr)
        s_hPools = rt::New<List<Ref<GlyphMaterialPool>>>(16);
    if (s_hLanguageHandler == nullptr)
    {
        s_hLanguageHandler = LanguageChangedHandler::Bind<&GlyphMaterialPool::OnLanguageChanging>();
        Services::GetLocalization()->add_OnLanguageChangedA(s_hLanguageHandler);
    }
    // One pool per source material whatever the mode asked for.
    for (int32_t i = 0; i < s_hPools->get_Count(); ++i)
        if (s_hPools->get_Item(i)->m_hSource.Get() == source.Get())
            return s_hPools->get_Item(i);
    Ref<GlyphMaterialPool> pool = rt::New<GlyphMaterialPool>(source, mode, kCapacity, false);
    s_hPools->Add(pool);
    return pool;
}

Ref<GlyphDrawItem> GlyphMaterialPool::Acquire(bool useFallback)
{
    GlyphMaterialPool* pool = useFallback ? m_hVariant.Get() : this;
    if (FreeItemCount() == 0)
        AddItems(kItemGrowth);
    const int32_t lastItem = s_hFreeItems->get_Count() - 1;
    Ref<GlyphDrawItem> item = s_hFreeItems->get_Item(lastItem);
    s_hFreeItems->RemoveAt(lastItem);
    if (pool->m_hFree->get_Count() == 0)
        pool->AddMaterials(kMaterialGrowth);
    const int32_t lastMaterial = pool->m_hFree->get_Count() - 1;
    item->m_hMaterial = pool->m_hFree->get_Item(lastMaterial);
    pool->m_hFree->RemoveAt(lastMaterial);
    item->m_fromFallback = useFallback;
    if (pool->m_hInUse != nullptr)
        pool->m_hInUse->Add(item->m_hMaterial);
    return item;
}

void GlyphMaterialPool::Release(Ref<GlyphDrawItem> item)
{
    GlyphMaterialPool* pool = this;
    while (item->m_fromFallback)
    {
        item->m_fromFallback = false;
        pool = pool->m_hVariant.Get();
    }
    if (pool->m_hInUse != nullptr)
        RemoveMaterial(pool->m_hInUse.Get(), item->m_hMaterial.Get());
    s_hFreeItems->Add(item);
    if (item->m_hMaterial != nullptr)
        pool->m_hFree->Add(item->m_hMaterial);
    item->m_visible = false;
    item->m_hGlyph = nullptr;
    item->m_hMaterial = nullptr;
}

int32_t GlyphMaterialPool::EnsureCapacity(int32_t count)
{
    // Goes through this pool and then its variant, stopping at the pool that is its own variant.
    // With count 40 and 16 free everywhere, each pool gains 24 materials, while the shared items
    // gain 24 on the first pass and none on the second.
    for (GlyphMaterialPool* pool = this;; pool = pool->m_hVariant.Get())
    {
        if (pool->m_hFree->get_Count() < count)
            pool->AddMaterials(count - pool->m_hFree->get_Count());
        if (FreeItemCount() < count)
            AddItems(count - FreeItemCount());
        if (pool->m_hVariant.Get() == pool)
            break;
    }
    return FreeItemCount();
}

int32_t GlyphMaterialPool::ReserveAll(int32_t count)
{
    int32_t items = FreeItemCount();
    if (s_hPools != nullptr)
        for (int32_t i = 0; i < s_hPools->get_Count(); ++i)
            items = s_hPools->get_Item(i)->EnsureCapacity(count);
    return items;
}

void GlyphMaterialPool::RefreshFontTexture()
{
    if (m_mode == kNoFallback)
        return;
    Ref<Z::Texture> t = LanguageFontTexture();
    // Without a language font the source's own font texture stays: a null
    // texture would draw every glyph as a solid block.
    if (t == nullptr || m_hSource->get_mainTexture().Get() == t.Get())
        return;
    const int32_t id = ShaderPropertyIds::Get(kFontTextureEntry);
    // The source is changed too, so copies that AddMaterials makes later carry the new texture.
    m_hSource->SetTexture(id, t);
    for (int32_t i = 0; i < m_hFree->get_Count(); ++i)
        m_hFree->get_Item(i)->SetTexture(id, t);
    if (m_hInUse != nullptr)
        for (int32_t i = 0; i < m_hInUse->get_Count(); ++i)
            m_hInUse->get_Item(i)->SetTexture(id, t);
}

// Destroys this pool's free materials, not those in use or those of a separate variant, yet
// empties the item list shared by all pools; the next Acquire refills it.
void GlyphMaterialPool::DestroyFree()
{
    for (int32_t i = 0; i < m_hFree->get_Count(); ++i)
        Z::Object::Destroy(m_hFree->get_Item(i).Get());
    m_hFree->Clear();
    if (s_hFreeItems != nullptr)
        s_hFreeItems->Clear();
}

void GlyphMaterialPool::OnLanguageChanging(Ref<Localization>)
{
    if (s_hPools != nullptr)
        for (int32_t i = 0; i < s_hPools->get_Count(); ++i)
            s_hPools->get_Item(i)->m_hVariant->RefreshFontTexture();
}

void GlyphMaterialPool::ResetClassState()
{
    // Unsubscribing needs the handler, so it comes before the handler is dropped; the next Get
    // binds and subscribes a new one.
    if (s_hLanguageHandler != nullptr && Services::m_hLocalization != nullptr)
        Services::m_hLocalization->remove_OnLanguageChangedA(s_hLanguageHandler);
    s_hLanguageHandler = nullptr;
    s_hPools = nullptr;
    s_hFreeItems = nullptr;
}
}  // namespace Game

ZERUZ_REGISTER(Game::GlyphDrawItem)
ZERUZ_REGISTER(Game::GlyphMaterialPool)
