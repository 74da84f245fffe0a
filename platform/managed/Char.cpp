// System.Char's category queries answered by the Unicode character database.
#include <unicode/uchar.h>

#include <cstdint>

#include "platform/managed/Corlib.h"

namespace System
{
namespace
{
// Translates by name because the two enumerations number their members differently: ICU gives
// U_UPPERCASE_LETTER the value 1, while UppercaseLetter here is 0, and the marks and punctuation
// come in another order. A plain cast would therefore give wrong categories.
UnicodeCategory FromDatabase(char16_t c)
{
    switch (u_charType(c))
    {
    case U_UPPERCASE_LETTER: return UnicodeCategory::UppercaseLetter;
    case U_LOWERCASE_LETTER: return UnicodeCategory::LowercaseLetter;
    case U_TITLECASE_LETTER: return UnicodeCategory::TitlecaseLetter;
    case U_MODIFIER_LETTER: return UnicodeCategory::ModifierLetter;
    case U_OTHER_LETTER: return UnicodeCategory::OtherLetter;
    case U_NON_SPACING_MARK: return UnicodeCategory::NonSpacingMark;
    case U_COMBINING_SPACING_MARK: return UnicodeCategory::SpacingCombiningMark;
    case U_ENCLOSING_MARK: return UnicodeCategory::EnclosingMark;
    case U_DECIMAL_DIGIT_NUMBER: return UnicodeCategory::DecimalDigitNumber;
    case U_LETTER_NUMBER: return UnicodeCategory::LetterNumber;
    case U_OTHER_NUMBER: return UnicodeCategory::OtherNumber;
    case U_SPACE_SEPARATOR: return UnicodeCategory::SpaceSeparator;
    case U_LINE_SEPARATOR: return UnicodeCategory::LineSeparator;
    case U_PARAGRAPH_SEPARATOR: return UnicodeCategory::ParagraphSeparator;
    case U_CONTROL_CHAR: return UnicodeCategory::Control;
    case U_FORMAT_CHAR: return UnicodeCategory::Format;
    // The argument is one UTF-16 unit, so half of a surrogate pair ends up here and not in the
    // category of the character the pair encodes.
    case U_SURROGATE: return UnicodeCategory::Surrogate;
    case U_PRIVATE_USE_CHAR: return UnicodeCategory::PrivateUse;
    case U_CONNECTOR_PUNCTUATION: return UnicodeCategory::ConnectorPunctuation;
    case U_DASH_PUNCTUATION: return UnicodeCategory::DashPunctuation;
    case U_START_PUNCTUATION: return UnicodeCategory::OpenPunctuation;
    case U_END_PUNCTUATION: return UnicodeCategory::ClosePunctuation;
    case U_INITIAL_PUNCTUATION: return UnicodeCategory::InitialQuotePunctuation;
    case U_FINAL_PUNCTUATION: return UnicodeCategory::FinalQuotePunctuation;
    case U_OTHER_PUNCTUATION: return UnicodeCategory::OtherPunctuation;
    case U_MATH_SYMBOL: return UnicodeCategory::MathSymbol;
    case U_CURRENCY_SYMBOL: return UnicodeCategory::CurrencySymbol;
    case U_MODIFIER_SYMBOL: return UnicodeCategory::ModifierSymbol;
    case U_OTHER_SYMBOL: return UnicodeCategory::OtherSymbol;
    // Takes U_UNASSIGNED and whatever value has no case above, so the function returns a category
    // for each input.
    default: return UnicodeCategory::OtherNotAssigned;
    }
}

// Text code asks several questions of every character; one byte per code
// unit, filled once, answers them without going back to the database.
struct CategoryTable
{
    // The 65536 slots cover the whole range of char16_t, so a lookup needs no bounds check, and
    // the category values 0 to 29 fit in a byte.
    uint8_t category[0x10000];
    CategoryTable()
    {
        // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0
        // and the loop would not end.
        for (uint32_t c = 0; c < 0x10000; ++c)
            category[c] = static_cast<uint8_t>(FromDatabase(static_cast<char16_t>(c)));
    }
};
}  // namespace

UnicodeCategory Char::GetUnicodeCategory(char16_t c)
{
    // Built during the first call, which pays for 65536 database lookups; C++ makes concurrent
    // first callers wait until the constructor is done. Being static also keeps the 64 KiB off the
    // stack.
    static const CategoryTable table;
    return static_cast<UnicodeCategory>(table.category[c]);
}

// A range test that holds because the seven punctuation categories sit together in the enum,
// values 18 to 24. An underscore is ConnectorPunctuation (18) and passes; a plus sign is
// MathSymbol (25) and does not.
bool Char::IsPunctuation(char16_t c)
{
    const UnicodeCategory k = GetUnicodeCategory(c);
    return k >= UnicodeCategory::ConnectorPunctuation && k <= UnicodeCategory::OtherPunctuation;
}

// Covers values 8 to 10, so it accepts more than digits: the fraction one half, U+00BD, is
// OtherNumber (10) and counts.
bool Char::IsNumber(char16_t c)
{
    const UnicodeCategory k = GetUnicodeCategory(c);
    return k >= UnicodeCategory::DecimalDigitNumber && k <= UnicodeCategory::OtherNumber;
}

// Covers values 25 to 28. A dollar sign is CurrencySymbol (26) and passes; a percent sign is
// OtherPunctuation (24) and does not.
bool Char::IsSymbol(char16_t c)
{
    const UnicodeCategory k = GetUnicodeCategory(c);
    return k >= UnicodeCategory::MathSymbol && k <= UnicodeCategory::OtherSymbol;
}

// Uses ICU's simple, locale-independent mapping of one code point. A character without a lowercase
// form, or a lone surrogate, comes back unchanged.
char16_t Char::ToLower(char16_t c)
{
    // Only one-unit mappings: a lowercase form outside the basic plane keeps the character.
    const UChar32 lower = u_tolower(c);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}
}  // namespace System
