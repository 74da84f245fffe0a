/*
 * Collects frame times in milliseconds, one list per thread, and reduces them to a count, mean,
 * 95th percentile and maximum. RecordFrameTime appends while recording is on, RecordedFrameTimes
 * copies a list out for SummariseFrameTimes, and FormatFrameTimeSummary joins two results into one
 * line. One mutex guards both lists; the on/off flag is atomic, so a call made while recording is
 * off takes no lock.
 */
#include "Runtime/GfxDevice/FrameTimeSummary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace
{
std::atomic<bool> s_Recording { false };

struct Recorded
{
    std::mutex mutex;
    std::vector<double> milliseconds[2];
};

Recorded& GetRecorded()
{
    static Recorded recorded;
    return recorded;
}

void AppendStats(std::string& out, const char* name, const FrameTimeStats& stats)
{
    char text[160];
    if (stats.frames == 0)
        snprintf(text, sizeof(text), " %s frames=0", name);
    else
        snprintf(text, sizeof(text), " %s frames=%zu mean=%.2f p95=%.2f max=%.2f", name, stats.frames, stats.meanMs, stats.p95Ms,
                 stats.maxMs);
    out += text;
}
}

void SetFrameTimeRecording(bool enabled)
{
    // Creates the shared lists before the flag is published, so the first recorded frame does not
    // have to.
    GetRecorded();
    s_Recording.store(enabled, std::memory_order_release);
}

bool IsFrameTimeRecording()
{
    return s_Recording.load(std::memory_order_acquire);
}

void RecordFrameTime(FrameTimeThread thread, double seconds)
{
    if (!IsFrameTimeRecording())
        return;
    Recorded& recorded = GetRecorded();
    std::lock_guard<std::mutex> lock(recorded.mutex);
    recorded.milliseconds[thread].push_back(seconds * 1000.0);
}

void ClearFrameTimes()
{
    Recorded& recorded = GetRecorded();
    std::lock_guard<std::mutex> lock(recorded.mutex);
    for (std::vector<double>& each : recorded.milliseconds)
        each.clear();
}

FrameTimeStats SummariseFrameTimes(std::vector<double> milliseconds)
{
    FrameTimeStats stats;
    stats.frames = milliseconds.size();
    if (milliseconds.empty())
        return stats;
    double sum = 0.0;
    for (double each : milliseconds)
        sum += each;
    stats.meanMs = sum / static_cast<double>(milliseconds.size());
    // With 50 frames, 0.95 x 50 = 47.5 rounds up to rank 48, index 47, which leaves two frames at
    // or above the result.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(milliseconds.size())));
    const size_t index = std::max<size_t>(rank, 1) - 1;
    std::nth_element(milliseconds.begin(), milliseconds.begin() + static_cast<std::ptrdiff_t>(index), milliseconds.end());
    stats.p95Ms = milliseconds[index];
    // nth_element leaves no smaller value after the index, so the maximum must lie in this tail.
    stats.maxMs = *std::max_element(milliseconds.begin() + static_cast<std::ptrdiff_t>(index), milliseconds.end());
    return stats;
}

FrameTimeStats RecordedFrameTimes(FrameTimeThread thread)
{
    Recorded& recorded = GetRecorded();
    std::vector<double> copy;
    {
        // Only the copy is made under the lock; the summing and partial sorting do not hold up a
        // recording thread.
        std::lock_guard<std::mutex> lock(recorded.mutex);
        copy = recorded.milliseconds[thread];
    }
    return SummariseFrameTimes(std::move(copy));
}

std::string FormatFrameTimeSummary(const FrameTimeStats& main, const FrameTimeStats& render)
{
    std::string line = "frame-time-summary";
    AppendStats(line, "main", main);
    AppendStats(line, "render", render);
    line += " ms";
    return line;
}
