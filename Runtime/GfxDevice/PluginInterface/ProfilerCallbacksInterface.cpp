/*
 * Connects the C function table that plug-ins call to the engine's profiler. Table calls carry no
 * object, so the thunks find it through one global pointer, or go straight to the profiler or
 * thread registry for frame and thread callbacks; they answer 0 for success and -1 for failure.
 * Category and marker-created listeners are kept in lists here, each list served by one trampoline
 * that the profiler calls with the object as user data. A marker-event listener gets a heap record
 * of its own as user data, and removed records wait in two lists that the frame trampoline empties
 * in turn.
 */
#include "Runtime/GfxDevice/PluginInterface/ProfilerCallbacksInterface.h"

#include <mutex>
#include <new>

#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Null before creation and again once destruction starts; the category and marker thunks then
// answer -1.
ProfilerCallbacksInterface* s_ProfilerCallbacks = nullptr;

int ProfilerCallbackAnswer(bool ok) { return ok ? 0 : -1; }

int ProfilerThunkAddCategory(ProfilerCategoryCallback callback, void* userData)
{
    return s_ProfilerCallbacks != nullptr ? s_ProfilerCallbacks->AddCategoryCreatedListener(callback, userData) : -1;
}
int ProfilerThunkRemoveCategory(ProfilerCategoryCallback callback, void* userData)
{
    return s_ProfilerCallbacks != nullptr ? s_ProfilerCallbacks->RemoveCategoryCreatedListener(callback, userData) : -1;
}
int ProfilerThunkAddMarkerCreated(ProfilerMarkerCreatedCallback callback, void* userData)
{
    return s_ProfilerCallbacks != nullptr ? s_ProfilerCallbacks->AddMarkerCreatedListener(callback, userData) : -1;
}
int ProfilerThunkRemoveMarkerCreated(ProfilerMarkerCreatedCallback callback, void* userData)
{
    return s_ProfilerCallbacks != nullptr ? s_ProfilerCallbacks->RemoveMarkerCreatedListener(callback, userData) : -1;
}
int ProfilerThunkAddMarkerEvent(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    return s_ProfilerCallbacks != nullptr ? s_ProfilerCallbacks->AddMarkerEventListener(marker, callback, userData) : -1;
}
int ProfilerThunkRemoveMarkerEvent(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    return s_ProfilerCallbacks != nullptr ? s_ProfilerCallbacks->RemoveMarkerEventListener(marker, callback, userData) : -1;
}
// Frame listeners are handed to the profiler directly, so this thunk and its remove twin depend on
// the profiler alone and not on s_ProfilerCallbacks.
int ProfilerThunkAddFrame(ProfilerFrameCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    return ProfilerCallbackAnswer(profiler != nullptr && callback != nullptr && profiler->AddFrameCallback(callback, userData));
}
int ProfilerThunkRemoveFrame(ProfilerFrameCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    return ProfilerCallbackAnswer(profiler != nullptr && profiler->RemoveFrameCallback(callback, userData));
}
int ProfilerThunkAddThread(ThreadCreatedCallback callback, void* userData)
{
    // The registration itself does not go through the profiler, which only gates it: without one,
    // the short circuit leaves nothing registered and the answer is -1.
    return ProfilerCallbackAnswer(GetProfiler() != nullptr && RegisterThreadCreatedCallback(callback, userData));
}
int ProfilerThunkRemoveThread(ThreadCreatedCallback callback, void* userData)
{
    return ProfilerCallbackAnswer(GetProfiler() != nullptr && UnregisterThreadCreatedCallback(callback, userData));
}

}  // namespace

void CreateProfilerCallbacksInterface(void*)
{
    // A repeated call keeps the first object, and with it the listeners already added.
    if (s_ProfilerCallbacks != nullptr)
        return;
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemProfiler, kPluginProfilerCallbacksObjectSize, 64);
    s_ProfilerCallbacks = new (memory) ProfilerCallbacksInterface();
    GetPluginInterfaceRegistry().AddInterfaceByHalves(kPluginProfilerCallbacksGUIDHigh, kPluginProfilerCallbacksGUIDLow,
        const_cast<PluginProfilerCallbacks*>(&s_ProfilerCallbacks->GetTable()));
}

void DestroyProfilerCallbacksInterface(void*)
{
    // The registry keeps its entry: plug-ins holding the table then see
    // every function fail instead of calling into freed memory.
    ProfilerCallbacksInterface* object = s_ProfilerCallbacks;
    s_ProfilerCallbacks = nullptr;
    if (object == nullptr)
        return;
    // The object was built by placement new in raw memory, so its destructor has to be called by
    // hand before the block is given back under the same label.
    object->~ProfilerCallbacksInterface();
    ZERUZ_FREE(kMemProfiler, object);
}

// The table is filled by position, so the order here must follow the struct. An add and its
// matching remove have the same signature, and swapping them would still compile.
ProfilerCallbacksInterface::ProfilerCallbacksInterface()
    : m_Table{&ProfilerThunkAddCategory, &ProfilerThunkRemoveCategory, &ProfilerThunkAddMarkerCreated, &ProfilerThunkRemoveMarkerCreated, &ProfilerThunkAddMarkerEvent,
          &ProfilerThunkRemoveMarkerEvent, &ProfilerThunkAddFrame, &ProfilerThunkRemoveFrame, &ProfilerThunkAddThread, &ProfilerThunkRemoveThread},
      m_Categories{},
      m_MarkerCreated(kMemProfiler),
      m_MarkerEvents(kMemProfiler)
{
    m_Deferred[0].set_memory_label(kMemProfiler);
    m_Deferred[1].set_memory_label(kMemProfiler);
}

// The profiler holds this object and its records as user data, so each trampoline is unhooked
// before what it points to goes away. Without a profiler the records are still freed.
ProfilerCallbacksInterface::~ProfilerCallbacksInterface()
{
    Profiler* profiler = GetProfiler();
    if (profiler != nullptr)
    {
        profiler->RemoveCategoryCreatedCallback(&CategoryTrampoline, this);
        profiler->RemoveMarkerCreatedCallback(&MarkerCreatedTrampoline, this);
        profiler->RemoveFrameCallback(&FrameTrampoline, this);
    }
    for (MarkerEventRecord* record : m_MarkerEvents)
    {
        if (profiler != nullptr)
            profiler->RemoveMarkerEventCallback(record->marker, &MarkerEventTrampoline, record);
        ZERUZ_DELETE(record, kMemProfiler);
    }
    // These records left the profiler when they were removed, so deleting them is enough. A
    // removal moves a record out of m_MarkerEvents before queueing it here, so none is freed
    // twice.
    for (dynamic_array<MarkerEventRecord*>& list : m_Deferred)
    {
        for (MarkerEventRecord* record : list)
            ZERUZ_DELETE(record, kMemProfiler);
    }
}

// Fails without a profiler, with a null callback or when the fixed array is full. The same pair
// may be added twice; it then takes two slots and is called twice.
int ProfilerCallbacksInterface::AddCategoryCreatedListener(ProfilerCategoryCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    if (profiler == nullptr || callback == nullptr)
        return -1;
    m_CategoryLock.WriteLock();
    const bool full = m_CategoryCount == kPluginCategoryListenerCapacity;
    if (!full)
        m_Categories[m_CategoryCount++] = {callback, userData};
    // Released before the profiler is called, because CategoryTrampoline takes the same lock and
    // would block if it ran from inside that call.
    m_CategoryLock.WriteUnlock();
    if (full)
        return -1;
    profiler->AddCategoryCreatedCallback(&CategoryTrampoline, this);
    return 0;
}

// Takes out the first matching pair and answers -1 if there is none. The trampoline is unhooked
// only when the last listener goes.
int ProfilerCallbacksInterface::RemoveCategoryCreatedListener(ProfilerCategoryCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    if (profiler == nullptr)
        return -1;
    bool found = false;
    m_CategoryLock.WriteLock();
    for (int i = 0; i < m_CategoryCount; ++i)
    {
        if (m_Categories[i].callback == callback && m_Categories[i].userData == userData)
        {
            // Closes the gap and keeps the order: removing B from A, B, C moves C to slot 1, then
            // clears slot 2 and leaves a count of 2.
            for (int j = i + 1; j < m_CategoryCount; ++j)
                m_Categories[j - 1] = m_Categories[j];
            m_Categories[--m_CategoryCount] = {};
            found = true;
            break;
        }
    }
    const bool empty = m_CategoryCount == 0;
    m_CategoryLock.WriteUnlock();
    if (found && empty)
        profiler->RemoveCategoryCreatedCallback(&CategoryTrampoline, this);
    return ProfilerCallbackAnswer(found);
}

int ProfilerCallbacksInterface::AddMarkerCreatedListener(ProfilerMarkerCreatedCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    if (profiler == nullptr || callback == nullptr)
        return -1;
    m_MarkerCreatedLock.WriteLock();
    // MarkerCreatedTrampoline copies the list into a local array of this same capacity, so the
    // limit must hold here or that copy would overrun.
    const bool full = m_MarkerCreated.size() >= kPluginMarkerCreatedListenerCapacity;
    if (!full)
        m_MarkerCreated.push_back({callback, userData});
    m_MarkerCreatedLock.WriteUnlock();
    if (full)
        return -1;
    // The trampoline tells every listener; the markers that already exist go
    // to the new listener alone, or the older ones would hear of them twice.
    profiler->AddMarkerCreatedCallback(&MarkerCreatedTrampoline, this, false);
    profiler->ForEachMarker(callback, userData);
    return 0;
}

// Removes one matching pair at most, so a pair added twice needs two calls.
int ProfilerCallbacksInterface::RemoveMarkerCreatedListener(ProfilerMarkerCreatedCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    if (profiler == nullptr)
        return -1;
    m_MarkerCreatedLock.WriteLock();
    for (size_t i = 0; i < m_MarkerCreated.size(); ++i)
    {
        if (m_MarkerCreated[i].callback == callback && m_MarkerCreated[i].userData == userData)
        {
            m_MarkerCreated.erase(m_MarkerCreated.begin() + i);
            break;
        }
    }
    const bool empty = m_MarkerCreated.empty();
    m_MarkerCreatedLock.WriteUnlock();
    // Goes by the list being empty, not by a match, so it also runs when there was no listener to
    // remove.
    if (empty)
        profiler->RemoveMarkerCreatedCallback(&MarkerCreatedTrampoline, this);
    // Removing a pair that is not there is not an error here.
    return 0;
}

int ProfilerCallbacksInterface::AddMarkerEventListener(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    if (profiler == nullptr || marker == nullptr || callback == nullptr)
        return -1;
    // The profiler keeps this pointer as user data, so the record is an allocation of its own:
    // when the list grows, only pointers move.
    MarkerEventRecord* record = ZERUZ_NEW(MarkerEventRecord, kMemProfiler);
    *record = {callback, userData, marker};
    {
        std::unique_lock<std::shared_mutex> lock(m_MarkerEventLock);
        m_MarkerEvents.push_back(record);
    }
    if (!profiler->AddMarkerEventCallback(marker, &MarkerEventTrampoline, record))
    {
        std::unique_lock<std::shared_mutex> lock(m_MarkerEventLock);
        m_MarkerEvents.pop_back();
        ZERUZ_DELETE(record, kMemProfiler);
        return -1;
    }
    return 0;
}

// Null works as a wildcard for the marker and for the user data, but not for the callback. With a
// marker, only the first match goes; with a null marker, every match does. A callback added for
// markers A and B loses both through null, and just one through A. Answers -1 if nothing matched.
int ProfilerCallbacksInterface::RemoveMarkerEventListener(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    Profiler* profiler = GetProfiler();
    if (profiler == nullptr)
        return -1;
    dynamic_array<MarkerEventRecord*> removed(kMemTempAlloc);
    {
        std::unique_lock<std::shared_mutex> lock(m_MarkerEventLock);
        for (size_t i = 0; i < m_MarkerEvents.size();)
        {
            MarkerEventRecord* record = m_MarkerEvents[i];
            // Since null user data matches any, a listener that was added with null cannot be
            // singled out from others with the same callback and marker.
            const bool matches = record->callback == callback && (userData == nullptr || record->userData == userData) &&
                (marker == nullptr || record->marker == marker);
            if (!matches)
            {
                ++i;
                continue;
            }
            // The next record slides into slot i, so i stays put here and moves on only past
            // records that do not match.
            m_MarkerEvents.erase(m_MarkerEvents.begin() + i);
            removed.push_back(record);
            if (marker != nullptr)
                break;
        }
        for (MarkerEventRecord* record : removed)
            profiler->RemoveMarkerEventCallback(record->marker, &MarkerEventTrampoline, record);
    }
    if (removed.empty())
        return -1;
    // Another thread may still be inside MarkerEventTrampoline with one of these records, so they
    // are parked for the frame trampoline instead of being deleted now.
    for (MarkerEventRecord* record : removed)
        QueueDeferredFree(record);
    // The frame trampoline is hooked only here, since without a removal it would have nothing to
    // free.
    profiler->AddFrameCallback(&FrameTrampoline, this);
    return 0;
}

// Counts records that were removed but are not yet freed, over both lists.
int ProfilerCallbacksInterface::GetDeferredRecordCount() const
{
    Mutex::AutoLock lock(m_DeferredMutex);
    return static_cast<int>(m_Deferred[0].size() + m_Deferred[1].size());
}

void ProfilerCallbacksInterface::QueueDeferredFree(MarkerEventRecord* record)
{
    Mutex::AutoLock lock(m_DeferredMutex);
    m_Deferred[m_DeferredCurrent].push_back(record);
}

// Copies the listeners under the read lock and calls them after releasing it, so that a listener
// can add or remove category listeners, which needs the write lock, without blocking itself. The
// calls follow the copy, so a change made meanwhile counts from the next category on.
void ProfilerCallbacksInterface::CategoryTrampoline(const ProfilerCategoryDesc* desc, void* self)
{
    ProfilerCallbacksInterface& me = *static_cast<ProfilerCallbacksInterface*>(self);
    CategoryListener listeners[kPluginCategoryListenerCapacity];
    me.m_CategoryLock.ReadLock();
    const int count = me.m_CategoryCount;
    for (int i = 0; i < count; ++i)
        listeners[i] = me.m_Categories[i];
    me.m_CategoryLock.ReadUnlock();
    for (int i = 0; i < count; ++i)
        listeners[i].callback(desc, listeners[i].userData);
}

// Works on a copy for the same reason as CategoryTrampoline.
void ProfilerCallbacksInterface::MarkerCreatedTrampoline(const ProfilerMarkerDesc* desc, void* self)
{
    ProfilerCallbacksInterface& me = *static_cast<ProfilerCallbacksInterface*>(self);
    MarkerCreatedListener listeners[kPluginMarkerCreatedListenerCapacity];
    me.m_MarkerCreatedLock.ReadLock();
    const size_t count = me.m_MarkerCreated.size();
    for (size_t i = 0; i < count; ++i)
        listeners[i] = me.m_MarkerCreated[i];
    me.m_MarkerCreatedLock.ReadUnlock();
    for (size_t i = 0; i < count; ++i)
        listeners[i].callback(desc, listeners[i].userData);
}

// Takes no lock and reads the record directly, which is why removal must delay the deletion. The
// profiler's user data is the record; the plug-in's own pointer comes out of it.
void ProfilerCallbacksInterface::MarkerEventTrampoline(const ProfilerMarkerDesc* desc, uint16_t eventType, uint16_t eventDataCount,
    const ProfilerMarkerData* eventData, void* record)
{
    const MarkerEventRecord& entry = *static_cast<const MarkerEventRecord*>(record);
    entry.callback(desc, eventType, eventDataCount, eventData, entry.userData);
}

// Frees one list and makes it the current one, so a record outlives the first call after its
// removal. With list 0 current, a removed record goes into list 0; the next call frees list 1 and
// switches to it, and the call after that frees list 0.
void ProfilerCallbacksInterface::FrameTrampoline(void* self)
{
    ProfilerCallbacksInterface& me = *static_cast<ProfilerCallbacksInterface*>(self);
    // Held throughout, so that QueueDeferredFree cannot add to a list while it is being emptied or
    // pick its index during the switch.
    Mutex::AutoLock lock(me.m_DeferredMutex);
    // The list not in use was filled before the previous frame ended: no
    // callback can still be running on its records.
    dynamic_array<MarkerEventRecord*>& idle = me.m_Deferred[1 - me.m_DeferredCurrent];
    for (MarkerEventRecord* record : idle)
        ZERUZ_DELETE(record, kMemProfiler);
    idle.clear();
    me.m_DeferredCurrent = 1 - me.m_DeferredCurrent;
}

ProfilerCallbacksInterface* GetProfilerCallbacksInterface() { return s_ProfilerCallbacks; }
