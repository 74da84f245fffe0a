// CityHash64, version 1.1 of the published algorithm: a 64-bit
// non-cryptographic hash of a byte string (little-endian reads).
#pragma once
#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* data, size_t length);
