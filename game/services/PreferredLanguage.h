// The native query of the device's preferred language that the localization
// service starts from.  Both functions hand out a new C-heap block the
// caller releases with free.
#pragma once

extern "C"
{
// The canonical identifier of the user's first preferred language
// ("zh-Hans-CN", "en-US"), or null when there is none or it cannot be
// formed.
char* GetPreferredLanguageCode();
// A malloc'ed copy of the string with its NUL, or null for null.
char* CopyCString(const char* text);
}

namespace Game
{
// The canonical form of a language identifier: subtags split at '-' or
// '_', the language lower case, a four-letter script title case, a
// two-letter or three-digit region upper case, the rest lower case, joined
// by '-'; empty when the first subtag is not two or three letters.
const char* CanonicalLanguageIdentifier(const char* identifier, char* out, unsigned long size);
}  // namespace Game
