// The right-to-left shaper: presentation forms by place in the word, the
// lam-alef ligatures, marks taken out and put back, digits, visual order
// with left-to-right runs and mirrored brackets, lines; the category
// queries it reads; and the localisation service storing shaped texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/Localization.h"
#include "game/text/ArabicTextShaper.h"

namespace arabicshapertest
{
using namespace Game;
using System::Char;
using System::UnicodeCategory;

// Arabic letters by their logical codes.
constexpr char16_t kBeh = 0x0628, kTeh = 0x062A, kJeem = 0x062C, kLamL = 0x0644, kAlef = 0x0627, kMeem = 0x0645,
                   kReh = 0x0631, kHah = 0x062D, kWaw = 0x0648, kShadda = 0x0651, kFatha = 0x064E, kKasra = 0x0650,
                   kSukun = 0x0652, kTehMarbuta = 0x0629;

std::u16string U(std::initializer_list<char16_t> chars) { return std::u16string(chars); }

struct ShapeCase
{
    const char* name;
    std::u16string input;
    bool keepMarks;
    bool digits;
    std::u16string expected;
};

TEST(ArabicTextShaper, ShapesTheTableCases)
{
    const ShapeCase cases[] = {
        {"empty", u"", false, false, u""},
        // Isolated lam-alef: two below U+FEFB plus the initial step.
        {"lam alef alone", U({kLamL, kAlef}), false, false, U({0xFEFB})},
        // After beh (initial U+FE91) the ligature takes its final form.
        {"lam alef after a joining letter", U({kBeh, kLamL, kAlef}), false, false, U({0xFEFC, 0xFE91})},
        {"one-letter word", U({kBeh}), false, false, U({kBeh})},
        {"one-letter words between spaces", U({kWaw, u' ', kBeh}), false, false, U({kBeh, u' ', kWaw})},
        // meem initial, reh final, hah initial after the non-joining reh,
        // beh medial, alef final; the Latin run keeps its order and inner spaces.
        {"latin words and numbers", U({kMeem, kReh, kHah, kBeh, kAlef}) + u" hello world 123", false, false,
         u"hello world 123 " + U({0xFE8E, 0xFE92, 0xFEA3, 0xFEAE, 0xFEE3})},
        {"arabic-indic digits", U({kBeh, u' ', u'1', u'2'}), false, true, U({0x0661, 0x0662, u' ', kBeh})},
        {"ascii digits stay when off", U({kBeh, u' ', u'1', u'2'}), false, false, U({u'1', u'2', u' ', kBeh})},
        // Outside a run each bracket turns round as the line does.
        {"brackets outside runs", U({kBeh, u' ', u'(', kTeh, u')', u' ', kJeem}), false, false,
         U({kJeem, u' ', u'(', kTeh, u')', u' ', kBeh})},
        // Inside a run they are mirrored too.
        {"brackets inside runs", U({kBeh, u' '}) + u"(abc)", false, false, u")abc( " + U({kBeh})},
        {"latin only", u"abc def", false, false, u"abc def"},
        // beh initial, teh final; the merged mark sits between them.
        {"shadda and fatha kept", U({kBeh, kShadda, kFatha, kTeh}), true, false, U({0xFE96, 0xFC60, 0xFE91})},
        {"marks dropped", U({kBeh, kShadda, kFatha, kTeh}), false, false, U({0xFE96, 0xFE91})},
        // Lines keep their order; each is shaped and reversed alone.
        {"two lines", U({kBeh, kTeh, u'\n', kTeh, kBeh}), false, false, U({0xFE96, 0xFE91, u'\n', 0xFE90, 0xFE97})},
        {"line-break literal", U({kBeh, kTeh, u'\\', u'n', kTeh, kBeh}), false, false,
         U({0xFE96, 0xFE91, u'\n', 0xFE90, 0xFE97})},
        {"empty last line", U({kBeh, kTeh, u'\n'}), false, false, U({0xFE96, 0xFE91, u'\n'})},
        // Teh marbuta joins only backward: final after beh, and the beh
        // after it starts again; it never takes teh's initial or medial forms.
        {"teh marbuta inside a word", U({kBeh, kTehMarbuta, kBeh, kTeh}), false, false, U({0xFE96, 0xFE91, 0xFE94, 0xFE91})},
        // Alone at the word's start it stays as written, as any letter
        // that joins neither way does.
        {"teh marbuta first", U({kTehMarbuta, kBeh, kTeh}), false, false, U({0xFE96, 0xFE91, kTehMarbuta})},
        {"teh marbuta last", U({kBeh, kTehMarbuta}), false, false, U({0xFE94, 0xFE91})},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(ArabicTextShaper::Fix(c.input, c.keepMarks, c.digits), c.expected) << c.name;
}

TEST(ArabicTextShaper, MarksReturnToTheirIndices)
{
    ArabicTextShaper::s_mergeShadda = true;
    std::vector<ArabicTextShaper::MarkRecord> records;
    // Shadda then fatha: one record, the ligature at the shadda's index.
    std::u16string stripped = ArabicTextShaper::RemoveMarks(U({kBeh, kShadda, kFatha, kTeh}), records);
    EXPECT_EQ(stripped, U({kBeh, kTeh}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ArabicTextShaper::RestoreMarks(stripped, records), U({kBeh, 0xFC60, kTeh}));
    // Kasra then shadda merges the other way round, at the kasra's index.
    stripped = ArabicTextShaper::RemoveMarks(U({kBeh, kKasra, kShadda}), records);
    EXPECT_EQ(ArabicTextShaper::RestoreMarks(stripped, records), U({kBeh, 0xFC62}));
    // A mark after a merged pair lands right after its letter, leaving no hole.
    stripped = ArabicTextShaper::RemoveMarks(U({kBeh, kShadda, kFatha, kTeh, kSukun}), records);
    EXPECT_EQ(ArabicTextShaper::RestoreMarks(stripped, records), U({kBeh, 0xFC60, kTeh, kSukun}));
    // A mark before any letter keeps the first place.
    stripped = ArabicTextShaper::RemoveMarks(U({kSukun, kBeh}), records);
    EXPECT_EQ(ArabicTextShaper::RestoreMarks(stripped, records), U({kSukun, kBeh}));
    // Merging off: both marks come back as they were.
    ArabicTextShaper::s_mergeShadda = false;
    stripped = ArabicTextShaper::RemoveMarks(U({kBeh, kShadda, kFatha, kTeh}), records);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(ArabicTextShaper::RestoreMarks(stripped, records), U({kBeh, kShadda, kFatha, kTeh}));
    ArabicTextShaper::s_mergeShadda = true;
}

TEST(ArabicTextShaper, ManagedFormsSetTheFlagsAndSplitWords)
{
    auto str = [](const std::u16string& t) { return rt::NewStringUtf16(t.data(), static_cast<int32_t>(t.size())); };
    auto u16 = [](Ref<System::String> s) { return std::u16string(s->Chars(), static_cast<size_t>(s->get_Length())); };
    // The one-argument form turns marks and digits off.
    EXPECT_EQ(u16(ArabicTextShaper::Fix(str(U({kBeh, kShadda, kFatha, kTeh, u' ', u'1'})))), U({u'1', u' ', 0xFE96, 0xFE91}));
    EXPECT_FALSE(ArabicTextShaper::s_keepMarks);
    // Merging off keeps shadda and fatha apart.
    EXPECT_EQ(u16(ArabicTextShaper::Fix(str(U({kBeh, kShadda, kFatha, kTeh})), true, false, false)),
              U({0xFE96, kFatha, kShadda, 0xFE91}));
    EXPECT_FALSE(ArabicTextShaper::s_mergeShadda);
    ArabicTextShaper::s_mergeShadda = true;
    // Word by word: a Latin word goes out as it is, the Arabic before it shaped.
    // The pending Arabic keeps its trailing separator, which leads once reversed.
    EXPECT_EQ(u16(ArabicTextShaper::FixWords(str(U({kBeh, kTeh}) + u"  ok"), false)), U({u' ', 0xFE96, 0xFE91}) + u"ok ");
    EXPECT_EQ(u16(ArabicTextShaper::FixWords(str(U({kBeh, kTeh})), true)), U({0xFE96, 0xFE91}));
}

TEST(ArabicLetterTable, MapsTheFortyTwoLettersToIsolatedForms)
{
    const ArabicLetterTable& table = ArabicLetterTable::Get();
    std::vector<int32_t> seen;
    for (const ArabicLetterTable::Record& r : table.m_records)
    {
        EXPECT_EQ(ArabicLetterTable::Convert(static_cast<char16_t>(r.character)), r.isolated);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), r.character), 0) << r.character;
        seen.push_back(r.character);
    }
    EXPECT_EQ(ArabicLetterTable::Convert(0x0628), 0xFE8F);
    EXPECT_EQ(ArabicLetterTable::Convert(0x067E), 0xFB56);
    EXPECT_EQ(ArabicLetterTable::Convert(0x0649), 0xFBFC);
    EXPECT_EQ(ArabicLetterTable::Convert(u'x'), u'x');
    EXPECT_EQ(ArabicLetterTable::Convert(0x0640), 0x0640);
}

TEST(SystemChar, CategoriesFromTheCharacterDatabase)
{
    struct Case
    {
        char16_t c;
        UnicodeCategory category;
        bool punctuation, number, lower, upper, symbol;
    };
    const Case cases[] = {
        {u'(', UnicodeCategory::OpenPunctuation, true, false, false, false, false},
        {u'_', UnicodeCategory::ConnectorPunctuation, true, false, false, false, false},
        {0x061B, UnicodeCategory::OtherPunctuation, true, false, false, false, false},
        {u'5', UnicodeCategory::DecimalDigitNumber, false, true, false, false, false},
        {0x0661, UnicodeCategory::DecimalDigitNumber, false, true, false, false, false},
        {0x00BD, UnicodeCategory::OtherNumber, false, true, false, false, false},
        {u'a', UnicodeCategory::LowercaseLetter, false, false, true, false, false},
        {u'A', UnicodeCategory::UppercaseLetter, false, false, false, true, false},
        {u'+', UnicodeCategory::MathSymbol, false, false, false, false, true},
        {u'$', UnicodeCategory::CurrencySymbol, false, false, false, false, true},
        {kBeh, UnicodeCategory::OtherLetter, false, false, false, false, false},
        {kFatha, UnicodeCategory::NonSpacingMark, false, false, false, false, false},
        {u' ', UnicodeCategory::SpaceSeparator, false, false, false, false, false},
        {0xD800, UnicodeCategory::Surrogate, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Char::GetUnicodeCategory(c.c), c.category) << int(c.c);
        EXPECT_EQ(Char::IsPunctuation(c.c), c.punctuation) << int(c.c);
        EXPECT_EQ(Char::IsNumber(c.c), c.number) << int(c.c);
        EXPECT_EQ(Char::IsLower(c.c), c.lower) << int(c.c);
        EXPECT_EQ(Char::IsUpper(c.c), c.upper) << int(c.c);
        EXPECT_EQ(Char::IsSymbol(c.c), c.symbol) << int(c.c);
    }
    EXPECT_EQ(Char::ToLower(u'Q'), u'q');
    EXPECT_EQ(Char::ToLower(kBeh), kBeh);
}

TEST(ArabicTextShaper, LocalizationStoresRightToLeftTextsShaped)
{
    Ref<Localization> l = rt::New<Localization>();
    l->m_iLanguage = Localization::kRightToLeftLanguage;
    const std::u16string raw = U({kBeh, kTeh}) + u"\\n" + U({kTeh, kBeh});
    Ref<System::String> key = rt::NewString("TXT_OTHER");
    l->StoreText(key, rt::NewStringUtf16(raw.data(), static_cast<int32_t>(raw.size())));
    Ref<System::String> stored = l->m_hTexts->get_Item(key);
    EXPECT_EQ(std::u16string(stored->Chars(), static_cast<size_t>(stored->get_Length())),
              U({0xFE96, 0xFE91}) + std::u16string(1, u'\n') + U({0xFE90, 0xFE97}));
}
}  // namespace arabicshapertest
