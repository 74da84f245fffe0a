// Fuzz target for kit meshes made from cooked bytes: whatever the kit
// accepts is read back whole (vertices, indices, polygons, remap table), so
// a mesh that does not fit its own arrays shows up as an out-of-bounds access.
#include <cstddef>
#include <cstdint>

#include "tests/platform/physicskit/KitMeshBytes.h"

using namespace kitmeshbytes;

namespace
{
// Volatile, so the sums must really be stored and the mesh reads feeding them cannot be optimised
// away.
volatile float g_KitMeshFuzzSink = 0;

void ReadTriangleMesh(PxTriangleMesh& mesh)
{
    const PxU32 vertices = mesh.getNbVertices();
    const PxVec3* points = mesh.getVertices();
    const PxU32* triangles = mesh.getTriangles();
    const PxU32* remap = mesh.getTrianglesRemap();
    float sum = 0;
    for (PxU32 t = 0; t < mesh.getNbTriangles(); ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Three consecutive entries make one triangle: corner 1 of triangle 2 is entry 7.
            const PxU32 index = triangles[3 * t + PxU32(k)];
            // Trapping before the access stops the run on the offending input, even where the bad
            // index would still land in readable memory.
            if (index >= vertices)
                __builtin_trap();
            sum += points[index].x;
        }
        // The remap table is optional; when present it is read with one entry per triangle.
        if (remap != nullptr)
            sum += float(remap[t]);
    }
    const PxBounds3 bounds = mesh.getLocalBounds();
    g_KitMeshFuzzSink = sum + bounds.minimum.x;
}

void ReadConvexMesh(PxConvexMesh& mesh)
{
    const PxU32 vertices = mesh.getNbVertices();
    const PxVec3* points = mesh.getVertices();
    const PxU8* indices = mesh.getIndexBuffer();
    float sum = 0;
    for (PxU32 p = 0; p < mesh.getNbPolygons(); ++p)
    {
        PxHullPolygon polygon;
        // Without its data a polygon has no usable index range, so it is passed over.
        if (!mesh.getPolygonData(p, polygon))
            continue;
        for (PxU32 k = 0; k < polygon.mNbVerts; ++k)
        {
            // The polygons share one index buffer, each starting at its own base: with base 4, k =
            // 2 reads entry 6.
            const PxU8 index = indices[polygon.mIndexBase + k];
            if (index >= vertices)
                __builtin_trap();
            sum += points[index].y;
        }
    }
    PxReal mass = 0;
    PxVec3 inertia[2];
    PxVec3 centre;
    mesh.getMassInformation(mass, inertia, centre);
    g_KitMeshFuzzSink = sum + mass;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no kind byte, and size - 1 below would wrap to a huge length.
    if (size < 1)
        return 0;
    Kit& kit = GetKit();
    ByteStream stream(data + 1, size - 1);
    if ((data[0] & 1) != 0)
    {
        // Null means the bytes were refused, which is an ordinary outcome for arbitrary input.
        if (PxConvexMesh* mesh = kit.physics->createConvexMesh(stream))
        {
            ReadConvexMesh(*mesh);
            mesh->release();
        }
    }
    else if (PxTriangleMesh* mesh = kit.physics->createTriangleMesh(stream))
    {
        ReadTriangleMesh(*mesh);
        // The kit outlives this call, so each mesh is released here or memory would grow with
        // every accepted input.
        mesh->release();
    }
    return 0;
}
