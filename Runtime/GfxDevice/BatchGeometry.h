// The CPU side of dynamic batching: rebasing a mesh's 16-bit indices into a
// batch and transforming its vertices into the batch's vertex memory.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// Topologies a batch draws.
enum BatchTopology : int
{
    kBatchTriangles = 0,
    kBatchTriangleStrip = 1,
    kBatchQuads = 2,
    kBatchLines = 3,
    kBatchLineStrip = 4,
    kBatchPoints = 5,
};

// Where each requested channel sits in a mesh's vertex: the channel mask,
// the source stride, and per channel its source offset and byte size.
// Position, normal and tangent (channels 0 to 2) are float vectors that
// the matrix transforms; the others are copied.
struct BatchVertexLayout
{
    uint32_t channelMask = 0;
    uint32_t sourceStride = 0;
    uint8_t offsets[kVertexChannelCount] = {};
    uint8_t sizes[kVertexChannelCount] = {};
    // The batch vertex: every channel of the mask, packed in channel order.
    uint32_t BatchStride() const;
};

// Per-mesh vertex flags: the winding-flip bit mirrors tangent handedness.
constexpr uint32_t kBatchFlipWinding = 1u << 31;

// Copies count indices, each rebased by (vertexBase - firstVertex).  A
// strip that follows another in the batch is joined by two degenerate
// indices (the previous last, then the first new one), and an odd strip
// repeats its last index so every strip starts with the same winding.
// Returns the indices written.
uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex, uint32_t vertexBase,
                          bool strip, bool firstInBatch);
// The indices one mesh takes in a batch.
uint32_t BatchIndexCount(int topology, uint32_t indexCount, bool firstInBatch);
// Expands quads (a, b, c, d) into the triangles (a, b, c), (a, c, d);
// returns the indices written (count / 4 * 6).
uint32_t ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t count);
// Transforms count vertices from source (layout.sourceStride apart) into
// destination (layout.BatchStride() apart).
void TransformBatchVertices(uint8_t* destination, const uint8_t* source, uint32_t count, const BatchVertexLayout& layout,
                            const Matrix4x4f& matrix, uint32_t flags);
// Primitives a batch of n indices of a topology draws.
int BatchPrimitiveCount(int topology, int indices);

// One mesh handed to DynamicBatchMesh.
struct DynamicBatchMeshSource
{
    const uint8_t* vertices = nullptr;  // the mesh's first vertex
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    const BatchVertexLayout* layout = nullptr;
    uint32_t flags = 0;
};

// The device's dynamic batching state between BeginDynamicBatching and
// EndDynamicBatching.
struct GfxDynamicBatchState
{
    uint8_t active = 0;
    double startTime = 0.0;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t verticesWritten = 0;
    uint32_t indicesWritten = 0;
    uint32_t meshesBatched = 0;
    const void* channelData = nullptr;
};

// What EndDynamicBatching adds to the frame.
struct GfxDynamicBatchStats
{
    uint64_t dynamicBatches = 0;
    uint64_t batchedDrawCalls = 0;
    uint64_t vertices = 0;
    uint64_t primitives = 0;
    double seconds = 0.0;
};
