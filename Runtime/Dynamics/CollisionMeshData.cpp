/*
 * Turns a mesh asset into the plain vertex and triangle arrays that the kit's cooking takes. An
 * installed resolver maps an instance ID to a mesh, and Extract then copies and checks that mesh's
 * data. Vertices are checked before triangles, because the area test reads vertices through the
 * indices, and welding comes last so that it works on checked data. The resolver is one global
 * pointer shared by all callers, and until it is set each ID resolves to null.
 */
#include "Runtime/Dynamics/CollisionMeshData.h"

#include <cmath>

#include "Runtime/Utilities/VertexWelding/VertexWelding.h"

namespace
{
CollisionMeshResolver g_CollisionMeshResolver = nullptr;
}

void SetCollisionMeshResolver(CollisionMeshResolver resolver)
{
    g_CollisionMeshResolver = resolver;
}

CollisionMeshSource* ResolveCollisionMesh(int32_t instanceID)
{
    return instanceID != 0 && g_CollisionMeshResolver != nullptr ? g_CollisionMeshResolver(instanceID) : nullptr;
}

namespace
{
void IdentityRemap(size_t count, std::vector<int32_t>& remap)
{
    remap.resize(count);
    for (size_t i = 0; i < count; ++i)
        remap[i] = static_cast<int32_t>(i);
}

// Welds the extracted arrays in place (the welding works on engine arrays).
void WeldExtracted(std::vector<Vector3f>& vertices, std::vector<uint32_t>& indices, std::vector<int32_t>& remap)
{
    dynamic_array<Vector3f> positions(kMemPhysics);
    positions.assign(vertices.begin(), vertices.end());
    dynamic_array<uint32_t> triangles(kMemPhysics);
    triangles.assign(indices.begin(), indices.end());
    dynamic_array<int32_t> kept(kMemPhysics);
    if (!WeldVertices(positions, triangles, kept))
    {
        // The welding ran on copies, so on failure the caller's arrays are still untouched and
        // only the remap has to be filled: 3 vertices give 0, 1, 2.
        IdentityRemap(vertices.size(), remap);
        return;
    }
    vertices.assign(positions.begin(), positions.end());
    indices.assign(triangles.begin(), triangles.end());
    remap.assign(kept.begin(), kept.end());
}
}

bool CollisionMeshData::Extract(const CollisionMeshSource& mesh, bool convex, bool weld, std::string& error)
{
    vertices.clear();
    indices.clear();
    vertexRemap.clear();
    if (!mesh.IsReadable())
    {
        error = "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.";
        return false;
    }
    mesh.GetPositions(vertices);
    for (const Vector3f& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            error = "the mesh has vertices that are not finite numbers";
            vertices.clear();
            return false;
        }
    if (vertices.empty())
    {
        error = "the mesh has no vertices";
        return false;
    }
    // A convex hull is built from points alone, so indices stays empty here and triangles are not
    // checked.
    if (convex)
    {
        if (weld)
            WeldExtracted(vertices, indices, vertexRemap);
        else
            IdentityRemap(vertices.size(), vertexRemap);
        return true;
    }
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    std::vector<uint32_t> sub;
    size_t usable = 0;
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        sub.clear();
        mesh.GetTriangles(s, sub);
        // Only whole triangles are read: with 7 indices, i takes 0 and 3 and the last index is
        // ignored.
        for (size_t i = 0; i + 2 < sub.size(); i += 3)
        {
            const uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            if (a >= count || b >= count || c >= count)
            {
                error = "the mesh has triangle indices beyond its vertex count";
                indices.clear();
                return false;
            }
            // Repeated corners or corners on one line: no area to collide
            // with.  Such triangles are kept here so the kit's clean-up drops
            // them and its face indices still count the mesh's triangles.
            const Vector3f area = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            // Corners at x = 0, 1 and 2 on one axis give a zero cross product, so that triangle is
            // stored but not counted as usable.
            if (a != b && b != c && a != c && SqrMagnitude(area) > 0.0f)
                ++usable;
            indices.insert(indices.end(), {a, b, c});
        }
    }
    // Clearing the array sends a mesh of nothing but flat triangles into the same failure as a
    // mesh with no triangles.
    if (usable == 0)
        indices.clear();
    if (indices.empty())
    {
        error = "the mesh has no triangles that are not degenerate";
        return false;
    }
    if (weld)
        WeldExtracted(vertices, indices, vertexRemap);
    else
        IdentityRemap(vertices.size(), vertexRemap);
    return true;
}
