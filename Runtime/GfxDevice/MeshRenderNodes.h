// Drawing runs of mesh render nodes: node by node, merged static-batch
// runs, or small meshes combined into dynamic batches that geometry jobs
// transform into the frame's shared buffers.
#pragma once
#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchGeometry.h"

class GfxDevice;

constexpr uint32_t kDynamicBatchMaxVertices = 300;
constexpr uint32_t kDynamicBatchMaxAttributes = 900;
constexpr uint32_t kDynamicBatchMaxRunVertices = 65535;
constexpr uint32_t kDynamicBatchMaxRunIndices = 32000;
constexpr int kDynamicBatchMaxMeshes = 64;
constexpr int kDynamicBatchGroupEntries = 88;

bool CanDynamicBatchMesh(const RenderNodeMesh& mesh, uint32_t channelMask, uint32_t vertexCount, uint32_t vertexRangeFlag);
// Indices one batch may take: 32,000 spread over the job threads, never
// below 4,000.
uint32_t GetDynamicBatchIndexBudget(unsigned jobThreads);
// Every channel between the lowest and highest requested one from bit 3 up,
// so texture coordinate channels stay contiguous.
uint32_t WidenBatchChannelMask(uint32_t mask);
// Position, normal and tangent, where present, Float 3, 3, 4 packed from 0
// in stream 0; the other channels packed after them; the size a multiple
// of 4.
bool HasBatchableVertexLayout(const VertexChannelsInfo& layout);
// The layout a batch reads from one mesh for the mask.
BatchVertexLayout MakeBatchVertexLayout(const RenderNodeMesh& mesh, uint32_t channelMask);

void SetupObjectMatrix(GfxDevice& device, const RenderNode& node);
void ApplyRendererCustomProperties(GfxDevice& device, const RenderNode& node, int materialSlot);
// The node draw function of plain mesh renderers: one sub-mesh from the
// mesh's buffers.
void DrawRenderNodeMesh(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh);

// One draw of the run's sub-meshes from the mesh's buffers for the pass.
void DrawStaticBatchRun(GfxDevice& device, const Matrix4x4f& matrix, int transformType, const RenderNodeMesh& mesh,
                        const RenderNodeMeshBuffers& buffers, const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count);
// The transform type the batch draws with: mirrored meshes keep their faces
// culled the other way.
constexpr int kBatchMirroredTransform = 4;
void DrawDynamicBatch(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
                      int topology, int transformType = 0);
void DynamicBatchJob(void* jobData, unsigned batchIndex);
void FreeBatchJobData(void* jobData);
// The batch draw function of mesh renderer nodes: the run through
// DrawMeshRenderNodes, or node by node when it may not be combined.
void DrawMeshRenderNodeBatch(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
                             bool dynamicBatching);
// Static-batch runs merge always; dynamic batches form only where both the
// queue and the caller allow them.
void DrawMeshRenderNodes(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
                         bool dynamicBatching = true);
