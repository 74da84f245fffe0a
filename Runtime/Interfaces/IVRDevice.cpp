#include "Runtime/Interfaces/IVRDevice.h"

#include <atomic>

namespace
{
// No module of this platform installs a stereo device.
std::atomic<IVRDevice*> g_VRDevice{nullptr};
}

IVRDevice* GetVRDevice()
{
    return g_VRDevice.load(std::memory_order_acquire);
}

void SetVRDevice(IVRDevice* device)
{
    g_VRDevice.store(device, std::memory_order_release);
}
