// The managed face of a native asynchronous operation, shared by the
// bindings that return one.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;

// A new managed object of the class (AsyncOperation or ResourceRequest)
// holding the operation's address at byte 16, and held by the operation
// until its completion ran.  The caller's reference on the operation passes
// to the managed object.  Null for a null operation; without the class the
// reference is dropped and the result is null.
ScriptingObjectPtr WrapAsyncOperationForScript(AsyncOperation* operation, ScriptingClassPtr klass);
