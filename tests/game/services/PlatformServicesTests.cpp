// The platform services over the file-backed player-services client, whose
// answers reach the bridge's game object through the engine's message queue
// at the end of each frame of the real player loop: sign in, profiles and
// their keys, the fetch and report path one frame at a time, and the
// key-value mirror of the save record.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/PluginMessageQueue.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "game/services/KeyValueCloud.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "platform/social/SocialClient.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

// The shell answers the bundle's version in the player; this binary has no
// shell.
namespace
{
RuntimeString* TestApplicationVersion() { return ScriptingStringNew("1.0.7", 5); }
}  // namespace
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_version", TestApplicationVersion)

namespace platformservicestest
{
using namespace Game;

// The save files lie below a sandbox root of this process alone (device B,
// a child, gets its own).
const bool g_RootSet = [] {
    if (std::getenv("ZERUZ_SANDBOX_ROOT") != nullptr)
        return true;
    char pattern[] = "/tmp/zeruz-platform-XXXXXX";
    setenv("ZERUZ_SANDBOX_ROOT", mkdtemp(pattern), 1);
    std::atexit([] { std::system(("rm -rf '" + std::string(std::getenv("ZERUZ_SANDBOX_ROOT")) + "'").c_str()); });
    return true;
}();

// One frame of the game: the services' step from a script's update, then
// the rest of the player loop, whose end delivers the client's messages.
void Step(int n = 1)
{
    for (int i = 0; i < n; ++i)
    {
        PlatformServices::GetInstance().Update();
        behaviourtest::Frame();
    }
}

std::string Utf8(Ref<System::String> s) { return s.Get() != nullptr ? rt::ToUtf8(s.Get()) : std::string(); }

std::vector<std::string>* g_Console = nullptr;
bool CaptureConsole(int, const char* format, va_list args)
{
    if (g_Console == nullptr)
        return true;
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    g_Console->push_back(buffer);
    return false;
}

struct Resolution
{
    int32_t index;
    bool success;
    bool operator==(const Resolution& o) const { return index == o.index && success == o.success; }
};

class Bridge : public ::testing::Test
{
protected:
    std::string m_Cloud;
    std::vector<Resolution> m_Resolved;
    std::vector<int64_t> m_Queued;
    int32_t m_Loaded = 0;

    void SetUp() override
    {
        char pattern[] = "/tmp/zeruz-cloud-XXXXXX";
        m_Cloud = mkdtemp(pattern);
        setenv("ZERUZ_CLOUD_ROOT", m_Cloud.c_str(), 1);
        SignIn("T.ab-7", "Ann");
        social::Client::WriteIdentityToken(m_Cloud, "token-1");
        social::Client::Get().Reset();
        // The players' save files of an earlier case (or run) would load
        // in place of a first run's defaults.
        std::system(("rm -f '" + rt::ToUtf8(ZeruzEngine::Application::get_persistentDataPath().Get()) + "'/save_*").c_str());
    }
    void TearDown() override
    {
        Services().Stop();
        // What a test left queued goes nowhere.
        behaviourtest::Frame();
        behaviourtest::ResetWorld();
        social::Client::Get().Reset();
        unsetenv("ZERUZ_CLOUD_ROOT");
        std::system(("rm -rf '" + m_Cloud + "'").c_str());
    }
    void SignIn(const std::string& id, const std::string& alias) { social::Client::WriteAccount(m_Cloud, true, id, alias); }
    void Completed(const std::vector<std::string>& ids)
    {
        std::string text;
        for (const std::string& id : ids)
            text += id + "\n";
        FILE* f = std::fopen((m_Cloud + "/achievements_" + social::EscapeName(social::Client::Get().TeamPlayerId()) + ".txt").c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    static PlatformServices& Services() { return PlatformServices::GetInstance(); }
    static PlatformBridge* Provider() { return static_cast<PlatformBridge*>(Services().GetProvider()); }
    static KeyValueCloud* Cloud() { return static_cast<KeyValueCloud*>(Services().GetCloud()); }
    // A record with one best score, and its store text.
    static Ref<SaveData> RecordWith(int32_t song, int32_t score, std::string* text)
    {
        Ref<SaveData> s = rt::New<SaveData>(true);
        s->RaiseBestScore(song, score);
        Ref<System::String> t;
        EXPECT_TRUE(s->ToBase64(&t));
        *text = rt::ToUtf8(t.Get());
        return s;
    }
    static ProfileRef Current() { return Services().GetProfiles()->GetCurrentProfile(); }
    static GameCenterProfile* Profile(int i) { return static_cast<GameCenterProfile*>(Services().GetProfiles()->GetProfile(i).Get()); }
    void StartAndListen()
    {
        Services().Start();
        PlatformEvents* e = Services().GetEvents();
        e->AchievementResolved.Add([this](const ProfileRef&, int32_t i, bool ok) { m_Resolved.push_back({i, ok}); });
        e->AchievementQueued.Add([this](const ProfileRef&, int64_t packed) { m_Queued.push_back(packed); });
        e->ProfileLoaded.Add([this](const ProfileRef& p) {
            EXPECT_EQ(p, Current());
            ++m_Loaded;
        });
    }
    // Start (the sign-in answer goes out), its delivery, the identity and
    // the fetch request, the list's delivery, the list applied: four frames.
    void StartSettled()
    {
        StartAndListen();
        Step(4);
        ASSERT_EQ(Provider()->GetFetchState(), 2);
    }
};

TEST_F(Bridge, SignInNamesEveryProfileAndTheFirstFetchLoadsTheCurrentOne)
{
    Completed({kAchievementIds[3], kAchievementIds[11], kProgressAchievementId, "not.ours"});
    StartAndListen();
    // The start's own step sent the sign-in answer; it arrives at the end
    // of the next frame.
    EXPECT_EQ(Provider()->GetAuthState(), 1);
    Step();
    EXPECT_EQ(Provider()->GetAuthState(), 2);
    EXPECT_EQ(Provider()->GetFetchState(), 0);
    Step();
    EXPECT_EQ(Provider()->GetFetchState(), 1);
    for (int i = 0; i < 4; ++i)
    {
        GameCenterProfile* p = Profile(i);
        EXPECT_EQ(Utf8(p->playerId), "T.ab-7");
        // The dot and the hyphen become underscores, then the suffix.
        EXPECT_EQ(Utf8(p->GetPlayerId()), "T_ab_7_save");
        EXPECT_EQ(Utf8(p->GetName()), "Ann");
        EXPECT_EQ(p->GetNumber(), i);
        EXPECT_TRUE(p->GetFlagC()) << "the identity changed";
        EXPECT_FALSE(p->IsLoaded());
    }
    EXPECT_EQ(Cloud()->GetKey(), "T_ab_7_save");
    // Native lists hold the profiles; the manager's root keeps them.
    gametest::CollectManagedHeap();
    EXPECT_EQ(Utf8(Profile(3)->GetName()), "Ann");
    Step(2);
    EXPECT_EQ(m_Loaded, 1);
    EXPECT_TRUE(m_Resolved.empty()) << "the first fetch loads the profile instead of resolving";
    EXPECT_TRUE(Current()->IsLoaded());
    EXPECT_TRUE(Current()->HasAchievementBits());
    EXPECT_EQ(Current()->GetAchievementBits(), (1u << 3) | (1u << 11));
    Ref<System::String> id = SaveData::GetAccountId();
    EXPECT_EQ(rt::ToUtf8(id.Get()), "T.ab-7");
}

// A player the platform has signed in before it knows the team id: the
// profiles are announced unnamed and looked at again on every update, with
// no event from the client, until the id arrives; then they take it once.
TEST_F(Bridge, ProfilesOfASignedInPlayerWithoutATeamIdAreLookedAtUntilTheIdIsKnown)
{
    SignIn("", "");
    std::vector<std::pair<int32_t, int32_t>> changes;
    Services().Start();
    Services().GetProfiles()->ProfilesChanged.Add([&](const ProfileChanges& list) {
        for (const auto& c : list)
            changes.push_back({c.profile->GetNumber(), c.flags});
    });
    Step(3);
    ASSERT_EQ(Provider()->GetAuthState(), 2);
    // Announced once: added, and current for slot 0; nothing named.
    ASSERT_EQ(changes.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(changes[i].first, i);
        EXPECT_EQ(changes[i].second, i == 0 ? 1 + 8 : 1) << i;
        EXPECT_EQ(Utf8(Profile(i)->playerId), "") << i;
        EXPECT_TRUE(Profile(i)->IsAnnounced()) << i;
    }
    // Later updates find the id still empty and change nothing.
    Step(3);
    EXPECT_EQ(changes.size(), 4u);
    // The id arrives for the same player: the client raises nothing, the
    // next update names every profile, and later ones leave them alone.
    changes.clear();
    SignIn("T.9", "Dee");
    Step(2);
    ASSERT_EQ(changes.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(changes[i].first, i);
        EXPECT_EQ(changes[i].second, 2) << "the identity changed, " << i;
        EXPECT_EQ(Utf8(Profile(i)->playerId), "T.9") << i;
        EXPECT_EQ(Utf8(Profile(i)->GetName()), "Dee") << i;
    }
    EXPECT_EQ(Cloud()->GetKey(), "T_9_save");
    EXPECT_EQ(Provider()->GetAuthState(), 2) << "no sign-in event came between";
    Step(2);
    EXPECT_EQ(changes.size(), 4u);
}

// The bridge's profiles are the one profile class: the platform's profile
// derives from it and the bridge's names are its fields.
TEST_F(Bridge, TheBridgesProfilesAreThePlatformProfileClass)
{
    Ref<GameCenterProfile> p = rt::New<GameCenterProfile>();
    EXPECT_EQ(RuntimeObjectGetClass(p.Get())->parent, rt::ClassOf<PlatformProfile>());
    EXPECT_EQ(Utf8(p->GetPlayerId()), PlatformProfile::kDefaultPlayerId);
    EXPECT_EQ(std::string(PlatformProfile::kDefaultPlayerId), SaveData::kDefaultAccountId);
    EXPECT_EQ(p->GetNumber(), -1);
    EXPECT_EQ(Utf8(p->playerId), "");
    p->TakeIdentity(rt::NewString("G:1/../x"));
    EXPECT_EQ(Utf8(p->GetPlayerId()), "G_1____x_save");
    p->MarkLoaded(0x1000005u | 0xFF000000u);
    p->m_uBits |= PlatformProfile::kKeptBit | PlatformProfile::kFlagCBit;
    EXPECT_EQ(p->GetAchievementBits(), 0x000005u);
    EXPECT_TRUE(p->IsLoaded());
    // Reset through the base: the team player id goes too, bit 25 stays.
    PlatformProfile* base = p.Get();
    base->Reset();
    EXPECT_EQ(p->m_uBits, PlatformProfile::kKeptBit);
    EXPECT_EQ(Utf8(p->playerId), "");
    EXPECT_EQ(Utf8(p->GetPlayerId()), PlatformProfile::kDefaultPlayerId);
    EXPECT_EQ(Utf8(p->GetName()), "");
}

TEST_F(Bridge, TheClientsAnswersReachTheBridgeObjectAtTheEndOfTheFrame)
{
    // The player is an iPhone player (8); desktop and other phone players
    // have no client.
    EXPECT_EQ(ZeruzEngine::Application::get_platform(), 8);
    EXPECT_TRUE(social::IsSupportedPlatform(ZeruzEngine::Application::get_platform()));
    for (int32_t other : {2, 11, 13})
        EXPECT_FALSE(social::IsSupportedPlatform(other)) << other;
    StartAndListen();
    GameObject* bridge = FindActiveGameObjectByPath(kBridgeObjectName);
    ASSERT_NE(bridge, nullptr) << "the bridge made its object";
    EXPECT_EQ(GetQueuedScriptMessageCount(), 1u) << "the sign-in answer";
    Services().Update();
    EXPECT_EQ(Provider()->GetAuthState(), 1) << "not before the frame's end";
    behaviourtest::Frame();
    EXPECT_EQ(GetQueuedScriptMessageCount(), 0u);
    EXPECT_EQ(Provider()->GetAuthState(), 2);
    // A second start finds the same object.
    Services().Stop();
    Services().Start();
    EXPECT_EQ(FindActiveGameObjectByPath(kBridgeObjectName), bridge);
}

TEST_F(Bridge, AnAnswerForAMissingBridgeObjectIsReportedByName)
{
    std::vector<std::string> console;
    g_Console = &console;
    SetConsolePrintCallback(&CaptureConsole);
    StartAndListen();
    GameObject* bridge = FindActiveGameObjectByPath(kBridgeObjectName);
    ASSERT_NE(bridge, nullptr);
    behaviourtest::Destroy(bridge);
    Step(3);
    SetConsolePrintCallback(nullptr);
    g_Console = nullptr;
    EXPECT_EQ(console, std::vector<std::string>{"SendMessage: object PlatformBridge not found!\n"});
    EXPECT_EQ(Provider()->GetAuthState(), 1) << "the answer is lost";
    // The next start makes the object again and signs in.
    Services().Stop();
    StartAndListen();
    ASSERT_NE(FindActiveGameObjectByPath(kBridgeObjectName), nullptr);
    Step(4);
    EXPECT_EQ(Provider()->GetAuthState(), 2);
    EXPECT_EQ(m_Loaded, 1);
}

// Each message takes only arguments of its own shape: entries of another
// kind are skipped, a list sent as text is no list.
TEST_F(Bridge, MalformedMessagesChangeNothing)
{
    StartSettled();
    QueueScriptMessage(kBridgeObjectName, social::Client::kAchievementsLoaded, "zeruz.ach.a05");
    ScriptMessageArgument list;
    list.kind = kScriptMessageArray;
    ScriptMessageArgument id;
    id.kind = kScriptMessageText;
    id.text = ScriptMessageText(kAchievementIds[6], std::strlen(kAchievementIds[6]));
    ScriptMessageArgument one;
    one.kind = kScriptMessageInt;
    one.intValue = 1;
    ScriptMessageArgument pair;
    pair.kind = kScriptMessageArray;
    pair.elements = {one, id};  // the wrong order: skipped
    list.elements = {id, pair};
    QueueScriptMessageArgument(kBridgeObjectName, social::Client::kAchievementsLoaded, list);
    pair.elements = {id, one};
    list.elements = {pair};
    ScriptMessageArgument keys;
    keys.kind = kScriptMessageArray;
    keys.elements = {one};
    QueueScriptMessageArgument(kBridgeObjectName, social::Client::kStoreChanged, keys);
    QueueScriptMessage(kBridgeObjectName, social::Client::kStoreChanged, "T_ab_7_save");
    Step(2);
    EXPECT_TRUE(m_Resolved.empty());
    EXPECT_FALSE(Cloud()->NeedsRead());
    // The well-formed list is taken.
    QueueScriptMessageArgument(kBridgeObjectName, social::Client::kAchievementsLoaded, list);
    Step(2);
    EXPECT_EQ(m_Resolved, (std::vector<Resolution>{{6, true}}));
}

TEST_F(Bridge, ReportsGoOutOneAtATimeAFrameApart)
{
    StartSettled();
    Services().QueueAchievementReport(7);
    Services().QueueAchievementReport(9);
    Step();
    EXPECT_EQ(m_Queued, (std::vector<int64_t>{7, 9}));
    EXPECT_TRUE(Provider()->PendingReports().empty());
    Step();
    EXPECT_EQ(Provider()->PendingReports(), (std::vector<std::string>{kAchievementIds[7], kAchievementIds[9]}));
    EXPECT_EQ(Provider()->Reporting(), "");
    Step();
    EXPECT_EQ(Provider()->Reporting(), kAchievementIds[7]);
    EXPECT_EQ(Provider()->PendingReports().size(), 1u);
    Step();
    // The first result arrived at the frame's end: nothing is in flight,
    // its resolution waits for the next step.
    EXPECT_EQ(Provider()->Reporting(), "");
    EXPECT_TRUE(m_Resolved.empty());
    Step();
    EXPECT_EQ(Provider()->Reporting(), kAchievementIds[9]);
    EXPECT_EQ(m_Resolved, (std::vector<Resolution>{{7, true}}));
    Step(2);
    EXPECT_EQ(m_Resolved, (std::vector<Resolution>{{7, true}, {9, true}}));
    EXPECT_EQ(Provider()->Reporting(), "");
    EXPECT_EQ(social::Client::CompletedAchievements(m_Cloud, "T.ab-7"), (std::vector<std::string>{kAchievementIds[7], kAchievementIds[9]}));
    // A held achievement queues nothing.
    m_Queued.clear();
    Services().QueueAchievementReport(9);
    Step();
    EXPECT_TRUE(m_Queued.empty());
}

TEST_F(Bridge, AFailedReportResolvesFalseAndIsNotRetried)
{
    StartSettled();
    social::Client::SetReportsFail(m_Cloud, true);
    Services().QueueAchievementReport(4);
    Step(5);
    EXPECT_EQ(m_Resolved, (std::vector<Resolution>{{4, false}}));
    EXPECT_TRUE(Current()->GetAchievementBits() & (1u << 4));
    EXPECT_TRUE(social::Client::CompletedAchievements(m_Cloud, "T.ab-7").empty());
    Step(3);
    EXPECT_EQ(m_Resolved.size(), 1u);
}

TEST_F(Bridge, ALaterFetchResolvesOnlyTheNewBits)
{
    Completed({kAchievementIds[3]});
    StartAndListen();
    Step(4);
    ASSERT_EQ(m_Loaded, 1);
    ASSERT_EQ(Current()->GetAchievementBits(), 1u << 3);
    // Another device completes 5: the client delivers the new list.
    Completed({kAchievementIds[3], kAchievementIds[5]});
    Step(2);
    EXPECT_EQ(m_Resolved, (std::vector<Resolution>{{5, true}}));
    EXPECT_EQ(m_Loaded, 1);
}

TEST_F(Bridge, LosingTheSignInResetsProfilesAndTheCloudReadsUnderTheNewPlayer)
{
    StartSettled();
    Current()->AddAchievementBits(1u << 2);
    social::Client::WriteAccount(m_Cloud, false, "", "");
    Step(2);
    EXPECT_EQ(Provider()->GetAuthState(), 4);
    for (int i = 0; i < 4; ++i)
    {
        GameCenterProfile* p = Profile(i);
        EXPECT_EQ(Utf8(p->playerId), "");
        EXPECT_EQ(Utf8(p->GetPlayerId()), PlatformProfile::kDefaultPlayerId);
        EXPECT_EQ(p->GetAchievementBits(), 0u);
        EXPECT_FALSE(p->IsLoaded());
        EXPECT_TRUE(p->IsAnnounced()) << "bit 25 survives the reset";
    }
    EXPECT_EQ(rt::ToUtf8(SaveData::GetAccountId().Get()), SaveData::kDefaultAccountId);
    // The new player's copy is already in the store.
    social::Client other;
    other.Reset();
    ASSERT_TRUE(other.SetStringForKey("G_2_save", "their text"));
    SignIn("G:2", "Bo");
    Step(3);
    EXPECT_EQ(Provider()->GetAuthState(), 2);
    EXPECT_EQ(Cloud()->GetKey(), "G_2_save");
    EXPECT_EQ(Cloud()->GetLast(), "their text");
    EXPECT_TRUE(Cloud()->HasIncoming());
    EXPECT_EQ(rt::ToUtf8(SaveData::GetAccountId().Get()), "G:2");
}

TEST_F(Bridge, OnlyAChangeOfTheOwnKeyIsRead)
{
    StartSettled();
    ASSERT_FALSE(Cloud()->NeedsRead());
    social::Client other;
    other.Reset();
    other.SetStringForKey("someone_else_save", "x");
    Step(3);
    EXPECT_FALSE(Cloud()->NeedsRead());
    EXPECT_EQ(Cloud()->GetLast(), "");
    other.SetStringForKey("T_ab_7_save", "y");
    Step(2);
    EXPECT_EQ(Cloud()->GetLast(), "y");
    EXPECT_TRUE(Cloud()->HasIncoming());
}

TEST_F(Bridge, OfferingTheStoredTextUploadsNothing)
{
    StartSettled();
    std::string text;
    Ref<SaveData> save = RecordWith(0, 500, &text);
    EXPECT_EQ(Cloud()->Offer(save.Get()), 0) << "not enabled";
    Cloud()->SetEnabled(true);
    EXPECT_EQ(Cloud()->Offer(save.Get()), 1);
    Step();
    social::Client other;
    other.Reset();
    EXPECT_EQ(other.StringForKey("T_ab_7_save"), text);
    EXPECT_FALSE(Cloud()->HasPending());
    EXPECT_EQ(Cloud()->Offer(save.Get()), 0);
    EXPECT_FALSE(Cloud()->HasPending());
    EXPECT_EQ(Cloud()->Upload(), 3);
}

TEST_F(Bridge, WithoutTheCloudAccountReadsWaitOffersAnswerZeroUploadsTwo)
{
    StartSettled();
    Cloud()->SetEnabled(true);
    social::Client other;
    other.Reset();
    std::string text;
    RecordWith(1, 100, &text);
    other.SetStringForKey("T_ab_7_save", text);
    Step(2);
    ASSERT_TRUE(Cloud()->HasIncoming());
    social::Client::WriteIdentityToken(m_Cloud, "");
    Step(2);
    ASSERT_FALSE(KeyValueCloud::IsAvailable);
    Ref<SaveData> mine = rt::New<SaveData>(true);
    mine->RaiseBestScore(0, 900);
    EXPECT_EQ(Cloud()->Offer(mine.Get()), 0);
    // The merge makes text to send back; it waits.
    EXPECT_EQ(Cloud()->MergeInto(mine.Get()), 4);
    EXPECT_EQ(mine->GetBestScore(1), 100);
    ASSERT_TRUE(Cloud()->HasPending());
    EXPECT_EQ(Cloud()->Upload(), 2);
    Step(2);
    EXPECT_TRUE(Cloud()->HasPending());
    EXPECT_EQ(other.StringForKey("T_ab_7_save"), text);
    // A change while unavailable is read only once the account is back.
    other.SetStringForKey("T_ab_7_save", "z");
    Step(3);
    EXPECT_TRUE(Cloud()->NeedsRead());
    social::Client::WriteIdentityToken(m_Cloud, "token-2");
    Step(3);
    EXPECT_FALSE(Cloud()->NeedsRead());
    EXPECT_FALSE(Cloud()->HasPending());
}

TEST_F(Bridge, ABrokenStoreCopyMergesAsOneAndWritesNothingBack)
{
    StartSettled();
    Cloud()->SetEnabled(true);
    social::Client other;
    other.Reset();
    std::string whole;
    Ref<SaveData> save = RecordWith(0, 300, &whole);
    for (const std::string& bad : {std::string("!!not base64!!"), whole.substr(0, 400)})
    {
        other.SetStringForKey("T_ab_7_save", bad);
        Step(2);
        ASSERT_TRUE(Cloud()->HasIncoming());
        EXPECT_EQ(Cloud()->MergeInto(save.Get()), 1);
        EXPECT_EQ(save->GetBestScore(0), 300);
        EXPECT_FALSE(Cloud()->HasPending());
        Step();
        EXPECT_EQ(other.StringForKey("T_ab_7_save"), bad);
    }
}

TEST_F(Bridge, OutsideTheServicesEverythingIsInert)
{
    EXPECT_FALSE(Services().IsStarted());
    EXPECT_EQ(Services().GetCloud(), nullptr);
    Services().QueueAchievementReport(1);
    Services().SetAccessPointActive(true);
    EXPECT_FALSE(Services().IsAccessPointActive());
    Services().Update();
    StartSettled();
    Services().SetAccessPointActive(true);
    EXPECT_TRUE(Services().IsAccessPointActive());
    Services().ShowAchievements();
    const std::vector<std::string>& calls = social::Client::Get().Calls();
    EXPECT_EQ(calls.front(), "authenticate");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "access point location 0"), calls.end());
    EXPECT_EQ(calls.back(), "show achievements");
}

// A record loaded for a signed-in player before the services run waits for
// their start, then for the profile's fetch: the profile's bits join the
// mask and the mask's bits the profile lacks go out as catch-up reports.
TEST_F(Bridge, ALoadedRecordTakesTheProfilesBitsOnceTheyArriveAndReportsTheRest)
{
    Completed({kAchievementIds[3], kAchievementIds[5]});
    std::string text;
    Ref<SaveData> copy = RecordWith(0, 100, &text);
    copy->SetAchievement(5, true);
    copy->SetAchievement(7, true);
    Ref<System::String> withBits;
    ASSERT_TRUE(copy->ToBase64(&withBits));

    SaveData::s_hPlatformPlayerId = rt::NewString("T.ab-7");
    Ref<SaveData> save = rt::New<SaveData>(false);
    ASSERT_EQ(save->FromBase64(withBits), 0);
    EXPECT_EQ(Services().m_hOnStarted.size(), 1u) << "waits for the services' start";
    EXPECT_EQ(save->m_uAchievements, (1u << 5) | (1u << 7));
    StartAndListen();
    // Started, but the achievements are still being fetched.
    EXPECT_TRUE(Services().m_hOnStarted.empty());
    EXPECT_TRUE(save->m_bWaitingForProfile);
    EXPECT_EQ(save->m_uAchievements, (1u << 5) | (1u << 7));
    Step(3);
    EXPECT_TRUE(save->m_bWaitingForProfile);
    Step();
    EXPECT_EQ(m_Loaded, 1);
    EXPECT_FALSE(save->m_bWaitingForProfile);
    EXPECT_EQ(save->m_uAchievements, (1u << 3) | (1u << 5) | (1u << 7));
    EXPECT_TRUE(SaveData::HasPlatformAchievement(3));
    EXPECT_FALSE(SaveData::HasPlatformAchievement(7));
    Step();
    EXPECT_EQ(m_Queued, (std::vector<int64_t>{7 | kCatchUpReport}));
    Step(4);
    EXPECT_EQ(social::Client::CompletedAchievements(m_Cloud, "T.ab-7"),
              (std::vector<std::string>{kAchievementIds[3], kAchievementIds[5], kAchievementIds[7]}));
    // Loaded again with the profile in hand: nothing is missing any more.
    m_Queued.clear();
    ASSERT_EQ(save->FromBase64(withBits), 0);
    EXPECT_FALSE(save->m_bWaitingForProfile);
    Step(2);
    EXPECT_TRUE(m_Queued.empty());
    SaveData::s_hPlatformPlayerId = nullptr;
}

TEST_F(Bridge, AProfileOfAnotherPlayerLeavesTheMaskAndTheHandlerAndNobodySignedInWaitsForNothing)
{
    Services().Start();
    Ref<SaveData> save = rt::New<SaveData>(false);
    save->SetAchievement(2, true);
    save->SyncAchievements();
    ASSERT_TRUE(save->m_bWaitingForProfile);
    ProfileRef other = Services().GetProfiles()->GetProfile(1);
    ASSERT_NE(other, Current());
    other->MarkLoaded(1u << 9);
    Services().GetEvents()->ProfileLoaded.Raise(other);
    EXPECT_EQ(save->m_uAchievements, 1u << 2);
    EXPECT_TRUE(save->m_bWaitingForProfile);
    EXPECT_TRUE(Services().GetEvents()->ProfileLoaded.HasHandlers());
    Step(4);
    EXPECT_FALSE(save->m_bWaitingForProfile);
    EXPECT_FALSE(Services().GetEvents()->ProfileLoaded.HasHandlers());
    Services().Stop();

    // With no player the record is the default account's: no start
    // callback, no handler.
    std::string text;
    RecordWith(1, 5, &text);
    Ref<SaveData> local = rt::New<SaveData>(false);
    ASSERT_EQ(local->FromBase64(rt::NewString(text.c_str())), 0);
    EXPECT_TRUE(Services().m_hOnStarted.empty());
    EXPECT_FALSE(local->m_bWaitingForProfile);
}

TEST_F(Bridge, EarningAnAchievementReportsItUnlessTheProfileHasIt)
{
    Completed({kAchievementIds[3]});
    StartSettled();
    Ref<SaveData> save = rt::New<SaveData>(false);
    save->SetAchievement(3, true);
    save->SetAchievement(8, true);
    // A detached copy reports nothing.
    rt::New<SaveData>(true)->SetAchievement(9, true);
    Step();
    EXPECT_EQ(m_Queued, (std::vector<int64_t>{8}));
    EXPECT_TRUE(SaveData::HasPlatformAchievement(3));
    for (int32_t b : {8, 24, -1})
        EXPECT_FALSE(SaveData::HasPlatformAchievement(b)) << b;
    Services().Stop();
    EXPECT_FALSE(SaveData::HasPlatformAchievement(3)) << "no profile without the services";
}

// The account follows the signed-in player: after another player signs in
// on the device, the record in memory is not saved over anyone's file, and
// the new player's record starts from defaults.
TEST_F(Bridge, AfterThePlayerChangedTheOldRecordIsNotSavedAndTheNewOneStartsFromDefaults)
{
    StartSettled();
    Ref<SaveData> save = rt::New<SaveData>(false);
    save->Load();
    ASSERT_TRUE(save->RaiseBestScore(0, 700));
    ASSERT_TRUE(save->SaveAndSync());
    const std::string first = rt::ToUtf8(SaveData::GetFilePath().Get());
    std::ifstream in(first, std::ios::binary);
    const std::string firstBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(firstBytes.size(), static_cast<size_t>(SaveData::kRecordBytes));

    SignIn("G:9", "Cy");
    Step(3);
    ASSERT_EQ(rt::ToUtf8(SaveData::GetAccountId().Get()), "G:9");
    EXPECT_TRUE(save->IsForeignRecord());
    save->RaiseBestScore(0, 750);
    EXPECT_FALSE(save->SaveAndSync());
    std::ifstream again(first, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), firstBytes);
    const std::string second = rt::ToUtf8(SaveData::GetFilePath().Get());
    EXPECT_NE(second, first);
    EXPECT_NE(access(second.c_str(), F_OK), 0);
    EXPECT_EQ(save->Load(), 1);
    EXPECT_EQ(save->GetBestScore(0), 0);
    EXPECT_TRUE(save->SaveAndSync());
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// Device B of the two-device test, run as its child with its own sandbox
// root and the shared cloud folder: it holds other item flags and a score
// of its own, merges A's copy from the store and writes the merge back.
TEST(BridgeDevices, DeviceB)
{
    if (std::getenv("ZERUZ_DEVICE_B") == nullptr)
        GTEST_SKIP() << "runs only as the two-device test's child";
    int ready = -1, go = -1;
    ASSERT_EQ(std::sscanf(std::getenv("ZERUZ_DEVICE_B"), "%d,%d", &ready, &go), 2);
    PlatformServices& services = PlatformServices::GetInstance();
    services.Start();
    // The sign-in answer, the identity, the read of the store, which holds
    // no record of this account yet.
    Step(3);
    auto* cloud = static_cast<KeyValueCloud*>(services.GetCloud());
    cloud->SetEnabled(true);
    Step();
    ASSERT_FALSE(cloud->HasIncoming());
    // Device A saves while this one runs: its record arrives as a change
    // of the store.
    char byte = 1;
    ASSERT_EQ(write(ready, &byte, 1), 1);
    ASSERT_EQ(read(go, &byte, 1), 1);
    for (int frame = 0; frame < 10 && !cloud->HasIncoming(); ++frame)
        Step();
    ASSERT_TRUE(cloud->HasIncoming());
    Ref<SaveData> save = rt::New<SaveData>(false);
    save->Load();
    save->SetSongFlags(0, 0x2);
    save->RaiseBestScore(0, 200);
    save->RaiseBestScore(1, 600);
    EXPECT_EQ(cloud->MergeInto(save.Get()), 4 | 8);
    EXPECT_EQ(save->GetBestScore(0), 800);
    EXPECT_EQ(save->GetSongFlags(0), 0x3);
    EXPECT_TRUE(cloud->HasPending()) << "the merged record goes back";
    EXPECT_TRUE(save->SaveAndSync());
    Step();
    EXPECT_FALSE(cloud->HasPending());
    services.Stop();
}

TEST_F(Bridge, TwoDevicesOfOneAccountEndWithTheSameMergedRecord)
{
    StartSettled();
    Cloud()->SetEnabled(true);
    // Device B starts first and tells when it has read the store; this one
    // then saves and tells it so.
    int toA[2], toB[2];
    ASSERT_EQ(pipe(toA), 0);
    ASSERT_EQ(pipe(toB), 0);
    char pattern[] = "/tmp/zeruz-device-b-XXXXXX";
    const std::string rootB = mkdtemp(pattern);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(toA[0]);
        close(toB[1]);
        setenv("ZERUZ_DEVICE_B", (std::to_string(toA[1]) + "," + std::to_string(toB[0])).c_str(), 1);
        setenv("ZERUZ_SANDBOX_ROOT", rootB.c_str(), 1);
        freopen("/dev/null", "w", stdout);
        // Once, whatever repeat the parent's environment asks for: a second
        // run would find the pipes closed.
        execl("/proc/self/exe", "device-b", "--gtest_filter=BridgeDevices.DeviceB", "--gtest_repeat=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toA[1]);
    close(toB[0]);
    char byte = 0;
    const bool started = read(toA[0], &byte, 1) == 1;
    Ref<SaveData> save = rt::New<SaveData>(false);
    save->Load();
    save->SetSongFlags(0, 0x1);
    const bool raised = save->RaiseBestScore(0, 800);
    const bool saved = save->SaveAndSync();
    Step();
    const bool sent = !Cloud()->HasPending();
    byte = 1;
    const bool told = write(toB[1], &byte, 1) == 1;
    close(toA[0]);
    close(toB[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(started && raised && saved && sent && told);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "device B failed";

    // B's write-back reaches A as a change of its key.
    Step(2);
    ASSERT_TRUE(Cloud()->HasIncoming());
    EXPECT_EQ(Cloud()->MergeInto(save.Get()), 4 | 8);
    ASSERT_TRUE(save->SaveAndSync());
    Step();

    const std::string pathA = rt::ToUtf8(SaveData::GetFilePath().Get());
    const char* rootA = std::getenv("ZERUZ_SANDBOX_ROOT");
    ASSERT_NE(rootA, nullptr);
    ASSERT_EQ(pathA.compare(0, std::strlen(rootA), rootA), 0);
    const std::string pathB = rootB + pathA.substr(std::strlen(rootA));
    Ref<SaveData> files[2];
    for (int i = 0; i < 2; ++i)
    {
        std::ifstream in(i == 0 ? pathA : pathB, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), static_cast<size_t>(SaveData::kRecordBytes)) << i;
        Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), a->data());
        files[i] = rt::New<SaveData>(true);
        ASSERT_EQ(files[i]->LoadFromBytes(a), 0);
        EXPECT_EQ(files[i]->GetBestScore(0), 800) << i;
        EXPECT_EQ(files[i]->GetBestScore(1), 600) << i;
        EXPECT_EQ(files[i]->GetSongFlags(0), 0x3) << i;
    }
    EXPECT_EQ(files[0]->MergeFrom(files[1]), 0);
    EXPECT_EQ(files[1]->MergeFrom(files[0]), 0);
    std::system(("rm -rf '" + rootB + "'").c_str());
}
}  // namespace platformservicestest
