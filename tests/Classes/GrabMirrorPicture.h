// The picture of the grab-pass scene (its quad's first pass paints the left
// half red and the right half blue, its grab pass copies the screen, its
// last pass shows the copy mirrored with green 0.5), as the bundles that
// hold it show it through the real player.
#pragma once
#include "tests/Classes/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zeruz_test
{
// The column a world x at depth 0 falls in for the scene's camera at
// (0, 0, -5) with a 60 degree vertical field of view over 1334 by 750.
inline int GrabMirrorColumnOf(float x)
{
    const float t = std::tan(3.14159265f / 6.0f), aspect = 1334.0f / 750.0f;
    return int(std::floor((x / (5.0f * t * aspect) + 1.0f) * 0.5f * 1334.0f));
}

inline void ExpectGrabMirrorPicture(const Png& png, const char* setting)
{
    ASSERT_TRUE(png.read) << setting;
    ASSERT_EQ(png.width, 1334);
    ASSERT_EQ(png.height, 750);
    // The quad spans world x -1..1: its left half at x = -0.5 shows the
    // blue of the right half's mirror image, its right half at 0.5 red.
    for (int y : {300, 375, 450})
    {
        const int left = GrabMirrorColumnOf(-0.5f), right = GrabMirrorColumnOf(0.5f);
        const int expectLeft[3] = {0, 128, 255}, expectRight[3] = {255, 128, 0};
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(png.At(left, y)[c], expectLeft[c], 2) << setting << " left channel " << c << " row " << y;
            EXPECT_NEAR(png.At(right, y)[c], expectRight[c], 2) << setting << " right channel " << c << " row " << y;
        }
    }
    // Beside the quad the black background, which no pass touched.
    const int beside = GrabMirrorColumnOf(1.5f);
    EXPECT_EQ(png.At(beside, 375)[0] + png.At(beside, 375)[1] + png.At(beside, 375)[2], 0) << setting;
}
}  // namespace zeruz_test
