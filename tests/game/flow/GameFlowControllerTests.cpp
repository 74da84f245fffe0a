// The main session over prefabs the data builder writes: its set-up of the
// overlay, HUD and letterbox cameras and bars, the pixel layout for several
// screens, the overlay texture, the flow states with their transitions, and
// the hard pause, with expected values from the layout's own rules.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <functional>
#include <vector>
#include <limits>

#include "game/actors/AttachedEffect.h"
#include "game/actors/LevelActor.h"
#include "game/actors/LevelActorPool.h"
#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FlowRecords.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/OverlayQuadGate.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuGroup.h"
#include "game/camera/GameCamera.h"
#include "game/scene/TransformState.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/InputVisualRecords.h"
#include "game/input/InputKitManager.h"
#include "game/input/InputSession.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ScoreCounter.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/GlyphTextMesh.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/camera/ShaderGlobalsProbe.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/NullDevice.h"
#include "tests/game/scene/SceneFixture.h"

namespace flowtest
{
// A session whose player shows where the test puts it.
struct PlacedPlayerSession : Game::GameFlowController
{
    ZeruzEngine::Vector3 m_playerAt;
    ZeruzEngine::Vector3 GetPlayerViewportPosition() override { return m_playerAt; }
    ZERUZ_CLASS(PlacedPlayerSession, Game::GameFlowController, "Game.dll", "Game", "PlacedPlayerSession") {}
};
// A session that lists the score events sent with a position; the list is
// the test's, since a managed object runs no C++ destructor.
std::vector<std::array<float, 4>> g_sent;
struct MarkedSession : Game::GameFlowController
{
    void SendScoreEventAt(int32_t kind, int32_t id, float x, float y, float) override { g_sent.push_back({float(kind), float(id), x, y}); }
    ZERUZ_CLASS(MarkedSession, Game::GameFlowController, "Game.dll", "Game", "MarkedSession") {}
};
}  // namespace flowtest

namespace scenefixture
{
namespace
{
using Game::GameFlowController;

const char kFlowDescriptionText[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
layer 20 Overlay
layer 22 Letterbox
object 13 ResourceManager
resource prefabs/flow/overlayquad 1:1
resource prefabs/flow/edgebar 1:10
resource prefabs/flow/letterboxbar 1:20
resource textures/ramp80 1:30
resource textures/ramp7 1:31
resource fonts/dejavu 1:40
resource prefabs/flow/unlockbanner 1:100
resource prefabs/flow/messagebanner 1:200
resource prefabs/flow/spot 1:300
resource prefabs/flow/chainstrike 1:400
resource prefabs/flow/strikeimpact 1:420
resource prefabs/flow/strikemuzzle 1:430
resource sounds/levelcuea 1:60
resource sounds/levelcueb 1:61
resource sounds/levelintro 1:62
object 91 MonoScript
name ChainStrike
class ChainStrike
namespace Game
assembly Game.dll
object 90 MonoScript
name GlyphTextMesh
class GlyphTextMesh
namespace Game
assembly Game.dll
object 92 MonoScript
name AttachedEffectBehaviour
class AttachedEffectBehaviour
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
@BANNERS@object 1 GameObject
name OverlayQuad
active 1
component 2
component 3
component 4
object 2 Transform
object 3 MeshFilter
mesh 50
object 4 MeshRenderer
material 5
object 5 Material
name Overlay
texture _MainTex 30
object 10 GameObject
name EdgeBar
active 1
component 11
component 12
component 13
object 11 Transform
object 12 MeshFilter
mesh 50
object 13 MeshRenderer
material 14
object 14 Material
name EdgeBar
object 20 GameObject
name LetterboxBar
active 1
component 21
component 22
component 23
object 21 Transform
object 22 MeshFilter
mesh 50
object 23 MeshRenderer
material 24
object 24 Material
name Letterbox
object 300 GameObject
name Spot
active 1
component 301
component 302
component 303
object 301 Transform
object 302 MeshFilter
mesh 50
object 303 MeshRenderer
material 304
object 304 Material
name Spot
color _Color 1 1 1 1
texture _MainTex 30
object 400 GameObject
name ChainStrike
active 1
component 401
component 402
object 401 Transform
object 402 MonoBehaviour
script 1:91
enabled 1
field m_hProgressCurve 0:0:4:4 0.25:1:4:4
field m_hSegmentScaleCurve 0:2:0:0 1:2:0:0
field m_hSegments 404 406
object 403 GameObject
name SegmentA
active 1
component 404
object 404 Transform
parent 401
object 405 GameObject
name SegmentB
active 1
component 406
object 406 Transform
parent 401
object 420 GameObject
name StrikeImpact
active 1
component 421
component 422
component 423
component 424
object 421 Transform
object 422 MeshFilter
mesh 50
object 423 MeshRenderer
material 14
object 424 MonoBehaviour
script 1:92
enabled 1
field m_fDuration 0.2
object 430 GameObject
name StrikeMuzzle
active 1
component 431
component 432
object 431 Transform
object 432 MonoBehaviour
script 1:92
enabled 1
field m_fDuration 0.15
object 30 Texture2D
name Ramp80
size 80 1
format 4
mips 0
readable 1
pattern gradient
object 31 Texture2D
name Ramp7
size 7 1
format 4
mips 0
readable 1
pattern gradient
object 40 Font
name DejaVu
dynamic 1
embed /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
fontname DejaVu Sans
size 16
material 41
object 41 Material
name FontMaterial
object 60 AudioClip
name LevelCueA
tone 880 0.25 24000
object 61 AudioClip
name LevelCueB
tone 1320 0.25 24000
object 62 AudioClip
name LevelIntro
tone 440 4 24000
object 50 Mesh
name Quad
readable 1
vertices -0.5 -0.5 0 0.5 -0.5 0 -0.5 0.5 0 0.5 0.5 0
uv 0 2 0 0 1 0 0 1 1 1
submesh 0 triangles 0 1 2 2 1 3
)";

// A banner prefab at id base: four unit-quad parts on the letterbox layer
// (background, two bars sharing nothing yet, sign) at rest poses in
// reference pixels, and a text child with the engine text mesh and the
// glyph text component.
std::string BannerPrefab(int32_t base, const char* name)
{
    const auto id = [&](int32_t k) { return std::to_string(base + k); };
    std::string d = "object " + id(0) + " GameObject\nname " + std::string(name) + "\nlayer 22\nactive 1\ncomponent " + id(1) + "\nobject " + id(1) +
                    " Transform\n";
    const char* parts[4] = {"Background", "BarTop", "BarBottom", "Sign"};
    const char* poses[4] = {"position 0 0 6\nscale 1200 100 1\n", "position 0 53 5\nscale 1200 6 1\n", "position 0 -53 5\nscale 1200 6 1\n",
                            "position -60 0 4\nscale 80 80 1\n"};
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t o = 10 + 10 * k;
        d += "object " + id(o) + " GameObject\nname " + parts[k] + "\nlayer 22\nactive 1\ncomponent " + id(o + 1) + "\ncomponent " + id(o + 2) +
             "\ncomponent " + id(o + 3) + "\nobject " + id(o + 1) + " Transform\nparent " + id(1) + "\n" + poses[k] + "object " + id(o + 2) +
             " MeshFilter\nmesh 50\nobject " + id(o + 3) + " MeshRenderer\nmaterial " + id(o + 4) + "\nobject " + id(o + 4) + " Material\nname " +
             parts[k] + "\n";
    }
    d += "object " + id(60) + " GameObject\nname Text\nlayer 22\nactive 1\ncomponent " + id(61) + "\ncomponent " + id(62) + "\ncomponent " + id(63) +
         "\ncomponent " + id(64) + "\nobject " + id(61) + " Transform\nparent " + id(1) + "\nposition 0 0 3\nobject " + id(62) +
         " MeshRenderer\nmaterial 41\nobject " + id(63) + " TextMesh\ntext x\nfont 40\nanchor 4\nfontsize 32\nobject " + id(64) +
         " MonoBehaviour\nscript 1:90\nenabled 1\nfield m_sSerializedKey " + std::string(name) + "\n";
    return d;
}

const std::string& FlowDescription()
{
    static const std::string text = [] {
        std::string t = kFlowDescriptionText;
        t.replace(t.find("@BANNERS@"), 9, BannerPrefab(100, "Unlocked") + BannerPrefab(200, "Message"));
        return t;
    }();
    return text;
}

// The view of the screen, as the metrics define it.
int32_t ViewHeight(int32_t w, int32_t h)
{
    return static_cast<int32_t>(std::min(static_cast<float>(w) / 1.7777778f, static_cast<float>(h)) + 0.5f);
}

// The session's record of the scale a frame began with outlives a case:
// the engine's frame count stands still between cases, so a scale written
// in one would be read as the frame's start by every later one.
struct FrameStartScale : Game::GameSessionState
{
    static void Forget() { s_iTimeScaleWriteFrame = -1, s_fFrameStartTimeScale = 1.0f; }
};

class FlowTest : public SceneUtilFixture
{
protected:
    const char* Description() const override { return FlowDescription().c_str(); }
    void SetUp() override
    {
        gametest::InstallNullDevice();
        SceneUtilFixture::SetUp();
        // The banners' text script and the strike's script assets load with
        // the managers, before any prefab names them.
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 90)), nullptr);
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 91)), nullptr);
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 92)), nullptr);
        namespace S = Game;
        m_Previous = S::Services::m_hSession;
        S::Services::m_hSaveData = rt::New<S::SaveData>(true);
        S::Services::m_hLocalization = nullptr;
        S::Services::m_hAudio = rt::New<S::GameAudioManager>();
        S::Services::m_hAudio->m_bInitialised = true;
        // The factory and its sound channels, which the pause stops.
        JoinModuleAssemblies();
        gametest::JoinTextAssembly();
        S::Services::m_hObjectFactory = nullptr;
        S::Services::GetObjectFactory()->SetSceneUtil(m_Util);
        m_PreviousTunables = S::Services::m_hTunables;
        S::Services::m_hTunables = static_cast<S::GameTunables*>(rt::NewObject(rt::ClassOf<S::GameTunables>()));
        m_TunablesObject = rt::New<Z::GameObject>(Str("Tunables"));
        Ref<S::GameTunables> t = S::Services::m_hTunables;
        t->m_hPresentationTunables = m_TunablesObject->AddComponent<S::PresentationTunables>();
        t->m_hRampSetTunables = m_TunablesObject->AddComponent<S::RampSetTunables>();
        t->m_hTransitionTunables = m_TunablesObject->AddComponent<S::TransitionTunables>();
        t->m_hBannerTunables = m_TunablesObject->AddComponent<S::BannerTunables>();
        t->m_hBannerTunables->m_fBannerOffset = 150.0f;
        t->m_hFlowTimingTunables = m_TunablesObject->AddComponent<S::FlowTimingTunables>();
        // Three presentation variants of intro mode 0 and a (length, camera
        // curve) pair for each other mode, all told apart by their lengths.
        t->m_hFlowTunables = m_TunablesObject->AddComponent<S::FlowTunables>();
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<S::FlowEntry> e = rt::New<S::FlowEntry>();
            e->m_fDuration = 1.0f + float(i);
            e->m_fSize = 100.0f * float(i);
            e->m_hCameraCurve = Z::AnimationCurve::Linear(0.0f, float(i), 1.0f, 2.0f);
            e->m_hRamp = i == 1 ? Ramp(7) : nullptr;
            t->m_hFlowTunables->m_hEntries->Add(e);
        }
        t->m_hFlowTunables->m_fDuration1 = 11.0f;
        t->m_hFlowTunables->m_fDuration2 = 12.0f, t->m_hFlowTunables->m_fDuration3 = 13.0f;
        t->m_hFlowTunables->m_hCameraCurve2 = Z::AnimationCurve::Linear(0.0f, 5.0f, 1.0f, 6.0f);
        t->m_hRampSetTunables->m_hRampTexture = Ramp(80);
        // Thirteen definitions, each told apart by its duration.
        Ref<rt::Array<Ref<S::TransitionDef>>> defs = rt::NewArray<Ref<S::TransitionDef>>(13);
        for (int32_t k = 0; k < 13; ++k)
        {
            (*defs)[k] = rt::New<S::TransitionDef>();
            (*defs)[k]->m_fDuration = 10.0f + static_cast<float>(k);
            (*defs)[k]->m_aStart = Z::Vector2(960.0f, 540.0f);
            (*defs)[k]->m_dStart = Z::Vector2(-480.0f, 270.0f);
        }
        t->m_hTransitionTunables->m_hDefinitions = defs;
        Screen(1920, 1080);
        // The HUD's text and digits, as the score system builds them.
        m_Setup = rt::New<S::ScoreHudSetup>();
        m_Setup->m_hFont = Z::Resources::Load<Z::Font>(Str("Fonts/DejaVu"));
        ASSERT_NE(m_Setup->m_hFont, nullptr);
        m_Setup->m_hTextMaterial = m_Setup->m_hFont->get_material();
        m_Setup->m_hDigitPrefab = m_Util->LoadPrefab(Str(GameFlowController::kEdgeBarPrefab));
        m_Setup->m_hInGameStyle = rt::New<S::ScoreCounterStyle>();
        m_Setup->m_hLevelSelectStyle = rt::New<S::ScoreCounterStyle>();
        for (Ref<S::ScoreCounterStyle> style : {m_Setup->m_hInGameStyle, m_Setup->m_hLevelSelectStyle})
            for (int32_t r = 0; r < 4; ++r)
                (*style->m_hRankRamps)[r] = rt::New<S::CurveRGBA>();
    }
    void TearDown() override
    {
        namespace S = Game;
        S::Services::m_hSession = m_Previous;
        S::Services::m_hTunables = m_PreviousTunables;
        S::Services::m_hSaveData = nullptr;
        S::Services::m_hAudio = nullptr;
        S::Services::m_hLocalization = nullptr;
        m_Previous = nullptr, m_PreviousTunables = nullptr, m_Flow = nullptr, m_TunablesObject = nullptr;
        m_Setup = nullptr;
        Z::Time::set_timeScale(1.0f);
        FrameStartScale::Forget();
        SceneUtilFixture::TearDown();
        gametest::RemoveNullDevice();
    }
    static void Screen(int32_t w, int32_t h)
    {
        Ref<Game::ScreenMetrics> m = Game::Services::GetScreenMetrics();
        // The UI scale too, as the metrics' own measure gives it: a case run first in
        // its process would otherwise see the scale of no screen at all.
        m->SetScreenWidth(w), m->SetScreenHeight(h), m->SetViewWidth(w), m->SetViewHeight(ViewHeight(w, h));
        m->SetUiScale(static_cast<float>(ViewHeight(w, h)) / 1080.0f);
    }
    // A row of w texels whose red is x * 255 / (w - 1) in whole steps.
    static Ref<Z::Texture2D> Ramp(int32_t width)
    {
        return Z::Resources::Load<Z::Texture2D>(Str(width == 80 ? "Textures/Ramp80" : "Textures/Ramp7"));
    }
    static float RampRed(int32_t x, int32_t width) { return static_cast<float>(x * 255 / (width - 1)) / 255.0f; }
    template<class T = GameFlowController>
    Ref<T> Make(bool initialise = true)
    {
        Ref<T> flow = rt::New<T>();
        flow->m_hScoreHudSetup = m_Setup;
        m_Flow = flow;
        Game::Services::m_hSession = flow;
        std::string message;
        if (initialise)
        {
            EXPECT_EQ(gametest::Thrown([&] { flow->Initialise(); }, &message), "") << message;
        }
        return flow;
    }
    Ref<Game::FrontEndController> FrontEnd()
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("FrontEnd"));
        return go->AddComponent<Game::FrontEndController>();
    }
    // A placed-player session set up by a new front end (*FE), with a level
    // runner of its own.
    Ref<flowtest::PlacedPlayerSession> AttachedPlacedFlow(Ref<Game::FrontEndController>* fe)
    {
        Ref<flowtest::PlacedPlayerSession> flow = Make<flowtest::PlacedPlayerSession>(false);
        *fe = FrontEnd();
        std::string message;
        EXPECT_EQ(gametest::Thrown([&] { flow->AttachFrontEnd(*fe); }, &message), "") << message;
        flow->m_hRunner = rt::New<Z::GameObject>(Str("Level"))->AddComponent<Game::LevelRunner>();
        return flow;
    }

    Ref<GameFlowController> m_Previous;
    Ref<Game::GameTunables> m_PreviousTunables;
    Ref<GameFlowController> m_Flow;
    Ref<Z::GameObject> m_TunablesObject;
    Ref<Game::ScoreHudSetup> m_Setup;
};

void ExpectVector(Z::Vector3 got, Z::Vector3 want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

TEST_F(FlowTest, LayoutPlacesBarsAndCamerasInScreenPixels)
{
    struct Case
    {
        int32_t w, h, edgeBarWidth;
    };
    for (Case c : {Case{2048, 1536, 24}, Case{2436, 1125, 24}, Case{1920, 1083, 24}, Case{1920, 1080, 24}, Case{480, 270, 10}})
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Screen(c.w, c.h);
        Game::Services::m_hTunables->m_hPresentationTunables->m_iEdgeBarWidth = c.edgeBarWidth;
        Ref<GameFlowController> flow = Make();
        const float W = static_cast<float>(c.w), H = static_cast<float>(c.h);
        const int32_t vhi = ViewHeight(c.w, c.h);
        const float vh = static_cast<float>(vhi);
        const int32_t hb = static_cast<int32_t>((H - vh) * 0.5f + 0.5f);
        for (Ref<Z::Camera> cam : {flow->m_hOverlayCamera, flow->m_hHudCamera, flow->m_hLetterboxCamera})
        {
            EXPECT_FLOAT_EQ(cam->get_orthographicSize(), H * 0.5f);
            EXPECT_EQ(cam->get_clearFlags(), 4);
        }
        EXPECT_EQ(flow->m_hHudCamera->get_cullingMask(), 32);
        EXPECT_EQ(flow->m_hLetterboxCamera->get_cullingMask(), 1 << 22);
        EXPECT_EQ(flow->m_hOverlayCamera->get_cullingMask(), 1 << 20);
        EXPECT_FLOAT_EQ(flow->m_hOverlayCamera->get_depth(), 2.0f);
        EXPECT_FLOAT_EQ(flow->m_hHudCamera->get_depth(), 3.0f);
        EXPECT_FLOAT_EQ(flow->m_hLetterboxCamera->get_depth(), 9.0f);
        // The letterbox bars sit on the screen's lower and upper edges.
        for (int32_t j = 0; j < 2; ++j)
        {
            Ref<Z::Transform> t = (*flow->m_hLetterboxBars)[j]->m_hTransform;
            ExpectVector(t->get_localScale(), Z::Vector3(W, static_cast<float>(hb), 1.0f), "letterbox scale");
            const float y = j == 0 ? hb * 0.5f - H * 0.5f : H * 0.5f - hb * 0.5f;
            ExpectVector(t->get_localPosition(), Z::Vector3(0.0f, y, 5.0f), "letterbox position");
        }
        // The edge bars on the screen's four sides, b wide.
        const float b = static_cast<float>(c.edgeBarWidth) / 1920.0f * W;
        const Z::Vector3 positions[4] = {{W * -0.5f, 0.0f, 5.0f}, {W * 0.5f, 0.0f, 5.0f}, {0.0f, vh * -0.5f, 5.0f}, {0.0f, vh * 0.5f, 5.0f}};
        const Z::Vector3 scales[4] = {{b, vh + 2.0f, 1.0f}, {b, vh + 2.0f, 1.0f}, {b, W + 2.0f, 1.0f}, {b, W + 2.0f, 1.0f}};
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<Game::SceneNode> bar = (*flow->m_hEdgeBars)[i];
            ExpectVector(bar->m_hTransform->get_localPosition(), positions[i], "edge bar position");
            ExpectVector(bar->m_hTransform->get_localScale(), scales[i], "edge bar scale");
            ExpectVector(bar->m_localScale, scales[i], "stored edge bar scale");
            EXPECT_EQ(bar->m_hRenderer->get_sharedMaterial().Get(), flow->m_hEdgeBarMaterial.Get());
        }
        ExpectVector(flow->m_hOverlayQuad->m_hTransform->get_localScale(), Z::Vector3(W, vh, 1.0f), "overlay quad");
        EXPECT_FLOAT_EQ(Game::Services::GetScreenMetrics()->GetUiScale(), vh / 1080.0f);
        EXPECT_EQ(flow->m_hOverlayTexture->get_width(), c.w);
        EXPECT_EQ(flow->m_hOverlayTexture->get_height(), vhi);
        // A later re-layout for the same screen gives the same poses.
        flow->LayoutScreen();
        ExpectVector((*flow->m_hLetterboxBars)[1]->m_hTransform->get_localPosition(),
                     Z::Vector3(0.0f, H * 0.5f - hb * 0.5f + static_cast<float>(hb), 5.0f), "menus hide the bars by their height");
        ExpectVector((*flow->m_hEdgeBars)[3]->m_hTransform->get_localPosition(), positions[3], "re-laid edge bar");
    }
}

TEST_F(FlowTest, TheEdgeBarsMeshGrowsInwardWithItsUVsKeptOffTheTextureEdge)
{
    Ref<GameFlowController> flow = Make();
    Ref<Z::Mesh> mesh = (*flow->m_hEdgeBars)[0]->m_hMesh;
    Ref<rt::Array<Z::Vector3>> v = mesh->get_vertices();
    ASSERT_EQ(v->get_Length(), 4);
    // The authored quad spans -0.5..0.5 in x; moved by 0.5 it spans 0..1.
    EXPECT_FLOAT_EQ((*v)[0].x, 0.0f);
    EXPECT_FLOAT_EQ((*v)[1].x, 1.0f);
    Ref<rt::Array<Z::Vector2>> uv = mesh->get_uv();
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_LE((*uv)[k].x, 0.99f);
        EXPECT_LE((*uv)[k].y, 0.99f);
    }
    EXPECT_FLOAT_EQ((*uv)[3].x, 0.99f);
    // Every bar has its own mesh.
    EXPECT_NE((*flow->m_hEdgeBars)[1]->m_hMesh.Get(), mesh.Get());
}

TEST_F(FlowTest, TheOverlayStartsShownOnlyWithoutAFrontEnd)
{
    Ref<GameFlowController> direct = Make();
    EXPECT_TRUE(direct->m_hOverlayQuad->m_hRenderer->get_enabled());
    EXPECT_TRUE(direct->m_hOverlayMaterial->IsKeywordEnabled(Str(GameFlowController::kOverlayKeyword)));
    // The quad draws through its own instance of the prefab's material.
    EXPECT_EQ(direct->m_hOverlayQuad->m_hRenderer->get_sharedMaterial().Get(), direct->m_hOverlayMaterial.Get());
    EXPECT_NE(m_Util->GetPrefabMaterial(Str(GameFlowController::kOverlayQuadPrefab)).Get(), direct->m_hOverlayMaterial.Get());
    Ref<GameFlowController> attached = Make(false);
    Ref<Game::FrontEndController> fe = FrontEnd();
    attached->AttachFrontEnd(fe);
    EXPECT_FALSE(attached->m_hOverlayQuad->m_hRenderer->get_enabled());
    EXPECT_EQ(attached->m_hFrontEnd.Get(), fe.Get());
    // Attached, the menus hide the letterbox bars: moved away by their height.
    Ref<Game::SceneNode> bottom = (*attached->m_hLetterboxBars)[0];
    EXPECT_FLOAT_EQ(bottom->m_hTransform->get_localPosition().y, bottom->m_localPosition.y - bottom->m_localScale.y);
}

// The overlay camera draws the full-view quad only while it shows
// something: with its fade amount and its colour's alpha both 0 it blends
// nothing over the screen, and the camera's frame (the messages it sends
// its own object before culling and after drawing) leaves it out, giving
// the renderer back the state the flow's states set once the frame is done.
TEST_F(FlowTest, TheOverlayCameraLeavesOutAQuadThatShowsNothing)
{
    struct Case
    {
        float fade, alpha;
        bool enabled, drawn;
    };
    const Case cases[] = {{0.0f, 0.0f, true, false}, {0.0f, 0.5f, true, true}, {0.25f, 0.0f, true, true}, {0.0f, 0.0f, false, false}};
    Ref<GameFlowController> flow = Make();
    Ref<Z::Renderer> quad = flow->m_hOverlayQuad->m_hRenderer;
    Ref<Z::GameObject> camera = flow->m_hOverlayCamera->get_gameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << ", alpha " << c.alpha << (c.enabled ? ", enabled" : ", disabled"));
        flow->m_hOverlayMaterial->SetFloat(Str(GameFlowController::kFadeProperty), c.fade);
        flow->m_hOverlayMaterial->SetColor(Str(GameFlowController::kOverlayColourProperty), Z::Color(0.2f, 0.4f, 0.8f, c.alpha));
        quad->set_enabled(c.enabled);
        camera->SendMessage(Str("OnPreCull").Get(), nullptr, Z::SendMessageOptions::DontRequireReceiver);
        EXPECT_EQ(quad->get_enabled(), c.drawn) << "while the overlay camera culls and draws";
        camera->SendMessage(Str("OnPostRender").Get(), nullptr, Z::SendMessageOptions::DontRequireReceiver);
        EXPECT_EQ(quad->get_enabled(), c.enabled) << "after the overlay camera's frame";
    }
}

TEST_F(FlowTest, WithoutARunnerTheOverlayTextureIsRemadeButNotBound)
{
    Ref<GameFlowController> flow = Make();
    Ref<Z::RenderTexture> first = flow->m_hOverlayTexture;
    EXPECT_EQ(flow->m_hOverlayMaterial->get_mainTexture().Get(), first.Get());
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
    Ref<Z::RenderTexture> second = flow->m_hOverlayTexture;
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(flow->m_hOverlayMaterial->get_mainTexture().Get(), first.Get());
    Ref<Z::GameObject> level = rt::New<Z::GameObject>(Str("Level"));
    flow->m_hRunner = level->AddComponent<Game::LevelRunner>();
    ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
    EXPECT_EQ(flow->m_hOverlayMaterial->get_mainTexture().Get(), flow->m_hOverlayTexture.Get());
    // With a running level the letterbox bars are shown.
    Ref<Game::SceneNode> top = (*flow->m_hLetterboxBars)[1];
    EXPECT_FLOAT_EQ(top->m_hTransform->get_localPosition().y, top->m_localPosition.y);
}

// A re-layout builds the input's aim visuals again at the new screen's UI
// scale, once the input's set-up has built them: the reticle is the
// records' 64 pixels at 1080 lines.
TEST_F(FlowTest, ALayoutRebuildsTheInputsAimVisualsAtTheNewUiScaleOnceTheyAreBuilt)
{
    Ref<GameFlowController> flow = Make();
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    struct Unset
    {
        ~Unset() { Game::Services::m_hInput = nullptr; }
    } unset;
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(Str("InputTunables"));
    input->m_hInputTunables = records->AddComponent<Game::InputTunables>();
    input->m_hRingSettings = records->AddComponent<Game::RingSettings>();
    rt::New<Z::GameObject>(Str(Game::GameInput::kVisualsParent));
    std::string message;
    Screen(1280, 720);
    ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
    EXPECT_EQ(input->m_hReticle.Get(), nullptr) << "nothing built before the input's set-up";
    input->m_bSetUp = true;
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2048, 1536}})
    {
        Screen(w, h);
        Ref<Game::SceneNode> before = input->m_hReticle;
        ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
        ASSERT_NE(input->m_hReticle.Get(), nullptr) << w;
        EXPECT_NE(input->m_hReticle.Get(), before.Get()) << w;
        EXPECT_FLOAT_EQ(input->m_hReticle->m_hTransform->get_localScale().x, 64.0f * static_cast<float>(ViewHeight(w, h)) / 1080.0f) << w;
    }
}

TEST_F(FlowTest, ALevelsLaunchBindsTheOverlayTextureTheLastLayoutMade)
{
    Ref<GameFlowController> flow = Make();
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
    ASSERT_NE(flow->m_hOverlayMaterial->get_mainTexture().Get(), flow->m_hOverlayTexture.Get());
    ASSERT_EQ(gametest::Thrown([&] { flow->BeginLevel(nullptr, rt::New<Game::List<Ref<Game::LevelSectionEntry>>>()); }, &message), "") << message;
    EXPECT_EQ(flow->m_hOverlayMaterial->get_mainTexture().Get(), flow->m_hOverlayTexture.Get());
}

TEST_F(FlowTest, RampsAreBandsOneToSixOfEight)
{
    Ref<GameFlowController> flow = Make();
    Ref<Z::Texture2D> texture = Game::Services::m_hTunables->m_hRampSetTunables->m_hRampTexture;
    Ref<Game::ObjectFactory> factory = Game::Services::GetObjectFactory();
    for (int32_t i = 0; i < 6; ++i)
    {
        Ref<Game::CurveRGBA> want = factory->GetRampCurve(texture, (i + 1) * 10, 10);
        for (float u : {0.0f, 0.5f, 1.0f})
            EXPECT_FLOAT_EQ((*flow->m_hRampCurves)[i]->Evaluate(u).r, want->Evaluate(u).r) << i << " at " << u;
        // Band i + 1 starts at pixel 10 (i + 1).
        EXPECT_NEAR((*flow->m_hRampCurves)[i]->Evaluate(0.0f).r, RampRed((i + 1) * 10, 80), 1e-3f);
    }
    // Narrower than eight pixels: every band is 0 wide, and each ramp is the
    // whole texture's.
    Game::Services::m_hTunables->m_hRampSetTunables->m_hRampTexture = Ramp(7);
    Ref<GameFlowController> narrow = Make();
    Ref<Game::CurveRGBA> whole = factory->GetRampCurve(Game::Services::m_hTunables->m_hRampSetTunables->m_hRampTexture, 0, 0);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*narrow->m_hRampCurves)[i].Get(), whole.Get()) << i;
}

TEST_F(FlowTest, LeavingAndEnteringStates)
{
    Ref<Game::FrontEndController> fe;
    Ref<flowtest::PlacedPlayerSession> flow = AttachedPlacedFlow(&fe);
    ASSERT_FALSE(HasFailure());
    std::string message;
    Ref<Z::Material> m = flow->m_hOverlayMaterial;
    const Ref<System::String> fade = Str(GameFlowController::kFadeProperty);

    // Past Idle only the number and the timer change.
    m->SetFloat(fade, 0.7f);
    flow->m_fStateTime = 3.0f;
    flow->SetState(12);
    EXPECT_EQ(flow->m_iState, 12);
    EXPECT_FLOAT_EQ(flow->m_fStateTime, 0.0f);
    EXPECT_TRUE(flow->m_bStateEntered);
    EXPECT_FLOAT_EQ(m->GetFloat(fade), 0.7f);
    // Idle again from Idle still resets the overlay.
    flow->m_iState = 0;
    flow->SetState(0);
    EXPECT_FLOAT_EQ(m->GetFloat(fade), 0.0f);

    // Entering 3 with the player on screen opens the transition there; the
    // prompts start from no fade.
    flow->m_playerAt = Z::Vector3(0.25f, -0.125f, 4.0f);
    flow->m_hActionJudge->SetFade(1.0f);
    flow->SetState(3);
    EXPECT_EQ(flow->m_iState, 3);
    EXPECT_EQ(flow->m_hActionJudge->m_fPromptLevel, 0.0f);
    // Crash-free, state 3 takes definition 6.
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 16.0f);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_aStart.x, 0.25f);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_dStart.y, -0.125f);
    EXPECT_FLOAT_EQ(m->GetFloat(Str(GameFlowController::kValueProperties[0])), 0.25f);
    // Behind the camera the definition's positions hold, in 1920 x 1080 units.
    flow->m_playerAt = Z::Vector3(0.25f, -0.125f, -1.0f);
    flow->SetState(3);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_aStart.x, 960.0f / 1920.0f);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_dStart.y, 270.0f / 1080.0f);
    EXPECT_FLOAT_EQ(m->GetFloat(Str(GameFlowController::kValueProperties[6])), 270.0f / 1080.0f);

    // Five crashes make the run a struggle: the prompt waits and the front
    // end stays where it is.
    fe->SetState(9);
    for (int32_t i = 0; i < 5; ++i)
        flow->m_hScoreSystem->OnEvent(24, 0);
    flow->m_hActionJudge->SetFade(1.0f);
    flow->SetState(1);
    EXPECT_TRUE(flow->m_bStrugglePromptPending);
    EXPECT_EQ(flow->m_hActionJudge->m_fPromptLevel, 0.0f);
    EXPECT_EQ(fe->GetState(), 9);
    // With crashes counted state 3 takes definition 4.
    flow->SetState(3);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 14.0f);

    // With the modal overlay open, leaving the level takes one second and
    // its end sends the front end to state 1.
    fe->m_bOverlayShown = fe->m_bOverlayModal = true;
    flow->SetState(8);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 1.0f);
    EXPECT_TRUE(flow->m_bFadeOut);
    fe->SetState(7);
    flow->SetState(0);
    EXPECT_EQ(fe->GetState(), 1);
    fe->m_bOverlayShown = false;
    flow->SetState(8);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 11.0f);
    EXPECT_EQ(fe->GetState(), 3);
    // What the menus over a level read through the session is the state
    // the flow stands in, not the base session's 0.
    Game::GameSessionState* session = flow.Get();
    EXPECT_EQ(session->GetFlowState(), 8);
    flow->SetState(12);
    EXPECT_EQ(session->GetFlowState(), 12);
}

// A crash that ends on the struggle prompt plays its transition out, the
// music stopped at once, then hands the level to the front end's prompt
// with the input's play state reset for the next attempt.
TEST_F(FlowTest, TheStrugglePromptAtACrashsEndResetsTheInputAndOpensTheFrontEndsPrompt)
{
    Ref<GameFlowController> flow = Make();
    Ref<Game::FrontEndController> fe = FrontEnd();
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->AttachFrontEnd(fe); }, &message), "") << message;
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    flow->m_hRunner = rt::New<Z::GameObject>(Str("Level"))->AddComponent<Game::LevelRunner>();
    // The crash's end state, entered a frame ago.
    flow->m_iState = Game::kFlowLevelEndA, flow->m_fStateTime = 0.0f;
    ASSERT_NE(flow->m_hTransition, nullptr);
    flow->m_hTransition->m_fDuration = 0.5f;
    ASSERT_NE(flow->m_hOverlayQuad, nullptr) << "the transition runs only with its overlay";
    input->m_fAimBlend = 1.0f, input->m_iLastActionId = 4;
    flow->TickFrame(0.01f);
    EXPECT_EQ(input->m_iLastActionId, 4) << "nothing pending, the crash plays on";
    flow->m_bStrugglePromptPending = true;
    flow->m_fStateTime = 0.0f;
    const int32_t before = fe->GetState();
    // The frames up to the transition's 0.5 s hold the prompt; the first
    // past it opens it.
    int held = 0;
    for (; held < 1000; ++held)
    {
        flow->TickFrame(0.01f);
        if (flow->m_fStateTime > 0.5f)
            break;
        EXPECT_TRUE(flow->m_bStrugglePromptPending) << "the crash's transition plays out first, at " << flow->m_fStateTime;
        EXPECT_EQ(fe->GetState(), before) << flow->m_fStateTime;
        EXPECT_EQ(input->m_iLastActionId, 4) << flow->m_fStateTime;
        EXPECT_EQ(flow->m_iState, Game::kFlowLevelEndA);
    }
    EXPECT_GT(held, 0);
    EXPECT_FALSE(flow->m_bStrugglePromptPending);
    EXPECT_EQ(fe->GetState(), 6);
    EXPECT_FLOAT_EQ(input->m_fAimBlend, 0.0f);
    EXPECT_EQ(input->m_iLastActionId, -1);
    Game::Services::m_hInput = nullptr;
}

// A story level's crash hands its result, still pending, to the campaign
// results the front end enters: its score and items join values 13 and 14
// once, and the way back finds it taken.  Tunables without the named
// definition give the crash the plain level's one instead of raising.
TEST_F(FlowTest, AStoryLevelsCrashCountsItsResultOnceAndFallsBackToThePlainDefinition)
{
    Ref<Game::FrontEndController> fe;
    Ref<flowtest::PlacedPlayerSession> flow = AttachedPlacedFlow(&fe);
    ASSERT_FALSE(HasFailure());
    std::string message;
    fe->m_bLevelFlag = true;
    fe->m_iSelectedItem = 25;
    ASSERT_TRUE(fe->IsStoryLevelSelected());
    Ref<Game::SaveData> save = Game::Services::GetSaveData();
    save->SetValue(13, 1000), save->SetValue(14, 2);
    flow->m_hScoreSystem->m_score = 700;
    // Three items in the low eight bits; bit 8 is no item.
    flow->m_hScoreSystem->m_collectedMask = 0x10B;
    EXPECT_FALSE(flow->HasPendingResult()) << "the level runs on";
    flow->m_bLevelEnded = true;
    EXPECT_TRUE(flow->HasPendingResult());

    ASSERT_EQ(gametest::Thrown([&] { flow->SetState(2); }, &message), "") << message;
    EXPECT_EQ(flow->m_iState, 2);
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 13.0f) << "definition 3, as for a plain level";
    EXPECT_EQ(fe->GetState(), 4);
    EXPECT_EQ(save->GetValue(13), 1700);
    EXPECT_EQ(save->GetValue(14), 5);
    EXPECT_FALSE(flow->HasPendingResult());
    int32_t score = 0, bits = 0;
    EXPECT_FALSE(flow->TakePendingResult(&score, &bits));
    ASSERT_NE(flow->GetLevelResult(), nullptr);
    EXPECT_EQ(flow->GetLevelResult()->m_score, 700);

    // With the named definition the crash takes it; the results entered
    // again count nothing more.
    Ref<Game::TransitionTunables> tunables = Game::Services::m_hTunables->m_hTransitionTunables;
    Ref<Game::TransitionDef> story = rt::New<Game::TransitionDef>();
    story->m_iKind = 0, story->m_hName = Str(GameFlowController::kNamedTransitionKey), story->m_fDuration = 42.0f;
    ASSERT_NE(tunables->m_hNamed, nullptr);
    tunables->m_hNamed->Add(story);
    fe->SetState(0);
    ASSERT_EQ(gametest::Thrown([&] { flow->SetState(1); }, &message), "") << message;
    EXPECT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 42.0f);
    EXPECT_EQ(fe->GetState(), 4);
    EXPECT_EQ(save->GetValue(13), 1700);
    EXPECT_EQ(save->GetValue(14), 5);
}

// A level launched (or retried) from its start sets the score counter's
// base: a story level's from the score its run carried in (value 13),
// any other level's to 0; a restart at a frame keeps it.
TEST_F(FlowTest, ALevelStartSetsTheCountersBaseFromTheRunsCarriedScoreOnAStoryLevelOnly)
{
    Ref<Game::FrontEndController> fe;
    Ref<flowtest::PlacedPlayerSession> flow = AttachedPlacedFlow(&fe);
    ASSERT_FALSE(HasFailure());
    std::string message;
    Game::Services::GetSaveData()->SetValue(13, 1700);
    fe->m_bLevelFlag = true;
    struct Case
    {
        int32_t item, frame;
        bool resetRun;
        int32_t base;
    } cases[] = {{25, -1, true, 1700}, {25, 120, false, 1700}, {3, 120, false, 1700}, {3, -1, true, 0}, {25, 120, true, 1700}};
    for (const Case& c : cases)
    {
        fe->m_iSelectedItem = c.item;
        ASSERT_EQ(gametest::Thrown([&] { flow->RestartSection(c.frame, c.resetRun, false); }, &message), "") << message;
        EXPECT_EQ(flow->m_hScoreSystem->m_runBaseScore, c.base) << "item " << c.item << ", frame " << c.frame << ", reset " << c.resetRun;
    }
}

TEST_F(FlowTest, AMissingDefinitionRaisesWithoutRecordingTheState)
{
    Ref<GameFlowController> flow = Make(false);
    flow->AttachFrontEnd(FrontEnd());
    // Six definitions: state 4's entry 5 is the last there is.
    Ref<rt::Array<Ref<Game::TransitionDef>>> defs = rt::NewArray<Ref<Game::TransitionDef>>(6);
    for (int32_t k = 0; k < 6; ++k)
        (*defs)[k] = rt::New<Game::TransitionDef>();
    Game::Services::m_hTunables->m_hTransitionTunables->m_hDefinitions = defs;
    Ref<Z::GameObject> level = rt::New<Z::GameObject>(Str("Level"));
    flow->m_hRunner = level->AddComponent<Game::LevelRunner>();
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->SetState(4); }, &message), "") << message;
    EXPECT_EQ(flow->m_iState, 4);
    // State 5 takes entry 7, which does not exist: the state stays.
    EXPECT_EQ(gametest::Thrown([&] { flow->SetState(5); }), "IndexOutOfRangeException");
    EXPECT_EQ(flow->m_iState, 4);
    // The opening's name is not in the named list.
    flow->m_hRunner->m_hOpeningName = Str("Nowhere");
    EXPECT_EQ(gametest::Thrown([&] { flow->SetState(10); }), "ArgumentException");
    EXPECT_EQ(flow->m_iState, 4);
}

TEST_F(FlowTest, PauseFreezesTheClockAndAResumeWaitsOneFrame)
{
    Ref<GameFlowController> flow = Make(false);
    Z::Time::set_timeScale(0.5f);
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->RequestPause(true, false); }, &message), "") << message;
    EXPECT_TRUE(flow->IsPaused());
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), Game::GameSessionState::kMinTimeScale);
    // A second pause keeps the first saved scale.
    flow->SetPaused(true);
    flow->RequestPause(false, false);
    flow->CountDownResume();
    EXPECT_TRUE(flow->IsPaused());
    flow->CountDownResume();
    EXPECT_FALSE(flow->IsPaused());
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), 0.5f);
    // The countdown stops at 0.
    flow->CountDownResume();
    EXPECT_EQ(flow->m_iResumeDelay, 0);
}

// The press that asks for the hard pause is taken by it: held on through
// the pause and the resume it is neither held nor a fresh press, and the
// next press after letting go counts.
TEST_F(FlowTest, TheHardPauseTakesThePressThatAskedForIt)
{
    Ref<GameFlowController> flow = Make(false);
    ASSERT_TRUE(Game::InputKitManager::StartKit("action 10 Jump.Play\nbind 10 key 32\n"));
    std::map<int32_t, bool> keys;
    inputkit::Kit* kit = inputkit::Kit::Instance();
    kit->SetKeyReader([&keys](int32_t code) { return keys[code]; });
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    input->WireKit(kit);
    inputkit::Player* player = kit->GetPlayer(0);
    keys[32] = true;
    kit->Update(1.0f / 60.0f);
    ASSERT_TRUE(player->GetButtonDown(10));
    flow->RequestPause(true, false);
    EXPECT_TRUE(flow->IsPaused());
    EXPECT_FALSE(player->GetButtonDown(10)) << "the frame's press is taken";
    EXPECT_FALSE(player->GetButton(10));
    flow->RequestPause(false, false);
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        kit->Update(1.0f / 60.0f);
        flow->CountDownResume();
        EXPECT_FALSE(player->GetButtonDown(10) || player->GetButton(10)) << "held on, frame " << frame;
    }
    EXPECT_FALSE(flow->IsPaused());
    keys[32] = false;
    kit->Update(1.0f / 60.0f);
    EXPECT_FALSE(player->GetButtonUp(10));
    keys[32] = true;
    kit->Update(1.0f / 60.0f);
    EXPECT_TRUE(player->GetButtonDown(10)) << "pressed again";
    // Without the input service the pause still pauses.
    flow->SetPaused(false);
    Game::Services::m_hInput = nullptr;
    inputkit::Kit::Stop();
    flow->RequestPause(true, false);
    EXPECT_TRUE(flow->IsPaused());
}

TEST_F(FlowTest, SlowMotionDividesTheSpeedDeltaBySessionSpeed)
{
    Ref<GameFlowController> flow = Make(false);
    flow->m_fSlowMotion = 1.0f;
    Game::GameSessionState::ComputeFrameTimes(0.5f, 0.5f, 0.01f, 0.333f, flow->GetSpeedFactor(), flow->IsPaused());
    EXPECT_FLOAT_EQ(Game::GameSessionState::GetUnscaledDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Game::GameSessionState::GetDeltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(Game::GameSessionState::GetSpeedDeltaTime(), 0.02f / 0.75f * 0.5f);
}

TEST_F(FlowTest, StartStatesAndTheNextSectionsSession)
{
    for (int32_t s = -1; s <= 12; ++s)
        EXPECT_EQ(GameFlowController::IsStartState(s), s >= 1 && s <= 4) << s;
    Ref<GameFlowController> flow = Make(false);
    EXPECT_FALSE(flow->IsNextSectionOnAlternate());
    for (bool alternate : {false, true})
    {
        Ref<Game::LevelSectionEntry> e = rt::New<Game::LevelSectionEntry>();
        e->m_bOnAlternateSession = alternate;
        flow->m_hSections->Add(e);
    }
    flow->m_iSectionIndex = 0;
    EXPECT_TRUE(flow->IsNextSectionOnAlternate());
    flow->m_iSectionIndex = 1;
    EXPECT_FALSE(flow->IsNextSectionOnAlternate());
}
}  // namespace
}  // namespace scenefixture

ZERUZ_REGISTER(flowtest::PlacedPlayerSession)

namespace scenefixture
{
namespace
{
TEST_F(FlowTest, SwitchesAndQueuesKeepTheirFirstOrOnlyEntry)
{
    Ref<GameFlowController> flow = Make();
    flow->QueueUnlock(4);
    flow->QueueUnlock(9);
    flow->QueueUnlock(4);
    ASSERT_EQ(flow->m_hUnlockQueue->get_Count(), 2);
    EXPECT_EQ(flow->m_hUnlockQueue->get_Item(0), 4);
    EXPECT_EQ(flow->m_hUnlockQueue->get_Item(1), 9);
    flow->ScheduleCrash(true, 0.5f);
    flow->ScheduleCrash(false, 2.0f);
    EXPECT_TRUE(flow->IsCrashPending());
    EXPECT_TRUE(flow->m_bCrashFinal);
    EXPECT_FLOAT_EQ(flow->m_fCrashDelay, 0.5f);
    // Idle has no progress whatever the clock says.
    flow->m_fStateTime = 5.0f;
    EXPECT_FLOAT_EQ(flow->GetStateProgress(), 0.0f);
    flow->m_iState = 12;
    flow->m_hTransition->m_fDuration = 4.0f;
    EXPECT_FLOAT_EQ(flow->GetStateProgress(), 5.0f / 4.0f);
    flow->StartPulse(true, 0.25f);
    EXPECT_TRUE(flow->HasTimeScaleOverride());
    EXPECT_TRUE(flow->IsPulseAlt());
    flow->ResetPresentation();
    EXPECT_FALSE(flow->HasTimeScaleOverride());
    EXPECT_FLOAT_EQ(flow->m_fPulseTime, 0.0f);
    flow->SetEdgeBarsVisible(false);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE((*flow->m_hEdgeBars)[i]->m_hRenderer->get_enabled());
    // The edge bars are on the HUD camera's only layer.
    EXPECT_EQ((*flow->m_hEdgeBars)[0]->m_hGameObject->get_layer(), 5);
}

// The session's small queries: the front end's story flag and selected
// item, the runner's play and timed-section state, the score system's
// result record, the runner's special level kind and the outro's volume
// curve at its unclamped progress.
TEST_F(FlowTest, TheQueriesReadTheFrontEndTheRunnerTheScoreSystemAndTheOutroCurve)
{
    Ref<GameFlowController> plain = Make();
    EXPECT_FALSE(plain->IsStoryLevel());
    EXPECT_EQ(gametest::Thrown([&] { plain->GetSelectedLevelIndex(); }), "NullReferenceException");
    EXPECT_FALSE(plain->IsRunnerPlaying());
    EXPECT_FALSE(plain->IsInCheckpointSection());
    EXPECT_FALSE(plain->IsAlwaysFalse());
    EXPECT_FALSE(plain->IsSpecialLevel());

    Ref<Game::FrontEndController> fe;
    Ref<flowtest::PlacedPlayerSession> flow = AttachedPlacedFlow(&fe);
    ASSERT_FALSE(HasFailure());
    fe->m_bLevelFlag = true;
    fe->m_iSelectedItem = 25;
    EXPECT_TRUE(flow->IsStoryLevel());
    EXPECT_EQ(flow->GetSelectedLevelIndex(), 24);
    fe->m_iSelectedItem = 3;
    EXPECT_FALSE(flow->IsStoryLevel());
    EXPECT_EQ(flow->GetSelectedLevelIndex(), 2);

    // The runner plays once its timeline runs, except under a crash intro.
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    EXPECT_FALSE(flow->IsRunnerPlaying());
    runner->m_bPlaying = true;
    runner->m_hTimelineAnimator = runner->get_gameObject()->AddComponent<Z::Animator>();
    flow->m_iIntroMode = -1;
    EXPECT_TRUE(flow->IsRunnerPlaying());
    flow->m_iIntroMode = 0;
    EXPECT_FALSE(flow->IsRunnerPlaying());
    runner->m_hTimedSections = rt::New<Game::List<Ref<Game::FrameWindow>>>();
    EXPECT_FALSE(flow->IsInCheckpointSection());
    // The special level is the runner's third kind, which the score system
    // asks the session about.
    EXPECT_FALSE(flow->IsSpecialLevel());
    runner->m_bLevelKindC = true;
    EXPECT_TRUE(flow->IsSpecialLevel());
    EXPECT_TRUE(static_cast<Game::GameSessionState*>(flow.Get())->IsSpecialLevel()) << "through the session";
    runner->m_bLevelKindB = true, runner->m_bLevelKindC = false;
    EXPECT_FALSE(flow->IsSpecialLevel()) << "the second kind is not the special level";
    runner->m_bLevelKindB = false;

    flow->m_hScoreSystem->m_score = 1234;
    flow->m_hScoreSystem->m_failsTotal = 3;
    flow->m_hScoreSystem->m_collectedMask = 0x105;
    Ref<Game::RunResult> result = flow->GetResults();
    EXPECT_EQ(result->m_iScore, 1234);
    EXPECT_EQ(result->m_iSeconds, 3);
    EXPECT_EQ(result->m_iFlags, 0x105);
    EXPECT_NE(flow->GetResults().Get(), result.Get()) << "a new record each time";

    // Modes 2 and 3 read their own outro curve past its end as well; the
    // other modes answer 1.
    flow->m_hTickTunables = rt::New<Game::FlowTickTunables>();
    auto line = [](float slope) {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        c->AddKey(Z::Keyframe(0.0f, 0.0f, slope, slope));
        c->AddKey(Z::Keyframe(1.0f, slope, slope, slope));
        return c;
    };
    (*flow->m_hTickTunables->m_hCurves)[Game::FlowTickTunables::kOutro2] = line(1.0f);
    (*flow->m_hTickTunables->m_hCurves)[Game::FlowTickTunables::kOutro3] = line(2.0f);
    flow->m_fIntroTime = 0.5f, flow->m_fIntroDuration = 2.0f;
    const struct
    {
        int32_t mode;
        float value;
    } cases[] = {{2, 0.25f}, {3, 0.5f}, {1, 1.0f}, {0, 1.0f}, {-1, 1.0f}};
    for (const auto& c : cases)
    {
        flow->m_iIntroMode = c.mode;
        EXPECT_FLOAT_EQ(flow->GetIntroCurveValue(), c.value) << c.mode;
    }
    flow->m_iIntroMode = 2;
    flow->m_fIntroTime = 3.0f;
    EXPECT_FLOAT_EQ(flow->GetIntroCurveValue(), line(1.0f)->Evaluate(1.5f)) << "not clamped";
}

TEST_F(FlowTest, WorldScoreEventsKeepAPositionOnlyStrictlyInsideTheView)
{
    const float w = 1920.0f, h = 1080.0f;
    struct Case
    {
        Z::Vector3 viewport;
        bool inside;
    };
    for (Case c : {Case{{0.25f, 0.75f, 10.0f}, true}, Case{{0.0f, 0.5f, 10.0f}, false}, Case{{1.0f, 0.5f, 10.0f}, false},
                   Case{{0.5f, 0.0f, 10.0f}, false}, Case{{0.5f, 1.0f, 10.0f}, false}, Case{{0.5f, 0.5f, 0.0f}, false},
                   Case{{0.5f, 0.5f, 1000.0f}, false}})
    {
        Z::Vector2 hud(7.0f, 7.0f);
        EXPECT_EQ(GameFlowController::ViewportToHud(c.viewport, 1000.0f, w, h, &hud), c.inside);
        if (c.inside)
        {
            EXPECT_FLOAT_EQ(hud.x, (c.viewport.x - 0.5f) * w);
            EXPECT_FLOAT_EQ(hud.y, (c.viewport.y - 0.5f) * h);
        }
    }
}
// Props and the runner raise score events through the session's operations;
// the main session hands them to its score system, and without one they
// are dropped.
TEST_F(FlowTest, GameplayScoreEventsReachTheScoreSystemAndNeedOne)
{
    Ref<GameFlowController> flow = Make();
    ASSERT_NE(flow->m_hScoreSystem.Get(), nullptr);
    Ref<Game::ScoreSystem> score = flow->m_hScoreSystem;
    Ref<Game::GameSessionState> session = flow;
    EXPECT_GT(score->GetSecondsSinceEvent10(), 1e30f);
    session->OnLevelEvent(10, -1);
    EXPECT_FLOAT_EQ(score->GetSecondsSinceEvent10(), 0.0f) << "a coin's event";
    // A fail counts, with or without a screen position.
    const int32_t fails = score->GetResult()->m_fails;
    session->RaiseScoreEventAt(24, 0, 100.0f, 50.0f, 0.0f);
    EXPECT_EQ(score->GetResult()->m_fails, fails + 1);
    flow->m_hScoreSystem = nullptr;
    session->OnLevelEvent(10, -1);
    session->RaiseScoreEventAt(24, 0, 0.0f, 0.0f, 0.0f);
    flow->m_hScoreSystem = score;
    EXPECT_EQ(score->GetResult()->m_fails, fails + 1);
}
}  // namespace
}  // namespace scenefixture

namespace scenefixture
{
namespace
{
class ScreenEffectTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_PreviousLibrary = Game::GameSessionState::GetWaveLibrary();
        // The library is the level scene's component, which makes itself
        // the session's as it wakes.
        m_LibraryObject = rt::New<Z::GameObject>(Str("Screen Waves"));
        Ref<Game::ScreenWaveLibrary> library = m_LibraryObject->AddComponent<Game::ScreenWaveLibrary>();
        ASSERT_TRUE(library != nullptr);
        // Kinds 0, 6, 15, 16, 17 at indices 0 to 4; index 0 named "Wave".
        for (int32_t kind : {0, 6, 15, 16, 17})
        {
            Ref<Game::ScreenWavePreset> d = rt::New<Game::ScreenWavePreset>();
            d->m_iKind = kind;
            d->m_bPinned = true;
            d->m_hName = Str(kind == 0 ? "Wave" : "");
            library->m_hPresets->Add(d);
        }
        m_Library = library;
    }
    void TearDown() override
    {
        if (m_LibraryObject != nullptr)
            Z::Object::DestroyImmediate(m_LibraryObject.Get());
        Game::GameSessionState::SetWaveLibrary(m_PreviousLibrary);
        m_PreviousLibrary = m_Library = nullptr;
        m_LibraryObject = nullptr;
        FlowTest::TearDown();
    }
    Ref<Game::ScreenWaveLibrary> m_PreviousLibrary, m_Library;
    Ref<Z::GameObject> m_LibraryObject;
};

// Nineteen kind records, each holding its number; the newest library to
// wake is the session's, and one going leaves another's in place.
TEST_F(ScreenEffectTest, TheScenesLibraryIsTheSessionsFromItsWakingUntilItGoes)
{
    EXPECT_EQ(Game::GameSessionState::GetWaveLibrary().Get(), m_Library.Get());
    ASSERT_TRUE(m_Library->m_hKinds != nullptr);
    ASSERT_EQ(m_Library->m_hKinds->get_Length(), 19);
    for (int32_t i = 0; i < 19; ++i)
    {
        ASSERT_TRUE((*m_Library->m_hKinds)[i] != nullptr) << i;
        EXPECT_EQ((*m_Library->m_hKinds)[i]->m_iValue, i);
    }
    Ref<Z::GameObject> later = rt::New<Z::GameObject>(Str("Later Waves"));
    Ref<Game::ScreenWaveLibrary> second = later->AddComponent<Game::ScreenWaveLibrary>();
    EXPECT_EQ(Game::GameSessionState::GetWaveLibrary().Get(), second.Get());
    Z::Object::DestroyImmediate(m_LibraryObject.Get());
    m_LibraryObject = nullptr;
    EXPECT_EQ(Game::GameSessionState::GetWaveLibrary().Get(), second.Get()) << "the first's going leaves the later one";
    Z::Object::DestroyImmediate(later.Get());
    EXPECT_TRUE(Game::GameSessionState::GetWaveLibrary() == nullptr);
}

// A front end's session starts from the game's presets on the tunables'
// presentation prefab while no level has set a library, and keeps one a
// level has set.
TEST_F(ScreenEffectTest, AnAttachedFrontEndTakesTheTunablesLibraryOnlyWhileNoneIsSet)
{
    Ref<Z::GameObject> presentation = rt::New<Z::GameObject>(Str("Presentation"));
    Ref<Game::ScreenWaveLibrary> game = presentation->AddComponent<Game::ScreenWaveLibrary>();
    Game::Services::m_hTunables->m_hScreenWaveLibrary = game;
    struct Case
    {
        bool levelSet;
        Game::ScreenWaveLibrary* expected;
    };
    for (const Case& c : {Case{true, m_Library.Get()}, Case{false, game.Get()}})
    {
        SCOPED_TRACE(c.levelSet ? "a level's library set" : "no library set");
        Game::GameSessionState::SetWaveLibrary(c.levelSet ? m_Library : nullptr);
        Ref<GameFlowController> flow = Make(false);
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { flow->AttachFrontEnd(FrontEnd()); }, &message), "") << message;
        EXPECT_EQ(Game::GameSessionState::GetWaveLibrary().Get(), c.expected);
    }
    // Its presets are what the flow then starts.
    Ref<Game::ScreenWavePreset> ring = rt::New<Game::ScreenWavePreset>();
    ring->m_hName = Str("Ring");
    game->m_hPresets->Add(ring);
    EXPECT_TRUE(m_Flow->StartNamedScreenEffect(Str("Ring")).IsValid());
    EXPECT_FALSE(m_Flow->StartNamedScreenEffect(Str("Wave")).IsValid()) << "the level's library is not the one in use";
    Game::Services::m_hTunables->m_hScreenWaveLibrary = nullptr;
    Z::Object::DestroyImmediate(presentation.Get());
}

TEST_F(ScreenEffectTest, AFifthEffectTakesTheOldestSlotAndItsHandlesGoStale)
{
    Ref<GameFlowController> flow = Make(false);
    Game::ScreenEffectHandle handles[4];
    // The test's clock stands at 0: each start gets a later time by hand,
    // slot 2 the earliest.
    const float started[4] = {10.0f, 11.0f, 5.0f, 5.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        handles[i] = flow->StartScreenEffectAt(0, nullptr);
        EXPECT_EQ(handles[i].m_iSlot, i);
        EXPECT_TRUE(handles[i].IsValid());
        (*flow->m_hWaveSlots)[i]->priority = started[i];
    }
    // Slots 2 and 3 tie as the oldest: the first of them is taken.
    Game::ScreenEffectHandle fifth = flow->StartNamedScreenEffect(Str("Wave"));
    EXPECT_EQ(fifth.m_iSlot, 2);
    EXPECT_FALSE(handles[2].IsValid());
    EXPECT_TRUE(handles[1].IsValid());
    EXPECT_GT(fifth.m_iId, handles[3].m_iId);
    handles[2].SetValue(3.0f);
    EXPECT_FLOAT_EQ((*flow->m_hWaveSlots)[2]->delay, 0.0f);
    fifth.SetValue(3.0f);
    EXPECT_FLOAT_EQ((*flow->m_hWaveSlots)[2]->delay, 3.0f);
    EXPECT_FLOAT_EQ(handles[2].GetDuration(), -1.0f);
    // Out of the catalog or without a name match: the empty handle.
    for (Game::ScreenEffectHandle h : {flow->StartScreenEffectAt(5, nullptr), flow->StartNamedScreenEffect(Str("")), flow->StartNamedScreenEffect(Str("None"))})
    {
        EXPECT_FALSE(h.IsValid());
        EXPECT_EQ(h.m_iId, 0);
    }
    flow->ClearScreenEffects();
    // Cleared, every slot is free and no handle holds.
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_LE((*flow->m_hWaveSlots)[i]->priority, 0.0f);
        EXPECT_FALSE(handles[i].IsValid());
    }
    EXPECT_FALSE(fifth.IsValid());
}

// The real-time clock reads 0 (as the test's does, and as it does in a
// run's first frame): a slot whose start time is 0 counts as free, and the
// session's wave step skips a free slot, so each effect started then must
// still hold its slot.
TEST_F(ScreenEffectTest, EffectsStartedWhileTheClockReadsZeroHoldTheirSlotsAndRun)
{
    Ref<GameFlowController> flow = Make(false);
    ASSERT_EQ(Z::Time::get_realtimeSinceStartup(), 0.0f);
    Game::ScreenEffectHandle first = flow->StartScreenEffectAt(0, nullptr);
    Game::ScreenEffectHandle second = flow->StartScreenEffectAt(0, nullptr);
    EXPECT_EQ(first.m_iSlot, 0);
    EXPECT_EQ(second.m_iSlot, 1) << "the first effect's slot stayed taken";
    EXPECT_TRUE(first.IsValid());
    EXPECT_GT((*flow->m_hWaveSlots)[0]->priority, 0.0f);
    // Four taken, a fifth replaces the first of the equally old ones.
    flow->StartScreenEffectAt(0, nullptr);
    flow->StartScreenEffectAt(0, nullptr);
    EXPECT_EQ(flow->StartScreenEffectAt(0, nullptr).m_iSlot, 0);
    EXPECT_FALSE(first.IsValid());
    EXPECT_TRUE(second.IsValid());
}

TEST_F(ScreenEffectTest, KindsFifteenToSeventeenForceTheOriginUnpinnedAndUnfollowed)
{
    Ref<GameFlowController> flow = Make(false);
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(Str("Target"));
    struct Case
    {
        int32_t index, kind;
    };
    for (Case c : {Case{0, 0}, Case{1, 6}, Case{2, 15}, Case{3, 16}, Case{4, 17}})
    {
        SCOPED_TRACE(c.kind);
        flow->ClearScreenEffects();
        Game::ScreenEffectHandle h = flow->StartScreenEffectFollowing(c.index, target, nullptr);
        Ref<Game::ScreenWaveSlot> slot = (*flow->m_hWaveSlots)[h.m_iSlot];
        const bool forced = c.kind >= 15;
        EXPECT_EQ(slot->unscaledTime, c.kind == 6 || c.kind == 15);
        EXPECT_EQ(slot->follow, !forced);
        EXPECT_EQ(slot->target.Get() != nullptr, !forced);
        EXPECT_EQ(slot->targetSlot, -1);
        EXPECT_FLOAT_EQ(slot->screenPosition.x, forced ? 0.0f : 0.5f);
    }
    // A destroyed follow object is not stored; a given position is.
    flow->ClearScreenEffects();
    Z::Object::DestroyImmediate(target.Get());
    Game::ScreenEffectHandle followed = flow->StartScreenEffectFollowing(0, target, nullptr);
    Ref<Game::ScreenWaveSlot> slot = (*flow->m_hWaveSlots)[followed.m_iSlot];
    EXPECT_EQ(slot->target.Get(), nullptr);
    EXPECT_EQ(slot->targetSlot, 0);
    EXPECT_FLOAT_EQ(slot->screenPosition.y, 0.5f);
    Game::ScreenEffectHandle placed = flow->StartScreenEffectAtPosition(0, nullptr, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ((*flow->m_hWaveSlots)[placed.m_iSlot]->screenPosition.y, 0.75f);
}

// The starter's user data stays with its effect; the next effect in the
// slot starts without it.
TEST_F(ScreenEffectTest, AnEffectKeepsTheUserDataItWasStartedWith)
{
    Ref<GameFlowController> flow = Make(false);
    flow->ClearScreenEffects();
    Ref<System::Object> owner = rt::New<Z::GameObject>(Str("Owner"));
    Game::ScreenEffectHandle first = flow->StartScreenEffectAtPosition(0, owner, 0.25f, 0.75f);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ((*flow->m_hWaveSlots)[first.m_iSlot]->userData.Get(), owner.Get());
    flow->ClearScreenEffects();
    Game::ScreenEffectHandle next = flow->StartScreenEffectAt(0, nullptr);
    EXPECT_EQ(next.m_iSlot, first.m_iSlot);
    EXPECT_EQ((*flow->m_hWaveSlots)[next.m_iSlot]->userData.Get(), nullptr);
}

// A level actor's effect at an object, asked of the session as such, is
// the table's entry following that object; past the table it is none.
TEST_F(ScreenEffectTest, AnEffectByIndexAtATransformFollowsIt)
{
    Ref<GameFlowController> flow = Make(false);
    Ref<Game::GameSessionState> session = flow;
    Ref<Z::Transform> target = rt::New<Z::GameObject>(Str("Target"))->get_transform();
    session->PlayEffectByIndexAt(0, target, nullptr);
    int32_t following = 0;
    for (int32_t i = 0; i < flow->m_hWaveSlots->get_Length(); ++i)
        if ((*flow->m_hWaveSlots)[i]->target.Get() == target.Get())
            ++following;
    EXPECT_EQ(following, 1);
    flow->ClearScreenEffects();
    session->PlayEffectByIndexAt(1000, target, nullptr);
    for (int32_t i = 0; i < flow->m_hWaveSlots->get_Length(); ++i)
        EXPECT_NE((*flow->m_hWaveSlots)[i]->target.Get(), target.Get()) << i;
}

TEST_F(ScreenEffectTest, DurationIsTheLastKeysTimeFromTwoKeysOn)
{
    Ref<GameFlowController> flow = Make(false);
    Ref<Game::ScreenWavePreset> d = m_Library->m_hPresets->get_Item(0);
    d->m_hCurveA = nullptr;
    EXPECT_FLOAT_EQ(flow->StartScreenEffectAt(0, nullptr).GetDuration(), 1.0f);
    d->m_hCurveA = rt::New<Z::AnimationCurve>();
    d->m_hCurveA->AddKey(Z::Keyframe(2.5f, 1.0f));
    EXPECT_FLOAT_EQ(flow->StartScreenEffectAt(0, nullptr).GetDuration(), 1.0f);
    d->m_hCurveA->AddKey(Z::Keyframe(4.0f, 0.0f));
    EXPECT_FLOAT_EQ(flow->StartScreenEffectAt(0, nullptr).GetDuration(), 4.0f);
}
}  // namespace
}  // namespace scenefixture

namespace scenefixture
{
namespace
{
TEST_F(FlowTest, CancellingThePromptClearsItsFieldsAndKeepsTheIdleTimeOnlyWhenAsked)
{
    Ref<GameFlowController> flow = Make();
    for (bool keepIdle : {true, false})
    {
        SCOPED_TRACE(keepIdle);
        flow->m_iPromptPresses = 3, flow->m_bPromptCommitted = true, flow->m_fPromptIdleTime = 2.5f;
        flow->m_fPromptHoldTime = 1.0f, flow->m_fPromptIntensity = 0.5f, flow->m_vPromptPosition = Z::Vector2(4.0f, 5.0f);
        flow->m_hPrompt = rt::New<Game::ButtonPromptDef>();
        flow->CancelButtonPrompt(keepIdle);
        EXPECT_EQ(flow->m_hPrompt.Get(), nullptr);
        EXPECT_EQ(flow->m_iPromptPresses, 0);
        EXPECT_EQ(flow->m_iPromptHandle, -1);
        EXPECT_EQ(flow->m_iPromptBlendA, -1);
        EXPECT_FALSE(flow->m_bPromptCommitted);
        EXPECT_FLOAT_EQ(flow->m_fPromptIdleTime, keepIdle ? 2.5f : std::numeric_limits<float>::max());
        EXPECT_FLOAT_EQ(flow->m_fPromptHoldTime, 0.0f);
        EXPECT_FLOAT_EQ(flow->m_vPromptPosition.x, 0.0f);
    }
}

TEST_F(FlowTest, ResettingTheRunStopsItsSwitchesAndFreesTheScreenEffects)
{
    Ref<GameFlowController> flow = Make();
    Z::Time::set_timeScale(0.25f);
    flow->StartFlash(true, 3);
    flow->StartPulse(false, 1.0f);
    flow->ScheduleCrash(true, 1.0f);
    flow->m_bInputLocked = flow->m_bStrugglePromptPending = flow->m_bSlowMotion = true;
    flow->m_fSlowMotionEnd = 12.0f;
    flow->m_fPromptIdleTime = 1.0f;
    (*flow->m_hWaveSlots)[1]->priority = 3.0f;
    flow->m_hOverlayMaterial->SetFloat(Str(GameFlowController::kFadeProperty), 0.5f);
    flow->ResetRun(true);
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), 1.0f);
    EXPECT_FALSE(flow->IsFlashActive());
    EXPECT_EQ(flow->m_iFlashRamp, -1);
    EXPECT_FALSE(flow->HasTimeScaleOverride());
    EXPECT_FALSE(flow->IsCrashPending());
    EXPECT_FALSE(flow->m_bInputLocked);
    EXPECT_FALSE(flow->m_bStrugglePromptPending);
    EXPECT_FALSE(flow->m_bSlowMotion);
    EXPECT_FLOAT_EQ(flow->m_fSlowMotionEnd, std::numeric_limits<float>::lowest());
    EXPECT_FLOAT_EQ(flow->m_fPromptIdleTime, std::numeric_limits<float>::max());
    EXPECT_LE((*flow->m_hWaveSlots)[1]->priority, 0.0f);
    EXPECT_FLOAT_EQ(flow->m_hOverlayMaterial->GetFloat(Str(GameFlowController::kFadeProperty)), 0.0f);
    // The flow state is left alone.
    flow->m_iState = 6;
    flow->ResetRun(false);
    EXPECT_EQ(flow->m_iState, 6);
}

// A restart must not carry the last attempt's aim, its screen markers or
// the effects attached to its actors into the next one.
TEST_F(FlowTest, ResettingTheRunDropsTheLastAttemptsAimMarkersAndAttachedEffects)
{
    Ref<GameFlowController> flow = Make();
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    input->m_fAimBlend = 1.0f, input->m_iLastActionId = 4, input->m_vLookOffset = Z::Vector2(3.0f, -2.0f);
    input->m_bAimOver = false;
    flow->AddMarker(1, 7, 0.5f, Z::Vector3(1.0f, 2.0f, 0.0f), nullptr);
    flow->AddMarker(2, 8, 0.0f, Z::Vector3(0.0f, 0.0f, 0.0f), nullptr);
    Ref<Game::AttachedEffect> effect = rt::New<Game::AttachedEffect>();
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(Str("Target"));
    effect->Follow(target->get_transform());
    flow->AddAttachedEffect(effect);
    ASSERT_EQ(flow->m_hPromptMarkers->get_Count(), 2);

    flow->ResetRun(true);
    EXPECT_EQ(flow->m_hPromptMarkers->get_Count(), 0);
    EXPECT_EQ(flow->m_hAttachedEffects->get_Count(), 0);
    EXPECT_TRUE(effect->IsFinished()) << "released, not only dropped from the list";
    EXPECT_EQ(effect->m_hTarget, nullptr);
    EXPECT_FLOAT_EQ(input->m_fAimBlend, 0.0f);
    EXPECT_EQ(input->m_iLastActionId, -1);
    EXPECT_FLOAT_EQ(input->m_vLookOffset.x, 0.0f);
    EXPECT_TRUE(input->m_bAimOver);
    Game::Services::m_hInput = nullptr;
}

TEST_F(FlowTest, ResettingTheRunRestartsThe2DEffectsShownOrHidden)
{
    Ref<GameFlowController> flow = Make();
    ASSERT_NE(flow->m_hEffects2D, nullptr);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->GetAlpha(), 1.0f);  // the set-up's
    flow->ResetRun(false);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->m_fAlphaHold, 0.1f);
    flow->ResetRun(true);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->m_fAlphaHold, 0.0f);
    // This fixture's prefab set has no effect prefab: no pool, and spawns
    // answer the zero handle.
    EXPECT_EQ(flow->m_hEffects2D->m_hPool->get_Count(), 0);
    EXPECT_FALSE(flow->Spawn2DEffect(0, Game::Effect2DSpawn()).IsValid());
    EXPECT_EQ(flow->Count2DEffects(), 0);
}

TEST_F(FlowTest, StatesFadeThe2DEffects)
{
    Ref<flowtest::PlacedPlayerSession> flow = Make<flowtest::PlacedPlayerSession>(false);
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->AttachFrontEnd(FrontEnd()); }, &message), "") << message;
    Ref<Z::GameObject> level = rt::New<Z::GameObject>(Str("Level"));
    flow->m_hRunner = level->AddComponent<Game::LevelRunner>();
    flow->m_playerAt = Z::Vector3(0.0f, 0.0f, -1.0f);
    // Entering 1 hides them at once; leaving 3 for Idle shows them again.
    flow->SetState(1);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->GetAlpha(), 0.0f);
    flow->SetState(3);
    flow->SetState(0);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->GetAlpha(), 1.0f);
    // Leaving 5 (the pause) for Idle leaves the fade to the play tick.
    flow->m_hEffects2D->SetAlpha(0.25f);
    flow->SetState(5);
    flow->SetState(0);
    EXPECT_FLOAT_EQ(flow->m_hEffects2D->GetAlpha(), 0.25f);
}

// Banners over the fixture's prefabs: a show of S, an idle of I and a hide
// of D seconds, curves unset (full alpha, unit scale, no slide).
class BannerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        Ref<Game::BannerTunables> b = Game::Services::m_hTunables->m_hBannerTunables;
        b->m_fShowDuration = 0.5f, b->m_fIdleDuration = 2.0f, b->m_fHideDuration = 0.5f;
        b->m_colour0 = Z::Color(0.5f, 0.25f, 1.0f, 1.0f);
    }
    // One frame of unscaled time dt, the banners' step as the tick runs it.
    static void Frame(Ref<GameFlowController> flow, float dt)
    {
        Game::GameSessionState::SetUnscaledDeltaTime(dt);
        flow->UpdateUnlockBanner();
        flow->UpdateMessageBanner();
    }
    static float Alpha(Ref<Z::Material> m) { return m->GetFloat(Str(GameFlowController::kBannerAlphaProperty)); }
    // Frames of dt until the banner's flag drops; the time it reached.
    static float RunUntilDone(Ref<GameFlowController> flow, bool upper, float dt)
    {
        bool* shown = upper ? &flow->m_bMessageBannerShown : &flow->m_bUnlockBannerShown;
        float* time = upper ? &flow->m_fMessageBannerTime : &flow->m_fUnlockBannerTime;
        for (int32_t i = 0; i < 1000 && *shown; ++i)
            Frame(flow, dt);
        return *time;
    }
};

TEST_F(BannerTest, UnlockIdsPickCellsOfTheFourByThreeSheet)
{
    const struct { int32_t id; float x, y; } cases[] = {{9, 0.0f, 0.75f}, {0, 0.75f, 0.75f}, {8, 0.75f, 0.25f}, {21, 0.0f, 0.75f}, {4, 0.75f, 0.5f}};
    for (const auto& c : cases)
    {
        const Z::Vector2 at = GameFlowController::UnlockIconOffset(c.id);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.id;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.id;
    }
    // The sign's material takes the cell when the banner starts, and the
    // save keeps the unlock from then on (bit 8 of its mask, no other).
    Ref<GameFlowController> flow = Make();
    Ref<Game::SaveData> save = Game::Services::GetSaveData();
    flow->QueueUnlock(8);
    ASSERT_FALSE(save->HasAchievement(8));
    Frame(flow, 0.0f);
    const Z::Vector2 offset = (*flow->m_hUnlockBannerMaterials)[1]->GetTextureOffset(Z::Shader::PropertyToID(Str("_MainTex")));
    EXPECT_FLOAT_EQ(offset.x, 0.75f);
    EXPECT_FLOAT_EQ(offset.y, 0.25f);
    EXPECT_TRUE(save->HasAchievement(8));
    EXPECT_EQ(save->m_uAchievements, 1u << 8);
}

TEST_F(BannerTest, TheSetUpPlacesBothBannersOffTheirEdgesInUiPixels)
{
    Screen(2048, 1536);
    const float s = 1152.0f / 1080.0f;
    Game::Services::GetScreenMetrics()->SetUiScale(s);
    Ref<Game::BannerTunables> b = Game::Services::m_hTunables->m_hBannerTunables;
    b->m_hRamp1 = Ramp(80);
    Ref<GameFlowController> flow = Make();
    EXPECT_FLOAT_EQ(flow->m_hUnlockBanner->m_hTransform->get_localPosition().y, 150.0f * s - 768.0f);
    EXPECT_FLOAT_EQ(flow->m_hMessageBanner->m_hTransform->get_localPosition().y, 768.0f - 150.0f * s);
    EXPECT_EQ(flow->m_hUnlockBanner->m_hTransform->get_parent(), flow->m_hLetterboxCamera->get_transform());
    for (Ref<rt::Array<Ref<Game::SceneNode>>> parts : {flow->m_hUnlockBannerParts, flow->m_hMessageBannerParts})
    {
        // The background and sign scale both ways, the bars only across.
        ExpectVector((*parts)[0]->m_hTransform->get_localScale(), Z::Vector3(1200.0f * s, 100.0f * s, 1.0f), "background");
        ExpectVector((*parts)[1]->m_hTransform->get_localScale(), Z::Vector3(1200.0f * s, 6.0f, 1.0f), "bar");
        ExpectVector((*parts)[1]->m_hTransform->get_localPosition(), Z::Vector3(0.0f, 53.0f * s, 5.0f), "bar");
        ExpectVector((*parts)[3]->m_hTransform->get_localScale(), Z::Vector3(80.0f * s, 80.0f * s, 1.0f), "sign");
        EXPECT_EQ((*parts)[1]->m_hRenderer->get_sharedMaterial(), (*parts)[2]->m_hRenderer->get_sharedMaterial()) << "the bars share one";
    }
    EXPECT_EQ((*flow->m_hUnlockBannerMaterials)[2], (*flow->m_hUnlockBannerParts)[1]->m_hRenderer->get_sharedMaterial());
    EXPECT_EQ((*flow->m_hUnlockBannerMaterials)[1], (*flow->m_hUnlockBannerParts)[3]->m_hRenderer->get_sharedMaterial());
    EXPECT_FALSE(flow->m_hUnlockBanner->m_hGameObject->get_activeSelf());
    EXPECT_FALSE(flow->m_hMessageBanner->m_hGameObject->get_activeSelf());
    EXPECT_EQ(rt::ToUtf8(flow->m_hMessageBannerText->GetKey().Get()), "Message");
    // Only the second ramp texture is set: slot 1 of both banners.
    for (Ref<rt::Array<Ref<Game::CurveRGBA>>> ramps : {flow->m_hUnlockBannerRamps, flow->m_hMessageBannerRamps})
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ((*ramps)[k] != nullptr, k == 1) << k;
    EXPECT_EQ((*flow->m_hUnlockBannerRamps)[1], (*flow->m_hMessageBannerRamps)[1]) << "one curve per texture";
}

TEST_F(BannerTest, TheLowerBannerRunsShowIdleHideAndTheUpperSixSecondsIdle)
{
    Ref<GameFlowController> flow = Make();
    flow->QueueUnlock(3);
    Frame(flow, 0.125f);
    ASSERT_TRUE(flow->m_bUnlockBannerShown);
    EXPECT_EQ(flow->m_fUnlockBannerTime, 0.0f) << "it starts, and advances from the next frame";
    EXPECT_TRUE(flow->m_hUnlockBanner->m_hGameObject->get_activeSelf());
    EXPECT_EQ(flow->m_hUnlockQueue->get_Count(), 0);
    Ref<Z::Material> background = (*flow->m_hUnlockBannerMaterials)[0];
    EXPECT_FLOAT_EQ(Alpha(background), 0.0f);
    Frame(flow, 0.125f);
    EXPECT_FLOAT_EQ(Alpha(background), 1.0f) << "unset curves read full alpha";
    const Z::Color c = background->GetColor(Str(GameFlowController::kBannerColourProperty));
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    // t = 3 is still running; the first frame past it ends the banner.
    EXPECT_FLOAT_EQ(RunUntilDone(flow, false, 0.125f), 3.125f);
    EXPECT_FALSE(flow->m_hUnlockBanner->m_hGameObject->get_activeSelf());

    flow->QueueMessage(Str("\xE2\x82\xACHello"));
    Frame(flow, 0.125f);
    ASSERT_TRUE(flow->m_bMessageBannerShown);
    EXPECT_EQ(rt::ToUtf8(flow->m_hMessageBannerText->GetKey().Get()), "\xE2\x82\xACHello");
    EXPECT_EQ(flow->m_hMessageQueue->get_Count(), 0);
    EXPECT_FLOAT_EQ(RunUntilDone(flow, true, 0.125f), 7.125f);
}

TEST_F(BannerTest, AnUnlockWaitsBehindAMessageAndAMessageStartsOverAnUnlock)
{
    Ref<GameFlowController> flow = Make();
    flow->QueueMessage(Str("First"));
    flow->QueueUnlock(1);
    Frame(flow, 0.125f);
    EXPECT_TRUE(flow->m_bMessageBannerShown);
    EXPECT_FALSE(flow->m_bUnlockBannerShown) << "the message was queued";
    RunUntilDone(flow, true, 0.125f);
    EXPECT_FALSE(flow->m_bUnlockBannerShown) << "not in the frame the message ended";
    Frame(flow, 0.125f);
    EXPECT_TRUE(flow->m_bUnlockBannerShown);

    flow->QueueMessage(Str("Second"));
    Frame(flow, 0.125f);
    EXPECT_TRUE(flow->m_bMessageBannerShown);
    EXPECT_TRUE(flow->m_bUnlockBannerShown) << "both run";
}

TEST_F(BannerTest, SlowMotionDoesNotSlowThemAndPauseFreezesThem)
{
    Ref<GameFlowController> flow = Make();
    flow->QueueUnlock(2);
    Frame(flow, 0.0f);
    // Time scale 0.5 and a frame of 0.0625 s: the unscaled frame is 0.125 s.
    Game::GameSessionState::ComputeFrameTimes(0.5f, 0.5f, 0.0625f, 0.333f, flow->GetSpeedFactor(), false);
    flow->UpdateUnlockBanner();
    EXPECT_FLOAT_EQ(flow->m_fUnlockBannerTime, 0.125f);
    // The tick skips the banners while paused.
    flow->SetPaused(true);
    Z::Time::set_timeScale(1.0f);
    flow->TickFrame(0.1f);
    EXPECT_FLOAT_EQ(flow->m_fUnlockBannerTime, 0.125f);
    flow->SetPaused(false);
}

TEST_F(FlowTest, TheIntroModesOverlaySetsAreTheFlowVariantsAndOneEachBeside)
{
    Ref<GameFlowController> flow = Make();
    Ref<Game::FlowTunables> f = Game::Services::m_hTunables->m_hFlowTunables;
    Ref<Game::OverlayFxSet> variants;
    ASSERT_TRUE(flow->m_hOverlayFx->TryGetValue(0, &variants));
    ASSERT_EQ(variants->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(variants->GetDuration(i), 1.0f + float(i));
        EXPECT_FLOAT_EQ(variants->GetSize(i), 100.0f * float(i));
        // The camera curve is a copy: its own object with the same keys.
        Ref<Z::AnimationCurve> camera = variants->GetCameraCurve(i);
        EXPECT_NE(camera.Get(), f->m_hEntries->get_Item(i)->m_hCameraCurve.Get());
        EXPECT_FLOAT_EQ(camera->Evaluate(0.5f), (float(i) + 2.0f) * 0.5f);
        EXPECT_EQ(variants->GetColourRamp(i) != nullptr, i == 1) << i;
    }
    const float durations[3] = {11.0f, 12.0f, 13.0f};
    for (int32_t key = 1; key <= 3; ++key)
    {
        Ref<Game::OverlayFxSet> set;
        ASSERT_TRUE(flow->m_hOverlayFx->TryGetValue(key, &set));
        EXPECT_EQ(set->GetCount(), 1);
        EXPECT_FLOAT_EQ(set->GetDuration(0), durations[key - 1]);
        ASSERT_NE(set->GetCameraCurve(0), nullptr) << "a missing curve copies as one without keys";
        EXPECT_EQ(set->GetCameraCurve(0)->get_length(), key == 2 ? 2 : 0);
    }
}

TEST_F(FlowTest, FlowRecordsStartAtTheirDefaults)
{
    // An empty set: every getter and setter is outside its array.
    Ref<Game::OverlayFxSet> empty = rt::New<Game::OverlayFxSet>(0);
    const std::function<void()> calls[] = {
        [&] { empty->GetDuration(0); },   [&] { empty->GetCurveA(0); },   [&] { empty->GetCurveB(0); },     [&] { empty->GetCameraCurve(0); },
        [&] { empty->GetTexture(0); },    [&] { empty->GetSize(0); },     [&] { empty->GetSizeCurve(0); },  [&] { empty->GetColourRamp(0); },
        [&] { empty->SetDuration(0, 1.0f); }, [&] { empty->SetSize(-1, 1.0f); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(gametest::Thrown(call), "IndexOutOfRangeException");
    Ref<Game::OverlayFxSet> one = rt::New<Game::OverlayFxSet>();
    EXPECT_EQ(one->GetCount(), 1);
    EXPECT_EQ(one->GetCurveA(0), nullptr);
    EXPECT_EQ(gametest::Thrown([&] { one->GetSize(1); }), "IndexOutOfRangeException");

    Ref<Game::TransitionProfile> profile = rt::New<Game::TransitionProfile>();
    EXPECT_EQ(profile->m_eEnd, Z::Vector2(0.0f, 0.0f));
    Ref<Game::RunResult> result = rt::New<Game::RunResult>();
    EXPECT_EQ(result->m_iScore + result->m_iSeconds + result->m_iFlags, 0);
    Ref<Game::FlowTargetRecord> target = rt::New<Game::FlowTargetRecord>();
    EXPECT_EQ(target->m_iSlot, -1);
    Ref<Game::FlowAnchorRecord> anchor = rt::New<Game::FlowAnchorRecord>();
    EXPECT_EQ(anchor->m_iSlot, -1);
    EXPECT_EQ(anchor->m_iCount, 0);
    EXPECT_EQ(anchor->m_hTarget, nullptr);
}

TEST_F(FlowTest, MarkersFireInOrderWhenTheirDelayRunsOutAndNotOnceTheLevelEnded)
{
    flowtest::g_sent.clear();
    Ref<flowtest::MarkedSession> flow = Make<flowtest::MarkedSession>(false);
    Game::GameFlowController::CreateMarkerPool();
    int32_t before = 0, total = 0;
    Game::ObjectPools::GetCounts<Game::ScreenMarker>(&before, &total);
    Ref<Z::GameObject> gone = rt::New<Z::GameObject>(Str("Gone"));
    Ref<Z::GameObject> kept = rt::New<Z::GameObject>(Str("Kept"));
    flow->AddMarker(8, 3, 0.5f, Z::Vector3(10.0f, 20.0f, 0.0f), nullptr);
    flow->AddMarker(8, 4, 0.25f, Z::Vector3(30.0f, 40.0f, 0.0f), gone->get_transform());
    // Without a level camera a followed object fires at the stored place.
    flow->AddMarker(8, 5, 0.25f, Z::Vector3(50.0f, 60.0f, 0.0f), kept->get_transform());
    Z::Object::DestroyImmediate(gone.Get(), false);
    flow->UpdateMarkers(0.125f);
    EXPECT_TRUE(flowtest::g_sent.empty());
    flow->UpdateMarkers(0.125f);
    ASSERT_EQ(flowtest::g_sent.size(), 2u);
    EXPECT_EQ(flowtest::g_sent[0], (std::array<float, 4>{8.0f, 4.0f, 30.0f, 40.0f})) << "a destroyed target falls back to the stored place";
    EXPECT_EQ(flowtest::g_sent[1], (std::array<float, 4>{8.0f, 5.0f, 50.0f, 60.0f}));
    ASSERT_EQ(flow->m_hPromptMarkers->get_Count(), 1);
    EXPECT_EQ(flow->m_hPromptMarkers->get_Item(0)->m_iId, 3);

    // Run out while the level has ended: removed without a popup, and the
    // pool hands the marker out again.
    flow->m_bLevelEnded = true;
    flow->UpdateMarkers(0.5f);
    EXPECT_EQ(flowtest::g_sent.size(), 2u);
    EXPECT_EQ(flow->m_hPromptMarkers->get_Count(), 0);
    int32_t spare = 0;
    Game::ObjectPools::GetCounts<Game::ScreenMarker>(&spare, &total);
    EXPECT_EQ(spare, before) << "all three are back";
    flow->AddMarker(8, 6, 1.0f, Z::Vector3(0.0f, 0.0f, 0.0f), nullptr);
    int32_t after = 0;
    Game::ObjectPools::GetCounts<Game::ScreenMarker>(&after, &total);
    EXPECT_EQ(after, spare - 1);
    EXPECT_EQ(flow->m_hPromptMarkers->get_Item(0)->m_hTarget, nullptr) << "a returned marker follows nothing";
}

TEST_F(FlowTest, TheSetUpRegistersTheMarkerPoolOfThirtyTwoAndTheAfterImagePools)
{
    Make();
    int32_t free = 0, total = 0;
    Game::ObjectPools::GetCounts<Game::ScreenMarker>(&free, &total);
    EXPECT_GE(total, GameFlowController::kMarkerPoolCount);
    EXPECT_NE(GameFlowController::s_fnMarkerFactory, nullptr);
    // And the characters' after-images with their parts, eight of each up
    // front (a pool first made on use would hold 32).
    Game::ObjectPools::GetCounts<Game::AfterImage>(&free, &total);
    EXPECT_EQ(total, Game::CharacterFx::kPoolSize);
    EXPECT_EQ(free, Game::CharacterFx::kPoolSize);
    Game::ObjectPools::GetCounts<Game::AfterImagePart>(&free, &total);
    EXPECT_EQ(total, Game::CharacterFx::kPoolSize);
    // The level actors' attached effects, 128 of them, registered once: a
    // second set-up keeps the first pool.
    Game::ObjectPools::GetCounts<Game::AttachedEffect>(&free, &total);
    EXPECT_EQ(total, Game::LevelActorPool::kCount);
    EXPECT_EQ(free, Game::LevelActorPool::kCount);
    Ref<Game::AttachedEffect> taken = Game::ObjectPools::Get<Game::AttachedEffect>();
    Make();
    Game::ObjectPools::GetCounts<Game::AttachedEffect>(&free, &total);
    EXPECT_EQ(total, Game::LevelActorPool::kCount);
    EXPECT_EQ(free, Game::LevelActorPool::kCount - 1);
    Game::ObjectPools::Release(taken);
}
}  // namespace
}  // namespace scenefixture

namespace flowtest
{
// A session whose input, prompt step, sounds and shader noise the test
// drives and counts.
struct TickFlow : Game::GameFlowController
{
    int32_t prompts = 0, pauses = 0, sounds = 0;
    int32_t noise[4] = {0, 0, 0, 0};
    float aim = 0.0f;
    ZeruzEngine::Vector2 aimDirection;
    bool pauseAction = false, windowOpen = false;
    // A camera pivot of the test's own, when it sets one.
    rt::Ref<ZeruzEngine::Transform> pivot;
    rt::Ref<ZeruzEngine::Transform> GetCameraPivot() override { return pivot != nullptr ? pivot : Game::GameFlowController::GetCameraPivot(); }
    // The pose of a watched transform when the button prompt steps.
    rt::Ref<ZeruzEngine::Transform> watched;
    ZeruzEngine::Quaternion seenAtPrompt;
    void UpdatePrompt(float) override
    {
        ++prompts;
        if (watched != nullptr)
            seenAtPrompt = watched->get_localRotation();
    }
    void RequestPause(bool pause, bool button) override
    {
        ++pauses;
        GameFlowController::RequestPause(pause, button);
    }
    int32_t lastSound = 0, lastEvent = -1, lastEventId = -2;
    void PlayFlowSound(int32_t id) override { ++sounds, lastSound = id; }
    void SendScoreEvent(int32_t kind, int32_t id) override
    {
        lastEvent = kind, lastEventId = id;
        GameFlowController::SendScoreEvent(kind, id);
    }
    void SetNoiseValue(int32_t index, ZeruzEngine::Vector4) override { ++noise[index]; }
    // With aimFromInput the aim is the input service's, as in the game.
    bool aimFromInput = false;
    float GetAimAmount() override { return aimFromInput ? GameFlowController::GetAimAmount() : aim; }
    ZeruzEngine::Vector2 GetAimDirection() override { return aimFromInput ? GameFlowController::GetAimDirection() : aimDirection; }
    bool IsPauseActionPressed() override { return pauseAction; }
    bool IsWindowOpen(bool) override { return windowOpen; }
    // The screen effects started by index: how many and the last (plain
    // fields: the managed object runs no destructor).
    int32_t effects = 0, lastEffect = -1;
    Game::ScreenEffectHandle StartScreenEffectAt(int32_t index, rt::Ref<System::Object> userData) override
    {
        ++effects, lastEffect = index;
        return GameFlowController::StartScreenEffectAt(index, userData);
    }
    // The screen effects started by name: how many and the last.
    int32_t namedEffects = 0;
    rt::Ref<System::String> lastNamedEffect;
    Game::ScreenEffectHandle StartNamedScreenEffect(rt::Ref<System::String> name) override
    {
        ++namedEffects, lastNamedEffect = name;
        return GameFlowController::StartNamedScreenEffect(name);
    }
    // Whether a run after a crash may start at the checkpoint after the
    // last one passed.
    bool nextCheckpoint = false;
    bool AllowsNextCheckpointStart() override { return nextCheckpoint; }
    // Player 0's place on the screen, relative to its centre, when given.
    bool placed = false;
    ZeruzEngine::Vector3 viewport;
    ZeruzEngine::Vector3 GetPlayerViewportPosition() override { return placed ? viewport : GameFlowController::GetPlayerViewportPosition(); }
    ZERUZ_CLASS(TickFlow, Game::GameFlowController, "Game.dll", "Game", "TickFlow") {}
};
}  // namespace flowtest

ZERUZ_REGISTER(flowtest::TickFlow)

namespace flowtest
{
// A front end whose pause screen the test opens.
struct PausingFrontEnd : Game::FrontEndController
{
    bool pauseScreen = false;
    bool HasPendingRequest() override { return pauseScreen; }
    ZERUZ_CLASS(PausingFrontEnd, Game::FrontEndController, "Game.dll", "Game", "PausingFrontEnd") {}
};
}  // namespace flowtest

ZERUZ_REGISTER(flowtest::PausingFrontEnd)

namespace flowtest
{
// A level whose screen-layout hook counts its calls (a plain field: the
// managed object runs no destructor).
struct LayoutCountingLevel : Game::LevelActor
{
    int32_t layouts;
    void OnScreenLayout() override { ++layouts; }
    ZERUZ_CLASS(LayoutCountingLevel, Game::LevelActor, "Game.dll", "GameTests", "LayoutCountingLevel") {}
};
}  // namespace flowtest

ZERUZ_REGISTER(flowtest::LayoutCountingLevel)

namespace flowtest
{
// A character and a level component that note their frame steps (plain
// fields: the managed objects run no destructor).
struct FrameNotingCharacter : Game::Character
{
    int32_t ticks;
    float dt;
    void Tick(float d, float) override { ++ticks, dt = d; }
    ZERUZ_CLASS(FrameNotingCharacter, Game::Character, "Game.dll", "GameTests", "FrameNotingCharacter") {}
};
struct FrameNotingLevel : Game::LevelActor
{
    int32_t flowTicks, presentationTicks;
    float dt;
    void OnFlowTick(float d, float) override { ++flowTicks, dt = d; }
    void OnPresentationTick(float, float) override { ++presentationTicks; }
    ZERUZ_CLASS(FrameNotingLevel, Game::LevelActor, "Game.dll", "GameTests", "FrameNotingLevel") {}
};
}  // namespace flowtest

ZERUZ_REGISTER(flowtest::FrameNotingCharacter)
ZERUZ_REGISTER(flowtest::FrameNotingLevel)

namespace scenefixture
{
namespace
{
// A screen change moves the banners to their distance from the new
// screen's edges, their parts scaled by the new UI scale, and has every
// loaded section's runner (or a single scene's) lay itself out again,
// down to its level component.
TEST_F(FlowTest, AScreenChangeMovesTheBannersAndLaysOutEveryLoadedSectionsRunner)
{
    Screen(1920, 1080);
    Ref<GameFlowController> flow = Make();
    const float offset = Game::Services::GetTunables()->GetBannerTunables()->m_fBannerOffset;
    ASSERT_FLOAT_EQ(flow->m_hUnlockBanner->m_hTransform->get_localPosition().y, offset - 540.0f);
    // The parts' authored poses, as the first layout (UI scale 1) left them.
    Z::Vector3 partScales[2][4], partPositions[2][4];
    for (int32_t b = 0; b < 2; ++b)
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Game::SceneNode> part = (*(b == 0 ? flow->m_hUnlockBannerParts : flow->m_hMessageBannerParts))[k];
            partScales[b][k] = part->m_hTransform->get_localScale();
            partPositions[b][k] = part->m_hTransform->get_localPosition();
            ASSERT_FLOAT_EQ(partScales[b][k].x, part->m_localScale.x);
        }
    // 4:3: view 2048 x 1152, UI scale 1152 / 1080.
    Screen(2048, 1536);
    flow->LayoutScreen();
    const float s = 1152.0f / 1080.0f;
    const float ys[2] = {offset * s - 768.0f, 768.0f - offset * s};
    for (int32_t b = 0; b < 2; ++b)
    {
        Ref<Game::SceneNode> root = b == 0 ? flow->m_hUnlockBanner : flow->m_hMessageBanner;
        EXPECT_FLOAT_EQ(root->m_hTransform->get_localPosition().y, ys[b]) << b;
        EXPECT_FLOAT_EQ(root->m_localPosition.y, ys[b]) << b;
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Game::SceneNode> part = (*(b == 0 ? flow->m_hUnlockBannerParts : flow->m_hMessageBannerParts))[k];
            const Z::Vector3 scale = part->m_hTransform->get_localScale(), position = part->m_hTransform->get_localPosition();
            EXPECT_FLOAT_EQ(scale.x, partScales[b][k].x * s) << b << " " << k;
            EXPECT_FLOAT_EQ(scale.y, k == 0 || k == 3 ? partScales[b][k].y * s : partScales[b][k].y) << b << " " << k;
            EXPECT_FLOAT_EQ(position.x, partPositions[b][k].x * s) << b << " " << k;
            EXPECT_FLOAT_EQ(position.y, partPositions[b][k].y * s) << b << " " << k;
        }
    }

    // A sectioned level: both sections' runners, and a scene not loaded yet
    // is passed over.
    Ref<Game::LevelRunner> runners[2];
    Ref<flowtest::LayoutCountingLevel> levels[2];
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Game::LevelSectionEntry> section = rt::New<Game::LevelSectionEntry>();
        section->m_iSceneIndex = i;
        flow->m_hSections->Add(section);
        Ref<Game::LoadedSceneEntry> scene = rt::New<Game::LoadedSceneEntry>();
        flow->m_hLoadedScenes->Add(scene);
        if (i == 2)
            continue;
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Section"));
        runners[i] = scene->m_hRunner = go->AddComponent<Game::LevelRunner>();
        levels[i] = go->AddComponent<flowtest::LayoutCountingLevel>();
        levels[i]->layouts = 0;
        runners[i]->m_hLevelComponent = levels[i];
    }
    flow->m_iSectionIndex = 0;
    flow->m_hRunner = runners[0];
    ASSERT_TRUE(flow->IsLevelLoaded());
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
    EXPECT_EQ(levels[0]->layouts, 1);
    EXPECT_EQ(levels[1]->layouts, 1) << "the section not playing yet";
    // A single scene's runner.
    flow->m_hSections->Clear();
    flow->m_iSectionIndex = -1;
    flow->m_hRunner = runners[1];
    ASSERT_FALSE(flow->IsLevelLoaded());
    ASSERT_EQ(gametest::Thrown([&] { flow->LayoutScreen(); }, &message), "") << message;
    EXPECT_EQ(levels[0]->layouts, 1);
    EXPECT_EQ(levels[1]->layouts, 2);
}

// A screen change is laid out by the flow's next presentation step even
// when another user of the screen metrics (the front end's build, a HUD,
// the boot) measured it first; a step without a change lays out nothing.
TEST_F(FlowTest, AScreenChangeMeasuredFirstElsewhereIsStillLaidOut)
{
    void* previous = gametest::InstallFixedScreen();
    gametest::ResizeFixedScreen(1920, 1080);
    Game::Services::GetScreenMetrics()->Refresh();
    Ref<GameFlowController> flow = Make();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Level"));
    flow->m_hRunner = go->AddComponent<Game::LevelRunner>();
    Ref<flowtest::LayoutCountingLevel> level = go->AddComponent<flowtest::LayoutCountingLevel>();
    level->layouts = 0;
    flow->m_hRunner->m_hLevelComponent = level;
    flow->TickPresentation(0.01f);
    EXPECT_EQ(level->layouts, 0) << "nothing changed since the set-up's layout";
    gametest::ResizeFixedScreen(2048, 1536);
    EXPECT_TRUE(Game::Services::GetScreenMetrics()->Refresh()) << "the other user measures the change";
    flow->TickPresentation(0.01f);
    EXPECT_EQ(level->layouts, 1);
    const float offset = Game::Services::GetTunables()->GetBannerTunables()->m_fBannerOffset;
    EXPECT_FLOAT_EQ(flow->m_hUnlockBanner->m_hTransform->get_localPosition().y, offset * 1152.0f / 1080.0f - 768.0f) << "laid out for 4:3";
    flow->TickPresentation(0.01f);
    EXPECT_EQ(level->layouts, 1) << "once";
    gametest::RestoreScreen(previous);
}

class TickTest : public FlowTest
{
protected:
    // A set-up flow running a level of 10 s from frame 0.
    Ref<flowtest::TickFlow> MakeRunning()
    {
        Ref<flowtest::TickFlow> flow = Make<flowtest::TickFlow>();
        m_Level = rt::New<Z::GameObject>(Str("Level"));
        flow->m_hRunner = m_Level->AddComponent<Game::LevelRunner>();
        flow->m_hRunner->m_fTimelineLength = 10.0f;
        flow->m_hRunner->m_bPlaying = true;
        flow->m_hTickTunables = rt::New<Game::FlowTickTunables>();
        return flow;
    }
    // Sections of 600 frames one after another, each in its own scene with
    // its own runner, the flow in the first.
    static std::vector<Ref<Game::LevelRunner>> AddSections(Ref<flowtest::TickFlow> flow, int32_t count)
    {
        std::vector<Ref<Game::LevelRunner>> runners;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Game::LevelSectionEntry> section = rt::New<Game::LevelSectionEntry>();
            section->m_iSceneIndex = i, section->m_iStartFrame = 600 * i, section->m_iEndFrame = 600 * (i + 1);
            flow->m_hSections->Add(section);
            Ref<Game::LoadedSceneEntry> scene = rt::New<Game::LoadedSceneEntry>();
            scene->m_hRunner = rt::New<Z::GameObject>(Str("Section"))->AddComponent<Game::LevelRunner>();
            flow->m_hLoadedScenes->Add(scene);
            runners.push_back(scene->m_hRunner);
        }
        flow->m_iSectionIndex = 0;
        flow->m_hRunner = runners[0];
        return runners;
    }
    // The flow's playing runner (a first section's when sectioned), past a
    // checkpoint at 5 s that it reached and passed.
    static Ref<Game::LevelRunner> PlayingPastACheckpoint(Ref<flowtest::TickFlow> flow, bool sectioned, Ref<Game::CheckpointMarker>& marker)
    {
        Ref<Game::LevelRunner> runner = flow->m_hRunner;
        if (sectioned)
        {
            runner = AddSections(flow, 2)[0];
            runner->m_bPlaying = true;
        }
        marker = rt::New<Game::CheckpointMarker>();
        marker->time = marker->restartTime = 5.0f, marker->reached = marker->passed = true;
        runner->m_hCheckpoints = rt::New<Game::List<Ref<Game::CheckpointMarker>>>();
        runner->m_hCheckpoints->Add(marker);
        return runner;
    }
    // Every transition of the tunables the given length.
    static void SetEveryTransitionsLength(float seconds)
    {
        Ref<Game::TransitionTunables> t = Game::Services::GetTunables()->m_hTransitionTunables;
        for (int32_t k = 0; k < t->m_hDefinitions->get_Length(); ++k)
            (*t->m_hDefinitions)[k]->m_fDuration = seconds;
    }
    static float Fade(Ref<GameFlowController> flow)
    {
        return flow->GetOverlayMaterial()->GetFloat(Z::Shader::PropertyToID(Str(GameFlowController::kFadeProperty)));
    }
    static Ref<Game::GameAudioManager> Audio() { return Game::Services::GetAudio(); }
    void TearDown() override
    {
        m_Level = nullptr;
        FlowTest::TearDown();
    }
    Ref<Z::GameObject> m_Level;
};

TEST_F(TickTest, IntroModeZeroSkipsThePromptStep)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_iIntroMode = 0;
    flow->m_fIntroDuration = 1.0f;
    flow->TickPresentation(0.01f);
    EXPECT_EQ(flow->prompts, 0);
    flow->m_iIntroMode = -1;
    flow->TickPresentation(0.01f);
    EXPECT_EQ(flow->prompts, 1);
    // Without a runner the tick stops before the prompts.
    flow->m_hRunner = nullptr;
    flow->TickPresentation(0.01f);
    EXPECT_EQ(flow->prompts, 1);
}

TEST_F(TickTest, TheLevelFadesStartAtLengthMinusFAndEndBeforeF)
{
    struct Case
    {
        bool fadeOut;
        float f, time, busy, fade;
        const char* what;
    } cases[] = {
        {true, 1.0f, 9.0f, true, 0.0f, "fade-out at exactly length - f applies"},
        {true, 1.0f, 8.99f, false, 0.0f, "before length - f nothing"},
        {true, 1.0f, 9.45f, true, 0.5f, "halfway through f - 0.1"},
        // f - 0.1 is negative: the divisor is epsilon, so any time past
        // the start is a full fade.
        {true, 0.05f, 9.96f, true, 1.0f, "a 0.05 s fade-out divides by epsilon"},
        {false, 1.0f, 1.0f, false, 0.0f, "fade-in at exactly f does not apply"},
        {false, 1.0f, 0.25f, true, 0.75f, "a quarter into the fade-in"},
    };
    for (const Case& c : cases)
    {
        Ref<flowtest::TickFlow> flow = MakeRunning();
        flow->m_bFadeOut = c.fadeOut, flow->m_fFadeOutTime = c.fadeOut ? c.f : 0.0f;
        flow->m_bFadeIn = !c.fadeOut, flow->m_fFadeInTime = c.fadeOut ? 0.0f : c.f;
        flow->m_hRunner->m_fLevelTime = c.time;
        flow->TickPresentation(0.0f);
        EXPECT_EQ(flow->m_bOverlayBusy, c.busy) << c.what;
        EXPECT_NEAR(Fade(flow), c.fade, 1e-4f) << c.what;
    }
}

// The aim tint stays off the game view while the flow's fade-in at the
// level's start colours the overlay, as the game's input session answers it
// from the flow, and comes on once the fade is over and the overlay neutral
// again.
TEST_F(TickTest, TheAimTintWaitsWhileTheFlowsFadeInColoursTheOverlay)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Game::InputSession::Set(nullptr);
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    Ref<Game::CurveRGBA> tint = rt::New<Game::CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(1);
    (*colours)[0] = Z::Color(1.0f, 0.0f, 0.0f, 0.4f);
    tint->SetFromColors(colours, 1.0f);
    input->m_hTintCurveEngaged = tint;
    input->m_fAimTimeLeft = 1.0f, input->m_bAimEngaged = true, input->m_bAimOver = false, input->m_fAimCharge = 0.5f;
    flow->m_bFadeIn = true, flow->m_fFadeInTime = 1.0f;
    flow->m_hRunner->m_fLevelTime = 0.25f;
    flow->TickPresentation(0.0f);
    ASSERT_TRUE(flow->m_bOverlayBusy);
    EXPECT_NEAR(Fade(flow), 0.75f, 1e-4f);
    EXPECT_TRUE(Game::InputSession::Get()->IsOverlayBusy());
    input->LateUpdate();
    EXPECT_FALSE(input->m_bScreenTinted) << "the fade holds the overlay";
    // At the fade's length the flow lets the overlay go.
    flow->m_hRunner->m_fLevelTime = 1.0f;
    flow->TickPresentation(0.0f);
    EXPECT_FALSE(flow->m_bOverlayBusy);
    EXPECT_FALSE(Game::InputSession::Get()->IsOverlayBusy());
    input->LateUpdate();
    EXPECT_TRUE(input->m_bScreenTinted);
    Game::Services::m_hInput = nullptr;
    Game::InputSession::Set(nullptr);
}

TEST_F(TickTest, TheIntroVolumeFallsLinearlyFromTimePoint96To98)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_iIntroMode = 1;
    flow->m_fIntroDuration = 2.0f;
    const float cases[][2] = {{0.5f, 1.0f}, {0.96f, 1.0f}, {0.97f, 0.5f}, {0.975f, 0.25f}, {0.98f, 0.0f}, {1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        flow->m_fIntroTime = c[0] * 2.0f;
        flow->TickPresentation(0.0f);
        EXPECT_NEAR(Audio()->GetGroupScale0(), c[1], 1e-3f) << "t " << c[0];
    }
}

// The front end's part of a running level: the flow plays a song page's
// level cues on entering and leaving it, hands the front end the level's
// times for its intro (not while a crash is on its way), and a retry
// brings the intro back faded in after the front end's level reset.
TEST_F(TickTest, TheFlowPlaysThePagesCuesAndDrivesTheFrontEndsLevelMusic)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::FrontEndController> fe = FrontEnd();
    flow->AttachFrontEnd(fe);
    Ref<Z::GameObject> go = fe->get_gameObject();
    Ref<Z::AudioClip> cueA = Z::Resources::Load<Z::AudioClip>(Str("Sounds/LevelCueA")), cueB = Z::Resources::Load<Z::AudioClip>(Str("Sounds/LevelCueB"));
    Ref<Z::AudioClip> intro = Z::Resources::Load<Z::AudioClip>(Str("Sounds/LevelIntro"));
    ASSERT_TRUE(cueA != nullptr && cueB != nullptr && intro != nullptr);
    Ref<Game::MenuPage> song = rt::New<Game::MenuPage>();
    song->m_hSettings = go->AddComponent<Game::MenuSongSettings>();
    song->m_hSettings->m_hCueClipA = cueA;
    song->m_hSettings->m_hCueClipB = cueB;
    fe->m_hPages->Add(rt::New<Game::MenuPage>());
    fe->m_hPages->Add(song);
    Ref<Z::AudioSource> sourceA = fe->m_hPageCueSourceA = go->AddComponent<Z::AudioSource>();
    Ref<Z::AudioSource> sourceB = fe->m_hPageCueSourceB = go->AddComponent<Z::AudioSource>();
    Ref<Z::AudioSource> music = fe->m_hMusicSource = go->AddComponent<Z::AudioSource>();

    // Unbuilt, or on the title page, the front end selects nothing and the
    // cue sources stay silent.
    fe->m_CurrentPage = 1;
    EXPECT_FALSE(flow->UsesFrontEndSelection());
    fe->m_Built = true, fe->m_CurrentPage = 0;
    EXPECT_FALSE(flow->UsesFrontEndSelection());
    flow->SetState(Game::kFlowEnterLevel);
    EXPECT_TRUE(sourceA->get_clip() == nullptr);
    fe->m_CurrentPage = 1;
    ASSERT_TRUE(flow->UsesFrontEndSelection());
    flow->SetState(Game::kFlowEnterLevel);
    EXPECT_TRUE(sourceA->get_clip() == cueA);
    EXPECT_TRUE(sourceB->get_clip() == nullptr);
    // Leaving waits while the opening's prolog waits for a level.
    fe->m_OpeningPending = fe->m_PrologMusic = true;
    flow->SetState(Game::kFlowLeaveLevel);
    EXPECT_TRUE(sourceB->get_clip() == nullptr);
    fe->m_OpeningPending = fe->m_PrologMusic = false;
    flow->SetState(Game::kFlowLeaveLevel);
    EXPECT_TRUE(sourceB->get_clip() == cueB);
    // A song without cues stops the one playing and leaves it empty.
    song->m_hSettings->m_hCueClipA = nullptr;
    flow->SetState(Game::kFlowEnterLevel);
    EXPECT_TRUE(sourceA->get_clip() == nullptr);

    // The intro (8 s at 0.8) under the level's first part: 0.6 at 2 s.
    flow->m_iState = Game::kFlowIdle;
    fe->m_hPreviewClip = intro;
    fe->m_fPreviewLength = 8.0f, fe->m_fPreviewVolume = 0.8f;
    music->set_clip(intro);
    music->Play();
    fe->m_PreviewActive = true;
    flow->m_hRunner->m_fLevelTime = 2.0f;
    flow->TickPresentation(0.0f);
    EXPECT_NEAR(music->get_volume(), 0.6f, 1e-4f);
    // A crash on its way holds the music where it is.
    flow->m_bCrashPending = true;
    flow->m_hRunner->m_fLevelTime = 4.0f;
    flow->TickPresentation(0.0f);
    EXPECT_NEAR(music->get_volume(), 0.6f, 1e-4f);
    flow->m_bCrashPending = false;
    flow->TickPresentation(0.0f);
    EXPECT_NEAR(music->get_volume(), 0.4f, 1e-4f);
    flow->m_hRunner->m_fLevelTime = 8.02f;
    flow->TickPresentation(0.0f);
    EXPECT_FALSE(fe->m_PreviewActive);

    // A retry: the front end's level reset wakes its companion, and the
    // intro starts again from silence, to fade in.
    Ref<Z::AudioSource> companion = go->AddComponent<Z::AudioSource>();
    companion->set_enabled(false);
    fe->m_hCompanion = companion;
    flow->ExitToRetry();
    EXPECT_TRUE(companion->get_enabled());
    EXPECT_TRUE(fe->m_PreviewActive);
    EXPECT_TRUE(fe->m_PreviewFadeIn);
    EXPECT_TRUE(music->get_clip() == intro);
    EXPECT_EQ(music->get_volume(), 0.0f);
    for (Ref<Z::AudioSource> s : {sourceA, sourceB, music})
        s->Stop();
}

// Entering a level with a backdrop from the front end, the flow's frame
// pulses it on the state's clock, restarting every 1.7910448 s, and fades
// it by the curve given with it; with the state's time past its record's
// duration the backdrop and the front end's backdrop screen go out.
TEST_F(TickTest, EnteringALevelPulsesTheFrontEndsBackdropOnTheStatesClockUntilItsTimeIsUp)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::FrontEndController> fe = FrontEnd();
    flow->AttachFrontEnd(fe);
    Ref<Z::GameObject> screen = rt::New<Z::GameObject>(Str("BackdropScreen"));
    fe->m_hScreens->Add(Game::FrontEndController::kBackdropScreen, screen);
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("StateBackdrop"));
    go->AddComponent<Z::MeshFilter>();
    go->AddComponent<Z::MeshRenderer>()->set_sharedMaterial(Z::Object::Instantiate<Z::Material>(flow->GetOverlayMaterial().Get()));
    Ref<Game::LayeredBackdrop> backdrop = go->AddComponent<Game::LayeredBackdrop>();
    // Its scale follows the pulse: 1 at the period's start, 2 at its end.
    backdrop->m_hScaleCurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    backdrop->Init();
    go->SetActive(false);
    screen->SetActive(false);

    flow->SetState(Game::kFlowEnterLevel);
    ASSERT_EQ(flow->GetState(), Game::kFlowEnterLevel);
    Ref<Game::TransitionProfile> record = rt::New<Game::TransitionProfile>();
    record->m_fDuration = 4.0f;
    flow->m_hTransition = record;
    flow->m_bFadeIn = false;
    flow->m_hFadeInSource = backdrop;
    flow->m_hFadeInTarget = Z::AnimationCurve::Linear(0.0f, 1.0f, 4.0f, 0.0f);
    flow->m_hFadeInColours = nullptr;
    const int32_t fade = Game::ShaderPropertyIds::Get(Game::MenuScreens::kFadeEntry);
    const float period = Game::FrontEndController::kBackdropPulsePeriod;
    float last = -1.0f;
    int32_t restarts = 0;
    for (int32_t frame = 1; frame <= 1000 && flow->m_fStateTime < 3.9f; ++frame)
    {
        flow->TickFrame(0.02f);
        ASSERT_EQ(flow->GetState(), Game::kFlowEnterLevel) << frame;
        const float t = flow->m_fStateTime;
        ASSERT_TRUE(go->get_activeSelf() && screen->get_activeSelf()) << t;
        const float pulse = go->get_transform()->get_localScale().x - 1.0f;
        EXPECT_NEAR(pulse, std::fmod(t, period) / period, 1e-3f) << t;
        EXPECT_NEAR(backdrop->GetMaterial()->GetFloat(fade), 1.0f - t / 4.0f, 1e-4f) << t;
        restarts += pulse < last ? 1 : 0;
        last = pulse;
    }
    // 4 s of the state hold two restarts, at 1.79 s and 3.58 s.
    EXPECT_EQ(restarts, 2);
    // They go out in the first frame whose state time passes 4 s (one
    // frame of 0.02 s after the last at or below it).
    float before = flow->m_fStateTime;
    for (int32_t frame = 0; frame < 100 && go->get_activeSelf(); ++frame)
    {
        before = flow->m_fStateTime;
        flow->TickFrame(0.02f);
    }
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_FALSE(screen->get_activeSelf());
    EXPECT_LE(before, 4.0f);
    EXPECT_GT(before + 0.02f + 1e-4f, 4.0f);
}

// The frame tick runs the input service's per-frame update once a frame:
// in play (the level's runner enabled) and on the menus (no runner, or a
// disabled one) alike, never while paused.  Its clock since the last
// action tells how often it ran, by the frame's unscaled step.
TEST_F(TickTest, TheFrameTickRunsTheInputsUpdateOnceAFrameUnlessPaused)
{
    struct Case
    {
        bool runner, enabled, paused;
        int32_t updates;
        const char* what;
    } cases[] = {
        {true, true, false, 1, "in play"},
        {true, false, false, 1, "a disabled runner: the menus' step only"},
        {false, false, false, 1, "no runner: the menus' step"},
        {true, true, true, 0, "paused"},
    };
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    Ref<Game::GameInput> input = Game::Services::GetInput();
    for (const Case& c : cases)
    {
        flow->m_hRunner = c.runner ? runner : nullptr;
        runner->set_enabled(c.enabled);
        flow->m_bPaused = c.paused;
        input->m_fLastActionAge = 0.0f;
        flow->TickFrame(0.02f);
        const float u = flow->GetUnscaledDeltaTime();
        ASSERT_GT(u, 0.0f) << c.what;
        EXPECT_NEAR(input->m_fLastActionAge, static_cast<float>(c.updates) * u, 1e-6f) << c.what;
    }
}

TEST_F(TickTest, AResumeStillReportsPausedUntilTheNextFrame)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Z::Time::set_timeScale(0.5f);
    flow->TogglePause();
    EXPECT_TRUE(flow->IsInGamePaused());
    EXPECT_EQ(flow->GetState(), Game::kFlowPauseIn);
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), GameFlowController::kPauseTimeScale);
    flow->TogglePause();
    EXPECT_FALSE(flow->m_bInputLocked);
    EXPECT_TRUE(flow->IsInGamePaused()) << "the frame of the resume";
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), 0.5f);
    EXPECT_EQ(flow->GetState(), Game::kFlowPauseOut);
    flow->TickFrame(0.0f);
    EXPECT_FALSE(flow->IsInGamePaused());
}

// The in-game pause and the ways out of a level ask the HUD's score counter
// to fade away; the resume and a rewind to the checkpoint ask it back.
TEST_F(TickTest, ThePauseAndTheExitsHideTheScoreCounterAndTheResumeAndTheRewindShowIt)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::ScoreCounter> counter = flow->m_hScoreSystem->GetCounter();
    ASSERT_NE(counter.Get(), nullptr);
    counter->m_showRequested = true;
    flow->TogglePause();
    EXPECT_FALSE(counter->m_showRequested) << "paused";
    flow->TogglePause();
    EXPECT_TRUE(counter->m_showRequested) << "resumed";
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->QuitToMenu(); }, &message), "") << message;
    EXPECT_FALSE(counter->m_showRequested) << "quit to the menus";
    flow->m_hRunner = m_Level->GetComponent<Game::LevelRunner>();
    ASSERT_EQ(gametest::Thrown([&] { flow->RestartAtCheckpoint(); }, &message), "") << message;
    EXPECT_TRUE(counter->m_showRequested) << "back at the checkpoint";
    flow->m_hRunner = m_Level->GetComponent<Game::LevelRunner>();
    ASSERT_EQ(gametest::Thrown([&] { flow->ExitLevel(); }, &message), "") << message;
    EXPECT_FALSE(counter->m_showRequested) << "left";
}

// Through play the pad rumbles with the reaction table's levels: the play
// tick steps the input's rumble (during play the input's prompt step does
// not).
TEST_F(TickTest, ThePlayTickSendsTheReactionsRumbleToThePad)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    gc::SetControllerSource(gc::ControllerSource::kAttached);
    ASSERT_TRUE(Game::InputKitManager::StartKit("action 11 Duck.Play\nbind 11 pad b\n"));
    inputkit::Kit* kit = inputkit::Kit::Instance();
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    input->WireKit(kit);
    auto pad = std::make_shared<gc::GCController>(gc::GCProfileKind::kExtended, "Pad", true, false);
    gc::AttachController(pad);
    // A press makes the pad the player's active controller.
    kit->Update(1.0f / 60.0f);
    pad->profile()->buttonB().SetValue(1.0f);
    kit->Update(1.0f / 60.0f);
    pad->profile()->buttonB().SetValue(0.0f);
    kit->Update(1.0f / 60.0f);
    pad->ClearHapticLog();
    Game::Services::GetSaveData()->SetValue(1, 1);
    Ref<Game::ReactionTable> reactions = Game::Services::GetReactions();
    for (int32_t i = 0; i < Game::ReactionTable::kGains; ++i)
        (*reactions->m_hGainA)[i] = (*reactions->m_hGainB)[i] = 1.0f;
    reactions->SetRumbleLevels(0.5f, 0.5f, 0.5f, 0.5f);
    flow->TickPlay(0.01f);
    // One command a motor: low 0.5, high 0.5 + 0.2 x 0.5 + 0.2 x 0.5.
    ASSERT_EQ(pad->hapticLog().size(), 2u);
    EXPECT_FLOAT_EQ(pad->hapticLog()[1].low, 0.5f);
    EXPECT_FLOAT_EQ(pad->hapticLog()[1].high, 0.7f);
    reactions->ClearRumble();
    Game::Services::m_hInput = nullptr;
    gc::DetachController(pad);
    inputkit::Kit::Stop();
    gc::SetControllerSource(gc::ControllerSource::kNone);
}

TEST_F(TickTest, TheOverlaySwaysWithTheAimOnlyInStateZero)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->aim = 1.0f, flow->aimDirection = Z::Vector2(10.0f, -4.0f);
    Ref<Z::Transform> root = flow->m_hOverlayRoot->m_hTransform, quad = flow->m_hOverlayQuad->m_hTransform;
    flow->TickPlay(0.01f);
    // SineEase(1) is 1: the root moves by the direction, the quad back.
    ExpectVector(root->get_localPosition(), Z::Vector3(10.0f, -4.0f, 600.0f), "root");
    ExpectVector(quad->get_localPosition(), Z::Vector3(-10.0f, 4.0f, 0.0f), "quad");
    // Another state leaves the sway where it is, neither moved nor reset.
    flow->m_iState = Game::kFlowSectionStartA;
    flow->aim = 0.0f;
    flow->TickPlay(0.01f);
    ExpectVector(root->get_localPosition(), Z::Vector3(10.0f, -4.0f, 600.0f), "root in state 3");
    flow->m_iState = Game::kFlowIdle;
    flow->TickPlay(0.01f);
    ExpectVector(root->get_localPosition(), Z::Vector3(0.0f, 0.0f, 600.0f), "root back at its base");
    ExpectVector(quad->get_localPosition(), Z::Vector3(0.0f, 0.0f, 0.0f), "quad back at its base");
}

// The sway follows the input service's aim: its engagement, where it
// looks, and the zoom of the action held meanwhile.
TEST_F(TickTest, TheOverlaySwaysWithTheInputServicesAim)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->aimFromInput = true;
    Ref<Z::Transform> root = flow->m_hOverlayRoot->m_hTransform, quad = flow->m_hOverlayQuad->m_hTransform;
    flow->TickPlay(0.01f);
    ExpectVector(root->get_localPosition(), Z::Vector3(0.0f, 0.0f, 600.0f), "no input service");
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    input->m_fAimBlend = 1.0f;
    input->m_vLookOffset = Z::Vector2(10.0f, -4.0f);
    flow->TickPlay(0.01f);
    ExpectVector(root->get_localPosition(), Z::Vector3(10.0f, -4.0f, 600.0f), "root");
    ExpectVector(quad->get_localPosition(), Z::Vector3(-10.0f, 4.0f, 0.0f), "quad");
    EXPECT_FLOAT_EQ(flow->GameFlowController::GetAimHoldTime(), input->m_fActionHoldTime);
    input->m_fAimBlend = 0.0f;
    flow->TickPlay(0.01f);
    ExpectVector(root->get_localPosition(), Z::Vector3(0.0f, 0.0f, 600.0f), "root back at its base");
    Game::Services::m_hInput = nullptr;
}

TEST_F(TickTest, ACrashScheduledWithDelayZeroFiresOnTheNextUnpausedTick)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->ScheduleCrash(false, 0.0f);
    flow->m_bInputLocked = true;
    flow->TickPlay(0.01f);
    EXPECT_TRUE(flow->IsCrashPending()) << "paused";
    flow->m_bInputLocked = false;
    flow->TickPlay(0.01f);
    EXPECT_FALSE(flow->IsCrashPending());
    EXPECT_TRUE(flow->m_bLevelEnded);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelEndA);
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), GameFlowController::kCrashTimeScale) << "a freeze, not a stop";
    EXPECT_EQ(flow->GetIntroMode(), 0);
}

// The engine made a frame's delta with the scale the frame began with: a
// crash's freeze written mid-frame leaves that frame a sixtieth long (not
// the delta over the new scale, cut at the longest frame), and the frozen
// frames after it are sixtieths too.
TEST_F(TickTest, ACrashsFreezeWrittenMidFrameKeepsTheFramesRealLength)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    TimeManager& clock = GetTimeManager();
    clock.SetCaptureFramerate(60);
    Z::Time::set_timeScale(1.0f);
    clock.Update();
    clock.Update();
    flow->OnCrash(false, 0);
    ASSERT_FLOAT_EQ(Z::Time::get_timeScale(), GameFlowController::kCrashTimeScale);
    flow->TickFrame(Z::Time::get_deltaTime());
    EXPECT_NEAR(Game::GameSessionState::GetUnscaledDeltaTime(), 1.0f / 60.0f, 1e-6f) << "the crash's frame";
    EXPECT_NEAR(Game::GameSessionState::GetDeltaTime(), 0.001f / 60.0f, 1e-8f) << "frozen at once";
    clock.Update();
    flow->TickFrame(Z::Time::get_deltaTime());
    EXPECT_NEAR(Game::GameSessionState::GetUnscaledDeltaTime(), 1.0f / 60.0f, 1e-5f) << "the frame after";
    // The other cases read the clock as a playing start leaves it.
    Z::Time::set_timeScale(1.0f);
    clock.ResetTime(true);
}

TEST_F(TickTest, AttachedEffectsFollowTheirTargetUntilItIsGoneThenTheirNodeGoes)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    // The edge bar's prefab: a node with a renderer and its material.
    Ref<Game::SceneNode> followed = m_Util->InstantiateNamedPrefab(Str(GameFlowController::kEdgeBarPrefab));
    Ref<Game::SceneNode> still = m_Util->InstantiateNamedPrefab(Str(GameFlowController::kEdgeBarPrefab));
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(Str("Target")), other = rt::New<Z::GameObject>(Str("Other"));
    target->get_transform()->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    Ref<Game::AttachedEffect> a = rt::New<Game::AttachedEffect>(), b = rt::New<Game::AttachedEffect>();
    a->Bind(followed);
    a->Follow(target->get_transform(), Z::Vector3(0.0f, 1.0f, 0.0f));
    a->Follow(other->get_transform(), Z::Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(a->m_hTarget.Get(), target->get_transform().Get()) << "a second follow while following changes nothing";
    a->SetColour(Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    const Z::Color tint = followed->m_hRenderer->get_material()->GetColor(Str(Game::AttachedEffect::kColourProperty));
    EXPECT_EQ(tint.g, 0.5f);
    b->Bind(still);
    still->m_hTransform->set_position(Z::Vector3(9.0f, 9.0f, 9.0f));
    flow->AddAttachedEffect(a);
    flow->AddAttachedEffect(b);

    flow->TickPlay(0.01f);
    ExpectVector(followed->m_hTransform->get_position(), Z::Vector3(1.0f, 3.0f, 3.0f), "on its target, offset");
    ExpectVector(still->m_hTransform->get_position(), Z::Vector3(9.0f, 9.0f, 9.0f), "a node that follows nothing stays");
    ASSERT_EQ(flow->m_hAttachedEffects->get_Count(), 2);

    // The target gone: the next tick removes and releases the first only.
    Z::Object::DestroyImmediate(target.Get(), false);
    flow->TickPlay(0.01f);
    ASSERT_EQ(flow->m_hAttachedEffects->get_Count(), 1);
    EXPECT_EQ(flow->m_hAttachedEffects->get_Item(0).Get(), b.Get());
    EXPECT_TRUE(a->IsFinished());
    EXPECT_EQ(a->m_hNode, nullptr);
    // Its node is destroyed at the frame's end; the other's node is gone
    // at once, and the tick after lets its effect go too.
    Z::Object::DestroyImmediate(still->m_hGameObject.Get(), false);
    flow->TickPlay(0.01f);
    EXPECT_EQ(flow->m_hAttachedEffects->get_Count(), 0);
    EXPECT_TRUE(b->IsFinished());
}

// The aim strike's flight as the judge launches it: the strike prefab's
// copy at the root, its two segments leaving 1/120 s apart along the
// straight path (no launch bend: the path starts along the forward it
// aims) at the progress curve's linear pace, the impact effect on the
// target when the lead has flown 0.25 s, the strike gone 0.4 s after its
// last segment left and the impact after the 0.2 s its prefab gives.
// There is no player, so no muzzle shows.
TEST_F(TickTest, AStrikeTheJudgeLaunchesFliesToTheStruckObjectAndAttachesItsImpactThere)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Game::LevelActorPool::SetUp();
    // The pivot at the origin looking along +z, as the strike leaves it
    // without a player.
    flow->pivot = rt::New<Z::GameObject>(Str("Pivot"))->get_transform();
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(Str("Target"));
    target->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
    Game::ActionJudgeHost host;
    host.LaunchChainStrike(target->get_transform());
    ASSERT_NE(flow->m_hSpawnedEffects, nullptr);
    ASSERT_EQ(flow->m_hSpawnedEffects->get_Count(), 1) << "no muzzle";
    Ref<Game::ChainStrike> strike = rt::Cast<Game::ChainStrike>(flow->m_hSpawnedEffects->get_Item(0));
    ASSERT_NE(strike, nullptr);
    ASSERT_NE(strike->m_hNode, nullptr);
    EXPECT_EQ(strike->m_hNode->m_hGameObject.Get(), strike->get_gameObject().Get());
    EXPECT_EQ(strike->m_hTarget.Get(), target->get_transform().Get());
    Ref<Z::Transform> lead = strike->m_hSegments->get_Item(0), last = strike->m_hSegments->get_Item(1);

    const float dt = 0.0625f;
    flow->TickPlay(dt);
    ExpectVector(lead->get_localPosition(), Z::Vector3(0.0f, 0.0f, 10.0f * dt / 0.25f), "the lead a quarter of the way");
    ExpectVector(lead->get_localScale(), Z::Vector3(2.0f, 2.0f, 2.0f), "the scale curve");
    const float lastAge = dt - 1.0f / 120.0f;
    ExpectVector(last->get_localPosition(), Z::Vector3(0.0f, 0.0f, 10.0f * lastAge / 0.25f), "the second, 1/120 s behind");
    flow->TickPlay(dt);
    flow->TickPlay(dt);
    EXPECT_FALSE(strike->IsImpactReported()) << "the lead has flown 0.1875 s";
    flow->TickPlay(dt);
    EXPECT_TRUE(strike->IsImpactReported()) << "the lead has flown 0.25 s";
    ExpectVector(lead->get_localPosition(), Z::Vector3(0.0f, 0.0f, 10.0f), "the lead at the target");
    ASSERT_EQ(flow->m_hSpawnedEffects->get_Count(), 2);
    Ref<Game::AttachedEffectBehaviour> impact = rt::Cast<Game::AttachedEffectBehaviour>(flow->m_hSpawnedEffects->get_Item(1));
    ASSERT_NE(impact, nullptr) << "the impact prefab's component";
    ASSERT_NE(impact->m_hNode, nullptr);
    EXPECT_EQ(impact->m_hNode->m_hGameObject.Get(), impact->get_gameObject().Get());
    EXPECT_NE(impact->m_hNode->m_hRenderer, nullptr) << "the impact prefab's copy";
    EXPECT_EQ(impact->m_hFollowed.Get(), target->get_transform().Get());
    EXPECT_EQ(impact->m_fDuration, 0.2f) << "the prefab's time";
    EXPECT_EQ(impact->m_fElapsed, dt) << "its first step in the frame of the impact";
    ExpectVector(impact->m_hNode->m_hTransform->get_position(), Z::Vector3(0.0f, 0.0f, 10.0f), "the impact on the target");
    EXPECT_EQ(flow->GetCameraShakeCount(), 1) << "the impact's shake";

    // The last segment left at 1/120 s: out 0.3667 s after six steps,
    // 0.4292 s after seven; the impact out 0.1875 s after the sixth, 0.25 s
    // after the seventh.
    flow->TickPlay(dt);
    flow->TickPlay(dt);
    EXPECT_EQ(flow->m_hSpawnedEffects->get_Count(), 2) << "the last segment out 0.3667 s, the impact 0.1875 s";
    flow->TickPlay(dt);
    EXPECT_EQ(flow->m_hSpawnedEffects->get_Count(), 0) << "the last segment out 0.4292 s, the impact past its 0.2 s";
    EXPECT_EQ(strike->m_hNode, nullptr) << "released, its node destroyed";
    EXPECT_EQ(strike->m_hRecords->Count(), 0) << "its records back to the pool";
    EXPECT_EQ(impact->m_hNode, nullptr);
    EXPECT_FALSE(impact->IsFinished()) << "released afresh";
    EXPECT_EQ(impact->m_fElapsed, 0.0f);
    EXPECT_EQ(impact->m_hFollowed, nullptr);
}

// The set-up drops the collider the overlay quad's prefab brings, stores
// the spot's place with its current one, and makes sixteen copies of each
// strike effect ready: a strike the judge launches and its impact are
// copies of theirs, back in their pools once released, and the next strike
// takes the same copy again.
TEST_F(TickTest, TheSetUpDropsTheQuadsColliderPlacesTheSpotAndReadiesSixteenOfEachStrikeEffect)
{
    // The collider is a physics component: its module's classes join the
    // scripting domain once.
    MonoManager& scripts = GetMonoManager();
    if (std::find(scripts.m_AssemblyNames.begin(), scripts.m_AssemblyNames.end(), core::string("ZeruzEngine.PhysicsModule.dll", kMemString)) ==
        scripts.m_AssemblyNames.end())
    {
        scripts.m_AssemblyNames.push_back(core::string("ZeruzEngine.PhysicsModule.dll", kMemString));
        scripts.m_AssemblyTypes.push_back(2);
        scripts.AwakeFromLoad(0);
    }
    Ref<Z::GameObject> quadPrefab = m_Util->LoadPrefab(Str(GameFlowController::kOverlayQuadPrefab));
    ASSERT_NE(quadPrefab, nullptr);
    quadPrefab->AddComponent<Z::BoxCollider>();
    ASSERT_NE(quadPrefab->GetComponent<Z::Collider>(), nullptr);
    Ref<flowtest::TickFlow> flow = MakeRunning();
    ASSERT_NE(flow->m_hOverlayQuad->m_hGameObject->GetComponent<Z::Collider>(), nullptr) << "destroyed at the frame's end";
    static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManager))
        ->Update(kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame | kWaitForNextFrame | kAfterLoadingCompleted | kEndOfFrame);
    EXPECT_EQ(flow->m_hOverlayQuad->m_hGameObject->GetComponent<Z::Collider>(), nullptr);
    EXPECT_NE(quadPrefab->GetComponent<Z::Collider>(), nullptr) << "the prefab keeps its own";
    ExpectVector(flow->m_hSpotNode->m_hTransformState->m_position, Z::Vector3(0.0f, 0.0f, 6.0f), "the spot's stored place");
    ExpectVector(flow->m_hSpotNode->m_localPosition, Z::Vector3(0.0f, 0.0f, 6.0f), "and its current one");

    const char* const names[3] = {GameFlowController::kStrikePrefab, GameFlowController::kStrikeMuzzlePrefab, GameFlowController::kStrikeImpactPrefab};
    Ref<Game::PrefabPool> pools[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        const int32_t index = Game::PrefabPool::IndexOf(Str(names[i]));
        ASSERT_GE(index, 0);
        pools[i] = Game::PrefabPool::GetPool(index);
        EXPECT_EQ(pools[i]->GetTotal(), 16);
        EXPECT_EQ(pools[i]->GetFreeCount(), 16);
    }
    flow->pivot = rt::New<Z::GameObject>(Str("Pivot"))->get_transform();
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(Str("Target"));
    target->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
    Game::ActionJudgeHost host;
    host.LaunchChainStrike(target->get_transform());
    ASSERT_EQ(flow->m_hSpawnedEffects->get_Count(), 1);
    Ref<Z::GameObject> copy = flow->m_hSpawnedEffects->get_Item(0)->get_gameObject();
    EXPECT_EQ(pools[0]->GetFreeCount(), 15) << "the strike is the pool's";
    ExpectVector(copy->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 0.0f), "at the root's origin");
    int32_t impacts = 0;
    for (int32_t frame = 0; frame < 20 && flow->m_hSpawnedEffects->get_Count() > 0; ++frame)
    {
        flow->TickPlay(0.0625f);
        impacts = std::max(impacts, 16 - pools[2]->GetFreeCount());
    }
    ASSERT_EQ(flow->m_hSpawnedEffects->get_Count(), 0);
    EXPECT_EQ(impacts, 1) << "the impact is the pool's";
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pools[i]->GetFreeCount(), 16) << names[i] << " back in its pool";
        EXPECT_EQ(pools[i]->GetTotal(), 16) << names[i] << " made no copy more";
    }
    host.LaunchChainStrike(target->get_transform());
    ASSERT_EQ(flow->m_hSpawnedEffects->get_Count(), 1);
    EXPECT_EQ(flow->m_hSpawnedEffects->get_Item(0)->get_gameObject().Get(), copy.Get()) << "the same copy again";
    flow->ReleaseAttachedEffects();
}

// A strike effect's prefab without the effect's component (the spot's
// here) has no time to end by: nothing is listed, its copy is destroyed.
TEST_F(TickTest, AnAttachedEffectPrefabWithoutItsComponentShowsNothing)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(Str("Target"));
    flow->AttachEffect(GameFlowController::kSpotPrefab, target->get_transform());
    EXPECT_EQ(flow->m_hSpawnedEffects == nullptr ? 0 : flow->m_hSpawnedEffects->get_Count(), 0);
}

TEST_F(TickTest, ShaderNoiseRefreshesAtEightyAndFortyMilliseconds)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Game::GameSessionState::SetUnscaledDeltaTime(0.03f);
    for (int i = 0; i < 6; ++i)
        flow->TickPlay(0.03f);
    // 0.09 passes 0.08 on every third frame, 0.06 passes 0.04 on every
    // second; the last value changes every frame.
    EXPECT_EQ(flow->noise[0], 2);
    EXPECT_EQ(flow->noise[1], 2);
    EXPECT_EQ(flow->noise[2], 3);
    EXPECT_EQ(flow->noise[3], 6);
    // Paused, nothing refreshes.
    flow->m_bInputLocked = true;
    flow->TickPlay(0.03f);
    EXPECT_EQ(flow->noise[3], 6);
}

TEST_F(TickTest, TheEdgeBarsScaleWithTheBeatAlongTheirWidthOnly)
{
    // The presentation record's edge curve, when it has one, before the
    // tick tunables' (1 to 2 over the beat); neither gives 1.  A record
    // curve the data left out (loaded without keys) is none.
    enum Edge
    {
        kNone,
        kKeyless,
        kAuthored
    };
    const struct
    {
        bool tickCurve;
        Edge presentationCurve;
        float factor;
    } cases[] = {{true, kNone, 1.5f},    {true, kAuthored, 2.0f}, {false, kAuthored, 2.0f},
                 {false, kNone, 1.0f},   {true, kKeyless, 1.5f},  {false, kKeyless, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tickCurve << c.presentationCurve);
        // Bars 24 units wide, so that their width shows the factor.
        Screen(1920, 1080);
        Game::Services::m_hTunables->m_hPresentationTunables->m_iEdgeBarWidth = 24;
        Ref<flowtest::TickFlow> flow = MakeRunning();
        (*flow->m_hTickTunables->m_hCurves)[Game::FlowTickTunables::kEdgeBar] =
            c.tickCurve ? Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f) : nullptr;
        Game::Services::GetTunables()->GetPresentationTunables()->m_hEdgeCurve =
            c.presentationCurve == kAuthored  ? Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f)
            : c.presentationCurve == kKeyless ? rt::New<Z::AnimationCurve>()
                                              : nullptr;
        flow->m_hRunner->m_fBeatPulse = 0.5f;
        flow->TickPlay(0.01f);
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<Game::SceneNode> bar = (*flow->m_hEdgeBars)[i];
            const Z::Vector3 base = bar->m_localScale;
            ASSERT_FLOAT_EQ(base.x, 24.0f);
            ExpectVector(bar->m_hTransform->get_localScale(), Z::Vector3(base.x * c.factor, base.y, base.z), "bar");
        }
        Game::Services::GetTunables()->GetPresentationTunables()->m_hEdgeCurve = nullptr;
    }
}

// An open window scales audio group 0 and sets the camera blend by the
// curves of its prompt's kind; a window the judge cannot type (it has no
// prompt of its own: type -1) leaves both as they were.
TEST_F(TickTest, AnUnknownWindowTypeLeavesTheGroupsAndTheCameraBlend)
{
    struct Case
    {
        int32_t promptKind;
        float group0, blend;
        const char* what;
    } cases[] = {{0, 0.25f, 0.75f, "a kind-0 prompt's window"}, {-1, 1.0f, 0.3f, "a window without a prompt"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        Ref<Z::AnimationCurve>* curves = flow->m_hTickTunables->m_hCurves->data();
        curves[Game::FlowTickTunables::kWindowVolume0] = Z::AnimationCurve::Linear(0.0f, 0.25f, 1.0f, 0.25f);
        curves[Game::FlowTickTunables::kWindowCamera0] = Z::AnimationCurve::Linear(0.0f, 0.75f, 1.0f, 0.75f);
        Ref<Game::ActionJudge> judge = flow->m_hActionJudge;
        const int32_t prompt = c.promptKind < 0 ? -1 : judge->ShowPrompt(c.promptKind, -1, false, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
        judge->OpenWindow(prompt, false, false, 0, 0, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f);
        ASSERT_EQ(judge->GetWindowType(true), c.promptKind);
        Audio()->SetGroupScale0(false, 1.0f);
        flow->m_fCameraBlendA = 0.3f;
        flow->TickPlay(0.01f);
        EXPECT_FLOAT_EQ(Audio()->GetGroupScale0(), c.group0);
        EXPECT_FLOAT_EQ(flow->m_fCameraBlendA, c.blend);
    }
}

// A window keeps its prompt's kind as its type after the prompt went
// (hidden once free, its id gone): the flow's window curves follow it to
// the window's end.
TEST_F(TickTest, AWindowKeepsItsPromptsTypeAfterThePromptIsHidden)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Z::AnimationCurve>* curves = flow->m_hTickTunables->m_hCurves->data();
    curves[Game::FlowTickTunables::kWindowCamera1] = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    Ref<Game::ActionJudge> judge = flow->m_hActionJudge;
    const int32_t prompt = judge->ShowPrompt(1, -1, false, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    judge->OpenWindow(prompt, false, false, 0, 0, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f);
    ASSERT_EQ(judge->GetWindowType(true), 1);
    for (int32_t i = 0; i < judge->m_hPrompts->get_Count(); ++i)
        if (judge->m_hPrompts->get_Item(i)->GetId() == prompt)
            judge->m_hPrompts->get_Item(i)->Hide(0.0f);
    EXPECT_EQ(judge->GetWindowType(true), 1);
    // Half way to the moment: the type-1 camera curve at progress 0.5.
    judge->m_hWindows->get_Item(0)->m_fTimeToMoment = 0.5f;
    flow->m_fCameraBlendA = 0.3f;
    flow->TickPlay(0.01f);
    EXPECT_FLOAT_EQ(flow->m_fCameraBlendA, 0.5f);
    // A window opened without a prompt has none.
    judge->Reset();
    judge->OpenWindow(-1, false, false, 0, 0, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(judge->GetWindowType(true), -1);
}

TEST_F(TickTest, MusicSettingOneGivesMixerLevelMinus80)
{
    EXPECT_EQ(Game::GameAudioManager::LinearToDb(GameFlowController::MusicMixerLevel(1)), -80.0f);
    for (int32_t setting : {0, 2, -1})
        EXPECT_EQ(Game::GameAudioManager::LinearToDb(GameFlowController::MusicMixerLevel(setting)), 0.0f) << setting;
}

TEST_F(TickTest, ThePauseActionIsRefusedInAWindowInThePauseAndRightAfterAPrompt)
{
    struct Case
    {
        bool window, locked;
        float idle;
        int32_t pauses;
        const char* what;
    } cases[] = {
        {false, false, 1.0f, 1, "pauses"},
        {true, false, 1.0f, 0, "an action window is open"},
        {false, true, 1.0f, 0, "the in-game pause is on"},
        {false, false, 0.5f, 0, "at the idle limit after a prompt"},
    };
    for (const Case& c : cases)
    {
        Ref<flowtest::TickFlow> flow = MakeRunning();
        flow->pauseAction = true, flow->windowOpen = c.window, flow->m_bInputLocked = c.locked;
        flow->m_fPromptIdleTime = c.idle;
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->pauses, c.pauses) << c.what;
        flow->SetPaused(false);
    }
}

// The ticks' curves and lengths are gathered from the presentation, flow
// and flow-timing records, each curve told apart by its constant value,
// and the frame's pause on input follows the timing record.
TEST_F(TickTest, TheSetUpTakesTheTicksCurvesAndLengthsFromTheTuningRecords)
{
    using TC = Game::FlowTickTunables;
    Ref<Game::GameTunables> tunables = Game::Services::GetTunables();
    Ref<Game::PresentationTunables> p = tunables->m_hPresentationTunables;
    Ref<Game::FlowTunables> f = tunables->m_hFlowTunables;
    Ref<Game::FlowTimingTunables> timing = tunables->m_hFlowTimingTunables;
    auto flat = [](float v) { return Z::AnimationCurve::Linear(0.0f, v, 1.0f, v); };
    struct Slot
    {
        TC::Curve curve;
        Ref<Z::AnimationCurve>* field;
    } slots[] = {
        {TC::kEdgeBar, &p->m_hEdgeCurve}, {TC::kAimZoom, &p->m_hAimZoomCurve}, {TC::kSectionIntro, &p->m_hSectionIntroCurve},
        {TC::kIntroA, &p->m_hIntroCurveA}, {TC::kIntroB, &p->m_hIntroCurveB}, {TC::kOutro2, &p->m_hOutroCurve2},
        {TC::kOutro3, &p->m_hOutroCurve3}, {TC::kFlash, &p->m_hFlashCurve}, {TC::kFlowA, &f->m_hTimeScaleCurveA},
        {TC::kFlowB, &f->m_hTimeScaleCurveB}, {TC::kTransitionEnter, &timing->m_hEnterTimeScale},
        {TC::kTransitionLeave, &timing->m_hLeaveTimeScale}, {TC::kWindowVolume0, &timing->m_hWindowVolume0},
        {TC::kWindowVolume1, &timing->m_hWindowVolume1}, {TC::kWindowVolume1Prompt, &timing->m_hWindowVolume1Prompt},
        {TC::kWindowVolume2, &timing->m_hWindowVolume2}, {TC::kWindowCamera0, &timing->m_hWindowCamera0},
        {TC::kWindowCamera1, &timing->m_hWindowCamera1}, {TC::kWindowCamera2, &timing->m_hWindowCamera2},
        {TC::kPulseVolume, &timing->m_hPulseVolume}, {TC::kPulseVolumeAlt, &timing->m_hPulseVolumeAlt},
        {TC::kPulseCamera, &timing->m_hPulseCamera}, {TC::kPulseCameraAlt, &timing->m_hPulseCameraAlt},
        {TC::kPulseTimeScale, &timing->m_hPulseTimeScale}, {TC::kPulseTimeScaleAlt, &timing->m_hPulseTimeScaleAlt},
        {TC::kLevelEnterVolume, &timing->m_hLevelEnterVolume}, {TC::kLevelLeaveVolume, &timing->m_hLevelLeaveVolume},
        {TC::kLevelEnterCamera, &timing->m_hLevelEnterCamera}, {TC::kLevelLeaveCamera, &timing->m_hLevelLeaveCamera},
    };
    ASSERT_EQ(std::size(slots), size_t(TC::kCurveCount));
    for (size_t i = 0; i < std::size(slots); ++i)
        *slots[i].field = flat(2.0f + float(i));
    p->m_fFlashLength = 0.25f, p->m_fFadeLength = 2.5f, p->m_hFadeRamp = Ramp(7);
    timing->m_fPulseDuration = 0.4f;
    timing->m_bSlowMotionEnabled = true, timing->m_fSlowMotionSpeedA = 0.5f, timing->m_fSlowMotionLength = 2.0f;
    timing->m_fSlowMotionSpeedB = 0.6f, timing->m_fSlowMotionExtension = 0.3f;
    timing->m_fIdleLimit = 1.5f, timing->m_fPauseThreshold = 0.25f, timing->m_bPauseButton = true;
    timing->m_hLevelLeaveColours = Ramp(80);

    Ref<flowtest::TickFlow> flow = Make<flowtest::TickFlow>();
    Ref<TC> t = flow->m_hTickTunables;
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(flow->TickCurve(slots[i].curve, 0.5f, -1.0f), 2.0f + float(i)) << "curve " << slots[i].curve;
    EXPECT_EQ(t->m_fFlashLength, 0.25f);
    EXPECT_EQ(t->m_fRampFadeLength, 2.5f);
    EXPECT_EQ(t->m_hFadeRamp, Game::Services::GetObjectFactory()->GetRampCurve(Ramp(7), 0, 0));
    EXPECT_NE(t->m_hFadeRamp, nullptr);
    EXPECT_EQ(t->m_hLevelEnterColours, nullptr) << "no ramp authored";
    EXPECT_EQ(t->m_hLevelLeaveColours, Game::Services::GetObjectFactory()->GetRampCurve(Ramp(80), 0, 0));
    EXPECT_NE(t->m_hLevelLeaveColours, nullptr);
    EXPECT_EQ(t->m_fPulseDuration, 0.4f);
    EXPECT_TRUE(t->m_bSlowMotionEnabled);
    EXPECT_EQ(t->m_fSlowMotionSpeedA, 0.5f);
    EXPECT_EQ(t->m_fSlowMotionLength, 2.0f);
    EXPECT_EQ(t->m_fSlowMotionSpeedB, 0.6f);
    EXPECT_EQ(t->m_fSlowMotionExtension, 0.3f);
    EXPECT_TRUE(t->m_bPauseButton);
    EXPECT_FALSE(t->m_bPauseDisabled);
    EXPECT_EQ(t->m_fPauseThreshold, 0.25f);
    // Intro mode 0 lasts its variant's length; modes 1 to 3 their own.
    EXPECT_EQ(flow->GetIntroDuration(0, 0), 1.0f);
    EXPECT_EQ(flow->GetIntroDuration(0, 2), 3.0f);
    EXPECT_EQ(flow->GetIntroDuration(1, 0), 11.0f);
    EXPECT_EQ(flow->GetIntroDuration(2, 0), 12.0f);
    EXPECT_EQ(flow->GetIntroDuration(3, 0), 13.0f);

    // The record's idle limit of 1.5 s holds the pause back at 1 s idle
    // and lets it through at 2 s; the disable flag holds it back for good.
    m_Level = rt::New<Z::GameObject>(Str("Level"));
    flow->m_hRunner = m_Level->AddComponent<Game::LevelRunner>();
    flow->m_hRunner->m_fTimelineLength = 10.0f;
    flow->m_hRunner->m_bPlaying = true;
    flow->pauseAction = true;
    flow->m_fPromptIdleTime = 1.0f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->pauses, 0);
    flow->m_fPromptIdleTime = 2.0f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->pauses, 1);
    flow->SetPaused(false);
    timing->m_bPauseDisabled = true;
    flow->LoadTickTunables(tunables);
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->pauses, 1);
    flow->SetPaused(false);
}

// Entering and leaving the front end's own level (item 26) run on the
// flow-timing record's level curves at the transition's progress: the music
// groups by the volume curve, the camera's second blend by the camera curve
// and the menu's background by the colour ramp.  Another level keeps its
// own fades and leaves the blend and the background alone.
TEST_F(TickTest, TheFrontEndsOwnLevelIsEnteredAndLeftOnItsOwnCurves)
{
    using TC = Game::FlowTickTunables;
    const Z::Color enterColour(1.0f, 0.5f, 0.0f, 1.0f), leaveColour(0.0f, 0.25f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    auto flatRamp = [](Z::Color c) {
        Ref<Game::CurveRGBA> ramp = rt::New<Game::CurveRGBA>();
        Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(1);
        (*colours)[0] = c;
        ramp->SetFromColors(colours, 1.0f);
        return ramp;
    };
    struct Case
    {
        Game::FlowState state;
        int32_t item;
        float group0, blendB;
        Z::Color background;
        const char* what;
    } cases[] = {
        {Game::kFlowEnterLevel, 26, 0.25f, 0.125f, enterColour, "entering"},
        {Game::kFlowLeaveLevel, 26, 0.75f, 0.75f, leaveColour, "leaving"},
        {Game::kFlowLeaveLevel, 5, 1.0f, 0.3f, black, "leaving another level"},
    };
    SetEveryTransitionsLength(2.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        AddSections(flow, 1);
        ASSERT_TRUE(flow->IsLevelLoaded());
        Ref<Z::AnimationCurve>* curves = flow->m_hTickTunables->m_hCurves->data();
        curves[TC::kLevelEnterVolume] = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        curves[TC::kLevelLeaveVolume] = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
        curves[TC::kLevelEnterCamera] = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f);
        curves[TC::kLevelLeaveCamera] = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
        flow->m_hTickTunables->m_hLevelEnterColours = flatRamp(enterColour);
        flow->m_hTickTunables->m_hLevelLeaveColours = flatRamp(leaveColour);
        Ref<Game::FrontEndController> fe = FrontEnd();
        fe->m_hCamera = rt::New<Z::GameObject>(Str("MenuCamera"))->AddComponent<Z::Camera>();
        fe->m_hCamera->set_backgroundColor(black);
        fe->m_iSelectedItem = c.item;
        ASSERT_EQ(fe->IsItem26Selected(), c.item == 26);
        flow->m_hFrontEnd = fe;
        flow->SetState(c.state);
        flow->m_fStateTime = 0.5f;
        flow->m_fCameraBlendB = 0.3f;
        Audio()->SetGroupScale0(false, 1.0f);
        flow->TickPlay(0.01f);
        EXPECT_FLOAT_EQ(Audio()->GetGroupScale0(), c.group0);
        EXPECT_FLOAT_EQ(flow->m_fCameraBlendB, c.blendB);
        EXPECT_EQ(fe->m_hCamera->get_backgroundColor(), c.background);
        flow->m_hFrontEnd = nullptr;
    }
}

// A bundle's record stores each curve field the data leaves out as a curve
// without keys; the set-up takes every such curve as unset, so each tick
// reads its neutral value (a pulse keeps the time at its own rate) rather
// than the 0 a keyless curve evaluates to.
TEST_F(TickTest, TheSetUpTakesTheRecordsKeylessCurvesAsUnset)
{
    using TC = Game::FlowTickTunables;
    Ref<Game::GameTunables> tunables = Game::Services::GetTunables();
    Ref<Game::PresentationTunables> p = tunables->m_hPresentationTunables;
    Ref<Game::FlowTunables> f = tunables->m_hFlowTunables;
    Ref<Game::FlowTimingTunables> timing = tunables->m_hFlowTimingTunables;
    Ref<Z::AnimationCurve>* fields[] = {
        &p->m_hEdgeCurve, &p->m_hAimZoomCurve, &p->m_hSectionIntroCurve, &p->m_hIntroCurveA, &p->m_hIntroCurveB,
        &p->m_hOutroCurve2, &p->m_hOutroCurve3, &p->m_hFlashCurve, &f->m_hTimeScaleCurveA, &f->m_hTimeScaleCurveB,
        &timing->m_hEnterTimeScale, &timing->m_hLeaveTimeScale, &timing->m_hWindowVolume0, &timing->m_hWindowVolume1,
        &timing->m_hWindowVolume1Prompt, &timing->m_hWindowVolume2, &timing->m_hWindowCamera0, &timing->m_hWindowCamera1,
        &timing->m_hWindowCamera2, &timing->m_hPulseVolume, &timing->m_hPulseVolumeAlt, &timing->m_hPulseCamera,
        &timing->m_hPulseCameraAlt, &timing->m_hPulseTimeScale, &timing->m_hPulseTimeScaleAlt, &timing->m_hLevelEnterVolume,
        &timing->m_hLevelLeaveVolume, &timing->m_hLevelEnterCamera, &timing->m_hLevelLeaveCamera,
    };
    ASSERT_EQ(std::size(fields), size_t(TC::kCurveCount));
    for (Ref<Z::AnimationCurve>* field : fields)
        *field = rt::New<Z::AnimationCurve>();
    // One authored curve among them is kept.
    timing->m_hWindowVolume2 = Z::AnimationCurve::Linear(0.0f, 0.3f, 1.0f, 0.3f);
    Ref<flowtest::TickFlow> flow = Make<flowtest::TickFlow>();
    ASSERT_NE(flow->m_hTickTunables, nullptr);
    for (int32_t i = 0; i < TC::kCurveCount; ++i)
        EXPECT_EQ(flow->TickCurve(TC::Curve(i), 0.5f, -1.0f), i == TC::kWindowVolume2 ? 0.3f : -1.0f) << "curve " << i;
    flow->StartPulse(false, 0.25f);
    EXPECT_EQ(flow->GetTimeScaleOverride(), 1.0f);
}

// The hard pause's resume brings a sectioned level's music back at the
// song time it stands at, whether or not its launch had finished; not
// while the in-game pause menu still holds the level, not once the song
// has played out, and not for a level without sections.
TEST_F(TickTest, TheResumeRestartsASectionedLevelsMusicOnlyWhenNothingElseHoldsIt)
{
    struct Case
    {
        bool sectioned, launched, menuOpen, playedOut, plays;
        const char* what;
    } cases[] = {
        {true, true, false, false, true, "a launched song"},
        {true, false, false, false, true, "a song whose launch had not finished"},
        {true, true, true, false, false, "the pause menu is open"},
        {true, true, false, true, false, "the song has played out"},
        {false, true, false, false, false, "a level without sections"},
    };
    Ref<Z::AudioClip> song = Z::Resources::Load<Z::AudioClip>(Str("Sounds/LevelIntro"));
    ASSERT_TRUE(song != nullptr);
    const float end = song->get_length() - Game::MusicTrackPlayer::kEndMargin;
    for (const Case& c : cases)
    {
        Ref<flowtest::TickFlow> flow = MakeRunning();
        if (c.sectioned)
        {
            Ref<Game::LevelSectionEntry> section = rt::New<Game::LevelSectionEntry>();
            section->m_iSceneIndex = 0, section->m_iEndFrame = 600;
            flow->m_hSections->Add(section);
            flow->m_iSectionIndex = 0;
        }
        Ref<Game::MusicTrackPlayer> player = rt::New<Z::GameObject>(Str("Music"))->AddComponent<Game::MusicTrackPlayer>();
        flow->m_hMusicPlayer = player;
        player->m_hMusicSource = player->get_gameObject()->AddComponent<Z::AudioSource>();
        player->m_hMusicSource->set_clip(song);
        player->m_bLaunchFinished = c.launched;
        player->m_fStartDelay = 1000.0f;
        flow->m_fMusicTime = c.playedOut ? end : 2.0f;
        flow->m_bInputLocked = c.menuOpen;
        flow->SetPaused(true);
        flow->SetPaused(false);
        // The player's restart at the song time ends any count-in.
        EXPECT_EQ(player->m_fStartDelay, c.plays ? -1.0f : 1000.0f) << c.what;
        flow->m_bInputLocked = false;
    }
}

TEST_F(TickTest, AOneSecondTransitionEndsOnTheFirstFramePastOneSecond)
{
    SetEveryTransitionsLength(1.0f);
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hFrontEnd = FrontEnd();
    flow->SetState(Game::kFlowSectionStartA);
    ASSERT_FLOAT_EQ(flow->m_hTransition->m_fDuration, 1.0f);
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->m_fStateTime, 0.0f) << "the first frame is not counted";
    float total = 0.0f;
    for (int frame = 0; frame < 200 && flow->GetState() != Game::kFlowIdle; ++frame)
    {
        flow->TickFrame(0.0f);
        total += GameFlowController::GetUnscaledDeltaTime();
        if (flow->GetState() != Game::kFlowIdle)
        {
            EXPECT_LE(total, 1.0f) << "still running past 1 s";
        }
    }
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle);
    EXPECT_GT(total, 1.0f);
    EXPECT_LE(total - GameFlowController::GetUnscaledDeltaTime(), 1.0f) << "it ended on the first frame past 1 s";
}

// A transition whose definition leaves its progress and scale curves out
// (loaded without keys) runs straight along its time with the quad at its
// size, as one without them; they do not hold it at progress 0 with the
// quad scaled to nothing.
TEST_F(TickTest, ATransitionsKeylessCurvesAreNone)
{
    SetEveryTransitionsLength(1.0f);
    Ref<Game::TransitionTunables> t = Game::Services::GetTunables()->m_hTransitionTunables;
    for (int32_t k = 0; k < t->m_hDefinitions->get_Length(); ++k)
    {
        (*t->m_hDefinitions)[k]->m_hProgressCurve = rt::New<Z::AnimationCurve>();
        (*t->m_hDefinitions)[k]->m_hScaleCurve = rt::New<Z::AnimationCurve>();
    }
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hFrontEnd = FrontEnd();
    flow->SetState(Game::kFlowSectionStartA);
    flow->TickFrame(0.0f);
    for (int frame = 0; frame < 30; ++frame)
        flow->TickFrame(0.0f);
    ASSERT_EQ(flow->GetState(), Game::kFlowSectionStartA);
    const float progress = flow->GetOverlayMaterial()->GetFloat(Z::Shader::PropertyToID(Str(GameFlowController::kProgressProperty)));
    EXPECT_FLOAT_EQ(progress, flow->m_fStateTime);
    EXPECT_GT(progress, 0.0f);
    Ref<Game::SceneNode> quad = flow->m_hOverlayQuad;
    ExpectVector(quad->m_hTransform->get_localScale(), quad->m_localScale, "quad");
}

// The pause-in transition ends as soon as the front end's pause screen is
// open, well before its length; no other transition ends for it.
TEST_F(TickTest, PauseInEndsEarlyWhenThePauseScreenOpens)
{
    SetEveryTransitionsLength(1.0f);
    for (int32_t state : {Game::kFlowPauseIn, Game::kFlowSectionStartA})
    {
        SCOPED_TRACE(state);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("FrontEnd"));
        Ref<flowtest::PausingFrontEnd> frontEnd = go->AddComponent<flowtest::PausingFrontEnd>();
        flow->m_hFrontEnd = frontEnd;
        flow->SetState(state);
        for (int32_t frame = 0; frame < 5; ++frame)
            flow->TickFrame(0.0f);
        ASSERT_EQ(flow->GetState(), state) << "a tenth of its second has passed";
        frontEnd->pauseScreen = true;
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->GetState(), state == Game::kFlowPauseIn ? Game::kFlowIdle : state);
        EXPECT_LT(flow->m_fStateTime, 0.5f);
    }
}

TEST_F(TickTest, SlowMotionFallsByFifteenPerSecondPastItsEndAndSoundsBelow099)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_bSlowMotion = true;
    flow->m_fSlowMotion = 1.0f;
    flow->m_fSlowMotionEnd = 5.0f;
    flow->m_hRunner->m_fLevelTime = 5.0f;
    flow->TickFrame(0.0005f);
    EXPECT_EQ(flow->m_fSlowMotion, 1.0f) << "not past its end";
    flow->m_hRunner->m_fLevelTime = 5.01f;
    flow->TickFrame(0.0005f);
    EXPECT_NEAR(flow->m_fSlowMotion, 1.0f - 0.0075f, 1e-6f);
    EXPECT_TRUE(flow->m_bSlowMotion) << "0.9925 is not below 0.99";
    EXPECT_EQ(flow->sounds, 0);
    flow->TickFrame(0.0005f);
    EXPECT_NEAR(flow->m_fSlowMotion, 1.0f - 0.015f, 1e-6f);
    EXPECT_FALSE(flow->m_bSlowMotion);
    EXPECT_EQ(flow->sounds, 1) << "the end sound once";
    flow->TickFrame(0.0005f);
    EXPECT_EQ(flow->sounds, 1);
}

// The special last page's level plays at the front end's time-scale
// factor (its run speeds up); any other level at the flow's own scale.
TEST_F(TickTest, TheSpecialPagesLevelPlaysAtTheFrontEndsTimeScaleFactor)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::FrontEndController> fe = FrontEnd();
    flow->m_hFrontEnd = fe;
    flow->TickFrame(0.0005f);
    const float plain = Z::Time::get_timeScale();
    ASSERT_GT(plain, 0.01f);
    fe->m_fTimeScaleFactor = 1.25f;
    fe->m_ReturnPage = 5;
    flow->TickFrame(0.0005f);
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), plain) << "another page's level";
    fe->m_ReturnPage = Game::FrontEndController::kSpecialPage;
    flow->TickFrame(0.0005f);
    EXPECT_FLOAT_EQ(Z::Time::get_timeScale(), plain * 1.25f);
    Z::Time::set_timeScale(1.0f);
}

// With no level the front end's engine frame hands the frame to the
// session: the flow's frame and presentation steps run (the front end's
// own step among them) once a frame; a level's runner drives them itself.
// Each frame gives the game its input back unless the platform's own
// screen holds it (the platform here shows none).
TEST_F(TickTest, WithNoLevelTheFrontEndsEngineFrameRunsTheFlowsFrameStep)
{
    Ref<GameFlowController> flow = Make();
    Ref<Game::FrontEndController> fe = FrontEnd();
    flow->m_hFrontEnd = fe;
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    struct Unset
    {
        ~Unset() { Game::Services::m_hInput = nullptr; }
    } unset;
    ASSERT_TRUE(Z::Application::get_isPlaying());
    const float dt = Z::Time::get_deltaTime();
    ASSERT_GT(dt, 0.0f);
    for (int32_t frame = 1; frame <= 3; ++frame)
    {
        input->SetInputEnabled(false);
        fe->EngineUpdate();
        EXPECT_NEAR(fe->m_fStateTime, frame * dt, 1e-5f) << "frame " << frame;
        EXPECT_TRUE(input->m_bInputEnabled) << "frame " << frame;
    }
    Ref<Z::GameObject> level = rt::New<Z::GameObject>(Str("Level"));
    flow->m_hRunner = level->AddComponent<Game::LevelRunner>();
    fe->EngineUpdate();
    EXPECT_NEAR(fe->m_fStateTime, 3.0f * dt, 1e-5f) << "a running level's runner drives the frame";
    flow->m_hRunner = nullptr;
}

// After a crash's intro a level run with one of its options restarts with
// the input's play state reset; a plain run keeps it.
TEST_F(TickTest, ACrashIntroEndResetsTheInputOnlyForALevelRunWithAnOption)
{
    const struct
    {
        bool optionA, optionB;
        int32_t lastAction;
    } cases[] = {{false, false, 4}, {true, false, -1}, {false, true, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.optionA << c.optionB);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        Ref<Game::GameInput> input = rt::New<Game::GameInput>();
        Game::Services::m_hInput = input;
        input->m_iLastActionId = 4;
        flow->m_hRunner->m_bOptionA = c.optionA, flow->m_hRunner->m_bOptionB = c.optionB;
        flow->m_iIntroMode = 1, flow->m_fIntroDuration = 2.0f, flow->m_fIntroTime = 2.5f;
        flow->TickFrame(0.0f);
        EXPECT_EQ(input->m_iLastActionId, c.lastAction);
        Game::Services::m_hInput = nullptr;
    }
}

// A struggle prompt waiting for the crash's transition to end holds the
// restart past the intro's end in either intro mode; without it the
// section starts again.
TEST_F(TickTest, APendingStrugglePromptHoldsTheRestartInEitherIntroMode)
{
    for (int32_t mode : {0, 1})
        for (bool pending : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", pending " << pending);
            Ref<flowtest::TickFlow> flow = MakeRunning();
            Ref<Game::LevelRunner> runner = flow->m_hRunner;
            runner->m_bPlaying = false;
            flow->m_iIntroMode = mode, flow->m_fIntroDuration = 1.0f, flow->m_fIntroTime = 2.0f;
            flow->m_bStrugglePromptPending = pending;
            flow->TickFrame(0.0f);
            EXPECT_EQ(runner->m_bPlaying, !pending);
        }
}

// A crash's intro stops the runner only to hold it: single scene or
// sectioned, in the crash intro (mode 0) and at the end of the final
// one's (mode 1, the restart held by the struggle prompt), the runner and
// its root stay on and the checkpoint it passed stays passed, so that the
// restart starts from it.
TEST_F(TickTest, ACrashHoldsTheRunnerWithTheCheckpointItPassed)
{
    const struct
    {
        bool sectioned;
        int32_t mode;
    } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sectioned " << c.sectioned << ", mode " << c.mode);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        Ref<Game::CheckpointMarker> marker;
        Ref<Game::LevelRunner> runner = PlayingPastACheckpoint(flow, c.sectioned, marker);
        flow->m_iIntroMode = c.mode, flow->m_fIntroDuration = 1.0f, flow->m_fIntroTime = c.mode == 0 ? 0.0f : 2.0f;
        flow->m_bStrugglePromptPending = c.mode == 1;
        flow->TickFrame(0.0f);
        EXPECT_FALSE(runner->m_bPlaying) << "stopped";
        EXPECT_TRUE(runner->m_bPaused) << "held for the restart";
        EXPECT_TRUE(runner->get_enabled());
        EXPECT_TRUE(marker->passed);
        EXPECT_TRUE(marker->reached);
    }
}

// A restart the level's content asks for (a restart zone's request, the
// track markers') starts the run again in the flow's step, single scene or
// sectioned, from the last checkpoint it passed, as a crash's restart
// does: the session is no longer restarting and the record starts at the
// checkpoint.  During a crash's intro the request leaves the restart to
// the crash.
TEST_F(TickTest, AContentRestartRequestStartsTheRunAgainFromItsLastCheckpoint)
{
    const struct
    {
        bool sectioned, crashed;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sectioned " << c.sectioned << ", crashed " << c.crashed);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        Ref<Game::CheckpointMarker> marker;
        Ref<Game::LevelRunner> runner = PlayingPastACheckpoint(flow, c.sectioned, marker);
        if (c.crashed)
        {
            flow->OnCrash(false, 0);
            ASSERT_EQ(flow->m_iIntroMode, 0);
        }
        flow->RequestRestart(true, 7);
        EXPECT_TRUE(flow->IsRestarting());
        flow->TickFrame(0.0f);
        if (c.crashed)
        {
            EXPECT_FALSE(runner->m_bPlaying) << "held by the crash";
            EXPECT_TRUE(flow->IsRestarting());
            continue;
        }
        EXPECT_TRUE(runner->m_bPlaying);
        EXPECT_FALSE(flow->IsRestarting());
        ASSERT_NE(flow->m_hCheckpoint, nullptr);
        EXPECT_EQ(flow->m_hCheckpoint->marker, marker);
        EXPECT_FLOAT_EQ(flow->m_hCheckpoint->time, 5.0f);
        EXPECT_TRUE(marker->passed);
        // Taken once: the next frame plays on.
        flow->TickFrame(0.0f);
        EXPECT_TRUE(runner->m_bPlaying);
    }
}

// The spot node: made hidden and clear under the HUD camera, 6 units in
// front; a crash before a respawn readies it (clear, the kind's texture,
// shown as the level shows player 0), and through the crash's intro it
// stands on player 0, its size the kind's times its size curve at the
// intro's progress times the UI scale, its colour the kind's ramp (white
// without one) at half.  A final crash hides it.
TEST_F(TickTest, ACrashsIntroShowsTheSpotOnThePlayerSizedAndColouredByItsKind)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::SceneNode> spot = flow->m_hSpotNode;
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->m_hTransform->get_parent(), flow->m_hHudCamera->get_transform());
    ExpectVector(spot->m_hTransform->get_localPosition(), Z::Vector3(0.0f, 0.0f, 6.0f), "spot");
    EXPECT_FALSE(spot->m_hRenderer->get_enabled());
    const auto colour = [&] { return spot->m_hRenderer->get_material()->GetColor(Str(GameFlowController::kSpotColourProperty)); };
    EXPECT_EQ(colour(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    // Kind 1 of two: 80 units, growing 1 to 2 over the intro; kind 0
    // takes a ramp.
    Ref<Game::OverlayFxSet> set = rt::New<Game::OverlayFxSet>(2);
    Ref<Z::Texture2D> texture = rt::New<Z::Texture2D>(4, 4);
    set->SetTexture(1, texture);
    set->SetSize(1, 80.0f);
    set->SetSizeCurve(1, Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f));
    set->SetDuration(0, 1.0f), set->SetDuration(1, 1.0f);
    flow->m_hOverlayFx->set_Item(0, set);
    flow->m_hRunner->m_iPlayerMask = 1;
    std::string message;
    flow->SetPlayerRaw(rt::New<Game::Character>());
    flow->placed = true, flow->viewport = Z::Vector3(0.25f, -0.125f, 4.0f);
    ASSERT_EQ(gametest::Thrown([&] { flow->OnCrash(false, 1); }, &message), "") << message;
    EXPECT_TRUE(spot->m_hRenderer->get_enabled());
    EXPECT_EQ(colour(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f)) << "clear until the intro steps";
    EXPECT_EQ(spot->m_hRenderer->get_material()->GetTexture(Str("_MainTex")), texture);
    ASSERT_EQ(gametest::Thrown([&] { flow->StepSpot(0.5f); }, &message), "") << message;
    Ref<Game::ScreenMetrics> metrics = Game::Services::GetScreenMetrics();
    const float s = metrics->GetUiScale(), vw = static_cast<float>(metrics->GetViewWidth()), vh = static_cast<float>(metrics->GetViewHeight());
    ExpectVector(spot->m_hTransform->get_localPosition(), Z::Vector3(0.25f * vw, -0.125f * vh, 6.0f), "on the player");
    ExpectVector(spot->m_hTransform->get_localScale(), Z::Vector3(80.0f * 1.5f * s, 80.0f * 1.5f * s, 1.0f), "sized");
    EXPECT_EQ(colour(), Z::Color(0.5f, 0.5f, 0.5f, 0.5f));
    // Behind the camera it stays where it was.
    flow->viewport = Z::Vector3(-0.25f, 0.25f, -1.0f);
    flow->StepSpot(1.0f);
    ExpectVector(spot->m_hTransform->get_localPosition(), Z::Vector3(0.25f * vw, -0.125f * vh, 6.0f), "held");
    ExpectVector(spot->m_hTransform->get_localScale(), Z::Vector3(160.0f * s, 160.0f * s, 1.0f), "grown");
    // Kind 0's ramp colours it; a level without player 0 shows none.
    set->SetColourRamp(0, Game::Services::GetObjectFactory()->GetRampCurve(Z::Resources::Load<Z::Texture2D>(Str("Textures/Ramp80")), 0, 0));
    flow->m_bLevelEnded = false;
    flow->OnCrash(false, 0);
    flow->StepSpot(0.25f);
    const Z::Color ramp = set->GetColourRamp(0)->Evaluate(0.25f);
    EXPECT_EQ(colour(), Z::Color(ramp.r * 0.5f, ramp.g * 0.5f, ramp.b * 0.5f, ramp.a * 0.5f));
    EXPECT_EQ(spot->m_hRenderer->get_material()->GetTexture(Str("_MainTex")), nullptr);
    flow->m_bLevelEnded = false;
    flow->OnCrash(true, 0);
    EXPECT_FALSE(spot->m_hRenderer->get_enabled()) << "the final crash";
    flow->m_bLevelEnded = false;
    flow->m_hRunner->m_iPlayerMask = 0;
    flow->OnCrash(false, 1);
    EXPECT_FALSE(spot->m_hRenderer->get_enabled()) << "no player 0 in the level";
    flow->SetPlayerRaw(nullptr);
}

// The runner's game camera on a camera object of its own, with the given
// field of view and, when asked, the camera's pulse component (returned).
static Ref<Game::CameraPulseTarget> GiveGameCamera(Ref<Game::LevelRunner> runner, float fieldOfView, bool pulse)
{
    Ref<Z::GameObject> timeline = rt::New<Z::GameObject>(rt::NewString("Timeline"));
    Ref<Z::GameObject> view = rt::New<Z::GameObject>(rt::NewString(Game::GameCamera::kCameraObjectName));
    view->get_transform()->SetParent(timeline->get_transform());
    view->AddComponent<Z::Camera>()->set_fieldOfView(fieldOfView);
    Ref<Game::CameraPulseTarget> target = pulse ? view->AddComponent<Game::CameraPulseTarget>() : nullptr;
    runner->m_hCamera = rt::New<Game::GameCamera>(runner, timeline);
    return target;
}

// Through a crash's freeze the overlay eases from the pose the aim's sway
// left it in back to its rest, a flash's colour on it dies away, the
// camera takes its pose again under the shakes, and the player and the
// level's component step by the real frame time while the level stands
// still.  The level's component takes the flow's and the
// presentation's frames while no transition covers the screen.
TEST_F(TickTest, ACrashsFreezeEasesTheOverlayBackAndStepsThePlayerAndTheLevelByTheRealFrameTime)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::OverlayFxSet> set = rt::New<Game::OverlayFxSet>(2);
    set->SetDuration(0, 1.0f), set->SetDuration(1, 1.0f);
    flow->m_hOverlayFx->set_Item(0, set);
    Ref<flowtest::FrameNotingCharacter> player = rt::New<flowtest::FrameNotingCharacter>();
    flow->SetPlayerRaw(player);
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Level"));
    Ref<flowtest::FrameNotingLevel> level = go->AddComponent<flowtest::FrameNotingLevel>();
    flow->m_hRunner->m_hLevelComponent = level;
    Ref<Game::SceneNode> root = flow->m_hOverlayRoot, quad = flow->m_hOverlayQuad;
    // The aim sways the overlay before the crash.
    flow->aim = 1.0f, flow->aimDirection = Z::Vector2(0.5f, -0.25f);
    flow->TickPlay(0.01f);
    const Z::Vector3 swayed = root->m_hTransform->get_localPosition();
    ASSERT_NEAR(swayed.x, 0.5f, 1e-5f);
    ExpectVector(root->m_hTransformState->m_position, swayed, "the sway is the root's current pose");
    ExpectVector(quad->m_hTransformState->m_position, quad->m_hTransform->get_localPosition(), "and the quad's");
    flow->aim = 0.0f;
    GiveGameCamera(flow->m_hRunner, 60.0f, false);
    flow->m_hRunner->m_hCamera->m_mode = 0;
    std::string message;
    ASSERT_EQ(gametest::Thrown([&] { flow->OnCrash(false, 1); }, &message), "") << message;
    ASSERT_EQ(flow->m_iIntroMode, 0);
    ASSERT_NE(flow->GetState(), Game::kFlowIdle);
    flow->m_fIntroTime = 0.3f;
    flow->m_hOverlayMaterial->SetFloat(Str(GameFlowController::kFadeProperty), 1.0f);
    // Last frame's shake on the camera, which stands still with the level.
    Ref<Z::Transform> view = flow->m_hRunner->m_hCamera->GetCameraTransform();
    view->set_localRotation(Z::Quaternion::Euler(10.0f, 0.0f, 0.0f));
    flow->m_hCameraShakes->Clear();
    const int32_t presentationTicks = level->presentationTicks;
    flow->TickFrame(0.01f);
    flow->TickPresentation(0.01f);
    const float unscaled = flow->GetUnscaledDeltaTime();
    ASSERT_GT(unscaled, 0.0f);
    ASSERT_EQ(flow->m_iIntroMode, 0);
    const float e = Game::ObjectFactory::SineEase(flow->m_fIntroTime);
    ExpectVector(root->m_hTransform->get_localPosition(), Z::Vector3::Lerp(swayed, root->m_localPosition, e), "root eased");
    ExpectVector(quad->m_hTransform->get_localPosition(), Z::Vector3::Lerp(Z::Vector3(-0.5f, 0.25f, quad->m_localPosition.z), quad->m_localPosition, e),
                 "quad eased");
    EXPECT_NEAR(flow->m_hOverlayMaterial->GetFloat(Str(GameFlowController::kFadeProperty)), 1.0f - std::min(unscaled * 24.0f, 1.0f), 1e-5f);
    EXPECT_EQ(player->ticks, 1);
    EXPECT_FLOAT_EQ(player->dt, unscaled);
    EXPECT_EQ(level->flowTicks, 1);
    EXPECT_FLOAT_EQ(level->dt, unscaled);
    EXPECT_EQ(level->presentationTicks, presentationTicks) << "a transition covers the screen";
    EXPECT_LT(Z::Quaternion::Angle(view->get_localRotation(), Z::Quaternion::get_identity()), 1e-3f) << "the camera back in its pose";
    // Out of the freeze and the transition the flow no longer steps the
    // player; the level's component takes both frames.
    flow->SetState(0);
    flow->m_iIntroMode = -1;
    flow->TickFrame(0.01f);
    flow->TickPresentation(0.01f);
    EXPECT_EQ(player->ticks, 1);
    EXPECT_EQ(level->flowTicks, 2);
    EXPECT_EQ(level->presentationTicks, presentationTicks + 1);
    flow->SetPlayerRaw(nullptr);
}

// Once the level has placed the game camera, every presentation frame
// takes it back to its base view, and, once the level stops placing it
// (behind the results), to its stored pose, so last frame's shake and
// view addition do not stay on it.  A rider camera keeps its own view, an
// external camera its own pose, and the whole-level view before the first
// placement stays as it is.  The play tick publishes the camera's shader
// values from the shaken pose.
TEST_F(TickTest, ThePresentationTickTakesThePlacedCameraBackToItsPoseAndViewAndThePlayTickPublishesIt)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    GiveGameCamera(runner, 60.0f, false);
    Ref<Game::GameCamera> camera = runner->m_hCamera;
    Ref<Z::Camera> view = camera->GetCamera();
    Ref<Z::Transform> t = camera->GetCameraTransform();
    ASSERT_NE(view.Get(), nullptr);
    Ref<Game::TransformState> state = camera->m_hCameraNode->m_hTransformState;
    state->m_position = Z::Vector3(1.0f, 2.0f, 3.0f);
    state->m_rotation = Z::Quaternion::Euler(0.0f, 30.0f, 0.0f);
    const Z::Quaternion shaken = state->m_rotation * Z::Quaternion::Euler(4.0f, 0.0f, -3.0f);
    const auto shake = [&] {
        t->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.5f));
        t->set_localRotation(shaken);
        view->set_fieldOfView(72.0f);
    };
    const auto angle = [&] { return Z::Quaternion::Angle(t->get_localRotation(), state->m_rotation); };
    // The whole-level view, not placed yet.
    ASSERT_FALSE(camera->IsPlaced());
    shake();
    flow->TickPresentation(0.01f);
    EXPECT_GT(angle(), 4.0f);
    EXPECT_FLOAT_EQ(view->get_fieldOfView(), 72.0f);
    // Placed: every frame, the level playing or not (a crash's freeze,
    // the results), the shake comes off and the view comes back, after the
    // prompts have followed the player through the pose last drawn.
    camera->m_mode = 0;
    flow->watched = t;
    for (bool playing : {true, false})
    {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        runner->m_bPlaying = playing;
        shake();
        flow->TickPresentation(0.01f);
        EXPECT_LT(Z::Quaternion::Angle(flow->seenAtPrompt, shaken), 1e-3f) << "the prompts saw the pose last drawn";
        EXPECT_LT(angle(), 1e-3f);
        ExpectVector(t->get_localPosition(), state->m_position, "position");
        EXPECT_FLOAT_EQ(view->get_fieldOfView(), 60.0f);
    }
    const struct
    {
        bool rider, external;
        float fieldOfView;
        bool posed;
        const char* what;
    } cases[] = {{false, false, 60.0f, true, "the pose and the base view"},
                 {true, false, 72.0f, true, "a rider camera keeps its view"},
                 {false, true, 60.0f, false, "an external camera keeps its pose"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        runner->m_bRiderCamera = c.rider, camera->m_external = c.external;
        shake();
        flow->TickPresentation(0.01f);
        EXPECT_FLOAT_EQ(view->get_fieldOfView(), c.fieldOfView);
        if (c.posed)
        {
            EXPECT_LT(angle(), 1e-3f);
            ExpectVector(t->get_localPosition(), state->m_position, "position");
        }
        else
            EXPECT_GT(angle(), 4.0f);
    }
    flow->watched = nullptr;
    runner->m_bRiderCamera = false, camera->m_external = false;
    // The play tick's shader values: the view's angle and axes of this
    // frame's pose.
    shake();
    view->set_fieldOfView(45.0f);
    flow->m_hCameraShakes->Clear();
    flow->TickPlay(0.01f);
    EXPECT_FLOAT_EQ(gametest::GlobalFloat(Z::Shader::PropertyToID(Str("_CameraFov"))), 45.0f / 75.0f);
    float euler[4], up[4];
    gametest::GlobalVector(Z::Shader::PropertyToID(Str("_CameraEuler")), euler);
    gametest::GlobalVector(Z::Shader::PropertyToID(Str("_CameraUp")), up);
    const Z::Vector3 e = t->get_localEulerAngles(), u = t->get_up();
    EXPECT_NEAR(euler[0], e.x, 1e-3f);
    EXPECT_NEAR(euler[1], e.y, 1e-3f);
    EXPECT_NEAR(euler[2], e.z, 1e-3f);
    EXPECT_NEAR(up[0], u.x, 1e-5f);
    EXPECT_NEAR(up[1], u.y, 1e-5f);
    EXPECT_NEAR(up[2], u.z, 1e-5f);
}

// A flash adds its curve at its time to the game camera's base field of
// view; a rider camera's own view takes the curve on top of itself, and a
// flash without the view kick leaves the view alone.
TEST_F(TickTest, AFlashKicksTheGameCamerasFieldOfViewAlongItsCurve)
{
    using TC = Game::FlowTickTunables;
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    GiveGameCamera(runner, 60.0f, false);
    Ref<Z::Camera> camera = runner->m_hCamera->GetCamera();
    ASSERT_NE(camera.Get(), nullptr);
    ASSERT_FLOAT_EQ(runner->m_hCamera->GetBaseFieldOfView(), 60.0f);
    (*flow->m_hTickTunables->m_hCurves)[TC::kFlash] = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
    flow->m_hTickTunables->m_fFlashLength = 0.5f;
    // Frames of 20 ms.
    Game::GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.333f, 1.0f, false);
    const struct
    {
        bool noFov, rider;
        float want;
    } cases[] = {{false, false, 60.2f}, {false, true, 75.2f}, {true, false, 75.0f}};
    for (const auto& c : cases)
    {
        runner->m_bRiderCamera = c.rider;
        camera->set_fieldOfView(75.0f);
        flow->StartFlash(c.noFov, -1);
        flow->TickPresentation(0.01f);
        EXPECT_NEAR(camera->get_fieldOfView(), c.want, 1e-3f) << c.noFov << c.rider;
    }
    // Each frame starts again from the base.
    runner->m_bRiderCamera = false;
    flow->StartFlash(false, -1);
    for (int frame = 1; frame <= 3; ++frame)
    {
        flow->TickPresentation(0.01f);
        EXPECT_NEAR(camera->get_fieldOfView(), 60.0f + 0.2f * static_cast<float>(frame), 1e-3f) << frame;
    }
}

// The intros drive the game camera's second effect blend by their camera
// curve (the crash kind's in mode 0, the set's only one in the others,
// also in the frame an outro ends) and no intro clears it; an open judge
// window drives the first by its kind's curve.  Both reach the camera's
// pulse component.
TEST_F(TickTest, TheIntrosAndTheJudgesWindowsDriveTheGameCamerasTwoEffectBlends)
{
    using TC = Game::FlowTickTunables;
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    Ref<Game::CameraPulseTarget> pulse = GiveGameCamera(runner, 60.0f, true);
    ASSERT_NE(pulse.Get(), nullptr);
    ASSERT_EQ(runner->m_hCamera->m_hPulseTarget.Get(), pulse.Get());
    Ref<Game::OverlayFxSet> crash = rt::New<Game::OverlayFxSet>(2);
    crash->SetCameraCurve(0, Z::AnimationCurve::Linear(0.0f, 0.9f, 1.0f, 0.9f));
    crash->SetCameraCurve(1, Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.8f));
    flow->m_hOverlayFx->set_Item(0, crash);
    Ref<Game::OverlayFxSet> outro = rt::New<Game::OverlayFxSet>(1);
    outro->SetCameraCurve(0, Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f));
    flow->m_hOverlayFx->set_Item(2, outro);
    const struct
    {
        int32_t mode, variant;
        float time, want;
        int32_t modeAfter;
        const char* what;
    } cases[] = {{0, 1, 0.5f, 0.4f, 0, "the crash kind's curve at half"},
                 {2, 0, 0.25f, 0.875f, 2, "the outro's curve at a quarter"},
                 {2, 0, 1.01f, 0.5f, -1, "the frame the outro ends"},
                 {-1, 0, 0.0f, 0.0f, -1, "no intro"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        flow->m_iIntroMode = c.mode, flow->m_iOverlayFxVariant = c.variant;
        flow->m_fIntroTime = c.time, flow->m_fIntroDuration = 1.0f;
        pulse->m_fInputB = 0.3f;
        flow->TickPresentation(0.01f);
        EXPECT_EQ(flow->m_iIntroMode, c.modeAfter);
        EXPECT_NEAR(flow->m_fCameraBlendB, c.want, 1e-5f);
        EXPECT_NEAR(pulse->m_fInputB, c.want, 1e-5f);
    }
    (*flow->m_hTickTunables->m_hCurves)[TC::kWindowCamera0] = Z::AnimationCurve::Linear(0.0f, 0.75f, 1.0f, 0.75f);
    Ref<Game::ActionJudge> judge = flow->m_hActionJudge;
    judge->OpenWindow(judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f), false, false, 0, 0, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f);
    flow->TickPlay(0.01f);
    EXPECT_FLOAT_EQ(pulse->m_fInputA, 0.75f) << "an open window";
    judge->Reset();
    flow->TickPlay(0.01f);
    EXPECT_FLOAT_EQ(pulse->m_fInputA, 0.0f) << "no window and no pulse";
}

// A ramp fade starts screen effect 2 and colours the overlay by the
// fade ramp at its time over the fade length until the length is past.
TEST_F(TickTest, ARampFadeColoursTheOverlayAlongTheFadeRampBesideScreenEffectTwo)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hTickTunables->m_hFadeRamp = Game::Services::GetObjectFactory()->GetRampCurve(Ramp(80), 0, 0);
    flow->m_hTickTunables->m_fRampFadeLength = 0.5f;
    // Frames of 20 ms.
    Game::GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.333f, 1.0f, false);
    flow->effects = 0;
    flow->StartRampFade();
    EXPECT_TRUE(flow->IsRampFadeActive());
    EXPECT_EQ(flow->effects, 1);
    EXPECT_EQ(flow->lastEffect, 2);
    Ref<Z::Material> overlay = flow->GetOverlayMaterial();
    const int32_t fade = Z::Shader::PropertyToID(Str(GameFlowController::kFadeProperty));
    const int32_t colour = Z::Shader::PropertyToID(Str(GameFlowController::kOverlayColourProperty));
    int32_t frames = 0;
    while (flow->IsRampFadeActive() && frames < 600)
    {
        flow->TickPresentation(0.01f);
        ++frames;
        if (!flow->IsRampFadeActive())
            break;
        const Z::Color want = flow->m_hTickTunables->m_hFadeRamp->Evaluate(flow->m_fRampFadeTime / 0.5f);
        ASSERT_FLOAT_EQ(overlay->GetFloat(fade), want.a) << "frame " << frames;
        ASSERT_EQ(overlay->GetColor(colour), want) << "frame " << frames;
    }
    EXPECT_FALSE(flow->IsRampFadeActive()) << "over once past its length";
    // The first frame whose summed time (in floats) passes 0.5 s.
    int32_t past = 0;
    for (float t = 0.0f; t <= 0.5f; t += 0.02f)
        ++past;
    EXPECT_EQ(frames, past) << "the first frame past 0.5 s";
    EXPECT_FLOAT_EQ(flow->m_fRampFadeTime, 0.0f);
}

TEST_F(TickTest, AStartInTheFinalCrashIntroEndsThePromptFirst)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hPrompt = rt::New<Game::ButtonPromptDef>();
    flow->m_iIntroMode = 1;
    flow->StartFlash(false, 2);
    flow->StartSection(flow->m_hRunner, 0, -1, false, false, false);
    EXPECT_EQ(flow->m_hPrompt, nullptr);
    EXPECT_FALSE(flow->IsFlashActive());
    EXPECT_EQ(flow->m_iFlashRamp, -1);
    // A respawn: intro 2 armed, section start A, one sound.
    EXPECT_EQ(flow->GetIntroMode(), 2);
    EXPECT_EQ(flow->GetState(), Game::kFlowSectionStartA);
    EXPECT_EQ(flow->sounds, 1);
}

// A pulse scales the frame's time by its curve at its progress, the
// alternate pulse by its own; without a pulse the factor is 1.
TEST_F(TickTest, APulseScalesTimeByItsCurveAtItsProgress)
{
    Ref<Game::FlowTimingTunables> timing = Game::Services::GetTunables()->m_hFlowTimingTunables;
    timing->m_fPulseDuration = 0.5f;
    timing->m_hPulseTimeScale = Z::AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 1.0f);
    timing->m_hPulseTimeScaleAlt = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.0f);
    Ref<flowtest::TickFlow> flow = Make<flowtest::TickFlow>();
    EXPECT_EQ(flow->GetTimeScaleOverride(), 1.0f);
    // 0.25 s into a pulse of 0.5 s: progress 0.5.
    flow->StartPulse(false, 0.25f);
    EXPECT_FLOAT_EQ(flow->GetTimeScaleOverride(), 0.6f);
    flow->StartPulse(true, 0.25f);
    EXPECT_FLOAT_EQ(flow->GetTimeScaleOverride(), 0.75f);
    flow->ResetPresentation();
    EXPECT_EQ(flow->GetTimeScaleOverride(), 1.0f);
}

// A crash and the start after it count a still-held action from 0: the
// aim's zoom starts over.
TEST_F(TickTest, ACrashAndTheStartAfterTheFinalOneZeroTheActionsHoldTime)
{
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    Ref<flowtest::TickFlow> flow = MakeRunning();
    input->m_fActionHoldTime = 0.7f;
    flow->OnCrash(false, 0);
    EXPECT_EQ(input->GetActionHoldTime(), 0.0f);
    // A start after a respawn's intro keeps it; one in the final crash's
    // intro zeroes it.
    input->m_fActionHoldTime = 0.7f;
    flow->StartSection(flow->m_hRunner, 0, -1, false, false, false);
    EXPECT_EQ(input->GetActionHoldTime(), 0.7f);
    flow->m_iIntroMode = 1;
    flow->StartSection(flow->m_hRunner, 0, -1, false, false, false);
    EXPECT_EQ(input->GetActionHoldTime(), 0.0f);
    Game::Services::m_hInput = nullptr;
}

// The runner's own respawn and crash sounds stand in for the flow's when
// it has them; a respawn tells the score system the checkpoint it starts
// from.
TEST_F(TickTest, TheRunnersOwnSoundsStandInForTheFlowsAtRespawnsAndCrashes)
{
    struct Case
    {
        const char* what;
        int32_t Game::LevelRunner::*field;
        int32_t ownId;
        int32_t flowSound;
        std::function<void(Ref<flowtest::TickFlow>)> act;
    } cases[] = {
        {"respawn", &Game::LevelRunner::m_iRespawnSoundId, 901, 3, [](Ref<flowtest::TickFlow> f) { f->m_iIntroMode = 0, f->StartSection(f->m_hRunner, 0, -1, false, false, false); }},
        {"forced respawn", &Game::LevelRunner::m_iFinalRespawnSoundId, 902, 2, [](Ref<flowtest::TickFlow> f) { f->m_iIntroMode = 0, f->StartSection(f->m_hRunner, 0, -1, false, true, false); }},
        {"crash", &Game::LevelRunner::m_iCrashSoundId, 903, 5, [](Ref<flowtest::TickFlow> f) { f->OnCrash(false, 0); }},
        {"final crash", &Game::LevelRunner::m_iFinalCrashSoundId, 904, 4, [](Ref<flowtest::TickFlow> f) { f->OnCrash(true, 0); }},
    };
    for (const Case& c : cases)
        for (const bool own : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.what << (own ? ", the runner's" : ", the flow's"));
            Ref<flowtest::TickFlow> flow = MakeRunning();
            for (int32_t i = 0; i < Game::GameFlowController::kSoundCount; ++i)
                flow->m_iSounds[i] = 100 + i;
            Ref<Game::LevelRunner> r = flow->m_hRunner;
            r->m_iRespawnSoundId = r->m_iFinalRespawnSoundId = r->m_iCrashSoundId = r->m_iFinalCrashSoundId = 0;
            if (own)
                r.Get()->*c.field = c.ownId;
            c.act(flow);
            EXPECT_EQ(flow->lastSound, own ? c.ownId : 100 + c.flowSound);
        }
    // The respawn's score event: 26 with the checkpoint the record starts
    // at, -1 without one; a forced respawn's 25 names none.
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::CheckpointMarker> marker = rt::New<Game::CheckpointMarker>();
    marker->eventId = 17, marker->time = 1.0f;
    flow->m_hRunner->m_hCheckpoints = rt::New<Game::List<Ref<Game::CheckpointMarker>>>();
    flow->m_hRunner->m_hCheckpoints->Add(marker);
    flow->m_iIntroMode = 0;
    flow->StartSection(flow->m_hRunner, 30, -1, false, false, true);
    EXPECT_EQ(flow->lastEvent, 26);
    EXPECT_EQ(flow->lastEventId, -1);
    // A start exactly at the checkpoint's frame starts from it.
    flow->m_iIntroMode = 0;
    flow->StartSection(flow->m_hRunner, 60, -1, false, false, true);
    ASSERT_NE(flow->m_hCheckpoint, nullptr);
    ASSERT_EQ(flow->m_hCheckpoint->marker, marker);
    EXPECT_EQ(flow->lastEvent, 26);
    EXPECT_EQ(flow->lastEventId, 17);
    flow->m_iIntroMode = 0;
    flow->StartSection(flow->m_hRunner, 60, -1, false, true, true);
    EXPECT_EQ(flow->lastEvent, 25);
    EXPECT_EQ(flow->lastEventId, -1);
}

// A crash before a respawn shakes and shows by its kind: kind 0 the
// plain shake and screen effect 6, a kind the presentation record lists
// its own sound, shake and named effect (none for an empty name), a kind
// it does not list nothing but the plain sound; in a level of the third
// special class every kind starts screen effect 15 and no shake.
TEST_F(TickTest, ACrashsFeedbackFollowsItsKindsEntryOfTheCrashTableAndTheLevelsClass)
{
    Ref<Game::PresentationTunables> presentation = Game::Services::GetTunables()->m_hPresentationTunables;
    presentation->m_hCrashTable = rt::NewArray<Ref<Game::CrashFeedback>>(3);
    const auto entry = [](int32_t sound, float amplitude, float duration, const char* name) {
        Ref<Game::CrashFeedback> e = rt::New<Game::CrashFeedback>();
        e->m_iSoundId = sound, e->m_fShakeAmplitude = amplitude, e->m_fShakeDuration = duration;
        e->m_hEffectName = name != nullptr ? rt::NewString(name) : nullptr;
        return e;
    };
    (*presentation->m_hCrashTable)[0] = entry(700, 9.0f, 9.0f, "Never");
    (*presentation->m_hCrashTable)[1] = entry(701, 0.5f, 0.2f, "Zap");
    (*presentation->m_hCrashTable)[2] = entry(702, 2.0f, 0.4f, "");
    struct Case
    {
        const char* what;
        bool special;
        int32_t kind;
        int32_t effect;     // by index, -1 none
        const char* named;  // by name, null none
        int32_t sound;
        float amplitude, duration;  // the shake, 0 none
    } cases[] = {
        {"kind 0", false, 0, 6, nullptr, 105, 1.0f, 0.3f},
        {"kind 1 and its entry", false, 1, -1, "Zap", 701, 0.5f, 0.2f},
        {"kind 2, its entry unnamed", false, 2, -1, nullptr, 702, 2.0f, 0.4f},
        {"kind 5, past the table", false, 5, -1, nullptr, 105, 0.0f, 0.0f},
        {"the special level, kind 0", true, 0, 15, nullptr, 105, 0.0f, 0.0f},
        {"the special level, kind 1", true, 1, 15, nullptr, 105, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        for (int32_t i = 0; i < Game::GameFlowController::kSoundCount; ++i)
            flow->m_iSounds[i] = 100 + i;
        flow->m_hRunner->m_bLevelKindC = c.special;
        flow->m_hRunner->m_iCrashSoundId = 0;
        // The set-up's warm-up started effects of its own.
        flow->effects = flow->namedEffects = 0;
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { flow->OnCrash(false, c.kind); }, &message), "") << message;
        EXPECT_EQ(flow->lastSound, c.sound);
        EXPECT_EQ(flow->effects > 0 ? flow->lastEffect : -1, c.effect);
        if (c.named != nullptr)
        {
            EXPECT_EQ(flow->namedEffects, 1);
            EXPECT_EQ(rt::ToUtf8(flow->lastNamedEffect.Get()), c.named);
        }
        else
        {
            EXPECT_EQ(flow->namedEffects, 0);
        }
        ASSERT_EQ(flow->GetCameraShakeCount(), c.amplitude > 0.0f ? 1 : 0);
        if (c.amplitude > 0.0f)
        {
            EXPECT_EQ(flow->m_hCameraShakes->get_Item(0)->amplitude, c.amplitude);
            EXPECT_EQ(flow->m_hCameraShakes->get_Item(0)->duration, c.duration);
        }
    }
    presentation->m_hCrashTable = nullptr;
}

// A crash ends the run's one-shot effect sounds and takes its slow motion
// for the judge window it came in (-1 with none open); in the level's last
// section, once its last checkpoint is passed or when it has none, the
// crashes no longer add up to a struggle.
TEST_F(TickTest, ACrashEndsTheOneShotSoundsTakesItsWindowAndPastTheLastCheckpointStartsTheCrashCountsOver)
{
    struct Case
    {
        const char* what;
        int32_t sections;      // 0: a level played directly
        int32_t section;       // the one playing
        int32_t checkpoints;   // of the runner, each at 1 s steps
        int32_t passed;        // how many of them are passed
        bool window;           // a judge window is open
        bool cleared;
    } cases[] = {
        {"direct, no checkpoint", 0, 0, 0, 0, false, true},
        {"direct, its checkpoint ahead", 0, 0, 1, 0, true, false},
        {"direct, its last checkpoint passed", 0, 0, 2, 2, true, true},
        {"direct, one of two passed", 0, 0, 2, 1, false, false},
        {"the first of two sections", 2, 0, 0, 0, true, false},
        {"the last of two sections", 2, 1, 0, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        if (c.sections > 0)
        {
            AddSections(flow, c.sections);
            flow->m_iSectionIndex = c.section;
            flow->m_hRunner = flow->m_hLoadedScenes->get_Item(c.section)->m_hRunner;
        }
        Ref<Game::LevelRunner> runner = flow->m_hRunner;
        runner->m_hCheckpoints = rt::New<Game::List<Ref<Game::CheckpointMarker>>>();
        for (int32_t i = 0; i < c.checkpoints; ++i)
        {
            Ref<Game::CheckpointMarker> marker = rt::New<Game::CheckpointMarker>();
            marker->time = 1.0f + static_cast<float>(i), marker->passed = i < c.passed;
            runner->m_hCheckpoints->Add(marker);
        }
        flow->m_hTickTunables->m_bSlowMotionEnabled = true;
        Ref<Game::ActionJudge> judge = flow->m_hActionJudge;
        const int32_t handle = judge->OpenWindow(-1, false, false, 0, 0, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f);
        judge->m_hWindows->get_Item(0)->m_bEarlyOpen = c.window;
        // Two crashes at one time before: one more makes a struggle.
        Ref<Game::ScoreSystem> score = flow->m_hScoreSystem;
        score->m_failsSinceCheckpoint = 2, score->m_repeatFails = 2, score->m_repeatFailTime = 0.0f;
        Ref<Game::GameAudioManager> audio = Game::Services::GetAudio();
        Ref<rt::Array<int32_t>> sequence = rt::NewArray<int32_t>(2);
        audio->SetSoundSequence(sequence);
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { flow->OnCrash(false, 0); }, &message), "") << message;
        EXPECT_EQ(audio->GetSoundSequenceCount(), 0) << "the one-shot sounds";
        EXPECT_EQ(flow->m_iSlowMotionKind, c.window ? handle : -1);
        EXPECT_EQ(score->m_repeatFails, c.cleared ? 0 : 3);
        EXPECT_EQ(score->m_failsSinceCheckpoint, c.cleared ? 0 : 3);
        EXPECT_EQ(score->IsStruggling(), !c.cleared);
        EXPECT_EQ(score->m_failsTotal, 1) << "the run's own count stays";
    }
}

// A run the runner starts at the checkpoint after the last one passed is
// a forced respawn, as a respawn the caller asks for is: score event 25,
// the second section start and its sound; the plain respawn from the last
// checkpoint passed tells that checkpoint.  Either drops the markers the
// crashed run left pending.
TEST_F(TickTest, ARunMovedOnToTheNextCheckpointRespawnsAsAForcedRespawn)
{
    for (const bool next : {false, true})
    {
        SCOPED_TRACE(next ? "moved on" : "from the checkpoint passed");
        Ref<flowtest::TickFlow> flow = MakeRunning();
        for (int32_t i = 0; i < Game::GameFlowController::kSoundCount; ++i)
            flow->m_iSounds[i] = 100 + i;
        flow->nextCheckpoint = next;
        Ref<Game::LevelRunner> runner = flow->m_hRunner;
        runner->m_iRespawnSoundId = runner->m_iFinalRespawnSoundId = 0;
        runner->m_hCheckpoints = rt::New<Game::List<Ref<Game::CheckpointMarker>>>();
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Game::CheckpointMarker> marker = rt::New<Game::CheckpointMarker>();
            marker->eventId = 40 + i, marker->time = 1.0f + static_cast<float>(i);
            marker->restartTime = marker->time, marker->passed = i == 0;
            runner->m_hCheckpoints->Add(marker);
        }
        // After a crash, from the level's start, a marker of the crashed
        // run still pending.
        flow->m_bLevelEnded = true;
        flow->m_iIntroMode = 0;
        flow->AddMarker(3, 7, 0.5f, Z::Vector3(0.0f, 0.0f, 0.0f), nullptr);
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { flow->StartSection(runner, 0, -1, false, false, false); }, &message), "") << message;
        EXPECT_EQ(flow->m_hPromptMarkers->get_Count(), 0) << "the pending marker dropped";
        ASSERT_NE(flow->m_hCheckpoint->marker, nullptr);
        EXPECT_EQ(flow->m_hCheckpoint->fromNextCheckpoint, next);
        EXPECT_EQ(flow->m_hCheckpoint->marker->eventId, next ? 41 : 40);
        EXPECT_EQ(flow->lastEvent, next ? 25 : 26);
        EXPECT_EQ(flow->lastEventId, next ? -1 : 40);
        EXPECT_EQ(flow->GetState(), next ? Game::kFlowSectionStartB : Game::kFlowSectionStartA);
        EXPECT_EQ(flow->GetIntroMode(), next ? 3 : 2);
        EXPECT_EQ(flow->lastSound, next ? 102 : 103);
    }
}

// Leaving a run for a retry or the checkpoint ends its one-shot effect
// sounds; a story level's retry banks the run's carried score first.
TEST_F(TickTest, ARetryAndARewindEndTheOneShotSoundsAndAStoryLevelsRetryBanksTheRun)
{
    Ref<Game::GameAudioManager> audio = Game::Services::GetAudio();
    struct Case
    {
        const char* what;
        bool story;
        std::function<void(Ref<flowtest::TickFlow>)> act;
        int32_t banked;
    } cases[] = {
        {"a retry", false, [](Ref<flowtest::TickFlow> f) { f->EndLevel(false, true, -1); }, 0},
        {"a story level's retry", true, [](Ref<flowtest::TickFlow> f) { f->EndLevel(false, true, -1); }, 4321},
        {"a story level's end towards the menus", true, [](Ref<flowtest::TickFlow> f) { f->EndLevel(true, false, -1); }, 0},
        {"a rewind to the checkpoint", false, [](Ref<flowtest::TickFlow> f) { f->RestartAtCheckpoint(); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<flowtest::TickFlow> flow = MakeRunning();
        Ref<Game::FrontEndController> fe = FrontEnd();
        fe->m_bLevelFlag = c.story, fe->m_iSelectedItem = c.story ? 30 : 1;
        flow->m_hFrontEnd = fe;
        ASSERT_EQ(flow->IsStoryLevel(), c.story);
        Game::Services::GetSaveData()->SetValue(13, 0);
        flow->m_hScoreSystem->m_inRun = true, flow->m_hScoreSystem->m_carriedScore = 4321;
        audio->SetSoundSequence(rt::NewArray<int32_t>(3));
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { c.act(flow); }, &message), "") << message;
        EXPECT_EQ(audio->GetSoundSequenceCount(), 0);
        EXPECT_EQ(Game::Services::GetSaveData()->GetValue(13), c.banked);
        flow->m_hFrontEnd = nullptr;
    }
}

// The saved screen settings answer the saved full-screen choice, whatever
// entry of the screen's list the saved size names.
TEST_F(TickTest, TheSavedScreenSettingsAnswerTheSavedFullScreenChoice)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::SaveData> save = Game::Services::GetSaveData();
    Game::Services::GetScreenMetrics()->BuildResolutionList();
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-1, 0}, {7, 1}, {2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        save->SetValue(9, c.first), save->SetValue(8, c.second);
        EXPECT_EQ(flow->ApplySavedScreenSettings(), c.second);
    }
}

// A section start returns the playing 2D effects to the pool, a section
// the music runs on into keeping the persistent ones; the score system
// takes the sounds and counter of the level's kind.
TEST_F(TickTest, ASectionStartClearsThe2DEffectsAndPicksTheScoreSoundsOfTheLevelsKind)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::Effect2DSystem> fx = flow->m_hEffects2D;
    // Two playing effects, each a node with a renderer under the system's
    // roots (the fixture has no effect prefab to fill the pool from).
    auto playing = [&](bool persistent)
    {
        Ref<Game::Effect2D> e = static_cast<Game::Effect2D*>(rt::NewObject(rt::ClassOf<Game::Effect2D>()));
        e->m_hActiveRoot = fx->m_hActiveRoot, e->m_hStorageRoot = fx->m_hStorageRoot;
        e->m_hNode = m_Util->CreateNode(Str("Effect"), fx->m_hActiveRoot->get_gameObject());
        e->m_hNode->m_hRenderer = e->m_hNode->m_hGameObject->AddComponent<Z::MeshRenderer>();
        e->m_bActive = true, e->m_bPersistent = persistent;
        return e;
    };
    Ref<Game::Effect2D> kept = playing(true), dropped = playing(false);
    fx->m_hActive->Add(kept), fx->m_hActive->Add(dropped);
    flow->StartSection(flow->m_hRunner, 0, -1, true, false, false);
    ASSERT_EQ(fx->m_hActive->get_Count(), 1);
    EXPECT_EQ(fx->m_hActive->get_Item(0), kept);
    EXPECT_FALSE(dropped->m_bActive);
    dropped->m_bActive = true;
    fx->m_hActive->Add(dropped);
    flow->StartSection(flow->m_hRunner, 0, -1, false, false, false);
    EXPECT_EQ(fx->m_hActive->get_Count(), 0);
    EXPECT_FALSE(kept->m_bActive);

    Ref<Game::ScoreSystem> score = flow->m_hScoreSystem;
    flow->m_hRunner->m_b2DLevel = true;
    flow->StartSection(flow->m_hRunner, 0, -1, false, false, false);
    EXPECT_EQ(score->m_hSounds, (*score->m_hSoundSets)[1]);
    flow->m_hRunner->m_b2DLevel = false;
    flow->StartSection(flow->m_hRunner, 0, -1, false, false, false);
    EXPECT_EQ(score->m_hSounds, (*score->m_hSoundSets)[0]);
}

// The frame tick steps the judge's windows; the presentation tick only its
// prompts, so a set-up flow's frame moves a window's clock by one frame.
TEST_F(TickTest, TheJudgesWindowsStepOncePerFrameOfASetUpFlow)
{
    struct Case
    {
        int32_t introMode;
        float stepped;
    } cases[] = {{-1, 0.02f}, {2, 0.02f}, {3, 0.02f}, {1, 0.0f}};
    for (const Case& c : cases)
    {
        Ref<flowtest::TickFlow> flow = MakeRunning();
        flow->m_iIntroMode = c.introMode, flow->m_fIntroDuration = 10.0f;
        Ref<Game::ActionJudge> judge = flow->m_hActionJudge;
        ASSERT_NE(judge, nullptr);
        judge->OpenWindow(-1, false, false, 0, 0, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f);
        for (int32_t frame = 1; frame <= 3; ++frame)
        {
            flow->TickFrame(0.02f);
            flow->TickPresentation(0.02f);
            EXPECT_NEAR(judge->m_hWindows->get_Item(0)->m_fTimeToMoment, 1.0f - c.stepped * static_cast<float>(frame), 1e-6f)
                << "intro mode " << c.introMode << ", frame " << frame;
        }
    }
}

// A required window left unpressed fails the player through the main
// session: the crash it schedules ends the level, a respawn's crash or,
// with the window's fail flag, the final one.
TEST_F(TickTest, ARequiredWindowLeftUnpressedCrashesThePlayer)
{
    for (const bool final : {false, true})
    {
        SCOPED_TRACE(final ? "final" : "respawn");
        Ref<flowtest::TickFlow> flow = MakeRunning();
        flow->m_iIntroMode = -1;
        // The judge judges only with a player.
        flow->SetPlayerRaw(rt::New<Game::Character>());
        Ref<Game::ActionJudge> judge = flow->m_hActionJudge;
        ASSERT_NE(judge, nullptr);
        judge->OpenWindow(-1, true, final, 0, 0, 0.1f, 0.05f, 0.1f, 0.0f, 0.0f);
        int32_t frames = 0;
        for (; frames < 60 && !flow->m_bLevelEnded; ++frames)
        {
            flow->TickFrame(0.02f);
            flow->TickPresentation(0.02f);
            flow->TickPlay(0.02f);
        }
        EXPECT_TRUE(flow->m_bLevelEnded) << "no crash in " << frames << " frames";
        EXPECT_EQ(flow->GetState(), final ? Game::kFlowLevelEndB : Game::kFlowLevelEndA);
        flow->SetPlayerRaw(nullptr);
        Z::Time::set_timeScale(1.0f);
    }
}

TEST_F(TickTest, SlowMotionModes)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::FlowTickTunables> t = flow->m_hTickTunables;
    t->m_fSlowMotionSpeedA = 0.5f, t->m_fSlowMotionSpeedB = 0.25f, t->m_fSlowMotionExtension = 2.0f;
    flow->m_hRunner->m_fLevelTime = 3.0f;
    flow->SetSlowMotion(1, true);
    EXPECT_EQ(flow->m_fSlowMotion, 1.0f);
    EXPECT_FLOAT_EQ(flow->m_fSlowMotionEnd, 3.04f);
    EXPECT_EQ(flow->m_fSlowMotionSpeed, 0.25f);
    EXPECT_EQ(flow->sounds, 1);
    // Already at full blend: a pulse plays no second start sound, and
    // a plain mode 1 only extends.
    flow->SetSlowMotion(1, true);
    EXPECT_EQ(flow->sounds, 1);
    flow->SetSlowMotion(1, false);
    EXPECT_FLOAT_EQ(flow->m_fSlowMotionEnd, 5.0f);
    flow->m_fSlowMotion = 0.0f;
    flow->SetSlowMotion(1, false);
    EXPECT_EQ(flow->m_fSlowMotionEnd, Game::GameSessionState::kNever);
    EXPECT_EQ(flow->sounds, 2);
    flow->SetSlowMotion(0, false);
    EXPECT_EQ(flow->m_fSlowMotionSpeed, 0.5f);
    flow->m_fSlowMotion = 0.25f;
    flow->SetSlowMotion(7, false);
    EXPECT_EQ(flow->m_fSlowMotion, 0.25f) << "other modes do nothing";
}
}  // namespace
}  // namespace scenefixture

namespace scenefixture
{
namespace
{
TEST_F(TickTest, ASingleSceneLevelStartsAgainAfterItsEndOrItsIntro)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    Ref<Z::Material> overlay = flow->GetOverlayMaterial();
    const int32_t progress = Z::Shader::PropertyToID(Str(GameFlowController::kProgressProperty));
    const int32_t texture = Z::Shader::PropertyToID(Str(GameFlowController::kTextureProperties[0]));
    // Playing towards its end: the flow leaves it alone.
    runner->m_fLevelTime = 4.0f;
    overlay->SetFloat(progress, 0.5f);
    flow->TickFrame(0.01f);
    EXPECT_TRUE(runner->m_bPlaying);
    EXPECT_EQ(overlay->GetFloat(progress), 0.5f);

    // At its end, without an intro: stopped with the run's state reset and
    // the overlay neutral; the next frame starts it from its start frame.
    runner->m_fLevelTime = 10.0f;
    flow->TickFrame(0.01f);
    EXPECT_FALSE(runner->m_bPlaying);
    EXPECT_EQ(overlay->GetFloat(progress), 0.0f);
    EXPECT_EQ(overlay->GetTexture(texture), nullptr);
    flow->TickFrame(0.01f);
    EXPECT_TRUE(runner->m_bPlaying);

    // After a crash (intro mode 0): stopped at once, started again only
    // once the intro is over.
    flow->m_iIntroMode = 0;
    flow->m_fIntroTime = 0.0f;
    flow->m_fIntroDuration = 0.5f;
    flow->TickFrame(0.01f);
    EXPECT_FALSE(runner->m_bPlaying);
    flow->TickFrame(0.01f);
    EXPECT_FALSE(runner->m_bPlaying) << "the intro still runs";
    flow->m_fIntroTime = 0.6f;
    flow->TickFrame(0.01f);
    EXPECT_TRUE(runner->m_bPlaying);
}

// A level's own opening covers its first seconds from the start frame; its
// closing the seconds before the end.  Either is there by an index or by a
// name.
TEST_F(TickTest, TheLevelsOpeningAndClosingCoverTheirLengths)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    runner->m_iStartFrame = 120;
    runner->m_fOpeningLength = 2.0f;
    runner->m_fClosingLength = 1.5f;
    const struct
    {
        int32_t index;
        const char* name;
        float level, remaining;
        bool opening, closing;
    } cases[] = {
        {0, nullptr, 2.5f, 0.0f, false, false},
        {0, "", 2.5f, 0.0f, false, false},
        {3, nullptr, 2.0f + 2.0f - 0.01f, 1.5f, true, true},
        {3, nullptr, 2.0f + 2.0f, 1.51f, false, false},
        {0, "Named", 2.0f, -1.0f, true, true},
    };
    for (const auto& c : cases)
    {
        runner->m_iOpeningIndex = runner->m_iClosingIndex = c.index;
        runner->m_hOpeningName = runner->m_hClosingName = c.name != nullptr ? Str(c.name) : nullptr;
        runner->m_fLevelTime = c.level;
        EXPECT_EQ(runner->IsInOpening(), c.opening) << c.index << " " << c.level;
        EXPECT_EQ(runner->IsInClosing(c.remaining), c.closing) << c.index << " " << c.remaining;
    }
}

// A single scene's level shows its opening from the frame it starts and
// its closing once the time left is within it, each entered once.
TEST_F(TickTest, ASingleSceneLevelEntersItsOpeningAtItsStartAndItsClosingNearItsEnd)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hFrontEnd = FrontEnd();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    // Definitions 5 and 6 last 15 s and 16 s.
    runner->m_iOpeningIndex = 6, runner->m_fOpeningLength = 2.0f;
    runner->m_iClosingIndex = 7, runner->m_fClosingLength = 1.5f;
    runner->m_bPlaying = false;
    flow->TickFrame(0.01f);
    ASSERT_TRUE(runner->m_bPlaying);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelOpening);
    EXPECT_EQ(flow->m_hTransition->m_fDuration, 15.0f);
    // Later frames of the opening run its clock on.
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        runner->m_fLevelTime = 0.5f + 0.1f * static_cast<float>(frame);
        flow->TickFrame(0.01f);
    }
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelOpening);
    EXPECT_GT(flow->m_fStateTime, 0.0f);
    flow->SetState(Game::kFlowIdle);
    runner->m_fLevelTime = 8.5f - 0.01f;
    flow->TickFrame(0.01f);
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle) << "more than the closing left";
    runner->m_fLevelTime = 8.5f;
    flow->TickFrame(0.01f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelClosing);
    EXPECT_EQ(flow->m_hTransition->m_fDuration, 16.0f);
    runner->m_fLevelTime = 9.0f;
    flow->TickFrame(0.01f);
    flow->TickFrame(0.01f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelClosing);
    EXPECT_GT(flow->m_fStateTime, 0.0f) << "not entered again";

    // A crash inside the opening keeps its own transition.
    flow->SetState(Game::kFlowLevelEndA);
    flow->m_iIntroMode = 1, flow->m_fIntroTime = 0.0f, flow->m_fIntroDuration = 5.0f;
    runner->m_fLevelTime = 1.0f;
    flow->TickFrame(0.01f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelEndA);
    // Without an opening a start stays idle.
    flow->m_iIntroMode = -1;
    flow->SetState(Game::kFlowIdle);
    runner->m_iOpeningIndex = 0;
    runner->m_bPlaying = false;
    flow->TickFrame(0.01f);
    ASSERT_TRUE(runner->m_bPlaying);
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle);
}

TEST_F(TickTest, AnOpeningOrClosingShorterThanItsSpanPlaysOnceAStart)
{
    // Transitions of 0.5 s over an opening of 2 s and a closing of 1.5 s.
    SetEveryTransitionsLength(0.5f);
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hFrontEnd = FrontEnd();
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    runner->m_iOpeningIndex = 6, runner->m_fOpeningLength = 2.0f;
    runner->m_iClosingIndex = 7, runner->m_fClosingLength = 1.5f;
    runner->m_bPlaying = false;
    // Counts the entries of a state over the frames from a to b level seconds.
    auto play = [&](float from, float to, int32_t state) {
        int32_t entries = 0;
        for (float time = from; time < to; time += 1.0f / 60.0f)
        {
            runner->m_fLevelTime = time;
            flow->TickFrame(1.0f / 60.0f);
            entries += flow->GetState() == state && flow->m_bStateEntered ? 1 : 0;
        }
        return entries;
    };
    EXPECT_EQ(play(0.0f, 2.0f, Game::kFlowLevelOpening), 1);
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle) << "the opening ended inside its span";
    EXPECT_EQ(play(2.0f, 8.0f, Game::kFlowLevelClosing), 0);
    EXPECT_EQ(play(8.0f, 9.99f, Game::kFlowLevelClosing), 1);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelClosing) << "played out, it holds its end up to the level's end";
    EXPECT_GT(flow->m_fStateTime, 1.0f);

    // Once the level has been left, the next start plays its opening again.
    flow->SetState(Game::kFlowIdle);
    runner->m_bPlaying = false;
    runner->m_fLevelTime = 0.0f;
    EXPECT_EQ(play(0.0f, 1.0f, Game::kFlowLevelOpening), 1);
}

TEST_F(TickTest, ASectionedLevelSwitchesOnTheFirstFrameItsStartIsReached)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    const std::vector<Ref<Game::LevelRunner>> runners = AddSections(flow, 2);
    // The second section's music starts half a second into the song.
    runners[1]->m_iBeatOffsetFrames = 30;
    // A launched player whose music is still counting in: nothing plays.
    flow->m_hMusicPlayer = rt::New<Z::GameObject>(Str("Music"))->AddComponent<Game::MusicTrackPlayer>();
    flow->m_hMusicPlayer->m_bLaunchFinished = true;
    flow->m_hMusicPlayer->m_fStartDelay = 1000.0f;
    const float start = Game::FrameTime::ToSeconds(30 + 600);
    // The input's aim of the first section is reset at the switch only.
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    input->m_fAimBlend = 1.0f, input->m_iLastActionId = 4;
    flow->m_fMusicTime = std::nextafter(start, 0.0f);
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->m_iSectionIndex, 0) << "just before the start";
    EXPECT_EQ(flow->m_hRunner, runners[0]);
    EXPECT_FLOAT_EQ(input->m_fAimBlend, 1.0f);
    flow->m_fMusicTime = start;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->m_iSectionIndex, 1);
    EXPECT_EQ(flow->m_hRunner, runners[1]);
    EXPECT_FLOAT_EQ(input->m_fAimBlend, 0.0f);
    EXPECT_EQ(input->m_iLastActionId, -1);
    Game::Services::m_hInput = nullptr;
    EXPECT_EQ(flow->GetSectionTime(), 0.0f);
    EXPECT_FALSE(runners[0]->m_bPlaying) << "the first section's runner stopped";
    EXPECT_TRUE(runners[1]->m_bPlaying);
    // The last section has none after it.
    flow->m_fMusicTime = 100.0f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->m_iSectionIndex, 1);
}

// After a crash's intro a sectioned level starts its section again, except
// for a player who struggles where no checkpoint is left to start from: the
// flow lets them on to the next section, as a respawn and with the input
// afresh.  The last section has none to skip to.  The skip dialog's keep
// trying (its option 5, told to the session in the frame it is chosen)
// keeps that restart in the section; the next struggle's restart, asked
// nothing more, is let on again.
TEST_F(TickTest, AStrugglingPlayerAtTheSectionsLastCheckpointIsLetOnToTheNextSection)
{
    struct Case
    {
        bool struggling;
        int32_t checkpoints;  // of the first two sections' runners
        int32_t startedFrom;  // the checkpoint the attempt started from; -1 none
        int32_t section;      // the section crashed in
        int32_t started;      // the section started after the intro
        bool keptTrying;      // the skip dialog's option 5 was chosen
        const char* what;
    } cases[] = {
        {false, 0, -1, 0, 0, false, "not struggling: the section again"},
        {true, 0, -1, 0, 1, false, "struggling in a section without checkpoints: the next"},
        {true, 2, 0, 0, 0, false, "struggling with a checkpoint left: the section again"},
        {true, 2, 1, 0, 1, false, "struggling from the last checkpoint: the next"},
        {true, 2, -1, 0, 0, false, "struggling from the section's start before its checkpoints"},
        {true, 0, -1, 2, 2, false, "struggling in the last section: it again"},
        {true, 0, -1, 0, 0, true, "struggling without checkpoints, kept trying: the section again"},
        {true, 2, 1, 0, 0, true, "struggling from the last checkpoint, kept trying: the section again"},
    };
    for (const Case& c : cases)
    {
        Ref<flowtest::TickFlow> flow = MakeRunning();
        const std::vector<Ref<Game::LevelRunner>> runners = AddSections(flow, 3);
        for (int32_t i = 0; i < 2; ++i)
        {
            runners[i]->m_hCheckpoints = rt::New<Game::List<Ref<Game::CheckpointMarker>>>();
            for (int32_t k = 0; k < c.checkpoints; ++k)
            {
                Ref<Game::CheckpointMarker> marker = rt::New<Game::CheckpointMarker>();
                marker->time = Game::FrameTime::ToSeconds(600 * i + 200 * (k + 1));
                runners[i]->m_hCheckpoints->Add(marker);
            }
        }
        flow->m_iSectionIndex = c.section;
        Ref<Game::LevelRunner> crashed = runners[c.section];
        flow->m_hRunner = crashed;
        crashed->m_bPlaying = true;
        flow->m_hCheckpoint->marker = c.startedFrom >= 0 ? crashed->m_hCheckpoints->get_Item(c.startedFrom) : nullptr;
        for (int32_t i = 0; i < (c.struggling ? 5 : 1); ++i)
            flow->m_hScoreSystem->OnEvent(24, 0);
        ASSERT_EQ(flow->IsStruggling(), c.struggling) << c.what;
        // The crash's intro has played out.
        flow->m_iIntroMode = 1, flow->m_fIntroDuration = 1.0f, flow->m_fIntroTime = 2.0f;
        flow->m_fSectionTime = 3.0f;
        Ref<Game::GameInput> input = rt::New<Game::GameInput>();
        Game::Services::m_hInput = input;
        input->m_fAimBlend = 1.0f, input->m_iLastActionId = 4;
        if (c.keptTrying)
            flow->OnSkipOption5();
        flow->TickFrame(0.0f);
        Game::Services::m_hInput = nullptr;
        const bool skipped = c.started != c.section;
        EXPECT_EQ(flow->m_iSectionIndex, c.started) << c.what;
        EXPECT_EQ(flow->m_hRunner, runners[c.started]) << c.what;
        EXPECT_TRUE(runners[c.started]->m_bPlaying) << c.what;
        EXPECT_EQ(runners[c.started]->GetLevelTime(false), Game::FrameTime::ToSeconds(600 * c.started)) << c.what << ": from its start";
        if (skipped)
            EXPECT_FALSE(crashed->m_bPlaying) << c.what;
        // A skip starts as a respawn does (state 4), a restart as a plain
        // section start (state 3).
        EXPECT_EQ(flow->GetState(), skipped ? Game::kFlowSectionStartB : Game::kFlowSectionStartA) << c.what;
        EXPECT_EQ(flow->GetSectionTime(), skipped ? 0.0f : 3.0f) << c.what;
        EXPECT_EQ(input->m_iLastActionId, skipped ? -1 : 4) << c.what;
        if (!c.keptTrying)
            continue;
        // The next attempt crashes where this one did, and its intro plays
        // out with no answer given: let on.
        flow->m_hCheckpoint->marker = c.startedFrom >= 0 ? crashed->m_hCheckpoints->get_Item(c.startedFrom) : nullptr;
        flow->m_iIntroMode = 1, flow->m_fIntroTime = 2.0f;
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->m_iSectionIndex, 1) << c.what << ": the answer counted once";
        EXPECT_TRUE(runners[1]->m_bPlaying) << c.what;
        EXPECT_FALSE(crashed->m_bPlaying) << c.what;
    }
}

// The song's end in a sectioned level: the flow leads out of the level
// (state 8) on the first frame whose song time reaches the clip's length
// less the player's end margin, once, however long the runner plays on;
// the level's end waits for it until the leave starts; the level's result
// is taken as the leave starts and outlives the leave's reset of the
// score; the leave's end stops the runner, and a runner that has stopped
// ends the level.
TEST_F(TickTest, ASectionedLevelLeavesOnceWhenItsSongHasPlayedOutAndEndsWhenItsRunnerStops)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    flow->m_hFrontEnd = FrontEnd();
    Ref<Game::LevelSectionEntry> section = rt::New<Game::LevelSectionEntry>();
    section->m_iSceneIndex = 0, section->m_iEndFrame = 600;
    flow->m_hSections->Add(section);
    Ref<Game::LoadedSceneEntry> scene = rt::New<Game::LoadedSceneEntry>();
    scene->m_hRunner = flow->m_hRunner;
    flow->m_hLoadedScenes->Add(scene);
    flow->m_iSectionIndex = 0;
    Ref<Game::LevelRunner> runner = flow->m_hRunner;
    // The song: the 8 s intro clip; a start counting in keeps it silent.
    Ref<Z::AudioClip> song = Z::Resources::Load<Z::AudioClip>(Str("Sounds/LevelIntro"));
    ASSERT_TRUE(song != nullptr);
    Ref<Game::MusicTrackPlayer> player = rt::New<Z::GameObject>(Str("Music"))->AddComponent<Game::MusicTrackPlayer>();
    flow->m_hMusicPlayer = player;
    player->m_hMusicSource = player->get_gameObject()->AddComponent<Z::AudioSource>();
    player->m_hMusicSource->set_clip(song);
    player->m_fStartDelay = 1000.0f;
    const float end = song->get_length() - Game::MusicTrackPlayer::kEndMargin;

    // A run's score: two judged actions and a coin.
    ASSERT_NE(flow->m_hScoreSystem.Get(), nullptr);
    flow->m_hScoreSystem->OnEvent(0, 3);
    flow->m_hScoreSystem->OnEvent(0, 2);
    flow->OnLevelEvent(10, -1);
    const int32_t scored = flow->m_hScoreSystem->GetScore();
    ASSERT_GT(scored, 0);

    // Before the launch has finished there is no song end.
    flow->m_fMusicTime = end;
    EXPECT_FALSE(flow->IsMusicStarted());
    player->m_bLaunchFinished = true;
    EXPECT_TRUE(flow->IsMusicStarted());
    // A frame before the end: still the level, whose end waits for the leave.
    flow->m_fMusicTime = end - 1.0f / 60.0f;
    EXPECT_FALSE(flow->IsMusicStarted());
    EXPECT_TRUE(flow->IsSongEndPending());
    flow->TickFrame(1.0f / 60.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle);
    EXPECT_TRUE(flow->GetLevelResult() == nullptr);
    flow->m_fMusicTime = end;
    flow->TickFrame(1.0f / 60.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLeaveLevel);
    // The leave has started: the level may go, its result is kept.
    EXPECT_FALSE(flow->IsSongEndPending());
    ASSERT_TRUE(flow->GetLevelResult() != nullptr);
    EXPECT_EQ(flow->GetLevelResult()->m_score, scored);
    // The leave runs out and resets the score; the level has been left, so
    // its runner's play stops and the flow ends the level back to the menu
    // in the same frame, with no second leave; the result taken stays the
    // level's.
    flow->m_fStateTime = flow->m_hTransition->m_fDuration + 0.01f;
    flow->TickFrame(1.0f / 60.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle);
    EXPECT_FALSE(runner->m_bPlaying);
    EXPECT_TRUE(flow->m_hRunner == nullptr);
    EXPECT_FALSE(flow->IsSongEndPending());
    EXPECT_EQ(flow->m_hScoreSystem->GetScore(), 0);
    ASSERT_TRUE(flow->GetLevelResult() != nullptr);
    EXPECT_EQ(flow->GetLevelResult()->m_score, scored);
}

// The level's end completes the level: on the first frame the last
// section's runner has played its timeline to its length, the flow raises
// the level's result (score event 27: the counter shows it) and takes the
// result, once however many frames the end stays reached; an earlier
// section's end, a stopped runner or a story level whose run has finished
// raises nothing.  The result is ranked against the song of the front
// end's page (page 3: song 2, whose silver threshold the score meets).  A
// new start may complete again.
TEST_F(TickTest, TheLastSectionsEndRaisesTheLevelsResultOncePerRun)
{
    struct Case
    {
        int32_t section;  // the section playing at its end, of two
        bool playing;
        bool storyRunDone;
        bool takenBefore;  // the song's leave took the result before the end
        bool raised;
        const char* what;
    } cases[] = {
        {1, true, false, false, true, "the last section's end"},
        {1, true, false, true, true, "the end after the song's leave took the result"},
        {0, true, false, false, false, "the first section's end hands over"},
        {1, false, false, false, false, "a stopped runner is no end"},
        {1, true, true, false, false, "a story level's finished run"},
    };
    for (const Case& c : cases)
    {
        Ref<flowtest::TickFlow> flow = MakeRunning();
        flow->m_hFrontEnd = FrontEnd();
        const std::vector<Ref<Game::LevelRunner>> runners = AddSections(flow, 2);
        flow->m_iSectionIndex = c.section;
        Ref<Game::LevelRunner> runner = runners[c.section];
        flow->m_hRunner = runner;
        runner->m_fTimelineLength = 10.0f;
        runner->m_bPlaying = c.playing;
        if (c.storyRunDone)
        {
            flow->m_hFrontEnd->m_bLevelFlag = true;
            flow->m_hFrontEnd->m_iSelectedItem = Game::FrontEndController::kLastPlainItem + 1;
            flow->m_hScoreSystem->m_inRun = true;
        }
        flow->m_hScoreSystem->OnEvent(0, 3);
        const int32_t scored = flow->m_hScoreSystem->GetScore();
        ASSERT_GT(scored, 0) << c.what;
        Ref<Game::ScoreCounter> counter = flow->m_hScoreSystem->GetCounter();
        ASSERT_NE(counter.Get(), nullptr) << c.what;
        flow->m_hFrontEnd->m_CurrentPage = 3;
        Ref<Game::SaveData> save = Game::Services::GetSaveData();
        save->SetRankThreshold(2, 0, scored + 1), save->SetRankThreshold(2, 1, scored), save->SetRankThreshold(2, 2, 1);

        runner->m_fLevelTime = std::nextafter(10.0f, 0.0f);
        if (c.takenBefore)
            flow->TakeLevelResult();
        flow->TickFrame(0.0f);
        EXPECT_FALSE(counter->IsResultShown()) << c.what << ": before the end";
        EXPECT_EQ(flow->GetLevelResult() != nullptr, c.takenBefore) << c.what;
        runner->m_fLevelTime = 10.0f;
        flow->TickFrame(0.0f);
        EXPECT_EQ(counter->IsResultShown(), c.raised) << c.what;
        EXPECT_EQ(flow->GetLevelResult() != nullptr, c.raised || c.takenBefore) << c.what;
        if (!c.raised)
            continue;
        EXPECT_EQ(flow->GetLevelResult()->m_score, scored) << c.what;
        Ref<Game::ScoreCounterStyle> style = counter->m_hStyle;
        EXPECT_EQ((*style->m_hStates)[Game::ScoreCounterStyle::kResult]->m_hRamp, (*style->m_hRankRamps)[1]) << c.what << ": silver";
        // The end stays reached: the result is not taken again.
        Ref<Game::ScoreResult> taken = flow->GetLevelResult();
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->GetLevelResult(), taken) << c.what << ": taken once";
        // A new start of the section is a new run.
        flow->StartSection(runner, 600, 1200, false, false, false);
        EXPECT_TRUE(flow->GetLevelResult() == nullptr) << c.what;
    }
}

// A level of a campaign through the carousel ends without a rank of its
// own: the end raises the result once, the score system takes the run's
// carried values (13 and 14) and keeps the counter's value, the result is
// taken for the front end, and the frames the end stays reached raise
// nothing more.  Outside a campaign, or without a front end, the session
// is in no such run.
TEST_F(TickTest, ACampaignLevelsEndCarriesTheRunsScoreOnceInPlaceOfARank)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    EXPECT_FALSE(flow->IsCarryOverRun()) << "no front end";
    Ref<Game::FrontEndController> fe = FrontEnd();
    flow->m_hFrontEnd = fe;
    EXPECT_FALSE(flow->IsCarryOverRun()) << "no campaign";
    // A campaign from page 24 playing the song of page 7.
    fe->m_CampaignMode = true, fe->m_ReturnPage = 24, fe->m_CurrentPage = 7;
    ASSERT_FALSE(fe->IsStoryLevelSelected());
    EXPECT_TRUE(flow->IsCarryOverRun());
    EXPECT_EQ(flow->GetCurrentSongIndex(), 6);
    Ref<Game::SaveData> save = Game::Services::GetSaveData();
    save->SetValue(13, 1700), save->SetValue(14, 5);
    Ref<Game::LevelRunner> runner = AddSections(flow, 1)[0];
    runner->m_fTimelineLength = 10.0f;
    runner->m_bPlaying = true;
    flow->m_hScoreSystem->OnEvent(0, 3);
    const int32_t scored = flow->m_hScoreSystem->GetScore();
    ASSERT_GT(scored, 0);
    Ref<Game::ScoreCounter> counter = flow->m_hScoreSystem->GetCounter();
    ASSERT_NE(counter.Get(), nullptr);
    counter->m_showRequested = true;

    runner->m_fLevelTime = 10.0f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->lastEvent, 27);
    EXPECT_FALSE(counter->IsResultShown());
    EXPECT_FALSE(counter->m_showRequested);
    EXPECT_TRUE(flow->m_hScoreSystem->IsInRun());
    EXPECT_EQ(flow->m_hScoreSystem->m_carriedScore, 1700);
    EXPECT_EQ(flow->m_hScoreSystem->m_carriedExtra, 5);
    ASSERT_TRUE(flow->GetLevelResult() != nullptr);
    EXPECT_EQ(flow->GetLevelResult()->m_score, scored);
    // The end stays reached: nothing is raised again.
    flow->lastEvent = -1;
    save->SetValue(13, 1800);
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->lastEvent, -1);
    EXPECT_EQ(flow->m_hScoreSystem->m_carriedScore, 1700);
}

// The flow's frame ends with the input's late step: while an aim window
// runs engaged the input tints the screen with its engaged ramp, and once
// the window is over and released it clears the tint again.  A paused
// frame stops before it.
TEST_F(TickTest, TheFlowsFrameRunsTheInputsLateStep)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    Ref<Game::CurveRGBA> ramp = rt::New<Game::CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(1);
    (*colours)[0] = Z::Color(1.0f, 0.5f, 0.0f, 0.4f);
    ramp->SetFromColors(colours, 1.0f);
    input->m_hTintCurveEngaged = ramp;
    input->m_fAimTimeLeft = 1.0f, input->m_bAimEngaged = true, input->m_bAimOver = false, input->m_fAimCharge = 0.5f;

    flow->m_bPaused = true;
    flow->TickFrame(1.0f / 60.0f);
    EXPECT_FALSE(input->m_bScreenTinted) << "a paused frame";
    flow->m_bPaused = false;
    flow->TickFrame(1.0f / 60.0f);
    EXPECT_TRUE(input->m_bScreenTinted) << "the window engaged";
    // Over and fully released: no tint.
    input->m_fAimTimeLeft = 0.0f, input->m_bAimEngaged = false, input->m_bAimOver = true;
    flow->TickFrame(1.0f / 60.0f);
    EXPECT_FALSE(input->m_bScreenTinted) << "the window over";
    Game::Services::m_hInput = nullptr;
}

// A section before another shows its opening, else its closing as the next
// one's start comes near, unless its flags skip them; the last section has
// only its opening.
TEST_F(TickTest, ASectionsOpeningAndClosingComeBeforeTheNextSectionsStart)
{
    Ref<flowtest::TickFlow> flow = MakeRunning();
    // The transitions of definitions 1 and 2 last 11 s and 12 s.
    flow->m_hFrontEnd = FrontEnd();
    const std::vector<Ref<Game::LevelRunner>> runners = AddSections(flow, 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        runners[i]->m_iStartFrame = 600 * i;
        runners[i]->m_iOpeningIndex = 2, runners[i]->m_fOpeningLength = 1.0f;
        runners[i]->m_iClosingIndex = 3, runners[i]->m_fClosingLength = 2.0f;
    }
    flow->m_hMusicPlayer = rt::New<Z::GameObject>(Str("Music"))->AddComponent<Game::MusicTrackPlayer>();
    flow->m_hMusicPlayer->m_bLaunchFinished = true;
    flow->m_hMusicPlayer->m_fStartDelay = 1000.0f;
    // Each case below stands for a fresh start, whose opening and closing
    // have not played yet.
    auto freshStart = [&] { flow->m_bOpeningPlayed = flow->m_bClosingPlayed = false; };
    // The second section starts at 10 s of the song.
    const struct
    {
        bool noOpening, noClosing;
        float level, music;
        int32_t state;
    } cases[] = {
        {false, false, 0.5f, 0.5f, Game::kFlowLevelOpening},
        {true, false, 0.5f, 0.5f, Game::kFlowIdle},
        {false, false, 5.0f, 5.0f, Game::kFlowIdle},
        {false, false, 8.5f, 8.5f, Game::kFlowLevelClosing},
        {false, true, 8.5f, 8.5f, Game::kFlowIdle},
        // The opening goes first, even this near the next start.
        {false, false, 0.5f, 9.0f, Game::kFlowLevelOpening},
    };
    for (const auto& c : cases)
    {
        flow->SetState(Game::kFlowIdle);
        freshStart();
        runners[0]->m_bNoOpening = c.noOpening, runners[0]->m_bNoClosing = c.noClosing;
        runners[0]->m_fLevelTime = c.level;
        flow->m_fMusicTime = c.music;
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->GetState(), c.state) << c.level << " " << c.music << " " << c.noOpening << c.noClosing;
        EXPECT_EQ(flow->m_iSectionIndex, 0);
    }
    // In the closing nothing enters the opening.
    flow->SetState(Game::kFlowIdle);
    freshStart();
    runners[0]->m_bNoClosing = false;
    runners[0]->m_fLevelTime = flow->m_fMusicTime = 8.5f;
    flow->TickFrame(0.0f);
    ASSERT_EQ(flow->GetState(), Game::kFlowLevelClosing);
    runners[0]->m_fLevelTime = 0.5f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelClosing);
    // Played out, it holds its end.
    flow->m_fStateTime = 100.0f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelClosing);

    // The last section: its opening only, entered once.
    flow->SetState(Game::kFlowIdle);
    freshStart();
    flow->m_iSectionIndex = 1;
    flow->m_hRunner = runners[1];
    runners[1]->m_fLevelTime = 10.0f + 0.5f;
    flow->m_fMusicTime = 10.5f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelOpening);
    flow->m_fStateTime = 0.25f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowLevelOpening);
    EXPECT_GE(flow->m_fStateTime, 0.25f) << "not entered again";
    flow->SetState(Game::kFlowIdle);
    runners[1]->m_fLevelTime = 19.5f;
    flow->m_fMusicTime = 19.5f;
    flow->TickFrame(0.0f);
    EXPECT_EQ(flow->GetState(), Game::kFlowIdle) << "no closing after the last section";

    // Over the section's entry (state 7, which a section start enters) or
    // a crash, neither the opening nor the closing cuts in: each waits for
    // the transition to end and starts then, while its time still lasts.
    const struct
    {
        int32_t section;
        float time;
        int32_t over, then;
    } waits[] = {
        {0, 0.5f, Game::kFlowEnterLevel, Game::kFlowLevelOpening},
        {0, 8.5f, Game::kFlowEnterLevel, Game::kFlowLevelClosing},
        {0, 0.5f, Game::kFlowLevelEndB, Game::kFlowLevelOpening},
        {1, 10.5f, Game::kFlowEnterLevel, Game::kFlowLevelOpening},
    };
    for (const auto& w : waits)
    {
        freshStart();
        flow->m_iSectionIndex = w.section;
        flow->m_hRunner = runners[w.section];
        runners[w.section]->m_fLevelTime = w.time;
        flow->m_fMusicTime = w.time;
        flow->SetState(w.over);
        flow->TickFrame(0.0f);
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->GetState(), w.over) << w.section << " " << w.time;
        flow->SetState(Game::kFlowIdle);
        flow->TickFrame(0.0f);
        EXPECT_EQ(flow->GetState(), w.then) << w.section << " " << w.time;
    }
}
}  // namespace
}  // namespace scenefixture

namespace flowtest
{
// A session whose action button the test presses and whose positioned
// score events it lists.
struct PromptFlow : Game::GameFlowController
{
    bool press = false;
    bool IsPromptActionPressed(float) override { return press; }
    void SendScoreEventAt(int32_t kind, int32_t id, float x, float y, float) override { g_sent.push_back({float(kind), float(id), x, y}); }
    ZERUZ_CLASS(PromptFlow, Game::GameFlowController, "Game.dll", "Game", "PromptFlow") {}
};
}  // namespace flowtest

ZERUZ_REGISTER(flowtest::PromptFlow)

namespace scenefixture
{
namespace
{
class PromptTest : public FlowTest
{
protected:
    // Frames of 1/64 s keep the window's times exact.
    static constexpr float kDt = 1.0f / 64.0f;
    Ref<flowtest::PromptFlow> MakePrompting()
    {
        flowtest::g_sent.clear();
        Ref<flowtest::PromptFlow> flow = Make<flowtest::PromptFlow>();
        GameFlowController::CreateMarkerPool();
        m_Prompt = rt::New<Game::ButtonPromptDef>();
        // A window of one second from frame 120, at a quarter of the
        // screen right of and below the centre, its marker after 30 frames.
        m_Prompt->m_iWindowFrame = 180;
        m_Prompt->m_bRelative = true;
        m_Prompt->m_fRelativeX = 0.5f, m_Prompt->m_fRelativeY = -0.5f;
        m_Prompt->m_iMarkerDelayFrames = 30;
        m_Prompt->m_iTargetKind = 3;
        m_Prompt->m_hPressCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 4.0f, 1.0f);
        return flow;
    }
    // One presentation frame: the flow's prompt step, then the judge's.
    static void Frame(Ref<flowtest::PromptFlow> flow, bool press)
    {
        Game::GameSessionState::SetUnscaledDeltaTime(kDt);
        flow->press = press;
        flow->UpdatePrompt(kDt);
        flow->m_hActionJudge->UpdatePrompts(kDt);
    }
    static float Left(Ref<flowtest::PromptFlow> flow) { return flow->m_hActionJudge->GetPromptTimeLeft(flow->m_iPromptHandle); }
    // Frames without a press while the window has more than `left` to go.
    static void RunDownTo(Ref<flowtest::PromptFlow> flow, float left)
    {
        for (int32_t guard = 0; Left(flow) > left && guard < 1000; ++guard)
            Frame(flow, false);
    }
    void TearDown() override
    {
        m_Prompt = nullptr;
        FlowTest::TearDown();
    }
    Ref<Game::ButtonPromptDef> m_Prompt;
};

TEST_F(PromptTest, AWindowOpensOnceAndOnlyWhenLongerThanTheLead)
{
    Ref<flowtest::PromptFlow> flow = MakePrompting();
    const float lead = flow->GetPromptLeadTime();
    ASSERT_GT(lead, 0.0f);
    // A window ending exactly one lead from now is not opened.
    m_Prompt->m_iWindowFrame = 120 + Game::FrameTime::ToFrames(lead);
    flow->StartPrompt(m_Prompt, 120, -1, -1);
    EXPECT_EQ(flow->m_iPromptHandle, -1);
    EXPECT_FALSE(flow->IsPromptOpen());

    m_Prompt->m_iWindowFrame = 180;
    flow->StartPrompt(m_Prompt, 120, 2, -1);
    ASSERT_TRUE(flow->IsPromptOpen());
    const int32_t handle = flow->m_iPromptHandle;
    EXPECT_EQ(flow->m_iPromptBlendA, 2);
    EXPECT_EQ(flow->m_fPromptHoldTime, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(flow->m_hActionJudge->GetPromptDuration(handle), lead + 1.0f) << "the judge's lead, then the window";
    const Z::Vector2 at = flow->GetPromptWindowPoint();
    // From the screen's centre, where the score popups and 2D effects
    // measure theirs from.
    EXPECT_FLOAT_EQ(at.x, 0.25f * float(Z::Screen::get_width()));
    EXPECT_FLOAT_EQ(at.y, -0.25f * float(Z::Screen::get_height()));
    // A second prompt while one is open is ignored.
    flow->StartPrompt(m_Prompt, 120, 5, 5);
    EXPECT_EQ(flow->m_iPromptHandle, handle);
    EXPECT_EQ(flow->m_iPromptBlendA, 2);
}

TEST_F(PromptTest, TheFirstPressCountsAtOnceAndASecondWithinFortyMillisecondsNot)
{
    Ref<flowtest::PromptFlow> flow = MakePrompting();
    flow->StartPrompt(m_Prompt, 120, -1, -1);
    // Presses during the lead count nothing.
    for (int32_t i = 0; i < 8; ++i)
        Frame(flow, true);
    EXPECT_EQ(flow->m_iPromptPresses, 0);
    RunDownTo(flow, 1.0f);
    Frame(flow, true);
    EXPECT_EQ(flow->m_iPromptPresses, 0) << "exactly one lead in is not past it";
    Frame(flow, true);
    EXPECT_EQ(flow->m_iPromptPresses, 1) << "the hold time starts at the largest float";
    // 1/64 and 2/64 s later: too soon; 3/64 s (0.047) later: counted.
    Frame(flow, true);
    Frame(flow, true);
    EXPECT_EQ(flow->m_iPromptPresses, 1);
    Frame(flow, true);
    EXPECT_EQ(flow->m_iPromptPresses, 2);
    const Z::Vector2 at = flow->GetPromptWindowPoint();
    ASSERT_EQ(flowtest::g_sent.size(), 2u);
    EXPECT_EQ(flowtest::g_sent[0], (std::array<float, 4>{7.0f, 1.0f, at.x, at.y}));
    EXPECT_EQ(flowtest::g_sent[1], (std::array<float, 4>{7.0f, 2.0f, at.x, at.y}));
    EXPECT_FALSE(flow->m_bPromptCommitted);
}

// While a prompt runs, player 0's rig blends its limb poses by the prompt's
// intensity, which eases towards the press curve at 32 per second; a cancel
// puts the blend back to 0.  Without a player or rig nothing is driven.
TEST_F(PromptTest, ThePromptsIntensityBlendsPlayerZerosLimbPosesUntilItIsCancelled)
{
    Ref<flowtest::PromptFlow> flow = MakePrompting();
    flow->StartPrompt(m_Prompt, 120, -1, -1);
    RunDownTo(flow, 1.0f);
    Frame(flow, true);
    Frame(flow, true);
    ASSERT_EQ(flow->m_iPromptPresses, 1);
    // No player yet: the frame runs as before.
    Frame(flow, false);
    Ref<Game::Character> player = rt::New<Game::Character>();
    Ref<Z::GameObject> rigObject = rt::New<Z::GameObject>(Str("Rig"));
    player->m_hRig = rigObject->AddComponent<Game::CharacterRig>();
    flow->SetPlayerRaw(player);
    // A rig without its limb attachment is skipped.
    Frame(flow, false);
    player->m_hRig->m_hLimbs = rigObject->AddComponent<Game::LimbAttachment>();
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        // One press on a curve from 0 to 1 over 4 presses: towards 0.25, half
        // the way each frame of 1/64 s.
        const float before = flow->m_fPromptIntensity;
        Frame(flow, false);
        const float expected = before + (0.25f - before) * 0.5f;
        EXPECT_FLOAT_EQ(flow->m_fPromptIntensity, expected) << frame;
        EXPECT_FLOAT_EQ(player->m_hRig->m_hLimbs->m_fBlend, expected) << frame;
    }
    ASSERT_GT(player->m_hRig->m_hLimbs->m_fBlend, 0.2f);
    flow->CancelButtonPrompt(false);
    EXPECT_EQ(player->m_hRig->m_hLimbs->m_fBlend, 0.0f);
    flow->SetPlayerRaw(nullptr);
    Z::Object::DestroyImmediate(rigObject.Get());
}

TEST_F(PromptTest, TheCommitNearTheEnd)
{
    struct Case
    {
        const char* what;
        float lastPressLeft;  // the time left at the last counted press (0: none)
        bool pressAtEnd;      // pressed once with 0.2 s or less left
        int32_t presses;
        bool committed;
    };
    const Case cases[] = {
        {"a press under 0.5 s back commits without another", 0.6f, false, 1, true},
        {"one further back does not", 0.8f, false, 1, false},
        {"no press counts at 0.2 s left, yet it commits", 0.0f, true, 0, true},
        {"no press at all", 0.0f, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<flowtest::PromptFlow> flow = MakePrompting();
        flow->StartPrompt(m_Prompt, 120, -1, -1);
        if (c.lastPressLeft > 0.0f)
        {
            RunDownTo(flow, c.lastPressLeft);
            Frame(flow, true);
        }
        RunDownTo(flow, c.pressAtEnd ? 0.2f : 0.0f);
        if (c.pressAtEnd)
            Frame(flow, true);
        EXPECT_EQ(flow->m_iPromptPresses, c.presses);
        EXPECT_EQ(flow->m_bPromptCommitted, c.committed);
        if (c.committed)
        {
            const Z::Vector2 at = flow->GetPromptWindowPoint();
            EXPECT_EQ(flow->m_vPromptPosition.x, at.x) << "not in the level's final stretch";
            EXPECT_EQ(flow->m_vPromptPosition.y, at.y);
        }
        // Run the window out: the marker of kind 8 carries the presses.
        for (int32_t guard = 0; flow->IsPromptOpen() && guard < 1000; ++guard)
            Frame(flow, false);
        ASSERT_FALSE(flow->IsPromptOpen());
        Frame(flow, false);
        EXPECT_EQ(flow->m_iPromptHandle, -1);
        ASSERT_EQ(flow->m_hPromptMarkers->get_Count(), 1);
        Ref<Game::ScreenMarker> marker = flow->m_hPromptMarkers->get_Item(0);
        EXPECT_EQ(marker->m_iKind, 8);
        EXPECT_EQ(marker->m_iId, c.presses);
        EXPECT_FLOAT_EQ(marker->m_fDelay, 0.5f);
        EXPECT_EQ(marker->m_hTarget, nullptr) << "kind 3 without an object follows nothing";
        EXPECT_EQ(flow->m_fPromptIdleTime, 0.0f) << "the end keeps the idle time";
        Frame(flow, false);
        EXPECT_EQ(flow->m_fPromptIdleTime, kDt);
        // Back to the pool without a popup.
        flow->m_bLevelEnded = true;
        flow->UpdateMarkers(1.0f);
        EXPECT_EQ(flow->m_hPromptMarkers->get_Count(), 0);
    }
}

// A story level (the front end's selection past the plain items) shows its
// results in the flow's intro modes 0 and 1: the results clock stands while
// the flow is in a transition and runs on the unscaled frame time
// otherwise; in the first frame past the screen's length the level ends,
// the overlay quad goes off, the intro mode clears and the front end goes
// back to its carousel state.  A plain selection shows no results.
TEST_F(TickTest, AStoryLevelsResultsRunOnTheFlowsClockAndTheirEndReturnsToTheMenu)
{
    const float savedUnscaled = Game::GameSessionState::GetUnscaledDeltaTime();
    Game::GameSessionState::SetUnscaledDeltaTime(0.25f);
    Ref<flowtest::TickFlow> flow = MakeRunning();
    Ref<Game::FrontEndController> fe = FrontEnd();
    flow->m_hFrontEnd = fe;
    fe->ResultsTunables.Show = 1.0f, fe->ResultsTunables.Idle = 1.0f, fe->ResultsTunables.Hide = 1.0f;
    fe->m_bLevelFlag = true;
    fe->m_iSelectedItem = 3;
    flow->m_iIntroMode = 1, flow->m_fIntroTime = 0.0f, flow->m_fIntroDuration = 100.0f;
    flow->TickPresentation(0.25f);
    EXPECT_EQ(fe->m_fResultsTime, 0.0f) << "a plain level has no results here";

    fe->m_iSelectedItem = 25;
    ASSERT_TRUE(fe->IsStoryLevelSelected());
    fe->SetState(4);
    flow->m_iState = Game::kFlowLevelEndA;
    ASSERT_TRUE(flow->IsInState());
    flow->TickPresentation(0.25f);
    EXPECT_EQ(fe->m_fResultsTime, 0.0f) << "the clock stands while the flow is in a transition";
    flow->m_iState = Game::kFlowIdle;
    ASSERT_NE(flow->m_hOverlayQuad, nullptr);
    flow->m_hOverlayQuad->m_hRenderer->set_enabled(true);
    int32_t endedAt = -1;
    for (int32_t frame = 1; frame <= 20 && endedAt < 0; ++frame)
    {
        flow->TickPresentation(0.25f);
        if (flow->m_iIntroMode == -1)
            endedAt = frame;
        else
        {
            EXPECT_FLOAT_EQ(fe->m_fResultsTime, 0.25f * static_cast<float>(frame));
        }
    }
    // 3 s of results: 3.25 on the thirteenth frame is the first past it.
    EXPECT_EQ(endedAt, 13);
    EXPECT_EQ(fe->GetState(), 1);
    EXPECT_FALSE(flow->m_hOverlayQuad->m_hRenderer->get_enabled());
    EXPECT_EQ(flow->m_hRunner, nullptr) << "the level has ended";
    Game::GameSessionState::SetUnscaledDeltaTime(savedUnscaled);
}
}  // namespace
}  // namespace scenefixture
