// The game's texts by language: twenty languages by index, one text table
// per language folder read from a text resource, placeholders for keys an
// earlier language had, references between texts, the plain-text marker
// and the device language detection.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
struct Localization;

// The fonts of the texts: font 0 is the default font.
struct LocalizationSource : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<ZeruzEngine::Font>>> m_hFonts;
    void Ctor() { m_hFonts = rt::New<List<Ref<ZeruzEngine::Font>>>(); }
    ZERUZ_CLASS(LocalizationSource, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LocalizationSource");
};

// The handlers of the language and layout events: one argument, the
// service that raises them.
template<int Kind>
struct LocalizationHandler : System::MulticastDelegate
{
    void Invoke(Ref<Localization> source)
    {
        void* slots[2] = {source.GetObject(), nullptr};
        ZeruzEngine::Delegates::Invoke(this, slots);
    }
    template<auto F>
    static LocalizationHandler* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<LocalizationHandler*>(ZeruzEngine::Delegates::Create(
            rt::ClassOf<LocalizationHandler>(), {rt::TypeOf<Ref<Localization>>()}, target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
    }
    static constexpr const char* kNames[2] = {"LanguageChangedHandler", "LayoutChangedHandler"};
    ZERUZ_CLASS(LocalizationHandler, System::MulticastDelegate, "Game.dll", "Game", kNames[Kind]) {}
};
typedef LocalizationHandler<0> LanguageChangedHandler;
typedef LocalizationHandler<1> LayoutChangedHandler;

struct Localization : System::Object
{
    static constexpr int32_t kLanguages = 20;
    static constexpr int32_t kRightToLeftLanguage = 18;
    static constexpr char16_t kPlainMarker = u'\u20AC';
    // Names of texts begin with this (compared ignoring case).
    static constexpr const char kMarker[] = "TXT_";
    static constexpr const char kSeparator[] = "=";
    static constexpr const char kLineBreakEscape[] = "\\n";
    static constexpr const char kDisplayLineBreak[] = "\n";
    static constexpr const char kPlaceholderPrefix[] = "[";
    static constexpr const char kPlaceholderSuffix[] = "]";
    static constexpr const char kFallbackSeparator[] = " (";
    static constexpr const char kFallbackEnding[] = ")";
    // Taken out of a referenced text before it is inserted.
    static constexpr const char kReferenceStrip[] = "\"";
    static constexpr const char kPathFormat[] = "Localization/{0}/{1}";
    static constexpr const char kTableName[] = "Texts";
    static constexpr const char kSourcePath[] = "Localization/LocalizationSource";
    // The fonts of languages 9 to 13 and 18, in that order.
    static constexpr const char* kFontPaths[6] = {"Fonts/Japanese", "Fonts/Korean", "Fonts/ChineseTraditional",
                                                  "Fonts/ChineseSimplified", "Fonts/Russian", "Fonts/Arabic"};
    static constexpr const char* kLanguageNames[kLanguages + 1] = {
        "None",     "English", "English (UK)", "English (AU)", "Portuguese", "Portuguese (Brazil)", "French",
        "German",   "Spanish", "Spanish (Mexico)", "Japanese", "Korean", "Chinese (Traditional)", "Chinese (Simplified)",
        "Russian",  "Italian", "Dutch", "Dutch (Belgium)", "Polish", "Arabic", "Turkish"};
    static constexpr const char* kFolders[kLanguages] = {"en", "en", "en", "pt", "pt-BR", "fr", "de", "es", "es-MX", "ja",
                                                         "ko", "zh-Hant", "zh-Hans", "ru", "it", "nl", "nl-BE", "pl", "ar", "tr"};
    // The two-letter codes of detection entries 0 to 11.
    static constexpr const char* kLanguageCodes[12] = {"pt", "fr", "de", "es", "ja", "ko", "ru", "it", "nl", "pl", "ar", "tr"};
    static constexpr const char kVariant1[] = "pt-br";
    static constexpr const char kVariant2[] = "es-mx";
    static constexpr const char kVariant3[] = "nl-be";
    static constexpr const char kSubstring1[] = "hant";
    static constexpr const char kSubstring2[] = "zh";
    // Shaping classes: this key is always shaped, these nineteen never.
    static constexpr const char kAlwaysShapedKey[] = "TXT_LANGUAGE_NATIVE";
    static constexpr const char* kNeverShapedKeys[19] = {
        "TXT_LANGUAGE_EN",    "TXT_LANGUAGE_EN_GB", "TXT_LANGUAGE_EN_AU", "TXT_LANGUAGE_PT", "TXT_LANGUAGE_PT_BR",
        "TXT_LANGUAGE_FR",    "TXT_LANGUAGE_DE",    "TXT_LANGUAGE_ES",    "TXT_LANGUAGE_ES_MX", "TXT_LANGUAGE_JA",
        "TXT_LANGUAGE_KO",    "TXT_LANGUAGE_ZH_HANT", "TXT_LANGUAGE_ZH_HANS", "TXT_LANGUAGE_RU", "TXT_LANGUAGE_IT",
        "TXT_LANGUAGE_NL",    "TXT_LANGUAGE_NL_BE", "TXT_LANGUAGE_PL",    "TXT_LANGUAGE_TR"};

    // Raised in this order after a language change; the layout event on
    // the game flow's request.  Combined and removed atomically.
    LanguageChangedHandler* OnLanguageChangedA;
    LanguageChangedHandler* OnLanguageChangedB;
    LanguageChangedHandler* OnLanguageChangedC;
    LayoutChangedHandler* OnLayoutChanged;
    int32_t m_iLanguage;
    Ref<rt::Array<Ref<System::String>>> m_hLanguageNames;
    Ref<Dictionary<Ref<System::String>, Ref<System::String>>> m_hTexts;
    Ref<ZeruzEngine::Font> m_hFont;
    Ref<ZeruzEngine::Font> m_hDefaultFont;

    static inline Ref<LocalizationSource> s_hSource;

    static inline Ref<Dictionary<Ref<System::String>, int32_t>> s_hKeyShaping;
    static inline Ref<Dictionary<Ref<System::String>, int32_t>> s_hLanguageCodes;

    void Ctor();
    void add_OnLanguageChangedA(Ref<LanguageChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLanguageChangedA, h.Get(), true); }
    void remove_OnLanguageChangedA(Ref<LanguageChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLanguageChangedA, h.Get(), false); }
    void add_OnLanguageChangedB(Ref<LanguageChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLanguageChangedB, h.Get(), true); }
    void remove_OnLanguageChangedB(Ref<LanguageChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLanguageChangedB, h.Get(), false); }
    void add_OnLanguageChangedC(Ref<LanguageChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLanguageChangedC, h.Get(), true); }
    void remove_OnLanguageChangedC(Ref<LanguageChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLanguageChangedC, h.Get(), false); }
    void add_OnLayoutChanged(Ref<LayoutChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLayoutChanged, h.Get(), true); }
    void remove_OnLayoutChanged(Ref<LayoutChangedHandler> h) { ZeruzEngine::Delegates::ExchangeField(OnLayoutChanged, h.Get(), false); }
    void RaiseLayoutChanged();
    void SetLanguage(int32_t index, bool force);
    Ref<System::String> LocalizeName(Ref<System::String> name);
    bool HasText(Ref<System::String> name);
    int32_t GetLanguage() { return m_iLanguage; }
    Ref<System::String> GetLanguageName(int32_t index);
    Ref<System::String> GetCurrentLanguageName() { return GetLanguageName(m_iLanguage); }
    int32_t GetLanguageCount() { return m_hLanguageNames->get_Length() - 1; }
    bool HasLanguageFont();
    Ref<ZeruzEngine::Font> GetFont() { return m_hFont; }
    Ref<ZeruzEngine::Font> GetDefaultFont() { return m_hDefaultFont; }
    static void SetSource(Ref<LocalizationSource> source) { s_hSource = source; }
    // Loaded from the resources when none was set (or it was destroyed);
    // null when the prefab is missing.
    static Ref<LocalizationSource> GetSource();
    // Entry i of the source's fonts.  Without a source, or without that
    // entry, the font is null (and a warning logged) rather than failing
    // the service.
    static Ref<ZeruzEngine::Font> GetSourceFont(int32_t i);
    // The language font's resource path; null for a language without one.
    static Ref<System::String> GetFontPath(int32_t index);
    void UpdateFont();
    static bool IsPlainText(Ref<System::String> text);
    bool ShapesText(Ref<System::String> text);
    static int32_t GetSystemLanguage();
    // The language a device identifier stands for.
    static int32_t DetectLanguage(Ref<System::String> identifier);
    static Ref<System::String> GetDeviceLanguageCode();

    // Every key known gets its placeholder.
    void ResetTexts();
    void LoadTable();
    // The table text's lines up to the first blank one, then one pass of
    // reference resolving.
    void ReadTable(Ref<System::String> text);
    void StoreText(Ref<System::String> key, Ref<System::String> raw);
    bool ResolveReferences();
    // The text table's resource path; null for an index without a folder.
    static Ref<System::String> GetTablePath(int32_t index);
    static int32_t GetShapingClass(Ref<System::String> key, int32_t language);

    ZERUZ_CLASS(Localization, System::Object, "Game.dll", "Game", "Localization");
};
}  // namespace Game
