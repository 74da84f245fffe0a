#include "Classes/Services/PlayerPrefs.h"
#include "Classes/Services/PlayerPrefsCallbacks.h"

#include <cstring>

#include "platform/foundation/Foundation.h"

bool IsValidUTF8Text(const char* s, size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (i < n)
    {
        unsigned char c = p[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
            return false;
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

core::string EngineStringFromNSString(const std::string* text)
{
    if (text == nullptr || !IsValidUTF8Text(text->data(), text->size()))
        return core::string(kMemString);
    return core::string(text->data(), text->size(), kMemString);
}

std::string NSStringFromUTF8(const char* text)
{
    if (text == nullptr || !IsValidUTF8Text(text, std::strlen(text)))
        return std::string();
    return std::string(text);
}

std::string NSStringFromEngineString(const core::string& text)
{
    return NSStringFromUTF8(text.c_str());
}

std::string EscapePrefsKey(const core::string& key)
{
    std::string escaped = NSStringFromEngineString(key);
    for (char& c : escaped)
        if (c == '@')
            c = '_';
    return escaped;
}

namespace PlayerPrefs
{
bool SetInt(const core::string& key, int value)
{
    foundation::StandardUserDefaults().SetObject(EscapePrefsKey(key), foundation::Value::Integer(static_cast<int64_t>(value), 'q'));
    return true;
}

bool SetFloat(const core::string& key, float value)
{
    foundation::StandardUserDefaults().SetObject(EscapePrefsKey(key), foundation::Value::Float(value));
    return true;
}

bool SetString(const core::string& key, const core::string& value)
{
    foundation::StandardUserDefaults().SetObject(EscapePrefsKey(key), foundation::Value::Str(NSStringFromEngineString(value)));
    return true;
}

int GetInt(const core::string& key, int defaultValue)
{
    foundation::Value v;
    if (!foundation::StandardUserDefaults().ObjectForKey(EscapePrefsKey(key), v) || !v.IsNumber() ||
        std::strchr("cCiIsSlLqQ", v.TypeCode()) == nullptr || v.TypeCode() == 0)
        return defaultValue;
    return static_cast<int>(v.IntegerValue());
}

float GetFloat(const core::string& key, float defaultValue)
{
    foundation::Value v;
    if (!foundation::StandardUserDefaults().ObjectForKey(EscapePrefsKey(key), v) || !v.IsReal())
        return defaultValue;
    return static_cast<float>(v.RealValue());
}

core::string GetString(const core::string& key, const core::string& defaultValue)
{
    foundation::Value v;
    if (!foundation::StandardUserDefaults().ObjectForKey(EscapePrefsKey(key), v) || !v.IsString())
        return core::string(defaultValue);
    return EngineStringFromNSString(&v.StringValue());
}

bool HasKey(const core::string& key)
{
    foundation::Value v;
    return foundation::StandardUserDefaults().ObjectForKey(EscapePrefsKey(key), v);
}

void DeleteKey(const core::string& key)
{
    foundation::StandardUserDefaults().RemoveObject(EscapePrefsKey(key));
}

void DeleteAll()
{
    foundation::UserDefaults& defaults = foundation::StandardUserDefaults();
    for (const std::string& key : defaults.DictionaryRepresentationKeys())
        defaults.RemoveObject(key);
    // A wipe that only lived in memory would bring the old values back on the
    // next run if the process ended before the next save.
    defaults.Synchronize();
}

void Sync()
{
    foundation::StandardUserDefaults().Synchronize();
}
}

CallbackArray1<int>& GetPlayerPrefsDeleteAllCallbacks()
{
    static CallbackArray1<int> s_Callbacks;
    return s_Callbacks;
}
