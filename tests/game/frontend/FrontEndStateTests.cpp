// The front end's state changes over a detached save in a temporary
// sandbox: a carousel of the title page and 23 song pages (level number
// 100 + page), twenty screens as plain objects, the pause and skip
// dialogs' texts (their sprites need the scene's quads), and a session of
// its own whose level runs while it holds an enabled level runner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSettings.h"
#include "game/input/HintTracker.h"
#include "game/scene/SceneNode.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/support/ManagedCollect.h"
#include "tests/support/TempDir.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr int32_t kScreens = 20;

class FrontEndStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("ZERUZ_SANDBOX_ROOT");
        m_OldRoot = old != nullptr ? old : "";
        setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        m_SavedData = Services::m_hSaveData;
        Services::m_hSaveData = save = rt::New<SaveData>(true);
        m_Root = rt::New<Z::GameObject>(rt::NewString("FrontEnd"));
        fe = m_Root->AddComponent<FrontEndController>();
        fe->m_hSession = session = rt::New<GameSessionState>();
        fe->m_hPages->Add(rt::New<MenuPage>());
        for (int32_t p = 1; p <= 23; ++p)
        {
            Ref<MenuSongSettings> song = Child("Song")->AddComponent<MenuSongSettings>();
            song->m_clearScore = 500;
            song->m_threshold0 = 3000, song->m_threshold1 = 2000, song->m_threshold2 = 1000;
            song->m_itemCount = 3;
            song->m_levelNumber = 100 + p;
            Ref<MenuPage> page = rt::New<MenuPage>();
            page->m_hSettings = song;
            fe->m_hPages->Add(page);
        }
        fe->RefreshSongProgress();
        for (int32_t key = 0; key < kScreens; ++key)
        {
            Ref<Z::GameObject> screen = Child(("Screen" + std::to_string(key)).c_str());
            screen->SetActive(false);
            fe->m_hScreens->Add(key, screen);
        }
        for (int32_t key = 2; key <= 11; ++key)
            fe->m_hTextItems->Add(key, Child("Text")->AddComponent<MenuTextLabel>());
        // Built: the carousel on page 1, entered without its entry actions.
        fe->m_State = 1;
        fe->m_CurrentPage = fe->m_TargetPage = 1;
    }
    void TearDown() override
    {
        Z::Object::DestroyImmediate(m_Root.Get());
        Services::m_hSaveData = m_SavedData;
        if (m_OldRoot.empty())
            unsetenv("ZERUZ_SANDBOX_ROOT");
        else
            setenv("ZERUZ_SANDBOX_ROOT", m_OldRoot.c_str(), 1);
        zeruz_test::CollectManaged();
    }
    Ref<Z::GameObject> Child(const char* name)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
        go->get_transform()->SetParent(m_Root->get_transform(), false);
        return go;
    }
    std::vector<int32_t> Shown()
    {
        std::vector<int32_t> keys;
        for (int32_t key = 0; key < kScreens; ++key)
            if (fe->IsScreenShown(key))
                keys.push_back(key);
        return keys;
    }
    // Walks the front end through states, each entered from the last.
    void Go(std::initializer_list<int32_t> states)
    {
        for (int32_t s : states)
            fe->SetState(s);
    }
    // The second set's pages 24 to 26, levels 124 to 126.
    void AddSecondSet()
    {
        for (int32_t p = 24; p <= 26; ++p)
        {
            Ref<MenuSongSettings> song = Child("Song")->AddComponent<MenuSongSettings>();
            song->m_clearScore = 500;
            song->m_threshold0 = 3000, song->m_threshold1 = 2000, song->m_threshold2 = 1000;
            song->m_levelNumber = 100 + p;
            Ref<MenuPage> page = rt::New<MenuPage>();
            page->m_hSettings = song;
            fe->m_hPages->Add(page);
        }
        fe->RefreshSongProgress();
    }
    // A level start from the current page, handed to the level.
    void StartFromPage()
    {
        fe->RunTransition(7);
        Go({5, 0});
    }
    void StartLevel()
    {
        Ref<LevelRunner> runner = Child("Runner")->AddComponent<LevelRunner>();
        session->m_hRunner = runner;
    }

    zeruz_test::TempDir m_Dir;
    std::string m_OldRoot;
    Ref<SaveData> m_SavedData;
    Ref<Z::GameObject> m_Root;
    Ref<SaveData> save;
    Ref<GameSessionState> session;
    Ref<FrontEndController> fe;
};

// Each state's screen, and the bookkeeping of every change.
TEST_F(FrontEndStateTest, EachStateShowsItsScreenAndRecordsThePreviousState)
{
    struct Case
    {
        int32_t state;
        std::function<void()> before;
        std::vector<int32_t> shown;
    };
    const std::vector<Case> cases = {
        {2, nullptr, {1}},
        {4, nullptr, {2}},
        {5, nullptr, {3}},
        {6, nullptr, {4}},
        {7, nullptr, {5}},
        {8, nullptr, {6}},
        {9, nullptr, {7}},
        {10, nullptr, {18}},
        {10, [this] { save->SetValue(17, 1); }, {13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("state " + std::to_string(c.state));
        fe->SetState(0);
        EXPECT_TRUE(Shown().empty());
        if (c.before)
        {
            c.before();
        }
        fe->m_fStateTime = fe->m_fRepeatTime = fe->m_fSelectionTime = 3.0f;
        fe->SetState(c.state);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(fe->m_PreviousState, 0);
        EXPECT_EQ(fe->GetState(), c.state);
        EXPECT_EQ(fe->m_fStateTime + fe->m_fRepeatTime + fe->m_fSelectionTime, 0.0f);
    }
}

// Re-entering the pause menu from submenu 7 highlights option 10 with the
// panel lifted; any other entry highlights option 9 at rest.  Option 8 is
// shown only when the session offers it.
TEST_F(FrontEndStateTest, ThePauseMenuHighlightsTenFromTheSubmenuAndNineOtherwise)
{
    Go({2, 7, 2});
    EXPECT_EQ(fe->m_Selection, 10);
    EXPECT_EQ(fe->m_fPausePanelOffset, 120.0f);
    EXPECT_EQ(fe->m_PreviousState, 7);
    EXPECT_FALSE(fe->m_hTextItems->get_Item(8)->get_gameObject()->get_activeSelf());
    fe->m_PauseChoice = 11;
    Go({1, 2});
    EXPECT_EQ(fe->m_Selection, 9);
    EXPECT_EQ(fe->m_fPausePanelOffset, 0.0f);
    EXPECT_EQ(fe->m_PauseChoice, 0);
    EXPECT_EQ(fe->m_fPauseCloseClock, 1.0f);
}

// The first showing of the skip dialog reveals its texts slowly, hides its
// options and marks it seen in the save; every later one shows all at once.
TEST_F(FrontEndStateTest, TheSkipDialogShowsItsTextsAtOnceFromTheSecondShowing)
{
    Ref<MenuTextLabel> text2 = fe->m_hTextItems->get_Item(2), text3 = fe->m_hTextItems->get_Item(3), text5 = fe->m_hTextItems->get_Item(5);
    ASSERT_EQ(save->GetValue(10), 0);
    fe->SetState(6);
    EXPECT_FALSE(fe->m_SkipSeenBefore);
    EXPECT_EQ(save->GetValue(10), 1);
    EXPECT_TRUE(fe->m_SkipDialogShown);
    for (Ref<MenuTextLabel> t : {text2, text3})
    {
        EXPECT_TRUE(t->m_revealOn);
        EXPECT_FLOAT_EQ(t->m_fInDuration, 0.2f);
        EXPECT_FLOAT_EQ(t->m_fInDelay, 0.025f);
        EXPECT_FLOAT_EQ(t->m_fOutDuration, 0.2f);
    }
    EXPECT_EQ(text5->GetAlpha(), 0.0f);
    EXPECT_EQ(fe->m_Selection, 5);
    Go({0, 6});
    EXPECT_TRUE(fe->m_SkipSeenBefore);
    EXPECT_FALSE(fe->m_SkipDialogShown);
    EXPECT_EQ(save->GetValue(10), 1);
    for (Ref<MenuTextLabel> t : {text2, text3})
    {
        EXPECT_FLOAT_EQ(t->m_fInDuration, 0.05f);
        EXPECT_FLOAT_EQ(t->m_fInDelay, 0.025f);
    }
    EXPECT_EQ(text5->GetAlpha(), 1.0f);
}

// A reset waits for the page move to end, happens only in states 1, 7, 8
// and 10, and never while a level runs: then the session is asked to
// leave the level instead.  It wakes the companion behaviour.
TEST_F(FrontEndStateTest, AResetWaitsForMotionToEndAndNeverHappensWhileALevelRuns)
{
    Ref<MenuSongSettings> companion = Child("Companion")->AddComponent<MenuSongSettings>();
    companion->set_enabled(false);
    fe->m_hCompanion = companion;
    fe->m_ResetRequested = true;
    fe->m_TargetPage = 2;
    fe->Update(0.1f);
    EXPECT_TRUE(fe->m_ResetRequested);
    EXPECT_FALSE(fe->m_OpeningPending);
    EXPECT_FALSE(companion->get_enabled());
    fe->m_TargetPage = 1;
    fe->Update(0.1f);
    EXPECT_FALSE(fe->m_ResetRequested);
    EXPECT_EQ(fe->GetState(), 1);
    EXPECT_EQ(fe->m_PreviousState, 0);
    EXPECT_TRUE(fe->m_OpeningPending);
    EXPECT_TRUE(companion->get_enabled());

    // The pause menu (2) and the skip dialog (6) hold it back.
    for (int32_t state : {2, 6})
    {
        fe->SetState(state);
        fe->m_ResetRequested = true;
        fe->Update(0.1f);
        EXPECT_TRUE(fe->m_ResetRequested);
        EXPECT_EQ(fe->GetState(), state);
    }

    for (int32_t state : {1, 7, 8, 10})
    {
        SCOPED_TRACE("state " + std::to_string(state));
        fe->m_OpeningPending = false;
        fe->SetState(state);
        StartLevel();
        fe->m_ResetRequested = true;
        fe->Update(0.1f);
        EXPECT_TRUE(fe->m_ResetRequested);
        EXPECT_EQ(fe->GetState(), state);
        EXPECT_TRUE(session->ConsumeExitRequest());
        session->m_hRunner = nullptr;
        fe->Update(0.1f);
        EXPECT_FALSE(fe->m_ResetRequested);
        EXPECT_EQ(fe->GetState(), 1);
    }
}

// Opening the sign wheel (state 10) starts the hint tracker's scroll run
// afresh, so steps taken elsewhere do not count towards its hint.
TEST_F(FrontEndStateTest, EnteringTheSignWheelClearsTheScrollRun)
{
    Ref<HintTracker> saved = Services::m_hHints;
    Services::m_hHints = rt::New<HintTracker>();
    for (int32_t i = 0; i < 7; ++i)
        Services::m_hHints->AddScroll(-1);
    fe->SetState(9);
    EXPECT_EQ(Services::m_hHints->m_iMenuSum, -7);
    fe->SetState(10);
    EXPECT_EQ(Services::m_hHints->m_iMenuSum, 0);
    Services::m_hHints = saved;
}

// The sign wheel's stick and cancel, a frame at a time as the state's
// update gives them: the repeat clock grows before the step.
class SignWheelTest : public FrontEndStateTest
{
protected:
    struct Hints : HintHost
    {
        std::vector<int32_t> queued;
        bool IsHintPending(int32_t) override { return true; }
        void QueueHint(int32_t hint) override { queued.push_back(hint); }
    };
    void SetUp() override
    {
        FrontEndStateTest::SetUp();
        m_SavedHints = Services::m_hHints;
        Services::m_hHints = rt::New<HintTracker>();
        Services::m_hHints->SetHost(&hints);
        nodeA = Child("SignsA");
        fe->m_hWheelNodeA = rt::New<SceneNode>();
        fe->m_hWheelNodeA->m_hGameObject = nodeA;
        save->SetValue(17, 1);
        fe->SetState(10);
    }
    void TearDown() override
    {
        Services::m_hHints = m_SavedHints;
        FrontEndStateTest::TearDown();
    }
    void Frame(float h, float dt = 0.01f, bool cancel = false, float hold = 0.0f)
    {
        fe->m_fRepeatTime += dt;
        FrontEndController::MenuReadings in;
        in.h = h;
        fe->StepSignWheel(dt, in, cancel, hold);
    }
    // Pushes the stick once and lets it rest past the step guard.
    void Push(float h)
    {
        Frame(h);
        for (int32_t i = 0; i < 15; ++i)
            Frame(0.0f);
    }

    Hints hints;
    Ref<HintTracker> m_SavedHints;
    Ref<Z::GameObject> nodeA;
};

// The wheel itself: its node turned by the stick's steps and a finger's
// drag, and its side turned over by confirm; 800 pixels of screen.
class SignWheelTurnTest : public SignWheelTest
{
protected:
    void SetUp() override
    {
        SignWheelTest::SetUp();
        m_SavedMetrics = Services::m_hScreenMetrics;
        Services::m_hScreenMetrics = rt::New<ScreenMetrics>();
        Services::m_hScreenMetrics->m_iScreenWidth = 800;
        fe->m_hWheelAnchor = rt::New<SceneNode>();
        fe->m_hWheelAnchor->m_hGameObject = Child("WheelAnchor");
        fe->m_hWheelAnchor->m_hTransform = fe->m_hWheelAnchor->m_hGameObject->get_transform();
        fe->m_hWheelOption = rt::New<SceneNode>();
        fe->m_hWheelOption->m_hGameObject = Child("WheelOption");
        fe->m_hMenuSettings = Child("WheelSettings")->AddComponent<MenuSettings>();
        fe->m_hMenuSettings->SideChangeTime = 0.5f;
        fe->PrepareSignWheel();
    }
    void TearDown() override
    {
        Services::m_hScreenMetrics = m_SavedMetrics;
        SignWheelTest::TearDown();
    }
    // The wheel node's turn in degrees, -180 to 180.
    float Turn()
    {
        const float z = fe->m_hWheelAnchor->m_hTransform->get_localEulerAngles().z;
        return z > 180.0f ? z - 360.0f : z;
    }
    void Touch(bool down, float dragX, bool confirm = false)
    {
        fe->m_fRepeatTime += 0.01f;
        FrontEndController::MenuReadings in;
        in.touch = true;
        in.touchDown = down;
        in.touchDragX = dragX;
        in.confirm = confirm;
        fe->StepSignWheel(0.01f, in, false, 0.0f);
    }
    Ref<ScreenMetrics> m_SavedMetrics;
};

// A stick step turns the node toward the sign's 30 degrees, 0.16 of the
// way each frame at 100 a second; 16 frames leave 0.84^16 of it.
TEST_F(SignWheelTurnTest, AStickStepTurnsTheWheelThirtyDegreesEasingIn)
{
    EXPECT_NEAR(Turn(), 0.0f, 1e-3f);
    Push(1.0f);
    ASSERT_EQ(fe->m_WheelSign, 1);
    EXPECT_NEAR(Turn(), 30.0f * (1.0f - std::pow(0.84f, 16.0f)), 0.05f);
    for (int32_t i = 0; i < 100; ++i)
        Frame(0.0f);
    EXPECT_NEAR(Turn(), 30.0f, 0.01f);
    Push(-1.0f);
    Push(-1.0f);
    for (int32_t i = 0; i < 100; ++i)
        Frame(0.0f);
    EXPECT_EQ(fe->m_WheelSign, 11);
    EXPECT_NEAR(Turn(), -30.0f, 0.01f);
}

// Half the screen width dragged left turns the wheel 90 degrees from the
// sign it started on and aims three signs on; a little less than a quarter
// sign's turn the other way aims back at the start; released, the wheel
// settles on its sign.
TEST_F(SignWheelTurnTest, AHalfScreenDragTurnsNinetyDegreesAndAimsThreeSignsOn)
{
    fe->m_WheelSign = fe->m_WheelTargetSign = 2;
    fe->PrepareSignWheel();
    for (int32_t i = 0; i < 60; ++i)
        Touch(true, -400.0f);
    EXPECT_TRUE(fe->m_WheelDragging);
    EXPECT_EQ(fe->m_WheelDragStartSign, 2);
    EXPECT_FLOAT_EQ(fe->m_fWheelDragAngle, 90.0f);
    EXPECT_EQ(fe->m_WheelTargetSign, 5);
    EXPECT_EQ(fe->m_WheelSign, 5);
    EXPECT_NEAR(Turn(), 150.0f, 0.01f);
    // 14 degrees back the other way: the nearest sign is the start.
    Touch(true, 800.0f * 14.0f / 180.0f);
    EXPECT_EQ(fe->m_WheelDirection, -1);
    EXPECT_EQ(fe->m_WheelTargetSign, 2);
    for (int32_t i = 0; i < 5; ++i)
        Touch(false, 0.0f);
    EXPECT_FALSE(fe->m_WheelDragging);
    EXPECT_EQ(fe->m_WheelSign, 2);
    for (int32_t i = 0; i < 200; ++i)
        Touch(false, 0.0f);
    EXPECT_NEAR(Turn(), 60.0f, 0.01f);
}

// Confirm turns the wheel over once the last change's flash (0.5 s) is
// over: not again inside it, and never while the wheel's option is hidden.
TEST_F(SignWheelTurnTest, ConfirmChangesTheSideOnlyAfterTheFlash)
{
    // Frames of 1/64 s, which add up exactly.
    auto confirm = [&]() {
        fe->m_fRepeatTime += 0.015625f;
        FrontEndController::MenuReadings in;
        in.confirm = true;
        fe->StepSignWheel(0.015625f, in, false, 0.0f);
    };
    confirm();
    EXPECT_TRUE(fe->m_WheelSideB);
    EXPECT_FLOAT_EQ(fe->m_fWheelSideTime, 0.0f);
    int32_t changedAt = -1;
    for (int32_t f = 1; f <= 80 && changedAt < 0; ++f)
    {
        confirm();
        if (!fe->m_WheelSideB)
            changedAt = f;
    }
    // The side clock passes 0.5 s on the 33rd frame after the change.
    EXPECT_EQ(changedAt, 33);
    fe->m_hWheelOption->m_hGameObject->SetActive(false);
    for (int32_t f = 0; f < 80; ++f)
        confirm();
    EXPECT_FALSE(fe->m_WheelSideB);
}

// The wheel's look over real sign widgets: twelve signs with their plates
// and names, the first side orange, the second blue, a white flash whose
// fade runs over the 0.5 s change, a sign's alpha falling linearly to 0
// half a turn from the top, and the way in and out's curves.
class SignWheelLookTest : public SignWheelTurnTest
{
protected:
    void SetUp() override
    {
        SignWheelTurnTest::SetUp();
        Ref<MenuSettings> m = fe->m_hMenuSettings;
        m->SideChangeColor = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
        m->SideChangeFade = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        m->ASide->ItemColor = Z::Color(1.0f, 0.5f, 0.25f, 1.0f);
        m->BSide->ItemColor = Z::Color(0.25f, 0.5f, 1.0f, 1.0f);
        m->SideATitleKey = rt::NewString("FIRST");
        m->SideBTitleKey = rt::NewString("SECOND");
        m->ZodiacToTitlescreen->SignAlphaFade = Z::AnimationCurve::Linear(0.0f, 1.0f, 180.0f, 0.0f);
        m->ZodiacToTitlescreen->WheelScaleUniform = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.6f);
        m->ZodiacToTitlescreen->WheelOffsetY = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, -300.0f);
        m->TitlescreenToZodiac->WheelScaleUniform = Z::AnimationCurve::Linear(0.0f, 0.6f, 1.0f, 1.0f);
        m->TitlescreenToZodiac->WheelOffsetY = Z::AnimationCurve::Linear(0.0f, -300.0f, 1.0f, 0.0f);
        fe->m_hWheelAnchor->m_localScale = Z::Vector3(1.0f, 1.0f, 1.0f);
        fe->m_hWheelAnchor->m_localPosition = Z::Vector3(0.0f, 40.0f, 0.0f);
        fe->m_hTextItems->Add(43, Child("Header")->AddComponent<MenuTextLabel>());
        for (int32_t i = 0; i < 12; ++i)
        {
            Ref<MenuPointer> e = rt::New<MenuPointer>();
            e->m_hSprite1 = Quad("Sign");
            e->m_hSprite2 = Quad("Header");
            e->m_hSprite4 = Quad("Plate");
            e->m_hText = Child("Name")->AddComponent<MenuTextLabel>();
            fe->m_hWheelEntries->Add(e);
        }
        // The wheel's screen holds every sign widget.
        Ref<MenuGroup> screen = rt::New<MenuGroup>();
        for (int32_t i = 0; i < 12; ++i)
        {
            MenuPointer* e = fe->m_hWheelEntries->get_Item(i).Get();
            for (const Ref<MenuQuad>& q : {e->m_hSprite1, e->m_hSprite2, e->m_hSprite4})
                screen->m_hQuads->Add(q);
            screen->m_hLabels->Add(e->m_hText);
        }
        if (fe->m_hPanels == nullptr)
            fe->m_hPanels = rt::New<FrontEndController::KeyMap<MenuGroup>>();
        fe->m_hPanels->set_Item(13, screen);
        fe->m_WheelNamesA = rt::NewArray<Ref<System::String>>(24);
        fe->m_WheelNamesB = rt::NewArray<Ref<System::String>>(24);
        for (int32_t j = 0; j < 24; ++j)
        {
            (*fe->m_WheelNamesA)[j] = rt::NewString(("RIDDLE" + std::to_string(j + 1)).c_str());
            (*fe->m_WheelNamesB)[j] = rt::NewString(("SIGN" + std::to_string(j + 1)).c_str());
        }
        fe->PrepareSignWheel();
    }
    // A sign widget on its own node (no renderer: its colour and fades are
    // kept on it).
    Ref<MenuQuad> Quad(const char* name)
    {
        Ref<Z::GameObject> go = Child(name);
        Ref<MenuQuad> q = go->AddComponent<MenuQuad>();
        q->m_hNode = rt::New<SceneNode>();
        q->m_hNode->m_hGameObject = go;
        q->m_hNode->m_hTransform = go->get_transform();
        q->m_hNode->m_localScale = Z::Vector3(1.0f, 1.0f, 1.0f);
        q->m_hNode->m_hTransformState = rt::New<TransformState>();
        q->m_hNode->m_hTransformState->CaptureFrom(go->get_transform());
        return q;
    }
    MenuPointer* Sign(int32_t i) { return fe->m_hWheelEntries->get_Item(i).Get(); }
    static void ExpectColour(Z::Color got, Z::Color want)
    {
        EXPECT_NEAR(got.r, want.r, 1e-4f);
        EXPECT_NEAR(got.g, want.g, 1e-4f);
        EXPECT_NEAR(got.b, want.b, 1e-4f);
    }
    void Rest(int32_t frames)
    {
        for (int32_t f = 0; f < frames; ++f)
            Frame(0.0f);
    }
};

// At rest the top sign shows its own colour at full alpha, the others the
// side's colour with the alpha of their angle; a frame into a step the
// next sign is lit by how near the top the wheel has brought it.
TEST_F(SignWheelLookTest, ASignsColourAndAlphaFollowItsAngleFromTheTop)
{
    Rest(20);
    const Z::Color orange(1.0f, 0.5f, 0.25f, 1.0f);
    ExpectColour(Sign(0)->m_hSprite1->GetColor(), FrontEndController::GetMenuColour(0));
    EXPECT_FLOAT_EQ(Sign(0)->m_hSprite1->GetAlphaB(), 1.0f);
    for (int32_t i : {2, 3, 6, 9})
    {
        SCOPED_TRACE(i);
        ExpectColour(Sign(i)->m_hSprite1->GetColor(), orange);
        const float degrees = 30.0f * float(std::min(i, 12 - i));
        EXPECT_NEAR(Sign(i)->m_hSprite1->GetAlphaB(), 1.0f - degrees / 180.0f, 1e-4f);
        EXPECT_NEAR(Sign(i)->m_hSprite2->GetAlphaB(), 1.0f - degrees / 180.0f, 1e-4f);
    }
    Frame(1.0f);
    const float z = fe->m_hWheelAnchor->m_hTransform->get_localEulerAngles().z;
    ASSERT_GT(z, 1.0f);
    ASSERT_LT(z, 29.0f);
    const float near = 1.0f - (30.0f - z) / 30.0f;
    ExpectColour(Sign(1)->m_hSprite1->GetColor(), Z::Color::Lerp(orange, FrontEndController::GetMenuColour(1), near));
    EXPECT_NEAR(Sign(1)->m_hSprite1->GetAlphaB(), 1.0f - (30.0f - z) / 180.0f, 1e-4f);
}

// The new top sign's plate dips and swells back over 0.4 s, the old one's
// swells and dips; the top sign's name fades in once the wheel rests more
// than 0.12 s, its object shown only while the fade is above 0.01.
TEST_F(SignWheelLookTest, AStepWobblesBothPlatesAndTheNameFadesInAtRest)
{
    Rest(20);
    EXPECT_TRUE(Sign(0)->m_hText->get_gameObject()->get_activeSelf());
    EXPECT_NEAR(Sign(0)->m_hText->GetAlpha(), 0.2f, 1e-4f);
    EXPECT_FALSE(Sign(1)->m_hText->get_gameObject()->get_activeSelf());
    Frame(1.0f);
    for (int32_t f = 0; f < 9; ++f)
        Frame(0.0f);
    // A tenth of a second after the step: a quarter of the wobble.
    EXPECT_NEAR(Sign(1)->m_hSprite4->GetLocalScale().x, 0.7f, 1e-3f);
    EXPECT_NEAR(Sign(0)->m_hSprite4->GetLocalScale().x, 1.3f, 1e-3f);
    EXPECT_NEAR(Sign(5)->m_hSprite4->GetLocalScale().x, 1.0f, 1e-4f);
    EXPECT_FALSE(Sign(0)->m_hText->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(Sign(1)->m_hText->get_gameObject()->get_activeSelf());
    Rest(30);
    EXPECT_NEAR(Sign(1)->m_hSprite4->GetLocalScale().x, 1.0f, 1e-3f);
    EXPECT_TRUE(Sign(1)->m_hText->get_gameObject()->get_activeSelf());
    // 0.39 s since the step, 0.27 s of it past the 0.12 s guard.
    EXPECT_NEAR(Sign(1)->m_hText->GetAlpha(), 0.27f, 0.011f);
}

// A side change reads the new side's unlock bits into every sign (bit i +
// 12 on the second side: the name of the unlocked, the riddle of the
// locked), puts the header on the side's title and starts every sign from
// the flash's white, faded out; halfway through the change the top sign is
// halfway from the white to its second-side colour, at half fade.
TEST_F(SignWheelLookTest, ASideChangeReadsTheNewSidesUnlocksAndFadesInFromTheFlash)
{
    save->SetAchievement(15, true);
    Rest(60);
    fe->m_fRepeatTime += 0.01f;
    FrontEndController::MenuReadings in;
    in.confirm = true;
    fe->StepSignWheel(0.01f, in, false, 0.0f);
    ASSERT_TRUE(fe->m_WheelSideB);
    EXPECT_EQ(rt::ToUtf8(fe->m_hTextItems->get_Item(43)->GetText().Get()), "SECOND");
    EXPECT_TRUE(Sign(3)->Unlocked);
    EXPECT_FLOAT_EQ(Sign(3)->UnlockedFade, 1.0f);
    EXPECT_EQ(rt::ToUtf8(Sign(3)->m_hText->GetText().Get()), "SIGN16");
    EXPECT_FALSE(Sign(4)->Unlocked);
    EXPECT_EQ(rt::ToUtf8(Sign(4)->m_hText->GetText().Get()), "RIDDLE17");
    ExpectColour(Sign(0)->m_hSprite1->GetColor(), Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(Sign(0)->m_hSprite1->m_fAlphaA, 0.0f);
    // A quarter of a second on, fadeT is a half.
    for (int32_t f = 0; f < 25; ++f)
        Frame(0.0f);
    ExpectColour(Sign(0)->m_hSprite1->GetColor(), Z::Color::Lerp(Z::Color(1.0f, 1.0f, 1.0f, 1.0f), FrontEndController::GetMenuColour(12), 0.5f));
    EXPECT_NEAR(Sign(0)->m_hSprite1->m_fAlphaA, 0.5f, 1e-4f);
    // Its unlocked sign's name: the second side's text entry 15.
    EXPECT_FALSE(Sign(3)->m_hText->get_gameObject()->get_activeSelf());
}

// The flow's reveal of a sign (its unlock banner marks the sign unlocked):
// only on the side the wheel shows (bit 15 is sign 3 of the second side),
// the sign unlocked at once with its mark and name faded out to fade in
// again, its solved name, and its plate's wobble begun as the top sign's
// (sign 0) or as another's.
TEST_F(SignWheelLookTest, ARevealedSignUnlocksOnlyOnTheSideShownAndFadesInItsMarkAndName)
{
    for (int32_t i : {0, 3})
        Sign(i)->m_hSprite3 = Quad("Mark");
    Rest(5);
    ASSERT_FALSE(fe->m_WheelSideB);
    fe->MarkUnlocked(15);
    EXPECT_FALSE(Sign(3)->Unlocked);
    EXPECT_EQ(rt::ToUtf8(Sign(3)->m_hText->GetText().Get()), "RIDDLE4");
    fe->MarkUnlocked(3);
    EXPECT_TRUE(Sign(3)->Unlocked);
    EXPECT_TRUE(Sign(3)->m_hSprite3->get_gameObject()->get_activeSelf());
    EXPECT_FLOAT_EQ(Sign(3)->m_hSprite3->GetAlphaB(), 0.0f);
    EXPECT_FLOAT_EQ(Sign(3)->UnlockedFade, 0.0f);
    EXPECT_FLOAT_EQ(Sign(3)->TextFade, 0.0f);
    EXPECT_FLOAT_EQ(Sign(3)->m_hText->GetAlpha(), 0.0f);
    EXPECT_EQ(rt::ToUtf8(Sign(3)->m_hText->GetText().Get()), "SIGN4");
    EXPECT_FLOAT_EQ(Sign(3)->DeselectTime, 0.0f);
    EXPECT_EQ(Sign(3)->SelectTime, std::numeric_limits<float>::max());
    fe->RevealWheelSign(0);
    EXPECT_FLOAT_EQ(Sign(0)->SelectTime, 0.0f);
    EXPECT_EQ(Sign(0)->DeselectTime, std::numeric_limits<float>::max());
    // The mark fades in with the unlocked weight.
    Rest(10);
    EXPECT_GT(Sign(3)->UnlockedFade, 0.0f);
    for (int32_t bad : {-1, 24})
        fe->RevealWheelSign(bad);
    fe->m_WheelSideB = true;
    fe->RevealWheelSign(15);
    EXPECT_EQ(rt::ToUtf8(Sign(3)->m_hText->GetText().Get()), "SIGN16");
}

// Leaving (code 4) an eighth of the way: the wheel is at 0.95 of its size
// and 37.5 units lower, the names at half their alpha.  Coming in (code 3)
// a quarter of the way: the wheel at 0.7 of its size, 225 units low, and
// the signs not yet lit.
TEST_F(SignWheelLookTest, TheWaysInAndOutScaleAndMoveTheWheelAndFadeItsNames)
{
    Rest(60);
    const float before = Sign(0)->m_hText->GetAlpha();
    ASSERT_GT(before, 0.3f);
    fe->m_TransitionKind = 4;
    fe->m_fTransitionDuration = 1.0f;
    fe->m_fTransitionTime = 0.125f;
    fe->StepSignWheel(0.01f, FrontEndController::MenuReadings(), false, 0.0f);
    const Z::Vector3 scale = fe->m_hWheelAnchor->m_hTransform->get_localScale(), at = fe->m_hWheelAnchor->m_hTransform->get_localPosition();
    EXPECT_NEAR(scale.x, 0.95f, 1e-4f);
    EXPECT_NEAR(at.y, 40.0f - 37.5f, 1e-3f);
    EXPECT_NEAR(Sign(0)->m_hText->GetAlpha(), (before + 0.01f) * 0.5f, 1e-3f);

    fe->m_Submenu = 13;
    fe->m_TransitionKind = 3;
    fe->m_fTransitionTime = 0.25f;
    fe->TitleScreenToSubmenu->Duration = 1.0f;
    fe->StepSubmenuSlideIn(0.01f);
    EXPECT_NEAR(fe->m_hWheelAnchor->m_hTransform->get_localScale().x, 0.7f, 1e-4f);
    EXPECT_NEAR(fe->m_hWheelAnchor->m_hTransform->get_localPosition().y, 40.0f - 225.0f, 1e-3f);
    ExpectColour(Sign(0)->m_hSprite1->GetColor(), Z::Color(1.0f, 0.5f, 0.25f, 1.0f));
}

// With touch controls, a tap on the second button turns the wheel over
// and one on the first leaves; none counts within 0.1 s of a step.
TEST_F(SignWheelLookTest, TheTouchButtonsTurnTheWheelOverAndLeave)
{
    fe->m_hWheelButtonA = Quad("ButtonBack");
    fe->m_hWheelButtonB = Quad("ButtonSide");
    fe->m_hWheelButtonA->SetBasePosition(-700.0f, -400.0f);
    fe->m_hWheelButtonB->SetBasePosition(700.0f, -400.0f);
    fe->m_hWheelButtonA->ResetTransform();
    fe->m_hWheelButtonB->ResetTransform();
    auto tap = [&](float x) {
        fe->m_fRepeatTime += 0.01f;
        FrontEndController::MenuReadings in;
        in.touch = true;
        in.releasedIn = [x](const Z::Rect& r) { return std::fabs(r.m_XMin + r.m_Width / 2.0f - x) < 1.0f; };
        fe->StepSignWheel(0.01f, in, false, 0.0f);
    };
    Rest(60);
    tap(700.0f);
    EXPECT_TRUE(fe->m_WheelSideB);
    EXPECT_EQ(fe->GetState(), 10);
    tap(-700.0f);
    EXPECT_EQ(fe->GetState(), 1);
}

TEST_F(SignWheelTest, RightAtElevenGoesToZeroAndLeftAtZeroToEleven)
{
    fe->m_WheelSign = fe->m_WheelTargetSign = 11;
    Push(1.0f);
    EXPECT_EQ(fe->m_WheelSign, 0);
    EXPECT_EQ(fe->m_WheelDirection, 1);
    Push(-1.0f);
    EXPECT_EQ(fe->m_WheelSign, 11);
    Push(-1.0f);
    EXPECT_EQ(fe->m_WheelSign, 10);
    // A push short of the end of the stick's travel moves nothing.
    Push(0.85f);
    EXPECT_EQ(fe->m_WheelSign, 10);
}

// Held right: a step at once, then whenever the time since the last step
// passes 0.8 s less the hold time, never closer than 0.1 s.
TEST_F(SignWheelTest, AHeldStickStepsAfterAboutPointFourThenPointTwoThenEveryTenth)
{
    std::vector<float> steps;
    int32_t sign = fe->m_WheelSign;
    for (int32_t k = 0; k < 100; ++k)
    {
        const float t = 0.01f * static_cast<float>(k);
        Frame(1.0f, 0.01f, false, t);
        if (fe->m_WheelSign != sign)
        {
            steps.push_back(t);
            sign = fe->m_WheelSign;
        }
    }
    // At 100 frames a second the tenth-second guard is passed on the 11th
    // frame after a step.
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_NEAR(steps[0], 0.0f, 1e-6f);
    EXPECT_NEAR(steps[1] - steps[0], 0.4f, 0.015f);
    EXPECT_NEAR(steps[2] - steps[1], 0.2f, 0.015f);
    for (size_t i = 3; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i] - steps[i - 1], 0.11f, 0.005f) << i;
    EXPECT_EQ(fe->m_WheelSign, 6);
}

// Cancel within 0.1 s of a step stays; later it leaves for the title with
// the wheel aimed where it stands.
TEST_F(SignWheelTest, CancelWithinATenthOfAStepStaysAndLaterLeaves)
{
    Frame(1.0f);
    ASSERT_EQ(fe->m_WheelSign, 1);
    for (int32_t i = 0; i < 8; ++i)
        Frame(0.0f, 0.01f, true);
    EXPECT_EQ(fe->GetState(), 10);
    for (int32_t i = 0; i < 3; ++i)
        Frame(0.0f, 0.01f, false);
    Frame(0.0f, 0.01f, true);
    EXPECT_EQ(fe->GetState(), 1);
    EXPECT_EQ(fe->m_PreviousState, 10);
    EXPECT_EQ(fe->m_WheelTargetSign, 1);
}

// The plain panel (no sign wheel yet in the save) reads the stick but turns
// nothing; the second side turns only while its signs' node shows.
TEST_F(SignWheelTest, NothingTurnsOnThePlainPanelNorOnTheSecondSideWhileItsSignsAreHidden)
{
    fe->m_WheelSideB = true;
    nodeA->SetActive(false);
    Push(-1.0f);
    EXPECT_EQ(fe->m_WheelSign, 0);
    EXPECT_EQ(fe->m_WheelTargetSign, 11);
    nodeA->SetActive(true);
    Frame(0.0f);
    EXPECT_EQ(fe->m_WheelSign, 11);

    fe->m_WheelSideB = false;
    save->SetValue(17, 0);
    Go({1, 10});
    ASSERT_TRUE(fe->IsScreenShown(18));
    Push(1.0f);
    EXPECT_EQ(fe->m_WheelSign, 11);
}

// Every step counts towards the scroll hint: 120 left in a row offer it.
TEST_F(SignWheelTest, OneHundredAndTwentyLeftStepsOfferTheScrollHint)
{
    for (int32_t i = 0; i < 119; ++i)
        Push(-1.0f);
    EXPECT_TRUE(hints.queued.empty());
    EXPECT_EQ(fe->m_WheelSign, 1);
    Push(-1.0f);
    EXPECT_EQ(hints.queued, std::vector<int32_t>{18});
}

// A state outside 0..10 is recorded, shows nothing and runs no step.
TEST_F(FrontEndStateTest, AStateOutsideTheRangeIsRecordedWithoutEntryOrStep)
{
    for (int32_t state : {-1, 11, 42})
    {
        fe->SetState(0);
        fe->SetState(state);
        EXPECT_EQ(fe->GetState(), state);
        EXPECT_EQ(fe->m_PreviousState, 0);
        EXPECT_TRUE(Shown().empty());
        fe->Update(0.25f);
        EXPECT_EQ(fe->GetState(), state);
        EXPECT_EQ(fe->m_fStateTime, 0.25f);
        EXPECT_TRUE(Shown().empty());
    }
}

// Back from a level (state 3) the front end waits for the unloading, then
// returns to the carousel; a finished level that opens the next page
// prepares its reveal, and queued sequences are armed.
TEST_F(FrontEndStateTest, BackFromALevelTheCarouselRevealsTheNextPageOrArmsTheQueue)
{
    fe->SetState(3);
    fe->m_UnlockNext = true;
    fe->Update(0.1f);
    EXPECT_EQ(fe->GetState(), 1);
    EXPECT_EQ(fe->m_PreviousState, 3);
    EXPECT_TRUE(fe->m_ShowUnlock);
    EXPECT_TRUE(fe->m_ShowChapterUnlock);
    EXPECT_EQ(fe->m_TargetPage, 2);
    EXPECT_FALSE(fe->m_UnlockNext);
    EXPECT_TRUE(fe->IsScreenShown(14));

    fe->m_ShowUnlock = false;
    fe->m_TargetPage = fe->m_CurrentPage;
    fe->m_UnlockQueue->Add(1);
    Go({3, 1});
    EXPECT_TRUE(fe->m_UnlockQueuePending);
    EXPECT_EQ(fe->m_fUnlockQueueTimer, -1.0f);
    EXPECT_EQ(fe->m_fUnlockQueueLimit, std::numeric_limits<float>::max());
    EXPECT_TRUE(fe->IsScreenShown(19));
    EXPECT_EQ(fe->m_TransitionKind, 8);
    // The return holds at its start until the session has been idle for
    // five frames and then while the unlock dialog plays (armed at -1,
    // show, idle and hide of 1, 3 and 1 s); it runs its half second after.
    for (int32_t frame = 1; frame <= 8; ++frame)
        fe->Update(0.125f);
    EXPECT_EQ(fe->m_TransitionKind, 8);
    EXPECT_FLOAT_EQ(fe->m_fTransitionTime, 0.0f);
    int32_t endedAt = -1, emptiedAt = -1;
    for (int32_t frame = 9; frame <= 200 && endedAt < 0; ++frame)
    {
        fe->Update(0.125f);
        if (emptiedAt < 0 && fe->m_UnlockQueue->get_Count() == 0)
            emptiedAt = frame;
        if (!fe->IsTransitionRunning())
            endedAt = frame;
    }
    // The dialog's clock runs from frame 5 and passes 5 s on frame 53; the
    // page's half second follows.
    EXPECT_EQ(emptiedAt, 53);
    EXPECT_GE(endedAt, emptiedAt + 4);
    EXPECT_LE(endedAt, emptiedAt + 6);
}

// A level start (transition 7) from a second-set page starts a campaign
// on page 1's level; the campaign's end on the way back restores the page
// it started from and the first song's level.
TEST_F(FrontEndStateTest, ALevelStartBeginsACampaignAndItsReturnEndsIt)
{
    AddSecondSet();
    save->SetValue(13, 777);
    fe->m_CurrentPage = fe->m_TargetPage = 24;
    StartFromPage();
    EXPECT_TRUE(fe->m_CampaignMode);
    EXPECT_EQ(fe->m_ReturnPage, 24);
    EXPECT_EQ(save->GetValue(12), 101);
    EXPECT_EQ(save->GetValue(13), 0);
    EXPECT_FALSE(fe->IsTransitionRunning());
    EXPECT_TRUE(Shown().empty());

    save->SetValue(13, 4321);
    fe->m_CurrentPage = fe->m_TargetPage = 9;
    Go({4, 1});
    EXPECT_FALSE(fe->m_CampaignMode);
    EXPECT_EQ(fe->m_CurrentPage, 24);
    EXPECT_EQ(fe->m_TargetPage, 24);
    EXPECT_EQ(save->GetValue(12), 101);
    EXPECT_EQ(save->GetValue(13), 0);
    EXPECT_EQ(fe->m_TransitionKind, 8);

    // A campaign without a page to return to ends with transition 9.
    fe->m_CampaignMode = true;
    fe->m_ReturnPage = -1;
    Go({3, 1});
    EXPECT_FALSE(fe->m_CampaignMode);
    EXPECT_EQ(fe->m_TransitionKind, 9);
}

// Which level starts are runs through the carousel: the second set's
// pages are remembered and the run starts on page 1 (the special last
// page plays its own level); a first-set page outside a run has no page
// to return to, and inside a run keeps the run's page.
TEST_F(FrontEndStateTest, TheSecondSetsPagesStartRunsThroughTheCarouselFromPageOne)
{
    AddSecondSet();
    struct Case
    {
        int32_t page;
        bool campaign;
        int32_t returnBefore, returnAfter, pageAfter;
    };
    const Case cases[] = {
        {5, false, 7, -1, 5}, {23, false, -1, -1, 23}, {24, false, -1, 24, 1},
        {25, false, -1, 25, 1}, {26, false, -1, 26, 26}, {6, true, 24, 24, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("page " + std::to_string(c.page));
        fe->m_CampaignMode = c.campaign;
        fe->m_ReturnPage = c.returnBefore;
        fe->m_CurrentPage = fe->m_TargetPage = c.page;
        fe->RunTransition(7);
        EXPECT_EQ(fe->m_ReturnPage, c.returnAfter);
        EXPECT_EQ(fe->m_CurrentPage, c.pageAfter);
        EXPECT_EQ(fe->m_TargetPage, c.pageAfter);
        fe->RunTransition(0);
    }
}

// The whole run from page 24: each level's return moves the carousel on
// to the next song and the flow's leave asks for the results only on the
// last one (page 23); the results rank the run's total against page 24's
// song, raise its best score, and their end brings the carousel back to
// page 24 with the run's counters cleared.
TEST_F(FrontEndStateTest, ARunFromTheSecondSetPlaysEverySongAndEndsInItsResults)
{
    AddSecondSet();
    save->SetValue(16, 25);
    fe->ResultsTunables.Show = fe->ResultsTunables.Idle = fe->ResultsTunables.Hide = 0.5f;
    fe->m_CurrentPage = fe->m_TargetPage = 24;
    std::vector<int32_t> played;
    for (int32_t level = 0; level < 30 && fe->GetState() != 4; ++level)
    {
        StartFromPage();
        ASSERT_TRUE(fe->m_CampaignMode);
        played.push_back(fe->m_CurrentPage);
        fe->RecordLevelResult(100, 1);
        EXPECT_EQ(fe->IsSpecialSelection(), fe->m_CurrentPage == 23);
        EXPECT_FALSE(fe->IsSpecialReturn());
        fe->SetState(fe->IsSpecialSelection() ? 4 : 3);
        if (fe->GetState() == 3)
        {
            fe->Update(0.1f);
            ASSERT_EQ(fe->GetState(), 1);
        }
    }
    std::vector<int32_t> pages;
    for (int32_t p = 1; p <= 23; ++p)
        pages.push_back(p);
    EXPECT_EQ(played, pages);
    ASSERT_EQ(fe->GetState(), 4);
    // 23 levels of 100: between thresholds 1 (2000) and 0 (3000).
    EXPECT_EQ(fe->m_ResultsRank, 1);
    EXPECT_EQ(save->GetBestScore(23), 2300);
    int32_t frames = 0;
    while (fe->GetState() == 4 && frames < 100)
    {
        fe->Update(0.125f);
        ++frames;
    }
    // Show, idle and hide of half a second each: done past 1.5 s.
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(fe->GetState(), 1);
    EXPECT_FALSE(fe->m_CampaignMode);
    EXPECT_EQ(fe->m_CurrentPage, 24);
    EXPECT_EQ(save->GetValue(13), 0);
    EXPECT_EQ(save->GetValue(12), 101);
    EXPECT_EQ(fe->m_TransitionKind, 8);
}

// The runs of the pages after the second set's first are the flow's: it
// stages their results itself.
TEST_F(FrontEndStateTest, TheRunsOfPagesTwentyFiveAndTwentySixAreTheFlowsToShow)
{
    AddSecondSet();
    for (int32_t page : {24, 25, 26})
    {
        SCOPED_TRACE(page);
        fe->m_CampaignMode = false;
        fe->m_CurrentPage = fe->m_TargetPage = page;
        StartFromPage();
        EXPECT_TRUE(fe->m_CampaignMode);
        EXPECT_EQ(fe->IsSpecialReturn(), page > 24);
        EXPECT_EQ(fe->IsStoryLevelSelected(), page > 24);
        fe->SetState(1);
    }
}

// The results of a run from page 25 or above open the post-game once:
// unlock 4 queued and value 19 set; a run from page 24 does not.
TEST_F(FrontEndStateTest, TheResultsOfARunFromPageTwentyFiveOpenThePostGameOnce)
{
    AddSecondSet();
    struct Case
    {
        int32_t page;
        bool opens;
    };
    for (const Case& c : {Case{24, false}, Case{25, true}, Case{26, true}})
    {
        SCOPED_TRACE(c.page);
        save->SetValue(19, 0);
        fe->m_UnlockQueue->Clear();
        fe->m_CampaignMode = true;
        fe->m_ReturnPage = c.page;
        Go({0, 4});
        EXPECT_EQ(save->GetValue(19), c.opens ? 1 : 0);
        EXPECT_EQ(fe->m_UnlockQueue->get_Count(), c.opens ? 1 : 0);
        if (c.opens)
        {
            EXPECT_EQ(fe->m_UnlockQueue->get_Item(0), 4);
            // Once open it stays: the next results queue nothing more.
            Go({0, 4});
            EXPECT_EQ(fe->m_UnlockQueue->get_Count(), 1);
        }
    }
}
}  // namespace
