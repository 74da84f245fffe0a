/*
 * Computes CRC-32 checksums one byte per table lookup and does whole-word work on bit arrays. Two
 * equal tables exist: a compile-time one that Crc32Feed uses, and one filled by a static
 * initialiser that Crc32Update and Crc32UpdateUtf16 use once its ready flag is set. The caller
 * carries the state from Crc32Begin through any number of updates to Crc32End, so data can arrive
 * in pieces. StringCrc32 runs that whole sequence for UTF-16 text.
 */
#include "Runtime/Misc/Crc32.h"

#include <atomic>
#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// The forward polynomial 0x04C11DB7 with its 32 bits in reverse order, as a register that shifts
// right needs it.
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

// Does eight single-bit steps for one byte value. For i = 128, seven shifts leave 1 and the eighth
// step gives the polynomial itself, so entry 128 is 0xEDB88320.
constexpr uint32_t ReflectedTableEntry(uint32_t i)
{
    uint32_t c = i;
    for (int k = 0; k < 8; ++k)
        c = (c & 1u) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
    return c;
}

struct ConstantTable
{
    uint32_t entries[256];
    // Before C++20 a constexpr constructor must initialise every member, hence the empty entries()
    // ahead of the loop.
    constexpr ConstantTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i)
            entries[i] = ReflectedTableEntry(i);
    }
};

constexpr ConstantTable kConstantTable;

// Built by the order -1 initialiser, before any order-0 initialiser runs.
// The flag is published with release order after the table is complete.
uint32_t s_ComputedTable[256];
std::atomic<bool> s_ComputedTableReady{false};

uint32_t Reverse32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
    {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

// Mirrors the low eight bits only, so 1 becomes 0x80; higher bits of v are ignored.
uint32_t Reverse8(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
    {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

// Every byte value through the MSB-first CRC with the forward polynomial; the
// bit-reversed result at the bit-reversed index is the reflected table.
void BuildComputedTable(void*)
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The byte starts at the top because this form shifts left. For i = 1, seven shifts give
        // 0x80000000 and the eighth step 0x04C11DB7, stored at index 0x80 as 0xEDB88320, which
        // equals entry 128 of the constant table.
        uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        s_ComputedTable[Reverse8(i)] = Reverse32(c);
    }
    s_ComputedTableReady.store(true, std::memory_order_release);
}

ZERUZ_STATIC_INITIALIZER(s_Crc32Table, &BuildComputedTable, nullptr, -1, nullptr);

const uint32_t* ComputedTable()
{
    // Code that runs before the static initialisers gets the equal constant
    // table rather than an unbuilt one.
    if (!s_ComputedTableReady.load(std::memory_order_acquire))
        return kConstantTable.entries;
    return s_ComputedTable;
}

// Appends one to four bytes at out[n] and advances n without a bounds check, so the caller must
// keep four bytes free. U+20AC becomes E2 82 AC.
void AppendUtf8(uint32_t codePoint, uint8_t* out, size_t& n)
{
    if (codePoint < 0x80)
    {
        out[n++] = static_cast<uint8_t>(codePoint);
    }
    else if (codePoint < 0x800)
    {
        out[n++] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
        out[n++] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out[n++] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
        out[n++] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[n++] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out[n++] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
        out[n++] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
        out[n++] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[n++] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    }
}
}

uint32_t Crc32Feed(uint32_t state, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The low byte of the state XORed with the input byte picks an entry that stands for eight
    // single-bit steps.
    for (size_t i = 0; i < length; ++i)
        state = kConstantTable.entries[(state ^ p[i]) & 0xFFu] ^ (state >> 8);
    return state;
}

void Crc32Update(uint32_t* state, const uint8_t* first, const uint8_t* last)
{
    // Refusing a reversed range matters because the loop ends on p != last, which a start beyond
    // last would never meet.
    if (state == nullptr || first == nullptr || !(first < last))
        return;
    const uint32_t* table = ComputedTable();
    uint32_t s = *state;
    for (const uint8_t* p = first; p != last; ++p)
        s = table[(s ^ *p) & 0xFFu] ^ (s >> 8);
    *state = s;
}

void Crc32UpdateUtf16(uint32_t* state, const char16_t* first, const char16_t* last)
{
    if (state == nullptr || first == nullptr || !(first < last))
        return;
    const uint32_t* table = ComputedTable();
    uint32_t s = *state;
    // The high byte is dropped, so U+0141 feeds 0x41 just as 'A' does; StringCrc32 comes here only
    // with ASCII text.
    for (const char16_t* p = first; p != last; ++p)
        s = table[(s ^ static_cast<uint8_t>(*p & 0xFFu)) & 0xFFu] ^ (s >> 8);
    *state = s;
}

bool Crc32ComputedTableReady()
{
    return s_ComputedTableReady.load(std::memory_order_acquire);
}

uint32_t StringCrc32(const char16_t* units, size_t length)
{
    if (units == nullptr)
        return 0;
    uint32_t state = Crc32Begin();
    // Empty text counts as ASCII, feeds nothing and gives ~0xFFFFFFFF = 0, the same result as
    // null.
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = units[i] < 128;
    if (ascii)
    {
        Crc32UpdateUtf16(&state, units, units + length);
        return Crc32End(state);
    }

    // UTF-8 form, fed in small chunks; an unpaired surrogate becomes U+FFFD,
    // as the managed string conversion writes it.
    uint8_t chunk[256];
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = units[i];
        // i + 1 < length is tested before the next unit is read, so a high surrogate at the end
        // falls to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i consumes the
            // second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            c = 0xFFFD;
        }
        AppendUtf8(c, chunk, n);
        // Flushes once n passes 252; at exactly 252 the longest sequence, four bytes, still fits.
        if (n > sizeof(chunk) - 4)
        {
            Crc32Update(&state, chunk, chunk + n);
            n = 0;
        }
    }
    Crc32Update(&state, chunk, chunk + n);
    return Crc32End(state);
}

void BitArrayClear(uint32_t* words, size_t bitCount)
{
    // Whole words are cleared, so the unused high bits of the last word go too: 33 bits clear 64.
    const size_t n = BitArrayWords(bitCount);
    if (n != 0)
        std::memset(words, 0, n * sizeof(uint32_t));
}

void BitArrayCopy(const uint32_t* source, size_t bitCount, uint32_t* destination)
{
    // memmove rather than memcpy lets source and destination overlap.
    const size_t n = BitArrayWords(bitCount);
    if (n != 0)
        std::memmove(destination, source, n * sizeof(uint32_t));
}

void BitArrayAndNot(const uint32_t* mask, size_t bitCount, uint32_t* destination)
{
    const size_t n = BitArrayWords(bitCount);
    for (size_t i = 0; i < n; ++i)
        destination[i] &= ~mask[i];
}
