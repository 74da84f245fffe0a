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

// Runs the bundle for 90 ticks with the audio captured; answers the log.
std::string RunGameData(zeruz_test::TempDir& dir, const std::string& wav)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoGameAudio";
    const std::string out = dir.File("out.txt");
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) +
                                " --frames 90 --audio-wav " + zeruz_test::Quote(wav) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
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
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_EQ(lines[0], "resources mixer=1 table=1 clip=1");
    // All ten groups found by path in the game mixer; the table's one sound.
    EXPECT_EQ(lines[1], "audio mixer=1 groups=10 sounds=1 id=1");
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

TEST(PlayerBinary, GameDataBundleLoadsTheTuningPrefabsFromItsResources)
{
    zeruz_test::TempDir dir;
    const std::string log = RunGameData(dir, dir.File("out.wav"));
    const std::vector<std::string> lines = ScriptLines(log, Game::kGameTunablesLogPrefix);
    ASSERT_EQ(lines.size(), 11u) << log;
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
    EXPECT_EQ(lines[5], "texts en hello=Hello greeting=Hello, player! after=TXT_AFTER_BLANK (English)");
    // The French table lacks the greeting: its placeholder stays, and the
    // table's one reference pass resolves the key inside it once more.
    EXPECT_EQ(lines[6], "texts fr hello=Bonjour greeting=[[TXT_GREETING]]");
    // The right-to-left table's text passes through unshaped; the language
    // has its own font, which this bundle does not carry.
    EXPECT_EQ(lines[7], "texts ar hello=\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 ownfont=1 font=0");
    // The reaction file the game's writer made: four reactions; the layers'
    // amplitude curves run from 0 to their end over 60 frames with flat
    // tangents (3u^2 - 2u^3 of the way at u), times the entry's band-1 gain.
    EXPECT_EQ(lines[8], "reactions count=4 layer18 amp=" + Num(1.0f * (3 * 0.25f - 2 * 0.125f)));
    const float u = 0.25f;
    EXPECT_EQ(lines[9], "reactions layer20 amp=" + Num(0.5f * (3 * u * u - 2 * u * u * u)) + " freq=200");
    // The ride-mode record found by name, at the defaults of a new component.
    EXPECT_EQ(lines[10], "actor ocean=" + Num(2.2f) + " bike=" + Num(1.4f));
}
}  // namespace
