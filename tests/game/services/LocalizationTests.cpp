// Localization: lookups and the marker rule, placeholders across language
// changes, the text table's lines, references, the language folders and
// names, and the device language detection.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/services/Localization.h"
#include "tests/game/GameTestSupport.h"

namespace localizationtest
{
using namespace Game;

static std::string Utf8(Ref<System::String> s) { return rt::ToUtf8(s.Get()); }
static Ref<System::String> S(const char* utf8) { return rt::NewString(utf8); }

// Made as the locator makes it: language 0, whose table is not packed here.
static Ref<Localization> Make() { return rt::New<Localization>(); }

TEST(Localization, ConstructionSetsLanguageZeroAndTheTwentyNames)
{
    Ref<Localization> l = Make();
    EXPECT_EQ(l->GetLanguage(), 0);
    EXPECT_EQ(l->GetLanguageCount(), 20);
    // The two ends differ: -1 has a name of its own, while 20, one past the last language, throws.
    EXPECT_EQ(Utf8(l->GetLanguageName(-1)), "None");
    EXPECT_EQ(Utf8(l->GetCurrentLanguageName()), "English");
    EXPECT_EQ(gametest::Thrown([&] { l->GetLanguageName(20); }), "IndexOutOfRangeException");
}

TEST(Localization, NamesAreLookedUpOnlyWithTheMarkerAtTheStart)
{
    Ref<Localization> l = Make();
    l->ReadTable(S("TXT_HELLO = Hello;\n"));
    EXPECT_EQ(Utf8(l->LocalizeName(S(""))), "");
    EXPECT_EQ(Utf8(l->LocalizeName(nullptr)), "");
    // Text without the marker comes back unchanged. "Hello" is a value in the table, not a key.
    EXPECT_EQ(Utf8(l->LocalizeName(S("Hello"))), "Hello");
    // The key in this text does exist, but the marker is not at the start, so no lookup takes
    // place.
    EXPECT_EQ(Utf8(l->LocalizeName(S("say TXT_HELLO"))), "say TXT_HELLO");
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_HELLO"))), "Hello");
    // The marker test ignores case, the table does not.
    EXPECT_EQ(Utf8(l->LocalizeName(S("txt_HELLO"))), "txt_HELLO (English)");
    EXPECT_FALSE(l->HasText(S("txt_HELLO")));
    EXPECT_TRUE(l->HasText(S("TXT_HELLO")));
    EXPECT_FALSE(l->HasText(S("")));
    // A missing key comes back with the current language's name behind it, which makes the gap
    // visible on screen.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_UNKNOWN"))), "TXT_UNKNOWN (English)");
    // The fallback is not stored.
    EXPECT_FALSE(l->HasText(S("TXT_UNKNOWN")));
}

TEST(Localization, TableLinesEndAtTheFirstBlankLine)
{
    Ref<Localization> l = Make();
    // The text mixes all three line ends. \r\n has to count as one: taken as two, it would leave a
    // blank line after the first entry and TXT_B would be lost. The later TXT_A replaces the
    // earlier one, the two characters \n become a line break, and a line of spaces counts as
    // blank.
    l->ReadTable(S("  TXT_A   =   Apple pie ;\r\nTXT_B=Two\\nlines;\rTXT_A = Apricot;\nTXT_C =;\n   \nTXT_D = Dropped;\n"));
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_A"))), "Apricot");
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_B"))), "Two\nlines");
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_C"))), "");
    EXPECT_FALSE(l->HasText(S("TXT_D")));
}

TEST(Localization, ReferencesResolveOncePerPassAndStopAtAMissingKey)
{
    Ref<Localization> l = Make();
    l->ReadTable(S("TXT_NAME = \"World\";\n"
                   "TXT_GREET = Hello TXT_NAME, and txt_name!;\n"
                   "TXT_OUTER = <TXT_GREET>;\n"
                   "TXT_CUT = TXT_NAME TXT_MISSING TXT_NAME2;\n"
                   "TXT_NAME2 = second;\n"));
    // The quotes belong to the text when it is shown itself, but are dropped when it is inserted
    // into another text.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_NAME"))), "\"World\"");
    // Markers are found ignoring case, keys are not: the second reference
    // is missing and ends the scan.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_GREET"))), "Hello World, and txt_name!");
    // The pass reads the texts as loaded: the inserted text keeps its own
    // reference.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_OUTER"))), "<Hello TXT_NAME, and txt_name!>");
    // Replacing TXT_NAME also hits the start of TXT_NAME2, which leaves "World2". The scan then
    // stops at TXT_MISSING, so "second" is never inserted.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_CUT"))), "World TXT_MISSING World2");
}

TEST(Localization, TextsReferringToThemselvesOrEachOtherStayBounded)
{
    Ref<Localization> l = Make();
    // Each inserted text is left as inserted: neither its own reference nor
    // a later replacement reaches inside it, so nothing grows past one pass.
    l->ReadTable(S("TXT_SELF = a TXT_SELF b TXT_SELF;\n"
                   "TXT_P = TXT_Q TXT_Q;\n"
                   "TXT_Q = TXT_P TXT_P;\n"));
    // Both references in "a TXT_SELF b TXT_SELF" are replaced by that whole loaded text, giving
    // four references in the result, and these stay.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_SELF"))), "a a TXT_SELF b TXT_SELF b a TXT_SELF b TXT_SELF");
    // Each of the two TXT_Q becomes "TXT_P TXT_P", hence four. TXT_Q below also ends with four,
    // because it takes TXT_P as loaded and not as already resolved.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_P"))), "TXT_P TXT_P TXT_P TXT_P");
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_Q"))), "TXT_Q TXT_Q TXT_Q TXT_Q");
}

TEST(Localization, ChangingLanguageLeavesPlaceholdersForKnownKeys)
{
    Ref<Localization> l = Make();
    l->ReadTable(S("TXT_A = Apple;\n"));
    // Language 5's table is not packed here: its keys show placeholders.
    l->SetLanguage(5, false);
    EXPECT_EQ(l->GetLanguage(), 5);
    // A key known from the earlier table gets a bracketed placeholder. TXT_B was never loaded, so
    // it falls back to the key with the new language's name.
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_A"))), "[TXT_A]");
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_B"))), "TXT_B (French)");

    // The same index without force redoes nothing; with force all.
    l->ReadTable(S("TXT_A = Pomme;\n"));
    // Language 5 is already set, so this call leaves the table alone and "Pomme" stays. The forced
    // call below runs the whole change again and puts the placeholder back.
    l->SetLanguage(5, false);
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_A"))), "Pomme");
    l->SetLanguage(5, true);
    EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_A"))), "[TXT_A]");

    for (int32_t index : {20, -1})
    {
        // Loads a real text first, so the placeholder checked below can only come from this
        // change. Going from 5 to 20 and then to -1 is a new index both times, so no force is
        // needed.
        l->ReadTable(S("TXT_A = Apple;\n"));
        l->SetLanguage(index, false);
        EXPECT_EQ(Utf8(l->LocalizeName(S("TXT_A"))), "[TXT_A]") << index;
        EXPECT_FALSE(l->HasLanguageFont()) << index;
        EXPECT_EQ(Localization::GetTablePath(index).Get(), nullptr) << index;
    }
}

// The handlers log their letter and the language they read from the object, so "A7" also proves
// that the new language is set before the events are raised.
static std::string g_Raised;
static void RaisedA(Ref<Localization> l) { g_Raised += "A" + std::to_string(l->GetLanguage()); }
static void RaisedB(Ref<Localization> l) { g_Raised += "B" + std::to_string(l->GetLanguage()); }
static void RaisedC(Ref<Localization> l) { g_Raised += "C" + std::to_string(l->GetLanguage()); }
static void RaisedLayout(Ref<Localization>) { g_Raised += "L"; }

TEST(Localization, LanguageChangesRaiseTheirThreeEventsInOrder)
{
    Ref<Localization> l = Make();
    g_Raised.clear();
    // Subscribed out of order: the events still come A, B, C.
    l->add_OnLanguageChangedC(LanguageChangedHandler::Bind<&RaisedC>());
    l->add_OnLanguageChangedA(LanguageChangedHandler::Bind<&RaisedA>());
    l->add_OnLanguageChangedB(LanguageChangedHandler::Bind<&RaisedB>());
    l->add_OnLayoutChanged(LayoutChangedHandler::Bind<&RaisedLayout>());
    l->SetLanguage(7, false);
    EXPECT_EQ(g_Raised, "A7B7C7");
    // An unforced change to the current language raises nothing, so the log stays as it was.
    l->SetLanguage(7, false);
    EXPECT_EQ(g_Raised, "A7B7C7");
    l->SetLanguage(7, true);
    EXPECT_EQ(g_Raised, "A7B7C7A7B7C7");
    l->RaiseLayoutChanged();
    EXPECT_EQ(g_Raised, "A7B7C7A7B7C7L");
    // This is a second binding of the same function, not the object that was subscribed. Removal
    // therefore has to match by the bound function.
    Ref<LanguageChangedHandler> b = LanguageChangedHandler::Bind<&RaisedB>();
    l->remove_OnLanguageChangedB(b);
    g_Raised.clear();
    l->SetLanguage(2, false);
    EXPECT_EQ(g_Raised, "A2C2");
}

TEST(Localization, LanguagesOneAndTwoShareTableZeroButNotItsName)
{
    Ref<Localization> l = Make();
    const std::string zero = Utf8(Localization::GetTablePath(0));
    EXPECT_EQ(zero, "Localization/en/Texts");
    EXPECT_EQ(Utf8(Localization::GetTablePath(1)), zero);
    EXPECT_EQ(Utf8(Localization::GetTablePath(2)), zero);
    EXPECT_NE(Utf8(Localization::GetTablePath(3)), zero);
    EXPECT_NE(Utf8(l->GetLanguageName(1)), Utf8(l->GetLanguageName(0)));
    EXPECT_NE(Utf8(l->GetLanguageName(2)), Utf8(l->GetLanguageName(0)));
    // Eighteen folders for twenty languages.
    std::set<std::string> folders;
    for (int32_t i = 0; i < Localization::kLanguages; ++i)
        folders.insert(Utf8(Localization::GetTablePath(i)));
    // Languages 0, 1 and 2 share one folder, which takes two off the twenty. The exact count also
    // shows that no other languages share one.
    EXPECT_EQ(folders.size(), 18u);
}

TEST(Localization, FontsPlainTextAndShaping)
{
    Ref<Localization> l = Make();
    // The three bytes are the euro sign in UTF-8. At the start it marks a text as plain; further
    // in, as in the "x" case below, it has no such effect.
    const char euro[] = "\xe2\x82\xac" "plain";
    EXPECT_TRUE(Localization::IsPlainText(S(euro)));
    EXPECT_FALSE(Localization::IsPlainText(S("")));
    EXPECT_FALSE(Localization::IsPlainText(S("x\xe2\x82\xac")));
    for (int32_t language = 0; language < Localization::kLanguages; ++language)
    {
        l->SetLanguage(language, false);
        // Languages 9 to 13 and 18 bring a font of their own; the others report none.
        const bool own = (language >= 9 && language <= 13) || language == 18;
        EXPECT_EQ(l->HasLanguageFont(), own) << language;
        EXPECT_EQ(l->ShapesText(S("abc")), language == 18) << language;
        // The leading mark wins over the language: even 18, which shapes "abc", leaves this text
        // alone.
        EXPECT_FALSE(l->ShapesText(S(euro))) << language;
        EXPECT_FALSE(l->ShapesText(S(""))) << language;
        // The special keys come before the language: this one gives 0 and the next gives 1 in
        // every language. Other keys follow the language, with 2 for language 18 and 1 elsewhere.
        EXPECT_EQ(Localization::GetShapingClass(S(Localization::kAlwaysShapedKey), language), 0);
        // The 18 here is a place in the list of keys and has nothing to do with language 18.
        EXPECT_EQ(Localization::GetShapingClass(S(Localization::kNeverShapedKeys[18]), language), 1);
        EXPECT_EQ(Localization::GetShapingClass(S("TXT_OTHER"), language), language == 18 ? 2 : 1);
    }
}

TEST(Localization, DeviceIdentifiersPickTheirLanguage)
{
    struct Case
    {
        const char* id;
        int32_t language;
    } cases[] = {
        {"", 0},         {"p", 0},        {"en-US", 0},      {"pt", 3},      {" PT-BR ", 4}, {"pt-PT", 3}, {"fr-CA", 5},
        {"de", 6},       {"es-ES", 7},    {"es-MX", 8},      {"ja-JP", 9},   {"ko", 10},     {"zh-Hant-TW", 11},
        {"zh-Hans", 12}, {"zh", 12},      {"ru", 13},        {"it", 14},     {"nl", 15},     {"NL-be", 16}, {"pl", 17},
        {"ar-SA", 18},   {"tr", 19},      {"xx-hant", 11},
    };
    // Case and outer spaces do not matter: " PT-BR " gives 4. A region can pick a variant, as with
    // "es-MX" and "NL-be", while the bare code gives the base language. "hant" decides even behind
    // the unknown code "xx", and plain "zh" goes with "zh-Hans" to 12.
    for (const Case& c : cases)
        EXPECT_EQ(Localization::DetectLanguage(S(c.id)), c.language) << c.id;
    // Null is accepted like the empty and the one-letter identifier, and gives language 0.
    EXPECT_EQ(Localization::DetectLanguage(nullptr), 0);
}
}  // namespace localizationtest
