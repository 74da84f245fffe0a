/*
 * Creates 128-bit identifiers, converts them to and from hex text, and writes 128-bit hashes as
 * hex. GenerateGUID takes sixteen bytes from the random source, or from GenerateFallbackGUIDBytes
 * when that read fails, and then stamps the UUID bits on either. GUIDToString and StringToGUID
 * share one digit order, the lowest nibble of each word first, and must change together, while
 * Hash128ToString writes the high nibble of each byte first.
 */
#include "Runtime/Misc/EngineGUID.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

#include "Runtime/Misc/SystemRandom.h"
#include "Runtime/Strings/Common/Version.h"

namespace
{
const char kHexDigits[] = "0123456789abcdef";

// -1 marks a character that is not a hex digit, since 0 is a valid digit value.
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

// The starting hash is a parameter, so one call's result can seed the next.
uint64_t Fnv1a64(const uint8_t* data, size_t size, uint64_t hash)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001B3ull;
    return hash;
}

// The splitmix64 finaliser: every input bit reaches every output bit.
uint64_t Mix64(uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}

void GenerateFallbackGUIDBytes(uint8_t bytes[16])
{
    // Without a random source the thread, the times, the process and a
    // counter tell identifiers apart, in this process and across devices.
    static std::atomic<uint64_t> s_Counter{0};
    // Five 64-bit fields leave no padding, so hashing the struct's raw bytes reads only
    // initialised data.
    struct
    {
        uint64_t thread, wallClock, steadyClock, process, counter;
    } sources = {
        static_cast<uint64_t>(std::hash<std::thread::id>()(std::this_thread::get_id())),
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
        static_cast<uint64_t>(getpid()),
        s_Counter.fetch_add(1, std::memory_order_relaxed) + 1,
    };
    // sizeof minus one leaves out the terminating NUL; this needs the text to be an array, not a
    // pointer.
    const uint64_t version = Fnv1a64(reinterpret_cast<const uint8_t*>(kEngineVersionText), sizeof(kEngineVersionText) - 1, 0xCBF29CE484222325ull);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&sources);
    const uint64_t low = Mix64(Fnv1a64(raw, sizeof(sources), version));
    // The seed depends on low, so hashing the same sources again still yields a different second
    // half.
    const uint64_t high = Mix64(Fnv1a64(raw, sizeof(sources), Mix64(version ^ low)));
    std::memcpy(bytes, &low, sizeof(low));
    std::memcpy(bytes + 8, &high, sizeof(high));
}

EngineGUID GenerateGUID()
{
    uint8_t bytes[16] = {};
    // The fallback writes all sixteen bytes, so nothing remains of a read that failed part-way.
    if (!ReadRandomBytes(bytes, sizeof(bytes)))
        GenerateFallbackGUIDBytes(bytes);
    // Random UUID: version 4, variant 10xx.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits, so 0xFF becomes 0xBF; with the four bits fixed in byte 6, 122 bits
    // stay free.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    EngineGUID guid;
    std::memcpy(guid.data, bytes, sizeof(bytes));
    return guid;
}

// Peels nibbles off the low end of each word: 0x1234ABCD is written as "dcba4321".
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
    // The exact length keeps every index w * 8 + d below inside the text.
    if (text.size() != kGUIDStringLength)
        return EngineGUID();
    for (int w = 0; w < 4; ++w)
    {
        uint32_t word = 0;
        // Goes backwards because the last digit of a group is the highest nibble: "dcba4321" reads
        // back as 0x1234ABCD.
        for (int d = 7; d >= 0; --d)
        {
            const int v = HexValue(text[static_cast<size_t>(w * 8 + d)]);
            // Returns a fresh value because guid may already hold words parsed earlier.
            if (v < 0)
                return EngineGUID();
            word = (word << 4) | static_cast<uint32_t>(v);
        }
        guid.data[w] = word;
    }
    return guid;
}

// XOR ignores word order, so GUIDs with the same words rearranged share a hash; equality still has
// to be compared.
uint32_t GUIDHash(const EngineGUID& guid)
{
    return guid.data[0] ^ guid.data[1] ^ guid.data[2] ^ guid.data[3];
}

// Two equal halves cancel to 0, so a zero result does not prove that the GUID is all zero.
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
