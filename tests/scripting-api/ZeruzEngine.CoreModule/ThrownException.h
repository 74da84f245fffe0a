// What a managed exception raised by a call is, for the API tests.
#pragma once
#include <string>

#include "platform/managed/Corlib.h"

namespace apitest
{
// The class name of the managed exception raised by f, or "" for none;
// its message goes to *message when asked for.
template<class F>
std::string Thrown(F&& f, std::string* message = nullptr)
{
    try
    {
        f();
    }
    catch (System::Exception* e)
    {
        if (message != nullptr)
            *message = e->_message.Get() ? rt::ToUtf8(e->_message.Get()) : std::string();
        return e->rt_class->name;
    }
    return std::string();
}
}  // namespace apitest
