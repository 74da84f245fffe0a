// Frame times of a traced run: the main thread records each player-loop
// pass, the render thread each presented frame, and the run ends with one
// line that says what frame rate it reached.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum FrameTimeThread
{
    kFrameTimeMainThread = 0,
    kFrameTimeRenderThread = 1,
};

struct FrameTimeStats
{
    size_t frames = 0;
    double meanMs = 0.0;
    double p95Ms = 0.0;  // nearest rank: the smallest time at least 95 % of the frames do not exceed
    double maxMs = 0.0;
};

// Off until a traced run turns it on; recording is then one append per frame.
void SetFrameTimeRecording(bool enabled);
bool IsFrameTimeRecording();
void RecordFrameTime(FrameTimeThread thread, double seconds);
void ClearFrameTimes();

FrameTimeStats SummariseFrameTimes(std::vector<double> milliseconds);
FrameTimeStats RecordedFrameTimes(FrameTimeThread thread);

// "frame-time-summary main frames=N mean=.. p95=.. max=.. render frames=N mean=.. p95=.. max=.. ms";
// a thread that recorded no frame (no render thread) shows only "frames=0".
std::string FormatFrameTimeSummary(const FrameTimeStats& main, const FrameTimeStats& render);
