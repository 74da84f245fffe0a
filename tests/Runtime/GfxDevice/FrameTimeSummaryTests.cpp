/*
 * Checks frame-time statistics along two paths. A table of millisecond lists goes straight into
 * the summariser, which covers the arithmetic; the second test goes through the recorder, which
 * takes seconds, and then through the one-line text form. Recorded times and the on/off switch are
 * state outside the tests, so the second test clears the times at both ends and leaves recording
 * off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "Runtime/GfxDevice/FrameTimeSummary.h"

namespace
{
// Builds 1 to count with the first half reversed: Ramp(20) is 10 down to 1, then 11 to 20. The
// mean stays (count + 1) / 2, here 10.5.
std::vector<double> Ramp(int count)
{
    std::vector<double> ms(static_cast<size_t>(count));
    std::iota(ms.begin(), ms.end(), 1.0);
    // Shuffled so the summary cannot rely on arrival order.
    std::reverse(ms.begin(), ms.begin() + count / 2);
    return ms;
}
}

TEST(FrameTimeSummary, MeanNearestRankPercentileAndLongest)
{
    struct Case
    {
        const char* name;
        std::vector<double> ms;
        double mean, p95, max;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0.0, 0.0, 0.0},
        {"one frame", {7.5}, 7.5, 7.5, 7.5},
        // 1..100: rank ceil(95) is the value 95.
        {"hundred", Ramp(100), 50.5, 95.0, 100.0},
        // 1..20: rank ceil(19) is 19; 1..21: rank ceil(19.95) = 20.
        {"twenty", Ramp(20), 10.5, 19.0, 20.0},
        {"twenty-one", Ramp(21), 11.0, 20.0, 21.0},
        // One long hitch among steady frames sits above the percentile.
        {"hitch", {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 116}, 21.0, 16.0, 116.0},
    };
    // The hitch row works out as 19 x 16 + 116 = 420, over 20 frames 21; its rank is 19, which is
    // still a 16.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FrameTimeStats stats = SummariseFrameTimes(c.ms);
        EXPECT_EQ(stats.frames, c.ms.size());
        EXPECT_DOUBLE_EQ(stats.meanMs, c.mean);
        EXPECT_DOUBLE_EQ(stats.p95Ms, c.p95);
        EXPECT_DOUBLE_EQ(stats.maxMs, c.max);
    }
}

TEST(FrameTimeSummary, RecordsOnlyWhileOnAndFormatsBothThreads)
{
    ClearFrameTimes();
    SetFrameTimeRecording(false);
    RecordFrameTime(kFrameTimeMainThread, 1.0);
    EXPECT_EQ(RecordedFrameTimes(kFrameTimeMainThread).frames, 0u);

    SetFrameTimeRecording(true);
    for (double seconds : {0.010, 0.020, 0.030})
        RecordFrameTime(kFrameTimeMainThread, seconds);
    RecordFrameTime(kFrameTimeRenderThread, 0.004);
    SetFrameTimeRecording(false);

    // Turning recording off keeps what was gathered, so the times can be read afterwards.
    const FrameTimeStats main = RecordedFrameTimes(kFrameTimeMainThread);
    const FrameTimeStats render = RecordedFrameTimes(kFrameTimeRenderThread);
    EXPECT_EQ(main.frames, 3u);
    // The inputs were converted from seconds, hence a tolerance instead of equality.
    EXPECT_NEAR(main.meanMs, 20.0, 1e-9);
    EXPECT_NEAR(main.maxMs, 30.0, 1e-9);
    // With three frames the rank is ceil(2.85) = 3, so the percentile equals the longest frame.
    EXPECT_EQ(FormatFrameTimeSummary(main, render),
              "frame-time-summary main frames=3 mean=20.00 p95=30.00 max=30.00 render frames=1 mean=4.00 p95=4.00 max=4.00 ms");
    // A thread with no frames prints its count alone, without mean, percentile or maximum.
    EXPECT_EQ(FormatFrameTimeSummary(main, FrameTimeStats()),
              "frame-time-summary main frames=3 mean=20.00 p95=30.00 max=30.00 render frames=0 ms");
    ClearFrameTimes();
    EXPECT_EQ(RecordedFrameTimes(kFrameTimeMainThread).frames, 0u);
}
