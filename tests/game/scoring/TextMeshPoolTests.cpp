// The HUD's pooled glyph rows over a real dynamic font: hand-out and
// return, the row layout computed from the glyph metrics, the shared
// character quads and the rebuild after a language change.
#include "game/scoring/TextMeshPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "game/services/GameUtil.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::TextMeshItem;
using Game::TextMeshPool;

class TextPoolTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        m_Font = Dynamic();
        m_Material = NewMaterial();
        m_Material->set_color(ZE::Color(0.25f, 0.5f, 0.75f, 1.0f));
        m_Pool = rt::New<TextMeshPool>(m_Font, m_Material);
    }
    void TearDown() override
    {
        Game::GlyphTextBuilder::remove_FontsChanged(m_Pool->m_hOnFontsChanged);
        GlyphTest::TearDown();
    }
    static Ref<System::String> S(const char* s) { return rt::NewString(s); }
    // The glyph the rows are made of.
    ZE::CharacterInfo Info(char16_t c) { return m_Pool->GetGlyphs()->GetGlyph(TextMeshItem::kGlyphSize, c, true)->m_Info; }

    ZE::Font* m_Font = nullptr;
    ZE::Material* m_Material = nullptr;
    Ref<TextMeshPool> m_Pool;
};

TEST_F(TextPoolTest, AcquireBuildsTwoHandsOutTheOtherThenBuildsOneMore)
{
    Ref<TextMeshItem> first = m_Pool->Acquire(1, S("GO"));
    EXPECT_EQ(m_Pool->GetAllItems()->get_Count(), 2);
    EXPECT_EQ(m_Pool->FreeCount(1, S("GO")), 1);
    EXPECT_EQ(m_Pool->FreeCount(0, S("GO")), -1) << "the other alignment has its own lists";
    Ref<TextMeshItem> second = m_Pool->Acquire(1, S("GO"));
    EXPECT_NE(second, first);
    EXPECT_EQ(m_Pool->GetAllItems()->get_Count(), 2) << "the second was already built";
    Ref<TextMeshItem> third = m_Pool->Acquire(1, S("GO"));
    EXPECT_EQ(m_Pool->GetAllItems()->get_Count(), 3);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    for (Ref<TextMeshItem> item : {first, second, third})
    {
        EXPECT_EQ(item->GetNodes()->get_Count(), 2);
        EXPECT_EQ(item->GetAlignment(), 1);
    }

    // Given back: hidden, under the inactive holder, first out next time.
    first->SetVisible(true);
    first->GetNodes()->get_Item(0)->m_hTransform->set_localScale(ZE::Vector3(3.0f, 3.0f, 3.0f));
    m_Pool->Release(first);
    EXPECT_EQ(m_Pool->FreeCount(1, S("GO")), 1);
    EXPECT_EQ(first->m_hTransform->get_parent(), m_Pool->m_hHolderTransform);
    EXPECT_FALSE(m_Pool->m_hHolder->get_activeSelf());
    EXPECT_FALSE(first->GetNodes()->get_Item(0)->m_hRenderer->get_enabled());
    EXPECT_EQ(first->GetNodes()->get_Item(0)->m_hTransform->get_localScale(), ZE::Vector3(1.0f, 1.0f, 1.0f)) << "restored to its record";
    EXPECT_EQ(m_Pool->Acquire(1, S("GO")), first);
    // A text whose list is gone from the pool (an item made elsewhere) is destroyed.
    Ref<TextMeshItem> stray = rt::New<TextMeshItem>(0, S("X"), m_Pool, m_Pool->GetGlyphs());
    m_Pool->Release(stray);
    EXPECT_EQ(stray->m_hObject, nullptr);
    EXPECT_EQ(m_Pool->FreeCount(0, S("X")), -1);
    m_Pool->Release(nullptr);
}

TEST_F(TextPoolTest, RowsAreLaidOutFromTheGlyphMetrics)
{
    const ZE::CharacterInfo a = Info(u'A'), v = Info(u'V');
    const float width = float(a.get_advance() + v.get_maxX());
    const float h = float(std::max(a.get_minY() + a.get_maxY(), v.get_minY() + v.get_maxY()));
    // Each quad is centred on its object, so the object sits at the pen
    // position plus half the glyph's box.
    const float x0 = float(a.get_maxX() - a.get_minX()) * 0.5f;
    const float x1 = float(a.get_advance()) + float(v.get_maxX() - v.get_minX()) * 0.5f;
    struct Case { int32_t alignment; float shift; } cases[] = {{0, 0.0f}, {1, width * 0.5f}};
    for (const Case& c : cases)
    {
        Ref<TextMeshItem> item = m_Pool->Acquire(c.alignment, S("AV"));
        ASSERT_EQ(item->GetNodes()->get_Count(), 2) << c.alignment;
        EXPECT_FLOAT_EQ(item->GetWidth(), width);
        const float xs[2] = {x0 - c.shift, x1 - c.shift};
        for (int32_t k = 0; k < 2; ++k)
        {
            Ref<Game::SceneNode> node = item->GetNodes()->get_Item(k);
            const ZE::Vector3 p = node->m_hTransform->get_localPosition();
            EXPECT_FLOAT_EQ(p.x, xs[k]) << c.alignment << " " << k;
            EXPECT_FLOAT_EQ(p.y, -h * 0.5f) << c.alignment << " " << k;
            EXPECT_EQ(node->m_localPosition, p) << "recorded";
            EXPECT_EQ(node->m_hGameObject->get_layer(), 5);
            EXPECT_EQ(node->m_hTransform->get_parent(), item->m_hTransform);
            // The pool's one quad of the character, drawn with an
            // instance of the pool's material.
            Ref<ZE::Mesh> quad = Game::GameUtil::GetMeshFilter(node->m_hGameObject)->get_sharedMesh();
            EXPECT_EQ(quad, m_Pool->GetCharMesh(k == 0 ? u'A' : u'V', true));
            Ref<ZE::Material> m = node->m_hRenderer->get_sharedMaterial();
            ASSERT_NE(m, nullptr);
            EXPECT_NE(m.Get(), m_Material);
        }
        // The quad's left edge at the glyph's left: its box is centred on
        // the object.
        Ref<rt::Array<ZE::Vector3>> q = m_Pool->GetCharMesh(u'A', true)->get_vertices();
        EXPECT_FLOAT_EQ((*q)[0].x, float(a.get_minX()) + float(a.get_minX() - a.get_maxX()) * 0.5f);
    }
    EXPECT_EQ(Utf8(m_Pool->m_cachedLanguageChars), "AV");

    // Spaces: a width, no glyph objects.
    const ZE::CharacterInfo space = Info(u' ');
    Ref<TextMeshItem> blank = m_Pool->Acquire(1, S("   "));
    EXPECT_EQ(blank->GetNodes()->get_Count(), 0);
    EXPECT_FLOAT_EQ(blank->GetWidth(), float(2 * space.get_advance() + space.get_maxX()));
    EXPECT_GT(blank->GetWidth(), 0.0f);
}

TEST_F(TextPoolTest, ALanguageChangeRebuildsLentAndFreeItemsWithFreshQuads)
{
    Ref<TextMeshItem> lent = m_Pool->Acquire(1, S("OK"));
    Ref<ZE::GameObject> before = lent->GetNodes()->get_Item(0)->m_hGameObject;
    Ref<ZE::Mesh> quadBefore = m_Pool->GetCharMesh(u'O', true);
    Ref<Game::Localization> l = Game::Services::GetLocalization();
    l->SetLanguage(1, false);
    EXPECT_EQ(m_Heard, std::vector<int32_t>{4});
    for (int32_t i = 0; i < m_Pool->GetAllItems()->get_Count(); ++i)
    {
        Ref<TextMeshItem> item = m_Pool->GetAllItems()->get_Item(i);
        ASSERT_EQ(item->GetNodes()->get_Count(), 2) << i;
        Ref<ZE::Mesh> quad = Game::GameUtil::GetMeshFilter(item->GetNodes()->get_Item(0)->m_hGameObject)->get_sharedMesh();
        EXPECT_NE(quad, nullptr);
        EXPECT_NE(quad, quadBefore) << "built anew after the glyphs were cleared";
        EXPECT_EQ(quad, m_Pool->GetCharMesh(u'O', true));
    }
    EXPECT_NE(lent->GetNodes()->get_Item(0)->m_hGameObject, before) << "the lent item was rebuilt too";
}
}  // namespace glyphtest

namespace glyphtest
{
// The language texts are drawn from the glyphs of the builder's language
// fallback; their material must sample the texture of that fallback's font.
// The localization keeps a default font even for a language without a font
// of its own, and that font's texture holds none of the glyphs.
TEST_F(GlyphTest, ThePoolsLanguageFontIsTheFontItsLanguageGlyphsComeFrom)
{
    ZE::Font* main = Dynamic("Main");
    ZE::Font* other = Dynamic("Other");
    ZE::Material* hud = NewMaterial();
    Ref<Game::Localization> l = Game::Services::GetLocalization();
    struct Case
    {
        const char* what;
        int32_t language;
        ZE::Font* font;
        ZE::Font* drawn;
    } cases[] = {
        {"a language without a font of its own", 0, main, main},
        {"a language with its own font", 9, Dynamic("Second"), other},
    };
    for (const Case& c : cases)
    {
        l->m_iLanguage = c.language;
        l->m_hFont = other;
        Ref<TextMeshPool> pool = rt::New<TextMeshPool>(c.font, hud);
        EXPECT_EQ(pool->GetGlyphs()->GetFallback()->GetFont().Get(), c.drawn) << c.what;
        EXPECT_EQ(pool->m_hLanguageFont.Get(), c.drawn) << c.what;
        // The row's quads are the glyphs of that font.
        Ref<Game::GlyphEntry> g = pool->GetGlyphs()->GetGlyph(TextMeshItem::kGlyphSize, u'A', true);
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_GT(Native(c.drawn)->GetImpl().m_CharacterRects.size(), 0u) << c.what;
        Game::GlyphTextBuilder::remove_FontsChanged(pool->m_hOnFontsChanged);
    }
    l->m_iLanguage = 0;
    l->m_hFont = nullptr;
}
}  // namespace glyphtest
