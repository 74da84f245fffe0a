// Managed wrappers of engine objects: found or made on demand, linked to
// their object under the object registry lock so that an object never gets
// two, and instance ids resolved to objects and wrappers.  The same pattern
// serves native records that start with a handle (tracked references).
//
// Thread rule: wrappers may be made on any thread attached to the scripting
// domain; instance-id resolution runs on the main thread.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class Behaviour;
class GameObject;

// Installs the runtime's handle and cached-pointer hooks in the object model.
void InstallScriptingObjectHooks();

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
ScriptingObjectPtr NewScriptingWrapper(ScriptingClassPtr klass, Object* object);
ScriptingObjectPtr NewScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception);
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);

Object* InstanceIDToObject(const int32_t* instanceID);
Behaviour* InstanceIDToBehaviour(const int32_t* instanceID);
GameObject* InstanceIDToGameObject(const int32_t* instanceID);
ScriptingObjectPtr InstanceIDToScriptingWrapper(int32_t instanceID);

ScriptingObjectPtr GetOrCreateTrackedReferenceWrapper(ScriptingGCHandle* record, ScriptingClassPtr klass);

// The script side of an engine object whose managed instance its script
// makes.  A class marks itself a host with a type attribute whose value is
// a ManagedObjectHostGetter.
struct IManagedObjectHost;
typedef IManagedObjectHost* (*ManagedObjectHostGetter)(Object* object);
struct RuntimeTypeRecord;
const RuntimeTypeRecord* GetManagedObjectHostAttributeType();
IManagedObjectHost* GetManagedObjectHost(Object* object);
