/*
 * Builds text from brace placeholders, by two routes. The indexed route runs one routine twice,
 * first to measure and then to write into a buffer of known size. The typed route walks the format
 * once, copies literal text, resolves each placeholder to a table entry and calls that entry's
 * formatter, which appends straight to the output; padding is added afterwards from the length
 * that was written. Integer formatters split the value into sign and magnitude and share
 * AppendInteger, while the floating-point ones go through snprintf. Nothing is kept between calls.
 */
#include "Runtime/Strings/FormatTyped.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/Format.h"

namespace
{
// Widths, paddings and digit counts come from format texts; beyond this they
// would only ask for absurd amounts of memory.
const int kMaxFormatCount = 4096;
const size_t kIndexedStackBufferSize = 1999;

int ClampCount(int n)
{
    return std::clamp(n, 0, kMaxFormatCount);
}

// One pass of FormatIndexed: measures when out is null, writes otherwise.
size_t IndexedPass(const char* format, const char* const* arguments, const size_t* lengths, int count, char* out)
{
    size_t n = 0;
    // n advances whether or not anything is stored, so both passes take the same path and the
    // measured size matches what is written.
    auto put = [&](const char* s, size_t len) {
        if (out)
            std::memcpy(out + n, s, len);
        n += len;
    };
    const char* p = format;
    while (*p != 0)
    {
        char c = *p;
        if (c == '{')
        {
            if (p[1] == '{')
            {
                put("{", 1);
                p += 2;
                continue;
            }
            const char* close = std::strchr(p + 1, '}');
            const char* stop = close ? close + 1 : p + std::strlen(p);
            // Just the one character after the brace is read as the index: "{12}" selects argument
            // 1. A placeholder that does not start with a digit produces no output.
            if (p[1] >= '0' && p[1] <= '9')
            {
                int index = p[1] - '0';
                if (index < count)
                {
                    put(arguments[index], lengths[index]);
                }
                else
                {
                    // Copied as written, with its closing brace.
                    const char* textEnd = close ? close : stop;
                    put(p, static_cast<size_t>(textEnd - p));
                    put("}", 1);
                }
            }
            p = stop;
            continue;
        }
        if (c == '}' && p[1] == '}')
        {
            put("}", 1);
            p += 2;
            continue;
        }
        put(p, 1);
        ++p;
    }
    return n;
}
}

core::string FormatIndexedArray(const char* format, const char* const* arguments, int count)
{
    count = std::clamp(count, 0, 10);
    // Without arguments the format is returned unprocessed, so "{{" stays doubled here, although
    // it becomes "{" as soon as there is an argument.
    if (count == 0)
        return core::string(format, kMemString);
    size_t lengths[10];
    for (int i = 0; i < count; ++i)
        lengths[i] = std::strlen(arguments[i]);
    size_t size = IndexedPass(format, arguments, lengths, count, nullptr);
    char stackBuffer[kIndexedStackBufferSize];
    char* buffer = stackBuffer;
    // Texts of up to 1,998 characters plus the NUL stay on the stack; longer ones use a temporary
    // block, which is freed once the result has been built.
    if (size + 1 > kIndexedStackBufferSize)
        buffer = static_cast<char*>(MallocWithLabel(size + 1, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    IndexedPass(format, arguments, lengths, count, buffer);
    buffer[size] = 0;
    core::string result(buffer, size, kMemString);
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, kMemTempAlloc);
    return result;
}

core::string FormatIndexed(const char* format, ...)
{
    const char* arguments[10];
    int count = 0;
    va_list args;
    va_start(args, format);
    // Reading stops at the null because the list carries no count; with ten arguments the
    // terminator itself is not read.
    while (count < 10)
    {
        const char* a = va_arg(args, const char*);
        if (a == nullptr)
            break;
        arguments[count++] = a;
    }
    va_end(args);
    return FormatIndexedArray(format, arguments, count);
}

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies text reducing doubled braces to single ones.
void AppendReducingBraces(core::string& out, core::string_ref text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        out.push_back(c);
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c)
            ++i;
    }
}

int SelectArgument(core::string_ref key, const FormatArgumentTable& table, const void* const* arguments)
{
    // A key that starts with a digit is an index and does not fall back to a name; "2abc" selects
    // argument 2, since parsing ends at the first non-digit.
    if (!key.empty() && IsDigit(key[0]))
    {
        int index = StringToInt(key);
        return (index >= 0 && index < table.count) ? index : -1;
    }
    if (table.namedMask == 0)
        return -1;
    // The mask has 32 bits, so a shift past bit 31 must not be reached. When two arguments carry
    // the same name, the first one wins.
    for (int i = 0; i < table.count && i < 32; ++i)
    {
        if (!(table.namedMask & (1u << i)) || arguments[i] == nullptr)
            continue;
        // The name sits behind the value at an offset that depends on the value's type, so it is
        // read through the offset that typeData points to.
        size_t offset = table.entries[i].typeData ? *static_cast<const size_t*>(table.entries[i].typeData) : 0;
        const char* name;
        std::memcpy(&name, static_cast<const char*>(arguments[i]) + offset, sizeof(name));
        if (name != nullptr && core::string_ref(name) == key)
            return i;
    }
    return -1;
}
}

void FormatTypedInto(core::string& output, core::string_ref format, const FormatArgumentTable& table, const void* const* arguments)
{
    output.reserve(output.size() + format.size());
    const char* f = format.data();
    size_t n = format.size();
    size_t i = 0;
    while (i < n)
    {
        size_t literal = i;
        while (i < n && f[i] != '{' && f[i] != '}')
            ++i;
        output.append(f + literal, i - literal);
        if (i >= n)
            break;
        if (f[i] == '}')
        {
            output.push_back('}');
            i += (i + 1 < n && f[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (i + 1 < n && f[i + 1] == '{')
        {
            output.push_back('{');
            i += 2;
            continue;
        }
        // A placeholder: find its closing brace, stepping over doubled ones.
        size_t j = i + 1;
        // Because doubled braces are skipped, "{0}}" has no closing brace: the scan passes both,
        // reaches the end, and the text is copied as written. "{0}}}" does close, at the last
        // brace.
        while (j < n)
        {
            if ((f[j] == '{' || f[j] == '}') && j + 1 < n && f[j + 1] == f[j])
                j += 2;
            else if (f[j] == '}')
                break;
            else
                ++j;
        }
        if (j >= n)
        {
            output.append(f + i, n - i);
            break;
        }
        core::string text(kMemTempAlloc);
        AppendReducingBraces(text, core::string_ref(f + i + 1, j - i - 1));
        i = j + 1;

        // key[,width][:style]: the first ',' and the first ':' after it.
        size_t comma = text.find(',');
        // For "{0,8:X4}" the comma is at 1 and the colon at 3 of the inner text, giving key "0",
        // width 8 and style "X4". Searching for the colon after the comma means the width has to
        // come before the style.
        size_t colon = text.find(':', comma == core::string::npos ? 0 : comma + 1);
        size_t keyEnd = std::min(comma, colon);
        if (keyEnd == core::string::npos)
            keyEnd = text.size();
        // key and style point into text, so text must stay unchanged until the formatter has run.
        core::string_ref key(text.c_str(), keyEnd);
        int width = 0;
        if (comma != core::string::npos)
        {
            size_t widthEnd = colon == core::string::npos ? text.size() : colon;
            width = StringToInt(core::string_ref(text.c_str() + comma + 1, widthEnd - comma - 1));
        }
        core::string_ref style;
        if (colon != core::string::npos)
            style = core::string_ref(text.c_str() + colon + 1, text.size() - colon - 1);

        int index = SelectArgument(key, table, arguments);
        // An unknown key puts the placeholder back into the output, with its doubled braces
        // already reduced.
        if (index < 0)
        {
            output.push_back('{');
            output.append(text);
            output.push_back('}');
            continue;
        }
        size_t start = output.size();
        table.entries[index].formatter(output, style, &arguments[index]);
        // Widening before the negation keeps the lowest 32-bit width representable. A width pads
        // but does not cut: "42" with width 6 gets four blanks in front, with -6 four behind, and
        // a longer text is left alone.
        int64_t absWidth = std::min<int64_t>(width < 0 ? -static_cast<int64_t>(width) : width, kMaxFormatCount);
        size_t written = output.size() - start;
        if (width != 0 && static_cast<int64_t>(written) < absWidth)
        {
            size_t pad = static_cast<size_t>(absWidth) - written;
            if (width > 0)
                output.insert(start, pad, ' ');
            else
                output.append(pad, ' ');
        }
    }
}

core::string FormatTyped(core::string_ref format, const FormatArgumentTable& table, const void* const* arguments)
{
    core::string output(kMemTempAlloc);
    FormatTypedInto(output, format, table, arguments);
    return output;
}

namespace
{
// Decimal digits of a magnitude.
size_t DecimalDigits(uint64_t v, char* out)
{
    char tmp[24];
    size_t n = 0;
    // Runs at least once so that 0 yields one digit; AppendScientific relies on a length of at
    // least 1. Digits come out lowest first and are reversed below.
    do
    {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

void AppendZeros(core::string& out, int count)
{
    if (count > 0)
        out.append(static_cast<size_t>(count), '0');
}

// Scientific form of a digit string: count fraction digits (rounded half up
// on the first cut digit, carries propagated), exponent with a sign and at
// least minExponentDigits digits.
void AppendScientific(core::string& out, const char* digits, size_t length, int count, char letter, int minExponentDigits)
{
    count = ClampCount(count);
    // Five digits mean an exponent of 4. A whole number does not need a negative exponent, which
    // is why the sign below is a fixed '+'.
    int exponent = static_cast<int>(length) - 1;
    char kept[32];
    size_t keep = std::min(length, static_cast<size_t>(count) + 1);
    std::memcpy(kept, digits, keep);
    // 99950 with two fraction digits keeps "999" and cuts a '5': the carry runs through all three,
    // leaving 1 followed by zeros and exponent 5, so the text is "1.00e+005" with three exponent
    // digits.
    if (length > keep && digits[keep] >= '5')
    {
        size_t k = keep;
        while (k > 0)
        {
            if (kept[k - 1] != '9')
            {
                ++kept[k - 1];
                break;
            }
            kept[k - 1] = '0';
            --k;
        }
        if (k == 0)
        {
            // Every kept digit was 9: 99.. becomes 10.. with one more power.
            kept[0] = '1';
            ++exponent;
        }
    }
    out.push_back(kept[0]);
    if (count > 0)
    {
        out.push_back('.');
        out.append(kept + 1, keep - 1);
        AppendZeros(out, count - static_cast<int>(keep - 1));
    }
    out.push_back(letter);
    out.push_back('+');
    char exp[16];
    int expLength = snprintf(exp, sizeof(exp), "%d", exponent);
    AppendZeros(out, minExponentDigits - expLength);
    out.append(exp, static_cast<size_t>(expLength));
}

// The integer formatter.  wide selects a 64-bit threshold for the general
// form instead of the 32-bit wrapping one.
void AppendInteger(core::string& out, core::string_ref style, bool negative, uint64_t magnitude, bool wide)
{
    char letter = style.empty() ? 0 : style[0];
    bool hasNumber = style.size() > 1;
    int number = hasNumber ? StringToInt(style.substr(1)) : 0;
    // The sign goes out first and the digits that follow are those of the magnitude, so zero
    // padding lands between them: -42 with "D5" gives "-00042", and -255 with "X" gives "-FF".
    if (negative)
        out.push_back('-');
    char digits[24];
    size_t length = DecimalDigits(magnitude, digits);
    switch (letter)
    {
    case 'D':
    case 'd':
        AppendZeros(out, ClampCount(number) - static_cast<int>(length));
        out.append(digits, length);
        return;
    case 'X':
    case 'x':
    {
        const char* table = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        char hex[16];
        size_t h = 0;
        uint64_t v = magnitude;
        // Works a byte at a time, low nibble first, so the digit count is even: 10 with "X" gives
        // "0A" and 256 gives "0100". Eight bytes fill hex exactly.
        do
        {
            unsigned byte = static_cast<unsigned>(v & 0xFF);
            hex[h++] = table[byte & 15];
            hex[h++] = table[byte >> 4];
            v >>= 8;
        } while (v != 0);
        AppendZeros(out, ClampCount(number) - static_cast<int>(h));
        while (h > 0)
            out.push_back(hex[--h]);
        return;
    }
    case 'F':
    case 'f':
        out.append(digits, length);
        // The value has no fraction, so the digits after the point are zeros: 7 with "F2" gives
        // "7.00", while a bare "F" gives "7".
        if (number > 0)
        {
            out.push_back('.');
            AppendZeros(out, ClampCount(number));
        }
        return;
    case 'E':
    case 'e':
        AppendScientific(out, digits, length, hasNumber ? number : 6, letter == 'E' ? 'E' : 'e', 3);
        return;
    default:
    {
        int n = hasNumber ? number : 10;
        bool scientific;
        // The 32-bit threshold (with its wrap) is what signed 32-bit values
        // have always used; wider types print plain digits unless a digit
        // count asks for the threshold.
        if (wide && !hasNumber)
            scientific = false;
        else if (wide)
        {
            uint64_t power = 1;
            for (int i = 0; i < n && i < 64; ++i)
                power *= 10u;
            // For "G3" the limit is 1000: 1000 prints plainly and 12345 becomes "1.235E+04".
            scientific = magnitude > power;
        }
        else
        {
            uint32_t power = 1;
            for (int i = 0; i < n && i < 64; ++i)
                power *= 10u;
            // With the default of 10, ten to the tenth wraps to 1,410,065,408 in 32 bits. A signed
            // 32-bit 2,000,000,000 lies above that and prints as "2.0000000000e+09".
            scientific = static_cast<int64_t>(magnitude) > static_cast<int64_t>(static_cast<int32_t>(power));
        }
        if (scientific)
            AppendScientific(out, digits, length, n, letter == 'G' ? 'E' : 'e', 2);
        else
            out.append(digits, length);
        return;
    }
    }
}

template<class T>
const T& ValueOf(const void* const* valuePointer)
{
    return *static_cast<const T*>(*valuePointer);
}

uint64_t Magnitude(int64_t v)
{
    // Negating as unsigned gives the lowest value its magnitude, 9,223,372,036,854,775,808, which
    // an int64_t cannot hold.
    return v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}
}

void FormatArgumentCString(core::string& output, core::string_ref, const void* const* valuePointer)
{
    const char* s = ValueOf<const char*>(valuePointer);
    if (s != nullptr)
        output.append(s);
}

void FormatArgumentString(core::string& output, core::string_ref, const void* const* valuePointer)
{
    output.append(ValueOf<core::string>(valuePointer));
}

void FormatArgumentInt32(core::string& output, core::string_ref style, const void* const* valuePointer)
{
    int32_t v = ValueOf<int32_t>(valuePointer);
    // Passing false selects the 32-bit threshold of the general form; the other integer formatters
    // pass true.
    AppendInteger(output, style, v < 0, Magnitude(v), false);
}

void FormatArgumentUInt32(core::string& output, core::string_ref style, const void* const* valuePointer)
{
    AppendInteger(output, style, false, ValueOf<uint32_t>(valuePointer), true);
}

void FormatArgumentInt64(core::string& output, core::string_ref style, const void* const* valuePointer)
{
    int64_t v = ValueOf<int64_t>(valuePointer);
    AppendInteger(output, style, v < 0, Magnitude(v), true);
}

void FormatArgumentUInt64(core::string& output, core::string_ref style, const void* const* valuePointer)
{
    AppendInteger(output, style, false, ValueOf<uint64_t>(valuePointer), true);
}

namespace
{
// Floating point: F/E with a digit count (defaults 2 and 6) as printf does;
// otherwise the shortest text that reads back as the same value, or the
// given number of significant digits.
void AppendFloating(core::string& out, core::string_ref style, double v, int shortestLimit)
{
    char letter = style.empty() ? 0 : style[0];
    bool hasNumber = style.size() > 1;
    int number = hasNumber ? std::min(ClampCount(StringToInt(style.substr(1))), 100) : -1;
    char buffer[512];
    int n;
    switch (letter)
    {
    case 'F':
    case 'f':
        n = snprintf(buffer, sizeof(buffer), "%.*f", hasNumber ? number : 2, v);
        break;
    case 'E':
    case 'e':
        n = snprintf(buffer, sizeof(buffer), letter == 'E' ? "%.*E" : "%.*e", hasNumber ? number : 6, v);
        break;
    default:
        if (hasNumber && number > 0)
        {
            n = snprintf(buffer, sizeof(buffer), "%.*g", number, v);
            break;
        }
        // Tries one more significant digit each time until the text reads back as v; 0.1 stops at
        // the first try. Seventeen digits are enough for a double. v != v is true for NaN, which
        // compares unequal to its own text and would otherwise use up the limit.
        for (int precision = 1;; ++precision)
        {
            n = snprintf(buffer, sizeof(buffer), "%.*g", precision, v);
            if (precision >= shortestLimit || std::strtod(buffer, nullptr) == v || v != v)
                break;
        }
        break;
    }
    // %f of a huge value can exceed the buffer: keep what fits.
    out.append(buffer, std::min(static_cast<size_t>(n < 0 ? 0 : n), sizeof(buffer) - 1));
}
}

void FormatArgumentDouble(core::string& output, core::string_ref style, const void* const* valuePointer)
{
    AppendFloating(output, style, ValueOf<double>(valuePointer), 17);
}

void FormatArgumentFloat(core::string& output, core::string_ref style, const void* const* valuePointer)
{
    float f = ValueOf<float>(valuePointer);
    char letter = style.empty() ? 0 : style[0];
    if (letter == 'F' || letter == 'f' || letter == 'E' || letter == 'e' || style.size() > 1)
    {
        AppendFloating(output, style, f, 9);
        return;
    }
    char buffer[64];
    int n = 0;
    // The round trip is tested as float, not as double. 0.1f widened to double is about
    // 0.10000000149, so a double comparison would reject "0.1" and run on to nine digits; strtof
    // accepts it at the first.
    for (int precision = 1; precision <= 9; ++precision)
    {
        n = snprintf(buffer, sizeof(buffer), "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buffer, nullptr) == f || f != f)
            break;
    }
    output.append(buffer, static_cast<size_t>(n));
}

void FormatArgumentBool(core::string& output, core::string_ref, const void* const* valuePointer)
{
    output.append(ValueOf<bool>(valuePointer) ? "True" : "False");
}

void FormatArgumentChar(core::string& output, core::string_ref, const void* const* valuePointer)
{
    output.push_back(ValueOf<char>(valuePointer));
}
