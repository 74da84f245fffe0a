/*
 * Serves script calls on Transform: a child lookup that reports a bad index through an out
 * parameter, and two calls passed straight on.
 */
#include "Runtime/Transform/ScriptBindingChecks/TransformBindingChecks.h"

#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/Transform.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
const char kChildOutOfBounds[] = "Transform child out of bounds";
}

// *exception is written only on failure, so the caller has to start it at null.
Transform* TransformGetChild(Transform& transform, int index, ScriptingExceptionPtr* exception)
{
    // The sign is tested before the cast, where -1 would become a huge index. With 3 children, 0
    // to 2 pass.
    if (index >= 0 && static_cast<size_t>(index) < transform.GetChildCount())
        return transform.GetChild(static_cast<size_t>(index));
    ScriptingExceptionPtr e = CreateZeruzException("%s", kChildOutOfBounds);
    // Without the core module's class the error must still reach the
    // script, as the base exception type.
    if (e == nullptr)
        e = RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "Exception", kChildOutOfBounds);
    *exception = e;
    return nullptr;
}

bool TransformSetParent(Transform& transform, Transform* parent, bool worldPositionStays)
{
    return transform.SetParent(parent, worldPositionStays ? Transform::kWorldPositionStays : Transform::kKeepLocal);
}

bool TransformIsChildOf(const Transform& transform, const Transform& parent)
{
    return transform.IsChildOf(&parent);
}
