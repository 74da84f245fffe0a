/*
 * Checks how references resolve against a base URL, and how a bounded byte stream acts when full,
 * drained and closed.
 */
#include <gtest/gtest.h>

#include "platform/net/URLConnection.h"

namespace
{
TEST(URLTest, ReferencesResolveAgainstTheResponseUrl)
{
    struct Case { const char* base; const char* ref; const char* expected; };
    // A base that is not a URL gives an empty string.
    const Case cases[] = {
        {"http://h:8080/a/b?q", "/x", "http://h:8080/x"},
        {"http://h/a/b", "c?d=1", "http://h/a/c?d=1"},
        {"http://h/a/b/", "../c#f", "http://h/a/c#f"},
        {"https://h/a", "http://other/", "http://other/"},
        {"https://h/a", "//cdn/p", "https://cdn/p"},
        {"not a url", "/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::ResolveURL(c.base, c.ref), c.expected) << c.base << " + " << c.ref;
}

TEST(BoundStreamTest, WritesStopAtCapacityAndReadsDrainThenEnd)
{
    net::BoundStreamPair pair(8);
    EXPECT_EQ(pair.Write("0123456789", 10), 8u);
    EXPECT_EQ(pair.Write("x", 1), 0u);
    char out[16];
    bool ended = true;
    EXPECT_EQ(pair.Read(out, 5, &ended), 5u);
    EXPECT_FALSE(ended);
    // Three bytes remain after the read, so five are free and both new ones fit.
    EXPECT_EQ(pair.Write("ab", 2), 2u);
    pair.Close();
    EXPECT_EQ(pair.Write("z", 1), 0u);
    EXPECT_EQ(pair.Read(out, 16, &ended), 5u);
    EXPECT_EQ(std::string(out, 5), "567ab");
    // Closing keeps buffered bytes readable; the end is reported only by the read that finds
    // nothing left.
    EXPECT_FALSE(ended);
    EXPECT_EQ(pair.Read(out, 16, &ended), 0u);
    EXPECT_TRUE(ended);
}
}
