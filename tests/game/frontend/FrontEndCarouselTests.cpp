// The menus' beat clock and the carousel's page move on a controller with
// the title page and 23 song pages, stepped frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuBeatClock.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/input/HintTracker.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformProfile.h"
#include "game/services/SaveData.h"
#include "game/services/TunableRecords.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/support/ManagedCollect.h"
#include "tests/support/TempDir.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

// The expected values follow from the tempo: a bar lasts 240 / tempo seconds, two bars 480 / tempo
// and a beat pair 120 / tempo. The phases are the fraction of the bar or of the two bars passed on
// the clock, while the pair number counts whole beat pairs of the music.
TEST(MenuBeatClockTest, PhasesBarsAndBeatPairsFollowTheTempoAndTheClockItIsGiven)
{
    struct Case
    {
        const char* what;
        // The third row tells music and clock apart: with the music at 0 and the clock at 3 the
        // phases move on to 0.5 and 0.75, yet the pair stays 0. So the pair comes from the music
        // time and the phases from the clock.
        float tempo, music, clock;
        float bar, twoBars, phase4, phase8;
        int32_t pair;
    };
    // At 168 a bar is 240 / 168, about 1.4286 s. A clock of 10.5 is 7.35 bars, so phase4 is 0.35;
    // it is 3.675 double bars, so phase8 is 0.675; and 10.5 / 0.7143 is 14.7 beat pairs, so the
    // pair is 14.
    const std::vector<Case> cases = {
        {"a playing song at 120", 120.0f, 5.0f, 5.0f, 2.0f, 4.0f, 0.5f, 0.25f, 5},
        {"the same song on its second bar's start", 120.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0.5f, 2},
        {"music that does not play keeps its tempo on the state clock", 120.0f, 0.0f, 3.0f, 2.0f, 4.0f, 0.5f, 0.75f, 0},
        {"the title music at 168", 168.0f, 10.5f, 10.5f, 60.0f / 42.0f, 120.0f / 42.0f, 0.35f, 0.675f, 14},
        {"no tempo falls back to 100", 0.0f, 0.0f, 3.0f, 2.4f, 4.8f, 0.25f, 0.625f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const MenuBeat b = MenuBeatClock::Compute(c.tempo, c.music, c.clock);
        EXPECT_NEAR(b.bar, c.bar, 1e-5f);
        EXPECT_NEAR(b.twoBars, c.twoBars, 1e-5f);
        EXPECT_NEAR(b.phase4, c.phase4, 1e-4f);
        EXPECT_NEAR(b.phase8, c.phase8, 1e-4f);
        EXPECT_EQ(b.beatPair, c.pair);
    }
    // While the music waits the menus beat at 100 on the state clock.
    const MenuBeat waiting = MenuBeatClock::Fallback(3.0f);
    // Fallback(3) has to agree with the table's row without a tempo: 3 / 2.4 is 1.25 bars, hence
    // phase 0.25, and no beat pair has passed.
    EXPECT_NEAR(waiting.bar, 2.4f, 1e-5f);
    EXPECT_NEAR(waiting.phase4, 0.25f, 1e-5f);
    EXPECT_EQ(waiting.beatPair, 0);
}

// Four seconds are stepped at 60 frames a second, with music and clock running together, and the
// time of each change of pair is noted. A pair at 120 lasts 120 / 120 = 1 s, so four changes are
// due.
TEST(MenuBeatClockTest, AtOneTwentyTheBeatPairChangesOnceASecondAndFrozenPhasesStandStill)
{
    std::vector<float> changes;
    // Starting from the pair at time 0 keeps the first frame from counting as a change.
    int32_t last = MenuBeatClock::Compute(120.0f, 0.0f, 0.0f).beatPair;
    for (int32_t frame = 1; frame <= 60 * 4; ++frame)
    {
        const float t = static_cast<float>(frame) / 60.0f;
        const int32_t pair = MenuBeatClock::Compute(120.0f, t, t).beatPair;
        if (pair != last)
            changes.push_back(t);
        last = pair;
    }
    ASSERT_EQ(changes.size(), 4u);
    // A change is seen on the first frame at or after the full second, so it may come one frame
    // late; the extra 1e-4 covers rounding of frame / 60.
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_NEAR(changes[i], static_cast<float>(i + 1), 1.0f / 60.0f + 1e-4f);
    // The idle fade takes both phases at its start time whatever the clock.
    MenuBeat a = MenuBeatClock::Compute(168.0f, 78.3f, 78.3f), b = MenuBeatClock::Compute(168.0f, 78.9f, 78.9f);
    // 0.6 s lie between the two clocks, less than a bar of 1.43 s, so the phases differ here.
    // Without this check the equality after PhasesAt would prove nothing.
    EXPECT_NE(a.phase4, b.phase4);
    MenuBeatClock::PhasesAt(a, 78.0f);
    MenuBeatClock::PhasesAt(b, 78.0f);
    EXPECT_EQ(a.phase4, b.phase4);
    EXPECT_EQ(a.phase8, b.phase8);
    // PhasesAt must give the same phase4 as Pulse at the frozen time over one bar, 240 / 168 s.
    EXPECT_NEAR(a.phase4, MenuBeatClock::Pulse(78.0f, 240.0f / 168.0f), 1e-6f);
}

// Fixture that builds a controller by hand and drives its methods directly, with no engine loop.
// Tests write the controller's public fields to set up a state and then call one step method at a
// time, so each test must set the fields its method reads. The list index of a page is its page
// number, because the title page goes in first.
class CarouselMoveTest : public testing::Test
{
protected:
    // The title page and song pages 1 to 25 (level number 100 + page),
    // each on its own object at x 10; the two locked overlays as screens.
    static constexpr int32_t kLastPage = 25;
    // The sandbox root and the global save service are switched to the test's own before the
    // controller is created, so nothing it does can reach the save of the surrounding process.
    // TearDown puts both back.
    void SetUp() override
    {
        const char* old = std::getenv("ZERUZ_SANDBOX_ROOT");
        // The value is copied because the pointer from getenv may become invalid once setenv
        // changes the same variable. An empty string stands for a variable that was not set, and
        // TearDown then unsets it.
        m_OldRoot = old != nullptr ? old : "";
        setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        m_SavedData = Services::m_hSaveData;
        Services::m_hSaveData = save = rt::New<SaveData>(true);
        m_Root = rt::New<Z::GameObject>(rt::NewString("FrontEnd"));
        fe = m_Root->AddComponent<FrontEndController>();
        for (int32_t p = 0; p <= kLastPage; ++p)
        {
            Ref<MenuPage> page = rt::New<MenuPage>();
            Ref<Z::GameObject> go = Child("Page");
            page->m_hNode = rt::New<SceneNode>();
            // The node gets its object and transform directly, and the rest position is stored
            // both in the node and in the transform. Resting at x 10 instead of 0 shows whether a
            // slide is added to the rest position or replaces it.
            page->m_hNode->m_hGameObject = go;
            page->m_hNode->m_hTransform = go->get_transform();
            page->m_hNode->m_localPosition = Z::Vector3(10.0f, 0.0f, 0.0f);
            go->get_transform()->set_localPosition(page->m_hNode->m_localPosition);
            // The title page stays without settings. The level number 100 + page lets a test read
            // from save value 15 which page was remembered: 103 means page 3.
            if (p > 0)
            {
                page->m_hSettings = Child("Song")->AddComponent<MenuSongSettings>();
                page->m_hSettings->m_levelNumber = 100 + p;
            }
            fe->m_hPages->Add(page);
        }
        // The overlays start inactive so that a test can see one being shown. Even locked pages
        // use screen 15, odd ones screen 16.
        for (int32_t key : {15, 16})
        {
            Ref<Z::GameObject> screen = Child("Overlay");
            screen->SetActive(false);
            fe->m_hScreens->Add(key, screen);
        }
        // Save value 16 sets how far the pages are unlocked: a value of 3 leaves pages 1 to 4
        // open. With 25 no page of this list is locked; tests that need locked pages lower it.
        save->SetValue(16, kLastPage);
    }
    // The root is destroyed first, taking each object made by Child with it, while the test's save
    // service is still installed. Managed memory is collected last, after the service no longer
    // refers to the test's save.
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
    // Parenting below the root is what gets the object destroyed in TearDown; a test that makes an
    // object without this helper must destroy it itself. Passing false keeps the local position,
    // so the parent's place does not shift it.
    Ref<Z::GameObject> Child(const char* name)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
        go->get_transform()->SetParent(m_Root->get_transform(), false);
        return go;
    }
    Ref<Z::GameObject> PageObject(int32_t p) { return fe->m_hPages->get_Item(p)->m_hNode->m_hGameObject; }
    float PageX(int32_t p) { return PageObject(p)->get_transform()->get_localPosition().x; }
    // Puts the controller into a running move by its fields alone. Unlike BeginPageMove it places
    // no page and shows no overlay, which is enough for tests that look at time, progress or
    // volume. The hold time matters through the blend factor set last.
    void Begin(int32_t from, int32_t to, float holdTime)
    {
        fe->m_CurrentPage = from;
        fe->m_TargetPage = to;
        fe->m_fMoveProgress = 0.0f;
        fe->m_IsMoving = true;
        fe->m_fMoveSpeedBlend = fe->FastMoveFactor(holdTime);
    }
    // Frames of dt until the move passes its end; the progress before the
    // last frame comes back in `before`.
    float RunMove(float dt, float axis, float* before = nullptr)
    {
        float t = 0.0f;
        // The limit turns a move that does not end into a result of -1, which fails the callers'
        // time checks instead of hanging the run.
        for (int32_t i = 0; i < 10000; ++i)
        {
            // The progress is read before the step, so `before` tells how far the move had come
            // when AdvancePageMove decided to end it. The move is not completed here; a caller
            // that wants the new page calls CompletePageMove afterwards.
            const float p = fe->m_fMoveProgress;
            t += dt;
            if (fe->AdvancePageMove(dt, axis))
            {
                if (before != nullptr)
                    *before = p;
                return t;
            }
        }
        return -1.0f;
    }
    zeruz_test::TempDir m_Dir;
    std::string m_OldRoot;
    // The save service that was installed before the test, put back by TearDown; `save` is the one
    // the test works on.
    Ref<SaveData> m_SavedData;
    Ref<SaveData> save;
    Ref<Z::GameObject> m_Root;
    Ref<FrontEndController> fe;
};

TEST_F(CarouselMoveTest, AMoveLastsPointFourAndHoldingShortensItTowardsPointTwo)
{
    struct Case
    {
        float hold, factor, seconds;
    };
    const std::vector<Case> cases = {
        {0.0f, 0.0f, 0.4f}, {0.2f, 0.0f, 0.4f}, {0.7f, 0.5f, 0.3f}, {1.2f, 1.0f, 0.2f}, {3.0f, 1.0f, 0.2f},
    };
    const float dt = 1.0f / 1000.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("held " + std::to_string(c.hold));
        EXPECT_NEAR(fe->FastMoveFactor(c.hold), c.factor, 1e-5f);
        Begin(1, 2, c.hold);
        EXPECT_NEAR(fe->GetMoveDuration(), c.seconds, 1e-5f);
        // An axis of 0 lets the move run to its full end. The time is summed in whole frames of 1
        // ms, so it can lie a frame or so beside the exact duration.
        EXPECT_NEAR(RunMove(dt, 0.0f), c.seconds, 2.0f * dt);
    }
}

// A move is cut short when the stick is pushed far enough the way the carousel is going and there
// is a song page to go on to. The rows at either end push the stick towards the closed end while
// the move runs the other way, so they take the full 0.4 s, as do a half push and a move off the
// title page.
TEST_F(CarouselMoveTest, HoldingThroughPagesEndsEachMoveOncePastSixTenths)
{
    struct Case
    {
        const char* what;
        int32_t from, to;
        float axis;
        bool chained;
    };
    const std::vector<Case> cases = {
        {"held right mid-carousel", 3, 4, 1.0f, true},
        {"held left mid-carousel", 3, 2, -1.0f, true},
        {"held right on the last page", kLastPage, kLastPage - 1, 1.0f, false},
        {"held left on the first song page", 1, 2, -1.0f, false},
        {"released", 3, 4, 0.5f, false},
        {"the title page is no song page", 0, 1, 1.0f, false},
    };
    const float dt = 1.0f / 240.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No hold time, so the full duration is 0.4 s and the early end cannot be mistaken for the
        // shortening by holding.
        Begin(c.from, c.to, 0.0f);
        float before = 0.0f;
        const float t = RunMove(dt, c.axis, &before);
        if (c.chained)
        {
            // The move ends on the step after progress has passed 0.6. One frame adds (1/240) /
            // 0.4, about 0.0104, so the progress before the last step lies between 0.6 and about
            // 0.621, and the whole move takes less than 0.24 s plus three frames, 0.2525 s.
            EXPECT_GT(before, 0.6f);
            EXPECT_LT(before, 0.6f + 2.0f * dt / 0.4f);
            EXPECT_LT(t, 0.4f * 0.6f + 3.0f * dt);
        }
        else
        {
            EXPECT_NEAR(t, 0.4f, 2.0f * dt);
        }
    }
}

// SpringBackDrag is called until it reports that the page has settled. Giving up the drag must
// leave the page as if no move had begun: progress 0, both flags cleared and the target set back
// to the current page.
TEST_F(CarouselMoveTest, AReleasedDragSpringsBackUnderThreeTenthsAndKeepsThePage)
{
    Begin(5, 6, 0.0f);
    fe->m_IsDragging = true;
    // 0.02 is 32 times 1/1600, which gives the ln(32) in the expected time below.
    fe->m_fMoveProgress = 0.02f;
    const float dt = 1.0f / 600.0f;
    float t = 0.0f;
    bool done = false;
    // The time limit keeps a spring that does not settle from looping for ever; the assertion
    // after the loop then reports it.
    while (!done && t < 1.0f)
    {
        t += dt;
        done = fe->SpringBackDrag(dt);
    }
    ASSERT_TRUE(done);
    // Exponential at 16 per second down to 1/1600, then 0.01 per second:
    // ln(32)/16 + 0.0625 s.
    EXPECT_NEAR(t, 0.2791f, 0.005f);
    EXPECT_LT(t, 0.3f);
    // Compared exactly: an exponential alone would only come near 0, while the constant rate at
    // the end reaches it.
    EXPECT_EQ(fe->m_fMoveProgress, 0.0f);
    EXPECT_FALSE(fe->m_IsMoving);
    EXPECT_FALSE(fe->m_IsDragging);
    EXPECT_EQ(fe->m_CurrentPage, 5);
    EXPECT_EQ(fe->m_TargetPage, 5);
}

// The current page moves by 3840 times s against the direction of the move, and the target stays
// 3840 ahead of it. From 1 to 2 at s 0.25 that is -960 and -960 + 3840 = 2880. Towards a lower
// page the signs turn round, also that of the divider's 400.
TEST_F(CarouselMoveTest, PagesSlideThirtyEightFortyWithTheDividerOnTheMovesSide)
{
    struct Case
    {
        int32_t from, to;
        float s, curX, tgtX, divider;
    };
    const std::vector<Case> cases = {
        {1, 2, 0.0f, 0.0f, 3840.0f, 400.0f},
        {1, 2, 0.25f, -960.0f, 2880.0f, 400.0f},
        {1, 2, 1.0f, -3840.0f, 0.0f, 400.0f},
        {4, 3, 0.0f, 0.0f, -3840.0f, -400.0f},
        {4, 3, 0.5f, 1920.0f, -1920.0f, -400.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " at " + std::to_string(c.s));
        fe->m_CurrentPage = c.from;
        fe->m_TargetPage = c.to;
        // Starting both at 1 shows an output that was not written, since some rows expect 0.
        float cur = 1.0f, tgt = 1.0f;
        fe->PageMovePositions(c.s, &cur, &tgt);
        EXPECT_FLOAT_EQ(cur, c.curX);
        EXPECT_FLOAT_EQ(tgt, c.tgtX);
        EXPECT_FLOAT_EQ(fe->DividerWidthForMove(), c.divider);
    }
}

// The first move has no hold time and leaves the volume alone. The second is held for 0.7 s, and a
// step of 0.1 s takes 0.1 off the volume.
TEST_F(CarouselMoveTest, OnlyAHeldMoveDucksThePageMusic)
{
    Begin(2, 3, 0.0f);
    fe->m_fMusicVolume = 1.0f;
    fe->AdvancePageMove(0.1f, 0.0f);
    EXPECT_FLOAT_EQ(fe->m_fMusicVolume, 1.0f);
    Begin(2, 3, 0.7f);
    fe->AdvancePageMove(0.1f, 1.0f);
    EXPECT_NEAR(fe->m_fMusicVolume, 0.9f, 1e-6f);
    // These steps run on past the end of the move, because nothing here completes it. Two more
    // seconds would take the volume to -1.1, so the exact 0 shows that it is held at the bottom.
    for (int32_t i = 0; i < 20; ++i)
        fe->AdvancePageMove(0.1f, 1.0f);
    EXPECT_FLOAT_EQ(fe->m_fMusicVolume, 0.0f) << "never below the lowest volume";
}
// The locked layer's start time is the page music's time wrapped to the layer's length: 7.5 in a
// layer of 2 s is 1.5. A length of 0 has to be caught before the wrap.
TEST_F(CarouselMoveTest, TheLockedLayerJoinsThePageMusicAndFadesAcrossAMove)
{
    EXPECT_FLOAT_EQ(FrontEndController::LockedLayerTime(7.5f, 2.0f), 1.5f);
    EXPECT_FLOAT_EQ(FrontEndController::LockedLayerTime(1.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(FrontEndController::LockedLayerTime(3.0f, 0.0f), 0.0f) << "a layer without length starts at 0";
    struct Case
    {
        float p;
        bool targetLocked, plays;
        float volume;
    };
    // In the first half the volume falls as 1 - 2p, and at p 0.5 the layer still plays at volume
    // 0. In the second half it rises as 2p - 1 when the target is locked, so p 0.75 gives 0.5; for
    // an open target the layer stops.
    const std::vector<Case> cases = {
        {0.0f, false, true, 1.0f},  {0.25f, false, true, 0.5f}, {0.5f, false, true, 0.0f},
        {0.6f, false, false, 0.0f}, {0.75f, true, true, 0.5f},  {1.0f, true, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("p " + std::to_string(c.p) + (c.targetLocked ? " onto a locked page" : " onto an open page"));
        // The -1 makes sure that the volume is written even when the function reports that the
        // layer does not play.
        float v = -1.0f;
        EXPECT_EQ(FrontEndController::LockedLayerMoveVolume(c.p, c.targetLocked, &v), c.plays);
        EXPECT_NEAR(v, c.volume, 1e-6f);
    }
}

// Which button cuts a transition depends on its kind: cancel for 1 and 3, confirm for 2 and 4,
// none for 6. Kind 1 also refuses on a first start, and the rows with touch controls show kinds 1
// and 2 refusing. Skipping moves the time to the duration and leaves the kind in place.
TEST_F(CarouselMoveTest, ATransitionIsCutShortOnlyAfterAFifthAndOnlyByItsButton)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        float at;
        bool touch, cancel, confirm, firstStart;
        bool skipped;
    };
    const std::vector<Case> cases = {
        {"title start, cancel at 15 %", 1, 0.15f, false, true, false, false, false},
        {"title start, cancel at 25 %", 1, 0.25f, false, true, false, false, true},
        {"title start, confirm at 25 %", 1, 0.25f, false, false, true, false, false},
        {"title start on a first start", 1, 0.5f, false, true, false, true, false},
        {"title start with touch controls", 1, 0.5f, true, true, false, false, false},
        {"submenu, cancel at 25 %", 3, 0.25f, false, true, false, false, true},
        {"back to the title, confirm at 25 %", 2, 0.25f, false, false, true, false, true},
        {"back to the title, confirm with touch", 2, 0.25f, true, false, true, false, false},
        {"from a submenu, confirm at 15 %", 4, 0.15f, false, false, true, false, false},
        {"from a submenu, confirm at 50 %", 4, 0.5f, false, false, true, false, true},
        {"a page move is never cut", 6, 0.5f, false, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fe->m_CurrentPage = 0;
        fe->m_TransitionKind = c.kind;
        fe->m_fTransitionDuration = 2.0f;
        // With a duration of 2 s, 15 % is 0.3 s and 25 % is 0.5 s, on either side of the limit at
        // a fifth, 0.4 s.
        fe->m_fTransitionTime = c.at * 2.0f;
        fe->m_FirstStart = c.firstStart;
        // The rows share one controller, so a flag left from a skipped row would fail the next
        // one.
        fe->m_TitleSkipped = fe->m_SubmenuSkipped = false;
        fe->SkipRunningTransition(c.touch, c.cancel, c.confirm);
        EXPECT_FLOAT_EQ(fe->m_fTransitionTime, c.skipped ? 2.0f : c.at * 2.0f);
        // Kinds 1 and 3 each leave their own mark when skipped; kinds 2 and 4 are cut short
        // without setting either flag.
        EXPECT_EQ(fe->m_TitleSkipped, c.skipped && c.kind == 1);
        EXPECT_EQ(fe->m_SubmenuSkipped, c.skipped && c.kind == 3);
    }
}

// The fade starts at 78 s and lasts 1 s. Until it ends it works on the render camera, whose blue
// falls from 1 to 0; the display camera turns black once at the end. The return value says whether
// the fade is complete, not whether one is running.
TEST_F(CarouselMoveTest, TheTitlePageFadesToBlackAfterItsIdleTime)
{
    // These two objects are not children of the root, so the test destroys them at its end.
    Ref<Z::GameObject> renderGo = rt::New<Z::GameObject>(rt::NewString("Render"));
    Ref<Z::GameObject> displayGo = rt::New<Z::GameObject>(rt::NewString("Display"));
    fe->m_hRenderCamera = renderGo->AddComponent<Z::Camera>();
    fe->m_hCamera = displayGo->AddComponent<Z::Camera>();
    // A white start makes the later change of the display camera to black visible.
    fe->m_hCamera->set_backgroundColor(Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    fe->m_TransitionKind = 0;
    EXPECT_FALSE(fe->UpdateIdleFade(77.9f));
    EXPECT_FALSE(fe->m_IsIdleFading);
    EXPECT_FALSE(fe->UpdateIdleFade(78.5f));
    EXPECT_TRUE(fe->m_IsIdleFading);
    const Z::Color half = fe->m_hRenderCamera->get_backgroundColor();
    EXPECT_NEAR(half.b, 0.5f, 1e-5f);
    EXPECT_NEAR(half.r, 0.0f, 1e-6f);
    EXPECT_FALSE(fe->m_IdleFadeDone);
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_backgroundColor().r, 1.0f) << "the display camera waits for the end";
    // The hints are a shared service that may already have counted, so the test compares with the
    // count before the fade ends.
    const int32_t titles = Game::Services::GetHints()->m_iTitleCount;
    EXPECT_TRUE(fe->UpdateIdleFade(79.01f));
    EXPECT_EQ(Game::Services::GetHints()->m_iTitleCount, titles + 1) << "the completed fade is a title start";
    // The call goes on returning true after the end, but the title start must not be counted again
    // on each later frame.
    EXPECT_TRUE(fe->UpdateIdleFade(79.2f));
    EXPECT_EQ(Game::Services::GetHints()->m_iTitleCount, titles + 1) << "counted once";
    EXPECT_EQ(fe->m_hCamera->get_backgroundColor().r, 0.0f);
    EXPECT_EQ(fe->m_hCamera->get_backgroundColor().b, 0.0f);
    EXPECT_EQ(fe->m_hRenderCamera->get_backgroundColor().b, 0.0f);
    // A transition keeps the fade from starting, not from going on.
    fe->m_IsIdleFading = fe->m_IdleFadeDone = false;
    // With both flags cleared a fade could start at 78.5, so the running transition is what holds
    // it back here.
    fe->m_TransitionKind = 2;
    EXPECT_FALSE(fe->UpdateIdleFade(78.5f));
    EXPECT_FALSE(fe->m_IsIdleFading);
    fe->m_TransitionKind = 0;
    // This call starts the fade with no transition running; the next one is made with a transition
    // and must still bring the fade to 78.6 - 78 = 0.6.
    fe->UpdateIdleFade(78.2f);
    fe->m_TransitionKind = 2;
    fe->UpdateIdleFade(78.6f);
    EXPECT_NEAR(fe->m_fIdleFade, 0.6f, 1e-4f);
    Z::Object::DestroyImmediate(renderGo.Get());
    Z::Object::DestroyImmediate(displayGo.Get());
}
// Walks the carousel through whole moves in the order BeginPageMove, AdvancePageMove until it
// ends, CompletePageMove. The first shows and places the target, the last hides the page that was
// left, makes the target current and remembers its level.
TEST_F(CarouselMoveTest, HeldRightTheCarouselWalksPagesAndRemembersOnlyFirstSetSongs)
{
    // From page 21 to 25 with the stick held: each move ends past 0.6 and
    // the next begins at once; each page reached is remembered up to 23.
    fe->m_CurrentPage = fe->m_TargetPage = 21;
    // 7 is no level number of these pages, so a first move that remembers nothing would show up as
    // 7 in the list.
    save->SetValue(15, 7);
    const float dt = 1.0f / 240.0f;
    std::vector<int32_t> remembered;
    while (fe->m_CurrentPage < kLastPage)
    {
        // The target has to be set before BeginPageMove, which works out from it which page to
        // show and on which side.
        fe->m_TargetPage = fe->m_CurrentPage + 1;
        fe->BeginPageMove();
        EXPECT_TRUE(PageObject(fe->m_TargetPage)->get_activeSelf());
        EXPECT_FLOAT_EQ(PageX(fe->m_TargetPage), 10.0f + 3840.0f) << "the target starts to the right";
        float before = 0.0f;
        const float t = RunMove(dt, 1.0f, &before);
        EXPECT_GT(before, 0.6f);
        EXPECT_LT(t, 0.4f * 0.6f + 3.0f * dt);
        // Kept because CompletePageMove changes m_CurrentPage, and the check is about the page
        // that was left.
        const int32_t from = fe->m_CurrentPage;
        fe->CompletePageMove();
        EXPECT_FALSE(PageObject(from)->get_activeSelf());
        EXPECT_FALSE(fe->m_IsMoving);
        EXPECT_EQ(fe->m_fMoveProgress, 0.0f);
        remembered.push_back(save->GetValue(15));
    }
    // Page 22 gives 122 and page 23 gives 123. Pages 24 and 25 leave the value alone, so 123 stays
    // for the last two moves.
    EXPECT_EQ(remembered, (std::vector<int32_t>{122, 123, 123, 123}));

    // Back towards a lower page the target starts on the left.
    fe->m_TargetPage = fe->m_CurrentPage - 1;
    fe->BeginPageMove();
    EXPECT_FLOAT_EQ(PageX(fe->m_TargetPage), 10.0f - 3840.0f);
    EXPECT_FLOAT_EQ(fe->DividerWidthForMove(), -400.0f);
}

TEST_F(CarouselMoveTest, ALockedTargetShowsItsOverlayAndASpringBackUndoesTheMove)
{
    // Pages above 4 are locked.
    save->SetValue(16, 3);
    // One even and one odd target, because the parity of the page decides which of the two
    // overlays appears.
    for (int32_t target : {6, 7})
    {
        SCOPED_TRACE("target " + std::to_string(target));
        // Both are hidden again for each target, or the overlay of the previous round could pass
        // for the one shown now.
        fe->m_hScreens->get_Item(15)->SetActive(false);
        fe->m_hScreens->get_Item(16)->SetActive(false);
        fe->m_CurrentPage = target - 1;
        fe->m_TargetPage = target;
        fe->BeginPageMove();
        EXPECT_EQ(fe->IsScreenShown(15), target % 2 == 0);
        EXPECT_EQ(fe->IsScreenShown(16), target % 2 == 1);
        // Dragged a little and let go: the move is given up.
        fe->m_IsDragging = true;
        fe->m_fMoveProgress = 0.02f;
        // Moves the current page off its rest position, so that finding it at 10 afterwards proves
        // the spring back put it there.
        PageObject(target - 1)->get_transform()->set_localPosition(Z::Vector3(-50.0f, 0.0f, 0.0f));
        while (!fe->SpringBackDrag(1.0f / 120.0f))
        {
        }
        EXPECT_FALSE(PageObject(target)->get_activeSelf());
        EXPECT_TRUE(PageObject(target - 1)->get_activeSelf());
        EXPECT_FLOAT_EQ(PageX(target - 1), 10.0f) << "the current page back at rest";
        EXPECT_EQ(fe->m_CurrentPage, target - 1);
    }
    // A move from the first song page onto the title page remembers nothing.
    save->SetValue(15, 105);
    // The title page has no settings and so no level number to store; 105 from before must survive
    // the completed move.
    fe->m_CurrentPage = 1;
    fe->m_TargetPage = 0;
    fe->BeginPageMove();
    fe->CompletePageMove();
    EXPECT_EQ(fe->m_CurrentPage, 0);
    EXPECT_EQ(save->GetValue(15), 105);
}
// Runs UpdateDefaultState, the whole frame step, instead of the single methods. It has to advance
// the move, place both pages and the divider, complete the move on its last frame and then bring
// the music back.
TEST_F(CarouselMoveTest, TheCarouselFrameSlidesBothPagesAndTheDividerAndEndsOnTheTarget)
{
    Ref<Z::GameObject> dividerGo = Child("Divider");
    fe->m_hDivider = rt::New<SceneNode>();
    fe->m_hDivider->m_hGameObject = dividerGo;
    fe->m_hDivider->m_hTransform = dividerGo->get_transform();
    fe->m_fMusicDelay = 1.0f;
    fe->m_fMusicVolume = 0.5f;
    fe->m_CurrentPage = 3;
    fe->m_TargetPage = 4;
    fe->BeginPageMove();
    EXPECT_FLOAT_EQ(dividerGo->get_transform()->get_localScale().x, 400.0f);
    // Half of a 0.4 s move: each page has slid half of 3840.
    for (int32_t i = 0; i < 20; ++i)
        fe->UpdateDefaultState(0.01f);
    // 20 frames of 0.01 s are 0.2 s, half of the 0.4 s move. The pages add their rest position of
    // 10 to the slide of 1920; the divider stands at the plain 1920.
    EXPECT_NEAR(fe->m_fMoveProgress, 0.5f, 1e-4f);
    EXPECT_NEAR(PageX(3), 10.0f - 1920.0f, 0.1f);
    EXPECT_NEAR(PageX(4), 10.0f + 1920.0f, 0.1f);
    EXPECT_NEAR(dividerGo->get_transform()->get_localPosition().x, 1920.0f, 0.1f) << "on the target's near edge";
    EXPECT_FLOAT_EQ(fe->m_fMusicVolume, 0.5f) << "no recovery while a move runs";
    // One frame more than the remaining 0.2 s needs, so that rounding in the summed progress
    // cannot leave the move just short of its end.
    for (int32_t i = 0; i < 21; ++i)
        fe->UpdateDefaultState(0.01f);
    EXPECT_FALSE(fe->m_IsMoving);
    EXPECT_EQ(fe->m_CurrentPage, 4);
    EXPECT_FALSE(PageObject(3)->get_activeSelf());
    EXPECT_NEAR(PageX(4), 10.0f, 0.1f) << "the new page at rest";
    EXPECT_EQ(save->GetValue(15), 104);
    // The music delay runs down by the frame time during the move as well: 20 + 21 frames of 0.01
    // s make 0.41 s.
    EXPECT_NEAR(fe->m_fMusicDelay, 1.0f - 0.41f, 1e-4f);
    // Idle again: the page music comes back at 5 per second.
    for (int32_t i = 0; i < 15; ++i)
        fe->UpdateDefaultState(0.01f);
    // Of these 0.15 s only the last 0.05 s raise the volume: 0.5 + 0.05 * 5 = 0.75. The first ten
    // idle frames still leave it as it was.
    EXPECT_NEAR(fe->m_fMusicVolume, 0.5f + 0.05f * 5.0f, 1e-4f);
    for (int32_t i = 0; i < 20; ++i)
        fe->UpdateDefaultState(0.01f);
    // Another 0.2 s at 5 per second would add 1.0 to the 0.75, so this shows the limit at full
    // volume.
    EXPECT_FLOAT_EQ(fe->m_fMusicVolume, 1.0f);
}
}  // namespace

namespace
{
using Readings = FrontEndController::CarouselReadings;

// Each row feeds one frame of readings to StepCarouselInput and checks the state it leaves. In the
// transition column 0 means nothing started, 2 is the way back to the title, 5 and 6 are moves to
// a lower and a higher page, and 7 is the start of a level.
TEST_F(CarouselMoveTest, SongPageInputMovesStartsOrGoesBackAndDoesNothingPastEitherEnd)
{
    // Pages 1 to 4 unlocked, 5 on locked.
    save->SetValue(16, 3);
    // The last two fields are the save values expected afterwards, 0 meaning not written. Value 15
    // takes the level number of the page that was started.
    struct Case
    {
        const char* what;
        int32_t page;
        bool secondSet;
        int32_t returnPage;
        Readings in;
        int32_t target, transition;
        bool nudge, dragging;
        int32_t value12, value15;
    };
    // Each row starts from default readings and names just the inputs that differ, so a new
    // reading does not need a change in the rows.
    auto with = [](auto set) {
        Readings r;
        set(r);
        return r;
    };
    // The first set runs from page 1 to 23 and the second from 24 on; a push past the end of its
    // set gives the nudge, while a swipe, tap or drag there does nothing. A push of 0.7 is too
    // weak and 0.75 is enough. Locked pages can be visited, as the move from 24 to 25 shows; what
    // a lock refuses is the start.
    const std::vector<Case> cases = {
        {"pushing left on the first page nudges", 1, false, -1, with([](Readings& r) { r.axis = -1.0f; }), 1, 0, true, false, 0, 0},
        {"a swipe towards the previous page on the first page does nothing", 1, false, -1, with([](Readings& r) { r.swipeRight = true; }), 1, 0,
         false, false, 0, 0},
        {"a tap on the previous arrow of the first page does nothing", 1, false, -1, with([](Readings& r) { r.tapPrev = true; }), 1, 0, false,
         false, 0, 0},
        {"a drag towards the previous page on the first page does nothing", 1, false, -1,
         with([](Readings& r) {
             // Dragging to the right pulls the previous page in, so on page 1 there is nothing to
             // follow, and neither a drag nor a nudge begins.
             r.swiping = true;
             r.dragX = 30.0f;
         }),
         1, 0, false, false, 0, 0},
        {"a tap on the next arrow of the last page does nothing", 23, false, -1, with([](Readings& r) { r.tapNext = true; }), 23, 0, false,
         false, 0, 0},
        {"a left swipe on the last page does nothing", 23, false, -1, with([](Readings& r) { r.swipeLeft = true; }), 23, 0, false, false, 0,
         0},
        {"pushing right on the last page nudges", 23, false, -1, with([](Readings& r) { r.axis = 1.0f; }), 23, 0, true, false, 0, 0},
        {"the second set starts at page 24", 24, true, -1, with([](Readings& r) { r.axis = -0.8f; }), 24, 0, true, false, 0, 0},
        {"the second set goes on past 23", 24, true, -1, with([](Readings& r) { r.axis = 0.8f; }), 25, 6, false, false, 0, 0},
        {"a weak push does nothing", 3, false, -1, with([](Readings& r) { r.axis = 0.7f; }), 3, 0, false, false, 0, 0},
        {"pushing left moves back", 3, false, -1, with([](Readings& r) { r.axis = -0.75f; }), 2, 5, false, false, 0, 0},
        {"a left swipe moves on", 3, false, -1, with([](Readings& r) { r.swipeLeft = true; }), 4, 6, false, false, 0, 0},
        {"a tap on the previous arrow moves back", 3, false, -1, with([](Readings& r) { r.tapPrev = true; }), 2, 5, false, false, 0, 0},
        {"a drag towards the next page follows the finger", 3, false, -1,
         with([](Readings& r) {
             // A negative drag pulls in the next page. The target becomes 4 and the move counts as
             // running, but no transition is set while the finger leads.
             r.swiping = true;
             r.dragX = -12.0f;
         }),
         4, 0, false, true, 0, 0},
        {"back wins over a push", 3, false, -1,
         with([](Readings& r) {
             // Both inputs arrive in the same frame. The push alone would begin a move to page 4;
             // instead the target stays 3 and transition 2 starts.
             r.cancel = true;
             r.axis = 1.0f;
         }),
         3, 2, false, false, 0, 0},
        {"a tap on back goes to the title", 3, false, -1, with([](Readings& r) { r.tapBack = true; }), 3, 2, false, false, 0, 0},
        {"confirm starts the level and remembers its page", 3, false, -1, with([](Readings& r) { r.confirm = true; }), 3, 7, false, false, 0,
         103},
        {"start wins over a push", 4, false, -1,
         with([](Readings& r) {
             // The push alone would go back to page 3, but the start is taken first: the page
             // stays 4, transition 7 begins and 104 is remembered.
             r.tapStart = true;
             r.axis = -1.0f;
         }),
         4, 7, false, false, 0, 104},
        {"a first-set page outside a run keeps no return page: the start goes to value 15", 2, false, 5,
         with([](Readings& r) { r.altConfirm = true; }), 2, 7, false, false, 0, 102},
        {"confirm on a locked page never starts it", 6, false, -1, with([](Readings& r) { r.confirm = true; }), 6, 0, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so that a value found later was written by this row's input and
        // not by an earlier one.
        save->SetValue(12, 0);
        save->SetValue(15, 0);
        fe->m_CurrentPage = fe->m_TargetPage = c.page;
        fe->m_SecondSet = c.secondSet;
        fe->m_ReturnPage = c.returnPage;
        fe->m_TransitionKind = 0;
        fe->m_IsMoving = fe->m_IsDragging = fe->m_EdgeNudge = false;
        // The beat effect has fired for this pair already.
        fe->m_LastBeatPair = 0;
        fe->StepCarouselInput(1.0f / 60.0f, c.in, 0);
        EXPECT_EQ(fe->m_TargetPage, c.target);
        EXPECT_EQ(fe->m_IsMoving, c.target != c.page);
        EXPECT_EQ(fe->m_TransitionKind, c.transition);
        EXPECT_EQ(fe->m_EdgeNudge, c.nudge);
        EXPECT_EQ(fe->m_IsDragging, c.dragging);
        EXPECT_EQ(save->GetValue(12), c.value12);
        EXPECT_EQ(save->GetValue(15), c.value15);
        if (c.dragging)
        {
            EXPECT_EQ(fe->m_DragDirection, -1);
        }
        if (c.target != c.page)
        {
            // BeginPageMove has already run inside the step: the target stands one full page width
            // to the side of its rest position.
            EXPECT_NEAR(PageX(c.target), 10.0f + (c.target > c.page ? 3840.0f : -3840.0f), 1e-3f) << "the move has begun";
            // Undoes the begun move, so that the pages are back at rest before the next row uses
            // the same controller.
            fe->CancelPageMove();
        }
    }
}

// Pushing left on page 1 slides the page by -32 in 0.1 s and back in another 0.1 s, both eased by
// SineEase. The nudge then stays switched on until the stick is released, which keeps a held stick
// from nudging again and again.
TEST_F(CarouselMoveTest, TheEndNudgeGoesOutThirtyTwoAndBackInAFifthOfASecond)
{
    fe->m_CurrentPage = fe->m_TargetPage = 1;
    Readings push;
    push.axis = -1.0f;
    // A frame time of 0 starts the nudge without moving it, so the steps below begin at exactly 0.
    fe->StepCarouselInput(0.0f, push, 0);
    ASSERT_TRUE(fe->m_EdgeNudge);
    const float dt = 0.02f;
    float deepest = 0.0f;
    // Ten frames of 0.02 s cover the way out and back; the fifth, at 0.1 s, is the turning point
    // where the page is deepest.
    for (int32_t frame = 1; frame <= 10; ++frame)
    {
        fe->StepEdgeNudge(dt, -1.0f);
        const float t = frame * dt;
        const float expected = t <= 0.1f ? -32.0f * ObjectFactory::SineEase(t / 0.1f) : -32.0f + 32.0f * ObjectFactory::SineEase((t - 0.1f) / 0.1f);
        EXPECT_NEAR(PageX(1) - 10.0f, expected, 0.05f) << t;
        deepest = std::min(deepest, PageX(1) - 10.0f);
    }
    EXPECT_NEAR(deepest, -32.0f, 0.05f);
    EXPECT_NEAR(PageX(1), 10.0f, 0.05f) << "back at rest by 0.2 s";
    // Held on, the nudge waits for the stick to be let go after 0.3 s.
    for (int32_t frame = 0; frame < 10; ++frame)
        fe->StepEdgeNudge(dt, -1.0f);
    EXPECT_TRUE(fe->m_EdgeNudge);
    // By now 0.4 s have passed, beyond the 0.3 s wait, and an axis of 0.005 is small enough to
    // count as released.
    fe->StepEdgeNudge(dt, 0.005f);
    EXPECT_FALSE(fe->m_EdgeNudge);
    EXPECT_EQ(fe->m_CurrentPage, 1);
    // On the title page the nudge goes the other way.
    EXPECT_FLOAT_EQ(FrontEndController::EdgeNudgeOffset(0.1f, 32.0f), 32.0f);
    EXPECT_FLOAT_EQ(FrontEndController::EdgeNudgeOffset(0.25f, 32.0f), 0.0f);
}

// Covers the two effects of a locked page. A refused confirm shrinks the camera's view by 4 and
// lets it grow back over 0.2 s, and each new beat pair triggers one of two reactions in turn.
TEST_F(CarouselMoveTest, ALockedPageShakesTheCameraAndPulsesOnEveryBeatPair)
{
    save->SetValue(16, 3);
    fe->m_hCamera = Child("Display")->AddComponent<Z::Camera>();
    fe->m_hCamera->set_orthographicSize(540.0f);
    fe->m_CurrentPage = fe->m_TargetPage = 6;
    fe->m_LastBeatPair = 0;
    save->SetValue(15, 7);
    Readings confirm;
    confirm.confirm = true;
    fe->StepCarouselInput(0.0f, confirm, 0);
    ASSERT_TRUE(fe->m_RefusalShake);
    const float dt = 0.05f;
    // The size is 540 - 4 * (1 - t / 0.2): 536 at once, then 1 more for each 0.05 s, and 540 again
    // at 0.2 s.
    const std::vector<float> sizes = {536.0f, 537.0f, 538.0f, 539.0f, 540.0f};
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        fe->StepRefusalShake();
        EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), sizes[i], 1e-3f) << i;
        // The time is advanced by hand after the check, so the first size is read at time 0.
        // StepRefusalShake only reads m_fDeniedTime here.
        fe->m_fDeniedTime += dt;
    }
    fe->m_fDeniedTime += dt;
    fe->StepRefusalShake();
    EXPECT_FALSE(fe->m_RefusalShake);
    EXPECT_FLOAT_EQ(fe->m_hCamera->get_orthographicSize(), 540.0f);
    // The refused confirm starts no level and leaves the remembered page as it was.
    EXPECT_EQ(fe->m_TransitionKind, 0);
    EXPECT_EQ(save->GetValue(15), 7);
    // A second refusal during a shake keeps the base size.
    fe->StepCarouselInput(0.0f, confirm, 0);
    // At 0.1 s the camera stands at 538. Taking that as the new base would make the second shake
    // start at 534; the expected 536 shows that 540 is still the base.
    fe->m_fDeniedTime = 0.1f;
    fe->StepRefusalShake();
    fe->StepCarouselInput(0.0f, confirm, 0);
    fe->StepRefusalShake();
    EXPECT_NEAR(fe->m_hCamera->get_orthographicSize(), 536.0f, 1e-3f);

    // At 120 beats a minute the page pulses once a second, alternating
    // its two reactions; the first pair after arriving stays silent.
    fe->m_LastBeatPair = -1;
    // The mute swallows the reaction to the pair found on arrival. Together with a last pair of
    // -1, pair 0 at time 0 counts as new but stays silent, so the first reaction comes with pair
    // 1.
    fe->m_BeatEffectMuted = true;
    fe->m_LockedReactionCount = 0;
    std::vector<int32_t> names;
    std::vector<float> times;
    for (int32_t frame = 0; frame <= 60 * 4; ++frame)
    {
        const float t = frame / 60.0f;
        // The counter is compared, not the reaction number, because a count also shows a reaction
        // that repeats the previous number.
        const int32_t before = fe->m_LockedReactionCount;
        fe->StepCarouselInput(1.0f / 60.0f, Readings(), MenuBeatClock::Compute(120.0f, t, t).beatPair);
        if (fe->m_LockedReactionCount != before)
        {
            names.push_back(fe->m_LockedReaction);
            times.push_back(t);
        }
    }
    ASSERT_EQ(names.size(), 4u);
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_NEAR(times[i], static_cast<float>(i + 1), 1.0f / 60.0f + 1e-4f);
        // Index 0 belongs to pair 1, so even indexes are the odd pairs and expect reaction 1, the
        // others reaction 2.
        EXPECT_EQ(names[i], i % 2 == 0 ? 1 : 2) << "odd pairs take the first name";
    }
    // On an unlocked page nothing pulses.
    fe->m_CurrentPage = fe->m_TargetPage = 3;
    fe->m_LastBeatPair = 0;
    // Pair 1 is new after 0, so on a locked page this call would raise the count to 5.
    fe->StepCarouselInput(0.0f, Readings(), 1);
    EXPECT_EQ(fe->m_LockedReactionCount, 4);
}
}  // namespace

// Each entry pairs a profile with a mask of change bits, and entries of a profile other than the
// current one are passed over. Bit 32 alone sets the confirm latch, under the conditions in the
// table; a pending opening also holds back the reset request.
TEST_F(CarouselMoveTest, OnlyTheCurrentUsersChangesReloadTheSaveOrConfirmTheTitle)
{
    Ref<PlatformProfile> current = rt::New<PlatformProfile>(), other = rt::New<PlatformProfile>();
    fe->m_CurrentPage = fe->m_TargetPage = 0;
    // Another player's identity change and confirm: nothing happens.
    fe->OnPlatformUsersChanged({{other, 2 | 32}}, current);
    EXPECT_FALSE(fe->m_ResetRequested);
    EXPECT_FALSE(fe->m_TitleMenuConfirmLatch);
    // The current player's reset alone reloads and asks for the title; the
    // opening still waiting keeps the front end where it is.
    fe->m_OpeningPending = true;
    fe->OnPlatformUsersChanged({{current, 4}}, current);
    EXPECT_FALSE(fe->m_ResetRequested);
    EXPECT_FALSE(fe->m_TitleMenuConfirmLatch) << "a reset is no confirm";
    fe->m_OpeningPending = false;
    // The other player's entry comes first, so the current player's change must be found further
    // down the list. Its mask carries both bits, and one call raises the reset request and the
    // latch.
    fe->OnPlatformUsersChanged({{other, 32}, {current, 2 | 32}}, current);
    EXPECT_TRUE(fe->m_ResetRequested);
    EXPECT_TRUE(fe->m_TitleMenuConfirmLatch);
    // The confirm counts only on a still title page.
    struct Case
    {
        const char* what;
        bool opening, fading;
        int32_t transition, page;
        bool latched;
    };
    for (const Case& c : std::vector<Case>{{"the title page at rest", false, false, 0, 0, true},
                                           {"the opening pending", true, false, 0, 0, false},
                                           {"the idle fade", false, true, 0, 0, false},
                                           {"a transition running", false, false, 2, 0, false},
                                           {"a song page", false, false, 0, 3, false}})
    {
        SCOPED_TRACE(c.what);
        // The latch stays set once raised, so it is cleared before each row.
        fe->m_TitleMenuConfirmLatch = false;
        fe->m_OpeningPending = c.opening;
        fe->m_IsIdleFading = c.fading;
        fe->m_TransitionKind = c.transition;
        fe->m_CurrentPage = c.page;
        fe->OnPlatformUsersChanged({{current, 32}}, current);
        EXPECT_EQ(fe->m_TitleMenuConfirmLatch, c.latched);
    }
    fe->m_TransitionKind = 0;
}

// Both calls must enable the companion on their own. It is disabled again in between, or the
// second check would pass on the work of the first.
TEST_F(CarouselMoveTest, ALevelResetAndTheFlowsStateChangesEnableTheCompanion)
{
    Ref<Z::GameObject> go = Child("Companion");
    fe->m_hCompanion = go->AddComponent<FrontEndController>();
    fe->m_hCompanion->set_enabled(false);
    fe->OnLevelReset();
    EXPECT_TRUE(fe->m_hCompanion->get_enabled());
    fe->m_hCompanion->set_enabled(false);
    fe->EnableCompanion();
    EXPECT_TRUE(fe->m_hCompanion->get_enabled());
}

// The flow stages a song page's level by the page's record: its start set
// when the level is entered, its end set when it is left (the record's own
// fade only when its flag says so, the wipe's texture, the backdrop and
// its fade curve); the title page, a page past the list, an unbuilt front
// end and a backdrop no longer alive give nothing of it.
TEST_F(CarouselMoveTest, TheFlowStagesASongPagesLevelByTheRecordsStartAndEndSets)
{
    // The fixture never builds the front end, so the flag is set by hand; without it the
    // transition getters return nothing, as the last row checks.
    fe->m_Built = true;
    MenuSongSettings* song = fe->m_hPages->get_Item(2)->m_hSettings.Get();
    Ref<LayeredMenuItem> backdrop = Child("Backdrop")->AddComponent<LayeredMenuItem>();
    Ref<Z::AnimationCurve> curve = Z::AnimationCurve::Linear(0.0f, 0.0f, 0.2f, 1.0f);
    Ref<Z::Texture2D> wipe = rt::New<Z::Texture2D>(2, 2);
    song->m_hStartTexture = wipe;
    song->m_hStartBackdrop = backdrop;
    song->m_hStartFadeCurve = curve;
    // The start set has seconds but no override flag, so entering must report no fade and 0
    // seconds. The end set below has its flag and reports its 1.5 s.
    song->m_fStartSeconds = 3.0f;
    song->m_bEndOverride = true;
    song->m_fEndSeconds = 1.5f;
    struct Case
    {
        int32_t page;
        bool built, enter;
        bool fade;
        float seconds;
        bool staged;
        const char* what;
    } cases[] = {
        {2, true, true, false, 0.0f, true, "entering: the seconds only with the flag"},
        {2, true, false, true, 1.5f, false, "leaving: the end set's own fade, no backdrop"},
        {1, true, true, false, 0.0f, false, "a record with nothing staged"},
        {0, true, true, false, 0.0f, false, "the title page"},
        {kLastPage + 1, true, true, false, 0.0f, false, "past the list"},
        {2, false, true, false, 0.0f, false, "an unbuilt front end"},
    };
    for (const Case& c : cases)
    {
        fe->m_Built = c.built;
        fe->m_CurrentPage = c.page;
        // Every output starts with a value that is wrong for the row or would show if left over:
        // the opposite flag, seconds of -1, and colours that must become null. The getters
        // therefore have to write their outputs even when they have nothing to give.
        bool fade = !c.fade;
        float seconds = -1.0f;
        Ref<Z::Texture> texture = wipe;
        // Curve and backdrop start in each other's place, so an entry that is not written cannot
        // pass the checks below, which expect the backdrop in a and the curve in b.
        Ref<System::Object> a = curve, b = backdrop;
        Ref<CurveRGBA> colours = rt::New<CurveRGBA>();
        Ref<TransitionDef> def = c.enter ? fe->GetEnterTransition(&fade, &seconds, &texture, &a, &b, &colours)
                                         : fe->GetLeaveTransition(&fade, &seconds, &texture, &a, &b, &colours);
        // This record names no preset, so no definition is returned even when other parts of the
        // level's transition are staged.
        EXPECT_TRUE(def == nullptr) << c.what << ": the flow keeps its own definition";
        EXPECT_EQ(fade, c.fade) << c.what;
        EXPECT_EQ(seconds, c.seconds) << c.what;
        // Plain pointers: the engine's comparison reads a texture without
        // its native side as none.
        EXPECT_EQ(texture.Get() == wipe.Get(), c.staged) << c.what;
        EXPECT_EQ(a.Get() == backdrop.Get(), c.staged) << c.what;
        EXPECT_EQ(b.Get() == curve.Get(), c.staged) << c.what;
        EXPECT_TRUE(colours.Get() == nullptr) << c.what;
        if (!c.staged)
        {
            EXPECT_TRUE(texture.Get() == nullptr && a.Get() == nullptr && b.Get() == nullptr) << c.what;
        }
    }
    // A destroyed backdrop is not handed on; the curve still is.
    fe->m_Built = true;
    fe->m_CurrentPage = 2;
    // The managed reference to the backdrop is still held here and is not null; the getter has to
    // notice for itself that the object behind it was destroyed.
    Z::Object::DestroyImmediate(backdrop->get_gameObject().Get());
    bool fade = false;
    float seconds = 0.0f;
    Ref<Z::Texture> texture;
    Ref<System::Object> a, b;
    Ref<CurveRGBA> colours;
    fe->GetEnterTransition(&fade, &seconds, &texture, &a, &b, &colours);
    EXPECT_TRUE(a.Get() == nullptr);
    EXPECT_TRUE(b.Get() == curve.Get());
}

// A record without its own fade names a transition of the tunables: by its
// 1-based place in the indexed list, or by name (of kind 0) for a place
// below 1.  The flow takes it as the level's start or end definition, and
// the end's length (or the record's own seconds) is the end value the flow
// reaches the level's final stretch by, before the runner's end; nothing
// found, the title page and a place past the list give -1.
TEST_F(CarouselMoveTest, TheRecordsPresetIsTheTunablesTransitionByPlaceOrNameAndTheEndsLengthIsTheEndValue)
{
    fe->m_Built = true;
    // The tunables are a global service that the fixture does not restore, so this test keeps the
    // previous ones and puts them back at its end.
    Ref<GameTunables> previous = Services::m_hTunables;
    Ref<GameTunables> tunables = Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<TransitionTunables> t = tunables->m_hTransitionTunables = Child("Transitions")->AddComponent<TransitionTunables>();
    t->m_hDefinitions = rt::NewArray<Ref<TransitionDef>>(3);
    // The lengths 1, 2 and 3 match the 1-based places, so an end value also tells which entry was
    // taken.
    for (int32_t k = 0; k < 3; ++k)
    {
        (*t->m_hDefinitions)[k] = rt::New<TransitionDef>();
        (*t->m_hDefinitions)[k]->m_fDuration = 1.0f + static_cast<float>(k);
    }
    Ref<TransitionDef> other = rt::New<TransitionDef>(), named = rt::New<TransitionDef>();
    // Same name but kind 1, and added first: a search that looked at the name alone would return
    // this one with its 9.0 instead of 4.5.
    other->m_iKind = 1, other->m_hName = rt::NewString("Slow"), other->m_fDuration = 9.0f;
    named->m_iKind = 0, named->m_hName = rt::NewString("Slow"), named->m_fDuration = 4.5f;
    t->m_hNamed->Add(other);
    t->m_hNamed->Add(named);
    MenuSongSettings* song = fe->m_hPages->get_Item(2)->m_hSettings.Get();
    // The page's two ramps colour the level's start and its end, preset or not.
    Ref<CurveRGBA> rampA = rt::New<CurveRGBA>(), rampB = rt::New<CurveRGBA>();
    // Ramp A belongs to entering the level and ramp B to leaving it. They hang on the page and not
    // on its settings, so they are returned even for rows where no definition is found.
    fe->m_hPages->get_Item(2)->m_hRampA = rampA;
    fe->m_hPages->get_Item(2)->m_hRampB = rampB;
    struct Case
    {
        int32_t page, preset;
        const char* name;
        bool override;
        TransitionDef* def;
        float endValue;
        const char* what;
    } cases[] = {
        {2, 1, nullptr, false, (*t->m_hDefinitions)[0].Get(), 1.0f, "place 1, the first"},
        {2, 3, nullptr, false, (*t->m_hDefinitions)[2].Get(), 3.0f, "place 3, the last"},
        {2, 4, nullptr, false, nullptr, -1.0f, "a place past the list"},
        {2, 0, "Slow", false, named.Get(), 4.5f, "by name, of kind 0 only"},
        {2, -2, "Slow", false, named.Get(), 4.5f, "a place below 0 also goes by name"},
        {2, 0, "Fast", false, nullptr, -1.0f, "a name not in the list"},
        {2, 0, nullptr, false, nullptr, -1.0f, "neither"},
        {2, 2, nullptr, true, nullptr, 1.25f, "the record's own fade wins"},
        {0, 2, nullptr, false, nullptr, -1.0f, "the title page"},
        {kLastPage + 1, 2, nullptr, false, nullptr, -1.0f, "past the list"},
    };
    for (const Case& c : cases)
    {
        fe->m_CurrentPage = c.page;
        // The start and the end set get the same values, so one row checks both getters. The
        // record changed is that of page 2 even in the rows for other pages, which shows that its
        // preset does not reach the title page or a page past the list.
        for (bool start : {true, false})
        {
            (start ? song->m_iStartPreset : song->m_iEndPreset) = c.preset;
            (start ? song->m_hStartPresetName : song->m_hEndPresetName) = c.name != nullptr ? rt::NewString(c.name) : nullptr;
            (start ? song->m_bStartOverride : song->m_bEndOverride) = c.override;
            (start ? song->m_fStartSeconds : song->m_fEndSeconds) = 1.25f;
        }
        // A second loop, so that both sets are complete before either of them is read.
        for (bool start : {true, false})
        {
            bool fade = false;
            float seconds = 0.0f;
            Ref<Z::Texture> texture;
            Ref<System::Object> a, b;
            Ref<CurveRGBA> colours;
            Ref<TransitionDef> def = start ? fe->GetEnterTransition(&fade, &seconds, &texture, &a, &b, &colours)
                                           : fe->GetLeaveTransition(&fade, &seconds, &texture, &a, &b, &colours);
            EXPECT_EQ(def.Get(), c.def) << c.what << (start ? ", start" : ", end");
            // Both directions are told apart here by the ramp, since the definition is the same
            // for the two sets.
            EXPECT_EQ(colours.Get(), c.page == 2 ? (start ? rampA : rampB).Get() : nullptr) << c.what << (start ? ", start" : ", end");
        }
        // The end value is the length of the definition found, such as 3.0 for place 3. With the
        // record's own fade there is no definition and its 1.25 s count; with neither the answer
        // is -1.
        EXPECT_FLOAT_EQ(fe->GetLevelEndValue(), c.endValue) << c.what;
        // The selected start is the end value with its sign turned, -4.5 for the preset found by
        // name, and -1 when there is no end value.
        EXPECT_FLOAT_EQ(fe->GetSelectedStart(), c.endValue < 0.0f ? -1.0f : -c.endValue) << c.what;
    }
    Services::m_hTunables = previous;
}
