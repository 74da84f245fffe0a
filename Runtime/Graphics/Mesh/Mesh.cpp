/*
 * Manages a mesh's run-time life: its shared geometry, its users, its device buffers, and its
 * loading and destruction. Geometry and buffer records are reference counted and can be unshared
 * before a change, so other holders keep what they acquired. Loading either uploads from memory in
 * AwakeFromLoad or starts a streamed request in AwakeFromLoadThreaded that FinishAsyncLoad later
 * takes over. Dirty flags tell UploadMeshData whether anything must be sent to the device.
 * CleanupBeforeDestroy notifies users before it releases data, and the destructor handles a mesh
 * with or without that step.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Graphics/Mesh/IdPool.h"
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

RuntimeTypeRecord Mesh::s_TypeRecord;


namespace
{
IdPool& MeshIDGenerator()
{
    // Built on the first call, so ids can be requested without depending on the order in which
    // static objects are constructed.
    static IdPool s_Pool(kMemUtility);
    return s_Pool;
}
}

uint32_t AllocateMeshID()
{
    return MeshIDGenerator().Allocate();
}

void ReleaseMeshID(uint32_t id)
{
    MeshIDGenerator().Release(id);
}

void MeshObjectUserNode::Unlink()
{
    // A null next pointer marks a node that is in no list, so unlinking twice does nothing.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

AssetUserList::~AssetUserList()
{
    // Unlinking the first user moves the head on to the following one, so the loop ends with the
    // head pointing at itself. The users are left unlinked rather than tied to a dead list.
    while (head.next != &head)
        head.next->Unlink();
    head.prev = head.next = nullptr;
}

void AssetUserList::Add(AssetUser& user)
{
    // A user is in at most one list, so adding it again moves it to the end of this one.
    user.Unlink();
    user.prev = head.prev;
    user.next = &head;
    head.prev->next = &user;
    head.prev = &user;
}

void NotifyAssetUsers(AssetUserList& list, int mode)
{
    // The list is circular and its head is not a user, which is why the walk stops there and the
    // cast below is made only for other links.
    AssetUserLink* link = list.head.next;
    while (link != &list.head)
    {
        // Read first: a user may unlink itself.
        AssetUserLink* next = link->next;
        AssetUser* user = static_cast<AssetUser*>(link);
        if (mode == 0)
            user->OnAssetDeleted();
        else
            user->OnAssetBoundsChanged();
        link = next;
    }
    if (mode == 0)
    {
        // Users that did not unlink themselves in the callback are removed here, as the asset is
        // going away.
        while (list.head.next != &list.head)
            list.head.next->Unlink();
    }
}

MeshBuffers::MeshBuffers(MemLabelId label, const MeshBuffers& source)
    : ThreadSharedObject<MeshBuffers>(label), indexBuffer(source.indexBuffer), vertexFormat(source.vertexFormat)
{
    // Copies the stream records, not the device buffers: the new object refers to the same ones as
    // its source.
    for (int i = 0; i < kMaxVertexStreams; ++i)
        vertexStreams[i] = source.vertexStreams[i];
}

void Mesh::LogError(const char* file, int line, const char* format, ...) const
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to fit the buffer, terminator included.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugStringToFile(text, 0, file, line, kError, GetInstanceID());
}

CollisionMeshSource* ResolveMeshCollisionSource(int32_t instanceID)
{
    // An id that resolves to nothing or to an object of another class gives null.
    Mesh* mesh = dynamic_cast<Mesh*>(InstanceIDToObject(instanceID));
    return mesh != nullptr ? &mesh->GetCollisionSource() : nullptr;
}

Object* CreateMesh(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = NewWithLabel(sizeof(Mesh), label, alignof(Mesh), __FILE__, __LINE__);
    return new (memory) Mesh(label, mode);
}

void RegisterMeshClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The delete message carries the mesh: its argument type is this class.
    kOnDidModifyMeshDelete.parameterType = TypeOf<Mesh>();
    RegisterObjectClass(&Mesh::s_TypeRecord, {"Mesh", "", 43, TypeOf<NamedObject>(), false, false}, &CreateMesh, sizeof(Mesh), "Core");
    SetCollisionMeshResolver(&ResolveMeshCollisionSource);
}

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label), m_SharedData(ZERUZ_NEW(SharedMeshData, label, label)), m_MeshBuffers(ZERUZ_NEW(MeshBuffers, label, label)),
      m_BoneNameHashes(kMemDynamicArray), m_CachedBonesAABB(kMemDynamicArray), m_ObjectUsers(this)
{
    (void)mode;
    // A new mesh starts with one empty submesh.
    m_SharedData->subMeshes.push_back(SubMesh());
    // The list head starts linked to itself. AddObjectUser follows its prev pointer without a null
    // check and depends on this.
    m_ObjectUsers.prev = m_ObjectUsers.next = &m_ObjectUsers;
}

Mesh::~Mesh()
{
    // Users still linked (a mesh destroyed without the clean-up) lose the
    // list rather than point into freed memory.
    while (m_ObjectUsers.next != nullptr && m_ObjectUsers.next != &m_ObjectUsers)
        m_ObjectUsers.next->Unlink();
    // Clears the head's links to itself, so the list counts as unlinked from here on.
    m_ObjectUsers.Unlink();
    // CleanupBeforeDestroy leaves these pointers null and the id 0, so nothing is released twice
    // after it has run.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    if (m_MeshBuffers != nullptr)
        m_MeshBuffers->Release();
    if (m_MeshID != 0)
        ReleaseMeshID(m_MeshID);
}

void Mesh::UnshareMeshData()
{
    // A sole owner writes in place and pays for no copy. Otherwise the mesh moves to its own copy,
    // and references taken earlier into the old data no longer show the mesh's state.
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = ZERUZ_NEW(SharedMeshData, m_SharedData->GetMemoryLabel(), m_SharedData->GetMemoryLabel(), *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

void Mesh::UnshareMeshBuffers()
{
    // The same copy-on-write step for the record of device buffers.
    if (m_MeshBuffers->GetRefCount() == 1)
        return;
    MeshBuffers* copy = ZERUZ_NEW(MeshBuffers, m_MeshBuffers->GetMemoryLabel(), m_MeshBuffers->GetMemoryLabel(), *m_MeshBuffers);
    m_MeshBuffers->Release();
    m_MeshBuffers = copy;
}

SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    // The caller owns this reference and must release it. While it is held, UnshareMeshData copies
    // instead of writing in place, so the holder's geometry does not change under it.
    m_SharedData->AddRef();
    return m_SharedData;
}

VertexData& Mesh::GetWritableVertexData()
{
    // Returns the current object without unsharing it, so UnshareMeshData has to come first when
    // others may hold a reference.
    return m_SharedData->vertexData;
}

void Mesh::AddObjectUser(MeshObjectUserNode& node)
{
    node.Unlink();
    node.prev = m_ObjectUsers.prev;
    node.next = &m_ObjectUsers;
    m_ObjectUsers.prev->next = &node;
    m_ObjectUsers.prev = &node;
}

void Mesh::AddCollisionUser(Object& collider)
{
    // A collider has at most one node. An existing node is linked again rather than duplicated,
    // which also restores it if it had been unlinked.
    for (const std::unique_ptr<MeshObjectUserNode>& node : m_CollisionUsers)
        if (node->object == &collider)
        {
            AddObjectUser(*node);
            return;
        }
    m_CollisionUsers.push_back(std::make_unique<MeshObjectUserNode>(&collider));
    AddObjectUser(*m_CollisionUsers.back());
}

void Mesh::RemoveCollisionUser(Object& collider)
{
    // The node unlinks itself as it goes.
    for (size_t i = 0; i < m_CollisionUsers.size(); ++i)
        if (m_CollisionUsers[i]->object == &collider)
        {
            m_CollisionUsers.erase(m_CollisionUsers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

uint32_t MeshCollisionSource::GetPhysicsFlags() const
{
    return m_Mesh.GetMeshUsageFlags();
}

MeshPhysicsCache& MeshCollisionSource::GetPhysicsCache()
{
    return m_Mesh.GetPhysicsCache();
}

void MeshCollisionSource::AddCollisionUser(MeshCollider& collider)
{
    m_Mesh.AddCollisionUser(collider);
}

void MeshCollisionSource::RemoveCollisionUser(MeshCollider& collider)
{
    m_Mesh.RemoveCollisionUser(collider);
}

int32_t MeshCollisionSource::GetInstanceID() const
{
    return m_Mesh.GetInstanceID();
}

const char* MeshCollisionSource::GetName() const
{
    return m_Mesh.GetName();
}

bool MeshCollisionSource::IsReadable() const
{
    return m_Mesh.GetReadable();
}

size_t MeshCollisionSource::GetVertexCount() const
{
    // A mesh whose bytes went to the device (or were never read) shows none.
    return m_Mesh.GetVertexData().GetDataPtr() != nullptr ? m_Mesh.GetVertexCount() : 0;
}

void MeshCollisionSource::GetPositions(std::vector<Vector3f>& out) const
{
    // A mesh without vertex bytes in memory gives an empty list, and nothing is read.
    out.resize(GetVertexCount());
    if (!out.empty())
        m_Mesh.GetVertices(out.data());
}

size_t MeshCollisionSource::GetSubMeshCount() const
{
    return m_Mesh.GetSubMeshCount();
}

void MeshCollisionSource::GetTriangles(size_t subMesh, std::vector<uint32_t>& out) const
{
    out.clear();
    // Lines and points have no faces to collide with.
    if (subMesh >= m_Mesh.GetSubMeshCount() || m_Mesh.GetSharedData().subMeshes[subMesh].topology >= kPrimitiveLines)
        return;
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    m_Mesh.GetTriangles(triangles, static_cast<uint32_t>(subMesh));
    out.assign(triangles.begin(), triangles.end());
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageHandler& handler = MessageHandler::Get();
    MeshObjectUserNode* node = m_ObjectUsers.next;
    while (node != nullptr && node != &m_ObjectUsers)
    {
        // Read first: a receiver may unlink its own node.
        MeshObjectUserNode* next = node->next;
        Object* user = node->object;
        // Users whose class has no handler for the message are skipped.
        if (user != nullptr && handler.HasMessageCallback(user->GetRuntimeTypeIndex(), message))
        {
            MessageData data;
            data.SetData<Mesh*>(this, TypeOf<Mesh>());
            handler.HandleMessage(user->GetRuntimeTypeIndex(), user, message.messageIndex, data);
        }
        node = next;
    }
}

void Mesh::InvalidateBoneCaches()
{
    // These values are derived from the skin or the vertices and would be stale after a change.
    // The device skin buffers go with them.
    m_CachedBonesAABB.clear();
    m_SharedData->skin1.clear();
    m_SharedData->skin2.clear();
    m_MaxBoneIndex = -1;
    DeleteSkinBuffers();
}

void Mesh::DeleteSkinBuffers()
{
    ReleaseSkinDataBuffers(m_SkinBuffers);
}

BlendShapeData& Mesh::GetWritableBlendShapeData()
{
    // The cached device buffer was made from the old shapes, so it is dropped before the caller
    // edits them. GetBlendShapeBuffer makes a new one when next asked.
    ReleaseMeshDeviceBuffer(m_BlendShapeBuffer);
    // A skin job may still read the shapes it was prepared with.
    UnshareMeshData();
    return m_SharedData->blendShapes;
}

GfxBuffer* Mesh::GetBlendShapeBuffer()
{
    return CreateBlendShapeVertexBuffer(m_BlendShapeBuffer, m_SharedData->blendShapes);
}

GfxBuffer* Mesh::GetSkinBuffer(int bonesPerVertex)
{
    return CreateSkinDataBuffer(m_SkinBuffers, *this, bonesPerVertex);
}

void Mesh::DestroyDeviceBuffers()
{
    // An earlier streamed load may still be filling these buffers. It is completed before they are
    // released, or it would write to freed ones.
    if (m_FilledUpload.IsValid())
        GetAsyncUploadManager().CompleteAsyncUpload(m_FilledUpload, GetAsyncUploadSettings());
    m_FilledUpload = AsyncUploadHandle();
    UnshareMeshBuffers();
    // Meshes made and destroyed without a device never held buffers.
    GfxDevice* device = PeekGfxDevice();
    auto drop = [this, device](GfxBuffer*& buffer) {
        // The pointer is cleared with or without a device, so a repeated call finds nothing left
        // to release.
        if (device != nullptr)
            ReleaseDeviceBuffer(buffer);
        buffer = nullptr;
    };
    drop(m_MeshBuffers->indexBuffer);
    for (MeshBuffers::Stream& s : m_MeshBuffers->vertexStreams)
    {
        drop(s.buffer);
        s.stride = 0;
    }
    m_MeshBuffers->vertexFormat = nullptr;
    drop(m_BlendShapeBuffer);
    DeleteSkinBuffers();
    // With both flags set, the next UploadMeshData sends the geometry again.
    m_DirtyFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

void Mesh::CleanupBeforeDestroy()
{
    // Users hear of the deletion first, while geometry and buffers can still be read. Only then
    // are the lists emptied.
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    while (m_ObjectUsers.next != &m_ObjectUsers)
        m_ObjectUsers.next->Unlink();
    NotifyAssetUsers(m_AssetUsers, 0);
    m_CollisionUsers.clear();
    m_PhysicsCache.Release();
    // An unfinished request points back at this mesh. Finishing it hands its buffers over, so the
    // call below releases them too.
    if (m_AsyncUploadRequest != nullptr)
        FinishAsyncLoad();
    DestroyDeviceBuffers();
    m_SharedData->Release();
    m_SharedData = nullptr;
    m_MeshBuffers->Release();
    m_MeshBuffers = nullptr;
    if (m_MeshID != 0)
        ReleaseMeshID(m_MeshID);
    // Zero marks the id as given back, so the destructor does not release it again.
    m_MeshID = 0;
}

// The record type follows the argument: plain bone indices for 1, BoneWeights2 for 2 and
// BoneWeights4 for 4, while other counts give null. The memory belongs to the mesh's shared data,
// so the pointer must not be freed or kept across a change to the skin or vertices.
const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    SharedMeshData& shared = *m_SharedData;
    const VertexData& vd = shared.vertexData;
    if (!vd.HasChannel(kVertexChannelBlendIndices) || (vd.GetChannel(kVertexChannelBlendIndices).dimension & 15u) == 0)
        return nullptr;
    // Lists built by an earlier call are returned as they are, which is why InvalidateBoneCaches
    // must run when the skin changes.
    if (bonesPerVertex == 1 && !shared.skin1.empty())
        return shared.skin1.data();
    if (bonesPerVertex == 2 && !shared.skin2.empty())
        return shared.skin2.data();
    if (bonesPerVertex == 4 && !shared.skin4.empty())
        return shared.skin4.data();
    if (vd.GetDataPtr() == nullptr)
        return nullptr;

    const uint32_t count = vd.GetVertexCount();
    // No vertices, no records: the conversion below would work on no memory.
    if (count == 0)
        return nullptr;
    const ChannelInfo& w = vd.GetChannel(kVertexChannelBlendWeight);
    const ChannelInfo& b = vd.GetChannel(kVertexChannelBlendIndices);
    const BoneWeights4* source = nullptr;
    const bool hasWeights = vd.HasChannel(kVertexChannelBlendWeight);
    // When four float weights and four 32-bit indices have a stream to themselves with exactly
    // this layout, its bytes are read as records directly. Another stream sharer, offset or format
    // forces the conversion below.
    if (hasWeights && w.format == kVertexFormatFloat && (w.dimension & 15u) == 4 && b.format == kVertexFormatUInt32 &&
        (b.dimension & 15u) == 4 && w.stream == b.stream && w.offset == 0 && b.offset == 16 &&
        vd.GetStream(w.stream).channelMask == ((1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices)) &&
        vd.GetStream(w.stream).stride == sizeof(BoneWeights4))
    {
        // The stored stream is the record array itself.
        source = reinterpret_cast<const BoneWeights4*>(vd.GetDataPtr() + vd.GetStream(w.stream).offset);
    }
    else
    {
        // The converted records are kept, so later requests for four bones skip this work.
        shared.skin4.resize_uninitialized(count);
        StreamInfo dstStreams[kMaxVertexStreams] = {};
        dstStreams[0].channelMask = (1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices);
        dstStreams[0].stride = sizeof(BoneWeights4);
        ChannelInfo dstChannels[kVertexChannelCount] = {};
        dstChannels[kVertexChannelBlendWeight] = ChannelInfo{0, 0, kVertexFormatFloat, 4};
        dstChannels[kVertexChannelBlendIndices] = ChannelInfo{0, 16, kVertexFormatUInt32, 4};
        // Cleared first, because without a weight channel the conversion mask leaves the weights
        // out and they must read as 0.
        std::memset(shared.skin4.data(), 0, size_t(count) * sizeof(BoneWeights4));
        uint32_t mask = 1u << kVertexChannelBlendIndices;
        if (hasWeights)
            mask |= 1u << kVertexChannelBlendWeight;
        ConvertVertexChannels(count, mask, vd.GetStreams(), vd.GetChannels(), vd.GetDataPtr(), dstStreams, dstChannels,
            reinterpret_cast<uint8_t*>(shared.skin4.data()));
        // Bone indices alone mean rigid binding: the first bone gets the full weight.
        if (!hasWeights)
        {
            for (BoneWeights4& r : shared.skin4)
                r.weight[0] = 1.0f;
        }
        source = shared.skin4.data();
    }
    if (bonesPerVertex == 1)
    {
        shared.skin1.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
            shared.skin1[i] = static_cast<uint32_t>(source[i].boneIndex[0]);
        return shared.skin1.data();
    }
    if (bonesPerVertex == 2)
    {
        shared.skin2.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Dropping two influences can leave a sum below 1, so the rest is scaled up: 0.6 and
            // 0.2 become 0.75 and 0.25. A zero sum gives zero weights instead of a division by
            // zero.
            const float sum = source[i].weight[0] + source[i].weight[1];
            const float inv = sum != 0.0f ? 1.0f / sum : 0.0f;
            shared.skin2[i] = BoneWeights2{{source[i].weight[0] * inv, source[i].weight[1] * inv}, {source[i].boneIndex[0], source[i].boneIndex[1]}};
        }
        return shared.skin2.data();
    }
    return bonesPerVertex == 4 ? source : nullptr;
}

// Stops at the first submesh that reaches outside the index bytes or the vertices, reports it and
// returns false. FillAsyncUploadRequest calls this before it hands the indices over.
bool Mesh::ValidateGeometryForUpload() const
{
    const SharedMeshData& shared = *m_SharedData;
    const uint32_t indexSize = shared.GetIndexSize();
    const uint64_t indexBytes = shared.indexBuffer.size();
    const uint32_t vertexCount = shared.vertexData.GetVertexCount();
    const bool haveIndices = !shared.indexBuffer.empty();
    for (size_t s = 0; s < shared.subMeshes.size(); ++s)
    {
        const SubMesh& sm = shared.subMeshes[s];
        // An empty submesh reads nothing, so its offset is not checked.
        if (sm.indexCount == 0)
            continue;
        // The sum is made in 64 bits so that a huge index count cannot wrap round to a small end.
        // Starting at byte 600, 300 two-byte indices end at 1200 and fail in a 1000-byte buffer.
        // The start must also lie on an index boundary.
        if (uint64_t(sm.firstByte) + uint64_t(sm.indexCount) * indexSize > indexBytes || (sm.firstByte % indexSize) != 0)
        {
            MESH_ERROR("Mesh '%s': submesh %d reaches past the index buffer (first byte %u, %u indices, %llu index bytes).", GetName(),
                static_cast<int>(s), sm.firstByte, sm.indexCount, static_cast<unsigned long long>(indexBytes));
            return false;
        }
        if (!haveIndices)
            continue;
        const uint8_t* base = shared.indexBuffer.data() + sm.firstByte;
        for (uint32_t i = 0; i < sm.indexCount; ++i)
        {
            uint64_t v;
            if (indexSize == 2)
            {
                uint16_t x;
                std::memcpy(&x, base + size_t(i) * 2, 2);
                v = x;
            }
            else
            {
                uint32_t x;
                std::memcpy(&x, base + size_t(i) * 4, 4);
                v = x;
            }
            // The base vertex counts too: index 90 with base vertex 20 needs vertex 110, so a mesh
            // of 100 vertices is refused.
            if (v + sm.baseVertex >= vertexCount)
            {
                MESH_ERROR("Mesh '%s': submesh %d references vertex %llu, but the mesh has %u vertices.", GetName(), static_cast<int>(s),
                    static_cast<unsigned long long>(v + sm.baseVertex), vertexCount);
                return false;
            }
        }
    }
    return true;
}

void Mesh::ConvertToDeviceFormats()
{
    VertexData& vd = m_SharedData->vertexData;
    if (vd.GetVertexCount() == 0 || vd.GetDataPtr() == nullptr)
        return;
    ChannelFormat formats[kVertexChannelCount];
    uint32_t changed = 0;
    GetDeviceChannelFormats(GetGraphicsCaps(), 0, vd, formats, changed);
    // Formats the device already accepts cause no copy of the shared data.
    if (changed == 0)
        return;
    UnshareMeshData();
    // Fetched again, since unsharing may have replaced the object the earlier reference points
    // into.
    VertexData& own = m_SharedData->vertexData;
    own.Resize(own.GetVertexCount(), changed, 0, GetStreamsLayout(own.GetChannelMask()), formats);
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    InvalidateBoneCaches();
    // Conversion comes before the upload, so the bytes sent are already in formats the device
    // accepts.
    ConvertToDeviceFormats();
    if (m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty))
        UploadToDevice();
    const VertexData& vd = m_SharedData->vertexData;
    // Readable meshes keep their data in memory. So do skinned ones, whose bone records
    // GetBoneWeights reads from these vertices.
    if (m_IsReadable || vd.HasChannel(kVertexChannelBlendIndices))
        return;
    // Memory is freed in this mesh's own copy, so other holders of the shared data keep their
    // vertices and indices.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->vertexData.Deallocate();
    if (!m_KeepIndices)
    {
        m_SharedData->indexBuffer.clear();
        // Clearing empties the array, and shrinking is the step meant to give its memory back.
        m_SharedData->indexBuffer.shrink_to_fit();
    }
}

void Mesh::AwakeFromLoadThreaded()
{
    // Without a streamed file the geometry is already in memory. Only collision data is prepared
    // here, and the upload waits for AwakeFromLoad.
    if (m_StreamData.path.empty())
    {
        m_PhysicsCache.Precook(m_CollisionSource);
        return;
    }
    MeshAsyncUploadRequest* request = MeshAsyncUploadRequest::Acquire();
    if (!FillAsyncUploadRequest(*request))
    {
        // Nothing was read and nothing will be: the mesh keeps its layout
        // without bytes or buffers.
        request->Release();
        m_SharedData->vertexData.Deallocate();
        return;
    }
    // The mesh keeps its reference to the request until FinishAsyncLoad releases it.
    m_AsyncUploadRequest = request;
    request->Start();
}

void Mesh::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    // Three cases: a started request is finished, an unstreamed mesh is uploaded from memory, and
    // a streamed mesh whose request could not be filled gets neither.
    if (m_AsyncUploadRequest != nullptr)
        FinishAsyncLoad();
    else if (m_StreamData.path.empty())
        UploadMeshData(!m_IsReadable);
    // Waking the same mesh again keeps its id.
    if (m_MeshID == 0)
        m_MeshID = AllocateMeshID();
}

AsyncUploadHandle Mesh::GetAsyncReadHandle() const
{
    return m_AsyncUploadRequest != nullptr ? m_AsyncUploadRequest->handle : AsyncUploadHandle();
}

// Describes the whole upload in the request, then swaps the mesh's layout for the device one.
// Failing checks return before that swap, so the stored layout is still in place for the caller.
bool Mesh::FillAsyncUploadRequest(MeshAsyncUploadRequest& request)
{
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    VertexData& vd = shared.vertexData;
    request.path = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.fileSize = m_StreamData.size;
    request.bufferOptions[0] = (m_DirtyFlags & kMeshDynamic) ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic;
    request.bufferOptions[1] = 0;

    // The stored layout: the channels as serialized, streams recomputed.
    ChannelFormat stored[kVertexChannelCount];
    vd.GetChannelFormats(stored);
    request.storedLayout.Clear();
    request.storedLayout.LayoutChannels(vd.GetVertexCount(), vd.GetChannelMask(), 0, vd.GetStreamsLayout(), stored);
    // Checked before anything is read: a layout needing 32,000 bytes cannot be served by a stored
    // range of 30,000.
    if (!vd.IsLayoutSound() || !request.storedLayout.IsLayoutSound() || uint64_t(m_StreamData.size) < request.storedLayout.GetDataSize())
    {
        MESH_ERROR("Mesh '%s': the streamed vertex data (%u bytes) does not fit its layout (%llu bytes needed).", GetName(), m_StreamData.size,
            static_cast<unsigned long long>(request.storedLayout.GetDataSize()));
        return false;
    }
    if (!ValidateGeometryForUpload())
        return false;

    // The device layout: the same channels in formats the device accepts.
    ChannelFormat device[kVertexChannelCount];
    uint32_t changed = 0;
    // Starts from the stored layout, so the request holds both sides of the conversion: the
    // formats in the file and those for the device.
    GetDeviceChannelFormats(GetGraphicsCaps(), 0, request.storedLayout, device, changed);
    request.deviceLayout.Clear();
    request.deviceLayout.LayoutChannels(vd.GetVertexCount(), vd.GetChannelMask(), 0, GetStreamsLayout(vd.GetChannelMask()), device);

    request.indexSize = shared.GetIndexSize();
    request.indexCount = shared.GetIndexCount();
    // The request borrows the index bytes, the mesh and the physics cache. They must stay in place
    // until the request is finished.
    request.indexData = shared.indexBuffer.data();
    request.releaseIndices = !m_KeepIndices;
    request.name = GetName();
    request.mesh = this;
    // Collision data is prepared with the upload only when the usage flags ask for it.
    request.collisionData = (m_MeshUsageFlags & (kMeshUsageCookConvex | kMeshUsageCookTriangles)) ? &m_PhysicsCache : nullptr;

    // The mesh takes the device layout and holds no bytes.
    vd.Deallocate();
    vd.CopyLayout(request.deviceLayout);
    return true;
}

void Mesh::FinishAsyncLoad()
{
    MeshAsyncUploadRequest* request = m_AsyncUploadRequest;
    if (request == nullptr)
        return;
    int32_t status = request->Wait();
    // The read finished but its preparation job may not have run yet.
    while (status == kMeshUploadPending)
    {
        WaitForJob(request->prepareJob);
        // The acquire order keeps the reads of the request's buffers below from moving ahead of
        // this check.
        status = request->status.load(std::memory_order_acquire);
    }
    if (status == kMeshUploadReady)
    {
        UnshareMeshBuffers();
        m_MeshBuffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(request->deviceLayout.GetChannels());
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            // The request's buffers now belong to the mesh's record. A stream without a buffer
            // gets stride 0.
            m_MeshBuffers->vertexStreams[i].buffer = request->vertexBuffers[i];
            m_MeshBuffers->vertexStreams[i].stride = request->vertexBuffers[i] != nullptr ? request->deviceLayout.GetStream(i).stride : 0;
        }
        m_MeshBuffers->indexBuffer = request->indexBuffer;
        // Kept because the device may still be filling the buffers. DestroyDeviceBuffers completes
        // this handle before releasing them.
        m_FilledUpload = request->handle;
        // Clears only these two bits, so a later UploadMeshData does not upload again from a mesh
        // that holds no bytes. Other flags, such as the dynamic one, stay.
        m_DirtyFlags &= static_cast<uint8_t>(~(kMeshVerticesDirty | kMeshIndicesDirty));
    }
    else
        MESH_ERROR("Failed loading async data for mesh");
    // Runs after success and failure alike, so the request is released once and a second call
    // returns at the top. After a failure the dirty flags are still as they were.
    m_AsyncUploadRequest = nullptr;
    request->Release();
}
