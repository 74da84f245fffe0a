// Writes the seeds of the kit-mesh fuzz target: hulls and triangle meshes
// of the kit's own cooking, each behind its kind byte.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/physicskit/KitMeshBytes.h"

using namespace kitmeshbytes;

namespace
{
// Returns true only if the kind byte, the payload and the close all succeed. The kind byte goes
// first because the fuzz target reads it from byte 0.
bool WriteKitMeshSeed(const std::string& path, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&kind, 1, 1, f) == 1;
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, since buffered data may reach the disk only here.
    return std::fclose(f) == 0 && ok;
}

// A wavy grid of cols x rows quads.
void Grid(int cols, int rows, std::vector<PxVec3>& points, std::vector<PxU32>& triangles)
{
    // Points go row by row, (cols + 1) * (rows + 1) of them; the index arithmetic below relies on
    // this order.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            points.emplace_back(float(c), 0.3f * std::sin(float(c + r)), float(r));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            // The corners of one quad, where d and e lie one row further. With cols = 2, r = 1, c
            // = 0 they are a = 3, b = 4, d = 6, e = 7, giving triangles 3 6 4 and 4 6 7, both
            // wound to face +y.
            const PxU32 a = PxU32(r * (cols + 1) + c), b = a + 1, d = a + PxU32(cols + 1), e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Kit& kit = GetKit();
    const std::string folder = argv[1];
    int written = 0;
    for (int size = 1; size <= 3; ++size)
    {
        std::vector<PxVec3> points;
        std::vector<PxU32> triangles;
        // The grids are 2x2, 4x3 and 6x4 quads, so 8, 24 and 48 triangles.
        Grid(size * 2, size + 1, points, triangles);
        PxTriangleMeshDesc mesh;
        // The descriptor only points into the vectors, so they must stay unchanged until both
        // cooking calls are done.
        mesh.points.data = points.data();
        mesh.points.count = PxU32(points.size());
        mesh.points.stride = sizeof(PxVec3);
        mesh.triangles.data = triangles.data();
        mesh.triangles.count = PxU32(triangles.size() / 3);
        mesh.triangles.stride = 3 * sizeof(PxU32);
        ByteStream cookedMesh;
        // Kind 0 leaves bit 0 clear, which sends the seed down the triangle mesh path. Nothing is
        // written if cooking fails.
        if (kit.cooking->cookTriangleMesh(mesh, cookedMesh) && WriteKitMeshSeed(folder + "/mesh" + std::to_string(size), 0, cookedMesh.bytes))
            ++written;
        // The hull of the same points.
        PxConvexMeshDesc hull;
        hull.points = mesh.points;
        hull.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        ByteStream cookedHull;
        if (kit.cooking->cookConvexMesh(hull, cookedHull) && WriteKitMeshSeed(folder + "/hull" + std::to_string(size), 1, cookedHull.bytes))
            ++written;
    }
    std::printf("%d seeds\n", written);
    // Three sizes with two seeds each make 6; a smaller count fails the run.
    return written == 6 ? 0 : 1;
}
