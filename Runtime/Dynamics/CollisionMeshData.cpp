#include "Runtime/Dynamics/CollisionMeshData.h"

#include <cmath>

bool CollisionMeshData::Extract(const CollisionMeshSource& mesh, bool convex, std::string& error)
{
    vertices.clear();
    indices.clear();
    sourceTriangles.clear();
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
    if (convex)
        return true;
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    std::vector<uint32_t> sub;
    uint32_t triangle = 0;
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        sub.clear();
        mesh.GetTriangles(s, sub);
        for (size_t i = 0; i + 2 < sub.size(); i += 3, ++triangle)
        {
            const uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            if (a >= count || b >= count || c >= count)
            {
                error = "the mesh has triangle indices beyond its vertex count";
                indices.clear();
                sourceTriangles.clear();
                return false;
            }
            if (a == b || b == c || a == c)
                continue;
            indices.insert(indices.end(), {a, b, c});
            sourceTriangles.push_back(triangle);
        }
    }
    if (indices.empty())
    {
        error = "the mesh has no triangles that are not degenerate";
        return false;
    }
    return true;
}
