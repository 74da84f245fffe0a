// The input bundle (DemoInput) run by the real player with an event script:
// a pad's button and a key bound in the action table drive the play action
// through the input kit, and the input service's continuous rumble reaches
// the pad's motors.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoInputProbe.h"

namespace
{
struct StateLine
{
    int frame = -1;
    float time = 0.0f;
    int action = 0, pressed = 0, held = 0, released = 0;
    float horizontal = 0.0f;
};

std::vector<StateLine> StateLines(const std::vector<std::string>& lines)
{
    std::vector<StateLine> out;
    for (const std::string& l : lines)
    {
        StateLine s;
        if (std::sscanf(l.c_str(), "frame=%d time=%f action=%d pressed=%d held=%d released=%d horizontal=%f", &s.frame, &s.time, &s.action,
                        &s.pressed, &s.held, &s.released, &s.horizontal) == 7)
            out.push_back(s);
    }
    return out;
}

std::vector<std::string> RunInputBundle(const std::string& events)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoInput";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("input.events"), out = dir.File("out.txt");
    std::ofstream(script) << events;
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 75 --events " + zeruz_test::Quote(script) +
                                " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    return zeruz_test::ScriptLines(zeruz_test::ReadFile(out), Game::kInputProbeLogPrefix);
}

// The press shows in the first frame at or after its event, the hold lasts
// until the release shows in the first frame at or after the release time.
void ExpectPressHeldRelease(const std::vector<StateLine>& s, float pressAt, float releaseAt, float releaseFrames)
{
    ASSERT_EQ(s.size(), 4u);
    const float frame = s[1].time - s[0].time;
    ASSERT_EQ(s[1].frame, s[0].frame + 1);
    EXPECT_EQ(s[0].action, 10);
    EXPECT_EQ(s[0].pressed + s[0].held + s[0].released, 2);
    EXPECT_TRUE(s[0].pressed && s[0].held);
    EXPECT_GE(s[0].time, pressAt);
    EXPECT_LT(s[0].time - frame, pressAt);
    EXPECT_TRUE(!s[1].pressed && s[1].held && !s[1].released);
    EXPECT_TRUE(!s[2].pressed && !s[2].held && s[2].released);
    EXPECT_GE(s[2].time, releaseAt);
    EXPECT_LT(s[2].time - releaseFrames * frame, releaseAt);
    EXPECT_TRUE(!s[3].pressed && !s[3].held && !s[3].released);
    EXPECT_EQ(s[3].frame, s[2].frame + 1);
}

TEST(PlayerBinary, APadButtonDrivesThePlayActionAndTheRumbleReachesThePad)
{
    const auto lines = RunInputBundle(
        "0.1 controller-connect 0 extended wired no-motion Test Pad\n"
        "0.5 controller-button 0 a 1\n"
        "1.0 controller-button 0 a 0\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "set up kit=1 watched=2");
    bool connected = false;
    for (const auto& l : lines)
        connected = connected || l.find(" pads=1 name=Test Pad") != std::string::npos;
    EXPECT_TRUE(connected);
    ExpectPressHeldRelease(StateLines(lines), 0.5f, 1.0f, 1.0f);

    // Once the pad is active, the continuous level (0.5, 0.5, 0.5, 0.5) at
    // scale 1 goes out as low 0.5 and high 0.5 + 0.2 * 0.5 + 0.2 * 0.5.
    std::vector<std::string> motors;
    for (const auto& l : lines)
        if (l.find(" motor ") != std::string::npos)
            motors.push_back(l.substr(l.find(" motor ") + 1));
    ASSERT_EQ(motors.size(), 2u);
    EXPECT_EQ(motors[0], "motor low=0.500 high=0.000 duration=0");
    EXPECT_EQ(motors[1], "motor low=0.500 high=0.700 duration=0");
    // The pad's light takes the prompt colour (200/255, 0, 250/255).
    std::vector<std::string> lights;
    for (const auto& l : lines)
        if (l.find(" light ") != std::string::npos)
            lights.push_back(l.substr(l.find(" light ") + 1));
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0], "light red=0.784 green=0.000 blue=0.980");
}

TEST(PlayerBinary, AKeyBoundInTheActionTableDrivesThePlayAction)
{
    // Keys come as key commands: the shell holds a key until half a second
    // after its last command, on its own clock (a frame of slack).
    const auto lines = RunInputBundle("1.2 key-down 32\n1.3 key-up 32\n");
    ExpectPressHeldRelease(StateLines(lines), 1.2f, 1.7f, 2.0f);
}
}  // namespace
