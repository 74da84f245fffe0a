// The native preferred-language query over the user defaults' language
// list, as the device profile fills it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/services/PreferredLanguage.h"
#include "platform/foundation/Foundation.h"

namespace
{
// The device's language list, as the profile would give it.
void SetLanguages(foundation::Value::Array languages)
{
    foundation::Value::Dictionary global;
    global["AppleLanguages"] = foundation::Value::MakeArray(std::move(languages));
    foundation::StandardUserDefaults().SetGlobalDomain(std::move(global));
}

std::string Query()
{
    // The result is a C heap block owned by the caller. It is copied into a string before the
    // free, and null becomes the text "<null>" so that every case compares as a string. Freeing
    // null does nothing.
    char* block = GetPreferredLanguageCode();
    std::string text = block != nullptr ? block : "<null>";
    std::free(block);
    return text;
}

TEST(PreferredLanguage, TheFirstLanguageInCanonicalForm)
{
    using foundation::Value;
    const struct
    {
        const char* listed;
        const char* canonical;
    } cases[] = {{"en", "en"}, {"EN_us", "en-US"}, {"zh_hans_cn", "zh-Hans-CN"}, {"es-419", "es-419"}, {"de-CH-1996", "de-CH-1996"},
                 {"x", "<null>"}, {"", "<null>"}, {"1234", "<null>"}};
    for (const auto& c : cases)
    {
        // The second entry, "fr", is valid on purpose: when the first is unusable, as "x" or
        // "1234" is, the query must give null and not move on to "fr".
        SetLanguages({Value::Str(c.listed), Value::Str("fr")});
        EXPECT_EQ(Query(), c.canonical) << c.listed;
    }
    SetLanguages({});
    EXPECT_EQ(Query(), "<null>");
    // A first entry that is a number, not a string, must give null as well.
    SetLanguages({Value::Integer(7)});
    EXPECT_EQ(Query(), "<null>");
    foundation::ResetStandardUserDefaults();
}

TEST(PreferredLanguage, EachCallHandsOutItsOwnBlock)
{
    SetLanguages({foundation::Value::Str("pt_BR")});
    char* a = GetPreferredLanguageCode();
    char* b = GetPreferredLanguageCode();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both blocks are still held here, so a shared or static buffer would show as equal addresses.
    // Each needs its own free.
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, b);
    EXPECT_STREQ(a, "pt-BR");
    std::free(a);
    std::free(b);
    EXPECT_EQ(CopyCString(nullptr), nullptr);
    // Empty text still yields a block holding just the terminator; only null input yields null.
    char* copy = CopyCString("");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], '\0');
    std::free(copy);
    foundation::ResetStandardUserDefaults();
}
}  // namespace
