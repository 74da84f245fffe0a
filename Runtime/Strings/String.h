// The engine's string of 8-bit characters.
//
// Short strings (up to 15 characters) live inside the object; longer ones on
// the heap under the string's own memory label.  A string may also borrow text
// it does not own (a literal, a constant name): it never writes to or frees
// borrowed text and takes a private copy on its first write.  Text is always
// NUL-terminated in storage and the size is kept separately, so embedded NUL
// bytes are allowed.
//
// Only the char form is instantiated; the bodies of the non-trivial members
// live in String.cpp so that this widely included header stays light.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <type_traits>

#include "Runtime/Memory/MemLabel.h"

namespace core
{
template<class T>
struct StringStorageDefault
{
    static_assert(sizeof(T) == 1, "the engine string holds 8-bit characters");
    typedef T value_type;
};

template<class T, class Storage = StringStorageDefault<T>>
class basic_string
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;

    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t kEmbeddedCapacity = 15;

    // Construction.  A copy keeps the source's label (and stays borrowed when
    // the source is borrowed) unless a label is given.
    basic_string() noexcept : m_Data(nullptr), m_Size(0), m_Label(kMemString) { m_Buffer.capacity = 0; }
    explicit basic_string(MemLabelId label) noexcept : m_Data(nullptr), m_Size(0), m_Label(label) { m_Buffer.capacity = 0; }
    basic_string(const T* s) : basic_string(kMemString) { assign(s, s ? std::strlen(s) : 0); }
    basic_string(const T* s, MemLabelId label) : basic_string(label) { assign(s, s ? std::strlen(s) : 0); }
    basic_string(const T* s, size_t n, MemLabelId label = kMemString) : basic_string(label) { assign(s, n); }
    basic_string(size_t n, T c, MemLabelId label = kMemString) : basic_string(label) { assign(n, c); }
    basic_string(const basic_string& other) : m_Data(nullptr), m_Size(other.m_Size), m_Label(other.m_Label)
    {
        // An embedded source: copy its text and NUL only (copying the whole
        // buffer right after a short write stalls on store forwarding).
        if (other.m_Data == nullptr)
        {
            std::memcpy(m_Buffer.embedded, other.m_Buffer.embedded, static_cast<size_t>(other.m_Size) + 1);
            return;
        }
        m_Size = 0;
        m_Buffer.capacity = 0;
        assign(other);
    }
    basic_string(const basic_string& other, MemLabelId label) : basic_string(label) { assign(other); }
    basic_string(const basic_string& other, size_t pos, size_t n = npos);
    basic_string(basic_string&& other) noexcept;
    ~basic_string() { deallocate_storage(); }

    basic_string& operator=(const basic_string& other) { return assign(other); }
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const T* s) { return assign(s, std::strlen(s)); }
    basic_string& operator=(T c) { return assign(&c, 1); }

    // Assignment.  The string's own label is kept.
    basic_string& assign(const T* s, size_t n)
    {
        // Fast path: short text into an embedded string, from elsewhere.
        if (m_Data == nullptr && n <= kEmbeddedCapacity && (s < m_Buffer.embedded || s >= m_Buffer.embedded + 16))
        {
            if (n != 0)
                std::memcpy(m_Buffer.embedded, s, n);
            m_Buffer.embedded[n] = 0;
            m_Size = n;
            return *this;
        }
        return assign_slow(s, n);
    }
    basic_string& assign(const T* s) { return assign(s, std::strlen(s)); }
    basic_string& assign(const basic_string& other);
    basic_string& assign(const basic_string& other, size_t pos, size_t n = npos);
    basic_string& assign(size_t n, T c);
    template<class P, class = std::enable_if_t<std::is_pointer_v<P>>>
    basic_string& assign(P first, P last) { return assign(first, static_cast<size_t>(last - first)); }
    // Become a borrowed view of text that must outlive the string.
    basic_string& assign_external(const T* s, size_t n);
    basic_string& assign_external(const T* s) { return assign_external(s, std::strlen(s)); }

    // Capacity.
    size_t size() const noexcept { return m_Size; }
    size_t length() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    // Characters the storage holds without moving (the size when borrowed).
    size_t capacity() const noexcept
    {
        if (m_Data == nullptr)
            return kEmbeddedCapacity;
        return m_Buffer.capacity != 0 ? static_cast<size_t>(m_Buffer.capacity) : m_Size;
    }
    static constexpr size_t max_size() noexcept { return static_cast<size_t>(INT64_MAX) - 1; }
    void resize(size_t n, bool geometric = false);
    void resize(size_t n, T c);
    void reserve(size_t n);
    void shrink_to_fit();
    void clear() { resize(0); }
    // Frees owned storage and leaves an empty embedded string.
    void deallocate();

    // State of the storage.
    bool is_embedded() const noexcept { return m_Data == nullptr; }
    bool owns_data() const noexcept { return m_Data == nullptr || m_Buffer.capacity != 0; }
    bool is_external() const noexcept { return m_Data != nullptr && m_Buffer.capacity == 0; }
    MemLabelId get_memory_label() const noexcept { return m_Label; }
    // Sets the label of future heap blocks; only valid while nothing is owned
    // on the heap (otherwise the block would be freed under the wrong label).
    void set_memory_label(MemLabelId label);

    // Access.  Reading never copies borrowed text; the mutable forms do.
    const T* c_str() const noexcept { return m_Data != nullptr ? m_Data : m_Buffer.embedded; }
    const T* data() const noexcept { return c_str(); }
    T* data() { return begin(); }
    iterator begin()
    {
        if (is_external())
            make_private_copy();
        return mutable_storage();
    }
    iterator end() { return begin() + m_Size; }
    const_iterator begin() const noexcept { return c_str(); }
    const_iterator end() const noexcept { return c_str() + m_Size; }
    const_iterator cbegin() const noexcept { return c_str(); }
    const_iterator cend() const noexcept { return c_str() + m_Size; }
    const T& operator[](size_t i) const noexcept { return c_str()[i]; }
    T& operator[](size_t i) { return begin()[i]; }
    const T& at(size_t i) const;
    T& at(size_t i);
    const T& front() const noexcept { return c_str()[0]; }
    const T& back() const noexcept { return c_str()[m_Size - 1]; }
    T& front() { return begin()[0]; }
    T& back() { return begin()[m_Size - 1]; }

    // Appending.  Growth is geometric.
    basic_string& append(const T* s, size_t n)
    {
        // Fast path: room in storage this string owns.
        size_t newSize = static_cast<size_t>(m_Size) + n;
        if (m_Data == nullptr ? newSize <= kEmbeddedCapacity : (m_Buffer.capacity != 0 && m_Buffer.capacity >= newSize))
        {
            T* dst = mutable_storage();
            std::memmove(dst + m_Size, s, n);
            dst[newSize] = 0;
            m_Size = newSize;
            return *this;
        }
        return append_slow(s, n);
    }
    basic_string& append(const T* s) { return append(s, std::strlen(s)); }
    basic_string& append(const basic_string& s) { return append(s.c_str(), s.size()); }
    basic_string& append(const basic_string& s, size_t pos, size_t n = npos);
    basic_string& append(size_t n, T c);
    template<class P, class = std::enable_if_t<std::is_pointer_v<P>>>
    basic_string& append(P first, P last) { return append(first, static_cast<size_t>(last - first)); }
    void push_back(T c)
    {
        size_t newSize = static_cast<size_t>(m_Size) + 1;
        if (m_Data == nullptr ? newSize <= kEmbeddedCapacity : (m_Buffer.capacity != 0 && m_Buffer.capacity >= newSize))
        {
            T* dst = mutable_storage();
            dst[m_Size] = c;
            dst[newSize] = 0;
            m_Size = newSize;
            return;
        }
        append_slow(&c, 1);
    }
    void pop_back() { resize(m_Size - 1); }
    basic_string& operator+=(const basic_string& s) { return append(s.c_str(), s.size()); }
    basic_string& operator+=(const T* s) { return append(s, std::strlen(s)); }
    basic_string& operator+=(T c)
    {
        push_back(c);
        return *this;
    }

    // Editing.  Positions past the end are clamped to the end.
    basic_string& insert(size_t pos, const T* s, size_t n);
    basic_string& insert(size_t pos, const T* s) { return insert(pos, s, std::strlen(s)); }
    basic_string& insert(size_t pos, const basic_string& s) { return insert(pos, s.c_str(), s.size()); }
    basic_string& insert(size_t pos, size_t n, T c);
    basic_string& erase(size_t pos = 0, size_t n = npos);
    iterator erase(iterator first, iterator last);
    basic_string& replace(size_t pos, size_t n, const T* s, size_t sn);
    basic_string& replace(size_t pos, size_t n, const T* s) { return replace(pos, n, s, std::strlen(s)); }
    basic_string& replace(size_t pos, size_t n, const basic_string& s) { return replace(pos, n, s.c_str(), s.size()); }
    void swap(basic_string& other) noexcept;

    // Substrings carry this string's label.
    basic_string substr(size_t pos = 0, size_t n = npos) const;

    // Searches.  Positions are byte indices; npos when not found.
    size_t find(const T* s, size_t pos, size_t n) const noexcept;
    size_t find(const T* s, size_t pos = 0) const noexcept { return find(s, pos, std::strlen(s)); }
    size_t find(const basic_string& s, size_t pos = 0) const noexcept { return find(s.c_str(), pos, s.size()); }
    size_t find(T c, size_t pos = 0) const noexcept;
    size_t rfind(const T* s, size_t pos, size_t n) const noexcept;
    size_t rfind(const T* s, size_t pos = npos) const noexcept { return rfind(s, pos, std::strlen(s)); }
    size_t rfind(const basic_string& s, size_t pos = npos) const noexcept { return rfind(s.c_str(), pos, s.size()); }
    size_t rfind(T c, size_t pos = npos) const noexcept;
    size_t find_first_of(const T* set, size_t pos = 0) const noexcept;
    size_t find_first_of(T c, size_t pos = 0) const noexcept { return find(c, pos); }
    size_t find_last_of(const T* set, size_t pos = npos) const noexcept;
    size_t find_last_of(T c, size_t pos = npos) const noexcept { return rfind(c, pos); }
    size_t find_first_not_of(const T* set, size_t pos = 0) const noexcept;
    size_t find_last_not_of(const T* set, size_t pos = npos) const noexcept;

    // Comparison.  compare(s, mode) walks this string against a C string:
    // mode 1 folds ASCII letters, any other mode compares bytes; the result
    // is the difference of the first differing (unsigned) bytes.
    int compare(const T* s, int mode) const noexcept;
    // Byte-wise ordering over the shorter length; the shorter string is less.
    int compare(const basic_string& other) const noexcept { return compare_bytes(other.c_str(), other.size()); }
    int compare(const T* s) const noexcept { return compare_bytes(s, std::strlen(s)); }
    int compare(size_t pos, size_t n, const basic_string& other) const noexcept;
    int compare_bytes(const T* s, size_t n) const noexcept;

private:
    union Buffer
    {
        uint64_t capacity;
        T embedded[16];
    };

    T* mutable_storage() noexcept { return m_Data != nullptr ? m_Data : m_Buffer.embedded; }
    void deallocate_storage() noexcept
    {
        if (m_Data != nullptr && m_Buffer.capacity != 0)
            free_block();
    }
    void free_block() noexcept;
    basic_string& assign_slow(const T* s, size_t n);
    basic_string& append_slow(const T* s, size_t n);
    // New storage for n characters, the old content not kept.
    void allocate(size_t n);
    // New storage for n characters keeping the text.
    void reallocate(size_t n);
    void make_private_copy() { reallocate(m_Size); }
    void grow_for(size_t n, bool geometric);

    T* m_Data;
    Buffer m_Buffer;
    uint64_t m_Size;
    MemLabelId m_Label;
};

extern template class basic_string<char, StringStorageDefault<char>>;

typedef basic_string<char> string;

// Equality and ordering.  == compares length and bytes; < is byte-wise with
// the shorter string less when one is a prefix of the other.
template<class T, class S>
inline bool operator==(const basic_string<T, S>& a, const basic_string<T, S>& b) noexcept
{
    return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}
template<class T, class S>
inline bool operator==(const basic_string<T, S>& a, const T* b) noexcept
{
    size_t n = std::strlen(b);
    return a.size() == n && std::memcmp(a.c_str(), b, n) == 0;
}
template<class T, class S>
inline bool operator==(const T* a, const basic_string<T, S>& b) noexcept { return b == a; }
template<class T, class S>
inline bool operator!=(const basic_string<T, S>& a, const basic_string<T, S>& b) noexcept { return !(a == b); }
template<class T, class S>
inline bool operator!=(const basic_string<T, S>& a, const T* b) noexcept { return !(a == b); }
template<class T, class S>
inline bool operator!=(const T* a, const basic_string<T, S>& b) noexcept { return !(b == a); }
template<class T, class S>
inline bool operator<(const basic_string<T, S>& a, const basic_string<T, S>& b) noexcept { return a.compare(b) < 0; }
template<class T, class S>
inline bool operator>(const basic_string<T, S>& a, const basic_string<T, S>& b) noexcept { return b.compare(a) < 0; }
template<class T, class S>
inline bool operator<=(const basic_string<T, S>& a, const basic_string<T, S>& b) noexcept { return a.compare(b) <= 0; }
template<class T, class S>
inline bool operator>=(const basic_string<T, S>& a, const basic_string<T, S>& b) noexcept { return a.compare(b) >= 0; }

// Concatenation: the result carries the label of the engine-string operand
// (the left one when both are engine strings).
string operator+(const string& a, const string& b);
string operator+(const string& a, const char* b);
string operator+(const char* a, const string& b);
string operator+(const string& a, char b);
string operator+(string&& a, const string& b);
string operator+(string&& a, const char* b);
string operator+(string&& a, char b);

template<class T, class S>
inline void swap(basic_string<T, S>& a, basic_string<T, S>& b) noexcept { a.swap(b); }

std::ostream& operator<<(std::ostream& os, const string& s);
}

// The type name the engine's type descriptions use for the engine string.
inline constexpr const char kEngineStringTypeName[] = "basic_string<char, core::StringStorageDefault<char> >";
