/*
 * Serves players, achievements, scores and sign-in from text files under one root folder, and
 * reports results through completion callbacks. A call that takes a completion wraps its work in a
 * task and hands it to Later, which posts it to the main run loop or holds it until a caller runs
 * the pending queue. Files are read when the task runs, not when the call is made, so edits in
 * between show up in the result. Lines in gamekit.txt switch behaviours on and make named
 * operations fail. Reset returns the shared state to its start and makes the next use look up the
 * root folder again.
 */
#include "platform/social/GameKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/app/RunLoop.h"
#include "platform/social/SocialClient.h"

namespace gamekit
{
namespace
{
std::string s_Root;
bool s_RootRead = false;
std::mutex s_Mutex;
// Tasks waiting for a RunPending call, used when there is no main run loop. s_Mutex guards changes
// to this queue and to the two logs below.
std::deque<std::function<void()>> s_Pending;
std::vector<Achievement> s_Sent;
std::vector<std::string> s_Requests;

// A trailing empty field is lost, because getline finds nothing after the last separator: "a\t"
// gives one part, "a\t\tb" gives three and an empty line gives none. Callers therefore check the
// size before they index a column.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// A file that can't be read and a file of blank lines both give an empty list, so callers can't
// tell them apart.
std::vector<std::string> FileLines(const std::string& name)
{
    std::string text;
    std::vector<std::string> lines;
    if (!social::ReadWholeFile(Root() + "/" + name, &text))
        return lines;
    for (std::string& l : Split(text, '\n'))
        if (!l.empty())
            lines.push_back(l);
    return lines;
}

// Maps the word before the first space to its values in file order. The lines "fail photo" and
// "fail score" give one key, "fail", with two values. The file is parsed again on each call, so a
// change takes effect at once.
std::map<std::string, std::vector<std::string>> Settings()
{
    std::map<std::string, std::vector<std::string>> settings;
    for (const std::string& line : FileLines("gamekit.txt"))
    {
        const size_t space = line.find(' ');
        // Without a space, substr(0, npos) takes the whole line as the key, and the value is
        // empty.
        settings[line.substr(0, space)].push_back(space == std::string::npos ? std::string() : line.substr(space + 1));
    }
    return settings;
}

// The last line for a key wins, and just the exact text "1" counts as on: "underage 1" followed by
// "underage 0" is off.
bool Setting(const char* key)
{
    const auto settings = Settings();
    const auto it = settings.find(key);
    return it != settings.end() && !it->second.empty() && it->second.back() == "1";
}

typedef social::AccountFile AccountState;
AccountState ReadAccount() { return social::ReadAccountFile(Root()); }

// Completions never run inside the call that starts them.
void Later(std::function<void()> task)
{
    // A task posted here goes to the loop and does not appear in s_Pending, so
    // PendingCompletionCount and the RunPending functions don't see it.
    if (app::RunLoop* loop = app::GetMainRunLoop())
    {
        loop->Post(std::move(task));
        return;
    }
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Pending.push_back(std::move(task));
}

ErrorPtr FailureOf(const char* operation)
{
    if (!OperationFails(operation))
        return nullptr;
    return std::make_shared<Error>(Error{std::string(operation) + " failed"});
}

// Returns null for a file that is unreadable, too short or not a PNG. The 24-byte minimum covers
// the height, whose last byte is at offset 23, and is tested before compare so that compare can't
// start past the end.
ImagePtr ReadImage(const std::string& name)
{
    std::string bytes;
    if (!social::ReadWholeFile(Root() + "/" + name, &bytes) || bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return nullptr;
    auto image = std::make_shared<Image>();
    image->png.assign(bytes.begin(), bytes.end());
    // The header's big-endian width and height (one point a pixel here).
    const auto be32 = [&](size_t at) {
        // Each byte goes through uint8_t first, since a signed char of 0x80 or more would
        // otherwise fill the upper bits with ones. The bytes 0, 0, 1, 0 give 256.
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) | (uint32_t(uint8_t(bytes[at + 2])) << 8) |
               uint32_t(uint8_t(bytes[at + 3]));
    };
    image->width = be32(16);
    image->height = be32(20);
    return image;
}

// The first line with this id wins, and null means the id isn't listed. Each call builds a new
// Player, so compare players by playerID and not by pointer.
PlayerPtr KnownPlayer(const std::string& id)
{
    for (const std::string& line : FileLines("players.txt"))
    {
        const std::vector<std::string> p = Split(line, '\t');
        if (!p.empty() && p[0] == id)
        {
            auto player = std::make_shared<Player>();
            player->playerID = p[0];
            player->alias = p.size() > 1 ? p[1] : std::string();
            player->isFriend = p.size() > 2 && p[2] == "1";
            return player;
        }
    }
    return nullptr;
}

std::vector<PlayerPtr> Friends()
{
    std::vector<PlayerPtr> friends;
    for (const std::string& line : FileLines("players.txt"))
    {
        const std::vector<std::string> p = Split(line, '\t');
        if (p.size() > 2 && p[2] == "1")
            friends.push_back(KnownPlayer(p[0]));
    }
    return friends;
}

std::string AchievementFile(const std::string& playerId) { return "gk_achievements_" + social::EscapeName(playerId) + ".txt"; }

// Columns are identifier, percentage, hidden flag and report time, in the order StoreAchievements
// writes them. Missing columns fall back to zero or false.
std::vector<Achievement> StoredAchievements(const std::string& playerId)
{
    std::vector<Achievement> list;
    for (const std::string& line : FileLines(AchievementFile(playerId)))
    {
        const std::vector<std::string> p = Split(line, '\t');
        if (p.empty())
            continue;
        Achievement a;
        a.identifier = p[0];
        a.percentComplete = p.size() > 1 ? std::atof(p[1].c_str()) : 0.0;
        a.hidden = p.size() > 2 && p[2] == "1";
        a.lastReportedDate = p.size() > 3 ? std::atof(p[3].c_str()) : 0.0;
        list.push_back(a);
    }
    return list;
}

// Replaces the player's whole list, so callers pass the rows they want to keep as well as the
// changed ones. An empty list leaves no rows, which is how resetAchievements clears progress.
bool StoreAchievements(const std::string& playerId, const std::vector<Achievement>& list)
{
    std::ostringstream out;
    // Seventeen digits let a double survive the trip through text. With the default six, a time of
    // 1712345678 would be written as 1.71235e+09 and lose its last digits.
    out.precision(17);
    for (const Achievement& a : list)
        out << a.identifier << '\t' << a.percentComplete << '\t' << (a.hidden ? 1 : 0) << '\t' << a.lastReportedDate << '\n';
    return social::WriteWholeFile(Root() + "/" + AchievementFile(playerId), out.str());
}

ErrorPtr SignedOutError() { return std::make_shared<Error>(Error{"The requested operation could not be completed because local player has not been authenticated."}); }
}  // namespace

// Looks up the folder and prepares it on first use, then returns the cached path until Reset
// clears the flag.
const std::string& Root()
{
    if (!s_RootRead)
    {
        s_Root = social::CloudRootFromEnvironment();
        social::MakeCloudFolders(s_Root);
        s_RootRead = true;
    }
    return s_Root;
}

void Reset()
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Pending.clear();
        s_Sent.clear();
        s_Requests.clear();
    }
    // Must come before the local player is refreshed: Refresh reads the account through Root(),
    // and with the flag still set it would use the previous folder.
    s_RootRead = false;
    LocalPlayer& local = LocalPlayer::localPlayer();
    local.m_Handler = nullptr;
    local.m_SignIn.reset();
    local.m_bShownSignIn = false;
    local.m_bAuthenticated = false;
    local.Refresh();
}

// Nothing is loaded here; the answer is true unless the "hidden" setting is on, so it is also true
// without a settings file.
bool LoadFramework() { return !Setting("hidden"); }

// The name must match exactly, including case, and no class exists while the framework is hidden.
bool ClassExists(const char* name)
{
    static const char* const kClasses[] = {"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};
    if (!LoadFramework())
        return false;
    for (const char* c : kClasses)
        if (std::string(c) == name)
            return true;
    return false;
}

void RunPendingCompletions()
{
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // The queue is swapped out so that tasks run without the lock, which Later takes again
        // when a task starts another operation. Such new tasks wait for the next call: if the
        // first of two tasks queues a third, two run and one stays pending.
        due.swap(s_Pending);
    }
    for (auto& task : due)
        task();
}

// Runs one task out of turn, so callers can try completions in different orders. Later entries
// move down: with A, B and C queued, index 1 runs B, and C then has index 1. An index past the end
// returns false and runs nothing.
bool RunPendingCompletion(size_t index)
{
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (index >= s_Pending.size())
            return false;
        task = std::move(s_Pending[index]);
        s_Pending.erase(s_Pending.begin() + static_cast<std::ptrdiff_t>(index));
    }
    task();
    return true;
}

size_t PendingCompletionCount()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Pending.size();
}

// Each "fail" line names one operation and must match it in full, so several failures need several
// lines.
bool OperationFails(const char* name)
{
    const auto settings = Settings();
    const auto it = settings.find("fail");
    return it != settings.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end();
}

void Player::loadPhotoForSize(int, std::function<void(ImagePtr, ErrorPtr)> completion)
{
    // The id is copied because the Player may be gone by the time the task runs. The requested
    // size is ignored.
    const std::string id = playerID;
    Later([id, completion] {
        ImagePtr image = OperationFails("photo") ? nullptr : ReadImage("photo_" + social::EscapeName(id) + ".png");
        completion(image, image ? nullptr : std::make_shared<Error>(Error{"The player has no photo."}));
    });
}

// Unknown ids are skipped without an error, so the result keeps the order asked for but may be
// shorter. Three ids with one unknown give two players; match them by playerID and not by
// position.
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion)
{
    Later([identifiers, completion] {
        if (ErrorPtr e = FailureOf("players"))
            return completion({}, e);
        std::vector<PlayerPtr> players;
        for (const std::string& id : identifiers)
            if (PlayerPtr p = KnownPlayer(id))
                players.push_back(p);
        completion(players, nullptr);
    });
}

LocalPlayer& LocalPlayer::localPlayer()
{
    // Created once and not deleted, which keeps the captured this valid in tasks that run later.
    static LocalPlayer* local = [] {
        auto* p = new LocalPlayer();
        p->Refresh();
        return p;
    }();
    return *local;
}

// Updates the id and alias alone; m_bAuthenticated is left to the sign-in tasks. Both strings are
// empty while the account is signed out.
void LocalPlayer::Refresh()
{
    const AccountState a = ReadAccount();
    playerID = a.signedIn ? a.playerId : std::string();
    alias = a.signedIn ? a.alias : std::string();
}

// Needs both a finished sign-in in this process and an account file that still says signed in, so
// signing out in the file takes effect without another handler call.
bool LocalPlayer::isAuthenticated() const { return m_bAuthenticated && ReadAccount().signedIn; }
bool LocalPlayer::isUnderage() const { return isAuthenticated() && Setting("underage"); }

void LocalPlayer::setAuthenticateHandler(std::function<void(ui::UIViewController*, ErrorPtr)> handler)
{
    m_Handler = std::move(handler);
    Later([this] {
        // The handler may have been cleared by Reset, or replaced with an empty one, since this
        // task was posted.
        if (!m_Handler)
            return;
        Refresh();
        // The screen is offered once until Reset. As m_bAuthenticated starts false, the "signin"
        // setting brings it up the first time even if the account file is already signed in.
        // Setting a handler again falls through to the checks below.
        if (!isAuthenticated() && Setting("signin") && !m_bShownSignIn)
        {
            m_bShownSignIn = true;
            m_SignIn = std::make_unique<ui::UIViewController>();
            // The handler gets a plain pointer; m_SignIn keeps ownership until CompleteSignIn's
            // task or Reset releases it.
            m_Handler(m_SignIn.get(), nullptr);
            return;
        }
        if (ErrorPtr e = FailureOf("authenticate"))
            return m_Handler(nullptr, e);
        // Set before the handler is called, so that isAuthenticated already gives the new answer
        // inside it.
        m_bAuthenticated = ReadAccount().signedIn;
        m_Handler(nullptr, isAuthenticated() ? nullptr : SignedOutError());
    });
}

void LocalPlayer::CompleteSignIn(const std::string& playerId, const std::string& newAlias)
{
    // Written first, because the task below reads the id and alias back from this account.
    social::Client::WriteAccount(Root(), true, playerId, newAlias);
    if (m_SignIn)
        m_SignIn->dismissViewController();
    Later([this] {
        // Released in the task and not in the call itself, so the controller outlives its own
        // dismissal.
        m_SignIn.reset();
        Refresh();
        m_bAuthenticated = true;
        if (m_Handler)
            m_Handler(nullptr, nullptr);
    });
}

// Tells callers whether to use loadFriendPlayers or loadFriends. Neither of those checks the
// setting itself.
bool LocalPlayer::respondsToLoadFriendPlayers() const { return !Setting("older"); }

void LocalPlayer::loadFriendPlayers(std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion)
{
    Later([completion] {
        if (ErrorPtr e = FailureOf("friends"))
            return completion({}, e);
        completion(Friends(), nullptr);
    });
}

void LocalPlayer::loadFriends(std::function<void(std::vector<std::string>, ErrorPtr)> completion)
{
    Later([completion] {
        if (ErrorPtr e = FailureOf("friends"))
            return completion({}, e);
        std::vector<std::string> ids;
        for (const PlayerPtr& p : Friends())
            ids.push_back(p->playerID);
        completion(ids, nullptr);
    });
}

void Achievement::loadAchievements(std::function<void(std::vector<AchievementPtr>, ErrorPtr)> completion)
{
    Later([completion] {
        if (ErrorPtr e = FailureOf("achievements"))
            return completion({}, e);
        // A configured failure is tested before sign-in, so it hides the signed-out error. The
        // other account operations keep the same order.
        if (!LocalPlayer::localPlayer().isAuthenticated())
            return completion({}, SignedOutError());
        std::vector<AchievementPtr> list;
        for (const Achievement& a : StoredAchievements(ReadAccount().playerId))
            list.push_back(std::make_shared<Achievement>(a));
        completion(list, nullptr);
    });
}

void Achievement::reportAchievements(const std::vector<AchievementPtr>& achievements, std::function<void(ErrorPtr)> completion)
{
    // Copied by value, so later changes by the caller don't reach the task. The pointers must not
    // be null.
    std::vector<Achievement> copies;
    for (const AchievementPtr& a : achievements)
        copies.push_back(*a);
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Logged at the time of the call, so a report that fails later still appears in
        // SentAchievements.
        s_Sent.insert(s_Sent.end(), copies.begin(), copies.end());
    }
    Later([copies, completion] {
        if (ErrorPtr e = FailureOf("report"))
            return completion(e);
        if (!LocalPlayer::localPlayer().isAuthenticated())
            return completion(SignedOutError());
        const std::string id = ReadAccount().playerId;
        std::vector<Achievement> stored = StoredAchievements(id);
        for (Achievement a : copies)
        {
            a.lastReportedDate = std::floor(static_cast<double>(std::time(nullptr)));
            auto it = std::find_if(stored.begin(), stored.end(), [&](const Achievement& s) { return s.identifier == a.identifier; });
            // A new row is visible to the next search, so two reports of 30 and 50 for one new
            // identifier end as a single row at 50.
            if (it == stored.end())
                stored.push_back(a);
            else
            {
                // Progress doesn't go down: with 60 stored, a report of 40 leaves 60 but still
                // updates the date. The stored hidden flag is kept too.
                it->percentComplete = std::max(it->percentComplete, a.percentComplete);
                it->lastReportedDate = a.lastReportedDate;
            }
        }
        completion(StoreAchievements(id, stored) ? nullptr : std::make_shared<Error>(Error{"The achievements could not be stored."}));
    });
}

void Achievement::resetAchievements(std::function<void(ErrorPtr)> completion)
{
    Later([completion] {
        if (ErrorPtr e = FailureOf("reset"))
            return completion(e);
        if (!LocalPlayer::localPlayer().isAuthenticated())
            return completion(SignedOutError());
        completion(StoreAchievements(ReadAccount().playerId, {}) ? nullptr : std::make_shared<Error>(Error{"The achievements could not be reset."}));
    });
}

// Returns the live list and not a copy; later reports extend it and Reset empties it.
const std::vector<Achievement>& SentAchievements() { return s_Sent; }

void AchievementDescription::loadAchievementDescriptions(std::function<void(std::vector<AchievementDescriptionPtr>, ErrorPtr)> completion)
{
    Later([completion] {
        if (ErrorPtr e = FailureOf("descriptions"))
            return completion({}, e);
        std::vector<AchievementDescriptionPtr> list;
        for (const std::string& line : FileLines("gk_descriptions.txt"))
        {
            const std::vector<std::string> p = Split(line, '\t');
            auto d = std::make_shared<AchievementDescription>();
            // Short lines are accepted, with missing columns left empty, false or zero.
            d->identifier = p.size() > 0 ? p[0] : std::string();
            d->title = p.size() > 1 ? p[1] : std::string();
            d->achievedDescription = p.size() > 2 ? p[2] : std::string();
            d->unachievedDescription = p.size() > 3 ? p[3] : std::string();
            d->hidden = p.size() > 4 && p[4] == "1";
            d->maximumPoints = p.size() > 5 ? std::atoi(p[5].c_str()) : 0;
            list.push_back(d);
        }
        completion(list, nullptr);
    });
}

// Depends on the image file alone; no "fail" setting is consulted here.
void AchievementDescription::loadImage(std::function<void(ImagePtr, ErrorPtr)> completion)
{
    const std::string id = identifier;
    Later([id, completion] {
        ImagePtr image = ReadImage("description_" + social::EscapeName(id) + ".png");
        completion(image, image ? nullptr : std::make_shared<Error>(Error{"The achievement has no image."}));
    });
}

void Score::reportScores(const std::vector<ScorePtr>& scores, std::function<void(ErrorPtr)> completion)
{
    std::vector<Score> copies;
    for (const ScorePtr& s : scores)
        copies.push_back(*s);
    Later([copies, completion] {
        if (ErrorPtr e = FailureOf("score"))
            return completion(e);
        if (!LocalPlayer::localPlayer().isAuthenticated())
            return completion(SignedOutError());
        const std::string player = ReadAccount().playerId;
        for (const Score& s : copies)
        {
            const std::string name = Root() + "/gk_scores_" + social::EscapeName(s.leaderboardIdentifier) + ".txt";
            std::string text;
            // The result isn't checked, since a leaderboard with no file yet gets its first row
            // here. Existing rows are kept, so a player has one row per reported score and not
            // just the best.
            social::ReadWholeFile(name, &text);
            text += player + "\t" + std::to_string(s.value) + "\t" + std::to_string(static_cast<long long>(std::time(nullptr))) + "\n";
            // Scores are written one at a time, so those before the failing one stay stored
            // although the completion gets an error.
            if (!social::WriteWholeFile(name, text))
                return completion(std::make_shared<Error>(Error{"The score could not be stored."}));
        }
        completion(nullptr);
    });
}

void Leaderboard::loadScores(std::function<void(std::vector<ScorePtr>, ErrorPtr)> completion)
{
    m_bLoading = true;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Records the query as it stands now. The task reads the board's fields when it runs, so a
        // change made in between alters the result but not this entry.
        s_Requests.push_back(identifier + " " + std::to_string(timeScope) + " " + std::to_string(playerScope) + " " + std::to_string(range.location) + " " +
                             std::to_string(range.length));
    }
    // Keeps the board alive until the task has run. The board must already be owned by a
    // shared_ptr for shared_from_this to work.
    std::shared_ptr<Leaderboard> self = shared_from_this();
    Later([this, self, completion] {
        // Cleared before any completion, so a callback may start the next load on the same board.
        // After a failure, the title, maxRange and localPlayerScore keep their earlier values.
        m_bLoading = false;
        if (ErrorPtr e = FailureOf("scores"))
            return completion({}, e);
        const std::string local = ReadAccount().playerId;
        // The explicit players and the friends scope add up to one set. When neither applies, the
        // list isn't consulted and rows from all players pass.
        std::vector<std::string> allowed;
        if (m_bWithPlayers)
            for (const PlayerPtr& p : m_Players)
                allowed.push_back(p->playerID);
        if (playerScope == 1)
        {
            // Added by hand so that the local player's own rows pass even if the friends list
            // doesn't contain them.
            allowed.push_back(local);
            for (const PlayerPtr& p : Friends())
                allowed.push_back(p->playerID);
        }
        std::vector<ScorePtr> all;
        for (const std::string& line : FileLines("gk_scores_" + social::EscapeName(identifier) + ".txt"))
        {
            const std::vector<std::string> p = Split(line, '\t');
            if (p.size() < 2 || ((m_bWithPlayers || playerScope == 1) && std::find(allowed.begin(), allowed.end(), p[0]) == allowed.end()))
                continue;
            auto s = std::make_shared<Score>();
            s->leaderboardIdentifier = identifier;
            s->value = std::strtoll(p[1].c_str(), nullptr, 10);
            s->date = p.size() > 2 ? std::atof(p[2].c_str()) : 0.0;
            s->formattedValue = p[1];
            s->player = KnownPlayer(p[0]);
            if (!s->player)
            {
                // A player missing from players.txt still gets an object with its id, because the
                // ranking below reads player->playerID without a null check.
                s->player = std::make_shared<Player>();
                s->player->playerID = p[0];
            }
            all.push_back(s);
        }
        // Highest value first, with ties kept in file order and given separate ranks: values 50,
        // 80 and 50 rank 2, 1 and 3.
        std::stable_sort(all.begin(), all.end(), [](const ScorePtr& a, const ScorePtr& b) { return a->value > b->value; });
        std::vector<ScorePtr> picked;
        localPlayerScore = nullptr;
        for (size_t i = 0; i < all.size(); ++i)
        {
            all[i]->rank = static_cast<int32_t>(i + 1);
            // The list is sorted, so the first match is the local player's best row. It is found
            // even when its rank lies outside the requested range.
            if (!localPlayerScore && all[i]->player->playerID == local)
                localPlayerScore = all[i];
            // Ranks start at 1 and the end is exclusive: location 3 with length 2 picks ranks 3
            // and 4.
            if (static_cast<int64_t>(i + 1) >= range.location && static_cast<int64_t>(i + 1) < range.location + range.length)
                picked.push_back(all[i]);
        }
        // Counts the rows that passed the player filter, before the range is applied.
        maxRange = static_cast<uint32_t>(all.size());
        const std::vector<std::string> titleLines = FileLines("gk_board_" + social::EscapeName(identifier) + ".txt");
        title = titleLines.empty() ? std::string() : titleLines[0];
        completion(picked, nullptr);
    });
}

// One entry per loadScores call, oldest first, with the fields separated by spaces; Reset empties
// the list.
const std::vector<std::string>& Leaderboard::Requests() { return s_Requests; }

void GameCenterViewController::Finish()
{
    if (gameCenterDelegate != nullptr)
        gameCenterDelegate->gameCenterViewControllerDidFinish(this);
}
}  // namespace gamekit
