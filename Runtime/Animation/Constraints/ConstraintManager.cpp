/*
 * Evaluates the gathered constraints once per player-loop step, on the job workers but with every
 * transform write made by the calling thread. Update gathers the evaluable components and gives
 * each a key that grows with the constraints that need its result. It then sorts by descending key
 * and handles equal keys as one group. Each group is turned into records by BuildConstraintJob,
 * evaluated by the job and written back before the next group starts, so later groups read poses
 * that earlier ones have already moved. The helpers in the first anonymous namespace walk
 * hierarchies and source links to find which constraints depend on which.
 */
#include "Runtime/Animation/Constraints/ConstraintManager.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/Animation/AnimatedValueWriters.h"
#include "Runtime/Animation/Constraints/ConstraintComponents.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
typedef std::unordered_set<ConstraintComponent*> ConstraintSet;

// CommonUpdate takes a plain function, so the callback reaches its output list through this
// pointer. It points at a local vector of Update and is set only around that one call.
std::vector<ConstraintComponent*>* s_ConstraintGather = nullptr;

// Works only while s_ConstraintGather is set, which Update does just before CommonUpdate. The
// check must come before the cast, as it is what proves the behaviour to be a ConstraintComponent.
void GatherConstraintBehaviour(Behaviour& b)
{
    if (IsConstraintEvaluable(&b))
        s_ConstraintGather->push_back(static_cast<ConstraintComponent*>(&b));
}

Transform* ConstraintTransformOf(GameObject* go) { return go ? go->QueryComponent<Transform>() : nullptr; }

// Gives null for an empty reference, for an ID with no object behind it and for an object of
// another type, so callers need a single null test.
Transform* ResolveConstraintTransform(const PPtr<Transform>& p)
{
    if (p.m_InstanceID == 0)
        return nullptr;
    Object* o = Object::IDToPointer(p.m_InstanceID);
    return o != nullptr && o->Is<Transform>() ? static_cast<Transform*>(o) : nullptr;
}

void InsertEvaluableComponents(GameObject* go, std::vector<ConstraintComponent*>& out)
{
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (IsConstraintEvaluable(go->ComponentAt(i)))
            out.push_back(static_cast<ConstraintComponent*>(go->ComponentAt(i)));
}

// Adds the evaluable constraints of an object and all its descendants. An inactive object adds
// none of its own, but its children are still visited.
void CollectConstraintsInHierarchy(GameObject* go, ConstraintSet& set)
{
    if (go->IsActive())
    {
        std::vector<ConstraintComponent*> found;
        InsertEvaluableComponents(go, found);
        set.insert(found.begin(), found.end());
    }
    if (Transform* t = ConstraintTransformOf(go))
        for (Transform* child : t->GetChildren())
            CollectConstraintsInHierarchy(child->GetGameObjectPtr(), set);
}

// Starts at the object itself and climbs to the root, because a constraint on any of these moves
// the object's world pose. The order is nearest first, and one object may add several entries.
void CollectConstraintsOnAncestors(GameObject* go, std::vector<ConstraintComponent*>& out)
{
    for (Transform* t = ConstraintTransformOf(go); t != nullptr; t = t->GetParent())
    {
        GameObject* g = t->GetGameObjectPtr();
        if (g != nullptr && g->IsActive())
            InsertEvaluableComponents(g, out);
    }
}

// Follows sources transitively: the constraints that can move a source, then those that can move
// the sources of these. Recursing only on a first insertion ends the walk when constraints drive
// each other in a ring, and in that case the set may contain the starting constraint too.
void CollectDrivingConstraints(ConstraintComponent* c, ConstraintSet& set)
{
    for (const ConstraintSource& s : c->GetSources())
    {
        Transform* t = ResolveConstraintTransform(s.source);
        if (t == nullptr)
            continue;
        std::vector<ConstraintComponent*> local;
        CollectConstraintsOnAncestors(t->GetGameObjectPtr(), local);
        for (ConstraintComponent* m : local)
            if (set.insert(m).second)
                CollectDrivingConstraints(m, set);
    }
}

// Sources that do not resolve are left out together with their weights, so the two arrays stay
// parallel. The result can be shorter than the component's own source list, and even empty.
void AppendResolvedSources(ConstraintJobData& r, const ConstraintComponent& c)
{
    for (const ConstraintSource& s : c.GetSources())
        if (Transform* t = ResolveConstraintTransform(s.source))
        {
            r.sources.push_back(t->GetTransformAccess());
            r.sourceWeights.push_back(s.weight);
        }
}

TransformAccess ConstraintAccessOf(const PPtr<Transform>& p)
{
    Transform* t = ResolveConstraintTransform(p);
    return t ? t->GetTransformAccess() : TransformAccess{nullptr, 0};
}
}  // namespace

// Also serves as the type check for the casts in this file. The source test counts declared
// entries, so a constraint whose sources all fail to resolve still passes.
bool IsConstraintEvaluable(const Zeruz::Component* component)
{
    if (component == nullptr || !component->Is<ConstraintComponent>())
        return false;
    const ConstraintComponent* c = static_cast<const ConstraintComponent*>(component);
    return c->IsConstraintActive() && !c->GetSources().empty();
}

// Fills a default-constructed record from the component, so fields that a kind does not set keep
// their defaults. The stored rest pose applies only in mode 0; other modes start from zero, or
// from one for scale. The constrained object must have a Transform, as its access is taken without
// a test.
void BuildConstraintJob(ConstraintJobData& r, ConstraintComponent& c)
{
    const int mode = c.GetEvaluationMode();
    const bool locked = c.IsLocked();
    // Mode 2 forces full weight. Otherwise the weight is held to 0..1, so 1.7 becomes 1 and -0.5
    // becomes 0.
    const float clamped = mode == 2 ? 1.0f : std::min(std::max(c.GetWeight(), 0.0f), 1.0f);
    // The component's own axis mask counts only when it is locked and in mode 0. In every other
    // case the mask is 7, the three low bits, which frees all axes.
    auto axes = [&](int bits) { return (!locked || mode != 0) ? 7 : bits; };
    // Stored offsets are used when locked in mode 0, and in mode 3 whatever the lock says.
    const bool offsetTaken = (locked && mode == 0) || mode == 3;
    const Vector3f zero(0.0f, 0.0f, 0.0f), one(1.0f, 1.0f, 1.0f);
    r.weight = clamped;
    r.target = ConstraintTransformOf(c.GetGameObjectPtr())->GetTransformAccess();
    AppendResolvedSources(r, c);
    const size_t resolved = r.sources.size();
    if (PositionConstraint* p = dynamic_cast<PositionConstraint*>(&c))
    {
        r.kind = kConstraintPosition;
        r.restTranslation = mode != 0 ? zero : p->m_TranslationAtRest;
        r.offsetTranslation = offsetTaken ? p->m_TranslationOffset : zero;
        r.translationAxes = axes(int(GetAffectedAxes(*p)));
    }
    else if (RotationConstraint* q = dynamic_cast<RotationConstraint*>(&c))
    {
        r.kind = kConstraintRotation;
        r.restRotation = mode != 0 ? zero : q->m_RotationAtRest;
        r.offsetRotation = offsetTaken ? q->m_RotationOffset : zero;
        r.rotationAxes = axes(int(GetAffectedAxes(*q)));
    }
    else if (ScaleConstraint* s = dynamic_cast<ScaleConstraint*>(&c))
    {
        r.kind = kConstraintScale;
        r.restScale = mode != 0 ? one : s->m_ScaleAtRest;
        r.offsetScale = offsetTaken ? s->m_ScaleOffset : one;
        r.scaleAxes = axes(int(GetAffectedAxes(*s)));
    }
    else if (AimConstraint* a = dynamic_cast<AimConstraint*>(&c))
    {
        r.kind = kConstraintAim;
        r.restRotation = mode != 0 ? zero : a->m_RotationAtRest;
        r.offsetRotation = offsetTaken ? a->m_RotationOffset : zero;
        r.rotationAxes = axes(int(GetAffectedAxes(*a)));
        r.aimVector = a->m_AimVector;
        r.upVector = a->m_UpVector;
        r.worldUpVector = a->m_WorldUpVector;
        r.worldUpType = a->m_WorldUpType;
        r.worldUpObject = ConstraintAccessOf(a->m_WorldUpObject);
    }
    else if (ParentConstraint* pc = dynamic_cast<ParentConstraint*>(&c))
    {
        r.kind = kConstraintParent;
        r.restTranslation = mode != 0 ? zero : pc->m_TranslationAtRest;
        r.restRotation = mode != 0 ? zero : pc->m_RotationAtRest;
        r.translationAxes = axes(int(GetAffectedTranslationAxes(*pc)));
        r.rotationAxes = axes(int(GetAffectedRotationAxes(*pc)));
        const size_t declared = c.GetSources().size();
        r.translationOffsets.resize_initialized(declared, zero);
        r.rotationOffsets.resize_initialized(declared, zero);
        // Offset lists shorter than the source list leave the remaining entries at zero.
        for (size_t j = 0; j < declared; ++j)
        {
            if (j < pc->m_TranslationOffsets.size())
                r.translationOffsets[j] = pc->m_TranslationOffsets[j];
            if (j < pc->m_RotationOffsets.size())
                r.rotationOffsets[j] = pc->m_RotationOffsets[j];
        }
        return;
    }
    else if (LookAtConstraint* l = dynamic_cast<LookAtConstraint*>(&c))
    {
        // A look-at is evaluated as an aim along local Z with all axes free, so the job needs no
        // kind of its own for it.
        r.kind = kConstraintAim;
        r.weight = c.GetWeight();
        r.restRotation = (locked && mode == 0) ? l->m_RotationAtRest : zero;
        r.offsetRotation = offsetTaken ? l->m_RotationOffset : zero;
        r.rotationAxes = 7;
        r.aimVector = Vector3f(0.0f, 0.0f, 1.0f);
        r.upVector = l->m_UpVector;
        // 1 is kConstraintWorldUpObjectPosition and 0 is kConstraintWorldUpScene.
        r.worldUpType = l->m_UseUpObject ? 1 : 0;
        r.worldUpObject = ConstraintAccessOf(l->m_WorldUpObject);
    }
    // The kinds without per-source offsets still get one zero entry per resolved source.
    r.translationOffsets.resize_initialized(resolved, zero);
    r.rotationOffsets.resize_initialized(resolved, zero);
}

ConstraintManager::ConstraintManager() { PlayerLoopSlot(kPlayerLoop_PreLateUpdate_ConstraintManagerUpdate) = &ConstraintManagerUpdate; }

ConstraintManager::~ConstraintManager()
{
    PlayerLoopStepFunction& slot = PlayerLoopSlot(kPlayerLoop_PreLateUpdate_ConstraintManagerUpdate);
    // Clears the slot only if it still holds this step, so a function installed there later is
    // left in place.
    if (slot == &ConstraintManagerUpdate)
        slot = nullptr;
}

namespace
{
// Made at start-up by the holder's own record, so the player-loop step is in
// place from the first frame; destroyed (removing the step) at clean-up.
LazyStatic<ConstraintManager> s_ConstraintManager(kMemAnimation, "", "");
}  // namespace

ConstraintManager& ConstraintManager::Instance() { return *s_ConstraintManager; }

void ConstraintManagerUpdate() { ConstraintManager::Instance().Update(); }

void ConstraintManager::Update()
{
    IntegrateLists();
    std::vector<ConstraintComponent*> gathered;
    s_ConstraintGather = &gathered;
    CommonUpdate(&GatherConstraintBehaviour);
    s_ConstraintGather = nullptr;
    if (gathered.empty())
        return;
    struct Entry
    {
        int32_t key;
        ConstraintComponent* constraint;
    };
    std::vector<Entry> ordered;
    for (ConstraintComponent* c : gathered)
        ordered.push_back({0, c});
    std::unordered_map<GameObject*, int32_t> perObject;
    // Counting from the back gives the first-gathered constraint of an object the highest key:
    // three on one object get 3, 2 and 1 and so run in gathering order.
    for (size_t i = ordered.size(); i-- > 0;)
        ordered[i].key = ++perObject[ordered[i].constraint->GetGameObjectPtr()];
    std::vector<int32_t> keys;
    // Adds one for each constraint on a descendant object, so parents run before their children.
    // Those on the same object are skipped, since the step above has already ordered them.
    for (Entry& e : ordered)
    {
        ConstraintSet set;
        CollectConstraintsInHierarchy(e.constraint->GetGameObjectPtr(), set);
        for (ConstraintComponent* c : set)
            if (c->GetGameObjectPtr() != e.constraint->GetGameObjectPtr())
                ++e.key;
        keys.push_back(e.key);
    }
    // Raises each driver by the key of the constraint it drives. The values come from the copy in
    // keys, so the visiting order does not matter. If C follows B and B follows A, all with key 1,
    // B gets 2 and A gets 3, giving the order A, B, C.
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        ConstraintSet set;
        CollectDrivingConstraints(ordered[i].constraint, set);
        for (ConstraintComponent* c : set)
            for (Entry& e : ordered)
                if (e.constraint == c)
                {
                    e.key += keys[i];
                    break;
                }
    }
    std::sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
    struct Group
    {
        int32_t key;
        std::vector<ConstraintComponent*> members;
    };
    std::vector<Group> groups;
    for (const Entry& e : ordered)
    {
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.key == e.key; });
        if (g == groups.end())
            groups.push_back({e.key, {e.constraint}});
        else
            g->members.push_back(e.constraint);
    }
    // Constraints on one object never share a group: later additions reach all of them alike, so
    // their keys stay apart. No two records of a group therefore write the same target.
    for (const Group& g : groups)
    {
        std::vector<ConstraintJobData> records(g.members.size());
        for (size_t i = 0; i < g.members.size(); ++i)
            BuildConstraintJob(records[i], *g.members[i]);
        std::vector<ConstraintResultPose> poses(records.size());
        std::vector<int32_t> flags(records.size(), 0);
        ConstraintJobContext context;
        context.records = records.data();
        context.poses = poses.data();
        context.flags = flags.data();
        const int ranges = SplitIntoBlockRanges(context.ranges, int(records.size()), 1);
        ScheduleJobForEach(m_JobFence, &EvaluateConstraintsJob, &context, unsigned(ranges), nullptr);
        // The records, poses, flags and context are locals of this loop, so the job must finish
        // before they are read or go out of scope.
        WaitForJobAndClear(m_JobFence);
        for (size_t i = 0; i < records.size(); ++i)
        {
            // Parts whose flag is not set are written back with their current local value. The
            // hierarchy is queued for change dispatch only when the write reports a change.
            const TransformAccess a = records[i].target;
            const TransformTRS& cur = a.hierarchy->localTRS[a.index];
            const Vector3f t = flags[i] & kConstraintWritesTranslation ? poses[i].translation : cur.t;
            const Quaternionf q = flags[i] & kConstraintWritesRotation ? poses[i].rotation : cur.q;
            const Vector3f s = flags[i] & kConstraintWritesScale ? poses[i].scale : cur.s;
            if (animation::SetLocalTRSAndMarkChanged(a.hierarchy, int32_t(a.index), t, q, s, 0))
                if (TransformChangeDispatch* d = GetTransformChangeDispatch())
                    d->QueueHierarchy(a.hierarchy);
        }
    }
}
