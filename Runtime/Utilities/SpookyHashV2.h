// The 128-bit non-cryptographic hash (of the sprite atlas render-data map,
// the realtime GI key tables), version 2
// of the public-domain algorithm: a 4-word short form below 192 bytes,
// a 12-word block form above.
#pragma once
#include <cstddef>
#include <cstdint>

// Hashes length bytes; seed1 and seed2 in, the two 64-bit halves out.
void SpookyHash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
