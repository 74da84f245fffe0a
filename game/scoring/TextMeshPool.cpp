/*
 * Builds each text as a row of glyph objects and lends the rows out by alignment and text. Acquire
 * takes an item from a free list, making more through MakeItem when needed, and Release restores
 * its colours and placement before putting it back. Items with a pool show quads from two shared
 * mesh maps, one for plain and one for language glyphs, while items without a pool own their
 * meshes. The constructor subscribes to font changes, and OnFontsChanged then updates the shared
 * quads first and the rows after them, lent and free alike.
 */
#include "game/scoring/TextMeshPool.h"

#include <string>

#include "game/scene/SceneUtil.h"
#include "game/services/GameUtil.h"
#include "game/services/Localization.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// Copies the whole text for each added character; GetCharMesh pays for this only when it meets a
// character for the first time.
Ref<System::String> Appended(Ref<System::String> text, char16_t c)
{
    std::u16string chars(text->Chars(), size_t(text->get_Length()));
    chars.push_back(c);
    return rt::NewStringUtf16(chars.data(), int32_t(chars.size()));
}

// The quad's horizontal offset that puts a glyph's box around its origin
// in the way the rows lay them out.
float CentringOffset(const Z::CharacterInfo& info) { return float(info.get_minX() - info.get_maxX()) * 0.5f; }

// Null when the font or its material is missing, which UpdateLanguageMaterial takes as a reason to
// keep the texture it has.
Ref<Z::Texture> FontTexture(Ref<Z::Font> font)
{
    if (font == nullptr)
        return nullptr;
    Ref<Z::Material> m = font->get_material();
    return m != nullptr ? m->get_mainTexture() : nullptr;
}

// Remembers the transform's present position and scale as the node's rest placement, which Release
// later puts back.
void RecordPlacement(SceneNode* node)
{
    node->m_localPosition = node->m_hTransform->get_localPosition();
    node->m_localScale = node->m_hTransform->get_localScale();
    node->m_hTransformState->CaptureFrom(node->m_hTransform);
}
}  // namespace

// --- items ------------------------------------------------------------------------

void TextMeshItem::Ctor(int32_t alignment, Ref<System::String> text, Ref<TextMeshPool> pool, Ref<GlyphTextBuilder> glyphs)
{
    // Has to exist before Build, whose first step walks it through DestroyGlyphs.
    m_hNodes = rt::New<List<Ref<SceneNode>>>(16);
    m_alignment = alignment;
    m_text = text;
    m_hPool = pool;
    m_hGlyphs = glyphs;
    m_visible = false;
    m_hObject = rt::New<Z::GameObject>(text);
    m_hTransform = m_hObject->get_transform();
    // With a pool the material is asked for at each build instead, since it depends on the text's
    // first character.
    if (pool == nullptr && glyphs != nullptr)
        m_hOwnMaterial = glyphs->GetFont()->get_material();
    Build(false);
}

// Lays the glyphs out from x = 0 and then shifts the row for its alignment. With inPlace the
// existing nodes are reused in order and objects are created only for glyphs beyond them; without
// it the row starts from nothing.
void TextMeshItem::Build(bool inPlace)
{
    if (!inPlace)
        DestroyGlyphs();
    // Localized anew at each build, so a rebuild follows the current language while m_text stays
    // the key of the pool's free lists.
    Ref<System::String> shown = Services::GetLocalization()->LocalizeName(m_text);
    const int32_t n = shown->get_Length();
    // A leading marker switches the whole text to the plain glyphs and material. A marker is
    // skipped wherever it stands, so it takes neither a node nor any width.
    const bool ownFont = n > 0 && shown->Chars()[0] == Localization::kPlainMarker;
    Ref<Z::Material> material = m_hPool != nullptr ? m_hPool->GetMaterial(!ownFont) : m_hOwnMaterial;
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory->GetSceneUtil();
    float x = 0.0f, h = 0.0f, w = 0.0f;
    int32_t j = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = shown->Chars()[i];
        if (c == Localization::kPlainMarker)
            continue;
        Ref<GlyphEntry> g = m_hGlyphs->GetGlyph(kGlyphSize, uint16_t(c), !ownFont);
        // A character without a glyph adds no advance either, so the next one takes its place.
        if (g == nullptr)
            continue;
        const Z::CharacterInfo& info = g->m_Info;
        // A space only moves the pen.
        if (c != u' ')
        {
            const float offset = CentringOffset(info);
            // j counts drawn glyphs, not characters: in "A B" the B is character 2 but node 1.
            const bool reuse = inPlace && j < m_hNodes->get_Count();
            Ref<Z::GameObject> go = reuse ? m_hNodes->get_Item(j)->m_hGameObject : rt::New<Z::GameObject>(rt::NewString(""));
            Ref<Z::Transform> t = go->get_transform();
            if (!reuse)
                t->SetParent(m_hTransform, false);
            t->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
            t->set_localRotation(Z::Quaternion::get_identity());
            // A box from minX 2 to maxX 30 has offset -14, so its node stands at x + 14, the
            // middle of the box.
            t->set_localPosition(Z::Vector3(x - offset, 0.0f, 0.0f));
            Ref<Z::MeshFilter> filter = GameUtil::GetMeshFilter(go);
            if (filter == nullptr)
                filter = go->AddComponent<Z::MeshFilter>();
            Ref<Z::Renderer> renderer = GameUtil::GetRenderer(go);
            if (renderer == nullptr)
                renderer = go->AddComponent<Z::MeshRenderer>();
            // A pooled glyph points at the quad shared by all items. Without a pool the mesh
            // belongs to this glyph alone and can be rewritten in place.
            if (m_hPool != nullptr)
                filter->set_sharedMesh(m_hPool->GetCharMesh(uint16_t(c), !ownFont));
            else if (reuse && filter->get_sharedMesh() != nullptr)
                factory->FillGlyphQuad(filter->get_sharedMesh(), info, offset, 0.0f);
            else
                filter->set_sharedMesh(factory->CreateGlyphMesh(info, offset, 0.0f));
            // Twice the height of the glyph's vertical middle: minY -4 and maxY 40 give 36. Half
            // the largest value is taken off every y below, which puts that middle at 0.
            h = Z::Mathf::Max(h, float(info.get_minY() + info.get_maxY()));
            if (!reuse)
            {
                Ref<SceneNode> node = util->WrapGameObject(go);
                m_hNodes->Add(node);
                if (material != nullptr)
                {
                    Ref<Z::Material> shared = renderer->get_sharedMaterial();
                    // Each renderer gets its own copy of the material, so colouring one glyph
                    // leaves the others and the pool's material as they are. Release sets the
                    // colour back through this copy.
                    if (shared == nullptr)
                        renderer->set_sharedMaterial(rt::New<Z::Material>(material));
                    else
                        shared->set_mainTexture(material->get_mainTexture());
                }
            }
            else
                RecordPlacement(m_hNodes->get_Item(j).Get());
            ++j;
        }
        // The width ends at the last drawn glyph's right edge.
        w = x + float(info.get_maxX());
        x += float(info.get_advance());
    }
    m_fWidth = w;
    for (int32_t k = 0; k < m_hNodes->get_Count(); ++k)
    {
        SceneNode* node = m_hNodes->get_Item(k).Get();
        // Applies the remembered visibility, so rebuilding a shown item keeps it shown and a new
        // item starts hidden.
        if (node->m_hRenderer != nullptr)
            node->m_hRenderer->set_enabled(m_visible);
        node->m_hGameObject->set_layer(kUiLayer);
        // Starts from the position written in the loop above. That reset is what keeps the shift
        // of a reused glyph from adding up over several rebuilds.
        Z::Vector3 p = node->m_hTransform->get_localPosition();
        // Alignment 1 centres the row on its origin; otherwise the row begins there.
        if (m_alignment == 1)
            p.x -= w * 0.5f;
        p.y -= h * 0.5f;
        node->m_hTransform->set_localPosition(p);
        // Recorded again because the rest placement must include the shift.
        RecordPlacement(node);
    }
}

void TextMeshItem::SetVisible(bool visible)
{
    // Relies on the renderers agreeing with m_visible, which Build ensures when it finishes.
    if (visible == m_visible)
        return;
    m_visible = visible;
    for (int32_t k = 0; k < m_hNodes->get_Count(); ++k)
        if (Ref<Z::Renderer> r = m_hNodes->get_Item(k)->m_hRenderer)
            r->set_enabled(visible);
}

void TextMeshItem::DestroyGlyphs()
{
    for (int32_t k = 0; k < m_hNodes->get_Count(); ++k)
    {
        Ref<SceneNode> node = m_hNodes->get_Item(k);
        // Only a mesh made for this item is destroyed. Pooled quads belong to the pool's maps and
        // may be showing in other items.
        if (m_hPool == nullptr && node->m_hGameObject != nullptr)
            if (Ref<Z::MeshFilter> f = GameUtil::GetMeshFilter(node->m_hGameObject))
                if (Ref<Z::Mesh> mesh = f->get_sharedMesh())
                    Z::Object::Destroy(mesh.Get());
        node->Destroy();
    }
    m_hNodes->Clear();
}

void TextMeshItem::Destroy()
{
    // Must run while m_hPool is still set: with a null pool DestroyGlyphs would take the shared
    // quads for the item's own and destroy them.
    DestroyGlyphs();
    if (m_hObject != nullptr)
        Z::Object::Destroy(m_hObject.Get());
    m_hObject = nullptr;
    m_hTransform = nullptr;
    m_hPool = nullptr;
    m_hGlyphs = nullptr;
}

// --- the pool -----------------------------------------------------------------------

void TextMeshPool::Ctor(Ref<Z::Font> font, Ref<Z::Material> material)
{
    // Indexed by alignment, so the pool's callers may pass only 0 or 1.
    m_hFree = rt::NewArray<Ref<FreeMap>>(2);
    (*m_hFree)[0] = rt::New<FreeMap>();
    (*m_hFree)[1] = rt::New<FreeMap>();
    m_hCharMeshes = rt::New<CharMeshMap>();
    m_hLanguageCharMeshes = rt::New<CharMeshMap>();
    // The two strings list the characters entered in the two mesh maps, and RefillCharMeshes walks
    // them instead of the maps.
    m_cachedChars = rt::NewString("");
    m_cachedLanguageChars = rt::NewString("");
    m_hAllItems = rt::New<List<Ref<TextMeshItem>>>(kItemCapacity);
    m_hFont = font;
    m_hMaterial = material;
    m_hGlyphs = GlyphTextBuilder::GetShared(font, 0, true);
    // Needs m_hGlyphs from the line above, because the fallback is asked of it.
    m_hLanguageFont = LanguageFont();
    if (material != nullptr)
    {
        // A copy, so that giving it the language font's texture leaves the caller's material
        // unchanged.
        m_hLanguageMaterial = rt::New<Z::Material>(material);
        m_hLanguageMaterial->set_hideFlags(static_cast<Z::HideFlags>(kDontSaveFlag));
        UpdateLanguageMaterial();
    }
    // Subscribed last, when the lists and maps the handler walks exist.
    m_hOnFontsChanged = FontsChangedHandler::Bind<&TextMeshPool::OnFontsChanged>(this);
    GlyphTextBuilder::add_FontsChanged(m_hOnFontsChanged);
}

Ref<Z::Font> TextMeshPool::LanguageFont()
{
    // The language texts are drawn with the glyphs of the builder's language
    // fallback, which is the builder itself while the language has no font of
    // its own: the material must sample that font's texture, whatever font
    // the localization holds as its default.
    Ref<GlyphTextBuilder> fallback = m_hGlyphs != nullptr ? m_hGlyphs->GetFallback() : nullptr;
    return fallback != nullptr ? fallback->GetFont() : m_hFont;
}

void TextMeshPool::UpdateLanguageMaterial()
{
    if (m_hLanguageMaterial == nullptr)
        return;
    if (Ref<Z::Texture> t = FontTexture(m_hLanguageFont))
        m_hLanguageMaterial->set_mainTexture(t);
}

void TextMeshPool::CreateHolder()
{
    m_hHolder = rt::New<Z::GameObject>(rt::NewString(kHolderName));
    // Children of an inactive object are not drawn, so free items parked here stay out of sight
    // whatever their own state.
    m_hHolder->SetActive(false);
    Z::Object::DontDestroyOnLoad(m_hHolder.Get());
    m_hHolderTransform = m_hHolder->get_transform();
}

Ref<TextMeshItem> TextMeshPool::MakeItem(int32_t alignment, Ref<System::String> text)
{
    if (m_hHolder == nullptr)
        CreateHolder();
    // The constructor already builds the row, calling back into this pool for materials and quads.
    Ref<TextMeshItem> item = rt::New<TextMeshItem>(alignment, text, Ref<TextMeshPool>(this), m_hGlyphs);
    // Entered once and kept while the item is lent out, so font changes reach it wherever it is
    // parented.
    m_hAllItems->Add(item);
    item->m_hTransform->SetParent(m_hHolderTransform, false);
    return item;
}

void TextMeshPool::Prewarm(int32_t alignment, int32_t count, Ref<System::String> text)
{
    Ref<FreeMap> free = (*m_hFree)[alignment];
    // An existing list is left alone, even if it holds fewer than count items.
    if (free->ContainsKey(text))
        return;
    Ref<List<Ref<TextMeshItem>>> list = rt::New<List<Ref<TextMeshItem>>>(4);
    for (int32_t i = 0; i < count; ++i)
        list->Add(MakeItem(alignment, text));
    free->Add(text, list);
}

// The item comes back hidden and still parented to the inactive holder, so the caller has to
// reparent it and call SetVisible(true) before it shows.
Ref<TextMeshItem> TextMeshPool::Acquire(int32_t alignment, Ref<System::String> text)
{
    Ref<FreeMap> free = (*m_hFree)[alignment];
    Ref<List<Ref<TextMeshItem>>> list;
    if (!free->TryGetValue(text, &list))
    {
        // A text asked for the first time gets two items: one is lent now and one stays free.
        Prewarm(alignment, 2, text);
        list = free->get_Item(text);
    }
    if (list->get_Count() == 0)
        list->Add(MakeItem(alignment, text));
    // Taken from the end, so no other entry has to move.
    Ref<TextMeshItem> item = list->get_Item(list->get_Count() - 1);
    list->RemoveAt(list->get_Count() - 1);
    return item;
}

// Expects each acquired item back once, as the list takes it without looking for a duplicate. An
// item whose text has no list at its alignment is destroyed instead of kept.
void TextMeshPool::Release(Ref<TextMeshItem> item)
{
    if (item == nullptr)
        return;
    Ref<List<Ref<TextMeshItem>>> list;
    if (!(*m_hFree)[item->m_alignment]->TryGetValue(item->m_text, &list))
    {
        item->Destroy();
        return;
    }
    item->SetVisible(false);
    // White stands in when the pool was made without a material.
    const Z::Color color = m_hMaterial != nullptr ? m_hMaterial->get_color() : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    Ref<List<Ref<SceneNode>>> nodes = item->m_hNodes;
    for (int32_t k = 0; k < nodes->get_Count(); ++k)
    {
        SceneNode* node = nodes->get_Item(k).Get();
        if (node->m_hRenderer != nullptr)
            if (Ref<Z::Material> m = node->m_hRenderer->get_sharedMaterial())
                m->set_color(color);
        // Undoes whatever the borrower did to single glyphs, going back to the placement Build
        // recorded, with no rotation.
        node->m_hTransform->set_localPosition(node->m_localPosition);
        node->m_hTransform->set_localScale(node->m_localScale);
        node->m_hTransform->set_localRotation(Z::Quaternion::get_identity());
        // Captured after the resets, so the node's stored state matches its transform again.
        node->m_hTransformState->CaptureFrom(node->m_hTransform);
    }
    list->Add(item);
    item->m_hTransform->SetParent(m_hHolderTransform, false);
}

int32_t TextMeshPool::FreeCount(int32_t alignment, Ref<System::String> text)
{
    Ref<List<Ref<TextMeshItem>>> list;
    // 0 means that the list exists but every item is lent out.
    return (*m_hFree)[alignment]->TryGetValue(text, &list) ? list->get_Count() : -1;
}

Ref<Z::Mesh> TextMeshPool::GetCharMesh(uint16_t character, bool language)
{
    Ref<CharMeshMap> map = language ? m_hLanguageCharMeshes : m_hCharMeshes;
    Ref<Z::Mesh> mesh;
    if (map->TryGetValue(character, &mesh))
        return mesh;
    mesh = CreateCharMesh(character, language);
    // A null mesh is stored too, so a character without a glyph is not looked up again until the
    // maps are cleared.
    map->set_Item(character, mesh);
    if (language)
        m_cachedLanguageChars = Appended(m_cachedLanguageChars, char16_t(character));
    else
        m_cachedChars = Appended(m_cachedChars, char16_t(character));
    return mesh;
}

Ref<Z::Mesh> TextMeshPool::CreateCharMesh(uint16_t character, bool language)
{
    Ref<GlyphEntry> g = m_hGlyphs->GetGlyph(TextMeshItem::kGlyphSize, character, language);
    if (g == nullptr)
        return nullptr;
    // Uses the same offset as Build, which places the node by it; the two have to change together.
    return Services::GetObjectFactory()->CreateGlyphMesh(g->m_Info, CentringOffset(g->m_Info), 0.0f);
}

// Glyphs already built still refer to the destroyed quads afterwards, so the caller must rebuild
// every item, as OnFontsChanged does.
void TextMeshPool::ClearCharMeshes()
{
    for (Ref<CharMeshMap> map : {m_hCharMeshes, m_hLanguageCharMeshes})
        map->ForEach([](uint16_t, const Ref<Z::Mesh>& mesh) {
            if (mesh != nullptr)
                Z::Object::Destroy(mesh.Get());
        });
    m_hCharMeshes = rt::New<CharMeshMap>();
    m_hLanguageCharMeshes = rt::New<CharMeshMap>();
    m_cachedChars = rt::NewString("");
    m_cachedLanguageChars = rt::NewString("");
}

// Rewrites the existing mesh objects, so every glyph showing one changes without having its filter
// set again.
void TextMeshPool::RefillCharMeshes(Ref<CharMeshMap> map, Ref<System::String> chars, bool language)
{
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    for (int32_t i = 0; i < chars->get_Length(); ++i)
    {
        const uint16_t c = chars->Chars()[i];
        Ref<Z::Mesh> mesh;
        if (!map->TryGetValue(c, &mesh) || mesh == nullptr)
            continue;
        // A character without a glyph now keeps the quad it had.
        if (Ref<GlyphEntry> g = m_hGlyphs->GetGlyph(TextMeshItem::kGlyphSize, c, language))
            factory->FillGlyphQuad(mesh, g->m_Info, CentringOffset(g->m_Info), 0.0f);
    }
}

// The reasons are bits and several may be set in one call, in which case the branches run one
// after another.
void TextMeshPool::OnFontsChanged(int32_t reasons)
{
    if ((reasons & GlyphTextBuilder::kGlyphsDestroyed) != 0)
    {
        // Font and texture come before the rebuild because new glyphs copy the material as it is
        // then, and the maps are emptied first so that Build creates fresh quads.
        m_hLanguageFont = LanguageFont();
        UpdateLanguageMaterial();
        ClearCharMeshes();
        for (int32_t i = 0; i < m_hAllItems->get_Count(); ++i)
            m_hAllItems->get_Item(i)->Build(false);
    }
    if ((reasons & GlyphTextBuilder::kLayoutRequested) != 0)
    {
        RefillCharMeshes(m_hCharMeshes, m_cachedChars, false);
        RefillCharMeshes(m_hLanguageCharMeshes, m_cachedLanguageChars, true);
        // Changed measures move the glyphs as well, so the rows are laid out again on their
        // existing nodes.
        for (int32_t i = 0; i < m_hAllItems->get_Count(); ++i)
            m_hAllItems->get_Item(i)->Build(true);
    }
    if ((reasons & GlyphTextBuilder::kGlyphsRefreshed) != 0)
    {
        // Only the quads are rewritten here; the rows keep their positions and widths.
        RefillCharMeshes(m_hCharMeshes, m_cachedChars, false);
        RefillCharMeshes(m_hLanguageCharMeshes, m_cachedLanguageChars, true);
    }
}
}  // namespace Game

void Game::TextMeshItem::rt_Describe(rt::ClassBuilder<TextMeshItem>& b)
{
    b.Ctor<&TextMeshItem::Ctor>()
        .Field("m_hPool", &TextMeshItem::m_hPool)
        .Field("m_hGlyphs", &TextMeshItem::m_hGlyphs)
        .Field("m_hObject", &TextMeshItem::m_hObject)
        .Field("m_hTransform", &TextMeshItem::m_hTransform)
        .Field("m_hNodes", &TextMeshItem::m_hNodes)
        .Field("m_text", &TextMeshItem::m_text)
        .Field("m_alignment", &TextMeshItem::m_alignment)
        .Field("m_visible", &TextMeshItem::m_visible)
        .Field("m_fWidth", &TextMeshItem::m_fWidth)
        .Field("m_hOwnMaterial", &TextMeshItem::m_hOwnMaterial);
}

void Game::TextMeshPool::rt_Describe(rt::ClassBuilder<TextMeshPool>& b)
{
    // OnFontsChanged is the one method listed by name, and the one the constructor binds as a
    // handler.
    b.Ctor<&TextMeshPool::Ctor>()
        .Field("m_hFree", &TextMeshPool::m_hFree)
        .Field("m_hHolder", &TextMeshPool::m_hHolder)
        .Field("m_hHolderTransform", &TextMeshPool::m_hHolderTransform)
        .Field("m_hFont", &TextMeshPool::m_hFont)
        .Field("m_hLanguageFont", &TextMeshPool::m_hLanguageFont)
        .Field("m_hMaterial", &TextMeshPool::m_hMaterial)
        .Field("m_hLanguageMaterial", &TextMeshPool::m_hLanguageMaterial)
        .Field("m_hGlyphs", &TextMeshPool::m_hGlyphs)
        .Field("m_hCharMeshes", &TextMeshPool::m_hCharMeshes)
        .Field("m_cachedChars", &TextMeshPool::m_cachedChars)
        .Field("m_hLanguageCharMeshes", &TextMeshPool::m_hLanguageCharMeshes)
        .Field("m_cachedLanguageChars", &TextMeshPool::m_cachedLanguageChars)
        .Field("m_hAllItems", &TextMeshPool::m_hAllItems)
        .Field("m_hOnFontsChanged", &TextMeshPool::m_hOnFontsChanged)
        .Method<&TextMeshPool::OnFontsChanged>("OnFontsChanged");
}

ZERUZ_REGISTER(Game::TextMeshItem)
ZERUZ_REGISTER(Game::TextMeshPool)
