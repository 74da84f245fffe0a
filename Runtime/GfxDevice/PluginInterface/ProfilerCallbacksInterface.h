// The profiler-callbacks interface native plug-ins find in the interface
// registry: listeners for categories and markers the profiler creates, for
// the events of one marker, for frame ends and for new threads.  Every
// function answers 0 on success and -1 on failure, and fails while the
// engine runs without a profiler.
//
// Any thread.  The category table and the marker-created list change under
// their spin locks, the marker-event list under its reader-writer lock; a
// marker-event record is freed only after the profiler's next frame, since
// another thread may be inside its callback when it is removed.
#pragma once
#include <cstdint>
#include <shared_mutex>

#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ThreadCreatedCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

inline constexpr uint64_t kPluginProfilerCallbacksGUIDHigh = 0x572FDB38CE3C4B1Full;
inline constexpr uint64_t kPluginProfilerCallbacksGUIDLow = 0xA6071A9A7C4F52D8ull;

// The table plug-ins receive, in this order.
struct PluginProfilerCallbacks
{
    int (*AddCategoryCreatedListener)(ProfilerCategoryCallback callback, void* userData);
    int (*RemoveCategoryCreatedListener)(ProfilerCategoryCallback callback, void* userData);
    int (*AddMarkerCreatedListener)(ProfilerMarkerCreatedCallback callback, void* userData);
    int (*RemoveMarkerCreatedListener)(ProfilerMarkerCreatedCallback callback, void* userData);
    int (*AddMarkerEventListener)(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    // A null marker removes every match, a marker its first match; a null
    // user data matches any.
    int (*RemoveMarkerEventListener)(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    int (*AddFrameListener)(ProfilerFrameCallback callback, void* userData);
    int (*RemoveFrameListener)(ProfilerFrameCallback callback, void* userData);
    int (*AddThreadCreatedListener)(ThreadCreatedCallback callback, void* userData);
    int (*RemoveThreadCreatedListener)(ThreadCreatedCallback callback, void* userData);
};

enum
{
    kPluginCategoryListenerCapacity = 4,
    kPluginMarkerCreatedListenerCapacity = 4,
    kPluginProfilerCallbacksObjectSize = 448,
};

class alignas(64) ProfilerCallbacksInterface
{
public:
    ProfilerCallbacksInterface();
    // Unregisters everything it registered with the profiler and frees
    // every record.
    ~ProfilerCallbacksInterface();
    ProfilerCallbacksInterface(const ProfilerCallbacksInterface&) = delete;
    ProfilerCallbacksInterface& operator=(const ProfilerCallbacksInterface&) = delete;

    const PluginProfilerCallbacks& GetTable() const { return m_Table; }

    int AddCategoryCreatedListener(ProfilerCategoryCallback callback, void* userData);
    int RemoveCategoryCreatedListener(ProfilerCategoryCallback callback, void* userData);
    int AddMarkerCreatedListener(ProfilerMarkerCreatedCallback callback, void* userData);
    int RemoveMarkerCreatedListener(ProfilerMarkerCreatedCallback callback, void* userData);
    int AddMarkerEventListener(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    int RemoveMarkerEventListener(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);

    // Records removed but not yet freed.
    int GetDeferredRecordCount() const;

    struct MarkerEventRecord
    {
        ProfilerMarkerEventCallback callback;
        void* userData;
        const ProfilerMarkerDesc* marker;
    };

private:
    struct CategoryListener
    {
        ProfilerCategoryCallback callback;
        void* userData;
    };
    struct MarkerCreatedListener
    {
        ProfilerMarkerCreatedCallback callback;
        void* userData;
    };

    static void CategoryTrampoline(const ProfilerCategoryDesc* desc, void* self);
    static void MarkerCreatedTrampoline(const ProfilerMarkerDesc* desc, void* self);
    static void MarkerEventTrampoline(const ProfilerMarkerDesc* desc, uint16_t eventType, uint16_t eventDataCount,
        const ProfilerMarkerData* eventData, void* record);
    static void FrameTrampoline(void* self);
    void QueueDeferredFree(MarkerEventRecord* record);

    PluginProfilerCallbacks m_Table;
    ReadWriteSpinLock m_CategoryLock;
    CategoryListener m_Categories[kPluginCategoryListenerCapacity];
    int m_CategoryCount = 0;
    ReadWriteSpinLock m_MarkerCreatedLock;
    dynamic_array<MarkerCreatedListener> m_MarkerCreated;
    std::shared_mutex m_MarkerEventLock;
    dynamic_array<MarkerEventRecord*> m_MarkerEvents;
    mutable Mutex m_DeferredMutex;
    dynamic_array<MarkerEventRecord*> m_Deferred[2];
    int m_DeferredCurrent = 0;
};
static_assert(sizeof(ProfilerCallbacksInterface) <= kPluginProfilerCallbacksObjectSize, "fits its 448-byte block");

// The object registered with the registry at start-up; null before and
// after shutdown.  Start-up and shutdown are the plug-in module's.
ProfilerCallbacksInterface* GetProfilerCallbacksInterface();
void CreateProfilerCallbacksInterface(void* userData = nullptr);
void DestroyProfilerCallbacksInterface(void* userData = nullptr);
