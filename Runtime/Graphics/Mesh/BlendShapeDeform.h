// Blend-shape deformation: channel weights turned into weighted frames, the
// frames added to a copy of the vertices (or to four sampled vertices), and
// the device buffers GPU skinning and GPU blend shapes read, made once per
// mesh and cached by it.
//
// Thread rule: the deformation on any thread; the buffers on the main thread.
#pragma once
#include <cstdint>
#include <limits>

#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class Mesh;
struct BlendShapeData;

struct BlendShapeFrameWeight
{
    int32_t frame = 0;
    float weight = 0.0f;
};

// The deformation's input: source and destination vertex bytes (vertex
// count x stride each, position at byte 0, normal at 12, tangent at 24 when
// present), the channel weights, the blend shapes and the weight clamp
// range.
struct BlendShapeDeformInput
{
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    const float* weights = nullptr;
    int weightCount = 0;
    const BlendShapeData* data = nullptr;
    float lower = -std::numeric_limits<float>::infinity();
    float upper = std::numeric_limits<float>::infinity();
};

// The (frame, weight) pairs of the first channelCount channels.
void ComputeBlendShapeFrameWeights(dynamic_array<BlendShapeFrameWeight>& out, const BlendShapeData& data, int channelCount, const float* weights,
    float lower, float upper);
// Adds one frame's offsets times weight to the destination vertices.
void ApplyBlendShapeFrame(int frame, const BlendShapeData& data, const BlendShapeDeformInput& input, uint8_t* destination, float weight);
// Copies the source into the destination and applies every weighted frame.
void ApplyBlendShapes(const BlendShapeDeformInput& input, uint8_t* destination);
// The same for four vertices held by component: positions as four x, four y,
// four z; normals likewise (used when the input has normals).
void ApplyBlendShapesToVertexBlock(const BlendShapeDeformInput& input, const uint32_t vertexIndices[4], float positions[12], float normals[12]);
// The same with the weighted frames already found; normals (null allowed)
// take the offsets of frames that carry them when the vertices have normals.
void ApplyBlendShapeFramesToVertexBlock(const BlendShapeData& data, const BlendShapeFrameWeight* frames, size_t frameCount, bool hasNormals,
    const uint32_t vertexIndices[4], float positions[12], float normals[12]);

// The cached blend-shape vertex buffer (40-byte structured elements); null
// when the mesh has no blend-shape vertices.
GfxBuffer* CreateBlendShapeVertexBuffer(GfxBuffer*& slot, const BlendShapeData& data);
// The cached bone-weight buffer for 1, 2 or 4 bones per vertex; slots hold
// the 4-, 2- and 1-bone buffers.  Null when the mesh has no skin data.
GfxBuffer* CreateSkinDataBuffer(GfxBuffer* slots[3], Mesh& mesh, int bonesPerVertex);
void ReleaseMeshDeviceBuffer(GfxBuffer*& slot);
void ReleaseSkinDataBuffers(GfxBuffer* slots[3]);
