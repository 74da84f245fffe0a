// Managed data that jobs held: records of three managed handles each, kept
// until the scripting domain is about to unload and released then, while
// the handles still mean something.
#pragma once
#include <cstddef>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"

struct ManagedJobData
{
    ScriptingGCHandle handles[3];
};

// Takes a record allocated under kMemNativeArray (ZERUZ_NEW) into the
// release list.  Any thread.
void AddManagedJobDataForRelease(ManagedJobData* record);
size_t GetManagedJobDataPendingCount();

// The before-domain-unload handler: kicks the global batcher (its jobs may
// still use the data), releases every listed record's handles and frees the
// records.
void ReleaseManagedJobData();
