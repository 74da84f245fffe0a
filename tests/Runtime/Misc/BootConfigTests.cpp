/*
 * Exercises BootConfig, a store that maps keys, matched without regard to ASCII case, to ordered
 * lists of values. Text, arguments, files and direct edits go in; HasKey, GetValue, GetValueCount
 * and the typed Parameter readers show what came out. The parsing and editing tests state the
 * wanted store as Key lists and hand them to ExpectStore, while the loading tests write real files
 * into a temporary folder. The tests use local stores, except that TypedParameters also fills the
 * process-wide one and clears it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Runtime/Misc/BootConfig.h"
#include "tests/support/TempDir.h"

namespace
{
// Expected state of one key: its values in order.
struct Key
{
    std::string key;
    // An empty list means a key that is present without a value, which differs from one empty
    // string: "flag" gives {}, "k=" gives {""}.
    std::vector<std::string> values;
};

// Checks only the listed keys, so an extra key in the store goes unnoticed here. A failed ASSERT
// leaves this helper but not the calling test, whose later checks still run.
void ExpectStore(const BootConfig& store, const std::vector<Key>& keys, const std::string& context)
{
    for (const Key& k : keys)
    {
        SCOPED_TRACE(context + " key '" + k.key + "'");
        ASSERT_TRUE(store.HasKey(k.key.c_str()));
        EXPECT_EQ(k.values.size(), store.GetValueCount(k.key.c_str()));
        for (size_t i = 0; i < k.values.size(); ++i)
        {
            const char* v = store.GetValue(k.key.c_str(), i);
            // Must stop on null, because the next comparison builds on a std::string and a null
            // pointer there is undefined behaviour.
            ASSERT_NE(nullptr, v) << "index " << i;
            EXPECT_EQ(k.values[i], v) << "index " << i;
        }
        // One past the last index has to read null: index 2 for two values, index 0 for a key
        // without values.
        EXPECT_EQ(nullptr, store.GetValue(k.key.c_str(), k.values.size()));
    }
}

// The result borrows the strings' buffers, so args must outlive it and stay unchanged while it is
// in use.
std::vector<const char*> Pointers(const std::vector<std::string>& args)
{
    std::vector<const char*> p;
    for (const std::string& a : args)
        p.push_back(a.c_str());
    return p;
}
}

TEST(BootConfig, ParsesTextAndMergesArguments)
{
    struct Case
    {
        const char* name;
        // A std::string rather than a char pointer, so that a text can hold a zero byte. The NUL
        // case passes its length of 7: three bytes, the zero, three bytes.
        std::string text;
        std::vector<std::string> args;
        std::vector<Key> present;
        // Covers what ExpectStore cannot see. After "--a" the key is "-a", so "a" has to be
        // missing, which shows that a single dash is removed.
        std::vector<std::string> absent;
    };
    // A dash before a digit, or a dash alone, is a value and not a key. In "-7", "-k", "-5", "-",
    // "x" no key is open at "-7", so it lands under the empty key, and k then collects the other
    // three. The cases with "-z" check that the arguments start a key of their own however the
    // text ends.
    const Case cases[] = {
        {"blanks around key and value", "  key  =  a b  \n", {}, {{"key", {"a b"}}}, {"key  ", " key"}},
        {"CR LF line ends", "a=1\r\nb=2\r\n", {}, {{"a", {"1"}}, {"b", {"2"}}}, {}},
        {"key without value between others", "a=1\nflag\nb=2", {}, {{"a", {"1"}}, {"flag", {}}, {"b", {"2"}}}, {}},
        {"empty value", "k=", {}, {{"k", {""}}}, {}},
        {"repeated key collects values", "a=x\na=y\n", {}, {{"a", {"x", "y"}}}, {}},
        {"argument key replaces file values", "a=x\na=y\n", {"-a"}, {{"a", {}}}, {}},
        {"argument key and value", "k=1\nk=2\n", {"-k", "v"}, {{"k", {"v"}}}, {}},
        {"ends with blank line", "a=1\n\n", {"-z"}, {{"a", {"1"}}, {"z", {}}}, {}},
        {"ends with spaces", "a=1\n   ", {"-z"}, {{"a", {"1"}}, {"z", {}}}, {}},
        {"no final line end", "a=1", {"-z", "q"}, {{"a", {"1"}}, {"z", {"q"}}}, {}},
        {"ends with key without equals", "a=1\nlast", {"-z"}, {{"a", {"1"}}, {"last", {}}, {"z", {}}}, {}},
        {"negative number first goes to empty key", "", {"-7", "-k", "-5", "-", "x"}, {{"", {"-7"}}, {"k", {"-5", "-", "x"}}}, {}},
        {"double dash keeps one dash", "", {"--a", "1"}, {{"-a", {"1"}}}, {"a"}},
        {"no comment syntax", "#x=1\n", {}, {{"#x", {"1"}}}, {"x"}},
        {"empty key", "=v\n", {}, {{"", {"v"}}}, {}},
        {"equals inside value", "a = b=c \n", {}, {{"a", {"b=c"}}}, {}},
        {"blanks inside key", "my key\t= v\n", {}, {{"my key", {"v"}}}, {"my"}},
        {"other line ends", "a=1\vb=2\fc=3\rd", {}, {{"a", {"1"}}, {"b", {"2"}}, {"c", {"3"}}, {"d", {}}}, {}},
        {"NUL ends a line", std::string("a=1\0b=2", 7), {}, {{"a", {"1"}}, {"b", {"2"}}}, {}},
        {"bytes that are not text", "\xff\xfe=\x80\x01\n\x7f", {}, {{"\xff\xfe", {"\x80\x01"}}, {"\x7f", {}}}, {}},
        {"key cased as written, found in any case", "Gfx-Jobs=4\n", {"-GFX-JOBS", "5"}, {{"gfx-jobs", {"5"}}}, {"gfx", "gfx-jobsx"}},
        {"only white space", " \t\r\n\v\f", {"loose"}, {{"", {"loose"}}}, {"a"}},
    };
    for (const Case& c : cases)
    {
        BootConfig store;
        std::vector<const char*> args = Pointers(c.args);
        store.InitFromText(args.data(), static_cast<int>(args.size()), c.text.data(), c.text.size());
        ExpectStore(store, c.present, c.name);
        for (const std::string& key : c.absent)
            EXPECT_FALSE(store.HasKey(key.c_str())) << c.name << ": '" << key << "'";
    }
}

TEST(BootConfig, StoreOperations)
{
    BootConfig store;
    // Of these four calls two leave a value: "K" reaches the same key as "k", a null value adds
    // nothing to the list, and a null key is dropped.
    store.Append("k", "1");
    store.Append("K", "2");
    store.Append("k", nullptr);
    store.Append(nullptr, "x");
    ExpectStore(store, {{"k", {"1", "2"}}}, "append");
    EXPECT_FALSE(store.HasKey(nullptr));
    EXPECT_EQ(nullptr, store.GetValue(nullptr, 0));
    EXPECT_EQ(nullptr, store.GetValue("missing", 0));

    // Set replaces the whole list, so "1", "2" become just "3". With a null value it still creates
    // the key, with an empty list.
    store.Set("k", "3");
    store.Set("e", nullptr);
    store.Set(nullptr, "x");
    ExpectStore(store, {{"k", {"3"}}, {"e", {}}}, "set");

    // Non-ASCII bytes are not folded: only A-Z match a-z.
    store.Set("\xC4", "upper");
    // In Latin-1 these two bytes are the upper and lower case of one letter, so a locale-aware
    // comparison would wrongly find the key.
    EXPECT_FALSE(store.HasKey("\xE4"));

    // InitFromText starts from an empty store; a null text merges arguments only.
    const char* args[] = {"-only"};
    store.InitFromText(args, 1, nullptr);
    EXPECT_FALSE(store.HasKey("k"));
    EXPECT_TRUE(store.HasKey("only"));
    // A null array must not be read despite the count of 3, yet the call still empties the store.
    store.InitFromArguments(nullptr, 3);
    EXPECT_FALSE(store.HasKey("only"));
}

TEST(BootConfig, ParseBool)
{
    struct Case { const char* value; bool defaultValue; bool expected; };
    // Each recognised word is paired with the opposite default, so its result cannot come from the
    // default. Null and empty text count as true. "truex" and " true" show that the whole text
    // must match, without trimming.
    const Case cases[] = {
        {nullptr, false, true}, {"", false, true}, {"true", false, true}, {"YES", false, true}, {"1", false, true},
        {"On", false, true}, {"false", true, false}, {"No", true, false}, {"0", true, false}, {"OFF", true, false},
        {"maybe", true, true}, {"maybe", false, false}, {"truex", false, false}, {" true", false, false}, {"2", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BootConfig::ParseBool(c.value, c.defaultValue)) << (c.value ? c.value : "(null)") << " default " << c.defaultValue;
}

TEST(BootConfig, TypedParameters)
{
    BootConfig store;
    const char* text =
        "i=12\ni= -3\nneg=-3\nsuffix=12abc\nword=abc\nempty=\nbig=99999999999\nbare\n"
        "u=4294967295\nuneg=-1\nubig=4294967296\nflag=off\ns=hello\ns=second\n";
    store.InitFromText(nullptr, 0, text);

    struct IntCase { const char* key; size_t index; int expected; };
    // 77 does not occur in the text, so reading it proves the fallback. Leading digits are enough
    // ("12abc" gives 12), but a number beyond the int range falls back instead of being clamped,
    // as does index 2 of a key with two values.
    const IntCase ints[] = {
        {"i", 0, 12}, {"i", 1, -3}, {"i", 2, 77}, {"neg", 0, -3}, {"suffix", 0, 12}, {"word", 0, 77},
        {"empty", 0, 77}, {"big", 0, 77}, {"bare", 0, 77}, {"missing", 0, 77},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(c.expected, BootConfig::Parameter<int>(store, c.key, 77)[c.index]) << c.key << "[" << c.index << "]";

    struct UnsignedCase { const char* key; unsigned expected; };
    // "-1" wraps round to the largest unsigned value, while 4294967296 is one above the range and
    // gives the default 5.
    const UnsignedCase uints[] = {
        {"u", 4294967295u}, {"uneg", 4294967295u}, {"ubig", 5u}, {"i", 12u}, {"word", 5u}, {"bare", 5u}, {"missing", 5u},
    };
    for (const UnsignedCase& c : uints)
        EXPECT_EQ(c.expected, BootConfig::Parameter<unsigned>(store, c.key, 5u).Get()) << c.key;

    struct BoolCase { const char* key; bool defaultValue; bool expected; };
    // Presence alone means true, so "bare" and "empty" ignore their default of false; an unknown
    // word such as "abc" keeps the default.
    const BoolCase bools[] = {
        {"bare", false, true}, {"empty", false, true}, {"flag", true, false}, {"word", true, true}, {"missing", true, true}, {"missing", false, false},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(c.expected, BootConfig::Parameter<bool>(store, c.key, c.defaultValue).Get()) << c.key;

    // A present key without a value at the index reads null, not the default.
    BootConfig::Parameter<const char*> s(store, "s", "dflt");
    EXPECT_STREQ("hello", s[0]);
    EXPECT_STREQ("second", s[1]);
    EXPECT_EQ(nullptr, s[2]);
    EXPECT_EQ(nullptr, BootConfig::Parameter<const char*>(store, "bare", "dflt").Get());
    EXPECT_STREQ("dflt", BootConfig::Parameter<const char*>(store, "missing", "dflt").Get());

    // Parameters made without a store read the process-wide one.
    GetBootConfig().Set("zz-test-param", "41");
    EXPECT_EQ(41, BootConfig::Parameter<int>("zz-test-param", 0).Get());
    // Empties the shared store for the tests that follow; the next read then finds no key and
    // returns its default.
    GetBootConfig().Clear();
    EXPECT_EQ(0, BootConfig::Parameter<int>("zz-test-param", 0).Get());
}

TEST(BootConfig, LoadReadsTheFileOnStackOrHeap)
{
    zeruz_test::TempDir dir;
    // Sizes around the stack limit (size + 1 <= 1,999 on the stack) and a
    // file read through a heap block.
    const size_t sizes[] = {0, 1, 1000, 1997, 1998, 1999, 2000, 5000};
    // With the limit given above, 1998 + 1 = 1999 still fits the stack, and 1999 + 1 = 2000 is the
    // first size to need the heap.
    for (size_t size : sizes)
    {
        // "a=" then filler so that the value fills the file exactly; the
        // final byte is part of the value, so an off-by-one drops or adds it.
        std::string text;
        // "a=" and one byte of value take three bytes. Smaller files hold just 'k' characters, a
        // key without a value, or nothing at all.
        if (size >= 3)
        {
            text = "a=";
            // Starts at 2 to count the "a=" already there. The letters contain no blanks, so
            // trimming cannot shorten the value.
            for (size_t i = 2; i < size; ++i)
                text.push_back(static_cast<char>('a' + i % 26));
        }
        else
        {
            text.assign(size, 'k');
        }
        dir.Write("Data/boot.config", text);

        BootConfig store;
        const char* args[] = {"-from-args", "1"};
        // An empty file also counts as loaded, and the arguments are merged in that case too.
        ASSERT_TRUE(store.Load(args, 2, "%s/%s/%s", dir.Path().c_str(), "Data", "boot.config")) << size;
        if (size >= 3)
        {
            ASSERT_NE(nullptr, store.GetValue("a", 0)) << size;
            EXPECT_EQ(text.substr(2), store.GetValue("a", 0)) << size;
        }
        else if (size > 0)
        {
            EXPECT_TRUE(store.HasKey(text.c_str())) << size;
        }
        EXPECT_STREQ("1", store.GetValue("from-args", 0)) << size;
    }
}

TEST(BootConfig, LoadFailuresLeaveTheStoreUntouched)
{
    zeruz_test::TempDir dir;
    // On Linux a folder can be opened for reading, so a successful open does not yet show that the
    // path is a file.
    mkdir(dir.File("folder").c_str(), 0700);
    const std::string longName(5000, 'x');
    struct Case { const char* name; std::string path; };
    const Case cases[] = {
        {"missing file", dir.File("Data/boot.config")},
        {"a folder", dir.File("folder")},
        {"path longer than any file name", dir.File(longName)},
    };
    for (const Case& c : cases)
    {
        BootConfig store;
        // InitFromText empties the store first, so this key survives only if a failing Load gives
        // up before it reaches parsing.
        store.Set("kept", "yes");
        const char* args[] = {"-arg"};
        // The path goes through "%s" because Load takes a printf-style format; a percent sign in
        // the folder's name would otherwise be expanded.
        EXPECT_FALSE(store.Load(args, 1, "%s", c.path.c_str())) << c.name;
        EXPECT_STREQ("yes", store.GetValue("kept", 0)) << c.name;
        EXPECT_FALSE(store.HasKey("arg")) << c.name;
    }
    BootConfig store;
    EXPECT_FALSE(store.Load(nullptr, 0, nullptr));
}

TEST(BootConfig, ArbitraryBytesNeverFail)
{
    const unsigned seed = std::random_device{}();
    // The seed differs from run to run, so the trace is what allows a failing input to be made
    // again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    zeruz_test::TempDir dir;
    // Bytes biased towards the parser's separators.
    const char alphabet[] = {'=', ' ', '\t', '\n', '\r', '\0', '\v', '\f', 'a', 'B', '-', '\x80', '\xff'};
    for (int round = 0; round < 40; ++round)
    {
        // Lengths run from 0 to 3999 and so fall on both sides of the stack limit.
        std::string bytes(rng() % 4000, '\0');
        // About a third of the bytes can have any value; the rest come from the 13 listed ones.
        // The list is an array of single characters without a terminator, so sizeof counts exactly
        // its entries, the zero byte included.
        for (char& b : bytes)
            b = (rng() % 3 == 0) ? static_cast<char>(rng()) : alphabet[rng() % sizeof(alphabet)];
        const std::string path = dir.Write("f", bytes);
        BootConfig store;
        const char* args[] = {"-zz-end", "v"};
        ASSERT_TRUE(store.Load(args, 2, "%s", path.c_str()));
        EXPECT_STREQ("v", store.GetValue("zz-end", 0));
        // Arguments replace a file's values for the same key, so the count is 1 even if the random
        // bytes happened to spell that key.
        EXPECT_EQ(1u, store.GetValueCount("zz-end"));
    }
}
