// What mesh colliders and cooking read of a mesh, as a small interface the
// mesh asset implements, and the vertex and triangle arrays extracted from
// it for the kit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"

class MeshCollider;
class MeshPhysicsCache;

// Mesh flags physics reads.
enum CollisionMeshFlags : uint32_t
{
    kMeshCookPerCollider = 1,
    kMeshPrecookConvex = 8,
    kMeshPrecookTriangles = 16,
};

class CollisionMeshSource
{
public:
    virtual ~CollisionMeshSource() = default;
    virtual uint32_t GetPhysicsFlags() const { return 0; }
    virtual const char* GetAssetPath() const { return ""; }
    // The mesh's shared kit meshes.
    virtual MeshPhysicsCache& GetPhysicsCache() = 0;
    // The colliders built from the mesh, told when it changes or goes.
    virtual void AddCollisionUser(MeshCollider& collider) = 0;
    virtual void RemoveCollisionUser(MeshCollider& collider) = 0;
    virtual int32_t GetInstanceID() const = 0;
    virtual const char* GetName() const = 0;
    virtual bool IsReadable() const = 0;
    virtual size_t GetVertexCount() const = 0;
    virtual void GetPositions(std::vector<Vector3f>& out) const = 0;
    virtual size_t GetSubMeshCount() const = 0;
    // Triangle-list indices of one sub-mesh (other topologies give none).
    virtual void GetTriangles(size_t subMesh, std::vector<uint32_t>& out) const = 0;
};

// The mesh a mesh collider's reference names (null when none); the mesh
// asset installs the resolver.
typedef CollisionMeshSource* (*CollisionMeshResolver)(int32_t instanceID);
void SetCollisionMeshResolver(CollisionMeshResolver resolver);
CollisionMeshSource* ResolveCollisionMesh(int32_t instanceID);

struct CollisionMeshData
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    // For each of the mesh's vertices, the kept vertex that stands for it
    // after welding (the identity when nothing merged or welding was off).
    std::vector<int32_t> vertexRemap;

    // Fills the arrays; false (with a reason) for non-finite vertices,
    // indices beyond the vertex count or no triangle with an area.  Convex
    // extraction needs only finite vertices.  With weld, vertices at the same
    // position become one and the indices name the kept ones, so the kit sees
    // a connected surface even when it is told not to clean the mesh; without
    // it the mesh's own arrays are handed over as they are.
    bool Extract(const CollisionMeshSource& mesh, bool convex, bool weld, std::string& error);
};
