// Which camera depth textures are rendered, when soft particles are on, and
// which objects and chunks the depth pass draws.
#include <gtest/gtest.h>

#include "Runtime/Camera/DepthTextureRules.h"

namespace
{
TEST(CameraDepthTextures, WhatIsRenderedAndWhenSoftParticlesAreOn)
{
    // The inputs form a chain of copies, each changing a little of its parent, so a failing row
    // points at the field that differs.
    CameraDepthTextureInput forward;
    forward.qualitySoftParticles = true;
    CameraDepthTextureInput shadowed = forward;
    shadowed.useCascadedShadowMaps = shadowed.screenSpaceShadowsSupported = shadowed.lightNeedsScreenSpaceShadows = shadowed.shadowsOn = true;
    CameraDepthTextureInput shadowedOff = shadowed;
    // The other three shadow conditions stay true; dropping this one alone takes the needed
    // texture back to 0.
    shadowedOff.shadowsOn = false;
    CameraDepthTextureInput ortho = shadowed;
    ortho.orthographic = true;
    CameraDepthTextureInput deferred = forward;
    // The row asks for depth-normals on path 3 and expects plain depth instead.
    deferred.renderingPath = 3;
    deferred.depthTextureMode = kCameraDepthNormalsTexture;
    CameraDepthTextureInput deferredWithDepth = deferred;
    deferredWithDepth.deferredProvidesDepth = true;
    CameraDepthTextureInput normalsOnly = forward;
    normalsOnly.depthTextureMode = kCameraDepthNormalsTexture;
    CameraDepthTextureInput noFormat = shadowed;
    noFormat.depthFormatRenderable = false;
    const struct
    {
        const char* name;
        CameraDepthTextureInput input;
        uint32_t needed;
        // Not the same question as needed != 0: deferred with its own depth needs no texture yet
        // has soft particles, while the orthographic row renders depth and has none.
        bool soft;
    } cases[] = {
        {"forward, mode 0, no shadowed light", forward, 0, false},
        {"forward with screen-space shadows", shadowed, kCameraDepthTexture, true},
        {"shadows off in the quality level", shadowedOff, 0, false},
        {"orthographic", ortho, kCameraDepthTexture, false},
        {"deferred never renders depth-normals", deferred, kCameraDepthTexture, true},
        {"deferred with its own depth", deferredWithDepth, 0, true},
        {"depth-normals only", normalsOnly, kCameraDepthNormalsTexture, false},
        {"no depth format", noFormat, 0, false},
    };
    for (const auto& c : cases)
    {
        const CameraDepthTextureDecision d = DecideCameraDepthTextures(c.input);
        EXPECT_EQ(d.needed, c.needed) << c.name;
        EXPECT_EQ(d.softParticles, c.soft) << c.name;
    }
}

TEST(DepthPass, ItemsAndChunks)
{
    // The baseline for the refusals below, each of which changes one argument of this call: 2000
    // to 3000, 1 to 3, 0 to -1, or true to false.
    EXPECT_TRUE(IsDepthPassItem(1, 2000, 0, true));
    EXPECT_TRUE(IsDepthPassItem(0, 2500, 0, true));
    EXPECT_FALSE(IsDepthPassItem(1, 3000, 0, true)) << "transparent";
    EXPECT_FALSE(IsDepthPassItem(3, 2000, 0, true)) << "shadows only";
    EXPECT_FALSE(IsDepthPassItem(1, 2000, -1, true));
    EXPECT_FALSE(IsDepthPassItem(1, 2000, 0, false));

    int starts[8], counts[8];
    // A hundred items stay in one chunk although four are allowed.
    EXPECT_EQ(SplitDepthPassChunks(100, 4, starts, counts, 8), 1);
    EXPECT_EQ(counts[0], 100);
    // An ASSERT, since index 3 is meaningful only when four chunks came back. 1000 / 4 = 250, so
    // the last one starts at 3 * 250 = 750.
    ASSERT_EQ(SplitDepthPassChunks(1000, 4, starts, counts, 8), 4);
    EXPECT_EQ(starts[3], 750);
    EXPECT_EQ(counts[3], 250);
    ASSERT_EQ(SplitDepthPassChunks(1001, 3, starts, counts, 8), 3);
    EXPECT_EQ(counts[0], 333);
    // 1001 / 3 is 333 with 2 left over, and the last chunk takes the remainder: 333 + 2 = 335.
    EXPECT_EQ(counts[2], 335);
    // No items means no chunk at all, not one empty chunk.
    EXPECT_EQ(SplitDepthPassChunks(0, 3, starts, counts, 8), 0);
}
} // namespace
