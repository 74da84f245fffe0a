// The song level (DemoLevel: the demo's level1 as the first scene over the
// game-data bundle's resources) run by the real player: the runner's
// set-up (its track loaded from the bundle's resources) and timeline
// compilation against the level's own description (frames at 60 a second,
// a click track of 40 beats at 120 a minute, a 20 s timeline), then the
// level clock each second against the game clock and the music source,
// and the captured song measured with sox.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoLevelProbe.h"

namespace
{
std::string Num(float v)
{
    return zeruz_test::FloatText(v);
}

// An authored frame in seconds, as the level's code converts it.
float Seconds(int frame)
{
    return static_cast<float>(frame) * 0.016666668f;
}

// The left channel of a WAV file as sox reads it.
std::vector<double> LeftSamples(zeruz_test::TempDir& dir, const std::string& wav)
{
    const std::string dat = dir.File("out.dat");
    const int raw = std::system(("sox " + zeruz_test::Quote(wav) + " -t dat " + zeruz_test::Quote(dat)).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "sox could not read the capture";
    std::vector<double> left;
    std::istringstream lines(zeruz_test::ReadFile(dat));
    for (std::string line; std::getline(lines, line);)
    {
        double t = 0, l = 0;
        if (!line.empty() && line[0] != ';' && std::sscanf(line.c_str(), "%lf %lf", &t, &l) == 2)
            left.push_back(l);
    }
    return left;
}

TEST(PlayerBinary, TheSongLevelSetsUpCompilesItsTimelineAndKeepsTimeWithItsMusic)
{
    zeruz_test::TempDir dir;
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoLevel";
    const std::string out = dir.File("out.txt");
    const std::string wav = dir.File("out.wav");
    // 720 ticks at the player's 30 a second: 24 s, 4 s past the 20 s song.
    const int ticks = 720;
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames " +
                                std::to_string(ticks) + " --audio-wav " + zeruz_test::Quote(wav) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // A song that played out is not started again each frame past its end.
    EXPECT_EQ(log.find("setChannelGroup"), std::string::npos) << log;

    const std::vector<std::string> lines = zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix);
    ASSERT_GE(lines.size(), 27u) << log;
    size_t at = 0;
    // The tempo from the clip's name (the table's 120 entry), the timeline
    // clip's 20 s, the eleven authored events of which the five cues and
    // three checkpoints compile (the caption and sounds make nothing yet,
    // the cues have no timed action, so no prompt elements).
    EXPECT_EQ(lines[at++], "set-up bpm=120 beat=" + Num(60.0f / 120.0f) +
                               " length=20 frames=1200 events=11 cues=5 checkpoints=3 elements=0 triggers=0 music=1");
    const struct
    {
        int kind, frame, params;
    } events[] = {{13, 120, 2}, {13, 360, 2}, {13, 600, 2}, {13, 840, 2}, {13, 1080, 2}, {14, 300, 3},
                  {14, 600, 3}, {14, 900, 3}, {8, 60, 3},   {12, 0, 2},   {12, 600, 2}};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(lines[at++], "event " + std::to_string(i + 1) + " kind=" + std::to_string(events[i].kind) + " frame=" +
                                   std::to_string(events[i].frame) + " params=" + std::to_string(events[i].params));
    // Cues in frame order, each starting on its beat (no lead).
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[at++], "cue " + std::to_string(i + 1) + " at " + Num(Seconds(120 + 240 * i)));
    // Three authored slot curves kept (2, 3 and 2 keys; the second passes
    // 0 at 10 s), grown to the 18 slots with empty ones.
    EXPECT_EQ(lines[at++], "slots=18 keys=2,3,2,0 slot1 at 10=0");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[at++], "checkpoint " + std::to_string(i) + " at " + Num(Seconds(300 * (i + 1))));
    // The track from the bundle's resources: 21 points at curve times 0 to
    // 20, x = 0.1 (t - 10)^2, z = 5 t, in four entries with one platform,
    // over the level's ground box (top at 0), so the runner can ride it and
    // registered.  At 5.5 the centre is halfway from point 5 to point 6 and
    // forward blends the neighbours' chords there, (-2, 0, 10) and
    // (-1.6, 0, 10), normalized; 2 above the centre the ground is 2 down.
    EXPECT_EQ(lines[at++], "track length=20 valid=1 entries=4 samples=21 platforms=1");
    {
        const auto x = [](int i) { return 0.1f * float((i - 10) * (i - 10)); };
        const float ax = x(6) - x(4), az = 10.0f, bx = x(7) - x(5), bz = 10.0f;
        const float am = std::sqrt(ax * ax + az * az), bm = std::sqrt(bx * bx + bz * bz);
        const float fx = 0.5f * (ax / am + bx / bm), fz = 0.5f * (az / am + bz / bm), fm = std::sqrt(fx * fx + fz * fz);
        double px = 0, py = 0, pz = 0, gx = 0, gy = 0, gz = 0, ground = 0;
        int hit = 0;
        ASSERT_EQ(std::sscanf(lines[at].c_str(), "track at 5.5 position=%lf,%lf,%lf forward=%lf,%lf,%lf ground=%d,%lf", &px, &py, &pz, &gx, &gy, &gz, &hit, &ground), 8)
            << lines[at];
        EXPECT_NEAR(px, 0.5f * (x(5) + x(6)), 1e-5) << lines[at];
        EXPECT_NEAR(py, 0.0, 1e-6) << lines[at];
        EXPECT_NEAR(pz, 27.5, 1e-4) << lines[at];
        EXPECT_NEAR(gx, fx / fm, 1e-5) << lines[at];
        EXPECT_NEAR(gy, 0.0, 1e-6) << lines[at];
        EXPECT_NEAR(gz, fz / fm, 1e-5) << lines[at];
        EXPECT_EQ(hit, 1) << lines[at];
        EXPECT_NEAR(ground, -2.0, 1e-4) << lines[at];
        ++at;
    }
    // The alternate track by the level's alternate resource path: the
    // straight run at x = 2, z = 5 t in two entries over the same ground.
    EXPECT_EQ(lines[at++], "alternate track=own usable=1 entries=2 at 5.5 position=2,0,27.5 library=0");
    EXPECT_EQ(log.find("cannot be set up"), std::string::npos) << log;
    EXPECT_EQ(lines[at++], "playing at time 0");

    // Each whole level second: the timeline follows the game clock one
    // frame behind (the animator steps after the scripts), the music source
    // plays within the re-seek threshold of it until the song's end and is
    // silent after it, and the beat clock counts half seconds with its
    // falling pulse.
    const float songEnd = 40 * 0.5f;
    int second = 0;
    for (; at < lines.size(); ++at, ++second)
    {
        int s = 0, beat = 0, playing = 0;
        double level = 0, music = 0, pulse = 0, time = 0;
        ASSERT_EQ(std::sscanf(lines[at].c_str(), "level second %d level=%lf music=%lf playing=%d beat=%d pulse=%lf time=%lf", &s, &level, &music, &playing, &beat,
                              &pulse, &time),
                  7)
            << lines[at];
        EXPECT_EQ(s, second);
        EXPECT_GE(level, second);
        EXPECT_LT(level, second + 1.0 / 30 + 1e-4) << lines[at];
        if (second > 0)
        {
            EXPECT_NEAR(time - level, 1.0 / 30, 1e-4) << lines[at];
        }
        if (level < songEnd - 0.01)
        {
            EXPECT_EQ(playing, 1) << lines[at];
            EXPECT_LE(std::fabs(music - level), 0.1) << lines[at];
        }
        else if (level > songEnd + 0.1)
        {
            EXPECT_EQ(playing, 0) << lines[at];
        }
        EXPECT_EQ(beat, static_cast<int>(std::floor(level / 0.5)));
        EXPECT_NEAR(pulse, 1.0 - (level / 0.5 - std::floor(level / 0.5)), 1e-4) << lines[at];
    }
    EXPECT_EQ(second, 24) << "the level reaches its 23rd second";

    // The song as it sounded: a click each half second, no re-seek moving
    // one, all 40 beats there, and nothing after the song's end.
    const std::vector<double> left = LeftSamples(dir, wav);
    std::vector<size_t> onsets;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > 0.3 && (onsets.empty() || i > onsets.back() + 480))
            onsets.push_back(i);
    ASSERT_EQ(onsets.size(), 40u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_EQ(onsets[i] - onsets[i - 1], 24000u) << i;
    const size_t end = onsets[0] + 40 * 24000;
    ASSERT_GT(left.size(), end + 48000) << "the capture runs on past the song";
    double after = 0;
    for (size_t i = end; i < left.size(); ++i)
        after = std::max(after, std::fabs(left[i]));
    EXPECT_EQ(after, 0.0) << "the song's end replayed";
}
}  // namespace
