// The engine record behind a physics scene handle: its kit scene, the kit's
// simulation events queued during a step, the trigger pairs in contact, and
// the dispatch of trigger, collision and joint-break messages afterwards.
// Main thread (the kit calls the receiver inside fetchResults).
#pragma once
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Dynamics/MessageParameters.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "platform/physicskit/PxPhysicsAPI.h"

class Collider;
class Rigidbody;
class PhysicsScene;
class PhysicsManager;

// Create stores this function's address in the scene descriptor, so the signature has to match the
// kit's filter type. The constant block is ignored.
physicskit::PxFilterFlags FilterShader(physicskit::PxFilterObjectAttributes attributes0, physicskit::PxFilterData data0,
    physicskit::PxFilterObjectAttributes attributes1, physicskit::PxFilterData data1, physicskit::PxPairFlags& pairFlags,
    const void* constantBlock, physicskit::PxU32 constantBlockSize);

// Copies kit events into the scene's queues and sends no messages itself, because the kit does not
// allow scene changes from inside its callbacks and handlers could make them.
class SimulationCallbackReceiver : public physicskit::PxSimulationEventCallback
{
public:
    explicit SimulationCallbackReceiver(PhysicsScene& scene) : m_Scene(scene) {}
    void onConstraintBreak(physicskit::PxConstraintInfo* constraints, physicskit::PxU32 count) override;
    void onWake(physicskit::PxActor**, physicskit::PxU32) override {}
    void onSleep(physicskit::PxActor**, physicskit::PxU32) override {}
    void onContact(const physicskit::PxContactPairHeader& header, const physicskit::PxContactPair* pairs, physicskit::PxU32 count) override;
    void onTrigger(physicskit::PxTriggerPair* pairs, physicskit::PxU32 count) override;
    void onAdvance(const physicskit::PxRigidActor* const*, const physicskit::PxTransform*, const physicskit::PxU32) override {}

private:
    // The scene creates and deletes its receiver, so the reference outlives it.
    PhysicsScene& m_Scene;
};

// One queued trigger change. A touch-found status becomes an enter message, other values an exit.
struct TriggerPairRecord
{
    int32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// Intrusive list links of the depth lists and the interpolation list.
struct PhysicsListNode
{
    // Both links are null while the node is in no list, and both are set while it is in one.
    PhysicsListNode* previous = nullptr;
    PhysicsListNode* next = nullptr;
    // Untyped back pointer; AddToDepthList stores the Rigidbody here.
    void* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
    // Needs no list head, since the neighbours are joined directly. Calling it on an unlinked node
    // does nothing.
    void Unlink()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};
// Circular list with the head as sentinel, so linking and unlinking need no end checks. Neighbours
// store the head's address, which is why it cannot be copied.
struct PhysicsListHead : PhysicsListNode
{
    PhysicsListHead() { previous = next = this; }
    PhysicsListHead(const PhysicsListHead&) = delete;
    PhysicsListHead& operator=(const PhysicsListHead&) = delete;
    bool Empty() const { return next == this; }
    // Unlinking first lets a node move straight from one list to another. The old first node is
    // reached through next, so next is changed last.
    void PushFront(PhysicsListNode& node)
    {
        node.Unlink();
        node.next = next;
        node.previous = this;
        next->previous = &node;
        next = &node;
    }
    // Each Unlink pulls the following node up to the head until the head points to itself. The
    // nodes are not deleted.
    void Clear()
    {
        while (!Empty())
            next->Unlink();
    }
};

// Entry of the interpolation list. ScheduleFetchPoses casts plain list nodes back to this type, so
// that list must hold nothing else.
struct InterpolationNode : PhysicsListNode
{
    Vector3f previousPosition;
    Quaternionf previousRotation;
    Rigidbody* body = nullptr;
    // Starts at 1 and is set to 0 when FetchPosesRange visits the node.
    int32_t poseSetDirectly = 1;
};

// Owns the kit scene, controller manager, material and receiver from Create until Release, which
// the destructor also calls.
class PhysicsScene
{
public:
    // The last list, 63, also takes all deeper bodies.
    enum : int { kDepthListCount = 64 };
    // Shape addresses, trigger first. They serve as identity and are not turned back into
    // pointers.
    typedef std::pair<uintptr_t, uintptr_t> PairKey;
    struct TriggerPairEntry
    {
        // Marks a retired entry, which stays in the map until the purge in DispatchReports.
        bool removed = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };
    struct TriggerPairSet
    {
        std::map<PairKey, TriggerPairEntry> map;
        // Keys waiting for the purge. A key may belong to an entry that has since been revived.
        std::vector<PairKey> removals;
        // Finds a collider's pairs without a walk through the map. Its lists may hold repeated
        // keys or keys already erased from the map.
        std::unordered_map<Collider*, std::vector<PairKey>> index;
        void Clear()
        {
            map.clear();
            removals.clear();
            index.clear();
        }
        void MarkRemoved(const PairKey& key);
    };

    explicit PhysicsScene(PhysicsSceneHandle handle);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    bool Create(const PhysicsManager* settings);
    void Release();
    bool IsEmpty() const;
    void DispatchReports();

    void PromoteColliderTriggerPairs(Collider& collider);
    void PromoteRigidbodyTriggerPairs(Rigidbody& body);
    void RemoveColliderTriggerPairs(Collider& collider);
    void RemoveRigidbodyTriggerPairs(Rigidbody& body);

    // The index is not clamped here and must be within 0 to 63.
    PhysicsListHead& GetDepthList(int depth) { return m_DepthLists[depth]; }
    void AddToDepthList(Rigidbody& body);
    PhysicsListHead& GetInterpolationList() { return m_Interpolation; }
    void ScheduleFetchPoses(JobWaitHandle& handle);

    PhysicsSceneHandle GetHandle() const { return m_Handle; }
    // Null before Create succeeds and after Release.
    physicskit::PxScene* GetKitScene() const { return m_Scene; }
    physicskit::PxMaterial* GetSceneMaterial() const { return m_Material; }
    double GetLastStepTime() const { return m_LastStepTime; }
    float GetLastStepLength() const { return m_LastStepLength; }
    void SetLastStep(double time, float length)
    {
        m_LastStepTime = time;
        m_LastStepLength = length;
    }
    bool IsSimulating() const { return m_Simulating; }
    void SetSimulating(bool on) { m_Simulating = on; }

    // Filled by the receiver.
    std::vector<TriggerPairRecord> m_TriggerReports;
    // Each record owns a chain of contact nodes, so whoever empties this vector has to free them.
    std::vector<CollisionMessageRecord> m_CollisionRecords;
    std::vector<int32_t> m_BrokenJoints;
    // Pairs that get a stay message on each dispatch.
    TriggerPairSet m_Stay;
    // Pairs without a stay listener when they began to touch. After a promotion a pair is in both
    // sets.
    TriggerPairSet m_Quiet;

private:
    void DispatchTriggerReports();
    void DispatchTriggerStay();
    void DispatchCollisions();
    void DispatchJointBreaks();
    // The test is a plain function pointer, so what it needs travels through context instead of a
    // lambda capture.
    static void Promote(TriggerPairSet& from, TriggerPairSet& to, bool (*matches)(const TriggerPairEntry&, void*), void* context);
    static void RemoveFrom(TriggerPairSet& set, Collider& collider);

    PhysicsSceneHandle m_Handle;
    physicskit::PxScene* m_Scene = nullptr;
    physicskit::PxControllerManager* m_Controllers = nullptr;
    physicskit::PxMaterial* m_Material = nullptr;
    SimulationCallbackReceiver* m_Receiver = nullptr;
    std::vector<physicskit::PxU32> m_Regions;
    PhysicsListHead m_DepthLists[kDepthListCount];
    PhysicsListHead m_Interpolation;
    double m_LastStepTime = 0;
    float m_LastStepLength = 0;
    bool m_Simulating = false;
};

// Sends the message to the pair's game objects (the other collider as the
// argument), as trigger enter, exit and stay go.
void SendPairMessage(Collider& trigger, Collider& other, const class MessageIdentifier& message);
// Kit record bits of the supported-messages mask (0x21C00 / 0x21400 / 0).
uint32_t CollisionNotificationBits(uint32_t supportedMessages);
bool MaskHasMessage(uint32_t supportedMessages, const class MessageIdentifier& message);
