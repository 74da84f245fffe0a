/*
 * Checks a writer's compact text byte for byte, lets rapidjson read two of the values back, then
 * checks that the pretty form has line breaks.
 */
#include "Modules/JSONSerialize/JsonWriter.h"

#include <rapidjson/document.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(JsonWriter, CompactMembersInOrderWithEscapes)
{
    JsonWriter w;
    w.AddString("interface", "iOS");
    w.AddString("empty", "");
    w.AddString("quote", "a\"b\\c\n\x01");
    w.AddInt("n", -7);
    const std::string text = w.ToString().c_str();
    EXPECT_EQ(text, "{\"interface\":\"iOS\",\"empty\":\"\",\"quote\":\"a\\\"b\\\\c\\n\\u0001\",\"n\":-7}");

    // A real parser reads the values back.
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    ASSERT_FALSE(d.HasParseError());
    EXPECT_STREQ(d["quote"].GetString(), "a\"b\\c\n\x01");
    EXPECT_EQ(d["n"].GetInt(), -7);

    const std::string pretty = w.ToString(true).c_str();
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    // Beginning a document again drops the four members added above, so an empty object is left.
    w.BeginDocument();
    EXPECT_EQ(std::string(w.ToString().c_str()), "{}");
}
}
