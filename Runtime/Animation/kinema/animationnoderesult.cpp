/*
 * Builds, copies, resets and frees the bundle of records that one animation node passes on.
 * Creation allocates the holder, lets FillAnimationNodeResult make the values, mask and motion
 * record, and adds human poses on request. Destruction runs ClearAnimationNodeResult for those
 * same three before it frees the poses and the holder, so one allocator must serve both ends.
 * Copies and resets skip records that are null.
 */
#include "Runtime/Animation/kinema/animationnoderesult.h"

#include <new>

#include "Runtime/Animation/kinema/valuearray.h"

namespace kinema
{
namespace animation
{
AnimationNodeResult* CreateAnimationNodeResult(const ValueArrayConstant* constant, bool humanPoses, bool skipSecond, RuntimeBaseAllocator& alloc)
{
    AnimationNodeResult* r = new (alloc.Allocate(sizeof(AnimationNodeResult), 16)) AnimationNodeResult();
    FillAnimationNodeResult(*r, constant, alloc);
    if (humanPoses)
    {
        r->m_HumanPose = CreateHumanPoseRecord(alloc);
        if (!skipSecond)
            r->m_HumanPoseBase = CreateHumanPoseRecord(alloc);
    }
    return r;
}

void DestroyAnimationNodeResult(AnimationNodeResult* r, RuntimeBaseAllocator& alloc)
{
    if (r == nullptr)
        return;
    ClearAnimationNodeResult(*r, alloc);
    // ClearAnimationNodeResult does not touch the human poses, so they are freed here; the holder
    // goes last because both pointers are read from it.
    for (HumanPose* p : {r->m_HumanPose, r->m_HumanPoseBase})
        if (p != nullptr)
            alloc.Deallocate(p);
    alloc.Deallocate(r);
}

void FillAnimationNodeResult(AnimationNodeResult& r, const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    // Overwrites the three pointers without freeing what they held, so a holder that is already
    // filled must go through ClearAnimationNodeResult first.
    r.m_Values = CreateValueArray(constant, alloc);
    r.m_ValueMask = CreateValueArrayMask(constant, alloc);
    r.m_Motion = CreateMotionRecord(alloc);
}

void ClearAnimationNodeResult(AnimationNodeResult& r, RuntimeBaseAllocator& alloc)
{
    if (r.m_Values != nullptr)
        DestroyValueArray(r.m_Values, alloc);
    if (r.m_ValueMask != nullptr)
        DestroyValueArrayMask(r.m_ValueMask, alloc);
    if (r.m_Motion != nullptr)
        alloc.Deallocate(r.m_Motion);
    // Null pointers make a second clear do nothing and let the holder be filled again.
    r.m_Values = nullptr;
    r.m_ValueMask = nullptr;
    r.m_Motion = nullptr;
}

void ResetAnimationNodeMotion(AnimationNodeResult& r)
{
    if (r.m_Motion != nullptr)
        ResetMotionRecordAt(*r.m_Motion);
}

void CopyAnimationNodeResult(AnimationNodeResult& dst, const AnimationNodeResult& src, bool humanPoses, const human::HumanPoseMask* mask)
{
    if (src.m_Values != nullptr && dst.m_Values != nullptr)
        CopyValues(*src.m_Values, *dst.m_Values);
    if (src.m_ValueMask != nullptr && dst.m_ValueMask != nullptr)
        CopyMask(*src.m_ValueMask, *dst.m_ValueMask);
    if (src.m_Motion != nullptr && dst.m_Motion != nullptr)
        CopyMotionRecordAt(*dst.m_Motion, *src.m_Motion);
    if (!humanPoses)
        return;
    if (src.m_HumanPose != nullptr && dst.m_HumanPose != nullptr)
        CopyHumanPoseRecord(*dst.m_HumanPose, *src.m_HumanPose, mask);
    if (src.m_HumanPoseBase != nullptr && dst.m_HumanPoseBase != nullptr)
        CopyHumanPoseRecord(*dst.m_HumanPoseBase, *src.m_HumanPoseBase, mask);
    // Copied even when a pose was skipped for being null on one side.
    dst.m_HumanPoseWritten = src.m_HumanPoseWritten;
}

void ResetAnimationNodeHumanPoses(AnimationNodeResult& r)
{
    for (HumanPose* p : {r.m_HumanPose, r.m_HumanPoseBase})
        if (p != nullptr)
            ResetHumanPoseRecord(*p);
    r.m_HumanPoseWritten = false;
}
}  // namespace animation
}  // namespace kinema
