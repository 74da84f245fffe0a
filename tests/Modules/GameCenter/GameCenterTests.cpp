// The social platform over the kit stand-in, in the scripting host's test
// environment: the callback queue, the local player, players, achievements,
// scores and boards, and the managed platform's own rules.  The kit's
// completions wait until the test runs them; queued results until it runs
// the player-loop step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <gc/gc.h>
#include <png.h>
#include <string>
#include <vector>

#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "platform/social/GameKit.h"
#include "platform/social/SocialClient.h"
#include "scripting-api/ZeruzEngine.GameCenterModule/GameCenterModule.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/support/TempDir.h"

namespace GcTests
{
using namespace ZeruzEngine::SocialPlatforms;
using namespace ZeruzEngine::SocialPlatforms::GameCenter;

// What the managed callbacks heard, in order.
std::vector<std::string> g_Heard;
Ref<Leaderboard> g_Board;

struct Recorder : System::Object
{
    static void OnBool(bool value) { g_Heard.push_back(std::string("bool ") + (value ? "1" : "0")); }
    static void OnAuthenticate(bool value, Ref<String> error)
    {
        g_Heard.push_back(std::string("auth ") + (value ? "1" : "0") + " " + (error.Get() ? rt::ToUtf8(error.Get()) : "null"));
    }
    static void OnThrow(bool) { rt::RaiseNullReference(); }
    static void OnAchievements(Ref<Array<Ref<Achievement>>> list)
    {
        std::string text = "achievements";
        for (int32_t i = 0; i < list->get_Length(); ++i)
            text += " " + rt::ToUtf8((*list)[i]->get_id().Get()) + "=" + std::to_string(static_cast<int>((*list)[i]->get_percentCompleted()));
        g_Heard.push_back(text);
    }
    static void OnScores(Ref<Array<Ref<Score>>> list)
    {
        std::string text = "scores";
        for (int32_t i = 0; i < list->get_Length(); ++i)
            text += " " + std::to_string((*list)[i]->get_value()) + "#" + std::to_string((*list)[i]->get_rank());
        g_Heard.push_back(text);
    }
    static void OnProfiles(Ref<Array<Ref<UserProfile>>> list)
    {
        std::string text = "profiles";
        if (list.Get() == nullptr)
            return g_Heard.push_back("profiles null");
        for (int32_t i = 0; i < list->get_Length(); ++i)
            text += " " + rt::ToUtf8((*list)[i]->get_id().Get()) + ((*list)[i]->get_isFriend() ? "+" : "-");
        g_Heard.push_back(text);
    }
    static void OnBoard(bool value)
    {
        // What the board held when its callback came.
        g_Heard.push_back(std::string("board ") + (value ? "1" : "0") + " title " + rt::ToUtf8(g_Board->get_title().Get()) + " scores " +
                          std::to_string(g_Board->get_scores()->get_Length()) + " max " + std::to_string(g_Board->get_maxRange()));
    }
    ZERUZ_CLASS(Recorder, System::Object, "Game.dll", "GcTests", "Recorder")
    {
        b.Method<&Recorder::OnBool>("OnBool")
            .Method<&Recorder::OnAuthenticate>("OnAuthenticate")
            .Method<&Recorder::OnThrow>("OnThrow")
            .Method<&Recorder::OnAchievements>("OnAchievements")
            .Method<&Recorder::OnScores>("OnScores")
            .Method<&Recorder::OnProfiles>("OnProfiles")
            .Method<&Recorder::OnBoard>("OnBoard");
    }
};
}  // namespace GcTests
ZERUZ_REGISTER(GcTests::Recorder)

namespace
{
using namespace GcTests;

// Registered with the environment's classes: the photos' wrappers are then
// of the managed Texture2D class.
[[maybe_unused]] const bool s_TexturesRegistered = monotest::AddClassRegistration(&RegisterTexture2DClass);

Ref<BoolCallback> BoolCb() { return BoolCallback::Bind<&Recorder::OnBool>(); }


class GameCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        ::setenv("ZERUZ_CLOUD_ROOT", m_Dir.File("cloud").c_str(), 1);
        std::system(("mkdir -p '" + m_Dir.File("cloud") + "'").c_str());
        Settings("");
        gamekit::Reset();
        ::GameCenter::ResetGameCenterState();
        ClearGameCenterCallbackQueue();
        GameCenterPlatform::s_AuthenticateCallback = nullptr;
        GameCenterPlatform::s_friends = nullptr;
        GameCenterPlatform::s_users = nullptr;
        GameCenterPlatform::s_ResetAchievements = nullptr;
        GameCenterPlatform::m_LocalUser = nullptr;
        GameCenterPlatform::m_GcBoards = nullptr;
        g_Heard.clear();
        // Focus changes act on a loaded game only.
        m_Build = new BuildSettings(kMemBaseObject);
        SetManagerPtrInContext(kBuildSettings, m_Build);
        SetApplicationFocus(true, true);
    }
    void TearDown() override
    {
        ClearGameCenterCallbackQueue();
        gamekit::Reset();
        SetManagerPtrInContext(kBuildSettings, nullptr);
        delete m_Build;
        ::unsetenv("ZERUZ_CLOUD_ROOT");
    }
    BuildSettings* m_Build = nullptr;
    void Settings(const std::string& text) { m_Dir.Write("cloud/gamekit.txt", text); }
    void Account(bool signedIn) { social::Client::WriteAccount(m_Dir.File("cloud"), signedIn, "G:1", "Ann"); }
    // Runs every kit completion and then every queued result, a pass each.
    void Settle()
    {
        for (int i = 0; i < 20 && (gamekit::PendingCompletionCount() > 0 || GetGameCenterCallbackQueueLength() > 0); ++i)
        {
            gamekit::RunPendingCompletions();
            while (GetGameCenterCallbackQueueLength() > 0)
                ExecuteGameCenterCallbacks();
        }
    }
    Ref<GameCenterPlatform> SignedIn()
    {
        Account(true);
        Ref<GameCenterPlatform> platform = rt::New<GameCenterPlatform>();
        platform->Authenticate(platform->GetLocalUser(), BoolCb());
        Settle();
        g_Heard.clear();
        return platform;
    }
    zeruz_test::TempDir m_Dir;
};

ScriptingArrayPtr AchievementArray(const char* id)
{
    ScriptingArrayPtr array = ScriptingArrayNew(GetGameCenterScriptingClasses().GcAchievementData, sizeof(GcAchievementData), 1);
    GcAchievementData* e = static_cast<GcAchievementData*>(ScriptingArrayElementPtr(array, 0, sizeof(GcAchievementData)));
    e->m_Identifier = rt::NewString(id);
    e->m_PercentCompleted = 25.0;
    return array;
}

// Three results queued in one frame arrive one a pass in arrival order; a
// callback that throws is logged and the next entry still comes; an entry
// without a callback delivers its values alone; a collection forced while
// entries wait leaves their arrays and strings alone.
TEST_F(GameCenterTest, QueueDeliversOneEntryAPassInOrder)
{
    GameCenterPlatform::s_ResetAchievements = BoolCb();
    auto handleOf = [](System::Object* callback) {
        ScriptingGCHandle h;
        ScriptingGCHandleOps::AcquireStrong(h, callback);
        return h;
    };
    ScriptingGCHandle first = handleOf(BoolCb().Get());
    ScriptingGCHandle throwing = handleOf(BoolCallback::Bind<&Recorder::OnThrow>());
    ScriptingGCHandle second = handleOf(BoolCb().Get());
    ScriptingGCHandle list = handleOf(AchievementsCallback::Bind<&Recorder::OnAchievements>());
    QueueGameCenterCallback("ProgressCallbackWrapper", first, 1);
    QueueGameCenterCallback("ScoreCallbackWrapper", throwing, 1);
    QueueGameCenterCallback("LeaderboardCallbackWrapper", second, 0);
    QueueGameCenterCallback("TriggerResetAchievementCallback", 1);
    {
        // The array and its string are reachable only through the entry.
        ScriptingArrayPtr array = AchievementArray("kept.alive");
        QueueGameCenterCallback("AchievementCallbackWrapper", list, array);
    }
    EXPECT_EQ(first.handle, -1) << "the entry took the request's handle";
    for (int i = 0; i < 3; ++i)
    {
        // Garbage the collector may reuse the array's memory for.
        for (int j = 0; j < 2000; ++j)
            rt::NewString("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
        GC_gcollect();
    }
    EXPECT_EQ(GetGameCenterCallbackQueueLength(), 5u);
    monotest::LogCapture log;
    const std::vector<std::string> expected = {"bool 1", "bool 0", "bool 1", "achievements kept.alive=25"};
    std::vector<size_t> heardAfterPass;
    for (int pass = 0; pass < 6; ++pass)
    {
        ExecuteGameCenterCallbacks();
        heardAfterPass.push_back(g_Heard.size());
    }
    EXPECT_EQ(heardAfterPass, (std::vector<size_t>{1, 1, 2, 3, 4, 4})) << "one entry a pass; the throwing one hears nothing";
    EXPECT_EQ(g_Heard, expected);
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 1u);
}

// Without the kit's classes: "GameCenter is not supported" at once, not
// authenticated, no name; a failed or refused sign-in reaches the
// callback with the kit's text.
TEST_F(GameCenterTest, HiddenKitAnswersAtOnceAndQueriesAreEmpty)
{
    Settings("hidden 1\n");
    Account(true);
    ::GameCenter::ResetGameCenterState();
    Ref<GameCenterPlatform> platform = rt::New<GameCenterPlatform>();
    platform->Authenticate(platform->GetLocalUser(), AuthenticateCallback::Bind<&Recorder::OnAuthenticate>());
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"auth 0 GameCenter is not supported"}));
    EXPECT_EQ(gamekit::PendingCompletionCount(), 0u);
    ::GameCenter::GcLocalUser& user = ::GameCenter::GcLocalUser::GetInstance();
    EXPECT_FALSE(user.GetAuthenticated());
    EXPECT_EQ(user.GetUserName(), core::string());
    EXPECT_EQ(user.GetUserID(), core::string());
}

// Signing in: the result comes after the photo; the local user's fields
// are set before the callback hears true; a second Authenticate once
// signed in answers (1, null) at once without loading the photo again.
TEST_F(GameCenterTest, SignInDeliversAfterThePhotoAndOnceSignedInAnswersAtOnce)
{
    Account(true);
    m_Dir.Write("cloud/photo_G%3A1.png", std::string("\x89PNG\r\n\x1a\n", 8));  // no usable image: the placeholder
    Ref<GameCenterPlatform> platform = rt::New<GameCenterPlatform>();
    platform->Authenticate(platform->GetLocalUser(), AuthenticateCallback::Bind<&Recorder::OnAuthenticate>());
    EXPECT_TRUE(g_Heard.empty()) << "completions never run inside the call";
    gamekit::RunPendingCompletions();  // the handler: signed in, the photo is asked for
    EXPECT_EQ(gamekit::PendingCompletionCount(), 1u);
    EXPECT_EQ(GetGameCenterCallbackQueueLength(), 0u) << "no result before the photo";
    gamekit::RunPendingCompletions();  // the photo
    ASSERT_EQ(GetGameCenterCallbackQueueLength(), 1u);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"auth 1 null"}));
    Ref<LocalUser> user = GameCenterPlatform::m_LocalUser;
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(rt::ToUtf8(user->get_userName().Get()), "Ann");
    EXPECT_EQ(rt::ToUtf8(user->get_id().Get()), "G:1");
    Texture2D* photo = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(::GameCenter::GcLocalUser::GetInstance().GetUserImage()));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetDataWidth(), 76) << "a photo that is no image gives the placeholder";

    g_Heard.clear();
    platform->Authenticate(user, AuthenticateCallback::Bind<&Recorder::OnAuthenticate>());
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"auth 1 null"}));
    EXPECT_EQ(gamekit::PendingCompletionCount(), 0u) << "no photo load";
    // The stored callback was used once: a later result only refreshes.
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1, nullptr);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(g_Heard.size(), 1u);
}

// The sign-in view: focus goes when it is shown and comes back on the next
// handler run; success follows the photo.
TEST_F(GameCenterTest, SignInViewTakesFocusUntilTheNextHandlerRun)
{
    Settings("signin 1\n");
    Account(false);
    Ref<GameCenterPlatform> platform = rt::New<GameCenterPlatform>();
    platform->Authenticate(platform->GetLocalUser(), AuthenticateCallback::Bind<&Recorder::OnAuthenticate>());
    gamekit::RunPendingCompletions();
    EXPECT_NE(gamekit::LocalPlayer::localPlayer().signInView(), nullptr);
    EXPECT_FALSE(GetApplicationFocus());
    EXPECT_EQ(GetGameCenterCallbackQueueLength(), 0u);
    gamekit::LocalPlayer::localPlayer().CompleteSignIn("G:7", "Bea");
    gamekit::RunPendingCompletions();  // the handler without a view
    EXPECT_TRUE(GetApplicationFocus());
    EXPECT_TRUE(g_Heard.empty());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"auth 1 null"}));
    EXPECT_EQ(rt::ToUtf8(GameCenterPlatform::m_LocalUser->get_userName().Get()), "Bea");

    // Signed out: the kit's error text.
    g_Heard.clear();
    ::GameCenter::ResetGameCenterState();
    gamekit::Reset();
    Settings("");
    Account(false);
    platform->Authenticate(platform->GetLocalUser(), AuthenticateCallback::Bind<&Recorder::OnAuthenticate>());
    Settle();
    ASSERT_EQ(g_Heard.size(), 1u);
    EXPECT_EQ(g_Heard[0].rfind("auth 0 The requested operation could not be completed", 0), 0u) << g_Heard[0];
}

TEST_F(GameCenterTest, UserImageBeforeSignInIsANewPlaceholderEachCall)
{
    ::GameCenter::GcLocalUser& user = ::GameCenter::GcLocalUser::GetInstance();
    ScriptingObjectPtr a = user.GetUserImage(), b = user.GetUserImage();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    for (ScriptingObjectPtr t : {a, b})
    {
        Texture2D* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(t));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 76);
        EXPECT_EQ(texture->GetDataHeight(), 76);
    }
}

// Players: an empty list delivers only the users callback; no friends (newer
// interface) clears to none and then answers true; photos arriving 2, 0, 1
// complete after the third, each at its index; friendship by the friends' id
// set (newer) or the player's own flag (older).
TEST_F(GameCenterTest, PlayersAndFriendsLoad)
{
    Ref<GameCenterPlatform> platform = SignedIn();
    platform->LoadUsers(rt::NewArray<Ref<String>>(0), ProfilesCallback::Bind<&Recorder::OnProfiles>());
    EXPECT_EQ(gamekit::PendingCompletionCount(), 0u);
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"profiles null"})) << "the users list as it stood: none yet";

    g_Heard.clear();
    platform->LoadFriends(platform->GetLocalUser(), BoolCb());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"bool 1"}));
    ASSERT_TRUE(GameCenterPlatform::s_friends);
    EXPECT_EQ(GameCenterPlatform::s_friends->get_Length(), 0);

    // Three friends whose photos arrive 2, 0, 1 (the middle one has a photo).
    m_Dir.Write("cloud/players.txt", "P0\tZero\t1\nP1\tOne\t1\nP2\tTwo\t1\nP3\tThree\t0\n");
    {
        // An 8 x 4 photo for P1 alone.
        uint8_t pixels[8 * 4 * 4] = {};
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = 8;
        image.height = 4;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_NE(png_image_write_to_file(&image, m_Dir.File("cloud/photo_P1.png").c_str(), 0, pixels, 0, nullptr), 0);
    }
    g_Heard.clear();
    platform->LoadFriends(platform->GetLocalUser(), BoolCb());
    gamekit::RunPendingCompletions();  // the friend list: three photo loads
    ASSERT_EQ(gamekit::PendingCompletionCount(), 3u);
    ASSERT_TRUE(gamekit::RunPendingCompletion(2));
    ASSERT_TRUE(gamekit::RunPendingCompletion(0));
    EXPECT_EQ(GetGameCenterCallbackQueueLength(), 0u) << "not before the last photo";
    ASSERT_TRUE(gamekit::RunPendingCompletion(0));
    ASSERT_EQ(GetGameCenterCallbackQueueLength(), 1u);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"bool 1"}));
    Ref<Array<Ref<UserProfile>>> friends = platform->GetLocalUser()->get_friends();
    ASSERT_EQ(friends->get_Length(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(rt::ToUtf8((*friends)[i]->get_id().Get()), "P" + std::to_string(i));
        // P1's 8 x 4 photo at index 1; the others without one get the placeholder.
        Ref<ZeruzEngine::Texture2D> image = (*friends)[i]->get_image();
        ASSERT_TRUE(image);
        Texture2D* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(image.GetObject()));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), i == 1 ? 8 : 76);
        EXPECT_EQ(texture->GetDataHeight(), i == 1 ? 4 : 76);
    }

    // Users: friends by the friends' ids through the newer interface; the
    // older one takes each player's own flag.
    g_Heard.clear();
    Ref<Array<Ref<String>>> ids = rt::NewArray<Ref<String>>(2);
    (*ids)[0] = rt::NewString("P3");
    (*ids)[1] = rt::NewString("P1");
    platform->LoadUsers(ids, ProfilesCallback::Bind<&Recorder::OnProfiles>());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"profiles P3- P1+"}));
    Settings("older 1\n");
    m_Dir.Write("cloud/players.txt", "P0\tZero\t1\nP1\tOne\t0\nP2\tTwo\t1\nP3\tThree\t1\n");
    g_Heard.clear();
    platform->LoadUsers(ids, ProfilesCallback::Bind<&Recorder::OnProfiles>());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"profiles P3+ P1-"}));
}

// Achievements: 50 over a stored 40 is sent; 40 again answers 0 and sends
// nothing; one at 100 answers 0; the first report of the run fetches the
// achievements once; the banner flag reaches what is sent.
TEST_F(GameCenterTest, ProgressReportsOnlyRaiseTheStoredProgress)
{
    m_Dir.Write("cloud/gk_achievements_G%3A1.txt", "a.forty\t40\t0\t0\na.done\t100\t0\t0\n");
    Ref<GameCenterPlatform> platform = SignedIn();
    GameCenterPlatform::SetShowDefaultAchievementBanner(true);
    platform->ReportProgress(rt::NewString("a.forty"), 50.0, BoolCb());
    EXPECT_EQ(gamekit::SentAchievements().size(), 0u) << "the cache is fetched first";
    gamekit::RunPendingCompletions();  // the fetch
    ASSERT_EQ(gamekit::SentAchievements().size(), 1u);
    EXPECT_EQ(gamekit::SentAchievements()[0].identifier, "a.forty");
    EXPECT_EQ(gamekit::SentAchievements()[0].percentComplete, 50.0);
    EXPECT_TRUE(gamekit::SentAchievements()[0].showsCompletionBanner);
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"bool 1"}));

    g_Heard.clear();
    platform->ReportProgress(rt::NewString("a.forty"), 40.0, BoolCb());
    platform->ReportProgress(rt::NewString("a.done"), 100.0, BoolCb());
    EXPECT_EQ(gamekit::PendingCompletionCount(), 0u) << "no second fetch, nothing sent";
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"bool 0", "bool 0"}));
    EXPECT_EQ(gamekit::SentAchievements().size(), 1u);

    g_Heard.clear();
    platform->LoadAchievements(AchievementsCallback::Bind<&Recorder::OnAchievements>());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"achievements a.forty=50 a.done=100"}));
}

// Scores: the top-score load asks for one score, rank 1, all time; a board
// load from 1 count 10 asks for ranks 1 to 10 and the board holds its
// scores, maximum range and title before its callback; 4294967296 arrives
// whole; a failed load logs and answers false with the old scores.
TEST_F(GameCenterTest, ScoreLoadsAskForTheirRangesAndFillTheBoard)
{
    m_Dir.Write("cloud/gk_scores_b.txt", "G:1\t4294967296\t0\nP9\t7\t0\n");
    m_Dir.Write("cloud/gk_board_b.txt", "Best\n");
    Ref<GameCenterPlatform> platform = SignedIn();
    platform->LoadScores(rt::NewString("b"), ScoresCallback::Bind<&Recorder::OnScores>());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"scores 4294967296#1"}));

    g_Heard.clear();
    g_Board = platform->CreateLeaderboard();
    g_Board->set_id(rt::NewString("b"));
    platform->LoadScores(g_Board, BoolCallback::Bind<&Recorder::OnBoard>());
    EXPECT_TRUE(platform->IsLeaderboardLoading(g_Board));
    Settle();
    EXPECT_FALSE(platform->IsLeaderboardLoading(g_Board));
    EXPECT_EQ(gamekit::Leaderboard::Requests(), (std::vector<std::string>{"b 2 0 1 1", "b 2 0 1 10"}));
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"board 1 title Best scores 2 max 2"}));
    EXPECT_EQ(g_Board->get_localUserScore()->get_value(), 4294967296LL);

    g_Heard.clear();
    Settings("fail scores\n");
    monotest::LogCapture log;
    platform->LoadScores(g_Board, BoolCallback::Bind<&Recorder::OnBoard>());
    platform->LoadScores(rt::NewString("b"), ScoresCallback::Bind<&Recorder::OnScores>());
    testing::internal::CaptureStdout();
    Settle();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"scores", "board 0 title Best scores 2 max 2"})) << "the board keeps its former scores";
    EXPECT_NE(printed.find("Failed to load scores scores failed\n"), std::string::npos) << printed;
}

// The managed platform's own rules.
TEST_F(GameCenterTest, ManagedPlatformRulesBeforeSignInAndOfItsRecords)
{
    Account(false);
    Ref<GameCenterPlatform> platform = rt::New<GameCenterPlatform>();
    platform->ReportScore(5, rt::NewString("b"), BoolCb());
    platform->LoadAchievements(AchievementsCallback::Bind<&Recorder::OnAchievements>());
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"bool 0", "achievements"}));
    EXPECT_EQ(gamekit::PendingCompletionCount(), 0u) << "nothing sent";

    EXPECT_EQ(FormatDate(DateFromSeconds(86400)), "1970-01-02 00:00:00");
    GcScoreData score = {};
    score.m_ValueLow = 0;
    score.m_ValueHigh = 1;
    EXPECT_EQ(score.ToScore()->get_value(), 4294967296LL);

    monotest::LogCapture log;
    GameCenterPlatform::ClearFriends(2);
    GcUserProfileData record = {rt::NewString("n"), rt::NewString("id0"), 1, nullptr};
    GameCenterPlatform::SetFriends(record, 0);
    GameCenterPlatform::SetFriends(record, 5);
    EXPECT_EQ(log.CountContaining("index 5"), 1u);
    ASSERT_EQ(GameCenterPlatform::s_friends->get_Length(), 2);
    EXPECT_TRUE((*GameCenterPlatform::s_friends)[0]->get_isFriend());
    EXPECT_EQ((*GameCenterPlatform::s_friends)[1].Get(), nullptr);

    Ref<Leaderboard> board = platform->CreateLeaderboard();
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(GetScriptingClass(ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms", "LeaderboardRange"), rt::ClassOf<LeaderboardRange>())
        << "scripts name the board's range type";
    EXPECT_EQ(board->get_timeScope(), 2);
    EXPECT_EQ(board->get_userScope(), 0);
    EXPECT_FALSE(board->get_loading());
    Account(true);
    EXPECT_FALSE(SignedIn()->IsLeaderboardLoading(board)) << "a board never loaded is not loading";
}
}  // namespace
