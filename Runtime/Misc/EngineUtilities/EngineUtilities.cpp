/*
 * Keeps small shared state for other subsystems: an installed property-name interner, a map of
 * reference counts by instance id, and hooks for the steps after a scene load. Retain and Release
 * work on the one map that GetCounts exposes read-only. AfterSceneLoadedHousekeeping runs the
 * installed hooks in a fixed order among direct calls to other subsystems. Nothing here takes a
 * lock, so calls must stay on one thread.
 */
#include "Runtime/Misc/EngineUtilities/EngineUtilities.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManagerNotifications.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
PropertyNameInterner s_Interner = nullptr;
SceneLoadHousekeepingHooks s_Hooks;

// A function-local static is built on first use, so a Retain from another unit's static
// initialiser still finds a constructed map.
InstanceIDRefCounts::CountMap& Counts()
{
    static InstanceIDRefCounts::CountMap s_Counts(kMemBaseObject);
    return s_Counts;
}

// Modes of the delayed-call manager's runs.
enum { kRunDelayedCallsAfterSceneLoad = 16 };
}

void SetPropertyNameInterner(PropertyNameInterner interner)
{
    s_Interner = interner;
}

int32_t PropertyToIDFromScriptingString(const ScriptingStringPtr* reference)
{
    if (reference == nullptr || *reference == nullptr)
        return -1;
    const core::string name = ScriptingStringRefToCoreString(reference);
    // Without an interner the answer is -1, the same as for a null string.
    return s_Interner != nullptr ? s_Interner(name) : -1;
}

void InstanceIDRefCounts::Retain(const int32_t* instanceID)
{
    if (*instanceID == 0)
        return;
    // Relies on a new entry starting at 0, so the first Retain leaves 1.
    ++Counts()[*instanceID];
}

void InstanceIDRefCounts::Release(const int32_t* instanceID)
{
    if (*instanceID == 0)
        return;
    CountMap& counts = Counts();
    CountMap::iterator it = counts.find(*instanceID);
    // The end test must come first, because it->value() may not be read on the end iterator.
    if (it == counts.end() || it->value() <= 0)
    {
        // The caller should hold a reference; counting below zero would
        // corrupt the next holder's count.
        ErrorStringMsg("Released instance id %d that holds no reference", *instanceID);
        return;
    }
    // Erasing at zero keeps the map to ids still held: a count of 2 drops to 1, and the next
    // Release removes the entry.
    if (--it->value() == 0)
        counts.erase(it);
}

const InstanceIDRefCounts::CountMap& InstanceIDRefCounts::GetCounts()
{
    return Counts();
}

void ClearHandle(int32_t* handle)
{
    *handle = 0;
}

void CollectSceneGameObjectIDs(dynamic_array<int32_t>& out)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects);
    // The cast below is valid because the search asked for GameObject and its derived types.
    for (Object* o : objects)
    {
        const GameObject* go = static_cast<const GameObject*>(o);
        if (go->IsPersistent() || (go->GetActivationState() & kBeingDestroyed) != 0)
            continue;
        out.push_back(go->GetInstanceID());
    }
}

void SetSceneLoadHousekeepingHooks(const SceneLoadHousekeepingHooks& hooks)
{
    // Replaces the whole set, so installing a struct with one field filled clears the other two
    // hooks.
    s_Hooks = hooks;
}

void AfterSceneLoadedHousekeeping()
{
    GetEngineCallbackRegistry().sceneActivated.Invoke();
    if (s_Hooks.releaseTemporaryRenderBuffers != nullptr)
        s_Hooks.releaseTemporaryRenderBuffers();
    if (IsGfxDeviceCreated())
        GetGfxDevice().InvalidateState();
    ClearLogMessageOnceCache();
    // Collecting after the event and the buffer release lets this pass reclaim managed objects
    // that those steps let go.
    if (RuntimeIsInitialized())
        ScriptingGCCollect();
    if (PlayerLoopStepFunction step = PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAllRenderers))
        step();
    NotifyPhysicsManagerAfterSceneLoad();
    if (s_Hooks.runDelayedCalls != nullptr)
        s_Hooks.runDelayedCalls(kRunDelayedCallsAfterSceneLoad);
    if (s_Hooks.reapplyQualityLevel != nullptr)
        s_Hooks.reapplyQualityLevel();
}

void OnSceneObjectsIntegrated() {}
void OnLoadOperationFinished() {}
void OnBeforeSceneObjectsUnloaded() {}
