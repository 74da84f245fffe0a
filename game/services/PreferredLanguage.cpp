/*
 * Reads the user's first preferred language from the standard user defaults and brings its
 * identifier into canonical form. GetPreferredLanguageCode passes the raw text through
 * CanonicalLanguageIdentifier into a stack buffer, then through CopyCString, because the caller
 * needs a block that outlives the call. No state is kept, and a failure at any stage ends in null.
 */
#include "game/services/PreferredLanguage.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/foundation/Foundation.h"

namespace Game
{
namespace
{
bool AllLetters(const std::string& s)
{
    // The unsigned type matters: isalpha on a negative char is undefined, and UTF-8 bytes above
    // 127 can be negative as plain char.
    for (unsigned char c : s)
        if (!std::isalpha(c))
            return false;
    return !s.empty();
}

bool AllDigits(const std::string& s)
{
    for (unsigned char c : s)
        if (!std::isdigit(c))
            return false;
    return !s.empty();
}

std::string Cased(std::string s, bool upperFirst, bool upperRest)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        s[i] = static_cast<char>((i == 0 ? upperFirst : upperRest) ? std::toupper(c) : std::tolower(c));
    }
    return s;
}
}  // namespace

const char* CanonicalLanguageIdentifier(const char* identifier, char* out, unsigned long size)
{
    if (size == 0)
        return out;
    out[0] = '\0';
    if (identifier == nullptr)
        return out;
    std::string canonical, part;
    int index = 0;
    const std::string text = identifier;
    // Runs one step past the last character so that the final subtag, which no separator follows,
    // is flushed as well: "zh_hans_cn" grows as "zh", "zh-Hans", "zh-Hans-CN".
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != '-' && text[i] != '_')
        {
            part += text[i];
            continue;
        }
        // Leading, doubled and trailing separators give empty parts, which are dropped: "en--us"
        // still becomes "en-US".
        if (part.empty())
            continue;
        std::string piece;
        if (index == 0)
        {
            if ((part.size() != 2 && part.size() != 3) || !AllLetters(part))
                return out;
            piece = Cased(part, false, false);
        }
        else if (part.size() == 4 && AllLetters(part))
            piece = Cased(part, true, false);
        else if ((part.size() == 2 && AllLetters(part)) || (part.size() == 3 && AllDigits(part)))
            piece = Cased(part, true, true);
        else
            piece = Cased(part, false, false);
        canonical += (index++ == 0 ? "" : "-") + piece;
        part.clear();
    }
    // A result that does not fit together with its NUL is dropped whole, never cut, so 128 bytes
    // hold at most 127 characters.
    if (canonical.size() + 1 > size)
        return out;
    std::memcpy(out, canonical.c_str(), canonical.size() + 1);
    return out;
}
}  // namespace Game

extern "C" char* CopyCString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

extern "C" char* GetPreferredLanguageCode()
{
    foundation::Value languages;
    if (!foundation::StandardUserDefaults().ObjectForKey("AppleLanguages", languages) || !languages.IsArray() ||
        languages.ArrayValue().empty() || !languages.ArrayValue()[0].IsString())
        return nullptr;
    char canonical[128];
    Game::CanonicalLanguageIdentifier(languages.ArrayValue()[0].StringValue().c_str(), canonical, sizeof canonical);
    return canonical[0] != '\0' ? CopyCString(canonical) : nullptr;
}
