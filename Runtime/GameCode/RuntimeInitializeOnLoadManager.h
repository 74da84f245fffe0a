// The global manager that lists the static script methods to call when a
// scene loads: one list before the scene's objects are awakened and one after,
// each split into engine-assembly methods and user methods.  The build wrote
// every list in call order; at run time the methods are only found by name
// and called.  Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/stl_allocator.h"

class AwakeFromLoadQueue;

template<class T>
using ManagerVector = std::vector<T, stl_allocator<T>>;

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    core::string m_ClassName;
    // Stored, not used at run time.
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsZeruzClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Transfer(m_IsZeruzClass, "m_IsZeruzClass");
        transfer.Align();
    }
};

struct RuntimeInitializeClassMethodInfo
{
    int32_t m_ClassIndex = 0;
    core::string m_MethodName;
    // Kept, not used: the order vectors are already sorted.
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(RuntimeInitializeOnLoadManager)
    ZERUZ_DECLARE_TRANSFER(RuntimeInitializeOnLoadManager)
public:
    typedef RuntimeInitializeClassInfo ClassInfo;
    typedef RuntimeInitializeClassMethodInfo ClassMethodInfo;

    explicit RuntimeInitializeOnLoadManager(MemLabelId label);
    ~RuntimeInitializeOnLoadManager() override;

    ManagerVector<core::string> m_AssemblyNames;
    ManagerVector<core::string> m_NamespaceNames;
    ManagerVector<ClassInfo> m_ClassInfos;
    ManagerVector<ClassMethodInfo> m_ClassMethodInfos;
    ManagerVector<int32_t> m_BeforeZeruzMethodExecutionOrders;
    ManagerVector<int32_t> m_AfterZeruzMethodExecutionOrders;
    ManagerVector<int32_t> m_BeforeMethodExecutionOrders;
    ManagerVector<int32_t> m_AfterMethodExecutionOrders;
};

// Before: the engine methods then the user methods of the before-awake lists;
// otherwise those of the after-load lists.
void RunRuntimeInitializeMethods(RuntimeInitializeOnLoadManager& manager, bool before);

// The handler of the objects-integrated event: load modes 2 and 4 only.
void OnSceneObjectsLoaded(int scene, AwakeFromLoadQueue& loadedObjects, int loadMode);

// Called by a load of mode 2 or 4 once its objects were awakened; other
// modes call nothing.
void RunAfterSceneLoadRuntimeInitializeMethods(int loadMode);

// Builds the hierarchies of the loaded root transforms before the user
// "before" methods run, so they can read transforms not yet awake.  The
// default asks the loaded objects' queue to build them; null restores it.
typedef void (*EarlyTransformHierarchyBuilder)(AwakeFromLoadQueue& loadedObjects);
void SetEarlyTransformHierarchyBuilder(EarlyTransformHierarchyBuilder builder);

// Registers the class with the type registry (module "Core"); its type
// initialisation registers the handler and its clean-up removes it.
void RegisterRuntimeInitializeOnLoadManagerClass();
