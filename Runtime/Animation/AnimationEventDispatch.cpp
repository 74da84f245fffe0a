/*
 * Turns one animation event into method calls on a game object's script components.
 * FireAnimationEvent walks the components, looks the method up by name on each script, and has
 * AddAnimationEventArgument push the argument that fits the method's signature before the call is
 * made. A component without the method or a managed instance, or with an unsuitable parameter, is
 * passed over and the walk goes on. The installed maker is state shared by all dispatches, and is
 * consulted only when a parameter has a class type.
 */
#include "Runtime/Animation/AnimationEventDispatch.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/managed/Metadata.h"

namespace
{
// Holds the caller's pointer, not a copy, so the maker must stay alive while it is installed.
const ManagedAnimationEventMaker* s_ManagedEventMaker = nullptr;

// False when the parameter is of a kind an event cannot supply.
bool AddAnimationEventArgument(ScriptingInvocation& call, ScriptingMethodPtr method, const AnimationEvent& event, const AnimationEventSender& sender)
{
    const int count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return true;
    if (count != 1)
        return false;
    ScriptingTypePtr parameter = ScriptingMethodGetParamType(method, 0);
    const int kind = ScriptingTypeGetKind(parameter);
    ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(parameter);
    switch (kind)
    {
        case rt::kTypeString:
            call.AddString(event.data.c_str());
            return true;
        case rt::kTypeR4:
            call.AddFloat(event.floatParameter);
            return true;
        case rt::kTypeI4:
            call.AddInt(event.intParameter);
            return true;
        case rt::kTypeValueType:
            // Enums and structs share this kind, so the class decides: an enum takes the event's
            // int, any other value type is refused.
            if (parameterClass != nullptr && ScriptingClassIsEnum(parameterClass))
            {
                call.AddEnum(event.intParameter);
                return true;
            }
            return false;
        case rt::kTypeClass:
        case rt::kTypeObject:
        {
            // Tested ahead of the object cases so that a method taking the event class gets the
            // whole event. A maker with either function missing falls through to the tests below.
            if (kind == rt::kTypeClass && parameterClass != nullptr && s_ManagedEventMaker != nullptr &&
                s_ManagedEventMaker->eventClass != nullptr && s_ManagedEventMaker->make != nullptr &&
                parameterClass == s_ManagedEventMaker->eventClass())
            {
                call.AddObject(s_ManagedEventMaker->make(event, sender));
                return true;
            }
            // An unset or unresolved reference gives a null wrapper, and the method is still
            // called, with null as its argument.
            Object* target = Object::IDToPointer(event.objectReferenceParameter.m_InstanceID);
            ScriptingObjectPtr wrapper = target != nullptr ? GetOrCreateScriptingWrapper(target) : nullptr;
            ScriptingClassPtr objectClass = GetCoreScriptingClasses().Object;
            if (kind == rt::kTypeObject || parameterClass == objectClass ||
                (objectClass != nullptr && parameterClass != nullptr && ScriptingClassIsSubclassOf(parameterClass, objectClass)))
            {
                call.AddObject(wrapper);
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}
}  // namespace

void SetManagedAnimationEventMaker(const ManagedAnimationEventMaker* maker)
{
    s_ManagedEventMaker = maker;
}

bool FireAnimationEvent(const AnimationEvent& event, GameObject& target)
{
    return FireAnimationEvent(event, target, AnimationEventSender{});
}

bool FireAnimationEvent(const AnimationEvent& event, GameObject& target, const AnimationEventSender& sender)
{
    if (!target.IsActive())
        return false;
    // The count is read again on each pass because a called method may change the component list.
    for (size_t i = 0; i < target.GetComponentCount(); ++i)
    {
        Zeruz::Component* component = target.ComponentAt(i);
        if (component == nullptr || !component->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*component);
        ScriptingMethodPtr method = behaviour.GetScriptReference().FindMethod(&behaviour, event.functionName.c_str());
        if (method == nullptr)
            continue;
        ScriptingObjectPtr instance = behaviour.GetInstance();
        if (instance == nullptr)
            continue;
        ScriptingInvocation call(instance, method);
        call.contextInstanceID = behaviour.GetInstanceID();
        // A refused signature is logged against this behaviour only; later components still get
        // the event.
        if (!AddAnimationEventArgument(call, method, event, sender))
        {
            const core::string text = Format(
                "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                event.functionName.c_str(), behaviour.GetScriptClassName().c_str());
            DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, behaviour.GetInstanceID());
            continue;
        }
        // What the method destroys goes after the dispatch: the animation
        // that fires the event still walks these objects.
        const uint32_t guard = SetObjectCallbackGuardFlags(GetObjectCallbackGuardFlags() | kGuardNoImmediateDestroy);
        ScriptingExceptionPtr exception = nullptr;
        const ScriptingObjectPtr result = ScriptingInvocation::InvokeChecked(call, &exception);
        // Put back before any coroutine starts, so the added flag covers the invocation alone.
        SetObjectCallbackGuardFlags(guard);
        // A method that returns an enumerator runs on as the behaviour's
        // coroutine.
        if (exception == nullptr && result != nullptr)
            behaviour.TryStartCoroutineFromResult(method, result);
    }
    // True means the target was active and the walk finished, even if no component had the method
    // or a call threw.
    return true;
}
