// The level set pieces' fixture bundles run by the real player.
// DemoRenderTextureView: a source camera that sees only a red quad is
// redirected into a render texture shown on a display quad, so the red
// reaches the screen only through the texture, inside the source camera's
// blue background; the view's overlay camera draws its one layer over it.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// The main camera: orthographic, 100 pixels to the unit on 1334 x 750,
// centred on the origin.  The display quad is 4 x 4 at the origin; the
// texture (256 x 256, orthographic size 128 once redirected) holds the
// 60 x 60 red quad at its middle: red where |u - 0.5| and |v - 0.5| are
// below 30 / 256.
constexpr float kSetPieceDisplayHalf = 2.0f;
constexpr float kSetPieceRedHalfUv = 30.0f / 256.0f;

int SetPiecePixelX(float x) { return int(std::floor(667.0f + 100.0f * x)); }
int SetPiecePixelY(float y) { return int(std::floor(375.0f - 100.0f * y)); }

TEST(PlayerBinary, RenderTextureViewShowsTheSourceCameraOnTheDisplayObject)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoRenderTextureView";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string shot = dir.File("view.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 3 --screenshot " +
                                    zeruz_test::Quote(shot) + " -- " + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);

        // Points of the display quad by texture coordinate, a little off
        // the red square's edges (0.5 +- 0.117) either way.
        const struct
        {
            float u, v;
            bool red;
        } points[] = {{0.5f, 0.5f, true},  {0.5f - kSetPieceRedHalfUv + 0.02f, 0.5f, true}, {0.5f + kSetPieceRedHalfUv - 0.02f, 0.55f, true},
                      {0.5f, 0.5f + kSetPieceRedHalfUv - 0.02f, true}, {0.5f - kSetPieceRedHalfUv - 0.02f, 0.5f, false},
                      {0.5f, 0.5f + kSetPieceRedHalfUv + 0.02f, false}, {0.05f, 0.05f, false}, {0.95f, 0.9f, false}};
        for (const auto& p : points)
        {
            const int x = SetPiecePixelX((2.0f * p.u - 1.0f) * kSetPieceDisplayHalf);
            const int y = SetPiecePixelY((2.0f * p.v - 1.0f) * kSetPieceDisplayHalf);
            const uint8_t* c = png.At(x, y);
            const int want[3] = {p.red ? 255 : 0, 0, p.red ? 0 : 255};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(c[k], want[k], 2) << setting << ": uv " << p.u << "," << p.v << " at " << x << "," << y << " channel " << k;
        }

        // The overlay camera: one unit a pixel from the origin, the 50 x 50
        // green quad of layer 19 at (150, -100) drawn over the display's blue.
        for (const int dx : {-20, 0, 20})
            for (const int dy : {-20, 0, 20})
            {
                const uint8_t* c = png.At(667 + 150 + dx, 375 + 100 + dy);
                EXPECT_NEAR(c[0], 0, 2) << setting << " overlay " << dx << "," << dy;
                EXPECT_NEAR(c[1], 255, 2) << setting << " overlay " << dx << "," << dy;
                EXPECT_NEAR(c[2], 0, 2) << setting << " overlay " << dx << "," << dy;
            }
        // Just beside it the display's blue.
        EXPECT_NEAR(png.At(667 + 150 + 30, 375 + 100)[2], 255, 2) << setting;
        EXPECT_NEAR(png.At(667 + 150 + 30, 375 + 100)[1], 0, 2) << setting;

        // Beside the display quad the main camera's black background shows:
        // the red quad itself is on a layer the main camera leaves out.
        for (const float wx : {-2.5f, 2.5f})
        {
            const uint8_t* c = png.At(SetPiecePixelX(wx), SetPiecePixelY(0.0f));
            EXPECT_EQ(c[0] + c[1] + c[2], 0) << setting << " at x " << wx;
        }
    }
}
}  // namespace

namespace
{
// DemoStateActions: 2 x 2 bodies, the acting rig's (red) at y = 1.75, the
// plain rig's (blue) at y = -1.75, each at x = -3 while idle and x = 3
// once slid.
bool SetPieceBodyAt(const zeruz_test::Png& png, float x, float y, int r, int g, int b)
{
    const uint8_t* c = png.At(SetPiecePixelX(x), SetPiecePixelY(y));
    return std::abs(c[0] - r) <= 2 && std::abs(c[1] - g) <= 2 && std::abs(c[2] - b) <= 2;
}
}  // namespace

// The acting rig's idle state holds a state action, read from the file with
// its controller, that sets the parameter leading to the slide half-way
// through the idle clip (0.5 s at the fixture's 30 frames a second); the
// plain rig has the same controller without it.  At tick 10 (under 0.4 s)
// both are left; at tick 30 (past 0.9 s) only the acting rig has slid.
// The pose the animator writes must reach the renderers every frame, not
// only on the first.
TEST(PlayerBinary, AnIdleStatesActionSlidesItsRigAcrossTheScreen)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoStateActions";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string early = dir.File("early.png"), late = dir.File("late.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 32 --trace-time --screenshot-at 10:" +
                                    zeruz_test::Quote(early) + " --screenshot-at 30:" + zeruz_test::Quote(late) + " -- " + setting + " >" +
                                    zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        // The ticks' times: 30 frames a second from the third.
        const std::string log = zeruz_test::ReadFile(out);
        ASSERT_NE(log.find("frame=10 time=0.28666"), std::string::npos) << setting << ": " << log;
        const zeruz_test::Png before = zeruz_test::ReadPng(early), after = zeruz_test::ReadPng(late);
        ASSERT_TRUE(before.read && after.read) << setting;
        // Inside each body by half a unit from its edges, and where it is not.
        for (const float dx : {-0.5f, 0.0f, 0.5f})
            for (const float dy : {-0.5f, 0.0f, 0.5f})
            {
                EXPECT_TRUE(SetPieceBodyAt(before, -3.0f + dx, 1.75f + dy, 255, 0, 0)) << setting << " the acting rig idles left";
                EXPECT_TRUE(SetPieceBodyAt(before, 3.0f + dx, 1.75f + dy, 0, 0, 0)) << setting;
                EXPECT_TRUE(SetPieceBodyAt(before, -3.0f + dx, -1.75f + dy, 0, 0, 255)) << setting << " the plain rig idles left";
                EXPECT_TRUE(SetPieceBodyAt(after, 3.0f + dx, 1.75f + dy, 255, 0, 0)) << setting << " the action slid the acting rig";
                EXPECT_TRUE(SetPieceBodyAt(after, -3.0f + dx, 1.75f + dy, 0, 0, 0)) << setting;
                EXPECT_TRUE(SetPieceBodyAt(after, -3.0f + dx, -1.75f + dy, 0, 0, 255)) << setting << " the plain rig still idles";
                EXPECT_TRUE(SetPieceBodyAt(after, 3.0f + dx, -1.75f + dy, 0, 0, 0)) << setting;
                // The bodies' own place, the middle, is never drawn.
                EXPECT_TRUE(SetPieceBodyAt(before, dx, 1.75f + dy, 0, 0, 0)) << setting;
                EXPECT_TRUE(SetPieceBodyAt(after, dx, -1.75f + dy, 0, 0, 0)) << setting;
            }
    }
}

namespace
{
// One headless run of a set-piece bundle, to two ticks past the last of
// `ticks`, with a screenshot at each of them (in `pngs`, in turn); the
// player's output (with the ticks' times) is returned in `log`.
void SetPieceShotsAt(const char* name, const char* setting, const std::vector<int>& ticks, zeruz_test::TempDir& dir, std::vector<zeruz_test::Png>* pngs,
                     std::string* log)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + name;
    const std::string out = dir.File("out.txt");
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                          zeruz_test::Quote(bundle) + " --frames " + std::to_string(ticks.back() + 2) + " --trace-time";
    for (const int tick : ticks)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(dir.File("shot-" + std::to_string(tick) + ".png"));
    command += std::string(" -- ") + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    *log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << *log;
    for (const int tick : ticks)
    {
        pngs->push_back(zeruz_test::ReadPng(dir.File("shot-" + std::to_string(tick) + ".png")));
        ASSERT_TRUE(pngs->back().read) << setting << " tick " << tick;
    }
}

// The same at one tick.
void SetPieceShotAt(const char* name, const char* setting, int tick, zeruz_test::TempDir& dir, zeruz_test::Png* png, std::string* log)
{
    std::vector<zeruz_test::Png> pngs;
    ASSERT_NO_FATAL_FAILURE(SetPieceShotsAt(name, setting, {tick}, dir, &pngs, log));
    *png = pngs[0];
}

// The same with the frames' time the player logged for each tick.
void SetPieceTimedShotsAt(const char* name, const char* setting, const std::vector<int>& ticks, zeruz_test::TempDir& dir,
                          std::vector<zeruz_test::Png>* pngs, std::vector<float>* times)
{
    std::string log;
    ASSERT_NO_FATAL_FAILURE(SetPieceShotsAt(name, setting, ticks, dir, pngs, &log));
    for (const int tick : ticks)
    {
        const std::string key = "frame=" + std::to_string(tick) + " time=";
        const size_t at = log.find(key);
        ASSERT_NE(at, std::string::npos) << setting << ": " << log;
        times->push_back(std::stof(log.substr(at + key.size())));
    }
}

void SetPieceTimedShotAt(const char* name, const char* setting, int tick, zeruz_test::TempDir& dir, zeruz_test::Png* png, float* time)
{
    std::vector<zeruz_test::Png> pngs;
    std::vector<float> times;
    ASSERT_NO_FATAL_FAILURE(SetPieceTimedShotsAt(name, setting, {tick}, dir, &pngs, &times));
    *png = pngs[0];
    *time = times[0];
}
}  // namespace

// DemoMotionSprays: two riders' motion effects, each over one spray rising
// at 1 unit a second for 1 second from (x, -1), particles 0.2 across.  The
// left rider's turn is its full divisor (spray factor 1, 500 a second): by
// tick 30 (0.95 s) its spray is a white column from its emitter to above
// y = -0.2; the right one's turn is a fifth of it (factor 0): it sprays
// nothing.
TEST(PlayerBinary, OnlyTheRiderTurningPastAFifthOfItsDivisorSprays)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        zeruz_test::Png png;
        std::string log;
        ASSERT_NO_FATAL_FAILURE(SetPieceShotAt("DemoMotionSprays", setting, 30, dir, &png, &log));
        for (float y = -0.95f; y <= -0.2f; y += 0.05f)
        {
            for (const float dx : {-0.05f, 0.0f, 0.05f})
            {
                const uint8_t* c = png.At(SetPiecePixelX(-3.0f + dx), SetPiecePixelY(y));
                EXPECT_GT(c[0] + c[1] + c[2], 600) << setting << " the left spray at " << dx << "," << y;
            }
            // Beside the column, and where the right spray would rise.
            for (const float x : {-3.3f, -2.7f, 2.7f, 3.0f, 3.3f})
            {
                const uint8_t* c = png.At(SetPiecePixelX(x), SetPiecePixelY(y));
                EXPECT_EQ(c[0] + c[1] + c[2], 0) << setting << " at " << x << "," << y;
            }
        }
        // Nothing above what a second's rise reaches.
        for (const float x : {-3.0f, 3.0f})
        {
            EXPECT_EQ(png.At(SetPiecePixelX(x), SetPiecePixelY(0.3f))[0], 0) << setting << " above the spray at " << x;
        }
    }
}

namespace
{
// The red or green pixels' box in a part of the screen (x from `from` to
// `to`, in pixels), as the centre and width in units; false when none.
bool SetPieceBox(const zeruz_test::Png& png, int from, int to, bool green, float* cx, float* cy, float* width)
{
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int py = 0; py < png.height; ++py)
        for (int px = from; px < to; ++px)
        {
            const uint8_t* c = png.At(px, py);
            const bool hit = green ? (c[1] > 128 && c[0] < 64 && c[2] < 64) : (c[0] > 128 && c[1] < 64 && c[2] < 64);
            if (!hit)
                continue;
            left = left < 0 ? px : std::min(left, px);
            right = std::max(right, px);
            top = top < 0 ? py : top;
            bottom = py;
        }
    if (left < 0)
        return false;
    *cx = (0.5f * float(left + right + 1) - 667.0f) / 100.0f;
    *cy = (375.0f - 0.5f * float(top + bottom + 1)) / 100.0f;
    *width = float(right - left + 1) / 100.0f;
    return true;
}
}  // namespace

// DemoPathPops: the path set piece puts the partner's root at its pose, the
// track's point at the end of its segment ((0, 0): half of the track from
// x = -5 to 5), plus the pose's right (screen down, the track's up facing
// the camera) times its lateral curve t - 1, so its green square is at
// y = 1 - t.  The four red squares authored at y = -2.5 and x = -4.5, -3, 3,
// 4.5 pop in at frames 30, 60, 90 and 120 from the shown blue square's
// place lifted by 0.5, (0, 3), blending to their places over 30 frames with
// a lift of 0.5 and growing to full size over 10.  Near tick 53 (about
// 1.8 s, frame 108) the first two sit at their places lifted, the third is
// on its way, at (3b, 3.5 - 5.5 b) for b = (60 t - 90) / 30, and the fourth
// is not out yet.  The shot shows a frame a few ticks after the logged one,
// so the time is read from the partner and the third square must agree.
TEST(PlayerBinary, APathSetPiecePlacesThePartnerOnItsPoseAndPopsTheSquaresInTurn)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        zeruz_test::Png png;
        float time = 0.0f;
        ASSERT_NO_FATAL_FAILURE(SetPieceTimedShotAt("DemoPathPops", setting, 53, dir, &png, &time));
        float x = 0.0f, y = 0.0f, w = 0.0f;
        ASSERT_TRUE(SetPieceBox(png, 0, png.width, true, &x, &y, &w)) << setting << " no partner";
        EXPECT_NEAR(x, 0.0f, 0.02f) << setting;
        EXPECT_NEAR(w, 1.0f, 0.02f) << setting;
        const float partnerTime = 1.0f - y;
        EXPECT_GE(partnerTime, time - 0.02f) << setting;
        EXPECT_LE(partnerTime, time + 4.0f / 30.0f + 0.02f) << setting << " within a few ticks of the asked one";

        // The settled two, each 1 unit wide at its place lifted by 0.5.
        for (const float px : {-4.5f, -3.0f})
        {
            ASSERT_TRUE(SetPieceBox(png, SetPiecePixelX(px - 0.7f), SetPiecePixelX(px + 0.7f), false, &x, &y, &w)) << setting << px;
            EXPECT_NEAR(x, px, 0.02f) << setting << px;
            EXPECT_NEAR(y, -2.0f, 0.02f) << setting << px;
            EXPECT_NEAR(w, 1.0f, 0.02f) << setting << px;
        }
        // The third on its way: its blend gives the same time as the partner.
        ASSERT_TRUE(SetPieceBox(png, SetPiecePixelX(0.6f), png.width, false, &x, &y, &w)) << setting << " no third square";
        const float b = x / 3.0f;
        EXPECT_GT(b, 0.05f) << setting;
        EXPECT_LT(b, 0.95f) << setting;
        EXPECT_NEAR(y, 3.5f - 5.5f * b, 0.03f) << setting << " on the line from (0, 3.5) to (3, -2)";
        EXPECT_NEAR(w, 1.0f, 0.02f) << setting << " grown to full size";
        EXPECT_NEAR((90.0f + 30.0f * b) / 60.0f, partnerTime, 0.02f) << setting;
        // The fourth not out: nothing at its place.
        const uint8_t* fourth = png.At(SetPiecePixelX(4.5f), SetPiecePixelY(-2.0f));
        EXPECT_LE(fourth[0] + fourth[1] + fourth[2], 8) << setting;
        // The shown square at its place.
        const uint8_t* shown = png.At(SetPiecePixelX(0.0f), SetPiecePixelY(2.5f));
        EXPECT_TRUE(shown[2] > 200 && shown[0] < 30 && shown[1] < 30) << setting;
    }
}
