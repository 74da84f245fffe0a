/*
 * Builds, combines, removes and invokes delegates over the runtime's method records. Creation
 * checks a method's signature and target once, and invocation then calls through the stored
 * invoker without checking again. Combining and removing flatten their operands into plain vectors
 * of single handlers and build a fresh delegate from the result, so an existing delegate's list is
 * never altered and can be walked while a field that held it changes. MethodInfo wraps the same
 * records for script code.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

#include <mutex>

#include "platform/managed/ManagedRuntime.h"

namespace System::Reflection
{
bool MethodInfo::Equals(const Object* other) const
{
    // A null or an object of another type fails the cast and compares unequal.
    auto* m = dynamic_cast<const MethodInfo*>(other);
    return m != nullptr && m->_impl == _impl;
}

int32_t MethodInfo::GetHashCode() const
{
    // Hashes the record's address, the same thing Equals compares, so equal wrappers have equal
    // hashes. The shift drops the low bits, which alignment leaves the same for every record.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(_impl) >> 3);
}

Ref<String> MethodInfo::get_Name()
{
    return _impl != nullptr ? rt::NewString(_impl->name.c_str()) : nullptr;
}

Ref<MethodInfo> MethodInfo::For(rt::RuntimeMethod* method)
{
    if (method == nullptr)
        return nullptr;
    // Each call makes a new wrapper, so compare wrappers with Equals and not by address.
    MethodInfo* info = rt::New<MethodInfo>();
    info->_impl = method;
    return info;
}
}  // namespace System::Reflection

ZERUZ_REGISTER(System::Reflection::MethodInfo)

namespace ZeruzEngine
{
namespace Delegates
{
namespace
{
const char kBindFailed[] =
    "Cannot bind to the target method because its signature or security transparency is not compatible with that of the delegate type.";

// Tells whether a method parameter (actual) accepts what the delegate passes (expected). If the
// delegate passes a Texture, a method taking System::Object fits; a delegate passing
// System::Object does not fit a method taking Texture. Value types must match exactly, because
// their slots hold the address of the raw value and no conversion takes place.
bool ParamFits(const rt::RuntimeType* expected, const rt::RuntimeType* actual)
{
    if (expected == nullptr || actual == nullptr || expected->byRef != actual->byRef)
        return false;
    if (expected->klass == actual->klass)
        return true;
    rt::RuntimeClass* e = expected->klass;
    rt::RuntimeClass* a = actual->klass;
    if (e == nullptr || a == nullptr || e->valueType || a->valueType)
        return false;
    // A reference parameter may take a base of the delegate's argument type.
    return a == rt::ClassOf<System::Object>() || RuntimeClassIsSubclassOf(e, a, true);
}

// Flattens a delegate: null gives an empty vector, a single handler gives itself, and a combined
// one gives its list. Combine flattens both sides first, so the lists it stores hold single
// handlers and one level is enough.
std::vector<System::Delegate*> Handlers(System::Delegate* d)
{
    std::vector<System::Delegate*> out;
    if (d == nullptr)
        return out;
    auto* m = dynamic_cast<System::MulticastDelegate*>(d);
    if (m != nullptr && m->delegates.Get() != nullptr)
    {
        auto* list = m->delegates.Get();
        for (int32_t i = 0; i < list->get_Length(); ++i)
            out.push_back(list->data()[i].Get());
    }
    else
        out.push_back(d);
    return out;
}

bool SameHandler(System::Delegate* a, System::Delegate* b)
{
    // Compares contents, not addresses, so a newly created delegate for the same target and method
    // can remove one added earlier.
    return a->m_target.Get() == b->m_target.Get() && a->method == b->method && a->rt_class == b->rt_class;
}

// The handler lists live in memory the collector does not scan: the
// delegates they came from stay in registers or on the stack until the new
// delegate holds them, so a collection on another thread cannot free them.
inline void KeepDelegateAlive(const System::Delegate* d) { asm volatile("" : : "r"(d) : "memory"); }

System::Delegate* FromHandlers(rt::RuntimeClass* klass, const std::vector<System::Delegate*>& handlers)
{
    if (handlers.empty())
        return nullptr;
    // One remaining handler is returned as the existing object, which keeps lists for two or more
    // handlers.
    if (handlers.size() == 1)
        return handlers[0];
    auto* d = static_cast<System::MulticastDelegate*>(rt::NewObject(klass));
    auto* list = rt::NewArray<Ref<System::Delegate>>(static_cast<int64_t>(handlers.size()));
    for (size_t i = 0; i < handlers.size(); ++i)
        list->data()[i] = handlers[i];
    d->delegates = list;
    // A combined delegate shows its last handler's target and method, so code reading those two
    // fields directly sees that handler alone.
    d->m_target = handlers.back()->m_target;
    d->method = handlers.back()->method;
    return d;
}
}  // namespace

rt::RuntimeMethod* FindDeclared(rt::RuntimeClass* klass, rt::InvokerFn invoke)
{
    // Walks from the class up through its parents, so the most derived declaration wins. The
    // invoker's address identifies the function; a null class finds nothing.
    for (; klass != nullptr; klass = klass->parent)
        for (rt::RuntimeMethod* m : klass->methods)
            if (m->invoke == invoke)
                return m;
    return nullptr;
}

rt::RuntimeMethod* MakeNativeMethod(rt::RuntimeClass* klass, rt::InvokerFn invoke, bool instance,
                                    std::vector<const rt::RuntimeType*> params, const rt::RuntimeType* ret)
{
    // Kept for the life of the process, like every metadata record: the list
    // that holds them is never destroyed.
    static std::mutex lock;
    // The lock guards only this shared list. The record is filled in after the lock is released,
    // which works because the caller gets it only on return.
    static auto* const records = new std::vector<rt::RuntimeMethod*>();
    auto* m = new rt::RuntimeMethod();
    {
        std::lock_guard<std::mutex> guard(lock);
        records->push_back(m);
    }
    m->name = "<native>";
    m->klass = klass;
    m->flags = rt::kMethodPublic | (instance ? 0u : rt::kMethodStatic);
    m->returnType = ret;
    m->params = std::move(params);
    m->invoke = invoke;
    return m;
}

System::MulticastDelegate* Create(rt::RuntimeClass* delegateClass, const std::vector<const rt::RuntimeType*>& params,
                                  System::Object* target, rt::RuntimeMethod* method)
{
    return CreateWithResult(delegateClass, params, nullptr, target, method);
}

System::MulticastDelegate* CreateWithResult(rt::RuntimeClass* delegateClass, const std::vector<const rt::RuntimeType*>& params,
                                            const rt::RuntimeType* ret, System::Object* target, rt::RuntimeMethod* method)
{
    if (method == nullptr)
        Api::RaiseArgumentNull("method");
    // A missing return type counts as void, and a null ret asks for a method that returns nothing.
    // Otherwise the classes must be identical; a derived return type is refused.
    const bool returnsNothing = method->returnType == nullptr || method->returnType->kind == rt::kTypeVoid;
    const bool returnFits = ret == nullptr ? returnsNothing : (!returnsNothing && method->returnType->klass == ret->klass);
    bool fits = method->invoke != nullptr && !method->generic && method->params.size() == params.size() && returnFits;
    // The counts were compared above, and a false fits stops the loop before its first step, so
    // method->params is not indexed past its end.
    for (size_t i = 0; fits && i < params.size(); ++i)
        fits = ParamFits(params[i], method->params[i]);
    const bool isStatic = (method->flags & rt::kMethodStatic) != 0;
    if (fits && isStatic)
        fits = target == nullptr;
    // The target's class must be or derive from the method's class. A record without a class skips
    // that test but still needs a target.
    if (fits && !isStatic)
        fits = target != nullptr && (method->klass == nullptr || RuntimeClassIsSubclassOf(target->rt_class, method->klass, true));
    if (!fits)
        Api::RaiseArgument(kBindFailed);
    auto* d = static_cast<System::MulticastDelegate*>(rt::NewObject(delegateClass));
    d->m_target = target;
    d->method = method;
    return d;
}

System::Delegate* Combine(System::Delegate* a, System::Delegate* b)
{
    // With one side null the other comes back as the same object, before the class comparison is
    // reached.
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->rt_class != b->rt_class)
        Api::RaiseArgument("Delegates must be of the same type.");
    std::vector<System::Delegate*> all = Handlers(a);
    for (System::Delegate* d : Handlers(b))
        all.push_back(d);
    System::Delegate* combined = FromHandlers(a->rt_class, all);
    KeepDelegateAlive(a);
    KeepDelegateAlive(b);
    return combined;
}

System::Delegate* Remove(System::Delegate* source, System::Delegate* value)
{
    if (source == nullptr)
        return nullptr;
    if (value == nullptr)
        return source;
    std::vector<System::Delegate*> all = Handlers(source);
    std::vector<System::Delegate*> part = Handlers(value);
    // This test must come before the loop, whose unsigned subtraction would wrap if part were the
    // longer list.
    if (part.size() > all.size())
        return source;
    // Searches backwards for a contiguous run. With handlers A, B, A, B and value A, B, start
    // begins at 3, is lowered to 2 before the body, and matches there, leaving A, B. The decrement
    // inside the condition lets start 0 be tested without running below zero.
    for (size_t start = all.size() - part.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t i = 0; match && i < part.size(); ++i)
            match = SameHandler(all[start + i], part[i]);
        if (!match)
            continue;
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(start), all.begin() + static_cast<std::ptrdiff_t>(start + part.size()));
        System::Delegate* rest = FromHandlers(source->rt_class, all);
        KeepDelegateAlive(source);
        KeepDelegateAlive(value);
        return rest;
    }
    // No match leaves the source as it was, and the same object is returned.
    return source;
}

void Invoke(System::Delegate* d, void** args)
{
    if (d == nullptr)
        Api::RaiseNullReference();
    auto* m = dynamic_cast<System::MulticastDelegate*>(d);
    if (m == nullptr || m->delegates.Get() == nullptr)
    {
        d->method->invoke(d->m_target.Get(), args);
        return;
    }
    // Walked in the delegate's own managed list, which stays in use (and so
    // in sight of the collector) to the last handler: a handler that removes
    // the others from their field leaves them nowhere else.
    rt::Array<Ref<System::Delegate>>* list = m->delegates.Get();
    for (int32_t i = 0; i < list->get_Length(); ++i)
    {
        System::Delegate* h = list->data()[i].Get();
        h->method->invoke(h->m_target.Get(), args);
    }
}

int32_t HandlerCount(System::Delegate* d)
{
    return static_cast<int32_t>(Handlers(d).size());
}

System::Delegate* Handler(System::Delegate* d, int32_t index)
{
    // A null delegate has no handlers, so every index raises.
    std::vector<System::Delegate*> all = Handlers(d);
    if (index < 0 || static_cast<size_t>(index) >= all.size())
        rt::RaiseIndexOutOfRange();
    return all[static_cast<size_t>(index)];
}
}  // namespace Delegates
}  // namespace ZeruzEngine
