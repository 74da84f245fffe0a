// A running coroutine: the native record of one script enumerator that
// belongs to one behaviour.  Each step calls MoveNext, reads Current and
// schedules the next resumption through the delayed-call manager under the
// owner's instance ID, so a destroyed owner's coroutines simply never come
// back.  Records are reference counted by what waits on them (a scheduled
// resumption, a waiting coroutine, the running step); a record that a
// managed Coroutine handle refers to outlives its last reference until the
// handle lets go.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;
class Object;

struct CoroutineRecord : CoroutineListLinks
{
    ScriptingGCHandle enumerator;
    ScriptingMethodPtr method = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    MonoBehaviour* owner = nullptr;
    int32_t refCount = 1;
    uint32_t heldByScript = 0;
    uint8_t finished = 0;
    CoroutineRecord* waitingCoroutine = nullptr;
    CoroutineRecord* waitsOn = nullptr;
    uint8_t nestedLink = 0;
    // The operation this one waited on last, held by one count until the
    // next operation wait or the record's end.
    AsyncOperation* asyncOperation = nullptr;

    ScriptingObjectPtr GetEnumerator() const;
    // One step; false when the record went away while the script ran.
    static bool Run(CoroutineRecord* record, bool* threw);
    // Drops one reference; false once the record is freed.
    static bool Release(CoroutineRecord* record);
    static void Stop(CoroutineRecord* record);
    // The delayed-call manager's form of Release.
    static void ReleaseCallback(void* record);
};

// The delayed-call callback of every resumption.
int ContinueCoroutine(Object* object, void* record);

// The managed Coroutine handle of a record (null for null).
ScriptingObjectPtr WrapCoroutineForScript(CoroutineRecord* record);
// The managed handle let go of its record.
void ReleaseCoroutineFromScript(CoroutineRecord* record);
// The record a managed Coroutine handle refers to.
CoroutineRecord* CoroutineRecordFromScript(ScriptingObjectPtr handle);

// Records alive (listed, pending or held by a handle); for leak checks.
size_t GetLiveCoroutineRecordCount();
