// The HUD's score numbers over digit quads instantiated from a prefab: the
// digits shown and their atlas cells and places, the random and steered
// styles, and the frame's scale, colour and end.
#include <set>

#include "game/flow/GameSessionState.h"
#include "game/scoring/ScorePopup.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::ScorePopup;
using Game::ScorePopupStyle;

class ScorePopupTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        ScorePopup::s_hStyles = nullptr;
        m_Root = rt::New<ZE::GameObject>(rt::NewString("Hud"));
        m_Prefab = rt::New<ZE::GameObject>(rt::NewString("DigitQuad"));
        m_Prefab->AddComponent<ZE::MeshFilter>();
        Ref<ZE::Renderer> r = m_Prefab->AddComponent<ZE::MeshRenderer>();
        r->set_sharedMaterial(NewMaterial());
        m_Session = rt::New<Game::GameFlowController>();
        Game::Services::m_hSession = m_Session;
    }
    void TearDown() override
    {
        Game::Services::m_hSession = nullptr;
        ScorePopup::s_hStyles = nullptr;
        GlyphTest::TearDown();
    }
    Ref<ScorePopup> Make() { return rt::New<ScorePopup>(m_Root, m_Prefab, 64, 96, 50); }
    static ZE::Vector2 Offset(Ref<Game::SceneNode> d)
    {
        return d->m_hRenderer->get_sharedMaterial()->GetTextureOffset(ZE::Shader::PropertyToID(rt::NewString("_MainTex")));
    }

    Ref<ZE::GameObject> m_Root;
    Ref<ZE::GameObject> m_Prefab;
    Ref<Game::GameFlowController> m_Session;
};

TEST_F(ScorePopupTest, ShowsUpToSixLowestDigitsCentredAsTheWholeNumber)
{
    Ref<ScorePopup> p = Make();
    EXPECT_EQ(ScorePopup::Styles()->get_Count(), 19);
    struct Case { int32_t value; int32_t count; int32_t digits[6]; } cases[] = {
        {0, 1, {0}}, {42, 2, {2, 4}}, {999999, 6, {9, 9, 9, 9, 9, 9}}, {1234567, 7, {7, 6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases)
    {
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
        p->Spawn(5, 3, 0.0f, -1, 0.0f, 0.0f);
        EXPECT_EQ(p->m_fSpeed, 1.0f);
    }
    EXPECT_GT(speeds.size(), 20u) << "speeds differ from popup to popup";

    // Style 7 moves sideways by its horizontal curve times the steering's
    // sign; no steering at all counts as positive.
    Ref<ScorePopupStyle> s = ScorePopup::Styles()->get_Item(7);
    s->m_hTranslateX = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 30.0f);
    p->Spawn(5, 7, 0.0f, -1, 0.0f, 0.0f);
    EXPECT_EQ(p->m_fHorizontalSign, 1.0f);
    p->Update(0.5f);
    EXPECT_NEAR(p->m_hHolder->get_transform()->get_localPosition().x, 15.0f, 1e-4f);
}

TEST_F(ScorePopupTest, TheFrameScalesMovesColoursAndEndsByTheStyle)
{
    Ref<ScorePopup> p = Make();
    Ref<ScorePopupStyle> s = ScorePopup::Styles()->get_Item(2);
    s->m_fDuration = 0.5f;
    s->m_hScale = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
    s->m_hTranslate = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 40.0f);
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
    m_Session->m_bPaused = true;
    p->Update(0.1f);
    EXPECT_EQ((*p->m_hDigits)[0]->m_hRenderer->get_sharedMaterial()->GetColor(id).a, 0.0f);
    m_Session->m_bPaused = false;
    p->Update(0.1f);
    EXPECT_TRUE(p->IsActive());
    p->Update(0.1f);
    EXPECT_FALSE(p->IsActive()) << "past its duration";
    EXPECT_EQ(p->GetKind(), 2);
    EXPECT_FALSE((*p->m_hDigits)[0]->m_hRenderer->get_enabled());
}
}  // namespace glyphtest
