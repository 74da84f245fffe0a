// Right-to-left text for a renderer that places characters left to right
// and knows nothing of joining: letters become their presentation forms for
// their place in the word, lam-alef becomes one ligature, diacritics are
// taken out (and optionally put back), digits optionally become
// Arabic-Indic, and each line is reversed into visual order with runs of
// Latin letters, digits and symbols kept left to right.
//
// Thread rule: main thread (the option flags are class-wide).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;

struct ArabicLetterTable
{
    struct Record
    {
        int32_t character;
        int32_t isolated;
    };
    static constexpr int32_t kCount = 42;

    // The shared table, filled on first use.
    static const ArabicLetterTable& Get();
    // The isolated presentation form, or c itself when c is no table letter.
    static char16_t Convert(char16_t c);

    Record m_records[kCount];

private:
    ArabicLetterTable();
};

struct ArabicTextShaper
{
    struct MarkRecord
    {
        int32_t character;
        int32_t index;
    };

    static inline bool s_keepMarks = true;
    static inline bool s_mergeShadda = true;
    static inline bool s_arabicIndicDigits = false;

    static Ref<System::String> Fix(Ref<System::String> text);
    static Ref<System::String> Fix(Ref<System::String> text, bool keepMarks, bool arabicIndicDigits);
    static Ref<System::String> Fix(Ref<System::String> text, bool keepMarks, bool mergeShadda, bool arabicIndicDigits);
    static Ref<System::String> FixWords(Ref<System::String> text, bool wholeLine);

    // The same on plain UTF-16 (the localisation service's texts).
    static std::u16string Fix(const std::u16string& text);
    static std::u16string Fix(const std::u16string& text, bool keepMarks, bool arabicIndicDigits);
    static std::u16string ShapeLine(const std::u16string& text);
    static std::u16string RemoveMarks(const std::u16string& text, std::vector<MarkRecord>& records);
    static std::u16string RestoreMarks(const std::u16string& chars, const std::vector<MarkRecord>& records);

    static bool IsIgnored(char16_t c);
    static bool IsMedial(const std::u16string& s, size_t i);
    static bool IsFinal(const std::u16string& s, size_t i);
    static bool IsInitial(const std::u16string& s, size_t i);

    // The line break as the localisation's texts write it, and the platform's.
    static constexpr char16_t kLineBreakLiteral[] = u"\\n";
    static constexpr char16_t kNewline = u'\n';
    static constexpr char16_t kWordSeparator[] = u" ";
};
}  // namespace Game
