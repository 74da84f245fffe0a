// The shader warm-up bundle (DemoShaderWarmup) run by the real player: the
// grab-pass scene with a script whose start warms every loaded shader.  The
// log carries the summary with the counts of the shaders loaded then, and
// the warm-up leaves no mark on the picture: the quad still shows its grab
// mirrored.
#include "tests/Classes/GrabMirrorPicture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
TEST(PlayerBinary, ShaderWarmupPrintsItsSummaryAndLeavesThePictureAlone)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoShaderWarmup", 3, setting);
        ASSERT_TRUE(run.exited) << setting << ": " << run.log;
        // Loaded at the script's start: the error shader (one pass of one
        // variant) and the bundle's GrabMirror (two passes of one variant
        // each and a grab pass, which counts none): 2 shaders, 1 + 2.  The
        // video module's decode shader waits for the first video.
        std::smatch m;
        const std::regex summary(R"(Shader warmup: (\d+) shaders (\d+) combinations (\d+\.\d{3})s\n)");
        ASSERT_TRUE(std::regex_search(run.log, m, summary)) << setting << ": " << run.log;
        EXPECT_EQ(m[1].str(), "2") << setting;
        EXPECT_EQ(m[2].str(), "3") << setting;
        EXPECT_LT(std::stod(m[3].str()), 30.0) << setting;
        zeruz_test::ExpectGrabMirrorPicture(run.shot, setting);
    }
}
}  // namespace
