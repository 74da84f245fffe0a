/*
 * Publishes the raycast and physics interfaces through two independent atomic pointers, neither of
 * them owned. Each release store pairs with an acquire load, so a thread that reads a pointer also
 * sees the object as it was before registration.
 */
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/IPhysics.h"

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

namespace
{
std::atomic<IPhysics*> s_PhysicsInterface{nullptr};
}

IPhysics* GetPhysicsModuleInterface()
{
    return s_PhysicsInterface.load(std::memory_order_acquire);
}

void SetPhysicsModuleInterface(IPhysics* physics)
{
    s_PhysicsInterface.store(physics, std::memory_order_release);
}
