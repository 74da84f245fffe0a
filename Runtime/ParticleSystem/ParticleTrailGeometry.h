// Trail geometry: a camera-facing strip per trail, behind each particle
// from its recorded points, or through the particles themselves as
// ribbons.  Strips are joined by repeated end vertices so one list of
// triangles (i, i + 1, i + 2) over all vertices draws every trail.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
class TrailModule;

constexpr uint32_t kParticleTrailVertexStride = 24;
// With lighting data: a normal and a tangent after the position.
constexpr uint32_t kParticleTrailLitVertexStride = 52;

struct ParticleTrailVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(ParticleTrailVertex) == kParticleTrailVertexStride, "trail vertices are 24 bytes");

struct ParticleTrailLitVertex
{
    Vector3f position;
    // Towards the viewer, and along the strip's width (w = 1).
    Vector3f normal;
    float tangent[4];
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(ParticleTrailLitVertex) == kParticleTrailLitVertexStride, "lit trail vertices are 52 bytes");

struct ParticleTrailParams
{
    ParticleTrailParams()
    {
        lineMatrix.SetIdentity();
        lineMatrixInverse.SetIdentity();
        localToWorld.SetIdentity();
    }
    // Points to camera space (the camera's view times the particle space,
    // or the view alone for points recorded in world space) and back to
    // world space.
    Matrix4x4f lineMatrix;
    Matrix4x4f lineMatrixInverse;
    // The system's local-to-world matrix: current positions of world-space
    // trails go through it.
    Matrix4x4f localToWorld;
    Vector3f scale{1, 1, 1};
    // 1, or with sizeAffectsWidth the largest start size (ribbons).
    float startSizeWidthScale = 1.0f;
    // Moves each point along the camera's depth by this times its width.
    float shadowBias = 0.0f;
    // Where ribbons attached to the transform end, in particle space: the
    // emitter (its origin, or its world position for world simulation).
    Vector3f attachPoint{0, 0, 0};
    bool historyInWorld = false;
    bool meshMode = false;
};

// Vertices for particles [0, count): per-particle trails take 2h + 4 for
// each particle with h > 0 points, ribbons 2n + 2 min(n, ribbonCount) (twice
// the second term when attached to the transform), all doubled for ribbons
// split by their parent particles.  Ribbons past the reserved range (split
// and attached ribbons of many parents) are left out; the rest is zeros.
uint64_t CountTrailVertices(const TrailModule& trails, const ParticleSystemParticles& ps, size_t count);

// Writes exactly CountTrailVertices vertices; colors are the particles'
// render colours (one per store index).  The module's lighting data
// chooses the vertex: ParticleTrailLitVertex with it, else
// ParticleTrailVertex.
void WriteTrailGeometry(const TrailModule& trails, const ParticleTrailParams& params, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                        size_t count, void* out, uint64_t vertexCount);
inline uint32_t TrailVertexStride(bool lightingData)
{
    return lightingData ? kParticleTrailLitVertexStride : kParticleTrailVertexStride;
}

// Per point of a polyline in line space: its position, the offset
// direction of its pair of vertices (segment normals at the ends, mitred
// joints inside) and the distance along the line; answers the total.
struct TrailLinePoint
{
    Vector3f position;
    float offset[2];
    float distance;
};
float BuildLineGeometry(TrailLinePoint* points, size_t count, const Matrix4x4f& toLine);
