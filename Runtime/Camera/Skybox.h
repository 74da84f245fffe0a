// The sky drawn around a camera after its opaque objects: a six-pass sky
// material draws the six faces of a cube, one pass per face; any other sky
// material draws a generated sphere with each suitable pass.  The sky sits
// at the camera's position under a projection whose far plane is at
// infinity, and its shader sees the sun's colour and direction.  Main
// thread; the device records the draws.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

class Camera;
class GfxDevice;
class Material;

struct SkyboxCubeVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "cube vertices are 24 bytes");

struct SkyboxSphereVertex
{
    float x, y, z;
    uint32_t color;
    float u, v, w;
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "sphere vertices are 28 bytes");

void DrawSkybox(Material* material, Camera& camera);
void SetupSkyboxSunParameters(Camera& camera, GfxDevice& device);
void DrawSkyboxFace(Material& material, int face);
void DrawSkyboxSphere(Material& material);
// Graphics shutdown: both vertex buffers go, the sphere's format is forgotten.
void ReleaseSkyboxBuffers();

// The cube's 36 vertices, six per face in face order.
void BuildSkyboxCubeVertices(SkyboxCubeVertex out[36]);
// The sphere's triangles: an octahedron subdivided three times, then
// refined twice near the horizon.
void BuildSkyboxSphereVertices(std::vector<SkyboxSphereVertex>& out);

// The six orientations of cube-map faces (+x, -x, +y, -y, +z, -z) as
// forward and up axes, for drawing the sky into a cube map.
struct SkyboxCubeFaceOrientation
{
    Vector3f forward, up;
};
const SkyboxCubeFaceOrientation* GetSkyboxCubeFaceOrientations();

// The camera's sky material and drawing hooks come from here.
void InstallSkyboxDrawing();
