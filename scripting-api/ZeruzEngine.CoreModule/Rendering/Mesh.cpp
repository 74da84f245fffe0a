/*
 * Gives the mesh and mesh filter wrappers their bodies, most of them thin calls into the engine
 * found by a textual method signature. Reads and writes of vertex or index data first ask
 * get_canAccess; a refused write is logged and dropped, and a refused read gives an empty array.
 * Vertex writes meet in SetSizedArrayForChannel and index writes in SetIndicesImpl, each taking an
 * untyped array plus a count. The Impl methods check nothing themselves, so new callers must pass
 * the gate first.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace ZeruzEngine
{
namespace
{
// Native signatures for the internal calls below. Booleans cross as int32_t 0 or 1 and objects as
// raw pointers. The engine method is named by a string, so the compiler cannot notice a typedef
// that disagrees with the parameter list in that string.
typedef void MeshCreateFn(void*);
typedef System::Array* MeshIndicesFn(void*, int32_t, int32_t);
typedef void MeshSetIndicesFn(void*, int32_t, MeshTopology, System::Array*, int32_t, int32_t, int32_t);
typedef void MeshChannelFn(void*, Rendering::VertexAttribute);
typedef int32_t MeshChannelQueryFn(void*, Rendering::VertexAttribute);
typedef void MeshSetChannelFn(void*, Rendering::VertexAttribute, Mesh::InternalVertexChannelType, int32_t, System::Array*, int32_t);
typedef System::Array* MeshGetChannelFn(void*, Rendering::VertexAttribute, Mesh::InternalVertexChannelType, int32_t);
typedef int32_t MeshIntFn(void*);
typedef void MeshVoidFn(void*);
typedef void MeshFlagFn(void*, int32_t);
typedef System::String* MeshNameFn(void*, int32_t);
typedef int32_t MeshIndexOfFn(void*, System::String*);
typedef void MeshBoundsFn(void*, Bounds*);
typedef void MeshCombineFn(void*, System::Array*, int32_t, int32_t, int32_t);
typedef System::Array* MeshListArrayFn(System::Object*);
typedef void* MeshFilterGetFn(void*);
typedef void MeshFilterSetFn(void*, void*);

// The engine hands back an object pointer as void*, so it is first read as System::Object and only
// then cast down to Mesh; a direct cast would skip any base class adjustment. Null stays null.
Ref<Mesh> MeshApiFromEngine(void* managed)
{
    return static_cast<Mesh*>(static_cast<System::Object*>(managed));
}

// Both arguments go into the array even when arg1 is left out, so a format with only {0} simply
// has a spare null behind it.
Ref<System::String> MeshApiMessage(const char* format, Ref<System::Object> arg0, Ref<System::Object> arg1 = nullptr)
{
    return Api::Format(format, Api::ObjectArray({arg0, arg1}).Get());
}
}  // namespace

void Mesh::Ctor()
{
    Internal_Create(this);
}

void Mesh::Internal_Create(Ref<Mesh> mono)
{
    ZERUZ_INTERNAL_CALL(MeshCreateFn, "ZeruzEngine.Mesh::Internal_Create(ZeruzEngine.Mesh)")(static_cast<System::Object*>(mono.Get()));
}

// Does no access check; get_triangles does that first and passes submesh -1 to mean the whole
// mesh. The reinterpret_cast converts nothing, so the engine's array must really hold int32_t
// elements.
Ref<rt::Array<int32_t>> Mesh::GetTrianglesImpl(int32_t submesh, bool applyBaseVertex)
{
    return reinterpret_cast<rt::Array<int32_t>*>(ZERUZ_INTERNAL_CALL(MeshIndicesFn, "ZeruzEngine.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)")(
        this, submesh, applyBaseVertex ? 1 : 0));
}

Ref<rt::Array<int32_t>> Mesh::GetIndicesImpl(int32_t submesh, bool applyBaseVertex)
{
    return reinterpret_cast<rt::Array<int32_t>*>(ZERUZ_INTERNAL_CALL(MeshIndicesFn, "ZeruzEngine.Mesh::GetIndicesImpl(System.Int32,System.Boolean)")(
        this, submesh, applyBaseVertex ? 1 : 0));
}

// The count travels apart from the array because a list's backing array can be longer than the
// list: 6 indices may sit in an array of 8, and only arraySize tells the engine to stop at 6.
void Mesh::SetIndicesImpl(int32_t submesh, MeshTopology topology, System::Array* indices, int32_t arraySize, bool calculateBounds,
                          int32_t baseVertex)
{
    ZERUZ_INTERNAL_CALL(MeshSetIndicesFn,
                        "ZeruzEngine.Mesh::SetIndicesImpl(System.Int32,ZeruzEngine.MeshTopology,System.Array,System.Int32,System.Boolean,System.Int32)")(
        this, submesh, topology, indices, arraySize, calculateBounds ? 1 : 0, baseVertex);
}

void Mesh::PrintErrorCantAccessChannel(VertexAttribute channel)
{
    ZERUZ_INTERNAL_CALL(MeshChannelFn, "ZeruzEngine.Mesh::PrintErrorCantAccessChannel(ZeruzEngine.Rendering.VertexAttribute)")(this, channel);
}

bool Mesh::HasChannel(VertexAttribute channel)
{
    return ZERUZ_INTERNAL_CALL(MeshChannelQueryFn, "ZeruzEngine.Mesh::HasChannel(ZeruzEngine.Rendering.VertexAttribute)")(this, channel) != 0;
}

// As with indices, arraySize is the number of elements in use and may be smaller than the array's
// length. The element type is lost here, so format and dim are all that describe the data.
void Mesh::SetArrayForChannelImpl(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, System::Array* values,
                                  int32_t arraySize)
{
    ZERUZ_INTERNAL_CALL(MeshSetChannelFn,
                        "ZeruzEngine.Mesh::SetArrayForChannelImpl(ZeruzEngine.Rendering.VertexAttribute,ZeruzEngine.Mesh/InternalVertexChannelType,"
                        "System.Int32,System.Array,System.Int32)")(this, channel, format, dim, values, arraySize);
}

// The result is untyped and GetAllocArrayFromChannel relabels it as an array of T without
// checking, so format and dim must describe T exactly, such as Float with 3 for Vector3.
System::Array* Mesh::GetAllocArrayFromChannelImpl(VertexAttribute channel, InternalVertexChannelType format, int32_t dim)
{
    return ZERUZ_INTERNAL_CALL(MeshGetChannelFn,
                               "ZeruzEngine.Mesh::GetAllocArrayFromChannelImpl(ZeruzEngine.Rendering.VertexAttribute,ZeruzEngine.Mesh/"
                               "InternalVertexChannelType,System.Int32)")(this, channel, format, dim);
}

int32_t Mesh::get_blendShapeCount()
{
    return ZERUZ_INTERNAL_CALL(MeshIntFn, "ZeruzEngine.Mesh::get_blendShapeCount()")(this);
}

Ref<System::String> Mesh::GetBlendShapeName(int32_t shapeIndex)
{
    return ZERUZ_INTERNAL_CALL(MeshNameFn, "ZeruzEngine.Mesh::GetBlendShapeName(System.Int32)")(this, shapeIndex);
}

int32_t Mesh::GetBlendShapeIndex(Ref<System::String> blendShapeName)
{
    return ZERUZ_INTERNAL_CALL(MeshIndexOfFn, "ZeruzEngine.Mesh::GetBlendShapeIndex(System.String)")(this, blendShapeName.Get());
}

// The gate for script access to mesh data. It is asked of the engine on each call and not cached,
// so a change on the engine's side is seen by the next read or write.
bool Mesh::get_canAccess()
{
    return ZERUZ_INTERNAL_CALL(MeshIntFn, "ZeruzEngine.Mesh::get_canAccess()")(this) != 0;
}

int32_t Mesh::get_vertexCount()
{
    return ZERUZ_INTERNAL_CALL(MeshIntFn, "ZeruzEngine.Mesh::get_vertexCount()")(this);
}

int32_t Mesh::get_subMeshCount()
{
    return ZERUZ_INTERNAL_CALL(MeshIntFn, "ZeruzEngine.Mesh::get_subMeshCount()")(this);
}

void Mesh::ClearImpl(bool keepVertexLayout)
{
    ZERUZ_INTERNAL_CALL(MeshFlagFn, "ZeruzEngine.Mesh::ClearImpl(System.Boolean)")(this, keepVertexLayout ? 1 : 0);
}

void Mesh::RecalculateBoundsImpl()
{
    ZERUZ_INTERNAL_CALL(MeshVoidFn, "ZeruzEngine.Mesh::RecalculateBoundsImpl()")(this);
}

void Mesh::MarkDynamicImpl()
{
    ZERUZ_INTERNAL_CALL(MeshVoidFn, "ZeruzEngine.Mesh::MarkDynamicImpl()")(this);
}

void Mesh::UploadMeshDataImpl(bool markNoLongerReadable)
{
    ZERUZ_INTERNAL_CALL(MeshFlagFn, "ZeruzEngine.Mesh::UploadMeshDataImpl(System.Boolean)")(this, markNoLongerReadable ? 1 : 0);
}

void Mesh::CombineMeshesImpl(rt::Array<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices, bool hasLightmapData)
{
    ZERUZ_INTERNAL_CALL(MeshCombineFn,
                        "ZeruzEngine.Mesh::CombineMeshesImpl(ZeruzEngine.CombineInstance[],System.Boolean,System.Boolean,System.Boolean)")(
        this, reinterpret_cast<System::Array*>(combine), mergeSubMeshes ? 1 : 0, useMatrices ? 1 : 0, hasLightmapData ? 1 : 0);
}

Bounds Mesh::get_bounds()
{
    // The engine fills the struct through its address, so it starts as a zero-sized box at the
    // origin rather than as uninitialised memory.
    Bounds result(Vector3(0, 0, 0), Vector3(0, 0, 0));
    ZERUZ_INTERNAL_CALL(MeshBoundsFn, "ZeruzEngine.Mesh::get_bounds_Injected(ZeruzEngine.Bounds&)")(this, &result);
    return result;
}

void Mesh::set_bounds(Bounds value)
{
    // The address is that of this call's own parameter, so it is valid only until the call
    // returns.
    ZERUZ_INTERNAL_CALL(MeshBoundsFn, "ZeruzEngine.Mesh::set_bounds_Injected(ZeruzEngine.Bounds&)")(this, &value);
}

// Gives the number of floats per vertex: Position (0) gives 3, Tangent (2) gives 4 and TexCoord3
// (7) gives 2. BlendWeight (12) and BlendIndices (13) have no default and raise ArgumentException.
// The typed accessors depend on these numbers matching their element types.
int32_t Mesh::DefaultDimensionForChannel(VertexAttribute channel)
{
    const int32_t c = static_cast<int32_t>(channel);
    if (c == 0 || c == 1)
        return 3;
    if (c == 2 || c == 3)
        return 4;
    if (c >= 4 && c <= 11)
        return 2;
    rt::RaiseNamed("System", "ArgumentException", "DefaultDimensionForChannel called for bad channel (Parameter 'channel')");
}

Rendering::VertexAttribute Mesh::GetUVChannel(int32_t uvIndex)
{
    // The unsigned cast folds both range checks into one: -1 becomes 4294967295 and fails the same
    // test as 8.
    if (static_cast<uint32_t>(uvIndex) >= 8u)
        rt::RaiseNamed("System", "ArgumentException", "GetUVChannel called for bad uvIndex (Parameter 'uvIndex')");
    // Works because the eight texture channels are numbered without gaps: index 3 gives 4 + 3 = 7,
    // which is TexCoord3.
    return static_cast<VertexAttribute>(static_cast<int32_t>(VertexAttribute::TexCoord0) + uvIndex);
}

// Array and list writes for every channel end here, which makes this the one place where vertex
// writes are gated. A refused write raises nothing: the engine prints the error and the channel is
// not touched.
void Mesh::SetSizedArrayForChannel(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, System::Array* values,
                                   int32_t valuesCount)
{
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dim, values, valuesCount);
    else
        PrintErrorCantAccessChannel(channel);
}

// Gives the list's backing array without trimming it, so callers must pass the list's own count
// alongside and never the array's length.
System::Array* Mesh::ExtractListArray(System::Object* list)
{
    return ZERUZ_INTERNAL_CALL(MeshListArrayFn, "ZeruzEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)")(list);
}

void Mesh::SetUvsImpl(int32_t uvIndex, int32_t dim, System::Collections::Generic::List<Vector2>* uvs)
{
    // Tested before GetUVChannel so that a bad index from a script is logged and ignored;
    // GetUVChannel would raise an exception for it.
    if (uvIndex < 0 || uvIndex > 7)
    {
        Debug::LogError(Api::Str("The uv index is invalid. Must be in the range 0 to 7."));
        return;
    }
    SetListForChannel(GetUVChannel(uvIndex), InternalVertexChannelType::Float, dim, uvs);
}

void Mesh::PrintErrorCantAccessIndices()
{
    Debug::LogError(MeshApiMessage("Not allowed to access triangles/indices on mesh '{0}' (isReadable is false; Read/Write must be enabled in import settings)",
                                   get_name()));
}

// Access is tested before the index, so an unreadable mesh reports that reason whatever submesh
// was asked for. With two submeshes only 0 and 1 pass; -1 is refused here, so the whole-mesh form
// is reached only through the triangles property.
bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return false;
    }
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    // The flag only picks the word in the message. The mesh goes along as the log entry's context
    // object.
    Debug::LogError(MeshApiMessage("Failed getting {0}. Submesh index is out of bounds.", Api::Str(errorAboutTriangles ? "triangles" : "indices")),
                    this);
    return false;
}

Ref<rt::Array<int32_t>> Mesh::get_triangles()
{
    if (get_canAccess())
        return GetTrianglesImpl(-1, true);
    // A refused read logs and returns an empty array, so callers can loop over the result without
    // a null test.
    PrintErrorCantAccessIndices();
    return rt::NewArray<int32_t>(0);
}

void Mesh::set_triangles(Ref<rt::Array<int32_t>> value)
{
    // Submesh -1 addresses the whole mesh. A null array is passed on with length 0, the bounds are
    // recalculated and no base vertex offset is added.
    if (get_canAccess())
        SetIndicesImpl(-1, MeshTopology::Triangles, reinterpret_cast<System::Array*>(value.Get()), value ? value->get_Length() : 0, true, 0);
    else
        PrintErrorCantAccessIndices();
}

Ref<rt::Array<int32_t>> Mesh::GetIndices(int32_t submesh, bool applyBaseVertex)
{
    if (CheckCanAccessSubmeshIndices(submesh))
        return GetIndicesImpl(submesh, applyBaseVertex);
    return rt::NewArray<int32_t>(0);
}

void Mesh::SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex)
{
    // A failed check has already logged its reason, so the call just ends and the old triangles
    // stay.
    if (CheckCanAccessSubmeshTriangles(submesh))
        SetTrianglesImpl(submesh, ExtractListArray(triangles.Get()), triangles ? triangles->get_Count() : 0, calculateBounds, baseVertex);
}

void Mesh::RecalculateBounds()
{
    if (get_canAccess())
        RecalculateBoundsImpl();
    else
        Debug::LogError(MeshApiMessage("Not allowed to call RecalculateBounds() on mesh '{0}'", get_name()));
}

// --- MeshFilter ------------------------------------------------------------------------

Ref<Mesh> MeshFilter::get_sharedMesh()
{
    // Hands over the mesh the engine names, without asking for a copy; changes made to it show
    // wherever that mesh is used.
    return MeshApiFromEngine(ZERUZ_INTERNAL_CALL(MeshFilterGetFn, "ZeruzEngine.MeshFilter::get_sharedMesh()")(this));
}

void MeshFilter::set_sharedMesh(Ref<Mesh> value)
{
    // The upcast to System::Object gives the engine the same base pointer that MeshApiFromEngine
    // expects on the way back. A null value stays null.
    ZERUZ_INTERNAL_CALL(MeshFilterSetFn, "ZeruzEngine.MeshFilter::set_sharedMesh(ZeruzEngine.Mesh)")(this, static_cast<System::Object*>(value.Get()));
}

Ref<Mesh> MeshFilter::get_mesh()
{
    return MeshApiFromEngine(ZERUZ_INTERNAL_CALL(MeshFilterGetFn, "ZeruzEngine.MeshFilter::get_mesh()")(this));
}

void MeshFilter::set_mesh(Ref<Mesh> value)
{
    ZERUZ_INTERNAL_CALL(MeshFilterSetFn, "ZeruzEngine.MeshFilter::set_mesh(ZeruzEngine.Mesh)")(this, static_cast<System::Object*>(value.Get()));
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::MeshFilter)
