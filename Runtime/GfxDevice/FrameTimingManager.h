// Frame timing as a device reports it.  The base reports nothing; a back end
// that can time frames derives its own.  The render thread writes the
// timing data and readers take it under the manager's mutex.
#pragma once
#include <cstdint>

#include "Runtime/Threads/Mutex.h"

class FrameTimingManager
{
public:
    FrameTimingManager() = default;
    virtual ~FrameTimingManager() = default;
    FrameTimingManager(const FrameTimingManager&) = delete;
    FrameTimingManager& operator=(const FrameTimingManager&) = delete;

    virtual void CaptureFrameTimings() {}
    virtual void RefreshFrameTimings() {}
    virtual double GetDisplayRefreshRate() { return 0.0; }
    virtual uint64_t GetCpuTimerFrequency() { return 0; }
    virtual uint64_t GetGpuTimerFrequency() { return 0; }

    int GetCapturedFrameCount() const { return m_CapturedFrames; }
    Mutex& GetMutex() { return m_Mutex; }

protected:
    int m_CapturedFrames = 0;
    Mutex m_Mutex;
};
