// The link between an engine object and its managed wrapper.  The scripting
// host owns wrappers and handles; the object model sees them only as opaque
// pointers and handle values and reaches the host through the hook table the
// host installs.  Without a host no object has a wrapper.
#pragma once
#include <cstdint>

typedef void* ScriptingObjectPtr;

enum ScriptingGCHandleWeakness : int
{
    kScriptingGCHandleNone = 0,
    kScriptingGCHandleWeak = 1,
    kScriptingGCHandleStrong = 2,  // the target is kept in the record
};

struct ScriptingGCHandle
{
    intptr_t handle = -1;
    int kind = kScriptingGCHandleNone;
    ScriptingObjectPtr target = nullptr;

    bool HasTarget() const { return handle != -1; }
};

struct ScriptingObjectHooks
{
    // A handle value for the wrapper; -1 when it cannot be made.
    intptr_t (*acquire)(ScriptingObjectPtr wrapper, ScriptingGCHandleWeakness weakness) = nullptr;
    ScriptingObjectPtr (*getTarget)(intptr_t handle) = nullptr;
    void (*release)(intptr_t handle) = nullptr;
    // Stores the native pointer in the wrapper; null makes it compare equal
    // to null on the managed side.
    void (*setCachedPtr)(ScriptingObjectPtr wrapper, void* native) = nullptr;
    void* (*getCachedPtr)(ScriptingObjectPtr wrapper) = nullptr;
};

// Installed by the scripting host at its start-up; null hooks remove it.
void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks);
const ScriptingObjectHooks* GetScriptingObjectHooks();

namespace ScriptingGCHandleOps
{
void Acquire(ScriptingGCHandle& record, ScriptingObjectPtr wrapper, ScriptingGCHandleWeakness weakness);
inline void AcquireStrong(ScriptingGCHandle& record, ScriptingObjectPtr wrapper) { Acquire(record, wrapper, kScriptingGCHandleStrong); }
ScriptingObjectPtr GetTarget(const ScriptingGCHandle& record);
void Release(ScriptingGCHandle& record);
}

// The native object a wrapper refers to; null once the object is destroyed.
void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, void* native);
