// Byte-order reversal of stored numbers.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

// Reverses values of 2, 4 or 8 bytes in place, so 0x1234 becomes 0x3412; other sizes, single bytes
// included, stay as they are. Going through an unsigned integer with memcpy lets floats be swapped
// too.
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "swaps raw bytes");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(&value, &v, 8);
    }
}
