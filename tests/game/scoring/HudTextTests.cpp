// The HUD's animated words over pooled glyph rows of a real font: when a
// bonus text raises its score event, when a word ends, the rank ramps and
// the per-letter curves.
#include <algorithm>
#include <vector>

#include "game/flow/GameSessionState.h"
#include "game/scoring/HudTexts.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::CurveRGBA;
using Game::HudTextStyle;
using Game::ScoreResultText;
using Game::TextMeshPool;
using Game::TextPopup;

// One score event as the session heard it, kept so that a test can check both how many were raised
// and what each carried.
struct ScoreCall
{
    int32_t kind, value;
    float x, y, z;
};
// Points at the running test's list and doesn't own it. The session has no link to the fixture, so
// its override reaches the list through this pointer, which is set in SetUp and cleared in
// TearDown.
std::vector<ScoreCall>* g_ScoreCalls = nullptr;

// A main session that hears the score events.
struct HudTestSession : Game::GameFlowController
{
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float z) override
    {
        // With no test listening, the event is dropped.
        if (g_ScoreCalls != nullptr)
            g_ScoreCalls->push_back({kind, value, x, y, z});
    }
    ZERUZ_CLASS(HudTestSession, Game::GameFlowController, "Game.dll", "GameTests", "HudTestSession") {}
};

// A straight curve over times 0 to 1, so the expected values can be worked out by hand: Line(0, 2)
// reads 1 at time 0.5.
ZE::AnimationCurve* Line(float from, float to)
{
    Ref<ZE::AnimationCurve> c = ZE::AnimationCurve::Linear(0.0f, from, 1.0f, to);
    return c.Get();
}

// Gives each test its own pool, HUD root and recording session, on a screen of known size. The
// session, the styles and the screen metrics are reached through statics, so what SetUp changes
// there has to be undone in TearDown.
class HudTextTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        m_Material = NewMaterial();
        m_Pool = rt::New<TextMeshPool>(Dynamic(), m_Material);
        m_Root = rt::New<ZE::GameObject>(rt::NewString("Hud"));
        m_Session = rt::New<HudTestSession>();
        // The recording session takes the place of the game's own, so events raised through the
        // services end up in m_Calls.
        Game::Services::m_hSession = m_Session;
        g_ScoreCalls = &m_Calls;
        // The styles are static and outlive a test; clearing them keeps one test's style from
        // shaping another's words.
        TextPopup::s_hStyles = nullptr;
        // A phone's screen in landscape: the words are kept on it.
        Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
        // The old size is read before it is overwritten, since TearDown puts it back.
        m_ScreenWidth = screen->GetScreenWidth();
        m_ScreenHeight = screen->GetScreenHeight();
        screen->SetScreenWidth(1334);
        screen->SetScreenHeight(750);
    }
    void TearDown() override
    {
        Game::Services::GetScreenMetrics()->SetScreenWidth(m_ScreenWidth);
        Game::Services::GetScreenMetrics()->SetScreenHeight(m_ScreenHeight);
        // Cleared before the fixture and its m_Calls go away, so the pointer never outlasts the
        // list.
        g_ScoreCalls = nullptr;
        Game::Services::m_hSession = nullptr;
        TextPopup::s_hStyles = nullptr;
        // The font event is static, so the pool's handler is taken off while m_Pool still holds
        // it; otherwise later font changes would still call into this test's pool.
        GlyphTextBuilder::remove_FontsChanged(m_Pool->m_hOnFontsChanged);
        GlyphTest::TearDown();
    }
    static Ref<System::String> S(const char* s) { return rt::NewString(s); }

    ZE::Material* m_Material = nullptr;
    Ref<TextMeshPool> m_Pool;
    Ref<ZE::GameObject> m_Root;
    Ref<HudTestSession> m_Session;
    std::vector<ScoreCall> m_Calls;
    int32_t m_ScreenWidth = 0, m_ScreenHeight = 0;
};

TEST_F(HudTextTest, ABonusTextRaisesItsEventOnceWhenItsDelayHasPassed)
{
    Ref<TextPopup> popup = rt::New<TextPopup>(m_Root, S("Popup"), m_Pool);
    // Each pair is the kind passed to Show and the code its event must carry; kind 3, for
    // instance, raises 15.
    struct Case { int32_t kind, code; } kinds[] = {{3, 15}, {16, 16}, {10, 17}};
    for (const Case& c : kinds)
    {
        m_Calls.clear();
        // The 250 comes back as the event's value and the position as its x and y; the last
        // argument is the delay in seconds.
        popup->Show(c.kind, S("WOW"), 250, -1, 40.0f, -60.0f, 0.5f);
        // The object is switched on by Show itself, before the delay has run out.
        EXPECT_TRUE(popup->m_hNode->m_hGameObject->get_activeSelf());
        EXPECT_EQ(popup->m_hNode->m_hTransform->get_localPosition(), ZE::Vector3(40.0f, -60.0f, 8.0f));
        // 0.5 s of delay: elapsed -0.3, then -0.1, then +0.1.
        popup->Update(0.2f, 1.0f);
        popup->Update(0.2f, 1.0f);
        EXPECT_TRUE(m_Calls.empty()) << c.kind << ": nothing while the delay runs";
        popup->Update(0.2f, 1.0f);
        // The third step takes the elapsed time from -0.1 to +0.1, and crossing zero is what
        // raises the event.
        ASSERT_EQ(m_Calls.size(), 1u) << c.kind;
        EXPECT_EQ(m_Calls[0].kind, c.code);
        EXPECT_EQ(m_Calls[0].value, 250);
        EXPECT_FLOAT_EQ(m_Calls[0].x, 40.0f);
        EXPECT_FLOAT_EQ(m_Calls[0].y, -60.0f);
        EXPECT_FLOAT_EQ(m_Calls[0].z, 8.0f);
        popup->Update(0.2f, 1.0f);
        EXPECT_EQ(m_Calls.size(), 1u) << "raised once per show";
        popup->Hide();
    }
    // The exact end of the delay counts as passed.
    m_Calls.clear();
    // Half a second is exact in binary, so one step brings the elapsed time to exactly zero
    // without rounding.
    popup->Show(3, S("WOW"), 100, -1, 0.0f, 0.0f, 0.5f);
    popup->Update(0.5f, 1.0f);
    EXPECT_EQ(m_Calls.size(), 1u);
    // No points, no event.
    m_Calls.clear();
    // There is no delay here, so only the zero value can keep the event back over the five steps.
    popup->Show(3, S("WOW"), 0, 7, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        popup->Update(0.1f, 1.0f);
    EXPECT_TRUE(m_Calls.empty());
}

// For "AB" the end is 0.5 + 0.125 x 3 = 0.875 s, or 56 steps; for "BONUS" it is 0.5 + 0.125 x 6 =
// 1.25 s, or 80 steps.
TEST_F(HudTextTest, AWordOfNLettersEndsAtLetterTimePlusDelayTimesNPlusOne)
{
    Ref<HudTextStyle> style = rt::New<HudTextStyle>();
    style->m_fLetterTime = 0.5f;
    style->m_fLetterDelay = 0.125f;
    TextPopup::SetStyle(3, style);
    Ref<TextPopup> popup = rt::New<TextPopup>(m_Root, S("Popup"), m_Pool);
    for (const char* word : {"AB", "BONUS"})
    {
        popup->Show(3, S(word), 10, -1, 0.0f, 0.0f, 0.0f);
        // A row holds one node per letter, and that count is the N in the end time.
        const int32_t n = popup->GetTextItem()->GetNodes()->get_Count();
        ASSERT_EQ(n, int32_t(std::string(word).size()));
        const float end = 0.5f + 0.125f * float(n + 1);
        // Steps of 1/64 s land exactly on the end time.
        float t = 0.0f;
        // Runs up to and including the end time, where the word must still be active; only the
        // step past it ends the word.
        while (t + 1.0f / 64.0f <= end)
        {
            popup->Update(1.0f / 64.0f, 1.0f);
            t += 1.0f / 64.0f;
            ASSERT_TRUE(popup->IsActive()) << word << " at " << t;
        }
        EXPECT_FLOAT_EQ(popup->GetElapsed(), end);
        popup->Update(1.0f / 64.0f, 1.0f);
        EXPECT_FALSE(popup->IsActive()) << word;
        EXPECT_EQ(popup->GetTextItem(), nullptr) << "its row went back to the pool";
        EXPECT_FALSE(popup->m_hNode->m_hGameObject->get_activeSelf());
    }
    // The same text again keeps its row; another text swaps it.
    popup->Show(3, S("AB"), 0, -1, 0.0f, 0.0f, 0.0f);
    Ref<Game::TextMeshItem> row = popup->GetTextItem();
    popup->Show(3, S("AB"), 0, -1, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(popup->GetTextItem(), row);
    popup->Show(3, S("CD"), 0, -1, 0.0f, 0.0f, 0.0f);
    EXPECT_NE(popup->GetTextItem(), row);
    EXPECT_EQ(m_Pool->FreeCount(1, S("AB")), 2) << "the old row was released first";
}

// At 0.5 s with a delay of 0.25 s the three letters stand at 0.5, 0.25 and 0 of their curves, so
// each must show different values.
TEST_F(HudTextTest, LettersFollowTheirCurvesEachADelayAfterTheOneBefore)
{
    Ref<HudTextStyle> style = rt::New<HudTextStyle>();
    style->m_fLetterTime = 1.0f;
    style->m_fLetterDelay = 0.25f;
    style->m_hAlpha = Line(0.0f, 1.0f);
    style->m_hScale = Line(0.0f, 2.0f);
    style->m_hTranslate = Line(0.0f, 10.0f);
    style->m_hParentScale = Line(1.0f, 3.0f);
    style->m_hParentTranslate = Line(0.0f, -4.0f);
    TextPopup::SetStyle(16, style);
    // The UI scale multiplies the offsets but not the scales: the first letter rises 10 x 0.5 x
    // 1.5 = 7.5, while its scale is 2 x 0.5 = 1.
    Game::Services::GetScreenMetrics()->SetUiScale(1.5f);
    Ref<TextPopup> popup = rt::New<TextPopup>(m_Root, S("Popup"), m_Pool);
    popup->Show(16, S("HEY"), 0, -1, 10.0f, 20.0f, 0.0f);
    Ref<Game::List<Ref<Game::SceneNode>>> nodes = popup->GetTextItem()->GetNodes();
    ASSERT_EQ(nodes->get_Count(), 3);
    popup->Update(0.5f, 0.8f);
    const int32_t colorId = Game::ShaderPropertyIds::Get(0);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Game::SceneNode> g = nodes->get_Item(i);
        const float u = (0.5f - 0.25f * float(i)) / 1.0f;
        // No ramp: white, alpha = 1 x 0.8 x alpha curve.
        const ZE::Color c = g->m_hRenderer->get_sharedMaterial()->GetColor(colorId);
        EXPECT_FLOAT_EQ(c.r, 1.0f);
        EXPECT_NEAR(c.a, 0.8f * u, 1e-6f) << i;
        const ZE::Vector3 p = g->m_hTransform->get_localPosition();
        // The offset is added to the letter's laid-out position in m_localPosition, not to where
        // the last update left it, so it can't build up from frame to frame.
        EXPECT_NEAR(p.y, g->m_localPosition.y + 10.0f * u * 1.5f, 1e-4f) << i;
        EXPECT_FLOAT_EQ(p.x, g->m_localPosition.x) << i;
        EXPECT_NEAR(g->m_hTransform->get_localScale().x, 2.0f * u, 1e-6f) << i;
    }
    const Ref<ZE::Transform> word = popup->m_hNode->m_hTransform;
    // The word's own curves run alongside: its scale is 1 + 2 x 0.5 = 2, and its height is 20 - 3
    // = 17.
    EXPECT_NEAR(word->get_localScale().x, 2.0f, 1e-6f);
    EXPECT_NEAR(word->get_localPosition().y, 20.0f - 4.0f * 0.5f * 1.5f, 1e-4f);
    // While paused the letters vanish where they are.
    m_Session->m_bPaused = true;
    popup->Update(0.1f, 1.0f);
    // This letter's alpha was 0.8 x 0.5 = 0.4 after the step before and its curve rises, so the
    // zero can only come from the pause.
    EXPECT_EQ(nodes->get_Item(0)->m_hRenderer->get_sharedMaterial()->GetColor(colorId).a, 0.0f);
}

// The word's glyphs as drawn now: their meshes' boxes through every
// transform up to the HUD root (at the origin, unscaled: pixels from the
// screen's centre), as (min x, min y, max x, max y).
ZE::Vector4 DrawnBox(Ref<TextPopup> popup)
{
    // Starts inside out, so the first corner sets all four sides.
    ZE::Vector4 box(1e9f, 1e9f, -1e9f, -1e9f);
    Ref<Game::List<Ref<Game::SceneNode>>> nodes = popup->GetTextItem()->GetNodes();
    for (int32_t i = 0; i < nodes->get_Count(); ++i)
    {
        Ref<Game::SceneNode> g = nodes->get_Item(i);
        // Four corners are enough, because the transforms keep the rest of the flat box between
        // them.
        for (float cx : {g->m_boundsMin.x, g->m_boundsMax.x})
            for (float cy : {g->m_boundsMin.y, g->m_boundsMax.y})
            {
                const ZE::Vector3 p = g->m_hTransform->TransformPoint(ZE::Vector3(cx, cy, 0.0f));
                box.x = std::min(box.x, p.x), box.y = std::min(box.y, p.y);
                box.z = std::max(box.z, p.x), box.w = std::max(box.w, p.y);
            }
    }
    return box;
}

// A word shown near an edge is moved the least way that keeps it on the
// screen through its whole run (its letters and the word rise and grow);
// one shown clear of the edges stays where it was asked to be.
TEST_F(HudTextTest, ABonusTextStaysOnTheScreenThroughItsWholeRun)
{
    Ref<HudTextStyle> style = rt::New<HudTextStyle>();
    style->m_fLetterTime = 0.5f;
    style->m_fLetterDelay = 0.05f;
    style->m_hAlpha = Line(1.0f, 1.0f);
    style->m_hScale = Line(0.5f, 1.25f);
    style->m_hTranslate = Line(0.0f, 12.0f);
    style->m_hParentScale = Line(1.0f, 1.5f);
    style->m_hParentTranslate = Line(0.0f, 30.0f);
    TextPopup::SetStyle(3, style);
    Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
    screen->SetScreenWidth(320);
    screen->SetScreenHeight(180);
    // At this scale the letters rise by up to 12 x 0.5 = 6 pixels and the word by up to 30 x 0.5 =
    // 15, on top of their growth, so a word that fits when first shown could still leave the
    // screen later.
    screen->SetUiScale(0.5f);
    Ref<TextPopup> popup = rt::New<TextPopup>(m_Root, S("Popup"), m_Pool);
    struct Case
    {
        const char* name;
        const char* word;
        float x, y;
        bool moves;
    };
    // The positions are pixels from the screen's centre, so the edges lie at 160 and 90 either
    // way; two of the cases ask for a point beyond them.
    const Case cases[] = {
        {"clear of the edges", "OK", 10.0f, -20.0f, false},
        {"at the top edge", "OK", 0.0f, 88.0f, true},
        {"past the top edge", "PERFECT", 30.0f, 140.0f, true},
        {"at the right edge", "PERFECT", 158.0f, 0.0f, true},
        {"at the bottom left corner", "GOOD", -170.0f, -95.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        popup->Show(3, S(c.word), 0, -1, c.x, c.y, 0.0f);
        // Read straight after Show, which has already settled the place for the whole run.
        const ZE::Vector3 placed = popup->m_hNode->m_localPosition;
        if (!c.moves)
        {
            EXPECT_EQ(placed, ZE::Vector3(c.x, c.y, 8.0f));
        }
        // Through the whole run every glyph stays inside 320 x 180, and a
        // moved word comes within a pixel of the edge it was pushed off.
        float top = -1e9f, right = -1e9f, bottom = 1e9f, left = 1e9f;
        // The longest word, with seven letters, ends at 0.5 + 0.05 x 8 = 0.9 s, about 108 steps;
        // the cap of 200 only stops the loop if a word never ends.
        for (int step = 0; step < 200 && popup->IsActive(); ++step)
        {
            popup->Update(1.0f / 120.0f, 1.0f);
            // The step that ends a word also gives its row back, so there are no glyphs left to
            // measure.
            if (!popup->IsActive())
                break;
            const ZE::Vector4 box = DrawnBox(popup);
            left = std::min(left, box.x), bottom = std::min(bottom, box.y);
            right = std::max(right, box.z), top = std::max(top, box.w);
        }
        EXPECT_GE(left, -160.0f - 1e-3f);
        EXPECT_LE(right, 160.0f + 1e-3f);
        EXPECT_GE(bottom, -90.0f - 1e-3f);
        EXPECT_LE(top, 90.0f + 1e-3f);
        // Only a word pushed off this edge has to come close to it: the top must lie between 89
        // and 90.
        if (c.y > 80.0f)
            EXPECT_GT(top, 89.0f) << "moved down no further than needed";
        if (c.x > 150.0f)
            EXPECT_GT(right, 159.0f);
        if (c.x < -150.0f)
            EXPECT_LT(left, -159.0f);
        popup->Hide();
    }
}

TEST_F(HudTextTest, TheRankTextTakesItsRampByRankAndSlidesSideways)
{
    // Each ramp holds the same colour at both ends, so the result depends on which ramp was picked
    // and not on the time or the letter.
    Ref<rt::Array<Ref<CurveRGBA>>> ramps = rt::NewArray<Ref<CurveRGBA>>(4);
    const ZE::Color colours[4] = {{1.0f, 0.8f, 0.0f, 1.0f}, {0.7f, 0.7f, 0.8f, 1.0f}, {0.8f, 0.5f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}};
    for (int32_t r = 0; r < 4; ++r)
    {
        Ref<rt::Array<ZE::Color>> flat = rt::NewArray<ZE::Color>(2);
        (*flat)[0] = colours[r];
        (*flat)[1] = colours[r];
        (*ramps)[r] = rt::New<CurveRGBA>();
        (*ramps)[r]->SetFromColors(flat, 1.0f);
    }
    Ref<HudTextStyle> style = rt::New<HudTextStyle>();
    style->m_hAlpha = Line(1.0f, 1.0f);
    // A constant curve: the sideways shift is 6 at whatever time it is read.
    style->m_hTranslate = Line(6.0f, 6.0f);
    Ref<ScoreResultText> rank = rt::New<ScoreResultText>(m_Root, S("Rank"), m_Pool, style, ramps);
    // Ranks outside 0 to 3, on either side, fall to the last ramp, so -1 and 7 both expect ramp 3.
    struct Case { int32_t rank, ramp; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 3}, {7, 3}};
    const int32_t colorId = Game::ShaderPropertyIds::Get(0);
    for (const Case& c : cases)
    {
        rank->Show(S("GOLD"), c.rank, -100.0f, 0.0f);
        rank->Update(0.1f, 1.0f);
        Ref<Game::List<Ref<Game::SceneNode>>> nodes = rank->GetTextItem()->GetNodes();
        ASSERT_EQ(nodes->get_Count(), 4);
        const ZE::Color got = nodes->get_Item(0)->m_hRenderer->get_sharedMaterial()->GetColor(colorId);
        // Red differs in all four colours, so a wrong ramp can't pass.
        EXPECT_NEAR(got.r, colours[c.ramp].r, 1e-5f) << c.rank;
        EXPECT_NEAR(got.b, colours[c.ramp].b, 1e-5f) << c.rank;
        EXPECT_EQ(nodes->get_Item(0)->m_hGameObject->get_layer(), 5);
        // Left-aligned, moved along x.
        EXPECT_NEAR(nodes->get_Item(0)->m_hTransform->get_localPosition().x, nodes->get_Item(0)->m_localPosition.x + 6.0f, 1e-4f);
        EXPECT_EQ(rank->GetTextItem()->GetAlignment(), 0);
        EXPECT_TRUE(nodes->get_Item(0)->m_hRenderer->get_enabled());
    }
    // Reset has to let go of the row as well as stop the text.
    rank->Reset();
    EXPECT_EQ(rank->GetTextItem(), nullptr);
    EXPECT_FALSE(rank->IsActive());
}
}  // namespace glyphtest

// Sits outside the namespace, hence the qualified name, and goes with the ZERUZ_CLASS line inside
// the type.
ZERUZ_REGISTER(glyphtest::HudTestSession)
