/*
 * Binds the curves of an animation set to scene objects and later writes evaluated values into
 * them. One creator targets the transforms under the root directly; the other ties transform
 * curves only to nodes of the avatar's skeleton and leaves the scene side to the skeleton writers.
 * Curves and values are matched by order: a curve's slot is the number of earlier curves of its
 * kind, so creation and writing must walk the curves alike. Transform writers compare old and new
 * values and mark a node only when something changed. Bound objects hold the set's address as
 * callback data, so it may not move and must be unregistered before it is freed.
 */
#include "Runtime/Animation/AnimatorBindingSet.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace animation
{
namespace
{
using kinema::AvatarConstant;
using kinema::ValueArray;

// Value kinds of the transform binding kinds: each kind has a counter that
// advances for every binding of the kind, bound or not.
enum BindingSetValueKind
{
    // These values index the four-element counter arrays in both creators, so a new kind needs
    // longer arrays there. The last kind has a counter of its own merely to keep the indexing in
    // range; no transform value is stored for it.
    kBindingSetPosition = 0,
    kBindingSetRotation = 1,
    kBindingSetScale = 2,
    kBindingSetOther = 3,
};

// Euler and quaternion curves share the rotation kind because both end up in one quaternion slot
// of the value array. Curves in the order position, Euler, quaternion, position therefore take
// position 0, rotation 0, rotation 1 and position 1.
BindingSetValueKind BindingSetKindOf(int32_t attribute)
{
    switch (attribute)
    {
        case kAnimationSetPosition: return kBindingSetPosition;
        case kAnimationSetQuaternion:
        case kAnimationSetEuler: return kBindingSetRotation;
        case kAnimationSetScale: return kBindingSetScale;
        default: return kBindingSetOther;
    }
}

// Number of floats a binding occupies in the set's packed constant values. This is where Euler and
// quaternion differ, 3 against 4, although each takes a single slot in the value array; a wrong
// width would shift every constant read after it.
uint32_t BindingSetValueWidth(int32_t attribute)
{
    switch (attribute)
    {
        case kAnimationSetPosition:
        case kAnimationSetScale:
        case kAnimationSetEuler: return 3;
        case kAnimationSetQuaternion: return 4;
        default: return 1;
    }
}

// An avatar may carry a human record whose skeleton is null or has no nodes; that counts as not
// human, so its bones keep their transform curves.
bool BindingSetAvatarHasHuman(const AvatarConstant& avatar)
{
    const kinema::Human* human = avatar.m_Human.Get();
    return human != nullptr && human->m_Skeleton.Get() != nullptr && human->m_Skeleton->m_Count > 0;
}

// The reverse index array is looked up by avatar skeleton node, and -1 there means that the node
// has no counterpart in the human skeleton. A negative node or one past the array is not a human
// bone.
bool BindingSetIsHumanBone(const AvatarConstant& avatar, int32_t node)
{
    return node >= 0 && uint32_t(node) < avatar.m_HumanSkeletonReverseIndexCount && avatar.m_HumanSkeletonReverseIndexArray[node] != -1;
}

// Linear search in which the first entry wins when two transforms share a path hash. The result is
// an index, not a pointer, so that callers can keep -1 for a path without a transform.
int32_t BindingSetFindEntry(const std::vector<TransformBindingEntry>& entries, uint32_t pathHash)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].pathHash == pathHash)
            return int32_t(i);
    return -1;
}

int32_t BindingSetFindNode(const AvatarConstant& avatar, uint32_t pathHash)
{
    return avatar.m_AvatarSkeleton.Get() != nullptr ? kinema::skeleton::SkeletonFindNode(avatar.m_AvatarSkeleton.Get(), pathHash) : -1;
}

// Current values of one binding, in the stored constants' units: Euler
// angles in degrees, rotation order 4.
uint32_t BindingSetCurrentValues(int32_t attribute, const Vector3f& t, const Quaternionf& q, const Vector3f& s, float* out)
{
    switch (attribute)
    {
        case kAnimationSetPosition:
            out[0] = t.x, out[1] = t.y, out[2] = t.z;
            return 3;
        case kAnimationSetQuaternion:
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            return 4;
        case kAnimationSetScale:
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            return 3;
        case kAnimationSetEuler:
        {
            const Vector3f e = QuaternionToEuler(q, kRotationOrderZXY);
            const float toDegrees = 57.29577951308232f;
            out[0] = e.x * toDegrees, out[1] = e.y * toDegrees, out[2] = e.z * toDegrees;
            return 3;
        }
        default: return 0;
    }
}

struct BindingSetBlock
{
    AnimatorBindingSet* set;
    void* block;
};

// Makes one block that holds the set, its four curve arrays and the optional node mask. The set is
// carved first because DestroyAnimatorBindingSet frees the whole block through the set's pointer.
// Destroying runs no destructors, so nothing stored in the block may own memory of its own. A
// failed allocation gives two null pointers.
BindingSetBlock BindingSetAllocate(const AnimationSet& source, uint64_t transformCount, size_t maskBytes, RuntimeBaseAllocator& alloc)
{
    const uint64_t curveCount = transformCount + source.m_FloatBindingCount + source.m_IntBindingCount + source.m_PPtrBindingCount;
    // The set and each carved part may each lose up to 7 bytes to alignment.
    const size_t size = sizeof(AnimatorBindingSet) + curveCount * sizeof(BoundCurve) + maskBytes + 6 * 8;
    void* block = alloc.Allocate(size, 64);
    if (block == nullptr)
        return {nullptr, nullptr};
    kinema::memory::InPlaceAllocator carve(block, size);
    AnimatorBindingSet* set = new (carve.Allocate(sizeof(AnimatorBindingSet), 8)) AnimatorBindingSet();
    // Every curve is constructed here, so one that never finds a target keeps the default record,
    // which the writers and the callback code can inspect without further setup.
    auto curves = [&carve](uint64_t n) {
        BoundCurve* c = static_cast<BoundCurve*>(carve.Allocate(n * sizeof(BoundCurve), 8));
        for (uint64_t i = 0; i < n; ++i)
            new (&c[i]) BoundCurve();
        return c;
    };
    set->transformBindingCount = transformCount;
    set->transformBindings = curves(transformCount);
    set->floatBindingCount = source.m_FloatBindingCount;
    set->floatBindings = curves(source.m_FloatBindingCount);
    set->intBindingCount = source.m_IntBindingCount;
    set->intBindings = curves(source.m_IntBindingCount);
    set->objectBindingCount = source.m_PPtrBindingCount;
    set->objectBindings = curves(source.m_PPtrBindingCount);
    set->nodeMask = maskBytes != 0 ? static_cast<uint8_t*>(carve.Allocate(maskBytes, 8)) : nullptr;
    if (set->nodeMask != nullptr)
        std::memset(set->nodeMask, 0, maskBytes);
    set->skeletonBinding = nullptr;
    set->constantsDropped = 0;
    // -1 stands for a root property that no curve drives; WriteRootTransform tests for exactly
    // this value.
    set->rootPositionIndex = set->rootRotationIndex = set->rootScaleIndex = -1;
    return {set, block};
}

// Remembers the value slot of a root property, so that the root can be written apart from the
// other transforms. If several curves of one kind hit the root, the last one stays.
void BindingSetNoteRoot(AnimatorBindingSet& set, BindingSetValueKind kind, int32_t index)
{
    if (kind == kBindingSetPosition)
        set.rootPositionIndex = index;
    else if (kind == kBindingSetRotation)
        set.rootRotationIndex = index;
    else if (kind == kBindingSetScale)
        set.rootScaleIndex = index;
}

// Records which value slot feeds a skeleton node's position, rotation or scale. Nothing is stored
// when the skeleton binding has no index table or the path matched no node, and a later curve of
// the same kind on the same node replaces the earlier one.
void BindingSetStoreNodeIndex(SkeletonValueBinding& binding, int32_t node, BindingSetValueKind kind, int32_t index)
{
    if (binding.nodeValueIndices == nullptr || node < 0)
        return;
    kinema::TransformIndex& slot = binding.nodeValueIndices[node];
    if (kind == kBindingSetPosition)
        slot.position = index;
    else if (kind == kBindingSetRotation)
        slot.rotation = index;
    else if (kind == kBindingSetScale)
        slot.scale = index;
}

// Generic float, int and object-reference curves onto the entries' transforms.
void BindingSetBindGeneric(const AnimationSet& source, AnimatorBindingSet& set, Transform* (*resolve)(const void*, uint32_t), const void* context)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    struct List
    {
        const GenericBinding* records;
        uint64_t count;
        BoundCurve* curves;
    } lists[3] = {{source.m_FloatBindings, set.floatBindingCount, set.floatBindings},
        {source.m_IntBindings, set.intBindingCount, set.intBindings},
        {source.m_PPtrBindings, set.objectBindingCount, set.objectBindings}};
    for (const List& list : lists)
        for (uint64_t i = 0; i < list.count; ++i)
        {
            Transform* target = resolve(context, list.records[i].path);
            // A failed bind may have filled part of the record, so it is put back to the default.
            // A curve without a target was never touched and still has the default from the
            // allocation.
            if (target != nullptr && cache.BindValue(list.records[i], *target, list.curves[i]) == nullptr)
                list.curves[i] = BoundCurve();
        }
}

// One object is often the target of several curves, for example position and rotation of one
// transform. The check keeps it at one registration per object and set, which is also what the
// unregistering loop counts on.
void BindingSetRegisterCallbacks(AnimatorBindingSet& set)
{
    BoundCurve* arrays[4] = {set.transformBindings, set.floatBindings, set.intBindings, set.objectBindings};
    const uint64_t counts[4] = {set.transformBindingCount, set.floatBindingCount, set.intBindingCount, set.objectBindingCount};
    for (int a = 0; a < 4; ++a)
        for (uint64_t i = 0; i < counts[a]; ++i)
        {
            Object* target = arrays[a][i].targetObject;
            if (target != nullptr && !Object::HasEventCallback(target, &OnBoundObjectEvent, &set))
                Object::AddEventCallback(target, &OnBoundObjectEvent, &set);
        }
}

// Seeds the generic values with what the bound properties hold now, so a curve that is not
// evaluated has the object's present value as its default. Unbound curves keep what the array
// already contains. The loops stop at the shorter of curve count and value count.
void BindingSetGenericDefaults(const AnimatorBindingSet& set, ValueArray& values)
{
    for (uint64_t i = 0; i < set.floatBindingCount && i < values.m_FloatCount; ++i)
        if (set.floatBindings[i].bindType != kUnbound)
            values.m_FloatValues[i] = GetBoundCurveFloatValue(set.floatBindings[i]);
    for (uint64_t i = 0; i < set.intBindingCount && i < values.m_IntCount; ++i)
        if (set.intBindings[i].bindType != kUnbound)
            values.m_IntValues[i] = int32_t(GetBoundCurveFloatValue(set.intBindings[i]));
    // Object references live in the int array behind the int curves: with 3 int curves, object
    // curve 1 uses int value 4. A reference may also be bound through a custom binding alone, so
    // the bind type by itself doesn't decide.
    for (uint64_t i = 0; i < set.objectBindingCount && set.intBindingCount + i < values.m_IntCount; ++i)
        if (set.objectBindings[i].bindType != kUnbound || set.objectBindings[i].customBinding != nullptr)
            values.m_IntValues[set.intBindingCount + i] = GetBoundCurveObjectValue(set.objectBindings[i]);
}

// Dropping constants removes their entries from the total as well. With 20 values, 9 transform
// curves and 5 of them kept, 20 - (9 - 5) leaves 16. Without dropping, the source's own count
// stands.
uint32_t BindingSetValueCount(const AnimationSet& source, int32_t kept, bool dropped)
{
    uint32_t count = source.ValueCount();
    if (dropped)
        count -= source.m_TransformBindingCount - uint32_t(kept);
    return count;
}

struct BindingSetEntryContext
{
    const std::vector<TransformBindingEntry>* entries;
};

Transform* BindingSetResolveByHash(const void* context, uint32_t path)
{
    const std::vector<TransformBindingEntry>& entries = *static_cast<const BindingSetEntryContext*>(context)->entries;
    const int32_t e = BindingSetFindEntry(entries, path);
    return e >= 0 ? entries[e].transform : nullptr;
}

struct BindingSetNodeContext
{
    const std::vector<TransformBindingEntry>* entries;
    const AvatarConstant* avatar;
};

// Goes from path to skeleton node and then to the entry with that node, so the transform is found
// by its place in the skeleton even if its own path hash differs. Paths outside the skeleton, or
// nodes without an entry, fall back to the plain hash search.
Transform* BindingSetResolveByNode(const void* context, uint32_t path)
{
    const BindingSetNodeContext& c = *static_cast<const BindingSetNodeContext*>(context);
    const int32_t node = BindingSetFindNode(*c.avatar, path);
    if (node >= 0)
        for (const TransformBindingEntry& e : *c.entries)
            if (e.nodeIndex == node)
                return e.transform;
    const int32_t e = BindingSetFindEntry(*c.entries, path);
    return e >= 0 ? (*c.entries)[e].transform : nullptr;
}
}  // namespace

// Returns one past the last constant transform curve whose stored value differs from the current
// one, or the animated count when none differs. It needs the animated curves first in the set and
// the constants after them. With 5 animated curves of 9, a difference only at curve 6 gives 7. The
// current value comes from the scene transform or, without fromScene, from the avatar's default
// pose; entries and entryIndex are then not read.
int32_t FindLastChangedConstant(const AnimationSet& set, const TransformBindingEntry* entries, const int32_t* entryIndex,
    const AvatarConstant& avatar, bool fromScene)
{
    const int32_t start = int32_t(set.m_AnimatedTransformCount);
    int32_t result = start;
    uint32_t cursor = 0;
    const kinema::skeleton::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    for (uint32_t i = set.m_AnimatedTransformCount; i < set.m_TransformBindingCount; ++i)
    {
        const AnimationSetTransformBinding& b = set.m_TransformBindings[i];
        const uint32_t width = BindingSetValueWidth(b.m_Attribute);
        float current[4];
        uint32_t n = 0;
        if (fromScene)
        {
            // A curve without a transform leaves n at 0 and so never counts as changed: there is
            // nothing it could be written to.
            if (entryIndex[i] >= 0)
            {
                Transform& t = *entries[entryIndex[i]].transform;
                n = BindingSetCurrentValues(b.m_Attribute, t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale(), current);
            }
        }
        else
        {
            const int32_t node = BindingSetFindNode(avatar, b.m_Path);
            if (node >= 0 && pose != nullptr && uint32_t(node) < pose->m_Count)
            {
                const kinema::xform& x = pose->m_X[node];
                n = BindingSetCurrentValues(b.m_Attribute, Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w),
                    Vector3f(x.s.x, x.s.y, x.s.z), current);
            }
        }
        // The comparison is per component with a small tolerance. A quaternion stored with the
        // opposite sign is the same rotation but counts as different, which only means that the
        // constants are kept. The break leaves just this curve; the scan goes on, as a later one
        // may differ too.
        for (uint32_t k = 0; k < n && cursor + k < set.m_ConstantValueCount; ++k)
            if (std::fabs(current[k] - set.m_ConstantValues[cursor + k]) > 1e-5f)
            {
                result = int32_t(i) + 1;
                break;
            }
        // The cursor moves on even when nothing was compared, since the constants are packed
        // without gaps: position, quaternion and scale curves start at floats 0, 3 and 7.
        cursor += width;
    }
    return result;
}

// Builds the set for an animator whose transforms exist in the scene: resolves paths, decides on
// the constants, binds the curves, then reads the defaults from the transforms. Each pass counts
// slots by kind from zero over the same kept curves, so all of them agree on the slot of a curve.
// Returns null when the block can't be allocated.
AnimatorBindingSet* CreateAnimatorBindingSet(const AnimationSet& source, Transform& root, const AvatarConstant& avatar, bool dropConstants,
    RuntimeBaseAllocator& alloc, void* animator)
{
    std::vector<TransformBindingEntry> entries;
    CollectTransformBindings(root, 0xFFFFFFFFu, entries, avatar, false);
    const uint32_t count = source.m_TransformBindingCount;
    std::vector<int32_t> entryIndex(count, -1);
    const bool human = BindingSetAvatarHasHuman(avatar);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Setting the index to -1 cuts the curve off everywhere below: it gets no target, no node
        // index and no default, and its constant can't stop the dropping. The root is exempt, so
        // its curves stay bound even when its node is a human bone.
        int32_t e = BindingSetFindEntry(entries, source.m_TransformBindings[i].m_Path);
        // Human bones follow the human pose, not transform curves.
        if (e >= 0 && human && entries[e].nodeIndex >= 0 && entries[e].transform != &root && BindingSetIsHumanBone(avatar, entries[e].nodeIndex))
            e = -1;
        entryIndex[i] = e;
    }
    int32_t kept = int32_t(count);
    bool dropped = false;
    if (dropConstants)
    {
        // Constants are dropped all together or not at all. With 5 animated curves of 9, a result
        // of 5 means that every bound constant already matches the scene and only the first 5
        // curves are kept; a result of 7 keeps all 9.
        kept = FindLastChangedConstant(source, entries.data(), entryIndex.data(), avatar, true);
        dropped = kept == int32_t(source.m_AnimatedTransformCount);
        if (!dropped)
            kept = int32_t(count);
    }
    BindingSetBlock made = BindingSetAllocate(source, uint64_t(kept), 0, alloc);
    AnimatorBindingSet* set = made.set;
    if (set == nullptr)
        return nullptr;
    set->constantsDropped = dropped ? 1 : 0;

    int32_t counters[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < kept; ++j)
    {
        const AnimationSetTransformBinding& b = source.m_TransformBindings[j];
        const BindingSetValueKind kind = BindingSetKindOf(b.m_Attribute);
        BoundCurve& curve = set->transformBindings[j];
        // The attribute doubles as the bind type, and WriteTransformBindings derives the kind and
        // the slot from it. It is therefore set even when no transform was found.
        curve.bindType = uint32_t(b.m_Attribute);
        curve.targetObject = entryIndex[j] >= 0 ? entries[entryIndex[j]].transform : nullptr;
        if (curve.targetObject == &root)
            BindingSetNoteRoot(*set, kind, counters[kind]);
        // Counts curves without a target too, because their values still take up a slot in the
        // array.
        ++counters[kind];
    }
    BindingSetEntryContext context{&entries};
    BindingSetBindGeneric(source, *set, &BindingSetResolveByHash, &context);

    // The value count must match the kept curves, or the slots counted here would not fit the
    // arrays that the evaluation fills.
    set->skeletonBinding = CreateSkeletonValueBinding(animator, source.Values(), BindingSetValueCount(source, kept, dropped), avatar.m_AvatarSkeleton, alloc);
    int32_t nodeCounters[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < kept; ++j)
    {
        const BindingSetValueKind kind = BindingSetKindOf(source.m_TransformBindings[j].m_Attribute);
        if (entryIndex[j] >= 0 && entries[entryIndex[j]].nodeIndex >= 0)
            BindingSetStoreNodeIndex(*set->skeletonBinding, entries[entryIndex[j]].nodeIndex, kind, nodeCounters[kind]);
        ++nodeCounters[kind];
    }
    BindingSetRegisterCallbacks(*set);

    // Defaults are the transforms' local values at the moment of binding. Euler curves are stored
    // as quaternions as well, since their kind is rotation. The slot is taken before the null
    // check, so a missing transform leaves its place in the array unused instead of shifting the
    // next ones.
    ValueArray& values = *set->skeletonBinding->values;
    int32_t valueCounters[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < kept; ++j)
    {
        const int32_t attribute = source.m_TransformBindings[j].m_Attribute;
        const BindingSetValueKind kind = BindingSetKindOf(attribute);
        const int32_t slot = valueCounters[kind]++;
        Transform* t = static_cast<Transform*>(set->transformBindings[j].targetObject);
        if (t == nullptr)
            continue;
        if (kind == kBindingSetPosition && uint32_t(slot) < values.m_PositionCount)
        {
            const Vector3f p = t->GetLocalPosition();
            values.m_PositionValues[slot] = kinema::float4(p.x, p.y, p.z, 0.0f);
        }
        else if (kind == kBindingSetRotation && uint32_t(slot) < values.m_QuaternionCount)
        {
            const Quaternionf q = t->GetLocalRotation();
            values.m_QuaternionValues[slot] = kinema::float4(q.x, q.y, q.z, q.w);
        }
        else if (kind == kBindingSetScale && uint32_t(slot) < values.m_ScaleCount)
        {
            const Vector3f s = t->GetLocalScale();
            values.m_ScaleValues[slot] = kinema::float4(s.x, s.y, s.z, 0.0f);
        }
    }
    BindingSetGenericDefaults(*set, values);
    return set;
}

// Variant for an animator without a transform hierarchy. The set holds no transform curves, so
// WriteTransformBindings has nothing to do with it; the values reach the skeleton through the node
// index table. Constants are compared with the avatar's default pose, and the defaults come from
// that pose too. Human bones are not filtered from the curves here, only from the scale marks.
AnimatorBindingSet* CreateAnimatorBindingSetNoHierarchy(const AnimationSet& source, Transform& root, const AvatarConstant& avatar,
    const TransformBindingEntry* skeletonEntries, size_t skeletonEntryCount, bool dropConstants, RuntimeBaseAllocator& alloc)
{
    std::vector<TransformBindingEntry> entries;
    CollectTransformBindings(root, 0xFFFFFFFFu, entries, avatar, true);
    const uint32_t count = source.m_TransformBindingCount;
    std::vector<int32_t> entryIndex(count, -1);
    for (uint32_t i = 0; i < count; ++i)
        entryIndex[i] = BindingSetFindEntry(entries, source.m_TransformBindings[i].m_Path);
    int32_t kept = int32_t(count);
    bool dropped = false;
    if (dropConstants)
    {
        kept = FindLastChangedConstant(source, entries.data(), entryIndex.data(), avatar, false);
        dropped = kept == int32_t(source.m_AnimatedTransformCount);
        if (!dropped)
            kept = int32_t(count);
    }
    // Zero transform curves, but one mask byte for each skeleton entry. With no entries the mask
    // stays null and the loop that fills it does not run.
    BindingSetBlock made = BindingSetAllocate(source, 0, skeletonEntryCount, alloc);
    AnimatorBindingSet* set = made.set;
    if (set == nullptr)
        return nullptr;
    set->constantsDropped = dropped ? 1 : 0;

    int32_t counters[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < kept; ++j)
    {
        const AnimationSetTransformBinding& b = source.m_TransformBindings[j];
        const BindingSetValueKind kind = BindingSetKindOf(b.m_Attribute);
        // The root is a real transform even here, so its slots are noted for WriteRootTransform.
        if (entryIndex[j] >= 0 && entries[entryIndex[j]].transform == &root)
            BindingSetNoteRoot(*set, kind, counters[kind]);
        ++counters[kind];
    }
    BindingSetNodeContext context{&entries, &avatar};
    BindingSetBindGeneric(source, *set, &BindingSetResolveByNode, &context);

    // Scaled nodes and the non-human nodes below them.
    const kinema::skeleton::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    std::vector<uint8_t> marks(nodeCount, 0);
    // Looks at all scale curves, including constants that were dropped above: their scale is part
    // of the default pose and still applies to the node.
    for (uint32_t i = 0; i < count; ++i)
        if (source.m_TransformBindings[i].m_Attribute == int32_t(kAnimationSetScale))
        {
            const int32_t node = BindingSetFindNode(avatar, source.m_TransformBindings[i].m_Path);
            if (node >= 0)
                marks[node] = 1;
        }
    const bool human = BindingSetAvatarHasHuman(avatar);
    // One forward pass is enough only if parents come before their children in the skeleton. A
    // human bone clears its mark and so stops the inheritance. In a chain 0-1-2-3 with a scale
    // curve on 1, nodes 1, 2 and 3 are marked; if 2 is a human bone, only 1 is.
    for (uint32_t n = 1; n < nodeCount; ++n)
    {
        if (human && BindingSetIsHumanBone(avatar, int32_t(n)))
            marks[n] = 0;
        else
        {
            const int32_t parent = skeleton->m_Node[n].m_ParentId;
            if (parent >= 0 && marks[parent] != 0)
                marks[n] = 1;
        }
    }
    for (size_t k = 0; k < skeletonEntryCount; ++k)
    {
        const int32_t node = skeletonEntries[k].nodeIndex;
        // The mask follows the order of the skeleton entries, not the node order, and an entry
        // without a valid node gets 0.
        set->nodeMask[k] = node >= 0 && uint32_t(node) < nodeCount ? marks[node] : 0;
    }

    set->skeletonBinding = CreateSkeletonValueBinding(nullptr, source.Values(), BindingSetValueCount(source, kept, dropped), avatar.m_AvatarSkeleton, alloc);
    int32_t nodeCounters[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < kept; ++j)
    {
        const BindingSetValueKind kind = BindingSetKindOf(source.m_TransformBindings[j].m_Attribute);
        BindingSetStoreNodeIndex(*set->skeletonBinding, BindingSetFindNode(avatar, source.m_TransformBindings[j].m_Path), kind, nodeCounters[kind]);
        ++nodeCounters[kind];
    }
    BindingSetRegisterCallbacks(*set);

    ValueArray& values = *set->skeletonBinding->values;
    const kinema::skeleton::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    // Goes by node instead of by curve, because the index table already tells which slots a node
    // feeds. A negative index means that no curve drives the property, and its pose value is not
    // needed.
    if (skeleton != nullptr && pose != nullptr && set->skeletonBinding->nodeValueIndices != nullptr)
        for (uint32_t n = 0; n < nodeCount && n < pose->m_Count; ++n)
        {
            const kinema::TransformIndex& index = set->skeletonBinding->nodeValueIndices[n];
            const kinema::xform& x = pose->m_X[n];
            if (index.position >= 0 && uint32_t(index.position) < values.m_PositionCount)
                values.m_PositionValues[index.position] = kinema::float4(x.t.x, x.t.y, x.t.z, 0.0f);
            if (index.rotation >= 0 && uint32_t(index.rotation) < values.m_QuaternionCount)
                values.m_QuaternionValues[index.rotation] = x.q;
            if (index.scale >= 0 && uint32_t(index.scale) < values.m_ScaleCount)
                values.m_ScaleValues[index.scale] = kinema::float4(x.s.x, x.s.y, x.s.z, 0.0f);
        }
    BindingSetGenericDefaults(*set, values);
    return set;
}

// Leaves the curves themselves as they are and only removes the callbacks. An object with several
// curves is unregistered at the first one; the check then skips it at the others. A null set is
// accepted.
void UnregisterBoundCurveDestroyCallbacks(AnimatorBindingSet* set)
{
    if (set == nullptr)
        return;
    BoundCurve* arrays[4] = {set->transformBindings, set->floatBindings, set->intBindings, set->objectBindings};
    const uint64_t counts[4] = {set->transformBindingCount, set->floatBindingCount, set->intBindingCount, set->objectBindingCount};
    for (int a = 0; a < 4; ++a)
        for (uint64_t i = 0; i < counts[a]; ++i)
        {
            Object* target = arrays[a][i].targetObject;
            if (target != nullptr && Object::HasEventCallback(target, &OnBoundObjectEvent, set))
                Object::RemoveEventCallback(target, &OnBoundObjectEvent, set);
        }
}

// The callbacks go first, while the arrays that name their objects still exist; an event arriving
// after the free would write into released memory. The allocator must be the one the set was
// created with, as it frees both the skeleton binding and the block with all curves.
void DestroyAnimatorBindingSet(AnimatorBindingSet* set, RuntimeBaseAllocator& alloc)
{
    if (set == nullptr)
        return;
    UnregisterBoundCurveDestroyCallbacks(set);
    if (set->skeletonBinding != nullptr)
        DestroySkeletonValueBinding(set->skeletonBinding, alloc);
    alloc.Deallocate(set);
}

// Reacts to event kind 2 alone. It scans all four arrays without stopping at the first match,
// since one object can be the target of many curves, and resets each match so that the writers no
// longer follow the pointer.
void OnBoundObjectEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != 2 || userData == nullptr)
        return;
    AnimatorBindingSet& set = *static_cast<AnimatorBindingSet*>(userData);
    BoundCurve* arrays[4] = {set.transformBindings, set.floatBindings, set.intBindings, set.objectBindings};
    const uint64_t counts[4] = {set.transformBindingCount, set.floatBindingCount, set.intBindingCount, set.objectBindingCount};
    for (int a = 0; a < 4; ++a)
        for (uint64_t i = 0; i < counts[a]; ++i)
            if (arrays[a][i].targetObject == object)
                arrays[a][i] = BoundCurve();
}

// Writers.
namespace
{
// One run of changes per object gets one awake call.
struct BindingSetAwakeBatch
{
    Object* pending = nullptr;
    void Changed(Object* target)
    {
        if (target == pending)
            return;
        if (pending != nullptr)
            NotifyAnimatedObject(*pending);
        pending = target;
    }
    ~BindingSetAwakeBatch()
    {
        if (pending != nullptr)
            NotifyAnimatedObject(*pending);
    }
};

enum BindingSetChange : uint32_t
{
    kBindingSetMoved = 1,
    kBindingSetTurned = 2,
    kBindingSetScaled = 4,
};

// Works out who has to hear of a change. Turning a node also moves its children, and scaling it
// can alter their positions and rotations, so the children's mask is wider than the node's own.
// After a pure turn the node gets the rotation mask, its children rotation and position. The self
// mask goes to the node alone, extraMask to both.
void BindingSetMarkChanged(TransformHierarchy* h, int32_t index, uint32_t changes, uint64_t extraMask)
{
    if (changes == 0)
        return;
    const uint64_t own = extraMask | ((changes & kBindingSetMoved) ? h->positionInterestMask : 0) |
                         ((changes & kBindingSetTurned) ? h->rotationInterestMask : 0) | ((changes & kBindingSetScaled) ? h->scaleInterestMask : 0);
    uint64_t child = own;
    if (changes & (kBindingSetTurned | kBindingSetScaled))
        child |= h->positionInterestMask;
    if (changes & kBindingSetScaled)
        child |= h->rotationInterestMask;
    MarkSubtreeChanged(h, index, own | h->selfInterestMask, child);
}

// The store functions write the value and only return a change bit; the caller collects the bits
// and must pass them to BindingSetMarkChanged, or nobody learns of the change. The comparison is
// exact, so even a tiny difference counts.
uint32_t BindingSetStoreTranslation(TransformHierarchy* h, int32_t index, const kinema::float4& v)
{
    Vector3f& t = h->localTRS[index].t;
    const bool changed = t.x != v.x || t.y != v.y || t.z != v.z;
    t = Vector3f(v.x, v.y, v.z);
    return changed ? uint32_t(kBindingSetMoved) : 0u;
}

// Blended values need not have unit length, so they are normalised first: (0, 0, 0, 2) has squared
// length 4 and becomes (0, 0, 0, 1). A length near zero, or NaN, gives the identity instead of a
// division by zero. Comparing after normalising keeps a repeated write of the same value from
// counting as a change.
uint32_t BindingSetStoreRotation(TransformHierarchy* h, int32_t index, const kinema::float4& v)
{
    const float len2 = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    Quaternionf n(0.0f, 0.0f, 0.0f, 1.0f);
    if (len2 > 1e-30f)
    {
        const float r = 1.0f / std::sqrt(len2);
        n = Quaternionf(v.x * r, v.y * r, v.z * r, v.w * r);
    }
    Quaternionf& q = h->localTRS[index].q;
    const bool changed = q.x != n.x || q.y != n.y || q.z != n.z || q.w != n.w;
    q = n;
    return changed ? uint32_t(kBindingSetTurned) : 0u;
}

uint32_t BindingSetStoreScale(TransformHierarchy* h, int32_t index, const kinema::float4& v)
{
    Vector3f& s = h->localTRS[index].s;
    const bool changed = s.x != v.x || s.y != v.y || s.z != v.z;
    // The cached transform type is derived from the scale, so it has to be renewed whenever the
    // scale changes.
    s = Vector3f(v.x, v.y, v.z);
    if (changed)
        h->transformType[index] = ComputeTransformType(s);
    return changed ? uint32_t(kBindingSetScaled) : 0u;
}
}  // namespace

// Only a curve whose setter reports true reaches the batch, so an object without such a curve gets
// no notification. The batch sends its last one when it leaves scope.
void WriteFloatBindings(const AnimatorBindingSet& set, const ValueArray& values)
{
    BindingSetAwakeBatch batch;
    for (uint64_t i = 0; i < set.floatBindingCount && i < values.m_FloatCount; ++i)
    {
        const BoundCurve& curve = set.floatBindings[i];
        if (curve.bindType != kUnbound && SetBoundCurveFloatValue(curve, values.m_FloatValues[i]) && curve.targetObject != nullptr)
            batch.Changed(curve.targetObject);
    }
}

void WriteIntBindings(const AnimatorBindingSet& set, const ValueArray& values)
{
    BindingSetAwakeBatch batch;
    for (uint64_t i = 0; i < set.intBindingCount && i < values.m_IntCount; ++i)
    {
        const BoundCurve& curve = set.intBindings[i];
        // Int curves go through the float setter, mirroring how their defaults are read.
        if (curve.bindType != kUnbound && SetBoundCurveFloatValue(curve, float(values.m_IntValues[i])) && curve.targetObject != nullptr)
            batch.Changed(curve.targetObject);
    }
}

void WriteObjectBindings(const AnimatorBindingSet& set, const ValueArray& values)
{
    BindingSetAwakeBatch batch;
    // Uses the same offset behind the int curves as BindingSetGenericDefaults; the two have to
    // stay in step.
    for (uint64_t i = 0; i < set.objectBindingCount && set.intBindingCount + i < values.m_IntCount; ++i)
    {
        const BoundCurve& curve = set.objectBindings[i];
        if (curve.bindType == kUnbound && curve.customBinding == nullptr)
            continue;
        if (SetBoundCurveObjectValue(curve, values.m_IntValues[set.intBindingCount + i]) && curve.targetObject != nullptr)
            batch.Changed(curve.targetObject);
    }
}

// Writes straight into the hierarchy's local data by unchecked access, so the caller must make
// sure that nothing else is using the hierarchy. skipTarget leaves out one transform, such as a
// root that is written separately by WriteRootTransform.
void WriteTransformBindings(const AnimatorBindingSet& set, const ValueArray& values, const Transform* skipTarget, uint64_t extraMask)
{
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint64_t i = 0; i < set.transformBindingCount; ++i)
    {
        const BoundCurve& curve = set.transformBindings[i];
        const BindingSetValueKind kind = BindingSetKindOf(int32_t(curve.bindType));
        uint32_t slot = 0;
        // The slot is taken before the target is tested, so a curve with a null or skipped target
        // still uses up its value and the following curves read their own.
        if (kind == kBindingSetPosition)
            slot = position++;
        else if (kind == kBindingSetRotation)
            slot = rotation++;
        else if (kind == kBindingSetScale)
            slot = scale++;
        Transform* target = static_cast<Transform*>(curve.targetObject);
        if (target == nullptr || target == skipTarget || kind == kBindingSetOther)
            continue;
        const TransformAccess access = target->GetTransformAccessUnchecked();
        TransformHierarchy* h = access.hierarchy;
        const int32_t index = int32_t(access.index);
        uint32_t changes = 0;
        if (kind == kBindingSetPosition && slot < values.m_PositionCount)
            changes = BindingSetStoreTranslation(h, index, values.m_PositionValues[slot]);
        else if (kind == kBindingSetRotation && slot < values.m_QuaternionCount)
            changes = BindingSetStoreRotation(h, index, values.m_QuaternionValues[slot]);
        else if (kind == kBindingSetScale && slot < values.m_ScaleCount)
            changes = BindingSetStoreScale(h, index, values.m_ScaleValues[slot]);
        BindingSetMarkChanged(h, index, changes, extraMask);
    }
}

// Calls the checked GetTransformAccess once, on the first curve with a target, even if that is
// skipTarget, before the bulk write uses unchecked access for all of them. It does nothing for a
// set without transform targets.
void WriteTransformBindingsSync(const AnimatorBindingSet& set, const ValueArray& values, const Transform* skipTarget, uint64_t extraMask)
{
    for (uint64_t i = 0; i < set.transformBindingCount; ++i)
        if (set.transformBindings[i].targetObject != nullptr)
        {
            static_cast<Transform*>(set.transformBindings[i].targetObject)->GetTransformAccess();
            break;
        }
    WriteTransformBindings(set, values, skipTarget, extraMask);
}

// Uses the slots noted at creation, so it serves sets of both creators. Position and rotation can
// be left out, for instance when root motion has already placed the root; the scale is written
// either way. The changes are gathered and marked once. Returns whether anything changed.
bool WriteRootTransform(const AnimatorBindingSet& set, const ValueArray& values, const TransformAccess& rootAccess, bool skipTranslationRotation,
    uint64_t extraMask)
{
    TransformHierarchy* h = rootAccess.hierarchy;
    const int32_t index = int32_t(rootAccess.index);
    uint32_t changes = 0;
    if (!skipTranslationRotation)
    {
        if (set.rootPositionIndex != -1 && uint32_t(set.rootPositionIndex) < values.m_PositionCount)
            changes |= BindingSetStoreTranslation(h, index, values.m_PositionValues[set.rootPositionIndex]);
        if (set.rootRotationIndex != -1 && uint32_t(set.rootRotationIndex) < values.m_QuaternionCount)
            changes |= BindingSetStoreRotation(h, index, values.m_QuaternionValues[set.rootRotationIndex]);
    }
    if (set.rootScaleIndex != -1 && uint32_t(set.rootScaleIndex) < values.m_ScaleCount)
        changes |= BindingSetStoreScale(h, index, values.m_ScaleValues[set.rootScaleIndex]);
    BindingSetMarkChanged(h, index, changes, extraMask);
    return changes != 0;
}

// Writes local poses, node i to transform i, starting at first; a value of 1 leaves the skeleton's
// first node alone. Scale is not touched, and nodes without a transform are skipped.
void WriteSkeletonTransforms(const AvatarTransformBindings& bindings, const kinema::skeleton::SkeletonPose& pose, uint32_t first, uint64_t extraMask)
{
    for (uint64_t i = first; i < bindings.nodeCount && i < pose.m_Count; ++i)
    {
        Transform* target = bindings.nodeTransforms[i];
        if (target == nullptr)
            continue;
        const TransformAccess access = target->GetTransformAccessUnchecked();
        const kinema::xform& x = pose.m_X[i];
        uint32_t changes = BindingSetStoreTranslation(access.hierarchy, int32_t(access.index), kinema::float4(x.t.x, x.t.y, x.t.z, 0.0f));
        changes |= BindingSetStoreRotation(access.hierarchy, int32_t(access.index), x.q);
        BindingSetMarkChanged(access.hierarchy, int32_t(access.index), changes, extraMask);
    }
}

// The global pose goes into the local values without conversion, which is right only for
// transforms whose parent is the space the pose is expressed in. scaledNodes is indexed by
// skeleton node; null, or a 0 for the node, leaves the transform's own scale. Returns true when at
// least one transform changed.
bool WriteExposedTransforms(const AvatarTransformBindings& bindings, const kinema::skeleton::SkeletonPose& global, const uint8_t* scaledNodes, uint64_t extraMask)
{
    bool any = false;
    for (uint64_t i = 0; i < bindings.childBindingCount; ++i)
    {
        const ChildTransformBinding& b = bindings.childBindings[i];
        if (b.transform == nullptr || b.boneNodeIndex < 0 || uint32_t(b.boneNodeIndex) >= global.m_Count)
            continue;
        const TransformAccess access = b.transform->GetTransformAccessUnchecked();
        const kinema::xform& x = global.m_X[b.boneNodeIndex];
        uint32_t changes = BindingSetStoreTranslation(access.hierarchy, int32_t(access.index), kinema::float4(x.t.x, x.t.y, x.t.z, 0.0f));
        changes |= BindingSetStoreRotation(access.hierarchy, int32_t(access.index), x.q);
        if (scaledNodes != nullptr && scaledNodes[b.boneNodeIndex] != 0)
            changes |= BindingSetStoreScale(access.hierarchy, int32_t(access.index), kinema::float4(x.s.x, x.s.y, x.s.z, 0.0f));
        BindingSetMarkChanged(access.hierarchy, int32_t(access.index), changes, extraMask);
        any = any || changes != 0;
    }
    return any;
}

// As with the curves, one checked access on the first node that has a transform, counted from
// first, precedes the unchecked writes.
void WriteSkeletonTransformsSync(const AvatarTransformBindings& bindings, const kinema::skeleton::SkeletonPose& pose, uint32_t first, uint64_t extraMask)
{
    for (uint64_t i = first; i < bindings.nodeCount; ++i)
        if (bindings.nodeTransforms[i] != nullptr)
        {
            bindings.nodeTransforms[i]->GetTransformAccess();
            break;
        }
    WriteSkeletonTransforms(bindings, pose, first, extraMask);
}
}  // namespace animation
