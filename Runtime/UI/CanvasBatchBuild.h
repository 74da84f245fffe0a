// A canvas's batch build: drawable elements from its instructions (in
// parallel over instruction ranges), depths from a grid of cells so that
// overlapping elements keep hierarchy order, a sort by depth, material and
// texture, then batches and draw calls, then the geometry job that writes
// vertices and 16-bit indices.  Runs as a chain of jobs on the global job
// queue (inline when there is none); the main thread reads the batch data
// only after WaitForCanvasBuild.
#pragma once
#include "Runtime/UI/UIStructs.h"

namespace UI
{
void ScheduleBatchBuild(CanvasBatchData& data, int instructionCount, const CanvasInstruction* instructions, uint32_t vertexTotal,
    uint32_t indexTotal, const CanvasBatchSettings& settings);
// Waits for the batch step (batches and draw calls readable).
void WaitForCanvasBuild(CanvasBatchData& data);
// Waits for the geometry job too and uploads what it wrote to the device
// buffers, when the canvas has any.
void CompleteCanvasGeometry(CanvasBatchData& data);
void ReleaseBatchData(CanvasBatchData& data);

// Makes sure the canvas's holder has room for the counts (a shared or too
// small holder is replaced); sets the channel mask.
void EnsureGeometryBuffers(CanvasBatchData& data, uint32_t vertexCount, uint32_t indexCount, int32_t channelFlags);

// The sRGB to linear rule of the build and the geometry writer.
float CanvasGammaToLinear(float c);
// Whether the active colour space is linear (settable for tests and tools).
void SetCanvasLinearColorSpaceQuery(bool (*query)());
} // namespace UI
