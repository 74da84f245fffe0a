// Behaviours and script components seen from scripts: the enabled state,
// delayed calls by name, coroutines, the GUI-layout flag and the script's
// class name; and adding a component by managed type.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Export/Objects/ObjectBindings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// The file and line logged are those of this helper, whoever calls it, so the message text has to
// identify the problem. The instance id ties the entry to the context object; 0 means none.
void LogAgainst(const std::string& message, const Object* context)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, context != nullptr ? context->GetInstanceID() : 0);
}

std::string QuotedName(const GameObject& gameObject)
{
    return std::string("'") + gameObject.GetName() + "'";
}

// Declared ahead because the two add functions call each other: a script's required components are
// added through the general path, which may lead back to another script.
Zeruz::Component* AddComponentOfType(GameObject& gameObject, ScriptingObjectPtr type, std::vector<ScriptingClassPtr>& pending);

// The script component, made and awoken by adding it; null (logged) when
// the game object refuses it. `pending` holds the script classes this request
// is adding already, so two scripts that require each other end the walk.
Zeruz::Component* AddScriptComponent(GameObject& gameObject, ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& pending)
{
    const char* name = ScriptingClassGetName(klass);
    // The game object's state is checked before anything about the script.
    if ((gameObject.GetActivationState() & kBeingDestroyed) != 0)
    {
        LogAgainst("Can't add component to object that is being destroyed.", &gameObject);
        return nullptr;
    }
    // Generic and abstract classes are turned away before anything on the game object changes.
    if (klass->generic)
    {
        LogAgainst(std::string("Can't add script behaviour ") + name + ". Generic MonoBehaviours are not supported!", &gameObject);
        return nullptr;
    }
    if ((klass->flags & rt::kClassAbstract) != 0)
    {
        LogAgainst(std::string("Can't add script behaviour ") + name + ". The script class can't be abstract!", &gameObject);
        return nullptr;
    }
    // One instance per game object when the class (or a base) says so.
    if (ScriptingClassPtr single = GetDisallowMultipleParentClass(klass))
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Zeruz::Component* c = gameObject.ComponentAt(i);
            // This check must precede the cast below, since the list also holds engine components.
            if (!IsScriptBehaviourObject(c))
                continue;
            // May be null for a script component with no class bound; such a component blocks
            // nothing.
            ScriptingClassPtr existing = static_cast<MonoBehaviour*>(c)->GetScriptClass();
            // Compares with the class that carries the restriction, not with the one being added.
            // If a base forbids multiples and A and B both derive from it, an existing A blocks a
            // new B.
            if (existing != nullptr && ScriptingClassIsSubclassOf(existing, single))
            {
                std::string text = std::string("Can't add '") + name + "' to " + gameObject.GetName() + " because a '" +
                                   ScriptingClassGetName(existing) + "' is already added to the game object!";
                // Only an existing subclass needs the class that allows one named.
                if (existing != single)
                    text += std::string("\nA GameObject can only contain one '") + ScriptingClassGetName(single) + "' component.";
                LogAgainst(text, &gameObject);
                return nullptr;
            }
        }
    // Entered before the requirements are walked, which is what ends a cycle. If A requires B and
    // B requires A, adding A lists A, the walk adds B, and B finds A listed and goes on without
    // adding a second one. Entries stay for the rest of the request.
    pending.push_back(klass);
    // The components the class requires come first.
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    GetRequiredComponentsOfScript(klass, required);
    for (ScriptingClassPtr r : required)
    {
        // The general add function takes a type object rather than a class, so the requirement is
        // converted for the call further down.
        ScriptingObjectPtr type = ScriptingClassGetTypeObject(r);
        bool present = false;
        // A class on the pending list meets the requirement although its component may not be on
        // the game object yet. A subclass of the required class counts as well.
        for (ScriptingClassPtr p : pending)
            present = present || ScriptingClassIsSubclassOf(p, r);
        // Scanned afresh for each requirement, because a component added for an earlier one may
        // satisfy this one too.
        for (size_t i = 0; i < gameObject.GetComponentCount() && !present; ++i)
        {
            // Going through the managed wrapper lets engine and script components be compared by
            // managed class in the same way. A component without a wrapper does not count as
            // present.
            ScriptingObjectPtr wrapper = BindingObjectResult(gameObject.ComponentAt(i));
            present = wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), r);
        }
        if (present)
            continue;
        // An abstract engine type cannot be made: name the types that would do.
        if (!ScriptingClassIsSubclassOf(r, GetCoreScriptingClasses().MonoBehaviour))
        {
            // Engine types are found by class name. Only an abstract type derived from the
            // component base gets the special message; other cases fall through to the normal add.
            const RuntimeTypeRecord* engineType = FindTypeByName(ScriptingClassGetName(r));
            if (engineType != nullptr && engineType->isAbstract && engineType->IsDerivedFrom(TypeOf<Zeruz::Component>()))
            {
                LogAgainst(AbstractRequirementError(gameObject, engineType), &gameObject);
                return nullptr;
            }
        }
        // Recurses for scripts and engine types alike. A failure stops the whole request, often
        // after the nested call has logged its own reason, so two messages may appear.
        // Requirements already added before the failing one stay on the game object.
        if (AddComponentOfType(gameObject, type, pending) == nullptr)
        {
            LogAgainst(std::string("Adding component failed. Add required component of type ") + ScriptingClassGetName(r) +
                           " to the game object " + QuotedName(gameObject) + " first.",
                       &gameObject);
            return nullptr;
        }
    }
    // Reached only once the requirements are met, so they come before this component on the game
    // object, except for those still pending further up a cycle.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // A runtime without the behaviour class registered cannot make one.
    if (behaviour == nullptr)
    {
        LogAgainst(std::string("Can't add script behaviour ") + name + ". The script behaviour type is not registered.", &gameObject);
        return nullptr;
    }
    behaviour->Reset();
    // The class has to be set before the component is appended, since appending is what awakens it
    // and Awake belongs to that class.
    behaviour->SetScriptClass(klass);
    // Kept by value because script code run during the append may destroy the component and leave
    // the pointer dangling. The lookup afterwards compares against the id first, and only then is
    // the component dereferenced.
    const int32_t id = behaviour->GetInstanceID();
    gameObject.AppendComponent(behaviour);
    // Awake may have destroyed the new component, or moved or destroyed its game object.
    if (Object::IDToPointer(id) != behaviour || behaviour->GetGameObjectPtr() == nullptr)
        return nullptr;
    // The game object's other components learn of it as of any component (an
    // audio source or listener takes a new filter script into its chain).
    MessageData data;
    // The cast makes the stored pointer agree with the type named beside it, the component base
    // rather than the script behaviour.
    data.SetData(static_cast<Zeruz::Component*>(behaviour), TypeOf<Zeruz::Component>());
    // Sent through the component's current game object and not the parameter, as Awake may have
    // moved it.
    behaviour->GetGameObjectPtr()->SendMessageAny(kOnDidAddComponent, data);
    // Looked up once more, because a receiver of the message may have destroyed the component; the
    // caller then gets null.
    return static_cast<Zeruz::Component*>(Object::IDToPointer(id));
}

// Sorts a managed type into script or engine component and adds it accordingly. Null means nothing
// usable was added. Refusals are usually logged, but a script component that destroys itself while
// waking gives null without a message here.
Zeruz::Component* AddComponentOfType(GameObject& gameObject, ScriptingObjectPtr type, std::vector<ScriptingClassPtr>& pending)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    // Covers both a null type and a type object with no class behind it.
    if (klass == nullptr)
    {
        LogAgainst("AddComponent asking for invalid type", &gameObject);
        return nullptr;
    }
    ScriptingClassPtr monoBehaviour = GetCoreScriptingClasses().MonoBehaviour;
    // Tested before the subclass check, which accepts the class itself as well and would send the
    // bare base class down the script path.
    if (klass == monoBehaviour)
    {
        LogAgainst("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.", &gameObject);
        return nullptr;
    }
    if (ScriptingClassIsSubclassOf(klass, monoBehaviour))
        return AddScriptComponent(gameObject, klass, pending);
    // What is left must be an engine component, matched to its native type by class name. A plain
    // managed class has no such record and is refused below.
    const RuntimeTypeRecord* engineType = FindTypeByName(ScriptingClassGetName(klass));
    if (engineType == nullptr)
    {
        LogAgainst(std::string("AddComponent asking for \"") + ScriptingClassGetName(klass) + "\" which is not a Zeruz engine type.", &gameObject);
        return nullptr;
    }
    std::string error;
    // The checked add reports its reason through the string. An empty string with a null result is
    // passed on silently.
    Zeruz::Component* added = AddComponentChecked(gameObject, engineType, &error);
    if (added == nullptr && !error.empty())
        LogAgainst(error, &gameObject);
    return added;
}
}  // namespace

// Entry point for adding by managed type. The result can be null and must be checked.
Zeruz::Component* AddComponentForScripting(GameObject& gameObject, ScriptingObjectPtr type)
{
    // A fresh list for each request, shared by reference with all the nested adds; the guard
    // against cycles therefore does not carry over to later requests.
    std::vector<ScriptingClassPtr> pending;
    return AddComponentOfType(gameObject, type, pending);
}

namespace
{
// --- Behaviour ------------------------------------------------------------------------

int32_t Behaviour_get_enabled(ScriptingObjectPtr self)
{
    // The pattern of the calls below: when self cannot be resolved, the exception is left in the
    // slot and the pointer is null. The body must still return something, so it yields false.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Behaviour* b = BindingSelf<Behaviour>(self, exception);
        return BindingBoolResult(b != nullptr && b->GetEnabled());
    });
}

void Behaviour_set_enabled(ScriptingObjectPtr self, int32_t enabled)
{
    // Flags arrive as 32-bit integers, and any nonzero value means true.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Behaviour* b = BindingSelf<Behaviour>(self, exception))
            b->SetEnabled(enabled != 0);
    });
}

int32_t Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Behaviour* b = BindingSelf<Behaviour>(self, exception);
        return BindingBoolResult(b != nullptr && b->GetIsActiveAndEnabled());
    });
}

// --- MonoBehaviour: delayed calls (the behaviour as an explicit argument) --------------

void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    // Dereferenced without a check: the raising form of the lookup does not come back with null.
    // It runs before the name is converted, so a bad self raises while no string argument exists
    // yet.
    Behaviour& b = *BindingSelfOrRaise<Behaviour>(self);
    ScriptingStringArgument name(methodName);
    InvokeDelayed(b, name.ToCString(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    // Self comes first here too, for the same reason as in the delayed call above.
    Behaviour& b = *BindingSelfOrRaise<Behaviour>(self);
    ScriptingStringArgument name(methodName);
    CancelInvoke(b, name.ToCString());
}

int32_t MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    Behaviour& b = *BindingSelfOrRaise<Behaviour>(self);
    ScriptingStringArgument name(methodName);
    return BindingBoolResult(IsInvoking(b, name.ToCString()));
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    // Takes no name and drops every pending call of this behaviour, unlike the call above.
    CancelAllInvokes(*BindingSelfOrRaise<Behaviour>(self));
}

int32_t MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return BindingBoolResult(IsInvokingAny(*BindingSelfOrRaise<Behaviour>(self)));
}

int32_t MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr object)
{
    // Resolved as a plain object, not as a behaviour, so a live object of another kind answers
    // false instead of raising.
    return BindingBoolResult(IsScriptBehaviourObject(BindingSelfOrRaise<Object>(object)));
}

// --- MonoBehaviour: coroutines -------------------------------------------------------------

// Self of the script-component calls: a live script component.
MonoBehaviour* ScriptSelf(ScriptingObjectPtr self, ScriptingExceptionPtr* exception)
{
    Object* object = BindingSelf<Object>(self, exception);
    // A live object that is not a script component is treated like a missing one and gets the same
    // null exception. Without this check the cast below would treat it as the wrong type.
    if (object != nullptr && !IsScriptBehaviourObject(object))
    {
        *exception = CreateNullExceptionForBinding(self);
        return nullptr;
    }
    // When the lookup failed, the exception is already set and the cast passes the null along.
    // Callers test the pointer before use.
    return static_cast<MonoBehaviour*>(object);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    // Converted outside the lambda, which borrows it by reference; it must outlive the call.
    ScriptingStringArgument name(methodName);
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        MonoBehaviour* m = ScriptSelf(self, exception);
        // Starting by name yields a native coroutine that has to be wrapped for the script. The
        // enumerator variant below already returns a script object and needs no wrapping.
        return m ? WrapCoroutineForScript(m->StartCoroutineByName(name.ToCString(), value)) : nullptr;
    });
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        MonoBehaviour* m = ScriptSelf(self, exception);
        return m ? m->StartCoroutineFromEnumerator(enumerator) : nullptr;
    });
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    ScriptingStringArgument name(methodName);
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // No coroutine has a null name: nothing to stop.
        MonoBehaviour* m = ScriptSelf(self, exception);
        if (m != nullptr && !name.IsNull())
            m->StopCoroutineByName(name.ToCString());
    });
}

void MonoBehaviour_StopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr coroutine)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        MonoBehaviour* m = ScriptSelf(self, exception);
        // The managed coroutine keeps its native record in its first field. A null record means
        // there is nothing to stop, and the call ends without an exception.
        CoroutineRecord* record = static_cast<CoroutineRecord*>(GetFirstFieldPointer(coroutine));
        if (m != nullptr && record != nullptr)
            m->StopCoroutineObject(record);
    });
}

void MonoBehaviour_StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        MonoBehaviour* m = ScriptSelf(self, exception);
        // A null enumerator is ignored quietly; only a bad self raises.
        if (m != nullptr && enumerator != nullptr)
            m->StopCoroutineFromEnumerator(enumerator);
    });
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (MonoBehaviour* m = ScriptSelf(self, exception))
            m->StopAllCoroutines();
    });
}

// --- MonoBehaviour: the rest ---------------------------------------------------------------

int32_t MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        MonoBehaviour* m = ScriptSelf(self, exception);
        // The null test comes first, so a failed self reads as false next to its exception.
        return BindingBoolResult(m != nullptr && m->GetUseGUILayout());
    });
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, int32_t use)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (MonoBehaviour* m = ScriptSelf(self, exception))
            m->SetUseGUILayout(use != 0);
    });
}

ScriptingStringPtr MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    // The name is copied out inside the call, and the managed string is made only after it has
    // returned.
    std::string name;
    const bool live = BindingCall([&](ScriptingExceptionPtr* exception) -> bool {
        MonoBehaviour* m = ScriptSelf(self, exception);
        if (m != nullptr)
            name = m->GetScriptClassName();
        // Reports whether self was resolved, which keeps a component with an empty class name
        // apart from a missing one: the first gives an empty string, the second null.
        return m != nullptr;
    });
    return live ? BindingStringResult(name.c_str()) : nullptr;
}
}  // namespace

// These bind script-side names to the functions above. Each function takes the managed object as
// its first argument, and a native signature has to agree with its script declaration in the order
// and width of its parameters.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Behaviour::get_enabled", Behaviour_get_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Behaviour::set_enabled", Behaviour_set_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Behaviour::get_isActiveAndEnabled", Behaviour_get_isActiveAndEnabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::InvokeDelayed", MonoBehaviour_InvokeDelayed)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::CancelInvoke", MonoBehaviour_CancelInvoke)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::IsInvoking", MonoBehaviour_IsInvoking)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::Internal_CancelInvokeAll", MonoBehaviour_Internal_CancelInvokeAll)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::Internal_IsInvokingAll", MonoBehaviour_Internal_IsInvokingAll)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::IsObjectMonoBehaviour", MonoBehaviour_IsObjectMonoBehaviour)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::StartCoroutineManaged", MonoBehaviour_StartCoroutineManaged)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::StartCoroutineManaged2", MonoBehaviour_StartCoroutineManaged2)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::StopCoroutineManaged", MonoBehaviour_StopCoroutineManaged)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged", MonoBehaviour_StopCoroutineFromEnumeratorManaged)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_StopAllCoroutines)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::get_useGUILayout", MonoBehaviour_get_useGUILayout)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::set_useGUILayout", MonoBehaviour_set_useGUILayout)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MonoBehaviour::GetScriptClassName", MonoBehaviour_GetScriptClassName)
