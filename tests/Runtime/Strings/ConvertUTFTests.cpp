/*
 * Checks the conversions between UTF-8 and UTF-16, both the pointer-advancing functions and the
 * wrappers that return a bool and a count. Two tables pin the result code, the output and the
 * source position at which a conversion stops, in strict and lenient form. A third test feeds
 * random input through buffers with no spare room and sends suitable results back again. The UTF-8
 * reader turns characters above U+FFFF into a single U+FFFD, while the UTF-16 reader encodes
 * surrogate pairs in full, so a round trip only holds for text without surrogates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Strings/ConvertUTF.h"

namespace
{
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::vector<uint16_t> Append(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}

TEST(ConvertUTF, Utf8ToUtf16Table)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        // Both modes give the same result in every row of this table, the encoded surrogate
        // included; leniency shows in the UTF-16 direction.
        ConversionResult strict, lenient;
        std::vector<uint16_t> units;  // written before the stop (lenient)
        // This is the start of the character that failed, not the byte that gave it away: "a\xC3("
        // stops at 1, although the bad byte is at 2.
        size_t stopAt;                // source offset where the conversion stopped
    };
    // The length check comes before the validity check: a lone FF reports sourceExhausted, while
    // the five-byte F8 sequence, which is all there, reports sourceIllegal. The long rows put the
    // special bytes behind runs of 40 and 20 ASCII letters; the first has 40 + 2 + 20 = 62 bytes
    // and yields 61 units.
    const Case cases[] = {
        {"empty", "", conversionOK, conversionOK, {}, 0},
        {"two bytes", "\xC3\xA9", conversionOK, conversionOK, {0x00E9}, 2},
        {"three bytes", "a\xE2\x82\xAC", conversionOK, conversionOK, {0x61, 0x20AC}, 4},
        {"above U+FFFF", "\xF0\x9F\x98\x80", conversionOK, conversionOK, {0xFFFD}, 4},
        {"largest", "\xF4\x8F\xBF\xBF", conversionOK, conversionOK, {0xFFFD}, 4},
        {"encoded surrogate", "x\xED\xA0\x80", sourceIllegal, sourceIllegal, {0x78}, 1},
        {"cut at the end", "ab\xE2\x82", sourceExhausted, sourceExhausted, {0x61, 0x62}, 2},
        {"overlong two", "\xC0\x80", sourceIllegal, sourceIllegal, {}, 0},
        {"overlong three", "\xE0\x80\x80", sourceIllegal, sourceIllegal, {}, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", sourceIllegal, sourceIllegal, {}, 0},
        {"stray continuation", "\x80", sourceIllegal, sourceIllegal, {}, 0},
        {"bad trailing byte", "a\xC3(", sourceIllegal, sourceIllegal, {0x61}, 1},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", sourceIllegal, sourceIllegal, {}, 0},
        {"lead FF runs past the end", "\xFF", sourceExhausted, sourceExhausted, {}, 0},
        {"long ASCII run then two bytes", std::string(40, 'k') + "\xC3\xA9" + std::string(20, 'k'), conversionOK, conversionOK,
         Append(Append(std::vector<uint16_t>(40, 'k'), {0xE9}), std::vector<uint16_t>(20, 'k')), 62},
        {"illegal inside a block", std::string(20, 'k') + "\xC0" + std::string(20, 'k'), sourceIllegal, sourceIllegal,
         std::vector<uint16_t>(20, 'k'), 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> in = Bytes(c.utf8);
        const ConversionResult strict = c.strict, lenient = c.lenient;
        const std::vector<uint16_t>& units = c.units;
        for (bool isLenient : {false, true})
        {
            // The converter takes no target end, so the caller must provide one unit per source
            // byte. The extra last element is a marker that has to survive.
            std::vector<uint16_t> out(in.size() + 1, 0xEEEE);
            const uint8_t* s = in.data();
            uint16_t* t = out.data();
            EXPECT_EQ(ConvertUTF8toUTF16(s, in.data() + in.size(), t, isLenient), isLenient ? lenient : strict) << isLenient;
            EXPECT_EQ(static_cast<size_t>(s - in.data()), c.stopAt) << isLenient;
            EXPECT_EQ(std::vector<uint16_t>(out.data(), t), units) << isLenient;
            EXPECT_EQ(out[in.size()], 0xEEEE) << "no unit past the room for one per byte";
        }
        // The wrapper: false with no units for ill-formed text, else what was converted.
        std::vector<uint16_t> out(in.size() + 1);
        // A value no row could produce shows that the wrapper sets the count itself, also for
        // empty and rejected text.
        size_t count = 12345;
        const bool ok = UTF8ToUTF16(c.utf8.data(), c.utf8.size(), out.data(), count);
        // Text cut off in mid-character still counts as success: "ab\xE2\x82" returns true with
        // the two units before the cut. Illegal text returns false with a count of 0, even if
        // units came before the bad byte.
        EXPECT_EQ(ok, lenient != sourceIllegal);
        EXPECT_EQ(std::vector<uint16_t>(out.data(), out.data() + count), ok ? units : std::vector<uint16_t>());
    }
}

TEST(ConvertUTF, Utf16ToUtf8Table)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> units;
        ConversionResult strict;
        std::string strictBytes;
        size_t strictStop;
        // There is no lenient stop or result code, as the wrapper takes every row to its end: a
        // lone surrogate becomes three bytes, so D83D turns into ED A0 BD.
        std::string lenientBytes;
    };
    // A high surrogate followed by a letter is illegal in strict mode, but one at the very end is
    // encoded alone and reported as conversionOK.
    const Case cases[] = {
        {"empty", {}, conversionOK, "", 0, ""},
        {"ascii and two bytes", {0x41, 0xE9}, conversionOK, "A\xC3\xA9", 2, "A\xC3\xA9"},
        {"three bytes", {0x20AC}, conversionOK, "\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
        {"pair", {0xD83D, 0xDE00}, conversionOK, "\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80"},
        {"high then letter", {0xD83D, 0x41}, sourceIllegal, "", 0, "\xED\xA0\xBD\x41"},
        {"lone low", {0x61, 0xDE00}, sourceIllegal, "a", 1, "a\xED\xB8\x80"},
        {"high at the end", {0x61, 0xD83D}, conversionOK, "a\xED\xA0\xBD", 2, "a\xED\xA0\xBD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Four bytes per unit is more than enough: a single unit takes at most three, and a pair
        // takes four for its two units. The added byte lies past the target end passed below and
        // keeps the buffer from being empty when there are no units.
        std::vector<uint8_t> out(4 * c.units.size() + 1, 0xEE);
        const uint16_t* s = c.units.data();
        uint8_t* t = out.data();
        EXPECT_EQ(ConvertUTF16toUTF8(s, c.units.data() + c.units.size(), t, out.data() + 4 * c.units.size(), false), c.strict);
        EXPECT_EQ(static_cast<size_t>(s - c.units.data()), c.strictStop);
        EXPECT_EQ(std::string(out.data(), t), c.strictBytes);
        std::vector<char> bytes(4 * c.units.size() + 1);
        size_t length = 12345;
        EXPECT_TRUE(UTF16ToUTF8(c.units.data(), c.units.size(), bytes.data(), length));
        EXPECT_EQ(std::string(bytes.data(), length), c.lenientBytes);
    }

    // A full target stops before the character that does not fit, the source
    // left at it (both units of a pair).
    const uint16_t units[] = {0x41, 0xD83D, 0xDE00};
    // With room 0 not even the letter fits. With room 1 it fills the target. With room 4 it leaves
    // three bytes, one too few for the pair, so the source again stops at unit 1 and no part of
    // the pair is written.
    for (size_t room : {0, 1, 4})
    {
        uint8_t out[8] = {};
        const uint16_t* s = units;
        uint8_t* t = out;
        EXPECT_EQ(ConvertUTF16toUTF8(s, units + 3, t, out + room, true), targetExhausted) << room;
        EXPECT_EQ(s, units + (room == 0 ? 0 : 1)) << room;
        EXPECT_EQ(t, out + (room == 0 ? 0 : 1)) << room;
    }
}

// Random bytes and units, each in a buffer of exactly the promised size:
// AddressSanitizer reports any access outside it.  Every well-formed result
// of UTF-16 -> UTF-8 (strict) goes back to the same units.
TEST(ConvertUTF, RandomInputsStayInsideTheirBuffers)
{
    // The seed is new on each run and is printed with a failure; putting that number here repeats
    // the failing run.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int round = 0; round < 2000; ++round)
    {
        // The length may be 0. The array then has a valid pointer but no byte that may be read.
        const size_t n = rng() % 64;
        std::unique_ptr<uint8_t[]> in(new uint8_t[n]);
        // Mostly well-formed pieces, with random bytes among them.
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned pick = rng() % 8;
            // Three picks in eight give printable ASCII (20 to 7E), three a continuation byte (80
            // to BF) and two a byte from C0 to FF, which covers valid and invalid leads.
            in[i] = static_cast<uint8_t>(pick < 3 ? 0x20 + rng() % 0x5F : pick < 6 ? 0x80 + rng() % 0x40 : 0xC0 + rng() % 0x40);
        }
        for (bool lenient : {false, true})
        {
            std::unique_ptr<uint16_t[]> out(new uint16_t[n]);
            const uint8_t* s = in.get();
            uint16_t* t = out.get();
            ConvertUTF8toUTF16(s, in.get() + n, t, lenient);
            ASSERT_LE(s, in.get() + n);
            // This is stricter than staying inside the buffer: the units written may not exceed
            // the bytes consumed so far, wherever the conversion stopped.
            ASSERT_LE(static_cast<size_t>(t - out.get()), static_cast<size_t>(s - in.get()));
        }
        const size_t m = rng() % 32;
        std::unique_ptr<uint16_t[]> units(new uint16_t[m]);
        // A quarter of the units are drawn from the surrogate range, since plain random values
        // would seldom hit it; the rest may still land there.
        for (size_t i = 0; i < m; ++i)
            units[i] = static_cast<uint16_t>(rng() % 4 == 0 ? 0xD800 + rng() % 0x800 : rng() % 0x10000);
        // Room runs from 0 to 4 * m, so many rounds end with a full target. Only those that
        // convert everything go on to the round trip.
        const size_t room = rng() % (4 * m + 1);
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[room]);
        const uint16_t* s = units.get();
        uint8_t* t = bytes.get();
        const ConversionResult r = ConvertUTF16toUTF8(s, units.get() + m, t, bytes.get() + room, false);
        ASSERT_LE(t, bytes.get() + room);
        if (r == conversionOK)
        {
            // Back through UTF-8: characters above U+FFFF come back as U+FFFD,
            // and a high surrogate at the end was encoded alone.
            bool comparable = true;
            // One surrogate rules the round out, even within a valid pair: the pair would come
            // back as one U+FFFD and the count would fall short of m. With m at 0 the check passes
            // and expects a count of 0.
            for (size_t i = 0; i < m; ++i)
                comparable = comparable && (units[i] < 0xD800 || units[i] > 0xDFFF);
            if (comparable)
            {
                // UTF8ToUTF16 is not told how much room it has, so this is sized from the UTF-8
                // bytes and not from m.
                std::unique_ptr<uint16_t[]> back(new uint16_t[static_cast<size_t>(t - bytes.get()) + 1]);
                size_t count = 0;
                ASSERT_TRUE(UTF8ToUTF16(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(t - bytes.get()), back.get(), count));
                ASSERT_EQ(count, m);
                for (size_t i = 0; i < m; ++i)
                    ASSERT_EQ(back[i], units[i]);
            }
        }
    }
}
