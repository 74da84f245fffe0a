// The game flow's section loader over the real scene, preload and resource
// managers: level scenes written by the data builder load additively, held
// at 90 % until their turn, runners register and hand themselves back, and
// the way out unloads each section's scene and settles for ten frames.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Threads/Thread.h"
#include "game/character/Character.h"
#include "game/flow/AnimatorStateActions.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/FrameTime.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/SceneManagement/SceneManager.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

namespace ZE = ZeruzEngine;
using Game::GameFlowController;
using Game::LevelSectionEntry;
using Game::List;
using rt::Ref;

namespace sectiontest
{
// A flow whose clock and front-end notice the test drives: the notice
// shows when asked while hidden, and is gone a few frames after a hide.
struct ClockedFlow : GameFlowController
{
    // The test's clock in seconds. It stays at 0 until a test moves it, so a load becomes slow
    // only where a test says so.
    float now = 0.0f;
    int32_t shows = 0;
    int32_t hides = 0;
    bool noticeUp = false;
    // -1 until a hide is asked for, then the queries left before the notice is gone, and 0 once it
    // is. It does not return to -1, so one flow counts one hide.
    int32_t hideFrames = -1;
    float GetRealtime() override { return now; }
    void ShowSlowLoadNotice() override
    {
        // Counts appearances, not calls: asking again while the notice is up changes nothing, so
        // the loader may ask each frame and shows still reads 1.
        if (!noticeUp)
        {
            noticeUp = true;
            ++shows;
        }
    }
    void HideSlowLoadNotice(bool) override
    {
        if (noticeUp && hideFrames < 0)
        {
            ++hides;
            hideFrames = 3;
        }
    }
    bool IsSlowLoadNoticeGone() override
    {
        // Each query takes one off, so 3 becomes 2, 1, 0, and the third query already answers
        // true. At 0 the left test stops the count from running below zero.
        if (hideFrames > 0 && --hideFrames == 0)
            noticeUp = false;
        return !noticeUp;
    }
    ZERUZ_CLASS(ClockedFlow, GameFlowController, "Game.dll", "GameTests", "ClockedFlow") {}
};

// Set by StartScripting and destroyed and cleared by StopScripting; a raw pointer, because the
// manager is an engine object and not a managed one.
MonoManager* g_Manager = nullptr;
void RegisterScriptingClasses()
{
    RegisterMonoManagerClass();
    RegisterMonoBehaviourClass();
}
void StartScripting()
{
    const char* const args[] = {""};
    // ASSERT_TRUE returns from the function on failure, which is why this step has to be a void
    // function; nothing below runs without a runtime.
    ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
    CreateManagedAttributeManager();
    g_Manager = static_cast<MonoManager*>(::Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.AudioModule.dll", "Game.dll"})
        g_Manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    // One value for each name pushed above, in the same order: four names, four values. Adding an
    // assembly to the loop needs a value here too.
    g_Manager->m_AssemblyTypes = {2, 2, 2, 1};
    // Comes last, once both lists are filled.
    g_Manager->AwakeFromLoad(0);
}
void StopScripting()
{
    // The static reference goes first, so that the session is no longer held from here when the
    // collection and the finalizers run. Both need the runtime, so they come before the cleanup at
    // the end.
    Game::Services::m_hSession = nullptr;
    RuntimeGCCollect();
    RuntimeRunFinalizers();
    DestroySingleObject(g_Manager);
    g_Manager = nullptr;
    DestroyManagedAttributeManager();
    CleanupScriptingRuntime();
}
const scenetest::EnvironmentExtension s_Scripting{&RegisterScriptingClasses, &StartScripting, &StopScripting};
[[maybe_unused]] const bool s_Extended = [] {
    // Runs during static initialization, before main, so the extension is in place before the
    // first test starts. The bool exists only to carry this call, hence maybe_unused.
    scenetest::SetEnvironmentExtension(&s_Scripting);
    return true;
}();

// Mind the argument order: the end frame comes before the start frame. Spec(4, "Gamma", 900, 60)
// runs from frame 60 to frame 900.
Ref<LevelSectionEntry> Spec(int32_t id, const char* scene, int32_t endFrame, int32_t startFrame)
{
    Ref<LevelSectionEntry> s = rt::New<LevelSectionEntry>();
    s->m_iId = id;
    s->m_hSceneName = rt::NewString(scene);
    s->m_iEndFrame = endFrame;
    s->m_iStartFrame = startFrame;
    return s;
}

class SectionLoading : public scenetest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The names here and in SetBuildScenes below keep the same order: level0 is Title, level1
        // is Beta, level2 is Gamma.
        Build(scenetest::LevelDescription("level0", "Title") + scenetest::LevelDescription("level1", "Beta") +
              scenetest::LevelDescription("level2", "Gamma"));
        SetBuildScenes({"Title", "Beta", "Gamma"});
        // Title is loaded as the scene that stays. The level scenes are added to it, so a loaded
        // level gives a scene count of 2 and an unloaded one leaves 1.
        ZE::SceneManagement::SceneManager::LoadScene(rt::NewString("Title"));
        GetPreloadManager().UpdatePreloading();
        m_Flow = rt::New<ClockedFlow>();
        // The flow is also published as the current session. A test that makes its own flow has to
        // replace both references, or the two would name different objects.
        Game::Services::m_hSession = m_Flow;
    }
    void TearDown() override
    {
        // The static outlives the fixture, so it is cleared by hand, and before the base class
        // takes the scenes down.
        Game::Services::m_hSession = nullptr;
        m_Flow = nullptr;
        SceneFixture::TearDown();
    }
    // One frame: the preload manager steps, then the loader.
    bool Frame()
    {
        // The preload manager goes first, so the loader below sees the progress made in this same
        // frame.
        GetPreloadManager().UpdatePreloading();
        // Gives the loading thread real time to read. Without the pause, a limit of 500 frames
        // could be used up before the file has been read.
        Thread::Sleep(0.001);
        try
        {
            // True means still busy, false means ready to play.
            return m_Flow->UpdateLevelLoading(true);
        }
        catch (System::Exception* e)
        {
            ADD_FAILURE() << "raised " << typeid(*e).name() << ": "
                          << (e->_message.Get() != nullptr ? rt::ToUtf8(e->_message.Get()) : std::string());
            // Answers busy after a raised exception, so that a loop waiting for ready runs into
            // its own frame limit and does not take the failure for success.
            return true;
        }
    }
    // Keeps the order of the arguments: the position in this list is the section index the flow
    // works with.
    Ref<List<Ref<LevelSectionEntry>>> Specs(std::initializer_list<Ref<LevelSectionEntry>> specs)
    {
        Ref<List<Ref<LevelSectionEntry>>> list = rt::New<List<Ref<LevelSectionEntry>>>();
        for (const Ref<LevelSectionEntry>& s : specs)
            list->Add(s);
        return list;
    }
    // Takes an index of a scene entry, not of a section. The two differ when sections share a
    // scene: with ids 4, 4 and 7, section 2 uses entry 1.
    Game::LoadedSceneEntry* Scene(int32_t i) { return m_Flow->m_hLoadedScenes->get_Item(i).Get(); }
    // Makes a runner that only knows its level id. It does not reach the flow by itself: a test
    // either passes it to OnRunnerSetUp or writes it into a scene entry.
    Ref<Game::LevelRunner> Runner(int32_t id)
    {
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Runner"));
        Ref<Game::LevelRunner> r = go->AddComponent<Game::LevelRunner>();
        r->m_iLevelId = id;
        return r;
    }
    // Frames until the entry reaches the state; false past the limit.
    bool FramesUntil(int32_t scene, int32_t state, int limit = 500)
    {
        for (int i = 0; i < limit; ++i)
        {
            // Looked at before stepping, so an entry already in the state costs no frame. The
            // match is exact: a state entered and left within one frame would be missed.
            if (Scene(scene)->m_iLoadState == state)
                return true;
            Frame();
        }
        // One more look, since the last frame of the loop may have brought the state.
        return Scene(scene)->m_iLoadState == state;
    }
    // The engine's time manager, which the time scale lives in; the
    // environment's teardown deletes what its slot holds.
    void InstallTime()
    {
        TimeManager* time = new TimeManager();
        time->Reset();
        time->AwakeFromLoad();
        time->ResetTime(true);
        // The slot is filled last, with a manager that has already been reset. The tests call this
        // before their first use of ZE::Time.
        SetGlobalManagerSlot(kTimeManagerManager, time);
    }
    Ref<ClockedFlow> m_Flow;
};
}  // namespace sectiontest
using sectiontest::SectionLoading;
using sectiontest::Spec;

TEST_F(SectionLoading, SectionsOfOneIdShareTheFirstNamedSceneAndInnerSectionsEndAt28800)
{
    // With an empty list the progress is 1, whereas entries that have begun to load are counted in
    // percent, as the next test shows.
    EXPECT_EQ(m_Flow->GetLoadProgress(), 1.0f) << "no loaded scenes yet";
    EXPECT_FALSE(m_Flow->IsLevelLoaded());
    EXPECT_TRUE(m_Flow->IsLastSectionAhead()) << "nothing sectioned";
    // Scene entries are made per id. Both sections of id 4 get entry 0, which keeps the name Beta
    // although the second asked for Gamma; id 7 gets entry 1. That makes three sections over two
    // entries.
    m_Flow->BeginLevel(nullptr, Specs({Spec(4, "Beta", 600, 0), Spec(4, "Gamma", 900, 60), Spec(7, "Gamma", 1200, 120)}));
    ASSERT_EQ(m_Flow->m_hSections->get_Count(), 3);
    ASSERT_EQ(m_Flow->m_hLoadedScenes->get_Count(), 2);
    EXPECT_EQ(rt::ToUtf8(Scene(0)->m_sSceneName.Get()), "Beta") << "the first name wins";
    EXPECT_EQ(rt::ToUtf8(Scene(1)->m_sSceneName.Get()), "Gamma");
    // The end frames 600 and 900 are replaced because another section follows them. Only the last
    // section keeps its own 1200, and the start frames stay as given.
    const int32_t scenes[] = {0, 0, 1}, ends[] = {GameFlowController::kInnerSectionEndFrame, GameFlowController::kInnerSectionEndFrame, 1200},
                  starts[] = {0, 60, 120};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<LevelSectionEntry> s = m_Flow->m_hSections->get_Item(i);
        EXPECT_EQ(s->m_iSceneIndex, scenes[i]) << i;
        EXPECT_EQ(s->m_iEndFrame, ends[i]) << i;
        EXPECT_EQ(s->m_iStartFrame, starts[i]) << i;
        EXPECT_FALSE(s->m_bOnAlternateSession);
    }
    EXPECT_EQ(m_Flow->m_iSectionIndex, 0);
    // Beginning a level selects section 0 but does not start its time.
    EXPECT_EQ(m_Flow->m_fSectionTime, GameFlowController::kNever);
    EXPECT_TRUE(m_Flow->IsLevelLoaded());
    EXPECT_FALSE(m_Flow->IsLastSectionAhead());
    EXPECT_EQ(m_Flow->GetLoadProgress(), 0.0f) << "entries without an operation count 0";
    // Inactive: busy, and nothing moves.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_Flow->UpdateLevelLoading(false));
    // An inactive update asks for no scene and leaves the load start at -1, so the time spent
    // waiting here does not count towards a slow load.
    EXPECT_EQ(Scene(0)->m_iLoadState, 0);
    EXPECT_EQ(Scene(0)->m_hLoadOp.Get(), nullptr);
    EXPECT_EQ(m_Flow->m_hUnloadAssetsOp.Get(), nullptr);
    EXPECT_EQ(m_Flow->m_fLoadStartTime, -1.0f);
}

TEST_F(SectionLoading, EveryScenePreloadsAtOnceAndEachActivatesInItsTurn)
{
    m_Flow->BeginLevel(nullptr, Specs({Spec(1, "Beta", 600, 0), Spec(2, "Gamma", 900, 60)}));
    // The load states this test walks through: 0 untouched, 1 scene requested, 2 runner
    // registered, 3 runner begun, 7 finished.
    ASSERT_TRUE(FramesUntil(0, 1));
    ASSERT_NE(Scene(0)->m_hLoadOp.Get(), nullptr);
    // Scene 1 already has its operation while section 0 is still the current one; only its
    // activation has to wait.
    ASSERT_NE(Scene(1)->m_hLoadOp.Get(), nullptr) << "requested in the same pass";
    // Section 0's scene activates once held at 90 %; section 1's stays held.
    for (int i = 0; i < 500 && !Scene(0)->m_hLoadOp->get_isDone(); ++i)
        Frame();
    ASSERT_TRUE(Scene(0)->m_hLoadOp->get_isDone());
    for (int i = 0; i < 20; ++i)
        Frame();
    // Its loading thread may still be reading when the machine is busy.
    for (int i = 0; i < 500 && Scene(1)->m_hLoadOp->get_progress() < 0.9f; ++i)
        Frame();
    // An exact comparison works because a held operation reports the constant 0.9f itself, not a
    // sum that comes near it.
    EXPECT_EQ(Scene(1)->m_hLoadOp->get_progress(), 0.9f);
    // This flag is what holds the scene: while it is false the operation stays at 0.9 and does not
    // become done, however many frames pass.
    EXPECT_FALSE(Scene(1)->m_hLoadOp->get_allowSceneActivation());
    EXPECT_FALSE(Scene(1)->m_hLoadOp->get_isDone());
    // The progress is the mean over the scene entries in percent: the finished one counts 100, the
    // held one 90, which gives 95.
    EXPECT_EQ(m_Flow->GetLoadProgress(), (100.0f + 90.0f) / 2.0f);
    // The runner of section 0 registers: begun streamed, then handed back.
    Ref<Game::LevelRunner> first = Runner(1);
    m_Flow->OnRunnerSetUp(Runner(99));  // matches no section
    // A runner whose id no entry carries is ignored, so the entry still waits for its own.
    EXPECT_EQ(Scene(0)->m_iLoadState, 1);
    // Registering only marks the entry, moving it from 1 to 2. The runner is begun by the next
    // loader update, which moves it to 3.
    m_Flow->OnRunnerSetUp(first);
    EXPECT_EQ(Scene(0)->m_iLoadState, 2);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Scene(0)->m_iLoadState, 3);
    EXPECT_EQ(first->m_iRunState, 1);
    EXPECT_TRUE(first->m_iStartMode) << "begun for streamed play";
    // Handing the runner back does not finish the entry by itself either; the frame after it sets
    // 7 and moves on to section 1.
    m_Flow->OnRunnerDespawned(first);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Scene(0)->m_iLoadState, 7);
    EXPECT_EQ(m_Flow->m_iSectionIndex, 1);
    // Section 1 now activates, registers and goes through audio and warm-up.
    ASSERT_TRUE(FramesUntil(1, 1));
    for (int i = 0; i < 500 && !Scene(1)->m_hLoadOp->get_isDone(); ++i)
        Frame();
    ASSERT_TRUE(Scene(1)->m_hLoadOp->get_isDone());
    Ref<Game::LevelRunner> second = Runner(2);
    // Two different offsets, so it shows which one wins: the runner's own 5 has to give way to the
    // section's 30, as its override flag is set.
    second->m_iBeatOffsetFrames = 5;
    m_Flow->m_hSections->get_Item(1)->m_bOverrideMusicOffset = true;
    m_Flow->m_hSections->get_Item(1)->m_iMusicOffsetFrames = 30;
    m_Flow->OnRunnerSetUp(second);
    // Begins the runner, as for section 0. Without this frame it would be handed back before it
    // had started.
    Frame();
    m_Flow->OnRunnerDespawned(second);
    EXPECT_EQ(second->m_iBeatOffsetFrames, 30);
    int frames = 0;
    // Counts the busy frames only. The limit of 50 turns a loader that never gets ready into a
    // failed check and not into an endless loop.
    while (Frame() && frames < 50)
        ++frames;
    EXPECT_LT(frames, 50) << "ready";
    // With the last section loaded the index goes back to 0, so play starts at the first section
    // and not at the one loaded last.
    EXPECT_EQ(m_Flow->m_iSectionIndex, 0);
    EXPECT_EQ(m_Flow->m_fLoadProgress, 100.0f);
    EXPECT_EQ(m_Flow->m_hUnloadAssetsOp.Get(), nullptr);
    // The test's clock was never moved, so this load took 0 seconds however long the frames really
    // lasted.
    EXPECT_EQ(m_Flow->shows, 0);
}

TEST_F(SectionLoading, ASlowLoadShowsTheNoticeOnceAndStaysBusyUntilItHasFaded)
{
    m_Flow->BeginLevel(nullptr, Specs({Spec(1, "Beta", 600, 0)}));
    ASSERT_TRUE(FramesUntil(0, 1));
    // Read back and not assumed, so the limits below are measured from the moment the loader
    // itself noted.
    const float started = m_Flow->m_fLoadStartTime;
    // The limit itself still counts as in time: the notice needs more than kSlowLoadSeconds, hence
    // 12.5 s for the next step.
    m_Flow->now = started + GameFlowController::kSlowLoadSeconds;
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(m_Flow->m_bSlowLoadNotice) << "12 s exactly is not slow";
    m_Flow->now = started + 12.5f;
    // Five frames past the limit must still give a single appearance of the notice.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Frame());
    EXPECT_TRUE(m_Flow->m_bSlowLoadNotice);
    EXPECT_EQ(m_Flow->shows, 1);
    // Ready underneath: the notice is hidden and loading stays busy until it is gone.
    Scene(0)->m_iLoadState = 7;
    // The hide and the first query fall in this same frame: the countdown is set to 3 and is
    // already 2 when the frame ends.
    EXPECT_TRUE(Frame());
    EXPECT_EQ(m_Flow->hides, 1);
    // The notice is gone on its third query: ready on the third frame.
    int frames = 1;
    // Starts at 1 for the frame above. The second frame is busy and makes it 2; the third answers
    // ready and is not counted, hence the + 1 in the check.
    while (Frame() && frames < 20)
        ++frames;
    EXPECT_EQ(frames + 1, 3);
    EXPECT_EQ(m_Flow->shows, 1);
}

TEST_F(SectionLoading, AMissingSceneOrARunnerThatNeverRegistersFailsOnceInsteadOfWaiting)
{
    // Two ways to fail: Nowhere is not among the build scenes, so its request is refused; Beta
    // loads, but no runner ever registers for it.
    struct Case { const char* scene; bool missing; } cases[] = {
        {"Nowhere", true},
        {"Beta", false},
    };
    for (const Case& c : cases)
    {
        // A failure stays with its flow, so each case begins with a new one.
        m_Flow = rt::New<sectiontest::ClockedFlow>();
        Game::Services::m_hSession = m_Flow;
        m_Flow->BeginLevel(nullptr, Specs({Spec(1, c.scene, 600, 0)}));
        // Capturing starts before the first frame, as the error is written at some point inside
        // the loop below.
        scenetest::CaptureLog(true);
        int frames = 0;
        while (!m_Flow->HasLevelLoadFailed() && frames < 1000)
        {
            EXPECT_TRUE(Frame());
            ++frames;
        }
        ASSERT_TRUE(m_Flow->HasLevelLoadFailed()) << c.scene;
        // The failed flow goes on being updated and has to stay busy. The error count below covers
        // these ten frames too, so a message repeated per frame would show.
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(Frame()) << "busy, without more errors";
        int errors = 0;
        // Matches part of the message's text, so a change of its wording has to be made here as
        // well.
        for (const std::string& line : scenetest::LogLines())
            errors += line.find("Level section 1 cannot start") != std::string::npos ? 1 : 0;
        scenetest::CaptureLog(false);
        EXPECT_EQ(errors, 1) << c.scene;
        // The frame count tells the two failures apart: a refused request fails before the runner
        // wait could have run out, while Beta uses up its loading frames and then the whole wait.
        if (c.missing)
            EXPECT_LT(frames, GameFlowController::kRunnerWaitFrames) << "failed at the refused request";
        else
            EXPECT_GT(frames, GameFlowController::kRunnerWaitFrames) << "the scene got its frames first";
        m_Flow->UnloadLevel();
        // The unload operations only advance when the preload manager steps, so both have to be
        // driven together or the loop would not end.
        while (m_Flow->UpdateUnloading())
            GetPreloadManager().UpdatePreloading();
    }
}

TEST_F(SectionLoading, UnloadingAsksOncePerSectionAndSettlesOnTheTenthFrame)
{
    // Without a music player only the players go.
    m_Flow->SetPlayerRaw(rt::New<Game::Character>());
    m_Flow->BeginLevel(nullptr, Specs({Spec(1, "Beta", 600, 0), Spec(1, "Beta", 900, 0)}));
    // Without a music player the flow lets go of the player but requests no unload and still
    // counts the level as loaded.
    m_Flow->UnloadLevel();
    EXPECT_EQ(m_Flow->GetPlayer(), nullptr);
    EXPECT_EQ(m_Flow->m_hSceneUnloadOps->get_Count(), 0);
    EXPECT_TRUE(m_Flow->IsLevelLoaded()) << "no scene is unloaded";

    // With one: load Beta (shared by both sections), then leave.
    Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Music"));
    Ref<Game::MusicTrackPlayer> music = go->AddComponent<Game::MusicTrackPlayer>();
    ASSERT_NE(music, nullptr);
    // A new flow, since the one above still holds its level.
    m_Flow = rt::New<sectiontest::ClockedFlow>();
    Game::Services::m_hSession = m_Flow;
    m_Flow->BeginLevel(music, Specs({Spec(1, "Beta", 600, 0), Spec(1, "Beta", 900, 0)}));
    ASSERT_TRUE(FramesUntil(0, 1));
    for (int i = 0; i < 500 && !Scene(0)->m_hLoadOp->get_isDone(); ++i)
        Frame();
    // Title and Beta: two sections of one id have loaded the scene once.
    ASSERT_EQ(ZE::SceneManagement::SceneManager::get_sceneCount(), 2);
    // A state the level's animator entered is forgotten with its scenes.
    const Ref<Game::ObjectFactory> previousFactory = Game::Services::m_hObjectFactory;
    Ref<Game::ObjectFactory> factory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
    // The factory is a static shared with other tests, so the previous one is kept above and put
    // back once the records have been checked.
    Game::Services::m_hObjectFactory = factory;
    Ref<Game::AnimatorStateTracker> states = rt::New<Game::AnimatorStateTracker>();
    factory->SetAnimatorStates(states);
    // One record is enough: it makes the 0 after unloading mean that the list was emptied, not
    // that it had never been filled.
    states->Register(rt::New<ZE::Animator>(), nullptr, ZE::AnimatorStateInfo{}, 0);
    m_Flow->UnloadLevel();
    EXPECT_EQ(states->m_hRecords->get_Count(), 0);
    Game::Services::m_hObjectFactory = previousFactory;
    // Requests follow the sections and not the scenes: Beta is loaded once but asked for twice,
    // and the second request must do no harm.
    EXPECT_EQ(m_Flow->m_hSceneUnloadOps->get_Count(), 2) << "one request per section";
    EXPECT_EQ(m_Flow->m_iSectionIndex, -1);
    EXPECT_FALSE(m_Flow->IsLevelLoaded());
    EXPECT_EQ(m_Flow->m_hMusicPlayer, nullptr);
    // Count the calls from the one that first finds the assets operation done.
    int afterDone = 0, calls = 0;
    bool result = true;
    while (result && calls < 1000)
    {
        // Read before the call, because the call itself may move the operation on. A call counts
        // when it found the operation done on entry.
        const bool done = m_Flow->m_hUnloadAssetsOp != nullptr && m_Flow->m_hUnloadAssetsOp->get_isDone();
        result = m_Flow->UpdateUnloading();
        ++calls;
        // The second half covers an operation that turns out done within the call: the settle
        // count is then already 1, and this call has to be counted as the first.
        if (done || (m_Flow->m_hUnloadAssetsOp != nullptr && m_Flow->m_hUnloadAssetsOp->get_isDone() && afterDone == 0 && m_Flow->m_iUnloadFrames == 1))
            ++afterDone;
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(afterDone, GameFlowController::kUnloadSettleFrames);
    EXPECT_EQ(m_Flow->m_iUnloadFrames, GameFlowController::kUnloadSettleFrames);
    // Title is left, so Beta is gone although two requests named it.
    EXPECT_EQ(ZE::SceneManagement::SceneManager::get_sceneCount(), 1);
}

TEST_F(SectionLoading, LeavingResetsTheInputsPlayStateAndDestroysTheLevelPoolsWithOrWithoutAMusicPlayer)
{
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    Ref<ZE::GameObject> prefab = rt::New<ZE::GameObject>(rt::NewString("Pooled"));
    // Both ways out are tried, because without a music player the scenes stay loaded and the
    // resets must happen all the same.
    for (bool withMusic : {false, true})
    {
        m_Flow = rt::New<sectiontest::ClockedFlow>();
        Game::Services::m_hSession = m_Flow;
        Ref<Game::MusicTrackPlayer> music;
        if (withMusic)
            music = rt::New<ZE::GameObject>(rt::NewString("Music"))->AddComponent<Game::MusicTrackPlayer>();
        m_Flow->BeginLevel(music, Specs({Spec(1, "Beta", 600, 0)}));
        // Two pools from one prefab that differ only in lifetime: this one belongs to the level,
        // the next to the whole run.
        const int32_t level = Game::PrefabPool::EnsureLevelPool(rt::NewString("SectionThing"), prefab, 1);
        const int32_t whole = Game::PrefabPool::EnsurePool(rt::NewString("RunThing"), prefab, 1);
        // The three values differ from their reset values of 0, -1 and true, so a reset that
        // leaves one out is noticed.
        input->m_fActionHoldTime = 2.5f;
        input->m_iLastActionId = 4;
        input->m_bRingDone = false;
        m_Flow->UnloadLevel();
        EXPECT_EQ(input->m_fActionHoldTime, 0.0f) << withMusic;
        EXPECT_EQ(input->m_iLastActionId, -1) << withMusic;
        EXPECT_TRUE(input->m_bRingDone) << withMusic;
        EXPECT_EQ(Game::PrefabPool::IndexOf(rt::NewString("SectionThing")), -1) << withMusic;
        EXPECT_EQ(Game::PrefabPool::IndexOf(rt::NewString("RunThing")), whole) << "a pool of the whole run stays";
        // The pool is gone but its name still owns the index: asking again gives the same number,
        // so an index kept from before stays valid.
        EXPECT_EQ(Game::PrefabPool::EnsureLevelPool(rt::NewString("SectionThing"), prefab, 1), level) << "the name keeps its slot";
        // Removes the pool the line above has just made again, so the second pass does not start
        // with it.
        Game::PoolRegistry::ClearLevelPools();
        EXPECT_EQ(m_Flow->IsLevelLoaded(), !withMusic);
        while (m_Flow->UpdateUnloading())
            GetPreloadManager().UpdatePreloading();
    }
    // TearDown clears only the session, so the input has to be taken out here.
    Game::Services::m_hInput = nullptr;
}

TEST_F(SectionLoading, TheTimeToTheNextOwnSectionCountsFromTheSongToItsRunnersStartAndInTheLastToTheRunnersEnd)
{
    EXPECT_EQ(m_Flow->GetTimeToNextSection(), GameFlowController::kNever) << "no level, no runner";
    // One scene played by itself: the runner's end less its level time.
    Ref<Game::LevelRunner> only = Runner(1);
    only->m_fTimelineLength = 30.0f;
    only->m_fLevelTime = 12.5f;
    m_Flow->m_hRunner = only;
    // 30 - 12.5 = 17.5 seconds. With no sections, the time runs to the end of the only runner.
    EXPECT_EQ(m_Flow->GetTimeToNextSection(), 17.5f);

    // Three sections, the second on the alternate session.
    m_Flow->BeginLevel(nullptr, Specs({Spec(1, "Beta", 600, 0), Spec(2, "Gamma", 900, 0), Spec(3, "Beta", 1200, 0)}));
    Ref<Game::LevelRunner> runners[] = {Runner(1), Runner(2), Runner(3)};
    // In frames at 60 per second. A section's music starts at its start frame plus its beat
    // offset.
    const int32_t starts[] = {0, 600, 1500}, offsets[] = {0, 30, 90};
    for (int32_t i = 0; i < 3; ++i)
    {
        runners[i]->m_iStartFrame = starts[i];
        runners[i]->m_iBeatOffsetFrames = offsets[i];
        // Length and level time are the same for the three runners, so the time to the end is 40 -
        // 4 = 36 whichever runner is asked.
        runners[i]->m_fTimelineLength = 40.0f;
        runners[i]->m_fLevelTime = 4.0f;
        // Goes through the section's scene index, as a runner belongs to the scene entry and not
        // to the section.
        Scene(m_Flow->m_hSections->get_Item(i)->m_iSceneIndex)->m_hRunner = runners[i];
    }
    m_Flow->m_fMusicTime = 10.0f;
    m_Flow->m_hRunner = runners[0];
    // In seconds, with the song at 10: section 1 starts at 630 / 60 = 10.5, so 0.5 are left. If it
    // is on the alternate session it is skipped for section 2 at 1590 / 60 = 26.5, leaving 16.5.
    // The last section gives 36.
    struct Case { int32_t section; bool secondOnAlternate; float expected; } cases[] = {
        {0, false, (600 + 30) * 0.016666668f - 10.0f},
        {0, true, (1500 + 90) * 0.016666668f - 10.0f},
        {1, false, (1500 + 90) * 0.016666668f - 10.0f},
        {2, false, 40.0f - 4.0f},
    };
    for (const Case& c : cases)
    {
        m_Flow->m_iSectionIndex = c.section;
        m_Flow->m_hSections->get_Item(1)->m_bOnAlternateSession = c.secondOnAlternate;
        EXPECT_FLOAT_EQ(m_Flow->GetTimeToNextSection(), c.expected) << c.section << " " << c.secondOnAlternate;
    }
    // The last section ahead is on the alternate session: none of the
    // flow's own follows.
    m_Flow->m_iSectionIndex = 1;
    m_Flow->m_hSections->get_Item(2)->m_bOnAlternateSession = true;
    // Section 2 is skipped and nothing comes after it, so section 1 is treated like the last: 40 -
    // 4.
    EXPECT_FLOAT_EQ(m_Flow->GetTimeToNextSection(), 36.0f);
}

TEST_F(SectionLoading, OnlyTheFirstCrashCountsAndANonFinalOneFreezesTimeAtAThousandth)
{
    InstallTime();
    // A crash that is not final gives state 1 and the slowed time; a final one gives state 2 and
    // intro mode 1 and leaves the time scale alone.
    struct Case { bool final; int32_t state, intro; float timeScale; } cases[] = {
        {false, 1, 0, GameFlowController::kCrashTimeScale},
        {true, 2, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The case before leaves 0.5 behind, so the scale is set again for the check of the final
        // crash.
        ZE::Time::set_timeScale(1.0f);
        m_Flow = rt::New<sectiontest::ClockedFlow>();
        Game::Services::m_hSession = m_Flow;
        m_Flow->OnCrash(c.final, 0);
        EXPECT_TRUE(m_Flow->m_bLevelEnded);
        EXPECT_EQ(m_Flow->m_iState, c.state);
        EXPECT_EQ(m_Flow->m_iIntroMode, c.intro);
        EXPECT_EQ(ZE::Time::get_timeScale(), c.timeScale) << "a freeze, never 0";
        // The level has ended: a second crash of either kind changes nothing.
        ZE::Time::set_timeScale(0.5f);
        // Neither kind of crash sets state 9 or a scale of 0.5, so any effect of the second crash
        // would be seen.
        m_Flow->SetState(9);
        m_Flow->OnCrash(!c.final, 0);
        EXPECT_EQ(m_Flow->m_iState, 9);
        EXPECT_EQ(m_Flow->m_iIntroMode, c.intro);
        EXPECT_EQ(ZE::Time::get_timeScale(), 0.5f);
    }
    ZE::Time::set_timeScale(1.0f);
}

TEST_F(SectionLoading, ARestartResetsTheInputARunFromTheStartIsANewPlayForTheHintsAndALinkedSectionPlaysAlong)
{
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    Ref<Game::HintTracker> hints = Game::Services::GetHints();
    m_Flow->BeginLevel(nullptr, Specs({Spec(1, "Beta", 600, 30), Spec(2, "Gamma", 900, 90)}));
    Ref<Game::LevelRunner> first = Runner(1), second = Runner(2);
    // The runners are written straight into the entries, as a restart needs them there but not the
    // loading that normally brings them.
    Scene(0)->m_hRunner = first;
    Scene(1)->m_hRunner = second;
    Ref<Game::GameSessionState> alternate = Game::Services::GetSession(true);
    // Frame -1 means the section's own start, so the linked section gets its start frame 90; with
    // frame 200 it gets 200 too. In the cases without a link, linkedFrame is not looked at.
    struct Case { bool resetRun, linked; int32_t frame, linkedFrame; } cases[] = {
        {false, false, -1, -1},
        {true, false, -1, -1},
        {true, true, -1, 90},
        {false, true, 200, 200},
    };
    for (const Case& c : cases)
    {
        m_Flow->m_hSections->get_Item(1)->m_bOnAlternateSession = c.linked;
        // The alternate session and the runner are shared by the cases, so what a linked case left
        // is removed before the next.
        alternate->m_hRunner = nullptr;
        second->m_bPlaying = false;
        input->m_fActionHoldTime = 1.5f;
        hints->m_iRetryCount = 3;
        m_Flow->RestartSection(c.frame, c.resetRun, false);
        EXPECT_EQ(input->m_fActionHoldTime, 0.0f) << c.resetRun << c.linked;
        // The retry count is cleared only when the run is reset, while the input's hold time above
        // is cleared by any restart.
        EXPECT_EQ(hints->m_iRetryCount, c.resetRun ? 0 : 3) << c.resetRun << c.linked;
        EXPECT_EQ(m_Flow->m_hRunner, first);
        EXPECT_EQ(alternate->m_hRunner.Get(), c.linked ? second.Get() : nullptr) << c.resetRun << c.linked;
        EXPECT_EQ(second->m_bPlaying, c.linked);
        // Compared in whole frames, so the rounding of the stored seconds does not matter.
        if (c.linked)
            EXPECT_EQ(Game::FrameTime::ToFrames(alternate->m_hCheckpoint->time), c.linkedFrame) << c.frame;
    }
    // The alternate session comes from Services and not from the fixture, so the runner put there
    // is taken out by hand.
    alternate->m_hRunner = nullptr;
    Game::Services::m_hInput = nullptr;
}

TEST_F(SectionLoading, ARestartFromTheSectionStartEntersTheLevelAndOneAtAFrameKeepsTheState)
{
    m_Flow->BeginLevel(nullptr, Specs({Spec(1, "Beta", 600, 30)}));
    Ref<Game::LevelRunner> runner = Runner(1);
    Scene(0)->m_hRunner = runner;
    // Set beforehand, so that the false checked below can only come from the restart.
    m_Flow->m_bLevelEnded = true;
    m_Flow->RestartSection(-1, true, false);
    EXPECT_EQ(m_Flow->m_iState, 7) << "EnterLevel";
    EXPECT_EQ(m_Flow->m_hRunner, runner);
    EXPECT_TRUE(runner->m_bPlaying);
    EXPECT_FALSE(m_Flow->m_bLevelEnded) << "a section start clears it";
    // A state other than the 7 that entering the level gives, so a restart that entered it again
    // would be noticed.
    m_Flow->SetState(3);
    m_Flow->RestartSection(120, false, false);
    EXPECT_EQ(m_Flow->m_iState, 3);
    // The state's first frame is not counted; the next adds the unscaled
    // delta (a single-scene level: no launch to wait for; without the
    // flow's set-up there is no overlay transition to end the state).
    // A stopped engine clock gives frames of 1/60 s unscaled; the in-game
    // pause keeps the play step from setting the time scale back to 1.
    m_Flow->m_hSections->Clear();
    m_Flow->m_bInputLocked = true;
    InstallTime();
    ZE::Time::set_timeScale(0.0f);
    // Both ticks pass a delta of 0, which shows that the state's time comes from the unscaled
    // clock and not from the argument.
    m_Flow->TickFrame(0.0f);
    EXPECT_EQ(m_Flow->m_fStateTime, 0.0f);
    m_Flow->TickFrame(0.0f);
    EXPECT_EQ(GameFlowController::GetUnscaledDeltaTime(), GameFlowController::kFrameDelta);
    EXPECT_EQ(m_Flow->m_fStateTime, GameFlowController::kFrameDelta);
    ZE::Time::set_timeScale(1.0f);
}

ZERUZ_REGISTER(sectiontest::ClockedFlow)
