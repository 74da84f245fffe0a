/*
 * Answers three questions about a script class by invoking a managed helper method with the
 * class's type object, and remembers each answer in a map keyed by class. Each getter looks in its
 * map first, asks through AskHelper on a miss and stores whatever came of it, failures included,
 * so a helper that threw is not asked again for that class until a flush. The maps exist between
 * CreateManagedAttributeManager and DestroyManagedAttributeManager; outside that span the getters
 * still answer, without caching. A scene unload empties all three maps through an engine callback.
 */
#include "Runtime/Mono/ManagedAttributeManager.h"

#include <map>
#include <vector>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

struct ManagedAttributeManager
{
    // An empty list is a stored answer too: the class requires nothing, or the query failed.
    std::map<ScriptingClassPtr, std::vector<ScriptingClassPtr>> required;
    // A null value means no such parent was found. The getter tells it from a class not yet asked
    // by the lookup, not by the value.
    std::map<ScriptingClassPtr, ScriptingClassPtr> disallowMultipleParent;
    std::map<ScriptingClassPtr, int32_t> executionOrder;
};

namespace
{
ManagedAttributeManager* g_Manager = nullptr;

ScriptingObjectPtr AskHelper(ScriptingMethodPtr method, ScriptingClassPtr klass, bool& threw)
{
    threw = false;
    if (method == nullptr || klass == nullptr)
    {
        // A missing helper method counts as a failure, while a null class yields null with threw
        // left false. The getters take both as no answer.
        threw = method == nullptr;
        return nullptr;
    }
    ScriptingInvocation call(method);
    call.AddObject(ScriptingClassGetTypeObject(klass));
    ScriptingExceptionPtr exception = nullptr;
    call.logException = true;
    ScriptingObjectPtr result = InvokeScriptingMethod(call, &exception, false);
    threw = exception != nullptr;
    return result;
}
}  // namespace

namespace
{
// Script-related caches are flushed when a scene goes away (the same event
// empties the method lookup cache).
void FlushOnUnload(int)
{
    FlushManagedAttributeCaches();
}
}  // namespace

void CreateManagedAttributeManager()
{
    // A second call keeps the filled caches and does not register the flush callback twice.
    if (g_Manager != nullptr)
        return;
    g_Manager = ZERUZ_NEW(ManagedAttributeManager, kMemManagedAttributeManager);
    GetEngineCallbackRegistry().sceneUnloaded.Register(&FlushOnUnload);
}

void DestroyManagedAttributeManager()
{
    if (g_Manager == nullptr)
        return;
    GetEngineCallbackRegistry().sceneUnloaded.Unregister(&FlushOnUnload);
    ZERUZ_DELETE(g_Manager, kMemManagedAttributeManager);
    // Cleared so that later getters fall back to asking and a later create builds a fresh manager.
    g_Manager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return g_Manager;
}

void FlushManagedAttributeCaches()
{
    if (g_Manager == nullptr)
        return;
    g_Manager->required.clear();
    g_Manager->disallowMultipleParent.clear();
    g_Manager->executionOrder.clear();
}

void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
{
    result.clear();
    // The caches live in the manager; without one the helper is asked
    // every time.
    if (g_Manager != nullptr)
    {
        auto it = g_Manager->required.find(klass);
        if (it != g_Manager->required.end())
        {
            for (ScriptingClassPtr k : it->second)
                result.push_back(k);
            return;
        }
    }
    bool threw = false;
    ScriptingObjectPtr answer = AskHelper(GetCoreScriptingClasses().AttributeHelperEngine_GetRequiredComponents, klass, threw);
    std::vector<ScriptingClassPtr> classes;
    if (answer != nullptr && !threw)
    {
        // The answer is a managed array of type objects. Its elements are references, hence the
        // pointer-sized stride.
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(ToRuntimeObject(answer));
        for (uintptr_t i = 0; i < ScriptingArrayLength(array); ++i)
        {
            ScriptingObjectPtr typeObject = *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, i, sizeof(void*)));
            // Null elements and types without a runtime class are dropped, so the list can be
            // shorter than the array; the order is kept.
            if (typeObject != nullptr)
                if (ScriptingClassPtr k = ScriptingClassFromSystemType(typeObject))
                    classes.push_back(k);
        }
    }
    for (ScriptingClassPtr k : classes)
        result.push_back(k);
    if (g_Manager != nullptr)
        g_Manager->required.emplace(klass, std::move(classes));
}

ScriptingClassPtr GetDisallowMultipleParentClass(ScriptingClassPtr klass)
{
    if (g_Manager != nullptr)
    {
        auto it = g_Manager->disallowMultipleParent.find(klass);
        if (it != g_Manager->disallowMultipleParent.end())
            return it->second;
    }
    bool threw = false;
    ScriptingObjectPtr answer =
        AskHelper(GetCoreScriptingClasses().AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass, threw);
    ScriptingClassPtr parent = answer != nullptr && !threw ? ScriptingClassFromSystemType(answer) : nullptr;
    if (g_Manager != nullptr)
        g_Manager->disallowMultipleParent[klass] = parent;
    return parent;
}

int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass)
{
    if (g_Manager != nullptr)
    {
        auto it = g_Manager->executionOrder.find(klass);
        if (it != g_Manager->executionOrder.end())
            return it->second;
    }
    bool threw = false;
    ScriptingObjectPtr answer = AskHelper(GetCoreScriptingClasses().AttributeHelperEngine_GetDefaultExecutionOrderFor, klass, threw);
    // The helper returns a boxed 32-bit integer. No answer or an exception gives order 0, and that
    // 0 is cached like a real one.
    int32_t order = answer != nullptr && !threw ? *static_cast<int32_t*>(ScriptingObjectUnbox(answer)) : 0;
    if (g_Manager != nullptr)
        g_Manager->executionOrder[klass] = order;
    return order;
}
