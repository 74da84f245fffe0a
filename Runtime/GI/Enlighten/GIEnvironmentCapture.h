// The environment the solver lights the scene with, captured from the sky:
// the sky material drawn into six small faces around the origin, read back
// and turned into linear radiance values.  Main thread, with the main
// thread's graphics device.
#pragma once
#include <cstdint>

class ImageReference;
class Material;

// Writes face `face` (n x n texels of four floats, n the image's width) of
// destination from an ARGB image of 8-bit (format 5) or float (format 6)
// channels; other formats write nothing.  With linearize the channels are
// gamma-to-linear(scale x c), else gamma-to-linear(scale x
// linear-to-gamma(c)); the fourth float is 1.
void ConvertEnvironmentFace(float* destination, float scale, const ImageReference& image, int face, bool linearize);

// Draws the sky material into each face (+X, -X, +Y, -Y, +Z, -Z) of an
// n x n target under a 90 degree projection and writes the six faces of
// destination (n x n x 24 floats) scaled by scale.  A six-pass sky draws the
// pass that faces each cube face, any other sky as a whole.  False without
// a usable device or target.
bool RenderSkyIntoCubemap(Material& sky, int n, float scale, float* destination);

// The render settings' skybox environment: its input hash and its capture
// at the ambient intensity.  False without render settings or a skybox
// material.
bool ComputeSettingsSkyboxEnvironmentHash(struct Hash128& out);
bool CaptureSettingsSkybox(int n, float* destination);
