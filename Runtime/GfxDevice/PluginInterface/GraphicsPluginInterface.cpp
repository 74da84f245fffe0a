#include "Runtime/GfxDevice/PluginInterface/GraphicsPluginInterface.h"

#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
PluginEventIdCounter s_PluginEventIds;
// Plug-ins may add listeners from any thread; the engine's list has no lock.
Mutex s_DeviceEventListenerMutex;

int PluginGetRendererType() { return GetCurrentPluginRendererType(); }

void PluginAddDeviceEventListener(PluginDeviceEventCallback callback)
{
    if (callback == nullptr)
        return;
    Mutex::AutoLock lock(s_DeviceEventListenerMutex);
    GetEngineCallbackRegistry().graphicsDeviceEvent.Register(callback);
}

void PluginRemoveDeviceEventListener(PluginDeviceEventCallback callback)
{
    Mutex::AutoLock lock(s_DeviceEventListenerMutex);
    GetEngineCallbackRegistry().graphicsDeviceEvent.Unregister(callback);
}

int PluginAllocateEventIds(int count) { return s_PluginEventIds.Allocate(count); }

}  // namespace

void RegisterPluginGraphicsInterface(void*)
{
    GetPluginInterfaceRegistry().AddInterfaceByHalves(kPluginGraphicsInterfaceGUIDHigh, kPluginGraphicsInterfaceGUIDLow,
        &GetPluginGraphicsInterface());
}

PluginGraphicsInterface& GetPluginGraphicsInterface()
{
    static PluginGraphicsInterface s_Interface = {&PluginGetRendererType, &PluginAddDeviceEventListener,
        &PluginRemoveDeviceEventListener, &PluginAllocateEventIds};
    return s_Interface;
}
