#include "Runtime/Interfaces/IRaycast.h"

#include <atomic>

namespace
{
std::atomic<IRaycast*> s_RaycastInterface{nullptr};
}

IRaycast* GetRaycastInterface()
{
    return s_RaycastInterface.load(std::memory_order_acquire);
}

void SetRaycastInterface(IRaycast* raycast)
{
    s_RaycastInterface.store(raycast, std::memory_order_release);
}
