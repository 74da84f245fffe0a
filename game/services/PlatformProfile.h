// A player's profile as the platform bridge keeps it: a name, the id the
// profile is stored under, its slot among the four profiles, and a packed
// word whose bits 0-23 are the achievements the player holds, 24 "the
// bridge stored them" (the profile is loaded), 25 kept across resets (the
// profile has been announced) and 26 a further flag (its identity changed).
// The bridge's names for the same fields are alias, key, slot and flags.
#pragma once
#include <cstdint>
#include <string>

#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;

struct PlatformProfile : System::Object
{
    // The id of a profile no player owns yet, shared with the save data's
    // default account.  No platform player id has this form, and no profile
    // key either: keys hold letters, digits and "_" only.
    static constexpr const char kDefaultPlayerId[] = "#local";
    static constexpr uint32_t kAchievementMask = 0xFFFFFFu;
    static constexpr uint32_t kStoredBit = 1u << 24;
    static constexpr uint32_t kKeptBit = 1u << 25;
    static constexpr uint32_t kFlagCBit = 1u << 26;
    static constexpr uint32_t kLoadedBit = kStoredBit;
    static constexpr uint32_t kAnnouncedBit = kKeptBit;
    static constexpr uint32_t kIdentityChangedBit = kFlagCBit;

    Ref<System::String> m_hName;
    Ref<System::String> m_hPlayerId;
    int32_t m_iNumber;
    uint32_t m_uBits;

    void Ctor();
    // Keeps bit 25 only; the name empties and the id is the default again.
    virtual void Reset();
    void ClearBits() { m_uBits = 0; }
    uint32_t GetAchievementBits() { return m_uBits & kAchievementMask; }
    bool HasAchievementBits() { return (m_uBits & kStoredBit) != 0; }
    bool GetFlagC() { return (m_uBits & kFlagCBit) != 0; }
    Ref<System::String> GetPlayerId() { return m_hPlayerId; }
    Ref<System::String> GetName() { return m_hName; }
    int32_t GetNumber() { return m_iNumber; }

    // The bridge's operations on the same word.
    bool IsLoaded() { return HasAchievementBits(); }
    bool IsAnnounced() { return (m_uBits & kAnnouncedBit) != 0; }
    void AddAchievementBits(uint32_t bits) { m_uBits |= bits & kAchievementMask; }
    void MarkLoaded(uint32_t bits) { m_uBits |= (bits & kAchievementMask) | kStoredBit; }
    // The id as the key-value store's key.
    std::string GetKey() { return m_hPlayerId.Get() != nullptr ? rt::ToUtf8(m_hPlayerId.Get()) : std::string(); }

    ZERUZ_CLASS(PlatformProfile, System::Object, "Game.dll", "Game", "PlatformProfile");
};
using PlayerProfile = PlatformProfile;

// The platform provider's profile: the player's team player id beside the
// key made from it.
struct GameCenterProfile : PlatformProfile
{
    static constexpr const char kKeySuffix[] = "_save";
    // Empty until the player is known.
    Ref<System::String> playerId;

    void Ctor();
    void Reset() override;
    // id becomes the player id; the key is id with every character other
    // than a letter, a digit or "_" replaced by "_", then the suffix.
    void TakeIdentity(Ref<System::String> id);
    std::string GetTeamPlayerId() { return playerId.Get() != nullptr ? rt::ToUtf8(playerId.Get()) : std::string(); }

    ZERUZ_CLASS(GameCenterProfile, PlatformProfile, "Game.dll", "Game", "GameCenterProfile");
};
}  // namespace Game
