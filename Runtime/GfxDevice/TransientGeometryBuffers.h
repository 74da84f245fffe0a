// Per-thread transient vertex and index buffers: geometry built anew every
// frame is reserved in them, written through the device and drawn at once.
// Each thread reserves only in its own record, so reservations take no lock.
#pragma once
#include <cstdint>

class GfxBuffer;
class GfxDevice;

enum TransientBufferKind : uint32_t
{
    kTransientVertices = 1,
    kTransientIndices = 2,
};

enum TransientReservationMode : int
{
    kTransientModeRename = 1,
    kTransientModeAppend = 2,
    kTransientModeUndecided = 5,
};

// A device buffer as drawing code passes it around: a real buffer (fixed),
// or with fixed 0 and a kind, the using thread's transient buffer of it.
struct GfxBufferHandle
{
    GfxBuffer* buffer = nullptr;
    uint8_t fixed = 0;
    uint32_t kind = 0;
    void* scratch = nullptr;
    void* write = nullptr;
};
static_assert(sizeof(GfxBufferHandle) == 32, "buffer handles are passed as 32 bytes");

struct TransientGeometryBuffers
{
    struct Transient
    {
        GfxBuffer* buffer = nullptr;
        uint32_t kind = 0;
        void* scratch = nullptr;
    };
    Transient vertices;
    Transient indices;
    uint64_t vertexStart = 0, vertexEnd = 0;
    uint64_t indexStart = 0, indexEnd = 0;
    // The device the buffers were made by, and the next record of the
    // process-wide list.
    GfxDevice* device = nullptr;
    TransientGeometryBuffers* next = nullptr;
};

// The calling thread's record, made on first use.
TransientGeometryBuffers& GetTransientGeometryBuffers();

// Reserves count x stride bytes in the calling thread's buffer of the kind.
void ReserveTransientBuffer(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride);
GfxBufferHandle ReserveTransientGeometry(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride);
GfxBuffer* ResolveTransientHandle(const GfxBufferHandle& handle);
// The byte offset of the handle's current reservation (0 for a fixed buffer).
uint64_t GetTransientOffset(const GfxBufferHandle& handle);

// The mode every thread reserves in, decided once at the first reservation
// from the device's renderer.
int GetTransientReservationMode();
int ChooseTransientReservationMode(int renderer);
// A device that must use a given mode sets it before its first reservation.
void SetTransientReservationMode(int mode);

// Writes count / 4 quads as two triangles each, (a, b, c) and (a, c, d);
// without source indices the quads are consecutive vertices.
void QuadsToTriangles(uint16_t* destination, const uint16_t* quads, uint32_t count);

// Deletes the buffers of every thread's record made by the device (all
// devices when null); the records stay listed and are empty.
void ReleaseAllTransientBuffers(GfxDevice* device = nullptr);
