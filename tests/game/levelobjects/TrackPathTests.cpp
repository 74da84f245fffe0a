// The track's path layer over tracks built in code: platforms (restricted,
// disabled by their object, below and beside), detours with their blended
// frames and progress, the frame queries over curves and baked samples,
// the mirrored reader's frames, and the detour obstacle registry.
#include <gtest/gtest.h>

#include <cmath>

#include "game/levelobjects/DetourObstacles.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackPose.h"
#include "game/levelobjects/TrackReader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/game/GameTestSupport.h"

namespace trackpathtest
{
using namespace Game;
using gametest::Thrown;
namespace Z = ZeruzEngine;

struct TrackPaths : testing::Test
{
    void TearDown() override { gametest::CollectManagedHeap(); }
};
struct DetourObstacles : TrackPaths
{
};

void Line(Z::AnimationCurve* c, float length, float a, float b)
{
    const float slope = (b - a) / length;
    c->AddKey(Z::Keyframe(0.0f, a, slope, slope));
    c->AddKey(Z::Keyframe(length, b, slope, slope));
}

void Flat(CurveXYZ* c, float length, Z::Vector3 v)
{
    Line(c->m_hX.Get(), length, v.x, v.x);
    Line(c->m_hY.Get(), length, v.y, v.y);
    Line(c->m_hZ.Get(), length, v.z, v.z);
}

// Length 10 along +z: position (0, 0, 10u), forward (0, 0, 2), right
// (2, 0, 0), up (0, 5, 0) unnormalized, width 6 (half 1 for the surface
// up), left edge up (-1, 1, 0), right edge up (1, 1, 0), colour (-3, 3, 1, 2).
Ref<LevelTrack> Straight()
{
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    t->m_fLength = 10.0f;
    Line(t->m_hPositionCurve->m_hX.Get(), 10.0f, 0.0f, 0.0f);
    Line(t->m_hPositionCurve->m_hY.Get(), 10.0f, 0.0f, 0.0f);
    Line(t->m_hPositionCurve->m_hZ.Get(), 10.0f, 0.0f, 10.0f);
    Flat(t->m_hForwardCurve.Get(), 10.0f, Z::Vector3(0, 0, 2));
    Flat(t->m_hRightCurve.Get(), 10.0f, Z::Vector3(2, 0, 0));
    Flat(t->m_hUpCurve.Get(), 10.0f, Z::Vector3(0, 5, 0));
    Flat(t->m_hLeftEdgeUpCurve.Get(), 10.0f, Z::Vector3(-1, 1, 0));
    Flat(t->m_hRightEdgeUpCurve.Get(), 10.0f, Z::Vector3(1, 1, 0));
    Line(t->m_hWidthCurve.Get(), 10.0f, 6.0f, 6.0f);
    Line(t->m_hColorCurve->m_hR.Get(), 10.0f, -3.0f, -3.0f);
    Line(t->m_hColorCurve->m_hG.Get(), 10.0f, 3.0f, 3.0f);
    Line(t->m_hColorCurve->m_hB.Get(), 10.0f, 1.0f, 1.0f);
    Line(t->m_hColorCurve->m_hA.Get(), 10.0f, 2.0f, 2.0f);
    t->Rebuild(true);
    return t;
}

// A platform over u in [start, end] at lateral centre +- 1, raised to y = 2
// from z = 10 start to z = 10 end, up +y, forward +z.
Ref<TrackPlatform> AddPlatform(LevelTrack* t, float centre, float start, float end)
{
    Ref<TrackPlatform> p = rt::New<TrackPlatform>();
    p->m_fCentre = centre;
    p->m_fWidth = 2.0f;
    p->m_fStart = start;
    p->m_fEnd = end;
    p->m_vStartPoint = Z::Vector3(centre, 2.0f, 10.0f * start);
    p->m_vEndPoint = Z::Vector3(centre, 2.0f, 10.0f * end);
    t->m_hPlatforms->Add(p);
    return p;
}

// Over u in [start, end] with local time 4: blend-in 1, blend-out from 2;
// up turns from +x to +y to +z, forward from +z to -x to +y; the position
// curve is (l, 7, 0).
Ref<TrackDetour> AddDetour(LevelTrack* t, int32_t group, float start, float end, int32_t platformIndex = -1)
{
    Ref<TrackDetour> d = rt::New<TrackDetour>();
    d->m_fDuration = 4.0f;
    d->m_fValue = 0.75f;
    d->m_fStart = start;
    d->m_fEnd = end;
    d->m_fBlendIn = 1.0f;
    d->m_fBlendOutStart = 2.0f;
    d->m_vStartUp = Z::Vector3(1, 0, 0);
    d->m_vUp = Z::Vector3(0, 1, 0);
    d->m_vEndUp = Z::Vector3(0, 0, 1);
    d->m_vStartForward = Z::Vector3(0, 0, 1);
    d->m_vForward = Z::Vector3(-1, 0, 0);
    d->m_vEndForward = Z::Vector3(0, 1, 0);
    d->m_iPlatformIndex = platformIndex;
    Line(d->m_hPositionCurve->m_hX.Get(), 4.0f, 0.0f, 4.0f);
    Line(d->m_hPositionCurve->m_hY.Get(), 4.0f, 7.0f, 7.0f);
    Line(d->m_hPositionCurve->m_hZ.Get(), 4.0f, 0.0f, 0.0f);
    Line(d->m_hProgressCurve.Get(), 4.0f, 0.5f, 0.9f);
    t->GetDetourGroup(group)->Add(d);
    return d;
}

void ExpectNear(Z::Vector3 a, Z::Vector3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(TrackPaths, RestrictedAndDisabledPlatforms)
{
    Ref<LevelTrack> t = Straight();
    Ref<TrackPlatform> restricted = AddPlatform(t.Get(), 1.5f, 0.2f, 0.6f);
    restricted->m_fRestriction = 1.0f;
    Ref<TrackPlatform> hidden = AddPlatform(t.Get(), -1.5f, 0.2f, 0.6f);
    Ref<Z::GameObject> object = rt::New<Z::GameObject>(rt::NewString("platform switch"));
    hidden->m_hObject = object;
    Ref<TrackPlatform> open = AddPlatform(t.Get(), 1.5f, 0.5f, 0.9f);

    // A restricted platform answers to its index only.
    EXPECT_EQ(t->FindPlatformAt(0, 0.4f, 1.5f).Get(), restricted.Get());
    EXPECT_EQ(t->FindPlatformAt(-1, 0.4f, 1.5f).Get(), nullptr);
    EXPECT_EQ(t->SelectPlatform(0, false, false, 0.4f, 1.5f), -1);
    EXPECT_EQ(t->SelectPlatform(0, false, true, 0.4f, 1.5f), 0);
    // Where the two overlap, index -1 passes the restricted one for the next.
    EXPECT_EQ(t->FindPlatformAt(-1, 0.55f, 1.5f).Get(), open.Get());
    // Covering is inclusive at both ends of u and of the band.
    EXPECT_EQ(t->FindPlatformAt(2, 0.9f, 2.5f).Get(), open.Get());
    EXPECT_EQ(t->FindPlatformAt(2, 0.91f, 1.5f).Get(), nullptr);
    EXPECT_EQ(t->FindPlatformAt(2, 0.7f, 2.6f).Get(), nullptr);

    // An active object enables its platform; an inactive one hides it from
    // every query.
    EXPECT_EQ(t->FindPlatformAt(1, 0.4f, -1.5f).Get(), hidden.Get());
    EXPECT_EQ(t->SelectPlatform(0, false, false, 0.4f, -1.5f), 1);
    object->SetActive(false);
    EXPECT_EQ(t->FindPlatformAt(1, 0.4f, -1.5f).Get(), nullptr);
    EXPECT_EQ(t->FindPlatformAt(-1, 0.4f, -1.5f).Get(), nullptr);
    EXPECT_EQ(t->SelectPlatform(0, false, true, 0.4f, -1.5f), -1);
    Ref<TrackPlatformList> found = rt::New<TrackPlatformList>();
    Ref<TrackDetourList> detours = rt::New<TrackDetourList>();
    t->CollectInRange(0, found, detours, 0.0f, 1.0f);
    ASSERT_EQ(found->get_Count(), 2);
    EXPECT_EQ(found->get_Item(0).Get(), restricted.Get());
    EXPECT_EQ(found->get_Item(1).Get(), open.Get());

    // Detours of player 0 onto the hidden platform are passed over; the
    // next one, onto the open platform, gives its platform even outside
    // that platform's own range of u.
    AddDetour(t.Get(), 1, 0.0f, 0.45f, 1);
    AddDetour(t.Get(), 1, 0.0f, 0.45f, 2);
    EXPECT_EQ(t->FindDetourIndexIn(t->GetDetourGroup(1), 1, 0.3f), -1);
    EXPECT_EQ(t->FindDetourIndexIn(t->GetDetourGroup(1), 2, 0.3f), 1);
    EXPECT_EQ(t->SelectPlatform(0, true, false, 0.3f, 1.5f), 2);
    EXPECT_EQ(t->SelectPlatform(0, false, false, 0.3f, 1.5f), -1);
    t->CollectForPlayer(0, found, detours, 0.4f, 0.5f);
    ASSERT_EQ(detours->get_Count(), 1);
    EXPECT_EQ(detours->get_Item(0)->m_iPlatformIndex, 2);
    EXPECT_EQ(t->FindDetourForPlatform(0, 2), 1);
    EXPECT_EQ(t->FindDetourForPlatform(0, -1), -1);
    // Another player's group holds none of them.
    EXPECT_EQ(t->FindDetourForPlatform(1, 2), -1);
    EXPECT_EQ(t->GetPlatform(3).Get(), nullptr);
    EXPECT_EQ(t->GetPlatform(-1).Get(), nullptr);
    EXPECT_EQ(t->GetPlatformsCopy()->get_Count(), 3);
    EXPECT_EQ(Thrown([&] { t->FindPlatformAt(3, 0.4f, 0.0f); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(Thrown([&] { t->HasDetour(LevelTrack::kDetourGroups, -1, 0.4f); }), "IndexOutOfRangeException");
}

TEST_F(TrackPaths, PathQueriesTakeThePlatformThenTheDetourThenTheTrack)
{
    Ref<LevelTrack> t = Straight();
    AddPlatform(t.Get(), 1.5f, 0.2f, 0.6f);
    AddDetour(t.Get(), 1, 0.5f, 1.0f);
    AddDetour(t.Get(), 1, 0.0f, 0.3f, 0);

    // On the platform: the straight line between its points, its vectors.
    ExpectNear(t->EvaluatePlayerPathPosition(0, -1, false, 0.4f, 1.5f), Z::Vector3(1.5f, 2.0f, 4.0f), "platform position");
    ExpectNear(t->EvaluatePlayerPathUp(0, -1, false, 0.4f, 1.5f), Z::Vector3(0, 1, 0), "platform up");
    ExpectNear(t->EvaluatePlayerPathRight(0, -1, false, 0.4f, 1.5f), Z::Vector3(1, 0, 0), "platform right");
    float height = 5.0f;
    EXPECT_TRUE(t->GetGroundHeightForPlayer(0, -1, false, &height, 0.4f, 1.5f, Z::Vector3(), Z::Vector3(0, 1, 0)));
    EXPECT_EQ(height, 0.0f);
    // Skipping platforms at the same point: the base track, whose position
    // is the centre line whatever the lateral offset; no ground collider.
    ExpectNear(t->EvaluatePlayerPathPosition(0, 0, true, 0.4f, 1.5f), Z::Vector3(0, 0, 4), "centre line");
    ExpectNear(t->EvaluatePlayerPathForward(0, 0, true, 0.4f, 1.5f), Z::Vector3(0, 0, 1), "track forward");
    EXPECT_FALSE(t->GetGroundHeightForPlayer(0, 0, true, &height, 0.4f, 1.5f, Z::Vector3(), Z::Vector3(0, 1, 0)));
    // The base track's up is the surface up across the width, normalized.
    const float r = std::sqrt(0.5f);
    ExpectNear(t->EvaluatePlayerPathUp(0, -1, false, 0.4f, 5.0f), Z::Vector3(r, r, 0), "surface up");

    // The detour at u = 0.75 (local time 2): its curve, remapped progress.
    ExpectNear(t->EvaluatePlayerPathPosition(0, -1, false, 0.75f, 0.0f), Z::Vector3(2, 7, 0), "detour position");
    EXPECT_FLOAT_EQ(t->RemapParamForPlayer(0, -1, 0.75f), 0.7f);
    EXPECT_FLOAT_EQ(t->RemapParamForPlayer(0, -1, 0.45f), 0.45f);
    EXPECT_TRUE(t->GetGroundHeightForPlayer(0, -1, true, &height, 0.75f, 0.0f, Z::Vector3(), Z::Vector3(0, 1, 0)));
    // The shared group holds no detour.
    ExpectNear(t->EvaluateSharedPathPosition(0.75f), Z::Vector3(0, 0, 7.5f), "shared");
    EXPECT_FALSE(t->HasSharedDetour(0.75f));
    // A detour tied to a platform is not found when platforms are skipped:
    // the search then looks for platform index -1.
    EXPECT_TRUE(t->HasDetourForPlayer(0, 0, 0.1f));
    ExpectNear(t->EvaluatePlayerPathPosition(0, 0, true, 0.1f, 0.0f), Z::Vector3(0, 0, 1), "skipped");
    ExpectNear(t->EvaluatePlayerPathPosition(0, 0, false, 0.1f, 0.0f), Z::Vector3(4.0f / 3.0f, 7, 0), "onto the platform");

    float s = 1.0f, e = 1.0f;
    EXPECT_TRUE(t->GetDetourRange(0, 0, &s, &e));
    EXPECT_EQ(s, 0.5f);
    EXPECT_EQ(e, 1.0f);
    EXPECT_FALSE(t->GetDetourRange(0, 2, &s, &e));
    EXPECT_EQ(s + e, 0.0f);
    // Near the end within a margin in curve units: 10 * 0.85 >= 10 - 1.5.
    EXPECT_TRUE(t->IsNearDetourEnd(0, 0, 0.85f, 1.5f));
    EXPECT_FALSE(t->IsNearDetourEnd(0, 0, 0.84f, 1.5f));
    EXPECT_FALSE(t->IsNearDetourEnd(0, -1, 0.99f, 1.5f));
}

TEST_F(TrackPaths, ADetourTurnsFromItsStartToItsMiddleToItsEndVectors)
{
    Ref<LevelTrack> t = Straight();
    Ref<TrackDetour> d = AddDetour(t.Get(), 0, 0.0f, 1.0f);
    // Local time l = 4u.  The blend-in holds its start for the first tenth,
    // the blend-out reaches the end after 90 % of the time past its start.
    struct Case
    {
        float l;
        Z::Vector3 up, forward;
    } cases[] = {
        {0.0f, Z::Vector3(1, 0, 0), Z::Vector3(0, 0, 1)},
        {0.1f, Z::Vector3(1, 0, 0), Z::Vector3(0, 0, 1)},
        {1.0f, Z::Vector3(0, 1, 0), Z::Vector3(-1, 0, 0)},
        {2.0f, Z::Vector3(0, 1, 0), Z::Vector3(-1, 0, 0)},
        {3.8f, Z::Vector3(0, 0, 1), Z::Vector3(0, 1, 0)},
        {4.0f, Z::Vector3(0, 0, 1), Z::Vector3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        const float u = c.l / 4.0f;
        ExpectNear(t->EvaluateSharedPathUp(u), c.up, "up");
        ExpectNear(t->EvaluateSharedPathForward(u), c.forward, "forward");
        ExpectNear(t->EvaluatePathRight(0, -1, true, u, 0.0f), Z::Vector3::Cross(c.up, c.forward), "right");
    }
    // Halfway through the turning part of the blend-in, (0.55 - 0.1) / 0.9:
    // the in curve (tangents 1 at 0, 0 at 1) gives 0.5 + 0.125.
    float in = 0.0f, out = 1.0f;
    d->GetBlendWeightsAt(0.55f, &in, &out);
    EXPECT_NEAR(in, 0.625f, 1e-6f);
    EXPECT_EQ(out, 0.0f);
    // Halfway through the blend-out's span: the out curve (tangents 0 at 0,
    // 1 at 1) gives 0.5 - 0.125.
    d->GetBlendWeightsAt(2.9f, &in, &out);
    EXPECT_EQ(in, 1.0f);
    EXPECT_NEAR(out, 0.375f, 1e-6f);
    // A detour without a blend-in holds its middle vectors at once instead
    // of turning through NaN.
    d->m_fBlendIn = 0.0f;
    ExpectNear(t->EvaluateSharedPathUp(0.0f), Z::Vector3(0, 1, 0), "no blend-in");
}

TEST_F(TrackPaths, DetourProgressRisesOverTheBlendInAndFallsToTheEnd)
{
    Ref<LevelTrack> t = Straight();
    AddDetour(t.Get(), 3, 0.5f, 1.0f);
    Ref<DetourProgress> p = t->GetDetourProgressForPlayer(2, -1, 0.5625f);  // l = 0.5
    EXPECT_EQ(p->detourIndex, 0);
    EXPECT_FLOAT_EQ(p->localTime, 0.5f);
    EXPECT_FLOAT_EQ(p->weight, 0.5f);
    EXPECT_FALSE(p->pastBlendIn);
    EXPECT_FLOAT_EQ(p->timeSinceBlendIn, -0.5f);
    EXPECT_EQ(p->duration, 4.0f);
    EXPECT_EQ(p->value, 0.75f);
    EXPECT_TRUE(t->UpdateDetourProgressForPlayer(2, -1, p, 0.875f));  // l = 3
    EXPECT_TRUE(p->pastBlendIn);
    EXPECT_FLOAT_EQ(p->weight, 1.0f - 2.0f / 3.0f);
    EXPECT_TRUE(t->UpdateDetourProgressForPlayer(2, -1, p, 1.0f));
    EXPECT_FLOAT_EQ(p->weight, 0.0f);
    // Outside every detour the record is cleared but keeps its duration.
    EXPECT_FALSE(t->UpdateDetourProgressForPlayer(2, -1, p, 0.25f));
    EXPECT_EQ(p->detourIndex, -1);
    EXPECT_EQ(p->weight + p->localTime + p->value + p->timeSinceBlendIn, 0.0f);
    EXPECT_EQ(p->duration, 4.0f);
    p->Reset();
    EXPECT_EQ(p->duration, 0.0f);
    EXPECT_EQ(t->GetSharedDetourProgress(0.75f)->detourIndex, -1);
}

TEST_F(TrackPaths, FrameQueriesFillWhatIsAskedStageByStage)
{
    Ref<LevelTrack> t = Straight();
    AddPlatform(t.Get(), 1.5f, 0.2f, 0.3f);
    AddDetour(t.Get(), 0, 0.5f, 1.0f);
    TrackFrame f;
    f.position = Z::Vector3(9, 9, 9);

    // The curve-up bit alone asks for nothing: the frame is zeroed and kept.
    t->EvaluateFrameInGroup(TrackFrame::kCurveUp, &f, 0, -1, false, 0.75f, 0.0f);
    EXPECT_EQ(f.position, Z::Vector3());
    EXPECT_EQ(f.up, Z::Vector3());
    EXPECT_EQ(f.request, TrackFrame::kCurveUp);
    EXPECT_EQ(f.flags, TrackFrame::kCurveUp);

    // Right alone on a detour also fills up and forward (right = up x
    // forward, unnormalized); position stays zero.
    t->EvaluateFrameInGroup(TrackFrame::kRight, &f, 0, -1, false, 0.625f, 0.0f);  // l = 1
    ExpectNear(f.up, Z::Vector3(0, 1, 0), "detour up");
    ExpectNear(f.forward, Z::Vector3(-1, 0, 0), "detour forward");
    ExpectNear(f.right, Z::Vector3(0, 0, 1), "detour right");
    EXPECT_EQ(f.position, Z::Vector3());
    EXPECT_EQ(f.flags, 0);

    // The platform: its lerp, its vectors, right unnormalized.
    t->EvaluateFrameInGroup(TrackFrame::kAll, &f, 0, -1, false, 0.25f, 1.5f);
    ExpectNear(f.position, Z::Vector3(1.5f, 2.0f, 2.5f), "platform position");
    ExpectNear(f.right, Z::Vector3(1, 0, 0), "platform right");

    // The base track: exact normalization of the curves; up from across
    // the width, or from the up curve with the curve-up bit (kept in flags).
    t->EvaluateFrameInGroup(TrackFrame::kAll, &f, 0, -1, false, 0.4f, -5.0f);
    const float r = std::sqrt(0.5f);
    ExpectNear(f.position, Z::Vector3(0, 0, 4), "base position");
    ExpectNear(f.up, Z::Vector3(-r, r, 0), "surface up");
    EXPECT_EQ(f.forward, Z::Vector3(0, 0, 1));
    EXPECT_EQ(f.right, Z::Vector3(1, 0, 0));
    t->EvaluateFrameInGroup(TrackFrame::kUp | TrackFrame::kCurveUp, &f, 0, -1, false, 0.4f, -5.0f);
    EXPECT_EQ(f.up, Z::Vector3(0, 1, 0));
    EXPECT_EQ(f.flags, TrackFrame::kCurveUp);

    // Baked samples: index clamped, u = index / length, up as baked.
    t->EvaluateSampleFrameInGroup(TrackFrame::kAll | TrackFrame::kCurveUp, &f, 40, 0, -1, true, 0.0f);
    ExpectNear(f.up, Z::Vector3(0, 0, 1), "detour up at u = 1");
    ExpectNear(f.right, Z::Vector3::Cross(Z::Vector3(0, 0, 1), Z::Vector3(0, 1, 0)), "detour right at u = 1");
    t->EvaluateSampleFrameInGroup(TrackFrame::kAll | TrackFrame::kCurveUp, &f, -3, 0, -1, true, 0.0f);
    EXPECT_EQ(f.position, Z::Vector3(0, 0, 0));
    EXPECT_EQ(f.up, Z::Vector3(0, 5, 0));
    EXPECT_EQ(f.right, Z::Vector3(2, 0, 0));
    t->EvaluateSampleFrameInGroup(TrackFrame::kPosition, &f, 4, 0, -1, true, 0.0f);
    EXPECT_EQ(f.position, Z::Vector3(0, 0, 4));
    // The colour curve read as bounds, from the curves or the samples.
    EXPECT_EQ(t->EvaluateBounds(0.3f), Z::Vector4(-3, 3, 1, 2));
    float lo, hi, z, w;
    t->GetBakedBounds(2, &lo, &hi, &z, &w);
    EXPECT_EQ(lo + hi * 10 + z * 100 + w * 1000, -3 + 30 + 100 + 2000);
}

TEST_F(TrackPaths, LateralLimitsKeepARiderBelowAPlatformOnItsSide)
{
    Ref<LevelTrack> t = Straight();
    AddPlatform(t.Get(), 1.5f, 0.2f, 0.6f);   // [0.5, 2.5] at y = 2
    AddPlatform(t.Get(), -2.0f, 0.2f, 0.6f);  // [-3, -1]
    const float big = 3.4028235e38f;
    // Above both: nothing limits.
    EXPECT_EQ(t->GetLateralLimits(-1, Z::Vector3(0, 3, 4), 0.4f, 0.0f), Z::Vector2(-big, big));
    EXPECT_FALSE(t->IsBelowPlatform(-1, Z::Vector3(0, 0, 4)));
    EXPECT_TRUE(t->IsBelowPlatform(0, Z::Vector3(0, 0, 4)));
    EXPECT_TRUE(t->IsBelowPlatform(0, Z::Vector3(0, 2, 4)));
    // Below both, between them: kept between their edges.
    EXPECT_EQ(t->GetLateralLimits(-1, Z::Vector3(0, 0, 4), 0.4f, 0.0f), Z::Vector2(-1.0f, 0.5f));
    // Right of the right one: its right edge is the minimum.
    EXPECT_EQ(t->GetLateralLimits(-1, Z::Vector3(0, 0, 4), 0.4f, 3.0f), Z::Vector2(2.5f, big));
    // Outside their range of u nothing limits.
    EXPECT_EQ(t->GetLateralLimits(-1, Z::Vector3(0, 0, 8), 0.8f, 0.0f), Z::Vector2(-big, big));
    // On a platform: its own band.
    EXPECT_EQ(t->GetLateralLimits(0, Z::Vector3(0, 3, 4), 0.4f, 1.0f), Z::Vector2(0.5f, 2.5f));
}

TEST_F(TrackPaths, TheMirroredReaderRebuildsRightFromItsMirroredFrame)
{
    Ref<LevelTrack> t = Straight();
    AddDetour(t.Get(), 1, 0.5f, 1.0f);
    Reader mirrored(1);
    mirrored.SetTrack(t);
    TrackFrame f;
    // Right alone is widened by up and forward, then rebuilt from them.
    mirrored.EvaluateFrameForPlayer(TrackFrame::kRight, &f, 0, -1, false, 0.625f, 0.0f);
    ExpectNear(f.forward, Z::Vector3(1, 0, 0), "mirrored forward");
    ExpectNear(f.up, Z::Vector3(0, 1, 0), "mirrored up");
    ExpectNear(f.right, Z::Vector3(0, 0, -1), "rebuilt right");
    ExpectNear(mirrored.EvaluatePlayerPathRight(0, -1, false, 0.625f, 0.0f), Z::Vector3(0, 0, -1), "path right");
    ExpectNear(mirrored.EvaluatePlayerPathPosition(0, -1, false, 0.625f, 0.0f), Z::Vector3(-1, 7, 0), "path position");
    // The sample form mirrors the same way: sample 4 is (0, 0, 4), right +x
    // rebuilt as up x forward of the mirrored +y and +z.
    mirrored.EvaluateSampleFrameForPlayer(TrackFrame::kAll, &f, 4, 1, -1, false, 0.0f);
    ExpectNear(f.right, Z::Vector3::Cross(f.up, f.forward), "sample right");
    ExpectNear(f.forward, Z::Vector3(0, 0, 2), "baked forward");
    // Mode 0 forwards unchanged.
    Reader plain(0);
    plain.SetTrack(t);
    EXPECT_EQ(plain.EvaluatePlayerPathRight(0, -1, false, 0.625f, 0.0f), t->EvaluatePlayerPathRight(0, -1, false, 0.625f, 0.0f));
    // The character's names reach the same queries.
    EXPECT_EQ(mirrored.EvaluatePosition(0, -1, false, 0.625f, 0.0f), mirrored.EvaluatePlayerPathPosition(0, -1, false, 0.625f, 0.0f));
    EXPECT_EQ(mirrored.GetTimeScale(), 10.0f);
    mirrored.SetMode(0);
    EXPECT_FALSE(Reader::IsMirrorMode(mirrored.mode));
}

TEST_F(DetourObstacles, BandsAndLimitsPerDetourIndex)
{
    Ref<LateralBand> band = rt::New<LateralBand>();
    EXPECT_EQ(band->GetMin(), -0.25f);
    EXPECT_EQ(band->GetMax(), 0.25f);
    EXPECT_TRUE(band->Contains(-0.25f));
    EXPECT_TRUE(band->Contains(0.25f));
    EXPECT_FALSE(band->Contains(0.2501f));
    band->Set(2.0f, 1.0f, true);
    Ref<LateralBand> copy = rt::New<LateralBand>(band);
    EXPECT_EQ(copy->centre + copy->width, 3.0f);
    EXPECT_TRUE(copy->flag);

    Ref<DetourObstacleRegistry> r = rt::New<DetourObstacleRegistry>();
    EXPECT_EQ(r->GetBands(4).Get(), nullptr);
    Ref<LateralBandList> bands = r->GetOrCreateBands(4);
    EXPECT_EQ(r->GetOrCreateBands(4).Get(), bands.Get());
    EXPECT_EQ(r->entries->get_Count(), 1);
    EXPECT_EQ(r->GetLimits(4)->range, Z::Vector2(-50, 50));
    r->GetOrCreateBands(7)->Add(copy);
    bands->Add(band);
    EXPECT_EQ(r->IndexOf(7), 1);

    // With inactive limits the last band takes the entry with it.
    r->RemoveBand(4, 0);
    EXPECT_EQ(r->IndexOf(4), -1);
    EXPECT_EQ(r->IndexOf(7), 0);
    // Active limits keep it.
    Ref<LateralLimits> limits = rt::New<LateralLimits>();
    limits->active = 1;
    limits->range = Z::Vector2(-1, 2);
    r->GetLimits(7)->CopyFrom(limits);
    r->RemoveBand(7, 0);
    EXPECT_EQ(r->IndexOf(7), 0);
    EXPECT_EQ(r->GetOverride(7)->range, Z::Vector2(-1, 2));
    EXPECT_EQ(r->GetBlockers(7)->get_Count(), 0);
    // An index without an entry changes nothing.
    r->RemoveBand(9, 0);
    EXPECT_EQ(r->entries->get_Count(), 1);

    Ref<TrackPose> pose = rt::New<HeldPose>();
    EXPECT_EQ(pose->up, Z::Vector3(0, 1, 0));
    EXPECT_EQ(pose->forward, Z::Vector3(0, 0, 1));
    Ref<PropertyBlockSlot> slot = rt::New<PropertyBlockSlot>();
    EXPECT_EQ(slot->index, -1);
    slot->index = 3;
    slot->valueA = 2.0f;
    slot->reference = pose;
    PropertyBlockSlot::Reset(slot);
    EXPECT_EQ(slot->index, -1);
    EXPECT_EQ(slot->valueA, 0.0f);
    EXPECT_EQ(slot->reference.Get(), nullptr);
}
}  // namespace trackpathtest
