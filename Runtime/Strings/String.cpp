/*
 * Implements the engine string as one object with three storage states. m_Data null means the text
 * sits in m_Buffer.embedded; m_Data set with a non-zero capacity means an owned heap block; m_Data
 * set with capacity 0 means borrowed text, which has to be copied before it is written.
 * Lengthening goes through resize, which makes borrowed text private, grows the storage by way of
 * reallocate and writes the NUL. Blocks are allocated and freed under m_Label, so a block must
 * stay with the label it was made under.
 */
#include "Runtime/Strings/String.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace core
{
namespace
{
inline unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
}

template<class T, class S>
basic_string<T, S>::basic_string(const basic_string& other, size_t pos, size_t n) : basic_string(other.m_Label)
{
    assign(other, pos, n);
}

template<class T, class S>
basic_string<T, S>::basic_string(basic_string&& other) noexcept
    : m_Data(other.m_Data), m_Buffer(other.m_Buffer), m_Size(other.m_Size), m_Label(other.m_Label)
{
    // The source becomes an empty embedded string, so the block has a single owner. Borrowed text
    // stays borrowed in the new object.
    other.m_Data = nullptr;
    other.m_Buffer.capacity = 0;
    other.m_Size = 0;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // Heap blocks can only change hands when both sides free under the same
    // label; otherwise this is a plain copy.
    if (other.m_Data != nullptr && other.m_Buffer.capacity != 0 && !(other.m_Label == m_Label))
    {
        assign(other.c_str(), other.size());
        return *this;
    }
    // This object's label stays as it was. Embedded or borrowed text can be taken over under
    // differing labels because there is no block to free.
    deallocate_storage();
    m_Data = other.m_Data;
    m_Buffer = other.m_Buffer;
    m_Size = other.m_Size;
    other.m_Data = nullptr;
    other.m_Buffer.capacity = 0;
    other.m_Size = 0;
    return *this;
}

template<class T, class S>
void basic_string<T, S>::free_block() noexcept
{
    FreeWithLabel(m_Data, m_Label);
}

template<class T, class S>
void basic_string<T, S>::deallocate()
{
    deallocate_storage();
    m_Data = nullptr;
    m_Buffer.capacity = 0;
    m_Size = 0;
}

template<class T, class S>
void basic_string<T, S>::set_memory_label(MemLabelId label)
{
    AssertMsg(!(m_Data != nullptr && m_Buffer.capacity != 0), "Changing the memory label of a string that owns a heap block");
    // If the assertion lets execution continue, the label still stays, because free_block would
    // otherwise hand the block back under a different one.
    if (m_Data != nullptr && m_Buffer.capacity != 0)
        return;
    m_Label = label;
}

template<class T, class S>
void basic_string<T, S>::allocate(size_t n)
{
    // Sets up storage and nothing else: the old block is not released and neither m_Size nor the
    // text is set, so callers free first and fill afterwards. m_Buffer.capacity leaves out the
    // NUL, hence the n + 1 below; a non-zero value there marks the block as owned.
    if (n <= kEmbeddedCapacity)
    {
        m_Data = nullptr;
        m_Buffer.capacity = 0;
        return;
    }
    m_Data = static_cast<T*>(MallocWithLabel(n + 1, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    m_Buffer.capacity = n;
}

template<class T, class S>
void basic_string<T, S>::reallocate(size_t n)
{
    // Keeps the text and m_Size while the storage changes. Where a block is made or resized, n
    // must be at least m_Size, because the text is carried over whole.
    if (m_Data == nullptr)
    {
        if (n <= kEmbeddedCapacity)
            return;
        T* block = static_cast<T*>(MallocWithLabel(n + 1, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        std::memcpy(block, m_Buffer.embedded, m_Size + 1);
        m_Data = block;
        m_Buffer.capacity = n;
        return;
    }
    if (m_Buffer.capacity != 0)
    {
        if (n > kEmbeddedCapacity)
        {
            m_Data = static_cast<T*>(ReallocWithLabel(m_Data, n + 1, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            m_Buffer.capacity = n;
            return;
        }
        // Moving back into the object only fits a short text.
        if (m_Size > kEmbeddedCapacity)
            return;
        T* block = m_Data;
        m_Data = nullptr;
        std::memcpy(m_Buffer.embedded, block, m_Size + 1);
        FreeWithLabel(block, m_Label);
        return;
    }
    // Borrowed: copy the text (its NUL included) into storage of our own.
    const T* text = m_Data;
    if (n > kEmbeddedCapacity)
    {
        T* block = static_cast<T*>(MallocWithLabel(n + 1, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        // Reads m_Size characters and writes the NUL separately, because borrowed text can be a
        // slice of a longer one (see assign with a position) and need not end in a NUL.
        std::memcpy(block, text, m_Size);
        block[m_Size] = 0;
        m_Data = block;
        m_Buffer.capacity = n;
    }
    else
    {
        m_Data = nullptr;
        std::memcpy(m_Buffer.embedded, text, m_Size);
        m_Buffer.embedded[m_Size] = 0;
    }
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::assign_slow(const T* s, size_t n)
{
    if (is_external())
    {
        // A source inside the borrowed text stays valid: the text is not ours.
        allocate(n);
        T* dst = mutable_storage();
        if (n != 0)
            std::memcpy(dst, s, n);
        dst[n] = 0;
        m_Size = n;
        return *this;
    }
    T* dst = mutable_storage();
    if (s >= dst && s < dst + m_Size)
    {
        // A piece of our own text: never read past its end.
        size_t offset = static_cast<size_t>(s - dst);
        // With "abcdef" and s at 'c', offset is 2: an n of 3 leaves "cde", and an n of 10 is
        // clipped to 4 and leaves "cdef". The ranges can overlap, hence memmove.
        n = std::min(n, static_cast<size_t>(m_Size) - offset);
        if (offset != 0)
            std::memmove(dst, s, n);
        dst[n] = 0;
        m_Size = n;
        return *this;
    }
    if (capacity() >= n)
    {
        if (n != 0)
            std::memcpy(dst, s, n);
        dst[n] = 0;
        m_Size = n;
        return *this;
    }
    // The old text is no longer needed and s lies outside it, so freeing first avoids the copy a
    // reallocation could make.
    deallocate_storage();
    allocate(n);
    dst = mutable_storage();
    std::memcpy(dst, s, n);
    dst[n] = 0;
    m_Size = n;
    return *this;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::assign(const basic_string& other)
{
    if (this == &other)
        return *this;
    // Borrowed text is shared, not copied: both strings then point at the same characters, which
    // must live as long as either borrows them.
    if (other.is_external())
        return assign_external(other.m_Data, other.m_Size);
    return assign(other.c_str(), other.size());
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::assign(const basic_string& other, size_t pos, size_t n)
{
    pos = std::min(pos, other.size());
    n = std::min(n, other.size() - pos);
    if (this == &other)
    {
        // Keep only [pos, pos + n) of our own text.
        if (n == 0)
        {
            resize(0);
            return *this;
        }
        // A borrowed string just moves its window, without copying; the characters after the new
        // end stay where they are.
        if (is_external())
            return assign_external(m_Data + pos, n);
        return assign(c_str() + pos, n);
    }
    return assign(other.c_str() + pos, n);
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::assign(size_t n, T c)
{
    resize(0);
    resize(n);
    std::memset(mutable_storage(), static_cast<unsigned char>(c), n);
    return *this;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::assign_external(const T* s, size_t n)
{
    // s must not point into a block this string owns, because that block is released first. The
    // const_cast serves storage alone: resize makes a private copy before it writes.
    deallocate_storage();
    m_Data = const_cast<T*>(s);
    m_Buffer.capacity = 0;
    m_Size = n;
    return *this;
}

template<class T, class S>
void basic_string<T, S>::grow_for(size_t n, bool geometric)
{
    size_t cap = capacity();
    if (cap >= n)
        return;
    size_t target = n;
    // Doubling keeps a run of small appends from reallocating each time: capacity 40 and an n of
    // 41 give 80, while an n of 100 gives exactly 100.
    if (geometric && cap * 2 > n)
        target = cap * 2;
    reallocate(target);
}

template<class T, class S>
void basic_string<T, S>::resize(size_t n, bool geometric)
{
    // Characters beyond the old size are left unset, and callers such as append_slow fill them. A
    // bool as second argument picks this overload, a character the filling one below.
    if (is_external())
        make_private_copy();
    grow_for(n, geometric);
    m_Size = n;
    mutable_storage()[n] = 0;
}

template<class T, class S>
void basic_string<T, S>::resize(size_t n, T c)
{
    size_t old = m_Size;
    resize(n);
    if (n > old)
        std::memset(mutable_storage() + old, static_cast<unsigned char>(c), n - old);
}

template<class T, class S>
void basic_string<T, S>::reserve(size_t n)
{
    // An n below the capacity changes nothing, so this does not shrink. The size is passed on
    // exactly, without the doubling of grow_for.
    if (capacity() <= n)
        reallocate(n);
}

template<class T, class S>
void basic_string<T, S>::shrink_to_fit()
{
    // Embedded and borrowed text has no block to trim. A size within kEmbeddedCapacity brings the
    // text back into the object and frees the block.
    if (m_Data != nullptr && m_Buffer.capacity != 0 && m_Buffer.capacity != m_Size)
        reallocate(m_Size);
}

template<class T, class S>
const T& basic_string<T, S>::at(size_t i) const
{
    // The index of the closing NUL, m_Size itself, is refused as well.
    if (i >= m_Size)
        FatalErrorMsg("String index %zu out of range (size %zu)", i, static_cast<size_t>(m_Size));
    return c_str()[i];
}

template<class T, class S>
T& basic_string<T, S>::at(size_t i)
{
    if (i >= m_Size)
        FatalErrorMsg("String index %zu out of range (size %zu)", i, static_cast<size_t>(m_Size));
    return begin()[i];
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::append_slow(const T* s, size_t n)
{
    if (n == 0)
        return *this;
    size_t oldSize = m_Size;
    const T* oldText = c_str();
    bool inside = s >= oldText && s < oldText + oldSize;
    // resize can move the text, so a source within this string is kept as an offset and found
    // again afterwards. Appending 2 characters from offset 1 of "abc" gives "abcbc".
    size_t offset = inside ? static_cast<size_t>(s - oldText) : 0;
    resize(oldSize + n, true);
    T* dst = mutable_storage();
    if (inside)
        s = dst + offset;
    std::memmove(dst + oldSize, s, n);
    return *this;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::append(const basic_string& s, size_t pos, size_t n)
{
    pos = std::min(pos, s.size());
    n = std::min(n, s.size() - pos);
    return append(s.c_str() + pos, n);
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::append(size_t n, T c)
{
    if (n == 0)
        return *this;
    size_t oldSize = m_Size;
    resize(oldSize + n, true);
    std::memset(mutable_storage() + oldSize, static_cast<unsigned char>(c), n);
    return *this;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::insert(size_t pos, const T* s, size_t n)
{
    // An insertion replaces an empty range, so clamping and sources inside this string are dealt
    // with there.
    return replace(pos, 0, s, n);
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::insert(size_t pos, size_t n, T c)
{
    pos = std::min(pos, static_cast<size_t>(m_Size));
    size_t oldSize = m_Size;
    resize(oldSize + n, true);
    T* p = mutable_storage();
    // The tail has to move before the gap is filled. The two ranges overlap when the tail is
    // longer than n.
    std::memmove(p + pos + n, p + pos, oldSize - pos);
    std::memset(p + pos, static_cast<unsigned char>(c), n);
    return *this;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::erase(size_t pos, size_t n)
{
    pos = std::min(pos, static_cast<size_t>(m_Size));
    n = std::min(n, static_cast<size_t>(m_Size) - pos);
    if (n == 0)
        return *this;
    T* p = begin();
    // For "abcdef" with pos 1 and n 2, the three characters "def" move to index 1; resize then
    // sets the size to 4 and writes the NUL.
    std::memmove(p + pos, p + pos + n, m_Size - pos - n);
    resize(m_Size - n);
    return *this;
}

template<class T, class S>
typename basic_string<T, S>::iterator basic_string<T, S>::erase(iterator first, iterator last)
{
    // Kept as an index, so that the returned iterator is taken from the text as it is after the
    // erase.
    size_t pos = static_cast<size_t>(first - begin());
    erase(pos, static_cast<size_t>(last - first));
    return begin() + pos;
}

template<class T, class S>
basic_string<T, S>& basic_string<T, S>::replace(size_t pos, size_t n, const T* s, size_t sn)
{
    pos = std::min(pos, static_cast<size_t>(m_Size));
    n = std::min(n, static_cast<size_t>(m_Size) - pos);
    const T* oldText = c_str();
    size_t oldSize = m_Size;
    if (sn != 0 && s >= oldText && s < oldText + oldSize)
    {
        // The replacement is a piece of this string: work from a copy.
        basic_string copy(s, sn, kMemTempAlloc);
        return replace(pos, n, copy.c_str(), copy.size());
    }
    size_t newSize = oldSize - n + sn;
    // Growth has to make room before the tail moves, while shrinking waits until after it.
    // Replacing 3 characters at 1 of "abcdef" by "X" gives size 4, and an early resize would put
    // the NUL on the 'e' still to be moved.
    if (newSize > oldSize)
        resize(newSize, true);
    T* p = begin();
    std::memmove(p + pos + sn, p + pos + n, oldSize - pos - n);
    if (sn != 0)
        std::memcpy(p + pos, s, sn);
    if (newSize <= oldSize)
        resize(newSize);
    return *this;
}

template<class T, class S>
void basic_string<T, S>::swap(basic_string& other) noexcept
{
    if (this == &other)
        return;
    if (m_Label == other.m_Label)
    {
        // With equal labels either string may free either block, so exchanging the fields is
        // enough.
        std::swap(m_Data, other.m_Data);
        std::swap(m_Buffer, other.m_Buffer);
        std::swap(m_Size, other.m_Size);
        return;
    }
    // Different labels: each block must stay with the label it was made under.
    basic_string tmp(*this);
    *this = other;
    other = tmp;
}

template<class T, class S>
basic_string<T, S> basic_string<T, S>::substr(size_t pos, size_t n) const
{
    pos = std::min(pos, static_cast<size_t>(m_Size));
    n = std::min(n, static_cast<size_t>(m_Size) - pos);
    return basic_string(c_str() + pos, n, m_Label);
}

template<class T, class S>
size_t basic_string<T, S>::find(const T* s, size_t pos, size_t n) const noexcept
{
    size_t size = m_Size;
    if (pos > size)
        return npos;
    // An empty needle is found at pos, even at the very end of the text.
    if (n == 0)
        return pos;
    // Keeps last from falling before text + pos, so memchr below gets a length of at least 1.
    if (n > size - pos)
        return npos;
    const T* text = c_str();
    const T* last = text + size - n;
    for (const T* p = text + pos; p <= last;)
    {
        // memchr jumps to the next possible start and memcmp checks the rest: "ana" in "banana"
        // has last at index 3 and matches at 1.
        p = static_cast<const T*>(std::memchr(p, static_cast<unsigned char>(s[0]), static_cast<size_t>(last - p) + 1));
        if (p == nullptr)
            return npos;
        if (std::memcmp(p + 1, s + 1, n - 1) == 0)
            return static_cast<size_t>(p - text);
        ++p;
    }
    return npos;
}

template<class T, class S>
size_t basic_string<T, S>::find(T c, size_t pos) const noexcept
{
    if (pos >= m_Size)
        return npos;
    const T* text = c_str();
    const void* p = std::memchr(text + pos, static_cast<unsigned char>(c), m_Size - pos);
    return p ? static_cast<size_t>(static_cast<const T*>(p) - text) : npos;
}

template<class T, class S>
size_t basic_string<T, S>::rfind(const T* s, size_t pos, size_t n) const noexcept
{
    size_t size = m_Size;
    if (n > size)
        return npos;
    // Limiting pos first also keeps start + 1 from wrapping for a huge pos. An empty needle
    // matches at start.
    size_t start = std::min(pos, size - n);
    const T* text = c_str();
    for (size_t i = start + 1; i-- > 0;)
    {
        if (std::memcmp(text + i, s, n) == 0)
            return i;
    }
    return npos;
}

template<class T, class S>
size_t basic_string<T, S>::rfind(T c, size_t pos) const noexcept
{
    if (m_Size == 0)
        return npos;
    const T* text = c_str();
    // Testing before the decrement lets the unsigned i reach 0 and still end the loop. The empty
    // string is turned away above because m_Size - 1 would wrap.
    for (size_t i = std::min(pos, static_cast<size_t>(m_Size) - 1) + 1; i-- > 0;)
    {
        if (text[i] == c)
            return i;
    }
    return npos;
}

template<class T, class S>
size_t basic_string<T, S>::find_first_of(const T* set, size_t pos) const noexcept
{
    const T* text = c_str();
    for (size_t i = pos; i < m_Size; ++i)
    {
        // strchr also matches the NUL that ends set, so a NUL inside the text needs its own test
        // to count as absent from the set.
        if (text[i] != 0 && std::strchr(set, text[i]) != nullptr)
            return i;
    }
    return npos;
}

template<class T, class S>
size_t basic_string<T, S>::find_last_of(const T* set, size_t pos) const noexcept
{
    if (m_Size == 0)
        return npos;
    const T* text = c_str();
    for (size_t i = std::min(pos, static_cast<size_t>(m_Size) - 1) + 1; i-- > 0;)
    {
        if (text[i] != 0 && std::strchr(set, text[i]) != nullptr)
            return i;
    }
    return npos;
}

template<class T, class S>
size_t basic_string<T, S>::find_first_not_of(const T* set, size_t pos) const noexcept
{
    const T* text = c_str();
    for (size_t i = pos; i < m_Size; ++i)
    {
        if (text[i] == 0 || std::strchr(set, text[i]) == nullptr)
            return i;
    }
    return npos;
}

template<class T, class S>
size_t basic_string<T, S>::find_last_not_of(const T* set, size_t pos) const noexcept
{
    if (m_Size == 0)
        return npos;
    const T* text = c_str();
    for (size_t i = std::min(pos, static_cast<size_t>(m_Size) - 1) + 1; i-- > 0;)
    {
        if (text[i] == 0 || std::strchr(set, text[i]) == nullptr)
            return i;
    }
    return npos;
}

template<class T, class S>
int basic_string<T, S>::compare(const T* s, int mode) const noexcept
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    size_t size = m_Size;
    size_t i = 0;
    for (; i < size; ++i)
    {
        unsigned c = a[i];
        unsigned d = b[i];
        if (mode == 1)
        {
            c = FoldAscii(static_cast<unsigned char>(c));
            d = FoldAscii(static_cast<unsigned char>(d));
        }
        if (c != d)
            return static_cast<int>(c) - static_cast<int>(d);
        // c equals d here, so both are 0: s has ended while this text goes on with an embedded
        // NUL, which makes it the greater. Returning also keeps the loop from reading past the end
        // of s.
        if (d == 0)
            return 1;
    }
    unsigned d = b[i];
    if (mode == 1)
        d = FoldAscii(static_cast<unsigned char>(d));
    // The texts agree over m_Size characters, so what s holds next decides: "ab" against "abc"
    // gives -99, and against "ab" it gives 0.
    return -static_cast<int>(d);
}

template<class T, class S>
int basic_string<T, S>::compare_bytes(const T* s, size_t n) const noexcept
{
    size_t common = std::min(static_cast<size_t>(m_Size), n);
    int r = common ? std::memcmp(c_str(), s, common) : 0;
    // When the common part is equal the lengths decide, so "ab" sorts before "abc".
    if (r != 0)
        return r;
    if (m_Size < n)
        return -1;
    return m_Size > n ? 1 : 0;
}

template<class T, class S>
int basic_string<T, S>::compare(size_t pos, size_t n, const basic_string& other) const noexcept
{
    pos = std::min(pos, static_cast<size_t>(m_Size));
    n = std::min(n, static_cast<size_t>(m_Size) - pos);
    size_t common = std::min(n, other.size());
    int r = common ? std::memcmp(c_str() + pos, other.c_str(), common) : 0;
    if (r != 0)
        return r;
    if (n < other.size())
        return -1;
    return n > other.size() ? 1 : 0;
}

// The member definitions above live in this source file, so an instantiation that other units link
// against has to be listed here.
template class basic_string<char, StringStorageDefault<char>>;

string operator+(const string& a, const string& b)
{
    // The result takes the label of the left string. Reserving the total first lets both appends
    // run without growing the storage again.
    string r(a.get_memory_label());
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
}

string operator+(const string& a, const char* b)
{
    size_t n = std::strlen(b);
    string r(a.get_memory_label());
    r.reserve(a.size() + n);
    r.append(a);
    r.append(b, n);
    return r;
}

string operator+(const char* a, const string& b)
{
    size_t n = std::strlen(a);
    string r(b.get_memory_label());
    r.reserve(n + b.size());
    r.append(a, n);
    r.append(b);
    return r;
}

string operator+(const string& a, char b)
{
    string r(a.get_memory_label());
    r.reserve(a.size() + 1);
    r.append(a);
    r.push_back(b);
    return r;
}

string operator+(string&& a, const string& b)
{
    // Appends into the expiring left operand and moves it out, so the result keeps that operand's
    // storage and label.
    a.append(b);
    return std::move(a);
}

string operator+(string&& a, const char* b)
{
    a.append(b);
    return std::move(a);
}

string operator+(string&& a, char b)
{
    a.push_back(b);
    return std::move(a);
}

std::ostream& operator<<(std::ostream& os, const string& s)
{
    // write is unformatted: a field width set on the stream is ignored, and NULs inside the text
    // are written too.
    return os.write(s.c_str(), static_cast<std::streamsize>(s.size()));
}
}
