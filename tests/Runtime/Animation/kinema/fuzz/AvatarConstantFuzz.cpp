// Fuzz target for the avatar constant readers: byte 0 picks the reader (0
// the streamed reader, 1 the type-tree reader, 2 the same for the other
// byte order), the rest is the record.  An accepted constant has its poses
// converted and every stored index followed, so a constant that passed the
// checks but does not fit its arrays shows up as an out-of-bounds access.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
bool QuietAvatarFuzzLog(const LogEntry&)
{
    return false;
}

// Returns a sum built from the results so that the caller has a value to consume. The pose is
// const and stays the source for each conversion; only the scratch pose made here is written.
float ExercisePose(const kinema::skeleton::Skeleton* s, const kinema::skeleton::SkeletonPose* pose, RuntimeBaseAllocator& alloc)
{
    // An absent skeleton or pose adds nothing. The zero count has to leave here too, since m_Count
    // - 1 below would wrap to 4294967295 on an empty skeleton.
    if (s == nullptr || pose == nullptr || s->m_Count == 0)
        return 0.0f;
    kinema::skeleton::SkeletonPose* global = kinema::skeleton::CreateSkeletonPose(s, alloc);
    kinema::skeleton::SkeletonPoseComputeGlobal(s, pose, global);
    // Converts in place, with the scratch pose as both source and destination, so the global
    // values from the call above are gone afterwards.
    kinema::skeleton::SkeletonPoseComputeLocal(s, global, global);
    kinema::skeleton::SkeletonPoseComputeGlobalNode(s, pose, global, int32_t(s->m_Count - 1), -1);
    const kinema::float4 q = kinema::skeleton::SkeletonComputeSignedGlobalRotation(s, pose, int32_t(s->m_Count - 1));
    float sum = q.x;
    // A negative m_AxesId marks a node without axes; any other value is used directly as an index
    // into m_AxesArray.
    for (uint32_t i = 0; i < s->m_Count; ++i)
        if (s->m_Node[i].m_AxesId >= 0)
            sum += s->m_AxesArray[s->m_Node[i].m_AxesId].m_Length;
    return sum;
}

// Skips negative entries and uses the others as indices into the target's m_X with no bound check
// of its own. For {2, -1, 0} it reads m_X[2] and m_X[0]. The target is not touched when the count
// is 0 or every entry is negative.
float FollowIndices(const int32_t* items, uint32_t count, const kinema::skeleton::SkeletonPose* target)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        if (items[i] >= 0)
            sum += target->m_X[items[i]].t.x;
    return sum;
}

// Call this only for a constant in which FindAvatarConstantFault found nothing, because the
// indices are followed here without further tests.
void ExerciseAcceptedAvatar(const kinema::AvatarConstant& c, RuntimeBaseAllocator& alloc)
{
    // Volatile, so the compiler has to keep the sums and with them the reads that produce them.
    volatile float sink = 0.0f;
    sink = sink + ExercisePose(c.m_AvatarSkeleton.Get(), c.m_AvatarSkeletonPose.Get(), alloc);
    sink = sink + ExercisePose(c.m_AvatarSkeleton.Get(), c.m_DefaultPose.Get(), alloc);
    sink = sink + ExercisePose(c.m_RootMotionSkeleton.Get(), c.m_RootMotionSkeletonPose.Get(), alloc);
    const kinema::skeleton::SkeletonPose* avatarPose = c.m_AvatarSkeletonPose.Get();
    if (c.m_RootMotionBoneIndex >= 0)
        sink = sink + avatarPose->m_X[c.m_RootMotionBoneIndex].t.y;
    sink = sink + FollowIndices(c.m_RootMotionSkeletonIndexArray.Get(), c.m_RootMotionSkeletonIndexCount, avatarPose);
    sink = sink + FollowIndices(c.m_HumanSkeletonIndexArray.Get(), c.m_HumanSkeletonIndexCount, avatarPose);
    if (const kinema::Human* h = c.m_Human.Get())
    {
        const kinema::skeleton::SkeletonPose* humanPose = h->m_SkeletonPose.Get();
        sink = sink + ExercisePose(h->m_Skeleton.Get(), humanPose, alloc);
        // These entries index the human pose, not the avatar pose as the two arrays above do, so
        // they are followed only when there is a human.
        sink = sink + FollowIndices(c.m_HumanSkeletonReverseIndexArray.Get(), c.m_HumanSkeletonReverseIndexCount, humanPose);
        sink = sink + FollowIndices(h->m_HumanBoneIndex, kinema::Human::kBoneCount, humanPose);
        // Either hand may be absent. Hand bone indices also point into the human pose.
        for (const kinema::Hand* hand : {h->m_LeftHand.Get(), h->m_RightHand.Get()})
            if (hand != nullptr)
                sink = sink + FollowIndices(hand->m_HandBoneIndex, kinema::Hand::kBoneCount, humanPose);
    }
    (void)sink;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Stays installed until the reset before the final return, so an early return added in between
    // has to clear it as well.
    SetLogEntryCallback(&QuietAvatarFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    kinema::memory::ChainedAllocator alloc(4096, kMemAnimation);
    // Declared after alloc and therefore destroyed before it; tmpl and c, declared later still, go
    // before both.
    kinema::ScopedTransferAllocator scope(alloc);
    kinema::AvatarConstant tmpl;
    const TypeTree tree = cliptest::Tree(tmpl);
    kinema::AvatarConstant c;
    // The remainder gives every first byte a reader: 5 % 3 is 2, which takes the default branch
    // with swapped bytes.
    switch (data[0] % 3)
    {
    case 0: (void)cliptest::StreamedRead(c, bytes); break;
    case 1: (void)cliptest::SafeRead(c, tree, bytes); break;
    default: (void)cliptest::SafeRead(c, tree, bytes, kSwapEndianess); break;
    }
    // Whatever the reader made of the bytes is either sound or the default.
    if (kinema::FindAvatarConstantFault(c) == nullptr)
        ExerciseAcceptedAvatar(c, alloc);
    SetLogEntryCallback(nullptr);
    return 0;
}
