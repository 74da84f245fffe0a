// The geometry of a mesh as one reference-counted record: the mesh owns one
// reference and edits a private copy when anybody else (a queued draw, a
// reader, the device) still holds it; the last release frees it, on
// whichever thread that happens.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

enum MeshTopology : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum MeshIndexFormat : int32_t
{
    kMeshIndexFormat16 = 0,
    kMeshIndexFormat32 = 1,
};

struct SubMesh
{
    // A triangle-list copy of a strip or quad submesh in the device's index
    // buffer only.
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneWeights4) == 32, "4-bone records are 32 bytes");

struct alignas(16) BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneWeights2) == 16, "2-bone records are 16 bytes");

// Blend shapes travel with the geometry they deform: a skin job that holds
// the record reads the shapes it was prepared with, whatever the mesh does.
struct BlendShapeVertex
{
    uint32_t index = 0;
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
};
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};
struct MeshBlendShapeChannel
{
    core::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};
struct BlendShapeData
{
    BlendShapeData() : vertices(kMemDynamicArray), shapes(kMemDynamicArray), fullWeights(kMemDynamicArray) {}
    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;
};

class SharedMeshData : public ThreadSharedObject<SharedMeshData>
{
public:
    explicit SharedMeshData(MemLabelId label);
    // A full copy of another record (layout, bytes, arrays), refcount 1.
    SharedMeshData(MemLabelId label, const SharedMeshData& source);
    // Inline: device code that only releases the record then needs none of
    // this library's symbols, its type information included.
    ~SharedMeshData() override = default;

    uint32_t GetIndexSize() const { return indexFormat == kMeshIndexFormat32 ? 4u : 2u; }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(indexBuffer.size() / GetIndexSize()); }

    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer;
    dynamic_array<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f, 16> bindPoses;
    dynamic_array<uint32_t> skin1;
    dynamic_array<BoneWeights2> skin2;
    dynamic_array<BoneWeights4, 16> skin4;
    BlendShapeData blendShapes;
    int32_t indexFormat = kMeshIndexFormat16;
};
