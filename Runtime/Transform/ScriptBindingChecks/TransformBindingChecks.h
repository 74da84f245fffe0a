// The operations the script bindings of Transform call once they have
// checked their arguments for null: child access with its range error,
// re-parenting with the world-position flag mapped to the hierarchy's mode,
// and the is-child-of test.  Main thread.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class Transform;

// The child at the index, or null with a managed "ZeruzException"
// ("Transform child out of bounds") stored in *exception for the binding to
// raise after the call.
Transform* TransformGetChild(Transform& transform, int index, ScriptingExceptionPtr* exception);
// Mode 1 (keep the world pose) when worldPositionStays, else mode 2 (keep
// the local values).
bool TransformSetParent(Transform& transform, Transform* parent, bool worldPositionStays);
bool TransformIsChildOf(const Transform& transform, const Transform& parent);
