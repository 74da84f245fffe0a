// printf-style formatting into engine strings, decimal conversions, byte
// counts for people, hex encoding and lenient decimal parsing.  Buffer sizes,
// truncation and rounding here are visible in the engine's output, so they
// are fixed: Format cuts at 10,239 characters, FormatString at 10,240.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/Strings/String.h"
#include "Runtime/Strings/StringRef.h"

core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatV(const char* format, va_list args);
core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into buffer (size at least 1; nothing is written otherwise), always
// NUL-terminating its last byte.  Returns the length vsnprintf reported, or
// size when that is larger.
int FormatTo(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatToV(char* buffer, int size, const char* format, va_list args);

core::string FormatInt32(int32_t value);
core::string FormatUInt32(uint32_t value);
core::string FormatUInt64(uint64_t value);

// "Unknown", "N B", "N.N KB", "N.N MB" or "N.NN GB".
core::string FormatBytes(int64_t bytes);

// Lower-case hex, two characters per byte, no terminator written.
void BytesToHexString(const void* bytes, size_t count, char* destination);
// Two characters per byte, high nibble first; not validated (modulo 256).
void HexStringToBytes(const char* text, size_t count, void* destination);

// Lenient decimal parsing: leading blanks, one sign, digits up to the first
// non-digit; 0 when there are no digits.  32-bit arithmetic wraps.
int32_t StringToInt(core::string_ref text);
// The same with 64 unsigned bits; a '-' sign gives 0.
uint64_t StringToUInt64(core::string_ref text);
