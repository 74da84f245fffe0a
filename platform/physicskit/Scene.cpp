/*
 * Runs a Px-style physics scene on top of a Bullet dynamics world. A step goes from simulate()
 * through the task manager to runStep(); StepTask::release() then signals its end, and
 * fetchResults() hands the collected reports to the event callback. While Bullet steps, its filter
 * and contact hooks find a PairState for two shapes through pairFor(), and runStep() turns changes
 * in that state into touch events. Raycasts, sweeps and overlaps use a separate tree of shape
 * bounds, refreshed after stepping. A step must be fetched before the next one starts; adding or
 * removing actors and querying are refused while one is running.
 */
#include "platform/physicskit/KitInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>

namespace physicskit
{
using namespace detail;

// ---- tasks -----------------------------------------------------------------------

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    mTm = &tm;
    // The count starts at one, held by whoever sets the task up, so the task cannot be dispatched
    // before that holder calls removeReference().
    mRefCount.store(1, std::memory_order_release);
    mCont = continuation;
    // The continuation gains a reference on behalf of this task, which holds it back until this
    // task gives the reference up when it is done, as StepTask::release() does.
    if (mCont)
        mCont->addReference();
}

// Takes the task manager from the continuation. With a null continuation the task keeps the
// manager it had, which may be none.
void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    mTm = continuation ? continuation->getTaskManager() : mTm;
    mRefCount.store(1, std::memory_order_release);
    mCont = continuation;
    if (mCont)
        mCont->addReference();
}

void PxLightCpuTask::addReference()
{
    // Without a manager only the number moves: a count that falls to zero then dispatches nothing.
    if (mTm)
        mTm->incrReference(*this);
    else
        mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    if (mTm)
        mTm->decrReference(*this);
    else
        mRefCount.fetch_sub(1, std::memory_order_acq_rel);
}

// Dispatches the task when its last reference goes. fetch_sub returns the value before the
// subtraction, so a count going from 2 to 1 does nothing and one going from 1 to 0 submits. The
// acquire-release order lets the submitting thread see what the other holders wrote before they
// let go. The task may already be running on another thread when submitTask() returns, so it is
// not touched afterwards.
void PxTaskManager::decrReference(PxLightCpuTask& task)
{
    if (task.mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        mDispatcher->submitTask(task);
}

namespace detail
{
// The single physics object of the process. PxCreatePhysics() sets it and PhysicsImpl::release()
// clears it.
PhysicsImpl* g_Physics = nullptr;

// ---- Bullet hooks ------------------------------------------------------------------

bool KitOverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    // Installing this filter replaces Bullet's own test of collision groups and masks, so the
    // actor types decide which pairs enter the broadphase cache. A proxy whose object carries no
    // actor is refused.
    auto* a = static_cast<ActorImpl*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<ActorImpl*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    return a && b && scene.pairAllowedAtActorLevel(*a, *b);
}

namespace
{
ShapeImpl* ShapeOf(const btCollisionObjectWrapper* w)
{
    // Walks outwards from the innermost shape. Bullet wraps a mesh triangle or a compound child in
    // a wrapper of its own, and a temporary triangle has no user pointer, so the search goes on to
    // the mesh that holds it. Null means that no level carried a ShapeImpl.
    for (; w; w = w->m_parent)
        if (void* p = w->getCollisionShape()->getUserPointer())
            return static_cast<ShapeImpl*>(p);
    return nullptr;
}

// Decides whether two shapes may collide, and serves both as Bullet's compound child filter and as
// the filter for plain pairs in KitNearCallback(). It also has a side effect: it creates the pair
// record if needed and marks it seen, which keeps the record from being pruned at the end of
// runStep().
bool ChildPairFilter(const btCollisionShape* a, const btCollisionShape* b)
{
    auto* sa = static_cast<ShapeImpl*>(a->getUserPointer());
    auto* sb = static_cast<ShapeImpl*>(b->getUserPointer());
    // A shape without a ShapeImpl cannot be judged here, so Bullet carries on with it.
    if (!sa || !sb)
        return true;
    if (&sa->actor == &sb->actor || !sa->actor.scene)
        return false;
    PairState* st = sa->actor.scene->pairFor(sa, sb);
    st->seen = true;
    return st->allowed;
}

// Actors with one simulation shape at their centre of mass hand Bullet the
// shape itself: their pairs get the shape-pair filter here, every step the
// pair is processed, as compound children get it from Bullet.
void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    // The order of the tests matters. Compounds are left out because Bullet calls the filter for
    // their children, and needsCollision() comes before ChildPairFilter() because the latter
    // creates and marks pair records, which should not happen for a pair Bullet is going to skip,
    // such as two sleeping bodies.
    if (!s0->isCompound() && !s1->isCompound() && dispatcher.needsCollision(o0, o1) && !ChildPairFilter(s0, s1))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Mixes two material values by mode. For 0.2 and 0.6, eMIN gives 0.2, eMULTIPLY 0.12, eMAX 0.6 and
// the remaining case the average, 0.4.
PxReal Combine(PxReal a, PxReal b, PxCombineMode::Enum m)
{
    switch (m)
    {
    case PxCombineMode::eMIN: return std::min(a, b);
    case PxCombineMode::eMULTIPLY: return a * b;
    case PxCombineMode::eMAX: return std::max(a, b);
    default: return 0.5f * (a + b);
    }
}

// Bullet calls this when it adds or replaces a manifold point, provided one of the two objects has
// the custom material callback flag. It runs after Bullet has filled in its own combined values,
// so the ones written here are those the solver uses.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int, int)
{
    ShapeImpl* s0 = ShapeOf(w0);
    ShapeImpl* s1 = ShapeOf(w1);
    if (!s0 || !s1 || !s0->actor.scene)
        return false;
    PairState* st = s0->actor.scene->pairFor(s0, s1);
    // The point stores the pair's id and not its address. Manifold points can outlive a pair
    // record, and runStep() can then find that the id is gone, where a pointer would dangle.
    cp.m_userPersistentData = reinterpret_cast<void*>(uintptr_t(st->id));
    const MaterialImpl* m0 = s0->material();
    const MaterialImpl* m1 = s1->material();
    if (m0 && m1)
    {
        // When the two materials ask for different modes, the one with the higher enum value wins,
        // so the result does not depend on the order of the shapes. Dynamic friction is the only
        // friction coefficient passed on.
        cp.m_combinedFriction = Combine(m0->dynamicFriction, m1->dynamicFriction, std::max(m0->frictionMode, m1->frictionMode));
        cp.m_combinedRestitution = Combine(m0->restitution, m1->restitution, std::max(m0->restitutionMode, m1->restitutionMode));
    }
    return true;
}

void PreTick(btDynamicsWorld* world, btScalar dt)
{
    auto* scene = static_cast<SceneImpl*>(world->getWorldUserInfo());
    for (ActorImpl* a : scene->actors)
    {
        // Recorded before the early exit below, so that it is set for statics, kinematics and
        // sleeping bodies as well. sweepBack() reads it as the start of the step's motion.
        a->ccdStart = a->body->getWorldTransform();
        if (!a->isDynamic() || a->isKinematic() || !a->body->isActive())
            continue;
        // Damping is applied implicitly, by division. With dt 0.02 and damping 0.5 the factor is 1
        // / 1.01, about 0.99. For non-negative damping it stays between 0 and 1, so a large dt or
        // damping slows the body but cannot reverse it.
        a->body->setLinearVelocity(a->body->getLinearVelocity() * (1.0f / (1.0f + dt * a->linearDamping)));
        a->body->setAngularVelocity(a->body->getAngularVelocity() * (1.0f / (1.0f + dt * a->angularDamping)));
    }
}

void PostTick(btDynamicsWorld* world, btScalar)
{
    auto* scene = static_cast<SceneImpl*>(world->getWorldUserInfo());
    for (ActorImpl* a : scene->actors)
    {
        if (!a->isDynamic() || a->isKinematic())
            continue;
        // Scales the spin down to the limit and keeps its axis: a speed of 14 with a limit of 7 is
        // multiplied by 0.5.
        btVector3 w = a->body->getAngularVelocity();
        btScalar len = w.length();
        if (len > a->maxAngularVelocity)
            a->body->setAngularVelocity(w * (a->maxAngularVelocity / len));
        // Bullet has moved the body by now, so ccdStart and the current transform span the whole
        // motion of the step. A radius of zero leaves the body out of continuous detection.
        if (a->ccdRadius > 0)
            scene->sweepBack(*a);
    }
}

// Kinematic actors count as awake whatever Bullet's activation state says, and static ones never
// do. A body that merely wants to sleep is still awake; only ISLAND_SLEEPING ends it.
bool Awake(const ActorImpl& a) { return a.isDynamic() && (a.isKinematic() || a.body->getActivationState() != ISLAND_SLEEPING); }

// Gathers the shapes whose leaves a tree walk reaches, leaving the exact tests until the walk is
// over. The cast relies on updateQueryBounds() storing a ShapeImpl in each leaf.
struct LeafCollector final : btDbvt::ICollide
{
    std::vector<ShapeImpl*>* out;
    void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<ShapeImpl*>(leaf->data)); }
};

btDbvtVolume Volume(const PxBounds3& b)
{
    // The small margin on both sides gives flat shapes a box with some thickness and keeps
    // rounding from losing shapes that just touch. The exact tests that follow remove the extra
    // candidates.
    return btDbvtVolume::FromMM(ToBt(b.minimum - PxVec3(1e-4f)), ToBt(b.maximum + PxVec3(1e-4f)));
}
} // namespace

// ---- scene -------------------------------------------------------------------------

SceneImpl::SceneImpl(PhysicsImpl& p, const PxSceneDesc& d)
    : physics(p), gravity(d.gravity), bounceThreshold(d.bounceThresholdVelocity), frictionType(d.frictionType), flags(d.flags),
      broadPhaseType(d.broadPhaseType), filterShader(d.filterShader), eventCallback(d.simulationEventCallback),
      dispatcher(d.cpuDispatcher)
{
    userData = d.userData;
    // The shader data is copied, so the caller's buffer does not have to outlive the descriptor.
    if (d.filterShaderData && d.filterShaderDataSize)
    {
        const PxU8* b = static_cast<const PxU8*>(d.filterShaderData);
        filterShaderData.assign(b, b + d.filterShaderDataSize);
    }
    taskManager = std::make_unique<PxTaskManager>(dispatcher);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    btDispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    btDispatcher->setNearCallback(&KitNearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    overlapFilter = std::make_unique<KitOverlapFilter>(*this);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(overlapFilter.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world borrows the dispatcher, broadphase, solver and configuration as raw pointers, so
    // they are created first and have to outlive it.
    world = std::make_unique<btDiscreteDynamicsWorld>(btDispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(gravity));
    // The last argument selects the slot: true runs before the internal step, false after it. Both
    // calls pass this scene because Bullet keeps one user pointer per world, and the tick
    // functions read the scene from there.
    world->setInternalTickCallback(PreTick, this, true);
    world->setInternalTickCallback(PostTick, this, false);
    world->getSolverInfo().m_restitutionVelocityThreshold = bounceThreshold;
    world->getDispatchInfo().m_useContinuous = true;
}

SceneImpl::~SceneImpl()
{
    // The loop ends because removeActor() takes the actor out of the list. It refuses to do so
    // during a step, so a pending step must have been fetched first, as release() does. Touch-lost
    // reports created by these removals are never delivered, since no fetch follows.
    while (!actors.empty())
        removeActor(*actors.back(), false);
    // Destroyed explicitly so that the world goes before the parts it borrows, whatever order the
    // members are declared in.
    world.reset();
}

void SceneImpl::release()
{
    // Waits for a pending step, whose worker still uses this object. This is a full fetch, so the
    // event callback can still be called from here.
    if (state.load(std::memory_order_acquire) != 0)
        fetchResults(true, nullptr);
    auto& list = physics.scenes;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Delete(this);
}

PxPhysics& SceneImpl::getPhysics() { return physics; }

bool SceneImpl::writable(const char* op) const
{
    if (simulating())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "%s: not allowed while the simulation is running.", op);
        return false;
    }
    return true;
}

// Decides by actor type alone whether two actors may interact. Two statics never do; a kinematic
// needs a scene flag to meet a static or another kinematic; any pairing with a plain dynamic body
// is allowed. KitOverlapFilter and sweepBack() both use this rule.
bool SceneImpl::pairAllowedAtActorLevel(const ActorImpl& a, const ActorImpl& b) const
{
    if (&a == &b)
        return false;
    const bool sa = !a.isDynamic(), sb = !b.isDynamic();
    const bool ka = a.isKinematic(), kb = b.isKinematic();
    if (sa && sb)
        return false;
    if ((ka && sb) || (kb && sa))
        return (flags & PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS) != 0;
    if (ka && kb)
        return (flags & PxSceneFlag::eENABLE_KINEMATIC_PAIRS) != 0;
    return true;
}

// Asks the filter shader about a pair and stores the answer. eKILL and eSUPPRESS have the same
// effect: the record stays in its map but is marked as not allowed, and the shader is not asked
// again until refilter is set. Without a shader, a pair with a trigger gets the trigger defaults
// and other pairs the contact defaults.
static void RunFilter(const SceneImpl& scene, PairState& st)
{
    PxPairFlags pf = 0;
    PxFilterFlags ff = PxFilterFlag::eDEFAULT;
    const PxFilterObjectAttributes a0 = st.s0->actor.filterAttributes(*st.s0);
    const PxFilterObjectAttributes a1 = st.s1->actor.filterAttributes(*st.s1);
    if (scene.filterShader)
        ff = scene.filterShader(a0, st.s0->simData, a1, st.s1->simData, pf, scene.filterShaderData.data(),
                                PxU32(scene.filterShaderData.size()));
    else
        pf = (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1)) ? PxPairFlag::eTRIGGER_DEFAULT : PxPairFlag::eCONTACT_DEFAULT;
    st.allowed = (ff & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
    st.flags = pf;
    st.refilter = false;
}

// Finds the record of a shape pair, creating and filtering it on first use. s0 and s1 keep the
// order of that first call, so later code must check which side is which. The pointer returned is
// good until the record is erased.
PairState* SceneImpl::pairFor(ShapeImpl* x, ShapeImpl* y)
{
    const PairKey key = MakeKey(x, y);
    auto it = pairs.find(key);
    if (it == pairs.end())
    {
        PairState st;
        st.s0 = x;
        st.s1 = y;
        st.id = nextPairId++;
        RunFilter(*this, st);
        ++stats.nbNewPairs;
        PairState* stored = &pairs.emplace(key, st).first->second;
        // pairIds holds the address of the stored record, so the pair map must be of a kind that
        // does not move its elements on insertion. Both maps have to be changed together, here and
        // wherever a pair is erased.
        pairIds.emplace(stored->id, stored);
        return stored;
    }
    if (it->second.refilter)
    {
        RunFilter(*this, it->second);
        if (!it->second.allowed && it->second.touching)
        {
            // The pair stops producing contacts: its touch ends here.
            PairState& st = it->second;
            if (st.flags & PxPairFlag::eNOTIFY_TOUCH_LOST)
            {
                ContactReport r;
                r.header.actors[0] = &st.s0->actor;
                r.header.actors[1] = &st.s1->actor;
                r.pair.shapes[0] = st.s0;
                r.pair.shapes[1] = st.s1;
                r.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
                contactReports.push_back(std::move(r));
            }
            // Clearing the flag keeps runStep() from reporting the same loss again when it
            // compares the old and new touch states.
            st.touching = false;
        }
    }
    return &it->second;
}

// Only marks the pairs of this shape. The filter itself runs when the pair is next looked up, in
// pairFor() for contacts and in the trigger pass of runStep() for triggers.
void SceneImpl::refilterShape(const ShapeImpl* s)
{
    for (auto& [key, st] : pairs)
        if (key.a == s || key.b == s)
            st.refilter = true;
    for (auto& [key, st] : triggerPairs)
        if (key.a == s || key.b == s)
            st.refilter = true;
}

// Drops the contact and trigger pairs of a shape and ends their touches. The reports go to the
// separate removed lists, which fetchResults() delivers ahead of the step's own. The removed
// argument adds flags telling the callback which side is going away; removeActor() sets it, along
// with removingActor, for each shape of the actor.
void SceneImpl::shapeLeaving(ShapeImpl* s, bool removed)
{
    for (auto it = pairs.begin(); it != pairs.end();)
    {
        PairState& st = it->second;
        if (st.s0 != s && st.s1 != s)
        {
            ++it;
            continue;
        }
        if (st.touching && st.allowed)
        {
            // A body that was resting on this shape may be asleep, and would stay hanging in the
            // air if nothing woke it.
            ActorImpl& other = st.s0 == s ? st.s1->actor : st.s0->actor;
            if (other.isDynamic())
                other.wakeUp();
            if (st.flags & PxPairFlag::eNOTIFY_TOUCH_LOST)
            {
                ContactReport r;
                r.header.actors[0] = &st.s0->actor;
                r.header.actors[1] = &st.s1->actor;
                r.pair.shapes[0] = st.s0;
                r.pair.shapes[1] = st.s1;
                r.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
                if (removed)
                {
                    const bool first = st.s0 == s;
                    r.pair.flags = first ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1;
                    if (removingActor)
                        r.header.flags = first ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
                }
                removedContactReports.push_back(std::move(r));
            }
        }
        // The id goes first, because st is a reference into the element that the next line
        // destroys.
        pairIds.erase(st.id);
        it = pairs.erase(it);
    }
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();)
    {
        PairState& st = it->second;
        if (st.s0 != s && st.s1 != s)
        {
            ++it;
            continue;
        }
        if (st.touching && st.allowed && (st.flags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        {
            PxTriggerPair tp;
            tp.triggerShape = st.s0;
            tp.triggerActor = &st.s0->actor;
            tp.otherShape = st.s1;
            tp.otherActor = &st.s1->actor;
            tp.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
            if (removed)
                tp.flags = st.s0 == s ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
            removedTriggerReports.push_back(tp);
        }
        it = triggerPairs.erase(it);
    }
}

void SceneImpl::updateQueryBounds(ShapeImpl& s)
{
    // Shapes of an actor that is not in this scene must not enter its tree; addActor() therefore
    // sets the scene before it calls this.
    if (s.actor.scene != this)
        return;
    btDbvtVolume v = Volume(s.worldBounds());
    if (s.leaf)
        queryTree.update(s.leaf, v);
    else
        s.leaf = queryTree.insert(v, &s);
}

void SceneImpl::removeQueryBounds(ShapeImpl& s)
{
    if (s.leaf)
    {
        queryTree.remove(s.leaf);
        s.leaf = nullptr;
    }
}

void SceneImpl::addActor(PxActor& actorIn)
{
    if (!writable("PxScene::addActor"))
        return;
    // A reference cast throws std::bad_cast if the actor is of another class; it does not yield
    // null.
    auto& a = dynamic_cast<ActorImpl&>(actorIn);
    if (a.scene)
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor(): the actor is already in a scene.");
        return;
    }
    a.scene = this;
    actors.push_back(&a);
    if (a.isDynamic() && !(a.actorFlags & PxActorFlag::eDISABLE_GRAVITY))
        a.body->setGravity(ToBt(gravity));
    a.shapesChanged();
    for (ShapeImpl* s : a.shapes)
        updateQueryBounds(*s);
    if (a.isDynamic() && !a.isKinematic())
        a.body->activate(true);
    ++stats.nbBroadPhaseAdds;
}

void SceneImpl::removeActor(PxActor& actorIn, bool wakeOnLostTouch)
{
    (void)wakeOnLostTouch;
    if (!writable("PxScene::removeActor"))
        return;
    auto& a = dynamic_cast<ActorImpl&>(actorIn);
    if (a.scene != this)
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::removeActor(): the actor is not in this scene.");
        return;
    }
    // Read by shapeLeaving(), which then reports the actor as removed as well as the shape. It
    // must be cleared again after the loop, or a later removal of a single shape would look like
    // the loss of its actor.
    removingActor = true;
    for (ShapeImpl* s : a.shapes)
    {
        shapeLeaving(s, true);
        removeQueryBounds(*s);
    }
    removingActor = false;
    if (a.inWorld)
        world->removeRigidBody(a.body.get());
    a.inWorld = false;
    a.scene = nullptr;
    a.hasTarget = false;
    actors.erase(std::remove(actors.begin(), actors.end(), &a), actors.end());
    ++stats.nbBroadPhaseRemoves;
}

PxU32 SceneImpl::getNbActors(PxActorTypeFlags types) const
{
    PxU32 n = 0;
    for (const ActorImpl* a : actors)
        if (types & (a->isDynamic() ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC))
            ++n;
    return n;
}

PxU32 SceneImpl::getActors(PxActorTypeFlags types, PxActor** buffer, PxU32 size, PxU32 start) const
{
    PxU32 index = 0, n = 0;
    for (ActorImpl* a : actors)
    {
        // The type filter comes before the start index, so start counts matching actors only. With
        // a static followed by three dynamics, types set to dynamic, start 1 and size 1, the
        // static is passed over, the first dynamic uses up the start, the second is written and
        // the function returns 1.
        if (!(types & (a->isDynamic() ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC)))
            continue;
        if (index++ < start)
            continue;
        if (n >= size)
            break;
        buffer[n++] = a;
    }
    return n;
}

void SceneImpl::setGravity(const PxVec3& g)
{
    if (!writable("PxScene::setGravity") || !g.isFinite())
        return;
    gravity = g;
    world->setGravity(ToBt(g));
    // Bullet's world setter passes over sleeping bodies, so the new value is also set on each
    // dynamic actor that has gravity enabled.
    for (ActorImpl* a : actors)
        if (a->isDynamic() && !(a->actorFlags & PxActorFlag::eDISABLE_GRAVITY))
            a->body->setGravity(ToBt(g));
}

void SceneImpl::setBounceThresholdVelocity(PxReal t)
{
    // Written as a negation so that NaN is rejected too, since any comparison with NaN is false.
    if (!(t > 0))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::setBounceThresholdVelocity(): must be greater than zero.");
        return;
    }
    bounceThreshold = t;
    world->getSolverInfo().m_restitutionVelocityThreshold = t;
}

void SceneImpl::setSimulationEventCallback(PxSimulationEventCallback* cb, PxU32 client)
{
    if (client != 0)
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::setSimulationEventCallback(): only client 0 exists.");
        return;
    }
    eventCallback = cb;
}

PxU32 SceneImpl::addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool)
{
    if (broadPhaseType != PxBroadPhaseType::eMBP)
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::addBroadPhaseRegion(): regions need the multi-box pruning broad phase.");
        return PX_MAX_U32;
    }
    if (region.bounds.isEmpty() || !region.bounds.minimum.isFinite() || !region.bounds.maximum.isFinite())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::addBroadPhaseRegion(): invalid bounds.");
        return PX_MAX_U32;
    }
    // The region is kept in this list and is not passed on to Bullet's broadphase. Handles come
    // from a counter, so a removed region's handle is not given out again. PX_MAX_U32 stands for
    // failure.
    regions.emplace_back(nextRegion, region);
    return nextRegion++;
}

bool SceneImpl::removeBroadPhaseRegion(PxU32 handle)
{
    auto it = std::find_if(regions.begin(), regions.end(), [handle](const auto& r) { return r.first == handle; });
    if (it == regions.end())
        return false;
    regions.erase(it);
    return true;
}

PxU32 SceneImpl::getNbBroadPhaseRegions() const { return PxU32(regions.size()); }

void SceneImpl::getSimulationStatistics(PxSimulationStatistics& s) const
{
    s = stats;
    // Body and shape counts are taken afresh from the actor list; the other figures are copies of
    // what the scene has stored. One static, one kinematic, one awake and one sleeping dynamic
    // give 1 static, 3 dynamic, 1 kinematic, 1 active kinematic and 1 active dynamic.
    s.nbStaticBodies = s.nbDynamicBodies = s.nbKinematicBodies = 0;
    s.nbActiveDynamicBodies = s.nbActiveKinematicBodies = 0;
    for (auto& n : s.nbShapes)
        n = 0;
    for (const ActorImpl* a : actors)
    {
        if (!a->isDynamic())
            ++s.nbStaticBodies;
        else
        {
            // Kinematic bodies are dynamic bodies too, counted again apart.
            ++s.nbDynamicBodies;
            if (a->isKinematic())
            {
                ++s.nbKinematicBodies;
                ++s.nbActiveKinematicBodies;
            }
            else if (Awake(*a))
                ++s.nbActiveDynamicBodies;
        }
        for (const ShapeImpl* sh : a->shapes)
            if (sh->getGeometryType() >= 0 && sh->getGeometryType() < PxGeometryType::eGEOMETRY_COUNT)
                ++s.nbShapes[sh->getGeometryType()];
    }
}

// ---- stepping ----------------------------------------------------------------------

bool SceneImpl::simulate(PxReal dt, PxBaseTask* completion, void*, PxU32, bool)
{
    if (state.load(std::memory_order_acquire) != 0)
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::simulate(): the previous step has not been fetched.");
        return false;
    }
    if (!(dt > 0) || !std::isfinite(dt))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::simulate(): the time step must be greater than zero.");
        return false;
    }
    stepDt = dt;
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        stepDone = false;
    }
    // Set before the task is released, because the dispatcher may run the step at once, even
    // inside the removeReference() call below.
    state.store(1, std::memory_order_release);
    // Counts for a completion task that arrives with one reference: this call makes it 2, the
    // removeReference() below brings it back to 1, and StepTask::release() takes it to 0 and
    // dispatches it. Dropping the caller's reference first would reach 0 too early and run the
    // completion before the step.
    stepTask.setContinuation(*taskManager, completion);
    // The step takes over the reference the caller set on the completion.
    if (completion)
        completion->removeReference();
    stepTask.removeReference();
    return true;
}

void StepTask::run() { scene.runStep(); }

void StepTask::release()
{
    // The continuation is copied out before the step is announced as done. From then on another
    // thread may fetch, start a new step and set mCont again, or release the scene, so after the
    // lock only the local copy is used.
    PxBaseTask* cont = mCont;
    mCont = nullptr;
    {
        std::lock_guard<std::mutex> lock(scene.stepMutex);
        scene.stepDone = true;
        scene.stepCv.notify_all();
    }
    if (cont)
        cont->removeReference();
}

// Tells whether the step has finished without consuming it: stepDone stays set, and fetchResults()
// is still needed before the next simulate(). It returns false when no step was started, even if
// asked to block.
bool SceneImpl::checkResults(bool block)
{
    if (state.load(std::memory_order_acquire) == 0)
        return false;
    std::unique_lock<std::mutex> lock(stepMutex);
    if (block)
        stepCv.wait(lock, [this] { return stepDone; });
    return stepDone;
}

bool SceneImpl::fetchResults(bool block, PxU32* errorState)
{
    if (errorState)
        *errorState = 0;
    if (state.load(std::memory_order_acquire) == 0)
        return false;
    {
        std::unique_lock<std::mutex> lock(stepMutex);
        if (!block && !stepDone)
            return false;
        stepCv.wait(lock, [this] { return stepDone; });
        stepDone = false;
    }
    // The scene is idle again before any callback runs. The reports are moved into local lists for
    // the same reason: if a callback removes an actor, its reports go into the member lists and
    // wait for the next fetch, without disturbing the loops below.
    state.store(0, std::memory_order_release);
    // Reports of removals made before the step come first.
    std::vector<ContactReport> contacts;
    contacts.swap(removedContactReports);
    contacts.insert(contacts.end(), std::make_move_iterator(contactReports.begin()), std::make_move_iterator(contactReports.end()));
    contactReports.clear();
    std::vector<PxTriggerPair> triggers;
    triggers.swap(removedTriggerReports);
    triggers.insert(triggers.end(), triggerReports.begin(), triggerReports.end());
    triggerReports.clear();
    // Without a callback the reports are dropped here and not kept for later.
    if (eventCallback)
    {
        for (ContactReport& r : contacts)
        {
            // The points belong to the local report, so the pointer given to onContact() is good
            // only during that call. Each contact pair gets its own call, while triggers are
            // delivered together.
            r.pair.contactPoints = r.points.empty() ? nullptr : r.points.data();
            r.pair.contactCount = PxU32(r.points.size());
            eventCallback->onContact(r.header, &r.pair, 1);
        }
        if (!triggers.empty())
            eventCallback->onTrigger(triggers.data(), PxU32(triggers.size()));
    }
    return true;
}

// Swept-sphere continuous detection: a body that moved farther than its
// inner radius this step is put back where a sphere of that radius, swept
// along its motion, first touches a shape whose pair asked for it.
void SceneImpl::sweepBack(ActorImpl& a)
{
    const btVector3 from = a.ccdStart.getOrigin();
    const btVector3 to = a.body->getWorldTransform().getOrigin();
    const PxReal motion = (to - from).length();
    // Motion no longer than the radius is left to ordinary contact detection. The test also guards
    // the division below, as motion is above zero past this point.
    if (!(motion > a.ccdRadius) || !queryTree.m_root)
        return;
    const PxVec3 dir = ToPx((to - from) / motion);
    // The sphere is a little smaller than the radius, so that a body sliding along a surface is
    // less likely to catch on it. With ccdRadius 0.5 and a motion of 2, a sphere of radius 0.4 is
    // swept; if it first hits a wall at distance 1.2, the body's origin is set 1.2 along its path.
    const PxSphereGeometry sphere(a.ccdRadius * 0.8f);
    PxBounds3 swept = PxBounds3::centerExtents(ToPx(from), PxVec3(sphere.radius));
    swept.include(PxBounds3::centerExtents(ToPx(to), PxVec3(sphere.radius)));
    std::vector<ShapeImpl*> candidates;
    LeafCollector collector;
    collector.out = &candidates;
    queryTree.collideTV(queryTree.m_root, Volume(swept), collector);
    PxReal best = motion;
    for (ShapeImpl* o : candidates)
    {
        if (&o->actor == &a || !o->isSimulated() || !pairAllowedAtActorLevel(a, o->actor))
            continue;
        bool wanted = false;
        for (ShapeImpl* s : a.shapes)
            if (s->isSimulated())
            {
                PairState* st = pairFor(s, o);
                // One shape pair that asks for continuous contacts is enough for the whole body to
                // be tested against this candidate.
                wanted |= st->allowed && (st->flags & PxPairFlag::eDETECT_CCD_CONTACT);
            }
        if (!wanted)
            continue;
        PxSweepHit hit;
        if (PxGeometryQuery::sweep(dir, best, sphere, PxTransform(ToPx(from)), o->geometry.any(), o->worldPose(), hit,
                                   PxHitFlag::eDEFAULT) &&
            hit.distance > 0 && hit.distance < best)
            best = hit.distance;
    }
    if (best < motion)
    {
        btTransform t = a.body->getWorldTransform();
        t.setOrigin(from + ToBt(dir) * best);
        a.body->setWorldTransform(t);
        // The interpolation transform is moved too, otherwise it would keep the pose beyond the
        // obstacle. The velocity is not changed, so the solver can deal with the contact in the
        // next step.
        a.body->setInterpolationWorldTransform(t);
    }
}

void SceneImpl::runStep()
{
    // Scenes of the same physics object take turns, even when their dispatchers use several
    // threads.
    std::lock_guard<std::mutex> lock(physics.stepLock);
    PxU32 iterations = 4;
    for (ActorImpl* a : actors)
    {
        if (a->isKinematic() && a->hasTarget)
        {
            // Bullet derives the kinematic velocity from the previous pose.
            a->body->setWorldTransform(ToBt(a->target * a->cmass));
            a->hasTarget = false;
        }
        if (a->isDynamic() && !a->isKinematic() && Awake(*a))
            iterations = std::max(iterations, a->positionIters + a->velocityIters);
    }
    // Bullet has one iteration count for the whole world, so the most demanding awake body sets it
    // for the rest. A body with 4 position and 2 velocity iterations raises it to 6; the floor is
    // 4 and the ceiling 255.
    world->getSolverInfo().m_numIterations = int(std::min<PxU32>(iterations, 255));
    // Must be reset before stepping, because the filter hooks set seen while Bullet runs and the
    // loops further down read the results.
    for (auto& [key, st] : pairs)
    {
        st.seen = false;
        st.touchingNow = false;
        st.points.clear();
    }
    stats.nbNewPairs = stats.nbLostPairs = stats.nbNewTouches = stats.nbLostTouches = 0;

    // With zero as the maximum number of substeps, Bullet does not split or accumulate time and
    // advances once by the full dt. PreTick and PostTick therefore run once per step.
    world->stepSimulation(stepDt, 0, stepDt);

    // Touching shape pairs from this step's manifolds.
    const int manifolds = btDispatcher->getNumManifolds();
    PxU32 contactPairs = 0;
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = btDispatcher->getManifoldByIndexInternal(i);
        const auto* actor0 = static_cast<const ActorImpl*>(m->getBody0()->getUserPointer());
        for (int j = 0; j < m->getNumContacts(); ++j)
        {
            const btManifoldPoint& pt = m->getContactPoint(j);
            const PxU64 id = PxU64(reinterpret_cast<uintptr_t>(pt.m_userPersistentData));
            auto found = pairIds.find(id);
            if (found == pairIds.end())
                continue;
            PairState& st = *found->second;
            if (!st.allowed)
                continue;
            // The order of the bodies in a manifold need not match s0 and s1, so this records
            // which side s0 is on.
            const bool s0OnA = &st.s0->actor == actor0;
            // Bullet keeps points that are still some way apart. With contact offsets of 0.02 on
            // both shapes, a point at distance 0.05 is skipped and one at 0.03 counts as touching,
            // although the surfaces have not met.
            if (pt.getDistance() > st.s0->contactOffset + st.s1->contactOffset)
                continue;
            st.touchingNow = true;
            if (!(st.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
                continue;
            PxContactPairPoint p;
            // Whatever the order of the bodies, the position lies on the surface of s1 and the
            // normal points from s1 towards s0. Bullet's normal points from B to A, so it is
            // turned round when s0 is B.
            p.position = ToPx(s0OnA ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
            p.normal = ToPx(s0OnA ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            p.separation = pt.getDistance();
            p.impulse = p.normal * pt.getAppliedImpulse();
            p.internalFaceIndex0 = st.s0->getGeometryType() == PxGeometryType::eTRIANGLEMESH ? PxU32(s0OnA ? pt.m_index0 : pt.m_index1) : PX_INVALID_FACE;
            p.internalFaceIndex1 = st.s1->getGeometryType() == PxGeometryType::eTRIANGLEMESH ? PxU32(s0OnA ? pt.m_index1 : pt.m_index0) : PX_INVALID_FACE;
            st.points.push_back(p);
        }
    }
    for (auto it = pairs.begin(); it != pairs.end();)
    {
        PairState& st = it->second;
        // Bullet does not process pairs in which neither body is active, so seen was not set for
        // them. Going on would report a stack that has fallen asleep as no longer touching and
        // drop its pairs.
        if (!Awake(st.s0->actor) && !Awake(st.s1->actor))
        {
            ++it;
            continue;
        }
        const bool now = st.allowed && st.touchingNow;
        PxPairFlags events = 0;
        if (now && !st.touching)
        {
            events |= PxPairFlag::eNOTIFY_TOUCH_FOUND;
            ++stats.nbNewTouches;
        }
        else if (now && st.touching)
            events |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        else if (!now && st.touching)
        {
            events |= PxPairFlag::eNOTIFY_TOUCH_LOST;
            ++stats.nbLostTouches;
        }
        if (now)
            ++contactPairs;
        st.touching = now;
        // The filter's flags hide unwanted events from the callback only; the touch state and the
        // statistics above are updated either way.
        events &= st.flags;
        if (events)
        {
            ContactReport r;
            r.header.actors[0] = &st.s0->actor;
            r.header.actors[1] = &st.s1->actor;
            r.pair.shapes[0] = st.s0;
            r.pair.shapes[1] = st.s1;
            r.pair.events = events;
            if (events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
                r.pair.flags |= PxContactPairFlag::eACTOR_PAIR_HAS_FIRST_TOUCH;
            if (now && (st.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
            {
                r.points = std::move(st.points);
                r.pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
            }
            contactReports.push_back(std::move(r));
        }
        // No filter call in this step and no contact means the shapes have moved apart, so the
        // record goes. If they meet again, a new one is created and the filter shader is asked
        // again.
        if (!st.seen && !st.touching)
        {
            ++stats.nbLostPairs;
            pairIds.erase(st.id);
            it = pairs.erase(it);
        }
        else
            ++it;
    }
    stats.nbDiscreteContactPairsTotal = contactPairs;

    // Poses changed: refresh the query tree.
    for (ActorImpl* a : actors)
        if (a->isDynamic())
            for (ShapeImpl* s : a->shapes)
                updateQueryBounds(*s);

    // Trigger pairs by exact overlap tests.
    for (auto& [key, st] : triggerPairs)
        st.seen = false;
    std::vector<ShapeImpl*> candidates;
    LeafCollector collector;
    collector.out = &candidates;
    for (ActorImpl* ta : actors)
        for (ShapeImpl* t : ta->shapes)
        {
            if (!(t->flags & PxShapeFlag::eTRIGGER_SHAPE) || t->getGeometryType() == PxGeometryType::eTRIANGLEMESH)
                continue;
            candidates.clear();
            queryTree.collideTV(queryTree.m_root, Volume(t->worldBounds()), collector);
            const PxTransform tPose = t->worldPose();
            for (ShapeImpl* o : candidates)
            {
                if (&o->actor == ta)
                    continue;
                const bool otherTrigger = (o->flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
                // Two triggers are paired only when the scene flag asks for it, and then only
                // while visiting the one with the lower address, so that the pair is not handled
                // twice. Any other shape must take part in simulation.
                if (otherTrigger ? !(flags & PxSceneFlag::eDEPRECATED_TRIGGER_TRIGGER_REPORTS) || o < t
                                 : !(o->flags & PxShapeFlag::eSIMULATION_SHAPE))
                    continue;
                if (!ta->isDynamic() && !o->actor.isDynamic())
                    continue;
                // The key always has the trigger first and is built directly, not with MakeKey(),
                // so that the reports can take s0 as the trigger.
                PairKey k{t, o};
                auto it = triggerPairs.find(k);
                if (it == triggerPairs.end())
                {
                    PairState st;
                    st.s0 = t;
                    st.s1 = o;
                    RunFilter(*this, st);
                    it = triggerPairs.emplace(k, st).first;
                }
                else if (it->second.refilter)
                    RunFilter(*this, it->second);
                PairState& st = it->second;
                // Marked before the sleep test, so that a sleeping pair keeps its record and its
                // touch state and is not taken for one that has parted.
                st.seen = true;
                if (!Awake(*ta) && !Awake(o->actor))
                    continue;
                const bool now = st.allowed && PxGeometryQuery::overlap(t->geometry.any(), tPose, o->geometry.any(), o->worldPose());
                if (now != st.touching)
                {
                    const PxPairFlag::Enum status = now ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_LOST;
                    if (st.flags & status)
                    {
                        PxTriggerPair tp;
                        tp.triggerShape = t;
                        tp.triggerActor = ta;
                        tp.otherShape = o;
                        tp.otherActor = &o->actor;
                        tp.status = status;
                        triggerReports.push_back(tp);
                    }
                    st.touching = now;
                }
            }
        }
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();)
    {
        PairState& st = it->second;
        // Unseen pairs are those whose bounds no longer overlap or whose shapes no longer qualify.
        // They never reached the exact test above, so their touch has to be ended here.
        if (st.seen)
        {
            ++it;
            continue;
        }
        if (st.touching && (st.flags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        {
            PxTriggerPair tp;
            tp.triggerShape = st.s0;
            tp.triggerActor = &st.s0->actor;
            tp.otherShape = st.s1;
            tp.otherActor = &st.s1->actor;
            tp.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
            triggerReports.push_back(tp);
        }
        it = triggerPairs.erase(it);
    }
}

// ---- queries -----------------------------------------------------------------------

namespace
{
// The part of a scene query that raycast, sweep and overlap have in common. For each candidate
// they call accept() and then the exact test, pass hits to report(), and call finish() once at the
// end. It holds references to the caller's callback and filter data, so it must not outlive the
// query.
template <typename Hit>
struct QueryRun
{
    PxHitCallback<Hit>& cb;
    const PxQueryFilterData& fd;
    PxQueryFilterCallback* filter;
    PxHitFlags hitFlags;
    bool stopped = false;
    bool delivered = false;

    // Pre-filter stage: the hit type for a candidate, or eNONE.
    PxQueryHitType::Enum accept(const ShapeImpl& s, PxHitFlags& flagsOut)
    {
        flagsOut = hitFlags;
        if (!(s.flags & PxShapeFlag::eSCENE_QUERY_SHAPE))
            return PxQueryHitType::eNONE;
        if (!(fd.flags & (s.actor.isDynamic() ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)))
            return PxQueryHitType::eNONE;
        const PxFilterData& q = fd.data;
        // Query data that is all zero matches any shape. Otherwise one shared bit in the same word
        // is enough: word0 of 6 matches a shape with 4, but not one with 9.
        if ((q.word0 | q.word1 | q.word2 | q.word3) != 0 &&
            ((q.word0 & s.queryData.word0) | (q.word1 & s.queryData.word1) | (q.word2 & s.queryData.word2) |
             (q.word3 & s.queryData.word3)) == 0)
            return PxQueryHitType::eNONE;
        PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
        if ((fd.flags & PxQueryFlag::ePREFILTER) && filter)
            type = filter->preFilter(fd.data, &s, &s.actor, flagsOut);
        if (type == PxQueryHitType::eBLOCK && (fd.flags & PxQueryFlag::eNO_BLOCK))
            type = PxQueryHitType::eTOUCH;
        return type;
    }

    // Once there is a blocking hit, later shapes need testing only up to it, which cuts work and
    // leaves out hits that lie behind it.
    PxReal limit(PxReal distance) const { return cb.hasBlock ? std::min(distance, cb.block.distance) : distance; }

    void report(const Hit& h, PxQueryHitType::Enum type, bool hasDistance)
    {
        if ((fd.flags & PxQueryFlag::ePOSTFILTER) && filter)
            type = filter->postFilter(fd.data, h);
        if (type == PxQueryHitType::eBLOCK && (fd.flags & PxQueryFlag::eNO_BLOCK))
            type = PxQueryHitType::eTOUCH;
        if (type == PxQueryHitType::eBLOCK)
        {
            // The nearest block replaces a farther one. Overlaps have no distance, so their first
            // block stays.
            if (!cb.hasBlock || (hasDistance && distanceOf(h) < distanceOf(cb.block)))
            {
                cb.block = h;
                cb.hasBlock = true;
            }
            if (fd.flags & PxQueryFlag::eANY_HIT)
                stopped = true;
        }
        else if (type == PxQueryHitType::eTOUCH)
        {
            if (hasDistance && cb.hasBlock && distanceOf(h) > distanceOf(cb.block))
                return;
            if (cb.maxNbTouches == 0 || !cb.touches)
                return;
            cb.touches[cb.nbTouches++] = h;
            // A full buffer goes to the caller at once. If the caller returns true, it is refilled
            // from the start; if false, the query stops and the touches stay in the buffer.
            // Touches handed over here are not taken back if a nearer block turns up later.
            if (cb.nbTouches >= cb.maxNbTouches)
            {
                delivered = true;
                if (!cb.processTouches(cb.touches, cb.nbTouches))
                    stopped = true;
                else
                    cb.nbTouches = 0;
            }
        }
    }

    static PxReal distanceOf(const PxOverlapHit&) { return 0; }
    static PxReal distanceOf(const PxLocationHit& h) { return h.distance; }

    bool finish(bool hasDistance)
    {
        if (!stopped && cb.nbTouches > 0)
        {
            // Candidates come in no order of distance, so a touch may have been stored before the
            // block that hides it was found. With touches at 2 and 7 and a block at 5, only the
            // touch at 2 is kept.
            if (hasDistance && cb.hasBlock)
            {
                PxU32 kept = 0;
                for (PxU32 i = 0; i < cb.nbTouches; ++i)
                    if (distanceOf(cb.touches[i]) <= distanceOf(cb.block))
                        cb.touches[kept++] = cb.touches[i];
                cb.nbTouches = kept;
            }
            if (cb.nbTouches > 0)
            {
                delivered = true;
                cb.processTouches(cb.touches, cb.nbTouches);
            }
        }
        cb.finalizeQuery();
        return cb.hasBlock || delivered || cb.nbTouches > 0;
    }
};

template <typename Hit>
void ResetCallback(PxHitCallback<Hit>& cb)
{
    cb.hasBlock = false;
    cb.nbTouches = 0;
}
} // namespace

bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& dir, PxReal distance, PxRaycastCallback& cb, PxHitFlags hitFlags,
                        const PxQueryFilterData& fd, PxQueryFilterCallback* filterCall, const PxQueryCache*) const
{
    ResetCallback(cb);
    if (!origin.isFinite() || !dir.isNormalized() || !(distance >= 0))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::raycast(): invalid origin, direction or distance.");
        return false;
    }
    if (simulating())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::raycast(): not allowed while the simulation is running.");
        return false;
    }
    QueryRun<PxRaycastHit> run{cb, fd, filterCall, hitFlags};
    if (queryTree.m_root)
    {
        const btDbvtVolume& root = queryTree.m_root->volume;
        PxReal tEnter = 0, tExit = 0;
        PxVec3 mn = ToPx(root.Mins()), mx = ToPx(root.Maxs());
        bool inside = true;
        PxReal te = 0, tx = PX_MAX_F32;
        for (int i = 0; i < 3 && inside; ++i)
        {
            // The ray runs parallel to this pair of planes, so dividing would give infinity or
            // NaN. It is either between the planes for its whole length or misses the box.
            if (std::fabs(dir[i]) < 1e-20f)
            {
                inside = origin[i] >= mn[i] && origin[i] <= mx[i];
                continue;
            }
            PxReal t0 = (mn[i] - origin[i]) / dir[i], t1 = (mx[i] - origin[i]) / dir[i];
            if (t0 > t1)
                std::swap(t0, t1);
            // te is the latest entry and tx the earliest exit over the three axes; the ray meets
            // the box only while te <= tx. As te starts at 0, a box entirely behind the origin
            // fails the test.
            te = std::max(te, t0);
            tx = std::min(tx, t1);
            inside = te <= tx;
        }
        tEnter = te;
        tExit = tx;
        if (inside && tEnter <= distance)
        {
            // Cuts the ray just past the root box, because a very large distance would lose
            // precision or overflow in the end point. For an origin at 0, a box from 10 to 20
            // along the ray and a distance of 1000, the segment is 21 long.
            const PxReal seg = std::min(distance, tExit + 1.0f);
            std::vector<ShapeImpl*> candidates;
            LeafCollector collector;
            collector.out = &candidates;
            btDbvt::rayTest(queryTree.m_root, ToBt(origin), ToBt(origin + dir * seg), collector);
            PxRaycastHit hits[32];
            for (ShapeImpl* s : candidates)
            {
                PxHitFlags f;
                PxQueryHitType::Enum type = run.accept(*s, f);
                if (type == PxQueryHitType::eNONE)
                    continue;
                // Must not exceed the size of the hits array above.
                const PxU32 maxHits = (f & PxHitFlag::eMESH_MULTIPLE) ? 32 : 1;
                PxU32 n = PxGeometryQuery::raycast(origin, dir, s->geometry.any(), s->worldPose(), run.limit(distance), f, maxHits, hits);
                for (PxU32 i = 0; i < n && !run.stopped; ++i)
                {
                    hits[i].actor = &s->actor;
                    hits[i].shape = s;
                    run.report(hits[i], type, true);
                }
                if (run.stopped)
                    break;
            }
        }
    }
    return run.finish(true);
}

bool SceneImpl::sweep(const PxGeometry& g, const PxTransform& pose, const PxVec3& dir, PxReal distance, PxSweepCallback& cb,
                      PxHitFlags hitFlags, const PxQueryFilterData& fd, PxQueryFilterCallback* filterCall, const PxQueryCache*,
                      PxReal inflation) const
{
    ResetCallback(cb);
    if (!pose.isValid() || !dir.isNormalized() || !(distance >= 0))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::sweep(): invalid pose, direction or distance.");
        return false;
    }
    if (simulating())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::sweep(): not allowed while the simulation is running.");
        return false;
    }
    QueryRun<PxSweepHit> run{cb, fd, filterCall, hitFlags};
    if (queryTree.m_root)
    {
        PxBounds3 start = PxGeometryQuery::getWorldBounds(g, pose, 1.0f);
        if (start.isEmpty())
        {
            PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::sweep(): invalid geometry.");
            return false;
        }
        PxBounds3 all(ToPx(queryTree.m_root->volume.Mins()), ToPx(queryTree.m_root->volume.Maxs()));
        // An upper bound on how far the shape can travel before it has passed everything in the
        // tree. With the tree's centre 10 away, extents of length 5 and a moving shape of length
        // 1, it is 17, so a huge distance cannot blow up the swept box.
        PxReal reach = (all.getCenter() - pose.p).magnitude() + all.getExtents().magnitude() + start.getExtents().magnitude() + 1.0f;
        PxReal seg = std::min(distance, reach);
        PxBounds3 swept = start;
        // The box around the start and end boxes covers the path between them. On a diagonal path
        // it is much larger than the path itself, and the exact sweep sorts out the surplus.
        swept.include(PxGeometryQuery::getWorldBounds(g, PxTransform(pose.p + dir * seg, pose.q), 1.0f));
        std::vector<ShapeImpl*> candidates;
        LeafCollector collector;
        collector.out = &candidates;
        queryTree.collideTV(queryTree.m_root, Volume(swept), collector);
        for (ShapeImpl* s : candidates)
        {
            PxHitFlags f;
            PxQueryHitType::Enum type = run.accept(*s, f);
            if (type == PxQueryHitType::eNONE)
                continue;
            PxSweepHit h;
            if (!PxGeometryQuery::sweep(dir, run.limit(seg), g, pose, s->geometry.any(), s->worldPose(), h, f, inflation))
                continue;
            h.actor = &s->actor;
            h.shape = s;
            run.report(h, type, true);
            if (run.stopped)
                break;
        }
    }
    return run.finish(true);
}

bool SceneImpl::overlap(const PxGeometry& g, const PxTransform& pose, PxOverlapCallback& cb, const PxQueryFilterData& fd,
                        PxQueryFilterCallback* filterCall) const
{
    ResetCallback(cb);
    if (!pose.isValid())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::overlap(): invalid pose.");
        return false;
    }
    if (simulating())
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxScene::overlap(): not allowed while the simulation is running.");
        return false;
    }
    QueryRun<PxOverlapHit> run{cb, fd, filterCall, 0};
    PxBounds3 b = PxGeometryQuery::getWorldBounds(g, pose, 1.0f);
    if (queryTree.m_root && !b.isEmpty())
    {
        std::vector<ShapeImpl*> candidates;
        LeafCollector collector;
        collector.out = &candidates;
        queryTree.collideTV(queryTree.m_root, Volume(b), collector);
        for (ShapeImpl* s : candidates)
        {
            PxHitFlags f;
            PxQueryHitType::Enum type = run.accept(*s, f);
            if (type == PxQueryHitType::eNONE)
                continue;
            if (!PxGeometryQuery::overlap(g, pose, s->geometry.any(), s->worldPose()))
                continue;
            PxOverlapHit h;
            h.actor = &s->actor;
            h.shape = s;
            // Without distances there is no nearest hit, so touches are not dropped because of a
            // block.
            run.report(h, type, false);
            if (run.stopped)
                break;
        }
    }
    return run.finish(false);
}

// ---- physics -----------------------------------------------------------------------

PhysicsImpl::PhysicsImpl(PxFoundation& f, const PxTolerancesScale& s) : foundation(f), scale(s)
{
    // These hooks are global variables in Bullet and serve every world in the process, which fits
    // the rule in PxCreatePhysics() that one physics object exists at a time.
    gCompoundCompoundChildShapePairCallback = ChildPairFilter;
    gCompoundChildShapePairCallback = ChildPairFilter;
    gContactAddedCallback = ContactAdded;
}

PhysicsImpl::~PhysicsImpl()
{
    // Scenes go first, since their destruction still reaches into their actors; materials go last,
    // since shapes refer to them. Each loop depends on release() taking the object out of its
    // list.
    while (!scenes.empty())
        scenes.back()->release();
    while (!allActors.empty())
        allActors.back()->release();
    while (!materials.empty())
        materials.back()->release();
    gCompoundCompoundChildShapePairCallback = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gContactAddedCallback = nullptr;
}

void PhysicsImpl::release()
{
    // Cleared before the object is destroyed, so that PxGetPhysics() does not return it any more
    // and a new one can be created afterwards.
    g_Physics = nullptr;
    Delete(this);
}

PxScene* PhysicsImpl::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createScene(): the scene descriptor is invalid.");
        return nullptr;
    }
    SceneImpl* s = New<SceneImpl>(*this, desc);
    scenes.push_back(s);
    return s;
}

PxRigidStatic* PhysicsImpl::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isSane())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createRigidStatic(): invalid pose.");
        return nullptr;
    }
    // Static and dynamic actors share one class; only their type differs.
    ActorImpl* a = New<ActorImpl>(*this, PxActorType::eRIGID_STATIC, pose);
    // The list lets the destructor release actors the caller still has. A new actor is in no scene
    // until addActor() is called.
    allActors.push_back(a);
    return a;
}

PxRigidDynamic* PhysicsImpl::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isSane())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createRigidDynamic(): invalid pose.");
        return nullptr;
    }
    ActorImpl* a = New<ActorImpl>(*this, PxActorType::eRIGID_DYNAMIC, pose);
    allActors.push_back(a);
    return a;
}

PxMaterial* PhysicsImpl::createMaterial(PxReal sf, PxReal df, PxReal r)
{
    // The negated comparisons also reject NaN. Restitution is limited to the range from 0 to 1,
    // while friction may be above 1.
    if (!(sf >= 0) || !(df >= 0) || !(r >= 0 && r <= 1))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createMaterial(): invalid friction or restitution.");
        return nullptr;
    }
    MaterialImpl* m = New<MaterialImpl>(*this, sf, df, r);
    materials.push_back(m);
    return m;
}

PxU32 PhysicsImpl::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    PxU32 n = 0;
    // A start beyond the end of the list writes nothing and returns 0.
    for (PxU32 i = start; i < materials.size() && n < size; ++i)
        buffer[n++] = materials[i];
    return n;
}

PxTriangleMesh* PhysicsImpl::createTriangleMesh(PxInputStream& stream)
{
    std::vector<PxU8> bytes;
    // The whole stream is read into memory before building; a failed read gives null.
    if (!ReadAll(stream, bytes))
        return nullptr;
    return insertion.buildTriangleMesh(bytes.data(), PxU32(bytes.size()));
}

PxConvexMesh* PhysicsImpl::createConvexMesh(PxInputStream& stream)
{
    std::vector<PxU8> bytes;
    if (!ReadAll(stream, bytes))
        return nullptr;
    return insertion.buildConvexMesh(bytes.data(), PxU32(bytes.size()));
}

namespace
{
// A manager that never holds a controller: the count is 0 and every lookup gives null. It refers
// to the scene without owning it and deletes itself in release().
class ControllerManagerImpl final : public PxControllerManager
{
public:
    explicit ControllerManagerImpl(PxScene& s) : scene(s) {}
    void release() override { Delete(this); }
    PxScene& getScene() const override { return scene; }
    PxU32 getNbControllers() const override { return 0; }
    PxController* getController(PxU32) override { return nullptr; }
    void purgeControllers() override {}
    PxScene& scene;
};
} // namespace
} // namespace detail

PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    // Copies what fits: 6 contacts and room for 4 give 4. With no contacts contactPoints is null,
    // but the loop then does not run.
    PxU32 n = std::min(contactCount, bufferSize);
    for (PxU32 i = 0; i < n; ++i)
        userBuffer[i] = contactPoints[i];
    return n;
}

bool PxSceneDesc::isValid() const
{
    // The positive threshold test also fails for NaN. Shader data may be absent only if its size
    // is 0.
    return filterShader != nullptr && cpuDispatcher != nullptr && gravity.isFinite() && bounceThresholdVelocity > 0 &&
           tolerancesScale.isValid() && (filterShaderDataSize == 0 || filterShaderData != nullptr);
}

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, PxPvd*)
{
    if (version != PX_PHYSICS_VERSION || !scale.isValid())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxCreatePhysics: wrong version or invalid tolerances scale.");
        return nullptr;
    }
    // Creation fails while another physics object exists, and works again after that one is
    // released.
    if (g_Physics)
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxCreatePhysics: a physics object exists already.");
        return nullptr;
    }
    g_Physics = New<PhysicsImpl>(foundation, scale);
    return g_Physics;
}

PxPhysics* PxGetPhysics() { return g_Physics; }

PxControllerManager* PxCreateControllerManager(PxScene& scene, bool) { return New<ControllerManagerImpl>(scene); }
} // namespace physicskit
