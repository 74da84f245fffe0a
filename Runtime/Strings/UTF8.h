// Conversion of UTF-8 text into UTF-16 code units.
#pragma once
#include <cstddef>
#include <cstdint>

// Converts byteCount bytes of UTF-8.  The destination must hold byteCount
// units (UTF-16 never needs more units than UTF-8 needs bytes).  Invalid
// input (truncated or overlong sequences, surrogates, values above
// U+10FFFF, stray continuation bytes) gives false and a unit count of 0.
bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* destination, size_t* outUnitCount);
