// Named holders of managed classes that native code may need, the registry
// whose acquire and release passes fill and empty them when the scripting
// domain starts and ends, and the domain's class-table callbacks.
//
// Thread rule: enrolment runs in the static-initialiser pass; the passes and
// every reader run on the main thread.  Nothing here takes a lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// A managed field native code reads directly at its offset.
struct ScriptingCachedField
{
    int32_t offset;          // -1 while not found
    const char* accessorName;
    ScriptingFieldPtr field;  // null while not found
    const char* managedName;
};

struct ScriptingClassProxy
{
    const char* assembly;
    const char* ns;
    const char* className;
    const char* registrationName;
    int elementSize;
    ScriptingClassPtr klass;
    ScriptingGCHandle emptyArray;
    ScriptingCachedField* fields;
    int fieldCount;
};

// Static state: class null, handle none, field records unset.
void ResetScriptingClassProxy(ScriptingClassProxy& proxy);
// Silent lookup; with a class, an empty array of it held strongly and the
// field records filled.
void AcquireScriptingClassProxy(ScriptingClassProxy& proxy);
void ReleaseScriptingClassProxy(ScriptingClassProxy& proxy);

// "::Scripting::" + namespace with "::" for "." + "::" + name ("`N" as "_N")
// + "Proxy"; an outer class, when given, stands between namespace and name.
core::string MakeScriptingClassProxyName(const char* ns, const char* outerClass, const char* className);

typedef void (*ScriptingClassProxyFunction)();

class ScriptingClassProxyRegistry
{
public:
    struct Entry
    {
        const char* name;
        ScriptingClassProxyFunction acquire;
        ScriptingClassProxyFunction release;
    };

    ScriptingClassProxyRegistry();
    void Register(const char* name, ScriptingClassProxyFunction acquire, ScriptingClassProxyFunction release);
    // Every non-null function in registration order; the count is read
    // again after each call, so entries added by a call run too.
    void AcquireAll();
    void ReleaseAll();
    size_t GetCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }

private:
    dynamic_array<Entry> m_Entries;
};

// Created by the first static initialiser (order -1); null before and after.
ScriptingClassProxyRegistry* GetScriptingClassProxyRegistry();

// Domain-start lookups and domain-end cleanups of the class tables: each
// function joins its list once.  At most 128 of each.
typedef void (*ScriptingClassCallback)();
void RegisterScriptingClassCallbacks(ScriptingClassCallback lookup, ScriptingClassCallback cleanup);
// Takes the functions out of their lists (either may be null); a function
// not in its list is passed over.
void UnregisterScriptingClassCallbacks(ScriptingClassCallback lookup, ScriptingClassCallback cleanup);
void RunScriptingClassLookups();
void RunScriptingClassCleanups();
uint32_t GetScriptingClassLookupCount();
uint32_t GetScriptingClassCleanupCount();

// The records of one group of proxies, for tests and diagnostics.
struct ScriptingClassProxyGroup
{
    const char* name;
    ScriptingClassProxy* proxies;
    size_t count;
};
size_t GetScriptingClassProxyGroupCount();
const ScriptingClassProxyGroup& GetScriptingClassProxyGroup(size_t index);
// Looks a proxy up by its registration name; null when none.
ScriptingClassProxy* FindScriptingClassProxy(const char* registrationName);
