/*
 * Adds handlers to several events of the one registry that the whole process shares, fires each
 * event and compares the text the handlers append to g_Fired. One handler is registered during
 * static initialisation, the others inside the test. Since the registry outlives the test, the
 * test removes its own handlers at the end and restores the early one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
std::string g_Fired;

void OnEarlyQuit() { g_Fired += "early;"; }
// Registered from a static constructor, before main: the registry must be
// usable then, and must not be wiped by its own unit's initialisation.
const bool s_RegisteredEarly = [] {
    // The bool exists so that this lambda runs as its initialiser; the test body also asserts it.
    GetEngineCallbackRegistry().playerQuit.Register(&OnEarlyQuit);
    return true;
}();

void OnQuit() { g_Fired += "quit;"; }
void OnQuitWithData(const void* userData) { g_Fired += static_cast<const char*>(userData); }
void OnPause(int state) { g_Fired += "pause" + std::to_string(state) + ";"; }
void OnPauseOnce(int state)
{
    g_Fired += "once" + std::to_string(state) + ";";
    // Leaves the event while that event is being fired. OnPause, registered after it, must still
    // get the same call.
    GetEngineCallbackRegistry().pauseStateChanged.Unregister(&OnPauseOnce);
}
void OnVisible(BaseRenderer*, bool visible) { g_Fired += visible ? "visible;" : "hidden;"; }
void OnMerged(const void* userData, int from, int to) { g_Fired += static_cast<const char*>(userData) + std::to_string(from) + ">" + std::to_string(to) + ";"; }

TEST(EngineCallbackRegistry, FiresInRegistrationOrderPerEvent)
{
    EngineCallbackRegistry& r = GetEngineCallbackRegistry();
    ASSERT_TRUE(s_RegisteredEarly);
    EXPECT_EQ(&r, &GetEngineCallbackRegistry());
    // Other units of the engine may have registered their own handlers first.
    ASSERT_TRUE(r.playerQuit.IsRegistered(&OnEarlyQuit));

    static const char kData[] = "data;";
    r.playerQuit.Register(&OnQuit);
    r.playerQuit.Register(nullptr, &OnQuitWithData, kData);
    r.pauseStateChanged.Register(&OnPauseOnce);
    r.pauseStateChanged.Register(&OnPause);
    // Each renderer type has its own callback array, so a handler at index 3 must stay silent when
    // index 4 fires.
    r.rendererVisibility[3].Register(&OnVisible);
    r.scenesMerged.Register(nullptr, &OnMerged, kData);

    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; the
        // registry comes in as an argument.
        void (*fire)(EngineCallbackRegistry&);
        const char* expected;
    };
    // The order of the rows matters: the first pause row makes OnPauseOnce unregister itself, and
    // the second relies on it being gone.
    const Case cases[] = {
        {"quit", [](EngineCallbackRegistry& reg) { reg.playerQuit.Invoke(); }, "early;quit;data;"},
        {"pause, one handler leaves", [](EngineCallbackRegistry& reg) { reg.pauseStateChanged.Invoke(2); }, "once2;pause2;"},
        {"pause again", [](EngineCallbackRegistry& reg) { reg.pauseStateChanged.Invoke(0); }, "pause0;"},
        {"other renderer type", [](EngineCallbackRegistry& reg) { reg.rendererVisibility[4].Invoke(nullptr, true); }, ""},
        {"renderer type 3", [](EngineCallbackRegistry& reg) { reg.rendererVisibility[3].Invoke(nullptr, false); }, "hidden;"},
        {"low memory has no handler", [](EngineCallbackRegistry& reg) { reg.lowMemory.Invoke(); }, ""},
        {"arguments after user data", [](EngineCallbackRegistry& reg) { reg.scenesMerged.Invoke(3, 4); }, "data;3>4;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Fired.clear();
        c.fire(r);
        EXPECT_EQ(g_Fired, c.expected);
    }

    // Modules that register only once look for their function first.
    EXPECT_TRUE(r.playerQuit.IsRegistered(&OnQuit));
    r.playerQuit.Unregister(&OnQuit);
    r.playerQuit.Unregister(&OnQuitWithData, kData);
    // The early handler has to go too, or the last Invoke would write "early;". Handlers of other
    // units may stay, as they do not write to g_Fired.
    r.playerQuit.Unregister(&OnEarlyQuit);
    r.pauseStateChanged.Unregister(&OnPause);
    r.rendererVisibility[3].Unregister(&OnVisible);
    r.scenesMerged.Unregister(&OnMerged, kData);
    EXPECT_FALSE(r.playerQuit.IsRegistered(&OnQuit));
    g_Fired.clear();
    r.playerQuit.Invoke();
    EXPECT_EQ(g_Fired, "");
    // The registry is left as the start-up left it, for the next run.
    r.playerQuit.Register(&OnEarlyQuit);
}
}
