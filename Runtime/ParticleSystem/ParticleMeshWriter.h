// Mesh particles: every particle drawn as a copy of a mesh, its vertices
// taken into world space by the particle's own matrix (size, random flip,
// rotation, alignment and pivot), its normals and tangents by that matrix's
// inverse transpose, its colours multiplied by the particle colour, and the
// mesh's triangles copied after it with the vertex base moved on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
struct UVModuleSpriteTile;
class SharedMeshData;

// One mesh as the writer reads it: each channel a pointer to vertex 0 and a
// stride; a null pointer is a channel the mesh lacks.
struct ParticleMeshSource
{
    uint32_t vertexCount = 0;
    const uint8_t* position = nullptr;
    const uint8_t* normal = nullptr;
    const uint8_t* tangent = nullptr;
    const uint8_t* color = nullptr;
    const uint8_t* uv[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t positionStride = 0, normalStride = 0, tangentStride = 0, colorStride = 0;
    uint32_t uvStride[4] = {0, 0, 0, 0};
    // Colours kept as four floats, read as bytes the way colours convert.
    bool colorFloat = false;
    // The triangle list of the mesh's only sub-mesh, indices relative to
    // vertex 0 once indexBase is added.
    const void* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t indexBase = 0;
    bool indices32 = false;
};

// Reads the channels and the one triangle sub-mesh of a mesh's shared data;
// a strip sub-mesh is read as the triangle list given for it (32-bit
// indices). False (and the source untouched) when the mesh has no float
// positions, no bytes, or not exactly one triangle-list (or converted
// strip) sub-mesh whose indices stay within its vertices.
bool MakeParticleMeshSource(const SharedMeshData& mesh, ParticleMeshSource& out, const uint32_t* stripTriangles = nullptr,
                            uint32_t stripTriangleIndices = 0);

// Per view and renderer: what the matrix builders and the vertex writer
// read.
struct ParticleMeshParams
{
    ParticleMeshParams()
    {
        particleToWorld.SetIdentity();
        cameraToWorld.SetIdentity();
        localFrame.SetIdentity();
    }
    Matrix4x4f particleToWorld;
    // Columns: the camera's right, up and forward axes and its position.
    Matrix4x4f cameraToWorld;
    // The Local alignment's frame (its first three columns).
    Matrix4x4f localFrame;
    // The renderer's alignment (View, World, Local, Facing, Velocity); a
    // shadow-caster pass draws Facing as View.
    int32_t alignment = 0;
    bool shadowPass = false;
    Vector3f axisScale{1, 1, 1};
    Vector3f pivot{0, 0, 0};
    // The size of the box around the renderer's meshes: the pivot counts in
    // it.
    Vector3f boundsSize{0, 0, 0};
    // Per-axis chance of mirroring a particle, each in [0, 1].
    Vector3f flip{0, 0, 0};
    float roll = 0.0f;
    bool negateAngles = false;
    // The vertex layout: normal, tangent and colour when listed, then
    // texCoordCount sets (set 1 carries two more floats).
    bool normals = false;
    bool tangents = false;
    bool colors = true;
    int32_t texCoordCount = 0;
    // Texture-sheet frames per store index (fractions of the sheet), or
    // null; sheetUVChannelMask says which sets show the frame.  Sprites
    // (sheetFrameCount of them) pick sprite mode.
    const float* sheetFrames = nullptr;
    const UVModuleSpriteTile* sheetSprites = nullptr;
    int32_t sheetTilesX = 1;
    int32_t sheetTilesY = 1;
    int32_t sheetFrameCount = 1;
    uint32_t sheetUVChannelMask = 0;
    // Custom vertex streams: the active list and the per-particle record
    // size; null streams give the fixed mesh layout.  The record follows
    // the colour, its texture sets and vertex index filled per vertex.
    const uint8_t* customStreams = nullptr;
    uint32_t customStreamStride = 0;
    // One to four meshes; with several each particle takes one by its seed.
    const ParticleMeshSource* meshes = nullptr;
    int32_t meshCount = 0;
    bool outputIndices32 = false;
    // No particle is drawn whose vertices would reach this count.
    uint32_t vertexLimit = 0xFFFFFFFFu;
};

// A particle's mesh-to-world matrix (columns; column 3 the centre) and the
// rotation of its frame without size, sign or scale.
struct MeshParticleMatrix
{
    float m[4][4];
    float n[3][4];
};

// The per-job values the builders share: the pivot in mesh units, the flip
// chances, the fixed alignment frame and the axis scale.
struct MeshParticleFrame
{
    float pivotOffset[3];
    float flipChance[3];
    float alignment[3][3];
    float axisScale[3];
    float roll;
    // The turn by -roll about z (a quaternion) the axis rotation ends with,
    // and whether any flip chance can mirror a particle at all.
    float rollTurn[4];
    bool anyFlip;
    bool negateAngles;
};
void SetUpMeshParticleFrame(const ParticleMeshParams& params, MeshParticleFrame& frame);

// The three builders: the fixed frame (World, Local, View and a
// shadow-caster pass's Facing), the frame facing from the camera, and the
// frame along the particle's velocity.
void BuildMeshMatrixFixedAxes(const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld,
                              MeshParticleMatrix& out);
void BuildMeshMatrixFacing(const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld,
                           const Matrix4x4f& cameraToWorld, MeshParticleMatrix& out);
void BuildMeshMatrixVelocity(const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld,
                             MeshParticleMatrix& out);

// The inverse transpose of a particle matrix's 3 x 3 part (columns), what
// normals and tangents turn by; zero for a collapsed particle.
void MeshParticleNormalMatrix(const MeshParticleMatrix& pm, float out[3][3]);

// The mesh a particle draws: its seed decides among meshCount (2 to 4).
int ChooseParticleMesh(int meshCount, uint32_t randomSeed);

// Triangle indices plus the vertex base in the output width (16-bit
// results keep the low 16 bits); answer the cursor after count indices.
uint16_t* CopyIndices16To16(uint16_t* out, const uint16_t* in, uint32_t count, int base);
uint32_t* CopyIndices16To32(uint32_t* out, const uint16_t* in, uint32_t count, int base);
uint16_t* CopyIndices32To16(uint16_t* out, const uint32_t* in, uint32_t count, int base);
uint32_t* CopyIndices32To32(uint32_t* out, const uint32_t* in, uint32_t count, int base);

// The bytes of one written vertex.
uint32_t ParticleMeshVertexStride(const ParticleMeshParams& params);

// What particles [0, count) in the given order (null: store order) need:
// the particles that fit under the vertex limit, their vertices and
// indices.  The writer draws exactly these.
struct ParticleMeshTotals
{
    size_t particles = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
};
ParticleMeshTotals CountMeshParticles(const ParticleMeshParams& params, const ParticleSystemParticles& ps, const uint32_t* order, size_t count);

// Writes the vertices and indices of the particles CountMeshParticles
// counts; colors has one entry per store index.  Answers the particles
// written.
size_t WriteMeshParticles(const ParticleMeshParams& params, const ParticleSystemParticles& ps, const ColorRGBA32* colors, const uint32_t* order,
                          size_t count, void* vertexOut, void* indexOut);
