// The charged aim strike and the judged press over the running game's own
// parts: the flow's judge with its own host, the controlled player in its
// settled aim pose, the input service fed by the input kit, a level runner
// whose game camera sees a prop straight ahead, and the reaction table's
// mixer.  No test host stands in.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "game/camera/GameCamera.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/InputKitManager.h"
#include "game/input/InputSession.h"
#include "game/levelobjects/LevelProp.h"
#include "game/services/GameTunables.h"
#include "game/services/HitTunables.h"
#include "game/services/PrefabPool.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "game/services/ReactionMixer.h"
#include "game/services/ReactionTable.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using namespace Game;

const char* const kStrikeActions =
    "action 10 Jump.Play\n"
    "bind 10 key 32\n"
    "bind 10 pad b\n";

class AimStrikeInPlay : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        JoinModuleAssemblies();
        m_Screen = gametest::InstallFixedScreen();
        Services::m_hScreenMetrics = nullptr;
        Ref<Z::GameObject> view = rt::New<Z::GameObject>(Str(GameCamera::kCameraObjectName));
        m_Camera = view->AddComponent<Z::Camera>();
        m_Camera->set_farClipPlane(100.0f);
        // The session first: the camera asks it for its game view, and an
        // earlier case's session may be gone.
        flow = rt::New<GameFlowController>();
        m_Session = Services::m_hSession;
        Services::m_hSession = flow;
        runner = rt::New<Z::GameObject>(Str("Runner"))->AddComponent<LevelRunner>();
        runner->m_hCamera = rt::New<GameCamera>(runner, view);
        runner->EnsureTimedLists();
        runner->m_bPlaying = true;

        flow->m_hRunner = runner;
        flow->m_iIntroMode = -1;  // in play: no presentation sequence runs
        player = rt::New<Player>();
        flow->SetPlayerRaw(player);

        // The level's picking radii, 40 px to accept at 1080 lines.
        m_Radii = rt::New<Z::GameObject>(Str("Targeting"))->AddComponent<TargetingTunables>();
        m_Radii->m_fFarRadius = m_Radii->m_fLockedFarRadius = 80.0f;
        m_Radii->m_fAcceptRadius = m_Radii->m_fLockedAcceptRadius = 40.0f;
        m_Tunables = Services::m_hTunables;
        Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        Services::m_hTunables->m_hTargetingTunables = m_Radii;

        gc::SetControllerSource(gc::ControllerSource::kAttached);
        ASSERT_TRUE(InputKitManager::StartKit(kStrikeActions));
        inputkit::Kit::Instance()->SetKeyReader([this](int32_t code) { return code == 32 && held; });
        InputSession::Set(nullptr);
        input = rt::New<GameInput>();
        Services::m_hInput = input;
        input->WireKit(inputkit::Kit::Instance());

        // A target ten units straight ahead, on screen and shown.
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Target"));
        go->get_transform()->set_position(m_Camera->ViewportToWorldPoint(Z::Vector3(0.5f, 0.5f, 10.0f), Z::Camera::Mono));
        prop = rt::New<LevelProp>();
        prop->m_hPlaceholder = NodePool::WrapObject(go);
        prop->m_bVisible = true;
        runner->m_hRuntimeProps->Add(prop);
    }
    void TearDown() override
    {
        Services::m_hInput = nullptr;
        inputkit::Kit::Stop();
        gc::SetControllerSource(gc::ControllerSource::kNone);
        Services::m_hTunables = m_Tunables;
        Services::m_hSession = m_Session;
        input = nullptr, prop = nullptr, player = nullptr, flow = nullptr, runner = nullptr, m_Camera = nullptr, m_Radii = nullptr;
        m_Tunables = nullptr, m_Session = nullptr;
        gametest::RestoreScreen(m_Screen);
        Services::m_hScreenMetrics = nullptr;
        SceneUtilFixture::TearDown();
    }
    // One game frame: the kit reads the key, the input service steps its
    // aim window, then the flow's judge takes its step.
    void Frame()
    {
        inputkit::Kit::Instance()->Update(kU);
        input->UpdatePrompts(false, kU, kU);
        // The reticle's loop clock (its visuals are not built here) has run
        // past its first loop, as it has once the reticle shows.
        input->m_fAimFadeC = 1.5f;
        flow->Judge()->Update(kU);
    }
    // Opens a ten-second aim window and charges it; then holds the action
    // until the marker on the prop is fully charged.  Answers the frames
    // held.
    int32_t AimAndCharge()
    {
        input->ConfigureAim(-1, 0, -1, 0, false, false, 10.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, {}, {}, {}, {});
        for (int i = 0; i < 40; ++i)
            Frame();
        EXPECT_EQ(input->GetFirstTargetId(), 0);
        held = true;
        int32_t frames = 0;
        while (input->GetFirstMarkerProgress() <= 0.99f && frames < 600)
            Frame(), ++frames;
        return frames;
    }

    // The reaction table as the game reads it (written and read back, so
    // that its codes are indexed) made the session's, its mixer running
    // as in play.
    Ref<ReactionTable> InstallReactions(std::initializer_list<Ref<ReactionEntry>> entries)
    {
        Ref<ReactionTable> written = rt::New<ReactionTable>();
        for (const Ref<ReactionEntry>& e : entries)
            written->m_hEntries->Add(e);
        Ref<System::IO::MemoryStream> bytes = rt::New<System::IO::MemoryStream>();
        written->WriteTable(rt::New<System::IO::BinaryWriter>(bytes));
        Ref<ReactionTable> table = rt::New<ReactionTable>();
        table->ReadTable(bytes->ToArray());
        m_bWasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_Reactions = Services::m_hReactions;
        Services::m_hReactions = table;
        table->StartMixer(rt::New<ReactionOutputDevice>());
        return table;
    }
    void RemoveReactions(Ref<ReactionTable> table)
    {
        table->StopMixer();
        ReactionMixer::Reset();
        for (int32_t code : ReactionMixer::kLayerCodes)
            ReactionMixer::SetLayerEntry(code, nullptr);
        Services::m_hReactions = m_Reactions;
        m_Reactions = nullptr;
        SetIsWorldPlaying(m_bWasPlaying);
    }

    static constexpr float kU = 1.0f / 60.0f;
    bool m_bWasPlaying = false;
    Ref<ReactionTable> m_Reactions;
    bool held = false;
    void* m_Screen = nullptr;
    Ref<Z::Camera> m_Camera;
    Ref<LevelRunner> runner;
    Ref<GameFlowController> flow;
    Ref<GameFlowController> m_Session;
    Ref<Player> player;
    Ref<TargetingTunables> m_Radii;
    Ref<GameTunables> m_Tunables;
    Ref<GameInput> input;
    Ref<LevelProp> prop;
};

// Aiming at the prop marks it; held, its marker charges; released with the
// player in its settled aim pose, the prop is struck: collected, released
// from the input service (counted once), and the camera shakes.  In any
// other pose the charged marker stays and nothing is struck.
TEST_F(AimStrikeInPlay, AChargedStrikeFiresOnThePropUnderTheCursorOnlyInTheAimPose)
{
    for (const int32_t pose : {0, 2, 1})
    {
        SCOPED_TRACE(pose);
        player->m_iPoseState = pose;
        held = false;
        Frame();
        const int32_t frames = AimAndCharge();
        // The gauge fills in its fill time from the first held frame.
        EXPECT_NEAR(static_cast<float>(frames) * kU, GameInput::kGaugeFillTime, 2.0f * kU);
        ASSERT_TRUE(input->m_bAimEngaged);
        ASSERT_TRUE(input->IsAimHit(false));
        const int32_t shakes = flow->GetCameraShakeCount();
        held = false;
        Frame();
        if (pose != 1)
        {
            EXPECT_EQ(input->GetFirstTargetId(), 0);
            EXPECT_FALSE(prop->m_bCollected);
            EXPECT_EQ(flow->GetCameraShakeCount(), shakes);
            EXPECT_EQ(input->m_iReleasedCount, 0);
            input->DropTarget(0);
            continue;
        }
        EXPECT_EQ(input->GetFirstTargetId(), -1);
        EXPECT_TRUE(prop->m_bCollected);
        EXPECT_EQ(flow->GetCameraShakeCount(), shakes + 1);
        EXPECT_EQ(input->m_iReleasedCount, 1);
    }
}

// A press inside a button prompt's early span is judged a hit, and the hit
// starts the session's flash from its start, with the view's kick and no
// colour ramp, whatever the last flash left.
TEST_F(AimStrikeInPlay, AJudgedPressStartsTheSessionsFlashWithTheViewKick)
{
    Ref<ActionJudge> judge = flow->Judge();
    Frame();
    const int32_t prompt = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(judge->IsPromptShown(prompt));
    const int32_t window = judge->OpenWindow(prompt, false, false, 5, 0, 0.1f, 0.3f, 0.3f, 0.0f, 0.0f);
    flow->m_fFlashTime = 0.4f, flow->m_iFlashRamp = 3, flow->m_bFlashNoFov = true, flow->m_bFlashActive = false;
    Frame();
    EXPECT_FALSE(flow->IsFlashActive());
    held = true;
    Frame();
    EXPECT_TRUE(flow->IsFlashActive());
    EXPECT_EQ(flow->GetFlashTime(), 0.0f);
    EXPECT_EQ(flow->m_iFlashRamp, -1);
    EXPECT_FALSE(flow->m_bFlashNoFov);
    EXPECT_FALSE(judge->IsPromptShown(prompt));
    // The window closes as a hit once its moment has passed.
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_EQ(judge->TakeWindowResult(window, true), 1);
}

namespace
{
// A reaction of one trigger code whose first band's amplitude runs from a
// to b over its frames at a fixed frequency.
Ref<ReactionEntry> Reaction(int32_t id, int32_t code, int32_t frames, float a, float b, float frequency)
{
    Ref<ReactionEntry> e = rt::New<ReactionEntry>();
    e->m_iId = id, e->m_iTriggerCode = code, e->m_iDuration = frames;
    e->m_hName = rt::NewString(("reaction" + std::to_string(id)).c_str());
    e->m_hAmplitude1 = Z::AnimationCurve::Linear(0.0f, a, static_cast<float>(frames), b);
    e->m_hFrequency1 = Z::AnimationCurve::Linear(0.0f, frequency, static_cast<float>(frames), frequency);
    e->m_hAmplitude2 = Z::AnimationCurve::Linear(0.0f, 0.0f, static_cast<float>(frames), 0.0f);
    e->m_hFrequency2 = Z::AnimationCurve::Linear(0.0f, 0.0f, static_cast<float>(frames), 0.0f);
    return e;
}

float MixedAmplitude()
{
    Z::Vector4 mix;
    ReactionMixer::GetOutputs(&mix, nullptr, nullptr);
    return mix.x;
}

// The level layer 20 takes from the current kind-0 prompt after a number of
// frames.
struct PromptLevel
{
    int32_t frames;
    float level;
};
constexpr PromptLevel kPromptLevels[] = {{6, 0.6f}, {12, 0.7f}, {30, 1.0f}};

// Steps the judge's prompts to each case's frame, calling step after every
// frame and check at each case.
template <class Step, class Check>
void StepPromptLevels(const Ref<ActionJudge>& judge, float dt, Step step, Check check)
{
    int32_t done = 0;
    for (const PromptLevel& c : kPromptLevels)
    {
        for (; done < c.frames; ++done)
        {
            judge->UpdatePrompts(dt);
            step();
        }
        check(c);
    }
}
}  // namespace

// The judge's reaction calls reach the reaction table and play on its
// mixer: while a button prompt is current, its progress sets the level of
// the continuous layer 20 (twice the prompt's shifted progress, at most 1,
// picking the point of the layer's reaction); the layer stops once no
// prompt is current; and a strike plays the reaction of code 1.
TEST_F(AimStrikeInPlay, TheJudgesReactionsPlayOnTheReactionTablesMixer)
{
    Ref<ReactionTable> table = InstallReactions({Reaction(1, 20, 60, 0.0f, 1.0f, 50.0f), Reaction(2, 1, 30, 0.4f, 0.4f, 90.0f)});
    ASSERT_EQ(table->GetCount(), 2);

    Ref<ActionJudge> judge = flow->Judge();
    const int32_t prompt = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // A kind-0 prompt lasts its two phases, 1 s and 0.5 s; shifted by the
    // 0.5 s reuse limit its progress is 0.5 - (t - 0.5) / 2 while t, the
    // time left less the limit, is above the last phase's 0.5 s, and 1 - t
    // from there.
    StepPromptLevels(judge, kU, [] {}, [](const PromptLevel& c) {
        const float left = 1.5f - static_cast<float>(c.frames) * kU - 0.5f;
        const float progress = left > 0.5f ? 0.5f - (left - 0.5f) * 0.5f : 1.0f - left;
        EXPECT_NEAR(std::min(2.0f * progress, 1.0f), c.level, 1e-4f) << c.frames;
        EXPECT_NEAR(MixedAmplitude(), c.level, 1e-4f) << c.frames;
    });
    judge->HidePromptById(prompt);
    judge->UpdatePrompts(kU);
    EXPECT_EQ(MixedAmplitude(), 0.0f);

    // The charged strike in the aim pose plays code 1 on a channel.
    player->m_iPoseState = 1;
    Frame();
    AimAndCharge();
    EXPECT_FALSE(ReactionMixer::GetChannelState(0).active);
    held = false;
    Frame();
    ASSERT_TRUE(prop->m_bCollected);
    const ReactionMixer::ChannelState s = ReactionMixer::GetChannelState(0);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.entry, table->GetById(2).Get());
    EXPECT_NEAR(s.output.x, 0.4f, 1e-5f);
    RemoveReactions(table);
}
// In a played level the judge's continuous reaction reaches the pad: the
// input service's one-time set-up of the reaction table starts its mixer,
// and the play step's rumble tick sends the mixer's output to the active
// pad.  Layer 20's reaction at level L (amplitude L, frequency 50, no hum)
// mixes to (L, 50, 0, 50), which the pad gets as low = 1.5 L / 3 and
// high = 1.25 L / 3 at full scale; once no prompt is current both motors
// are told 0.
TEST_F(AimStrikeInPlay, TheCurrentPromptsReactionReachesThePadThroughTheMixer)
{
    Ref<ReactionTable> written = rt::New<ReactionTable>();
    written->m_hEntries->Add(Reaction(1, 20, 60, 0.0f, 1.0f, 50.0f));
    Ref<System::IO::MemoryStream> bytes = rt::New<System::IO::MemoryStream>();
    written->WriteTable(rt::New<System::IO::BinaryWriter>(bytes));
    Ref<ReactionTable> table = rt::New<ReactionTable>();
    table->ReadTable(bytes->ToArray());
    table->m_bLoaded = true;  // the file of the bundle is not read over it
    for (int32_t kind : {0, 2})
        (*table->m_hGainA)[kind] = (*table->m_hGainB)[kind] = 1.0f;
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    Ref<ReactionTable> previous = Services::m_hReactions;
    Services::m_hReactions = table;
    table->Initialise();
    ASSERT_TRUE(table->IsMixerRunning());

    // A pad with the vibration extension becomes the active controller by
    // a press of its button.
    auto pad = std::make_shared<gc::GCController>(gc::GCProfileKind::kExtended, "Pad", true, false);
    gc::AttachController(pad);
    for (float b : {0.0f, 1.0f, 0.0f})
    {
        pad->profile()->buttonB().SetValue(b);
        inputkit::Kit::Instance()->Update(kU);
    }
    ASSERT_NE(input->m_hRumblePad, nullptr);
    pad->ClearHapticLog();

    Ref<ActionJudge> judge = flow->Judge();
    const int32_t prompt = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    StepPromptLevels(judge, kU, [&] { input->TickRumble(); }, [&](const PromptLevel& c) {
        ASSERT_FALSE(pad->hapticLog().empty()) << c.frames;
        EXPECT_NEAR(pad->hapticLog().back().low, 1.5f * c.level / 3.0f, 1e-4f) << c.frames;
        EXPECT_NEAR(pad->hapticLog().back().high, 1.25f * c.level / 3.0f, 1e-4f) << c.frames;
    });
    judge->HidePromptById(prompt);
    judge->UpdatePrompts(kU);
    input->TickRumble();
    EXPECT_EQ(pad->hapticLog().back().low, 0.0f);
    EXPECT_EQ(pad->hapticLog().back().high, 0.0f);
    EXPECT_EQ(input->m_fMotorLow, 0.0f);

    table->StopMixer();
    for (int32_t code : ReactionMixer::kLayerCodes)
        ReactionMixer::SetLayerEntry(code, nullptr);
    gc::DetachController(pad);
    Services::m_hReactions = previous;
    SetIsWorldPlaying(wasPlaying);
}
// A crash before a respawn triggers reaction 0 through the reaction table,
// one in a level of the third special class reaction 29: each plays the
// entry of its code on the table's mixer.
TEST_F(AimStrikeInPlay, ACrashTriggersTheReactionOfTheLevelsClassOnTheTablesMixer)
{
    Ref<ReactionTable> table = InstallReactions({Reaction(1, 0, 120, 0.3f, 0.3f, 60.0f), Reaction(2, 29, 120, 0.6f, 0.6f, 80.0f)});
    ASSERT_EQ(table->GetCount(), 2);
    const auto playing = [&](int32_t id) {
        for (int32_t c = 0; c < ReactionMixer::kChannels; ++c)
            if (const ReactionMixer::ChannelState s = ReactionMixer::GetChannelState(c); s.active && s.entry == table->GetById(id).Get())
                return true;
        return false;
    };
    for (const bool special : {false, true})
    {
        SCOPED_TRACE(special ? "the special level" : "a plain level");
        runner->m_bLevelKindC = special;
        flow->m_bLevelEnded = false;
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { flow->OnCrash(false, 0); }, &message), "") << message;
        EXPECT_EQ(playing(2), special);
        if (!special)
        {
            EXPECT_TRUE(playing(1));
        }
    }
    RemoveReactions(table);
    Z::Time::set_timeScale(1.0f);
}
}  // namespace
}  // namespace scenefixture
