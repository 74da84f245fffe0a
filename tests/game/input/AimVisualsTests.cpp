/*
 * Checks the arithmetic that turns aim progress, clip samples and timers into frames, offsets,
 * poses, volumes and colours. The functions are called directly with plain numbers, so no test
 * needs a renderer, a session or the input service. The early tests follow a value from progress
 * to table frame to sheet offset; the later ones layer clip samples into a reticle or ring pose.
 * Nothing is shared between tests, so they can run in any order; where state matters, as with a
 * quad's frame or the rest value, the test carries it from call to call itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/input/AimVisuals.h"

namespace
{
using namespace Game::AimVisuals;
namespace Z = ZeruzEngine;

// Progress 0.249 gives 4 p = 0.996 and still the first entry, 0.25 gives exactly 1 and the second.
// Progress 1 would give index 4, one past the end, and the clamp brings it back to 3. NaN has to
// end at the first entry, since converting it to an integer is undefined.
TEST(AimVisuals, FrameTablesPickByProgressAndTheLastEntryHoldsTheEnd)
{
    const int32_t table[4] = {10, 11, 12, 13};
    struct Case
    {
        float progress;
        int32_t frame;
    };
    // k = trunc(clamp(4 p, 0, 3)).
    for (const Case c : {Case{1.0f, 13}, Case{0.5f, 12}, Case{0.0f, 10}, Case{0.249f, 10}, Case{0.25f, 11}, Case{-2.0f, 10},
                         Case{7.0f, 13}, Case{NAN, 10}})
        EXPECT_EQ(PickFrame(table, 4, c.progress), c.frame) << c.progress;
    // An empty or null table answers -1, which callers must not use as a sheet frame.
    EXPECT_EQ(PickFrame(table, 0, 0.5f), -1);
    EXPECT_EQ(PickFrame(nullptr, 4, 0.5f), -1);
}

TEST(AimVisuals, SheetOffsetsCountRowByRowFromTheTopLeft)
{
    struct Case
    {
        int32_t frame, columns;
        float w, h, x, y;
    };
    // Offset (w (f mod c), 1 - h - h (f div c)): the sheet's top row has
    // the highest v.
    for (const Case c : {Case{5, 4, 0.25f, 0.5f, 0.25f, 0.0f}, Case{0, 4, 0.25f, 0.5f, 0.0f, 0.5f}, Case{3, 4, 0.25f, 0.5f, 0.75f, 0.5f},
                         Case{7, 4, 0.25f, 0.5f, 0.75f, 0.0f}, Case{4, 2, 0.5f, 0.25f, 0.0f, 0.25f}})
    {
        // Frame 5 in 4 columns is column 1, row 1: x = 0.25 and y = 1 - 0.5 - 0.5 = 0. Frame 4 in
        // 2 columns is column 0, row 2: y = 1 - 0.25 - 0.5 = 0.25.
        const Z::Vector2 o = SheetOffset(c.frame, c.columns, Z::Vector2(c.w, c.h));
        EXPECT_FLOAT_EQ(o.x, c.x) << c.frame;
        EXPECT_FLOAT_EQ(o.y, c.y) << c.frame;
    }
}

TEST(AimVisuals, AQuadRewritesItsOffsetOnlyWhenItsFrameChanges)
{
    const int32_t table[4] = {0, 5, 5, 6};
    SheetFrame quad;
    const Z::Vector2 size(0.25f, 0.5f);
    // The first pick must report a change although the frame is 0. A new quad that counted as
    // already showing frame 0 would never get its first offset.
    EXPECT_TRUE(quad.Pick(table, 4, 0.0f, 4, size));
    EXPECT_EQ(quad.m_iFrame, 0);
    // 4 x 0.3 = 1.2 picks entry 1, frame 5, which sits in column 1 of the bottom row.
    EXPECT_TRUE(quad.Pick(table, 4, 0.3f, 4, size));
    EXPECT_FLOAT_EQ(quad.m_vOffset.x, 0.25f);
    EXPECT_FLOAT_EQ(quad.m_vOffset.y, 0.0f);
    // Entries 1 and 2 hold the same frame: no rewrite.
    EXPECT_FALSE(quad.Pick(table, 4, 0.6f, 4, size));
    // 4 x 0.9 = 3.6 picks entry 3, frame 6, in column 2, hence the x offset of 0.5.
    EXPECT_TRUE(quad.Pick(table, 4, 0.9f, 4, size));
    EXPECT_EQ(quad.m_iFrame, 6);
    EXPECT_FLOAT_EQ(quad.m_vOffset.x, 0.5f);
}

// The count depends on the length of the move, not its direction: (3, 4) has length 5, and a
// density of 0.5 makes 2.5, so 2 pieces. A move of 300 stops at the cap of 8.
TEST(AimVisuals, TrailPiecesFollowTheFingersMoveUpToEight)
{
    struct Case
    {
        float density, dx, dy;
        int32_t count;
    };
    // trunc(clamp(density |d|, 0, 8)) + 0.85, truncated again.
    for (const Case c : {Case{1.0f, 1.0f, 0.0f, 1}, Case{0.1f, 1.0f, 0.0f, 0}, Case{1.0f, 0.0f, 0.0f, 0}, Case{0.5f, 3.0f, 4.0f, 2},
                         Case{1.0f, 300.0f, 0.0f, 8}, Case{2.0f, -1.5f, 0.0f, 3}})
        EXPECT_EQ(TrailPieceCount(c.density, Z::Vector2(c.dx, c.dy)), c.count) << c.density << " " << c.dx << " " << c.dy;
}

TEST(AimVisuals, ViewportPointsOutsideTheViewGiveTheCentre)
{
    const float w = 640.0f, h = 360.0f, farClip = 100.0f;
    struct Case
    {
        float x, y, z, cx, cy;
    };
    // Inside the view the result is the distance from the centre in screen units: (0.75 - 0.5) x
    // 640 = 160 and (0.25 - 0.5) x 360 = -90. The limits themselves count as outside: x of 0 or 1,
    // and a depth equal to the far plane. A caller cannot tell a rejected point from one that
    // really lies at the centre.
    for (const Case c : {Case{0.75f, 0.25f, 5.0f, 160.0f, -90.0f}, Case{0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
                         // behind the camera, on the edges, out to the sides, past the far plane
                         Case{0.75f, 0.25f, -5.0f, 0.0f, 0.0f}, Case{0.0f, 0.5f, 5.0f, 0.0f, 0.0f}, Case{1.0f, 0.5f, 5.0f, 0.0f, 0.0f},
                         Case{0.5f, 1.2f, 5.0f, 0.0f, 0.0f}, Case{0.5f, 0.5f, 100.0f, 0.0f, 0.0f}})
    {
        const Z::Vector2 p = ViewportToCursor(Z::Vector3(c.x, c.y, c.z), farClip, w, h);
        EXPECT_FLOAT_EQ(p.x, c.cx) << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(p.y, c.cy) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(AimVisuals, RingStepsLightFromAThirdOfTheFillAndSegmentsShowTheirShare)
{
    // The lower limit is 0.36 and is exclusive: at that fill no step is lit yet.
    EXPECT_EQ(RingLitCount(0.36f, 32), 0);
    EXPECT_EQ(RingLitCount(0.0f, 32), 0);
    // From a fill of 0.9 on the whole meter is lit, so the last tenth of the fill adds nothing.
    for (const int32_t meter : {0, 1, 17, 32})
    {
        EXPECT_EQ(RingLitCount(0.9f, meter), meter);
        EXPECT_EQ(RingLitCount(1.0f, meter), meter);
    }
    // Halfway between 0.36 and 0.9: half the meter, truncated.
    EXPECT_EQ(RingLitCount(0.63f, 31), 15);

    // Segment i reaches frame 3 from lit count 4 i + 3 and shows nothing
    // below 4 i.
    for (int32_t i = 0; i < 8; ++i)
    {
        // The frame is the lit count less 4 i, held between 0 and 3. For segment 2, counts of 8,
        // 10 and 11 give frames 0, 2 and 3, while 7 still gives 0 and 32 stays at 3.
        EXPECT_EQ(RingSegmentFrame(4 * i + 3, i), 3) << i;
        EXPECT_EQ(RingSegmentFrame(4 * i + 2, i), 2) << i;
        EXPECT_EQ(RingSegmentFrame(4 * i, i), 0) << i;
        EXPECT_EQ(RingSegmentFrame(32, i), 3) << i;
        // Segment 0 has no segment before it; 4 i - 1 would ask about a lit count of -1.
        if (i > 0)
        {
            EXPECT_EQ(RingSegmentFrame(4 * i - 1, i), 0) << i;
        }
    }
    // The frames lie in reverse on the sheet: frame 0 has the rightmost quarter and frame 3 the
    // leftmost.
    EXPECT_FLOAT_EQ(RingSegmentOffsetX(0), 0.75f);
    EXPECT_FLOAT_EQ(RingSegmentOffsetX(3), 0.0f);
}

TEST(AimVisuals, TheRingHumFallsSilentAtOneTwentiethAndFadesWithTheClose)
{
    // 0.8 x (1 - 0.25) = 0.6. The close share of 0.9 has no effect while the flag is true; with
    // the flag false, as in the next check, it scales the result by 1 - 0.5.
    EXPECT_FLOAT_EQ(RingHumVolume(0.8f, 0.25f, true, 0.9f), 0.6f);
    EXPECT_FLOAT_EQ(RingHumVolume(0.8f, 0.25f, false, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ(RingHumVolume(0.8f, 1.0f, true, 0.0f), 0.0f);
    // The limit is exclusive: a volume of exactly 0.05 is already silent.
    EXPECT_FALSE(RingHumAudible(0.05f));
    EXPECT_FALSE(RingHumAudible(0.0f));
    EXPECT_TRUE(RingHumAudible(0.0501f));
    // A closing ring passes the threshold where 1 - close = 0.05 / hum.
    EXPECT_TRUE(RingHumAudible(RingHumVolume(0.5f, 0.0f, false, 0.89f)));
    // For a hum of 0.5 the limit is reached at a close share of 0.9: 0.89 leaves 0.055, which is
    // heard, and 0.95 leaves 0.025, which is not.
    EXPECT_FALSE(RingHumAudible(RingHumVolume(0.5f, 0.0f, false, 0.95f)));
}

TEST(AimVisuals, CycleClocksLoseWholeTurnsOnlyAboveOne)
{
    struct Case
    {
        float cycle, step, result;
    };
    // A sum of exactly 1 is kept, so a clip can show its last pose, and a sum of 2 comes back as 1
    // rather than 0. Above that the fraction remains: 0.25 + 2.5 gives 0.75. An infinite step must
    // give 0, not a NaN that would stay in the clock for good.
    for (const Case c : {Case{0.5f, 0.25f, 0.75f}, Case{0.5f, 0.5f, 1.0f}, Case{0.75f, 0.5f, 0.25f}, Case{0.5f, 1.5f, 1.0f},
                         Case{0.25f, 2.5f, 0.75f}, Case{0.0f, INFINITY, 0.0f}})
        EXPECT_FLOAT_EQ(AdvanceCycle(c.cycle, c.step), c.result) << c.cycle << " + " << c.step;
}

// All eight arguments are floats, so swapping two still compiles; keep the order inner, ring,
// reticle.
ReticleClipSample Sample(float innerScale, float innerTurn, float ringAlpha, float ringScale, float ringDrop, float reticleAlpha,
                         float reticleScale, float reticleTurn)
{
    ReticleClipSample s;
    s.m_fInnerScale = innerScale, s.m_fInnerTurn = innerTurn, s.m_fRingAlpha = ringAlpha, s.m_fRingScale = ringScale;
    s.m_fRingDrop = ringDrop, s.m_fReticleAlpha = reticleAlpha, s.m_fReticleScale = reticleScale, s.m_fReticleTurn = reticleTurn;
    return s;
}

TEST(AimVisuals, AtZeroChargeTheBeatTurnsTheReticleButNeverSizesOrDropsIt)
{
    // The clips left unset must be neutral, with scale 1 and no turn or drop, or the expected
    // values below would not hold.
    ReticleClips clips;
    clips.m_charge = Sample(1.5f, 0.1f, 0.8f, 2.0f, 10.0f, 0.6f, 3.0f, 0.2f);
    clips.m_beat = Sample(4.0f, 0.25f, 0.1f, 4.0f, 50.0f, 0.1f, 4.0f, 0.5f);
    const float ui = 2.0f, alpha = 0.9f;
    // With a charge of 0 the beat's scales weigh as 1 and its drop as 0, but its turns count in
    // full.
    const ReticlePose none = ComposeReticle(clips, alpha, ui, 0.0f, false);
    EXPECT_FLOAT_EQ(none.m_fInnerScale, 1.5f);
    EXPECT_FLOAT_EQ(none.m_fRingScale, 2.0f);
    EXPECT_FLOAT_EQ(none.m_fReticleScale, 3.0f);
    EXPECT_FLOAT_EQ(none.m_fRingDrop, 20.0f);
    // A turn is a share of a full circle, taken negative: 0.1 gives -36 degrees and the beat's
    // 0.25 adds -90.
    EXPECT_FLOAT_EQ(none.m_fInnerTurn, -360.0f * 0.1f - 90.0f);
    EXPECT_FLOAT_EQ(none.m_fReticleTurn, -72.0f - 180.0f);
    // The alphas take half the colour's alpha and ignore the beat.
    EXPECT_FLOAT_EQ(none.m_fRingAlpha, 0.5f * alpha * 0.8f);
    EXPECT_FLOAT_EQ(none.m_fReticleAlpha, 0.5f * alpha * 0.6f);

    // Half charged: L(x) = 1 + (x - 1) / 2.
    const ReticlePose half = ComposeReticle(clips, alpha, ui, 0.5f, false);
    // The beat's scale of 4 at half charge weighs 1 + 3 / 2 = 2.5.
    EXPECT_FLOAT_EQ(half.m_fInnerScale, 1.5f * 2.5f);
    EXPECT_FLOAT_EQ(half.m_fRingScale, 2.0f * 2.5f);
    // Drops are scaled by the UI scale before they add up: 10 x 2 from the charge clip and 50 x 2
    // x 0.5 from the beat, 70 in all.
    EXPECT_FLOAT_EQ(half.m_fRingDrop, 20.0f + 50.0f * ui * 0.5f);
    EXPECT_FLOAT_EQ(half.m_fInnerTurn, none.m_fInnerTurn);
}

TEST(AimVisuals, TheReleaseClipActsOnlyWhileReleasingAndTheLaterClipsMultiply)
{
    ReticleClips clips;
    clips.m_release = Sample(0.5f, 0.0f, 0.25f, 0.5f, 4.0f, 0.5f, 2.0f, 0.0f);
    // The loop, lock and rest samples carry alpha 0 on purpose: if one of them reached the alphas,
    // the result would drop to 0 and the checks would fail.
    clips.m_loop = Sample(2.0f, 0.5f, 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    clips.m_lock = Sample(1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 5.0f, 0.25f);
    clips.m_rest = Sample(3.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    const float ui = 1.0f;
    const ReticlePose held = ComposeReticle(clips, 1.0f, ui, 1.0f, false);
    // The later clips never touch the alphas.
    EXPECT_FLOAT_EQ(held.m_fRingAlpha, 0.5f);
    EXPECT_FLOAT_EQ(held.m_fReticleAlpha, 0.5f);
    // Scales multiply, 2 from the loop and 3 from the rest clip; drops add, 1 from the loop and 2
    // from the lock.
    EXPECT_FLOAT_EQ(held.m_fInnerScale, 6.0f);
    EXPECT_FLOAT_EQ(held.m_fRingScale, 3.0f);
    EXPECT_FLOAT_EQ(held.m_fReticleScale, 5.0f);
    EXPECT_FLOAT_EQ(held.m_fRingDrop, 3.0f);
    EXPECT_FLOAT_EQ(held.m_fInnerTurn, -180.0f);
    EXPECT_FLOAT_EQ(held.m_fReticleTurn, -90.0f);

    const ReticlePose released = ComposeReticle(clips, 1.0f, ui, 1.0f, true);
    EXPECT_FLOAT_EQ(released.m_fRingAlpha, 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(released.m_fReticleAlpha, 0.5f * 0.5f);
    // The release clip joins on top of the held pose: 0.5 x 6 = 3 for the inner scale, and 4 + 3 =
    // 7 for the drop below.
    EXPECT_FLOAT_EQ(released.m_fInnerScale, 3.0f);
    EXPECT_FLOAT_EQ(released.m_fRingScale, 1.5f);
    EXPECT_FLOAT_EQ(released.m_fReticleScale, 10.0f);
    EXPECT_FLOAT_EQ(released.m_fRingDrop, 7.0f);
}

// The value rises only with a rest time of 0 and a charge of 1; a rest time of 0.04 or a charge of
// 0.99 already makes it fall. Both directions stop at the ends: 0.9 gives 1 and 0.1 gives 0.
TEST(AimVisuals, TheRestValueRisesOnlyOnARestingFullChargeAndTheColourFollowsIt)
{
    struct Case
    {
        float rest, restTime, charge, result;
    };
    // Rest clip of 0.5 s at u = 0.1: steps of 0.2.
    for (const Case c : {Case{0.5f, 0.0f, 1.0f, 0.7f}, Case{0.5f, 0.04f, 1.0f, 0.3f}, Case{0.5f, 0.0f, 0.99f, 0.3f},
                         Case{0.9f, 0.0f, 1.0f, 1.0f}, Case{0.1f, 1.0f, 1.0f, 0.0f}})
        EXPECT_FLOAT_EQ(StepRestValue(c.rest, c.restTime, c.charge, 0.1f, 0.5f), c.result) << c.rest << " " << c.restTime;

    const Z::Color base(1.0f, 0.0f, 0.0f, 1.0f), rest(0.0f, 1.0f, 0.0f, 0.5f), lock(0.0f, 0.0f, 1.0f, 0.0f);
    // A falling rest value moves the colour back toward the base ramp.
    float value = 1.0f;
    Z::Color previous = ReticleColour(base, rest, lock, value, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
    {
        // A rest time of 1 makes each step fall by 0.2, so the value runs 0.8, 0.6, 0.4 and red,
        // present only in the base colour, rises as 1 - value.
        value = StepRestValue(value, 1.0f, 1.0f, 0.1f, 0.5f);
        const Z::Color c = ReticleColour(base, rest, lock, value, 0.0f);
        EXPECT_GT(c.r, previous.r);
        EXPECT_FLOAT_EQ(c.r, 1.0f - value);
        previous = c;
    }
    // The order of the blends shows here: base to rest gives (0.5, 0.5, 0, 0.75), then halfway to
    // the lock colour gives (0.25, 0.25, 0.5, 0.375). Blending the lock first would leave green at
    // 0.5.
    const Z::Color locked = ReticleColour(base, rest, lock, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(locked.r, 0.25f);
    EXPECT_FLOAT_EQ(locked.g, 0.25f);
    EXPECT_FLOAT_EQ(locked.b, 0.5f);
    EXPECT_FLOAT_EQ(locked.a, 0.375f);
}
// While time is left, engaged or over picks the engaged ramp, read at the charge, and anything
// else the release ramp. Once time is out, only the over flag counts: set, there is no tint;
// clear, the release ramp runs even if still engaged.
TEST(AimVisuals, TheTintFollowsTheWindowsState)
{
    struct Case
    {
        float timeLeft;
        bool engaged, over;
        TintKind kind;
        float time;
    };
    // Two different times, so the result also shows which clock the chosen ramp was read at.
    const float charge = 0.25f, release = 0.75f;
    for (const Case c : {Case{1.0f, true, false, TintKind::Engaged, charge}, Case{1.0f, false, true, TintKind::Engaged, charge},
                         Case{1.0f, false, false, TintKind::Release, release}, Case{0.0f, false, false, TintKind::Release, release},
                         Case{0.0f, true, false, TintKind::Release, release}, Case{0.0f, false, true, TintKind::None, 0.0f},
                         Case{-1.0f, true, true, TintKind::None, 0.0f}})
    {
        const TintChoice t = SelectTint(c.timeLeft, c.engaged, c.over, charge, release);
        EXPECT_EQ(t.m_kind, c.kind) << c.timeLeft << " " << c.engaged << " " << c.over;
        EXPECT_FLOAT_EQ(t.m_fTime, c.time) << c.timeLeft << " " << c.engaged << " " << c.over;
    }
}
}  // namespace

namespace
{
using Game::AimVisuals::ComposeRing;
using Game::AimVisuals::RingClips;
using Game::AimVisuals::RingPose;

TEST(AimVisuals, RingClipsComposeFillPulseCloseScaleAndLevel)
{
    RingClips clips;
    // Values in order: root scale and turn, segment alpha, scale and raise, then hub alpha, scale
    // and raise.
    clips.m_fill = {2.0f, 0.25f, 0.5f, 3.0f, 10.0f, 0.8f, 1.5f, 4.0f};
    clips.m_pulse = {1.5f, 0.125f, 0.1f, 2.0f, 6.0f, 0.1f, 3.0f, 2.0f};
    clips.m_close = {0.5f, 0.5f, 0.25f, 0.5f, -8.0f, 0.5f, 0.5f, -4.0f};
    clips.m_scale = {1.25f, 0.0625f, 0.3f, 1.5f, 2.0f, 0.3f, 2.0f, 1.0f};
    clips.m_level = {0.8f, 0.25f, 0.3f, 0.5f, 4.0f, 0.3f, 0.25f, 8.0f};
    // Neither factor is 1, so a pose that leaves out the alpha or the UI scale fails.
    const float a = 0.6f, ui = 0.5f;
    struct Case
    {
        bool pulsing, closing;
    };
    // All four combinations run, because pulse and close can act in the same frame and must then
    // stack.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        const RingPose p = ComposeRing(clips, a, ui, c.pulsing, c.closing);
        // Fill clip, then the pulse and close clips when they act, then
        // the scale and level clips on every frame.
        float S = 2.0f, T = -90.0f, SS = 3.0f, SR = 10.0f * ui, HS = 1.5f, HR = 4.0f * ui;
        float HA = 0.5f * a * 0.8f, SA = 0.5f * a * 0.5f;
        if (c.pulsing)
            S *= 1.5f, T += -45.0f, SS *= 2.0f, SR += 6.0f * ui, HS *= 3.0f, HR += 2.0f * ui;
        if (c.closing)
            HA *= 0.5f, SA *= 0.25f, S *= 0.5f, T += -180.0f, SS *= 0.5f, SR += -8.0f * ui, HS *= 0.5f, HR += -4.0f * ui;
        // With neither acting the root scale is 2 x 1.25 x 0.8 = 2; with both it is 2 x 1.5 x 0.5
        // x 1.25 x 0.8 = 1.5.
        EXPECT_FLOAT_EQ(p.m_fRootScale, S * 1.25f * 0.8f) << c.pulsing << c.closing;
        // The scale clip's turn of 0.0625 is -22.5 degrees and the level clip's 0.25 is -90.
        EXPECT_FLOAT_EQ(p.m_fRootTurn, T - 22.5f - 90.0f) << c.pulsing << c.closing;
        EXPECT_FLOAT_EQ(p.m_fSegmentScale, SS * 1.5f * 0.5f) << c.pulsing << c.closing;
        EXPECT_FLOAT_EQ(p.m_fSegmentRaise, SR + 2.0f * ui + 4.0f * ui) << c.pulsing << c.closing;
        EXPECT_FLOAT_EQ(p.m_fHubScale, HS * 2.0f * 0.25f) << c.pulsing << c.closing;
        EXPECT_FLOAT_EQ(p.m_fHubRaise, HR + 1.0f * ui + 8.0f * ui) << c.pulsing << c.closing;
        // Only the fill and close clips weigh the alphas.
        EXPECT_FLOAT_EQ(p.m_fHubAlpha, HA) << c.pulsing << c.closing;
        EXPECT_FLOAT_EQ(p.m_fSegmentAlpha, SA) << c.pulsing << c.closing;
    }
    // Identity clips leave the ring at its recorded pose, at half the
    // colour's alpha.
    const RingPose id = ComposeRing(RingClips{}, 1.0f, 1.0f, true, true);
    // Exact comparison works here: multiplying by 1 and adding 0 round nothing.
    EXPECT_EQ(id.m_fRootScale, 1.0f);
    EXPECT_EQ(id.m_fRootTurn, 0.0f);
    EXPECT_EQ(id.m_fSegmentRaise, 0.0f);
    EXPECT_EQ(id.m_fHubAlpha, 0.5f);
}
}  // namespace
