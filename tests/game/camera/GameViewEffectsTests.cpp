// The game-view effects as the engine sees them: the once-a-frame work from
// the camera callback, its subscription, the displacement paths on the
// game-view material and the globals, and the fog values published.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "game/camera/GameViewEffects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "game/camera/ImageEffects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "game/flow/GameSessionState.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "tests/game/camera/ShaderGlobalsProbe.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using Game::GameViewEffects;
using Game::GameViewShaderIds;

// Keeps one GameViewEffects component alive per test, with the screen, render textures and session
// replaced around it. The tests either fire the camera callback or call UpdateFrame directly, then
// read the results back from the shader globals or the material.
class GameViewEffectsTest : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_Screen = gametest::InstallFixedScreen();
        m_Graphics = gametest::AllowRenderTextures();
        // Cleared here and again in TearDown, so the render scale and displacement mode that a
        // test sets on the metrics object do not stay in the service slot for the next test.
        Game::Services::m_hScreenMetrics = nullptr;
        m_PreviousSession = Game::Services::m_hSession;
        m_Session = rt::New<Game::GameFlowController>();
        // The test session goes in before the component is added, because adding it enables and
        // subscribes it at once.
        Game::Services::m_hSession = m_Session;
        m_Object = rt::New<Z::GameObject>(Str("Effects"));
        m_Effects = m_Object->AddComponent<GameViewEffects>();
        GameViewShaderIds::Build();
    }
    void TearDown() override
    {
        // The camera callback is static and outlives the fixture, so the component is unsubscribed
        // while m_Effects still refers to it. The references are dropped only after that.
        m_Effects->SetRegistered(false);
        Game::Services::m_hSession = m_PreviousSession;
        m_PreviousSession = m_Session = nullptr;
        m_Effects = nullptr;
        m_Object = nullptr;
        gametest::RestoreScreen(m_Screen);
        gametest::RestoreRenderTextures(m_Graphics);
        Game::Services::m_hScreenMetrics = nullptr;
        SceneUtilFixture::TearDown();
    }
    // The index is a position in the GameViewShaderIds table, not a shader property id; Get turns
    // one into the other, which is why SetUp calls Build.
    static float Global(int32_t index) { return gametest::GlobalFloat(GameViewShaderIds::Get(index)); }
    static Z::Vector4 GlobalVector(int32_t index)
    {
        float v[4];
        gametest::GlobalVector(GameViewShaderIds::Get(index), v);
        return Z::Vector4(v[0], v[1], v[2], v[3]);
    }
    static Ref<System::String> Keyword(int32_t i) { return Str(GameViewEffects::kKeywords[i]); }

    void* m_Screen = nullptr;
    void* m_Graphics = nullptr;
    Ref<Game::GameFlowController> m_PreviousSession, m_Session;
    Ref<Z::GameObject> m_Object;
    Ref<GameViewEffects> m_Effects;
};

TEST_F(GameViewEffectsTest, TheFrameWorkRunsOnceHoweverManyCamerasRenderAndSubscribesOnce)
{
    Ref<Z::Camera> a = rt::New<Z::GameObject>(Str("A"))->AddComponent<Z::Camera>();
    Ref<Z::Camera> b = rt::New<Z::GameObject>(Str("B"))->AddComponent<Z::Camera>();
    // Enabled by being added: subscribed once.
    ASSERT_TRUE(m_Effects->m_registered);
    // Both cameras render within the same frame number. The first call does the work and records
    // the frame in m_lastFrame; the second finds the same number and skips, so the count stays at
    // 1.
    Z::Camera::FireOnPreRender(a);
    Z::Camera::FireOnPreRender(b);
    EXPECT_EQ(m_Effects->m_updates, 1);
    EXPECT_EQ(m_Effects->m_lastFrame, Z::Time::get_frameCount());
    // A second request changes nothing: one removal unsubscribes.
    m_Effects->SetRegistered(true);
    m_Effects->SetRegistered(false);
    // The frame count does not advance here, so an old m_lastFrame would block the work even if
    // the component were still subscribed. With -1 the next callback looks like a new frame, and a
    // count that stays at 1 proves the removal.
    m_Effects->m_lastFrame = -1;
    Z::Camera::FireOnPreRender(a);
    EXPECT_EQ(m_Effects->m_updates, 1);
    m_Effects->SetRegistered(true);
    // m_lastFrame is still -1, as the unsubscribed component never saw the previous callback, so
    // this one runs and brings the count to 2.
    Z::Camera::FireOnPreRender(b);
    EXPECT_EQ(m_Effects->m_updates, 2);
}

TEST_F(GameViewEffectsTest, DefaultsPublishTheFogRangeAndItsReciprocals)
{
    m_Effects->UpdateFrame();
    EXPECT_EQ(Global(16), -50.0f);
    EXPECT_EQ(Global(17), 300.0f);
    EXPECT_EQ(Global(18), 150.0f);
    // The length of the range from -50 to 300: 300 - (-50) = 350. Index 21 holds its reciprocal,
    // as index 19 does for the 150 at index 18.
    EXPECT_EQ(Global(20), 350.0f);
    EXPECT_FLOAT_EQ(Global(21), 1.0f / 350.0f);
    EXPECT_FLOAT_EQ(Global(19), 1.0f / 150.0f);
    EXPECT_EQ(Global(15), 1.0f);
    EXPECT_EQ(Global(29), 1.0f);
    EXPECT_EQ(Global(27), 1.0f);
    EXPECT_EQ(Global(26), Game::Services::GetScreenMetrics()->GetUiScale());
    // The beat values: half way through a one-beat fall the fog is half
    // way between its base and 1.
    m_Effects->m_fFogBase = 0.2f;
    m_Effects->m_fFogPulse = 1.0f;
    // 10.25 / 0.5 = 20.5, so half a beat has passed. The fog covers half of the distance from 0.2
    // to 1: 0.2 + 0.5 * 0.8 = 0.6.
    m_Effects->ComputeBeatValues(10.25f, 0.5f);
    EXPECT_NEAR(m_Effects->m_fFogValue, 0.2f + 0.5f * 0.8f, 1e-5f);
    // The 0.6 from the direct call has to survive the frame update and arrive in the global at
    // index 24.
    m_Effects->UpdateFrame();
    EXPECT_NEAR(Global(24), 0.6f, 1e-5f);
}

TEST_F(GameViewEffectsTest, DisplacementGoesToTheMaterialOrToTheGlobalsScaledByTheirScale)
{
    Ref<Z::Material> material = Game::GameUtil::GetRenderer(Instance("Prefabs/Quad"))->get_sharedMaterial();
    ASSERT_NE(material.Get(), nullptr);
    // The effects reach the material through the session. The test holds the same shared object,
    // so it can read back what they write.
    m_Session->m_hGameViewMaterial = material;
    Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
    const float ui = screen->GetUiScale();
    const int32_t id0 = GameViewShaderIds::Get(0);

    // Material path: a displacement above the threshold switches keyword 3
    // on and sets the vectors times the UI scale.
    m_Effects->m_displaceA = Z::Vector2(0.5f, -0.25f);
    m_Effects->UpdateFrame();
    EXPECT_TRUE(material->IsKeywordEnabled(Keyword(3)));
    // The vector is read back as a colour, with x in r and y in g.
    Z::Color v = material->GetColorImpl(id0);
    EXPECT_FLOAT_EQ(v.r, 0.5f * ui);
    EXPECT_FLOAT_EQ(v.g, -0.25f * ui);
    // Zero (or at most 0.001 squared in all) turns it off and leaves them.
    for (Z::Vector2 d : {Z::Vector2(0.0f, 0.0f), Z::Vector2(0.03f, 0.0f)})
    {
        // The second value is not zero but still too small: 0.03 * 0.03 = 0.0009, below 0.001. The
        // first displacement, at 0.25 + 0.0625 = 0.3125, was well above it.
        m_Effects->m_displaceA = d;
        m_Effects->UpdateFrame();
        EXPECT_FALSE(material->IsKeywordEnabled(Keyword(3)));
        v = material->GetColorImpl(id0);
        // Still the value from the first update: switching the keyword off does not rewrite the
        // vector.
        EXPECT_FLOAT_EQ(v.r, 0.5f * ui);
    }
    EXPECT_FALSE(material->IsKeywordEnabled(Keyword(6)));

    // Global path: never keyword 3; the vectors go to the globals times the
    // render scale.
    screen->SetGlobalDisplacement(true);
    screen->SetRenderScale(0.75f);
    m_Effects->m_displaceB = Z::Vector2(2.0f, 4.0f);
    m_Effects->UpdateFrame();
    // The squared length of B is 4 + 16 = 20, far above the threshold, so the keyword is off
    // because of the global mode and not because of the size.
    EXPECT_FALSE(material->IsKeywordEnabled(Keyword(3)));
    EXPECT_TRUE(gametest::GlobalKeyword(GameViewEffects::kKeywords[1]));
    EXPECT_TRUE(gametest::GlobalKeyword(GameViewEffects::kKeywords[2]));
    // With the render scale at 0.75, (2, 4) becomes (1.5, 3). The UI scale plays no part on this
    // path.
    const Z::Vector4 g = GlobalVector(4);
    EXPECT_FLOAT_EQ(g.x, 1.5f);
    EXPECT_FLOAT_EQ(g.y, 3.0f);
    // Only B is cleared; A keeps (0.03, 0) from the loop above, so keyword 2 going off is the
    // answer to B alone.
    m_Effects->m_displaceB = Z::Vector2();
    m_Effects->UpdateFrame();
    EXPECT_FALSE(gametest::GlobalKeyword(GameViewEffects::kKeywords[2]));
    screen->SetGlobalDisplacement(false);
    // Leaving the global mode takes one more update to switch keyword 1 off. Global keywords apply
    // beyond this one material, so it must not stay on.
    m_Effects->UpdateFrame();
    EXPECT_FALSE(gametest::GlobalKeyword(GameViewEffects::kKeywords[1]));
}
}  // namespace
}  // namespace scenefixture

namespace scenefixture
{
namespace
{
// The component's place in the editor's menu and the camera it needs.
TEST(FXAAFrame, SitsInTheImageEffectMenuAndRequiresACamera)
{
    Ref<rt::Array<Ref<System::Attribute>>> menus =
        ZeruzEngine::GetClassAttributes(rt::ClassOf<Game::FXAA>(), rt::ClassOf<ZeruzEngine::AddComponentMenu>(), true);
    ASSERT_NE(menus.Get(), nullptr);
    ASSERT_EQ(menus->get_Length(), 1);
    // The cast relies on the lookup having asked for AddComponentMenu only, and the index on the
    // length check above.
    auto* menu = static_cast<ZeruzEngine::AddComponentMenu*>((*menus)[0].Get());
    EXPECT_EQ(rt::ToUtf8(menu->m_AddComponentMenu.Get()), "Image Effects/FXAA");
    Ref<rt::Array<Ref<System::Type>>> required = ZeruzEngine::AttributeHelperEngine::GetRequiredComponents(ZeruzEngine::TypeOf<Game::FXAA>());
    ASSERT_NE(required.Get(), nullptr);
    ASSERT_GE(required->get_Length(), 1);
    EXPECT_EQ((*required)[0].Get(), ZeruzEngine::TypeOf<ZeruzEngine::Camera>());
}

TEST(FXAAFrame, VectorsAreTheReciprocalScreenAtOneTwoAndHalfTexels)
{
    // The 1 by 1 screen is the smallest case: the frame vector is (1, 1, 0, 0) and the other is
    // (2, 2, 0.5, 0.5).
    struct Case
    {
        int32_t w, h;
    } cases[] = {{1920, 1080}, {1280, 720}, {1, 1}};
    for (const Case& c : cases)
    {
        Z::Vector4 frame, opt;
        Game::FXAA::FrameVectors(c.w, c.h, &frame, &opt);
        const float w = static_cast<float>(c.w), h = static_cast<float>(c.h);
        EXPECT_EQ(frame, Z::Vector4(1.0f / w, 1.0f / h, 0.0f, 0.0f)) << c.w;
        EXPECT_FLOAT_EQ(opt.x, 2.0f / w);
        EXPECT_FLOAT_EQ(opt.y, 2.0f / h);
        EXPECT_FLOAT_EQ(opt.z, 0.5f / w);
        EXPECT_FLOAT_EQ(opt.w, 0.5f / h);
    }
    Z::Vector4 frame, opt;
    Game::FXAA::FrameVectors(1920, 1080, &frame, &opt);
    // The same results worked out by hand, apart from the formulas in the loop: 2 / 1920 = 1 / 960
    // and 0.5 / 1080 = 1 / 2160.
    EXPECT_FLOAT_EQ(opt.x, 1.0f / 960.0f);
    EXPECT_FLOAT_EQ(opt.w, 1.0f / 2160.0f);
}

TEST_F(SceneUtilFixture, FXAAWithoutItsShaderTurnsItselfOffWithALogLine)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Camera"));
    go->AddComponent<Z::Camera>();
    Ref<Game::FXAA> fxaa = go->AddComponent<Game::FXAA>();
    ASSERT_TRUE(fxaa->get_enabled());
    // Capturing begins only after the component is added, so the first entry comes from Start or
    // later.
    behaviourtest::LogCapture log;
    fxaa->Start();
    EXPECT_FALSE(fxaa->get_enabled());
    EXPECT_EQ(fxaa->m_hMaterial.Get(), nullptr);
    ASSERT_GE(log.Entries().size(), 1u);
    // The object was named Camera above. The match is on part of the message, so other text may
    // surround it.
    EXPECT_NE(log.Entries()[0].message.find("Missing shader in Camera"), std::string::npos) << log.Entries()[0].message;
    // Enabling again marks it supported; the next attempt logs again.
    fxaa->m_supported = false;
    fxaa->set_enabled(true);
    // The flag was cleared by hand just before, so finding it true shows that enabling sets it.
    EXPECT_TRUE(fxaa->m_supported);
    // Enabling does not supply the shader, so this attempt fails like the first: the component
    // turns itself off again and logs a second line.
    fxaa->EnsureMaterial();
    EXPECT_FALSE(fxaa->get_enabled());
    EXPECT_GE(log.Entries().size(), 2u);
}
}  // namespace
}  // namespace scenefixture

// How the designer sees the effects: four headings over their groups, the
// pulse and blend values as sliders from 0 to 1 and the random rates from
// 0 to 20, the three computed values hidden.
TEST(GameViewEffectsTexts, HeadingsSlidersAndHiddenValues)
{
    // Works on the class data alone, so no component or scene is needed. Fields are looked up by
    // name at run time, and renaming one means changing the strings here too.
    rt::RuntimeClass* k = rt::ClassOf<Game::GameViewEffects>();
    const auto field = [k](const char* name) { return RuntimeClassGetFieldFromName(k, name); };
    const std::pair<const char*, const char*> headings[] = {
        {"m_fTintAlpha", "Fog"}, {"m_hPaletteTexture", "Palette"}, {"m_displaceA", "Gameview Post Effects"}, {"m_fogTargetWidth", "Fog Settings"}};
    int headed = 0;
    // Walks all fields rather than the table, so a heading on an unlisted field fails too. The
    // count of 4 afterwards catches a listed heading that has gone missing.
    for (rt::RuntimeField* f : k->fields)
        if (const char* text = ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<ZeruzEngine::HeaderAttribute>()))
        {
            ++headed;
            const auto* row = std::find_if(std::begin(headings), std::end(headings), [&](const auto& r) { return f->name == r.first; });
            ASSERT_NE(row, std::end(headings)) << f->name;
            EXPECT_STREQ(text, row->second);
        }
    EXPECT_EQ(headed, 4);
    const std::pair<const char*, float> sliders[] = {{"m_fFogBase", 1.0f},     {"m_fFogPulse", 1.0f},    {"m_fPaletteBlend", 1.0f},
                                                     {"m_fPalettePulse", 1.0f}, {"m_fViewScale", 1.0f},   {"m_fRandomRateA", 20.0f},
                                                     {"m_fRandomRateB", 20.0f}};
    for (const auto& [name, top] : sliders)
    {
        auto* ranges = ZeruzEngine::GetFieldAttributes(field(name), rt::ClassOf<ZeruzEngine::RangeAttribute>());
        // Must stop the test on failure, because the next line reads element 0.
        ASSERT_EQ(ranges->get_Length(), 1) << name;
        const auto* range = static_cast<ZeruzEngine::RangeAttribute*>((*ranges)[0].Get());
        EXPECT_EQ(range->min, 0.0f) << name;
        EXPECT_EQ(range->max, top) << name;
    }
    // A field without a slider gives an empty array, not null.
    EXPECT_EQ(ZeruzEngine::GetFieldAttributes(field("m_fFogPhase"), rt::ClassOf<ZeruzEngine::RangeAttribute>())->get_Length(), 0);
    for (const char* name : {"m_fPalettePulseValue", "m_fFogValue", "m_fPaletteBlendValue"})
        EXPECT_TRUE(RuntimeFieldHasAttribute(field(name), rt::ClassOf<ZeruzEngine::HideInInspector>())) << name;
    // The counter-check: a visible field must answer false, or the three checks above would prove
    // nothing.
    EXPECT_FALSE(RuntimeFieldHasAttribute(field("m_fFogBase"), rt::ClassOf<ZeruzEngine::HideInInspector>()));
}
