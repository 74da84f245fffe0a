/*
 * Tests transform storage, parenting and world-space maths. The parameterised test builds random
 * trees, edits them for up to 40 steps, and compares the world getters with a double-precision
 * matrix product taken up the parent links, checking the stored hierarchy along the way. The other
 * tests pin single rules with hand-picked numbers: scale classification, mirrored and zero scales,
 * storage growth, refusals and messages, repair of loaded fields, path lookup and the cached
 * matrix walk. Each test builds its own trees and destroys them from their roots.
 */
#include <array>
#include <cstring>
#include <cmath>
#include <random>

#include "tests/Runtime/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
// Double-precision reference: the world matrix as the product of per-level
// T*R*S matrices, computed from the local poses the transforms report.
struct M4
{
    std::array<double, 16> m{};  // column-major
    // Element (r, c) sits at c * 4 + r, so the x translation at (0, 3) is m[12]. The array starts
    // zeroed, and LocalMatrix relies on that for the three zeros of the bottom row.
    double& at(int r, int c) { return m[c * 4 + r]; }
    double at(int r, int c) const { return m[c * 4 + r]; }
};

M4 Mul(const M4& a, const M4& b)
{
    M4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

// Normalises in double first, because a stored float quaternion has unit length just to float
// precision and the formula below assumes exactly 1. A zero quaternion would divide by zero, so it
// must not be passed in.
void RotationMatrix(const Quaternionf& qf, double out[3][3])
{
    double x = qf.x, y = qf.y, z = qf.z, w = qf.w;
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    x /= n, y /= n, z /= n, w /= n;
    out[0][0] = 1 - 2 * (y * y + z * z), out[0][1] = 2 * (x * y - z * w), out[0][2] = 2 * (x * z + y * w);
    out[1][0] = 2 * (x * y + z * w), out[1][1] = 1 - 2 * (x * x + z * z), out[1][2] = 2 * (y * z - x * w);
    out[2][0] = 2 * (x * z - y * w), out[2][1] = 2 * (y * z + x * w), out[2][2] = 1 - 2 * (x * x + y * y);
}

M4 LocalMatrix(Transform* t)
{
    const Vector3f p = t->GetLocalPosition();
    const Quaternionf q = t->GetLocalRotation();
    const Vector3f s = t->GetLocalScale();
    double r[3][3];
    RotationMatrix(q, r);
    M4 m;
    for (int row = 0; row < 3; ++row)
    {
        // Scaling column k by scale component k gives R * S, which means scale is applied before
        // rotation.
        m.at(row, 0) = r[row][0] * s.x;
        m.at(row, 1) = r[row][1] * s.y;
        m.at(row, 2) = r[row][2] * s.z;
    }
    m.at(0, 3) = p.x, m.at(1, 3) = p.y, m.at(2, 3) = p.z, m.at(3, 3) = 1;
    return m;
}

M4 WorldMatrix(Transform* t)
{
    M4 m = LocalMatrix(t);
    // Each ancestor multiplies from the left, so a point passes through the nearest parent first
    // and the root last. The product is built from local poses and parent links, without the
    // world-space getters it is compared with.
    for (Transform* a = t->GetParent(); a != nullptr; a = a->GetParent())
        m = Mul(LocalMatrix(a), m);
    return m;
}

// Tolerance: relative 2e-4 (absolute near zero), generous enough for float
// accumulation over 64 levels of scales within [0.8, 1.25].
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 2e-4 * (1.0 + std::fabs(expected))) << what;
}

// One random scenario. The name becomes the suffix of the test name, so it has to be unique and
// made of characters gtest accepts there.
struct Config
{
    const char* name;
    bool uniformPositiveScale;
    int transforms;
    int chainTenths;  // chance in tenths that a new transform extends the chain
    int minDepth;
    unsigned seed;
};

class WorldPoseTest : public testing::TestWithParam<Config>
{
};

// Compares the world getters of t with the reference matrix. The probe point comes from the same
// rng that drives the edits, so adding or removing a draw here changes which edits a given seed
// produces.
void CheckWorld(Transform* t, bool uniform, std::mt19937& rng)
{
    const M4 ref = WorldMatrix(t);
    const Matrix4x4f l2w = t->GetLocalToWorldMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            ExpectNear(l2w.Get(r, c), ref.at(r, c), "localToWorld");
    const Vector3f p = t->GetPosition();
    ExpectNear(p.x, ref.at(0, 3), "position.x");
    ExpectNear(p.y, ref.at(1, 3), "position.y");
    ExpectNear(p.z, ref.at(2, 3), "position.z");

    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    const Vector3f v(u(rng), u(rng), u(rng));
    const Vector3f tp = t->TransformPoint(v);
    for (int r = 0; r < 3; ++r)
        ExpectNear(tp[r], ref.at(r, 0) * v.x + ref.at(r, 1) * v.y + ref.at(r, 2) * v.z + ref.at(r, 3), "TransformPoint");
    // Inverses: with uniform scales the chain is well conditioned and the
    // local point comes back; skewed non-uniform chains amplify rounding in
    // local space, so there the inverse is checked by mapping it forward.
    const Vector3f back = t->InverseTransformPoint(tp);
    const Matrix4x4f w2l = t->GetWorldToLocalMatrix();
    const Vector3f back2 = w2l.MultiplyPoint3(tp);
    const Vector3f again = uniform ? back : t->TransformPoint(back);
    const Vector3f again2 = uniform ? back2 : t->TransformPoint(back2);
    for (int r = 0; r < 3; ++r)
    {
        ExpectNear(again[r], uniform ? v[r] : tp[r], "InverseTransformPoint");
        ExpectNear(again2[r], uniform ? v[r] : tp[r], "worldToLocal");
    }

    if (!uniform)
        return;
    // Uniform positive scales: world rotation is the matrix's normalised
    // columns and the lossy scale their length.
    double scale = 0;
    // With a uniform positive scale the three columns have equal length, so column 0 alone gives
    // the scale.
    for (int r = 0; r < 3; ++r)
        scale += ref.at(r, 0) * ref.at(r, 0);
    scale = std::sqrt(scale);
    double rot[3][3];
    RotationMatrix(t->GetRotation(), rot);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ExpectNear(rot[r][c], ref.at(r, c) / scale, "rotation");
    const Vector3f lossy = t->GetWorldScaleLossy();
    for (int r = 0; r < 3; ++r)
        ExpectNear(lossy[r], scale, "lossyScale");
    const Vector3f d = t->TransformDirection(v);
    for (int r = 0; r < 3; ++r)
        ExpectNear(d[r], rot[r][0] * v.x + rot[r][1] * v.y + rot[r][2] * v.z, "TransformDirection");
    const Vector3f dBack = t->InverseTransformDirection(d);
    for (int r = 0; r < 3; ++r)
        ExpectNear(dBack[r], v[r], "InverseTransformDirection");
}

TEST_P(WorldPoseTest, MatchesDoublePrecisionProductsThroughEdits)
{
    const Config cfg = GetParam();
    SCOPED_TRACE(testing::Message() << "seed " << cfg.seed);
    std::mt19937 rng(cfg.seed);
    std::uniform_real_distribution<float> pos(-2.0f, 2.0f);
    std::uniform_real_distribution<float> sc(0.8f, 1.25f);
    std::uniform_real_distribution<float> qd(-1.0f, 1.0f);
    std::uniform_int_distribution<int> coin(0, 9);

    std::vector<Transform*> all;
    for (int i = 0; i < cfg.transforms; ++i)
    {
        Transform* t = MakeTransform(("t" + std::to_string(i)).c_str());
        t->SetLocalPosition(Vector3f(pos(rng), pos(rng), pos(rng)));
        // The four random components rarely have unit length; the setter is expected to normalise
        // them.
        t->SetLocalRotation(Quaternionf(qd(rng), qd(rng), qd(rng), qd(rng)));
        if (cfg.uniformPositiveScale)
        {
            // One draw serves all three axes. The other branch draws per axis and negates x and z
            // independently with a chance of 1 in 10 each, so both can flip and cancel the
            // mirroring.
            const float s = sc(rng);
            t->SetLocalScale(Vector3f(s, s, s));
        }
        else
            t->SetLocalScale(Vector3f(sc(rng) * (coin(rng) == 0 ? -1 : 1), sc(rng), sc(rng) * (coin(rng) == 0 ? -1 : 1)));
        // Mostly a chain, so depths reach the transform count.
        if (i > 0)
        {
            // coin yields 0 to 9, so chainTenths = 10 always extends the chain, while 6 does so in
            // about six of ten cases and otherwise picks at random. t is not in the list yet, so
            // it cannot become its own parent.
            Transform* parent = coin(rng) < cfg.chainTenths ? all.back() : all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
            ASSERT_TRUE(t->SetParent(parent, Transform::kKeepLocal));
        }
        all.push_back(t);
    }
    int maxDepth = 0;
    for (Transform* t : all)
        maxDepth = std::max(maxDepth, t->GetDepth());
    // Guards against a scenario too shallow to be useful. A pure chain of 65 transforms reaches
    // depth 64, since the root counts as 0.
    EXPECT_GE(maxDepth, cfg.minDepth);

    auto checkAll = [&] {
        for (Transform* t : all)
        {
            if (t->GetParent() == nullptr)
                ExpectHierarchyConsistent(t);
            CheckWorld(t, cfg.uniformPositiveScale, rng);
        }
    };
    checkAll();

    // Stops after the first failed step, so a tree already found wrong is not edited further.
    for (int step = 0; step < 40 && !HasFailure(); ++step)
    {
        Transform* x = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
        // 0 reorders x among its siblings, 1 makes it a root, 2 and 3 move it under a random
        // transform. A 0 drawn for a root falls through to the random move as well.
        const int op = std::uniform_int_distribution<int>(0, 3)(rng);
        if (op == 0 && x->GetParent() != nullptr)
        {
            const int count = static_cast<int>(x->GetParent()->GetChildCount());
            const int target = std::uniform_int_distribution<int>(-1, count)(rng);
            Transform* parent = x->GetParent();
            // Copied before the call, because SetSiblingIndex changes the list this is built from.
            std::vector<Transform*> before(parent->GetChildren().begin(), parent->GetChildren().end());
            x->SetSiblingIndex(target);
            std::erase(before, x);
            // Models the index rule: a negative index or one past the end means last. x has
            // already been erased here, so with 3 children and target 3 it goes back in at
            // position 2.
            const size_t at = (target < 0 || target > count - 1) ? before.size() : static_cast<size_t>(target);
            before.insert(before.begin() + at, x);
            EXPECT_EQ(std::vector<Transform*>(parent->GetChildren().begin(), parent->GetChildren().end()), before);
        }
        else
        {
            Transform* target = nullptr;
            if (op != 1)
            {
                target = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
                // IsChildOf is also true for x itself, so this covers both self-parenting and
                // moves under a descendant. Either would close a cycle and has to be refused.
                if (target->IsChildOf(x))
                {
                    EXPECT_FALSE(x->SetParent(target));
                    continue;
                }
            }
            const bool keepWorld = coin(rng) < 5;
            // The reference has to be taken before the move, as WorldMatrix would follow the new
            // parents afterwards.
            const M4 before = WorldMatrix(x);
            double beforeRot[3][3];
            RotationMatrix(x->GetRotation(), beforeRot);
            ASSERT_TRUE(x->SetParent(target, keepWorld ? Transform::kWorldPositionStays : Transform::kKeepLocal));
            EXPECT_EQ(x->GetParent(), target);
            if (keepWorld)
            {
                const Vector3f p = x->GetPosition();
                for (int r = 0; r < 3; ++r)
                    ExpectNear(p[r], before.at(r, 3), "kept world position");
                // Non-uniform scale combined with rotation can produce shear, which a position,
                // rotation and scale cannot express. Mirrored or non-uniform trees are therefore
                // held to position alone.
                if (cfg.uniformPositiveScale)
                {
                    double rot[3][3];
                    RotationMatrix(x->GetRotation(), rot);
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            ExpectNear(rot[r][c], beforeRot[r][c], "kept world rotation");
                    const M4 after = WorldMatrix(x);
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            ExpectNear(after.at(r, c), before.at(r, c), "kept world rotation and scale");
                }
            }
        }
        checkAll();
    }
    // Roots are gathered before anything is destroyed: destroying one takes its descendants with
    // it, and the list still holds pointers to them.
    std::vector<Transform*> roots;
    for (Transform* t : all)
        if (t->GetParent() == nullptr)
            roots.push_back(t);
    for (Transform* t : roots)
        DestroyTree(t);
}

INSTANTIATE_TEST_SUITE_P(Hierarchies, WorldPoseTest,
    testing::Values(Config{"UniformDeepChain", true, 65, 10, 64, 11u}, Config{"NonUniformMirroredDeepChain", false, 65, 10, 64, 23u},
        Config{"UniformBushy", true, 40, 6, 4, 5u}, Config{"NonUniformBushy", false, 40, 6, 4, 7u}),
    [](const testing::TestParamInfo<Config>& info) { return std::string(info.param.name); });

TEST(TransformTypeTest, ClassifiesLocalScale)
{
    // The expected values combine bits: 1 for uniform, 2 for non-uniform, 4 for an odd number of
    // negative axes. (-1, -1, 1) has two flips and stays 2, while (-2, -2, -2) has three and gives
    // 2 + 4 = 6. Negative zero counts as negative, and 1.00005 is close enough to 1 to give 0.
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0}, {{2, 2, 2}, 1}, {{1, 1, 1.00005f}, 0}, {{1, 2, 1}, 2}, {{-1, 1, 1}, 6}, {{-1, -1, 1}, 2}, {{-2, -2, -2}, 6}, {{-0.0f, 1, 1}, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTransformType(c.scale), c.type) << c.scale.x << "," << c.scale.y << "," << c.scale.z;

    // Combined type along the chain: bit 2 cancels for two mirrored levels.
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Transform* c = MakeTransform("c");
    a->SetLocalScale(Vector3f(-1, 1, 1));
    b->SetLocalScale(Vector3f(1, 1, -1));
    c->SetLocalScale(Vector3f(3, 3, 3));
    b->SetParent(a, Transform::kKeepLocal);
    c->SetParent(b, Transform::kKeepLocal);
    // a and b are each 6 on their own; their mirror bits cancel and leave 2. The uniform scale of
    // c adds nothing visible once a non-uniform level lies above it, so c is 2 too.
    EXPECT_EQ(b->GetCombinedTransformType(), 2u);
    EXPECT_EQ(c->GetCombinedTransformType(), 2u);
    EXPECT_EQ(a->GetCombinedTransformType(), 6u);
    DestroyTree(a);
}

TEST(TransformWorldMathTest, MirroredAndDegenerateParents)
{
    Transform* parent = MakeTransform("parent");
    Transform* child = MakeTransform("child");
    parent->SetLocalScale(Vector3f(-1, 1, 1));
    child->SetParent(parent, Transform::kKeepLocal);
    child->SetLocalPosition(Vector3f(1, 0, 0));
    const Vector3f p = child->GetPosition();
    EXPECT_FLOAT_EQ(p.x, -1.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    const Vector3f d = child->TransformDirection(Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(d.x, -1.0f);
    const float h = std::sqrt(0.5f);
    child->SetLocalRotation(Quaternionf(0, h, 0, h));  // +90 degrees about y
    const Quaternionf w = child->GetRotation();
    // Mirroring x reverses the sense of a turn about y, so +90 degrees locally reads as -90 in
    // world space: y changes sign and w does not.
    EXPECT_NEAR(w.y, -h, 1e-6f);
    EXPECT_NEAR(w.w, h, 1e-6f);

    // A zero scale axis inverts to zero, never to infinity.
    parent->SetLocalScale(Vector3f(0, 1, 1));
    const Vector3f inv = child->InverseTransformPoint(Vector3f(5, 2, 3));
    EXPECT_TRUE(std::isfinite(inv.x) && std::isfinite(inv.y) && std::isfinite(inv.z));
    // The parent sits at the origin with y scale 1, so y comes back as 2, while the collapsed x
    // axis gives 0 instead of 5 / 0.
    const Vector3f invParent = parent->InverseTransformPoint(Vector3f(5, 2, 3));
    EXPECT_EQ(invParent.x, 0.0f);
    EXPECT_FLOAT_EQ(invParent.y, 2.0f);
    DestroyTree(parent);
}

TEST(TransformWorldMathTest, RotationWritesNormaliseAndLookAt)
{
    Transform* t = MakeTransform("t");
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    // A zero quaternion has no direction to normalise, so identity is stored. The next write, of
    // length 2, is scaled down to length 1.
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    t->SetPosition(Vector3f(1, 2, 3));
    t->LookAt(Vector3f(1, 2, 10), Vector3f(0, 1, 0));
    Vector3f f = t->TransformDirection(Vector3f(0, 0, 1));
    EXPECT_NEAR(f.z, 1.0f, 1e-5f);
    // Looking straight up along the up vector falls back to the turn of the
    // forward axis onto the direction.
    t->LookAt(Vector3f(1, 7, 3), Vector3f(0, 1, 0));
    f = t->TransformDirection(Vector3f(0, 0, 1));
    EXPECT_NEAR(f.y, 1.0f, 1e-5f);
    // A target at the position changes nothing.
    const Quaternionf before = t->GetRotation();
    t->LookAt(Vector3f(1, 2, 3), Vector3f(0, 1, 0));
    EXPECT_EQ(t->GetRotation(), before);

    t->SetRotation(Quaternionf(0, 0, 0, 1));
    // The axis has length 2 and the angle is a quarter turn in radians. Forward ends up on +x, so
    // the length of the axis does not affect the turn.
    t->RotateAround(Vector3f(0, 2, 0), 3.14159265f / 2);
    f = t->TransformDirection(Vector3f(0, 0, 1));
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    DestroyTree(t);
}

TEST(TransformParentingTest, StorageFollowsMoves)
{
    // A root with a 4-transform subtree that is detached: the detached top
    // lands in slot 0 of a hierarchy of capacity exactly 4.
    Transform* root = MakeTransform("root");
    Transform* a = MakeTransform("a");
    Transform* a1 = MakeTransform("a1");
    Transform* a2 = MakeTransform("a2");
    Transform* a21 = MakeTransform("a21");
    a->SetParent(root);
    a1->SetParent(a);
    a2->SetParent(a);
    a21->SetParent(a2);
    ExpectHierarchyConsistent(root);
    ASSERT_TRUE(a->SetParent(nullptr));
    EXPECT_EQ(a->GetTransformAccess().index, 0u);
    EXPECT_EQ(a->GetTransformAccess().hierarchy->capacity, 4u);
    ExpectHierarchyConsistent(a);
    ExpectHierarchyConsistent(root);
    // Detaching took four transforms out of the block, leaving just the root in use.
    EXPECT_EQ(root->GetTransformAccess().hierarchy->subtreeCount[0], 1u);

    // Moving the 4 under a full root grows it to twice the need first.
    Transform* full = MakeTransform("full");
    ASSERT_EQ(full->GetTransformAccess().hierarchy->capacity, 1u);
    ASSERT_TRUE(a->SetParent(full));
    // One slot in use plus four arriving makes 5, and twice that is 10.
    EXPECT_EQ(full->GetTransformAccess().hierarchy->capacity, 10u);
    ExpectHierarchyConsistent(full);
    ASSERT_TRUE(a->SetParent(root));
    ExpectHierarchyConsistent(full);
    ExpectHierarchyConsistent(root);

    // Freed slots are reused: detach and reattach keeps the capacity.
    const uint32_t grown = root->GetTransformAccess().hierarchy->capacity;
    // a2 takes a21 along, so two slots are released and two are needed again. An unchanged
    // capacity shows that the released slots were found.
    ASSERT_TRUE(a2->SetParent(nullptr));
    ASSERT_TRUE(a2->SetParent(root));
    EXPECT_EQ(root->GetTransformAccess().hierarchy->capacity, grown);
    ExpectHierarchyConsistent(root);
    DestroyTree(root);
    DestroyTree(full);
}

TEST(TransformParentingTest, WorldPositionStaysUnderScaledParent)
{
    Transform* parent = MakeTransform("parent");
    Transform* child = MakeTransform("child");
    parent->SetLocalScale(Vector3f(2, 2, 2));
    parent->SetLocalPosition(Vector3f(1, 0, 0));
    child->SetParent(parent, Transform::kKeepLocal);
    child->SetLocalPosition(Vector3f(1, 1, 0));
    child->SetLocalScale(Vector3f(1, 3, 1));
    // This is (1, 0, 0) + 2 * (1, 1, 0) = (3, 2, 0), and it must survive the detach.
    const Vector3f world = child->GetPosition();
    ASSERT_TRUE(child->SetParent(nullptr, Transform::kWorldPositionStays));
    const Vector3f after = child->GetPosition();
    EXPECT_FLOAT_EQ(after.x, world.x);
    EXPECT_FLOAT_EQ(after.y, world.y);
    const Vector3f s = child->GetLocalScale();
    // The parent's scale is folded into the child's: 2 * (1, 3, 1) = (2, 6, 2).
    EXPECT_FLOAT_EQ(s.x, 2.0f);
    EXPECT_FLOAT_EQ(s.y, 6.0f);
    EXPECT_FLOAT_EQ(s.z, 2.0f);
    DestroyTree(parent);
    DestroyTree(child);
}

TEST(TransformParentingTest, RefusalsAndMessages)
{
    Transform* p = MakeTransform("p", false, true);
    Transform* c = MakeTransform("c", false, true);
    Transform* g = MakeTransform("g", false, true);
    ASSERT_TRUE(c->SetParent(p));
    ASSERT_TRUE(g->SetParent(c));
    // The two moves above also send messages, so the shared list is emptied before the checks
    // start.
    Messages().clear();
    {
        LogCapture log;
        // Setting the parent that is already in place succeeds without doing anything. Moving
        // under a descendant or under itself returns false, and neither case logs or sends a
        // message.
        EXPECT_TRUE(c->SetParent(p));
        EXPECT_FALSE(p->SetParent(g));
        EXPECT_FALSE(p->SetParent(p));
        EXPECT_EQ(log.Total(), 0u);
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(p->GetParent(), nullptr);
    ExpectHierarchyConsistent(p);

    // Messages of a move, parents before children.
    Transform* q = MakeTransform("q", false, true);
    ASSERT_TRUE(c->SetParent(q));
    // g travels with c and gets the same pair of messages. The old parent p and the new parent q
    // are told last, after both transforms have had theirs.
    const std::vector<std::string> expected = {"c:OnBeforeTransformParentChanged", "g:OnBeforeTransformParentChanged",
        "c:OnTransformParentChanged", "g:OnTransformParentChanged", "p:OnTransformChildrenChanged", "q:OnTransformChildrenChanged"};
    EXPECT_EQ(Messages(), expected);

    // Sibling order: index 0 of the first child sends nothing; -1 is last.
    Transform* d = MakeTransform("d", false, true);
    Transform* e = MakeTransform("e", false, true);
    d->SetParent(q);
    e->SetParent(q);
    Messages().clear();
    c->SetSiblingIndex(0);
    EXPECT_TRUE(Messages().empty());
    c->SetSiblingIndex(-1);
    // q holds c, d and e, so last is index 2. Just the parent is notified of a reorder, not the
    // siblings.
    EXPECT_EQ(q->GetChild(2), c);
    EXPECT_EQ(Messages(), std::vector<std::string>{"q:OnTransformChildrenChanged"});
    ExpectHierarchyConsistent(q);

    // A game object being destroyed refuses to move.
    e->GetGameObjectPtr()->MarkBeingDestroyed();
    {
        LogCapture log;
        EXPECT_FALSE(e->SetParent(nullptr));
        EXPECT_EQ(log.Count("Cannot set the parent of the GameObject 'e' while it is being destroyed."), 1u);
        // Destruction blocks a move from either side: above, e was the transform to be moved; here
        // it is the new parent.
        EXPECT_FALSE(d->SetParent(e));
        EXPECT_EQ(log.Count("Cannot set the parent of the GameObject 'd' while its new parent 'e' is being destroyed"), 1u);
    }
    EXPECT_EQ(e->GetParent(), q);
    DestroyTree(p);
    DestroyTree(q);
}

TEST(TransformConsistencyTest, RepairsLoadedFields)
{
    Transform* parent = MakeTransform("parent");
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Transform* stranger = MakeTransform("stranger");
    // Fields as a load would leave them, before any hierarchy exists.
    ReleaseHierarchy(parent);
    ReleaseHierarchy(a);
    ReleaseHierarchy(b);
    a->SetParentPointerInternal(parent);
    b->SetParentPointerInternal(parent);
    // The finished list is a, null, b, a, stranger, a: a missing child, two repeats of a, and a
    // transform whose own parent pointer does not name this parent. The repair keeps first
    // occurrences in order, leaving a and b.
    parent->GetChildrenInternal().push_back(a);
    parent->GetChildrenInternal().push_back(nullptr);
    parent->GetChildrenInternal().push_back(b);
    parent->GetChildrenInternal().push_back(a);
    parent->GetChildrenInternal().push_back(stranger);
    parent->GetChildrenInternal().push_back(a);
    parent->SetSerializedPose(Vector3f(NAN, 1, 2), Quaternionf(0, 0, 0, 0), Vector3f(1, INFINITY, 1));
    a->SetSerializedPose(Vector3f(), Quaternionf(0, 0, 0, 2), Vector3f(1, 1, 1));
    {
        LogCapture log;
        parent->CheckConsistency();
        a->CheckConsistency();
        EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
        EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
        // The two surplus links to a produce a single message.
        EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"), 1u);
    }
    ASSERT_EQ(parent->GetChildCount(), 2u);
    EXPECT_EQ(parent->GetChild(0), a);
    EXPECT_EQ(parent->GetChild(1), b);
    // Builds the hierarchy from the fields, children included, so it has to come after the repair
    // above.
    parent->AwakeFromLoad(kDefaultAwakeFromLoad);
    ExpectHierarchyConsistent(parent);
    // Non-finite components become 0 one at a time and their neighbours stay: (NaN, 1, 2) turns
    // into (0, 1, 2), and the infinite y scale into 0.
    EXPECT_EQ(parent->GetLocalPosition(), Vector3f(0, 1, 2));
    EXPECT_EQ(parent->GetLocalScale(), Vector3f(1, 0, 1));
    EXPECT_EQ(parent->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(a->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    // Every newly built transform reports a change.
    EXPECT_TRUE(parent->GetHasChanged());
    EXPECT_TRUE(b->GetHasChanged());
    DestroyTree(parent);
    DestroyTree(stranger);
}

TEST(TransformPathTest, RelativeAndAbsoluteLookups)
{
    Transform* root = MakeTransform("Root");
    Transform* t = MakeTransform("T");
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Transform* deep = MakeTransform("deep");
    t->SetParent(root);
    a->SetParent(t);
    b->SetParent(t);
    deep->SetParent(b);
    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // Steps are resolved one at a time, so "a/../b" goes down to a, back up to T and down to b.
    // "bb" finds nothing although a child "b" exists, because a name has to match in full.
    const Case cases[] = {
        {t, "a/../b", b}, {t, "..", root}, {t, "b/deep", deep}, {t, "b/none", nullptr}, {t, "bb", nullptr}, {root, "T/b/deep", deep}, {deep, "../../a", a},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindRelativeTransformWithPath(c.path), c.expected) << c.path;
    EXPECT_EQ(deep->GetHierarchyPath(), "Root/T/b/deep");
    // Given an ancestor, the path starts just below it and leaves the ancestor's own name out.
    EXPECT_EQ(deep->GetHierarchyPath(t), "b/deep");
    DestroyTree(root);
}

}

// The sweep's cached parent level gives the matrix of the plain walk bit for
// bit, for siblings under one parent, for deeper chains, and when the next
// transform has the same parent slot in another hierarchy.
TEST(TransformWorldMathTest, CachedParentLevelMatchesThePlainWalk)
{
    // Both trees are built by the same steps, so matching transforms use the same slots, but their
    // poses differ and so must their matrices.
    Transform* roots[2] = {MakeTransform("rootA"), MakeTransform("rootB")};
    std::vector<Transform*> order;
    for (int r = 0; r < 2; ++r)
    {
        roots[r]->SetLocalPosition(Vector3f(1.5f + float(r), -2, 0.25f));
        roots[r]->SetLocalRotation(Normalize(Quaternionf(0.1f, 0.7f * float(r + 1), -0.2f, 0.9f)));
        roots[r]->SetLocalScale(Vector3f(1.25f, 0.5f + float(r), 2));
        Transform* mid = MakeTransform("mid");
        mid->SetParent(roots[r], Transform::kKeepLocal);
        mid->SetLocalPosition(Vector3f(0.3f, 0.1f * float(r), -4));
        mid->SetLocalRotation(Normalize(Quaternionf(0.4f, -0.1f, 0.3f, 0.8f)));
        for (int c = 0; c < 3; ++c)
        {
            Transform* leaf = MakeTransform("leaf");
            leaf->SetParent(c == 2 ? mid : roots[r], Transform::kKeepLocal);
            leaf->SetLocalPosition(Vector3f(float(c), 1.0f / 3.0f, 7));
            leaf->SetLocalRotation(Normalize(Quaternionf(0.05f * float(c), 0.3f, 0.2f, 0.95f)));
            leaf->SetLocalScale(Vector3f(0.7f, 1.1f, 1.0f + 0.1f * float(c)));
            // Each root adds five entries: two leaves of its own, the leaf under mid, mid, and the
            // root. Indices 0 to 4 are thus the first tree and 5 to 9 the second. The braced list
            // below copies its pointers before the loop starts, so growing the vector meanwhile
            // does no harm.
            order.push_back(leaf);
        }
        order.push_back(mid);
        order.push_back(roots[r]);
    }
    // Siblings in a row, then the other hierarchy's transforms under the same
    // slots, then back again.
    for (Transform* t : {order[0], order[1], order[5], order[6], order[7], order[2], order[3], order[8], order[4], order[9]})
        order.push_back(t);
    // A single cache serves the whole sequence. Going from order[1] to order[5] keeps parent slot
    // 0 but changes the hierarchy, so a cache that compared slots alone would reuse the first
    // root's matrix for the second tree.
    ParentLevelCache cache;
    for (Transform* t : order)
    {
        const TransformAccess a = t->GetTransformAccess();
        Matrix4x4f plain, cached;
        CalculateLocalToWorld(a.hierarchy, int32_t(a.index), plain);
        CalculateLocalToWorld(a.hierarchy, int32_t(a.index), cached, cache);
        // Compares bytes, which is stricter than comparing floats: 0 and -0 would count as
        // different.
        EXPECT_EQ(std::memcmp(plain.GetPtr(), cached.GetPtr(), sizeof(float) * 16), 0) << t->GetName();
        // Element 12 is the x translation in column-major order, which ties the cached matrix to
        // GetPosition as a second source.
        EXPECT_FLOAT_EQ(cached.GetPtr()[12], t->GetPosition().x) << t->GetName();
    }
    DestroyTree(roots[0]);
    DestroyTree(roots[1]);
}
