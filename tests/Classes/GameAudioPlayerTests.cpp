// The game-data bundle (DemoGameAudio) run by the real player: the game's
// audio service set up from the bundle's resources, its click sound played
// by id, and the player's audio capture measured with sox against the click
// track's own maths (a 0.8 click at each beat of 120 a minute, two beats);
// and the tunables loaded from the bundle's tuning prefabs, their values
// computed from what the description authors and the records' defaults.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoGameAudio.h"
#include "game/demo/DemoGameTunables.h"
#include "game/demo/DemoSaveData.h"

namespace
{
struct Frame
{
    double left, right;
};

// The samples of a WAV file as sox reads them.
std::vector<Frame> ReadWithSox(zeruz_test::TempDir& dir, const std::string& wav)
{
    const std::string dat = dir.File("out.dat");
    const int raw = std::system(("sox " + zeruz_test::Quote(wav) + " -t dat " + zeruz_test::Quote(dat)).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "sox could not read the capture";
    std::vector<Frame> frames;
    std::istringstream lines(zeruz_test::ReadFile(dat));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.empty() || line[0] == ';')
            continue;
        double t = 0;
        Frame f{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &t, &f.left, &f.right) == 3)
            frames.push_back(f);
    }
    return frames;
}

std::string SoxRate(const std::string& wav)
{
    FILE* p = popen(("soxi -r " + zeruz_test::Quote(wav)).c_str(), "r");
    char b[64] = {0};
    if (p != nullptr)
    {
        if (std::fgets(b, sizeof b, p) == nullptr)
            b[0] = '\0';
        pclose(p);
    }
    std::string s(b);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

using zeruz_test::ScriptLines;

std::string Num(float v)
{
    return zeruz_test::FloatText(v);
}

// Runs the bundle for 90 ticks (or the given host options) with the audio
// captured; answers the log.
std::string RunGameData(zeruz_test::TempDir& dir, const std::string& wav, const std::string& options = "--frames 90", const std::string& environment = "")
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoGameAudio";
    const std::string out = dir.File("out.txt");
    const std::string command = environment + "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) +
                                " " + options + " --audio-wav " + zeruz_test::Quote(wav) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    return log;
}

TEST(PlayerBinary, GameAudioBundlePlaysTheTableSoundThroughTheGameMixer)
{
    zeruz_test::TempDir dir;
    const std::string wav = dir.File("out.wav");
    const std::string log = RunGameData(dir, wav);
    const std::vector<std::string> lines = ScriptLines(log, Game::kGameAudioLogPrefix);
    // (The hum starts at 3.5 s, after this run.)
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_EQ(lines[0], "resources mixer=1 table=1 clip=1");
    // All ten groups found by path in the game mixer; the table's two sounds.
    EXPECT_EQ(lines[1], "audio mixer=1 groups=10 sounds=2 id=1");
    double playTime = -1;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "played id=1 at time=%lf", &playTime), 1) << lines[2];

    ASSERT_EQ(SoxRate(wav), "48000");
    const std::vector<Frame> frames = ReadWithSox(dir, wav);
    // 90 ticks at 60 a second are 1.5 s of mix at least.
    ASSERT_GE(frames.size(), size_t(72000));
    // The clicks: beats every 0.5 s from the moment of the play, each 10 ms
    // (480 samples) long, starting at 0.8 and decaying; the clip is 1 s and
    // does not loop, so nothing sounds after the second click.
    const size_t rate = 48000, beat = rate / 2, click = rate / 100;
    const size_t start = static_cast<size_t>(std::llround(playTime * double(rate)));
    const double full = 0.8, quantum = 1.0 / 32768.0;
    std::vector<size_t> onsets;
    double peak = 0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const double v = std::fabs(frames[i].left);
        peak = std::fmax(peak, v);
        // A 2D voice at the centre: both sides alike.
        ASSERT_NEAR(frames[i].left, frames[i].right, quantum) << i;
        if (v > 0.5 && (onsets.empty() || i > onsets.back() + click))
            onsets.push_back(i);
        const bool inClick = (i >= start && i < start + click) || (i >= start + beat && i < start + beat + click);
        if (!inClick)
        {
            ASSERT_LT(v, 1e-4) << "sound outside the clicks at sample " << i;
        }
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_EQ(onsets[0], start);
    EXPECT_EQ(onsets[1], start + beat);
    // The group and the voice play at full level: the click's own 0.8.
    EXPECT_NEAR(peak, full, 2 * quantum);
    EXPECT_NEAR(std::fabs(frames[start].left), full, 2 * quantum);
}

// The hum (a 0.5 s clip of 400 Hz at a quarter of full scale, 200 whole
// periods) played
// for a duration of 2 s: the voice loops the clip without a seam and is
// stopped on the DSP clock, so it sounds for exactly 2 s of output
// (96000 samples at 48 kHz) however the frames fall; the channels' frame
// step frees the voice later, on the frame whose summed deltas reach 2 s.
TEST(PlayerBinary, GameAudioDurationLoopsTheClipAndEndsAtTwoSecondsToTheSample)
{
    zeruz_test::TempDir dir;
    const std::string wav = dir.File("out.wav");
    const std::string log = RunGameData(dir, wav, "--frames 200 --trace-time");
    const std::vector<std::string> lines = ScriptLines(log, Game::kGameAudioLogPrefix);
    ASSERT_EQ(lines.size(), 4u) << log;
    double humTime = -1;
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "hum id=2 at time=%lf", &humTime), 1) << lines[3];
    const double rate = 48000.0;
    const double expected = 2.0 * rate;

    const std::vector<Frame> frames = ReadWithSox(dir, wav);
    const double quantum = 1.0 / 32768.0;
    size_t onset = 0;
    for (size_t i = 2 * size_t(rate); i < frames.size() && onset == 0; ++i)
        if (std::fabs(frames[i].left) > 1e-4)
            onset = i - 1;  // the sine's first sample is 0
    ASSERT_GT(onset, 0u) << "the hum never sounds";
    size_t last = onset;
    for (size_t i = onset; i < frames.size(); ++i)
        if (std::fabs(frames[i].left) > 1e-4)
            last = i;
    // The end: the last sounding sample, rounded up past the sine's zero.
    const double length = double(last + 1 - onset);
    EXPECT_EQ(length, expected);
    EXPECT_EQ(log.find("An invalid object handle was used."), std::string::npos) << "the ended voice was touched";
    // Looping without a seam: every sample on the clip's sine, phase from
    // the onset, through each of the clip's repeats.
    const double pi = std::acos(-1.0);
    const size_t period = 120;
    for (size_t j = 0; j <= last - onset; ++j)
    {
        const double v = 0.25 * std::sin(2.0 * pi * double(j % period) / double(period));
        ASSERT_NEAR(frames[onset + j].left, v, 2 * quantum) << "sample " << j << " of the hum";
        ASSERT_NEAR(frames[onset + j].right, v, 2 * quantum) << "sample " << j << " of the hum";
    }
    for (size_t i = last + 1; i < frames.size(); ++i)
        ASSERT_LT(std::fabs(frames[i].left), 1e-4) << i;
}

TEST(PlayerBinary, GameDataBundleLoadsTheTuningPrefabsFromItsResources)
{
    zeruz_test::TempDir dir;
    const std::string log = RunGameData(dir, dir.File("out.wav"));
    const std::vector<std::string> lines = ScriptLines(log, Game::kGameTunablesLogPrefix);
    ASSERT_EQ(lines.size(), 15u) << log;
    // No front-end set was offered: the service loaded one from the
    // resources, and found the two records it looks up by name.
    EXPECT_EQ(lines[0], "records actor=1 touch=1 source=1 loaded=1");
    // The action record at its defaults: both windows 1 + 1, no offset.
    EXPECT_EQ(lines[1], "action window=" + Num(1.0f + 1.0f) + " fast=" + Num(1.0f + 1.0f) + " pre=1 offset=" + Num(0 * 0.016666668f) +
                            " prompt=" + Num(0.6f) + " pulse=" + Num(0.35f));
    // The cycle curve ends at 2, the runner's first entry holds 0.5, the
    // falloff defaults give 100 and 1.
    EXPECT_EQ(lines[2], "cycle=2 runner=0.5 motion12=" + Num(float(100)) + " motion1=1");
    // Each section entry's eight curves end where the description puts them
    // (the seventh is no curve and is skipped); entry 2 ends below 0
    // everywhere and lasts 0.  The frame counts 45 and 50 convert in the two
    // forms.
    const float ends[4][8] = {{0.5f, 1, 1.5f, 2, 0.25f, 0.25f, 0.25f, 3}, {1, 1, 1, 1, 1, 1, 1, 1}, {-1, -2, -1, -1, -1, -1, -1, -0.5f},
                              {2.5f, 0, 0, 0, 0, 0, 0, 0}};
    std::string sections = "sections=";
    for (int i = 0; i < 4; ++i)
    {
        float d = 0.0f;
        for (int k = 0; k < 8; ++k)
            d = std::fmax(d, ends[i][k]);
        sections += (i > 0 ? "," : "") + Num(d);
    }
    EXPECT_EQ(lines[3], sections + " duration=" + Num(45 / 60.0f) + " time=" + Num(50 * 0.016666668f));
    EXPECT_EQ(lines[4], "overlay=" + Num(std::fmax(std::fmax(0.0f, 0.75f), 1.25f)) + " player=" + Num(90 / 60.0f) + " boat=" + Num(13 / 60.0f) +
                            " fade=" + Num(20 / 60.0f) + " fadetime=" + Num(11 * 0.016666668f));
    // The bundle's text tables (data/gamedata): the greeting refers to the
    // hello of its table, and the line after the blank one is never read, so
    // its key falls back to key and language name.
    // The source's font 0, a reference into the built-in resources, is the
    // texts' font.
    EXPECT_EQ(lines[5], "texts en hello=Hello greeting=Hello, player! after=TXT_AFTER_BLANK (English) font=Arial");
    // The French table lacks the greeting: its placeholder stays, and the
    // table's one reference pass resolves the key inside it once more.
    EXPECT_EQ(lines[6], "texts fr hello=Bonjour greeting=[[TXT_GREETING]]");
    // The right-to-left table's text is stored shaped and in visual order:
    // meem, reh, hah, beh, alef (U+0645 U+0631 U+062D U+0628 U+0627) take
    // their joined forms (initial meem U+FEE3, final reh U+FEAE, initial hah
    // U+FEA3, medial beh U+FE92, final alef U+FE8E), written right to left;
    // the language has its own font, which this bundle does not carry.
    EXPECT_EQ(lines[7], "texts ar hello=\uFE8E\uFE92\uFEA3\uFEAE\uFEE3 ownfont=1 font=0");
    // The reaction file the game's writer made: four reactions; the layers'
    // amplitude curves run from 0 to their end over 60 frames with flat
    // tangents (3u^2 - 2u^3 of the way at u), times the entry's band-1 gain.
    EXPECT_EQ(lines[8], "reactions count=4 layer18 amp=" + Num(1.0f * (3 * 0.25f - 2 * 0.125f)));
    const float u = 0.25f;
    EXPECT_EQ(lines[9], "reactions layer20 amp=" + Num(0.5f * (3 * u * u - 2 * u * u * u)) + " freq=200");
    // The ride-mode record found by name, at the defaults of a new component.
    EXPECT_EQ(lines[10], "actor ocean=" + Num(2.2f) + " bike=" + Num(1.4f));
    // The spawn table the game's writer made, read in file order: the spark
    // at the often-spawned path gets 16 pooled copies, the ring 4; a prefab
    // path of exactly 24 characters is not resolved and has no pool; every
    // id gets a state in the companion prefab's table.
    EXPECT_EQ(lines[11], "spawn count=3");
    EXPECT_EQ(lines[12], "spawn id=7 name=Spark prefab=Spark pooled=16 tag=fx state=Burst mask=5 durations=0.5,0,1.5 start=30 flag=1 attach=1,2 bone=Hand "
                         "vector=1,2,3 detach=12 usestate=1 hasstate=1");
    EXPECT_EQ(lines[13], "spawn id=3 name=Ring prefab=Ring pooled=4 tag= state=Spin mask=1 durations=2,0,0 start=0 flag=0 attach=0,0 bone= vector=0,0,0 "
                         "detach=-1 usestate=0 hasstate=1");
    ASSERT_EQ(std::string("Assets/Resources/.prefab").size(), 24u);
    EXPECT_EQ(lines[14], "spawn id=9 name=Short prefab=none pooled=-1 tag= state= mask=1 durations=0,0,0 start=0 flag=0 attach=0,0 bone= vector=0,0,0 "
                         "detach=0 usestate=0 hasstate=1");
}
// The save record in the player: the platform services started by the
// bundle's save script sign the stand-in's player in; once the profile is
// fetched the script loads that player's record, raises song 0's best score
// by 250, earns achievement 4 and saves.  The next run (a new process, the
// same sandbox and cloud folder) reads the score and the mask back, and the
// account holds the achievement reported by the first run.
TEST(PlayerBinary, GameDataBundleSavesTheScoreAndTheNextRunReadsItBack)
{
    zeruz_test::TempDir dir;
    const std::string cloud = dir.File("cloud");
    ASSERT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(cloud)).c_str()), 0);
    // The stand-in's account: signed in, a player id with a dot and a
    // hyphen, and the store's identity.
    {
        FILE* f = std::fopen((cloud + "/account.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("1\nP.x-1\nPlayer\n", f);
        std::fclose(f);
        f = std::fopen((cloud + "/identity.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("tok", f);
        std::fclose(f);
    }
    const std::string environment = "ZERUZ_CLOUD_ROOT=" + zeruz_test::Quote(cloud) + " ";
    const int32_t step = Game::DemoSaveData::kScoreStep;
    const unsigned mask = 1u << Game::DemoSaveData::kAchievement;
    // The file of the player's account: the id's characters a file name
    // cannot hold are escaped.
    const std::string file = "save_P%2Ex-1.dat";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::string log = RunGameData(dir, dir.File("out.wav"), "--frames 60", environment);
        const std::vector<std::string> lines = ScriptLines(log, Game::kSaveDataLogPrefix);
        ASSERT_EQ(lines.size(), 3u) << log;
        // The first run finds no file (1); the second reads the record (0).
        EXPECT_EQ(lines[0], "load result=" + std::to_string(run == 0 ? 1 : 0) + " account=P.x-1 file=" + file + " best=" + std::to_string(run * step) +
                                " mask=" + std::to_string(run == 0 ? 0u : mask) + " platform4=" + std::to_string(run));
        EXPECT_EQ(lines[1], "saved=1 best=" + std::to_string((run + 1) * step) + " mask=" + std::to_string(mask));
        EXPECT_EQ(lines[2], "account achievement4=1");
    }
    // The saved record: 1964 bytes in the persistent folder below the
    // sandbox root, and the same bytes, as Base64, in the player's store.
    const std::string record = zeruz_test::ReadFile(dir.File("sandbox") + "/Documents/" + file);
    ASSERT_EQ(record.size(), 1964u);
    const std::string stored = zeruz_test::ReadFile(cloud + "/kv_P_x_1_save");
    ASSERT_EQ(stored.size(), 2620u);
    const std::string decoded = dir.File("decoded.bin");
    ASSERT_EQ(std::system(("base64 -d " + zeruz_test::Quote(cloud + "/kv_P_x_1_save") + " > " + zeruz_test::Quote(decoded)).c_str()), 0);
    EXPECT_EQ(zeruz_test::ReadFile(decoded), record);
    // Song 0's best score is value 20: key 1020 and 500, little-endian,
    // after the 12-byte header.
    const std::string pair = std::string("\xFC\x03\x00\x00\xF4\x01\x00\x00", 8);
    EXPECT_NE(record.find(pair), std::string::npos);
}
}  // namespace
