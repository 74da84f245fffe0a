/*
 * Keeps the texts and the font of one language at a time and turns a device language code into a
 * language index. A language change runs in a fixed order: old values become placeholders, the new
 * table is read line by line, each value is shaped or has its line breaks converted, references
 * between texts are filled in, the font follows and the listeners are told last. Lookups then read
 * the finished dictionary. The font source and the two classification tables are static, loaded on
 * first need and shared by all instances.
 */
#include "game/services/Localization.h"

#include <cstddef>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "game/services/PreferredLanguage.h"
#include "game/text/ArabicTextShaper.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
typedef std::u16string Text;

Text U16(const char* utf8)
{
    System::String* s = rt::NewString(utf8);
    return Text(s->Chars(), static_cast<size_t>(s->get_Length()));
}

// A null string becomes an empty text, so the two can't be told apart afterwards; code that treats
// null separately has to check before converting.
Text U16(Ref<System::String> s) { return s.Get() == nullptr ? Text() : Text(s->Chars(), static_cast<size_t>(s->get_Length())); }

Ref<System::String> Str(const Text& t) { return rt::NewStringUtf16(t.data(), static_cast<int32_t>(t.size())); }

// The class library's white space.
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A text of nothing but white space comes back empty, which is why ReadTable takes a blank line
// for an empty one.
Text Trim(const Text& t)
{
    size_t a = 0, b = t.size();
    while (a < b && IsSpace(t[a]))
        ++a;
    while (b > a && IsSpace(t[b - 1]))
        --b;
    return t.substr(a, b - a);
}

char16_t Upper(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }

// The marker at position at, compared ordinally ignoring case.
bool MarkerAt(const Text& t, size_t at, const Text& marker)
{
    if (at + marker.size() > t.size())
        return false;
    for (size_t i = 0; i < marker.size(); ++i)
        if (Upper(t[at + i]) != Upper(marker[i]))
            return false;
    return true;
}

// Decides where a reference ends inside a text: the first character that is neither alphanumeric
// nor an underscore closes the key.
bool IsKeyChar(char16_t c) { return c == u'_' || std::iswalnum(static_cast<wint_t>(c)); }

// The search resumes behind each inserted text, so a replacement that contains the searched text
// is not replaced again: "a" to "aa" turns "aba" into "aabaa" and stops.
Text ReplaceAll(Text t, const Text& from, const Text& to)
{
    if (from.empty())
        return t;
    for (size_t at = t.find(from); at != Text::npos; at = t.find(from, at + to.size()))
        t.replace(at, from.size(), to);
    return t;
}

// Inserted texts are marked so that neither the marker search nor later
// replacements look inside them: otherwise a text referring to itself, or
// two referring to each other, grows without end.
struct MarkedText
{
    Text text;
    // One flag per character of text, true where a replacement put it. Both must keep the same
    // length, so any edit of text needs the same edit here.
    std::vector<bool> inserted;

    // True only if the whole span is untouched; a match that is partly inserted text doesn't
    // count. The span must lie within the text.
    bool OriginalAt(size_t at, size_t n) const
    {
        for (size_t i = at; i < at + n; ++i)
            if (inserted[i])
                return false;
        return true;
    }

    size_t FindMarker(size_t from, const Text& marker) const
    {
        for (size_t i = from; i + marker.size() <= text.size(); ++i)
            if (MarkerAt(text, i, marker) && OriginalAt(i, marker.size()))
                return i;
        return Text::npos;
    }

    void ReplaceAll(const Text& from, const Text& to)
    {
        if (from.empty())
            return;
        for (size_t at = text.find(from); at != Text::npos;)
        {
            if (!OriginalAt(at, from.size()))
            {
                // Moves on by one character rather than by the match's length, as an untouched
                // match may begin inside the rejected one.
                at = text.find(from, at + 1);
                continue;
            }
            text.replace(at, from.size(), to);
            // The flags follow the text: a 3-character key at 5 replaced by 10 characters drops
            // flags 5 to 7 and puts 10 set flags at 5.
            inserted.erase(inserted.begin() + static_cast<std::ptrdiff_t>(at),
                           inserted.begin() + static_cast<std::ptrdiff_t>(at + from.size()));
            inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(at), to.size(), true);
            at = text.find(from, at + to.size());
        }
    }
};

Text ShapeRightToLeft(const Text& t) { return ArabicTextShaper::Fix(t); }

// Fills both lookup tables on the first call; the shaping table serves as the sign that it's done.
// The number stored for a language code is its position in kLanguageCodes, which DetectLanguage
// uses as an index, so the order of that list matters.
void BuildClassTables()
{
    if (Localization::s_hKeyShaping != nullptr)
        return;
    Localization::s_hKeyShaping = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    Localization::s_hKeyShaping->Add(rt::NewString(Localization::kAlwaysShapedKey), 0);
    for (const char* key : Localization::kNeverShapedKeys)
        Localization::s_hKeyShaping->Add(rt::NewString(key), 1);
    Localization::s_hLanguageCodes = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    for (int32_t i = 0; i < 12; ++i)
        Localization::s_hLanguageCodes->Add(rt::NewString(Localization::kLanguageCodes[i]), i);
}
}  // namespace

void Localization::Ctor()
{
    // One slot more than there are languages: slot 0 names index -1, the state before a language
    // is set, and GetLanguageName shifts by one to match.
    m_hLanguageNames = rt::NewArray<Ref<System::String>>(kLanguages + 1);
    for (int32_t i = 0; i <= kLanguages; ++i)
        (*m_hLanguageNames)[i] = rt::NewString(kLanguageNames[i]);
    m_hTexts = rt::New<Dictionary<Ref<System::String>, Ref<System::String>>>();
    // Must come before GetSourceFont, which reads the cached source but doesn't load it.
    GetSource();
    m_hFont = GetSourceFont(0);
    // -1 differs from 0, so the unforced SetLanguage below isn't skipped as a repeat.
    m_iLanguage = -1;
    SetLanguage(0, false);
}

void Localization::SetLanguage(int32_t index, bool force)
{
    if (!force && index == m_iLanguage)
        return;
    // Set before the steps below, since the table path, the shaping and the font path are all
    // chosen by it.
    m_iLanguage = index;
    ResetTexts();
    LoadTable();
    UpdateFont();
    // Called after the texts and the font are in place, so a listener can read both at once. The
    // three handlers are copied into the list before the first call.
    for (LanguageChangedHandler* handler : {OnLanguageChangedA, OnLanguageChangedB, OnLanguageChangedC})
        if (handler != nullptr)
            handler->Invoke(this);
}

void Localization::RaiseLayoutChanged()
{
    if (OnLayoutChanged != nullptr)
        OnLayoutChanged->Invoke(this);
}

// Keeps the keys and replaces the values, so a key the next table lacks shows a placeholder and
// not the previous language's text. The keys are collected first so that the table isn't written
// while it is being walked.
void Localization::ResetTexts()
{
    const Text prefix = U16(kPlaceholderPrefix), suffix = U16(kPlaceholderSuffix);
    Ref<List<Ref<System::String>>> keys = rt::New<List<Ref<System::String>>>();
    m_hTexts->ForEach([&](const Ref<System::String>& k, const Ref<System::String>&) { keys->Add(k); });
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        m_hTexts->set_Item(keys->get_Item(i), Str(prefix + U16(keys->get_Item(i)) + suffix));
}

Ref<System::String> Localization::GetTablePath(int32_t index)
{
    if (index < 0 || index >= kLanguages)
        return nullptr;
    Text path = ReplaceAll(U16(kPathFormat), u"{0}", U16(kFolders[index]));
    return Str(ReplaceAll(path, u"{1}", U16(kTableName)));
}

// Without a path (index out of range) or an asset, the placeholders from ResetTexts stay. The text
// is fetched before the asset is unloaded.
void Localization::LoadTable()
{
    Ref<System::String> path = GetTablePath(m_iLanguage);
    if (path == nullptr)
        return;
    Ref<Z::TextAsset> asset = Z::Resources::Load<Z::TextAsset>(path);
    if (asset == nullptr)
        return;
    Ref<System::String> text = asset->get_text();
    Z::Resources::UnloadAsset(asset.Get());
    ReadTable(text);
}

void Localization::ReadTable(Ref<System::String> text)
{
    const Text all = U16(text), separator = U16(kSeparator);
    size_t at = 0;
    while (at < all.size())
    {
        size_t end = at;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const Text line = Trim(all.substr(at, end - at));
        // A carriage return with a line feed counts as one line end: found at 10, the next line
        // starts at 12, while a lone one gives 11. At the end of the text this passes the size and
        // ends the loop.
        at = end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n' ? end + 2 : end + 1;
        // The first blank line ends the table; lines after it are not read.
        if (line.empty())
            break;
        const size_t sep = line.find(separator);
        // The game's tables hold no line without a separator.
        if (sep == Text::npos)
            continue;
        // The last character closes the line and is not part of the value.
        const size_t from = sep + 1, to = line.size() - 1;
        const Text value = from < to ? Trim(line.substr(from, to - from)) : Text();
        StoreText(Str(Trim(line.substr(0, sep))), Str(value));
    }
    ResolveReferences();
}

// 0 is shaped in every language, 1 is not shaped, 2 is shaped unless the text opens with the plain
// marker. A key listed in the table keeps its class whatever the language.
int32_t Localization::GetShapingClass(Ref<System::String> key, int32_t language)
{
    BuildClassTables();
    int32_t shaping = 0;
    if (s_hKeyShaping->TryGetValue(key, &shaping))
        return shaping;
    return language == kRightToLeftLanguage ? 2 : 1;
}

void Localization::StoreText(Ref<System::String> key, Ref<System::String> raw)
{
    const int32_t shaping = GetShapingClass(key, m_iLanguage);
    const Text escape = U16(kLineBreakEscape), display = U16(kDisplayLineBreak);
    Text value;
    // Escapes become real line feeds before shaping, so the shaper meets line ends and not the
    // escape's characters, and take their display form only afterwards. A key read twice keeps its
    // last value.
    if (shaping == 0 || (shaping == 2 && ShapesText(raw)))
        value = ReplaceAll(ShapeRightToLeft(ReplaceAll(U16(raw), escape, u"\n")), u"\n", display);
    else
        value = ReplaceAll(U16(raw), escape, display);
    m_hTexts->set_Item(key, Str(value));
}

// Replaces keys found inside texts by those keys' own texts. Every lookup sees the values as they
// stood before the pass, because changes are written after the walk: if A refers to B and B to C,
// A receives B's text with C's key still in it. Returns whether any text changed.
bool Localization::ResolveReferences()
{
    const Text marker = U16(kMarker), strip = U16(kReferenceStrip);
    Ref<List<Ref<System::String>>> changedKeys = rt::New<List<Ref<System::String>>>(16);
    Ref<List<Ref<System::String>>> changedTexts = rt::New<List<Ref<System::String>>>(16);
    m_hTexts->ForEach([&](const Ref<System::String>& key, const Ref<System::String>& value) {
        MarkedText marked{U16(value), {}};
        marked.inserted.assign(marked.text.size(), false);
        const Text& text = marked.text;
        bool changed = false;
        for (size_t at = marked.FindMarker(0, marker); at != Text::npos; )
        {
            size_t end = at;
            // Inserted text also ends the key, so a replacement standing right behind a reference
            // isn't read as part of its name.
            while (end < text.size() && IsKeyChar(text[end]) && !marked.inserted[end])
                ++end;
            Ref<System::String> reference = Str(text.substr(at, end - at));
            Ref<System::String> found;
            // A missing reference stops this text; what was replaced stays.
            if (!m_hTexts->TryGetValue(reference, &found))
                break;
            const Text clean = ReplaceAll(U16(found), strip, Text());
            marked.ReplaceAll(U16(reference), clean);
            changed = true;
            // Continues just behind the text inserted at this position; the flags keep other
            // inserted spans out of the search.
            at = marked.FindMarker(at + clean.size(), marker);
        }
        if (changed)
        {
            changedKeys->Add(key);
            changedTexts->Add(Str(text));
        }
    });
    for (int32_t i = 0; i < changedKeys->get_Count(); ++i)
        m_hTexts->set_Item(changedKeys->get_Item(i), changedTexts->get_Item(i));
    return changedKeys->get_Count() > 0;
}

// A name without the marker is taken as literal text and returned unchanged. A marked name missing
// from the table gives a visible fallback built from the name and the current language's name.
Ref<System::String> Localization::LocalizeName(Ref<System::String> name)
{
    if (name.Get() == nullptr || name->get_Length() == 0)
        return rt::NewString("");
    if (!MarkerAt(U16(name), 0, U16(kMarker)))
        return name;
    Ref<System::String> text;
    if (m_hTexts->TryGetValue(name, &text))
        return text;
    return Str(U16(name) + U16(kFallbackSeparator) + U16(GetCurrentLanguageName()) + U16(kFallbackEnding));
}

bool Localization::HasText(Ref<System::String> name)
{
    if (name.Get() == nullptr || name->get_Length() == 0 || !MarkerAt(U16(name), 0, U16(kMarker)))
        return false;
    // A key whose value is still a placeholder counts as present too, since ResetTexts keeps the
    // keys.
    return m_hTexts->ContainsKey(name);
}

Ref<System::String> Localization::GetLanguageName(int32_t index)
{
    return (*m_hLanguageNames)[index + 1];
}

// Covers the same indices for which GetFontPath returns a path; the two have to change together.
bool Localization::HasLanguageFont()
{
    return (m_iLanguage >= 9 && m_iLanguage <= 13) || m_iLanguage == kRightToLeftLanguage;
}

Ref<LocalizationSource> Localization::GetSource()
{
    // Only a found source is cached; while it is null, each call tries the load again.
    if (s_hSource == nullptr)
    {
        Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(kSourcePath));
        if (prefab != nullptr)
            s_hSource = prefab->GetComponent<LocalizationSource>();
    }
    return s_hSource;
}

Ref<Z::Font> Localization::GetSourceFont(int32_t i)
{
    Ref<LocalizationSource> source = s_hSource;
    if (source == nullptr || source->m_hFonts == nullptr || i < 0 || i >= source->m_hFonts->get_Count())
    {
        // Said once: every language change asks again.
        static bool s_bTold = false;
        if (!s_bTold)
            Z::Debug::LogWarning(rt::NewString("Localization: the LocalizationSource lists no such font, the texts have none"));
        s_bTold = true;
        return nullptr;
    }
    return source->m_hFonts->get_Item(i);
}

Ref<System::String> Localization::GetFontPath(int32_t index)
{
    // Languages 9 to 13 use paths 0 to 4, so 11 takes path 2; the right-to-left language takes
    // path 5.
    if (index >= 9 && index <= 13)
        return rt::NewString(kFontPaths[index - 9]);
    if (index == kRightToLeftLanguage)
        return rt::NewString(kFontPaths[5]);
    return nullptr;
}

void Localization::UpdateFont()
{
    Ref<Z::Font> d = GetSourceFont(0);
    // Holds the first source font found, so that the check below can tell it from a font loaded by
    // path and doesn't unload it.
    if (m_hDefaultFont == nullptr)
        m_hDefaultFont = d;
    if (m_hFont != d && m_hFont != m_hDefaultFont)
    {
        // A language font: no longer used once another language takes over.
        if (m_hFont != nullptr)
            Z::Resources::UnloadAsset(Ref<Z::Object>(m_hFont));
        m_hFont = d;
    }
    if (Ref<System::String> path = GetFontPath(m_iLanguage))
        m_hFont = Z::Resources::Load<Z::Font>(path);
}

bool Localization::IsPlainText(Ref<System::String> text)
{
    return text.Get() != nullptr && text->get_Length() > 0 && text->Chars()[0] == kPlainMarker;
}

// StoreText asks this for class 2 texts; null and empty texts are not shaped.
bool Localization::ShapesText(Ref<System::String> text)
{
    return m_iLanguage == kRightToLeftLanguage && text.Get() != nullptr && text->get_Length() > 0 && text->Chars()[0] != kPlainMarker;
}

Ref<System::String> Localization::GetDeviceLanguageCode()
{
    char* code = GetPreferredLanguageCode();
    if (code == nullptr)
        return nullptr;
    Ref<System::String> copy = rt::NewString(code);
    // The code arrives in a buffer this method has to free, so it is copied into a managed string
    // first.
    std::free(code);
    return copy;
}

int32_t Localization::GetSystemLanguage()
{
    return DetectLanguage(GetDeviceLanguageCode());
}

// Tries the first two letters, then two substrings, and falls back to 0 for null, too short or
// unknown identifiers. Lower-casing and trimming come first, so the constants compared here must
// be lower case to match.
int32_t Localization::DetectLanguage(Ref<System::String> identifier)
{
    if (identifier.Get() == nullptr || identifier->get_Length() == 0)
        return 0;
    Text id = U16(identifier);
    for (char16_t& c : id)
        c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    id = Trim(id);
    if (id.size() < 2)
        return 0;
    BuildClassTables();
    int32_t entry = -1;
    if (s_hLanguageCodes->TryGetValue(Str(id.substr(0, 2)), &entry))
    {
        // Indexed by the position in kLanguageCodes: entry 4 gives language 9. Entries 0, 3 and 8
        // each have a variant, taken when the whole identifier equals it: entry 0 gives 4 for its
        // variant and 3 otherwise.
        static constexpr int32_t kByEntry[12] = {3, 5, 6, 7, 9, 10, 13, 14, 15, 17, 18, 19};
        if (entry == 0 && id == U16(kVariant1))
            return 4;
        if (entry == 3 && id == U16(kVariant2))
            return 8;
        if (entry == 8 && id == U16(kVariant3))
            return 16;
        return kByEntry[entry];
    }
    // Reached only when the two-letter prefix isn't in the table, so a known prefix wins over
    // either substring.
    if (id.find(U16(kSubstring1)) != Text::npos)
        return 11;
    if (id.find(U16(kSubstring2)) != Text::npos)
        return 12;
    return 0;
}
}  // namespace Game

void Game::Localization::rt_Describe(rt::ClassBuilder<Localization>& b)
{
    // The strings are not tied to the members by the language, so renaming a member means changing
    // its string by hand.
    b.Field("m_iLanguage", &Localization::m_iLanguage, rt::kFieldPrivate)
        .Field("m_hLanguageNames", &Localization::m_hLanguageNames, rt::kFieldPrivate)
        .Field("m_hTexts", &Localization::m_hTexts, rt::kFieldPrivate)
        .Field("m_hFont", &Localization::m_hFont, rt::kFieldPrivate)
        .Field("m_hDefaultFont", &Localization::m_hDefaultFont, rt::kFieldPrivate)
        .StaticField("s_hSource", &s_hSource, rt::kFieldPrivate)
        .StaticField("s_hKeyShaping", &s_hKeyShaping, rt::kFieldPrivate)
        .StaticField("s_hLanguageCodes", &s_hLanguageCodes, rt::kFieldPrivate)
        .Method<&Localization::LocalizeName>("LocalizeName")
        .Method<&Localization::GetLanguage>("GetLanguage");
}

ZERUZ_REGISTER(Game::LanguageChangedHandler)
ZERUZ_REGISTER(Game::LayoutChangedHandler)
ZERUZ_REGISTER(Game::Localization)
ZERUZ_REGISTER(Game::LocalizationSource)

void Game::LocalizationSource::rt_Describe(rt::ClassBuilder<LocalizationSource>& b)
{
    // The list GetSourceFont indexes; entry 0 is the font used for languages without a font path.
    b.Ctor<&LocalizationSource::Ctor>().Field("m_hFonts", &LocalizationSource::m_hFonts);
}
