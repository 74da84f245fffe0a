// What mesh colliders and cooking read of a mesh, as a small interface the
// mesh asset implements, and the vertex and triangle arrays extracted from
// it for the kit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"

class CollisionMeshSource
{
public:
    virtual ~CollisionMeshSource() = default;
    virtual int32_t GetInstanceID() const = 0;
    virtual const char* GetName() const = 0;
    virtual bool IsReadable() const = 0;
    virtual size_t GetVertexCount() const = 0;
    virtual void GetPositions(std::vector<Vector3f>& out) const = 0;
    virtual size_t GetSubMeshCount() const = 0;
    // Triangle-list indices of one sub-mesh (other topologies give none).
    virtual void GetTriangles(size_t subMesh, std::vector<uint32_t>& out) const = 0;
};

struct CollisionMeshData
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    // Source triangle of each kept triangle, so kit face indices map back
    // to the mesh's own triangles after degenerate ones are dropped.
    std::vector<uint32_t> sourceTriangles;

    // Fills the arrays; false (with a reason) for non-finite vertices,
    // indices beyond the vertex count or no usable triangle.  Degenerate
    // triangles (repeated indices) among good ones are dropped.  Convex
    // extraction needs only finite vertices.
    bool Extract(const CollisionMeshSource& mesh, bool convex, std::string& error);
};
