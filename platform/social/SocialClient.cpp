/*
 * Implements a player-services client whose whole backend is a folder of small files, holding the
 * account, identity token, achievement lists and one file per stored key. Requests append events
 * stamped with the current frame, and Pump, called once a frame, compares the folder with the last
 * snapshot, adds events for what differs, and hands the collected events to the script message
 * queue. The snapshot members are the shared state: Reset fills them, NoticeChanges refreshes
 * them, and the client's own writes update them so that they are not reported back. Reset must run
 * before anything else touches the folder, which Get ensures on first use.
 */
#include "platform/social/SocialClient.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace social
{
namespace
{
void MakeFolders(const std::string& path)
{
    // Starts at 1 so a leading slash is not taken as an empty folder name: "/a/b" creates "/a",
    // then "/a/b". A level that already exists makes mkdir fail harmlessly, so results are not
    // checked.
    for (size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
            ::mkdir(path.substr(0, at).c_str(), 0755);
}

// A reader on another device sees the old file or the new one, never a
// partial write: the text goes to a temporary file that is flushed to disk
// and renamed into place.
bool WriteWhole(const std::string& path, const std::string& text)
{
    // The process id keeps two processes sharing the folder from writing the same temporary file.
    // It sits beside the target because rename replaces a file in one step only within one file
    // system.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // write may accept fewer bytes than asked, so the loop continues from what is done.
    while (ok && done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // The call stands before "&& ok" here and on the next line so that it runs even after a failed
    // write; otherwise the descriptor would leak.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

// Leaves text untouched when the file cannot be opened. Callers that ignore the result start with
// an empty string and so treat a missing file as an empty one.
bool ReadWhole(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// A final newline adds no extra line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string RootFromEnvironment()
{
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* cloud = std::getenv("ZERUZ_CLOUD_ROOT"); cloud && *cloud)
        return cloud;
    if (const char* sandbox = std::getenv("ZERUZ_SANDBOX_ROOT"); sandbox && *sandbox)
        return std::string(sandbox) + "/cloud";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/.zeruz/cloud";
}

// A signed-in player whose id is still empty gets the file "achievements_.txt".
std::string AchievementsPath(const std::string& root, const std::string& playerId)
{
    return root + "/achievements_" + EscapeName(playerId) + ".txt";
}

constexpr const char* kKeyPrefix = "kv_";

ScriptMessageArgument Text(const std::string& text)
{
    ScriptMessageArgument a;
    a.kind = kScriptMessageText;
    a.intValue = -1;
    a.floatValue = -1.0f;
    a.text = ScriptMessageText(text.data(), text.size());
    return a;
}

ScriptMessageArgument Int(int32_t value)
{
    ScriptMessageArgument a;
    a.kind = kScriptMessageInt;
    a.intValue = value;
    return a;
}

ScriptMessageArgument List(std::vector<ScriptMessageArgument> elements)
{
    ScriptMessageArgument a;
    a.kind = kScriptMessageArray;
    a.elements = std::move(elements);
    return a;
}
}  // namespace

std::string CloudRootFromEnvironment() { return RootFromEnvironment(); }
void MakeCloudFolders(const std::string& path) { MakeFolders(path); }
bool ReadWholeFile(const std::string& path, std::string* text) { return ReadWhole(path, text); }
bool WriteWholeFile(const std::string& path, const std::string& text) { return WriteWhole(path, text); }

AccountFile ReadAccountFile(const std::string& root)
{
    AccountFile a;
    std::string text;
    if (!ReadWhole(root + "/account.txt", &text))
        return a;
    // The lines are the flag, id and alias: "1\np7\nAnn\n" reads as signed in, p7, Ann. With any
    // flag other than "1" the rest is ignored, and missing lines leave their fields empty.
    const std::vector<std::string> lines = Lines(text);
    a.signedIn = !lines.empty() && lines[0] == "1";
    if (a.signedIn && lines.size() > 1)
        a.playerId = lines[1];
    if (a.signedIn && lines.size() > 2)
        a.alias = lines[2];
    return a;
}

bool IsSupportedPlatform(int32_t runtimePlatform)
{
    // Mac player and editor, iPhone, Apple TV.
    return runtimePlatform == 0 || runtimePlatform == 1 || runtimePlatform == 8 || runtimePlatform == 31;
}

// The percent sign is itself escaped, which keeps the mapping one to one: "a.b" becomes "a%2Eb",
// while a literal "a%2Eb" becomes "a%252Eb". The unsigned char matters, since a negative value
// would index outside the hex table for bytes above 127.
std::string EscapeName(const std::string& name)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Client& Client::Get()
{
    static Client client;
    // The static initializer runs Reset exactly once, before the first caller gets the client.
    static const bool started = (client.Reset(), true);
    (void)started;
    return client;
}

void Client::Reset()
{
    // The receiver is the game's choice, not the folder's.
    const std::string receiver = m_Receiver;
    *this = Client();
    m_Receiver = receiver;
    // The root comes first because every read below uses it. Taking the snapshots here means that
    // what the folder already holds is not announced as a change by the first Pump.
    m_Root = RootFromEnvironment();
    MakeFolders(m_Root);
    m_Seen = ReadAccount();
    m_SeenToken = IdentityToken();
    m_SeenStore = ReadStore();
}

Client::Account Client::ReadAccount() const
{
    const AccountFile file = ReadAccountFile(m_Root);
    Account a;
    a.signedIn = file.signedIn;
    a.playerId = file.playerId;
    a.alias = file.alias;
    return a;
}

void Client::Authenticate(bool, bool, bool, bool)
{
    m_Calls.push_back("authenticate");
    m_bAuthenticating = true;
    // Refreshing the snapshot together with the answer keeps the next NoticeChanges from
    // announcing the same sign-in a second time.
    m_Seen = ReadAccount();
    // A signed-in account whose player id line is empty is a player the
    // platform has authenticated before it knows the team id.
    Queue(m_Seen.signedIn ? kAuthenticated : kAuthenticationLost, Text(""));
}

// Answers from the snapshot, so a changed account file shows here only after Authenticate or a
// Pump has read it.
std::string Client::TeamPlayerId() const { return m_Seen.signedIn ? m_Seen.playerId : std::string(); }
std::string Client::PlayerAlias() const { return m_Seen.signedIn ? m_Seen.alias : std::string(); }

std::string Client::AchievementList() const
{
    std::string text;
    if (m_Seen.signedIn)
        ReadWhole(AchievementsPath(m_Root, m_Seen.playerId), &text);
    return text;
}

// Keeps the raw text for NoticeChanges to compare against. A file "a\nb\n" is sent as [[a, 1], [b,
// 1]]; when signed out or without a file, an empty array is still sent.
void Client::DeliverAchievements()
{
    m_bFetched = true;
    m_FetchedList = AchievementList();
    std::vector<ScriptMessageArgument> records;
    for (const std::string& id : Lines(m_FetchedList))
        if (!id.empty())
            records.push_back(List({Text(id), Int(1)}));
    Queue(kAchievementsLoaded, List(std::move(records)));
}

void Client::FetchAchievements() { DeliverAchievements(); }

void Client::ReportAchievement(const std::string& identifier, double percent)
{
    bool ok = m_Seen.signedIn && ::access((m_Root + "/fail_reports").c_str(), F_OK) != 0;
    // Only completed achievements are stored. A report of 50 percent succeeds without touching the
    // file.
    if (ok && percent >= 100.0)
    {
        const std::string path = AchievementsPath(m_Root, m_Seen.playerId);
        std::string text;
        ReadWhole(path, &text);
        bool held = false;
        for (const std::string& id : Lines(text))
            held = held || id == identifier;
        // An identifier already in the list is not added again, and the repeated report still
        // succeeds.
        if (!held)
            ok = WriteWhole(path, text + identifier + "\n");
        // Takes the new list as delivered, so the next Pump does not send the player's own report
        // back as a change.
        if (ok && m_bFetched)
            m_FetchedList = AchievementList();
    }
    Queue(ok ? kReportSucceeded : kReportFailed, Text(identifier));
}

std::string Client::KeyPath(const std::string& key) const { return m_Root + "/" + kKeyPrefix + EscapeName(key); }

bool Client::HasKey(const std::string& key) const { return ::access(KeyPath(key).c_str(), F_OK) == 0; }

// Returns empty text both for a missing key and for a stored empty value; HasKey tells them apart.
// Both read the folder directly, so they can be ahead of the change event.
std::string Client::StringForKey(const std::string& key) const
{
    std::string text;
    ReadWhole(KeyPath(key), &text);
    return text;
}

// The snapshot is keyed by the escaped name because ReadStore takes its names from the files. A
// failed write leaves the snapshot as it was.
bool Client::SetStringForKey(const std::string& key, const std::string& text)
{
    if (!WriteWhole(KeyPath(key), text))
        return false;
    // This device's own writes raise no change event here.
    m_SeenStore[EscapeName(key)] = text;
    return true;
}

// Forgetting the key in the snapshot keeps the removal from being reported as a change. Returns
// false when the key had no file.
bool Client::RemoveKey(const std::string& key)
{
    m_SeenStore.erase(EscapeName(key));
    return ::unlink(KeyPath(key).c_str()) == 0;
}

void Client::SelectCloudDatabase(const char* container, bool privateDatabase)
{
    m_Calls.push_back(std::string("select database ") + (container ? container : "default") + (privateDatabase ? " private" : " public"));
}

std::string Client::IdentityToken() const
{
    std::string text;
    ReadWhole(m_Root + "/identity.txt", &text);
    // Trailing line ends are dropped, so a token file saved with a final newline gives the same
    // token as one without.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::map<std::string, std::string> Client::ReadStore() const
{
    std::map<std::string, std::string> store;
    DIR* dir = ::opendir(m_Root.c_str());
    if (!dir)
        return store;
    const std::string prefix = kKeyPrefix;
    while (dirent* e = ::readdir(dir))
    {
        const std::string name = e->d_name;
        // Skips temporary files of writes in progress. No real key is lost by this, because
        // EscapeName turns every dot into %2E.
        if (name.compare(0, prefix.size(), prefix) != 0 || name.find(".tmp") != std::string::npos)
            continue;
        std::string text;
        if (ReadWhole(m_Root + "/" + name, &text))
            store[name.substr(prefix.size())] = text;
    }
    ::closedir(dir);
    return store;
}

void Client::NoticeChanges()
{
    // Account changes are followed only once the game has called Authenticate.
    if (m_bAuthenticating)
    {
        const Account now = ReadAccount();
        const bool wasIn = m_Seen.signedIn;
        const bool isIn = now.signedIn;
        // A team id that becomes known is the same player, so it raises
        // nothing; the services read it on their own.
        const bool otherPlayer = wasIn && isIn && !m_Seen.playerId.empty() && !now.playerId.empty() && now.playerId != m_Seen.playerId;
        // Must follow the comparison above and precede the achievement check below, which reads
        // the list of the player in m_Seen.
        m_Seen = now;
        // The delivered list belonged to another session, so nothing is redelivered until the game
        // fetches again.
        if (wasIn != isIn || otherPlayer)
            m_bFetched = false;
        if (wasIn && !isIn)
            Queue(kAuthenticationLost, Text(""));
        else if (!wasIn && isIn)
            Queue(kAuthenticated, Text(""));
        else if (otherPlayer)
            Queue(kPlayerChanged, Text(""));
    }
    // Another device's addition resends the complete list, not just the new entry.
    if (m_bFetched && m_Seen.signedIn && AchievementList() != m_FetchedList)
        DeliverAchievements();
    const std::string token = IdentityToken();
    if (token != m_SeenToken)
    {
        m_SeenToken = token;
        Queue(kIdentityChanged, Text(""));
    }
    std::map<std::string, std::string> store = ReadStore();
    std::vector<std::string> changed;
    // This loop finds new and altered keys, the next one removed keys, so no name is listed twice.
    // With a=1, b=2 seen and a=1, b=3, c=4 now, the result is b and c.
    for (const auto& [name, text] : store)
    {
        auto seen = m_SeenStore.find(name);
        if (seen == m_SeenStore.end() || seen->second != text)
            changed.push_back(name);
    }
    for (const auto& [name, text] : m_SeenStore)
        if (!store.count(name))
            changed.push_back(name);
    m_SeenStore = std::move(store);
    if (!changed.empty())
    {
        // Keys are reported as the store knows them; escaped names of plain
        // keys are the keys themselves.
        std::vector<ScriptMessageArgument> keys;
        for (const std::string& k : changed)
            keys.push_back(Text(k));
        Queue(kStoreChanged, List(std::move(keys)));
    }
}

void Client::Pump()
{
    // Runs before the frame counter rises, so changes found now carry the old stamp and leave in
    // this same pump: stamped 1, counter 2, and 1 < 2 passes.
    NoticeChanges();
    // Whatever was asked before this pump is answered now, as messages the
    // end of this frame delivers; what is asked from here on, by the next
    // pump.
    ++m_uFrame;
    std::vector<Event> later;
    for (Event& e : m_Events)
    {
        if (e.frame < m_uFrame)
            QueueScriptMessageArgument(m_Receiver.c_str(), e.method, e.argument);
        else
            later.push_back(std::move(e));
    }
    m_Events = std::move(later);
}

void Client::WriteAccount(const std::string& root, bool signedIn, const std::string& playerId, const std::string& alias)
{
    MakeFolders(root);
    WriteWhole(root + "/account.txt", std::string(signedIn ? "1" : "0") + "\n" + playerId + "\n" + alias + "\n");
}

void Client::WriteIdentityToken(const std::string& root, const std::string& token)
{
    MakeFolders(root);
    WriteWhole(root + "/identity.txt", token);
}

// The file's existence is the switch, not its content; ReportAchievement checks for it on each
// report.
void Client::SetReportsFail(const std::string& root, bool fail)
{
    const std::string path = root + "/fail_reports";
    if (fail)
        WriteWhole(path, "1");
    else
        ::unlink(path.c_str());
}

// Reads the folder directly and needs no client or signed-in account. A missing file gives an
// empty list.
std::vector<std::string> Client::CompletedAchievements(const std::string& root, const std::string& playerId)
{
    std::string text;
    ReadWhole(AchievementsPath(root, playerId), &text);
    std::vector<std::string> ids;
    for (const std::string& id : Lines(text))
        if (!id.empty())
            ids.push_back(id);
    return ids;
}
}  // namespace social
