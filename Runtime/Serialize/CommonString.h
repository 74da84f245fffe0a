// The fixed table of names shared by every type tree: stored name offsets
// with bit 31 set point into it, so its order is part of the file format.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t { kCommonStringBit = 0x80000000u };

// The 1153-byte buffer of NUL-terminated strings.
const char* GetCommonStringBuffer();
size_t GetCommonStringBufferSize();
// Offset of an entry with this text, or -1.
int32_t FindCommonStringOffset(const char* text);
// The table entry with this text (a pointer inside the table is its own
// entry), or null.
const char* FindCommonString(const char* text);
bool IsCommonString(const char* pointer);
