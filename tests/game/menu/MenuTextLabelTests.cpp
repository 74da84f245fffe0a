// The menu text label over a real dynamic font: the layout's lines,
// dashes and alignment from the glyph metrics, the letter reveal's timing,
// order and slide, the wave's visibility, and colours on the glyph
// materials.
#include <cmath>

#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/menu/MenuGroup.h"
#include "game/menu/MenuTextLabel.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using namespace Game;

class MenuTextLabelTest : public GlyphTest
{
protected:
    static constexpr int32_t kSize = 32;

    void SetUp() override
    {
        GlyphTest::SetUp();
        GlyphMaterialPool::ResetClassState();
        m_Font = Dynamic();
        m_Material = NewMaterial();
    }
    void TearDown() override
    {
        for (Ref<MenuTextLabel>& l : m_Labels)
            l->OnDestroy();
        m_Labels.clear();
        FrontEndController::s_hLabels = nullptr;
        GlyphMaterialPool::ResetClassState();
        GlyphTest::TearDown();
    }
    Ref<MenuTextLabel> Make(const char* text, int32_t anchor = 3, bool dashes = false)
    {
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Label"));
        Ref<MenuTextLabel> l = go->AddComponent<MenuTextLabel>();
        l->m_hSourceText = rt::NewString(text);
        l->m_dashes = dashes;
        l->m_hPresetFont = m_Font;
        l->m_presetSize = kSize;
        l->m_presetAnchor = anchor;
        l->m_hPresetMaterial = m_Material;
        l->Init();
        m_Labels.push_back(l);
        return l;
    }
    ZE::CharacterInfo Info(Ref<MenuTextLabel> l, char16_t c) { return l->m_hBuilder->GetGlyph(kSize, c, true)->m_Info; }
    static float X(Ref<MenuTextLabel> l, int32_t i) { return l->GetGlyph(i)->m_basePosition.x; }
    static float Y(Ref<MenuTextLabel> l, int32_t i) { return l->GetGlyph(i)->m_basePosition.y; }
    static float Alpha(Ref<MenuTextLabel> l, int32_t i)
    {
        return l->GetGlyph(i)->m_hMaterial->GetFloatImpl(ShaderPropertyIds::Get(MenuTextLabel::kAlphaEntry));
    }

    ZE::Font* m_Font;
    ZE::Material* m_Material;
    std::vector<Ref<MenuTextLabel>> m_Labels;
};

TEST_F(MenuTextLabelTest, LinesDashesAndAlignmentFollowTheGlyphMetrics)
{
    Ref<MenuTextLabel> empty = Make("");
    EXPECT_EQ(empty->GlyphCount(), 0);
    EXPECT_EQ(empty->GetMaxLineWidth(), std::numeric_limits<float>::lowest());

    // Hyphen, space, A, B, space, hyphen: the spaces make no item.
    Ref<MenuTextLabel> dashed = Make("AB", 3, true);
    ASSERT_EQ(dashed->GlyphCount(), 4);
    const ZE::CharacterInfo hy = Info(dashed, u'-'), sp = Info(dashed, u' '), a = Info(dashed, u'A'), b = Info(dashed, u'B');
    EXPECT_EQ(dashed->GetGlyph(1)->m_hGlyph->m_Character, u'A');
    EXPECT_FLOAT_EQ(X(dashed, 1), float(hy.get_advance() + sp.get_advance()));
    EXPECT_FLOAT_EQ(X(dashed, 3), float(hy.get_advance() + 2 * sp.get_advance() + a.get_advance() + b.get_advance()));
    EXPECT_FLOAT_EQ(dashed->GetMaxLineWidth(), X(dashed, 3) + float(hy.get_maxX()));

    // One line: left at the pen, centre less half the extent, right less
    // all of it; a one-line text drops by a quarter of the font size.
    const float extent = float(a.get_advance() + b.get_maxX());
    struct Case { int32_t anchor; float shift; } cases[] = {{3, 0.0f}, {4, extent / 2.0f}, {5, extent}, {42, extent / 2.0f}};
    for (const Case& k : cases)
    {
        Ref<MenuTextLabel> l = Make("AB", k.anchor);
        ASSERT_EQ(l->GlyphCount(), 2);
        EXPECT_FLOAT_EQ(X(l, 0), -k.shift) << k.anchor;
        EXPECT_FLOAT_EQ(X(l, 1), float(a.get_advance()) - k.shift) << k.anchor;
        EXPECT_FLOAT_EQ(Y(l, 0), -0.25f * float(kSize)) << k.anchor;
        EXPECT_TRUE(l->GetGlyph(0)->m_visible);
        EXPECT_FLOAT_EQ(l->GetGlyph(0)->m_pivot.x, float(a.get_minX() - a.get_maxX()) / 2.0f);
    }

    // Three lower-aligned lines move up by two line heights less a quarter
    // of the size: the last line sits at the origin line.
    Ref<MenuTextLabel> three = Make("A\nB\nA", 6);
    ASSERT_EQ(three->GlyphCount(), 3);
    const float m = float(kSize), quarter = float(kSize) / 4.0f;
    for (int32_t line = 0; line < 3; ++line)
        EXPECT_FLOAT_EQ(Y(three, line), -m * float(line) + 3.0f * m - quarter - m) << line;
    Ref<MenuTextLabel> upper = Make("A\nB", 0);
    EXPECT_FLOAT_EQ(Y(upper, 1), -m - quarter);
    Ref<MenuTextLabel> middle = Make("A\nB", 3);
    EXPECT_FLOAT_EQ(Y(middle, 0), m * 2.0f / 2.0f - quarter - m / 2.0f);

    // A line feed at the end closes the last line once.
    Ref<MenuTextLabel> trailing = Make("A\n", 6);
    ASSERT_EQ(trailing->GlyphCount(), 1);
    EXPECT_FLOAT_EQ(Y(trailing, 0), (1.0f - 1.5f) * 0.5f * float(kSize));
    EXPECT_EQ(trailing->GetGlyph(0)->m_line, 0);
}

// A label's glyphs are asked for at the size they cover on the screen,
// round(size x UI scale x the label's world scale), and drawn one texel a
// pixel: their items scale by 1 / (UI scale x world scale), and the
// layout (pens, extent, line drop) stays in the label's units.  A new UI
// scale lays the label out again at the next step.
TEST_F(MenuTextLabelTest, GlyphsAreRasterisedAtTheScreensSizeAndLaidOutInTheLabelsOwnUnits)
{
    struct Case { float ui, world; } cases[] = {{1.0f, 1.0f}, {1.0f / 6.0f, 1.0f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {2.0f / 3.0f, 1.5f}, {1.5f, 1.0f}};
    for (const Case& c : cases)
    {
        Services::GetScreenMetrics()->SetUiScale(c.ui);
        Ref<ZE::GameObject> group = rt::New<ZE::GameObject>(rt::NewString("Group"));
        group->get_transform()->set_localScale(ZE::Vector3(c.world, c.world, 1.0f));
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Label"));
        go->get_transform()->SetParent(group->get_transform(), false);
        Ref<MenuTextLabel> l = go->AddComponent<MenuTextLabel>();
        l->m_hSourceText = rt::NewString("AB");
        l->m_hPresetFont = m_Font;
        l->m_presetSize = kSize;
        l->m_presetAnchor = 3;
        l->m_hPresetMaterial = m_Material;
        l->Init();
        m_Labels.push_back(l);
        const float k = c.ui * c.world;
        const int32_t pixels = int32_t(std::lround(float(kSize) * k));
        ASSERT_EQ(l->GlyphCount(), 2);
        const ZE::CharacterInfo a = l->m_hBuilder->GetGlyph(pixels, u'A', true)->m_Info, b = l->m_hBuilder->GetGlyph(pixels, u'B', true)->m_Info;
        EXPECT_EQ(l->GetGlyph(0)->m_hGlyph.Get(), l->m_hBuilder->GetGlyph(pixels, u'A', true).Get()) << c.ui << " " << c.world;
        EXPECT_FLOAT_EQ(l->GetGlyph(0)->m_hState->m_scale.x, 1.0f / k) << c.ui;
        EXPECT_FLOAT_EQ(X(l, 1), float(a.get_advance()) / k) << c.ui;
        EXPECT_FLOAT_EQ(l->GetMaxLineWidth(), float(a.get_advance() + b.get_maxX()) / k) << c.ui;
        EXPECT_FLOAT_EQ(Y(l, 0), -0.25f * float(kSize)) << "the line drop is the label's size, " << c.ui;
        // In label units the glyphs keep the size's metrics: the advance
        // within a screen pixel, the bitmap's height within two (a pixel
        // of partial coverage at either edge).
        const ZE::CharacterInfo full = Info(l, u'A');
        EXPECT_NEAR(X(l, 1), float(full.get_advance()), 1.0f / k) << c.ui;
        EXPECT_NEAR(float(a.get_maxY() - a.get_minY()) / k, float(full.get_maxY() - full.get_minY()), 2.01f / k) << c.ui;
    }
    // A label moved under a scaled parent takes the parent's scale at its
    // next step.
    Services::GetScreenMetrics()->SetUiScale(0.5f);
    Ref<ZE::GameObject> parent = rt::New<ZE::GameObject>(rt::NewString("Group"));
    parent->get_transform()->set_localScale(ZE::Vector3(0.5f, 0.5f, 1.0f));
    Ref<MenuTextLabel> scaled = Make("AB");
    scaled->get_transform()->SetParent(parent->get_transform(), false);
    scaled->Animate(false, false, 0.0f, 1.0f);
    EXPECT_EQ(scaled->GetGlyph(0)->m_hGlyph.Get(), scaled->m_hBuilder->GetGlyph(8, u'A', true).Get()) << "32 x 0.5 x 0.5";
    EXPECT_FLOAT_EQ(scaled->GetGlyph(0)->m_hState->m_scale.x, 4.0f);
    // The UI scale changes: the next step lays the label out again.
    Services::GetScreenMetrics()->SetUiScale(1.0f);
    scaled->Animate(false, false, 0.0f, 1.0f);
    EXPECT_EQ(scaled->GetGlyph(0)->m_hGlyph.Get(), scaled->m_hBuilder->GetGlyph(16, u'A', true).Get());
    EXPECT_FLOAT_EQ(scaled->GetGlyph(0)->m_hState->m_scale.x, 2.0f);

    // A lit row grows its parent to 1.1 and its glyphs by a pulse of 1.02:
    // 8 x 1.1 x 1.02 is still 9 pixels once past 8.5, so the glyphs keep
    // their 9-pixel bitmaps and are drawn one texel a pixel at the new
    // scale, turning about the same texel; the pens do not move.
    Services::GetScreenMetrics()->SetUiScale(0.25f);
    parent->get_transform()->set_localScale(ZE::Vector3(1.0f, 1.0f, 1.0f));
    scaled->Animate(false, false, 0.0f, 1.0f);
    ASSERT_EQ(scaled->GetGlyph(1)->m_hGlyph.Get(), scaled->m_hBuilder->GetGlyph(8, u'B', true).Get());
    parent->get_transform()->set_localScale(ZE::Vector3(1.07f, 1.07f, 1.0f));
    scaled->Animate(false, false, 0.0f, 1.0f);
    ASSERT_EQ(scaled->GetGlyph(1)->m_hGlyph.Get(), scaled->m_hBuilder->GetGlyph(9, u'B', true).Get()) << "32 x 0.25 x 1.07 = 8.56";
    const float pen = X(scaled, 1);
    const ZE::Vector3 pivot = scaled->GetGlyph(1)->m_pivot * (0.25f * 1.07f);
    for (const float world : {1.1f, 1.12f})
    {
        parent->get_transform()->set_localScale(ZE::Vector3(world, world, 1.0f));
        scaled->Animate(false, false, 0.0f, 1.02f);
        Ref<GlyphDrawItem> b = scaled->GetGlyph(1);
        EXPECT_EQ(b->m_hGlyph.Get(), scaled->m_hBuilder->GetGlyph(9, u'B', true).Get()) << world;
        EXPECT_FLOAT_EQ(b->m_scale.x * 0.25f * world, 1.0f) << "one texel a pixel at " << world;
        EXPECT_FLOAT_EQ(b->m_scale.y * 0.25f * world, 1.0f) << world;
        EXPECT_NEAR(b->m_pivot.x * 0.25f * world * 1.02f, pivot.x, 1e-4f) << "the same texel, " << world;
        EXPECT_NEAR(b->m_pivot.y * 0.25f * world * 1.02f, pivot.y, 1e-4f) << world;
        EXPECT_FLOAT_EQ(X(scaled, 1), pen) << world;
    }
    Services::GetScreenMetrics()->SetUiScale(1.0f);
}

TEST_F(MenuTextLabelTest, TheRevealFadesGlyphsInOneAfterAnotherFromTheLeft)
{
    Ref<MenuTextLabel> l = Make("HELLO");
    ASSERT_EQ(l->GlyphCount(), 5);
    l->StartReveal(true, nullptr, 0.2f, 0.025f, 0.2f, 0.0f);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FALSE(l->GetGlyph(i)->m_visible);
    // The in clock at 0.1: glyph k is (0.1 - 0.025 k) / 0.2 shown.
    for (int32_t step = 0; step < 2; ++step)
        l->Animate(true, false, 0.05f, 1.0f);
    for (int32_t k = 0; k < 5; ++k)
    {
        const float u = (0.1f - 0.025f * float(k)) / 0.2f;
        EXPECT_NEAR(Alpha(l, k), u, 1e-5f) << k;
        const float e = ObjectFactory::SineEase(u);
        EXPECT_NEAR(l->GetGlyph(k)->m_position.x, X(l, k) - (1.0f - e) * 6.0f + 2.0f * std::sin((0.1f - 0.1f * float(k)) * 2.0f), 1e-4f);
        EXPECT_NEAR(l->GetGlyph(k)->m_position.y, Y(l, k) + std::sin((0.1f - 0.8f * float(k)) * 2.0f), 1e-4f);
    }
    // Every glyph is whole at 0.3 s (the last at 4 x 0.025 + 0.2); the
    // reveal counts as done past the delays of all five glyphs.
    for (int32_t step = 0; step < 4; ++step)
        l->Animate(true, false, 0.05f, 1.0f);
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_NEAR(Alpha(l, k), 1.0f, 1e-5f) << k;
    EXPECT_FALSE(l->IsRevealInDone(0.0f));
    l->Animate(true, false, 0.05f, 1.0f);
    EXPECT_TRUE(l->IsRevealInDone(0.0f));
    EXPECT_NEAR(l->RevealInOvershoot(0.0f), 0.35f - 0.325f, 1e-5f);
    EXPECT_NEAR(l->GetGlyph(0)->m_position.x, X(l, 0) + 2.0f * std::sin(0.7f), 1e-4f) << "home, with the wobble";
    // Out: the in clock stops while the out clock runs.
    l->Animate(false, true, 0.1f, 1.0f);
    EXPECT_NEAR(l->m_fInTime, 0.35f, 1e-5f);
    EXPECT_FALSE(l->GetGlyph(0)->m_visible) << "revealIn not passed: nothing shown";
}

// Fades of no length are steps: a glyph shows whole from its turn on and
// goes at once when its out turn comes, never with an alpha or a place
// that is no number.
TEST_F(MenuTextLabelTest, ARevealWithoutFadeTimesStepsEachGlyph)
{
    Ref<MenuTextLabel> l = Make("HELLO");
    ASSERT_EQ(l->GlyphCount(), 5);
    l->StartReveal(true, nullptr, 0.0f, 0.025f, 0.0f, 0.05f);
    // In clock 0.05: glyphs 0 to 2 have had their turn (0, 0.025, 0.05).
    l->Animate(true, false, 0.05f, 1.0f);
    for (int32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(Alpha(l, k), k <= 2 ? 1.0f : 0.0f) << k;
        EXPECT_TRUE(std::isfinite(l->GetGlyph(k)->m_position.x)) << k;
        EXPECT_EQ(l->GetGlyph(k)->m_visible, k <= 2) << k;
    }
    l->Animate(true, false, 0.1f, 1.0f);
    // Out clock 0.05: glyphs 0 and 1 have gone (0, 0.05).
    l->Animate(true, true, 0.05f, 1.0f);
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(Alpha(l, k), k <= 1 ? 0.0f : 1.0f) << k;
}

TEST_F(MenuTextLabelTest, RightToLeftTextsRevealTheirLastGlyphFirst)
{
    Services::GetLocalization()->m_iLanguage = Localization::kRightToLeftLanguage;
    Ref<MenuTextLabel> l = Make("ABCDE");
    l->StartReveal(true, nullptr, 0.2f, 0.025f, 0.2f, 0.0f);
    l->Animate(true, false, 0.01f, 1.0f);
    EXPECT_GT(Alpha(l, 4), 0.0f);
    EXPECT_TRUE(l->GetGlyph(4)->m_visible);
    EXPECT_FLOAT_EQ(Alpha(l, 0), 0.0f);
    EXPECT_FALSE(l->GetGlyph(0)->m_visible);
    Services::GetLocalization()->m_iLanguage = 0;
}

TEST_F(MenuTextLabelTest, InactiveOrTransparentLabelsDrawNothingAndColoursReachEveryGlyph)
{
    Ref<MenuTextLabel> l = Make("AB");
    l->Animate(false, false, 0.1f, 2.0f);
    ASSERT_NE(FrontEndController::s_hLabels, nullptr);
    EXPECT_EQ(FrontEndController::s_hLabels->get_Count(), 1);
    EXPECT_TRUE(l->GetGlyph(0)->m_visible);
    // Twice the size: the glyphs are asked for at 64 and still drawn one
    // texel a pixel.
    EXPECT_EQ(l->GetGlyph(1)->m_hGlyph.Get(), l->m_hBuilder->GetGlyph(2 * kSize, u'B', true).Get());
    EXPECT_FLOAT_EQ(l->GetGlyph(1)->m_scale.x, 1.0f);
    EXPECT_FLOAT_EQ(X(l, 1), float(l->m_hBuilder->GetGlyph(2 * kSize, u'A', true)->m_Info.get_advance()) / 2.0f) << "the pens stay unscaled";
    FrontEndController::DrawTexts();
    EXPECT_EQ(FrontEndController::s_hLabels->get_Count(), 0);

    l->SetAlpha(0.0f);
    l->Animate(false, false, 0.1f, 1.0f);
    EXPECT_FALSE(l->GetGlyph(0)->m_visible);
    l->SetAlpha(1.0f);
    FrontEndController::DrawTexts();
    l->get_gameObject()->SetActive(false);
    l->Animate(false, false, 0.1f, 1.0f);
    EXPECT_FALSE(l->GetGlyph(0)->m_visible);
    EXPECT_EQ(FrontEndController::s_hLabels->get_Count(), 0) << "an inactive label does not register";

    l->SetTint(0.0f, 0.0f, 1.0f, 0.5f);
    l->SetColor(1.0f, 0.0f, 0.0f, 0.75f);
    const ZE::Color c = l->GetGlyph(1)->m_hMaterial->GetColorImpl(ShaderPropertyIds::Get(MenuTextLabel::kColorEntry));
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    EXPECT_NEAR(c.b, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);

    // A wave with a ramp texture takes its colours from the ramp alone.
    Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Wave"));
    Ref<MenuTextLabel> wave = go->AddComponent<MenuTextLabel>();
    wave->m_hSourceText = rt::NewString("AB");
    wave->m_hPresetFont = m_Font;
    wave->m_presetSize = kSize;
    wave->m_hPresetMaterial = m_Material;
    wave->m_wave = true;
    wave->m_hRampTexture = rt::FromObject<ZE::Texture2D>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(NewTexture())));
    wave->Init();
    m_Labels.push_back(wave);
    ASSERT_TRUE(wave->m_rampMode);
    ASSERT_NE(wave->m_hRamp, nullptr);
    const int32_t colourId = ShaderPropertyIds::Get(MenuTextLabel::kColorEntry);
    const ZE::Color before = wave->GetGlyph(0)->m_hMaterial->GetColorImpl(colourId);
    wave->SetColor(0.0f, 1.0f, 0.0f, 0.5f);
    EXPECT_EQ(wave->GetColor(), ZE::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(wave->GetGlyph(0)->m_hMaterial->GetColorImpl(colourId), before);
    wave->Animate(false, false, 0.1f, 1.0f);
    EXPECT_TRUE(wave->GetGlyph(1)->m_visible);

    // A group animates its labels as plain steps.
    Ref<MenuGroup> g = rt::New<MenuGroup>();
    Ref<MenuTextLabel> shown = Make("A");
    g->m_hLabels->Add(shown);
    g->Animate(0.1f, 0.0f, 0.0f, 3.0f);
    EXPECT_EQ(shown->GetGlyph(0)->m_hGlyph.Get(), shown->m_hBuilder->GetGlyph(3 * kSize, u'A', true).Get());
    EXPECT_FLOAT_EQ(shown->GetGlyph(0)->m_scale.y, 1.0f);
}
// The front end asks the menu font's shared builder, at its start, for the
// glyphs of its song pages' localized titles and subtitles at size 80,
// each character once and pages without a live record skipped; a language
// change that destroys the glyphs brings the new language's titles in,
// any other change of the fonts asks for nothing.  It is the instance
// until it goes, and a gone front end hears no more changes.
TEST_F(MenuTextLabelTest, TheFrontEndAsksForItsSongTitlesGlyphsAtEightyOnceEachAndAgainInANewLanguage)
{
    Ref<Localization> l = Services::GetLocalization();
    l->m_hFont = m_Font;
    auto text = [&](const char* key, const char* value) { l->m_hTexts->set_Item(rt::NewString(key), rt::NewString(value)); };
    text("TXT_T1", "Rain");
    text("TXT_S1", "Night Run");
    text("TXT_T2", "Gone");
    text("TXT_T3", "Tide");
    Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("FrontEnd"));
    Ref<FrontEndController> fe = go->AddComponent<FrontEndController>();
    std::vector<Ref<ZE::GameObject>> holders;
    auto page = [&](const char* title, const char* subtitle) {
        Ref<MenuPage> p = rt::New<MenuPage>();
        fe->m_hPages->Add(p);
        if (title == nullptr)
            return p;
        holders.push_back(rt::New<ZE::GameObject>(rt::NewString("Song")));
        p->m_hSettings = holders.back()->AddComponent<MenuSongSettings>();
        p->m_hSettings->m_hTitleKey = rt::NewString(title);
        p->m_hSettings->m_hSubtitleKey = subtitle != nullptr ? rt::NewString(subtitle) : nullptr;
        return p;
    };
    page(nullptr, nullptr);
    page("TXT_T1", "TXT_S1");
    page("TXT_T2", nullptr);
    page("TXT_T3", nullptr);
    ZE::Object::DestroyImmediate(holders[1].Get());
    fe->Start();
    EXPECT_EQ(FrontEndController::GetInstance().Get(), fe.Get());
    Ref<GlyphTextBuilder> b = GlyphTextBuilder::GetShared(m_Font, 0, false);
    ASSERT_EQ(fe->m_hGlyphBuilder.Get(), b.Get());
    EXPECT_EQ(Utf8(fe->m_MenuCharacters), "RainNght uTde");
    EXPECT_EQ(Utf8(b->GetFallback()->GetRequested(80)), "RainNght uTde");
    EXPECT_NE(b->GetGlyph(80, u'N', true), nullptr);

    // Fonts refreshed without destroying glyphs: nothing asked again.
    b->GetFallback()->Reset();
    GlyphTextBuilder::OnLayoutChanged(l);
    EXPECT_EQ(Utf8(b->GetFallback()->GetRequested(80)), "<none>");
    text("TXT_T1", "Sol");
    GlyphTextBuilder::OnLanguageChanging(l);
    GlyphTextBuilder::OnLanguageChanged(l);
    EXPECT_EQ(Utf8(b->GetFallback()->GetRequested(80)), "SolNight RunTde");

    go->GetComponent<FrontEndController>()->OnDestroy();
    EXPECT_EQ(FrontEndController::GetInstance().Get(), nullptr);
    GlyphTextBuilder::OnLanguageChanging(l);
    GlyphTextBuilder::OnLanguageChanged(l);
    EXPECT_EQ(Utf8(b->GetFallback()->GetRequested(80)), "<none>");
    for (Ref<ZE::GameObject>& h : holders)
        if (h != nullptr)
            ZE::Object::DestroyImmediate(h.Get());
    ZE::Object::DestroyImmediate(go.Get());
}
}  // namespace glyphtest
