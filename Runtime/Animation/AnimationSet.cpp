/*
 * Merges the bindings of a list of clips into one set of value slots. CreateAnimationSet walks the
 * clips twice: first to collect the distinct bindings in a hash table and find transform values
 * that do not vary, then, once the bindings are sorted and numbered, to record which curve of each
 * clip feeds which slot. Slot numbers, binding lists and the value constant are derived separately
 * from the same sorted order, so a change to one must be matched in the others. The result is
 * built from the caller's allocator and goes back to it through DestroyAnimationSet. The script
 * class query is shared by the whole program and affects which bindings merge, so it has to be set
 * before a set is built.
 */
#include "Runtime/Animation/AnimationSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/AnimationSetRecords.h"
#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
AnimationSetScriptClassQuery gAnimationSetScriptClassQuery = nullptr;

bool AnimationSetIsRotation(uint32_t attribute)
{
    return attribute == kAnimationSetQuaternion || attribute == kAnimationSetEuler;
}

// Folds Euler into quaternion, so a clip that stores a rotation as Euler angles and another that
// stores it as a quaternion share one slot for the same path.
uint32_t AnimationSetRotationAsOne(uint32_t attribute)
{
    return attribute == kAnimationSetEuler ? uint32_t(kAnimationSetQuaternion) : attribute;
}

bool AnimationSetSameScript(const PPtr<Object>& a, const PPtr<Object>& b)
{
    // Equal references match without asking the query, so they match even when it knows no class
    // for them.
    if (a.m_InstanceID == b.m_InstanceID)
        return true;
    if (gAnimationSetScriptClassQuery == nullptr)
        return false;
    const void* ca = gAnimationSetScriptClassQuery(a.m_InstanceID);
    // Null means no class was found; without this test two unknown scripts would count as the
    // same.
    return ca != nullptr && ca == gAnimationSetScriptClassQuery(b.m_InstanceID);
}

// Decides what counts as one animated property. Two rotations may differ in custom type, because
// on an Euler binding that field holds the rotation order, which is kept per clip in
// m_RotationOrderMap.
bool AnimationSetSameBinding(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || AnimationSetRotationAsOne(a.attribute) != AnimationSetRotationAsOne(b.attribute) || a.typeID != b.typeID)
        return false;
    if (a.customType != b.customType && !(AnimationSetIsRotation(a.attribute) && AnimationSetIsRotation(b.attribute)))
        return false;
    return a.isPPtrCurve == b.isPPtrCurve && AnimationSetSameScript(a.script, b.script);
}

// Bindings that AnimationSetSameBinding accepts must hash alike. Only the path and the folded
// attribute go in: script references, and the custom types of rotations, can differ between
// bindings that still count as equal.
uint32_t AnimationSetBindingHash(const GenericBinding& b)
{
    uint32_t h = b.path * 0x9E3779B1u;
    h ^= AnimationSetRotationAsOne(b.attribute) + 0x7F4A7C15u + (h << 6) + (h >> 2);
    return h;
}

// A binding's state moves in one direction, from unseen to constant to animated, and does not go
// back.
enum AnimationSetBindingState : uint8_t
{
    kAnimationSetUnseen,
    kAnimationSetConstant,
    kAnimationSetAnimated,
};

// One distinct binding with what the build learns about it. The stored binding is the first one
// met, so its attribute, custom type and script are those of the first clip that has it.
struct AnimationSetUnique
{
    GenericBinding binding;
    uint8_t state = kAnimationSetUnseen;
    uint8_t constantCount = 0;
    // Four floats are enough because TransformFloatCount gives at most 4.
    float constant[4] = {};
    // Slot given by the ordering: value type and index within the type.
    uint32_t slotType = kAnimationSetUnboundValue;
    int32_t slotIndex = -1;
};

// Open addressing over the unique bindings: at most two thirds of the
// buckets in use, doubling when that is reached.
class AnimationSetUniqueTable
{
public:
    // The bucket count stays a power of two, since the probes use count - 1 as a mask. A bucket
    // holds an index into m_Entries, or -1 when free.
    AnimationSetUniqueTable() : m_Buckets(16, -1) {}

    // The unique binding equal to b, added when new.
    uint32_t Insert(const GenericBinding& b)
    {
        const int32_t found = Find(b);
        if (found >= 0)
            return uint32_t(found);
        // With 16 buckets ten entries fit (10 * 3 = 30, not above 32); the eleventh gives 33 and
        // doubles the table first. The free buckets that remain are what ends the probe in Find.
        if ((m_Entries.size() + 1) * 3 > m_Buckets.size() * 2)
            Grow();
        m_Entries.push_back(AnimationSetUnique{});
        m_Entries.back().binding = b;
        Place(uint32_t(m_Entries.size() - 1));
        return uint32_t(m_Entries.size() - 1);
    }

    // Gives the entry index, not the bucket, or -1 when a free bucket is reached first.
    int32_t Find(const GenericBinding& b) const
    {
        const size_t mask = m_Buckets.size() - 1;
        for (size_t i = AnimationSetBindingHash(b) & mask;; i = (i + 1) & mask)
        {
            const int32_t e = m_Buckets[i];
            if (e < 0)
                return -1;
            if (AnimationSetSameBinding(m_Entries[size_t(e)].binding, b))
                return e;
        }
    }

    // Entries stay in the order they were added, so an index remains good. A reference to an entry
    // lasts only until an Insert adds another one, which may move the storage.
    std::vector<AnimationSetUnique>& Entries() { return m_Entries; }

private:
    // Does not look for an equal binding, so the entry must be known to be new, and a free bucket
    // must exist.
    void Place(uint32_t entry)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t i = AnimationSetBindingHash(m_Entries[entry].binding) & mask;
        while (m_Buckets[i] >= 0)
            i = (i + 1) & mask;
        m_Buckets[i] = int32_t(entry);
    }
    // Only the buckets are rebuilt. Entry indices handed out earlier stay the same.
    void Grow()
    {
        m_Buckets.assign(m_Buckets.size() * 2, -1);
        for (uint32_t e = 0; e < m_Entries.size(); ++e)
            Place(e);
    }

    std::vector<int32_t> m_Buckets;
    std::vector<AnimationSetUnique> m_Entries;
};

// The clip's runtime data, or null when it has none to bind.
const kinema::Clip* AnimationSetClipData(const AnimationClip* clip)
{
    if (clip == nullptr || clip->GetRuntimeConstant() == nullptr)
        return nullptr;
    return clip->GetRuntimeConstant()->m_Clip.Get();
}

// A binding that is not a transform takes one curve. The walk below adds these counts up to find
// where each binding's curves begin, as the clip stores no offsets in its bindings.
uint32_t AnimationSetCurvesOf(const GenericBinding& b)
{
    return IsTransformBinding(b) ? TransformFloatCount(b.attribute) : 1u;
}

// Bindings whose curves would lie past the clip's curves are ignored, with
// every binding after them: a clip read from data may not keep its bindings
// and curves in step.
template<class Visit>
void AnimationSetWalkBindings(const AnimationClip& clip, uint64_t curveTotal, Visit visit)
{
    // The sum is kept in 64 bits so that s + n cannot wrap before it is compared. With 7 curves, a
    // position is visited at 0 and a quaternion at 3; one more float would need 8 and ends the
    // walk.
    uint64_t s = 0;
    for (const GenericBinding& b : clip.GetBindingConstant().genericBindings)
    {
        const uint32_t n = AnimationSetCurvesOf(b);
        if (s + n > curveTotal)
            return;
        visit(b, uint32_t(s), n);
        s += n;
    }
}

// A curve of this kind that is neither an enum nor an object reference gets no slot and enters no
// list. It is still marked animated, so it counts towards the curves its clip samples.
bool AnimationSetIsAnimatorCurve(const GenericBinding& b)
{
    return b.typeID == kClipBuildAnimatorTypeID && b.customType == kClipBuildAnimatorCurveCustomType;
}

bool AnimationSetIsEnumBinding(const GenericBinding& b)
{
    return b.isEnum != 0;
}

// The sort key among transforms: position 1, either form of rotation 2, scale 3.
int32_t AnimationSetTransformKind(uint32_t attribute)
{
    return int32_t(AnimationSetRotationAsOne(attribute));
}

// Puts animated bindings before constant ones, and transforms first within each group. This makes
// the animated transforms a prefix of the transform list, which m_AnimatedTransformCount relies
// on. For example, an animated position at path 9 comes before a constant position at path 2.
bool AnimationSetOrder(const AnimationSetUnique& x, const AnimationSetUnique& y)
{
    const bool ax = x.state == kAnimationSetAnimated, ay = y.state == kAnimationSetAnimated;
    if (ax != ay)
        return ax;
    const GenericBinding& a = x.binding;
    const GenericBinding& b = y.binding;
    const bool ta = IsTransformBinding(a), tb = IsTransformBinding(b);
    if (ta != tb)
        return ta;
    if (ta)
    {
        if (AnimationSetTransformKind(a.attribute) != AnimationSetTransformKind(b.attribute))
            return AnimationSetTransformKind(a.attribute) < AnimationSetTransformKind(b.attribute);
        return a.path < b.path;
    }
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.m_InstanceID != b.script.m_InstanceID)
        return a.script.m_InstanceID < b.script.m_InstanceID;
    return AnimationSetRotationAsOne(a.attribute) < AnimationSetRotationAsOne(b.attribute);
}

// Copies bytes, so T must be trivially copyable. An empty list gives null, which goes with a
// stored count of 0.
template<class T>
T* AnimationSetCopyArray(const std::vector<T>& from, size_t alignment, RuntimeBaseAllocator& alloc)
{
    if (from.empty())
        return nullptr;
    T* to = static_cast<T*>(alloc.Allocate(sizeof(T) * from.size(), alignment));
    std::memcpy(static_cast<void*>(to), from.data(), sizeof(T) * from.size());
    return to;
}

// Gives null when the kind has no slots; AnimationSetMapCurve accepts such a map.
int16_t* AnimationSetNewMap(uint32_t count, int16_t fill, RuntimeBaseAllocator& alloc)
{
    if (count == 0)
        return nullptr;
    int16_t* map = static_cast<int16_t*>(alloc.Allocate(sizeof(int16_t) * count, alignof(int16_t)));
    std::fill(map, map + count, fill);
    return map;
}

// Curve indices are kept as 16 bits; a curve beyond that range cannot be
// addressed and stays unmapped.
void AnimationSetMapCurve(int16_t* map, int32_t slot, uint32_t curve)
{
    // Curve 32767 is the last one that can be stored; for 32768 the slot keeps its fill value.
    if (map != nullptr && slot >= 0 && curve <= uint32_t(std::numeric_limits<int16_t>::max()))
        map[slot] = int16_t(curve);
}
}  // namespace

// Sets that are already built keep their slots, as the query is asked only while bindings are
// compared.
void SetAnimationSetScriptClassQuery(AnimationSetScriptClassQuery query)
{
    gAnimationSetScriptClassQuery = query;
}

bool IsTransformBinding(const GenericBinding& binding)
{
    static const int32_t s_TransformTypeID = kClipBuildTransformTypeID;
    return binding.typeID == s_TransformTypeID;
}

// An attribute outside the four known ones still takes one curve, so the walk can step over it and
// keep later bindings aligned.
uint32_t TransformFloatCount(uint32_t attribute)
{
    switch (attribute)
    {
        case kAnimationSetQuaternion: return 4;
        case kAnimationSetPosition:
        case kAnimationSetScale:
        case kAnimationSetEuler: return 3;
        default: return 1;
    }
}

// Builds in a fixed order: the clip table, the unique bindings, the sort, the slots, the lists,
// the per-clip maps and last the value constant. Each stage reads what the one before it produced.
AnimationSet* CreateAnimationSet(const dynamic_array<AnimationClip*>& clips, RuntimeBaseAllocator& alloc)
{
    const uint32_t clipCount = uint32_t(clips.size());
    // The table has an entry for each input clip, missing ones included, so index i means the same
    // clip in the list and in the set.
    kinema::AnimationSetBindings* bindings = AnimationSetNewBindings(clipCount, alloc);
    AnimationSetClip* entries = AnimationSetEntries(bindings);
    bool rootMotion = false;

    // Which clips can be bound, and whether any drives the root.
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        // The clip is recorded even when it has no data to bind. Its maps then stay null, since
        // the entries start out zeroed.
        if (entries != nullptr)
            entries[c].m_Clip = clips[c];
        if (AnimationSetClipData(clips[c]) == nullptr)
            continue;
        const int32_t* index = clips[c]->GetRuntimeConstant()->m_IndexArray;
        // One used index in one clip is enough, and the search stops there.
        for (int i = 0; i < 14 && !rootMotion; ++i)
            rootMotion = index[i] != -1;
    }

    // Unique bindings, and which transform values stay constant.
    AnimationSetUniqueTable table;
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        const kinema::Clip* data = AnimationSetClipData(clips[c]);
        if (data == nullptr)
            continue;
        const uint64_t total = data->TotalCurveCount();
        const uint64_t constantCount = data->m_ConstantClip.curveCount;
        // Constant curves are the last ones of a clip. With 20 curves of which 6 are constant,
        // they start at 14, and curve 16 has its value at index 2 of the constant data.
        const uint64_t constantStart = total - constantCount;
        AnimationSetWalkBindings(*clips[c], total, [&](const GenericBinding& b, uint32_t s, uint32_t n) {
            // The reference is used only within this visit, before the next Insert can move the
            // entries.
            AnimationSetUnique& u = table.Entries()[table.Insert(b)];
            // Only transforms are kept as constant values. Any other binding counts as animated
            // even when its curve lies in the constant part.
            if (s < constantStart || !IsTransformBinding(b))
            {
                u.state = kAnimationSetAnimated;
                return;
            }
            const float* values = data->m_ConstantClip.data.Get() + (s - constantStart);
            // The first constant values met become the reference that later clips are compared
            // with.
            if (u.state == kAnimationSetUnseen)
            {
                u.state = kAnimationSetConstant;
                u.constantCount = uint8_t(n);
                std::copy(values, values + n, u.constant);
                return;
            }
            // Once one clip animates the binding, constants from other clips no longer matter.
            if (u.state != kAnimationSetConstant)
                return;
            // Quaternion and Euler constants of one rotation cannot be
            // compared value by value.
            if (u.constantCount != n)
            {
                u.state = kAnimationSetAnimated;
                return;
            }
            for (uint32_t i = 0; i < n; ++i)
                if (!(std::fabs(values[i] - u.constant[i]) <= 1e-6f))
                    u.state = kAnimationSetAnimated;
        });
    }

    // Order, then one slot per binding.
    std::vector<AnimationSetUnique>& unique = table.Entries();
    // Indices are sorted rather than the entries, because the table's buckets refer to entries by
    // position and Find is used again below.
    std::vector<uint32_t> order(unique.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Bindings that compare equal keep the order in which they were first met, so the same input
    // gives the same slots.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return AnimationSetOrder(unique[a], unique[b]); });

    // A slot index counts within its kind, in sorted order: positions at paths 3 and 8 get 0 and 1
    // if both are animated. Quaternion and Euler bindings draw from the one rotation counter.
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, ints = 0, pptrs = 0;
    for (uint32_t i : order)
    {
        AnimationSetUnique& u = unique[i];
        const GenericBinding& b = u.binding;
        if (IsTransformBinding(b))
        {
            switch (b.attribute)
            {
                case kAnimationSetPosition: u.slotType = kAnimationSetPositionValue, u.slotIndex = int32_t(positions++); break;
                case kAnimationSetQuaternion:
                case kAnimationSetEuler: u.slotType = kAnimationSetRotationValue, u.slotIndex = int32_t(rotations++); break;
                case kAnimationSetScale: u.slotType = kAnimationSetScaleValue, u.slotIndex = int32_t(scales++); break;
                default: u.slotType = kAnimationSetUnboundValue, u.slotIndex = -1; break;
            }
        }
        else if (b.isPPtrCurve == 0 && AnimationSetIsEnumBinding(b))
            u.slotType = kAnimationSetIntValue, u.slotIndex = int32_t(ints++);
        else if (AnimationSetIsAnimatorCurve(b))
            u.slotType = kAnimationSetUnboundValue, u.slotIndex = -1;
        else if (b.isPPtrCurve == 0)
            u.slotType = kAnimationSetFloatValue, u.slotIndex = int32_t(floats++);
    }
    // Object references share the integer map and come after the integers, so their slots can be
    // given only when the number of integers is final. With 2 integers and 3 references, the
    // references get 2, 3 and 4.
    for (uint32_t i : order)
        if (!IsTransformBinding(unique[i].binding) && unique[i].binding.isPPtrCurve != 0)
            unique[i].slotType = kAnimationSetIntValue, unique[i].slotIndex = int32_t(ints + pptrs++);

    // The lists, in sorted order.
    std::vector<GenericBinding> floatList, intList, pptrList;
    std::vector<AnimationSetTransformBinding> transformList;
    std::vector<float> constants;
    uint32_t animatedTransforms = 0;
    // The tests must sort bindings into kinds just as the slot loop above did; then entry i of the
    // float and integer lists describes slot i of that kind.
    for (uint32_t i : order)
    {
        const AnimationSetUnique& u = unique[i];
        const GenericBinding& b = u.binding;
        if (IsTransformBinding(b))
        {
            transformList.push_back({b.path, int32_t(b.attribute)});
            // Animated transforms come first, so the size at the last animated one is the length
            // of that prefix.
            if (u.state == kAnimationSetAnimated)
                animatedTransforms = uint32_t(transformList.size());
            else
                constants.insert(constants.end(), u.constant, u.constant + u.constantCount);
        }
        else if (b.isPPtrCurve != 0)
            pptrList.push_back(b);
        else if (AnimationSetIsEnumBinding(b))
            intList.push_back(b);
        else if (!AnimationSetIsAnimatorCurve(b))
            floatList.push_back(b);
    }

    // Per clip, the curve behind each slot.
    const uint32_t intSlots = ints + pptrs;
    // Walks the bindings again with the same curve total as before. Each binding met is therefore
    // already in the table, and Find succeeds as long as the script class query still gives the
    // same answers.
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        const kinema::Clip* data = AnimationSetClipData(clips[c]);
        if (data == nullptr)
            continue;
        AnimationSetClip& e = entries[c];
        e.m_PositionMap = AnimationSetNewMap(positions, -1, alloc);
        // Both rotation maps cover all rotation slots. For a given slot a clip normally fills the
        // one that matches how it stores the rotation and leaves -1 in the other.
        e.m_QuaternionMap = AnimationSetNewMap(rotations, -1, alloc);
        e.m_EulerMap = AnimationSetNewMap(rotations, -1, alloc);
        e.m_RotationOrderMap = AnimationSetNewMap(rotations, 0, alloc);
        e.m_ScaleMap = AnimationSetNewMap(scales, -1, alloc);
        e.m_FloatMap = AnimationSetNewMap(floats, -1, alloc);
        e.m_IntMap = AnimationSetNewMap(intSlots, -1, alloc);
        e.m_PPtrFlagMap = AnimationSetNewMap(intSlots, 0, alloc);
        const dynamic_array<PPtr<Object>>& mapping = clips[c]->GetBindingConstant().pptrCurveMapping;
        // Points into the clip's own array, which is not copied. It must not be used after the
        // clip changes or frees that array, and DestroyAnimationSet leaves it alone.
        e.m_PPtrCurveMapping = mapping.empty() ? nullptr : mapping.data();
        uint32_t sampled = 0;
        AnimationSetWalkBindings(*clips[c], data->TotalCurveCount(), [&](const GenericBinding& b, uint32_t s, uint32_t n) {
            const AnimationSetUnique& u = unique[uint32_t(table.Find(b))];
            switch (u.slotType)
            {
                case kAnimationSetFloatValue: AnimationSetMapCurve(e.m_FloatMap, u.slotIndex, s); break;
                case kAnimationSetIntValue:
                    AnimationSetMapCurve(e.m_IntMap, u.slotIndex, s);
                    // Tells readers of the shared integer map that this clip's curve selects an
                    // object reference.
                    if (b.isPPtrCurve != 0 && e.m_PPtrFlagMap != nullptr)
                        e.m_PPtrFlagMap[u.slotIndex] = 1;
                    break;
                case kAnimationSetPositionValue: AnimationSetMapCurve(e.m_PositionMap, u.slotIndex, s); break;
                case kAnimationSetRotationValue:
                    // Looks at this clip's binding, not the stored one, which may come from a clip
                    // that uses the other form of rotation.
                    if (b.attribute == kAnimationSetEuler)
                    {
                        AnimationSetMapCurve(e.m_EulerMap, u.slotIndex, s);
                        e.m_RotationOrderMap[u.slotIndex] = int16_t(b.customType);
                    }
                    else
                        AnimationSetMapCurve(e.m_QuaternionMap, u.slotIndex, s);
                    break;
                case kAnimationSetScaleValue: AnimationSetMapCurve(e.m_ScaleMap, u.slotIndex, s); break;
                default: break;
            }
            // Sampling has to reach the end of the last animated binding. If curves 0 to 2 are an
            // animated position and 3 to 6 a rotation that is constant throughout the set, 3
            // curves are enough; if another clip animates that rotation, it takes 7.
            if (u.state == kAnimationSetAnimated)
                sampled = s + n;
        });
        const int32_t* index = clips[c]->GetRuntimeConstant()->m_IndexArray;
        // Muscle curves are reached through the index array, so they can raise the count too:
        // index 40 needs 41 curves.
        for (int i = 0; i < kinema::ClipMuscleConstant::kMuscleSlotCount; ++i)
            if (index[i] >= 0 && uint32_t(index[i]) + 1 > sampled)
                sampled = uint32_t(index[i]) + 1;
        e.m_CurveCount = sampled;
    }

    // The value constant: floats, integers, object references, transforms.
    std::vector<AnimationSetValue> values;
    values.reserve(floatList.size() + intList.size() + pptrList.size() + transformList.size());
    for (uint32_t i = 0; i < floatList.size(); ++i)
        values.push_back({floatList[i].attribute, kAnimationSetFloatValue, i});
    for (uint32_t i = 0; i < intList.size(); ++i)
        values.push_back({intList[i].attribute, kAnimationSetIntValue, i});
    // The offset by the number of integers repeats the numbering of the slot loop, so value and
    // slot agree.
    for (uint32_t i = 0; i < pptrList.size(); ++i)
        values.push_back({pptrList[i].attribute, kAnimationSetIntValue, uint32_t(intList.size()) + i});
    // Indexed directly by value type, hence one element more than the highest type. Counting
    // through the sorted transform list gives the same indices as the slot loop.
    uint32_t nextOfType[kAnimationSetUnboundValue + 1] = {};
    for (const AnimationSetTransformBinding& t : transformList)
    {
        // A transform attribute that is none of the three kinds has no
        // slot: it must not take a rotation index from a real rotation.
        uint32_t type = kAnimationSetUnboundValue;
        if (t.m_Attribute == kAnimationSetPosition)
            type = kAnimationSetPositionValue;
        else if (t.m_Attribute == kAnimationSetScale)
            type = kAnimationSetScaleValue;
        else if (AnimationSetIsRotation(uint32_t(t.m_Attribute)))
            type = kAnimationSetRotationValue;
        // A transform value is identified by its path, while the other kinds use their attribute.
        values.push_back({t.m_Path, type, type == kAnimationSetUnboundValue ? 0u : nextOfType[type]++});
    }
    AnimationSetFinishBindings(bindings, values.data(), uint32_t(values.size()), rootMotion, alloc);

    AnimationSet* set = static_cast<AnimationSet*>(alloc.Allocate(sizeof(AnimationSet), 8));
    std::memset(static_cast<void*>(set), 0, sizeof(AnimationSet));
    set->m_FloatBindingCount = uint32_t(floatList.size());
    set->m_FloatBindings = AnimationSetCopyArray(floatList, 4, alloc);
    set->m_IntBindingCount = uint32_t(intList.size());
    set->m_IntBindings = AnimationSetCopyArray(intList, 4, alloc);
    set->m_PPtrBindingCount = uint32_t(pptrList.size());
    set->m_PPtrBindings = AnimationSetCopyArray(pptrList, 4, alloc);
    set->m_AnimatedTransformCount = animatedTransforms;
    set->m_TransformBindingCount = uint32_t(transformList.size());
    set->m_TransformBindings = AnimationSetCopyArray(transformList, 4, alloc);
    set->m_ConstantValueCount = uint32_t(constants.size());
    set->m_ConstantValues = AnimationSetCopyArray(constants, 4, alloc);
    // The set takes over the clip table, and DestroyAnimationSet frees it together with the maps.
    set->m_ClipBindings = bindings;
    return set;
}

// A reference that resolves to nothing, or to an object that is not a clip, becomes a null entry
// instead of being dropped, so clip indices still match the references.
AnimationSet* CreateAnimationSetFromReferences(const dynamic_array<PPtr<AnimationClip>>& clips, RuntimeBaseAllocator& alloc)
{
    dynamic_array<AnimationClip*> resolved(kMemDynamicArray);
    resolved.reserve(clips.size());
    for (const PPtr<AnimationClip>& ref : clips)
    {
        Object* o = InstanceIDToObject(ref.m_InstanceID);
        resolved.push_back(o != nullptr && o->IsDerivedFromType(TypeOf<AnimationClip>()) ? static_cast<AnimationClip*>(o) : nullptr);
    }
    return CreateAnimationSet(resolved, alloc);
}

// Takes the same allocator that built the set. Null is accepted.
void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& alloc)
{
    if (set == nullptr)
        return;
    alloc.Deallocate(set->m_FloatBindings);
    alloc.Deallocate(set->m_IntBindings);
    alloc.Deallocate(set->m_PPtrBindings);
    alloc.Deallocate(set->m_TransformBindings);
    alloc.Deallocate(set->m_ConstantValues);
    if (kinema::AnimationSetBindings* b = set->m_ClipBindings)
    {
        AnimationSetClip* entries = AnimationSetEntries(b);
        // The clip count is read through the clip table, so the maps have to be released before
        // the table itself.
        for (uint32_t c = 0; entries != nullptr && c < set->ClipCount(); ++c)
        {
            AnimationSetClip& e = entries[c];
            for (int16_t* map : {e.m_PositionMap, e.m_QuaternionMap, e.m_EulerMap, e.m_RotationOrderMap, e.m_ScaleMap, e.m_FloatMap, e.m_IntMap,
                                 e.m_PPtrFlagMap})
                alloc.Deallocate(map);
        }
        AnimationSetFreeBindings(b, alloc);
    }
    alloc.Deallocate(set);
}
