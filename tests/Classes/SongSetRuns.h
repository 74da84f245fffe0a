// The played runs of the first song set's later levels (pages 3, 4, 5, 7
// to 10 and 13): each a run of the game bundle on the small screen from the
// starting save of its page (tests/Classes/SongSetSave.h), so the title
// opens the carousel on that page, played by the page's events file with
// the pad, its sound captured as {run}/out.wav and its frames shot at the
// ticks its cases look at.  Each is made once for every case that reads
// it, the player cases and the picture suite's alike, whichever test
// binary asks first (SharedPlayerRun.h).
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"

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
inline const SharedRun& BeatRidersRun()
{
    static const SharedRun run = SharedRoadRun(SongSetRunMaking(
        "game-beat-riders-song.events", kSongSetPlayTicks,
        RoadShots({{kBeatRidersShots[0], kBeatRidersShotNames[0]}, {kBeatRidersShots[1], kBeatRidersShotNames[1]}, {kBeatRidersShots[2], kBeatRidersShotNames[2]}}),
        13));
    return run;
}
}  // namespace zeruz_test
