/*
 * Checks how paths are cut, joined, compared and confined to a root, mostly through tables of
 * inputs and expected results. Rows that hold a function pointer let one loop serve several
 * functions, and carry the function's name as text for the failure message. JoinPathInsideRoot
 * needs the file test fixture, because a refusal must also leave a log line. The captured log is
 * cleared before each of its cases, so that a line from an earlier case can't satisfy a later
 * check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/File/PathNameUtility.h"
#include "tests/Runtime/File/FileTestSupport.h"

namespace
{
using file_test::S;

typedef core::string (*UnaryPathOp)(const core::string&);
typedef core::string (*BinaryPathOp)(const core::string&, const core::string&);

// Fits the three arguments of RebasePath into the two of BinaryPathOp by packing two of them into
// the first. The text must contain a '|', and the first one is where it is split.
core::string Rebase(const core::string& packed, const core::string& newBase)
{
    // packed is "path|oldBase"
    const char* bar = std::strchr(packed.c_str(), '|');
    return RebasePath(core::string(packed.c_str(), static_cast<size_t>(bar - packed.c_str())), core::string(bar + 1), newBase);
}
}

TEST(PathNameUtility, UnaryOperationsFollowTheSeparatorRules)
{
    struct Case { const char* name; UnaryPathOp op; const char* in; const char* out; };
    // For the parent, a trailing slash is dropped first ("a/b/" gives "a"), a run of slashes
    // counts as one, and the root is its own parent. A dot counts as the start of an extension
    // only in the last component, even when it is that component's first character.
    // StripLeadingSlash removes a single slash with text after it, so "//a" and "/" stay as they
    // are.
    const Case cases[] = {
        {"ParentPath", ParentPath, "a/b/c", "a/b"},
        {"ParentPath", ParentPath, "a/b/", "a"},
        {"ParentPath", ParentPath, "/a", "/"},
        {"ParentPath", ParentPath, "a", ""},
        {"ParentPath", ParentPath, "/a//b", "/a"},
        {"ParentPath", ParentPath, "//a", "/"},
        {"ParentPath", ParentPath, "/", "/"},
        {"ParentPath", ParentPath, "", ""},
        {"LastPathComponent", LastPathComponent, "a/b/c.txt", "c.txt"},
        {"LastPathComponent", LastPathComponent, "name", "name"},
        {"LastPathComponent", LastPathComponent, "a/", ""},
        {"PathAfterFirstComponent", PathAfterFirstComponent, "a/b/c", "b/c"},
        {"PathAfterFirstComponent", PathAfterFirstComponent, "/a", "a"},
        {"PathAfterFirstComponent", PathAfterFirstComponent, "abc", ""},
        {"PathExtension", PathExtension, "f.tar.gz", "gz"},
        {"PathExtension", PathExtension, "dir.d/file", ""},
        {"PathExtension", PathExtension, ".hidden", "hidden"},
        {"PathExtension", PathExtension, "noext", ""},
        {"PathWithoutExtension", PathWithoutExtension, "a/b.c", "a/b"},
        {"PathWithoutExtension", PathWithoutExtension, "a.b/c", "a.b/c"},
        {"PathWithoutExtension", PathWithoutExtension, "f.tar.gz", "f.tar"},
        {"StripLeadingSlash", StripLeadingSlash, "/a", "a"},
        {"StripLeadingSlash", StripLeadingSlash, "//a", "//a"},
        {"StripLeadingSlash", StripLeadingSlash, "/", "/"},
        {"StripLeadingSlash", StripLeadingSlash, "a/", "a/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, S(c.op(core::string(c.in)))) << c.name << "(\"" << c.in << "\")";
}

TEST(PathNameUtility, BinaryOperationsJoinWithOneSeparator)
{
    struct Case { const char* name; BinaryPathOp op; const char* a; const char* b; const char* out; };
    // Joining brings the slashes at the seam down to one, and an empty side adds none. In
    // rebasing, the old base counts by its length and is not compared: "xyz/f" loses three
    // characters for "abc" and becomes "/n/f". A path shorter than the old base gives just the new
    // base.
    const Case cases[] = {
        {"JoinPath", JoinPath, "a/", "/b", "a/b"},
        {"JoinPath", JoinPath, "a", "b", "a/b"},
        {"JoinPath", JoinPath, "", "b", "b"},
        {"JoinPath", JoinPath, "a", "", "a"},
        {"JoinPath", JoinPath, "a/", "b", "a/b"},
        {"JoinPath", JoinPath, "a", "/b", "a/b"},
        {"JoinPath", JoinPath, "/", "b", "/b"},
        {"PathWithExtension", PathWithExtension, "a", "", "a"},
        {"PathWithExtension", PathWithExtension, "a", "png", "a.png"},
        // Rebase: "path|old base" and the new base.
        {"RebasePath", Rebase, "/data/old/sub/f.bin|/data/old", "/new", "/new/sub/f.bin"},
        {"RebasePath", Rebase, "C:\\data\\x.bin|C:\\data", "/mnt", "/mnt/x.bin"},
        {"RebasePath", Rebase, "ab|abcdef", "/n", "/n"},
        {"RebasePath", Rebase, "xyz/f|abc", "/n", "/n/f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, S(c.op(core::string(c.a), core::string(c.b)))) << c.name << "(\"" << c.a << "\", \"" << c.b << "\")";
}

TEST(PathNameUtility, SkipPathPrefixAndSeparators)
{
    struct Case { const char* path; const char* pattern; bool exact; const char* rest; };
    // With exact set, the pattern must stand at the start of the path; without it, a match further
    // in counts too, and everything up to its end is skipped. Leading slashes are removed from the
    // rest in either case.
    const Case cases[] = {
        {"/base/dir//file", "/base/dir", true, "file"},
        {"/other/file", "/base", true, "other/file"}, // no match: only the slashes go
        {"x/base/file", "base", false, "file"},
        {"x/base/file", "base", true, "x/base/file"},
        {"nothing", "zzz", false, "nothing"},
        {"///a", "", true, "a"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.rest, SkipPathPrefix(c.path, c.pattern, std::strlen(c.pattern), c.exact)) << c.path << " / " << c.pattern;

    // An array and not a literal, because the text is changed in place. Each backslash is replaced
    // by itself, so a double one becomes "//" and is not merged.
    char backslashed[] = "a\\b\\\\c/d";
    NormalizeSeparators(backslashed);
    EXPECT_STREQ("a/b//c/d", backslashed);
    EXPECT_TRUE(IsPathSeparator('/'));
    // Only '/' counts here, so text with backslashes has to go through NormalizeSeparators before
    // it is tested this way.
    EXPECT_FALSE(IsPathSeparator('\\'));
}

using PathFromContent = file_test::FileTest;

TEST_F(PathFromContent, StaysInsideItsRootOrIsRefusedWithALogLine)
{
    struct Case { const char* relative; const char* joined; const char* reason; };
    // A row has either the joined path or the reason for the refusal. ".." is refused only as a
    // whole component, so "a..b" and "..c" pass, but "a/.." fails even though it would not leave
    // the root. Backslashes separate components here as well, and "./" is kept as written.
    const Case cases[] = {
        {"Audio/clip.resS", "/root/Data/Audio/clip.resS", nullptr},
        {"./a/b", "/root/Data/./a/b", nullptr},
        {"a..b/..c", "/root/Data/a..b/..c", nullptr},
        {"", "/root/Data", nullptr},
        {"../secret", nullptr, "'..' component"},
        {"a/../../b", nullptr, "'..' component"},
        {"a/..", nullptr, "'..' component"},
        {"..\\..\\etc\\passwd", nullptr, "'..' component"},
        {"/etc/passwd", nullptr, "absolute"},
        {"\\etc\\passwd", nullptr, "absolute"},
        {"~/x", nullptr, "'~'"},
    };
    for (const Case& c : cases)
    {
        ClearCaptured();
        // The old text shows that a refusal empties the result, so no earlier path stays behind in
        // it.
        core::string out("stale");
        const bool ok = JoinPathInsideRoot(core::string("/root/Data"), core::string(c.relative), out);
        if (c.joined != nullptr)
        {
            EXPECT_TRUE(ok) << c.relative;
            EXPECT_EQ(c.joined, S(out));
            EXPECT_TRUE(Logs().empty()) << c.relative;
        }
        else
        {
            EXPECT_FALSE(ok) << c.relative;
            EXPECT_TRUE(out.empty()) << c.relative;
            EXPECT_TRUE(Logged(c.reason)) << c.relative;
        }
    }

    // Embedded NUL: the text after it must not be dropped silently.
    ClearCaptured();
    core::string out;
    // The length of 10 is given explicitly, because a constructor that stops at the NUL would see
    // only "a" and the ".." parts would never be examined.
    EXPECT_FALSE(JoinPathInsideRoot(core::string("/r"), core::string("a\0/../../x", 10), out));
    EXPECT_TRUE(Logged("NUL"));

    // The resolved path must fit an entry.
    const std::string longName(kMaxPathLength - 3, 'n'); // "/r/" + name = 1039 + 1
    ClearCaptured();
    // The name alone fills the limit exactly and is accepted below; the extra "x" makes the path
    // one character too long.
    EXPECT_FALSE(JoinPathInsideRoot(core::string("/r"), core::string(longName.c_str()) + "x", out));
    EXPECT_TRUE(Logged("longer than 1039"));
    EXPECT_TRUE(JoinPathInsideRoot(core::string("/r"), core::string(longName.c_str(), longName.size()), out));
    EXPECT_EQ(kMaxPathLength, out.size());
}

TEST(PathStartsWithTest, TrailingSlashesCaseAndSlashPositions)
{
    struct Case { const char* path; const char* prefix; bool expected; };
    // A trailing slash on the prefix makes no difference, but the match has to end at a component
    // border, so "database" is not below "data". In the last row the bytes 0x84 and 0xA4 differ by
    // 0x20, just as "A" and "a" do, so folding by that bit without checking for ASCII letters
    // would wrongly match them.
    const Case cases[] = {
        {"data/level0", "data", true},
        {"data/level0", "data/", true},
        {"data/", "data", true},
        {"data", "data/", true},
        {"DATA/Level0", "data", true},   // ASCII case does not matter
        {"database", "data", false},     // a folder holds only what is below it
        {"database", "data/", false},
        {"dat", "data", false},          // shorter than the prefix
        {"anything", "", true},
        {"", "", true},
        {"", "/", true},
        {"a/b/c", "axb", true},          // a "/" in the path matches any character
        {"axb/c", "a/b", false},         // but not the other way round
        {"a/b", "a/b/c", false},
        {"\xC3\x84/x", "\xC3\xA4", false},  // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathStartsWith(c.path, c.prefix), c.expected) << "'" << c.path << "' '" << c.prefix << "'";
}
