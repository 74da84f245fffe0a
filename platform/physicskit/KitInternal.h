/*
 * Backs the PxPhysics interfaces with Bullet shapes, rigid bodies and a dynamics world.
 * PhysicsImpl creates scenes, actors, materials and meshes; an actor gathers its shapes' Bullet
 * counterparts into one compound for its body, and a scene owns the Bullet world that such bodies
 * enter. A step begins in simulate, is carried by StepTask and is closed by fetchResults, with an
 * atomic state saying where the scene stands in between. Scene queries have a bounding-volume tree
 * of their own, apart from Bullet's broadphase. Filter verdicts and touch state are kept per shape
 * pair, in hash maps keyed by shape address.
 */
#pragma once
// Private to the physics kit stand-in: the objects behind the public
// interfaces and their Bullet counterparts.
#include "platform/physicskit/PxPhysicsAPI.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace physicskit::detail
{
// The format attribute lets the compiler check arguments against the format string: fmt is
// parameter 4 and the values start at 5. Adding or removing a parameter before fmt means changing
// both numbers.
void Report(PxErrorCode::Enum code, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void* Alloc(size_t size, const char* typeName);
void Free(void* p);

// Storage comes from Alloc and the object is built in place, so it has to go back through Delete;
// a plain delete expression would hand the block to the wrong allocator.
template <typename T, typename... A>
T* New(A&&... args)
{
    void* p = Alloc(sizeof(T), "kit object");
    return new (p) T(std::forward<A>(args)...);
}

// Null is accepted and does nothing. Pass the same pointer type that New returned: ActorImpl has
// two interface bases, and a pointer to the second one need not equal the start of the block that
// Free expects.
template <typename T>
void Delete(T* p)
{
    if (p)
    {
        // The destructor has to run first, while the storage is still allocated; Free releases
        // memory only and knows nothing of T.
        p->~T();
        Free(p);
    }
}

inline btVector3 ToBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline PxVec3 ToPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
// Both libraries take the quaternion as x, y, z, w with the scalar last, so components map
// straight across.
inline btQuaternion ToBt(const PxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline PxQuat ToPx(const btQuaternion& q) { return PxQuat(q.x(), q.y(), q.z(), q.w()); }
// Argument order flips here: btTransform takes rotation then origin, while PxTransform takes
// position then rotation.
inline btTransform ToBt(const PxTransform& t) { return btTransform(ToBt(t.q), ToBt(t.p)); }
// Bullet stores the rotation as a 3x3 matrix, so the quaternion is extracted anew. A round trip
// may come back with all four signs flipped, which is the same rotation; don't compare such
// quaternions component by component.
inline PxTransform ToPx(const btTransform& t) { return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation())); }

// ---- meshes ------------------------------------------------------------------

class TriangleMeshImpl final : public PxTriangleMesh
{
public:
    TriangleMeshImpl(std::vector<PxVec3> verts, std::vector<PxU32> tris, std::vector<PxU32> remap);
    ~TriangleMeshImpl() override;
    void release() override;
    // Relaxed order is enough for taking a reference, since the caller must already hold one and
    // the increment publishes no other data.
    void acquireReference() override { mRefs.fetch_add(1, std::memory_order_relaxed); }
    PxU32 getReferenceCount() const override { return mRefs.load(std::memory_order_relaxed); }
    PxU32 getNbVertices() const override { return PxU32(mVerts.size()); }
    const PxVec3* getVertices() const override { return mVerts.data(); }
    // Three consecutive indices make a triangle, so 36 indices give 12 triangles.
    PxU32 getNbTriangles() const override { return PxU32(mTris.size() / 3); }
    const PxU32* getTriangles() const override { return mTris.data(); }
    // Returns null when the mesh carries no remap table, so callers have to test the pointer
    // before indexing it.
    const PxU32* getTrianglesRemap() const override { return mRemap.empty() ? nullptr : mRemap.data(); }
    PxBounds3 getLocalBounds() const override { return mBounds; }

    btBvhTriangleMeshShape* bvh() const { return mShape; }
    // Looks up the corners through the index list without a range check: i must be below
    // getNbTriangles(). For i = 2 it reads entries 6, 7 and 8 of mTris and uses them as positions
    // in mVerts.
    void triangle(PxU32 i, PxVec3& a, PxVec3& b, PxVec3& c) const
    {
        a = mVerts[mTris[3 * i]];
        b = mVerts[mTris[3 * i + 1]];
        c = mVerts[mTris[3 * i + 2]];
    }

private:
    std::vector<PxVec3> mVerts;
    std::vector<PxU32> mTris;
    std::vector<PxU32> mRemap;
    PxBounds3 mBounds;
    // Bullet's index-vertex array keeps pointers to the vertex and index data it is given, and the
    // BVH shape keeps a pointer to the array. Teardown therefore goes shape, then array, then
    // data, and the data must not be reallocated while the shape is in use.
    btTriangleIndexVertexArray* mArray = nullptr;
    btBvhTriangleMeshShape* mShape = nullptr;
    // Starts at 1, so whoever creates the mesh already holds the first reference and does not call
    // acquireReference for it.
    std::atomic<PxU32> mRefs{1};
};

// A hull face: its plane, and the run of entries it occupies in the mesh's index buffer. With
// indexBase 8 and nbVerts 4 the run is entries 8 to 11.
struct HullPolygon
{
    PxVec3 normal;
    PxReal d = 0;
    PxU16 nbVerts = 0;
    PxU16 indexBase = 0;
};

class ConvexMeshImpl final : public PxConvexMesh
{
public:
    // Indices are 8 bits wide, so faces can refer to vertices 0 to 255 only, and a hull needing
    // more cannot be expressed in this form.
    ConvexMeshImpl(std::vector<PxVec3> verts, std::vector<PxU8> indices, std::vector<HullPolygon> polys);
    void release() override;
    void acquireReference() override { mRefs.fetch_add(1, std::memory_order_relaxed); }
    PxU32 getReferenceCount() const override { return mRefs.load(std::memory_order_relaxed); }
    PxU32 getNbVertices() const override { return PxU32(mVerts.size()); }
    const PxVec3* getVertices() const override { return mVerts.data(); }
    const PxU8* getIndexBuffer() const override { return mIndices.data(); }
    PxU32 getNbPolygons() const override { return PxU32(mPolys.size()); }
    bool getPolygonData(PxU32 index, PxHullPolygon& data) const override;
    void getMassInformation(PxReal& mass, PxVec3 inertia[2], PxVec3& com) const override;
    PxBounds3 getLocalBounds() const override { return mBounds; }

    const std::vector<HullPolygon>& polygons() const { return mPolys; }
    // Inertia tensor about the centre of mass, density 1, scaled copy.
    void massProperties(const PxMeshScale& scale, PxReal& volume, PxVec3& com, btMatrix3x3& inertia) const;

private:
    std::vector<PxVec3> mVerts;
    std::vector<PxU8> mIndices;
    std::vector<HullPolygon> mPolys;
    PxBounds3 mBounds;
    // At density 1 the volume is also the mass. Mass and inertia both grow linearly with density,
    // so for density 1000 multiply each by 1000; the centre of mass stays put.
    PxReal mVolume = 0;
    PxVec3 mCom;
    btMatrix3x3 mInertia;
    std::atomic<PxU32> mRefs{1};
};

// Byte layouts of cooked meshes; parsers treat them as untrusted.
bool WriteCookedTriangleMesh(const std::vector<PxVec3>& v, const std::vector<PxU32>& t, const std::vector<PxU32>& remap,
                             PxOutputStream& out);
// The mesh comes back as a raw pointer with its count at 1, so the caller takes over that
// reference and gives it up through release().
TriangleMeshImpl* ReadCookedTriangleMesh(const PxU8* data, size_t size);
bool WriteCookedConvexMesh(const std::vector<PxVec3>& v, const std::vector<PxU8>& idx, const std::vector<HullPolygon>& p,
                           PxOutputStream& out);
ConvexMeshImpl* ReadCookedConvexMesh(const PxU8* data, size_t size);

// ---- convex helper for GJK-based queries --------------------------------------

// A Bullet convex for a kit geometry; `radius` is the rounding Bullet keeps
// as margin (spheres, capsules), so core distance minus radii is the gap.
struct ConvexProxy
{
    // These Bullet shapes cannot be default constructed, so they get unit sizes that mean nothing
    // yet. The proxy is usable only once set or setTriangle has prepared it; until then shape is
    // null.
    ConvexProxy() : sphere(1), capsule(1, 1), box(btVector3(1, 1, 1)) {}
    bool set(const PxGeometry& g);
    void setTriangle(const PxVec3& a, const PxVec3& b, const PxVec3& c);
    btSphereShape sphere;
    btCapsuleShapeX capsule;
    btBoxShape box;
    std::unique_ptr<btConvexHullShape> hull;
    std::unique_ptr<btTriangleShape> tri;
    // Carries no ownership. When it refers to one of the members above, it is valid only as long
    // as this proxy stays alive and at the same address.
    btConvexShape* shape = nullptr;
    // Example: cores 2 apart with radii 1 and 0.5 leave a gap of 0.5; cores 1 apart give -0.5, a
    // penetration half a unit deep.
    PxReal radius = 0;
};

// Gap between two convexes (negative: penetration depth), with the unit
// direction that moves `a` away from `b` and a point on `b`.
bool ConvexGap(const ConvexProxy& a, const btTransform& ta, const ConvexProxy& b, const btTransform& tb, PxReal& gap,
               PxVec3& normal, PxVec3& pointOnB);

// ---- materials, shapes, actors -------------------------------------------------

class PhysicsImpl;
class SceneImpl;
class ActorImpl;

class MaterialImpl final : public PxMaterial
{
public:
    MaterialImpl(PhysicsImpl& physics, PxReal sf, PxReal df, PxReal r) : mPhysics(physics), staticFriction(sf), dynamicFriction(df), restitution(r) {}
    void release() override;
    // The setters of this class store what they are given, with no clamping or range check, so the
    // getters return exactly the value last set.
    void setDynamicFriction(PxReal c) override { dynamicFriction = c; }
    PxReal getDynamicFriction() const override { return dynamicFriction; }
    void setStaticFriction(PxReal c) override { staticFriction = c; }
    PxReal getStaticFriction() const override { return staticFriction; }
    void setRestitution(PxReal r) override { restitution = r; }
    PxReal getRestitution() const override { return restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum m) override { frictionMode = m; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return frictionMode; }
    void setRestitutionCombineMode(PxCombineMode::Enum m) override { restitutionMode = m; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return restitutionMode; }

    PhysicsImpl& mPhysics;
    PxReal staticFriction, dynamicFriction, restitution;
    // Averaging is the starting mode for friction and for restitution: surfaces with restitution
    // 0.2 and 0.6 combine to 0.4.
    PxCombineMode::Enum frictionMode = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum restitutionMode = PxCombineMode::eAVERAGE;
};

// A shape is bound to one actor by reference for its whole life and cannot be moved to another. It
// holds the kit-side geometry, pose and filter data as the source, and owns the Bullet shape that
// is rebuilt from them.
class ShapeImpl final : public PxShape
{
public:
    ShapeImpl(ActorImpl& actor, const PxGeometry& g, PxShapeFlags flags);
    ~ShapeImpl() override;
    void release() override;
    PxGeometryType::Enum getGeometryType() const override { return geometry.getType(); }
    void setGeometry(const PxGeometry& g) override;
    PxGeometryHolder getGeometry() const override { return geometry; }
    bool getBoxGeometry(PxBoxGeometry& g) const override;
    bool getSphereGeometry(PxSphereGeometry& g) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& g) const override;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& g) const override;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& g) const override;
    PxRigidActor* getActor() const override;
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return localPose; }
    void setSimulationFilterData(const PxFilterData& d) override;
    PxFilterData getSimulationFilterData() const override { return simData; }
    // Only stored, whereas the setter for simulation filter data is defined out of line.
    void setQueryFilterData(const PxFilterData& d) override { queryData = d; }
    PxFilterData getQueryFilterData() const override { return queryData; }
    void setMaterials(PxMaterial* const* materials, PxU16 count) override;
    PxU16 getNbMaterials() const override { return PxU16(materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const override;
    void setContactOffset(PxReal v) override;
    PxReal getContactOffset() const override { return contactOffset; }
    void setRestOffset(PxReal v) override;
    PxReal getRestOffset() const override { return restOffset; }
    void setFlags(PxShapeFlags f) override;
    // Works out the full new flag set and passes it to setFlags, so a change of one flag and a
    // change of many share the same path. With flags 0b101, clearing 0b001 passes 0b100.
    void setFlag(PxShapeFlag::Enum f, bool v) override { setFlags(v ? PxShapeFlags(flags | f) : PxShapeFlags(flags & ~f)); }
    PxShapeFlags getFlags() const override { return flags; }

    PxTransform worldPose() const;
    PxBounds3 worldBounds() const;
    // The Bullet shape used in simulation (user pointer: this shape).
    void rebuildBulletShape();
    bool isSimulated() const;
    // Looks at the first material only, even if several are set, and gives null when there are
    // none. The cast is unchecked, so the list may hold nothing but kit materials.
    const MaterialImpl* material() const { return materials.empty() ? nullptr : static_cast<const MaterialImpl*>(materials[0]); }

    ActorImpl& actor;
    PxGeometryHolder geometry;
    PxTransform localPose;
    PxFilterData simData, queryData;
    std::vector<PxMaterial*> materials;
    PxReal contactOffset = 0.02f;
    PxReal restOffset = 0.0f;
    PxShapeFlags flags;
    // Owned here, while an actor's compound refers to its children by plain pointer. Replacing or
    // freeing this shape means the compound must drop it first.
    std::unique_ptr<btCollisionShape> btShape;
    // Null, the initial value, means the shape has no node in the tree. The node belongs to
    // queryTree, so this pointer goes stale once the node is removed and has to be cleared with
    // it.
    btDbvtNode* leaf = nullptr;  // in the scene's query tree
};

// One class serves static and dynamic actors, with type deciding which. It inherits both
// interfaces, so body methods can be reached on a static actor too, which is why some of them ask
// checkDynamic first.
class ActorImpl final : public PxRigidDynamic, public PxRigidStatic
{
public:
    ActorImpl(PhysicsImpl& physics, PxActorType::Enum type, const PxTransform& pose);
    ~ActorImpl() override;

    void release() override;
    // Converting this to the interface type adjusts the address for the base in question. Go
    // through these three accessors rather than casting between the interfaces; they also return
    // null when the actor is of the other kind.
    PxRigidStatic* isRigidStatic() override { return isDynamic() ? nullptr : this; }
    PxRigidDynamic* isRigidDynamic() override { return isDynamic() ? this : nullptr; }
    PxRigidBody* isRigidBody() override { return isDynamic() ? this : nullptr; }
    PxActorType::Enum getType() const override { return type; }
    PxScene* getScene() const override;
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    PxActorFlags getActorFlags() const override { return actorFlags; }
    PxBounds3 getWorldBounds(PxReal inflation) const override;

    PxTransform getGlobalPose() const override;
    void setGlobalPose(const PxTransform& pose, bool autowake) override;
    PxShape* createShape(const PxGeometry& g, PxMaterial* const* m, PxU16 count, PxShapeFlags flags) override;
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override;
    PxU32 getNbShapes() const override { return PxU32(shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override;

    void setCMassLocalPose(const PxTransform& pose) override;
    PxTransform getCMassLocalPose() const override { return cmass; }
    void setMass(PxReal m) override;
    PxReal getMass() const override { return mass; }
    // Zero stands for infinite mass and also avoids dividing by zero: mass 4 gives 0.25, mass 0
    // gives 0.
    PxReal getInvMass() const override { return mass > 0 ? 1.0f / mass : 0.0f; }
    void setMassSpaceInertiaTensor(const PxVec3& m) override;
    PxVec3 getMassSpaceInertiaTensor() const override { return inertia; }
    // checkDynamic is evaluated first, so it runs even for a value that is then refused. Negative
    // damping and NaN both fail the comparison and leave the old value in place; zero is accepted.
    void setLinearDamping(PxReal d) override { if (checkDynamic("setLinearDamping") && d >= 0) linearDamping = d; }
    PxReal getLinearDamping() const override { return linearDamping; }
    void setAngularDamping(PxReal d) override { if (checkDynamic("setAngularDamping") && d >= 0) angularDamping = d; }
    PxReal getAngularDamping() const override { return angularDamping; }
    PxVec3 getLinearVelocity() const override;
    void setLinearVelocity(const PxVec3& v, bool autowake) override;
    PxVec3 getAngularVelocity() const override;
    void setAngularVelocity(const PxVec3& w, bool autowake) override;
    // Zero, negative and NaN limits are ignored without a message, and the actor kind is not
    // looked at. The same goes for the depenetration limit below.
    void setMaxAngularVelocity(PxReal v) override { if (v > 0) maxAngularVelocity = v; }
    PxReal getMaxAngularVelocity() const override { return maxAngularVelocity; }
    void setMaxDepenetrationVelocity(PxReal v) override { if (v > 0) maxDepenetrationVelocity = v; }
    PxReal getMaxDepenetrationVelocity() const override { return maxDepenetrationVelocity; }
    void addForce(const PxVec3& f, PxForceMode::Enum mode, bool autowake) override;
    void addTorque(const PxVec3& t, PxForceMode::Enum mode, bool autowake) override;
    void clearForce(PxForceMode::Enum mode) override;
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    void setRigidBodyFlags(PxRigidBodyFlags f) override;
    PxRigidBodyFlags getRigidBodyFlags() const override { return bodyFlags; }

    void setKinematicTarget(const PxTransform& target) override;
    bool getKinematicTarget(PxTransform& target) const override;
    bool isSleeping() const override;
    void setSleepThreshold(PxReal t) override;
    PxReal getSleepThreshold() const override { return sleepThreshold; }
    void wakeUp() override;
    void putToSleep() override;
    void setSolverIterationCounts(PxU32 pos, PxU32 vel) override;
    void getSolverIterationCounts(PxU32& pos, PxU32& vel) const override { pos = positionIters; vel = velocityIters; }

    bool isDynamic() const { return type == PxActorType::eRIGID_DYNAMIC; }
    // The type is tested first, so a static actor is not kinematic even if the flag is set in
    // bodyFlags.
    bool isKinematic() const { return isDynamic() && (bodyFlags & PxRigidBodyFlag::eKINEMATIC); }
    bool checkDynamic(const char* op) const;
    bool writable(const char* op) const;
    // Rebuilds the compound of simulation shapes and re-enters the world.
    void shapesChanged();
    void applyMassToBullet();
    void applyCcd();
    void removeShape(ShapeImpl* shape, bool report);
    PxFilterObjectAttributes filterAttributes(const ShapeImpl& s) const;

    PhysicsImpl& physics;
    PxActorType::Enum type;
    // Null while the actor belongs to no scene, which is how it starts out. Kept apart from
    // inWorld, which tracks the Bullet world.
    SceneImpl* scene = nullptr;
    PxActorFlags actorFlags = PxActorFlag::eVISUALIZATION;
    std::vector<ShapeImpl*> shapes;
    // Declared before body on purpose of lifetime: members are destroyed in reverse order, so the
    // rigid body goes before the compound it points to.
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    PxTransform cmass;
    PxReal mass = 1.0f;
    PxVec3 inertia{1, 1, 1};
    PxReal linearDamping = 0.0f;
    PxReal angularDamping = 0.05f;
    PxReal maxAngularVelocity = 7.0f;
    // The largest float, which in practice means no limit until one is set.
    PxReal maxDepenetrationVelocity = PX_MAX_F32;
    // Works out to 0.5.
    PxReal sleepThreshold = 0.005f * 10.0f * 10.0f;
    PxU32 positionIters = 4, velocityIters = 1;
    PxRigidBodyFlags bodyFlags = 0;
    // Says whether target holds a requested pose; while it is false the contents of target carry
    // no meaning.
    bool hasTarget = false;
    PxTransform target;
    bool inWorld = false;
    PxReal ccdRadius = 0;  // swept-sphere radius basis; 0: discrete only
    // A default-constructed btTransform is left uninitialised, so this must be written before it
    // is read.
    btTransform ccdStart;
};

// ---- scene -------------------------------------------------------------------

struct PairKey
{
    // Equality respects order, so (a, b) and (b, a) are different keys; build keys with MakeKey.
    // Since the key is an address, entries must go before a shape is freed, or a new shape at the
    // same address would inherit the old pair's state.
    const ShapeImpl* a;
    const ShapeImpl* b;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairKeyHash
{
    size_t operator()(const PairKey& k) const
    {
        // Multiplication binds tighter than XOR, so only the first hash is scaled. That keeps a
        // swapped pair from cancelling out: hashes 2 and 3 give 62 ^ 3 = 61, while 3 and 2 give 93
        // ^ 2 = 95.
        return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
};
// Puts the lower address first, so that a pair has the same key whichever shape is named first.
// Without this, one contact could end up with two states.
inline PairKey MakeKey(const ShapeImpl* x, const ShapeImpl* y) { return x < y ? PairKey{x, y} : PairKey{y, x}; }

// What a scene remembers about a shape pair between steps. The order of s0 and s1 is independent
// of the key, which is sorted by address, so never derive one from the other.
struct PairState
{
    ShapeImpl* s0 = nullptr;  // order handed to the filter shader and reported
    ShapeImpl* s1 = nullptr;
    PxPairFlags flags = 0;
    bool allowed = false;
    bool touching = false;
    bool seen = false;
    bool refilter = false;
    // Zero means no id has been given, as the scene's numbering starts at 1.
    PxU64 id = 0;
    // This step's manifold contacts (points only when the pair reports them).
    bool touchingNow = false;
    std::vector<PxContactPairPoint> points;
};

// A report with its own copy of the points. The header and pair are stored inline, so growing the
// list that holds the reports moves them; pointers to them may only be taken once the list is
// complete.
struct ContactReport
{
    PxContactPairHeader header;
    PxContactPair pair;
    std::vector<PxContactPairPoint> points;
};

// Carries a scene's step to the dispatcher. It is a member of its scene, not a separate
// allocation, so releasing it must not free it, and the scene must stay alive until the task is
// finished.
class StepTask final : public PxLightCpuTask
{
public:
    explicit StepTask(SceneImpl& s) : scene(s) {}
    void run() override;
    const char* getName() const override { return "physicskit.step"; }
    void release() override;
    SceneImpl& scene;
};

class SceneImpl;

// Bullet asks this before it creates an overlapping pair; returning false means the pair never
// reaches the narrow phase. An installed callback replaces Bullet's own group and mask test, so
// the answer given here is final.
class KitOverlapFilter final : public btOverlapFilterCallback
{
public:
    explicit KitOverlapFilter(SceneImpl& s) : scene(s) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    SceneImpl& scene;
};

// Owns the Bullet world and the step cycle. The order is simulate, optionally checkResults, then
// fetchResults, taking state from 0 to 1 to 2 and back to 0.
class SceneImpl final : public PxScene
{
public:
    SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc);
    ~SceneImpl() override;
    void release() override;
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    PxU32 getNbActors(PxActorTypeFlags types) const override;
    PxU32 getActors(PxActorTypeFlags types, PxActor** buffer, PxU32 size, PxU32 start) const override;
    void setGravity(const PxVec3& g) override;
    PxVec3 getGravity() const override { return gravity; }
    void setBounceThresholdVelocity(PxReal t) override;
    PxReal getBounceThresholdVelocity() const override { return bounceThreshold; }
    void setFrictionType(PxFrictionType::Enum t) override { frictionType = t; }
    PxFrictionType::Enum getFrictionType() const override { return frictionType; }
    void setSimulationEventCallback(PxSimulationEventCallback* cb, PxU32 client) override;
    // The client number is ignored: a scene has a single callback.
    PxSimulationEventCallback* getSimulationEventCallback(PxU32) const override { return eventCallback; }
    PxSceneFlags getFlags() const override { return flags; }
    PxBroadPhaseType::Enum getBroadPhaseType() const override { return broadPhaseType; }
    PxU32 addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool populate) override;
    bool removeBroadPhaseRegion(PxU32 handle) override;
    PxU32 getNbBroadPhaseRegions() const override;
    PxTaskManager* getTaskManager() const override { return taskManager.get(); }
    PxCpuDispatcher* getCpuDispatcher() const override { return dispatcher; }
    bool simulate(PxReal dt, PxBaseTask* completion, void* scratch, PxU32 scratchSize, bool control) override;
    bool checkResults(bool block) override;
    bool fetchResults(bool block, PxU32* errorState) override;
    void getSimulationStatistics(PxSimulationStatistics& s) const override;
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxHitFlags hitFlags,
                 const PxQueryFilterData& fd, PxQueryFilterCallback* filterCall, const PxQueryCache* cache) const override;
    bool sweep(const PxGeometry& g, const PxTransform& pose, const PxVec3& unitDir, PxReal distance, PxSweepCallback& hitCall,
               PxHitFlags hitFlags, const PxQueryFilterData& fd, PxQueryFilterCallback* filterCall, const PxQueryCache* cache,
               PxReal inflation) const override;
    bool overlap(const PxGeometry& g, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& fd,
                 PxQueryFilterCallback* filterCall) const override;
    PxPhysics& getPhysics() override;

    // True in state 2 as well, so a scene whose step has finished still counts as simulating until
    // its results are fetched. The acquire load makes what a thread wrote before its releasing
    // store visible to the caller.
    bool simulating() const { return state.load(std::memory_order_acquire) != 0; }
    bool writable(const char* op) const;
    void updateQueryBounds(ShapeImpl& s);
    void removeQueryBounds(ShapeImpl& s);
    // Pair state for two simulation shapes, running the filter shader for a
    // new pair (or one marked for re-filtering).
    PairState* pairFor(ShapeImpl* x, ShapeImpl* y);
    void shapeLeaving(ShapeImpl* s, bool actorRemoved);
    void refilterShape(const ShapeImpl* s);
    void runStep();
    void sweepBack(ActorImpl& a);
    bool pairAllowedAtActorLevel(const ActorImpl& a, const ActorImpl& b) const;

    PhysicsImpl& physics;
    PxVec3 gravity;
    PxReal bounceThreshold;
    PxFrictionType::Enum frictionType;
    PxSceneFlags flags;
    PxBroadPhaseType::Enum broadPhaseType;
    PxSimulationFilterShader filterShader;
    std::vector<PxU8> filterShaderData;
    PxSimulationEventCallback* eventCallback;
    PxCpuDispatcher* dispatcher;
    std::unique_ptr<PxTaskManager> taskManager;
    // Regions are stored with a handle instead of being addressed by position, so removing one
    // leaves the handles of the others valid.
    std::vector<std::pair<PxU32, PxBroadPhaseRegion>> regions;
    PxU32 nextRegion = 0;

    // The world uses the solver, broadphase, dispatcher and configuration through plain pointers.
    // Declaring them ahead of it makes them outlive it, because destruction runs from the bottom
    // up; keep this order.
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> btDispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<KitOverlapFilter> overlapFilter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btEmptyShape> emptyShape;

    std::vector<ActorImpl*> actors;
    // Mutable because raycast, sweep and overlap are const but still need to work on the tree.
    mutable btDbvt queryTree;

    std::unordered_map<PairKey, PairState, PairKeyHash> pairs;
    // Rehashing keeps these pointers valid, but erasing an entry from pairs does not: its id must
    // be removed here as well.
    std::unordered_map<PxU64, PairState*> pairIds;  // into pairs (nodes do not move)
    PxU64 nextPairId = 1;
    std::unordered_map<PairKey, PairState, PairKeyHash> triggerPairs;

    std::vector<ContactReport> contactReports;
    std::vector<PxTriggerPair> triggerReports;
    // Kept apart from the step's own reports, so that pairs ended by a removal between steps have
    // somewhere to wait.
    std::vector<ContactReport> removedContactReports;
    std::vector<PxTriggerPair> removedTriggerReports;
    PxSimulationStatistics stats;

    bool removingActor = false;
    // Binding to the scene while it is still being constructed is fine, as the task's constructor
    // stores the reference and does not use it.
    StepTask stepTask{*this};
    PxReal stepDt = 0;
    std::atomic<int> state{0};  // 0 idle, 1 stepping, 2 stepped (results not fetched)
    std::mutex stepMutex;
    std::condition_variable stepCv;
    // A condition variable can wake without a signal, so a waiter needs this flag to test, under
    // stepMutex, to know that the step has ended.
    bool stepDone = false;
};

// ---- physics -------------------------------------------------------------------

class InsertionImpl final : public PxPhysicsInsertionCallback
{
public:
    // Builds meshes from cooked bytes already in memory, as opposed to the stream versions in
    // PhysicsImpl.
    explicit InsertionImpl(PhysicsImpl& p) : physics(p) {}
    PxTriangleMesh* buildTriangleMesh(const void* data, PxU32 size) override;
    PxConvexMesh* buildConvexMesh(const void* data, PxU32 size) override;
    PhysicsImpl& physics;
};

// The root object. It refers to its foundation without owning it, so the foundation has to live
// longer, and it lists its scenes, materials and actors by raw pointer, so an object released
// early must also leave its list.
class PhysicsImpl final : public PxPhysics
{
public:
    PhysicsImpl(PxFoundation& foundation, const PxTolerancesScale& scale);
    ~PhysicsImpl() override;
    void release() override;
    PxFoundation& getFoundation() override { return foundation; }
    const PxTolerancesScale& getTolerancesScale() const override { return scale; }
    PxScene* createScene(const PxSceneDesc& desc) override;
    PxU32 getNbScenes() const override { return PxU32(scenes.size()); }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxMaterial* createMaterial(PxReal sf, PxReal df, PxReal r) override;
    PxU32 getNbMaterials() const override { return PxU32(materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const override;
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
    PxU32 getNbTriangleMeshes() const override { return triangleMeshCount.load(); }
    PxU32 getNbConvexMeshes() const override { return convexMeshCount.load(); }
    PxPhysicsInsertionCallback& getPhysicsInsertionCallback() override { return insertion; }

    PxFoundation& foundation;
    PxTolerancesScale scale;
    std::vector<SceneImpl*> scenes;
    std::vector<MaterialImpl*> materials;
    std::vector<ActorImpl*> allActors;  // released with the physics object
    // Atomic, so the counts can be read while a mesh is created or released on another thread.
    std::atomic<PxU32> triangleMeshCount{0}, convexMeshCount{0};
    InsertionImpl insertion{*this};
    // Bullet keeps process-wide counters and hooks: steps of different
    // scenes never overlap.
    std::mutex stepLock;
};

// Reads a whole input stream (bounded) into memory.
bool ReadAll(PxInputStream& stream, std::vector<PxU8>& out);
} // namespace physicskit::detail

// The leading :: lets the macro work from within any namespace, and file and line are those of the
// place of use. The first argument after code has to be the format string.
#define PXK_ERROR(code, ...) ::physicskit::detail::Report((code), __FILE__, __LINE__, __VA_ARGS__)
