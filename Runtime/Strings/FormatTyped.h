// Brace-placeholder formatting.
//
// FormatIndexed substitutes up to ten C strings into "{0}" to "{9}".
// FormatTyped takes an argument table (one per call-site signature), with
// indexed or named placeholders, a field width and a format style:
// "{index[,width][:style]}" or "{name[,width][:style]}".  The variadic helpers
// FormatTypedArgs / FormatTypedArgsInto build the table for a call site.
#pragma once
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "Runtime/Strings/String.h"
#include "Runtime/Strings/StringRef.h"

// Arguments after the tenth are ignored; the list ends at the first null,
// which must be passed.
core::string FormatIndexed(const char* format, ...) __attribute__((sentinel));
// The same with an explicit argument array.
core::string FormatIndexedArray(const char* format, const char* const* arguments, int count);

// Appends the text of one argument.  valuePointer points at the pointer to
// the argument's value (for a named argument: its value record, whose first
// member is the value).
typedef void (*FormatArgumentFormatter)(core::string& output, core::string_ref style, const void* const* valuePointer);

struct FormatArgumentEntry
{
    FormatArgumentFormatter formatter;
    // For named arguments: a size_t with the offset of the name (a
    // const char*) within the value record.  Otherwise free for the type.
    const void* typeData;
};

struct FormatArgumentTable
{
    int32_t count;
    uint32_t namedMask; // bit i set when argument i carries a name
    const FormatArgumentEntry* entries;
};

// The result has the label "TempAlloc".
core::string FormatTyped(core::string_ref format, const FormatArgumentTable& table, const void* const* arguments);
void FormatTypedInto(core::string& output, core::string_ref format, const FormatArgumentTable& table, const void* const* arguments);

// The formatters of this unit.
void FormatArgumentCString(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentString(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentInt32(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentUInt32(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentInt64(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentUInt64(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentDouble(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentFloat(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentBool(core::string& output, core::string_ref style, const void* const* valuePointer);
void FormatArgumentChar(core::string& output, core::string_ref style, const void* const* valuePointer);

// A named argument: the value, then its name.
template<class T>
struct FormatNamedArgument
{
    T value;
    const char* name;
};

template<class T>
FormatNamedArgument<std::decay_t<const T>> FormatArgumentNamed(const char* name, const T& value)
{
    return FormatNamedArgument<std::decay_t<const T>>{value, name};
}

namespace format_detail
{
template<class T, class Enable = void>
struct Traits;

#define ZERUZ_FORMAT_TRAITS(type, function) \
    template<>                              \
    struct Traits<type>                     \
    {                                       \
        static constexpr FormatArgumentFormatter formatter = &function; \
        static constexpr bool named = false; \
        static const void* TypeData() { return nullptr; } \
    }
ZERUZ_FORMAT_TRAITS(const char*, FormatArgumentCString);
ZERUZ_FORMAT_TRAITS(char*, FormatArgumentCString);
ZERUZ_FORMAT_TRAITS(core::string, FormatArgumentString);
ZERUZ_FORMAT_TRAITS(bool, FormatArgumentBool);
ZERUZ_FORMAT_TRAITS(char, FormatArgumentChar);
ZERUZ_FORMAT_TRAITS(double, FormatArgumentDouble);
ZERUZ_FORMAT_TRAITS(float, FormatArgumentFloat);
#undef ZERUZ_FORMAT_TRAITS

template<class T>
struct Traits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>>>
{
    static constexpr FormatArgumentFormatter formatter = std::is_signed_v<T>
        ? (sizeof(T) <= 4 ? &FormatArgumentInt32 : &FormatArgumentInt64)
        : (sizeof(T) <= 4 ? &FormatArgumentUInt32 : &FormatArgumentUInt64);
    static constexpr bool named = false;
    static const void* TypeData() { return nullptr; }
};

// Narrow integers are widened into the value the formatter reads.
template<class T>
using Stored = std::conditional_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && sizeof(T) < 4,
    std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>, T>;

template<class T>
struct Traits<FormatNamedArgument<T>, void>
{
    static constexpr FormatArgumentFormatter formatter = Traits<T>::formatter;
    static constexpr bool named = true;
    static const void* TypeData()
    {
        static const size_t offset = offsetof(FormatNamedArgument<T>, name);
        return &offset;
    }
};

// Scalars (numbers, pointers, decayed arrays) are copied, widened where the
// formatter reads a wider type; anything else is referred to where it is.
template<class T, bool ByValue = std::is_scalar_v<T>>
struct Holder
{
    Stored<T> value;
    explicit Holder(const Stored<T>& v) : value(v) {}
    const void* Get() const { return &value; }
};

template<class T>
struct Holder<T, false>
{
    const T* pointer;
    explicit Holder(const T& v) : pointer(&v) {}
    const void* Get() const { return pointer; }
};

template<class... Args>
const FormatArgumentTable& TableFor()
{
    static const FormatArgumentEntry entries[] = {{Traits<Stored<Args>>::formatter, Traits<Stored<Args>>::TypeData()}...};
    static const FormatArgumentTable table = [] {
        uint32_t mask = 0;
        uint32_t bit = 1;
        ((mask |= Traits<Stored<Args>>::named ? bit : 0, bit <<= 1), ...);
        return FormatArgumentTable{static_cast<int32_t>(sizeof...(Args)), mask, entries};
    }();
    return table;
}

template<class... Args>
void Run(core::string& output, core::string_ref format, const Args&... args)
{
    static_assert(sizeof...(Args) <= 32, "at most 32 arguments");
    if constexpr (sizeof...(Args) == 0)
    {
        static const FormatArgumentTable empty{0, 0, nullptr};
        FormatTypedInto(output, format, empty, nullptr);
    }
    else
    {
        std::tuple<Holder<std::decay_t<const Args>>...> holders{Holder<std::decay_t<const Args>>(args)...};
        std::apply([&](const auto&... h) {
            const void* values[] = {h.Get()...};
            FormatTypedInto(output, format, TableFor<std::decay_t<const Args>...>(), values);
        }, holders);
    }
}
}

template<class... Args>
core::string FormatTypedArgs(core::string_ref format, const Args&... args)
{
    core::string output(kMemTempAlloc);
    format_detail::Run(output, format, args...);
    return output;
}

template<class... Args>
void FormatTypedArgsInto(core::string& output, core::string_ref format, const Args&... args)
{
    format_detail::Run(output, format, args...);
}
