// A copy of a mesh's vertices, normals and triangles with one plane per
// triangle, for ray and point tests without the physics engine, kept in a
// small file of its own.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Mesh;
}

namespace Game
{
struct CollisionHit
{
    ZeruzEngine::Vector3 point;
    ZeruzEngine::Vector3 normal;
    float distance;
    int32_t triangle;

    CollisionHit() : distance(0.0f), triangle(-1) {}
    ZERUZ_STRUCT(CollisionHit, "Game.dll", "Game", "CollisionHit", false)
    {
        b.Field("point", &CollisionHit::point)
            .Field("normal", &CollisionHit::normal)
            .Field("distance", &CollisionHit::distance)
            .Field("triangle", &CollisionHit::triangle);
    }
};

struct CollisionMesh : System::Object
{
    static constexpr int32_t kMagic = 0x20101108;

    Ref<ZeruzEngine::Mesh> mesh;
    Ref<rt::Array<ZeruzEngine::Vector3>> vertices;
    Ref<rt::Array<ZeruzEngine::Vector3>> normals;
    Ref<rt::Array<ZeruzEngine::Vector4>> planes;
    Ref<rt::Array<int32_t>> triangles;
    int32_t triangleCount;

    void Ctor() {}
    void Ctor(Ref<ZeruzEngine::Mesh> source);
    void ComputePlanes();
    Ref<rt::Array<ZeruzEngine::Vector3>> GetTriangle(int32_t t);
    void GetTriangle(int32_t t, Ref<rt::Array<ZeruzEngine::Vector3>> corners);
    static ZeruzEngine::Vector3 GetNormal(Ref<rt::Array<ZeruzEngine::Vector3>> corners);
    ZeruzEngine::Vector3 GetNormal(int32_t t) { return GetNormal(GetTriangle(t)); }
    // Squared distance below 0.001.
    static int32_t IndexOfPoint(Ref<rt::Array<ZeruzEngine::Vector3>> points, ZeruzEngine::Vector3 p);
    // The first corner of a that b lacks, -1 when b has all three.
    static int32_t FindUnsharedCorner(Ref<rt::Array<ZeruzEngine::Vector3>> a, Ref<rt::Array<ZeruzEngine::Vector3>> b);
    // Weights of A, B and C; inside when u >= 0, v >= 0 and u + v < 1, so
    // the edge AB is outside and the edges BC and CA inside.
    static void Barycentric(ZeruzEngine::Vector3 p, ZeruzEngine::Vector3 a, ZeruzEngine::Vector3 b, ZeruzEngine::Vector3 c, float* u,
                            float* v, float* w);
    static bool PointInTriangle(ZeruzEngine::Vector3 p, ZeruzEngine::Vector3 a, ZeruzEngine::Vector3 b, ZeruzEngine::Vector3 c);
    static void Barycentric2D(ZeruzEngine::Vector2 p, ZeruzEngine::Vector2 a, ZeruzEngine::Vector2 b, ZeruzEngine::Vector2 c, float* u,
                              float* v, float* w);
    static bool PointInTriangle2D(ZeruzEngine::Vector2 p, ZeruzEngine::Vector2 a, ZeruzEngine::Vector2 b, ZeruzEngine::Vector2 c);
    // The nearest front face; distances in multiples of the direction.
    bool Raycast(ZeruzEngine::Vector3 origin, ZeruzEngine::Vector3 direction, float maxDistance, CollisionHit* hit);
    // Either side of a triangle, along the normalized direction.
    bool RaycastTriangles(ZeruzEngine::Vector3 origin, ZeruzEngine::Vector3 direction, float maxDistance, int32_t* index)
    {
        return RaycastTriangles(vertices, triangles, origin, direction, maxDistance, index);
    }
    static bool RaycastTriangles(Ref<rt::Array<ZeruzEngine::Vector3>> vertices, Ref<rt::Array<int32_t>> triangles, ZeruzEngine::Vector3 origin,
                                 ZeruzEngine::Vector3 direction, float maxDistance, int32_t* index);
    void Write(Ref<System::IO::BinaryWriter> w);
    // False, reading nothing more and changing nothing, for another magic;
    // also false, unchanged, when the arrays disagree with the triangle
    // count or name vertices the file lacks.
    bool Read(Ref<System::IO::BinaryReader> r);

    ZERUZ_CLASS(CollisionMesh, System::Object, "Game.dll", "Game", "CollisionMesh")
    {
        b.Field("mesh", &CollisionMesh::mesh)
            .Field("vertices", &CollisionMesh::vertices)
            .Field("normals", &CollisionMesh::normals)
            .Field("planes", &CollisionMesh::planes)
            .Field("triangles", &CollisionMesh::triangles)
            .Field("triangleCount", &CollisionMesh::triangleCount);
    }
};
}  // namespace Game
