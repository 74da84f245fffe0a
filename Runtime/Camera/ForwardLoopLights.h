// The forward loop's per-object light hooks over light culling's results.
#pragma once

void InstallForwardLoopLights();
