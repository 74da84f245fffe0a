// Composite formatting of the value types' text forms: "{i}" and "{i:Fn}"
// items replaced by the boxed arguments in the order given.  Floats take a
// fixed number of decimals ("Fn", default 2), integers and bytes print in
// decimal, boxed value types print through their own text form.
#pragma once
#include <initializer_list>

#include "platform/managed/Corlib.h"

namespace ZeruzEngine
{
struct ApiStringFormat : System::Object
{
    static rt::Ref<System::String> Format(const char* format, std::initializer_list<System::Object*> args);
    ZERUZ_CLASS(ApiStringFormat, System::Object, "ZeruzEngine.CoreModule.dll", "ZeruzEngine", "ApiStringFormat") {}
};
}  // namespace ZeruzEngine
