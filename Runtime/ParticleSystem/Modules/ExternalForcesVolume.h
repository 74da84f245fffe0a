// The force fields' volume reader over the engine's volume textures.
#pragma once
#include <cstdint>

#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"

// Level 0 of the Texture3D with this instance id into samples (x fastest,
// then y, then z) and its sizes; false with samples empty and sizes 0 when
// the id names no volume, the volume is empty or it has no pixel data.
bool ReadForceFieldVolume(int32_t instanceID, dynamic_array<ForceFieldVector4>& samples, int32_t size[3]);
