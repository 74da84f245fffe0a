/*
 * Collects UI geometry in parallel lists, where index i in each channel list describes the same
 * vertex and the index list names vertices by that number. Each path that adds, reads, writes or
 * fills first makes sure the lists are borrowed. Callers append vertices and triangles, or pass
 * whole vertex streams through the canvas renderer, and then copy the result to a mesh with
 * FillMesh. Filling does not empty the lists: Clear does that and keeps them for reuse, while
 * Dispose gives them up. A helper can be used again after Dispose, since the next add borrows a
 * new set.
 */
#include "ui/Core/VertexHelper.h"

#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"

namespace ZeruzUI
{
// Used by the short AddVertex overload for callers that give no normal or tangent: the normal
// points along negative z and the tangent along positive x.
const Vector3 VertexHelper::s_DefaultNormal(0.0f, 0.0f, -1.0f);
const Vector4 VertexHelper::s_DefaultTangent(1.0f, 0.0f, 0.0f, -1.0f);

namespace
{
// Appends to what the list already holds; a null array adds nothing.
template<class T>
void AppendArray(List<T>* list, const Ref<rt::Array<T>>& values)
{
    if (values.Get() == nullptr)
        return;
    for (int32_t i = 0; i < values->get_Length(); ++i)
        list->Add((*values.Get())[i]);
}

// Takes the member by reference so that it can be nulled after the release. A pointer left behind
// could write into a list the pool has since lent to someone else.
template<class T>
void GiveBack(Ref<List<T>>& list)
{
    SharedListPool<T>::Release(list);
    list = nullptr;
}
}  // namespace

// Copies the mesh into the lists, so later edits do not touch it until FillMesh. The mesh's names
// run one ahead of the channels: its uv2 goes to m_Uv1s. Only the indices of submesh 0 are taken.
// A channel the mesh lacks stays shorter than the positions.
void VertexHelper::Ctor(Ref<Mesh> mesh)
{
    EnsureLists();
    AppendArray(m_Positions.Get(), mesh->get_vertices());
    AppendArray(m_Colors.Get(), mesh->get_colors32());
    AppendArray(m_Uv0s.Get(), mesh->get_uv());
    AppendArray(m_Uv1s.Get(), mesh->get_uv2());
    AppendArray(m_Uv2s.Get(), mesh->get_uv3());
    AppendArray(m_Uv3s.Get(), mesh->get_uv4());
    AppendArray(m_Normals.Get(), mesh->get_normals());
    AppendArray(m_Tangents.Get(), mesh->get_tangents());
    AppendArray(m_Indices.Get(), mesh->GetIndices(0));
}

// One flag stands for all nine lists, so they are borrowed and returned as a set. A new channel
// has to be added here, in Dispose and in Clear together.
void VertexHelper::EnsureLists()
{
    if (m_ListsReady)
        return;
    m_Positions = SharedListPool<Vector3>::Get();
    m_Colors = SharedListPool<Color32>::Get();
    m_Uv0s = SharedListPool<Vector2>::Get();
    m_Uv1s = SharedListPool<Vector2>::Get();
    m_Uv2s = SharedListPool<Vector2>::Get();
    m_Uv3s = SharedListPool<Vector2>::Get();
    m_Normals = SharedListPool<Vector3>::Get();
    m_Tangents = SharedListPool<Vector4>::Get();
    m_Indices = SharedListPool<int32_t>::Get();
    m_ListsReady = true;
}

void VertexHelper::Dispose()
{
    // Makes a second Dispose harmless: releasing a list twice could let the pool lend it to two
    // users.
    if (!m_ListsReady)
        return;
    GiveBack(m_Positions);
    GiveBack(m_Colors);
    GiveBack(m_Uv0s);
    GiveBack(m_Uv1s);
    GiveBack(m_Uv2s);
    GiveBack(m_Uv3s);
    GiveBack(m_Normals);
    GiveBack(m_Tangents);
    GiveBack(m_Indices);
    m_ListsReady = false;
}

void VertexHelper::Clear()
{
    // Before the first borrow the references are null, and there is nothing to empty.
    if (!m_ListsReady)
        return;
    m_Positions.Get()->Clear();
    m_Colors.Get()->Clear();
    m_Uv0s.Get()->Clear();
    m_Uv1s.Get()->Clear();
    m_Uv2s.Get()->Clear();
    m_Uv3s.Get()->Clear();
    m_Normals.Get()->Clear();
    m_Tangents.Get()->Clear();
    m_Indices.Get()->Clear();
}

// Needs i to be within each of the eight channel lists, not just the positions. On a new helper
// the lists are borrowed but empty, so no index is valid.
void VertexHelper::ReadVertex(UIVertex* vertex, int32_t i)
{
    EnsureLists();
    vertex->position = m_Positions->get_Item(i);
    vertex->color = m_Colors->get_Item(i);
    vertex->uv0 = m_Uv0s->get_Item(i);
    vertex->uv1 = m_Uv1s->get_Item(i);
    vertex->uv2 = m_Uv2s->get_Item(i);
    vertex->uv3 = m_Uv3s->get_Item(i);
    vertex->normal = m_Normals->get_Item(i);
    vertex->tangent = m_Tangents->get_Item(i);
}

// Replaces a vertex that already exists; it cannot add one.
void VertexHelper::WriteVertex(UIVertex vertex, int32_t i)
{
    EnsureLists();
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0s->set_Item(i, vertex.uv0);
    m_Uv1s->set_Item(i, vertex.uv1);
    m_Uv2s->set_Item(i, vertex.uv2);
    m_Uv3s->set_Item(i, vertex.uv3);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::FillMesh(Ref<Mesh> mesh)
{
    EnsureLists();
    // Old triangles have to go before the new vertices arrive, or they could point past the end of
    // a shorter vertex list. A raise below therefore leaves the mesh empty.
    mesh->Clear();
    // The count has to stay below the limit: 64999 vertices pass and 65000 raise.
    if (m_Positions->get_Count() >= kMaxVertices)
        rt::RaiseNamed("System", "ArgumentException", "Mesh can not have more than 65000 vertices");
    // Vertices go in before the triangles, whose indices refer to them.
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0s);
    mesh->SetUVs(1, m_Uv1s);
    mesh->SetUVs(2, m_Uv2s);
    mesh->SetUVs(3, m_Uv3s);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}

// The streams exist once EnsureLists has run and are never engine objects,
// so the per-vertex calls skip the reference's null test.
void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3, Vector3 normal, Vector4 tangent)
{
    EnsureLists();
    // One entry goes to each of the eight channels, which keeps their counts equal and the vertex
    // index meaningful.
    m_Positions.Get()->Add(position);
    m_Colors.Get()->Add(color);
    m_Uv0s.Get()->Add(uv0);
    m_Uv1s.Get()->Add(uv1);
    m_Uv2s.Get()->Add(uv2);
    m_Uv3s.Get()->Add(uv3);
    m_Normals.Get()->Add(normal);
    m_Tangents.Get()->Add(tangent);
}

// The indices are not checked against the vertex count, so the caller must make sure that the
// vertices exist by the time the mesh is filled.
void VertexHelper::AddTriangle(int32_t i0, int32_t i1, int32_t i2)
{
    EnsureLists();
    m_Indices.Get()->Add(i0);
    m_Indices.Get()->Add(i1);
    m_Indices.Get()->Add(i2);
}

void VertexHelper::AddQuad(Ref<rt::Array<UIVertex>> quad)
{
    // Read before the corners are added, so that it is the index of the first one. With 8 vertices
    // present the corners become 8 to 11 and the triangles (8, 9, 10) and (10, 11, 8), which share
    // the diagonal from 8 to 10. The corners must therefore follow the outline in order.
    const int32_t start = get_vertexCount();
    for (int32_t k = 0; k < 4; ++k)
    {
        const UIVertex& v = (*quad.operator->())[k];
        // This overload stores zero for uv2 and uv3, whatever the corner carries there.
        AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
    }
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddTriangleStream(Ref<List<UIVertex>> stream)
{
    // A null stream returns before any list is borrowed.
    if (stream.Get() == nullptr)
        return;
    EnsureLists();
    ZeruzEngine::CanvasRenderer::SplitUIVertexStreams(stream, m_Positions, m_Colors, m_Uv0s, m_Uv1s, m_Uv2s, m_Uv3s, m_Normals, m_Tangents, m_Indices);
}

void VertexHelper::GetTriangleStream(Ref<List<UIVertex>> stream)
{
    if (stream.Get() == nullptr)
        return;
    EnsureLists();
    ZeruzEngine::CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0s, m_Uv1s, m_Uv2s, m_Uv3s, m_Normals, m_Tangents, m_Indices);
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::VertexHelper)
