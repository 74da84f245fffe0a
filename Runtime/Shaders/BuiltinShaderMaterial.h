// The materials render loops keep for the graphics settings' built-in
// feature shaders (deferred lighting, screen-space shadows, motion vectors,
// halos, lens flares).
#pragma once

class Material;
struct BuiltinShaderSettings;

// Keeps a caller's cached material (null at first) in step with the
// setting's shader: made on first use, given the shader when it changed.
// A missing shader, or one whose active sub-shader has fewer than
// requiredPasses passes, leaves the slot as it was; the latter is logged.
void SetupBuiltinShaderMaterial(const BuiltinShaderSettings& setting, Material*& slot, int requiredPasses);
