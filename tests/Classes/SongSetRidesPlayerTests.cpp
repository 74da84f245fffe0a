// Page 4's level, the fourth song's rides (descriptions/song-set-rides.txt),
// played headless through the game bundle from the title by its two events
// files, each from a save whose first three songs are done
// (tests/Classes/SongSetSave.h), so the carousel opens on page 4: its
// launch, result and save, the failed run's restart, its sound, and each
// ride seen acting in the level's pictures or heard in its sound.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetRuns.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// The shots' level times, read from the run's traces, are checked against
// the sections they look at (SongSetRuns.h).
using zeruz_test::RidesRun;
constexpr int kEarlyShot = zeruz_test::kRidesEarlyShot, kLeftBehindShot = zeruz_test::kRidesLeftBehindShot, kMountShot = zeruz_test::kRidesMountShot,
              kSwingShot = zeruz_test::kRidesSwingShot;

// A run's result: launched from page 4, a score saved as song 4's best, the
// three songs before it kept as the starting save had them.
void ExpectRidesResult(const zeruz_test::SharedRun& run)
{
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const zeruz_test::DriverLevel level = zeruz_test::DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, "scene=Assets/Scenes/LevelFour.zeruz page=4") << run.log;
    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    const std::string record = zeruz_test::ReadFile(run.File(zeruz_test::kSongSetSavePath));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + 3 * Game::SaveData::kSongStride), level.score) << "song 4's best";
    for (int song = 0; song < 3; ++song)
        EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + song * Game::SaveData::kSongStride),
                  zeruz_test::SongSetSavedBest(song))
            << "song " << song + 1 << "'s best kept";
}

// An unlit box's colour as the game view shows it: each channel its share
// of the full one (the view's shade dims them alike).
zeruz_test::ColourPatch BoxOf(const zeruz_test::Png& png, double r, double g, double b)
{
    return zeruz_test::ColourPatchOf(png, [&](const uint8_t* p, int, int) {
        const double full = std::max({double(p[0]), double(p[1]), double(p[2])});
        if (full < 60.0)
            return false;
        const auto near = [full](double c, double share) { return std::fabs(c - share * full) <= 4.0 + 0.03 * full; };
        return near(p[0], r) && near(p[1], g) && near(p[2], b);
    });
}
// A rider's red jacket, however far the level's start fade has brought it
// in.
bool IsJacket(const uint8_t* p) { return p[0] > 60 && p[1] < 0.3 * p[0] && p[2] < 0.35 * p[0]; }

// The capture's amplitude of a tone about `at` (a frame's window).
double ToneAt(const std::vector<double>& left, double at, double f)
{
    return zeruz_test::ToneAmplitude(left, size_t(std::max(at, 0.0) * kRate), 800, f, kRate);
}

// Riders 4 and 5 as the level's main actor logs them each frame: the level
// time and whether the bike shows.
struct BikeFrame
{
    int slot = -1;
    double level = 0;
    int bike = -1;
};
std::vector<BikeFrame> BikesOf(const std::string& log)
{
    std::vector<BikeFrame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        BikeFrame f;
        if (std::sscanf(line.c_str(), "rider %d frame %*d level=%lf position=%*f,%*f,%*f bike=%d", &f.slot, &f.level, &f.bike) == 3)
            frames.push_back(f);
    }
    return frames;
}

// The bikes show until the companion actor ends their effects at 12 s of
// each run, and hide from then to the run's end: in the run's frames from
// `from` on (a restarted run's frames for a failed one), at least the
// level's 20 s of them.
void ExpectBikesEndAtTwelve(const std::vector<BikeFrame>& frames, size_t from)
{
    ASSERT_GT(frames.size(), from + 2 * 60 * 14) << "both riders logged";
    int shown = 0, hidden = 0;
    for (size_t i = from; i < frames.size(); ++i)
    {
        const BikeFrame& f = frames[i];
        EXPECT_TRUE(f.slot == 4 || f.slot == 5) << f.slot;
        if (f.level < 12.0 - 0.5 / 60.0)
        {
            EXPECT_EQ(f.bike, 1) << "rider " << f.slot << " at " << f.level;
            ++shown;
        }
        else if (f.level > 12.0 + 1.5 / 60.0)
        {
            EXPECT_EQ(f.bike, 0) << "rider " << f.slot << " at " << f.level;
            ++hidden;
        }
    }
    EXPECT_GT(shown, 2 * 60 * 6);
    EXPECT_GT(hidden, 2 * 60 * 7);
}

// An unlit box on a rider's head: its pixels there, and under them the
// rider's red jacket.
void ExpectOnAHead(const zeruz_test::Png& png, const zeruz_test::ColourPatch& box, const char* what)
{
    ASSERT_GT(box.pixels, 100) << what;
    long under = 0;
    for (int y = int(box.y) + 8; y < std::min(png.height, int(box.y) + 45); ++y)
        for (int x = std::max(0, int(box.x) - 8); x < std::min(png.width, int(box.x) + 9); ++x)
        {
            under += IsJacket(png.At(x, y)) ? 1 : 0;
        }
    EXPECT_GT(under, 40) << what << " at " << box.x << " " << box.y << ": a jacket under it";
}

// A capture without a clipped sample, below 0.94 at its loudest.
void ExpectUnclipped(const zeruz_test::SharedRun& run, zeruz_test::TempDir& dir)
{
    const zeruz_test::SoxStats stats = zeruz_test::StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    EXPECT_GT(stats.peak, 0.2) << "the song's clicks are heard";
}
}  // namespace

// The fourth song from the title through page 4 to its result: launched
// from its page, its presses meet its required action (opened once, never
// failed), its score saved as song 4's best with the three before kept,
// the result on the counter after its end.
TEST(SongSetRidesPlayer, TheFourthPagePlaysItsRideLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = RidesRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ExpectRidesResult(run);
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;
    const zeruz_test::Png result = zeruz_test::ReadPng(run.File("result.png"));
    ASSERT_TRUE(result.read) << run.log;
    EXPECT_GT(zeruz_test::NoRankResultInk(result).digits, 66) << "the result's digits";
    zeruz_test::TempDir dir;
    ExpectUnclipped(run, dir);
}

// The rides as the level's pictures show them (each box unlit, so its
// colour keeps its one or two full channels under the game view's shade).
// At 1.2 s, before the stick steers: the deer's green box on the rider's
// head (unridden, the deer stands 50 below the ground and shows nowhere);
// the waiting mount's yellow box at its rest right of the track; the wave
// lifting the blue box under its crest well above the magenta one in its
// trough (authored at one height, level across the track from each
// other); the plain mount's cyan box at its rest left of the track, high
// in the picture (authored 50 below the ground); the board's tinted part
// left of the track in its ramp's colour.  At 7 s the deer has been
// left behind where the ride ended: no green anywhere.  At 11 s the mount
// rides on the rider's head, and the pace marker rides the track far
// ahead (put down 20 along the level, which the rider passed at 6.3 s, it
// would be behind the camera).  In both, the swap actor's puppet and the
// two swapped mounts ride on the body of the rider the board handed the
// track to, the pair board's partner board and the anchor board's partner
// rider on their partners; at 13.5 s the swing board's partner halfway
// along its slide towards the player.
TEST(SongSetRidesPlayer, TheFourthSongsRidesCarryTheirBoxesWhereTheirSectionsPutThem)
{
    const zeruz_test::SharedRun& run = RidesRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const double early = zeruz_test::RoadLevelAtTick(run.log, kEarlyShot), behind = zeruz_test::RoadLevelAtTick(run.log, kLeftBehindShot),
                 mount = zeruz_test::RoadLevelAtTick(run.log, kMountShot);
    ASSERT_GT(early, 0.9) << run.log;
    ASSERT_LT(early, 1.45) << "before the stick steers";
    ASSERT_GT(behind, 6.0) << "well past the deer's ride";
    ASSERT_GT(mount, 8.5) << "past the mount's start";
    const zeruz_test::Png first = zeruz_test::ReadPng(run.File("early.png")), later = zeruz_test::ReadPng(run.File("behind.png")),
                          riding = zeruz_test::ReadPng(run.File("mount.png"));
    ASSERT_TRUE(first.read && later.read && riding.read) << run.log;

    const zeruz_test::ColourPatch deer = BoxOf(first, 0.0, 1.0, 0.0);
    ExpectOnAHead(first, deer, "the deer's box");
    EXPECT_NEAR(deer.x, 160.0, 12.0) << "on the player's head, the middle of the view";
    const zeruz_test::ColourPatch resting = BoxOf(first, 1.0, 1.0, 0.0);
    EXPECT_GT(resting.pixels, 10) << "the waiting mount at its rest";
    EXPECT_GT(resting.x, deer.x + 3.0) << "right of the track";
    const zeruz_test::ColourPatch crest = BoxOf(first, 0.0, 0.0, 1.0), trough = BoxOf(first, 1.0, 0.0, 1.0);
    ASSERT_GT(crest.pixels, 10) << "the crest's box";
    ASSERT_GT(trough.pixels, 10) << "the trough's box";
    EXPECT_GT(crest.x, trough.x) << "the crest's at x = pi, the trough's at -pi";
    EXPECT_LT(crest.y + 8.0, trough.y) << "the wave lifts the crest's box 3 above the trough's";
    const zeruz_test::ColourPatch plain = zeruz_test::ColourPatchOf(first, [](const uint8_t* p, int, int) {
        return p[1] > 60 && p[0] <= 4 && std::abs(int(p[1]) - int(p[2])) <= 4 + p[1] / 30;
    });
    EXPECT_GT(plain.pixels, 20) << "the plain mount's box";
    EXPECT_LT(plain.x, deer.x - 20.0) << "left of the track";
    EXPECT_LT(plain.y, 60.0) << "above the ground";
    // The board's tinted part past its ramp: red full, blue half (untinted,
    // it would be white).
    const zeruz_test::ColourPatch tinted = BoxOf(first, 1.0, 0.0, 0.5);
    EXPECT_GT(tinted.pixels, 15) << "the board's tinted part";
    EXPECT_LT(tinted.x, deer.x - 15.0) << "left of the track";

    // Both mounts' boxes, square to the world, fill the outlines of their
    // corners as the camera drawn in the shot's frame shows them: the
    // waiting mount's at its parent's origin (not 50 below where it was
    // authored), the plain one's at its rest.
    levelview::Camera drawn;
    ASSERT_TRUE(levelview::DrawnCamera(run.log, kEarlyShot + 2, &drawn)) << run.log;
    const levelview::V3 x{1, 0, 0}, z{0, 0, 1};
    for (const auto& [found, want, what] :
         {std::tuple{resting, levelview::ProjectCube(drawn, {10.5, 1.93, 10.0}, 0.8, x, z, first.width, first.height), "the waiting mount"},
          std::tuple{plain, levelview::ProjectCube(drawn, {0.0, 1.5, 15.0}, 1.2, x, z, first.width, first.height), "the plain mount"}})
    {
        EXPECT_NEAR(double(found.pixels), want.area, 0.6 * want.perimeter) << what;
        EXPECT_NEAR(found.x + 0.5, want.x, 0.6) << what;
        EXPECT_NEAR(found.y + 0.5, want.y, 0.6) << what;
    }

    EXPECT_EQ(BoxOf(later, 0.0, 1.0, 0.0).pixels, 0) << "the deer left behind";

    const zeruz_test::ColourPatch mounted = BoxOf(riding, 1.0, 1.0, 0.0);
    ExpectOnAHead(riding, mounted, "the mount's box");
    EXPECT_EQ(BoxOf(riding, 0.0, 1.0, 0.0).pixels, 0) << "no deer";
    EXPECT_GT(BoxOf(riding, 1.0, 0.5, 0.0).pixels, 3) << "the pace marker ahead";

    // On the body of the rider handed the track, below the head's box in
    // both shots: the swap's puppet (azure) 0.9 right of it, the swapped
    // mounts' boxes 0.9 left of it (chartreuse) and behind it (violet); and
    // the pair board's partner board (salmon) on its partner 4 to the right.
    struct BodyBox
    {
        double r, g, b, from, to;
        const char* what;
    };
    for (const auto& [shot, head] : {std::pair{&first, deer}, std::pair{&riding, mounted}})
        for (const BodyBox& want : {BodyBox{0.0, 0.5, 1.0, 1.0, 30.0, "the swap's puppet"}, BodyBox{0.5, 1.0, 0.0, -45.0, -1.0, "swapped mount A"},
                                    BodyBox{0.5, 0.0, 1.0, -12.0, 12.0, "swapped mount B"},
                                    BodyBox{1.0, 0.5, 0.5, 30.0, 160.0, "the pair's partner board"}})
        {
            const zeruz_test::ColourPatch box = BoxOf(*shot, want.r, want.g, want.b);
            EXPECT_GT(box.pixels, 15) << want.what;
            EXPECT_GT(box.x, head.x + want.from) << want.what << " beside the body";
            EXPECT_LT(box.x, head.x + want.to) << want.what << " beside the body";
            EXPECT_GT(box.y, head.y + 10.0) << want.what << " below the head";
        }
    // The swing board's partner rides 6.5 right of the player, its board's
    // box out of the picture at 11 s; from 13 s its window slides the
    // partner's body towards the player, and halfway along (13.5 s) the box
    // shows right of the player's head.
    const zeruz_test::Png swinging = zeruz_test::ReadPng(run.File("swing.png"));
    ASSERT_TRUE(swinging.read) << run.log;
    const double swing = zeruz_test::RoadLevelAtTick(run.log, kSwingShot);
    EXPECT_GT(swing, 13.2) << "inside the swing's window";
    EXPECT_LT(swing, 13.8) << "inside the swing's window";
    EXPECT_EQ(BoxOf(riding, 0.5, 1.0, 1.0).pixels, 0) << "the swing partner's board out of the picture before its window";
    const zeruz_test::ColourPatch swung = BoxOf(swinging, 0.5, 1.0, 1.0), headBox = BoxOf(swinging, 1.0, 1.0, 0.0);
    EXPECT_GT(swung.pixels, 40) << "the swing partner's board slid into the picture";
    EXPECT_GT(swung.x, headBox.x) << "right of the player";
    EXPECT_LT(swung.x, headBox.x + 110.0) << "towards the player";
    // Unslid it would stand 4.5 right of the player, right of the pair
    // partner's board (3.1 right); slid halfway it stands left of it.
    EXPECT_LT(swung.x + 20.0, BoxOf(swinging, 1.0, 0.5, 0.5).x) << "slid past the pair partner's board";
    // The anchor board's partner rider on the head of its partner, 7.5 left
    // of the player, at the height of the player's own head box.
    for (const auto& [shot, head] : {std::pair{&first, deer}, std::pair{&riding, mounted}})
    {
        const zeruz_test::ColourPatch partner = BoxOf(*shot, 1.0, 0.75, 0.0);
        EXPECT_GT(partner.pixels, 40) << "the anchor board's partner rider";
        EXPECT_LT(partner.x, head.x - 80.0) << "far left of the player";
        EXPECT_NEAR(partner.y, head.y, 15.0) << "on a head";
    }
}

// The corridor wraps: the stick, held left from about 1.5 s, takes the
// rider past the corridor's left side, where the left edge's loop (300 Hz)
// has risen over the right's (600 Hz), and the wrap's own tone (1200 Hz)
// sounds as the rider comes back in at the right, where the right's loop
// is up and the left's has fallen away; before the stick, with the rider
// on the centre line, no wrap sounds.
TEST(SongSetRidesPlayer, TheFourthSongsCorridorWrapsTheSteeredRiderWithItsEdgeSounds)
{
    const zeruz_test::SharedRun& run = RidesRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    zeruz_test::TempDir dir;
    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("left.dat"));
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    // Each tone at a tenth of full scale, the loops at their edge's
    // nearness.
    const auto tone = [&](double level, double f) { return ToneAt(left, dsp + level, f) / 0.1; };
    // The song's clicks hold a little of the wrap's tone too, under 0.3 of
    // it; the wrap itself sounds at its whole.
    for (double at = 0.5; at < 1.4; at += 0.05)
        EXPECT_LT(tone(at, 1200.0), 0.4) << at;
    double wrap = -1.0;
    for (double at = 1.4; wrap < 0.0 && at < 4.0; at += 1.0 / 600.0)
        if (tone(at, 1200.0) > 0.7)
            wrap = at;
    ASSERT_GT(wrap, 0.0) << "the wrap is heard";
    EXPECT_GT(tone(wrap - 0.1, 300.0), 2.0 * tone(wrap - 0.1, 600.0)) << "the left edge's loop up at the left side";
    EXPECT_GT(tone(wrap + 0.05, 600.0), 2.0 * tone(wrap + 0.05, 300.0)) << "the right edge's loop up once back in at the right";

    // The game camera follows the rider across the corridor, so the wrap
    // shows as the drawn camera's first jump: a frame's step over 0.3
    // units and three times the step before it, towards the track's right
    // of the camera's way (x right of z, y up).  The wrap's tone is heard
    // first in the frame the wrap ran in or the next one, never before.
    std::vector<std::pair<int, std::array<double, 3>>> drawn;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] drawn camera frame "))
    {
        int frame = 0;
        std::array<double, 3> at{};
        if (std::sscanf(line.c_str(), "%d position=%lf,%lf,%lf", &frame, &at[0], &at[1], &at[2]) == 4)
            drawn.emplace_back(frame, at);
    }
    int jump = -1;
    double jumpX = 0.0, jumpZ = 0.0, wayX = 0.0, wayZ = 0.0;
    for (size_t i = 2; jump < 0 && i < drawn.size(); ++i)
    {
        const auto& [a, pa] = drawn[i - 2];
        const auto& [b, pb] = drawn[i - 1];
        const auto& [c, pc] = drawn[i];
        const double before = std::hypot(pb[0] - pa[0], pb[2] - pa[2]), step = std::hypot(pc[0] - pb[0], pc[2] - pb[2]);
        if (b == a + 1 && c == b + 1 && step > 0.3 && step > 3.0 * before)
            jump = c, jumpX = pc[0] - pb[0], jumpZ = pc[2] - pb[2], wayX = pb[0] - pa[0], wayZ = pb[2] - pa[2];
    }
    ASSERT_GT(jump, 0) << "the camera follows the rider's wrap";
    EXPECT_GT(jumpX * wayZ - jumpZ * wayX, 0.0) << "back in at the right";
    const std::vector<double> times = zeruz_test::TracedFrameTimes(run.log, jump + 1);
    const double started = zeruz_test::LevelStartedAt(run.log), frame = 1.0 / 60.0;
    ASSERT_GT(times[size_t(jump - 1)], 0.0) << run.log;
    const double wrapFrame = times[size_t(jump)] - started, frameBefore = times[size_t(jump - 1)] - started;
    // The onset: the middle of the first window (a frame's 800 samples,
    // stepped by a tenth of one) the wrap's tone half fills.
    double onset = -1.0;
    for (double at = frameBefore - 6.0 * frame; onset < 0.0 && at < wrapFrame + 6.0 * frame; at += 0.1 * frame)
        if (tone(at, 1200.0) > 0.5)
            onset = at + 0.5 * frame;
    ASSERT_GT(onset, 0.0) << "the wrap's tone about the camera's jump at frame " << jump;
    EXPECT_GE(onset, frameBefore - 0.5 * frame) << "frame " << jump;
    EXPECT_LE(onset, wrapFrame + 1.5 * frame) << "frame " << jump;
}

// Riders 4 and 5 beside the player: the companion actor ends their bikes'
// effects at 12 s, so the bikes show before it and hide from it on.
TEST(SongSetRidesPlayer, TheFourthSongsCompanionEndsTheBikersEffectsAtTwelveSeconds)
{
    const zeruz_test::SharedRun& run = RidesRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ExpectBikesEndAtTwelve(BikesOf(run.log), 0);
}

// The same level failed at its required action: the restart at its 5 s
// checkpoint asks for the action again, and pressed, the level plays on to
// its saved result.
TEST(SongSetRidesPlayer, TheFourthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = zeruz_test::SongSetFailRun(4);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(zeruz_test::ReadLevelRuns(run.log), run.log);
    ExpectRidesResult(run);
    zeruz_test::TempDir dir;
    ExpectUnclipped(run, dir);
    // The restarted run brings the bikes back (it starts at 5 s, before
    // their end) and ends them again at 12 s.
    const std::vector<BikeFrame> bikes = BikesOf(run.log);
    size_t restart = 1;
    while (restart < bikes.size() && bikes[restart].level >= bikes[restart - 1].level - 0.5)
        ++restart;
    ASSERT_LT(restart, bikes.size()) << "the restart sets the level time back";
    EXPECT_NEAR(bikes[restart].level, 5.0, 0.05);
    ExpectBikesEndAtTwelve(bikes, restart);
}
