/*
 * Gives native plug-ins their graphics functions as a table of function pointers, registered under
 * the two GUID halves. The table is a function static, so its address stays valid for plug-ins
 * that keep it.
 */
#include "Runtime/GfxDevice/PluginInterface/GraphicsPluginInterface.h"

#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
PluginEventIdCounter s_PluginEventIds;
int PluginGetRendererType() { return GetCurrentPluginRendererType(); }

void PluginAddDeviceEventListener(PluginDeviceEventCallback callback)
{
    if (callback != nullptr)
        AddGfxDeviceEventListener(callback);
}

void PluginRemoveDeviceEventListener(PluginDeviceEventCallback callback)
{
    RemoveGfxDeviceEventListener(callback);
}

// The answer is the end of the reserved range: a first request for 3 moves the counter from 11 to
// 14 and returns 14.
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
