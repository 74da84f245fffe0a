// The GameCenter module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.GameCenterModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

#define ZERUZ_GAMECENTER_SCRIPTING_CLASSES(X) \
    X(GameCenterPlatform, false, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr) \
    X(GameCenterPlatform_AchievementCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper") \
    X(GameCenterPlatform_AuthenticateCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper") \
    X(GameCenterPlatform_ClearAchievementDescriptions, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions") \
    X(GameCenterPlatform_ClearFriends, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends") \
    X(GameCenterPlatform_ClearUsers, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers") \
    X(GameCenterPlatform_LeaderboardCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper") \
    X(GameCenterPlatform_PopulateLocalUser, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser") \
    X(GameCenterPlatform_ProgressCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper") \
    X(GameCenterPlatform_SafeSetUserImage, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage") \
    X(GameCenterPlatform_ScoreCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper") \
    X(GameCenterPlatform_ScoreLoaderCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper") \
    X(GameCenterPlatform_SetAchievementDescription, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription") \
    X(GameCenterPlatform_SetAchievementDescriptionImage, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage") \
    X(GameCenterPlatform_SetFriendImage, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage") \
    X(GameCenterPlatform_SetFriends, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends") \
    X(GameCenterPlatform_SetUser, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser") \
    X(GameCenterPlatform_SetUserImage, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage") \
    X(GameCenterPlatform_TriggerAchievementDescriptionCallback, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback") \
    X(GameCenterPlatform_TriggerFriendsCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper") \
    X(GameCenterPlatform_TriggerResetAchievementCallback, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback") \
    X(GameCenterPlatform_TriggerUsersCallbackWrapper, true, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper") \
    X(GcAchievementData, false, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr) \
    X(GcAchievementDescriptionData, false, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr) \
    X(GcScoreData, false, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr) \
    X(GcUserProfileData, false, kRequired, "ZeruzEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr)

struct GameCenterScriptingClasses
{
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_GAMECENTER_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
static_assert(sizeof(GameCenterScriptingClasses) == 26 * sizeof(void*), "26 slots");

GameCenterScriptingClasses& GetGameCenterScriptingClasses();
void BuildGameCenterScriptingClasses();
void ReleaseGameCenterScriptingClasses();
bool IsGameCenterScriptingClassesBuilt();
