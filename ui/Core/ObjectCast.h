// Casts between the interfaces and classes of managed objects that the UI
// passes make many times a frame.
//
// Thread rule: main thread (the remembered offsets are not locked).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace ZeruzUI
{
// The object as type I (an interface or a class), or null.  Where I sits
// inside an object depends only on the object's dynamic type and on which
// of its subobjects the pointer designates, which the subobject's vtable
// pointer identifies; so the cross cast is made once per vtable and later
// calls add the remembered offset.  The last vtable seen is kept apart,
// since layout passes ask about runs of objects of one type.
template<class I, class From>
I* ObjectAs(From* object)
{
    static_assert(std::is_polymorphic_v<From>, "the cast needs a vtable");
    constexpr std::ptrdiff_t kNotImplemented = PTRDIFF_MIN;
    static std::unordered_map<const void*, std::ptrdiff_t> s_Offsets;
    static const void* s_LastVtable = nullptr;
    static std::ptrdiff_t s_LastOffset = kNotImplemented;
    if (object == nullptr)
        return nullptr;
    const void* vtable;
    std::memcpy(&vtable, static_cast<const void*>(object), sizeof vtable);
    std::ptrdiff_t offset;
    if (vtable == s_LastVtable)
        offset = s_LastOffset;
    else
    {
        const auto known = s_Offsets.find(vtable);
        if (known != s_Offsets.end())
            offset = known->second;
        else
        {
            I* as = dynamic_cast<I*>(object);
            offset = as == nullptr ? kNotImplemented : reinterpret_cast<const char*>(as) - reinterpret_cast<const char*>(object);
            s_Offsets.emplace(vtable, offset);
        }
        s_LastVtable = vtable;
        s_LastOffset = offset;
    }
    if (offset == kNotImplemented)
        return nullptr;
    return reinterpret_cast<I*>(reinterpret_cast<char*>(object) + offset);
}

}  // namespace ZeruzUI
