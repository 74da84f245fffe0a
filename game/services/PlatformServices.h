// The game's entry to the platform's player services: the signed-in player
// and its achievements, and the key-value store mirroring the save record.
// Everything runs on the main thread; events raised here carry what
// happened in one frame to the next frame's step.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/services/PlatformProfile.h"
#include "platform/managed/ManagedRuntime.h"

namespace social
{
struct AchievementRecord;
}

namespace Game
{
struct SaveData;

// The profiles are managed objects; native lists below hold them as plain
// references, kept alive by the profile manager's root.
using ProfileRef = Ref<PlatformProfile>;

enum ProfileChangeFlags : int32_t
{
    kProfileAdded = 1,
    kProfileIdentityChanged = 2,
    kProfileReset = 4,
    kProfileBecameCurrent = 8,
    kProfileNoLongerCurrent = 16,
};
struct ProfileChange
{
    ProfileRef profile;
    int32_t flags;
};
using ProfileChanges = std::vector<ProfileChange>;

// A multicast event whose handler list is replaced whole by compare and
// swap, so adding and removing are safe from any thread.
template <class... Args>
class PlatformEvent
{
public:
    using Handler = std::function<void(Args...)>;
    int32_t Add(Handler h)
    {
        const int32_t token = m_NextToken.fetch_add(1) + 1;
        Change([&](List& l) { l.emplace_back(token, std::move(h)); });
        return token;
    }
    void Remove(int32_t token)
    {
        Change([&](List& l) {
            for (auto it = l.begin(); it != l.end(); ++it)
                if (it->first == token)
                {
                    l.erase(it);
                    break;
                }
        });
    }
    bool HasHandlers() const
    {
        auto l = m_Handlers.load();
        return l && !l->empty();
    }
    void Raise(Args... args) const
    {
        if (auto l = m_Handlers.load())
            for (const auto& [token, h] : *l)
                h(args...);
    }

private:
    using List = std::vector<std::pair<int32_t, Handler>>;
    template <class F>
    void Change(F f)
    {
        std::shared_ptr<const List> old = m_Handlers.load();
        for (;;)
        {
            auto next = std::make_shared<List>(old ? *old : List());
            f(*next);
            if (m_Handlers.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next))))
                return;
        }
    }
    std::atomic<std::shared_ptr<const List>> m_Handlers;
    std::atomic<int32_t> m_NextToken{0};
};

class PlatformServices;

class ProfileManager
{
public:
    static constexpr int32_t kProfileCount = 4;
    explicit ProfileManager(PlatformServices* services);
    ~ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;
    ProfileRef GetProfile(int32_t index) const { return index >= 0 && index < kProfileCount ? m_hProfiles->data()[index] : nullptr; }
    ProfileRef GetCurrentProfile() const { return m_hProfiles->data()[m_iCurrent]; }
    int32_t GetCurrentIndex() const { return m_iCurrent; }
    bool SetCurrentProfile(const ProfileRef& profile);
    bool SetCurrentIndex(int32_t index);
    void Poll();
    void ProcessChanges();
    PlatformEvent<const ProfileChanges&> ProfilesChanged;

private:
    int32_t m_iCurrent = 0;
    // The four profiles, in a managed array the root handle keeps alive.
    Ref<rt::Array<ProfileRef>> m_hProfiles;
    RuntimeGCHandle m_hRoot = 0;
    ProfileChanges m_hChanges;
    PlatformServices* m_hServices;
};

// The packed report value: the index in the low 32 bits, the catch-up flag
// above them.
constexpr int64_t kCatchUpReport = int64_t(1) << 32;

class PlatformEvents
{
public:
    struct Report
    {
        ProfileRef profile;
        int64_t packed;
    };
    struct Resolved
    {
        ProfileRef profile;
        int32_t index;
        bool success;
    };
    explicit PlatformEvents(PlatformServices*) {}
    void QueueReport(int32_t index, const ProfileRef& profile) { Queue(index, profile, 0); }
    void QueueCatchUpReport(int32_t index, const ProfileRef& profile) { Queue(index, profile, kCatchUpReport); }
    void QueueResolved(const ProfileRef& profile, int32_t index, bool success) { m_hResolvedQueue.push_back({profile, index, success}); }
    void QueueLoaded(const ProfileRef& profile) { m_hLoadedQueue.push_back(profile); }
    std::vector<Report>& ReportQueue() { return m_hReportQueue; }
    void Dispatch();

    PlatformEvent<const ProfileRef&, int64_t> AchievementQueued;
    PlatformEvent<const ProfileRef&, int32_t, bool> AchievementResolved;
    PlatformEvent<const ProfileRef&> ProfileLoaded;

private:
    void Queue(int32_t index, const ProfileRef& profile, int64_t flag);
    std::vector<ProfileRef> m_hLoadedQueue;
    std::vector<Report> m_hReportQueue;
    std::vector<Report> m_hNewReportQueue;
    std::vector<Resolved> m_hResolvedQueue;
};

// The cloud mirror of the save record; the base stores nothing.
class CloudComponent
{
public:
    explicit CloudComponent(PlatformServices* services) : m_hServices(services) {}
    virtual ~CloudComponent() = default;
    virtual void Start();
    virtual void Stop();
    virtual void Update();
    virtual bool HasIncoming() { return false; }
    virtual int32_t MergeInto(SaveData*) { return 0; }
    virtual int32_t Offer(SaveData*) { return 0; }
    virtual bool HasPending() { return false; }
    virtual int32_t Upload() { return 1; }
    virtual int32_t Clear() { return 1; }
    virtual void Reset() {}
    void SetEnabled(bool on) { m_bEnabled = on; }
    bool IsEnabled() const { return m_bEnabled; }

protected:
    virtual void OnProfilesChanged(const ProfileChanges& changes);
    PlatformServices* m_hServices;
    ProfileRef m_hProfile;
    bool m_bEnabled = false;
    bool m_bActive = true;
    int32_t m_iProfilesToken = 0;
};

// The offline provider: every report is granted at once.
class PlatformProvider
{
public:
    explicit PlatformProvider(PlatformServices* services) : m_hServices(services) {}
    virtual ~PlatformProvider() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnShutdown() {}
    virtual void TakeReports(std::vector<PlatformEvents::Report>& reports);
    virtual void UpdateProfiles(ProfileRef* profiles, ProfileChanges& changes);
    virtual ProfileRef CreateProfile();
    virtual void ShowAchievements() {}
    virtual std::unique_ptr<CloudComponent> CreateCloud() { return std::make_unique<CloudComponent>(m_hServices); }
    virtual void OnSaveData(SaveData*) {}
    virtual bool IsOverlayActive() { return false; }
    virtual void SetAccessPointActive(bool) {}
    virtual bool IsAccessPointActive() { return false; }
    virtual bool IsPresentingPlatformUI() { return false; }
    virtual void TriggerAccessPoint() {}
    void Shutdown()
    {
        OnShutdown();
        m_hServices = nullptr;
    }
    static constexpr const char* kDefaultProfileName = "Player";

protected:
    PlatformServices* m_hServices;
};

// The game's achievement identifiers (index 0-23) and its progress
// achievement; no identifier contains another, so the substring lookup
// finds exactly one entry.
extern const char* const kAchievementIds[24];
extern const char* const kProgressAchievementId;

// The game object the player-services client sends its results and events
// to; its script hands them to the running provider and cloud.
constexpr const char kBridgeObjectName[] = "PlatformBridge";

class PlatformBridge : public PlatformProvider
{
public:
    explicit PlatformBridge(PlatformServices* services);
    void Start() override;
    void Update() override;
    void TakeReports(std::vector<PlatformEvents::Report>& reports) override;
    void UpdateProfiles(ProfileRef* profiles, ProfileChanges& changes) override;
    ProfileRef CreateProfile() override { return rt::New<GameCenterProfile>(); }
    void ShowAchievements() override;
    std::unique_ptr<CloudComponent> CreateCloud() override;
    void OnSaveData(SaveData* save) override;
    void SetAccessPointActive(bool on) override;
    bool IsAccessPointActive() override { return m_bAccessPointActive; }
    bool IsPresentingPlatformUI() override;
    void TriggerAccessPoint() override;

    // The client's events, as its messages bring them.
    void OnAuthenticated();
    void OnAuthenticationLost();
    void OnPlayerChanged() { m_bProfilesDirty = true; }
    void OnAchievementsLoaded(const std::vector<social::AchievementRecord>& records);
    void OnReportResult(bool success);

    // 24 when no entry holds the text.
    int32_t LookUp(const std::string& identifier) const;
    int32_t GetAuthState() const { return m_iAuthState; }
    int32_t GetFetchState() const { return m_iFetchState; }
    bool IsActive() const { return m_bActive; }
    const std::vector<std::string>& PendingReports() const { return m_hReportIds; }
    const std::string& Reporting() const { return m_sReporting; }

private:
    void ApplyFetch();
    void ReportNext();

    std::vector<std::pair<int32_t, std::string>> m_hAchievementIds;
    std::vector<std::string> m_hReportIds;
    std::string m_sReporting;
    int32_t m_iFetchedMask = 0;
    int32_t m_iFetchState = 0;
    int32_t m_iAuthState = 0;
    bool m_bFetched = false;
    bool m_bActive = false;
    bool m_bProfilesDirty = true;
    bool m_bProgressReported = false;
    bool m_bAccessPointActive = false;
};

class PlatformServices
{
public:
    static PlatformServices& GetInstance();
    void Start();
    void Stop();
    void Update();
    bool IsStarted() const { return m_bStarted; }
    ProfileManager* GetProfiles() const { return m_hProfiles.get(); }
    PlatformEvents* GetEvents() const { return m_hEvents.get(); }
    CloudComponent* GetCloud() const { return m_hCloud.get(); }
    PlatformProvider* GetProvider() const { return m_hProvider.get(); }
    void QueueAchievementReport(int32_t index);
    void ShowAchievements();
    void SetAccessPointActive(bool on);
    bool IsAccessPointActive();
    bool IsPresentingPlatformUI();
    void TriggerAccessPoint();
    void OnSaveData(SaveData* save);
    bool IsOverlayActive();

    // One-shot callbacks run when the services start.
    std::vector<std::function<void()>> m_hOnStarted;

private:
    std::unique_ptr<PlatformProvider> m_hProvider;
    std::unique_ptr<ProfileManager> m_hProfiles;
    std::unique_ptr<PlatformEvents> m_hEvents;
    std::unique_ptr<CloudComponent> m_hCloud;
    bool m_bStarted = false;
};
}  // namespace Game
