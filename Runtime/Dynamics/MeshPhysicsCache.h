// The kit meshes a mesh shares with its colliders: cooked on first use, or
// made from the cooked bytes stored with the mesh, and cooked again after
// the mesh's geometry changes.  Kit meshes count their users, so shapes
// built from a released mesh keep it until they go.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/physicskit/PxGeometry.h"

class CollisionMeshSource;

class MeshPhysicsCache
{
public:
    MeshPhysicsCache() = default;
    MeshPhysicsCache(const MeshPhysicsCache&) = delete;
    MeshPhysicsCache& operator=(const MeshPhysicsCache&) = delete;
    ~MeshPhysicsCache() { Release(); }
    void Clear()
    {
        m_Convex = nullptr;
        m_Triangles = nullptr;
        m_Dirty = false;
    }
    void Release();
    // The geometry changed: the next request cooks both anew.
    void MarkDirty()
    {
        if (m_Convex != nullptr || m_Triangles != nullptr)
            m_Dirty = true;
    }
    bool IsDirty() const { return m_Dirty; }
    physicskit::PxTriangleMesh* GetTriangleMesh(CollisionMeshSource& mesh);
    physicskit::PxConvexMesh* GetConvexMesh(CollisionMeshSource& mesh);
    // The meshes the source's pre-cook flags ask for, made now.
    void Precook(CollisionMeshSource& mesh);
    // A kit mesh from cooked bytes in place of the cached one; false (the
    // cache unchanged) without a running kit or for bytes it refuses.
    bool InstallCooked(const uint8_t* data, size_t size, bool convex);
    physicskit::PxConvexMesh* PeekConvexMesh() const { return m_Convex; }
    physicskit::PxTriangleMesh* PeekTriangleMesh() const { return m_Triangles; }

private:
    void DropIfDirty();

    physicskit::PxConvexMesh* m_Convex = nullptr;
    physicskit::PxTriangleMesh* m_Triangles = nullptr;
    bool m_Dirty = false;
};
