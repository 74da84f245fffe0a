/*
 * Turns Arabic text in reading order into a string that a plain left-to-right renderer can draw.
 * Fix splits the text into lines, and ShapeLine takes each through the same steps: marks come out,
 * letters become isolated forms, neighbours decide the joined form, marks go back if wanted, and
 * the line is reversed with left-to-right runs kept readable. Options travel in static flags: each
 * Fix call sets the marks and digits flags, while s_mergeShadda keeps its value until the
 * four-argument Fix sets it again.
 */
#include "game/text/ArabicTextShaper.h"

#include <algorithm>

namespace Game
{
namespace
{
using System::Char;

constexpr char16_t kShadda = 0x0651, kFatha = 0x064E, kDamma = 0x064F, kKasra = 0x0650;
constexpr char16_t kHamzaIsolated = 0xFE80;
constexpr char16_t kLam = 0xFEDD;
// Stands in for the alef a lam-alef ligature swallowed; never output.
constexpr char16_t kDropped = 0xFFFF;

// Isolated forms after which, or as which, a letter does not join forward.
// Teh marbuta has only its isolated and final forms: the two after them
// are teh's, so it joins only backward.
bool IsNonJoining(char16_t c)
{
    switch (c)
    {
    case 0xFE80: case 0xFE81: case 0xFE83: case 0xFE85: case 0xFE87: case 0xFE8D:
    case 0xFE93: case 0xFEA9: case 0xFEAB: case 0xFEAD: case 0xFEAF: case 0xFEED: case 0xFB8A:
        return true;
    default:
        return false;
    }
}

// The shadda ligature of a short vowel, or 0 for any other mark.
char16_t ShaddaLigature(int32_t vowel)
{
    switch (vowel)
    {
    case kFatha: return 0xFC60;
    case kDamma: return 0xFC61;
    case kKasra: return 0xFC62;
    default: return 0;
    }
}

bool IsShortVowel(int32_t c) { return c == kFatha || c == kDamma || c == kKasra; }

// The marks the shaper takes out before joining (and may put back).
bool IsRemovedMark(char16_t c) { return c >= 0x064B && c <= 0x0653; }

// Arabic letters have no case and fail both tests, so this picks out letters of scripts such as
// Latin.
bool IsLetterCase(char16_t c) { return Char::IsLower(c) || Char::IsUpper(c); }

// Reversing a line would leave brackets facing the wrong way, so each is swapped for its partner.
char16_t Mirror(char16_t c)
{
    switch (c)
    {
    case u'(': return u')';
    case u')': return u'(';
    case u'<': return u'>';
    case u'>': return u'<';
    case u'[': return u']';
    case u']': return u'[';
    default: return c;
    }
}

// The search resumes after the inserted text, so a replacement that contains the searched string
// is not replaced again. The searched string must not be empty, since an empty one is found at
// every position.
std::u16string ReplaceAll(std::u16string text, const std::u16string& from, const std::u16string& to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Null counts as empty, so the Fix overloads that take a string object return an empty string for
// null.
std::u16string U16(Ref<System::String> s)
{
    return s.Get() == nullptr ? std::u16string() : std::u16string(s->Chars(), static_cast<size_t>(s->get_Length()));
}

Ref<System::String> Str(const std::u16string& t) { return rt::NewStringUtf16(t.data(), static_cast<int32_t>(t.size())); }
}  // namespace

// Each isolated code is the base for the joined forms: + 1 final, + 2 initial, + 3 medial, so beh
// runs 0xFE8F, 0xFE90, 0xFE91, 0xFE92. A letter with only two forms must also be listed in
// IsNonJoining, or + 2 and + 3 would land on another letter. A new entry must also fit the bounds
// in Convert and the shaped test in IsIgnored.
ArabicLetterTable::ArabicLetterTable()
    : m_records{{0x0621, 0xFE80}, {0x0627, 0xFE8D}, {0x0623, 0xFE83}, {0x0624, 0xFE85}, {0x0625, 0xFE87}, {0x0649, 0xFBFC},
                {0x0626, 0xFE89}, {0x0628, 0xFE8F}, {0x062A, 0xFE95}, {0x062B, 0xFE99}, {0x062C, 0xFE9D}, {0x062D, 0xFEA1},
                {0x062E, 0xFEA5}, {0x062F, 0xFEA9}, {0x0630, 0xFEAB}, {0x0631, 0xFEAD}, {0x0632, 0xFEAF}, {0x0633, 0xFEB1},
                {0x0634, 0xFEB5}, {0x0635, 0xFEB9}, {0x0636, 0xFEBD}, {0x0637, 0xFEC1}, {0x0638, 0xFEC5}, {0x0639, 0xFEC9},
                {0x063A, 0xFECD}, {0x0641, 0xFED1}, {0x0642, 0xFED5}, {0x0643, 0xFED9}, {0x0644, 0xFEDD}, {0x0645, 0xFEE1},
                {0x0646, 0xFEE5}, {0x0647, 0xFEE9}, {0x0648, 0xFEED}, {0x064A, 0xFEF1}, {0x0622, 0xFE81}, {0x0629, 0xFE93},
                {0x067E, 0xFB56}, {0x0686, 0xFB7A}, {0x0698, 0xFB8A}, {0x06AF, 0xFB92}, {0x06A9, 0xFB8E}, {0x06CC, 0xFBFC}}
{
}

const ArabicLetterTable& ArabicLetterTable::Get()
{
    static const ArabicLetterTable table;
    return table;
}

char16_t ArabicLetterTable::Convert(char16_t c)
{
    // Every table letter lies in these two blocks; the rest pass unlooked.
    if (c < 0x0621 || c > 0x06CC)
        return c;
    for (const Record& r : Get().m_records)
        if (r.character == c)
            return static_cast<char16_t>(r.isolated);
    return c;
}

// Each record holds the index its mark will have in the restored text. For beh, shadda, fatha,
// teh, damma with merging on, shadda is recorded at 1, fatha turns it into 0xFC60, and damma at
// position 4 is recorded at 3. The stripped text is beh, teh.
std::u16string ArabicTextShaper::RemoveMarks(const std::u16string& text, std::vector<MarkRecord>& records)
{
    records.clear();
    std::u16string stripped;
    stripped.reserve(text.size());
    // A mark merged into the one before it leaves the text without a record,
    // so later marks' indices move down by one to land where they were.
    int32_t merged = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (!IsRemovedMark(c))
        {
            stripped.push_back(c);
            continue;
        }
        const int32_t index = static_cast<int32_t>(i) - merged;
        if (IsShortVowel(c) && !records.empty() && s_mergeShadda && records.back().character == kShadda)
        {
            records.back().character = ShaddaLigature(c);
            ++merged;
        }
        else if (c == kShadda && !records.empty() && s_mergeShadda && IsShortVowel(records.back().character))
        {
            records.back().character = ShaddaLigature(records.back().character);
            ++merged;
        }
        else
            records.push_back({c, index});
    }
    return stripped;
}

// Fills each position with the mark recorded for it, or else with the next character. Beh and teh
// with marks at 1 and 3 give beh, mark, teh, mark. The records must be in ascending order, and
// chars must be as long as the text RemoveMarks returned; marks left once the characters run out
// go at the end.
std::u16string ArabicTextShaper::RestoreMarks(const std::u16string& chars, const std::vector<MarkRecord>& records)
{
    std::u16string out(chars.size() + records.size(), u'\0');
    size_t next = 0, record = 0;
    for (size_t p = 0; p < out.size(); ++p)
    {
        if (record < records.size() && static_cast<size_t>(records[record].index) == p)
            out[p] = static_cast<char16_t>(records[record++].character);
        else if (next < chars.size())
            out[p] = chars[next++];
        else if (record < records.size())
            out[p] = static_cast<char16_t>(records[record++].character);
    }
    return out;
}

// True for characters that must not get a joining offset: punctuation, digits, cased letters,
// symbols and whatever is not a shaped form. Forms outside the 0xFE70 block are listed singly, so
// one left out there would never be joined.
bool ArabicTextShaper::IsIgnored(char16_t c)
{
    if (Char::IsPunctuation(c) || Char::IsNumber(c) || IsLetterCase(c) || Char::IsSymbol(c))
        return true;
    if (c == u'a' || c == u'<' || c == u'>' || c == 0x061B)
        return true;
    const bool shaped = c == 0xFBFC || (c >= 0xFE70 && c <= 0xFEFF) || c == 0xFB56 || c == 0xFB7A || c == 0xFB8A ||
                        c == 0xFB8E || c == 0xFB92;
    return !shaped;
}

// Needs a previous letter that joins forward and a next character that does not break the word, so
// the first and last characters of a line never qualify. A letter that does not join forward is
// refused too and can only become final.
bool ArabicTextShaper::IsMedial(const std::u16string& s, size_t i)
{
    if (i == 0 || i + 1 >= s.size())
        return false;
    const char16_t prev = s[i - 1], next = s[i + 1];
    if (IsNonJoining(s[i]) || IsNonJoining(prev) || Char::IsPunctuation(prev))
        return false;
    if (prev == u'>' || prev == u'<' || prev == u' ' || prev == u'*')
        return false;
    return !(next == u' ' || next == u'\r' || next == kHamzaIsolated || Char::IsNumber(next) || Char::IsSymbol(next) ||
             Char::IsPunctuation(next));
}

// Looks only backward, so a letter in the middle of a word passes as well; ShapeLine must
// therefore try IsMedial first. The isolated hamza is refused because it has no final form: 0xFE80
// + 1 is already alef with madda.
bool ArabicTextShaper::IsFinal(const std::u16string& s, size_t i)
{
    if (i == 0)
        return false;
    const char16_t prev = s[i - 1];
    if (prev == u' ' || IsNonJoining(prev) || Char::IsPunctuation(prev) || Char::IsSymbol(prev) || prev == u'>' ||
        prev == u'<')
        return false;
    return s[i] != u' ' && s[i] != kHamzaIsolated;
}

// The previous character must be a break or a letter that does not join forward, and something
// joinable must follow. The last character of a line is therefore never initial.
bool ArabicTextShaper::IsInitial(const std::u16string& s, size_t i)
{
    if (s[i] == u' ' || IsNonJoining(s[i]))
        return false;
    if (i > 0)
    {
        const char16_t prev = s[i - 1];
        if (!(prev == u' ' || prev == u'*' || prev == u'A' || Char::IsPunctuation(prev) || prev == u'>' || prev == u'<' ||
              IsNonJoining(prev)))
            return false;
    }
    if (i + 1 >= s.size())
        return false;
    const char16_t next = s[i + 1];
    return !(next == u' ' || next == kHamzaIsolated || Char::IsPunctuation(next) || Char::IsNumber(next) ||
             Char::IsSymbol(next) || IsLetterCase(next));
}

std::u16string ArabicTextShaper::ShapeLine(const std::u16string& input)
{
    std::vector<MarkRecord> records;
    const std::u16string text = RemoveMarks(input, records);
    // s holds the isolated forms that the joining tests read, and f collects the output. f starts
    // from the unconverted text, so a letter that joins on neither side keeps its original code: a
    // lone beh stays 0x0628.
    std::u16string s = text, f = text;
    for (char16_t& c : s)
        c = ArabicLetterTable::Convert(c);
    const size_t L = s.size();
    for (size_t j = 0; j < L; ++j)
    {
        size_t at = j;
        if (s[j] == kLam && j + 1 < L)
        {
            char16_t ligature = 0;
            // These values lie two below the ligatures' isolated forms. The alef still in s[j + 1]
            // counts as a following letter, so the ligature takes the initial or medial offset:
            // lam with plain alef gives 0xFEF9, which becomes 0xFEFB at a word's start and 0xFEFC
            // after a joining letter.
            switch (s[j + 1])
            {
            case 0xFE87: ligature = 0xFEF7; break;
            case 0xFE8D: ligature = 0xFEF9; break;
            case 0xFE83: ligature = 0xFEF5; break;
            case 0xFE81: ligature = 0xFEF3; break;
            default: break;
            }
            if (ligature != 0)
            {
                s[j] = ligature;
                // The placeholder keeps f as long as the stripped text, so the recorded mark
                // positions still fit. Stepping j past the alef then keeps it from being shaped as
                // a letter of its own.
                f[j + 1] = kDropped;
                ++j;
            }
        }
        if (!IsIgnored(s[at]))
        {
            // Three behs in a row show the three cases: the first becomes 0xFE91, the middle one
            // 0xFE92 and the last 0xFE90.
            if (IsMedial(s, at))
                f[at] = static_cast<char16_t>(s[at] + 3);
            else if (IsFinal(s, at))
                f[at] = static_cast<char16_t>(s[at] + 1);
            else if (IsInitial(s, at))
                f[at] = static_cast<char16_t>(s[at] + 2);
        }
        // Only the digits 0 to 9 are mapped, so 7 becomes 0x0667.
        if (s_arabicIndicDigits && s[j] >= u'0' && s[j] <= u'9')
            f[j] = static_cast<char16_t>(0x0660 + (s[j] - u'0'));
    }
    // Marks return after joining, where they would have stood between neighbouring letters, and
    // before the reversal, since their positions count in reading order.
    if (s_keepMarks)
        f = RestoreMarks(f, records);

    // Visual order: the line runs right to left, left-to-right runs gather in
    // the run buffer and go out in their own order when an Arabic letter ends them.
    const size_t n = f.size();
    // An Arabic letter, a space and 12 are read from the end: 2 and 1 enter the run, the space
    // flushes them as 12, and the output is 12, space, letter.
    std::u16string out, run;
    out.reserve(n);
    // The run was filled backwards, so reversing it again restores its reading order, including
    // the order of the two halves of a surrogate pair.
    const auto flush = [&]() {
        out.append(run.rbegin(), run.rend());
        run.clear();
    };
    for (size_t k = n; k-- > 0;)
    {
        const char16_t c = f[k];
        // Guards the looks at k - 1 and k + 1 below. A space with a cased letter or number on both
        // sides joins the run, so level 12 stays in order as a whole; other spaces end the run.
        const bool inner = k > 0 && k + 1 < n;
        if (Char::IsPunctuation(c) && inner && (Char::IsPunctuation(f[k - 1]) || Char::IsPunctuation(f[k + 1])))
        {
            if (c != kDropped)
                out.push_back(Mirror(c));
        }
        else if (c == u' ' && inner && (IsLetterCase(f[k - 1]) || Char::IsNumber(f[k - 1])) &&
                 (IsLetterCase(f[k + 1]) || Char::IsNumber(f[k + 1])))
            run.push_back(u' ');
        else if (Char::IsNumber(c) || IsLetterCase(c) || Char::IsSymbol(c) || Char::IsPunctuation(c))
            run.push_back(Mirror(c));
        else if (Char::IsSurrogate(c))
            run.push_back(c);
        else
        {
            flush();
            if (c != kDropped)
                out.push_back(c);
        }
    }
    flush();
    return out;
}

// The flags must be set before ShapeLine, which reads them rather than taking parameters. Written
// line break literals become real line breaks first, so both kinds split the text alike.
std::u16string ArabicTextShaper::Fix(const std::u16string& text, bool keepMarks, bool arabicIndicDigits)
{
    s_keepMarks = keepMarks;
    s_arabicIndicDigits = arabicIndicDigits;
    std::u16string t = text;
    if (t.find(kLineBreakLiteral) != std::u16string::npos)
        t = ReplaceAll(t, kLineBreakLiteral, std::u16string(1, kNewline));
    if (t.find(kNewline) == std::u16string::npos)
        return ShapeLine(t);
    // Lines keep their top-to-bottom order; each is reversed on its own.
    std::u16string out;
    size_t start = 0;
    // A trailing line break leads to one last empty line, which adds nothing, so the number of
    // breaks stays the same.
    for (;;)
    {
        const size_t end = t.find(kNewline, start);
        out += ShapeLine(t.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        out.push_back(kNewline);
        start = end + 1;
    }
    return out;
}

std::u16string ArabicTextShaper::Fix(const std::u16string& text) { return Fix(text, false, false); }

Ref<System::String> ArabicTextShaper::Fix(Ref<System::String> text) { return Fix(text, false, false); }

Ref<System::String> ArabicTextShaper::Fix(Ref<System::String> text, bool keepMarks, bool arabicIndicDigits)
{
    return Str(Fix(U16(text), keepMarks, arabicIndicDigits));
}

// The third argument here is mergeShadda, while in the three-argument overload it is
// arabicIndicDigits. The merge setting stays in force for later calls of the other overloads.
Ref<System::String> ArabicTextShaper::Fix(Ref<System::String> text, bool keepMarks, bool mergeShadda, bool arabicIndicDigits)
{
    s_mergeShadda = mergeShadda;
    return Fix(text, keepMarks, arabicIndicDigits);
}

// Without wholeLine, cased words are copied unshaped and in place, and the words between them are
// shaped in groups. Empty words are skipped, so repeated spaces collapse, and null or empty text
// gives an empty string.
Ref<System::String> ArabicTextShaper::FixWords(Ref<System::String> text, bool wholeLine)
{
    if (wholeLine)
        return Fix(text);
    const std::u16string t = U16(text), separator = kWordSeparator;
    std::u16string result, pending;
    size_t start = 0;
    while (start <= t.size())
    {
        size_t end = t.find(u' ', start);
        if (end == std::u16string::npos)
            end = t.size();
        const std::u16string word = t.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        // The middle character decides for the whole word: in Level it is v, so the word counts as
        // cased. A number such as 12 does not and joins the pending group.
        if (Char::IsLower(Char::ToLower(word[word.size() / 2])))
        {
            // The pending words go through Fix as one piece, so their order is reversed together
            // and they land before this word.
            result += Fix(pending) + word + separator;
            pending.clear();
        }
        else
            pending += word + separator;
    }
    if (!pending.empty())
        result += Fix(pending);
    return Str(result);
}
}  // namespace Game
