#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"

#include <atomic>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/stl_allocator.h"

namespace
{
typedef std::vector<NativePluginEntry, stl_allocator<NativePluginEntry>> PluginTable;

struct PluginTableHolder
{
    PluginTable plugins{stl_allocator<NativePluginEntry>(kMemManager)};
};

LazyStatic<PluginTableHolder> s_Table(kMemManager, "", "NativePlugins");
Mutex s_PluginMutex;
// Guards the engine's device-event listener list.
Mutex s_DeviceEventListenerMutex;
std::atomic<int> s_RendererType{kInitialPluginRendererType};
// Set while this thread walks the table with the mutex held.
thread_local bool t_Walking = false;

struct WalkScope
{
    WalkScope() { t_Walking = true; }
    ~WalkScope() { t_Walking = false; }
};

// The runtime's clean-up frees the table, so the next start's table is
// empty; the type announced by its device goes with it, or the next start
// would answer the old device's type before its own device announces one.
void ForgetPluginRendererType(void*)
{
    s_RendererType.store(kInitialPluginRendererType, std::memory_order_relaxed);
}
ZERUZ_STATIC_INITIALIZER(s_PluginRendererTypeRecord, nullptr, &ForgetPluginRendererType, 0, nullptr);
}

void AddGfxDeviceEventListener(GfxDeviceEventListener listener)
{
    Mutex::AutoLock lock(s_DeviceEventListenerMutex);
    GetEngineCallbackRegistry().graphicsDeviceEvent.Register(listener);
}

void RemoveGfxDeviceEventListener(GfxDeviceEventListener listener)
{
    Mutex::AutoLock lock(s_DeviceEventListenerMutex);
    GetEngineCallbackRegistry().graphicsDeviceEvent.Unregister(listener);
}

void DispatchGfxDeviceEvent(void* context, int rendererType, int eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        s_RendererType.store(rendererType, std::memory_order_relaxed);
    // Listeners come and go from any thread: the walk runs over a copy taken
    // under their lock, and without it held, so a listener may add or remove
    // listeners (the change shows from the next event on).
    CallbackArrayCore::Entry listeners[kMaxCallback];
    uint32_t count = 0;
    {
        Mutex::AutoLock lock(s_DeviceEventListenerMutex);
        const CallbackArray1<int>& list = GetEngineCallbackRegistry().graphicsDeviceEvent;
        for (uint32_t i = 0; i < list.GetNumRegistered(); ++i)
            if (list.GetEntry(i).function != nullptr)
                listeners[count++] = list.GetEntry(i);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const CallbackArrayCore::Entry& entry = listeners[i];
        if (entry.withUserData)
            reinterpret_cast<CallbackArray1<int>::FunctionTypeWithUserData>(entry.function)(entry.userData, eventType);
        else
            reinterpret_cast<CallbackArray1<int>::FunctionType>(entry.function)(eventType);
    }
    Mutex::AutoLock lock(s_PluginMutex);
    WalkScope walking;
    for (const NativePluginEntry& entry : s_Table->plugins)
    {
        if (entry.deviceEvent != nullptr)
            entry.deviceEvent(context, rendererType, eventType);
    }
}

void DispatchRenderEvent(int eventID)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    Mutex::AutoLock lock(s_PluginMutex);
    WalkScope walking;
    for (const NativePluginEntry& entry : s_Table->plugins)
    {
        if (entry.renderEvent == nullptr)
            continue;
        device.BeforeNativePluginEvent();
        entry.renderEvent(eventID);
        device.AfterNativePluginEvent();
    }
}

size_t GetPluginCount()
{
    Mutex::AutoLock lock(s_PluginMutex);
    return s_Table->plugins.size();
}

int GetPluginAudioEffectDefinitions(size_t index, void* definitions)
{
    NativePluginAudioEffectDefinitionsFunction query = nullptr;
    {
        Mutex::AutoLock lock(s_PluginMutex);
        const PluginTable& plugins = s_Table->plugins;
        if (index < plugins.size())
            query = plugins[index].audioEffectDefinitions;
    }
    return query != nullptr ? query(definitions) : 0;
}

int GetCurrentPluginRendererType()
{
    return s_RendererType.load(std::memory_order_relaxed);
}

namespace
{
// The device's NotifyPluginsOfDeviceEvent: every plug-in's device callback,
// under the plug-in mutex; the device brackets the walk.
void WalkPluginDeviceEvents(int eventType)
{
    const int rendererType = s_RendererType.load(std::memory_order_relaxed);
    Mutex::AutoLock lock(s_PluginMutex);
    WalkScope walking;
    for (const NativePluginEntry& entry : s_Table->plugins)
    {
        if (entry.deviceEvent != nullptr)
            entry.deviceEvent(nullptr, rendererType, eventType);
    }
}
}  // namespace

bool RegisterNativePlugin(const NativePluginEntry& entry)
{
    SetGfxPluginDeviceEventHandler(&WalkPluginDeviceEvents);
    if (t_Walking)
    {
        ErrorString("A native plugin cannot be registered from inside a plugin callback");
        return false;
    }
    Mutex::AutoLock lock(s_PluginMutex);
    s_Table->plugins.push_back(entry);
    return true;
}
