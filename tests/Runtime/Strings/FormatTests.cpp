/*
 * Checks the printf-style formatters, byte-count text, hex conversion and integer parsers against
 * the C library or tables of expected text. The local Printf helper supplies reference text from
 * vsnprintf, and most results are compared as C strings, so such a comparison ends at the first
 * NUL. Randomised parts draw a new seed per run and stream it into their main assertions; to
 * replay a failure, put the printed number in place of the random_device call.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Strings/Format.h"

namespace
{
// The format attribute lets the compiler check the arguments against the format text; it sits on a
// separate declaration because GCC rejects it on a definition. Results are cut at 511 characters,
// so the long-output test builds its expectation with std::string instead.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}
}

TEST(Format, AgreesWithPrintf)
{
    EXPECT_EQ(Printf("%d|%5.2f|%-4s|%x|%e", -42, 3.14159, "ab", 255u, 1e-300), Format("%d|%5.2f|%-4s|%x|%e", -42, 3.14159, "ab", 255u, 1e-300).c_str());
    EXPECT_EQ(Printf("%s", ""), Format("%s", "").c_str());
    EXPECT_EQ(Printf("%lld %llu", LLONG_MIN, ULLONG_MAX), FormatString("%lld %llu", LLONG_MIN, ULLONG_MAX).c_str());
    EXPECT_EQ(kMemString, Format("x").get_memory_label());
    // A formatted message lives in temporary memory; an empty one is a plain string.
    EXPECT_EQ(kMemTempAlloc, FormatString("x").get_memory_label());
    EXPECT_EQ(kMemString, FormatString("%s", "").get_memory_label());

    // Decimal conversions against printf, and back through the parsers.
    const unsigned seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 500; ++i)
    {
        uint64_t bits = rng();
        int32_t i32 = static_cast<int32_t>(bits);
        uint32_t u32 = static_cast<uint32_t>(bits >> 7);
        core::string a = FormatInt32(i32), b = FormatUInt32(u32), c = FormatUInt64(bits);
        ASSERT_EQ(Printf("%i", i32), a.c_str()) << "seed " << seed;
        ASSERT_EQ(Printf("%u", u32), b.c_str()) << "seed " << seed;
        ASSERT_EQ(Printf("%" PRIu64, bits), c.c_str()) << "seed " << seed;
        ASSERT_EQ(i32, StringToInt(a)) << "seed " << seed;
        ASSERT_EQ(bits, StringToUInt64(c)) << "seed " << seed;

        // Doubles printed with 17 significant digits read back exactly.
        double d;
        // Random bits reach all exponent ranges, denormals included; memcpy reads them as a double
        // without breaking the aliasing rules.
        std::memcpy(&d, &bits, sizeof(d));
        // An exponent of all ones means infinity or NaN, and a NaN would fail the equality test
        // even against itself.
        if (!std::isfinite(d))
            continue;
        core::string text = Format("%.17g", d);
        ASSERT_EQ(Printf("%.17g", d), text.c_str());
        ASSERT_EQ(d, std::strtod(text.c_str(), nullptr)) << text.c_str() << " seed " << seed;
    }
    // INT32_MIN has no positive counterpart in 32 bits, so code that negates the signed value on
    // the way would overflow here.
    for (int32_t v : {0, INT32_MIN, INT32_MAX, -1})
        EXPECT_EQ(v, StringToInt(FormatInt32(v)));
}

TEST(Format, LongOutputIsCut)
{
    std::string big(20000, 'x');
    struct Case { core::string (*format)(const char*, ...); size_t length; };
    // The two functions differ by one character in how much they keep. 20000 characters exceed
    // both limits, and a text of exactly the limit must come back whole.
    const Case cases[] = {{&Format, 10239}, {&FormatString, 10240}};
    for (const Case& c : cases)
    {
        core::string s = c.format("%s", big.c_str());
        EXPECT_EQ(c.length, s.size());
        EXPECT_EQ(std::string(c.length, 'x'), s.c_str());
        core::string exact = c.format("%s", std::string(c.length, 'y').c_str());
        EXPECT_EQ(c.length, exact.size());
    }

    // FormatTo returns the text length when text and terminator fit, and the buffer size when they
    // do not: size 8 gives 7 for 0123456 but 8 for 01234567, which keeps its first 7 characters.
    // snprintf would report the full length instead.
    struct ToCase { int size; const char* text; int result; const char* kept; };
    const ToCase tos[] = {
        {8, "01234567890123456789", 8, "0123456"},
        {8, "0123456", 7, "0123456"},
        {8, "01234567", 8, "0123456"},
        {1, "abc", 1, ""},
        {16, "", 0, ""},
    };
    for (const ToCase& c : tos)
    {
        char buffer[32];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(c.result, FormatTo(buffer, c.size, "%s", c.text)) << c.text;
        EXPECT_STREQ(c.kept, buffer) << c.text;
        // The last byte must be NUL even when the text ends earlier: with size 16 and an empty
        // text, this byte started out as '#'.
        EXPECT_EQ('\0', buffer[c.size - 1]);
        EXPECT_EQ('#', buffer[c.size]) << "wrote past the buffer";
    }
    char untouched = '#';
    EXPECT_EQ(0, FormatTo(&untouched, 0, "%s", "abc"));
    EXPECT_EQ('#', untouched);
}

TEST(Format, Bytes)
{
    struct Case { int64_t bytes; const char* text; };
    // Each larger unit takes over at half its size: 512 is already 0.5 KB, 524288 is 0.5 MB and
    // 536870912 is 0.50 GB. GB shows two decimals where KB and MB show one.
    const Case cases[] = {
        {-1, "Unknown"}, {INT64_MIN, "Unknown"}, {0, "0 B"}, {511, "511 B"}, {512, "0.5 KB"},
        {1536, "1.5 KB"}, {524287, "512.0 KB"}, {524288, "0.5 MB"}, {1048575, "1.0 MB"},
        {536870911, "512.0 MB"}, {536870912, "0.50 GB"}, {1073741824, "1.00 GB"},
        {INT64_MAX, "8589934592.00 GB"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string(c.text), FormatBytes(c.bytes).c_str()) << c.bytes;
        EXPECT_EQ(kMemString, FormatBytes(c.bytes).get_memory_label());
    }
    // The MB and GB steps truncate before dividing; the KB step does not.
    EXPECT_EQ(Printf("%01.1f MB", (1048575 / 1024) / 1024.0), FormatBytes(1048575).c_str());
    // 524287 / 1024.0 is 511.999, which rounds to 512.0; a truncating division would give 511.0.
    EXPECT_EQ(Printf("%01.1f KB", 524287 / 1024.0), FormatBytes(524287).c_str());
}

TEST(Format, HexRoundTrip)
{
    unsigned char bytes[2];
    HexStringToBytes("aF0c", 2, bytes);
    EXPECT_EQ(0xAF, bytes[0]);
    EXPECT_EQ(0x0C, bytes[1]);
    // The zeroed fifth element ends the text for EXPECT_STREQ.
    char hex[5] = {};
    BytesToHexString(bytes, 2, hex);
    EXPECT_STREQ("af0c", hex);

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::vector<unsigned char> data(64), back(64);
    for (auto& b : data)
        b = static_cast<unsigned char>(rng());
    // Room for exactly two digits per byte, so the conversion must not append a terminator.
    std::vector<char> text(128);
    BytesToHexString(data.data(), data.size(), text.data());
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(Printf("%02x", data[i]), std::string(text.data() + 2 * i, 2)) << "seed " << seed;
    // Upper-case digits decode the same.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    HexStringToBytes(text.data(), data.size(), back.data());
    EXPECT_EQ(data, back) << "seed " << seed;

    // Other characters are not checked: they decode modulo 256 without
    // reading or writing outside the ranges given.
    const char junk[4] = {'\xff', '!', 'z', '~'};
    std::vector<unsigned char> out(2);
    HexStringToBytes(junk, 2, out.data());
    // 'z' counts as 35 and '~' as 39, so the sum is 35 * 16 + 39 = 599, which leaves 87 in a byte.
    EXPECT_EQ(static_cast<unsigned char>(('z' - 'a' + 10) * 16 + ('~' - 'a' + 10)), out[1]);
}

TEST(Format, LenientIntegerParsing)
{
    struct Case { const char* text; int32_t i32; uint64_t u64; };
    // Parsing skips leading white space, takes at most one sign and stops at the first character
    // that is no digit; without digits the result is 0. A minus sign makes the unsigned parser
    // return 0. For the 20-digit maximum the signed parser keeps the low 32 bits, all ones, which
    // is -1.
    const Case cases[] = {
        {"  -42abc", -42, 0},
        {"+", 0, 0},
        {"-", 0, 0},
        {"\t\n7", 7, 7},
        {"\v\f\r 12 34", 12, 12},
        {"", 0, 0},
        {"   ", 0, 0},
        {"abc", 0, 0},
        {"+-5", 0, 0},
        {"-5", -5, 0},
        {"+17", 17, 17},
        {"18446744073709551615", static_cast<int32_t>(static_cast<uint32_t>(18446744073709551615ull)), UINT64_MAX},
        {"4294967296", 0, 4294967296ull},        // 32 bits wrap
        {"2147483648", INT32_MIN, 2147483648ull},
        {"007", 7, 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.i32, StringToInt(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(c.u64, StringToUInt64(c.text)) << '"' << c.text << '"';
    }
    // The length bounds the text: digits after it are not read.
    EXPECT_EQ(12, StringToInt(core::string_ref("123", 2)));
    // Nothing is left after the sign, so the length must be checked again before a digit is read.
    EXPECT_EQ(0, StringToInt(core::string_ref("-", 1)));

    // Random short texts without a terminator agree with strtol, which
    // follows the same rules while nothing overflows.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    const char alphabet[] = " \t\n+-0123456789ax.";
    for (int i = 0; i < 2000; ++i)
    {
        // At most 7 characters keep the value below 10 million, so nothing overflows.
        size_t n = rng() % 8;
        // The block holds exactly n bytes, so a read past the end leaves the allocation, where a
        // memory checker can catch it.
        std::vector<char> bytes(n);
        for (char& c : bytes)
            c = alphabet[rng() % (sizeof(alphabet) - 1)];
        std::string terminated(bytes.begin(), bytes.end());
        long expect = std::strtol(terminated.c_str(), nullptr, 10);
        ASSERT_EQ(expect, StringToInt(core::string_ref(bytes.data(), n))) << '"' << terminated << "\" seed " << seed;
        // For texts with a minus strtol can return a negative number where StringToUInt64 returns
        // 0, so the two are not comparable.
        if (terminated.find('-') == std::string::npos)
        {
            ASSERT_EQ(static_cast<uint64_t>(expect), StringToUInt64(core::string_ref(bytes.data(), n))) << '"' << terminated << '"';
        }
    }
}
