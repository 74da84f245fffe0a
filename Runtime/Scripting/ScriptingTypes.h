// Opaque handles of the managed runtime as the engine sees them; null means
// none everywhere.
#pragma once
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "platform/managed/ManagedRuntime.h"

typedef RuntimeClass* ScriptingClassPtr;
typedef RuntimeMethod* ScriptingMethodPtr;
typedef RuntimeField* ScriptingFieldPtr;
typedef const RuntimeType* ScriptingTypePtr;
typedef RuntimeImage* ScriptingImagePtr;
typedef RuntimeAssembly* ScriptingAssemblyPtr;
typedef RuntimeDomain* ScriptingDomainPtr;
typedef RuntimeString* ScriptingStringPtr;
typedef RuntimeArray* ScriptingArrayPtr;
typedef RuntimeException* ScriptingExceptionPtr;
// ScriptingObjectPtr (void*) comes from the object model's link header.

inline RuntimeObject* ToRuntimeObject(ScriptingObjectPtr o) { return static_cast<RuntimeObject*>(o); }
