// The player-services client over files: the local player, the account's
// achievements, the key-value store and its identity token live in a cloud
// folder (ZERUZ_CLOUD_ROOT, else "cloud" below ZERUZ_SANDBOX_ROOT), so two
// processes with their own sandbox roots and one cloud folder behave as two
// devices of one account.  Results and changes go, as script messages, to
// the game object the game names as the receiver: Pump hands them to the
// engine's plugin message queue one frame after they happened, and the
// queue delivers them on the main thread at the end of that frame.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/PluginMessageQueue.h"

namespace social
{
struct AchievementRecord
{
    std::string identifier;
    bool completed = false;
};

// The runtime platforms the client works on (iPhone, Apple TV, Mac).
bool IsSupportedPlatform(int32_t runtimePlatform);

// A name as one file name: letters, digits, '-' and '_' stay, every other
// byte becomes %XX, so no name leaves its folder and two names never share
// a file.
std::string EscapeName(const std::string& name);

// The folder helpers every face of the client shares: the cloud folder the
// environment names, whole-file reads, and writes that replace a file in
// one step (a reader sees the old file or the new one).
std::string CloudRootFromEnvironment();
void MakeCloudFolders(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string* text);
bool WriteWholeFile(const std::string& path, const std::string& text);

// The account file of a cloud folder: signed in, the player id and alias
// (both empty when signed out).
struct AccountFile
{
    bool signedIn = false;
    std::string playerId, alias;
};
AccountFile ReadAccountFile(const std::string& root);

class Client
{
public:
    static Client& Get();

    // Drops handlers, queued events and what was seen of the folder, and
    // takes the cloud folder from the environment again.
    void Reset();
    const std::string& Root() const { return m_Root; }

    // Game Center side.
    void Authenticate(bool showLoginWhenNeeded, bool arcade, bool loadPhotos, bool olderScores);
    std::string TeamPlayerId() const;
    std::string PlayerAlias() const;
    void FetchAchievements();
    void ReportAchievement(const std::string& identifier, double percent);
    void ShowAchievementsScreen() { m_Calls.push_back("show achievements"); }
    void SetAccessPointLocation(int32_t location) { m_Calls.push_back("access point location " + std::to_string(location)); }
    void SetAccessPointHighlights(bool on) { m_Calls.push_back(std::string("access point highlights ") + (on ? "1" : "0")); }
    void SetAccessPointActive(bool on) { m_Calls.push_back(std::string("access point active ") + (on ? "1" : "0")); }
    bool IsAccessPointPresenting() const { return m_bPresenting; }
    void TriggerAccessPoint() { m_Calls.push_back("trigger access point"); }

    // iCloud side.
    bool HasKey(const std::string& key) const;
    std::string StringForKey(const std::string& key) const;
    bool SetStringForKey(const std::string& key, const std::string& text);
    bool RemoveKey(const std::string& key);
    void SelectCloudDatabase(const char* container, bool privateDatabase);
    std::string IdentityToken() const;

    // The name (or path) of the game object whose scripts receive the
    // events.  Messages to a name no active object holds are reported by
    // the message queue and lost.
    void SetReceiver(const std::string& objectName) { m_Receiver = objectName; }
    const std::string& Receiver() const { return m_Receiver; }

    // Main thread, once per frame: notices what other devices changed and
    // queues the events raised before the previous pump as messages.
    void Pump();

    // The messages, each sent with one argument: "OnAuthenticated",
    // "OnAuthenticationLost", "OnPlayerChanged" and "OnIdentityChanged" an
    // empty text; "OnReportSucceeded" and "OnReportFailed" the identifier;
    // "OnAchievementsLoaded" an array of (identifier text, completed int)
    // arrays; "OnStoreChanged" an array of the changed keys' texts.
    static constexpr const char* kAuthenticated = "OnAuthenticated";
    static constexpr const char* kAuthenticationLost = "OnAuthenticationLost";
    static constexpr const char* kPlayerChanged = "OnPlayerChanged";
    static constexpr const char* kAchievementsLoaded = "OnAchievementsLoaded";
    static constexpr const char* kReportSucceeded = "OnReportSucceeded";
    static constexpr const char* kReportFailed = "OnReportFailed";
    static constexpr const char* kStoreChanged = "OnStoreChanged";
    static constexpr const char* kIdentityChanged = "OnIdentityChanged";

    // Recorded calls that show something, in order.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void SetPresenting(bool on) { m_bPresenting = on; }

    // The account as the folder holds it (for tests and the host): signed
    // in or not, the team player id and alias, the identity token, the
    // completed achievements and whether reports fail.
    static void WriteAccount(const std::string& root, bool signedIn, const std::string& playerId, const std::string& alias);
    static void WriteIdentityToken(const std::string& root, const std::string& token);
    static void SetReportsFail(const std::string& root, bool fail);
    static std::vector<std::string> CompletedAchievements(const std::string& root, const std::string& playerId);

private:
    struct Account
    {
        bool signedIn = false;
        std::string playerId, alias;
    };
    struct Event
    {
        uint64_t frame;
        const char* method;
        ScriptMessageArgument argument;
    };
    Account ReadAccount() const;
    std::string KeyPath(const std::string& key) const;
    std::string AchievementList() const;
    void DeliverAchievements();
    std::map<std::string, std::string> ReadStore() const;
    void Queue(const char* method, ScriptMessageArgument argument) { m_Events.push_back({m_uFrame, method, std::move(argument)}); }
    void NoticeChanges();

    std::string m_Root;
    std::string m_Receiver;
    uint64_t m_uFrame = 1;
    std::vector<Event> m_Events;
    std::vector<std::string> m_Calls;
    bool m_bAuthenticating = false;
    // The achievement list last delivered, so that a list changed by
    // another device is delivered again.
    bool m_bFetched = false;
    std::string m_FetchedList;
    bool m_bPresenting = false;
    Account m_Seen;
    std::string m_SeenToken;
    std::map<std::string, std::string> m_SeenStore;
};
}  // namespace social
