/*
 * Holds the parts of listener calls that do not depend on argument types, shared by the
 * InvokableCall templates: checks at construction, the test made before each call, listener
 * matching and the argument errors.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Events/InvokableCalls.h"

namespace ZeruzEngine
{
namespace Events
{
void BaseInvokableCall::Ctor(Ref<System::Object> target, Ref<MethodInfo> function)
{
    // A null target is refused here, so a static method reaches a call only through the
    // constructor that takes a ready action.
    if (target.Get() == nullptr)
        Api::RaiseArgumentNull("target");
    if (function.Get() == nullptr)
        Api::RaiseArgumentNull("function");
}

bool BaseInvokableCall::AllowInvoke(System::Delegate* d)
{
    if (d == nullptr)
        Api::RaiseNullReference();
    System::Object* target = d->m_target.Get();
    if (target == nullptr)
        return true;
    // Only engine objects can be destroyed while still referenced, so other targets skip the null
    // comparison.
    if (!RuntimeClassIsSubclassOf(target->rt_class, rt::ClassOf<ZeruzEngine::Object>(), false))
        return true;
    // A destroyed engine object compares equal to null.
    return !target->ScriptingEqualsNull();
}

void BaseInvokableCall::ThrowWrongType(rt::RuntimeClass* actual, rt::RuntimeClass* expected)
{
    Api::RaiseArgument(Api::FormatText("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}",
                                       Api::ObjectArray({Api::Str(Api::ClassFullName(actual)), Api::Str(Api::ClassFullName(expected))}).Get()));
}

void BaseInvokableCall::ThrowWrongCount()
{
    Api::RaiseArgument("Passed argument 'args' is of an invalid size.");
}

bool BaseInvokableCall::FindIn(System::Delegate* d, Ref<System::Object> targetObj, Ref<MethodInfo> method)
{
    if (d == nullptr)
        Api::RaiseNullReference();
    // The very object (no equality override), then the method.
    if (d->m_target.Get() != targetObj.Get())
        return false;
    // The wrapper is new, so the match relies on Equals comparing the method records; a null
    // method on either side gives false.
    Ref<MethodInfo> mine = MethodInfo::For(d->method);
    return mine.Get() != nullptr && mine->Equals(method.Get());
}
}  // namespace Events
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Events::BaseInvokableCall)
