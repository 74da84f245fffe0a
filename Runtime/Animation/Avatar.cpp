/*
 * Holds an avatar's constant data, kept in the object's own allocator when it is loaded, and tells
 * linked users when it is loaded or about to go away. Loading reads the stored size first, uses it
 * to reserve memory, and then fills the constant in place. The consistency check afterwards
 * completes the map from human to avatar skeleton nodes if its length does not fit.
 */
#include "Runtime/Animation/Avatar.h"

#include <cstring>
#include <new>

#include "Runtime/Animation/kinema/transferallocator.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord Avatar::s_TypeRecord;

namespace
{
Object* CreateAvatar(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    void* memory = NewWithLabel(sizeof(Avatar), label, alignof(Avatar), __FILE__, __LINE__);
    return new (memory) Avatar(label);
}
}  // namespace

void RegisterAvatarClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Avatar::s_TypeRecord, {"Avatar", "", 90, TypeOf<NamedObject>(), false, false}, &CreateAvatar, sizeof(Avatar), "Animation");
}

Avatar::Avatar(MemLabelId label) : NamedObject(label), m_Allocator(4096, label), m_Users(this, kMemDynamicArray) {}

Avatar::~Avatar() = default;

void Avatar::NotifyUsers()
{
    MessageData data;
    SendMessageToLinked(m_Users, kOnDidModifyAvatar, data);
}

// Users are told before the base cleanup, while the avatar's data is still there to be let go of.
void Avatar::CleanupBeforeDestroy()
{
    NotifyUsers();
    NamedObject::CleanupBeforeDestroy();
}

void Avatar::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    NotifyUsers();
}

// Only the pointer is kept, so the constant must live as long as this avatar uses it.
void Avatar::SetAsset(kinema::AvatarConstant* constant, uint32_t byteSize)
{
    m_Avatar = constant;
    m_AvatarSize = byteSize;
}

// Returns the existing constant or creates an empty one. The stored size is only a hint and is
// capped: a size of 10000 with a limit of 6000 reserves 6000.
kinema::AvatarConstant* Avatar::EnsureAsset(size_t reserveLimit)
{
    if (m_Avatar == nullptr)
    {
        // A short reserve only adds chunks.
        const size_t reserve = m_AvatarSize < reserveLimit ? m_AvatarSize : reserveLimit;
        if (reserve != 0)
            m_Allocator.Reserve(reserve);
        m_Avatar = new (m_Allocator.Allocate(sizeof(kinema::AvatarConstant), 16)) kinema::AvatarConstant();
    }
    return m_Avatar;
}

void Avatar::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull())
        return;
    const kinema::skeleton::Skeleton* human = m_Avatar->m_Human->m_Skeleton.Get();
    const kinema::skeleton::Skeleton* avatar = m_Avatar->m_AvatarSkeleton.Get();
    // Only the length is compared: a map with one entry per human node is kept, any other is
    // rebuilt.
    if (human == nullptr || human->m_Count == 0 || m_Avatar->m_HumanSkeletonIndexCount == human->m_Count)
        return;
    kinema::AllocateBlobArray(m_Avatar->m_HumanSkeletonIndexCount, m_Avatar->m_HumanSkeletonIndexArray, human->m_Count, m_Allocator);
    int32_t* map = m_Avatar->m_HumanSkeletonIndexArray.Get();
    // Without an avatar skeleton there is nothing to map to, so each human node gets -1.
    if (avatar != nullptr)
        kinema::skeleton::SkeletonBuildNodeMap(map, human, avatar);
    else
        for (uint32_t i = 0; i < human->m_Count; ++i)
            map[i] = -1;
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // Every record a reader creates goes into the avatar's allocator.
        kinema::ScopedTransferAllocator scope(m_Allocator);
        // Must come before the constant, because EnsureAsset reads this size for its reserve.
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>)
        {
            // Describing the type needs just the layout, so a temporary is used and no constant is
            // created in the avatar.
            kinema::AvatarConstant shape;
            transfer.Transfer(shape, "m_Avatar");
        }
        else
            transfer.Transfer(*EnsureAsset(kinema::StoredBlobReserveLimit(transfer)), "m_Avatar");
        transfer.Transfer(m_TOS, "m_TOS");
    }
}

ZERUZ_IMPLEMENT_TRANSFER(Avatar)
