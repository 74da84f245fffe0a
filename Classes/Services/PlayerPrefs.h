// The engine's persistent settings over the standard user defaults, and the
// shell's conversions between engine strings and platform strings.
//
// Integers are stored as 64-bit integer numbers, floats as float numbers,
// strings as strings; every "@" of a key is stored as "_".  Reading checks the
// stored kind: integers never read as floats nor floats as integers.
#pragma once
#include <string>

#include "Runtime/Strings/String.h"

namespace PlayerPrefs
{
bool SetInt(const core::string& key, int value);
bool SetFloat(const core::string& key, float value);
bool SetString(const core::string& key, const core::string& value);
int GetInt(const core::string& key, int defaultValue = 0);
float GetFloat(const core::string& key, float defaultValue = 0.0f);
core::string GetString(const core::string& key, const core::string& defaultValue = core::string());
bool HasKey(const core::string& key);
void DeleteKey(const core::string& key);
void DeleteAll();
void Sync();
}

// The platform's strings are UTF-8 std::string here.  A null pointer or text
// that does not decode as UTF-8 becomes the empty string.
core::string EngineStringFromNSString(const std::string* text);
std::string NSStringFromEngineString(const core::string& text);
std::string NSStringFromUTF8(const char* text);
std::string EscapePrefsKey(const core::string& key);
bool IsValidUTF8Text(const char* bytes, size_t length);
