// The 2D level mode's records, kind tables and element base: the tables
// over prefabs the data builder writes into a data folder, reached through
// the resources; the element base placed, timed and tested over a session
// whose runner holds the tempo and the level time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "game/camera/RenderFxSettings.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/level2d/Level2DAvatar.h"
#include "game/level2d/Level2DBackground.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DBulletRing.h"
#include "game/level2d/Level2DCannon.h"
#include "game/level2d/Level2DPickup.h"
#include "game/level2d/Level2DController.h"
#include "game/level2d/Level2DHeartBoss.h"
#include "game/level2d/Level2DElement.h"
#include "game/level2d/Level2DStandardElement.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/ScreenMetrics.h"
#include "game/level2d/SphereMaskFeeder.h"
#include "game/services/Effect2D.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/input/HintTracker.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "game/character/InspectorAttributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace level2dtest
{
using namespace Game;
namespace Z = ZeruzEngine;
using gametest::Thrown;

// Kind 0's prefab with its configuration, a text asset where kind 1's
// prefab belongs, and the hit-box marker.
const char kDescription[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
object 13 ResourceManager
resource level2d/elements/kind00 1:1
resource level2d/elements/kind01 1:5
resource level2d/hitboxmarker 1:6
resource level2d/elements/kind09 1:8
resource level2d/sheets/alpha 1:30
resource level2d/sheets/colour 1:31
resource level2d/sheets/ramp 1:32
resource level2d/settings 1:40
object 90 MonoScript
name Level2DElementConfig
class Level2DElementConfig
namespace Game
assembly Game.dll
object 91 MonoScript
name RenderFxSettings
class RenderFxSettings
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 1 GameObject
name Figure
active 1
component 2
component 3
object 2 Transform
object 3 MonoBehaviour
script 1:90
enabled 1
field m_iSheetColumns 4
field m_iSheetRows 2
object 40 GameObject
name LevelSettings
active 1
component 41
component 42
object 41 Transform
object 42 MonoBehaviour
script 1:91
enabled 1
field m_level2DRecord.m_fParallaxScale 0.5
field m_level2DRecord.m_fOffsetX 12
field m_level2DRecord.m_fAngle -30
object 5 TextAsset
name NotAPrefab
text not a prefab
object 6 GameObject
name Marker
active 1
component 7
component 12
component 13
object 7 Transform
object 12 MeshFilter
mesh 20
object 13 MeshRenderer
material 21
object 8 GameObject
name Bullet
active 1
component 9
component 10
component 11
object 9 Transform
object 10 MeshFilter
mesh 20
object 11 MeshRenderer
material 21
object 20 Mesh
name UnitQuad
readable 1
vertices -0.5 -0.5 0 0.5 -0.5 0 -0.5 0.5 0 0.5 0.5 0
uv 0 2 0 0 1 0 0 1 1 1
submesh 0 triangles 0 2 1 1 2 3
object 21 Material
name Sprite
texture _MainTex 31
object 30 Texture2D
name AlphaSheet
size 8 4
format 1
pattern soft
object 31 Texture2D
name ColourSheet
size 8 4
format 4
pattern sheet 4 2
object 32 Texture2D
name HalfRedRamp
size 4 1
format 4
mips 0
readable 1
pattern solid 255 0 0 128
)";

// Keys without slopes.
Ref<Z::AnimationCurve> Line(std::initializer_list<std::pair<float, float>> keys)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (const auto& k : keys)
        c->AddKey(Z::Keyframe(k.first, k.second, 0.0f, 0.0f));
    return c;
}

class Level2DTables : public scenefixture::SceneUtilFixture
{
protected:
    const char* Description() const override { return kDescription; }
    // The script assets load with the managers, before any prefab that
    // names them.
    void SetUp() override
    {
        scenefixture::SceneUtilFixture::SetUp();
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 90)), nullptr);
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 91)), nullptr);
    }
};

TEST_F(Level2DTables, GetPrefabLoadsOnlyMissingSlotsAndOnlyGameObjects)
{
    Ref<Level2DPrefabTable> table = rt::New<Level2DPrefabTable>();
    // Kinds without a slot give null and leave every slot empty.
    for (int32_t kind : {5, 18, 19, 24, -1})
    {
        EXPECT_EQ(table->GetPrefab(kind).Get(), nullptr) << kind;
    }
    for (int32_t i = 0; i < Level2DKinds::kSlots; ++i)
    {
        EXPECT_EQ(table->GetSlot(i).Get(), nullptr) << i;
    }

    // An empty slot loads its resource and keeps it.
    Ref<Z::GameObject> figure = table->GetPrefab(0);
    ASSERT_NE(figure.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(figure->get_name().Get()), "Figure");
    EXPECT_EQ(table->GetSlot(Level2DKinds::SlotOf(0)).Get(), figure.Get());
    // A resource of another class leaves its slot null.
    EXPECT_EQ(table->GetPrefab(1).Get(), nullptr);
    EXPECT_EQ(table->GetSlot(Level2DKinds::SlotOf(1)).Get(), nullptr);
    // A kind whose resource is absent stays null.
    EXPECT_EQ(table->GetPrefab(2).Get(), nullptr);

    // A filled slot is returned as it is; once its object is destroyed the
    // resource comes back.
    Ref<Z::GameObject> own = rt::New<Z::GameObject>(rt::NewString("Own"));
    table->SetSlot(Level2DKinds::SlotOf(0), own);
    EXPECT_EQ(table->GetPrefab(0).Get(), own.Get());
    Z::Object::DestroyImmediate(own.Get());
    EXPECT_EQ(table->GetPrefab(0).Get(), figure.Get());
}

// A level authors its 2D settings (the parallax scale, its offsets and
// angle) in its settings component, which keeps them as written.
TEST_F(Level2DTables, TheLevelSettingsKeepTheTwoDValuesTheLevelWrote)
{
    Ref<Z::GameObject> holder = Z::Resources::Load<Z::GameObject>(rt::NewString("level2d/settings"));
    ASSERT_NE(holder.Get(), nullptr);
    Ref<RenderFxSettings> settings = holder->GetComponent<RenderFxSettings>();
    ASSERT_NE(settings.Get(), nullptr);
    EXPECT_EQ(settings->m_level2DRecord.m_fParallaxScale, 0.5f);
    EXPECT_EQ(settings->m_level2DRecord.m_fOffsetX, 12.0f);
    EXPECT_EQ(settings->m_level2DRecord.m_fAngle, -30.0f);
    EXPECT_EQ(settings->m_level2DRecord.m_fOffsetY, 0.0f);
}

TEST_F(Level2DTables, LoadAllReplacesEverySlotWhileTheBulletLoadKeepsFilledOnes)
{
    Ref<Z::GameObject> own = rt::New<Z::GameObject>(rt::NewString("Own"));
    Ref<Level2DPrefabTable> table = rt::New<Level2DPrefabTable>();
    table->SetSlot(Level2DKinds::SlotOf(9), own);
    table->LoadBulletPrefabs();
    ASSERT_NE(table->m_hHitBoxMarker.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(table->m_hHitBoxMarker->get_name().Get()), "Marker");
    EXPECT_EQ(table->GetSlot(Level2DKinds::SlotOf(9)).Get(), own.Get());
    // Only the bullet kinds are looked at.
    EXPECT_EQ(table->GetSlot(Level2DKinds::SlotOf(0)).Get(), nullptr);

    table->SetSlot(Level2DKinds::SlotOf(2), own);
    table->LoadAll();
    ASSERT_NE(table->GetSlot(Level2DKinds::SlotOf(9)).Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(table->GetSlot(Level2DKinds::SlotOf(9))->get_name().Get()), "Bullet");
    EXPECT_EQ(table->GetSlot(Level2DKinds::SlotOf(2)).Get(), nullptr);
    EXPECT_NE(table->GetSlot(Level2DKinds::SlotOf(0)).Get(), nullptr);

    // The configuration table takes the loaded prefab's component.
    Ref<Level2DConfigTable> configs = rt::New<Level2DConfigTable>();
    configs->FillFrom(table);
    Ref<Level2DElementConfig> config = configs->GetSlot(Level2DKinds::SlotOf(0));
    ASSERT_NE(config.Get(), nullptr);
    EXPECT_EQ(config->m_iSheetColumns, 4);
    EXPECT_EQ(config->m_iSheetRows, 2);
    // The marker prefab carries none.
    EXPECT_EQ(configs->GetSlot(Level2DKinds::SlotOf(9)).Get(), nullptr);
}

// The scene fixture's own content: its textured quad prefab.
using SphereMask = scenefixture::SceneUtilFixture;

TEST_F(SphereMask, TheOwnTransformsLargestScaleSetsTheRadiusAndDestroyedRenderersAreSkipped)
{
    Ref<Z::GameObject> quad = Instance("prefabs/quad");
    Ref<Z::GameObject> gone = Instance("prefabs/quad");
    Ref<Z::Renderer> shown = quad->GetComponent<Z::Renderer>();
    Ref<Z::GameObject> holder = rt::New<Z::GameObject>(rt::NewString("Mask"));
    holder->get_transform()->set_localPosition(Z::Vector3(3.0f, 4.0f, 5.0f));
    holder->get_transform()->set_localScale(Z::Vector3(2.0f, -3.0f, 1.0f));
    Ref<SphereMaskFeeder> feeder = holder->AddComponent<SphereMaskFeeder>();
    EXPECT_EQ(feeder->radiusFactor, 0.5f);
    // Waking caches the component's own transform.
    EXPECT_EQ(feeder->m_hOwnTransform.Get(), holder->get_transform().Get());
    feeder->renderers->Add(gone->GetComponent<Z::Renderer>());
    feeder->renderers->Add(shown);
    Z::Object::DestroyImmediate(gone.Get());
    std::string message;
    ASSERT_EQ(Thrown([&] { feeder->Refresh(); }, &message), "") << message;

    Ref<Z::MaterialPropertyBlock> read = rt::New<Z::MaterialPropertyBlock>();
    shown->GetPropertyBlock(read);
    EXPECT_EQ(read->GetFloat(Z::Shader::PropertyToID(rt::NewString(SphereMaskFeeder::kRadiusProperty))), 1.5f);
    const Z::Color centre = read->GetColor(rt::NewString(SphereMaskFeeder::kCentreProperty));
    EXPECT_EQ(centre, Z::Color(3.0f, 4.0f, 5.0f, 0.0f));

    // A target takes over from the own transform.
    Ref<Z::GameObject> other = rt::New<Z::GameObject>(rt::NewString("Target"));
    other->get_transform()->set_localPosition(Z::Vector3(-1.0f, 0.0f, 2.0f));
    other->get_transform()->set_localScale(Z::Vector3(1.0f, 1.0f, -8.0f));
    feeder->target = other->get_transform();
    feeder->Refresh();
    shown->GetPropertyBlock(read);
    EXPECT_EQ(read->GetFloat(Z::Shader::PropertyToID(rt::NewString(SphereMaskFeeder::kRadiusProperty))), 4.0f);
    EXPECT_EQ(read->GetColor(rt::NewString(SphereMaskFeeder::kCentreProperty)), Z::Color(-1.0f, 0.0f, 2.0f, 0.0f));
}

// A backdrop on the fixture's textured quad, its six layers of the given
// sizes, under a UI scale of 1.5.
class Backdrop : public scenefixture::SceneUtilFixture
{
protected:
    void SetUp() override
    {
        scenefixture::SceneUtilFixture::SetUp();
        const bool playing = IsWorldPlaying();
        SetIsWorldPlaying(false);
        Services::GetObjectFactory();
        SetIsWorldPlaying(playing);
        m_PreviousUiScale = Services::GetScreenMetrics()->m_fUiScale;
        Services::GetScreenMetrics()->m_fUiScale = 1.5f;
        m_Quad = Instance("prefabs/quad");
        m_Quad->get_transform()->set_localPosition(Z::Vector3(10.0f, 20.0f, 30.0f));
        m_Original = m_Quad->GetComponent<Z::Renderer>()->get_sharedMaterial();
        m_Back = m_Quad->AddComponent<Level2DBackground>();
        const int32_t sizes[Level2DBackground::kLayers][2] = {{3840, 2160}, {1920, 1080}, {3840, 2160}, {512, 512}, {1920, 1080}, {1920, 1080}};
        for (const auto& size : sizes)
        {
            Ref<Level2DBackgroundLayer> layer = rt::New<Level2DBackgroundLayer>();
            layer->width = size[0];
            layer->height = size[1];
            m_Back->layers->Add(layer);
        }
    }
    void TearDown() override
    {
        Services::GetScreenMetrics()->m_fUiScale = m_PreviousUiScale;
        m_Quad = nullptr;
        m_Original = nullptr;
        m_Back = nullptr;
        scenefixture::SceneUtilFixture::TearDown();
    }
    Z::Color Property(const char* name) { return m_Quad->GetComponent<Z::Renderer>()->get_sharedMaterial()->GetColor(Str(name)); }

    float m_PreviousUiScale = 1.0f;
    Ref<Z::GameObject> m_Quad;
    Ref<Z::Material> m_Original;
    Ref<Level2DBackground> m_Back;
};

TEST_F(Backdrop, InitScalesTheQuadCopiesItsMaterialAndTilesEachLayerToTheScreen)
{
    m_Back->Init();
    EXPECT_EQ(m_Quad->get_transform()->get_localScale(), Z::Vector3(3840.0f, 2160.0f, 1.0f));
    ASSERT_NE(m_Back->GetNode().Get(), nullptr);
    EXPECT_EQ(m_Back->GetNode()->m_localScale, Z::Vector3(3840.0f, 2160.0f, 1.0f));
    Ref<Z::Material> own = m_Quad->GetComponent<Z::Renderer>()->get_sharedMaterial();
    ASSERT_NE(own.Get(), nullptr);
    EXPECT_NE(own.Get(), m_Original.Get());
    // Only slots 2 and 5 (0-based) are centred.
    const Z::Vector4 want[Level2DBackground::kLayers] = {
        {1.0f, 1.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f},
        {7.5f, 4.21875f, 0.0f, 0.0f}, {2.0f, 2.0f, 0.0f, 0.0f}, {2.0f, 2.0f, -0.5f, -0.5f},
    };
    for (int32_t i = 0; i < Level2DBackground::kLayers; ++i)
    {
        const Z::Vector4 v = (*m_Back->m_aLayerVectors)[i];
        EXPECT_EQ(v.x, want[i].x) << i;
        EXPECT_EQ(v.y, want[i].y) << i;
        EXPECT_EQ(v.z, want[i].z) << i;
        EXPECT_EQ(v.w, want[i].w) << i;
    }
}

TEST_F(Backdrop, StepPulsesTheColoursScrollsTheLayersAndScalesByTheBeat)
{
    m_Back->colourA1 = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
    m_Back->colourA2 = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
    m_Back->colourB1 = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_Back->colourB2 = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_Back->layers->get_Item(5)->scrollSpeed = Z::Vector2(0.25f, -0.5f);
    m_Back->scaleCurve = Line({{0.0f, 1.0f}, {1.0f, 1.2f}});
    m_Back->Init();

    // Intensity 0: nothing turns or scrolls; the scale is the authored one
    // under the UI scale.
    m_Back->Step(0.5f, 0.0f, 1.0f);
    EXPECT_EQ(m_Back->m_fPhaseA, 0.0f);
    EXPECT_EQ(m_Back->m_fPhaseB, 0.0f);
    EXPECT_EQ((*m_Back->m_aLayerVectors)[5].z, -0.5f);
    EXPECT_EQ(m_Quad->get_transform()->get_localScale(), Z::Vector3(3840.0f * 1.5f, 2160.0f * 1.5f, 1.0f));
    const Z::Color half = Property(Level2DBackground::kColourAProperty);
    EXPECT_NEAR(half.r, 0.5f, 1e-6f);
    EXPECT_NEAR(half.b, 0.5f, 1e-6f);

    // One second at intensity 1 in 60 steps: 4 and 8 radians, that is
    // 0.64 and 1.27 pulse cycles.
    for (int32_t i = 0; i < 60; ++i)
        m_Back->Step(1.0f / 60.0f, 1.0f, 0.5f);
    EXPECT_NEAR(m_Back->m_fPhaseA / (2.0f * 3.14159265f), 0.6366f, 1e-3f);
    EXPECT_NEAR(m_Back->m_fPhaseB / (2.0f * 3.14159265f), 1.2732f, 1e-3f);
    const float a = (std::sin(m_Back->m_fPhaseA) + 1.0f) * 0.5f;
    const float b = (std::sin(m_Back->m_fPhaseB) + 1.0f) * 0.5f;
    const Z::Color ca = Property(Level2DBackground::kColourAProperty);
    const Z::Color cb = Property(Level2DBackground::kColourBProperty);
    EXPECT_NEAR(ca.r, 1.0f - a, 1e-5f);
    EXPECT_NEAR(ca.b, a, 1e-5f);
    EXPECT_NEAR(cb.g, b, 1e-5f);
    const Z::Vector4 v = (*m_Back->m_aLayerVectors)[5];
    EXPECT_NEAR(v.z, -0.5f + 0.25f, 1e-5f);
    EXPECT_NEAR(v.w, -0.5f - 0.5f, 1e-5f);
    EXPECT_EQ(Property(Level2DBackground::kLayerProperties[5]), Z::Color(v.x, v.y, v.z, v.w));
    // The beat pulse 0.5 reads 1.1 from the scale curve.
    EXPECT_NEAR(m_Quad->get_transform()->get_localScale().x, 3840.0f * 1.1f * 1.5f, 0.05f);
}

TEST_F(Backdrop, OffsetDepthTintAndFadeLandOnTheNodeAndTheMaterial)
{
    m_Back->Init();
    m_Back->SetOffset(5.0f, -7.0f);
    m_Back->SetDepth(2.0f);
    EXPECT_EQ(m_Quad->get_transform()->get_localPosition(), Z::Vector3(15.0f, 13.0f, 32.0f));
    m_Back->SetOffset(1.0f, 1.0f);
    EXPECT_EQ(m_Quad->get_transform()->get_localPosition(), Z::Vector3(11.0f, 21.0f, 32.0f));
    m_Back->SetTint(Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    m_Back->SetFade(0.3f);
    EXPECT_EQ(Property(Level2DBackground::kTintProperty), Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(m_Quad->GetComponent<Z::Renderer>()->get_sharedMaterial()->GetFloat(Str(Level2DBackground::kFadeProperty)), 0.3f);
    // The original material is left alone.
    EXPECT_NE(m_Original->GetColor(Str(Level2DBackground::kTintProperty)), Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(Level2DRecords, NewRecordsCarryTheirDefaultsAndTheKindMapIsOneToOne)
{
    Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
    EXPECT_EQ(r->m_iKind, 0);
    EXPECT_EQ(r->m_fLeaveTime, -1.0f);
    EXPECT_EQ(r->m_fHitTime, 0.0f);
    EXPECT_EQ(r->m_fPathFrequency, 1.0f);
    EXPECT_EQ(r->m_fSpeedFactor, 1.0f);
    EXPECT_EQ(r->m_fKindParamA, 1.0f);
    EXPECT_EQ(r->m_iKindParamB, 8);
    EXPECT_EQ(r->m_fKindParamC, 0.5f);
    EXPECT_EQ(r->m_fKindParamD, 500.0f);
    EXPECT_EQ(r->m_hPathCurveX.Get(), nullptr);
    EXPECT_EQ(r->m_hPrefab.Get(), nullptr);
    Ref<Level2DShotCue> cue = rt::New<Level2DShotCue>();
    EXPECT_EQ(cue->m_fTime, 0.0f);
    EXPECT_EQ(cue->m_fAngle, 0.0f);

    // Every kind but 5, 18 and 19 has its own slot.
    bool used[Level2DKinds::kSlots] = {};
    for (int32_t kind = -2; kind < 26; ++kind)
    {
        const int32_t slot = Level2DKinds::SlotOf(kind);
        const bool none = kind < 0 || kind > 23 || kind == 5 || kind == 18 || kind == 19;
        EXPECT_EQ(slot < 0, none) << kind;
        if (slot >= 0)
        {
            EXPECT_FALSE(used[slot]) << kind;
            used[slot] = true;
        }
    }
}

// --- the element base -----------------------------------------------------

struct TestSession : GameFlowController
{
    bool OwnsMusic() override { return true; }
    // The flow the 2D fade reads, and the presentation switch it is told.
    bool IsFlowHeld() override { return m_bHeld; }
    int32_t GetFlowState() override { return m_iState; }
    float GetFlowValue() override { return m_fValue; }
    void SetScreenPresentation(bool on) override { m_bPresenting = on; }
    bool m_bHeld;
    int32_t m_iState;
    float m_fValue;
    bool m_bPresenting;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    // The score events the elements report: kind and value of each.
    void RaiseScoreEventAt(int32_t kind, int32_t value, float, float, float) override { m_ScoreEvents.emplace_back(kind, value); }
    void OnLevelEvent(int32_t kind, int32_t value) override { m_ScoreEvents.emplace_back(kind, value); }
    std::vector<std::pair<int32_t, int32_t>> m_ScoreEvents;
    // The 2D effects the elements start, then started by the flow as well:
    // the table's number (-1 for a definition of its own), the point, the
    // transform it rides and for how long, the definition.
    struct Effect
    {
        int32_t index;
        float x, y;
        Z::Transform* on;
        float duration;
        Effect2DDefinition* definition;
    };
    Effect2DHandle SpawnEffect2D(int32_t index, float x, float y) override
    {
        m_Effects.push_back({index, x, y, nullptr, 0.0f, nullptr});
        return GameFlowController::SpawnEffect2D(index, x, y);
    }
    Effect2DHandle SpawnEffect2DOn(int32_t index, Ref<Z::Transform> target, float duration) override
    {
        m_Effects.push_back({index, 0.0f, 0.0f, target.Get(), duration, nullptr});
        return GameFlowController::SpawnEffect2DOn(index, target, duration);
    }
    Effect2DHandle SpawnEffect2DTemplate(Ref<Effect2DDefinition> definition, float x, float y) override
    {
        m_Effects.push_back({-1, x, y, nullptr, 0.0f, definition.Get()});
        return GameFlowController::SpawnEffect2DTemplate(definition, x, y);
    }
    Effect2DHandle SpawnEffect2DAt(int32_t index, const Z::Vector2* anchor, bool flag, float rotation, float x, float y, float delay, float timeScale,
                                   float loopLength, float elapsed, float size, float sizeB, Z::Vector2 scale, Z::Vector2 extra) override
    {
        m_Effects.push_back({index, x, y, nullptr, 0.0f, nullptr});
        return GameFlowController::SpawnEffect2DAt(index, anchor, flag, rotation, x, y, delay, timeScale, loopLength, elapsed, size, sizeB, scale, extra);
    }
    std::vector<Effect> m_Effects;
    ZERUZ_CLASS(TestSession, GameFlowController, "Game.dll", "Level2DTests", "TestSession") {}
};

// The effects of the table's number the session was asked for so far.
std::vector<TestSession::Effect> EffectsOf(int32_t index)
{
    std::vector<TestSession::Effect> found;
    if (Ref<TestSession> session = rt::Cast<TestSession>(Services::m_hSession); session != nullptr)
        for (const TestSession::Effect& e : session->m_Effects)
            if (e.index == index)
                found.push_back(e);
    return found;
}
int32_t CountEffects(int32_t index) { return static_cast<int32_t>(EffectsOf(index).size()); }

// While a test runs, a 1280 x 720 screen whose 16:9 view fills it: an
// element's point in the view's pixels is two thirds of its reference
// pixels.
struct Screen720
{
    Screen720()
    {
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        w = m->GetScreenWidth(), h = m->GetScreenHeight(), vw = m->GetViewWidth(), vh = m->GetViewHeight(), aspect = m->GetAspectFactor();
        m->SetScreenWidth(1280), m->SetScreenHeight(720), m->SetViewWidth(1280), m->SetViewHeight(720), m->SetAspectFactor(1.0f);
    }
    ~Screen720()
    {
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        m->SetScreenWidth(w), m->SetScreenHeight(h), m->SetViewWidth(vw), m->SetViewHeight(vh), m->SetAspectFactor(aspect);
    }
    int32_t w, h, vw, vh;
    float aspect;
};

// The smallest concrete element: nodes built by hand under the parent.
struct TestElement : Level2DElement
{
    void Ctor() { Level2DElement::Ctor(); }
    void Update(float, float) override {}
    bool TouchedBy(Ref<Level2DElement>) override { return false; }
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override
    {
        m_hRootNode = Node("Root", parent != nullptr ? parent->m_hTransform : nullptr);
        m_hSpriteNode = Node("Sprite", m_hRootNode->m_hTransform, m_hSprite);
        Init(record, controller);
    }
    static Ref<SceneNode> Node(const char* name, Ref<Z::Transform> parent, Ref<Z::GameObject> go = nullptr)
    {
        Ref<SceneNode> node = rt::New<SceneNode>();
        node->m_hGameObject = go != nullptr ? go : rt::New<Z::GameObject>(rt::NewString(name));
        node->m_hTransform = node->m_hGameObject->get_transform();
        if (parent != nullptr)
            node->m_hTransform->SetParent(parent, false);
        return node;
    }
    // The sprite's object when the test brings one.
    Ref<Z::GameObject> m_hSprite;
    ZERUZ_CLASS(TestElement, Level2DElement, "Game.dll", "Level2DTests", "TestElement")
    {
        b.Ctor<&TestElement::Ctor>().Field("m_hSprite", &TestElement::m_hSprite);
    }
};

// The services an element reads: a session whose runner runs at 120 BPM
// (a beat lasts 0.5 s), a tunables record with an empty configuration
// table, and prefab settings whose current 2D table is the world's.  The
// kind's configuration: an intro of 2 beats (1 s), leave and die phases of
// 1 beat each, phase 3 of four beats.
struct ElementWorld
{
    static constexpr int32_t kKind = 2;

    void Install()
    {
        m_PreviousSession = Services::m_hSession;
        m_PreviousTunables = Services::m_hTunables;
        m_PreviousSettings = GameTunables::s_hPrefabSettings;
        Ref<TestSession> session = rt::New<TestSession>();
        Services::m_hSession = session;
        m_Runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        m_Runner->m_iBpm = 120;
        m_Runner->m_fBeatLength = 0.5f;
        session->m_hRunner = m_Runner;
        Ref<GameTunables> tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        tunables->m_hLevel2DConfigs = rt::New<Level2DConfigTable>();
        Services::m_hTunables = tunables;
        GameTunables::s_hPrefabSettings = rt::New<PrefabSettings>();
        m_Table = GameTunables::s_hPrefabSettings->m_hLevel2DPrefabs;

        m_Prefab = rt::New<Z::GameObject>(rt::NewString("Enemy prefab"));
        m_Config = m_Prefab->AddComponent<Level2DElementConfig>();
        m_Config->m_vInGameSize = Z::Vector2(64.0f, 32.0f);
        const float rates[Level2DElementConfig::kPhases] = {0.5f, 1.0f, 1.0f, 0.25f, 1, 1, 1, 1, 1, 1.0f, 1, 1};
        for (float rate : rates)
        {
            Ref<Level2DPhaseEntry> phase = rt::New<Level2DPhaseEntry>();
            phase->m_fRate = rate;
            m_Config->m_hPhases->Add(phase);
        }
        m_Table->SetSlot(Level2DKinds::SlotOf(kKind), m_Prefab);
    }
    void Restore()
    {
        Level2DPrefabCache::s_hInstance = nullptr;
        // The collector frees the session without its destructor: its list goes now.
        if (Ref<TestSession> session = rt::Cast<TestSession>(Services::m_hSession); session != nullptr)
        {
            std::vector<std::pair<int32_t, int32_t>>().swap(session->m_ScoreEvents);
            std::vector<TestSession::Effect>().swap(session->m_Effects);
        }
        Services::m_hSession = m_PreviousSession;
        Services::m_hTunables = m_PreviousTunables;
        GameTunables::s_hPrefabSettings = m_PreviousSettings;
        m_PreviousSession = nullptr;
        m_PreviousTunables = nullptr;
        m_PreviousSettings = nullptr;
        m_Runner = nullptr;
        m_Prefab = nullptr;
        m_Config = nullptr;
        m_Table = nullptr;
    }

    // Hit at 3 s, so the intro starts at 2 s; leaves at 5 s.
    Ref<Level2DSpawnRecord> Record()
    {
        Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
        r->m_iKind = kKind;
        r->m_fHitTime = 3.0f;
        r->m_fLeaveTime = 5.0f;
        r->m_iPositionX = 100;
        r->m_iPositionY = 50;
        r->m_iVelocityX = 200;
        return r;
    }
    // Built as the controller's set-up builds it: with the configurations
    // filled only meanwhile.
    Ref<TestElement> Build(Ref<Level2DSpawnRecord> record, Ref<Z::GameObject> sprite = nullptr)
    {
        Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
        configs->FillFrom(m_Table);
        Ref<TestElement> e = rt::New<TestElement>();
        e->m_hSprite = sprite;
        e->Setup(record, nullptr, nullptr);
        configs->Clear();
        return e;
    }

    // The figure (kind 0) on hand-built nodes, its sprite the test's object
    // when it brings one, set up as the controller's set-up does.
    Ref<Level2DAvatar> BuildFigure(Ref<Level2DSpawnRecord> record, Ref<Level2DController> controller = nullptr,
                                   Ref<Z::GameObject> sprite = nullptr)
    {
        record->m_iKind = 0;
        m_Table->SetSlot(Level2DKinds::SlotOf(0), m_Prefab);
        Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
        configs->FillFrom(m_Table);
        Ref<Level2DAvatar> f = rt::New<Level2DAvatar>();
        f->m_hRootNode = TestElement::Node("Root", nullptr);
        f->m_hSpriteNode = TestElement::Node("Sprite", f->m_hRootNode->m_hTransform, sprite);
        f->Init(record, controller);
        configs->Clear();
        return f;
    }

    Ref<GameFlowController> m_PreviousSession;
    Ref<GameTunables> m_PreviousTunables;
    Ref<PrefabSettings> m_PreviousSettings;
    Ref<LevelRunner> m_Runner;
    Ref<Z::GameObject> m_Prefab;
    Ref<Level2DElementConfig> m_Config;
    Ref<Level2DPrefabTable> m_Table;
};

class Level2DElements : public testing::Test, protected ElementWorld
{
protected:
    void SetUp() override { Install(); }
    void TearDown() override
    {
        Restore();
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
};

TEST_F(Level2DElements, ConfigurationsExistOnlyDuringTheSetUpAndOnlyForKindsWithASlot)
{
    EXPECT_EQ(Level2DElement::GetConfigForKind(kKind).Get(), nullptr);
    Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
    Ref<Level2DPrefabTable> all = rt::New<Level2DPrefabTable>();
    for (int32_t i = 0; i < Level2DKinds::kSlots; ++i)
        all->SetSlot(i, m_Prefab);
    configs->FillFrom(all);
    for (int32_t kind = -1; kind <= 24; ++kind)
    {
        const bool none = kind < 0 || kind > 23 || kind == 5 || kind == 18 || kind == 19;
        EXPECT_EQ(Level2DElement::GetConfigForKind(kind).Get(), none ? nullptr : m_Config.Get()) << kind;
    }
    configs->Clear();
    // The element keeps the configuration it took.
    Ref<TestElement> e = Build(Record());
    EXPECT_EQ(e->m_hConfig.Get(), m_Config.Get());
    EXPECT_EQ(Level2DElement::GetConfigForKind(kKind).Get(), nullptr);
}

TEST_F(Level2DElements, InitCopiesTheRecordAndPlacesTheNodes)
{
    Ref<Level2DSpawnRecord> r = Record();
    r->m_fRotation = 30.0f;
    r->m_hPathCurveX = Line({{0.0f, -20.0f}, {0.5f, 35.0f}, {1.0f, 10.0f}});
    Ref<TestElement> e = Build(r);
    EXPECT_EQ(e->m_fStartTime, 2.0f);
    EXPECT_EQ(e->m_fInitialStartTime, 2.0f);
    EXPECT_EQ((*e->m_aPathRangeX)[0], -20.0f);
    EXPECT_EQ((*e->m_aPathRangeX)[1], 35.0f);
    // Without a y curve its range stays as constructed.
    EXPECT_EQ((*e->m_aPathRangeY)[0], 0.0f);
    EXPECT_EQ((*e->m_aPathRangeY)[1], 0.0f);
    EXPECT_EQ(e->GetLocalPosition(), Z::Vector3(100.0f, 50.0f, 5.0f));
    EXPECT_EQ(e->m_hSpriteNode->m_hTransform->get_localScale(), Z::Vector3(64.0f, 32.0f, 1.0f));
    EXPECT_NEAR(e->m_hRootNode->m_hTransform->get_localEulerAngles().z, 330.0f, 1e-3f);
    EXPECT_FALSE(e->m_bVisible);
    // Facing the velocity turns the up axis onto it.
    m_Config->m_bFaceVelocity = true;
    Ref<TestElement> f = Build(r);
    const Z::Vector3 up = f->m_hRootNode->m_hTransform->get_localRotation() * Z::Vector3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(up.x, 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
}

// The straight-line placement of a seek, with and without an accelerated
// intro.  A constant path offset of 30 in x shows where the path applies.
TEST_F(Level2DElements, SeekPlacesTheElementOnItsLineByPhase)
{
    struct Case
    {
        float t;
        bool accelerate;
        float x;
        bool leaving;
        bool expired;
    } cases[] = {
        {1.0f, false, 100.0f, false, false},         // waiting: authored position, no path
        {2.0f, false, 100.0f, false, false},         // at the start itself: still waiting
        {2.5f, false, 100.0f + 30.0f, false, false}, // intro without acceleration: at rest
        {2.5f, true, 100.0f + 12.5f + 30.0f, false, false},  // A(0.5) = 200 x 0.25 / 4
        {3.0f, true, 100.0f + 50.0f + 30.0f, false, false},  // end of the intro: A(I) = v x I / 4
        {4.0f, true, 100.0f + 50.0f + 200.0f + 30.0f, false, false},
        {4.0f, false, 100.0f + 200.0f + 30.0f, false, false},
        {5.0f, false, 100.0f + 400.0f + 30.0f, false, false},  // the leave time itself has not passed
        {5.25f, false, 100.0f + 450.0f + 30.0f, true, false},  // leaving: on the line, path included
        {5.5f, false, 100.0f + 500.0f + 30.0f, true, false},   // the leave phase's last instant
        {6.0f, false, 100.0f + 400.0f, true, true},            // after it: at the leave time, no path
        {6.0f, true, 100.0f + 50.0f + 400.0f, true, true},
    };
    Ref<Level2DSpawnRecord> r = Record();
    r->m_hPathCurveX = Line({{0.0f, 30.0f}, {1.0f, 30.0f}});
    for (const Case& c : cases)
    {
        m_Config->m_bAccelerateIntro = c.accelerate;
        Ref<TestElement> e = Build(r);
        e->SeekTo(c.t);
        const Z::Vector3 p = e->GetLocalPosition();
        EXPECT_NEAR(p.x, c.x, 1e-3f) << c.t << " " << c.accelerate;
        EXPECT_EQ(p.y, 50.0f) << c.t;
        EXPECT_EQ(p.z, 5.0f) << c.t;
        EXPECT_EQ(e->IsLeaving(), c.leaving) << c.t;
        EXPECT_EQ(e->IsExpired(), c.expired) << c.t;
        if (c.expired)
        {
            EXPECT_EQ(e->m_fLeaveTimer, e->GetLeaveDuration() + 1.0f);
        }
        EXPECT_EQ(e->m_fDieTime, -1.0f);
    }
}

TEST_F(Level2DElements, TheAcceleratedIntroJoinsTheLineWithoutAJump)
{
    m_Config->m_bAccelerateIntro = true;
    Ref<TestElement> e = Build(Record());
    auto at = [&](float t) {
        e->SeekTo(t);
        return e->GetLocalPosition().x;
    };
    const float h = 1.0f / 64.0f;
    const float end = at(3.0f);
    EXPECT_NEAR(end, 150.0f, 1e-4f);
    // Half the speed just before the end, the full speed after it.
    EXPECT_NEAR((end - at(3.0f - h)) / h, 100.0f, 2.0f);
    EXPECT_NEAR((at(3.0f + h) - end) / h, 200.0f, 1e-2f);
}

TEST_F(Level2DElements, WithoutALeaveTimeTheElementNeverLeavesByTime)
{
    Ref<Level2DSpawnRecord> r = Record();
    r->m_fLeaveTime = rt::New<Level2DSpawnRecord>()->m_fLeaveTime;
    Ref<TestElement> e = Build(r);
    e->SeekTo(1000.0f);
    EXPECT_FALSE(e->IsLeaving());
    EXPECT_FALSE(e->IsExpired());
    EXPECT_NEAR(e->GetLocalPosition().x, 100.0f + 200.0f * 997.0f, 1.0f);
}

TEST_F(Level2DElements, TheBeatGridSnapsToTheNearestPointAndTiesTakeTheEarlier)
{
    struct Case
    {
        int32_t bpm, offset, frame;
        float cycleBeats;
        int32_t want;
    } cases[] = {
        {-1, 7, 33, 1.0f, 33},  // no tempo: unchanged
        {60, 0, 30, 1.0f, 0},   // halfway between 0 and 60: the earlier
        {60, 0, 20, 1.0f, 0},
        {60, 0, 45, 1.0f, 60},
        {60, 10, 20, 1.0f, -10},  // grid shifted by the level offset; a tie again
        {120, 0, 20, 2.0f, 0},    // two-beat cycle at 120 BPM: one second
        {120, 0, 20, 0.5f, 15},   // quarter-second grid
        {60, 0, 90, 1.0f, 60},    // a tie past the first period
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Level2DElement::SnapFrameToBeatGrid(c.bpm, c.offset, c.frame, c.cycleBeats), c.want)
            << c.bpm << " " << c.offset << " " << c.frame << " " << c.cycleBeats;
    }
}

TEST_F(Level2DElements, TheBeatAnchorIsTheStartsDistanceFromItsGridPoint)
{
    // A hit at 2.1 s after a one-second intro starts at 1.1 s, a tenth
    // past the half-second grid of a one-beat cycle.
    Ref<Level2DSpawnRecord> r = Record();
    r->m_fHitTime = 2.1f;
    Ref<TestElement> e = Build(r);
    e->UpdateBeatAlignment();
    EXPECT_EQ(e->m_fCycleBeats, 1.0f);
    EXPECT_NEAR(e->m_fBeatAnchor, 0.1f, 1e-4f);
    // Spin kinds shorten the cycle by their speed factor.
    m_Table->SetSlot(Level2DKinds::SlotOf(3), m_Prefab);
    r->m_iKind = 3;
    r->m_fSpeedFactor = -2.0f;
    Ref<TestElement> spin = Build(r);
    spin->UpdateBeatAlignment();
    EXPECT_EQ(spin->m_fCycleBeats, 0.5f);
    EXPECT_NEAR(spin->m_fBeatAnchor, 0.1f, 1e-4f);
    // A start 0.2 s past a point of that quarter-second grid snaps forward.
    r->m_fHitTime = 2.2f;
    Ref<TestElement> late = Build(r);
    late->UpdateBeatAlignment();
    EXPECT_NEAR(late->m_fBeatAnchor, -0.05f, 1e-4f);
}

TEST_F(Level2DElements, SpriteFramesCountFromTheTopRowAndTOneShowsTheFirstSlot)
{
    Ref<rt::Array<int32_t>> frames = rt::NewArray<int32_t>(3);
    (*frames)[0] = 4;
    (*frames)[1] = 1;
    (*frames)[2] = 6;
    struct Case
    {
        float t;
        float u, v;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},     // cell 4: column 0 of the bottom row of two
        {1.0f, 0.0f, 0.0f},     // t = 1 wraps to the first slot
        {0.34f, 0.25f, 0.5f},   // cell 1: column 1 of the top row
        {0.99f, 0.5f, 0.0f},    // cell 6: column 2 of the bottom row
        {1.5f, 0.25f, 0.5f},    // past one cycle it wraps
    };
    for (const Case& c : cases)
    {
        const Z::Vector2 o = Level2DElement::SpriteFrameOffset(frames, c.t, 4, 2);
        EXPECT_EQ(o.x, c.u) << c.t;
        EXPECT_EQ(o.y, c.v) << c.t;
    }
}

TEST_F(Level2DElements, PathRangesWidenTheOffScreenLimits)
{
    Ref<Level2DSpawnRecord> r = Record();
    r->m_hPathCurveX = Line({{0.0f, -50.0f}, {1.0f, 50.0f}});
    Ref<TestElement> e = Build(r);
    const float edge = 1210.0001f;
    const float past = std::nextafter(edge, 2000.0f);
    struct Case
    {
        float x, y;
        bool off;
    } cases[] = {
        {edge, 0.0f, false}, {past, 0.0f, true}, {-edge, 0.0f, false}, {-past, 0.0f, true},
        // Without a y curve the y limits are the bare ones.
        {0.0f, 740.0f, false}, {0.0f, 741.0f, true}, {0.0f, -741.0f, true},
    };
    for (const Case& c : cases)
    {
        e->m_hRootNode->m_hTransform->set_localPosition(Z::Vector3(c.x, c.y, 5.0f));
        EXPECT_EQ(e->IsOffScreen(), c.off) << c.x << " " << c.y;
    }
}

TEST_F(Level2DElements, TimersEndPhasesAndTheIntroEndsByTheLevelTime)
{
    Ref<TestElement> e = Build(Record());
    struct Case
    {
        float phase3, leave, die;
        bool expired;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, false}, {2.0f, 0.5f, 0.5f, false},  // each at its length: not yet
        {2.001f, 0.0f, 0.0f, true}, {0.0f, 0.501f, 0.0f, true}, {0.0f, 0.0f, 0.501f, true},
    };
    for (const Case& c : cases)
    {
        e->m_fPhase3Timer = c.phase3;
        e->m_fLeaveTimer = c.leave;
        e->m_fDieTimer = c.die;
        EXPECT_EQ(e->IsExpired(), c.expired) << c.phase3 << " " << c.leave << " " << c.die;
    }
    e->Reset();
    EXPECT_FALSE(e->IsExpired());

    m_Runner->m_fLevelTime = 2.5f;
    EXPECT_TRUE(e->HasStarted());
    EXPECT_FALSE(e->IsIntroDone());
    EXPECT_FALSE(e->IsTouchable());
    m_Runner->m_fLevelTime = 3.0f;
    EXPECT_TRUE(e->IsIntroDone());
    EXPECT_TRUE(e->IsTouchable());
    // A later restart moves the start.
    e->m_fRestartTime = 2.5f;
    EXPECT_FALSE(e->IsIntroDone());
    m_Runner->m_fLevelTime = 1.0f;
    EXPECT_FALSE(e->HasStarted());
}
// Elements over the tables' data folder: the marker and bullet prefabs.
class Level2DElementContent : public Level2DTables, protected ElementWorld
{
protected:
    void SetUp() override
    {
        Level2DTables::SetUp();
        Install();
    }
    void TearDown() override
    {
        Restore();
        Level2DTables::TearDown();
    }
};

TEST_F(Level2DElementContent, HitBoxMarkersCoverTheirRectanglesInPixels)
{
    m_Table->LoadBulletPrefabs();
    ASSERT_NE(m_Table->m_hHitBoxMarker.Get(), nullptr);
    for (auto box : {std::make_pair(Z::Vector2(8.0f, 4.0f), Z::Vector2(16.0f, 8.0f)), std::make_pair(Z::Vector2(-20.0f, 0.0f), Z::Vector2(4.0f, 4.0f))})
    {
        Ref<Level2DHitBox> r = rt::New<Level2DHitBox>();
        r->m_fX = box.first.x;
        r->m_fY = box.first.y;
        r->m_fWidth = box.second.x;
        r->m_fHeight = box.second.y;
        m_Config->m_hHitBoxes->Add(r);
    }
    Ref<Z::GameObject> sprite = Instance("level2d/elements/kind09");
    Ref<TestElement> e = Build(Record(), sprite);
    ASSERT_NE(e->m_hRenderer.Get(), nullptr);
    EXPECT_EQ(e->m_hRenderer.Get(), sprite->GetComponent<Z::Renderer>().Get());
    ASSERT_EQ(e->GetHitRenderers()->get_Count(), 2);
    e->UpdateHitBounds();
    ASSERT_EQ(e->GetHitBounds()->get_Count(), 2);
    // The sprite stands at (100, 50, 5) scaled to 64 x 32; the marker's
    // unit quad covers each rectangle, y downwards from the centre.
    const Z::Bounds first = e->GetHitBounds()->get_Item(0);
    EXPECT_EQ(first.m_Center, Z::Vector3(108.0f, 46.0f, 5.0f));
    EXPECT_EQ(first.m_Extents, Z::Vector3(8.0f, 4.0f, 0.0f));
    const Z::Bounds second = e->GetHitBounds()->get_Item(1);
    EXPECT_EQ(second.m_Center, Z::Vector3(80.0f, 50.0f, 5.0f));
    // Their union: x from 78 to 116, y from 42 to 52.
    EXPECT_EQ(e->GetBounds().m_Center, Z::Vector3(97.0f, 47.0f, 5.0f));
    EXPECT_EQ(e->GetBounds().m_Extents, Z::Vector3(19.0f, 5.0f, 0.0f));
    // Refilled in place frame after frame.
    e->UpdateHitBounds();
    EXPECT_EQ(e->GetHitBounds()->get_Count(), 2);

    // Without a marker prefab no markers are made and the bounds stay.
    m_Table->m_hHitBoxMarker = nullptr;
    Ref<TestElement> bare = Build(Record(), Instance("level2d/elements/kind09"));
    EXPECT_EQ(bare->GetHitRenderers()->get_Count(), 0);
    bare->UpdateHitBounds();
    EXPECT_EQ(bare->GetBounds().m_Extents, Z::Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(Level2DElementContent, BulletTemplatesAreClonedOnceWithoutTheirConfiguration)
{
    // Without a cache every kind comes from the resources, or not at all.
    Ref<Z::GameObject> loose = Level2DElement::InstantiatePrefab(9);
    ASSERT_NE(loose.Get(), nullptr);
    EXPECT_EQ(Level2DElement::InstantiatePrefab(1).Get(), nullptr);
    EXPECT_EQ(Level2DElement::InstantiatePrefab(5).Get(), nullptr);
    Ref<Z::GameObject> figure = Level2DElement::InstantiatePrefab(0);
    ASSERT_NE(figure.Get(), nullptr);
    EXPECT_NE(figure->GetComponent<Level2DElementConfig>().Get(), nullptr);

    // The kind-0 prefab standing in for bullets of kind 12: its template
    // loses the configuration, its instances too.
    m_Table->SetSlot(Level2DKinds::SlotOf(12), Z::Resources::Load<Z::GameObject>(Str("level2d/elements/kind00")));
    Level2DElement::BuildPrefabCache();
    Ref<Level2DPrefabCache> cache = Level2DPrefabCache::s_hInstance;
    ASSERT_NE(cache.Get(), nullptr);
    Level2DElement::BuildPrefabCache();
    EXPECT_EQ(Level2DPrefabCache::s_hInstance.Get(), cache.Get());
    Ref<Z::GameObject> bulletTemplate = cache->Get(12);
    ASSERT_NE(bulletTemplate.Get(), nullptr);
    EXPECT_EQ(bulletTemplate->GetComponent<Level2DElementConfig>().Get(), nullptr);
    Ref<Z::GameObject> bullet = Level2DElement::InstantiatePrefab(12);
    ASSERT_NE(bullet.Get(), nullptr);
    EXPECT_NE(bullet.Get(), bulletTemplate.Get());
    EXPECT_EQ(bullet->GetComponent<Level2DElementConfig>().Get(), nullptr);
    // A bullet kind without prefab has no template; other kinds still load.
    EXPECT_EQ(cache->Get(20).Get(), nullptr);
    EXPECT_NE(Level2DElement::InstantiatePrefab(0).Get(), nullptr);

    Level2DElement::ReleasePrefabCache();
    EXPECT_EQ(Level2DPrefabCache::s_hInstance.Get(), nullptr);
    Level2DElement::ReleasePrefabCache();
}

TEST_F(Level2DElementContent, TheSpriteShowsOneCellOfItsSheetOnItsOwnMaterial)
{
    m_Config->m_iSheetColumns = 4;
    m_Config->m_iSheetRows = 2;
    Ref<Z::Texture2D> alpha = Z::Resources::Load<Z::Texture2D>(Str("level2d/sheets/alpha"));
    Ref<Z::Texture2D> colour = Z::Resources::Load<Z::Texture2D>(Str("level2d/sheets/colour"));
    ASSERT_NE(alpha.Get(), nullptr);
    ASSERT_NE(colour.Get(), nullptr);
    Ref<Level2DPhaseEntry> main = m_Config->GetPhase(Level2DElement::kMainPhase);
    main->m_aFrames = rt::NewArray<int32_t>(2);
    (*main->m_aFrames)[0] = 6;
    (*main->m_aFrames)[1] = 1;
    struct Case
    {
        Ref<Z::Texture2D> texture;
        bool keyword;
    } cases[] = {{alpha, true}, {colour, false}};
    for (const Case& c : cases)
    {
        m_Config->m_hTexture = c.texture;
        Ref<Z::GameObject> sprite = Instance("level2d/elements/kind09");
        Ref<Z::Material> shared = sprite->GetComponent<Z::Renderer>()->get_sharedMaterial();
        Ref<TestElement> e = Build(Record(), sprite);
        Ref<Z::Material> own = e->m_hRenderer->get_sharedMaterial();
        // The renderer's own copy, not the prefab's material.
        EXPECT_NE(own.Get(), shared.Get());
        EXPECT_EQ(own->get_mainTexture().Get(), static_cast<Z::Texture*>(c.texture.Get()));
        EXPECT_EQ(own->IsKeywordEnabled(Str(Level2DElement::kAlphaTextureKeyword)), c.keyword);
        const int32_t id = Z::Shader::PropertyToID(Str("_MainTex"));
        e->ApplySpriteFrame(Level2DElement::kMainPhase, 0.25f);
        // Cell 6: column 2 of the bottom row of a quarter-by-half cell.
        EXPECT_EQ(own->GetTextureOffset(id), Z::Vector2(0.5f, 0.0f));
        e->ApplySpriteFrame(Level2DElement::kMainPhase, 0.5f);
        EXPECT_EQ(own->GetTextureOffset(id), Z::Vector2(0.25f, 0.5f));
    }
}

TEST_F(Level2DElementContent, TheFigureAndItsBurstTakeTheAlternateSheetOnlyWhileTheControllerAsks)
{
    Ref<Z::Texture2D> sheet = Z::Resources::Load<Z::Texture2D>(Str("level2d/sheets/colour"));
    Ref<Z::Texture2D> alternate = Z::Resources::Load<Z::Texture2D>(Str("level2d/sheets/alpha"));
    m_Config->m_hTexture = sheet;
    m_Config->m_hAltTexture = alternate;
    const struct
    {
        int32_t kind;
        bool flag;
        bool wantsAlternate;
    } cases[] = {{0, true, true}, {22, true, true}, {0, false, false}, {2, true, false}, {14, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Level2DElement::PickTexture(m_Config, c.kind, c.flag).Get(),
                  static_cast<Z::Texture*>(c.wantsAlternate ? alternate.Get() : sheet.Get()));
    }
    // Through the set-up of a burst bullet: its own material shows the
    // alternate sheet, and its alpha format switches the keyword on.
    m_Table->SetSlot(Level2DKinds::SlotOf(22), m_Prefab);
    Ref<Level2DController> controller = rt::New<Z::GameObject>(rt::NewString("Level2D"))->AddComponent<Level2DController>();
    controller->m_bAltTexture = true;
    Ref<Level2DSpawnRecord> record = Record();
    record->m_iKind = 22;
    Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
    configs->FillFrom(m_Table);
    Ref<TestElement> e = rt::New<TestElement>();
    e->m_hSprite = Instance("level2d/elements/kind09");
    e->Setup(record, nullptr, controller);
    configs->Clear();
    Ref<Z::Material> own = e->m_hRenderer->get_sharedMaterial();
    EXPECT_EQ(own->get_mainTexture().Get(), static_cast<Z::Texture*>(alternate.Get()));
    EXPECT_TRUE(own->IsKeywordEnabled(Str(Level2DElement::kAlphaTextureKeyword)));
}

TEST_F(Level2DElementContent, TheRampTintsTheSpriteByItsAlphaTheCurvesAlphaAndTheFade)
{
    // A ramp of half-opaque red: halfway from white to red, halved for the
    // shader's doubling, times the fade.
    struct
    {
        Z::Color ramp;
        float alpha, fade;
        Z::Color want;
    } const tints[] = {
        {Z::Color(1.0f, 0.0f, 0.0f, 0.5f), 1.0f, 1.0f, Z::Color(0.5f, 0.25f, 0.25f, 0.5f)},
        {Z::Color(1.0f, 0.0f, 0.0f, 0.5f), 0.4f, 0.5f, Z::Color(0.25f, 0.125f, 0.125f, 0.1f)},
        // The ramp's alpha is clamped to 0..1: past 1 it is the ramp's own
        // colour, below 0 white.
        {Z::Color(0.2f, 0.6f, 1.0f, 3.0f), 1.0f, 1.0f, Z::Color(0.1f, 0.3f, 0.5f, 0.5f)},
        {Z::Color(0.2f, 0.6f, 1.0f, -1.0f), 1.0f, 1.0f, Z::Color(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const auto& c : tints)
    {
        const Z::Color got = Level2DElement::RampTint(c.ramp, c.alpha, c.fade);
        EXPECT_NEAR(got.r, c.want.r, 1e-6f);
        EXPECT_NEAR(got.g, c.want.g, 1e-6f);
        EXPECT_NEAR(got.b, c.want.b, 1e-6f);
        EXPECT_NEAR(got.a, c.want.a, 1e-6f);
    }

    // On the sprite: the main phase has the ramp texture, the intro none.
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false);
    Services::GetObjectFactory();
    SetIsWorldPlaying(playing);
    m_Config->GetPhase(Level2DElement::kMainPhase)->m_hRampTexture = Z::Resources::Load<Z::Texture2D>(Str("level2d/sheets/ramp"));
    Ref<Level2DController> controller = rt::New<Z::GameObject>(rt::NewString("Level2D"))->AddComponent<Level2DController>();
    controller->m_fFade = 0.5f;
    Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
    configs->FillFrom(m_Table);
    Ref<TestElement> e = rt::New<TestElement>();
    e->m_hSprite = Instance("level2d/elements/kind09");
    e->Setup(Record(), nullptr, controller);
    configs->Clear();
    Ref<Z::Material> own = e->m_hRenderer->get_sharedMaterial();
    const Z::Color before = own->GetColor(Str("_TintColor"));
    e->ApplyColour(Level2DElement::kIntroPhase, 0.5f, 1.0f);
    EXPECT_EQ(own->GetColor(Str("_TintColor")), before);
    e->ApplyColour(Level2DElement::kMainPhase, 0.5f, 0.8f);
    // The texel's alpha 128/255 moves white that far towards red.
    const float k = 128.0f / 255.0f;
    const Z::Color tint = own->GetColor(Str("_TintColor"));
    EXPECT_NEAR(tint.r, 0.25f, 1e-3f);
    EXPECT_NEAR(tint.g, (1.0f - k) * 0.25f, 1e-3f);
    EXPECT_NEAR(tint.b, (1.0f - k) * 0.25f, 1e-3f);
    EXPECT_NEAR(tint.a, 0.8f * 0.25f, 1e-3f);
    // A pause without the texture hides the world: the tint follows at once.
    controller->m_hAllElements->Add(e);
    controller->OnPause(true);
    EXPECT_NEAR(own->GetColor(Str("_TintColor")).r, 0.0f, 1e-6f);
    controller->OnPause(false);
    EXPECT_NEAR(own->GetColor(Str("_TintColor")).r, 0.5f, 1e-3f);
}

// --- the controller -----------------------------------------------------------

// A controller on its own object, owned by the world's runner.
Ref<Level2DController> NewController(Ref<LevelRunner> runner)
{
    Ref<Level2DController> c = rt::New<Z::GameObject>(rt::NewString("Level2D"))->AddComponent<Level2DController>();
    c->m_hRunner = runner;
    return c;
}

TEST_F(Level2DElements, BackgroundFramesSortWithTheirLayersAndEqualFramesKeepTheirOrder)
{
    struct Case
    {
        std::vector<int32_t> frames;
        std::vector<int32_t> sorted;
        std::vector<int32_t> order;
    } cases[] = {
        {{300, 100, 200}, {100, 200, 300}, {1, 2, 0}},
        {{5, 5, 1}, {1, 5, 5}, {2, 0, 1}},
        {{7}, {7}, {0}},
    };
    for (const Case& c : cases)
    {
        Ref<Level2DController> controller = NewController(m_Runner);
        const int32_t n = static_cast<int32_t>(c.frames.size());
        controller->m_aBackgroundFrames = rt::NewArray<int32_t>(n);
        controller->m_aBackgroundLayers = rt::NewArray<Ref<Level2DBackground>>(n);
        std::vector<Ref<Level2DBackground>> layers;
        for (int32_t i = 0; i < n; ++i)
        {
            layers.push_back(rt::New<Z::GameObject>(rt::NewString("Layer"))->AddComponent<Level2DBackground>());
            (*controller->m_aBackgroundFrames)[i] = c.frames[i];
            (*controller->m_aBackgroundLayers)[i] = layers.back();
        }
        controller->SortBackgrounds();
        for (int32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ((*controller->m_aBackgroundFrames)[i], c.sorted[i]) << i;
            EXPECT_EQ((*controller->m_aBackgroundLayers)[i].Get(), layers[c.order[i]].Get()) << i;
        }
    }
}

TEST_F(Level2DElements, TheFadeClosesOnOneUnlessTheFlowHoldsItInAFadingState)
{
    Ref<TestSession> session = rt::Cast<TestSession>(Services::m_hSession);
    struct Case
    {
        bool held;
        int32_t state;
        float value;
        bool texture;
        float first;
        float second;
    } cases[] = {
        {true, 5, 0.0f, false, 0.2f, 0.36f},   // not a fading state
        {false, 3, 0.0f, false, 0.2f, 0.36f},  // the flow does not hold
        {true, 2, 0.2f, false, 0.65f, 0.65f},  // 1 - 1.75 x value
        {true, 2, 0.8f, false, 0.0f, 0.0f},    // clamped at 0
        {true, 3, 0.0f, false, 0.0f, 0.0f},
        {true, 7, 0.0f, false, 0.0f, 0.0f},
        {true, 3, 0.0f, true, 0.2f, 0.36f},    // the texture presentation never fades out
    };
    for (const Case& c : cases)
    {
        session->m_bHeld = c.held;
        session->m_iState = c.state;
        session->m_fValue = c.value;
        Ref<Level2DController> controller = NewController(m_Runner);
        controller->m_bRenderToTexture = c.texture;
        EXPECT_EQ(controller->GetFade(), 0.0f);
        controller->Tick(0.02f, 1.0f);
        EXPECT_NEAR(controller->GetFade(), c.first, 1e-6f) << c.state << " " << c.held;
        controller->Tick(0.02f, 1.02f);
        EXPECT_NEAR(controller->GetFade(), c.second, 1e-6f) << c.state << " " << c.held;
    }
    session->m_bHeld = false;
    // Pausing shows nothing of the world unless it is on a screen.
    Ref<Level2DController> controller = NewController(m_Runner);
    controller->OnPause(true);
    EXPECT_EQ(controller->GetFade(), 0.0f);
    controller->m_bRenderToTexture = true;
    controller->OnPause(true);
    EXPECT_EQ(controller->GetFade(), 1.0f);
    controller->m_bRenderToTexture = false;
    controller->OnPause(false);
    EXPECT_EQ(controller->GetFade(), 1.0f);
}

TEST_F(Level2DElements, ARumbleWithinTheCooldownDoesNothingUnlessForced)
{
    Ref<Level2DController> controller = NewController(m_Runner);
    EXPECT_EQ(controller->m_fRumbleTimer, 1.0f);
    controller->TriggerRumble(25, false, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(controller->m_fRumbleTimer, 0.0f);
    controller->Tick(0.03f, 1.0f);
    EXPECT_NEAR(controller->m_fRumbleTimer, 0.03f, 1e-7f);
    controller->TriggerRumble(25, false, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(controller->m_fRumbleTimer, 0.03f, 1e-7f) << "within the 0.05 s cooldown";
    controller->TriggerRumble(25, true, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(controller->m_fRumbleTimer, 0.0f) << "forced, it plays and restarts the cooldown";
    controller->Tick(0.05f, 1.05f);
    controller->TriggerRumble(25, false, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(controller->m_fRumbleTimer, 0.0f);
}

TEST_F(Level2DElements, ScreenPositionsOfTheFigureAndTheHudCorner)
{
    Ref<Level2DController> controller = NewController(m_Runner);
    // Without a figure: the centre, and never in the corner.
    EXPECT_EQ(controller->GetFigureScreenPosition(), Z::Vector3(0.0f, 0.0f, 0.01f));
    EXPECT_EQ(controller->GetFigureWorldPosition(), Z::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(controller->IsFigureInHudCorner());
    EXPECT_EQ(controller->WorldToScreen(nullptr), Z::Vector3(0.0f, 0.0f, 0.0f));

    Ref<Level2DAvatar> figure = BuildFigure(Record());
    controller->m_hPlayer = figure;
    // The running 2D level's score counter makes way for a figure in its
    // corner.
    m_Runner->m_hLevelComponent = controller;
    m_Runner->m_b2DLevel = true;
    Ref<ScoreSystem> scoring = rt::New<ScoreSystem>();
    struct Case
    {
        float x, y;
        bool corner;
    } cases[] = {{-576.0f, 324.0f, false}, {-577.0f, 324.0f, true}, {-577.0f, 270.0f, false}, {-960.0f, 540.0f, true}, {576.0f, 324.0f, false}};
    for (const Case& c : cases)
    {
        figure->m_hRootNode->m_hTransform->set_localPosition(Z::Vector3(c.x, c.y, 5.0f));
        const Z::Vector3 p = controller->GetFigureScreenPosition();
        EXPECT_EQ(p.x, c.x / 1920.0f);
        EXPECT_EQ(p.y, c.y / 1080.0f);
        EXPECT_EQ(controller->IsFigureInHudCorner(), c.corner) << c.x << " " << c.y;
        EXPECT_EQ(scoring->IsCounterInTheWay(Services::GetSession(false)), c.corner) << c.x << " " << c.y;
        // The runner answers for the 2D level with the controller's
        // playfield, not its camera: the lift is not used there.
        const Z::Vector3 lift(0.0f, 100.0f, 0.0f);
        ASSERT_EQ(m_Runner->GetPlayerViewportOffset(&lift), p) << c.x << " " << c.y;
        ASSERT_EQ(m_Runner->GetPlayerViewportOffset(nullptr), p);
    }
    Ref<Z::GameObject> object = rt::New<Z::GameObject>(rt::NewString("Object"));
    object->get_transform()->set_position(Z::Vector3(480.0f, -270.0f, 3.0f));
    EXPECT_EQ(m_Runner->GetObjectViewportOffset(object->get_transform()), Z::Vector3(0.25f, -0.25f, 0.01f));
    m_Runner->m_b2DLevel = false;
    EXPECT_FALSE(scoring->IsCounterInTheWay(Services::GetSession(false))) << "not a 2D level";
    EXPECT_EQ(controller->BeatsToSeconds(3.0f), 1.5f);
}

// --- the contact passes -------------------------------------------------------

// An element whose answers to a contact the test sets, one per call (the
// last repeats), and which records whom it was asked about.  With
// endsOnTouch a touch makes it untouchable, as a destroyed hostile is.
struct ContactElement : TestElement
{
    void Ctor() { TestElement::Ctor(); }
    bool TouchedBy(Ref<Level2DElement> other) override
    {
        const bool answer = m_Answers.empty() ? false : m_Answers[std::min(m_Asked.size(), m_Answers.size() - 1)];
        m_Asked.push_back(other.Get());
        if (m_bEndsOnTouch)
            m_bDying = true;
        return answer;
    }
    std::vector<bool> m_Answers;
    std::vector<Level2DElement*> m_Asked;
    bool m_bEndsOnTouch = false;
    ZERUZ_CLASS(ContactElement, TestElement, "Game.dll", "Level2DTests", "ContactElement") { b.Ctor<&ContactElement::Ctor>(); }
};

// Hit boxes set by hand (centre and size in pixels), their union as the
// overall bounds, as UpdateHitBounds leaves them.
void SetBoxes(Ref<Level2DElement> e, std::initializer_list<std::pair<Z::Vector2, Z::Vector2>> boxes)
{
    e->m_hHitBounds = rt::New<List<Z::Bounds>>();
    bool first = true;
    for (const auto& b : boxes)
    {
        const Z::Bounds box(Z::Vector3(b.first.x, b.first.y, 5.0f), Z::Vector3(b.second.x, b.second.y, 0.0f));
        e->m_hHitBounds->Add(box);
        if (first)
            e->m_Bounds = box;
        else
            e->m_Bounds.Encapsulate(box);
        first = false;
    }
}

class Level2DContacts : public Level2DElements
{
protected:
    void SetUp() override
    {
        Level2DElements::SetUp();
        // 3.5 s: every element built from Record() is past its intro.
        m_Runner->m_fLevelTime = 3.5f;
        m_Controller = NewController(m_Runner);
        m_Figure = BuildFigure(Record(), m_Controller);
        m_Controller->m_hPlayer = m_Figure;
        m_Controller->m_fFade = 1.0f;
        SetBoxes(m_Figure, {{Z::Vector2(0.0f, 0.0f), Z::Vector2(40.0f, 40.0f)}});
    }
    void TearDown() override
    {
        // The collector frees the elements without their destructors: their lists go now.
        for (const Ref<ContactElement>& e : m_Elements)
        {
            std::vector<bool>().swap(e->m_Answers);
            std::vector<Level2DElement*>().swap(e->m_Asked);
        }
        m_Elements.clear();
        m_Controller = nullptr;
        m_Figure = nullptr;
        Level2DElements::TearDown();
    }
    Ref<ContactElement> Element(int32_t kind)
    {
        m_Table->SetSlot(Level2DKinds::SlotOf(kind), m_Prefab);
        Ref<Level2DSpawnRecord> r = Record();
        r->m_iKind = kind;
        Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
        configs->FillFrom(m_Table);
        Ref<ContactElement> e = rt::New<ContactElement>();
        e->Setup(r, nullptr, nullptr);
        configs->Clear();
        m_Elements.push_back(e);
        return e;
    }
    Ref<Level2DController> m_Controller;
    Ref<Level2DAvatar> m_Figure;
    std::vector<Ref<ContactElement>> m_Elements;
};

TEST_F(Level2DContacts, APickupRefusingAPairIsAskedForTheNextAndAnEndedOneLeavesTheList)
{
    Ref<ContactElement> pickup = Element(1);
    // Two boxes over the figure: the first pair is refused, the second taken.
    SetBoxes(pickup, {{Z::Vector2(10.0f, 0.0f), Z::Vector2(10.0f, 10.0f)}, {Z::Vector2(-10.0f, 0.0f), Z::Vector2(10.0f, 10.0f)}});
    pickup->m_Answers = {false, true};
    m_Controller->m_hActivePickups->Add(pickup);
    m_Figure->m_fCollectTimerA = 3.0f;
    m_Controller->PickupPass();
    ASSERT_EQ(pickup->m_Asked.size(), 2u);
    EXPECT_EQ(pickup->m_Asked[1], m_Figure.Get());
    EXPECT_EQ(m_Figure->m_fCollectTimerA, 0.0f) << "kind 1 restarts the first collect pose";
    EXPECT_EQ(m_Controller->m_hActivePickups->get_Count(), 1) << "started and not expired: it stays";
    EXPECT_FALSE(m_Figure->IsKilled());

    // An expired pickup that takes the touch leaves the list.
    pickup->m_Asked.clear();
    pickup->m_fLeaveTimer = pickup->GetLeaveDuration() + 1.0f;
    m_Controller->PickupPass();
    EXPECT_EQ(m_Controller->m_hActivePickups->get_Count(), 0);
    // A figure that is not touchable collects nothing.
    m_Controller->m_hActivePickups->Add(pickup);
    pickup->m_Asked.clear();
    m_Figure->m_bLeaving = true;
    m_Controller->PickupPass();
    EXPECT_TRUE(pickup->m_Asked.empty());
}

TEST_F(Level2DContacts, AHostileTouchesOnlyThroughItsHitBoxesAndKillsOutsideTheGraceTime)
{
    // Overall bounds over the figure's, but its two boxes beside it.
    Ref<ContactElement> wide = Element(2);
    SetBoxes(wide, {{Z::Vector2(-60.0f, 0.0f), Z::Vector2(20.0f, 20.0f)}, {Z::Vector2(60.0f, 0.0f), Z::Vector2(20.0f, 20.0f)}});
    m_Controller->m_hTouchableHostiles->Add(wide);
    m_Controller->HostilePass();
    EXPECT_FALSE(m_Figure->IsKilled());

    // A box touching the figure's edge (closed intervals) is a contact; just
    // after a shot the figure is spared, later it dies.
    Ref<ContactElement> close = Element(2);
    SetBoxes(close, {{Z::Vector2(30.0f, 0.0f), Z::Vector2(20.0f, 20.0f)}});
    m_Controller->m_hTouchableHostiles->Add(close);
    m_Figure->m_fShotTimer = 0.5f;
    m_Controller->HostilePass();
    EXPECT_FALSE(m_Figure->IsKilled()) << "within the invincible time of 1 s";
    m_Figure->m_fShotTimer = 1.5f;
    m_Controller->HostilePass();
    EXPECT_TRUE(m_Figure->IsKilled());
    EXPECT_EQ(m_Figure->m_fDieTimer, 0.0f);
    EXPECT_EQ(m_Controller->m_fRumbleTimer, 0.0f) << "the death rumble is forced";

    // Pickup kinds are no standard kinds: their touch never kills.
    Ref<Level2DAvatar> other = BuildFigure(Record(), m_Controller);
    EXPECT_FALSE(other->TouchedBy(Element(1)));
    EXPECT_TRUE(other->TouchedBy(Element(13)));
    EXPECT_FALSE(other->TouchedBy(Element(13))) << "killed once";
}

TEST_F(Level2DContacts, BoxesOfNoSizeNeverTouchEvenAtOnePoint)
{
    // A hit box of no size is one the engine could not measure: two such
    // boxes at one point, or one inside a real box, touch nothing.
    struct Case
    {
        const char* what;
        Z::Vector2 at, size;
        Z::Vector2 otherAt, otherSize;
        bool touches;
    };
    const Case cases[] = {
        {"two points at one place", Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 0.0f), false},
        {"a point inside a box", Z::Vector2(5.0f, 5.0f), Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 0.0f), Z::Vector2(40.0f, 40.0f), false},
        {"a box over a point", Z::Vector2(0.0f, 0.0f), Z::Vector2(40.0f, 40.0f), Z::Vector2(5.0f, 5.0f), Z::Vector2(0.0f, 0.0f), false},
        {"a thin box still counts", Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 10.0f), Z::Vector2(0.0f, 0.0f), Z::Vector2(40.0f, 40.0f), true},
        {"two boxes edge to edge", Z::Vector2(0.0f, 0.0f), Z::Vector2(10.0f, 10.0f), Z::Vector2(10.0f, 0.0f), Z::Vector2(10.0f, 10.0f), true},
    };
    for (const Case& c : cases)
    {
        Ref<ContactElement> a = Element(2), b = Element(13);
        SetBoxes(a, {{c.at, c.size}});
        SetBoxes(b, {{c.otherAt, c.otherSize}});
        EXPECT_EQ(Level2DController::Touches(a, b), c.touches) << c.what;
        EXPECT_EQ(Level2DController::Touches(b, a), c.touches) << c.what << ", the other way";
    }
    // In the pass: a hostile whose only box is unmeasured, at the figure's
    // own unmeasured box, does not kill it; a measured box beside it does.
    SetBoxes(m_Figure, {{Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 0.0f)}, {Z::Vector2(100.0f, 0.0f), Z::Vector2(10.0f, 10.0f)}});
    Ref<ContactElement> point = Element(2);
    SetBoxes(point, {{Z::Vector2(0.0f, 0.0f), Z::Vector2(0.0f, 0.0f)}});
    m_Controller->m_hTouchableHostiles->Add(point);
    m_Figure->m_fShotTimer = 1.5f;
    m_Controller->HostilePass();
    EXPECT_FALSE(m_Figure->IsKilled());
    Ref<ContactElement> real = Element(2);
    SetBoxes(real, {{Z::Vector2(100.0f, 5.0f), Z::Vector2(5.0f, 5.0f)}});
    m_Controller->m_hTouchableHostiles->Add(real);
    m_Controller->HostilePass();
    EXPECT_TRUE(m_Figure->IsKilled());
}

// Near bullets are looked for only while the hint tracker counts near
// misses (hint 11 armed); each near miss is one of its 2D events.
TEST_F(Level2DContacts, OfThreeNearBulletsTheFirstTwoMakeOneNearMissOnce)
{
    // Near means within 90 px at UI scale 1.
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float ui = metrics->GetUiScale();
    metrics->SetUiScale(1.0f);
    Ref<HintTracker> savedHints = Services::m_hHints;
    Ref<HintTracker> hints = Services::m_hHints = rt::New<HintTracker>();
    // A far one first is skipped.
    Ref<ContactElement> far = Element(13);
    SetBoxes(far, {{Z::Vector2(95.0f, 0.0f), Z::Vector2(2.0f, 2.0f)}});
    m_Controller->m_hTouchableHostiles->Add(far);
    Ref<ContactElement> bullets[3];
    for (int i = 0; i < 3; ++i)
    {
        bullets[i] = Element(13);
        // 70 px from the figure's centre, beside it, not over it.
        SetBoxes(bullets[i], {{Z::Vector2(70.0f, 0.0f), Z::Vector2(10.0f, 10.0f)}});
        m_Controller->m_hTouchableHostiles->Add(bullets[i]);
    }
    // Not armed: nothing is looked for.
    m_Controller->HostilePass();
    EXPECT_EQ(m_Controller->m_iNearMisses, 0);
    EXPECT_EQ(m_Controller->m_hHintedBullets->get_Count(), 0);
    EXPECT_EQ(hints->m_i2DCount, 0);

    hints->m_bArmed11 = true;
    m_Controller->HostilePass();
    EXPECT_EQ(m_Controller->m_iNearMisses, 1);
    EXPECT_EQ(hints->m_i2DCount, 1) << "counted with the hint tracker";
    ASSERT_EQ(m_Controller->m_hHintedBullets->get_Count(), 2);
    EXPECT_EQ(m_Controller->m_hHintedBullets->get_Item(0).Get(), bullets[0].Get());
    EXPECT_EQ(m_Controller->m_hHintedBullets->get_Item(1).Get(), bullets[1].Get());
    m_Controller->HostilePass();
    EXPECT_EQ(m_Controller->m_iNearMisses, 1) << "a pair counts once";
    EXPECT_EQ(hints->m_i2DCount, 1);
    m_Controller->OnSeekCompleted();
    EXPECT_EQ(m_Controller->m_hHintedBullets->get_Count(), 0);
    metrics->SetUiScale(ui);
    Services::m_hHints = savedHints;
}

TEST_F(Level2DContacts, ASecondShotDoesNotSeeAHostileTheFirstEnded)
{
    Ref<ContactElement> hostile = Element(2);
    SetBoxes(hostile, {{Z::Vector2(300.0f, 0.0f), Z::Vector2(40.0f, 40.0f)}});
    hostile->m_bEndsOnTouch = true;
    Ref<ContactElement> shots[2] = {Element(14), Element(14)};
    for (auto& shot : shots)
        SetBoxes(shot, {{Z::Vector2(290.0f, 0.0f), Z::Vector2(10.0f, 10.0f)}});
    m_Controller->m_hTouchableHostiles->Add(hostile);
    m_Controller->ShotPass(shots[0]);
    m_Controller->ShotPass(shots[1]);
    ASSERT_EQ(shots[0]->m_Asked.size(), 1u);
    EXPECT_EQ(shots[0]->m_Asked[0], hostile.Get());
    EXPECT_EQ(hostile->m_Asked.size(), 1u);
    EXPECT_TRUE(shots[1]->m_Asked.empty());
    EXPECT_EQ(m_Controller->m_hTouchableHostiles->get_Count(), 0);

    // A hostile that survives stays for the next shot.
    Ref<ContactElement> tough = Element(2);
    SetBoxes(tough, {{Z::Vector2(300.0f, 0.0f), Z::Vector2(40.0f, 40.0f)}});
    m_Controller->m_hTouchableHostiles->Add(tough);
    m_Controller->ShotPass(shots[0]);
    m_Controller->ShotPass(shots[1]);
    EXPECT_EQ(tough->m_Asked.size(), 2u);
}

// A playing impact effect of the given progress, centred at (x, y) with the
// given scale, in a one-slot list.
Effect2DHandle Hazard(float progress, float x, float y, float scale)
{
    Ref<Effect2D> e = static_cast<Effect2D*>(rt::NewObject(rt::ClassOf<Effect2D>()));
    e->m_bActive = true;
    e->m_iKind = 0;
    e->m_fPeriod = 1.0f;
    e->m_fTimeMultiplier = 1.0f;
    e->m_fLifeRemaining = 1.0f - progress;
    e->m_iSerial = 7;
    e->m_hNode = TestElement::Node("Impact", nullptr);
    e->m_hNode->m_hTransformState->m_position = Z::Vector3(x, y, 0.0f);
    e->m_hNode->m_hTransform->set_localScale(Z::Vector3(scale, scale, 0.0f));
    Ref<List<Ref<Effect2D>>> list = rt::New<List<Ref<Effect2D>>>();
    list->Add(e);
    return Effect2DHandle(0, 7, list);
}

TEST_F(Level2DContacts, AHazardHurtsUpToItsProgressLimitAndIsDroppedPastIt)
{
    // The figure 40 x 40 (a diagonal of 56.6): an effect of scale
    // (200, 200, 0) has radius |scale| / 2 = 141.4, so it covers the figure
    // from up to 84.8 px away.
    Ref<Level2DElementConfig> boss = m_Prefab->AddComponent<Level2DElementConfig>();
    boss->m_fHazardProgressLimit = 0.5f;
    m_Controller->m_hConfigOfKind20 = boss;
    const Z::Vector3 at = m_Figure->GetPosition();
    m_Controller->AddHazardEffect(Hazard(0.51f, at.x + 40.0f, at.y, 200.0f));
    m_Controller->HazardPass();
    EXPECT_FALSE(m_Figure->IsKilled());
    EXPECT_EQ(m_Controller->m_hHazardEffects->get_Count(), 0) << "past the limit: dropped without a test";

    // Too far for its radius: kept, harmless.
    m_Controller->AddHazardEffect(Hazard(0.2f, at.x + 90.0f, at.y, 200.0f));
    m_Controller->HazardPass();
    EXPECT_FALSE(m_Figure->IsKilled());
    EXPECT_EQ(m_Controller->m_hHazardEffects->get_Count(), 1);
    // At the limit exactly it still hurts.
    m_Controller->AddHazardEffect(Hazard(0.5f, at.x + 40.0f, at.y, 200.0f));
    m_Controller->HazardPass();
    EXPECT_TRUE(m_Figure->IsKilled());
}

TEST_F(Level2DContacts, ASeekStartsTheFiguresIntroOneIntroEarlierAndBeforeItPlaysTheIntroEarlyAndHidden)
{
    // Hit at 3 s with a 1-s intro: set up it starts at 2 s.  The intro
    // grows the sprite from nothing (eased: 0.15625 at a quarter).
    m_Config->GetPhase(Level2DElement::kIntroPhase)->m_hScaleCurve = Line({{0.0f, 0.0f}, {1.0f, 1.0f}});
    Ref<Z::Transform> sprite = m_Figure->m_hSpriteNode->m_hTransform;
    ASSERT_FLOAT_EQ(m_Figure->m_fStartTime, 2.0f);
    struct Case
    {
        float seek;
        float restart;
    } const cases[] = {{5.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seek);
        m_Figure->SeekTo(c.seek);
        EXPECT_FLOAT_EQ(m_Figure->m_fStartTime, 1.0f) << "one intro earlier, however often it seeks";
        EXPECT_FLOAT_EQ(m_Figure->m_fRestartTime, c.restart);
    }
    // From 0.5 s the early intro plays, hidden until 1 s.
    m_Figure->Update(0.05f, 0.75f);
    EXPECT_FALSE(m_Figure->m_bVisible);
    EXPECT_NEAR(sprite->get_localScale().x, 64.0f * 0.15625f, 1e-3f);
    m_Figure->Update(0.05f, 1.0f);
    EXPECT_TRUE(m_Figure->m_bVisible);
    EXPECT_NEAR(sprite->get_localScale().x, 32.0f, 1e-3f) << "halfway through the early intro";
    // A level reset ends the early start: the intro then runs from 1 s.
    m_Figure->OnLevelReset(true);
    EXPECT_FLOAT_EQ(m_Figure->m_fRestartTime, 1.0f);
    m_Figure->Update(0.05f, 1.25f);
    EXPECT_NEAR(sprite->get_localScale().x, 64.0f * 0.15625f, 1e-3f);
}

TEST_F(Level2DContacts, TheFiguresResetStartsItWhereItWasSetToStartAndItsSpriteTurnsWithTheField)
{
    // Set to start at (300, -100): the reset puts the target and the root there.
    m_Figure->SetStart(300.0f, -100.0f, m_Figure->m_fStartTime);
    m_Figure->Reset();
    EXPECT_EQ(m_Figure->m_fRootLocalX, 300.0f);
    EXPECT_EQ(m_Figure->m_fRootLocalY, -100.0f);
    EXPECT_EQ(m_Figure->GetLocalPosition().x, 300.0f);
    EXPECT_EQ(m_Figure->GetLocalPosition().y, -100.0f);
    EXPECT_EQ(m_Figure->m_hRootNode->m_localPosition.x, 300.0f);

    // The field turned by 30 degrees turns the sprite by as much on top of
    // its pose, in the main step and in the exit poses; waiting, not again
    // each frame.
    const float angle = Level2DController::s_fPlayfieldAngle;
    Level2DController::s_fPlayfieldAngle = 30.0f;
    Ref<Z::Transform> sprite = m_Figure->m_hSpriteNode->m_hTransform;
    m_Figure->Update(0.05f, 3.5f);
    EXPECT_NEAR(sprite->get_localRotation().get_eulerAngles().z, 30.0f, 1e-3f);
    m_Figure->Update(0.05f, 3.55f);
    EXPECT_NEAR(sprite->get_localRotation().get_eulerAngles().z, 30.0f, 1e-3f) << "not added up";
    // Leaving, the root stands at its state's place plus the path's offset
    // at the time offset 0 (a flat 25 pixels along x).
    m_Figure->m_hPathCurveX = Line({{0.0f, 25.0f}, {1.0f, 25.0f}});
    m_Figure->m_fPathFrequency = 1.0f;
    m_Figure->m_fLeaveTime = 3.6f;
    m_Figure->Update(0.05f, 3.6f);
    EXPECT_TRUE(m_Figure->IsLeaving());
    EXPECT_NEAR(m_Figure->GetLocalPosition().x, m_Figure->m_hRootNode->m_hTransformState->m_position.x + 25.0f, 1e-3f);
    EXPECT_NEAR(sprite->get_localRotation().get_eulerAngles().z, 30.0f, 1e-3f);
    Level2DController::s_fPlayfieldAngle = angle;
}

TEST_F(Level2DContacts, ADueRespawnWaitsForTheFigureToEnd)
{
    Ref<Level2DSpawnRecord> again = Record();
    again->m_iPositionX = -300;
    again->m_fHitTime = 4.0f;
    m_Figure->AddRespawnRecord(again);
    // Due from 3 s, but the figure still plays.
    m_Figure->Update(0.05f, 3.5f);
    EXPECT_EQ(m_Figure->m_iPositionX, 100);
    EXPECT_FALSE(m_Figure->m_bRespawned);
    // Killed, its die pose runs out, then the respawn takes it over.
    m_Figure->m_fShotTimer = 10.0f;
    m_Figure->Kill();
    const float D9 = m_Figure->GetDieDuration();
    m_Figure->Update(D9 + 0.05f, 3.6f);
    EXPECT_EQ(m_Figure->m_iPositionX, 100);
    m_Figure->Update(0.05f, 3.65f);
    EXPECT_TRUE(m_Figure->m_bRespawned);
    EXPECT_EQ(m_Figure->m_iPositionX, -300);
    EXPECT_EQ(m_Figure->GetLocalPosition().x, -300.0f);
    EXPECT_FALSE(m_Figure->IsKilled());
}

TEST_F(Level2DContacts, TheLaterOfTwoDueRespawnsWinsAndNoMoreUntilASeek)
{
    Ref<Level2DSpawnRecord> a = Record(), b = Record();
    a->m_iPositionX = -300;
    a->m_fHitTime = 4.0f;
    b->m_iPositionX = 400;
    b->m_fHitTime = 4.5f;
    m_Figure->AddRespawnRecord(a);
    m_Figure->AddRespawnRecord(b);
    // Both intros (1 s) have begun by 4 s.
    m_Figure->ApplyDueRespawn(4.0f);
    EXPECT_EQ(m_Figure->GetLocalPosition().x, 400.0f);
    EXPECT_FLOAT_EQ(m_Figure->m_fStartTime, 3.5f);
    EXPECT_FLOAT_EQ(m_Figure->m_fRestartTime, 3.5f);
    m_Figure->m_iPositionX = 0;
    m_Figure->ApplyDueRespawn(6.0f);
    EXPECT_EQ(m_Figure->m_iPositionX, 0) << "one respawn between two seeks";
    m_Figure->SeekTo(6.0f);
    m_Figure->ApplyDueRespawn(6.0f);
    EXPECT_EQ(m_Figure->m_iPositionX, 400);
}

// The angle of a direction about z, in degrees from +x.
float AngleOf(Z::Vector3 d)
{
    return std::atan2(d.y, d.x) * 57.29578f;
}

TEST_F(Level2DContacts, ShotFansPointAlongTheMovementOrAlongXAndTheirAnglesAlternate)
{
    // Type 2 with three bullets a side 10 degrees apart: 0, -10, +10 forward
    // and the same backward.
    struct Case
    {
        bool directional;
        Z::Vector3 moving;
        float forward;
    } const cases[] = {
        {true, Z::Vector3(0.0f, 3.0f, 0.0f).get_normalized(), 90.0f},
        {false, Z::Vector3(0.0f, 1.0f, 0.0f), 0.0f},
        // Standing still: along x even when directional.
        {true, Z::Vector3(0.01f, 0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.forward);
        m_Controller->m_bDirectionalAttack = c.directional;
        m_Figure->FillShotDirections(2, 3, 10.0f, c.moving);
        const float offsets[3] = {0.0f, -10.0f, 10.0f};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(AngleOf(m_Figure->GetShotDirection(2, i)), c.forward + offsets[i], 1e-3f) << i;
            float back = AngleOf(m_Figure->GetShotDirection(2, 3 + i)) - (c.forward + 180.0f + offsets[i]);
            back = std::remainder(back, 360.0f);
            EXPECT_NEAR(back, 0.0f, 1e-3f) << 3 + i;
        }
        EXPECT_NEAR(m_Figure->GetShotDirection(2, 0).get_magnitude(), 1.0f, 1e-5f);
    }
    EXPECT_NE(Thrown([&] { m_Figure->GetShotDirection(8, 0); }), "");
    EXPECT_NE(Thrown([&] { m_Figure->GetShotDirection(0, 22); }), "");
}

TEST_F(Level2DContacts, AFanWiderThanARowIsRefusedAtSetUpWithALoggedError)
{
    // Eleven a side fill the row of 22 exactly.
    Ref<rt::Array<Z::Vector3>> row = rt::NewArray<Z::Vector3>(22);
    Level2DAvatar::FillFanDirections(row, 0, 11, 5.0f);
    EXPECT_NEAR(AngleOf((*row)[10]), 25.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(AngleOf((*row)[21])), 155.0f, 1e-3f);

    behaviourtest::LogCapture log;
    (*m_Config->m_aPatternCount)[2] = 12;
    (*m_Config->m_aPatternSpread)[2] = 5.0f;
    Ref<Level2DElementConfig> shots = m_Prefab->AddComponent<Level2DElementConfig>();
    (*shots->m_aPatternCount)[0] = 11;
    (*shots->m_aPatternCount)[1] = -1;
    (*shots->m_aPatternCount)[2] = 3;
    ASSERT_EQ(Thrown([&] { m_Figure->SetUpPatterns(shots); }), "");
    EXPECT_TRUE(m_Figure->m_bBurstRefused);
    EXPECT_FALSE(m_Figure->m_abShotTypeRefused[0]);
    EXPECT_TRUE(m_Figure->m_abShotTypeRefused[1]);
    EXPECT_FALSE(m_Figure->m_abShotTypeRefused[2]);
    EXPECT_EQ(m_Figure->GetBurstDirection(0, 0), Z::Vector3(0.0f, 0.0f, 0.0f)) << "the refused burst wrote nothing";
    bool burst = false, shot = false;
    for (const behaviourtest::LoggedEntry& e : log.Entries())
    {
        burst = burst || (e.message.find("burst") != std::string::npos && e.message.find("12") != std::string::npos);
        shot = shot || (e.message.find("shot of type 2") != std::string::npos && e.message.find("-1") != std::string::npos);
    }
    EXPECT_TRUE(burst);
    EXPECT_TRUE(shot);

    // Within the row the burst's fan is filled.
    (*m_Config->m_aPatternCount)[2] = 2;
    m_Figure->SetUpPatterns(nullptr);
    EXPECT_FALSE(m_Figure->m_bBurstRefused);
    EXPECT_NEAR(AngleOf(m_Figure->GetBurstDirection(0, 1)), -5.0f, 1e-3f);
    EXPECT_NE(Thrown([&] { m_Figure->FillShotDirections(0, 12, 1.0f, Z::Vector3(1.0f, 0.0f, 0.0f)); }), "");
}

TEST_F(Level2DContacts, TheStickMovesTheTargetInsideTheAreaAndTheRootInsideItByHalfTheSprite)
{
    const float dts = GameSessionState::GetSmoothedSpeedDeltaTime();
    GameSessionState::SetSmoothedSpeedDeltaTime(0.02f);
    // No input: nothing moves and the step is zero.
    const Z::Vector3 start = m_Figure->GetLocalPosition();
    for (int i = 0; i < 20; ++i)
        m_Figure->Steer(0.02f, 1.0f, Z::Vector2(0.0f, 0.0f));
    EXPECT_EQ(m_Figure->GetLocalPosition(), start);
    EXPECT_EQ(m_Figure->m_vStep, Z::Vector3(0.0f, 0.0f, 0.0f));

    // (1, 1) is clamped to length 1: at "Move Speed" 2 the target moves
    // 2 x 540 x 0.02 / sqrt 2 on each axis; the root follows by 30 x 0.02.
    const float tx = m_Figure->m_fRootLocalX;
    m_Figure->Steer(0.02f, 1.0f, Z::Vector2(1.0f, 1.0f));
    const float d = 2.0f * 540.0f * 0.02f / std::sqrt(2.0f);
    EXPECT_NEAR(m_Figure->m_fRootLocalX, tx + d, 1e-3f);
    EXPECT_NEAR(m_Figure->GetLocalPosition().x, start.x + 0.6f * d, 1e-3f);
    EXPECT_NEAR(m_Figure->m_vStep.x, 0.6f * d, 1e-3f);
    // Half control in the intro halves the target's move.
    const float ty = m_Figure->m_fRootLocalY;
    m_Figure->Steer(0.02f, 0.5f, Z::Vector2(0.0f, -1.0f));
    EXPECT_NEAR(m_Figure->m_fRootLocalY, ty - 0.5f * 2.0f * 540.0f * 0.02f, 1e-3f);

    // Held far right and up: the target stops at the area's edge (960,
    // 518.4), the 64 x 32 sprite's root half its size inside.
    for (int i = 0; i < 400; ++i)
        m_Figure->Steer(0.02f, 1.0f, Z::Vector2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(m_Figure->m_fRootLocalX, 960.0f);
    EXPECT_NEAR(m_Figure->m_fRootLocalY, 518.4f, 1e-3f);
    EXPECT_FLOAT_EQ(m_Figure->GetLocalPosition().x, 928.0f);
    EXPECT_NEAR(m_Figure->GetLocalPosition().y, 502.4f, 1e-3f);
    GameSessionState::SetSmoothedSpeedDeltaTime(dts);
}

TEST_F(Level2DContacts, TheFigurePosesAddOntoItsBeatLoopACueChargesFirstAndDeathShrinksItByTheDiePhase)
{
    const Screen720 screen;
    // The shot pose (half a second) pushes the sprite 12 pixels right and
    // adds half its size, both fading over the pose; dying (half a
    // second) shrinks it to nothing.
    m_Config->GetPhase(Level2DAvatar::kShotPhase)->m_hPosXCurve = Line({{0.0f, 12.0f}, {1.0f, 0.0f}});
    m_Config->GetPhase(Level2DAvatar::kShotPhase)->m_hScaleCurve = Line({{0.0f, 0.5f}, {1.0f, 0.0f}});
    m_Config->GetPhase(Level2DElement::kDiePhase)->m_hScaleCurve = Line({{0.0f, 1.0f}, {1.0f, 0.0f}});
    Ref<Z::Transform> sprite = m_Figure->m_hSpriteNode->m_hTransform;
    m_Figure->m_fLeaveTime = m_Figure->m_fInitialLeaveTime = -1.0f;
    const float D8 = m_Figure->GetPhaseDuration(Level2DAvatar::kShotPhase);
    const float D9 = m_Figure->GetDieDuration();
    m_Figure->Update(0.05f, 3.5f);
    EXPECT_FLOAT_EQ(sprite->get_localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(sprite->get_localScale().x, 64.0f) << "idle: the moving pose's scale alone";

    // 0.125 s into the shot pose, at w = 0.125 / D8 of it: the offset and
    // the added size are the curves at w (flat-ended keys ease, 10.125
    // and 0.421875 at a quarter).
    m_Figure->m_fShotTimer = 0.0f;
    m_Figure->Update(0.125f, 3.625f);
    ASSERT_FLOAT_EQ(D8, 0.5f);
    EXPECT_NEAR(sprite->get_localPosition().x, 10.125f, 1e-4f);
    EXPECT_NEAR(sprite->get_localScale().x, 64.0f * 1.421875f, 1e-3f);
    EXPECT_NEAR(sprite->get_localScale().y, 32.0f * 1.421875f, 1e-3f);
    m_Figure->Update(D8, 3.625f + D8);
    EXPECT_FLOAT_EQ(sprite->get_localPosition().x, 0.0f) << "the pose has run out";

    // A cue at 5 s: the charge shows once within a charge pose of it (half
    // a second here), the shot comes in the first frame past it.
    ASSERT_FLOAT_EQ(m_Figure->GetPhaseDuration(Level2DAvatar::kChargePhase), 0.5f);
    Ref<Level2DShotCue> cue = rt::New<Level2DShotCue>();
    cue->m_fTime = 5.0f;
    m_Figure->AddShotCue(cue);
    m_Figure->SeekTo(4.2f);
    m_Figure->m_bAutoShoot = true;
    // The charge effect is the shot bullets' (number 6 of the table: index
    // 5), the shot's muzzle flash the table's 19.
    m_Config->m_iChargeEffectIndex = 6;
    m_Figure->m_hShotBulletConfig = m_Config;
    const int32_t flashes = CountEffects(Level2DAvatar::kMuzzleFlashEffect);
    m_Figure->Update(0.1f, 4.4f);
    EXPECT_EQ(CountEffects(5), 0) << "more than a charge pose early";
    EXPECT_EQ(m_Figure->m_fChargeTimer, 10.0f + 0.1f);
    m_Figure->Update(0.2f, 4.6f);
    EXPECT_EQ(CountEffects(5), 1);
    EXPECT_EQ(m_Figure->m_fChargeTimer, 0.0f) << "the charge pose starts";
    m_Figure->Update(0.2f, 4.8f);
    m_Figure->Update(0.2f, 5.0f);
    EXPECT_EQ(CountEffects(5), 1) << "once per charge pose";
    EXPECT_EQ(m_Figure->m_hPendingCues->get_Count(), 1);
    EXPECT_EQ(CountEffects(Level2DAvatar::kMuzzleFlashEffect), flashes);
    m_Figure->Update(0.05f, 5.05f);
    EXPECT_EQ(m_Figure->m_hPendingCues->get_Count(), 0) << "the cue has fired";
    EXPECT_EQ(CountEffects(Level2DAvatar::kMuzzleFlashEffect), flashes) << "without its pool a shot does nothing";

    // Killed: half the die pose later the sprite is half its size (the
    // eased curve passes 0.5 at its middle).
    // Its death effect stands at its point in pixels of the 16:9 view:
    // its reference pixels over 1920 x 1080, times the view's size.
    m_Figure->m_fShotTimer = 10.0f;
    const Z::Vector3 at = m_Figure->m_hRootNode->m_hTransform->get_position();
    m_Figure->Kill();
    const std::vector<TestSession::Effect> deaths = EffectsOf(Level2DAvatar::kDeathEffect);
    ASSERT_EQ(deaths.size(), 1u);
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    EXPECT_NEAR(deaths[0].x, at.x / 1920.0f * float(metrics->GetScreenWidth()) / metrics->GetAspectFactor(), 1e-3f);
    EXPECT_NEAR(deaths[0].y, at.y / 1080.0f * float(metrics->GetViewHeight()), 1e-3f);
    m_Figure->Update(0.5f * D9, 5.05f + 0.5f * D9);
    EXPECT_NEAR(sprite->get_localScale().x, 32.0f, 1e-3f);
    EXPECT_NEAR(sprite->get_localScale().y, 16.0f, 1e-3f);
}

TEST_F(Level2DContacts, ATouchDragMovesTheTargetByItsShareOfTheScreenUnclampedAndWithoutTheFrameTime)
{
    const float dts = GameSessionState::GetSmoothedSpeedDeltaTime();
    GameSessionState::SetSmoothedSpeedDeltaTime(0.02f);
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float H = metrics->GetScreenHeight() > 0 ? float(metrics->GetScreenHeight()) : 1080.0f;
    Ref<TouchTunables> touch = Services::m_hTunables->GetTouchTunables();
    const float gain = touch != nullptr ? touch->m_fDragGain : 40.0f;
    // A drag worth 150 reference pixels on each axis: far longer than the
    // 2 x 540 x 0.02 a full stick would give, and not cut to length 1.
    const float tx = m_Figure->m_fRootLocalX, ty = m_Figure->m_fRootLocalY;
    const Z::Vector2 drag(150.0f * H / gain, -150.0f * H / gain);
    m_Figure->SteerByDrag(1.0f, drag);
    EXPECT_NEAR(m_Figure->m_fRootLocalX, tx + 150.0f, 1e-2f);
    EXPECT_NEAR(m_Figure->m_fRootLocalY, ty - 150.0f, 1e-2f);
    EXPECT_GT(m_Figure->m_vStep.x, 0.0f) << "the root follows";
    // A longer frame moves the target no further; the intro's half control halves it.
    GameSessionState::SetSmoothedSpeedDeltaTime(0.04f);
    m_Figure->SteerByDrag(0.5f, drag);
    EXPECT_NEAR(m_Figure->m_fRootLocalX, tx + 225.0f, 1e-2f);
    // The target still stops at the move area's edge.
    for (int i = 0; i < 20; ++i)
        m_Figure->SteerByDrag(1.0f, drag);
    EXPECT_FLOAT_EQ(m_Figure->m_fRootLocalX, 960.0f);
    EXPECT_NEAR(m_Figure->m_fRootLocalY, -518.4f, 1e-3f);
    // No drag: no step counts as movement (no trail), though the root
    // still closes on the target.
    m_Figure->SteerByDrag(1.0f, Z::Vector2(0.0f, 0.0f));
    EXPECT_EQ(m_Figure->m_vStep, Z::Vector3(0.0f, 0.0f, 0.0f));
    GameSessionState::SetSmoothedSpeedDeltaTime(dts);
}

TEST_F(Level2DContacts, TheFigureLeavesATrailOncePerPeriodOnlyWhileItStepsFurtherThanTheThreshold)
{
    const Screen720 screen;
    const float dts = GameSessionState::GetSmoothedSpeedDeltaTime();
    GameSessionState::SetSmoothedSpeedDeltaTime(0.02f);
    // A trail every quarter beat while the step is longer than 2 pixels.
    m_Figure->m_hConfig->m_fFireFrequency = 4.0f;
    m_Figure->m_hConfig->m_fMoveEffectThreshold = 4.0f;
    // Number 4 of the table (index 3); with none, the definition instead.
    m_Figure->m_hConfig->m_iFireEffectIndex = 4;
    const float period = m_Controller->BeatsToSeconds(0.25f);
    ASSERT_FLOAT_EQ(period, 0.125f);
    // No input through whole main steps: the root stays and no trail
    // appears, though the timer runs far past its period.
    const Z::Vector3 start = m_Figure->GetLocalPosition();
    for (int i = 0; i < 100; ++i)
        m_Figure->Update(0.02f, 3.5f + 0.02f * float(i));
    EXPECT_EQ(m_Figure->GetLocalPosition(), start);
    EXPECT_EQ(CountEffects(3), 0);
    EXPECT_GT(m_Figure->m_fKindValue, period);

    // A faint deflection steps less than 2 pixels a frame: still none.
    for (int i = 0; i < 10; ++i)
    {
        m_Figure->Steer(0.02f, 1.0f, Z::Vector2(0.05f, 0.0f));
        m_Figure->UpdateTrail(0.02f);
    }
    EXPECT_LT(m_Figure->m_vStep.get_sqrMagnitude(), 4.0f);
    EXPECT_EQ(CountEffects(3), 0);
    // Full deflection: the overdue timer gives a trail at once, then one
    // each time the timer passes the period again.
    m_Figure->Steer(0.02f, 1.0f, Z::Vector2(1.0f, 0.0f));
    m_Figure->UpdateTrail(0.02f);
    ASSERT_EQ(CountEffects(3), 1);
    // At the figure's point: its reference pixels over 1920 x 1080 of the view.
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const Z::Vector3 at = m_Figure->m_hRootNode->m_hTransform->get_position();
    EXPECT_NEAR(EffectsOf(3)[0].x, at.x / 1920.0f * float(metrics->GetScreenWidth()) / metrics->GetAspectFactor(), 1e-3f);
    const int frames = 25;
    for (int i = 0; i < frames; ++i)
    {
        m_Figure->Steer(0.02f, 1.0f, Z::Vector2(1.0f, 0.0f));
        m_Figure->UpdateTrail(0.02f);
    }
    ASSERT_GT(m_Figure->m_vStep.get_sqrMagnitude(), 4.0f);
    // 0.125 s: the timer passes it on the seventh frame after a trail.
    const int apart = 7;
    EXPECT_EQ(CountEffects(3), 1 + frames / apart);
    // Number 0 takes the figure's own definition.
    Ref<Effect2DDefinition> own = rt::New<Effect2DDefinition>();
    m_Figure->m_hConfig->m_iFireEffectIndex = 0;
    m_Figure->m_hConfig->m_hFireEffectTemplate = own;
    for (int i = 0; i < apart; ++i)
    {
        m_Figure->Steer(0.02f, 1.0f, Z::Vector2(1.0f, 0.0f));
        m_Figure->UpdateTrail(0.02f);
    }
    const std::vector<TestSession::Effect> defined = EffectsOf(-1);
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined[0].definition, own.Get());
    EXPECT_EQ(CountEffects(3), 1 + frames / apart);
    GameSessionState::SetSmoothedSpeedDeltaTime(dts);
}

// --- the standard element -----------------------------------------------------

// Standard elements of kinds 2 and 3 on the data folder's sprite, over the
// element world's timing: intro 2..3 s, leave and die phases of 0.5 s.
class Level2DStandard : public Level2DElementContent
{
protected:
    void SetUp() override
    {
        Level2DElementContent::SetUp();
        m_Table->SetSlot(Level2DKinds::SlotOf(3), m_Prefab);
        // The factory the ramps come from is made outside play, as at start-up.
        const bool playing = IsWorldPlaying();
        SetIsWorldPlaying(false);
        Services::GetObjectFactory();
        SetIsWorldPlaying(playing);
    }
    Ref<Level2DStandardElement> Standard(Ref<Level2DSpawnRecord> record, Ref<Level2DController> controller = nullptr)
    {
        record->m_hPrefab = Instance("level2d/elements/kind09");
        Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
        configs->FillFrom(m_Table);
        Ref<Level2DStandardElement> e = rt::New<Level2DStandardElement>();
        e->Setup(record, nullptr, controller);
        configs->Clear();
        return e;
    }
    // Updates from..to in steps of dt, the level time following.
    void Run(Ref<Level2DStandardElement> e, float from, float to, float dt = 0.05f)
    {
        for (float t = from; t < to + 1e-4f; t += dt)
        {
            m_Runner->m_fLevelTime = t;
            e->Update(dt, t);
        }
    }
};

TEST_F(Level2DStandard, TheLifeCycleWaitsShowsLeavesOrDiesAndDyingWins)
{
    struct Case
    {
        float leave;
        float die;
        bool leaving;
        bool dying;
    } cases[] = {{-1.0f, -1.0f, false, false}, {5.0f, -1.0f, true, false}, {-1.0f, 5.0f, false, true}, {5.0f, 5.0f, true, true}, {5.0f, 5.2f, true, true}};
    for (const Case& c : cases)
    {
        Ref<Level2DSpawnRecord> r = Record();
        r->m_iVelocityX = 0;
        r->m_fLeaveTime = c.leave;
        Ref<Level2DStandardElement> e = Standard(r);
        e->m_fDieTime = c.die;
        Run(e, 0.0f, 1.9f);
        EXPECT_FALSE(e->m_bVisible) << "waiting";
        Run(e, 2.0f, 2.5f);
        EXPECT_TRUE(e->m_bVisible) << "intro";
        Run(e, 2.55f, 5.3f);
        EXPECT_EQ(e->IsLeaving(), c.leaving) << c.leave << " " << c.die;
        EXPECT_EQ(e->IsDying(), c.dying) << c.leave << " " << c.die;
        if (c.dying && c.leave == c.die)
        {
            EXPECT_EQ(e->m_fLeaveTimer, 0.0f) << "both reached: the die animation plays, not the leave";
            EXPECT_GT(e->m_fDieTimer, 0.0f);
        }
        Run(e, 5.35f, 100.0f, 0.5f);
        const bool ends = c.leaving || c.dying;
        EXPECT_EQ(e->IsEnded(), ends);
        EXPECT_EQ(e->m_bVisible, !ends);
        if (ends)
        {
            // An ended element stays hidden when the time goes back.
            e->Update(0.05f, 2.5f);
            EXPECT_FALSE(e->m_bVisible);
            e->Reset();
            EXPECT_FALSE(e->IsEnded());
        }
    }
}

TEST_F(Level2DStandard, DriftingOffScreenEndsWithinTwoFramesWhileApproachingStays)
{
    // Leaving the right edge while moving right.
    Ref<Level2DSpawnRecord> r = Record();
    r->m_fLeaveTime = -1.0f;
    r->m_iPositionX = 1000;
    r->m_iVelocityX = 2000;
    Ref<Level2DStandardElement> away = Standard(r);
    Run(away, 2.0f, 3.0f);
    int32_t frames = 0;
    bool wasOff = false;
    for (float t = 3.05f; t < 4.0f && !away->IsEnded(); t += 0.05f)
    {
        m_Runner->m_fLevelTime = t;
        away->Update(0.05f, t);
        if (away->IsOffScreen())
            wasOff = true;
        if (wasOff)
            ++frames;
    }
    EXPECT_TRUE(away->IsEnded());
    EXPECT_LE(frames, 2);
    away->Update(0.05f, 4.0f);
    EXPECT_FALSE(away->m_bVisible);

    // Far left but still moving right: it stays.
    r = Record();
    r->m_fLeaveTime = -1.0f;
    r->m_iPositionX = -1400;
    r->m_iVelocityX = 100;
    Ref<Level2DStandardElement> coming = Standard(r);
    Run(coming, 2.0f, 4.0f);
    EXPECT_TRUE(coming->IsOffScreen());
    EXPECT_FALSE(coming->IsLeaving());
    EXPECT_TRUE(coming->m_bVisible);
    EXPECT_NEAR(coming->GetLocalPosition().x, -1400.0f + 100.0f * 1.0f, 6.0f);
}

TEST_F(Level2DStandard, TheIntroAndAppearEffectsPlayOncePerIntroPassAndNotAfterASeekIntoTheMain)
{
    const Screen720 screen;
    Ref<Level2DController> controller = NewController(m_Runner);
    Ref<Level2DSpawnRecord> r = Record();
    r->m_iVelocityX = 0;
    Ref<Level2DStandardElement> e = Standard(r, controller);
    Run(e, 2.0f, 2.5f);
    // The intro's effect (15) rides the sprite from the first intro step;
    // the appear effect (13) waits for the main phase.
    const std::vector<TestSession::Effect> intro = EffectsOf(Level2DStandardElement::kIntroEffect);
    ASSERT_EQ(intro.size(), 1u);
    EXPECT_EQ(intro[0].on, e->m_hSpriteNode->m_hTransform.Get());
    EXPECT_EQ(CountEffects(Level2DStandardElement::kAppearEffect), 0);
    Run(e, 2.55f, 4.0f);
    const std::vector<TestSession::Effect> appear = EffectsOf(Level2DStandardElement::kAppearEffect);
    ASSERT_EQ(appear.size(), 1u);
    // At (100, 50) of the reference screen: over 1920 x 1080, times the view.
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    EXPECT_NEAR(appear[0].x, 100.0f / 1920.0f * float(metrics->GetScreenWidth()) / metrics->GetAspectFactor(), 1e-3f);
    EXPECT_NEAR(appear[0].y, 50.0f / 1080.0f * float(metrics->GetViewHeight()), 1e-3f);
    EXPECT_EQ(CountEffects(Level2DStandardElement::kIntroEffect), 1);
    e->Reset();
    Run(e, 2.0f, 4.0f);
    EXPECT_EQ(CountEffects(Level2DStandardElement::kAppearEffect), 2);
    EXPECT_EQ(CountEffects(Level2DStandardElement::kIntroEffect), 2);
    e->SeekTo(3.5f);
    Run(e, 3.5f, 4.5f);
    EXPECT_EQ(CountEffects(Level2DStandardElement::kAppearEffect), 2);
    EXPECT_EQ(CountEffects(Level2DStandardElement::kIntroEffect), 2);

    // Kind 16 shows no intro effect; the bullet kinds no appear effect.
    for (int32_t kind : {16, 12})
    {
        m_Table->SetSlot(Level2DKinds::SlotOf(kind), m_Prefab);
        Ref<Level2DSpawnRecord> k = Record();
        k->m_iKind = kind;
        k->m_iVelocityX = 0;
        Ref<Level2DStandardElement> other = Standard(k, controller);
        Run(other, 2.0f, 4.0f);
    }
    EXPECT_EQ(CountEffects(Level2DStandardElement::kIntroEffect), 3) << "the bullet kind's";
    EXPECT_EQ(CountEffects(Level2DStandardElement::kAppearEffect), 3) << "kind 16's";
}

TEST_F(Level2DStandard, ADestroyedElementShowsItsEffectByItsNumberOrItsDefinitionAtItsPoint)
{
    const Screen720 screen;
    Ref<Level2DController> controller = NewController(m_Runner);
    Ref<Effect2DDefinition> own = rt::New<Effect2DDefinition>();
    struct Case
    {
        bool destructible;
        int32_t number;
        bool definition;
        int32_t index;
        bool shown;
    } const cases[] = {{false, 5, false, 4, false}, {true, 5, false, 4, true}, {true, 0, true, -1, true}};
    Ref<TestSession> session = rt::Cast<TestSession>(Services::m_hSession);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        m_Config->m_bDestructible = c.destructible;
        m_Config->m_iDestructionEffectIndex = c.number;
        m_Config->m_hDestructionEffectTemplate = c.definition ? own : nullptr;
        Ref<Level2DSpawnRecord> r = Record();
        r->m_iVelocityX = 0;
        Ref<Level2DStandardElement> e = Standard(r, controller);
        Run(e, 2.0f, 3.5f);
        session->m_Effects.clear();
        EXPECT_TRUE(e->TouchedBy(e));
        EXPECT_EQ(e->IsDying(), c.destructible);
        ASSERT_EQ(session->m_Effects.size(), c.shown ? 1u : 0u);
        if (!c.shown)
            continue;
        const TestSession::Effect shown = session->m_Effects[0];
        EXPECT_EQ(shown.index, c.index);
        EXPECT_EQ(shown.definition, c.definition ? own.Get() : nullptr);
        // At (100, 50) of the reference screen, over 1920 x 1080 of the view.
        Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
        EXPECT_NEAR(shown.x, 100.0f / 1920.0f * float(metrics->GetScreenWidth()) / metrics->GetAspectFactor(), 1e-3f);
        EXPECT_NEAR(shown.y, 50.0f / 1080.0f * float(metrics->GetViewHeight()), 1e-3f);
    }
}

TEST_F(Level2DStandard, KindThreeNeverFiresOnItsFirstMainStepAfterAReset)
{
    const Screen720 screen;
    Ref<Level2DSpawnRecord> r = Record();
    r->m_iKind = 3;
    r->m_iVelocityX = 0;
    r->m_fLeaveTime = -1.0f;
    m_Config->m_fFireFrequency = 1.0f;
    // The flash 40 pixels above the root, the fire effect (number 3 of the
    // table, index 2) 40 pixels to its right, both turned with the sprite.
    m_Config->m_vFlashEffectOffset = Z::Vector3(0.0f, 40.0f, 0.0f);
    m_Config->m_vFireEffectOffset = Z::Vector3(40.0f, 0.0f, 0.0f);
    m_Config->m_iFireEffectIndex = 3;
    Ref<Level2DStandardElement> e = Standard(r, NewController(m_Runner));
    // Enter the main phase at every offset into a beat: the first step is silent.
    for (float start : {3.0f, 3.1f, 3.25f, 3.4f, 3.49f})
    {
        e->Reset();
        m_Runner->m_fLevelTime = start;
        e->Update(0.05f, start);
        EXPECT_EQ(CountEffects(Level2DStandardElement::kFlashEffect), 0) << start;
    }
    // Later steps fire once per beat (0.5 s), the flash first, then the
    // fire effect, each at its muzzle point in pixels of the view: the
    // root's whole pixels (100, 50) plus the offset turned with the sprite
    // as the step left it.
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float sx = float(metrics->GetScreenWidth()) / metrics->GetAspectFactor() / 1920.0f, sy = float(metrics->GetViewHeight()) / 1080.0f;
    Ref<TestSession> session = rt::Cast<TestSession>(Services::m_hSession);
    int32_t shots = 0;
    for (float t = 3.55f; t < 5.5f + 1e-4f; t += 0.05f)
    {
        const size_t before = session->m_Effects.size();
        m_Runner->m_fLevelTime = t;
        e->Update(0.05f, t);
        if (session->m_Effects.size() == before)
            continue;
        ++shots;
        ASSERT_EQ(session->m_Effects.size(), before + 2) << t;
        const TestSession::Effect flash = session->m_Effects[before], fire = session->m_Effects[before + 1];
        EXPECT_EQ(flash.index, Level2DStandardElement::kFlashEffect);
        EXPECT_EQ(fire.index, 2);
        const float a = e->m_hSpriteNode->m_hTransform->get_rotation().get_eulerAngles().z * 3.14159265f / 180.0f;
        EXPECT_NEAR(flash.x, (100.0f - 40.0f * std::sin(a)) * sx, 1e-2f) << t;
        EXPECT_NEAR(flash.y, (50.0f + 40.0f * std::cos(a)) * sy, 1e-2f) << t;
        EXPECT_NEAR(fire.x, (100.0f + 40.0f * std::cos(a)) * sx, 1e-2f) << t;
        EXPECT_NEAR(fire.y, (50.0f + 40.0f * std::sin(a)) * sy, 1e-2f) << t;
    }
    EXPECT_GE(shots, 3);
    EXPECT_LE(shots, 5);
}

// --- the bullets ----------------------------------------------------------------

// Bullets on the kind-9 sprite, each kind sharing the world's configuration
// (intro 1 s at 120 BPM), owned by whom the test says.
class Level2DBullets : public Level2DStandard
{
protected:
    void SetUp() override
    {
        Level2DStandard::SetUp();
        for (int32_t kind : {0, 2, 12, 13, 14, 16, 20, 22})
            m_Table->SetSlot(Level2DKinds::SlotOf(kind), m_Prefab);
    }
    Ref<Level2DBullet> Bullet(int32_t kind, Ref<Level2DElement> owner = nullptr, int32_t group = 0, int32_t index = -1,
                              Ref<Level2DController> controller = nullptr)
    {
        Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
        r->m_iKind = kind;
        r->m_fHitTime = Level2DBullet::kWaiting;
        r->m_fLeaveTime = -1.0f;
        r->m_iPositionX = 40;
        r->m_iPositionY = -30;
        r->m_hPrefab = Instance("level2d/elements/kind09");
        Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
        configs->FillFrom(m_Table);
        Ref<Level2DBullet> b = rt::New<Level2DBullet>();
        b->Bind(owner, group, index);
        b->Setup(r, nullptr, controller);
        configs->Clear();
        return b;
    }
    // Fired as an owner fires it: at the level time, from p with v.
    static void Fire(Ref<Level2DBullet> b, float t, Z::Vector3 p, int32_t vx, int32_t vy, float life, float speed = -1.0f)
    {
        b->Reset();
        b->m_hRootNode->m_localPosition = p;
        b->m_hRootNode->m_hTransformState->m_position = p;
        b->m_hRootNode->m_hTransform->set_localPosition(p);
        b->m_fStartTime = t;
        b->m_fLeaveTime = t + life;
        b->m_iVelocityX = vx;
        b->m_iVelocityY = vy;
        if (speed >= 0.0f)
            b->Launch(speed);
    }
    void Run(Ref<Level2DBullet> b, float from, float to, float dt = 0.05f)
    {
        for (float t = from; t < to + 1e-4f; t += dt)
        {
            m_Runner->m_fLevelTime = t;
            b->Update(dt, t);
        }
    }
    static Z::Vector3 Root(Ref<Level2DBullet> b) { return b->m_hRootNode->m_hTransform->get_localPosition(); }
    TestSession* Session() { return static_cast<TestSession*>(Services::m_hSession.Get()); }
};

TEST_F(Level2DBullets, APooledBulletNeitherShowsNorMovesUntilFiredAndOneNobodyOwnsNeverShows)
{
    Ref<Level2DAvatar> figure = BuildFigure(Record());
    for (int32_t kind : {12, 13, 14, 20, 22})
    {
        SCOPED_TRACE(kind);
        Ref<Level2DBullet> loose = Bullet(kind);
        Ref<Level2DBullet> pooled = Bullet(kind, figure, 1, 0);
        for (Ref<Level2DBullet> b : {loose, pooled})
        {
            const Z::Vector3 before = Root(b);
            EXPECT_TRUE(b->IsWaiting());
            EXPECT_EQ(b->m_iVelocityX, 0);
            Run(b, 0.0f, 30.0f, 0.25f);
            EXPECT_FALSE(b->m_bVisible);
            EXPECT_EQ(Root(b).x, before.x);
            EXPECT_EQ(Root(b).y, before.y);
            // The owner's and the level's resets keep it waiting.
            b->SeekTo(12.0f);
            b->Update(0.05f, 12.0f);
            EXPECT_FALSE(b->m_bVisible);
            EXPECT_TRUE(b->IsWaiting());
        }
        const float depth = kind == 14 || kind == 20 || kind == 22 ? 5.0f : 0.0f;
        EXPECT_EQ(pooled->m_hRootNode->m_localPosition.z, depth);
    }
    // Fired, it shows from its start and flies straight at its velocity
    // once the 1-s intro is over.
    Ref<Level2DBullet> b = Bullet(14, figure, 1, 0);
    figure->FillShotDirections(1, 1, 0.0f, Z::Vector3(1.0f, 0.0f, 0.0f));
    Fire(b, 2.0f, Z::Vector3(10.0f, 20.0f, 5.0f), 100, -40, 10.0f);
    Run(b, 0.0f, 1.95f);
    EXPECT_FALSE(b->m_bVisible);
    Run(b, 2.0f, 2.9f);
    EXPECT_TRUE(b->m_bVisible);
    const Z::Vector3 at3 = Root(b);
    EXPECT_NEAR(at3.x, 10.0f, 1e-3f) << "no motion during the intro";
    // About a second of main steps (one 0.05-s step either way).
    Run(b, 2.95f, 3.95f);
    EXPECT_NEAR(Root(b).x - at3.x, 100.0f, 5.5f);
    EXPECT_NEAR((Root(b).y - at3.y) / (Root(b).x - at3.x), -0.4f, 1e-3f);
    // The intro turns it to its direction in the owner's table: +x.
    const Z::Vector3 up = b->m_hRootNode->m_hTransform->get_localRotation() * Z::Vector3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    // Killed, it stays hidden: dying bullets never show again.
    b->m_bDying = true;
    b->SetVisible(false);
    Run(b, 4.05f, 4.2f);
    EXPECT_FALSE(b->m_bVisible);
}

TEST_F(Level2DBullets, HomingStartsAfterHomingStartAndLocksItsTargetAtHomingLockEnd)
{
    // A boss bullet from (400, 0) launched straight up; the figure at (0, 300).
    // Fully blended from a tenth of the homing on.
    m_Config->m_fHomingVelocityBlend = 10.0f;
    m_Config->m_fHomingSpeedBlend = 0.0f;
    Ref<Level2DController> controller = NewController(m_Runner);
    Ref<Level2DAvatar> figure = BuildFigure(Record(), controller);
    controller->m_hPlayer = figure;
    auto placeFigure = [&](float x, float y) {
        figure->m_hRootNode->m_hTransform->set_localPosition(Z::Vector3(x, y, 5.0f));
    };
    struct Case
    {
        float start;
        float lockEnd;
        bool homes;
    } const cases[] = {{1.0f, 1.0f, false}, {1.5f, 1.0f, false}, {0.0f, 0.5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        m_Config->m_fHomingStart = c.start;
        m_Config->m_fHomingLockEnd = c.lockEnd;
        placeFigure(0.0f, 300.0f);
        Ref<Level2DBullet> b = Bullet(20, nullptr, 0, 0, controller);
        // Intro 1 s, then 4 s of flight: life progress runs 0.2 .. 1.
        Fire(b, 1.0f, Z::Vector3(400.0f, 0.0f, 5.0f), 0, 200, 5.0f, 200.0f);
        Run(b, 1.0f, 2.0f);
        const Z::Vector3 launched = Root(b);
        Run(b, 2.05f, 3.0f);
        if (!c.homes)
        {
            EXPECT_FALSE(b->m_bTracking);
            EXPECT_NEAR(Root(b).x, launched.x, 1e-3f);
            EXPECT_NEAR(Root(b).y - launched.y, 200.0f, 0.5f);
            continue;
        }
        // Progress 0.4 now: still re-reading the target.
        EXPECT_TRUE(b->m_bTracking);
        const Z::Vector3 seen = figure->GetPosition();
        EXPECT_NEAR(b->GetTarget().x, seen.x, 1e-3f);
        EXPECT_LT(Root(b).x, launched.x) << "it bends toward the figure";
        // Past progress 0.5 the figure moves away; the bullet keeps the last target.
        Run(b, 3.05f, 3.6f);
        placeFigure(-800.0f, -400.0f);
        Run(b, 3.65f, 4.2f);
        EXPECT_NEAR(b->GetTarget().x, seen.x, 1e-3f);
        EXPECT_NEAR(b->GetTarget().y, seen.y, 1e-3f);
        const Z::Vector3 toward = (b->GetTarget() - b->GetPosition()).get_normalized();
        const Z::Vector3 v = b->m_vHomingVelocity.get_normalized();
        EXPECT_GT(v.x * toward.x + v.y * toward.y, 0.99f) << "it steers to the locked point, not the figure";
    }
}

TEST_F(Level2DBullets, AShotScoresOnlyOnDestructibleElementsAndEndsOnlyWhenItselfDestructible)
{
    // The touched element on a configuration of its own.
    Ref<Z::GameObject> otherPrefab = rt::New<Z::GameObject>(rt::NewString("Other prefab"));
    Ref<Level2DElementConfig> otherConfig = otherPrefab->AddComponent<Level2DElementConfig>();
    for (int i = 0; i < Level2DElementConfig::kPhases; ++i)
    {
        Ref<Level2DPhaseEntry> phase = rt::New<Level2DPhaseEntry>();
        phase->m_fRate = 1.0f;
        otherConfig->m_hPhases->Add(phase);
    }
    m_Table->SetSlot(Level2DKinds::SlotOf(2), otherPrefab);
    Ref<Level2DSpawnRecord> r = Record();
    r->m_hPrefab = Instance("level2d/elements/kind09");
    Ref<Level2DStandardElement> target = Standard(r);
    Ref<Level2DAvatar> figure = BuildFigure(Record());
    struct Case
    {
        bool targetBreaks;
        bool shotBreaks;
        bool scores;
        bool shotDies;
    } const cases[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.targetBreaks << c.shotBreaks);
        Session()->m_ScoreEvents.clear();
        otherConfig->m_bDestructible = c.targetBreaks;
        m_Config->m_bDestructible = c.shotBreaks;
        // The shots' destruction effect: number 10 of the table (index 9).
        m_Config->m_iDestructionEffectIndex = 10;
        Ref<Level2DBullet> shot = Bullet(14, figure, 0, 0);
        const int32_t shown = CountEffects(9);
        EXPECT_TRUE(shot->TouchedBy(target));
        EXPECT_EQ(CountEffects(9) - shown, c.shotDies ? 1 : 0);
        EXPECT_EQ(Session()->m_ScoreEvents.size(), c.scores ? 1u : 0u);
        if (c.scores && !Session()->m_ScoreEvents.empty())
        {
            EXPECT_EQ(Session()->m_ScoreEvents[0], std::make_pair(21, 2));
        }
        EXPECT_EQ(shot->IsDying(), c.shotDies);
        EXPECT_EQ(shot->m_fDieTime, -1.0f) << "a shot's death leaves its die time";
        EXPECT_FALSE(target->IsDying()) << "the target is the controller's to end";
    }
    // A hostile bullet touching the figure: destroyed with its sound, no score.
    Session()->m_ScoreEvents.clear();
    m_Config->m_bDestructible = true;
    m_Runner->m_fLevelTime = 7.0f;
    Ref<Level2DBullet> hostile = Bullet(12);
    const int32_t shown = CountEffects(9);
    EXPECT_TRUE(hostile->TouchedBy(figure));
    EXPECT_EQ(CountEffects(9), shown + 1) << "with its destruction effect";
    EXPECT_TRUE(hostile->IsDying());
    EXPECT_FLOAT_EQ(hostile->m_fDieTime, 7.0f);
    EXPECT_TRUE(Session()->m_ScoreEvents.empty());
}

TEST_F(Level2DBullets, HomingBulletsEndingAtTheirTargetClaimOneImpactASecondOrOnlyTheFirstOfABurst)
{
    m_Config->m_bHomingEndsAtTarget = true;
    m_Config->m_fHomingStart = 2.0f;
    // The impact is the contact effect, number 8 of the table (index 7).
    m_Config->m_iContactEffectIndex = 8;
    Ref<Level2DSpawnRecord> br = Record();
    br->m_iKind = 16;
    Ref<Level2DStandardElement> boss = Standard(br);
    Ref<Level2DAvatar> figure = BuildFigure(Record());
    struct Case
    {
        Ref<Level2DElement> owner;
        int32_t kind;
        float throttle;
        int32_t impacts;
    } const cases[] = {{boss, 20, 5.0f, 1}, {boss, 20, 0.5f, 0}, {figure, 22, 0.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Level2DController::s_fImpactThrottle = c.throttle;
        const int32_t before = CountEffects(7);
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<Level2DBullet> b = Bullet(c.kind, c.owner, 0, i);
            Fire(b, 1.0f, Z::Vector3(0.0f, 0.0f, 5.0f), 100, 0, 2.0f, 100.0f);
            // Its leave time comes: it ends at once, dying and hidden.
            Run(b, 1.0f, 3.1f);
            EXPECT_TRUE(b->IsDying());
            EXPECT_FALSE(b->IsLeaving());
            EXPECT_FALSE(b->m_bVisible);
        }
        EXPECT_EQ(CountEffects(7) - before, c.impacts);
        if (c.kind == 20)
        {
            EXPECT_EQ(Level2DController::s_fImpactThrottle, c.impacts == 1 ? 0.0f : c.throttle) << "a claim restarts the second";
        }
    }
}

TEST_F(Level2DBullets, AHomingBulletTrailsGrowsOverItsLifeShowsItsContactAndLeavesAnImpactThatHurts)
{
    const Screen720 screen;
    // Trails of number 4 of the table (index 3) once a beat, contacts and
    // impacts of number 8 (index 7); the size doubles over the life.
    m_Config->m_iFireEffectIndex = 4;
    m_Config->m_fFireFrequency = 1.0f;
    m_Config->m_iContactEffectIndex = 8;
    m_Config->m_fHomingStart = 2.0f;
    m_Config->m_hSizeOverLife = Line({{0.0f, 1.0f}, {1.0f, 2.0f}});
    Ref<Level2DController> controller = NewController(m_Runner);
    Ref<Level2DAvatar> figure = BuildFigure(Record(), controller);
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float sx = float(metrics->GetScreenWidth()) / metrics->GetAspectFactor() / 1920.0f, sy = float(metrics->GetViewHeight()) / 1080.0f;

    // Fired at 1 s for 4 s at 100 px/s along x: its 1-s intro holds it, its
    // main steps from 2 s move it 12.5 px each.  A trail comes with the
    // first main step and then whenever its timer passes half a second.
    Ref<Level2DBullet> b = Bullet(22, figure, 0, 0, controller);
    Fire(b, 1.0f, Z::Vector3(0.0f, 0.0f, 5.0f), 100, 0, 4.0f, 100.0f);
    Run(b, 1.0f, 2.0f, 0.125f);
    EXPECT_EQ(CountEffects(Level2DStandardElement::kIntroEffect), 0) << "a bullet shows no intro effect";
    EXPECT_EQ(CountEffects(Level2DStandardElement::kAppearEffect), 0) << "nor an appear effect";
    const std::vector<TestSession::Effect> first = EffectsOf(3);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0].x, 12.5f * sx, 1e-3f);
    EXPECT_NEAR(first[0].y, 0.0f, 1e-3f);
    Run(b, 2.125f, 3.0f, 0.125f);
    EXPECT_EQ(CountEffects(3), 2) << "at 2 s and at 2.625 s";
    // Half its life: the eased size curve at its middle.
    EXPECT_NEAR(b->m_hSpriteNode->m_hTransform->get_localScale().x, 64.0f * 1.5f, 1e-3f);

    // Touching the boss: its contact effect where it is.
    Ref<Level2DSpawnRecord> br = Record();
    br->m_iKind = 16;
    Ref<Level2DStandardElement> boss = Standard(br);
    EXPECT_TRUE(b->TouchedBy(boss));
    EXPECT_TRUE(b->IsDying());
    const std::vector<TestSession::Effect> contacts = EffectsOf(7);
    ASSERT_EQ(contacts.size(), 1u);
    const Z::Vector3 at = b->m_hRootNode->m_hTransform->get_position();
    EXPECT_NEAR(contacts[0].x, at.x * sx, 1e-3f);
    EXPECT_NEAR(contacts[0].y, at.y * sy, 1e-3f);

    // Ending at its target, the first of a burst leaves the impact at the
    // target's own pixels and gives it to the controller as a hazard.
    m_Config->m_bHomingEndsAtTarget = true;
    Ref<Level2DBullet> c = Bullet(22, figure, 0, 0, controller);
    Fire(c, 1.0f, Z::Vector3(0.0f, 0.0f, 5.0f), 100, 0, 2.0f, 100.0f);
    c->m_vTarget = Z::Vector3(123.0f, -45.0f, 5.0f);
    ASSERT_EQ(controller->m_hHazardEffects->get_Count(), 0);
    Run(c, 1.0f, 3.125f, 0.125f);
    EXPECT_TRUE(c->IsDying());
    const std::vector<TestSession::Effect> impacts = EffectsOf(7);
    ASSERT_EQ(impacts.size(), 2u);
    EXPECT_EQ(impacts[1].x, 123.0f);
    EXPECT_EQ(impacts[1].y, -45.0f);
    EXPECT_EQ(controller->m_hHazardEffects->get_Count(), 1);
}

TEST_F(Level2DBullets, AShotFiresBothFansFromTheNextPoolTurnedByMinusTheAngle)
{
    const Screen720 screen;
    // Type 2: three a side, 10 degrees apart, 600 px/s, placed 30 px out,
    // flying for 2 beats (1 s at 120 BPM).
    (*m_Config->m_aPatternCount)[1] = 3;
    (*m_Config->m_aPatternSpread)[1] = 10.0f;
    (*m_Config->m_aPatternSpeed)[1] = 600.0f;
    m_Config->m_fRadius = 30.0f;
    m_Config->m_fBulletLifetimeRate = 0.5f;
    Ref<Level2DController> controller = NewController(m_Runner);
    controller->m_bDirectionalAttack = true;
    Ref<Level2DAvatar> figure = BuildFigure(Record(), controller);
    figure->m_hRootNode->m_hTransform->set_localPosition(Z::Vector3(-200.0f, 100.0f, 5.0f));
    std::vector<Ref<List<Ref<Level2DBullet>>>> pools;
    for (int32_t m = 0; m < 2; ++m)
    {
        pools.push_back(rt::New<List<Ref<Level2DBullet>>>());
        for (int32_t i = 0; i < 22; ++i)
            pools[m]->Add(Bullet(14, figure, m, i, controller));
        figure->SetShotPool(m, pools[m]);
    }
    m_Runner->m_fLevelTime = 4.0f;
    figure->Shoot(2, 30.0f);
    const float angles[6] = {-30.0f, -40.0f, -20.0f, 150.0f, 140.0f, 160.0f};
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Ref<Level2DBullet> b = pools[0]->get_Item(i);
        const float a = angles[i] / 57.29578f;
        EXPECT_EQ(b->m_fStartTime, 4.0f);
        EXPECT_NEAR(b->m_fLeaveTime, 5.0f, 1e-4f);
        EXPECT_EQ(b->m_iVelocityX, static_cast<int32_t>(600.0f * std::cos(a)));
        EXPECT_EQ(b->m_iVelocityY, static_cast<int32_t>(600.0f * std::sin(a)));
        const Z::Vector3 at = Root(b);
        EXPECT_NEAR(at.x, -200.0f + 30.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(at.y, 100.0f + 30.0f * std::sin(a), 1e-3f);
    }
    for (int32_t i = 6; i < 22; ++i)
    {
        EXPECT_TRUE(pools[0]->get_Item(i)->IsWaiting()) << i;
    }
    EXPECT_TRUE(pools[1]->get_Item(0)->IsWaiting()) << "the next pool is untouched";
    EXPECT_EQ(figure->m_fShotTimer, 0.0f);
    EXPECT_EQ(figure->m_iShotPoolCursor, 1);
    // Its muzzle flash at the figure's point: (-200, 100) of the reference
    // screen, two thirds of it on the 720-line view.
    const std::vector<TestSession::Effect> flash = EffectsOf(Level2DAvatar::kMuzzleFlashEffect);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_NEAR(flash[0].x, -200.0f * 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(flash[0].y, 100.0f * 2.0f / 3.0f, 1e-3f);
    // A type whose fan was refused at set-up fires nothing, yet the flash,
    // the pose,
    // the grace time and the pool turn go on; a pool not built fires nothing
    // and keeps the cursor.
    figure->m_abShotTypeRefused[1] = true;
    figure->m_fShotTimer = 3.0f;
    figure->Shoot(2, 0.0f);
    EXPECT_TRUE(pools[1]->get_Item(0)->IsWaiting());
    EXPECT_EQ(figure->m_fShotTimer, 0.0f);
    EXPECT_EQ(figure->m_iShotPoolCursor, 2);
    EXPECT_EQ(CountEffects(Level2DAvatar::kMuzzleFlashEffect), 2);
    figure->Shoot(2, 0.0f);
    EXPECT_EQ(figure->m_iShotPoolCursor, 2);
    EXPECT_EQ(CountEffects(Level2DAvatar::kMuzzleFlashEffect), 2) << "nor a flash";
}

// The flow hands the session the level's runner only when the run
// begins, after the level's set-up: the elements the controller sets up
// read the song's beat from the controller's runner (here 150 BPM, 0.4 s a
// beat), not from the session, which has none yet.
TEST_F(Level2DBullets, AFigureSetUpBeforeTheSessionHasARunnerTakesTheBeatOfItsControllersRunner)
{
    Ref<LevelRunner> own = rt::New<Z::GameObject>(rt::NewString("Level runner"))->AddComponent<LevelRunner>();
    own->m_iBpm = 150;
    own->m_fBeatLength = 0.4f;
    Ref<Level2DController> controller = NewController(own);
    Services::m_hSession->m_hRunner = nullptr;
    Ref<Level2DAvatar> figure = BuildFigure(Record(), controller);
    // Its intro of 2 beats ends at the hit, 3 s.
    EXPECT_NEAR(figure->m_fStartTime, 3.0f - 0.8f, 1e-5f);
    EXPECT_NEAR(figure->GetIntroDuration(), 0.8f, 1e-6f);
}

// A judged timed action reaches the level's controller as the main actor's
// three values: the figure shoots with the grade as its shot type and the
// action's value as the angle; without a figure nothing happens.
TEST_F(Level2DBullets, AJudgedActionMakesTheFigureShootTheGradesTypeTurnedByTheActionsValue)
{
    const Screen720 screen;
    // Type 3: one a side, 500 px/s, 40 px out; type 1 fires none.
    (*m_Config->m_aPatternCount)[2] = 1;
    (*m_Config->m_aPatternSpeed)[2] = 500.0f;
    m_Config->m_fRadius = 40.0f;
    Ref<Level2DController> controller = NewController(m_Runner);
    controller->OnSessionEvent(3, 1, 0);
    Ref<Level2DAvatar> figure = BuildFigure(Record(), controller);
    figure->m_hRootNode->m_hTransform->set_localPosition(Z::Vector3(100.0f, -50.0f, 5.0f));
    Ref<List<Ref<Level2DBullet>>> pool = rt::New<List<Ref<Level2DBullet>>>();
    for (int32_t i = 0; i < 22; ++i)
        pool->Add(Bullet(14, figure, 0, i, controller));
    figure->SetShotPool(0, pool);
    EXPECT_EQ(CountEffects(Level2DAvatar::kMuzzleFlashEffect), 0) << "no figure, no shot";
    controller->m_hPlayer = figure;
    m_Runner->m_fLevelTime = 2.0f;
    controller->OnSessionEvent(3, 7, 30);
    // Along +x and -x, each turned by -30 degrees.
    const float angles[2] = {-30.0f, 150.0f};
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        Ref<Level2DBullet> b = pool->get_Item(i);
        const float a = angles[i] / 57.29578f;
        EXPECT_EQ(b->m_fStartTime, 2.0f);
        EXPECT_EQ(b->m_iVelocityX, static_cast<int32_t>(500.0f * std::cos(a)));
        EXPECT_EQ(b->m_iVelocityY, static_cast<int32_t>(500.0f * std::sin(a)));
        const Z::Vector3 at = Root(b);
        EXPECT_NEAR(at.x, 100.0f + 40.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(at.y, -50.0f + 40.0f * std::sin(a), 1e-3f);
    }
    EXPECT_TRUE(pool->get_Item(2)->IsWaiting());
    EXPECT_EQ(figure->m_iShotPoolCursor, 1);
    EXPECT_EQ(CountEffects(Level2DAvatar::kMuzzleFlashEffect), 1);
}

TEST_F(Level2DBullets, TheBurstFiresOnceAtItsFrameEachBulletLaterByItsShareOfATurn)
{
    // The figure's own type 3: one a side, so one bullet toward +x and one
    // toward -x; 2 s per turn; 400 px/s; the bullets fly 2 beats (1 s).
    (*m_Config->m_aPatternCount)[2] = 1;
    (*m_Config->m_aPatternSpeed)[2] = 400.0f;
    m_Config->m_fBurstDelayPerTurn = 2.0f;
    m_Config->m_fBulletLifetimeRate = 0.5f;
    Ref<Level2DController> controller = NewController(m_Runner);
    controller->m_iHomingAttackFrame = 240;
    for (bool shortens : {false, true})
    {
        SCOPED_TRACE(shortens);
        m_Config->m_bBurstDelayShortensLife = shortens;
        Ref<Level2DSpawnRecord> r = Record();
        r->m_fKindParamD = 650.0f;
        Ref<Level2DAvatar> figure = BuildFigure(r, controller);
        Ref<List<Ref<Level2DBullet>>> pool = rt::New<List<Ref<Level2DBullet>>>();
        for (int32_t i = 0; i < 22; ++i)
            pool->Add(Bullet(22, figure, 0, i, controller));
        figure->SetBurstPool(0, pool);
        figure->Reset();
        EXPECT_FLOAT_EQ(figure->m_fBurstTime, 4.0f) << "frame 240 at 60 a second";
        figure->CheckBurst(3.99f);
        EXPECT_TRUE(pool->get_Item(0)->IsWaiting());
        m_Runner->m_fLevelTime = 4.0f;
        figure->CheckBurst(4.0f);
        // Toward +x: three quarters of a turn from up; toward -x: one quarter.
        Ref<Level2DBullet> east = pool->get_Item(0), west = pool->get_Item(1);
        EXPECT_NEAR(east->m_fStartTime, 4.0f + 1.5f, 1e-3f);
        EXPECT_NEAR(west->m_fStartTime, 4.0f + 0.5f, 1e-3f);
        EXPECT_NEAR(east->m_fLeaveTime, shortens ? 5.0f : 6.5f, 1e-3f);
        EXPECT_NEAR(west->m_fLeaveTime, shortens ? 5.0f : 5.5f, 1e-3f);
        EXPECT_EQ(east->m_iVelocityX, 400);
        EXPECT_EQ(west->m_iVelocityX, -400);
        EXPECT_TRUE(east->m_bFired);
        EXPECT_EQ(east->m_fStartSpeed, 650.0f);
        EXPECT_TRUE(pool->get_Item(2)->IsWaiting());
        // Once per reset: a later frame fires nothing more.
        east->m_fStartTime = 99.0f;
        figure->CheckBurst(8.0f);
        EXPECT_EQ(east->m_fStartTime, 99.0f);
        figure->Reset();
        EXPECT_TRUE(east->IsWaiting()) << "the figure's reset puts the burst back in its pool";
    }
}

TEST_F(Level2DBullets, TheFigureGetsEightShotPoolsAndABurstPoolAndLooseBulletsWaitInTheirLists)
{
    Ref<Level2DController> controller = NewController(m_Runner);
    Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
    configs->FillFrom(m_Table);
    Level2DElement::BuildPrefabCache();
    Ref<Level2DSpawnRecord> first = Record();
    first->m_iKind = 0;
    Ref<Level2DSpawnRecord> again = Record();
    again->m_iKind = 0;
    controller->CreateElement(first);
    controller->CreateElement(again);
    for (int32_t kind : {12, 14, 20, 9, 21})
    {
        Ref<Level2DSpawnRecord> r = Record();
        r->m_iKind = kind;
        controller->CreateElement(r);
    }
    Level2DElement::ReleasePrefabCache();
    configs->Clear();
    Ref<Level2DAvatar> figure = controller->m_hPlayer;
    ASSERT_NE(figure.Get(), nullptr);
    EXPECT_EQ(figure->m_hRespawnRecords->get_Count(), 1);
    for (int32_t m = 0; m < 8; ++m)
    {
        Ref<List<Ref<Level2DBullet>>> pool = (*figure->m_hShotPools)[m];
        ASSERT_NE(pool.Get(), nullptr);
        ASSERT_EQ(pool->get_Count(), 22);
        EXPECT_EQ(pool->get_Item(21)->m_iGroupIndex, m);
        EXPECT_EQ(pool->get_Item(21)->GetIndex(), 21);
        EXPECT_EQ(pool->get_Item(0)->GetKind(), 14);
        EXPECT_TRUE(pool->get_Item(0)->IsWaiting());
    }
    Ref<List<Ref<Level2DBullet>>> burst = (*figure->m_hBurstPools)[0];
    ASSERT_NE(burst.Get(), nullptr);
    EXPECT_EQ(burst->get_Item(0)->GetKind(), 22);
    // The pools and the loose kind 14 are the player's shots; loose 12
    // and 20 are hostiles; ring and boss bullets without their owner make
    // nothing.
    EXPECT_EQ(controller->m_hPlayerShots->get_Count(), 9 * 22 + 1);
    EXPECT_EQ(controller->m_hHostiles->get_Count(), 2);
    EXPECT_EQ(controller->m_hAllElements->get_Count(), 1 + 9 * 22 + 3);
    for (int32_t i = 0; i < controller->m_hAllElements->get_Count(); ++i)
        controller->m_hAllElements->get_Item(i)->Update(0.05f, 50.0f);
    EXPECT_FALSE(controller->m_hHostiles->get_Item(0)->m_bVisible);
    EXPECT_FALSE(controller->m_hPlayerShots->get_Item(9 * 22)->m_bVisible);
}

// A bundle without the burst's prefab: the figure keeps its shots, gets no
// burst pool and the set-up says why instead of failing half way.
TEST_F(Level2DBullets, AMissingBurstPrefabLeavesOutItsPoolWithAnErrorAndKeepsTheShots)
{
    m_Table->SetSlot(Level2DKinds::SlotOf(22), nullptr);
    Ref<Level2DController> controller = NewController(m_Runner);
    Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
    configs->FillFrom(m_Table);
    Level2DElement::BuildPrefabCache();
    Ref<Level2DSpawnRecord> first = Record();
    first->m_iKind = 0;
    behaviourtest::LogCapture log;
    ASSERT_EQ(Thrown([&] { controller->CreateElement(first); }), "");
    Level2DElement::ReleasePrefabCache();
    configs->Clear();
    Ref<Level2DAvatar> figure = controller->m_hPlayer;
    ASSERT_NE(figure.Get(), nullptr);
    EXPECT_EQ((*figure->m_hBurstPools)[0].Get(), nullptr);
    ASSERT_NE((*figure->m_hShotPools)[7].Get(), nullptr);
    EXPECT_EQ(controller->m_hPlayerShots->get_Count(), 8 * 22);
    int said = 0;
    for (const behaviourtest::LoggedEntry& e : log.Entries())
        said += e.message.find("no prefab for bullet kind 22") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1);
    ASSERT_EQ(Thrown([&] { figure->FireBurst(1, 0.0f); }), "");
}

// The presentation and the backgrounds over the same content: a 2D camera
// object with a UI child, a screen object with its own renderer, and
// backdrops on the sprite prefab.
class Level2DScreens : public Level2DStandard
{
protected:
    void SetUp() override
    {
        Level2DStandard::SetUp();
        // Render textures of every format and of the screen's sizes.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 4096;
        caps.hasDepthTexture = true;
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        m_Saved[0] = m->m_fUiScale;
        m_Saved[1] = m->m_fRenderScale;
        m_SavedHeight = m->m_iScreenHeight;
        m->m_iScreenHeight = 1080;
        m_Camera = rt::New<Z::GameObject>(rt::NewString(Level2DController::k2DCameraName))->AddComponent<Z::Camera>();
        m_Camera->set_depth(3.0f);
        m_Camera->set_clearFlags(3);
        m_Ui = Instance("level2d/elements/kind09");
        m_Ui->set_name(Str(Level2DController::kUiObjectName));
        m_Ui->get_transform()->SetParent(m_Camera->get_transform(), false);
        m_Ui->set_layer(5);
        m_Screen = Instance("level2d/elements/kind09");
    }
    void TearDown() override
    {
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        m->m_fUiScale = m_Saved[0];
        m->m_fRenderScale = m_Saved[1];
        m->m_iScreenHeight = m_SavedHeight;
        m_Camera = nullptr;
        m_Ui = nullptr;
        m_Screen = nullptr;
        Level2DStandard::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }
    void Scales(float ui, float render)
    {
        Services::GetScreenMetrics()->m_fUiScale = ui;
        Services::GetScreenMetrics()->m_fRenderScale = render;
    }
    Ref<Level2DController> Presenting()
    {
        Ref<Level2DController> c = NewController(m_Runner);
        c->m_bRenderToTexture = true;
        c->m_hScreenObject = m_Screen;
        c->SetUpPresentation(m_Camera->get_gameObject());
        return c;
    }
    Ref<Level2DBackground> Backdrop()
    {
        Ref<Level2DBackground> b = Instance("level2d/elements/kind09")->AddComponent<Level2DBackground>();
        for (int32_t i = 0; i < Level2DBackground::kLayers; ++i)
            b->layers->Add(rt::New<Level2DBackgroundLayer>());
        b->Init();
        return b;
    }
    static Z::Color Tint(Ref<Level2DBackground> b)
    {
        return b->GetNode()->m_hRenderer->get_sharedMaterial()->GetColor(Str(Level2DBackground::kTintProperty));
    }
    static bool Active(Ref<Level2DBackground> b) { return b->GetNode()->m_hGameObject->get_activeSelf(); }

    GraphicsCaps m_SavedCaps;
    float m_Saved[2] = {1.0f, 1.0f};
    int32_t m_SavedHeight = 0;
    Ref<Z::Camera> m_Camera;
    Ref<Z::GameObject> m_Ui;
    Ref<Z::GameObject> m_Screen;
};

TEST_F(Level2DScreens, TheLevelsTwoDCameraNeverDrawsTheHitBoxMarkers)
{
    // Markers made from a prefab on another layer are put on the markers'
    // layer; a level's own 2D camera drawing every layer draws all of them
    // but that one after the set-up.
    m_Table->LoadBulletPrefabs();
    ASSERT_NE(m_Table->m_hHitBoxMarker.Get(), nullptr);
    m_Table->m_hHitBoxMarker->set_layer(0);
    Ref<Level2DHitBox> r = rt::New<Level2DHitBox>();
    r->m_fWidth = r->m_fHeight = 8.0f;
    m_Config->m_hHitBoxes->Add(r);
    Ref<TestElement> e = Build(Record(), Instance("level2d/elements/kind09"));
    ASSERT_EQ(e->GetHitRenderers()->get_Count(), 1);
    EXPECT_EQ(e->GetHitRenderers()->get_Item(0)->get_gameObject()->get_layer(), 30);

    m_Camera->set_cullingMask(-1);
    Ref<Level2DController> c = NewController(m_Runner);
    c->Init(m_Runner);
    EXPECT_EQ(m_Camera->get_cullingMask(), ~(1 << 30));
}

TEST_F(Level2DScreens, TextureSizesAndOrthographicSizesFollowTheScales)
{
    struct Case
    {
        int32_t width, height;
        bool scale;
        float ui, render;
        int32_t wantW, wantH;
        float ortho;
    } cases[] = {
        {1280, 720, false, 1.5f, 1.5f, 1280, 720, 360.0f},
        {1280, 720, true, 1.5f, 1.5f, 1920, 1080, 540.0f},
        {1280, 720, true, 1.0f, 0.5f, 640, 360, 360.0f},
        {40, 10, false, 1.0f, 1.0f, 64, 64, 5.0f},
        {100, 100, true, 0.25f, 0.25f, 64, 64, 12.5f},
    };
    for (const Case& c : cases)
    {
        Scales(c.ui, c.render);
        Ref<Level2DController> controller = NewController(m_Runner);
        controller->m_iTextureWidth = c.width;
        controller->m_iTextureHeight = c.height;
        controller->m_bScaleTextureWithView = c.scale;
        int32_t w = 0;
        int32_t h = 0;
        controller->GetWantedTextureSize(&w, &h);
        EXPECT_EQ(w, c.wantW) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.wantH) << c.width << "x" << c.height;
        EXPECT_EQ(controller->GetRenderTextureOrthoSize(), c.ortho) << c.width << "x" << c.height;
    }
}

TEST_F(Level2DScreens, TheTextureShowsOnTheScreenAndStopAndStartSwapTheCameraAndLayers)
{
    Scales(1.5f, 1.5f);
    Ref<TestSession> session = rt::Cast<TestSession>(Services::m_hSession);
    Ref<Level2DController> c = Presenting();
    ASSERT_NE(c->m_hRenderTexture.Get(), nullptr);
    EXPECT_EQ(c->m_hRenderTexture->get_width(), 1920);
    EXPECT_EQ(c->m_hRenderTexture->get_height(), 1080);
    EXPECT_EQ(rt::ToUtf8(c->m_hRenderTexture->get_name().Get()), Level2DController::kTextureName);
    Ref<Z::Material> material = m_Screen->GetComponent<Z::Renderer>()->get_sharedMaterial();
    EXPECT_EQ(material->get_mainTexture().Get(), static_cast<Z::Texture*>(c->m_hRenderTexture.Get()));
    ASSERT_NE(c->m_hOverlayCamera.Get(), nullptr);
    EXPECT_FALSE(c->m_hOverlayCamera->get_enabled());
    EXPECT_EQ(c->m_hOverlayCamera->get_cullingMask(), 1 << 19);
    EXPECT_EQ(c->m_hOverlayCamera->get_clearFlags(), 4);
    EXPECT_EQ(c->m_hOverlayCamera->get_depth(), 2.0f);
    EXPECT_EQ(c->m_hOverlayCamera->get_orthographicSize(), 540.0f);
    EXPECT_EQ(c->m_hUiObject.Get(), m_Ui.Get());
    // Nothing changes on the 2D camera before the first start.
    EXPECT_EQ(m_Camera->get_targetTexture().Get(), nullptr);

    for (int32_t pass = 0; pass < 2; ++pass)
    {
        c->StartPresentation();
        EXPECT_EQ(m_Camera->get_targetTexture().Get(), c->m_hRenderTexture.Get()) << pass;
        EXPECT_EQ(m_Camera->get_clearFlags(), 2);
        EXPECT_EQ(m_Camera->get_depth(), -1.0f);
        EXPECT_EQ(m_Camera->get_orthographicSize(), 540.0f);
        EXPECT_EQ(m_Camera->get_backgroundColor(), c->m_BackgroundColour);
        EXPECT_TRUE(c->m_hOverlayCamera->get_enabled());
        EXPECT_TRUE(session->m_bPresenting);
        EXPECT_EQ(m_Ui->get_layer(), 19) << pass;
        EXPECT_TRUE(c->m_bPostEffectHooked);

        c->StopPresentation();
        EXPECT_EQ(m_Camera->get_targetTexture().Get(), nullptr) << pass;
        EXPECT_EQ(m_Camera->get_clearFlags(), 3);
        EXPECT_EQ(m_Camera->get_depth(), 3.0f);
        EXPECT_EQ(m_Camera->get_orthographicSize(), 540.0f);
        EXPECT_FALSE(c->m_hOverlayCamera->get_enabled());
        EXPECT_FALSE(session->m_bPresenting);
        EXPECT_EQ(m_Ui->get_layer(), 5) << pass;
        EXPECT_FALSE(c->m_bPostEffectHooked);
    }

    // A change of the render scale re-creates the texture once.
    c->StartPresentation();
    Ref<Z::RenderTexture> first = c->m_hRenderTexture;
    c->Tick(0.016f, 0.0f);
    EXPECT_EQ(c->m_hRenderTexture.Get(), first.Get());
    Scales(1.5f, 1.0f);
    c->Tick(0.016f, 0.0f);
    Ref<Z::RenderTexture> second = c->m_hRenderTexture;
    ASSERT_NE(second.Get(), first.Get());
    EXPECT_EQ(second->get_width(), 1280);
    EXPECT_EQ(second->get_height(), 720);
    EXPECT_EQ(m_Camera->get_targetTexture().Get(), second.Get());
    EXPECT_EQ(material->get_mainTexture().Get(), static_cast<Z::Texture*>(second.Get()));
    c->Tick(0.016f, 0.0f);
    EXPECT_EQ(c->m_hRenderTexture.Get(), second.Get());

    // The offset keyword follows the two offsets.
    c->OnRenderScreen();
    EXPECT_FALSE(material->IsKeywordEnabled(Str(Level2DController::kOffsetKeyword)));
    c->m_vScreenOffsetB = Z::Vector2(0.0f, -0.01f);
    c->OnRenderScreen();
    EXPECT_TRUE(material->IsKeywordEnabled(Str(Level2DController::kOffsetKeyword)));
    EXPECT_EQ(material->GetColor(Str(Level2DController::kOffsetBProperty)), Z::Color(0.0f, -0.01f, 0.0f, 0.0f));

    // Teardown gives the camera back and drops the overlay.
    c->OnDestroy();
    EXPECT_EQ(c->m_hRenderTexture.Get(), nullptr);
    EXPECT_EQ(c->m_hOverlayCamera.Get(), nullptr);
    EXPECT_EQ(m_Camera->get_targetTexture().Get(), nullptr);
    EXPECT_EQ(m_Ui->get_layer(), 5);
}

TEST_F(Level2DScreens, WithoutTheTextureSwitchTheScreenIsHiddenAndNoTextureExists)
{
    Ref<Level2DController> c = NewController(m_Runner);
    c->m_hScreenObject = m_Screen;
    c->SetUpPresentation(m_Camera->get_gameObject());
    EXPECT_FALSE(m_Screen->get_activeSelf());
    EXPECT_EQ(c->m_hRenderTexture.Get(), nullptr);
    c->StartPresentation();
    EXPECT_EQ(m_Camera->get_targetTexture().Get(), nullptr);
    // Without a 2D camera object the screen keeps its state.
    Ref<Level2DController> d = NewController(m_Runner);
    d->m_bRenderToTexture = true;
    d->m_hScreenObject = m_Screen;
    d->SetUpPresentation(nullptr);
    EXPECT_FALSE(m_Screen->get_activeSelf());
    EXPECT_EQ(d->m_hRenderTexture.Get(), nullptr);
}

// The layers follow the figure by the controller's parallax times the level
// settings' scale, and sit at the level's own offset once the last
// background is current; the follow step adds to the settings' accumulators.
TEST_F(Level2DScreens, BackgroundsMoveByTheLevelsParallaxScaleAndTakeItsOffsetOnTheLastBackground)
{
    Ref<RenderFxSettings> fx = m_Runner->get_gameObject()->AddComponent<RenderFxSettings>();
    Level2DRecord& r = fx->m_level2DRecord;
    r.m_fParallaxScale = 0.5f;
    r.m_fOffsetX = 40.0f;
    r.m_fOffsetY = -12.0f;
    r.m_fAngle = 15.0f;
    m_Runner->m_hFxSettings = fx;
    Ref<Level2DController> c = NewController(m_Runner);
    c->m_hLevelComponent = fx;
    c->m_vBgParallax = Z::Vector2(256.0f, 128.0f);
    std::vector<Ref<Level2DBackground>> b = {Backdrop(), Backdrop()};
    c->m_hFoundBackgrounds = rt::NewArray<Ref<Level2DBackground>>(2);
    c->m_aBackgroundFrames = rt::NewArray<int32_t>(2);
    c->m_aBackgroundLayers = rt::NewArray<Ref<Level2DBackground>>(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        (*c->m_hFoundBackgrounds)[i] = b[i];
        (*c->m_aBackgroundFrames)[i] = i * 600;
        (*c->m_aBackgroundLayers)[i] = b[i];
    }
    auto moved = [&](int32_t i) { return b[i]->GetNode()->m_hTransform->get_localPosition() - b[i]->GetNode()->m_localPosition; };
    c->SeekBackgrounds(0.0f);
    c->m_vSmoothedFigurePosition = Z::Vector2(0.25f, -0.1f);
    c->StepBackgrounds(0.0f, 0.0f);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(moved(i).x, 0.25f * 256.0f * 0.5f);
        EXPECT_FLOAT_EQ(moved(i).y, -0.1f * 128.0f * 0.5f);
    }
    c->SeekBackgrounds(11.0f);
    ASSERT_EQ(c->m_iCurrentBackground, 1);
    c->StepBackgrounds(0.0f, 11.0f);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(moved(i).x, 40.0f);
        EXPECT_FLOAT_EQ(moved(i).y, -12.0f);
    }
    EXPECT_FLOAT_EQ(c->GetLevelOffsetX(), 40.0f);
    EXPECT_FLOAT_EQ(c->GetLevelOffsetY(), -12.0f);
    EXPECT_FLOAT_EQ(c->GetLevelAngle(), 15.0f);

    // Follow: without a figure the screen position is 0, whose sign is 1,
    // so a linear curve gives 0 and the accumulators stay.
    r.m_fFollowStrength = 2.0f;
    r.m_fFollowWeightX = 3.0f;
    r.m_fFollowWeightY = 5.0f;
    c->m_vSmoothedFigurePosition = Z::Vector2(0.0f, 0.0f);
    c->m_hFollowX = Z::AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 1.2f);
    c->m_hFollowY = Z::AnimationCurve::Linear(0.0f, 0.4f, 1.0f, 1.4f);
    c->TickLate(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(r.m_fFollowX, 2.0f * 0.2f * 0.5f * 3.0f);
    EXPECT_FLOAT_EQ(r.m_fFollowY, 2.0f * 0.4f * 0.5f * 5.0f);

    // Without level settings there is no parallax and no offset.
    c->m_hLevelComponent = nullptr;
    c->SeekBackgrounds(0.0f);
    c->m_vSmoothedFigurePosition = Z::Vector2(0.25f, -0.1f);
    c->StepBackgrounds(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(moved(0).x, 0.0f);
    EXPECT_FLOAT_EQ(c->GetLevelAngle(), 0.0f);
}

TEST_F(Level2DScreens, BackgroundsDissolveThroughTheTransitionColourAndSwitchAtTheHalf)
{
    Ref<Level2DController> c = NewController(m_Runner);
    std::vector<Ref<Level2DBackground>> b = {Backdrop(), Backdrop(), Backdrop()};
    c->m_hFoundBackgrounds = rt::NewArray<Ref<Level2DBackground>>(3);
    c->m_aBackgroundFrames = rt::NewArray<int32_t>(3);
    c->m_aBackgroundLayers = rt::NewArray<Ref<Level2DBackground>>(3);
    const int32_t frames[3] = {0, 30, 60};
    for (int32_t i = 0; i < 3; ++i)
    {
        (*c->m_hFoundBackgrounds)[i] = b[i];
        (*c->m_aBackgroundFrames)[i] = frames[i];
        (*c->m_aBackgroundLayers)[i] = b[i];
    }
    c->SeekBackgrounds(0.2f);
    EXPECT_TRUE(Active(b[0]));
    EXPECT_FALSE(Active(b[1]));
    EXPECT_EQ(Tint(b[0]), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));

    // Both later frames passed in one step: the last one is the target.
    c->StepBackgrounds(0.0f, 1.0f);
    EXPECT_TRUE(c->m_bTransitionRunning);
    EXPECT_EQ(c->m_iTargetBackground, 2);
    c->StepBackgrounds(0.25f, 1.25f);
    EXPECT_EQ(Tint(b[0]), Z::Color(0.0f, 0.0f, 0.0f, 0.5f)) << "halfway to the colour at a quarter";
    EXPECT_TRUE(Active(b[0]));
    c->StepBackgrounds(0.25f, 1.5f);
    EXPECT_FALSE(Active(b[0])) << "the layer switches at the half";
    EXPECT_TRUE(Active(b[2]));
    EXPECT_EQ(c->m_iCurrentBackground, 2);
    EXPECT_EQ(Tint(b[2]), Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    c->StepBackgrounds(0.25f, 1.75f);
    EXPECT_EQ(Tint(b[2]), Z::Color(0.0f, 0.0f, 0.0f, 0.5f));
    c->StepBackgrounds(0.3f, 2.05f);
    EXPECT_FALSE(c->m_bTransitionRunning);
    EXPECT_EQ(Tint(b[2]), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));

    // A seek picks the background of its frame at once; without
    // transitions it leaves every layer inactive.
    c->SeekBackgrounds(0.6f);
    EXPECT_TRUE(Active(b[1]));
    EXPECT_FALSE(Active(b[2]));
    EXPECT_EQ(c->m_iCurrentBackground, 1);
    c->m_bUseBgTransitions = false;
    c->SeekBackgrounds(2.0f);
    for (const auto& layer : b)
    {
        EXPECT_FALSE(Active(layer));
    }
}

// --- pickups, cannons and rings ---------------------------------------------------

// Elements made by the controller's own set-up from one record each, on the
// kind-9 sprite so that they have a renderer; their bullets from the bare
// templates.  Timing as the element world's: intro 1 s, leave 0.5 s,
// collect 2 s, recoil 0.5 s at 120 BPM.
class Level2DOwners : public Level2DBullets
{
protected:
    void SetUp() override
    {
        Level2DBullets::SetUp();
        for (int32_t kind : {1, 4, 6, 7, 8, 9, 11, 21, 23})
            m_Table->SetSlot(Level2DKinds::SlotOf(kind), m_Prefab);
        m_Controller = NewController(m_Runner);
    }
    void TearDown() override
    {
        m_Controller = nullptr;
        Level2DBullets::TearDown();
    }
    Ref<Level2DElement> Make(Ref<Level2DSpawnRecord> r)
    {
        if (r->m_hPrefab == nullptr)
            r->m_hPrefab = Instance("level2d/elements/kind09");
        Ref<Level2DConfigTable> configs = Services::m_hTunables->GetLevel2DConfigTable();
        configs->FillFrom(m_Table);
        Level2DElement::BuildPrefabCache();
        const int32_t before = m_Controller->m_hAllElements->get_Count();
        m_Controller->CreateElement(r);
        Level2DElement::ReleasePrefabCache();
        configs->Clear();
        return m_Controller->m_hAllElements->get_Count() > before ? m_Controller->m_hAllElements->get_Item(before) : nullptr;
    }
    Ref<Level2DSpawnRecord> Of(int32_t kind, int32_t x, int32_t y, float leave = -1.0f)
    {
        Ref<Level2DSpawnRecord> r = Record();
        r->m_iKind = kind;
        r->m_iPositionX = x;
        r->m_iPositionY = y;
        r->m_iVelocityX = 0;
        r->m_fLeaveTime = leave;
        return r;
    }
    // Every element, in the controller's order, at the level time.
    void Step(float dt, float t)
    {
        m_Runner->m_fLevelTime = t;
        for (int32_t i = 0; i < m_Controller->m_hAllElements->get_Count(); ++i)
            m_Controller->m_hAllElements->get_Item(i)->Update(dt, t);
    }
    void StepTo(float from, float to, float dt = 0.05f)
    {
        for (int32_t i = 0; from + dt * static_cast<float>(i) < to + 1e-4f; ++i)
            Step(dt, from + dt * static_cast<float>(i));
    }
    // The element's sprite with a node under it holding `points` nodes: a
    // cannon's muzzle, a ship's gun rig.
    Ref<Z::GameObject> WithRig(int32_t points)
    {
        Ref<Z::GameObject> sprite = Instance("level2d/elements/kind09");
        Ref<Z::GameObject> rig = rt::New<Z::GameObject>(rt::NewString("Rig"));
        rig->get_transform()->SetParent(sprite->get_transform(), false);
        for (int32_t i = 0; i < points; ++i)
            rt::New<Z::GameObject>(rt::NewString("Point"))->get_transform()->SetParent(rig->get_transform(), false);
        return sprite;
    }
    Ref<Level2DController> m_Controller;
};

TEST_F(Level2DOwners, TheFigureLooksUpItsShotChargeAndBurstSoundsAndAnUnknownNameGivesNone)
{
    Ref<GameAudioManager> savedAudio = Services::m_hAudio;
    const struct
    {
        bool named;
        int32_t shot, charge, burst;
    } cases[] = {{true, 51, 52, 53}, {false, 0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.named);
        Services::m_hAudio = static_cast<GameAudioManager*>(rt::NewObject(rt::ClassOf<GameAudioManager>()));
        Services::m_hAudio->m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
        if (c.named)
        {
            Services::m_hAudio->m_hIdByName->set_Item(rt::NewString(Level2DAvatar::kShotSoundName), 51);
            Services::m_hAudio->m_hIdByName->set_Item(rt::NewString(Level2DAvatar::kChargeSoundName), 52);
            Services::m_hAudio->m_hIdByName->set_Item(rt::NewString(Level2DAvatar::kBurstSoundName), 53);
        }
        m_Controller->m_hPlayer = nullptr;
        Ref<Level2DAvatar> figure = rt::Cast<Level2DAvatar>(Make(Of(0, -200, 0)));
        ASSERT_NE(figure.Get(), nullptr);
        EXPECT_EQ(figure->m_iShotSoundId, c.shot);
        EXPECT_EQ(figure->m_iChargeSoundId, c.charge);
        EXPECT_EQ(figure->m_iBurstSoundId, c.burst);
    }
    Services::m_hAudio = savedAudio;
}

TEST_F(Level2DOwners, RingAndBossBulletsEndTheirIntroWithTheirOwnerAndLooseOnesByTheirOwnTimes)
{
    Ref<Level2DBullet> owner = Bullet(12);
    owner->m_fStartTime = 0.0f;
    const float intro = owner->GetIntroDuration();
    ASSERT_GT(intro, 0.0f);
    for (int32_t kind : {9, 21, 13})
    {
        SCOPED_TRACE(kind);
        Ref<Level2DBullet> tied = Bullet(kind, owner, 0, 0);
        Ref<Level2DBullet> loose = Bullet(kind);
        // The bullets start long after the owner.
        tied->m_fStartTime = loose->m_fStartTime = 10.0f;
        const bool followsOwner = kind != 13;
        m_Runner->m_fLevelTime = intro + 0.5f;
        EXPECT_EQ(tied->IsIntroDone(), followsOwner);
        EXPECT_EQ(tied->IsTouchable(), followsOwner);
        EXPECT_FALSE(loose->IsIntroDone());
        m_Runner->m_fLevelTime = 10.0f + intro + 0.5f;
        EXPECT_TRUE(tied->IsIntroDone());
        EXPECT_TRUE(loose->IsIntroDone());
        // A restart of the owner starts its intro again, and the tied bullet's with it.
        owner->m_fRestartTime = 10.0f + intro;
        EXPECT_EQ(tied->IsIntroDone(), !followsOwner);
        owner->m_fRestartTime = 0.0f;
    }
}

TEST_F(Level2DOwners, APickupLeavesAtItsLeaveTimeAndOneDriftingOffScreenHidesTheNextFrameWithoutAReport)
{
    Ref<Level2DPickup> p = rt::Cast<Level2DPickup>(Make(Of(1, 100, 50, 5.0f)));
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_EQ(m_Controller->m_hPickups->get_Count(), 1);
    StepTo(0.0f, 4.95f);
    EXPECT_TRUE(p->m_bVisible);
    EXPECT_FALSE(p->IsLeaving());
    Step(0.05f, 5.0f);
    EXPECT_TRUE(p->IsLeaving()) << "a leave time equal to the level time leaves";
    StepTo(5.05f, 5.7f);
    EXPECT_FALSE(p->m_bVisible);
    EXPECT_TRUE(p->m_bKindFlag);

    Ref<Level2DSpawnRecord> r = Of(1, 900, 0);
    r->m_iVelocityX = 2000;
    Ref<Level2DPickup> q = rt::Cast<Level2DPickup>(Make(r));
    StepTo(5.75f, 5.75f);
    q->SeekTo(3.0f);
    int32_t frame = 0;
    float t = 3.0f;
    for (; frame < 40 && !q->IsLeaving(); ++frame, t += 0.05f)
        Step(0.05f, t);
    ASSERT_TRUE(q->IsLeaving());
    EXPECT_TRUE(q->m_bVisible) << "the frame that finds it off screen still shows it";
    EXPECT_FALSE(q->m_bKindFlag);
    Step(0.05f, t);
    EXPECT_FALSE(q->m_bVisible);
    EXPECT_TRUE(q->m_bKindFlag);
    EXPECT_TRUE(Session()->m_ScoreEvents.empty()) << "leaving reports nothing";
}

TEST_F(Level2DOwners, ACollectedPickupFliesIntoTheFigureAndReportsItsKindsEventTheFrameAfterItsCollect)
{
    Make(Of(0, -300, 120));
    Ref<Level2DPickup> eights[3];
    for (Ref<Level2DPickup>& e : eights)
        e = rt::Cast<Level2DPickup>(Make(Of(8, 200, -100)));
    EXPECT_EQ(eights[0]->m_iSequenceIndex, 0);
    EXPECT_EQ(eights[2]->m_iSequenceIndex, 2);
    m_Controller->m_bAltTexture = true;
    EXPECT_EQ(rt::Cast<Level2DPickup>(Make(Of(8, 0, 0)))->m_iSequenceIndex, 3) << "the alternate look numbers them 3";
    EXPECT_EQ(m_Controller->m_iKind8Counter, 1);
    Ref<Level2DSpawnRecord> drifting = Of(8, 400, 300);
    drifting->m_hPathCurveX = Line({{0.0f, 0.0f}, {1.0f, 80.0f}});
    Ref<Level2DPickup> eight = rt::Cast<Level2DPickup>(Make(drifting));
    Ref<Level2DPickup> eleven = rt::Cast<Level2DPickup>(Make(Of(11, -200, -200)));
    Ref<Level2DPickup> one = rt::Cast<Level2DPickup>(Make(Of(1, 300, 200)));
    Ref<Level2DElement> figure = m_Controller->m_hPlayer;
    Ref<Level2DElement> enemy = Make(Of(2, 0, 300));
    StepTo(0.0f, 3.5f);

    EXPECT_FALSE(eight->TouchedBy(enemy)) << "only the figure collects";
    EXPECT_FALSE(eight->m_bTouched);
    for (Ref<Level2DPickup> p : {eight, eleven, one})
    {
        EXPECT_TRUE(p->IsCollectable());
        EXPECT_TRUE(p->TouchedBy(figure));
    }
    EXPECT_FALSE(eight->TouchedBy(figure)) << "collected once";
    // The collect lasts 2 s: the timer reaches it on the 8th step, passes it
    // on the 9th, and the report comes on the 10th.
    for (int32_t k = 1; k <= 9; ++k)
    {
        Step(0.25f, 3.5f + 0.25f * static_cast<float>(k));
        if (k == 8)
        {
            const Z::Vector3 at = eight->GetLocalPosition(), to = m_Controller->GetFigureLocalPosition();
            EXPECT_NEAR(at.x, to.x, 1e-3f);
            EXPECT_NEAR(at.y, to.y, 1e-3f);
        }
    }
    EXPECT_TRUE(Session()->m_ScoreEvents.empty());
    EXPECT_TRUE(eight->m_bVisible);
    Step(0.25f, 6.0f);
    using Event = std::pair<int32_t, int32_t>;
    EXPECT_EQ(Session()->m_ScoreEvents, (std::vector<Event>{{9, 3}, {2, -1}, {10, -1}}));
    EXPECT_FALSE(eight->m_bVisible);
    Step(0.25f, 6.25f);
    EXPECT_EQ(Session()->m_ScoreEvents.size(), 3u) << "reported once";
}

TEST_F(Level2DOwners, ACannonFiresOneBulletPerBeatFromItsPoolNeverOnItsFirstMainStep)
{
    const Screen720 screen;
    m_Config->m_fMuzzleDistance = 40.0f;
    m_Controller->m_iCannonBulletCount = 20;
    Ref<Level2DSpawnRecord> cr = Of(6, 0, 0);
    cr->m_hPrefab = WithRig(1);
    Ref<Level2DCannon> c = rt::Cast<Level2DCannon>(Make(cr));
    ASSERT_NE(c.Get(), nullptr);
    ASSERT_EQ(c->GetPoolSize(), 20);
    ASSERT_NE(c->m_hMuzzle, nullptr);
    EXPECT_EQ(m_Controller->m_hHostiles->get_Count(), 21);
    EXPECT_EQ(c->GetPooled(0)->GetKind(), 12);
    StepTo(0.0f, 2.95f);
    for (int32_t i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(c->GetPooled(i)->IsWaiting());
    }
    Step(0.05f, 3.0f);
    EXPECT_EQ(CountEffects(Level2DCannon::kMuzzleFlashEffect), 0) << "the first main step";
    // Its appear effect came with that step, at its point (the centre).
    const std::vector<TestSession::Effect> appear = EffectsOf(Level2DStandardElement::kAppearEffect);
    ASSERT_EQ(appear.size(), 1u);
    EXPECT_EQ(appear[0].x, 0.0f);
    EXPECT_EQ(appear[0].y, 0.0f);
    EXPECT_EQ(c->m_iNextBullet, 0);

    std::vector<float> shots;
    float firstOfSecondRound = -1.0f;
    for (int32_t i = 1; i <= 220 && shots.size() < 21; ++i)
    {
        const float t = 3.0f + 0.05f * static_cast<float>(i);
        const int32_t before = CountEffects(Level2DCannon::kMuzzleFlashEffect);
        Step(0.05f, t);
        if (CountEffects(Level2DCannon::kMuzzleFlashEffect) == before)
            continue;
        ASSERT_EQ(CountEffects(Level2DCannon::kMuzzleFlashEffect), before + 1) << t;
        // The flash rides the muzzle's point for the bullet's intro.
        const TestSession::Effect flash = EffectsOf(Level2DCannon::kMuzzleFlashEffect).back();
        EXPECT_EQ(flash.on, c->m_hMuzzle->GetChild(0).Get());
        EXPECT_FLOAT_EQ(flash.duration, c->GetPooled(0)->GetIntroDuration());
        shots.push_back(t);
        if (shots.size() == 1)
        {
            Ref<Level2DBullet> b = c->GetPooled(0);
            EXPECT_EQ(b->m_fStartTime, t);
            EXPECT_NEAR(b->m_fLeaveTime, t + 0.5f, 1e-4f) << "one beat of life";
            EXPECT_NEAR(std::abs(b->m_iVelocityX), 0, 10);
            EXPECT_NEAR(b->m_iVelocityY, 500, 2);
            const Z::Vector3 at = b->m_hRootNode->m_hTransform->get_localPosition();
            EXPECT_NEAR(at.x, 0.0f, 1.0f);
            EXPECT_NEAR(at.y, 40.0f, 0.5f) << "at the muzzle";
            EXPECT_FLOAT_EQ(at.z, 5.0f);
        }
        if (shots.size() == 21)
            firstOfSecondRound = c->GetPooled(0)->m_fStartTime;
    }
    ASSERT_EQ(shots.size(), 21u);
    for (size_t i = 1; i < shots.size(); ++i)
    {
        EXPECT_NEAR(shots[i] - shots[i - 1], 0.5f, 0.051f) << i;
    }
    EXPECT_EQ(c->m_iShotSoundCount, 21);
    EXPECT_EQ(firstOfSecondRound, shots.back()) << "the 21st shot reuses the first bullet";
    EXPECT_EQ(c->m_iNextBullet, 1);
}

TEST_F(Level2DOwners, AShipFiresFromBothGunPointsWithOneSoundAndAnOffScreenCannonFiresSilently)
{
    m_Config->m_vGunPointA = Z::Vector3(-30.0f, 10.0f, 0.0f);
    m_Config->m_vGunPointB = Z::Vector3(30.0f, 10.0f, 0.0f);
    m_Controller->m_iShipBulletCount = 6;
    Ref<Level2DSpawnRecord> sr = Of(4, 100, 0);
    sr->m_hPrefab = WithRig(2);
    Ref<Level2DCannon> ship = rt::Cast<Level2DCannon>(Make(sr));
    ASSERT_EQ(ship->GetPoolSize(), 6);
    ASSERT_NE(ship->m_hGunRig, nullptr);
    EXPECT_EQ(ship->GetPooled(0)->GetKind(), 13);
    StepTo(0.0f, 3.0f);
    float t = 3.05f;
    for (; t < 4.0f && ship->m_iNextBullet == 0; t += 0.05f)
        Step(0.05f, t);
    ASSERT_EQ(ship->m_iNextBullet, 2) << "two bullets per wrap";
    // A flash on each gun point, for its bullet's intro; one sound.
    const std::vector<TestSession::Effect> flashes = EffectsOf(Level2DCannon::kGunFlashEffect);
    ASSERT_EQ(flashes.size(), 2u);
    for (int32_t g = 0; g < 2; ++g)
    {
        EXPECT_EQ(flashes[g].on, ship->m_hGunRig->GetChild(g).Get()) << g;
        EXPECT_FLOAT_EQ(flashes[g].duration, ship->GetPooled(g)->GetIntroDuration()) << g;
    }
    EXPECT_EQ(CountEffects(Level2DCannon::kMuzzleFlashEffect), 0);
    EXPECT_EQ(ship->m_iShotSoundCount, 1);
    for (int32_t g = 0; g < 2; ++g)
    {
        Ref<Level2DBullet> b = ship->GetPooled(g);
        const Z::Vector3 at = b->m_hRootNode->m_hTransform->get_localPosition();
        EXPECT_NEAR(at.x, g == 0 ? 70.0f : 130.0f, 1e-3f);
        EXPECT_NEAR(at.y, 10.0f, 1e-3f);
        EXPECT_EQ(b->m_iVelocityY, 500);
    }
    EXPECT_GT(ship->m_fRecoilDelay, 0.9f) << "the recoil waits for the bullet's intro";

    // A moving ship's bullets travel with it through their intro, then fly
    // on by themselves.
    Ref<Level2DSpawnRecord> moving = Of(4, -300, 0);
    moving->m_iVelocityX = 100;
    moving->m_fHitTime = 20.0f;
    Ref<Level2DCannon> mover = rt::Cast<Level2DCannon>(Make(moving));
    StepTo(19.0f, 20.0f);
    float when = 20.05f;
    for (; when < 21.0f && mover->m_iNextBullet == 0; when += 0.05f)
        Step(0.05f, when);
    ASSERT_EQ(mover->m_iNextBullet, 2);
    Ref<Level2DBullet> riding = mover->GetPooled(0);
    const float x0 = riding->GetLocalPosition().x;
    EXPECT_NEAR(x0 - mover->GetLocalPosition().x, -30.0f, 1.0f);
    // Within its life of one beat, so still in its 1-s intro.
    StepTo(when, when + 0.35f);
    EXPECT_NEAR(riding->GetLocalPosition().x - x0, 100.0f * 0.4f, 6.0f) << "it rode its ship";
    EXPECT_NEAR(riding->GetLocalPosition().y, 10.0f, 1e-3f) << "it has not come out";

    // Far off screen but its bullets could reach the field: it keeps
    // firing, without flash or sound.
    m_Controller->m_iCannonBulletCount = 4;
    Ref<Level2DSpawnRecord> r = Of(23, 1300, 0);
    r->m_hPrefab = WithRig(1);
    r->m_fHitTime = t + 1.0f;
    Ref<Level2DCannon> far = rt::Cast<Level2DCannon>(Make(r));
    far->SeekTo(t);
    StepTo(t, t + 3.0f);
    EXPECT_TRUE(far->IsOffScreen());
    EXPECT_TRUE(far->KeepsOffScreen());
    EXPECT_FALSE(far->IsLeaving());
    EXPECT_FALSE(far->GetPooled(0)->IsWaiting()) << "it fired";
    ASSERT_NE(far->m_hMuzzle, nullptr);
    EXPECT_EQ(CountEffects(Level2DCannon::kMuzzleFlashEffect), 0);
    EXPECT_EQ(far->m_iShotSoundCount, 0);
}

TEST_F(Level2DOwners, AShipsBulletWithTheFollowFlagMovesOnWithItsShipAlongTheShipsOwnAxisOnly)
{
    m_Controller->m_iShipBulletCount = 2;
    // Ships moving 100 px/s along +x and 50 along +y, heading up or turned
    // 30 degrees, with and without the flag; a cannon's bullet never follows.
    const struct
    {
        int32_t kind;
        uint32_t flag;
        float rotation;
    } cases[] = {{4, 1u, 0.0f}, {4, 0u, 0.0f}, {4, 1u, 30.0f}, {6, 1u, 0.0f}};
    std::vector<Z::Vector3> moved;
    std::vector<bool> faces;
    for (size_t i = 0; i < 4; ++i)
    {
        Ref<Level2DSpawnRecord> r = Of(cases[i].kind, -300, -300 + 150 * int32_t(i));
        r->m_iVelocityX = 100;
        r->m_iVelocityY = 50;
        r->m_fRotation = cases[i].rotation;
        r->m_uSpawnFlag = cases[i].flag;
        Ref<Level2DCannon> ship = rt::Cast<Level2DCannon>(Make(r));
        ASSERT_NE(ship, nullptr);
        ASSERT_GT(ship->GetPoolSize(), 0);
        Ref<Level2DBullet> b = ship->GetPooled(0);
        const Z::Vector3 from = b->m_hRootNode->m_hTransformState->m_position;
        b->AddFollowStep(0.5f);
        moved.push_back(b->m_hRootNode->m_hTransformState->m_position - from);
        faces.push_back(b->FacesItsMotion());
    }
    // Heading up: the ship's x motion only, half a second of it.
    EXPECT_NEAR(moved[0].x, 50.0f, 1e-3f);
    EXPECT_NEAR(moved[0].y, 0.0f, 1e-3f);
    EXPECT_FALSE(faces[0]) << "a following bullet keeps its facing";
    EXPECT_EQ(moved[1], Z::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(faces[1]);
    // The root turned by -30 degrees: the motion's share along that axis,
    // (100 cos 30 - 50 sin 30) along (cos 30, -sin 30), for half a second.
    const float c = std::cos(30.0f * 3.14159265f / 180.0f), sn = std::sin(30.0f * 3.14159265f / 180.0f);
    const float along = 100.0f * c - 50.0f * sn;
    EXPECT_NEAR(moved[2].x, 0.5f * along * c, 1e-2f);
    EXPECT_NEAR(moved[2].y, -0.5f * along * sn, 1e-2f);
    EXPECT_EQ(moved[3], Z::Vector3(0.0f, 0.0f, 0.0f)) << "kind 12 has no follow rule";
}

TEST_F(Level2DOwners, ACannonWithoutBulletsIsRefusedAtSetUpWithALoggedErrorAndRunsWithoutFiring)
{
    m_Controller->m_iCannonBulletCount = 0;
    behaviourtest::LogCapture log;
    Ref<Level2DCannon> c;
    ASSERT_EQ(Thrown([&] { c = rt::Cast<Level2DCannon>(Make(Of(6, 0, 0))); }), "");
    ASSERT_NE(c.Get(), nullptr);
    EXPECT_EQ(c->GetPoolSize(), 0);
    bool said = false;
    for (const behaviourtest::LoggedEntry& e : log.Entries())
        said = said || (e.message.find("kind 6") != std::string::npos && e.message.find("asks for 0") != std::string::npos);
    EXPECT_TRUE(said);
    ASSERT_EQ(Thrown([&] { StepTo(0.0f, 5.0f); }), "");
    EXPECT_EQ(CountEffects(Level2DCannon::kMuzzleFlashEffect), 0);
    EXPECT_EQ(c->m_iShotSoundCount, 0);
    EXPECT_TRUE(c->m_bVisible);
}

TEST_F(Level2DOwners, ARingCarriesItsBulletsOnItsCircleAndReleasesThemOutwardAtItsLeaveTime)
{
    const Screen720 screen;
    m_Config->m_fRadius = 100.0f;
    Ref<Level2DSpawnRecord> r = Of(7, 0, 0, 5.0f);
    r->m_iKindParamB = 4;
    Ref<Level2DBulletRing> ring = rt::Cast<Level2DBulletRing>(Make(r));
    ASSERT_NE(ring.Get(), nullptr);
    ASSERT_NE(ring->m_hChildren.Get(), nullptr);
    ASSERT_EQ(ring->m_hChildren->get_Count(), 4);
    const Z::Vector2 places[4] = {{0.0f, 100.0f}, {-100.0f, 0.0f}, {0.0f, -100.0f}, {100.0f, 0.0f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<Level2DElement> b = ring->m_hChildren->get_Item(i);
        EXPECT_EQ(b->GetKind(), 9);
        EXPECT_EQ(b->m_hRootNode->m_hTransform->get_parent().Get(), ring->m_hAuxNode->m_hTransform.Get()) << "rides the anchor";
        const Z::Vector3 at = b->m_hRootNode->m_hTransform->get_localPosition();
        EXPECT_NEAR(at.x, places[i].x, 1.0f) << i;
        EXPECT_NEAR(at.y, places[i].y, 1.0f) << i;
        EXPECT_EQ(b->m_fStartTime, ring->m_fStartTime) << "it waits for its ring";
    }
    EXPECT_EQ(ring->GetBulletDirection(4), Z::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ring->GetBulletDirection(-1), Z::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(ring->GetBulletDirection(3).x, 1.0f, 1e-5f);

    StepTo(0.0f, 4.95f);
    EXPECT_EQ(ring->m_hChildren->get_Item(0)->m_iVelocityY, 0);
    EXPECT_EQ(CountEffects(Level2DBulletRing::kBurstEffect), 0);
    Step(0.05f, 5.0f);
    EXPECT_TRUE(ring->IsLeaving());
    // The burst at the ring's point in pixels of the view.
    const std::vector<TestSession::Effect> bursts = EffectsOf(Level2DBulletRing::kBurstEffect);
    ASSERT_EQ(bursts.size(), 1u);
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const Z::Vector3 where = ring->m_hRootNode->m_hTransform->get_position();
    EXPECT_NEAR(bursts[0].x, where.x / 1920.0f * float(metrics->GetScreenWidth()) / metrics->GetAspectFactor(), 1e-3f);
    EXPECT_NEAR(bursts[0].y, where.y / 1080.0f * float(metrics->GetViewHeight()), 1e-3f);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<Level2DElement> b = ring->m_hChildren->get_Item(i);
        EXPECT_NEAR(b->m_iVelocityX, places[i].x * 5.0f, 1.0f) << i;
        EXPECT_NEAR(b->m_iVelocityY, places[i].y * 5.0f, 1.0f) << i;
        EXPECT_FLOAT_EQ(b->m_fLeaveTime, 5.5f);
        EXPECT_EQ(b->m_fBeatAnchor, b->m_fStartTime);
    }

    // A seek past the leave time puts every bullet on its outward flight,
    // a second beyond the end of its intro, without a burst.
    m_Runner->m_fLevelTime = 7.0f;
    for (int32_t i = 0; i < m_Controller->m_hAllElements->get_Count(); ++i)
        m_Controller->m_hAllElements->get_Item(i)->SeekTo(7.0f);
    ring->SeekBullets(7.0f);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Z::Vector3 at = ring->m_hChildren->get_Item(i)->m_hRootNode->m_hTransform->get_localPosition();
        EXPECT_NEAR(at.x, places[i].x * 6.0f, 2.0f) << i;
        EXPECT_NEAR(at.y, places[i].y * 6.0f, 2.0f) << i;
    }
    EXPECT_EQ(CountEffects(Level2DBulletRing::kBurstEffect), 1);
}

TEST_F(Level2DOwners, TouchingABulletBurstsItsRingOnceAndARingWithoutSpinNeverTurnsAboutZ)
{
    m_Config->m_fRadius = 100.0f;
    m_Config->GetPhase(2)->m_hRotZCurve = Line({{0.0f, 0.0f}, {1.0f, 90.0f}});
    auto zOf = [](Ref<Level2DBulletRing> ring) {
        const float z = ring->m_hAuxNode->m_hTransform->get_localRotation().get_eulerAngles().z;
        return z > 180.0f ? z - 360.0f : z;
    };
    float largest[2] = {0.0f, 0.0f};
    Ref<Level2DBulletRing> rings[2];
    for (int32_t k = 0; k < 2; ++k)
    {
        Ref<Level2DSpawnRecord> r = Of(7, -400 + 800 * k, 0, 4.75f);
        r->m_iKindParamB = 6;
        r->m_fKindParamC = static_cast<float>(k);
        rings[k] = rt::Cast<Level2DBulletRing>(Make(r));
    }
    for (int32_t i = 0; 3.0f + 0.05f * static_cast<float>(i) < 4.7f; ++i)
    {
        Step(0.05f, 3.0f + 0.05f * static_cast<float>(i));
        for (int32_t k = 0; k < 2; ++k)
            largest[k] = std::max(largest[k], std::fabs(zOf(rings[k])));
    }
    EXPECT_LT(largest[0], 1e-3f) << "no spin: no turn about z in the main step";
    EXPECT_GT(largest[1], 10.0f);
    Step(0.05f, 4.75f);
    const float pose = zOf(rings[0]);
    EXPECT_NEAR(pose, std::round(pose), 1e-3f) << "the leave pose takes whole degrees of the curve";
    EXPECT_GT(std::fabs(pose), 0.5f);

    // A fresh ring, touched through one of its bullets.
    Ref<Level2DSpawnRecord> r = Of(7, 0, 300);
    r->m_iKindParamB = 3;
    Ref<Level2DBulletRing> ring = rt::Cast<Level2DBulletRing>(Make(r));
    ring->SeekTo(3.5f);
    Ref<Level2DElement> other = Make(Of(2, 0, 0));
    m_Config->m_bDestructible = true;
    Ref<Level2DElement> first = ring->m_hChildren->get_Item(1);
    const int32_t bursts = CountEffects(Level2DBulletRing::kBurstEffect);
    EXPECT_TRUE(first->TouchedBy(other));
    EXPECT_TRUE(ring->IsDying());
    EXPECT_FALSE(first->IsDying()) << "the touched bullet flies out with the others";
    EXPECT_EQ(CountEffects(Level2DBulletRing::kBurstEffect), bursts + 1);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Level2DElement> b = ring->m_hChildren->get_Item(i);
        EXPECT_NEAR(std::hypot(static_cast<float>(b->m_iVelocityX), static_cast<float>(b->m_iVelocityY)), 500.0f, 2.0f) << i;
    }
    Ref<Level2DElement> second = ring->m_hChildren->get_Item(2);
    EXPECT_TRUE(second->TouchedBy(other));
    EXPECT_TRUE(second->IsDying()) << "a dying ring's bullet is destroyed normally";
    EXPECT_EQ(CountEffects(Level2DBulletRing::kBurstEffect), bursts + 1);
}

// The boss at (0, 200) with a fan of 3 a side 10 degrees apart at 400 px/s,
// volleys at frames 240, 240 and 300 (4 s, 4 s and 5 s).
class Level2DBoss : public Level2DOwners
{
protected:
    void SetUp() override
    {
        Level2DOwners::SetUp();
        (*m_Config->m_aPatternCount)[2] = 3;
        (*m_Config->m_aPatternSpread)[2] = 10.0f;
        (*m_Config->m_aPatternSpeed)[2] = 400.0f;
        m_Config->m_fRadius = 100.0f;
        m_Config->m_fBurstDelayPerTurn = 0.4f;
        m_Config->m_bBurstDelayShortensLife = true;
        m_Config->m_aAttackFrames = rt::NewArray<int32_t>(3);
        (*m_Config->m_aAttackFrames)[0] = 240;
        (*m_Config->m_aAttackFrames)[1] = 240;
        (*m_Config->m_aAttackFrames)[2] = 300;
    }
    static int32_t Fired(Ref<List<Ref<Level2DBullet>>> group)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < group->get_Count(); ++i)
            n += group->get_Item(i)->IsWaiting() ? 0 : 1;
        return n;
    }
};

TEST_F(Level2DBoss, SatellitesStartADelayAfterTheirBossInTurnFromUpAndAVolleyRestartsTheirSweepPose)
{
    // 6 frames after the boss, a full turn of starts taking 0.4 s; the
    // sweep pose (half a second) starts at twice the size.
    m_Config->m_iSatelliteDelayFrames = 6;
    m_Config->m_fSatelliteSweepTime = 0.4f;
    // The satellites drawn with a quad, so that they reach their orbit,
    // with a configuration of their own timed as the others'.
    Ref<Z::GameObject> satellite = Instance("level2d/elements/kind09");
    Ref<Level2DElementConfig> own = satellite->AddComponent<Level2DElementConfig>();
    own->m_vInGameSize = m_Config->m_vInGameSize;
    for (int32_t i = 0; i < Level2DElementConfig::kPhases; ++i)
    {
        Ref<Level2DPhaseEntry> phase = rt::New<Level2DPhaseEntry>();
        phase->m_fRate = m_Config->GetPhase(i)->m_fRate;
        own->m_hPhases->Add(phase);
    }
    own->GetPhase(8)->m_hScaleCurve = Line({{0.0f, 2.0f}, {1.0f, 1.0f}});
    m_Table->SetSlot(Level2DKinds::SlotOf(21), satellite);
    Ref<Level2DHeartBoss> boss = rt::Cast<Level2DHeartBoss>(Make(Of(16, 0, 200)));
    ASSERT_NE(boss.Get(), nullptr);
    ASSERT_EQ(boss->m_hChildren->get_Count(), 6);
    Ref<Level2DBullet> east = rt::Cast<Level2DBullet>(boss->m_hChildren->get_Item(0));
    Ref<Level2DBullet> west = rt::Cast<Level2DBullet>(boss->m_hChildren->get_Item(3));
    // Along +x three quarters of a turn from up, along -x a quarter.
    EXPECT_NEAR(east->m_fStartTime, boss->m_fStartTime + 0.1f + 0.75f * 0.4f, 1e-4f);
    EXPECT_NEAR(west->m_fStartTime, boss->m_fStartTime + 0.1f + 0.25f * 0.4f, 1e-4f);
    boss->SeekTo(1.0f);
    EXPECT_NEAR(east->m_fStartTime, boss->m_fStartTime + 0.4f, 1e-4f) << "kept over a seek";

    // Orbiting at the volley at 4 s: the volley restarts the sweep, so the
    // satellite's step in the same frame is 0.05 s into it.
    StepTo(1.0f, 3.95f);
    const Z::Vector3 authored = east->m_hSpriteNode->m_localScale;
    EXPECT_NEAR(east->m_hSpriteNode->m_hTransform->get_localScale().x, authored.x, 1e-3f) << "no sweep before a volley";
    Step(0.05f, 4.0f);
    ASSERT_EQ(boss->m_iVolleyCount, 1);
    const float D8 = east->GetPhaseDuration(8);
    const float grown = own->GetPhase(8)->m_hScaleCurve->Evaluate(0.05f / D8);
    EXPECT_GT(grown, 1.9f);
    EXPECT_NEAR(east->m_hSpriteNode->m_hTransform->get_localScale().x, authored.x * grown, 1e-3f);
    EXPECT_NEAR(west->m_hSpriteNode->m_hTransform->get_localScale().y, authored.y * grown, 1e-3f);
    StepTo(4.05f, 4.05f + D8);
    EXPECT_NEAR(east->m_hSpriteNode->m_hTransform->get_localScale().x, authored.x, 1e-3f) << "the sweep has run out";
}

TEST_F(Level2DBoss, TwoVolleysDueInOneFrameComeFromTwoGroupsInTwoStepsEachBulletLaterByItsShareOfATurn)
{
    Ref<Level2DHeartBoss> boss = rt::Cast<Level2DHeartBoss>(Make(Of(16, 0, 200)));
    ASSERT_NE(boss.Get(), nullptr);
    EXPECT_EQ(m_Controller->m_hBoss.Get(), boss.Get());
    for (int32_t g = 0; g < 8; ++g)
    {
        ASSERT_NE((*boss->m_hVolleyGroups)[g].Get(), nullptr);
        ASSERT_EQ((*boss->m_hVolleyGroups)[g]->get_Count(), 22);
        EXPECT_EQ((*boss->m_hVolleyGroups)[g]->get_Item(5)->GetKind(), 20);
    }
    ASSERT_EQ(boss->m_hChildren->get_Count(), 6) << "one satellite per direction";
    Ref<Level2DElement> sat3 = boss->m_hChildren->get_Item(3);
    EXPECT_EQ(sat3->GetKind(), 21);
    EXPECT_EQ(sat3->m_hRootNode->m_hTransform->get_parent().Get(), boss->m_hAuxNode->m_hTransform.Get());
    EXPECT_NEAR(sat3->GetLocalPosition().x, -100.0f, 1.0f);
    EXPECT_EQ(m_Controller->m_hHostiles->get_Count(), 1 + 8 * 22 + 6);

    Ref<List<Ref<Level2DBullet>>> g0 = (*boss->m_hVolleyGroups)[0], g1 = (*boss->m_hVolleyGroups)[1];
    StepTo(0.0f, 3.95f);
    EXPECT_EQ(boss->m_iVolleyCount, 0);
    Step(0.05f, 4.0f);
    EXPECT_EQ(boss->m_iVolleyCount, 1);
    EXPECT_EQ(Fired(g0), 6);
    EXPECT_EQ(Fired(g1), 0) << "one volley a step";
    Step(0.05f, 4.05f);
    EXPECT_EQ(boss->m_iVolleyCount, 2);
    EXPECT_EQ(Fired(g1), 6);
    EXPECT_EQ(boss->m_iNextGroup, 2);

    // Along +x (bullet 0) a bullet is three quarters of a turn from up,
    // along -x (bullet 3) a quarter; both end together.
    Ref<Level2DBullet> east = g0->get_Item(0), west = g0->get_Item(3), low = g0->get_Item(1);
    EXPECT_NEAR(east->m_fStartTime, 4.0f + 0.75f * 0.4f, 1e-4f);
    EXPECT_NEAR(west->m_fStartTime, 4.0f + 0.25f * 0.4f, 1e-4f);
    EXPECT_NEAR(east->m_fLeaveTime, 4.5f, 1e-4f);
    EXPECT_NEAR(west->m_fLeaveTime, 4.5f, 1e-4f);
    EXPECT_EQ(east->m_iVelocityX, 400);
    EXPECT_EQ(east->m_iVelocityY, 0);
    EXPECT_EQ(west->m_iVelocityX, -400);
    EXPECT_EQ(low->m_iVelocityX, static_cast<int32_t>(400.0f * std::cos(10.0f * 3.14159265f / 180.0f)));
    EXPECT_EQ(low->m_iVelocityY, static_cast<int32_t>(-400.0f * std::sin(10.0f * 3.14159265f / 180.0f)));
    const Z::Vector3 at = east->m_hRootNode->m_hTransform->get_localPosition();
    EXPECT_NEAR(at.x, 200.0f, 1e-3f) << "the boss's and the bullet's radius out";
    EXPECT_NEAR(at.y, 200.0f, 1e-3f);
    EXPECT_TRUE(east->m_bFired);
}

TEST_F(Level2DBoss, WithEverySatelliteDownAVolleyFiresNothingButSoundsAndMovesOnAndASeekKeepsAVolleyDueAtIt)
{
    Ref<Level2DHeartBoss> boss = rt::Cast<Level2DHeartBoss>(Make(Of(16, 0, 200)));
    StepTo(0.0f, 4.05f);
    ASSERT_EQ(boss->m_iVolleyCount, 2);
    EXPECT_EQ(boss->FindLiveSatellite(), 0);
    for (int32_t i = 0; i < boss->m_hChildren->get_Count(); ++i)
        boss->m_hChildren->get_Item(i)->m_bDying = true;
    EXPECT_EQ(boss->FindLiveSatellite(), -1);
    // Frame 300 lies a hair past 5 s.
    StepTo(4.1f, 4.95f);
    EXPECT_EQ(boss->m_iVolleyCount, 2);
    Step(0.05f, 5.05f);
    EXPECT_EQ(boss->m_iVolleyCount, 3);
    EXPECT_EQ(Fired((*boss->m_hVolleyGroups)[2]), 0);
    EXPECT_LT(boss->m_fAttackTimer, 0.06f) << "the attack animation restarts";
    EXPECT_EQ(boss->m_iNextGroup, 3);

    boss->SeekTo(4.0f);
    EXPECT_EQ(boss->m_hAttackTimes->get_Count(), 3) << "volleys due at the seek stay";
    boss->SeekTo(4.01f);
    ASSERT_EQ(boss->m_hAttackTimes->get_Count(), 1);
    EXPECT_NEAR(boss->m_hAttackTimes->get_Item(0), 5.0f, 1e-5f);
    EXPECT_EQ(boss->m_iNextGroup, 0);
    EXPECT_EQ(Fired((*boss->m_hVolleyGroups)[0]), 0) << "the seek reset the pools";
}

TEST_F(Level2DBoss, ElevenASideFillTheRowAndALargerFanIsRefusedAtSetUpWithALoggedError)
{
    Ref<rt::Array<Ref<rt::Array<Z::Vector3>>>> table = rt::NewArray<Ref<rt::Array<Z::Vector3>>>(1);
    (*table)[0] = rt::NewArray<Z::Vector3>(22);
    Level2DHeartBoss::FillVolleyDirections(0, table, 11, 5.0f);
    Ref<rt::Array<Z::Vector3>> row = (*table)[0];
    for (int32_t i = 0; i < 22; ++i)
    {
        EXPECT_NEAR((*row)[i].get_magnitude(), 1.0f, 1e-5f) << i;
    }
    EXPECT_NEAR(AngleOf((*row)[0]), 0.0f, 1e-3f);
    EXPECT_NEAR(AngleOf((*row)[1]), -5.0f, 1e-3f);
    EXPECT_NEAR(AngleOf((*row)[2]), 5.0f, 1e-3f);
    EXPECT_NEAR(AngleOf((*row)[10]), 25.0f, 1e-3f);
    EXPECT_NEAR((*row)[11].x, -1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(AngleOf((*row)[21])), 155.0f, 1e-3f);

    (*m_Config->m_aPatternCount)[2] = 12;
    behaviourtest::LogCapture log;
    Ref<Level2DHeartBoss> boss;
    ASSERT_EQ(Thrown([&] { boss = rt::Cast<Level2DHeartBoss>(Make(Of(16, 0, 200))); }), "");
    ASSERT_NE(boss.Get(), nullptr);
    EXPECT_TRUE(boss->m_bFanRefused);
    bool said = false;
    for (const behaviourtest::LoggedEntry& e : log.Entries())
        said = said || (e.message.find("heart boss") != std::string::npos && e.message.find("12") != std::string::npos);
    EXPECT_TRUE(said);
    ASSERT_EQ(Thrown([&] { StepTo(0.0f, 4.5f); }), "");
    EXPECT_EQ(Fired((*boss->m_hVolleyGroups)[0]), 0);
}

TEST_F(Level2DOwners, AtMostOneShotCueFiresAFrameAndACueExactlyAtASeekIsKept)
{
    for (float at : {4.0f, 4.0f, 5.0f})
    {
        Ref<Level2DShotCue> cue = rt::New<Level2DShotCue>();
        cue->m_fTime = at;
        cue->m_fAngle = 15.0f;
        m_Controller->m_hShotCues->Add(cue);
    }
    Make(Of(0, -300, 0));
    Ref<Level2DAvatar> f = m_Controller->m_hPlayer;
    ASSERT_NE(f.Get(), nullptr);
    // The controller's Init hands them over; CreateElement alone does not.
    for (int32_t i = 0; i < m_Controller->m_hShotCues->get_Count(); ++i)
        f->AddShotCue(m_Controller->m_hShotCues->get_Item(i));
    f->m_bAutoShoot = true;
    m_Runner->m_fLevelTime = 4.0f;
    f->SeekTo(4.0f);
    EXPECT_EQ(f->m_hPendingCues->get_Count(), 3) << "a cue exactly at the seek stays";
    Step(0.05f, 4.0f);
    EXPECT_EQ(f->m_iShotPoolCursor, 0) << "not yet past its time";
    Step(0.05f, 4.05f);
    EXPECT_EQ(f->m_iShotPoolCursor, 1) << "one of the two due cues";
    EXPECT_LT(f->m_fShotTimer, 0.06f);
    Step(0.05f, 4.1f);
    EXPECT_EQ(f->m_iShotPoolCursor, 2);
    Step(0.05f, 4.15f);
    EXPECT_EQ(f->m_iShotPoolCursor, 2);
    f->SeekTo(4.5f);
    EXPECT_EQ(f->m_hPendingCues->get_Count(), 1);
    f->m_bAutoShoot = false;
    StepTo(4.5f, 5.2f);
    EXPECT_EQ(f->m_iShotPoolCursor, 0) << "without automatic shots the cue waits";
    EXPECT_EQ(f->m_hPendingCues->get_Count(), 1);
}

// Engine objects alive now, of every type.
size_t Level2DEngineObjectCount()
{
    std::vector<int32_t> ids;
    ::Object::FindInstanceIDsOfType(TypeOf<::Object>(), ids);
    return ids.size();
}

TEST_F(Level2DBoss, PlayMakesNoEngineObjectAndARunReplayedFromItsSeekEndsTheSame)
{
    m_Controller->m_iCannonBulletCount = 4;
    m_Controller->m_iShipBulletCount = 6;
    m_Config->m_fMuzzleDistance = 30.0f;
    Make(Of(0, -300, -200));
    Make(Of(6, -500, 250));
    Make(Of(4, 500, -250));
    Ref<Level2DSpawnRecord> ringRecord = Of(7, 0, 250, 6.0f);
    ringRecord->m_iKindParamB = 5;
    Ref<Level2DBulletRing> ring = rt::Cast<Level2DBulletRing>(Make(ringRecord));
    Make(Of(16, 300, 150));
    Ref<Level2DPickup> pickup = rt::Cast<Level2DPickup>(Make(Of(11, 100, -100)));
    Ref<Level2DAvatar> f = m_Controller->m_hPlayer;
    for (float at : {4.0f, 5.0f})
    {
        Ref<Level2DShotCue> cue = rt::New<Level2DShotCue>();
        cue->m_fTime = at;
        f->AddShotCue(cue);
    }
    f->m_bAutoShoot = true;
    Ref<List<Ref<Level2DElement>>> all = m_Controller->m_hAllElements;
    // From a seek to 0 through 9 s of play: the cannons' pools wrap, the
    // ring releases, the boss fires both volleys, the figure both cues
    // and the pickup is collected; the end state of every element.
    auto play = [&] {
        m_Runner->m_fLevelTime = 0.0f;
        for (int32_t i = 0; i < all->get_Count(); ++i)
            all->get_Item(i)->SeekTo(0.0f);
        ring->SeekBullets(0.0f);
        for (int32_t i = 0; 0.05f * static_cast<float>(i) < 9.0f; ++i)
        {
            Step(0.05f, 0.05f * static_cast<float>(i));
            if (i == 70)
            {
                EXPECT_TRUE(pickup->TouchedBy(f));
            }
        }
        std::vector<float> state;
        for (int32_t i = 0; i < all->get_Count(); ++i)
        {
            Ref<Level2DElement> e = all->get_Item(i);
            const Z::Vector3 p = e->GetLocalPosition();
            state.insert(state.end(), {p.x, p.y, e->m_fStartTime, e->m_bVisible ? 1.0f : 0.0f, e->IsLeaving() ? 1.0f : 0.0f});
        }
        return state;
    };
    const size_t objects = Level2DEngineObjectCount();
    const std::vector<float> first = play();
    EXPECT_EQ(Level2DEngineObjectCount(), objects) << "nothing is made during play";
    EXPECT_GE(rt::Cast<Level2DHeartBoss>(m_Controller->m_hBoss)->m_iVolleyCount, 2);
    EXPECT_TRUE(ring->IsLeaving());
    const std::vector<std::pair<int32_t, int32_t>> events = Session()->m_ScoreEvents;
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{2, -1}}));
    const std::vector<float> second = play();
    EXPECT_EQ(Level2DEngineObjectCount(), objects);
    EXPECT_EQ(first, second) << "the same run from the same seek ends the same";
    EXPECT_EQ(Session()->m_ScoreEvents.size(), 2 * events.size());
}
}  // namespace level2dtest

ZERUZ_REGISTER(level2dtest::TestSession)
ZERUZ_REGISTER(level2dtest::TestElement)

// The controller's settings sit under the headings and show the labels the
// level designer knows them by; a field without a heading or label of its
// own carries none.
TEST(Level2DControllerTexts, TheSettingsCarryTheirHeadingsAndLabels)
{
    struct Row
    {
        const char* field;
        const char* header;
        const char* label;
    };
    const Row rows[] = {
        {"m_bFirstFlag", nullptr, nullptr},
        {"m_bAltTexture", nullptr, nullptr},
        {"m_vCannonDirection", "Cannon Children", "Direction"},
        {"m_iCannonBulletCount", nullptr, "Max Bullet Count"},
        {"m_iShipBulletCount", "Ship Children", "Max Bullet Count"},
        {"m_vBossCannonDirection", "Heart Boss", "Cannon Direction"},
        {"m_iBossBulletCount", nullptr, "Max Bullet Count"},
        {"m_fGlobalFadeSpeed", "General", "Global fade speed"},
        {"m_fMoveSpeed", "Fool", "Move Speed"},
        {"m_fMoveLerpStrength", nullptr, "Move Lerp Strength"},
        {"m_hAdditiveMoveSpeed", "Fool Attack", "Additive Move Speed"},
        {"m_fInvincibleTime", nullptr, "Invincible Time (s)"},
        {"m_bDirectionalAttack", nullptr, "Directional Attack"},
        {"m_iHomingAttackFrame", nullptr, "Homing Attack Frame"},
        {"m_hFollowX", nullptr, "FoolPos Camera Follow X"},
        {"m_hFollowY", nullptr, "FoolPos Camera Follow Y"},
        {"m_vBgParallax", nullptr, "Level BG Parallax"},
        {"m_fHidingCutoff", "Pickups", "Collectable while hiding cutoff"},
        {"m_fSpawningCutoff", nullptr, "Collectable while spawning cutoff"},
        {"m_fRumbleCooldown", "Rumble", "Cooldown (s)"},
        {"m_hStrengthFalloff", nullptr, "Strength falloff by distance (px)"},
        {"m_hHdStrengthFalloff", nullptr, "HD Strength falloff by distance (px)"},
        {"m_hVolumeFalloff", "Sound", "Volume falloff by distance (px)"},
        {"m_hScreenObject", "Render To Texture Settings", nullptr},
        {"m_bRenderToTexture", nullptr, "Render To Texture Hack"},
        {"m_iTextureWidth", nullptr, "Texture Width"},
        {"m_iTextureHeight", nullptr, "Texture Height"},
        {"m_BackgroundColour", nullptr, nullptr},
        {"m_bUseBgTransitions", "Background Settings", "Use BG Transitions"},
        {"m_TransitionColour", nullptr, nullptr},
        {"m_fTransitionDuration", "Dissolve", nullptr},
        {"m_aBackgroundFrames", nullptr, nullptr},
    };
    rt::RuntimeClass* k = rt::ClassOf<Game::Level2DController>();
    const auto text = [](const char* t) { return std::string(t != nullptr ? t : "(none)"); };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.field);
        rt::RuntimeField* f = RuntimeClassGetFieldFromName(k, r.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(text(ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<ZeruzEngine::HeaderAttribute>())), text(r.header));
        EXPECT_EQ(text(ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<Game::InspectorLabelAttribute>())), text(r.label));
    }
}
