#include "Runtime/Misc/EngineGUID.h"

#include <atomic>
#include <cstring>

#include "Runtime/Misc/SystemRandom.h"

namespace
{
const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

EngineGUID GenerateGUID()
{
    uint8_t bytes[16] = {};
    if (!ReadRandomBytes(bytes, sizeof(bytes)))
    {
        // No random source: still hand out distinct values within the
        // process, from any thread.
        static std::atomic<uint64_t> s_Fallback{0};
        const uint64_t counter = s_Fallback.fetch_add(1, std::memory_order_relaxed) + 1;
        std::memcpy(bytes, &counter, sizeof(counter));
    }
    // Random UUID: version 4, variant 10xx.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    EngineGUID guid;
    std::memcpy(guid.data, bytes, sizeof(bytes));
    return guid;
}

void GUIDToString(const EngineGUID& guid, char* out)
{
    for (int w = 0; w < 4; ++w)
    {
        uint32_t word = guid.data[w];
        for (int d = 0; d < 8; ++d)
        {
            out[w * 8 + d] = kHexDigits[word & 0xFu];
            word >>= 4;
        }
    }
    out[kGUIDStringLength] = '\0';
}

core::string GUIDToString(const EngineGUID& guid)
{
    char text[kGUIDStringLength + 1];
    GUIDToString(guid, text);
    return core::string(text, kGUIDStringLength);
}

EngineGUID StringToGUID(std::string_view text)
{
    EngineGUID guid;
    if (text.size() != kGUIDStringLength)
        return EngineGUID();
    for (int w = 0; w < 4; ++w)
    {
        uint32_t word = 0;
        for (int d = 7; d >= 0; --d)
        {
            const int v = HexValue(text[static_cast<size_t>(w * 8 + d)]);
            if (v < 0)
                return EngineGUID();
            word = (word << 4) | static_cast<uint32_t>(v);
        }
        guid.data[w] = word;
    }
    return guid;
}

uint32_t GUIDHash(const EngineGUID& guid)
{
    return guid.data[0] ^ guid.data[1] ^ guid.data[2] ^ guid.data[3];
}

uint64_t GUIDFold(const EngineGUID& guid)
{
    uint64_t halves[2];
    std::memcpy(halves, guid.data, sizeof(halves));
    return halves[0] ^ halves[1];
}

void ClearGUID(EngineGUID& guid)
{
    guid = EngineGUID();
}

core::string Hash128ToString(const uint8_t bytes[16])
{
    char text[33];
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = kHexDigits[bytes[i] >> 4];
        text[i * 2 + 1] = kHexDigits[bytes[i] & 0xFu];
    }
    text[32] = '\0';
    return core::string(text, 32);
}
