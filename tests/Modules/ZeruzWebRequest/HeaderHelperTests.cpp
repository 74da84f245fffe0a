/*
 * Checks three pieces of request and response state without any network: how a header store merges
 * names, which name and value pairs SetRequestHeader accepts, and how a response code is
 * classified. The two larger tests are tables whose loops build a fresh object per row, so one row
 * cannot influence the next. SetRequestHeader writes into the same HeaderHelper type that the
 * first test drives directly, so its checks on counts and stored values rest on the merging rules
 * shown there.
 */
#include <gtest/gtest.h>

#include <string>

#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "tests/Modules/ZeruzWebRequest/WebRequestTestSupport.h"

namespace
{
using namespace web_test;

// The last argument of Set chooses between replacing (true) and appending (false). Lookup ignores
// case, but the stored name keeps the spelling of the first Set.
TEST(HeaderHelper, NamesDifferingInCaseJoinValuesWithAComma)
{
    HeaderHelper headers;
    headers.Set("Accept", "text/html", false);
    // Finds the entry made as "Accept", so the count stays 1 and the value grows from "text/html"
    // to "text/html,image/png", with no space after the comma.
    headers.Set("ACCEPT", "image/png", false);
    ASSERT_EQ(headers.Count(), 1u);
    EXPECT_EQ(S(headers.GetValue("accept")), "text/html,image/png");
    EXPECT_EQ(std::string(headers.GetEntries()[0].first.c_str()), "Accept");

    // Replacing drops the whole joined text, not just its last part.
    headers.Set("aCCept", "*/*", true);
    EXPECT_EQ(S(headers.GetValue("Accept")), "*/*");
    // A longer name that merely starts with a stored one is no match, and an absent name gives a
    // null pointer rather than an empty string.
    EXPECT_EQ(headers.GetValue("Accept-Language"), nullptr);

    // B is added before A on purpose: the entries must come back in order of insertion, not
    // sorted, with "Accept" still at index 0.
    headers.Set("B", "2", false);
    headers.Set("A", "1", false);
    ASSERT_EQ(headers.Count(), 3u);
    EXPECT_EQ(std::string(headers.GetEntries()[1].first.c_str()), "B");
    EXPECT_EQ(std::string(headers.GetEntries()[2].first.c_str()), "A");
}

// The value is a std::string so that a row can hold a zero byte and still know its length; the
// name is a plain C string and ends at its first zero.
struct HeaderCase
{
    const char* name;
    std::string value;
    WebRequestError expected;
};

// Pins both the verdicts and their order of precedence, since a row with two faults must report
// the one that is checked first.
TEST(SetRequestHeader, CheckTable)
{
    // A tab is refused by itself, yet passes after a backslash inside quotes or as the start of a
    // folded line. Folding needs CR, LF and then a space or tab: "a\r\n b" passes while "a\r\nb"
    // fails. Parentheses outside quotes must balance in User-Agent and are refused in From,
    // Accept-Encoding and Accept-Language, whatever the case of the name.
    const HeaderCase cases[] = {
        {"X-Custom", "plain value", kWebErrorOK},
        {"X-Custom", "", kWebErrorOK},
        {"", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X Custom", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X:Custom", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X\tC", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X\x7f", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X-\xc3\xa9", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X{}", "v", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X-!#$%&'*+.^_`|~", "v", kWebErrorOK},
        // The forbidden list is case-sensitive, the two prefixes are not.
        {"content-length", "5", kWebErrorOK},
        {"Content-Length", "5", kWebErrorHeaderNotAllowed},
        {"X-Zeruz-Version", "1", kWebErrorHeaderNotAllowed},
        {"Host", "h", kWebErrorHeaderNotAllowed},
        {"DNT", "1", kWebErrorHeaderNotAllowed},
        {"Sec-X", "1", kWebErrorHeaderNotAllowed},
        {"SEC-fetch", "1", kWebErrorHeaderNotAllowed},
        {"Proxy-Authorization", "1", kWebErrorHeaderNotAllowed},
        {"pRoXy-x", "1", kWebErrorHeaderNotAllowed},
        {"Secret", "1", kWebErrorOK},
        // Name before value: a bad name wins over a bad value, a bad value
        // over a forbidden name.
        {"", "\t", kWebErrorHeaderNameContainsInvalidCharacters},
        {"Content-Length", "\t", kWebErrorHeaderValueContainsInvalidCharacters},
        // Values.
        {"X", "caf\xc3\xa9", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\tb", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\nb", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\r\n b", kWebErrorOK},
        {"X", "a\r\n\tb", kWebErrorOK},
        {"X", "a\r\nb", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\r\n", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\r", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\rb c", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "a\x7f", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", std::string("a\0b", 3), kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "\"quoted \\\" text\"", kWebErrorOK},
        {"X", "\"\\\t\"", kWebErrorOK},
        {"X", "\"\t\"", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "\"open", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "back\\slash", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X", "\"ends in \\", kWebErrorHeaderValueContainsInvalidCharacters},
        {"User-Agent", "agent (a (nested) comment)", kWebErrorOK},
        {"User-Agent", "agent (open", kWebErrorHeaderValueContainsInvalidCharacters},
        {"User-Agent", "agent )", kWebErrorHeaderValueContainsInvalidCharacters},
        {"User-Agent", "\"(\" not a comment", kWebErrorOK},
        {"From", "me (comment)", kWebErrorHeaderValueContainsInvalidCharacters},
        {"from", "me (comment)", kWebErrorHeaderValueContainsInvalidCharacters},
        {"Accept-Encoding", "gzip (c)", kWebErrorHeaderValueContainsInvalidCharacters},
        {"ACCEPT-LANGUAGE", "en (c)", kWebErrorHeaderValueContainsInvalidCharacters},
        {"From", "me )", kWebErrorHeaderValueContainsInvalidCharacters},
        {"From", "\"(quoted)\"", kWebErrorOK},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ": " + c.value);
        HeaderHelper headers;
        // The length is passed along with the pointer so that the row "a\0b" is examined as three
        // bytes. Built from the pointer alone it would shrink to "a" and the zero byte would go
        // untested.
        const WebRequestError result = ZeruzWebRequest::SetRequestHeader(headers, c.name, core::string_ref(c.value.data(), c.value.size()), true);
        EXPECT_EQ(result, c.expected);
        // A refused header is not stored.
        EXPECT_EQ(headers.Count(), c.expected == kWebErrorOK ? 1u : 0u);
        // Accepted values must be stored byte for byte: a folded value keeps its CR LF, and quotes
        // and backslashes stay in place. Comparing by size() keeps the check exact.
        if (c.expected == kWebErrorOK)
        {
            const core::string* stored = headers.GetValue(c.name);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(std::string(stored->c_str(), stored->size()), c.value);
        }
    }
}

// Joining works through SetRequestHeader as it does through Set, and a refused value must leave
// what earlier calls stored untouched.
TEST(SetRequestHeader, ClearReplaceFlagJoinsValues)
{
    HeaderHelper headers;
    EXPECT_EQ(ZeruzWebRequest::SetRequestHeader(headers, "X-A", "1", false), kWebErrorOK);
    EXPECT_EQ(ZeruzWebRequest::SetRequestHeader(headers, "x-a", "2", false), kWebErrorOK);
    // Refused before anything is appended, so the entry still reads "1,2" afterwards.
    EXPECT_EQ(ZeruzWebRequest::SetRequestHeader(headers, "x-a", "bad\n", false), kWebErrorHeaderValueContainsInvalidCharacters);
    ASSERT_EQ(headers.Count(), 1u);
    EXPECT_EQ(S(headers.GetValue("X-A")), "1,2");
}

// The error and redirectCode columns follow from the status alone, while isFinal and
// redirectResponse can also depend on whether a Location header is present.
struct StatusCase
{
    uint64_t status;
    bool location;
    bool error, isFinal, redirectCode, redirectResponse;
};

TEST(ResponseHelper, StatusClassesTable)
{
    // Only 300 changes with the Location header; 301 counts as a redirect response even without
    // one. The neighbours 304, 306 and 309 mark the gaps in the redirect range, and 0, the code
    // before any reply, is final but no error.
    const StatusCase cases[] = {
        {0, false, false, true, false, false},
        {100, false, false, false, false, false},
        {101, false, false, false, false, false},
        {200, false, false, true, false, false},
        {299, true, false, true, false, false},
        // 300 is a redirect code, but redirects only with a Location; without
        // one it is final.
        {300, false, false, true, true, false},
        {300, true, false, false, true, true},
        {301, false, false, false, true, true},
        {302, true, false, false, true, true},
        {303, false, false, false, true, true},
        {304, true, false, true, false, false},
        {305, false, false, false, true, true},
        {306, true, false, true, false, false},
        {307, false, false, false, true, true},
        {308, true, false, false, true, true},
        {309, true, false, true, false, false},
        {399, false, false, true, false, false},
        {400, false, true, true, false, false},
        {404, true, true, true, false, false},
        {599, false, true, true, false, false},
    };
    for (const StatusCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.status << (c.location ? " with Location" : ""));
        ResponseHelper response;
        EXPECT_EQ(response.GetCode(), 0u);
        response.SetCode(c.status);
        if (c.location)
            response.GetHeaders().Set("location", "http://127.0.0.1/next", true);
        // The checks go through a reference to the base type, yet IsFinal must still take account
        // of the Location header set on the response: for 300 it is true without one and false
        // with one.
        const StatusHelper& status = response;
        EXPECT_EQ(status.GetCode(), c.status);
        EXPECT_EQ(status.IsError(), c.error);
        EXPECT_EQ(status.IsFinal(), c.isFinal);
        EXPECT_EQ(status.IsRedirectCode(), c.redirectCode);
        EXPECT_EQ(IsRedirectResponse(response), c.redirectResponse);
        EXPECT_TRUE(response.GetText().empty());
    }
}
}
