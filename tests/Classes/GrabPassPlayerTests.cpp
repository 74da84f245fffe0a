// The grab-pass bundle (DemoGrabPass) run by the real player: its quad's
// first pass paints the left half red and the right half blue, its grab
// pass copies the screen, and its last pass shows the copy mirrored, so the
// left half ends up blue and the right half red, both with green 0.5.
#include "tests/Classes/GrabMirrorPicture.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlayerBinary, GrabPassShowsTheQuadMirroredFromItsGrab)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoGrabPass", 3, setting);
        ASSERT_TRUE(run.exited) << setting << ": " << run.log;
        zeruz_test::ExpectGrabMirrorPicture(run.shot, setting);
    }
}
}  // namespace
