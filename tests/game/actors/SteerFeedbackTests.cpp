// The steer feedback actor over a session whose player 0 leans as the test
// sets it: the hint's four qualifying runs, a late restart disarming the
// check, the lean band's edges, the shared channel's absence and the 2D
// effect it takes by name.
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/SteerFeedbackActor.h"
#include "game/character/Player.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneUtil.h"
#include "game/flow/FrameTime.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/game/actors/ActorSessionFixture.h"

namespace glyphtest
{
Object* NewNativeMaterial();
}

namespace steertest
{
using namespace Game;

// Keeps the hints the actor queues.
struct SteerSession : GameFlowController
{
    std::vector<int32_t> m_Hints;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    void ShowHint(int32_t hint) override { m_Hints.push_back(hint); }
    ZERUZ_CLASS(SteerSession, GameFlowController, "Game.dll", "SteerFeedbackTests", "SteerSession") {}
};

class SteerFeedback : public actortest::ActorSessionFixture<SteerSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        m_PreviousSave = Services::m_hSaveData;
        Services::m_hSaveData = rt::New<SaveData>(true);
        Services::m_hSaveData->SetValue(18, 1);  // hints from 12 on allowed
        m_PreviousChannel = SteerFeedbackActor::s_iChannel;
        // A factory without its sound channels: the test world has no
        // audio to give them.
        m_PreviousFactory = Services::m_hObjectFactory;
        Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        AddCharacter(0, rt::New<Player>());
    }
    void TearDown() override
    {
        SteerFeedbackActor::s_iChannel = m_PreviousChannel;
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        Services::m_hSaveData = m_PreviousSave;
        m_PreviousSave = nullptr;
        // The collector frees the session without running its destructor.
        std::vector<int32_t>().swap(m_Session->m_Hints);
        ActorSessionFixture::TearDown();
    }
    // One run from a restart at FROM to frame 5184 with the given lean.
    void Run(Ref<SteerFeedbackActor> a, int32_t from, float lean, float turn)
    {
        SeekTo(a, from);
        m_Characters[0]->m_fLeanAngle = lean;
        m_Characters[0]->m_fTurnAngle = turn;
        a->TickLast(FrameTime::kFrameLength, FrameTime::ToSeconds(5183));
        a->TickLast(FrameTime::kFrameLength, FrameTime::ToSeconds(5184));
        a->TickLast(FrameTime::kFrameLength, FrameTime::ToSeconds(5185));
    }
    Ref<SaveData> m_PreviousSave;
    Ref<ObjectFactory> m_PreviousFactory;
    int32_t m_PreviousChannel = -1;
};

TEST_F(SteerFeedback, TheHintShowsOnTheFourthRunLeaningInTheBand)
{
    Ref<SteerFeedbackActor> a = Actor<SteerFeedbackActor>();
    for (int32_t run = 1; run <= 3; ++run)
    {
        Run(a, 0, -20.0f, 20.0f);
        EXPECT_EQ(a->m_iHintCount, run);
        EXPECT_TRUE(m_Session->m_Hints.empty()) << run;
    }
    // Once per run: the frames after 5184 do not count again.
    EXPECT_FALSE(a->m_bHintArmed);
    Run(a, 100, -20.0f, 20.0f);
    ASSERT_EQ(m_Session->m_Hints.size(), 1u);
    EXPECT_EQ(m_Session->m_Hints[0], 15);
    Run(a, 100, -20.0f, 20.0f);
    EXPECT_EQ(m_Session->m_Hints.size(), 1u) << "only the fourth run queues it";
}

TEST_F(SteerFeedback, ALateRestartOrALeanOutsideTheBandDoesNotCount)
{
    Ref<SteerFeedbackActor> a = Actor<SteerFeedbackActor>();
    SeekTo(a, 5183);
    EXPECT_TRUE(a->m_bHintArmed) << "5183 still reaches 5184";
    SeekTo(a, 5184);
    EXPECT_FALSE(a->m_bHintArmed) << "after 5183 the run is disarmed";
    Run(a, 5184, -20.0f, 20.0f);
    EXPECT_EQ(a->m_iHintCount, 0);
    // The band is open at both ends: 8 < turn < 28 and -28 < lean < -8.
    const float outside[][2] = {{-8.0f, 20.0f}, {-28.0f, 20.0f}, {-20.0f, 8.0f}, {-20.0f, 28.0f}, {20.0f, 20.0f}, {-20.0f, -20.0f}};
    for (const auto& lean : outside)
    {
        Run(a, 0, lean[0], lean[1]);
        EXPECT_EQ(a->m_iHintCount, 0) << lean[0] << " " << lean[1];
    }
    Run(a, 0, -27.9f, 27.9f);
    EXPECT_EQ(a->m_iHintCount, 1);
    // A hint already seen arms no run.
    Services::m_hSaveData->SetValue(18, 0);
    SeekTo(a, 0);
    EXPECT_FALSE(a->m_bHintArmed);
}

TEST_F(SteerFeedback, WithoutAChannelTheLoopIsStillSmoothedAndNothingPlays)
{
    // No channel manager: none opens, and the channel calls are skipped.
    SteerFeedbackActor::s_iChannel = -1;
    Ref<SteerFeedbackActor> a = Actor<SteerFeedbackActor>();
    EXPECT_EQ(SteerFeedbackActor::s_iChannel, -1);
    SeekTo(a, 0);
    m_Characters[0]->m_fLateralVelocity = 30.0f;
    a->Tick(FrameTime::kFrameLength, 1.0f);
    a->EndLoop();
    a->StopLoop();
    // Without a stick the level falls back towards 0.
    a->m_fLoopLevel = 0.5f;
    a->Tick(0.125f, 1.0f);
    EXPECT_NEAR(a->m_fLoopLevel, 0.25f, 1e-6f);
}

// A restart hands the player's update the section's mode table (-1) and
// leaves the ride it is on (here the car's, which the car's actor set).
TEST_F(SteerFeedback, ARestartSetsThePlayersModeCodeAndKeepsItsRide)
{
    Ref<SteerFeedbackActor> a = Actor<SteerFeedbackActor>();
    Ref<Player> p = rt::Cast<Player>(m_Characters[0]);
    p->m_eRideMode = 2;
    p->m_iRideModeCode = 1;
    SeekTo(a, 0);
    EXPECT_EQ(p->m_eRideMode, 2);
    EXPECT_EQ(p->m_iRideModeCode, -1);
}

TEST_F(SteerFeedback, TheLoopLevelFollowsTheDistanceAcrossAndTheStick)
{
    struct Case
    {
        float distance, stick, target;
    };
    // Target clamp01((|d / 0.24| - 0.2) / 0.8 x stick); a quarter of the
    // way there at dt = 1/16.
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.048f, 1.0f, 0.0f}, {0.24f, 1.0f, 1.0f}, {0.144f, 1.0f, 0.5f},
                          {0.144f, 0.5f, 0.25f}, {-0.24f, 1.0f, 1.0f}, {0.48f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(SteerFeedbackActor::NextLoopLevel(0.0f, c.distance, c.stick, 0.0625f), 0.25f * c.target, 1e-6f) << c.distance;
    }
}

TEST_F(SteerFeedback, OnlyTheNamedEffectIsTaken)
{
    Ref<SteerFeedbackActor> a = Actor<SteerFeedbackActor>();
    a->OnEffect2DSpawned(Effect2DHandle());
    EXPECT_FALSE(a->m_bHasEffect) << "a stale handle answers kind -2";
}

// At its start the section gives the runner's props of kinds 1, 3 and 4
// the mesh and material of their kind; props of other kinds keep theirs,
// and so does a part of a look left unset.
TEST_F(SteerFeedback, TheRunnersPropsOfKindsOneThreeAndFourTakeTheSectionsLook)
{
    const auto material = [] {
        return rt::FromObject<ZeruzEngine::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    };
    Ref<ZeruzEngine::Mesh> before = rt::New<ZeruzEngine::Mesh>();
    Ref<ZeruzEngine::Material> beforeMaterial = material();
    m_Runner->m_hProps = rt::New<List<Ref<LevelProp>>>();
    std::vector<std::pair<Ref<ZeruzEngine::MeshFilter>, Ref<ZeruzEngine::MeshRenderer>>> parts;
    for (int32_t kind = 0; kind <= 4; ++kind)
    {
        Ref<ZeruzEngine::GameObject> go = rt::New<ZeruzEngine::GameObject>(rt::NewString("Prop"));
        Ref<ZeruzEngine::GameObject> body = rt::New<ZeruzEngine::GameObject>(rt::NewString("Body"));
        body->get_transform()->SetParent(go->get_transform(), false);
        Ref<ZeruzEngine::MeshFilter> filter = body->AddComponent<ZeruzEngine::MeshFilter>();
        filter->set_sharedMesh(before);
        Ref<ZeruzEngine::MeshRenderer> renderer = body->AddComponent<ZeruzEngine::MeshRenderer>();
        renderer->set_sharedMaterial(beforeMaterial);
        Ref<LevelProp> prop = rt::New<LevelProp>();
        prop->m_iKind = kind;
        prop->m_hInstance = prop->m_hPlaceholder = LevelProp::SceneUtils()->WrapGameObject(go);
        m_Runner->m_hProps->Add(prop);
        parts.push_back({filter, renderer});
    }
    Ref<SteerFeedbackActor> a = rt::New<ZeruzEngine::GameObject>(rt::NewString("Actor"))->AddComponent<SteerFeedbackActor>();
    // Kind 4's look has no material: its props keep their own.
    Ref<ZeruzEngine::Mesh> meshes[5] = {nullptr, rt::New<ZeruzEngine::Mesh>(), nullptr, rt::New<ZeruzEngine::Mesh>(), rt::New<ZeruzEngine::Mesh>()};
    Ref<ZeruzEngine::Material> materials[5] = {nullptr, material(), nullptr, material(), nullptr};
    a->m_hPropKind1Mesh = meshes[1], a->m_hPropKind1Material = materials[1];
    a->m_hPropKind3Mesh = meshes[3], a->m_hPropKind3Material = materials[3];
    a->m_hPropKind4Mesh = meshes[4], a->m_hPropKind4Material = materials[4];
    a->Init(m_Runner);
    for (int32_t kind = 0; kind <= 4; ++kind)
    {
        const bool restyled = kind == 1 || kind == 3 || kind == 4;
        EXPECT_EQ(parts[kind].first->get_sharedMesh().Get(), restyled ? meshes[kind].Get() : before.Get()) << kind;
        EXPECT_EQ(parts[kind].second->get_sharedMaterial().Get(), restyled && kind != 4 ? materials[kind].Get() : beforeMaterial.Get()) << kind;
    }
}
}  // namespace steertest
ZERUZ_REGISTER(steertest::SteerSession)
