// Shared text operations besides formatting: comparisons of C strings (exact
// and ASCII case-insensitive), searches, trimming, splitting, replacing and
// concatenation.  Case-insensitive means ASCII only: A-Z fold to a-z and every
// other byte compares as it is.  New engine strings carry the label "String"
// unless stated otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Strings/String.h"
#include "Runtime/Strings/StringRef.h"

inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// Comparisons: the difference of the first differing (unsigned) bytes.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// At most count bytes; a NUL in the first ends the comparison there.
int StrNCmp(const char* a, const char* b, size_t count);
int StrNICmp(const char* a, const char* b, size_t count);
// Byte ranges equal up to ASCII letter case (lengths must match).
bool EqualsIgnoreAsciiCase(const char* a, size_t aLength, const char* b, size_t bLength);
bool BeginsWith(const char* s, const char* prefix);
bool BeginsWithCaseInsensitive(const char* s, const char* prefix);
bool EndsWith(const char* s, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* s, size_t length, const char* suffix, size_t suffixLength);
inline bool EndsWith(core::string_ref s, core::string_ref suffix) { return EndsWith(s.data(), s.size(), suffix.data(), suffix.size()); }
inline bool EndsWithCaseInsensitive(core::string_ref s, core::string_ref suffix)
{
    return EndsWithCaseInsensitive(s.data(), s.size(), suffix.data(), suffix.size());
}
bool IsAsciiUtf16(const uint16_t* units, size_t count);
// Letters (isalpha) followed by "://" at the very start.
bool HasUrlScheme(const core::string& s);

// Searches.  Positions are byte indices; npos (-1) when nothing is found.
size_t FindFirstNotOf(const core::string& s, const char* set, size_t start = 0);
size_t FindLastNotOf(const core::string& s, const char* set, size_t start = core::string::npos);
size_t FindLastOf(const core::string& s, const char* set, size_t start = core::string::npos);
size_t Find(core::string_ref text, const char* pattern, size_t patternLength, size_t start = 0);
// The first occurrence of pattern lying wholly within the first maxLength
// bytes of s (never reading past the NUL of s), or null.
const char* FindInPrefix(const char* s, const char* pattern, size_t maxLength);

// Building.
core::string Concat(const char* a, const char* b);
core::string Concat(const core::string& a, const char* b);
// A copy of a (its label kept), then separator and b, the separator only
// when both a and b are non-empty.
core::string ConcatWithSeparator(const core::string& a, core::string_ref separator, core::string_ref b);
// The text between the first and the last character not in set.
core::string Trim(const core::string& s, const char* set);
// Splits at separator, skipping empty parts.  maxParts 0 or negative means
// no limit; otherwise at most maxParts parts, the last one holding the rest.
void Split(core::string_ref text, char separator, std::vector<core::string>& out, int maxParts = 0);
void SplitToReferences(core::string_ref text, char separator, std::vector<core::string_ref>& out, int maxParts = 0);
// Replaces every occurrence of find at or after start.  When the lengths
// differ the result is assembled in a work string under workLabel.
void ReplaceAll(core::string& s, core::string_ref find, core::string_ref replacement, size_t start = 0,
    MemLabelId workLabel = kMemString);
core::string WithAppendedChar(const core::string& s, char c);
void ResizeWithFill(core::string& s, size_t size, char c);
void AppendRange(core::string& s, const char* first, const char* last);
void SwapStrings(core::string& a, core::string& b);
// Copies min(sourceLength, capacity - 1) bytes and a NUL; nothing when the
// capacity is 0.
void StringCopyTruncated(char* destination, const char* source, size_t capacity, size_t sourceLength);

// Helpers of the engine string used by other units.
namespace CoreString
{
// A new string of a then b, under b's label.
core::string Concat(const char* a, const core::string& b);
void Erase(core::string& s, size_t position, size_t count);
// Opens a gap of count characters at position; the caller fills it.
void Insert(core::string& s, size_t position, size_t count);
size_t Find(const core::string& s, const char* pattern, size_t start, size_t patternLength);
// The last position at or before start; min(start, size) for an empty pattern.
size_t FindLast(const core::string& s, const char* pattern, size_t start, size_t patternLength);
bool Equals(const core::string& a, const core::string& b);
bool Less(const core::string& a, const core::string& b);
}
