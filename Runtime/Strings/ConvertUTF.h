// Conversion between UTF-8 bytes and UTF-16 code units with the result codes
// of the classic reference converter.  Both routines advance the source and
// target pointers over what they converted and, when they stop early, leave
// the source at the start of the offending sequence.
#pragma once
#include <cstddef>
#include <cstdint>

enum ConversionResult : int
{
    conversionOK = 0,     // the whole source was converted
    sourceExhausted = 1,  // the last sequence runs past the end of the source
    targetExhausted = 2,  // no room for the next character
    sourceIllegal = 3,    // an ill-formed sequence
};

// The target has no end: the caller gives room for one unit per source byte.
// Characters above U+FFFF become U+FFFD (no surrogate pairs are produced);
// lenient mode also writes U+FFFD for a decoded surrogate where strict mode
// stops with sourceIllegal.
ConversionResult ConvertUTF8toUTF16(const uint8_t*& source, const uint8_t* sourceEnd, uint16_t*& target, bool lenient);

// Strict mode refuses unpaired surrogates; lenient mode encodes them alone.
// A high surrogate that is the last unit is encoded alone in both modes.
ConversionResult ConvertUTF16toUTF8(const uint16_t*& source, const uint16_t* sourceEnd, uint8_t*& target, uint8_t* targetEnd,
                                    bool lenient);

// Lenient conversion of length bytes into units (room for length units).  An
// ill-formed sequence gives false and outCount 0; a sequence cut off at the
// end of the text is dropped.
bool UTF8ToUTF16(const char* text, size_t length, uint16_t* units, size_t& outCount);

// Lenient conversion of count units into bytes (room for 4 * count bytes).
bool UTF16ToUTF8(const uint16_t* units, size_t count, char* bytes, size_t& outLength);
