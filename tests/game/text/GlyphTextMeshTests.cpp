// A scene object's text drawn as pooled glyph quads over a real dynamic
// font: the text mesh read once, the layout by anchor from the glyph
// metrics, the draw flags of a refresh and the colour the glyph materials
// receive.
#include <limits>

#include "game/frontend/FrontEndController.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GlyphTextMesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::GlyphQuad;
using Game::GlyphTextMesh;

class GlyphTextMeshTest : public GlyphTest
{
protected:
    static constexpr int32_t kSize = 40;
    void SetUp() override
    {
        GlyphTest::SetUp();
        Game::GlyphMaterialPool::ResetClassState();
        m_Font = Dynamic();
    }
    void TearDown() override
    {
        for (Ref<GlyphTextMesh>& t : m_Texts)
            t->Dispose();
        m_Texts.clear();
        Game::FrontEndController::s_hTexts = nullptr;
        Game::GlyphMaterialPool::ResetClassState();
        GlyphTest::TearDown();
    }
    // An object as the scene sets it up: a renderer, an engine text mesh of
    // the font, size and anchor, and the component holding the key.
    Ref<GlyphTextMesh> Make(const char* key, int32_t anchor)
    {
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Label"));
        go->set_layer(9);
        go->AddComponent<ZE::MeshRenderer>()->set_sharedMaterial(NewMaterial());
        Ref<ZE::TextMesh> mesh = go->AddComponent<ZE::TextMesh>();
        auto* native = static_cast<TextRenderingPrivate::TextMesh*>(GetCachedPtrFromScriptingWrapper(mesh.Get()));
        native->SetFont(Native(m_Font)->GetInstanceID());
        native->m_FontSize = kSize;
        native->m_Anchor = static_cast<int16_t>(anchor);
        Ref<GlyphTextMesh> text = go->AddComponent<GlyphTextMesh>();
        text->m_sSerializedKey = rt::NewString(key);
        text->Init();
        m_Texts.push_back(text);
        return text;
    }
    ZE::CharacterInfo Info(Ref<GlyphTextMesh> t, char16_t c) { return t->m_hBuilder->GetGlyph(kSize, c, true)->m_Info; }
    static float Size(Ref<GlyphTextMesh> t) { return float(t->m_hBuilder->ScaledSize(kSize, true)); }
    static GlyphQuad* Glyph(Ref<GlyphTextMesh> t, int32_t i) { return t->GetGlyphs()->get_Item(i).Get(); }
    static ZE::Color Colour(GlyphQuad* g) { return g->m_hMaterial->GetColor(Game::ShaderPropertyIds::Get(0)); }
    static float Alpha(GlyphQuad* g) { return g->m_hMaterial->GetFloatImpl(Game::ShaderPropertyIds::Get(4)); }

    ZE::Font* m_Font = nullptr;
    std::vector<Ref<GlyphTextMesh>> m_Texts;
};

TEST_F(GlyphTextMeshTest, InitReadsTheTextMeshOnceAndAnEmptyKeyGivesNoGlyphs)
{
    Ref<GlyphTextMesh> text = Make("", 0);
    EXPECT_EQ(text->m_iFontSize, kSize);
    EXPECT_EQ(text->m_iAnchor, 0);
    EXPECT_EQ(text->m_hFont.Get(), m_Font);
    EXPECT_EQ(text->GetGlyphs()->get_Count(), 0);
    EXPECT_EQ(text->GetMaxLineWidth(), std::numeric_limits<float>::lowest());
    EXPECT_EQ(text->GetNode()->m_hGameObject, text->get_gameObject());

    // The key is laid out again when it changes.
    text->SetKey(rt::NewString("AB"));
    EXPECT_EQ(Utf8(text->GetKey()), "AB");
    ASSERT_EQ(text->GetGlyphs()->get_Count(), 2);
    const float right = float(Info(text, u'A').get_advance() + Info(text, u'B').get_maxX());
    EXPECT_FLOAT_EQ(text->GetMaxLineWidth(), right);
    EXPECT_EQ(Glyph(text, 0)->m_layer, 9) << "the object's layer";
    EXPECT_TRUE(Glyph(text, 1)->m_visible);
}

TEST_F(GlyphTextMeshTest, LinesArePlacedByAnchorFromTheGlyphMetrics)
{
    // Two lines, upper left: no horizontal shift, the second line one size
    // lower, both a quarter line down.
    Ref<GlyphTextMesh> upper = Make("AB\nCD", 0);
    const float size = Size(upper);
    ASSERT_EQ(upper->GetGlyphs()->get_Count(), 4);
    EXPECT_FLOAT_EQ(Glyph(upper, 0)->m_position.x, 0.0f);
    EXPECT_FLOAT_EQ(Glyph(upper, 1)->m_position.x, float(Info(upper, u'A').get_advance()));
    EXPECT_FLOAT_EQ(Glyph(upper, 2)->m_position.x, 0.0f);
    EXPECT_FLOAT_EQ(Glyph(upper, 0)->m_position.y, -0.25f * size);
    EXPECT_FLOAT_EQ(Glyph(upper, 3)->m_position.y, -size - 0.25f * size);
    EXPECT_EQ(Glyph(upper, 2)->m_line, 1);
    EXPECT_EQ(Glyph(upper, 0)->m_basePosition, Glyph(upper, 0)->m_position) << "the laid-out pose is the base";

    // One line is a quarter line down whatever the anchor; right anchors
    // shift by the whole line, centred ones by half.
    const float lineAB = float(Info(upper, u'A').get_advance() + Info(upper, u'B').get_maxX());
    const struct { int32_t anchor; float shift; } single[] = {{0, 0.0f}, {4, lineAB / 2.0f}, {8, lineAB}, {5, lineAB}, {6, 0.0f}};
    for (const auto& c : single)
    {
        Ref<GlyphTextMesh> t = Make("AB", c.anchor);
        ASSERT_EQ(t->GetGlyphs()->get_Count(), 2) << c.anchor;
        EXPECT_FLOAT_EQ(Glyph(t, 0)->m_position.x, -c.shift) << c.anchor;
        EXPECT_FLOAT_EQ(Glyph(t, 0)->m_position.y, -0.25f * size) << c.anchor;
    }

    // Two lines, lower: lifted by one line less a quarter; middle: by half
    // the block less a half line and a quarter.  Anchor 9 is centre middle.
    Ref<GlyphTextMesh> lower = Make("AB\nCD", 6);
    EXPECT_FLOAT_EQ(Glyph(lower, 0)->m_position.y, 2.0f * size - 0.25f * size - size);
    for (int32_t anchor : {3, 9})
    {
        Ref<GlyphTextMesh> middle = Make("AB\nCD", anchor);
        EXPECT_FLOAT_EQ(Glyph(middle, 0)->m_position.y, size - 0.25f * size - 0.5f * size) << anchor;
        EXPECT_FLOAT_EQ(Glyph(middle, 2)->m_position.y, -size + size - 0.25f * size - 0.5f * size) << anchor;
    }
    Ref<GlyphTextMesh> centred = Make("AB\nCD", 9);
    const float lineCD = float(Info(centred, u'C').get_advance() + Info(centred, u'D').get_maxX());
    EXPECT_FLOAT_EQ(Glyph(centred, 0)->m_position.x, -lineAB / 2.0f);
    EXPECT_FLOAT_EQ(Glyph(centred, 2)->m_position.x, -lineCD / 2.0f);
    EXPECT_FLOAT_EQ(centred->GetMaxLineWidth(), std::max(lineAB, lineCD));
}

TEST_F(GlyphTextMeshTest, SpacesAdvanceWithoutAGlyphAndTheMarkerIsSkipped)
{
    Ref<GlyphTextMesh> text = Make("A B ", 0);
    ASSERT_EQ(text->GetGlyphs()->get_Count(), 2);
    const float penB = float(Info(text, u'A').get_advance() + Info(text, u' ').get_advance());
    EXPECT_FLOAT_EQ(Glyph(text, 1)->m_position.x, penB);
    // The trailing space ends the line at its own extent.
    EXPECT_FLOAT_EQ(text->GetMaxLineWidth(), penB + float(Info(text, u'B').get_advance() + Info(text, u' ').get_maxX()));
    const ZE::CharacterInfo b = Info(text, u'B');
    EXPECT_FLOAT_EQ(Glyph(text, 1)->m_pivot.x, float(b.get_minX() - b.get_maxX()) / 2.0f);
    EXPECT_FLOAT_EQ(Glyph(text, 1)->m_pivot.y, float(b.get_maxY() - b.get_minY()) / 2.0f);

    // A text opening with the marker uses the builder's own glyph set and
    // makes no glyph of the marker, even as the last character.
    const std::u16string marked = std::u16string(1, Game::Localization::kPlainMarker) + u"A" + Game::Localization::kPlainMarker;
    text->SetKey(rt::NewStringUtf16(marked.data(), int32_t(marked.size())));
    ASSERT_EQ(text->GetGlyphs()->get_Count(), 1);
    EXPECT_TRUE(Glyph(text, 0)->m_visible) << "the line still ends";
    EXPECT_FALSE(Glyph(text, 0)->m_fromFallback);
}

TEST_F(GlyphTextMeshTest, RefreshSetsDrawFlagsFromAlphaAndActivityAndRegistersTheText)
{
    Ref<GlyphTextMesh> text = Make("AB", 4);
    text->SetPosition(10.0f, 20.0f);
    text->Nudge(3.0f, -4.0f);
    EXPECT_EQ(text->GetNode()->m_hTransform->get_localPosition(), ZE::Vector3(13.0f, 16.0f, 0.0f));
    text->Nudge(1.0f, 1.0f);
    EXPECT_EQ(text->GetNode()->m_hTransform->get_localPosition(), ZE::Vector3(11.0f, 21.0f, 0.0f)) << "the base stays";

    Glyph(text, 0)->m_position.x += 50.0f;
    text->SetAlpha(0.0f);
    text->Refresh();
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(Glyph(text, i)->m_visible);
        EXPECT_EQ(Alpha(Glyph(text, i)), 0.0f);
    }
    EXPECT_EQ(Glyph(text, 0)->m_position, Glyph(text, 0)->m_basePosition) << "back to the laid-out pose";
    EXPECT_EQ(Game::FrontEndController::RegisteredTextCount(), 1);

    text->SetAlpha(0.5f);
    text->Refresh();
    text->Refresh();
    EXPECT_TRUE(Glyph(text, 0)->m_visible);
    EXPECT_EQ(Game::FrontEndController::RegisteredTextCount(), 1) << "registered once a frame";
    Game::FrontEndController::DrawTexts();
    EXPECT_EQ(Game::FrontEndController::RegisteredTextCount(), 0);
    const ZE::Matrix4x4 world = text->GetNode()->m_hTransform->get_localToWorldMatrix();
    EXPECT_FLOAT_EQ(Glyph(text, 0)->m_matrix.MultiplyPoint3x4(ZE::Vector3(0, 0, 0)).x,
                    world.MultiplyPoint3x4(Glyph(text, 0)->m_position).x)
        << "drawn where the node is";

    text->get_gameObject()->SetActive(false);
    text->Refresh();
    EXPECT_FALSE(Glyph(text, 1)->m_visible);
    EXPECT_EQ(Game::FrontEndController::RegisteredTextCount(), 0) << "an inactive text is not drawn";
}

TEST_F(GlyphTextMeshTest, TheTintBlendsTheColourByItsAlpha)
{
    Ref<GlyphTextMesh> text = Make("AB", 4);
    const ZE::Color colour(0.2f, 0.4f, 0.6f, 0.8f);
    text->SetColor(colour);
    EXPECT_EQ(Colour(Glyph(text, 0)), colour);
    EXPECT_FLOAT_EQ(Alpha(Glyph(text, 0)), 1.0f);
    const struct { ZE::Color tint; ZE::Color expected; } cases[] = {
        {ZE::Color(1.0f, 0.0f, 0.0f, 0.0f), colour},
        {ZE::Color(1.0f, 0.0f, 0.5f, 1.0f), ZE::Color(1.0f, 0.0f, 0.5f, 0.8f)},
        {ZE::Color(1.0f, 0.0f, 0.0f, 0.5f), ZE::Color(0.6f, 0.2f, 0.3f, 0.8f)},
    };
    for (const auto& c : cases)
    {
        text->SetTint(c.tint);
        for (int32_t i = 0; i < 2; ++i)
        {
            const ZE::Color got = Colour(Glyph(text, i));
            EXPECT_NEAR(got.r, c.expected.r, 1e-6f);
            EXPECT_NEAR(got.g, c.expected.g, 1e-6f);
            EXPECT_NEAR(got.b, c.expected.b, 1e-6f);
            EXPECT_FLOAT_EQ(got.a, c.expected.a);
        }
        EXPECT_EQ(text->GetColor(), colour) << "the base colour is kept";
    }
    // A new layout writes the same colour to its new glyphs.
    text->SetAlpha(0.25f);
    text->SetKey(rt::NewString("ABC"));
    EXPECT_FLOAT_EQ(Colour(Glyph(text, 2)).r, 0.6f);
    EXPECT_FLOAT_EQ(Alpha(Glyph(text, 2)), 0.25f);

    // A layout request or destroyed glyphs lay it out again; refreshed
    // glyphs alone do not.
    for (int32_t flags : {Game::GlyphTextBuilder::kLayoutRequested, Game::GlyphTextBuilder::kGlyphsDestroyed})
    {
        Glyph(text, 0)->m_position.x = 1000.0f;
        text->OnGlyphsChanged(Game::GlyphTextBuilder::kGlyphsRefreshed);
        EXPECT_EQ(Glyph(text, 0)->m_position.x, 1000.0f);
        text->OnGlyphsChanged(flags);
        EXPECT_NE(Glyph(text, 0)->m_position.x, 1000.0f) << flags;
    }
}
}  // namespace glyphtest
