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
    for (HumanPose* p : {r->m_HumanPose, r->m_HumanPoseBase})
        if (p != nullptr)
            alloc.Deallocate(p);
    alloc.Deallocate(r);
}

void FillAnimationNodeResult(AnimationNodeResult& r, const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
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
    r.m_Values = nullptr;
    r.m_ValueMask = nullptr;
    r.m_Motion = nullptr;
}

void ResetAnimationNodeMotion(AnimationNodeResult& r)
{
    if (r.m_Motion != nullptr)
        ResetMotionRecordAt(*r.m_Motion);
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
