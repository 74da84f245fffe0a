// The played runs of the first song set's later levels (pages 3, 4, 5, 7
// to 10 and 13 to 16): each a run of the game bundle on the small screen from the
// starting save of its page (tests/Classes/SongSetSave.h), so the title
// opens the carousel on that page, played by the page's events file with
// the pad, its sound captured as {run}/out.wav and its frames shot at the
// ticks its cases look at; below them the levels' failed runs, one maker
// keyed by page.  Each is made once for every case that reads it, the
// player cases and the picture suite's alike, whichever test binary asks
// first (SharedPlayerRun.h).
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"

#include <array>
#include <mutex>
#include <string>

namespace zeruz_test
{
// A run of the game on the small screen from the starting save of `page`
// (its songs before it done), played by data/events/`events` for `frames`
// ticks, shooting `shots` (RoadShots).
inline RoadRunMaking SongSetRunMaking(const char* events, int frames, const std::string& shots, int page)
{
    return {"Game",
            std::string("--trace-time --events {run}/") + events + " --audio-wav {run}/out.wav" + kSharedSmallDeviceOption + shots,
            {SharedSmallDeviceInput(), RoadEventsInput(events), SongSetSaveInput(page)},
            frames,
            frames,
            ""};
}

// A played run's length: every level's result is on the screen by then.
inline constexpr int kSongSetPlayTicks = 2300;
// The levels' picture, about 6.5 s in (their levels start about tick 981):
// past the required action and before the rider meets the road's speed
// pad, whose hit shakes the camera for two seconds.
inline constexpr int kSongSetPictureShot = 1371;

// Page 3's level, the boss's encounter (its level starts at tick 981): its
// picture; the targets before the shoot window, about 8.6 s in; the wolf's kill fading
// the view about 0.1 s and 0.45 s after it (about 10.2 s in); and the
// targets once the fade is over, about 11.3 s in.
inline constexpr int kThirdSongTargetsShot = 1500, kThirdSongFadeShots[2] = {1600, 1620}, kThirdSongAfterShot = 1660;
inline const SharedRun& ThirdSongRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking("game-third-song.events", kSongSetPlayTicks,
                                                                RoadShots({{kSongSetPictureShot, "picture.png"},
                                                                           {kThirdSongTargetsShot, "targets.png"},
                                                                           {kThirdSongFadeShots[0], "fade0.png"},
                                                                           {kThirdSongFadeShots[1], "fade1.png"},
                                                                           {kThirdSongAfterShot, "after.png"}}),
                                                                3));
    return run;
}

// Page 4's level, the rides (its level starts at tick 983): before the
// stick steers (1.2 s), past the deer's ride (7 s), the mount's ride
// (11 s), the swing (13.5 s) and the result on the counter.
inline constexpr int kRidesLevelStartTick = 983;
constexpr int RidesTickAt(double level) { return kRidesLevelStartTick + static_cast<int>(level * 60.0); }
inline constexpr int kRidesEarlyShot = RidesTickAt(1.2), kRidesLeftBehindShot = RidesTickAt(7.0), kRidesMountShot = RidesTickAt(11.0),
                     kRidesSwingShot = RidesTickAt(13.5), kRidesResultShot = 2200;
inline const SharedRun& RidesRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking("game-fourth-song.events", kSongSetPlayTicks,
                                                                RoadShots({{kRidesEarlyShot, "early.png"},
                                                                           {kRidesLeftBehindShot, "behind.png"},
                                                                           {kRidesMountShot, "mount.png"},
                                                                           {kRidesSwingShot, "swing.png"},
                                                                           {kRidesResultShot, "result.png"}}),
                                                                4));
    return run;
}

// Page 5's level, the car: shots 5.3 s, 6.5 s (its picture) and 18.4 s
// into the level; the script components alive are listed at the first.
inline constexpr int kCarPage = 5, kCarEarlyShot = 1300, kCarComponentsFrame = kCarEarlyShot;
inline const SharedRun& CarPlayRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking(
        "game-car-song.events", kSongSetPlayTicks,
        RoadShots({{kCarEarlyShot, "early.png"}, {kSongSetPictureShot, "picture.png"}, {kGameLevelShot, "level.png"}}) +
            " --print-components-at " + std::to_string(kCarComponentsFrame),
        kCarPage));
    return run;
}

// Page 7's level, the wolf pack (its level starts about tick 981): its
// picture; the wolves before the shoot window, about 8.6 s in; the leader's kill fading
// the view (about 10.1 s in); the road once both fades are over, about
// 11.3 s in; and the bananas once the shoot window's ring is gone, about
// 12.3 s in.  The drift shot, about 2.85 s in, in the full drift to the
// left.
inline constexpr int kSeventhSongWolvesShot = 1500, kSeventhSongFadeShots[2] = {1600, 1620}, kSeventhSongAfterShot = 1660,
                     kSeventhSongBananasShot = 1720, kSeventhSongDriftShot = 1150;
inline const SharedRun& SeventhSongRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking("game-seventh-song.events", kSongSetPlayTicks,
                                                                RoadShots({{kSongSetPictureShot, "picture.png"},
                                                                           {kSeventhSongWolvesShot, "wolves.png"},
                                                                           {kSeventhSongFadeShots[0], "fade0.png"},
                                                                           {kSeventhSongFadeShots[1], "fade1.png"},
                                                                           {kSeventhSongAfterShot, "after.png"},
                                                                           {kSeventhSongBananasShot, "bananas.png"},
                                                                           {kSeventhSongDriftShot, "drift.png"}}),
                                                                7));
    return run;
}

// Page 8's level, the mounted encounter (its level starts about tick
// 981): the boss and the resting mount about 4 s in, and its picture once
// the mount has taken over and the boss is gone.
inline constexpr int kEighthSongBossShot = 1220;
inline const SharedRun& EighthSongRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking(
        "game-eighth-song.events", kSongSetPlayTicks, RoadShots({{kEighthSongBossShot, "boss.png"}, {kSongSetPictureShot, "picture.png"}}), 8));
    return run;
}

// Page 9's level, the rival riders: its picture and a shot about 8.6 s in
// (its level starts near tick 981).
inline constexpr int kNinthSongRidersShot = 1500;
// About 10.6 s in: past the ring's boxes, before the flag's.
inline constexpr int kNinthSongFlagShot = 1617;
// Its restart zone sends it back to its last checkpoint (15 s) 16.8 s in,
// so it plays 1.8 s longer than the others.
inline constexpr int kNinthSongTicks = 2410;
inline const SharedRun& NinthSongRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking("game-ninth-song.events", kNinthSongTicks,
        RoadShots({{kSongSetPictureShot, "picture.png"}, {kNinthSongRidersShot, "riders.png"}, {kNinthSongFlagShot, "flag.png"}}), 9));
    return run;
}

// Page 10's level, the dragon's: two shots a second apart early in the
// level (it starts near tick 981), once its start fade is over and while
// its rotor is still in view.
inline constexpr int kTenthSongRotorShots[2] = {1080, 1140};
inline const SharedRun& TenthSongRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking(
        "game-tenth-song.events", kSongSetPlayTicks,
        RoadShots({{kTenthSongRotorShots[0], "rotor0.png"}, {kTenthSongRotorShots[1], "rotor1.png"}}), 10));
    return run;
}
// Page 13's level, the beat riders' (its level starts near tick 981): its
// second timed action, action 600, is due 7.5 s in, and the events'
// presses meet it about 0.3 s early (tick 1412).  Shots 0.1 s after that
// press is judged, 0.4 s after it (the level's picture: the flash over the
// rider) and 1.5 s after it.
inline constexpr int kBeatRidersShots[3] = {1418, 1436, 1500};
inline constexpr const char* kBeatRidersShotNames[3] = {"judged.png", "flash.png", "over.png"};
// Action 600's moment and the flash's delay and length (the actor's
// m_fEffectDelay, the effect's period), in seconds; its side in pixels.
inline constexpr double kBeatRidersActionAt = 7.5, kBeatFlashDelay = 0.2, kBeatFlashPeriod = 1.0;
inline constexpr int kBeatFlashSide = 16;
// A shot about 1 s into the level, while the camera still holds its first
// key behind the track's start: rider 5's bike shows on the left.
inline constexpr int kBeatRidersBikeShot = 1040;
inline const SharedRun& BeatRidersRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking(
        "game-beat-riders-song.events", kSongSetPlayTicks,
        RoadShots({{kBeatRidersShots[0], kBeatRidersShotNames[0]}, {kBeatRidersShots[1], kBeatRidersShotNames[1]}, {kBeatRidersShots[2], kBeatRidersShotNames[2]},
                   {kBeatRidersBikeShot, "bike.png"}}),
        13));
    return run;
}

// Page 14's level, the track encounters' (its level starts near tick 981):
// its picture about 9.75 s in, the first creature resting ahead of the
// rider, the speed pad's shake over and the rider sent left by the dual
// trigger, before the detour.
inline constexpr int kFourteenthSongTicks = 2300, kFourteenthSongPictureShot = 1566;
inline const SharedRun& FourteenthSongRun()
{
    static const SharedRun run = SharedRoadRun(
        SongSetRunMaking("game-fourteenth-song.events", kFourteenthSongTicks, RoadShots({{kFourteenthSongPictureShot, "picture.png"}}), 14));
    return run;
}

// The failed runs of the song set's levels: each from its page's starting
// save, played by its page's failing events file, which misses the
// level's required action, so the flow restarts the level at its 5 s
// checkpoint and it plays out to a result, on the screen by tick 2480.
// Page 9's restart zone also sends it back to its last checkpoint (15 s)
// 16.8 s in, so it plays its last 1.8 s twice; page 12's level lasts 30 s
// and its restart adds about 2.7 s; page 16's is launched twice, its
// sequence cut at the first launch.
struct SongSetFailPlay
{
    int page;
    const char* events;
    int ticks;
};
inline constexpr int kSongSetFailTicks = 2480;
inline constexpr SongSetFailPlay kSongSetFailPlays[] = {
    {3, "game-third-song-fail.events", kSongSetFailTicks},       {4, "game-fourth-song-fail.events", kSongSetFailTicks},
    {7, "game-seventh-song-fail.events", kSongSetFailTicks},     {8, "game-eighth-song-fail.events", kSongSetFailTicks},
    {9, "game-ninth-song-fail.events", 2590},                    {10, "game-tenth-song-fail.events", kSongSetFailTicks},
    {12, "game-twelfth-song-fail.events", 3130},                 {13, "game-beat-riders-song-fail.events", kSongSetFailTicks},
    {14, "game-fourteenth-song-fail.events", kSongSetFailTicks}, {16, "game-sixteenth-song-fail.events", 3060},
};
// Page `page`'s failed run, made once for every case that reads it; a
// page without one gives a run that did not succeed, saying so.
inline const SharedRun& SongSetFailRun(int page)
{
    static std::array<std::once_flag, 17> made;
    static std::array<SharedRun, 17> runs;
    static const SharedRun none{-1, "", "no failed run of that page"};
    for (const SongSetFailPlay& play : kSongSetFailPlays)
        if (play.page == page)
        {
            std::call_once(made[page], [&play] { runs[play.page] = SharedRoadRun(SongSetRunMaking(play.events, play.ticks, "", play.page)); });
            return runs[page];
        }
    return none;
}

// Page 16's level, the ride and then its sequence, launched three times
// in the one process (data/events/game-sixteenth-song.events): the shots
// before and after the first launch's cut (the sequence takes over 9 s
// into that launch, frame 1529, and cuts 2 s later), and in the second
// launch the frame before the A press at 42.40 s (frame 2545) and two
// frames in its fade.  A shot at tick t is of frame t + 2.
inline constexpr int kSixteenthSongTicks = 3850;
inline constexpr int kSixteenthCutShots[2] = {1648, 1649}, kSixteenthFadeShots[3] = {2541, 2548, 2560};
inline const SharedRun& SixteenthSongRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking("game-sixteenth-song.events", kSixteenthSongTicks,
                                                                RoadShots({{kSixteenthCutShots[0], "ride.png"},
                                                                           {kSixteenthCutShots[1], "cut.png"},
                                                                           {kSixteenthFadeShots[0], "unfaded.png"},
                                                                           {kSixteenthFadeShots[1], "fade0.png"},
                                                                           {kSixteenthFadeShots[2], "fade1.png"}}),
                                                                16));
    return run;
}
}  // namespace zeruz_test
