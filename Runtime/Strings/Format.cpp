/*
 * Turns printf formats, numbers and raw bytes into text, and text back into numbers. The printf
 * functions that return a string print into a fixed stack buffer and copy the result out under a
 * memory label, so a long text is cut instead of growing the buffer. FormatToV prints into the
 * caller's buffer. The two decimal parsers share one scan for blanks and sign, then accumulate
 * digits in unsigned arithmetic, where overflow wraps. No function here keeps state between calls.
 */
#include "Runtime/Strings/Format.h"

#include <algorithm>

#include <cstdio>

namespace
{
const size_t kFormatBufferSize = 10240;
const size_t kFormatStringBufferSize = 10241;

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks and the sign; returns the position of the first digit
// candidate and whether the sign was '-'.
size_t SkipBlanksAndSign(core::string_ref text, bool& negative)
{
    size_t i = 0;
    negative = false;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}
}

core::string FormatV(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return core::string(kMemString);
    // vsnprintf reports the length the full text would have had, so a 12,000-character result is
    // cut to the 10,239 characters that fit before the NUL.
    size_t length = static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1;
    return core::string(buffer, length, kMemString);
}

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string r = FormatV(format, args);
    va_end(args);
    return r;
}

core::string FormatString(const char* format, ...)
{
    char buffer[kFormatStringBufferSize];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    // Errors and empty results share this path and give an empty string.
    if (n < 1)
        return core::string(kMemString);
    // Messages are formatted for the moment: the text lives in temporary memory.
    const size_t length = std::min(static_cast<size_t>(n), sizeof(buffer) - 1);
    return core::string(buffer, length, kMemTempAlloc);
}

int FormatToV(char* buffer, int size, const char* format, va_list args)
{
    if (size < 1)
        return 0;
    int n = vsnprintf(buffer, static_cast<size_t>(size), format, args);
    buffer[size - 1] = 0;
    // With size 8 and a 12-character text, 7 characters and the NUL are stored and 8 is returned;
    // a result equal to size therefore means the text was cut. A negative vsnprintf result passes
    // through unchanged.
    return n > size ? size : n;
}

int FormatTo(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatToV(buffer, size, format, args);
    va_end(args);
    return n;
}

core::string FormatInt32(int32_t value)
{
    char buffer[16];
    int n = snprintf(buffer, sizeof(buffer), "%i", value);
    return core::string(buffer, static_cast<size_t>(n), kMemString);
}

core::string FormatUInt32(uint32_t value)
{
    char buffer[16];
    int n = snprintf(buffer, sizeof(buffer), "%u", value);
    return core::string(buffer, static_cast<size_t>(n), kMemString);
}

core::string FormatUInt64(uint64_t value)
{
    char buffer[24];
    int n = snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    return core::string(buffer, static_cast<size_t>(n), kMemString);
}

core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return core::string("Unknown");
    if (bytes < 512)
        return Format("%lld B", static_cast<long long>(bytes));
    // The unit changes at half of the next one: 512 prints as "0.5 KB" and 524,288 as "0.5 MB".
    // From MB upward an integer division drops the remainder before the floating-point one.
    if (bytes < 0x80000)
        return Format("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    if (bytes < 0x20000000)
        return Format("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return Format("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}

void BytesToHexString(const void* bytes, size_t count, char* destination)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        destination[2 * i] = kDigits[p[i] >> 4];
        destination[2 * i + 1] = kDigits[p[i] & 15];
    }
}

namespace
{
inline unsigned HexValue(unsigned char c)
{
    if (c < ':')
        return c - '0';
    if (c <= 'Z')
        return c - 'A' + 10;
    return c - 'a' + 10;
}
}

void HexStringToBytes(const char* text, size_t count, void* destination)
{
    // "7f" gives 7 << 4 plus 15, which is 127. text must hold 2 * count characters, as no
    // terminator is looked for.
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    unsigned char* out = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>((HexValue(t[2 * i]) << 4) + HexValue(t[2 * i + 1]));
}

int32_t StringToInt(core::string_ref text)
{
    bool negative;
    size_t i = SkipBlanksAndSign(text, negative);
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    // Negating in unsigned arithmetic also covers the lowest value: "-2147483648" accumulates
    // 2,147,483,648, whose bits are already those of the result.
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

uint64_t StringToUInt64(core::string_ref text)
{
    bool negative;
    size_t i = SkipBlanksAndSign(text, negative);
    if (negative)
        return 0;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint64_t>(text[i] - '0');
    return value;
}
