// The change sweep on the job system: every changed transform is delivered
// exactly once with exactly the bits its systems asked for, whatever the
// worker count, including hierarchies whose own jobs are still pending.
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
// Argument of one marking job. The job gets a raw pointer to it, so it has to stay at the same
// address until the job has run.
struct JobMark
{
    TransformHierarchy* h;
    uint64_t bits;
};

// Marks from slot 0, the root, with the same mask passed twice, which the test models as the same
// kinds for the root and its descendants.
void MarkWholeHierarchy(void* data)
{
    JobMark* m = static_cast<JobMark*>(data);
    MarkSubtreeChanged(m->h, 0, m->bits, m->bits);
}

class SweepThreadTest : public testing::TestWithParam<int>
{
};

TEST_P(SweepThreadTest, DeliversEachChangeOnceWithItsBits)
{
    const int workers = GetParam();
    // The seed depends only on the worker count (1235, 1237 and 1241 for 1, 3 and 7), so a failing
    // tree can be built again.
    const unsigned seed = 1234u + static_cast<unsigned>(workers);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " workers " << workers);
    SetMaxLoopsWithoutJobBeforeIdle(10);
    CreateJobQueue("Job", "Worker", workers);
    std::mt19937 rng(seed);
    TransformChangeDispatch& d = *GetTransformChangeDispatch();
    int pos = d.RegisterSystem("pos", KindBit(kTransformChangePosition));
    int rot = d.RegisterSystem("rot", KindBit(kTransformChangeRotation));
    int posB = d.RegisterSystem("posB", KindBit(kTransformChangePosition));
    // A system's index is its bit position in the change masks, so masks of several systems can be
    // combined with a bitwise or.
    const uint64_t P = 1ull << pos, R = 1ull << rot, B = 1ull << posB;

    std::vector<Transform*> roots, all;
    for (int r = 0; r < 300; ++r)
    {
        Transform* root = MakeTransform("root");
        roots.push_back(root);
        all.push_back(root);
        std::vector<Transform*> tree{root};
        const int n = std::uniform_int_distribution<int>(0, 5)(rng);
        for (int i = 0; i < n; ++i)
        {
            Transform* t = MakeTransform("t");
            // The parent is picked among transforms already in this tree, so no cycle can arise
            // and each root ends up with one to six transforms.
            t->SetParent(tree[std::uniform_int_distribution<size_t>(0, tree.size() - 1)(rng)]);
            tree.push_back(t);
            all.push_back(t);
        }
    }
    std::map<Transform*, uint64_t> interest;
    for (Transform* t : all)
    {
        uint64_t bits = 0;
        // Each system is interested in a given transform with a chance of two in three, so some
        // transforms have no interested system at all.
        for (uint64_t b : {P, R, B})
            if (std::uniform_int_distribution<int>(0, 2)(rng) != 0)
                bits |= b;
        interest[t] = bits;
        for (int s : {pos, rot, posB})
            if (bits & (1ull << s))
                d.SetSystemInterested(t->GetTransformAccess(), s, true);
    }
    // Clear what building and interest set up.
    std::vector<TransformAccess> scratch;
    std::vector<uint64_t> scratchMasks;
    d.GetChangedTransformsWithMasks(P | R | B, scratch, scratchMasks);

    std::map<Transform*, uint64_t> expected;
    // Model of what a change should deliver: the top gets ownKinds, its descendants get
    // childKinds, both cut down to the interest of each transform. It relies on IsChildOf being
    // true for the transform itself; otherwise the ownKinds branch would never be reached.
    auto markSubtree = [&](Transform* top, uint64_t ownKinds, uint64_t childKinds) {
        for (Transform* t : all)
        {
            if (!t->IsChildOf(top))
                continue;
            expected[t] |= interest[t] & (t == top ? ownKinds : childKinds);
        }
    };
    for (Transform* t : all)
    {
        // Two of the six values change something: 0 moves the transform, 1 rotates it, and the
        // other four leave it alone.
        const int what = std::uniform_int_distribution<int>(0, 5)(rng);
        if (what == 0)
        {
            t->SetLocalPosition(Vector3f(1, 2, 3));
            // Moving a parent moves its descendants but does not turn them, so no rotation bit is
            // expected.
            markSubtree(t, P | B, P | B);
        }
        else if (what == 1)
        {
            t->SetLocalRotation(Quaternionf(0, 1, 0, 1));
            // Rotating a transform leaves its own position alone, but its descendants swing around
            // it and so change both position and rotation.
            markSubtree(t, R, P | B | R);
        }
    }
    // Some queued hierarchies still have a job of their own running on them.
    std::vector<JobMark> marks;
    // The jobs keep pointers into this vector, so it must not reallocate while they run. There is
    // at most one mark per root, so this capacity is enough.
    marks.reserve(roots.size());
    for (Transform* root : roots)
    {
        TransformHierarchy* h = root->GetTransformAccess().hierarchy;
        // Hierarchies with a negative queueIndex get no job; of the others, about one in four
        // does.
        if (h->queueIndex < 0 || std::uniform_int_distribution<int>(0, 3)(rng) != 0)
            continue;
        marks.push_back(JobMark{h, P});
        ScheduleJob(h->fence, &MarkWholeHierarchy, &marks.back());
        // The job marks only the first position system's bit, so posB must not see these changes.
        markSubtree(root, P, P);
    }

    std::vector<TransformAccess> out;
    std::vector<uint64_t> masks;
    // Only P and R are requested here, so the B bits have to stay behind for the later sweep.
    d.GetChangedTransformsWithMasks(P | R, out, masks);
    std::map<Transform*, uint64_t> got;
    std::set<std::pair<TransformHierarchy*, uint32_t>> slots;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // Hierarchy and slot index together identify a transform, so a failed insert means a
        // second delivery.
        EXPECT_TRUE(slots.insert({out[i].hierarchy, out[i].index}).second) << "delivered twice";
        got[out[i].hierarchy->transform[out[i].index]] = masks[i];
    }
    // The model also holds entries with a zero mask or only the B bit. They are dropped, because
    // the map comparison would otherwise demand a delivery for them.
    std::map<Transform*, uint64_t> expectedPR;
    for (auto& [t, bits] : expected)
        if (bits & (P | R))
            expectedPR[t] = bits & (P | R);
    EXPECT_EQ(got, expectedPR);

    // The second position system still finds its own bits.
    std::vector<TransformAccess> outB;
    d.GetChangedTransforms(posB, outB);
    std::set<Transform*> gotB, expectedB;
    for (const TransformAccess& a : outB)
        EXPECT_TRUE(gotB.insert(a.hierarchy->transform[a.index]).second);
    for (auto& [t, bits] : expected)
        if (bits & B)
            expectedB.insert(t);
    EXPECT_EQ(gotB, expectedB);
    // The two sweeps together have taken all three systems' bits, so no hierarchy may remain
    // queued.
    EXPECT_EQ(d.GetQueueLength(), 0u);
    EXPECT_FALSE(d.ConsumeAnyChanged(P | R | B));

    for (int* s : {&pos, &rot, &posB})
        d.UnregisterSystem(*s);
    for (Transform* root : roots)
        DestroyTree(root);
    DestroyJobQueue();
}

struct SlowMark
{
    TransformHierarchy* h;
    uint64_t bits;
};

void SlowMarkHierarchy(void* data)
{
    SlowMark* m = static_cast<SlowMark*>(data);
    // The volatile variable keeps the loop from being optimised away. The delay makes it likely
    // that the sweep arrives before the marks are set. The sum reaches 199990000, which fits in 32
    // bits.
    volatile unsigned x = 0;
    for (unsigned i = 0; i < 20000; ++i)
        x = x + i;
    MarkSubtreeChanged(m->h, 0, m->bits, m->bits);
}

// Result of a sweep whose callback may run on several threads at once; the lock guards both the
// map and the duplicate counter.
struct Collected
{
    std::mutex lock;
    std::map<std::pair<TransformHierarchy*, uint32_t>, uint64_t> bits;
    int duplicates = 0;
};

void CollectLocked(void* userData, unsigned, const TransformAccess* accesses, const uint64_t* masks, unsigned count)
{
    Collected* c = static_cast<Collected*>(userData);
    std::lock_guard<std::mutex> guard(c->lock);
    // emplace keeps the first mask when the key exists, so a repeated delivery is counted and does
    // not overwrite the earlier result.
    for (unsigned i = 0; i < count; ++i)
        if (!c->bits.emplace(std::make_pair(accesses[i].hierarchy, accesses[i].index), masks[i]).second)
            ++c->duplicates;
}

// The sweep itself meets hierarchies whose own jobs have not finished: what
// those jobs mark must be in the sweep's result.
TEST_P(SweepThreadTest, SweepWaitsForEachHierarchysPendingJob)
{
    const int workers = GetParam();
    SCOPED_TRACE(testing::Message() << "workers " << workers);
    SetMaxLoopsWithoutJobBeforeIdle(10);
    CreateJobQueue("Job", "Worker", workers);
    TransformChangeDispatch& d = *GetTransformChangeDispatch();
    int pos = d.RegisterSystem("pos", KindBit(kTransformChangePosition));
    int rot = d.RegisterSystem("rot", KindBit(kTransformChangeRotation));
    const uint64_t P = 1ull << pos, R = 1ull << rot;
    std::vector<Transform*> roots;
    for (int r = 0; r < 200; ++r)
    {
        Transform* t = MakeTransform("root");
        d.SetSystemInterested(t->GetTransformAccess(), pos, true);
        d.SetSystemInterested(t->GetTransformAccess(), rot, true);
        roots.push_back(t);
    }
    std::vector<TransformAccess> scratch;
    std::vector<uint64_t> scratchMasks;
    d.GetChangedTransformsWithMasks(P | R, scratch, scratchMasks);

    // Sized in full before the first job is scheduled, so the element addresses given to the jobs
    // stay valid.
    std::vector<SlowMark> marks(roots.size());
    for (size_t i = 0; i < roots.size(); ++i)
    {
        // Rotating a lone root marks only R, so a P in the result can come only from the job. The
        // rotation comes before scheduling, so this thread does not write to a hierarchy its job
        // is marking.
        roots[i]->SetLocalRotation(Quaternionf(0, 1, 0, 1));
        TransformHierarchy* h = roots[i]->GetTransformAccess().hierarchy;
        marks[i] = SlowMark{h, P};
        ScheduleJob(h->fence, &SlowMarkHierarchy, &marks[i]);
    }
    Collected got;
    // The result is read below without the lock, so all callbacks must have finished when this
    // call returns.
    d.FindChangedTransforms(P | R, &CollectLocked, &got, nullptr);
    EXPECT_EQ(got.duplicates, 0);
    EXPECT_EQ(got.bits.size(), roots.size());
    for (Transform* t : roots)
    {
        TransformAccess a = t->GetTransformAccess();
        auto it = got.bits.find({a.hierarchy, a.index});
        ASSERT_NE(it, got.bits.end());
        EXPECT_EQ(it->second, P | R);
        EXPECT_TRUE(a.hierarchy->fence.IsNull());
    }
    EXPECT_EQ(d.GetQueueLength(), 0u);

    d.UnregisterSystem(pos);
    d.UnregisterSystem(rot);
    for (Transform* root : roots)
        DestroyTree(root);
    DestroyJobQueue();
}

// Runs each parameterised test three times, once per worker count.
INSTANTIATE_TEST_SUITE_P(Workers, SweepThreadTest, testing::Values(1, 3, 7));
}
