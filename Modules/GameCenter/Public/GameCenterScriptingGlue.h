// How the player-services results reach the managed GameCenterPlatform: at
// once by method name (InvokeGameCenterPlatformMethod) or through the
// callback queue that "PostLateUpdate/ExecuteGameCenterCallbacks" drains one
// entry a pass, on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

class Texture2D;

// One deferred delivery.  Strings and arrays among the arguments are held
// through strong handles of their own: the entry lives in native memory the
// collector does not scan.
struct GameCenterCallbackEntry
{
    const char* methodName = nullptr;
    ScriptingGCHandle callback;
    ScriptingInvocation arguments;
    std::vector<ScriptingGCHandle> keptAlive;
};

// Direct delivery of a static method of GameCenterPlatform (any thread: the
// thread joins the scripting domain for the call).  A managed exception is
// logged and ends this delivery only.
void InvokeGameCenterPlatformMethod(const char* methodName, const ScriptingInvocation& arguments);
// The same on an instance (the board's "SetScores" .. "SetTitle").
void InvokeGameCenterObjectMethod(ScriptingObjectPtr object, const char* methodName, const ScriptingInvocation& arguments);

// Queued delivery, any thread.  The callback handle (strong, or empty) is
// moved into the entry and released after delivery.
void QueueGameCenterCallback(const char* methodName, int32_t value);
void QueueGameCenterCallback(const char* methodName, int32_t value, const char* text);
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle& callback);
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle& callback, int32_t value);
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle& callback, ScriptingArrayPtr array);

// The player-loop step: delivers the front entry, if any.
void ExecuteGameCenterCallbacks();
size_t GetGameCenterCallbackQueueLength();
// Drops every waiting entry (its handles released).
void ClearGameCenterCallbackQueue();

namespace GameCenter
{
void ResetGameCenterState();
// The engine's record of the signed-in player.
class GcLocalUser
{
public:
    static GcLocalUser& GetInstance();
    bool IsSupported() const { return m_Supported; }
    void Authenticate();
    bool GetAuthenticated() const;
    core::string GetUserName() const;
    core::string GetUserID() const;
    bool GetIsUnderage() const;
    ScriptingObjectPtr GetUserImage();
    void LoadFriends(ScriptingObjectPtr callback);
    void SetImage(ScriptingObjectPtr texture);

private:
    friend void ResetGameCenterState();
    GcLocalUser();
    void AuthenticationHandler(void* viewController, const char* error, bool hasError);
    bool m_Supported = false;
    ScriptingGCHandle m_Image;
};

// The native board record the managed GcLeaderboard holds as a handle.
struct GcLeaderboard;

void LoadUsers(const std::vector<core::string>& ids, ScriptingObjectPtr callback);
void LoadAchievementDescriptions(ScriptingObjectPtr callback);
void LoadAchievements(ScriptingObjectPtr callback);
void ReportProgress(const char* identifier, double percent, ScriptingObjectPtr callback);
void ReportScore(int64_t score, const char* leaderboard, ScriptingObjectPtr callback);
void LoadScores(const char* leaderboard, ScriptingObjectPtr callback);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool show);
void ShowAchievementsUI();
void ShowLeaderboardUI(const char* identifier, int64_t timeScope);
GcLeaderboard* LeaderboardLoadScores(ScriptingObjectPtr board, const char* identifier, int32_t from, int32_t count,
                                     const std::vector<core::string>* playerIds, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback);
bool LeaderboardLoading(GcLeaderboard* record);
void LeaderboardDispose(GcLeaderboard* record);

// The placeholder photo: a new 76 x 76 ARGB32 texture's wrapper.
ScriptingObjectPtr CreatePlaceholderPhotoTexture();
// A texture from PNG bytes of an image of that size in points.
ScriptingObjectPtr TextureFromImage(double width, double height, const uint8_t* png, size_t length);

// For tests: forgets the kit's classes, the achievement cache, the banner
// flag and the view wrappers.
void ResetGameCenterState();
bool GetShowDefaultAchievementBanner();
}  // namespace GameCenter
