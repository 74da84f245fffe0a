// The mesh calls scripts make by name: channels into and out of managed
// arrays, indices, combining, creation, access errors and blend-shape names.
#include "Runtime/Graphics/Mesh/ScriptBindings/MeshBindings.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// Indexed by channel number, so the order must follow the channel numbering. Both users test the
// channel against kVertexChannelCount before indexing; a channel added to that count needs an
// entry here, or they would read past the table.
const char* const kChannelPropertyNames[14] = {"vertices", "normals", "tangents", "colors", "uv", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7",
    "uv8", "blend weights", "blend indices"};

// Only logs. It neither raises a script exception nor stops the caller, which has to return by
// itself.
void PrintErrorCantAccessMesh(const Mesh& mesh, const char* what)
{
    ErrorStringMsg("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)", what,
        mesh.GetName());
}

// A bad index yields a newly built string, not an error. Mesh_GetBlendShapeName tests the index
// first, so scripts get an exception instead.
core::string GetBlendShapeChannelName(const BlendShapeData& data, int index)
{
    if (index < 0 || size_t(index) >= data.channels.size())
        return core::string(kMemString);
    return data.channels[size_t(index)].name;
}

// Linear search by exact bytes, so case matters. If two channels share a name, the lower index
// wins; no match gives -1.
int FindBlendShapeChannel(const BlendShapeData& data, const core::string& name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
    {
        const core::string& n = data.channels[i].name;
        // Sizes are compared first so that memcmp reads no further than either string's end.
        if (n.size() == name.size() && std::memcmp(n.c_str(), name.c_str(), n.size()) == 0)
            return int(i);
    }
    return -1;
}

namespace
{
// The managed element layouts.
struct MeshManagedCombineInstance
{
    // The source mesh crosses as an instance ID, not a pointer; Mesh_CombineMeshesImpl looks it
    // up.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    float transform[16];
    // These two vectors are read only when the call passes hasLightmapData.
    float lightmapScaleOffset[4];
    float realtimeLightmapScaleOffset[4];
};
// 4 + 4 + 64 + 16 + 16 = 104. The managed array is read as an array of this struct, so a changed
// size would shift each record after the first.
static_assert(sizeof(MeshManagedCombineInstance) == 104, "the managed record is 104 bytes");

// Gives null when the element class is not found. Callers pass the result on to MeshArrayData,
// which accepts null, so the script simply receives null.
ScriptingArrayPtr MeshNewArray(const char* elementName, size_t elementSize, uint32_t count)
{
    ScriptingClassPtr element = GetCoreModuleElementClass(elementName);
    if (element == nullptr)
        return nullptr;
    return ScriptingArrayNew(element, int(elementSize), count);
}

// An empty array has no element 0 to point at, so it gives null just as a null array does. Callers
// take null as nothing to fill.
void* MeshArrayData(ScriptingArrayPtr array, size_t elementSize)
{
    return array != nullptr && ScriptingArrayLength(array) != 0 ? ScriptingArrayElementPtr(array, 0, int(elementSize)) : nullptr;
}

// The unsigned indices go out as int32 elements. Both are 4 bytes wide, so the buffer is handed
// over as it is, with no conversion pass.
ScriptingArrayPtr MeshIndicesToManaged(const dynamic_array<uint32_t>& indices)
{
    CommonScriptingClasses common;
    FillCommonScriptingClasses(common);
    return EngineArrayToManaged(common.int32, indices.data(), indices.size(), sizeof(uint32_t));
}
}  // namespace

namespace MeshBindings
{
// Builds a new managed array with one element per vertex and fills it from the mesh. Colours are
// handled first because they have their own element types and ignore dimension; the other channels
// ignore format and always come out as floats. The result is null for an unknown channel, a
// dimension outside 2 to 4, or an element class that is not found.
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int channel, int format, int dimension)
{
    const uint32_t count = mesh.GetVertexCount();
    if (channel == kVertexChannelColor)
    {
        // A nonzero format selects 4 bytes per colour; 0 selects four floats, 16 bytes.
        if (format != 0)
        {
            ScriptingArrayPtr array = MeshNewArray("Color32", 4, count);
            if (void* data = MeshArrayData(array, 4))
                mesh.GetColors32(static_cast<uint8_t*>(data));
            return array;
        }
        ScriptingArrayPtr array = MeshNewArray("Color", 16, count);
        if (void* data = MeshArrayData(array, 16))
            mesh.GetColors(static_cast<float*>(data));
        return array;
    }
    // Must come before the channel is used as a shift count and as a channel index further down.
    if (channel < 0 || channel >= kVertexChannelCount)
        return nullptr;
    const char* element = dimension == 2 ? "Vector2" : dimension == 3 ? "Vector3" : dimension == 4 ? "Vector4" : nullptr;
    if (element == nullptr)
        return nullptr;
    // Dimension 3 gives 12 bytes, the packed size of a Vector3 element.
    const size_t elementSize = sizeof(float) * size_t(dimension);
    ScriptingArrayPtr array = MeshNewArray(element, elementSize, count);
    void* data = MeshArrayData(array, elementSize);
    const VertexData& source = mesh.GetVertexData();
    // Null data means either no array or no vertices. In both cases, and when the mesh holds no
    // vertex bytes, the array goes back without a conversion.
    if (data == nullptr || source.GetDataPtr() == nullptr)
        return array;
    // Describes the destination: one float channel of the requested dimension. The address given
    // to the conversion is the managed array's own first element, so the values land there without
    // a further copy.
    VertexData single;
    single.InitSingleChannel(count, channel, ChannelFormat{kVertexFormatFloat, uint8_t(dimension)});
    // An absent channel reads as Float of dimension 0: every component 0.
    ConvertVertexData(count, 1u << channel, source, source.GetDataPtr(), single, static_cast<uint8_t*>(data));
    return array;
}

// Sends the values to the setter for the channel. Format matters only for colours and dimension
// only for UVs; the element type of positions, normals and tangents is fixed by the casts, so the
// caller must supply a matching array.
void SetArrayForChannel(Mesh& mesh, int channel, int format, int dimension, const void* values, int count)
{
    // A null pointer forces the count to 0, so no setter is told to read elements that are not
    // there.
    const size_t n = values != nullptr && count > 0 ? size_t(count) : 0;
    switch (channel)
    {
        case kVertexChannelPosition: mesh.SetVertices(static_cast<const Vector3f*>(values), n); return;
        case kVertexChannelNormal: mesh.SetNormals(static_cast<const Vector3f*>(values), n); return;
        case kVertexChannelTangent: mesh.SetTangents(static_cast<const float*>(values), n); return;
        case kVertexChannelColor:
            if (format != 0)
                mesh.SetColors32(static_cast<const uint8_t*>(values), n);
            else
                mesh.SetColors(static_cast<const float*>(values), n);
            return;
        default: break;
    }
    // The eight UV channels are numbered in a row, so subtracting the first one gives the UV set,
    // 0 to 7.
    if (channel >= kVertexChannelTexCoord0 && channel <= kVertexChannelTexCoord7)
    {
        // Null is tested before the dimension, so a null call reaches SetUVs whatever dimension
        // came with it. Values with a dimension outside 2 to 4 are dropped without a message,
        // because the return below also skips the error at the end.
        if (values == nullptr)
            mesh.SetUVs(channel - kVertexChannelTexCoord0, nullptr, 2, 0);
        else if (dimension >= 2 && dimension <= 4)
            mesh.SetUVs(channel - kVertexChannelTexCoord0, static_cast<const float*>(values), dimension, n);
        return;
    }
    // Reached by channels that neither the switch nor the UV range covers, and by numbers that are
    // no channel at all.
    ErrorString("Mesh component setting not implemented");
}

// The range test guards the name table, since the channel number comes straight from the script.
void PrintErrorCantAccessChannel(const Mesh& mesh, int channel)
{
    PrintErrorCantAccessMesh(mesh, channel >= 0 && channel < kVertexChannelCount ? kChannelPropertyNames[channel] : "");
}

// An entry in the vertex layout is not enough: the low four bits of its dimension must also be
// nonzero. A dimension of 3 counts as present, while 16 masks to 0 and counts as absent.
bool HasChannel(const Mesh& mesh, int channel)
{
    if (channel < 0 || channel >= kVertexChannelCount)
        return false;
    const VertexData& vd = mesh.GetVertexData();
    return vd.HasChannel(channel) && (vd.GetChannel(channel).dimension & 15u) != 0;
}

// Gives -1 both for a mesh without blend shapes and for a name that is not found.
int GetBlendShapeIndex(const Mesh& mesh, const core::string& name)
{
    const BlendShapeData& data = mesh.GetBlendShapeData();
    return data.channels.empty() ? -1 : FindBlendShapeChannel(data, name);
}
}  // namespace MeshBindings

// --- the calls by name -----------------------------------------------------------------

namespace
{
// Shows the pattern of most calls below: BindingCall runs the lambda with an exception slot,
// BindingSelf turns the script object into a Mesh, and a null mesh ends the call with a neutral
// result before anything is read or changed.
ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? MeshBindings::GetAllocArrayFromChannel(*mesh, channel, format, dimension) : nullptr;
    });
}

// Checks the script's count against the array, then hands a raw pointer to
// MeshBindings::SetArrayForChannel. A count below the array length is allowed and uses only the
// first elements. The element type is not checked here; channel, format and dimension decide how
// the bytes are read.
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values,
    int32_t count)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh == nullptr)
            return;
        // The count is the caller's word; the array must hold that many
        // elements before any is read.
        const uintptr_t length = values != nullptr ? ScriptingArrayLength(values) : 0;
        // The test count > 0 comes before the cast, since a negative count would turn into a huge
        // unsigned number. With 100 elements and a count of 120 the call logs an error tied to
        // this mesh and leaves the mesh as it was.
        if (values != nullptr && count > 0 && uintptr_t(count) > length)
        {
            char text[192];
            std::snprintf(text, sizeof(text), "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                channel >= 0 && channel < kVertexChannelCount ? kChannelPropertyNames[channel] : "");
            DebugStringToFile(text, 0, __FILE__, __LINE__, kError, mesh->GetInstanceID());
            return;
        }
        const int32_t n = count < 0 ? 0 : count;
        // Element size 1 is enough because only element 0 is asked for, and its offset is 0 at any
        // size. An empty array gives null here, so SetArrayForChannel treats it like a null one.
        const void* data = length != 0 ? ScriptingArrayElementPtr(values, 0, 1) : nullptr;
        MeshBindings::SetArrayForChannel(*mesh, channel, format, dimension, values != nullptr ? data : nullptr, n);
    });
}

// Sub-mesh -1 asks for the triangles of the whole mesh, and applyBaseVertex is then ignored. Any
// other value selects a single sub-mesh.
ScriptingArrayPtr Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t applyBaseVertex)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh == nullptr)
            return nullptr;
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        if (subMesh == -1)
            mesh->GetTriangles(indices);
        else
            mesh->GetTriangles(indices, uint32_t(subMesh), applyBaseVertex != 0);
        return MeshIndicesToManaged(indices);
    });
}

// Unlike Mesh_GetTrianglesImpl, this has no whole-mesh case: -1 is not special, and the index goes
// to the mesh as an unsigned number.
ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t applyBaseVertex)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh == nullptr)
            return nullptr;
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        mesh->GetIndices(indices, uint32_t(subMesh), applyBaseVertex != 0);
        return MeshIndicesToManaged(indices);
    });
}

// Validates the count, settles the target sub-mesh, then passes the indices on as 32-bit values.
// The count check has to stay ahead of the sub-mesh change, so that a rejected call does not leave
// the mesh with its sub-meshes already reduced.
void Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices, int32_t count,
    int32_t calculateBounds, int32_t baseVertex)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh == nullptr)
            return;
        const uintptr_t length = indices != nullptr ? ScriptingArrayLength(indices) : 0;
        // Never read past the managed array, whatever the count says.
        if (indices != nullptr && count > 0 && uintptr_t(count) > length)
        {
            char text[160];
            std::snprintf(text, sizeof(text), "Failed setting triangles. The supplied index count (%d) is larger than the index array (%d).",
                count, int(length));
            DebugStringToFile(text, 0, __FILE__, __LINE__, kError, mesh->GetInstanceID());
            return;
        }
        // A negative count is taken as 0, which sets an empty index list instead of failing.
        const uint32_t n = count < 0 ? 0u : uint32_t(count);
        const void* data = length != 0 ? ScriptingArrayElementPtr(indices, 0, sizeof(uint32_t)) : nullptr;
        // -1 means the whole mesh: it is cut down to one sub-mesh, and the indices then go into
        // sub-mesh 0. The count must be set first so that sub-mesh 0 exists.
        if (subMesh == -1)
        {
            mesh->SetSubMeshCount(1, true);
            subMesh = 0;
        }
        // The flag is inverted: calculateBounds set gives no flags, and calculateBounds 0 gives
        // the flag that turns recalculation off.
        mesh->SetIndices(data, n, uint32_t(subMesh), topology, calculateBounds != 0 ? 0u : uint32_t(kSetIndicesDontRecalculateBounds),
            baseVertex);
    });
}

// Turns the managed records into engine CombineInstance records, one for one and in the same
// order, then combines them into this mesh. Both lists use temporary memory and last only for the
// call.
void Mesh_CombineMeshesImpl(ScriptingObjectPtr self, ScriptingArrayPtr combine, int32_t mergeSubMeshes, int32_t useMatrices,
    int32_t hasLightmapData)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh == nullptr)
            return;
        dynamic_array<MeshManagedCombineInstance> managed(kMemTempAlloc);
        ManagedArrayToDynamicArrayBorrow(combine, managed);
        dynamic_array<CombineInstance> records(kMemTempAlloc);
        // Starts each record from the defaults, which the two lightmap vectors keep when
        // hasLightmapData is 0.
        records.resize_initialized(managed.size(), CombineInstance());
        for (size_t i = 0; i < managed.size(); ++i)
        {
            const MeshManagedCombineInstance& m = managed[i];
            CombineInstance& r = records[i];
            // An ID that finds no object, or finds one that is not a Mesh, leaves a null mesh. The
            // record still stays in the list, so CombineMeshes has to cope with null entries.
            r.mesh = dynamic_cast<Mesh*>(InstanceIDToObject(m.meshInstanceID));
            r.subMeshIndex = m.subMeshIndex;
            // Copies the 16 floats in their stored order, without transposing, so both matrix
            // types must use the same element order.
            std::memcpy(r.transform.m_Data, m.transform, sizeof(m.transform));
            if (hasLightmapData != 0)
            {
                std::memcpy(r.lightmapScaleOffset, m.lightmapScaleOffset, sizeof(m.lightmapScaleOffset));
                std::memcpy(r.realtimeLightmapScaleOffset, m.realtimeLightmapScaleOffset, sizeof(m.realtimeLightmapScaleOffset));
            }
        }
        CombineMeshes(records.data(), records.size(), *mesh, mergeSubMeshes != 0, useMatrices != 0);
    });
}

// Creates the native mesh behind a new script object. It does not use BindingSelf, as the wrapper
// has no native object until this call connects one. The order matters: Reset sets the initial
// state, the wrapper is attached next, and AwakeFromLoad runs last on a mesh that is already
// connected. With a null wrapper the mesh is still created and awakened.
void Mesh_Internal_Create(ScriptingObjectPtr managed)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    if (managed != nullptr)
        ConnectScriptingWrapperToObject(mesh, managed);
    mesh->AwakeFromLoad(4);
}

void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Mesh* mesh = BindingSelf<Mesh>(self, exception))
            MeshBindings::PrintErrorCantAccessChannel(*mesh, channel);
    });
}

// Booleans cross this border as int32_t, in both directions. A missing mesh reports 0, the same as
// an absent channel.
int32_t Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? BindingBoolResult(MeshBindings::HasChannel(*mesh, channel)) : 0;
    });
}

int32_t Mesh_GetBlendShapeIndex(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        // The wrapper stays alive until the lambda returns, so the name remains usable during the
        // whole search.
        ScriptingStringArgument text(name);
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? MeshBindings::GetBlendShapeIndex(*mesh, text.ToCoreString()) : -1;
    });
}

ScriptingStringPtr Mesh_GetBlendShapeName(ScriptingObjectPtr self, int32_t index)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingStringPtr {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh == nullptr)
            return nullptr;
        const BlendShapeData& data = mesh->GetBlendShapeData();
        // With 3 shapes, 0 to 2 are valid. The exception is put in the slot and null returned, so
        // a bad index does not reach the name lookup, which would hide it behind an ordinary
        // string.
        if (index < 0 || size_t(index) >= data.channels.size())
        {
            *exception = CreateArgumentException("Blend shape index out of range.");
            return nullptr;
        }
        return BindingStringResult(GetBlendShapeChannelName(data, index));
    });
}

// Gives the upper bound for Mesh_GetBlendShapeName: valid indices run from 0 to this count minus
// 1. A missing mesh gives 0, so a script loop over the shapes does not run.
int32_t Mesh_get_blendShapeCount(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? int32_t(mesh->GetBlendShapeData().channels.size()) : 0;
    });
}

void Mesh_ClearImpl(ScriptingObjectPtr self, int32_t keepVertexLayout)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Mesh* mesh = BindingSelf<Mesh>(self, exception))
            mesh->Clear(keepVertexLayout != 0);
    });
}

void Mesh_MarkDynamicImpl(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Mesh* mesh = BindingSelf<Mesh>(self, exception))
            mesh->MarkDynamic();
    });
}

void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Mesh* mesh = BindingSelf<Mesh>(self, exception))
            mesh->RecalculateBounds();
    });
}

// Any nonzero argument counts as true, as with the other int32_t flags here.
void Mesh_UploadMeshDataImpl(ScriptingObjectPtr self, int32_t markNoLongerReadable)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Mesh* mesh = BindingSelf<Mesh>(self, exception))
            mesh->UploadMeshData(markNoLongerReadable != 0);
    });
}

int32_t Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? BindingBoolResult(mesh->GetReadable()) : 0;
    });
}

int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? int32_t(mesh->GetSubMeshCount()) : 0;
    });
}

int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        return mesh != nullptr ? int32_t(mesh->GetVertexCount()) : 0;
    });
}

// The bounds go back through a pointer instead of a return value. If the mesh or the pointer is
// null nothing is written, so the caller's box keeps its former contents.
void Mesh_get_bounds_Injected(ScriptingObjectPtr self, AABB* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh != nullptr && out != nullptr)
            *out = mesh->GetBounds();
    });
}

// A null box is ignored and the mesh keeps its current bounds.
void Mesh_set_bounds_Injected(ScriptingObjectPtr self, const AABB* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Mesh* mesh = BindingSelf<Mesh>(self, exception);
        if (mesh != nullptr && value != nullptr)
            mesh->SetBounds(*value);
    });
}
}  // namespace

// Each string ties a script method to the function beside it. The C++ function can be renamed
// freely, but the string must match the script declaration, and so must the parameter order and
// types, as the macro is given only a name and a function.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::GetAllocArrayFromChannelImpl", Mesh_GetAllocArrayFromChannelImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::SetArrayForChannelImpl", Mesh_SetArrayForChannelImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::GetTrianglesImpl", Mesh_GetTrianglesImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::GetIndicesImpl", Mesh_GetIndicesImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::SetIndicesImpl", Mesh_SetIndicesImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::CombineMeshesImpl", Mesh_CombineMeshesImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::Internal_Create", Mesh_Internal_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::PrintErrorCantAccessChannel", Mesh_PrintErrorCantAccessChannel)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::HasChannel", Mesh_HasChannel)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::GetBlendShapeIndex", Mesh_GetBlendShapeIndex)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::GetBlendShapeName", Mesh_GetBlendShapeName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::get_blendShapeCount", Mesh_get_blendShapeCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::ClearImpl", Mesh_ClearImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::MarkDynamicImpl", Mesh_MarkDynamicImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::RecalculateBoundsImpl", Mesh_RecalculateBoundsImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::UploadMeshDataImpl", Mesh_UploadMeshDataImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::get_canAccess", Mesh_get_canAccess)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::get_subMeshCount", Mesh_get_subMeshCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::get_vertexCount", Mesh_get_vertexCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::get_bounds_Injected", Mesh_get_bounds_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mesh::set_bounds_Injected", Mesh_set_bounds_Injected)
