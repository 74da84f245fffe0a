/*
 * Runs the script methods listed in a global manager at two points of a scene load. The first
 * point arrives through the beforeSceneAwake callback that TypeInit registers, the second through
 * a direct call to RunAfterSceneLoadRuntimeInitializeMethods. Both drop load modes they don't
 * handle, take the manager from the context and pass it to RunRuntimeInitializeMethods, which
 * picks two order lists. RunOrder then follows each index from method to class to assembly and
 * namespace names, looks the method up by those names and invokes it. Transfer fills these tables,
 * so the indices are checked before use.
 */
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/TransferImplementation.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

RuntimeTypeRecord RuntimeInitializeOnLoadManager::s_TypeRecord;

namespace
{
void BuildLoadedRootHierarchies(AwakeFromLoadQueue& loadedObjects)
{
    loadedObjects.RebuildRootTransformHierarchies();
}

// Never null: SetEarlyTransformHierarchyBuilder swaps null for the default, so
// OnSceneObjectsLoaded calls it without a test.
EarlyTransformHierarchyBuilder g_HierarchyBuilder = &BuildLoadedRootHierarchies;

bool IsHandledLoadMode(int loadMode)
{
    // 2 is the first scene's load.
    return loadMode == 2 || loadMode == 4;
}

// Accepts 0 up to size - 1. With three elements, 2 passes while 3 and -1 fail; the sign test comes
// first so that the cast sees no negative value.
template<class T>
bool InRange(const ManagerVector<T>& v, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < v.size();
}

void RunOrder(const RuntimeInitializeOnLoadManager& manager, const ManagerVector<int32_t>& order)
{
    // A method may reload the manager: walk a copy.
    const std::vector<int32_t> indices(order.begin(), order.end());
    for (int32_t index : indices)
    {
        // The build wrote the indices, but the file is outside input: an
        // index out of range is skipped like a missing method.
        if (!InRange(manager.m_ClassMethodInfos, index))
            continue;
        // The references taken here and below point into the manager's own vectors, which the
        // invoked method may replace. They are therefore read only before the call, and the next
        // round checks its index against the vectors as they are then.
        const RuntimeInitializeClassMethodInfo& method = manager.m_ClassMethodInfos[index];
        if (!InRange(manager.m_ClassInfos, method.m_ClassIndex))
            continue;
        const RuntimeInitializeClassInfo& info = manager.m_ClassInfos[method.m_ClassIndex];
        if (!InRange(manager.m_AssemblyNames, info.m_AssemblyNameIndex) || !InRange(manager.m_NamespaceNames, info.m_NamespaceIndex))
            continue;
        ScriptingClassPtr klass = GetScriptingClass(manager.m_AssemblyNames[info.m_AssemblyNameIndex].c_str(),
                                                    manager.m_NamespaceNames[info.m_NamespaceIndex].c_str(), info.m_ClassName.c_str());
        // A class that can't be found skips this one method; the rest of the list still runs.
        if (klass == nullptr)
            continue;
        ScriptingMethodPtr target = FindScriptingMethodByArgCount(klass, method.m_MethodName.c_str(), -1);
        if (target == nullptr)
            continue;
        ScriptingInvocation invocation;
        ScriptingInvocation::InitForMethod(invocation, target);
        // Each call gets its own exception slot, and the loop goes on to the next method whatever
        // the call leaves in it.
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(invocation, &exception, false);
    }
}

// Null when the context holds no such manager; both callers test for that and then run nothing.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(GetManagerPtrFromContext(kRuntimeInitializeOnLoadManager));
}

void TypeInit()
{
    GetEngineCallbackRegistry().beforeSceneAwake.Register(&OnSceneObjectsLoaded);
}

// Must pass the same function that TypeInit registered, so that the handler is gone once the type
// is cleaned up.
void TypeCleanup()
{
    GetEngineCallbackRegistry().beforeSceneAwake.Unregister(&OnSceneObjectsLoaded);
}
}

// Every list gets a kMemManager allocator, whatever label the object itself is created with.
RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_AssemblyNames(stl_allocator<core::string>(kMemManager))
    , m_NamespaceNames(stl_allocator<core::string>(kMemManager))
    , m_ClassInfos(stl_allocator<ClassInfo>(kMemManager))
    , m_ClassMethodInfos(stl_allocator<ClassMethodInfo>(kMemManager))
    , m_BeforeZeruzMethodExecutionOrders(stl_allocator<int32_t>(kMemManager))
    , m_AfterZeruzMethodExecutionOrders(stl_allocator<int32_t>(kMemManager))
    , m_BeforeMethodExecutionOrders(stl_allocator<int32_t>(kMemManager))
    , m_AfterMethodExecutionOrders(stl_allocator<int32_t>(kMemManager))
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

void RunRuntimeInitializeMethods(RuntimeInitializeOnLoadManager& manager, bool before)
{
    if (before)
    {
        RunOrder(manager, manager.m_BeforeZeruzMethodExecutionOrders);
        RunOrder(manager, manager.m_BeforeMethodExecutionOrders);
    }
    else
    {
        RunOrder(manager, manager.m_AfterZeruzMethodExecutionOrders);
        RunOrder(manager, manager.m_AfterMethodExecutionOrders);
    }
}

void OnSceneObjectsLoaded(int scene, AwakeFromLoadQueue& loadedObjects, int loadMode)
{
    (void)scene;
    if (!IsHandledLoadMode(loadMode))
        return;
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
    if (manager == nullptr)
        return;
    // User methods may use transforms before anything is awake.
    if (!manager->m_BeforeMethodExecutionOrders.empty())
        g_HierarchyBuilder(loadedObjects);
    // Comes after the hierarchy build, since the user methods rely on it. The build depends on the
    // user list alone: with three engine methods and no user method, the builder is not called,
    // yet the three methods still run here.
    RunRuntimeInitializeMethods(*manager, true);
}

void RunAfterSceneLoadRuntimeInitializeMethods(int loadMode)
{
    if (!IsHandledLoadMode(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        RunRuntimeInitializeMethods(*manager, false);
}

void SetEarlyTransformHierarchyBuilder(EarlyTransformHierarchyBuilder builder)
{
    g_HierarchyBuilder = builder != nullptr ? builder : &BuildLoadedRootHierarchies;
}

void RegisterRuntimeInitializeOnLoadManagerClass()
{
    RegisterObjectClass(&RuntimeInitializeOnLoadManager::s_TypeRecord,
        {"RuntimeInitializeOnLoadManager", "", 300, TypeOf<GlobalGameManager>(), false, true},
        &ProduceObjectOfClass<RuntimeInitializeOnLoadManager>, sizeof(RuntimeInitializeOnLoadManager), "Core", &TypeInit,
        nullptr, &TypeCleanup);
}

// The order of the calls is the order of the stored data, so fields can't be reordered here
// without changing the layout. The base class data comes first.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Transfer(m_BeforeZeruzMethodExecutionOrders, "m_BeforeZeruzMethodExecutionOrders");
    transfer.Transfer(m_AfterZeruzMethodExecutionOrders, "m_AfterZeruzMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(RuntimeInitializeOnLoadManager)
