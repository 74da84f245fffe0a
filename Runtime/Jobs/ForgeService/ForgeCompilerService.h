// The table through which separately compiled, optimised job code looks up
// engine functions by name: every internal call the engine registers for
// scripts, plus "forge_abort".  Filled on the main thread during start-up,
// then only read.
#pragma once
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/open_hash_map.h"

class ForgeCompilerService
{
public:
    typedef open_hash_map<core::string, const void*> FunctionMap;

    ForgeCompilerService();
    ForgeCompilerService(const ForgeCompilerService&) = delete;
    ForgeCompilerService& operator=(const ForgeCompilerService&) = delete;

    // Inserts or overwrites the entry for the name.
    void Add(const char* name, const void* function);
    // Null for a name not in the table.
    const void* Find(const char* name) const;

    const FunctionMap& GetFunctions() const { return m_Functions; }
    const FunctionMap& GetSecondaryFunctions() const { return m_SecondaryFunctions; }

private:
    FunctionMap m_Functions;
    // Kept with the table and emptied with it; nothing in this player adds
    // to it.
    FunctionMap m_SecondaryFunctions;
};

// The service, made when static initialisers run (or on first use).
ForgeCompilerService& GetForgeCompilerService();
bool IsForgeCompilerServiceCreated();

// The process-wide function registry of compiled code, emptied whenever the
// scripting domain is about to unload.  Thread-safe (read-write spin lock).
void ForgeFunctionRegistryAdd(const char* name, const void* function);
const void* ForgeFunctionRegistryFind(const char* name);
size_t ForgeFunctionRegistrySize();
// The domain-unload handler: empties the registry back to the shared empty
// table.
void ClearForgeFunctionRegistry();

// The lookup offered to compiled code: the service's table, then the
// registry; null when neither has the name.
extern "C" const void* ForgeCompilerServiceLookup(const char* name);
