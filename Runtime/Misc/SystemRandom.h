// Cryptographically random bytes from the operating system.
#pragma once
#include <cstddef>

// true when exactly size random bytes were written to the buffer.  A failure
// leaves the buffer as it was when no source could be opened; callers then
// derive their value from other sources.
bool ReadRandomBytes(void* buffer, size_t size);

// The device path of the above: reads once from the first device, or, when it
// cannot be opened, from the second opened non-blocking; no retry of short
// reads.  Used when the system call is unavailable.
bool ReadRandomBytesFromDevices(void* buffer, size_t size, const char* device, const char* fallbackDevice);
