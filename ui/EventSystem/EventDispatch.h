// Delivery of an event record to the receivers on one object, or on the
// nearest object up its parent chain that has any.  Receiver and component
// lists are pooled and the chain list is one scratch list, so dispatch
// allocates nothing once warm.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "ui/Core/Collections.h"
#include "ui/EventSystem/EventRecords.h"

namespace ZeruzUI
{
using ZeruzEngine::Component;
using ZeruzEngine::Transform;

// The callable each kind is delivered through.
template<class I>
using EventFunction = void (*)(I* receiver, BaseEventInfo* eventInfo);

typedef System::Collections::Generic::List<Ref<Component>> ComponentList;
typedef System::Collections::Generic::List<Ref<Transform>> TransformList;

// What the templates below need of each kind.
template<class I>
struct EventKindTraits;

namespace DispatchDetail
{
// The ArgumentException for a record of the wrong type; a null record
// fails with a null reference while the message is built.
[[noreturn]] void RaiseWrongRecord(BaseEventInfo* eventInfo, rt::RuntimeClass* expected);
// The ArgumentException for a missing receiver list, naming its parameter.
[[noreturn]] void RaiseNoResultsList();
// Logs the wrapped cast failure of a receiver that lacks the interface.
void LogNotAReceiver(Component* component, const char* interfaceName);
void LogReceiverException(System::Exception* exception);
bool IsBehaviourActiveAndEnabled(Component* component, bool* isBehaviour);
bool IsActiveInHierarchy(GameObject* gameObject);
}  // namespace DispatchDetail

struct EventDispatch : System::Object
{
    template<class R>
    static R* ValidateEventInfo(BaseEventInfo* eventInfo)
    {
        R* typed = dynamic_cast<R*>(eventInfo);
        if (typed == nullptr)
            DispatchDetail::RaiseWrongRecord(eventInfo, rt::ClassOf<R>());
        return typed;
    }

    // The five base kinds pass the record unchecked, null included.
    template<class R>
    static R* Checked(BaseEventInfo* eventInfo)
    {
        if constexpr (std::is_same_v<R, BaseEventInfo>)
            return eventInfo;
        else
            return ValidateEventInfo<R>(eventInfo);
    }

    // One executor per kind: check the record where the kind asks it, then
    // call the receiver's operation.
#define ZERUZ_UI_EXECUTOR(Kind, Iface, Op, Record, fn)                                          \
    static void Execute##Kind(Iface* receiver, BaseEventInfo* eventInfo)                        \
    {                                                                                           \
        receiver->Op(Checked<Record>(eventInfo));                                               \
    }                                                                                           \
    static EventFunction<Iface> get_##fn##Function() { return &EventDispatch::Execute##Kind; }
    ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_EXECUTOR)
#undef ZERUZ_UI_EXECUTOR

    template<class I>
    static bool ShouldSendToComponent(Component* component)
    {
        if (component == nullptr || dynamic_cast<I*>(static_cast<System::Object*>(component)) == nullptr)
            return false;
        bool isBehaviour = false;
        const bool active = DispatchDetail::IsBehaviourActiveAndEnabled(component, &isBehaviour);
        return !isBehaviour || active;
    }

    template<class I>
    static void GetEventList(GameObject* gameObject, ComponentList* results)
    {
        if (results == nullptr)
            DispatchDetail::RaiseNoResultsList();
        // A destroyed object equals null: it has no receivers.
        if (Ref<GameObject>(gameObject).IsNull() || !DispatchDetail::IsActiveInHierarchy(gameObject))
            return;
        Ref<ComponentList> components = SharedListPool<Ref<Component>>::Get();
        gameObject->GetComponents<Component>(components.Get());
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Component* c = components->get_Item(i).Get();
            if (ShouldSendToComponent<I>(c))
                results->Add(c);
        }
        SharedListPool<Ref<Component>>::Release(components);
    }

    template<class I>
    static bool CanHandleEvent(GameObject* gameObject)
    {
        Ref<ComponentList> handlers = HandlerListPool()->Get();
        GetEventList<I>(gameObject, handlers.Get());
        const int32_t count = handlers->get_Count();
        HandlerListPool()->Release(handlers);
        return count != 0;
    }

    template<class I>
    static bool Execute(GameObject* target, BaseEventInfo* eventInfo, EventFunction<I> function)
    {
        Ref<ComponentList> handlers = HandlerListPool()->Get();
        GetEventList<I>(target, handlers.Get());
        for (int32_t i = 0; i < handlers->get_Count(); ++i)
        {
            Component* component = handlers->get_Item(i).Get();
            I* receiver = dynamic_cast<I*>(static_cast<System::Object*>(component));
            if (receiver == nullptr)
            {
                DispatchDetail::LogNotAReceiver(component, EventKindTraits<I>::kName);
                continue;
            }
            try
            {
                function(receiver, eventInfo);
            }
            catch (System::Exception* e)
            {
                DispatchDetail::LogReceiverException(e);
            }
        }
        const int32_t count = handlers->get_Count();
        HandlerListPool()->Release(handlers);
        return count > 0;
    }
    template<class I>
    static bool Execute(const Ref<GameObject>& target, BaseEventInfo* eventInfo, EventFunction<I> function)
    {
        return Execute<I>(target.IsNull() ? nullptr : target.Get(), eventInfo, function);
    }

    static void GetEventChain(GameObject* root, TransformList* chain);

    template<class I>
    static Ref<GameObject> ExecuteHierarchy(const Ref<GameObject>& root, BaseEventInfo* eventInfo, EventFunction<I> function)
    {
        TransformList* chain = ChainScratch();
        GetEventChain(root.IsNull() ? nullptr : root.Get(), chain);
        for (int32_t i = 0; i < chain->get_Count(); ++i)
        {
            Ref<GameObject> go = chain->get_Item(i)->get_gameObject();
            if (Execute<I>(go.Get(), eventInfo, function))
                return go;
        }
        return nullptr;
    }

    template<class I>
    static Ref<GameObject> GetEventHandler(const Ref<GameObject>& root)
    {
        if (root.IsNull())
            return nullptr;
        for (Ref<Transform> t = root->get_transform(); !t.IsNull(); t = t->get_parent())
        {
            Ref<GameObject> go = t->get_gameObject();
            if (CanHandleEvent<I>(go.Get()))
                return go;
        }
        return nullptr;
    }

    static void ReleaseHandlerList(Ref<ComponentList> list) { list->Clear(); }
    static ObjectStackPool<ComponentList>* HandlerListPool();
    static TransformList* ChainScratch();

    ZERUZ_CLASS(EventDispatch, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "EventDispatch") {}
};

#define ZERUZ_UI_KIND_TRAITS(Kind, Iface, Op, Record, fn) \
    template<>                                            \
    struct EventKindTraits<Iface>                         \
    {                                                     \
        typedef Record RecordType;                        \
        static constexpr const char* kName = #Iface;      \
    };
ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_KIND_TRAITS)
#undef ZERUZ_UI_KIND_TRAITS
}  // namespace ZeruzUI
