// Draws that issue geometry with whatever pass is already set on the
// device: procedural draws without vertex buffers, immediate draws of a
// mesh, and the draw and clean-up functions of mesh render nodes made for
// command buffers.
//
// Thread rule: main thread (the recording side of the device).
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class GfxBuffer;
class Mesh;
struct MeshDrawBuffers;
struct RenderNode;
struct RenderNodeQueue;

enum ProceduralTopology
{
    kProceduralTriangles = 0,
    kProceduralTriangleStrip = 1,
    kProceduralQuads = 2,
    kProceduralLines = 3,
    kProceduralLineStrip = 4,
    kProceduralPoints = 5,
};

void DrawProcedural(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(int topology, GfxBuffer* arguments, uint32_t byteOffset);

// subMesh -1 draws every sub-mesh; the device's world matrix is the same
// before and after.
void DrawMeshWithCurrentPass(uint32_t channels, Mesh& mesh, int subMesh, const Matrix4x4f& matrix, int transformType);
void DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);

// Fills a node with a snapshot of the mesh's geometry, its draw function
// and its clean-up.
void FillMeshRenderNode(RenderNode& node, Mesh& mesh);
// The same with the snapshot taken from the queue's 32 KB pages through
// pageList (freed with the queue's pages; the clean-up only drops its
// references).
struct PageAllocatedList;
void FillMeshRenderNodeFromPages(RenderNode& node, Mesh& mesh, PageAllocatedList& pageList);
void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channels, int subMesh);
// The node's sub-mesh (clamped as DrawMeshRenderNode clamps it) with its
// instance count and ranges read from the arguments; false when the node
// has no mesh geometry or the sub-mesh no draw range.
bool DrawMeshRenderNodeIndirect(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channels, int subMesh, GfxBuffer* arguments,
                                uint32_t byteOffset);
void ReleaseMeshRenderNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);

// 0 identity-like axes, 1 uniform scale, 2 anything else (tolerance 1e-5).
int ComputeCommandTransformType(const Matrix4x4f& matrix);
