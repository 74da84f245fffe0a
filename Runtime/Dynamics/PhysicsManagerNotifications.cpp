/*
 * Keeps one installed handler and passes it the manager, looked up anew at each notification; a
 * later handler replaces the earlier one.
 */
#include "Runtime/Dynamics/PhysicsManagerNotifications.h"

#include "Runtime/BaseClasses/ManagerContext.h"

namespace
{
PhysicsManagerSceneLoadedHandler s_SceneLoaded = nullptr;
}

void SetPhysicsManagerSceneLoadedHandler(PhysicsManagerSceneLoadedHandler handler)
{
    s_SceneLoaded = handler;
}

void NotifyPhysicsManagerAfterSceneLoad()
{
    Object* manager = GetManagerPtrFromContext(kPhysicsManager);
    if (manager != nullptr && s_SceneLoaded != nullptr)
        s_SceneLoaded(*manager);
}
