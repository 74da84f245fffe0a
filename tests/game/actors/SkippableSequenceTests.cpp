// The skippable sequence over a main session whose section time the test
// sets, the input service on the real input kit with a key bound to the
// action, and the save record's progress: when the cut and the fade start,
// the audio groups they turn down, the title request, and the hand-over of
// the rider.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/actors/SkippableSequenceActor.h"
#include "game/camera/BootLoader.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/input/GameInput.h"
#include "game/input/InputKitManager.h"
#include "game/levelobjects/LevelObject.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameAudioManager.h"
#include "game/services/SaveData.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ScriptModuleJoin.h"

namespace skipsequencetest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Notes the frame on which the title was asked for.
struct SkipSession : GameFlowController
{
    int32_t m_iFrame = 0;
    int32_t m_iTitleFrame = -1;
    int32_t m_iTitleRequests = 0;
    // How often the panels were opened, and the last share and frame.
    int32_t m_iPanelOpens = 0;
    int32_t m_iPanelFrame = -1;
    float m_fPanelShare = -1.0f;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    void SetPanelsOpen(float share) override
    {
        ++m_iPanelOpens;
        m_iPanelFrame = m_iFrame;
        m_fPanelShare = share;
    }
    void ReturnToTitle() override
    {
        if (m_iTitleRequests++ == 0)
            m_iTitleFrame = m_iFrame;
    }
    ZERUZ_CLASS(SkipSession, GameFlowController, "Game.dll", "SkipSequenceTests", "SkipSession") {}
};

const char* const kSkipActions =
    "action 10 Jump.Play\n"
    "bind 10 key 32\n";

class SkipSequence : public actortest::ActorSessionFixture<SkipSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        // The stand-in's sound voices are wrapped by the audio module's classes.
        actortest::JoinScriptModule("ZeruzEngine.AudioModule.dll");
        gc::SetControllerSource(gc::ControllerSource::kAttached);
        ASSERT_TRUE(InputKitManager::StartKit(kSkipActions));
        inputkit::Kit::Instance()->SetKeyReader([this](int32_t code) { return m_Keys[code]; });
        m_Input = rt::New<GameInput>();
        Services::m_hInput = m_Input;
        m_Input->WireKit(inputkit::Kit::Instance());
        m_SavedFirstLaunch = BootLoader::s_bFirstLaunch;
        BootLoader::s_bFirstLaunch = false;
        SkippableSequenceActor::s_iRunCount = 0;
        Services::GetSaveData()->SetValue(16, 0);
        Ref<GameAudioManager> audio = Services::GetAudio();
        for (int32_t g : {0, 1, 8, 9})
            (*audio->m_hGroupScale)[g] = 1.0f;
        m_Session->m_fSectionTime = 0.0f;
        // The session's stand-in, made as the tests' players are (the
        // session's own is made from the level's player prefab).
        m_Session->m_hDefaultPlayer = rt::New<Player>();
        auto node = [](const char* name, Ref<SceneNode> parent) {
            Ref<SceneNode> n = rt::New<SceneNode>();
            n->m_hGameObject = rt::New<Z::GameObject>(rt::NewString(name));
            n->m_hTransform = n->m_hGameObject->get_transform();
            if (parent != nullptr)
                n->m_hTransform->SetParent(parent->m_hTransform, false);
            return n;
        };
        Ref<Player> standIn = m_Session->m_hDefaultPlayer;
        standIn->m_hRootNode = node("Root", nullptr);
        standIn->m_hPivotNode = node("Pivot", standIn->m_hRootNode);
        standIn->m_hBodyNode = node("Body", standIn->m_hPivotNode);
        m_Actor = Actor<SkippableSequenceActor>();
        m_Actor->OnSeek();
    }
    void TearDown() override
    {
        m_Actor = nullptr;
        inputkit::Kit::Stop();
        gc::SetControllerSource(gc::ControllerSource::kNone);
        Services::m_hInput = nullptr;
        m_Input = nullptr;
        BootLoader::s_bFirstLaunch = m_SavedFirstLaunch;
        SkippableSequenceActor::s_iRunCount = 0;
        ActorSessionFixture::TearDown();
    }
    // One frame of dt at a section time, the key held or not.
    void Frame(float sectionTime, bool pressed, float dt)
    {
        m_Keys[32] = pressed;
        inputkit::Kit::Instance()->Update(dt);
        ++m_Session->m_iFrame;
        m_Session->m_fSectionTime = sectionTime;
        m_Actor->Tick(dt, 0.0f);
        m_Actor->TickLast(dt, 0.0f);
    }
    float Group(int32_t g) { return (*Services::GetAudio()->m_hGroupScale)[g]; }
    std::map<int32_t, bool> m_Keys;
    Ref<GameInput> m_Input;
    Ref<SkippableSequenceActor> m_Actor;
    bool m_SavedFirstLaunch = false;
};

TEST_F(SkipSequence, AFirstLaunchWithoutProgressIgnoresEveryPressAndIsNeverCut)
{
    BootLoader::s_bFirstLaunch = true;
    Services::GetSaveData()->SetValue(16, -1);
    for (int32_t i = 0; i < 120; ++i)
        Frame(1.0f + 0.1f * static_cast<float>(i), i % 2 == 0, 0.1f);
    EXPECT_FALSE(m_Actor->m_bFading);
    EXPECT_EQ(m_Session->m_iTitleRequests, 0);
    EXPECT_EQ(Group(0), 1.0f);

    // The same first launch with progress made is cut as any first run.
    Services::GetSaveData()->SetValue(16, 0);
    Frame(20.0f, false, 0.1f);
    EXPECT_TRUE(m_Actor->m_bFading);
}

TEST_F(SkipSequence, TheFirstRunIsCutToBlackJustPastTwoSecondsAndTheTitleFollowsOnTheNextFrame)
{
    Frame(1.0f, true, 0.125f);
    Frame(2.0f, true, 0.125f);
    EXPECT_FALSE(m_Actor->m_bFading) << "at exactly 2 s nothing starts";
    Frame(2.125f, false, 0.125f);
    EXPECT_TRUE(m_Actor->m_bFading) << "the first run needs no press";
    EXPECT_EQ(m_Actor->m_fFadeTime, 0.5f);
    EXPECT_EQ(m_Session->m_iTitleRequests, 0) << "a fade of exactly 0.5 s is not past it";
    Frame(2.25f, false, 0.125f);
    EXPECT_EQ(m_Session->m_iTitleFrame, 4);
    for (int32_t g : {0, 1, 8, 9})
    {
        EXPECT_EQ(Group(g), 0.0f) << "group " << g << " is black at once";
    }
    Frame(2.375f, false, 0.125f);
    EXPECT_EQ(m_Session->m_iTitleRequests, 1) << "asked for once";
}

TEST_F(SkipSequence, ALaterRunWaitsForThePressThenFadesHalfASecondWithTheAudioGroups)
{
    // The first run is left: the count goes up.
    m_Actor->OnLevelReset(true);
    m_Actor->OnSeek();
    m_Session->m_iFrame = 0;
    for (int32_t i = 0; i < 10; ++i)
        Frame(3.0f + 0.125f * static_cast<float>(i), false, 0.125f);
    EXPECT_FALSE(m_Actor->m_bFading) << "no press, no fade";
    Frame(5.0f, true, 0.125f);
    EXPECT_TRUE(m_Actor->m_bFading);
    EXPECT_EQ(m_Actor->m_fFadeTime, 0.0f);
    std::vector<float> groups;
    for (int32_t k = 1; k <= 6; ++k)
    {
        Frame(5.0f + 0.125f * static_cast<float>(k), false, 0.125f);
        groups.push_back(Group(0));
        EXPECT_EQ(Group(1), Group(0));
        EXPECT_EQ(Group(9), Group(0));
        EXPECT_EQ(Group(8), Group(0));
    }
    // Fade level 2 × time: 0.25, 0.5, 0.75, then black and held there.
    EXPECT_EQ(groups, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f}));
    // 0.5 s of fade on the 15th frame is not past it; 0.625 on the 16th is.
    EXPECT_EQ(m_Session->m_iTitleFrame, 16);
    EXPECT_EQ(m_Session->m_iTitleRequests, 1);
}

// Both riders on a straight track of their own, 100 long (position
// (0, 0, 100 d) at the share d of its length): the stand-in is placed where
// the player was, at once.
TEST_F(SkipSequence, TheDefaultPlayerRidesTheSectionAndOnlyLeavingGivesThePlayerBack)
{
    Ref<Player> own = rt::New<Player>();
    AddCharacter(0, own);
    Ref<Player> standIn = m_Session->GetDefaultPlayer();
    RideStraightTracks(own, standIn);
    own->m_fTrackTime = 0.42f;
    m_Actor->OnSeek();
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), standIn.Get());
    EXPECT_EQ(standIn->GetTrackDistance(), 0.42f) << "where the player it stands in for was";
    const CharacterTypes::V3 at = standIn->m_vTrackPosition;
    EXPECT_NEAR(at.z, 42.0f, 1e-4f) << "placed there on its track";
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(standIn->m_fPrevTrackTime, 0.42f) << "at once: no step from where it was";
    // A second restart finds the stand-in riding: the saved player stays.
    m_Actor->OnSeek();
    EXPECT_EQ(m_Actor->m_hSavedPlayer.Get(), Ref<Character>(own).Get());

    m_Actor->OnLevelReset(false);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), standIn.Get()) << "a reset that does not leave keeps the stand-in";
    EXPECT_EQ(SkippableSequenceActor::s_iRunCount, 0);
    standIn->GetPivotObject()->get_transform()->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.0f));
    m_Actor->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), Ref<Character>(own).Get());
    EXPECT_EQ(SkippableSequenceActor::s_iRunCount, 1);
    EXPECT_EQ(standIn->GetPivotObject()->get_transform()->get_localPosition().y, 0.0f);
}
// The title's request and the reset for leaving each open the session's
// panels fully, once; a reset that does not leave opens nothing.
TEST_F(SkipSequence, TheTitlesRequestAndLeavingTheSectionEachOpenThePanels)
{
    Frame(2.125f, false, 0.125f);
    EXPECT_EQ(m_Session->m_iPanelOpens, 0) << "the cut itself opens nothing";
    Frame(2.25f, false, 0.125f);
    ASSERT_EQ(m_Session->m_iTitleRequests, 1);
    EXPECT_EQ(m_Session->m_iPanelOpens, 1) << "with the request";
    EXPECT_EQ(m_Session->m_iPanelFrame, m_Session->m_iTitleFrame);
    EXPECT_EQ(m_Session->m_fPanelShare, 1.0f);
    Frame(2.375f, false, 0.125f);
    EXPECT_EQ(m_Session->m_iPanelOpens, 1) << "once";
    m_Actor->OnLevelReset(false);
    EXPECT_EQ(m_Session->m_iPanelOpens, 1) << "a reset that does not leave";
    m_Session->m_fPanelShare = -1.0f;
    m_Actor->OnLevelReset(true);
    EXPECT_EQ(m_Session->m_iPanelOpens, 2);
    EXPECT_EQ(m_Session->m_fPanelShare, 1.0f);
}

// A restart puts the rider's model's own mesh back on its skin, whether or
// not a hand-over happened.
TEST_F(SkipSequence, ARestartGivesTheRidersSkinItsModelsOwnMesh)
{
    Ref<Player> standIn = m_Session->GetDefaultPlayer();
    AddCharacter(0, standIn);
    Ref<Z::GameObject> body = rt::New<Z::GameObject>(rt::NewString("Model"));
    Ref<Z::SkinnedMeshRenderer> skin = body->AddComponent<Z::SkinnedMeshRenderer>();
    Ref<CharacterModel> model = body->AddComponent<CharacterModel>();
    model->m_hSkin = skin;
    Ref<Z::Mesh> own = rt::New<Z::Mesh>(), other = rt::New<Z::Mesh>();
    skin->set_sharedMesh(own);
    model->Init(body, standIn);
    standIn->SetModel(model);
    skin->set_sharedMesh(other);
    m_Actor->OnSeek();
    EXPECT_EQ(skin->get_sharedMesh().Get(), own.Get());
}
}  // namespace skipsequencetest

ZERUZ_REGISTER(skipsequencetest::SkipSession)
