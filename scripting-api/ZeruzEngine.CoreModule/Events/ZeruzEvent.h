// The engine's serializable events: the call list, the persistent
// (serialized) listeners, the event base and the events of zero to four
// arguments.  Persistent listeners run first in stored order, runtime
// listeners next in the order they were added.
#pragma once
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/Events/InvokableCalls.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"

namespace ZeruzEngine
{
namespace Events
{
// Says where a stored listener's argument comes from. The value is kept in the serialized "mode"
// field, so existing numbers must keep their meaning when a mode is added.
enum class PersistentListenerMode : int32_t
{
    // Passes on the arguments given to Invoke; the modes below pass nothing or one stored value.
    EventDefined = 0,
    Void = 1,
    Object = 2,
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

// Stored with each listener as well, so these numbers are fixed too.
// PersistentCall::GetRuntimeCall yields no call for Off and treats the other two alike.
enum class ZeruzEventCallState : int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};
}  // namespace Events
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::Events::PersistentListenerMode, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "PersistentListenerMode")
ZERUZ_ENUM(ZeruzEngine::Events::ZeruzEventCallState, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "ZeruzEventCallState")

namespace ZeruzEngine
{
namespace Events
{
typedef System::Collections::Generic::List<Ref<BaseInvokableCall>> CallVector;
// Declared ahead because PersistentCall and PersistentCallGroup name it in their parameters before
// its definition.
struct ZeruzEventBase;

// Keeps the two sources of calls apart, with a merged list for walking. The merged list matches
// its sources only while m_NeedsUpdate is false, so each method that changes a source sets the
// flag.
struct InvokableCallList : System::Object
{
    // Derived from the stored records, so it can be cleared and built again.
    Ref<CallVector> m_PersistentCalls;
    // Filled by AddListener alone; unlike the persistent calls, these have no stored record from
    // which they could be rebuilt.
    Ref<CallVector> m_RuntimeCalls;
    // Shared by all invocations of the event, nested ones included, and refilled in place instead
    // of being replaced.
    Ref<CallVector> m_ExecutingCalls;
    bool m_NeedsUpdate;

    void Ctor();
    void AddPersistentInvokableCall(Ref<BaseInvokableCall> call);
    void AddListener(Ref<BaseInvokableCall> call);
    void RemoveListener(Ref<System::Object> targetObj, Ref<MethodInfo> method);
    void ClearPersistent();
    Ref<CallVector> PrepareInvoke();
    ZERUZ_CLASS(InvokableCallList, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "InvokableCallList")
    {
        b.Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, rt::kFieldPrivate)
            .Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, rt::kFieldPrivate)
            .Field("m_ExecutingCalls", &InvokableCallList::m_ExecutingCalls, rt::kFieldPrivate)
            .Field("m_NeedsUpdate", &InvokableCallList::m_NeedsUpdate, rt::kFieldPrivate);
    }
};

// The stored argument of a persistent listener.  The serialized names are
// the ones data of earlier versions used.
struct ArgumentCache : System::Object
{
    // Used in Object mode, after a check against the type named by the next field.
    Ref<ZeruzEngine::Object> m_ObjectArgument;
    // Picks the parameter type of the method to look up in Object mode, so it matters even when
    // the object itself is null.
    Ref<System::String> m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    Ref<System::String> m_StringArgument;
    bool m_BoolArgument;

    Ref<ZeruzEngine::Object> get_objectArgument() { return m_ObjectArgument; }
    Ref<System::String> get_objectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    Ref<System::String> get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }
    // Keeps only the type and assembly parts of the stored type name, and
    // records a type of any engine module against the engine assembly.
    void TidyAssemblyTypeName();
    // Names are tidied on reading as well as on writing, so a long form found in stored data is
    // shortened before a lookup uses it. Tidying twice gives the same text.
    void OnBeforeSerialize() { TidyAssemblyTypeName(); }
    void OnAfterDeserialize() { TidyAssemblyTypeName(); }
    ZERUZ_CLASS(ArgumentCache, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "ArgumentCache")
    {
        using ZeruzEngine::SerializeField;
        // The quoted names are the storage keys, and all but m_BoolArgument differ from the C++
        // members. A member can be renamed freely, but changing a string would cut stored data off
        // from its field.
        b.Flags(rt::kClassSerializable)
            .Implements<ZeruzEngine::ISerializationCallbackReceiver>()
            .Field("objectArgument", &ArgumentCache::m_ObjectArgument, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("objectArgumentAssemblyTypeName", &ArgumentCache::m_ObjectArgumentAssemblyTypeName, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("intArgument", &ArgumentCache::m_IntArgument, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("floatArgument", &ArgumentCache::m_FloatArgument, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("stringArgument", &ArgumentCache::m_StringArgument, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_BoolArgument", &ArgumentCache::m_BoolArgument, rt::kFieldPrivate).Attribute<SerializeField>()
            .Method<&ArgumentCache::TidyAssemblyTypeName>("TidyAssemblyTypeName")
            .Method<&ArgumentCache::OnBeforeSerialize>("OnBeforeSerialize")
            .Method<&ArgumentCache::OnAfterDeserialize>("OnAfterDeserialize");
    }
};

// One stored listener, serialized under the names stored data uses.
struct PersistentCall : System::Object
{
    // Serves both as the object whose class is searched for the method and as the receiver of the
    // resulting call.
    Ref<ZeruzEngine::Object> m_Target;
    // Only the bare name is stored. The parameter types follow from m_Mode, and among overloads
    // they decide which method is bound.
    Ref<System::String> m_MethodName;
    // Also selects which stored argument in m_Arguments is passed; values left in the other
    // argument fields have no effect.
    PersistentListenerMode m_Mode;
    Ref<ArgumentCache> m_Arguments;
    ZeruzEventCallState m_CallState;

    void Ctor();
    Ref<ZeruzEngine::Object> get_target() { return m_Target; }
    Ref<System::String> get_methodName() { return m_MethodName; }
    PersistentListenerMode get_mode() { return m_Mode; }
    Ref<ArgumentCache> get_arguments() { return m_Arguments; }
    bool IsValid();
    Ref<BaseInvokableCall> GetRuntimeCall(Ref<ZeruzEventBase> theEvent);
    static Ref<BaseInvokableCall> GetObjectCall(Ref<ZeruzEngine::Object> target, Ref<MethodInfo> method, Ref<ArgumentCache> arguments);
    ZERUZ_CLASS(PersistentCall, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "PersistentCall")
    {
        using ZeruzEngine::SerializeField;
        using ZeruzEngine::Serialization::FormerlySerializedAsAttribute;
        // The two former names let a value stored as "enabled" or "m_Enabled" load into
        // m_CallState. Without them such data would be passed over and the constructor's
        // RuntimeOnly would stand, even for a listener stored as Off.
        b.Flags(rt::kClassSerializable)
            .Field("instance", &PersistentCall::m_Target, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("methodName", &PersistentCall::m_MethodName, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("mode", &PersistentCall::m_Mode, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("arguments", &PersistentCall::m_Arguments, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_CallState", &PersistentCall::m_CallState, rt::kFieldPrivate).Attribute<SerializeField>()
            .Attribute<FormerlySerializedAsAttribute>().FormerName("enabled")
            .Attribute<FormerlySerializedAsAttribute>().FormerName("m_Enabled")
            .Ctor<&PersistentCall::Ctor>();
    }
};

// Holds the stored records in the order in which their calls will run. It keeps nothing resolved,
// so Initialize can run again whenever the records have changed.
struct PersistentCallGroup : System::Object
{
    Ref<System::Collections::Generic::List<Ref<PersistentCall>>> m_Calls;

    void Ctor();
    void Initialize(Ref<InvokableCallList> invokableList, Ref<ZeruzEventBase> theEvent);
    ZERUZ_CLASS(PersistentCallGroup, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "PersistentCallGroup")
    {
        // The list is stored under "m_Listeners", not under the member's name.
        b.Flags(rt::kClassSerializable)
            .Field("m_Listeners", &PersistentCallGroup::m_Calls, rt::kFieldPrivate)
            .Attribute<ZeruzEngine::SerializeField>()
            .Ctor<&PersistentCallGroup::Ctor>();
    }
};

// Joins the serialized side, m_PersistentCalls, to the live side, m_Calls. The records on the
// first are the source of the persistent calls in the second, and m_CallsDirty says that this step
// is still to be done. Derived events supply what depends on their argument types through the two
// pure virtual methods.
struct ZeruzEventBase : System::Object
{
    // Kept out of stored data, so runtime listeners do not survive saving and loading.
    Ref<InvokableCallList> m_Calls;
    Ref<PersistentCallGroup> m_PersistentCalls;
    // Distinct from the call list's own flag: this one asks for records to be resolved to methods,
    // the other for the two lists to be merged.
    bool m_CallsDirty;

    void Ctor();
    // Searches with the event's own argument types; FindMethod comes here for EventDefined
    // listeners.
    virtual Ref<MethodInfo> FindMethod_Impl(Ref<System::String> name, Ref<System::Object> targetObj) = 0;
    // Wraps a method found that way in a call that takes the event's arguments.
    virtual Ref<BaseInvokableCall> GetDelegate(Ref<System::Object> target, Ref<MethodInfo> theFunction) = 0;

    // Nothing needs preparing, because the live calls are not stored and each argument cache
    // tidies itself.
    void OnBeforeSerialize() {}
    // Loading may have replaced the records, so calls built from the old ones must go. The rebuild
    // waits for the next invocation, which keeps method lookup out of the loading step.
    void OnAfterDeserialize() { DirtyPersistentCalls(); }
    void DirtyPersistentCalls();
    void RebuildPersistentCallsIfNeeded();
    void AddCall(Ref<BaseInvokableCall> call);
    void RemoveListener(Ref<System::Object> targetObj, Ref<MethodInfo> method);
    Ref<CallVector> PrepareInvoke();
    Ref<MethodInfo> FindMethod(Ref<PersistentCall> call);
    Ref<MethodInfo> FindMethod(Ref<System::String> name, Ref<System::Object> listener, PersistentListenerMode mode,
                               rt::RuntimeClass* argumentType);
    // An instance method of obj's class or a base, public or not, named
    // functionName with exactly these parameter types; null when none.
    static Ref<MethodInfo> GetValidMethodInfo(Ref<System::Object> obj, Ref<System::String> functionName,
                                              const std::vector<rt::RuntimeClass*>& argumentTypes);
    Ref<System::String> ToString();

    // The type named by a stored assembly-qualified type name, or null.
    static rt::RuntimeClass* FindStoredType(const std::string& assemblyTypeName);

    ZERUZ_CLASS(ZeruzEventBase, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "ZeruzEventBase")
    {
        // Serializable, so a component's event keeps its stored listeners
        // in saved data; reading them marks the calls for a rebuild.
        b.Flags(rt::kClassSerializable)
            .Implements<ZeruzEngine::ISerializationCallbackReceiver>()
            .Field("m_Calls", &ZeruzEventBase::m_Calls, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_PersistentListeners", &ZeruzEventBase::m_PersistentCalls, rt::kFieldPrivate)
            .Attribute<ZeruzEngine::SerializeField>()
            .Field("m_CallsDirty", &ZeruzEventBase::m_CallsDirty, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&ZeruzEventBase::OnBeforeSerialize>("OnBeforeSerialize")
            .Method<&ZeruzEventBase::OnAfterDeserialize>("OnAfterDeserialize")
            .Method<&ZeruzEventBase::ToString>("ToString");
    }
};

// Indexed by the number of type arguments: ZeruzEvent<int32_t, float> takes entry 2,
// "ZeruzEvent`2". The backtick and count follow the .NET naming of generic types, and the five
// entries limit an event to four arguments.
inline constexpr const char* kEventNames[] = {"ZeruzEvent", "ZeruzEvent`1", "ZeruzEvent`2", "ZeruzEvent`3", "ZeruzEvent`4"};

// ZeruzEvent (no arguments) and ZeruzEvent<T0> .. <T0,T1,T2,T3>.  A concrete
// event of a user derives from one of these with its type arguments.
template<class... T>
struct ZeruzEvent : ZeruzEventBase
{
    typedef ZeruzAction<T...> Action;
    // The call shape that Invoke can run directly, without boxing the arguments.
    typedef InvokableCall<T...> Call;

    // Scratch space reused between invocations to save allocations. Its slots are rewritten before
    // each call that receives it, and until then they keep the last boxed arguments alive.
    Ref<ObjectArray> m_InvokeArray;

    void Ctor()
    {
        m_InvokeArray = nullptr;
        ZeruzEventBase::Ctor();
    }
    // A null action is accepted here and fails when the invocation reaches it.
    void AddListener(Ref<Action> call) { AddCall(GetDelegate(call)); }
    // A listener is identified by target and method, not by the action object, so a fresh action
    // over the same pair removes it together with its duplicates. Null must raise here because
    // both parts are read from the action.
    void RemoveListener(Ref<Action> call)
    {
        if (call.Get() == nullptr)
            Api::RaiseNullReference();
        ZeruzEventBase::RemoveListener(call->m_target, MethodInfo::For(call->method));
    }
    // For ZeruzEvent<int32_t, float> the list holds the classes of int32_t and float, in that
    // order. Without type arguments it is empty, and a method without parameters is sought.
    Ref<MethodInfo> FindMethod_Impl(Ref<System::String> name, Ref<System::Object> targetObj) override
    {
        return GetValidMethodInfo(targetObj, name, {rt::ClassOf<T>()...});
    }
    Ref<BaseInvokableCall> GetDelegate(Ref<System::Object> target, Ref<MethodInfo> theFunction) override
    {
        return rt::New<Call>(target, theFunction);
    }
    // Builds the call from an existing action, so no lookup by name takes place on this path.
    static Ref<BaseInvokableCall> GetDelegate(Ref<Action> action)
    {
        Call* c = static_cast<Call*>(rt::NewObject(rt::ClassOf<Call>()));
        c->Ctor(action);
        return c;
    }

    // Tries the direct call with typed arguments first, then a call without parameters, and last
    // the general call through a boxed array. An exception from a listener is not caught here, so
    // the listeners after it do not run.
    void Invoke(T... args)
    {
        // A listener added during the loop only marks the list stale. It joins at the next
        // PrepareInvoke, which a nested invocation may trigger while this loop is still running.
        Ref<CallVector> calls = PrepareInvoke();
        // The count is read anew at every step: an inner invocation may
        // rebuild the shared executing list.
        for (int32_t i = 0; i < calls->get_Count(); ++i)
        {
            BaseInvokableCall* c = calls->get_Item(i).Get();
            if (c == nullptr)
                Api::RaiseNullReference();
            if (auto* typed = dynamic_cast<Call*>(c))
            {
                typed->Invoke(args...);
                continue;
            }
            // Without type arguments Call already is InvokableCall<>, so this test would only
            // repeat the one above.
            if constexpr (sizeof...(T) > 0)
            {
                // Void mode listeners take this branch: they run, and the event's arguments are
                // dropped.
                if (auto* plain = dynamic_cast<InvokableCall<>*>(c))
                {
                    plain->Invoke();
                    continue;
                }
            }
            // Made on first need and then kept; an event whose calls all match above does without
            // it.
            if (m_InvokeArray.Get() == nullptr)
                m_InvokeArray = rt::NewArray<Ref<System::Object>>(static_cast<int64_t>(sizeof...(T)));
            if constexpr (sizeof...(T) > 0)
            {
                // The comma fold runs from left to right, so k follows the argument order:
                // Invoke(7, 2.5f) puts 7 in slot 0 and 2.5 in slot 1.
                int32_t k = 0;
                ((m_InvokeArray->data()[k++] = Ref<System::Object>(rt::ResultToObject(args))), ...);
            }
            // Takes calls of a different shape, such as a String mode listener on an event of one
            // int32_t.
            c->Invoke(m_InvokeArray);
        }
    }

    typedef rt::TypeList<T...> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ZeruzEvent, ZeruzEventBase, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", kEventNames[sizeof...(T)],
                        static_cast<int>(sizeof...(T)))
    {
        // The array holds only passing arguments, so it is kept out of stored data.
        b.Flags(rt::kClassSerializable).Field("m_InvokeArray", &ZeruzEvent::m_InvokeArray, rt::kFieldPrivate | rt::kFieldNotSerialized);
    }
};
}  // namespace Events
}  // namespace ZeruzEngine
