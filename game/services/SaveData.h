// The game's persistent values: settings, progress, 32 song results and the
// achievement mask, kept as one fixed 1964-byte record in a file per player
// account, and as Base64 text or raw bytes for the platform side.
#pragma once
#include <cstdint>

#include "game/services/PlatformProfile.h"
#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;

struct SaveData : System::Object
{
    static constexpr int32_t kValueCount = 244;
    static constexpr int32_t kVersion = 37;
    static constexpr int32_t kRecordBytes = 12 + 8 * kValueCount;
    static constexpr int32_t kKeyBase = 1000;
    static constexpr int32_t kSongCount = 32;
    static constexpr int32_t kSongBase = 20;
    static constexpr int32_t kSongStride = 7;
    static constexpr int32_t kAchievementCount = 24;
    // The profiles' default player id: not a form any platform player id
    // takes.
    static constexpr const char* kDefaultAccountId = PlatformProfile::kDefaultPlayerId;

    uint32_t m_uAchievements;
    Ref<rt::Array<int32_t>> m_hValues;
    int32_t m_iVersionRead;
    int32_t m_iVersionHashRead;
    int32_t m_iVersionHash;
    int32_t m_iTransient9;
    int32_t m_iTransient8;
    bool m_bWaitingForProfile;
    bool m_bDetached;
    Ref<System::String> m_sLoadedAccount;
    // The profile-loaded handler's token while m_bWaitingForProfile is set.
    int32_t m_iProfileToken;

    // The account while the platform services have not started; null
    // stands for the default account.
    static inline Ref<System::String> s_hPlatformPlayerId;

    void Ctor(bool detached);

    int32_t GetValue(int32_t index);
    void SetValue(int32_t index, int32_t value);
    static bool IsValidIndex(int32_t index) { return index >= 0 && index < kValueCount; }
    void AddClamped(int32_t index, int32_t delta);

    void WriteRecord(Ref<System::IO::BinaryWriter> w);
    void WriteRecordTo(Ref<System::IO::BinaryWriter> w) { WriteRecord(w); }
    int32_t ReadRecord(Ref<System::IO::BinaryReader> r);
    int32_t ReadAndApply(Ref<System::IO::BinaryReader> r);

    bool IsStorageReady() { return true; }
    int32_t Load();
    int32_t LoadFile();
    bool SaveFile();
    static Ref<System::String> GetFilePath();
    bool SaveAndSync();
    bool ToBase64(Ref<System::String>* text);
    int32_t FromBase64(Ref<System::String> text);
    bool WriteToBuffer(Ref<rt::Array<uint8_t>>* data);
    int32_t LoadFromBytes(Ref<rt::Array<uint8_t>> data);
    static Ref<System::String> GetAccountId();
    bool IsForeignRecord();

    void ResetAll();
    void ResetProgress();
    void AfterLoad();

    // Song results.
    int32_t GetBestScore(int32_t s);
    bool RaiseBestScore(int32_t s, int32_t score);
    void SetRankThreshold(int32_t s, int32_t k, int32_t value) { Slot(21 + 7 * s + k) = value; }
    int32_t GetRankThreshold(int32_t s, int32_t k);
    bool IsThresholdReached(int32_t s, int32_t k);
    int32_t RankForScore(int32_t s, int32_t score);
    int32_t GetBestRank(int32_t s);
    int32_t GetSongFlags(int32_t s);
    bool SetSongFlags(int32_t s, int32_t bits);
    bool CountFlagsAtLeast(int32_t s, int32_t n);
    void SetClearScore(int32_t s, int32_t value) { Slot(26 + 7 * s) = value; }
    int32_t GetClearScore(int32_t s);
    bool IsCleared(int32_t s);

    // Unlock progress.
    int32_t GetUnlockProgress() { return Slot(16); }
    bool SetUnlockProgress(int32_t n);
    void UnlockAll() { Slot(16) = 31; }
    bool IsAllUnlocked() { return Slot(16) == 31; }

    // Achievements.
    bool HasAchievement(int32_t b) { return (m_uAchievements >> (static_cast<uint32_t>(b) & 31)) & 1; }
    void SetAchievement(int32_t b, bool on);
    bool HasAllAchievements() { return (m_uAchievements & 0xFFFFFF) == 0xFFFFFF; }
    void SetAllAchievements() { m_uAchievements = 0x7FFFFFFF; }
    bool IsHintPending(int32_t h);
    // The achievement mask against the signed-in player's profile: its
    // bits are taken in, the mask's bits it lacks are reported to it.
    static bool HasPlatformAchievement(int32_t b);
    void SyncAchievements();
    void OnProfileLoaded(const Ref<PlatformProfile>& profile);
    void StopWaitingForProfile();
    void ReportMissingAchievements(const Ref<PlatformProfile>& profile);

    // Merging another copy in: the change bits (4 best score, 8 item flags,
    // 16/32/64 values 19/16/10, 2 achievements); 1 for a copy cut short.
    int32_t MergeFrom(Ref<SaveData> other);
    bool MaxMerge(Ref<SaveData> other, int32_t index);
    int32_t MergeFromReader(Ref<System::IO::BinaryReader> r);
    int32_t MergeFromBytes(Ref<rt::Array<uint8_t>> data);
    int32_t MergeFromBase64(Ref<System::String> text);

    ZERUZ_CLASS(SaveData, System::Object, "Game.dll", "Game", "SaveData");

private:
    int32_t& Slot(int32_t index) { return m_hValues->data()[index]; }
    static bool IsSong(int32_t s) { return s >= 0 && s < kSongCount; }
    Ref<rt::Array<uint8_t>> RecordBytes();
};
}  // namespace Game
