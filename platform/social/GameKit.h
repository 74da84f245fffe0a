// The player-services kit's game face over files in the cloud folder (the
// folder of SocialClient.h): the signed-in player with photos, other
// players and friends, achievements with descriptions and images, scores
// and leaderboards, and the services' view controller.
//
// Folder layout (all optional):
//   account.txt                the account as SocialClient writes it
//   gamekit.txt                settings, one "key value" a line: "hidden 1"
//                              (the kit's classes are not found), "signin 1"
//                              (the first handler run shows a sign-in view),
//                              "underage 1", "older 1" (friends only through
//                              the older interface), "fail NAME" (that
//                              operation completes with an error)
//   photo_ID.png               a player's photo (PNG bytes)
//   players.txt                "id<TAB>alias<TAB>friend" for known players
//   gk_achievements_ID.txt     "identifier<TAB>percent<TAB>hidden<TAB>date"
//   gk_descriptions.txt        "identifier<TAB>title<TAB>achieved<TAB>
//                              unachieved<TAB>hidden<TAB>points"
//   description_ID.png         a description's image
//   gk_scores_BOARD.txt        "player<TAB>value<TAB>date" a line
//   gk_board_BOARD.txt         the board's title
//
// Completions run on the main thread, on a later turn of the main run loop
// (or, without one, at the next RunPendingCompletions), never inside the
// call that started them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIKit.h"

namespace gamekit
{
struct Error
{
    std::string localizedDescription;
};
typedef std::shared_ptr<Error> ErrorPtr;

// A decoded-or-not image as the kit hands it out: its size in points and
// its PNG representation.
struct Image
{
    double width = 0, height = 0;
    std::vector<uint8_t> png;
};
typedef std::shared_ptr<Image> ImagePtr;

// The cloud folder the kit reads (taken from the environment on Reset).
const std::string& Root();
// Drops pending completions and handlers and re-reads the environment.
void Reset();
// The framework load: false while the settings hide the classes.
bool LoadFramework();
// A class of the kit by name, or false when it is not there.
bool ClassExists(const char* name);

// Main thread: runs the completions queued before this call.
void RunPendingCompletions();
size_t PendingCompletionCount();
// Runs only the pending completion at that place (tests: arrivals out of
// order); false when there is none.
bool RunPendingCompletion(size_t index);

// Operation names that "fail NAME" can name; the failed completion carries
// an error whose description is "NAME failed".
bool OperationFails(const char* name);

class Player
{
public:
    virtual ~Player() = default;
    std::string playerID, alias;
    bool isFriend = false;
    // Size 0: the small photo.  The photo is the player's PNG file; without
    // one the completion has no image and an error.
    void loadPhotoForSize(int size, std::function<void(ImagePtr, ErrorPtr)> completion);
};
typedef std::shared_ptr<Player> PlayerPtr;

void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion);

class LocalPlayer : public Player
{
public:
    static LocalPlayer& localPlayer();
    // True once a handler run of this process found the account signed in
    // (and while it stays so).
    bool isAuthenticated() const;
    bool isUnderage() const;
    // Installing a handler schedules a run of it: with the sign-in view when
    // the settings ask for one and the account is not signed in yet, else
    // with the account's state (an error when it is signed out).
    void setAuthenticateHandler(std::function<void(ui::UIViewController*, ErrorPtr)> handler);
    // The newer friends interface; absent with "older 1".
    bool respondsToLoadFriendPlayers() const;
    void loadFriendPlayers(std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion);
    void loadFriends(std::function<void(std::vector<std::string>, ErrorPtr)> completion);

    // The sign-in view shown by the handler, or null.
    ui::UIViewController* signInView() const { return m_SignIn.get(); }
    // The person at the sign-in view: signs the account in (writing the
    // account file) and runs the handler again without a view.
    void CompleteSignIn(const std::string& playerId, const std::string& alias);
    // Re-reads the account (alias, id) from the folder.
    void Refresh();

private:
    friend void Reset();
    std::function<void(ui::UIViewController*, ErrorPtr)> m_Handler;
    std::unique_ptr<ui::UIViewController> m_SignIn;
    bool m_bShownSignIn = false;
    bool m_bAuthenticated = false;
};

class Achievement
{
public:
    std::string identifier;
    double percentComplete = 0;
    bool hidden = false;
    double lastReportedDate = 0;  // seconds since 1970
    bool showsCompletionBanner = false;
    bool isCompleted() const { return percentComplete >= 100.0; }

    static void loadAchievements(std::function<void(std::vector<std::shared_ptr<Achievement>>, ErrorPtr)> completion);
    // Stores the achievements' percentages for the signed-in player.  The
    // reports as sent are kept, for tests (SentAchievements).
    static void reportAchievements(const std::vector<std::shared_ptr<Achievement>>& achievements, std::function<void(ErrorPtr)> completion);
    static void resetAchievements(std::function<void(ErrorPtr)> completion);
};
typedef std::shared_ptr<Achievement> AchievementPtr;
const std::vector<Achievement>& SentAchievements();

class AchievementDescription
{
public:
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    static void loadAchievementDescriptions(std::function<void(std::vector<std::shared_ptr<AchievementDescription>>, ErrorPtr)> completion);
    void loadImage(std::function<void(ImagePtr, ErrorPtr)> completion);
};
typedef std::shared_ptr<AchievementDescription> AchievementDescriptionPtr;

class Score
{
public:
    std::string leaderboardIdentifier;
    int64_t value = 0;
    double date = 0;
    std::string formattedValue;
    PlayerPtr player;
    int32_t rank = 0;
    static void reportScores(const std::vector<std::shared_ptr<Score>>& scores, std::function<void(ErrorPtr)> completion);
};
typedef std::shared_ptr<Score> ScorePtr;

struct Range
{
    int64_t location = 1, length = 25;
};

class Leaderboard : public std::enable_shared_from_this<Leaderboard>
{
public:
    Leaderboard() = default;
    explicit Leaderboard(std::vector<PlayerPtr> players) : m_Players(std::move(players)), m_bWithPlayers(true) {}
    std::string identifier;
    int64_t timeScope = 2, playerScope = 0;
    Range range;
    // Known after a load.
    std::string title;
    uint32_t maxRange = 0;
    ScorePtr localPlayerScore;
    bool isLoading() const { return m_bLoading; }
    // Made with make_shared (a load keeps the board alive).
    // Scores by value, highest first, ranked from 1; the range picks ranks
    // location .. location + length - 1; friends scope keeps the local
    // player and its friends.
    void loadScores(std::function<void(std::vector<ScorePtr>, ErrorPtr)> completion);
    // What each load asked for, for tests: "id time player from count".
    static const std::vector<std::string>& Requests();

private:
    std::vector<PlayerPtr> m_Players;
    bool m_bWithPlayers = false;
    bool m_bLoading = false;
};
typedef std::shared_ptr<Leaderboard> LeaderboardPtr;

// The services' view: the delegate hears when the person closes it.
class GameCenterViewControllerDelegate
{
public:
    virtual ~GameCenterViewControllerDelegate() = default;
    virtual void gameCenterViewControllerDidFinish(class GameCenterViewController* controller) = 0;
};

class GameCenterViewController : public ui::UIViewController
{
public:
    GameCenterViewControllerDelegate* gameCenterDelegate = nullptr;
    int64_t viewState = -1;  // 0 leaderboards, 1 achievements
    std::string leaderboardIdentifier;
    bool leaderboardChosen = false;
    int64_t leaderboardTimeScope = -1;
    bool respondsToLeaderboardIdentifier() const { return true; }
    // The person closes the view.
    void Finish();
};
}  // namespace gamekit
