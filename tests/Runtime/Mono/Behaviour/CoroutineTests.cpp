// Coroutines through the real player loop: the frame and pass each yield
// kind resumes in, nested coroutines, waits on a coroutine handle, the
// ways of stopping, failures, and that no record outlives its coroutine.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace behaviourtest
{
namespace
{
class Coroutines : public testing::Test
{
protected:
    // Events from the reset and from the empty frame are cleared before the test body starts. The
    // record count is a baseline, so later checks compare against it and not against zero.
    void SetUp() override
    {
        ResetWorld();
        Frame();
        ClearEvents();
        m_Records = GetLiveCoroutineRecordCount();
    }
    void TearDown() override
    {
        // Destroying the game objects frees the coroutines they still own, so a test may end with
        // some pending. A record held by a handle stays, however, so tests that take a handle must
        // let it go before this point.
        ResetWorld();
        EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records) << "every record is freed with its coroutine";
    }

    // A game object "Y" with the coroutine script and a recorder, past its
    // first frame, events cleared.
    MonoBehaviour* MakeYielder(const char* name = "Y", bool withRecorder = true)
    {
        GameObject* go = MakeGameObject(name);
        // Without the recorder the event list holds coroutine steps and frame marks only, which
        // keeps expectations short when the position within the frame doesn't matter.
        MonoBehaviour* y = AddScript(*go, ClassOf<Yielder>());
        if (withRecorder)
            AddScript(*go, ClassOf<Recorder>());
        // Uses up Awake, OnEnable, Start and the first updates, so a test's events begin with an
        // ordinary frame.
        Frame();
        ClearEvents();
        return y;
    }

    size_t m_Records = 0;
};

Ref<System::Object> YieldNull() { return nullptr; }
Ref<System::Object> YieldZeroSeconds() { return rt::New<ZeruzEngine::WaitForSeconds>(0.0f); }
// 0.05 seconds is two and a half frames of 0.02. After two frames 0.04 has passed and the wait
// isn't due; after the third, 0.06 has, so the coroutine resumes there. The second wait is counted
// from that frame and ends in the sixth.
Ref<System::Object> YieldSeconds() { return rt::New<ZeruzEngine::WaitForSeconds>(0.05f); }
Ref<System::Object> YieldEndOfFrame() { return rt::New<ZeruzEngine::WaitForEndOfFrame>(); }
Ref<System::Object> YieldFixedUpdate() { return rt::New<ZeruzEngine::WaitForFixedUpdate>(); }
Ref<System::Object> YieldPlainObject() { return rt::New<System::Object>(); }
// A new object per call, because WaitFrames uses up its count.
Ref<System::Object> YieldWaitFrames() { return rt::New<WaitFrames>(2); }

TEST_F(Coroutines, EachYieldKindResumesInItsFrameAndPass)
{
    struct Case
    {
        const char* name;
        Ref<System::Object> (*yield)();
        int frames;
        const char* expected;
    };
    // "Y.step0" stands before the first frame's events because starting runs the coroutine up to
    // its first yield at once. The position of step1 and step2 among FixedUpdate, Update and
    // LateUpdate shows the pass, and the "--" marks show the frame. The null case runs one frame
    // more than it needs, to show that nothing is resumed after the end.
    const Case cases[] = {
        {"null: the next frame's update pass", &YieldNull, 3,
         "Y.step0 Y.FixedUpdate Y.Update Y.step1 Y.LateUpdate -- Y.FixedUpdate Y.Update Y.step2 Y.LateUpdate -- Y.FixedUpdate Y.Update Y.LateUpdate --"},
        {"zero seconds: also the next frame", &YieldZeroSeconds, 2,
         "Y.step0 Y.FixedUpdate Y.Update Y.step1 Y.LateUpdate -- Y.FixedUpdate Y.Update Y.step2 Y.LateUpdate --"},
        {"any other object: the next frame", &YieldPlainObject, 2,
         "Y.step0 Y.FixedUpdate Y.Update Y.step1 Y.LateUpdate -- Y.FixedUpdate Y.Update Y.step2 Y.LateUpdate --"},
        {"end of frame: after the frame's late update", &YieldEndOfFrame, 2,
         "Y.step0 Y.FixedUpdate Y.Update Y.LateUpdate Y.step1 -- Y.FixedUpdate Y.Update Y.LateUpdate Y.step2 --"},
        {"fixed update: after the next fixed step's scripts", &YieldFixedUpdate, 2,
         "Y.step0 Y.FixedUpdate Y.step1 Y.Update Y.LateUpdate -- Y.FixedUpdate Y.step2 Y.Update Y.LateUpdate --"},
        {"an enumerator of the script's own: when its MoveNext ends", &YieldWaitFrames, 4,
         "Y.step0 Y.FixedUpdate Y.Update Y.LateUpdate -- Y.FixedUpdate Y.Update Y.step1 Y.LateUpdate -- "
         "Y.FixedUpdate Y.Update Y.LateUpdate -- Y.FixedUpdate Y.Update Y.step2 Y.LateUpdate --"},
        {"0.05 seconds at 50 frames a second: the third frame after", &YieldSeconds, 6,
         "Y.step0 Y.FixedUpdate Y.Update Y.LateUpdate -- Y.FixedUpdate Y.Update Y.LateUpdate -- "
         "Y.FixedUpdate Y.Update Y.step1 Y.LateUpdate -- Y.FixedUpdate Y.Update Y.LateUpdate -- "
         "Y.FixedUpdate Y.Update Y.LateUpdate -- Y.FixedUpdate Y.Update Y.step2 Y.LateUpdate --"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* y = MakeYielder();
        // Set before the start, since the first step already calls it.
        Yielder::s_Yield = c.yield;
        EXPECT_NE(y->StartCoroutineByName("YieldTwice", nullptr), nullptr) << "pending after its first step";
        Frames(c.frames);
        EXPECT_EQ(Joined(), c.expected);
        // The count drops to zero only if the coroutine has run to its end, so this also catches
        // one left waiting.
        EXPECT_EQ(y->GetCoroutineCount(), 0u);
        // Each case uses the name "Y" again; without the reset, the previous case's object would
        // record into the same list.
        ResetWorld();
    }
}

TEST_F(Coroutines, NaNSecondsIsReportedAndStillScheduled)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    LogCapture log;
    // Comparisons with NaN are false, so no time ever counts as having reached the end of the
    // wait.
    Yielder::s_Yield = [] { return Ref<System::Object>(rt::New<ZeruzEngine::WaitForSeconds>(std::nanf(""))); };
    y->StartCoroutineByName("YieldTwice", nullptr);
    // Logged during the start, where the first yield is handled. The second yield is never
    // reached, hence exactly one message.
    EXPECT_EQ(log.Count("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."), 1u);
    Frames(3);
    EXPECT_EQ(Joined(), "Y.step0 -- -- --") << "never due";
    // Still pending when the test ends; TearDown frees it along with its owner.
    EXPECT_EQ(y->GetCoroutineCount(), 1u);
}

TEST_F(Coroutines, NestedCoroutineResumesItsParentWhenItEnds)
{
    struct Case
    {
        int childSteps;
        const char* expected;
    };
    // With no child steps the child ends inside the start, and the parent goes on before any frame
    // has run. With three, the start records the first "child", two frames record the others, and
    // the third frame brings "childEnd" with "parent1" right behind it. The fourth frame is empty.
    const Case cases[] = {
        {0, "Y.parent0 Y.childEnd Y.parent1 --"},
        {3, "Y.parent0 Y.child Y.child -- Y.child -- Y.childEnd Y.parent1 -- --"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.childSteps);
        MonoBehaviour* y = MakeYielder("Y", false);
        Yielder::s_ChildSteps = c.childSteps;
        y->StartCoroutineByName("Parent", nullptr);
        Frames(c.childSteps == 0 ? 1 : 4);
        EXPECT_EQ(Joined(), c.expected);
        EXPECT_EQ(y->GetCoroutineCount(), 0u);
        ResetWorld();
    }
}

namespace
{
// What a script's letting go of a coroutine handle does: the record is
// released once, and the handle's finalizer has nothing left to release.
void LetGoOfHandle(ScriptingObjectPtr handle)
{
    ReleaseCoroutineFromScript(CoroutineRecordFromScript(handle));
    rt::SuppressFinalize(static_cast<System::Object*>(handle));
}
}  // namespace

TEST_F(Coroutines, OneCoroutineHandleHasOneWaiter)
{
    MonoBehaviour* y0 = MakeYielder("Y0", false);
    MonoBehaviour* y1 = MakeYielder("Y1", false);
    MonoBehaviour* y2 = MakeYielder("Y2", false);
    // Started from an enumerator, not by name, because this form returns the handle that the other
    // two coroutines wait on.
    ScriptingObjectPtr handle = y0->StartCoroutineFromEnumerator(
        static_cast<System::Object*>(rt::FromObject<Yielder>(static_cast<System::Object*>(y0->GetInstance()))->Counted(2).GetObject()));
    ASSERT_NE(handle, nullptr);
    CoroutineRecord* record = CoroutineRecordFromScript(handle);
    // s_Yield is a plain function pointer, so its lambda can't capture. A static variable can be
    // used inside it without a capture.
    static ScriptingObjectPtr s_Handle;
    s_Handle = handle;
    Yielder::s_Yield = [] { return Ref<System::Object>(static_cast<System::Object*>(s_Handle)); };
    LogCapture log;
    y1->StartCoroutineByName("YieldTwice", nullptr);
    y2->StartCoroutineByName("YieldTwice", nullptr);
    // Y1 is the accepted waiter because it starts first; Y2's yield of the same handle is refused
    // during its start.
    EXPECT_EQ(log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!"), 1u);
    Frames(3);
    // The waiter resumes right after the awaited coroutine's last step; its
    // second wait finds the coroutine finished and goes on at once.
    EXPECT_EQ(Joined(), "Y0.counted Y1.step0 Y2.step0 Y0.counted -- Y0.countedEnd Y1.step1 Y1.step2 -- --");
    EXPECT_EQ(y2->GetCoroutineCount(), 0u) << "the refused waiter is never resumed and goes";
    // The handle keeps the ended record until the script lets it go.
    EXPECT_EQ(record->finished, 1u);
    // Needed before TearDown, which would otherwise count this record as left over.
    LetGoOfHandle(handle);
    s_Handle = nullptr;
}

TEST_F(Coroutines, StoppingByNameEnumeratorAndHandle)
{
    struct Case
    {
        const char* name;
        // The stop functions share one signature, and each uses just the arguments it needs. None
        // captures anything, so they convert to plain function pointers.
        void (*stop)(MonoBehaviour& y, ScriptingObjectPtr enumerator, CoroutineRecord* record);
        bool stopsIt;
    };
    const Case cases[] = {
        {"by name", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.StopCoroutineByName("Loop"); }, true},
        {"by another name", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.StopCoroutineByName("loop"); }, false},
        {"by a null name", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.StopCoroutineByName(nullptr); }, false},
        {"by enumerator", [](MonoBehaviour& y, ScriptingObjectPtr e, CoroutineRecord*) { y.StopCoroutineFromEnumerator(e); }, true},
        {"by a null enumerator", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.StopCoroutineFromEnumerator(nullptr); }, false},
        {"by handle", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord* r) { y.StopCoroutineObject(r); }, true},
        {"by a null handle", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.StopCoroutineObject(nullptr); }, false},
        {"all", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.StopAllCoroutines(); }, true},
        {"disabling the behaviour keeps it", [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.SetEnabled(false); }, false},
        {"deactivating the game object stops it",
         [](MonoBehaviour& y, ScriptingObjectPtr, CoroutineRecord*) { y.GetGameObjectPtr()->SetActive(false); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* y = MakeYielder("Y", false);
        CoroutineRecord* record = y->StartCoroutineByName("Loop", nullptr);
        ASSERT_NE(record, nullptr);
        // Taken while the coroutine is pending, so that stopping by enumerator gets the same
        // object the record runs.
        ScriptingObjectPtr enumerator = record->GetEnumerator();
        // Lets the loop be resumed once, so the stop meets a coroutine that is waiting after a
        // resume and not merely after its start.
        Frame();
        c.stop(*y, enumerator, record);
        Frames(2);
        // The start and the first frame give two "Y.loop" entries in both outcomes. The two frames
        // after the stop are either empty or add one entry each, which separates a real stop from
        // a refused one.
        EXPECT_EQ(Joined(), c.stopsIt ? "Y.loop Y.loop -- -- --" : "Y.loop Y.loop -- Y.loop -- Y.loop --");
        EXPECT_EQ(y->GetCoroutineCount(), c.stopsIt ? 0u : 1u);
        ResetWorld();
    }
}

// Started in a frame of its own, so no reference to the enumerator stays
// on this test's stack.
[[gnu::noinline]] void StartLoop(MonoBehaviour& y)
{
    y.StartCoroutineByName("Loop", nullptr);
}

TEST_F(Coroutines, APendingCoroutineSurvivesACollection)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    StartLoop(*y);
    // By now the pending coroutine is what keeps the enumerator reachable. If its record did not
    // hold on to it, the next frame would resume a collected object.
    ScriptingGCCollect();
    Frames(2);
    EXPECT_EQ(Joined(), "Y.loop Y.loop -- Y.loop --");
}

TEST_F(Coroutines, TwoOfOneMethodWaitingForTheNextFrameBothStopByName)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    y->StartCoroutineByName("Loop", nullptr);
    y->StartCoroutineByName("Loop", nullptr);
    // One call has to stop both. If one coroutine were left, the two frames below would each show
    // another "Y.loop".
    y->StopCoroutineByName("Loop");
    Frames(2);
    EXPECT_EQ(Joined(), "Y.loop Y.loop -- --");
    EXPECT_EQ(y->GetCoroutineCount(), 0u);
}

TEST_F(Coroutines, StoppingAHandleFromTheScriptKeepsTheRecordUntilReleased)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    ScriptingObjectPtr handle = y->StartCoroutineFromEnumerator(
        static_cast<System::Object*>(rt::FromObject<Yielder>(static_cast<System::Object*>(y->GetInstance()))->Loop().GetObject()));
    CoroutineRecord* record = CoroutineRecordFromScript(handle);
    ASSERT_NE(record, nullptr);
    y->StopCoroutineObject(record);
    Frame();
    EXPECT_EQ(Joined(), "Y.loop --");
    // Stopping ends the running but not the record: the handle still refers to it, so the count
    // stays one above the baseline until the handle is let go.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records + 1) << "held by its handle";
    LetGoOfHandle(handle);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records);
}

TEST_F(Coroutines, ReleasingTheHandleOfARunningCoroutineLeavesItRunning)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    ScriptingObjectPtr handle = y->StartCoroutineFromEnumerator(
        static_cast<System::Object*>(rt::FromObject<Yielder>(static_cast<System::Object*>(y->GetInstance()))->Counted(2).GetObject()));
    // Let go after the first step, while the coroutine is waiting. The record now belongs to the
    // running coroutine alone; the second "counted" and "countedEnd" show that it goes on, and
    // TearDown checks that the record is freed afterwards.
    LetGoOfHandle(handle);
    Frames(2);
    EXPECT_EQ(Joined(), "Y.counted Y.counted -- Y.countedEnd --");
}

TEST_F(Coroutines, ACoroutineThatStopsItselfIsNotResumed)
{
    struct Case
    {
        const char* name;
        // An Action and not a function pointer, because it is handed to SetAction and called by
        // the script in the middle of its own step.
        Action stop;
        const char* expected;
    };
    const Case cases[] = {
        {"by name", [](MonoBehaviour& y) { y.StopCoroutineByName("SelfStopping"); }, "Y.self0 Y.self1 -- -- --"},
        {"all", [](MonoBehaviour& y) { y.StopAllCoroutines(); }, "Y.self0 Y.self1 -- -- --"},
        {"by destroying its game object", [](MonoBehaviour& y) { Destroy(y.GetGameObjectPtr()); }, "Y.self0 Y.self1 -- -- --"},
        {"by destroying its behaviour", [](MonoBehaviour& y) { Destroy(&y); }, "Y.self0 Y.self1 -- -- --"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* y = MakeYielder("Y", false);
        // Runs in the first frame, while the coroutine's second step is executing. The body still
        // reaches its next yield after that, and the remaining two frames must not resume it.
        SetAction("Y.self1", c.stop);
        y->StartCoroutineByName("SelfStopping", nullptr);
        Frames(3);
        // Only the event list is checked here: two of the cases have destroyed the behaviour, so y
        // must not be used after the frames.
        EXPECT_EQ(Joined(), c.expected);
        ResetWorld();
    }
}

TEST_F(Coroutines, DestroyingTheOwnerDropsLongWaits)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    // At 0.02 seconds a frame this wait would last 5000 frames, far beyond the test.
    Yielder::s_Yield = [] { return Ref<System::Object>(rt::New<ZeruzEngine::WaitForSeconds>(100.0f)); };
    y->StartCoroutineByName("YieldTwice", nullptr);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records + 1);
    Destroy(y);
    // Checked before another frame runs, so the record has to be freed by the destruction itself
    // and not by a later pass over the waits.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records) << "not kept until the wait would end";
    Frame();
    EXPECT_EQ(Joined(), "Y.step0 --");
}

TEST_F(Coroutines, AnExceptionEndsTheCoroutineAndIsLoggedAgainstItsOwner)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    y->StartCoroutineByName("Throwing", nullptr);
    // The first step has already run; the exception is raised in the first of the two frames,
    // inside the capture. The second frame shows that the coroutine isn't resumed after failing.
    LogCapture log;
    Frames(2);
    EXPECT_EQ(Joined(), "Y.throw0 -- --");
    ASSERT_EQ(log.CountContaining("coroutine failed"), 1u);
    for (const LoggedEntry& e : log.Entries())
    {
        // Other messages may be in the log, so only the one carrying the exception text is
        // compared with the owner's ID. The count asserted above guarantees that there is such an
        // entry.
        if (e.message.find("coroutine failed") != std::string::npos)
        {
            EXPECT_EQ(e.instanceID, y->GetInstanceID());
        }
    }
    EXPECT_EQ(y->GetCoroutineCount(), 0u);
}

TEST_F(Coroutines, StartThatIsACoroutine)
{
    // Doesn't use MakeYielder, whose extra frame would hide the first call of Start.
    AddScript(*MakeGameObject("A"), ClassOf<CoroutineStart>());
    Frames(2);
    // Start's first step precedes the first Update. The null yield resumes in the next frame's
    // update pass, which comes after the scripts' own Update, so "Start1" follows "Update" there.
    EXPECT_EQ(Joined(), "A.Start0 A.Update -- A.Update A.Start1 --");
}

TEST_F(Coroutines, StartRefusals)
{
    MonoBehaviour* y = MakeYielder("Y", true);
    {
        LogCapture log;
        EXPECT_EQ(y->StartCoroutineByName("NoSuchMethod", nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine 'NoSuchMethod' couldn't be started!"), 1u);
    }
    {
        LogCapture log;
        y->GetGameObjectPtr()->SetActive(false);
        EXPECT_EQ(y->StartCoroutineByName("Loop", nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine 'Loop' couldn't be started because the the game object 'Y' is inactive!"), 1u);
        // The enumerator is null as well, yet the message is about the inactive game object, so
        // that check is the one that decides. No method name is known here, and the message has
        // none.
        EXPECT_EQ(y->StartCoroutineFromEnumerator(nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine couldn't be started because the the game object 'Y' is inactive!"), 1u);
        y->GetGameObjectPtr()->SetActive(true);
    }
    {
        LogCapture log;
        CoroutineRecord* record = nullptr;
        ScriptingObjectPtr notAnEnumerator = rt::New<System::Object>();
        // A plain object is no enumerator, so the start answers false and leaves the record null.
        // The game object is active again at this point, which rules out the earlier refusal.
        EXPECT_FALSE(y->StartCoroutine(notAnEnumerator, nullptr, &record));
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(log.Count("Coroutine couldn't be started!"), 1u);
    }
    {
        // Starting a coroutine while the game object is being deactivated.
        LogCapture log;
        // A coroutine result of a call made while the components are told.
        SetAction("Y.OnDisable", [y](MonoBehaviour&) { y->CallMethodOrCoroutine(y->GetScriptReference().FindMethod(y, "Loop"), nullptr); });
        y->GetGameObjectPtr()->SetActive(false);
        EXPECT_EQ(log.Count("Coroutine 'Loop' couldn't be started because the game object 'Y' is being deactivated!"), 1u);
        EXPECT_EQ(y->GetCoroutineCount(), 0u);
    }
    // Besides the three state changes there is no "Y.loop", so none of the refused starts ran even
    // a first step.
    EXPECT_EQ(Joined(), "Y.OnDisable Y.OnEnable Y.OnDisable");
}

TEST_F(Coroutines, StartByNameWithAnArgument)
{
    MonoBehaviour* y = MakeYielder("Y", false);
    // The argument travels as a boxed object and arrives as the int32_t parameter. Two "counted"
    // entries before "countedEnd" show that the value 2 came through.
    y->StartCoroutineByName("Counted", rt::Box<int32_t>(2));
    Frames(2);
    EXPECT_EQ(Joined(), "Y.counted Y.counted -- Y.countedEnd --");
}
}  // namespace
}  // namespace behaviourtest
