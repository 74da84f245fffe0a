/*
 * Resets, times and copies the counters of a frame record, and hands out the store of built-in
 * shader values. Two atomics are the shared state: the clock that timing reads, and a pointer to
 * the installed store. BeginTiming has to run before EndTiming, which measures from the start time
 * it left in the record.
 */
#include "Runtime/Shaders/GfxDeviceStats.h"

#include <atomic>
#include <cstring>

#include "Runtime/Misc/TimeSinceStartup.h"

namespace
{
std::atomic<FrameStatsClock> s_FrameStatsClock{&GetTimeSinceStartup};
std::atomic<BuiltinValueStore*> s_ActiveBuiltinValues{nullptr};
} // namespace

FrameStats::FrameStats()
{
    // Zero everything first so padding copies compare equal.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    settings.values[0] = 64;
    settings.values[1] = 64;
    settings.values[2] = 4;
    settings.values[3] = 4;
    settings.extra = 4;
    settings.wide = 49152;
    memory = 0;
    Reset();
}

void FrameStats::Reset()
{
    draws = FrameStatsDrawCounters{};
    stateChanges = FrameStatsStateChanges{};
    for (uint64_t& counter : further)
        counter = 0;
}

void FrameStats::BeginTiming()
{
    inFrame = 1;
    frameStartTime = s_FrameStatsClock.load(std::memory_order_relaxed)();
}

void FrameStats::EndTiming(float* timeField)
{
    inFrame = 0;
    // The elapsed time is added, not assigned: a field at 0.010 with 0.004 elapsed becomes 0.014.
    // The sum is made in double and narrowed at the end.
    const double now = s_FrameStatsClock.load(std::memory_order_relaxed)();
    *timeField = static_cast<float>(static_cast<double>(*timeField) + (now - frameStartTime));
}

// Settings, memory, the start time and the in-frame flag belong to neither copy group, so
// restoring counters leaves a running measurement alone.
void FrameStats::CopyDrawGroupFrom(const FrameStats& source)
{
    draws = source.draws;
    std::memcpy(further, source.further, sizeof(further));
    renderThreadFrameTime = source.renderThreadFrameTime;
}

void FrameStats::CopyStateGroupFrom(const FrameStats& source)
{
    stateChanges = source.stateChanges;
    mainThreadFrameTime = source.mainThreadFrameTime;
}

void SetFrameStatsClock(FrameStatsClock clock)
{
    // Null puts the default clock back, so the timing calls can use the pointer without testing
    // it.
    s_FrameStatsClock.store(clock != nullptr ? clock : &GetTimeSinceStartup, std::memory_order_relaxed);
}

BuiltinValueStore::BuiltinValueStore() { Reset(); }

void BuiltinValueStore::Reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    for (int i = 8; i <= 15; ++i)
        vectors[i].x = 1.0f;
    // The byte clear leaves zeros where a texture entry needs 1 and -1, so the entries are
    // assigned after it.
    for (TextureValue& texture : textures)
        texture = TextureValue{};
}

BuiltinValueStore& GetBuiltinValueStore()
{
    // Acquire pairs with the release in the setter: a thread that sees the new pointer also sees
    // what was written to the store before it was installed.
    BuiltinValueStore* active = s_ActiveBuiltinValues.load(std::memory_order_acquire);
    if (active != nullptr)
        return *active;
    static BuiltinValueStore s_Fallback;
    return s_Fallback;
}

void SetActiveBuiltinValueStore(BuiltinValueStore* store) { s_ActiveBuiltinValues.store(store, std::memory_order_release); }
