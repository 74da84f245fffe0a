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
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
struct UVModuleSpriteTile;

// The values a renderer can feed its shader, one id per stream; 45 ends a
// list.
enum ParticleSystemVertexStream : uint8_t
{
    kParticleStreamPosition = 0,
    kParticleStreamNormal = 1,
    kParticleStreamTangent = 2,
    kParticleStreamColor = 3,
    kParticleStreamTexCoord0 = 4,
    kParticleStreamTexCoord1 = 5,
    kParticleStreamTexCoord2 = 6,
    kParticleStreamTexCoord3 = 7,
    kParticleStreamSheetBlend = 8,
    kParticleStreamSheetFrame = 9,
    kParticleStreamCenter = 10,
    kParticleStreamVertexIndex = 11,
    kParticleStreamSize1 = 12,
    kParticleStreamSize2 = 13,
    kParticleStreamSize3 = 14,
    kParticleStreamRotation1 = 15,
    kParticleStreamRotation3 = 16,
    kParticleStreamAngularVelocity1 = 17,
    kParticleStreamAngularVelocity3 = 18,
    kParticleStreamVelocity = 19,
    kParticleStreamSpeed = 20,
    kParticleStreamNormalizedAge = 21,
    kParticleStreamInverseStartLifetime = 22,
    kParticleStreamStableRandom1 = 23,
    kParticleStreamVaryingRandom1 = 27,
    kParticleStreamCustomDataA1 = 31,
    kParticleStreamCustomDataB1 = 35,
    kParticleStreamNoiseSum1 = 39,
    kParticleStreamNoiseImpulse1 = 42,
    kParticleStreamNoiseImpulse3 = 44,
    kParticleStreamListEnd = 45,
};
constexpr int kParticleStreamIdCount = 45;

// A stream's float components (0 for ids past the last), and its bytes in
// a vertex with custom streams on and in an instance record.
int ParticleStreamComponents(uint8_t id);
uint32_t ParticleStreamVertexBytes(uint8_t id);
uint32_t ParticleStreamInstanceBytes(uint8_t id);

// Where a writer finds each listed stream after FillCustomStreamBlock: a
// presence mark (the block base) for position, normal, tangent and colour
// (and for texture coordinates kept outside the record), the slot in
// particle 0's record for the values the writer fills itself, null for
// values the record already holds and for streams not listed.
struct ParticleStreamSlots
{
    uint8_t* slot[kParticleStreamIdCount];
};

// One record of customStreamStride bytes per particle [0, count), in list
// order and packed without gaps: the per-particle values of the listed
// streams.  Unknown ids are logged, take no room and leave no slot.
// rotation3D keeps the x and y rotations and angular velocities;
// texCoordsOutside leaves the texture coordinates out of the record.
// sheetFrames (one per store index, fractions of the sheet) may be null.
void FillCustomStreamBlock(const uint8_t* streams, uint8_t* block, uint32_t stride, int rotation3D, float sheetFrameCount, const float* sheetFrames,
                           const ParticleSystemParticles& ps, size_t count, ParticleStreamSlots& slots, bool texCoordsOutside);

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
    // The other quad modes: stretched along the motion relative to the
    // camera, flat on the world's X and Z axes, upright about world Y.
    kParticleQuadStretched = 3,
    kParticleQuadHorizontal = 4,
    kParticleQuadVertical = 5,
};

// Per view and renderer: the frame of the quads and the renderer's settings.
struct ParticleBillboardParams
{
    ParticleBillboardParams()
    {
        particleToWorld.SetIdentity();
        cameraMatrix.SetIdentity();
        cameraToWorld.SetIdentity();
    }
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
    // Bit 0: the sheet drives the first texture coordinate; bit 1 (custom
    // streams only): the second takes the next frame.
    int32_t sheetUVChannelMask = 1;
    // The camera's viewing direction in world space: a shadow-caster pass
    // moves each centre along it (away from the light) by shadowBias x the
    // particle's size.
    Vector3f cameraForward{0, 0, 1};
    bool shadowPass = false;
    float shadowBias = 0.0f;
    // Stretched, horizontal and vertical quads: the view (world to camera
    // and back), the camera's velocity in world space, the renderer's
    // stretch settings and the system's scale.
    Matrix4x4f cameraMatrix;
    Matrix4x4f cameraToWorld;
    Vector3f cameraVelocity{0, 0, 0};
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    Vector3f scale{1, 1, 1};
    // Custom vertex streams: the active list and its per-particle record
    // size; null streams give the fixed 36-byte layout.
    const uint8_t* customStreams = nullptr;
    uint32_t customStreamStride = 0;
};

// The bytes of one vertex in the custom layout: position, then normal,
// tangent and colour when listed, then the record.
uint32_t ParticleCustomVertexStride(const uint8_t* streams, uint32_t customStreamStride);

// The texture coordinates of the frame after the given one (the second
// texture coordinate under custom streams): the grid's frame after the
// last lies just below the sheet, a sprite list wraps to its first.
void ComputeNextSheetUVs(const ParticleBillboardParams& params, float frame, float corners[4][2]);

// The texture coordinates of corners 0 to 3 (top left, top right, bottom
// right, bottom left) for one particle at the given frame of the sheet;
// the frame index is clamped into the sheet, so a position of 1 (or a NaN)
// never reads past the last tile or sprite.
void ComputeSheetUVs(const ParticleBillboardParams& params, float frame, float corners[4][2]);

// The random mirroring of one quad: flipX when flipChanceX beats the
// particle's draw, flipY likewise; writes the texture corner each vertex
// takes.
// Answers bit 0 for flipX, bit 1 for flipY.
int QuadFlipCorners(uint32_t seed, float flipChanceX, float flipChanceY, uint8_t cornerOut[4]);

// Sorting: one entry per particle keyed by the sort mode (1 by distance,
// 2 oldest in front, 3 youngest in front), ordered by the key's bits as an
// unsigned integer, padded to a multiple of 4 by repeating the last entry.
struct ParticleSortEntry
{
    uint32_t index;
    float key;
};
struct ParticleSortView
{
    Matrix4x4f cameraMatrix;  // world to view
    Matrix4x4f particleToWorld;
    float nearClip = 0.0f;
    bool orthographic = false;
};
// Answers the padded entry count; out has room for count rounded up to 4.
size_t SortParticles(const ParticleSortView& view, const ParticleSystemParticles& ps, size_t count, int mode, ParticleSortEntry* out);
// The introspective sort of the entries by their key bits.
void SortParticleEntriesDescending(ParticleSortEntry* entries, size_t count);
void SortParticleEntriesAscending(ParticleSortEntry* entries, size_t count);
// A ribbon's entry: the key is the parent id above the age's bits, sorted
// by the same introspective sort, descending.
struct ParticleRibbonSortEntry
{
    uint32_t index;
    uint64_t key;
};
void SortRibbonEntriesDescending(ParticleRibbonSortEntry* entries, size_t count);

// Writes (count rounded up to 4) x 4 vertices for particles [0, count) in
// the order of order (null: store order); entries past count repeat the
// last particle so whole groups of four are written.  colors has one entry
// per store index.  The layout is the fixed one, or the custom one of
// ParticleCustomVertexStride bytes when params.customStreams is set.
void WriteBillboardQuads(void* out, const ParticleBillboardParams& params, const ParticleSystemParticles& ps,
                         const ColorRGBA32* colors, const uint32_t* order, size_t count);
// The same writer one particle at a time; it gives the same bytes as the
// four-lane form and stands as its reference.
void WriteBillboardQuadsScalar(void* out, const ParticleBillboardParams& params, const ParticleSystemParticles& ps,
                               const ColorRGBA32* colors, const uint32_t* order, size_t count);

// The camera's turn about its own forward axis in radians (a camera turned
// +20 degrees about it gives +0.349): the angle from the world's up, taken
// perpendicular to forwardAxis, to the camera's up. View and Facing
// particles add it to their angles when the renderer forbids roll, so they
// stay upright in the world. A camera looking straight up or down has no
// reference up: 0.
float ComputeCameraRoll(const Quaternionf& cameraRotation, const Vector3f& forwardAxis);

// The shared pattern for quads [0, quadCount): 6 indices per quad.
void WriteQuadIndexPattern(uint16_t* out, uint32_t quadCount);

// Vertex and index byte sizes in 64 bits: a large particle count must not
// wrap before it is checked against the buffers.
uint64_t ParticleQuadVertexBytes(uint64_t particles, uint32_t stride);
uint64_t ParticleQuadIndexBytes(uint64_t particles);
