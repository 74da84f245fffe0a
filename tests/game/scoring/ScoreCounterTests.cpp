// The in-level score counter over digit quads from a prefab and the rank
// text from a real font's glyph rows: digits and atlas cells, the count's
// timing, hiding at zero, the rank text's place and ramp.
#include "game/flow/GameSessionState.h"
#include "game/input/GameInput.h"
#include "game/input/TouchInput.h"
#include "game/scoring/ScoreCounter.h"
#include "game/services/SaveData.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::CurveRGBA;
using Game::ScoreCounter;
using Game::ScoreCounterStyle;

Ref<CurveRGBA> Flat(ZE::Color c)
{
    Ref<rt::Array<ZE::Color>> flat = rt::NewArray<ZE::Color>(2);
    (*flat)[0] = (*flat)[1] = c;
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    ramp->SetFromColors(flat, 1.0f);
    return ramp;
}

class ScoreCounterTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        m_Pool = rt::New<Game::TextMeshPool>(Dynamic(), NewMaterial());
        m_Root = rt::New<ZE::GameObject>(rt::NewString("Hud"));
        m_Prefab = rt::New<ZE::GameObject>(rt::NewString("DigitQuad"));
        m_Prefab->AddComponent<ZE::MeshFilter>();
        m_Prefab->AddComponent<ZE::MeshRenderer>()->set_sharedMaterial(NewMaterial());
        m_Style = rt::New<ScoreCounterStyle>();
        // Shown at full size and opacity; no bounce beyond size 1.
        m_Style->m_hShowHideScale = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
        m_Style->m_hShowHideAlpha = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
        m_Style->m_fBounceMaxScale = 1.0f;
        m_Style->m_fResultHideTime = 100.0f;
        for (int32_t r = 0; r < 4; ++r)
            (*m_Style->m_hRankRamps)[r] = Flat(kRankColours[r]);
        Game::Services::m_hSession = rt::New<Game::GameFlowController>();
    }
    void TearDown() override
    {
        Game::Services::m_hSession = nullptr;
        GlyphTextBuilder::remove_FontsChanged(m_Pool->m_hOnFontsChanged);
        GlyphTest::TearDown();
    }
    Ref<ScoreCounter> Make() { return rt::New<ScoreCounter>(m_Root, m_Pool, m_Prefab, 64, 96, 40, m_Style, nullptr); }
    static ZE::Vector2 Offset(Ref<Game::SceneNode> d)
    {
        return d->m_hRenderer->get_sharedMaterial()->GetTextureOffset(ZE::Shader::PropertyToID(rt::NewString("_MainTex")));
    }
    static inline const ZE::Color kRankColours[4] = {{1.0f, 0.8f, 0.0f, 1.0f}, {0.7f, 0.7f, 0.8f, 1.0f}, {0.8f, 0.5f, 0.2f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}};

    Ref<Game::TextMeshPool> m_Pool;
    Ref<ZE::GameObject> m_Root;
    Ref<ZE::GameObject> m_Prefab;
    Ref<ScoreCounterStyle> m_Style;
};

TEST_F(ScoreCounterTest, DigitsShowTheValueLeadingDigitAtTheOriginUpToEightNines)
{
    Ref<ScoreCounter> c = Make();
    struct Case { int32_t value, shown, count; } cases[] = {{0, 0, 1}, {305, 305, 3}, {99999999, 99999999, 8}, {123456789, 99999999, 8}};
    for (const Case& k : cases)
    {
        c->SetValue(k.value, true);
        EXPECT_EQ(c->GetDisplayed(), k.shown);
        int32_t v = k.shown;
        for (int32_t i = 0; i < 8; ++i)
        {
            Ref<Game::SceneNode> d = (*c->m_hDigits)[i];
            EXPECT_EQ(d->m_hRenderer->get_enabled(), i < k.count) << k.value << " " << i;
            // Quad i recorded at -40 i, moved right by 40 (n - 1).
            EXPECT_FLOAT_EQ(d->m_hTransform->get_localPosition().x, 40.0f * float(k.count - 1 - i)) << k.value << " " << i;
            if (i < k.count)
            {
                EXPECT_NEAR(Offset(d).x, float(v % 10) * 0.1f, 1e-6f) << k.value << " " << i;
                EXPECT_FLOAT_EQ(Offset(d).y, 0.75f) << "the top row of the in-game atlas";
            }
            v /= 10;
        }
    }
    // The level select atlas has one row.
    c->UseStyle(true);
    c->SetDigits(7);
    EXPECT_FLOAT_EQ(Offset((*c->m_hDigits)[0]).y, 0.0f);
    c->Update(0.1f, 1.0f);
    EXPECT_FLOAT_EQ(Offset((*c->m_hDigits)[0]).y, 0.0f) << "whatever the row";
}

TEST_F(ScoreCounterTest, AZeroScoreStaysHiddenAndANewTotalCountsAfterItsWait)
{
    Ref<ScoreCounter> c = Make();
    c->SetValue(0, true);
    c->Show(true, 0.0f);
    // Shown at 0, but a zero score fades it at 2 per second.
    for (int i = 1; i <= 3; ++i)
    {
        c->Update(0.1f, 1.0f);
        EXPECT_NEAR(c->GetHideProgress(), 0.2f * float(i), 1e-5f);
    }
    c->SetValue(500, false);
    EXPECT_TRUE(c->IsBusy());
    // 0.4 s of waiting: nothing moves (the hide goes on, score still 0).
    c->Update(0.2f, 1.0f);
    c->Update(0.2f, 1.0f);
    EXPECT_EQ(c->GetDisplayed(), 0);
    EXPECT_NEAR(c->GetHideProgress(), 1.0f, 1e-5f);
    c->Update(0.05f, 1.0f);  // the wait ends: target 500
    EXPECT_EQ(c->m_target, 500);
    // Then the shown value runs linearly to 500 in 0.2 s, and the
    // positive score shows the counter again from the next frame on.
    c->Update(0.1f, 1.0f);
    EXPECT_EQ(c->GetDisplayed(), 250);
    EXPECT_NEAR(c->GetHideProgress(), 0.8f, 1e-5f);
    EXPECT_TRUE(c->IsBusy());
    c->Update(0.1f, 1.0f);
    EXPECT_EQ(c->GetDisplayed(), 500);
    // The addition ends 0.05 x 3 + 0.5 s after it became active.
    for (int i = 0; i < 5; ++i)
        c->Update(0.1f, 1.0f);
    EXPECT_FALSE(c->IsBusy());
    // Queuing the value already targeted adds nothing.
    c->SetValue(500, false);
    EXPECT_FALSE(c->IsBusy());
}

TEST_F(ScoreCounterTest, TheRankTextSitsByTheLeadingDigitAndTakesTheRanksRamp)
{
    Game::Services::GetScreenMetrics()->SetUiScale(1.5f);
    Ref<ScoreCounter> c = Make();
    struct Case { int32_t score, rank, ramp; float x; } cases[] = {
        {1500, 0, 0, -22.0f * 1.5f}, {2500, 1, 1, -38.0f * 1.5f}, {19, 2, 2, -22.0f * 1.5f}, {900, 3, 3, -38.0f * 1.5f}, {100, -1, 3, -22.0f * 1.5f},
    };
    for (const Case& k : cases)
    {
        c->SetValue(k.score, true);
        c->ShowResult(rt::NewString("GOOD"), k.score, k.rank);
        EXPECT_TRUE(c->IsResultShown());
        EXPECT_NEAR(c->m_hResultText->GetNode()->m_hTransform->get_localPosition().x, k.x, 1e-4f) << k.score;
        // The ramp reaches the digits over the first 0.2 s of the result.
        for (int i = 0; i < 3; ++i)
            c->Update(0.1f, 1.0f);
        const ZE::Color got = (*c->m_hDigits)[0]->m_hRenderer->get_sharedMaterial()->GetColor(Game::ShaderPropertyIds::Get(16));
        EXPECT_NEAR(got.r, kRankColours[k.ramp].r * 0.5f, 1e-4f) << k.rank;
        EXPECT_NEAR(got.b, kRankColours[k.ramp].b * 0.5f, 1e-4f) << k.rank;
        // A second result request changes nothing.
        c->ShowResult(rt::NewString("OTHER"), 1, 0);
        EXPECT_NEAR(c->m_hResultText->GetNode()->m_hTransform->get_localPosition().x, k.x, 1e-4f);
    }
    c->Hide(true);
    EXPECT_FALSE(c->IsResultShown());

    // The word's own ramp where one is authored for the rank, else the
    // counter's.
    Ref<rt::Array<Ref<Game::CurveRGBA>>> words = rt::NewArray<Ref<Game::CurveRGBA>>(4);
    (*words)[1] = rt::New<Game::CurveRGBA>();
    c->SetResultTextStyle(nullptr, 0.0f, 0.0f, words);
    c->ShowResult(rt::NewString("SILVER"), 2500, 1);
    EXPECT_EQ(c->m_hResultText->m_hRamp, (*words)[1]);
    c->Hide(true);
    c->ShowResult(rt::NewString("BRONZE"), 2500, 2);
    EXPECT_EQ(c->m_hResultText->m_hRamp, (*c->m_hStyle->m_hRankRamps)[2]);
    c->Hide(true);
}
// With the input service's touch controls on (scheme 3) the rank text takes
// the touch layout's height.
TEST_F(ScoreCounterTest, TheRankTextTakesTheTouchHeightWhileTouchControlsAreOn)
{
    Game::Services::GetScreenMetrics()->SetUiScale(1.5f);
    Ref<ScoreCounter> c = Make();
    c->SetResultTextStyle(nullptr, 10.0f, 30.0f, nullptr);
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    input->m_hTouch = rt::New<Game::TouchDragInput>();
    Game::Services::m_hInput = input;
    const struct
    {
        int32_t scheme;
        float y;
    } cases[] = {{3, 30.0f * 1.5f}, {0, 10.0f * 1.5f}, {3, 30.0f * 1.5f}};
    for (const auto& k : cases)
    {
        Game::Services::GetSaveData()->SetValue(2, k.scheme);
        c->SetValue(2500, true);
        c->ShowResult(rt::NewString("GOOD"), 2500, 0);
        EXPECT_NEAR(c->m_hResultText->GetNode()->m_hTransform->get_localPosition().y, k.y, 1e-4f) << k.scheme;
        c->Hide(true);
    }
    Game::Services::m_hInput = nullptr;
    Game::Services::GetSaveData()->SetValue(2, 0);
}
}  // namespace glyphtest
