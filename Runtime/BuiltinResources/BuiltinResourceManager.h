// The resources shipped in the engine's built-in resource file, fetched by
// class and name.  Until the table has been registered only "Soft.psd" and
// "Default-Material.mat" are served.  Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Strings/String.h"

class Object;
struct RuntimeTypeRecord;

struct BuiltinResourceEntry
{
    const char* name = nullptr;              // not owned
    const RuntimeTypeRecord* type = nullptr; // may be null
    int64_t localID = 0;                     // in the built-in resource file
    int32_t instanceID = 0;
    int32_t flag = 0;
    // Set once loading its object failed (damaged bytes in the file): the
    // failure is said once, and later requests do not read the bytes again.
    mutable bool loadFailed = false;
};

// The persistent manager's instance ID for (file path, local ID); installed
// by the persistent manager when it exists.  Without one, IDs stay 0.
typedef int32_t (*BuiltinResourceInstanceIDResolver)(const char* path, int64_t localID);
void SetBuiltinResourceInstanceIDResolver(BuiltinResourceInstanceIDResolver resolver);

class BuiltinResourceManager
{
public:
    void SetResourcePath(const char* path) { m_ResourcePath = path; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }
    // The value stored after the path; its readers lie elsewhere.
    void SetPathValue(int32_t value) { m_PathValue = value; }
    int32_t GetPathValue() const { return m_PathValue; }
    void SetReady(bool ready) { m_Ready = ready; }
    bool IsReady() const { return m_Ready; }

    // Appended at the end; SortEntries orders them once the last is in.
    void RegisterResource(int64_t localID, const char* name, const RuntimeTypeRecord* type, int32_t flag);
    void SortEntries();
    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

    // The entry of exactly this class and name, subject to the ready rule;
    // null when there is none.
    const BuiltinResourceEntry* FindEntry(const RuntimeTypeRecord* type, const char* name) const;
    // The entry's live object when it derives from the asked class; else an
    // error is logged and null answered.
    Object* GetResource(const RuntimeTypeRecord* type, const char* name) const;

    // Frees the entry's object when it is loaded; a later GetResource loads
    // it again.
    void UnloadResource(const RuntimeTypeRecord* type, const char* name);

    // Drops every entry and the ready flag.
    void Release();

private:
    std::vector<BuiltinResourceEntry> m_Entries;
    core::string m_ResourcePath;
    int32_t m_PathValue = 0;
    bool m_Ready = false;
};

BuiltinResourceManager& GetBuiltinResourceManager();
