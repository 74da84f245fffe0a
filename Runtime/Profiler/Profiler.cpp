/*
 * Keeps one flat list of listeners for every kind of profiler event and reports new categories,
 * new markers, marker events and frame ends to them. The typed Add and Remove methods pack their
 * arguments into a Hook, which AddHook and RemoveHook compare with those stored. The reporting
 * methods copy the matching hooks with Snapshot and call the copies after m_Mutex is released. The
 * profiler in use is published through an atomic pointer.
 */
#include "Runtime/Profiler/Profiler.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Memory/MemoryMacros.h"

namespace
{
enum ProfilerHookKind
{
    kHookCategoryCreated,
    kHookMarkerCreated,
    kHookMarkerEvent,
    kHookFrame,
};

std::atomic<Profiler*> s_Profiler{nullptr};

// The function's real type is lost here. The hook's kind tells the reporting method which type to
// cast back to; calling through any other type is undefined.
template<class F>
void (*AsAny(F function))()
{
    return reinterpret_cast<void (*)()>(function);
}
}  // namespace

Profiler::Profiler()
{
    // No hook can be registered yet, so these markers are reported to nobody; a later observer
    // gets them by replay.
    for (const ProfilerStartupMarker& m : kEngineStartupMarkers)
        CreateMarker(m.name, m.categoryId, kEngineStartupMarkerFlags, 0);
}

Profiler::~Profiler()
{
    for (ProfilerCategoryDesc* category : m_Categories)
        ZERUZ_DELETE(category, kMemProfiler);
    for (ProfilerMarkerDesc* marker : m_Markers)
        ZERUZ_DELETE(marker, kMemProfiler);
    // compare_exchange_strong needs a variable it may overwrite, hence the copy of this. The
    // global is cleared only while it still names this profiler, so one installed since stays in
    // place.
    Profiler* self = this;
    s_Profiler.compare_exchange_strong(self, nullptr);
}

bool Profiler::AddHook(const Hook& hook)
{
    Mutex::AutoLock lock(m_Mutex);
    for (const Hook& h : m_Hooks)
    {
        // All four fields make up the identity, so one callback may be registered again with other
        // user data or for another marker.
        if (h.kind == hook.kind && h.marker == hook.marker && h.function == hook.function && h.userData == hook.userData)
            return false;
    }
    m_Hooks.push_back(hook);
    return true;
}

bool Profiler::RemoveHook(const Hook& hook)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Hooks.begin(); it != m_Hooks.end(); ++it)
    {
        if (it->kind == hook.kind && it->marker == hook.marker && it->function == hook.function && it->userData == hook.userData)
        {
            m_Hooks.erase(it);
            return true;
        }
    }
    return false;
}

// A hook removed after the copy was taken is still called for the report in progress, so its user
// data must stay valid until then.
std::vector<Profiler::Hook> Profiler::Snapshot(int kind, const void* marker) const
{
    std::vector<Hook> hooks;
    Mutex::AutoLock lock(m_Mutex);
    for (const Hook& h : m_Hooks)
    {
        // The marker narrows the choice for marker events only; the other kinds are stored with a
        // null marker and match by kind alone.
        if (h.kind == kind && (kind != kHookMarkerEvent || h.marker == marker))
            hooks.push_back(h);
    }
    return hooks;
}

bool Profiler::AddCategoryCreatedCallback(ProfilerCategoryCallback callback, void* userData)
{
    return AddHook({kHookCategoryCreated, nullptr, AsAny(callback), userData});
}
bool Profiler::RemoveCategoryCreatedCallback(ProfilerCategoryCallback callback, void* userData)
{
    return RemoveHook({kHookCategoryCreated, nullptr, AsAny(callback), userData});
}
bool Profiler::AddMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData, bool replayExisting)
{
    // Held across the replay, so no marker is created between the two.
    Mutex::AutoLock lock(m_Mutex);
    // AddHook and ForEachMarker lock m_Mutex again on this thread, so the mutex has to be
    // recursive. A duplicate leaves here, before the replay.
    if (!AddHook({kHookMarkerCreated, nullptr, AsAny(callback), userData}))
        return false;
    if (replayExisting)
        ForEachMarker(callback, userData);
    return true;
}

void Profiler::ForEachMarker(ProfilerMarkerCreatedCallback callback, void* userData) const
{
    // The callback runs under the lock and must not create a marker, since that could move the
    // vector being walked.
    Mutex::AutoLock lock(m_Mutex);
    for (const ProfilerMarkerDesc* marker : m_Markers)
        callback(marker, userData);
}
bool Profiler::RemoveMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData)
{
    return RemoveHook({kHookMarkerCreated, nullptr, AsAny(callback), userData});
}
bool Profiler::AddMarkerEventCallback(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    return marker != nullptr && AddHook({kHookMarkerEvent, marker, AsAny(callback), userData});
}
bool Profiler::RemoveMarkerEventCallback(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    return RemoveHook({kHookMarkerEvent, marker, AsAny(callback), userData});
}
bool Profiler::AddFrameCallback(ProfilerFrameCallback callback, void* userData)
{
    return AddHook({kHookFrame, nullptr, AsAny(callback), userData});
}
bool Profiler::RemoveFrameCallback(ProfilerFrameCallback callback, void* userData)
{
    return RemoveHook({kHookFrame, nullptr, AsAny(callback), userData});
}

const ProfilerCategoryDesc* Profiler::CreateCategory(const char* name, uint32_t rgbaColor)
{
    ProfilerCategoryDesc* category = nullptr;
    {
        // The id is the index in m_Categories: the first category gets 0, the second 1. The lock
        // keeps two threads from taking the same id. The name is stored as a pointer, so its text
        // must outlive the descriptor.
        Mutex::AutoLock lock(m_Mutex);
        category = ZERUZ_NEW(ProfilerCategoryDesc, kMemProfiler);
        *category = {static_cast<uint16_t>(m_Categories.size()), 0, rgbaColor, name};
        m_Categories.push_back(category);
    }
    for (const Hook& h : Snapshot(kHookCategoryCreated, nullptr))
        reinterpret_cast<ProfilerCategoryCallback>(h.function)(category, h.userData);
    return category;
}

const ProfilerMarkerDesc* Profiler::CreateMarker(const char* name, uint16_t categoryId, uint16_t flags, int32_t eventDataCount)
{
    ProfilerMarkerDesc* marker = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        marker = ZERUZ_NEW(ProfilerMarkerDesc, kMemProfiler);
        *marker = {nullptr, categoryId, flags, eventDataCount, name, nullptr};
        m_Markers.push_back(marker);
    }
    for (const Hook& h : Snapshot(kHookMarkerCreated, nullptr))
        reinterpret_cast<ProfilerMarkerCreatedCallback>(h.function)(marker, h.userData);
    return marker;
}

void Profiler::EmitMarkerEvent(const ProfilerMarkerDesc* marker, uint16_t eventType, const ProfilerMarkerData* data, uint16_t count)
{
    // The callback takes the count before the data, the reverse of this method's own parameters.
    for (const Hook& h : Snapshot(kHookMarkerEvent, marker))
        reinterpret_cast<ProfilerMarkerEventCallback>(h.function)(marker, eventType, count, data, h.userData);
}

void Profiler::EndFrame()
{
    for (const Hook& h : Snapshot(kHookFrame, nullptr))
        reinterpret_cast<ProfilerFrameCallback>(h.function)(h.userData);
}

int Profiler::GetRegisteredCallbackCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return static_cast<int>(m_Hooks.size());
}

// The acquire pairs with the release in SetProfiler, so a thread that sees the pointer also sees
// the constructed profiler.
Profiler* GetProfiler() { return s_Profiler.load(std::memory_order_acquire); }
void SetProfiler(Profiler* profiler) { s_Profiler.store(profiler, std::memory_order_release); }
