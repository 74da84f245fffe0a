/*
 * Gives a program its interface for building physics objects, stepping a scene and reading back
 * events and query results; the kit objects are abstract classes, and only small helpers have
 * bodies here. A PxPhysics makes scenes, materials and actors, an actor makes its own shapes, and
 * a PxScene steps the actors added to it. A step opens with simulate() and closes with
 * fetchResults(), inside which the event callback runs. Work is scheduled by reference counts: a
 * task starts at zero, and its release() takes one reference off its continuation, which is how
 * tasks chain. Kit objects have protected destructors and end through release().
 */
#pragma once
// Physics kit stand-in: the physics object, materials, actors, shapes,
// scenes with their tasks, filter shader and event reports, scene queries,
// the extensions and the character-controller manager.
#include "platform/physicskit/PxCooking.h"

#include <atomic>

namespace physicskit
{
class PxScene;
class PxMaterial;
class PxTaskManager;

// ---- tasks -----------------------------------------------------------------

class PxBaseTask
{
public:
    // Public, so the owner of a task may delete it through this base; the objects the kit hands
    // out, such as PxShape, hide theirs.
    virtual ~PxBaseTask() {}
    // May execute on a worker thread, so an override has to guard state it shares with other
    // threads.
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // References count what the task still waits for, not who owns it: in PxLightCpuTask, reaching
    // zero starts the task instead of destroying it.
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called by the dispatcher once run() returned.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }
    PxU64 getContextId() const { return mContextID; }

protected:
    // Stays 0 unless a derived class assigns it, as this class offers a getter but no setter.
    PxU64 mContextID = 0;
    PxTaskManager* mTm = nullptr;
};

// An implementation must keep the pair run() then release(). If release() were left out, the
// task's continuation would keep one reference for good and never start.
class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() {}
    // Runs task.run() and then task.release(), on any thread.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

// A task that starts when its reference count drops to zero and, once run
// and released, removes one reference from its continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    // One reference held by the caller; the continuation gains one.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    void setContinuation(PxBaseTask* continuation);
    // Null when nothing waits on this task.
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override;
    void removeReference() override;
    // The acquire load pairs with the acq_rel increment in PxTaskManager::incrReference(), so a
    // thread that sees the new count also sees the writes made before it. The value is a snapshot
    // and may be out of date as soon as it is returned.
    PxI32 getReference() const override { return mRefCount.load(std::memory_order_acquire); }
    void release() override
    {
        // Gives back the reference that setContinuation() put on the continuation. With two tasks
        // sharing one continuation whose owner has already dropped its own reference, the count
        // goes 2, 1, 0 and the second release() starts it. A null continuation ends the chain.
        if (mCont)
            mCont->removeReference();
    }

protected:
    // Lets incrReference() change the protected mRefCount directly.
    friend class PxTaskManager;
    // Not owned: nothing here deletes it, so the continuation must still be alive when release()
    // runs.
    PxBaseTask* mCont = nullptr;
    // Begins at zero, which is the state before setContinuation() gives the caller its reference.
    // Atomic because tasks that finish on different workers can drop references to the same
    // continuation at the same moment.
    std::atomic<PxI32> mRefCount{0};
};

// Connects reference counts to the dispatcher. The counts live in the tasks themselves, so the
// manager's only data member is the dispatcher pointer.
class PxTaskManager
{
public:
    // Stores the pointer without taking ownership; the dispatcher must outlive the manager and
    // every task still to be submitted.
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    // Useful only while the task still holds at least one reference. Once the count has reached
    // zero the task has been submitted, and adding a reference does not call it back.
    void incrReference(PxLightCpuTask& task) { task.mRefCount.fetch_add(1, std::memory_order_acq_rel); }
    // Submits the task to the dispatcher when its count reaches zero.
    void decrReference(PxLightCpuTask& task);

private:
    PxCpuDispatcher* mDispatcher;
};

// ---- filtering ---------------------------------------------------------------

struct PxFilterData
{
    // The four words have no fixed meaning here; whoever sets them and the shader or query
    // callback that reads them must agree on the layout.
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& o) const { return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3; }
};

// Attribute words handed to the filter shader: the object type in the low
// bits, then kinematic and trigger bits.
using PxFilterObjectAttributes = PxU32;
struct PxFilterObjectType
{
    // Values must stay below 16, because PxGetFilterObjectType() keeps four bits and the flags of
    // PxFilterObjectFlag begin at 0x10. A kinematic dynamic body is 0x10 | 1 = 0x11.
    enum Enum : PxU32 { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};
struct PxFilterObjectFlag
{
    enum Enum : PxU32 { eKINEMATIC = 0x10, eTRIGGER = 0x20 };
};
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes a) { return (a & PxFilterObjectFlag::eTRIGGER) != 0; }
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes a) { return (a & PxFilterObjectFlag::eKINEMATIC) != 0; }
// For 0x31, a dynamic body with the kinematic and trigger bits, 0x31 & 0xf leaves 1,
// eRIGID_DYNAMIC. The cast checks nothing, so a low value above 1 comes back without a named
// enumerator.
inline PxFilterObjectType::Enum PxGetFilterObjectType(PxFilterObjectAttributes a) { return PxFilterObjectType::Enum(a & 0xf); }

struct PxFilterFlag
{
    // eNOTIFY is 8 | 4 and so contains eCALLBACK. To tell them apart compare (flags & eNOTIFY) ==
    // eNOTIFY, since flags & eNOTIFY is also non-zero for eCALLBACK alone.
    enum Enum : PxU16 { eKILL = 1, eSUPPRESS = 2, eCALLBACK = 4, eNOTIFY = 12, eDEFAULT = 0 };
};
using PxFilterFlags = PxU16;

struct PxPairFlag
{
    // One set of bits with three uses: the filter shader writes them to ask for behaviour,
    // PxContactPair::events reports them back, and PxTriggerPair::status holds one of them.
    enum Enum : PxU32
    {
        eSOLVE_CONTACT = 1,
        eMODIFY_CONTACTS = 2,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_TOUCH_CCD = 32,
        eNOTIFY_THRESHOLD_FORCE_FOUND = 64,
        eNOTIFY_THRESHOLD_FORCE_PERSISTS = 128,
        eNOTIFY_THRESHOLD_FORCE_LOST = 256,
        eNOTIFY_CONTACT_POINTS = 512,
        eDETECT_DISCRETE_CONTACT = 1024,
        eDETECT_CCD_CONTACT = 2048,
        ePRE_SOLVER_VELOCITY = 4096,
        ePOST_SOLVER_VELOCITY = 8192,
        eCONTACT_EVENT_POSE = 16384,
        // 1 | 1024 = 1025: contacts are found and solved, but no notify bit is set, so a shader
        // that wants contact events has to add the eNOTIFY bits itself.
        eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
        // 4 | 16 | 1024 = 1044: contacts are detected but not solved, and entering and leaving are
        // notified. The persists bit is absent, so staying inside is not asked for.
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT
    };
};
using PxPairFlags = PxU32;

// Called once per new shape pair; the result is kept until the pair ends or
// one of its shapes changes its filter data.
using PxSimulationFilterShader = PxFilterFlags (*)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                   PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                   PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

// ---- simulation events -------------------------------------------------------

struct PxContactPairHeaderFlag
{
    // The bit for actors[i] is 1 << i, which gives 1 for actors[0] and 2 for actors[1].
    enum Enum : PxU16 { eREMOVED_ACTOR_0 = 1, eREMOVED_ACTOR_1 = 2 };
};

// Describes the actor pair shared by all the shape pairs passed in the same onContact() call.
struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;
};

struct PxContactPairFlag
{
    // The removed-shape bits follow the index in PxContactPair::shapes: 1 << i for shapes[i]. The
    // two actor-pair bits speak of the actors as a whole, not of this one shape pair.
    enum Enum : PxU16
    {
        eREMOVED_SHAPE_0 = 1,
        eREMOVED_SHAPE_1 = 2,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 4,
        eACTOR_PAIR_LOST_TOUCH = 8,
        eINTERNAL_HAS_IMPULSES = 16
    };
};

// normal points from shape 1 towards shape 0; separation < 0 is penetration.
struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    // Remains PX_INVALID_FACE when no face was recorded, so test for it before using the index on
    // a mesh; the same holds for internalFaceIndex1.
    PxU32 internalFaceIndex0 = PX_INVALID_FACE;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = PX_INVALID_FACE;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    const PxContactPairPoint* contactPoints = nullptr;  // kit-owned until the callback returns
    PxU32 contactCount = 0;
    PxU16 flags = 0;
    // Holds PxPairFlag bits, whereas flags holds PxContactPairFlag bits. Both are plain integers,
    // so a mix-up compiles: 4 is eNOTIFY_TOUCH_FOUND here but eACTOR_PAIR_HAS_FIRST_TOUCH in
    // flags.
    PxPairFlags events = 0;
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
};

struct PxTriggerPairFlag
{
    enum Enum : PxU8 { eREMOVED_SHAPE_TRIGGER = 1, eREMOVED_SHAPE_OTHER = 2 };
};

// Shapes flagged removed may already be released: compare, never dereference.
struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    // A single enumerator, not a mask, so compare it with ==.
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    // PxTriggerPairFlag bits; one covers triggerShape and the other otherShape, and a value of 3
    // means both were removed.
    PxU8 flags = 0;
};

class PxConstraint;
struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxActor;
// All six callbacks are pure, so an implementation supplies each of them, with an empty body where
// it has no interest. They run on the thread that calls fetchResults(), so slow work in them
// delays that call.
class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    // One call covers one actor pair. Two actors made of several shapes can therefore yield
    // nbPairs above 1 under a single header.
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    // Each entry names its own actors, so unlike in onContact() one batch may mix unrelated actor
    // pairs.
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    // The arrays run in parallel: bodyBuffer[i] goes with poseBuffer[i] for i below count.
    virtual void onAdvance(const PxRigidActor* const* bodyBuffer, const PxTransform* poseBuffer, const PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() {}
};

// ---- materials ---------------------------------------------------------------

struct PxCombineMode
{
    // A pair uses the higher of its two materials' modes.
    enum Enum { eAVERAGE = 0, eMIN = 1, eMULTIPLY = 2, eMAX = 3 };
};

// Friction and restitution each have their own combine mode, so a pair of materials can merge the
// two quantities in different ways.
class PxMaterial
{
public:
    virtual void release() = 0;
    virtual void setDynamicFriction(PxReal coef) = 0;
    virtual PxReal getDynamicFriction() const = 0;
    virtual void setStaticFriction(PxReal coef) = 0;
    virtual PxReal getStaticFriction() const = 0;
    virtual void setRestitution(PxReal rest) = 0;
    virtual PxReal getRestitution() const = 0;
    // Setting a low mode on one material does not settle the pair: eMIN (1) against eMULTIPLY (2)
    // uses eMULTIPLY, as the higher value wins.
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;
    // Free for the caller; nothing in this header reads it.
    void* userData = nullptr;

protected:
    // Protected, so deleting through a PxMaterial pointer does not compile and release() is the
    // way to end one.
    virtual ~PxMaterial() {}
};

// ---- shapes --------------------------------------------------------------------

struct PxShapeFlag
{
    enum Enum : PxU8 { eSIMULATION_SHAPE = 1, eSCENE_QUERY_SHAPE = 2, eTRIGGER_SHAPE = 4, eVISUALIZATION = 8 };
};
using PxShapeFlags = PxU8;

// Belongs to the one actor whose createShape() made it. Detaching it there releases it, so drop
// stored PxShape pointers at that point.
class PxShape
{
public:
    virtual void release() = 0;
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    // The new geometry must have the shape's geometry type.
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    // Returns bool because the shape may hold another kind of geometry; use the output only after
    // true, or check getGeometryType() first.
    virtual bool getBoxGeometry(PxBoxGeometry& geometry) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& geometry) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const = 0;
    virtual PxRigidActor* getActor() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    // Changing the simulation filter data makes the kit re-filter the
    // shape's pairs at the next step.
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    // Kept apart from the simulation filter data, so a shape can be treated one way by scene
    // queries and another by the filter shader.
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, PxU16 count) = 0;
    virtual PxU16 getNbMaterials() const = 0;
    // startIndex lets a small buffer be filled in turns: for five materials and room for four, ask
    // with 0 and then with 4. getShapes() and getActors() take the same arguments.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    virtual void setContactOffset(PxReal contactOffset) = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual void setRestOffset(PxReal restOffset) = 0;
    virtual PxReal getRestOffset() const = 0;
    // A shape cannot be a simulation shape and a trigger at once.
    virtual void setFlags(PxShapeFlags flags) = 0;
    // Changes one bit and leaves the rest. To turn a simulation shape into a trigger, clear
    // eSIMULATION_SHAPE before setting eTRIGGER_SHAPE, because the two may not be set together
    // even between calls.
    virtual void setFlag(PxShapeFlag::Enum flag, bool value) = 0;
    virtual PxShapeFlags getFlags() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxShape() {}
};

// ---- actors --------------------------------------------------------------------

struct PxActorType
{
    enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};

struct PxActorTypeFlag
{
    // Each bit is 1 << PxActorType, giving static 1 and dynamic 2, and 3 selects both. A
    // PxActorType value passed as the mask would compile, but its eRIGID_STATIC is 0 and selects
    // nothing.
    enum Enum : PxU16 { eRIGID_STATIC = 1, eRIGID_DYNAMIC = 2 };
};
using PxActorTypeFlags = PxU16;

struct PxActorFlag
{
    enum Enum : PxU8 { eVISUALIZATION = 1, eDISABLE_GRAVITY = 2, eSEND_SLEEP_NOTIFIES = 4, eDISABLE_SIMULATION = 8 };
};
using PxActorFlags = PxU8;

class PxRigidStatic;
class PxRigidDynamic;
class PxRigidBody;
class PxActor
{
public:
    virtual void release() = 0;
    // Checked down-casts (null when the actor is not of that kind).
    virtual PxRigidStatic* isRigidStatic() = 0;
    // These calls are needed because PxRigidStatic and PxRigidBody inherit PxRigidActor virtually,
    // and C++ forbids a static_cast down from a virtual base or from a base of one.
    virtual PxRigidDynamic* isRigidDynamic() = 0;
    virtual PxRigidBody* isRigidBody() = 0;
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxActorFlags getActorFlags() const = 0;
    virtual PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxActor() {}
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    // Places the actor at the pose directly, while setKinematicTarget() has a kinematic body moved
    // there during the next step.
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // Creates an exclusive shape attached to this actor (null when refused).
    virtual PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                                 PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                      PxShapeFlag::eSIMULATION_SHAPE) = 0;
    // Detaching a shape releases it.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbShapes() const = 0;
    // When detaching in a loop, copy the pointers out first: each detachShape() releases a shape
    // and shortens the list that startIndex counts through.
    virtual PxU32 getShapes(PxShape** userBuffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
};

// Adds no members; it makes static actors a type of their own. The virtual base means that a class
// joining this interface with another virtual heir of PxRigidActor still has one PxRigidActor, and
// so one userData.
class PxRigidStatic : public virtual PxRigidActor
{
};

struct PxForceMode
{
    // The modes differ in whether mass and step time count. For a mass of 2, a step of 0.02 s and
    // a value of 10, the speed changes by 10 * 0.02 / 2 = 0.1 for eFORCE, 10 / 2 = 5 for eIMPULSE,
    // 10 for eVELOCITY_CHANGE and 10 * 0.02 = 0.2 for eACCELERATION.
    enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

struct PxRigidBodyFlag
{
    enum Enum : PxU16
    {
        // Not interchangeable with PxFilterObjectFlag::eKINEMATIC, which is 0x10 and belongs to
        // the attribute word given to the filter shader.
        eKINEMATIC = 1,
        eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
        // Continuous detection has separate switches for the body (this one), the scene
        // (PxSceneFlag::eENABLE_CCD) and the pair (PxPairFlag::eDETECT_CCD_CONTACT); setting one
        // bit does not set the others.
        eENABLE_CCD = 4,
        eENABLE_CCD_FRICTION = 8,
        eENABLE_POSE_INTEGRATION_PREVIEW = 16,
        eENABLE_SPECULATIVE_CCD = 32,
        eENABLE_CCD_MAX_CONTACT_IMPULSE = 64
    };
};
using PxRigidBodyFlags = PxU16;

class PxRigidBody : public virtual PxRigidActor
{
public:
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    // A mass of 0 means infinite mass; an inertia component of 0 means the
    // body never rotates about that mass-frame axis.
    virtual void setMass(PxReal mass) = 0;
    virtual PxReal getMass() const = 0;
    // Turns the special case of infinite mass into a plain number: a mass of 4 gives 0.25, and a
    // mass of 0, meaning infinite, corresponds to an inverse of 0.
    virtual PxReal getInvMass() const = 0;
    // Three values are enough because the tensor is diagonal in the mass frame, the one set by
    // setCMassLocalPose(). Changing that frame alone changes which body axes these values apply
    // to.
    virtual void setMassSpaceInertiaTensor(const PxVec3& m) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setLinearDamping(PxReal damping) = 0;
    virtual PxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(PxReal damping) = 0;
    virtual PxReal getAngularDamping() const = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& v, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& w, bool autowake = true) = 0;
    virtual void setMaxAngularVelocity(PxReal maxAngVel) = 0;
    virtual PxReal getMaxAngularVelocity() const = 0;
    virtual void setMaxDepenetrationVelocity(PxReal v) = 0;
    virtual PxReal getMaxDepenetrationVelocity() const = 0;
    // Forces act during the next step; impulses and velocity changes at once.
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    // Follows the modes of addForce(), with the inertia taking the place of the mass.
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    // Replaces the whole set, so merge with getRigidBodyFlags() to keep bits already on, or use
    // setRigidBodyFlag() for a single one.
    virtual void setRigidBodyFlags(PxRigidBodyFlags flags) = 0;
    virtual PxRigidBodyFlags getRigidBodyFlags() const = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    // Kinematic bodies only: moved to the target during the next step.
    virtual void setKinematicTarget(const PxTransform& destination) = 0;
    // Read target only when this returns true.
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void setSleepThreshold(PxReal threshold) = 0;
    virtual PxReal getSleepThreshold() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const = 0;
};

// ---- queries -------------------------------------------------------------------

struct PxQueryFlag
{
    // ePREFILTER and ePOSTFILTER refer to the two methods of PxQueryFilterCallback, so pass a
    // filterCall to the query along with them; its default is null.
    enum Enum : PxU16
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8,
        eANY_HIT = 16,
        eNO_BLOCK = 32
    };
};
using PxQueryFlags = PxU16;

struct PxQueryHitType
{
    // Decides where a hit goes: dropped, put among the touches, or taken as a candidate for the
    // block. With blocking hits at 5 and 3 and touches at 2 and 4, a query without eANY_HIT ends
    // with the block at 3 and the touch at 2.
    enum Enum { eNONE = 0, eTOUCH = 1, eBLOCK = 2 };
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& fd, PxQueryFlags f) : data(fd), flags(f) {}
    // Explicit, so a bare integer is not silently taken as filter data. The argument replaces the
    // default flags instead of adding to them: ePREFILTER alone drops both eSTATIC and eDYNAMIC,
    // while eSTATIC | eDYNAMIC | ePREFILTER = 7 keeps them.
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

class PxQueryFilterCallback
{
public:
    // Decides from the shape and actor alone, with no hit available yet. queryFlags is a non-const
    // reference, so the callback can alter the hit flags as well as give a verdict.
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& queryFlags) = 0;
    // Has the computed hit, so it can judge by details that preFilter() cannot know, at the price
    // of the geometry test already made.
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

// Names a shape and its actor as a hint to raycast() or sweep(). The pointers are raw and do not
// clear themselves, so discard the cache when that shape or actor is released.
struct PxQueryCache
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
};

// Collects the query's result: at most one blocking hit (the closest, or any
// one with eANY_HIT) and touching hits nearer than it. Touches go to the
// buffer; when it is full processTouches() is handed the batch (false stops
// the query, leaving the batch in the buffer; true empties it and goes on);
// a final non-empty batch is handed over too and stays readable.
template <typename HitType>
struct PxHitCallback
{
    // A null buffer with a count of 0 leaves no room for touches, so only the blocking hit can be
    // stored.
    PxHitCallback(HitType* touchBuffer, PxU32 maxTouches) : touches(touchBuffer), maxNbTouches(maxTouches) {}
    virtual ~PxHitCallback() {}
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
    // Meaningful only while hasBlock is true.
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    // Counts the batch now in the buffer, not the total. With room for 4 and 6 touches, a
    // processTouches() that returns true is handed 4 and then 2, and nbTouches ends at 2.
    PxU32 nbTouches = 0;
};

// Ready-made receiver that just keeps its results. With N = 0 and the default constructor it
// records the blocking hit only.
template <typename HitType, PxU32 N = 0>
struct PxHitBuffer : PxHitCallback<HitType>
{
    // The base is constructed before storage, so it may do no more than keep the address, which is
    // all its constructor does.
    PxHitBuffer() : PxHitCallback<HitType>(N ? storage : nullptr, N) {}
    // Uses the caller's array in place of storage; that array must live as long as the touches are
    // read.
    PxHitBuffer(HitType* buffer, PxU32 count) : PxHitCallback<HitType>(buffer, count) {}
    // Returning false stops the query when the buffer is full and leaves the batch readable. With
    // N = 4 and six touches, four are kept, and nothing promises that they are the nearest.
    bool processTouches(const HitType*, PxU32) override { return false; }
    // this-> is required because the base class depends on a template parameter, so a bare
    // nbTouches would not be looked up there.
    PxU32 getNbTouches() const { return this->nbTouches; }
    // No range check: i must be below getNbTouches().
    const HitType& getTouch(PxU32 i) const { return this->touches[i]; }
    // C++ has no arrays of length zero, so N = 0 still holds one element; it goes unused because
    // the constructor passes a null buffer and a count of 0.
    HitType storage[N ? N : 1];
};

using PxRaycastCallback = PxHitCallback<PxRaycastHit>;
using PxSweepCallback = PxHitCallback<PxSweepHit>;
using PxOverlapCallback = PxHitCallback<PxOverlapHit>;
using PxRaycastBuffer = PxHitBuffer<PxRaycastHit>;
using PxSweepBuffer = PxHitBuffer<PxSweepHit>;
using PxOverlapBuffer = PxHitBuffer<PxOverlapHit>;
template <PxU32 N> using PxRaycastBufferN = PxHitBuffer<PxRaycastHit, N>;
template <PxU32 N> using PxOverlapBufferN = PxHitBuffer<PxOverlapHit, N>;

// ---- scene ---------------------------------------------------------------------

struct PxBroadPhaseType
{
    // eMBP is the type that works with regions, which are supplied through
    // PxScene::addBroadPhaseRegion().
    enum Enum { eSAP = 0, eMBP = 1 };
};

struct PxFrictionType
{
    enum Enum { ePATCH = 0, eONE_DIRECTIONAL = 1, eTWO_DIRECTIONAL = 2 };
};

struct PxSceneFlag
{
    // Chosen in PxSceneDesc::flags before createScene(); PxScene can report these flags but has no
    // setter for them.
    enum Enum : PxU32
    {
        eENABLE_ACTIVE_ACTORS = 1,
        eENABLE_CCD = 4,
        eDISABLE_CCD_RESWEEP = 8,
        eADAPTIVE_FORCE = 0x10,
        eENABLE_KINEMATIC_STATIC_PAIRS = 0x20,
        eENABLE_KINEMATIC_PAIRS = 0x40,
        eENABLE_PCM = 0x200,
        eDISABLE_CONTACT_REPORT_BUFFER_RESIZE = 0x400,
        eDEPRECATED_TRIGGER_TRIGGER_REPORTS = 0x10000,
        eENABLE_ENHANCED_DETERMINISM = 0x100000
    };
};
using PxSceneFlags = PxU32;

struct PxBroadPhaseRegion
{
    PxBounds3 bounds;
    void* userData = nullptr;
};

// Carries the settings for createScene(). The dispatcher and the filter shader start as null, so
// fill them in before asking isValid() and creating the scene.
class PxSceneDesc
{
public:
    // Derives the two thresholds from the scale: length 1 and speed 10 give 0.2 * 10 = 2 and 0.04
    // * 1 = 0.04. They are computed once, so assigning tolerancesScale later leaves them as they
    // were.
    explicit PxSceneDesc(const PxTolerancesScale& scale)
        : bounceThresholdVelocity(0.2f * scale.speed), frictionOffsetThreshold(0.04f * scale.length), tolerancesScale(scale) {}
    bool isValid() const;
    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    // Reaches the filter shader as constantBlock, with filterShaderDataSize as constantBlockSize.
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxBroadPhaseType::Enum broadPhaseType = PxBroadPhaseType::eSAP;
    PxFrictionType::Enum frictionType = PxFrictionType::ePATCH;
    PxSceneFlags flags = PxSceneFlag::eENABLE_PCM;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxTolerancesScale tolerancesScale;
    void* userData = nullptr;
};

// nbDynamicBodies counts every rigid dynamic actor, kinematic ones included.
struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
    // Already part of nbDynamicBodies: with 10 there and 3 here, 7 bodies are dynamic without
    // being kinematic.
    PxU32 nbKinematicBodies = 0;
    // Indexed by PxGeometryType::Enum.
    PxU32 nbShapes[PxGeometryType::eGEOMETRY_COUNT] = {};
    PxU32 nbBroadPhaseAdds = 0;
    PxU32 nbBroadPhaseRemoves = 0;
    PxU32 nbDiscreteContactPairsTotal = 0;
    PxU32 nbNewPairs = 0;
    PxU32 nbLostPairs = 0;
    PxU32 nbNewTouches = 0;
    PxU32 nbLostTouches = 0;
    PxU32 nbPartitions = 0;
};

// Thread rule: a scene is used from one thread at a time; between simulate()
// and fetchResults() it may only be asked checkResults() and fetchResults().
// The step runs as a task on the scene's dispatcher; event callbacks run
// inside fetchResults() on the fetching thread.
class PxScene
{
public:
    virtual void release() = 0;
    virtual void addActor(PxActor& actor) = 0;
    // Touching pairs of the actor are reported lost (flagged removed) by the
    // next fetchResults().
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    // Takes PxActorTypeFlag bits, not a PxActorType; use the same mask here as in getActors() to
    // size its buffer.
    virtual PxU32 getNbActors(PxActorTypeFlags types) const = 0;
    virtual PxU32 getActors(PxActorTypeFlags types, PxActor** userBuffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(PxReal t) = 0;
    virtual PxReal getBounceThresholdVelocity() const = 0;
    virtual void setFrictionType(PxFrictionType::Enum frictionType) = 0;
    virtual PxFrictionType::Enum getFrictionType() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client = 0) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback(PxU32 client = 0) const = 0;
    virtual PxSceneFlags getFlags() const = 0;
    virtual PxBroadPhaseType::Enum getBroadPhaseType() const = 0;
    // Multi-box pruning only; returns PX_MAX_U32 when refused.
    virtual PxU32 addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool populateRegion = false) = 0;
    // handle is the value addBroadPhaseRegion() returned; PX_MAX_U32 from there means refusal and
    // is no handle.
    virtual bool removeBroadPhaseRegion(PxU32 handle) = 0;
    virtual PxU32 getNbBroadPhaseRegions() const = 0;
    virtual PxTaskManager* getTaskManager() const = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    // Starts one step of elapsedTime seconds; completionTask (reference count
    // set by its owner) loses one reference when the step has run.
    virtual bool simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          PxU32 scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    // Only asks about progress. fetchResults() must still follow, since it delivers the events and
    // ends the span in which the scene is closed to other calls.
    virtual bool checkResults(bool block = false) = 0;
    // Without block it can return false while the step is still running; the scene stays closed to
    // other calls until a call returns true.
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;
    // unitDir must have length 1 for distance to be in world units. Hits arrive through hitCall,
    // whose buffer bounds the touches kept at a time.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr) const = 0;
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                       PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                       const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                       const PxQueryCache* cache = nullptr, PxReal inflation = 0.0f) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual PxPhysics& getPhysics() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxScene() {}
};

// ---- physics -------------------------------------------------------------------

class PxPhysics
{
public:
    virtual void release() = 0;
    virtual PxFoundation& getFoundation() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxU32 getNbScenes() const = 0;
    // Takes no scene: the new actor joins one only through PxScene::addActor().
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    // Static friction comes first. All three parameters are PxReal, so swapped arguments compile
    // without complaint.
    virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // Materials in creation order.
    virtual PxU32 getMaterials(PxMaterial** userBuffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    // Cooked data is untrusted: malformed streams give null.
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    // Like createTriangleMesh(), gives null for a malformed stream, so check the result before
    // building a geometry from it.
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxU32 getNbTriangleMeshes() const = 0;
    virtual PxU32 getNbConvexMeshes() const = 0;
    virtual PxPhysicsInsertionCallback& getPhysicsInsertionCallback() = 0;

protected:
    virtual ~PxPhysics() {}
};

class PxPvd;
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, PxPvd* pvd = nullptr);
PxPhysics* PxGetPhysics();

// ---- extensions ----------------------------------------------------------------

bool PxInitExtensions(PxPhysics& physics, PxPvd* pvd);
// Counterpart of PxInitExtensions(); call it before releasing the PxPhysics that was passed there.
void PxCloseExtensions();

class PxRigidBodyExt
{
public:
    // Mass frame and inertia from the simulation shapes (triangle meshes do
    // not count) for the given total mass.
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    // A force off the centre of mass also turns the body, by the torque (pos - centre) x force.
    // For an offset of (2, 0, 0) and a force of (0, 10, 0) that is (0, 0, 20).
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
                              PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
};

// The caller provides the array: nbSubdiv = 4 needs room for 16 bounds, and the default upAxis of
// 1 cuts along x and z, leaving y whole. Each result can then fill a PxBroadPhaseRegion.
class PxBroadPhaseExt
{
public:
    // Splits bounds into nbSubdiv x nbSubdiv regions over the two axes that
    // are not upAxis; returns the number written (nbSubdiv squared).
    static PxU32 createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 nbSubdiv,
                                              PxU32 upAxis = 1);
};

// ---- character controllers -----------------------------------------------------

class PxController
{
public:
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void* getUserData() const = 0;
    virtual void release() = 0;

protected:
    virtual ~PxController() {}
};

// Common part of the three hit reports; the derived type tells what was struck.
struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    // Equal to PX_INVALID_FACE when no triangle applies, so check it before looking one up.
    PxU32 triangleIndex = PX_INVALID_FACE;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

// An obstacle comes with neither shape nor actor, so userData is the only thing here that
// identifies it.
struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    // Protected, so a report object cannot be deleted through this interface; its owner destroys
    // it by its own type.
    virtual ~PxUserControllerHitReport() {}
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() {}
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

class PxControllerManager
{
public:
    virtual void release() = 0;
    virtual PxScene& getScene() const = 0;
    virtual PxU32 getNbControllers() const = 0;
    // index runs from 0 to getNbControllers() - 1. Releasing a controller changes that count, so a
    // loop that releases must read it again.
    virtual PxController* getController(PxU32 index) = 0;
    virtual void purgeControllers() = 0;

protected:
    virtual ~PxControllerManager() {}
};

// The manager is tied to the scene given here, which getScene() returns by reference; release the
// manager before that scene.
PxControllerManager* PxCreateControllerManager(PxScene& scene, bool lockingEnabled = false);
} // namespace physicskit
