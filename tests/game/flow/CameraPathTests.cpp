// The level runner's camera path over runners built from engine objects:
// keys of fixed poses and followed players, the segment scan, the progress
// through the time and ease curves, the blend table, anchors, the rider
// override and the normalising by the level's camera settings.
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/flow/CameraPath.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"

namespace camerapathtest
{
using namespace Game;
namespace Z = ZeruzEngine;
using V3 = Z::Vector3;

// The level's length in frames, which converts between key frames and level time: frame 150 is 150
// / 600 = 0.25.
constexpr int32_t kFrames = 600;

void ExpectNear(V3 actual, V3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Does not clamp the progress. It is worked out apart from the runner so that the expected values
// don't lean on the code under test.
V3 Mix(V3 a, V3 b, float p) { return V3(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p); }

class CameraPath : public testing::Test
{
protected:
    void SetUp() override
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Runner"));
        m_Runner = go->AddComponent<LevelRunner>();
        m_Runner->m_iTimelineFrames = kFrames;
        // The camera time is the level time.
        m_Runner->m_hCameraTimeCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
        // Slopes of 1 at both keys make the curve a straight line, so each level time comes out
        // unchanged and the tests can reason in plain frames.
        m_Runner->m_hCameraTimeCurve->AddKey(Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
        // The runner's own state object, written anew by each evaluation. Values left in it by an
        // earlier one stay visible unless the path overwrites them, which some tests make use of.
        m_State = m_Runner->m_hCameraState;
    }
    void TearDown() override
    {
        // The fixture's references are dropped before the world is reset and the heap collected;
        // otherwise they would keep the runner and its state alive through the collection.
        m_Runner = nullptr;
        m_State = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }

    // The pointer returned belongs to the event, which the runner's list keeps alive. The tests
    // add their keys in rising frame order, so neighbours in the list form the segments.
    CameraKeySetup* Key(int32_t frame, int32_t mode, int32_t style = 0, int32_t slot = 0)
    {
        Ref<LevelEvent> e = rt::New<LevelEvent>(m_Runner->m_hTimelineEvents->get_Count() + 1, 0, frame, 0);
        CameraKeySetup* k = e->m_hCameraSetup.Get();
        k->mode = mode;
        k->styleId = style;
        k->playerSlot = slot;
        // The index is taken before the event is appended, so the count is exactly the place the
        // event will get: 0 for the first key. Swapping this with the Add below would make each
        // index point one too far.
        m_Runner->m_hCameraKeyIndices->Add(m_Runner->m_hTimelineEvents->get_Count());
        m_Runner->m_hTimelineEvents->Add(e);
        return k;
    }
    // Sample 0 is the main player. Another player's slot n is read from sample n + 1, so slot 2
    // uses sample 3.
    CameraTargetSample* Sample(int32_t i) { return m_Runner->m_hCameraSamples->data()[i].Get(); }
    // A sample whose every field differs from the others'.
    CameraTargetSample* Filled(int32_t i, float base)
    {
        CameraTargetSample* s = Sample(i);
        s->position = V3(base, base + 1.0f, base + 2.0f);
        s->forward = V3(0.0f, 0.0f, 1.0f);
        s->right = V3(1.0f, 0.0f, 0.0f);
        s->up = V3(0.0f, 1.0f, 0.0f);
        s->sideOffset = V3(base * 0.1f, 0.0f, 0.0f);
        s->upOffset = V3(0.0f, base * 0.2f, 0.0f);
        s->value0 = base + 0.25f;
        s->value1 = base + 0.5f;
        s->value2 = base + 0.75f;
        s->lateralOffset = 0.5f;
        s->extraValue = 0.25f;
        return s;
    }
    // Takes a level time from 0 to 1, not a frame; use X to convert. The rider sample is passed
    // every time, and the flag decides whether it counts.
    void Evaluate(float x, bool rider = false) { m_Runner->EvaluateCameraPath(m_State, m_Runner->m_hCameraSamples, rider, m_Runner->m_hRiderSample, x); }
    static float X(float frame) { return frame / static_cast<float>(kFrames); }

    Ref<LevelRunner> m_Runner;
    Ref<CameraPathState> m_State;
};

TEST_F(CameraPath, WithoutKeysTheStateIsSampleZeroWithItsForwardSquaredToItsUp)
{
    CameraTargetSample* s = Filled(0, 3.0f);
    // With the up at (0, 1, 0), taking out the part along it leaves (0, 0, 0.8), which normalises
    // to (0, 0, 1).
    s->forward = V3(0.0f, 0.6f, 0.8f);
    // A leftover value that the evaluation has to clear, as there is no anchor here.
    m_State->anchorWeight = 0.7f;
    Evaluate(0.3f);
    ExpectNear(m_State->position, s->position);
    ExpectNear(m_State->forward, V3(0.0f, 0.0f, 1.0f));
    ExpectNear(m_State->sideOffset, s->sideOffset);
    EXPECT_EQ(m_State->mode, CameraKeySetup::kMainPlayer);
    EXPECT_EQ(m_State->anchorWeight, 0.0f);
    EXPECT_EQ(m_State->rawProgress, 0.0f);
    EXPECT_FLOAT_EQ(m_State->value2, s->value2);
}

TEST_F(CameraPath, OneKeyHoldsAtEveryTimeAndTheLastKeyStandsAlone)
{
    // Frame 300 is time 0.5, so the times below fall on both sides of the key. With no second key
    // there is no segment to move through, and the progress stays 0.
    CameraKeySetup* k = Key(300, CameraKeySetup::kFixed, 7);
    k->position = V3(1.0f, 2.0f, 3.0f);
    k->forward = V3(1.0f, 0.0f, 0.0f);
    k->option = 4;
    // Non-zero values in the main player's sample, so that any of them leaking into the fixed
    // key's result would show.
    Filled(0, 9.0f);
    for (float x : {0.0f, 0.25f, 0.9f})
    {
        Evaluate(x);
        ExpectNear(m_State->position, k->position);
        ExpectNear(m_State->forward, k->forward);
        EXPECT_EQ(m_State->rawProgress, 0.0f);
        EXPECT_EQ(m_State->fromStyle, 7);
        EXPECT_EQ(m_State->toStyle, 7);
        EXPECT_EQ(m_State->option, 4);
        EXPECT_EQ(m_State->mode, CameraKeySetup::kFixed);
        // A fixed key carries no offsets or scalars.
        ExpectNear(m_State->sideOffset, V3());
        EXPECT_EQ(m_State->value0, 0.0f);
    }
    // Past the last of two keys, a followed key copies its sample with the
    // forward squared to the up.
    Key(400, CameraKeySetup::kMainPlayer, 8);
    Sample(0)->forward = V3(0.0f, 0.6f, 0.8f);
    Evaluate(X(450.0f));
    EXPECT_EQ(m_State->fromStyle, 8);
    ExpectNear(m_State->position, Sample(0)->position);
    ExpectNear(m_State->forward, V3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(m_State->value0, Sample(0)->value0);
}

TEST_F(CameraPath, AFrameOnAKeyUsesTheSegmentThatKeyStarts)
{
    Key(0, CameraKeySetup::kFixed, 1);
    Key(300, CameraKeySetup::kFixed, 2);
    Key(450, CameraKeySetup::kFixed, 3);
    Evaluate(X(300.0f));
    EXPECT_EQ(m_State->fromStyle, 2);
    EXPECT_EQ(m_State->toStyle, 3);
    EXPECT_NEAR(m_State->rawProgress, 0.0f, 1e-6f);
    // One frame earlier the segment from 0 to 300 still applies, almost at its end: 299 / 300 is
    // about 0.997.
    Evaluate(X(299.0f));
    EXPECT_EQ(m_State->fromStyle, 1);
    EXPECT_NEAR(m_State->rawProgress, (X(299.0f) - 0.0f) / X(300.0f), 1e-5f);
}

TEST_F(CameraPath, BeforeTheFirstKeyTheProgressIsNegativeAndOnlyTheWeightedScalarsFollowIt)
{
    CameraKeySetup* k = Key(120, CameraKeySetup::kFixed);
    k->position = V3(4.0f, 0.0f, 0.0f);
    Key(240, CameraKeySetup::kMainPlayer);
    CameraTargetSample* s = Filled(0, 2.0f);
    Evaluate(X(60.0f));
    // Frame 60 lies half a segment before the first key: (60 - 120) / (240 - 120) = -0.5.
    const float p = (X(60.0f) - X(120.0f)) / (X(240.0f) - X(120.0f));
    EXPECT_NEAR(p, -0.5f, 1e-5f);
    EXPECT_NEAR(m_State->rawProgress, p, 1e-5f);
    // The vectors clamp the progress to 0: the key's own pose, no offsets.
    ExpectNear(m_State->position, k->position);
    ExpectNear(m_State->sideOffset, V3());
    // The scalars of a mixed segment take the progress as it is.
    EXPECT_NEAR(m_State->value0, p * s->value0, 1e-5f);
    // The extra value is also divided by 5 plus Epsilon: -0.5 * 0.25 / 5 is about -0.025.
    EXPECT_NEAR(m_State->extra, p * s->extraValue / (5.0f + Z::Mathf::Epsilon), 1e-5f);
}

TEST_F(CameraPath, TheBlendTableByTheSegmentsModes)
{
    struct Case
    {
        const char* name;
        int32_t from, to, fromSlot, toSlot;
    };
    const Case cases[] = {
        {"fixed to fixed", CameraKeySetup::kFixed, CameraKeySetup::kFixed, 0, 0},
        {"fixed to main", CameraKeySetup::kFixed, CameraKeySetup::kMainPlayer, 0, 0},
        {"other to fixed", CameraKeySetup::kOtherPlayer, CameraKeySetup::kFixed, 2, 0},
        {"main to other", CameraKeySetup::kMainPlayer, CameraKeySetup::kOtherPlayer, 0, 0},
        {"other to the same other", CameraKeySetup::kOtherPlayer, CameraKeySetup::kOtherPlayer, 2, 2},
    };
    const V3 fixedA(10.0f, 0.0f, 0.0f), fixedB(0.0f, 0.0f, 10.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a runner without the previous case's keys and samples, so the fixture is
        // torn down and rebuilt within the test. Pointers from an earlier round must not be used
        // after this.
        TearDown();
        SetUp();
        CameraKeySetup* a = Key(100, c.from, 0, c.fromSlot);
        a->position = fixedA;
        CameraKeySetup* b = Key(300, c.to, 0, c.toSlot);
        b->position = fixedB;
        b->forward = V3(1.0f, 0.0f, 0.0f);
        CameraTargetSample* main = Filled(0, 1.0f);
        CameraTargetSample* other = Filled(3, 5.0f);
        other->forward = V3(1.0f, 0.0f, 0.0f);
        other->right = V3(0.0f, 0.0f, -1.0f);
        // A quarter of the way: frame 150.
        Evaluate(X(150.0f));
        const float p = 0.25f;
        // The forward turns along an arc at a steady angle: a quarter of 90 degrees is 22.5,
        // giving about (0.383, 0, 0.924). A straight mix made unit length would give about (0.316,
        // 0, 0.949) and fail.
        const float half = std::sin(p * 1.5707964f), halfC = std::cos(p * 1.5707964f);
        const V3 turned(half, 0.0f, halfC);
        if (c.from == CameraKeySetup::kFixed && c.to == CameraKeySetup::kFixed)
        {
            ExpectNear(m_State->position, Mix(fixedA, fixedB, p), 1e-4f);
            ExpectNear(m_State->forward, turned, 1e-4f);
            EXPECT_EQ(m_State->value0, 0.0f);
        }
        else if (c.from == CameraKeySetup::kFixed)
        {
            ExpectNear(m_State->position, Mix(fixedA, main->position, p), 1e-4f);
            // The fixed end counts as a zero offset, so the sample's offset grows in with the
            // progress: 0.1 * 0.25 = 0.025.
            ExpectNear(m_State->sideOffset, main->sideOffset * p, 1e-5f);
            EXPECT_NEAR(m_State->value1, p * main->value1, 1e-5f);
        }
        else if (c.to == CameraKeySetup::kFixed)
        {
            // From the other player's sample (forward +x) to the key's.
            ExpectNear(m_State->position, Mix(other->position, fixedB, p), 1e-4f);
            // The reverse of the case above: the sample's offset fades out towards the fixed end,
            // here 0.5 * 0.75 = 0.375.
            ExpectNear(m_State->sideOffset, other->sideOffset * (1.0f - p), 1e-5f);
            EXPECT_NEAR(m_State->value1, (1.0f - p) * other->value1, 1e-5f);
        }
        else if (c.fromSlot == c.toSlot && c.from == c.to)
        {
            // A plain copy: the same sample at both ends, not squared.
            other->forward = V3(0.0f, 0.6f, 0.8f);
            // Evaluated again because the forward was changed after the first pass. It must come
            // back still tilted, since this case skips the squaring to the up.
            Evaluate(X(150.0f));
            ExpectNear(m_State->position, other->position);
            ExpectNear(m_State->forward, other->forward);
            ExpectNear(m_State->right, other->right);
        }
        else
        {
            // Sample 0 (forward +z, right +x) to sample 1 (zeroed until
            // filled): fill slot 0's other for the target instead.
            CameraTargetSample* target = Filled(1, 7.0f);
            target->forward = V3(1.0f, 0.0f, 0.0f);
            // The first evaluation ran while the target sample was still empty, so its result is
            // discarded and the checks use this one.
            Evaluate(X(150.0f));
            ExpectNear(m_State->position, Mix(main->position, target->position, p), 1e-4f);
            ExpectNear(m_State->forward, turned, 1e-4f);
            // Both ends carry scalars here, so they are mixed and not faded: 1.75 + (7.75 - 1.75)
            // * 0.25 = 3.25.
            EXPECT_NEAR(m_State->value2, main->value2 + (target->value2 - main->value2) * p, 1e-5f);
            EXPECT_NEAR(m_State->rawLateral, 0.5f, 1e-6f);
        }
    }
}

TEST_F(CameraPath, AnEaseCurveOnTheFirstKeyChangesThatSegmentOnly)
{
    CameraKeySetup* a = Key(0, CameraKeySetup::kFixed);
    // Selects the curve; the keys added to it below are then used for the segment that starts at
    // this key.
    a->easeKind = CameraKeySetup::kCurveEase;
    // Progress squared at the sampled point: through (0, 0), (0.5, 0.25), (1, 1).
    a->easeCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 0.0f, 0.0f));
    a->easeCurve->AddKey(Z::Keyframe(0.5f, 0.25f, 1.0f, 1.0f));
    a->easeCurve->AddKey(Z::Keyframe(1.0f, 1.0f, 2.0f, 2.0f));
    CameraKeySetup* b = Key(200, CameraKeySetup::kFixed);
    b->position = V3(8.0f, 0.0f, 0.0f);
    CameraKeySetup* c = Key(400, CameraKeySetup::kFixed);
    c->position = V3(8.0f, 8.0f, 0.0f);
    // Halfway through the first segment the curve turns 0.5 into 0.25, so x is 2 and not 4. The
    // raw progress keeps the value from before the curve.
    Evaluate(X(100.0f));
    ExpectNear(m_State->position, V3(8.0f * 0.25f, 0.0f, 0.0f), 1e-4f);
    EXPECT_NEAR(m_State->rawProgress, 0.5f, 1e-5f);
    // Halfway through the second segment, whose first key has no ease curve, y is a plain 4.
    Evaluate(X(300.0f));
    ExpectNear(m_State->position, V3(8.0f, 4.0f, 0.0f), 1e-4f);
}

TEST_F(CameraPath, AnchorsWeighByThePresentEnds)
{
    Ref<Z::GameObject> anchorA = rt::New<Z::GameObject>(rt::NewString("A"));
    anchorA->get_transform()->set_position(V3(0.0f, 4.0f, 0.0f));
    Ref<Z::GameObject> anchorB = rt::New<Z::GameObject>(rt::NewString("B"));
    anchorB->get_transform()->set_position(V3(8.0f, 4.0f, 0.0f));
    CameraKeySetup* a = Key(0, CameraKeySetup::kFixed);
    CameraKeySetup* b = Key(400, CameraKeySetup::kFixed);
    const float p = 0.25f;
    a->anchor = anchorA;
    Evaluate(X(100.0f));
    // With one anchor present only the weight follows the progress, 0.75 at this frame; the
    // position stays at that anchor and is not drawn towards the missing one.
    EXPECT_NEAR(m_State->anchorWeight, 1.0f - p, 1e-6f);
    ExpectNear(m_State->anchorPosition, V3(0.0f, 4.0f, 0.0f));
    b->anchor = anchorB;
    Evaluate(X(100.0f));
    EXPECT_EQ(m_State->anchorWeight, 1.0f);
    // With both present the weight is full and the position is mixed instead: x is 8 * 0.25 = 2.
    ExpectNear(m_State->anchorPosition, V3(8.0f * p, 4.0f, 0.0f), 1e-5f);
    a->anchor = nullptr;
    Evaluate(X(100.0f));
    EXPECT_NEAR(m_State->anchorWeight, p, 1e-6f);
    ExpectNear(m_State->anchorPosition, V3(8.0f, 4.0f, 0.0f));
    // A destroyed anchor counts as none.
    Z::Object::DestroyImmediate(anchorB.Get());
    // The key still holds its reference to the destroyed object, so the test for an anchor must
    // ask whether the object is alive and not only whether the reference is set.
    Evaluate(X(100.0f));
    EXPECT_EQ(m_State->anchorWeight, 0.0f);
}

TEST_F(CameraPath, TheRiderKeepsTheOffsetsLengthsAndSidesOnItsOwnAxes)
{
    CameraTargetSample* s = Filled(0, 1.0f);
    // Left of the track (against +x) by 3, below it by 2.
    s->sideOffset = V3(-3.0f, 0.0f, 0.0f);
    s->upOffset = V3(0.0f, -2.0f, 0.0f);
    CameraTargetSample* r = m_Runner->m_hRiderSample.Get();
    r->position = V3(5.0f, 6.0f, 7.0f);
    r->forward = V3(1.0f, 0.0f, 0.0f);
    r->up = V3(0.0f, 0.0f, 1.0f);
    Evaluate(0.5f, true);
    ExpectNear(m_State->position, r->position);
    ExpectNear(m_State->forward, r->forward);
    ExpectNear(m_State->up, r->up);
    // The state's side axis is up x forward = +x here; the offset lay
    // against it, so it lies against the rider's up x forward = (0, 1, 0).
    const V3 riderSide = V3::Cross(r->up, r->forward);
    // The offset keeps its length of 3 and its side but lies along the rider's axis, giving (0,
    // -3, 0). The up offset likewise becomes (0, 0, -2).
    ExpectNear(m_State->sideOffset, riderSide * -3.0f);
    ExpectNear(m_State->upOffset, r->up * -2.0f);
}

TEST_F(CameraPath, ASettingsHalfWidthOfZeroGivesTheLateralsSign)
{
    Ref<RenderFxSettings> settings = m_Runner->get_gameObject()->AddComponent<RenderFxSettings>();
    settings->m_fLateralRange = 0.0f;
    m_Runner->m_hFxSettings = settings;
    for (float raw : {-0.001f, 0.0f, 0.25f})
    {
        Filled(0, 1.0f)->lateralOffset = raw;
        Evaluate(0.5f);
        EXPECT_EQ(m_State->rawLateral, raw);
        // With a range of 0 the size of the lateral is dropped: -0.001 already gives a full -1,
        // and exactly 0 stays 0. The raw value is passed on untouched.
        EXPECT_EQ(m_State->lateral, raw < 0.0f ? -1.0f : raw > 0.0f ? 1.0f : 0.0f);
    }
    // The sample still holds 0.25 from the last round of the loop, so a range of 2 gives about
    // 0.125.
    settings->m_fLateralRange = 2.0f;
    Evaluate(0.5f);
    EXPECT_NEAR(m_State->lateral, 0.25f / (2.0f + Z::Mathf::Epsilon), 1e-6f);
}

TEST_F(CameraPath, AFrameOfThePathAllocatesNothing)
{
    // These keys lead the loop through a fixed to main segment, a main to other segment and the
    // stretch after the last key. Slot 1 of the last key reads sample 2.
    Key(0, CameraKeySetup::kFixed);
    Key(200, CameraKeySetup::kMainPlayer);
    Key(400, CameraKeySetup::kOtherPlayer, 0, 1);
    Filled(0, 1.0f);
    Filled(2, 2.0f);
    // Run once before measuring, so that anything set up on first use is not counted against the
    // frames.
    Evaluate(0.1f);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int32_t f = 0; f < 600; ++f)
        Evaluate(X(static_cast<float>(f)));
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes() - before, 0u);
}
}  // namespace camerapathtest
