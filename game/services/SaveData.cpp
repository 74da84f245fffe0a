/*
 * Keeps the player's progress, settings and achievement bits in one array of 32-bit slots plus a
 * bit mask, and stores them as a flat record of key and value pairs. The same record format serves
 * the save file, Base64 text and raw buffers, with WriteRecord and ReadRecord at the centre of
 * them all. Load ties the record to the current account, and SaveAndSync refuses to write until
 * that account matches, so a Load has to come first. After a successful read AfterLoad applies the
 * language and brings the achievements in line with the platform profile, waiting for services or
 * profile if they are not ready. Copies from elsewhere are read into a detached record and merged
 * upwards, so merging does not lower a score or drop a flag.
 */
#include "game/services/SaveData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "game/services/Localization.h"
#include "game/services/PlatformServices.h"
#include "game/services/Services.h"
#include "platform/managed/ManagedRuntime.h"
#include "platform/social/SocialClient.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
using System::IO::BinaryReader;
using System::IO::BinaryWriter;
using System::IO::MemoryStream;

namespace savefile
{
// Any stable hash serves: the field is stored and never compared.
int32_t HashText(Ref<System::String> text)
{
    // This is FNV-1a over the UTF-8 bytes. The loop variable is unsigned so that bytes above 127
    // are not sign-extended into the upper bits; a null text gives the start value itself.
    uint32_t h = 2166136261u;
    if (text.Get() != nullptr)
        for (unsigned char c : rt::ToUtf8(text.Get()))
            h = (h ^ c) * 16777619u;
    return static_cast<int32_t>(h);
}

// Reads one 32-bit value when four bytes are left; false at the end.
bool TryRead(BinaryReader* r, int32_t* out)
{
    MemoryStream* s = r->m_stream.Get();
    // The check comes before the read, so a short stream ends in false rather than an exception,
    // with the position and the output untouched. With three bytes left nothing is consumed.
    if (s->_length - s->_position < 4)
        return false;
    *out = r->ReadInt32();
    return true;
}

bool SameText(System::String* a, System::String* b)
{
    // Two nulls are equal, while null and an empty string are not. SaveAndSync relies on this: a
    // record with no loaded account matches no real account id.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Lengths are compared first, which keeps memcmp inside both buffers. The comparison is by
    // UTF-16 code unit, so case matters.
    return a->get_Length() == b->get_Length() &&
           std::memcmp(a->Chars(), b->Chars(), sizeof(char16_t) * static_cast<size_t>(a->get_Length())) == 0;
}

bool IsEmptyPath(System::String* p)
{
    if (p == nullptr)
        return true;
    // A path of nothing but spaces, tabs and line ends counts as empty too.
    for (int32_t i = 0; i < p->get_Length(); ++i)
        if (p->Chars()[i] != ' ' && p->Chars()[i] != '\t' && p->Chars()[i] != '\r' && p->Chars()[i] != '\n')
            return false;
    return true;
}


Ref<BinaryReader> ReaderOver(Ref<rt::Array<uint8_t>> bytes)
{
    Ref<MemoryStream> s = rt::New<MemoryStream>(bytes);
    return rt::New<BinaryReader>(s);
}
}  // namespace savefile
using namespace savefile;

void SaveData::Ctor(bool detached)
{
    m_uAchievements = 0;
    // The array has to exist before ResetAll runs at the end of the constructor, since that writes
    // through Slot.
    m_hValues = rt::NewArray<int32_t>(kValueCount);
    m_iVersionRead = -1;
    m_iVersionHashRead = -1;
    m_iVersionHash = HashText(ZeruzEngine::Application::get_version());
    m_iTransient9 = -1;
    m_iTransient8 = 1;
    m_bWaitingForProfile = false;
    // A detached record is a plain data holder: AfterLoad and SetAchievement check this flag and
    // then leave the localization and platform services alone.
    m_bDetached = detached;
    m_iProfileToken = 0;
    ResetAll();
}

int32_t SaveData::GetValue(int32_t index)
{
    // Indices 8 and 9 are answered from fields that live for the session. WriteRecord goes through
    // Slot instead, so values set here for these two do not reach a stored record.
    if (index == 9)
        return m_iTransient9;
    if (index == 8)
        return m_iTransient8;
    if (!IsValidIndex(index))
    {
        ZeruzEngine::Debug::Break();
        // The same -1 also marks an unset slot, so a caller cannot tell a bad index from an unset
        // value by the result alone.
        return -1;
    }
    return Slot(index);
}

void SaveData::SetValue(int32_t index, int32_t value)
{
    if (index == 9)
        m_iTransient9 = value;
    else if (index == 8)
        m_iTransient8 = value;
    else if (IsValidIndex(index))
        Slot(index) = value;
}

void SaveData::AddClamped(int32_t index, int32_t delta)
{
    const int32_t v = GetValue(index);
    // -1 means unset, or a bad index, and stays as it is instead of being counted up from.
    if (v == -1)
        return;
    // The sum is taken in 64 bits so that it cannot overflow before it is clamped to 0..INT32_MAX.
    // A value of 5 with a delta of -9 gives -4 and is stored as 0.
    const int64_t sum = static_cast<int64_t>(v) + delta;
    SetValue(index, sum < 0 ? 0 : static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum));
}

void SaveData::WriteRecord(Ref<BinaryWriter> w)
{
    w->WriteInt32(kVersion);
    w->WriteInt32(m_iVersionHash);
    w->WriteInt32(static_cast<int32_t>(m_uAchievements));
    for (int32_t i = 0; i < kValueCount; ++i)
    {
        // Each value carries its own key, so the reader places it by key and not by its position
        // in the stream.
        w->WriteInt32(kKeyBase + i);
        w->WriteInt32(Slot(i));
    }
}

// Returns 0 for a full record, 1 for a version older than kVersion and 2 when the data ends early.
// Values are stored as they are read, so after a 2 the slots read up to then already hold the new
// data; MergeFromReader reads into a separate copy for that reason.
int32_t SaveData::ReadRecord(Ref<BinaryReader> r)
{
    int32_t v;
    if (!TryRead(r.Get(), &v))
        return 2;
    m_iVersionRead = v;
    if (v < kVersion)
        return 1;
    if (!TryRead(r.Get(), &v))
        return 2;
    m_iVersionHashRead = v;
    if (!TryRead(r.Get(), &v))
        return 2;
    m_uAchievements = static_cast<uint32_t>(v);
    for (int32_t pair = 0; pair < kValueCount; ++pair)
    {
        int32_t key, value;
        if (!TryRead(r.Get(), &key) || !TryRead(r.Get(), &value))
            return 2;
        // The subtraction is done in 64 bits because a key near INT32_MIN would overflow in 32.
        // Keys outside the known range are skipped, yet still use up one of the kValueCount pairs.
        const int64_t index = static_cast<int64_t>(key) - kKeyBase;
        if (index >= 0 && index < kValueCount)
            Slot(static_cast<int32_t>(index)) = value;
    }
    return 0;
}

int32_t SaveData::ReadAndApply(Ref<BinaryReader> r)
{
    const int32_t result = ReadRecord(r);
    if (result == 0)
        AfterLoad();
    return result;
}

Ref<System::String> SaveData::GetAccountId()
{
    // Once the platform services run, the account is the current player's.
    PlatformServices& services = PlatformServices::GetInstance();
    if (services.IsStarted())
    {
        // The cast gives null both when there is no current profile and when it is of another
        // kind; either way the default account id is used. The answer can change during a session,
        // which is why callers ask again instead of keeping it.
        auto* profile = dynamic_cast<GameCenterProfile*>(services.GetProfiles()->GetCurrentProfile().Get());
        if (profile == nullptr || profile->playerId.Get() == nullptr || profile->playerId->get_Length() == 0)
            return rt::NewString(kDefaultAccountId);
        return profile->playerId;
    }
    if (s_hPlatformPlayerId.Get() == nullptr)
        return rt::NewString(kDefaultAccountId);
    return s_hPlatformPlayerId;
}

bool SaveData::IsForeignRecord()
{
    // A record that was not loaded for any account is not foreign, whereas SaveAndSync turns such
    // a record away.
    return m_sLoadedAccount.Get() != nullptr && m_sLoadedAccount->get_Length() > 0 &&
           !SameText(m_sLoadedAccount.Get(), GetAccountId().Get());
}

Ref<System::String> SaveData::GetFilePath()
{
    Ref<System::String> folder = ZeruzEngine::Application::get_persistentDataPath();
    const std::string path = rt::ToUtf8(folder.Get()) + "/save_" + social::EscapeName(rt::ToUtf8(GetAccountId().Get())) + ".dat";
    return rt::NewString(path.data(), path.size());
}

int32_t SaveData::LoadFile()
{
    Ref<System::String> path = GetFilePath();
    if (IsEmptyPath(path.Get()) || !System::IO::File::Exists(path))
        return 1;
    return ReadRecord(ReaderOver(System::IO::File::ReadAllBytes(path)));
}

int32_t SaveData::Load()
{
    Ref<System::String> account = GetAccountId();
    // An account without a file starts from defaults, never from the values
    // of the account loaded before it (which would then be saved as its own).
    if (m_sLoadedAccount.Get() != nullptr && !SameText(m_sLoadedAccount.Get(), account.Get()))
        ResetAll();
    // Set before the file is read and whatever the result, so that a new account without a file
    // can still be saved afterwards.
    m_sLoadedAccount = account;
    const int32_t result = LoadFile();
    if (result == 0)
    {
        // ReadRecord has already returned 1 for older versions, so a difference here means a newer
        // one. Its values are dropped for defaults, and AfterLoad then applies those.
        if (m_iVersionRead != kVersion)
            ResetAll();
        AfterLoad();
    }
    return result;
}

Ref<rt::Array<uint8_t>> SaveData::RecordBytes()
{
    // The stream sits on a fixed array and cannot grow, so kRecordBytes must cover what
    // WriteRecord emits: three header values of 4 bytes, then 8 bytes for each of the kValueCount
    // slots. Change the two together.
    Ref<MemoryStream> s = rt::New<MemoryStream>(rt::NewArray<uint8_t>(kRecordBytes));
    WriteRecord(rt::New<BinaryWriter>(s));
    return s->ToArray();
}

// The rename lives in the folder's entries: until they reach the disk, a
// power loss can bring back the old record or no file at all.
static void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder is best effort: a failure here does not turn a finished save into a
    // failed one.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool SaveData::SaveFile()
{
    // The record goes to a temporary file beside the save, reaches the disk
    // and is renamed over it: a crash leaves the old record or the new one.
    Ref<System::String> path = GetFilePath();
    const std::string target = rt::ToUtf8(path.Get());
    // GetFilePath puts a slash before the file name, so rfind finds one. The result of mkdir is
    // ignored because the folder usually exists; if it is really missing, opening the temporary
    // file reports it.
    const std::string folder = target.substr(0, target.rfind('/'));
    ::mkdir(folder.c_str(), 0755);
    Ref<System::String> temp = rt::NewString((target + ".tmp").c_str());
    try
    {
        Ref<rt::Array<uint8_t>> bytes = RecordBytes();
        System::IO::FileStream* f = rt::New<System::IO::FileStream>(temp, 2);
        try
        {
            f->Write(bytes->data(), bytes->get_Length());
            f->Flush();
        }
        catch (...)
        {
            // The stream is closed on the failure path too, before the outer handler tries to
            // delete the file.
            f->Dispose();
            throw;
        }
        f->Dispose();
        System::IO::File::Move(temp, path);
        SyncFolder(folder);
    }
    catch (System::Exception* e)
    {
        // I/O failures become a false result with the temporary file removed; other exceptions go
        // on to the caller.
        if (!RuntimeClassIsSubclassOf(e->rt_class, rt::ClassOf<System::IO::IOException>(), false))
            throw;
        System::IO::File::Delete(temp);
        return false;
    }
    return true;
}

bool SaveData::SaveAndSync()
{
    // Guards against writing one player's progress into another's file when the account has
    // changed since the last Load.
    if (!SameText(m_sLoadedAccount.Get(), GetAccountId().Get()))
        return false;
    const bool saved = SaveFile();
    PlatformServices& services = PlatformServices::GetInstance();
    // The cloud and the services are given the record even when the local write failed; the
    // returned flag speaks for the local file alone.
    if (CloudComponent* cloud = services.GetCloud())
        cloud->Offer(this);
    services.OnSaveData(this);
    return saved;
}

bool SaveData::ToBase64(Ref<System::String>* text)
{
    *text = rt::NewString("");
    try
    {
        *text = System::Convert::ToBase64String(RecordBytes());
    }
    catch (System::Exception*)
    {
        // The text was set to an empty string beforehand, so after a failure the caller holds that
        // and not its earlier value.
        return false;
    }
    return true;
}

int32_t SaveData::FromBase64(Ref<System::String> text)
{
    if (text.Get() == nullptr || text->get_Length() == 0)
        return 1;
    int32_t result;
    try
    {
        result = ReadRecord(ReaderOver(System::Convert::FromBase64String(text)));
    }
    catch (System::Exception*)
    {
        return 2;
    }
    // AfterLoad runs outside the try, so an exception from it reaches the caller instead of being
    // reported as unreadable text.
    if (result == 0)
        AfterLoad();
    return result;
}

bool SaveData::WriteToBuffer(Ref<rt::Array<uint8_t>>* data)
{
    try
    {
        *data = RecordBytes();
    }
    catch (System::Exception*)
    {
        return false;
    }
    return true;
}

int32_t SaveData::LoadFromBytes(Ref<rt::Array<uint8_t>> data)
{
    try
    {
        // Neither this nor FromBase64 changes m_sLoadedAccount, so a later SaveAndSync still goes
        // by the account of the last Load.
        return ReadAndApply(ReaderOver(data));
    }
    catch (System::Exception*)
    {
        return 2;
    }
}

void SaveData::ResetProgress()
{
    m_uAchievements = 0;
    // Slots 0 to 11 are left alone here, which lets progress be wiped without losing the settings;
    // ResetAll adds slots 0 to 10.
    for (int32_t i = 16; i < kValueCount; ++i)
        Slot(i) = 0;
    // This must follow the loop, which has just set slot 16 to 0. The -1 ranks below any real
    // progress, so in MergeFrom a fresh record loses to one that holds 0.
    Slot(16) = -1;
    Slot(12) = -1;
    Slot(13) = 0;
    Slot(14) = 0;
    Slot(15) = -1;
}

void SaveData::ResetAll()
{
    ResetProgress();
    static const int32_t kSettings[11] = {0, 0, 0, 0, 0, 1, 2, 0, 1, -1, 0};
    for (int32_t i = 0; i < 11; ++i)
        Slot(i) = kSettings[i];
}

void SaveData::AfterLoad()
{
    if (m_bDetached)
        return;
    Services::GetLocalization()->SetLanguage(GetValue(0), false);
    // The default account has no platform profile to compare with, so a wait left over from an
    // earlier account is ended instead.
    if (SameText(GetAccountId().Get(), rt::NewString(kDefaultAccountId)))
        StopWaitingForProfile();
    else
        SyncAchievements();
}

namespace
{
// Keeps the record alive while a native callback list holds it: the
// collector does not see those lists.  The handle goes with the last copy
// of the callback.
std::shared_ptr<void> Hold(SaveData* save)
{
    const RuntimeGCHandle handle = RuntimeGCHandleNew(save, false);
    // A shared_ptr built with a deleter runs it even though the pointer is null, so the empty
    // pointer serves purely to count the copies of the callback.
    return std::shared_ptr<void>(nullptr, [handle](void*) { RuntimeGCHandleFree(handle); });
}

ProfileRef CurrentProfile()
{
    PlatformServices& services = PlatformServices::GetInstance();
    return services.IsStarted() ? services.GetProfiles()->GetCurrentProfile() : nullptr;
}
}  // namespace

bool SaveData::HasPlatformAchievement(int32_t b)
{
    ProfileRef profile = CurrentProfile();
    // The range test stands before the shift, because shifting by a negative or too large count is
    // undefined. Without a profile the answer is false.
    return profile != nullptr && b >= 0 && b < kAchievementCount && ((profile->GetAchievementBits() >> b) & 1) != 0;
}

void SaveData::SyncAchievements()
{
    PlatformServices& services = PlatformServices::GetInstance();
    SaveData* self = this;
    if (!services.IsStarted())
    {
        // When the services are not up yet the whole method is queued to run again, so profile and
        // account are looked up afresh at that time.
        services.m_hOnStarted.push_back([self, keep = Hold(this)] { self->SyncAchievements(); });
        return;
    }
    // Ending an earlier wait first keeps repeated calls from leaving several handlers registered,
    // as only one token is remembered.
    StopWaitingForProfile();
    ProfileRef profile = services.GetProfiles()->GetCurrentProfile();
    if (profile == nullptr)
        return;
    if (profile->IsLoaded())
    {
        // Bits are added and none removed. With 0101 here and 0110 on the platform the record
        // becomes 0111, and ReportMissingAchievements then queues achievement 0, the one the
        // platform lacks.
        m_uAchievements |= static_cast<uint32_t>(profile->GetAchievementBits());
        ReportMissingAchievements(profile);
        return;
    }
    m_iProfileToken = services.GetEvents()->ProfileLoaded.Add([self, keep = Hold(this)](const ProfileRef& p) { self->OnProfileLoaded(p); });
    m_bWaitingForProfile = true;
}

void SaveData::OnProfileLoaded(const ProfileRef& profile)
{
    PlatformServices& services = PlatformServices::GetInstance();
    // The event can arrive for another profile, or after the player has changed. Such calls are
    // ignored and the wait goes on.
    if (!services.IsStarted() || profile != services.GetProfiles()->GetCurrentProfile())
        return;
    StopWaitingForProfile();
    m_uAchievements |= static_cast<uint32_t>(profile->GetAchievementBits());
    ReportMissingAchievements(profile);
}

void SaveData::StopWaitingForProfile()
{
    PlatformServices& services = PlatformServices::GetInstance();
    // Stopped services took their events, and the handler, with them.
    if (m_bWaitingForProfile && services.IsStarted())
        services.GetEvents()->ProfileLoaded.Remove(m_iProfileToken);
    // Cleared even when there was nothing to remove, so a second call does no harm.
    m_bWaitingForProfile = false;
    m_iProfileToken = 0;
}

void SaveData::ReportMissingAchievements(const ProfileRef& profile)
{
    PlatformServices& services = PlatformServices::GetInstance();
    if (!services.IsStarted() || profile == nullptr)
        return;
    const int32_t held = profile->GetAchievementBits();
    for (int32_t i = 0; i < kAchievementCount; ++i)
        if (((m_uAchievements >> i) & 1) != 0 && ((held >> i) & 1) == 0)
            services.GetEvents()->QueueCatchUpReport(i, profile);
}

int32_t SaveData::GetBestScore(int32_t s) { return IsSong(s) ? Slot(kSongBase + kSongStride * s) : 0; }

bool SaveData::RaiseBestScore(int32_t s, int32_t score)
{
    if (!IsSong(s) || score <= GetBestScore(s))
        return false;
    // Reached only for a valid song and a strictly higher score, so equalling the best changes
    // nothing and returns false.
    Slot(kSongBase + kSongStride * s) = score;
    return true;
}

int32_t SaveData::GetRankThreshold(int32_t s, int32_t k)
{
    // Within a song's block, counted from slot 21 for song 0, three thresholds come first,
    // followed by the rank bits at 24, the flags at 25 and the clear score at 26.
    return IsSong(s) && k >= 0 && k <= 2 ? Slot(21 + kSongStride * s + k) : 0;
}

bool SaveData::IsThresholdReached(int32_t s, int32_t k)
{
    // A threshold of 0 counts as reached here even with a best score of 0, unlike in RankForScore,
    // which skips it.
    return IsSong(s) && k >= 0 && k <= 2 && GetBestScore(s) >= GetRankThreshold(s, k);
}

int32_t SaveData::RankForScore(int32_t s, int32_t score)
{
    // A threshold of 0 is one the song list never filled: it ranks nothing,
    // so a song without thresholds gives no rank at all.
    if (IsSong(s))
        for (int32_t k = 0; k < 3; ++k)
        {
            // Rank 0 is tried first and is the best. With thresholds 900, 0 and 300, a score of
            // 500 misses the first, skips the second and gets rank 2.
            const int32_t threshold = GetRankThreshold(s, k);
            if (threshold > 0 && score >= threshold)
                return k;
        }
    return INT32_MAX;
}

int32_t SaveData::GetBestRank(int32_t s)
{
    if (IsSong(s))
        for (int32_t k = 0; k < 3; ++k)
            if ((Slot(24 + kSongStride * s) >> k) & 1)
                return k;
    return INT32_MAX;
}

int32_t SaveData::GetSongFlags(int32_t s) { return IsSong(s) ? Slot(25 + kSongStride * s) : 0; }

bool SaveData::SetSongFlags(int32_t s, int32_t bits)
{
    if (!IsSong(s))
        return false;
    Slot(25 + kSongStride * s) = bits;
    return true;
}

bool SaveData::CountFlagsAtLeast(int32_t s, int32_t n)
{
    // Just the low eight flags are counted. Flags of 0x107 keep 0x07 after the mask, which is
    // three.
    return __builtin_popcount(static_cast<uint32_t>(GetSongFlags(s)) & 0xFF) >= n;
}

int32_t SaveData::GetClearScore(int32_t s) { return IsSong(s) ? Slot(26 + kSongStride * s) : 0; }

bool SaveData::IsCleared(int32_t s) { return IsSong(s) && GetBestScore(s) >= GetClearScore(s); }

bool SaveData::SetUnlockProgress(int32_t n)
{
    // The unsigned cast rejects negative numbers as well, since -1 becomes 4294967295. The unset
    // value -1 therefore comes back through a reset and not through this method.
    if (static_cast<uint32_t>(n) > 31)
        return false;
    Slot(16) = n;
    return true;
}

void SaveData::SetAchievement(int32_t b, bool on)
{
    const uint32_t bit = 1u << (static_cast<uint32_t>(b) & 31);
    if (!on)
    {
        // Switching an achievement off changes the local bit and tells the platform nothing.
        m_uAchievements &= ~bit;
        return;
    }
    m_uAchievements |= bit;
    if (!m_bDetached && !HasPlatformAchievement(b))
        PlatformServices::GetInstance().QueueAchievementReport(b);
}

bool SaveData::IsHintPending(int32_t h)
{
    // Hints below 12 depend on slot 17 and the rest on slot 18; the hint is pending while that
    // slot is above 0 and its own achievement bit is not yet set.
    return !HasAchievement(h) && Slot(h < 12 ? 17 : 18) > 0;
}

bool SaveData::MaxMerge(Ref<SaveData> other, int32_t index)
{
    if (other->Slot(index) <= Slot(index))
        return false;
    Slot(index) = other->Slot(index);
    return true;
}

// The result is a bit set of what the other record added: 2 achievements, 4 scores, 8 song flags,
// and 16, 32 and 64 for slots 19, 16 and 10. Zero means nothing new, so merging the same record
// twice gives 0 the second time. Thresholds and clear scores stay as they are here.
int32_t SaveData::MergeFrom(Ref<SaveData> other)
{
    int32_t result = 0;
    for (int32_t s = 0; s < kSongCount; ++s)
    {
        if (other->GetBestScore(s) > GetBestScore(s))
        {
            RaiseBestScore(s, other->GetBestScore(s));
            result |= 4;
        }
        const int32_t mine = GetSongFlags(s), theirs = other->GetSongFlags(s);
        // Only flags missing here count as news. With 0011 here and 0110 there, the test leaves
        // 0100 and the merged flags become 0111.
        if ((theirs & ~mine) != 0)
        {
            SetSongFlags(s, mine | theirs);
            result |= 8;
        }
    }
    if (MaxMerge(other, 19))
        result |= 16;
    if (MaxMerge(other, 16))
        result |= 32;
    if (MaxMerge(other, 10))
        result |= 64;
    if ((other->m_uAchievements & ~m_uAchievements) != 0)
    {
        m_uAchievements |= other->m_uAchievements;
        result |= 2;
    }
    return result;
}

int32_t SaveData::MergeFromReader(Ref<BinaryReader> r)
{
    Ref<SaveData> copy = rt::New<SaveData>(true);
    // The value 1 for a record cut short is free because MergeFrom does not use that bit. An older
    // version leaves the copy at its defaults, and those are merged.
    if (copy->ReadRecord(r) == 2)
        return 1;
    return MergeFrom(copy);
}

int32_t SaveData::MergeFromBytes(Ref<rt::Array<uint8_t>> data)
{
    if (data.Get() == nullptr || data->get_Length() == 0)
        return 0;
    try
    {
        return MergeFromReader(ReaderOver(data));
    }
    catch (System::Exception*)
    {
        return 1;
    }
}

int32_t SaveData::MergeFromBase64(Ref<System::String> text)
{
    if (text.Get() == nullptr || text->get_Length() == 0)
        return 0;
    // Bad text is a corrupt copy like any other: it merges nothing.
    try
    {
        return MergeFromReader(ReaderOver(System::Convert::FromBase64String(text)));
    }
    catch (System::Exception*)
    {
        return 1;
    }
}
}  // namespace Game

void Game::SaveData::rt_Describe(rt::ClassBuilder<SaveData>& b)
{
    // The names are separate strings from the member pointers, so renaming a member does not
    // rename it here.
    b.Field("m_uAchievements", &SaveData::m_uAchievements, rt::kFieldPrivate)
        .Field("m_hValues", &SaveData::m_hValues, rt::kFieldPrivate)
        .Field("m_iVersionRead", &SaveData::m_iVersionRead, rt::kFieldPrivate)
        .Field("m_iVersionHashRead", &SaveData::m_iVersionHashRead, rt::kFieldPrivate)
        .Field("m_iVersionHash", &SaveData::m_iVersionHash, rt::kFieldPrivate)
        .Field("m_iTransient9", &SaveData::m_iTransient9, rt::kFieldPrivate)
        .Field("m_iTransient8", &SaveData::m_iTransient8, rt::kFieldPrivate)
        .Field("m_bWaitingForProfile", &SaveData::m_bWaitingForProfile, rt::kFieldPrivate)
        .Field("m_bDetached", &SaveData::m_bDetached, rt::kFieldPrivate)
        .Field("m_sLoadedAccount", &SaveData::m_sLoadedAccount, rt::kFieldPrivate)
        .Method<&SaveData::GetValue>("GetValue")
        .Method<&SaveData::SetValue>("SetValue")
        .Method<&SaveData::Load>("Load")
        .Method<&SaveData::SaveAndSync>("SaveAndSync")
        .Method<&SaveData::RaiseBestScore>("RaiseBestScore")
        .Method<&SaveData::GetBestScore>("GetBestScore");
}

ZERUZ_REGISTER(Game::SaveData)
