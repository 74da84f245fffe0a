// The game-audio bundle (DemoGameAudio) run by the real player: the game's
// audio service set up from the bundle's resources, its click sound played
// by id, and the player's audio capture measured with sox against the click
// track's own maths (a 0.8 click at each beat of 120 a minute, two beats).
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

TEST(PlayerBinary, GameAudioBundlePlaysTheTableSoundThroughTheGameMixer)
{
    zeruz_test::TempDir dir;
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoGameAudio";
    const std::string out = dir.File("out.txt"), wav = dir.File("out.wav");
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) +
                                " --frames 90 --audio-wav " + zeruz_test::Quote(wav) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;

    std::vector<std::string> lines;
    std::istringstream in(log);
    const std::string prefix = Game::kGameAudioLogPrefix;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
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
            ASSERT_LT(v, 1e-4) << "sound outside the clicks at sample " << i;
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_EQ(onsets[0], start);
    EXPECT_EQ(onsets[1], start + beat);
    // The group and the voice play at full level: the click's own 0.8.
    EXPECT_NEAR(peak, full, 2 * quantum);
    EXPECT_NEAR(std::fabs(frames[start].left), full, 2 * quantum);
}
}  // namespace
