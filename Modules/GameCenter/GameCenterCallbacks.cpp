// The callback queue, direct deliveries and the module's stages.
#include <deque>
#include <memory>
#include <mutex>

#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Static objects of the module: a completion on another thread may queue
// while the main thread drains, and a callback may queue again from inside
// its own delivery (hence recursive).
std::recursive_mutex s_QueueMutex;
// Entries stay where they were built: an invocation's value arguments
// point into the record itself.
std::deque<std::unique_ptr<GameCenterCallbackEntry>> s_Queue;
// Set on initialization and cleared by the cleanup stage, so the module can be initialized again
// afterwards.
bool s_Initialized = false;

// A null object means a static method. An exception raised by the callback ends in the local below
// and is not passed on to the caller.
void Deliver(ScriptingObjectPtr object, ScriptingMethodPtr method, const ScriptingInvocation& arguments, const char* name)
{
    if (method == nullptr)
    {
        ErrorStringMsg("GameCenterPlatform has no method %s", name);
        return;
    }
    // The arguments were collected before the method was known, so they are copied into an
    // invocation bound to this object and method.
    ScriptingInvocation call(object, method);
    ScriptingInvocation::CopyArguments(call, arguments);
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(call, &exception, false);
}

// A string or array argument stays reachable while the entry waits.
void KeepAlive(GameCenterCallbackEntry& entry)
{
    // Integers need no handle, and null references are skipped. The handles go into the entry
    // itself, where ReleaseEntry finds them again.
    for (int i = 0; i < entry.arguments.count; ++i)
        if ((entry.arguments.kinds[i] == kArgString || entry.arguments.kinds[i] == kArgArray || entry.arguments.kinds[i] == kArgObject) &&
            entry.arguments.arguments[i] != nullptr)
        {
            entry.keptAlive.emplace_back();
            ScriptingGCHandleOps::AcquireStrong(entry.keptAlive.back(), entry.arguments.arguments[i]);
        }
}

// The callback, when there is one, becomes the first argument, and callers add theirs afterwards.
// That order has to match the parameters of the managed method.
GameCenterCallbackEntry& StartEntry(GameCenterCallbackEntry& entry, const char* methodName, ScriptingGCHandle* callback)
{
    entry.methodName = methodName;
    if (callback != nullptr)
    {
        // The request gives its handle up to the entry.
        entry.callback = *callback;
        *callback = ScriptingGCHandle();
        // A strong handle carries its target directly. For another kind, -1 marks an empty handle
        // and gives null; otherwise the target is looked up.
        entry.arguments.AddObject(entry.callback.kind == kScriptingGCHandleStrong ? entry.callback.target
                                                                                  : (entry.callback.handle == -1 ? nullptr : ScriptingGCHandleOps::GetTarget(entry.callback)));
    }
    return entry;
}

// The handles are taken before the entry is pushed, because another thread may deliver and release
// it as soon as the lock is free.
void Append(std::unique_ptr<GameCenterCallbackEntry> entry)
{
    KeepAlive(*entry);
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    s_Queue.push_back(std::move(entry));
}

// Both the drain and the clear call this before an entry is destroyed, since the handles are
// released by hand.
void ReleaseEntry(GameCenterCallbackEntry& entry)
{
    ScriptingGCHandleOps::Release(entry.callback);
    for (ScriptingGCHandle& h : entry.keptAlive)
        ScriptingGCHandleOps::Release(h);
    entry.keptAlive.clear();
}

void InitializeGameCenterModule()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    // Hooks the drain into the player loop, so queued callbacks run at this fixed point of the
    // loop.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_ExecuteGameCenterCallbacks) = &ExecuteGameCenterCallbacks;
}
void CleanupGameCenterModule() { s_Initialized = false; }

// Static start-up only records the two stage functions; the real set-up waits until the initialize
// stage runs.
void RegisterGameCenterModule(void*) { SetRuntimeModuleStages(kModuleGameCenter, &InitializeGameCenterModule, &CleanupGameCenterModule); }
void UnregisterGameCenterModule(void*) { SetRuntimeModuleStages(kModuleGameCenter, nullptr, nullptr); }
}  // namespace

// Calls a static method by name on the calling thread, at once. A missing class is treated like a
// missing method, so Deliver logs the name in both cases.
void InvokeGameCenterPlatformMethod(const char* methodName, const ScriptingInvocation& arguments)
{
    ScriptingThreadAttachScope attach;
    ScriptingClassPtr klass = GetGameCenterScriptingClasses().GameCenterPlatform;
    Deliver(nullptr, klass != nullptr ? ScriptingClassGetMethodByName(klass, methodName) : nullptr, arguments, methodName);
}

void InvokeGameCenterObjectMethod(ScriptingObjectPtr object, const char* methodName, const ScriptingInvocation& arguments)
{
    if (object == nullptr)
        return;
    ScriptingThreadAttachScope attach;
    // The guarded form: a board class without the method is left alone.
    if (ScriptingMethodPtr method = ScriptingClassGetMethodByName(ScriptingObjectGetClass(object), methodName))
        Deliver(object, method, arguments, methodName);
}

void QueueGameCenterCallback(const char* methodName, int32_t value)
{
    auto entry = std::make_unique<GameCenterCallbackEntry>();
    StartEntry(*entry, methodName, nullptr).arguments.AddInt(value);
    Append(std::move(entry));
}

void QueueGameCenterCallback(const char* methodName, int32_t value, const char* text)
{
    // A managed string is created below, so the calling thread must be attached first.
    ScriptingThreadAttachScope attach;
    auto entry = std::make_unique<GameCenterCallbackEntry>();
    StartEntry(*entry, methodName, nullptr).arguments.AddInt(value);
    entry->arguments.AddStringObject(text != nullptr ? ScriptingStringNewFromCString(text) : nullptr);
    Append(std::move(entry));
}

// Empties the caller's handle. Queuing again with the same handle would deliver no callback
// object, so a request should do this once.
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle& callback)
{
    auto entry = std::make_unique<GameCenterCallbackEntry>();
    StartEntry(*entry, methodName, &callback);
    Append(std::move(entry));
}

void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle& callback, int32_t value)
{
    auto entry = std::make_unique<GameCenterCallbackEntry>();
    StartEntry(*entry, methodName, &callback).arguments.AddInt(value);
    Append(std::move(entry));
}

void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle& callback, ScriptingArrayPtr array)
{
    auto entry = std::make_unique<GameCenterCallbackEntry>();
    StartEntry(*entry, methodName, &callback).arguments.AddArray(array);
    Append(std::move(entry));
}

// Delivers at most one entry per call, so three waiting callbacks need three passes of the player
// loop.
void ExecuteGameCenterCallbacks()
{
    // Held during the delivery too, so another thread that queues waits until the managed method
    // has returned.
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    if (s_Queue.empty())
        return;
    // Moved out first: a delivery that queues again appends behind it.
    std::unique_ptr<GameCenterCallbackEntry> entry = std::move(s_Queue.front());
    s_Queue.pop_front();
    // The handles are released only after the call, which keeps the arguments reachable while it
    // runs.
    InvokeGameCenterPlatformMethod(entry->methodName, entry->arguments);
    ReleaseEntry(*entry);
}

// An entry that is being delivered has already left the queue and is not counted.
size_t GetGameCenterCallbackQueueLength()
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    return s_Queue.size();
}

// Drops the waiting callbacks without delivering them, but still releases their handles.
void ClearGameCenterCallbackQueue()
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    for (std::unique_ptr<GameCenterCallbackEntry>& e : s_Queue)
        ReleaseEntry(*e);
    s_Queue.clear();
}

ZERUZ_STATIC_INITIALIZER(s_GameCenterModuleStartup, RegisterGameCenterModule, UnregisterGameCenterModule, 0, nullptr);
