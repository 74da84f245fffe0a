// Cube-map capture from a camera and the two cube filters reflection probes
// use.  Main thread only.
#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;
class Texture;

// Rows of each face's view rotation (right, up, back), in face order
// +X, -X, +Y, -Y, +Z, -Z.
extern const float kCubeFaceViewRows[6][3][3];
// The view of one face from a position: the face rotation after a
// translation by the negated position.
Matrix4x4f CubeFaceWorldToCamera(int face, const Vector3f& position);
// The view of one face for omni-directional stereo: the face rotation after
// the camera's inverse rotation and the translation.
Matrix4x4f CubeFaceStereoWorldToCamera(int face, const Quaternionf& rotation, const Vector3f& position);

// Draws lerp(a, b, factor) into every face and mip of the destination;
// false when the blend shader is missing.
bool CubemapBlend(RenderTexture& destination, Texture* a, Texture* b, float factor);
// Builds the blurred mip chain of destination through scratch: 1 when the
// last mip was completed, 0 when not, -1 when a filter shader is missing.
int CubemapFilterMips(RenderTexture& destination, RenderTexture& scratch, int modeBits, int faceMask, int firstMip, int lastMip, bool finish);
// The level of the blurred chain a destination mip is refilled from when a
// filter finishes; the 1 x 1 mip takes level 7.
float CubeFilterRemapLevel(int mip, int size);
// Draws the source over mip 0 of one face of a cube render texture with the
// built-in copy blit; false when its shader is missing.
bool BlitIntoCubeFace(Texture* source, RenderTexture& cube, int face);
// Draws the source over a 2D render texture with the built-in copy blit.
void BlitIntoTexture(Texture* source, RenderTexture& destination);
// Destroys the filter materials (made on first use).
void ReleaseCubeFilterMaterials();
