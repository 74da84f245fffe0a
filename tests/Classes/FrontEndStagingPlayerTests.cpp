// The front end staging a level's start in the real player on a small 16:9
// device (480 x 270, 4 reference units a pixel): the road of
// data/events/demo-level.events on bin/DemoFrontEnd enters page 1's level,
// whose song record gives the flow the state backdrop (a band 1200 x 240
// about (0, 300), navy (0.1, 0.1, 0.6) pulsing to yellow (1, 0.9, 0.2) over
// the first 0.3 of each 1.7910448 s pulse, faded in over 0.2 s); and the
// boot of bin/DemoBootFrontEnd, whose boot loader loads the front end's
// title scene as its main scene.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "game/demo/DemoBootMain.h"

namespace
{
std::string BinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

// The player on BUNDLE for FRAMES frames with the events EVENTS (none when
// empty) and a shot at each (frame, file) of SHOTS; the log.
std::string RunStaged(const zeruz_test::TempDir& dir, const std::string& bundle, const std::string& events, int frames,
                      const std::vector<std::pair<int, std::string>>& shots)
{
    dir.Write("device.txt", "screen = 480x270\nscale = 1\n");
    std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                          zeruz_test::Quote(zeruz_test::PlayerPath()) + " --headless --bundle " + zeruz_test::Quote(BinDir() + bundle) + " --device " +
                          zeruz_test::Quote(dir.File("device.txt")) + " --frames " + std::to_string(frames);
    if (!events.empty())
        command += " --events " + zeruz_test::Quote(events);
    for (const auto& shot : shots)
        command += " --screenshot-at " + std::to_string(shot.first) + ":" + zeruz_test::Quote(shot.second);
    const std::string out = dir.File("out.txt");
    command += " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Front end not built"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    return log;
}

struct Rgb
{
    double r, g, b;
};

::testing::AssertionResult Near(const zeruz_test::Png& png, int x, int y, Rgb want, int tolerance)
{
    const uint8_t* p = png.At(x, y);
    if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance && std::abs(p[2] - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " for " << want.r << " "
                                         << want.g << " " << want.b;
}

// The backdrop's colour at the flow's state time t: its pulse rises to 1 by
// 0.3 of the pulse's period and holds, restarting each period.
Rgb BackdropAt(double t)
{
    const double period = 1.7910448, p = std::fmod(t, period) / period, c = std::min(1.0, p / 0.3);
    const Rgb rest{0.1 * 255, 0.1 * 255, 0.6 * 255}, pulse{255, 0.9 * 255, 0.2 * 255};
    return {rest.r + (pulse.r - rest.r) * c, rest.g + (pulse.g - rest.g) * c, rest.b + (pulse.b - rest.b) * c};
}
}  // namespace
