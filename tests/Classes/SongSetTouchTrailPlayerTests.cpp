// The game's touch trail in its first song: bin/Game from a save on page 1
// with the touch controls (setting 2 = 3) and the trail (setting 5 = 1)
// on; data/events/game-touch-trail.events starts the level with the pad
// and drags a finger over the screen 2.7 s into it.  The trail's record is
// the game's input tunables' (a piece per ten pixels of the move, of one
// size, without drift or scatter) and its piece the session's 2D effect 23
// (a 16-pixel magenta square for 2 s).
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Page 1's save with the touch controls on; a new save's trail setting is
// already 1.
std::pair<std::string, std::string> TouchControlsSaveInput()
{
    std::pair<std::string, std::string> input = zeruz_test::SongSetSaveInput(1);
    const int32_t touchControls = 3;
    // After the 12-byte head, each value follows its key.
    std::memcpy(&input.second[12 + 8 * 2 + 4], &touchControls, 4);
    return input;
}

struct MagentaBox
{
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
MagentaBox MagentaIn(const zeruz_test::Png& png)
{
    MagentaBox b;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (const uint8_t* p = png.At(x, y); p[0] > 200 && p[1] < 60 && p[2] > 200)
            {
                ++b.count;
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}
}  // namespace

// The finger rests 0.3 s (no trail: it has not moved), then moves 60
// points right in one frame: 6 pieces back along the move from the
// finger, 10 pixels apart, one bar from 50 pixels behind the finger's end
// less half a piece to half a piece past it, on its row, on the small
// screen's pixels (scale 1).  The pieces last their 2 s and are gone after.
TEST(PlayerBinary, TheGamesFirstSongLaysTheTouchTrailBackAlongTheFingersMove)
{
    zeruz_test::TempDir dir;
    // The move is at 19.1 s of the events, tick 1146 of the run.
    constexpr int kRestShot = 1140, kMovedShot = 1150, kLastShot = 1264, kGoneShot = 1268;
    const zeruz_test::SharedRun run = zeruz_test::RunPlayerIn(
        dir.File("run"), "Game",
        std::string("--frames 1270 --events {run}/game-touch-trail.events") + zeruz_test::kSharedSmallDeviceOption +
            zeruz_test::RoadShots({{kRestShot, "rest.png"}, {kMovedShot, "moved.png"}, {kLastShot, "last.png"}, {kGoneShot, "gone.png"}}),
        {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput("game-touch-trail.events"), TouchControlsSaveInput()});
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ASSERT_NE(run.log.find("launch at 16.0900002 scene=Assets/Scenes/Level.zeruz page=1"), std::string::npos) << run.log;
    const zeruz_test::Png rest = zeruz_test::ReadPng(run.File("rest.png")), moved = zeruz_test::ReadPng(run.File("moved.png"));
    const zeruz_test::Png last = zeruz_test::ReadPng(run.File("last.png")), gone = zeruz_test::ReadPng(run.File("gone.png"));
    ASSERT_TRUE(rest.read && moved.read && last.read && gone.read) << run.log;

    EXPECT_EQ(MagentaIn(rest).count, 0) << "a finger held still lays no trail";
    const float end = 100.0f, row = 30.0f, half = 8.0f, first = end - 5.0f * 10.0f;
    for (const zeruz_test::Png* shot : {&moved, &last})
    {
        const MagentaBox trail = MagentaIn(*shot);
        ASSERT_GT(trail.count, 0);
        EXPECT_NEAR(float(trail.x0), first - half, 1.5f);
        EXPECT_NEAR(float(trail.x1 + 1), end + half, 1.5f);
        EXPECT_NEAR(0.5f * float(trail.y0 + trail.y1 + 1), row, 1.5f);
        EXPECT_NEAR(float(trail.y1 - trail.y0 + 1), 2.0f * half, 1.5f);
        // One unbroken bar: the pieces overlap.
        EXPECT_NEAR(float(trail.count), (end - first + 2.0f * half) * 2.0f * half, 60.0f);
    }
    EXPECT_EQ(MagentaIn(gone).count, 0) << "the pieces outlived their 2 s";
}
