/*
 * Checks ParseVersion, VersionLess and GetEngineVersion by comparing parsed fields with expected
 * ones. Error messages travel from the log callback into the shared g_Errors list, which a
 * LogCapture empties and fills for as long as it lives. Table-driven tests cover the accepted
 * forms and the order, random texts look for over-reads, and the last test needs the static
 * initialisers run first.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Strings/Common/Version.h"

namespace
{
std::vector<std::string> g_Errors;

bool CaptureLog(const LogEntry& entry)
{
    if (LogTypeFromMode(entry.mode) == LogType_Error)
        g_Errors.push_back(entry.message);
    return false;
}

// Captures must not overlap: a second one empties the shared list, and its destructor removes the
// callback for both.
struct LogCapture
{
    LogCapture()
    {
        g_Errors.clear();
        SetLogEntryCallback(CaptureLog);
    }
    ~LogCapture() { SetLogEntryCallback(nullptr); }
};

// Flattens the version so that one EXPECT_EQ compares all five fields and prints both lists on a
// mismatch.
std::vector<int32_t> Fields(const EngineVersion& v) { return {v.major, v.minor, v.revision, v.releaseType, v.build}; }
}

TEST(Version, ParsesTheGrammar)
{
    struct Case { const char* text; std::vector<int32_t> fields; const char* error; };
    // The fourth field encodes the release letter, in either case: a=0, b=1, f=2, p=3, x=4. Text
    // that ends before a letter gets 2, so "5" gives {5, 0, 0, 2, 0}. After an error the fields
    // already read stay and the release type is 0, unless its letter was read first, as in
    // "1.2.3f?". Digits after x are not read: "x5" leaves build 0.
    const Case cases[] = {
        {"2018.4.27f1", {2018, 4, 27, 2, 1}, nullptr},
        {"2018.4.27F1", {2018, 4, 27, 2, 1}, nullptr},
        {"5.0.0a1", {5, 0, 0, 0, 1}, nullptr},
        {"5.0.0B3", {5, 0, 0, 1, 3}, nullptr},
        {"1.2.3p4", {1, 2, 3, 3, 4}, nullptr},
        {"5", {5, 0, 0, 2, 0}, nullptr},
        {"2018.4", {2018, 4, 0, 2, 0}, nullptr},
        {"2018.4.27", {2018, 4, 27, 2, 0}, nullptr},
        {"2018.4.27f", {2018, 4, 27, 2, 0}, nullptr},
        {"2018.4.27x5", {2018, 4, 27, 4, 0}, nullptr},
        {"2018.4.27f1abc", {2018, 4, 27, 2, 1}, nullptr},
        {"", {0, 0, 0, 2, 0}, nullptr},
        {"2018.", {2018, 0, 0, 2, 0}, nullptr},
        {"2018-4", {2018, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got -"},
        {"2018.4.27c1", {2018, 4, 27, 0, 0}, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got c"},
        {"1.x", {1, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got x"},
        {"v1", {0, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"1.2.3f?", {1, 2, 3, 2, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got ?"},
        {"1..2", {1, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got ."},
        {"4294967297.1", {1, 1, 0, 2, 0}, nullptr}, // numbers wrap silently
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.fields, Fields(ParseVersion(c.text))) << c.text;
        if (c.error)
        {
            // ASSERT rather than EXPECT, because the next line indexes the first entry.
            ASSERT_EQ(1u, g_Errors.size()) << c.text;
            EXPECT_EQ(c.error, g_Errors[0]);
        }
        else
        {
            EXPECT_TRUE(g_Errors.empty()) << c.text << ": " << (g_Errors.empty() ? "" : g_Errors[0]);
        }
    }
    LogCapture capture;
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 2, 0}), Fields(ParseVersion(nullptr)));
}

TEST(Version, Ordering)
{
    struct Case { const char* a; const char* b; bool less; };
    // Fields compare as numbers, so 5 sorts before 2018. Release type outranks build: b9 is below
    // f1 since 1 < 2. "2018.4" and "2018.4.0f0" both parse to {2018, 4, 0, 2, 0}, so neither is
    // less.
    const Case cases[] = {
        {"5.0.0a1", "2018.4.27f1", true},
        {"4.9.9f9", "5.0.0a1", true},
        {"2018.4.27f1", "2018.4.27f1", false},
        {"2018.4.27f1", "2018.4.27f2", true},
        {"2018.4.27b9", "2018.4.27f1", true},
        {"2018.4.27p1", "2018.4.27x1", true},
        {"2018.4", "2018.4.0f0", false},
        {"2018.3.99", "2018.4", true},
    };
    for (const Case& c : cases)
    {
        EngineVersion a = ParseVersion(c.a), b = ParseVersion(c.b);
        EXPECT_EQ(c.less, VersionLess(a, b)) << c.a << " < " << c.b;
        if (c.less)
        {
            EXPECT_FALSE(VersionLess(b, a)) << c.b << " < " << c.a;
        }
    }
}

TEST(Version, MalformedInputNeverReadsPastTheText)
{
    // Random texts in exact-size heap blocks: the sanitizer sees any read
    // beyond the terminator; each text logs at most one error.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    const char alphabet[] = "0123456789.abfpxABFPXc-? ";
    for (int i = 0; i < 3000; ++i)
    {
        size_t n = rng() % 12;
        std::vector<char> text(n + 1);
        // The array size less one leaves out the literal's own terminator, so no text ends early.
        for (size_t k = 0; k < n; ++k)
            text[k] = alphabet[rng() % (sizeof(alphabet) - 1)];
        text[n] = 0;
        LogCapture capture;
        EngineVersion v = ParseVersion(text.data());
        ASSERT_LE(g_Errors.size(), 1u) << text.data() << " seed " << seed;
        // The range must hold for rejected texts too.
        ASSERT_GE(v.releaseType, 0);
        ASSERT_LE(v.releaseType, 4);
    }
}

TEST(Version, EngineVersionComesFromTheStaticInitialiser)
{
    ExecuteStaticInitializers();
    EXPECT_EQ((std::vector<int32_t>{2018, 4, 27, 2, 1}), Fields(GetEngineVersion()));
    EXPECT_TRUE(VersionLess(ParseVersion("5.0.0a1"), GetEngineVersion()));
}
