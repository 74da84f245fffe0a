// The UI package's mesh builder: eight per-vertex channel lists and one
// index list, all borrowed from the shared list pools on first use and
// given back by Dispose, filling an engine mesh for a canvas renderer.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "ui/Core/CanvasUpdate.h"

namespace ZeruzUI
{
using ZeruzEngine::Color32;
using ZeruzEngine::Mesh;
using ZeruzEngine::UIVertex;
using ZeruzEngine::Vector2;
using ZeruzEngine::Vector3;
using ZeruzEngine::Vector4;

// Whoever creates a helper has to call Dispose when done, or the borrowed lists do not return to
// their pools. The lists are public, but code that changes one channel directly must keep all
// eight at the same length.
struct VertexHelper : System::Object, virtual System::IDisposable
{
    // An exclusive limit, tested in FillMesh only; adding vertices beyond it raises nothing until
    // then.
    static constexpr int32_t kMaxVertices = 65000;

    Ref<List<Vector3>> m_Positions;
    Ref<List<Color32>> m_Colors;
    Ref<List<Vector2>> m_Uv0s;
    Ref<List<Vector2>> m_Uv1s;
    Ref<List<Vector2>> m_Uv2s;
    Ref<List<Vector2>> m_Uv3s;
    Ref<List<Vector3>> m_Normals;
    Ref<List<Vector4>> m_Tangents;
    Ref<List<int32_t>> m_Indices;
    // True exactly while the lists are borrowed: EnsureLists sets it and Dispose clears it. Test
    // this before touching a list without EnsureLists, as the references are null otherwise.
    bool m_ListsReady;

    static const Vector3 s_DefaultNormal;
    static const Vector4 s_DefaultTangent;

    // Borrows nothing, so a helper that is created and never used costs the pools nothing.
    void Ctor() {}
    void Ctor(Ref<Mesh> mesh);
    void EnsureLists();
    void Dispose() override;
    void Clear();
    // Answers 0 without borrowing, so asking for the count of an unused or disposed helper has no
    // side effect.
    int32_t get_vertexCount() { return m_ListsReady ? m_Positions->get_Count() : 0; }
    // Counts indices, not triangles: one AddQuad raises it by 6 and the vertex count by 4.
    int32_t get_currentIndexCount() { return m_ListsReady ? m_Indices->get_Count() : 0; }
    void ReadVertex(UIVertex* vertex, int32_t i);
    void WriteVertex(UIVertex vertex, int32_t i);
    void FillMesh(Ref<Mesh> mesh);
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3, Vector3 normal, Vector4 tangent);
    // Fills the last two texture coordinate sets with zero, then goes through the full overload,
    // as the shorter forms below also do in the end.
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
    {
        AddVertex(position, color, uv0, uv1, Vector2(0, 0), Vector2(0, 0), normal, tangent);
    }
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0) { AddVertex(position, color, uv0, Vector2(0, 0), s_DefaultNormal, s_DefaultTangent); }
    // Takes uv0 and uv1 from the vertex but not uv2 and uv3, which are stored as zero. To keep
    // those two, call the eight-argument form.
    void AddVertex(const UIVertex& v) { AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent); }
    void AddTriangle(int32_t i0, int32_t i1, int32_t i2);
    void AddQuad(Ref<rt::Array<UIVertex>> quad);
    void AddTriangleStream(Ref<List<UIVertex>> stream);
    void GetTriangleStream(Ref<List<UIVertex>> stream);

    ZERUZ_CLASS(VertexHelper, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "VertexHelper")
    {
        // The cast picks the parameterless Ctor out of the two overloads. Of the other members
        // only Dispose, Clear and get_vertexCount are registered as methods, so code that looks
        // methods up through the runtime does not find the adding and filling calls.
        b.Implements<System::IDisposable>()
            .Field("m_Positions", &VertexHelper::m_Positions, rt::kFieldPrivate)
            .Field("m_Colors", &VertexHelper::m_Colors, rt::kFieldPrivate)
            .Field("m_Uv0s", &VertexHelper::m_Uv0s, rt::kFieldPrivate)
            .Field("m_Uv1s", &VertexHelper::m_Uv1s, rt::kFieldPrivate)
            .Field("m_Uv2s", &VertexHelper::m_Uv2s, rt::kFieldPrivate)
            .Field("m_Uv3s", &VertexHelper::m_Uv3s, rt::kFieldPrivate)
            .Field("m_Normals", &VertexHelper::m_Normals, rt::kFieldPrivate)
            .Field("m_Tangents", &VertexHelper::m_Tangents, rt::kFieldPrivate)
            .Field("m_Indices", &VertexHelper::m_Indices, rt::kFieldPrivate)
            .Field("m_ListsReady", &VertexHelper::m_ListsReady, rt::kFieldPrivate)
            .Ctor<static_cast<void (VertexHelper::*)()>(&VertexHelper::Ctor)>()
            .Method<&VertexHelper::Dispose>("Dispose", rt::kMethodPublic)
            .Method<&VertexHelper::Clear>("Clear", rt::kMethodPublic)
            .Method<&VertexHelper::get_vertexCount>("get_vertexCount", rt::kMethodPublic);
    }
};
}  // namespace ZeruzUI
