// 128-bit GUIDs and the text forms of GUIDs and 128-bit hashes.
#pragma once
#include <cstdint>
#include <string_view>

#include "Runtime/Strings/String.h"

struct EngineGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    constexpr EngineGUID() = default;
    constexpr EngineGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    friend bool operator==(const EngineGUID& a, const EngineGUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
    friend bool operator!=(const EngineGUID& a, const EngineGUID& b) { return !(a == b); }
};

enum : int { kGUIDStringLength = 32 };

// A new GUID from the system's random source (a random version-4 UUID),
// its 16 bytes in order.
EngineGUID GenerateGUID();
// The 16 bytes GenerateGUID takes when the random source fails: the calling
// thread, the wall and steady clocks, the process and a counter, mixed with
// the engine's version text.
void GenerateFallbackGUIDBytes(uint8_t bytes[16]);
// 32 lower-case hex digits: each word in order, least significant nibble first.
core::string GUIDToString(const EngineGUID& guid);
// Writes the 32 digits and a terminating NUL into out (33 bytes).
void GUIDToString(const EngineGUID& guid, char* out);
// The reverse: 32 hex digits (either case).  Any other text (wrong length, a
// character that is not a hex digit) gives the all-zero GUID.
EngineGUID StringToGUID(std::string_view text);
uint32_t GUIDHash(const EngineGUID& guid);
uint64_t GUIDFold(const EngineGUID& guid);
void ClearGUID(EngineGUID& guid);

// 32 lower-case hex digits, two per byte in memory order.
core::string Hash128ToString(const uint8_t bytes[16]);
