/*
 * Gives a mesh collider its kit shape and keeps the cooked kit meshes that colliders of one mesh
 * asset can share. Create links the collider to its mesh, GetKitMesh picks a shared mesh from the
 * cache or cooks a private one with the transform baked in, and CreateShapeFromKitMesh attaches
 * the shape. The property setters store their value and go back through Create, while a change of
 * scale swaps the geometry inside the existing shape. The cache holds the reference to a shared
 * mesh; a private one belongs to its shape once the local reference is released. Pending physics
 * jobs are completed before shapes are changed.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

using namespace physicskit;

namespace
{
// The setters log this text at once and refuse the change; the two texts below go out as deferred
// messages while a shape is being built.
const char* const kConcaveTriggerText = "Triggers on concave MeshColliders are not supported";
const char* const kConcaveBodyText =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported since Zeruz 5.\nIf you want to use a non-convex mesh either make "
    "the Rigidbody kinematic or remove the Rigidbody component.";
const char* const kConcaveTriggerDeferredText =
    "Non-convex MeshCollider cannot be used as a trigger since Zeruz 5.\nIf you want to use this mesh as a trigger you have to make the "
    "MeshCollider convex.";

void MeshColliderModified(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->MeshModified();
}

void MeshColliderDeleted(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->MeshDeleted();
}

void RegisterMeshColliderMessages()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMesh, &MeshColliderModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &MeshColliderDeleted, nullptr);
}

// The two kit mesh classes are passed around as void*, so the flag must match the kind the mesh
// was created as; the casts check nothing.
void ReleaseKitMesh(void* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    if (convex)
        static_cast<PxConvexMesh*>(mesh)->release();
    else
        static_cast<PxTriangleMesh*>(mesh)->release();
}

Matrix4x4f IdentityMeshMatrix()
{
    Matrix4x4f m{};
    for (int i = 0; i < 4; ++i)
        m.Get(i, i) = 1;
    return m;
}
}

// --- cache ---------------------------------------------------------------------------

void MeshPhysicsCache::Release()
{
    // This gives up the cache's own reference only. Kit meshes are reference counted, so shapes
    // still using one keep it alive.
    if (m_Triangles != nullptr)
        m_Triangles->release();
    if (m_Convex != nullptr)
        m_Convex->release();
    m_Triangles = nullptr;
    m_Convex = nullptr;
}

void MeshPhysicsCache::DropIfDirty()
{
    // A changed mesh is not recooked at once: the flag waits until a getter is called, which drops
    // both kinds and cooks just the one asked for.
    if (!m_Dirty)
        return;
    Release();
    m_Dirty = false;
}

bool MeshPhysicsCache::InstallCooked(const uint8_t* data, size_t size, bool convex)
{
    PxPhysics* physics = GetPhysicsSDK();
    // The stream takes a 32-bit size, so a larger block is refused rather than cut short by the
    // cast below.
    if (physics == nullptr || data == nullptr || size == 0 || size > UINT32_MAX)
        return false;
    MemoryStream stream(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), kMemTempAlloc);
    if (convex)
    {
        PxConvexMesh* made = physics->createConvexMesh(stream);
        // The old mesh is released only after the new one exists, so data the kit rejects leaves
        // the cached mesh in place.
        if (made == nullptr)
            return false;
        if (m_Convex != nullptr)
            m_Convex->release();
        m_Convex = made;
    }
    else
    {
        PxTriangleMesh* made = physics->createTriangleMesh(stream);
        if (made == nullptr)
            return false;
        if (m_Triangles != nullptr)
            m_Triangles->release();
        m_Triangles = made;
    }
    return true;
}

PxTriangleMesh* MeshPhysicsCache::GetTriangleMesh(CollisionMeshSource& mesh)
{
    DropIfDirty();
    if (m_Triangles == nullptr)
    {
        const Matrix4x4f identity = IdentityMeshMatrix();
        // The shared mesh is cooked unscaled and with option value 14, the one value for which
        // GetKitMesh uses the cache. Each collider's scale is put in its geometry instead. If
        // cooking fails the pointer stays null and the next call tries again.
        m_Triangles = static_cast<PxTriangleMesh*>(CreateMeshWithOptions(mesh, false, 14, &identity, 0));
    }
    return m_Triangles;
}

PxConvexMesh* MeshPhysicsCache::GetConvexMesh(CollisionMeshSource& mesh)
{
    DropIfDirty();
    if (m_Convex == nullptr)
    {
        const Matrix4x4f identity = IdentityMeshMatrix();
        m_Convex = static_cast<PxConvexMesh*>(CreateMeshWithOptions(mesh, true, 14, &identity, 0));
    }
    return m_Convex;
}

void MeshPhysicsCache::Precook(CollisionMeshSource& mesh)
{
    // The two flags are independent: a value of 24 (16 + 8) cooks both kinds, 8 only the convex
    // one. A kind already cached is left alone.
    if ((mesh.GetPhysicsFlags() & kMeshPrecookTriangles) != 0 && m_Triangles == nullptr)
        GetTriangleMesh(mesh);
    if ((mesh.GetPhysicsFlags() & kMeshPrecookConvex) != 0 && m_Convex == nullptr)
        GetConvexMesh(mesh);
}

// --- collider ------------------------------------------------------------------------

MeshCollider::MeshCollider(MemLabelId label) : Collider(label)
{
    m_Message.collider = this;
}

void MeshCollider::UnlinkMesh()
{
    // Uses the mesh that was actually linked and not m_Mesh, which SetSharedMesh has already
    // overwritten by the time Create cleans up. Clearing the pointer makes a second call do
    // nothing.
    if (m_LinkedMesh != nullptr)
        m_LinkedMesh->RemoveCollisionUser(*this);
    m_LinkedMesh = nullptr;
}

void MeshCollider::CleanupBeforeDestroy()
{
    // The mesh and the deferred message queue both refer to this object, so both must let go of it
    // before it is destroyed.
    UnlinkMesh();
    PhysicsManager::RemoveDeferredMessage(m_Message);
    Collider::CleanupBeforeDestroy();
}

void MeshCollider::Reset()
{
    Collider::Reset();
    m_Convex = false;
    m_CookingOptions = 14;
    m_CookingOptionsInUse = 14;
    // Makes the next SetSharedMesh rebuild even when it is given the ID already in use.
    m_Dirty = true;
}

void MeshCollider::AwakeFromLoad(int awakeMode)
{
    // Loading writes m_Convex directly, without SetConvex, so the kind of the existing shape shows
    // whether the value changed. For example, a triangle mesh shape with m_Convex now true is
    // rebuilt as convex.
    if (m_Shape != nullptr && m_Convex != (m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH))
        SetConvex(m_Convex);
    // Rebuilds only if the loaded mesh differs from m_MeshInUse or the collider is dirty. After a
    // successful rebuild by SetConvex just above, this returns early.
    if (m_Shape != nullptr)
        SetSharedMesh(m_Mesh);
    Collider::AwakeFromLoad(awakeMode);
}

void MeshCollider::SetConvex(bool convex)
{
    GetPhysicsManager().CompletePendingJobs();
    // A trigger must stay convex, so the request is refused and the old value kept. SetIsTrigger
    // makes the same check from the other side; turning a trigger concave means clearing the
    // trigger first.
    if (!convex && m_IsTrigger)
    {
        DebugStringToFile(kConcaveTriggerText, 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_Convex = convex;
    if (m_GameObject != nullptr && m_GameObject->IsActive())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    GetPhysicsManager().CompletePendingJobs();
    if (trigger && !m_Convex)
    {
        DebugStringToFile(kConcaveTriggerText, 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::SetSharedMesh(int32_t id)
{
    GetPhysicsManager().CompletePendingJobs();
    // Compares with the mesh the shape was last built from, not with m_Mesh, which loading may
    // already have changed.
    if (id == m_MeshInUse && !m_Dirty)
        return;
    // Stored even when the object is inactive or disabled, so that a later Create picks it up.
    m_Mesh = id;
    if (m_GameObject != nullptr && m_GameObject->IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetCookingOptions(int32_t options)
{
    GetPhysicsManager().CompletePendingJobs();
    m_CookingOptions = options;
    if (m_GameObject != nullptr && m_GameObject->IsActive() && GetEnabled())
        Create(nullptr);
}

bool MeshCollider::NeedsBakedScale()
{
    Transform* t = GetTransformPtr();
    if (t == nullptr)
        return false;
    const Matrix3x3f scale = t->GetWorldScale();
    // The kit's convex meshes cannot be mirrored by a geometry scale, so a negative axis has to be
    // baked into the vertices.
    if (m_Convex && (scale.Get(0, 0) < 0 || scale.Get(1, 1) < 0 || scale.Get(2, 2) < 0))
        return true;
    // Entries off the diagonal mean skew, which a scale of one number per axis cannot express. An
    // entry of 0.5 forces baking, while 0.005 is under the 0.01 tolerance and is ignored.
    if ((t->GetCombinedTransformType() & kNonUniformScaleTransform) != 0)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c && std::fabs(scale.Get(r, c)) > 0.01f)
                    return true;
    return false;
}

void* MeshCollider::GetOwnedKitMesh() const
{
    // Returns null for a mesh from the cache, as the shape is not its only owner. The pointer
    // returned otherwise is borrowed: no reference is added for the caller.
    if (m_Shape == nullptr || m_SharedKitMesh)
        return nullptr;
    PxConvexMeshGeometry convex;
    if (m_Shape->getConvexMeshGeometry(convex))
        return convex.convexMesh;
    PxTriangleMeshGeometry triangles;
    if (m_Shape->getTriangleMeshGeometry(triangles))
        return triangles.triangleMesh;
    return nullptr;
}

void* MeshCollider::GetKitMesh(PxVec3& scale, bool& shared)
{
    CollisionMeshSource* mesh = ResolveCollisionMesh(m_Mesh);
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return nullptr;
    void* older = GetOwnedKitMesh();
    const bool olderConvex = m_Shape != nullptr && m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH;
    Transform* t = GetTransformPtr();
    void* result = nullptr;
    // A private mesh is cooked when the options differ from those of the cache, when the scale
    // cannot be given per axis, or when the mesh asks for one per collider.
    if (m_CookingOptions != 14 || NeedsBakedScale() || (mesh->GetPhysicsFlags() & kMeshCookPerCollider) != 0)
    {
        // Cooking here needs the mesh's vertices. The cache branch makes no such test, as it may
        // already hold a mesh from InstallCooked.
        if (!mesh->IsReadable())
        {
            DebugStringToFileFormat(__FILE__, __LINE__, kError,
                "This MeshCollider (GameObject: '%s' Mesh: '%s') requires the mesh to be marked as readable in order to be usable with the given transform.",
                m_GameObject != nullptr ? m_GameObject->GetName() : "", mesh->GetName());
            return nullptr;
        }
        Matrix4x4f matrix = IdentityMeshMatrix();
        if (t != nullptr)
        {
            const Matrix3x3f rs = t->GetWorldScale();
            const Matrix4x4f rotation = t->GetLocalToWorldMatrixNoScale();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                {
                    float sum = 0;
                    for (int k = 0; k < 3; ++k)
                        sum += rotation.Get(r, k) * rs.Get(k, c);
                    // Only the upper 3x3 part is written. The position stays out of the cooked
                    // vertices, because the shape's pose supplies it.
                    matrix.Get(r, c) = sum;
                }
        }
        const int flags = t != nullptr ? static_cast<int>(t->GetCombinedTransformType()) | 1 : 0;
        result = CreateMeshWithOptions(*mesh, m_Convex, m_CookingOptions, &matrix, flags);
        // The scale is already in the vertices, so the geometry must not apply it again: a scale
        // of 2 would come out as 4.
        scale = PxVec3(1, 1, 1);
        shared = false;
    }
    else
    {
        const Matrix3x3f rs = t != nullptr ? t->GetWorldScale() : Matrix3x3f{};
        scale = t != nullptr ? PxVec3(rs.Get(0, 0), rs.Get(1, 1), rs.Get(2, 2)) : PxVec3(1, 1, 1);
        MeshPhysicsCache& cache = mesh->GetPhysicsCache();
        result = m_Convex ? static_cast<void*>(cache.GetConvexMesh(*mesh)) : static_cast<void*>(cache.GetTriangleMesh(*mesh));
        shared = true;
    }
    if (result != nullptr && older != nullptr && older != result)
    {
        // The shape still holds the older mesh; it goes with the shape.
        (void)olderConvex;
    }
    return result;
}

void MeshCollider::Create(Rigidbody* hint)
{
    GetPhysicsManager().CompletePendingJobs();
    // Cleanup also unlinks the old mesh, so it has to run before the new link is made below.
    if (m_Shape != nullptr)
        Cleanup();
    m_MeshInUse = m_Mesh;
    m_CookingOptionsInUse = m_CookingOptions;
    if (CollisionMeshSource* mesh = ResolveCollisionMesh(m_Mesh))
    {
        // Linked before any kit mesh is made, so a collider whose mesh cannot be cooked is still
        // told when that mesh changes or is deleted.
        mesh->AddCollisionUser(*this);
        m_LinkedMesh = mesh;
    }
    PxVec3 scale(1, 1, 1);
    bool shared = false;
    void* kitMesh = GetKitMesh(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_SharedKitMesh = shared;
    // This may return without making a shape, for instance for a concave mesh on a moving body.
    // Releasing a private mesh afterwards is right either way: it hands the mesh over to the shape
    // or frees it. A shared mesh must not be released here, as that reference is the cache's.
    CreateShapeFromKitMesh(kitMesh, hint, scale);
    // A private mesh is held by its shape from here on.
    if (!shared)
        ReleaseKitMesh(kitMesh, m_Convex);
    m_Dirty = false;
}

void MeshCollider::CreateShapeFromKitMesh(void* kitMesh, Rigidbody* hint, const PxVec3& scale)
{
    if (kitMesh == nullptr)
        return;
    GetPhysicsManager().CompletePendingJobs();
    // A complaint queued by an earlier attempt may no longer apply, so it is withdrawn before the
    // conditions are checked again.
    PhysicsManager::RemoveDeferredMessage(m_Message);
    PxMeshScale meshScale;
    meshScale.scale = scale;
    if (m_Convex)
    {
        PxConvexMeshGeometry geometry(static_cast<PxConvexMesh*>(kitMesh), meshScale, 0);
        // This is close to the largest float, so in practice the margin is not capped.
        geometry.maxMargin = 3.4e38f;
        CreateActorAndShape(geometry, hint);
        return;
    }
    // Convex meshes have returned by now. A triangle mesh is accepted only without a body or on a
    // kinematic one; otherwise the collider is left with no shape and a message is queued.
    if (Rigidbody* body = FindAttachedRigidbody(hint))
        if (!body->GetIsKinematic())
        {
            m_Message.text = kConcaveBodyText;
            m_Message.warning = false;
            GetPhysicsManager().AddDeferredMessage(m_Message);
            return;
        }
    // The setters refuse this combination, but loaded data sets both flags directly, so it has to
    // be caught here as well.
    if (m_IsTrigger)
    {
        m_Message.text = kConcaveTriggerDeferredText;
        m_Message.warning = false;
        GetPhysicsManager().AddDeferredMessage(m_Message);
        return;
    }
    PxTriangleMeshGeometry geometry(static_cast<PxTriangleMesh*>(kitMesh), meshScale, 0);
    CreateActorAndShape(geometry, hint);
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    GetPhysicsManager().CompletePendingJobs();
    PxVec3 scale(1, 1, 1);
    bool shared = false;
    void* kitMesh = GetKitMesh(scale, shared);
    // The shape keeps its previous geometry and scale, so a failed request leaves the collider
    // working as before.
    if (kitMesh == nullptr)
    {
        DebugStringToFile("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0, __FILE__, __LINE__,
            kScriptingWarning, GetInstanceID());
        return;
    }
    // Must follow GetKitMesh, which still reads the old value to tell who owns the mesh now in the
    // shape.
    m_SharedKitMesh = shared;
    PxMeshScale meshScale;
    meshScale.scale = scale;
    if (m_Convex)
    {
        PxConvexMeshGeometry geometry;
        // Starting from the current geometry keeps its other settings, such as the convex margin.
        // The call returns false if the shape is of the other kind, and the shape is then left
        // alone.
        if (m_Shape->getConvexMeshGeometry(geometry))
        {
            geometry.convexMesh = static_cast<PxConvexMesh*>(kitMesh);
            geometry.scale = meshScale;
            m_Shape->setGeometry(geometry);
        }
    }
    else
    {
        PxTriangleMeshGeometry geometry;
        if (m_Shape->getTriangleMeshGeometry(geometry))
        {
            geometry.triangleMesh = static_cast<PxTriangleMesh*>(kitMesh);
            geometry.scale = meshScale;
            m_Shape->setGeometry(geometry);
        }
    }
    // Comes after setGeometry, by which time the shape holds its own reference; releasing earlier
    // could free the mesh before the shape took it.
    if (!shared)
        ReleaseKitMesh(kitMesh, m_Convex);
    // The body's mass properties depend on the size of its shapes, so they are worked out again
    // after the swap.
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassProperties();
}

void MeshCollider::TransformChanged(bool refreshMass)
{
    // With no shape there is nothing to move, but the new transform may have removed what stopped
    // an earlier attempt, such as a skewed scale on an unreadable mesh, so creation is tried
    // again.
    if (m_Shape != nullptr)
        MoveShape(refreshMass);
    else if (m_GameObject != nullptr && m_GameObject->IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::Cleanup()
{
    // From here until the next Create the mesh no longer notifies this collider.
    UnlinkMesh();
    PhysicsManager::RemoveDeferredMessage(m_Message);
    Collider::Cleanup();
    m_Dirty = false;
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    // Only the fields are read or written here; AwakeFromLoad brings an existing shape into line
    // with them.
    Collider::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_CookingOptions, "m_CookingOptions", 0x800000);
    transfer.Align();
    // The ID travels in a wrapper so that it is serialized as an object reference and not a plain
    // integer. It is copied back because a reading transfer fills the wrapper.
    MeshReference mesh{m_Mesh};
    transfer.Transfer(mesh, "m_Mesh");
    m_Mesh = mesh.m_InstanceID;
}

RuntimeTypeRecord MeshCollider::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(MeshCollider)

void RegisterMeshColliderClass()
{
    // The message registration is handed over as a callback and not called here.
    RegisterObjectClass(&MeshCollider::s_TypeRecord, {"MeshCollider", "", 64, TypeOf<Collider>(), false, true},
        &ProduceObjectOfClass<MeshCollider>, sizeof(MeshCollider), "Physics", nullptr, &RegisterMeshColliderMessages);
}

std::string MeshCollider::GetMessageLocation() const
{
    std::string location = GetScenePathText();
    const CollisionMeshSource* mesh = ResolveCollisionMesh(m_Mesh);
    // With no mesh the scene path alone is returned. For path Wall and mesh Rock the result is:
    // Wall, Mesh asset path "" Mesh name "Rock".
    if (mesh == nullptr)
        return location;
    // Meshes here carry no asset path: its quotes stay empty.
    if (!location.empty())
        location += ", ";
    location += "Mesh asset path \"\" Mesh name \"";
    location += mesh->GetName();
    location += "\"";
    return location;
}

