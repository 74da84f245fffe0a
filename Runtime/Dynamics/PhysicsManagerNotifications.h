// The physics manager's part in scene loading, as the engine core reaches
// it: after a scene's objects are awake the manager in slot 9 of the manager
// table is told.  The physics module installs the handler that does its
// work; without a manager or a handler nothing happens.  Main thread.
#pragma once

class Object;

typedef void (*PhysicsManagerSceneLoadedHandler)(Object& physicsManager);
void SetPhysicsManagerSceneLoadedHandler(PhysicsManagerSceneLoadedHandler handler);

void NotifyPhysicsManagerAfterSceneLoad();
