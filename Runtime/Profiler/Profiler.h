// The engine profiler, in the form its listeners see it: categories and
// markers it creates, events of markers and frame ends, each reported to the
// (callback, user data) pairs registered for that kind.  GetProfiler answers
// null while the engine runs without a profiler.
//
// Registration and reporting may run on any thread.  Callbacks run without
// the profiler's lock held, so a callback may register or unregister.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Threads/Mutex.h"

struct ProfilerCategoryDesc
{
    uint16_t id;
    uint16_t reserved0;
    uint32_t rgbaColor;
    const char* name;
};

struct ProfilerMarkerDesc
{
    const void* callback;
    uint16_t categoryId;
    uint16_t flags;
    int32_t eventDataCount;
    const char* name;
    const void* metaDataDesc;
};

struct ProfilerMarkerData
{
    uint8_t type;
    uint8_t reserved0;
    uint16_t reserved1;
    uint32_t size;
    const void* ptr;
};

enum ProfilerMarkerEventType : uint16_t
{
    kProfilerMarkerEventBegin = 0,
    kProfilerMarkerEventEnd = 1,
    kProfilerMarkerEventSingle = 2,
};

typedef void (*ProfilerCategoryCallback)(const ProfilerCategoryDesc* desc, void* userData);
typedef void (*ProfilerMarkerCreatedCallback)(const ProfilerMarkerDesc* desc, void* userData);
typedef void (*ProfilerMarkerEventCallback)(const ProfilerMarkerDesc* desc, uint16_t eventType, uint16_t eventDataCount,
    const ProfilerMarkerData* eventData, void* userData);
typedef void (*ProfilerFrameCallback)(void* userData);

class Profiler
{
public:
    // Starts with the markers the engine makes at start-up
    // (kEngineStartupMarkers), so an observer hears of them as existing.
    Profiler();
    virtual ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Each answers false when the pair is already (Add) or not (Remove) there.
    bool AddCategoryCreatedCallback(ProfilerCategoryCallback callback, void* userData);
    bool RemoveCategoryCreatedCallback(ProfilerCategoryCallback callback, void* userData);
    // A new observer is called at once for every marker that exists, unless
    // replayExisting is false; adding a pair twice adds and calls nothing.
    bool AddMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData, bool replayExisting = true);
    // Calls the function once for every marker that exists.
    void ForEachMarker(ProfilerMarkerCreatedCallback callback, void* userData) const;
    bool RemoveMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData);
    bool AddMarkerEventCallback(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    bool RemoveMarkerEventCallback(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData);
    bool AddFrameCallback(ProfilerFrameCallback callback, void* userData);
    bool RemoveFrameCallback(ProfilerFrameCallback callback, void* userData);

    // The reporting side.  Descriptors live as long as the profiler.
    const ProfilerCategoryDesc* CreateCategory(const char* name, uint32_t rgbaColor);
    const ProfilerMarkerDesc* CreateMarker(const char* name, uint16_t categoryId, uint16_t flags, int32_t eventDataCount);
    void EmitMarkerEvent(const ProfilerMarkerDesc* marker, uint16_t eventType, const ProfilerMarkerData* data, uint16_t count);
    void EndFrame();

    int GetRegisteredCallbackCount() const;

private:
    struct Hook
    {
        int kind;
        const void* marker;
        void (*function)();
        void* userData;
    };
    bool AddHook(const Hook& hook);
    bool RemoveHook(const Hook& hook);
    std::vector<Hook> Snapshot(int kind, const void* marker) const;

    mutable Mutex m_Mutex;
    std::vector<Hook> m_Hooks;
    std::vector<ProfilerCategoryDesc*> m_Categories;
    std::vector<ProfilerMarkerDesc*> m_Markers;
};

// The markers the engine creates at start-up: frame time in category 22,
// the statistics and GPU sample collections in category 17.
struct ProfilerStartupMarker
{
    uint16_t categoryId;
    const char* name;
};
constexpr uint16_t kEngineStartupMarkerFlags = 8;
constexpr ProfilerStartupMarker kEngineStartupMarkers[] = {
    {22, "FrameTime"},
    {17, "Profiler.CollectGlobalStats"},
    {17, "Profiler.CollectAudioStats"},
    {17, "CollectGPUSamples"},
};

// The engine's profiler or null.  Installing one is the host's (or a test's)
// business; the profiler must outlive every listener that registered with it.
Profiler* GetProfiler();
void SetProfiler(Profiler* profiler);
