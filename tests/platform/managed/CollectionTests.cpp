#include <gtest/gtest.h>

#include <semaphore.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/managed/Coroutine.h"
#include "tests/platform/managed/ManagedFixtures.h"

using namespace Fixture;
using rt::Ref;

namespace
{
constexpr int kObjects = 32;

// Builds objects in a frame of its own so no pointer to them stays live in
// the caller once it returns (and the stack is scrubbed).
__attribute__((noinline)) void MakeHandled(std::vector<RuntimeGCHandle>& weak, std::vector<RuntimeGCHandle>& strong)
{
    for (int i = 0; i < kObjects; ++i)
    {
        Node* dropped = rt::New<Node>();
        dropped->value = i;
        weak.push_back(RuntimeGCHandleNewWeak(dropped, false));
        Node* kept = rt::New<Node>();
        kept->value = 1000 + i;
        kept->payload = rt::NewString("payload");
        strong.push_back(RuntimeGCHandleNew(kept, true));
        // A weak handle to a strongly held object must keep reading it.
        weak.push_back(RuntimeGCHandleNewWeak(kept, false));
    }
}

__attribute__((noinline)) void MakeFinalizables(int count)
{
    for (int i = 0; i < count; ++i)
        rt::New<Finalizable>()->payload = i;
}

void CollectScrubbed()
{
    ScrubStack();
    RuntimeGCCollect();
}

// Controls for the survival tests: objects nothing refers to, watched
// through weak handles.  A collection that really ran clears them, so a
// survival check cannot pass just because nothing was collected.  The
// collector scans stacks conservatively: a stale word may keep one alive,
// so the check asks for most of them.
__attribute__((noinline)) std::vector<RuntimeGCHandle> MakeControls()
{
    std::vector<RuntimeGCHandle> weak;
    for (int i = 0; i < 16; ++i)
    {
        Node* dropped = rt::New<Node>();
        dropped->value = -100 - i;
        weak.push_back(RuntimeGCHandleNewWeak(dropped, false));
    }
    return weak;
}

void ExpectControlsCollected(const std::vector<RuntimeGCHandle>& weak)
{
    size_t cleared = 0;
    for (RuntimeGCHandle h : weak)
    {
        cleared += RuntimeGCHandleGetTarget(h) == nullptr;
        RuntimeGCHandleFree(h);
    }
    EXPECT_GT(cleared * 2, weak.size()) << cleared << " of " << weak.size() << " unreachable control objects were collected";
}

#define ZERUZ_SKIP_WITHOUT_COLLECTION()                       \
    if (!RuntimeCollectionEnabled())                          \
    GTEST_SKIP() << "collection is off in this build"
}  // namespace

TEST(ManagedCollection, WeakHandlesClearWhileStrongHandlesKeepTargets)
{
    if (!RuntimeCollectionEnabled())
        GTEST_SKIP() << "collection is off in this build";
    std::vector<RuntimeGCHandle> weak, strong;
    MakeHandled(weak, strong);
    CollectScrubbed();
    for (int i = 0; i < kObjects; ++i)
    {
        EXPECT_EQ(RuntimeGCHandleGetTarget(weak[2 * i]), nullptr) << "dropped object " << i;
        auto* kept = static_cast<Node*>(RuntimeGCHandleGetTarget(strong[static_cast<size_t>(i)]));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->value, 1000 + i);
        EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(kept->payload.Get())), "payload") << "objects reachable from a kept object survive";
        EXPECT_EQ(RuntimeGCHandleGetTarget(weak[2 * i + 1]), kept);
    }
    // Freed handles read null, and freeing twice or freeing none is harmless.
    for (RuntimeGCHandle h : strong)
        RuntimeGCHandleFree(h);
    for (RuntimeGCHandle h : weak)
        RuntimeGCHandleFree(h);
    RuntimeGCHandleFree(0);
    EXPECT_EQ(RuntimeGCHandleGetTarget(strong[0]), nullptr);
    CollectScrubbed();
    EXPECT_EQ(RuntimeGCHandleGetTarget(weak[1]), nullptr);
}

namespace
{
__attribute__((noinline)) RuntimeGCHandle MakeWatched()
{
    Node* dropped = rt::New<Node>();
    dropped->value = 3;
    return RuntimeGCHandleNewWeak(dropped, false);
}

// Fills the stack right below the caller's frame with the watched object's
// address, as any call may leave it: the collector's entry frames land on
// those words next and do not write every slot.
// False when the object was already gone.
__attribute__((noinline, no_sanitize("address"))) bool LeaveStalePointers(RuntimeGCHandle weak)
{
    volatile uintptr_t words[256];
    const auto stale = reinterpret_cast<uintptr_t>(RuntimeGCHandleGetTarget(weak));
    for (volatile uintptr_t& w : words)
        w = stale;
    return stale != 0;
}
}  // namespace

TEST(ManagedCollection, PointersLeftBelowTheCallersFrameKeepNothingOnceScrubbed)
{
    ZERUZ_SKIP_WITHOUT_COLLECTION();
    // The target is read only in the helper, so this frame holds no copy;
    // nothing else is called between it and the collection, so its words
    // are still there when the scrub runs.
    const RuntimeGCHandle weak = MakeWatched();
    const bool left = LeaveStalePointers(weak);
    CollectScrubbed();
    ASSERT_TRUE(left);
    EXPECT_EQ(RuntimeGCHandleGetTarget(weak), nullptr) << "a stale word the scrub missed kept the object";
    RuntimeGCHandleFree(weak);
}

TEST(ManagedCollection, FinalizersRunOnlyInTheMainThreadDrain)
{
    if (!RuntimeCollectionEnabled())
        GTEST_SKIP() << "collection is off in this build";
    RuntimeRunFinalizers();
    g_Finalized.store(0);
    MakeFinalizables(64);
    CollectScrubbed();
    EXPECT_EQ(g_Finalized.load(), 0) << "collection alone runs no finalizer";
    int fromOtherThread = -1;
    std::thread([&] {
        RuntimeAttachThread(RuntimeGetDomain());
        fromOtherThread = RuntimeRunFinalizers();
    }).join();
    EXPECT_EQ(fromOtherThread, 0);
    EXPECT_EQ(g_Finalized.load(), 0);
    int ran = RuntimeRunFinalizers();
    EXPECT_GT(ran, 0);
    EXPECT_EQ(g_Finalized.load(), ran);
}

namespace
{
rt::Coroutine HoldAcrossYield(RuntimeGCHandle* weakOut)
{
    Ref<Node> local = rt::New<Node>();
    local->value = 77;
    *weakOut = RuntimeGCHandleNewWeak(local.Get(), false);
    co_yield nullptr;
    co_yield local;
}

// Starts the coroutine and holds its enumerator strongly, or drops it.
__attribute__((noinline)) RuntimeGCHandle StartCoroutine(RuntimeGCHandle* weakOut, bool hold = true)
{
    rt::Coroutine c = HoldAcrossYield(weakOut);
    Ref<rt::CoroutineEnumerator> e = c.GetEnumerator();
    EXPECT_TRUE(e->MoveNext());
    return hold ? RuntimeGCHandleNew(e.Get(), true) : 0;
}
}  // namespace

TEST(ManagedCollection, ObjectsHeldByACoroutineFrameSurvive)
{
    ZERUZ_SKIP_WITHOUT_COLLECTION();
    RuntimeGCHandle weak = 0;
    RuntimeGCHandle enumerator = StartCoroutine(&weak);
    // The control: the same coroutine, its enumerator dropped.
    RuntimeGCHandle droppedFrameWeak = 0;
    StartCoroutine(&droppedFrameWeak, false);
    const std::vector<RuntimeGCHandle> controls = MakeControls();
    CollectScrubbed();
    ExpectControlsCollected(controls);
    EXPECT_EQ(RuntimeGCHandleGetTarget(droppedFrameWeak), nullptr) << "a dropped coroutine's frame keeps nothing";
    RuntimeGCHandleFree(droppedFrameWeak);
    ASSERT_NE(RuntimeGCHandleGetTarget(weak), nullptr) << "the frame's local keeps its object";
    auto* e = dynamic_cast<rt::CoroutineEnumerator*>(RuntimeGCHandleGetTarget(enumerator));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->MoveNext());
    Ref<Node> current = rt::Cast<Node>(e->get_Current());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->value, 77);
    EXPECT_EQ(current.GetObject(), RuntimeGCHandleGetTarget(weak));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext()) << "a finished coroutine stays finished";
    RuntimeGCHandleFree(enumerator);
    RuntimeGCHandleFree(weak);
}

TEST(ManagedCollection, ObjectsOnAnAttachedThreadsStackSurvive)
{
    ZERUZ_SKIP_WITHOUT_COLLECTION();
    sem_t ready, collected;
    sem_init(&ready, 0, 0);
    sem_init(&collected, 0, 0);
    RuntimeGCHandle weak = 0;
    bool intact = false;
    bool attachedBefore = true;
    std::thread worker([&] {
        attachedBefore = RuntimeGetCurrentThread() != nullptr;
        RuntimeAttachThread(RuntimeGetDomain());
        Node* volatile local = rt::New<Node>();
        local->value = 5;
        local->payload = rt::NewString("on the worker's stack");
        weak = RuntimeGCHandleNewWeak(local, false);
        sem_post(&ready);
        sem_wait(&collected);
        intact = local->value == 5 && rt::ToUtf8(static_cast<System::String*>(local->payload.Get())) == "on the worker's stack";
    });
    sem_wait(&ready);
    const std::vector<RuntimeGCHandle> controls = MakeControls();
    CollectScrubbed();
    RuntimeObject* target = RuntimeGCHandleGetTarget(weak);
    sem_post(&collected);
    worker.join();
    ExpectControlsCollected(controls);
    EXPECT_FALSE(attachedBefore);
    EXPECT_NE(RuntimeGetCurrentThread(), nullptr) << "the initialising thread is attached";
    EXPECT_NE(target, nullptr);
    EXPECT_TRUE(intact);
    RuntimeGCHandleFree(weak);
    sem_destroy(&ready);
    sem_destroy(&collected);
}

TEST(ManagedCollection, ReachabilityPassFindsObjectsOfTheFilterClass)
{
    // Root -> node -> node(asset) and a list holding another asset; a static
    // field holds a third; an unreferenced asset is never reported.
    Ref<Node> root = rt::New<Node>();
    root->next = rt::New<Node>();
    Asset* a1 = rt::New<Asset>();
    root->next->payload = a1;
    auto* list = rt::New<System::Collections::Generic::List<Ref<Asset>>>();
    Asset* a2 = rt::New<Asset>();
    list->Add(a2);
    list->Add(a1);
    root->payload = list;
    Asset* pinned = rt::New<Asset>();
    Asset::s_Pinned = pinned;
    Asset* loose = rt::New<Asset>();

    struct Found
    {
        std::vector<RuntimeObject*> objects;
    } found;
    auto cb = [](RuntimeObject** objects, int count, void* user) {
        for (int i = 0; i < count; ++i)
            static_cast<Found*>(user)->objects.push_back(objects[i]);
    };
    RuntimeLivenessState* s = RuntimeLivenessBegin(rt::ClassOf<Asset>(), cb, &found);
    RuntimeLivenessFromRoot(root.Get(), s);
    size_t fromRoot = found.objects.size();
    RuntimeLivenessFromRoot(root.Get(), s);  // already visited: nothing again
    RuntimeLivenessFromStatics(s);
    RuntimeLivenessEnd(s);
    Asset::s_Pinned = nullptr;

    EXPECT_EQ(fromRoot, 2u);
    ASSERT_EQ(found.objects.size(), 3u);
    auto has = [&](RuntimeObject* o) { return std::find(found.objects.begin(), found.objects.end(), o) != found.objects.end(); };
    EXPECT_TRUE(has(a1));
    EXPECT_TRUE(has(a2));
    EXPECT_TRUE(has(pinned));
    EXPECT_FALSE(has(loose));
}

namespace
{
// Collections whose storage is managed arrays keep their contents alive.
// Weak handles watch some of the garbage made between their objects.
__attribute__((noinline)) RuntimeGCHandle BuildCollections(unsigned seed, int count, std::vector<RuntimeGCHandle>& garbage)
{
    srand(seed);
    auto* holder = rt::New<Node>();
    auto* dict = rt::New<System::Collections::Generic::Dictionary<int32_t, Ref<Node>>>();
    auto* list = rt::New<System::Collections::Generic::List<Ref<System::String>>>();
    for (int i = 0; i < count; ++i)
    {
        Node* n = rt::New<Node>();
        n->value = rand();
        dict->Add(i, n);
        list->Add(rt::NewString(std::to_string(n->value).c_str()));
        Node* between = rt::New<Node>();  // garbage between the live objects
        between->value = -1;
        if (i % 100 == 0)
            garbage.push_back(RuntimeGCHandleNewWeak(between, false));
    }
    holder->next = rt::New<Node>();
    holder->next->payload = dict;
    holder->payload = list;
    return RuntimeGCHandleNew(holder, true);
}
}  // namespace

TEST(ManagedCollection, CollectionContentsSurviveRepeatedCollections)
{
    unsigned seed = static_cast<unsigned>(std::getenv("ZERUZ_SEED") ? std::atoi(std::getenv("ZERUZ_SEED")) : 2024);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ZERUZ_SKIP_WITHOUT_COLLECTION();
    const int count = 3000;
    std::vector<RuntimeGCHandle> garbage;
    RuntimeGCHandle h = BuildCollections(seed, count, garbage);
    for (int round = 0; round < 3; ++round)
    {
        CollectScrubbed();
        for (int i = 0; i < 2000; ++i)
            rt::NewArray<int32_t>(16);  // reuse of freed memory would overwrite lost objects
    }
    auto* holder = static_cast<Node*>(RuntimeGCHandleGetTarget(h));
    auto* dict = static_cast<System::Collections::Generic::Dictionary<int32_t, Ref<Node>>*>(holder->next->payload.Get());
    auto* list = static_cast<System::Collections::Generic::List<Ref<System::String>>*>(holder->payload.Get());
    ASSERT_EQ(dict->get_Count(), count);
    ASSERT_EQ(list->get_Count(), count);
    srand(seed);
    int mismatches = 0;
    for (int i = 0; i < count; ++i)
    {
        int expected = rand();
        mismatches += dict->get_Item(i)->value != expected;
        mismatches += rt::ToUtf8(list->get_Item(i).Get()) != std::to_string(expected);
    }
    EXPECT_EQ(mismatches, 0);
    ExpectControlsCollected(garbage);
    RuntimeGCHandleFree(h);
}

namespace
{
// Slots of the shutdown cases: how each wrapper stands when the runtime stops.
enum RecordCase
{
    kHeldByHandle,
    kHeldByStatic,
    kHeldThroughObject,
    kUnreferenced,
    kCollectedNotDrained,
    kFinalizedBefore,
    kSuppressed,
    kRecordCases
};

struct ShutdownCases
{
    RuntimeGCHandle handle = 0;
    RuntimeGCHandle chain = 0;
    void* suppressedRecord = nullptr;
};

// Builds the wrappers in a frame of its own so that only the roots named
// here keep any of them.
__attribute__((noinline)) ShutdownCases MakeRecordCases(bool collection)
{
    ShutdownCases c;
    c.handle = RuntimeGCHandleNew(RecordWrapper::Make(kHeldByHandle), false);
    RecordWrapper::s_Kept = RecordWrapper::Make(kHeldByStatic);
    Node* node = rt::New<Node>();
    node->payload = RecordWrapper::Make(kHeldThroughObject);
    c.chain = RuntimeGCHandleNew(node, false);
    RecordWrapper::Make(kUnreferenced);
    RecordWrapper* suppressed = RecordWrapper::Make(kSuppressed);
    rt::SuppressFinalize(suppressed);
    c.suppressedRecord = suppressed->m_Ptr;
    if (collection)
    {
        RecordWrapper::Make(kFinalizedBefore);
        CollectScrubbed();
        RuntimeRunFinalizers();
        RecordWrapper::Make(kCollectedNotDrained);
    }
    return c;
}
}  // namespace

TEST(ManagedCollection, ShutdownFinalizesEveryLiveObjectOnce)
{
    const bool collection = RuntimeCollectionEnabled();
    RuntimeRunFinalizers();
    std::fill(std::begin(g_RecordFinalizerRuns), std::end(g_RecordFinalizerRuns), 0);
    const int liveBefore = g_LiveRecords;
    ShutdownCases c = MakeRecordCases(collection);
    if (collection)
        CollectScrubbed();  // queues the last one without running it

    RuntimeShutdown();
    // A finalized wrapper gave its record back; a suppressed one kept it.
    static const char* const kNames[kRecordCases] = {"held by a handle", "held by a static", "held through an object", "unreferenced",
                                                     "collected, not drained", "finalized before", "suppressed"};
    int expected[kRecordCases];
    for (int i = 0; i < kRecordCases; ++i)
    {
        const bool made = collection || (i != kCollectedNotDrained && i != kFinalizedBefore);
        expected[i] = (i == kSuppressed || !made) ? 0 : 1;
        EXPECT_EQ(g_RecordFinalizerRuns[i], expected[i]) << kNames[i];
    }
    EXPECT_EQ(g_LiveRecords, liveBefore + 1) << "only the suppressed wrapper's record is left";

    // The runtime starts again: nothing is finalized a second time, neither
    // what statics and handles still name nor what a collection finds.
    RuntimeInit("Test Root Domain");
    ASSERT_TRUE(RuntimeIsInitialized());
    RecordWrapper::s_Kept = nullptr;
    RuntimeGCHandleFree(c.handle);
    RuntimeGCHandleFree(c.chain);
    CollectScrubbed();
    RuntimeRunFinalizers();
    for (int i = 0; i < kRecordCases; ++i)
        EXPECT_EQ(g_RecordFinalizerRuns[i], expected[i]) << kNames[i] << ", after the restart";
    delete static_cast<std::string*>(c.suppressedRecord);
    --g_LiveRecords;
    EXPECT_EQ(g_LiveRecords, liveBefore);
}
