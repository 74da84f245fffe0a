// Components and objects found by managed type: an engine class, a script
// class or an interface, on a game object, through its children or its
// parents, or among every live object; results come back as a wrapper, a
// new array or a filled list.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
struct RuntimeTypeRecord;

struct ScriptingComponentSearch
{
    GameObject* gameObject;
    ScriptingObjectPtr type;        // System.Type; null is refused
    ScriptingObjectPtr resultList;  // List<T> to fill, or null
    uint8_t recursive;
    uint8_t single;
    uint8_t includeInactive;
    int32_t direction;  // 0: self and children, depth first; 1: self and parents
    uint8_t typedArray;
};

// A wrapper (single), a new array, or null (list filled, or an exception
// left in `exception`).
ScriptingObjectPtr FindComponentsForScripting(const ScriptingComponentSearch& request, ScriptingExceptionPtr* exception);
// The same, raising the exception.
ScriptingObjectPtr FindComponentsForScriptingOrRaise(const ScriptingComponentSearch& request);
ScriptingObjectPtr FindComponentByTypeFast(GameObject* gameObject, ScriptingObjectPtr type);
ScriptingObjectPtr FindComponentByName(GameObject* gameObject, const char* name);
// Mode 2 keeps hidden objects too; mode 1 keeps only live scene objects.
ScriptingArrayPtr FindObjectsOfTypeForScripting(ScriptingObjectPtr type, int mode);
