// The readers the particle-values fuzz target drives, by the input's first
// byte; shared with the seed writer.
#pragma once
#include <cstdint>

enum ParticleValuesFuzzReader : uint8_t
{
    kFuzzStreamedCurve = 0,
    kFuzzStreamedGradient = 1,
    kFuzzSafeCurve = 2,
    kFuzzSafeGradient = 3,
    kFuzzStreamedModules = 4,
    kFuzzSafeModules = 5,
    kFuzzReaderCount = 6,
};
