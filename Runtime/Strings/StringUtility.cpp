/*
 * Provides stateless byte-level text helpers that return numbers, positions or new strings, or
 * edit a string in place. The case-insensitive functions fold letters through Lower or
 * ToLowerAscii. The set searches share InSet, and Trim combines two of them; both splitters drive
 * one template and differ only in what they emit; ReplaceAll advances by repeated calls to Find. A
 * C string passed without a length must end in a NUL.
 */
#include "Runtime/Strings/StringUtility.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// Returns int so that two results can be subtracted without wrapping. The unsigned parameter keeps
// high bytes positive: 'Q' (81) becomes 113, while 0xC9 passes through as 201.
inline int Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// strchr would also "find" the terminator for a NUL byte.
inline bool InSet(const char* set, size_t setLength, char c)
{
    return setLength != 0 && std::memchr(set, static_cast<unsigned char>(c), setLength) != nullptr;
}
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    // Testing p alone is enough: if q ends first, the bytes differ and the loop stops. "ab"
    // against "abc" ends at 0 - 99, so a prefix sorts before the longer string.
    while (*p != 0 && *p == *q)
    {
        ++p;
        ++q;
    }
    return static_cast<int>(*p) - static_cast<int>(*q);
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    // Folding to lower case also decides the order against punctuation: '_' (95) sorts before 'A',
    // which counts as 97.
    while (*p != 0 && Lower(*p) == Lower(*q))
    {
        ++p;
        ++q;
    }
    return Lower(*p) - Lower(*q);
}

int StrNCmp(const char* a, const char* b, size_t count)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
    {
        // The NUL test stops at a terminator shared by both strings, so bytes behind it are not
        // read. With count 0 the loop is skipped and the result is 0.
        if (p[i] != q[i] || p[i] == 0)
            return static_cast<int>(p[i]) - static_cast<int>(q[i]);
    }
    return 0;
}

int StrNICmp(const char* a, const char* b, size_t count)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
    {
        int c = Lower(p[i]);
        int d = Lower(q[i]);
        if (c != d || c == 0)
            return c - d;
    }
    return 0;
}

bool BeginsWith(const char* s, const char* prefix)
{
    for (; *prefix != 0; ++s, ++prefix)
    {
        // When s is shorter than the prefix, its NUL differs from the prefix byte and ends the
        // loop before s is overrun. An empty prefix matches every string.
        if (*s != *prefix)
            return false;
    }
    return true;
}

bool BeginsWithCaseInsensitive(const char* s, const char* prefix)
{
    for (; *prefix != 0; ++s, ++prefix)
    {
        if (Lower(static_cast<unsigned char>(*s)) != Lower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

bool EndsWith(const char* s, size_t length, const char* suffix, size_t suffixLength)
{
    // The length test must come first, since a longer suffix would make the pointer land before s.
    // An empty suffix matches without calling memcmp.
    return length >= suffixLength && (suffixLength == 0 || std::memcmp(s + length - suffixLength, suffix, suffixLength) == 0);
}

bool EndsWithCaseInsensitive(const char* s, size_t length, const char* suffix, size_t suffixLength)
{
    if (length < suffixLength)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s + length - suffixLength);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(suffix);
    // Byte ranges, so embedded NULs are compared like any other byte.
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (Lower(p[i]) != Lower(q[i]))
            return false;
    }
    return true;
}

bool IsAsciiUtf16(const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool HasUrlScheme(const core::string& s)
{
    const char* p = s.c_str();
    const char* end = p + s.size();
    const char* q = p;
    while (q < end && std::isalpha(static_cast<unsigned char>(*q)))
        ++q;
    return q != p && static_cast<size_t>(end - q) >= 3 && q[0] == ':' && q[1] == '/' && q[2] == '/';
}

size_t FindFirstNotOf(const core::string& s, const char* set, size_t start)
{
    size_t setLength = std::strlen(set);
    const char* text = s.c_str();
    for (size_t i = start; i < s.size(); ++i)
    {
        if (!InSet(set, setLength, text[i]))
            return i;
    }
    return core::string::npos;
}

size_t FindLastNotOf(const core::string& s, const char* set, size_t start)
{
    if (s.empty())
        return core::string::npos;
    size_t setLength = std::strlen(set);
    const char* text = s.c_str();
    // The index is unsigned, so it starts one past the first candidate and is decremented in the
    // test; index 0 is still visited. With size 5 and the default start, i begins at 5 and the
    // body first sees 4.
    for (size_t i = std::min(start, s.size() - 1) + 1; i-- > 0;)
    {
        if (!InSet(set, setLength, text[i]))
            return i;
    }
    return core::string::npos;
}

size_t FindLastOf(const core::string& s, const char* set, size_t start)
{
    if (s.empty())
        return core::string::npos;
    size_t setLength = std::strlen(set);
    const char* text = s.c_str();
    for (size_t i = std::min(start, s.size() - 1) + 1; i-- > 0;)
    {
        if (InSet(set, setLength, text[i]))
            return i;
    }
    return core::string::npos;
}

size_t Find(core::string_ref text, const char* pattern, size_t patternLength, size_t start)
{
    size_t size = text.size();
    if (start > size)
        return core::string::npos;
    // An empty pattern matches at start, even when start equals the size, and pattern[0] is not
    // read.
    if (patternLength == 0)
        return start;
    if (patternLength > size - start)
        return core::string::npos;
    const char* data = text.data();
    for (size_t i = start; i + patternLength <= size; ++i)
    {
        if (data[i] == pattern[0] && std::memcmp(data + i, pattern, patternLength) == 0)
            return i;
    }
    return core::string::npos;
}

const char* FindInPrefix(const char* s, const char* pattern, size_t maxLength)
{
    size_t patternLength = std::strlen(pattern);
    if (patternLength == 0)
        return s;
    // Length of the searchable prefix, never past the terminator.
    const void* nul = std::memchr(s, 0, maxLength);
    // For "abcdef" and maxLength 4 the length is 4: "cd" is found at 2, but "de" is not, as it
    // would end at 5.
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : maxLength;
    for (size_t i = 0; i + patternLength <= length; ++i)
    {
        if (s[i] == pattern[0] && std::memcmp(s + i, pattern, patternLength) == 0)
            return s + i;
    }
    return nullptr;
}

core::string Concat(const char* a, const char* b)
{
    size_t na = std::strlen(a), nb = std::strlen(b);
    core::string r(kMemString);
    r.reserve(na + nb);
    r.append(a, na);
    r.append(b, nb);
    return r;
}

core::string Concat(const core::string& a, const char* b)
{
    size_t nb = std::strlen(b);
    core::string r(kMemString);
    r.reserve(a.size() + nb);
    r.append(a);
    r.append(b, nb);
    return r;
}

core::string ConcatWithSeparator(const core::string& a, core::string_ref separator, core::string_ref b)
{
    core::string r(a);
    // "a" and "b" joined with "/" give "a/b"; if either is empty, the other comes back without a
    // separator.
    if (!a.empty() && !b.empty())
        r.append(separator.data(), separator.size());
    r.append(b.data(), b.size());
    return r;
}

core::string Trim(const core::string& s, const char* set)
{
    size_t first = FindFirstNotOf(s, set, 0);
    if (first == core::string::npos)
        return core::string(kMemString);
    // A character outside the set exists at first, so this search succeeds and last is at least
    // first. For "  ab " and a set of one space, first is 2, last is 3 and the length is 2.
    size_t last = FindLastNotOf(s, set);
    return core::string(s.c_str() + first, last - first + 1, kMemString);
}

namespace
{
// Hands emit a pointer and length into text, without copying. Non-empty parts count the limit
// down, and when it stands at 2 the part just found is followed by the unsplit rest: "a,b,c" with
// maxParts 2 gives "a" and "b,c". Zero and negative limits move away from 2 and do not stop the
// scan.
template<class Emit>
void SplitWith(core::string_ref text, char separator, int maxParts, Emit emit)
{
    const char* data = text.data();
    size_t size = text.size();
    // A single part is the whole text, emitted even when empty; otherwise empty text yields no
    // parts.
    if (maxParts == 1)
    {
        emit(data, size);
        return;
    }
    size_t a = 0;
    for (size_t p = 0; p < size; ++p)
    {
        if (data[p] != separator)
            continue;
        bool stop = false;
        if (p > a)
        {
            emit(data + a, p - a);
            if (maxParts == 2)
                stop = true;
            else
                --maxParts;
        }
        a = p + 1;
        if (stop)
            break;
    }
    if (a < size)
        emit(data + a, size - a);
}
}

void Split(core::string_ref text, char separator, std::vector<core::string>& out, int maxParts)
{
    SplitWith(text, separator, maxParts, [&](const char* p, size_t n) { out.emplace_back(p, n, kMemString); });
}

void SplitToReferences(core::string_ref text, char separator, std::vector<core::string_ref>& out, int maxParts)
{
    SplitWith(text, separator, maxParts, [&](const char* p, size_t n) { out.emplace_back(p, n); });
}

void ReplaceAll(core::string& s, core::string_ref find, core::string_ref replacement, size_t start, MemLabelId workLabel)
{
    // An empty find must be refused: Find would match it at each start and the loops below would
    // not advance.
    if (find.empty() || start >= s.size())
        return;
    if (find.size() == replacement.size())
    {
        if (find.size() == 1)
        {
            char from = find[0], to = replacement[0];
            char* p = s.begin();
            for (size_t i = start; i < s.size(); ++i)
            {
                if (p[i] == from)
                    p[i] = to;
            }
            return;
        }
        // The search resumes behind the replacement, so new text is not matched again: "aa" to
        // "ba" turns "aaa" into "baa".
        for (size_t pos = Find(s, find.data(), find.size(), start); pos != core::string::npos;
             pos = Find(s, find.data(), find.size(), pos + find.size()))
            std::memcpy(s.begin() + pos, replacement.data(), replacement.size());
        return;
    }
    size_t pos = Find(s, find.data(), find.size(), start);
    if (pos == core::string::npos)
        return;
    core::string work(workLabel);
    work.reserve(s.size());
    work.append(s.c_str(), start);
    size_t previous = start;
    // s is only read here, so positions stay valid while work grows. Replacing "-" by "::" in
    // "a-b-c" appends "a", "::", "b" and "::"; the tail "c" follows after the loop.
    for (; pos != core::string::npos; pos = Find(s, find.data(), find.size(), previous))
    {
        work.append(s.c_str() + previous, pos - previous);
        work.append(replacement.data(), replacement.size());
        previous = pos + find.size();
    }
    work.append(s.c_str() + previous, s.size() - previous);
    s.assign(work.c_str(), work.size());
}

core::string WithAppendedChar(const core::string& s, char c)
{
    // The result takes the label of s, unlike the global Concat, which uses kMemString.
    core::string r(s.get_memory_label());
    r.reserve(s.size() + 1);
    r.append(s);
    r.push_back(c);
    return r;
}

void ResizeWithFill(core::string& s, size_t size, char c)
{
    s.resize(size, c);
}

void AppendRange(core::string& s, const char* first, const char* last)
{
    for (; first < last; ++first)
        s.push_back(*first);
}

void SwapStrings(core::string& a, core::string& b)
{
    // core::string::swap exchanges storage only when the labels match and
    // copies through a temporary otherwise.
    a.swap(b);
}

void StringCopyTruncated(char* destination, const char* source, size_t capacity, size_t sourceLength)
{
    if (capacity == 0)
        return;
    // One byte is kept for the terminator: capacity 4 and source length 5 copy 3 bytes and put the
    // NUL at index 3.
    size_t n = std::min(sourceLength, capacity - 1);
    std::memmove(destination, source, n);
    destination[n] = 0;
}

namespace CoreString
{
core::string Concat(const char* a, const core::string& b)
{
    size_t na = std::strlen(a);
    core::string r(b.get_memory_label());
    r.reserve(na + b.size());
    r.append(a, na);
    r.append(b);
    return r;
}

void Erase(core::string& s, size_t position, size_t count)
{
    s.erase(position, count);
}

void Insert(core::string& s, size_t position, size_t count)
{
    if (count == 0)
        return;
    // A position past the end is clamped to the end, which also keeps oldSize - position from
    // wrapping.
    position = std::min(position, s.size());
    size_t oldSize = s.size();
    s.resize(oldSize + count, true);
    char* p = s.begin();
    // The old and new places of the tail can overlap, hence memmove. A gap of 2 at position 1 in
    // "abcd" moves 3 bytes from index 1 to index 3.
    std::memmove(p + position + count, p + position, oldSize - position);
}

size_t Find(const core::string& s, const char* pattern, size_t start, size_t patternLength)
{
    return s.find(pattern, start, patternLength);
}

size_t FindLast(const core::string& s, const char* pattern, size_t start, size_t patternLength)
{
    if (patternLength == 0)
        return std::min(start, s.size());
    return s.rfind(pattern, start, patternLength);
}

bool Equals(const core::string& a, const core::string& b)
{
    return a == b;
}

bool Less(const core::string& a, const core::string& b)
{
    return a.compare(b) < 0;
}
}

bool EqualsIgnoreAsciiCase(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}
