// Adds the light of one cube-map face image to a second-order spherical
// harmonics probe; six calls with the six face bases give the probe of the
// whole sphere.
#pragma once
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"

class ImageReference;

// Reads format 5 (bytes alpha, red, green, blue) and format 6 (floats in the
// same order); any other format adds nothing.  The face index is only a
// label.
void ProjectCubeFaceToSH(SphericalHarmonicsL2& probe, const ImageReference& face, int faceIndex, const Vector3f& uAxis,
                         const Vector3f& vAxis, const Vector3f& faceDirection, bool convertFromSRGB);

// The basis of face f (+X, -X, +Y, -Y, +Z, -Z): u axis, v axis, direction.
void GetCubeFaceBasis(int face, Vector3f& uAxis, Vector3f& vAxis, Vector3f& direction);
