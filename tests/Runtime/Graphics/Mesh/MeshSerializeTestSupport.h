// Meshes through the streamed writer and the two readers, and sample meshes
// for the serialization tests, the fuzz seeds and the fuzz target.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace meshserialize
{
// The object model with the mesh class, once per process (no device).
inline void InitOnce()
{
    // The initialiser of a local static runs on the first call only, so the fuzz target can call
    // this for every input.
    static const bool done = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMeshClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        return true;
    }();
    (void)done;
}

// The caller owns the mesh and gives it back with DestroySingleObject.
inline Mesh* NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return mesh;
}

inline std::vector<uint8_t> Write(Mesh& mesh, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    mesh.VirtualRedirectTransfer(writer);
    // The record reaches the vector through the cached writer, so writing has to be completed
    // before the bytes are returned.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// False when the reader ran out of bytes.
inline bool StreamedRead(Mesh& mesh, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    mesh.VirtualRedirectTransfer(reader);
    // Bounds are asked for before End closes the read. A false result does not undo anything: the
    // mesh keeps whatever the transfer had set by then.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

// Runs the mesh's own transfer with a generator in place of a reader or writer, so the tree
// follows the same code path as Write. SafeRead takes the result as the description of its bytes.
inline void GenerateTree(Mesh& mesh, TypeTree& tree, uint32_t flags = 0)
{
    TypeTreeGenerator generator(tree, flags, &mesh, sizeof(Mesh));
    mesh.VirtualRedirectTransfer(generator);
}

inline bool SafeRead(Mesh& mesh, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(flags);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    mesh.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds();
}

// A UV sphere of radius 2.5 with normals, tangents, a 2D and a 3D UV set,
// float colours and 32-bit indices.
inline void BuildSphere(Mesh& mesh, int rings, int sectors)
{
    std::vector<Vector3f> p, nrm;
    std::vector<float> tan, uv0, uv1, col;
    // Both loops include their end value, so the seam and the poles have repeated vertices and the
    // UVs reach 1. The count is (rings + 1) * (sectors + 1): 2 rings and 3 sectors give 12
    // vertices.
    for (int r = 0; r <= rings; ++r)
    {
        const float phi = 3.14159265f * float(r) / float(rings);
        for (int s = 0; s <= sectors; ++s)
        {
            const float theta = 6.2831853f * float(s) / float(sectors);
            const Vector3f n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            p.emplace_back(n.x * 2.5f, n.y * 2.5f, n.z * 2.5f);
            nrm.push_back(n);
            // The tangent is the direction of growing theta, and w changes sign from one sector to
            // the next so that both signs are present.
            tan.insert(tan.end(), {-std::sin(theta), 0.0f, std::cos(theta), s % 2 ? 1.0f : -1.0f});
            uv0.insert(uv0.end(), {float(s) / float(sectors), float(r) / float(rings)});
            uv1.insert(uv1.end(), {n.x * 4.0f, n.y, float(s)});
            col.insert(col.end(), {float(r) / float(rings), 0.25f, 1.0f, 0.5f});
        }
    }
    std::vector<uint32_t> idx;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s)
        {
            // a is a vertex and b the one below it in the next ring. With 3 sectors, r = 1 and s =
            // 2 give a = 6 and b = 10, hence the triangles 6, 10, 7 and 7, 10, 11.
            const uint32_t a = uint32_t(r * (sectors + 1) + s), b = a + uint32_t(sectors + 1);
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    // Changing the format drops the indices a mesh holds, so it is set before SetIndices.
    mesh.SetIndexFormat(kMeshIndexFormat32);
    mesh.SetVertices(p.data(), p.size());
    mesh.SetNormals(nrm.data(), nrm.size());
    // The count is in vertices, not floats: tan holds four floats for each.
    mesh.SetTangents(tan.data(), p.size());
    mesh.SetUVs(0, uv0.data(), 2, p.size());
    mesh.SetUVs(1, uv1.data(), 3, p.size());
    mesh.SetColors(col.data(), p.size());
    mesh.SetIndices(idx.data(), static_cast<uint32_t>(idx.size()), 0, kPrimitiveTriangles, 0);
}

// Skin of two bones per vertex, a blend shape and a bind pose.
inline void AddSkinAndShapes(Mesh& mesh)
{
    std::vector<BoneWeights4> skin(mesh.GetVertexCount());
    // The weights sum to 1. The first bone cycles through 0, 1, 2, so vertices 1, 4, 7 and so on
    // name bone 1 twice.
    for (size_t v = 0; v < skin.size(); ++v)
        skin[v] = BoneWeights4{{0.75f, 0.25f, 0, 0}, {int32_t(v % 3), 1, 0, 0}};
    mesh.SetBoneWeights(skin.data(), skin.size());
    BlendShapeData& shapes = mesh.GetWritableBlendShapeData();
    BlendShapeVertex bv;
    // The mesh needs at least four vertices for this index; the smallest seed sphere has 12.
    bv.index = 3;
    bv.vertex = Vector3f(1, 2, 3);
    shapes.vertices.push_back(bv);
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    shapes.channels.push_back(MeshBlendShapeChannel{"smile", 77, 0, 1});
    shapes.fullWeights.push_back(100.0f);
    Matrix4x4f pose;
    // The elements run from 0.5 to 15.5 and all differ, so a swapped or transposed element changes
    // the matrix.
    for (int i = 0; i < 16; ++i)
        pose[i] = float(i) + 0.5f;
    mesh.SetBindPoses(&pose, 1);
}
} // namespace meshserialize
