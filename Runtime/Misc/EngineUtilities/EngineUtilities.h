// Small utilities other subsystems call, and the scene loader's hooks.
// Main thread.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/open_hash_map.h"

// --- property names ---------------------------------------------------------------
// The shader code's interning of property names (FastPropertyName::Init):
// the identifier of the name, -1 when it is left unset.  Installed by the
// shader code; until then every name is left unset.
typedef int32_t (*PropertyNameInterner)(const core::string& name);
void SetPropertyNameInterner(PropertyNameInterner interner);

// The identifier of a managed string's property name; -1 for a null string
// (the name table is not touched).
int32_t PropertyToIDFromScriptingString(const ScriptingStringPtr* reference);

// --- instance-id reference counts ------------------------------------------------------
namespace InstanceIDRefCounts
{
typedef open_hash_map<int32_t, int32_t> CountMap;
// One more reference kept for the id (0 is ignored).
void Retain(const int32_t* instanceID);
// One reference fewer; the entry goes when its count drops from 1 to 0.
// Id 0 does nothing; an id without references is logged and ignored.
void Release(const int32_t* instanceID);
const CountMap& GetCounts();
}

void ClearHandle(int32_t* handle);

// Appends the instance id of every live GameObject that is neither
// persistent nor being destroyed.
void CollectSceneGameObjectIDs(dynamic_array<int32_t>& out);

// --- after a scene load -----------------------------------------------------------------
// The steps of other subsystems that run after a scene loaded, installed by
// their units; a step without a function is skipped.
struct SceneLoadHousekeepingHooks
{
    void (*releaseTemporaryRenderBuffers)() = nullptr;
    void (*runDelayedCalls)(int mode) = nullptr;
    void (*reapplyQualityLevel)() = nullptr;
};
void SetSceneLoadHousekeepingHooks(const SceneLoadHousekeepingHooks& hooks);

// Once a loaded scene's objects are awake, in this order: the
// scene-activated event, temporary render buffers released, the graphics
// state invalidated, the log-once cache cleared, a full managed collection,
// the "UpdateAllRenderers" step, the physics manager told, the delayed calls
// of mode 16, the quality level re-applied.
void AfterSceneLoadedHousekeeping();

// The scene loader's three hooks: after a scene's objects are integrated,
// after a load operation finishes, before a scene's objects are unloaded.
// Nothing in this player needs them.
void OnSceneObjectsIntegrated();
void OnLoadOperationFinished();
void OnBeforeSceneObjectsUnloaded();
