// A mesh collider: a convex hull or a triangle mesh of a mesh, shared
// through the mesh's physics cache when the scale can live in the geometry,
// cooked for this collider otherwise.
#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/MeshPhysicsCache.h"
#include "Runtime/Dynamics/PhysicsManager.h"

class MeshCollider : public Collider
{
    ZERUZ_OBJECT_TYPE(MeshCollider)
    ZERUZ_DECLARE_TRANSFER(MeshCollider)
public:
    explicit MeshCollider(MemLabelId label);
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void Create(Rigidbody* hint) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool refreshMass) override;
    void SetIsTrigger(bool trigger) override;
    std::string GetMessageLocation() const override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSharedMesh(int32_t meshInstanceID);
    int32_t GetSharedMesh() const { return m_Mesh; }
    void SetCookingOptions(int32_t options);
    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }
    // "OnDidModifyMesh" and "OnDidModifyMeshDelete" of the mesh.
    void MeshModified() { m_Dirty = true; }
    void MeshDeleted() { Cleanup(); }

    bool m_Convex = false;
    int32_t m_Mesh = 0;
    int32_t m_CookingOptions = 14;

private:
    bool NeedsBakedScale();
    void* GetKitMesh(physicskit::PxVec3& scale, bool& shared);
    void* GetOwnedKitMesh() const;
    void CreateShapeFromKitMesh(void* kitMesh, Rigidbody* hint, const physicskit::PxVec3& scale);
    void UnlinkMesh();

    bool m_SharedKitMesh = false;
    int32_t m_MeshInUse = 0;
    CollisionMeshSource* m_LinkedMesh = nullptr;
    DeferredColliderMessage m_Message;
    bool m_Dirty = true;
    int32_t m_CookingOptionsInUse = 14;
};

// A reference to a mesh asset ("PPtr<Mesh>").
struct MeshReference
{
    int32_t m_InstanceID = 0;
};
template<>
struct SerializeTraits<MeshReference>
{
    static const char* GetTypeString() { return "PPtr<Mesh>"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(MeshReference& data, TransferFunction& transfer) { transfer.TransferPPtr(data.m_InstanceID, kPPtrFieldMetaFlags); }
};

void RegisterMeshColliderClass();
