// Native plugin callbacks: graphics-device life-cycle events, render events
// issued from scripts and audio effect definitions, kept in one process-wide
// table behind the plugin mutex.  The table starts empty.
//
// Threads: the device events come from the thread on which the graphics
// device raises them, render events from where the device runs them.  The
// device-event and render-event walks hold the plugin mutex while the
// callbacks run, so a callback must not add plugins (such an add is refused).
#pragma once
#include <cstddef>

enum NativePluginDeviceEvent : int
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

enum : int { kInitialPluginRendererType = 4, kMetalPluginRendererType = 16 };

typedef void (*NativePluginDeviceEventFunction)(void* context, int rendererType, int eventType);
typedef void (*NativePluginRenderEventFunction)(int eventID);
typedef int (*NativePluginAudioEffectDefinitionsFunction)(void* definitions);

// One plugin, fields in their table order; the first and the fields after
// the fourth belong to whoever registers the plugin.
struct NativePluginEntry
{
    void* registrantData = nullptr;
    NativePluginDeviceEventFunction deviceEvent = nullptr;
    NativePluginRenderEventFunction renderEvent = nullptr;
    NativePluginAudioEffectDefinitionsFunction audioEffectDefinitions = nullptr;
};

// The engine's graphics-device-event listeners, added and removed from any thread; a listener may add or remove listeners while it
// runs.  Nothing else may touch the registry's graphicsDeviceEvent list.
typedef void (*GfxDeviceEventListener)(int eventType);
void AddGfxDeviceEventListener(GfxDeviceEventListener listener);
void RemoveGfxDeviceEventListener(GfxDeviceEventListener listener);
// A type-0 event stores the renderer type; every event goes to the engine's
// graphics-device-event listeners, then to each plugin's device callback.
void DispatchGfxDeviceEvent(void* context, int rendererType, int eventType);
// Only while a graphics device exists: each plugin's render callback between
// the device's before/after native plugin event brackets.
void DispatchRenderEvent(int eventID);
size_t GetPluginCount();
// The number of definitions the plugin's audio query wrote to the output;
// 0 for an index out of range or a plugin without the query.  The query runs
// without the mutex held.
int GetPluginAudioEffectDefinitions(size_t index, void* definitions);
int GetCurrentPluginRendererType();

// Registration: this player registers no plugins itself; hosts and tests
// that load plugins add them here.  Refused (false) from inside a callback
// walk.
bool RegisterNativePlugin(const NativePluginEntry& entry);
