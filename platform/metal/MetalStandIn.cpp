// Whether the system's default device is the stand-in: the host decides
// (its --metal option) before the shell chooses a rendering API.
#include "platform/metal/Metal.h"

#include <atomic>
#include <mutex>

namespace
{
std::atomic<bool> g_Enabled{false};
std::mutex g_DeviceMutex;

// The one process-wide device; the holder's reference goes at exit.
struct DefaultDevice
{
    MTLDevice* device = nullptr;
    ~DefaultDevice() { MTLRelease(device); }
};
DefaultDevice g_Default;
}

extern "C" __attribute__((visibility("default"))) MTLDevice* MTLCreateSystemDefaultDevice()
{
    if (!g_Enabled.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_DeviceMutex);
    if (g_Default.device == nullptr)
        g_Default.device = new MTLDevice();
    return MTLRetain(g_Default.device);
}

extern "C" __attribute__((visibility("default"))) void ZeruzMetalStandInEnable(bool enabled)
{
    g_Enabled.store(enabled, std::memory_order_release);
}

extern "C" __attribute__((visibility("default"))) bool ZeruzMetalStandInEnabled()
{
    return g_Enabled.load(std::memory_order_acquire);
}

void SetMetalStandInEnabled(bool enabled)
{
    ZeruzMetalStandInEnable(enabled);
}

bool IsMetalStandInEnabled()
{
    return ZeruzMetalStandInEnabled();
}
