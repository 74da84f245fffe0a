// The calling shape of an internal call's entry point, as text, so that a
// call site and the binding registered under its name can be compared
// without calling either: one letter per result and parameter, by how the
// value crosses the call ("v" void, "b" bool, "c" 8-bit, "h" 16-bit, "i"
// 32-bit integer or enumeration, "l" 64-bit integer, "f" float, "d" double,
// "p" any pointer, "s" a struct by value), the result first, e.g. "i(pf)".
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace rt
{
template<class T>
constexpr char InternalCallShapeLetter()
{
    typedef std::remove_cv_t<T> U;
    if constexpr (std::is_void_v<U>)
        return 'v';
    else if constexpr (std::is_same_v<U, bool>)
        return 'b';
    else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U> || std::is_reference_v<T>)
        return 'p';
    else if constexpr (std::is_enum_v<U>)
        return InternalCallShapeLetter<std::underlying_type_t<U>>();
    else if constexpr (std::is_same_v<U, float>)
        return 'f';
    else if constexpr (std::is_same_v<U, double>)
        return 'd';
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 1)
        return 'c';
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 2)
        return 'h';
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 4)
        return 'i';
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8)
        return 'l';
    else
        return 's';
}

template<class Fn>
struct InternalCallShape;

template<class R, class... A>
struct InternalCallShape<R(A...)>
{
    static constexpr char value[sizeof...(A) + 4] = {InternalCallShapeLetter<R>(), '(', InternalCallShapeLetter<A>()..., ')', '\0'};
};

template<class R, class... A>
struct InternalCallShape<R (*)(A...)> : InternalCallShape<R(A...)>
{
};
}  // namespace rt
