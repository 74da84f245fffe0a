// The front end built from a scene made object by object in the scene
// utilities' world: a scene camera, the screen quad, the menu stage with
// the menu root holding the title page (eight layouts, layout 3 of seven
// children) and 23 song pages (clear score 500, thresholds 3000, 2000,
// 1000, three items), and the twenty panels with the three touch twins.
// Widgets that show a texture offset or an alpha carry a quad renderer.
#include <gtest/gtest.h>

#include <optional>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/actors/IntListUtil.h"
#include "game/actors/TextureSheetLoader.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/services/Localization.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/menu/MenuTile.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/input/TouchInput.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/GameTunables.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/text/GlyphTextBuilder.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "game/services/ReactionTable.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "platform/social/SocialClient.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "scripting-api/ZeruzEngine.ImageConversionModule/ImageConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/game/actors/ActorSoundStage.h"
#include "tests/game/flow/NullDevice.h"
#include "tests/game/scene/SceneFixture.h"
#include "tests/scripting-api/ZeruzEngine.AnimationModule/AnimationApiSupport.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;
using FE = FrontEndController;

// The log's lines while one is alive.
class LogCapture
{
public:
    LogCapture()
    {
        Messages().clear();
        SetLogEntryCallback(&Capture);
    }
    ~LogCapture() { SetLogEntryCallback(nullptr); }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> m;
        return m;
    }

    // The build's own line: the scene has no game mixer, so the audio
    // service's start-up complaint may come first.
    static std::string BuildError()
    {
        for (const std::string& m : Messages())
            if (m.rfind("Game audio cannot start", 0) != 0)
                return m;
        return "";
    }

private:
    static bool Capture(const LogEntry& entry)
    {
        Messages().push_back(entry.message != nullptr ? entry.message : "");
        return true;
    }
};

void SetScreenSize(int width, int height)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.SetRenderingSize(width, height);
    SetScreenManager(&screen);
}

constexpr int32_t kMenuLayer = 12;

#define FRONTEND_TUNING_RESOURCES "resource prefabs/frontend/menusettings 1:60\nresource prefabs/frontend/unlocktuning 1:63\n"
const char kDescription[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
layer 12 Menu
object 13 ResourceManager
resource prefabs/quad 1:40
resource prefabs/frontend/pagedivider 1:40
resource prefabs/hud/scoredigit 1:40
resource prefabs/frontend/scoredigit 1:40
resource fonts/menutest 1:80
)" FRONTEND_TUNING_RESOURCES R"(
object 2000 MonoScript
name MenuSettings
class MenuSettings
namespace Game
assembly Game.dll
object 2001 MonoScript
name UnlockTuning
class UnlockTuning
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 40 GameObject
name Quad
active 1
component 41
component 42
component 43
object 41 Transform
object 42 MeshFilter
mesh 50
object 43 MeshRenderer
material 44
object 44 Material
name QuadMaterial
object 50 Mesh
name Quad
readable 1
vertices -0.5 -0.5 0 0.5 -0.5 0 -0.5 0.5 0 0.5 0.5 0
uv 0 2 0 0 1 0 0 1 1 1
submesh 0 triangles 0 1 2 2 1 3
object 60 GameObject
name MenuSettings
active 1
component 61
component 62
object 61 Transform
object 62 MonoBehaviour
script 1:2000
enabled 1
field SideChangeTime 0.75
field ASide.RiddleTextRamp 70
field BSide.SolvedTextRamp 71
field IdleBeat.WheelRampBSide 70
object 63 GameObject
name UnlockTuning
active 1
component 64
component 65
object 64 Transform
object 65 MonoBehaviour
script 1:2001
enabled 1
field UnlockTuning.OpenTime 3.5
field UnlockTuning.MusicPitch 0 1 1 1.5
field UnlockTuning.RampC 71
object 70 Texture2D
name TuningRampRed
size 8 1
format 4
readable 1
pattern solid 255 0 0 255
object 71 Texture2D
name TuningRampTeal
size 8 1
format 4
readable 1
pattern solid 0 128 128 255
object 80 Font
name MenuTest
dynamic 1
embed /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
fontname DejaVu Sans
size 16
material 81
object 81 Material
name MenuTestFontMaterial
)";

class FrontEndBuildTest : public scenefixture::SceneUtilFixture
{
protected:
    const char* Description() const override { return kDescription; }
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        // The tuning prefabs' script assets load with the managers, before
        // the prefabs that use them.
        for (int32_t id : {2000, 2001})
            ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", id)), nullptr) << id;
        scenefixture::JoinModuleAssemblies();
        gametest::JoinTextAssembly();
        gametest::InstallNullDevice();
        const char* old = std::getenv("ZERUZ_SANDBOX_ROOT");
        m_OldRoot = old != nullptr ? old : "";
        setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        m_SavedData = Services::m_hSaveData;
        Services::m_hSaveData = save = rt::New<SaveData>(true);
        // No record yet: the account is known, so saves reach the sandbox.
        // The persistent folder is the process's first sandbox, so an
        // earlier case's (or run's) record is taken away first.
        std::remove(rt::ToUtf8(SaveData::GetFilePath().Get()).c_str());
        save->Load();
        SetScreenSize(1920, 1080);
        // Game-pad controls unless a test gives the input a touch reader:
        // the input counts as set up, as the flow leaves it before the
        // front end builds, so it keeps whatever reader it holds.
        m_Input = Services::GetInput();
        m_SavedSetUp = m_Input->m_bSetUp;
        m_Input->m_bSetUp = true;
        m_SavedTouch = m_Input->m_hTouch;
        m_Input->m_hTouch = nullptr;
        MakeScene();
    }
    void TearDown() override
    {
        TearDownScene();
        m_Input->m_hTouch = m_SavedTouch;
        m_Input->m_bSetUp = m_SavedSetUp;
        Services::m_hSaveData = m_SavedData;
        if (m_OldRoot.empty())
            unsetenv("ZERUZ_SANDBOX_ROOT");
        else
            setenv("ZERUZ_SANDBOX_ROOT", m_OldRoot.c_str(), 1);
        // The world goes first: the meshes the build cloned and loaded free
        // their buffers through the device that made them.
        SceneUtilFixture::TearDown();
        gametest::RemoveNullDevice();
    }

    // Everything the scene and the build made at the top of the hierarchy.
    void TearDownScene()
    {
        for (const char* made : {FE::kDisplayCameraName, "UnlockGroupCopy1", "UnlockGroupCopy2"})
            while (Ref<Z::GameObject> go = Find(made))
                Z::Object::DestroyImmediate(go.Get());
        for (Ref<Z::GameObject>& go : m_Roots)
            if (go != nullptr)
                Z::Object::DestroyImmediate(go.Get());
        m_Roots.clear();
        fe = nullptr;
    }
    static std::string Name(Z::Object* o) { return Z::Object::op_Equality(o, nullptr) ? "" : rt::ToUtf8(o->get_name().Get()); }
    Ref<Z::GameObject> Make(const std::string& name, Ref<Z::GameObject> parent)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str(name.c_str()));
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform(), false);
        else
            m_Roots.push_back(go);
        return go;
    }
    // A quad with its own renderer, so that its material shows offsets.
    Ref<MenuQuad> Sprite(const std::string& name, Ref<Z::GameObject> parent)
    {
        Ref<Z::GameObject> go = Instance("prefabs/quad");
        go->set_name(Str(name.c_str()));
        go->get_transform()->SetParent(parent->get_transform(), false);
        return go->AddComponent<MenuQuad>();
    }
    Ref<MenuTextLabel> Text(const std::string& name, Ref<Z::GameObject> parent)
    {
        return Make(name, parent)->AddComponent<MenuTextLabel>();
    }
    void Variants(Ref<Z::GameObject> go)
    {
        Make(FE::kTouchVariant, go);
        Make(FE::kPadVariant, go);
    }

    void MakeScene()
    {
        Make(FE::kSceneCameraName, nullptr)->AddComponent<Z::Camera>();
        Ref<Z::GameObject> quad = Instance("prefabs/quad");
        quad->set_name(Str(FE::kScreenQuadName));
        m_QuadMaterial = quad->GetComponent<Z::Renderer>()->get_sharedMaterial();
        m_Roots.push_back(quad);
        Ref<Z::GameObject> stage = Make(FE::kMenuStageName, nullptr);
        Ref<Z::GameObject> root = Make(FE::kMenuRootName, stage);
        fe = Make("FrontEnd", nullptr)->AddComponent<FrontEndController>();

        Ref<Z::GameObject> title = Make(FE::kTitlePageName, root);
        Variants(title);
        Text(FE::kTitleTextName, title)->m_hSourceText = Str("TITLE");
        // The logo's two parts, the second inactive.
        Make("LogoA", title)->AddComponent<MenuEmblem>();
        Ref<Z::GameObject> logoB = Make("LogoB", title);
        logoB->AddComponent<MenuEmblem>();
        logoB->SetActive(false);
        for (int32_t b = 0; b < 4; ++b)
        {
            Sprite(FE::kTitleButtonNames[b], title);
            Text(FE::kTitleButtonTextNames[b], title);
        }
        for (int32_t v = 0; v < 8; ++v)
        {
            Ref<Z::GameObject> layout = Make("Layout" + std::to_string(v), title);
            if (v != 3)
                continue;
            for (int32_t j = 1; j <= 6; ++j)
                Text("Label", Make("Option3_0" + std::to_string(j), layout));
            Text("Label", Make("Spare3", layout));
        }
        for (int32_t p = 1; p <= 23; ++p)
        {
            Ref<Z::GameObject> page = Make("Song" + std::to_string(p), root);
            Variants(page);
            Ref<MenuSongSettings> song = page->AddComponent<MenuSongSettings>();
            song->m_clearScore = 500;
            song->m_threshold0 = 3000, song->m_threshold1 = 2000, song->m_threshold2 = 1000;
            song->m_itemCount = 3;
            song->m_levelNumber = 100 + p;
            // Odd pages carry their own base colour.
            if (p % 2 == 1)
                page->AddComponent<MenuColorSet>()->m_tintColor = Z::Color(0.01f * static_cast<float>(p), 0.5f, 0.25f, 1.0f);
            for (const char* row : {FE::kBestRowName, FE::kClearRowName, "ThresholdRow1", "ThresholdRow2", "ThresholdRow3"})
                Text("Label", Make(row, page));
            Ref<Z::GameObject> items = Make(FE::kItemRowName, page);
            items->get_transform()->set_localPosition(Z::Vector3(10.0f, -200.0f, 0.0f));
            for (int32_t k = 1; k <= 8; ++k)
                Sprite("Item" + std::to_string(k), items);
            Sprite("ArrowPrev", page);
            Sprite("ButtonBack", page);
            Sprite("ButtonStart", page);
            Sprite(FE::kTouchMarkerNames[0], page);
            Text(FE::kButtonTextNames[0], page);
            Text(FE::kButtonTextNames[1], page);
            Sprite("ArrowNext", page)->get_gameObject()->GetComponent<Z::Renderer>()->set_enabled(false);
            if (p == 1)
                Make("Anchor", page)->AddComponent<MenuScreenAnchor>();
            Ref<Z::GameObject> dots = Make(FE::kDotRowName, page);
            dots->get_transform()->set_localPosition(Z::Vector3(-220.0f, -300.0f, 0.0f));
            Sprite("Dot", dots);
        }
        for (int32_t i = 0; i < FE::kPanelCount; ++i)
        {
            MakePanel(i, FE::kPanelNames[i]);
            if (std::string(FE::kPanelNames[i]) != FE::kTouchPanelNames[i])
                MakePanel(i, FE::kTouchPanelNames[i]);
        }
    }
    void MakePanel(int32_t i, const char* name)
    {
        Ref<Z::GameObject> panel = Make(name, nullptr);
        Variants(panel);
        // Two submenus' own colours: the settings list's and the plain
        // panel's.
        if (i == 5 || i == 18)
        {
            Ref<MenuColorSet> colours = panel->AddComponent<MenuColorSet>();
            colours->m_tintColor = i == 5 ? Z::Color(1.0f, 1.0f, 1.0f, 1.0f) : Z::Color(0.25f, 0.75f, 1.0f, 1.0f);
            colours->m_backgroundColor = i == 5 ? Z::Color(0.0f, 0.1f, 0.2f, 1.0f) : Z::Color(0.3f, 0.1f, 0.4f, 1.0f);
        }
        auto nodes = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                Make(n, panel);
        };
        auto sprites = [&](int32_t count) {
            for (int32_t n = 1; n <= count; ++n)
                Text(std::string(name) + " label " + std::to_string(n), Sprite("Sprite" + std::to_string(n), panel)->get_gameObject());
        };
        auto texts = [&](int32_t count) {
            for (int32_t n = 1; n <= count; ++n)
                Text("Text" + std::to_string(n), panel);
        };
        switch (i)
        {
        case 0: texts(2); break;
        case 1: nodes({"Frame"}); sprites(9); break;
        case 2: nodes({"ScoreDigits"}); texts(2); break;
        case 4: nodes({"Card", "Frame"}); sprites(5); texts(2); break;
        case 5: case 6: case 7:
        {
            nodes({"Frame", "Tooltip"});
            // The list's entries and choices, each with its text.
            const int32_t entries[3][2] = {{12, 19}, {20, 22}, {23, 30}}, choices[3][2] = {{0, 32}, {33, 40}, {41, 59}};
            for (int32_t k = entries[i - 5][0]; k <= entries[i - 5][1]; ++k)
            {
                Ref<Z::GameObject> entry = Sprite(rt::ToUtf8(FE::EntryName(k).Get()), panel)->get_gameObject();
                entry->AddComponent<MenuTextLabel>();
                entry->AddComponent<OptionSelector>();
            }
            for (int32_t k = choices[i - 5][0]; k <= choices[i - 5][1]; ++k)
                Sprite(rt::ToUtf8(FE::ChoiceName(k).Get()), panel)->get_gameObject()->AddComponent<MenuTextLabel>();
            // The settings list's entry labels and markers.
            if (i == 5)
                for (int32_t k = 12; k <= 19; ++k)
                {
                    Text(rt::ToUtf8(FE::LabelName(k).Get()), panel);
                    Sprite(rt::ToUtf8(FE::MarkerName(k).Get()), panel);
                }
            // The third list's entry labels, without markers.
            if (i == 7)
                for (int32_t k = 23; k <= 30; ++k)
                    Text(rt::ToUtf8(FE::LabelName(k).Get()), panel);
            break;
        }
        case 8: nodes({"Subtitle", "Hearts"}); sprites(2); break;
        case 9: sprites(4); break;
        case 10: nodes({"Subtitle"}); sprites(1); break;
        case 13:
            nodes({"Subtitle", "WheelAnchor", "WheelOption", "WheelA", "WheelB", "WheelTouch"});
            Text("WheelHeader", panel);
            break;
        case 15: case 16: texts(1); break;
        case 18: sprites(2); texts(2); break;
        case 19:
            sprites(6);
            Make("Anchor", panel)->AddComponent<MenuScreenAnchor>();
            break;
        default: break;
        }
    }
    Ref<Z::GameObject> Find(const char* name) { return Z::GameObject::Find(Str(name).Get()); }
    Ref<MenuPage> Page(int32_t p) { return fe->m_hPages->get_Item(p); }
    static float OffsetX(MenuQuad* q) { return q->GetMaterial()->GetTextureOffset(Z::Shader::PropertyToID(Str("_MainTex"))).x; }

    std::string m_OldRoot;
    Ref<SaveData> m_SavedData;
    Ref<SaveData> save;
    Ref<FrontEndController> fe;
    Ref<Z::Material> m_QuadMaterial;
    Ref<GameInput> m_Input;
    Ref<TouchDragInput> m_SavedTouch;
    bool m_SavedSetUp = false;
    std::vector<Ref<Z::GameObject>> m_Roots;
};

// The whole build on a 16:9 screen: the render path, the pages and their
// widgets, the title menu, the panels' item keys, the settled save.
TEST_F(FrontEndBuildTest, BuildsTheRenderPathPagesTitleMenuAndPanelsAndStandsInStateOne)
{
    // A save written before (song 0's first threshold set), which Build
    // loads: display value 4, items 0 and 2 of song 0 collected.
    save->SetRankThreshold(0, 0, 1);
    save->SetValue(6, 4);
    save->SetSongFlags(0, 0b101);
    ASSERT_TRUE(save->SaveAndSync());
    save->SetValue(6, 3);
    LogCapture log;
    fe->Build();
    for (const std::string& m : LogCapture::Messages())
        EXPECT_EQ(m.find("Front end"), std::string::npos) << m;
    ASSERT_TRUE(fe->m_Built);
    EXPECT_EQ(fe->m_State, 1);
    // It stands on the title page, the opening waiting for the session.
    EXPECT_EQ(fe->m_CurrentPage, 0);
    EXPECT_TRUE(fe->m_OpeningPending);
    EXPECT_TRUE(fe->m_AwaitSession);
    EXPECT_EQ(save->GetValue(6), 2);
    EXPECT_EQ(save->GetValue(2), 3);
    EXPECT_EQ(save->GetValue(5), 1);
    EXPECT_EQ(save->GetValue(17), 1);
    EXPECT_EQ(save->GetValue(18), 1);

    // The scene camera draws into the texture the display camera shows.
    Ref<Z::RenderTexture> texture = fe->m_hSceneTexture;
    ASSERT_NE(texture.Get(), nullptr);
    EXPECT_EQ(fe->m_hRenderCamera->get_targetTexture(), texture);
    EXPECT_FLOAT_EQ(fe->m_hRenderCamera->get_orthographicSize(), 540.0f);
    EXPECT_EQ(fe->m_hRenderCameraNode->m_hTransform->get_localPosition().z, -1000.0f);
    EXPECT_EQ(fe->m_hCamera->get_cullingMask(), 1 << kMenuLayer);
    EXPECT_EQ(fe->m_hScreenQuad->m_hTransform->get_parent(), fe->m_hCameraNode->m_hTransform);
    EXPECT_EQ(fe->m_hScreenQuad->m_hTransform->get_localPosition().z, 600.0f);
    EXPECT_FLOAT_EQ(fe->m_hScreenQuad->m_hTransform->get_localScale().x, 1920.0f);
    EXPECT_FLOAT_EQ(fe->m_hScreenQuad->m_hTransform->get_localScale().y, 1080.0f);
    EXPECT_EQ(fe->m_hWipeRenderer->get_sharedMaterial(), fe->m_hTransitionMaterial) << "the quad's own instance";
    EXPECT_NE(fe->m_hTransitionMaterial, m_QuadMaterial);
    EXPECT_FALSE(fe->m_hDivider->m_hRenderer->get_enabled());
    EXPECT_EQ(fe->m_hDivider->m_hTransform->get_parent()->get_gameObject(), Find(FE::kMenuStageName));

    // 24 pages, all inactive on the menu layer; arrows of pages 1 to 22 on.
    ASSERT_EQ(fe->GetPageCount(), 24);
    EXPECT_EQ(fe->m_SongCount, 23);
    for (int32_t p = 0; p < 24; ++p)
    {
        EXPECT_EQ(Page(p)->m_id, p);
        EXPECT_FALSE(Page(p)->m_hNode->m_hGameObject->get_activeSelf()) << p;
        if (p > 0)
        {
            EXPECT_EQ(Page(p)->m_hNode->m_hGameObject->get_layer(), kMenuLayer) << p;
            EXPECT_EQ(Page(p)->m_hNode->m_hTransform->get_localPosition().z, 900.0f) << p;
            EXPECT_EQ(Page(p)->m_hSpriteB->get_gameObject()->GetComponent<Z::Renderer>()->get_enabled(), p <= 22) << p;
            ASSERT_EQ(Page(p)->m_hColorSource != nullptr, p % 2 == 1) << "the page object's own colours, page " << p;
            if (p % 2 == 1)
            {
                EXPECT_FLOAT_EQ(Page(p)->m_hColorSource->m_tintColor.r, 0.01f * static_cast<float>(p));
            }
        }
    }
    // The title logo's parts, inactive ones too, each started.
    ASSERT_TRUE(fe->m_hLogoParts != nullptr);
    ASSERT_EQ(fe->m_hLogoParts->get_Count(), 2);
    for (int32_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(Name(fe->m_hLogoParts->get_Item(k).Get()), k == 0 ? "LogoA" : "LogoB");
        ASSERT_TRUE(fe->m_hLogoParts->get_Item(k)->GetNode() != nullptr) << k;
    }
    // Dots of page 1: alphas by distance from its own song.
    Ref<MenuPage> first = Page(1);
    ASSERT_EQ(first->m_hDots->get_Length(), 23);
    EXPECT_FLOAT_EQ((*first->m_hDots)[0]->m_fAlphaB, 1.0f);
    EXPECT_FLOAT_EQ((*first->m_hDots)[5]->m_fAlphaB, 0.75f);
    EXPECT_FLOAT_EQ((*first->m_hDots)[22]->m_fAlphaB, 0.2f);
    EXPECT_EQ(Name((*first->m_hDots)[3].Get()), "3");
    EXPECT_FLOAT_EQ((*first->m_hDots)[22]->get_transform()->get_localPosition().x, 440.0f) << "spacing |2 x -220| / 22";
    // Items 0 and 2 of 3 collected; the row moved by (3 - 1) x -36.
    EXPECT_FLOAT_EQ(OffsetX((*first->m_hItemIcons)[0].Get()), 0.5f);
    EXPECT_FLOAT_EQ(OffsetX((*first->m_hItemIcons)[1].Get()), 0.0f);
    EXPECT_FLOAT_EQ(OffsetX((*first->m_hItemIcons)[2].Get()), 0.5f);
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ((*first->m_hItemIcons)[k]->get_gameObject()->GetComponent<Z::Renderer>()->get_enabled(), k < 3) << k;
    EXPECT_FLOAT_EQ(first->m_hNode->m_hTransform->Find(Str(FE::kItemRowName))->get_localPosition().x, 10.0f - 72.0f);
    // A best score of 0 shows no best-score row; targets written.
    EXPECT_FALSE(Page(2)->m_hNode->m_hTransform->Find(Str(FE::kBestRowName))->get_gameObject()->get_activeSelf());
    EXPECT_EQ(save->GetClearScore(0), 500);
    EXPECT_EQ(save->GetRankThreshold(22, 2), 1000);

    // The title menu: options 1, 2, 3, 4, 6 of layout 3; the rest hidden.
    ASSERT_NE(fe->m_hTitleMenuPages.Get(), nullptr);
    MenuSlot* home = (*fe->m_hTitleMenuPages)[3].Get();
    std::vector<std::string> options;
    for (int32_t i = 0; i < home->m_hOptionNodes->get_Count(); ++i)
        options.push_back(Name(home->m_hOptionNodes->get_Item(i)->m_hGameObject.Get()));
    EXPECT_EQ(options, (std::vector<std::string>{"Option3_01", "Option3_02", "Option3_03", "Option3_04", "Option3_06"}));
    EXPECT_EQ(home->m_hOptionTexts->get_Count(), 5);
    EXPECT_NE(home->m_hSpareNode, nullptr);
    EXPECT_EQ(fe->m_TitleMenuPage, 3);
    EXPECT_EQ(fe->m_TitleMenuPreviousPage, 8);
    EXPECT_EQ(fe->m_TitleMenuCursor[0], 1);
    Ref<Z::Transform> titleNode = Page(0)->m_hNode->m_hTransform;
    for (int32_t v = 0; v < 8; ++v)
        EXPECT_EQ(titleNode->Find(Str(("Layout" + std::to_string(v)).c_str()))->get_gameObject()->get_activeSelf(), v == 3) << v;
    EXPECT_EQ(rt::ToUtf8(fe->m_hTitleText->GetText().Get()), "");

    // Panels: every key built, inactive on the menu layer; the item keys.
    for (int32_t i = 0; i < FE::kPanelCount; ++i)
    {
        ASSERT_TRUE(fe->m_hScreens->ContainsKey(i)) << i;
        EXPECT_FALSE(fe->IsScreenShown(i)) << i;
    }
    Ref<MenuTextLabel> key41;
    ASSERT_TRUE(fe->m_hTextItems->TryGetValue(41, &key41));
    EXPECT_EQ(Name(key41.Get()), "UnlockNotice label 1") << "text key 41 labels sprite key 39 (panel 19's sprite 1)";
    Ref<MenuQuad> key39;
    ASSERT_TRUE(fe->m_hSpriteItems->TryGetValue(39, &key39));
    EXPECT_EQ(Name(key39.Get()), "Sprite1");
    ASSERT_NE(fe->m_hScoreDisplay.Get(), nullptr);
    EXPECT_EQ(fe->m_hScoreDisplay->m_value, 1234567);
    // Without touch controls the pad twins are used, the touch ones hidden.
    EXPECT_EQ(Name(fe->m_hScreens->get_Item(1).Get()), "PauseMenu");
    EXPECT_EQ(Name(fe->m_hScreens->get_Item(4).Get()), "SkipDialog");
    // Sounds without a definition: channel -1, id 0.
    EXPECT_EQ((*fe->m_Sounds)[1], -1);
    EXPECT_EQ((*fe->m_Sounds)[12], 0);
    EXPECT_TRUE(fe->m_hWheelOption->m_hGameObject->get_activeSelf());
    // The anchors of a page and a panel, each started (it knows its
    // transform).
    ASSERT_EQ(fe->m_hEdgeAnchors->get_Count(), 2);
    for (int32_t a = 0; a < 2; ++a)
        EXPECT_NE(fe->m_hEdgeAnchors->get_Item(a)->m_hTransform, nullptr);
}

// Save value 6 settles on 2 unless it holds 2 or 3; a fresh save is reset
// before its targets are written, a written one is not.
TEST_F(FrontEndBuildTest, SettlesTheDisplayValueAndResetsOnlyAFreshSave)
{
    struct Case
    {
        int32_t display, expected;
    };
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{4, 2}, Case{2, 2}, Case{3, 3}})
    {
        // The record Build loads.
        save->SetValue(6, c.display);
        save->SetValue(16, 5);
        ASSERT_TRUE(save->SaveAndSync());
        fe->Build();
        ASSERT_TRUE(fe->m_Built);
        EXPECT_EQ(save->GetValue(6), c.expected) << c.display;
        // The first build found a fresh save and reset the progress too;
        // the later ones find the targets written and keep it.
        if (c.display == 0)
        {
            EXPECT_NE(save->GetValue(16), 5);
        }
        else
        {
            EXPECT_EQ(save->GetValue(16), 5) << c.display;
        }
        EXPECT_EQ(save->GetRankThreshold(4, 1), 2000) << "targets written over";
        // Built again on a fresh copy of the scene.
        TearDownScene();
        MakeScene();
    }
}

// With touch controls the touch twins and variants are used: the title
// page keeps its pad variant inactive, song pages lose theirs, and the
// title's and pages' button texts become touch buttons.
// The sign wheel's and the song unlock's tuning come from their prefabs:
// the ramps the prefab sets are baked (the red and teal ramps read back),
// the ones it leaves unset stay unset, and the unlock's authored values
// replace the defaults while the ones it leaves keep them.
TEST_F(FrontEndBuildTest, TheTuningPrefabsAreLoadedAndOnlyTheirSetRampsBaked)
{
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    ASSERT_NE(fe->m_hMenuSettings.Get(), nullptr);
    EXPECT_FLOAT_EQ(fe->m_hMenuSettings->SideChangeTime, 0.75f);
    ASSERT_NE(fe->m_hMenuRamps.Get(), nullptr);
    ASSERT_EQ(fe->m_hMenuRamps->get_Length(), 8);
    const Z::Color red(1.0f, 0.0f, 0.0f, 1.0f), teal(0.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    auto expectColour = [](CurveRGBA* ramp, Z::Color c, const char* what) {
        ASSERT_NE(ramp, nullptr) << what;
        const Z::Color got = ramp->Evaluate(0.5f);
        EXPECT_NEAR(got.r, c.r, 0.01f) << what;
        EXPECT_NEAR(got.g, c.g, 0.01f) << what;
        EXPECT_NEAR(got.b, c.b, 0.01f) << what;
        EXPECT_NEAR(got.a, c.a, 0.01f) << what;
    };
    // 0 first side's riddle text, 3 second side's solved text, 7 the second
    // side's wheel beat ramp.
    expectColour((*fe->m_hMenuRamps)[0].Get(), red, "ramp 0");
    expectColour((*fe->m_hMenuRamps)[3].Get(), teal, "ramp 3");
    expectColour((*fe->m_hMenuRamps)[7].Get(), red, "ramp 7");
    for (int32_t i : {1, 2, 4, 5, 6})
        EXPECT_EQ((*fe->m_hMenuRamps)[i].Get(), nullptr) << "ramp " << i;

    ASSERT_NE(fe->m_hUnlockSettings.Get(), nullptr);
    EXPECT_FLOAT_EQ(fe->UnlockTuning.OpenTime, 3.5f);
    EXPECT_FLOAT_EQ(fe->UnlockTuning.RevealTime, 2.0f);
    ASSERT_NE(fe->UnlockTuning.MusicPitch.Get(), nullptr);
    EXPECT_NEAR(fe->UnlockTuning.MusicPitch->Evaluate(1.0f), 1.5f, 1e-4f);
    EXPECT_EQ(fe->UnlockTuning.RampA.Get(), nullptr);
    expectColour(fe->UnlockTuning.RampC.Get(), teal, "unlock ramp C");
}

// The screens' ramps are baked from their groups' textures: the pause
// menu's two into the pause and the skip labels' ramps, the settings
// lists', the tooltip's, the overlays' and the title menu's; a group
// without its texture leaves the screen on its fallback.
TEST_F(FrontEndBuildTest, TheTuningGroupsRampTexturesAreBakedForTheirScreens)
{
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    EXPECT_EQ(fe->m_hSelectedRamp.Get(), nullptr);
    EXPECT_EQ(fe->m_hTooltipRamp.Get(), nullptr);
    Ref<Z::Texture2D> teal = fe->m_hUnlockSettings->m_hValues->RampC;
    ASSERT_NE(teal, nullptr);
    fe->PauseBasics->SelectedRamp = fe->PauseCloseOnSelect->BGOverlayRamp = fe->SkipOutro->BGOverlayRamp = teal;
    fe->SettingsBasics->NotSelectedButtonRamp = fe->SettingsTooltip->TooltipRamp = fe->SettingsClose->BGOverlayRamp = teal;
    fe->TitlescreenMenu->SelectedRamp = teal;
    ASSERT_TRUE(fe->LoadTuningPrefabs());
    const Z::Color want(0.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    const std::pair<CurveRGBA*, const char*> baked[] = {
        {fe->m_hSelectedRamp.Get(), "pause selected"},     {fe->m_hSkipSelectedRamp.Get(), "skip selected"},
        {fe->m_hPauseOverlayRamp.Get(), "pause overlay"}, {fe->m_hSkipOutroOverlayRamp.Get(), "skip outro overlay"},
        {fe->m_hSettingsNotSelectedRamp.Get(), "settings plain"}, {fe->m_hTooltipRamp.Get(), "tooltip"},
        {fe->m_hCloseOverlayRamp.Get(), "settings close overlay"}, {fe->m_hTitleOptionRamp.Get(), "title option"}};
    for (const auto& [ramp, what] : baked)
    {
        ASSERT_NE(ramp, nullptr) << what;
        const Z::Color got = ramp->Evaluate(0.5f);
        EXPECT_NEAR(got.g, want.g, 0.01f) << what;
        EXPECT_NEAR(got.r, want.r, 0.01f) << what;
    }
    for (CurveRGBA* unset : {fe->m_hNotSelectedRamp.Get(), fe->m_hSkipIntroOverlayRamp.Get(), fe->m_hSettingsSelectedRamp.Get()})
        EXPECT_EQ(unset, nullptr);
}

// The results digits' ramp is baked from the digit record's ramp texture;
// no tunables, no record or no texture leave the digits on white.
TEST_F(FrontEndBuildTest, TheScorePanelTakesTheDigitRecordsRampForTheResultsDigits)
{
    Ref<GameTunables> previous = Services::m_hTunables;
    Ref<GameTunables> tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<Z::GameObject> holder = rt::New<Z::GameObject>(rt::NewString("Digit record"));
    m_Roots.push_back(holder);
    Ref<MenuScoreTunables> record = holder->AddComponent<MenuScoreTunables>();
    Ref<Z::Texture2D> ramp = rt::New<Z::Texture2D>(2, 1, 4, false);
    ramp->SetPixel(0, 0, Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    ramp->SetPixel(1, 0, Z::Color(0.0f, 0.0f, 1.0f, 1.0f));
    ramp->Apply();
    const struct
    {
        const char* what;
        bool withTunables, withRecord, withTexture;
    } cases[] = {{"no tunables", false, false, false}, {"no record", true, false, false}, {"no texture", true, true, false}, {"ramp", true, true, true}};
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    Ref<MenuGroup> scorePanel = fe->m_hPanels->get_Item(2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tunables->m_hMenuScoreTunables = c.withRecord ? record : nullptr;
        record->m_hScoreRamp = c.withTexture ? ramp : nullptr;
        Services::m_hTunables = c.withTunables ? tunables : nullptr;
        // The panel's set-up again, its two text keys free for it.
        fe->m_hScoreRamp = nullptr;
        fe->m_hTextItems->Remove(44);
        fe->m_hTextItems->Remove(45);
        const bool setUp = fe->SetUpPanel(2, scorePanel, false);
        Services::m_hTunables = previous;
        ASSERT_TRUE(setUp);
        if (!c.withTexture)
        {
            EXPECT_EQ(fe->m_hScoreRamp.Get(), nullptr);
            continue;
        }
        ASSERT_NE(fe->m_hScoreRamp.Get(), nullptr);
        const Z::Color first = fe->m_hScoreRamp->Evaluate(0.0f), second = fe->m_hScoreRamp->Evaluate(0.5f);
        EXPECT_NEAR(first.r, 1.0f, 1e-2f);
        EXPECT_NEAR(first.b, 0.0f, 1e-2f);
        EXPECT_NEAR(second.r, 0.0f, 1e-2f);
        EXPECT_NEAR(second.b, 1.0f, 1e-2f);
    }
    Z::Object::DestroyImmediate(ramp.Get());
}

TEST_F(FrontEndBuildTest, WithTouchControlsTheTouchVariantsAndButtonsAreUsed)
{
    m_Input->m_hTouch = rt::New<TouchDragInput>();
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    Ref<Z::Transform> title = Page(0)->m_hNode->m_hTransform, song = Page(4)->m_hNode->m_hTransform;
    ASSERT_NE(title->Find(Str(FE::kPadVariant)), nullptr);
    EXPECT_FALSE(title->Find(Str(FE::kPadVariant))->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(title->Find(Str(FE::kTouchVariant))->get_gameObject()->get_activeSelf());
    EXPECT_EQ(song->Find(Str(FE::kPadVariant)), nullptr) << "detached and destroyed";
    EXPECT_TRUE(song->Find(Str(FE::kTouchVariant))->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Name(fe->m_hScreens->get_Item(1).Get()), "PauseMenuTouch");
    EXPECT_EQ(Name(fe->m_hScreens->get_Item(5).Get()), "SettingsListTouch");
    // Title buttons 0 to 3 first, then each song page's two.
    ASSERT_EQ(fe->m_hTouchButtons->get_Count(), 4 + 23 * 2);
    for (int32_t b = 0; b < 4; ++b)
    {
        EXPECT_EQ((*fe->m_TitleButtonIndex)[b], b);
        Ref<MenuHitRect> hit = fe->m_hTouchButtons->get_Item(b);
        EXPECT_EQ(hit->m_Direction, b % 2 == 0) << b;
        EXPECT_EQ(Name(hit->m_hSprite.Get()), FE::kTitleButtonNames[b]);
    }
    Ref<MenuHitRect> start = fe->m_hTouchButtons->get_Item(5);
    EXPECT_FALSE(start->m_Direction);
    EXPECT_EQ(Name(start->m_hSprite.Get()), "ButtonStart");
    // The arrows and the touch marker hide during page moves.
    EXPECT_EQ(Page(4)->m_hMarkerSprites->get_Count(), 3);
    EXPECT_EQ(Page(4)->m_hButtonTexts->get_Count(), 2);
}

TEST(FrontEndScreenLift, TallScreensLiftTheWheelUpTo160)
{
    struct Case
    {
        int32_t w, h, lift;
    };
    for (Case c : {Case{2560, 1600, 60}, Case{2048, 1536, 160}, Case{1920, 1080, 0}, Case{2340, 1080, 0}, Case{1080, 1920, 160}})
        EXPECT_EQ(FE::ScreenLiftFor(c.w, c.h), c.lift) << c.w << "x" << c.h;
}

// The subtitle moves by lift / 160 x 60 on the screen in use.
TEST_F(FrontEndBuildTest, TheSubtitleAndWheelAnchorRiseWithTheScreensLift)
{
    struct Case
    {
        int32_t w, h;
        float lift, subtitle;
    };
    for (Case c : {Case{2560, 1600, 60.0f, 22.5f}, Case{2048, 1536, 160.0f, 60.0f}, Case{1920, 1080, 0.0f, 0.0f}})
    {
        SetScreenSize(c.w, c.h);
        fe->Build();
        ASSERT_TRUE(fe->m_Built);
        EXPECT_FLOAT_EQ(fe->m_hWheelAnchor->m_hTransform->get_localPosition().y, c.lift) << c.w;
        EXPECT_FLOAT_EQ(fe->m_hSubtitleNode->m_hTransform->get_localPosition().y, c.subtitle) << c.w;
        TearDownScene();
        MakeScene();
    }
}

// A screen size change after the build follows the new size: a scene
// texture of the new size behind the render camera and the screen quad,
// the cameras' half height, the quad's and the divider's height, the lift
// from the built positions however often the size changes.
TEST_F(FrontEndBuildTest, ALayoutChangeFollowsTheNewScreenSizeWithoutAddingUpTheLift)
{
    SetScreenSize(1920, 1080);
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    Ref<Z::RenderTexture> first = fe->m_hSceneTexture;
    SetScreenSize(2048, 1536);
    for (int32_t round = 0; round < 2; ++round)
    {
        fe->RefreshLayout();
        Ref<Z::RenderTexture> texture = fe->m_hSceneTexture;
        EXPECT_NE(texture.Get(), first.Get());
        EXPECT_EQ(texture->get_width(), 2048);
        EXPECT_EQ(texture->get_height(), 1536);
        EXPECT_EQ(fe->m_hRenderCamera->get_targetTexture(), texture);
        // 1536 / (2048 / 16 x 9) = 4 / 3 of the 16:9 height.
        EXPECT_FLOAT_EQ(fe->m_hRenderCamera->get_orthographicSize(), 720.0f);
        EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), 720.0f);
        EXPECT_FLOAT_EQ(fe->m_hScreenQuad->m_hTransform->get_localScale().y, 1440.0f);
        EXPECT_FLOAT_EQ(fe->m_hDivider->m_hTransform->get_localScale().y, 1440.0f);
        EXPECT_FLOAT_EQ(fe->m_hWheelAnchor->m_hTransform->get_localPosition().y, 160.0f) << "round " << round;
        EXPECT_FLOAT_EQ(fe->m_hSubtitleNode->m_hTransform->get_localPosition().y, 60.0f) << "round " << round;
    }
    SetScreenSize(1920, 1080);
    fe->RefreshLayout();
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), 540.0f);
    EXPECT_FLOAT_EQ(fe->m_hWheelAnchor->m_hTransform->get_localPosition().y, 0.0f);
}

// A layout spreads the first set's dots over their row again: a row moved
// to -330 spreads its 23 dots |2 x -330| / 22 = 30 apart, the row's own
// dot staying at its origin; a second-set page's two dots are left alone.
TEST_F(FrontEndBuildTest, ALayoutSpreadsTheFirstSetsDotsOverTheirRowAgain)
{
    SetScreenSize(1920, 1080);
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    Ref<MenuPage> first = Page(1);
    ASSERT_EQ(first->m_hDots->get_Length(), 23);
    Ref<Z::Transform> row = (*first->m_hDots)[0]->get_transform()->get_parent();
    row->set_localPosition(Z::Vector3(-330.0f, row->get_localPosition().y, 0.0f));
    (*first->m_hDots)[0]->get_transform()->set_localPosition(Z::Vector3(5.0f, 0.0f, 0.0f));
    (*first->m_hDots)[7]->get_transform()->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.0f));
    fe->RefreshLayout();
    for (int32_t d : {1, 7, 22})
    {
        const Z::Vector3 at = (*first->m_hDots)[d]->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, 30.0f * static_cast<float>(d)) << d;
        EXPECT_EQ(at.y, 0.0f) << d;
        EXPECT_EQ(at.z, 0.0f) << d;
    }
    EXPECT_EQ((*first->m_hDots)[0]->get_transform()->get_localPosition().x, 5.0f) << "the first dot is not moved";
}

// Any one required object missing stops the build with its name in the
// error line, and nothing crashes.
// The controller starts before the game flow builds it, when it has no
// pages yet: the build asks the menu font's builder for the song pages'
// localized titles and subtitles at 80 once the pages exist.
TEST_F(FrontEndBuildTest, TheBuildAsksForTheSongTitlesGlyphsTheStartHadNoPagesFor)
{
    Ref<Localization> l = Services::GetLocalization();
    Ref<Z::Font> saved = l->m_hFont;
    l->m_hFont = Z::Resources::Load<Z::Font>(Str("Fonts/MenuTest"));
    ASSERT_NE(l->m_hFont.Get(), nullptr);
    l->m_hTexts->set_Item(Str("TXT_SONG_ONE"), Str("Dawn"));
    l->m_hTexts->set_Item(Str("TXT_SONG_ONE_SUB"), Str("Low Sun"));
    Ref<MenuSongSettings> song = Find("Song1")->GetComponent<MenuSongSettings>();
    song->m_hTitleKey = Str("TXT_SONG_ONE");
    song->m_hSubtitleKey = Str("TXT_SONG_ONE_SUB");
    fe->Start();
    Ref<GlyphTextBuilder> builder = fe->m_hGlyphBuilder;
    ASSERT_NE(builder.Get(), nullptr);
    EXPECT_EQ(builder->GetFallback()->GetRequested(FE::kMenuGlyphSize), nullptr) << "no pages at the start";
    fe->Build();
    ASSERT_TRUE(fe->m_Built);
    Ref<System::String> asked = builder->GetFallback()->GetRequested(FE::kMenuGlyphSize);
    ASSERT_NE(asked.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(asked.Get()), "DawnLo Su");
    fe->OnDestroy();
    l->m_hFont = saved;
    GlyphTextBuilder::ResetClassState();
}

TEST_F(FrontEndBuildTest, AMissingRequiredObjectStopsTheBuildNamingIt)
{
    struct Case
    {
        const char* path;  // object to remove, by a path from a root
        const char* named;
    };
    const Case cases[] = {
        {"MenuSceneCamera", "MenuSceneCamera"},
        {"MenuScreenQuad", "MenuScreenQuad"},
        {"MenuStage", "MenuStage"},
        {"MenuStage/MenuRoot", "MenuRoot"},
        {"MenuStage/MenuRoot/Song5/Pad", "Song5"},
        {"MenuStage/MenuRoot/Song7/BestRow", "best-score row of page \"Song7\""},
        {"MenuStage/MenuRoot/Song7/ThresholdRow2", "threshold row 2"},
        {"MenuStage/MenuRoot/Song9/ItemRow/Item8", "item icon 8"},
        {"MenuStage/MenuRoot/Song9/ItemRow", "item row"},
        {"MenuStage/MenuRoot/Song3/DotRow/Dot", "dot template"},
        {"MenuStage/MenuRoot/TitlePage/Layout3/Option3_05", "Option3_05"},
        {"SkipDialogTouch", "SkipDialogTouch"},
        {"ScorePanel", "ScorePanel"},
        {"UnlockGroup", "UnlockGroup"},
        {"PauseMenu/Frame", "Frame"},
        {"SignWheel/WheelAnchor", "WheelAnchor"},
    };
    for (const Case& c : cases)
    {
        std::string path = c.path;
        const std::string rootName = path.substr(0, path.find('/'));
        Ref<Z::GameObject> root = Find(rootName.c_str());
        ASSERT_NE(root.Get(), nullptr) << c.path;
        Ref<Z::GameObject> victim = root;
        if (path.find('/') != std::string::npos)
            victim = root->get_transform()->Find(Str(path.substr(path.find('/') + 1).c_str()))->get_gameObject();
        Z::Object::DestroyImmediate(victim.Get());
        {
            LogCapture log;
            fe->Build();
            EXPECT_FALSE(fe->m_Built) << c.path;
            bool named = false;
            for (const std::string& m : LogCapture::Messages())
                named = named || m.find(c.named) != std::string::npos;
            EXPECT_TRUE(named) << c.path << ": " << (LogCapture::Messages().empty() ? "no error" : LogCapture::Messages()[0]);
        }
        TearDownScene();
        MakeScene();
    }
    // A second object of a recognised list name, or a second header of
    // the sign wheel, stops the build with the dictionary's error.
    for (const char* panel : {"SettingsList", "SignWheel"})
    {
        if (std::string(panel) == "SettingsList")
            Sprite("Entry12", Find(panel));
        else
            Text("WheelHeader", Find(panel));
        {
            LogCapture log;
            fe->Build();
            EXPECT_FALSE(fe->m_Built) << panel;
            EXPECT_NE(LogCapture::BuildError().find(std::string(panel) + ": An item with the same key has already been added."), std::string::npos)
                << LogCapture::BuildError();
        }
        TearDownScene();
        MakeScene();
    }
    // 23 pages are needed: the title page and 21 song pages stop at 22.
    Z::Object::DestroyImmediate(Find("Song22").Get());
    Z::Object::DestroyImmediate(Find("Song23").Get());
    LogCapture log;
    fe->Build();
    EXPECT_FALSE(fe->m_Built);
    EXPECT_NE(LogCapture::BuildError().find("carousel page \"22\""), std::string::npos) << LogCapture::BuildError();
}
// A session whose pending work the test switches on and off.
struct BusySession : GameSessionState
{
    bool m_Busy;
    bool HasPendingWork() override { return m_Busy; }
    ZERUZ_CLASS(BusySession, GameSessionState, "Game.dll", "GameTests", "BusySession") {}
};
// A session whose flow is loading.
struct LoadingSession : GameSessionState
{
    bool IsLoading() override { return true; }
    ZERUZ_CLASS(LoadingSession, GameSessionState, "Game.dll", "GameTests", "LoadingSession") {}
};
static_assert(LoadingSession::rt_IsManagedClass);
// The class marker is read only inside the runtime's requires-expression,
// which clang does not count as a use of a member of a class in an unnamed
// namespace; each test session names it once here so that
// -Wunused-const-variable keeps quiet.
static_assert(BusySession::rt_IsManagedClass);

// The transitions on the built front end: its real cameras, camera node
// and the screen quad's material instance.
// A sound stage whose channels stand in for those of the fixture's own
// object factory (so the built scene keeps its scene helpers); they stop
// and give way again when it goes.
class StageChannels
{
public:
    StageChannels() : m_Factory(Services::m_hObjectFactory), m_Stage(std::make_unique<actortest::ActorSoundStage>())
    {
        // The stage's channels, taken while its own factory still holds them.
        Ref<SoundChannelManager> channels = m_Stage->Channels();
        Services::m_hObjectFactory = m_Factory;
        m_Saved = m_Factory->m_hSoundChannels;
        m_Factory->m_hSoundChannels = channels;
    }
    ~StageChannels()
    {
        m_Factory->m_hSoundChannels->StopAll();
        m_Factory->m_hSoundChannels = m_Saved;
    }
    actortest::ActorSoundStage& Stage() { return *m_Stage; }
    Ref<SoundChannelManager> Channels() { return m_Factory->m_hSoundChannels; }

private:
    Ref<ObjectFactory> m_Factory;
    std::unique_ptr<actortest::ActorSoundStage> m_Stage;
    Ref<SoundChannelManager> m_Saved;
};

class FrontEndTransitionTest : public FrontEndBuildTest
{
protected:
    void SetUp() override
    {
        FrontEndBuildTest::SetUp();
        BeforeBuild();
        fe->Build();
        ASSERT_TRUE(fe->m_Built);
        // The title's opening, which Build starts, has run its course.
        fe->m_OpeningPending = fe->m_AwaitSession = false;
        m_SavedHold = m_Input->m_fRightLeftHoldTime;
    }
    void TearDown() override
    {
        m_Input->m_fRightLeftHoldTime = m_SavedHold;
        FrontEndBuildTest::TearDown();
    }
    // What a fixture adds to the scene for the build to find.
    virtual void BeforeBuild() {}
    // N hearts for the chapter screen, each a quad with its own material.
    void AddChapterHearts(int32_t n)
    {
        fe->m_hChapterHearts = rt::New<System::Collections::Generic::List<Ref<SceneNode>>>();
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<MenuQuad> q = Sprite("Heart" + std::to_string(i), Find(FE::kMenuRootName));
            Ref<SceneNode> node = rt::New<SceneNode>();
            node->m_hGameObject = q->get_gameObject();
            node->m_hTransform = q->get_transform();
            node->m_hRenderer = q->get_gameObject()->GetComponent<Z::Renderer>();
            node->m_hRenderer->set_sharedMaterial(rt::New<Z::Material>(node->m_hRenderer->get_sharedMaterial()));
            fe->m_hChapterHearts->Add(node);
        }
    }
    float Wipe(const char* name) { return fe->m_hTransitionMaterial->GetFloat(Str(name)); }
    // A cloud folder of its own with the player signed in, the client
    // fresh and the platform services stopped; its path ("" when none).
    static std::string SignedInCloud(const char* id, const char* alias, const char* token)
    {
        char pattern[] = "/tmp/zeruz-fe-cloud-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return "";
        setenv("ZERUZ_CLOUD_ROOT", pattern, 1);
        social::Client::WriteAccount(pattern, true, id, alias);
        social::Client::WriteIdentityToken(pattern, token);
        social::Client::Get().Reset();
        if (PlatformServices::GetInstance().IsStarted())
            PlatformServices::GetInstance().Stop();
        return pattern;
    }
    // Frames of the game: the services' step, then the player loop, whose
    // end delivers the client's messages.
    static void StepPlatform(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            PlatformServices::GetInstance().Update();
            behaviourtest::Frame();
        }
    }
    static void EndCloud(const std::string& root)
    {
        PlatformServices::GetInstance().Stop();
        social::Client::Get().Reset();
        unsetenv("ZERUZ_CLOUD_ROOT");
        std::system(("rm -rf '" + root + "'").c_str());
    }
    // A wipe, a carousel and a level left the title's picture and cameras
    // otherwise; an opening's start puts the whole picture back over a
    // black menu scene, the display camera at rest.
    void LeaveTheTitlePictureOff()
    {
        fe->m_hRenderCamera->set_backgroundColor(Z::Color(0.2f, 0.4f, 0.6f, 1.0f));
        fe->m_hCamera->set_orthographicSize(100.0f);
        fe->m_hTransitionMaterial->SetFloat(Str(FE::kWipeProgress), 0.5f);
        fe->m_hTransitionMaterial->SetFloat(Str(FE::kWipeReverse), 1.0f);
        fe->m_hTransitionMaterial->SetTexture(Str(FE::kWipeRamp), fe->m_hSceneTexture);
    }
    void ExpectTheWholeTitlePicture()
    {
        EXPECT_FLOAT_EQ(Wipe(FE::kWipeProgress), 1.0f);
        EXPECT_FLOAT_EQ(Wipe(FE::kWipeReverse), 0.0f);
        EXPECT_TRUE(fe->m_hTransitionMaterial->GetTexture(Str(FE::kWipeRamp)) == nullptr);
        EXPECT_EQ(fe->m_hRenderCamera->get_backgroundColor(), Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), FE::OrthoSizeForScreen());
    }
    // The splash quad in the menu scene's black, covering, at twice the
    // screen's half sizes, its base z (7) kept.
    void ExpectTheSplashQuadCovering(Ref<Z::Renderer> quad)
    {
        Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
        ASSERT_TRUE(metrics != nullptr);
        EXPECT_EQ(quad->get_sharedMaterial()->GetColor(Str(FE::kSplashColour)), Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(quad->get_sharedMaterial()->GetFloat(Str(FE::kSplashAlpha)), 1.0f);
        const Z::Vector3 scale = quad->get_transform()->get_localScale();
        EXPECT_FLOAT_EQ(scale.x, 2.0f * static_cast<float>(metrics->GetRefHalfWidth()));
        EXPECT_FLOAT_EQ(scale.y, 2.0f * static_cast<float>(metrics->GetRefHalfHeightInt()));
        EXPECT_FLOAT_EQ(scale.z, 7.0f);
        EXPECT_EQ(fe->m_hBackdropQuad->m_localScale, scale);
    }
    // The opening's splash holder with its quad and its screen, each in a
    // material of its own, found by the front end.
    void MakeOpeningSplash(Ref<Z::GameObject>* holder, Ref<Z::Renderer>* quad)
    {
        *holder = Make(FE::kSplashName, nullptr);
        const auto part = [&](const char* name) {
            Ref<Z::GameObject> go = Instance("prefabs/quad");
            go->set_name(Str(name));
            go->get_transform()->SetParent((*holder)->get_transform(), false);
            Ref<Z::Renderer> r = go->GetComponent<Z::Renderer>();
            r->set_sharedMaterial(rt::New<Z::Material>(r->get_sharedMaterial()));
            return r;
        };
        *quad = part(FE::kSplashQuadName);
        part("SplashScreen");
        fe->FindOpeningSplash();
    }
    // A sprite and a text added to an overlay group.
    void AddOverlayItems(Ref<MenuGroup> group)
    {
        Ref<MenuQuad> quad = Sprite("OverlaySprite", group->m_hNode->m_hGameObject);
        quad->Init();
        group->m_hQuads->Add(quad);
        Ref<MenuTextLabel> label = Text("OverlayText", group->m_hNode->m_hGameObject);
        label->Init();
        group->m_hLabels->Add(label);
    }
    // A tile added under an object and to its list, in the quad prefab's
    // material.
    Ref<MenuTile> AddTile(Ref<Z::GameObject> parent, Ref<List<Ref<MenuTile>>>& tiles)
    {
        Ref<Z::GameObject> go = Instance("prefabs/quad");
        go->get_transform()->SetParent(parent->get_transform(), false);
        Ref<MenuTile> tile = go->AddComponent<MenuTile>();
        tile->Init();
        if (tiles == nullptr)
            tiles = rt::New<List<Ref<MenuTile>>>();
        tiles->Add(tile);
        return tile;
    }
    // A backdrop added to a page, in the quad prefab's material.
    Ref<LayeredMenuItem> AddBackdrop(Ref<MenuPage> page)
    {
        Ref<Z::GameObject> back = Instance("prefabs/quad");
        back->get_transform()->SetParent(page->m_hNode->m_hGameObject->get_transform(), false);
        Ref<LayeredMenuItem> backdrop = back->AddComponent<LayeredMenuItem>();
        backdrop->Init();
        if (page->m_hLayeredItems == nullptr)
            page->m_hLayeredItems = rt::New<List<Ref<LayeredMenuItem>>>();
        page->m_hLayeredItems->Add(backdrop);
        return backdrop;
    }
    Z::Vector2 MaskA() { return Z::Vector2(Wipe("_WipeAPosX"), Wipe("_WipeAPosY")); }
    float BestAlpha(int32_t p) { return Page(p)->m_hBestDisplay->GetAlpha(); }
    // Runs the carousel's frame until the transition has ended; the frames
    // it took.
    int32_t RunOut(float dt)
    {
        for (int32_t frame = 1; frame <= 10000; ++frame)
        {
            fe->UpdateDefaultState(dt);
            if (!fe->IsTransitionRunning())
                return frame;
        }
        return -1;
    }
    float m_SavedHold = 0.0f;
};

TEST_F(FrontEndTransitionTest, PageMovesLastPointFourAndHoldingShortensThemLinearlyToPointTwo)
{
    struct Case
    {
        float hold, seconds;
    };
    for (const Case& c : std::vector<Case>{{0.0f, 0.4f}, {0.1f, 0.4f}, {0.2f, 0.4f}, {0.45f, 0.35f}, {0.7f, 0.3f}, {1.2f, 0.2f}, {2.0f, 0.2f}})
    {
        SCOPED_TRACE("held " + std::to_string(c.hold));
        m_Input->m_fRightLeftHoldTime = c.hold;
        for (int32_t code : {5, 6})
        {
            fe->RunTransition(code);
            EXPECT_EQ(fe->m_TransitionKind, code);
            EXPECT_NEAR(fe->m_fTransitionDuration, c.seconds, 1e-5f);
        }
    }
}

// The wipe of the return to the title page: reference pixels reach the
// material as screen fractions, sizes and angles unchanged, the progress
// from the record's curve; its finish leaves the carousel on the title
// page.
TEST_F(FrontEndTransitionTest, AWipeRunsItsMasksFromBeginToEndInScreenUnitsAndItsFinishPutsTheTitlePageUp)
{
    MaskWipeTuning& r = *fe->ReturnToTitleScreen;
    r.Duration = 2.0f;
    r.Transition = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    r.MaskAPosEnd = Z::Vector2(960.0f, 540.0f);
    r.MaskASizeEnd = Z::Vector2(2.0f, 3.0f);
    r.MaskAAngleEnd = 90.0f;
    r.MaskBPosBegin = Z::Vector2(1920.0f, 270.0f);
    fe->m_hCamera->set_orthographicSize(700.0f);
    fe->m_hCameraNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    fe->m_CurrentPage = fe->m_TargetPage = 1;
    Page(1)->m_hNode->m_hGameObject->SetActive(true);

    fe->RunTransition(2);
    EXPECT_FLOAT_EQ(fe->m_fTransitionDuration, 2.0f);
    EXPECT_FLOAT_EQ(Wipe(FE::kWipeProgress), 0.0f);
    EXPECT_FLOAT_EQ(Wipe(FE::kWipeReverse), 1.0f) << "the default reverse mode";
    EXPECT_FLOAT_EQ(MaskA().x, 0.0f);
    EXPECT_FLOAT_EQ(Wipe("_WipeASizeX"), 1.0f);
    EXPECT_FLOAT_EQ(Wipe("_WipeBPosX"), 1.0f);
    EXPECT_FLOAT_EQ(Wipe("_WipeBPosY"), 0.25f);
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), 540.0f);
    EXPECT_EQ(fe->m_hCameraNode->m_hTransform->get_localRotation(), Z::Quaternion::get_identity());
    EXPECT_TRUE(fe->m_hWipeRenderer->get_enabled());
    EXPECT_TRUE(Page(0)->m_hNode->m_hGameObject->get_activeSelf());

    // Half way (1 s of 2) and at the end, through the carousel's frame.
    for (int32_t i = 0; i < 4; ++i)
        fe->UpdateDefaultState(0.25f);
    EXPECT_FLOAT_EQ(Wipe(FE::kWipeProgress), 0.5f);
    EXPECT_FLOAT_EQ(MaskA().x, 0.25f);
    EXPECT_FLOAT_EQ(MaskA().y, 0.25f);
    EXPECT_FLOAT_EQ(Wipe("_WipeASizeX"), 1.5f);
    EXPECT_FLOAT_EQ(Wipe("_WipeASizeY"), 2.0f);
    EXPECT_FLOAT_EQ(Wipe("_WipeAAngle"), 45.0f);
    EXPECT_FLOAT_EQ(Wipe("_WipeBPosX"), 0.5f);
    EXPECT_FLOAT_EQ(fe->m_fTitleMusicVolume, 1.0f) << "back in over the first tenth";
    for (int32_t i = 0; i < 4; ++i)
        fe->UpdateDefaultState(0.25f);
    EXPECT_FLOAT_EQ(MaskA().x, 0.5f);
    EXPECT_FLOAT_EQ(MaskA().y, 0.5f);
    EXPECT_EQ(fe->m_TransitionKind, 2) << "ends once past its length";
    fe->UpdateDefaultState(0.01f);
    EXPECT_EQ(fe->m_TransitionKind, 0);
    EXPECT_EQ(fe->m_CurrentPage, 0);
    EXPECT_EQ(fe->m_TargetPage, 0);
    EXPECT_FALSE(Page(1)->m_hNode->m_hGameObject->get_activeSelf());

    // A record without reverse mode gives 0.
    fe->TitleScreenFromSubmenu->ReverseMode = false;
    fe->RunTransition(4);
    EXPECT_FLOAT_EQ(Wipe(FE::kWipeReverse), 0.0f);
}

TEST_F(FrontEndTransitionTest, CodeZeroAloneOnlyResetsTheCamerasAndUnknownCodesOnlyRecordThemselves)
{
    const auto tilt = [&] {
        fe->m_hCamera->set_orthographicSize(700.0f);
        fe->m_hRenderCamera->set_orthographicSize(710.0f);
        fe->m_hCameraNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    };
    fe->m_CurrentPage = fe->m_TargetPage = 4;
    fe->m_fTransitionDuration = 7.0f;
    fe->m_hTransitionMaterial->SetFloat(Str(FE::kWipeProgress), 0.3f);
    tilt();
    fe->m_fTransitionTime = 3.0f;
    fe->RunTransition(0);
    EXPECT_EQ(fe->m_TransitionKind, 0);
    EXPECT_EQ(fe->m_fTransitionTime, 0.0f);
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), 540.0f);
    EXPECT_FLOAT_EQ(fe->m_hRenderCamera->get_orthographicSize(), 540.0f);
    EXPECT_EQ(fe->m_hCameraNode->m_hTransform->get_localRotation(), Z::Quaternion::get_identity());
    EXPECT_EQ(fe->m_CurrentPage, 4);
    EXPECT_FLOAT_EQ(fe->m_fTransitionDuration, 7.0f);
    EXPECT_FLOAT_EQ(Wipe(FE::kWipeProgress), 0.3f);

    for (int32_t code : {12, -1})
    {
        SCOPED_TRACE(code);
        tilt();
        fe->m_fTransitionTime = 3.0f;
        fe->RunTransition(code);
        EXPECT_EQ(fe->m_TransitionKind, code);
        EXPECT_EQ(fe->m_fTransitionTime, 0.0f);
        EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), 700.0f);
        EXPECT_FLOAT_EQ(fe->m_hRenderCamera->get_orthographicSize(), 710.0f);
        EXPECT_NE(fe->m_hCameraNode->m_hTransform->get_localRotation(), Z::Quaternion::get_identity());
        EXPECT_EQ(fe->m_CurrentPage, 4);
        EXPECT_FLOAT_EQ(fe->m_fTransitionDuration, 7.0f);
        EXPECT_FLOAT_EQ(Wipe(FE::kWipeProgress), 0.3f);
    }
}

// Where a title start lands, for the unlock progress and the page the
// save remembers (level 100 + page); pages 24 and 25 are added to the 23.
TEST_F(FrontEndTransitionTest, ATitleStartOpensOnTheRememberedPageLoweredToAnOpenOne)
{
    for (int32_t p = 24; p <= 25; ++p)
    {
        Ref<MenuPage> page = rt::New<MenuPage>();
        page->m_hSettings = Make("Extra", nullptr)->AddComponent<MenuSongSettings>();
        page->m_hSettings->m_levelNumber = 100 + p;
        fe->m_hPages->Add(page);
    }
    struct Case
    {
        int32_t progress, remembered, start;
    };
    for (const Case& c : std::vector<Case>{{5, 109, 6}, {5, 106, 6}, {5, 103, 3}, {30, 125, 23}, {20, 125, 21}, {5, 999, 1}, {0, 105, 1}})
    {
        SCOPED_TRACE(std::to_string(c.progress) + " " + std::to_string(c.remembered));
        save->SetValue(16, c.progress);
        save->SetValue(15, c.remembered);
        const Z::Color first(0.1f * static_cast<float>(c.start % 10), 0.2f, 0.3f, 1.0f), second(0.6f, 0.5f, 0.1f * static_cast<float>(c.start % 10), 1.0f);
        Page(c.start)->m_hSettings->m_backgroundColor = first;
        Page(c.start)->m_hSettings->m_backgroundColorB = second;
        fe->m_hCamera->set_backgroundColor(Z::Color(0.9f, 0.9f, 0.9f, 1.0f));
        fe->m_UseSecondColours = c.progress == 30;
        fe->RunTransition(1);
        EXPECT_EQ(fe->m_hCamera->get_backgroundColor(), fe->m_UseSecondColours ? second : first) << "the wipe opens on the start page's colour";
        fe->m_UseSecondColours = false;
        EXPECT_FALSE(fe->m_FirstStart);
        EXPECT_EQ(fe->m_StartPage, c.start);
        EXPECT_EQ(save->GetValue(15), c.remembered) << "a page that exists is not corrected";
        EXPECT_TRUE(Page(c.start)->m_hNode->m_hGameObject->get_activeSelf());
        EXPECT_EQ(BestAlpha(c.start), 0.0f);
        fe->RunTransition(0);
        EXPECT_EQ(fe->m_CurrentPage, c.start);
        EXPECT_EQ(fe->m_TargetPage, c.start);
        Page(c.start)->m_hNode->m_hGameObject->SetActive(false);
    }
}

// A title start of the second set opens on page 24: locked, it stands
// under the first overlay at rest with the level's lock text, the
// overlay's emblems as a return starts them and the page's music
// muffled; open, the overlay stays away and the music is clear.
TEST_F(FrontEndTransitionTest, ASecondSetStartShowsItsFirstPageLockedUnderItsOverlayOrOpen)
{
    Ref<MenuPage> page = rt::New<MenuPage>();
    page->m_hSettings = Make("Extra", nullptr)->AddComponent<MenuSongSettings>();
    page->m_hSettings->m_levelNumber = 124;
    page->m_hSettings->m_hLockTextKey = Str("LOCKED 24");
    page->m_hLowPass = page->m_hSettings->get_gameObject()->AddComponent<Z::AudioLowPassFilter>();
    fe->m_hPages->Add(page);
    ASSERT_EQ(fe->GetPageCount(), 25);
    Ref<MenuGroup> overlay = MenuScreens::PanelOf(fe.Get(), 15);
    ASSERT_TRUE(overlay != nullptr);
    Ref<MenuTile> tile = AddTile(overlay->m_hNode->m_hGameObject, overlay->m_hTiles);
    tile->m_hNode->m_hTransformState->m_scale = Z::Vector3(2.0f, 2.0f, 1.0f);
    fe->ReturnToMenu.LockedEmblemScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 0.75f, 1.0f, 1.0f);
    Ref<MenuTextLabel> text = MenuScreens::LabelOf(fe.Get(), 39);
    ASSERT_TRUE(text != nullptr);
    fe->m_SecondSet = true;
    struct Case
    {
        int32_t progress;
        bool locked;
    };
    for (const Case& c : {Case{5, true}, Case{30, false}})
    {
        SCOPED_TRACE(c.progress);
        save->SetValue(16, c.progress);
        overlay->m_hNode->m_localPosition.x = 500.0f;
        overlay->m_hNode->m_hTransform->set_localPosition(overlay->m_hNode->m_localPosition);
        page->m_hLowPass->set_enabled(!c.locked);
        text->SetText(Str(""));
        tile->get_transform()->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
        fe->RunTransition(1);
        EXPECT_EQ(fe->m_StartPage, 24);
        EXPECT_EQ(fe->IsScreenShown(15), c.locked);
        EXPECT_EQ(page->m_hLowPass->get_enabled(), c.locked);
        if (c.locked)
        {
            EXPECT_EQ(rt::ToUtf8(text->m_hText.Get()), "LOCKED 24");
            EXPECT_FLOAT_EQ(overlay->m_hNode->m_hTransform->get_localPosition().x, 0.0f) << "at rest";
            EXPECT_FLOAT_EQ(tile->get_transform()->get_localScale().x, 1.5f);
        }
        fe->ShowScreen(15, false);
        fe->RunTransition(0);
    }
    fe->m_SecondSet = false;
}

// A move's emblems and locked overlays, one frame of 0.1 s into a 0.4 s
// move (p = 0.25): open pages' tiles take the emblem curves, a locked
// page's tiles stay dark and its overlay (the first one for page 4, the
// unlock progress at 2) fades its sprites, texts and emblems on the item
// curve of its side, its move-hidden sprites with them; both pages' digits
// take their page colour.
TEST_F(FrontEndTransitionTest, AMoveFadesTheEmblemsOnTheirCurvesAndALockedPagesOverlayOnTheItemCurves)
{
    LevelSelectTransitionTuning& t = *fe->LevelSelectTransition;
    t.EmblemFadeOutCurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
    t.EmblemFadeInCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.8f);
    t.ItemFadeOutCurve = Z::AnimationCurve::Linear(0.0f, 0.9f, 1.0f, 0.1f);
    t.ItemFadeInCurve = Z::AnimationCurve::Linear(0.0f, 0.3f, 1.0f, 0.7f);
    save->SetValue(16, 2);
    ASSERT_FALSE(fe->IsPageLocked(3));
    ASSERT_TRUE(fe->IsPageLocked(4));
    Ref<MenuGroup> overlay = MenuScreens::PanelOf(fe.Get(), 15);
    ASSERT_TRUE(overlay != nullptr);
    AddOverlayItems(overlay);
    Ref<MenuTile> emblem = AddTile(overlay->m_hNode->m_hGameObject, overlay->m_hTiles);
    Ref<MenuTile> tiles[5];
    for (int32_t p : {2, 3, 4})
        tiles[p] = AddTile(Page(p)->m_hNode->m_hGameObject, Page(p)->m_hTiles);
    const auto glow = [](MenuTile* tile) { return tile->GetMaterial()->GetFloat(ShaderPropertyIds::Get(MenuRevealShader::kGlowEntry)); };
    // Pages 2 and 4 have base colours, page 3 none; without a beat ramp the
    // page colour is the base colour and a page without one keeps its own.
    fe->m_hBeatRamp = nullptr;
    const Z::Color kept(0.5f, 0.5f, 0.5f, 0.5f);
    Z::Color base[5] = {kept, kept, Z::Color(0.2f, 0.4f, 0.6f, 1.0f), kept, Z::Color(0.9f, 0.1f, 0.3f, 0.8f)};
    for (int32_t p : {2, 4})
    {
        Page(p)->m_hColorSource = Page(p)->m_hNode->m_hGameObject->AddComponent<MenuColorSet>();
        Page(p)->m_hColorSource->m_tintColor = base[p];
    }
    Page(3)->m_hColorSource = nullptr;
    const auto digits = [&](int32_t p) {
        std::vector<Ref<MenuDigitCounter>> all = {Page(p)->m_hBestDisplay, Page(p)->m_hClearDisplay};
        for (int32_t k = 0; Page(p)->m_hThresholdDisplays != nullptr && k < Page(p)->m_hThresholdDisplays->get_Length(); ++k)
            all.push_back((*Page(p)->m_hThresholdDisplays)[k]);
        return all;
    };
    for (int32_t p : {2, 3, 4})
        ASSERT_EQ(digits(p).size(), 5u);
    struct Case
    {
        int32_t from, to;
        float curTile, tgtTile, overlayFade;  // overlayFade < 0: no locked side
    };
    const Case cases[] = {
        {2, 3, 0.8f, 0.2f, -1.0f},   // both open
        {3, 4, 0.8f, 0.0f, 0.4f},    // onto a locked page: its overlay on the in curve
        {4, 3, 0.0f, 0.2f, 0.7f},    // off a locked page: its overlay on the out curve
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        fe->ShowScreen(15, false);
        for (int32_t p : {2, 3, 4})
            tiles[p]->SetGlow(0.5f);
        emblem->SetGlow(0.5f);
        for (int32_t i = 0; i < overlay->m_hQuads->get_Count(); ++i)
            overlay->m_hQuads->get_Item(i)->SetAlphaA(0.5f);
        for (int32_t i = 0; i < overlay->m_hLabels->get_Count(); ++i)
            overlay->m_hLabels->get_Item(i)->SetAlpha(0.5f);
        for (int32_t p : {2, 3, 4})
            for (Ref<MenuDigitCounter>& d : digits(p))
                d->SetColor(kept.r, kept.g, kept.b, kept.a);
        fe->m_CurrentPage = c.from;
        fe->m_TargetPage = c.to;
        Page(c.from)->m_hNode->m_hGameObject->SetActive(true);
        fe->BeginPageMove();
        fe->UpdateDefaultState(0.1f);
        ASSERT_TRUE(fe->m_IsMoving);
        ASSERT_NEAR(fe->m_fMoveProgress, 0.25f, 1e-5f);
        EXPECT_NEAR(glow(tiles[c.from].Get()), c.curTile, 1e-5f);
        EXPECT_NEAR(glow(tiles[c.to].Get()), c.tgtTile, 1e-5f);
        const float overlayFade = c.overlayFade < 0.0f ? 0.5f : c.overlayFade;
        EXPECT_NEAR(glow(emblem.Get()), overlayFade, 1e-5f);
        for (int32_t i = 0; i < overlay->m_hQuads->get_Count(); ++i)
            EXPECT_NEAR(overlay->m_hQuads->get_Item(i)->m_fAlphaA, overlayFade, 1e-5f) << Name(overlay->m_hQuads->get_Item(i).Get());
        for (int32_t i = 0; i < overlay->m_hLabels->get_Count(); ++i)
            EXPECT_NEAR(overlay->m_hLabels->get_Item(i)->GetAlpha(), overlayFade, 1e-5f);
        for (int32_t p : {c.from, c.to})
            for (Ref<MenuDigitCounter>& d : digits(p))
                EXPECT_EQ(d->GetColor(), base[p]) << "page " << p;
        fe->CancelPageMove();
        fe->m_IsMoving = false;
        Page(c.from)->m_hNode->m_hGameObject->SetActive(false);
    }
}

namespace
{
// A ramp running straight from one colour at 0 to another at 1.
Ref<CurveRGBA> LinearRamp(Z::Color from, Z::Color to)
{
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    ramp->m_hR = Z::AnimationCurve::Linear(0.0f, from.r, 1.0f, to.r);
    ramp->m_hG = Z::AnimationCurve::Linear(0.0f, from.g, 1.0f, to.g);
    ramp->m_hB = Z::AnimationCurve::Linear(0.0f, from.b, 1.0f, to.b);
    ramp->m_hA = Z::AnimationCurve::Linear(0.0f, from.a, 1.0f, to.a);
    return ramp;
}
}  // namespace

// Each frame the page on screen takes its base colour towards the beat
// ramp's colour at the bar phase by that colour's alpha: its sprites,
// its texts (one that keeps its own colour goes from that one) and its
// digits; a page without a base colour keeps its own.  At 100 beats a
// minute on the state clock 0.6 s is a quarter bar, where the ramp gives
// (0.25, 0.5, 0, 0.25).  A locked page's overlay takes its own colour the
// same way, except while a song unlocks.
TEST_F(FrontEndTransitionTest, ThePageOnScreenTakesItsBaseColourOnTheBeatAndALockedOnesOverlayItsOwn)
{
    fe->m_hBeatRamp = LinearRamp(Z::Color(0.0f, 0.5f, 0.0f, 0.0f), Z::Color(1.0f, 0.5f, 0.0f, 1.0f));
    const Z::Color beat(0.25f, 0.5f, 0.0f, 0.25f);
    const auto onBeat = [&](Z::Color own) { return Z::Color::Lerp(own, beat, 0.25f); };
    const auto near = [](Z::Color a, Z::Color b) {
        return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f && std::fabs(a.a - b.a) < 1e-5f;
    };
    const Z::Color kept(0.5f, 0.5f, 0.5f, 0.5f), base(0.2f, 0.4f, 0.6f, 1.0f), own(0.0f, 1.0f, 0.0f, 1.0f), overlayTint(0.9f, 0.1f, 0.3f, 1.0f);
    Page(2)->m_hColorSource = Page(2)->m_hNode->m_hGameObject->AddComponent<MenuColorSet>();
    Page(2)->m_hColorSource->m_tintColor = base;
    Page(3)->m_hColorSource = nullptr;
    save->SetValue(16, 2);
    ASSERT_TRUE(fe->IsPageLocked(4));
    Ref<MenuGroup> overlay = MenuScreens::PanelOf(fe.Get(), 15);
    ASSERT_TRUE(overlay != nullptr);
    AddOverlayItems(overlay);
    Ref<MenuTile> emblem = AddTile(overlay->m_hNode->m_hGameObject, overlay->m_hTiles);
    overlay->m_hColorSource = overlay->m_hNode->m_hGameObject->AddComponent<MenuColorSet>();
    overlay->m_hColorSource->m_tintColor = overlayTint;
    Ref<MenuTextLabel> ownText = Text("OwnColourText", Page(2)->m_hNode->m_hGameObject);
    ownText->Init();
    ownText->m_overrideColor = true;
    ownText->m_fixedColor = own;
    Page(2)->m_hLabels->Add(ownText);
    for (int32_t p : {2, 3})
        ASSERT_GT(Page(p)->m_hQuads->get_Count(), 0);
    const auto paint = [&]() {
        for (int32_t p : {2, 3, 4})
        {
            for (int32_t i = 0; i < Page(p)->m_hQuads->get_Count(); ++i)
                Page(p)->m_hQuads->get_Item(i)->SetColor(kept.r, kept.g, kept.b, kept.a);
            for (int32_t i = 0; i < Page(p)->m_hLabels->get_Count(); ++i)
                Page(p)->m_hLabels->get_Item(i)->SetColor(kept.r, kept.g, kept.b, kept.a);
            for (Ref<MenuDigitCounter> d : {Page(p)->m_hBestDisplay, Page(p)->m_hClearDisplay})
                if (d != nullptr)
                    d->SetColor(kept.r, kept.g, kept.b, kept.a);
        }
        overlay->m_hQuads->get_Item(0)->SetColor(kept.r, kept.g, kept.b, kept.a);
        overlay->m_hLabels->get_Item(0)->SetColor(kept.r, kept.g, kept.b, kept.a);
        emblem->SetTint(kept.r, kept.g, kept.b, kept.a);
    };
    const auto frameOn = [&](int32_t page) {
        fe->m_CurrentPage = fe->m_TargetPage = page;
        Page(page)->m_hNode->m_hGameObject->SetActive(true);
        fe->m_fMusicDelay = 100.0f;
        fe->m_fStateTime = 0.6f;
        paint();
        fe->UpdateDefaultState(0.0f);
        ASSERT_NEAR(fe->m_Beat.phase4, 0.25f, 1e-5f);
    };
    {
        SCOPED_TRACE("a page with a base colour");
        frameOn(2);
        for (int32_t i = 0; i < Page(2)->m_hQuads->get_Count(); ++i)
            EXPECT_PRED2(near, Page(2)->m_hQuads->get_Item(i)->GetColor(), onBeat(base)) << Name(Page(2)->m_hQuads->get_Item(i).Get());
        for (int32_t i = 0; i < Page(2)->m_hLabels->get_Count(); ++i)
        {
            MenuTextLabel* t = Page(2)->m_hLabels->get_Item(i).Get();
            EXPECT_PRED2(near, t->GetColor(), onBeat(t == ownText.Get() ? own : base)) << Name(t);
        }
        for (Ref<MenuDigitCounter> d : {Page(2)->m_hBestDisplay, Page(2)->m_hClearDisplay})
            if (d != nullptr)
            {
                EXPECT_PRED2(near, d->GetColor(), onBeat(base));
            }
        for (int32_t i = 0; i < Page(3)->m_hQuads->get_Count(); ++i)
            EXPECT_EQ(Page(3)->m_hQuads->get_Item(i)->GetColor(), kept) << "a page off screen is not driven";
        EXPECT_EQ(overlay->m_hQuads->get_Item(0)->GetColor(), kept) << "an open page has no overlay";
        Page(2)->m_hNode->m_hGameObject->SetActive(false);
    }
    {
        SCOPED_TRACE("a page without one");
        frameOn(3);
        for (int32_t i = 0; i < Page(3)->m_hQuads->get_Count(); ++i)
            EXPECT_EQ(Page(3)->m_hQuads->get_Item(i)->GetColor(), kept);
        Page(3)->m_hNode->m_hGameObject->SetActive(false);
    }
    {
        SCOPED_TRACE("a locked page's overlay");
        frameOn(4);
        EXPECT_PRED2(near, overlay->m_hQuads->get_Item(0)->GetColor(), onBeat(overlayTint));
        EXPECT_PRED2(near, overlay->m_hLabels->get_Item(0)->GetColor(), onBeat(overlayTint));
        EXPECT_PRED2(near, emblem->GetMaterial()->GetColor(ShaderPropertyIds::Get(MenuRevealShader::kTintEntry)), onBeat(overlayTint));
        // While a song unlocks the overlay is left to the sequence.
        paint();
        fe->m_ShowUnlock = true;
        fe->AnimatePages(0.0f);
        fe->m_ShowUnlock = false;
        EXPECT_EQ(overlay->m_hQuads->get_Item(0)->GetColor(), kept);
        EXPECT_EQ(overlay->m_hLabels->get_Item(0)->GetColor(), kept);
        Page(4)->m_hNode->m_hGameObject->SetActive(false);
    }
}

// The title logo's parts beat on the bar while the title page is on
// screen or a title wipe runs: every part bobs on its curve at the bar
// phase, the first at the frame's logo scale (the idle fade's curve, a
// title wipe's over its progress, the first start's over the unlock
// queue's clock, else 1), the others at 1.  A song page leaves them.
TEST_F(FrontEndTransitionTest, TheTitleLogosPartsBeatAndTheFirstTakesTheFramesLogoScale)
{
    Ref<Z::GameObject> title = Page(0)->m_hNode->m_hGameObject;
    fe->m_hLogoParts = rt::New<List<Ref<MenuEmblem>>>();
    for (int32_t k = 0; k < 2; ++k)
    {
        Ref<MenuEmblem> part = Make("LogoPart" + std::to_string(k), title)->AddComponent<MenuEmblem>();
        part->m_hScaleCurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
        part->m_hBobCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
        part->Init();
        fe->m_hLogoParts->Add(part);
    }
    fe->IdleLogoScale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
    fe->TitleScreenFromSubmenu->LogoScale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    fe->ReturnToTitleScreen->LogoScale = Z::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 2.0f);
    fe->TitleScreenToProlog->LogoScale = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->TitleScreenToProlog->Duration = 2.0f;
    struct Case
    {
        const char* name;
        int32_t page, kind;
        bool idle, firstStart;
        float scale;  // < 0: the parts are left alone
    };
    const Case cases[] = {
        {"the title page", 0, 0, false, false, 1.0f},
        {"its idle fade half way", 0, 0, true, false, 2.0f},
        {"back from a submenu, a quarter in", 0, 4, false, false, 0.75f},
        {"a song page going back to the title", 3, 2, false, false, 2.0f},
        {"a first start a quarter into its queue", 0, 1, false, true, 0.25f},
        {"a later start", 0, 1, false, false, 1.0f},
        {"a song page", 3, 0, false, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int32_t k = 0; k < 2; ++k)
        {
            Ref<SceneNode> node = fe->m_hLogoParts->get_Item(k)->GetNode();
            node->m_hTransform->set_localScale(Z::Vector3(7.0f, 7.0f, 1.0f));
            node->m_hTransform->set_localPosition(Z::Vector3(0.0f, -50.0f, 0.0f));
        }
        fe->m_CurrentPage = fe->m_TargetPage = c.page;
        fe->m_TransitionKind = c.kind;
        fe->m_fTransitionTime = 0.5f;
        fe->m_fTransitionDuration = 2.0f;
        fe->m_fUnlockQueueTimer = 0.5f;
        fe->m_FirstStart = c.firstStart;
        fe->m_IsIdleFading = c.idle;
        fe->m_fIdleFade = 0.5f;
        fe->m_Beat.phase4 = 0.4f;
        fe->AnimatePages(0.0f);
        for (int32_t k = 0; k < 2; ++k)
        {
            Ref<SceneNode> node = fe->m_hLogoParts->get_Item(k)->GetNode();
            const float expected = c.scale < 0.0f ? 7.0f : (k == 0 ? c.scale : 1.0f) * node->m_localScale.x;
            EXPECT_NEAR(node->m_hTransform->get_localScale().x, expected, 1e-5f) << "part " << k;
            EXPECT_NEAR(node->m_hTransform->get_localPosition().y, c.scale < 0.0f ? -50.0f : node->m_localPosition.y + 4.0f, 1e-4f) << "part " << k;
        }
    }
    fe->m_TransitionKind = 0;
    fe->m_IsIdleFading = false;
    fe->m_FirstStart = false;
    fe->m_CurrentPage = fe->m_TargetPage = 0;
}

// A released drag on a page, 1/1000 s frames from p = 0.02: while it
// springs back an open page hides what a move hides (at 1 - 4p / 0.04,
// 0 here) and leaves its emblems to the curve; a locked page leaves its
// move-hidden sprites and hides its overlay's emblems instead.  Once back
// every hidden thing is whole again.
TEST_F(FrontEndTransitionTest, ALockedPageHidesItsOverlaysEmblemsUnderTheFingerAndAnOpenOneItsMoveHiddenSprites)
{
    // A drag reads the swipe distance: tunables without touch values.
    struct TunablesSwap
    {
        Ref<GameTunables> previous = Services::m_hTunables;
        TunablesSwap() { Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>())); }
        ~TunablesSwap() { Services::m_hTunables = previous; }
    } swap;
    save->SetValue(16, 2);
    Ref<MenuGroup> overlay = MenuScreens::PanelOf(fe.Get(), 15);
    ASSERT_TRUE(overlay != nullptr);
    AddOverlayItems(overlay);
    Ref<MenuTile> emblem = AddTile(overlay->m_hNode->m_hGameObject, overlay->m_hTiles);
    const auto glow = [](MenuTile* tile) { return tile->GetMaterial()->GetFloat(ShaderPropertyIds::Get(MenuRevealShader::kGlowEntry)); };
    struct Case
    {
        int32_t from, to;
        bool locked;
    };
    for (const Case& c : {Case{3, 2, false}, Case{4, 3, true}})
    {
        SCOPED_TRACE(std::to_string(c.from));
        ASSERT_EQ(fe->IsPageLocked(c.from), c.locked);
        Ref<MenuPage> page = Page(c.from);
        ASSERT_GT(page->m_hMarkerSprites->get_Count(), 0);
        MenuQuad* marker = page->m_hMarkerSprites->get_Item(0).Get();
        fe->m_CurrentPage = c.from;
        fe->m_TargetPage = c.to;
        page->m_hNode->m_hGameObject->SetActive(true);
        fe->BeginPageMove();
        if (c.locked)
            fe->ShowScreen(15, true);
        marker->SetAlphaA(0.6f);
        emblem->SetGlow(0.6f);
        fe->m_IsDragging = true;
        fe->m_fMoveProgress = 0.02f;
        ASSERT_FALSE(fe->StepPageDrag(0.001f));
        EXPECT_FLOAT_EQ(marker->m_fAlphaA, c.locked ? 0.6f : 0.0f);
        EXPECT_FLOAT_EQ(glow(emblem.Get()), c.locked ? 0.0f : 0.6f);
        int32_t frames = 0;
        while (!fe->StepPageDrag(0.001f) && ++frames < 1000)
        {
        }
        ASSERT_LT(frames, 1000);
        EXPECT_FALSE(fe->m_IsMoving);
        EXPECT_FLOAT_EQ(marker->m_fAlphaA, c.locked ? 0.6f : 1.0f);
        EXPECT_FLOAT_EQ(glow(emblem.Get()), c.locked ? 1.0f : 0.6f);
        if (c.locked)
        {
            for (int32_t i = 0; i < overlay->m_hQuads->get_Count(); ++i)
                EXPECT_FLOAT_EQ(overlay->m_hQuads->get_Item(i)->m_fAlphaA, 1.0f);
            fe->ShowScreen(15, false);
        }
        page->m_hNode->m_hGameObject->SetActive(false);
    }
}

// The end of a return to the carousel puts the display camera on the
// page's own background: its second colour in a campaign or with second
// colours on, else its first; the special last page keeps what its level
// left.  Outside a campaign every song page comes back as built: a
// backdrop the return faded and tinted and a tile it shaded, lit and
// tinted lose it all.
TEST_F(FrontEndTransitionTest, TheEndOfAReturnPutsTheCameraOnItsPagesBackground)
{
    const Z::Color first(0.1f, 0.2f, 0.3f, 1.0f), second(0.7f, 0.6f, 0.5f, 1.0f), left(0.9f, 0.9f, 0.9f, 1.0f);
    Page(3)->m_hSettings->m_backgroundColor = first;
    Page(3)->m_hSettings->m_backgroundColorB = second;
    Ref<LayeredMenuItem> backdrop = AddBackdrop(Page(5));
    Ref<MenuTile> tile = AddTile(Page(5)->m_hNode->m_hGameObject, Page(5)->m_hTiles);
    Ref<Z::Material> bm = backdrop->GetMaterial(), tm = tile->GetMaterial();
    const auto id = [](int32_t entry) { return ShaderPropertyIds::Get(entry); };
    struct Case
    {
        bool campaign, secondColours;
        int32_t returnPage;
        Z::Color expected;
    };
    const Case cases[] = {{false, false, 3, first}, {false, true, 3, second}, {true, false, 3, second}, {false, false, 26, left}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.campaign) + std::to_string(c.secondColours) + " " + std::to_string(c.returnPage));
        fe->m_CampaignMode = c.campaign;
        fe->m_UseSecondColours = c.secondColours;
        fe->m_ReturnPage = c.returnPage;
        fe->m_CurrentPage = fe->m_TargetPage = 3;
        fe->m_UnlockQueuePending = fe->m_ShowUnlock = false;
        fe->RunTransition(8);
        fe->m_hCamera->set_backgroundColor(left);
        bm->SetFloat(id(MenuScreens::kFadeEntry), 0.2f);
        bm->SetColor(id(MenuScreens::kTintEntry), left);
        tile->SetGlow(0.2f);
        tile->SetValue(0.6f);
        tile->SetSwitch(true);
        tile->SetTint(0.9f, 0.9f, 0.9f, 1.0f);
        fe->RunTransition(0);
        EXPECT_EQ(fe->m_hCamera->get_backgroundColor(), c.expected);
        const bool restored = !c.campaign;
        EXPECT_FLOAT_EQ(bm->GetFloat(id(MenuScreens::kFadeEntry)), restored ? 1.0f : 0.2f);
        EXPECT_EQ(bm->GetColor(id(MenuScreens::kTintEntry)), restored ? MenuScreens::kClear : left);
        EXPECT_FLOAT_EQ(tm->GetFloat(id(MenuRevealShader::kGlowEntry)), restored ? 1.0f : 0.2f);
        EXPECT_FLOAT_EQ(tm->GetFloat(id(MenuRevealShader::kValueEntry)), restored ? 0.0f : 0.6f);
        EXPECT_FLOAT_EQ(tm->GetFloat(id(MenuRevealShader::kSwitchEntry)), restored ? 0.0f : 1.0f);
        EXPECT_EQ(tm->GetColor(id(MenuRevealShader::kTintEntry)), restored ? MenuScreens::kClear : left);
    }
    fe->m_CampaignMode = fe->m_UseSecondColours = false;
    fe->m_ReturnPage = -1;
}

// A title start gives the start page's first tile its return's first
// look: a plain return's, or on a new save the unlock return's.  A new
// save whose first level opens a chapter shows the chapter screen at its
// beginning (texts out with the level's chapter lines, hearts on and
// unfaded) and holds the page until the screen's page start; without a
// chapter nothing holds it.
TEST_F(FrontEndTransitionTest, ATitleStartGivesTheStartTileItsReturnsLookAndANewSavesChapterItsScreen)
{
    fe->ReturnToMenu.EmblemScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 1.5f, 1.0f, 1.0f);
    fe->ReturnWithUnlock.EmblemScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.0f);
    fe->ChapterUnlock->PageStart = 2.5f;
    Ref<MenuPage> page = Page(1);
    Ref<MenuTile> tile = AddTile(page->m_hNode->m_hGameObject, page->m_hTiles);
    ASSERT_EQ(page->m_hTiles->get_Item(0), tile);
    tile->m_hNode->m_hTransformState->m_scale = Z::Vector3(2.0f, 2.0f, 1.0f);
    AddChapterHearts(2);
    Ref<MenuTextLabel> title = MenuScreens::LabelOf(fe.Get(), 31), subtitle = MenuScreens::LabelOf(fe.Get(), 32);
    ASSERT_TRUE(title != nullptr && subtitle != nullptr);
    const int32_t fade = ShaderPropertyIds::Get(MenuScreens::kFadeEntry);
    struct Case
    {
        const char* name;
        int32_t progress;
        const char* chapter;
        bool firstStart;
        float tileScale;
        bool chapterShown;
        float limit;
    };
    const Case cases[] = {
        {"a later start", 5, "CHAPTER ONE", false, 1.5f, false, 9.0f},
        {"a new save without a chapter", -1, "", true, 0.5f, false, 0.0f},
        {"a new save opening a chapter", -1, "CHAPTER ONE", true, 0.5f, true, 2.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        save->SetValue(16, c.progress);
        save->SetValue(15, page->m_hSettings->m_levelNumber);
        page->m_hSettings->m_hChapterTitleKey = Str(c.chapter);
        page->m_hSettings->m_hChapterSubtitleKey = Str("THE START");
        fe->m_fUnlockQueueLimit = 9.0f;
        tile->get_transform()->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
        title->SetAlpha(1.0f);
        subtitle->SetAlpha(1.0f);
        for (int32_t i = 0; i < 2; ++i)
        {
            fe->m_hChapterHearts->get_Item(i)->m_hRenderer->set_enabled(false);
            fe->m_hChapterHearts->get_Item(i)->m_hRenderer->get_sharedMaterial()->SetFloat(fade, 0.7f);
        }
        fe->RunTransition(1);
        EXPECT_EQ(fe->m_FirstStart, c.firstStart);
        EXPECT_EQ(fe->m_StartPage, 1);
        EXPECT_FLOAT_EQ(tile->get_transform()->get_localScale().x, 2.0f * c.tileScale);
        EXPECT_EQ(fe->IsScreenShown(8), c.chapterShown);
        EXPECT_FLOAT_EQ(fe->m_fUnlockQueueLimit, c.limit);
        if (c.chapterShown)
        {
            EXPECT_EQ(title->GetAlpha(), 0.0f);
            EXPECT_EQ(subtitle->GetAlpha(), 0.0f);
            EXPECT_EQ(rt::ToUtf8(title->m_hText.Get()), "CHAPTER ONE");
            EXPECT_EQ(rt::ToUtf8(subtitle->m_hText.Get()), "THE START");
            for (int32_t i = 0; i < 2; ++i)
            {
                EXPECT_TRUE(fe->m_hChapterHearts->get_Item(i)->m_hRenderer->get_enabled()) << i;
                EXPECT_EQ(fe->m_hChapterHearts->get_Item(i)->m_hRenderer->get_sharedMaterial()->GetFloat(fade), 0.0f) << i;
            }
        }
        fe->RunTransition(0);
        EXPECT_FALSE(fe->IsScreenShown(8)) << "the start's end hides the chapter screen";
        page->m_hNode->m_hGameObject->SetActive(false);
    }
}

TEST_F(FrontEndTransitionTest, ANewSaveStartsOnPageOneOpensItAndRunsThePrologWipeInsideTheLongerLength)
{
    fe->TitleScreenToProlog->Duration = 0.8f;
    fe->TitleScreenToProlog->Transition = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->TitleScreenToProlog->MaskAPosBegin = Z::Vector2(192.0f, 108.0f);
    fe->ReturnWithUnlock.Duration = 1.5f;
    fe->TitleScreenStart->Duration = 3.0f;
    save->SetValue(16, -1);
    save->SetValue(15, 107);
    fe->RunTransition(1);
    EXPECT_TRUE(fe->m_FirstStart);
    EXPECT_EQ(fe->m_StartPage, 1);
    EXPECT_FLOAT_EQ(fe->m_fTransitionDuration, 1.5f);
    EXPECT_FLOAT_EQ(MaskA().x, 0.1f);
    EXPECT_FLOAT_EQ(MaskA().y, 0.1f);
    EXPECT_EQ(save->GetValue(16), 0);
    EXPECT_TRUE(fe->m_UnlockQueuePending);
    EXPECT_TRUE(fe->m_UnlockPageRelease);
    Ref<SaveData> stored = rt::New<SaveData>(true);
    stored->Load();
    EXPECT_EQ(stored->GetValue(16), 0) << "saved";
    // The wipe runs on the presentation's clock over the prolog record's
    // own 0.8 s.  The presentation, with no chapter screen to hold it,
    // brings page 1 in by the unlock return's text alpha (not a plain
    // return's), its cue played once, the screen kept covered.
    fe->ReturnWithUnlock.TextAlpha = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->ReturnToMenu.TextAlpha = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    fe->m_UnlockReturnCues = 0;
    fe->UpdateDefaultState(0.4f);
    EXPECT_FLOAT_EQ(Wipe(FE::kWipeProgress), 0.5f);
    EXPECT_EQ(fe->m_UnlockReturnCues, 1);
    EXPECT_FALSE(fe->m_UnlockPageRelease);
    EXPECT_NEAR(BestAlpha(1), fe->m_fTransitionTime / 1.5f, 1e-5f);
    EXPECT_LT(BestAlpha(1), 0.5f);
    fe->UpdateDefaultState(0.125f);
    EXPECT_EQ(fe->m_UnlockReturnCues, 1) << "the cue plays on the first frame only";
    EXPECT_NEAR(BestAlpha(1), fe->m_fTransitionTime / 1.5f, 1e-5f);
    EXPECT_EQ(RunOut(0.125f), 8);
    EXPECT_EQ(fe->m_CurrentPage, 1);
    EXPECT_FALSE(fe->m_FirstStart);
    EXPECT_FALSE(fe->m_UnlockQueuePending);
    EXPECT_FALSE(fe->m_hWipeRenderer->get_enabled()) << "the carousel's pages show without the title's picture";
    // Back from the pause over a level (which switched the quad off) the
    // carousel page still shows without it; on the title page the quad
    // carries the title's picture again.
    fe->SetState(2);
    fe->SetState(1);
    EXPECT_FALSE(fe->m_hWipeRenderer->get_enabled()) << "page 1 after the pause";
    fe->SetState(2);
    fe->m_CurrentPage = fe->m_TargetPage = 0;
    fe->SetState(1);
    EXPECT_TRUE(fe->m_hWipeRenderer->get_enabled()) << "the title page after the pause";

    // A start page this carousel does not have (the second set's first
    // page on 23 song pages) starts on page 1 and the save stops naming it.
    save->SetValue(16, 3);
    fe->m_SecondSet = true;
    fe->RunTransition(1);
    EXPECT_EQ(fe->m_StartPage, 1);
    EXPECT_EQ(save->GetValue(15), 101);
    Ref<SaveData> corrected = rt::New<SaveData>(true);
    corrected->Load();
    EXPECT_EQ(corrected->GetValue(15), 101);
}

TEST_F(FrontEndTransitionTest, FinishingTheWipeIntoASubmenuEntersItsState)
{
    struct Case
    {
        int32_t submenu, state;
    };
    for (const Case& c : std::vector<Case>{{5, 7}, {7, 9}, {13, 10}, {18, 10}, {6, 1}})
    {
        SCOPED_TRACE(c.submenu);
        fe->m_State = 1;
        fe->m_Submenu = c.submenu;
        fe->RunTransition(3);
        EXPECT_EQ(fe->m_State, 1);
        fe->m_fTransitionTime = fe->m_fTransitionDuration;
        fe->RunTransition(0);
        EXPECT_EQ(fe->m_State, c.state);
        EXPECT_EQ(fe->m_OpenSubmenu, c.submenu);
    }
    // Back from it: the submenu's screen goes and none is open.
    fe->m_State = 1;
    fe->m_OpenSubmenu = 5;
    fe->RunTransition(4);
    fe->RunTransition(0);
    EXPECT_EQ(fe->m_OpenSubmenu, -1);
    EXPECT_EQ(fe->m_Submenu, 5);
    EXPECT_FALSE(fe->IsScreenShown(5));
}

// A copy of the save from another device waiting in the cloud joins the
// save as a title start or a submenu's wipe begins, before either shows
// what the save holds.
TEST_F(FrontEndTransitionTest, ATitleStartAndASubmenuFirstMergeTheCloudsWaitingCopy)
{
    const std::string root = SignedInCloud("T.fe-1", "Ann", "token-1");
    ASSERT_NE(root, "");
    PlatformServices& platform = PlatformServices::GetInstance();
    platform.Start();
    // The sign-in, the identity and the first read of the store.
    StepPlatform(4);
    ASSERT_NE(platform.GetCloud(), nullptr);
    platform.GetCloud()->SetEnabled(true);
    for (int32_t code : {1, 3})
    {
        SCOPED_TRACE(code);
        // The merged record of the last round goes back to the store first.
        StepPlatform(2);
        Ref<SaveData> save = Services::GetSaveData();
        const int32_t best = save->GetBestScore(2) + 100;
        Ref<SaveData> theirs = rt::New<SaveData>(true);
        theirs->RaiseBestScore(2, best);
        Ref<System::String> text;
        ASSERT_TRUE(theirs->ToBase64(&text));
        social::Client other;
        other.Reset();
        ASSERT_TRUE(other.SetStringForKey("T_fe_1_save", rt::ToUtf8(text.Get())));
        StepPlatform(2);
        ASSERT_TRUE(platform.GetCloud()->HasIncoming());
        fe->m_State = 1;
        fe->m_Submenu = 5;
        fe->RunTransition(code);
        EXPECT_EQ(save->GetBestScore(2), best) << "merged as the wipe starts";
        EXPECT_FALSE(platform.GetCloud()->HasIncoming());
        fe->m_fTransitionTime = fe->m_fTransitionDuration;
        fe->RunTransition(0);
    }
    EndCloud(root);
}

// The front end hears of the player from its start: with the platform
// services not yet started, its handler joins them the moment they start,
// so the sign-in's answer reloads the save and asks for the title even
// while a level plays (front-end state 0: no carousel frame runs); a
// second player signing in is heard the same way.
TEST_F(FrontEndTransitionTest, SignInsAreHeardFromTheStartEvenWhenTheServicesStartLaterAndNoCarouselFrameRuns)
{
    const std::string root = SignedInCloud("T.fe-2", "Ann", "token-2");
    ASSERT_NE(root, "");
    PlatformServices& platform = PlatformServices::GetInstance();
    fe->m_UserChangeToken = 0;
    fe->Start();
    EXPECT_EQ(fe->m_UserChangeToken, 0) << "nothing to join before the services start";
    fe->m_State = 0;
    fe->m_ResetRequested = false;
    platform.Start();
    EXPECT_NE(fe->m_UserChangeToken, 0) << "joined as the services started";
    StepPlatform(4);
    EXPECT_TRUE(fe->m_ResetRequested) << "the sign-in's answer";
    fe->m_ResetRequested = false;
    social::Client::WriteAccount(root, true, "T.fe-3", "Bo");
    StepPlatform(4);
    EXPECT_TRUE(fe->m_ResetRequested) << "another player";
    // Started services are joined at once, and only once.
    fe->m_ResetRequested = false;
    const int32_t token = fe->m_UserChangeToken;
    fe->Start();
    EXPECT_EQ(fe->m_UserChangeToken, token);
    EndCloud(root);
}

// The title start's first second: the title music out over its first
// tenth, the start page's texts in; a cancel at 40 % keeps their alpha and
// the way back fades them out from there.
TEST_F(FrontEndTransitionTest, TheTitleMusicLeavesInATenthAndASkippedStartKeepsItsAlphaForTheWayBack)
{
    fe->TitleScreenStart->Duration = 1.0f;
    fe->ReturnToMenu.Duration = 1.0f;
    save->SetValue(16, 5);
    save->SetValue(15, 103);
    fe->RunTransition(1);
    ASSERT_FLOAT_EQ(fe->m_fTransitionDuration, 1.0f);
    fe->UpdateDefaultState(0.05f);
    EXPECT_NEAR(fe->m_fTitleMusicVolume, 0.5f, 1e-5f);
    fe->UpdateDefaultState(0.0625f);
    EXPECT_EQ(fe->m_fTitleMusicVolume, 0.0f);
    while (fe->m_fTransitionTime < 0.4f - 1e-4f)
        fe->UpdateDefaultState(0.0125f);
    EXPECT_NEAR(BestAlpha(3), 0.4f, 1e-3f);
    EXPECT_EQ(fe->m_fTitleMusicVolume, 0.0f);
    fe->SkipRunningTransition(false, true, false);
    EXPECT_TRUE(fe->m_TitleSkipped);
    EXPECT_NEAR(fe->m_fTitleSkipAlpha, 0.4f, 1e-3f);
    // The cut-short start ends on the next frame, on its page, and the
    // cancel takes the carousel back to the title at once.
    fe->ReturnToTitleScreen->Duration = 1.0f;
    fe->UpdateDefaultState(0.001f);
    EXPECT_EQ(fe->m_TransitionKind, 2);
    EXPECT_EQ(fe->m_CurrentPage, 3);
    EXPECT_NEAR(BestAlpha(3), 0.4f, 1e-3f);
    fe->UpdateDefaultState(0.25f);
    EXPECT_NEAR(BestAlpha(3), 0.3f, 1e-3f);
    EXPECT_NEAR(fe->m_fTitleMusicVolume, 1.0f, 1e-5f);
    EXPECT_TRUE(fe->m_TitleSkipped);
    EXPECT_EQ(RunOut(0.25f), 4);
    EXPECT_FALSE(fe->m_TitleSkipped);
    EXPECT_EQ(fe->m_CurrentPage, 0);
}

// The return to the title opening holds while the session is busy, with
// the title music silent; once it is free the opening starts again.
TEST_F(FrontEndTransitionTest, KindNineHoldsAtZeroWithTheMusicSilentWhileTheSessionIsBusy)
{
    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = true;
    fe->m_hSession = session;
    fe->m_CurrentPage = fe->m_TargetPage = 4;
    fe->m_CampaignMode = true;
    fe->RunTransition(9);
    EXPECT_FLOAT_EQ(fe->m_fTransitionDuration, 5.714f + 1.5f);
    EXPECT_EQ(fe->m_CurrentPage, 0);
    EXPECT_FLOAT_EQ(fe->m_fMusicDelay, 5.714f);
    for (int32_t i = 0; i < 20; ++i)
    {
        fe->UpdateDefaultState(0.5f);
        EXPECT_EQ(fe->m_fTransitionTime, 0.0f);
        EXPECT_EQ(fe->m_fTitleMusicVolume, 0.0f);
        EXPECT_EQ(fe->m_TransitionKind, 9);
    }
    EXPECT_FALSE(fe->m_CampaignMode);
    session->m_Busy = false;
    fe->m_OpeningPending = false;
    fe->UpdateDefaultState(0.5f);
    EXPECT_TRUE(fe->m_OpeningPending) << "the opening starts again at the logo";
    EXPECT_FLOAT_EQ(fe->m_fTransitionTime, 5.214f);
    // The opening's own step ran on in the same frame.
    EXPECT_FLOAT_EQ(fe->m_fOpeningTime, 5.214f + 0.5f);
    EXPECT_NEAR(fe->m_fOpeningAnimation, 5.214f / 10.367f, 1e-6f);
    EXPECT_FLOAT_EQ(fe->m_fMusicDelay, 0.5f);
    fe->m_hSession = nullptr;
}
// The title menu's wheel over the home page's five options (the scene's
// sixth option object stays hidden): frames of 1/100 s with the stick and
// the confirm given, the state clocks advanced as the state machine does.
class TitleMenuTest : public FrontEndTransitionTest
{
protected:
    void SetUp() override
    {
        FrontEndTransitionTest::SetUp();
        fe->m_CurrentPage = fe->m_TargetPage = 0;
        fe->m_OpeningPending = false;
        fe->ResetTitleMenu();
        fe->m_fSelectionTime = fe->m_fRepeatTime = 1.0f;
    }
    void Frame(float vertical, bool confirm = false)
    {
        fe->m_fSelectionTime += kDt;
        fe->m_fRepeatTime += kDt;
        FE::MenuReadings in;
        in.v = vertical;
        in.confirm = confirm;
        fe->StepTitleMenu(kDt, in);
    }
    int32_t Count() { return (*fe->m_hTitleMenuPages)[3]->m_hOptionTexts->get_Count(); }
    static constexpr float kDt = 0.01f;
};

TEST_F(TitleMenuTest, HoldingDownMovesOnceAFifthOfASecondAndWrapsAndPointFourDoesNotMove)
{
    ASSERT_EQ(Count(), 5);
    // Held down from option 1: a move at once, then one every 0.2 s; the
    // target wraps through the last option back to the first.
    std::vector<int32_t> targets;
    std::vector<int32_t> frames;
    int32_t last = fe->m_TitleMenuCursor[1];
    for (int32_t f = 1; f <= 100; ++f)
    {
        Frame(-1.0f);
        if (fe->m_TitleMenuCursor[1] != last)
        {
            last = fe->m_TitleMenuCursor[1];
            targets.push_back(last);
            frames.push_back(f);
        }
    }
    ASSERT_EQ(targets.size(), 5u);
    EXPECT_EQ(targets, (std::vector<int32_t>{2, 3, 4, 5, 1}));
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i] - frames[i - 1], 20, 1) << i;
    EXPECT_EQ(fe->m_TitleMenuCursor[0], 0) << "4 + 1 committed as option 0";

    // Exactly 0.4 either way never moves.
    fe->ResetTitleMenu();
    for (int32_t f = 0; f < 100; ++f)
        Frame(f < 50 ? 0.4f : -0.4f);
    EXPECT_EQ(fe->m_TitleMenuCursor[0], 1);
    EXPECT_EQ(fe->m_TitleMenuCursor[1], 1);
}

TEST_F(TitleMenuTest, UpFromTheFirstOptionThenConfirmChoosesTheLastAndAConfirmDuringAWipeOnlyClearsTheLatch)
{
    // Up twice from option 1: 0, then -1; confirm chooses option 4, the
    // third settings list.
    Frame(1.0f);
    for (int32_t f = 0; f < 25; ++f)
        Frame(1.0f);
    EXPECT_EQ(fe->m_TitleMenuCursor[1], -1);
    Frame(0.0f, true);
    EXPECT_EQ(fe->m_TransitionKind, 3);
    EXPECT_EQ(fe->m_Submenu, 7);
    EXPECT_EQ(fe->m_TitleMenuCursor[1], 4);

    // A confirm while a transition runs chooses nothing.
    fe->RunTransition(0);
    fe->m_State = 1;
    fe->ResetTitleMenu();
    fe->RunTransition(6);
    fe->m_TitleMenuConfirmLatch = true;
    Frame(0.0f, true);
    EXPECT_FALSE(fe->m_TitleMenuConfirmLatch);
    EXPECT_EQ(fe->m_TransitionKind, 6);

    // Confirm on option 1 starts the first song set through the carousel.
    fe->RunTransition(0);
    fe->m_SecondSet = true;
    Frame(0.0f, true);
    EXPECT_EQ(fe->m_TransitionKind, 1);
    EXPECT_FALSE(fe->m_SecondSet);
}

TEST_F(TitleMenuTest, TheCommittedOptionStandsInTheMiddleSlotAndTheOthersOnTheirNeighbours)
{
    Frame(0.0f);
    Ref<MenuSlot> home = (*fe->m_hTitleMenuPages)[3];
    // Option 4 stands three slots away, beyond the wheel: it is not placed.
    const float y[4] = {-260.0f, -318.0f, -376.0f, -426.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(home->m_hOptionNodes->get_Item(i)->m_hTransform->get_localPosition().y, y[i]);
    }
    EXPECT_FLOAT_EQ(home->m_hOptionNodes->get_Item(1)->m_hTransform->get_localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(1)->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(3)->GetAlpha(), 0.0f) << "two slots away";
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(4)->GetAlpha(), 0.0f);
}

namespace
{
Ref<CurveRGBA> ConstantRamp(Z::Color c)
{
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    (*colours)[0] = (*colours)[1] = c;
    ramp->SetFromColors(colours, 1.0f);
    return ramp;
}
}  // namespace

// The committed option wears the selected ramp; over a move it eases back
// to its own colour by the move's progress, and the new option takes the
// ramp once committed.
TEST_F(TitleMenuTest, TheCommittedOptionWearsTheSelectedRampAndGivesItUpOverAMove)
{
    const Z::Color lit(1.0f, 0.5f, 0.0f, 1.0f);
    fe->m_hTitleOptionRamp = ConstantRamp(lit);
    Ref<MenuSlot> home = (*fe->m_hTitleMenuPages)[3];
    MenuTextLabel* one = home->m_hOptionTexts->get_Item(1).Get();
    MenuTextLabel* two = home->m_hOptionTexts->get_Item(2).Get();
    one->m_baseColor = two->m_baseColor = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(one->GetColor().r, 1.0f);
    EXPECT_FLOAT_EQ(one->GetColor().g, 0.5f);
    // Half way through a move down (linear progress without a curve).
    Frame(-1.0f);
    ASSERT_EQ(fe->m_TitleMenuCursor[1], 2);
    for (int32_t f = 0; f < 9; ++f)
        Frame(0.0f);
    const float p = fe->m_fSelectionTime / fe->TitlescreenMenu->OptionChangeTime;
    EXPECT_NEAR(one->GetColor().r, 1.0f - p, 1e-5f);
    EXPECT_NEAR(one->GetColor().b, p, 1e-5f);
    // Committed at the next open gate: the ramp moves to option 2.
    for (int32_t f = 0; f < 12; ++f)
        Frame(0.0f);
    EXPECT_EQ(fe->m_TitleMenuCursor[0], 2);
    EXPECT_FLOAT_EQ(two->GetColor().g, 0.5f);
}

// A wipe out of the title fades every option but the chosen one over its
// first 0.3 s; the chosen one keeps its slot's alpha, ramp or not.
TEST_F(TitleMenuTest, AWipeOutFadesTheOtherOptionsAndKeepsTheChosenOne)
{
    Frame(0.0f);
    fe->RunTransition(3);
    fe->m_fTransitionTime = 0.15f;
    Frame(0.0f);
    Ref<MenuSlot> home = (*fe->m_hTitleMenuPages)[3];
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(1)->GetAlpha(), 1.0f) << "the chosen option";
    // A neighbour: its slot's 0.6, half faded.
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(2)->GetAlpha(), 0.5f * 0.6f);
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(0)->GetAlpha(), 0.5f * 0.6f);
}

// During the title page's idle fade the page fades by the idle curves (the
// texts' alpha, the sprites' fade, the backdrops' fade) and the wheel takes
// the page's alpha, so an option shows its slot alpha times it twice; the
// wheel does not move meanwhile.
TEST_F(TitleMenuTest, TheIdleFadeFadesTheTitlePageAndTheWheelWithItWithoutMoving)
{
    fe->IdleTitleAlpha = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    fe->IdleBackdropFade = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    fe->m_IsIdleFading = true;
    fe->m_fIdleFade = 0.5f;
    Frame(-1.0f);
    EXPECT_EQ(fe->m_TitleMenuCursor[1], 1) << "no move during the fade";
    Ref<MenuPage> title = Page(0);
    ASSERT_GT(title->m_hQuads->get_Count(), 0);
    EXPECT_FLOAT_EQ(title->m_hQuads->get_Item(0)->m_fAlphaA, 0.5f);
    Ref<MenuSlot> home = (*fe->m_hTitleMenuPages)[3];
    // The committed option: middle slot alpha 1, times 0.5 twice.
    EXPECT_FLOAT_EQ(home->m_hOptionTexts->get_Item(1)->GetAlpha(), 0.25f);
    // A page text outside the wheel keeps the page's alpha.
    EXPECT_FLOAT_EQ(fe->m_hTitleText->GetAlpha(), 0.5f);
    // Through the carousel's own step, which runs the title menu during the
    // fade too (no title music here: the fade value stays where it is).
    fe->IdleTitleAlpha = Z::AnimationCurve::Linear(0.0f, 0.25f, 1.0f, 0.0f);
    fe->UpdateDefaultState(0.0f);
    ASSERT_TRUE(fe->m_IsIdleFading);
    ASSERT_EQ(fe->m_fIdleFade, 0.5f);
    EXPECT_FLOAT_EQ(fe->m_hTitleText->GetAlpha(), 0.125f);
}

// With touch controls the title page is four buttons: taps choose, and a
// connected pad walks a two-by-two selection (bottom 1 0, top 2 3) beyond
// 0.7 of the stick once a fifth of a second, tinting the selected text.
class TitleButtonsTest : public FrontEndBuildTest
{
protected:
    void SetUp() override
    {
        FrontEndBuildTest::SetUp();
        m_Input->m_hTouch = rt::New<TouchDragInput>();
        fe->Build();
        ASSERT_TRUE(fe->m_Built);
        fe->m_OpeningPending = fe->m_AwaitSession = false;
        fe->m_CurrentPage = fe->m_TargetPage = 0;
        fe->ResetTitleMenu();
        Page(0)->m_hNode->m_hGameObject->SetActive(true);
        // Button b at its own place in the frame, 200 x 100.
        for (int32_t b = 0; b < 4; ++b)
        {
            Ref<MenuQuad> q = (*fe->m_hTitleButtons)[b];
            ASSERT_NE(q.Get(), nullptr) << b;
            q->m_size = Z::Vector2(200.0f, 100.0f);
            q->get_transform()->set_localPosition(At(b));
        }
    }
    static Z::Vector3 At(int32_t button) { return Z::Vector3(-600.0f + 400.0f * button, -300.0f, 0.0f); }
    // One frame; a tap ends at the given button's centre (-1: none).
    void Frame(int32_t tapButton, float h = 0.0f, float v = 0.0f, bool confirm = false)
    {
        FE::MenuReadings in;
        in.touch = true;
        in.h = h, in.v = v, in.confirm = confirm;
        const Z::Vector3 p = tapButton >= 0 ? At(tapButton) : Z::Vector3(5000.0f, 5000.0f, 0.0f);
        in.releasedIn = [p](const Z::Rect& r) { return r.m_XMin <= p.x && p.x < r.m_XMin + r.m_Width && r.m_YMin <= p.y && p.y < r.m_YMin + r.m_Height; };
        fe->m_fStateTime += kDt;
        fe->StepTitleMenu(kDt, in);
    }
    Ref<MenuHitRect> Entry(int32_t button) { return fe->m_hTouchButtons->get_Item((*fe->m_TitleButtonIndex)[button]); }
    void Rest()
    {
        fe->RunTransition(0);
        fe->m_State = 1;
    }
    static constexpr float kDt = 0.0625f;
};

TEST_F(TitleButtonsTest, ATapOnEachButtonCarriesOutItsHomeOption)
{
    struct Case
    {
        int32_t button, kind, submenu;
        bool secondSet;
    };
    save->SetValue(17, 1);
    const Case cases[] = {{0, 3, 13, false}, {2, 3, 5, false}, {3, 1, -1, false}, {1, 1, -1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        Rest();
        fe->m_Submenu = -1;
        fe->m_SecondSet = !c.secondSet;
        Frame(-1);
        EXPECT_EQ(fe->m_TransitionKind, 0) << "no tap, no choice";
        Frame(c.button);
        EXPECT_EQ(fe->m_TransitionKind, c.kind);
        if (c.kind == 3)
            EXPECT_EQ(fe->m_Submenu, c.submenu);
        else
            EXPECT_EQ(fe->m_SecondSet, c.secondSet);
    }
    // Without a pad the stick and the confirm choose nothing.
    Rest();
    fe->m_PadWithTouch = false;
    for (int32_t f = 0; f < 8; ++f)
        Frame(-1, -1.0f, 0.0f, true);
    EXPECT_EQ(fe->m_TransitionKind, 0);
    EXPECT_EQ(fe->m_TitleButtonSelection, 0);
}

TEST_F(TitleButtonsTest, APadWalksTheGridOnceAFifthOfASecondTintsItsChoiceAndConfirmsIt)
{
    fe->m_PadWithTouch = true;
    fe->m_TitleButtonSelection = 0;
    fe->m_fTitleButtonTime = 0.0f;
    // Left from 0 reaches 1 once the fifth of a second has passed (frames
    // of 1/16 s: the fourth), then up to 2, right to 3 and down back to 0;
    // 0.7 itself never moves.
    struct Step
    {
        float h, v;
        int32_t to;
    };
    const Step steps[] = {{-1.0f, 0.0f, 1}, {0.0f, 1.0f, 2}, {1.0f, 0.0f, 3}, {0.0f, -1.0f, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.to);
        const int32_t from = fe->m_TitleButtonSelection;
        for (int32_t f = 0; f < 3; ++f)
            Frame(-1, s.h, s.v);
        EXPECT_EQ(fe->m_TitleButtonSelection, from) << "0.1875 s: not yet";
        Frame(-1, s.h, s.v);
        EXPECT_EQ(fe->m_TitleButtonSelection, s.to);
        EXPECT_EQ(fe->m_fTitleButtonTime, 0.0f);
    }
    for (int32_t f = 0; f < 8; ++f)
        Frame(-1, -0.7f, 0.7f);
    EXPECT_EQ(fe->m_TitleButtonSelection, 0);
    // Selection 0 is button 3: its text wears the selected colour.
    Ref<MenuTextLabel> text = Entry(3)->m_hText;
    EXPECT_TRUE(text->m_tintOn);
    EXPECT_EQ(text->m_tint.r, MenuScreens::kSelectedFallback.r);
    EXPECT_EQ(text->m_tint.g, MenuScreens::kSelectedFallback.g);
    // A finger on button 0 makes selection 1 and takes no pad confirm.
    Entry(0)->m_Pressed = true;
    Frame(-1, 0.0f, 0.0f, true);
    EXPECT_EQ(fe->m_TitleButtonSelection, 1);
    EXPECT_EQ(fe->m_TransitionKind, 0);
    Entry(0)->m_Pressed = false;
    // The pad confirm on selection 1 chooses as button 0 does: the wheel
    // submenu, here the plain panel (save value 17 at 0).
    save->SetValue(17, 0);
    Frame(-1, 0.0f, 0.0f, true);
    EXPECT_EQ(fe->m_TransitionKind, 3);
    EXPECT_EQ(fe->m_Submenu, 18);
}

// Every frame the touch buttons follow the finger: a held button is pressed
// (its fade rising by 10 a second, its text sliding up to 6 units its way
// and tinted), a released one falls back, a hidden one lets go at once and
// nothing presses while a transition runs.
TEST_F(TitleButtonsTest, TouchButtonsFollowTheFingerWithTheirFadeSlideAndTint)
{
    Ref<MenuHitRect> left = Entry(0), right = Entry(1);
    ASSERT_TRUE(left->m_Direction);
    ASSERT_FALSE(right->m_Direction);
    const Z::Vector3 target = At(0);
    const auto heldOnLeft = [target](const Z::Rect& r) {
        return r.m_XMin <= target.x && target.x < r.m_XMin + r.m_Width && r.m_YMin <= target.y && target.y < r.m_YMin + r.m_Height;
    };
    const float restLeft = left->m_hText->GetNode()->m_localPosition.x;
    for (int32_t f = 0; f < 5; ++f)
        fe->UpdateTouchButtons(0.01f, heldOnLeft);
    EXPECT_TRUE(left->m_Pressed);
    EXPECT_FALSE(right->m_Pressed);
    EXPECT_NEAR(left->m_fFade, 0.5f, 1e-5f);
    EXPECT_NEAR(left->m_hText->get_transform()->get_localPosition().x, restLeft + 3.0f, 1e-4f);
    EXPECT_TRUE(left->m_hText->m_tintOn);
    EXPECT_EQ(left->m_hText->m_tint.a, MenuScreens::kSelectedFallback.a);
    EXPECT_FLOAT_EQ(left->m_Rect.m_Width, 200.0f);
    // Let go: the fade falls at the same rate, the tint clears.
    for (int32_t f = 0; f < 2; ++f)
        fe->UpdateTouchButtons(0.01f, [](const Z::Rect&) { return false; });
    EXPECT_FALSE(left->m_Pressed);
    EXPECT_NEAR(left->m_fFade, 0.3f, 1e-5f);
    EXPECT_EQ(left->m_hText->m_tint.a, 0.0f);
    // A transition holds every button released.
    fe->RunTransition(6);
    fe->UpdateTouchButtons(0.01f, heldOnLeft);
    EXPECT_FALSE(left->m_Pressed);
    fe->RunTransition(0);
    // Hidden while pressed: released, unfaded, untinted at once.
    for (int32_t f = 0; f < 3; ++f)
        fe->UpdateTouchButtons(0.01f, heldOnLeft);
    ASSERT_TRUE(left->m_Pressed);
    left->m_hSprite->get_gameObject()->SetActive(false);
    fe->UpdateTouchButtons(0.01f, heldOnLeft);
    EXPECT_FALSE(left->m_Pressed);
    EXPECT_EQ(left->m_fFade, 0.0f);
    EXPECT_EQ(left->m_hText->m_tint.a, 0.0f);
}

// The opening on frame time (no opening music plays here): the wait for
// five free frames of the session, the splash dissolving over the half
// second before the logo, the title page's items in over the last fifth
// of a second, the end after 7.214 s.
TEST_F(FrontEndTransitionTest, TheOpeningWaitsForFiveFreeFramesThenRevealsTheLogoOnFrameTime)
{
    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = false;
    fe->m_hSession = session;
    fe->m_AwaitSession = true;
    // A title backdrop a carousel left tinted: the start restores it, the
    // logo brings it in on the opening's ramp (red from 0 to 1 over the
    // opening's fade time).
    Ref<LayeredMenuItem> backdrop = AddBackdrop(Page(0));
    backdrop->SetTint(1.0f, 1.0f, 1.0f, 1.0f);
    backdrop->GetMaterial()->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), 0.3f);
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    ramp->m_hR = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    ramp->m_hG = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.5f);
    ramp->m_hB = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
    ramp->m_hA = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    fe->m_hOpeningRamp = ramp;
    const auto tint = [&] { return backdrop->GetMaterial()->GetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry)); };
    fe->StartTitleIntro(false, false);
    EXPECT_EQ(fe->m_CurrentPage, 0);
    EXPECT_EQ(fe->m_fOpeningAnimation, 0.0f);
    EXPECT_EQ(tint(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f)) << "restored";
    EXPECT_FLOAT_EQ(backdrop->GetMaterial()->GetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry)), 1.0f);
    const float dt = 1.0f / 64.0f;
    // Free, free, busy (the count starts over), then five free frames.
    const bool busy[] = {false, false, true, false, false, false, false, false};
    for (size_t f = 0; f < sizeof busy; ++f)
    {
        session->m_Busy = busy[f];
        fe->UpdateDefaultState(dt);
        EXPECT_EQ(fe->m_AwaitSession, f + 1 < sizeof busy) << f;
    }
    EXPECT_EQ(fe->m_fOpeningTime, 0.0f) << "the clock waits with the session";
    ASSERT_GT(Page(0)->m_hQuads->get_Count(), 0);
    MenuQuad* item = Page(0)->m_hQuads->get_Item(0).Get();
    struct Probe
    {
        float t, dissolve, alpha;
        bool titleShown;
    };
    const std::vector<Probe> probes = {{5.0f, 1.0f, 0.0f, false}, {5.25f, 0.928f, 0.0f, true}, {5.464f, 0.5f, 0.0f, true},
                                       {5.714f, 0.0f, 0.0f, true}, {7.0f, 0.0f, 0.0f, true}, {7.114f, 0.0f, 0.5f, true}};
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.t);
        while (fe->m_fOpeningTime + dt <= p.t + 1e-4f)
            fe->UpdateDefaultState(dt);
        fe->UpdateDefaultState(p.t - fe->m_fOpeningTime);
        EXPECT_NEAR(fe->m_fOpeningTime, p.t, 1e-4f);
        EXPECT_NEAR(fe->m_fSplashDissolve, p.dissolve, 1e-3f);
        EXPECT_NEAR(item->m_fAlphaA, p.alpha, 1e-3f);
        EXPECT_EQ(Page(0)->m_hNode->m_hGameObject->get_activeSelf(), p.titleShown);
        EXPECT_TRUE(fe->m_OpeningPending);
        if (p.t >= 5.714f)
        {
            EXPECT_NEAR(tint().r, std::min(1.0f, (p.t - 5.714f) / 1.5f), 1e-3f);
            EXPECT_NEAR(tint().g, 0.5f, 1e-5f);
        }
        else
        {
            EXPECT_EQ(tint(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    fe->UpdateDefaultState(0.11f);
    EXPECT_FALSE(fe->m_OpeningPending);
    EXPECT_FLOAT_EQ(item->m_fAlphaA, 1.0f);
    fe->m_hSession = nullptr;
}
// The session a prolog plays in: it counts the launch's begin, polls and
// finish and is busy while the test says so.
struct PrologSession : GameFlowController
{
    bool m_Busy = false;
    int32_t m_Begun = 0, m_Polls = 0, m_Finished = 0;
    bool HasPendingWork() override { return m_Busy; }
    bool IsLoading() override { return false; }
    void BeginLevelLaunch(Ref<MusicTrackPlayer>, Ref<List<Ref<LevelSectionEntry>>>*) override { ++m_Begun; }
    bool PollLevelLaunch(bool, float) override { return ++m_Polls, false; }
    void FinishLevelLaunch(int32_t, bool, bool) override { ++m_Finished; }
    ZERUZ_CLASS(PrologSession, GameFlowController, "Game.dll", "GameTests", "PrologSession") {}
};
static_assert(PrologSession::rt_IsManagedClass);

class PrologTest : public FrontEndTransitionTest
{
protected:
    void SetUp() override
    {
        FrontEndTransitionTest::SetUp();
        // The sign-in starts with the prolog, so its wait is counted.
        if (PlatformServices::GetInstance().IsStarted())
            PlatformServices::GetInstance().Stop();
        m_PreviousSession = Services::m_hSession;
        session = rt::New<PrologSession>();
        Services::m_hSession = session;
        fe->m_hSession = session;
    }
    void TearDown() override
    {
        fe->m_hSession = nullptr;
        fe->m_hPrologBehaviour = nullptr;
        Services::m_hSession = m_PreviousSession;
        if (fe->m_hPrologObject != nullptr)
            Z::Object::DestroyImmediate(fe->m_hPrologObject.Get());
        fe->m_hPrologObject = nullptr;
        fe->m_hPrologPlayer = nullptr;
        FrontEndTransitionTest::TearDown();
    }
    Ref<PrologSession> session;
    Ref<GameFlowController> m_PreviousSession;
};

// After an idle fade the prolog waits 3 s for the sign-in it starts and
// for a free session, then hands its one cue to the session through a
// music track player and plays it at least 7.8 s before the player may
// finish; the player is on until it finishes, and the finish lifts the
// session's fade.  On eighths of a second
// the wait ends on frame 25, a busy session holds it to frame 26, and the
// least time runs out on the 63rd frame after the cue is armed.
TEST_F(PrologTest, ThePrologWaitsForTheSignInAndAFreeSessionThenPlaysItsCueAtLeastSevenPointEightSeconds)
{
    fe->PrologCueValue = 3;
    fe->PrologCueText = Str("PrologLevel");
    fe->StartTitleIntro(false, true);
    ASSERT_TRUE(fe->m_PrologMusic);
    EXPECT_FLOAT_EQ(session->GetFadeLevel(), 1.0f);
    const float dt = 0.125f;
    for (int32_t frame = 1; frame <= 24; ++frame)
        fe->UpdateDefaultState(dt);
    EXPECT_TRUE(PlatformServices::GetInstance().IsStarted());
    EXPECT_TRUE(fe->m_PrologPending) << "the sign-in's wait is not over";
    session->m_Busy = true;
    fe->UpdateDefaultState(dt);
    EXPECT_TRUE(fe->m_PrologPending) << "a busy session holds the prolog";
    session->m_Busy = false;
    fe->UpdateDefaultState(dt);
    EXPECT_FALSE(fe->m_PrologPending);
    ASSERT_TRUE(fe->m_hPrologPlayer != nullptr);
    ASSERT_TRUE(fe->m_hPrologPlayer->m_hSections != nullptr);
    ASSERT_EQ(fe->m_hPrologPlayer->m_hSections->get_Count(), 1);
    EXPECT_EQ(fe->m_hPrologPlayer->m_hSections->get_Item(0)->m_iId, 3);
    EXPECT_EQ(rt::ToUtf8(fe->m_hPrologPlayer->m_hSections->get_Item(0)->m_hSceneName.Get()), "PrologLevel");
    EXPECT_EQ(session->m_Begun, 0);
    EXPECT_TRUE(fe->m_hPrologBehaviour == fe->m_hPrologPlayer);

    int32_t finishedAt = 0;
    for (int32_t frame = 1; frame <= 70 && finishedAt == 0; ++frame)
    {
        fe->UpdateDefaultState(dt);
        EXPECT_EQ(session->m_Begun, 1) << frame;
        EXPECT_TRUE(fe->m_OpeningPending) << "the state machine ends the prolog phase";
        if (fe->m_hPrologPlayer->IsLaunchFinished())
            finishedAt = frame;
        else
        {
            EXPECT_TRUE(fe->m_hPrologBehaviour->get_enabled()) << frame;
            EXPECT_FLOAT_EQ(session->GetFadeLevel(), 1.0f) << frame;
        }
    }
    EXPECT_EQ(finishedAt, 63);
    EXPECT_EQ(session->m_Finished, 1);
    EXPECT_FALSE(fe->m_hPrologBehaviour->get_enabled());
    EXPECT_FLOAT_EQ(session->GetFadeLevel(), 0.0f);
    fe->UpdateDefaultState(dt);
    EXPECT_EQ(session->m_Finished, 1) << "a finished player is not finished again";
}

// A front end without a prolog scene opens the title again once the
// prolog's wait is over, so an idle title does not stay dark.
TEST_F(PrologTest, WithoutAPrologSceneTheTitleOpensAgainAfterTheWait)
{
    fe->StartTitleIntro(false, true);
    const float dt = 0.125f;
    for (int32_t frame = 1; frame <= 25; ++frame)
        fe->UpdateDefaultState(dt);
    EXPECT_FALSE(fe->m_PrologMusic);
    EXPECT_TRUE(fe->m_OpeningPending);
    EXPECT_TRUE(fe->m_hPrologPlayer == nullptr);
    EXPECT_EQ(session->m_Begun, 0);
    EXPECT_FLOAT_EQ(fe->m_fMusicDelay, fe->OpeningLogoTime);
    // The opening then runs its course on frame time: over after 7.214 s.
    for (int32_t frame = 1; frame <= 57; ++frame)
        fe->UpdateDefaultState(dt);
    EXPECT_TRUE(fe->m_OpeningPending);
    fe->UpdateDefaultState(dt);
    EXPECT_FALSE(fe->m_OpeningPending);
    EXPECT_TRUE(Page(0)->m_hNode->m_hGameObject->get_activeSelf());
}

// A start at the logo on a real Animator: the splash's "Opening" state
// plays a 10.367 s clip moving its holder's z a unit a second; the start
// puts the state at 5.214 / 10.367 of the clip, its pose of 5.214 s
// shown at once, with the splash still whole; on frame time the clip and
// the dissolve follow the opening's clock.
TEST_F(FrontEndTransitionTest, AStartAtTheLogoPutsTheOpeningClipAtTheLogosLeadOnItsAnimator)
{
    namespace aa = animationapitest;
    ::AnimationClip* clip = aa::MakeTimelineClip(FE::kOpeningState, false, false, FE::kOpeningClipLength);
    ::AnimatorController* controller = aa::ProduceAnimationApiObject<::AnimatorController>();
    databuilder::ControllerDescription d;
    databuilder::ControllerStateMachine sm;
    sm.name = "Base Layer";
    databuilder::ControllerState state;
    state.name = state.clip = FE::kOpeningState;
    sm.states = {state};
    sm.defaultState = FE::kOpeningState;
    d.stateMachines = {sm};
    aa::LoadOneLayerController(controller, d, clip);
    ::GameObject* holder = CreateGameObjectWithComponents(FE::kSplashName, {"Transform", "Animator"});
    ::Animator* animator = holder->QueryComponent<::Animator>();
    animator->SetRuntimeAnimatorController(controller);
    fe->FindOpeningSplash();
    ASSERT_TRUE(fe->m_hOpeningAnimator != nullptr);
    Ref<Z::Animator> opening = fe->m_hOpeningAnimator;

    fe->StartTitleIntro(true, false);
    EXPECT_FLOAT_EQ(fe->m_fOpeningTime, 5.214f);
    EXPECT_NEAR(fe->m_fOpeningAnimation, 5.214f / 10.367f, 1e-6f);
    EXPECT_NEAR(opening->GetCurrentAnimatorStateInfo(0).get_normalizedTime(), 5.214f / 10.367f, 1e-4f);
    EXPECT_NEAR(holder->QueryComponent<::Transform>()->GetLocalPosition().z, 5.214f, 1e-3f);
    EXPECT_FLOAT_EQ(fe->m_fSplashDissolve, 1.0f) << "whole until the lead begins";
    // A quarter second on, on frame time: half dissolved, the clip at 5.464 s.
    fe->m_AwaitSession = false;
    fe->UpdateDefaultState(0.25f);
    EXPECT_NEAR(fe->m_fOpeningTime, 5.464f, 1e-4f);
    EXPECT_NEAR(fe->m_fSplashDissolve, 0.5f, 1e-3f);
    EXPECT_NEAR(holder->QueryComponent<::Transform>()->GetLocalPosition().z, 5.464f, 1e-3f);

    fe->m_hOpeningAnimator = nullptr;
    fe->m_hBackdropNode = nullptr;
    fe->m_hBackdropQuad = nullptr;
    opening = nullptr;
    DestroyObject(holder);
    GetDirectorManager().ProcessCommands();
    DestroySingleObject(controller);
    DestroySingleObject(clip);
}

// The three starts of the title's opening on a splash with its quad and a
// screen: each shows the whole title picture (wipe at rest, no ramp, not
// reversed) over a black menu scene with the display camera at rest; a
// start at the logo covers the screen with the quad in that colour, whole
// and at twice the screen's half sizes (its base z kept); a start from the
// beginning hides the quad; the prolog hides the title picture and the
// splash and turns the flow's display colours black.
TEST_F(FrontEndTransitionTest, EachOpeningStartSetsTheSplashQuadTheTitlePictureAndTheCameras)
{
    Ref<Z::GameObject> holder;
    Ref<Z::Renderer> quad;
    MakeOpeningSplash(&holder, &quad);
    ASSERT_TRUE(fe->m_hBackdropQuad != nullptr);
    EXPECT_FALSE(quad->get_enabled()) << "the quad waits hidden for a start at the logo";
    const Z::Color black(0.0f, 0.0f, 0.0f, 1.0f), red(1.0f, 0.0f, 0.0f, 1.0f);
    struct Case
    {
        const char* name;
        bool atLogo, prolog;
        bool quadOn, splashOn, wipeOn;
        float musicDelay, openingTime;
    };
    const Case cases[] = {
        {"from the start", false, false, false, true, true, 5.714f, 0.0f},
        {"at the logo", true, false, true, true, true, 0.5f, 5.214f},
        {"prolog", false, true, true, false, false, std::numeric_limits<float>::max(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // What a carousel, a wipe and a level left behind.
        quad->set_enabled(true);
        quad->get_sharedMaterial()->SetColor(Str(FE::kSplashColour), red);
        quad->get_sharedMaterial()->SetFloat(Str(FE::kSplashAlpha), 0.25f);
        fe->m_hBackdropQuad->m_localScale = Z::Vector3(1.0f, 1.0f, 7.0f);
        quad->get_transform()->set_localScale(Z::Vector3(1.0f, 1.0f, 7.0f));
        holder->SetActive(true);
        LeaveTheTitlePictureOff();
        fe->m_colourA = fe->m_colourB = red;
        fe->m_hWipeRenderer->set_enabled(false);

        fe->StartTitleIntro(c.atLogo, c.prolog);
        EXPECT_EQ(fe->m_hWipeRenderer->get_enabled(), c.wipeOn);
        ExpectTheWholeTitlePicture();
        EXPECT_EQ(holder->get_activeSelf(), c.splashOn);
        EXPECT_EQ(quad->get_enabled(), c.quadOn);
        EXPECT_FLOAT_EQ(fe->m_fMusicDelay, c.musicDelay);
        EXPECT_NEAR(fe->m_fOpeningTime, c.openingTime, 1e-5f);
        EXPECT_EQ(fe->m_colourA, c.prolog ? black : red);
        EXPECT_EQ(fe->m_colourB, c.prolog ? black : red);
        if (c.atLogo)
            ExpectTheSplashQuadCovering(quad);
    }
    fe->m_hOpeningAnimator = nullptr;
    fe->m_hBackdropNode = nullptr;
    fe->m_hBackdropQuad = nullptr;
    fe->m_hSplashRenderers = nullptr;
}

// Back in the carousel after the prolog the opening goes on to the logo:
// its clocks and flags from the start, the whole title picture over a
// black menu scene, the display camera at rest; an opening that starts
// late stands at its lead with the splash quad over the screen.
TEST_F(FrontEndTransitionTest, BackFromThePrologTheOpeningGoesOnToTheLogo)
{
    Ref<Z::GameObject> holder;
    Ref<Z::Renderer> quad;
    MakeOpeningSplash(&holder, &quad);
    ASSERT_TRUE(fe->m_hBackdropQuad != nullptr);
    const Z::Color red(1.0f, 0.0f, 0.0f, 1.0f);
    for (bool late : {false, true})
    {
        SCOPED_TRACE(late ? "a late opening" : "from the start");
        // What the prolog left behind.
        fe->m_State = 0;
        fe->m_OpeningPending = true;
        fe->m_PrologMusic = true;
        fe->m_ShortOpening = late;
        fe->m_CurrentPage = fe->m_TargetPage = 3;
        fe->m_fOpeningTime = 9.0f;
        fe->m_fMusicDelay = std::numeric_limits<float>::max();
        fe->m_fTitleMusicTime = 4.0f;
        fe->m_TitleMusicHeld = false;
        fe->m_TitleIntroRestart = true;
        fe->m_fTitleMusicVolume = 0.25f;
        fe->m_fTransitionTime = 0.0f;
        quad->set_enabled(!late);
        quad->get_sharedMaterial()->SetColor(Str(FE::kSplashColour), red);
        quad->get_sharedMaterial()->SetFloat(Str(FE::kSplashAlpha), 0.25f);
        quad->get_transform()->set_localScale(Z::Vector3(1.0f, 1.0f, 7.0f));
        fe->m_hBackdropQuad->m_localScale = Z::Vector3(1.0f, 1.0f, 7.0f);
        holder->SetActive(false);
        LeaveTheTitlePictureOff();
        fe->m_hWipeRenderer->set_enabled(false);

        fe->SetState(1);
        EXPECT_TRUE(fe->m_OpeningPending);
        EXPECT_FALSE(fe->m_PrologMusic);
        EXPECT_EQ(fe->m_CurrentPage, 0);
        EXPECT_EQ(fe->m_TargetPage, 0);
        EXPECT_EQ(fe->m_fTitleMusicTime, 0.0f);
        EXPECT_TRUE(fe->m_TitleMusicHeld);
        EXPECT_FALSE(fe->m_TitleIntroRestart);
        EXPECT_EQ(fe->m_fTitleMusicVolume, 1.0f);
        EXPECT_FLOAT_EQ(fe->m_fMusicDelay, late ? 0.5f : 5.714f);
        EXPECT_NEAR(fe->m_fOpeningTime, late ? 5.214f : 0.0f, 1e-5f);
        EXPECT_NEAR(fe->m_fTransitionTime, late ? 5.214f : 0.0f, 1e-5f);
        EXPECT_NEAR(fe->m_fOpeningAnimation, late ? 5.214f / 10.367f : 0.0f, 1e-5f);
        EXPECT_TRUE(fe->m_hWipeRenderer->get_enabled());
        ExpectTheWholeTitlePicture();
        EXPECT_TRUE(holder->get_activeSelf()) << "the opening's holder plays its animation";
        EXPECT_EQ(quad->get_enabled(), late);
        if (late)
            ExpectTheSplashQuadCovering(quad);
    }
    fe->m_OpeningPending = fe->m_ShortOpening = false;
    fe->m_hOpeningAnimator = nullptr;
    fe->m_hBackdropNode = nullptr;
    fe->m_hBackdropQuad = nullptr;
    fe->m_hSplashRenderers = nullptr;
}

// A confirmed level's start waits out its transition and the session's
// work, then hands over once; the time test never ends it.
TEST_F(FrontEndTransitionTest, ALevelStartHandsOverOnceAfterItsLengthWhenTheSessionIsFree)
{
    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = true;
    fe->m_hSession = session;
    fe->LevelStart.Duration = 0.5f;
    fe->RunTransition(7);
    for (int32_t i = 0; i < 8; ++i)
    {
        fe->UpdateDefaultState(0.125f);
        EXPECT_FALSE(fe->ConsumeLevelStart()) << i;
    }
    session->m_Busy = false;
    fe->UpdateDefaultState(0.125f);
    EXPECT_TRUE(fe->m_LevelStarted);
    EXPECT_TRUE(fe->ConsumeLevelStart());
    EXPECT_FALSE(fe->ConsumeLevelStart()) << "once";
    for (int32_t i = 0; i < 40; ++i)
        fe->UpdateDefaultState(0.125f);
    EXPECT_EQ(fe->m_TransitionKind, 7);
    fe->m_hSession = nullptr;
}

// The page images: two sheets of PNG bytes decoded for the atlas tiles
// (tile 0 shows sheet 1, tile 10 sheet 2), once: a second load in a row
// does nothing.  The level start's hand-over releases them (the tiles
// bare, the decoded sheets destroyed), once; the return to the menu
// decodes them again on the session's second free frame, and a
// campaign's return leaves them released.
TEST_F(FrontEndTransitionTest, PageImagesAreDecodedForTheTilesOnceReleasedAtTheLevelStartAndBackOnTheReturn)
{
    std::vector<TextAsset*> assets;
    auto asset = [&](int32_t w, int32_t h) {
        Ref<Z::Texture2D> t = rt::New<Z::Texture2D>(w, h, 4, false);
        t->Apply();
        Ref<rt::Array<uint8_t>> png = Z::ImageConversion::EncodeToPNG(t);
        Z::Object::DestroyImmediate(t.Get());
        TextAsset* a = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        a->Reset();
        a->SetScript(reinterpret_cast<const char*>(png->data()), size_t(png->get_Length()));
        assets.push_back(a);
        return rt::FromObject<Z::TextAsset>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(a)));
    };
    Ref<TextureSheetLoader> sheets = fe->get_gameObject()->AddComponent<TextureSheetLoader>();
    sheets->m_hSources = rt::New<List<Ref<Z::TextAsset>>>();
    sheets->m_hSources->Add(asset(6, 4));
    sheets->m_hSources->Add(asset(3, 5));
    fe->m_hTextureAssets = sheets;
    fe->m_TexturesLoaded = false;
    Ref<List<Ref<MenuTile>>> tiles = fe->m_hTextureUsers;
    Ref<MenuTile> first = AddTile(fe->m_hPages->get_Item(1)->m_hNode->m_hGameObject, tiles);
    Ref<MenuTile> tenth = AddTile(fe->m_hPages->get_Item(2)->m_hNode->m_hGameObject, tiles);
    tenth->m_index = 10;
    fe->m_hTextureUsers = tiles;
    auto width = [](Ref<MenuTile> tile) {
        return Z::Object::op_Equality(tile->m_hTexture.Get(), nullptr) ? 0 : tile->m_hTexture->get_width();
    };
    fe->LoadPageImages();
    EXPECT_EQ(width(first), 6);
    EXPECT_EQ(width(tenth), 3);
    first->ClearTexture();
    fe->LoadPageImages();
    EXPECT_EQ(width(first), 0) << "a second load in a row does nothing";
    first->SetAtlas(sheets);

    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = false;
    fe->m_hSession = session;
    fe->LevelStart.Duration = 0.25f;
    fe->m_CurrentPage = fe->m_TargetPage = 1;
    fe->RunTransition(7);
    for (int32_t i = 0; i < 4 && !fe->m_LevelStarted; ++i)
        fe->UpdateDefaultState(0.125f);
    ASSERT_TRUE(fe->m_LevelStarted);
    EXPECT_EQ(width(first), 0);
    EXPECT_EQ(width(tenth), 0);
    EXPECT_TRUE(Z::Object::op_Equality(sheets->GetTexture(0).Get(), nullptr)) << "the decoded sheets are destroyed";
    fe->ReleasePageImages();

    for (bool campaign : {true, false})
    {
        SCOPED_TRACE(campaign ? "a campaign's return" : "a return");
        fe->m_CampaignMode = campaign;
        fe->RunTransition(8);
        fe->UpdateDefaultState(0.125f);
        EXPECT_EQ(width(first), 0) << "one free frame";
        fe->UpdateDefaultState(0.125f);
        EXPECT_EQ(width(first), campaign ? 0 : 6) << "the second";
        EXPECT_EQ(width(tenth), campaign ? 0 : 3);
    }
    fe->m_CampaignMode = false;
    fe->m_hSession = nullptr;
    fe->ReleasePageImages();
    for (TextAsset* a : assets)
        DestroySingleObject(a);
}

// ---- The pause menu and the unlock announcement on the built front end.

// A session that answers the pause menu's questions and counts its calls.
struct PauseSession : GameSessionState
{
    int32_t m_Flow;
    bool m_Option8;
    int32_t m_Restarts, m_Option8Runs, m_Quits;
    int32_t GetFlowState() override { return m_Flow; }
    bool HasPauseOption8() override { return m_Option8; }
    bool HasPendingWork() override { return true; }
    void OnPauseRestart() override { ++m_Restarts; }
    void RunPauseOption8() override { ++m_Option8Runs; }
    void OnPauseQuit() override { ++m_Quits; }
    int32_t m_Skip5Calls;
    void OnSkipOption5() override { ++m_Skip5Calls; }
    ZERUZ_CLASS(PauseSession, GameSessionState, "Game.dll", "GameTests", "PauseSession") {}
};
static_assert(PauseSession::rt_IsManagedClass);

// State 2 entered from the carousel, frames of 1/100 s with the clocks
// advanced as the state machine advances them; each button's sprite sits
// in a holder of its own in the column, 120 apart, as the scene lays it out.
class PauseMenuTest : public FrontEndTransitionTest
{
protected:
    void SetUp() override
    {
        FrontEndTransitionTest::SetUp();
        session = rt::New<PauseSession>();
        fe->m_hSession = session;
        Ref<Z::Transform> column = fe->m_hPauseList->m_hTransform;
        for (int32_t id = 7; id <= 11; ++id)
        {
            Ref<Z::GameObject> holder = Make("Holder" + std::to_string(id), column->get_gameObject());
            holder->get_transform()->set_localPosition(Z::Vector3(0.0f, (9 - id) * 120.0f, 0.0f));
            Sprite(id)->get_transform()->SetParent(holder->get_transform(), false);
        }
    }
    void TearDown() override
    {
        fe->m_hSession = nullptr;
        FrontEndTransitionTest::TearDown();
    }
    void Enter(bool option8)
    {
        session->m_Option8 = option8;
        fe->SetState(2);
    }
    Ref<MenuQuad> Sprite(int32_t id)
    {
        Ref<MenuQuad> q;
        fe->m_hSpriteItems->TryGetValue(id, &q);
        return q;
    }
    Ref<MenuTextLabel> Label(int32_t id)
    {
        Ref<MenuTextLabel> t;
        fe->m_hTextItems->TryGetValue(id, &t);
        return t;
    }
    void Frame(const FE::MenuReadings& in, float dt = kDt)
    {
        fe->m_fStateTime += dt;
        fe->m_fRepeatTime += dt;
        fe->m_fSelectionTime += dt;
        fe->StepPauseMenu(dt, in);
    }
    static FE::MenuReadings Stick(float v)
    {
        FE::MenuReadings in;
        in.v = v;
        return in;
    }
    static FE::MenuReadings Press(bool confirm, bool pause)
    {
        FE::MenuReadings in;
        in.confirm = confirm;
        in.pause = pause;
        return in;
    }
    // The frames (from 1) at which the selection changed while held.
    std::vector<std::pair<int32_t, int32_t>> Hold(float v, int32_t frames)
    {
        std::vector<std::pair<int32_t, int32_t>> moves;
        for (int32_t f = 1; f <= frames; ++f)
        {
            const int32_t before = fe->m_Selection;
            Frame(Stick(v));
            if (fe->m_Selection != before)
                moves.push_back({f, fe->m_Selection});
        }
        return moves;
    }
    float ColumnY() { return fe->m_hPauseList->m_hTransform->get_localPosition().y; }
    static constexpr float kDt = 0.01f;
    Ref<PauseSession> session;
};

// Held down from 9 at entry (the stick at rest until then): the push moves
// just after 0.04 s, the held stick then every 0.25 s, stopping at 11;
// held up from there it climbs to 7 and stops.
TEST_F(PauseMenuTest, AHeldStickRepeatsEveryCooldownARepushMovesAfterFourHundredthsAndTheEndsStop)
{
    Enter(true);
    ASSERT_EQ(fe->m_Selection, 9);
    std::vector<std::pair<int32_t, int32_t>> moves = Hold(-1.0f, 80);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].second, 10);
    EXPECT_EQ(moves[1].second, 11);
    EXPECT_GE(moves[0].first, 4);
    EXPECT_LE(moves[0].first, 5);
    EXPECT_NEAR(moves[1].first - moves[0].first, 25, 1);
    EXPECT_FLOAT_EQ(fe->m_fSelectionDirection, 1.0f);
    // Released, then up: the selection is old, so the move is at once.
    Frame(Stick(0.0f));
    moves = Hold(1.0f, 200);
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].first, 1);
    EXPECT_EQ(moves[0].second, 10);
    EXPECT_EQ(moves.back().second, 7);
    EXPECT_EQ(fe->m_PreviousSelection, 8);
    EXPECT_FLOAT_EQ(fe->m_fSelectionDirection, -1.0f);
    // A release and a new push right after a move: just over 0.04 s.
    fe->SetState(1);
    Enter(true);
    fe->m_fSelectionTime = 1.0f;
    Frame(Stick(-1.0f));
    ASSERT_EQ(fe->m_Selection, 10);
    Frame(Stick(0.0f));
    moves = Hold(-1.0f, 10);
    ASSERT_FALSE(moves.empty());
    EXPECT_GE(moves[0].first, 4);
    EXPECT_LE(moves[0].first, 5);
    // Exactly 0.4 is no push.
    Frame(Stick(0.0f));
    EXPECT_TRUE(Hold(0.4f, 60).empty());
}

// Without option 8: up from 9 lands on 7, down from 7 on 9; the column
// targets -d for 7 (-2d with option 8) and follows at 24 a second.
TEST_F(PauseMenuTest, WithOptionEightHiddenSevenAndNineAreNeighboursAndSevenSitsOneRowUp)
{
    const float d = fe->PauseBasics->ButtonDeltaY;
    struct Case
    {
        bool option8;
        int32_t up, target7;
    };
    for (const Case& c : {Case{false, 7, -1}, Case{true, 8, -2}})
    {
        SCOPED_TRACE(c.option8 ? "option 8 shown" : "option 8 hidden");
        fe->SetState(1);
        Enter(c.option8);
        EXPECT_EQ(Sprite(8)->get_gameObject()->get_activeSelf(), c.option8);
        Frame(Stick(0.0f));
        // Button 7's holder sits one or two rows above 9.
        EXPECT_FLOAT_EQ(Sprite(7)->get_transform()->get_parent()->get_localPosition().y, (c.option8 ? 2.0f : 1.0f) * d);
        fe->m_fSelectionTime = 1.0f;
        Frame(Stick(1.0f));
        EXPECT_EQ(fe->m_Selection, c.up);
        if (!c.option8)
        {
            EXPECT_FLOAT_EQ(fe->PauseColumnTarget(7, false), -d);
            for (int32_t f = 0; f < 100; ++f)
                Frame(Stick(0.0f));
            EXPECT_NEAR(ColumnY(), -d, 0.01f);
            fe->m_fSelectionTime = 1.0f;
            Frame(Stick(-1.0f));
            EXPECT_EQ(fe->m_Selection, 9);
        }
        else
            EXPECT_FLOAT_EQ(fe->PauseColumnTarget(7, false), -2.0f * d);
        EXPECT_FLOAT_EQ(fe->PauseColumnTarget(11, false), 2.0f * d);
        EXPECT_FLOAT_EQ(fe->PauseColumnTarget(7, true), c.option8 ? 0.0f : fe->PauseBasics->ButtonDeltaYTouch * 0.5f);
    }
}

// Pause pressed on 11 chooses 9; the flow takes it once; during the flow's
// own states 6 and 7 nothing can be chosen.
TEST_F(PauseMenuTest, PausePressedChoosesNineAndTheFlowsTransitionStatesBlockEveryChoice)
{
    Enter(false);
    fe->m_fSelectionTime = 1.0f;
    Frame(Stick(-1.0f));
    fe->m_fSelectionTime = 1.0f;
    Frame(Stick(-1.0f));
    ASSERT_EQ(fe->m_Selection, 11);
    for (int32_t flow : {6, 7})
    {
        session->m_Flow = flow;
        Frame(Press(true, true));
        EXPECT_EQ(fe->m_PauseChoice, 0) << flow;
        fe->m_fSelectionTime = 1.0f;
        Frame(Stick(1.0f));
        EXPECT_EQ(fe->m_Selection, 11) << flow;
    }
    session->m_Flow = 0;
    EXPECT_FALSE(fe->HasPauseChoice());
    Frame(Press(false, true));
    EXPECT_EQ(fe->m_PauseChoice, 9);
    EXPECT_TRUE(fe->HasPauseChoice());
    EXPECT_TRUE(fe->m_PauseClosing);
    EXPECT_FALSE(fe->TakePauseChoice(1, true)) << "not the restart";
    EXPECT_TRUE(fe->TakePauseChoice(0, false));
    EXPECT_TRUE(fe->ConsumeRequest(0, true));
    EXPECT_FALSE(fe->TakePauseChoice(0, true)) << "taken once";
    EXPECT_FALSE(fe->HasPauseChoice());
}

// The close starts the frame after the choice; the effect runs once, in the
// frame the close first passes PauseCloseOnSelect.Duration: quit asks the
// session and returns to the carousel; the flow sees quit only then.
TEST_F(PauseMenuTest, TheEffectRunsOnceInTheFrameTheCloseFirstPassesItsDuration)
{
    struct Case
    {
        int32_t choice;
        int32_t downs;
    };
    for (const Case& c : {Case{7, -2}, Case{11, 2}, Case{10, 1}})
    {
        SCOPED_TRACE("choice " + std::to_string(c.choice));
        fe->SetState(1);
        Enter(false);
        for (int32_t& n : fe->m_PauseEffects)
            n = 0;
        for (int32_t k = 0; k < std::abs(c.downs); ++k)
        {
            fe->m_fSelectionTime = 1.0f;
            Frame(Stick(c.downs > 0 ? -1.0f : 1.0f));
        }
        ASSERT_EQ(fe->m_Selection, c.choice);
        // The music has faded in by the time of the choice.
        for (int32_t f = 0; f < 20; ++f)
            Frame(Stick(0.0f));
        Frame(Press(true, false));
        ASSERT_EQ(fe->m_PauseChoice, c.choice);
        // Frames of 1/8 s: the close clock reads 0, 0.125, ..., 0.5 (not
        // past it) and passes 0.5 on the sixth frame after the choice.
        int32_t ranAt = -1;
        for (int32_t f = 1; f <= 12 && fe->GetState() == 2; ++f)
        {
            if (c.choice == 11)
            {
                EXPECT_FALSE(fe->TakePauseChoice(3, false)) << f;
            }
            Frame(FE::MenuReadings(), 0.125f);
            if (ranAt < 0 && fe->m_PauseEffects[c.choice] > 0)
                ranAt = f;
            if (c.choice == 10)
            {
                EXPECT_FLOAT_EQ(fe->m_fPauseMusicVolume, 1.0f) << "settings keep the music";
            }
        }
        EXPECT_EQ(ranAt, 6);
        EXPECT_EQ(fe->m_PauseEffects[c.choice], 1);
        if (c.choice == 7)
        {
            EXPECT_EQ(session->m_Restarts, 1);
            EXPECT_NEAR(fe->m_fPauseMusicVolume, 0.0f, 1e-5f) << "faded out by 0.9 of the close";
            for (int32_t f = 0; f < 5; ++f)
                Frame(FE::MenuReadings(), 0.125f);
            EXPECT_EQ(fe->m_PauseEffects[7], 1) << "once";
            EXPECT_TRUE(fe->TakePauseChoice(1, true));
        }
        if (c.choice == 11)
        {
            EXPECT_EQ(session->m_Quits, 1);
            EXPECT_EQ(fe->GetState(), 1);
        }
        if (c.choice == 10)
        {
            EXPECT_EQ(fe->GetState(), 7);
            EXPECT_EQ(fe->m_Submenu, 5);
        }
    }
}

// Quitting a campaign keeps the pause backdrop shown and tints it from
// clear to the colour the level's page shows in a campaign (its second
// background colour), or to black with no page to return to: half way at
// a quarter second of the half-second close.
TEST_F(PauseMenuTest, QuittingACampaignTintsTheBackdropTowardsTheReturnPagesCampaignColour)
{
    const Z::Color pageColour(0.2f, 0.4f, 0.8f, 1.0f);
    Page(2)->m_hSettings->m_backgroundColorB = pageColour;
    // The pause panel's backdrop: a quad with its own material.
    Ref<MenuGroup> panel = MenuScreens::PanelOf(fe.Get(), 1);
    ASSERT_TRUE(panel != nullptr && panel->m_hLayeredItems != nullptr);
    LayeredMenuItem::EnsureNames();
    panel->m_hLayeredItems->Clear();
    Ref<Z::GameObject> quad = Instance("prefabs/quad");
    quad->get_transform()->SetParent(panel->m_hNode->m_hTransform, false);
    Ref<LayeredMenuItem> backdrop = quad->AddComponent<LayeredMenuItem>();
    backdrop->Init();
    panel->m_hLayeredItems->Add(backdrop);
    struct Case
    {
        int32_t page;
        Z::Color target;
    };
    for (const Case& c : {Case{-1, Z::Color(0.0f, 0.0f, 0.0f, 1.0f)}, Case{2, pageColour}})
    {
        SCOPED_TRACE(c.page);
        fe->m_CampaignMode = false;
        fe->SetState(1);
        Enter(false);
        for (int32_t k = 0; k < 2; ++k)
        {
            fe->m_fSelectionTime = 1.0f;
            Frame(Stick(-1.0f));
        }
        ASSERT_EQ(fe->m_Selection, 11);
        for (int32_t f = 0; f < 20; ++f)
            Frame(Stick(0.0f));
        Frame(Press(true, false));
        ASSERT_EQ(fe->m_PauseChoice, 11);
        fe->m_CampaignMode = true;
        fe->m_ReturnPage = c.page;
        // The close clock reads 0, 0.125 and 0.25 over three frames.
        for (int32_t f = 0; f < 3; ++f)
            Frame(FE::MenuReadings(), 0.125f);
        ASSERT_EQ(fe->GetState(), 2);
        Ref<Z::Material> m = backdrop->GetMaterial();
        ASSERT_TRUE(m != nullptr);
        EXPECT_FLOAT_EQ(m->GetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry)), 1.0f);
        const Z::Color tint = m->GetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry));
        EXPECT_NEAR(tint.r, 0.5f * c.target.r, 1e-5f);
        EXPECT_NEAR(tint.g, 0.5f * c.target.g, 1e-5f);
        EXPECT_NEAR(tint.b, 0.5f * c.target.b, 1e-5f);
        EXPECT_NEAR(tint.a, 0.5f, 1e-5f);
        for (int32_t f = 0; f < 6 && fe->GetState() == 2; ++f)
            Frame(FE::MenuReadings(), 0.125f);
    }
    fe->m_CampaignMode = false;
    fe->m_ReturnPage = -1;
}

// With touch controls: the camera stays, only a finger on a button lights
// it, and lifting the finger on the selected button chooses it.
TEST_F(PauseMenuTest, WithTouchControlsTheCameraStaysAndReleasingOnTheSelectedButtonChoosesIt)
{
    Enter(true);
    const float size = fe->m_hCamera->get_orthographicSize();
    fe->PauseBasics->ButtonSelectionCamOrtho = Z::AnimationCurve::Linear(0.0f, 50.0f, 1.0f, 50.0f);
    fe->PauseBasics->ButtonSelectionCamRotation = Z::AnimationCurve::Linear(0.0f, 10.0f, 1.0f, 10.0f);
    // A finger rests where button 10's holder is, then lifts there.
    const Z::Vector3 at = Sprite(10)->get_transform()->get_parent()->get_position();
    auto on = [at](const Z::Rect& r) { return std::fabs(r.m_XMin + r.m_Width / 2 - at.x) < 1.0f && std::fabs(r.m_YMin + r.m_Height / 2 - at.y) < 1.0f; };
    FE::MenuReadings touch;
    touch.touch = true;
    touch.heldIn = on;
    touch.releasedIn = [](const Z::Rect&) { return false; };
    for (int32_t f = 0; f < 30; ++f)
        Frame(touch);
    EXPECT_EQ(fe->m_Selection, 10);
    EXPECT_TRUE(fe->m_TouchOnItem);
    EXPECT_GT(Sprite(10)->GetProgress(), 0.5f);
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), size);
    EXPECT_FLOAT_EQ(fe->m_hCameraNode->m_hTransform->get_localEulerAngles().z, 0.0f);
    EXPECT_EQ(fe->m_PauseChoice, 0);
    // The finger lifts on it.
    touch.heldIn = [](const Z::Rect&) { return false; };
    touch.releasedIn = on;
    Frame(touch);
    EXPECT_EQ(fe->m_PauseChoice, 10);

    // The same leaning curves move the camera without touch controls.
    fe->SetState(1);
    Enter(true);
    Frame(Stick(0.0f));
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), FE::OrthoSizeForScreen() + 50.0f);
    EXPECT_NEAR(fe->m_hCameraNode->m_hTransform->get_localEulerAngles().z, 10.0f, 1e-3f);
}

// The unlock announcement's kinds on the save data, the dialog's backdrop
// and its icon.
TEST_F(FrontEndTransitionTest, TheUnlockKindsChangeTheSaveAsTheirTableSaysAndPickTheirIconAndBackdrop)
{
    struct Case
    {
        int32_t kind, before, after;
    };
    for (const Case& c : {Case{1, 30, 30}, Case{1, 10, 23}, Case{2, 10, 24}, Case{2, 30, 24}, Case{1, 24, 24}})
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " from " + std::to_string(c.before));
        save->SetUnlockProgress(c.before);
        fe->m_UnlockQueue->Clear();
        fe->m_UnlockQueue->Add(c.kind);
        fe->ShowUnlockDialog();
        EXPECT_EQ(save->GetUnlockProgress(), c.after);
        EXPECT_TRUE(fe->m_UnlockDialogShown);
        EXPECT_EQ(fe->m_UnlockIcon, c.kind == 1 ? 42 : 43);
    }
    // Kinds 0 and 3 share icon 41, each with its own ramp; their flags.
    for (int32_t kind : {0, 3})
    {
        fe->m_UnlockEntries[kind].IconRamp = rt::New<CurveRGBA>();
        fe->m_UnlockQueue->Clear();
        fe->m_UnlockQueue->Add(kind);
        fe->ShowUnlockDialog();
        EXPECT_EQ(fe->m_UnlockIcon, 41);
        EXPECT_EQ(fe->m_hUnlockIconRamp, fe->m_UnlockEntries[kind].IconRamp);
    }
    EXPECT_EQ(save->GetValue(17), 1);
    EXPECT_EQ(save->GetValue(18), 1);
    // Kind 4: the post-game flag and the targets written back from the
    // pages' records; with three backdrops only the last shows.
    Ref<MenuGroup> dialog;
    ASSERT_TRUE(fe->m_hPanels->TryGetValue(19, &dialog));
    for (int32_t b = dialog->m_hLayeredItems->get_Count(); b < 3; ++b)
    {
        Ref<Z::GameObject> go = Make("Backdrop" + std::to_string(b), dialog->m_hNode->m_hGameObject);
        dialog->m_hLayeredItems->Add(go->AddComponent<LayeredMenuItem>());
    }
    ASSERT_EQ(dialog->m_hLayeredItems->get_Count(), 3);
    save->SetClearScore(4, 77);
    fe->m_UnlockQueue->Clear();
    fe->m_UnlockQueue->Add(4);
    fe->ShowUnlockDialog();
    EXPECT_EQ(save->GetValue(19), 1);
    EXPECT_EQ(save->GetClearScore(4), 500);
    EXPECT_EQ(fe->m_UnlockIcon, 44);
    for (int32_t b = 0; b < 3; ++b)
        EXPECT_EQ(dialog->m_hLayeredItems->get_Item(b)->get_gameObject()->get_activeSelf(), b == 2) << b;
    // A kind past the table changes nothing and keeps the icon.
    const int32_t progress = save->GetUnlockProgress();
    fe->m_UnlockQueue->Clear();
    fe->m_UnlockQueue->Add(9);
    fe->ShowUnlockDialog();
    EXPECT_EQ(fe->m_UnlockIcon, 44);
    EXPECT_EQ(save->GetUnlockProgress(), progress);
}

// The skip dialog on the built front end, entered as the flow enters it.
class SkipDialogTest : public PauseMenuTest
{
protected:
    void Open(bool seenBefore)
    {
        save->SetValue(10, seenBefore ? 1 : 0);
        fe->SetState(6);
    }
    void Step(const FE::MenuReadings& in, float dt = kDt)
    {
        fe->m_fStateTime += dt;
        fe->m_fRepeatTime += dt;
        fe->m_fSelectionTime += dt;
        fe->StepSkipDialog(dt, in);
    }
    // Frames until the options are fully in; false if they never come.
    bool UntilOptionsIn()
    {
        for (int32_t f = 0; f < 2000; ++f)
        {
            Step(FE::MenuReadings());
            if (fe->m_fSkipOptionsFade >= 1.0f)
                return true;
        }
        return false;
    }
    Ref<MenuTextLabel> Line(int32_t key)
    {
        Ref<MenuTextLabel> t;
        fe->m_hTextItems->TryGetValue(key, &t);
        return t;
    }
};

// Seen before, with a 3 s intro: the dialog starts at 1.5 s with its music
// silent, full half a second later; line 3 revealing over 2 s, the options
// begin half a second before it ends, and no confirm counts before they
// are fully in.
TEST_F(SkipDialogTest, SeenBeforeItOpensBeforeTheIntroEndsAndTheOptionsLeadLineThreeByHalfASecond)
{
    fe->SkipIntro->Duration = 3.0f;
    Open(true);
    Line(3)->StartReveal(true, nullptr, 2.0f, 0.0f, 0.2f, 0.0f);
    Step(FE::MenuReadings());
    EXPECT_FLOAT_EQ(fe->m_fStateTime, 1.5f);
    EXPECT_FLOAT_EQ(fe->m_fSkipMusicVolume, 0.0f);
    while (fe->m_fStateTime < 2.0f)
        Step(FE::MenuReadings());
    EXPECT_NEAR(fe->m_fSkipMusicVolume, 1.0f, 0.02f);
    float optionsStart = -1.0f, line3Done = -1.0f;
    for (int32_t f = 0; f < 1000 && (optionsStart < 0.0f || line3Done < 0.0f); ++f)
    {
        Step(PauseMenuTest::Press(true, false));
        if (fe->m_fSkipOptionsFade < 1.0f)
        {
            EXPECT_EQ(fe->m_SkipChoice, 0) << "confirmed while the options fade in";
        }
        if (optionsStart < 0.0f && fe->m_fSkipOptionsFade > 0.0f)
            optionsStart = fe->m_fStateTime;
        if (line3Done < 0.0f && Line(3)->IsRevealInDone(0.0f))
            line3Done = fe->m_fStateTime;
    }
    ASSERT_GT(optionsStart, 2.25f) << "line 2 reveals from 2.25 s";
    EXPECT_NEAR(line3Done - optionsStart, 0.5f, 0.02f);
    // The first confirm with the options in chooses the default option.
    for (int32_t f = 0; f < 100 && fe->m_SkipChoice == 0; ++f)
        Step(PauseMenuTest::Press(true, false));
    EXPECT_EQ(fe->m_SkipChoice, 5);
}

// Once the options are in: the selection stops at 4 and 6, swipes move it
// like the stick, pause does nothing; option 4 asks nothing of the
// session, 5 asks once, 6 stores value 7; the close leaves to state 0 in
// the first frame past SkipOutro.Duration.
TEST_F(SkipDialogTest, TheSelectionStopsAtTheEndsSwipesMoveItAndEachOptionClosesInItsDuration)
{
    Open(true);
    ASSERT_TRUE(UntilOptionsIn());
    auto swipe = [](bool up) {
        FE::MenuReadings in;
        in.touch = false;
        (up ? in.swipeUp : in.swipeDown) = true;
        return in;
    };
    std::vector<int32_t> seen;
    for (bool up : {true, true, false, false, false})
    {
        fe->m_fSelectionTime = 1.0f;
        Step(swipe(up));
        seen.push_back(fe->m_Selection);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 4, 5, 6, 6}));
    Step(PauseMenuTest::Press(false, true));
    EXPECT_EQ(fe->m_SkipChoice, 0) << "pause does nothing here";

    struct Case
    {
        int32_t option;
        int32_t skip5;
        int32_t saved7;
    };
    for (const Case& c : {Case{4, 0, 0}, Case{5, 1, 0}, Case{6, 0, 1}})
    {
        SCOPED_TRACE("option " + std::to_string(c.option));
        session->m_Skip5Calls = 0;
        save->SetValue(7, 0);
        fe->SetState(1);
        Open(true);
        ASSERT_TRUE(UntilOptionsIn());
        fe->m_Selection = c.option;
        Step(PauseMenuTest::Press(true, false));
        ASSERT_EQ(fe->m_SkipChoice, c.option);
        EXPECT_TRUE(fe->IsSkipDialogBusy());
        EXPECT_EQ(session->m_Skip5Calls, c.skip5);
        EXPECT_EQ(save->GetValue(7), c.saved7);
        // 1/8 s frames: 0 (the restart), 0.125, ..., 1.0, then past it.
        int32_t closedAt = -1;
        for (int32_t f = 1; f <= 12 && closedAt < 0; ++f)
        {
            Step(FE::MenuReadings(), 0.125f);
            if (fe->GetState() == 0)
                closedAt = f;
        }
        EXPECT_EQ(closedAt, 10);
        EXPECT_FALSE(fe->IsSkipDialogBusy());
    }
}

// The skip dialog whose card carries an Animator playing the dialog's
// three card animations, each a 2 s timeline clip.
class SkipCardTest : public SkipDialogTest
{
protected:
    void BeforeBuild() override
    {
        namespace aa = animationapitest;
        m_Clip = aa::MakeTimelineClip("CardIn", false, false, 2.0f);
        m_Controller = aa::ProduceAnimationApiObject<::AnimatorController>();
        databuilder::ControllerDescription d;
        databuilder::ControllerStateMachine sm;
        sm.name = "Base Layer";
        for (const char* name : {"CardIn", "CardSkip", "CardContinue"})
        {
            databuilder::ControllerState state;
            state.name = name;
            state.clip = "CardIn";
            sm.states.push_back(state);
        }
        sm.defaultState = "CardIn";
        d.stateMachines = {sm};
        aa::LoadOneLayerController(m_Controller, d, m_Clip);
        m_Rig = CreateGameObjectWithComponents("CardRig", {"Transform", "Animator"});
        m_Rig->QueryComponent<::Animator>()->SetRuntimeAnimatorController(m_Controller);
        Ref<Z::Transform> card = Find(FE::kPanelNames[4])->get_transform()->Find(Str("Card"));
        ASSERT_TRUE(card != nullptr);
        aa::AnimationApiWrap<Z::Transform>(m_Rig->QueryComponent<::Transform>())->SetParent(card, false);
    }
    void TearDown() override
    {
        fe->m_hSkipCardAnimator = nullptr;
        DestroyObject(m_Rig);
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
        DestroySingleObject(m_Clip);
        SkipDialogTest::TearDown();
    }
    int32_t Hash(const char* state) { return Z::Animator::StringToHash(Str(state).Get()); }
    ::AnimationClip* m_Clip = nullptr;
    ::AnimatorController* m_Controller = nullptr;
    ::GameObject* m_Rig = nullptr;
};

// The card comes in from its animation's start on a first showing and
// from 0.4 of it when seen before; the choice's first closing frame
// cross-fades it to the skip's or the continue's animation.
TEST_F(SkipCardTest, TheCardPlaysItsIntroFromWhereTheDialogStartsAndLeavesTheWayTheChoiceWent)
{
    ASSERT_TRUE(fe->m_hSkipCardAnimator != nullptr) << "the build finds the card's Animator";
    fe->SkipIntro->CardAnim = Str("CardIn");
    fe->SkipOutro->CardAnimSkip = Str("CardSkip");
    fe->SkipOutro->CardAnimContinue = Str("CardContinue");
    struct Case
    {
        bool seenBefore;
        float start;
        int32_t option;
        const char* leave;
    };
    for (const Case& c : {Case{false, 0.0f, 4, "CardSkip"}, Case{true, 0.4f, 5, "CardContinue"}, Case{true, 0.4f, 4, "CardSkip"}})
    {
        SCOPED_TRACE(std::string(c.leave) + (c.seenBefore ? " seen before" : " first showing"));
        fe->SetState(1);
        Open(c.seenBefore);
        Z::AnimatorStateInfo now = fe->m_hSkipCardAnimator->GetCurrentAnimatorStateInfo(0);
        EXPECT_EQ(now.get_shortNameHash(), Hash("CardIn"));
        EXPECT_NEAR(now.get_normalizedTime(), c.start, 1e-4f);
        ASSERT_TRUE(UntilOptionsIn());
        EXPECT_FALSE(fe->m_hSkipCardAnimator->IsInTransition(0));
        fe->m_Selection = c.option;
        Step(PauseMenuTest::Press(true, false));
        ASSERT_EQ(fe->m_SkipChoice, c.option);
        Step(FE::MenuReadings(), 0.0f);
        fe->m_hSkipCardAnimator->Update(0.05f);
        ASSERT_TRUE(fe->m_hSkipCardAnimator->IsInTransition(0));
        Z::AnimatorStateInfo next;
        ASSERT_TRUE(fe->m_hSkipCardAnimator->GetAnimatorStateInfo(0, Z::StateInfoIndex::NextState, next));
        EXPECT_EQ(next.get_shortNameHash(), Hash(c.leave));
        const Z::AnimatorTransitionInfo fade = fe->m_hSkipCardAnimator->GetAnimatorTransitionInfo(0);
        EXPECT_NE(fade.m_HasFixedDuration, 0);
        EXPECT_NEAR(fade.m_Duration, 0.1f, 1e-5f);
        EXPECT_NEAR(fade.m_NormalizedTime, 0.5f, 0.05f) << "0.05 s into a 0.1 s fade";
    }
}

// ---- The campaign results and the unlock presentations.

// A session that counts the hints it shows and reports the flow's progress.
struct ResultsSession : GameSessionState
{
    std::vector<int32_t> m_Hints;
    float m_Progress;
    void ShowHint(int32_t hint) override { m_Hints.push_back(hint); }
    float GetTransitionProgress() override { return m_Progress; }
    bool HasPendingWork() override { return true; }
    ZERUZ_CLASS(ResultsSession, GameSessionState, "Game.dll", "GameTests", "ResultsSession") {}
};
static_assert(ResultsSession::rt_IsManagedClass);

// Every hint due, and the ones the tracker queued.
struct ResultsHintHost : HintHost
{
    std::vector<int32_t> queued;
    bool IsHintPending(int32_t) override { return true; }
    void QueueHint(int32_t hint) override { queued.push_back(hint); }
};

// State 4 on the built front end, with show 1 s, idle 4 s and hide 1 s and
// frames of 1/8 s (exact in binary), the score panel's two backdrops.
class ResultsScreenTest : public FrontEndTransitionTest
{
protected:
    void SetUp() override
    {
        FrontEndTransitionTest::SetUp();
        session = rt::New<ResultsSession>();
        fe->m_hSession = session;
        m_SavedHints = Services::m_hHints;
        Services::m_hHints = rt::New<HintTracker>();
        Services::m_hHints->SetHost(&host);
        fe->ResultsTunables.Show = 1.0f;
        fe->ResultsTunables.Idle = 4.0f;
        fe->ResultsTunables.Hide = 1.0f;
        ASSERT_TRUE(fe->m_hPanels->TryGetValue(2, &panel));
        // Drawn backdrops of their own: a quad with its own material.
        LayeredMenuItem::EnsureNames();
        panel->m_hLayeredItems->Clear();
        for (int32_t b = 0; b < 2; ++b)
        {
            Ref<Z::GameObject> go = Instance("prefabs/quad");
            go->get_transform()->SetParent(panel->m_hNode->m_hTransform, false);
            Ref<LayeredMenuItem> backdrop = go->AddComponent<LayeredMenuItem>();
            backdrop->Init();
            panel->m_hLayeredItems->Add(backdrop);
        }
    }
    void TearDown() override
    {
        // The collector frees the session without running its destructor.
        std::vector<int32_t>().swap(session->m_Hints);
        Services::m_hHints = m_SavedHints;
        fe->m_hSession = nullptr;
        FrontEndTransitionTest::TearDown();
    }
    bool Backdrop(int32_t i) { return panel->m_hLayeredItems->get_Item(i)->get_gameObject()->get_activeSelf(); }
    // Frames (from 1) until the step reports done, pressing the action
    // button in the frames listed; -1 if it never does.
    int32_t RunResults(const std::vector<int32_t>& presses, std::vector<float>* scoreAlpha = nullptr)
    {
        for (int32_t f = 1; f <= 200; ++f)
        {
            const bool press = std::find(presses.begin(), presses.end(), f) != presses.end();
            const bool done = fe->StepResultsScreen(false, kResultsDt, press);
            if (scoreAlpha != nullptr && fe->m_hScoreDisplay != nullptr)
                scoreAlpha->push_back(fe->m_hScoreDisplay->GetAlpha());
            if (done)
                return f;
        }
        return -1;
    }
    static constexpr float kResultsDt = 0.125f;
    Ref<ResultsSession> session;
    Ref<HintTracker> m_SavedHints;
    ResultsHintHost host;
    Ref<MenuGroup> panel;
};

// Without a cut the screen ends on the first frame past 6 s (frame 49);
// a press during the show or in the last half second of the idle phase
// does nothing; a press inside the idle phase jumps to the hide's start
// (c = 0: the digits still fully shown) and the hide then plays in full.
TEST_F(ResultsScreenTest, TheActionButtonCutsOnlyTheIdlePhaseAndTheHidePlaysInFull)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> presses;
        int32_t doneAt, cuts;
    };
    const Case cases[] = {
        {"no press", {}, 49, 0},
        {"during the show", {1, 4, 8}, 49, 0},
        {"in the idle's last half second", {36, 37, 40}, 49, 0},
        {"inside the idle, at 2 s", {16}, 25, 1},
        {"just before the margin, at 4.375 s", {35}, 44, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fe->SetState(4);
        ASSERT_NE(fe->m_hScoreDisplay, nullptr);
        std::vector<float> alpha;
        EXPECT_EQ(RunResults(c.presses, &alpha), c.doneAt);
        EXPECT_EQ(fe->m_ResultsCuts, c.cuts);
        if (c.cuts == 1)
        {
            const size_t cut = static_cast<size_t>(c.presses[0]) - 1;
            EXPECT_FLOAT_EQ(fe->m_fResultsTime, 6.125f);
            EXPECT_FLOAT_EQ(alpha[cut], 1.0f) << "the hide starts at its beginning";
            EXPECT_FLOAT_EQ(alpha[cut + 4], 0.5f) << "half the hide after half a second";
        }
        // Halfway through the show the digits are half in.
        EXPECT_FLOAT_EQ(alpha[3], 0.5f);
    }
}

// The hints are checked once, in the first frame past 2 s after the show
// (3.125 s); hint 22 only for a rank in a special campaign, hint 21 for
// many items outside one; never on the special last page.
TEST_F(ResultsScreenTest, HintsAreCheckedOnceTwoSecondsAfterTheShowAndNeverForTheLastSpecialPage)
{
    struct Case
    {
        bool campaign;
        int32_t returnPage, rank;
        bool manyItems;
        std::vector<int32_t> tracker, session;
    };
    const Case cases[] = {
        {true, 25, 0, true, {22}, {}},
        {true, 25, -1, false, {}, {}},
        {false, 5, 1, true, {}, {21}},
        {true, 26, 0, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("page " + std::to_string(c.returnPage) + " rank " + std::to_string(c.rank));
        fe->SetState(4);
        fe->m_CampaignMode = c.campaign;
        fe->m_ReturnPage = c.returnPage;
        fe->m_ResultsRank = c.rank;
        fe->m_ResultsManyItems = c.manyItems;
        host.queued.clear();
        session->m_Hints.clear();
        save->SetValue(18, 1);
        int32_t checkedAt = -1;
        for (int32_t f = 1; f <= 48; ++f)
        {
            fe->StepResultsScreen(false, kResultsDt, false);
            if (checkedAt < 0 && !fe->m_ResultsHintPending)
                checkedAt = f;
        }
        EXPECT_EQ(checkedAt, 25);
        EXPECT_EQ(fe->m_ResultsHintChecks, c.returnPage == 26 ? 0 : 1);
        EXPECT_EQ(host.queued, c.tracker);
        EXPECT_EQ(session->m_Hints, c.session);
    }
}

// While the flow loads, the results clock stands, backdrop B alone shows
// and takes its fade from the flow's progress; loaded, A shows again.
TEST_F(ResultsScreenTest, WhileLoadingTheClockStandsAndOnlyTheAlternativeBackdropShows)
{
    fe->SetState(4);
    fe->ResultsTunables.TransitionBGAlphaNorm = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    session->m_Progress = 0.25f;
    for (int32_t f = 0; f < 40; ++f)
    {
        EXPECT_FALSE(fe->StepResultsScreen(true, kResultsDt, true));
    }
    EXPECT_FLOAT_EQ(fe->m_fResultsTime, 0.0f);
    EXPECT_EQ(fe->m_ResultsCuts, 0);
    EXPECT_FALSE(Backdrop(0));
    EXPECT_TRUE(Backdrop(1));
    Ref<Z::Material> b = panel->m_hLayeredItems->get_Item(1)->GetMaterial();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->GetFloat(ShaderPropertyIds::Get(1)), 0.25f);
    fe->StepResultsScreen(false, kResultsDt, false);
    EXPECT_FLOAT_EQ(fe->m_fResultsTime, kResultsDt);
    EXPECT_TRUE(Backdrop(0));
    EXPECT_FALSE(Backdrop(1));
}

// The entry of state 4 ranks the campaign's total against the return
// page's song and raises its best score.
TEST_F(ResultsScreenTest, EnteringTheResultsRanksTheTotalAndRaisesTheBestScore)
{
    struct Case
    {
        int32_t total, postGame, rank;
    };
    for (int32_t k = 0; k < 3; ++k)
        save->SetRankThreshold(2, k, 3000 - 1000 * k);
    save->SetClearScore(2, 500);
    // After the post-game unlock the clear score alone gives rank 0.
    for (const Case& c : {Case{3500, 0, 0}, Case{2000, 0, 1}, Case{1500, 0, 2}, Case{200, 0, -1}, Case{600, 1, 0}, Case{400, 1, -1}})
    {
        SCOPED_TRACE(c.total);
        save->SetValue(19, c.postGame);
        save->SetValue(13, c.total);
        fe->m_ReturnPage = 3;
        fe->SetState(4);
        EXPECT_EQ(fe->m_ResultsRank, c.rank);
        EXPECT_GE(save->GetBestScore(2), c.total);
    }
    EXPECT_EQ(save->GetBestScore(2), 3500);
}

// A level started from the special last page (26) outside a run shows the
// level-select record's colour behind it; in a run, or from another page,
// the camera keeps its colour.
TEST_F(FrontEndTransitionTest, TheSpecialLastPagesLevelStartsOnTheLevelSelectRecordsColour)
{
    Ref<GameTunables> previous = Services::m_hTunables;
    Ref<GameTunables> tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<LevelSelectTunables> record = rt::New<LevelSelectTunables>();
    const Z::Color special(0.9f, 0.2f, 0.6f, 1.0f), before(0.1f, 0.1f, 0.1f, 1.0f);
    record->m_levelColor = special;
    tunables->m_hLevelSelectTunables = record;
    Services::m_hTunables = tunables;
    // Pages up to the special one: page 2's record stands for each.
    while (fe->GetPageCount() <= FE::kSpecialPage)
        fe->m_hPages->Add(Page(2));
    const struct
    {
        int32_t page;
        bool campaign;
        Z::Color expected;
    } cases[] = {{FE::kSpecialPage, false, special}, {FE::kSpecialPage, true, before}, {24, false, before}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.page) + (c.campaign ? " in a run" : ""));
        fe->m_hCamera->set_backgroundColor(before);
        fe->m_CurrentPage = fe->m_TargetPage = c.page;
        fe->m_CampaignMode = c.campaign;
        fe->m_ReturnPage = -1;
        fe->RunTransition(7);
        EXPECT_EQ(fe->m_ReturnPage, c.page);
        EXPECT_EQ(fe->m_hCamera->get_backgroundColor(), c.expected);
        fe->m_TransitionKind = 0;
    }
    fe->m_CampaignMode = false;
    Services::m_hTunables = previous;
}

// The level start leaves the carousel's look of the page it starts from:
// that page's first tile loses its shade and highlight and takes the level
// start's emblem colour at 0, or none at all in a run through the carousel
// (or while no ramp is authored).
TEST_F(FrontEndTransitionTest, ALevelStartTakesTheLeftPagesFirstTileOutOfItsCarouselLook)
{
    // Page 24, a carousel page (page 2's record stands for it): the run
    // moves the carousel to page 1 as it starts.
    while (fe->GetPageCount() <= 24)
        fe->m_hPages->Add(Page(2));
    Ref<Z::GameObject> go = Instance("prefabs/quad");
    go->get_transform()->SetParent(Page(24)->m_hNode->m_hGameObject->get_transform(), false);
    Ref<MenuTile> tile = go->AddComponent<MenuTile>();
    tile->Init();
    Ref<List<Ref<MenuTile>>> tiles = rt::New<List<Ref<MenuTile>>>();
    tiles->Add(tile);
    Page(24)->m_hTiles = tiles;
    Ref<Z::Material> m = tile->GetMaterial();
    ASSERT_NE(m, nullptr);
    auto entry = [&](int32_t e) { return m->GetFloat(ShaderPropertyIds::Get(e)); };
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    ramp->m_hR = Z::AnimationCurve::Linear(0.0f, 0.8f, 1.0f, 0.0f);
    ramp->m_hG = Z::AnimationCurve::Linear(0.0f, 0.4f, 1.0f, 0.0f);
    ramp->m_hB = Z::AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 0.0f);
    ramp->m_hA = Z::AnimationCurve::Linear(0.0f, 0.6f, 1.0f, 0.0f);
    const Z::Color clear(0.0f, 0.0f, 0.0f, 0.0f), rampAt0(0.8f, 0.4f, 0.2f, 0.6f);
    const struct
    {
        bool campaign, authored;
        Z::Color expected;
    } cases[] = {{false, true, rampAt0}, {true, true, clear}, {false, false, clear}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.campaign ? "in a run" : "outside a run") + (c.authored ? ", ramp authored" : ", no ramp"));
        fe->LevelStart.EmblemColour = c.authored ? ramp : Ref<CurveRGBA>();
        tile->SetValue(0.7f);
        tile->SetSwitch(true);
        tile->SetTint(0.1f, 0.9f, 0.1f, 1.0f);
        fe->m_CurrentPage = fe->m_TargetPage = 24;
        fe->m_CampaignMode = c.campaign;
        fe->RunTransition(7);
        EXPECT_EQ(fe->m_CurrentPage, 1) << "the run itself starts on page 1";
        EXPECT_FLOAT_EQ(entry(MenuRevealShader::kValueEntry), 0.0f) << "shade";
        EXPECT_FLOAT_EQ(entry(MenuRevealShader::kSwitchEntry), 0.0f) << "highlight";
        const Z::Color tint = m->GetColor(ShaderPropertyIds::Get(MenuRevealShader::kTintEntry));
        EXPECT_NEAR(tint.r, c.expected.r, 1e-6f);
        EXPECT_NEAR(tint.g, c.expected.g, 1e-6f);
        EXPECT_NEAR(tint.b, c.expected.b, 1e-6f);
        EXPECT_NEAR(tint.a, c.expected.a, 1e-6f);
        fe->m_TransitionKind = 0;
    }
    fe->m_CampaignMode = false;
    fe->LevelStart.EmblemColour = nullptr;
}

// The level start and the return to the menu give the page their record's
// look at the transition's progress x: its backdrops the background alpha
// and overlay colour, its texts and score rows the text alpha, its tiles
// the emblem dissolve (the return's the other way), scale, fade and
// colour, the camera the start's orthographic offset.  A record without a
// curve leaves what it drives alone, but for the return's texts, which
// fade in with x.
TEST_F(FrontEndTransitionTest, ALevelStartAndAReturnGiveThePageTheirRecordsLook)
{
    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = false;
    fe->m_hSession = session;
    fe->m_CampaignMode = false;
    fe->m_ReturnPage = -1;
    Ref<MenuPage> page = Page(2);
    Ref<LayeredMenuItem> backdrop = AddBackdrop(page);
    ASSERT_NE(page->m_hLabels, nullptr);
    ASSERT_GT(page->m_hLabels->get_Count(), 0);
    Ref<MenuTile> tile = AddTile(page->m_hNode->m_hGameObject, page->m_hTiles);
    Ref<Z::Material> tm = tile->GetMaterial(), bm = backdrop->GetMaterial();
    ASSERT_NE(tm, nullptr);
    ASSERT_NE(bm, nullptr);
    // The page's beat sets the tile's working scale each frame; here its
    // curves hold it at rest.
    tile->m_hScaleCurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    tile->m_hBobCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
    tile->m_hNode->m_hTransformState->m_scale = tile->get_transform()->get_localScale();
    const float restScale = tile->get_transform()->get_localScale().x;
    ASSERT_GT(restScale, 0.0f);
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    ramp->m_hR = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    ramp->m_hG = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    ramp->m_hB = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.5f);
    ramp->m_hA = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    const auto down = [] { return Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f); };
    const auto expectLook = [&](float x, float textAlpha, bool dissolved, bool reverse, const char* what) {
        SCOPED_TRACE(std::string(what) + " at x " + std::to_string(x));
        EXPECT_NEAR(bm->GetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry)), 1.0f - x, 1e-5f) << "backdrop";
        const Z::Color tint = bm->GetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry));
        EXPECT_NEAR(tint.r, 1.0f - x, 1e-5f);
        EXPECT_NEAR(tint.g, x, 1e-5f);
        for (int32_t i = 0; i < page->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = page->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
                EXPECT_NEAR(t->GetAlpha(), textAlpha, 1e-5f) << "text " << i;
        if (dissolved)
        {
            EXPECT_NEAR(tm->GetFloat(ShaderPropertyIds::Get(MenuRevealShader::kValueEntry)), x, 1e-5f) << "dissolve";
            EXPECT_EQ(tm->GetFloat(ShaderPropertyIds::Get(MenuRevealShader::kSwitchEntry)), reverse ? 1.0f : 0.0f) << "its way";
            EXPECT_NEAR(tm->GetFloat(ShaderPropertyIds::Get(MenuRevealShader::kGlowEntry)), 1.0f - 0.5f * x, 1e-5f) << "emblem fade";
            EXPECT_NEAR(tile->get_transform()->get_localScale().x, restScale * (1.0f + x), 1e-4f) << "emblem scale";
            const Z::Color e = tm->GetColor(ShaderPropertyIds::Get(MenuRevealShader::kTintEntry));
            EXPECT_NEAR(e.r, 1.0f - x, 1e-5f);
            EXPECT_NEAR(e.g, x, 1e-5f);
        }
    };

    // The level start from page 2.
    fe->LevelStart.Duration = 0.5f;
    fe->LevelStart.BGAlpha = down();
    fe->LevelStart.BGOverlayRamp = ramp;
    fe->LevelStart.TextAlpha = down();
    fe->LevelStart.CamOrthoOffset = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 100.0f);
    fe->LevelStart.EmblemDissolve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->LevelStart.EmblemAlpha = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    fe->LevelStart.EmblemScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    fe->LevelStart.EmblemColour = ramp;
    fe->m_CurrentPage = fe->m_TargetPage = 2;
    fe->RunTransition(7);
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        fe->UpdateDefaultState(0.125f);
        ASSERT_FALSE(fe->m_LevelStarted);
        const float x = fe->m_fTransitionTime / 0.5f;
        expectLook(x, 1.0f - x, true, false, "level start");
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), fe->OrthoSizeForScreen() + 100.0f * x, 1e-3f) << x;
        EXPECT_NEAR(session->GetFadeLevel(), ObjectFactory::SineEase(1.0f - x), 1e-5f) << x;
    }

    // The return: its texts fade in on x with no curve of their own.
    fe->ReturnToMenu.Duration = 0.5f;
    fe->ReturnToMenu.BGAlpha = down();
    fe->ReturnToMenu.BGOverlayRamp = ramp;
    fe->ReturnToMenu.EmblemDissolve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->ReturnToMenu.EmblemAlpha = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    fe->ReturnToMenu.EmblemScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    fe->ReturnToMenu.EmblemColour = ramp;
    fe->m_ShowUnlock = fe->m_UnlockQueuePending = false;
    fe->RunTransition(8);
    int32_t checked = 0;
    for (int32_t frame = 0; frame < 12 && fe->m_TransitionKind == 8; ++frame)
    {
        fe->UpdateDefaultState(0.125f);
        if (fe->m_TransitionKind != 8)
            break;
        // Five free frames of the session hold the return at 0 first.
        if (fe->m_SessionIdleFrames < 5)
        {
            EXPECT_EQ(fe->m_fTransitionTime, 0.0f);
            continue;
        }
        const float x = fe->m_fTransitionTime / 0.5f;
        expectLook(x, x, true, true, "return");
        ++checked;
    }
    EXPECT_GE(checked, 3) << "frames under way";

    fe->LevelStart = fe->ReturnToMenu = FrontEndController::LevelTransitionTuning();
    fe->ReturnToMenu.EmblemDissolveReverse = true;
    fe->m_TransitionKind = 0;
    fe->m_hSession = nullptr;
}

// The scene's three level records reach the transitions when the front
// end is built: their lengths, their dissolve directions, the curves they
// author (one without keys keeps the transition's own) and their two
// colour ramps baked from their textures.  Their beat scale shapes the
// menu's beat, and their emblem lift raises the tiles in a level start
// and a return, not in a title start.
TEST_F(FrontEndTransitionTest, TheScenesLevelRecordsReachTheTransitionsAndShapeTheBeat)
{
    EXPECT_FLOAT_EQ(fe->LevelStart.Duration, 0.5f);
    EXPECT_FLOAT_EQ(fe->ReturnToMenu.Duration, 0.5f);
    EXPECT_FALSE(fe->LevelStart.EmblemDissolveReverse);
    EXPECT_TRUE(fe->ReturnToMenu.EmblemDissolveReverse);
    EXPECT_TRUE(fe->ReturnWithUnlock.EmblemDissolveReverse);

    Ref<Z::Texture2D> teal = fe->m_hUnlockSettings->m_hValues->RampC;
    ASSERT_NE(teal, nullptr);
    Ref<LevelTransitionRecord> start = fe->m_hLevelStartRecord, back = fe->m_hReturnToMenuRecord;
    ASSERT_NE(start, nullptr);
    ASSERT_NE(back, nullptr);
    start->Duration = 0.75f;
    start->TextAlpha = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.25f);
    start->BeatScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    start->EmblemOffsetY = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 80.0f);
    start->CamOrthoOffset = rt::New<Z::AnimationCurve>();
    start->BGOverlayRamp = start->EmblemColorRamp = teal;
    back->EmblemDissolveReverse = false;
    back->BeatScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    back->EmblemOffsetY = Z::AnimationCurve::Linear(0.0f, 40.0f, 1.0f, 40.0f);
    const Ref<Z::AnimationCurve> ownOffset = Z::AnimationCurve::Linear(0.0f, 5.0f, 1.0f, 5.0f);
    fe->LevelStart.CamOrthoOffset = ownOffset;
    fe->TakeLevelRecords();
    EXPECT_FLOAT_EQ(fe->LevelStart.Duration, 0.75f);
    EXPECT_FALSE(fe->ReturnToMenu.EmblemDissolveReverse);
    ASSERT_NE(fe->LevelStart.TextAlpha, nullptr);
    EXPECT_FLOAT_EQ(fe->LevelStart.TextAlpha->Evaluate(1.0f), 0.25f);
    EXPECT_EQ(fe->LevelStart.CamOrthoOffset, ownOffset) << "a curve without keys keeps the transition's own";
    for (const Ref<CurveRGBA>& ramp : {fe->LevelStart.BGOverlayRamp, fe->LevelStart.EmblemColour})
    {
        ASSERT_FALSE(CurveRGBA::IsNullOrEmpty(ramp));
        const Z::Color c = ramp->Evaluate(0.5f);
        EXPECT_NEAR(c.r, 0.0f, 1e-3f);
        EXPECT_NEAR(c.g, 128.0f / 255.0f, 1e-3f);
        EXPECT_NEAR(c.b, 128.0f / 255.0f, 1e-3f);
    }
    EXPECT_TRUE(CurveRGBA::IsNullOrEmpty(fe->ReturnToMenu.BGOverlayRamp)) << "no texture, no ramp";

    // A level start: the beat flattens towards 1 and the tiles rise.
    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = false;
    fe->m_hSession = session;
    fe->m_CampaignMode = false;
    fe->m_ReturnPage = -1;
    fe->m_CurrentPage = fe->m_TargetPage = 2;
    fe->RunTransition(7);
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        fe->UpdateDefaultState(0.125f);
        const float x = fe->m_fTransitionTime / 0.75f;
        SCOPED_TRACE("level start at x " + std::to_string(x));
        EXPECT_NEAR(fe->m_fBeatScale, 1.0f - x, 1e-5f);
        EXPECT_NEAR(fe->m_fLift, 80.0f * x, 1e-4f);
        EXPECT_NEAR(fe->m_fBeatValue, 1.0f + (fe->MoveCurve(fe->BeatCurve.Get(), fe->m_Beat.phase4, 1.0f) - 1.0f) * (1.0f - x), 1e-5f);
    }
    // A title start takes the return's beat scale but lifts nothing.
    fe->m_UnlockQueuePending = false;
    fe->m_TransitionKind = 1;
    fe->m_fTransitionTime = 0.25f;
    fe->StepMenuBeat(FrontEndController::BeatSource{120.0f, 0.0f, 0.0f});
    EXPECT_NEAR(fe->m_fBeatScale, 0.5f, 1e-5f);
    EXPECT_EQ(fe->m_fLift, 0.0f);
    fe->m_TransitionKind = 8;
    fe->m_ShowUnlock = false;
    fe->StepMenuBeat(FrontEndController::BeatSource{120.0f, 0.0f, 0.0f});
    EXPECT_NEAR(fe->m_fBeatScale, 0.5f, 1e-5f);
    EXPECT_NEAR(fe->m_fLift, 40.0f, 1e-5f);
    // The song unlock's return leaves the beat to the unlock: on its own
    // page the beat comes in with the reveal (flat at its start, half of it
    // half-way through RevealTime, all of it from the end on).
    fe->m_ShowUnlock = true;
    ASSERT_EQ(fe->m_CurrentPage, fe->m_TargetPage);
    fe->BeatCurve = rt::New<Z::AnimationCurve>();
    fe->BeatCurve->AddKey(Z::Keyframe(0.0f, 3.0f, 0.0f, 0.0f));
    fe->BeatCurve->AddKey(Z::Keyframe(1.0f, 3.0f, 0.0f, 0.0f));
    const float reveal = fe->UnlockTuning.RevealTime;
    for (const auto& [time, value] : std::vector<std::pair<float, float>>{{0.0f, 1.0f}, {0.5f * reveal, 2.0f}, {2.0f * reveal, 3.0f}})
    {
        fe->m_fUnlockRevealTime = time;
        fe->StepMenuBeat(FrontEndController::BeatSource{120.0f, 0.0f, 0.0f});
        EXPECT_EQ(fe->m_fBeatScale, 1.0f);
        EXPECT_EQ(fe->m_fLift, 0.0f);
        EXPECT_NEAR(fe->m_fBeatValue, value, 1e-5f) << "reveal time " << time;
    }

    fe->m_ShowUnlock = false;
    fe->m_TransitionKind = 0;
    fe->m_hSession = nullptr;
}

// The game tunables' results record gives the screen its timings, its
// curves and the rank texts (keys of the text table) entering the results
// picks by rank; without a record the screen keeps its own.
TEST_F(ResultsScreenTest, TheTunablesResultsRecordGivesTheTimingsCurvesAndRankTexts)
{
    // A bare tunables object (not built from resources) holds the record.
    Ref<GameTunables> previous = Services::m_hTunables;
    Services::m_hTunables = nullptr;
    fe->LoadResultsTuning();
    EXPECT_EQ(fe->ResultsTunables.Show, 1.0f) << "no tunables: the screen's own timings";
    Ref<GameTunables> tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Services::m_hTunables = tunables;
    fe->LoadResultsTuning();
    EXPECT_EQ(fe->ResultsTunables.Show, 1.0f) << "no record: the screen's own timings";

    Ref<Z::GameObject> holder = rt::New<Z::GameObject>(rt::NewString("Results record"));
    Ref<Game::ResultsTunables> record = holder->AddComponent<Game::ResultsTunables>();
    EXPECT_EQ(record->Idle, 4.0f) << "a new record's default";
    record->Show = 0.5f, record->Idle = 2.0f, record->Hide = 0.25f, record->TextRevealTime = 0.75f;
    record->ShowScoreAlpha = rt::New<Z::AnimationCurve>();
    record->HideTextAlpha = rt::New<Z::AnimationCurve>();
    const char* keys[5] = {"RANK_A", "RANK_B", "RANK_C", "RANK_POST", "RANK_NONE"};
    record->RankText0 = rt::NewString(keys[0]), record->RankText1 = rt::NewString(keys[1]);
    record->RankText2 = rt::NewString(keys[2]), record->RankTextPostGame = rt::NewString(keys[3]);
    record->RankTextNone = rt::NewString(keys[4]);
    tunables->m_hResultsTunables = record;
    fe->LoadResultsTuning();
    Services::m_hTunables = previous;
    const auto& r = fe->ResultsTunables;
    EXPECT_EQ(r.Total(), 2.75f);
    EXPECT_EQ(r.TextRevealTime, 0.75f);
    EXPECT_EQ(r.ShowScoreAlpha.Get(), record->ShowScoreAlpha.Get());
    EXPECT_EQ(r.HideTextAlpha.Get(), record->HideTextAlpha.Get());
    EXPECT_EQ(r.ShowBGAlpha.Get(), nullptr);

    for (int32_t k = 0; k < 3; ++k)
        save->SetRankThreshold(2, k, 3000 - 1000 * k);
    save->SetClearScore(2, 500);
    Ref<MenuTextLabel> rank;
    ASSERT_TRUE(fe->m_hTextItems->TryGetValue(44, &rank));
    for (const auto& [total, postGame, text] : {std::tuple{3500, 0, 0}, {2500, 0, 1}, {1500, 0, 2}, {200, 0, 4}, {600, 1, 3}})
    {
        SCOPED_TRACE(total);
        save->SetValue(19, postGame);
        save->SetValue(13, total);
        fe->m_ReturnPage = 3;
        fe->SetState(4);
        ASSERT_NE(rank->GetText().Get(), nullptr);
        EXPECT_NE(rt::ToUtf8(rank->GetText().Get()).find(keys[text]), std::string::npos) << rt::ToUtf8(rank->GetText().Get());
    }
}

// The unlock presentations, stepped as the return transition steps them:
// show 1 s, idle 2 s, hide 1 s, frames of 1/8 s.
class UnlockPresentationTest : public ResultsScreenTest
{
protected:
    void SetUp() override
    {
        ResultsScreenTest::SetUp();
        fe->UnlockPhases.ShowTime = 1.0f;
        fe->UnlockPhases.IdleTime = 2.0f;
        fe->UnlockPhases.HideTime = 1.0f;
        fe->m_TransitionKind = 8;
    }
    void Queue(const std::vector<int32_t>& kinds)
    {
        fe->m_UnlockQueue->Clear();
        for (int32_t k : kinds)
            fe->m_UnlockQueue->Add(k);
        for (int32_t& n : fe->m_UnlockRevealCounts)
            n = 0;
        fe->m_UnlockSkips = fe->m_UnlockReturnCues = 0;
        fe->ArmUnlockQueue();
    }
    // One frame; true when the transition was held at its start.
    bool Present(bool press = false)
    {
        fe->m_fTransitionTime = 0.3f;
        fe->StepUnlockPresentation(kResultsDt, 0.0f, 1.0f, Z::Color(0.0f, 0.0f, 0.0f, 0.0f), press);
        return fe->m_fTransitionTime == 0.0f;
    }
};

// Two queued unlocks: each dialog plays its reveal sound once its clock
// passes 0 (the first a second after arming), and the page animates only
// after the second hide.
TEST_F(UnlockPresentationTest, TwoQueuedUnlocksPlayTheDialogTwiceBeforeThePageAnimates)
{
    Queue({1, 2});
    std::vector<int32_t> revealA, revealB;
    int32_t releasedAt = -1;
    for (int32_t f = 1; f <= 120 && releasedAt < 0; ++f)
    {
        const bool held = Present();
        if (revealA.empty() && fe->m_UnlockRevealCounts[1] > 0)
            revealA.push_back(f);
        if (revealB.empty() && fe->m_UnlockRevealCounts[2] > 0)
            revealB.push_back(f);
        if (!held)
            releasedAt = f;
    }
    // Armed at -1: the clock passes 0 on frame 9; the first dialog ends on
    // frame 41 (past 4 s), the second's clock passes 0 on frame 42 and it
    // ends on frame 74; the next frame is the page's first.
    EXPECT_EQ(revealA, std::vector<int32_t>{9});
    EXPECT_EQ(revealB, std::vector<int32_t>{42});
    EXPECT_EQ(fe->m_UnlockRevealCounts[1], 1);
    EXPECT_EQ(fe->m_UnlockRevealCounts[2], 1);
    EXPECT_EQ(releasedAt, 75);
    EXPECT_EQ(fe->m_UnlockReturnCues, 1);
    EXPECT_EQ(fe->m_UnlockQueue->get_Count(), 0);
    EXPECT_FALSE(fe->m_UnlockPageRelease);
}

// The action button skips to the hide only inside the idle phase and more
// than half a second before it ends.
TEST_F(UnlockPresentationTest, TheActionButtonDuringIdleSkipsToTheHideButNotInTheShowOrTheLastHalfSecond)
{
    struct Case
    {
        const char* what;
        float at;
        int32_t skips;
        float after;
    };
    for (const Case& c : {Case{"in the show", 0.5f, 0, 0.625f}, Case{"in the idle", 1.5f, 1, 3.0f}, Case{"idle's last half second", 2.625f, 0, 2.75f}})
    {
        SCOPED_TRACE(c.what);
        Queue({3});
        fe->m_fUnlockQueueTimer = c.at;
        Present(true);
        EXPECT_EQ(fe->m_UnlockSkips, c.skips);
        EXPECT_FLOAT_EQ(fe->m_fUnlockQueueTimer, c.after);
        EXPECT_TRUE(fe->m_UnlockQueuePending);
    }
}

// A queue filled by the first finish of the last page, of one kind or of
// two (the album and, every song ranked, the hardcore album): only its
// last dialog turns both cameras black once the show is over, and it ends
// in the title opening instead of the page.
TEST_F(UnlockPresentationTest, AQueueFromTheFinalPageEndsInTheTitleOpening)
{
    for (const std::vector<int32_t>& kinds : {std::vector<int32_t>{1}, std::vector<int32_t>{1, 2}})
    {
        SCOPED_TRACE(kinds.size());
        fe->m_TransitionKind = 8;
        fe->m_OpeningPending = false;
        Queue(kinds);
        fe->m_FinalPageFinished = true;
        fe->m_UnlockReturnCues = 0;
        fe->m_hCamera->set_backgroundColor(Z::Color(0.2f, 0.3f, 0.4f, 1.0f));
        fe->m_hRenderCamera->set_backgroundColor(Z::Color(0.2f, 0.3f, 0.4f, 1.0f));
        for (size_t shown = 1; shown < kinds.size(); ++shown)
        {
            for (int32_t f = 0; f < 60 && fe->m_UnlockQueue->get_Count() > static_cast<int32_t>(kinds.size() - shown); ++f)
            {
                Present();
                EXPECT_NE(fe->m_hCamera->get_backgroundColor().r, 0.0f) << "not the last dialog";
            }
            EXPECT_TRUE(fe->m_FinalPageFinished) << "kept for the last dialog";
            EXPECT_EQ(fe->m_TransitionKind, 8);
        }
        fe->m_fUnlockQueueTimer = 0.875f;
        Present();
        EXPECT_NE(fe->m_hCamera->get_backgroundColor().r, 0.0f) << "still in the show";
        Present();
        for (Z::Camera* cam : {fe->m_hCamera.Get(), fe->m_hRenderCamera.Get()})
        {
            const Z::Color c = cam->get_backgroundColor();
            EXPECT_EQ(c.r + c.g + c.b, 0.0f);
        }
        for (int32_t f = 0; f < 40 && fe->m_TransitionKind == 8; ++f)
            Present();
        EXPECT_EQ(fe->m_TransitionKind, 0);
        EXPECT_TRUE(fe->m_OpeningPending);
        EXPECT_EQ(fe->m_CurrentPage, 0);
        EXPECT_FALSE(fe->m_FinalPageFinished);
        EXPECT_EQ(fe->m_UnlockReturnCues, 0) << "no page animation";
    }
}

// The chapter screen's ring: heart i is lit 0.1 x 2.2333333 x i s longer
// than heart 0, and each pulses on its own phase.
TEST_F(UnlockPresentationTest, EachHeartOfTheChapterRingStaysLitATenthOfThePeriodLongerThanTheOneBefore)
{
    fe->m_UnlockQueue->Clear();
    fe->ShowScreen(19, false);
    fe->ShowScreen(8, true);
    ASSERT_TRUE(fe->IsScreenShown(8));
    fe->ChapterUnlock->Duration = 2.0f;
    fe->ChapterUnlock->PerHeartScaleBeat = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    AddChapterHearts(4);
    fe->m_UnlockQueuePending = true;
    fe->m_fUnlockQueueLimit = 100.0f;
    fe->m_fUnlockQueueTimer = 0.0f;
    // Frames of 1/64 s from 0: heart i goes dark on the first frame at or
    // past 2 - 0.04 + 0.22333 i.
    const float dt = 1.0f / 64.0f;
    std::vector<float> darkAt(4, -1.0f);
    for (int32_t f = 1; f <= 256; ++f)
    {
        fe->StepUnlockPresentation(dt, 0.0f, 1.0f, Z::Color(0.0f, 0.0f, 0.0f, 0.0f), false);
        for (int32_t i = 0; i < 4; ++i)
            if (darkAt[i] < 0.0f && !fe->m_hChapterHearts->get_Item(i)->m_hRenderer->get_enabled())
                darkAt[i] = fe->m_fUnlockQueueTimer;
        if (f == 32)
        {
            // At 0.5 s heart 0 is 0.5 / P into its pulse, heart 2 0.5 - 0.44667 s.
            const float P = FE::kHeartPeriod;
            EXPECT_NEAR(fe->m_hChapterHearts->get_Item(0)->m_hTransform->get_localScale().x, 1.0f + 0.5f / P, 1e-4f);
            EXPECT_NEAR(fe->m_hChapterHearts->get_Item(2)->m_hTransform->get_localScale().x, 1.0f + (0.5f - 0.2f * P) / P, 1e-4f);
        }
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        const float due = 2.0f - 0.04f + 0.1f * FE::kHeartPeriod * static_cast<float>(i);
        EXPECT_GE(darkAt[i], due) << i;
        EXPECT_LT(darkAt[i], due + dt + 1e-5f) << i;
    }
    EXPECT_NEAR(darkAt[3] - darkAt[0], 0.3f * FE::kHeartPeriod, dt + 1e-5f);
}


// A title start onto a locked page brings its locked overlay in from
// 0.3 s at twice the clock's rate (or at the skip's alpha), and its locked
// emblems fade and scale on the return record's locked curves.
TEST_F(FrontEndTransitionTest, ATitleStartOntoALockedPageBringsInItsLockedOverlay)
{
    save->SetValue(16, 3);
    ASSERT_TRUE(fe->IsPageLocked(6));
    Ref<MenuGroup> group = MenuScreens::PanelOf(fe.Get(), FrontEndController::LockedOverlayOf(6));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->m_hLabels, nullptr);
    ASSERT_GT(group->m_hLabels->get_Count(), 0);
    Ref<MenuTile> tile = AddTile(group->m_hNode->m_hGameObject, group->m_hTiles);
    const float restScale = tile->get_transform()->get_localScale().x;
    fe->ReturnToMenu.Duration = 1.0f;
    fe->ReturnToMenu.LockedEmblemAlpha = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.8f);
    fe->ReturnToMenu.LockedEmblemScaleMultiplied = Z::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 1.0f);
    fe->m_UnlockQueuePending = fe->m_CampaignMode = fe->m_ShowUnlock = false;
    fe->m_StartPage = 6;
    fe->m_TransitionKind = 1;
    fe->m_fTransitionDuration = 10.0f;
    for (const bool skipped : {false, true})
        for (const float t : {0.2f, 0.55f, 0.9f})
        {
            SCOPED_TRACE(std::to_string(t) + (skipped ? " skipped" : ""));
            fe->m_TitleSkipped = skipped;
            fe->m_fTitleSkipAlpha = 0.4f;
            fe->m_fTransitionTime = t;
            fe->StepTransition(0.0f);
            const float a = skipped ? 0.4f : std::clamp((t - 0.3f) * 2.0f, 0.0f, 1.0f);
            for (int32_t i = 0; i < group->m_hLabels->get_Count(); ++i)
                if (MenuTextLabel* label = group->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(label))
                    EXPECT_NEAR(label->GetAlpha(), a, 1e-5f) << i;
            EXPECT_NEAR(tile->GetMaterial()->GetFloat(ShaderPropertyIds::Get(MenuRevealShader::kGlowEntry)), 0.8f * t, 1e-5f);
            EXPECT_NEAR(tile->get_transform()->get_localScale().x, restScale * (2.0f - t), 1e-4f);
        }
    fe->m_TitleSkipped = false;
    fe->m_TransitionKind = 0;
}

// The flow fades the overlay's words; without them it does nothing.
TEST_F(FrontEndTransitionTest, TheFlowSetsTheOverlayTextsAlpha)
{
    fe->m_hOverlayText = nullptr;
    fe->SetOverlayTextAlpha(0.5f);
    Ref<MenuPage> page = Page(1);
    ASSERT_GT(page->m_hLabels->get_Count(), 0);
    Ref<MenuTextLabel> words = page->m_hLabels->get_Item(0);
    words->SetAlpha(1.0f);
    fe->m_hOverlayText = words;
    fe->SetOverlayTextAlpha(0.3f);
    EXPECT_FLOAT_EQ(words->GetAlpha(), 0.3f);
    fe->m_hOverlayText = nullptr;
}

// Over the special last page's level its overlay words are at full alpha
// (kept while the flow loads) and idle, so they are drawn each frame; with
// another return page, or hidden, they are left alone.
TEST_F(FrontEndTransitionTest, TheSpecialPagesOverlayWordsIdleAndAreDrawnOverItsLevel)
{
    // The overlay's words hang under the front end itself, off the pages.
    Ref<MenuTextLabel> words = Page(1)->m_hLabels->get_Item(0);
    Page(1)->m_hLabels->RemoveAt(0);
    words->get_transform()->SetParent(fe->get_transform(), true);
    ASSERT_TRUE(fe->get_gameObject()->get_activeInHierarchy());
    fe->m_hOverlayText = words;
    Ref<LoadingSession> loading = rt::New<LoadingSession>();
    Ref<GameSessionState> idle = fe->m_hSession;
    const struct
    {
        int32_t returnPage;
        bool active, loading;
        float alpha;
        bool drawn;
    } cases[] = {{FE::kSpecialPage, true, false, 1.0f, true}, {FE::kSpecialPage, true, true, 0.25f, true},
                 {FE::kSpecialPage, false, false, 0.25f, false}, {5, true, false, 0.25f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "return " << c.returnPage << " active " << c.active << " loading " << c.loading);
        fe->m_ReturnPage = c.returnPage;
        words->get_gameObject()->SetActive(c.active);
        words->SetAlpha(0.25f);
        fe->m_hSession = c.loading ? Ref<GameSessionState>(loading) : idle;
        if (FrontEndController::s_hLabels != nullptr)
            FrontEndController::s_hLabels->Clear();
        fe->Update(0.02f);
        EXPECT_FLOAT_EQ(words->GetAlpha(), c.alpha);
        bool drawn = false;
        if (FrontEndController::s_hLabels != nullptr)
            for (int32_t i = 0; i < FrontEndController::s_hLabels->get_Count(); ++i)
                drawn = drawn || FrontEndController::s_hLabels->get_Item(i) == words;
        EXPECT_EQ(drawn, c.drawn);
    }
    fe->m_hSession = idle;
    fe->m_hOverlayText = nullptr;
    fe->m_ReturnPage = -1;
}

// A return to the menu that brings the song unlock: over the unlock's
// start time, after the session's five idle frames, page 1's backdrops
// fade along the start's backdrop curve and the unlock channel plays at
// the start's channel volume.
TEST_F(FrontEndTransitionTest, AReturnWithTheSongUnlockFadesPageOnesBackdropsAndRaisesTheUnlockChannel)
{
    std::optional<StageChannels> stage(std::in_place);
    Ref<SoundChannelManager> channels = stage->Channels();
    stage->Stage().Define(906, "UnlockLayer", 2.0f);
    const int32_t channel = (*fe->m_Sounds)[10] = channels->AddChannelForSound(906);
    Ref<BusySession> session = rt::New<BusySession>();
    session->m_Busy = false;
    fe->m_hSession = session;
    fe->m_CampaignMode = false;
    Ref<LayeredMenuItem> backdrop = AddBackdrop(Page(1));
    fe->UnlockTuning.StartTime = 1.0f;
    fe->UnlockTuning.StartBackdropFade = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f);
    fe->UnlockTuning.StartChannelVolume = Z::AnimationCurve::Linear(0.0f, 0.25f, 1.0f, 1.0f);
    fe->m_CurrentPage = fe->m_TargetPage = 1;
    fe->m_ReturnPage = -1;
    fe->m_ShowUnlock = true;
    fe->m_UnlockQueuePending = false;
    fe->UnlockTuning.MoveTime = 0.5f;
    fe->RunTransition(8);
    EXPECT_FLOAT_EQ(fe->m_fTransitionDuration, 1.5f) << "the unlock's start and its move";
    int32_t checked = 0;
    float reached = 0.0f;
    for (int32_t frame = 0; frame < 24 && fe->m_TransitionKind == 8; ++frame)
    {
        fe->UpdateDefaultState(0.125f);
        if (fe->m_SessionIdleFrames < 5 || fe->m_TransitionKind != 8)
            continue;
        const float x = std::min(1.0f, fe->m_fTransitionTime);
        SCOPED_TRACE("x " + std::to_string(x));
        EXPECT_NEAR(backdrop->GetMaterial()->GetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry)), 0.5f * x, 1e-5f);
        EXPECT_TRUE(channels->IsChannelPlaying(channel));
        EXPECT_NEAR(channels->GetChannelVolume(channel), 0.25f + 0.75f * x, 1e-5f);
        reached = std::max(reached, x);
        ++checked;
    }
    EXPECT_EQ(fe->m_TransitionKind, 0);
    EXPECT_FLOAT_EQ(reached, 1.0f) << "the start runs its whole length inside the return";
    EXPECT_EQ(checked, 12);

    stage.reset();
    fe->m_ShowUnlock = false;
    fe->m_TransitionKind = 0;
    fe->m_hSession = nullptr;
}

// The song unlock sequence on page 3, opening 1 s and reveal 2 s, frames
// of 1/8 s: nothing runs until the carousel stands on the page; the
// reveal fades the page in along its curve (linear while unauthored), a
// page without a preview clip schedules nothing, and the sequence ends on
// the first frame past the reveal, hiding the unlock group.
TEST_F(FrontEndTransitionTest, TheSongUnlockWaitsForThePageThenRevealsItAndEndsPastItsRevealTime)
{
    fe->UnlockTuning.OpenTime = 1.0f;
    fe->UnlockTuning.RevealTime = 2.0f;
    fe->UnlockTuning.EmblemScale = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.5f);
    fe->UnlockTuning.CameraTime = 4.0f;
    fe->UnlockTuning.CameraOrthoOffset = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 40.0f);
    fe->m_CurrentPage = 2;
    fe->m_TargetPage = 3;
    fe->m_ShowUnlock = fe->m_ShowChapterUnlock = fe->m_UnlockRevealPending = true;
    fe->m_fUnlockRevealTime = fe->m_fUnlockCameraTime = 0.0f;
    fe->ShowScreen(14, true);
    const float base = FE::OrthoSizeForScreen();
    // Still on page 2: the clocks of the phases stand, the camera zooms.
    for (int32_t f = 0; f < 4; ++f)
        fe->StepSongUnlock(0.125f);
    EXPECT_TRUE(fe->m_UnlockRevealPending);
    EXPECT_FLOAT_EQ(fe->m_fUnlockRevealTime, 0.0f);
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), base + 5.0f);
    fe->m_CurrentPage = 3;
    int32_t endedAt = -1;
    for (int32_t f = 1; f <= 40 && endedAt < 0; ++f)
    {
        fe->StepSongUnlock(0.125f);
        if (f == 1)
        {
            EXPECT_FALSE(fe->m_UnlockRevealPending);
            EXPECT_FALSE(fe->m_ShowChapterUnlock);
        }
        if (f == 9)
        {
            EXPECT_FLOAT_EQ(BestAlpha(3), 0.5f) << "halfway through the reveal";
        }
        if (!fe->m_ShowUnlock)
            endedAt = f;
    }
    // The reveal clock restarts at 0 on the first frame: 2 s later, on
    // frame 17, it is at 2 and not past; frame 18 ends it.
    EXPECT_EQ(endedAt, 18);
    EXPECT_FLOAT_EQ(BestAlpha(3), 1.0f);
    EXPECT_FALSE(fe->IsScreenShown(14));
    EXPECT_EQ(fe->m_UnlockPreviewsScheduled, 0) << "no preview clip, nothing scheduled";
    EXPECT_DOUBLE_EQ(fe->m_UnlockPreviewStart, -1.0);
    // Over: another frame changes nothing.
    const float reveal = fe->m_fUnlockRevealTime;
    fe->StepSongUnlock(0.125f);
    EXPECT_FLOAT_EQ(fe->m_fUnlockRevealTime, reveal);
}


// The page's music while its song unlocks, frames of 1/4 s on page 2 with
// a music source: the page-music stage keeps it silent, and the unlock
// sequence, later in the frame, gives it the opening's pitch and volume
// curves over the opening clock (linear 1 to 1.5 and 0.2 to 0.6 over 1
// s, the clock 0 on the restart frame, then 0.25 a frame), so the curve
// is the frame's last word; left out, the volume curve keeps it silent.
// A move while unlocking silences both pages, and once the sequence is
// over the page's music comes back to the carousel's volume.
TEST_F(FrontEndTransitionTest, WhileItsSongUnlocksThePagesMusicFollowsOnlyTheUnlockCurves)
{
    for (int32_t p : {2, 3})
    {
        Ref<MenuPage> page = Page(p);
        page->m_hNode->m_hGameObject->SetActive(p == 2);
        page->m_hPreviewSource = page->m_hNode->m_hGameObject->AddComponent<Z::AudioSource>();
        page->m_hPreviewSource->set_volume(0.9f);
    }
    Z::AudioSource* music = Page(2)->m_hPreviewSource.Get();
    fe->m_fMusicDelay = -1.0f;
    fe->m_fMusicVolume = 1.0f;
    fe->m_CurrentPage = fe->m_TargetPage = 2;
    fe->UnlockTuning.OpenTime = 1.0f;
    fe->UnlockTuning.RevealTime = 1.0f;
    fe->UnlockTuning.MusicPitch = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.5f);
    fe->UnlockTuning.MusicVolume = Z::AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 0.6f);
    fe->m_ShowUnlock = fe->m_ShowChapterUnlock = fe->m_UnlockRevealPending = true;
    for (int32_t f = 0; f < 3; ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f));
        fe->UpdateDefaultState(0.25f);
        ASSERT_TRUE(fe->m_ShowUnlock);
        EXPECT_NEAR(music->get_volume(), 0.2f + 0.1f * static_cast<float>(f), 1e-5f);
        EXPECT_NEAR(music->get_pitch(), 1.0f + 0.125f * static_cast<float>(f), 1e-5f);
    }
    // Without a volume curve the unlock keeps the page silent.
    fe->UnlockTuning.MusicVolume = nullptr;
    fe->UpdateDefaultState(0.25f);
    ASSERT_TRUE(fe->m_ShowUnlock);
    EXPECT_EQ(music->get_volume(), 0.0f);
    // A move onto page 3 while unlocking: both pages silent.
    fe->UnlockTuning.MusicVolume = Z::AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 0.6f);
    fe->m_TargetPage = 3;
    fe->BeginPageMove();
    fe->m_fMoveProgress = 0.5f;
    fe->StepPageMusic();
    EXPECT_EQ(music->get_volume(), 0.0f);
    EXPECT_EQ(Page(3)->m_hPreviewSource->get_volume(), 0.0f);
    // The sequence over, on page 2 again: the carousel's volume.
    fe->CancelPageMove();
    fe->m_IsMoving = false;
    fe->m_TargetPage = 2;
    fe->m_ShowUnlock = false;
    fe->UpdateDefaultState(0.25f);
    EXPECT_FLOAT_EQ(music->get_volume(), 1.0f);
}

// A bundle without one of the tuning prefabs: the build stops with the
// error line naming it and the front end stays unbuilt.
template<int Missing>
class FrontEndTuningMissingTest : public FrontEndBuildTest
{
protected:
    const char* Description() const override
    {
        static const std::string text = [] {
            std::string d = kDescription;
            const std::string line = Missing == 0 ? "resource prefabs/frontend/menusettings 1:60\n" : "resource prefabs/frontend/unlocktuning 1:63\n";
            d.erase(d.find(line), line.size());
            return d;
        }();
        return text.c_str();
    }
    void ExpectStopsNaming(const char* name)
    {
        LogCapture log;
        fe->Build();
        EXPECT_FALSE(fe->m_Built);
        EXPECT_NE(LogCapture::BuildError().find(name), std::string::npos) << LogCapture::BuildError();
    }
};
using FrontEndWheelTuningMissingTest = FrontEndTuningMissingTest<0>;
using FrontEndUnlockTuningMissingTest = FrontEndTuningMissingTest<1>;

TEST_F(FrontEndWheelTuningMissingTest, WithoutTheSignWheelPrefabTheBuildStopsNamingIt)
{
    ExpectStopsNaming("prefabs/FrontEnd/MenuSettings");
}

TEST_F(FrontEndUnlockTuningMissingTest, WithoutTheUnlockPrefabTheBuildStopsNamingIt)
{
    ExpectStopsNaming("prefabs/FrontEnd/UnlockTuning");
}

// ---- The settings screens over the built scene: the settings list
// (entries 12 to 19, 16 only once the skip dialog was seen) and the display
// list (20 to 22), stepped in frames of 1/100 s with the clocks advanced as
// the state machine advances them.
// Keeps the application events the front end passes on.
struct AppEventSession : GameSessionState
{
    std::vector<bool>* m_pEvents;
    void OnAppEvent(bool flag) override { m_pEvents->push_back(flag); }
    ZERUZ_CLASS(AppEventSession, GameSessionState, "Game.dll", "GameTests", "AppEventSession") {}
};
static_assert(AppEventSession::rt_IsManagedClass);

struct SettingsSession : GameSessionState
{
    int32_t m_SettingsApplied, m_DisplayApplied;
    void OnSettingsApplied() override { ++m_SettingsApplied; }
    void OnDisplaySettingsApplied() override { ++m_DisplayApplied; }
    ZERUZ_CLASS(SettingsSession, GameSessionState, "Game.dll", "GameTests", "SettingsSession") {}
};
static_assert(SettingsSession::rt_IsManagedClass);

// The application's quit, sent to every object as the engine sends it:
// the front end empties the reaction table (read again on its next use)
// and shuts the platform services down.
TEST_F(FrontEndBuildTest, TheApplicationsQuitEmptiesTheReactionTableAndStopsThePlatformServices)
{
    Ref<ReactionTable> previous = Services::m_hReactions;
    Ref<ReactionTable> table = rt::New<ReactionTable>();
    table->m_bLoaded = true;
    table->m_hEntries->Add(rt::New<ReactionEntry>());
    table->m_hIndexById->Add(5, 0);
    table->m_hIndexByCode->Add(20, 0);
    Services::m_hReactions = table;
    PlatformServices::GetInstance().Start();
    ASSERT_TRUE(PlatformServices::GetInstance().IsStarted());
    SendMessageToEveryone("OnApplicationQuit", false);
    Services::m_hReactions = previous;
    EXPECT_EQ(table->m_hEntries->get_Count(), 0);
    EXPECT_EQ(table->m_hIndexById->get_Count(), 0);
    EXPECT_EQ(table->GetByCode(20), nullptr);
    EXPECT_FALSE(table->m_bLoaded);
    EXPECT_FALSE(PlatformServices::GetInstance().IsStarted());
}

// The application's pause message, sent to every object as the engine
// sends it, reaches the main session through the front end, flag and all.
TEST_F(FrontEndBuildTest, TheApplicationsPauseMessageReachesTheMainSessionWithItsFlag)
{
    std::vector<bool> events;
    Ref<AppEventSession> session = rt::New<AppEventSession>();
    session->m_pEvents = &events;
    fe->m_hSession = session;
    SendMessageToEveryone("OnApplicationPause", true);
    SendMessageToEveryone("OnApplicationPause", false);
    fe->m_hSession = nullptr;
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

// The flow's authored flags and entry delay are serialized and start at a
// new controller's values.
TEST_F(FrontEndBuildTest, TheFlowsOptionFlagsAndEntryDelayAreSerializedWithTheirDefaults)
{
    EXPECT_TRUE(fe->GetOptionFlagA());
    EXPECT_FALSE(fe->GetOptionFlagB());
    EXPECT_FLOAT_EQ(fe->GetEntryDelay(), 3.0f);
    for (const char* name : {"m_OptionFlagA", "m_OptionFlagB", "EntryDelay"})
    {
        rt::RuntimeField* f = RuntimeClassGetFieldFromName(rt::ClassOf<Game::FrontEndController>(), name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->flags & rt::kFieldNotSerialized, 0u) << name;
    }
}

// A scene that authors the front end's idle fade, opening times, tempos,
// locked cutoff and beat curve: the loaded controller holds what it says.
const char kAuthoredFrontEnd[] = R"(
file globalgamemanagers
external resources.assets
object 13 ResourceManager
resource prefabs/frontend/authored 1:1
object 2000 MonoScript
name FrontEndController
class FrontEndController
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 1 GameObject
name AuthoredFrontEnd
active 1
component 2
component 3
object 2 Transform
object 3 MonoBehaviour
script 1:2000
enabled 1
field OpeningLogoTime 4.25
field OpeningLeadTime 0.75
field OpeningFadeTime 2.5
field IdleSplashFade 0 1 1 0.5
field IdleBackdropFade 0 1 1 0.25
field IdleTitleAlpha 0 0.5 1 0
field IdleLogoScale 0 1 1 3
field IdleFadeStart 60
field IdleFadeTime 2
field IdleBackgroundColor.r 0.5
field IdleBackgroundColor.b 0.25
field TitleTempo 150
field LockedCutoff 800
field BeatCurve 0 1.5 0.5 1 1 1.5
field PauseTempo 101
field SkipTempo 102
field ResultsTempo 103
field SettingsTempo 104
)";

class FrontEndAuthoredTuningTest : public scenefixture::SceneUtilFixture
{
protected:
    const char* Description() const override { return kAuthoredFrontEnd; }
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        // The script asset loads with the managers, before the prefab.
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 2000)), nullptr);
    }
};

TEST_F(FrontEndAuthoredTuningTest, ASceneAuthorsTheIdleFadeOpeningTimesTemposCutoffAndBeatCurve)
{
    Ref<Z::Component> c = SceneUtil::GetPrefabComponent(Str("prefabs/frontend/authored"), Str("FrontEndController"));
    ASSERT_NE(c.Get(), nullptr);
    auto* fe = static_cast<FrontEndController*>(c.Get());
    EXPECT_FLOAT_EQ(fe->OpeningLogoTime, 4.25f);
    EXPECT_FLOAT_EQ(fe->OpeningLeadTime, 0.75f);
    EXPECT_FLOAT_EQ(fe->OpeningFadeTime, 2.5f);
    const struct
    {
        const char* name;
        Ref<Z::AnimationCurve> curve;
        float at0, at1;
    } curves[] = {{"IdleSplashFade", fe->IdleSplashFade, 1.0f, 0.5f},
                  {"IdleBackdropFade", fe->IdleBackdropFade, 1.0f, 0.25f},
                  {"IdleTitleAlpha", fe->IdleTitleAlpha, 0.5f, 0.0f},
                  {"IdleLogoScale", fe->IdleLogoScale, 1.0f, 3.0f}};
    for (const auto& row : curves)
    {
        ASSERT_NE(row.curve.Get(), nullptr) << row.name;
        EXPECT_FLOAT_EQ(row.curve->Evaluate(0.0f), row.at0) << row.name;
        EXPECT_FLOAT_EQ(row.curve->Evaluate(1.0f), row.at1) << row.name;
    }
    EXPECT_FLOAT_EQ(fe->IdleFadeStart, 60.0f);
    EXPECT_FLOAT_EQ(fe->IdleFadeTime, 2.0f);
    // The colour's unauthored channels keep a new controller's.
    EXPECT_FLOAT_EQ(fe->IdleBackgroundColor.r, 0.5f);
    EXPECT_FLOAT_EQ(fe->IdleBackgroundColor.g, 0.0f);
    EXPECT_FLOAT_EQ(fe->IdleBackgroundColor.b, 0.25f);
    EXPECT_FLOAT_EQ(fe->IdleBackgroundColor.a, 1.0f);
    EXPECT_EQ(fe->TitleTempo, 150);
    EXPECT_EQ(fe->LockedCutoff, 800);
    ASSERT_NE(fe->BeatCurve.Get(), nullptr);
    EXPECT_EQ(fe->BeatCurve->get_length(), 3);
    EXPECT_FLOAT_EQ(fe->BeatCurve->Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(fe->MoveCurve(fe->BeatCurve.Get(), 0.0f, 1.0f), 1.5f);
    EXPECT_EQ(fe->PauseTempo, 101);
    EXPECT_EQ(fe->SkipTempo, 102);
    EXPECT_EQ(fe->ResultsTempo, 103);
    EXPECT_EQ(fe->SettingsTempo, 104);
}

// What a scene leaves out stays a new controller's: the front end's
// defaults, the beat curve unset (the flat beat).
TEST_F(FrontEndBuildTest, TheIdleFadeOpeningTimesTemposCutoffAndBeatCurveAreSerializedWithTheirDefaults)
{
    EXPECT_FLOAT_EQ(fe->OpeningLogoTime, 5.714f);
    EXPECT_FLOAT_EQ(fe->OpeningLeadTime, 0.5f);
    EXPECT_FLOAT_EQ(fe->OpeningFadeTime, 1.5f);
    EXPECT_FLOAT_EQ(fe->IdleFadeStart, 78.0f);
    EXPECT_FLOAT_EQ(fe->IdleFadeTime, 1.0f);
    EXPECT_EQ(fe->TitleTempo, 168);
    EXPECT_EQ(fe->LockedCutoff, 500);
    EXPECT_EQ(fe->PauseTempo, 116);
    EXPECT_EQ(fe->SkipTempo, 116);
    EXPECT_EQ(fe->SettingsTempo, 116);
    EXPECT_EQ(fe->WheelTempo, 116);
    EXPECT_EQ(fe->ResultsTempo, 132);
    EXPECT_EQ(fe->BeatCurve.Get(), nullptr);
    for (const char* name : {"OpeningLogoTime", "OpeningLeadTime", "OpeningFadeTime", "IdleSplashFade", "IdleBackdropFade", "IdleTitleAlpha",
                             "IdleLogoScale", "IdleFadeStart", "IdleFadeTime", "IdleBackgroundColor", "TitleTempo", "LockedCutoff", "BeatCurve",
                             "PauseTempo", "SkipTempo", "ResultsTempo", "SettingsTempo"})
    {
        rt::RuntimeField* f = RuntimeClassGetFieldFromName(rt::ClassOf<Game::FrontEndController>(), name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->flags & rt::kFieldNotSerialized, 0u) << name;
    }
}

class SettingsScreenTest : public FrontEndTransitionTest
{
protected:
    static constexpr float kDt = 0.01f;
    void SetUp() override
    {
        FrontEndTransitionTest::SetUp();
        session = rt::New<SettingsSession>();
        fe->m_hSession = session;
    }
    void TearDown() override
    {
        fe->m_hSession = nullptr;
        FrontEndTransitionTest::TearDown();
    }
    // The settings page as the title menu's submenu wipe leaves it.
    void Enter()
    {
        fe->m_Submenu = 5;
        fe->OpenSettingsPage(5);
        fe->SetState(7);
    }
    int32_t Kind() { return (fe->m_State == 7) != fe->m_SwitchRunning ? 5 : 6; }
    void Frame(const FE::MenuReadings& in = FE::MenuReadings(), bool back = false, float dt = kDt)
    {
        fe->m_fStateTime += dt;
        fe->m_fRepeatTime += dt;
        fe->m_fSelectionTime += dt;
        fe->StepSettingsPage(Kind(), dt, in, back);
    }
    void Rest(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kDt)
            Frame();
    }
    static FE::MenuReadings Axes(float h, float v)
    {
        FE::MenuReadings in;
        in.h = h;
        in.v = v;
        return in;
    }
    static FE::MenuReadings Confirm()
    {
        FE::MenuReadings in;
        in.confirm = true;
        return in;
    }
    // Down the list until `key` is selected, a push at a time.
    void SelectDown(int32_t key)
    {
        for (int32_t guard = 0; fe->m_Selection != key && guard < 20; ++guard)
        {
            Frame(Axes(0.0f, -1.0f));
            Rest(0.3f);
        }
        ASSERT_EQ(fe->m_Selection, key);
        // The entry's carousel comes to rest before it takes input.
        Rest(0.6f);
    }
    Ref<OptionSelector> Entry(int32_t key) { return fe->m_hSpriteItems->get_Item(key)->GetEntry(); }
    Ref<MenuTextLabel> ChoiceText(int32_t c) { return fe->m_hChoiceTexts->get_Item(c); }
    float TextAlpha(int32_t key) { return fe->m_hTextItems->get_Item(key)->GetAlpha(); }
    // Frames until the state is `state` (at most `limit` seconds); -1 never.
    int32_t FramesUntilState(int32_t state, float limit, const FE::MenuReadings& in = FE::MenuReadings())
    {
        for (int32_t frame = 1; frame * kDt <= limit + 1e-4f; ++frame)
        {
            Frame(in);
            if (fe->m_State == state)
                return frame;
        }
        return -1;
    }
    Ref<SettingsSession> session;
};

TEST_F(SettingsScreenTest, BackAfterARumbleChangeKeepsTheSaveAndReopeningShowsTheSavedLevel)
{
    save->SetValue(1, 0);
    Enter();
    ASSERT_EQ(fe->m_Selection, 12);
    EXPECT_EQ(Entry(12)->CommittedValue(), 0);
    Rest(0.6f);
    // Right once: the choice after 0 in the row 2, 1, 0, 5, 4, 3.
    Frame(Axes(1.0f, 0.0f));
    Rest(0.6f);
    EXPECT_EQ(Entry(12)->CommittedValue(), 5);
    EXPECT_EQ(save->GetValue(1), 0) << "kept in the entry while the page is open";
    Frame(FE::MenuReadings(), true);
    EXPECT_TRUE(fe->m_Closing);
    EXPECT_GT(FramesUntilState(1, 1.0f), 0);
    EXPECT_EQ(save->GetValue(1), 0);
    EXPECT_EQ(fe->m_SettingsApplies, 0);
    EXPECT_EQ(session->m_SettingsApplied, 0);
    // Reopened, the row shows the saved level again.
    fe->OpenSettingsPage(5);
    EXPECT_EQ(Entry(12)->CommittedValue(), 0);
}

TEST_F(SettingsScreenTest, EntryNineteenWritesEverySettingsValueOnceAfterItsCloseAndLeavesToTheTitle)
{
    // Values the page reads back as other choices: all are written over.
    save->SetValue(0, 2);  // not offered: the page shows language 0
    save->SetValue(1, 1);
    save->SetValue(6, 3);
    save->SetValue(7, 5);   // the skip entry shows 10, written as 0
    save->SetValue(10, 1);  // the skip dialog was seen: entry 16 listed
    save->SetValue(11, 9);  // the mute entry shows 12, written as 0
    Enter();
    ASSERT_TRUE(IntListUtil::ContainsValue(fe->m_SettingsKeys, 16));
    SelectDown(19);
    // Confirm on the closing entry: the close runs, the apply waits for it.
    Frame(Confirm());
    EXPECT_TRUE(fe->m_Closing);
    EXPECT_TRUE(fe->m_ApplySettingsPending);
    Rest(0.45f);
    EXPECT_EQ(fe->m_SettingsApplies, 0);
    EXPECT_EQ(save->GetValue(7), 5);
    // The end of the close, the apply in the frame after it, the leave four
    // frames later.
    int32_t applied = -1, left = -1;
    for (int32_t frame = 1; frame <= 30 && left < 0; ++frame)
    {
        Frame();
        if (applied < 0 && fe->m_SettingsApplies == 1)
            applied = frame;
        if (fe->m_State == 1)
            left = frame;
    }
    ASSERT_GT(applied, 0);
    EXPECT_EQ(left - applied, 4);
    EXPECT_EQ(fe->m_SettingsApplies, 1);
    EXPECT_EQ(session->m_SettingsApplied, 1);
    EXPECT_EQ(session->m_DisplayApplied, 0);
    EXPECT_EQ(save->GetValue(0), 0);
    EXPECT_EQ(save->GetValue(1), 1);
    EXPECT_EQ(save->GetValue(6), 3);
    EXPECT_EQ(save->GetValue(7), 0);
    EXPECT_EQ(save->GetValue(11), 0);
    // What was saved is on disk: a fresh record reads it back.
    Ref<SaveData> reread = rt::New<SaveData>(true);
    reread->Load();
    EXPECT_EQ(reread->GetValue(7), 0);
    EXPECT_EQ(reread->GetValue(11), 0);
}

TEST_F(SettingsScreenTest, TheDisplayPageSlidesInAfterTheCloseAndEntryTwentyTwoWritesItsValuesAndReturnsOnFifteen)
{
    save->SetValue(8, 7);
    save->SetValue(9, 7);
    Enter();
    SelectDown(15);
    Frame(Confirm());
    EXPECT_TRUE(fe->m_SwitchRequested);
    // The settings page closes (0.5 s), then the display page slides in
    // for the switch's second and becomes state 8.
    const int32_t frames = FramesUntilState(8, 2.0f);
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(frames * kDt, 0.5f + 1.0f, 0.05f);
    EXPECT_FALSE(fe->m_SwitchRunning);
    EXPECT_EQ(fe->m_Selection, 20);
    // The 1920 x 1080 screen is the last of the five fixed modes.
    EXPECT_EQ(fe->m_ResolutionIndex, 4);
    SelectDown(22);
    Frame(Confirm());
    EXPECT_TRUE(fe->m_ApplyDisplayPending);
    const int32_t back = FramesUntilState(7, 3.0f);
    ASSERT_GT(back, 0);
    EXPECT_EQ(fe->m_DisplayApplies, 1);
    EXPECT_EQ(session->m_DisplayApplied, 1);
    EXPECT_EQ(fe->m_SettingsApplies, 0);
    EXPECT_EQ(save->GetValue(8), Z::Screen::get_fullScreen() ? 1 : 0);
    EXPECT_EQ(save->GetValue(9), 4);
    EXPECT_EQ(fe->m_Selection, 15);
}

TEST_F(SettingsScreenTest, EachEntryWritesItsCommittedChoiceAsItsTableSaysAndNothingOutsideIt)
{
    struct Case
    {
        int32_t key, choice, value, expected;
    };
    const Case cases[] = {
        {12, 2, 1, 2}, {12, 5, 1, 2}, {12, 3, 1, 0}, {13, 6, 6, 2}, {13, 7, 6, 3}, {16, 10, 7, 0}, {16, 11, 7, 1},
        {17, 12, 11, 0}, {17, 13, 11, 1}, {18, 14, 0, 0}, {18, 15, 0, 3}, {18, 31, 0, 19}, {21, 38, 8, 1}, {21, 39, 8, 0},
    };
    for (const Case& c : cases)
    {
        save->SetValue(c.value, -5);
        Entry(c.key)->SelectValue(c.choice);
        fe->ApplySettingsEntry(c.key);
        EXPECT_EQ(save->GetValue(c.value), c.expected) << "entry " << c.key << " choice " << c.choice;
    }
    // Language choice 15 also selects language 3 at once.
    Entry(18)->SelectValue(15);
    fe->ApplySettingsEntry(18);
    EXPECT_EQ(Services::GetLocalization()->GetLanguage(), 3);
    Entry(18)->SelectValue(14);
    fe->ApplySettingsEntry(18);
    EXPECT_EQ(Services::GetLocalization()->GetLanguage(), 0);
    // Entries 14, 15, 19 and 22 write nothing; 20 writes the resolution.
    for (int32_t v = 0; v < 12; ++v)
        save->SetValue(v, -5);
    for (int32_t key : {14, 15, 19, 22})
        fe->ApplySettingsEntry(key);
    for (int32_t v = 0; v < 12; ++v)
        EXPECT_EQ(save->GetValue(v), -5) << v;
    fe->m_ResolutionIndex = 2;
    fe->ApplySettingsEntry(20);
    EXPECT_EQ(save->GetValue(9), 2);
}

TEST_F(SettingsScreenTest, WithThreeRowsTheEntryAnimationStartsThemATenthAndAHalfApartAndEachIsWholeFivePointFiveTwelfthsLater)
{
    fe->m_Submenu = 5;
    fe->OpenSettingsPage(6);
    ASSERT_EQ(fe->m_DisplayKeys->get_Count(), 3);
    // Without a text-alpha curve the animation's alpha is its time.
    struct Sample
    {
        float t, rows[3];
    };
    const Sample samples[] = {
        {0.0f, {0.0f, 0.0f, 0.0f}},
        {0.15f, {0.36f, 0.0f, 0.0f}},
        {0.3f, {0.72f, 0.36f, 0.0f}},
        {0.41667f, {1.0f, 0.64f, 0.28f}},
        {0.71667f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Sample& s : samples)
    {
        fe->AnimateSubmenuIn(6, s.t);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(TextAlpha(20 + i), s.rows[i], 1e-3f) << "t " << s.t << " row " << i;
    }
}

// The wipe from the title into a submenu runs the submenu's own step
// under it: a tenth of the way in, the settings list's first row is part
// faded in and its last still out (rows start 0.6 / (n + 1) apart, each
// whole after 1 / (0.6 (n + 1)) of the way without curves); the plain
// panel's texts and sprites stand at the wipe's progress.
TEST_F(SettingsScreenTest, TheWipeIntoASubmenuRunsItsStepSoItsScreenSlidesIn)
{
    // The plain panel carries a text of its own here.
    Ref<Z::GameObject> text = rt::New<Z::GameObject>(rt::NewString("PlainText"));
    Ref<MenuTextLabel> label = text->AddComponent<MenuTextLabel>();
    label->SetAlpha(1.0f);
    fe->m_hPanels->get_Item(18)->m_hLabels->Add(label);
    for (int32_t submenu : {5, 18})
    {
        SCOPED_TRACE(submenu);
        fe->m_State = 1;
        fe->m_Submenu = submenu;
        fe->RunTransition(3);
        ASSERT_EQ(fe->m_TransitionKind, 3);
        const float d = fe->m_fTransitionDuration;
        ASSERT_GT(d, 0.0f);
        fe->m_fTransitionTime = 0.1f * d;
        fe->StepTransition(kDt);
        EXPECT_EQ(fe->m_State, 1);
        if (submenu == 5)
        {
            const int32_t n = fe->m_SettingsKeys->get_Count();
            ASSERT_GE(n, 3);
            EXPECT_NEAR(TextAlpha(fe->m_SettingsKeys->get_Item(0)), std::min(1.0f, 0.1f * float(n + 1) * 0.6f), 1e-4f);
            EXPECT_FLOAT_EQ(TextAlpha(fe->m_SettingsKeys->get_Item(n - 1)), 0.0f);
        }
        else
        {
            EXPECT_NEAR(label->GetAlpha(), 0.1f, 1e-4f);
        }
        fe->RunTransition(0);
    }
    Z::Object::DestroyImmediate(text.Get());
}

// The wipe into a submenu shows the panel's own background behind it and
// stands the panel at its rest place (x 0, wherever it was left); the
// plain panel's sprites take its tint and its texts too, but for a text
// that keeps its own colour.  A panel without colours leaves the camera's.
TEST_F(SettingsScreenTest, TheWipeIntoASubmenuShowsItsBackgroundAndThePlainPanelTakesItsTint)
{
    const Z::Color tint(0.25f, 0.75f, 1.0f, 1.0f), gold(1.0f, 0.8f, 0.2f, 1.0f), before(0.5f, 0.5f, 0.5f, 1.0f);
    Ref<MenuGroup> plain = fe->m_hPanels->get_Item(18);
    ASSERT_EQ(plain->m_hQuads->get_Count(), 2);
    ASSERT_EQ(plain->m_hLabels->get_Count(), 4);
    Ref<MenuTextLabel> own;
    for (int32_t t = 0; t < plain->m_hLabels->get_Count(); ++t)
        if (Name(plain->m_hLabels->get_Item(t).Get()) == "Text2")
            own = plain->m_hLabels->get_Item(t);
    ASSERT_TRUE(own);
    own->m_overrideColor = true;
    own->m_fixedColor = gold;
    const struct
    {
        int32_t submenu;
        Z::Color background;
    } cases[] = {{5, Z::Color(0.0f, 0.1f, 0.2f, 1.0f)}, {18, Z::Color(0.3f, 0.1f, 0.4f, 1.0f)}, {7, before}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.submenu);
        Ref<MenuGroup> group = fe->m_hPanels->get_Item(c.submenu);
        ASSERT_EQ(group->m_hColorSource != nullptr, c.submenu != 7) << "the build takes the panel's colours";
        Ref<Z::Transform> at = group->m_hNode->m_hTransform;
        group->m_hNode->m_localPosition.x = 700.0f;
        at->set_localPosition(group->m_hNode->m_localPosition);
        fe->m_hCamera->set_backgroundColor(before);
        fe->m_State = 1;
        fe->m_Submenu = c.submenu;
        fe->RunTransition(3);
        EXPECT_EQ(fe->m_hCamera->get_backgroundColor(), c.background);
        EXPECT_TRUE(group->m_hNode->m_hGameObject->get_activeSelf());
        EXPECT_EQ(group->m_hNode->m_localPosition.x, 0.0f);
        EXPECT_EQ(at->get_localPosition().x, 0.0f) << "at rest";
        // The settings lists' openings then lift their panels into place.
        if (c.submenu == 18)
            EXPECT_EQ(at->get_localPosition(), group->m_hNode->m_localPosition);
        fe->RunTransition(0);
    }
    for (int32_t q = 0; q < 2; ++q)
        EXPECT_EQ(plain->m_hQuads->get_Item(q)->GetColor(), tint) << q;
    for (int32_t t = 0; t < 4; ++t)
    {
        Ref<MenuTextLabel> label = plain->m_hLabels->get_Item(t);
        EXPECT_EQ(label->GetColor(), label == own ? gold : tint) << Name(label.Get());
    }
}

TEST_F(SettingsScreenTest, ARunningCloseIsNotRestartedByAnotherBack)
{
    Enter();
    Rest(0.1f);
    Frame(FE::MenuReadings(), true);
    ASSERT_TRUE(fe->m_Closing);
    Rest(0.3f);
    const float clock = fe->m_fCloseTime;
    EXPECT_GT(clock, 0.25f);
    Frame(FE::MenuReadings(), true);
    EXPECT_GT(fe->m_fCloseTime, clock);
    // Out on the frame the close clock passes its half second.
    const int32_t frames = FramesUntilState(1, 0.5f);
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 21);
}

TEST_F(SettingsScreenTest, TheSkipEntryFollowsTheSeenValueOnlyForZeroAndOne)
{
    struct Step
    {
        int32_t seen;
        bool listed;
    };
    // 2 is neither: whatever the list held stays.
    const Step steps[] = {{1, true}, {2, true}, {0, false}, {2, false}, {1, true}};
    Ref<MenuTextLabel> label = fe->m_hEntryLabels->get_Item(16);
    Ref<MenuQuad> marker = fe->m_hEntryMarkers->get_Item(16);
    for (const Step& st : steps)
    {
        save->SetValue(10, st.seen);
        // As the scene leaves it before the entry is first hidden.
        if (st.seen == 0)
            label->get_gameObject()->SetActive(true);
        fe->OpenSettingsPage(5);
        EXPECT_EQ(IntListUtil::ContainsValue(fe->m_SettingsKeys, 16), st.listed) << st.seen;
        // An entry left out takes its tooltip and marker with it; a listed
        // one's tooltip waits for its selection.
        EXPECT_FALSE(label->get_gameObject()->get_activeSelf()) << st.seen;
        EXPECT_EQ(marker->get_gameObject()->get_activeSelf(), st.listed) << st.seen;
    }
    // Listed, it stands at its own place, after the display page's entry.
    EXPECT_EQ(IntListUtil::IndexOfValue(fe->m_SettingsKeys, 16), IntListUtil::IndexOfValue(fe->m_SettingsKeys, 15) + 1);
}

TEST_F(SettingsScreenTest, WithNoScreenModesTheDisplayListNamesTheFiveFixedOnesAroundTheScreensOwn)
{
    const std::vector<std::string> fixed = {"1024 x 576", "1024 x 768", "1280 x 720", "1280 x 960", "1920 x 1080"};
    for (int size : {1080, 600})
    {
        SetScreenSize(size == 1080 ? 1920 : 800, size);
        fe->OpenSettingsPage(6);
        std::vector<std::string> shown;
        for (int32_t c = 33; c <= 37; ++c)
            shown.push_back(rt::ToUtf8(ChoiceText(c)->GetText().Get()));
        std::vector<std::string> sorted = shown;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, fixed) << size;
        if (size == 1080)
        {
            // The committed slot (33 at index 0) shows the screen's own.
            EXPECT_EQ(fe->m_ResolutionIndex, 4);
            EXPECT_EQ(shown[0], "1920 x 1080");
            EXPECT_EQ(shown[1], "1024 x 576");
            EXPECT_EQ(shown[4], "1280 x 960");
        }
        else
        {
            // Not in the list: -1 still names five through the wrapping lookup.
            EXPECT_EQ(fe->m_ResolutionIndex, -1);
            EXPECT_EQ(shown[0], "1920 x 1080");
        }
    }
    SetScreenSize(1920, 1080);
}

TEST_F(SettingsScreenTest, SixChoicesAtRestShareTheOuterSlotsAndAOneChoiceEntryNeverMoves)
{
    Enter();
    Rest(0.1f);
    // Entry 12 at rest on its first choice (2): offsets 0, 1, 2, 3, -2, -1
    // for choices 2, 1, 0, 5, 4, 3; 2 and 3 both clamp to slot 4.  On its
    // fourth (5): offsets -3, -2, -1, 0, 1, 2; at rest the targets wrap
    // round the six, so -3 lands beside 2 in slot 4.
    Ref<OptionSelector> e = Entry(12);
    auto x = [&](int32_t c) { return fe->m_hChoiceSprites->get_Item(c)->get_transform()->get_localPosition().x; };
    struct Case
    {
        int32_t committed;
        int32_t slots[6];  // of choices 2, 1, 0, 5, 4, 3
    };
    for (const Case& c : {Case{2, {2, 3, 4, 4, 0, 1}}, Case{5, {4, 0, 1, 2, 3, 4}}})
    {
        e->SelectValue(c.committed);
        fe->LayoutChoiceSlots(12, false);
        Rest(0.6f);
        const int32_t order[6] = {2, 1, 0, 5, 4, 3};
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(x(order[i]), e->GetSlotA(c.slots[i]).x) << "committed " << c.committed << " choice " << order[i];
    }
    EXPECT_LT(e->GetSlotA(0).x, e->GetSlotA(1).x);
    EXPECT_LT(e->GetSlotA(3).x, e->GetSlotA(4).x);
    // The closing entry's only choice stays where the page put it.
    const Z::Vector3 before = fe->m_hChoiceSprites->get_Item(32)->get_transform()->get_localPosition();
    Rest(0.5f);
    SelectDown(19);
    EXPECT_EQ(fe->m_hChoiceSprites->get_Item(32)->get_transform()->get_localPosition(), before);
}

TEST_F(SettingsScreenTest, SteppingTheResolutionRenamesTheHiddenSlotsOnlyOnceTheCarouselSettles)
{
    SetScreenSize(1280, 720);
    fe->m_Submenu = 5;
    fe->OpenSettingsPage(6);
    fe->SetState(8);
    ASSERT_EQ(fe->m_ResolutionIndex, 2);
    Rest(0.6f);
    ASSERT_EQ(fe->m_Selection, 20);
    // Forward: the index moves at once; slots 33 + (c + 2) mod 5 and
    // 33 + (c + 3) mod 5 with c = 1 are 36 and 37.
    const std::string before36 = rt::ToUtf8(ChoiceText(36)->GetText().Get()), before37 = rt::ToUtf8(ChoiceText(37)->GetText().Get());
    Frame(Axes(1.0f, 0.0f));
    EXPECT_EQ(fe->m_ResolutionIndex, 3);
    Rest(0.3f);
    EXPECT_EQ(rt::ToUtf8(ChoiceText(36)->GetText().Get()), before36);
    EXPECT_EQ(rt::ToUtf8(ChoiceText(37)->GetText().Get()), before37);
    Rest(0.3f);
    EXPECT_EQ(Entry(20)->GetCommittedIndex(), 1);
    EXPECT_EQ(rt::ToUtf8(ChoiceText(36)->GetText().Get()), "1024 x 576") << "index 3 + 2 wraps to 0";
    EXPECT_EQ(rt::ToUtf8(ChoiceText(37)->GetText().Get()), "1024 x 768");
    SetScreenSize(1920, 1080);
}

TEST_F(SettingsScreenTest, TheStickMovesARowEachCooldownARepushAfterFourHundredthsAndTheEndsStopSilently)
{
    Enter();
    Rest(0.3f);
    // Up at the first row: nothing.
    Frame(Axes(0.0f, 1.0f));
    EXPECT_EQ(fe->m_SelectedIndex, 0);
    Rest(0.3f);
    // Held down: moves at frames 1, 26, 51 (a quarter second apart).
    std::vector<int32_t> moves;
    for (int32_t frame = 1; frame <= 60; ++frame)
    {
        const int32_t before = fe->m_SelectedIndex;
        Frame(Axes(0.0f, -1.0f));
        if (fe->m_SelectedIndex != before)
            moves.push_back(frame);
    }
    EXPECT_EQ(moves, (std::vector<int32_t>{1, 26, 51}));
    // Released and pushed again: the next move once 0.04 s of hold passed.
    Frame(Axes(0.0f, 0.0f));
    int32_t repush = -1;
    for (int32_t frame = 1; frame <= 20 && repush < 0; ++frame)
    {
        const int32_t before = fe->m_SelectedIndex;
        Frame(Axes(0.0f, -1.0f));
        if (fe->m_SelectedIndex != before)
            repush = frame;
    }
    EXPECT_EQ(repush, 5);
    // Down at the last row: nothing.
    SelectDown(19);
    const int32_t last = fe->m_SelectedIndex;
    Frame(Axes(0.0f, -1.0f));
    Rest(0.3f);
    EXPECT_EQ(fe->m_SelectedIndex, last);
}

// A move down the settings list: the entry labels hand over at half the
// tooltip's fade (the previous row's before, the new row's after) and fade
// on its curve; the marker of the row above the new one sweeps through the
// selected ramp for a quarter second, then takes the plain one; rows and
// markers bob on the beat curves (the lit row on its own); the camera
// leans on the selection's clock.
// The tooltips' root shows only when the scene asks for tooltips, and the
// labels wear the tooltip ramp from the list's opening on.
TEST_F(SettingsScreenTest, TheTooltipRootFollowsShowTooltipAndTheLabelsWearTheTooltipRamp)
{
    ASSERT_NE(fe->m_hSettingsTooltip, nullptr);
    for (bool shown : {true, false})
    {
        fe->SettingsTooltip->ShowTooltip = shown;
        fe->OpenSettingsPage(5);
        EXPECT_EQ(fe->m_hSettingsTooltip->m_hGameObject->get_activeSelf(), shown);
    }
    fe->m_hTooltipRamp = ConstantRamp(Z::Color(0.0f, 1.0f, 0.0f, 1.0f));
    fe->OpenSettingsPage(5);
    Ref<MenuTextLabel> label = fe->m_hEntryLabels->get_Item(12);
    EXPECT_FLOAT_EQ(label->GetColor().g, 1.0f);
    EXPECT_FLOAT_EQ(label->GetColor().r, 0.0f);
    fe->m_hTooltipRamp = ConstantRamp(Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    Enter();
    Rest(0.1f);
    EXPECT_FLOAT_EQ(label->GetColor().r, 1.0f) << "the list's step keeps the ramp on";
}

TEST_F(SettingsScreenTest, AMoveHandsTheLabelOverAtHalfItsFadeSweepsTheMarkerAboveAndLeansTheCamera)
{
    fe->SettingsTooltip->TooltipFade = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->SettingsBasics->ButtonSelectionCamOrtho = Z::AnimationCurve::Linear(0.0f, -40.0f, 1.0f, 0.0f);
    fe->SettingsBasics->ButtonIdleTranslate = Z::AnimationCurve::Linear(0.0f, 6.0f, 1.0f, 6.0f);
    fe->SettingsBasics->SelectedButtonIdleTranslate = Z::AnimationCurve::Linear(0.0f, 9.0f, 1.0f, 9.0f);
    fe->m_hSettingsSelectedRamp = ConstantRamp(Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    fe->m_hSettingsNotSelectedRamp = ConstantRamp(Z::Color(0.0f, 0.0f, 1.0f, 1.0f));
    fe->m_fBaseOrthoSize = 540.0f;
    Enter();
    Rest(0.6f);
    auto label = [&](int32_t key) { return fe->m_hEntryLabels->get_Item(key); };
    auto active = [&](int32_t key) { return label(key)->get_gameObject()->get_activeSelf(); };
    auto marker = [&](int32_t key) { return fe->m_hEntryMarkers->get_Item(key); };
    // How far a widget stands above its recorded place.
    auto Lift = [](Ref<MenuQuad> q) { return q->m_hNode->m_hTransformState->m_position.y - q->m_hNode->m_localPosition.y; };
    ASSERT_TRUE(active(12));
    EXPECT_NEAR(label(12)->GetAlpha(), 1.0f, 1e-5f) << "the fade long over";
    EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), 540.0f, 1e-3f);
    EXPECT_NEAR(Lift(fe->m_hSpriteItems->get_Item(12)), 9.0f, 1e-5f) << "the lit row";
    EXPECT_NEAR(Lift(fe->m_hSpriteItems->get_Item(13)), 6.0f, 1e-5f);
    EXPECT_NEAR(Lift(marker(13)), 6.0f, 1e-5f);
    // Down: 12 to 13 in the move's frame, the selection clock 0 after it.
    Frame(Axes(0.0f, -1.0f));
    ASSERT_EQ(fe->m_Selection, 13);
    EXPECT_TRUE(active(12)) << "the previous row's label before half the fade";
    EXPECT_FALSE(active(13));
    EXPECT_NEAR(label(12)->GetAlpha(), 0.0f, 1e-5f);
    EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), 500.0f, 1e-3f);
    EXPECT_FLOAT_EQ(marker(12)->GetColor().r, 1.0f) << "the row above the new one sweeps";
    EXPECT_FLOAT_EQ(marker(13)->GetColor().b, 1.0f) << "the new row (moved down to) stays plain";
    for (int32_t frame = 1; frame <= 30; ++frame)
    {
        Frame(Axes(0.0f, 0.0f));
        const float t = 0.01f * float(frame);
        if (frame != 25)
        {
            EXPECT_EQ(active(13), frame > 25) << frame;
            EXPECT_EQ(active(12), frame < 25) << frame;
        }
        EXPECT_NEAR(label(13)->GetAlpha(), t / 0.5f, 1e-4f) << frame;
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), 540.0f - 40.0f * (1.0f - std::min(1.0f, t / 0.2f)), 1e-2f) << frame;
        if (frame < 25)
            EXPECT_FLOAT_EQ(marker(12)->GetColor().r, 1.0f) << frame;
        else if (frame > 25)
            EXPECT_FLOAT_EQ(marker(12)->GetColor().b, 1.0f) << frame;
    }
    EXPECT_NEAR(Lift(fe->m_hSpriteItems->get_Item(13)), 9.0f, 1e-5f) << "the lit row now";
    EXPECT_NEAR(Lift(fe->m_hSpriteItems->get_Item(12)), 6.0f, 1e-5f);
}

TEST_F(SettingsScreenTest, AChoiceStepsOncePerHalfSecondAndOnlyAfterTheStickCameBackAndOneChoiceEntriesOnlyActivate)
{
    Enter();
    Rest(0.6f);
    // Held right for a second and a half: one step, the stick never rested.
    int32_t steps = 0;
    for (int32_t frame = 1; frame <= 150; ++frame)
    {
        const int32_t before = Entry(12)->GetPendingIndex();
        Frame(Axes(1.0f, 0.0f));
        steps += Entry(12)->GetPendingIndex() != before;
    }
    EXPECT_EQ(steps, 1);
    // Back under 0.1, then right again: a step, not before the half second.
    Frame(Axes(0.05f, 0.0f));
    steps = 0;
    for (int32_t frame = 1; frame <= 100; ++frame)
    {
        const int32_t before = Entry(12)->GetPendingIndex();
        Frame(Axes(frame % 2 == 0 ? 1.0f : 0.0f, 0.0f));
        steps += Entry(12)->GetPendingIndex() != before;
    }
    EXPECT_EQ(steps, 2) << "flicked every other frame for a second";
    // A two-choice entry at its end does not move but latches.
    SelectDown(13);
    Entry(13)->SelectValue(7);
    Rest(0.6f);
    Frame(Axes(1.0f, 0.0f));
    EXPECT_EQ(Entry(13)->CommittedValue(), 7);
    EXPECT_TRUE(fe->m_ChoiceLatch);
    // The grip entry (one choice) ignores the stick and activates on confirm,
    // its current index 1 from then on.
    Frame(Axes(0.0f, 0.0f));
    SelectDown(14);
    Frame(Axes(1.0f, 0.0f));
    EXPECT_EQ(Entry(14)->GetPendingIndex(), 0);
    Frame(Axes(0.0f, 0.0f));
    Frame(Confirm());
    EXPECT_EQ(Entry(14)->GetPendingIndex(), 1);
    Rest(1.0f);
    EXPECT_EQ(Entry(14)->GetPendingIndex(), 1);
}

// The grip entry fades the settings list out over its 0.06 s delay (the
// fade over the last 0.04 s of it), gives the third list's grip entry the
// grip query's answer in one frame of its own, and fades the list back in
// over the same times; the stick moves nothing and the platform's button
// may not show until it is over.
TEST_F(SettingsScreenTest, WithTouchAFingerHeldOnAnEntrysTextSelectsItAndADragStepsItsChoiceOncePerStepDistance)
{
    Enter();
    Rest(0.6f);
    ASSERT_NE(fe->m_Selection, 18);
    const float step = fe->SettingsDragStep();
    ASSERT_GT(step, 1.0f);
    // A finger on entry 18's text, at x0 and then dragged.
    Ref<MenuTextLabel> text;
    ASSERT_TRUE(fe->m_hTextItems->TryGetValue(18, &text));
    ASSERT_NE(text.Get(), nullptr);
    // The fixture's entries sit straight on their column: entry 18 is held
    // two levels down from a place of its own, its text given a size.
    Ref<Z::GameObject> outer = Make("Holder18", nullptr), inner = Make("Slot18", outer);
    outer->get_transform()->set_position(Z::Vector3(300.0f, -200.0f, 0.0f));
    text->get_transform()->SetParent(inner->get_transform(), false);
    text->m_size = Z::Vector2(200.0f, 60.0f);
    const Z::Vector3 at = outer->get_transform()->get_position();
    auto on = [at](const Z::Rect& r) { return r.m_XMin <= at.x && at.x <= r.m_XMin + r.m_Width && r.m_YMin <= at.y && at.y <= r.m_YMin + r.m_Height; };
    auto finger = [&](float x, bool held = true) {
        FE::MenuReadings in;
        in.touch = true;
        in.touchX = x;
        in.heldIn = held ? std::function<bool(const Z::Rect&)>(on) : [](const Z::Rect&) { return false; };
        in.releasedIn = [](const Z::Rect&) { return false; };
        return in;
    };
    const float x0 = 800.0f;
    Frame(finger(x0));
    ASSERT_EQ(fe->m_Selection, 18);
    EXPECT_EQ(fe->m_SettingsKeys->get_Item(fe->m_SelectedIndex), 18);
    EXPECT_TRUE(fe->m_TouchOnItem);
    EXPECT_FLOAT_EQ(fe->m_fSelectionTime, 0.0f);
    const int32_t start = Entry(18)->GetPendingIndex();
    // Under a step's distance nothing steps; past it to the left a step
    // forward, re-anchored there; the next waits for the carousel to rest.
    const struct
    {
        float x;
        int32_t frames, pending;
    } drags[] = {
        {x0 - 0.9f * step, 60, 0},
        {x0 - 1.1f * step, 1, 1},
        {x0 - 2.0f * step, 1, 1},
        {x0 - 2.0f * step, 55, 1},
        {x0 - 2.3f * step, 1, 2},
        {x0 - 2.3f * step + 1.2f * step, 60, 1},
    };
    for (const auto& d : drags)
    {
        for (int32_t f = 0; f < d.frames; ++f)
            Frame(finger(d.x));
        EXPECT_EQ(Entry(18)->GetPendingIndex(), start + d.pending) << d.x;
        EXPECT_EQ(fe->m_Selection, 18);
    }
    // The finger lifts once the carousel rests: the entry stays selected,
    // the touch look ends.
    for (int32_t f = 0; f < 55; ++f)
        Frame(finger(x0 - 1.1f * step));
    EXPECT_EQ(Entry(18)->GetPendingIndex(), start + 1);
    Frame(finger(x0, false));
    EXPECT_FALSE(fe->m_TouchOnItem);
    EXPECT_EQ(fe->m_Selection, 18);
}

TEST_F(SettingsScreenTest, AOneChoiceEntrysChoiceShowsDimUntilActivatedThenWholeAndLitWhileItsRowIs)
{
    fe->m_hSettingsSelectedRamp = ConstantRamp(Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    fe->m_hSettingsNotSelectedRamp = ConstantRamp(Z::Color(0.0f, 0.0f, 1.0f, 1.0f));
    Enter();
    Rest(0.6f);
    SelectDown(14);
    Rest(0.6f);
    // Entry 14's one choice is 8.
    ASSERT_EQ(Entry(14)->Count(), 1);
    Ref<MenuTextLabel> choice = fe->m_hChoiceTexts->get_Item(8);
    const float dim = fe->SettingsBasics->NotSelectedOptionAlpha;
    ASSERT_LT(dim, 1.0f);
    EXPECT_NEAR(choice->GetAlpha(), dim, 1e-5f) << "not activated yet";
    EXPECT_FLOAT_EQ(choice->GetColor().b, 1.0f);
    Frame(Confirm());
    ASSERT_TRUE(Entry(14)->IsBrowsing()) << "activation moves the current index and nothing commits it";
    Rest(0.6f);
    EXPECT_NEAR(choice->GetAlpha(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(choice->GetColor().r, 1.0f) << "its row is lit";
    // Another row selected: still whole, no longer lit.
    Frame(Axes(0.0f, fe->m_SelectedIndex > 0 ? 1.0f : -1.0f));
    ASSERT_NE(fe->m_Selection, 14);
    Rest(0.3f);
    EXPECT_NEAR(choice->GetAlpha(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(choice->GetColor().b, 1.0f);
}

TEST_F(SettingsScreenTest, TheCloseScalesItsRowsOnItsCurvesFadesEveryTooltipAndTintsTheBackdrops)
{
    fe->SettingsClose->SelectedScale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    fe->SettingsClose->NotSelectedScale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    fe->m_hCloseOverlayRamp = ConstantRamp(Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    // The settings page's backdrop: a quad with its own material.
    Ref<MenuGroup> panel = MenuScreens::PanelOf(fe.Get(), 5);
    ASSERT_TRUE(panel != nullptr && panel->m_hLayeredItems != nullptr);
    LayeredMenuItem::EnsureNames();
    Ref<Z::GameObject> quad = Instance("prefabs/quad");
    quad->get_transform()->SetParent(panel->m_hNode->m_hTransform, false);
    Ref<LayeredMenuItem> backdrop = quad->AddComponent<LayeredMenuItem>();
    backdrop->Init();
    panel->m_hLayeredItems->Add(backdrop);
    Enter();
    Rest(0.6f);
    ASSERT_EQ(fe->m_Selection, 12);
    const float d = fe->SettingsClose->Duration, share = fe->SettingsClose->NotSelectedFadePercent;
    ASSERT_GT(d, 0.0f);
    Frame(FE::MenuReadings(), true);
    ASSERT_TRUE(fe->m_Closing);
    // The clock restarts at 0 on its first step, then runs a tenth in.
    Frame();
    for (float t = kDt; t < 0.1f * d - 1e-4f; t += kDt)
        Frame();
    const float t = fe->m_fCloseTime, x = t / d;
    ASSERT_GT(x, 0.05f);
    // How much a widget stands scaled from its recorded size.
    auto Scale = [](Ref<MenuQuad> q) { return q->m_hNode->m_hTransformState->m_scale.x / q->m_hNode->m_localScale.x; };
    EXPECT_NEAR(Scale(fe->m_hSpriteItems->get_Item(12)), 1.0f + x, 1e-4f) << "the selected row";
    EXPECT_NEAR(Scale(fe->m_hSpriteItems->get_Item(13)), 1.0f - x, 1e-4f);
    EXPECT_NEAR(Scale(fe->m_hChoiceSprites->get_Item(6)), 1.0f - x, 1e-4f) << "entry 13's choices with it";
    const float tip = 1.0f - std::clamp((t - (d - d * share)) / (d * share), 0.0f, 1.0f);
    EXPECT_NEAR(fe->m_hEntryLabels->get_Item(13)->GetAlpha(), tip, 1e-4f);
    EXPECT_NEAR(fe->m_hEntryLabels->get_Item(12)->GetAlpha(), tip, 1e-4f);
    Ref<Z::Material> m = backdrop->GetMaterial();
    ASSERT_TRUE(m != nullptr);
    EXPECT_NEAR(m->GetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry)), 1.0f - x, 1e-4f);
    const Z::Color tint = m->GetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry));
    EXPECT_FLOAT_EQ(tint.r, 1.0f) << "the close's overlay";
    EXPECT_FLOAT_EQ(tint.g, 0.0f);
}

TEST_F(SettingsScreenTest, TheGripEntryFadesTheListOutAndBackInAndHoldsTheInputMeanwhile)
{
    Enter();
    // The third list as a grip offered once left it.
    if (!IntListUtil::ContainsValue(fe->m_ExtraSettingsKeys, 25))
        fe->SetExtraEntryShown(true, 25);
    fe->m_SelectedIndex = 0;
    SelectDown(14);
    EXPECT_TRUE(fe->IsPlatformButtonAllowed());
    const int32_t committed = Entry(12)->CommittedValue();
    auto expectAlpha = [&](float a, int32_t frame) {
        EXPECT_NEAR(TextAlpha(12), a, 1e-4f) << frame;
        EXPECT_NEAR(TextAlpha(19), a, 1e-4f) << frame;
        EXPECT_NEAR(ChoiceText(committed)->GetAlpha(), a, 1e-4f) << frame;
    };
    const int32_t index = fe->m_SelectedIndex;
    // Out: the fade clock 0.04 - 0.01 k after frame k, 0 from the fourth on.
    Frame(Confirm());
    expectAlpha(0.75f, 1);
    for (int32_t frame = 2; frame <= 6; ++frame)
    {
        Frame(Axes(0.0f, -1.0f));
        expectAlpha(std::max(0.0f, 0.04f - 0.01f * float(frame)) / 0.04f, frame);
        EXPECT_EQ(fe->m_Selection, 14) << "held";
        EXPECT_FALSE(fe->IsPlatformButtonAllowed()) << frame;
        EXPECT_FALSE(fe->WantsAccessPoint()) << frame;
    }
    EXPECT_TRUE(fe->m_GripSwapPending);
    EXPECT_TRUE(IntListUtil::ContainsValue(fe->m_ExtraSettingsKeys, 25));
    // The swap's frame: the controls offer no grip, so the entry goes.
    Frame();
    EXPECT_FALSE(fe->m_GripSwapPending);
    EXPECT_FALSE(IntListUtil::ContainsValue(fe->m_ExtraSettingsKeys, 25));
    expectAlpha(0.0f, 7);
    EXPECT_EQ(fe->m_SelectedIndex, index) << "this list's row stays selected";
    // In again: 1 - the fade clock's share, whole after four frames.
    for (int32_t frame = 1; frame <= 6; ++frame)
    {
        Frame();
        expectAlpha(1.0f - std::max(0.0f, 0.04f - 0.01f * float(frame)) / 0.04f, 7 + frame);
    }
    EXPECT_FALSE(fe->IsGripChangeRunning());
    EXPECT_TRUE(fe->IsPlatformButtonAllowed());
    EXPECT_TRUE(fe->WantsAccessPoint());
    // The override keeps the button away, not the access point's own wish.
    fe->m_AccessPointOverride = true;
    EXPECT_FALSE(fe->IsPlatformButtonAllowed());
    EXPECT_TRUE(fe->WantsAccessPoint());
    fe->m_AccessPointOverride = false;
    Rest(0.3f);
    Frame(Axes(0.0f, -1.0f));
    EXPECT_EQ(fe->m_Selection, 15) << "the stick moves again";
}

TEST_F(SettingsScreenTest, BackDuringThePageSwitchEndsItAndClosesTheListSwitchedTo)
{
    Enter();
    SelectDown(15);
    Frame(Confirm());
    // Through the settings page's close into the switch.
    for (int32_t frame = 0; frame < 100 && !fe->m_SwitchRunning; ++frame)
        Frame();
    ASSERT_TRUE(fe->m_SwitchRunning);
    Rest(0.2f);
    // The entry animation owns the choice texts' alpha: the committed
    // full-screen choice shows its row's, mid-way in.
    const int32_t full = Entry(21)->CommittedValue();
    EXPECT_FLOAT_EQ(ChoiceText(full)->GetAlpha(), TextAlpha(21));
    EXPECT_GT(TextAlpha(21), 0.0f);
    EXPECT_LT(TextAlpha(21), 1.0f);
    Frame(FE::MenuReadings(), true);
    EXPECT_TRUE(fe->m_Closing);
    Frame();
    EXPECT_FALSE(fe->m_SwitchRunning);
    EXPECT_EQ(fe->m_State, 8);
    // The display list's close without apply returns to the settings page.
    EXPECT_GT(FramesUntilState(7, 3.0f), 0);
    EXPECT_EQ(fe->m_DisplayApplies, 0);
}
TEST_F(SettingsScreenTest, WithTouchControlsAndNoPadBackIsNotReadButAPadBesideThemIs)
{
    Enter();
    Rest(0.6f);
    FE::MenuReadings touch;
    touch.touch = true;
    fe->m_PadWithTouch = false;
    Frame(touch, true);
    Rest(0.6f);
    EXPECT_FALSE(fe->m_Closing);
    EXPECT_EQ(fe->m_State, 7);
    fe->m_PadWithTouch = true;
    Frame(touch, true);
    EXPECT_TRUE(fe->m_Closing);
    EXPECT_GT(FramesUntilState(1, 1.0f, touch), 0);
}

// ---- The third settings list (entries 23 to 30): each step commits at
// once and back stores the save at its press.
class ExtraSettingsTest : public SettingsScreenTest
{
protected:
    void EnterExtra()
    {
        fe->m_Submenu = 7;
        fe->OpenExtraSettingsPage();
        fe->SetState(9);
    }
    void ExtraFrame(const FE::MenuReadings& in = FE::MenuReadings(), bool back = false)
    {
        fe->m_fStateTime += kDt;
        fe->m_fSelectionTime += kDt;
        fe->StepExtraSettingsPage(kDt, in, back);
    }
    void ExtraRest(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kDt)
            ExtraFrame();
    }
    void ExtraSelect(int32_t key)
    {
        for (int32_t guard = 0; fe->m_Selection != key && guard < 10; ++guard)
        {
            ExtraFrame(Axes(0.0f, -1.0f));
            ExtraRest(0.25f);
        }
        ASSERT_EQ(fe->m_Selection, key);
    }
    bool ChoiceShown(int32_t c) { return fe->m_hChoiceSprites->get_Item(c)->get_gameObject()->get_activeSelf(); }
};

// The third page's entry animation: every sprite and text of its screen
// on the text curve, the selected entry (and its choices) swelling in on
// the transition's scale, every other entry at the selection curve's
// start.
TEST_F(ExtraSettingsTest, TheThirdPageComesInOnTheTextCurveWithItsSelectedEntrySwellingIn)
{
    EnterExtra();
    fe->SettingsBasics->GoToSubmenuTextAlpha = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->SettingsBasics->ButtonTransitionInScale = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.5f);
    fe->SettingsBasics->ButtonSelectionScale = Z::AnimationCurve::Linear(0.0f, 0.8f, 1.0f, 1.0f);
    Ref<MenuGroup> panel = MenuScreens::PanelOf(fe.Get(), 7);
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(panel->m_hQuads->get_Count(), 0);
    ASSERT_GT(panel->m_hLabels->get_Count(), 0);
    const int32_t selected = fe->m_Selection, other = fe->m_ExtraSettingsKeys->get_Item(1);
    ASSERT_NE(selected, other);
    // The sprites at their recorded scale first: the entry animation
    // scales from it.
    auto sprites = [&](int32_t key) {
        std::vector<Ref<MenuQuad>> all{MenuScreens::SpriteOf(fe.Get(), key)};
        Ref<OptionSelector> entry = MenuScreens::SettingsEntryOf(fe.Get(), key);
        for (int32_t c = 0; entry != nullptr && c < entry->Count(); ++c)
            if (Ref<MenuQuad> cs = MenuScreens::SettingsLookup(fe->m_hChoiceSprites, entry->ValueAt(c)))
                all.push_back(cs);
        return all;
    };
    std::vector<std::pair<Ref<MenuQuad>, float>> rest;
    for (int32_t key : {selected, other})
        for (Ref<MenuQuad> q : sprites(key))
        {
            ASSERT_NE(q, nullptr) << key;
            q->SetScale(1.0f);
            rest.push_back({q, q->GetLocalScale().x});
        }
    fe->AnimateSubmenuIn(7, 0.25f);
    for (int32_t i = 0; i < panel->m_hQuads->get_Count(); ++i)
    {
        EXPECT_FLOAT_EQ(panel->m_hQuads->get_Item(i)->m_fAlphaA, 0.25f) << i;
    }
    for (int32_t i = 0; i < panel->m_hLabels->get_Count(); ++i)
    {
        EXPECT_FLOAT_EQ(panel->m_hLabels->get_Item(i)->GetAlpha(), 0.25f) << i;
    }
    const size_t selectedCount = sprites(selected).size();
    for (size_t i = 0; i < rest.size(); ++i)
    {
        EXPECT_NEAR(rest[i].first->GetLocalScale().x, rest[i].second * (i < selectedCount ? 0.75f : 0.8f), 1e-5f) << i;
    }
}

TEST_F(ExtraSettingsTest, TheGripEntryIsDroppedAndHoldingUpMovesAtMostEveryFifthOfASecond)
{
    EnterExtra();
    EXPECT_EQ(fe->m_State, 9);
    EXPECT_FALSE(IntListUtil::ContainsValue(fe->m_ExtraSettingsKeys, 25)) << "no grip is offered";
    EXPECT_FALSE(ChoiceShown(48));
    EXPECT_FALSE(ChoiceShown(49));
    // Its tooltip goes with it, and stays down while the list is used.
    ASSERT_TRUE(fe->m_hEntryLabels->ContainsKey(25));
    EXPECT_FALSE(fe->m_hEntryLabels->get_Item(25)->get_gameObject()->get_activeSelf());
    EXPECT_EQ(fe->m_ExtraSettingsKeys->get_Count(), 7);
    EXPECT_EQ(fe->m_Selection, fe->m_ExtraSettingsKeys->get_Item(0));
    ExtraRest(0.3f);
    // Up at the first row: nothing.
    ExtraFrame(Axes(0.0f, 1.0f));
    EXPECT_EQ(fe->m_SelectedIndex, 0);
    ExtraRest(0.3f);
    ExtraSelect(fe->m_ExtraSettingsKeys->get_Item(5));
    ExtraRest(0.3f);
    EXPECT_FALSE(fe->m_hEntryLabels->get_Item(25)->get_gameObject()->get_activeSelf());
    // Held up for a second, then released and pushed at once: the moves
    // never come closer than a fifth of a second.
    std::vector<int32_t> moves;
    for (int32_t frame = 1; frame <= 100; ++frame)
    {
        const int32_t before = fe->m_SelectedIndex;
        ExtraFrame(Axes(0.0f, frame == 45 ? 0.0f : 1.0f));
        if (fe->m_SelectedIndex != before)
            moves.push_back(frame);
    }
    ASSERT_GE(moves.size(), 4u);
    EXPECT_EQ(moves[0], 1);
    for (size_t i = 1; i < moves.size(); ++i)
    {
        EXPECT_GE(moves[i] - moves[i - 1], 20) << i;
        EXPECT_LE(moves[i] - moves[i - 1], 21) << i;
    }
    EXPECT_EQ(fe->m_SelectedIndex, 0);
}

TEST_F(ExtraSettingsTest, LeftCommitsTheNextChoiceAtOnceAndATwoChoiceEndLatchesWithoutMoving)
{
    EnterExtra();
    ASSERT_EQ(fe->m_Selection, 23);
    ExtraRest(0.3f);
    // Left steps forward, committed in the same frame; holding steps no
    // further.  Entry 23 has the four choices 41 to 44.
    Ref<OptionSelector> e = Entry(23);
    ASSERT_EQ(e->Count(), 4);
    const int32_t start = e->CommittedValue(), next = e->ValueAfterCommitted(), before = e->ValueBeforeCommitted();
    ExtraFrame(Axes(-1.0f, 0.0f));
    EXPECT_EQ(e->CommittedValue(), next);
    EXPECT_FALSE(e->IsBrowsing());
    for (int32_t frame = 0; frame < 50; ++frame)
        ExtraFrame(Axes(-1.0f, 0.0f));
    EXPECT_EQ(e->CommittedValue(), next);
    // Only the committed choice's picture shows.
    for (int32_t c = 41; c <= 44; ++c)
        EXPECT_EQ(ChoiceShown(c), c == next) << c;
    // Back at rest, right steps backward, twice: past the start.
    ExtraFrame(Axes(0.0f, 0.0f));
    ExtraFrame(Axes(1.0f, 0.0f));
    EXPECT_EQ(e->CommittedValue(), start);
    ExtraFrame(Axes(0.0f, 0.0f));
    ExtraFrame(Axes(1.0f, 0.0f));
    EXPECT_EQ(e->CommittedValue(), before);
    // A two-choice entry at its end stays and latches.
    ExtraFrame(Axes(0.0f, 0.0f));
    ExtraSelect(26);
    Entry(26)->SelectValue(51);
    ExtraRest(0.3f);
    ExtraFrame(Axes(-1.0f, 0.0f));
    EXPECT_EQ(Entry(26)->CommittedValue(), 51);
    EXPECT_TRUE(fe->m_ChoiceLatch);
}

TEST_F(ExtraSettingsTest, OpeningTheThirdListGivesItsTooltipsTheTooltipRampAndItsChoicesThePlainOne)
{
    fe->m_hTooltipRamp = ConstantRamp(Z::Color(0.0f, 1.0f, 0.0f, 1.0f));
    fe->m_hSettingsNotSelectedRamp = ConstantRamp(Z::Color(0.0f, 0.0f, 1.0f, 1.0f));
    EnterExtra();
    Ref<MenuTextLabel> label = fe->m_hEntryLabels->get_Item(fe->m_Selection);
    EXPECT_TRUE(label->get_gameObject()->get_activeSelf());
    EXPECT_FLOAT_EQ(label->GetColor().g, 1.0f);
    EXPECT_FLOAT_EQ(label->GetColor().b, 0.0f);
    Ref<MenuTextLabel> choice = fe->m_hChoiceTexts->get_Item(41);
    EXPECT_FLOAT_EQ(choice->GetColor().b, 1.0f);
    EXPECT_FLOAT_EQ(choice->GetColor().g, 0.0f);
}

TEST_F(ExtraSettingsTest, BothListsLeanTheCameraFromTheScreensOrthoSizeWhateverBaseTheCarouselLastTook)
{
    // The carousel's base is never taken (0) or was taken on a screen of another size.
    fe->SettingsBasics->ButtonSelectionCamOrtho = Z::AnimationCurve::Linear(0.0f, -40.0f, 1.0f, 0.0f);
    const float screen = FE::OrthoSizeForScreen();
    for (const float stale : {0.0f, screen - 240.0f})
    {
        SCOPED_TRACE(stale);
        fe->m_fBaseOrthoSize = stale;
        fe->m_hCamera->set_orthographicSize(123.0f);
        Enter();
        Rest(0.6f);
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), screen, 1e-3f) << "the settings list at rest";
        Frame(Axes(0.0f, -1.0f));
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), screen - 40.0f, 1e-3f) << "the settings list's lean";

        EnterExtra();
        ExtraRest(0.3f);
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), screen, 1e-3f) << "the third list at rest";
        ExtraFrame(Axes(0.0f, -1.0f));
        ASSERT_EQ(fe->m_fSelectionTime, 0.0f);
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), screen - 40.0f, 1e-3f) << "the third list's lean";
        ExtraFrame();
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), screen - 40.0f * (1.0f - kDt / 0.2f), 1e-3f);
    }
}

TEST_F(ExtraSettingsTest, BackStoresTheSaveAtItsPressThenTheCloseFadesTheChoicesAndLeavesToTheTitle)
{
    EnterExtra();
    ExtraRest(0.3f);
    save->SetValue(5, 42);
    {
        Ref<SaveData> before = rt::New<SaveData>(true);
        before->Load();
        EXPECT_NE(before->GetValue(5), 42) << "not on disk before back";
    }
    ExtraFrame(FE::MenuReadings(), true);
    EXPECT_TRUE(fe->m_Closing);
    EXPECT_EQ(fe->m_State, 9);
    {
        Ref<SaveData> after = rt::New<SaveData>(true);
        after->Load();
        EXPECT_EQ(after->GetValue(5), 42) << "stored at the press, before the close";
    }
    // Half-way the choice texts are half faded; the title comes back in the
    // frame the close's half second passes.
    ExtraRest(0.25f);
    const float half = ChoiceText(41)->GetAlpha();
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 0.7f);
    int32_t left = -1;
    for (int32_t frame = 1; frame <= 40 && left < 0; ++frame)
    {
        ExtraFrame();
        if (fe->m_State == 1)
            left = frame;
    }
    EXPECT_GE(left, 25);
    EXPECT_LE(left, 28);
    EXPECT_LT(ChoiceText(41)->GetAlpha(), 0.05f);
}

// ---- The settings screens' sounds on real channels: the stage's audio
// manager and tone clips, under the fixture's own object factory (only its
// channels are swapped, so the built scene keeps its scene helpers).
class SettingsSoundTest : public ExtraSettingsTest
{
protected:
    static constexpr int32_t kMusic = 901, kMove = 902, kBack = 903, kPage = 904, kChoice = 905;
    void SetUp() override
    {
        ExtraSettingsTest::SetUp();
        if (HasFatalFailure())
            return;
        Ref<ObjectFactory> factory = Services::m_hObjectFactory;
        m_Stage = std::make_unique<actortest::ActorSoundStage>();
        m_Channels = m_Stage->Channels();
        Services::m_hObjectFactory = factory;
        m_SavedChannels = factory->m_hSoundChannels;
        factory->m_hSoundChannels = m_Channels;
        m_Stage->Define(kMusic, "SettingsMusic", 2.0f);
        m_Stage->Define(kMove, "SettingsMove", 0.5f);
        m_Stage->Define(kBack, "SettingsBack", 0.5f);
        m_Stage->Define(kPage, "SettingsPage", 0.5f);
        m_Stage->Define(kChoice, "SettingsChoice", 0.5f);
        // No other entry reaches the stage's channels: channel entries
        // (0-11 but 5) none, sound entries no id.
        for (int32_t i = 0; i < fe->m_Sounds->get_Length(); ++i)
            (*fe->m_Sounds)[i] = i <= 11 && i != 5 ? -1 : 0;
        m_MusicChannel = (*fe->m_Sounds)[2] = m_Channels->AddChannelForSound(kMusic);
        (*fe->m_Sounds)[15] = kMove;
        (*fe->m_Sounds)[36] = kBack;
        (*fe->m_Sounds)[37] = kPage;
        (*fe->m_Sounds)[38] = kChoice;
    }
    void TearDown() override
    {
        if (m_Stage != nullptr)
        {
            m_Channels->StopAll();
            Services::m_hObjectFactory->m_hSoundChannels = m_SavedChannels;
            m_Stage.reset();
        }
        ExtraSettingsTest::TearDown();
    }
    bool Playing(int32_t id) { return m_Channels->IsSoundPlaying(id, nullptr); }
    // The short sounds stopped, so the next frame's are its own.
    void Hush()
    {
        for (int32_t id : {kMove, kBack, kPage, kChoice})
            m_Channels->StopSound(id, nullptr);
    }
    bool AnyShortSound() { return Playing(kMove) || Playing(kBack) || Playing(kPage) || Playing(kChoice); }
    float MusicVolume() { return m_Channels->GetChannelVolume(m_MusicChannel); }

    std::unique_ptr<actortest::ActorSoundStage> m_Stage;
    Ref<SoundChannelManager> m_Channels, m_SavedChannels;
    int32_t m_MusicChannel = -1;
};

TEST_F(SettingsSoundTest, TheMusicPlaysOnThroughThePageSwitchAndFadesOutInATenthWhenThePageIsLeft)
{
    Enter();
    Frame();
    ASSERT_TRUE(m_Channels->IsChannelPlaying(m_MusicChannel));
    EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
    // Half way through its loop: a restart would put it back at 0.
    ASSERT_TRUE(m_Channels->SetChannelTime(m_MusicChannel, 1.0f));
    SelectDown(15);
    Hush();
    Frame(Confirm());
    EXPECT_TRUE(Playing(kPage));
    // Through the close, the switch and the display page at rest: playing
    // at full volume all along, never restarted.
    bool alwaysOn = true;
    float lowest = 1.0f;
    for (int32_t frame = 0; frame < 300; ++frame)
    {
        Frame();
        alwaysOn = alwaysOn && m_Channels->IsChannelPlaying(m_MusicChannel);
        lowest = std::min(lowest, MusicVolume());
    }
    EXPECT_EQ(fe->m_State, 8);
    EXPECT_FALSE(fe->m_SwitchRunning);
    EXPECT_TRUE(alwaysOn);
    EXPECT_FLOAT_EQ(lowest, 1.0f);
    EXPECT_GE(m_Channels->GetChannelTime(m_MusicChannel), 1.0f - 1e-3f);
    // The display page's back returns to the settings page: a switch too.
    Frame(FE::MenuReadings(), true);
    ASSERT_GT(FramesUntilState(7, 3.0f), 0);
    EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
    Rest(0.6f);
    // Back on the settings page leaves for the title: the music goes down
    // over the close's first tenth of a second and stays silent.
    Frame(FE::MenuReadings(), true);
    ASSERT_TRUE(fe->m_Closing);
    std::vector<float> volumes;
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        Frame();
        volumes.push_back(MusicVolume());
    }
    // The close's clock starts at 0 in its first frame.
    for (size_t k = 0; k < volumes.size(); ++k)
        EXPECT_NEAR(volumes[k], std::max(0.0f, 1.0f - 0.1f * float(k)), 1e-4f) << k;
}

TEST_F(SettingsSoundTest, AStepThatCannotMovePlaysNoSoundWhileAMoveOrStepThatDoesPlaysItsOwn)
{
    Enter();
    Rest(0.3f);
    Hush();
    // Up at the first row: no move, no sound; down then moves with its sound.
    Frame(Axes(0.0f, 1.0f));
    EXPECT_EQ(fe->m_SelectedIndex, 0);
    EXPECT_FALSE(AnyShortSound());
    Rest(0.3f);
    Frame(Axes(0.0f, -1.0f));
    EXPECT_EQ(fe->m_SelectedIndex, 1);
    EXPECT_TRUE(Playing(kMove));
    EXPECT_FALSE(Playing(kChoice));
    // The two-choice entry at its end: right neither moves nor sounds, but
    // latches; back at rest, left steps with the choice sound.
    SelectDown(13);
    Entry(13)->SelectValue(7);
    Rest(0.6f);
    Hush();
    Frame(Axes(1.0f, 0.0f));
    EXPECT_EQ(Entry(13)->CommittedValue(), 7);
    EXPECT_TRUE(fe->m_ChoiceLatch);
    EXPECT_FALSE(AnyShortSound());
    Frame(Axes(0.0f, 0.0f));
    Frame(Axes(-1.0f, 0.0f));
    EXPECT_NE(Entry(13)->PendingValue(), 7);
    EXPECT_TRUE(Playing(kChoice));
    // The one-choice grip entry: the stick is silent, confirm activates it
    // with the move sound.
    Frame(Axes(0.0f, 0.0f));
    SelectDown(14);
    Hush();
    Frame(Axes(1.0f, 0.0f));
    EXPECT_FALSE(AnyShortSound());
    Frame(Axes(0.0f, 0.0f));
    Frame(Confirm());
    EXPECT_TRUE(Playing(kMove));
    // Down at the last row: no move, no sound.
    Frame(Axes(0.0f, 0.0f));
    SelectDown(19);
    Hush();
    const int32_t last = fe->m_SelectedIndex;
    Frame(Axes(0.0f, -1.0f));
    Rest(0.3f);
    EXPECT_EQ(fe->m_SelectedIndex, last);
    EXPECT_FALSE(AnyShortSound());
}

TEST_F(SettingsSoundTest, TheThirdListsTwoChoiceEntryAtItsEndPlaysTheChoiceSoundWithoutMoving)
{
    EnterExtra();
    ExtraRest(0.3f);
    ExtraSelect(26);
    Entry(26)->SelectValue(51);
    ExtraRest(0.3f);
    Hush();
    ExtraFrame(Axes(-1.0f, 0.0f));
    EXPECT_EQ(Entry(26)->CommittedValue(), 51);
    EXPECT_TRUE(fe->m_ChoiceLatch);
    EXPECT_TRUE(Playing(kChoice));
    EXPECT_FALSE(Playing(kMove));
    // Held, it sounds no further: the latch holds until the stick rests.
    Hush();
    for (int32_t frame = 0; frame < 30; ++frame)
        ExtraFrame(Axes(-1.0f, 0.0f));
    EXPECT_FALSE(Playing(kChoice));
}

// ---- The session's reactions and fade level, as the front end asks them.

// A session that writes down each reaction (its name or "#number", the
// position's height and the strength) and each fade level it keeps.
struct ReactionFadeSession : GameSessionState
{
    std::vector<std::string>* m_Reactions;
    std::vector<float>* m_Fades;
    void PlayReaction(Ref<System::String> name, Z::Vector2 position, float strength) override
    {
        m_Reactions->push_back(rt::ToUtf8(name.Get()) + " " + std::to_string(position.x) + " " + std::to_string(position.y) + " " + std::to_string(strength));
    }
    void PlayReactionById(int32_t number, Z::Vector2 position, float strength) override
    {
        m_Reactions->push_back("#" + std::to_string(number) + " " + std::to_string(position.x) + " " + std::to_string(position.y) + " " + std::to_string(strength));
    }
    void SetFadeLevel(float level) override
    {
        GameSessionState::SetFadeLevel(level);
        m_Fades->push_back(GetFadeLevel());
    }
    ZERUZ_CLASS(ReactionFadeSession, GameSessionState, "Game.dll", "GameTests", "ReactionFadeSession") {}
};
static_assert(ReactionFadeSession::rt_IsManagedClass);

class SessionReactionTest : public FrontEndTransitionTest
{
protected:
    void SetUp() override
    {
        FrontEndTransitionTest::SetUp();
        session = rt::New<ReactionFadeSession>();
        session->m_Reactions = &reactions;
        session->m_Fades = &fades;
        fe->m_hSession = session;
    }
    void TearDown() override
    {
        fe->m_hSession = nullptr;
        session = nullptr;
        FrontEndTransitionTest::TearDown();
    }
    static std::string At(const char* name, float lift) { return std::string(name) + " " + std::to_string(0.0f) + " " + std::to_string(lift) + " " + std::to_string(1.0f); }
    std::vector<std::string> reactions;
    std::vector<float> fades;
    Ref<ReactionFadeSession> session;
};

// A locked page pulses its two reactions in turn at the beat's lift; a
// level start plays reaction 22, or 26 when the carousel keeps a return
// page; the song unlock marks its opening and its reveal once each.
TEST_F(SessionReactionTest, TheLockedBeatTheLevelStartAndBothUnlockPhasesPlayTheirReactionsAtTheLift)
{
    save->SetValue(16, 3);
    fe->m_CurrentPage = fe->m_TargetPage = 6;
    ASSERT_TRUE(fe->IsPageLocked(6));
    ASSERT_NE(fe->m_hPages->get_Item(6)->m_hSettings.Get(), nullptr);
    fe->m_fLift = 12.5f;
    fe->m_LastBeatPair = 0;
    fe->m_BeatEffectMuted = false;
    for (int32_t pair : {1, 1, 2, 3})
        fe->StepCarouselInput(0.01f, FE::CarouselReadings(), pair);
    EXPECT_EQ(reactions, (std::vector<std::string>{At("LockedPulseA", 12.5f), At("LockedPulseB", 12.5f), At("LockedPulseA", 12.5f)}));

    // A second-set page (page 2's record once more as page 24, all open)
    // starts a run through the carousel, which keeps it as its return page.
    ASSERT_EQ(fe->GetPageCount(), 24);
    fe->m_hPages->Add(fe->m_hPages->get_Item(2));
    struct Case
    {
        int32_t page;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{2, "#22"}, {24, "#26"}})
    {
        SCOPED_TRACE(c.page);
        reactions.clear();
        fe->RunTransition(0);
        save->SetValue(16, c.page == 24 ? 30 : 3);
        fe->m_CurrentPage = fe->m_TargetPage = c.page;
        fe->m_ReturnPage = -1;
        FE::CarouselReadings confirm;
        confirm.confirm = true;
        fe->StepCarouselInput(0.01f, confirm, 0);
        EXPECT_EQ(fe->m_TransitionKind, 7);
        EXPECT_EQ(reactions, std::vector<std::string>{At(c.expected, 12.5f)});
    }
    fe->RunTransition(0);
    fe->m_ReturnPage = -1;

    reactions.clear();
    fe->m_fLift = 0.0f;
    fe->UnlockTuning.OpenTime = 1.0f;
    fe->UnlockTuning.RevealTime = 2.0f;
    fe->m_CurrentPage = fe->m_TargetPage = 3;
    fe->m_ShowUnlock = fe->m_ShowChapterUnlock = fe->m_UnlockRevealPending = true;
    fe->ShowScreen(14, true);
    for (int32_t f = 0; f < 40 && fe->m_ShowUnlock; ++f)
        fe->StepSongUnlock(0.125f);
    EXPECT_FALSE(fe->m_ShowUnlock);
    EXPECT_EQ(reactions, (std::vector<std::string>{At("UnlockOpen", 0.0f), At("UnlockReveal", 0.0f)}));
}

// The title's opening covers the screen (fade 1); a plain return to the
// menu uncovers it on a sine ease over its length, from the frame the
// session has been idle five frames; the session keeps levels in 0..1.
TEST_F(SessionReactionTest, TheTitleOpeningCoversTheScreenAndTheReturnUncoversItOnASineEase)
{
    fe->StartTitleIntro(true, false);
    ASSERT_FALSE(fades.empty());
    EXPECT_FLOAT_EQ(fades.back(), 1.0f);
    fe->m_OpeningPending = false;

    fe->ReturnToMenu.Duration = 1.0f;
    fe->m_ShowUnlock = fe->m_UnlockQueuePending = false;
    fe->m_CurrentPage = fe->m_TargetPage = 2;
    fe->RunTransition(8);
    ASSERT_EQ(fe->m_TransitionKind, 8);
    fades.clear();
    for (int32_t f = 0; f < 40 && fe->IsTransitionRunning(); ++f)
        fe->UpdateDefaultState(0.125f);
    EXPECT_FALSE(fe->IsTransitionRunning());
    // Held at 0 for the session's four first frames, the clock reads
    // 0.125 on the fifth, then a frame more each until it passes 1 s.
    std::vector<float> expected;
    for (int32_t k = 1; k <= 9; ++k)
        expected.push_back(ObjectFactory::SineEase(std::min(0.125f * k, 1.0f)));
    ASSERT_EQ(fades.size(), expected.size());
    for (size_t i = 0; i < fades.size(); ++i)
    {
        EXPECT_NEAR(fades[i], expected[i], 1e-5f) << i;
    }
    EXPECT_NEAR(fades[3], 0.5f, 1e-5f) << "halfway the screen is half uncovered";
    EXPECT_FLOAT_EQ(fades.back(), 1.0f);

    Ref<GameSessionState> plain = rt::New<GameSessionState>();
    for (const std::pair<float, float>& c : std::vector<std::pair<float, float>>{{1.7f, 1.0f}, {-0.3f, 0.0f}, {0.25f, 0.25f}})
    {
        plain->SetFadeLevel(c.first);
        EXPECT_FLOAT_EQ(plain->GetFadeLevel(), c.second) << c.first;
    }
}

// Back from a level without results (state 3), the view takes the
// background of the level it returns to: the next page's when the level
// unlocked it, in a campaign the campaign's page (the current one without
// a page of its own), else the current page's; its first colour outside a
// campaign while the second colours are off, its second otherwise.  The
// special last page keeps the view's colour.
TEST_F(FrontEndTransitionTest, AReturnWithoutResultsTakesTheBackgroundOfThePageItReturnsTo)
{
    for (int32_t p = 2; p <= 5; ++p)
    {
        Page(p)->m_hSettings->m_backgroundColor = Z::Color(0.1f * static_cast<float>(p), 0.0f, 0.0f, 1.0f);
        Page(p)->m_hSettings->m_backgroundColorB = Z::Color(0.0f, 0.1f * static_cast<float>(p), 0.0f, 1.0f);
    }
    const Z::Color untouched(0.9f, 0.9f, 0.9f, 1.0f);
    const struct
    {
        bool unlockNext, campaign, secondColours;
        int32_t returnPage, page;
        bool second;
    } cases[] = {
        {false, false, false, -1, 3, false}, {false, false, true, -1, 3, true}, {true, false, false, -1, 4, false},
        {false, true, false, 5, 5, true},    {false, true, false, -1, 3, true}, {false, true, false, 26, -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "unlock " << c.unlockNext << " campaign " << c.campaign << " second " << c.secondColours << " return "
                                        << c.returnPage);
        fe->m_State = 0;
        fe->m_CurrentPage = fe->m_TargetPage = 3;
        fe->m_UnlockNext = c.unlockNext;
        fe->m_CampaignMode = c.campaign;
        fe->m_UseSecondColours = c.secondColours;
        fe->m_ReturnPage = c.returnPage;
        fe->m_hCamera->set_backgroundColor(untouched);
        fe->SetState(3);
        const Z::Color want = c.page < 0 ? untouched : c.second ? Page(c.page)->m_hSettings->m_backgroundColorB : Page(c.page)->m_hSettings->m_backgroundColor;
        EXPECT_EQ(fe->m_hCamera->get_backgroundColor(), want);
    }
    fe->m_UnlockNext = fe->m_CampaignMode = fe->m_UseSecondColours = false;
    fe->m_ReturnPage = -1;
}

// While the platform's own screen covers the title, the title music
// stops, held; once the screen has gone it starts over from its start
// (a title music merely cut off would come back where it stood).
TEST_F(FrontEndTransitionTest, ThePlatformsScreenHoldsTheTitleMusicWhichStartsOverOnceItHasGone)
{
    const std::string root = SignedInCloud("T.fe-4", "Cy", "token-4");
    ASSERT_NE(root, "");
    PlatformServices& platform = PlatformServices::GetInstance();
    platform.Start();
    std::optional<StageChannels> stage(std::in_place);
    Ref<SoundChannelManager> channels = stage->Channels();
    stage->Stage().Define(906, "TitleMusic", 20.0f);
    fe->m_ChTitleMusic = channels->AddChannelForSound(906);
    fe->m_CurrentPage = fe->m_TargetPage = 0;
    fe->m_TitleMusicHeld = false;
    ASSERT_TRUE(channels->PlayChannel(fe->m_ChTitleMusic, false, false));
    ASSERT_TRUE(channels->SetChannelTime(fe->m_ChTitleMusic, 5.0f));
    const struct
    {
        const char* what;
        bool presenting, playing, held;
        float time;
    } frames[] = {{"playing", false, true, false, 5.0f},
                  {"covered", true, false, true, 0.0f},
                  {"still covered", true, false, true, 0.0f},
                  {"uncovered", false, true, false, 0.0f}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.what);
        social::Client::Get().SetPresenting(f.presenting);
        ASSERT_EQ(platform.IsPresentingPlatformUI(), f.presenting);
        fe->StepTitleMusic();
        EXPECT_EQ(channels->IsChannelPlaying(fe->m_ChTitleMusic), f.playing);
        EXPECT_EQ(fe->m_TitleMusicHeld, f.held);
        EXPECT_NEAR(fe->m_fTitleMusicTime, f.time, 0.05f);
    }
    social::Client::Get().SetPresenting(false);
    stage.reset();
    EndCloud(root);
}

// In state 5 the loading screen chosen on entry (screen 3 without the
// alternate loading screen) runs its widgets every frame: a backdrop layer
// scrolling 2 texture widths a second has moved half a width after a
// quarter second.
TEST_F(FrontEndTransitionTest, TheLoadingScreenKeepsItsWidgetsMovingWhileItShows)
{
    Ref<MenuGroup> panel = MenuScreens::PanelOf(fe.Get(), 3);
    ASSERT_NE(panel, nullptr);
    Ref<Z::GameObject> back = Instance("prefabs/quad");
    back->get_transform()->SetParent(panel->m_hNode->m_hGameObject->get_transform(), false);
    Ref<LayeredMenuItem> backdrop = back->AddComponent<LayeredMenuItem>();
    Ref<MenuTextureLayer> layer = rt::New<MenuTextureLayer>();
    layer->m_width = 3840;
    layer->m_height = 2160;
    layer->m_scrollSpeed = Z::Vector2(2.0f, 0.0f);
    backdrop->m_hLayers->Add(layer);
    backdrop->Init();
    panel->m_hLayeredItems->Add(backdrop);
    fe->m_State = 0;
    fe->SetState(5);
    ASSERT_EQ(fe->m_LoadingScreen, 3);
    const float before = (*backdrop->m_layerST)[0].z;
    fe->Update(0.25f);
    EXPECT_NEAR((*backdrop->m_layerST)[0].z, before + 0.5f, 1e-5f);
    fe->SetState(0);
}

// Leaving the carousel hides its current page; coming back shows it
// again, except in a campaign (hidden) and while the return to the title's
// opening (transition 9) or the opening itself has it (left as it is).
TEST_F(FrontEndTransitionTest, TheCarouselsPageHidesAsItIsLeftAndShowsOnTheReturnOutsideACampaign)
{
    fe->m_CurrentPage = fe->m_TargetPage = 3;
    Ref<Z::GameObject> node = Page(3)->m_hNode->m_hGameObject;
    node->SetActive(true);
    fe->m_State = 1;
    fe->SetState(7);
    EXPECT_FALSE(node->get_activeSelf()) << "left for the settings";
    const struct
    {
        const char* what;
        bool campaign, opening;
        int32_t kind;
        bool before, after;
    } cases[] = {{"back", false, false, 0, false, true},
                 {"in a campaign", true, false, 0, true, false},
                 {"returning to the opening", false, false, 9, false, false},
                 {"with the opening pending", false, true, 0, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fe->m_State = 0;
        fe->m_CampaignMode = c.campaign;
        fe->m_OpeningPending = c.opening;
        fe->m_PrologMusic = false;
        fe->m_TransitionKind = c.kind;
        node->SetActive(c.before);
        fe->SetState(1);
        EXPECT_EQ(node->get_activeSelf(), c.after);
    }
    fe->m_CampaignMode = fe->m_OpeningPending = false;
    fe->m_TransitionKind = 0;
}

}  // namespace

ZERUZ_REGISTER(BusySession)
ZERUZ_REGISTER(LoadingSession)
ZERUZ_REGISTER(PauseSession)
ZERUZ_REGISTER(ResultsSession)
ZERUZ_REGISTER(SettingsSession)
ZERUZ_REGISTER(AppEventSession)
ZERUZ_REGISTER(ReactionFadeSession)

// The tuning groups are serialized records under their headings, in the
// order the scene's author sees them, each starting at a new controller's
// values.
TEST(FrontEndTexts, TheTuningGroupsAreSerializedRecordsUnderTheirHeadingsInOrder)
{
    const std::pair<const char*, const char*> rows[] = {{"LevelSelectTransition", "Level Select Transition"},
                                                        {"PauseBasics", "Pause Basics"},
                                                        {"PauseCloseOnSelect", "Pause Close On Select"},
                                                        {"SkipShared", "Skip (Shared)"},
                                                        {"SkipIntro", "Skip Intro"},
                                                        {"SkipOutro", "Skip Outro"},
                                                        {"ChapterUnlock", "Chapter Unlock"},
                                                        {"TunnelUnlock", "Tunnel Unlock"},
                                                        {"LevelUnlock", "Level Unlock"},
                                                        {"TitleScreenStart", "Title Screen Start"},
                                                        {"TitleScreenToProlog", "Title Screen To Prolog"},
                                                        {"TitleScreenToSubmenu", "Title Screen To Submenu"},
                                                        {"ReturnToTitleScreen", "Return To Title Screen"},
                                                        {"TitleScreenFromSubmenu", "Title Screen From Submenu"},
                                                        {"LevelStart", "Level Start"},
                                                        {"ReturnToMenu", "Return To Menu"},
                                                        {"ReturnWithUnlock", "Return With Unlock"},
                                                        {"SettingsBasics", "Settings Basics"},
                                                        {"SettingsTooltip", "Settings Tooltip"},
                                                        {"SettingsClose", "Settings Close"},
                                                        {"TitlescreenMenu", "Titlescreen Menu"}};
    uint32_t last = 0;
    for (const auto& [field, header] : rows)
    {
        rt::RuntimeField* f = RuntimeClassGetFieldFromName(rt::ClassOf<Game::FrontEndController>(), field);
        ASSERT_NE(f, nullptr) << field;
        const char* text = ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<ZeruzEngine::HeaderAttribute>());
        EXPECT_STREQ(text != nullptr ? text : "(none)", header) << field;
        EXPECT_EQ(f->flags & rt::kFieldNotSerialized, 0u) << field;
        ASSERT_NE(f->type->klass, nullptr) << field;
        EXPECT_NE(f->type->klass->flags & rt::kClassSerializable, 0u) << field;
        EXPECT_GT(f->offset, last) << field;
        last = f->offset;
    }
    Ref<Game::SettingsBasicsTuning> basics = rt::New<Game::SettingsBasicsTuning>();
    EXPECT_FLOAT_EQ(basics->ButtonOptionHorizontalOffset, 60.0f);
    EXPECT_FLOAT_EQ(basics->ChangeGripFadeTime, 0.04f);
    Ref<Game::SettingsTooltipTuning> tooltip = rt::New<Game::SettingsTooltipTuning>();
    EXPECT_FALSE(tooltip->ShowTooltip);
    EXPECT_FLOAT_EQ(tooltip->TooltipFadeTime, 0.5f);
    ASSERT_NE(tooltip->TooltipFade, nullptr);
    EXPECT_EQ(tooltip->TooltipFade->get_length(), 0);
    Ref<Game::TunnelUnlockTuning> tunnel = rt::New<Game::TunnelUnlockTuning>();
    EXPECT_FLOAT_EQ(tunnel->TextFadeInDelayOf(3), 3.0f);
    EXPECT_FLOAT_EQ(tunnel->TextFadeOutDelayOf(4), 4.0f);
    EXPECT_FLOAT_EQ(rt::New<Game::SkipOutroTuning>()->GameTransitionDelayContinue, 1.6f);
    EXPECT_FLOAT_EQ(rt::New<Game::ChapterUnlockTuning>()->TextColor.a, 1.0f);
}

// Back from a level that opens the next page, the reveal starts from a
// plain whole unlock emblem at its own size and place; in a campaign the
// next level's page waits hidden at its rest place instead.
TEST_F(FrontEndTransitionTest, TheNextPagesRevealStartsFromAPlainEmblemAndTheCampaignsNextPageWaitsAtRest)
{
    Ref<SceneNode> group = fe->m_hPanels->get_Item(14)->m_hNode;
    Ref<List<Ref<MenuTile>>> tiles;
    Ref<MenuTile> tile = fe->m_hUnlockTile = AddTile(group->m_hGameObject, tiles);
    Ref<Z::Material> m = tile->GetMaterial();
    ASSERT_NE(m.Get(), nullptr);
    const Z::Vector3 tileScale = tile->GetNode()->m_hTransform->get_localScale();
    const Z::Vector3 tilePlace = tile->GetNode()->m_hTransform->get_localPosition();
    auto f = [&](int32_t entry) { return m->GetFloat(ShaderPropertyIds::Get(entry)); };
    const struct
    {
        bool campaign;
        int32_t old;
    } cases[] = {{false, 3}, {false, 4}, {true, 3}, {true, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.campaign ? "campaign" : "carousel") << " from state " << c.old);
        tile->SetGlow(0.25f);
        tile->SetValue(0.75f);
        tile->SetSwitch(true);
        tile->SetTint(0.5f, 0.5f, 0.5f, 0.5f);
        tile->SetScale(3.0f);
        tile->SetOffset(40.0f, -20.0f);
        Ref<SceneNode> next = Page(4)->m_hNode;
        next->m_hGameObject->SetActive(true);
        next->m_localPosition.x = 2040.0f;
        next->m_hTransform->set_localPosition(next->m_localPosition);
        fe->m_State = c.old;
        fe->m_CurrentPage = fe->m_TargetPage = 3;
        fe->m_CampaignMode = c.campaign;
        fe->m_ReturnPage = c.campaign ? 5 : -1;
        fe->m_UnlockNext = true;
        fe->SetState(1);
        if (!c.campaign)
        {
            EXPECT_EQ(f(MenuRevealShader::kGlowEntry), 1.0f);
            EXPECT_EQ(f(MenuRevealShader::kValueEntry), 0.0f);
            EXPECT_EQ(f(MenuRevealShader::kSwitchEntry), 0.0f);
            EXPECT_EQ(m->GetColor(ShaderPropertyIds::Get(MenuRevealShader::kTintEntry)), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_EQ(tile->GetNode()->m_hTransform->get_localScale(), tileScale);
            EXPECT_EQ(tile->GetNode()->m_hTransform->get_localPosition(), tilePlace);
            EXPECT_TRUE(fe->IsScreenShown(14));
        }
        else
        {
            EXPECT_EQ(fe->m_CurrentPage, 4);
            EXPECT_FALSE(next->m_hGameObject->get_activeSelf());
            EXPECT_EQ(next->m_localPosition.x, 0.0f);
            EXPECT_EQ(next->m_hTransform->get_localPosition().x, 0.0f);
        }
        fe->m_TransitionKind = 0;
        fe->m_ShowUnlock = fe->m_ShowChapterUnlock = fe->m_UnlockRevealPending = false;
        fe->ShowScreen(14, false);
    }
    fe->m_CampaignMode = false;
    fe->m_ReturnPage = -1;
}

// Back from a level that opens the next page the unlock group waits at
// its rest x of 3840, where the next page comes in from; the move rides it
// in with the page being left (x = 3840 + that page's x), its backdrops
// whole, its sprites and texts away, the page left showing its emblems
// plain and lit; the move ends with the group on screen at 0.
TEST_F(FrontEndTransitionTest, TheUnlockGroupWaitsBesideTheScreenAndRidesInWithThePageItReveals)
{
    Ref<MenuGroup> group = fe->m_hPanels->get_Item(14);
    ASSERT_TRUE(group != nullptr && group->m_hNode != nullptr);
    AddOverlayItems(group);
    Ref<List<Ref<MenuTile>>> unlockTiles;
    fe->m_hUnlockTile = AddTile(group->m_hNode->m_hGameObject, unlockTiles);
    Ref<MenuTile> pageTile = AddTile(Page(3)->m_hNode->m_hGameObject, Page(3)->m_hTiles);
    const auto f = [](MenuTile* tile, int32_t entry) { return tile->GetMaterial()->GetFloat(ShaderPropertyIds::Get(entry)); };
    group->m_hNode->m_localPosition.x = 12.0f;
    group->m_hNode->m_hTransform->set_localPosition(group->m_hNode->m_localPosition);
    fe->LevelSelectTransition->TransitionCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    fe->UnlockTuning.MoveTime = 0.5f;
    fe->m_State = 3;
    fe->m_CurrentPage = fe->m_TargetPage = 3;
    fe->m_CampaignMode = false;
    fe->m_ReturnPage = -1;
    fe->m_UnlockNext = true;
    Page(3)->m_hNode->m_hGameObject->SetActive(true);
    fe->SetState(1);
    EXPECT_EQ(group->m_hNode->m_localPosition.x, 3840.0f);
    EXPECT_EQ(group->m_hNode->m_hTransform->get_localPosition().x, 3840.0f);
    EXPECT_TRUE(fe->IsScreenShown(14));
    ASSERT_EQ(fe->m_TargetPage, 4);
    // The return has run; the move to the revealed page begins.
    fe->m_TransitionKind = 0;
    group->m_hQuads->get_Item(0)->SetAlphaA(1.0f);
    group->m_hLabels->get_Item(0)->SetAlpha(1.0f);
    pageTile->SetValue(0.5f);
    pageTile->SetSwitch(false);
    fe->BeginPageMove();
    fe->UpdateDefaultState(0.1f);
    ASSERT_TRUE(fe->m_IsMoving);
    ASSERT_NEAR(fe->m_fMoveProgress, 0.2f, 1e-5f);
    EXPECT_NEAR(group->m_hNode->m_hTransform->get_localPosition().x, 3840.0f - 0.2f * 3840.0f, 1e-2f);
    EXPECT_EQ(group->m_hQuads->get_Item(0)->m_fAlphaA, 0.0f);
    EXPECT_EQ(group->m_hLabels->get_Item(0)->GetAlpha(), 0.0f);
    EXPECT_EQ(f(pageTile.Get(), MenuRevealShader::kValueEntry), 0.0f);
    EXPECT_EQ(f(pageTile.Get(), MenuRevealShader::kSwitchEntry), 1.0f);
    fe->UpdateDefaultState(0.45f);
    EXPECT_FALSE(fe->m_IsMoving);
    EXPECT_EQ(fe->m_CurrentPage, 4);
    EXPECT_NEAR(group->m_hNode->m_hTransform->get_localPosition().x, 0.0f, 1e-3f);
    fe->m_ShowUnlock = fe->m_ShowChapterUnlock = fe->m_UnlockRevealPending = false;
    fe->ShowScreen(14, false);
    Page(4)->m_hNode->m_hGameObject->SetActive(false);
}
