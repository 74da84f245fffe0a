// The input service's aim visuals as scene nodes in a running engine: the
// reticle and ring trees under the HUD camera's object, the reticle root
// following the cursor, a rebuild in place, and the window's renderers.
#include <gtest/gtest.h>

#include <cmath>

#include "game/input/GameInput.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/input/InputTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace aimnodestest
{
using namespace Game;
namespace Z = ZeruzEngine;
typedef scenefixture::SceneUtilFixture AimNodes;

// The quad prefab's stand-in: a renderer over its own material.
Ref<ZeruzEngine::Renderer> AddQuadRenderer(Ref<SceneNode> node)
{
    node->m_hGameObject->AddComponent<ZeruzEngine::MeshFilter>();
    Ref<ZeruzEngine::Renderer> r = node->m_hGameObject->AddComponent<ZeruzEngine::MeshRenderer>();
    node->m_hRenderer = r;
    return r;
}

TEST_F(AimNodes, TheVisualsBuildUnderTheHudCameraFollowTheCursorAndRebuildInPlace)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    Ref<GameInput> input = rt::New<GameInput>();
    // The records at their defaults, as a tuning prefab would carry them.
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    input->m_hInputTunables = records->AddComponent<InputTunables>();
    input->m_hRingSettings = records->AddComponent<RingSettings>();
    ASSERT_NE(input->m_hInputTunables, nullptr);
    ASSERT_NE(input->m_hRingSettings, nullptr);
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetScreenWidth(1920);
    m->SetScreenHeight(1080);
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    m->SetUiScale(0.5f);
    Ref<Z::GameObject> hud = rt::New<Z::GameObject>(rt::NewString(GameInput::kVisualsParent));
    // Built as the full set-up leaves the service.
    input->m_bSetUp = true;
    input->RebuildVisuals();
    ASSERT_NE(input->m_hReticleRoot, nullptr);
    ASSERT_NE(input->m_hRingRoot, nullptr);
    Ref<Z::Transform> parent = hud->get_transform();
    EXPECT_EQ(parent->get_childCount(), 2) << "the reticle root and the ring root";
    EXPECT_EQ(input->m_hReticleRoot->m_hTransform->get_parent().Get(), parent.Get());
    const Z::Vector3 rootAt = input->m_hReticleRoot->m_hTransform->get_localPosition();
    EXPECT_EQ(rootAt.z, 6.0f);
    // The records' defaults: the reticle 64 and the
    // ring quad 128 pixels at 1080 lines, the glow 256, all at UI scale.
    EXPECT_FLOAT_EQ(input->m_hReticle->m_hTransform->get_localScale().x, 32.0f);
    EXPECT_FLOAT_EQ(input->m_hReticleRing->m_hTransform->get_localScale().x, 64.0f);
    EXPECT_FLOAT_EQ(input->m_hReticleGlow->m_hTransform->get_localScale().y, 128.0f);
    EXPECT_EQ(input->m_hReticleRing->m_hTransform->get_parent().Get(), input->m_hReticleInner->m_hTransform.Get());
    // Segment i sits on its pivot at the radius (80 at 1080 lines), the
    // pivot turned 45 i + 22.5 degrees: segment 2 straight left of centre
    // and 22.5 degrees up, a quarter turn on from segment 0.
    for (int32_t i = 0; i < 8; ++i)
    {
        Ref<SceneNode> seg = (*input->m_hRingSegments)[i];
        EXPECT_FLOAT_EQ(seg->m_hTransform->get_localPosition().y, 40.0f) << i;
        const Z::Vector3 world = seg->m_hTransform->get_position() - input->m_hRingRoot->m_hTransform->get_position();
        const float turn = (45.0f * static_cast<float>(i) + 22.5f) * 3.14159265f / 180.0f;
        EXPECT_NEAR(world.x, -40.0f * std::sin(turn), 1e-3f) << i;
        EXPECT_NEAR(world.y, 40.0f * std::cos(turn), 1e-3f) << i;
    }

    // An engaged window places the root at the cursor's share of the half
    // view: a goal of 0.25 is a quarter of the view right and up.
    input->ConfigureAim(-1, 0, -1, 0, false, false, 2.0f, 1.0f, 0.25f, 0.25f, 0, 0, 0, 0, {}, {}, {}, {});
    for (int i = 0; i < 60; ++i)
        input->UpdatePrompts(false, 1.0f / 60.0f, 1.0f / 60.0f);
    const Z::Vector3 r = input->GetReticleRootPosition();
    EXPECT_NEAR(r.x, 0.5f * 960.0f, 1e-2f);
    EXPECT_NEAR(r.y, 0.5f * 540.0f, 1e-2f);
    EXPECT_EQ(input->m_hReticleRoot->m_hTransform->get_localPosition().x, r.x) << "written to the transform";

    // A rebuild replaces the nodes (the old ones are destroyed) and keeps an engaged reticle
    // shown (its alpha starts again from 0).
    Ref<SceneNode> old = input->m_hReticle;
    AddQuadRenderer(old);
    input->RebuildVisuals();
    EXPECT_NE(input->m_hReticle.Get(), old.Get());
    EXPECT_EQ(input->m_fReticleAlpha, 0.0f);

    // The window's renderers: on when it engages, off when it is over.
    input->ResetAim();
    Ref<Z::Renderer> reticle = AddQuadRenderer(input->m_hReticle), glow = AddQuadRenderer(input->m_hReticleGlow);
    reticle->set_enabled(false), glow->set_enabled(false);
    input->ConfigureAim(-1, 0, -1, 0, false, false, 0.1f, 1.0f, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
    input->UpdatePrompts(false, 1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_TRUE(reticle->get_enabled() && glow->get_enabled());
    for (int i = 0; i < 60 && !input->m_bAimOver; ++i)
        input->UpdatePrompts(false, 1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_TRUE(input->m_bAimOver);
    EXPECT_FALSE(reticle->get_enabled() || glow->get_enabled());
    InputSession::Set(nullptr);
}
}  // namespace aimnodestest

namespace aimnodestest
{
// The sprite frames: each quad's frame comes from its table of the frame
// set at the progress, and its material's offset is written only when the
// frame changes (a 4 x 2 reticle sheet, a 2 x 1 ring sheet).
TEST_F(AimNodes, FrameSetsPickEachQuadsSheetFrameAndRewriteOnlyOnChange)
{
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    Ref<InputTunables> t = records->AddComponent<InputTunables>();
    t->m_iReticleColumns = 4, t->m_iReticleRows = 2, t->m_iRingQuadColumns = 2, t->m_iRingQuadRows = 1;
    t->m_hFrameSets = rt::NewArray<Ref<ReticleFrameSet>>(3);
    Ref<ReticleFrameSet> set = rt::New<ReticleFrameSet>();
    set->m_aRingFrames = rt::NewArray<int32_t>(2);
    (*set->m_aRingFrames)[0] = 0, (*set->m_aRingFrames)[1] = 1;
    set->m_aReticleFrames = rt::NewArray<int32_t>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*set->m_aReticleFrames)[i] = 2 + i;  // frames 2, 3, 4, 5
    (*t->m_hFrameSets)[2] = set;
    input->m_hInputTunables = t;
    input->BuildReticle();
    ASSERT_NE(input->m_hReticle, nullptr);
    EXPECT_FLOAT_EQ(input->m_vReticleFrameSize.x, 0.25f);
    EXPECT_FLOAT_EQ(input->m_vReticleFrameSize.y, 0.5f);
    EXPECT_FLOAT_EQ(input->m_vRingFrameSize.x, 0.5f);
    // The fixture's textured quad stands in for the quad prefab.
    Ref<SceneUtil> util = rt::New<SceneUtil>();
    Ref<Z::GameObject> quad = util->LoadPrefab(rt::NewString("quad"));
    ASSERT_NE(quad, nullptr);
    const Z::Vector3 zero(0, 0, 0), one(1, 1, 1);
    input->m_hReticle = util->InstantiatePrefab(quad, nullptr, zero, one, zero);
    input->m_hReticleRing = util->InstantiatePrefab(quad, nullptr, zero, one, zero);
    Ref<Z::Material> reticle = input->m_hReticle->m_hRenderer->get_material();
    Ref<Z::Material> ring = input->m_hReticleRing->m_hRenderer->get_material();
    ASSERT_NE(reticle, nullptr);
    const int32_t mainTex = Z::Shader::PropertyToID(rt::NewString("_MainTex"));

    // Progress 1: the tables' last entries, reticle frame 5 on the 4 x 2
    // sheet at (0.25, 0) and ring frame 1 at (0.5, 0).
    input->UpdateReticleFrames(2, 1.0f);
    EXPECT_EQ(input->m_iReticleFrame, 5);
    EXPECT_EQ(input->m_iRingFrame, 1);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).x, 0.25f);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).y, 0.0f);
    EXPECT_FLOAT_EQ(ring->GetTextureOffset(mainTex).x, 0.5f);
    // The same frames again: nothing is rewritten.
    reticle->SetTextureOffset(mainTex, Z::Vector2(0.9f, 0.9f));
    input->UpdateReticleFrames(2, 0.99f);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).x, 0.9f);
    // Progress 0: frame 2, the top row's third cell at (0.5, 0.5).
    input->UpdateReticleFrames(2, 0.0f);
    EXPECT_EQ(input->m_iReticleFrame, 2);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).x, 0.5f);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).y, 0.5f);
    // Sets past the list, or empty entries, change nothing.
    input->UpdateReticleFrames(1, 1.0f);
    input->UpdateReticleFrames(7, 1.0f);
    EXPECT_EQ(input->m_iReticleFrame, 2);
}
}  // namespace aimnodestest

namespace aimnodestest
{
// The ring's sounds, the player's ring hook and the lit steps over the
// per-frame update: sounds 1, 2 and 3 are the open, close and hum sounds;
// the hum curve is a flat 0.1, so its volume is 0.1 x (1 - effect level).
TEST_F(AimNodes, TheRingTellsThePlayerLightsItsStepsAndHumsAboveOneTwentieth)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    Ref<GameInput> input = rt::New<GameInput>();
    const float u = 0.125f;
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    Ref<RingSettings> ring = records->AddComponent<RingSettings>();
    ASSERT_NE(ring, nullptr);
    ring->m_hHumVolume = Z::AnimationCurve::Linear(0.0f, 0.1f, 1.0f, 0.1f);
    ring->m_hHumPitch = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
    input->m_hRingSettings = ring;
    input->m_iSoundRingOpen = 1, input->m_iSoundRingClose = 2, input->m_iSoundRingDone = 3;
    session->player = true;
    session->meterCount = 20;

    // Duration 2, all of it left, no lead: it opens on the first frame,
    // 0.125 s in.
    input->ShowRing(2.0f, 2.0f, 0.0f, 0.0f, 0.0f);
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->ringShownCount, 1);
    EXPECT_EQ(session->ringShownAt, u);
    EXPECT_EQ(session->plays[1], 1);
    EXPECT_FALSE(session->looping[1]);
    EXPECT_EQ(session->start[1], u) << "the open sound starts as far in as the ring";
    EXPECT_TRUE(session->playing[3] && session->looping[3]);
    EXPECT_FLOAT_EQ(session->volume[3], 0.1f);
    EXPECT_FLOAT_EQ(session->pitch[3], 0.01f) << "a pitch of 0 is kept at 0.01";
    EXPECT_EQ(input->m_iRingLit, 0);

    // Fill 0.36 lights nothing; from 0.9 on every step of the meter.
    input->m_fRingFill = 0.36f - u;
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_iRingLit, 0);
    input->m_fRingFill = 0.78125f;  // 0.90625 after the frame
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_iRingLit, session->meterCount);
    EXPECT_EQ(session->ringShownCount, 1) << "told once per showing";

    // Volume exactly 0.05 stops the hum; above it, it loops again.
    session->effectLevel = 0.5f;
    input->UpdatePrompts(false, u, u);
    EXPECT_FALSE(session->playing[3]);
    EXPECT_EQ(session->stops[3], 1);
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->stops[3], 1) << "a stopped hum is not stopped again";
    session->effectLevel = 0.25f;
    input->UpdatePrompts(false, u, u);
    EXPECT_TRUE(session->playing[3] && session->looping[3]);
    EXPECT_EQ(session->plays[3], 2);
    EXPECT_FLOAT_EQ(session->volume[3], 0.075f);

    // Time runs out: the close sound, and the hum fades with the close
    // (0.1 x (1 - close)); the close clip runs 0.25 s, so its first frame
    // is halfway and the hum at exactly 0.05 stops.
    session->effectLevel = 0.0f;
    while (input->m_bRingShown)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_fRingClose, 0.5f);
    EXPECT_EQ(session->plays[2], 1);
    EXPECT_FALSE(session->looping[2]);
    EXPECT_FALSE(session->playing[3]);
    EXPECT_EQ(session->stops[3], 2);
    while (!input->m_bRingDone)
        input->UpdatePrompts(false, u, u);
    EXPECT_FALSE(session->playing[3]);
    EXPECT_EQ(session->plays[1], 1);
    EXPECT_EQ(session->plays[2], 1);
    EXPECT_EQ(session->plays[3], 2);
    InputSession::Set(nullptr);
}
}  // namespace aimnodestest

namespace aimnodestest
{
// The reticle's clips over the per-frame update: the charge clip (0.25 s)
// triples the ring quad at full charge, the loop clip (2 s) turns the inner
// node and drops the ring quad, and the release clip (0.5 s) shrinks the
// ring quad only once the window releases.
TEST_F(AimNodes, TheReticleClipsComposeEachQuadsPoseAtTheirClocks)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    Ref<InputTunables> t = records->AddComponent<InputTunables>();
    t->m_hReticleClips = rt::NewArray<Ref<ReticleClip>>(7);
    for (int32_t i = 0; i < 7; ++i)
        (*t->m_hReticleClips)[i] = rt::New<ReticleClip>();
    ReticleClip* charge = (*t->m_hReticleClips)[0].Get();
    charge->m_fDuration = 0.25f;
    charge->m_hRingScale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
    ReticleClip* release = (*t->m_hReticleClips)[1].Get();
    release->m_fDuration = 0.5f;
    release->m_hRingScale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    ReticleClip* loop = (*t->m_hReticleClips)[4].Get();
    loop->m_fDuration = 2.0f;
    loop->m_hInnerTurn = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    loop->m_hRingDrop = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 16.0f);
    input->m_hInputTunables = t;
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    m->SetUiScale(0.5f);
    Ref<Z::GameObject> hud = rt::New<Z::GameObject>(rt::NewString(GameInput::kVisualsParent));
    input->BuildReticle();
    ASSERT_NE(input->m_hReticleRing, nullptr);
    EXPECT_EQ(input->m_hReticleRoot->m_hTransform->get_parent().Get(), hud->get_transform().Get());
    EXPECT_EQ(input->ReticleClipDuration(0, 9.0f), 0.25f) << "the charge runs at its clip's speed";

    const float u = 0.0625f;
    input->m_fAimFadeC = 0.0f;  // the loop clock from its start
    input->ConfigureAim(-1, 0, -1, 0, false, false, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
    for (int i = 0; i < 4; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_fAimCharge, 1.0f);
    EXPECT_EQ(input->m_fAimFadeC, 0.125f);
    // Ring quad: 128 px at UI scale 0.5, tripled; dropped 16 x 0.125 px at
    // UI scale 0.5.  Inner node: an eighth of a turn, clockwise.
    Ref<Z::Transform> ring = input->m_hReticleRing->m_hTransform;
    EXPECT_FLOAT_EQ(ring->get_localScale().x, 64.0f * 3.0f);
    EXPECT_FLOAT_EQ(ring->get_localPosition().y, -1.0f);
    const float turn = input->m_hReticleInner->m_hTransform->get_localEulerAngles().z;
    EXPECT_NEAR(std::fmod(turn + 360.0f, 360.0f), 315.0f, 1e-3f);
    EXPECT_FLOAT_EQ(input->m_hReticle->m_hTransform->get_localScale().x, 32.0f) << "no clip sizes the reticle quad";

    // Releasing: one frame of the release clip at 0.125 scales the ring
    // quad by 0.9375 on top of the full charge.
    input->m_fAimTimeLeft = 0.0f;
    input->UpdatePrompts(false, u, u);
    ASSERT_FALSE(input->m_bAimEngaged || input->m_bAimOver);
    EXPECT_EQ(input->m_fAimRelease, 0.125f);
    EXPECT_FLOAT_EQ(ring->get_localScale().x, 64.0f * 3.0f * 0.9375f);
    // Once the window is over the reticle keeps its last pose, though the
    // loop clock would turn it on.
    while (!input->m_bAimOver)
        input->UpdatePrompts(false, u, u);
    const float scaleOver = ring->get_localScale().x;
    const float turnOver = input->m_hReticleInner->m_hTransform->get_localEulerAngles().z;
    const float loopOver = input->m_fAimFadeC;
    for (int i = 0; i < 3; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(ring->get_localScale().x, scaleOver);
    EXPECT_EQ(input->m_hReticleInner->m_hTransform->get_localEulerAngles().z, turnOver);
    EXPECT_EQ(input->m_fAimFadeC, loopOver);
    InputSession::Set(nullptr);
}
}  // namespace aimnodestest

namespace aimnodestest
{
// The lit steps on the segments' sheets over the per-frame update: a full
// ring lights the whole meter, segment i shows frame 3 (offset 0) from lit
// count 4 i + 3, and the offsets are written only when the count changes.
TEST_F(AimNodes, TheSegmentsShowTheirLitStepsAndRewriteOnlyOnAChange)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    session->player = true;
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    input->m_hRingSettings = records->AddComponent<RingSettings>();
    input->BuildRing();
    ASSERT_NE(input->m_hRingSegments, nullptr);
    // The fixture's textured quad stands in for the segment prefab.
    Ref<SceneUtil> util = rt::New<SceneUtil>();
    Ref<Z::GameObject> quad = util->LoadPrefab(rt::NewString("quad"));
    ASSERT_NE(quad, nullptr);
    const Z::Vector3 zero(0, 0, 0), one(1, 1, 1);
    const int32_t mainTex = Z::Shader::PropertyToID(rt::NewString("_MainTex"));
    auto offset = [&](int32_t i) { return (*input->m_hRingSegments)[i]->m_hRenderer->get_material()->GetTextureOffset(mainTex).x; };
    for (int32_t i = 0; i < 8; ++i)
        (*input->m_hRingSegments)[i] = util->InstantiatePrefab(quad, nullptr, zero, one, zero);

    const float u = 0.125f;
    input->ShowRing(4.0f, 4.0f, 0.0f, 0.0f, 0.0f);
    input->UpdatePrompts(false, u, u);
    input->m_fRingFill = 0.95f;
    struct Case
    {
        int32_t meter;
        float offsets[8];
    };
    // Frame f sits at 0.75 - 0.25 f; f = clamp(lit - 4 i, 0, 3).
    for (const Case& c : {Case{11, {0.0f, 0.0f, 0.0f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f}},
                          Case{10, {0.0f, 0.0f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f}},
                          Case{32, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                          Case{29, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}}})
    {
        session->meterCount = c.meter;
        input->UpdatePrompts(false, u, u);
        EXPECT_EQ(input->m_iRingLit, c.meter);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(offset(i), c.offsets[i]) << "meter " << c.meter << " segment " << i;
    }
    // The same count again: nothing is rewritten.
    (*input->m_hRingSegments)[7]->m_hRenderer->get_material()->SetTextureOffset(mainTex, Z::Vector2(0.9f, 0.0f));
    input->UpdatePrompts(false, u, u);
    EXPECT_FLOAT_EQ(offset(7), 0.9f);
    InputSession::Set(nullptr);
}
}  // namespace aimnodestest

namespace aimnodestest
{
// A marked target's marker spawns at the reticle (half size when fast, with
// the mark sound restarted, once per target) and the late step carries it
// from the reticle toward the target's screen point by the follow curve.
TEST_F(AimNodes, AMarkerSpawnsAtTheReticleAndTheLateStepCarriesItTowardItsTarget)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    input->m_hInputTunables = records->AddComponent<InputTunables>();
    input->m_hRingSettings = records->AddComponent<RingSettings>();
    // The visuals' parent, found by name when the reticle is built.
    rt::New<Z::GameObject>(rt::NewString(GameInput::kVisualsParent));
    input->BuildReticle();
    ASSERT_NE(input->m_hReticleRoot, nullptr);
    input->m_hReticleRoot->m_localPosition = Z::Vector3(100.0f, -40.0f, 6.0f);
    input->m_hMarkerFollowCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    input->m_iSoundMark = 3;
    session->playing[3] = true;

    for (int i = 0; i < 2; ++i)
        input->ReportTarget(true, 7, false, false, true, 0.3f, 0.0f, 0.0f);
    EXPECT_EQ(session->markerSpawns, 1);
    EXPECT_EQ(session->markerScale, 0.5f);
    EXPECT_EQ(session->markerAt.x, 100.0f);
    EXPECT_EQ(session->markerAt.y, -40.0f);
    EXPECT_EQ(session->stops[3], 1) << "a playing mark sound is stopped before it restarts";
    EXPECT_EQ(session->plays[3], 1);
    input->ReportTarget(true, 8, false, false, false, 0.3f, 0.0f, 0.0f);
    EXPECT_EQ(session->markerScale, 1.0f);
    ASSERT_EQ(input->m_hTargetMarkers->Count(), 2);
    EXPECT_EQ(input->m_hTargetMarkers->get_Item(0)->m_Effect.m_iSlot, 1);

    // The target shows at viewport (0.75, 0.25): (480, -270) pixels from
    // the view's centre, where the reticle's position is counted from.
    session->viewportPoint = Z::Vector2(0.75f, 0.25f);
    struct Case
    {
        float progress, x, y;
    };
    for (const Case& c : {Case{0.0f, 100.0f, -40.0f}, Case{0.5f, 290.0f, -155.0f}, Case{1.0f, 480.0f, -270.0f}})
    {
        input->m_hTargetMarkers->get_Item(1)->m_fProgress = c.progress;
        session->moves = 0;
        input->LateUpdate();
        EXPECT_EQ(session->moves, 2) << "every marker moves";
        EXPECT_NEAR(session->movedTo.x, c.x, 1e-3f) << "progress " << c.progress;
        EXPECT_NEAR(session->movedTo.y, c.y, 1e-3f) << "progress " << c.progress;
    }
    // A suspended session moves nothing.
    session->suspended = true;
    session->moves = 0;
    input->LateUpdate();
    EXPECT_EQ(session->moves, 0);
    InputSession::Set(nullptr);
}

// The aim window's values come from the input tunables record: the fill
// time and auto fill, the marking pause, the cursor speed, the rest check,
// the bend curves and the lock frame set; the filling gauge drives
// reaction 19, which a drain and the release end.
TEST_F(AimNodes, TheAimWindowTakesItsRecordsValuesAndItsGaugeDrivesTheAimReaction)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    Ref<InputTunables> t = records->AddComponent<InputTunables>();
    t->m_bAutoFill = true;
    t->m_fGaugeFillTime = 0.25f;
    t->m_fMultiReleaseDelay = 1.0f;
    t->m_fCursorSpeed = 3.0f;
    t->m_hBendX = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f);
    t->m_hFrameSets = rt::NewArray<Ref<ReticleFrameSet>>(6);
    (*t->m_hFrameSets)[5] = rt::New<ReticleFrameSet>();
    (*t->m_hFrameSets)[5]->m_fDuration = 2.0f;
    input->m_hInputTunables = t;
    input->m_vCursorRange = Z::Vector2(0.24f, 0.12f);
    const float u = 1.0f / 60.0f;

    input->ConfigureAim(-1, 0, -1, 0, false, false, 10.0f, 2.0f, 0.25f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, {}, {}, {}, {});
    EXPECT_EQ(input->GetCursorSpeed().x, 6.0f);
    // A look offset of 0.25 / w bends by the curve at twice it, halved.
    const float w = input->GetUsableWidthShare().x;
    EXPECT_NEAR(input->GetLookBendX(), 0.5f * 2.0f * (0.25f / w), 1e-5f);
    EXPECT_NEAR(input->GetLookBendY(), 0.0f, 1e-6f) << "no vertical curve: the identity";
    input->m_fLockAge = 1.0f;
    EXPECT_FLOAT_EQ(input->GetLockProgress(), 0.5f) << "over frame set 5's two seconds";

    for (int i = 0; i < 31; ++i)
        input->UpdatePrompts(false, u, u);
    ASSERT_EQ(input->m_fAimCharge, 1.0f);
    EXPECT_EQ(session->reactionSets[19], 0);
    EXPECT_GT(session->reactionClears[19], 0) << "draining while no target is marked";
    // Auto fill: the gauge fills while a target is marked.
    input->ReportTarget(true, 7, false, false, false, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 6; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_NEAR(input->m_fAimGauge, 6.0f * u / 0.25f, 1e-4f) << "the record's quarter second";
    EXPECT_EQ(session->reactionCode, 19);
    EXPECT_EQ(session->reactionSets[19], 6);
    EXPECT_FLOAT_EQ(session->reactionLevel, input->m_fAimGauge);
    const int32_t clears = session->reactionClears[19];
    input->ReleaseTarget(7);
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->reactionClears[19], clears + 1) << "a drain ends the reaction";
    input->m_fAimTimeLeft = 0.0f;
    input->UpdatePrompts(false, u, u);
    EXPECT_FALSE(input->m_bAimEngaged);
    EXPECT_EQ(session->reactionClears[19], clears + 2) << "so does the release";

    // Marking: the rest check holds it back until the aim input rests.
    input->m_bAimEngaged = true;
    input->m_fAimCharge = 1.0f;
    input->m_fAimRestTime = 0.4f;
    EXPECT_TRUE(input->CanMarkTargets()) << "no rest check";
    t->m_bRestCheck = true;
    t->m_fRestLimit = 0.3f;
    EXPECT_FALSE(input->CanMarkTargets());
    input->m_fAimRestTime = 0.2f;
    EXPECT_TRUE(input->CanMarkTargets());

    // Two released targets are reported only once the pause passes 1 s.
    input->m_iReleasedCount = 2;
    input->m_fLockAge = 0.9f;
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->popupCount, 0);
    for (int i = 0; i < 6; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->popupCount, 1);
    EXPECT_EQ(session->popupValue, 2);
    InputSession::Set(nullptr);
}

// A touch reader holding one primary touch with the given positions.
struct HeldTouch : TouchDragInput
{
    TouchRecord m_Held;
    float m_fStick;
    bool TryGetPrimaryTouch(TouchRecord& out) override
    {
        out = m_Held;
        return true;
    }
    float GetStickX() override { return m_fStick; }
    ZERUZ_CLASS(HeldTouch, TouchDragInput, "Game.dll", "GameTests", "HeldTouch") {}
};

// The touch trail lays count = trunc(clamp(density x |d|, 0, 8) + 0.85)
// pieces back along the finger's frame move, each drifting with the move,
// turned from up toward it (mirrored while steering right), and only with
// the touch controls, a player, the trail setting and a touch older than
// 0.1 s.
TEST_F(AimNodes, TheTouchTrailLaysPiecesBackAlongTheFingersFrameMove)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    session->player = true;
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetScreenWidth(1920);
    m->SetScreenHeight(1080);
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    Ref<TouchUiTunables> t = records->AddComponent<TouchUiTunables>();
    t->m_fTrailDensity = 1.0f;
    t->m_fTrailVelocityFactor = 2.0f;
    t->m_vTrailSizeA = Z::Vector2(2.0f, 2.0f);
    t->m_vTrailSizeB = Z::Vector2(0.5f, 0.5f);
    t->m_fTrailGrowth = 3.0f;
    input->m_hTouchUiTunables = t;
    Ref<HeldTouch> touch = rt::New<HeldTouch>();
    touch->m_Held.m_fStartTime = Z::Time::get_unscaledTime() - 1.0f;
    touch->m_fStick = 0.0f;
    input->m_hTouch = touch;
    Services::GetSaveData()->SetValue(2, 3);
    Services::GetSaveData()->SetValue(5, 1);
    auto move = [&](Z::Vector2 from, Z::Vector2 to) {
        touch->m_Held.m_vPreviousPosition = from;
        touch->m_Held.m_vPosition = to;
        session->trailSpawns = 0;
        input->LateUpdate();
        return session->trailSpawns;
    };

    // One pixel at density 1: one piece at the finger, from the centre.
    EXPECT_EQ(move(Z::Vector2(1000.0f, 600.0f), Z::Vector2(1001.0f, 600.0f)), 1);
    EXPECT_EQ(session->pieces[0].at.x, 41.0f);
    EXPECT_EQ(session->pieces[0].at.y, 60.0f);
    EXPECT_EQ(session->pieces[0].velocity.x, 2.0f);
    EXPECT_NEAR(session->pieces[0].rotation, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(session->pieces[0].sizeA, Z::Mathf::Lerp(2.0f, 6.0f, 0.125f));
    EXPECT_EQ(session->pieces[0].sizeB, 0.5f);
    // A tenth of a pixel's worth gives none; a long move is held to 8.
    t->m_fTrailDensity = 0.1f;
    EXPECT_EQ(move(Z::Vector2(1000.0f, 600.0f), Z::Vector2(1001.0f, 600.0f)), 0);
    t->m_fTrailDensity = 1.0f;
    EXPECT_EQ(move(Z::Vector2(960.0f, 540.0f), Z::Vector2(960.0f, 940.0f)), 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(session->pieces[i].at.y, 400.0f - 50.0f * static_cast<float>(i)) << "piece " << i;
        EXPECT_FLOAT_EQ(session->pieces[i].sizeA, 6.0f);
        EXPECT_NEAR(session->pieces[i].rotation, 0.0f, 1e-3f);
    }
    // Steering right mirrors the turn.
    touch->m_fStick = 1.0f;
    EXPECT_EQ(move(Z::Vector2(1000.0f, 600.0f), Z::Vector2(1001.0f, 600.0f)), 1);
    EXPECT_NEAR(session->pieces[0].rotation, -90.0f, 1e-3f);

    // Each gate alone stops the trail.
    const Z::Vector2 a(1000.0f, 600.0f), b(1010.0f, 600.0f);
    ASSERT_GT(move(a, b), 0);
    Services::GetSaveData()->SetValue(5, 0);
    EXPECT_EQ(move(a, b), 0) << "trail setting off";
    Services::GetSaveData()->SetValue(5, 1);
    session->player = false;
    EXPECT_EQ(move(a, b), 0) << "no player";
    session->player = true;
    touch->m_Held.m_fStartTime = Z::Time::get_unscaledTime() - 0.05f;
    EXPECT_EQ(move(a, b), 0) << "a touch of 0.05 s";
    touch->m_Held.m_fStartTime = Z::Time::get_unscaledTime() - 1.0f;
    Services::GetSaveData()->SetValue(2, 0);
    EXPECT_EQ(move(a, b), 0) << "another control scheme";
    Services::GetSaveData()->SetValue(5, 0);
    InputSession::Set(nullptr);
}
}  // namespace aimnodestest
