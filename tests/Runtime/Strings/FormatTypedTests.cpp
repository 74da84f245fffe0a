/*
 * Checks two brace formatters and a block-based text writer. The indexed formatter substitutes C
 * strings by a one-digit index, while the typed one also handles names, widths and number styles,
 * and the two treat unknown or unclosed placeholders differently. Tables fix the exact text;
 * random parts compare with printf, read numbers back through strtod and strtof, or just bound the
 * output size for malformed formats. The writer is checked for how it splits text over fixed-size
 * blocks and joins it again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "Runtime/Strings/Common/BlockTextWriter.h"
#include "Runtime/Strings/FormatTyped.h"

namespace
{
// Copies by size instead of stopping at the terminator, so a wrong size or a stray NUL shows up in
// the comparison.
std::string Str(const core::string& s) { return std::string(s.c_str(), s.size()); }

// Wraps the style into a placeholder, so D3 becomes {0:D3} and an empty style becomes {0:}. The
// temporary format text lives until the whole expression ends, which covers the formatting call.
std::string Int32Spec(const char* style, int32_t v)
{
    return Str(FormatTypedArgs(std::string("{0:").append(style).append("}").c_str(), v));
}
}

TEST(FormatIndexed, PlaceholdersAndBraces)
{
    struct Case { const char* format; std::vector<const char*> args; const char* expect; };
    // An index without an argument is written back in braces, even when the closing brace was
    // absent, as {5abc shows. A name yields nothing and swallows the text up to the next closing
    // brace, so {a{0} is empty. Double braces give one brace, and a lone closing brace is copied.
    const Case cases[] = {
        {"a{1}b", {"x"}, "a{1}b"},
        {"a{1}b", {"x", "y"}, "ayb"},
        {"{name}", {"x"}, ""},
        {"<{name}>", {"x"}, "<>"},
        {"{{0}}", {"x"}, "{0}"},
        {"{10}", {"x", "y"}, "y"},         // only the first digit counts
        {"{0", {"x"}, "x"},                // no closing brace: the rest is consumed
        {"{5abc", {"x"}, "{5abc}"},
        {"a}b", {"x"}, "a}b"},
        {"}", {"x"}, "}"},
        {"{", {"x"}, ""},
        {"{0}{0}{2}", {"p", "q", "r"}, "ppr"},
        {"{a{0}", {"x"}, ""},
        {"{0}{1}{2}{3}{4}{5}{6}{7}{8}{9}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "0123456789"},
    };
    for (const Case& c : cases)
    {
        // The count is passed explicitly here, while FormatIndexed below finds the end of its list
        // by a null pointer; leaving that null out would make it read past its arguments.
        core::string r = FormatIndexedArray(c.format, c.args.data(), static_cast<int>(c.args.size()));
        EXPECT_EQ(std::string(c.expect), Str(r)) << c.format;
        EXPECT_EQ(kMemString, r.get_memory_label());
    }
    // Without arguments no brace processing at all.
    EXPECT_EQ("{{0}} {x}", Str(FormatIndexed("{{0}} {x}", nullptr)));
    EXPECT_EQ("Sprite s matches more than one atlases (a, b). Default to first atlas.",
        Str(FormatIndexed("Sprite {0} matches more than one atlases ({1}). Default to first atlas.", "s", "a, b", nullptr)));
    // The list ends at the first null.
    EXPECT_EQ("x{1}", Str(FormatIndexed("{0}{1}", "x", nullptr, "y", nullptr)));

    // Results past the stack buffer go through the heap.
    std::string big(5000, 'q');
    // The argument is used twice, so the result has 2 * 5000 + 4 = 10004 characters.
    core::string r = FormatIndexed("[{0}][{0}]", big.c_str(), nullptr);
    EXPECT_EQ("[" + big + "][" + big + "]", Str(r));
}

TEST(FormatTyped, IntegerStyles)
{
    struct Case { const char* style; int32_t value; const char* expect; };
    // D pads with zeros and does not count the sign. X pads to at least two digits and to an even
    // number, so 0x123 gives 0123, and writes negatives as a minus and the magnitude. E rounds
    // half up and may carry into the exponent: 995 with E1 is 9.95E+002, which becomes 1.0E+003. G
    // moves to an exponent above 10^n, so G3 keeps 1000 but turns 1001 into 1.001e+03. The case of
    // the style letter sets the case of the output letters.
    const Case cases[] = {
        {"D3", 7, "007"}, {"d", 42, "42"}, {"D3", -7, "-007"}, {"D1", 1234, "1234"},
        {"X", 10, "0A"}, {"x", 10, "0a"}, {"X", 0x1234, "1234"}, {"X", 0x123, "0123"}, {"X6", 255, "0000FF"}, {"x", 0, "00"},
        {"X", INT32_MIN, "-80000000"},
        {"F2", 12, "12.00"}, {"F", 12, "12"}, {"f0", -3, "-3"},
        {"E3", 1234, "1.234E+003"}, {"E2", 1234, "1.23E+003"}, {"E2", 1235, "1.24E+003"}, {"e0", 7, "7e+000"},
        {"E", 7, "7.000000E+000"}, {"E1", 995, "1.0E+003"}, {"E2", 9999, "1.00E+004"}, {"E2", 1299, "1.30E+003"},
        {"E4", -12, "-1.2000E+001"},
        {"", 1234560, "1234560"}, {"", 2000000000, "2.0000000000e+09"}, {"G", 2000000000, "2.0000000000E+09"},
        {"G2", 150, "1.50E+02"}, {"G3", 999, "999"}, {"G3", 1000, "1000"}, {"g3", 1001, "1.001e+03"},
        {"", INT32_MIN, "-2.1474836480e+09"}, {"N", 5, "5"},
        {"G12", 5, "5.000000000000E+00"}, // 10^12 wraps negative in 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.expect), Int32Spec(c.style, c.value)) << c.style << " " << c.value;

    // Plain decimal and scientific forms agree with printf where both define them.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    for (int i = 0; i < 300; ++i)
    {
        int32_t v = static_cast<int32_t>(rng());
        int digits = static_cast<int>(rng() % 8);
        char style[8];
        std::snprintf(style, sizeof(style), "D%d", digits);
        char expect[32];
        // The minus is printed as plain text so that the padding counts digits alone: -7 with 3
        // digits gives -007. Subtracting from 0u yields the magnitude in unsigned arithmetic,
        // which also holds for INT32_MIN.
        std::snprintf(expect, sizeof(expect), v < 0 ? "-%0*u" : "%0*u", digits, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
        ASSERT_EQ(std::string(expect), Int32Spec(style, v)) << "seed " << seed;
        // Scientific: same digits and exponent as printf's %E of the value
        // when rounding halves up agrees (it does for integers held exactly).
        std::snprintf(style, sizeof(style), "E%d", digits);
        std::string ours = Int32Spec(style, v);
        double back = std::strtod(ours.c_str(), nullptr);
        // Rounding moves the value by at most half a unit of the last digit kept, and the leading
        // digit is at least 1, so this relative bound covers it. For 1235 with E2 the text is
        // 1.24E+003: off by 5, with 6.175 allowed. The small constant absorbs floating-point
        // error.
        double tolerance = std::abs(static_cast<double>(v)) * 0.5 * std::pow(10.0, -digits) + 1e-9;
        ASSERT_LE(std::abs(back - v), tolerance) << ours << " seed " << seed;
    }
}

TEST(FormatTyped, PlaceholdersWidthsAndNames)
{
    // A positive width pads on the left and a negative one on the right; a longer text is not cut.
    EXPECT_EQ("   42", Str(FormatTypedArgs("{0,5}", 42)));
    EXPECT_EQ("42   ", Str(FormatTypedArgs("{0,-5}", 42)));
    EXPECT_EQ("12345", Str(FormatTypedArgs("{0,3}", 12345)));
    EXPECT_EQ("  007|", Str(FormatTypedArgs("{0,5:D3}|", 7)));
    EXPECT_EQ("007:", Str(FormatTypedArgs("{0:D3}:", 7)));
    EXPECT_EQ("  7", Str(FormatTypedArgs("{0:D3,3}", 7))); // the ':' counts only after the ','
    EXPECT_EQ("  x", Str(FormatTypedArgs("{0,3:}", "x")));
    EXPECT_EQ("a}b", Str(FormatTypedArgs("a}b", 1)));
    EXPECT_EQ("{x}", Str(FormatTypedArgs("{{x}}", 1)));
    EXPECT_EQ("{1}", Str(FormatTypedArgs("{1}", 1)));
    EXPECT_EQ("{-1}", Str(FormatTypedArgs("{-1}", 1)));
    EXPECT_EQ("{}", Str(FormatTypedArgs("{}", 1)));
    // An unclosed placeholder is copied as it stands, whereas the indexed formatter substitutes
    // it.
    EXPECT_EQ("ab {0", Str(FormatTypedArgs("ab {0", 1)));
    EXPECT_EQ("Job.Worker 3", Str(FormatTypedArgs("{0}.{1} {2}", "Job", core::string("Worker"), 3)));
    EXPECT_EQ(kMemTempAlloc, FormatTypedArgs("x").get_memory_label());
    EXPECT_EQ("no args {0}", Str(FormatTypedArgs("no args {0}")));

    // Named arguments; a digit key is always an index.
    EXPECT_EQ("Bo is 7, {age}", Str(FormatTypedArgs("{name} is {years}, {age}",
        FormatArgumentNamed("name", "Bo"), FormatArgumentNamed("years", 7))));
    // Names take widths and styles just as indices do.
    EXPECT_EQ("  Bo|", Str(FormatTypedArgs("{name,4}|", FormatArgumentNamed("name", "Bo"))));
    EXPECT_EQ("x=0A", Str(FormatTypedArgs("x={v:X}", FormatArgumentNamed("v", 10))));
    EXPECT_EQ("{n}", Str(FormatTypedArgs("{n}", 5))); // no named arguments at all

    // Appending to an existing string.
    core::string out("pre:", kMemDefault);
    // The first dash in the result comes from the format, the second is the sign of -2.
    FormatTypedArgsInto(out, "{0}-{1}", 1u, -2);
    EXPECT_EQ("pre:1--2", Str(out));
    EXPECT_EQ(kMemDefault, out.get_memory_label());

    // The table form directly: a null value pointer is never chosen by name.
    static const size_t nameOffset = offsetof(FormatNamedArgument<int32_t>, name);
    // The values arrive as untyped pointers, so each entry carries the converter and the offset at
    // which the name lies inside the wrapper.
    const FormatArgumentEntry entries[] = {{&FormatArgumentInt32, &nameOffset}, {&FormatArgumentInt32, &nameOffset}};
    const FormatArgumentTable table{2, 3u, entries};
    FormatNamedArgument<int32_t> second{9, "k"};
    // A lookup by name has to pass over the null before it applies the name offset, then finds k
    // in the second value.
    const void* values[] = {nullptr, &second};
    EXPECT_EQ("9", Str(FormatTyped("{k}", table, values)));
}

TEST(FormatTyped, OtherArgumentTypes)
{
    EXPECT_EQ("True False", Str(FormatTypedArgs("{0} {1}", true, false)));
    EXPECT_EQ("c", Str(FormatTypedArgs("{0}", 'c')));
    // UINT64_MAX would come out as -1 if it went through a signed type, and INT64_MIN cannot be
    // negated in 64 bits.
    EXPECT_EQ("-5 65535 18446744073709551615 -9223372036854775808",
        Str(FormatTypedArgs("{0} {1} {2} {3}", static_cast<short>(-5), static_cast<unsigned short>(65535), UINT64_MAX, INT64_MIN)));
    // A double gets a two-digit exponent with E, while the integer cases above get three digits.
    EXPECT_EQ("3.14 1.500E+00", Str(FormatTypedArgs("{0:F2} {1:E3}", 3.14159, 1.5)));
    // The cast gives the argument the type const char*; a null one prints as nothing.
    EXPECT_EQ("()", Str(FormatTypedArgs("({0})", static_cast<const char*>(nullptr))));

    // The shortest form of a double reads back as the same value.
    const unsigned seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 300; ++i)
    {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof(d));
        if (!std::isfinite(d))
            continue;
        core::string text = FormatTypedArgs("{0}", d);
        ASSERT_EQ(d, std::strtod(text.c_str(), nullptr)) << text.c_str() << " seed " << seed;
        // Values too large for a float become infinite and are skipped below; tiny ones become
        // denormal or zero and are still checked.
        float f = static_cast<float>(d);
        if (!std::isfinite(f))
            continue;
        core::string ftext = FormatTypedArgs("{0}", f);
        ASSERT_EQ(f, std::strtof(ftext.c_str(), nullptr)) << ftext.c_str() << " seed " << seed;
    }
    EXPECT_EQ("0.1", Str(FormatTypedArgs("{0}", 0.1)));
    // A float needs its own shortest form: widened to double, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ("0.1", Str(FormatTypedArgs("{0}", 0.1f)));
}

TEST(FormatTyped, HugeCountsAreBounded)
{
    // Widths and digit counts from a format text never ask for unbounded memory.
    EXPECT_LE(FormatTypedArgs("{0,2000000000}", 1).size(), 5000u);
    // The width is INT32_MIN, whose sign cannot be flipped in 32 bits to get a pad count.
    EXPECT_LE(FormatTypedArgs("{0,-2147483648}", 1).size(), 5000u);
    EXPECT_LE(FormatTypedArgs("{0:D2000000000}", 1).size(), 5000u);
    EXPECT_LE(FormatTypedArgs("{0:E2000000000}", 1).size(), 5000u);
    EXPECT_LE(FormatTypedArgs("{0:F999999999}", 1.0).size(), 5000u);
    // A negative digit count adds no padding.
    EXPECT_EQ("1", Str(FormatTypedArgs("{0:D-5}", 1)));
}

TEST(FormatTyped, MalformedFormatsStayInBounds)
{
    // Brace soup in exact-size blocks (no terminator is read: both
    // formatters get the length or stop at the NUL); the output never grows
    // beyond the format plus bounded substitutions.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    // The braces appear twice to make them more frequent than the other characters.
    const char alphabet[] = "{}{}0123,:-Dx9 ";
    const char* const args[] = {"A", "BB"};
    for (int i = 0; i < 3000; ++i)
    {
        size_t n = rng() % 16;
        // The extra byte is the NUL that the indexed formatter needs; the typed one receives the
        // length n without it.
        std::vector<char> format(n + 1);
        for (size_t k = 0; k < n; ++k)
            format[k] = alphabet[rng() % (sizeof(alphabet) - 1)];
        format[n] = 0;
        // A placeholder takes at least two characters, apart from a lone brace at the end, which
        // the added 1 covers. For n = 15 that gives 8, so the indexed output may reach 15 + 8 * 2
        // = 31 characters, 2 being the length of the longest argument.
        const size_t placeholders = n / 2 + 1;
        core::string indexed = FormatIndexedArray(format.data(), args, 2);
        ASSERT_LE(indexed.size(), n + placeholders * 2) << format.data() << " seed " << seed;
        core::string typed = FormatTypedArgs(core::string_ref(format.data(), n), "A", -12345);
        ASSERT_LE(typed.size(), n + placeholders * 4200) << format.data() << " seed " << seed;
    }
}

TEST(BlockTextWriter, BlocksFillInOrder)
{
    struct Case { size_t blockSize; std::vector<size_t> appends; std::vector<size_t> used; };
    // An append first fills the room left in the last block, then opens new ones: with size 4,
    // appends of 3, 1 and 1 leave blocks of 4 and 1. Appending nothing creates no block, and a
    // block size of 0 works as 1.
    const Case cases[] = {
        {4, {10}, {4, 4, 2}},
        {4, {3, 1, 1}, {4, 1}},
        {4, {0}, {}},
        {0, {3}, {1, 1, 1}},
        {100, {10, 20}, {30}},
    };
    const char source[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const Case& c : cases)
    {
        BlockTextWriter w(c.blockSize, kMemTempAlloc);
        std::string expect;
        size_t offset = 0;
        for (size_t n : c.appends)
        {
            w.Append(source + offset, n);
            expect.append(source + offset, n);
            offset += n;
        }
        // Stops the test on a wrong count, because the loop below indexes both the expected list
        // and the blocks.
        ASSERT_EQ(c.used.size(), w.GetBlockCount()) << c.blockSize;
        std::string joined;
        for (size_t i = 0; i < w.GetBlockCount(); ++i)
        {
            EXPECT_EQ(c.used[i], w.GetBlock(i).used) << c.blockSize << " block " << i;
            joined.append(w.GetBlock(i).data, w.GetBlock(i).used);
        }
        EXPECT_EQ(expect, joined);
        EXPECT_EQ(expect.size(), w.GetLength());
        EXPECT_EQ(expect, Str(w.ToString()));
    }

    // Blocks of 3 force the numbers to straddle block borders: the 25 characters written below
    // need 9 blocks.
    BlockTextWriter w(3, kMemDefault);
    const char* firstBlock = nullptr;
    w.AppendInt32(-12);
    // Read after the first append, since an empty writer has no block yet.
    firstBlock = w.GetBlock(0).data;
    w.Append(",", 1);
    w.AppendUInt32(4000000000u);
    w.AppendInt32(INT32_MIN);
    EXPECT_EQ("-12,4000000000-2147483648", Str(w.ToString()));
    EXPECT_EQ(firstBlock, w.GetBlock(0).data); // blocks never move
    w.Clear();
    EXPECT_EQ(0u, w.GetLength());
}
