// The game's fifteenth song, page 15's staged scene, pictured at three
// moments of its played run (tests/Classes/StagedSceneRuns.h): zone A's view
// of the set before the player walks and after, the camera having followed
// the walked character, and the sequence's close-up from above.  The probe
// points are the set's geometry (the floor's top at y = 0, the unit cubes of
// the three characters, the red one the player's) projected through the
// stage camera as the stage probe logged it on the shot's frame (its place,
// its pitch, its field of view, the player's place) onto the band between
// the letterbox's bars; their colours are the set's unlit ones and the
// stage camera's sky.  The monitor on the back wall shows the camera's layer
// mask: the characters white on black, each where the camera sees it.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/StagedSceneRuns.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
TEST(PictureSuiteGame, TheStagedScenesSetShowsLetterboxedWhereItsZoneAndItsShotPutTheCamera)
{
    const zeruz_test::SharedRun& run = zeruz_test::StagedSceneRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::StageDirectorLine director = zeruz_test::StageDirectorLineOf(run.log);
    ASSERT_TRUE(director.read) << run.log;
    const zeruz_test::StageScreen& screen = director.screen;
    const std::map<int, zeruz_test::StageFrame> frames = zeruz_test::StageFramesOf(run.log);
    struct Shot
    {
        int tick;
        const char* file;
    };
    for (const Shot& shot : {Shot{zeruz_test::kStageZoneShot, "zone.png"}, Shot{zeruz_test::kStageCloseShot, "close.png"}, Shot{zeruz_test::kStageAfterShot, "after.png"}})
    {
        const auto at = frames.find(shot.tick);
        ASSERT_NE(at, frames.end()) << shot.file;
        const zeruz_test::StageFrame& f = at->second;
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(shot.file));
        ASSERT_TRUE(png.read) << shot.file;
        ASSERT_EQ(png.width, screen.w);
        ASSERT_EQ(png.height, screen.h);
        const bool close = shot.tick == zeruz_test::kStageCloseShot;
        EXPECT_NEAR(f.fov, close ? 20.0 : 55.0, 1e-3) << shot.file;
        // Each shot where the scene stands still: the first past the level's
        // 1.5 s start fade with the player not yet walking, the close-up a
        // second into its hold, the last with the camera settled behind the
        // walked player.
        if (shot.tick == zeruz_test::kStageZoneShot)
        {
            EXPECT_GT(f.level, 1.5) << "past the start fade";
            EXPECT_EQ(f.player[2], 0.0) << "before the walk";
        }
        else if (close)
        {
            EXPECT_GT(f.elapsed - 3.0, 2.0) << "a second into the hold";
            EXPECT_LT(f.elapsed - 3.0, 3.0) << "in the hold";
        }
        else
        {
            EXPECT_NEAR(f.camera[1], 2.5221, 1e-3) << "settled";
            EXPECT_NEAR(f.camera[2], f.player[2] - 5.4673, 1e-3) << "settled behind the player";
        }
        auto project = [&](double x, double y, double z) { return zeruz_test::StageProjected(screen, f.camera, f.orbit[0], f.fov, x, y, z); };
        // The bars: black (the top one right of the score and the judge's
        // words), and the band's first and last rows the camera's sky (the
        // floor from above) and floor.
        for (const int x : {20, screen.w / 2, screen.w - 20})
            for (int y = 0; y < screen.Bar(); y += 3)
            {
                EXPECT_TRUE(zeruz_test::StageShows(png, {x, screen.h - 1 - y}, 0, 0, 0)) << shot.file << " bottom bar at " << x << "," << screen.h - 1 - y;
                if (x > screen.w / 2)
                {
                    EXPECT_TRUE(zeruz_test::StageShows(png, {x, y}, 0, 0, 0)) << shot.file << " top bar at " << x << "," << y;
                }
            }
        // (From above, the body's top face reaches down to the band's foot
        // in the middle.)
        for (const int x : {screen.w / 4, screen.w / 2, 3 * screen.w / 4})
        {
            EXPECT_TRUE(zeruz_test::StageShows(png, {x, screen.Bar()}, close ? zeruz_test::kStageFloor : zeruz_test::kStageSky)) << shot.file << " band's top at " << x;
            if (!close || x != screen.w / 2)
            {
                EXPECT_TRUE(zeruz_test::StageShows(png, {x, screen.h - 1 - screen.Bar()}, zeruz_test::kStageFloor)) << shot.file << " band's foot at " << x;
            }
        }
        const double pz = f.player[2];
        for (const double d : {-0.4, 0.0, 0.4})
            for (const double e : {-0.4, 0.0, 0.4})
            {
                // From above the red body's top face (its near part lies
                // below the band), else its front face.
                const auto p = close ? project(100.0 + d, 1.0, pz + 0.15 + 0.625 * e) : project(100.0 + d, 0.5 + e, pz - 0.5);
                EXPECT_GE(p.second, screen.Bar()) << shot.file;
                EXPECT_LT(p.second, screen.h - screen.Bar()) << shot.file;
                EXPECT_TRUE(zeruz_test::StageShows(png, p, zeruz_test::kStageRed)) << shot.file << " body at " << d << "," << e << " pixel " << p.first << "," << p.second;
            }
        EXPECT_TRUE(zeruz_test::StageShows(png, project(close ? 101.3 : 100.7, 0.0, close ? pz : pz - 0.5), zeruz_test::kStageFloor)) << shot.file << " beside the body";
        if (!close)
        {
            EXPECT_TRUE(zeruz_test::StageShows(png, project(97.0, 0.5, 1.5), zeruz_test::kStageGreen)) << shot.file;
            EXPECT_TRUE(zeruz_test::StageShows(png, project(103.0, 0.5, 1.5), zeruz_test::kStageBlue)) << shot.file;
            // The monitor on the back wall shows the camera's layer mask
            // over its face (4 by 2.25 about (106.5, 1), just before the
            // wall): where each character stands in the camera's picture,
            // white, and the floor beside the red one black.
            auto onMonitor = [&](double x, double y, double z) {
                const auto [u, v] = zeruz_test::StageViewed(screen, f.camera, f.orbit[0], f.fov, x, y, z);
                return project(104.5 + 4.0 * u, -0.125 + 2.25 * v, 5.49);
            };
            struct Masked
            {
                double x, y, z;
                int shade;
            };
            for (const Masked& m : {Masked{100.0, 0.5, pz - 0.5, 255}, Masked{97.0, 0.5, 1.5, 255}, Masked{103.0, 0.5, 1.5, 255}, Masked{101.5, 0.0, pz - 1.0, 0}})
            {
                const auto p = onMonitor(m.x, m.y, m.z);
                EXPECT_TRUE(zeruz_test::StageShows(png, p, m.shade, m.shade, m.shade))
                    << shot.file << " monitor's mask of " << m.x << "," << m.y << "," << m.z << " at pixel " << p.first << "," << p.second;
            }
        }
    }
}
}  // namespace
