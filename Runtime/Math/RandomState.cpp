/*
 * Seeds four-word random states, and keeps one such state for the process. Seeding takes bytes
 * from a random device first and otherwise hashes a record of clocks, counter, process id, version
 * and vendor text. The vendor source matters only on that second path, so it has to be set before
 * the first seeding that should reflect it.
 */
#include "Runtime/Math/RandomState.h"

#include "Runtime/Misc/SystemRandom.h"
#include "Runtime/Utilities/CityHash.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

namespace
{
const char kEngineVersion[] = "2018.4.27f1_4e283b7d3f88";

std::atomic<uint32_t> s_SeedCounter{0};
std::atomic<VendorIdentifierSource> s_VendorSource{nullptr};

uint64_t MonotonicTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// 128 bits from the 64-bit hash: the second half hashes the first half
// followed by the bytes, so the halves differ.
void Hash128(const void* data, size_t size, uint64_t out[2])
{
    out[0] = CityHash64(data, size);
    unsigned char buffer[64 + 8];
    // Up to 64 bytes fit behind the 8-byte prefix: the 48-byte seed record is hashed again as 56
    // bytes. Longer input skips the buffer.
    if (size <= 64)
    {
        std::memcpy(buffer, &out[0], 8);
        std::memcpy(buffer + 8, data, size);
        out[1] = CityHash64(buffer, size + 8);
    }
    else
        out[1] = CityHash64(data, size) ^ (CityHash64(&out[0], 8) * 0x9E3779B97F4A7C15ull);
}

// The text must be non-null, which GetVendorIdentifier ensures by returning "" instead.
uint64_t FoldedHash(const char* text)
{
    uint64_t h[2];
    Hash128(text, std::strlen(text), h);
    return h[0] ^ h[1];
}
}  // namespace

uint64_t GetTimeOfDayTicks()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // The constant is the span from 1601 to 1970 in 100-nanosecond units; one second after the
    // Unix epoch gives 116444736010000000.
    return static_cast<uint64_t>(tv.tv_sec) * 10000000ull + static_cast<uint64_t>(tv.tv_usec) * 10ull +
           116444736000000000ull;
}

void SetVendorIdentifierSource(VendorIdentifierSource source)
{
    s_VendorSource.store(source);
}

const char* GetVendorIdentifier()
{
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces the
    // source.
    VendorIdentifierSource source = s_VendorSource.load();
    const char* text = source != nullptr ? source() : nullptr;
    return text != nullptr ? text : "";
}

void SeedRandomState(uint32_t state[4], const char* device, const char* fallbackDevice)
{
    uint32_t words[4] = {};
    if (ReadRandomBytesFromDevices(words, sizeof(words), device, fallbackDevice))
    {
        std::memcpy(state, words, sizeof(words));
        return;
    }

    // Packed without padding: 8 + 8 + 8 + 4 + 4 + 8 = 40 bytes of sources in
    // the record's 48, the rest zero.
    unsigned char record[48] = {};
    const uint64_t timeOfDay = GetTimeOfDayTicks();
    const uint64_t monotonic = MonotonicTicks();
    const uint64_t version = FoldedHash(kEngineVersion);
    // Keeps records within a process distinct even when both clocks read the same; the first
    // fallback uses 1.
    const uint32_t counter = s_SeedCounter.fetch_add(1) + 1;
    const uint32_t pid = static_cast<uint32_t>(getpid());
    const uint64_t vendor = FoldedHash(GetVendorIdentifier());
    std::memcpy(record + 0, &timeOfDay, 8);
    std::memcpy(record + 8, &monotonic, 8);
    std::memcpy(record + 16, &version, 8);
    std::memcpy(record + 24, &counter, 4);
    std::memcpy(record + 28, &pid, 4);
    std::memcpy(record + 32, &vendor, 8);
    uint64_t h[2];
    Hash128(record, sizeof(record), h);
    std::memcpy(state, h, 16);
}

uint32_t* GetRandomState()
{
    // The static initialiser runs once even if threads race here; it guards the seeding, not later
    // use of the words.
    static uint32_t* state = [] {
        static uint32_t words[4];
        SeedRandomState(words);
        return words;
    }();
    return state;
}
