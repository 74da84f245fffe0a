// The tree wind over scripted frames, checked against a model of the same
// maths written out here in double precision, with its own copy of the
// generator started from the shared generator's words.
#include "Runtime/GfxDevice/opengles/TreeWind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using gleswind::TreeWind;

namespace
{
// Curves rise with the step so that reading the wrong step shows.
void FillParameters(TreeWind& wind)
{
    // Neighbouring entries differ by 0.11 until a remainder wraps: index 4 gives 0.69, index 5
    // gives 0.80, index 9 gives 1.24 and index 10 gives 0.35. Nothing falls below 0.25, which
    // keeps the curves used as divisors away from zero.
    for (int i = 0; i < TreeWind::kParameterCount; ++i)
        wind.params[i] = 0.25f + 0.01f * static_cast<float>(i % 37) + 0.1f * static_cast<float>(i % 10);
    wind.params[0] = 1.5f;   // strength response
    wind.params[1] = 2.0f;   // direction response
    wind.params[2] = 0.3f;
    wind.params[3] = 0.8f;
    wind.params[104] = 4.0f;
    wind.params[320] = 1.7f;
    wind.params[326] = 30.0f;  // gust chance per update
    wind.params[327] = 0.2f;
    wind.params[328] = 0.6f;
    wind.params[329] = 0.4f;
    wind.params[330] = 1.1f;
    wind.params[331] = 0.7f;
    wind.params[332] = 1.3f;
    wind.params[333] = 0.1f;
    wind.params[334] = 1.2f;
    wind.params[335] = -0.4f;
    wind.params[336] = 2.5f;
    // Makes the model multiply the second component of output 6 by params[336]; options[9] does
    // the same for the third component and is left as constructed.
    wind.options[3] = 1;
}

// StartModel fills the generator words, parameters and switches. After that each frame calls
// Target and then Advance, as on the wind itself, because Target measures its changes from the
// time, direction and strength the previous Advance left behind.
struct Model
{
    // Generator copy.
    uint32_t x, y, z, w;
    // Each draw shifts the four words along by one and mixes a new w from the old x and w. The
    // result depends on how many draws came before, so one draw too many or too few puts all later
    // values out of step with the wind.
    double Draw()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return (w & 0x7FFFFFu) * 1.1920930376163766e-7;
    }

    // A copy taken once by StartModel: a parameter changed on the wind afterwards does not reach
    // the model.
    double P[TreeWind::kParameterCount];
    bool option3 = false, option9 = false, gusting = false;

    // A last of -1 means that no Advance has happened yet. Equal start and end times mean opposite
    // things for the two eases: the direction counts as arrived, the strength as not yet begun.
    double strength = 0, dir[3] = {0, 0, 0}, last = -1, gust = 0, gustTarget = 0, riseEnd = 0, gustEnd = 0,
           gustStart = 0, gustStartValue = 0, holdEnd = 0, targetStrength = 0, sStart = 0, sEnd = 0, sAtStart = 0,
           target[3] = {0, 0, 0}, middle[3] = {0, 0, 0}, dStart = 0, dEnd = 0, dAtStart[3] = {0, 0, 0},
           offset[2] = {0, 0}, phase[10] = {};
    double out[15][4] = {};
    double lowerW = 0;
    int lo = 0, hi = 0;

    // A zero vector stays zero instead of dividing by zero. This happens in practice: the middle
    // between (1, 0, 0) and (-1, 0, 0) is zero.
    static void Unit(double v[3])
    {
        double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] = l == 0 ? 0 : v[i] / l;
    }
    // Reads the ten-step curve that starts at index n. Despite its name, lowerW is the weight of
    // the upper step: at a combined strength of 0.5, 9 * 0.5 = 4.5 gives steps 4 and 5 with half
    // the weight each.
    double C(int n) const { return P[n + lo] * (1 - lowerW) + P[n + hi] * lowerW; }

    void Target(const double d[3], double s)
    {
        // An exact comparison, so repeating the same direction leaves a running turn alone.
        // Direction and strength are tested separately, and one can restart without the other.
        if (d[0] != target[0] || d[1] != target[1] || d[2] != target[2])
        {
            // e is 0 for no turn, 0.5 for a right angle and 1 for a reversal. With a response of 2
            // seconds these last 1, 1.5 and 2 seconds. Before the first turn dir is zero, which
            // counts as a right angle.
            double e = 1 - ((dir[0] * d[0] + dir[1] * d[1] + dir[2] * d[2]) + 1) * 0.5;
            dStart = last;
            dEnd = last + P[1] * (0.5 + 0.5 * e);
            for (int i = 0; i < 3; ++i)
            {
                dAtStart[i] = dir[i];
                target[i] = d[i];
                middle[i] = (dir[i] + d[i]) / 2;
            }
            Unit(middle);
        }
        if (s != targetStrength)
        {
            sStart = last;
            // Half the response time is the minimum and the size of the change adds the rest: a
            // change of 0.5 with a response of 1.5 takes 1.125 seconds.
            sEnd = last + P[0] * (0.5 + 0.5 * std::fabs(s - strength));
            sAtStart = strength;
            targetStrength = s;
        }
    }

    void Gust(double t, double dt)
    {
        // A new gust may start after the last one has ended or while it holds its peak, but not
        // while it rises or dies down. The strength used below is still that of the previous
        // frame, since Advance eases it after this call.
        if (t > gustEnd || (t > riseEnd && t < holdEnd))
        {
            // This draw is spent even when no gust follows. An eligible update therefore takes one
            // draw, or five when a gust starts, and the order of those five must match the wind's.
            double r = Draw();
            // A positive dt cancels out, so a chance of 30 starts a gust when 1 - r is below 0.3.
            // With dt at 0 the test is 0 < 0 and no gust can start.
            if (dt * (1 - r) < P[326] * dt * 0.01)
            {
                gustStart = t;
                gustStartValue = gust;
                r = Draw();
                // Capped so that gust and strength together stay within 1: a drawn 0.9 at strength
                // 0.7 becomes 0.3.
                gustTarget = std::min(P[327] * r + P[328] * (1 - r), 1 - strength);
                double g = std::fabs(gustTarget - strength);
                double tt = P[0] * (g + 0.5 * (1 - g));
                double u = gustTarget > gust ? P[331] : P[332];
                r = Draw();
                // The rise lasts between one and two times u * tt, with u picked by whether the
                // gust grows or shrinks from its present value. The release below lasts two to
                // three times tt, scaled by P[332].
                riseEnd = t + u * (tt * r + 2 * tt * (1 - r));
                r = Draw();
                holdEnd = riseEnd + P[329] * r + P[330] * (1 - r);
                r = Draw();
                gustEnd = holdEnd + P[332] * (2 * tt * r + 3 * tt * (1 - r));
            }
        }
        // Runs from about 0.0025 at 0 to 0.9975 at 1, so a rise ends just short of its target.
        auto sigmoid = [](double g) { return 1 / (1 + std::exp(-(12 * g - 6))); };
        // Between riseEnd and holdEnd neither branch applies and gust keeps its last value.
        if (t < riseEnd)
        {
            double s = sigmoid((t - gustStart) / (riseEnd - gustStart));
            gust = gustTarget * s + gustStartValue * (1 - s);
        }
        else if (t > holdEnd && gustEnd > 0 && gustEnd > holdEnd)
        {
            // After gustEnd g exceeds 1 and the result turns negative; the clamp below brings it
            // to 0.
            double g = (t - holdEnd) / (gustEnd - holdEnd);
            gust = gustTarget * (1 - (0.5 * g + 0.5 * sigmoid(g)));
        }
        gust = std::clamp(gust, 0.0, 1.0);
    }

    void Advance(double t)
    {
        // The first update has no earlier time to measure from, so it moves neither offsets nor
        // phases.
        double dt = last == -1 ? 0 : t - last;
        last = t;
        if (gusting)
            Gust(t, dt);
        double f = dStart == dEnd ? 1 : std::clamp((t - dStart) / (dEnd - dStart), 0.0, 1.0);
        double h = 0.5 * f + 0.5 * f * f * (3 - 2 * f);
        // The turn goes from the old direction to the middle in its first half and on to the
        // target in the second. In a reversal the middle is zero, so after normalising the
        // direction holds the old value and then flips.
        for (int i = 0; i < 3; ++i)
            dir[i] = h < 0.5 ? dAtStart[i] * (1 - 2 * h) + middle[i] * 2 * h
                             : middle[i] * (1 - 2 * (h - 0.5)) + target[i] * 2 * (h - 0.5);
        Unit(dir);
        double wv = sStart == sEnd ? 0 : std::clamp((t - sStart) / (sEnd - sStart), 0.0, 1.0);
        double A = wv * wv * (3 - 2 * wv);
        strength = sAtStart * (1 - A) + targetStrength * A;
        double c = std::clamp(gust + strength, 0.0, 1.0);
        offset[0] += dt * P[320] * dir[0] * c;
        offset[1] += dt * P[320] * dir[1] * c;
        // Nine intervals lie between ten steps. At full strength the index is 9, which has no step
        // above it, so both ends become step 9.
        int i = static_cast<int>(9 * c);
        if (i > 8)
        {
            lo = hi = 9;
            lowerW = 0;
        }
        else
        {
            lo = i;
            hi = i + 1;
            lowerW = 9 * c - i;
        }
        // Must follow the choice of steps above, because the speeds come from the curves at 4, 14
        // and so on up to 94, read at this frame's strength.
        for (int j = 0; j < 10; ++j)
            phase[j] += dt * C(4 + 10 * j);
        double v[3] = {dir[0], dir[1] + P[2], dir[2]};
        Unit(v);
        double a[3];
        for (int k = 0; k < 3; ++k)
            a[k] = P[333 + k] + v[k] * P[336] * P[3];
        double al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double rows[15][4] = {
            {dir[0], dir[1], dir[2], c},
            {phase[0], C(106), P[104] == 0 ? 1 : 1 / P[104], P[105]},
            {phase[1], C(126), phase[2], C(159)},
            {P[157], P[158], P[190], P[191]},
            {C(146), C(179), 0, 0},
            {al == 0 ? 0 : a[0] / al, al == 0 ? 0 : a[1] / al, al == 0 ? 0 : a[2] / al, al},
            {C(116), C(136) * (option3 ? P[336] : 1), C(169) * (option9 ? P[336] : 1), 0},
            {P[156], P[189], 0, 0},
            {phase[3], C(192), P[247], 0},
            {phase[4], C(202), C(212), C(222)},
            {C(232), C(54) < std::ldexp(1.0, -23) ? 0 : 10 * P[242] / C(54), phase[5], 0},
            {phase[6], C(248), P[303], 0},
            {phase[7], C(258), C(268), C(278)},
            {C(288), C(84) < std::ldexp(1.0, -23) ? 0 : 10 * P[298] / C(84), phase[8], 0},
            {phase[9], C(304), P[314], P[315]},
        };
        std::memcpy(out, rows, sizeof(out));
    }
};

// Call it once the wind's parameters and switches are set and before the wind draws, or the two
// generators start apart.
void StartModel(Model& m, const TreeWind& wind)
{
    gleswind::TreeWindRandomState s = gleswind::GetTreeWindRandomState();
    m.x = s.x;
    m.y = s.y;
    m.z = s.z;
    m.w = s.w;
    for (int i = 0; i < TreeWind::kParameterCount; ++i)
        m.P[i] = wind.params[i];
    m.option3 = wind.options[3] != 0;
    m.option9 = wind.options[9] != 0;
    m.gusting = wind.gustingEnabled;
}

void ExpectOutputsNear(const TreeWind& wind, const Model& m, int frame)
{
    for (int v = 0; v < 15; ++v)
        for (int k = 0; k < 4; ++k)
        {
            const double expected = m.out[v][k];
            // The tolerance is 2e-4 for expected values up to 1 in size and grows in proportion
            // above that: an expected 5 may be off by 0.001.
            EXPECT_NEAR(wind.Output(v)[k], expected, 2e-4 * std::max(1.0, std::fabs(expected)))
                << "frame " << frame << " vector " << v << " component " << k;
        }
}
}  // namespace

TEST(TreeWindTest, GeneratorStartsFromTheFixedWordsAndDrawsBelowOne)
{
    // Whatever ran before, the words follow from the fixed start; a fresh copy
    // replaying from the start reaches the same sequence as the shared one.
    gleswind::TreeWindRandomState s = gleswind::GetTreeWindRandomState();
    Model m;
    m.x = 0;
    m.y = 1;
    m.z = 1812433254u;
    m.w = 1900727103u;
    EXPECT_EQ(1812433254u, 1u * 1812433253u + 1u);
    EXPECT_EQ(1900727103u, 1812433254u * 1812433253u + 1u);
    bool reached = s.x == 0 && s.y == 1 && s.z == 1812433254u && s.w == 1900727103u;
    // The generator is shared by the whole process, so tests that ran earlier may have drawn from
    // it. Up to 100000 draws are replayed until all four words agree.
    for (int i = 0; i < 100000 && !reached; ++i)
    {
        m.Draw();
        reached = m.x == s.x && m.y == s.y && m.z == s.z && m.w == s.w;
    }
    ASSERT_TRUE(reached);
    for (int i = 0; i < 2000; ++i)
    {
        const float r = gleswind::DrawTreeWindRandom();
        EXPECT_FLOAT_EQ(r, static_cast<float>(m.Draw()));
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
}

TEST(TreeWindTest, ScriptedHundredAndTwentyFramesMatchTheModel)
{
    TreeWind wind;
    FillParameters(wind);
    wind.gustingEnabled = true;
    Model m;
    StartModel(m, wind);

    // Direction turns at frames 0, 30 (a reversal), 60 and 90; strength moves
    // with it; a quiet spell (strength 0, the old direction) at 75-80; frames
    // 100-104 are skipped and only stamped, so frame 105 advances by six.
    const float dirs[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0.6f, 0.8f}, {0.6f, 0, -0.8f}};
    const float strengths[4] = {0.3f, 0.8f, 0.15f, 0.55f};
    int gusts = 0;
    double lastGustStart = wind.GustStartTime();
    for (int frame = 0; frame < 120; ++frame)
    {
        // The small jitter makes frame times uneven but keeps them rising: steps are about 0.035
        // seconds, or 0.021 where the remainder wraps to 0.
        const double time = 10.0 + frame / 30.0 + (frame % 7) * 0.002;
        if (frame >= 100 && frame < 105)
        {
            // The stamp moves the last time without advancing anything, so frame 105 integrates
            // just the step from frame 104.
            wind.SetLastTime(time);
            m.last = time;
            continue;
        }
        const int phase = frame / 30;
        const float* d = dirs[phase];
        float s = strengths[phase] + 0.002f * static_cast<float>(frame % 30);
        if (frame >= 75 && frame <= 80)
            s = 0.0f;
        wind.SetTarget(d[0], d[1], d[2], s);
        const double dd[3] = {d[0], d[1], d[2]};
        m.Target(dd, s);
        wind.Advance(true, time);
        m.Advance(time);
        ExpectOutputsNear(wind, m, frame);
        EXPECT_NEAR(wind.WindOffset()[0], m.offset[0], 1e-4) << frame;
        EXPECT_NEAR(wind.WindOffset()[1], m.offset[1], 1e-4) << frame;
        EXPECT_NEAR(wind.Gust(), m.gust, 1e-5) << frame;
        if (wind.GustStartTime() != lastGustStart)
        {
            ++gusts;
            lastGustStart = wind.GustStartTime();
        }
    }
    // The sequence exercises gusts, not only the eased strength.
    EXPECT_GT(gusts, 2);
    // Equal words at the end show that both sides made the same number of draws.
    gleswind::TreeWindRandomState s = gleswind::GetTreeWindRandomState();
    EXPECT_EQ(s.w, m.w);
    EXPECT_EQ(s.x, m.x);
}

TEST(TreeWindTest, FirstAdvanceMovesNothingAndStartsNoGust)
{
    TreeWind wind;
    FillParameters(wind);
    wind.gustingEnabled = true;
    // With a chance of 100, the zero elapsed time is what holds the gust back in the first update.
    wind.params[326] = 100.0f;
    wind.SetTarget(1, 0, 0, 0.5f);
    wind.Advance(true, 3.0);
    EXPECT_EQ(wind.LastTime(), 3.0);
    EXPECT_EQ(wind.WindOffset()[0], 0.0f);
    EXPECT_EQ(wind.WindOffset()[1], 0.0f);
    for (int j = 0; j < TreeWind::kOscillatorCount; ++j)
    {
        EXPECT_EQ(wind.Phase(j), 0.0f) << j;
        EXPECT_EQ(wind.Step(j), 0.0f) << j;
    }
    EXPECT_EQ(wind.GustStartTime(), 0.0);
    EXPECT_EQ(wind.Gust(), 0.0f);
    // The next one, with time elapsed, starts the gust at once.
    wind.Advance(true, 3.1);
    EXPECT_EQ(wind.GustStartTime(), 3.1);
    EXPECT_GT(wind.Phase(0), 0.0f);
}

TEST(TreeWindTest, FullStrengthWithoutGustReadsTheLastStep)
{
    TreeWind wind;
    FillParameters(wind);
    wind.SetLastTime(0.0);
    wind.SetTarget(0, 0, 1, 1.0f);
    wind.Advance(true, 0.5);
    wind.Advance(true, 20.0);  // long past the strength change
    ASSERT_EQ(wind.Strength(), 1.0f);
    EXPECT_EQ(wind.Output(0)[3], 1.0f);
    EXPECT_EQ(wind.Output(1)[1], wind.params[115]);
    EXPECT_EQ(wind.Output(2)[1], wind.params[135]);
    EXPECT_EQ(wind.Output(14)[1], wind.params[313]);
    // The second update spans 19.5 seconds, and the first phase curve starts at 4, which puts its
    // last step at 13.
    EXPECT_FLOAT_EQ(wind.Step(0), 19.5f * wind.params[13]);
    EXPECT_FLOAT_EQ(wind.Output(10)[1], 10.0f * wind.params[242] / wind.params[63]);
}

TEST(TreeWindTest, GustChanceZeroNeverGustsAndHundredAlwaysDoes)
{
    struct Case
    {
        float chance;
        bool gusts;
    };
    for (Case c : {Case{0.0f, false}, Case{100.0f, true}})
    {
        TreeWind wind;
        FillParameters(wind);
        wind.gustingEnabled = true;
        wind.params[326] = c.chance;
        // Short gusts so that most updates are eligible again.
        wind.params[0] = 0.01f;
        // With these values a gust rises and dies down within about 0.065 seconds, less than the
        // 0.1 between updates, so it is over before the next one.
        wind.params[329] = wind.params[330] = 0.0f;
        wind.SetTarget(1, 0, 0, 0.2f);
        wind.Advance(true, 0.0);
        int starts = 0, eligible = 0;
        for (int i = 1; i <= 200; ++i)
        {
            const double before = wind.GustStartTime();
            gleswind::TreeWindRandomState s0 = gleswind::GetTreeWindRandomState();
            wind.Advance(true, i * 0.1);
            gleswind::TreeWindRandomState s1 = gleswind::GetTreeWindRandomState();
            // A changed word means the wind drew, which it does in updates where a gust is allowed
            // to start.
            if (s0.w != s1.w)
                ++eligible;
            if (wind.GustStartTime() != before)
                ++starts;
        }
        EXPECT_GT(eligible, 50) << c.chance;
        EXPECT_EQ(starts, c.gusts ? eligible : 0) << c.chance;
        if (!c.gusts)
        {
            EXPECT_EQ(wind.Gust(), 0.0f);
        }
    }
}

TEST(TreeWindTest, GustTargetIsLoweredToWhatTheStrengthLeaves)
{
    TreeWind wind;
    FillParameters(wind);
    wind.gustingEnabled = true;
    wind.params[326] = 0.0f;
    // Equal ends of the range make the drawn target 0.9 whatever the generator gives, so the cap
    // alone decides the result.
    wind.params[327] = wind.params[328] = 0.9f;
    wind.SetTarget(1, 0, 0, 0.7f);
    wind.Advance(true, 0.0);
    wind.Advance(true, 5.0);  // long past the strength change, no gust yet
    ASSERT_EQ(wind.Strength(), 0.7f);
    wind.params[326] = 100.0f;
    wind.SetTarget(1, 0, 0, 0.7f);
    wind.Advance(true, 5.1);
    ASSERT_EQ(wind.GustStartTime(), 5.1);
    EXPECT_DOUBLE_EQ(wind.GustTarget(), 1.0 - static_cast<double>(wind.Strength()));
    float highest = 0.0f;
    // The rise takes at most 1.47 seconds here, and the loop covers 2, long enough to come close
    // to the target of 0.3.
    for (int i = 1; i <= 40; ++i)
    {
        wind.Advance(true, 5.1 + i * 0.05);
        EXPECT_LE(wind.Gust() + wind.Strength(), 1.0f + 1e-6f) << i;
        highest = std::max(highest, wind.Gust());
    }
    EXPECT_GT(highest, 0.29f);
}

TEST(TreeWindTest, RepeatedTargetKeepsTheRunningTurnAndZeroResponseTimes)
{
    TreeWind wind;
    FillParameters(wind);
    wind.SetTarget(1, 0, 0, 0.5f);
    wind.Advance(true, 1.0);
    wind.SetTarget(0, 1, 0, 0.5f);
    const double start = wind.DirectionChangeStart(), end = wind.DirectionChangeEnd();
    EXPECT_EQ(start, 1.0);
    // A right angle: half way between a slight turn and a reversal.
    EXPECT_DOUBLE_EQ(end - start, wind.params[1] * 0.75);
    wind.Advance(true, 1.5);
    wind.SetTarget(0, 1, 0, 0.5f);
    EXPECT_EQ(wind.DirectionChangeStart(), start);
    EXPECT_EQ(wind.DirectionChangeEnd(), end);
    // At 0.6 of 1.5 seconds the eased fraction is about 0.38, still in the first half of the turn,
    // so both components are positive.
    wind.Advance(true, 1.6);
    EXPECT_GT(wind.Direction()[0], 0.0f);
    EXPECT_GT(wind.Direction()[1], 0.0f);

    // Zero response times: the direction jumps, the strength stays.
    TreeWind still;
    FillParameters(still);
    // Start and end of each change now coincide, which the direction takes as finished and the
    // strength as not begun, however much time passes.
    still.params[0] = still.params[1] = 0.0f;
    still.SetTarget(0, 0, 1, 0.0f);
    still.Advance(true, 1.0);
    still.SetTarget(1, 0, 0, 0.9f);
    still.Advance(true, 1.01);
    EXPECT_EQ(still.Direction()[0], 1.0f);
    EXPECT_EQ(still.Direction()[2], 0.0f);
    EXPECT_EQ(still.TargetStrength(), 0.9f);
    EXPECT_EQ(still.Strength(), 0.0f);
    still.Advance(true, 30.0);
    EXPECT_EQ(still.Strength(), 0.0f);
}
