/*
 * Bridges managed social objects (users, achievements, scores, leaderboards) and the engine's Game
 * Center calls. A request checks sign-in where it needs to, then passes its callback to the engine
 * as an untyped object. Answers return through the static wrappers, which convert plain Gc data
 * into managed objects and invoke the callback. Lists of friends, users and descriptions arrive in
 * steps: a Clear call sizes the array, Set calls fill it by index, and a Trigger call delivers it.
 * The local user, these lists and the leaderboards being loaded are static, so all platform
 * objects share them.
 */
#include "scripting-api/ZeruzEngine.GameCenterModule/GameCenterModule.h"

#include <cstdio>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/DateValues.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace ZeruzEngine::SocialPlatforms
{
namespace
{
Ref<String> Text(const std::string& s) { return rt::NewString(s.c_str()); }
// Null reads as an empty string, so the ToString methods below work on objects whose text was
// never set.
std::string Utf8(Ref<String> s) { return s.Get() != nullptr ? rt::ToUtf8(s.Get()) : std::string(); }
// Spelled with a capital, as managed Boolean.ToString does.
std::string Bool(bool b) { return b ? "True" : "False"; }
constexpr const char* kSeparator = " - ";
}  // namespace

// The default id doubles as a marker: GetLocalUser compares against it to tell whether the local
// user still has to be filled from the engine.
void UserProfile::Ctor()
{
    m_UserName = Text(kDefaultUserName);
    m_ID = Text(kDefaultUserId);
    m_IsFriend = false;
    m_State = 3;
    m_Image = rt::New<Texture2D>(32, 32);
}

void UserProfile::Ctor(Ref<String> name, Ref<String> id, bool isFriend, int32_t state, Ref<Texture2D> image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

Ref<String> UserProfile::ToString()
{
    return Text(Utf8(m_ID) + kSeparator + Utf8(m_UserName) + kSeparator + Bool(m_IsFriend) + kSeparator + std::to_string(m_State));
}

// The base constructor has to run here because it gives the user the default id that GetLocalUser
// looks for. Friends start as an empty array, not null.
void LocalUser::Ctor()
{
    UserProfile::Ctor();
    m_Friends = rt::NewArray<Ref<UserProfile>>(0);
    m_Authenticated = false;
    m_Underage = false;
}

void Achievement::Ctor() { Ctor(Text(kDefaultAchievement), 0.0); }

// A zero DateTime stands for no report yet and prints as 0001-01-01 00:00:00.
void Achievement::Ctor(Ref<String> id, double percent)
{
    m_Id = id;
    m_PercentCompleted = percent;
    m_Completed = false;
    m_Hidden = false;
    m_LastReportedDate = System::DateTime{0};
}

void Achievement::Ctor(Ref<String> id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate)
{
    m_Id = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

Ref<String> Achievement::ToString()
{
    char percent[64];
    // %g keeps six significant digits and drops trailing zeros: 33.333333 prints as 33.3333 and
    // 100.0 as 100.
    std::snprintf(percent, sizeof percent, "%g", m_PercentCompleted);
    return Text(Utf8(m_Id) + kSeparator + percent + kSeparator + Bool(m_Completed) + kSeparator + Bool(m_Hidden) + kSeparator +
                GameCenter::FormatDate(m_LastReportedDate));
}

void AchievementDescription::Ctor(Ref<String> id, Ref<String> title, Ref<Texture2D> image, Ref<String> achieved, Ref<String> unachieved, bool hidden, int32_t points)
{
    m_Id = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achieved;
    m_UnachievedDescription = unachieved;
    m_Hidden = hidden;
    m_Points = points;
}

Ref<String> AchievementDescription::ToString()
{
    return Text(Utf8(m_Id) + kSeparator + Utf8(m_Title) + kSeparator + Utf8(m_AchievedDescription) + kSeparator + Utf8(m_UnachievedDescription) +
                kSeparator + std::to_string(m_Points) + kSeparator + Bool(m_Hidden));
}

// A score made by the caller has no rank or formatted text from the service yet, so it gets rank
// -1, default texts and the current local time.
void Score::Ctor(Ref<String> leaderboardID, int64_t value)
{
    Ctor(leaderboardID, value, Text(kDefaultUserId), Api::DateTimeNowLocal(), Text(kDefaultFormattedValue), -1);
}

void Score::Ctor(Ref<String> leaderboardID, int64_t value, Ref<String> userID, System::DateTime date, Ref<String> formattedValue, int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

Ref<String> Score::ToString()
{
    return Text("Rank: '" + std::to_string(m_Rank) + "' Value: '" + std::to_string(m_Value) + "' Category: '" + Utf8(m_LeaderboardID) + "' PlayerID: '" +
                Utf8(m_UserID) + "' Date: '" + GameCenter::FormatDate(m_Date) + "'");
}

void Leaderboard::Ctor()
{
    m_Id = Text(kDefaultLeaderboard);
    // The range is a start and a count, so this asks for ten scores beginning at rank 1.
    m_Range = LeaderboardRange{1, 10};
    m_UserScope = 0;
    m_TimeScope = 2;
    m_Loading = false;
    m_LocalUserScore = rt::New<Score>(Text(kDefaultLeaderboard), int64_t(0));
    m_MaxRange = 0;
    m_Scores = rt::NewArray<Ref<Score>>(0);
    m_Title = Text(kDefaultLeaderboard);
    m_UserIDs = rt::NewArray<Ref<String>>(0);
}

// A fresh platform object will do because the list of loading boards is static. The m_Loading
// field is not consulted, and when nobody is signed in the query also logs a message.
bool Leaderboard::get_loading()
{
    // The platform's answer for this board (false before any load).
    return rt::New<GameCenter::GameCenterPlatform>()->IsLeaderboardLoading(this);
}

// Prints the stored m_Loading field instead of asking the engine, so it may differ from
// get_loading. Null score or user arrays count as 0.
Ref<String> Leaderboard::ToString()
{
    return Text("ID: '" + Utf8(m_Id) + "' Title: '" + Utf8(m_Title) + "' Loading: '" + Bool(m_Loading) + "' Range: [" + std::to_string(m_Range.from) + "," +
                std::to_string(m_Range.count) + "] MaxRange: '" + std::to_string(m_MaxRange) + "' Scores: '" +
                std::to_string(m_Scores.Get() ? m_Scores->get_Length() : 0) + "' UserScope: '" + std::to_string(m_UserScope) + "' TimeScope: '" +
                std::to_string(m_TimeScope) + "' UserFilter: '" + std::to_string(m_UserIDs.Get() ? m_UserIDs->get_Length() : 0) + "'");
}
}  // namespace ZeruzEngine::SocialPlatforms

namespace ZeruzEngine::SocialPlatforms::GameCenter
{
namespace
{
void Diagnostic(const std::string& text) { Debug::Log(rt::NewString(text.c_str())); }

// The engine hands callbacks back untyped; an object of another type is no
// callback.
template<class D>
D* As(Ref<System::Object> callback)
{
    // A null callback also gives null here, so callers cover both a missing and a mistyped
    // callback with one test.
    return dynamic_cast<D*>(callback.Get());
}

// Used as the answer when a list request is refused, so callbacks can loop over the result without
// a null check.
template<class T>
Ref<Array<Ref<T>>> Empty()
{
    return rt::NewArray<Ref<T>>(0);
}

// An array of the right length is reused with its old entries still in it, until StoreInArray
// overwrites them. On any other length a new array is made and nothing is copied across.
Ref<Array<Ref<UserProfile>>> ResizeProfileArray(Ref<Array<Ref<UserProfile>>> array, int32_t n)
{
    if (array.Get() == nullptr || array->get_Length() != n)
        return rt::NewArray<Ref<UserProfile>>(n);
    return array;
}

// The index comes from the engine and is checked against the size given to the last Clear call. A
// profile outside it is logged and dropped.
void StoreInArray(GcUserProfileData data, Ref<Array<Ref<UserProfile>>> array, int32_t index)
{
    if (array.Get() != nullptr && index >= 0 && index < array->get_Length())
        (*array)[index] = data.ToUserProfile();
    else
        Diagnostic("Failed to store profile at index " + std::to_string(index) + ": outside the list");
}

Ref<AuthenticateCallback> WrapBool(Ref<BoolCallback> callback);
}  // namespace

// Adapts the two-argument sign-in callback to one that takes just the success flag; the error text
// is dropped. The target may be null, since WrapBool wraps whatever it is given.
void BoolCallbackHolder::Call(bool success, Ref<String>)
{
    if (target.Get() != nullptr)
        target->Invoke(success);
}

// Counts from 1970-01-01, and negative values reach back before it: -1 gives 1969-12-31 23:59:59.
// The unsigned addition wraps, which has the same effect as subtracting.
System::DateTime DateFromSeconds(int32_t seconds)
{
    const System::DateTime epoch = Api::MakeDateTime(1970, 1, 1, 0, 0, 0, Api::DateTimeKind::Unspecified);
    // The seconds are widened before multiplying. At ten million ticks per second a 32-bit product
    // would overflow after 214 seconds.
    return System::DateTime{epoch.dateData + static_cast<uint64_t>(static_cast<int64_t>(seconds) * Api::kTicksPerSecond)};
}

std::string FormatDate(System::DateTime date)
{
    // Civil date from days since 0001-01-01 (proleptic Gregorian).
    const int64_t ticks = Api::DateTimeTicks(date);
    // Fractions of a second are cut off, not rounded.
    int64_t seconds = ticks / Api::kTicksPerSecond;
    const int64_t daysSinceStart = seconds / 86400;
    const int64_t secondOfDay = seconds % 86400;
    // Shift to days since 1970-01-01 for the usual algorithm.
    int64_t z = daysSinceStart - 719162 + 719468;
    // z now counts days from 0000-03-01, which is 306 days before 0001-01-01. Starting the year in
    // March puts the leap day last, so month lengths follow one formula. An era is 400 years, or
    // 146097 days, after which the calendar repeats.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    // Day within the era, 0 to 146096. For 1970-01-01, z is 719468, era is 4 and doe is 135080.
    const int64_t doe = z - era * 146097;
    // Year within the era, 0 to 399. The divisions take out the leap days before dividing by 365:
    // (135080 - 92 + 3 - 0) / 365 gives 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    // Day within the March-based year, starting at 0. In the example, 135080 - (134685 + 92 - 3)
    // is 306.
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0. Five months from March on span 153 days, which is where the
    // fraction comes from; day 306 gives 1532 / 153 = 10.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Maps 0 to 9 onto March to December, and 10 and 11 onto January and February. The example's
    // 10 becomes month 1, and its day comes out as 1.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began before them, so the civil
    // year is one higher: 1969 becomes 1970.
    y += m <= 2 ? 1 : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
    return text;
}

// A friend flag of exactly 1 counts as true; the other flags in these conversions accept anything
// that is not zero.
Ref<UserProfile> GcUserProfileData::ToUserProfile() { return rt::New<UserProfile>(userName, userID, isFriend == 1, int32_t(3), image); }

Ref<AchievementDescription> GcAchievementDescriptionData::ToAchievementDescription()
{
    return rt::New<AchievementDescription>(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0, m_Points);
}

Ref<Achievement> GcAchievementData::ToAchievement()
{
    return rt::New<Achievement>(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0, DateFromSeconds(m_LastReportedDate));
}

Ref<Score> GcScoreData::ToScore()
{
    // Joins the two 32-bit halves of the score. The high half goes through uint32_t so that a
    // negative value is not sign-extended before the shift. High 1 and low 5 give 4294967296 + 5 =
    // 4294967301.
    const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHigh)) << 32) | m_ValueLow);
    return rt::New<Score>(m_LeaderboardID, value, m_PlayerID, DateFromSeconds(m_Date), m_FormattedValue, m_Rank);
}

// --- GcLeaderboard -------------------------------------------------------------------------

GcLeaderboard::~GcLeaderboard() { Dispose(); }

// Starts the load and keeps the native handle it returns, which Loading and Dispose pass back to
// the engine. The callback may be null and crosses untyped.
void GcLeaderboard::Internal_LoadScores(Ref<String> id, int32_t from, int32_t count, Ref<Array<Ref<String>>> ids, int32_t playerScope, int32_t timeScope,
                                        Ref<System::Object> callback)
{
    typedef void* LoadFn(void*, void*, int32_t, int32_t, void*, int32_t, int32_t, void*);
    m_InternalLeaderboard = ZERUZ_INTERNAL_CALL(LoadFn, "ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_LoadScores(ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard,System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)")(
        this, id.Get(), from, count, ids.Get(), playerScope, timeScope, callback.Get());
}

bool GcLeaderboard::Loading()
{
    typedef int32_t LoadingFn(void*);
    return ZERUZ_INTERNAL_CALL(LoadingFn, "ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Loading(System.IntPtr)")(m_InternalLeaderboard) != 0;
}

// The destructor calls this too. Clearing the handle keeps a second call from giving the engine
// the old pointer again.
void GcLeaderboard::Dispose()
{
    typedef void DisposeFn(void*);
    ZERUZ_INTERNAL_CALL(DisposeFn, "ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Dispose(System.IntPtr)")(m_InternalLeaderboard);
    m_InternalLeaderboard = nullptr;
}

// Converts the whole batch into a new array before handing it over, so the board does not see a
// half-filled list. Without a managed board the data is dropped, as in the other setters here.
void GcLeaderboard::SetScores(Ref<Array<GcScoreData>> data)
{
    if (m_GenericLeaderboard.Get() == nullptr)
        return;
    const int32_t n = data->get_Length();
    Ref<Array<Ref<Score>>> scores = rt::NewArray<Ref<Score>>(n);
    for (int32_t i = 0; i < n; ++i)
        (*scores)[i] = (*data)[i].ToScore();
    m_GenericLeaderboard->SetScores(scores);
}

void GcLeaderboard::SetLocalScore(GcScoreData data)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(data.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t range)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetMaxRange(range);
}

void GcLeaderboard::SetTitle(Ref<String> title)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// --- GameCenterPlatform ---------------------------------------------------------------------

Ref<AuthenticateCallback> GameCenterPlatform::s_AuthenticateCallback;
// Sized by ClearAchievementDescriptions, filled by index, and handed out by the trigger. Null
// until the first Clear call.
Ref<Array<Ref<AchievementDescription>>> GameCenterPlatform::s_adCache;
Ref<Array<Ref<UserProfile>>> GameCenterPlatform::s_friends;
Ref<Array<Ref<UserProfile>>> GameCenterPlatform::s_users;
// The engine's reset call takes no callback argument, so the callback waits here until
// TriggerResetAchievementCallback.
Ref<BoolCallback> GameCenterPlatform::s_ResetAchievements;
// Created on first need by GetLocalUser or PopulateLocalUser, then updated in place, so references
// held by callers see later changes.
Ref<LocalUser> GameCenterPlatform::m_LocalUser;
// One entry for each board load started, in order. IsLeaderboardLoading searches it to find the
// native loader behind a managed board.
Ref<Array<Ref<GcLeaderboard>>> GameCenterPlatform::m_GcBoards;

namespace
{
// Builds the full signature by joining adjacent string literals, so Name and Args have to be
// literals, not variables.
#define ZERUZ_GC_CALL(Fn, Name, Args) ZERUZ_INTERNAL_CALL(Fn, "ZeruzEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" Name "(" Args ")")
typedef void VoidFn();
typedef int32_t BoolFn();
typedef void* ObjectFn();
typedef void CallbackFn(void*);

// Asks the engine each time. The flag on the local user is a copy that PopulateLocalUser takes
// from here.
bool Authenticated() { return ZERUZ_GC_CALL(BoolFn, "GetAuthenticated", "")() != 0; }
Ref<String> UserName() { return static_cast<String*>(ZERUZ_GC_CALL(ObjectFn, "Internal_UserName", "")()); }
Ref<String> UserID() { return static_cast<String*>(ZERUZ_GC_CALL(ObjectFn, "Internal_UserID", "")()); }
bool Underage() { return ZERUZ_GC_CALL(BoolFn, "GetIsUnderage", "")() != 0; }
// A wrapper of another class than Texture2D answers null.
Ref<Texture2D> UserImage() { return dynamic_cast<Texture2D*>(static_cast<System::Object*>(ZERUZ_GC_CALL(ObjectFn, "GetUserImage", "")())); }

// Lets both Authenticate overloads share one static callback field. The result is non-null even
// for a null callback; BoolCallbackHolder::Call makes the null test.
Ref<AuthenticateCallback> WrapBool(Ref<BoolCallback> callback)
{
    BoolCallbackHolder* holder = rt::New<BoolCallbackHolder>();
    holder->target = callback;
    return AuthenticateCallback::Bind<&BoolCallbackHolder::Call>(holder);
}
}  // namespace

// Before sign-in an operation answers at once through its callback (when
// there is one) and does nothing else.
template<class D, class V>
bool Refused(GameCenterPlatform* self, Ref<D> callback, V answer)
{
    // Returning true tells the caller to stop, as the request has been dealt with. The answer has
    // the type the callback expects: false for a flag, an empty array for a list.
    if (GameCenterPlatform::CheckAuthenticated(self))
        return false;
    if (callback.Get() != nullptr)
        callback->Invoke(answer);
    return true;
}

// Goes through GetLocalUser rather than asking the engine directly, so the check can also create
// the local user and fill it in. A failure is logged here, so callers need no message of their
// own.
bool GameCenterPlatform::CheckAuthenticated(GameCenterPlatform* self)
{
    if (self->GetLocalUser()->get_authenticated())
        return true;
    Diagnostic("Not authenticated to the services: sign the local user in first");
    return false;
}

Ref<LocalUser> GameCenterPlatform::GetLocalUser()
{
    if (m_LocalUser.Get() == nullptr)
        m_LocalUser = rt::New<LocalUser>();
    // Fills the user when the engine is signed in but the id is still the default, for example
    // when sign-in happened before this object existed. Once a real id is stored the test fails,
    // and repeated calls do not fetch the name and image again.
    if (Authenticated() && Utf8(m_LocalUser->get_id()) == kDefaultUserId)
        PopulateLocalUser();
    return m_LocalUser;
}

void GameCenterPlatform::Authenticate(Ref<LocalUser> user, Ref<BoolCallback> callback) { Authenticate(user, WrapBool(callback)); }

// The user argument is not used; there is one local user. A second call before the first is
// answered replaces the waiting callback.
void GameCenterPlatform::Authenticate(Ref<LocalUser>, Ref<AuthenticateCallback> callback)
{
    // Stored before the engine call, so it is in place even if the answer arrives during that
    // call.
    s_AuthenticateCallback = callback;
    ZERUZ_GC_CALL(VoidFn, "Authenticate", "")();
}

// The callback travels with the request and comes back to TriggerFriendsCallbackWrapper, so no
// static field is needed for it.
void GameCenterPlatform::LoadFriends(Ref<LocalUser>, Ref<BoolCallback> callback)
{
    if (Refused(this, callback, false))
        return;
    ZERUZ_GC_CALL(CallbackFn, "LoadFriends", "System.Object")(callback.Get());
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    if (Refused(this, callback, Empty<AchievementDescription>()))
        return;
    ZERUZ_GC_CALL(CallbackFn, "InternalLoadAchievementDescriptions", "System.Object")(callback.Get());
}

void GameCenterPlatform::ReportProgress(Ref<String> id, double progress, Ref<BoolCallback> callback)
{
    if (Refused(this, callback, false))
        return;
    typedef void ReportFn(void*, double, void*);
    ZERUZ_GC_CALL(ReportFn, "InternalReportProgress", "System.String,System.Double,System.Object")(id.Get(), progress, callback.Get());
}

void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
{
    if (Refused(this, callback, Empty<Achievement>()))
        return;
    ZERUZ_GC_CALL(CallbackFn, "InternalLoadAchievements", "System.Object")(callback.Get());
}

// The engine takes the score first and the board id second, while ReportProgress sends the id
// first.
void GameCenterPlatform::ReportScore(int64_t score, Ref<String> board, Ref<BoolCallback> callback)
{
    if (Refused(this, callback, false))
        return;
    typedef void ReportFn(int64_t, void*, void*);
    ZERUZ_GC_CALL(ReportFn, "InternalReportScore", "System.Int64,System.String,System.Object")(score, board.Get(), callback.Get());
}

void GameCenterPlatform::LoadScores(Ref<String> category, Ref<ScoresCallback> callback)
{
    if (Refused(this, callback, Empty<Score>()))
        return;
    typedef void LoadFn(void*, void*);
    ZERUZ_GC_CALL(LoadFn, "InternalLoadScores", "System.String,System.Object")(category.Get(), callback.Get());
}

// Wraps the board in a GcLeaderboard, records it, then starts the load. The settings are read from
// the board now, so later changes to them do not affect this load.
void GameCenterPlatform::LoadScores(Ref<Leaderboard> board, Ref<BoolCallback> callback)
{
    if (Refused(this, callback, false))
        return;
    GcLeaderboard* gc = rt::New<GcLeaderboard>(board);
    const int32_t n = m_GcBoards.Get() != nullptr ? m_GcBoards->get_Length() : 0;
    // Managed arrays have a fixed length, so adding an entry means copying into one that is longer
    // by one.
    Ref<Array<Ref<GcLeaderboard>>> grown = rt::NewArray<Ref<GcLeaderboard>>(n + 1);
    for (int32_t i = 0; i < n; ++i)
        (*grown)[i] = (*m_GcBoards)[i];
    (*grown)[n] = gc;
    // Recorded before the load starts, so get_loading can find the board as soon as the engine
    // begins.
    m_GcBoards = grown;
    Ref<Array<Ref<String>>> filter = board->GetUserFilter();
    // An empty filter is sent as null, so the engine sees no user list instead of a list with
    // nobody in it.
    if (filter.Get() != nullptr && filter->get_Length() == 0)
        filter = nullptr;
    gc->Internal_LoadScores(board->get_id(), board->get_range().from, board->get_range().count, filter, board->get_userScope(), board->get_timeScope(), callback);
}

// A board that was not loaded through LoadScores is not in the list and answers false, as does any
// board while nobody is signed in.
bool GameCenterPlatform::IsLeaderboardLoading(Ref<Leaderboard> board)
{
    if (!CheckAuthenticated(this))
        return false;
    const int32_t n = m_GcBoards.Get() != nullptr ? m_GcBoards->get_Length() : 0;
    // The first entry that contains the board decides the answer.
    for (int32_t i = 0; i < n; ++i)
        if ((*m_GcBoards)[i]->Contains(board))
            return (*m_GcBoards)[i]->Loading();
    return false;
}

// There is no callback to answer through, so a refusal shows up just as the log message from
// CheckAuthenticated.
void GameCenterPlatform::ShowAchievementsUI()
{
    if (CheckAuthenticated(this))
        ZERUZ_GC_CALL(VoidFn, "Internal_ShowAchievementsUI", "")();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (CheckAuthenticated(this))
        ZERUZ_GC_CALL(VoidFn, "Internal_ShowLeaderboardUI", "")();
}

void GameCenterPlatform::LoadUsers(Ref<Array<Ref<String>>> userIds, Ref<ProfilesCallback> callback)
{
    if (Refused(this, callback, Empty<UserProfile>()))
        return;
    typedef void LoadFn(void*, void*);
    ZERUZ_GC_CALL(LoadFn, "Internal_LoadUsers", "System.String[],System.Object")(userIds.Get(), callback.Get());
}

Ref<Leaderboard> GameCenterPlatform::CreateLeaderboard() { return rt::New<Leaderboard>(); }
Ref<Achievement> GameCenterPlatform::CreateAchievement() { return rt::New<Achievement>(); }

// This goes to the engine without the sign-in check. The callback is stored first, for the same
// reason as in Authenticate.
void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    s_ResetAchievements = callback;
    ZERUZ_GC_CALL(VoidFn, "ResetAllAchievements", "")();
}

void GameCenterPlatform::SetShowDefaultAchievementBanner(bool value)
{
    typedef void BannerFn(int32_t);
    ZERUZ_GC_CALL(BannerFn, "ShowDefaultAchievementBanner", "System.Boolean")(value ? 1 : 0);
}

void GameCenterPlatform::ShowLeaderboardUI(Ref<String> leaderboardID, int32_t timeScope)
{
    typedef void ShowFn(void*, int32_t);
    ZERUZ_GC_CALL(ShowFn, "ShowSpecificLeaderboardUI", "System.String,System.Int32")(leaderboardID.Get(), timeScope);
}

// Delivers the sign-in result, successful or not. Just result 1 counts as success, and error is
// passed on unchanged.
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, Ref<String> error)
{
    // The local user is refreshed first, so the callback already sees the new name, id and sign-in
    // flag.
    PopulateLocalUser();
    if (s_AuthenticateCallback.Get() != nullptr)
    {
        // The field is copied and cleared before the call, so each callback runs once. A callback
        // that calls Authenticate again stores its new callback in the field; clearing afterwards
        // would wipe it out.
        Ref<AuthenticateCallback> callback = s_AuthenticateCallback;
        s_AuthenticateCallback = nullptr;
        callback->Invoke(result == 1, error);
    }
}

// An array of the same length is kept along with its old descriptions, which are replaced one by
// one.
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    if (s_adCache.Get() == nullptr || s_adCache->get_Length() != size)
        s_adCache = rt::NewArray<Ref<AchievementDescription>>(size);
}

// The index is not checked here, so ClearAchievementDescriptions has to run first with a size
// greater than index.
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index) { (*s_adCache)[index] = data.ToAchievementDescription(); }

// Images come after the descriptions: the slot must already hold one, because the image is set on
// that object.
void GameCenterPlatform::SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index)
{
    if (s_adCache.Get() == nullptr || index < 0 || index >= s_adCache->get_Length())
    {
        Diagnostic("Achievement description image for an index outside the descriptions: " + std::to_string(index));
        return;
    }
    (*s_adCache)[index]->SetImage(texture);
}

// An empty list is logged but still delivered, so the caller learns that the request has finished.
void GameCenterPlatform::TriggerAchievementDescriptionCallback(Ref<System::Object> callback)
{
    if (callback.Get() == nullptr || s_adCache.Get() == nullptr)
        return;
    if (s_adCache->get_Length() == 0)
        Diagnostic("No achievement descriptions returned");
    if (DescriptionsCallback* d = As<DescriptionsCallback>(callback))
        d->Invoke(s_adCache);
}

// A friends load runs through these in order: size the list, store each profile, attach images to
// stored profiles, then trigger the callback.
void GameCenterPlatform::ClearFriends(int32_t size) { s_friends = ResizeProfileArray(s_friends, size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index) { StoreInArray(data, s_friends, index); }
void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t index) { SafeSetUserImage(s_friends, texture, index); }

// The friends are put on the local user before the callback runs, so it can read them there. The
// local user exists by then, because the sign-in check in LoadFriends creates it.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(Ref<System::Object> callback, int32_t result)
{
    if (s_friends.Get() != nullptr)
        m_LocalUser->SetFriends(s_friends);
    if (BoolCallback* d = As<BoolCallback>(callback))
        d->Invoke(result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size) { s_users = ResizeProfileArray(s_users, size); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index) { StoreInArray(data, s_users, index); }
void GameCenterPlatform::SetUserImage(Ref<Texture2D> texture, int32_t index) { SafeSetUserImage(s_users, texture, index); }

// Delivers the shared array itself, not a copy. A later load of the same size refills that same
// array.
void GameCenterPlatform::TriggerUsersCallbackWrapper(Ref<System::Object> callback)
{
    if (ProfilesCallback* d = As<ProfilesCallback>(callback))
        d->Invoke(s_users);
}

// With no callback the conversion is skipped altogether. Otherwise each answer gets its own new
// array, unlike the shared friends and users lists.
void GameCenterPlatform::AchievementCallbackWrapper(Ref<System::Object> callback, Ref<Array<GcAchievementData>> result)
{
    if (callback.Get() == nullptr)
        return;
    if (result->get_Length() == 0)
        Diagnostic("No achievements returned");
    Ref<Array<Ref<Achievement>>> list = rt::NewArray<Ref<Achievement>>(result->get_Length());
    for (int32_t i = 0; i < result->get_Length(); ++i)
        (*list)[i] = (*result)[i].ToAchievement();
    if (AchievementsCallback* d = As<AchievementsCallback>(callback))
        d->Invoke(list);
}

// Also serves the score and leaderboard answers below, which differ in name alone.
void GameCenterPlatform::ProgressCallbackWrapper(Ref<System::Object> callback, bool success)
{
    if (BoolCallback* d = As<BoolCallback>(callback))
        d->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(Ref<System::Object> callback, bool success) { ProgressCallbackWrapper(callback, success); }

// Works like the achievements answer, but an empty result is delivered without a log message.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<System::Object> callback, Ref<Array<GcScoreData>> result)
{
    if (callback.Get() == nullptr)
        return;
    Ref<Array<Ref<Score>>> list = rt::NewArray<Ref<Score>>(result->get_Length());
    for (int32_t i = 0; i < result->get_Length(); ++i)
        (*list)[i] = (*result)[i].ToScore();
    if (ScoresCallback* d = As<ScoresCallback>(callback))
        d->Invoke(list);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(Ref<System::Object> callback, bool success) { ProgressCallbackWrapper(callback, success); }

// The field is kept after the call, so the same callback stays registered until
// ResetAllAchievements stores another.
void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (s_ResetAchievements.Get() != nullptr)
        s_ResetAchievements->Invoke(result);
}

// Copies the engine's current state into the existing object. It runs after each sign-in answer,
// failed ones included, so the flag can also go back to false.
void GameCenterPlatform::PopulateLocalUser()
{
    if (m_LocalUser.Get() == nullptr)
        m_LocalUser = rt::New<LocalUser>();
    m_LocalUser->SetAuthenticated(Authenticated());
    m_LocalUser->SetUserName(UserName());
    // Replacing the default id here is what stops GetLocalUser from filling the user again on its
    // next call.
    m_LocalUser->SetUserID(UserID());
    m_LocalUser->SetUnderage(Underage());
    m_LocalUser->SetImage(UserImage());
}

// Shared by the friend and user images. The index check covers the array bounds; the slot itself
// must already hold a profile from StoreInArray.
void GameCenterPlatform::SafeSetUserImage(Ref<Array<Ref<UserProfile>>> array, Ref<Texture2D> texture, int32_t index)
{
    if (array.Get() == nullptr || index < 0 || index >= array->get_Length())
    {
        Diagnostic("Failed to set user image: index " + std::to_string(index) + " is outside the list");
        Diagnostic("The image is dropped");
        return;
    }
    (*array)[index]->SetImage(texture);
}
}  // namespace ZeruzEngine::SocialPlatforms::GameCenter

ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::LeaderboardRange)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::UserProfile)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::LocalUser)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::Achievement)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::AchievementDescription)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::Score)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::Leaderboard)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::GcUserProfileData)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::GcAchievementData)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::GcScoreData)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::GcLeaderboard)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::BoolCallbackHolder)
ZERUZ_REGISTER(ZeruzEngine::SocialPlatforms::GameCenter::GameCenterPlatform)
