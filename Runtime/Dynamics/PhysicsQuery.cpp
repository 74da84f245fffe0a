/*
 * Answers casts and overlaps by checking the input, resolving the scene and letting the kit search
 * with a filter that decides shape by shape. A cast for one hit marks shapes as blocking and reads
 * the buffer's block; a cast for many marks them as touches, which reach a callback in batches.
 * Input the kit cannot take, or a handle without a scene, ends in false, zero, an empty list or an
 * uncalled callback. Transform changes are synced inside the scene lookup, so a new query should
 * go through QueryScene as well.
 */
#include "Runtime/Dynamics/PhysicsQuery.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"

using namespace physicskit;

namespace
{
// The batch size between kit and callback, not a limit on results: processTouches runs again for
// further batches.
constexpr PxU32 kQueryTouchBuffer = 128;
// Position, normal, distance and texture coordinates.
constexpr PxHitFlags kQueryHitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
constexpr PxQueryFlags kQueryStaticDynamic = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
// Both filter stages, for casts. The overlap queries build their own flags.
constexpr PxQueryFlags kQueryFiltered = kQueryStaticDynamic | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;

PxVec3 QueryKitVector(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

Vector3f QueryEngineVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

bool QueryFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A ray or sweep the kit can take: a finite origin, a finite direction of
// some length and a distance that is a number and not negative.  An
// infinite distance reaches as far as a float does.
bool PrepareQueryCast(const Vector3f& origin, const Vector3f& direction, float& distance)
{
    // NaN needs its own test because NaN < 0 is false. Negative infinity fails the sign test, so
    // only positive infinity reaches the clamp below.
    if (!QueryFinite(origin) || !QueryFinite(direction) || std::isnan(distance) || distance < 0)
        return false;
    if (direction.x == 0 && direction.y == 0 && direction.z == 0)
        return false;
    if (std::isinf(distance))
        distance = FLT_MAX;
    return true;
}

bool QueryRadiusUsable(float radius)
{
    return std::isfinite(radius) && radius >= 0;
}

// The kit scene of a handle after pending Transform changes reached it;
// null for a handle naming no scene.
PxScene* QueryScene(PhysicsSceneHandle handle)
{
    // The handle is checked before the sync, so a query on no scene leaves pending changes alone.
    // Callers check their input before coming here, so bad input costs no sync either.
    PhysicsScene* scene = GetPhysicsScene(handle);
    if (scene == nullptr || scene->GetKitScene() == nullptr)
        return nullptr;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
    return scene->GetKitScene();
}

PxHitFlags CastHitFlags()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const PxHitFlags bothSides = PxHitFlag::eMESH_BOTH_SIDES;
    // Without a manager the both-sides flag stays off.
    return kQueryHitFlags | (manager != nullptr && manager->GetQueriesHitBackfaces() ? bothSides : PxHitFlags(0));
}

Collider* QueryColliderOf(const PxShape* shape)
{
    // userData is untyped: whatever creates a shape must store a Collider pointer or null there,
    // or this cast yields a wrong object.
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// Every touch of a raycast, appended in the order the kit hands them over.
struct RaycastCallback : PxRaycastCallback
{
    // The base is built before m_Buffer and is given only its address. Do not copy such a
    // callback: the copy's base would still point into the first one's buffer.
    RaycastCallback() : PxRaycastCallback(m_Buffer, kQueryTouchBuffer) { results.reserve(kQueryTouchBuffer); }
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            results.emplace_back();
            RaycastHit::FromKitHit(buffer[i], results.back(), true);
        }
        // True asks the kit to go on with the next batch.
        return true;
    }
    std::vector<RaycastHit> results;
    PxRaycastHit m_Buffer[kQueryTouchBuffer];
};

// Touches written into a caller's array until it is full.
struct RaycastCallbackNonAlloc : PxRaycastCallback
{
    RaycastCallbackNonAlloc(RaycastHit* out, int capacity) : PxRaycastCallback(m_Buffer, kQueryTouchBuffer), m_Out(out), m_Capacity(capacity) {}
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        for (PxU32 i = 0; i < count && written < m_Capacity; ++i)
            RaycastHit::FromKitHit(buffer[i], m_Out[written++], true);
        // False ends the search once the array is full. With capacity 200 and full batches, the
        // first 128 touches return true, 72 of the next fill the array and the rest are dropped.
        return written < m_Capacity;
    }
    int written = 0;

private:
    RaycastHit* m_Out;
    int m_Capacity;
    PxRaycastHit m_Buffer[kQueryTouchBuffer];
};

struct OverlapCallbackNonAlloc : PxOverlapCallback
{
    OverlapCallbackNonAlloc(Collider** out, int capacity) : PxOverlapCallback(m_Buffer, kQueryTouchBuffer), m_Out(out), m_Capacity(capacity) {}
    bool processTouches(const PxOverlapHit* buffer, PxU32 count) override
    {
        // A shape without a collider takes no slot, so written counts stored colliders only.
        // Nothing removes duplicates: a collider with two touched shapes is stored twice.
        for (PxU32 i = 0; i < count && written < m_Capacity; ++i)
            if (Collider* collider = QueryColliderOf(buffer[i].shape))
                m_Out[written++] = collider;
        return written < m_Capacity;
    }
    int written = 0;

private:
    Collider** m_Out;
    int m_Capacity;
    PxOverlapHit m_Buffer[kQueryTouchBuffer];
};

// Hands every post-filtered shape to the caller and keeps none of them.
class PostFilteredUserCollector : public CastFilter
{
public:
    explicit PostFilteredUserCollector(OverlapBoxCallback& callback)
        : CastFilter(PxQueryHitType::eTOUCH, -1, true), m_Callback(callback)
    {
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        // The collider is null for a shape that carries none. Answering eNONE keeps the shape out
        // of the result buffer, so the search goes on to the next one.
        m_Callback.OnOverlap(QueryColliderOf(hit.shape), hit);
        return PxQueryHitType::eNONE;
    }

private:
    OverlapBoxCallback& m_Callback;
};

// Shared by the sphere and capsule casts. Direction and distance must have passed
// PrepareQueryCast; hit is written only when the answer is true.
bool SweepQuery(PxScene& scene, const PxGeometry& geometry, const PxTransform& pose, const Vector3f& direction, float maxDistance,
    int32_t layerMask, int triggerInteraction, RaycastHit& hit)
{
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, QueryHitsTriggers(triggerInteraction));
    PxSweepBuffer buffer;
    scene.sweep(geometry, pose, QueryKitVector(direction), maxDistance, buffer, CastHitFlags(), PxQueryFilterData(kQueryFiltered), &filter);
    if (!buffer.hasBlock)
        return false;
    RaycastHit::FromKitHit(buffer.block, hit);
    // The location overload of FromKitHit leaves uv alone, so without this the caller's old values
    // would remain in a sweep's hit.
    hit.uv[0] = hit.uv[1] = 0;
    // Without a positive distance there is no contact point to report. The negated test also takes
    // in NaN.
    if (!(hit.distance > 0))
        hit.point = Vector3f(0, 0, 0);
    return true;
}
}  // namespace

// --- hits and filters -------------------------------------------------------------------

void RaycastHit::FromKitHit(const PxLocationHit& hit, RaycastHit& out)
{
    const Collider* collider = QueryColliderOf(hit.shape);
    // 0 stands for a shape with no collider.
    out.collider = collider != nullptr ? collider->GetInstanceID() : 0;
    out.point = QueryEngineVector(hit.position);
    out.normal = QueryEngineVector(hit.normal);
    out.faceID = PX_INVALID_FACE;
    PxTriangleMeshGeometry mesh;
    // Shapes other than triangle meshes fail the geometry lookup and keep PX_INVALID_FACE. The
    // range check protects the read from the remap table.
    if (hit.shape != nullptr && hit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr && hit.faceIndex != PX_INVALID_FACE &&
        hit.faceIndex < mesh.triangleMesh->getNbTriangles())
    {
        // Cooking may reorder triangles, and the remap leads back to the source order. With
        // remap[5] equal to 12, a hit on face 5 reports 12; without a table the index is used as
        // it is.
        const PxU32* remap = mesh.triangleMesh->getTrianglesRemap();
        out.faceID = remap != nullptr ? remap[hit.faceIndex] : hit.faceIndex;
    }
    out.distance = hit.distance;
}

void RaycastHit::FromKitHit(const PxRaycastHit& hit, RaycastHit& out, bool withTextureCoordinate)
{
    FromKitHit(static_cast<const PxLocationHit&>(hit), out);
    if (withTextureCoordinate)
    {
        out.uv[0] = hit.u;
        out.uv[1] = hit.v;
    }
}

// A missing manager counts as hitting triggers. A value outside the enum, such as 7, counts as
// ignoring them.
bool QueryHitsTriggers(int triggerInteraction)
{
    switch (triggerInteraction)
    {
        case kQueryTriggerUseGlobal:
        {
            const PhysicsManager* manager = GetPhysicsManagerPtr();
            return manager != nullptr ? manager->GetQueriesHitTriggers() : true;
        }
        case kQueryTriggerCollide:
            return true;
        default:
            return false;
    }
}

// Runs before the exact intersection test, so a shape rejected here costs little. All tests must
// pass before the layer mask has the last word.
PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxHitFlags&)
{
    // The null test keeps the default null m_ExcludedActor from matching a shape passed without an
    // actor.
    if (shape == nullptr || (m_ExcludedActor != nullptr && actor == m_ExcludedActor))
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // Dynamic actors carry their body; static ones carry nothing.
    if (actor != nullptr && actor->userData != nullptr && !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->IsCollisionPairIgnored(filterData, shapeData))
        return PxQueryHitType::eNONE;
    // The low five bits of word0 choose the mask bit, which keeps the shift below 32. Value 8
    // tests 1 << 8 = 256: a mask of 256 accepts it, 255 does not, and -1 accepts every value.
    return (static_cast<uint32_t>(m_LayerMask) & (1u << (shapeData.word0 & 31))) != 0 ? m_HitType : PxQueryHitType::eNONE;
}

// The cast to PxLocationHit holds for raycast and sweep hits only; an overlap hit has no distance.
// An overlap query must leave this stage off or override it, as the sphere and box overlaps do.
PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // Shapes that already hold the query's start are not reported.
    return static_cast<const PxLocationHit&>(hit).distance > 0 ? m_HitType : PxQueryHitType::eNONE;
}

// --- queries -----------------------------------------------------------------------------

bool PhysicsQuery::RaycastTest(PhysicsSceneHandle handle, const QueryRay& ray, float maxDistance, int32_t layerMask, int triggerInteraction) const
{
    // maxDistance is this method's own copy, so clamping an infinite value does not reach the
    // caller.
    if (!PrepareQueryCast(ray.origin, ray.direction, maxDistance))
        return false;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, QueryHitsTriggers(triggerInteraction));
    PxRaycastBuffer buffer;
    // No hit details are requested, and eANY_HIT lets the kit stop at the first accepted shape
    // even if it is not the nearest; only hasBlock is read.
    scene->raycast(QueryKitVector(ray.origin), QueryKitVector(ray.direction), maxDistance, buffer, 0,
        PxQueryFilterData(kQueryFiltered | PxQueryFlag::eANY_HIT), &filter);
    return buffer.hasBlock;
}

bool PhysicsQuery::Raycast(PhysicsSceneHandle handle, const QueryRay& ray, RaycastHit& hit, float maxDistance, int32_t layerMask,
    int triggerInteraction) const
{
    if (!PrepareQueryCast(ray.origin, ray.direction, maxDistance))
        return false;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return false;
    // With blocking shapes the kit keeps the nearest hit, which ends up in buffer.block.
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, QueryHitsTriggers(triggerInteraction));
    PxRaycastBuffer buffer;
    scene->raycast(QueryKitVector(ray.origin), QueryKitVector(ray.direction), maxDistance, buffer, CastHitFlags(), PxQueryFilterData(kQueryFiltered),
        &filter);
    if (!buffer.hasBlock)
        return false;
    // The only write to hit, so a miss leaves the caller's record as it was.
    RaycastHit::FromKitHit(buffer.block, hit, true);
    return true;
}

std::vector<RaycastHit> PhysicsQuery::RaycastAll(PhysicsSceneHandle handle, const QueryRay& ray, float maxDistance, int32_t layerMask,
    int triggerInteraction) const
{
    if (!PrepareQueryCast(ray.origin, ray.direction, maxDistance))
        return {};
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return {};
    // A touch does not stop the ray, so shapes behind the first one are reported too. The results
    // are not sorted by distance.
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, QueryHitsTriggers(triggerInteraction));
    RaycastCallback callback;
    scene->raycast(QueryKitVector(ray.origin), QueryKitVector(ray.direction), maxDistance, callback, CastHitFlags(), PxQueryFilterData(kQueryFiltered),
        &filter);
    // results is a member and not a local variable, so without std::move the whole vector would be
    // copied.
    return std::move(callback.results);
}

int PhysicsQuery::RaycastNonAlloc(PhysicsSceneHandle handle, const QueryRay& ray, RaycastHit* hits, int capacity, float maxDistance,
    int32_t layerMask, int triggerInteraction) const
{
    if (hits == nullptr || capacity <= 0 || !PrepareQueryCast(ray.origin, ray.direction, maxDistance))
        return 0;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return 0;
    // Hits gather in a temporary, and only the written ones are copied once the query has ended.
    // The caller's array must have room for capacity records.
    std::vector<RaycastHit> collected(static_cast<size_t>(capacity));
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, QueryHitsTriggers(triggerInteraction));
    RaycastCallbackNonAlloc callback(collected.data(), capacity);
    scene->raycast(QueryKitVector(ray.origin), QueryKitVector(ray.direction), maxDistance, callback, CastHitFlags(), PxQueryFilterData(kQueryFiltered),
        &filter);
    for (int i = 0; i < callback.written; ++i)
        hits[i] = collected[static_cast<size_t>(i)];
    return callback.written;
}

void PhysicsQuery::RaycastInto(PhysicsSceneHandle handle, const QueryRay& ray, int32_t layerMask, int triggerInteraction, PxRaycastCallback& callback,
    float maxDistance) const
{
    // On bad input or a handle without a scene the callback is never called, so its starting state
    // must already read as no hits.
    if (!PrepareQueryCast(ray.origin, ray.direction, maxDistance))
        return;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return;
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, QueryHitsTriggers(triggerInteraction));
    scene->raycast(QueryKitVector(ray.origin), QueryKitVector(ray.direction), maxDistance, callback, CastHitFlags(), PxQueryFilterData(kQueryFiltered),
        &filter);
}

bool PhysicsQuery::SphereCast(PhysicsSceneHandle handle, const Vector3f& origin, float radius, const Vector3f& direction, RaycastHit& hit,
    float maxDistance, int32_t layerMask, int triggerInteraction) const
{
    if (!QueryRadiusUsable(radius) || !PrepareQueryCast(origin, direction, maxDistance))
        return false;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return false;
    return SweepQuery(*scene, PxSphereGeometry(radius), PxTransform(QueryKitVector(origin)), direction, maxDistance, layerMask, triggerInteraction, hit);
}

bool PhysicsQuery::CapsuleCast(PhysicsSceneHandle handle, const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
    RaycastHit& hit, float maxDistance, int32_t layerMask, int triggerInteraction) const
{
    // PrepareQueryCast sees point1 only, so point2 needs a check of its own.
    if (!QueryRadiusUsable(radius) || !QueryFinite(point1) || !QueryFinite(point2) || !PrepareQueryCast(point1, direction, maxDistance))
        return false;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return false;
    const Vector3f axis = point2 - point1;
    const float length = Magnitude(axis);
    // Equal points have no axis. The zero vector avoids a division by zero, and the capsule then
    // has half height 0, in effect a sphere.
    const Vector3f d = length > 0 ? axis / length : Vector3f(0, 0, 0);
    // The kit's capsule lies along X: the shortest arc from X onto the
    // axis, a half turn about Z when the axis points along -X or is none.
    PxQuat rotation(0, 0, 1, 0);
    // Magnitude(d) is 1 for a real axis and 0 for none, so the sum is 1 + d.x or 0. Close to -X
    // both w and n approach zero and the divisions below would break down, so the half turn is
    // kept.
    if (Magnitude(d) + d.x >= 1e-4f)
    {
        // Built from the cross and dot products of X and d. For points (0, 0, 0) and (0, 2, 0), d
        // is (0, 1, 0), w is 1 and n about 1.414, giving (0, 0, 0.707, 0.707): a quarter turn from
        // X to Y.
        const float w = 1 + d.x;
        const float n = std::sqrt(d.z * d.z + d.y * d.y + w * w);
        rotation = PxQuat(0, -d.z / n, d.y / n, w / n);
    }
    const Vector3f middle = (point1 + point2) * 0.5f;
    // The half height reaches from the middle to an end point and leaves the radius out: points 2
    // apart give 1.
    return SweepQuery(*scene, PxCapsuleGeometry(radius, length * 0.5f), PxTransform(QueryKitVector(middle), rotation), direction, maxDistance, layerMask,
        triggerInteraction, hit);
}

void PhysicsQuery::OverlapSphereInto(PhysicsSceneHandle handle, const Vector3f& centre, float radius, int32_t layerMask, int triggerInteraction,
    PxOverlapCallback& callback) const
{
    if (!QueryFinite(centre) || !QueryRadiusUsable(radius))
        return;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return;
    // The largest radius the kit's sphere test stays exact for.
    const float largest = 1.5811388e16f;
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, QueryHitsTriggers(triggerInteraction));
    // std::min only ever lowers a finite radius, as an infinite one was refused above.
    scene->overlap(PxSphereGeometry(std::min(radius, largest)), PxTransform(QueryKitVector(centre)), callback,
        PxQueryFilterData(kQueryStaticDynamic | PxQueryFlag::ePREFILTER), &filter);
}

int PhysicsQuery::OverlapSphereNonAlloc(PhysicsSceneHandle handle, const Vector3f& centre, float radius, Collider** colliders, int capacity,
    int32_t layerMask, int triggerInteraction) const
{
    if (colliders == nullptr || capacity <= 0)
        return 0;
    std::vector<Collider*> collected(static_cast<size_t>(capacity), nullptr);
    OverlapCallbackNonAlloc callback(collected.data(), capacity);
    // Bad input or a missing scene leaves written at 0, so the caller's array stays untouched and
    // 0 is returned.
    OverlapSphereInto(handle, centre, radius, layerMask, triggerInteraction, callback);
    for (int i = 0; i < callback.written; ++i)
        colliders[i] = collected[static_cast<size_t>(i)];
    return callback.written;
}

void PhysicsQuery::OverlapBoxWithCallback(PhysicsSceneHandle handle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
    int32_t, int, OverlapBoxCallback& callback) const
{
    // The rotation is only checked for finite components; a unit quaternion is the caller's duty.
    if (!QueryFinite(centre) || !QueryFinite(halfExtents) || halfExtents.x < 0 || halfExtents.y < 0 || halfExtents.z < 0 ||
        !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
        return;
    PxScene* scene = QueryScene(handle);
    if (scene == nullptr)
        return;
    PostFilteredUserCollector collector(callback);
    // One slot is enough, since the collector never lets a hit be stored.
    PxOverlapBufferN<1> buffer;
    // ePREFILTER is left out, so CastFilter::preFilter never runs and the mask and trigger rule
    // given to the collector's base have no effect.
    scene->overlap(PxBoxGeometry(QueryKitVector(halfExtents)), PxTransform(QueryKitVector(centre), PxQuat(rotation.x, rotation.y, rotation.z, rotation.w)),
        buffer, PxQueryFilterData(kQueryStaticDynamic | PxQueryFlag::ePOSTFILTER), &collector);
}

// Built on first use, which C++ makes thread-safe. The object has no fields, so its callers share
// no state through it.
const PhysicsQuery& GetPhysicsQuery()
{
    static const PhysicsQuery s_Query;
    return s_Query;
}
