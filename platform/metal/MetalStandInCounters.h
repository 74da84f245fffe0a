// Counts the Metal stand-in keeps for tests, apart from Metal.h.
#pragma once
#include <cstdint>

struct MTLDevice;

// The libraries the device made from source so far (each one a compile).
uint64_t MTLStandInLibrariesMade(const MTLDevice* device);
