// The process-wide xorshift128 state of the scripting random generator and
// its seeding.
#pragma once
#include <cstdint>

// Time of day in 100-nanosecond units since 1 January 1601.
uint64_t GetTimeOfDayTicks();

// Seeds four words: 16 bytes read from the device (or, when it cannot be
// opened, from the fallback device opened without blocking); when no device
// gives all 16 bytes, a hash of the clocks, the engine version, a process-wide
// counter, the process id and the vendor identifier.
void SeedRandomState(uint32_t state[4], const char* device = "/dev/urandom",
                     const char* fallbackDevice = "/dev/random");

// The state, seeded on first use; the same four words for the whole process.
uint32_t* GetRandomState();

// The device's vendor identifier mixed into the fallback seed; the shell sets
// its own source, an empty text is used until then.
using VendorIdentifierSource = const char* (*)();
void SetVendorIdentifierSource(VendorIdentifierSource source);
const char* GetVendorIdentifier();
