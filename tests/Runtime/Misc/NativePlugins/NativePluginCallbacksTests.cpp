#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "tests/support/StaticInitializerEnvironment.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

std::vector<std::string> s_Calls;
int s_Context = 0;

void DeviceEventA(void* context, int renderer, int event)
{
    s_Calls.push_back("A:" + std::to_string(context == &s_Context) + ":" + std::to_string(renderer) + ":" + std::to_string(event));
}
void DeviceEventB(void*, int renderer, int event)
{
    s_Calls.push_back("B:" + std::to_string(renderer) + ":" + std::to_string(event));
    // A callback that adds a plugin is refused instead of changing the walk.
    NativePluginEntry late;
    s_Calls.push_back(RegisterNativePlugin(late) ? "registered" : "refused");
}
void EngineDeviceEvent(int event)
{
    s_Calls.push_back("engine:" + std::to_string(event));
}
void RenderEventA(int id)
{
    // Inside the device's bracket: one more begin than end.
    GfxDeviceNull& d = GetNullGfxDevice();
    s_Calls.push_back("renderA:" + std::to_string(id) + ":" + std::to_string(d.GetNativePluginEventCount() - d.GetNativePluginEventEndCount()));
}
void RenderEventC(int id)
{
    s_Calls.push_back("renderC:" + std::to_string(id));
}
int AudioDefinitions(void* out)
{
    *static_cast<int*>(out) = 77;
    // The query runs without the plugin mutex: table queries work here.
    return static_cast<int>(GetPluginCount()) - 1;
}
int ApiGles3()
{
    return 3;
}
bool QuietLog(const LogEntry&)
{
    return false;
}
}

TEST(NativePluginCallbacks, EmptyTableAnswersNothing)
{
    // A start's table is empty and its type the initial one, whatever an
    // earlier case registered and announced.
    RestartStaticState();
    EXPECT_EQ(GetPluginCount(), 0u);
    int out = 0;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &out), 0);
    EXPECT_EQ(GetCurrentPluginRendererType(), 4);
}

TEST(NativePluginCallbacks, DeviceEventsRenderEventsAndAudioQueries)
{
    RestartStaticState();
    NativePluginEntry a;
    a.deviceEvent = &DeviceEventA;
    a.renderEvent = &RenderEventA;
    NativePluginEntry b;
    b.deviceEvent = &DeviceEventB;
    b.audioEffectDefinitions = &AudioDefinitions;
    NativePluginEntry c;
    c.renderEvent = &RenderEventC;
    ASSERT_TRUE(RegisterNativePlugin(a));
    ASSERT_TRUE(RegisterNativePlugin(b));
    ASSERT_TRUE(RegisterNativePlugin(c));
    EXPECT_EQ(GetPluginCount(), 3u);

    AddGfxDeviceEventListener(&EngineDeviceEvent);
    SetLogEntryCallback(&QuietLog);
    s_Calls.clear();
    DispatchGfxDeviceEvent(&s_Context, 16, 0);
    EXPECT_EQ(GetCurrentPluginRendererType(), 16);
    DispatchGfxDeviceEvent(&s_Context, 11, 1);  // only initialise stores the type
    EXPECT_EQ(GetCurrentPluginRendererType(), 16);
    SetLogEntryCallback(nullptr);
    RemoveGfxDeviceEventListener(&EngineDeviceEvent);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"engine:0", "A:1:16:0", "B:16:0", "refused", "engine:1", "A:1:11:1", "B:11:1", "refused"}));
    EXPECT_EQ(GetPluginCount(), 3u);

    // Render events need a device.
    s_Calls.clear();
    DispatchRenderEvent(5);
    EXPECT_TRUE(s_Calls.empty());
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &ApiGles3;
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(InitializeGfxDevice());
    DispatchRenderEvent(5);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"renderA:5:1", "renderC:5"}));
    EXPECT_EQ(GetNullGfxDevice().GetNativePluginEventCount(), 2u);
    EXPECT_EQ(GetNullGfxDevice().GetNativePluginEventEndCount(), 2u);

    // The device's own notice reaches every plug-in's device callback, once
    // bracketed, with the remembered renderer type.
    s_Calls.clear();
    SetLogEntryCallback(&QuietLog);
    GetGfxDevice().NotifyPluginsOfDeviceEvent(7);
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"A:0:16:7", "B:16:7", "refused"}));
    EXPECT_EQ(GetNullGfxDevice().GetNativePluginEventCount(), 3u);
    EXPECT_EQ(GetNullGfxDevice().GetNativePluginEventEndCount(), 3u);
    DestroyGfxDevice();
    // Without a device there is nobody to notify.
    s_Calls.clear();
    GfxDeviceNull standalone;
    standalone.NotifyPluginsOfDeviceEvent(7);
    EXPECT_TRUE(s_Calls.empty());
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());

    int out = 0;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(1, &out), 2);
    EXPECT_EQ(out, 77);
    out = 0;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &out), 0);  // no query
    EXPECT_EQ(GetPluginAudioEffectDefinitions(3, &out), 0);  // out of range
    EXPECT_EQ(out, 0);
}
