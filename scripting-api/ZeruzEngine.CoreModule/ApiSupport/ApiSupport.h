// Small services the core module's managed classes share: internal-call
// sites, raising the class library's exceptions, the composite formatting
// routine and object texts.
#pragma once
#include <atomic>
#include <string>

#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine
{
using rt::Ref;
namespace Api
{
[[noreturn]] void RaiseArgumentNull(const char* paramName);
[[noreturn]] void RaiseArgument(const std::string& message);
[[noreturn]] void RaiseInvalidCast(const std::string& message);
[[noreturn]] void RaiseNullReference();

// "Namespace.Name" of a class (nested classes as "Outer+Inner").
std::string ClassFullName(const rt::RuntimeClass* klass);

// The text an object gives: null -> empty; strings as they are; boxed
// numbers with the invariant culture; a class that declares a
// parameterless "ToString" in its metadata through it; else its class name.
std::string ObjectToText(System::Object* o);

// The module's composite formatting: "{n}" and "{n,align:format}" items
// (format ignored except for numbers "F<d>"/"N<d>"), "{{" and "}}" escapes.
// A malformed format or an index outside args raises FormatException.
Ref<System::String> Format(const std::string& format, rt::Array<Ref<System::Object>>* args);
std::string FormatText(const std::string& format, rt::Array<Ref<System::Object>>* args);

inline std::string Text(const System::String* s)
{
    return s != nullptr ? rt::ToUtf8(s) : std::string();
}
inline Ref<System::String> Str(const std::string& s)
{
    return rt::NewString(s.c_str(), s.size());
}

// One new object array of the given elements.
Ref<rt::Array<Ref<System::Object>>> ObjectArray(std::initializer_list<Ref<System::Object>> items);
}  // namespace Api
}  // namespace ZeruzEngine

