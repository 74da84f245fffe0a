/*
 * Runs the game's link to the platform's player, achievement and key-value services, and is driven
 * once per PlatformServices::Update. The provider turns client messages into state, the
 * ProfileManager collects changes to the profiles, and PlatformEvents queues achievement reports
 * and results until Dispatch raises them. Client messages arrive through PlatformBridgeReceiver,
 * which finds the running bridge or cloud through the singleton and so does nothing while the
 * services are stopped. Start must build the provider before the profiles, since the provider
 * creates them. Within an update, changes are polled, then processed, and events go out last.
 */
#include "game/services/PlatformServices.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "game/services/KeyValueCloud.h"
#include "game/services/SaveData.h"
#include "platform/social/SocialClient.h"
#include "platform/managed/Metadata.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
// The position in this table is the achievement's bit in the profile word, so entry 3 is bit 3
// (value 8). Reordering entries would change the meaning of bits the profiles already hold.
const char* const kAchievementIds[24] = {
    "zeruz.ach.a00", "zeruz.ach.a01", "zeruz.ach.a02", "zeruz.ach.a03", "zeruz.ach.a04", "zeruz.ach.a05",
    "zeruz.ach.a06", "zeruz.ach.a07", "zeruz.ach.a08", "zeruz.ach.a09", "zeruz.ach.a10", "zeruz.ach.a11",
    "zeruz.ach.a12", "zeruz.ach.a13", "zeruz.ach.a14", "zeruz.ach.a15", "zeruz.ach.a16", "zeruz.ach.a17",
    "zeruz.ach.a18", "zeruz.ach.a19", "zeruz.ach.a20", "zeruz.ach.a21", "zeruz.ach.a22", "zeruz.ach.a23",
};
// Stands outside the table and therefore has no bit: its result only frees the reporting slot and
// resolves nothing.
const char* const kProgressAchievementId = "zeruz.ach.progress";

// --- profiles ---------------------------------------------------------------

void PlatformProfile::Ctor()
{
    m_hName = rt::NewString("");
    // The default id marks a profile that no player owns yet.
    m_hPlayerId = rt::NewString(kDefaultPlayerId);
    // No slot yet. UpdateProfiles assigns the real number, and until then ProcessChanges refuses
    // to make this profile current.
    m_iNumber = -1;
}

void PlatformProfile::Reset()
{
    // Bits 0x0300000F become 0x02000000: the achievements and the loaded mark go, while the
    // announced mark stays so that the profile is not announced as new a second time. The slot
    // number is left alone as well.
    m_uBits &= kKeptBit;
    m_hName = rt::NewString("");
    m_hPlayerId = rt::NewString(kDefaultPlayerId);
}

void GameCenterProfile::Ctor()
{
    PlatformProfile::Ctor();
    // Empty text compares equal to the empty id of a client that knows no player, so
    // UpdateProfiles sees no identity change in that case.
    playerId = rt::NewString("");
}

void GameCenterProfile::Reset()
{
    PlatformProfile::Reset();
    playerId = rt::NewString("");
}

// Works on the UTF-8 bytes, so a character of two bytes becomes two underscores. The id "A:_12-b"
// gives the key "A__12_b_save", while playerId keeps the original text for comparison with the
// client's id. A null id is taken as empty and gives the key "_save".
void GameCenterProfile::TakeIdentity(Ref<System::String> id)
{
    playerId = id.Get() != nullptr ? id : rt::NewString("");
    std::string k = GetTeamPlayerId();
    for (char& c : k)
    {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep)
            c = '_';
    }
    k += kKeySuffix;
    m_hPlayerId = rt::NewString(k.data(), k.size());
}

// Asks the provider for each profile, so the services must already hold their provider when this
// runs.
ProfileManager::ProfileManager(PlatformServices* services) : m_hServices(services)
{
    m_hProfiles = rt::NewArray<ProfileRef>(kProfileCount);
    // The manager is a native object, so this handle keeps the managed array, and through it the
    // profiles, alive until the destructor frees it.
    m_hRoot = RuntimeGCHandleNew(reinterpret_cast<RuntimeObject*>(m_hProfiles.Get()), false);
    for (int32_t i = 0; i < kProfileCount; ++i)
        m_hProfiles->data()[i] = services->GetProvider()->CreateProfile();
}

ProfileManager::~ProfileManager() { RuntimeGCHandleFree(m_hRoot); }

// The index moves at once, but handlers hear of it only at the next ProcessChanges. Returns false,
// with nothing queued, for an index out of range or the one already current.
bool ProfileManager::SetCurrentIndex(int32_t index)
{
    if (index < 0 || index >= kProfileCount || index == m_iCurrent)
        return false;
    // Queued before the index moves, because GetCurrentProfile must still return the old profile
    // here and the new one below.
    m_hChanges.push_back({GetCurrentProfile(), kProfileNoLongerCurrent});
    m_iCurrent = index;
    m_hChanges.push_back({GetCurrentProfile(), kProfileBecameCurrent});
    return true;
}

bool ProfileManager::SetCurrentProfile(const ProfileRef& profile)
{
    for (int32_t i = 0; i < kProfileCount; ++i)
        if (m_hProfiles->data()[i] == profile)
            return SetCurrentIndex(i);
    return false;
}

void ProfileManager::Poll() { m_hServices->GetProvider()->UpdateProfiles(m_hProfiles->data(), m_hChanges); }

// Applies the collected changes to the profiles first and raises the event afterwards, so handlers
// see the profiles in their new state.
void ProfileManager::ProcessChanges()
{
    for (const ProfileChange& c : m_hChanges)
    {
        // Reset comes before the identity flag is set below; the other way round it would wipe
        // that bit again, as it keeps only the announced one.
        if (c.flags & kProfileReset)
            c.profile->Reset();
        // With several such entries the last one wins. The range test skips a profile whose number
        // is still -1.
        if ((c.flags & kProfileBecameCurrent) && c.profile->GetNumber() >= 0 && c.profile->GetNumber() < kProfileCount)
            m_iCurrent = c.profile->GetNumber();
        if (c.flags & kProfileIdentityChanged)
            c.profile->m_uBits |= PlatformProfile::kIdentityChangedBit;
    }
    if (!m_hChanges.empty() && ProfilesChanged.HasHandlers())
        ProfilesChanged.Raise(m_hChanges);
    m_hChanges.clear();
}

// --- events -----------------------------------------------------------------

void PlatformEvents::Queue(int32_t index, const ProfileRef& profile, int64_t flag)
{
    // The range test has to come before the shift, which is undefined for an index of 32 or more.
    // An achievement the profile already holds is dropped here, so it is not reported again.
    if (!profile || index < 0 || index >= 24 || (profile->GetAchievementBits() >> index) & 1)
        return;
    // The index fills the low 32 bits and the flag is combined with it. Going through uint32_t
    // keeps the upper half zero, and TakeReports gets the index back by masking with 0xFFFFFFFF.
    m_hNewReportQueue.push_back({profile, static_cast<int64_t>(static_cast<uint32_t>(index)) | flag});
}

void PlatformEvents::Dispatch()
{
    if (!m_hNewReportQueue.empty())
    {
        if (AchievementQueued.HasHandlers())
            for (const Report& r : m_hNewReportQueue)
                AchievementQueued.Raise(r.profile, r.packed);
        // The provider takes this queue earlier in an update than Dispatch runs, so a report moved
        // here reaches it on the next update.
        m_hReportQueue.insert(m_hReportQueue.end(), m_hNewReportQueue.begin(), m_hNewReportQueue.end());
        m_hNewReportQueue.clear();
    }
    if (!m_hResolvedQueue.empty())
    {
        std::vector<Resolved> resolved;
        // Swapped out first, so results that a handler adds stay in the member for the next
        // Dispatch and do not disturb this loop.
        resolved.swap(m_hResolvedQueue);
        if (AchievementResolved.HasHandlers())
            for (const Resolved& r : resolved)
            {
                // The bit is set before the event is raised, so a handler that asks the profile
                // already finds the achievement held.
                if (r.success)
                    r.profile->AddAchievementBits(1u << r.index);
                AchievementResolved.Raise(r.profile, r.index, r.success);
            }
    }
    if (!m_hLoadedQueue.empty())
    {
        std::vector<ProfileRef> loaded;
        loaded.swap(m_hLoadedQueue);
        if (ProfileLoaded.HasHandlers())
            for (const ProfileRef& p : loaded)
                ProfileLoaded.Raise(p);
    }
}

// --- cloud base -------------------------------------------------------------

void CloudComponent::Start()
{
    // Needs the ProfileManager to exist. The token is kept so that Stop can remove this handler,
    // whose lambda holds a plain pointer to the component.
    m_iProfilesToken = m_hServices->GetProfiles()->ProfilesChanged.Add([this](const ProfileChanges& c) { OnProfilesChanged(c); });
    m_hProfile = m_hServices->GetProfiles()->GetCurrentProfile();
}

void CloudComponent::Stop()
{
    if (m_iProfilesToken)
        m_hServices->GetProfiles()->ProfilesChanged.Remove(m_iProfilesToken);
    // Zero stands for not subscribed, so a second Stop removes nothing.
    m_iProfilesToken = 0;
    Reset();
}

void CloudComponent::Update()
{
    if (m_bActive && HasPending())
        Upload();
}

// A new current profile replaces the one followed here and drops the state kept for the old one. A
// reset or a new identity matters only on the followed profile; the same change on another profile
// is ignored.
void CloudComponent::OnProfilesChanged(const ProfileChanges& changes)
{
    for (const ProfileChange& c : changes)
    {
        if (c.flags & kProfileBecameCurrent)
        {
            m_hProfile = c.profile;
            Reset();
        }
        else if (c.profile == m_hProfile && (c.flags & (kProfileIdentityChanged | kProfileReset)))
            Reset();
    }
}

// --- offline provider -------------------------------------------------------

void PlatformProvider::TakeReports(std::vector<PlatformEvents::Report>& reports)
{
    for (const PlatformEvents::Report& r : reports)
    {
        const int32_t index = static_cast<int32_t>(r.packed & 0xFFFFFFFF);
        // Offline there is nobody to wait for. A catch-up report sets the bit silently, while any
        // other is queued as resolved with success and so raises an event in Dispatch.
        if (r.packed & kCatchUpReport)
            r.profile->AddAchievementBits(1u << index);
        else
            m_hServices->GetEvents()->QueueResolved(r.profile, index, true);
    }
    // The caller's own queue is passed by reference, so clearing it is what consumes the reports;
    // otherwise they would be handled again on each update.
    reports.clear();
}

void PlatformProvider::UpdateProfiles(ProfileRef* profiles, ProfileChanges& changes)
{
    for (int32_t i = 0; i < ProfileManager::kProfileCount; ++i)
    {
        // The announced bit survives Reset, so each profile passes this point once.
        if (profiles[i]->IsAnnounced())
            continue;
        profiles[i]->m_iNumber = i;
        profiles[i]->m_uBits |= PlatformProfile::kAnnouncedBit;
        changes.push_back({profiles[i], i == 0 ? 11 : 3});
    }
}

ProfileRef PlatformProvider::CreateProfile()
{
    Ref<PlatformProfile> p = rt::New<PlatformProfile>();
    const passwd* pw = ::getpwuid(::getuid());
    // getpwuid returns null when the user has no entry, and the name in an entry can be empty;
    // both cases fall back to the default name.
    p->m_hName = rt::NewString(pw && pw->pw_name && *pw->pw_name ? pw->pw_name : kDefaultProfileName);
    // Loaded with no achievements, as this provider has nothing to fetch them from.
    p->MarkLoaded(0);
    return p;
}

// --- the client's messages -------------------------------------------------

namespace Z = ZeruzEngine;

namespace
{

// An object[] argument, else null.
rt::Array<System::Object*>* AsObjects(System::Object* o)
{
    // Only a one-dimensional array whose element class is exactly Object passes. An array of
    // strings is refused, although its elements are objects too. The cast below relies on this
    // test.
    if (o == nullptr || o->rt_class == nullptr || o->rt_class->rank != 1 || o->rt_class->elementClass != rt::ClassOf<System::Object>())
        return nullptr;
    return reinterpret_cast<rt::Array<System::Object*>*>(o);
}

std::string TextOf(System::Object* o)
{
    auto* s = dynamic_cast<System::String*>(o);
    return s != nullptr ? rt::ToUtf8(s) : std::string();
}

PlatformBridge* RunningBridge()
{
    PlatformServices& services = PlatformServices::GetInstance();
    // The provider is looked at only once the services are started. The cast gives null for a
    // provider of another kind, which the handlers treat like no bridge at all.
    return services.IsStarted() ? dynamic_cast<PlatformBridge*>(services.GetProvider()) : nullptr;
}

KeyValueCloud* RunningCloud()
{
    PlatformServices& services = PlatformServices::GetInstance();
    return services.IsStarted() ? dynamic_cast<KeyValueCloud*>(services.GetCloud()) : nullptr;
}
}  // namespace

// The script of the bridge's object.  Messages that arrive while no bridge
// runs (after a stop) find nobody to take them and are dropped here.
struct PlatformBridgeReceiver : Z::MonoBehaviour
{
    // Static, so the object is shared by successive starts of the services and is not made again
    // for each of them.
    static inline Ref<Z::GameObject> s_hObject;

    // The object lives for the process, across scene loads; one destroyed
    // by someone else is made again.
    static void Ensure()
    {
        if (s_hObject)
            return;
        // The name must be the one PlatformBridge::Start gives the client as its receiver, since
        // that is how messages find this object.
        s_hObject = rt::New<Z::GameObject>(rt::NewString(kBridgeObjectName));
        Z::Object::DontDestroyOnLoad(s_hObject.Get());
        s_hObject->AddComponent<PlatformBridgeReceiver>();
    }

    void OnAuthenticated(Ref<System::Object>)
    {
        if (PlatformBridge* b = RunningBridge())
            b->OnAuthenticated();
    }
    void OnAuthenticationLost(Ref<System::Object>)
    {
        if (PlatformBridge* b = RunningBridge())
            b->OnAuthenticationLost();
    }
    void OnPlayerChanged(Ref<System::Object>)
    {
        if (PlatformBridge* b = RunningBridge())
            b->OnPlayerChanged();
    }
    // (identifier, completed) pairs; malformed entries are skipped.
    void OnAchievementsLoaded(Ref<System::Object> list)
    {
        PlatformBridge* b = RunningBridge();
        rt::Array<System::Object*>* entries = AsObjects(list.Get());
        if (b == nullptr || entries == nullptr)
            return;
        std::vector<social::AchievementRecord> records;
        for (int32_t i = 0; i < entries->get_Length(); ++i)
        {
            rt::Array<System::Object*>* pair = AsObjects(entries->data()[i]);
            if (pair == nullptr || pair->get_Length() != 2 || dynamic_cast<System::String*>(pair->data()[0]) == nullptr)
                continue;
            System::Object* done = pair->data()[1];
            // Only a boxed int32 other than zero counts as completed. A null or a value of another
            // type is taken as not completed, and the entry is still kept.
            const bool completed = done != nullptr && done->rt_class == rt::ClassOf<int32_t>() && rt::Unbox<int32_t>(done) != 0;
            records.push_back({TextOf(pair->data()[0]), completed});
        }
        b->OnAchievementsLoaded(records);
    }
    void OnReportSucceeded(Ref<System::Object>)
    {
        if (PlatformBridge* b = RunningBridge())
            b->OnReportResult(true);
    }
    void OnReportFailed(Ref<System::Object>)
    {
        if (PlatformBridge* b = RunningBridge())
            b->OnReportResult(false);
    }
    // Each entry that is a text is a changed key.
    void OnStoreChanged(Ref<System::Object> list)
    {
        KeyValueCloud* cloud = RunningCloud();
        rt::Array<System::Object*>* entries = AsObjects(list.Get());
        if (cloud == nullptr || entries == nullptr)
            return;
        std::vector<std::string> keys;
        for (int32_t i = 0; i < entries->get_Length(); ++i)
            if (dynamic_cast<System::String*>(entries->data()[i]) != nullptr)
                keys.push_back(TextOf(entries->data()[i]));
        cloud->OnStoreChanged(keys);
    }
    void OnIdentityChanged(Ref<System::Object>) { KeyValueCloud::OnIdentityChanged(); }

    ZERUZ_CLASS(PlatformBridgeReceiver, Z::MonoBehaviour, "Game.dll", "Game", "PlatformBridgeReceiver")
    {
        // The handlers are registered under the client's own message constants, so sender and
        // receiver share one set of names.
        b.Method<&PlatformBridgeReceiver::OnAuthenticated>(social::Client::kAuthenticated)
            .Method<&PlatformBridgeReceiver::OnAuthenticationLost>(social::Client::kAuthenticationLost)
            .Method<&PlatformBridgeReceiver::OnPlayerChanged>(social::Client::kPlayerChanged)
            .Method<&PlatformBridgeReceiver::OnAchievementsLoaded>(social::Client::kAchievementsLoaded)
            .Method<&PlatformBridgeReceiver::OnReportSucceeded>(social::Client::kReportSucceeded)
            .Method<&PlatformBridgeReceiver::OnReportFailed>(social::Client::kReportFailed)
            .Method<&PlatformBridgeReceiver::OnStoreChanged>(social::Client::kStoreChanged)
            .Method<&PlatformBridgeReceiver::OnIdentityChanged>(social::Client::kIdentityChanged);
    }
};

// --- the platform's provider ------------------------------------------------

PlatformBridge::PlatformBridge(PlatformServices* services) : PlatformProvider(services)
{
    for (int32_t i = 0; i < 24; ++i)
        m_hAchievementIds.emplace_back(i, kAchievementIds[i]);
}

void PlatformBridge::Start()
{
    // Returning before m_bActive is set leaves the client without a receiver or a sign-in request.
    if (!social::IsSupportedPlatform(ZeruzEngine::Application::get_platform()))
        return;
    m_bActive = true;
    // The client answers with messages to the bridge's own object.
    PlatformBridgeReceiver::Ensure();
    social::Client& c = social::Client::Get();
    // The receiver is named before the sign-in is requested, so the answer has somewhere to go.
    c.SetReceiver(kBridgeObjectName);
    m_iAuthState = 1;
    c.Authenticate(true, true, false, false);
    c.SetAccessPointLocation(0);
    c.SetAccessPointHighlights(false);
}

void PlatformBridge::OnAuthenticated()
{
    m_iAuthState = 2;
    // Makes the next UpdateProfiles look at announced profiles too, which it otherwise skips.
    m_bProfilesDirty = true;
}

// Forgets everything tied to the signed-in player: waiting reports, the one in flight and the
// fetched mask. Fetch state 0 makes Update fetch afresh after the next sign-in, and the dirty flag
// lets UpdateProfiles reset the profiles once.
void PlatformBridge::OnAuthenticationLost()
{
    m_bProfilesDirty = true;
    m_iFetchState = 0;
    m_iAuthState = 4;
    m_hReportIds.clear();
    m_sReporting.clear();
    m_iFetchedMask = 0;
    m_bFetched = false;
}

void PlatformBridge::OnAchievementsLoaded(const std::vector<social::AchievementRecord>& records)
{
    m_bFetched = true;
    for (const social::AchievementRecord& r : records)
    {
        if (std::string(kProgressAchievementId).find(r.identifier) != std::string::npos)
            continue;
        const int32_t index = LookUp(r.identifier);
        // Completed bits gather in the mask until ApplyFetch takes them: indices 0 and 3 give 9.
        // An index of 24 means LookUp found nothing.
        if (index < 24 && r.completed)
            m_iFetchedMask |= 1 << index;
    }
}

int32_t PlatformBridge::LookUp(const std::string& identifier) const
{
    for (const auto& [index, id] : m_hAchievementIds)
        if (id.find(identifier) != std::string::npos)
            return index;
    return 24;
}

// Moves through the fetch states once signed in: 0 asks for the achievements, 1 waits for the
// answer, and 2, set by ApplyFetch, also sends reports. Reports therefore wait until the first
// answer has been applied.
void PlatformBridge::Update()
{
    if (!m_bActive)
        return;
    // What the client has for earlier frames goes out as messages, which
    // reach the bridge's object at the end of this frame.
    social::Client::Get().Pump();
    if (m_iAuthState != 2)
        return;
    if (m_iFetchState == 0)
    {
        m_iFetchState = 1;
        social::Client::Get().FetchAchievements();
    }
    else if (m_iFetchState == 1)
        ApplyFetch();
    else
    {
        ApplyFetch();
        ReportNext();
    }
}

void PlatformBridge::ApplyFetch()
{
    if (!m_bFetched)
        return;
    m_bFetched = false;
    ProfileManager* pm = m_hServices->GetProfiles();
    ProfileRef current = pm->GetCurrentProfile();
    // Read before the loop below, which marks the profiles as loaded.
    const bool wasLoaded = current->IsLoaded();
    int32_t newBits = 0;
    for (int32_t i = 0; i < ProfileManager::kProfileCount; ++i)
    {
        ProfileRef p = pm->GetProfile(i);
        if (!dynamic_cast<GameCenterProfile*>(p.Get()))
            continue;
        // Must be worked out before MarkLoaded adds the same bits. With 0b0111 fetched and 0b0001
        // held, newBits is 0b0110, so indices 1 and 2 are new.
        if (p->GetNumber() == 0)
            newBits = m_iFetchedMask & ~static_cast<int32_t>(p->GetAchievementBits());
        p->MarkLoaded(m_iFetchedMask);
    }
    PlatformEvents* events = m_hServices->GetEvents();
    // The first answer for a profile not yet loaded is announced as one loaded event. Later
    // answers raise a resolved event for each new bit instead.
    if (m_iFetchState == 1 && !wasLoaded)
        events->QueueLoaded(current);
    else
        for (int32_t i = 0; i < 24; ++i)
            if ((newBits >> i) & 1)
                events->QueueResolved(current, i, true);
    m_iFetchedMask = 0;
    m_iFetchState = 2;
}

void PlatformBridge::ReportNext()
{
    // One report is in flight at a time. m_sReporting holds its id until OnReportResult or a lost
    // sign-in clears it, and an empty text means the slot is free.
    if (!m_sReporting.empty() || m_hReportIds.empty())
        return;
    m_sReporting = m_hReportIds.front();
    m_hReportIds.erase(m_hReportIds.begin());
    social::Client::Get().ReportAchievement(m_sReporting, 100.0);
}

void PlatformBridge::OnReportResult(bool success)
{
    // A failed report still marks the achievement held: it is not retried.
    if (!m_sReporting.empty() && m_sReporting != kProgressAchievementId)
    {
        const int32_t index = LookUp(m_sReporting);
        if (index < 24)
        {
            ProfileManager* pm = m_hServices->GetProfiles();
            for (int32_t i = 0; i < ProfileManager::kProfileCount; ++i)
                if (ProfileRef p = pm->GetProfile(i); dynamic_cast<GameCenterProfile*>(p.Get()))
                    p->AddAchievementBits(1u << index);
            // The event carries the real outcome, although the bit has been set in either case.
            m_hServices->GetEvents()->QueueResolved(pm->GetCurrentProfile(), index, success);
        }
    }
    m_sReporting.clear();
}

void PlatformBridge::TakeReports(std::vector<PlatformEvents::Report>& reports)
{
    for (const PlatformEvents::Report& r : reports)
    {
        // The low half is the index; the flag in the packed value is not looked at here, so
        // catch-up reports are sent like any other.
        const int32_t index = static_cast<int32_t>(r.packed & 0xFFFFFFFF);
        for (const auto& [i, id] : m_hAchievementIds)
            if (i == index)
            {
                m_hReportIds.push_back(id);
                break;
            }
    }
    reports.clear();
}

// Brings the profiles in line with the client's player and records what changed. It runs while
// signed in, and once after the sign-in is lost: that pass resets the profiles and clears the
// dirty flag, so later calls return at the top.
void PlatformBridge::UpdateProfiles(ProfileRef* profiles, ProfileChanges& changes)
{
    const bool authenticated = m_iAuthState == 2;
    if (!authenticated && !(m_iAuthState == 4 && m_bProfilesDirty))
        return;
    bool retry = false;
    social::Client& client = social::Client::Get();
    for (int32_t i = 0; i < ProfileManager::kProfileCount; ++i)
    {
        // The unchecked cast relies on the array holding only GameCenterProfile objects.
        auto* p = static_cast<GameCenterProfile*>(profiles[i].Get());
        const bool announced = p->IsAnnounced();
        if (announced && !m_bProfilesDirty)
            continue;
        p->m_iNumber = i;
        int32_t f = kProfileReset;
        if (authenticated)
        {
            const std::string id = client.TeamPlayerId();
            int32_t h = 0;
            if (id != p->GetTeamPlayerId())
            {
                h = kProfileReset;
                if (!id.empty())
                {
                    p->TakeIdentity(rt::NewString(id.data(), id.size()));
                    const std::string alias = client.PlayerAlias();
                    p->m_hName = rt::NewString(alias.data(), alias.size());
                    m_bProgressReported = false;
                    // Replaces the reset flag set above. With it left in, ProcessChanges would
                    // call Reset and wipe the identity and name just taken. It stays in place only
                    // when the id has become empty.
                    h = kProfileIdentityChanged;
                }
            }
            // A signed-in player whose team id is not known yet is looked
            // at again on every update until the id arrives.
            if (id.empty())
                retry = true;
            // An announced profile reports just its identity change, or nothing when h is 0. A new
            // one is added as well, and slot 0 also becomes the current profile.
            f = announced ? h : h + kProfileAdded + (i == 0 ? kProfileBecameCurrent : 0);
        }
        p->m_uBits |= PlatformProfile::kAnnouncedBit;
        if (f != 0)
            changes.push_back({profiles[i], f});
    }
    m_bProfilesDirty = retry;
}

void PlatformBridge::ShowAchievements()
{
    if (m_bActive)
        social::Client::Get().ShowAchievementsScreen();
}

std::unique_ptr<CloudComponent> PlatformBridge::CreateCloud() { return std::make_unique<KeyValueCloud>(m_hServices); }

void PlatformBridge::OnSaveData(SaveData* save)
{
    // Queued once per identity: taking a new identity in UpdateProfiles clears the flag. Nothing
    // happens before sign-in or while the save data shows no progress, so a later call can still
    // queue it.
    if (m_iAuthState == 2 && !m_bProgressReported && save && save->GetUnlockProgress() > 0)
    {
        m_hReportIds.push_back(kProgressAchievementId);
        m_bProgressReported = true;
    }
}

void PlatformBridge::SetAccessPointActive(bool on)
{
    // Remembered even when the bridge is inactive; only the call to the client depends on
    // m_bActive.
    m_bAccessPointActive = on;
    if (m_bActive)
        social::Client::Get().SetAccessPointActive(on);
}

bool PlatformBridge::IsPresentingPlatformUI() { return m_bActive && social::Client::Get().IsAccessPointPresenting(); }

void PlatformBridge::TriggerAccessPoint()
{
    if (m_bActive)
        social::Client::Get().TriggerAccessPoint();
}

// --- the services -----------------------------------------------------------

PlatformServices& PlatformServices::GetInstance()
{
    // Made on first use and not deleted, so it stays valid while other static objects are
    // destroyed at exit.
    static PlatformServices* instance = new PlatformServices();
    return *instance;
}

// The order matters: the provider comes first because the ProfileManager takes its profiles from
// it, and the cloud comes after the profiles because its Start subscribes to them. A second call
// while running does nothing.
void PlatformServices::Start()
{
    if (m_bStarted)
        return;
    m_hProvider = std::make_unique<PlatformBridge>(this);
    m_hProvider->Start();
    m_hProfiles = std::make_unique<ProfileManager>(this);
    m_hEvents = std::make_unique<PlatformEvents>(this);
    m_hCloud = m_hProvider->CreateCloud();
    // Set before the first Update, which returns at once without it.
    m_bStarted = true;
    m_hCloud->Start();
    Update();
    std::vector<std::function<void()>> started;
    // The list is moved out before the calls, so each callback runs once and one that adds to the
    // list does not disturb the loop.
    started.swap(m_hOnStarted);
    for (auto& f : started)
        f();
}

// The cloud stops first, while the ProfileManager it unsubscribes from still exists. The parts are
// then released in the reverse of the order Start made them. The null tests allow a call when
// nothing was started.
void PlatformServices::Stop()
{
    if (m_hCloud)
        m_hCloud->Stop();
    if (m_hProvider)
        m_hProvider->Shutdown();
    // Cleared before the parts are released, so that messages and calls arriving from here on are
    // turned away.
    m_bStarted = false;
    m_hCloud.reset();
    m_hEvents.reset();
    m_hProfiles.reset();
    m_hProvider.reset();
}

// Poll comes before ProcessChanges, so provider changes are applied in the same update. Reports
// are taken after the provider's own update, so the bridge sends one on a later update at the
// earliest.
void PlatformServices::Update()
{
    if (!m_bStarted)
        return;
    m_hProvider->Update();
    m_hProfiles->Poll();
    m_hProvider->TakeReports(m_hEvents->ReportQueue());
    m_hCloud->Update();
    m_hProfiles->ProcessChanges();
    m_hEvents->Dispatch();
}

void PlatformServices::QueueAchievementReport(int32_t index)
{
    // The current profile is captured now, so a later switch does not move the report to another
    // player.
    if (m_bStarted)
        m_hEvents->QueueReport(index, m_hProfiles->GetCurrentProfile());
}

void PlatformServices::ShowAchievements()
{
    if (m_bStarted)
        m_hProvider->ShowAchievements();
}
void PlatformServices::SetAccessPointActive(bool on)
{
    if (m_bStarted)
        m_hProvider->SetAccessPointActive(on);
}
// The started test comes first because the provider is null until Start and again after Stop; the
// other forwarding methods here rely on the same test.
bool PlatformServices::IsAccessPointActive() { return m_bStarted && m_hProvider->IsAccessPointActive(); }
bool PlatformServices::IsPresentingPlatformUI() { return m_bStarted && m_hProvider->IsPresentingPlatformUI(); }
void PlatformServices::TriggerAccessPoint()
{
    if (m_bStarted)
        m_hProvider->TriggerAccessPoint();
}
void PlatformServices::OnSaveData(SaveData* save)
{
    if (m_bStarted)
        m_hProvider->OnSaveData(save);
}
bool PlatformServices::IsOverlayActive() { return m_bStarted && m_hProvider->IsOverlayActive(); }
}  // namespace Game

void Game::PlatformProfile::rt_Describe(rt::ClassBuilder<PlatformProfile>& b)
{
    b.Ctor<&PlatformProfile::Ctor>()
        .Field("m_hName", &PlatformProfile::m_hName)
        .Field("m_hPlayerId", &PlatformProfile::m_hPlayerId)
        .Field("m_iNumber", &PlatformProfile::m_iNumber)
        .Field("m_uBits", &PlatformProfile::m_uBits);
}

void Game::GameCenterProfile::rt_Describe(rt::ClassBuilder<GameCenterProfile>& b)
{
    // Adds only the field this class brings; the inherited ones are described by PlatformProfile.
    b.Ctor<&GameCenterProfile::Ctor>().Field("playerId", &GameCenterProfile::playerId);
}

ZERUZ_REGISTER(Game::PlatformProfile)
ZERUZ_REGISTER(Game::GameCenterProfile)
ZERUZ_REGISTER(Game::PlatformBridgeReceiver)
