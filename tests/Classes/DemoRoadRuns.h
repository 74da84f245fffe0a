// The demo's and the game's whole roads, each played once by the player for
// every case that looks at it (SharedPlayerRun.h): thousands of frames
// each, the longest runs of the player cases.  Each logs its frame times
// (--trace-time), so that a case can read the log as far as its own last
// frame (LogUpToTick), and captures its sound at 48 kHz as {run}/out.wav.
#pragma once

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/support/TempDir.h"

#include "game/frontend/TitleDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zeruz_test
{
struct RoadRunMaking
{
    // `options` without the frame count: the shared run plays `frames`;
    // the cases that judge the road itself look at its first
    // `judgedFrames`, so a second run beside it need play no more (its
    // shots all come before them).
    std::string bundle, options;
    std::vector<std::pair<std::string, std::string>> inputs;
    int frames = 0, judgedFrames = 0;
    // Shots past the judged frames: only the shared run, which plays that
    // far, takes them.
    std::string lateShots;
};

// The game time a road's level started at, from the title driver's log
// ("level started at"); -1 without one.
inline double LevelStartedAt(const std::string& log)
{
    static const std::string kStarted = "level started at ";
    double started = -1.0;
    for (const std::string& line : ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (line.rfind(kStarted, 0) == 0)
            started = std::atof(line.c_str() + kStarted.size());
    return started;
}

// The capture's time of the level's first frame in a road's run, the
// "dsp=" the title driver logs as the level starts; -1 without one.
inline double LevelStartDsp(const std::string& log)
{
    for (const std::string& line : ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (const size_t at = line.find(" dsp="); line.rfind("level started at ", 0) == 0 && at != std::string::npos)
            return std::atof(line.c_str() + at + 5);
    return -1.0;
}

// The level time a shot at a tick of a road's run shows: the traced game
// time (--trace-time) of the frame the tick presents (tick + 2) less the
// level's start; -1 when the run logged neither.
inline double RoadLevelAtTick(const std::string& log, int tick)
{
    const double started = LevelStartedAt(log), at = TracedFrameTimes(log, tick + 3)[size_t(tick + 2)];
    return started < 0.0 || at < 0.0 ? -1.0 : at - started;
}

// What the title's driver logged of its last level: the scene and page of
// its launch ("scene=... page=N"), its score, best, saved flag and the
// frame its leave started (-1 each without one).
struct DriverLevel
{
    std::string launched;
    int score = -1, best = -1, saved = -1, leave = -1;
};
inline DriverLevel DriverLevelOf(const std::string& log)
{
    DriverLevel level;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (line.rfind("launch at ", 0) == 0 && line.find("scene=") != std::string::npos)
            level.launched = line.substr(line.find("scene="));
        else if (line.rfind("level complete at ", 0) == 0)
        {
            level.score = static_cast<int>(zeruz_test::NumberAfter(line, "score="));
            level.best = static_cast<int>(zeruz_test::NumberAfter(line, "best="));
            level.saved = static_cast<int>(zeruz_test::NumberAfter(line, "saved="));
            level.leave = static_cast<int>(zeruz_test::NumberAfter(line, "leave-frame="));
        }
    return level;
}

// The frames at which the title driver took the title back from a level
// the flow quit itself.
inline std::vector<int> QuitFrames(const std::string& log)
{
    std::vector<int> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (int frame = -1; std::sscanf(line.c_str(), "quit to the title at frame %d", &frame) == 1)
            frames.push_back(frame);
    return frames;
}

// The events script of that name under data/events/, as a run's input.
inline std::pair<std::string, std::string> RoadEventsInput(const char* name)
{
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    return {name, ReadFile(source.substr(0, source.rfind("data/descriptions/")) + "data/events/" + name)};
}

inline std::string RoadShots(const std::vector<std::pair<int, const char*>>& shots)
{
    std::string options;
    for (const auto& [tick, name] : shots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + name;
    return options;
}

// The front end's road on a pad on the smallest screen (320 x 180, 6
// reference units a pixel): data/events/frontend-results.events, the
// presses of frontend-road.events and a left on the pad at 38.55 s.  The
// title, the first song set's wipe, page 1, its level, the flow's leave at
// its song's end (1942 to 2034) and the way back to page 2 by tick 2297,
// as far as the cases that judge the road look; page 2 at rest by 2312,
// the left back to page 1, at rest by 2492; the sound
// cases hear its whole 60 s, 3600 ticks.  A shot at each tick of
// kFrontEndRoadShots before the run's end, as {run}/<tick>.png (700 and
// 710 during page 1's level start).
// `hostOptions` lead the options (the Metal stand-in's switch, for a run
// set beside the shared one); `frames` is the run's length.
inline constexpr int kFrontEndRoadJudgedTicks = 2297;
inline constexpr int kFrontEndRoadShots[] = {300, 480, 572, 600, 660, 700, 710, 754, 766, 779, 900, 1200, 1960, 2020, 2176, 2296, 2312, 2492};
inline RoadRunMaking FrontEndRoadMaking(const std::string& hostOptions = "", int frames = 3600)
{
    const int judged = std::min(frames, kFrontEndRoadJudgedTicks);
    std::string shots, lateShots;
    for (int tick : kFrontEndRoadShots)
        if (tick < frames)
            (tick < judged ? shots : lateShots) += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return {"DemoFrontEnd",
            hostOptions + "--trace-time --events {run}/frontend-results.events --audio-wav {run}/out.wav" + kSharedSmallDeviceOption + shots,
            {SharedSmallDeviceInput(), RoadEventsInput("frontend-results.events")},
            frames,
            judged,
            lateShots};
}

// The game's road (bin/Game through data/events/demo-level.events, the
// road scripts/run.sh plays) on the smallest screen, 60 s (3600 ticks):
// the boot, the title, the first page's level (its song over by tick
// 2200), its result through the flow's leave, the carousel back by tick
// 2400 (as far as the picture cases look) and the unlocked second page.
// Shots: boot.png, title.png, carousel.png, judged.png, level.png,
// result.png, hidden.png, back.png and page2.png at the ticks below, ring.png and
// rung.png a second and a half past the judged hit (kGameRingShots), and the Metal comparison's opening (300),
// title (600) and level (1200) as <tick>.png; its tick 900 is
// carousel.png.  `hostOptions` lead the options (the Metal stand-in's
// switch, for a run set beside the shared one); `frames` is the run's
// length, and only the shots before it are asked for.
inline constexpr int kGameRoadTicks = 3600, kGameRoadPictureTicks = 2400;
inline constexpr int kGameBootShot = 100, kGameTitleShot = 740, kGameCarouselShot = 900, kGameJudgedShot = 1440, kGameLevelShot = 2086,
                     kGameResultShot = 2200, kGameResultHiddenShot = 2260, kGameBackShot = 2394;
// The second page at rest long after its unlock's reveal (50 s).
inline constexpr int kGamePageTwoShot = 3000;
// Two moments of the level's start fade, about 0.5 s and 1 s into it,
// and the level just after it, 1.75 s in.
inline constexpr int kGameStartFadeShots[3] = {1013, 1043, 1088};
// The second timed action's hit (frame 1414) 58 frames old, its square
// gone and its 1.5 s wave running, and 98 frames old, the wave over.
inline constexpr int kGameRingShots[2] = {1470, 1510};
inline constexpr std::pair<int, const char*> kGameRoadShots[] = {{kGameBootShot, "boot.png"},     {300, "300.png"},
                                                                  {600, "600.png"},               {kGameTitleShot, "title.png"},
                                                                  {kGameCarouselShot, "carousel.png"}, {1200, "1200.png"},
                                                                  {kGameJudgedShot, "judged.png"}, {kGameLevelShot, "level.png"},
                                                                  {kGameResultShot, "result.png"}, {kGameStartFadeShots[0], "fade0.png"},
                                                                  {kGameStartFadeShots[1], "fade1.png"}, {kGameStartFadeShots[2], "faded.png"},
                                                                  {kGameRingShots[0], "ring.png"}, {kGameRingShots[1], "rung.png"},
                                                                  {kGameResultHiddenShot, "hidden.png"}, {kGameBackShot, "back.png"},
                                                                  {kGamePageTwoShot, "page2.png"}};
// The first song's aim strike, about 12.9 s into the level: a shot at
// every tick of its stretch, as strike<tick>.png.
inline constexpr int kGameStrikeShotsFrom = 1750, kGameStrikeShotsTo = 1808;
// The first song's speed pad just before it shows (6 s into the level),
// growing and standing whole, as pad<tick>.png.
inline constexpr int kGamePadShots[3] = {1330, 1356, 1385};
// The frame whose alive script components the run prints (mid first level).
inline constexpr int kGameComponentsFrame = kGameJudgedShot;
inline RoadRunMaking GameRoadMaking(const std::string& hostOptions = "", int frames = kGameRoadTicks, const std::string& bundle = "Game")
{
    std::vector<std::pair<int, const char*>> shots;
    for (const auto& shot : kGameRoadShots)
        if (shot.first < frames)
            shots.push_back(shot);
    std::string strikeShots;
    if (kGameComponentsFrame < frames)
        strikeShots += " --print-components-at " + std::to_string(kGameComponentsFrame);
    for (int tick = kGameStrikeShotsFrom; tick <= kGameStrikeShotsTo && tick < frames; ++tick)
        strikeShots += " --screenshot-at " + std::to_string(tick) + ":{run}/strike" + std::to_string(tick) + ".png";
    for (int tick : kGamePadShots)
        if (tick < frames)
            strikeShots += " --screenshot-at " + std::to_string(tick) + ":{run}/pad" + std::to_string(tick) + ".png";
    return {bundle,
            hostOptions + "--trace-time --events {run}/demo-level.events --audio-wav {run}/out.wav" + kSharedSmallDeviceOption + RoadShots(shots) +
                strikeShots,
            {SharedSmallDeviceInput(), RoadEventsInput("demo-level.events")},
            frames,
            frames,
            ""};
}

// The game's road with its first song failed at the level's required
// action and played again (data/events/demo-level-fail.events) on the
// smallest screen: 2700 ticks (45 s), past the restarted level's result
// and the carousel's return, with its sound.  Shots of the level just
// before its crash (frame 1354, as the action's late span runs out), just after it and once it has restarted
// (kGameCrashShots: prompt.png, crash.png, restarted.png), and late in the
// crash's freeze, its shake over (kGameFrozenShot: frozen.png).  `frames`
// shortens the run, `bundle` plays another build of the game.
inline constexpr int kGameCrashShots[3] = {1350, 1360, 1430};
inline constexpr int kGameFrozenShot = 1400;
inline RoadRunMaking GameFailRoadMaking(int frames = 2700, const std::string& bundle = "Game")
{
    const std::string shots = RoadShots({{kGameCrashShots[0], "prompt.png"}, {kGameCrashShots[1], "crash.png"}, {kGameFrozenShot, "frozen.png"},
                                         {kGameCrashShots[2], "restarted.png"}});
    return {bundle,
            std::string("--trace-time --events {run}/demo-level-fail.events --audio-wav {run}/out.wav") + kSharedSmallDeviceOption + shots,
            {SharedSmallDeviceInput(), RoadEventsInput("demo-level-fail.events")},
            frames,
            frames,
            ""};
}

// The title's tap into the song level (data/events/title-tap.events) on
// bin/DemoRoad, 1400 ticks on the smallest screen (320 x 180, 6 reference
// units a pixel): the level to its end and back on the title.
// Shots: early.png 150, before.png 238, after.png 300, mid.png 900 and
// rider<tick>.png
// every kTitleTapRiderShotStep ticks from kTitleTapFirstRiderShot to
// kTitleTapLastRiderShot.
inline constexpr int kTitleTapFirstRiderShot = 1100, kTitleTapLastRiderShot = 1320, kTitleTapRiderShotStep = 20;
inline RoadRunMaking TitleTapRoadMaking()
{
    std::string riders;
    for (int tick = kTitleTapFirstRiderShot; tick <= kTitleTapLastRiderShot; tick += kTitleTapRiderShotStep)
        riders += " --screenshot-at " + std::to_string(tick) + ":{run}/rider" + std::to_string(tick) + ".png";
    return {"DemoRoad",
            std::string("--trace-time --events {run}/title-tap.events --audio-wav {run}/out.wav") + kSharedSmallDeviceOption +
                RoadShots({{150, "early.png"}, {238, "before.png"}, {300, "after.png"}, {900, "mid.png"}}) + riders,
            {SharedSmallDeviceInput(), RoadEventsInput("title-tap.events")},
            1400,
            1400,
            ""};
}

// The level's result on the flow's score counter on the smallest screen
// (320 x 180, 6 units a pixel), in the upper left: the digits (rows 4..18
// of columns 0..40) in the no-rank ramp's solid colour (90, 230, 255), the
// rank text under them (rows 20..30), whose thin glyphs are mostly partly
// covered (that colour at above half coverage over what lies behind: black,
// or the `backdrop` shot's pixel where one is given), and the white of a
// running count anywhere in rows 0..32.
struct ResultCounterInk
{
    int digits = 0, rank = 0, white = 0;
};
inline ResultCounterInk NoRankResultInk(const Png& shot, const Png* backdrop = nullptr)
{
    ResultCounterInk ink;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const uint8_t* p = shot.At(x, y);
            static const uint8_t kBlack[3] = {0, 0, 0};
            const uint8_t* b = backdrop != nullptr ? backdrop->At(x, y) : kBlack;
            // Coverage from the blue channel, which the ink fills.
            const double k = b[2] < 255 ? (p[2] - b[2]) / (255.0 - b[2]) : 0.0;
            if (y >= 4 && y < 18 && std::abs(p[0] - 90) <= 4 && std::abs(p[1] - 230) <= 4 && std::abs(p[2] - 255) <= 4)
                ++ink.digits;
            if (y >= 20 && y < 30 && k > 0.5 && std::abs(p[0] - (b[0] + (90.0 - b[0]) * k)) <= 4 && std::abs(p[1] - (b[1] + (230.0 - b[1]) * k)) <= 4)
                ++ink.rank;
            if (std::abs(p[0] - 255) <= 10 && std::abs(p[1] - 255) <= 10 && std::abs(p[2] - 255) <= 10)
                ++ink.white;
        }
    return ink;
}

inline SharedRun SharedRoadRun(const RoadRunMaking& making)
{
    return RunSharedPlayer(making.bundle, "--frames " + std::to_string(making.frames) + " " + making.options + making.lateShots, making.inputs);
}

// A copy of a shared road's save (its sandbox and state folders) in
// `dir`, for a run that goes on from it there; false when it fails.
inline bool CopyRoadSave(const SharedRun& road, const TempDir& dir)
{
    const std::string copy = "cp -r " + Quote(road.File("sandbox")) + " " + Quote(dir.Path()) + " && { [ ! -d " + Quote(road.File("state")) +
                             " ] || cp -r " + Quote(road.File("state")) + " " + Quote(dir.Path()) + "; }";
    return std::system(copy.c_str()) == 0;
}

// The same road made afresh in `dir`, beside the shared one, as far as its
// judged frames.
inline SharedRun FreshRoadRun(const TempDir& dir, const RoadRunMaking& making)
{
    return RunPlayerIn(dir.File("road"), making.bundle, "--frames " + std::to_string(making.judgedFrames) + " " + making.options, making.inputs);
}

// What sox's stats say of a capture: its length, its largest magnitude and
// whether it warned of clipped samples.
struct SoxStats
{
    double seconds = 0, peak = 0;
    bool clipped = true;
    std::string text;
};

inline SoxStats StatsOf(const std::string& wav, TempDir& dir)
{
    SoxStats s;
    const std::string out = dir.File("stats.txt");
    if (std::system(("sox " + Quote(wav) + " -n stats >" + Quote(out) + " 2>&1").c_str()) != 0)
        return s;
    s.text = ReadFile(out);
    auto after = [&](const char* key) {
        const size_t at = s.text.find(key);
        return at == std::string::npos ? -1.0 : std::atof(s.text.c_str() + at + std::string(key).size());
    };
    s.seconds = after("Length s");
    s.peak = std::max(std::fabs(after("Min level")), std::fabs(after("Max level")));
    s.clipped = s.text.find("clipped") != std::string::npos;
    return s;
}

// The pixels of a picture whose colour and place pass a test, with their
// centre.
struct ColourPatch
{
    int pixels = 0;
    double x = 0.0, y = 0.0;
};
template <typename Test>
inline ColourPatch ColourPatchOf(const Png& png, Test test)
{
    ColourPatch patch;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (test(png.At(x, y), x, y))
                ++patch.pixels, patch.x += x, patch.y += y;
    if (patch.pixels > 0)
        patch.x /= patch.pixels, patch.y /= patch.pixels;
    return patch;
}
}  // namespace zeruz_test
