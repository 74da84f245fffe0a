/*
 * Checks the free string helpers: comparing, prefix and suffix tests, searching, building,
 * splitting, replacing and converting UTF-8 to UTF-16. Most tests run tables that concentrate on
 * edges such as empty patterns, start positions past the end, embedded NUL bytes and full buffers.
 * Helpers that return or change strings are also checked for the memory label of the result.
 * Expected texts are written out by hand; only StrCmp is also compared with its C library
 * counterpart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Strings/StringUtility.h"
#include "Runtime/Strings/UTF8.h"

namespace
{
// Reduces a comparison result to -1, 0 or 1, because strcmp promises just the sign.
int Sign(int v) { return (v > 0) - (v < 0); }
}

TEST(StringUtility, CStringComparisons)
{
    struct Case { const char* a; const char* b; size_t n; int cmp; int icmp; int ncmp; int nicmp; };
    // The expected signs stand in the order StrCmp, StrICmp, StrNCmp, StrNICmp; n applies to the
    // last two. For Zeta and zet, 'Z' sorts before 'z', without case the longer text is greater,
    // and within 3 characters they are equal.
    const Case cases[] = {
        {"ABC", "abc", 3, -1, 0, -1, 0},
        {"ABC", "abd", 3, -1, -1, -1, -1},
        {"abc", "abc", 3, 0, 0, 0, 0},
        {"abc", "abcd", 3, -1, -1, 0, 0},   // count stops before the difference
        {"ab", "abc", 5, -1, -1, -1, -1},    // NUL of the first ends it
        {"", "", 4, 0, 0, 0, 0},
        {"\xe9", "a", 1, 1, 1, 1, 1},        // unsigned bytes
        {"[", "a", 1, -1, -1, -1, -1},       // '[' is not folded
        {"Zeta", "zet", 3, -1, 1, -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.cmp, Sign(StrCmp(c.a, c.b))) << c.a << " " << c.b;
        EXPECT_EQ(Sign(std::strcmp(c.a, c.b)), Sign(StrCmp(c.a, c.b))) << c.a << " " << c.b;
        EXPECT_EQ(c.icmp, Sign(StrICmp(c.a, c.b))) << c.a << " " << c.b;
        EXPECT_EQ(c.ncmp, Sign(StrNCmp(c.a, c.b, c.n))) << c.a << " " << c.b;
        EXPECT_EQ(c.nicmp, Sign(StrNICmp(c.a, c.b, c.n))) << c.a << " " << c.b;
    }
    // StrCmp returns the byte difference itself, here -32.
    EXPECT_EQ('A' - 'a', StrCmp("ABC", "abc"));
}

TEST(StringUtility, PrefixSuffixAndScheme)
{
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_TRUE(BeginsWith("prefix", "pre"));
    EXPECT_FALSE(BeginsWith("pr", "pre"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("PREfix", "prE"));
    // '[' and '{' differ by the same bit as upper and lower case letters, so folding must be
    // limited to letters.
    EXPECT_FALSE(BeginsWithCaseInsensitive("[x", "{x"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    // The suffix is longer than the text, so the lengths must be compared before one is subtracted
    // from the other.
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWith("abc", 3, "", 0));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("FILE.TXS", 8, ".txt", 4));

    struct Case { const char* text; bool scheme; };
    const Case cases[] = {
        {"abc://x", true}, {"1abc://x", false}, {"abc:/x", false}, {"://x", false},
        {"http://", true}, {"file:", false}, {"ab1://", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.scheme, HasUrlScheme(core::string(c.text))) << c.text;

    // NUL counts as ASCII and 127 is the last value accepted.
    const uint16_t ascii[] = {'a', 0, 127};
    const uint16_t wide[] = {'a', 128};
    EXPECT_TRUE(IsAsciiUtf16(ascii, 3));
    EXPECT_FALSE(IsAsciiUtf16(wide, 2));
    // The count ends the check before the 128.
    EXPECT_TRUE(IsAsciiUtf16(wide, 1));
}

TEST(StringUtility, SearchesAtTheBoundaries)
{
    const core::string s("  ab  ");
    const size_t npos = core::string::npos;
    EXPECT_EQ(2u, FindFirstNotOf(s, " "));
    // Starting at the size itself is allowed and finds nothing.
    EXPECT_EQ(npos, FindFirstNotOf(s, " ", 6));
    EXPECT_EQ(npos, FindFirstNotOf(s, " ab"));
    EXPECT_EQ(3u, FindLastNotOf(s, " "));
    EXPECT_EQ(3u, FindLastNotOf(s, " ", 100)); // clipped to the last character
    // A backward search starts at the given index, and indices 1 and 0 hold spaces.
    EXPECT_EQ(npos, FindLastNotOf(s, " ", 1));
    EXPECT_EQ(5u, FindLastOf(s, " "));
    EXPECT_EQ(2u, FindLastOf(s, "a", 3));
    EXPECT_EQ(npos, FindLastOf(core::string(), "a"));
    // A NUL byte in the text is not part of any set.
    core::string withNul("a\0b", 3, kMemString);
    EXPECT_EQ(1u, FindFirstNotOf(withNul, "ab"));

    struct FindCase { const char* text; const char* pattern; size_t start; size_t expect; };
    // A start of 4 lies beyond the 3 characters of abc, so computing the remaining length by plain
    // subtraction would wrap around.
    const FindCase finds[] = {
        {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "bc", 5, npos},
        {"abcabc", "", 3, 3}, {"abc", "abcd", 0, npos}, {"abc", "c", 2, 2}, {"abc", "a", 4, npos},
    };
    for (const FindCase& c : finds)
        EXPECT_EQ(c.expect, Find(core::string_ref(c.text), c.pattern, std::strlen(c.pattern), c.start)) << c.text << " " << c.pattern;

    // The limit applies to the whole match: world occupies indices 6 to 10, so 11 characters
    // contain it and 10 do not.
    const char text[] = "hello world";
    EXPECT_EQ(text + 6, FindInPrefix(text, "world", 11)); // ends exactly at the limit
    EXPECT_EQ(nullptr, FindInPrefix(text, "world", 10));
    EXPECT_EQ(text, FindInPrefix(text, "", 0));
    // The limit may lie past the terminator: nothing beyond it is read.
    char shortText[4] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(nullptr, FindInPrefix(shortText, "bc", 100));
}

TEST(StringUtility, BuildingAndEditing)
{
    EXPECT_EQ(core::string("ab"), Concat("a", "b"));
    EXPECT_EQ(core::string("ab"), Concat(core::string("a"), "b"));
    core::string labelled("x", kMemTempAlloc);
    // The result takes its label from the string argument even though that comes second.
    EXPECT_EQ(kMemTempAlloc, CoreString::Concat("w", labelled).get_memory_label());
    EXPECT_EQ(core::string("wx"), CoreString::Concat("w", labelled));

    struct SepCase { const char* a; const char* b; const char* expect; };
    // The separator appears only between two non-empty parts.
    const SepCase seps[] = {{"", "b", "b"}, {"a", "", "a"}, {"a", "b", "a/b"}, {"", "", ""}};
    for (const SepCase& c : seps)
        EXPECT_EQ(core::string(c.expect), ConcatWithSeparator(core::string(c.a), "/", c.b)) << c.a << "|" << c.b;

    EXPECT_EQ(core::string(""), Trim(core::string(" \t \t"), " \t"));
    EXPECT_EQ(core::string("a b"), Trim(core::string("  a b\t"), " \t"));
    EXPECT_EQ(core::string("ab"), Trim(core::string("ab"), " "));

    EXPECT_EQ(core::string("abc"), WithAppendedChar(core::string("ab"), 'c'));
    EXPECT_EQ(kMemTempAlloc, WithAppendedChar(labelled, 'c').get_memory_label());
    core::string r("ab");
    // The fill character goes into the added tail; shrinking ignores it.
    ResizeWithFill(r, 5, '-');
    EXPECT_EQ(core::string("ab---"), r);
    ResizeWithFill(r, 1, '-');
    EXPECT_EQ(core::string("a"), r);
    const char range[] = "xyz";
    // The end pointer is exclusive, so the terminator of the array is not appended.
    AppendRange(r, range, range + 3);
    EXPECT_EQ(core::string("axyz"), r);

    core::string a("first string that is long"), b("second", kMemTempAlloc), c("third one that is also long");
    // The text is too long to be embedded, so its address can show that the storage changed
    // owners.
    const char* aText = a.c_str();
    SwapStrings(a, c); // same label: storage exchanged
    EXPECT_EQ(aText, c.c_str());
    SwapStrings(a, b); // labels differ: contents copied, labels stay
    EXPECT_EQ(core::string("second"), a);
    EXPECT_EQ(core::string("third one that is also long"), b);
    EXPECT_EQ(kMemTempAlloc, b.get_memory_label());

    char dst[4] = {'?', '?', '?', '?'};
    // The destination size includes the terminator: 4 bytes hold 3 characters of the 6.
    StringCopyTruncated(dst, "abcdef", sizeof(dst), 6);
    EXPECT_STREQ("abc", dst);
    StringCopyTruncated(dst, "z", sizeof(dst), 1);
    EXPECT_STREQ("z", dst);
    StringCopyTruncated(dst, "q", 0, 1); // no room, nothing written
    EXPECT_STREQ("z", dst);

    core::string e("hello");
    CoreString::Erase(e, 1, 3);
    EXPECT_EQ(core::string("ho"), e);
    // Opens a gap of two characters at index 1. The next two lines fill it before the text is
    // compared.
    CoreString::Insert(e, 1, 2);
    e.begin()[1] = 'e';
    e.begin()[2] = 'l';
    EXPECT_EQ(core::string("helo"), e);
    // The last argument is the length of the pattern, the one before it the start position.
    EXPECT_EQ(2u, CoreString::Find(e, "lo", 0, 2));
    EXPECT_EQ(core::string::npos, CoreString::Find(e, "lo", 3, 2));
    EXPECT_EQ(2u, CoreString::FindLast(e, "lo", 10, 2));
    EXPECT_EQ(core::string::npos, CoreString::FindLast(e, "lo", 1, 2));
    // An empty pattern matches at the position asked for, clipped to the length: 3 stays 3, and 10
    // becomes 4.
    EXPECT_EQ(3u, CoreString::FindLast(e, "", 3, 0));
    EXPECT_EQ(4u, CoreString::FindLast(e, "", 10, 0));
    // Compares by length, so the characters after an embedded NUL count.
    EXPECT_TRUE(CoreString::Equals(core::string("a\0b", 3, kMemString), core::string("a\0b", 3, kMemString)));
    EXPECT_FALSE(CoreString::Equals(core::string("a\0b", 3, kMemString), core::string("a")));
    EXPECT_TRUE(CoreString::Less(core::string("ab"), core::string("abc")));
    EXPECT_FALSE(CoreString::Less(core::string("abc"), core::string("ab")));
    EXPECT_TRUE(CoreString::Less(core::string("abc"), core::string("abd")));
}

TEST(StringUtility, SplitAndReplace)
{
    struct SplitCase { const char* text; int limit; std::vector<std::string> parts; };
    // Empty parts are dropped and do not count towards the limit: ,,a,b with limit 2 still gives a
    // and b. The last allowed part keeps the rest with its separators, as in b,c. A limit of 0 or
    // below means no limit.
    const SplitCase splits[] = {
        {",a,,b,", 0, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b,c", 1, {"a,b,c"}},
        {",,a,b", 2, {"a", "b"}},
        {"a,b,c", -1, {"a", "b", "c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"abc", 0, {"abc"}},
    };
    for (const SplitCase& c : splits)
    {
        std::vector<core::string> out;
        // The references point into the text of the table, which outlives them.
        std::vector<core::string_ref> refs;
        Split(c.text, ',', out, c.limit);
        SplitToReferences(c.text, ',', refs, c.limit);
        // Both counts are asserted before the loop, because it indexes all three lists with the
        // same i.
        ASSERT_EQ(c.parts.size(), out.size()) << c.text << " limit " << c.limit;
        ASSERT_EQ(c.parts.size(), refs.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(c.parts[i], out[i].c_str()) << c.text;
            EXPECT_EQ(c.parts[i], std::string(refs[i].data(), refs[i].size())) << c.text;
        }
    }

    struct ReplaceCase { const char* text; const char* find; const char* with; size_t start; const char* expect; };
    // Matches are taken from left to right without overlap, and inserted text is not searched
    // again, otherwise replacing x by xx would not end. Shorter, equal and longer replacements all
    // occur, since they move the rest of the text differently. An empty search text or a start
    // past the end changes nothing.
    const ReplaceCase replaces[] = {
        {"aaa", "aa", "b", 0, "ba"},
        {"aaa", "aa", "xy", 0, "xya"},
        {"a.b.c", ".", "/", 0, "a/b/c"},
        {"a.b.c", ".", "/", 2, "a.b/c"},
        {"a.b.c", ".", "::", 2, "a.b::c"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "b", "", 0, "ac"},
        {"abc", "z", "yy", 0, "abc"},
        {"abc", "c", "yy", 10, "abc"},
        {"xxxx", "x", "xx", 0, "xxxxxxxx"},
    };
    for (const ReplaceCase& c : replaces)
    {
        core::string s(c.text);
        ReplaceAll(s, c.find, c.with, c.start);
        EXPECT_EQ(core::string(c.expect), s) << c.text << " " << c.find << "->" << c.with;
        core::string t(c.text);
        // The extra label must not become the label of the string, which stays kMemString as
        // checked below.
        ReplaceAll(t, c.find, c.with, c.start, kMemTempAlloc);
        EXPECT_EQ(s, t);
        EXPECT_EQ(kMemString, t.get_memory_label());
    }
}

TEST(StringUtility, Utf8ToUtf16)
{
    struct Case { std::string utf8; bool ok; std::vector<uint16_t> units; };
    // Code points above U+FFFF take two units: U+1F600 minus 0x10000 is 0xF600, whose upper ten
    // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. A failure reports zero
    // units even after a valid character, as in the case that starts with 'a'.
    const Case cases[] = {
        {"", true, {}},
        {"Az", true, {'A', 'z'}},
        {"\xc3\xa9", true, {0xe9}},
        {"\xe2\x82\xac", true, {0x20ac}},
        {"\xf0\x9f\x98\x80", true, {0xd83d, 0xde00}},
        {"\xf4\x8f\xbf\xbf", true, {0xdbff, 0xdfff}},
        {"\xc3", false, {}},                 // truncated
        {"\xe2\x82", false, {}},
        {"\xc0\x80", false, {}},             // overlong
        {"\xe0\x80\x80", false, {}},
        {"\xed\xa0\x80", false, {}},         // a surrogate
        {"\xf4\x90\x80\x80", false, {}},     // past U+10FFFF
        {"\x80", false, {}},                 // stray continuation byte
        {"a\xc3(", false, {}},
        {"\xff", false, {}},
    };
    for (const Case& c : cases)
    {
        // UTF-16 needs no more units than UTF-8 has bytes, so this size suffices; the extra
        // element gives the empty text a real buffer.
        std::vector<uint16_t> out(c.utf8.size() + 1, 0xffff);
        // An arbitrary start value shows that the count is written on failure as well.
        size_t n = 12345;
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.utf8.data(), c.utf8.size(), out.data(), &n)) << c.utf8;
        ASSERT_EQ(c.units.size(), n) << c.utf8;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(c.units[i], out[i]) << c.utf8;
    }
}
