// The avatar asset: one avatar constant blob in the asset's own allocator,
// the table turning the blob's node path hashes back into paths, and the
// animators that use it, told "OnDidModifyAvatar" on load, awake and
// destruction.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"

// Path hash to node path; stored as a map of pairs.  The controller asset
// keeps its table of strings in the same form.
typedef std::map<uint32_t, core::string> TableOfStrings;

class Avatar : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Avatar)
    ZERUZ_DECLARE_TRANSFER(Avatar)
public:
    explicit Avatar(MemLabelId label);
    ~Avatar() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    // Gives the human skeleton index array one entry per human node.
    void CheckConsistency() override;

    const kinema::AvatarConstant* GetAsset() const { return m_Avatar; }
    bool IsHuman() const { return m_Avatar != nullptr && kinema::IsHumanAvatar(*m_Avatar); }

    // For builders: the constant is made in the avatar's allocator and its
    // byte size recorded, so readers reserve it in one piece.
    kinema::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    void SetAsset(kinema::AvatarConstant* constant, uint32_t byteSize);
    TableOfStrings& GetTOS() { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    DependentLinkList& GetUserList() { return m_Users; }

private:
    void NotifyUsers();
    // Reserves the stored size, at most reserveLimit bytes, before the first
    // record.
    kinema::AvatarConstant* EnsureAsset(size_t reserveLimit);

    kinema::memory::ChainedAllocator m_Allocator;
    kinema::AvatarConstant* m_Avatar = nullptr;
    TableOfStrings m_TOS;
    uint32_t m_AvatarSize = 0;
    DependentLinkList m_Users;
};

void RegisterAvatarClass();
