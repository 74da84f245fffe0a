// Reflection probes as scripts hear of them: an event when a probe is added
// or removed and one when the default reflection is set.  The engine raises
// both by calling the two static raisers by name; main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace ZeruzEngine
{
// What happened to a probe, as the engine codes it.
enum class ReflectionProbeEvent : int32_t
{
    ReflectionProbeAdded = 0,
    ReflectionProbeRemoved = 1,
};
}  // namespace ZeruzEngine
ZERUZ_ENUM(ZeruzEngine::ReflectionProbeEvent, ZERUZ_CORE_MODULE, "ZeruzEngine", "ReflectionProbe/ReflectionProbeEvent")

namespace ZeruzEngine
{
struct ReflectionProbe;
typedef Events::ZeruzAction<Ref<ReflectionProbe>, ReflectionProbeEvent> ReflectionProbeChanged;
// The default reflection arrives as the cube map texture it is.
typedef Events::ZeruzAction<Ref<Texture>> DefaultReflectionSet;

struct ReflectionProbe : Behaviour
{
    // Static events, null while nobody subscribed.
    static Ref<ReflectionProbeChanged> reflectionProbeChanged;
    static Ref<DefaultReflectionSet> defaultReflectionSet;

    static void add_reflectionProbeChanged(Ref<ReflectionProbeChanged> value);
    static void remove_reflectionProbeChanged(Ref<ReflectionProbeChanged> value);
    static void add_defaultReflectionSet(Ref<DefaultReflectionSet> value);
    static void remove_defaultReflectionSet(Ref<DefaultReflectionSet> value);

    // Engine-called: every subscriber in subscription order; a subscriber's
    // exception ends the call and goes to the engine.
    static void CallReflectionProbeEvent(Ref<ReflectionProbe> probe, ReflectionProbeEvent probeEvent);
    static void CallSetDefaultReflection(Ref<Texture> defaultReflectionCubemap);

    ZERUZ_CLASS(ReflectionProbe, Behaviour, ZERUZ_CORE_MODULE, "ZeruzEngine", "ReflectionProbe")
    {
        b.Method<&ReflectionProbe::CallReflectionProbeEvent>("CallReflectionProbeEvent")
            .Method<&ReflectionProbe::CallSetDefaultReflection>("CallSetDefaultReflection")
            .Method<&ReflectionProbe::add_reflectionProbeChanged>("add_reflectionProbeChanged")
            .Method<&ReflectionProbe::remove_reflectionProbeChanged>("remove_reflectionProbeChanged")
            .Method<&ReflectionProbe::add_defaultReflectionSet>("add_defaultReflectionSet")
            .Method<&ReflectionProbe::remove_defaultReflectionSet>("remove_defaultReflectionSet");
    }
};
}  // namespace ZeruzEngine
