// Mesh particles drawn with instancing: one record per particle in a
// buffer the shader reads, each mesh drawn once with as many instances as
// particles chose it.  What the CPU decides: the buffer's size and when it
// is replaced, the instances per mesh and the draws with their first
// instance, and the texture-sheet shift the shader applies to the mesh's
// coordinates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ParticleSystemParticles;
struct MeshParticleMatrix;
struct ColorRGBA32;

// Instance buffers grow in steps of 32 elements.
constexpr uint32_t kParticleInstanceBufferGranule = 32;

// Keeps the buffer while it holds at least particleCount records of this
// stride; otherwise (waitForDevice run first when one exists, so the device
// is done with it) replaces it with one of particleCount rounded up to 32
// elements.  Answers whether it was replaced.
bool EnsureParticleInstanceBuffer(std::unique_ptr<ComputeBuffer>& buffer, uint32_t particleCount, uint32_t stride, bool deviceBacked,
                                  void (*waitForDevice)() = nullptr);

// Records per mesh: with one mesh all particles use it, else each particle
// the mesh its seed chooses.
void CountParticleInstances(int meshCount, const ParticleSystemParticles& ps, size_t count, uint32_t out[4]);

// One instanced draw: mesh, first instance, instance count, and the value
// of "zeruz_BaseInstanceID" (first + 0.5, so the shader's floor is exact).
struct ParticleInstanceDraw
{
    int mesh;
    uint32_t firstInstance;
    uint32_t instanceCount;
    float baseInstanceID;
};
// Draws for the meshes with records, in mesh order; a mesh without a draw
// range (drawable false) is skipped and the next still starts at its own
// first record.  Answers the number of draws.
int PlanParticleInstanceDraws(int meshCount, const uint32_t counts[4], const bool drawable[4], ParticleInstanceDraw out[4]);

// "zeruz_ParticleUVShiftData": (enabled, tiles x, 1 / tiles x, 1 / tiles y)
// when the texture sheet gives per-particle frames, enabled only when the
// mesh has texture coordinates and the sheet drives the first channel;
// else (0, 1, 1, 1).
struct ParticleUVShift
{
    float enabled, tilesX, invTilesX, invTilesY;
};
ParticleUVShift ComputeParticleUVShift(bool sheetFrames, int tilesX, int tilesY, uint32_t uvChannelMask, int texCoordCount);

// One instance record: the particle's matrix as columns 0 to 3 (x, y, z of
// each; 48 bytes), its colour when color is given (custom streams off, or
// Color listed), then tailBytes of tail: the sheet frame with custom
// streams off, the particle's custom-stream record with them on.  Answers
// the bytes written.
uint32_t WriteParticleInstanceRecord(void* out, const MeshParticleMatrix& matrix, const ColorRGBA32* color, const void* tail, uint32_t tailBytes);
