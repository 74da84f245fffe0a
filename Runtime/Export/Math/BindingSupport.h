// Small pieces of the internal-call frame used by these implementations.
#pragma once
#include "platform/managed/Corlib.h"

namespace math_bindings
{
// The native address in the first field of a pointer-owning managed object.
inline void* NativeOf(System::Object* self)
{
    return self == nullptr ? nullptr : *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + 16);
}

// ArgumentNullException naming the parameter.
[[noreturn]] void RaiseArgumentNull(const char* parameter);

// The native record of self, raising ArgumentNullException "_zeruz_self"
// when the object or its address is null.
template<class T>
inline T* SelfOf(System::Object* self)
{
    void* p = NativeOf(self);
    if (p == nullptr)
        RaiseArgumentNull("_zeruz_self");
    return static_cast<T*>(p);
}
}  // namespace math_bindings
