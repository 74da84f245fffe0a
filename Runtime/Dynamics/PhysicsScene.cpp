/*
 * Sets up and tears down one kit physics scene and turns what it reports during a step into game
 * messages. The filter callback decides which pairs interact and which events they raise. The
 * receiver callbacks queue contacts, trigger changes and broken joints as records, and
 * DispatchReports later drains those queues and sends the messages. Touching trigger pairs live in
 * two sets, m_Stay for pairs with a stay listener and m_Quiet for the rest, both keyed by shape
 * addresses. Their entries are first flagged as removed and erased at the end of DispatchReports.
 * Previous poses for interpolation are captured separately, by jobs.
 */
#include "Runtime/Dynamics/PhysicsScene.h"

#include <algorithm>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

using namespace physicskit;

// --- helpers ------------------------------------------------------------------------

bool MaskHasMessage(uint32_t mask, const MessageIdentifier& message)
{
    // A message that lacks either script option, or has a negative index, counts as not listened
    // to. Without the sign test, -1 cast to unsigned would give 31 modulo 32 below and test a real
    // bit.
    if ((message.options & MessageIdentifier::kTrackedInScriptMask) == 0 || (message.options & MessageIdentifier::kSendToScripts) == 0 ||
        message.messageIndex < 0)
        return false;
    // Indices wrap at 32: index 35 tests bit 3, the same bit as index 3.
    return (mask & (1u << (static_cast<uint32_t>(message.messageIndex) % 32u))) != 0;
}

// The low byte of each result is zero, leaving room for the layer that FilterShader reads from the
// low byte of word0. Shifted down by 8 as FilterShader does, the values become 0x21C and 0x214,
// which differ just in the 0x8 bit.
uint32_t CollisionNotificationBits(uint32_t mask)
{
    // Stay goes first because its value contains every bit of the enter/exit value, so an object
    // listening to all three messages gets the wider set.
    if (MaskHasMessage(mask, kOnCollisionStay))
        return 0x21C00;
    if (MaskHasMessage(mask, kOnCollisionEnter) || MaskHasMessage(mask, kOnCollisionExit))
        return 0x21400;
    return 0;
}

// Picks the pair's fate from the filter words alone: word0 carries the layer in its low byte and
// requested pair flags above it, word2 carries the bits tested below. Suppressed pairs return
// before pairFlags is written.
PxFilterFlags FilterShader(PxFilterObjectAttributes attributes0, PxFilterData data0, PxFilterObjectAttributes attributes1, PxFilterData data1,
    PxPairFlags& pairFlags, const void*, PxU32)
{
    // Without a manager neither the layer matrix nor the ignored-pair list applies, and just the
    // word2 tests can suppress.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool layersIgnored = manager != nullptr && !manager->LayersCollide(data0.word0 & 0xFF, data1.word0 & 0xFF);
    const bool pairIgnored = manager != nullptr && manager->IsCollisionPairIgnored(data0, data1);
    // Bit 0x10 on either side is enough to suppress the pair, while 0x20 has to be set on both
    // sides.
    if ((data0.word2 & 0x10) != 0 || (data1.word2 & 0x10) != 0 || ((data0.word2 & 0x20) != 0 && (data1.word2 & 0x20) != 0) || layersIgnored ||
        pairIgnored)
        return PxFilterFlag::eSUPPRESS;
    const bool trigger = PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1);
    // OR-ing the words lets a request from one side serve both. With word0 of 0x21403 and 5, the
    // shift gives 0x214, and an ordinary pair ends up with 0x615, a trigger pair with 0x614.
    pairFlags = ((data0.word0 | data1.word0) >> 8) | (trigger ? 0x414u : 0x401u);
    // Matches a bit on one side with the bit two places higher on the other, in both directions.
    // Word2 of 0x1 against 0x4 matches, since 0x4 >> 2 is 0x1; 0x1 against 0x1 does not.
    if ((((data0.word2 & (data1.word2 >> 2)) | (data1.word2 & (data0.word2 >> 2))) & 0x3FF3) != 0)
        pairFlags |= 0x801;
    return PxFilterFlag::eDEFAULT;
}

// --- receiver ---------------------------------------------------------------------------

void SimulationCallbackReceiver::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        // The joint component's instance ID travels as the external reference.
        const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(constraints[i].externalReference));
        // The ID is queued rather than the pointer, because the object may be destroyed before
        // DispatchJointBreaks runs, which looks the ID up again.
        if (id != 0 && Object::IDToPointer(id) != nullptr)
            m_Scene.m_BrokenJoints.push_back(id);
    }
}

// Builds one record per reported pair and copies the contact points out, since the kit's contact
// stream is not kept after the callback. The point nodes are heap allocated and belong to the
// record until DispatchCollisions or Release frees them.
void SimulationCallbackReceiver::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    if ((header.flags & 3) != 0 || count == 0)
        return;
    std::vector<PxContactPairPoint> points;
    for (PxU32 p = 0; p < count; ++p)
    {
        const PxContactPair& pair = pairs[p];
        // Skipped before the shapes' userData is read; the header test above does the same for the
        // actors.
        if ((pair.flags & 3) != 0)
            continue;
        CollisionMessageRecord record;
        record.events = pair.events;
        record.rigidbody0 = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
        record.rigidbody1 = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
        record.collider0 = pair.shapes[0] != nullptr ? static_cast<Collider*>(pair.shapes[0]->userData) : nullptr;
        record.collider1 = pair.shapes[1] != nullptr ? static_cast<Collider*>(pair.shapes[1]->userData) : nullptr;
        if (pair.contactCount > 0)
        {
            // The buffer is shared by all pairs of this call, so just the first n entries belong
            // to this pair.
            points.resize(pair.contactCount);
            const PxU32 n = pair.extractContacts(points.data(), pair.contactCount);
            for (PxU32 i = 0; i < n; ++i)
            {
                ContactPointRecord* c = new ContactPointRecord();
                c->collider0 = record.collider0;
                c->collider1 = record.collider1;
                c->point = Vector3f(points[i].position.x, points[i].position.y, points[i].position.z);
                c->normal = Vector3f(points[i].normal.x, points[i].normal.y, points[i].normal.z);
                c->separation = points[i].separation;
                // Pushing at the front reverses the order: points 0, 1, 2 end up in the list as 2,
                // 1, 0. The old head gets its back link before the head moves on.
                c->next = record.firstContact;
                if (record.firstContact != nullptr)
                    record.firstContact->previous = c;
                record.firstContact = c;
                ++record.contactCount;
                // Impulse values are meaningful just when the pair carries them; otherwise the
                // record's sum is left as it was.
                if ((pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0)
                    record.impulse += Vector3f(points[i].impulse.x, points[i].impulse.y, points[i].impulse.z);
            }
        }
        PxVec3 v0, v1;
        if (header.actors[0] != nullptr)
            if (PxRigidDynamic* d = header.actors[0]->isRigidDynamic())
                v0 = d->getLinearVelocity();
        if (header.actors[1] != nullptr)
            if (PxRigidDynamic* d = header.actors[1]->isRigidDynamic())
                v1 = d->getLinearVelocity();
        record.relativeVelocity = Vector3f(v0.x - v1.x, v0.y - v1.y, v0.z - v1.z);
        m_Scene.m_CollisionRecords.push_back(record);
    }
}

namespace
{
// The order matters: the trigger shape comes first, so swapping the arguments gives a different
// key.
PhysicsScene::PairKey KeyOf(const PxShape* trigger, const PxShape* other)
{
    return {reinterpret_cast<uintptr_t>(trigger), reinterpret_cast<uintptr_t>(other)};
}

// Recovers the colliders of a pair from its stored entry and retires that entry in the same step.
// Fails for unknown keys and for entries already retired, so a pair yields its colliders once per
// set.
bool TakeLiveEntry(PhysicsScene::TriggerPairSet& set, const PhysicsScene::PairKey& key, TriggerPairRecord& out)
{
    auto it = set.map.find(key);
    if (it == set.map.end() || it->second.removed)
        return false;
    out.trigger = it->second.trigger;
    out.other = it->second.other;
    it->second.removed = true;
    set.removals.push_back(key);
    return true;
}
}

// Queues trigger changes for DispatchTriggerReports. When either of the two low flags is set, the
// shapes serve just as addresses for the key and are not dereferenced; the colliders come from the
// stored entry.
void SimulationCallbackReceiver::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        TriggerPairRecord record;
        record.status = static_cast<int32_t>(pair.status);
        if ((pair.flags & 3) != 0)
        {
            const PhysicsScene::PairKey key = KeyOf(pair.triggerShape, pair.otherShape);
            // Both sets are asked, without short-circuiting, because Promote copies a pair to
            // m_Stay and leaves it in m_Quiet. Stopping at the first hit would leave a live entry
            // behind.
            const bool fromStay = TakeLiveEntry(m_Scene.m_Stay, key, record);
            const bool fromQuiet = TakeLiveEntry(m_Scene.m_Quiet, key, record);
            // No live entry means the pair was already retired, for example by
            // RemoveColliderTriggerPairs, so there are no colliders to report.
            if (!fromStay && !fromQuiet)
                continue;
        }
        else
        {
            record.trigger = static_cast<Collider*>(pair.triggerShape->userData);
            record.other = static_cast<Collider*>(pair.otherShape->userData);
        }
        m_Scene.m_TriggerReports.push_back(record);
    }
}

// --- scene --------------------------------------------------------------------------------

void PhysicsScene::TriggerPairSet::MarkRemoved(const PairKey& key)
{
    // The lookup may create an entry, because the index keeps keys whose map entry has been
    // erased. Such an entry is flagged and queued like the others, so the next purge takes it out
    // again.
    TriggerPairEntry& entry = map[key];
    if (!entry.removed)
    {
        entry.removed = true;
        removals.push_back(key);
    }
}

PhysicsScene::PhysicsScene(PhysicsSceneHandle handle) : m_Handle(handle) {}

PhysicsScene::~PhysicsScene()
{
    Release();
}

// Fails when the SDK is missing, when a scene already exists (Release has to come first) or when
// the kit cannot create one. Null settings are allowed and give the defaults below.
bool PhysicsScene::Create(const PhysicsManager* settings)
{
    PxPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr || m_Scene != nullptr)
        return false;
    Vector3f gravity(0, -9.81f, 0);
    bool adaptive = false, determinism = false;
    int pairsMode = 0, broadphase = 0, friction = 0, subdivisions = 1;
    Vector3f center, extent;
    if (settings != nullptr)
    {
        gravity = settings->m_Gravity;
        adaptive = settings->m_EnableAdaptiveForce;
        pairsMode = settings->m_ContactPairsMode;
        broadphase = settings->m_BroadphaseType;
        center = settings->m_WorldBoundsCenter;
        extent = settings->m_WorldBoundsExtent;
        subdivisions = settings->m_WorldSubdivisions;
        friction = settings->m_FrictionType;
        determinism = settings->m_EnableEnhancedDeterminism;
    }
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(gravity.x, gravity.y, gravity.z);
    desc.filterShader = &FilterShader;
    desc.cpuDispatcher = &GetPhysicsKitBlock().dispatcher;
    desc.broadPhaseType = broadphase == 1 ? PxBroadPhaseType::eMBP : PxBroadPhaseType::eSAP;
    desc.flags = PxSceneFlag::eENABLE_PCM | PxSceneFlag::eDEPRECATED_TRIGGER_TRIGGER_REPORTS | PxSceneFlag::eENABLE_CCD;
    if (adaptive)
        desc.flags |= PxSceneFlag::eADAPTIVE_FORCE;
    // The mode is a pair of independent bits: 1 enables kinematic pairs, 2 kinematic-static pairs,
    // 3 both.
    if ((pairsMode & 1) != 0)
        desc.flags |= PxSceneFlag::eENABLE_KINEMATIC_PAIRS;
    if ((pairsMode & 2) != 0)
        desc.flags |= PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS;
    if (determinism)
        desc.flags |= PxSceneFlag::eENABLE_ENHANCED_DETERMINISM;
    // Without settings the threshold keeps the descriptor's own default.
    if (settings != nullptr)
        desc.bounceThresholdVelocity = settings->m_BounceThreshold;
    m_Scene = physics->createScene(desc);
    if (m_Scene == nullptr)
        return false;
    m_Scene->userData = this;
    // Multi-box pruning works on explicit regions, so the world bounds are cut into a grid. The
    // sweep-and-prune type needs none.
    if (broadphase == 1 && subdivisions > 0 && subdivisions <= 256)
    {
        // The grid is square, so 8 subdivisions need room for 64 regions. The loop below uses the
        // count actually produced.
        std::vector<PxBounds3> regions(static_cast<size_t>(subdivisions) * static_cast<size_t>(subdivisions));
        PxBounds3 world;
        world.minimum = PxVec3(center.x - extent.x, center.y - extent.y, center.z - extent.z);
        world.maximum = PxVec3(center.x + extent.x, center.y + extent.y, center.z + extent.z);
        const PxU32 n = PxBroadPhaseExt::createRegionsFromWorldBounds(regions.data(), world, static_cast<PxU32>(subdivisions), 1);
        for (PxU32 i = 0; i < n; ++i)
        {
            PxBroadPhaseRegion region;
            region.bounds = regions[i];
            m_Regions.push_back(m_Scene->addBroadPhaseRegion(region, false));
        }
    }
    m_Scene->setFrictionType(static_cast<PxFrictionType::Enum>(friction));
    m_Receiver = new SimulationCallbackReceiver(*this);
    m_Scene->setSimulationEventCallback(m_Receiver, 0);
    m_Controllers = PxCreateControllerManager(*m_Scene, false);
    m_Material = physics->createMaterial(1.0f, 1.0f, 0.01f);
    return true;
}

// Tears down in dependency order and nulls each pointer, so a second call, such as the one from
// the destructor, finds nothing left to release.
void PhysicsScene::Release()
{
    if (m_Material != nullptr)
        m_Material->release();
    m_Material = nullptr;
    // The controller manager was built on the scene and has to go while the scene still exists.
    if (m_Controllers != nullptr)
        m_Controllers->release();
    m_Controllers = nullptr;
    // Detached before the receiver is deleted, so releasing the scene cannot call into freed
    // memory.
    if (m_Scene != nullptr)
        m_Scene->setSimulationEventCallback(nullptr, 0);
    delete m_Receiver;
    m_Receiver = nullptr;
    m_Regions.clear();
    if (m_Scene != nullptr)
        m_Scene->release();
    m_Scene = nullptr;
    m_Quiet.Clear();
    m_Stay.Clear();
    // Records that were never dispatched still own their contact nodes, and clearing the vector
    // would not free them.
    for (CollisionMessageRecord& r : m_CollisionRecords)
        for (ContactPointRecord* c = r.firstContact; c != nullptr;)
        {
            ContactPointRecord* next = c->next;
            delete c;
            c = next;
        }
    m_CollisionRecords.clear();
    m_TriggerReports.clear();
    // Unlinks the nodes without deleting them. They sit inside other objects, which would
    // otherwise keep links to list heads about to vanish.
    m_Interpolation.Clear();
    for (PhysicsListHead& list : m_DepthLists)
        list.Clear();
}

bool PhysicsScene::IsEmpty() const
{
    // A missing scene answers false, so false does not prove that there are actors.
    if (m_Scene == nullptr)
        return false;
    return m_Scene->getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC | PxActorTypeFlag::eRIGID_STATIC) == 0;
}

void PhysicsScene::AddToDepthList(Rigidbody& body)
{
    // Depths beyond the last list share it: with 64 lists, a depth of 70 goes to list 63.
    const int depth = std::min(body.GetHierarchyDepth(), kDepthListCount - 1);
    body.GetDepthNode().owner = &body;
    // PushFront unlinks the node first, so adding a body again moves it to the list of its current
    // depth.
    m_DepthLists[depth].PushFront(body.GetDepthNode());
}

namespace
{
struct FetchPosesBlock
{
    std::vector<InterpolationNode*> nodes;
    unsigned perJob = 256;
};

// Handles one slice of the node array. Slices do not overlap, so the jobs write to different nodes
// without locking.
void FetchPosesRange(void* userData, unsigned index)
{
    FetchPosesBlock* block = static_cast<FetchPosesBlock*>(userData);
    const size_t begin = static_cast<size_t>(index) * block->perJob;
    const size_t end = std::min(block->nodes.size(), begin + block->perJob);
    for (size_t i = begin; i < end; ++i)
    {
        InterpolationNode* node = block->nodes[i];
        // Cleared for each node, even when the body does not interpolate or has no actor and its
        // pose is left alone.
        node->poseSetDirectly = 0;
        if (node->body->GetInterpolation() == kInterpolate && node->body->GetActor() != nullptr)
        {
            const PxTransform pose = node->body->GetActor()->getGlobalPose();
            node->previousPosition = Vector3f(pose.p.x, pose.p.y, pose.p.z);
            node->previousRotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        }
    }
}

void FreeFetchPosesBlock(void* userData)
{
    delete static_cast<FetchPosesBlock*>(userData);
}
}

// Copies the list into an array so that jobs can address it by index. The array holds plain
// pointers, so the nodes and their bodies must stay alive until the jobs are done.
void PhysicsScene::ScheduleFetchPoses(JobWaitHandle& handle)
{
    // Leaves the handle untouched. It also keeps the job count below from being zero, which would
    // divide by zero.
    if (m_Interpolation.Empty())
        return;
    FetchPosesBlock* block = new FetchPosesBlock();
    for (PhysicsListNode* n = m_Interpolation.next; n != &m_Interpolation; n = n->next)
        block->nodes.push_back(static_cast<InterpolationNode*>(n));
    const size_t count = block->nodes.size();
    // One job per started 256 nodes, at most 16. 600 nodes give 3 jobs of 200; 5000 nodes would
    // need 20, are held to 16 and get 313 each, with 305 left for the last.
    size_t jobs = std::min<size_t>(16, (count + 255) / 256);
    block->perJob = static_cast<unsigned>((count + jobs - 1) / jobs);
    // The block passes to the job system here and is deleted through FreeFetchPosesBlock, so it
    // must not be touched after this call.
    ScheduleJobForEach(handle, &FetchPosesRange, block, static_cast<unsigned>(jobs), &FreeFetchPosesBlock);
}

// --- trigger pair bookkeeping ----------------------------------------------------------

void PhysicsScene::RemoveFrom(TriggerPairSet& set, Collider& collider)
{
    auto it = set.index.find(&collider);
    if (it == set.index.end())
        return;
    // MarkRemoved changes the map and the removal queue but not the index, so this vector can be
    // walked meanwhile. The partner collider keeps its copy of the key.
    for (const PairKey& key : it->second)
        set.MarkRemoved(key);
    it->second.clear();
}

void PhysicsScene::RemoveColliderTriggerPairs(Collider& collider)
{
    RemoveFrom(m_Quiet, collider);
    RemoveFrom(m_Stay, collider);
}

// Finds the colliders through the shapes attached to the actor, so it has to run while they are
// still attached. Without an actor it does nothing.
void PhysicsScene::RemoveRigidbodyTriggerPairs(Rigidbody& body)
{
    PxRigidDynamic* actor = body.GetActor();
    if (actor == nullptr)
        return;
    std::vector<PxShape*> shapes(actor->getNbShapes());
    actor->getShapes(shapes.data(), static_cast<PxU32>(shapes.size()));
    for (PxShape* shape : shapes)
        if (Collider* c = static_cast<Collider*>(shape->userData))
            RemoveColliderTriggerPairs(*c);
}

// Copies the matching live entries and leaves the source set as it is. No enter message is sent,
// since the pair was already reported when it began to touch.
void PhysicsScene::Promote(TriggerPairSet& from, TriggerPairSet& to, bool (*matches)(const TriggerPairEntry&, void*), void* context)
{
    for (const auto& entry : from.map)
    {
        if (entry.second.removed || !matches(entry.second, context))
            continue;
        // A retired entry under the same key is overwritten and revived; the purge then spares it
        // because its flag is clear.
        TriggerPairEntry& target = to.map[entry.first];
        target = entry.second;
        target.removed = false;
        to.index[entry.second.trigger].push_back(entry.first);
        to.index[entry.second.other].push_back(entry.first);
    }
}

void PhysicsScene::PromoteColliderTriggerPairs(Collider& collider)
{
    Promote(m_Quiet, m_Stay, [](const TriggerPairEntry& e, void* c) { return e.trigger == c || e.other == c; }, &collider);
}

void PhysicsScene::PromoteRigidbodyTriggerPairs(Rigidbody& body)
{
    // Both sides are compared by the rigidbody they belong to, so pairs of all the body's
    // colliders are taken, whichever side they are on.
    Promote(m_Quiet, m_Stay,
        [](const TriggerPairEntry& e, void* b) {
            return (e.trigger != nullptr && e.trigger->GetRigidbody() == b) || (e.other != nullptr && e.other->GetRigidbody() == b);
        },
        &body);
}

// --- dispatch ---------------------------------------------------------------------------

void SendPairMessage(Collider& a, Collider& b, const MessageIdentifier& message)
{
    // Each side gets the other collider as its argument: toA carries b, toB carries a.
    MessageData toA;
    toA.SetData<Object*>(&b, TypeOf<Collider>());
    MessageData toB;
    toB.SetData<Object*>(&a, TypeOf<Collider>());
    if (GameObject* go = a.GetGameObjectPtr())
        go->SendMessageAny(message, toA);
    // The second collider's message goes to its rigidbody's object when it has one, otherwise to
    // its own.
    Rigidbody* bodyB = b.GetRigidbody();
    GameObject* receiverB = bodyB != nullptr ? bodyB->GetGameObjectPtr() : b.GetGameObjectPtr();
    if (receiverB != nullptr)
        receiverB->SendMessageAny(message, toB);
    // When the body sits on another object, b's own object is told too, but just if b is itself a
    // trigger.
    if (receiverB != b.GetGameObjectPtr() && b.GetIsTrigger() && b.GetGameObjectPtr() != nullptr)
        b.GetGameObjectPtr()->SendMessageAny(message, toB);
    // The first collider's own object was served at the top; its body's object follows when it is
    // a different one, so no object gets the same side's message twice.
    Rigidbody* bodyA = a.GetRigidbody();
    if (bodyA != nullptr && bodyA->GetGameObjectPtr() != nullptr && bodyA->GetGameObjectPtr() != a.GetGameObjectPtr())
        bodyA->GetGameObjectPtr()->SendMessageAny(message, toA);
}

namespace
{
bool ListensToTriggerStay(const Zeruz::Component* c)
{
    return c != nullptr && c->GetGameObjectPtr() != nullptr && MaskHasMessage(c->GetGameObjectPtr()->GetMessageMask(), kOnTriggerStay);
}
}

void PhysicsScene::DispatchTriggerReports()
{
    std::vector<TriggerPairRecord> reports;
    // Swapping empties the queue first, so reports added by a message handler wait for the next
    // dispatch instead of disturbing this loop.
    reports.swap(m_TriggerReports);
    for (const TriggerPairRecord& r : reports)
    {
        // A collider may have lost its shape since the report was queued, for instance through an
        // earlier handler in this loop; no key can be formed then.
        if (r.trigger == nullptr || r.other == nullptr || r.trigger->GetShape() == nullptr || r.other->GetShape() == nullptr)
            continue;
        const PairKey key = KeyOf(r.trigger->GetShape(), r.other->GetShape());
        const MessageIdentifier* message;
        if (r.status == PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // One stay listener among the two colliders' objects and their bodies' objects is
            // enough for m_Stay. Other pairs go to m_Quiet, which DispatchTriggerStay does not
            // walk.
            const bool stay = ListensToTriggerStay(r.trigger) || ListensToTriggerStay(r.other) || ListensToTriggerStay(r.other->GetRigidbody()) ||
                ListensToTriggerStay(r.trigger->GetRigidbody());
            TriggerPairSet& set = stay ? m_Stay : m_Quiet;
            TriggerPairEntry& entry = set.map[key];
            // Revives an entry retired earlier in the same dispatch. The entry is stored before
            // the enter message goes out, so a handler that removes a collider finds it.
            entry.removed = false;
            entry.trigger = r.trigger;
            entry.other = r.other;
            set.index[r.trigger].push_back(key);
            set.index[r.other].push_back(key);
            message = &kOnTriggerEnter;
        }
        else
        {
            // Any status other than touch found ends the pair. Both sets are searched since a
            // promoted pair is in both; entries already retired by onTrigger are not queued twice.
            for (TriggerPairSet* set : {&m_Stay, &m_Quiet})
            {
                auto it = set->map.find(key);
                if (it != set->map.end() && !it->second.removed)
                {
                    it->second.removed = true;
                    set->removals.push_back(key);
                }
            }
            message = &kOnTriggerExit;
        }
        SendPairMessage(*r.trigger, *r.other, *message);
    }
}

void PhysicsScene::DispatchTriggerStay()
{
    // Handlers may add or retire pairs while this loop runs. Map insertion keeps iterators valid,
    // and retiring just sets a flag, so nothing is erased under the loop.
    for (auto& entry : m_Stay.map)
    {
        if (entry.second.removed)
            continue;
        Collider* trigger = entry.second.trigger;
        Collider* other = entry.second.other;
        // The stored key must still match the colliders' current shapes. If a collider got a new
        // shape, the old entry is retired without an exit message.
        const bool same = trigger != nullptr && other != nullptr && KeyOf(trigger->GetShape(), other->GetShape()) == entry.first;
        if (same)
            SendPairMessage(*trigger, *other, kOnTriggerStay);
        else if (!entry.second.removed)
        {
            entry.second.removed = true;
            m_Stay.removals.push_back(entry.first);
        }
    }
}

void PhysicsScene::DispatchCollisions()
{
    std::vector<CollisionMessageRecord> records;
    records.swap(m_CollisionRecords);
    auto send = [](CollisionMessageRecord& r, const MessageIdentifier& message) {
        for (uint8_t side = 0; side < 2; ++side)
        {
            // Both sides share one record, so this tells the receiver which of them it is and has
            // to be set before each send.
            r.swapped = side;
            Rigidbody* body = side == 0 ? r.rigidbody0 : r.rigidbody1;
            Collider* collider = side == 0 ? r.collider0 : r.collider1;
            GameObject* go = body != nullptr ? body->GetGameObjectPtr() : (collider != nullptr ? collider->GetGameObjectPtr() : nullptr);
            if (go == nullptr)
                continue;
            MessageData data;
            // The payload points into the local vector, so it is gone once this function returns.
            data.SetData<CollisionMessageRecord*>(&r, &GetMessageParameterTypes().collisionType);
            go->SendMessageAny(message, data);
        }
    };
    for (CollisionMessageRecord& r : records)
    {
        // The events are separate bits, so one record can send more than one message, in the order
        // enter, exit, stay.
        if ((r.events & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0)
            send(r, kOnCollisionEnter);
        if ((r.events & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0)
            send(r, kOnCollisionExit);
        if ((r.events & PxPairFlag::eNOTIFY_TOUCH_PERSISTS) != 0)
            send(r, kOnCollisionStay);
    }
    // Freed after all messages are out, because handlers read the contact list through the record.
    for (CollisionMessageRecord& r : records)
        for (ContactPointRecord* c = r.firstContact; c != nullptr;)
        {
            ContactPointRecord* next = c->next;
            delete c;
            c = next;
        }
}

void PhysicsScene::DispatchJointBreaks()
{
    std::vector<int32_t> joints;
    joints.swap(m_BrokenJoints);
    // No joint component exists: the breaking force is not known here.
    for (int32_t id : joints)
    {
        // The joint may have been destroyed since it was queued; a null lookup passes through the
        // cast as null.
        Zeruz::Component* joint = dynamic_cast<Zeruz::Component*>(Object::IDToPointer(id));
        if (joint == nullptr || joint->GetGameObjectPtr() == nullptr || !joint->GetGameObjectPtr()->IsActive())
            continue;
        const uint32_t before = SetObjectCallbackGuardFlags(GetObjectCallbackGuardFlags() | 1u);
        MessageData data;
        data.SetData<float>(0.0f, &GetMessageParameterTypes().floatType);
        joint->GetGameObjectPtr()->SendMessageAny(kOnJointBreak, data);
        SetObjectCallbackGuardFlags(before);
        // Looked up again because the handler may have destroyed the joint, which would leave the
        // old pointer dangling. The guard flags are already restored, so the destruction runs
        // under the caller's flags.
        joint = dynamic_cast<Zeruz::Component*>(Object::IDToPointer(id));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
            DestroyObjectChecked(joint, false);
    }
}

void PhysicsScene::DispatchReports()
{
    // Trigger reports come before stay, so a pair stored in m_Stay by this call gets its enter
    // message first and then a stay message in the same dispatch.
    const uint32_t before = SetObjectCallbackGuardFlags(GetObjectCallbackGuardFlags() | 1u);
    DispatchTriggerReports();
    DispatchTriggerStay();
    DispatchCollisions();
    SetObjectCallbackGuardFlags(before);
    // Runs after the flags are restored, since it sets the guard itself around each message and
    // destroys joints in between.
    DispatchJointBreaks();
    for (TriggerPairSet* set : {&m_Stay, &m_Quiet})
    {
        for (const PairKey& key : set->removals)
        {
            auto it = set->map.find(key);
            // The flag is checked again because a queued pair may have been revived by a new touch
            // or a promotion and must then survive.
            if (it != set->map.end() && it->second.removed)
                set->map.erase(it);
        }
        set->removals.clear();
    }
}
