/*
 * Fills and empties proxy records, each caching one managed class, a strongly held empty array of
 * it and the offsets of chosen fields. The registry keeps pairs of acquire and release functions,
 * and its two passes run them. Beside it stand two callback lists for class lookups and cleanups,
 * which the class-table template joins on first use. The registry pointer and both lists are
 * file-level state shared by the free functions.
 */
#include "Runtime/Scripting/ScriptingClassProxy.h"

#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/CallbackArray.h"

// Overwrites the handle without releasing it, so a proxy that holds an array must go through
// ReleaseScriptingClassProxy first. The field names stay as they are, since a later acquire looks
// fields up by them.
void ResetScriptingClassProxy(ScriptingClassProxy& proxy)
{
    proxy.klass = nullptr;
    // An acquire of no object leaves the record at "none".
    proxy.emptyArray = ScriptingGCHandle();
    for (int i = 0; i < proxy.fieldCount; ++i)
    {
        proxy.fields[i].offset = -1;
        proxy.fields[i].field = nullptr;
    }
}

void AcquireScriptingClassProxy(ScriptingClassProxy& proxy)
{
    proxy.klass = FindScriptingClassNested(proxy.assembly, proxy.ns, proxy.className);
    if (proxy.klass == nullptr)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(proxy.klass, proxy.elementSize, 0);
    // A second acquire without a release must not leak the first handle.
    ScriptingGCHandleRelease(proxy.emptyArray);
    ScriptingGCHandleAcquireStrong(proxy.emptyArray, array);
    for (int i = 0; i < proxy.fieldCount; ++i)
    {
        ScriptingCachedField& f = proxy.fields[i];
        f.field = ScriptingClassGetField(proxy.klass, f.managedName);
        // A field found at offset 16 is stored as 16; a missing one gives null and -1, as 0 could
        // be read as a real offset.
        f.offset = f.field != nullptr ? ScriptingFieldGetOffset(f.field) : -1;
    }
}

void ReleaseScriptingClassProxy(ScriptingClassProxy& proxy)
{
    proxy.klass = nullptr;
    ScriptingGCHandleRelease(proxy.emptyArray);
    for (int i = 0; i < proxy.fieldCount; ++i)
    {
        proxy.fields[i].field = nullptr;
        proxy.fields[i].offset = -1;
    }
}

// Namespace "System.Collections" and class "List`1" give
// "::Scripting::System::Collections::List_1Proxy"; with an empty namespace the class follows the
// prefix directly. The backtick is replaced in className alone; outerClass is copied as given.
core::string MakeScriptingClassProxyName(const char* ns, const char* outerClass, const char* className)
{
    std::string name = "::Scripting::";
    for (const char* p = ns ? ns : ""; *p; ++p)
    {
        if (*p == '.')
            name += "::";
        else
            name += *p;
    }
    if (ns != nullptr && *ns != '\0')
        name += "::";
    if (outerClass != nullptr && *outerClass != '\0')
    {
        name += outerClass;
        name += "::";
    }
    for (const char* p = className ? className : ""; *p; ++p)
        name += *p == '`' ? '_' : *p;
    name += "Proxy";
    return core::string(name.c_str(), name.size(), kMemString);
}

// --- registry -------------------------------------------------------------------

ScriptingClassProxyRegistry::ScriptingClassProxyRegistry() : m_Entries(kMemDynamicArray)
{
    m_Entries.reserve(128);
}

// Keeps the name pointer, not a copy, so the text must outlive the registry. Duplicates are not
// filtered: a pair registered twice runs twice.
void ScriptingClassProxyRegistry::Register(const char* name, ScriptingClassProxyFunction acquire, ScriptingClassProxyFunction release)
{
    m_Entries.push_back(Entry{name, acquire, release});
}

void ScriptingClassProxyRegistry::AcquireAll()
{
    // An index, unlike an iterator, stays valid if a callback registers more entries and the array
    // moves.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].acquire != nullptr)
            m_Entries[i].acquire();
}

void ScriptingClassProxyRegistry::ReleaseAll()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].release != nullptr)
            m_Entries[i].release();
}

namespace
{
ScriptingClassProxyRegistry* g_ProxyRegistry = nullptr;

void CreateProxyRegistry(void*)
{
    if (g_ProxyRegistry == nullptr)
        g_ProxyRegistry = ZERUZ_NEW(ScriptingClassProxyRegistry, kMemScriptingNativeRuntime);
}

void DestroyProxyRegistry(void*)
{
    ZERUZ_DELETE(g_ProxyRegistry, kMemScriptingNativeRuntime);
    g_ProxyRegistry = nullptr;
}

ZERUZ_STATIC_INITIALIZER(s_ProxyRegistry, &CreateProxyRegistry, &DestroyProxyRegistry, -1, nullptr);

CallbackArray g_ClassLookups;
CallbackArray g_ClassCleanups;
}  // namespace

ScriptingClassProxyRegistry* GetScriptingClassProxyRegistry()
{
    return g_ProxyRegistry;
}

void RegisterScriptingClassCallbacks(ScriptingClassCallback lookup, ScriptingClassCallback cleanup)
{
    // The holder's Get registers again whenever it has to build after a release, so the membership
    // test keeps a callback from running twice in one pass.
    if (lookup != nullptr && !g_ClassLookups.IsRegistered(lookup))
        g_ClassLookups.Register(lookup);
    if (cleanup != nullptr && !g_ClassCleanups.IsRegistered(cleanup))
        g_ClassCleanups.Register(cleanup);
}

void UnregisterScriptingClassCallbacks(ScriptingClassCallback lookup, ScriptingClassCallback cleanup)
{
    if (lookup != nullptr && g_ClassLookups.IsRegistered(lookup))
        g_ClassLookups.Unregister(lookup);
    if (cleanup != nullptr && g_ClassCleanups.IsRegistered(cleanup))
        g_ClassCleanups.Unregister(cleanup);
}

void RunScriptingClassLookups() { g_ClassLookups.Invoke(); }
void RunScriptingClassCleanups() { g_ClassCleanups.Invoke(); }
uint32_t GetScriptingClassLookupCount() { return g_ClassLookups.GetNumRegistered(); }
uint32_t GetScriptingClassCleanupCount() { return g_ClassCleanups.GetNumRegistered(); }
