// The managed GameCenterPlatform's and GcLeaderboard's internal calls.
#include <vector>

#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
using GameCenter::GcLocalUser;

// Copies a managed string array into native strings, keeping order and length: a null element
// becomes an empty string, so index i in the result still matches index i in the array. The array
// itself is passed straight to ScriptingArrayLength, without a null test here.
std::vector<core::string> Strings(ScriptingArrayPtr array)
{
    std::vector<core::string> out;
    const uintptr_t n = ScriptingArrayLength(array);
    for (uintptr_t i = 0; i < n; ++i)
    {
        // An element slot holds a reference to the string, not its characters, so the slot address
        // is cast to a pointer to ScriptingStringPtr and read once.
        ScriptingStringPtr s = *static_cast<ScriptingStringPtr*>(ScriptingArrayElementPtr(array, i, sizeof(ScriptingStringPtr)));
        out.push_back(s != nullptr ? ScriptingStringToCoreString(s) : core::string());
    }
    return out;
}

void Authenticate() { GcLocalUser::GetInstance().Authenticate(); }
// Bools are returned to managed code as int32_t through BindingBoolResult, so the declared return
// type here is part of the contract with the managed declaration.
int32_t GetAuthenticated() { return BindingBoolResult(GcLocalUser::GetInstance().GetAuthenticated()); }
ScriptingStringPtr Internal_UserName() { return BindingStringResult(GcLocalUser::GetInstance().GetUserName()); }
ScriptingStringPtr Internal_UserID() { return BindingStringResult(GcLocalUser::GetInstance().GetUserID()); }
int32_t GetIsUnderage() { return BindingBoolResult(GcLocalUser::GetInstance().GetIsUnderage()); }
ScriptingObjectPtr GetUserImage() { return GcLocalUser::GetInstance().GetUserImage(); }
void LoadFriends(ScriptingObjectPtr callback) { GcLocalUser::GetInstance().LoadFriends(callback); }
void InternalLoadAchievementDescriptions(ScriptingObjectPtr callback) { GameCenter::LoadAchievementDescriptions(callback); }
void InternalLoadAchievements(ScriptingObjectPtr callback) { GameCenter::LoadAchievements(callback); }
void InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    // The converter is a named local so that it lives until ReportProgress returns: the character
    // pointer passed on is taken from it.
    ScriptingStringArgument identifier(id);
    GameCenter::ReportProgress(identifier.ToCString(), progress, callback);
}
void InternalReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    ScriptingStringArgument board(category);
    GameCenter::ReportScore(score, board.ToCString(), callback);
}
void InternalLoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    ScriptingStringArgument board(category);
    GameCenter::LoadScores(board.ToCString(), callback);
}
void Internal_ShowAchievementsUI() { GameCenter::ShowAchievementsUI(); }
// Passes null for the board, which ShowSpecificLeaderboardUI avoids by turning a null text into
// "". ShowLeaderboardUI can therefore tell "no board given" from "a board with an empty ID".
void Internal_ShowLeaderboardUI() { GameCenter::ShowLeaderboardUI(nullptr, 2); }
void Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback) { GameCenter::LoadUsers(Strings(userIds), callback); }
void ResetAllAchievements() { GameCenter::ResetAllAchievements(); }
// Bools also arrive as int32_t, and every nonzero value counts as true.
void ShowDefaultAchievementBanner(int32_t value) { GameCenter::ShowDefaultAchievementBanner(value != 0); }
void ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    ScriptingStringArgument id(leaderboardID);
    // ToCString can give null, which would read as the general request that
    // Internal_ShowLeaderboardUI makes, so it is replaced by an empty string.
    const char* text = id.ToCString();
    GameCenter::ShowLeaderboardUI(text != nullptr ? text : "", timeScope);
}

// Starts a load and returns an opaque handle. Managed code keeps it and hands it back to
// GcLeaderboard_Loading and GcLeaderboard_Dispose, which cast it to GcLeaderboard, so no other
// pointer may be passed to them.
void* GcLeaderboard_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardId, int32_t from, int32_t count, ScriptingArrayPtr userIDs,
                               int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    ScriptingStringArgument id(leaderboardId);
    // A null userIDs goes on as a null pointer, but an empty array goes on as a pointer to an
    // empty vector, so the callee can tell the two apart. The vector is a local and lasts only
    // until this call returns.
    std::vector<core::string> ids;
    if (userIDs != nullptr)
        ids = Strings(userIDs);
    return GameCenter::LeaderboardLoadScores(self, id.ToCString(), from, count, userIDs != nullptr ? &ids : nullptr, playerScope, timeScope, callback);
}
int32_t GcLeaderboard_Loading(void* handle) { return BindingBoolResult(GameCenter::LeaderboardLoading(static_cast<GameCenter::GcLeaderboard*>(handle))); }
void GcLeaderboard_Dispose(void* handle) { GameCenter::LeaderboardDispose(static_cast<GameCenter::GcLeaderboard*>(handle)); }
}  // namespace

// Builds the managed name by turning the function's own name into text. The C++ name must
// therefore equal the managed method's name: renaming a function here changes the name it is
// registered under.
#define ZERUZ_GC(name) ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #name, name)
// A new GameCenterPlatform binding needs its own line in this list. The GcLeaderboard calls belong
// to another managed class, so they spell out their full names instead of using the macro.
ZERUZ_GC(Authenticate)
ZERUZ_GC(GetAuthenticated)
ZERUZ_GC(Internal_UserName)
ZERUZ_GC(Internal_UserID)
ZERUZ_GC(GetIsUnderage)
ZERUZ_GC(GetUserImage)
ZERUZ_GC(LoadFriends)
ZERUZ_GC(InternalLoadAchievementDescriptions)
ZERUZ_GC(InternalLoadAchievements)
ZERUZ_GC(InternalReportProgress)
ZERUZ_GC(InternalReportScore)
ZERUZ_GC(InternalLoadScores)
ZERUZ_GC(Internal_ShowAchievementsUI)
ZERUZ_GC(Internal_ShowLeaderboardUI)
ZERUZ_GC(Internal_LoadUsers)
ZERUZ_GC(ResetAllAchievements)
ZERUZ_GC(ShowDefaultAchievementBanner)
ZERUZ_GC(ShowSpecificLeaderboardUI)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_LoadScores", GcLeaderboard_LoadScores)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Loading", GcLeaderboard_Loading)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Dispose", GcLeaderboard_Dispose)
