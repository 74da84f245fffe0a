/*
 * Checks the engine string class: where its text is stored, how it grows, which memory label it
 * carries, and how it compares, searches and edits. Text can lie inside the object, in a heap
 * block or in borrowed outside memory, and the tests follow a string as it passes from one to
 * another. Capacities are compared exactly, so a change of growth policy fails here even if the
 * text stays right. Random edits run in step with std::string, which serves as the reference.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Runtime/Strings/String.h"
#include "tests/support/DeathTest.h"

namespace
{
// Holds 36 different characters, so text copied from a wrong offset cannot pass for the right one.
const char kLong[] = "0123456789abcdefghijklmnopqrstuvwxyz";
}

TEST(EngineString, StorageGrowsFromEmbeddedToHeap)
{
    struct Case { size_t assignLen; size_t appendLen; bool embedded; size_t capacity; };
    // Assigning allocates what is needed, while appending doubles the old capacity unless that is
    // too small: 10 + 30 needs 40, more than twice 15, so the capacity becomes exactly 40.
    const Case cases[] = {
        {0, 0, true, 15},
        {15, 0, true, 15},   // 15 characters stay inside the object
        {16, 0, false, 16},  // 16 allocate exactly 16 + 1 bytes
        {15, 1, false, 30},  // growth from embedded doubles the 15
        {16, 1, false, 32},  // growth of a full heap block doubles it
        {10, 30, false, 40}, // doubling too small: exactly what is needed
        {5, 5, true, 15},
    };
    for (const Case& c : cases)
    {
        core::string s;
        s.assign(kLong, c.assignLen);
        // Skipped for zero so that those rows show the effect of assign alone.
        if (c.appendLen)
            s.append(kLong, c.appendLen);
        std::string expect = std::string(kLong, c.assignLen) + std::string(kLong, c.appendLen);
        EXPECT_EQ(c.embedded, s.is_embedded()) << c.assignLen << "+" << c.appendLen;
        EXPECT_EQ(c.capacity, s.capacity()) << c.assignLen << "+" << c.appendLen;
        EXPECT_EQ(expect, std::string(s.c_str(), s.size()));
        // Checked apart from the text, because the comparison above goes by size and would not
        // notice a lost terminator.
        EXPECT_EQ('\0', s.c_str()[s.size()]);
        EXPECT_EQ(kMemString, s.get_memory_label());
    }
}

TEST(EngineString, ResizeAndReserveFollowExactOrGeometricGrowth)
{
    core::string s(kMemTempAlloc);
    s.assign(kLong, 16);
    // A plain resize grows to the exact size; with true as second argument the next one doubles 17
    // to 34.
    s.resize(17);
    EXPECT_EQ(17u, s.capacity());
    s.resize(18, true);
    EXPECT_EQ(34u, s.capacity());
    s.reserve(20);
    EXPECT_EQ(34u, s.capacity()); // reserve never shrinks
    s.reserve(100);
    EXPECT_EQ(100u, s.capacity());
    EXPECT_EQ(18u, s.size());
    // The first 16 characters must survive; what the two resizes put after them is left open.
    EXPECT_EQ(0, std::memcmp(s.c_str(), kLong, 16));
    s.resize(3);
    EXPECT_EQ(3u, s.size());
    EXPECT_EQ('\0', s.c_str()[3]);
    // Three characters fit inside the object again, so the text moves back there and the label
    // stays.
    s.shrink_to_fit();
    EXPECT_TRUE(s.is_embedded());
    EXPECT_EQ(std::string("012"), s.c_str());
    EXPECT_EQ(kMemTempAlloc, s.get_memory_label());
    s.clear();
    EXPECT_TRUE(s.empty());
    // The string remains usable afterwards and is back to its embedded state.
    s.deallocate();
    EXPECT_TRUE(s.is_embedded());
}

TEST(EngineString, SelfAssignmentAndSelfAppendSurviveMovingStorage)
{
    // The lengths cover a partly filled and a full embedded buffer and two texts too long for it.
    for (size_t len : {8u, 15u, 20u, 36u})
    {
        core::string s(kLong, len);
        // The source lies inside the buffer being written, so the text has to be moved with
        // overlap in mind.
        s.assign(s.c_str() + 2, 3);
        EXPECT_EQ(std::string(kLong + 2, 3), s.c_str()) << len;

        // A length past the end of our own text is cut at the end.
        core::string t(kLong, len);
        // The source starts two characters before the end; taking 50 literally would read beyond
        // the text.
        t.assign(t.c_str() + len - 2, 50);
        EXPECT_EQ(std::string(kLong + len - 2, 2), std::string(t.c_str(), t.size())) << len;

        core::string u(kLong, len);
        // The source points into the string's own storage, so it must be read before the old
        // storage is given up. With length 8 the 15 characters still fit inside the object; with
        // 15 the text has to move to the heap.
        u.append(u.c_str() + 1, len - 1); // the storage moves while appending
        EXPECT_EQ(std::string(kLong, len) + std::string(kLong + 1, len - 1), std::string(u.c_str(), u.size())) << len;
    }
}

TEST(EngineString, BorrowedTextIsCopiedOnFirstWrite)
{
    // Borrowing does not extend a lifetime; static storage keeps the text alive for all strings
    // that point to it.
    static const char literal[] = "borrowed text that is long enough";
    core::string a;
    a.assign_external(literal);
    EXPECT_TRUE(a.is_external());
    EXPECT_EQ(literal, a.c_str());
    // Borrowed text reports no spare room.
    EXPECT_EQ(a.size(), a.capacity());

    core::string b;
    b = a; // a copy of a borrowed string borrows too
    EXPECT_TRUE(b.is_external());
    EXPECT_EQ(literal, b.c_str());
    core::string c(a);
    EXPECT_EQ(literal, c.c_str());

    *b.begin() = 'B';
    // The write happens through the pointer after begin() has returned, so begin() itself must
    // already have made the copy.
    EXPECT_FALSE(b.is_external());
    EXPECT_NE(literal, b.c_str());
    EXPECT_EQ('B', b[0]);
    EXPECT_EQ(literal, a.c_str());
    EXPECT_STREQ("borrowed text that is long enough", literal);

    // Short borrowed text moves into the object on its first write.
    static const char shortText[] = "abc";
    core::string d;
    d.assign_external(shortText);
    // Shortening has to store a new terminator, which must go into a private copy and not over the
    // 'a' of the source.
    d.resize(0);
    EXPECT_TRUE(d.is_embedded());
    EXPECT_STREQ("abc", shortText);

    // Appending nothing to empty borrowed text must not write into it
    // (a literal may live in read-only memory).
    core::string e;
    e.assign_external("", 0);
    e.append("", 0);
    e += core::string();
    EXPECT_TRUE(e.empty());

    // Every other writer takes a copy as well.
    struct Writer { const char* name; void (*write)(core::string&); const char* expect; };
    // Lambdas without captures convert to plain function pointers, so one table can hold the
    // operations with their expected results. Another writing method can be covered by adding a
    // row.
    const Writer writers[] = {
        {"append", [](core::string& s) { s.append("!"); }, "abc!"},
        {"resize", [](core::string& s) { s.resize(2); }, "ab"},
        {"erase", [](core::string& s) { s.erase(0, 1); }, "bc"},
        {"insert", [](core::string& s) { s.insert(1, "-"); }, "a-bc"},
        {"index", [](core::string& s) { s[1] = 'X'; }, "aXc"},
        {"assign", [](core::string& s) { s.assign("zz"); }, "zz"},
        {"reserve", [](core::string& s) { s.reserve(50); s.begin()[0] = 'q'; }, "qbc"},
    };
    for (const Writer& w : writers)
    {
        // Each row needs a fresh borrowed string, because the first write ends the borrowing.
        core::string s;
        s.assign_external(shortText);
        w.write(s);
        EXPECT_STREQ(w.expect, s.c_str()) << w.name;
        EXPECT_FALSE(s.is_external()) << w.name;
        EXPECT_STREQ("abc", shortText) << w.name;
    }
}

TEST(EngineString, CompareModesAndOrdering)
{
    struct Case { const char* a; const char* b; int mode; int expect; };
    // Mode 1 ignores case, mode 0 does not. The result is the difference of the first unequal
    // bytes, with the end of a text counting as 0: abc against abcd gives 0 - 'd'.
    const Case cases[] = {
        {"ABC", "abc", 1, 0},
        {"abc", "abcd", 0, -'d'},
        {"abc", "ab", 0, 'c'},
        {"abc", "abc", 0, 0},
        {"ABC", "abc", 0, 'A' - 'a'},
        {"", "", 0, 0},
        {"", "x", 0, -'x'},
        {"\xff", "a", 0, 0xff - 'a'}, // bytes compare unsigned
        {"Abd", "aBC", 1, 'd' - 'c'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expect, core::string(c.a).compare(c.b, c.mode)) << c.a << " vs " << c.b << " mode " << c.mode;

    // A NUL inside the string where the C string ends.
    core::string withNul("ab\0c", 4, kMemString);
    // Both sides show a NUL at index 2, yet the string continues behind it, so it must count as
    // greater and not as equal.
    EXPECT_EQ(1, withNul.compare("ab", 0));

    // == and < on whole strings, embedded NUL included.
    core::string x("ab\0a", 4, kMemString), y("ab\0b", 4, kMemString), z("ab");
    EXPECT_TRUE(x < y);
    EXPECT_FALSE(y < x);
    // A text that is a prefix of another sorts before it.
    EXPECT_TRUE(z < x);
    EXPECT_FALSE(x == z);
    EXPECT_TRUE(x == core::string(x));
    EXPECT_TRUE(z == "ab");
    // Content decides before length.
    EXPECT_TRUE(core::string("b") > core::string("abc"));
}

TEST(EngineString, SearchAtTheBoundaries)
{
    const core::string s("abcabcab");
    struct Case { const char* pat; size_t pos; size_t find; size_t rfindNpos; };
    // An empty pattern is found at the start position up to and including the size 8, and not at
    // 9. A pattern longer than the text must fail without the length subtraction wrapping around.
    const Case cases[] = {
        {"abc", 0, 0, 3},
        {"abc", 1, 3, 3},
        {"ab", 6, 6, 6},
        {"ab", 7, core::string::npos, 6},
        {"", 8, 8, 8},
        {"", 9, core::string::npos, 8},
        {"abcabcabx", 0, core::string::npos, core::string::npos},
        {"b", 8, core::string::npos, 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.find, s.find(c.pat, c.pos)) << c.pat << " @" << c.pos;
        EXPECT_EQ(c.rfindNpos, s.rfind(c.pat)) << c.pat;
    }
    // The position limits where a match may start, not where it ends: from 5 the match at 3 counts
    // although it covers index 5.
    EXPECT_EQ(3u, s.rfind("abc", 5));
    EXPECT_EQ(0u, s.rfind("abc", 2));
    EXPECT_EQ(2u, s.find('c'));
    EXPECT_EQ(core::string::npos, s.find('c', 8));
    EXPECT_EQ(5u, s.rfind('c'));
    EXPECT_EQ(2u, s.find_first_of("xc"));
    EXPECT_EQ(5u, s.find_last_of("c", 6));
    EXPECT_EQ(2u, s.find_first_not_of("ab"));
    EXPECT_EQ(5u, s.find_last_not_of("ab"));
    EXPECT_EQ(core::string::npos, core::string("aaa").find_first_not_of("a"));
}

TEST(EngineString, EditingMatchesStdString)
{
    // Random edits on both strings; a failure prints the seed to replay.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    core::string e;
    std::string r;
    for (int step = 0; step < 2000; ++step)
    {
        size_t pos = r.empty() ? 0 : rng() % (r.size() + 1);
        size_t n = rng() % 20;
        // An offset of at most 9 plus a length of at most 19 stays inside the 36 characters.
        std::string piece(kLong + rng() % 10, n);
        switch (rng() % 6)
        {
        case 0: e.append(piece.c_str(), n); r.append(piece); break;
        case 1: e.insert(pos, piece.c_str(), n); r.insert(pos, piece); break;
        // Here and in the replace, pos + n may pass the end; both classes must then stop at the
        // end.
        case 2: e.erase(pos, n); r.erase(pos, n); break;
        case 3: e.replace(pos, n, piece.c_str(), piece.size() / 2); r.replace(pos, n, piece.substr(0, piece.size() / 2)); break;
        case 4: e = e.substr(pos / 2, n * 4); r = r.substr(pos / 2, n * 4); break;
        // Cuts the text back once it exceeds 200 characters; otherwise it gains one character.
        case 5: if (r.size() > 200) { e.resize(10); r.resize(10); } else { e += 'x'; r += 'x'; } break;
        }
        ASSERT_EQ(r, std::string(e.c_str(), e.size())) << "seed " << seed << " step " << step;
        ASSERT_EQ('\0', e.c_str()[e.size()]) << "seed " << seed;
    }
}

TEST(EngineString, CopiesMovesAndLabels)
{
    core::string a(kLong, kMemTempAlloc);
    // A plain copy takes over the label of its source, unlike the constructor with an explicit
    // label below.
    core::string b(a);
    EXPECT_EQ(kMemTempAlloc, b.get_memory_label());
    core::string c(a, kMemDefault);
    EXPECT_EQ(kMemDefault, c.get_memory_label());
    EXPECT_EQ(a, c);
    c = "short";
    EXPECT_EQ(kMemDefault, c.get_memory_label()); // assignment keeps the label

    core::string moved(std::move(b));
    EXPECT_EQ(a, moved);
    // The source of a move is expected to be empty, not merely valid.
    EXPECT_TRUE(b.empty());
    core::string other(kMemString);
    other = std::move(moved); // labels differ: copied, not stolen
    EXPECT_EQ(a, other);
    EXPECT_EQ(kMemString, other.get_memory_label());

    core::string x("x-side that is quite long", kMemDefault), y("y", kMemTempAlloc);
    // The labels differ, so the texts change places while each object keeps its own label.
    x.swap(y);
    EXPECT_EQ(core::string("y"), x);
    EXPECT_EQ(core::string("x-side that is quite long"), y);
    EXPECT_EQ(kMemDefault, x.get_memory_label());
    EXPECT_EQ(kMemTempAlloc, y.get_memory_label());

    core::string sum = core::string("ab") + "cd" + 'e' + core::string("fg");
    EXPECT_EQ(core::string("abcdefg"), sum);
    std::string iterated(sum.begin(), sum.end());
    EXPECT_EQ("abcdefg", iterated);
}

// GoogleTest runs suites whose name ends in DeathTest before the others.
TEST(EngineStringDeathTest, CheckedAccessOutOfRangeStops)
{
    core::string s("abc");
    EXPECT_EQ('c', s.at(2));
    // Index 3 is where the terminator lies; c_str() may be read there, but at() accepts only
    // indices below the size.
    ZERUZ_EXPECT_DEATH(s.at(3), "String index 3 out of range");
}
