#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <cmath>
#include <map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "game/flow/GameSessionState.h"
#include "game/input/GameInput.h"
#include "game/scene/Curves.h"
#include "game/input/InputKitManager.h"
#include "game/services/ReactionMixer.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/controller/GameController.h"
#include "platform/foundation/Foundation.h"
#include "platform/inputkit/InputKit.h"
#include "tests/game/input/InputTestSupport.h"

namespace
{
using namespace Game;
using Kind = gc::GCController::HapticCommand::Kind;

const char* const kActions =
    "action 0 Horizontal axis\n"
    "bind 0 pad left-stick-x\n"
    "action 1 Vertical axis\n"
    "bind 1 pad left-stick-y\n"
    "action 10 Jump.Play\n"
    "bind 10 pad a\n"
    "bind 10 key 32\n"
    "action 11 Duck.Play\n"
    "bind 11 pad b\n"
    "action 12 Pause\n"
    "bind 12 pad menu\n";

class GameInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gc::SetControllerSource(gc::ControllerSource::kAttached);
        ASSERT_TRUE(InputKitManager::StartKit(kActions));
        inputkit::Kit::Instance()->SetKeyReader([this](int32_t code) { return keys[code]; });
        session = rt::New<inputtest::TestSession>();
        InputSession::Set(session);
        input = rt::New<GameInput>();
        // The kit's callbacks reach the service through the locator.
        Services::m_hInput = input;
        input->WireKit(inputkit::Kit::Instance());
        Services::GetSaveData()->SetValue(1, 1);
        Services::GetSaveData()->SetValue(2, 0);
        Ref<ReactionTable> r = Services::GetReactions();
        for (int i = 0; i < ReactionTable::kGains; ++i)
            (*r->m_hGainA)[i] = (*r->m_hGainB)[i] = 1.0f;
        r->ClearRumble();
        // The screen as a new process measures it: the touch cases set
        // their own sizes on the shared metrics.
        Services::m_hScreenMetrics = nullptr;
    }
    void TearDown() override
    {
        for (auto& p : pads)
            gc::DetachController(p);
        inputkit::Kit::Stop();
        gc::SetControllerSource(gc::ControllerSource::kNone);
        InputSession::Set(nullptr);
        Services::m_hInput = nullptr;
    }
    std::shared_ptr<gc::GCController> Connect(gc::GCProfileKind kind, const char* name)
    {
        auto p = std::make_shared<gc::GCController>(kind, name, true, false);
        gc::AttachController(p);
        pads.push_back(p);
        return p;
    }
    // Connects a pad and makes it the active controller.
    std::shared_ptr<gc::GCController> ActivePad(gc::GCProfileKind kind, const char* name)
    {
        auto p = Connect(kind, name);
        Frame();
        p->profile()->buttonB().SetValue(1.0f);
        Frame();
        p->profile()->buttonB().SetValue(0.0f);
        Frame();
        p->ClearHapticLog();
        return p;
    }
    void Frame() { inputkit::Kit::Instance()->Update(1.0f / 60.0f); }
    std::map<int32_t, bool> keys;
    std::vector<std::shared_ptr<gc::GCController>> pads;
    Ref<inputtest::TestSession> session;
    Ref<GameInput> input;
};

TEST(GameInputService, EveryQueryAnswersNeutrallyBeforeSetUp)
{
    Ref<GameInput> input = rt::New<GameInput>();
    EXPECT_EQ(input->m_vCursorRange.x, 1.0f);
    EXPECT_EQ(input->m_fPulseTime, -1.0f);
    EXPECT_EQ(input->m_hWatchedActionIds->get_Capacity(), 16);
    EXPECT_EQ(input->m_hTargetIds->get_Capacity(), 8);
    const std::pair<const char*, std::function<bool()>> falses[] = {
        {"IsActionPressed", [&] { return input->IsActionPressed(false, 1.0f); }},
        {"IsLastActionHeld", [&] { return input->IsLastActionHeld(); }},
        {"IsLastActionReleased", [&] { return input->IsLastActionReleased(); }},
        {"IsCornerActionDown", [&] { return input->IsCornerActionDown(); }},
        {"IsFixedActionDown", [&] { return input->IsFixedActionDown(); }},
        {"IsMenuAcceptDown", [&] { return input->IsMenuAcceptDown(); }},
        {"IsMenuBackDown", [&] { return input->IsMenuBackDown(); }},
        {"IsPadConnected", [&] { return input->IsPadConnected(); }},
        {"IsPadNameA", [&] { return input->IsPadNameA(); }},
        {"IsPadNameB", [&] { return input->IsPadNameB(); }},
        {"IsTouchControlsActive", [&] { return input->IsTouchControlsActive(true); }},
        {"IsTouching", [&] { return input->IsTouching(); }},
        {"IsTouchReleasedIn", [&] { return input->IsTouchReleasedIn(false, -1e9f, -1e9f, 2e9f, 2e9f); }},
        {"IsTouchHeldIn", [&] { return input->IsTouchHeldIn(-1e9f, -1e9f, 2e9f, 2e9f); }},
        {"IsSwipeUp", [&] { return input->IsSwipeUp(); }},
        {"IsSwipeRight", [&] { return input->IsSwipeRight(); }},
        {"GetTouchDragVector", [&] {
             ZeruzEngine::Vector2 v;
             return input->GetTouchDragVector(v);
         }},
    };
    for (const auto& [name, query] : falses)
        EXPECT_FALSE(query()) << name;
    const std::pair<const char*, std::function<float()>> zeros[] = {
        {"GetHorizontal", [&] { return input->GetHorizontal(false); }}, {"GetVertical", [&] { return input->GetVertical(false); }},
        {"GetTouchStickX", [&] { return input->GetTouchStickX(); }},     {"GetTouchX", [&] { return input->GetTouchX(); }},
        {"GetTouchDeltaY", [&] { return input->GetTouchDeltaY(); }},     {"GetTouchDragX", [&] { return input->GetTouchDragX(); }},
    };
    for (const auto& [name, query] : zeros)
        EXPECT_EQ(query(), 0.0f) << name;
    EXPECT_EQ(input->GetTouchIdleTime(), FLT_MAX);
    EXPECT_TRUE(input->HasJoysticks());  // no kit player
    // What the camera and the HUD read of the aim window.
    EXPECT_EQ(input->GetLookDeflectionX(), 0.0f);
    EXPECT_EQ(input->GetLookDeflectionY(), 0.0f);
    EXPECT_EQ(input->GetLookScale().x, 0.0f);
    EXPECT_EQ(input->GetOrbitScale().y, 0.0f);
    EXPECT_FALSE(input->IsHoldPromptActive(true));
    EXPECT_FALSE(input->IsHoldProgressAt(0.5f));
    EXPECT_FALSE(input->IsSecondPromptActive());
    EXPECT_FALSE(input->IsSecondPromptComplete());
    input->StopMotors();
    input->SetRumble(1.0f, 1.0f);
    input->Rumble(1.0f, 1.0f, 1.0f);
}

TEST_F(GameInputTest, WatchesTheMarkedActionsAndDebouncesANewPress)
{
    ASSERT_EQ(input->m_hWatchedActionIds->get_Count(), 2);
    EXPECT_EQ(input->m_hWatchedActionIds->get_Item(0), 10);
    EXPECT_EQ(input->m_hWatchedActionIds->get_Item(1), 11);

    keys[32] = true;  // the key bound to the watched action 10
    Frame();
    EXPECT_EQ(input->m_iLastActionId, 10);
    EXPECT_EQ(input->m_fLastActionAge, 0.0f);
    EXPECT_FALSE(input->IsActionPressed(true, 0.05f));
    EXPECT_TRUE(input->IsActionPressed(true, 0.2f));
    EXPECT_TRUE(input->IsActionPressed(false, 0.0f));
    EXPECT_TRUE(input->IsLastActionHeld());
    Frame();
    EXPECT_FALSE(input->IsActionPressed(false, 0.0f));  // pressed in one frame only
    EXPECT_TRUE(input->IsLastActionHeld());

    // The same action pressed again keeps its age running.
    input->m_fLastActionAge = 0.5f;
    keys[32] = false;
    Frame();
    EXPECT_TRUE(input->IsLastActionReleased());
    keys[32] = true;
    Frame();
    EXPECT_EQ(input->m_fLastActionAge, 0.5f);
    // An action without the marker is not watched.
    auto pad = Connect(gc::GCProfileKind::kExtended, "Pad");
    Frame();
    pad->extendedGamepad()->buttonMenu().SetValue(1.0f);
    Frame();
    EXPECT_EQ(input->m_iLastActionId, 10);
}

TEST_F(GameInputTest, TouchSticksAddOnlyUnderTheTouchScheme)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Pad");
    pad->extendedGamepad()->leftThumbstick().SetValues(1.0f, -0.5f);
    Frame();
    auto reader = rt::New<inputtest::ScriptedDragInput>();
    std::vector<inputtest::Finger> none;
    reader->fingers = &none;
    input->m_hTouch = reader;
    reader->m_fStickX = 1.0f;
    reader->m_fStickY = 1.0f;
    reader->m_Primary.m_iPhase = 2;
    reader->m_Primary.m_iGesture = 5;

    EXPECT_TRUE(input->IsTouchControlsActive(true));
    EXPECT_FALSE(input->IsTouchControlsActive(false));
    EXPECT_EQ(input->GetHorizontal(false), 1.0f);
    EXPECT_EQ(input->GetVertical(false), -0.5f);
    EXPECT_FALSE(input->IsSwipeRight());
    EXPECT_FALSE(input->IsTouchHeldIn(-1e9f, -1e9f, 2e9f, 2e9f));

    Services::GetSaveData()->SetValue(2, 3);
    EXPECT_EQ(input->GetHorizontal(false), 2.0f);
    EXPECT_EQ(input->GetHorizontal(true), 1.0f);
    EXPECT_EQ(input->GetVertical(false), 0.5f);
    // The reader's primary refreshes from its records, which hold no touch.
    EXPECT_FALSE(input->IsSwipeRight());
}

TEST_F(GameInputTest, ControllerSelectionKeepsOnlyEnabledPads)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Wireless PRO Pad");
    inputkit::Controller* c = inputkit::Kit::Instance()->controllers()[0].get();
    EXPECT_EQ(input->m_hPadController, c);
    EXPECT_EQ(input->m_hRumblePad, c->vibrationExtension());
    EXPECT_TRUE(input->IsPadConnected());
    EXPECT_TRUE(input->IsPadNameA());
    EXPECT_FALSE(input->IsPadNameB());
    EXPECT_TRUE(input->HasJoysticks());

    auto basic = Connect(gc::GCProfileKind::kBasic, "little MINI pad");
    Frame();
    basic->profile()->buttonA().SetValue(1.0f);
    Frame();
    EXPECT_EQ(input->m_hRumblePad, nullptr);
    EXPECT_FALSE(input->IsPadNameA());  // no extension, no text A
    EXPECT_TRUE(input->IsPadNameB());
    EXPECT_EQ(pad->hapticLog().back().low, 0.0f);  // the old pad's motors were stopped

    // The keyboard (another type) clears both pad fields and both flags.
    basic->ClearHapticLog();
    keys[32] = true;
    Frame();
    EXPECT_EQ(input->m_hPadController, nullptr);
    EXPECT_EQ(input->m_hRumblePad, nullptr);
    EXPECT_FALSE(input->m_bPadNameA);
    EXPECT_FALSE(input->m_bPadNameB);
    ASSERT_EQ(basic->hapticLog().size(), 1u);  // stopped first
    EXPECT_EQ(basic->hapticLog()[0].high, 0.0f);

    // A disabled pad does not count.
    inputkit::Controller* b = inputkit::Kit::Instance()->controllers()[1].get();
    b->setEnabled(false);
    input->SelectController(nullptr, b);
    EXPECT_EQ(input->m_hPadController, nullptr);
}

TEST_F(GameInputTest, InputEnabledReachesTheKitOnlyWhenItChanges)
{
    inputkit::Player* p = inputkit::Kit::Instance()->GetPlayer(0);
    p->maps()[0].enabled = false;  // marks whether the service touches the maps
    input->SetInputEnabled(true);
    EXPECT_FALSE(p->maps()[0].enabled);
    EXPECT_TRUE(p->maps()[1].enabled);
    input->SetInputEnabled(false);
    for (const auto& m : p->maps())
        EXPECT_FALSE(m.enabled);
    keys[32] = true;
    Frame();
    EXPECT_FALSE(input->IsActionPressed(false, 1.0f));
    input->SetInputEnabled(true);
    for (const auto& m : p->maps())
        EXPECT_TRUE(m.enabled);
}

TEST_F(GameInputTest, LightSetUpReplacesTheTouchReaderEachTime)
{
    SetIsWorldPlaying(true);
    input->Setup(true);
    Ref<TouchDragInput> first = input->m_hTouch;
    ASSERT_NE(first, nullptr);
    first->m_hTouches->operator[](0).m_iFingerId = 9;
    input->Setup(true);
    ASSERT_NE(input->m_hTouch, nullptr);
    EXPECT_NE(input->m_hTouch.Get(), first.Get());
    EXPECT_EQ((*input->m_hTouch->m_hTouches)[0].m_iFingerId, -1);
    EXPECT_FALSE(input->m_bSetUp);
    EXPECT_EQ(input->m_vCursorRange.x, 1.0f);
    EXPECT_FALSE(Services::GetReactions()->IsMixerRunning());
    input->Setup(false);
    EXPECT_TRUE(input->m_bSetUp);
    EXPECT_EQ(input->m_vCursorRange.x, 0.24f);
    EXPECT_EQ(input->m_vCursorRange.y, 0.12f);
    // The full set-up starts the reaction table's mixer, once.
    Ref<ReactionMixer> mixer = Services::GetReactions()->GetMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_TRUE(ReactionMixer::IsRunning());
    Services::GetReactions()->Initialise();
    EXPECT_EQ(Services::GetReactions()->GetMixer().Get(), mixer.Get());
    Services::GetReactions()->StopMixer();
    Ref<TouchDragInput> kept = input->m_hTouch;
    input->Setup(true);  // after the full set-up, nothing
    EXPECT_EQ(input->m_hTouch.Get(), kept.Get());
    SetIsWorldPlaying(false);
}

// A device without a touch screen gets no touch controls: the set-up makes
// no reader and the touch queries answer their neutral values, whatever
// the control scheme says.
TEST_F(GameInputTest, ADeviceWithoutATouchScreenHasNoTouchControls)
{
    const foundation::DeviceProfile saved = foundation::CurrentDeviceProfile();
    foundation::DeviceProfile noTouch = saved;
    noTouch.touchScreen = false;
    foundation::SetCurrentDeviceProfile(noTouch);
    SetIsWorldPlaying(true);
    Services::GetSaveData()->SetValue(2, 3);
    input->Setup(true);
    EXPECT_EQ(input->m_hTouch, nullptr);
    EXPECT_FALSE(input->IsTouchControlsActive(true));
    EXPECT_FALSE(input->IsTouchControlsActive(false));
    EXPECT_FALSE(input->IsTapInRect(false, -960.0f, -540.0f, 1920.0f, 1080.0f));
    foundation::SetCurrentDeviceProfile(saved);
    input->Setup(true);
    EXPECT_NE(input->m_hTouch, nullptr);
    EXPECT_TRUE(input->IsTouchControlsActive(false));
    SetIsWorldPlaying(false);
}

TEST_F(GameInputTest, ContinuousRumbleIsScaledAndSentByTheSendRule)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Pad");
    Services::GetReactions()->SetRumbleLevels(0.5f, 0.5f, 0.5f, 0.5f);
    input->UpdateRumble();
    ASSERT_EQ(pad->hapticLog().size(), 2u);  // one command per motor
    EXPECT_FLOAT_EQ(pad->hapticLog()[1].low, 0.5f);
    EXPECT_FLOAT_EQ(pad->hapticLog()[1].high, 0.7f);
    EXPECT_FLOAT_EQ(input->m_fMotorHigh, 0.7f);

    // A level of 0 goes out once, for a tenth of a second.
    Services::GetReactions()->SetRumbleLevels(0.0f, 0.0f, 0.0f, 0.0f);
    input->UpdateRumble();
    input->UpdateRumble();
    ASSERT_EQ(pad->hapticLog().size(), 4u);
    EXPECT_EQ(pad->hapticLog()[3].low, 0.0f);
    EXPECT_EQ(pad->hapticLog()[3].high, 0.0f);
    EXPECT_EQ(input->m_hRumblePad->motorLevel(0), 0.0f);

    // Table B at half strength for setting 0.
    Services::GetSaveData()->SetValue(1, 0);
    (*Services::GetReactions()->m_hGainB)[0] = 0.5f;
    Services::GetReactions()->SetRumbleLevels(0.8f, 0.0f, 0.0f, 0.0f);
    input->UpdateRumble();
    EXPECT_FLOAT_EQ(pad->hapticLog().back().low, 0.4f);
}

TEST_F(GameInputTest, QuietCasesStopTheMotors)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Pad");
    Services::GetReactions()->SetRumbleLevels(0.5f, 0.5f, 0.0f, 0.0f);
    const struct
    {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"vibration off", [] { Services::GetSaveData()->SetValue(1, 2); }},
        {"suspended", [this] { session->suspended = true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.make();
        pad->ClearHapticLog();
        for (int frame = 0; frame < 2; ++frame)
            input->TickRumble();
        // Each frame stops (the pad's own stop when the extension is gone).
        ASSERT_EQ(pad->hapticLog().size(), 2u);
        for (const auto& h : pad->hapticLog())
            EXPECT_EQ(h.low + h.high, 0.0f);
        Services::GetSaveData()->SetValue(1, 1);
        session->suspended = false;
    }

    // The keyboard (kit type 0) as the active controller: the selection
    // stopped the pad and the mix stays quiet.
    input->UpdateRumble();
    ASSERT_GT(input->m_fMotorLow, 0.0f);
    pad->ClearHapticLog();
    keys[32] = true;
    Frame();
    ASSERT_EQ(pad->hapticLog().size(), 1u);
    EXPECT_EQ(input->m_fMotorLow, 0.0f);
    input->m_fMotorLow = 0.5f;
    input->TickRumble();
    EXPECT_EQ(input->m_fMotorLow, 0.0f);
    EXPECT_EQ(pad->hapticLog().size(), 1u);
}

TEST_F(GameInputTest, APreviewPulseHoldsTheContinuousLevelOffAndCountsDownOncePerFrame)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Pad");
    (*Services::GetReactions()->m_hGainA)[0] = 0.8f;
    Services::GetReactions()->SetRumbleLevels(0.5f, 0.0f, 0.0f, 0.0f);
    GameSessionState::SetUnscaledDeltaTime(0.2f);
    input->PreviewVibration(1);
    ASSERT_EQ(pad->hapticLog().size(), 2u);  // stop, then the pulse
    EXPECT_FLOAT_EQ(pad->hapticLog()[1].low, 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(input->m_fPulseLevel, 0.6f);
    EXPECT_EQ(input->m_fPulseTime, 0.5f);

    // Three asks in a later frame count down once.
    for (const float left : {0.3f, 0.1f})
    {
        input->m_iPulseFrame -= 1;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(input->IsPulseRunning());
        EXPECT_NEAR(input->m_fPulseTime, left, 1e-6f);
        input->TickRumble();
    }
    EXPECT_EQ(pad->hapticLog().size(), 2u);  // the continuous level waited
    input->m_iPulseFrame -= 1;
    input->TickRumble();
    EXPECT_FALSE(input->IsPulseRunning());
    EXPECT_FLOAT_EQ(pad->hapticLog().back().low, 0.5f * 0.8f);  // mixing resumed

    // Setting 2 previews nothing.
    pad->ClearHapticLog();
    input->PreviewVibration(2);
    ASSERT_EQ(pad->hapticLog().size(), 1u);
    EXPECT_EQ(pad->hapticLog()[0].low, 0.0f);
}

TEST(GameInputAim, MarkedTargetsLockStatesAndTheRing)
{
    Ref<GameInput> input = rt::New<GameInput>();
    input->m_vCursorRange = ZeruzEngine::Vector2(0.24f, 0.12f);
    input->ShowRing(2.0f, 1.5f, 0.1f, 0.2f, 1.0f);
    EXPECT_FLOAT_EQ(input->m_fRingDelay, 0.5f);
    EXPECT_TRUE(input->m_bRingPending);
    EXPECT_TRUE(input->IsRingRunning());
    EXPECT_FALSE(input->IsRingComplete());

    // The same target reported twice is marked once.
    for (int i = 0; i < 2; ++i)
        input->ReportTarget(true, 7, false, false, false, 0.3f, 0.5f, -0.5f);
    ASSERT_EQ(input->m_hTargetIds->get_Count(), 1);
    EXPECT_EQ(input->m_hTargetMarkers->Count(), 1);
    EXPECT_EQ(input->m_iLockState, 3);
    EXPECT_EQ(input->GetFirstTargetId(), 7);
    EXPECT_EQ(input->m_fLockValue, 0.3f);
    EXPECT_FLOAT_EQ(input->m_vAimAssist.x, 0.24f);
    EXPECT_FLOAT_EQ(input->m_vAimAssist.y, -0.12f);
    EXPECT_EQ(input->m_iLockReportedId, 7);
    EXPECT_EQ(input->m_fLockAge, 0.0f);

    // A lock-only report of another target leaves the lock and the assist.
    input->m_fLockTime = 0.4f;
    input->ReportTarget(true, 8, true, true, false, 0.9f, 0.0f, 0.0f);
    EXPECT_EQ(input->m_iLockState, 3);
    EXPECT_FLOAT_EQ(input->m_vAimAssist.x, 0.24f);
    EXPECT_EQ(input->m_fLockValue, 0.3f);
    EXPECT_EQ(input->m_fLockTime, 0.4f);  // neither state nor first id changed

    // The lock progress runs over the frame set and is 0 once aged out.
    input->m_fLockAge = GameInput::kLockFramesDuration / 2.0f;
    EXPECT_FLOAT_EQ(input->GetLockProgress(), 0.5f);
    input->m_fLockAge = GameInput::kLockFramesDuration * 1.01f;
    EXPECT_EQ(input->GetLockProgress(), 0.0f);

    // Releasing an unlisted id still clears the lock; a listed one counts.
    input->m_fAimFadeC = input->m_fAimGauge = 1.0f;
    input->ReleaseTarget(99);
    EXPECT_EQ(input->m_iLockState, 0);
    EXPECT_EQ(input->m_iLockReportedId, -1);
    EXPECT_EQ(input->m_fAimFadeC, 0.0f);
    EXPECT_EQ(input->m_fAimGauge, 0.0f);
    EXPECT_EQ(input->m_iReleasedCount, 0);
    input->ReleaseTarget(7);
    EXPECT_EQ(input->m_iReleasedCount, 1);
    EXPECT_EQ(input->m_hTargetIds->get_Count(), 0);
    EXPECT_EQ(input->m_hTargetMarkers->Count(), 0);
    EXPECT_EQ(input->m_hTargetMarkers->FreeCount(), 16);  // the marker went back
    input->ReportTarget(false, 5, false, false, false, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(input->m_iLockState, 0);
    EXPECT_EQ(input->m_iLockReportedId, 5);
}

TEST(GameInputAim, TheWindowPlacesTheCursorAndWeighsThePose)
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    m->SetUiScale(1.0f);
    Ref<GameInput> input = rt::New<GameInput>();
    input->m_vCursorRange = ZeruzEngine::Vector2(0.24f, 0.12f);
    const float w = (1920.0f - 192.0f) / 1920.0f, h = (1080.0f - 192.0f) / 1080.0f;
    input->ConfigureAim(1, 2, 3, 4, true, false, 3.0f, 2.0f, 0.25f, -0.1f, 1.0f, 2.0f, 3.0f, 4.0f, ZeruzEngine::Vector2(0.0f, 0.0f),
                        ZeruzEngine::Vector2(0.6f, 0.8f), ZeruzEngine::Vector2(0.5f, 0.5f), ZeruzEngine::Vector2(0.25f, 0.0f));
    EXPECT_EQ(input->GetAimStateC(), 3);
    EXPECT_FALSE(input->IsAimFlagAClear());
    EXPECT_TRUE(input->IsAimFlagBClear());
    EXPECT_FLOAT_EQ(input->m_vLookOffset.x, 0.25f / w);
    EXPECT_FLOAT_EQ(input->m_vLookOffset.y, -0.1f / h);
    EXPECT_FLOAT_EQ(input->m_vCursor.x, 2.0f * 0.25f * 0.24f);
    EXPECT_FLOAT_EQ(input->m_vCursorStart.y, 2.0f * -0.1f * 0.12f);
    EXPECT_EQ(input->GetCursorSpeed().x, GameInput::kCursorSpeed * 2.0f);
    // The cursor on the pose centre gives weight 0.
    input->m_fAimRelease = 0.0f;
    EXPECT_EQ(input->GetPoseWeightX().x, 0.0f);
    EXPECT_EQ(input->GetPoseWeightX().y, 1.0f);
    // Halfway from the centre to the edge: half the weight of that side.
    const float centre = 0.25f / w;
    EXPECT_FLOAT_EQ(input->m_vPoseCentre.x, centre);
    input->m_vLookOffset.x = centre + (0.5f - centre) * 0.5f;
    EXPECT_FLOAT_EQ(input->GetPoseWeightX().x, 0.5f * 0.8f);
    // The ranges grow with the aim factor (the charge while engaged).
    input->m_bAimEngaged = true;
    input->m_fAimCharge = 0.5f;
    EXPECT_FLOAT_EQ(input->GetAimRangeB().y, 2.0f);
    EXPECT_FLOAT_EQ(input->GetLookScale().x, 0.5f);
    EXPECT_FALSE(input->CanMarkTargets());
    input->m_fAimCharge = 1.0f;
    EXPECT_TRUE(input->CanMarkTargets());
    EXPECT_TRUE(input->IsHoldProgressAt(1.0f));
    // A hit needs blend, fade and charge unless the window has run out.
    EXPECT_FALSE(input->IsAimHit(false));
    EXPECT_TRUE(input->IsAimHit(true));
    input->m_fAimBlend = 0.6f;
    input->m_fAimFadeC = 1.1f;
    EXPECT_TRUE(input->IsAimHit(false));
    input->m_fAimTimeLeft = 0.0f;
    EXPECT_FALSE(input->IsAimHit(false));
    EXPECT_FALSE(input->IsAimHit(true));
}

TEST_F(GameInputTest, PerFrameTimersCountHeldSticksAndRestedSticks)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Pad");
    const float u = 0.1f;
    // Outside play only the menu timers run.
    session->inPlay = false;
    input->m_fStickRestTime = 1.0f;
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_fStickRestTime, FLT_MAX);
    EXPECT_EQ(input->m_fAimRestTime, FLT_MAX);
    session->inPlay = true;

    const struct
    {
        float x;
        bool held, used;
    } cases[] = {{0.7f, false, true}, {0.71f, true, true}, {0.04f, false, true}, {0.039f, false, false}, {-0.8f, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        pad->extendedGamepad()->leftThumbstick().SetValues(c.x, 0.0f);
        Frame();
        input->m_fRightLeftHoldTime = 0.0f;
        input->m_fStickRestTime = 0.0f;
        input->m_bStickUsed = false;
        input->UpdatePrompts(false, u, u);
        EXPECT_FLOAT_EQ(input->m_fRightLeftHoldTime, c.held ? u : 0.0f);
        EXPECT_EQ(input->m_bStickUsed, c.used);
        EXPECT_FLOAT_EQ(input->m_fStickRestTime, c.used ? 0.0f : u);
    }
}

TEST_F(GameInputTest, TheAimWindowChargesFillsReleasesAndTheCursorStaysInRange)
{
    auto pad = ActivePad(gc::GCProfileKind::kExtended, "Pad");
    Services::GetScreenMetrics()->SetViewWidth(1920);
    Services::GetScreenMetrics()->SetViewHeight(1080);
    input->m_vCursorRange = ZeruzEngine::Vector2(0.24f, 0.12f);
    const float u = 1.0f / 60.0f;
    input->ConfigureAim(-1, 0, -1, 0, false, false, 10.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, {}, {}, {}, {});
    input->UpdatePrompts(false, u, u);
    EXPECT_TRUE(input->m_bAimEngaged);
    EXPECT_FALSE(input->m_bAimOver);
    for (int i = 0; i < 30; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_fAimCharge, 1.0f);
    EXPECT_EQ(input->m_fAimGauge, 0.0f);  // the action is not held

    // Markers fill while the action is held; a fast one in half the time.
    input->m_bAimEngaged = true;
    input->m_fAimCharge = 1.0f;
    input->ReportTarget(true, 1, false, false, false, 0.0f, 0.0f, 0.0f);
    input->ReportTarget(true, 2, false, false, true, 0.0f, 0.0f, 0.0f);
    keys[32] = true;
    Frame();
    for (int i = 0; i < 30; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_NEAR(input->m_hTargetMarkers->get_Item(0)->m_fProgress, 30.0f * u / GameInput::kGaugeFillTime, 1e-4f);
    EXPECT_NEAR(input->m_hTargetMarkers->get_Item(1)->m_fProgress, std::min(60.0f * u / GameInput::kGaugeFillTime, 1.0f), 1e-4f);
    EXPECT_NEAR(input->m_fAimGauge, 30.0f * u / GameInput::kGaugeFillTime, 1e-4f);

    // The stick drives the cursor; it never leaves its range.
    input->ReleaseTarget(1);
    input->ReleaseTarget(2);
    const float dirs[][2] = {{1, 0}, {1, 1}, {-1, 0.3f}, {0, -1}, {-1, -1}};
    for (const auto& dir : dirs)
    {
        pad->extendedGamepad()->leftThumbstick().SetValues(dir[0], dir[1]);
        for (int i = 0; i < 40; ++i)
        {
            Frame();
            input->UpdatePrompts(false, u, u);
            EXPECT_LE(std::fabs(input->m_vCursor.x), 0.24f);
            EXPECT_LE(std::fabs(input->m_vCursor.y), 0.12f);
            EXPECT_LE(std::fabs(input->m_vCursorScreen.x), input->GetUsableWidthShare().x);
        }
    }
    EXPECT_FLOAT_EQ(input->m_vCursor.x, -0.24f);
    EXPECT_FLOAT_EQ(input->m_vCursorScreen.x, -1.0f);

    // Two released targets, then a pause past the delay: one popup.
    for (int i = 0; i < 40; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->popupCount, 1);
    EXPECT_EQ(session->popupKind, 16);
    EXPECT_EQ(session->popupValue, 2);
    EXPECT_EQ(input->m_iReleasedCount, 0);

    // The window runs out: release, then over; with scheme 0 the cursor
    // snaps back 0.4 s after.
    input->m_fAimTimeLeft = 0.0f;
    pad->extendedGamepad()->leftThumbstick().SetValues(0.0f, 0.0f);
    Frame();
    int frames = 0;
    while (!input->m_bAimOver && frames < 100)
    {
        input->UpdatePrompts(false, u, u);
        ++frames;
    }
    ASSERT_TRUE(input->m_bAimOver);
    EXPECT_EQ(input->m_iAimStateA, -1);
    EXPECT_FLOAT_EQ(input->m_vCursor.x, -0.24f);
    for (int i = 0; i < 22; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_FLOAT_EQ(input->m_vCursor.x, -0.24f);  // 23 frames: 0.383 s
    for (int i = 0; i < 3; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_EQ(input->m_vCursor.x, 0.0f);
}

TEST_F(GameInputTest, TheRingWaitsOutItsDelayFillsAndCloses)
{
    const float u = 0.125f;  // exact in binary, so the delay reaches 0 exactly
    // Duration 2 with 1.5 left and lead 1: 0.5 s of delay to wait out.
    input->ShowRing(2.0f, 1.5f, 0.0f, 0.0f, 1.0f);
    input->UpdatePrompts(false, u, u);
    EXPECT_TRUE(input->m_bRingShown);
    EXPECT_FALSE(input->m_bRingDone);
    EXPECT_TRUE(input->m_bRingPending);
    for (int i = 0; i < 3; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_TRUE(input->m_bRingPending);  // the delay is at 0: still waiting
    EXPECT_EQ(input->m_fRingFill, 0.0f);
    input->UpdatePrompts(false, u, u);
    EXPECT_FALSE(input->m_bRingPending);
    // 0.625 s into the ring with lead 1: fill (2 - 0.875 - 1) / 1, then a frame.
    EXPECT_FLOAT_EQ(input->m_fRingFill, (2.0f - 0.875f - 1.0f + u) / GameInput::kRingFillDuration);
    EXPECT_EQ(input->m_fRingAlpha, 1.0f);
    input->m_fRingFill = 1.0f;
    EXPECT_TRUE(input->IsRingComplete());
    // Time runs out: the ring closes, then is done.
    for (int i = 0; i < 7; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_FALSE(input->IsRingRunning());
    EXPECT_FALSE(input->m_bRingShown);
    EXPECT_FALSE(input->IsRingComplete());
    EXPECT_FALSE(input->m_bRingDone);
    EXPECT_EQ(input->m_fRingClose, u / GameInput::kRingCloseDuration);
    for (int i = 0; i < 2; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_TRUE(input->m_bRingDone);
    EXPECT_EQ(input->m_fRingAlpha, 0.0f);
    EXPECT_EQ(input->m_fRingClose, 1.0f);
}

// The aim sounds: the engage and release sounds once per change, the hum
// looping from the first full update on, sounding only while engaged; a
// reduced update lowers the hum by 8 per second and mutes it unless engaged.
TEST_F(GameInputTest, TheAimSoundsFollowTheWindowAndAReducedUpdateMutesTheHum)
{
    const float u = 0.0625f;
    input->m_iSoundEngage = 1, input->m_iSoundRelease = 2, input->m_iSoundHum = 4;
    input->ConfigureAim(-1, 0, -1, 0, false, false, 0.25f, 1.0f, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
    input->UpdatePrompts(false, u, u);
    EXPECT_EQ(session->plays[1], 1);
    EXPECT_TRUE(session->playing[4] && session->looping[4]);
    EXPECT_EQ(session->volume[4], input->m_fHumVolume);
    for (int i = 0; i < 8; ++i)
        input->UpdatePrompts(false, u, u);
    EXPECT_FALSE(input->m_bAimEngaged);
    EXPECT_EQ(session->plays[1], 1);
    EXPECT_EQ(session->plays[2], 1);
    EXPECT_EQ(session->plays[4], 1) << "the hum keeps looping";
    EXPECT_EQ(session->volume[4], 0.0f);

    input->m_fHumVolume = 1.0f;
    input->UpdatePrompts(true, u, u);
    EXPECT_EQ(input->m_fHumVolume, 0.5f);
    EXPECT_EQ(session->volume[4], 0.0f) << "muted while not engaged";
    input->m_bAimEngaged = true;
    input->UpdatePrompts(true, u, u);
    EXPECT_EQ(input->m_fHumVolume, 0.0f);
    EXPECT_EQ(session->volume[4], 0.0f);
    input->m_fHumVolume = 0.75f;
    input->UpdatePrompts(true, u, u);
    EXPECT_EQ(session->volume[4], 0.25f);
    // Without the hum playing a reduced update leaves its level alone.
    session->StopSound(4);
    input->UpdatePrompts(true, u, u);
    EXPECT_EQ(input->m_fHumVolume, 0.25f);
}

// A restart while the ring is up: the play reset stops the ring's loop
// along with everything else, so the hum never carries into the new attempt.
TEST_F(GameInputTest, ThePlayResetStopsTheRingLoop)
{
    input->m_iSoundRingDone = 3;
    input->ShowRing(2.0f, 2.0f, 0.0f, 0.0f, 0.0f);
    input->UpdatePrompts(false, 0.125f, 0.125f);
    session->PlaySound(3, true, 0.0f);  // the ring's loop, as its level made it sound
    input->ResetAim();
    EXPECT_FALSE(session->playing[3]);
    EXPECT_EQ(session->stops[3], 1);
    EXPECT_TRUE(input->m_bRingDone);
}

TEST_F(GameInputTest, TheLateStepTintsTheScreenWhileAimingAndClearsItOnce)
{
    // One-colour ramps: the engaged tint and the release tint.
    auto ramp = [](ZeruzEngine::Color c) {
        Ref<CurveRGBA> curve = rt::New<CurveRGBA>();
        Ref<rt::Array<ZeruzEngine::Color>> colours = rt::NewArray<ZeruzEngine::Color>(1);
        (*colours)[0] = c;
        curve->SetFromColors(colours, 1.0f);
        return curve;
    };
    const ZeruzEngine::Color engaged(1.0f, 0.0f, 0.0f, 0.4f), release(0.0f, 0.0f, 1.0f, 0.2f);
    input->m_hTintCurveEngaged = ramp(engaged);
    input->m_hTintCurveRelease = ramp(release);

    // A window running engaged (a new service's window counts as over).
    input->m_fAimTimeLeft = 1.0f;
    input->m_bAimEngaged = true;
    input->m_bAimOver = false;
    input->m_fAimCharge = 0.5f;
    input->LateUpdate();
    EXPECT_TRUE(input->m_bScreenTinted);
    EXPECT_FLOAT_EQ(session->tintAmount, 0.4f);
    EXPECT_FLOAT_EQ(session->tintColour.r, 1.0f);

    // Running, neither engaged nor over: the release ramp.
    input->m_bAimEngaged = false;
    input->m_fAimRelease = 0.3f;
    input->LateUpdate();
    EXPECT_FLOAT_EQ(session->tintAmount, 0.2f);
    EXPECT_FLOAT_EQ(session->tintColour.b, 1.0f);

    // A busy overlay or a suspended session keeps the tint as it was.
    const int32_t sets = session->tintSets;
    session->overlayBusy = true;
    input->m_fAimRelease = 1.0f;
    input->LateUpdate();
    session->overlayBusy = false;
    session->suspended = true;
    input->LateUpdate();
    session->suspended = false;
    EXPECT_EQ(session->tintSets, sets);
    EXPECT_EQ(session->tintClears, 0);

    // A full release share ends the tint: cleared once, not again.
    input->LateUpdate();
    EXPECT_FALSE(input->m_bScreenTinted);
    EXPECT_EQ(session->tintClears, 1);
    EXPECT_EQ(session->tintAmount, 0.0f);
    input->LateUpdate();
    EXPECT_EQ(session->tintClears, 1);

    // Window ended while over: no tint, a tinted screen clears next time.
    input->m_fAimRelease = 0.5f;
    input->LateUpdate();
    EXPECT_TRUE(input->m_bScreenTinted);
    input->m_fAimTimeLeft = 0.0f;
    input->m_bAimOver = true;
    input->LateUpdate();
    EXPECT_FALSE(input->m_bScreenTinted);
    EXPECT_EQ(session->tintClears, 2);
    // Ended without being over: the release ramp again.
    input->m_bAimOver = false;
    input->LateUpdate();
    EXPECT_TRUE(input->m_bScreenTinted);
    EXPECT_FLOAT_EQ(session->tintAmount, 0.2f);
}

TEST_F(GameInputTest, KitManagerRefusesAMalformedTable)
{
    inputkit::Kit* running = inputkit::Kit::Instance();
    EXPECT_FALSE(InputKitManager::StartKit("action 1\n"));
    EXPECT_EQ(inputkit::Kit::Instance(), running);
    // A kit that is gone leaves the service without a player.
    inputkit::Kit::Stop();
    EXPECT_EQ(input->KitPlayer(), nullptr);
    EXPECT_FALSE(input->IsActionPressed(false, 1.0f));
}
}  // namespace

// The touch controls' visual: hidden while the stick was used since the
// last touch, shown once a touch ends (which marks the end and frees the
// stick), hidden again while the session is suspended or by a reduced
// update.
TEST_F(GameInputTest, TheTouchVisualShowsOnceATouchEndsAndHidesWhileTheStickWasUsedOrPlayStops)
{
    Services::GetSaveData()->SetValue(2, 3);
    SetIsWorldPlaying(true);
    input->Setup(true);
    SetIsWorldPlaying(false);
    ASSERT_NE(input->m_hInputVisuals, nullptr);
    auto reader = rt::New<inputtest::ScriptedDragInput>();
    std::vector<inputtest::Finger> fingers;
    reader->fingers = &fingers;
    input->m_hTouch = reader;
    ASSERT_TRUE(input->IsTouchControlsActive(false));
    const float dt = 1.0f / 60.0f;
    input->m_bStickUsed = true;
    input->UpdatePrompts(false, dt, dt);
    EXPECT_FALSE(input->m_hInputVisuals->IsVisible());
    fingers.push_back({0, 100, 100});
    input->UpdatePrompts(false, dt, dt);
    EXPECT_FALSE(input->m_hInputVisuals->IsVisible()) << "a touch that has not ended leaves the stick used";
    EXPECT_FALSE(input->m_hInputVisuals->m_bLatched);
    fingers.clear();
    input->UpdatePrompts(false, dt, dt);
    EXPECT_TRUE(input->m_hInputVisuals->IsVisible());
    EXPECT_TRUE(input->m_hInputVisuals->m_bLatched);
    EXPECT_FALSE(input->m_bStickUsed);
    input->UpdatePrompts(false, dt, dt);
    EXPECT_TRUE(input->m_hInputVisuals->IsVisible());
    EXPECT_FALSE(input->m_hInputVisuals->m_bHiding);
    session->suspended = true;
    input->UpdatePrompts(false, dt, dt);
    EXPECT_TRUE(input->m_hInputVisuals->m_bHiding);
    session->suspended = false;
    input->UpdatePrompts(false, dt, dt);
    EXPECT_FALSE(input->m_hInputVisuals->m_bHiding);
    input->UpdatePrompts(true, dt, dt);
    EXPECT_TRUE(input->m_hInputVisuals->m_bHiding) << "the reduced update hides it";
    // Without the touch controls nothing changes.
    Services::GetSaveData()->SetValue(2, 0);
    input->UpdatePrompts(false, dt, dt);
    EXPECT_TRUE(input->m_hInputVisuals->m_bHiding);
}
