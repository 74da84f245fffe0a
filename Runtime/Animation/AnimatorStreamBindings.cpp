// An animator's animation-job handles against its current bindings: the
// skeleton's per-node value indices for transform requests, and per value
// slot the path and attribute of the clip curve that feeds it for property
// requests.
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindingSet.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StreamBindingSet.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// A slot no request can name.
constexpr animation::StreamGenericKey kAnimatorNoStreamKey = {0xFFFFFFFFu, 0xFFFFFFFFu};
}  // namespace

// Created on first request. Until then the pointer stays null, which ChooseAnimationSet and
// ResolveStreamBindings read as no job handles in use.
animation::StreamBindingSet& Animator::GetStreamBindings()
{
    if (m_StreamBindings == nullptr)
        m_StreamBindings = ZERUZ_NEW(animation::StreamBindingSet, kMemAnimation);
    return *m_StreamBindings;
}

// The pointer is reset so that a later GetStreamBindings builds a new set.
void Animator::DestroyStreamBindings()
{
    if (m_StreamBindings != nullptr)
        ZERUZ_DELETE(m_StreamBindings, kMemAnimation);
    m_StreamBindings = nullptr;
}

// The animator's own set goes first, because it replaces the controller's shared one whenever
// ChooseAnimationSet had to add a clip.
const AnimationSet* Animator::GetBoundAnimationSet() const
{
    if (m_OwnedAnimationSet != nullptr)
        return m_OwnedAnimationSet;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    return controller != nullptr ? controller->GetAnimationSet() : nullptr;
}

// Returns either the controller's shared set or one owned by this animator. The previous owned set
// is destroyed at the start, so pointers into it must not be used after this call.
const AnimationSet* Animator::ChooseAnimationSet(RuntimeAnimatorController* controller)
{
    FreeOwnedAnimationSet();
    const AnimationSet* shared = controller != nullptr ? controller->GetAnimationSet() : nullptr;
    // Without stream requests the shared set will do, and no set is built for this animator alone.
    if (shared == nullptr || m_StreamBindings == nullptr || m_StreamBindings->GetStreamRequests().empty())
        return shared;
    // Stream values must be bound even when no clip animates them: the
    // handles' clip joins the controller's clips, which keep their places.
    AnimationClip* hidden = m_StreamBindings->GetHiddenClip();
    if (hidden == nullptr)
        return shared;
    dynamic_array<AnimationClip*> clips(kMemAnimation);
    for (uint32_t c = 0; c < shared->ClipCount(); ++c)
        clips.push_back(shared->Clip(c).m_Clip);
    // Added last so that existing clip indices still hold: with five controller clips at 0 to 4,
    // the hidden one goes in at 5.
    clips.push_back(hidden);
    m_OwnedAnimationSet = CreateAnimationSet(clips, m_Allocator);
    // If no combined set could be created, the controller's clips still play from the shared set.
    return m_OwnedAnimationSet != nullptr ? m_OwnedAnimationSet : shared;
}

// Uses the same allocator as the creation in ChooseAnimationSet; the two must stay paired.
void Animator::FreeOwnedAnimationSet()
{
    if (m_OwnedAnimationSet != nullptr)
        DestroyAnimationSet(m_OwnedAnimationSet, m_Allocator);
    m_OwnedAnimationSet = nullptr;
}

// Builds lookup tables from the current bindings and hands them to the stream bindings. The tables
// are locals, so the pointers in sources are valid only during ResolveAll. It needs the binding
// set and clip entries in place, and has to run again when they change.
void Animator::ResolveStreamBindings()
{
    if (m_StreamBindings == nullptr || m_BindingSet == nullptr || m_BindingSet->skeletonBinding == nullptr)
        return;
    const animation::SkeletonValueBinding& skeletonBinding = *m_BindingSet->skeletonBinding;
    animation::StreamBindingSources sources;

    const kinema::skeleton::Skeleton* skeleton = m_AvatarConstant != nullptr ? m_AvatarConstant->m_AvatarSkeleton.Get() : nullptr;
    std::vector<int32_t> positions, rotations, scales;
    // Without a skeleton the transform tables are left out, but property requests are still
    // resolved below.
    if (skeleton != nullptr && skeleton->m_Count != 0)
    {
        sources.skeleton = skeleton;
        // -1 marks a node without an animated value, and stays for all nodes when the binding has
        // no index table.
        positions.assign(skeleton->m_Count, -1);
        rotations.assign(skeleton->m_Count, -1);
        scales.assign(skeleton->m_Count, -1);
        for (uint32_t n = 0; skeletonBinding.nodeValueIndices != nullptr && n < skeleton->m_Count; ++n)
        {
            positions[n] = skeletonBinding.nodeValueIndices[n].position;
            rotations[n] = skeletonBinding.nodeValueIndices[n].rotation;
            scales[n] = skeletonBinding.nodeValueIndices[n].scale;
        }
        sources.positionIndex = positions.data();
        sources.rotationIndex = rotations.data();
        sources.scaleIndex = scales.data();
    }

    const kinema::ValueArray& counts = *skeletonBinding.values;
    std::vector<animation::StreamGenericKey> floats(counts.m_FloatCount, kAnimatorNoStreamKey);
    std::vector<animation::StreamGenericKey> ints(counts.m_IntCount, kAnimatorNoStreamKey);
    // Object references are stored in integer value slots, so this table has the integer count and
    // shares its indices.
    std::vector<animation::StreamGenericKey> objects(counts.m_IntCount, kAnimatorNoStreamKey);
    for (const AnimationClipBindingEntry& entry : m_ClipEntries)
    {
        const auto& bindings = entry.clip->GetBindingConstant().genericBindings;
        // Value j of an entry belongs to generic binding j of its clip, so the loop stops at the
        // shorter of the two.
        for (uint32_t j = 0; j < entry.count && j < bindings.size(); ++j)
        {
            const AnimationClipValueBinding& v = entry.values[j];
            // A negative index means the curve feeds no value slot.
            if (v.index < 0)
                continue;
            const animation::StreamGenericKey key = {bindings[j].path, bindings[j].attribute};
            // The index is checked against its own table. An object curve with integer index 2
            // fills objects[2] and leaves ints[2] unnamed, so an integer request cannot match it.
            // When several clips feed a slot, the last entry's key stays.
            if (v.type == kAnimationFloatValue && size_t(v.index) < floats.size())
                floats[size_t(v.index)] = key;
            else if (v.type == kAnimationIntValue && size_t(v.index) < ints.size())
                (bindings[j].isPPtrCurve != 0 ? objects : ints)[size_t(v.index)] = key;
        }
    }
    sources.floats = floats.data();
    sources.floatCount = floats.size();
    sources.ints = ints.data();
    sources.intCount = ints.size();
    sources.objects = objects.data();
    sources.objectCount = objects.size();
    m_StreamBindings->ResolveAll(sources);
}
