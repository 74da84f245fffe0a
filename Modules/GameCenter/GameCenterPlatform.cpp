// The engine's glue over the player-services kit: the local player and
// other players with their photos, achievements and their descriptions,
// scores and boards, and the services' views.  Results go to the managed
// GameCenterPlatform by name (GameCenterCallbacks.cpp).
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "platform/social/GameKit.h"
#include "platform/ui/UIKit.h"

namespace
{
// The records the engine writes, laid out as the managed structs declare
// them.
struct GcUserProfileData
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    // Flags are 32-bit integers holding 0 or 1 in these records, and a C++ bool would change the
    // layout.
    int32_t isFriend;
    ScriptingObjectPtr image;
};
// The order of the fields also matters to LoadAchievementDescriptions, which fills this record
// with a positional initializer list.
struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;
    ScriptingStringPtr m_AchievedDescription;
    ScriptingStringPtr m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};
struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};
struct GcScoreData
{
    ScriptingStringPtr m_LeaderboardID;
    // The 64-bit score travels as two halves; FillScore shows the split.
    uint32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerID;
    int32_t m_Rank;
};

// The kit's classes, looked up once.
bool s_ClassesLoaded = false;
// Indexed by the enum below, which must keep the same order as kClassNames. A further class
// changes the enum, the names and both array sizes.
bool s_Classes[7];
const char* const kClassNames[7] = {"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};
enum
{
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKGameCenterViewController,
    kGKLocalPlayer
};

// The flag is set even when the framework cannot be loaded, so a missing kit is probed once and
// then simply reported as absent.
void LoadGameKitClasses()
{
    if (s_ClassesLoaded)
        return;
    if (gamekit::LoadFramework())
        for (int i = 0; i < 7; ++i)
            s_Classes[i] = gamekit::ClassExists(kClassNames[i]);
    s_ClassesLoaded = true;
}

// A false entry can mean not looked up yet or not there. The load sorts that out the first time
// and returns at once afterwards.
bool GetGameKitClass(int which)
{
    if (!s_Classes[which])
        LoadGameKitClasses();
    return s_Classes[which];
}

// Process-wide state of the glue.
bool s_PresentedByAuthentication = false;
// Copied into an achievement when its progress is reported, so a change affects later reports
// only.
bool s_ShowBanner = false;
// Null until achievements have been loaded, which keeps "not loaded" apart from "loaded, but there
// are none". ReportProgress depends on that difference.
std::unique_ptr<std::map<std::string, gamekit::AchievementPtr>> s_AchievementCache;

// With nullWhenEmpty, managed code sees null instead of an empty string for a field the kit left
// blank.
ScriptingStringPtr NewString(const std::string& text, bool nullWhenEmpty = false)
{
    if (nullWhenEmpty && text.empty())
        return nullptr;
    return ScriptingStringNewFromCString(text.c_str());
}

// One managed callback held strongly from the request to its delivery.
struct Callback
{
    // Queuing the callback moves this handle into the queue entry and leaves an empty one here. If
    // the request ends without queuing, the destructor releases it.
    ScriptingGCHandle handle;
    explicit Callback(ScriptingObjectPtr object)
    {
        if (object != nullptr)
            ScriptingGCHandleOps::AcquireStrong(handle, object);
    }
    ~Callback() { ScriptingGCHandleOps::Release(handle); }
    // Copying is forbidden because two copies would release the same handle.
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
};
typedef std::shared_ptr<Callback> CallbackPtr;
// Shared, because completion lambdas are copied into std::function objects; the handle lives as
// long as the last copy. A null callback gives an object with an empty handle.
CallbackPtr Hold(ScriptingObjectPtr object) { return std::make_shared<Callback>(object); }

// Delivers before it returns, without the queue, so the adders may capture locals by reference and
// pass the address of a record on the stack. They run in list order, which is the parameter order
// of the managed method.
void Direct(const char* method, std::initializer_list<std::function<void(ScriptingInvocation&)>> adders)
{
    ScriptingInvocation args;
    for (const auto& add : adders)
        add(args);
    InvokeGameCenterPlatformMethod(method, args);
}

// A failed load gives the placeholder, so the managed side receives a texture object either way.
// The missing photo alone decides.
ScriptingObjectPtr TextureFromPlayerPhoto(const gamekit::ImagePtr& photo, const gamekit::ErrorPtr& error)
{
    if (photo)
        return GameCenter::TextureFromImage(photo->width, photo->height, photo->png.data(), photo->png.size());
    (void)error;
    return GameCenter::CreatePlaceholderPhotoTexture();
}

Texture2D* NewPhotoTexture(int width, int height)
{
    Texture2D* texture = Texture2D::CreateFromCode(4, kMemBaseObject);
    if (!texture->InitTexture(width, height, static_cast<TextureFormat>(kTexFormatARGB32), 0, 1, -1, nullptr, 2))
        return texture;
    return texture;
}

// --- players -----------------------------------------------------------------------------

// Photos of one load are counted per load, so two loads in flight complete
// on their own.
struct PhotoCount
{
    int arrived = 0;
};

// The photo may arrive after the caller has returned, so the lambda captures its values by copy
// and shares the counter. The index tells the managed side which record the texture belongs to.
void LoadUserPhoto(const gamekit::PlayerPtr& player, bool friends, int index, int total, std::shared_ptr<PhotoCount> count, std::function<void()> completion)
{
    player->loadPhotoForSize(0, [friends, index, total, count, completion](gamekit::ImagePtr photo, gamekit::ErrorPtr error) {
        ScriptingThreadAttachScope attach;
        ScriptingObjectPtr texture = TextureFromPlayerPhoto(photo, error);
        Direct(friends ? "SetFriendImage" : "SetUserImage", {[&](ScriptingInvocation& a) { a.AddObject(texture); }, [&](ScriptingInvocation& a) { a.AddInt(index); }});
        // A failed photo counts as well, since the placeholder was sent for it. With a total of 3
        // the counter goes 1, 2, 3 in whatever order the photos come, and only the third runs the
        // completion.
        if (++count->arrived == total)
            completion();
    });
}

// Tells the managed side the new size first, then sends each record, then asks for its photo. The
// completion runs after the last photo, not after the last record.
void ProcessUsers(const std::vector<gamekit::PlayerPtr>& players, bool friends, std::function<void()> completion,
                  std::function<bool(const gamekit::Player&)> isFriend)
{
    ScriptingThreadAttachScope attach;
    const int n = static_cast<int>(players.size());
    Direct(friends ? "ClearFriends" : "ClearUsers", {[&](ScriptingInvocation& a) { a.AddInt(n); }});
    auto count = std::make_shared<PhotoCount>();
    for (int i = 0; i < n; ++i)
    {
        GcUserProfileData record;
        record.userName = NewString(players[i]->alias, true);
        record.userID = NewString(players[i]->playerID, true);
        record.isFriend = isFriend(*players[i]) ? 1 : 0;
        // Shown until the real photo replaces it through LoadUserPhoto.
        record.image = GameCenter::CreatePlaceholderPhotoTexture();
        Direct(friends ? "SetFriends" : "SetUser", {[&](ScriptingInvocation& a) { a.AddStruct(&record); }, [&](ScriptingInvocation& a) { a.AddInt(i); }});
        // Asked for after the record was sent, so a photo that arrives at once finds its slot
        // already filled.
        LoadUserPhoto(players[i], friends, i, n, count, completion);
    }
    // With no players there is no photo to trigger the completion, so it runs here.
    if (n == 0)
        completion();
}

// Marks a player as friend by looking the id up among the loaded friends instead of trusting the
// player's own flag.
void ProcessNonFriendUsersUsingNewAPI(const std::vector<gamekit::PlayerPtr>& players, std::function<void()> completion, const std::vector<gamekit::PlayerPtr>& friends)
{
    std::vector<std::string> ids;
    ids.reserve(friends.size());
    for (const gamekit::PlayerPtr& f : friends)
        if (f && !f->playerID.empty())
            ids.push_back(f->playerID);
    // binary_search needs sorted input. Friends "b", "a", "b" and one without an id become "a",
    // "b". A player whose id is empty is never counted as a friend.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ProcessUsers(players, false, completion, [ids](const gamekit::Player& p) { return !p.playerID.empty() && std::binary_search(ids.begin(), ids.end(), p.playerID); });
}

// Turns ids into players and settles the friend flag in one of three ways: true throughout for a
// friend list, by comparison where the kit can load friend players, and otherwise from the
// player's isFriend.
void LoadUserIds(const std::vector<std::string>& ids, bool friends, std::function<void()> completion)
{
    if (ids.empty())
        return completion();
    if (!GetGameKitClass(kGKPlayer))
        return;
    gamekit::LoadPlayersForIdentifiers(ids, [friends, completion](std::vector<gamekit::PlayerPtr> players, gamekit::ErrorPtr error) {
        // An error or an empty answer still completes the request, but without the clear call, so
        // the managed list keeps its contents.
        if (players.empty() || error)
            return completion();
        if (friends)
            return ProcessUsers(players, true, completion, [](const gamekit::Player&) { return true; });
        gamekit::LocalPlayer& local = gamekit::LocalPlayer::localPlayer();
        // The second load is asynchronous too, so the players are copied into the lambda to last
        // until the friends arrive.
        if (local.respondsToLoadFriendPlayers())
            return local.loadFriendPlayers([players, completion](std::vector<gamekit::PlayerPtr> friendPlayers, gamekit::ErrorPtr) {
                ProcessNonFriendUsersUsingNewAPI(players, completion, friendPlayers);
            });
        ProcessUsers(players, false, completion, [](const gamekit::Player& p) { return p.isFriend; });
    });
}

// The newer call returns players directly. The older one returns only ids, which need a second
// lookup through LoadUserIds.
void LoadFriendsWith(std::function<void()> completion)
{
    if (!GetGameKitClass(kGKLocalPlayer))
        return;
    gamekit::LocalPlayer& local = gamekit::LocalPlayer::localPlayer();
    if (local.respondsToLoadFriendPlayers())
        return local.loadFriendPlayers([completion](std::vector<gamekit::PlayerPtr> players, gamekit::ErrorPtr) {
            ProcessUsers(players, true, completion, [](const gamekit::Player&) { return true; });
        });
    local.loadFriends([completion](std::vector<std::string> ids, gamekit::ErrorPtr) { LoadUserIds(ids, true, completion); });
}

// --- achievements ------------------------------------------------------------------------

void FillAchievement(GcAchievementData& e, const gamekit::Achievement& a)
{
    e.m_Identifier = NewString(a.identifier, true);
    e.m_PercentCompleted = a.percentComplete;
    e.m_Completed = a.isCompleted() ? 1 : 0;
    e.m_Hidden = a.hidden ? 1 : 0;
    // The kit's date is a floating-point number; the conversion drops the fraction, so
    // 1700000000.9 becomes 1700000000.
    e.m_LastReportedDate = static_cast<int32_t>(a.lastReportedDate);
}

// Needs the cache to exist, which both paths in ReportProgress ensure before calling. The block
// receives 1 for an accepted report, and 0 for an error or when nothing was sent.
void ReportProgressWithCache(double percent, const std::string& id, std::function<void(int)> block)
{
    gamekit::AchievementPtr send;
    auto found = s_AchievementCache->find(id);
    if (found != s_AchievementCache->end())
    {
        gamekit::Achievement& a = *found->second;
        // Progress only moves up, and stops at 100. With 40 cached, a report of 30 or 40 is not
        // sent, while 60 is stored and sent; once 100 is cached, nothing further goes out.
        if (!(a.percentComplete >= 100.0 || percent <= a.percentComplete))
        {
            a.showsCompletionBanner = s_ShowBanner;
            a.percentComplete = percent;
            send = found->second;
        }
    }
    else
    {
        // An id the cache does not know is sent whatever its percentage, even 0, and from then on
        // follows the rule above.
        send = std::make_shared<gamekit::Achievement>();
        send->identifier = id;
        send->percentComplete = percent;
        send->showsCompletionBanner = s_ShowBanner;
        (*s_AchievementCache)[id] = send;
    }
    if (!send)
        return block(0);
    gamekit::Achievement::reportAchievements({send}, [block](gamekit::ErrorPtr error) { block(error ? 0 : 1); });
}

// --- scores ------------------------------------------------------------------------------

void FillScore(GcScoreData& e, const gamekit::Score& s)
{
    e.m_LeaderboardID = NewString(s.leaderboardIdentifier, true);
    // The cast to unsigned gives a plain bit pattern to split. 5000000000 becomes high 1 and low
    // 705032704; -1 becomes high -1 and low 4294967295.
    const uint64_t v = static_cast<uint64_t>(s.value);
    e.m_ValueLow = static_cast<uint32_t>(v & 0xffffffffu);
    e.m_ValueHigh = static_cast<int32_t>(v >> 32);
    e.m_Date = static_cast<int32_t>(s.date);
    e.m_FormattedValue = NewString(s.formattedValue, true);
    // A score may come without a player, and its id is then null.
    e.m_PlayerID = s.player ? NewString(s.player->playerID, true) : nullptr;
    e.m_Rank = s.rank;
}

// Board mode fills an existing managed board and then queues the callback with 1, or with 0 on an
// error. The other mode has no board and passes the score array straight to the callback wrapper.
void LoadScoresIntoBoard(const gamekit::LeaderboardPtr& leaderboard, ScriptingGCHandle* board, bool boardMode, CallbackPtr callback)
{
    // The board's own handle stays with the record; the load keeps the
    // managed board's target through the record that holds it.
    ScriptingObjectPtr boardObject = board != nullptr ? board->target : nullptr;
    // Read in board mode only, where the record made by LeaderboardLoadScores holds a shared
    // pointer to the leaderboard.
    gamekit::Leaderboard* raw = leaderboard.get();
    leaderboard->loadScores([raw, boardObject, boardMode, callback](std::vector<gamekit::ScorePtr> scores, gamekit::ErrorPtr error) {
        ScriptingThreadAttachScope attach;
        ScriptingClassPtr element = GetGameCenterScriptingClasses().GcScoreData;
        // On an error the array has length 0, so the mode without a board still has an array to
        // deliver.
        ScriptingArrayPtr array = ScriptingArrayNew(element, sizeof(GcScoreData), error ? 0 : scores.size());
        if (error)
        {
            PrintConsole("Failed to load scores %s\n", error->localizedDescription.c_str());
            if (boardMode)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", callback->handle, 0);
        }
        else
        {
            for (size_t i = 0; i < scores.size(); ++i)
            {
                PrintConsole("Nr %d: %s - %s - %.0f\n", static_cast<int>(i), scores[i]->player ? scores[i]->player->playerID.c_str() : "",
                             scores[i]->formattedValue.c_str(), scores[i]->date);
                GcScoreData e;
                FillScore(e, *scores[i]);
                *static_cast<GcScoreData*>(ScriptingArrayElementPtr(array, i, sizeof(GcScoreData))) = e;
            }
            if (boardMode)
            {
                // The scores, the local score, the range and the title are set directly, before
                // the callback is queued, so the board is filled by the time the script hears of
                // it.
                ScriptingInvocation setScores;
                setScores.AddArray(array);
                InvokeGameCenterObjectMethod(boardObject, "SetScores", setScores);
                // A player without a score on this board has none here, and SetLocalScore is then
                // not called.
                if (raw->localPlayerScore)
                {
                    GcScoreData local;
                    FillScore(local, *raw->localPlayerScore);
                    ScriptingInvocation setLocal;
                    // Adds the address of the local record, which is enough because the invocation
                    // completes before this block ends.
                    setLocal.AddStruct(&local);
                    InvokeGameCenterObjectMethod(boardObject, "SetLocalScore", setLocal);
                }
                ScriptingInvocation setMax;
                setMax.AddInt(static_cast<int32_t>(raw->maxRange));
                InvokeGameCenterObjectMethod(boardObject, "SetMaxRange", setMax);
                ScriptingInvocation setTitle;
                setTitle.AddString(raw->title.c_str());
                InvokeGameCenterObjectMethod(boardObject, "SetTitle", setTitle);
                QueueGameCenterCallback("LeaderboardCallbackWrapper", callback->handle, 1);
            }
        }
        if (!boardMode)
        {
            // Board mode empties the handle by queuing it. Here it stays in place, so the target
            // remains held by the lambda's callback during the call.
            ScriptingObjectPtr target = callback->handle.target;
            Direct("ScoreLoaderCallbackWrapper", {[&](ScriptingInvocation& a) { a.AddObject(target); }, [&](ScriptingInvocation& a) { a.AddArray(array); }});
        }
    });
}

// --- views -------------------------------------------------------------------------------

class ViewWrapper : public gamekit::GameCenterViewControllerDelegate
{
public:
    // The wrapper owns the view and is also its delegate, so the view's pointer to its delegate
    // stays valid as long as the view lives.
    std::unique_ptr<gamekit::GameCenterViewController> view;
    void gameCenterViewControllerDidFinish(gamekit::GameCenterViewController* controller) override;
};
// One slot for each kind of view; a null slot means that no view of that kind is held.
std::unique_ptr<ViewWrapper> s_AchievementWrapper, s_LeaderboardWrapper;

// Runs when the player closes the view: it dismisses it, gives the focus back to the application
// and then destroys this wrapper along with its view.
void ViewWrapper::gameCenterViewControllerDidFinish(gamekit::GameCenterViewController* controller)
{
    controller->dismissViewController();
    SetApplicationFocus(true, false);
    // The next request makes a new wrapper.
    std::unique_ptr<ViewWrapper>& owner = this == s_AchievementWrapper.get() ? s_AchievementWrapper : s_LeaderboardWrapper;
    // Moving into a local empties the slot first, and the wrapper dies when the function returns.
    // Since that destroys this object, no member may be used after this point.
    std::unique_ptr<ViewWrapper> dying = std::move(owner);
}

// A wrapper that is still in its slot is reused, and the caller then replaces its view.
ViewWrapper& Wrapper(std::unique_ptr<ViewWrapper>& slot)
{
    if (!slot)
        slot = std::make_unique<ViewWrapper>();
    return *slot;
}

void Present(ui::UIViewController* controller)
{
    // The application's root view controller is its key window's.
    if (ui::UIWindow* window = ui::KeyWindow())
        if (ui::UIViewController* root = window->rootViewController())
            root->presentViewController(controller);
    // The application gives up focus while the view is shown. The view's finish handler returns
    // it, or AuthenticationHandler does for a sign-in view.
    SetApplicationFocus(false, false);
}
}  // namespace

namespace GameCenter
{
struct GcLeaderboard
{
    // Null until the leaderboard is configured. With player ids that happens only after the
    // players have been looked up.
    gamekit::LeaderboardPtr leaderboard;
    ScriptingGCHandle board;
};

ScriptingObjectPtr CreatePlaceholderPhotoTexture()
{
    // Makes a new 76 by 76 texture on each call, so callers never share one.
    return GetOrCreateScriptingWrapper(NewPhotoTexture(76, 76));
}

ScriptingObjectPtr TextureFromImage(double width, double height, const uint8_t* png, size_t length)
{
    // Fractions of the size are dropped, so 75.9 gives 75 pixels.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    Texture2D* texture = Texture2D::CreateFromCode(4, kMemBaseObject);
    // Without image data, or when the texture cannot be set up, decoding is skipped and the
    // wrapper is returned all the same.
    if (texture->InitTexture(w, h, static_cast<TextureFormat>(kTexFormatARGB32), 0, 1, -1, nullptr, 2) && png != nullptr && length > 0)
        LoadImage(*texture, png, length, false, false);
    return GetOrCreateScriptingWrapper(texture);
}

// Created on first use and never deleted, so completions that captured this can still run late.
GcLocalUser& GcLocalUser::GetInstance()
{
    static GcLocalUser* instance = new GcLocalUser();
    return *instance;
}

GcLocalUser::GcLocalUser()
{
    // Support is looked up once here and again only in ResetGameCenterState; the other methods
    // rely on the stored answer.
    m_Supported = GetGameKitClass(kGKLocalPlayer);
    (void)ScriptingGetDomain();
}

// Releases the old image before taking the new one. Null only clears it.
void GcLocalUser::SetImage(ScriptingObjectPtr texture)
{
    ScriptingGCHandleOps::Release(m_Image);
    if (texture != nullptr)
        ScriptingGCHandleOps::AcquireStrong(m_Image, texture);
}

// An unsupported kit or a player already signed in is answered at once, without the queue.
// Otherwise the answer comes through the handler, which may run more than once: first with a view
// to show, later with the outcome.
void GcLocalUser::Authenticate()
{
    if (!m_Supported)
    {
        Direct("AuthenticateCallbackWrapper", {[](ScriptingInvocation& a) { a.AddInt(0); }, [](ScriptingInvocation& a) { a.AddString("GameCenter is not supported"); }});
        return;
    }
    gamekit::LocalPlayer& local = gamekit::LocalPlayer::localPlayer();
    if (local.isAuthenticated())
    {
        Direct("AuthenticateCallbackWrapper", {[](ScriptingInvocation& a) { a.AddInt(1); }, [](ScriptingInvocation& a) { a.AddStringObject(nullptr); }});
        return;
    }
    local.setAuthenticateHandler([this](ui::UIViewController* view, gamekit::ErrorPtr error) {
        // The error text is only borrowed for this call. That is enough, because queuing it makes
        // a managed string straight away.
        AuthenticationHandler(view, error ? error->localizedDescription.c_str() : nullptr, error != nullptr);
    });
}

void GcLocalUser::AuthenticationHandler(void* viewController, const char* error, bool hasError)
{
    // With a view to show, nothing is reported yet; the outcome comes when the handler runs again.
    if (viewController != nullptr)
    {
        s_PresentedByAuthentication = true;
        Present(static_cast<ui::UIViewController*>(viewController));
        return;
    }
    // Focus is given back only if a sign-in view took it, so a sign-in without a view leaves it
    // alone.
    if (s_PresentedByAuthentication)
    {
        SetApplicationFocus(true, false);
        s_PresentedByAuthentication = false;
    }
    gamekit::LocalPlayer& local = gamekit::LocalPlayer::localPlayer();
    if (local.isAuthenticated())
    {
        // Success is reported after the photo has arrived, so GetUserImage has the picture when
        // the script's callback runs. A failed photo still reports success, with the placeholder.
        local.loadPhotoForSize(0, [this](gamekit::ImagePtr photo, gamekit::ErrorPtr photoError) {
            ScriptingThreadAttachScope attach;
            SetImage(TextureFromPlayerPhoto(photo, photoError));
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 1, nullptr);
        });
        return;
    }
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 0, hasError ? error : nullptr);
}

bool GcLocalUser::GetAuthenticated() const { return m_Supported && gamekit::LocalPlayer::localPlayer().isAuthenticated(); }
core::string GcLocalUser::GetUserName() const
{
    if (!m_Supported)
        return core::string();
    // The name is a stored field of the player object, so it is refreshed before it is read.
    gamekit::LocalPlayer::localPlayer().Refresh();
    return core::string(gamekit::LocalPlayer::localPlayer().alias.c_str());
}
core::string GcLocalUser::GetUserID() const
{
    if (!m_Supported)
        return core::string();
    gamekit::LocalPlayer::localPlayer().Refresh();
    return core::string(gamekit::LocalPlayer::localPlayer().playerID.c_str());
}
bool GcLocalUser::GetIsUnderage() const { return m_Supported && gamekit::LocalPlayer::localPlayer().isUnderage(); }

ScriptingObjectPtr GcLocalUser::GetUserImage()
{
    // While the player is not signed in, each call replaces the held image with a new placeholder.
    // Once signed in, one is made only if nothing is held.
    if (!(GetAuthenticated() && m_Image.handle != -1))
        SetImage(CreatePlaceholderPhotoTexture());
    ScriptingObjectPtr held = m_Image.target;
    // The current wrapper of the held texture's object.
    if (Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(held)))
        return GetOrCreateScriptingWrapper(object);
    // Reached when the wrapper no longer has a native object behind it.
    return held;
}

void GcLocalUser::LoadFriends(ScriptingObjectPtr callback)
{
    // Keeps the callback alive through the nested loads. The completion queues it once, with the
    // value 1.
    CallbackPtr held = Hold(callback);
    LoadFriendsWith([held] { QueueGameCenterCallback("TriggerFriendsCallbackWrapper", held->handle, 1); });
}

void LoadUsers(const std::vector<core::string>& ids, ScriptingObjectPtr callback)
{
    std::vector<std::string> names;
    for (const core::string& id : ids)
        names.emplace_back(id.c_str());
    // The ids are copied into names above, so the caller's list need not outlive this call. The
    // callback is queued without a value.
    CallbackPtr held = Hold(callback);
    LoadUserIds(names, false, [held] { QueueGameCenterCallback("TriggerUsersCallbackWrapper", held->handle); });
}

void LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    if (!GetGameKitClass(kGKAchievementDescription))
        return;
    CallbackPtr held = Hold(callback);
    gamekit::AchievementDescription::loadAchievementDescriptions([held](std::vector<gamekit::AchievementDescriptionPtr> list, gamekit::ErrorPtr error) {
        ScriptingThreadAttachScope attach;
        if (error)
        {
            PrintConsole("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
            // Both calls are queued here, so they keep their order and the managed list is empty
            // before the callback runs.
            QueueGameCenterCallback("ClearAchievementDescriptions", 0);
            QueueGameCenterCallback("TriggerAchievementDescriptionCallback", held->handle);
            return;
        }
        const int n = static_cast<int>(list.size());
        Direct("ClearAchievementDescriptions", {[&](ScriptingInvocation& a) { a.AddInt(n); }});
        // Image arrivals are counted for this load alone.
        auto count = std::make_shared<PhotoCount>();
        for (int i = 0; i < n; ++i)
        {
            const gamekit::AchievementDescription& d = *list[i];
            // The values follow the field order of the record. The image starts as null and is
            // sent on its own when it arrives.
            GcAchievementDescriptionData record{NewString(d.identifier, true), NewString(d.title, true), nullptr, NewString(d.achievedDescription, true),
                                                NewString(d.unachievedDescription, true), d.hidden ? 1 : 0, d.maximumPoints};
            Direct("SetAchievementDescription", {[&](ScriptingInvocation& a) { a.AddStruct(&record); }, [&](ScriptingInvocation& a) { a.AddInt(i); }});
            // Asked for after the description was sent, so the slot exists when the image comes
            // in.
            list[i]->loadImage([held, count, i, n](gamekit::ImagePtr image, gamekit::ErrorPtr imageError) {
                ScriptingThreadAttachScope attachImage;
                if (!imageError && image)
                {
                    ScriptingObjectPtr texture = TextureFromImage(image->width, image->height, image->png.data(), image->png.size());
                    Direct("SetAchievementDescriptionImage", {[&](ScriptingInvocation& a) { a.AddObject(texture); }, [&](ScriptingInvocation& a) { a.AddInt(i); }});
                }
                // A missing image counts too, otherwise the total would not be reached. Only the
                // last arrival queues the callback, which matters because queuing gives the handle
                // away.
                if (++count->arrived == n)
                    QueueGameCenterCallback("TriggerAchievementDescriptionCallback", held->handle);
            });
        }
        if (n == 0)
            QueueGameCenterCallback("TriggerAchievementDescriptionCallback", held->handle);
    });
}

// Also fills the cache that ReportProgress uses. After an error the cache stays as it was, and the
// script receives an empty array.
void LoadAchievements(ScriptingObjectPtr callback)
{
    if (!GetGameKitClass(kGKAchievement))
        return;
    CallbackPtr held = Hold(callback);
    gamekit::Achievement::loadAchievements([held](std::vector<gamekit::AchievementPtr> list, gamekit::ErrorPtr error) {
        ScriptingThreadAttachScope attach;
        ScriptingClassPtr element = GetGameCenterScriptingClasses().GcAchievementData;
        ScriptingArrayPtr array;
        if (error)
        {
            PrintConsole("Failed to load achievements %s\n", error->localizedDescription.c_str());
            array = ScriptingArrayNew(element, sizeof(GcAchievementData), 0);
        }
        else
        {
            array = ScriptingArrayNew(element, sizeof(GcAchievementData), list.size());
            // A fresh map drops entries from an earlier load. If an identifier occurs twice in the
            // list, the later one is kept.
            s_AchievementCache = std::make_unique<std::map<std::string, gamekit::AchievementPtr>>();
            for (size_t i = 0; i < list.size(); ++i)
            {
                PrintConsole("Nr %d: %s - %d - %.0f\n", static_cast<int>(i), list[i]->identifier.c_str(), list[i]->isCompleted() ? 1 : 0, list[i]->lastReportedDate);
                (*s_AchievementCache)[list[i]->identifier] = list[i];
                GcAchievementData e;
                FillAchievement(e, *list[i]);
                *static_cast<GcAchievementData*>(ScriptingArrayElementPtr(array, i, sizeof(GcAchievementData))) = e;
            }
        }
        // The queue takes a strong handle on the array, so it survives until its delivery on a
        // later pass.
        QueueGameCenterCallback("AchievementCallbackWrapper", held->handle, array);
    });
}

// A report has to be compared with the progress already reached, so without a cache the
// achievements are loaded first and the report follows from the completion.
void ReportProgress(const char* identifier, double percent, ScriptingObjectPtr callback)
{
    CallbackPtr held = Hold(callback);
    const std::string id = identifier != nullptr ? identifier : "";
    auto block = [held](int result) { QueueGameCenterCallback("ProgressCallbackWrapper", held->handle, result); };
    if (s_AchievementCache)
        return ReportProgressWithCache(percent, id, block);
    if (!GetGameKitClass(kGKAchievement))
        return;
    gamekit::Achievement::loadAchievements([percent, id, block](std::vector<gamekit::AchievementPtr> list, gamekit::ErrorPtr error) {
        if (error)
            return block(0);
        // Another load may have filled the cache while this one ran. That map is kept, since it
        // may already hold newer progress.
        if (!s_AchievementCache)
        {
            s_AchievementCache = std::make_unique<std::map<std::string, gamekit::AchievementPtr>>();
            for (const gamekit::AchievementPtr& a : list)
                (*s_AchievementCache)[a->identifier] = a;
        }
        ReportProgressWithCache(percent, id, block);
    });
}

void ReportScore(int64_t score, const char* leaderboard, ScriptingObjectPtr callback)
{
    if (!GetGameKitClass(kGKScore))
        return;
    CallbackPtr held = Hold(callback);
    auto s = std::make_shared<gamekit::Score>();
    s->leaderboardIdentifier = leaderboard != nullptr ? leaderboard : "";
    s->value = score;
    // The callback receives 1 when the score was accepted and 0 on an error.
    gamekit::Score::reportScores({s}, [held](gamekit::ErrorPtr error) { QueueGameCenterCallback("ScoreCallbackWrapper", held->handle, error ? 0 : 1); });
}

void LoadScores(const char* leaderboard, ScriptingObjectPtr callback)
{
    if (!GetGameKitClass(kGKLeaderboard))
        return;
    auto board = std::make_shared<gamekit::Leaderboard>();
    board->identifier = leaderboard != nullptr ? leaderboard : "";
    board->timeScope = 2;
    // Start and length, as in LeaderboardLoadScores, so this asks for the first score only.
    board->range = gamekit::Range{1, 1};
    // There is no managed board here, so the scores go to the callback as an array.
    LoadScoresIntoBoard(board, nullptr, false, Hold(callback));
}

void ResetAllAchievements()
{
    if (!GetGameKitClass(kGKAchievement))
        return;
    // There is no callback object to hold; the managed side learns the result, 1 or 0, from the
    // method name alone.
    gamekit::Achievement::resetAchievements([](gamekit::ErrorPtr error) { QueueGameCenterCallback("TriggerResetAchievementCallback", error ? 0 : 1); });
}

void ShowDefaultAchievementBanner(bool show) { s_ShowBanner = show; }
bool GetShowDefaultAchievementBanner() { return s_ShowBanner; }

void ShowAchievementsUI()
{
    if (!GetGameKitClass(kGKGameCenterViewController))
        return;
    ViewWrapper& w = Wrapper(s_AchievementWrapper);
    w.view = std::make_unique<gamekit::GameCenterViewController>();
    // The delegate must be set before the view is presented, or closing it would neither return
    // the focus nor free the wrapper.
    w.view->gameCenterDelegate = &w;
    w.view->viewState = 1;
    Present(w.view.get());
}

void ShowLeaderboardUI(const char* identifier, int64_t timeScope)
{
    if (!GetGameKitClass(kGKGameCenterViewController))
        return;
    ViewWrapper& w = Wrapper(s_LeaderboardWrapper);
    w.view = std::make_unique<gamekit::GameCenterViewController>();
    w.view->gameCenterDelegate = &w;
    w.view->viewState = 0;
    // Without an identifier the view opens with no board chosen, and timeScope is ignored.
    if (identifier != nullptr)
    {
        w.view->leaderboardIdentifier = identifier;
        w.view->leaderboardChosen = true;
        w.view->leaderboardTimeScope = timeScope;
    }
    Present(w.view.get());
}

// Returns the record before the scores arrive. The caller owns it and must hand it to
// LeaderboardDispose.
GcLeaderboard* LeaderboardLoadScores(ScriptingObjectPtr board, const char* identifier, int32_t from, int32_t count,
                                     const std::vector<core::string>* playerIds, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    GcLeaderboard* record = new GcLeaderboard();
    // The managed side keeps the board alive in its list; a strong handle
    // here also covers a board dropped while its load runs.
    if (board != nullptr)
        ScriptingGCHandleOps::AcquireStrong(record->board, board);
    CallbackPtr held = Hold(callback);
    const std::string id = identifier != nullptr ? identifier : "";
    // Shared by both paths below. The leaderboard is stored in the record and given its scope and
    // range before the load starts, so LeaderboardLoading can ask it while the load runs.
    auto configure = [record, id, from, count, playerScope, timeScope, held](gamekit::LeaderboardPtr made) {
        record->leaderboard = made;
        made->identifier = id;
        made->timeScope = timeScope;
        made->playerScope = playerScope;
        made->range = gamekit::Range{from, count};
        LoadScoresIntoBoard(made, &record->board, true, held);
    };
    // The record is returned even without the class; its leaderboard stays null, and
    // LeaderboardLoading answers false.
    if (!GetGameKitClass(kGKLeaderboard))
        return record;
    // Null means no restriction to certain players. An empty list is not null and still goes
    // through the lookup.
    if (playerIds == nullptr)
        configure(std::make_shared<gamekit::Leaderboard>());
    else
    {
        std::vector<std::string> names;
        for (const core::string& p : *playerIds)
            names.emplace_back(p.c_str());
        gamekit::LoadPlayersForIdentifiers(names, [configure](std::vector<gamekit::PlayerPtr> players, gamekit::ErrorPtr error) {
            if (error)
            {
                PrintConsole("Failed to init leaderboard with player ids %s\n", error->localizedDescription.c_str());
                // A failed lookup falls back to a leaderboard without a player list, so the load
                // still goes ahead.
                return configure(std::make_shared<gamekit::Leaderboard>());
            }
            configure(std::make_shared<gamekit::Leaderboard>(players));
        });
    }
    return record;
}

// False also for a null record and while the player ids are still being looked up, since the
// leaderboard is null then.
bool LeaderboardLoading(GcLeaderboard* record) { return record != nullptr && record->leaderboard && record->leaderboard->isLoading(); }

// Accepts null. The board's strong handle is released before the record that holds it is deleted.
void LeaderboardDispose(GcLeaderboard* record)
{
    if (record == nullptr)
        return;
    ScriptingGCHandleOps::Release(record->board);
    delete record;
}

// Returns the module to its first state. The class table is cleared along with its flag, because
// GetGameKitClass accepts a true entry without looking at the flag.
void ResetGameCenterState()
{
    s_ClassesLoaded = false;
    std::fill(std::begin(s_Classes), std::end(s_Classes), false);
    s_AchievementCache.reset();
    s_ShowBanner = false;
    s_PresentedByAuthentication = false;
    s_AchievementWrapper.reset();
    s_LeaderboardWrapper.reset();
    GcLocalUser& user = GcLocalUser::GetInstance();
    // Comes after the clearing above, so this lookup probes the kit anew.
    user.m_Supported = GetGameKitClass(kGKLocalPlayer);
    user.SetImage(nullptr);
}
}  // namespace GameCenter
