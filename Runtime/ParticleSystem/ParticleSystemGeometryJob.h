// Particle quads: what a geometry job reads of one renderer's particles in
// one view, and the billboard writer that turns each particle into four
// vertices of the fixed layout (position, normal, colour, first texture
// coordinate; 36 bytes).  The index pattern joins vertices 0, 1, 2 and
// 0, 2, 3 of every quad.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
struct UVModuleSpriteTile;

// Quads per chunk of the shared index pattern: 4 x 16384 vertices stay
// addressable with 16-bit indices.
constexpr uint32_t kParticleQuadsPerChunk = 16384;
constexpr uint32_t kParticleBillboardStride = 36;

struct ParticleBillboardVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(ParticleBillboardVertex) == kParticleBillboardStride, "billboard vertices are 36 bytes");

// Where a quad's axes come from: the fixed axes below (View, World, Local),
// the direction from the camera to each particle (Facing) or each
// particle's velocity (Velocity).
enum ParticleQuadAxes : int32_t
{
    kParticleQuadAxesFixed = 0,
    kParticleQuadAxesFacing = 1,
    kParticleQuadAxesVelocity = 2,
};

// Per view and renderer: the frame of the quads and the renderer's settings.
struct ParticleBillboardParams
{
    Matrix4x4f particleToWorld;
    int32_t axesMode = kParticleQuadAxesFixed;
    // Facing: the camera's position and up axis in world space; Facing and
    // Velocity scale their per-particle axes by axisScale.
    Vector3f cameraPosition{0, 0, 0};
    Vector3f cameraUp{0, 1, 0};
    Vector3f axisScale{1, 1, 1};
    // The quad's unrotated right and up axes in world space (the camera's
    // for the View alignment), already scaled.
    Vector3f axisRight{1, 0, 0};
    Vector3f axisUp{0, 1, 0};
    Vector3f axisForward{0, 0, 1};
    Vector3f pivot{0, 0, 0};
    // Size limits: half-size bounds from the view depth (lo, hi per unit of
    // depth and constant); a negative hi means no upper limit.
    Vector3f viewDepthRow{0, 0, 0};
    float viewDepthOffset = 0.0f;
    float sizeLimitPerspective[2] = {0.0f, 0.0f};
    float sizeLimitOrthographic[2] = {0.0f, -1.0f};
    float roll = 0.0f;
    float normalBend = 1.0f;
    // Per-axis chance of mirroring a quad's texture, each in [0, 1].
    float flip[2] = {0.0f, 0.0f};
    // Texture-sheet frames: when sheetPositions is set, each particle shows
    // the grid tile or sprite at its sheet position (one per store index,
    // in [0, 1]) x sheetFrameCount; sheetSprites (sheetFrameCount tiles)
    // picks sprites mode.
    const float* sheetPositions = nullptr;
    const UVModuleSpriteTile* sheetSprites = nullptr;
    int32_t sheetTilesX = 1;
    int32_t sheetTilesY = 1;
    int32_t sheetFrameCount = 1;
};

// The texture coordinates of corners 0 to 3 (top left, top right, bottom
// right, bottom left) for one particle at the given frame of the sheet;
// the frame index is clamped into the sheet, so a position of 1 (or a NaN)
// never reads past the last tile or sprite.
void ComputeSheetUVs(const ParticleBillboardParams& params, float frame, float corners[4][2]);

// The random mirroring of one quad: flipX when flipChanceX beats the
// particle's draw, flipY likewise; writes the texture corner each vertex
// takes.
void QuadFlipCorners(uint32_t seed, float flipChanceX, float flipChanceY, uint8_t cornerOut[4]);

// Writes (count rounded up to 4) x 4 vertices for particles [0, count) in
// the order of order (null: store order); entries past count repeat the
// last particle so whole groups of four are written.  colors has one entry
// per store index.
void WriteBillboardQuads(ParticleBillboardVertex* out, const ParticleBillboardParams& params, const ParticleSystemParticles& ps,
                         const ColorRGBA32* colors, const uint32_t* order, size_t count);
// The same writer one particle at a time; it gives the same bytes as the
// four-lane form and stands as its reference.
void WriteBillboardQuadsScalar(ParticleBillboardVertex* out, const ParticleBillboardParams& params, const ParticleSystemParticles& ps,
                               const ColorRGBA32* colors, const uint32_t* order, size_t count);

// The shared pattern for quads [0, quadCount): 6 indices per quad.
void WriteQuadIndexPattern(uint16_t* out, uint32_t quadCount);

// Vertex and index byte sizes in 64 bits: a large particle count must not
// wrap before it is checked against the buffers.
uint64_t ParticleQuadVertexBytes(uint64_t particles, uint32_t stride);
uint64_t ParticleQuadIndexBytes(uint64_t particles);
