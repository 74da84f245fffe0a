// Listener calls of the engine's events: each wraps one action delegate,
// skips its listener once the listener's engine object is destroyed, and
// can be invoked with typed arguments or with an object array.
#pragma once
#include <atomic>
#include <tuple>
#include <utility>

#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace ZeruzEngine
{
namespace Events
{
using System::Reflection::MethodInfo;
typedef rt::Array<Ref<System::Object>> ObjectArray;

struct BaseInvokableCall : System::Object
{
    void Ctor() {}
    // Target first, then the function.
    void Ctor(Ref<System::Object> target, Ref<MethodInfo> function);

    virtual void Invoke(Ref<ObjectArray> args) = 0;
    virtual bool Find(Ref<System::Object> targetObj, Ref<MethodInfo> method) = 0;

    // True while the delegate's target lives (targets that are not engine
    // objects, and static methods, always live).
    static bool AllowInvoke(System::Delegate* d);

    // An argument that is neither null nor of type T raises ArgumentException.
    template<class T>
    static void ThrowOnInvalidArg(System::Object* arg)
    {
        if (arg == nullptr)
            return;
        rt::RuntimeClass* expected = rt::ClassOf<T>();
        bool fits = rt::IsRef<T>::value ? RuntimeClassIsSubclassOf(arg->rt_class, expected, true) : arg->rt_class == expected;
        if (!fits)
            ThrowWrongType(arg->rt_class, expected);
    }
    [[noreturn]] static void ThrowWrongType(rt::RuntimeClass* actual, rt::RuntimeClass* expected);
    [[noreturn]] static void ThrowWrongCount();

    ZERUZ_CLASS(BaseInvokableCall, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "BaseInvokableCall") {}

protected:
    static bool FindIn(System::Delegate* d, Ref<System::Object> targetObj, Ref<MethodInfo> method);

    // Element -> argument: references by a checked cast (null stays null),
    // values by unboxing (null raises NullReferenceException).
    template<class T>
    static T Convert(System::Object* o)
    {
        if constexpr (rt::IsRef<T>::value)
        {
            typedef typename rt::IsRef<T>::Pointee P;
            if (o == nullptr)
                return T();
            if (!RuntimeClassIsSubclassOf(o->rt_class, rt::ClassOf<P>(), true))
                Api::RaiseInvalidCast("Specified cast is not valid.");
            return T(rt::FromObject<P>(o));
        }
        else
        {
            if (o == nullptr)
                Api::RaiseNullReference();
            if (o->rt_class != rt::ClassOf<T>())
                Api::RaiseInvalidCast("Specified cast is not valid.");
            return rt::Unbox<T>(o);
        }
    }
};

inline constexpr const char* kCallNames[] = {"InvokableCall", "InvokableCall`1", "InvokableCall`2", "InvokableCall`3", "InvokableCall`4"};

// InvokableCall (no arguments) and InvokableCall<T0> .. <T0,T1,T2,T3>.
template<class... T>
struct InvokableCall : BaseInvokableCall
{
    typedef ZeruzAction<T...> Action;
    Action* Delegate;

    void Ctor(Ref<System::Object> target, Ref<MethodInfo> theFunction)
    {
        BaseInvokableCall::Ctor(target, theFunction);
        add_Delegate(Action::Create(target, theFunction->_impl));
    }
    void Ctor(Ref<Action> action)
    {
        BaseInvokableCall::Ctor();
        add_Delegate(action);
    }

    // Published with a compare-and-swap so concurrent adds lose nothing.
    void add_Delegate(Ref<Action> value) { Exchange(value.Get(), true); }
    void remove_Delegate(Ref<Action> value) { Exchange(value.Get(), false); }

    virtual void Invoke(T... args)
    {
        Action* d = std::atomic_ref<Action*>(Delegate).load(std::memory_order_acquire);
        if (AllowInvoke(d))
            d->Invoke(args...);
    }
    void Invoke(Ref<ObjectArray> args) override
    {
        if constexpr (sizeof...(T) == 0)
            Invoke();
        else
            InvokeArray(args.Get(), std::index_sequence_for<T...>{});
    }
    bool Find(Ref<System::Object> targetObj, Ref<MethodInfo> method) override
    {
        return FindIn(std::atomic_ref<Action*>(Delegate).load(std::memory_order_acquire), targetObj, method);
    }

    typedef rt::TypeList<T...> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(InvokableCall, BaseInvokableCall, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", kCallNames[sizeof...(T)],
                        static_cast<int>(sizeof...(T)))
    {
        b.Field("Delegate", &InvokableCall::Delegate, rt::kFieldPrivate);
    }

protected:
    // The call for a method whose one reference parameter is argClass (a
    // stored-argument call closed over a type known only from data).
    void CtorForClass(Ref<System::Object> target, Ref<MethodInfo> theFunction, rt::RuntimeClass* argClass)
    {
        BaseInvokableCall::Ctor(target, theFunction);
        add_Delegate(static_cast<Action*>(
            Delegates::Create(rt::ClassOf<Action>(), {&argClass->byval}, target.GetObject(), theFunction->_impl)));
    }

private:
    void Exchange(Action* value, bool add) { Delegates::ExchangeField(Delegate, value, add); }

    template<size_t... I>
    void InvokeArray(ObjectArray* args, std::index_sequence<I...>)
    {
        if (args == nullptr)
            Api::RaiseNullReference();
        if (args->get_Length() != static_cast<int32_t>(sizeof...(T)))
            ThrowWrongCount();
        (ThrowOnInvalidArg<T>(args->data()[I].Get()), ...);
        Action* d = std::atomic_ref<Action*>(Delegate).load(std::memory_order_acquire);
        if (!AllowInvoke(d))
            return;
        // Converted in order, then one call.
        std::tuple<T...> converted{Convert<T>(args->data()[I].Get())...};
        d->Invoke(std::get<I>(converted)...);
    }
};

// A call that always passes its stored argument.
template<class T0>
struct CachedInvokableCall : InvokableCall<T0>
{
    T0 m_Arg1;

    void Ctor(Ref<ZeruzEngine::Object> target, Ref<MethodInfo> theFunction, T0 argument)
    {
        InvokableCall<T0>::Ctor(Ref<System::Object>(target), theFunction);
        m_Arg1 = argument;
    }
    // The stored-argument call for an engine-object parameter of argClass.
    void CtorForClass(Ref<ZeruzEngine::Object> target, Ref<MethodInfo> theFunction, rt::RuntimeClass* argClass, T0 argument)
    {
        InvokableCall<T0>::CtorForClass(Ref<System::Object>(target), theFunction, argClass);
        m_Arg1 = argument;
    }

    void Invoke(Ref<ObjectArray>) override { InvokableCall<T0>::Invoke(m_Arg1); }
    void Invoke(T0) override { InvokableCall<T0>::Invoke(m_Arg1); }

    typedef rt::TypeList<T0> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(CachedInvokableCall, InvokableCall<T0>, ZERUZ_CORE_MODULE, "ZeruzEngine.Events", "CachedInvokableCall`1", 1)
    {
        b.Field("m_Arg1", &CachedInvokableCall::m_Arg1, rt::kFieldPrivate);
    }
};
}  // namespace Events
}  // namespace ZeruzEngine
