/*
 * Runs script coroutines: it steps an enumerator with MoveNext, looks at the object Current yields
 * and arranges what will take the next step. StartCoroutine makes a reference-counted record,
 * lists it on its behaviour and calls Run at once. Later steps arrive through ContinueCoroutine
 * from a delayed call or an async operation's completion, or through Run when the coroutine waited
 * for ends. Each pending wait holds one reference to the record, so a record left without a wait
 * goes away. The stop methods cancel pending resumptions first and then stop what remains.
 */
#include "Runtime/Mono/Coroutine.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Strings/Format.h"

namespace
{
// Delayed-call modes of the resumptions.
constexpr int32_t kResumeNextFrame = kRunDynamicFrameRate | kWaitForNextFrame;
constexpr int32_t kResumeFixedUpdate = kRunFixedFrameRate;
constexpr int32_t kResumeEndOfFrame = kEndOfFrame;

// Counts allocated records, including finished ones whose memory is kept for a script handle.
size_t g_LiveRecords = 0;

struct EnumeratorMethods
{
    ScriptingClassPtr enumerator = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
};

// Takes the classes the MonoManager has cached and looks them up by name when it has none. If the
// class is still null, IsOfClass matches nothing and StartCoroutine refuses every enumerator.
EnumeratorMethods GetEnumeratorMethods()
{
    EnumeratorMethods m;
    if (MonoManager* manager = GetMonoManagerPtr())
    {
        CommonScriptingClasses& common = manager->GetCommonClasses();
        m.enumerator = common.iEnumerator;
        m.moveNext = common.iEnumerator_MoveNext;
        m.current = common.iEnumerator_Current;
    }
    if (m.enumerator == nullptr)
    {
        m.enumerator = RequireCorlibClass("System.Collections", "IEnumerator");
        m.moveNext = m.enumerator != nullptr ? ScriptingClassGetMethodByName(m.enumerator, "MoveNext") : nullptr;
        m.current = m.enumerator != nullptr ? ScriptingClassGetMethodByName(m.enumerator, "get_Current") : nullptr;
    }
    return m;
}

// A null class on either side is no match, so a yield class that is not available simply falls
// through to the next test.
bool IsOfClass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// Accepts a node that is not listed, because Stop unlinks a record and its last Release comes here
// again.
void Unlink(CoroutineListLinks* links)
{
    if (!links->IsInList())
        return;
    links->previous->next = links->next;
    links->next->previous = links->previous;
    links->previous = nullptr;
    links->next = nullptr;
}

// The list is a ring through the head, which is closed on itself at the first append. Adding
// before the head keeps the records in starting order.
void Append(CoroutineListLinks& head, CoroutineListLinks* links)
{
    if (head.next == nullptr)
    {
        head.next = &head;
        head.previous = &head;
    }
    links->previous = head.previous;
    links->next = &head;
    head.previous->next = links;
    head.previous = links;
}

// An empty list is either a head never used, with null links, or one that points to itself.
CoroutineRecord* FirstListed(CoroutineListLinks& head)
{
    return head.next != nullptr && head.next != &head ? static_cast<CoroutineRecord*>(head.next) : nullptr;
}

// Takes over a reference the caller has already added; the delayed call gives it back through
// ReleaseCallback.
void Schedule(CoroutineRecord* record, int32_t mode, float delay)
{
    DelayedCallManager* calls = DelayedCallManager::Instance();
    if (calls == nullptr || record->owner == nullptr)
    {
        // Nothing can resume it: the reference taken for the resumption goes.
        CoroutineRecord::Release(record);
        return;
    }
    calls->Schedule(&ContinueCoroutine, record->owner->GetInstanceID(), record, &CoroutineRecord::ReleaseCallback, mode, delay, 0.0f);
}

int32_t OwnerID(const CoroutineRecord* record)
{
    return record->owner != nullptr ? record->owner->GetInstanceID() : 0;
}

// The managed helper writes its answer through the pointer to more. That starts at 0, so a call
// that writes nothing reads as the end of the coroutine.
bool InvokeMoveNext(CoroutineRecord* record, int32_t context, ScriptingExceptionPtr* exception)
{
    uint8_t more = 0;
    ScriptingInvocation call(GetCoreScriptingClasses().SetupCoroutine_InvokeMoveNext);
    call.contextInstanceID = context;
    call.AddObject(record->GetEnumerator());
    call.AddIntPtr(&more);
    InvokeScriptingMethod(call, exception, false);
    return *exception == nullptr && more != 0;
}

// A coroutine stopped while it waited is not resumed.
void ResumeAfterAsyncOperation(Object* object, void* userData)
{
    if (static_cast<CoroutineRecord*>(userData)->owner != nullptr)
        ContinueCoroutine(object, userData);
}

// Chooses the wait by the class of the yielded object. A branch that waits adds a reference before
// it hands the record on, and whoever ends the wait drops it. Where no reference is added and the
// record is not continued at once, the coroutine ends when its caller lets go. Objects of no known
// kind wait one frame.
void HandleYieldInstruction(CoroutineRecord* record, ScriptingObjectPtr object)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    MonoBehaviour* owner = record->owner;
    if (IsOfClass(klass, core.WaitForSeconds))
    {
        record->refCount += 1;
        float seconds = 0.0f;
        // The seconds are read directly from the managed object, so this offset has to match the
        // layout of the script class.
        std::memcpy(&seconds, static_cast<const char*>(object) + 16, sizeof seconds);
        if (std::isnan(seconds))
            DebugStringToFile("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.", 0, __FILE__,
                              __LINE__, kError, OwnerID(record));
        Schedule(record, kResumeNextFrame, seconds);
        return;
    }
    if (IsOfClass(klass, core.WaitForFixedUpdate))
    {
        record->refCount += 1;
        Schedule(record, kResumeFixedUpdate, 0.0f);
        return;
    }
    if (IsOfClass(klass, core.WaitForEndOfFrame))
    {
        record->refCount += 1;
        Schedule(record, kResumeEndOfFrame, -1.0f);
        return;
    }
    if (IsOfClass(klass, GetEnumeratorMethods().enumerator))
    {
        record->refCount += 1;
        CoroutineRecord* child = nullptr;
        // The child takes its first step inside this call. Success with a null child means that it
        // has already ended, and the parent then goes on next frame.
        if (!owner->StartCoroutine(object, nullptr, &child))
        {
            // Never resumed: the reference taken for the wait goes again.
            CoroutineRecord::Release(record);
            return;
        }
        if (child != nullptr)
        {
            // The mark on both records tells a nested enumerator from a wait on a Coroutine
            // object, which does not set it. Stop uses it to take the child along with its parent.
            record->nestedLink = 1;
            child->nestedLink = 1;
            child->waitingCoroutine = record;
            record->waitsOn = child;
        }
        else
            Schedule(record, kResumeNextFrame, 0.0f);
        return;
    }
    if (IsOfClass(klass, core.Coroutine))
    {
        if (CoroutineRecord* other = CoroutineRecordFromScript(object))
        {
            // Nothing is left to wait for, so the next step runs right here, inside the current
            // one, and no reference is needed.
            if (other->finished != 0)
                ContinueCoroutine(owner, record);
            else if (other->waitingCoroutine == nullptr)
            {
                // Run drops this reference after resuming the waiter; if the other coroutine goes
                // away without finishing, Release drops it instead.
                record->refCount += 1;
                other->waitingCoroutine = record;
                record->waitsOn = other;
            }
            else
                DebugStringToFile("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                                  0, __FILE__, __LINE__, kLog, OwnerID(record));
            return;
        }
    }
    if (IsOfClass(klass, core.AsyncOperation))
    {
        // The managed operation keeps the native one's address at byte 16;
        // one a script made itself has none and waits like any object.
        AsyncOperation* operation = nullptr;
        std::memcpy(&operation, static_cast<const char*>(object) + 16, sizeof operation);
        if (operation != nullptr && !operation->IsDone())
        {
            if (!operation->HasCoroutineCallback())
            {
                // Resumed by the operation's completion, which then drops
                // the reference taken for the wait.
                record->refCount += 1;
                operation->SetCoroutineCallback(&ResumeAfterAsyncOperation, owner, record, &CoroutineRecord::ReleaseCallback);
                // The record keeps the operation alive beyond the wait, until another operation
                // replaces it or the record is released. The new one is referenced before the old
                // one is let go.
                operation->AddRef();
                if (record->asyncOperation != nullptr)
                    record->asyncOperation->Release();
                record->asyncOperation = operation;
                return;
            }
            DebugStringToFile("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.",
                              0, __FILE__, __LINE__, kError, OwnerID(record));
        }
    }
    // Also reached by an async operation that is done, has no native side or is already being
    // waited on.
    record->refCount += 1;
    Schedule(record, kResumeNextFrame, 0.0f);
}

void ProcessCurrent(CoroutineRecord* record)
{
    // Read before the script runs, since a script that stops its own coroutine clears the owner.
    const int32_t context = OwnerID(record);
    ScriptingObjectPtr enumerator = record->GetEnumerator();
    ScriptingInvocation call(enumerator, record->current);
    // A method of a value type expects the address of the data inside the box, not the boxed
    // object.
    if (ScriptingClassIsValueType(ScriptingMethodGetClass(record->current)))
        call.object = ScriptingObjectUnbox(enumerator);
    call.contextInstanceID = context;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(call, &exception, false);
    // A throwing Current ends the coroutine; one that stopped it too.
    if (exception != nullptr || record->owner == nullptr)
        return;
    // Yielding null waits for the next frame.
    if (result == nullptr)
    {
        record->refCount += 1;
        Schedule(record, kResumeNextFrame, 0.0f);
        return;
    }
    HandleYieldInstruction(record, result);
}

// Cancellation predicates over a resumption's record.
bool IsRecordOrWaitsOnIt(void* userData, void* data)
{
    // The second test matches a nested child the target waits on. A waiting parent has no delayed
    // call of its own, so the child's call is the one to cancel; releasing the child then releases
    // the parent.
    const CoroutineRecord* r = static_cast<const CoroutineRecord*>(userData);
    const CoroutineRecord* target = static_cast<const CoroutineRecord*>(data);
    return r == target || (r->nestedLink != 0 && r->waitingCoroutine == target);
}

bool HasMethodNamed(void* userData, void* data)
{
    const CoroutineRecord* r = static_cast<const CoroutineRecord*>(userData);
    return r->method != nullptr && std::strcmp(ScriptingMethodGetName(r->method), static_cast<const char*>(data)) == 0;
}

bool HasEnumerator(void* userData, void* data)
{
    const CoroutineRecord* r = static_cast<const CoroutineRecord*>(userData);
    if (r->GetEnumerator() == data)
        return true;
    // A parent's enumerator also matches the resumption of its nested child, for the same reason
    // as above.
    return r->nestedLink != 0 && r->waitingCoroutine != nullptr && r->waitingCoroutine->GetEnumerator() == data;
}

void CancelResumptions(MonoBehaviour& owner, DelayedCallManager::ShouldCancel predicate, void* data)
{
    if (DelayedCallManager* calls = DelayedCallManager::Instance())
        calls->Cancel(owner.GetInstanceID(), &ContinueCoroutine, predicate, data);
}
}  // namespace

// --- the record ---------------------------------------------------------------------------

ScriptingObjectPtr CoroutineRecord::GetEnumerator() const
{
    return enumerator.HasTarget() ? ScriptingGCHandleOps::GetTarget(enumerator) : nullptr;
}

bool CoroutineRecord::Run(CoroutineRecord* record, bool* threw)
{
    // Performs one step. The result is false when the record lost its last reference on the way,
    // and the caller must then not touch it.
    const int32_t context = OwnerID(record);
    // Keeps the record alive while the script runs, as the script may stop this very coroutine.
    record->refCount += 1;
    ScriptingExceptionPtr exception = nullptr;
    const bool more = InvokeMoveNext(record, context, &exception);
    // Read before Release, which may delete the record. With one reference on entry the count is 2
    // here, unless the script's actions dropped or added some.
    const int32_t after = record->refCount;
    Release(record);
    // Every other reference went while the script ran (it stopped itself).
    if (after == 1)
        return false;
    if (threw != nullptr)
        *threw = exception != nullptr;
    // Nothing is scheduled after an exception, so the record goes with its caller's reference. A
    // waiting coroutine is then released without being resumed.
    if (exception != nullptr)
        return true;
    if (more)
    {
        if (record->owner != nullptr)
            ProcessCurrent(record);
        return true;
    }
    // The waiter's script can stop or release this record, so it is held until the waiter has run.
    record->refCount += 1;
    if (CoroutineRecord* waiter = record->waitingCoroutine)
    {
        // Both links are cleared before the waiter runs: it may begin a new wait in this step, and
        // the final Release must not drop its reference a second time.
        waiter->waitsOn = nullptr;
        record->waitingCoroutine = nullptr;
        if (waiter->owner != nullptr)
        {
            // Set before the waiter runs, so that yielding this coroutine again continues at once
            // instead of waiting for ever.
            record->finished = 1;
            Run(waiter, nullptr);
        }
        // Gives back the reference the waiter took when it began to wait.
        Release(waiter);
    }
    const int32_t before = record->refCount;
    Release(record);
    return before != 1;
}

bool CoroutineRecord::Release(CoroutineRecord* record)
{
    // Returns false only when the memory was freed. True can also mean a finished record that a
    // script handle still points to.
    record->refCount -= 1;
    if (record->refCount > 0)
        return true;
    record->finished = 1;
    // A waiter still linked here was not resumed by Run, so it loses its wait and may go too. If C
    // waits on B and B on A, each held only by its wait, releasing A releases all three.
    if (CoroutineRecord* waiter = record->waitingCoroutine)
    {
        record->waitingCoroutine = nullptr;
        waiter->waitsOn = nullptr;
        Release(waiter);
    }
    // Only the pointer back to this record is cleared; its own count has already reached 0, so
    // there is no reference to drop.
    if (CoroutineRecord* other = record->waitsOn)
    {
        other->waitingCoroutine = nullptr;
        record->waitsOn = nullptr;
    }
    Unlink(record);
    if (AsyncOperation* operation = record->asyncOperation)
    {
        record->asyncOperation = nullptr;
        // The callback goes before the reference, so that an operation living on elsewhere cannot
        // call into a deleted record.
        operation->ClearCoroutineCallbackFor(record);
        operation->Release();
    }
    // Lets the enumerator be collected even if the script keeps its coroutine handle.
    if (record->enumerator.HasTarget())
        ScriptingGCHandleOps::Release(record->enumerator);
    // The script object stores this record's address, so the memory stays until
    // ReleaseCoroutineFromScript.
    if (record->heldByScript != 0)
        return true;
    delete record;
    --g_LiveRecords;
    return false;
}

void CoroutineRecord::ReleaseCallback(void* record)
{
    Release(static_cast<CoroutineRecord*>(record));
}

// Ends a coroutine without resuming it. Delayed calls of the record itself are not cancelled here;
// the stop methods do that beforehand.
void CoroutineRecord::Stop(CoroutineRecord* record)
{
    MonoBehaviour* owner = record->owner;
    Unlink(record);
    // A null owner marks the record as stopped: Run then skips the yielded value and
    // ContinueCoroutine refuses the record.
    record->owner = nullptr;
    if (CoroutineRecord* other = record->waitsOn)
    {
        // Unlinked before the child is cancelled, since the child's release would otherwise drop
        // this record's wait reference as well as the Release below.
        other->waitingCoroutine = nullptr;
        record->waitsOn = nullptr;
        if (record->nestedLink != 0 && other->nestedLink != 0)
            if (MonoBehaviour* otherOwner = other->owner != nullptr ? other->owner : owner)
                CancelResumptions(*otherOwner, &IsRecordOrWaitsOnIt, other);
        Release(record);
    }
    else if (record->asyncOperation != nullptr && record->asyncOperation->HasCoroutineCallbackFor(record))
    {
        // The wait's reference goes now, and the operation is free for
        // another coroutine to wait on.
        record->asyncOperation->ClearCoroutineCallbackFor(record);
        Release(record);
    }
}

int ContinueCoroutine(Object* object, void* userData)
{
    CoroutineRecord* record = static_cast<CoroutineRecord*>(userData);
    // The object must be the record's present owner; after Stop there is none, so no object
    // matches.
    if (object == nullptr || object != static_cast<Object*>(record->owner))
    {
        ErrorString("Coroutine continue failure");
        return 1;
    }
    return CoroutineRecord::Run(record, nullptr) ? 1 : 0;
}

ScriptingObjectPtr WrapCoroutineForScript(CoroutineRecord* record)
{
    // A coroutine that ended in its first step has no record, and the script gets null.
    if (record == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetCoreScriptingClasses().Coroutine;
    ScriptingObjectPtr handle = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (handle == nullptr)
        return nullptr;
    // Marked only once the handle exists. Marking earlier would keep the memory for a handle that
    // cannot give it back.
    record->heldByScript = 1;
    std::memcpy(static_cast<char*>(handle) + 16, &record, sizeof record);
    return handle;
}

CoroutineRecord* CoroutineRecordFromScript(ScriptingObjectPtr handle)
{
    if (handle == nullptr)
        return nullptr;
    CoroutineRecord* record = nullptr;
    std::memcpy(&record, static_cast<const char*>(handle) + 16, sizeof record);
    return record;
}

void ReleaseCoroutineFromScript(CoroutineRecord* record)
{
    if (record == nullptr || record->heldByScript == 0)
        return;
    // Either side may let go first. While references remain, clearing the mark leaves the deletion
    // to the last Release; at 0 that Release has already happened and the memory is freed here.
    if (record->refCount > 0)
    {
        record->heldByScript = 0;
        return;
    }
    if (record->IsInList())
        ErrorString("coroutine->IsInList()");
    Unlink(record);
    delete record;
    --g_LiveRecords;
}

size_t GetLiveCoroutineRecordCount()
{
    return g_LiveRecords;
}

// --- the behaviour's side -------------------------------------------------------------------

bool MonoBehaviour::StartCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, CoroutineRecord** out)
{
    if (out != nullptr)
        *out = nullptr;
    const EnumeratorMethods common = GetEnumeratorMethods();
    ScriptingClassPtr klass = enumerator != nullptr ? ScriptingObjectGetClass(enumerator) : nullptr;
    // The interface methods are resolved to the enumerator's own implementations once, and the
    // record keeps them for its later steps.
    ScriptingMethodPtr moveNext = IsOfClass(klass, common.enumerator) ? ScriptingObjectGetVirtualMethod(enumerator, common.moveNext) : nullptr;
    ScriptingMethodPtr current = IsOfClass(klass, common.enumerator) ? ScriptingObjectGetVirtualMethod(enumerator, common.current) : nullptr;
    const char* name = method != nullptr ? ScriptingMethodGetName(method) : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const core::string text = name != nullptr ? Format("Coroutine '%s' couldn't be started!", name) : core::string("Coroutine couldn't be started!");
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLog, GetInstanceID());
        return false;
    }
    // A coroutine started during deactivation is refused, before a record exists.
    if (m_GameObject != nullptr && (m_GameObject->GetActivationState() & (kDeactivatingWalk | kDeactivatingComponents)) != 0)
    {
        const core::string text = name != nullptr
            ? Format("Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!", name, GetName())
            : Format("Coroutine couldn't be started because the game object '%s' is being deactivated!", GetName());
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    CoroutineRecord* record = new CoroutineRecord();
    ++g_LiveRecords;
    // The strong handle keeps the enumerator alive between steps, when the script may hold no
    // reference to it.
    ScriptingGCHandleOps::AcquireStrong(record->enumerator, enumerator);
    record->method = method;
    record->moveNext = moveNext;
    record->current = current;
    record->owner = this;
    Append(m_Coroutines, record);
    bool threw = false;
    // The first step runs before this method returns. On false the record may be deleted, so it is
    // left alone and out stays null.
    if (!CoroutineRecord::Run(record, &threw))
        return true;
    // Read before the starting reference is dropped. After yielding null the count is 2, one for
    // the start and one for the delayed call, so the record survives; a count of 1 means that it
    // ended.
    const int32_t count = record->refCount;
    CoroutineRecord::Release(record);
    if (count > 1)
    {
        if (out != nullptr)
            *out = record;
        return true;
    }
    // Ending in the first step counts as a successful start unless MoveNext threw.
    return !threw;
}

CoroutineRecord* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    const char* shown = name != nullptr ? name : "";
    // Stricter than StartCoroutine, which refuses only while the game object is being deactivated.
    if (!IsActive())
    {
        const core::string text = Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", shown, GetName());
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    ScriptingMethodPtr method = m_Script.FindMethod(this, name);
    if (method == nullptr)
    {
        const core::string text = Format("Coroutine '%s' couldn't be started!", shown);
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    return CallMethodOrCoroutine(method, argument);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    if (!IsActive())
    {
        const core::string text = Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName());
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    CoroutineRecord* record = nullptr;
    // The result is not needed: a failed start and one that ended at once both leave the record
    // null.
    StartCoroutine(enumerator, nullptr, &record);
    return WrapCoroutineForScript(record);
}

CoroutineRecord* MonoBehaviour::TryStartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    if (method == nullptr || result == nullptr || !MethodReturnsEnumerator(method))
        return nullptr;
    CoroutineRecord* record = nullptr;
    // The method is passed along so that StopCoroutineByName can find the coroutine by its name.
    StartCoroutine(result, method, &record);
    return record;
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    // A null name names no coroutine.
    if (name == nullptr)
        return;
    // Cancelling releases the records that waited on a delayed call, which may already unlink
    // them. The loop is for one still listed, such as a coroutine that is running or waits on an
    // async operation.
    CancelResumptions(*this, &HasMethodNamed, const_cast<char*>(name));
    for (CoroutineListLinks* l = m_Coroutines.next; l != nullptr && l != &m_Coroutines; l = l->next)
    {
        CoroutineRecord* r = static_cast<CoroutineRecord*>(l);
        if (r->method != nullptr && std::strcmp(ScriptingMethodGetName(r->method), name) == 0)
        {
            // Stop unlinks the record and may free it, so the walk cannot go on from this node.
            CoroutineRecord::Stop(r);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // Works like StopCoroutineByName, but compares the enumerator object itself.
    CancelResumptions(*this, &HasEnumerator, enumerator);
    for (CoroutineListLinks* l = m_Coroutines.next; l != nullptr && l != &m_Coroutines; l = l->next)
    {
        CoroutineRecord* r = static_cast<CoroutineRecord*>(l);
        if (r->GetEnumerator() == enumerator)
        {
            CoroutineRecord::Stop(r);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineObject(CoroutineRecord* record)
{
    if (record == nullptr)
        return;
    // Held while its resumptions are cancelled: their cleanup may drop the
    // last reference of a record no script handle keeps.
    record->refCount += 1;
    CancelResumptions(*this, &IsRecordOrWaitsOnIt, record);
    // A record of another behaviour, or one already stopped, is left alone.
    if (record->owner == this)
        CoroutineRecord::Stop(record);
    // Gives back the hold taken above; the record may be gone afterwards.
    CoroutineRecord::Release(record);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (FirstListed(m_Coroutines) == nullptr)
        return;
    // A null predicate selects all of this behaviour's resumptions.
    if (DelayedCallManager* calls = DelayedCallManager::Instance())
        calls->Cancel(GetInstanceID(), &ContinueCoroutine, nullptr, nullptr);
    // Starts again from the head each time, because stopping one coroutine can release others in
    // the list. Stop unlinks its record first, so the loop comes to an end.
    while (CoroutineRecord* r = FirstListed(m_Coroutines))
        CoroutineRecord::Stop(r);
}
