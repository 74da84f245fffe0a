/*
 * Checks how the player's command line becomes HostOptions and how those options pick a host. Each
 * argument list goes through Parse to ParseHostOptions, which either fills the options or gives an
 * error mentioning the culprit. What the host understands is taken out, and engineArguments keeps
 * the program name and whatever follows a bare "--". The last test carries the options on to
 * ChooseHost and to the create function of the chosen entry.
 */
#include "platform/host/HostOptions.h"
#include "platform/host/HostTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
bool Parse(std::vector<const char*> args, host::HostOptions& options, std::string& error)
{
    // A real argv starts with the program name, so one is put in front here. The list was passed
    // by value, which leaves the caller's case unchanged.
    args.insert(args.begin(), "zeruz-player");
    return host::ParseHostOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(HostOptions, GoodArgumentListsAreParsedAndRemovedBeforeTheEngine)
{
    struct Case
    {
        std::vector<const char*> args;
        std::string bundle;
        bool headless;
        // One case passes 999999999999, which is more than 32 bits can hold.
        long long frames;
        int fps;
        std::vector<std::string> engine;
        std::vector<std::string> notYet;
    };
    // Frames of -1 means that no limit was given, which keeps it apart from an explicit 0. A bare
    // "--" ends the host's own options: in the fourth case the later --frames 3 goes to the engine
    // and frames stays -1. In the fifth, --screenshot is given twice but listed once in notYet, at
    // its first place and without its value.
    const Case cases[] = {
        {{}, "", false, -1, 60, {"zeruz-player"}, {}},
        {{"--bundle", "/b", "--headless", "--frames", "120"}, "/b", true, 120, 60, {"zeruz-player"}, {}},
        {{"--frames", "0", "--fps", "30"}, "", false, 0, 30, {"zeruz-player"}, {}},
        {{"--headless", "--", "-batchmode", "--frames", "3"}, "", true, -1, 60, {"zeruz-player", "-batchmode", "--frames", "3"}, {}},
        {{"--screenshot", "a.png", "--trace-time", "--device", "d.txt", "--screenshot", "b.png"}, "", false, -1, 60,
         {"zeruz-player"}, {"--screenshot", "--trace-time", "--device"}},
        {{"--fps", "1000", "--frames", "999999999999"}, "", false, 999999999999LL, 1000, {"zeruz-player"}, {}},
        {{"--"}, "", false, -1, 60, {"zeruz-player"}, {}},
    };
    for (const Case& c : cases)
    {
        host::HostOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, options, error)) << error;
        EXPECT_EQ(options.bundle, c.bundle);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.fps, c.fps);
        EXPECT_EQ(options.engineArguments, c.engine);
        EXPECT_EQ(options.notYetSupported, c.notYet);
    }
    host::HostOptions options;
    std::string error;
    EXPECT_FALSE(options.printScene);
    ASSERT_TRUE(Parse({"--events", "e.txt", "--metal", "--screenshot", "s.png", "--print-scene"}, options, error));
    EXPECT_EQ(options.events, "e.txt");
    EXPECT_TRUE(options.metal);
    EXPECT_TRUE(options.printScene);
    EXPECT_EQ(options.engineArguments, std::vector<std::string>{"zeruz-player"}) << "never reaches the engine";
    EXPECT_EQ(options.screenshot, "s.png");
    EXPECT_EQ(options.printComponentsAt, -1) << "no components printed unless asked";
    host::HostOptions components;
    ASSERT_TRUE(Parse({"--print-components-at", "1440"}, components, error)) << error;
    EXPECT_EQ(components.printComponentsAt, 1440);

    // Repeatable, in the order given; the file may itself hold colons.
    host::HostOptions shots;
    // The split is at the first colon, so "150:b:c.png" gives tick 150 and the file "b:c.png".
    ASSERT_TRUE(Parse({"--screenshot-at", "60:a.png", "--screenshot-at", "150:b:c.png"}, shots, error)) << error;
    ASSERT_EQ(shots.screenshotsAt.size(), 2u);
    EXPECT_EQ(shots.screenshotsAt[0].tick, 60);
    EXPECT_EQ(shots.screenshotsAt[0].file, "a.png");
    EXPECT_EQ(shots.screenshotsAt[1].tick, 150);
    EXPECT_EQ(shots.screenshotsAt[1].file, "b:c.png");
}

TEST(HostOptions, BadArgumentListsAreRefusedWithAMessageNamingTheOption)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* mentions;
    };
    // A number must be plain digits: a sign, a fraction or empty text is refused, and so is
    // 99999999999999999999, which is beyond 64 bits. The frame rate must lie within 1 to 1000, and
    // ticks for --screenshot-at start at 1. "--" is not accepted as the value of --bundle, and
    // -batchmode is refused unless it stands after "--".
    const Case cases[] = {
        {{"--frames"}, "--frames"},
        {{"--frames", "abc"}, "abc"},
        {{"--frames", "-1"}, "-1"},
        {{"--frames", "1.5"}, "1.5"},
        {{"--frames", "+3"}, "+3"},
        {{"--frames", ""}, "--frames"},
        {{"--frames", "99999999999999999999"}, "--frames"},
        {{"--fps", "0"}, "--fps"},
        {{"--print-components-at"}, "--print-components-at"},
        {{"--print-components-at", "-2"}, "-2"},
        {{"--fps", "1001"}, "--fps"},
        {{"--bundle"}, "--bundle"},
        {{"--bundle", "--"}, "--bundle"},
        {{"--events"}, "--events"},
        {{"--screenshot"}, "--screenshot"},
        {{"--screenshot-at"}, "--screenshot-at"},
        {{"--screenshot-at", "0:a.png"}, "0:a.png"},
        {{"--screenshot-at", "a.png"}, "a.png"},
        {{"--screenshot-at", "3:"}, "3:"},
        {{"--screenshot-at", "x:a.png"}, "x:a.png"},
        {{"--device"}, "--device"},
        {{"--bogus"}, "--bogus"},
        {{"-batchmode"}, "-batchmode"},
        {{"stray"}, "stray"},
    };
    for (const Case& c : cases)
    {
        host::HostOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(HostTable, HeadlessIsChosenWhenAskedOrWhenNoDisplayIsReachable)
{
    ASSERT_NE(host::FindHost("headless"), nullptr);
    ASSERT_NE(host::FindHost("sdl"), nullptr);
    EXPECT_EQ(host::FindHost("nope"), nullptr);
    host::HostOptions options;
    options.headless = true;
    EXPECT_STREQ(host::ChooseHost(options).name, "headless");

    const char* display = getenv("DISPLAY");
    // Copied before the variables are removed, because a pointer from getenv need not stay valid
    // once the environment changes. Later the pointer serves only to tell an unset variable from
    // an empty one.
    std::string saved = display != nullptr ? display : "";
    const char* wayland = getenv("WAYLAND_DISPLAY");
    std::string savedWayland = wayland != nullptr ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // With the option off, the absence of both display variables alone must lead to the headless
    // host.
    options.headless = false;
    EXPECT_STREQ(host::ChooseHost(options).name, "headless");
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    if (wayland != nullptr)
        setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);

    options.frames = 4;
    // The environment is restored by now, so which host is chosen depends on the machine; either
    // way, create must carry frames over into terminateAfterTicks.
    auto created = host::ChooseHost(options).create(options);
    EXPECT_EQ(created->terminateAfterTicks, 4);
}
}
