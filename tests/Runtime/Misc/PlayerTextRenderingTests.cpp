// The player runs the text module: cached layouts age by the time manager's
// frame count and go once their frames to keep have passed.
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
int SelectGLES3ForText() { return 3; }

TEST(PlayerTextRendering, FramesPurgeCachedLayoutsPastTheirFramesToKeep)
{
    zeruz_test::TempDir dir;
    zeruz_test::WriteDemoManagers(dir, "Data");
    RuntimeInitialize();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &SelectGLES3ForText;
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_TRUE(PlayerInitEngineGraphics());
    ASSERT_NE(TextRendering::GetTextRendering(), nullptr) << "the player starts the text module";
    ASSERT_NE(GetTimeManagerPtr(), nullptr);

    const uint16_t text[] = {'H', 'i'};
    const auto request = [&] {
        TextRendering::GetCachedTextGenerator(text, 2, nullptr, 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), 0, 0, 4, 1, 1, 0, 2);
    };
    request();
    ASSERT_EQ(TextRendering::GetCachedTextGeneratorCount(), 1u);
    const int64_t made = GetTimeManager().GetFrameCount();
    // Kept while the frames since its last use are within its two frames.
    for (int guard = 0; guard < 10 && GetTimeManager().GetFrameCount() - made < 2; ++guard)
    {
        PlayerLoop();
        ASSERT_EQ(TextRendering::GetCachedTextGeneratorCount(), 1u) << "frame " << GetTimeManager().GetFrameCount();
    }
    ASSERT_EQ(GetTimeManager().GetFrameCount() - made, 2) << "one frame counted per loop";
    // A use renews it; three frames without one end it.
    request();
    ASSERT_EQ(TextRendering::GetCachedTextGeneratorCount(), 1u);
    for (int frame = 0; frame < 4 && TextRendering::GetCachedTextGeneratorCount() != 0; ++frame)
        PlayerLoop();
    EXPECT_EQ(TextRendering::GetCachedTextGeneratorCount(), 0u);
    EXPECT_GE(GetTimeManager().GetFrameCount() - made, 5);

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(TextRendering::GetTextRendering(), nullptr) << "the player ends the text module";
    DestroyGfxDevice();
    RuntimeCleanup();
}
} // namespace
