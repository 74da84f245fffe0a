// The forward loop's per-object light hooks over light culling's results.
#pragma once
#include <cstddef>

void InstallForwardLoopLights();
// Renderers whose light-probe walk start the loop keeps (this loop's and
// the last one's).
size_t GetForwardLoopProbeHintCount();
