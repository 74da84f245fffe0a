// The cells of a box lattice of light probes: every lattice cube split into
// six tetrahedra, and one outer cell per hull face whose corners slide out
// along the hull rays.  Used by the data builder and by the fixtures of the
// probe tests and benchmarks.
#pragma once
#include "Runtime/Camera/LightProbes.h"

struct LightProbeLatticeDesc
{
    Vector3f origin = Vector3f(0, 0, 0);
    Vector3f spacing = Vector3f(1, 1, 1);
    int counts[3] = {2, 2, 2};  // probes per axis, each at least 2
};

// Positions (x fastest, then y, then z), cells and hull rays; false for
// fewer than two probes on an axis or a non-positive spacing.
bool BuildLightProbeLattice(const LightProbeLatticeDesc& desc, LightProbeData& data);
