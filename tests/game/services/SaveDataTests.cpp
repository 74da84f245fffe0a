// The save record: its table, the record format and its text and byte
// forms, file storage that survives a kill, the account rule, the song and
// achievement queries and the merging of two copies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/services/GameServices.h"
#include "game/services/SaveData.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "tests/game/GameTestSupport.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

// The shell answers the bundle's version in the player; this binary has no
// shell, so the version text is given here.
namespace
{
// The length 5 counts the characters of "1.0.7" without the terminator.
RuntimeString* TestApplicationVersion() { return ScriptingStringNew("1.0.7", 5); }
}  // namespace
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_version", TestApplicationVersion)

// The folders this process syncs, in order, seen through the C library's
// entry point that every file write of the game reaches.
namespace
{
// This list and the next grow together: the same index in both describes the same folder sync.
std::vector<std::string> g_SyncedFolders;
std::vector<bool> g_SyncedWithTempGone;
// Empty while no test is watching, in which case each folder sync is recorded with false.
std::string g_WatchedTemp;
}  // namespace
// A definition in the executable is the one its calls to fsync bind to, ahead of the C library's.
// It takes note of folders and then performs the real sync, so saving behaves as usual and the
// caller still gets the system call's result.
extern "C" int fsync(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        char link[64], target[4096];
        // A descriptor does not carry its path, so the path is taken from the link under
        // /proc/self/fd. readlink writes no terminator, hence the string is built from the
        // returned length.
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        g_SyncedFolders.push_back(n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string());
        // The temporary file disappears when it is renamed over the record, so a failing access
        // means that the rename came before this sync.
        g_SyncedWithTempGone.push_back(!g_WatchedTemp.empty() && ::access(g_WatchedTemp.c_str(), F_OK) != 0);
    }
    // The system call is made directly, because calling fsync here would call this function again.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace savedatatest
{
using namespace Game;
using Bytes = std::vector<uint8_t>;

// The persistent folder lies below a sandbox root of this process alone.
const std::string& SandboxRoot()
{
    // Runs once per process. A root already in the environment is used as it is and gets no
    // cleanup handler. The kill test's child relies on this: it inherits the variable across exec,
    // works in its parent's folder and does not delete that folder when it exits.
    static const std::string root = [] {
        if (const char* set = std::getenv("ZERUZ_SANDBOX_ROOT"))
            return std::string(set);
        char pattern[] = "/tmp/zeruz-save-XXXXXX";
        std::string made = mkdtemp(pattern);
        setenv("ZERUZ_SANDBOX_ROOT", made.c_str(), 1);
        std::atexit([] { std::system(("rm -rf '" + std::string(std::getenv("ZERUZ_SANDBOX_ROOT")) + "'").c_str()); });
        return made;
    }();
    return root;
}
// Initializing this constant sets the root before main starts, and so before any test asks for a
// path.
const bool g_RootSet = !SandboxRoot().empty();

static Ref<SaveData> Make() { return rt::New<SaveData>(true); }
static std::string Utf8(Ref<System::String> s) { return rt::ToUtf8(s.Get()); }

static Ref<rt::Array<uint8_t>> ToArray(const Bytes& b)
{
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        a->data()[i] = b[i];
    return a;
}

// A record built by hand from the format: version, hash, mask, then the
// given key/value pairs.
static Bytes Record(int32_t version, uint32_t mask, const std::vector<std::pair<int32_t, int32_t>>& pairs,
                    uint32_t hash = 0x12345678u)
{
    // A record is three 4-byte words and then 8 bytes for each pair, so the full 244 pairs take 12
    // + 8 * 244 = 1964 bytes.
    Bytes out;
    // Words are stored low byte first: version 37 becomes the bytes 37, 0, 0, 0.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(version));
    put(hash);
    put(mask);
    for (auto& p : pairs)
    {
        put(static_cast<uint32_t>(p.first));
        put(static_cast<uint32_t>(p.second));
    }
    return out;
}

// Key 1000 + i addresses table slot i and gets base + i. With a base of 50, slot 20 is given 70.
static std::vector<std::pair<int32_t, int32_t>> Pairs(int32_t count, int32_t base)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t i = 0; i < count; ++i)
        pairs.push_back({1000 + i, base + i});
    return pairs;
}

static Bytes BytesOf(Ref<SaveData> d)
{
    Ref<rt::Array<uint8_t>> a;
    EXPECT_TRUE(d->WriteToBuffer(&a));
    return Bytes(a->data(), a->data() + a->get_Length());
}

static Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

static void WriteFile(const std::string& path, const Bytes& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// RFC 4648 decoding written apart from the core library's.
static Bytes DecodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text)
    {
        if (c == '=')
            break;
        // The accumulator takes 6 bits per character and gives up a byte once 8 are waiting. For
        // "TW" it holds 19 * 64 + 22 = 1238 with 12 bits; shifting out the 4 spare bits gives 77,
        // the letter M. Older bits run off the top of the unsigned word, and the cast below drops
        // those above the byte.
        acc = (acc << 6) | static_cast<uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

TEST(SaveData, DefaultsAndIndexRules)
{
    Ref<SaveData> d = Make();
    // Slots 0 to 19 have defaults of their own. Slots 20 to 243 start at 0 and hold 32 songs of 7
    // slots each, since 20 + 7 * 32 = 244.
    const int32_t expected[20] = {0, 0, 0, 0, 0, 1, 2, 0, 1, -1, 0, 0, -1, 0, 0, -1, -1, 0, 0, 0};
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(d->GetValue(i), expected[i]) << i;
    for (int32_t i = 20; i < 244; ++i)
        ASSERT_EQ(d->GetValue(i), 0) << i;
    {
        gametest::LogCapture log;
        EXPECT_EQ(d->GetValue(244), -1);
        EXPECT_EQ(d->GetValue(-1), -1);
    }
    // The whole record is compared, so a write outside the table that landed in some other slot
    // would be seen too.
    Bytes before = BytesOf(d);
    d->SetValue(244, 5);
    d->SetValue(-1, 5);
    EXPECT_EQ(BytesOf(d), before);
    // A slot holding -1 is left alone by AddClamped, even when 100 is added. Other values stop at
    // zero: 3 - 5 gives 0, not -2.
    d->SetValue(30, -1);
    d->AddClamped(30, 100);
    EXPECT_EQ(d->GetValue(30), -1);
    d->SetValue(31, 3);
    d->AddClamped(31, -5);
    EXPECT_EQ(d->GetValue(31), 0);
    d->AddClamped(31, 7);
    EXPECT_EQ(d->GetValue(31), 7);
}

TEST(SaveData, RecordRoundTripKeepsTableSlotsButNotTransients)
{
    Ref<SaveData> d = Make();
    // Each slot gets a different number, from -100 upward, so two exchanged slots or a lost sign
    // cannot go unnoticed.
    for (int32_t i = 0; i < 244; ++i)
        d->SetValue(i, i * 3 - 100);
    d->m_uAchievements = 0xABCDEFu;
    // Table slots 8 and 9 are written from the table, not the transients.
    d->m_hValues->data()[8] = 77;
    d->m_hValues->data()[9] = 88;
    Bytes bytes = BytesOf(d);
    ASSERT_EQ(bytes.size(), 1964u);
    auto pairs = Pairs(244, 0);
    // SetValue on slots 8 and 9 went to the transients, so the record is expected to carry 77 and
    // 88 and not -76 and -73.
    for (int32_t i = 0; i < 244; ++i)
        pairs[i].second = i == 8 ? 77 : i == 9 ? 88 : i * 3 - 100;
    EXPECT_EQ(bytes, Record(37, 0xABCDEFu, pairs, static_cast<uint32_t>(d->m_iVersionHash)));
    Ref<SaveData> back = Make();
    EXPECT_EQ(back->LoadFromBytes(ToArray(bytes)), 0);
    EXPECT_EQ(back->m_uAchievements, 0xABCDEFu);
    for (int32_t i = 0; i < 244; ++i)
    {
        if (i != 8 && i != 9)
        {
            ASSERT_EQ(back->GetValue(i), i * 3 - 100) << i;
        }
    }
    EXPECT_EQ(back->m_hValues->data()[8], 77);
    EXPECT_EQ(back->m_hValues->data()[9], 88);
    // The getter answers from the transients, which loading leaves at their defaults of 1 and -1
    // although the table now holds 77 and 88.
    EXPECT_EQ(back->GetValue(8), 1);
    EXPECT_EQ(back->GetValue(9), -1);
    EXPECT_EQ(BytesOf(back), bytes);
}

TEST(SaveData, Base64IsTheStandardTextOfTheRecord)
{
    Ref<SaveData> d = Make();
    d->SetValue(20, 123456);
    d->m_uAchievements = 0xFFFFFFu;
    Ref<System::String> text;
    ASSERT_TRUE(d->ToBase64(&text));
    std::string t = Utf8(text);
    // 1964 bytes are 654 groups of three and 2 bytes over. That makes 655 groups of four
    // characters, 2620 in all, with a single padding sign at index 2619.
    EXPECT_EQ(t.size(), 2620u);
    EXPECT_EQ(t.find('='), 2619u);
    EXPECT_EQ(DecodeBase64(t), BytesOf(d));
    Ref<SaveData> back = Make();
    EXPECT_EQ(back->FromBase64(text), 0);
    EXPECT_EQ(back->GetValue(20), 123456);
    EXPECT_EQ(back->m_uAchievements, 0xFFFFFFu);
    // Bad text, null and empty.
    EXPECT_EQ(back->FromBase64(rt::NewString("not*base64")), 2);
    EXPECT_EQ(back->FromBase64(rt::NewString("")), 1);
    EXPECT_EQ(back->FromBase64(nullptr), 1);
    // None of the three failed reads touched the value loaded before them.
    EXPECT_EQ(back->GetValue(20), 123456);
}

TEST(SaveData, ReaderResultsForVersionsCutsAndStrayKeys)
{
    // Version 36: only the version is read.
    Ref<SaveData> d = Make();
    Bytes before = BytesOf(d);
    EXPECT_EQ(d->LoadFromBytes(ToArray(Record(36, 5, Pairs(244, 50)))), 1);
    EXPECT_EQ(d->m_iVersionRead, 36);
    EXPECT_EQ(BytesOf(d), before);
    // The hash follows the version in the record, and its field still holds -1, so reading stopped
    // after the first word.
    EXPECT_EQ(d->m_iVersionHashRead, -1);

    // Version 38: read whole by the text form.
    Ref<SaveData> n = Make();
    Bytes newer = Record(38, 1, Pairs(244, 50));
    EXPECT_EQ(n->FromBase64(System::Convert::ToBase64String(ToArray(newer))), 0);
    EXPECT_EQ(n->GetValue(20), 70);
    EXPECT_EQ(n->m_iVersionRead, 38);

    // Cut after 100 pairs: those stay applied.
    Ref<SaveData> c = Make();
    // The result 2 reports the early end, but nothing is rolled back: the mask and slots 0 to 99
    // are already in place. A caller that needs all or nothing has to read into a separate record.
    EXPECT_EQ(c->LoadFromBytes(ToArray(Record(37, 9, Pairs(100, 50)))), 2);
    EXPECT_EQ(c->GetValue(99), 149);
    EXPECT_EQ(c->GetValue(100), 0);
    EXPECT_EQ(c->m_uAchievements, 9u);

    // Keys 999 and 1244 are skipped but still count among the 244 pairs.
    auto pairs = Pairs(244, 50);
    // Valid keys run from 1000 to 1243, so these two lie just outside on either side. They take
    // the places of the pairs for slots 0 and 1, which therefore keep their defaults.
    pairs[0] = {999, 7};
    pairs[1] = {1244, 7};
    Bytes stray = Record(37, 0, pairs);
    Bytes tail = Record(37, 0, {{1030, 4242}});
    // Skipping the 12 header bytes appends one bare pair after the 244th. A reader that made up
    // for the skipped keys by reading on would put 4242 into slot 30 and move past position 1964.
    stray.insert(stray.end(), tail.begin() + 12, tail.end());
    Ref<SaveData> s = Make();
    Ref<System::IO::MemoryStream> stream = rt::New<System::IO::MemoryStream>(ToArray(stray));
    EXPECT_EQ(s->ReadRecord(rt::New<System::IO::BinaryReader>(stream)), 0);
    EXPECT_EQ(stream->get_Position(), 1964);
    EXPECT_EQ(s->GetValue(0), 0);
    EXPECT_EQ(s->GetValue(1), 0);
    EXPECT_EQ(s->GetValue(30), 80);
}

TEST(SaveData, SongUnlockAndAchievementQueries)
{
    Ref<SaveData> d = Make();
    EXPECT_TRUE(d->RaiseBestScore(0, 500));
    // An equal score is not a raise. Song 32 is one past the last and is refused.
    EXPECT_FALSE(d->RaiseBestScore(0, 500));
    EXPECT_FALSE(d->RaiseBestScore(32, 900));
    EXPECT_EQ(d->GetBestScore(32), 0);
    d->SetRankThreshold(3, 0, 900);
    d->SetRankThreshold(3, 1, 600);
    d->SetRankThreshold(3, 2, 300);
    // Threshold k of a song sits in slot 20 + 7 * song + 1 + k, so song 3 with k = 1 uses slot 43.
    EXPECT_EQ(d->GetValue(20 + 7 * 3 + 2), 600);
    // Rank 0 is the best and needs the highest score. A score gets the first threshold it reaches:
    // 899 misses 900 but reaches 600, which is rank 1. Below them all the answer is INT_MAX.
    EXPECT_EQ(d->RankForScore(3, 900), 0);
    EXPECT_EQ(d->RankForScore(3, 899), 1);
    EXPECT_EQ(d->RankForScore(3, 299), INT_MAX);
    EXPECT_EQ(d->GetRankThreshold(3, 3), 0);
    // Slot 38 is song 2's mask of earned ranks. The value 6 has bits 1 and 2 set and the better
    // rank, 1, is reported; 8 has none of the bits 0 to 2, so there is no rank.
    d->SetValue(24 + 7 * 2, 6);
    EXPECT_EQ(d->GetBestRank(2), 1);
    d->SetValue(24 + 7 * 2, 8);
    EXPECT_EQ(d->GetBestRank(2), INT_MAX);
    // Progress runs from 0 to 31. A value outside is refused without changing the stored one, and
    // 31 counts as everything unlocked.
    EXPECT_TRUE(d->SetUnlockProgress(31));
    EXPECT_FALSE(d->SetUnlockProgress(32));
    EXPECT_FALSE(d->SetUnlockProgress(-1));
    EXPECT_EQ(d->GetUnlockProgress(), 31);
    EXPECT_TRUE(d->IsAllUnlocked());
    // Nine bits are set here, but the count comes to only 8: the ninth is not counted.
    EXPECT_TRUE(d->SetSongFlags(4, 0x1FF));
    EXPECT_FALSE(d->CountFlagsAtLeast(4, 9));
    EXPECT_TRUE(d->CountFlagsAtLeast(4, 8));
    d->SetClearScore(0, 400);
    EXPECT_TRUE(d->IsCleared(0));
    EXPECT_FALSE(d->IsCleared(-1));
    d->SetValue(18, 1);
    EXPECT_TRUE(d->IsHintPending(12));
    EXPECT_FALSE(d->IsHintPending(11));
    // Earning an achievement ends its pending hint, although slot 18 is still 1.
    d->SetAchievement(12, true);
    EXPECT_FALSE(d->IsHintPending(12));
    // The index wraps at 32, so 44 answers for bit 12.
    EXPECT_TRUE(d->HasAchievement(12 + 32));
    // The full set is 24 bits, and losing any one of them, here bit 3, makes the answer false.
    d->m_uAchievements = 0xFFFFFF;
    EXPECT_TRUE(d->HasAllAchievements());
    d->SetAchievement(3, false);
    EXPECT_FALSE(d->HasAllAchievements());
}

TEST(SaveData, MergingRaisesAndOrsOnly)
{
    Ref<SaveData> mine = Make();
    mine->RaiseBestScore(0, 1000);
    mine->SetSongFlags(0, 0x0F);
    mine->m_uAchievements = 0x7;
    Ref<SaveData> lower = Make();
    lower->RaiseBestScore(0, 999);
    lower->SetSongFlags(0, 0x05);
    lower->m_uAchievements = 0x3;
    Bytes before = BytesOf(mine);
    // Everything in the other copy is already covered: 999 is below 1000, and its flags and
    // achievements are subsets. The result is 0 and not a byte changes.
    EXPECT_EQ(mine->MergeFrom(lower), 0);
    EXPECT_EQ(BytesOf(mine), before);

    Ref<SaveData> ahead = Make();
    ahead->SetValue(16, 5);
    ahead->m_uAchievements = 0x8;
    // The result is a set of bits telling what changed. 34 is 2 + 32, for slot 16 and the
    // achievements; 0x7 and 0x8 combine to 0xF.
    EXPECT_EQ(mine->MergeFrom(ahead), 34);
    EXPECT_EQ(mine->GetValue(16), 5);
    EXPECT_EQ(mine->m_uAchievements, 0xFu);

    Ref<SaveData> other = Make();
    other->RaiseBestScore(1, 10);
    other->SetSongFlags(0, 0x30);
    other->SetValue(19, 1);
    other->SetValue(10, 1);
    // Four kinds of change give four bits: the best score, the song flags, slot 19 and slot 10.
    // The flags 0x0F and 0x30 join to 0x3F.
    EXPECT_EQ(mine->MergeFromBytes(ToArray(BytesOf(other))), 4 | 8 | 16 | 64);
    EXPECT_EQ(mine->GetSongFlags(0), 0x3F);
    // Merging the same copy again finds nothing new, so a repeated merge reports no change.
    EXPECT_EQ(mine->MergeFromBytes(ToArray(BytesOf(other))), 0);

    before = BytesOf(mine);
    // Empty input counts as nothing to merge and gives 0, while broken or cut input gives 1.
    // Unlike a load, a merge applies no part of a cut record: the pairs and the mask 0xFF leave no
    // trace.
    EXPECT_EQ(mine->MergeFromBytes(ToArray({})), 0);
    EXPECT_EQ(mine->MergeFromBytes(ToArray(Record(37, 0xFF, {}))), 1);
    EXPECT_EQ(mine->MergeFromBase64(rt::NewString("@@@@")), 1);
    EXPECT_EQ(mine->MergeFromBase64(System::Convert::ToBase64String(ToArray(Record(37, 0xFF, Pairs(10, 9))))), 1);
    EXPECT_EQ(BytesOf(mine), before);
}

// Thresholds the song list never filled stay 0 and rank nothing.
TEST(SaveData, RankForScoreUsesOnlyTheThresholdsThatExist)
{
    struct Case
    {
        int32_t thresholds[3];
        int32_t score;
        int32_t rank;
    };
    // A threshold of 0 or less is passed over instead of being reached by every score. With
    // 900/0/300, a score of 600 skips the middle one and gets rank 2; with -5/0/0, a score of 0
    // gets no rank.
    const Case cases[] = {
        {{0, 0, 0}, 0, INT_MAX},       {{0, 0, 0}, 5000, INT_MAX},  {{0, 0, 300}, 300, 2},
        {{0, 0, 300}, 299, INT_MAX},   {{0, 0, 300}, 90000, 2},     {{900, 0, 300}, 600, 2},
        {{900, 0, 300}, 900, 0},       {{0, 600, 0}, 600, 1},       {{0, 600, 0}, 599, INT_MAX},
        {{-5, 0, 0}, 0, INT_MAX},
    };
    for (const Case& c : cases)
    {
        Ref<SaveData> d = Make();
        for (int32_t k = 0; k < 3; ++k)
            d->SetRankThreshold(5, k, c.thresholds[k]);
        EXPECT_EQ(d->RankForScore(5, c.score), c.rank)
            << c.thresholds[0] << "/" << c.thresholds[1] << "/" << c.thresholds[2] << " score " << c.score;
    }
}

// The save service of this process, loaded for the current account.
struct SaveFiles : testing::Test
{
    void SetUp() override
    {
        SaveData::s_hPlatformPlayerId = nullptr;
        // The quotes protect the root path but end before the pattern, since the shell expands the
        // star only outside them.
        std::system(("rm -rf '" + SandboxRoot() + "'/Documents/save_*").c_str());
    }
    void TearDown() override { SaveData::s_hPlatformPlayerId = nullptr; }
    // The path depends on the current player id, so it is asked for again after each change of
    // account.
    static std::string PathNow() { return Utf8(SaveData::GetFilePath()); }
};

TEST_F(SaveFiles, SaveAndLoadThroughTheFile)
{
    Ref<SaveData> d = rt::New<SaveData>(false);
    // Without a file, loading gives 1 and the record can still be used and saved.
    EXPECT_EQ(d->Load(), 1);
    d->RaiseBestScore(0, 4321);
    d->SetValue(8, 0);
    ASSERT_TRUE(d->SaveAndSync());
    const std::string path = PathNow();
    // A search from the back limited to position 0 finds the text only at the start, which makes
    // this a prefix test.
    EXPECT_EQ(path.rfind(Utf8(ZeruzEngine::Application::get_persistentDataPath()) + "/", 0), 0u);
    EXPECT_EQ(ReadFile(path), BytesOf(d));
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
    Ref<SaveData> again = rt::New<SaveData>(false);
    EXPECT_EQ(again->Load(), 0);
    EXPECT_EQ(again->GetBestScore(0), 4321);
    // The 0 set in slot 8 before saving was a transient, so a fresh record shows the default.
    EXPECT_EQ(again->GetValue(8), 1);

    // Version 38 on disk is read, then replaced by defaults.
    WriteFile(path, Record(38, 3, Pairs(244, 50)));
    // The result is still 0, so a caller cannot tell from it that the values were dropped.
    // FromBase64, in contrast, keeps the values of a version 38 record.
    EXPECT_EQ(again->Load(), 0);
    EXPECT_EQ(again->GetBestScore(0), 0);
    EXPECT_EQ(again->m_uAchievements, 0u);
}

// The rename is durable only once the folder's entries reach the disk, so a
// save syncs the folder after the temporary file is renamed over the record.
TEST_F(SaveFiles, SaveSyncsTheFolderAfterTheRename)
{
    Ref<SaveData> d = rt::New<SaveData>(false);
    d->Load();
    d->RaiseBestScore(1, 77);
    const std::string path = PathNow();
    char real[4096];
    // A first save makes sure that the folder exists, because realpath fails on a missing one. The
    // resolved form is needed since the links under /proc/self/fd show paths with symbolic links
    // already followed.
    ASSERT_TRUE(d->SaveAndSync());
    ASSERT_NE(realpath(path.substr(0, path.rfind('/')).c_str(), real), nullptr);
    const std::string folder = real;
    // Syncs made by the first save are forgotten, so the count below covers the second save alone.
    g_SyncedFolders.clear();
    g_SyncedWithTempGone.clear();
    g_WatchedTemp = path + ".tmp";
    d->RaiseBestScore(1, 78);
    ASSERT_TRUE(d->SaveAndSync());
    g_WatchedTemp.clear();
    size_t found = 0;
    for (size_t i = 0; i < g_SyncedFolders.size(); ++i)
        if (g_SyncedFolders[i] == folder)
        {
            ++found;
            EXPECT_TRUE(g_SyncedWithTempGone[i]) << "the folder was synced before the rename";
        }
    EXPECT_EQ(found, 1u) << folder;
    EXPECT_EQ(ReadFile(path), BytesOf(d));
}

TEST_F(SaveFiles, BrokenFilesLoadWithResultsAndAreReplacedWhole)
{
    Ref<SaveData> d = rt::New<SaveData>(false);
    d->Load();
    d->RaiseBestScore(5, 77);
    ASSERT_TRUE(d->SaveAndSync());
    const std::string path = PathNow();
    Bytes good = ReadFile(path);
    struct Case
    {
        Bytes contents;
        int32_t result;
    };
    // 1000 bytes end in the middle of a pair, after 12 + 8 * 123 = 996. Two bytes do not even hold
    // the version, and an empty file fails in the same way. Version 3 is complete enough to be
    // recognized as old, which gives 1 instead of 2.
    const Case cases[] = {{Bytes(good.begin(), good.begin() + 1000), 2},
                          {Bytes(good.begin(), good.begin() + 2), 2},
                          {{}, 2},
                          {Record(3, 0, {}), 1}};
    for (const Case& c : cases)
    {
        WriteFile(path, c.contents);
        Ref<SaveData> l = rt::New<SaveData>(false);
        EXPECT_EQ(l->Load(), c.result);
        ASSERT_TRUE(l->SaveAndSync());
        // Whatever the length of the broken file was, the save puts a complete record in its
        // place.
        EXPECT_EQ(ReadFile(path).size(), 1964u);
    }
}

TEST_F(SaveFiles, AccountsKeepTheirOwnFiles)
{
    Ref<SaveData> d = rt::New<SaveData>(false);
    // The id has to be set before Load, which ties the record in memory to the account current at
    // that moment.
    SaveData::s_hPlatformPlayerId = rt::NewString("G:100");
    d->Load();
    d->RaiseBestScore(0, 900);
    ASSERT_TRUE(d->SaveAndSync());
    const std::string first = PathNow();
    Bytes firstBytes = ReadFile(first);

    // Another player signs in: the record in memory is not theirs.
    SaveData::s_hPlatformPlayerId = rt::NewString("G:200");
    EXPECT_TRUE(d->IsForeignRecord());
    d->RaiseBestScore(0, 950);
    // The save is refused outright: it neither overwrites the first player's file nor creates one
    // for the second out of the first player's scores.
    EXPECT_FALSE(d->SaveAndSync());
    EXPECT_EQ(ReadFile(first), firstBytes);
    EXPECT_NE(access(PathNow().c_str(), F_OK), 0);

    // Loading the new account, which has no file, starts from defaults.
    EXPECT_EQ(d->Load(), 1);
    EXPECT_FALSE(d->IsForeignRecord());
    EXPECT_EQ(d->GetBestScore(0), 0);
    ASSERT_TRUE(d->SaveAndSync());
    Ref<SaveData> check = Make();
    EXPECT_EQ(check->LoadFromBytes(ToArray(ReadFile(PathNow()))), 0);
    EXPECT_EQ(check->GetBestScore(0), 0);

    // Hostile ids name one file inside the folder, distinct from each other.
    const std::string folder = Utf8(ZeruzEngine::Application::get_persistentDataPath()) + "/";
    std::vector<std::string> seen;
    // ".." and its escaped spelling "%2E%2E" are both listed, so an escaping that left percent
    // signs alone could give the two players one file.
    for (const char* id : {"../x", "a/b", "..", "%2E%2E", "a b\n", "/"})
    {
        SaveData::s_hPlatformPlayerId = rt::NewString(id);
        const std::string p = PathNow();
        ASSERT_EQ(p.rfind(folder, 0), 0u) << id;
        const std::string name = p.substr(folder.size());
        EXPECT_EQ(name.find('/'), std::string::npos) << id;
        EXPECT_EQ(name.find(".."), std::string::npos) << id;
        for (const std::string& s : seen)
            EXPECT_NE(s, name) << id;
        seen.push_back(name);
        d->Load();
        EXPECT_TRUE(d->SaveAndSync()) << id;
        EXPECT_EQ(access(p.c_str(), F_OK), 0) << id;
    }
}

// Run in a child process: saves records whose every value is the round
// number until killed.
TEST(SaveDataCrash, SaverLoop)
{
    // The loop below has no end, so an ordinary run of all tests must skip it.
    if (std::getenv("ZERUZ_SAVE_LOOP") == nullptr)
        GTEST_SKIP() << "runs only as the kill test's child";
    Ref<SaveData> d = rt::New<SaveData>(true);
    // Load is not called here, so the record is tied to the current account by hand; SaveAndSync
    // refuses a record that belongs to another one.
    d->m_sLoadedAccount = SaveData::GetAccountId();
    for (int32_t round = 1;; ++round)
    {
        // With the same number in every slot, a file mixed from two saves would show two different
        // numbers.
        for (int32_t i = 20; i < 244; ++i)
            d->SetValue(i, round);
        d->m_uAchievements = static_cast<uint32_t>(round);
        ASSERT_TRUE(d->SaveAndSync());
    }
}

TEST_F(SaveFiles, KilledSaverNeverLeavesATornFile)
{
    const unsigned seed = std::random_device()();
    std::printf("kill test seed %u\n", seed);
    std::mt19937 random(seed);
    const std::string path = PathNow();
    for (int run = 0; run < 12; ++run)
    {
        // The file of the previous run must go first, or the wait below would end before this
        // child has saved anything.
        unlink(path.c_str());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            setenv("ZERUZ_SAVE_LOOP", "1", 1);
            freopen("/dev/null", "w", stdout);
            // The child runs this same program afresh, limited to the saver loop, so it carries
            // over no memory from the parent's tests.
            execl("/proc/self/exe", "saver", "--gtest_filter=SaveDataCrash.SaverLoop", "--gtest_repeat=1", static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit skips the exit handlers inherited from the parent,
            // one of which would delete the sandbox folder still in use.
            _exit(127);
        }
        // Once the loop has saved, it is killed at a random moment of it.
        for (int wait = 0; wait < 30000 && access(path.c_str(), F_OK) != 0; ++wait)
            usleep(1000);
        // The delay is between 0 and 29999 microseconds, so over the 12 runs the kill falls at
        // different points of the save.
        usleep(random() % 30000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Ending by a signal shows that the child was still saving. A failed assertion or a
        // skipped test would have ended it with an ordinary exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << "seed " << seed;
        Bytes file = ReadFile(path);
        ASSERT_EQ(file.size(), 1964u) << "seed " << seed;
        Ref<SaveData> r = Make();
        ASSERT_EQ(r->LoadFromBytes(ToArray(file)), 0) << "seed " << seed;
        const int32_t round = r->GetValue(20);
        EXPECT_GT(round, 0);
        for (int32_t i = 20; i < 244; ++i)
            ASSERT_EQ(r->GetValue(i), round) << "seed " << seed;
        EXPECT_EQ(r->m_uAchievements, static_cast<uint32_t>(round));
    }
}
}  // namespace savedatatest
