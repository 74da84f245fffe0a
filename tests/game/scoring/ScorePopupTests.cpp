// The HUD's score numbers over digit quads instantiated from a prefab: the
// digits shown and their atlas cells and places, the random and steered
// styles, and the frame's scale, colour and end.
#include <set>

#include "game/flow/GameSessionState.h"
#include "game/scoring/ScorePopup.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameUtil.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::ScorePopup;
using Game::ScorePopupStyle;

// Spawns score numbers from a digit prefab under a HUD root and reads back what the quads show,
// where they sit and how a frame changes them. Spawn chooses the digits, the style and the place,
// which goes on the root; Update then moves, scales and turns the holder between the root and the
// digits, and ends the popup once its duration is over. The styles sit in one class-wide list that
// the tests edit in place before spawning, so the fixture drops that list before and after a test.
// Screen size and UI scale belong to a shared service and are saved and put back.
class ScorePopupTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        // A test writes its own durations and curves into the shared styles. Without this a later
        // test would start from them instead of from the defaults.
        ScorePopup::s_hStyles = nullptr;
        m_Root = rt::New<ZE::GameObject>(rt::NewString("Hud"));
        m_Prefab = rt::New<ZE::GameObject>(rt::NewString("DigitQuad"));
        m_Prefab->AddComponent<ZE::MeshFilter>();
        Ref<ZE::Renderer> r = m_Prefab->AddComponent<ZE::MeshRenderer>();
        r->set_sharedMaterial(NewMaterial());
        // Kept as a field because a test pauses the game through it while a popup is running.
        m_Session = rt::New<Game::GameFlowController>();
        Game::Services::m_hSession = m_Session;
        // A phone's screen in landscape: the numbers are kept on it.
        Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
        // The metrics object outlives the fixture, so the values found here are kept for TearDown.
        // The UI scale is saved too, although SetUp leaves it alone, because one test sets it to
        // 0.5.
        m_ScreenWidth = screen->GetScreenWidth();
        m_ScreenHeight = screen->GetScreenHeight();
        m_UiScale = screen->GetUiScale();
        screen->SetScreenWidth(1334);
        screen->SetScreenHeight(750);
    }
    void TearDown() override
    {
        Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
        screen->SetScreenWidth(m_ScreenWidth);
        screen->SetScreenHeight(m_ScreenHeight);
        screen->SetUiScale(m_UiScale);
        Game::Services::m_hSession = nullptr;
        ScorePopup::s_hStyles = nullptr;
        GlyphTest::TearDown();
    }
    // Digits of 64 x 96 set 50 apart. The spacing is less than the width, so neighbouring quads
    // overlap by 14.
    Ref<ScorePopup> Make() { return rt::New<ScorePopup>(m_Root, m_Prefab, 64, 96, 50); }
    // A digit is chosen by the texture offset of its quad's material, 0.1 per digit, so a 4 reads
    // as x = 0.4. Quads of one number show different digits, which needs a separate material for
    // each of them.
    static ZE::Vector2 Offset(Ref<Game::SceneNode> d)
    {
        return d->m_hRenderer->get_sharedMaterial()->GetTextureOffset(ZE::Shader::PropertyToID(rt::NewString("_MainTex")));
    }

    Ref<ZE::GameObject> m_Root;
    Ref<ZE::GameObject> m_Prefab;
    Ref<Game::GameFlowController> m_Session;
    int32_t m_ScreenWidth = 0, m_ScreenHeight = 0;
    float m_UiScale = 1.0f;
};

// Quad 0 holds the lowest digit, and a seventh digit is counted for centring but has no quad.
// 1234567 puts its 7 at 50 x 6 / 2 = 150 and its 2 at 150 - 250 = -100, leaving the place of the 1
// empty on the left.
TEST_F(ScorePopupTest, ShowsUpToSixLowestDigitsCentredAsTheWholeNumber)
{
    Ref<ScorePopup> p = Make();
    EXPECT_EQ(ScorePopup::Styles()->get_Count(), 19);
    struct Case { int32_t value; int32_t count; int32_t digits[6]; } cases[] = {
        {0, 1, {0}}, {42, 2, {2, 4}}, {999999, 6, {9, 9, 9, 9, 9, 9}}, {1234567, 7, {7, 6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases)
    {
        // The same popup is spawned again while still active, so quads left on or off by the
        // previous value have to be set anew.
        p->Spawn(c.value, 0, 0.0f, -1, 10.0f, 20.0f);
        EXPECT_EQ(p->m_hRoot->get_transform()->get_localPosition(), ZE::Vector3(10.0f, 20.0f, 8.0f));
        for (int32_t i = 0; i < 6; ++i)
        {
            Ref<Game::SceneNode> d = (*p->m_hDigits)[i];
            const bool shown = i < c.count;
            EXPECT_EQ(d->m_hRenderer->get_enabled(), shown) << c.value << " " << i;
            EXPECT_EQ(d->m_hGameObject->get_layer(), 5);
            // Quad i sits spacing x i left of the holder, the number
            // centred as one of `count` digits.
            EXPECT_FLOAT_EQ(d->m_hTransform->get_localPosition().x, 50.0f * float(c.count - 1) * 0.5f - 50.0f * float(i)) << c.value << " " << i;
            EXPECT_EQ(d->m_hTransform->get_localScale(), ZE::Vector3(64.0f, 96.0f, 1.0f));
            if (shown)
            {
                EXPECT_NEAR(Offset(d).x, float(c.digits[i]) * 0.1f, 1e-6f) << c.value << " " << i;
            }
        }
    }
    EXPECT_EQ(p->m_hRoot->get_transform()->get_parent(), m_Root->get_transform());
}

// Style 12 draws a speed between 0.8 and 1.2 at each spawn, while style 3 runs at exactly 1.
TEST_F(ScorePopupTest, TheRandomStyleRunsAtItsOwnSpeedAndTheSteeredOneFollowsTheSteering)
{
    Ref<ScorePopup> p = Make();
    std::set<float> speeds;
    for (int i = 0; i < 40; ++i)
    {
        p->Spawn(5, 12, 0.0f, -1, 0.0f, 0.0f);
        EXPECT_GE(p->m_fSpeed, 0.8f);
        EXPECT_LE(p->m_fSpeed, 1.2f);
        speeds.insert(p->m_fSpeed);
        // Spawned right after the random style on the same popup, so a speed left over from that
        // spawn would show here.
        p->Spawn(5, 3, 0.0f, -1, 0.0f, 0.0f);
        EXPECT_EQ(p->m_fSpeed, 1.0f);
    }
    // The draws are random and may repeat, so only more than half of the 40 are asked to differ.
    EXPECT_GT(speeds.size(), 20u) << "speeds differ from popup to popup";

    // Style 7 moves sideways by its horizontal curve times the steering's
    // sign; no steering at all counts as positive.
    Ref<ScorePopupStyle> s = ScorePopup::Styles()->get_Item(7);
    // Set before Spawn on the shared style object. Half of the run on a line from 0 to 30 gives
    // 15, kept positive by the sign of 1.
    s->m_hTranslateX = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 30.0f);
    p->Spawn(5, 7, 0.0f, -1, 0.0f, 0.0f);
    EXPECT_EQ(p->m_fHorizontalSign, 1.0f);
    p->Update(0.5f);
    EXPECT_NEAR(p->m_hHolder->get_transform()->get_localPosition().x, 15.0f, 1e-4f);
}

// The 0.5 s style is at its middle after 0.25 s: the scale from 1 to 3 reads 2 and the rise from 0
// to 40 reads 20. A quarter turn carries that rise from (0, 20) to (-20, 0).
TEST_F(ScorePopupTest, TheFrameScalesMovesColoursAndEndsByTheStyle)
{
    Ref<ScorePopup> p = Make();
    Ref<ScorePopupStyle> s = ScorePopup::Styles()->get_Item(2);
    s->m_fDuration = 0.5f;
    s->m_hScale = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
    s->m_hTranslate = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 40.0f);
    // Both ends have the same colour, so the expected value does not depend on where in the ramp
    // the frame samples it.
    Ref<rt::Array<ZE::Color>> flat = rt::NewArray<ZE::Color>(2);
    (*flat)[0] = (*flat)[1] = ZE::Color(0.8f, 0.6f, 0.4f, 1.0f);
    s->m_hRamp = rt::New<Game::CurveRGBA>();
    s->m_hRamp->SetFromColors(flat, 1.0f);
    // Turned 90 degrees: the rise becomes a move to the left.
    p->Spawn(12, 2, 90.0f, -1, 0.0f, 0.0f);
    p->Update(0.25f);
    const ZE::Vector3 h = p->m_hHolder->get_transform()->get_localPosition();
    EXPECT_NEAR(h.x, -20.0f, 1e-4f);
    EXPECT_NEAR(h.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p->m_hHolder->get_transform()->get_localScale().x, 2.0f, 1e-5f);
    const int32_t id = Game::ShaderPropertyIds::Get(ScorePopup::kDigitColorEntry);
    const ZE::Color c = (*p->m_hDigits)[0]->m_hRenderer->get_sharedMaterial()->GetColor(id);
    EXPECT_NEAR(c.r, 0.4f, 1e-5f) << "colours reach the digit shader halved";
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);
    // A paused frame draws the digits with alpha 0 but its time still counts: 0.25 + 0.1 paused +
    // 0.1 is 0.45 and still running, and the next 0.1 passes the 0.5 s duration.
    m_Session->m_bPaused = true;
    p->Update(0.1f);
    EXPECT_EQ((*p->m_hDigits)[0]->m_hRenderer->get_sharedMaterial()->GetColor(id).a, 0.0f);
    m_Session->m_bPaused = false;
    p->Update(0.1f);
    EXPECT_TRUE(p->IsActive());
    p->Update(0.1f);
    EXPECT_FALSE(p->IsActive()) << "past its duration";
    EXPECT_EQ(p->GetKind(), 2);
    // Ending turns the renderers off, while the kind of the last spawn stays readable.
    EXPECT_FALSE((*p->m_hDigits)[0]->m_hRenderer->get_enabled());
}
// The drawn box of the shown digits (left, bottom, right, top) in the HUD
// root's units, each digit a unit quad through the digit's, the holder's
// and the root's transforms.
ZE::Vector4 DrawnBox(Ref<ScorePopup> p)
{
    const ZE::Vector3 root = p->m_hRoot->get_transform()->get_localPosition();
    const float ui = p->m_hRoot->get_transform()->get_localScale().x;
    Ref<ZE::Transform> holder = p->m_hHolder->get_transform();
    const ZE::Vector3 at = holder->get_localPosition();
    const float scale = holder->get_localScale().x;
    const ZE::Quaternion turn = holder->get_localRotation();
    // Starts inside out, so the first corner sets the four sides.
    ZE::Vector4 box(1e9f, 1e9f, -1e9f, -1e9f);
    for (int32_t i = 0; i < p->m_iShown; ++i)
    {
        Ref<ZE::Transform> d = (*p->m_hDigits)[i]->m_hTransform;
        for (int corner = 0; corner < 4; ++corner)
        {
            // Bit 0 of the corner picks left or right and bit 1 bottom or top, so corner 2 is the
            // top left.
            const ZE::Vector3 local = d->get_localPosition() + ZE::Vector3((corner & 1 ? 0.5f : -0.5f) * d->get_localScale().x,
                                                                           (corner & 2 ? 0.5f : -0.5f) * d->get_localScale().y, 0.0f);
            // Innermost transform first: the holder scales, turns and then shifts the digit, the
            // root's UI scale applies to that sum, and the root's own place is added unscaled.
            // Both scales are read from x alone, which holds as long as they are uniform.
            const ZE::Vector3 q = root + ui * (at + turn * (scale * local));
            box = ZE::Vector4(std::min(box.x, q.x), std::min(box.y, q.y), std::max(box.z, q.x), std::max(box.w, q.y));
        }
    }
    return box;
}

// A rising, growing number on the smallest screen, 320 x 180 at UI scale
// 0.5: its 32 x 48 pixel digits 25 apart rise 80 pixels and grow to 1.5
// times over its run, so near an edge it is moved in just enough.
TEST_F(ScorePopupTest, ANumberStaysOnTheScreenThroughItsWholeRun)
{
    Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
    screen->SetScreenWidth(320);
    screen->SetScreenHeight(180);
    screen->SetUiScale(0.5f);
    Ref<ScorePopup> p = Make();
    // The prefab's mesh filter is given no mesh, so the bounds are written by hand. They match the
    // unit quad that DrawnBox measures.
    for (int32_t i = 0; i < ScorePopup::kDigits; ++i)
    {
        // The game's digit prefab is a unit quad about its centre.
        (*p->m_hDigits)[i]->m_boundsMin = ZE::Vector3(-0.5f, -0.5f, 0.0f);
        (*p->m_hDigits)[i]->m_boundsMax = ZE::Vector3(0.5f, 0.5f, 0.0f);
    }
    Ref<ScorePopupStyle> s = ScorePopup::Styles()->get_Item(2);
    s->m_fDuration = 1.0f;
    s->m_hScale = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.5f);
    s->m_hTranslate = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 160.0f);
    struct Case
    {
        const char* name;
        int32_t value;
        float x, y, angle;
        bool moves;
    };
    // The top edge of a number ends 80 + 36 = 116 above its spawn point. From y = -40 that is 76
    // and clear of 90; from y = 40 it is 156, so the number has to come down by 66. Turned by -90
    // degrees the same reach points right, and 150 + 116 passes 160.
    const Case cases[] = {
        {"clear of the edges", 50, 0.0f, -40.0f, 0.0f, false},
        {"rising past the top", 50, 10.0f, 40.0f, 0.0f, true},
        {"spawned above the top", 250, -30.0f, 120.0f, 0.0f, true},
        {"turned to the right edge", 50, 150.0f, 0.0f, -90.0f, true},
        {"at the bottom left corner", 1000, -170.0f, -95.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        p->Spawn(c.value, 2, c.angle, -1, c.x, c.y);
        const ZE::Vector3 placed = p->m_hRoot->get_transform()->get_localPosition();
        // Only the unmoved case has an exact place to compare; the moved ones are judged by the
        // edges below.
        if (!c.moves)
        {
            EXPECT_EQ(placed, ZE::Vector3(c.x, c.y, 8.0f));
        }
        ZE::Vector4 run(1e9f, 1e9f, -1e9f, -1e9f);
        // The run takes about 120 steps of 1/120 s. The cap of 200 keeps a popup that fails to end
        // from hanging the test.
        for (int step = 0; step < 200 && p->IsActive(); ++step)
        {
            // The top edge travels 92 pixels in a run, so one step is about 0.77. Missing the very
            // last moment still leaves the run within the one pixel allowed below.
            p->Update(1.0f / 120.0f);
            // The step that ends the popup is not measured, since its digits are no longer drawn.
            if (!p->IsActive())
                break;
            const ZE::Vector4 box = DrawnBox(p);
            run = ZE::Vector4(std::min(run.x, box.x), std::min(run.y, box.y), std::max(run.z, box.z), std::max(run.w, box.w));
        }
        EXPECT_GE(run.x, -160.0f - 1e-3f);
        EXPECT_GE(run.y, -90.0f - 1e-3f);
        EXPECT_LE(run.z, 160.0f + 1e-3f);
        EXPECT_LE(run.w, 90.0f + 1e-3f);
        // Moved no further than needed: the run comes within a pixel of
        // the edge it was pushed off.
        if (c.y > 0.0f)
            EXPECT_GT(run.w, 89.0f);
        if (c.x > 100.0f)
            EXPECT_GT(run.z, 159.0f);
        // In the corner both sides bind at different times: the bottom is lowest at the start of
        // the rise, the left edge is farthest out at the end of the growth.
        if (c.x < -150.0f)
        {
            EXPECT_LT(run.x, -159.0f);
            EXPECT_LT(run.y, -89.0f);
        }
    }
}
}  // namespace glyphtest
