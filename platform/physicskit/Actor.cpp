/*
 * Puts rigid actors and their shapes on top of Bullet: an ActorImpl owns one btRigidBody, and its
 * ShapeImpls build collision shapes that the actor plugs into that body, alone or in a compound.
 * The body lives in the centre-of-mass frame, so poses pass through cmass on the way in and out.
 * Edits that change which shapes collide, or where they sit, end in shapesChanged, which takes the
 * body out of the world, swaps its collision shape and adds it again. Many setters first ask
 * writable or checkDynamic and refuse while the scene simulates. The last functions derive mass
 * properties from shapes and divide bounds into regions.
 */
#include "platform/physicskit/KitInternal.h"
#include "platform/physicskit/KitTestHooks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace physicskit
{
using namespace detail;

namespace
{
// One hook for the whole process, where null means nobody is watching. Relaxed ordering covers the
// pointer itself but publishes no other data, so an observer must not count on seeing writes made
// just before it was set.
std::atomic<RetiredShapeObserver> s_RetiredShapeObserver{nullptr};
}

void SetRetiredShapeObserver(RetiredShapeObserver observer)
{
    s_RetiredShapeObserver.store(observer, std::memory_order_relaxed);
}

namespace detail
{
namespace
{
// Frees a shape's replaced Bullet shape, which the body must no longer hold.
void FreeRetiredShape(std::unique_ptr<btCollisionShape> retired, const ActorImpl& actor)
{
    // With an observer set, tells it whether the actor still refers to the shape about to be
    // freed; without one the search is skipped. The comparison has to come before the reset, while
    // the address still identifies a live object.
    if (RetiredShapeObserver observer = s_RetiredShapeObserver.load(std::memory_order_relaxed))
    {
        bool held = actor.body->getCollisionShape() == retired.get();
        // A compound keeps raw child pointers, so the retired shape could linger there even when
        // the body's own pointer is a different one.
        if (actor.compound)
            for (int i = 0; i < actor.compound->getNumChildShapes(); ++i)
                held = held || actor.compound->getChildShape(i) == retired.get();
        observer(held);
    }
    retired.reset();
}

// w is not tested: in a unit quaternion, x, y and z near zero leave w near 1 or -1, and both mean
// no rotation. The test therefore relies on normalised poses, which setLocalPose and
// setCMassLocalPose store.
bool IsIdentityPose(const PxTransform& pose)
{
    constexpr PxReal kTiny = 1e-6f;
    return std::fabs(pose.p.x) < kTiny && std::fabs(pose.p.y) < kTiny && std::fabs(pose.p.z) < kTiny && std::fabs(pose.q.x) < kTiny &&
           std::fabs(pose.q.y) < kTiny && std::fabs(pose.q.z) < kTiny;
}

btEmptyShape& EmptyShape()
{
    static btEmptyShape shape;
    return shape;
}

// Gatekeeper for createShape and setGeometry. The type tag picks the cast, and a type outside
// these five is refused, so later switches on the geometry type need no error path of their own.
bool GeometryOk(const PxGeometry& g)
{
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE: return static_cast<const PxSphereGeometry&>(g).isValid();
    case PxGeometryType::eCAPSULE: return static_cast<const PxCapsuleGeometry&>(g).isValid();
    case PxGeometryType::eBOX: return static_cast<const PxBoxGeometry&>(g).isValid();
    case PxGeometryType::eCONVEXMESH: return static_cast<const PxConvexMeshGeometry&>(g).isValid();
    case PxGeometryType::eTRIANGLEMESH: return static_cast<const PxTriangleMeshGeometry&>(g).isValid();
    default: return false;
    }
}

// Meshes are reference counted and shared between shapes, while the other geometries are plain
// values. Each call is paired with a ReleaseMesh: constructor with destructor, and the new
// geometry with the old one in setGeometry.
void AcquireMesh(const PxGeometryHolder& g)
{
    if (g.getType() == PxGeometryType::eCONVEXMESH)
        g.convexMesh().convexMesh->acquireReference();
    else if (g.getType() == PxGeometryType::eTRIANGLEMESH)
        g.triangleMesh().triangleMesh->acquireReference();
}

void ReleaseMesh(const PxGeometryHolder& g)
{
    if (g.getType() == PxGeometryType::eCONVEXMESH)
        g.convexMesh().convexMesh->release();
    else if (g.getType() == PxGeometryType::eTRIANGLEMESH)
        g.triangleMesh().triangleMesh->release();
}
} // namespace

// ---- materials -------------------------------------------------------------------

void MaterialImpl::release()
{
    auto& list = mPhysics.materials;
    // Unlists the material before its memory goes, so the physics object's list is not left with a
    // dangling pointer.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Delete(this);
}

// ---- shapes ----------------------------------------------------------------------

ShapeImpl::ShapeImpl(ActorImpl& a, const PxGeometry& g, PxShapeFlags f) : actor(a), geometry(g), flags(f)
{
    // The reference is taken before a Bullet shape is built on the mesh. The actor does not know
    // this shape yet: createShape still has to list it and call shapesChanged.
    AcquireMesh(geometry);
    // The default grows with the length scale: a scale of 1 gives 0.02, a scale of 100 gives 2.
    contactOffset = 0.02f * a.physics.scale.length;
    rebuildBulletShape();
}

ShapeImpl::~ShapeImpl() { ReleaseMesh(geometry); }

// Goes through the actor, which also deletes the shape, so the pointer is dead once this succeeds.
// While the scene simulates the call is refused and the shape stays alive.
void ShapeImpl::release() { actor.detachShape(*this, true); }

// Decides whether the shape joins the body's collision shape. The answer depends on the actor's
// kinematic state as well as on the shape's own flags, so a change to either must be followed by
// shapesChanged.
bool ShapeImpl::isSimulated() const
{
    if (!(flags & PxShapeFlag::eSIMULATION_SHAPE) || (flags & PxShapeFlag::eTRIGGER_SHAPE))
        return false;
    // Triangle meshes only simulate on static and kinematic actors.
    return !(geometry.getType() == PxGeometryType::eTRIANGLEMESH && actor.isDynamic() && !actor.isKinematic());
}

void ShapeImpl::rebuildBulletShape()
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        btShape = std::make_unique<btSphereShape>(geometry.sphere().radius);
        break;
    case PxGeometryType::eCAPSULE:
        // Bullet measures capsule height between the two end-sphere centres, hence twice the half
        // height without the radius. The X variant matches the axis that the mass computation
        // below also assumes.
        btShape = std::make_unique<btCapsuleShapeX>(geometry.capsule().radius, 2 * geometry.capsule().halfHeight);
        break;
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = geometry.box().halfExtents;
        auto box = std::make_unique<btBoxShape>(ToBt(he));
        // The margin shrinks with the thinnest side so that it never takes up a small box: half
        // extents of 0.5 allow 0.1 and are capped at 0.04, while a thinnest half extent of 0.05
        // gives 0.01.
        box->setMargin(std::min(0.04f, 0.2f * std::min(he.x, std::min(he.y, he.z))));
        btShape = std::move(box);
        break;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& c = geometry.convexMesh();
        auto hull = std::make_unique<btConvexHullShape>();
        // The scale is baked into the points, so a new scale means a new hull. Passing false puts
        // off the bounding box update, which then runs once after the loop and not for every
        // point.
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
            hull->addPoint(ToBt(c.scale.apply(c.convexMesh->getVertices()[i])), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.001f);
        btShape = std::move(hull);
        break;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        // Bullet scales meshes along their own axes only.
        const PxTriangleMeshGeometry& m = geometry.triangleMesh();
        // The wrapper adds only a scale, and the BVH inside belongs to the mesh and serves every
        // shape using it. That is why the shape must hold a mesh reference.
        btShape = std::make_unique<btScaledBvhTriangleMeshShape>(static_cast<TriangleMeshImpl*>(m.triangleMesh)->bvh(),
                                                                 ToBt(m.scale.scale));
        break;
    }
    default:
        // Leaves no Bullet shape at all. shapesChanged tests btShape for null and passes over such
        // a shape.
        btShape.reset();
        return;
    }
    // Lets code that is handed only a Bullet shape find its way back to this object. Each rebuild
    // makes a new Bullet shape, so the pointer must be set again here.
    btShape->setUserPointer(this);
}

void ShapeImpl::setGeometry(const PxGeometry& g)
{
    if (!actor.writable("PxShape::setGeometry"))
        return;
    // The type is fixed for the life of the shape; changing a sphere to a box takes a new shape.
    if (g.getType() != geometry.getType() || !GeometryOk(g))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry(): invalid geometry or a different geometry type.");
        return;
    }
    PxGeometryHolder old = geometry;
    geometry.storeAny(g);
    // Taken before the old reference is given up. If only the scale of the same mesh changes, its
    // count goes 1, 2, 1 and never touches 0, which would delete the mesh in use.
    AcquireMesh(geometry);
    // The body (or its compound) points at the old Bullet shape, and that at
    // the old mesh, until shapesChanged hands it the new one: only then may
    // the old ones go.
    std::unique_ptr<btCollisionShape> retired = std::move(btShape);
    rebuildBulletShape();
    actor.shapesChanged();
    FreeRetiredShape(std::move(retired), actor);
    // Comes after the old Bullet shape is gone, because a scaled mesh shape refers to the BVH that
    // the mesh owns.
    ReleaseMesh(old);
    if (actor.scene)
        actor.scene->updateQueryBounds(*this);
}

// This and the four getters that follow copy the geometry out only when the type matches;
// otherwise they return false and leave the caller's struct as it was.
bool ShapeImpl::getBoxGeometry(PxBoxGeometry& g) const
{
    if (geometry.getType() != PxGeometryType::eBOX)
        return false;
    g = geometry.box();
    return true;
}
bool ShapeImpl::getSphereGeometry(PxSphereGeometry& g) const
{
    if (geometry.getType() != PxGeometryType::eSPHERE)
        return false;
    g = geometry.sphere();
    return true;
}
bool ShapeImpl::getCapsuleGeometry(PxCapsuleGeometry& g) const
{
    if (geometry.getType() != PxGeometryType::eCAPSULE)
        return false;
    g = geometry.capsule();
    return true;
}
bool ShapeImpl::getConvexMeshGeometry(PxConvexMeshGeometry& g) const
{
    if (geometry.getType() != PxGeometryType::eCONVEXMESH)
        return false;
    g = geometry.convexMesh();
    return true;
}
bool ShapeImpl::getTriangleMeshGeometry(PxTriangleMeshGeometry& g) const
{
    if (geometry.getType() != PxGeometryType::eTRIANGLEMESH)
        return false;
    g = geometry.triangleMesh();
    return true;
}

PxRigidActor* ShapeImpl::getActor() const { return &actor; }

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    if (!actor.writable("PxShape::setLocalPose"))
        return;
    if (!pose.isSane())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setLocalPose(): pose is not valid.");
        return;
    }
    // Normalising keeps small errors in the caller's quaternion from acting as a scale. The pose
    // is built into the body's collision shape, so storing it has no effect on collisions until
    // shapesChanged runs.
    localPose = PxTransform(pose.p, pose.q.getNormalized());
    actor.shapesChanged();
    if (actor.scene)
        actor.scene->updateQueryBounds(*this);
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& d)
{
    if (!actor.writable("PxShape::setSimulationFilterData"))
        return;
    simData = d;
    if (actor.scene)
        actor.scene->refilterShape(this);
}

void ShapeImpl::setMaterials(PxMaterial* const* m, PxU16 count)
{
    if (!actor.writable("PxShape::setMaterials"))
        return;
    // The count is tested before the scan, and one null entry refuses the whole array, so the old
    // materials stay in place on failure.
    if (!m || count == 0 || std::any_of(m, m + count, [](PxMaterial* x) { return x == nullptr; }))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setMaterials(): invalid material array.");
        return;
    }
    materials.assign(m, m + count);
}

PxU32 ShapeImpl::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    PxU32 n = 0;
    // Pages through the list without running past either end: with 5 materials, start 3 and size
    // 4, two are written and 2 is returned. A start beyond the end returns 0.
    for (PxU32 i = start; i < materials.size() && n < size; ++i)
        buffer[n++] = materials[i];
    return n;
}

void ShapeImpl::setContactOffset(PxReal v)
{
    // Written as a negated comparison so that NaN fails too. The rest offset must stay strictly
    // below the contact offset, so order matters when raising both: from 0 and 0.02 to 0.05 and
    // 0.1, the contact offset has to be set first.
    if (!(v > restOffset) || !std::isfinite(v))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setContactOffset(): must be greater than the rest offset.");
        return;
    }
    contactOffset = v;
}

void ShapeImpl::setRestOffset(PxReal v)
{
    if (!(v < contactOffset) || !std::isfinite(v))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setRestOffset(): must be less than the contact offset.");
        return;
    }
    restOffset = v;
}

void ShapeImpl::setFlags(PxShapeFlags f)
{
    if (!actor.writable("PxShape::setFlags"))
        return;
    if ((f & PxShapeFlag::eSIMULATION_SHAPE) && (f & PxShapeFlag::eTRIGGER_SHAPE))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setFlags(): a shape cannot be a simulation shape and a trigger at once.");
        return;
    }
    // Only these two bits decide which pairs the shape takes part in. A change to other flags is
    // stored without rebuilding the body.
    const PxShapeFlags pairBits = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    const bool pairsChange = (f & pairBits) != (flags & pairBits);
    // Must run before the flags are overwritten, so that the scene still sees the shape in its old
    // role while it lets go of it.
    if (pairsChange && actor.scene)
        actor.scene->shapeLeaving(this, false);
    flags = f;
    if (pairsChange)
        actor.shapesChanged();
}

// Composed on demand and not cached, so it follows the body without any update step.
PxTransform ShapeImpl::worldPose() const { return actor.getGlobalPose() * localPose; }

PxBounds3 ShapeImpl::worldBounds() const { return PxGeometryQuery::getWorldBounds(geometry.any(), worldPose(), 1.0f); }

// ---- actors ----------------------------------------------------------------------

ActorImpl::ActorImpl(PhysicsImpl& p, PxActorType::Enum t, const PxTransform& pose) : physics(p), type(t)
{
    // Scales with the square of the typical speed because it is an energy per mass: a speed of 10
    // gives 0.005 * 100 = 0.5.
    sleepThreshold = 0.005f * p.scale.speed * p.scale.speed;
    // The body starts massless with the empty shape; applyMassToBullet below then sets the mass
    // and the static, kinematic or dynamic flags.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &EmptyShape(), btVector3(0, 0, 0));
    info.m_startWorldTransform = ToBt(pose);
    info.m_friction = 0.5f;
    body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(this);
    body->setDamping(0, 0);
    applyMassToBullet();
    setSleepThreshold(sleepThreshold);
}

ActorImpl::~ActorImpl()
{
    // The actor owns its shapes. The body must already be out of the world here, which release
    // sees to through removeActor.
    for (ShapeImpl* s : shapes)
        Delete(s);
    body->setCollisionShape(&EmptyShape());
}

void ActorImpl::release()
{
    // An actor in a simulating scene is not released at all, and the caller's pointer stays good.
    // Otherwise the order is scene, global list, memory, so that neither holder is left with a
    // dead pointer.
    if (scene)
    {
        if (!writable("PxActor::release"))
            return;
        scene->removeActor(*this, true);
    }
    auto& list = physics.allActors;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Delete(this);
}

PxScene* ActorImpl::getScene() const { return scene; }

bool ActorImpl::writable(const char* op) const
{
    // Logs the error itself, so callers simply return. An actor outside a scene can be written to
    // at any time.
    if (scene && scene->simulating())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "%s: not allowed while the simulation is running.", op);
        return false;
    }
    return true;
}

bool ActorImpl::checkDynamic(const char* op) const
{
    // Kinematic bodies pass, since they count as dynamic here; callers that need a freely moving
    // body test isKinematic as well.
    if (!isDynamic())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "%s: static actors have no body properties.", op);
        return false;
    }
    return writable(op);
}

void ActorImpl::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    if (!writable("PxActor::setActorFlag"))
        return;
    actorFlags = value ? PxActorFlags(actorFlags | flag) : PxActorFlags(actorFlags & ~flag);
    if (flag == PxActorFlag::eDISABLE_GRAVITY && isDynamic())
    {
        // Bullet gives a body the world's gravity whenever it is added, and shapesChanged adds it
        // again on each edit. The flag stops that from undoing the setting, while setGravity
        // changes the value the body holds right now.
        int f = body->getFlags();
        if (value)
        {
            body->setFlags(f | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            body->setFlags(f & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(scene ? ToBt(scene->gravity) : btVector3(0, 0, 0));
        }
    }
}

PxBounds3 ActorImpl::getWorldBounds(PxReal inflation) const
{
    PxBounds3 b;
    for (const ShapeImpl* s : shapes)
        b.include(PxGeometryQuery::getWorldBounds(s->geometry.any(), s->worldPose(), inflation));
    return b;
}

// Undoes the offset applied on writing: the body stores pose * cmass, so multiplying by the
// inverse of cmass gives the actor pose back.
PxTransform ActorImpl::getGlobalPose() const { return ToPx(body->getWorldTransform()) * cmass.getInverse(); }

void ActorImpl::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!writable("PxRigidActor::setGlobalPose"))
        return;
    if (!pose.isSane())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::setGlobalPose(): pose is not valid.");
        return;
    }
    PxTransform p(pose.p, pose.q.getNormalized());
    body->setCenterOfMassTransform(ToBt(p * cmass));
    // A teleport cancels a pending kinematic target, which would otherwise still be reported and
    // refer to a move from the old place.
    hasTarget = false;
    if (scene)
    {
        // The broad phase and the query bounds hold copies of the old position, so both are
        // refreshed at once and lookups before the next step find the actor where it now is.
        if (inWorld)
            scene->world->updateSingleAabb(body.get());
        for (ShapeImpl* s : shapes)
            scene->updateQueryBounds(*s);
        if (autowake && isDynamic())
            wakeUp();
    }
}

PxShape* ActorImpl::createShape(const PxGeometry& g, PxMaterial* const* m, PxU16 count, PxShapeFlags f)
{
    if (!writable("PxRigidActor::createShape"))
        return nullptr;
    if (!GeometryOk(g))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape(): invalid geometry.");
        return nullptr;
    }
    if (!m || count == 0 || std::any_of(m, m + count, [](PxMaterial* x) { return x == nullptr; }))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape(): invalid material array.");
        return nullptr;
    }
    if ((f & PxShapeFlag::eSIMULATION_SHAPE) && (f & PxShapeFlag::eTRIGGER_SHAPE))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape(): a shape cannot be a simulation shape and a trigger at once.");
        return nullptr;
    }
    // All checks are done by now, so nothing has to be undone. The shape must be in the list
    // before shapesChanged, which builds the body's collision shape from that list.
    ShapeImpl* s = New<ShapeImpl>(*this, g, f);
    s->materials.assign(m, m + count);
    shapes.push_back(s);
    shapesChanged();
    if (scene)
        scene->updateQueryBounds(*s);
    return s;
}

void ActorImpl::removeShape(ShapeImpl* s, bool report)
{
    // The scene is told while the shape is still listed and alive. This leaves the Bullet body
    // untouched, so the caller must follow with shapesChanged before deleting the shape.
    if (scene)
    {
        if (report)
            scene->shapeLeaving(s, true);
        scene->removeQueryBounds(*s);
    }
    shapes.erase(std::remove(shapes.begin(), shapes.end(), s), shapes.end());
}

void ActorImpl::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    if (!writable("PxRigidActor::detachShape"))
        return;
    auto* s = static_cast<ShapeImpl*>(&shape);
    // Compares pointers only, so a shape of another actor is refused before anything in it is
    // read.
    if (std::find(shapes.begin(), shapes.end(), s) == shapes.end())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::detachShape(): the shape is not attached to this actor.");
        return;
    }
    // The order matters: the scene lets go first, then shapesChanged drops the body's pointer to
    // the Bullet shape, and only then is the shape deleted. Deleting earlier would leave the body
    // with a freed collision shape.
    removeShape(s, true);
    shapesChanged();
    Delete(s);
    if (wakeOnLostTouch && isDynamic() && scene)
        wakeUp();
}

PxU32 ActorImpl::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    PxU32 n = 0;
    for (PxU32 i = start; i < shapes.size() && n < size; ++i)
        buffer[n++] = shapes[i];
    return n;
}

void ActorImpl::shapesChanged()
{
    const bool wasInWorld = inWorld;
    if (inWorld)
    {
        // Bullet keeps pairs and contacts computed for the present collision shape, so the body
        // leaves the world before that shape is exchanged.
        scene->world->removeRigidBody(body.get());
        inWorld = false;
    }
    // Shape poses are relative to the actor while the body's origin is the centre of mass, so
    // every child is moved by the inverse of cmass.
    const PxTransform toMass = cmass.getInverse();
    ShapeImpl* only = nullptr;
    int simulated = 0;
    for (ShapeImpl* s : shapes)
        if (s->isSimulated() && s->btShape)
        {
            only = s;
            ++simulated;
        }
    // With the centre of mass at (0, 1, 0), a lone shape at (0, 1, 0) comes out as identity and is
    // used directly. The same shape at the actor's origin lands at (0, -1, 0) and needs the
    // compound to carry the offset.
    if (simulated == 1 && IsIdentityPose(toMass * only->localPose))
    {
        // One shape at the centre of mass needs no compound around it:
        // Bullet's compound pairs cost several times a plain pair.
        body->setCollisionShape(only->btShape.get());
        // Only after the body points at the plain shape may the old compound be freed.
        compound.reset();
    }
    else
    {
        auto fresh = std::make_unique<btCompoundShape>(true, int(shapes.size()));
        for (ShapeImpl* s : shapes)
            if (s->isSimulated() && s->btShape)
                fresh->addChildShape(ToBt(toMass * s->localPose), s->btShape.get());
        // An empty compound is not handed to the body; an actor with only triggers or query shapes
        // gets the shared empty shape.
        if (fresh->getNumChildShapes() > 0)
            body->setCollisionShape(fresh.get());
        else
            body->setCollisionShape(&EmptyShape());
        // Frees the previous compound, which is possible because the body was switched to its
        // replacement just above.
        compound = std::move(fresh);
    }
    (void)wasInWorld;
    if (scene)
    {
        // The explicit group and mask let every pair through. Bullet's defaults would put static
        // and kinematic bodies in a group that ignores its own members.
        scene->world->addRigidBody(body.get(), 1, -1);
        inWorld = true;
    }
    // The radius depends on the simulated shapes, so it is worked out again after each change to
    // them.
    applyCcd();
}

void ActorImpl::applyMassToBullet()
{
    // Read before setMassProps, which raises or clears the static flag by itself depending on the
    // mass. Each branch writes its flags afterwards from this copy, so its own choice wins. The
    // callback bit makes Bullet report added contacts for this body.
    int cf = body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (!isDynamic())
    {
        body->setMassProps(0, btVector3(0, 0, 0));
        body->setCollisionFlags(cf | btCollisionObject::CF_STATIC_OBJECT);
        return;
    }
    if (isKinematic())
    {
        body->setMassProps(0, btVector3(0, 0, 0));
        body->setCollisionFlags((cf & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body must not fall asleep, as it moves by command and not by forces.
        body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        // A mass of zero becomes an inverse mass of zero, a body that forces cannot move. Clearing
        // the flags afterwards still keeps it in the dynamic class.
        body->setMassProps(mass, ToBt(inertia));
        body->setCollisionFlags(cf & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        // Only the leftover kinematic state is lifted, so a mass change does not wake a sleeping
        // body. The forced call is needed because Bullet's plain setter refuses to leave
        // DISABLE_DEACTIVATION.
        if (body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
    }
    body->updateInertiaTensor();
}

void ActorImpl::applyCcd()
{
    PxReal radius = 0;
    // Needs the flag on both the body and the scene. Without a scene the radius is 0, so it has to
    // be computed again once the actor is in one.
    if (isDynamic() && (bodyFlags & (PxRigidBodyFlag::eENABLE_CCD | PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD)) && scene &&
        (scene->flags & PxSceneFlag::eENABLE_CCD))
    {
        radius = PX_MAX_F32;
        for (ShapeImpl* s : shapes)
            if (s->isSimulated())
            {
                // Takes the smallest half extent over all simulated shapes, measured in the
                // actor's frame: a box with half extents 2, 0.1 and 1 gives 0.1.
                PxVec3 e = PxGeometryQuery::getWorldBounds(s->geometry.any(), s->localPose, 1.0f).getExtents();
                radius = std::min(radius, std::min(e.x, std::min(e.y, e.z)));
            }
        // No simulated shape was found, so the sentinel must not escape as a huge radius.
        if (radius == PX_MAX_F32)
            radius = 0;
    }
    ccdRadius = radius;
}

PxFilterObjectAttributes ActorImpl::filterAttributes(const ShapeImpl& s) const
{
    PxFilterObjectAttributes a = isDynamic() ? PxFilterObjectType::eRIGID_DYNAMIC : PxFilterObjectType::eRIGID_STATIC;
    if (isKinematic())
        a |= PxFilterObjectFlag::eKINEMATIC;
    if (s.flags & PxShapeFlag::eTRIGGER_SHAPE)
        a |= PxFilterObjectFlag::eTRIGGER;
    return a;
}

void ActorImpl::setCMassLocalPose(const PxTransform& pose)
{
    if (!checkDynamic("PxRigidBody::setCMassLocalPose"))
        return;
    if (!pose.isSane())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidBody::setCMassLocalPose(): pose is not valid.");
        return;
    }
    // Read while the old cmass is still in place, since getGlobalPose depends on it. An actor at x
    // = 5 whose mass centre moves from 0 to 1 has its body put at x = 6 and still reports 5.
    const PxTransform global = getGlobalPose();
    btVector3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
    cmass = PxTransform(pose.p, pose.q.getNormalized());
    body->setCenterOfMassTransform(ToBt(global * cmass));
    body->setLinearVelocity(v);
    body->setAngularVelocity(w);
    // The child poses were computed against the old centre of mass and would otherwise shift with
    // the body.
    shapesChanged();
}

void ActorImpl::setMass(PxReal m)
{
    if (!checkDynamic("PxRigidBody::setMass"))
        return;
    // The negated test also refuses NaN. Zero is allowed and makes the body immovable by forces.
    if (!(m >= 0) || !std::isfinite(m))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidBody::setMass(): mass must be non-negative.");
        return;
    }
    mass = m;
    applyMassToBullet();
}

void ActorImpl::setMassSpaceInertiaTensor(const PxVec3& m)
{
    if (!checkDynamic("PxRigidBody::setMassSpaceInertiaTensor"))
        return;
    if (!m.isFinite() || m.x < 0 || m.y < 0 || m.z < 0)
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidBody::setMassSpaceInertiaTensor(): components must be non-negative.");
        return;
    }
    inertia = m;
    applyMassToBullet();
}

PxVec3 ActorImpl::getLinearVelocity() const { return ToPx(body->getLinearVelocity()); }
PxVec3 ActorImpl::getAngularVelocity() const { return ToPx(body->getAngularVelocity()); }

void ActorImpl::setLinearVelocity(const PxVec3& v, bool autowake)
{
    // A value that is not finite is dropped without an error message, and the old velocity stays.
    // Setting zero never wakes the body.
    if (!checkDynamic("PxRigidBody::setLinearVelocity") || !v.isFinite())
        return;
    body->setLinearVelocity(ToBt(v));
    if (autowake && !v.isZero() && scene)
        wakeUp();
}

void ActorImpl::setAngularVelocity(const PxVec3& w, bool autowake)
{
    if (!checkDynamic("PxRigidBody::setAngularVelocity") || !w.isFinite())
        return;
    body->setAngularVelocity(ToBt(w));
    if (autowake && !w.isZero() && scene)
        wakeUp();
}

void ActorImpl::addForce(const PxVec3& f, PxForceMode::Enum mode, bool autowake)
{
    if (!checkDynamic("PxRigidBody::addForce"))
        return;
    if (!scene || isKinematic() || !f.isFinite())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxRigidBody::addForce(): the body must be a dynamic, non-kinematic body in a scene.");
        return;
    }
    // Force and acceleration act over the coming step, whereas impulse and velocity change alter
    // the velocity at once. Bullet divides by mass, so an acceleration of 10 on a mass of 2 is
    // passed as a force of 20.
    switch (mode)
    {
    case PxForceMode::eFORCE: body->applyCentralForce(ToBt(f)); break;
    case PxForceMode::eACCELERATION: body->applyCentralForce(ToBt(f * mass)); break;
    case PxForceMode::eIMPULSE: body->applyCentralImpulse(ToBt(f)); break;
    case PxForceMode::eVELOCITY_CHANGE: body->setLinearVelocity(body->getLinearVelocity() + ToBt(f)); break;
    }
    if (autowake && !f.isZero())
        wakeUp();
}

void ActorImpl::addTorque(const PxVec3& t, PxForceMode::Enum mode, bool autowake)
{
    if (!checkDynamic("PxRigidBody::addTorque"))
        return;
    if (!scene || isKinematic() || !t.isFinite())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxRigidBody::addTorque(): the body must be a dynamic, non-kinematic body in a scene.");
        return;
    }
    // The inertia is stored as a diagonal in the mass frame, while torques are in world axes. R *
    // I * R^T turns it into world axes, so that the acceleration mode yields the requested angular
    // acceleration whatever way the body is turned.
    btMatrix3x3 rot = body->getWorldTransform().getBasis();
    btMatrix3x3 worldInertia = rot * btMatrix3x3::getIdentity().scaled(ToBt(inertia)) * rot.transpose();
    switch (mode)
    {
    case PxForceMode::eFORCE: body->applyTorque(ToBt(t)); break;
    case PxForceMode::eACCELERATION: body->applyTorque(worldInertia * ToBt(t)); break;
    case PxForceMode::eIMPULSE: body->applyTorqueImpulse(ToBt(t)); break;
    case PxForceMode::eVELOCITY_CHANGE: body->setAngularVelocity(body->getAngularVelocity() + ToBt(t)); break;
    }
    if (autowake && !t.isZero())
        wakeUp();
}

void ActorImpl::clearForce(PxForceMode::Enum)
{
    // The mode is ignored: Bullet has one force and one torque accumulator, and both are emptied.
    if (checkDynamic("PxRigidBody::clearForce"))
        body->clearForces();
}

void ActorImpl::setRigidBodyFlags(PxRigidBodyFlags f)
{
    if (!checkDynamic("PxRigidBody::setRigidBodyFlags"))
        return;
    // XOR picks out a real change of the kinematic bit, so setting the same flags again leaves
    // velocities, mass and target alone.
    const bool kinematicChanged = ((f ^ bodyFlags) & PxRigidBodyFlag::eKINEMATIC) != 0;
    const bool hasMeshSim = std::any_of(shapes.begin(), shapes.end(), [](const ShapeImpl* s) {
        return s->geometry.getType() == PxGeometryType::eTRIANGLEMESH && (s->flags & PxShapeFlag::eSIMULATION_SHAPE);
    });
    bodyFlags = f;
    if (kinematicChanged)
    {
        hasTarget = false;
        // A body that becomes dynamic starts from rest and does not carry on with the velocity of
        // its last kinematic move.
        if (!(f & PxRigidBodyFlag::eKINEMATIC))
        {
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        applyMassToBullet();
        // Triangle meshes enter or leave the collision shape with the kinematic state. A body in
        // the world is also added afresh because Bullet assigns gravity at that moment, and only
        // to bodies that are neither static nor kinematic.
        if (hasMeshSim || inWorld)
            shapesChanged();
    }
    applyCcd();
}

void ActorImpl::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    setRigidBodyFlags(value ? PxRigidBodyFlags(bodyFlags | flag) : PxRigidBodyFlags(bodyFlags & ~flag));
}

void ActorImpl::setKinematicTarget(const PxTransform& t)
{
    if (!checkDynamic("PxRigidDynamic::setKinematicTarget"))
        return;
    if (!isKinematic() || !scene || !t.isSane())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget(): the body must be kinematic, in a scene, and the pose valid.");
        return;
    }
    // Only records the goal; the body itself is not moved here. A second call simply replaces the
    // first.
    target = PxTransform(t.p, t.q.getNormalized());
    hasTarget = true;
}

bool ActorImpl::getKinematicTarget(PxTransform& t) const
{
    if (!isKinematic() || !hasTarget)
        return false;
    t = target;
    return true;
}

bool ActorImpl::isSleeping() const
{
    if (!isDynamic())
        return false;
    // Only full sleep counts. A body that Bullet merely considers ready for sleep is still
    // reported as awake.
    return body->getActivationState() == ISLAND_SLEEPING;
}

void ActorImpl::setSleepThreshold(PxReal t)
{
    if (!(t >= 0))
        return;
    // From 0.5 * v^2 = t follows v = sqrt(2t), so a threshold of 0.5 gives a speed of 1. Bullet
    // takes separate linear and angular limits, and both get this value.
    sleepThreshold = t;
    // Mass-normalised kinetic energy: 0.5 v^2 below the threshold.
    PxReal v = std::sqrt(2.0f * t);
    body->setSleepingThresholds(v, v);
}

void ActorImpl::wakeUp()
{
    if (!isDynamic() || isKinematic())
        return;
    // Forced activation also restarts Bullet's deactivation timer, so the body does not drop back
    // to sleep straight away.
    body->activate(true);
}

void ActorImpl::putToSleep()
{
    if (!checkDynamic("PxRigidDynamic::putToSleep") || isKinematic())
        return;
    // Velocity and pending forces are cleared first, so that a later wake-up does not resume the
    // old motion. The forced state change works whatever state the body is in.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    body->forceActivationState(ISLAND_SLEEPING);
}

void ActorImpl::setSolverIterationCounts(PxU32 pos, PxU32 vel)
{
    // Values outside the range are adjusted without an error: 0 becomes 1 and 300 becomes 255.
    positionIters = std::clamp<PxU32>(pos, 1, 255);
    velocityIters = std::clamp<PxU32>(vel, 1, 255);
}
} // namespace detail

// ---- extensions ------------------------------------------------------------------

bool PxInitExtensions(PxPhysics&, PxPvd*) { return true; }
void PxCloseExtensions() {}

// Treats all counted shapes as one solid of uniform density, sums their volumes, centres and
// inertia tensors, then turns the total into a diagonal inertia plus a mass frame. Overlapping
// shapes are counted twice in the overlap.
bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& bodyIn, PxReal mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    auto& body = static_cast<ActorImpl&>(bodyIn);
    if (!(mass > 0))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia(): mass must be greater than zero.");
        return false;
    }
    struct Part
    {
        PxReal volume;
        PxVec3 com;
        // Computed for density 1; the real density is known only after all volumes are summed.
        btMatrix3x3 inertia;  // about its own centre, actor frame
    };
    std::vector<Part> parts;
    for (ShapeImpl* s : body.shapes)
    {
        // Triggers never add mass. With includeNonSimShapes set, query-only shapes count too, but
        // triangle meshes are left out in any case since a surface has no volume.
        const bool counts = s->isSimulated() || (includeNonSimShapes && !(s->flags & PxShapeFlag::eTRIGGER_SHAPE) &&
                                                 (s->flags & PxShapeFlag::eSCENE_QUERY_SHAPE));
        if (!counts || s->geometry.getType() == PxGeometryType::eTRIANGLEMESH)
            continue;
        Part p;
        btMatrix3x3 local;
        PxVec3 localCom;
        const PxGeometryHolder& g = s->geometry;
        switch (g.getType())
        {
        case PxGeometryType::eSPHERE:
        {
            PxReal r = g.sphere().radius;
            p.volume = 4.18879020f * r * r * r;
            PxReal i = 0.4f * p.volume * r * r;
            local = btMatrix3x3(i, 0, 0, 0, i, 0, 0, 0, i);
            break;
        }
        case PxGeometryType::eBOX:
        {
            PxVec3 h = g.box().halfExtents;
            p.volume = 8 * h.x * h.y * h.z;
            // For a solid box the inertia about x is m * (h.y^2 + h.z^2) / 3 in half extents. Half
            // extents of 1 give volume 8 and 16/3 on each axis.
            PxReal k = p.volume / 3.0f;
            local = btMatrix3x3(k * (h.y * h.y + h.z * h.z), 0, 0, 0, k * (h.x * h.x + h.z * h.z), 0, 0, 0, k * (h.x * h.x + h.y * h.y));
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            // Splits the capsule into a cylinder of length 2h and one sphere made of the two end
            // caps, with x as the axis.
            PxReal r = g.capsule().radius, h = g.capsule().halfHeight;
            PxReal vc = 3.14159265f * r * r * 2 * h, vs = 4.18879020f * r * r * r;
            p.volume = vc + vs;
            PxReal ia = vc * r * r * 0.5f + vs * 0.4f * r * r;
            // The cap term shifts each hemisphere from its flat face to the capsule's middle. A
            // hemisphere's centroid lies 3/8 r beyond that face, and 2 * h * 3/8 r gives the 0.75
            // * h * r.
            PxReal ip = vc * (3 * r * r + 4 * h * h) / 12.0f + vs * (0.4f * r * r + h * h + 0.75f * h * r);
            local = btMatrix3x3(ia, 0, 0, 0, ip, 0, 0, 0, ip);
            break;
        }
        case PxGeometryType::eCONVEXMESH:
        {
            static_cast<ConvexMeshImpl*>(g.convexMesh().convexMesh)->massProperties(g.convexMesh().scale, p.volume, localCom, local);
            break;
        }
        default:
            continue;
        }
        // Spheres, boxes and capsules are symmetric about their own origin; only a convex mesh can
        // have its centroid elsewhere.
        if (g.getType() != PxGeometryType::eCONVEXMESH)
            localCom = PxVec3();
        btMatrix3x3 r(ToBt(s->localPose.q));
        p.com = s->localPose.transform(localCom);
        // Rotates the tensor into the actor's axes so that tensors of differently turned shapes
        // can be added component by component.
        p.inertia = r * local * r.transpose();
        parts.push_back(p);
    }
    PxReal total = 0;
    PxVec3 com;
    for (const Part& p : parts)
    {
        total += p.volume;
        com += p.com * p.volume;
    }
    // With no volume to work from, only the mass and its centre are set, and the inertia tensor
    // keeps its earlier value.
    if (parts.empty() || !(total > 0))
    {
        body.setMass(mass);
        body.setCMassLocalPose(PxTransform(massLocalPose ? *massLocalPose : PxVec3()));
        return true;
    }
    // A centre given by the caller replaces the computed one, and the inertia is then taken about
    // that point. The density still comes from the shapes: mass 10 over volume 2 gives 5.
    com = massLocalPose ? *massLocalPose : com / total;
    const PxReal density = mass / total;
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& p : parts)
    {
        // Parallel axis theorem: moving a part off the common centre adds volume * (d^2 on the
        // diagonal - d * d^T). An offset of 1 along x adds nothing about x and one volume each
        // about y and z.
        btVector3 d = ToBt(p.com - com);
        btScalar d2 = d.length2();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                sum[i][j] += density * (p.inertia[i][j] + p.volume * ((i == j ? d2 : 0) - d[i] * d[j]));
    }
    btMatrix3x3 rot;
    // Leaves the principal moments on the diagonal of sum, with rot turning principal axes into
    // actor axes. This rotation becomes the orientation of the mass frame, which is what lets the
    // body store three numbers only.
    sum.diagonalize(rot, 1e-9f, 32);
    // Rounding can push a moment just below zero, and setMassSpaceInertiaTensor would refuse the
    // whole vector.
    PxVec3 diag(std::max(0.0f, sum[0][0]), std::max(0.0f, sum[1][1]), std::max(0.0f, sum[2][2]));
    btQuaternion q;
    rot.getRotation(q);
    body.setMass(mass);
    body.setMassSpaceInertiaTensor(diag);
    body.setCMassLocalPose(PxTransform(com, ToPx(q).getNormalized()));
    return true;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    // The lever arm starts at the world centre of mass, not the actor's origin. A force of (0, 10,
    // 0) applied 2 along x from it gives a torque of (0, 0, 20).
    PxVec3 centre = (body.getGlobalPose() * body.getCMassLocalPose()).p;
    body.addForce(force, mode, wakeup);
    body.addTorque((pos - centre).cross(force), mode, wakeup);
}

PxU32 PxBroadPhaseExt::createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& bounds, PxU32 nbSubdiv, PxU32 upAxis)
{
    if (!regions || nbSubdiv == 0 || upAxis > 2 || bounds.isEmpty())
        return 0;
    // Picks the two axes other than upAxis: 0 gives 1 and 2, 1 gives 0 and 2, 2 gives 0 and 1. The
    // caller's buffer needs room for nbSubdiv * nbSubdiv regions.
    const PxU32 a0 = upAxis == 0 ? 1 : 0;
    const PxU32 a1 = upAxis == 2 ? 1 : 2;
    PxVec3 size = bounds.maximum - bounds.minimum;
    PxU32 n = 0;
    for (PxU32 i = 0; i < nbSubdiv; ++i)
        for (PxU32 j = 0; j < nbSubdiv; ++j)
        {
            PxBounds3 r = bounds;
            // The far edge of one cell and the near edge of the next come from the same
            // expression, so neighbours meet without a gap. A side from 0 to 10 cut in 4 gives 2.5
            // to 5 for i = 1. The up axis keeps its full height.
            r.minimum[a0] = bounds.minimum[a0] + size[a0] * PxReal(i) / PxReal(nbSubdiv);
            r.maximum[a0] = bounds.minimum[a0] + size[a0] * PxReal(i + 1) / PxReal(nbSubdiv);
            r.minimum[a1] = bounds.minimum[a1] + size[a1] * PxReal(j) / PxReal(nbSubdiv);
            r.maximum[a1] = bounds.minimum[a1] + size[a1] * PxReal(j + 1) / PxReal(nbSubdiv);
            regions[n++] = r;
        }
    return n;
}
} // namespace physicskit
