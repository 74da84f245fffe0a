// Frame timing of the Metal device: a ring of three frames that the frame
// marks, the present and the GPU-time completed handlers fill under the
// manager's mutex, turned into frame-timing records on capture.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/FrameTimingManager.h"

// Times are 100-nanosecond ticks since 1970-01-01.
struct MetalFrameTimingEntry
{
    uint64_t frameBeginTime = 0;
    uint64_t presentTime = 0;
    uint64_t frameEndTime = 0;
    double gpuTime = 0.0;             // seconds
    double gpuTimeAccumulator = 0.0;  // seconds
    const void* frameRecord = nullptr;
};

struct MetalCapturedFrameTiming
{
    uint64_t presentTime = 0;
    double cpuFrameTime = 0.0;  // milliseconds
    uint64_t frameCompleteTime = 0;
    double gpuFrameTime = 0.0;  // milliseconds
    uint32_t heightScale = 0;
    uint32_t widthScale = 0;
    uint32_t syncInterval = 0;
};

// Now as ticks since 1970-01-01.
uint64_t MetalTimingNow();

class FrameTimingManagerMetal : public FrameTimingManager
{
public:
    static constexpr int kEntries = 3;

    void CaptureFrameTimings() override;
    void RefreshFrameTimings() override { CaptureFrameTimings(); }
    double GetDisplayRefreshRate() override;

    // The callers hold the mutex.
    int GetCurrentIndex() const { return m_Index; }
    MetalFrameTimingEntry& Current() { return m_Ring[m_Index]; }
    MetalFrameTimingEntry& Entry(int index) { return m_Ring[((index % kEntries) + kEntries) % kEntries]; }
    // Moves to the next entry and returns it.
    MetalFrameTimingEntry& Advance()
    {
        m_Index = (m_Index + 1) % kEntries;
        return m_Ring[m_Index];
    }
    const MetalCapturedFrameTiming& GetCaptured(int index) const { return m_Captured[index]; }

private:
    MetalCapturedFrameTiming m_Captured[kEntries];
    MetalFrameTimingEntry m_Ring[kEntries];
    int m_Index = 0;
};
