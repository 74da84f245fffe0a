// The collision mesh over a mesh made through the engine: barycentric
// inside rules, the front-face raycast and the two-sided one, point
// lookup, and its file read back, refused for another magic or for arrays
// that disagree.
#include <gtest/gtest.h>

#include "game/scene/CollisionMesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "tests/game/GameTestSupport.h"

namespace collisionmeshtest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct CollisionMeshes : testing::Test
{
    void TearDown() override { gametest::CollectManagedHeap(); }
};

template<class T>
Ref<rt::Array<T>> ArrayOf(std::initializer_list<T> items)
{
    Ref<rt::Array<T>> a = rt::NewArray<T>(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const T& t : items)
        (*a)[i++] = t;
    return a;
}

// A = (0, 0, 0), B = (1, 0, 0), C = (0, 1, 0): normal +z; the second
// triangle is the same one wound the other way, one unit lower.
Ref<CollisionMesh> TwoTriangles()
{
    Ref<Z::Mesh> m = rt::New<Z::Mesh>();
    m->set_vertices(ArrayOf<Z::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}}));
    m->set_triangles(ArrayOf<int32_t>({0, 1, 2, 3, 5, 4}));
    return rt::New<CollisionMesh>(m);
}

TEST_F(CollisionMeshes, BarycentricWeightsAndTheEdgesThatCountAsInside)
{
    const Z::Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    float u, v, w;
    CollisionMesh::Barycentric(Z::Vector3(0.25f, 0.25f, 0), a, b, c, &u, &v, &w);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(w, 0.25f);
    struct Case
    {
        Z::Vector3 p;
        bool inside;
    } cases[] = {{{0.25f, 0.25f, 0}, true}, {{0.5f, 0.5f, 0}, true}, {{0.5f, 0, 0}, false}, {{0, 0.5f, 0}, true},
                 {a, false},                {b, false},              {c, true},             {{0.6f, 0.6f, 0}, false}};
    for (const Case& k : cases)
    {
        EXPECT_EQ(CollisionMesh::PointInTriangle(k.p, a, b, c), k.inside) << k.p.x << " " << k.p.y;
        EXPECT_EQ(CollisionMesh::PointInTriangle2D(Z::Vector2(k.p.x, k.p.y), Z::Vector2(0, 0), Z::Vector2(1, 0), Z::Vector2(0, 1)), k.inside);
    }
}

TEST_F(CollisionMeshes, RaysHitTheNearestFrontFace)
{
    Ref<CollisionMesh> m = TwoTriangles();
    EXPECT_EQ(m->triangleCount, 2);
    EXPECT_EQ(m->GetNormal(0), Z::Vector3(0, 0, 1));
    EXPECT_EQ(m->GetNormal(1), Z::Vector3(0, 0, -1));
    // Distance in multiples of the direction; the lower triangle faces away.
    CollisionHit hit;
    ASSERT_TRUE(m->Raycast(Z::Vector3(0.25f, 0.25f, 1), Z::Vector3(0, 0, -2), 10.0f, &hit));
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);
    EXPECT_EQ(hit.point, Z::Vector3(0.25f, 0.25f, 0));
    EXPECT_EQ(hit.triangle, 0);
    // From below only the lower one faces the ray.
    ASSERT_TRUE(m->Raycast(Z::Vector3(0.25f, 0.25f, -3), Z::Vector3(0, 0, 1), 10.0f, &hit));
    EXPECT_EQ(hit.triangle, 1);
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
    // Short of the surface, or past the edge AB.
    EXPECT_FALSE(m->Raycast(Z::Vector3(0.25f, 0.25f, 1), Z::Vector3(0, 0, -2), 0.5f, &hit));
    EXPECT_FALSE(m->Raycast(Z::Vector3(0.5f, 0, 1), Z::Vector3(0, 0, -1), 10.0f, &hit));
    EXPECT_EQ(hit.triangle, -1);

    // The two-sided form along the normalized direction: from above the
    // upper triangle at 1 (not 0.5), from below the nearer lower one.
    int32_t index = 5;
    ASSERT_TRUE(m->RaycastTriangles(Z::Vector3(0.25f, 0.25f, 1), Z::Vector3(0, 0, -2), 10.0f, &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(m->RaycastTriangles(Z::Vector3(0.25f, 0.25f, -3), Z::Vector3(0, 0, 1), 10.0f, &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(m->RaycastTriangles(Z::Vector3(0.25f, 0.25f, -3), Z::Vector3(0, 0, 1), 2.0f, &index));
    EXPECT_EQ(index, -1);
}

TEST_F(CollisionMeshes, PointLookupAndUnsharedCorners)
{
    Ref<rt::Array<Z::Vector3>> pts = ArrayOf<Z::Vector3>({{5, 5, 5}, {0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(CollisionMesh::IndexOfPoint(pts, Z::Vector3(0.03f, 0, 0)), 1);
    EXPECT_EQ(CollisionMesh::IndexOfPoint(pts, Z::Vector3(0.04f, 0, 0)), -1);
    Ref<CollisionMesh> m = TwoTriangles();
    Ref<rt::Array<Z::Vector3>> upper = m->GetTriangle(0);
    EXPECT_EQ(CollisionMesh::FindUnsharedCorner(upper, pts), 2);
    EXPECT_EQ(CollisionMesh::FindUnsharedCorner(upper, upper), -1);
    Ref<rt::Array<Z::Vector3>> shifted = ArrayOf<Z::Vector3>({{0, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(CollisionMesh::FindUnsharedCorner(upper, shifted), -1);
}

TEST_F(CollisionMeshes, TheFileReadsBackAndRefusesWhatItCannotUse)
{
    Ref<CollisionMesh> m = TwoTriangles();
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    m->Write(rt::New<System::IO::BinaryWriter>(out));
    Ref<rt::Array<uint8_t>> bytes = out->ToArray();
    // Magic, count, then 6 vertices, 6 normals (the mesh has none: 0),
    // 2 planes, 6 indices, each array after its count.
    const int32_t normals = m->normals->get_Length();
    EXPECT_EQ(bytes->get_Length(), 8 + 4 + 6 * 12 + 4 + normals * 12 + 4 + 2 * 16 + 4 + 6 * 4);
    int32_t magic;
    std::memcpy(&magic, bytes->data(), 4);
    EXPECT_EQ(magic, 537923848);

    Ref<CollisionMesh> back = rt::New<CollisionMesh>();
    ASSERT_TRUE(back->Read(rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(bytes))));
    EXPECT_EQ(back->triangleCount, 2);
    EXPECT_EQ(back->mesh.Get(), nullptr);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ((*back->vertices)[i], (*m->vertices)[i]);
        EXPECT_EQ((*back->triangles)[i], (*m->triangles)[i]);
    }
    EXPECT_EQ((*back->planes)[1], (*m->planes)[1]);
    CollisionHit hit;
    EXPECT_TRUE(back->Raycast(Z::Vector3(0.25f, 0.25f, 1), Z::Vector3(0, 0, -2), 10.0f, &hit));

    // Another magic: false, nothing more read, nothing changed.
    Ref<rt::Array<uint8_t>> other = rt::NewArray<uint8_t>(bytes->get_Length());
    std::memcpy(other->data(), bytes->data(), bytes->get_Length());
    other->data()[0] ^= 1;
    Ref<System::IO::MemoryStream> s = rt::New<System::IO::MemoryStream>(other);
    EXPECT_FALSE(back->Read(rt::New<System::IO::BinaryReader>(s)));
    EXPECT_EQ(s->get_Position(), 4);
    EXPECT_EQ(back->triangleCount, 2);
    // A triangle count the arrays do not back, or a corner past the
    // vertices: refused, unchanged.
    for (auto change : {std::pair<int32_t, int32_t>{4, 3}, {bytes->get_Length() - 4, 6}})
    {
        Ref<rt::Array<uint8_t>> bad = rt::NewArray<uint8_t>(bytes->get_Length());
        std::memcpy(bad->data(), bytes->data(), bytes->get_Length());
        std::memcpy(bad->data() + change.first, &change.second, 4);
        EXPECT_FALSE(back->Read(rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(bad)))) << change.first;
        EXPECT_EQ(back->triangleCount, 2);
        EXPECT_EQ((*back->triangles)[5], 4);
    }
}
}  // namespace collisionmeshtest
