// The engine's screenshot implementation, which the present path asks
// before a frame is shown.  The screen capture module installs it at its
// initialisation and clears it at its clean-up; the present path runs on
// the device's thread, hence the atomic slot.
#pragma once
#include <atomic>

class ICaptureScreenshot
{
public:
    ICaptureScreenshot() = default;
    ICaptureScreenshot(const ICaptureScreenshot&) = delete;
    ICaptureScreenshot& operator=(const ICaptureScreenshot&) = delete;
    virtual ~ICaptureScreenshot() = default;
    virtual bool IsPending() const = 0;
    virtual void Capture() = 0;
};

inline std::atomic<ICaptureScreenshot*>& ScreenshotImplementationSlot()
{
    static std::atomic<ICaptureScreenshot*> slot{nullptr};
    return slot;
}
inline ICaptureScreenshot* GetScreenshotImplementation() { return ScreenshotImplementationSlot().load(std::memory_order_acquire); }
inline void SetScreenshotImplementation(ICaptureScreenshot* implementation)
{
    ScreenshotImplementationSlot().store(implementation, std::memory_order_release);
}
