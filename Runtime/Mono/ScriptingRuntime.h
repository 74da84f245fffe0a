// Start of the scripting runtime and the few managed calls start-up makes.
// Starting checks that the managed folder is there (the assemblies live in
// it), then starts the managed runtime's root domain and lets engine objects
// reach their wrappers; the managed calls reach only an installed listener.
#pragma once
#include <cstddef>
#include <cstdint>

// monoPaths and dataPath are the managed folder; the arguments are handed to
// the runtime.  False when the folder is missing or not a readable directory.
bool InitializeScriptingRuntime(const char* monoPaths, const char* dataPath, int argc, const char* const* argv);
bool IsScriptingRuntimeStarted();
void CleanupScriptingRuntime();
// The root domain's name once started, else null.
const char* GetScriptingRootDomainName();

// The script profiling record made at start: two semaphores, an empty
// buffer and whether "deepprofiling" was given; null while not started.
struct ScriptProfilingRecord;
const ScriptProfilingRecord* GetScriptProfilingRecord();
bool ScriptProfilingRecordIsDeep(const ScriptProfilingRecord* record);

// Managed static calls of start-up and the display table.
struct ManagedCallListener
{
    void (*recreateDisplayList)(const intptr_t* displays, size_t count) = nullptr;
    void (*fireDisplaysUpdated)() = nullptr;
    void (*callLowMemory)() = nullptr;
    void (*invokeFocusChanged)(bool focused) = nullptr;
};
void SetManagedCallListener(const ManagedCallListener& listener);

void ScriptingDisplayRecreateDisplayList(const intptr_t* displays, size_t count);
void ScriptingDisplayFireDisplaysUpdated();
void ScriptingApplicationCallLowMemory();
void ScriptingApplicationInvokeFocusChanged(bool focused);
