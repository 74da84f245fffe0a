/*
 * Keeps two static handler lists, one for probe changes and one for the default reflection.
 * Scripts add and remove handlers, and the engine's calls run whichever list is current.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/ReflectionProbe.h"

namespace ZeruzEngine
{
Ref<ReflectionProbeChanged> ReflectionProbe::reflectionProbeChanged;
Ref<DefaultReflectionSet> ReflectionProbe::defaultReflectionSet;

void ReflectionProbe::add_reflectionProbeChanged(Ref<ReflectionProbeChanged> value)
{
    // The combined delegate has to be stored back, because the field is what the next raise reads.
    reflectionProbeChanged = static_cast<ReflectionProbeChanged*>(Delegates::Combine(reflectionProbeChanged.Get(), value.Get()));
}

void ReflectionProbe::remove_reflectionProbeChanged(Ref<ReflectionProbeChanged> value)
{
    reflectionProbeChanged = static_cast<ReflectionProbeChanged*>(Delegates::Remove(reflectionProbeChanged.Get(), value.Get()));
}

void ReflectionProbe::add_defaultReflectionSet(Ref<DefaultReflectionSet> value)
{
    defaultReflectionSet = static_cast<DefaultReflectionSet*>(Delegates::Combine(defaultReflectionSet.Get(), value.Get()));
}

void ReflectionProbe::remove_defaultReflectionSet(Ref<DefaultReflectionSet> value)
{
    defaultReflectionSet = static_cast<DefaultReflectionSet*>(Delegates::Remove(defaultReflectionSet.Get(), value.Get()));
}

void ReflectionProbe::CallReflectionProbeEvent(Ref<ReflectionProbe> probe, ReflectionProbeEvent probeEvent)
{
    // The local reference keeps the list alive while it runs, even if a handler subscribes or
    // unsubscribes and so replaces the static field. The null test covers the case of no
    // subscribers.
    Ref<ReflectionProbeChanged> handlers = reflectionProbeChanged;
    if (handlers.Get() != nullptr)
        handlers->Invoke(probe, probeEvent);
}

void ReflectionProbe::CallSetDefaultReflection(Ref<Texture> defaultReflectionCubemap)
{
    Ref<DefaultReflectionSet> handlers = defaultReflectionSet;
    if (handlers.Get() != nullptr)
        handlers->Invoke(defaultReflectionCubemap);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::ReflectionProbeEvent)
ZERUZ_REGISTER(ZeruzEngine::ReflectionProbe)
