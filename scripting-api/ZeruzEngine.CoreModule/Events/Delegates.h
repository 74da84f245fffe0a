// Method information and the engine's action delegates.  A delegate holds
// one handler (target and method) or, once combined, the list of its
// handlers; invoking it calls them in the order they were combined.
#pragma once
#include <atomic>
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace System::Reflection
{
// A method of the runtime's metadata as script code sees it; two objects for
// the same method are Equal.
struct MethodInfo : Object
{
    rt::RuntimeMethod* _impl;

    bool Equals(const Object* other) const override;
    int32_t GetHashCode() const override;
    Ref<String> get_Name();
    static Ref<MethodInfo> For(rt::RuntimeMethod* method);
    ZERUZ_CLASS(MethodInfo, Object, "mscorlib.dll", "System.Reflection", "MethodInfo")
    {
        b.Method<&MethodInfo::get_Name>("get_Name");
    }
};
}  // namespace System::Reflection

namespace ZeruzEngine
{
namespace Delegates
{
// The metadata method of a member function or of a static function: the
// one its class declares when it does, else a record made once for it.
rt::RuntimeMethod* FindDeclared(rt::RuntimeClass* klass, rt::InvokerFn invoke);
rt::RuntimeMethod* MakeNativeMethod(rt::RuntimeClass* klass, rt::InvokerFn invoke, bool instance,
                                    std::vector<const rt::RuntimeType*> params, const rt::RuntimeType* ret);

template<auto F>
rt::RuntimeMethod* MethodOf()
{
    typedef rt::FnTraits<decltype(F)> Tr;
    static rt::RuntimeMethod* const method = [] {
        rt::RuntimeClass* klass = nullptr;
        if constexpr (Tr::kInstance)
            klass = rt::ClassOf<typename Tr::Class>();
        if (rt::RuntimeMethod* m = FindDeclared(klass, &rt::Invoker<F>::Invoke))
            return m;
        return MakeNativeMethod(klass, &rt::Invoker<F>::Invoke, Tr::kInstance, Tr::Params(), rt::TypeOf<typename Tr::Result>());
    }();
    return method;
}

// A new single-handler delegate of delegateClass for (target, method): the
// method must return nothing, take exactly `params` (a reference parameter
// may be a base of the delegate's type) and be an instance method of the
// target's class, or a static one with no target; otherwise
// ArgumentException.  A null method raises ArgumentNullException.
System::MulticastDelegate* Create(rt::RuntimeClass* delegateClass, const std::vector<const rt::RuntimeType*>& params,
                                  System::Object* target, rt::RuntimeMethod* method);
// The same for a delegate type whose methods return `ret`.
System::MulticastDelegate* CreateWithResult(rt::RuntimeClass* delegateClass, const std::vector<const rt::RuntimeType*>& params,
                                            const rt::RuntimeType* ret, System::Object* target, rt::RuntimeMethod* method);

// The class library's combination and removal (removal takes out the last
// occurrence of value's handler list; an empty result is null).
System::Delegate* Combine(System::Delegate* a, System::Delegate* b);
System::Delegate* Remove(System::Delegate* source, System::Delegate* value);
// Every handler in order; args as the runtime's invokers take them.
void Invoke(System::Delegate* d, void** args);
int32_t HandlerCount(System::Delegate* d);
System::Delegate* Handler(System::Delegate* d, int32_t index);

// Combines value into (or removes it from) a delegate field shared between
// threads, retried until no other thread changed the field in between; a
// result that is not a Handler raises InvalidCastException.
template<class Handler>
void ExchangeField(Handler*& slot, Handler* value, bool add)
{
    std::atomic_ref<Handler*> field(slot);
    Handler* seen = field.load(std::memory_order_acquire);
    for (;;)
    {
        System::Delegate* changed = add ? Combine(seen, value) : Remove(seen, value);
        if (changed != nullptr && changed->rt_class != rt::ClassOf<Handler>())
            Api::RaiseInvalidCast("Specified cast is not valid.");
        if (field.compare_exchange_weak(seen, static_cast<Handler*>(changed), std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

template<class T>
inline void* ArgSlot(T& value)
{
    if constexpr (rt::IsRef<T>::value)
        return value.GetObject();
    else
        return &value;
}
}  // namespace Delegates

namespace Events
{
inline constexpr const char* kActionNames[] = {"ZeruzAction", "ZeruzAction`1", "ZeruzAction`2", "ZeruzAction`3", "ZeruzAction`4"};

// ZeruzAction, ZeruzAction<T0> .. ZeruzAction<T0,T1,T2,T3>.
template<class... T>
struct ZeruzAction : System::MulticastDelegate
{
    static_assert(sizeof...(T) <= 4, "at most four arguments");

    void Invoke(T... args)
    {
        void* slots[sizeof...(T) + 1] = {Delegates::ArgSlot(args)...};
        Delegates::Invoke(this, slots);
    }

    static std::vector<const rt::RuntimeType*> Params() { return {rt::TypeOf<T>()...}; }
    // A delegate for a method found through metadata (ArgumentException when
    // its signature does not fit).
    static ZeruzAction* Create(Ref<System::Object> target, rt::RuntimeMethod* method)
    {
        return static_cast<ZeruzAction*>(Delegates::Create(rt::ClassOf<ZeruzAction>(), Params(), target.GetObject(), method));
    }
    // A delegate for a member function of a managed class, or for a static
    // function (target null).
    template<auto F>
    static ZeruzAction* Bind(Ref<System::Object> target = nullptr)
    {
        return Create(target, Delegates::MethodOf<F>());
    }

    typedef rt::TypeList<T...> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ZeruzAction, System::MulticastDelegate, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", kActionNames[sizeof...(T)],
                        static_cast<int>(sizeof...(T)))
    {
        b.template Method<&ZeruzAction::Invoke>("Invoke");
    }
};
}  // namespace Events
}  // namespace ZeruzEngine
