/*
 * Looks up the math types' engine entry points by name, and raises the managed
 * MissingMethodException carrying the name it is given.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

#include <string>

#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

namespace ZeruzEngine::MathCalls
{
const void* Lookup(const char* name)
{
    return RuntimeLookupInternalCall(name);
}

void RaiseMissing(const char* name)
{
    rt::RaiseNamed("System", "MissingMethodException", name);
}
}  // namespace ZeruzEngine::MathCalls
