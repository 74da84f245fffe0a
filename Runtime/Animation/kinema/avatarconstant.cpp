/*
 * Moves the avatar constant between its stored form and memory, and refuses stored data that
 * contradicts itself. AvatarConstant::Transfer walks the whole record, sending pointers through
 * TransferAvatarPointer and record arrays through TransferAvatarRecordArray. On reading, a nested
 * skeleton reports a fault through a thread-local string, then FindAvatarConstantFault checks
 * counts and indices across the records. Only a constant that passes is upgraded from older
 * versions, since the upgrades index arrays without further checks. A constant with a fault is
 * replaced by an empty one through ResetAvatarConstant.
 */
#include "Runtime/Animation/kinema/avatarconstant.h"

#include <new>

#include "Runtime/Animation/kinema/clipmuscletransfer.h"
#include "Runtime/Animation/kinema/humanpose.h"

namespace kinema
{
namespace
{
// Set by a reader that met data it cannot hold (a node count the id array
// does not share); checked when the whole constant has been read.
thread_local const char* tAvatarReadFault = nullptr;

// Uses T's own alignment and runs its constructor, so members start at their defaults, such as the
// -1 bone indices of a Hand.
template<class T>
T* CreateAvatarRecord(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(T), alignof(T))) T();
}

// An "OffsetPtr" node with the record as its one child "data".  Readers
// create a missing target first; writers of a null pointer store a default
// record.
template<class T>
struct AvatarPointerField
{
    OffsetPtr<T>* ptr;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        T scratch;
        T* target = ptr->Get();
        if constexpr (TransferFunction::IsReading())
        {
            if (target == nullptr)
            {
                target = CreateAvatarRecord<T>(GetTransferAllocator());
                *ptr = target;
            }
        }
        // Still null here only when not reading: the scratch record gives a writer the same layout
        // as a real one. Such a pointer therefore comes back as a default record, not as null.
        if (target == nullptr)
            target = &scratch;
        transfer.Transfer(*target, "data");
    }
};

template<class TransferFunction, class T>
void TransferAvatarPointer(TransferFunction& transfer, OffsetPtr<T>& ptr, const char* name)
{
    AvatarPointerField<T> field{&ptr};
    transfer.Transfer(field, name);
}

// A blob array of records whose stored form differs from their memory
// (padding of the vectors): the streamed reader reads them one by one once
// the count fits the bytes left at the smallest stored size.
template<class TransferFunction, class T>
void TransferAvatarRecordArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& items, const char* name, size_t storedSize)
{
    if constexpr (transferdetail::kIsStreamedRead<TransferFunction>)
    {
        int32_t stored = 0;
        transfer.TransferBasicData(stored);
        CachedReader& cache = transfer.GetCachedReader();
        // A negative count, or one from a reader already past its end, is taken as zero.
        uint32_t n = stored > 0 && !cache.IsOutOfBounds() ? static_cast<uint32_t>(stored) : 0;
        // The product is taken in 64 bits: 2,000,000,000 axes at 76 bytes are 152,000,000,000,
        // which would wrap in 32 bits and could pass the test. A count that does not fit leaves an
        // empty array, so no memory is asked for elements the data cannot supply.
        if (uint64_t(n) * storedSize > transferdetail::StreamedBytesLeft(transfer))
        {
            cache.RequireBytes(uint64_t(n) * storedSize);
            n = 0;
        }
        AllocateBlobArray(count, items, n, GetTransferAllocator());
        for (uint32_t i = 0; i < n; ++i)
        {
            new (items.Get() + i) T();
            transfer.Transfer(items[i], "data");
        }
    }
    else
        TransferBlobArray(transfer, count, items, name);
}

constexpr size_t kStoredNodeSize = 8;
// Two quaternions of 16 bytes, a sign vector of 12, two limits of 12, then length and type at 4
// each: 32 + 12 + 24 + 8 = 76.
constexpr size_t kStoredAxesSize = 76;
// Translation 12, rotation 16 and scale 12 bytes, without the padding that the vectors have in
// memory.
constexpr size_t kStoredXformSize = 40;

// Returns null for a missing or consistent skeleton, else the first fault found. Passing means
// that node 0 is the single root and each later node names an earlier one: node 3 may name 0, 1 or
// 2, but not 3 or -1.
const char* FindSkeletonFault(const skeleton::Skeleton* s)
{
    if (s == nullptr)
        return nullptr;
    if (s->m_Count != 0 && (s->m_Node.IsNull() || s->m_ID.IsNull()))
        return "a skeleton without its nodes";
    if (s->m_AxesCount != 0 && s->m_AxesArray.IsNull())
        return "a skeleton without its axes";
    for (uint32_t i = 0; i < s->m_Count; ++i)
    {
        const skeleton::Node& n = s->m_Node[i];
        // Parents first: every conversion walks the nodes in index order.
        if (i == 0 ? n.m_ParentId != -1 : (n.m_ParentId < 0 || uint32_t(n.m_ParentId) >= i))
            return "a skeleton node's parent does not precede it";
        // -1 stands for a node without axes; with two axes records the valid ids are -1, 0 and 1.
        if (n.m_AxesId < -1 || (n.m_AxesId >= 0 && uint32_t(n.m_AxesId) >= s->m_AxesCount))
            return "a skeleton node names axes the skeleton does not have";
    }
    return nullptr;
}

uint32_t NodeCount(const skeleton::Skeleton* s) { return s != nullptr ? s->m_Count : 0; }

// A missing pose counts as zero nodes, so it fits only a missing or empty skeleton. Otherwise the
// counts must be equal, since one index is used for both.
bool PoseFits(const skeleton::SkeletonPose* pose, const skeleton::Skeleton* s)
{
    const uint32_t n = pose != nullptr ? pose->m_Count : 0;
    if (n != 0 && pose->m_X.IsNull())
        return false;
    return n == NodeCount(s);
}

// -1 passes as unmapped, and other entries must lie from 0 to below limit. With limit 0 only -1
// passes; a null array passes when count is 0.
bool IndicesFit(const int32_t* items, uint32_t count, uint32_t limit)
{
    if (count != 0 && items == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (items[i] < -1 || (items[i] >= 0 && uint32_t(items[i]) >= limit))
            return false;
    return true;
}

skeleton::Skeleton* CopySkeletonInto(const skeleton::Skeleton& src, RuntimeBaseAllocator& alloc)
{
    skeleton::Skeleton* s = skeleton::CreateSkeleton(src.m_Count, src.m_AxesCount, alloc);
    skeleton::SkeletonCopy(&src, s);
    return s;
}
}  // namespace

namespace skeleton
{
template<class TransferFunction>
void Node::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ParentId, "m_ParentId");
    transfer.Transfer(m_AxesId, "m_AxesId");
}

template<class TransferFunction>
void Limit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Min, "m_Min", kVectorNodeMetaFlags);
    transfer.Transfer(m_Max, "m_Max", kVectorNodeMetaFlags);
}

template<class TransferFunction>
void Axes::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(m_PreQ, "m_PreQ", kVectorNodeMetaFlags);
    transfer.Transfer(m_PostQ, "m_PostQ", kVectorNodeMetaFlags);
    transfer.Transfer(m_Sgn, "m_Sgn", kVectorNodeMetaFlags);
    transfer.Transfer(m_Limit, "m_Limit");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_Type, "m_Type");
}

template<class TransferFunction>
void Skeleton::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(1);
        TransferAvatarRecordArray(transfer, m_Count, m_Node, "m_Node", kStoredNodeSize);
        // The ids share the node count: a stored id array of another length
        // cannot be held.
        uint32_t idCount = m_Count;
        TransferBlobArray(transfer, idCount, m_ID, "m_ID");
        if constexpr (TransferFunction::IsReading())
        {
            // Dropping the nodes to zero keeps later loops from reading past a shorter id array;
            // the fault string is what gets the whole constant refused. The axes are still
            // transferred below so that a streamed read stays in step with the data.
            if (idCount != m_Count)
            {
                tAvatarReadFault = "a skeleton's ids and nodes differ in number";
                m_Count = 0;
            }
        }
        TransferAvatarRecordArray(transfer, m_AxesCount, m_AxesArray, "m_AxesArray", kStoredAxesSize);
    }
}

template<class T>
template<class TransferFunction>
void SkeletonPoseT<T>::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(1);
        TransferAvatarRecordArray(transfer, m_Count, m_X, "m_X", kStoredXformSize);
    }
}
}  // namespace skeleton

Hand::Hand()
{
    // 0 is a valid node index, so an unmapped bone needs -1.
    for (int32_t& i : m_HandBoneIndex)
        i = -1;
}

template<class TransferFunction>
void Hand::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TransferStaticArray(transfer, m_HandBoneIndex, kBoneCount, "m_HandBoneIndex");
}

Human::Human()
{
    HumanConstruct(*this);
}

// Sets the defaults without releasing records the pointers named before. The mass table needs at
// least kBoneCount entries, and the total takes in the whole table: a mass of 2 in a table that
// adds up to 80 would become 0.025.
void HumanConstruct(Human& h)
{
    h.m_RootX = xform();
    h.m_RootX.s.pad = 1.0f;
    h.m_Skeleton = nullptr;
    h.m_SkeletonPose = nullptr;
    h.m_LeftHand = nullptr;
    h.m_RightHand = nullptr;
    float total = 0.0f;
    for (float m : human::kDefaultBoneMass)
        total += m;
    for (int i = 0; i < Human::kBoneCount; ++i)
    {
        h.m_HumanBoneIndex[i] = -1;
        h.m_HumanBoneMass[i] = human::kDefaultBoneMass[i] / total;
    }
    h.m_Scale = 1.0f;
    h.m_ArmTwist = h.m_ForeArmTwist = h.m_UpperLegTwist = h.m_LegTwist = 0.5f;
    h.m_ArmStretch = h.m_LegStretch = 0.05f;
    h.m_FeetSpacing = 0.0f;
    h.m_HasLeftHand = h.m_HasRightHand = h.m_HasTDoF = false;
}

template<class TransferFunction>
void Human::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_RootX, "m_RootX");
        TransferAvatarPointer(transfer, m_Skeleton, "m_Skeleton");
        TransferAvatarPointer(transfer, m_SkeletonPose, "m_SkeletonPose");
        TransferAvatarPointer(transfer, m_LeftHand, "m_LeftHand");
        TransferAvatarPointer(transfer, m_RightHand, "m_RightHand");
        const int64_t storedBones = TransferStaticArray(transfer, m_HumanBoneIndex, kBoneCount, "m_HumanBoneIndex");
        TransferStaticArray(transfer, m_HumanBoneMass, kBoneCount, "m_HumanBoneMass");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(m_HasTDoF, "m_HasTDoF");
        transfer.Align();
        // Both conditions count: a version 1 record that already stores 25 bones must not be
        // shifted. The loop runs downwards so that each entry is moved before its slot is
        // overwritten; slot 23 goes to 24 first and slot 9 to 10 last.
        if (transfer.IsVersionSmallerOrEqual(1) && storedBones <= 24)
        {
            // Older humans had no upper chest: the bones from the neck on
            // move up one place.
            for (int i = 23; i >= 9; --i)
                m_HumanBoneIndex[i + 1] = m_HumanBoneIndex[i];
            // The upper chest is left unmapped; slot 9 would otherwise still hold the neck's node.
            m_HumanBoneIndex[9] = -1;
        }
    }
}

template<class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No object references: the pass only builds the default records.
        Human scratchHuman;
        Hand left, right;
        (void)scratchHuman;
        (void)left;
        (void)right;
        return;
    }
    else
    {
        // A skeleton read on its own can leave a fault behind on this thread, and that must not
        // count against this constant.
        if constexpr (TransferFunction::IsReading())
            tAvatarReadFault = nullptr;
        transfer.SetVersion(3);
        TransferAvatarPointer(transfer, m_AvatarSkeleton, "m_AvatarSkeleton");
        TransferAvatarPointer(transfer, m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        TransferAvatarPointer(transfer, m_DefaultPose, "m_DefaultPose");
        TransferBlobArray(transfer, m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        TransferAvatarPointer(transfer, m_Human, "m_Human");
        TransferBlobArray(transfer, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        TransferBlobArray(transfer, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        TransferAvatarPointer(transfer, m_RootMotionSkeleton, "m_RootMotionSkeleton");
        TransferAvatarPointer(transfer, m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        TransferBlobArray(transfer, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
        transfer.Align();

        if constexpr (TransferFunction::IsReading())
        {
            RuntimeBaseAllocator& alloc = GetTransferAllocator();
            // Taken and cleared at once, so that the string does not outlive this read.
            const char* fault = tAvatarReadFault;
            tAvatarReadFault = nullptr;
            if constexpr (transferdetail::kIsStreamedRead<TransferFunction>)
            {
                if (fault == nullptr && transfer.GetCachedReader().IsOutOfBounds())
                    fault = "the stored constant ends early";
            }
            // The upgrades read the skeletons, so they only run on data that
            // passed the checks.
            if (fault == nullptr)
                fault = FindAvatarConstantFault(*this);
            // Version 1 constants get a root-motion skeleton here: a copy of the whole avatar
            // skeleton and its pose, with an index array that maps each node to itself, so 3 nodes
            // give 0, 1, 2. The bone index was checked to be -1 or below the node count, so at
            // this point there is at least one node and a pose of matching size to copy.
            if (fault == nullptr && transfer.IsVersionSmallerOrEqual(1) && m_RootMotionBoneIndex != -1)
            {
                const skeleton::Skeleton& avatar = *m_AvatarSkeleton;
                m_RootMotionSkeleton = CopySkeletonInto(avatar, alloc);
                skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(m_RootMotionSkeleton.Get(), alloc);
                skeleton::SkeletonPoseCopy(m_AvatarSkeletonPose.Get(), pose);
                m_RootMotionSkeletonPose = pose;
                AllocateBlobArray(m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray, avatar.m_Count, alloc);
                for (uint32_t i = 0; i < avatar.m_Count; ++i)
                    m_RootMotionSkeletonIndexArray[i] = int32_t(i);
            }
            // Versions 1 and 2 get their avatar-to-human map by inverting the human-to-avatar one.
            // With 3 avatar nodes and the human map 0, 2 the result is 0, -1, 1. IndicesFit has
            // already held the entries below n, so the writes stay in range; if two human nodes
            // name one avatar node, the later one wins.
            if (fault == nullptr && transfer.IsVersionSmallerOrEqual(2) && IsHumanAvatar(*this))
            {
                const uint32_t n = NodeCount(m_AvatarSkeleton.Get());
                AllocateBlobArray(m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray, n, alloc);
                for (uint32_t i = 0; i < n; ++i)
                    m_HumanSkeletonReverseIndexArray[i] = -1;
                for (uint32_t j = 0; j < m_HumanSkeletonIndexCount; ++j)
                    if (m_HumanSkeletonIndexArray[j] != -1)
                        m_HumanSkeletonReverseIndexArray[m_HumanSkeletonIndexArray[j]] = int32_t(j);
            }
            if (fault != nullptr)
            {
                ErrorStringMsg("Avatar constant refused: %s", fault);
                ResetAvatarConstant(*this, alloc);
            }
        }
    }
}

// Returns null or the first fault in a fixed order. The avatar and root-motion skeletons come
// first because the later checks use their node counts as limits for poses and index arrays.
const char* FindAvatarConstantFault(const AvatarConstant& c)
{
    const skeleton::Skeleton* avatar = c.m_AvatarSkeleton.Get();
    if (avatar == nullptr)
        return "an avatar without its skeleton";
    for (const skeleton::Skeleton* s : {avatar, static_cast<const skeleton::Skeleton*>(c.m_RootMotionSkeleton.Get())})
        if (const char* fault = FindSkeletonFault(s))
            return fault;
    const uint32_t n = avatar->m_Count;
    if (!PoseFits(c.m_AvatarSkeletonPose.Get(), avatar) || !PoseFits(c.m_DefaultPose.Get(), avatar))
        return "an avatar pose does not match its skeleton";
    if (c.m_SkeletonNameIDCount != 0 && (c.m_SkeletonNameIDCount != n || c.m_SkeletonNameIDArray.IsNull()))
        return "the node names do not match the skeleton";
    if (c.m_RootMotionBoneIndex < -1 || (c.m_RootMotionBoneIndex >= 0 && uint32_t(c.m_RootMotionBoneIndex) >= n))
        return "the root-motion bone is not a skeleton node";
    const skeleton::Skeleton* rootMotion = c.m_RootMotionSkeleton.Get();
    if (!PoseFits(c.m_RootMotionSkeletonPose.Get(), rootMotion))
        return "the root-motion pose does not match its skeleton";
    // One entry for each root-motion node, naming an avatar node or -1; an empty array passes too.
    if ((c.m_RootMotionSkeletonIndexCount != 0 && c.m_RootMotionSkeletonIndexCount != NodeCount(rootMotion)) ||
        !IndicesFit(c.m_RootMotionSkeletonIndexArray.Get(), c.m_RootMotionSkeletonIndexCount, n))
        return "the root-motion index array does not fit the skeletons";

    // Stays 0 without a human. The human-to-avatar map must then be empty, and the avatar-to-human
    // map may hold nothing but -1.
    uint32_t humanNodes = 0;
    if (const Human* h = c.m_Human.Get())
    {
        const skeleton::Skeleton* hs = h->m_Skeleton.Get();
        if (const char* fault = FindSkeletonFault(hs))
            return fault;
        humanNodes = NodeCount(hs);
        if (!PoseFits(h->m_SkeletonPose.Get(), hs))
            return "the human pose does not match its skeleton";
        if (!IndicesFit(h->m_HumanBoneIndex, Human::kBoneCount, humanNodes))
            return "a human bone is not a human skeleton node";
        for (const Hand* hand : {static_cast<const Hand*>(h->m_LeftHand.Get()), static_cast<const Hand*>(h->m_RightHand.Get())})
            if (hand != nullptr && !IndicesFit(hand->m_HandBoneIndex, Hand::kBoneCount, humanNodes))
                return "a hand bone is not a human skeleton node";
    }
    if ((c.m_HumanSkeletonIndexCount != 0 && c.m_HumanSkeletonIndexCount != humanNodes) ||
        !IndicesFit(c.m_HumanSkeletonIndexArray.Get(), c.m_HumanSkeletonIndexCount, n))
        return "the human-to-avatar index array does not fit the skeletons";
    if ((c.m_HumanSkeletonReverseIndexCount != 0 && c.m_HumanSkeletonReverseIndexCount != n) ||
        !IndicesFit(c.m_HumanSkeletonReverseIndexArray.Get(), c.m_HumanSkeletonReverseIndexCount, humanNodes))
        return "the avatar-to-human index array does not fit the skeletons";
    return nullptr;
}

// An empty skeleton is made instead of leaving null because FindAvatarConstantFault refuses a
// constant without one; zero-node poses fit it, so the result passes the same checks.
void ResetAvatarConstant(AvatarConstant& c, RuntimeBaseAllocator& alloc)
{
    c = AvatarConstant();
    skeleton::Skeleton* s = skeleton::CreateSkeleton(0, 0, alloc);
    c.m_AvatarSkeleton = s;
    c.m_AvatarSkeletonPose = skeleton::CreateSkeletonPose(s, alloc);
    c.m_DefaultPose = skeleton::CreateSkeletonPose(s, alloc);
}

// A non-null human is not enough: reading creates a missing pointer target, so a constant read for
// a model without a humanoid still has a Human. The nodes in its skeleton decide.
bool IsHumanAvatar(const AvatarConstant& c)
{
    const Human* h = c.m_Human.Get();
    return h != nullptr && NodeCount(h->m_Skeleton.Get()) != 0;
}

// The Transfer bodies live in this source, so a type that other sources transfer directly needs
// its instantiation here.
ZERUZ_INSTANTIATE_TRANSFER(AvatarConstant)
ZERUZ_INSTANTIATE_TRANSFER(Human)
ZERUZ_INSTANTIATE_TRANSFER(Hand)
ZERUZ_INSTANTIATE_TRANSFER(skeleton::Skeleton)
ZERUZ_INSTANTIATE_TRANSFER(skeleton::SkeletonPose)
ZERUZ_INSTANTIATE_TRANSFER(skeleton::Axes)
}  // namespace kinema
