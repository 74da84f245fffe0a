// The mesh asset: vertex channels, an index buffer split into submeshes,
// blend shapes, bind poses and skin data, local bounds and the device
// buffers made from them.  The geometry lives in a SharedMeshData that is
// copied on write, so draws already queued for the render thread keep the
// snapshot they were recorded with while the mesh is edited.
//
// Thread rule: main thread, except AwakeFromLoadThreaded (loading thread,
// before the mesh is published) and the streamed upload's own steps.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/MeshPhysicsCache.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Strings/String.h"

class GfxBuffer;
class GfxDevice;
class MeshVertexFormat;
class Mesh;
struct MeshAsyncUploadRequest;

// The mesh messages are the engine's kOnDidModifyMeshDelete (argument: the
// mesh), kOnDidModifyMeshBounds, kOnDidModifyMesh and kOnMeshFilterChanged.

// A node naming an engine object that uses a mesh; the user links and
// unlinks it.
struct MeshObjectUserNode
{
    explicit MeshObjectUserNode(Object* user = nullptr) : object(user) {}
    ~MeshObjectUserNode() { Unlink(); }
    MeshObjectUserNode(const MeshObjectUserNode&) = delete;
    MeshObjectUserNode& operator=(const MeshObjectUserNode&) = delete;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();

    MeshObjectUserNode* prev = nullptr;
    MeshObjectUserNode* next = nullptr;
    Object* object;
};

// The links of an asset-user list; a list's head is one that names no user.
struct AssetUserLink
{
    AssetUserLink* prev = nullptr;
    AssetUserLink* next = nullptr;
    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

// A user of an asset that is no engine object: told when the asset goes away
// (operation 0, the user clears its pointer) or its bounds change (1).
class AssetUser : public AssetUserLink
{
public:
    AssetUser() = default;
    virtual ~AssetUser() { Unlink(); }
    AssetUser(const AssetUser&) = delete;
    AssetUser& operator=(const AssetUser&) = delete;

    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() = 0;
};

struct AssetUserList
{
    AssetUserList() { head.prev = head.next = &head; }
    ~AssetUserList();
    AssetUserList(const AssetUserList&) = delete;
    AssetUserList& operator=(const AssetUserList&) = delete;
    void Add(AssetUser& user);
    bool IsEmpty() const { return head.next == &head; }
    AssetUserLink head;
};
// Mode 0: operation 0 for every user, then every user is unlinked; mode 1:
// operation 1.
void NotifyAssetUsers(AssetUserList& list, int mode);

// What physics reads of a mesh, answered from the mesh it belongs to.
class MeshCollisionSource : public CollisionMeshSource
{
public:
    explicit MeshCollisionSource(Mesh& mesh) : m_Mesh(mesh) {}
    uint32_t GetPhysicsFlags() const override;
    MeshPhysicsCache& GetPhysicsCache() override;
    void AddCollisionUser(MeshCollider& collider) override;
    void RemoveCollisionUser(MeshCollider& collider) override;
    int32_t GetInstanceID() const override;
    const char* GetName() const override;
    bool IsReadable() const override;
    size_t GetVertexCount() const override;
    void GetPositions(std::vector<Vector3f>& out) const override;
    size_t GetSubMeshCount() const override;
    void GetTriangles(size_t subMesh, std::vector<uint32_t>& out) const override;

private:
    Mesh& m_Mesh;
};

// The mesh's device buffers, shared by reference like the geometry so a
// render node still holding an old record keeps valid buffer pointers.
class MeshBuffers : public ThreadSharedObject<MeshBuffers>
{
public:
    explicit MeshBuffers(MemLabelId label) : ThreadSharedObject<MeshBuffers>(label) {}
    MeshBuffers(MemLabelId label, const MeshBuffers& source);
    ~MeshBuffers() override = default;

    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    GfxBuffer* indexBuffer = nullptr;
    Stream vertexStreams[kMaxVertexStreams];
    MeshVertexFormat* vertexFormat = nullptr;
};

// What one draw binds: the index buffer, the vertex streams in order and the
// declaration for the shader's channels.
struct MeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* vertexDecl = nullptr;
    void Clear() { *this = MeshDrawBuffers(); }
};

// Draw flags: bit 0 leaves out the default stream and the declaration,
// a non-zero value appends the mesh's streams to those already set.
enum MeshDrawFlags : uint32_t
{
    kMeshDrawKeepStreams = 1,
};

class Mesh;

// A render node's snapshot of a mesh's geometry for the lifetime of a draw:
// one reference on each record, so later edits of the mesh work on copies.
struct MeshRenderingData
{
    SharedMeshData* sharedData = nullptr;
    MeshBuffers* buffers = nullptr;
    SharedMeshData* secondSharedData = nullptr;
    MeshBuffers* secondBuffers = nullptr;
    VertexStreamSource stream0Replacement;
    VertexStreamSource extraStream;

    static void Init(MeshRenderingData& record, const Mesh& mesh, const Mesh* second, const VertexStreamSource* stream0,
        const VertexStreamSource* extra);
    static void Release(MeshRenderingData& record);
    static bool GetDrawBuffers(MeshDrawBuffers& out, const MeshRenderingData& record, uint32_t shaderChannels, uint32_t flags,
        bool useExtraStream);
};

// Appends the triangle-list copies of quad and strip submeshes to a copy of
// the index bytes and records their ranges in the submeshes.
void AppendTriangulatedSubMeshes(dynamic_array<uint8_t>& indices, uint32_t indexSize, dynamic_array<SubMesh>& subMeshes);


// A (pointer, stride) pair over one channel; null unless the channel exists
// in the expected format with at least the expected dimension.
template<class T>
struct StrideIterator
{
    uint8_t* data = nullptr;
    uint32_t stride = 0;
    T& operator*() const { return *reinterpret_cast<T*>(data); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(data + i * stride); }
    StrideIterator& operator++()
    {
        data += stride;
        return *this;
    }
    explicit operator bool() const { return data != nullptr; }
};

enum SetIndicesFlags : uint32_t
{
    kSetIndicesFrom16Bit = 1,
    kSetIndicesDontCopy = 8,
    kSetIndicesWholeMesh = 16,
    kSetIndicesDontRecalculateBounds = 32,
    kSetIndicesDontValidate = 64,
};

enum MeshDirtyFlags : uint8_t
{
    kMeshVerticesDirty = 1,
    kMeshIndicesDirty = 2,
    kMeshDynamic = 4,
};

enum MeshUsageFlags : uint32_t
{
    kMeshUsageCookConvex = 8,
    kMeshUsageCookTriangles = 16,
};

// The mesh of a mesh collider's reference, as physics reads it (null when
// the id names no mesh); installed as the collision mesh resolver when the
// mesh class registers.
CollisionMeshSource* ResolveMeshCollisionSource(int32_t instanceID);

class Mesh : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Mesh)
    ZERUZ_DECLARE_TRANSFER(Mesh)
public:
    explicit Mesh(MemLabelId label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Mesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void AwakeFromLoadThreaded();
    bool IgnoredByReferenceCollection() const override { return true; }

    // Sharing.
    void UnshareMeshData();
    void UnshareMeshBuffers();
    SharedMeshData* AcquireSharedMeshData() const;
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    MeshBuffers& GetMeshBuffers() const { return *m_MeshBuffers; }
    const VertexData& GetVertexData() const { return m_SharedData->vertexData; }
    VertexData& GetWritableVertexData();

    void UploadMeshData(bool markNoLongerReadable);
    bool GetReadable() const { return m_IsReadable; }
    void SetReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, size_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const void* GetBoneWeights(int bonesPerVertex);
    // The kit meshes colliders share, cooked on first use.
    physicskit::PxConvexMesh* GetConvexCollisionMesh() { return m_PhysicsCache.GetConvexMesh(m_CollisionSource); }
    physicskit::PxTriangleMesh* GetTriangleCollisionMesh() { return m_PhysicsCache.GetTriangleMesh(m_CollisionSource); }
    MeshPhysicsCache& GetPhysicsCache() { return m_PhysicsCache; }
    CollisionMeshSource& GetCollisionSource() { return m_CollisionSource; }
    // Mesh colliders built from this mesh hear of its changes and its end.
    void AddCollisionUser(Object& collider);
    void RemoveCollisionUser(Object& collider);
    void DestroyDeviceBuffers();

    // Users.
    void AddObjectUser(MeshObjectUserNode& node);
    void AddAssetUser(AssetUser& user) { m_AssetUsers.Add(user); }
    void NotifyObjectUsers(const MessageIdentifier& message);
    // The mesh filter whose own instance this mesh is (0 = none).
    int32_t GetOwnerFilterID() const { return m_OwnerFilterID; }
    void SetOwnerFilterID(int32_t id) { m_OwnerFilterID = id; }

    // Channel layout (editing).
    StreamsLayout GetStreamsLayout(uint32_t channelMask) const;
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels = 0);
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels, const ChannelFormat* formats,
        const StreamsLayout& layout);
    void AddChannels(uint32_t channelMask);
    void SetChannelFormat(int channel, uint8_t format, uint8_t dimension);
    void RemoveChannels(uint32_t channelMask);
    template<class T>
    StrideIterator<T> GetChannelBegin(int channel, uint8_t format, uint8_t dimension);
    template<class T>
    StrideIterator<T> GetChannelEnd(int channel, uint8_t format, uint8_t dimension);

    // Channel setters and getters.
    void SetVertices(const Vector3f* data, size_t count);
    void SetNormals(const Vector3f* data, size_t count);
    void SetTangents(const float* data, size_t count);
    void SetUVs(int set, const float* data, int dimension, size_t count);
    void SetColors32(const uint8_t* data, size_t count);
    void SetColors(const float* data, size_t count);
    bool SetBoneWeights(const BoneWeights4* data, size_t count);
    void GetVertices(Vector3f* out) const;
    void GetColors32(uint8_t* out) const;
    void GetColors(float* out) const;
    void GetUVs(int set, int dimension, float* out) const;
    uint32_t GetVertexCount() const { return m_SharedData->vertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_SharedData->vertexData.GetChannelMask(); }

    // Indices and submeshes.
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->subMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->subMeshes[index]; }
    void SetSubMeshCount(uint32_t count, bool recalculateBounds = true);
    MeshIndexFormat GetIndexFormat() const { return static_cast<MeshIndexFormat>(m_SharedData->indexFormat); }
    void SetIndexFormat(MeshIndexFormat format);
    void ResizeIndices(uint32_t indexCount);
    void GetTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex = true) const;
    void GetTriangles(dynamic_array<uint32_t>& out) const;
    void GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex = true) const;
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int topology, uint32_t flags, int32_t baseVertex = 0);
    const void* GetSubMeshIndexData(uint32_t subMesh) const;
    uint32_t GetPrimitiveCount() const;
    bool IndicesFitVertexCount(uint32_t vertexCount) const;
    void UpdateSubMeshVertexRange(uint32_t subMesh);

    void Clear(bool keepVertexLayout);
    void MarkDynamic();

    // Device buffers and draw ranges.
    bool GetDrawBuffers(MeshDrawBuffers& out, uint32_t shaderChannels, const Mesh* second, uint32_t flags);
    static bool GetSubMeshDrawRange(MeshDrawBuffers& out, DrawBuffersRange& range, GfxDevice& device, const MeshRenderingData& record,
        uint32_t shaderChannels, uint32_t subMesh, uint32_t flags);
    DrawBuffersRange GetSubMeshDrawInfo(uint32_t subMesh, bool useStripTriangulation) const;
    // The buffers GPU skinning and GPU blend shapes read, made on first use
    // and cached: the blend-shape vertices (null without any) and the bone
    // weights for 1, 2 or 4 bones per vertex (null without skin data).
    GfxBuffer* GetBlendShapeBuffer();
    GfxBuffer* GetSkinBuffer(int bonesPerVertex);
    // The cached ones only, made by nothing.
    GfxBuffer* PeekBlendShapeBuffer() const { return m_BlendShapeBuffer; }
    GfxBuffer* PeekSkinBuffer(int bonesPerVertex) const
    {
        return bonesPerVertex == 4 ? m_SkinBuffers[0] : bonesPerVertex == 2 ? m_SkinBuffers[1] : m_SkinBuffers[2];
    }
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }

    // Bounds.
    void ComputeBounds();
    void ComputeSubMeshBounds(uint32_t subMesh);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    bool ValidateBoneIndices(int boneCount);
    int32_t GetMaxBoneIndex() const { return m_MaxBoneIndex; }
    float GetMeshMetric(int uvSetIndex) const;
    void SetMeshMetric(int uvSetIndex, float value) { m_MeshMetrics[uvSetIndex & 1] = value; }

    // Blend shapes and bind poses (filled by loaders and builders).
    // Drops the cached blend-shape buffer, which the caller's edits outdate.
    BlendShapeData& GetWritableBlendShapeData();
    const BlendShapeData& GetBlendShapeData() const { return m_SharedData->blendShapes; }
    void SetBindPoses(const Matrix4x4f* poses, size_t count);

    // Identity and streaming.
    uint32_t GetMeshID() const { return m_MeshID; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    uint32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(uint32_t flags) { m_MeshUsageFlags = flags; }
    MeshAsyncUploadRequest* GetAsyncUploadRequest() const { return m_AsyncUploadRequest; }
    // The upload service's handle of the pending request (empty without one).
    AsyncUploadHandle GetAsyncReadHandle() const;
    // Fills a request from the streaming info; false (with an error naming
    // the mesh) when the stored data cannot be uploaded safely.
    bool FillAsyncUploadRequest(MeshAsyncUploadRequest& request);
    void FinishAsyncLoad();
    // Hands the index bytes over (the streamed upload frees them).
    void SwapIndexBytes(dynamic_array<uint8_t>& other) { m_SharedData->indexBuffer.swap(other); }

    // Whether every submesh range lies inside the index buffer and every
    // index (plus base vertex) inside the vertex count; logs an error naming
    // the mesh when not.
    bool ValidateGeometryForUpload() const;

private:
    // The compressed form rebuilds the index bytes and reads channels raw.
    friend class CompressedMesh;
    template<class TransferFunction>
    void TransferLegacyVertexArrays(TransferFunction& transfer);
    void InstallBakedCollisionMeshes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles);
    void InvalidateBoneCaches();
    void DeleteSkinBuffers();
    friend struct MeshRenderingData;
    void ReleaseDeviceBuffer(GfxBuffer*& buffer);
public:
    void UploadToDevice();
    // Channels the device cannot read are converted to formats it can.
    void ConvertToDeviceFormats();
private:
    // An error record carrying the mesh's instance id (through MESH_ERROR,
    // which adds the caller's file and line).
    void LogError(const char* file, int line, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    bool PrepareChannelSet(int channel, const void* data, size_t count, const char* name);
    void CopyIntoChannel(int channel, const void* data, size_t elementSize, size_t count);
    void ConvertChannelOut(int channel, uint8_t format, uint8_t dimension, void* out) const;

    SharedMeshData* m_SharedData;
    MeshBuffers* m_MeshBuffers;
    GfxBuffer* m_BlendShapeBuffer = nullptr;
    GfxBuffer* m_SkinBuffers[3] = {};
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kMeshVerticesDirty | kMeshIndicesDirty;
    AABB m_LocalAABB;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    MeshPhysicsCache m_PhysicsCache;
    MeshCollisionSource m_CollisionSource{*this};
    std::vector<std::unique_ptr<MeshObjectUserNode>> m_CollisionUsers;
    uint32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    MeshObjectUserNode m_ObjectUsers;
    AssetUserList m_AssetUsers;
    [[maybe_unused]] int32_t m_OwnerFilterID = 0;  // stored with the mesh; no reader yet
    MeshAsyncUploadRequest* m_AsyncUploadRequest = nullptr;
    // The finished streamed upload whose device step may still be queued:
    // its buffers are filled before they may be deleted.
    AsyncUploadHandle m_FilledUpload;
    StreamingInfo m_StreamData;
    float m_MeshMetrics[2] = {1.0f, 1.0f};
};

Object* CreateMesh(MemLabelId label, ObjectCreationMode mode);
void RegisterMeshClass();

// Ids of meshes: 24 bits, 0 never handed out, the last freed first.
uint32_t AllocateMeshID();
void ReleaseMeshID(uint32_t id);

#define MESH_ERROR(...) LogError(__FILE__, __LINE__, __VA_ARGS__)

template<class T>
StrideIterator<T> Mesh::GetChannelBegin(int channel, uint8_t format, uint8_t dimension)
{
    VertexData& vd = m_SharedData->vertexData;
    const ChannelInfo& c = vd.GetChannel(channel);
    StrideIterator<T> it;
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr || c.format != format || (c.dimension & 15u) < dimension)
        return it;
    const StreamInfo& s = vd.GetStream(c.stream);
    it.data = vd.GetDataPtr() + s.offset + c.offset;
    it.stride = s.stride;
    return it;
}

template<class T>
StrideIterator<T> Mesh::GetChannelEnd(int channel, uint8_t format, uint8_t dimension)
{
    StrideIterator<T> it = GetChannelBegin<T>(channel, format, dimension);
    if (it)
        it.data += size_t(it.stride) * GetVertexCount();
    return it;
}
