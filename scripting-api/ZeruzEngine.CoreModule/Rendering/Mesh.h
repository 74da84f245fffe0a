// Meshes as scripts see them: vertex channels written and read as managed
// arrays or lists, index lists per submesh, bounds and blend shapes; and the
// mesh filter that hands a mesh to its renderer.  Every read and write of
// data first asks whether the mesh may be accessed from script; the engine
// reports bad data itself.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
using rt::Ref;

namespace Rendering
{
// A vertex channel.
enum class VertexAttribute : int32_t
{
    // The numbers cross to the engine unchanged, and DefaultDimensionForChannel compares them as
    // plain integers, so renumbering an entry breaks both.
    Position = 0,
    Normal = 1,
    Tangent = 2,
    Color = 3,
    // TexCoord0 to TexCoord7 must stay consecutive, because GetUVChannel adds the uv index to
    // TexCoord0.
    TexCoord0 = 4,
    TexCoord1 = 5,
    TexCoord2 = 6,
    TexCoord3 = 7,
    TexCoord4 = 8,
    TexCoord5 = 9,
    TexCoord6 = 10,
    TexCoord7 = 11,
    // The two blend channels have no default dimension, so the accessors that look one up raise an
    // exception for them.
    BlendWeight = 12,
    BlendIndices = 13,
};
}  // namespace Rendering

// Passed to the engine as a plain number, so the values are fixed; 1 is not used and the entries
// must not be closed up.
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

// A forward declaration is enough because this header only handles pointers to arrays of it.
struct CombineInstance;
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::Rendering::VertexAttribute, ZERUZ_CORE_MODULE, "ZeruzEngine.Rendering", "VertexAttribute")
ZERUZ_ENUM(ZeruzEngine::MeshTopology, ZERUZ_CORE_MODULE, "ZeruzEngine", "MeshTopology")

namespace ZeruzEngine
{
// Declares no data fields: vertices, indices and bounds are asked of the engine on each call, so a
// getter used inside a loop fetches its array again every time. The methods come in layers: Impl
// calls that check nothing, channel and index routines that check access, and the typed properties
// scripts use.
struct Mesh : Object
{
    using VertexAttribute = Rendering::VertexAttribute;
    // How a channel's components cross the boundary.
    enum class InternalVertexChannelType : int32_t
    {
        // Float counts single floats, so a Color needs dimension 4. Color treats a whole Color32
        // as one component, so its dimension is 1.
        Float = 0,
        Color = 2,
    };

    // Makes the engine create an empty mesh bound to this object.
    void Ctor();
    static void Internal_Create(Ref<Mesh> mono);

    // --- internal calls ---
    Ref<rt::Array<int32_t>> GetTrianglesImpl(int32_t submesh, bool applyBaseVertex);
    Ref<rt::Array<int32_t>> GetIndicesImpl(int32_t submesh, bool applyBaseVertex);
    void SetIndicesImpl(int32_t submesh, MeshTopology topology, System::Array* indices, int32_t arraySize, bool calculateBounds,
                        int32_t baseVertex);
    void PrintErrorCantAccessChannel(VertexAttribute channel);
    bool HasChannel(VertexAttribute channel);
    void SetArrayForChannelImpl(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, System::Array* values,
                                int32_t arraySize);
    System::Array* GetAllocArrayFromChannelImpl(VertexAttribute channel, InternalVertexChannelType format, int32_t dim);
    int32_t get_blendShapeCount();
    Ref<System::String> GetBlendShapeName(int32_t shapeIndex);
    int32_t GetBlendShapeIndex(Ref<System::String> blendShapeName);
    bool get_canAccess();
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    void ClearImpl(bool keepVertexLayout);
    void RecalculateBoundsImpl();
    void MarkDynamicImpl();
    void UploadMeshDataImpl(bool markNoLongerReadable);
    void CombineMeshesImpl(rt::Array<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices, bool hasLightmapData);

    Bounds get_bounds();
    void set_bounds(Bounds value);

    // --- channel routines ---
    static int32_t DefaultDimensionForChannel(VertexAttribute channel);
    static VertexAttribute GetUVChannel(int32_t uvIndex);

    // The common path of the vertex getters, which never gives null on its own early exits. T is
    // not checked against format and dim, and the array is relabelled by a cast, so a wrong
    // pairing would misread memory instead of failing.
    template<class T>
    Ref<rt::Array<T>> GetAllocArrayFromChannel(VertexAttribute channel, InternalVertexChannelType format, int32_t dim)
    {
        // Comes before HasChannel so that an unreadable mesh is reported as such and not mistaken
        // for one without the channel.
        if (!get_canAccess())
        {
            PrintErrorCantAccessChannel(channel);
            return rt::NewArray<T>(0);
        }
        // A channel the mesh does not have is no error: nothing is logged and the caller gets an
        // empty array. A mesh without normals therefore gives length 0 from get_normals.
        if (HasChannel(channel))
            return reinterpret_cast<rt::Array<T>*>(GetAllocArrayFromChannelImpl(channel, format, dim));
        return rt::NewArray<T>(0);
    }
    // For element types made of floats only. T must have as many floats as the channel's default
    // dimension, such as Vector3 for Normal or Vector4 for Tangent.
    template<class T>
    Ref<rt::Array<T>> GetAllocArrayFromChannel(VertexAttribute channel)
    {
        return GetAllocArrayFromChannel<T>(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel));
    }
    void SetSizedArrayForChannel(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, System::Array* values,
                                 int32_t valuesCount);
    // Writes the array's full length, and a null array goes down with a count of 0. The dimension
    // follows the channel and not T, so callers must pair them correctly.
    template<class T>
    void SetArrayForChannel(VertexAttribute channel, rt::Array<T>* values)
    {
        SetSizedArrayForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel),
                                reinterpret_cast<System::Array*>(values), values != nullptr ? values->get_Length() : 0);
    }
    // The count comes from the list and not from the array behind it, since that array may have
    // unused slots at its end; a list of 3 in an array of 4 must write 3.
    template<class T>
    void SetListForChannel(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, System::Collections::Generic::List<T>* values)
    {
        SetSizedArrayForChannel(channel, format, dim, ExtractListArray(values), values != nullptr ? values->get_Count() : 0);
    }
    template<class T>
    void SetListForChannel(VertexAttribute channel, System::Collections::Generic::List<T>* values)
    {
        SetListForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values);
    }
    static System::Array* ExtractListArray(System::Object* list);

    // --- channels ---
    Ref<rt::Array<Vector3>> get_vertices() { return GetAllocArrayFromChannel<Vector3>(VertexAttribute::Position); }
    void set_vertices(Ref<rt::Array<Vector3>> value) { SetArrayForChannel(VertexAttribute::Position, value.Get()); }
    void SetVertices(Ref<System::Collections::Generic::List<Vector3>> inVertices) { SetListForChannel(VertexAttribute::Position, inVertices.Get()); }
    Ref<rt::Array<Vector3>> get_normals() { return GetAllocArrayFromChannel<Vector3>(VertexAttribute::Normal); }
    void SetNormals(Ref<System::Collections::Generic::List<Vector3>> inNormals) { SetListForChannel(VertexAttribute::Normal, inNormals.Get()); }
    // Tangents take four components, unlike normals, because the default dimension of channel 2 is
    // 4.
    Ref<rt::Array<Vector4>> get_tangents() { return GetAllocArrayFromChannel<Vector4>(VertexAttribute::Tangent); }
    void SetTangents(Ref<System::Collections::Generic::List<Vector4>> inTangents) { SetListForChannel(VertexAttribute::Tangent, inTangents.Get()); }
    // Reads the colour channel as four floats per vertex; get_colors32 reads the same channel as
    // packed colours.
    Ref<rt::Array<Color>> get_colors() { return GetAllocArrayFromChannel<Color>(VertexAttribute::Color); }
    void set_colors(Ref<rt::Array<Color>> value) { SetArrayForChannel(VertexAttribute::Color, value.Get()); }
    Ref<rt::Array<Color32>> get_colors32()
    {
        // Format and dimension are given outright, because the default of Float with 4 would
        // describe sixteen bytes per element and not a Color32.
        return GetAllocArrayFromChannel<Color32>(VertexAttribute::Color, InternalVertexChannelType::Color, 1);
    }
    void SetColors(Ref<System::Collections::Generic::List<Color32>> inColors)
    {
        // Must use the same format and dimension as get_colors32, since both describe Color32
        // elements.
        SetListForChannel(VertexAttribute::Color, InternalVertexChannelType::Color, 1, inColors.Get());
    }
    Ref<rt::Array<Vector2>> get_uv() { return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord0); }
    void set_uv(Ref<rt::Array<Vector2>> value) { SetArrayForChannel(VertexAttribute::TexCoord0, value.Get()); }
    // The property names count from 1 and the channels from 0, so uv2 is TexCoord1 and uv4 is
    // TexCoord3.
    Ref<rt::Array<Vector2>> get_uv2() { return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord1); }
    Ref<rt::Array<Vector2>> get_uv3() { return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord2); }
    Ref<rt::Array<Vector2>> get_uv4() { return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord3); }
    // Here the channel counts from 0, so SetUVs(1, list) writes what get_uv2 reads. Dimension 2
    // matches the Vector2 elements.
    void SetUVs(int32_t channel, Ref<System::Collections::Generic::List<Vector2>> uvs) { SetUvsImpl(channel, 2, uvs.Get()); }
    void SetUvsImpl(int32_t uvIndex, int32_t dim, System::Collections::Generic::List<Vector2>* uvs);

    // --- indices ---
    void PrintErrorCantAccessIndices();
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    // This and the indices variant make the same test and differ only in the word the error
    // message uses.
    bool CheckCanAccessSubmeshTriangles(int32_t submesh) { return CheckCanAccessSubmesh(submesh, true); }
    bool CheckCanAccessSubmeshIndices(int32_t submesh) { return CheckCanAccessSubmesh(submesh, false); }
    Ref<rt::Array<int32_t>> get_triangles();
    void set_triangles(Ref<rt::Array<int32_t>> value);
    // By default the base vertex is applied to the indices, as it is in get_triangles.
    Ref<rt::Array<int32_t>> GetIndices(int32_t submesh) { return GetIndices(submesh, true); }
    Ref<rt::Array<int32_t>> GetIndices(int32_t submesh, bool applyBaseVertex);
    // The short form recalculates the bounds and adds no base vertex offset.
    void SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh) { SetTriangles(triangles, submesh, true, 0); }
    void SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex);
    // Fixes the topology to triangles and otherwise passes everything on; the access and submesh
    // checks belong to SetTriangles.
    void SetTrianglesImpl(int32_t submesh, System::Array* triangles, int32_t arraySize, bool calculateBounds, int32_t baseVertex)
    {
        SetIndicesImpl(submesh, MeshTopology::Triangles, triangles, arraySize, calculateBounds, baseVertex);
    }

    // --- whole mesh ---
    void Clear() { ClearImpl(true); }
    void RecalculateBounds();
    void MarkDynamic()
    {
        // An unreadable mesh is skipped without a log message, unlike in RecalculateBounds, so the
        // caller gets no sign that nothing happened.
        if (get_canAccess())
            MarkDynamicImpl();
    }
    void UploadMeshData(bool markNoLongerReadable)
    {
        // Also skips an unreadable mesh silently.
        if (get_canAccess())
            UploadMeshDataImpl(markNoLongerReadable);
    }
    // The short form merges the submeshes, uses the instances' matrices and leaves lightmap data
    // out. It goes straight to the engine with no access check on this side.
    void CombineMeshes(rt::Array<CombineInstance>* combine) { CombineMeshesImpl(combine, true, true, false); }

    ZERUZ_CLASS(Mesh, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Mesh")
    {
        b.Ctor<&Mesh::Ctor>();
        // Each entry takes a method's address without a cast, which works only while that name has
        // a single overload. Giving a listed method a second overload means choosing one here with
        // static_cast.
        b.Method<&Mesh::get_vertices>("get_vertices", rt::kMethodPublic)
            .Method<&Mesh::set_vertices>("set_vertices", rt::kMethodPublic)
            .Method<&Mesh::get_triangles>("get_triangles", rt::kMethodPublic)
            .Method<&Mesh::set_triangles>("set_triangles", rt::kMethodPublic)
            .Method<&Mesh::get_uv>("get_uv", rt::kMethodPublic)
            .Method<&Mesh::set_uv>("set_uv", rt::kMethodPublic)
            .Method<&Mesh::get_vertexCount>("get_vertexCount", rt::kMethodPublic)
            .Method<&Mesh::get_subMeshCount>("get_subMeshCount", rt::kMethodPublic)
            .Method<&Mesh::get_bounds>("get_bounds", rt::kMethodPublic)
            .Method<&Mesh::RecalculateBounds>("RecalculateBounds", rt::kMethodPublic)
            .Method<&Mesh::Clear>("Clear", rt::kMethodPublic);
    }
};

// Holds the mesh a mesh renderer on the same game object draws.
struct MeshFilter : Component
{
    // Gives the mesh that is assigned to the filter, not a private copy, so editing it affects
    // other users of the same mesh.
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> value);
    // The filter's own copy of its mesh, made on first access.
    Ref<Mesh> get_mesh();
    void set_mesh(Ref<Mesh> value);
    // Named by the engine's class table so the class stays in the build.
    void DontStripMeshFilter() {}

    ZERUZ_CLASS(MeshFilter, Component, ZERUZ_CORE_MODULE, "ZeruzEngine", "MeshFilter")
    {
        b.Method<&MeshFilter::get_sharedMesh>("get_sharedMesh", rt::kMethodPublic)
            .Method<&MeshFilter::set_sharedMesh>("set_sharedMesh", rt::kMethodPublic)
            .Method<&MeshFilter::get_mesh>("get_mesh", rt::kMethodPublic)
            .Method<&MeshFilter::set_mesh>("set_mesh", rt::kMethodPublic)
            .Method<&MeshFilter::DontStripMeshFilter>("DontStripMeshFilter");
    }
};
}  // namespace ZeruzEngine
