// The social platform's managed side: the data classes scripts receive,
// the records the engine writes, and GameCenterPlatform over the engine's
// internal calls with the static methods the engine calls back by name.
#pragma once
#include <string>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

// Each managed type below passes this macro as its module name, so the types stay registered under
// one assembly. Changing it moves them all together.
#define ZERUZ_GAME_CENTER_MODULE "ZeruzEngine.GameCenterModule.dll"

namespace ZeruzEngine::SocialPlatforms
{
using rt::Array;
using rt::Ref;
using System::String;

// The default texts of new profiles, achievements, scores and boards.
inline constexpr const char* kDefaultUserName = "Uninitialized";
// User IDs are text throughout, so this default is the string "0" and has to be compared as a
// string, not as a number.
inline constexpr const char* kDefaultUserId = "0";
inline constexpr const char* kDefaultLeaderboard = "unkown_leaderboard";
inline constexpr const char* kDefaultAchievement = "unknown";
// A Score keeps its display text apart from its numeric value, so the text needs a default of its
// own.
inline constexpr const char* kDefaultFormattedValue = "0";

// This is a plain value with no Ref members, and its last ZERUZ_STRUCT argument is false. The Gc
// records further down do hold Ref members and pass true, so recheck that argument if a Ref is
// ever added here.
struct LeaderboardRange
{
    int32_t from;
    int32_t count;
    ZERUZ_STRUCT(LeaderboardRange, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms", "LeaderboardRange", false)
    {
        b.Field("from", &LeaderboardRange::from, rt::kFieldPublic).Field("count", &LeaderboardRange::count, rt::kFieldPublic);
    }
};

// The name, ID and image have setters, while the friend flag and state have none and are normally
// given through the five-argument Ctor. Profiles are handled through Ref, so a change such as
// SetImage is seen by every holder of the same object.
struct UserProfile : System::Object
{
    Ref<String> m_UserName;
    Ref<String> m_ID;
    bool m_IsFriend;
    // Held as a plain int32_t; no names for its values are declared here.
    int32_t m_State;
    Ref<Texture2D> m_Image;

    // Ctor is an ordinary method, not a C++ constructor. The language does not run it by itself,
    // so the code that creates the object has to call one of the overloads.
    void Ctor();
    void Ctor(Ref<String> name, Ref<String> id, bool isFriend, int32_t state, Ref<Texture2D> image);
    Ref<String> get_userName() { return m_UserName; }
    Ref<String> get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    Ref<Texture2D> get_image() { return m_Image; }
    void SetUserName(Ref<String> name) { m_UserName = name; }
    void SetUserID(Ref<String> id) { m_ID = id; }
    void SetImage(Ref<Texture2D> image) { m_Image = image; }
    Ref<String> ToString();
    ZERUZ_CLASS(UserProfile, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.Impl", "UserProfile")
    {
        // Ctor is overloaded, so its bare address would be ambiguous; the cast picks the form
        // without arguments. The five-argument form is not registered and is reachable only from
        // C++.
        b.Field("m_UserName", &UserProfile::m_UserName)
            .Field("m_ID", &UserProfile::m_ID)
            .Field("m_IsFriend", &UserProfile::m_IsFriend)
            .Field("m_State", &UserProfile::m_State)
            .Field("m_Image", &UserProfile::m_Image)
            .Ctor<static_cast<void (UserProfile::*)()>(&UserProfile::Ctor)>()
            .Method<&UserProfile::get_userName>("get_userName")
            .Method<&UserProfile::get_id>("get_id")
            .Method<&UserProfile::get_image>("get_image");
    }
};

// Declaring Ctor here hides both UserProfile overloads for calls made through a LocalUser. The
// name then means one method, which is why the registration below needs no cast.
struct LocalUser : UserProfile
{
    // get_friends hands out this same array reference, not a copy, so a caller that overwrites an
    // element changes the user's own list.
    Ref<Array<Ref<UserProfile>>> m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    void Ctor();
    Ref<Array<Ref<UserProfile>>> get_friends() { return m_Friends; }
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
    void SetFriends(Ref<Array<Ref<UserProfile>>> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
    ZERUZ_CLASS(LocalUser, UserProfile, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.Impl", "LocalUser")
    {
        // Only the members added by LocalUser are listed; the inherited ones are registered in
        // UserProfile's own block.
        b.Field("m_Friends", &LocalUser::m_Friends)
            .Field("m_Authenticated", &LocalUser::m_Authenticated)
            .Field("m_Underage", &LocalUser::m_Underage)
            .Ctor<&LocalUser::Ctor>()
            .Method<&LocalUser::get_authenticated>("get_authenticated");
    }
};

// Scripts can change the ID and the percentage through setters. The completed flag, hidden flag
// and report date have only getters, so they normally arrive through the five-argument Ctor.
struct Achievement : System::Object
{
    bool m_Completed;
    bool m_Hidden;
    // A full date value, while the engine's record carries whole seconds; DateFromSeconds turns
    // one into the other.
    System::DateTime m_LastReportedDate;
    Ref<String> m_Id;
    double m_PercentCompleted;

    void Ctor();
    void Ctor(Ref<String> id, double percent);
    void Ctor(Ref<String> id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate);
    Ref<String> get_id() { return m_Id; }
    double get_percentCompleted() { return m_PercentCompleted; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    System::DateTime get_lastReportedDate() { return m_LastReportedDate; }
    void set_id(Ref<String> id) { m_Id = id; }
    // The value is stored as given, with no clamping: 150.0 reads back as 150.0. Any limit on the
    // range has to be applied by the caller or the receiver.
    void set_percentCompleted(double p) { m_PercentCompleted = p; }
    Ref<String> ToString();
    ZERUZ_CLASS(Achievement, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.Impl", "Achievement")
    {
        // The cast selects the empty form among three Ctor overloads. Registered names are
        // separate strings, so renaming a C++ member does not rename what is looked up by name.
        b.Field("m_Completed", &Achievement::m_Completed)
            .Field("m_Hidden", &Achievement::m_Hidden)
            .Field("m_LastReportedDate", &Achievement::m_LastReportedDate)
            .Field("m_Id", &Achievement::m_Id)
            .Field("m_PercentCompleted", &Achievement::m_PercentCompleted)
            .Ctor<static_cast<void (Achievement::*)()>(&Achievement::Ctor)>()
            .Method<&Achievement::get_id>("get_id");
    }
};

// There is no empty Ctor, and none is registered, so an instance is filled in from C++ with all
// seven values at once.
struct AchievementDescription : System::Object
{
    Ref<String> m_Title;
    Ref<Texture2D> m_Image;
    Ref<String> m_AchievedDescription;
    Ref<String> m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    Ref<String> m_Id;

    void Ctor(Ref<String> id, Ref<String> title, Ref<Texture2D> image, Ref<String> achieved, Ref<String> unachieved, bool hidden, int32_t points);
    Ref<String> get_id() { return m_Id; }
    Ref<String> get_title() { return m_Title; }
    Ref<Texture2D> get_image() { return m_Image; }
    int32_t get_points() { return m_Points; }
    bool get_hidden() { return m_Hidden; }
    // Lets a picture be attached after construction, which suits the platform's separate callback
    // for description images.
    void SetImage(Ref<Texture2D> image) { m_Image = image; }
    void set_id(Ref<String> id) { m_Id = id; }
    Ref<String> ToString();
    ZERUZ_CLASS(AchievementDescription, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.Impl", "AchievementDescription")
    {
        b.Field("m_Title", &AchievementDescription::m_Title)
            .Field("m_Image", &AchievementDescription::m_Image)
            .Field("m_AchievedDescription", &AchievementDescription::m_AchievedDescription)
            .Field("m_UnachievedDescription", &AchievementDescription::m_UnachievedDescription)
            .Field("m_Hidden", &AchievementDescription::m_Hidden)
            .Field("m_Points", &AchievementDescription::m_Points)
            .Field("m_Id", &AchievementDescription::m_Id)
            .Method<&AchievementDescription::get_id>("get_id");
    }
};

// The number and its display text are independent. After set_value(500), a score whose text was
// "120" still returns "120" from get_formattedValue, because the setter touches only m_Value.
struct Score : System::Object
{
    System::DateTime m_Date;
    Ref<String> m_FormattedValue;
    Ref<String> m_UserID;
    int32_t m_Rank;
    Ref<String> m_LeaderboardID;
    // 64 bits wide, while the engine's record carries the value as two 32-bit halves; see
    // GcScoreData.
    int64_t m_Value;

    void Ctor(Ref<String> leaderboardID, int64_t value);
    void Ctor(Ref<String> leaderboardID, int64_t value, Ref<String> userID, System::DateTime date, Ref<String> formattedValue, int32_t rank);
    Ref<String> get_leaderboardID() { return m_LeaderboardID; }
    int64_t get_value() { return m_Value; }
    Ref<String> get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }
    System::DateTime get_date() { return m_Date; }
    Ref<String> get_formattedValue() { return m_FormattedValue; }
    void set_leaderboardID(Ref<String> id) { m_LeaderboardID = id; }
    void set_value(int64_t v) { m_Value = v; }
    Ref<String> ToString();
    ZERUZ_CLASS(Score, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.Impl", "Score")
    {
        b.Field("m_Date", &Score::m_Date)
            .Field("m_FormattedValue", &Score::m_FormattedValue)
            .Field("m_UserID", &Score::m_UserID)
            .Field("m_Rank", &Score::m_Rank)
            .Field("m_LeaderboardID", &Score::m_LeaderboardID)
            .Field("m_Value", &Score::m_Value)
            .Method<&Score::get_value>("get_value");
    }
};

// One object serves as both question and answer. The ID, range, scopes and user filter describe
// what to load; the scores, local score, maximum range and title hold what came back. Since the
// caller keeps the same object, it can read the results there once the load has reported success.
struct Leaderboard : System::Object
{
    // This flag has no setter, and get_loading is the one getter of this class defined outside it.
    // Look at that body before relying on the raw field.
    bool m_Loading;
    Ref<Score> m_LocalUserScore;
    uint32_t m_MaxRange;
    Ref<Array<Ref<Score>>> m_Scores;
    Ref<String> m_Title;
    Ref<Array<Ref<String>>> m_UserIDs;
    Ref<String> m_Id;
    int32_t m_UserScope;
    // Stored and returned by value. Changing count on the result of get_range alters only the
    // copy; the new range must be passed to set_range to take effect.
    LeaderboardRange m_Range;
    int32_t m_TimeScope;

    void Ctor();
    Ref<String> get_id() { return m_Id; }
    void set_id(Ref<String> id) { m_Id = id; }
    LeaderboardRange get_range() { return m_Range; }
    void set_range(LeaderboardRange r) { m_Range = r; }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t s) { m_UserScope = s; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t s) { m_TimeScope = s; }
    bool get_loading();
    Ref<Score> get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    Ref<Array<Ref<Score>>> get_scores() { return m_Scores; }
    Ref<String> get_title() { return m_Title; }
    // Keeps the caller's array reference rather than copying the elements, so later writes to that
    // array also change the filter.
    void SetUserFilter(Ref<Array<Ref<String>>> ids) { m_UserIDs = ids; }
    Ref<Array<Ref<String>>> GetUserFilter() { return m_UserIDs; }
    void SetScores(Ref<Array<Ref<Score>>> scores) { m_Scores = scores; }
    void SetLocalUserScore(Ref<Score> s) { m_LocalUserScore = s; }
    void SetMaxRange(uint32_t r) { m_MaxRange = r; }
    void SetTitle(Ref<String> t) { m_Title = t; }
    Ref<String> ToString();
    ZERUZ_CLASS(Leaderboard, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.Impl", "Leaderboard")
    {
        b.Field("m_Loading", &Leaderboard::m_Loading)
            .Field("m_LocalUserScore", &Leaderboard::m_LocalUserScore)
            .Field("m_MaxRange", &Leaderboard::m_MaxRange)
            .Field("m_Scores", &Leaderboard::m_Scores)
            .Field("m_Title", &Leaderboard::m_Title)
            .Field("m_UserIDs", &Leaderboard::m_UserIDs)
            .Field("m_Id", &Leaderboard::m_Id)
            .Field("m_UserScope", &Leaderboard::m_UserScope)
            .Field("m_Range", &Leaderboard::m_Range)
            .Field("m_TimeScope", &Leaderboard::m_TimeScope)
            .Ctor<&Leaderboard::Ctor>()
            .Method<&Leaderboard::get_loading>("get_loading");
    }
};
}  // namespace ZeruzEngine::SocialPlatforms

namespace ZeruzEngine::SocialPlatforms::GameCenter
{
using rt::Array;
using rt::Ref;
using System::String;

// Filled by the engine, so member types must stay in step with what it writes. The record has no
// state value, although the full UserProfile::Ctor needs one, so ToUserProfile has to supply it
// from elsewhere.
struct GcUserProfileData
{
    Ref<String> userName;
    Ref<String> userID;
    // An int32_t here but a bool in UserProfile, so the conversion has to turn the number into a
    // truth value.
    int32_t isFriend;
    Ref<Texture2D> image;
    Ref<UserProfile> ToUserProfile();
    ZERUZ_STRUCT(GcUserProfileData, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "GcUserProfileData", true)
    {
        b.Field("userName", &GcUserProfileData::userName, rt::kFieldPublic)
            .Field("userID", &GcUserProfileData::userID, rt::kFieldPublic)
            .Field("isFriend", &GcUserProfileData::isFriend, rt::kFieldPublic)
            .Field("image", &GcUserProfileData::image, rt::kFieldPublic);
    }
};

// The members stand in the same order as the parameters of AchievementDescription::Ctor, which
// makes the conversion easy to check. Three neighbouring strings share one type, so swapping two
// of them would still compile.
struct GcAchievementDescriptionData
{
    Ref<String> m_Identifier;
    Ref<String> m_Title;
    Ref<Texture2D> m_Image;
    Ref<String> m_AchievedDescription;
    Ref<String> m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
    Ref<AchievementDescription> ToAchievementDescription();
    ZERUZ_STRUCT(GcAchievementDescriptionData, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", true)
    {
        b.Field("m_Identifier", &GcAchievementDescriptionData::m_Identifier, rt::kFieldPublic)
            .Field("m_Title", &GcAchievementDescriptionData::m_Title, rt::kFieldPublic)
            .Field("m_Image", &GcAchievementDescriptionData::m_Image, rt::kFieldPublic)
            .Field("m_AchievedDescription", &GcAchievementDescriptionData::m_AchievedDescription, rt::kFieldPublic)
            .Field("m_UnachievedDescription", &GcAchievementDescriptionData::m_UnachievedDescription, rt::kFieldPublic)
            .Field("m_Hidden", &GcAchievementDescriptionData::m_Hidden, rt::kFieldPublic)
            .Field("m_Points", &GcAchievementDescriptionData::m_Points, rt::kFieldPublic);
    }
};

// The flags are integers and the date is a count of seconds, while Achievement wants bools and a
// DateTime. ToAchievement is the step between the two forms.
struct GcAchievementData
{
    Ref<String> m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    // Whole seconds since the start of 1970: 0 is that moment and 86400 is one day later. A signed
    // 32-bit count ends at 2147483647, in January 2038.
    int32_t m_LastReportedDate;
    Ref<Achievement> ToAchievement();
    ZERUZ_STRUCT(GcAchievementData, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "GcAchievementData", true)
    {
        b.Field("m_Identifier", &GcAchievementData::m_Identifier, rt::kFieldPublic)
            .Field("m_PercentCompleted", &GcAchievementData::m_PercentCompleted, rt::kFieldPublic)
            .Field("m_Completed", &GcAchievementData::m_Completed, rt::kFieldPublic)
            .Field("m_Hidden", &GcAchievementData::m_Hidden, rt::kFieldPublic)
            .Field("m_LastReportedDate", &GcAchievementData::m_LastReportedDate, rt::kFieldPublic);
    }
};

// ToScore turns this flat record into a Score. Besides joining the two value halves, it has to
// convert the date from seconds.
struct GcScoreData
{
    Ref<String> m_LeaderboardID;
    // The low half is unsigned and the high half signed, matching a signed 64-bit value split as
    // high * 4294967296 + low. For example, 5000000000 is high 1 and low 705032704, and -1 is high
    // -1 and low 4294967295. Widening the low half as a signed number would spoil values whose top
    // low bit is set.
    uint32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    Ref<String> m_FormattedValue;
    Ref<String> m_PlayerID;
    int32_t m_Rank;
    Ref<Score> ToScore();
    ZERUZ_STRUCT(GcScoreData, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "GcScoreData", true)
    {
        b.Field("m_LeaderboardID", &GcScoreData::m_LeaderboardID, rt::kFieldPublic)
            .Field("m_ValueLow", &GcScoreData::m_ValueLow, rt::kFieldPublic)
            .Field("m_ValueHigh", &GcScoreData::m_ValueHigh, rt::kFieldPublic)
            .Field("m_Date", &GcScoreData::m_Date, rt::kFieldPublic)
            .Field("m_FormattedValue", &GcScoreData::m_FormattedValue, rt::kFieldPublic)
            .Field("m_PlayerID", &GcScoreData::m_PlayerID, rt::kFieldPublic)
            .Field("m_Rank", &GcScoreData::m_Rank, rt::kFieldPublic);
    }
};

// The seconds-since-1970 dates of the records as date values.
System::DateTime DateFromSeconds(int32_t seconds);
// "yyyy-MM-dd HH:mm:ss" of a date value.
std::string FormatDate(System::DateTime date);

// The engine-facing wrappers receive callbacks as plain System::Object, so the compiler cannot
// check there which of these delegate types is meant. Each wrapper must use the type that the
// matching load or report method accepted.
typedef System::ActionDelegate<bool> BoolCallback;
typedef System::ActionDelegate<bool, Ref<String>> AuthenticateCallback;
typedef System::ActionDelegate<Ref<Array<Ref<Achievement>>>> AchievementsCallback;
typedef System::ActionDelegate<Ref<Array<Ref<AchievementDescription>>>> DescriptionsCallback;
typedef System::ActionDelegate<Ref<Array<Ref<Score>>>> ScoresCallback;
typedef System::ActionDelegate<Ref<Array<Ref<UserProfile>>>> ProfilesCallback;

// Holds a (bool) callback for the (bool, text) form that authentication
// stores.
struct BoolCallbackHolder : System::Object
{
    // Whoever creates the holder sets this field, as there is no Ctor for it. The target takes
    // only a bool, so the error text given to Call cannot reach it: Call(false, "cancelled") can
    // pass on no more than false.
    Ref<BoolCallback> target;
    void Call(bool success, Ref<String> error);
    ZERUZ_CLASS(BoolCallbackHolder, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "BoolCallbackHolder")
    {
        b.Field("target", &BoolCallbackHolder::target).Method<&BoolCallbackHolder::Call>("Call");
    }
};

// Ties one engine-side load to the Leaderboard object the script supplied. The engine reports back
// through the four registered setters, whose data is meant for that generic board.
struct GcLeaderboard : System::Object
{
    // A raw pointer, not a Ref, so the managed side does not track what it points to. Ctor leaves
    // it alone, and its lifetime depends on Dispose and the finalizer.
    void* m_InternalLeaderboard;
    Ref<Leaderboard> m_GenericLeaderboard;

    void Ctor(Ref<Leaderboard> board) { m_GenericLeaderboard = board; }
    // Backs up an explicit Dispose, since the class registers a finalizer. A change to either path
    // must allow for the other having run first on the same object.
    ~GcLeaderboard() override;
    // Compares object identity, not board IDs. Two Leaderboard objects that both have the ID
    // "weekly" do not match, so a query must use the very object that was loaded.
    bool Contains(Ref<Leaderboard> board) { return m_GenericLeaderboard.Get() == board.Get(); }
    // The board's range and scopes travel as separate integers, and the callback as a plain
    // object, so only simple types and references cross into the engine.
    void Internal_LoadScores(Ref<String> id, int32_t from, int32_t count, Ref<Array<Ref<String>>> ids, int32_t playerScope, int32_t timeScope,
                             Ref<System::Object> callback);
    bool Loading();
    void Dispose();
    // The array holds the records themselves, not references to Score objects, so each one has to
    // go through ToScore before it fits Leaderboard::SetScores.
    void SetScores(Ref<Array<GcScoreData>> data);
    void SetLocalScore(GcScoreData data);
    void SetMaxRange(uint32_t range);
    void SetTitle(Ref<String> title);
    ZERUZ_CLASS(GcLeaderboard, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "GcLeaderboard")
    {
        // These setters are registered by name for calls from the engine, so a changed string or
        // parameter list must be matched on that side.
        b.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard)
            .Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard)
            .Method<&GcLeaderboard::SetScores>("SetScores")
            .Method<&GcLeaderboard::SetLocalScore>("SetLocalScore")
            .Method<&GcLeaderboard::SetMaxRange>("SetMaxRange")
            .Method<&GcLeaderboard::SetTitle>("SetTitle")
            .Finalizer();
    }
};

// Operations are instance methods, but the data behind them is static, so all platform objects
// share one local user, one set of caches and one list of boards.
struct GameCenterPlatform : System::Object
{
    // Scripts' operations (the platform object holds no state of its own).
    void Authenticate(Ref<LocalUser> user, Ref<BoolCallback> callback);
    // This is the form whose delegate type the static authentication slot stores. The slot holds a
    // single reference, so storing another callback replaces the earlier one.
    void Authenticate(Ref<LocalUser> user, Ref<AuthenticateCallback> callback);
    // The callback receives only a bool; the profiles themselves are read from the user's friends
    // array. LoadUsers differs in that its callback receives the array directly.
    void LoadFriends(Ref<LocalUser> user, Ref<BoolCallback> callback);
    void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback);
    void ReportProgress(Ref<String> id, double progress, Ref<BoolCallback> callback);
    void LoadAchievements(Ref<AchievementsCallback> callback);
    // The value comes first and the board second, the reverse of Score::Ctor.
    void ReportScore(int64_t score, Ref<String> board, Ref<BoolCallback> callback);
    void LoadScores(Ref<String> category, Ref<ScoresCallback> callback);
    // Reports only success or failure, because the scores land in the board that was passed in.
    // The overload taking a category hands its callback the score array instead.
    void LoadScores(Ref<Leaderboard> board, Ref<BoolCallback> callback);
    bool IsLeaderboardLoading(Ref<Leaderboard> board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void LoadUsers(Ref<Array<Ref<String>>> userIds, Ref<ProfilesCallback> callback);
    Ref<Leaderboard> CreateLeaderboard();
    Ref<Achievement> CreateAchievement();
    Ref<LocalUser> GetLocalUser();

    // The engine's answer, TriggerResetAchievementCallback, carries no callback argument, so the
    // delegate has to wait in s_ResetAchievements. With one slot, a second reset before the answer
    // replaces the first callback.
    static void ResetAllAchievements(Ref<BoolCallback> callback);
    static void SetShowDefaultAchievementBanner(bool value);
    static void ShowLeaderboardUI(Ref<String> leaderboardID, int32_t timeScope);

    // Called by the engine by name.
    static void AuthenticateCallbackWrapper(int32_t result, Ref<String> error);
    // Descriptions, friends and users are delivered in steps: a clear call with the size, set
    // calls by index, image calls by index, then a trigger with the callback. For a size of 3 the
    // valid indexes are 0 to 2, so the clear has to come first and the trigger last.
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    // The index refers to the same position as the description set earlier, so pictures can follow
    // separately from the records.
    static void SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(Ref<System::Object> callback);
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Ref<Texture2D> texture, int32_t index);
    // Unlike the users' trigger, this one carries a result, because the friends callback takes a
    // bool and no list.
    static void TriggerFriendsCallbackWrapper(Ref<System::Object> callback, int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerUsersCallbackWrapper(Ref<System::Object> callback);
    // Achievements arrive as one complete array, without the clear, set and trigger steps. Each
    // record needs ToAchievement before the script's callback can take the list.
    static void AchievementCallbackWrapper(Ref<System::Object> callback, Ref<Array<GcAchievementData>> result);
    static void ProgressCallbackWrapper(Ref<System::Object> callback, bool success);
    static void ScoreCallbackWrapper(Ref<System::Object> callback, bool success);
    static void ScoreLoaderCallbackWrapper(Ref<System::Object> callback, Ref<Array<GcScoreData>> result);
    // Carries only the outcome; the scores, title and maximum range come through the setters of
    // GcLeaderboard.
    static void LeaderboardCallbackWrapper(Ref<System::Object> callback, bool success);
    static void TriggerResetAchievementCallback(bool result);
    static void PopulateLocalUser();
    // Takes the array as a parameter, and s_friends and s_users have the same type, so one helper
    // can serve both image callbacks.
    static void SafeSetUserImage(Ref<Array<Ref<UserProfile>>> array, Ref<Texture2D> texture, int32_t index);

    // Static with the object passed explicitly. It is not in the registration list below, so it
    // cannot be found by name.
    static bool CheckAuthenticated(GameCenterPlatform* self);

    // The static state.
    static Ref<AuthenticateCallback> s_AuthenticateCallback;
    // Being static, the caches outlive the call that filled them and keep their elements
    // referenced until they are replaced or cleared.
    static Ref<Array<Ref<AchievementDescription>>> s_adCache;
    static Ref<Array<Ref<UserProfile>>> s_friends;
    static Ref<Array<Ref<UserProfile>>> s_users;
    static Ref<BoolCallback> s_ResetAchievements;
    // Static despite the m_ prefix it shares with instance fields elsewhere, so a change to the
    // user is visible through every platform object.
    static Ref<LocalUser> m_LocalUser;
    // Every board load, in order, never shrunk.
    static Ref<Array<Ref<GcLeaderboard>>> m_GcBoards;

    ZERUZ_CLASS(GameCenterPlatform, System::Object, ZERUZ_GAME_CENTER_MODULE, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform")
    {
        // Only the engine's entry points are registered; the scripts' operations are not. A new
        // callback needs a line here as well as its declaration, or a lookup by name will not find
        // it. None of these methods is overloaded, so their addresses need no cast.
        b.Method<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper")
            .Method<&GameCenterPlatform::ClearAchievementDescriptions>("ClearAchievementDescriptions")
            .Method<&GameCenterPlatform::SetAchievementDescription>("SetAchievementDescription")
            .Method<&GameCenterPlatform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage")
            .Method<&GameCenterPlatform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback")
            .Method<&GameCenterPlatform::ClearFriends>("ClearFriends")
            .Method<&GameCenterPlatform::SetFriends>("SetFriends")
            .Method<&GameCenterPlatform::SetFriendImage>("SetFriendImage")
            .Method<&GameCenterPlatform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper")
            .Method<&GameCenterPlatform::ClearUsers>("ClearUsers")
            .Method<&GameCenterPlatform::SetUser>("SetUser")
            .Method<&GameCenterPlatform::SetUserImage>("SetUserImage")
            .Method<&GameCenterPlatform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper")
            .Method<&GameCenterPlatform::AchievementCallbackWrapper>("AchievementCallbackWrapper")
            .Method<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper")
            .Method<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper")
            .Method<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper")
            .Method<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper")
            .Method<&GameCenterPlatform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback")
            .Method<&GameCenterPlatform::PopulateLocalUser>("PopulateLocalUser")
            .Method<&GameCenterPlatform::SafeSetUserImage>("SafeSetUserImage");
    }
};
}  // namespace ZeruzEngine::SocialPlatforms::GameCenter
