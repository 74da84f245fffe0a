#include "Runtime/Mono/UnloadManagedWalk.h"

#include <unordered_set>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
struct ManagedWalk
{
    GenericSlowGarbageCollector* collector = nullptr;
    ScriptingLivenessState* liveness = nullptr;
    // The handles by which engine objects hold their own wrappers: they
    // would keep every object that has a wrapper, so they are no roots.
    std::unordered_set<intptr_t> ownLinks;
};

void MarkWrappers(RuntimeObject** wrappers, int count, void* userData)
{
    GenericSlowGarbageCollector& collector = *static_cast<ManagedWalk*>(userData)->collector;
    for (int i = 0; i < count; ++i)
        MarkInstanceID(GetInstanceIDFromScriptingWrapper(wrappers[i]), collector);
}

bool IsOwnLink(intptr_t handle, void* userData)
{
    return static_cast<const ManagedWalk*>(userData)->ownLinks.count(handle) != 0;
}

void* Begin(GenericSlowGarbageCollector& collector, uint32_t maxObjects)
{
    ScriptingClassPtr engineObject = GetScriptingClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Object");
    if (engineObject == nullptr)
        return nullptr;  // no engine class, so no wrapper exists to keep anything
    ManagedWalk* walk = new ManagedWalk();
    walk->collector = &collector;
    std::vector<int32_t> live;
    Object::FindInstanceIDsOfType(TypeOf<Object>(), live);
    walk->ownLinks.reserve(live.size());
    for (int32_t id : live)
        if (Object* object = Object::IDToPointer(id))
        {
            const ScriptingGCHandle& link = object->GetScriptingHandle();
            if (link.HasTarget() && link.kind == kScriptingGCHandleStrong)
                walk->ownLinks.insert(link.handle);
        }
    // Every reached wrapper is looked up; one whose object is not in the
    // table marks nothing, so the table's size needs no cap here.
    (void)maxObjects;
    walk->liveness = ScriptingLivenessBegin(engineObject, &MarkWrappers, walk);
    // The GC's roots: the handles native code keeps for scripts.  Stacks
    // are left out: a clean-up runs from the player loop's load step (the
    // game loads scenes only asynchronously), where no script frame is
    // live, and a conservative read of the stack would keep whatever stale
    // words earlier calls left there.
    ScriptingLivenessFromStrongHandles(walk->liveness, &IsOwnLink, walk);
    return walk;
}

void AddStatics(void* walk)
{
    ScriptingLivenessFromStatics(static_cast<ManagedWalk*>(walk)->liveness);
}

void AddBehaviour(void* walk, Object& object, GenericSlowGarbageCollector& collector)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    MarkInstanceID(behaviour.GetScriptReference().GetScriptInstanceID(), collector);
    if (ScriptingObjectPtr instance = behaviour.GetInstance())
        ScriptingLivenessFromRoot(instance, static_cast<ManagedWalk*>(walk)->liveness);
}

void End(void* walk)
{
    ManagedWalk* w = static_cast<ManagedWalk*>(walk);
    ScriptingLivenessEnd(w->liveness);
    delete w;
}

const UnloadManagedHeapWalk s_Walk = [] {
    UnloadManagedHeapWalk w;
    w.begin = &Begin;
    w.addStatics = &AddStatics;
    w.addBehaviour = &AddBehaviour;
    w.end = &End;
    return w;
}();
}  // namespace

void InstallUnloadManagedHeapWalk()
{
    SetUnloadManagedHeapWalk(&s_Walk);
}

void RemoveUnloadManagedHeapWalk()
{
    SetUnloadManagedHeapWalk(nullptr);
}
