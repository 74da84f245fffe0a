// The pooled 2D screen effects over an effect prefab the data builder
// writes: timing (loops, delays, unscaled time, beat sync), sprite frames,
// placement, slot reuse and stale handles, children, materials and the
// global alpha, with expected values from the effects' own rules.
#include <gtest/gtest.h>

#include <cmath>

#include "game/flow/GameFlowController.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/InputSession.h"
#include "game/input/InputVisualRecords.h"
#include "game/scene/SceneNode.h"
#include "game/scene/TransformState.h"
#include "game/services/Effect2D.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/MaterialUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/flow/NullDevice.h"
#include "tests/game/scene/SceneFixture.h"

namespace effect2dtest
{
// A session with a fixed tempo, so that beat-synced effects have a beat.
struct TempoSession : Game::GameFlowController
{
    float m_fBpm = 120.0f;
    bool m_bUiLayer = false;
    float GetBeatFraction(float divisor) override { return 60.0f / m_fBpm / divisor; }
    bool UsesUiLayerForEffects() override { return m_bUiLayer; }
    ZERUZ_CLASS(TempoSession, Game::GameFlowController, "Game.dll", "Game", "TempoSession") {}
};
}  // namespace effect2dtest

namespace scenefixture
{
namespace
{
namespace S = Game;

const char kEffectDescription[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
object 13 ResourceManager
resource prefabs/effect2d 1:1
resource textures/mask 1:30
resource textures/tile 1:31
file resources.assets
object 1 GameObject
name Effect2D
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
name Effect
texture _MainTex 31
object 30 Texture2D
name Mask
size 4 4
format 1
mips 0
readable 1
pattern gradient
object 31 Texture2D
name Tile
size 4 4
format 4
mips 0
readable 1
pattern gradient
object 50 Mesh
name Quad
readable 1
vertices -0.5 -0.5 0 0.5 -0.5 0 -0.5 0.5 0 0.5 0.5 0
uv 0 2 0 0 1 0 0 1 1 1
submesh 0 triangles 0 1 2 2 1 3
)";

Ref<Z::AnimationCurve> Constant(float v)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, v, 0.0f, 0.0f));
    c->AddKey(Z::Keyframe(1.0f, v, 0.0f, 0.0f));
    return c;
}

class Effect2DTest : public SceneUtilFixture
{
protected:
    const char* Description() const override { return kEffectDescription; }
    void SetUp() override
    {
        gametest::InstallNullDevice();
        SceneUtilFixture::SetUp();
        JoinModuleAssemblies();
        m_PreviousSession = S::Services::m_hSession;
        m_PreviousTunables = S::Services::m_hTunables;
        m_PreviousSettings = S::GameTunables::s_hPrefabSettings;
        S::Services::m_hObjectFactory = nullptr;
        S::Services::GetObjectFactory()->SetSceneUtil(m_Util);
        S::Services::m_hTunables = static_cast<S::GameTunables*>(rt::NewObject(rt::ClassOf<S::GameTunables>()));
        m_Session = rt::New<effect2dtest::TempoSession>();
        S::Services::m_hSession = m_Session;
        Ref<S::PrefabSettings> settings = rt::New<S::PrefabSettings>();
        settings->m_hEffect2DPrefab = m_Util->LoadPrefab(Str("Effect2D"));
        ASSERT_NE(settings->m_hEffect2DPrefab, nullptr);
        S::GameTunables::s_hPrefabSettings = settings;
        m_TunablesObject = rt::New<Z::GameObject>(Str("Tunables"));
        m_Defs = m_TunablesObject->AddComponent<S::RampSetTunables>();
        S::Services::m_hTunables->m_hRampSetTunables = m_Defs;
        m_Defs->m_hIndexed = rt::NewArray<Ref<S::Effect2DDefinition>>(S::Effect2DSystem::kIndexedCount);
        for (int32_t i = 0; i < S::Effect2DSystem::kIndexedCount; ++i)
        {
            Ref<S::Effect2DDefinition> d = rt::New<S::Effect2DDefinition>();
            d->m_iIndex = i;
            d->m_hAlphaCurve = Constant(1.0f);
            d->m_hScaleCurve = Constant(1.0f);
            (*m_Defs->m_hIndexed)[i] = d;
        }
        // Definition 3 has twelve children, 4 the alpha texture, 5 a sprite
        // sheet of 2 x 2 cells played 3, 2, 1, 0.
        for (int32_t k = 0; k < 12; ++k)
            Def(3)->m_hChildDefinitions->Add(rt::New<S::Effect2DChildDefinition>());
        Def(4)->m_hTexture = Z::Resources::Load<Z::Texture2D>(Str("Textures/Mask"));
        Def(4)->m_iMaterialIndex = 2;
        Def(5)->m_hTexture = Z::Resources::Load<Z::Texture2D>(Str("Textures/Tile"));
        Def(5)->m_iTileColumns = Def(5)->m_iTileRows = 2;
        Def(5)->m_hFrames = rt::NewArray<int32_t>(4);
        for (int32_t k = 0; k < 4; ++k)
            (*Def(5)->m_hFrames)[k] = 3 - k;
        Ref<S::Effect2DDefinition> named = rt::New<S::Effect2DDefinition>();
        named->m_hName = Str("Sparkle");
        named->m_hAlphaCurve = Constant(1.0f);
        m_Defs->m_hNamed->Add(named);
        Ref<S::ScreenMetrics> m = S::Services::GetScreenMetrics();
        m->SetScreenWidth(1920), m->SetScreenHeight(1080), m->SetViewWidth(1920), m->SetViewHeight(1080), m->SetUiScale(1.0f);
        Step(1.0f, 0.0f);
        m_System = rt::New<S::Effect2DSystem>();
        m_System->Init(false, false);
    }
    void TearDown() override
    {
        S::Services::m_hSession = m_PreviousSession;
        S::Services::m_hTunables = m_PreviousTunables;
        S::GameTunables::s_hPrefabSettings = m_PreviousSettings;
        S::Effect2DSystem::s_hDefinitions = nullptr;
        m_PreviousSession = nullptr, m_PreviousTunables = nullptr, m_PreviousSettings = nullptr;
        m_Session = nullptr, m_System = nullptr, m_Defs = nullptr, m_TunablesObject = nullptr;
        Step(1.0f, 0.0f);
        SceneUtilFixture::TearDown();
        gametest::RemoveNullDevice();
    }
    Ref<S::Effect2DDefinition> Def(int32_t i) { return (*m_Defs->m_hIndexed)[i]; }
    // The session's frame times for this engine time scale and delta.
    static void Step(float timeScale, float dt) { S::GameSessionState::ComputeFrameTimes(timeScale, timeScale, dt, 1.0f, 1.0f, false); }
    Ref<S::Effect2D> EffectOf(const S::Effect2DHandle& h) { return m_System->m_hPool->get_Item(h.m_iSlot); }
    float TintAlpha(Ref<S::Effect2D> e) { return e->m_hPropertyBlock->GetColor(S::Effect2D::PropertyId(S::Effect2D::kTint)).a; }

    Ref<S::GameFlowController> m_PreviousSession;
    Ref<S::GameTunables> m_PreviousTunables;
    Ref<S::PrefabSettings> m_PreviousSettings;
    Ref<effect2dtest::TempoSession> m_Session;
    Ref<S::Effect2DSystem> m_System;
    Ref<S::RampSetTunables> m_Defs;
    Ref<Z::GameObject> m_TunablesObject;
};

TEST_F(Effect2DTest, ALoopPlaysWholeLivesUntilItsLengthAndFadesIn)
{
    S::Effect2DSpawn spawn;
    spawn.looping = true, spawn.loopLength = 3.0f, spawn.fadeIn = 0.5f;
    const S::Effect2DHandle h = m_System->Spawn(0, spawn);
    ASSERT_TRUE(h.m_hEffect2DList != nullptr);
    Ref<S::Effect2D> e = EffectOf(h);
    // A step exact in binary, so that the lives end where the sums say.
    const float dt = 1.0f / 16.0f;
    Step(1.0f, dt);
    int32_t rewinds = 0;
    float previousLife = e->m_fLifeRemaining;
    for (int32_t frame = 1; frame <= 100; ++frame)
    {
        m_System->Update();
        const float elapsed = dt * static_cast<float>(frame);
        if (e->m_bActive && e->m_fLifeRemaining > previousLife)
            ++rewinds;
        previousLife = e->m_fLifeRemaining;
        // The tint holds half the alpha; the fade factor is taken before
        // the frame's step, so it rises linearly with the loop time of the
        // frames before, over the first half second.
        const float before = elapsed - dt;
        if (e->m_bActive && before < 0.5f)
        {
            EXPECT_NEAR(TintAlpha(e), 0.5f * (before / 0.5f), 1e-5f) << elapsed;
        }
        else if (e->m_bActive && elapsed < 2.9f)
        {
            EXPECT_NEAR(TintAlpha(e), 0.5f, 1e-5f) << elapsed;
        }
        if (!e->m_bActive)
        {
            // Three lives of 1 s: it stops in the first frame its loop
            // time is below 0, one step past 3 s.
            EXPECT_FLOAT_EQ(elapsed, 3.0f + dt);
            break;
        }
    }
    EXPECT_FALSE(e->m_bActive);
    EXPECT_EQ(rewinds, 2);  // lives 2 and 3 began by a rewind
    EXPECT_EQ(m_System->GetActiveCount(), 0);
}

TEST_F(Effect2DTest, ADelayHidesItAndUnscaledTimeRunsWhilePaused)
{
    Def(1)->m_fDelay = 0.2f;
    S::Effect2DHandle h = m_System->Spawn(1, S::Effect2DSpawn());
    Ref<S::Effect2D> e = EffectOf(h);
    Step(1.0f, 0.05f);
    for (int32_t i = 0; i < 3; ++i)  // 0.15 s: still waiting
    {
        m_System->Update();
        EXPECT_EQ(TintAlpha(e), 0.0f);
        EXPECT_FLOAT_EQ(e->m_fLifeRemaining, 1.0f);
    }
    m_System->Update();  // 0.2 s: the delay is not below 0 yet
    EXPECT_EQ(TintAlpha(e), 0.0f);
    m_System->Update();  // past it: the life runs and it shows
    EXPECT_LT(e->m_fLifeRemaining, 1.0f);
    EXPECT_GT(TintAlpha(e), 0.0f);

    // Unscaled, at time scale 0: the life follows the unscaled 1/60 s while
    // the loop countdown moves by the scaled 0.000001 s only.
    Def(2)->m_bUnscaledTime = true;
    S::Effect2DSpawn loop;
    loop.looping = true, loop.loopLength = 5.0f;
    h = m_System->Spawn(2, loop);
    e = EffectOf(h);
    Step(0.0f, 0.02f);
    const float unscaled = S::GameSessionState::GetUnscaledDeltaTime(), scaled = S::GameSessionState::GetDeltaTime();
    EXPECT_FLOAT_EQ(unscaled, 1.0f / 60.0f);
    for (int32_t i = 0; i < 10; ++i)
        m_System->Update();
    EXPECT_NEAR(e->m_fLifeRemaining, 1.0f - 10.0f * unscaled, 1e-5f);
    EXPECT_NEAR(e->m_fLoopRemaining, 5.0f - 10.0f * scaled, 1e-6f);
}

TEST_F(Effect2DTest, StaleAndZeroHandlesAnswerTheirDefaults)
{
    // Index 27 and a missing name: the zero handle, nothing started.
    for (S::Effect2DHandle h : {m_System->Spawn(27, S::Effect2DSpawn()), m_System->Spawn(-1, S::Effect2DSpawn()),
                                m_System->SpawnNamed(Str("Missing"), S::Effect2DSpawn())})
    {
        EXPECT_EQ(h.m_hEffect2DList, nullptr);
        EXPECT_FALSE(h.IsValid());
        EXPECT_EQ(h.GetKind(), -2);
    }
    EXPECT_EQ(m_System->GetActiveCount(), 0);

    S::Effect2DHandle h = m_System->SpawnNamed(Str("Sparkle"), S::Effect2DSpawn());
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetKind(), -1);
    EXPECT_TRUE(h.HasName(Str("Sparkle")));
    EXPECT_FLOAT_EQ(h.GetDuration().x, 1.0f);
    // Its one-second life runs out: stopped, the slot's serial stays until
    // reuse, so the handle is still valid but no longer alive.
    Step(1.0f, 0.3f);
    for (int32_t i = 0; i < 4; ++i)
        m_System->Update();
    EXPECT_FALSE(h.IsAlive());
    EXPECT_EQ(h.GetPosition(), Z::Vector2(0.0f, 0.0f));
    EXPECT_TRUE(h.IsValid());
    // The freed slot is the first free one: the next spawn takes it with a
    // new serial, and the old handle goes stale.
    S::Effect2DHandle next = m_System->Spawn(2, S::Effect2DSpawn());
    EXPECT_EQ(next.m_iSlot, h.m_iSlot);
    EXPECT_EQ(next.m_iSerial, h.m_iSerial + 1);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(h.GetKind(), -2);
    EXPECT_EQ(h.GetDuration(), Z::Vector2(-1.0f, 0.0f));
    EXPECT_EQ(h.GetScale(), Z::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(h.GetProgress(), 0.0f);
}

TEST_F(Effect2DTest, SpriteFramesStepWithAgeAndHoldPastTheEnd)
{
    S::Effect2DHandle h = m_System->Spawn(5, S::Effect2DSpawn());
    Ref<S::Effect2D> e = EffectOf(h);
    EXPECT_EQ(e->m_vTileSize, Z::Vector2(0.5f, 0.5f));
    // Frames 3, 2, 1, 0 over ages 0..1: cell c sits at column c % 2 and
    // row c / 2 from the top, offset y = (rows - 1 - row) / rows.
    Step(1.0f, 0.1f);
    for (int32_t frame = 1; frame <= 9; ++frame)
    {
        m_System->Update();
        // Age 0.1 x frame; at 0.5 the frame index sits on a boundary.
        if (frame == 5)
            continue;
        const int32_t cell = 3 - static_cast<int32_t>(std::floor(0.4 * frame));
        EXPECT_FLOAT_EQ(e->m_vTileOffset.x, static_cast<float>(cell % 2) / 2.0f) << frame;
        EXPECT_FLOAT_EQ(e->m_vTileOffset.y, static_cast<float>(1 - cell / 2) / 2.0f) << frame;
    }
    // Age above 0.999: the last frame's cell stays.
    const Z::Vector2 kept = e->m_vTileOffset;
    e->UpdateFrame(0.9995f);
    EXPECT_EQ(e->m_vTileOffset, kept);
    e->UpdateFrame(0.1f);  // cell 3: column 1, top row
    EXPECT_EQ(e->m_vTileOffset, Z::Vector2(0.5f, 0.0f));
}

TEST_F(Effect2DTest, BeatSyncedPeriodsDivideTheBeat)
{
    Def(6)->m_bBeatSynced = true, Def(6)->m_fPeriod = 2.0f;
    for (float multiplier : {1.0f, 3.0f})
    {
        S::Effect2DSpawn spawn;
        spawn.timeMultiplier = multiplier;
        S::Effect2DHandle h = m_System->Spawn(6, spawn);
        // 120 BPM: a beat of 0.5 s, divided by the period 2.
        const float beat = 60.0f / m_Session->m_fBpm;
        EXPECT_FLOAT_EQ(h.GetDuration().x, beat / 2.0f * multiplier);
        EXPECT_FLOAT_EQ(h.GetDuration().y, multiplier);
        EXPECT_FLOAT_EQ(EffectOf(h)->m_fLifeRemaining, 0.25f * multiplier);
    }
}

TEST_F(Effect2DTest, APositionedEffectSitsAtItsPixelsPlusScaledOffsets)
{
    Def(7)->m_hOffsetXCurve = Constant(10.0f);
    Def(7)->m_hOffsetYCurve = Constant(-4.0f);
    Def(7)->m_hScaleCurve = Constant(0.5f);
    Def(7)->m_vSize = Z::Vector2(64.0f, 32.0f);
    Def(7)->m_iDepth = 2;
    const float u = 0.75f;
    Game::Services::GetScreenMetrics()->SetUiScale(u);
    // On the UI layer the offsets and size follow the UI scale; on the raw
    // layer (14) they stay in pixels.
    for (bool uiLayer : {true, false})
    {
        SCOPED_TRACE(uiLayer);
        m_Session->m_bUiLayer = uiLayer;
        const float k = uiLayer ? u : 1.0f;
        S::Effect2DSpawn at;
        at.hasPosition = true, at.position = Z::Vector2(300.0f, -200.0f);
        S::Effect2DHandle h = m_System->Spawn(7, at);
        Ref<S::Effect2D> e = EffectOf(h);
        EXPECT_EQ(e->m_hNode->m_hGameObject->get_layer(), uiLayer ? 5 : 14);
        Step(1.0f, 0.1f);
        m_System->Update();
        Ref<Z::Transform> t = e->m_hNode->m_hTransform;
        // Zoom 1: the point, then the offsets.
        const Z::Vector3 p = t->get_localPosition();
        EXPECT_NEAR(p.x, 300.0f + 10.0f * k, 1e-3f);
        EXPECT_NEAR(p.y, -200.0f - 4.0f * k, 1e-3f);
        EXPECT_FLOAT_EQ(p.z, 10.0f);  // depth + 8
        EXPECT_NEAR(t->get_localScale().x, 64.0f * 0.5f * k, 1e-3f);
        EXPECT_NEAR(t->get_localScale().y, 32.0f * 0.5f * k, 1e-3f);
        EXPECT_EQ(h.GetPosition(), Z::Vector2(300.0f, -200.0f));
        EXPECT_EQ(t->get_parent().Get(), m_System->m_hActiveRoot.Get());
    }
}

// The action judge's hit effects play on the main session's 2D effects:
// by index, at the prompt's screen point when it has one, answering that
// point; before the session's set-up made its effects nothing plays.
TEST_F(Effect2DTest, TheJudgesHitEffectsPlayOnTheMainSessionsEffects)
{
    Game::ActionJudgeHost host;
    const Z::Vector2 at(300.0f, -200.0f);
    EXPECT_EQ(host.SpawnEffect2D(7, true, at), at);
    EXPECT_EQ(m_System->GetActiveCount(), 0);

    m_Session->m_hEffects2D = m_System;
    Def(7)->m_hScaleCurve = Constant(0.5f);
    Def(2)->m_hScaleCurve = Constant(0.25f);
    EXPECT_EQ(host.SpawnEffect2D(7, true, at), at);
    EXPECT_EQ(host.SpawnEffect2D(2, false, at), Z::Vector2(0.0f, 0.0f));
    ASSERT_EQ(m_Session->Count2DEffects(), 2);
    Ref<S::Effect2D> placed = m_System->m_hActive->get_Item(0), plain = m_System->m_hActive->get_Item(1);
    EXPECT_EQ(placed->m_hScaleCurve.Get(), Def(7)->m_hScaleCurve.Get());
    EXPECT_EQ(plain->m_hScaleCurve.Get(), Def(2)->m_hScaleCurve.Get());
    Step(1.0f, 0.1f);
    m_System->Update();
    const Z::Vector3 p = placed->m_hNode->m_hTransform->get_localPosition();
    EXPECT_NEAR(p.x, at.x, 1e-3f);
    EXPECT_NEAR(p.y, at.y, 1e-3f);
    const Z::Vector3 q = plain->m_hNode->m_hTransform->get_localPosition();
    EXPECT_NEAR(q.x, 0.0f, 1e-3f);
    EXPECT_NEAR(q.y, 0.0f, 1e-3f);
    m_Session->m_hEffects2D = nullptr;
}

// A strike whose settings choose a named effect spawns the main session's
// 2D effect of that name at the struck point; without the session's
// effects, a name or an effect of that name nothing spawns.
TEST_F(Effect2DTest, TheStrikesNamedEffectStandsAtTheStruckPoint)
{
    Game::ActionJudgeHost host;
    const Z::Vector2 at(-250.0f, 120.0f);
    host.SpawnNamedEffect2D(Str("Sparkle"), at, 0.0f);
    EXPECT_EQ(m_System->GetActiveCount(), 0);

    m_Session->m_hEffects2D = m_System;
    host.SpawnNamedEffect2D(nullptr, at, 0.0f);
    host.SpawnNamedEffect2D(Str("Missing"), at, 0.0f);
    EXPECT_EQ(m_System->GetActiveCount(), 0);
    host.SpawnNamedEffect2D(Str("Sparkle"), at, 0.0f);
    ASSERT_EQ(m_Session->Count2DEffects(), 1);
    Ref<S::Effect2D> named = m_System->m_hActive->get_Item(0);
    EXPECT_TRUE(rt::KeyEquals(named->m_hDefinitionName, Str("Sparkle")));
    Step(1.0f, 0.1f);
    m_System->Update();
    const Z::Vector3 p = named->m_hNode->m_hTransform->get_localPosition();
    EXPECT_NEAR(p.x, at.x, 1e-3f);
    EXPECT_NEAR(p.y, at.y, 1e-3f);
    m_Session->m_hEffects2D = nullptr;
}

// While the aim hum sounds, the input service spawns the input tunables'
// named hum effect at the reticle every interval, turned as the reticle's
// inner node; the main session's own input session places it.  Without a
// name, or while the hum is quiet, nothing spawns.
TEST_F(Effect2DTest, TheAimHumSpawnsTheNamedEffectAtTheReticleEveryInterval)
{
    Game::InputSession::Set(nullptr);
    m_Session->m_hEffects2D = m_System;
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Ref<S::InputTunables> record = m_TunablesObject->AddComponent<S::InputTunables>();
    input->m_hInputTunables = record;
    input->m_fHumVolume = 1.0f;
    const float u = 1.0f / 60.0f;
    const int32_t frames = static_cast<int32_t>(std::ceil(Game::GameInput::kHumEffectInterval / u)) + 1;
    for (int32_t i = 0; i < frames; ++i)
        input->UpdateHumEffect(u, 30.0f);
    EXPECT_EQ(m_System->GetActiveCount(), 0);  // no effect named

    record->m_sHumEffectName = Str("Sparkle");
    input->m_fHumVolume = 0.1f;  // quiet: the clock is held at 0
    for (int32_t i = 0; i < frames; ++i)
        input->UpdateHumEffect(u, 30.0f);
    EXPECT_EQ(m_System->GetActiveCount(), 0);

    input->m_fHumVolume = 1.0f;
    int32_t spawnedAt = -1;
    for (int32_t i = 0; i < frames && spawnedAt < 0; ++i)
    {
        input->UpdateHumEffect(u, 30.0f);
        if (m_System->GetActiveCount() > 0)
            spawnedAt = i + 1;
    }
    // The first frame past the interval spawns one, and the clock restarts.
    EXPECT_EQ(spawnedAt, static_cast<int32_t>(std::floor(Game::GameInput::kHumEffectInterval / u)) + 1);
    ASSERT_EQ(m_System->GetActiveCount(), 1);
    Ref<S::Effect2D> hum = m_System->m_hActive->get_Item(0);
    EXPECT_TRUE(rt::KeyEquals(hum->m_hDefinitionName, Str("Sparkle")));
    EXPECT_FLOAT_EQ(hum->m_fRotation, 30.0f);
    EXPECT_FLOAT_EQ(input->m_fAimPromptValue, 0.0f);
    m_Session->m_hEffects2D = nullptr;
    Game::InputSession::Set(nullptr);
}

// A level element's effect on the main session: at its point in pixels,
// or at the anchor (view widths from the centre) plus the point; its time
// scale stretching its length, started as far in as it is late, looping
// for its length when asked, its size from the first size.  Ending it at
// once stops it and its parts at the next update; a stale handle's end
// does nothing.  Without the session's effects nothing starts.
TEST_F(Effect2DTest, ALevelElementsEffectStandsAtItsPointOrAnchorAndEndsAtOnceWhenAsked)
{
    const Z::Vector2 one(1.0f, 1.0f), none(0.0f, 0.0f);
    EXPECT_FALSE(m_Session->SpawnEffect2DAt(7, nullptr, false, 0.0f, 300.0f, -200.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, one, none).IsValid());
    m_Session->m_hEffects2D = m_System;
    Def(7)->m_fPeriod = 2.0f;
    Step(1.0f, 0.0f);
    S::Effect2DHandle placed = m_Session->SpawnEffect2DAt(7, nullptr, false, 0.0f, 300.0f, -200.0f, 0.0f, 1.5f, 9.0f, 0.5f, 2.0f, 1.0f, one, none);
    ASSERT_TRUE(placed.IsValid());
    Ref<S::Effect2D> e = EffectOf(placed);
    EXPECT_FALSE(e->m_bLooping);
    EXPECT_FLOAT_EQ(e->GetDuration().x, 3.0f) << "its 2 s stretched by 1.5";
    EXPECT_FLOAT_EQ(e->GetLifeRemaining(), 2.5f) << "started half a second in";
    EXPECT_EQ(e->m_fKindSizeScale, 2.0f);
    const Z::Vector2 anchor(0.1f, -0.05f);
    S::Effect2DHandle anchored =
        m_Session->SpawnEffect2DNamed(Str("Sparkle"), &anchor, true, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f, 4.0f, 0.0f, 1.0f, 1.0f, one, none);
    ASSERT_TRUE(anchored.IsValid());
    Ref<S::Effect2D> f = EffectOf(anchored);
    EXPECT_TRUE(f->m_bLooping);
    EXPECT_EQ(f->GetLoopLength(), 4.0f);
    Step(1.0f, 0.1f);
    m_System->Update();
    EXPECT_EQ(placed.GetPosition(), Z::Vector2(300.0f, -200.0f));
    EXPECT_NEAR(anchored.GetPosition().x, 0.1f * 1920.0f + 10.0f, 1e-3f);
    EXPECT_NEAR(anchored.GetPosition().y, -0.05f * 1920.0f, 1e-3f);

    // A parent with children ends with them.
    S::Effect2DHandle parent = m_Session->SpawnEffect2DAt(3, nullptr, true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f, 1.0f, 1.0f, one, none);
    ASSERT_GT(EffectOf(parent)->m_iChildCount, 0);
    const int32_t before = m_System->GetActiveCount();
    parent.EndNow();
    placed.EndNow();
    S::Effect2DHandle().EndNow();
    m_System->Update();
    EXPECT_FALSE(parent.IsAlive());
    EXPECT_FALSE(placed.IsAlive());
    EXPECT_TRUE(anchored.IsAlive()) << "the one not ended plays on";
    EXPECT_EQ(m_System->GetActiveCount(), before - 2);
    m_Session->m_hEffects2D = nullptr;
}

TEST_F(Effect2DTest, ATwoDElementsEffectStandsAtItsPointRidesItsTransformForItsTimeOrPlaysItsOwnDefinition)
{
    Ref<Z::GameObject> rider = rt::New<Z::GameObject>(Str("Rider"));
    Ref<S::Effect2DDefinition> own = rt::New<S::Effect2DDefinition>();
    own->m_hAlphaCurve = Constant(1.0f);
    own->m_fPeriod = 0.75f;
    EXPECT_FALSE(m_Session->SpawnEffect2D(7, 300.0f, -200.0f).IsValid()) << "no effects before the set-up";
    EXPECT_FALSE(m_Session->SpawnEffect2DOn(7, rider->get_transform(), 2.0f).IsValid());
    EXPECT_FALSE(m_Session->SpawnEffect2DTemplate(own, 0.0f, 0.0f).IsValid());
    m_Session->m_hEffects2D = m_System;
    Def(7)->m_fPeriod = 0.5f;
    Step(1.0f, 0.0f);
    S::Effect2DHandle placed = m_Session->SpawnEffect2D(7, 300.0f, -200.0f);
    ASSERT_TRUE(placed.IsValid());
    EXPECT_FALSE(EffectOf(placed)->m_bLooping);
    EXPECT_EQ(EffectOf(placed)->m_iKind, 7) << "the table's own entry";
    S::Effect2DHandle riding = m_Session->SpawnEffect2DOn(7, rider->get_transform(), 2.0f);
    ASSERT_TRUE(riding.IsValid());
    EXPECT_EQ(EffectOf(riding)->m_hFollowTarget.Get(), rider->get_transform().Get());
    EXPECT_TRUE(EffectOf(riding)->m_bLooping) << "its half-second life over again";
    EXPECT_EQ(EffectOf(riding)->GetLoopLength(), 2.0f);
    S::Effect2DHandle once = m_Session->SpawnEffect2DOn(7, rider->get_transform(), 0.0f);
    EXPECT_FALSE(EffectOf(once)->m_bLooping) << "without a time, once";
    S::Effect2DHandle defined = m_Session->SpawnEffect2DTemplate(own, -40.0f, 25.0f);
    ASSERT_TRUE(defined.IsValid());
    EXPECT_FLOAT_EQ(EffectOf(defined)->GetDuration().x, 0.75f) << "the element's own definition";
    EXPECT_FALSE(m_Session->SpawnEffect2DTemplate(nullptr, 0.0f, 0.0f).IsValid()) << "none given, none shown";
    Step(1.0f, 0.1f);
    m_System->Update();
    EXPECT_EQ(placed.GetPosition(), Z::Vector2(300.0f, -200.0f));
    EXPECT_EQ(defined.GetPosition(), Z::Vector2(-40.0f, 25.0f));
    // Past the loop's two seconds the riding one ends; the others' lives
    // were shorter still.
    for (int i = 0; i < 25; ++i)
    {
        Step(1.0f, 0.1f);
        m_System->Update();
    }
    EXPECT_FALSE(riding.IsAlive());
    EXPECT_FALSE(placed.IsAlive());
    m_Session->m_hEffects2D = nullptr;
}

TEST_F(Effect2DTest, TheOldestSlotIsTakenOverWhenThePoolIsFull)
{
    std::vector<S::Effect2DHandle> handles;
    for (int32_t i = 0; i < S::Effect2DSystem::kPoolSize; ++i)
        handles.push_back(m_System->Spawn(0, S::Effect2DSpawn()));
    for (int32_t i = 0; i < S::Effect2DSystem::kPoolSize; ++i)
        EXPECT_EQ(handles[static_cast<size_t>(i)].m_iSlot, i);
    EXPECT_EQ(m_System->GetActiveCount(), 256);
    // Every stamp is the same moment or later: the first is the oldest.
    S::Effect2DHandle extra = m_System->Spawn(1, S::Effect2DSpawn());
    EXPECT_EQ(extra.m_iSlot, 0);
    EXPECT_FALSE(handles[0].IsValid());
    EXPECT_TRUE(handles[1].IsValid());
    EXPECT_EQ(extra.GetKind(), 1);
    // The taken-over entry is listed once.
    EXPECT_EQ(m_System->GetActiveCount(), 256);
}

TEST_F(Effect2DTest, ChildrenAreCappedAndAlphaTexturesTakeTheSecondMaterialSet)
{
    EXPECT_EQ(S::Effect2DSystem::s_iMaxChildren, 8);
    S::Effect2DHandle h = m_System->Spawn(3, S::Effect2DSpawn());
    Ref<S::Effect2D> e = EffectOf(h);
    EXPECT_EQ(e->m_iChildCount, 8);
    EXPECT_EQ(e->m_hChildren->get_Length(), 8);
    h.SetPersistent();
    for (int32_t c = 0; c < 8; ++c)
        EXPECT_TRUE((*e->m_hChildren)[c]->m_bPersistent);

    S::Effect2DHandle masked = m_System->Spawn(4, S::Effect2DSpawn());
    Ref<Z::Material> used = EffectOf(masked)->m_hNode->m_hRenderer->get_sharedMaterial();
    EXPECT_EQ(used.Get(), (*m_System->m_hMaterials)[7].Get());
    EXPECT_EQ(rt::ToUtf8(used->get_name().Get()), "Effect#7");
    S::Effect2DHandle plain = m_System->Spawn(5, S::Effect2DSpawn());
    EXPECT_EQ(EffectOf(plain)->m_hNode->m_hRenderer->get_sharedMaterial().Get(), (*m_System->m_hMaterials)[0].Get());

    // A reset that keeps persistent effects keeps the first only.
    m_System->Init(false, true);
    EXPECT_EQ(m_System->GetActiveCount(), 1);
    EXPECT_TRUE(h.IsValid());
}

TEST_F(Effect2DTest, AHiddenStartHoldsTheAlphaThenFadesInAtSixteenPerSecond)
{
    m_System->Init(true, false);
    EXPECT_EQ(m_System->GetAlpha(), 0.0f);
    const float dt = 1.0f / 480.0f;
    int32_t frames = 0;
    while (m_System->GetAlpha() < 1.0f && frames < 1000)
    {
        m_System->FadeIn(dt);
        ++frames;
        if (static_cast<float>(frames) * dt < 0.1f - 1e-5f)
        {
            EXPECT_EQ(m_System->GetAlpha(), 0.0f);
        }
    }
    // 0.1 s of hold, then 1/16 s of rise (a frame either way).
    EXPECT_NEAR(static_cast<float>(frames) * dt, 0.1f + 1.0f / 16.0f, 2.0f * dt);
    m_System->FadeOut(1.0f / 32.0f);
    EXPECT_FLOAT_EQ(m_System->GetAlpha(), 0.5f);
}

TEST_F(Effect2DTest, TheTextureSetterSwitchesTheAlphaKeywordByTheFormat)
{
    // The effect prefab's own material (it keeps a main texture), copied so
    // the asset stays as it is.
    Ref<Z::Material> m = Z::Object::Instantiate<Z::Material>((*m_System->m_hMaterials)[0].Get());
    Ref<System::String> keyword = Str(S::MaterialUtil::kAlphaOnlyKeyword);
    const int32_t property = S::ShaderPropertyIds::Get(S::MaterialUtil::kTextureEntry);
    const struct
    {
        const char* texture;  // null: none
        bool keyword;
    } cases[] = {{"Textures/Mask", true}, {"Textures/Tile", false}, {"Textures/Mask", true}, {nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.texture != nullptr ? c.texture : "none");
        Ref<Z::Texture2D> t = c.texture != nullptr ? Z::Resources::Load<Z::Texture2D>(Str(c.texture)) : nullptr;
        ASSERT_TRUE(c.texture == nullptr || t != nullptr);
        S::MaterialUtil::SetTexture(m, t);
        EXPECT_EQ(m->GetTexture(property).Get(), t.Get());
        EXPECT_EQ(m->IsKeywordEnabled(keyword), c.keyword);
    }
    // No material: nothing to set, nothing raised.
    S::MaterialUtil::SetTexture(nullptr, Z::Resources::Load<Z::Texture2D>(Str("Textures/Mask")));
}
}  // namespace
}  // namespace scenefixture
