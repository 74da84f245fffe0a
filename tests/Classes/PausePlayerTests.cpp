// The screens over and after a level in the player: the pause menu with
// its labels drawn (bin/DemoFrontEndPause, data/events/pause-stops.events), the
// demo level paused by the pad's pause button, shows the column with
// option 9's label in the selected colour and the others in the
// not-selected colour; the road's end through the front end
// (bin/DemoFrontEnd, data/events/frontend-results.events) shows the
// level's result, records it and comes back through the next page's
// unlock; the song unlock's preview, its channel and the unlock dialogs
// are heard on the stepped capture (bin/DemoFrontEndUnlock,
// bin/DemoFrontEndNoPreview, whose managers give those sounds tones).
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/TextInk.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DigitAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/frontend/TitleDriver.h"

namespace
{
// The player headless on a 480 x 270 device with the bundle NAME beside
// it, the events script EVENTS (under data/events/) and screenshots
// (frame, file), EXTRA further host options (SCREEN another size); the sandbox and state folders
// under DIR, so a second run on the same DIR reads the first one's save.
// A run without screenshots, whose log and sound alone are checked, or
// one asked for SMALLEST, draws on the smallest screen (320 x 180).
// Returns the log; RAW gets the exit status.
std::string PauseRunPlayer(zeruz_test::TempDir& dir, const char* name, const char* events, int frames,
                           const std::vector<std::pair<int, std::string>>& shots, int* raw, const std::string& extra = "", bool smallest = false,
                           const std::string& screen = "480x270")
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string out = dir.File("out.txt");
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string script = source.substr(0, source.rfind("data/descriptions/")) + "data/events/" + events;
    const std::string device =
        shots.empty() || smallest ? zeruz_test::SmallDeviceOption(dir) : " --device " + zeruz_test::Quote(dir.Write("device.txt", "screen = " + screen + "\nscale = 1\n"));
    std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                          zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(player.substr(0, player.rfind('/') + 1) + name) +
                          device + " --frames " + std::to_string(frames) + " --events " + zeruz_test::Quote(script);
    for (const auto& shot : shots)
        command += " --screenshot-at " + std::to_string(shot.first) + ":" + zeruz_test::Quote(shot.second);
    command += extra + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    *raw = std::system(command.c_str());
    return zeruz_test::ReadFile(out);
}

// The pause column's road (bin/DemoFrontEndPause,
// data/events/pause-stops.events: paused at 14 s, the selection first
// moved at 15.25 s, resumed at 18.5 s), played once for the column's
// picture and its sounds: 1140 ticks on the smallest screen (320 x 180),
// captured to {run}/out.wav, the column at rest on option 9 shot at tick
// 900 (paused.png).
zeruz_test::SharedRun PauseColumnRun()
{
    return zeruz_test::RunSharedPlayer(
        "DemoFrontEndPause", "--frames 1140 --events {run}/pause-stops.events --audio-wav {run}/out.wav" + std::string(zeruz_test::kSharedSmallDeviceOption) +
                                 zeruz_test::RoadShots({{900, "paused.png"}}),
        {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput("pause-stops.events")});
}

// The label colours while the ramps are unauthored: selected (1, 0.85,
// 0.2), not selected (0.55, 0.55, 0.6), and the lines' white; whether a
// pixel shows INK over BACK at half its coverage or more: its step from
// BACK runs along INK's (within 12 of that line) at least half of the way.
// On the smallest screen a label's strokes are mostly blended pixels.
constexpr float kPauseSelected[3] = {255.0f, 216.75f, 51.0f}, kPausePlain[3] = {140.25f, 140.25f, 153.0f}, kPauseWhite[3] = {255.0f, 255.0f, 255.0f};
bool PauseIsHalfInk(const uint8_t* px, const float (&ink)[3], const float (&back)[3])
{
    float along = 0.0f, length = 0.0f, off = 0.0f;
    for (int c = 0; c < 3; ++c)
    {
        along += (px[c] - back[c]) * (ink[c] - back[c]);
        length += (ink[c] - back[c]) * (ink[c] - back[c]);
    }
    const float a = along / length;
    for (int c = 0; c < 3; ++c)
    {
        const float d = px[c] - back[c] - a * (ink[c] - back[c]);
        off += d * d;
    }
    return a >= 0.5f && a <= 1.1f && off <= 144.0f;
}

// Pixels of either ink, and of white, in a box about a row.
struct PauseInk
{
    int selected = 0, plain = 0, white = 0;
};
// Either ink at half its coverage over BACK in columns X0..X1 and rows
// ROW - HALF..ROW + HALF, and white: above SOLID in each channel, or (SOLID
// 0) at half its coverage over BACK too.
PauseInk PauseHalfInkInRows(const zeruz_test::Png& shot, int x0, int x1, int row, int half, const float (&back)[3], int solid)
{
    PauseInk ink;
    for (int y = row - half; y <= row + half; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const uint8_t* px = shot.At(x, y);
            ink.selected += PauseIsHalfInk(px, kPauseSelected, back) ? 1 : 0;
            ink.plain += PauseIsHalfInk(px, kPausePlain, back) ? 1 : 0;
            ink.white += (solid > 0 ? px[0] > solid && px[1] > solid && px[2] > solid : PauseIsHalfInk(px, kPauseWhite, back)) ? 1 : 0;
        }
    return ink;
}
// A button of the column on the smallest screen (100 x 15 pixels about its
// centre row): either ink over the button's white, and white.
PauseInk PauseInkInButton(const zeruz_test::Png& shot, int row) { return PauseHalfInkInRows(shot, 111, 208, row, 7, kPauseWhite, 245); }
// The int32 of the save record at byte AT.
int32_t PauseRecordWord(const std::string& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
// The number after KEY in LINE, or -1.
int PauseNumberAfter(const std::string& line, const char* key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(key));
}
// The struggling road's log: the frames and level times of its failures
// (flow state 1), its restarts (flow state 3), the frames its required
// action opened, and the skip dialog's showings and closes.
struct PauseStruggle
{
    std::vector<double> crashLevelTimes;
    // idleFrames: the frames the flow came back to its level state (0) in.
    std::vector<int> crashFrames, restartFrames, idleFrames, requiredFrames, skipFrames, closeFrames, choices, choiceFrames;
};
PauseStruggle PauseReadStruggle(const std::string& log)
{
    PauseStruggle run;
    size_t from = 0;
    for (size_t at; (at = log.find("[DemoLevel] ", from)) != std::string::npos; from = at + 1)
    {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        int state = -1, frame = -1;
        double music = 0.0, level = 0.0;
        if (std::sscanf(line.c_str(), "[DemoLevel] flow state %d frame %d music=%lf level=%lf", &state, &frame, &music, &level) == 4)
        {
            if (state == 1)
                run.crashFrames.push_back(frame), run.crashLevelTimes.push_back(level);
            else if (state == 3)
                run.restartFrames.push_back(frame);
            else if (state == 0 && !run.crashFrames.empty() && run.idleFrames.size() < run.crashFrames.size())
                run.idleFrames.push_back(frame);
        }
        else if (std::sscanf(line.c_str(), "[DemoLevel] required action %*d frame %d", &frame) == 1)
            run.requiredFrames.push_back(frame);
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
    {
        int frame = -1, choice = -1;
        if (std::sscanf(line.c_str(), "skip dialog choice %d at frame %d", &choice, &frame) == 2)
            run.choices.push_back(choice), run.choiceFrames.push_back(frame);
        else if (std::sscanf(line.c_str(), "skip dialog closed at frame %d", &frame) == 1)
            run.closeFrames.push_back(frame);
        else if (std::sscanf(line.c_str(), "skip dialog at frame %d", &frame) == 1)
            run.skipFrames.push_back(frame);
    }
    return run;
}

// The struggling road (bin/DemoFrontEndStruggle,
// data/events/frontend-struggle-again.events: nothing pressed in the
// level until its A at 25.6 s), played once for both skip dialog cases:
// 1860 ticks on the smallest screen (320 x 180) with frame traces, so the case that looks
// before the A reads the log up to its tick.  Shots:
// first.png 1264, early.png 1350, late.png 1520, opened.png 1760,
// lined.png 1790, in.png 1855.
zeruz_test::SharedRun PauseStruggleRun()
{
    return zeruz_test::RunSharedPlayer("DemoFrontEndStruggle",
                                       "--frames 1860 --trace-time --events {run}/frontend-struggle-again.events" +
                                           std::string(zeruz_test::kSharedSmallDeviceOption) +
                                           zeruz_test::RoadShots({{1264, "first.png"},
                                                                  {1350, "early.png"},
                                                                  {1520, "late.png"},
                                                                  {1760, "opened.png"},
                                                                  {1790, "lined.png"},
                                                                  {1855, "in.png"}}),
                                       {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput("frontend-struggle-again.events")});
}

// The skip dialog's ink on a row, 6 units a pixel about the centre row
// 90: its lines from the front end's text table, white, 280 and 190 units
// up (rows 43.3 and 58.3); the box at rest for option 5 holds the options
// 10, -120 and -250 units up (rows 88.3, 110 and 131.7).  Each row is
// sampled 11 pixels high over the card's middle (columns 87..233), each
// ink where it covers at least half a pixel over BACK: the navy card, or
// the plates the options stand on in a second showing.
constexpr float kPauseCard[3] = {20.0f, 30.0f, 70.0f}, kPausePlate[3] = {50.0f, 70.0f, 130.0f};
PauseInk PauseSkipInk(const zeruz_test::Png& shot, int row, const float (&back)[3] = kPauseCard)
{
    return PauseHalfInkInRows(shot, 87, 233, row, 5, back, 0);
}
// Pixels of the box [x0, x1) x [y0, y1) within TOL of (r, g, b).
int PauseCountNear(const zeruz_test::Png& png, int x0, int y0, int x1, int y1, int r, int g, int b, int tol)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (const uint8_t* p = png.At(x, y); std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol)
                ++n;
    return n;
}
}  // namespace

// Touch controls beside the pad: the column stands still with 162 units
// between the buttons and, option 8 hidden, its centre lifted by 81, 6
// units a pixel from the centre row 90: buttons 7, 9, 10 and 11 at pixel
// rows 49.5, 76.5, 103.5 and 130.5.  Opened by the pause button, the selection is
// 9 (resume): its label is in the selected colour, the other three in the
// not-selected one.  The events reach the level from the title and pause it
// at 14 s (frame 841); the shot is a second later.
TEST(PlayerBinary, ThePauseColumnOverTheLevelShowsItsLabelsWithOptionNineHighlighted)
{
    const zeruz_test::SharedRun run = PauseColumnRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    ASSERT_NE(log.find("[TitleDriver] pause menu at frame "), std::string::npos) << log;
    const zeruz_test::Png shot = zeruz_test::ReadPng(run.File("paused.png"));
    ASSERT_TRUE(shot.read) << log;
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 180);
    const struct
    {
        int id, row;
    } buttons[] = {{7, 49}, {9, 76}, {10, 103}, {11, 130}};
    for (const auto& b : buttons)
    {
        const PauseInk ink = PauseInkInButton(shot, b.row);
        // The label keeps to its button: most of the button stays white.
        EXPECT_GT(ink.white, 98 * 15 * 3 / 4) << "option " << b.id << "'s button covered";
        // The counts of 480 x 270 (40 and 10) scaled by (180 / 270)^2.
        if (b.id == 9)
        {
            EXPECT_GT(ink.selected, 17) << "option 9's label in the selected colour";
            EXPECT_LT(ink.plain, 5) << b.id;
        }
        else
        {
            EXPECT_GT(ink.plain, 17) << "option " << b.id << "'s label in the not-selected colour";
            EXPECT_LT(ink.selected, 5) << b.id;
        }
    }
}

// The road's end, the front end's shared road (DemoRoadRuns.h): page 1's
// level played through (the presses 3.5 to 15.5 s after its start), its
// song ended at about 32.4 s (frame 1942), where the flow's 1.5 s leave
// starts.  On the smallest screen, 6 units a pixel: the level's counter in the
// upper left shows the result in the no-rank ramp's colour (RankNone,
// solid 90 230 255) over its rank text "CLEAR" under it, no longer the
// white of the running count, over the level still playing out (frame
// 1960; the rank text's partly covered glyphs over the level as frame
// 2020 shows it, once the leave's last second has hidden the counter).
// The front end records the result (song 0's best score in
// value 20, the int32 at byte 176; page 1 finished first, unlock progress
// 1 in value 16 at byte 144) and comes back through its way back from a
// level, which unlocks page 2 and moves there, the page fading in (frame
// 2176 half way, 2312 at rest; the way back lasts the unlock's start and
// move, 1.4 s); each page's dot, 80 units (13.3 pixels)
// further right on each page, tells which page stands (page 1's at pixels
// 20..33.3, page 2's at 33.3..46.7, rows 146.7..160).  Page 2 has no
// best-score row; the pad's left at 37 s goes back to page 1, whose row
// (about 213..247 x 44..56) shows the level's score (frame 2492).  A second run on the same save
// opens the carousel on page 2 again (the page the level unlocked) and,
// moved back, page 1 shows the same best score.
TEST(PlayerBinary, TheRoadsEndShowsTheResultRecordsItAndComesBackThroughTheNextPagesUnlock)
{
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun road = zeruz_test::SharedRoadRun(zeruz_test::FrontEndRoadMaking());
    ASSERT_TRUE(road.Succeeded()) << road.log;
    const std::string log = zeruz_test::LogUpToTick(road.log, 2497);
    ASSERT_FALSE(log.empty()) << road.log;
    EXPECT_EQ(road.log.find("Exception"), std::string::npos) << road.log;
    const std::string result = road.File("1960.png"), hidden = road.File("2020.png"), reveal = road.File("2176.png"), page2 = road.File("2312.png"),
                      page1 = road.File("2492.png");
    const std::vector<std::string> steps = zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(steps.size(), 5u) << log;
    ASSERT_EQ(steps[3].rfind("level complete at ", 0), 0u) << log;
    const int score = PauseNumberAfter(steps[3], "score=");
    int counted = -1;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelScoreLogPrefix))
        if (line.rfind("score=", 0) == 0)
            counted = PauseNumberAfter(line, "score=");
    ASSERT_GT(score, 0) << log;
    EXPECT_EQ(score, counted);
    EXPECT_EQ(PauseNumberAfter(steps[3], "best="), score);
    const std::string record = zeruz_test::ReadFile(road.File("sandbox") + "/Documents/save_%23local.dat");
    ASSERT_EQ(record.size(), 1964u);
    EXPECT_EQ(PauseRecordWord(record, 176), score) << "song 0's best score";
    EXPECT_EQ(PauseRecordWord(record, 144), 1) << "unlock progress";
    // The way back is transition 8, after the level's start (7) and
    // before page 2's unlock schedules its preview.
    std::vector<int> kinds, frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTransitionLogPrefix))
    {
        kinds.push_back(std::atoi(line.c_str()));
        frames.push_back(PauseNumberAfter(line, "frame "));
    }
    const std::vector<std::string> previews = zeruz_test::ScriptLines(log, Game::kSongUnlockLogPrefix);
    ASSERT_EQ(previews.size(), 1u) << log;
    const auto seven = std::find(kinds.begin(), kinds.end(), 7);
    ASSERT_NE(seven, kinds.end()) << log;
    const auto eight = std::find(seven, kinds.end(), 8);
    ASSERT_NE(eight, kinds.end()) << log;
    EXPECT_LT(frames[eight - kinds.begin()], PauseNumberAfter(previews[0], "frame ")) << "back through transition 8 before the unlock";

    // The result: the counter's digits (rows 4..18) and the rank text
    // under them (rows 20..30) in the rank's colour, nothing white.
    const zeruz_test::Png shown = zeruz_test::ReadPng(result);
    ASSERT_TRUE(shown.read) << log;
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 180);
    const zeruz_test::Png behind = zeruz_test::ReadPng(hidden);
    ASSERT_TRUE(behind.read) << log;
    const zeruz_test::ResultCounterInk ink = zeruz_test::NoRankResultInk(shown, &behind);
    EXPECT_GT(ink.digits, 66) << "the result's digits";
    EXPECT_GT(ink.rank, 13) << "the rank text";
    EXPECT_EQ(ink.white, 0) << "no white count left";

    const zeruz_test::Png half = zeruz_test::ReadPng(reveal), second = zeruz_test::ReadPng(page2), first = zeruz_test::ReadPng(page1);
    ASSERT_TRUE(half.read && second.read && first.read) << log;
    // Page 2 fading in: its plate, (-537, -201) units, between black and
    // its green.
    const uint8_t* plate = half.At(70, 123);
    EXPECT_GT(plate[1], 10);
    EXPECT_LT(plate[1], 150);
    // Page 2 at rest: its plate and dot, no best-score row.
    EXPECT_EQ(PauseCountNear(second, 67, 120, 73, 126, 40, 160, 80, 2), 6 * 6) << "page 2's plate";
    EXPECT_EQ(PauseCountNear(second, 38, 151, 44, 157, 255, 255, 255, 2), 6 * 6) << "page 2's dot";
    EXPECT_EQ(PauseCountNear(second, 210, 44, 250, 56, 255, 255, 255, 40), 0) << "no best score on page 2";
    // The title after the level keeps nothing of the result where it stood
    // over the level: no digit, rank text or white count in the counter's
    // corner, as page 2 fades in, at rest, and back on page 1.
    for (const auto& [shot, what] : {std::pair{&half, "page 2 fading in"}, std::pair{&second, "page 2"}, std::pair{&first, "page 1"}})
    {
        const zeruz_test::ResultCounterInk left = zeruz_test::NoRankResultInk(*shot);
        EXPECT_EQ(left.digits, 0) << "the result's digits over " << what;
        EXPECT_EQ(left.rank, 0) << "\"CLEAR\" over " << what;
        EXPECT_EQ(left.white, 0) << "a count over " << what;
    }
    // Back on page 1: its dot and the best-score row.
    EXPECT_EQ(PauseCountNear(first, 24, 151, 30, 157, 255, 255, 255, 2), 6 * 6) << "page 1's dot";
    EXPECT_GT(PauseCountNear(first, 210, 44, 250, 56, 255, 255, 255, 40), 26) << "page 1's best-score row";

    // The second run on a copy of the road's save: loaded, with the best
    // score, the carousel on page 2 and then page 1 with the same row.
    ASSERT_TRUE(zeruz_test::CopyRoadSave(road, dir));
    const std::string again2 = dir.File("again2.png"), again1 = dir.File("again1.png");
    int raw = 0;
    const std::string log2 = PauseRunPlayer(dir, "DemoFrontEnd", "frontend-return.events", 945, {{700, again2}, {940, again1}}, &raw, "", true);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log2;
    const std::vector<std::string> steps2 = zeruz_test::ScriptLines(log2, Game::kTitleDriverLogPrefix);
    ASSERT_GE(steps2.size(), 1u) << log2;
    EXPECT_EQ(PauseNumberAfter(steps2[0], "best="), score) << log2;
    const zeruz_test::Png opened = zeruz_test::ReadPng(again2), moved = zeruz_test::ReadPng(again1);
    ASSERT_TRUE(opened.read && moved.read) << log2;
    EXPECT_EQ(PauseCountNear(opened, 38, 151, 44, 157, 255, 255, 255, 2), 6 * 6) << "opened on page 2";
    EXPECT_EQ(PauseCountNear(moved, 24, 151, 30, 157, 255, 255, 255, 2), 6 * 6) << "moved to page 1";
    // The row shows the same digits as after the first run.
    int differing = 0;
    for (int y = 44; y < 56; ++y)
        for (int x = 210; x < 250; ++x)
            differing += std::abs(first.At(x, y)[0] - moved.At(x, y)[0]) > 40 ? 1 : 0;
    EXPECT_LT(differing, 5) << "the same best score on page 1";
}

namespace
{
// The road back from page 1's level to page 2's unlock
// (data/events/frontend-road.events) on the bundle NAME, captured to
// DIR's out.wav, EXTRA further host options: the log, whether the player
// exited well, and the song unlock's preview lines with the clock value
// read and the start of the last one.
struct PausePreviewRun
{
    std::string log, wav;
    bool exited = false;
    size_t previews = 0;
    double read = 0, start = 0;
    // The start's distance from the read, in samples at 48 kHz.
    long long Lead() const { return std::llround((start - read) * 48000.0); }
};
// What the run's log and capture say of its preview.
PausePreviewRun PausePreviewOf(const std::string& log, const std::string& wav, int raw)
{
    PausePreviewRun run;
    run.wav = wav;
    run.log = log;
    run.exited = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    const std::vector<std::string> previews = zeruz_test::ScriptLines(run.log, Game::kSongUnlockLogPrefix);
    run.previews = previews.size();
    if (!previews.empty())
        std::sscanf(previews.back().c_str() + previews.back().find("dsp="), "dsp=%lf start=%lf", &run.read, &run.start);
    return run;
}
PausePreviewRun PauseRunToPreview(zeruz_test::TempDir& dir, const char* name, int frames, const std::string& extra)
{
    const std::string wav = dir.File("out.wav");
    int raw = 0;
    const std::string log = PauseRunPlayer(dir, name, "frontend-road.events", frames, {}, &raw, extra + " --audio-wav " + zeruz_test::Quote(wav));
    return PausePreviewOf(log, wav, raw);
}
}  // namespace

// The song unlock's preview on the audio kit's stepped output at 48 kHz:
// back from page 1's level the way back unlocks page 2, whose reveal
// schedules the page's preview clip (its click track, a click on the
// clip's first sample) 1.2 s, 57,600 samples, after the DSP clock value
// it read once in the frame the reveal began, and mutes the page's own
// music; the capture is silent up to that sample and the click starts on
// it.  The driver logs the clock value read and the start.
TEST(PlayerBinary, TheSongUnlocksPreviewStartsExactlyOnePointTwoSecondsAfterTheClockItRead)
{
    // The front end's road as its other cases see it, to tick 2154.
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun road = zeruz_test::SharedRoadRun(zeruz_test::FrontEndRoadMaking());
    const PausePreviewRun run = PausePreviewOf(zeruz_test::LogUpToTick(road.log, 2154), road.File("out.wav"), road.status);
    ASSERT_TRUE(run.exited && run.previews == 1) << run.log;
    EXPECT_EQ(run.Lead(), 57600);
    const std::string& wav = run.wav;
    const long first = std::lround(run.start * 48000.0);
    // The samples about it, read by sox from the capture.
    const std::string text = dir.File("preview.dat");
    ASSERT_EQ(std::system(("sox " + zeruz_test::Quote(wav) + " -t dat " + zeruz_test::Quote(text) + " trim " + std::to_string(first - 4800) + "s 9600s").c_str()), 0);
    std::vector<double> left;
    {
        std::FILE* f = std::fopen(text.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
        {
            double t = 0, l = 0;
            if (line[0] != ';' && std::sscanf(line, "%lf %lf", &t, &l) == 2)
                left.push_back(l);
        }
        std::fclose(f);
    }
    ASSERT_EQ(left.size(), 9600u);
    // The page's music is silent while the page unlocks, and the title's
    // own song stays off under the front end: nothing sounds in the 1000
    // samples before the preview.
    double before = 0;
    for (size_t i = 4800 - 1000; i < 4800; ++i)
        before = std::max(before, std::fabs(left[i]));
    EXPECT_LT(before, 0.01) << "silence before the preview";
    // The click track's first sample at full strength (0.8) on the
    // scheduled sample, decaying over the next.
    EXPECT_NEAR(left[4800], 0.8, 0.01) << "the click on the scheduled sample";
    EXPECT_GT(left[4800], left[4801]);
    EXPECT_GT(left[4801], 0.7);
}

// The song unlock's preview and its channel at 45 frames a second, whose
// frames of 1066.67 samples put the clock's reads off the 60-a-second grid
// (bin/DemoFrontEndUnlock, whose unlock channel, entry 10, loops a 1760 Hz
// tone at three tenths; data/events/frontend-road.events).  The preview is
// scheduled exactly 57,600 samples after the clock value read as the
// reveal (phase 2) begins and its click track's first click lands on that
// sample; the channel sounds from the reveal's start and stops as the
// reveal's two seconds end, 90 or 91 frames after it began.
TEST(PlayerBinary, AtFortyFiveFramesASecondTheUnlockChannelSoundsThroughTheRevealAndThePreviewStartsOnItsSample)
{
    zeruz_test::TempDir dir;
    const PausePreviewRun run = PauseRunToPreview(dir, "DemoFrontEndUnlock", 1790, " --fps 45");
    ASSERT_TRUE(run.exited && run.previews == 1) << run.log;
    EXPECT_EQ(run.Lead(), 57600);
    const double read = run.read, start = run.start;
    const std::string &log = run.log, &wav = run.wav;
    EXPECT_NE(std::llround(read * 48000.0) % 800, 0) << "a read off the 60-a-second grid";
    constexpr double kRate = 48000.0;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    const size_t first = static_cast<size_t>(std::llround(start * kRate));
    ASSERT_GT(left.size(), static_cast<size_t>((read + 3.2) * kRate)) << log;
    // The preview's clicks are square bursts of 0.8, the tone under them
    // 0.3 and moving at most 0.07 from one sample to the next: the
    // click's edge on the scheduled sample, none in the 100 before it, and
    // nothing of the preview's strength from the read to its start.
    EXPECT_GT(left[first] - left[first - 1], 0.5) << "the click on the scheduled sample";
    double steepest = 0.0, before = 0.0, after = 0.0;
    for (size_t i = first - 100; i < first; ++i)
        steepest = std::max(steepest, std::fabs(left[i] - left[i - 1]));
    for (size_t i = static_cast<size_t>(read * kRate); i < first; ++i)
        before = std::max(before, std::fabs(left[i]));
    for (size_t i = first; i < first + 480; ++i)
        after = std::max(after, std::fabs(left[i]));
    EXPECT_LT(steepest, 0.3) << "no edge in the 100 samples before it";
    EXPECT_LT(before, 0.75) << "no preview before its sample";
    EXPECT_GT(after, 0.9) << "the preview's click over the tone";
    // The channel's tone in windows of 300 samples (11 of its periods):
    // where it first and last sounds, and its strength between.
    constexpr size_t kWindow = 300;
    double onset = -1.0, end = -1.0, weakest = 1.0;
    const size_t from = static_cast<size_t>((read - 1.0) * kRate), to = static_cast<size_t>((read + 3.2) * kRate);
    for (size_t i = from; i + kWindow <= to; i += kWindow)
    {
        const double a = zeruz_test::ToneAmplitude(left, i, kWindow, 1760.0, kRate);
        const double t = i / kRate;
        if (a > 0.15)
        {
            if (onset < 0.0)
                onset = t;
            end = t + kWindow / kRate;
        }
        if (t > read + 0.05 && t + kWindow / kRate < read + 1.95)
            weakest = std::min(weakest, a);
    }
    EXPECT_NEAR(onset, read, 0.03) << "the channel starts with the reveal";
    EXPECT_GT(weakest, 0.2) << "and loops through it";
    EXPECT_GT(end, read + 2.0 - 0.01) << "it sounds to the reveal's end";
    EXPECT_LT(end, read + 2.0 + 2.0 / 45.0 + 0.01) << "and stops within a frame of it";
}

namespace
{
// A save record with the given values (index, value) and the defaults
// elsewhere: version 37, the version hash and achievements 0, then 244
// key-value pairs (keys from 1000); pairs keyed -1 are skipped on reading.
void PauseWriteSave(const std::string& path, const std::vector<std::pair<int32_t, int32_t>>& values)
{
    std::vector<int32_t> words = {37, 0, 0};
    for (size_t pair = 0; pair < 244; ++pair)
    {
        words.push_back(pair < values.size() ? 1000 + values[pair].first : -1);
        words.push_back(pair < values.size() ? values[pair].second : 0);
    }
    if (std::FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(words.data(), sizeof(int32_t), words.size(), f);
        std::fclose(f);
    }
}

// A save that opens the carousel on page 23, the last of the first set,
// not yet finished: unlock progress 22 (value 16), open page 23 (value
// 15), and the values a first visit leaves besides them: settings, flags,
// and each song's record of seven values from value 20 (best score, its
// three thresholds, two more, the clear score) as the pages give them,
// every song's best score BEST.  Written under DIR's sandbox; returns its
// Documents folder.
std::string PauseWriteFinalPageSave(zeruz_test::TempDir& dir, int32_t best)
{
    const std::string documents = dir.File("sandbox") + "/Documents";
    if (std::system(("mkdir -p " + zeruz_test::Quote(documents)).c_str()) != 0)
        return documents;
    std::vector<std::pair<int32_t, int32_t>> values = {{2, 3}, {5, 1}, {6, 2}, {15, 23}, {16, 22}, {17, 1}, {18, 1}};
    for (int32_t song = 0; song < 23; ++song)
        for (const auto& v : {std::pair<int32_t, int32_t>{0, best}, {1, 3000}, {2, 2000}, {3, 1000}, {6, 500}})
            if (v.first != 0 || best != 0)
                values.push_back({20 + 7 * song + v.first, v.second});
    PauseWriteSave(documents + "/save_%23local.dat", values);
    return documents;
}

// The unlock dialog in its idle phase on the smallest screen, 6 units a
// pixel from the centre (160, 90): the navy frame (20 30 70) of 880 x 400
// about (0, -40) over pixels 86.7..233.3 x 63.3..130, probed clear of its
// header and icon; the gold bar (230 180 40) 8 units high about y 30,
// rows 84 and 85 (33 and 27 units);
// the orange icon (250 120 40) of 160 about (-300, -120) over pixels
// 96.7..123.3 x 96.7..123.3, and nothing of it left of the frame; no
// header ink above the frame.  WHAT names the dialog.
void ExpectPauseDialog(const zeruz_test::Png& shot, const char* what)
{
    EXPECT_EQ(PauseCountNear(shot, 134, 107, 230, 128, 20, 30, 70, 3), 96 * 21) << what << " frame";
    EXPECT_EQ(PauseCountNear(shot, 94, 84, 226, 86, 230, 180, 40, 3), 132 * 2) << "the bar under " << what << " header";
    EXPECT_EQ(PauseCountNear(shot, 100, 100, 120, 120, 250, 120, 40, 3), 20 * 20) << what << " icon";
    EXPECT_EQ(PauseCountNear(shot, 80, 100, 85, 120, 250, 120, 40, 40), 0) << "nothing of " << what << " icon outside the frame";
    EXPECT_EQ(PauseCountNear(shot, 127, 40, 200, 61, 255, 255, 255, 40), 0) << "nothing of " << what << " header above the frame";
}

// The unlock dialog's header on the smallest screen: a 64-unit label of
// the menu's font (Liberation Sans) at (60, 80) units, pixel (170, 76.7),
// 11 pixels there, white over the frame's navy (20 30 70), its text
// centred.  Each letter shows its own ink as rasterised at that size and
// differs from it by little.  WHAT names the dialog.
void ExpectPauseDialogHeader(const zeruz_test::Png& shot, const std::string& text, const char* what)
{
    const float white[3] = {255, 255, 255}, navy[3] = {20, 30, 70};
    const int half = int(text.size()) * 3;
    const zeruz_test::TextInk ink = zeruz_test::MeasureTextInk(shot, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 11, text,
                                                               170 - half - 12, 170 - half + 12, 74, 88, white, navy);
    ASSERT_TRUE(ink.rasterised) << what;
    for (size_t i = 0; i < ink.expected.size(); ++i)
    {
        EXPECT_GT(ink.measured[i], 0.8 * ink.expected[i]) << what << " header, letter " << i << " of " << text;
        EXPECT_LT(ink.difference[i], 0.3 * ink.expected[i]) << what << " header, letter " << i << " of " << text;
    }
}

// The title's opening on the smallest screen: its splash (violet, 89 26
// 115) in front of everything (pixels 267..313 x 7..40, and where page
// 23's plate stood), no dialog.
void ExpectPauseTitleOpening(const zeruz_test::Png& end)
{
    EXPECT_EQ(PauseCountNear(end, 134, 107, 230, 128, 20, 30, 70, 3), 0) << "the dialog has gone";
    EXPECT_EQ(PauseCountNear(end, 267, 7, 313, 40, 89, 26, 115, 3), 46 * 33) << "the opening's splash";
    EXPECT_EQ(PauseCountNear(end, 67, 120, 73, 126, 89, 26, 115, 3), 6 * 6) << "no page";
    // The HUD's edge bars rest at their 24 of 1920 pixels, 4 here, not at
    // the depth the level's last beat left them: the splash from each
    // side's fifth pixel, across a row above the opening's moving square
    // (rows 80..99) and down a column above and below that row.
    EXPECT_EQ(PauseCountNear(end, 4, 40, 316, 41, 89, 26, 115, 3), 312) << "the splash between the side bars";
    EXPECT_EQ(PauseCountNear(end, 160, 4, 161, 60, 89, 26, 115, 3), 56) << "the splash below the top bar";
    EXPECT_EQ(PauseCountNear(end, 160, 120, 161, 176, 89, 26, 115, 3), 56) << "the splash above the bottom bar";
}

// What went wrong in a run on that save: "" when the player exited well
// without an exception, the written save loaded and the level completed.
std::string PauseFinalPageFault(int raw, const std::string& log)
{
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
        return "the player failed";
    if (log.find("Exception") != std::string::npos)
        return "an exception";
    const std::vector<std::string> steps = zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix);
    if (steps.size() != 5)
        return "not the five steps";
    if (PauseNumberAfter(steps[0], "load=") != 0)
        return "the written save did not load";
    return steps[3].rfind("level complete at ", 0) == 0 ? "" : "no level complete";
}
}  // namespace

// The pause column's ends are silent (bin/DemoFrontEndPause, whose menus'
// move sound is an 80 ms tone of 1760 Hz at half strength;
// data/events/pause-stops.events): from 9, option 8 hidden, the cross
// pushes up to 7, up again at the top, down to 9, 10 and 11 and down again
// at the bottom, half a second apart (off the page music's clicks).  On
// the 48 kHz stepped capture,
// between the menu's opening and its closing choice, the tone sounds once
// for each of the four moves (a second, then half a second twice, apart)
// and not for the two pushes at the ends, half a second after the first
// move and after the last.
TEST(PlayerBinary, ThePauseColumnsEndsStopTheSelectionWithoutASound)
{
    zeruz_test::TempDir dir;  // the case's own reading of the shared sound
    const zeruz_test::SharedRun run = PauseColumnRun();
    const std::string &log = run.log, wav = run.File("out.wav");
    ASSERT_TRUE(run.Succeeded()) << log;
    int opened = -1, chosen = -1, choice = -1;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
    {
        if (line.rfind("pause menu at frame ", 0) == 0 && opened < 0)
            opened = PauseNumberAfter(line, "frame ");
        if (line.rfind("pause choice ", 0) == 0 && chosen < 0)
        {
            choice = PauseNumberAfter(line, "choice ");
            chosen = PauseNumberAfter(line, "frame ");
        }
    }
    ASSERT_GT(opened, 0) << log;
    ASSERT_GT(chosen, opened) << log;
    EXPECT_EQ(choice, 9) << "pause in the menu resumes";
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    constexpr double kRate = 48000.0;
    constexpr size_t kWindow = 240;
    const size_t from = static_cast<size_t>(opened / 60.0 * kRate), to = static_cast<size_t>(chosen / 60.0 * kRate);
    ASSERT_GT(left.size(), to) << log;
    // 5 ms windows: the tone's strength in each, its bursts' starts and
    // lengths.
    std::vector<double> starts, lengths;
    double loudest = 0.0;
    bool on = false;
    for (size_t i = from; i + kWindow <= to; i += kWindow)
    {
        const double a = zeruz_test::ToneAmplitude(left, i, kWindow, 1760.0, kRate);
        if (a > 0.1 && !on)
        {
            starts.push_back(i / kRate);
            lengths.push_back(0.0);
        }
        if (a > 0.1)
        {
            lengths.back() += kWindow / kRate;
            loudest = std::max(loudest, a);
        }
        on = a > 0.1;
    }
    ASSERT_EQ(starts.size(), 4u) << "one tone for each move, none at the ends";
    EXPECT_NEAR(starts[1] - starts[0], 1.0, 0.05) << "nothing for the push at the top";
    EXPECT_NEAR(starts[2] - starts[1], 0.5, 0.05);
    EXPECT_NEAR(starts[3] - starts[2], 0.5, 0.05);
    for (double l : lengths)
    {
        EXPECT_NEAR(l, 0.08, 0.011) << "the move sound's 80 ms";
    }
    EXPECT_NEAR(loudest, 0.5, 0.1) << "the tone at half strength";
    // Where the pushes at the ends fell, half a second after the first
    // move and after the last, the capture holds no tone (the page
    // music's clicks under the pause, every half second, read below a
    // tenth of the tone's strength there).
    for (double t : {starts[0] + 0.5, starts[3] + 0.5})
    {
        double most = 0.0;
        for (size_t i = static_cast<size_t>((t - 0.1) * kRate); i + kWindow <= static_cast<size_t>((t + 0.2) * kRate); i += kWindow)
            most = std::max(most, zeruz_test::ToneAmplitude(left, i, kWindow, 1760.0, kRate));
        EXPECT_LT(most, 0.05) << "silent at " << t;
    }
}

// A page's score rows on a 1280 x 720 screen (1.5 units a pixel): a save
// opening the carousel on page 1, the title's first option bringing it
// (data/events/frontend-return.events, shot before its move at 13 s).
// Page 1's third threshold row, 1000, starts at (480, -240) units, pixel
// (960, 520), and extends right.  The row's quads are the presentation
// record's 64 x 96 units, 52 apart (data/descriptions/
// presentation-tunables.txt), the most significant digit at the row's
// start; each shows its cell of the front end's atlas (DejaVu Sans Bold,
// 640 x 192, two rows).  Between two neighbours, the columns where
// neither quad's cell holds ink (by the atlas: the 1 and the first 0; the
// face's 0s are wider and still meet) show no digit, and each digit's
// inked texels show white.
TEST(PlayerBinary, APagesScoreRowShowsItsDigitsApartAtTheRecordsSpacing)
{
    constexpr int32_t kThreshold = 1000;
    constexpr float kUnitsPerPixel = 1.5f, kWidthUnits = 64.0f, kHeightUnits = 96.0f, kSpacing = 52.0f;
    constexpr float kStartX = 640.0f + 480.0f / kUnitsPerPixel, kRowY = 360.0f + 240.0f / kUnitsPerPixel;
    zeruz_test::TempDir dir;
    const std::string documents = dir.File("sandbox") + "/Documents";
    ASSERT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(documents)).c_str()), 0);
    PauseWriteSave(documents + "/save_%23local.dat", {{2, 3}, {5, 1}, {6, 2}, {15, 1}, {16, 1}, {17, 1}, {18, 1}});
    const std::string shot = dir.File("page.png");
    int raw = 0;
    const std::string log = PauseRunPlayer(dir, "DemoFrontEnd", "frontend-return.events", 765, {{760, shot}}, &raw, "", false, "1280x720");
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const zeruz_test::Png png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png.read) << log;
    ASSERT_EQ(png.width, 1280);
    ASSERT_EQ(png.height, 720);

    DigitAtlas atlas;
    std::string error;
    ASSERT_TRUE(RenderDigitAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 640, 192, 2, atlas, error)) << error;
    const std::string digits = std::to_string(kThreshold);
    const int n = int(digits.size());
    // The most ink any texel column of digit D's cell holds, the cell's
    // columns left to right (the quad's u).
    auto columnInk = [&](int d, int column) {
        int most = 0;
        for (int y = 0; y < atlas.CellHeight(); ++y)
            most = std::max(most, int(atlas.At(d * atlas.CellWidth() + column, y)));
        return most;
    };
    const float hw = kWidthUnits / kUnitsPerPixel * 0.5f, hh = kHeightUnits / kUnitsPerPixel * 0.5f;
    // Digit i counts from the least significant, the last on the row.
    auto centre = [&](int i) { return kStartX + kSpacing / kUnitsPerPixel * float(n - 1 - i); };
    // Which cell column screen column X falls in for digit i's quad, or -1
    // outside it.
    auto cellColumn = [&](int i, int x) {
        const float u = (float(x) + 0.5f - (centre(i) - hw)) / (2.0f * hw);
        return u < 0.0f || u >= 1.0f ? -1 : int(u * float(atlas.CellWidth()));
    };
    int gapColumns = 0, gapInk = 0, white = 0, inked = 0;
    for (int i = 0; i + 1 < n; ++i)
    {
        const int right = digits[size_t(n - 1 - i)] - '0', left = digits[size_t(n - 2 - i)] - '0';
        for (int x = int(centre(i + 1)); x < int(centre(i)); ++x)
        {
            // Clear of both cells' ink by the atlas, a texel either side
            // for the filtering.
            bool clear = true;
            for (int k = -1; k <= 1; ++k)
            {
                const int a = cellColumn(i, x), b = cellColumn(i + 1, x);
                if (a >= 0 && a + k >= 0 && a + k < atlas.CellWidth() && columnInk(right, a + k) > 0)
                    clear = false;
                if (b >= 0 && b + k >= 0 && b + k < atlas.CellWidth() && columnInk(left, b + k) > 0)
                    clear = false;
            }
            if (!clear)
                continue;
            ++gapColumns;
            for (int y = int(kRowY - hh); y < int(kRowY + hh); ++y)
                gapInk += png.At(x, y)[0] > 128 ? 1 : 0;
        }
    }
    EXPECT_GE(gapColumns, 2) << "the atlas leaves columns between the 1 and the 0 at this spacing";
    EXPECT_EQ(gapInk, 0) << "nothing drawn between the digits";
    for (int i = 0; i < n; ++i)
    {
        const int d = digits[size_t(n - 1 - i)] - '0';
        for (int y = int(kRowY - hh) + 2; y < int(kRowY + hh) - 2; ++y)
            for (int x = int(centre(i) - hw) + 2; x < int(centre(i) + hw) - 2; ++x)
            {
                const float u = (float(x) + 0.5f - (centre(i) - hw)) / (2.0f * hw), v = ((kRowY + hh) - (float(y) + 0.5f)) / (2.0f * hh);
                const int cx = int(u * float(atlas.CellWidth())), cy = int(v * float(atlas.CellHeight()));
                // Well inside the glyph: its texel and the ones about it full.
                bool full = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                    {
                        const int tx = std::clamp(cx + dx, 0, atlas.CellWidth() - 1), ty = std::clamp(cy + dy, 0, atlas.CellHeight() - 1);
                        full = full && atlas.At(d * atlas.CellWidth() + tx, ty) == 255;
                    }
                if (!full)
                    continue;
                ++inked;
                const uint8_t* p = png.At(x, y);
                white += p[0] > 215 && p[1] > 215 && p[2] > 215 ? 1 : 0;
            }
    }
    EXPECT_GT(inked, 100 * n);
    EXPECT_GE(white, inked * 95 / 100) << "the digits' ink where the atlas has it";
}

// The last page of the first set finished for the first time: a save with
// unlock progress 22 (value 16) opens the carousel on page 23 (value 15),
// whose level the road's presses play through.  Its result queues the
// unlock of kind 1, which raises the progress to 23; the way back holds
// on page 23, faded with its rows, while the queued
// unlock's dialog (its frame, bar, icon and header) plays, and the queue filled by the final page
// ends in the title's opening, whose splash stands in front of the
// stage until the logo, no page.
TEST(PlayerBinary, TheFinalPagesFirstFinishQueuesItsUnlockAndEndsInTheTitlesOpening)
{
    zeruz_test::TempDir dir;
    const std::string documents = PauseWriteFinalPageSave(dir, 0);
    const std::string opened = dir.File("opened.png"), held = dir.File("held.png"), dialog = dir.File("dialog.png"), title = dir.File("title.png");
    int raw = 0;
    const std::string log =
        PauseRunPlayer(dir, "DemoFrontEnd", "frontend-road.events", 2697, {{680, opened}, {2192, held}, {2252, dialog}, {2692, title}}, &raw, "", true);
    ASSERT_EQ(PauseFinalPageFault(raw, log), "") << log;
    EXPECT_TRUE(zeruz_test::ScriptLines(log, Game::kSongUnlockLogPrefix).empty()) << "no next page to unlock";
    const std::string record = zeruz_test::ReadFile(documents + "/save_%23local.dat");
    ASSERT_EQ(record.size(), 1964u);
    EXPECT_EQ(PauseRecordWord(record, 144), 23) << "unlock progress";

    const zeruz_test::Png first = zeruz_test::ReadPng(opened), hold = zeruz_test::ReadPng(held), shown = zeruz_test::ReadPng(dialog),
                          end = zeruz_test::ReadPng(title);
    ASSERT_TRUE(first.read && hold.read && shown.read && end.read) << log;
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 180);
    // Page 23 at rest before its level starts (the press of 11.5 s):
    // its plate, no best score yet.
    EXPECT_EQ(PauseCountNear(first, 67, 120, 73, 126, 40, 160, 80, 2), 6 * 6) << "page 23's plate";
    EXPECT_EQ(PauseCountNear(first, 210, 44, 250, 56, 255, 255, 255, 40), 0);
    // Held while the presentation plays: page 23 has faded with its plate
    // and its score rows (which follow the menu's alpha), no title yet.
    EXPECT_EQ(PauseCountNear(hold, 67, 120, 73, 126, 40, 160, 80, 2), 0) << "page 23's plate has faded";
    EXPECT_EQ(PauseCountNear(hold, 210, 44, 250, 56, 255, 255, 255, 40), 0) << "no best-score row without its page";
    EXPECT_EQ(PauseCountNear(hold, 267, 7, 313, 40, 230, 153, 26, 3), 0);
    // The album's dialog in its idle phase (level complete near frame
    // 2034, once the song's 1.5 s leave from frame 1942 has played out; the
    // dialog's clock passes 0 about 75 frames later; shown 1 s,
    // held 3 s), kPauseDialog's probes.
    ExpectPauseDialog(shown, "the album's");
    ExpectPauseDialogHeader(shown, "Unlock Album", "the album's");
    // The title's opening: its splash (violet, 89 26 115) in front of
    // everything, no page, no dialog.
    ExpectPauseTitleOpening(end);
    EXPECT_EQ(PauseCountNear(end, 210, 44, 250, 56, 255, 255, 255, 40), 0) << "no best-score row";
}

// Two queued unlocks: the save of the final page's case with every song's
// best score at its first threshold (3000), so the first finish of page 23
// queues the album (kind 1) and, every song ranked, the hardcore album
// (kind 2) after it (bin/DemoFrontEndUnlock, whose reveal sounds of kinds
// 1 and 2 are 0.1 s tones of 1320 and 2640 Hz).  The dialog plays twice,
// each reveal sound once as its clock passes 0, the second one the
// dialog's 5 s (shown 1 s, held 3 s, hidden 1 s) and a frame after the
// first; the progress ends at 24; the queue filled by the final page ends
// in the title's opening.
TEST(PlayerBinary, TwoQueuedUnlocksPlayTheDialogTwiceEachWithItsRevealSoundThenTheTitlesOpening)
{
    zeruz_test::TempDir dir;
    const std::string documents = PauseWriteFinalPageSave(dir, 3000);
    const std::string wav = dir.File("out.wav"), album = dir.File("album.png"), hardcore = dir.File("hardcore.png"), title = dir.File("title.png");
    int raw = 0;
    const std::string log = PauseRunPlayer(dir, "DemoFrontEndUnlock", "frontend-road.events", 2837, {{2252, album}, {2552, hardcore}, {2832, title}}, &raw,
                                           " --audio-wav " + zeruz_test::Quote(wav), true);
    ASSERT_EQ(PauseFinalPageFault(raw, log), "") << log;
    const std::string record = zeruz_test::ReadFile(documents + "/save_%23local.dat");
    ASSERT_EQ(record.size(), 1964u);
    EXPECT_EQ(PauseRecordWord(record, 144), 24) << "the hardcore album's progress, the album's not taken back";

    // Each reveal tone's bursts of its 0.1 s in 5 ms windows (the level's
    // end sounds a quarter second of other music near 1320 Hz).
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    ASSERT_GT(left.size(), 48000u * 30) << log;
    constexpr double kRate = 48000.0;
    constexpr size_t kWindow = 240;
    auto bursts = [&](double frequency)
    {
        std::vector<double> starts;
        size_t from = 0;
        bool on = false;
        for (size_t i = 0; i + kWindow <= left.size(); i += kWindow)
        {
            const bool now = zeruz_test::ToneAmplitude(left, i, kWindow, frequency, kRate) > 0.2;
            if (now && !on)
                from = i;
            if (on && !now && std::fabs((i - from) / kRate - 0.1) < 0.011)
                starts.push_back(from / kRate);
            on = now;
        }
        return starts;
    };
    const std::vector<double> first = bursts(1320.0), second = bursts(2640.0);
    ASSERT_EQ(first.size(), 1u) << "the album's reveal once";
    ASSERT_EQ(second.size(), 1u) << "the hardcore album's reveal once";
    // The second dialog's reveal is asked for once the first has run its
    // 5 s on the 1/60 s frame clock, on the frame that reaches them or the
    // next; each sound starts at the first mix block (1024 samples) after
    // the frame that asks for it, so the two starts stand that far apart
    // give or take a block, and a window of the search.
    constexpr double kBlock = 1024.0 / kRate, kSearch = double(kWindow) / kRate;
    EXPECT_GE(second[0] - first[0], 5.0 - kBlock - kSearch) << "the second dialog after the first's 5 s";
    EXPECT_LE(second[0] - first[0], 5.0 + 1.0 / 60.0 + kBlock + kSearch) << "the second dialog after the first's 5 s";

    const zeruz_test::Png a = zeruz_test::ReadPng(album), b = zeruz_test::ReadPng(hardcore), end = zeruz_test::ReadPng(title);
    ASSERT_TRUE(a.read && b.read && end.read) << log;
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(a.height, 180);
    // Both dialogs in their idle phase: the navy frame, the bar, the icon.
    ExpectPauseDialog(a, "the album's");
    ExpectPauseDialog(b, "the hardcore album's");
    // The headers, centred about 60 units (pixel 170): "Unlock Album"
    // between about -135 and 260 units (pixels 137..203), "Unlock
    // Hardcore Album" reaching out to -280 and 400 (113..227).
    ExpectPauseDialogHeader(a, "Unlock Album", "the album's");
    ExpectPauseDialogHeader(b, "Unlock Hardcore Album", "the hardcore album's");
    for (int x0 : {110, 207})
        EXPECT_EQ(PauseCountNear(a, x0, 70, x0 + 23, 84, 255, 255, 255, 40), 0) << "the album's header is the shorter, at " << x0;
    ExpectPauseTitleOpening(end);
}

// Page 2 without a preview clip (bin/DemoFrontEndNoPreview, with the
// unlock channel's 1760 Hz tone; data/events/frontend-road.events): back
// from page 1's level through transition 8, page 2's unlock still reveals
// it, the channel sounding its two seconds, but schedules nothing: no
// preview logged and no click of the preview's strength in the three
// seconds from the reveal.
TEST(PlayerBinary, TheSongUnlockOfAPageWithoutAPreviewClipSchedulesNothing)
{
    zeruz_test::TempDir dir;
    const PausePreviewRun run = PauseRunToPreview(dir, "DemoFrontEndNoPreview", 2300, "");
    const std::string &log = run.log, &wav = run.wav;
    ASSERT_TRUE(run.exited) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_EQ(run.previews, 0u) << "nothing scheduled";
    bool back = false;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTransitionLogPrefix))
        back = back || std::atoi(line.c_str()) == 8;
    EXPECT_TRUE(back) << log;
    constexpr double kRate = 48000.0;
    constexpr size_t kWindow = 300;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    ASSERT_GT(left.size(), 48000u * 30) << log;
    double onset = -1.0, end = -1.0;
    for (size_t i = 0; i + kWindow <= left.size(); i += kWindow)
        if (zeruz_test::ToneAmplitude(left, i, kWindow, 1760.0, kRate) > 0.15)
        {
            if (onset < 0.0)
                onset = i / kRate;
            end = (i + kWindow) / kRate;
        }
    ASSERT_GT(onset, 0.0) << "the reveal's channel";
    EXPECT_NEAR(end - onset, 2.0, 0.05) << "for the reveal's two seconds";
    // The tone (0.3) stays below 0.75; a preview click (0.8) over it
    // would not.
    const size_t from = static_cast<size_t>(onset * kRate), to = std::min(left.size(), static_cast<size_t>((onset + 3.0) * kRate));
    double loudest = 0.0;
    for (size_t i = from; i < to; ++i)
        loudest = std::max(loudest, std::fabs(left[i]));
    EXPECT_LT(loudest, 0.75) << "no preview click";
}

// The struggling road (PauseStruggleRun to tick 1500, before its A):
// page 1's level asks for a required timed action 1 1/3 s
// into the level, which nothing presses.  Each run fails as its late span
// runs out (level time 2.0 s), the crash's transition plays (0.5 s on this
// road) and the level restarts; the third failure at the same level time
// makes the run a struggle: the flow's crash state offers the skip dialog
// (front-end state 6) as the crash's transition ends, and the dialog holds the crash state and
// the restart while it waits for a choice.  So no fourth failure and no
// restart follow, and the level stands frozen under the dialog, its
// picture no longer covered by the crash's overlay: beside the dialog the
// shots a few seconds apart are the same picture.  The dialog (its first
// showing) stands on its navy card: its lines from the front end's text
// table come first, then its three options, option 5 highlighted.
TEST(PlayerBinary, ThreeFailuresAtTheSameLevelTimeOfferTheSkipDialogWhichHoldsTheRestart)
{
    // The road to tick 1500, before the A that closes the dialog.
    const zeruz_test::SharedRun struggle = PauseStruggleRun();
    ASSERT_TRUE(struggle.Succeeded()) << struggle.log;
    const std::string log = zeruz_test::LogUpToTick(struggle.log, 1500);
    ASSERT_FALSE(log.empty()) << struggle.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const std::string early = struggle.File("early.png"), late = struggle.File("late.png");
    const PauseStruggle run = PauseReadStruggle(log);
    const std::vector<double>& crashLevelTimes = run.crashLevelTimes;
    const std::vector<int>&crashFrames = run.crashFrames, &restartFrames = run.restartFrames, &requiredFrames = run.requiredFrames;
    ASSERT_EQ(crashFrames.size(), 3u) << log;
    EXPECT_EQ(requiredFrames.size(), 3u) << "the action opens once each run";
    EXPECT_EQ(restartFrames.size(), 2u) << "only the first two failures restart the level";
    for (size_t i = 0; i < crashLevelTimes.size(); ++i)
    {
        EXPECT_NEAR(crashLevelTimes[i], 2.0, 0.05) << "failure " << i + 1 << " as the late span runs out";
    }
    const int skip = PauseNumberAfter(log, "[TitleDriver] skip dialog at frame ");
    ASSERT_GT(skip, crashFrames[2]) << log;
    EXPECT_EQ(log.find("[TitleDriver] skip dialog at frame ", log.find("[TitleDriver] skip dialog at frame ") + 1), std::string::npos) << "offered once";
    // The crash's picture plays out first: the dialog opens in the step
    // the crash's transition ends in, as long after the failure as the
    // first failure's transition took to give the level back.
    ASSERT_FALSE(run.idleFrames.empty()) << log;
    EXPECT_EQ(skip - crashFrames[2], run.idleFrames[0] - crashFrames[0]) << log;
    EXPECT_GT(skip - crashFrames[2], 1) << "not at once";
    const zeruz_test::Png a = zeruz_test::ReadPng(early), b = zeruz_test::ReadPng(late);
    ASSERT_TRUE(a.read && b.read) << log;
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(a.height, 180);
    // The dialog's card, 1100 x 760 units about the centre, is pixels
    // 68.3..251.7 x 26.7..153.3; beside it the level shows, held.
    const auto outsideCard = [](int x, int y) { return x < 66 || x > 254 || y < 24 || y > 156; };
    int lit = 0, differing = 0, outside = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
        {
            if (!outsideCard(x, y))
                continue;
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            ++outside;
            lit += p[0] + p[1] + p[2] > 60 ? 1 : 0;
            differing += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 6 ? 1 : 0;
        }
    EXPECT_GT(lit, outside / 2) << "the level shows, not the crash's cover";
    EXPECT_LT(differing, outside / 100) << "the level stands still under the dialog";
    for (const zeruz_test::Png* shot : {&a, &b})
    {
        EXPECT_GT(PauseCountNear(*shot, 71, 29, 249, 37, 20, 30, 70, 8), 178 * 8 * 9 / 10) << "the navy card under the lines";
        EXPECT_GT(PauseCountNear(*shot, 71, 93, 83, 151, 20, 30, 70, 8), 12 * 58 * 9 / 10) << "the navy card beside the options";
    }
    const auto ink = [](const zeruz_test::Png& shot, int row) { return PauseSkipInk(shot, row); };
    // The first showing: 2.2 s in (frame 1350), line 2 is out (its reveal
    // starts after SkipIntro.TextDelay, 1 s), line 3 waits for the prompt
    // 2.5 s after that and the options for line 3: none of their ink yet.
    // (The counts of 480 x 270, 40 and 10, scaled by (180 / 270)^2 to 17
    // and 5.)
    EXPECT_GT(ink(a, 43).white, 17) << "line 2 revealed";
    EXPECT_LT(ink(a, 58).white, 5) << "line 3 not yet";
    for (int row : {88, 110, 132})
    {
        const PauseInk early3 = ink(a, row);
        EXPECT_LT(early3.selected + early3.plain + early3.white, 5) << "no option before line 3, row " << row;
    }
    // 5 s in (frame 1520): both lines, and the options faded in with
    // option 5 (the entry's selection) in the selected colour, 4 and 6 in
    // the not-selected one.
    EXPECT_GT(ink(b, 43).white, 17) << "line 2";
    EXPECT_GT(ink(b, 58).white, 17) << "line 3";
    for (const auto& [row, id] : {std::pair{88, 4}, std::pair{110, 5}, std::pair{132, 6}})
    {
        const PauseInk options = ink(b, row);
        // The table's texts, at most 11 letters of 48 units, keep within
        // 46.7 pixels of the centre; an unknown key would show itself and
        // the language's name, running nearly across the card.
        int wide = 0;
        for (int y = row - 5; y <= row + 5; ++y)
            for (int x = 87; x <= 233; ++x)
                if (const uint8_t* px = b.At(x, y);
                    (x < 113 || x > 207) && (PauseIsHalfInk(px, kPauseSelected, kPauseCard) || PauseIsHalfInk(px, kPausePlain, kPauseCard)))
                    ++wide;
        EXPECT_EQ(wide, 0) << "option " << id << "'s text is its key's";
        if (id == 5)
        {
            EXPECT_GT(options.selected, 17) << "option 5 highlighted";
            EXPECT_LT(options.plain, 5) << id;
        }
        else
        {
            EXPECT_GT(options.plain, 17) << "option " << id << " in the not-selected colour";
            EXPECT_LT(options.selected, 5) << id;
        }
    }
}

// The struggling road kept at (data/events/frontend-struggle-again.events):
// the skip dialog opens after the third failure as above, and once its
// options are in (25.6 s, frame 1536) A chooses the selected option 5:
// the dialog closes in the first frame past SkipOutro.Duration (1 s),
// the level restarts and fails at the same time again, and the struggle
// offers the dialog a second time as that crash's transition ends.  The first showing
// stored that it was seen (value 10), so the second opens quickly: its
// option plates (600 x 90 units, 100 x 15 pixels about rows 88.3, 110
// and 131.7, lighter than the card) stand from its first frame, which the
// first showing never shows; line 2 follows after a quarter of a second
// and line 3 at once after it; by 1.7 s the options are in, option 5
// highlighted.
TEST(PlayerBinary, KeptTryingTheSkipDialogIsOfferedAgainAndItsSecondShowingStandsOnItsPlatesAtOnce)
{
    const zeruz_test::SharedRun struggle = PauseStruggleRun();
    const std::string& log = struggle.log;
    ASSERT_TRUE(struggle.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const std::string first = struggle.File("first.png"), opened = struggle.File("opened.png"), lined = struggle.File("lined.png"),
                      in = struggle.File("in.png");
    const PauseStruggle run = PauseReadStruggle(log);
    ASSERT_EQ(run.crashFrames.size(), 4u) << log;
    for (size_t i = 0; i < run.crashLevelTimes.size(); ++i)
    {
        EXPECT_NEAR(run.crashLevelTimes[i], 2.0, 0.05) << "failure " << i + 1;
    }
    ASSERT_EQ(run.skipFrames.size(), 2u) << log;
    ASSERT_FALSE(run.idleFrames.empty()) << log;
    const int transition = run.idleFrames[0] - run.crashFrames[0];
    EXPECT_EQ(run.skipFrames[0], run.crashFrames[2] + transition) << log;
    EXPECT_EQ(run.skipFrames[1], run.crashFrames[3] + transition) << "offered again at the fourth failure";
    ASSERT_EQ(run.closeFrames.size(), 1u) << log;
    ASSERT_EQ(run.choices.size(), 1u) << log;
    EXPECT_EQ(run.choices[0], 5) << "A chose the selected option";
    EXPECT_GE(run.choiceFrames[0], 1536) << "chosen by the press";
    EXPECT_LE(run.choiceFrames[0], 1542) << "chosen by the press";
    // The close's clock starts over the frame after the choice and passes
    // 1 s after 60 or 61 more frames (sixtieths summed in floats).
    EXPECT_NEAR(run.closeFrames[0] - run.choiceFrames[0], 1 + 60.5, 1.0) << "the close ends in its first frame past its second";
    ASSERT_EQ(run.restartFrames.size(), 3u) << log;
    EXPECT_GE(run.restartFrames[2], run.closeFrames[0]) << "the restart waits for the close";
    EXPECT_LT(run.restartFrames[2], run.crashFrames[3]);

    const zeruz_test::Png a = zeruz_test::ReadPng(first), b = zeruz_test::ReadPng(opened), c = zeruz_test::ReadPng(lined), d = zeruz_test::ReadPng(in);
    ASSERT_TRUE(a.read && b.read && c.read && d.read) << log;
    ASSERT_EQ(d.width, 320);
    ASSERT_EQ(d.height, 180);
    // The plates' colour (50, 70, 130) at each option's two ends (columns
    // 110..210), 3 pixel columns inside either end and 9 rows about its
    // middle, where no label reaches (the labels keep within 46.7 pixels
    // of the centre).
    const auto plate = [](const zeruz_test::Png& shot, int row) {
        return PauseCountNear(shot, 111, row - 4, 114, row + 5, 50, 70, 130, 8) + PauseCountNear(shot, 207, row - 4, 210, row + 5, 50, 70, 130, 8);
    };
    for (int row : {88, 110, 132})
    {
        EXPECT_EQ(plate(a, row), 0) << "the first showing draws no plate, row " << row;
        for (const zeruz_test::Png* shot : {&b, &c, &d})
        {
            EXPECT_GT(plate(*shot, row), 6 * 9 * 9 / 10) << "the second showing's plate, row " << row;
        }
        const PauseInk labels = PauseSkipInk(b, row, kPausePlate);
        EXPECT_LT(labels.selected + labels.plain + labels.white, 5) << "no label yet, row " << row;
    }
    // 0.1 s in no line; 0.6 s in line 2 alone; 1.7 s in both lines and the
    // options (on their plates), option 5 in the selected colour; the
    // counts of 480 x 270 (40, 10) scaled by (180 / 270)^2 to 17 and 5.
    EXPECT_LT(PauseSkipInk(b, 43).white, 5) << "line 2 not yet";
    EXPECT_GT(PauseSkipInk(c, 43).white, 17) << "line 2 a quarter of a second on";
    EXPECT_LT(PauseSkipInk(c, 58).white, 5) << "line 3 after line 2";
    EXPECT_GT(PauseSkipInk(d, 43).white, 17) << "line 2";
    EXPECT_GT(PauseSkipInk(d, 58).white, 17) << "line 3";
    for (const auto& [row, id] : {std::pair{88, 4}, std::pair{110, 5}, std::pair{132, 6}})
    {
        const PauseInk options = PauseSkipInk(d, row, kPausePlate);
        EXPECT_GT(id == 5 ? options.selected : options.plain, 17) << "option " << id << "'s label";
        EXPECT_LT(id == 5 ? options.plain : options.selected, 5) << "option " << id << "'s label";
    }
}

// The campaign results (bin/DemoFrontEndSecondSet, data/events/frontend-
// second-set.events) on a save with the second set open (unlock progress
// 24): the title menu's third option brings page 24, the cross right page
// 25, whose run starts on page 1's level; A scores across the level's
// timed actions, and the required action the level's actor asks for,
// unpressed, fails the run as its late span runs out 18.5 s in: a run of the special pages ends in its
// results at its first failure.  The flow shows them: the pending level
// result becomes the campaign's total and page 25's best score (song 24's,
// value 188); the post-game stays closed (value 19), as a result was
// still pending, and the campaign's running total (value 13) starts over
// once the results are done.  The score panel on the smallest screen, 6
// units a pixel about the centre (160, 90): its teal backdrop (0.05 0.35
// 0.3) of 1400 x 800 units over pixels 43.3..276.7 x 23.3..156.7, fading in
// over the show (1 s) and out over the hide (1 s) after 4 s held; the title
// from the text table 300 units up (row 40); the total's digits, 60 units
// apart, centred 40 units up (row 83.3).  Then the way
// back (transition 8), Show + Idle + Hide = 6 s after the results began,
// to page 25 with its new best score.
TEST(PlayerBinary, ARunFromTheSecondSetThatFailsEndsInTheCampaignResultsWithItsScore)
{
    zeruz_test::TempDir dir;
    const std::string documents = dir.File("sandbox") + "/Documents";
    ASSERT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(documents)).c_str()), 0);
    std::vector<std::pair<int32_t, int32_t>> values = {{2, 3}, {5, 1}, {6, 2}, {15, 23}, {16, 24}, {17, 1}, {18, 1}};
    for (int32_t song = 0; song < 26; ++song)
        for (const auto& v : {std::pair<int32_t, int32_t>{1, 3000}, {2, 2000}, {3, 1000}, {6, 500}})
            values.push_back({20 + 7 * song + v.first, v.second});
    PauseWriteSave(documents + "/save_%23local.dat", values);
    const std::string show = dir.File("show.png"), idle = dir.File("idle.png"), hide = dir.File("hide.png"), back = dir.File("back.png");
    int raw = 0;
    const std::string log =
        PauseRunPlayer(dir, "DemoFrontEndSecondSet", "frontend-second-set.events", 2545, {{2030, show}, {2200, idle}, {2340, hide}, {2540, back}}, &raw, "", true);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    int failure = -1, score = -1;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] "))
        if (int state = -1, frame = -1; std::sscanf(line.c_str(), "flow state %d frame %d", &state, &frame) == 2 && state == 1 && failure < 0)
            failure = frame;
    // The run's score is the HUD's last total before the failure; a failed
    // run is no level end, so the title driver logs no completed level.
    const size_t failed = log.find("[DemoLevel] flow state 1 ");
    ASSERT_NE(failed, std::string::npos) << log;
    for (const std::string& line : zeruz_test::ScriptLines(log.substr(0, failed), Game::kLevelScoreLogPrefix))
        if (line.rfind("score=", 0) == 0)
            score = PauseNumberAfter(line, "score=");
    EXPECT_EQ(log.find(std::string(Game::kTitleDriverLogPrefix) + "level complete"), std::string::npos) << log;
    ASSERT_GT(failure, 0) << log;
    ASSERT_GT(score, 0) << "the level's actions scored";
    std::vector<int> kinds, frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTransitionLogPrefix))
    {
        kinds.push_back(std::atoi(line.c_str()));
        frames.push_back(PauseNumberAfter(line, "frame "));
    }
    // The title's wipe, the page move to 25, the level's start; no other
    // level starts before the results' way back.
    ASSERT_GE(kinds.size(), 4u) << log;
    EXPECT_EQ(std::vector<int>(kinds.begin(), kinds.begin() + 4), (std::vector<int>{1, 6, 7, 8})) << log;
    const int end = frames[3];
    // The results take 6 s after the crash's transition (0.5 s on this
    // road) hands them the clock.
    EXPECT_GE(end - failure, 360 + 20) << log;
    EXPECT_LE(end - failure, 360 + 45) << log;
    const int began = end - 360;

    const std::string record = zeruz_test::ReadFile(documents + "/save_%23local.dat");
    ASSERT_EQ(record.size(), 1964u);
    EXPECT_EQ(PauseRecordWord(record, 16 + 8 * 13), 0) << "the campaign's running total starts over after its results";
    EXPECT_EQ(PauseRecordWord(record, 16 + 8 * (20 + 7 * 24)), score) << "page 25's best score";
    EXPECT_EQ(PauseRecordWord(record, 16 + 8 * 19), 0) << "no post-game with a result pending";

    const zeruz_test::Png a = zeruz_test::ReadPng(show), b = zeruz_test::ReadPng(idle), c = zeruz_test::ReadPng(hide), d = zeruz_test::ReadPng(back);
    ASSERT_TRUE(a.read && b.read && c.read && d.read) << log;
    ASSERT_EQ(b.width, 320);
    ASSERT_EQ(b.height, 180);
    // Held: the backdrop's own colour over the panel outside its texts
    // (below the rank text, 3 pixels inside the panel's edges), black
    // outside it.
    EXPECT_EQ(PauseCountNear(b, 47, 127, 273, 153, 13, 89, 77, 3), 226 * 26) << "the teal backdrop";
    EXPECT_EQ(PauseCountNear(b, 0, 0, 320, 20, 0, 0, 0, 3), 320 * 20) << "nothing above it";
    // Nothing of page 25 over the results: its plate, its best-score row.
    EXPECT_EQ(PauseCountNear(b, 67, 120, 73, 126, 40, 160, 80, 20), 0) << "no page plate";
    // The title's white ink: the columns of rows Y0..Y1 holding a pixel
    // brighter than LEAST in each channel.
    const auto inkColumns = [](const zeruz_test::Png& png, int y0, int y1, int* first, int* last, const int (&least)[3]) {
        *first = 320, *last = -1;
        for (int x = 47; x < 273; ++x)
            for (int y = y0; y < y1; ++y)
                if (const uint8_t* p = png.At(x, y); p[0] > least[0] && p[1] > least[1] && p[2] > least[2])
                {
                    *first = std::min(*first, x), *last = std::max(*last, x);
                    break;
                }
    };
    int first = 0, last = 0;
    inkColumns(b, 33, 47, &first, &last, {200, 200, 200});
    EXPECT_GT(last - first, 66) << "the title";
    // The total centred on the panel: its digits 60 units (10 pixels)
    // apart, each digit's ink centred on its quad and narrower than the
    // spacing, so the ink falls into one run of columns a digit, the runs'
    // middles at 160 + 10 (k - (n - 1) / 2).
    const int digits = static_cast<int>(std::to_string(score).size());
    std::vector<std::pair<int, int>> runs;
    for (int x = 100; x < 220; ++x)
    {
        bool inked = false;
        for (int y = 70; y < 97 && !inked; ++y)
            if (const uint8_t* p = b.At(x, y); p[0] > 200 && p[1] > 200 && p[2] > 200)
                inked = true;
        if (inked && !runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else if (inked)
            runs.push_back({x, x});
    }
    ASSERT_EQ(runs.size(), static_cast<size_t>(digits)) << "one run of ink for each of the total's digits, none touching";
    for (int k = 0; k < digits; ++k)
    {
        EXPECT_NEAR((runs[k].first + runs[k].second + 1) / 2.0, 160.0 + 10.0 * (k - (digits - 1) / 2.0), 1.0) << "digit " << k;
        EXPECT_LT(runs[k].second - runs[k].first + 1, 10) << "digit " << k;
    }
    EXPECT_EQ(PauseCountNear(b, 47, 127, 273, 153, 255, 255, 255, 60), 0) << "no digits elsewhere";
    // The rank text 150 units down (row 115), 56 units (9.33 pixels) to
    // the em in the menu font (advances of 2048 to the em): the total
    // against the page's thresholds 3000, 2000, 1000 earns rank 2,
    // "BRONZE" (8534 wide); ranks 1 and none would be "SILVER" (7285) and
    // "NO RANK" (9331).
    const int rankText = score >= 3000 ? 5804 : score >= 2000 ? 7285 : score >= 1000 ? 8534 : 9331;
    // Its glyphs' ends are mostly partly covered at this size: a column is
    // the text's where a pixel is at least half white over the backdrop
    // (the tolerances, 3 pixels of 480 x 270, scaled by 180 / 270).
    inkColumns(b, 108, 123, &first, &last, {134, 172, 166});
    EXPECT_NEAR(last - first + 1, rankText * 56.0 / 6.0 / 2048.0, 2.0) << "the rank text for " << score;
    EXPECT_NEAR((first + last) / 2.0, 160.0, 2.0) << "the rank text centred";
    // The show's and the hide's fades: the backdrop at the phase's share.
    const double u = (2030 - began) / 60.0, rest = 1.0 - ((2340 - began) / 60.0 - 5.0);
    ASSERT_GT(u, 0.1);
    ASSERT_LT(u, 0.9);
    ASSERT_GT(rest, 0.1);
    ASSERT_LT(rest, 0.9);
    EXPECT_NEAR(a.At(160, 133)[1] / 89.0, u, 0.08) << "fading in";
    EXPECT_NEAR(c.At(160, 133)[1] / 89.0, rest, 0.08) << "fading out";
    // The digits take the results' fade a: white at that share over the
    // backdrop at the same share, 255 a + 13 a (1 - a) in red where their
    // ink lies, nothing brighter, as no two digits' ink overlaps; held,
    // full white.
    const auto over = [](double a, double share) { return 255.0 * a + 13.0 * share * (1.0 - a); };
    const auto digitInk = [](const zeruz_test::Png& png, double single, int* near, int* above) {
        *near = *above = 0;
        for (int y = 75; y < 93; ++y)
            for (int x = 133; x < 187; ++x)
            {
                const int r = png.At(x, y)[0];
                *near += std::abs(r - single) <= 20.0 ? 1 : 0;
                *above += r > single + 20.0 ? 1 : 0;
            }
    };
    for (const auto& [shot, share, what] : {std::tuple{&a, u, "fading in"}, {&c, rest, "fading out"}})
    {
        int nearSingle = 0, brighter = 0;
        digitInk(*shot, over(share, share), &nearSingle, &brighter);
        // 30 pixels of 480 x 270 scaled by (180 / 270)^2: 13.
        EXPECT_GT(nearSingle, 13) << "the digits " << what << " at " << share;
        EXPECT_EQ(brighter, 0) << "the digits " << what << " at " << share;
    }
    int held = 0, heldAbove = 0;
    digitInk(b, 255.0, &held, &heldAbove);
    EXPECT_GT(held, 26) << "the digits held (60 pixels of 480 x 270 scaled)";
    // The level's HUD shows no result text over the results, in the show,
    // held or in the hide: nothing in the no-rank ramp's cyan (90 230 255 at
    // any share) where it would stand, under the counter in the upper left.
    for (const auto& [shot, what] : {std::pair{&a, "show"}, {&b, "idle"}, {&c, "hide"}})
    {
        int cyan = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 43; ++x)
                if (const uint8_t* p = shot->At(x, y); p[2] >= 16 && p[1] * 10 >= p[2] * 7 && p[0] * 2 <= p[2])
                    ++cyan;
        EXPECT_EQ(cyan, 0) << "no result text in the results' " << what;
    }
    // Back on page 25: its plate and caption, its best-score row.
    EXPECT_EQ(PauseCountNear(d, 67, 120, 73, 126, 40, 160, 80, 2), 6 * 6) << "page 25's plate";
    // 60 pixels of 480 x 270 scaled by (180 / 270)^2: 26.
    EXPECT_GT(PauseCountNear(d, 210, 44, 250, 56, 255, 255, 255, 40), 26) << "its best-score row";
    EXPECT_EQ(PauseCountNear(d, 47, 100, 60, 153, 13, 89, 77, 3), 0) << "the results have gone";
}
