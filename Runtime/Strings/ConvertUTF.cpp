/*
 * Converts text between UTF-8 and UTF-16 with two loops and two simpler wrappers. Each loop works
 * on local copies of the pointers, handles one character per pass and writes the pointers back at
 * the end, whatever the result. A character is checked in full before any of its output is
 * written, so a stop leaves both pointers on a character boundary. The wrappers turn the result
 * code into a bool and a length.
 */
#include "Runtime/Strings/ConvertUTF.h"

#include <emmintrin.h>

namespace
{
// Trailing bytes that follow each lead byte.
struct TrailingBytes
{
    uint8_t count[256];
    constexpr TrailingBytes() : count()
    {
        // Continuation bytes 0x80 to 0xBF also get 0; as a lead byte they are then refused by
        // IsLegalUTF8.
        for (int i = 0; i < 256; ++i)
            count[i] = i < 0xC0 ? 0 : i < 0xE0 ? 1 : i < 0xF0 ? 2 : i < 0xF8 ? 3 : i < 0xFC ? 4 : 5;
    }
};
constexpr TrailingBytes kTrailingBytes;

// What the lead byte carries on top of its payload, by trailing count: the
// decoded sum minus this is the code point.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
// First-byte marks by encoded length.
constexpr uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

constexpr uint16_t kReplacementChar = 0xFFFD;

// The reference legality rules for one sequence of length bytes.
bool IsLegalUTF8(const uint8_t* source, int length)
{
    uint8_t a;
    const uint8_t* srcptr = source + length;
    switch (length)
    {
        default: return false;
        case 4:
            if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 3:
            if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 2:
            if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
                return false;
            switch (*source)
            {
                // 0xE0 and 0xF0 need a higher second byte to exclude overlong forms. The limit
                // after 0xED keeps out surrogates, such as ED A0 80 for U+D800, and the one after
                // 0xF4 keeps out values above U+10FFFF.
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a > 0x8F) return false; break;
                default: if (a < 0x80) return false;
            }
            [[fallthrough]];
        case 1:
            // Refuses stray continuation bytes, and 0xC0 and 0xC1, which could only start overlong
            // forms.
            if (*source >= 0x80 && *source < 0xC2)
                return false;
    }
    return *source <= 0xF4;
}
}

ConversionResult ConvertUTF8toUTF16(const uint8_t*& source, const uint8_t* sourceEnd, uint16_t*& target, bool lenient)
{
    const uint8_t* s = source;
    uint16_t* t = target;
    ConversionResult result = conversionOK;
    while (s < sourceEnd)
    {
        // Runs of ASCII, sixteen bytes at a time: one unit per byte.
        while (sourceEnd - s >= 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            // The mask collects the top bit of each byte, so nonzero means at least one is not
            // ASCII; the code below then takes a single character before this loop is tried again.
            if (_mm_movemask_epi8(bytes) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero bytes widens each byte to a little-endian unit: 0x41 becomes
            // 0x0041.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 8), _mm_unpackhi_epi8(bytes, zero));
            s += 16;
            t += 16;
        }
        // The block loop may have used up the source exactly, and reading *s would then run past
        // the end.
        if (s >= sourceEnd)
            break;
        const uint8_t lead = *s;
        if (lead < 0x80)
        {
            *t++ = lead;
            ++s;
            continue;
        }
        const int extra = kTrailingBytes.count[lead];
        // Must come before the legality check, which reads all extra + 1 bytes. E2 82 at the end
        // needs 2 more bytes after the lead but has only 1.
        if (extra >= sourceEnd - s)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8(s, extra + 1))
        {
            result = sourceIllegal;
            break;
        }
        uint32_t c = 0;
        const uint8_t* p = s;
        // Adds the raw bytes with their marks still on, which the subtraction then removes at
        // once. C3 A9 gives 0x30C0 + 0xA9 = 0x3169, and minus 0x3080 that is 0xE9.
        switch (extra)
        {
            case 3: c += *p++; c <<= 6; [[fallthrough]];
            case 2: c += *p++; c <<= 6; [[fallthrough]];
            case 1: c += *p++; c <<= 6; [[fallthrough]];
            default: c += *p++;
        }
        c -= kOffsetsFromUTF8[extra];
        if (c <= 0xFFFF)
        {
            if (c >= 0xD800 && c <= 0xDFFF)
            {
                if (!lenient)
                {
                    result = sourceIllegal;
                    break;
                }
                *t++ = kReplacementChar;
            }
            else
            {
                *t++ = static_cast<uint16_t>(c);
            }
        }
        else
        {
            *t++ = kReplacementChar;
        }
        // s moves only here for multi-byte characters, so each break above leaves it on the lead
        // byte.
        s = p;
    }
    source = s;
    target = t;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const uint16_t*& source, const uint16_t* sourceEnd, uint8_t*& target, uint8_t* targetEnd,
                                    bool lenient)
{
    const uint16_t* s = source;
    uint8_t* t = target;
    ConversionResult result = conversionOK;
    while (s < sourceEnd)
    {
        // Remembered so that a stop can give back the whole character, including both halves of a
        // pair.
        const uint16_t* start = s;
        uint32_t c = *s++;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (s < sourceEnd)
            {
                const uint32_t low = *s;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                    c = ((c - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                    ++s;
                }
                else if (!lenient)
                {
                    s = start;
                    result = sourceIllegal;
                    break;
                }
            }
        }
        else if (!lenient && c >= 0xDC00 && c <= 0xDFFF)
        {
            s = start;
            result = sourceIllegal;
            break;
        }
        const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (targetEnd - t < length)
        {
            s = start;
            result = targetExhausted;
            break;
        }
        // The bytes are written last to first, since each step takes the low 6 bits of c. U+20AC
        // yields AC, then 82, then E2. The pointer ends at the first byte and is moved past the
        // character again afterwards.
        t += length;
        switch (length)
        {
            case 4: *--t = static_cast<uint8_t>((c | 0x80) & 0xBF); c >>= 6; [[fallthrough]];
            case 3: *--t = static_cast<uint8_t>((c | 0x80) & 0xBF); c >>= 6; [[fallthrough]];
            case 2: *--t = static_cast<uint8_t>((c | 0x80) & 0xBF); c >>= 6; [[fallthrough]];
            default: *--t = static_cast<uint8_t>(c | kFirstByteMark[length]);
        }
        t += length;
    }
    source = s;
    target = t;
    return result;
}

bool UTF8ToUTF16(const char* text, size_t length, uint16_t* units, size_t& outCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint16_t* target = units;
    // sourceExhausted counts as success: "a" followed by a lone C3 gives outCount 1. No terminator
    // is written.
    if (ConvertUTF8toUTF16(source, source + length, target, true) == sourceIllegal)
    {
        outCount = 0;
        return false;
    }
    outCount = static_cast<size_t>(target - units);
    return true;
}

bool UTF16ToUTF8(const uint16_t* units, size_t count, char* bytes, size_t& outLength)
{
    const uint16_t* source = units;
    uint8_t* target = reinterpret_cast<uint8_t*>(bytes);
    // 4 * count always suffices: a single unit needs at most 3 bytes and a pair needs 4 for two
    // units, so targetExhausted cannot occur.
    if (ConvertUTF16toUTF8(source, units + count, target, target + 4 * count, true) == sourceIllegal)
    {
        outLength = 0;
        return false;
    }
    outLength = static_cast<size_t>(target - reinterpret_cast<uint8_t*>(bytes));
    return true;
}
