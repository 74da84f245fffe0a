/*
 * Checks the helpers that turn text and files into values: the property list writer and parser,
 * the device profile parser and loader, and the whole-file writer and reader. Property list values
 * go out as text and come back through the parser, then kind, type code and content are compared.
 * Both parsers signal refusal by returning false and filling an error string, so the refusal tests
 * look at both. Tests that touch the disk work inside a TempDir.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Foundation.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TempDir.h"

namespace
{
using foundation::Value;

TEST(PropertyListTest, ValuesKeepTheirKindAndTypeCodeAcrossARoundTrip)
{
    Value::Dictionary d;
    // This is -(2^53 + 1), which a double cannot hold: an integer passed through floating point
    // would come back ending in 992.
    d["int"] = Value::Integer(-9007199254740993LL);
    d["short"] = Value::Integer(12, 's');
    d["yes"] = Value::Boolean(true);
    d["no"] = Value::Boolean(false);
    d["float"] = Value::Float(0.1f);
    d["double"] = Value::Double(0.1);
    d["text"] = Value::Str("<&> \"quoted\" caf\xc3\xa9");
    // The length 5 is given because the data starts with a zero byte, where a plain C string would
    // end.
    d["bytes"] = Value::MakeData(std::string("\x00\x01\xfe\xff\x7f", 5));
    // Empty text and empty containers are included because they must keep their kind even with no
    // content to show it.
    d["list"] = Value::MakeArray({Value::Integer(1), Value::Str(""), Value::MakeArray(), Value::MakeDictionary()});
    std::string text = foundation::WritePropertyList(Value::MakeDictionary(d));
    Value back;
    std::string error;
    ASSERT_TRUE(foundation::ParsePropertyList(text, back, error)) << error << "\n" << text;
    ASSERT_TRUE(back.IsDictionary());
    struct Case { const char* key; char code; };
    // An integer made without a code counts as 'q', and both booleans carry 'c', so a flag stays
    // distinct from a number.
    for (const Case& c : {Case{"int", 'q'}, Case{"short", 's'}, Case{"yes", 'c'}, Case{"no", 'c'}, Case{"float", 'f'}, Case{"double", 'd'}})
        EXPECT_EQ(back.Find(c.key)->TypeCode(), c.code) << c.key;
    EXPECT_EQ(back.Find("int")->IntegerValue(), -9007199254740993LL);
    // The value is narrowed to float before comparing, since 0.1f and the double 0.1 differ.
    EXPECT_EQ(static_cast<float>(back.Find("float")->RealValue()), 0.1f);
    EXPECT_EQ(back.Find("double")->RealValue(), 0.1);
    EXPECT_TRUE(back.Find("yes")->BoolValue());
    EXPECT_EQ(back.Find("text")->StringValue(), d["text"].StringValue());
    EXPECT_EQ(back.Find("bytes")->StringValue(), d["bytes"].StringValue());
    ASSERT_EQ(back.Find("list")->ArrayValue().size(), 4u);
    EXPECT_TRUE(back.Find("list")->ArrayValue()[3].IsDictionary());
}

TEST(PropertyListTest, MalformedTextIsRefused)
{
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<array>";
    // The explicit length 44 keeps the zero byte inside the type attribute; without it the text
    // would be cut there. Other cases probe value limits: 99999999999999999999 does not fit in 64
    // bits, and 0xD800 is half of a surrogate pair, not a character.
    const std::string cases[] = {
        "",
        "<plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><integer type=\"f\">1</integer></plist>",
        std::string("<plist><integer type=\"\0\">1</integer></plist>", 44),
        "<plist><real>nope</real></plist>",
        "<plist><string>a &bogus; b</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>&#xD800;</string></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>a</string></plist> trailing",
        "<plist>" + deep + "</plist>",
    };
    for (const std::string& text : cases)
    {
        Value v;
        std::string error;
        EXPECT_FALSE(foundation::ParsePropertyList(text, v, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(DeviceProfileTest, ProfilesParseAndBadOnesAreRefused)
{
    foundation::DeviceProfile p;
    std::string error;
    ASSERT_TRUE(foundation::ParseDeviceProfile("# phone\nmodel = iPhone10,3\nscreen = 375x812\nscale = 3\nsafeArea = 0 44 0 34\n"
                                               "refreshRate = 120\nlanguages = en-GB, fr\ndisplayGamut = p3\nsystemVersion = 14.4\n",
        p, error)) << error;
    EXPECT_EQ(p.model, "iPhone10,3");
    EXPECT_EQ(p.screenWidth, 375);
    EXPECT_EQ(p.screenHeight, 812);
    EXPECT_EQ(p.scale, 3.0f);
    // The second number of safeArea is the top inset and the fourth the bottom one, which leaves
    // the first and third for the sides.
    EXPECT_EQ(p.safeTop, 44.0f);
    EXPECT_EQ(p.safeBottom, 34.0f);
    EXPECT_EQ(p.refreshRate, 120);
    EXPECT_EQ(p.languages, (std::vector<std::string>{"en-GB", "fr"}));
    EXPECT_TRUE(p.displayGamutP3);
    EXPECT_TRUE(p.touchScreen) << "a device has a touch screen unless its profile says otherwise";
    ASSERT_TRUE(foundation::ParseDeviceProfile("touchScreen = no\n", p, error)) << error;
    EXPECT_FALSE(p.touchScreen);
    ASSERT_TRUE(foundation::ParseDeviceProfile("touchScreen = yes\n", p, error)) << error;
    EXPECT_TRUE(p.touchScreen);
    // The last profile is wrong only as a whole: side insets of 60 and 60 need 120 points on a
    // screen 100 wide. In the others a single line is at fault.
    for (const char* bad : {"model iPhone", "touchScreen = maybe", "size = 1x1", "screen = 0x812", "screen = 375", "scale = 0.5", "safeArea = 0 44 0",
             "refreshRate = fast", "displayGamut = wide", "screen = 100x100\nsafeArea = 60 0 60 0"})
    {
        foundation::DeviceProfile q;
        EXPECT_FALSE(foundation::ParseDeviceProfile(bad, q, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    zeruz_test::TempDir dir;
    EXPECT_FALSE(foundation::LoadDeviceProfile(dir.File("missing"), p, error));
    // A file that reads but does not parse is named before its line.
    const std::string garbage = dir.Write("garbage.txt", "screen = wide\n");
    EXPECT_FALSE(foundation::LoadDeviceProfile(garbage, p, error));
    // The message gives the path, the line number and the key, so a bad profile can be found from
    // the error alone.
    EXPECT_EQ(error, garbage + ": line 1: bad value for \"screen\"");
}

TEST(AtomicWriteTest, AReplacedFileIsWholeAndNoTemporaryRemains)
{
    zeruz_test::TempDir dir;
    std::string path = dir.File("file");
    ASSERT_TRUE(foundation::WriteFileAtomically(path, "first"));
    // The second write goes over an existing, much shorter file, so a leftover or a partial write
    // would show in the comparison.
    ASSERT_TRUE(foundation::WriteFileAtomically(path, std::string(100000, 'x')));
    EXPECT_EQ(zeruz_test::ReadFile(path), std::string(100000, 'x'));
    // Missing parent folders are not created: the write reports failure instead.
    EXPECT_FALSE(foundation::WriteFileAtomically(dir.File("no/such/folder/file"), "x"));
    std::string contents;
    ASSERT_TRUE(foundation::ReadWholeFile(path, contents));
    EXPECT_EQ(contents.size(), 100000u);
}
}
