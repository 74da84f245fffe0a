// A reference to text owned by someone else: pointer and length, no NUL
// required and nothing freed.
#pragma once
#include <cstddef>
#include <cstring>

#include "Runtime/Strings/String.h"

namespace core
{
// Valid only while the viewed text stays in place: a view of a short engine string points into the
// string object itself, so it dangles once that object is gone.
template<class T>
class basic_string_ref
{
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    constexpr basic_string_ref() noexcept : m_Data(nullptr), m_Size(0) {}
    constexpr basic_string_ref(const T* s, size_t n) noexcept : m_Data(s), m_Size(n) {}
    // Null gives an empty view. Length stops at the first NUL, so text with embedded NULs needs
    // the pointer-and-length form.
    basic_string_ref(const T* s) noexcept : m_Data(s), m_Size(s ? std::strlen(s) : 0) {}
    template<class S>
    basic_string_ref(const basic_string<T, S>& s) noexcept : m_Data(s.c_str()), m_Size(s.size()) {}

    // Not necessarily NUL-terminated: a substr view can end mid-text, so pass size() along with
    // it.
    constexpr const T* data() const noexcept { return m_Data; }
    constexpr size_t size() const noexcept { return m_Size; }
    constexpr size_t length() const noexcept { return m_Size; }
    constexpr bool empty() const noexcept { return m_Size == 0; }
    constexpr const T* begin() const noexcept { return m_Data; }
    constexpr const T* end() const noexcept { return m_Data + m_Size; }
    constexpr const T& operator[](size_t i) const noexcept { return m_Data[i]; }

    // Positions past the end are clamped to the end.
    constexpr basic_string_ref substr(size_t pos, size_t n = npos) const noexcept
    {
        if (pos > m_Size)
            pos = m_Size;
        // Comparing with the remainder avoids overflow in pos + n: size 5, pos 3, n npos gives 2.
        if (n > m_Size - pos)
            n = m_Size - pos;
        return basic_string_ref(m_Data + pos, n);
    }

    bool operator==(basic_string_ref o) const noexcept
    {
        // The zero-size test keeps a default view's null pointer out of memcmp.
        return m_Size == o.m_Size && (m_Size == 0 || std::memcmp(m_Data, o.m_Data, m_Size) == 0);
    }
    bool operator!=(basic_string_ref o) const noexcept { return !(*this == o); }

    // Copies the text, so the result outlives the viewed storage.
    basic_string<T> to_string(MemLabelId label = kMemString) const { return basic_string<T>(m_Data, m_Size, label); }

private:
    const T* m_Data;
    size_t m_Size;
};

typedef basic_string_ref<char> string_ref;
}
