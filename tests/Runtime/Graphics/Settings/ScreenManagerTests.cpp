// The screen manager base: resolution requests, orientation requests and
// masks, cursor lock and visibility, display rectangles, and the blit
// texture it hands the platform layer.
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "tests/Runtime/Graphics/Settings/SettingsTestEnvironment.h"

using namespace settingstest;

namespace
{
// A recording subclass of ScreenManager drives these tests: it reports a fixed 800x600 window and
// turns the calls the base makes on its overrides into strings. Tests issue requests on the base
// interface, then compare the list of strings, so both the arguments and the order count. Fresh
// recorders keep cases apart, while player settings, the display size query, mouse position, batch
// mode and the current screen manager are shared by the process. Tests that change those put them
// back before they end.
class ScreenCallRecorder : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
    bool SetResolutionImmediate(int width, int height, int mode, int rate) override
    {
        calls.push_back("resolution " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(mode) + " " + std::to_string(rate));
        return true;
    }
    void RequestOrientation(int orientation) override
    {
        // The base version still runs here, unlike in the other recording overrides, which replace
        // the base behaviour entirely.
        ScreenManager::RequestOrientation(orientation);
        calls.push_back("orientation " + std::to_string(orientation));
    }
    void SetCursorVisible(bool visible) override { calls.push_back(visible ? "visible" : "hidden"); }
    void ApplyCursorLock(int state) override { calls.push_back("lock " + std::to_string(state)); }
    bool IsCursorLockManagedByPlatform() const override { return platformLock; }
    std::vector<std::string> calls;
    // When true, lock requests stay in the base and ApplyCursorLock is not reached.
    bool platformLock = false;
};

using ScreenTest = SettingsTest;

TEST_F(ScreenTest, ResolutionRequestsFallBackToTheCurrentValuesAndClear)
{
    ScreenCallRecorder screen;
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "nothing requested after start-up";
    EXPECT_TRUE(screen.calls.empty());

    // Only the width is given. The missing height comes from GetHeight(), the mode is passed on as
    // -1 and the missing rate becomes 0, which gives "1024x600 -1 0".
    screen.SetRequestedResolution(1024, -1, -1, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.calls, std::vector<std::string>{"resolution 1024x600 -1 0"});
    // A width of -1 means that no request is pending, so the second apply returns false and adds
    // no call.
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "the request was cleared";
    EXPECT_EQ(screen.calls.size(), 1u);

    // This only stores a request for the present size, 800x600 with mode -1 and rate 0; nothing
    // reaches SetResolutionImmediate here.
    screen.RequestCurrentResolution();
    EXPECT_EQ(screen.GetRequestedWidth(), 800);
    EXPECT_EQ(screen.GetRequestedHeight(), 600);
    EXPECT_EQ(screen.GetRequestedFullScreenMode(), -1);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), 0);

    // A refusal must leave the request in place: clearing it would lose the 10x10 size before it
    // could be applied.
    struct RefusingScreen : ScreenCallRecorder
    {
        bool CanApplyResolution() override { return false; }
    } refusing;
    refusing.SetRequestedResolution(10, 10, 1, 60);
    EXPECT_FALSE(refusing.ApplyRequestedResolution());
    EXPECT_TRUE(refusing.calls.empty());
    EXPECT_EQ(refusing.GetRequestedWidth(), 10) << "kept for when it can apply";
}

TEST_F(ScreenTest, OrientationsFromThePlayerSettingsAndTheDefault)
{
    // The setting is not the orientation number itself: 0, 1, 2 and 3 become 1, 2, 4 and 3, so the
    // last two are crossed over. Values outside that range, here 4 and -1, make no request at all.
    const struct
    {
        int defaultOrientation;
        const char* want;
    } defaults[] = {{0, "orientation 1"}, {1, "orientation 2"}, {2, "orientation 4"}, {3, "orientation 3"}, {4, nullptr}, {-1, nullptr}};
    for (const auto& d : defaults)
    {
        ScreenCallRecorder screen;
        screen.RequestDefaultOrientation(d.defaultOrientation);
        if (d.want == nullptr)
            EXPECT_TRUE(screen.calls.empty()) << d.defaultOrientation;
        else
            EXPECT_EQ(screen.calls, std::vector<std::string>{d.want}) << d.defaultOrientation;
    }

    PlayerSettings* settings = MakeObject<PlayerSettings>();
    SetManagerPtrInContext(kPlayerSettings, settings);
    // The order must match masks below: landscape right stands third and gives 8, landscape left
    // stands fourth and gives 4.
    bool PlayerSettings::*const switches[] = {&PlayerSettings::allowedAutorotateToPortrait, &PlayerSettings::allowedAutorotateToPortraitUpsideDown,
        &PlayerSettings::allowedAutorotateToLandscapeRight, &PlayerSettings::allowedAutorotateToLandscapeLeft};
    const unsigned masks[] = {1u, 2u, 8u, 4u};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            settings->*switches[j] = i == j;
        ScreenCallRecorder screen;
        // Starting with all four bits set shows that switches which are off clear their bits. With
        // only the first switch on, 0xF must become 1.
        screen.SetIsOrientationEnabled(0xFu, true);
        screen.InitOrientationsFromPlayerSettings();
        EXPECT_EQ(screen.GetEnabledOrientations(), masks[i]) << i;
    }
    // The fixture destroys the settings object in TearDown, after this body, so the context must
    // let go of it first.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
}

TEST_F(ScreenTest, SafeAreaAndDisplayRectangles)
{
    ScreenCallRecorder screen;
    const ScreenRect safe = screen.GetSafeArea();
    EXPECT_EQ(safe.x, 0.0f);
    EXPECT_EQ(safe.y, 0.0f);
    EXPECT_EQ(safe.width, 800.0f);
    EXPECT_EQ(safe.height, 600.0f);
    // The query answers for display 2 alone. Display 0 still gets 800x600, from the manager's own
    // size, and display 5, which nobody knows, gets a zero width.
    SetDisplaySizeQuery([](int index, int& w, int& h) {
        if (index != 2)
            return false;
        w = 1920, h = 1080;
        return true;
    });
    const ScreenRect main = screen.GetDisplayRect(0);
    EXPECT_EQ(main.width, 800.0f);
    EXPECT_EQ(main.height, 600.0f);
    const ScreenRect second = screen.GetDisplayRect(2);
    EXPECT_EQ(second.width, 1920.0f);
    EXPECT_EQ(second.height, 1080.0f);
    const ScreenRect missing = screen.GetDisplayRect(5);
    EXPECT_EQ(missing.width, 0.0f);
    SetDisplaySizeQuery(nullptr);
}

TEST_F(ScreenTest, CursorLockFollowsStateAndSuppression)
{
    ScreenCallRecorder screen;
    // Passing false raises a suppression bit and true drops it. Bit 4 unlocks, bit 2 changes
    // nothing more, dropping 4 leaves 2 in force, and dropping 2 locks again. The last request
    // repeats the applied state, so six steps give three calls.
    screen.SetCursorLockState(1);
    screen.SetCursorLockSuppressed(false, 4u);
    screen.SetCursorLockSuppressed(false, 2u);
    screen.SetCursorLockSuppressed(true, 4u);
    screen.SetCursorLockSuppressed(true, 2u);
    screen.SetCursorLockState(1);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"lock 1", "lock 0", "lock 1"}));

    ScreenCallRecorder platform;
    platform.platformLock = true;
    platform.SetCursorLockState(1);
    EXPECT_TRUE(platform.calls.empty()) << "the platform keeps its own lock";
    // No lock was applied through the manager, so a suppression that asks for the unlocked state
    // finds nothing to change.
    platform.SetCursorLockSuppressed(false, 1u);
    EXPECT_TRUE(platform.calls.empty()) << "already unlocked as applied";

    // Inside the window, a locked cursor is hidden; the mouse decides inside.
    ScreenCallRecorder inside;
    inside.SetCursorLockState(1);
    // Drops the "lock 1" entry so that the final comparison sees visibility calls only.
    inside.calls.clear();
    GetInputManager().mousePosition = {799.0f, 0.0f};
    inside.UpdateCursorInsideWindow();
    EXPECT_TRUE(inside.GetCursorInsideWindow());
    // The right edge is exclusive: with a width of 800, x = 799 is inside and x = 800 is outside.
    GetInputManager().mousePosition = {800.0f, 10.0f};
    inside.UpdateCursorInsideWindow();
    EXPECT_FALSE(inside.GetCursorInsideWindow());
    // Both updates make a call, and the locked cursor stays hidden even with the mouse outside.
    EXPECT_EQ(inside.calls, (std::vector<std::string>{"hidden", "hidden"}));

    SetScreenManager(&inside);
    GetInputManager().mousePosition = {5.0f, 5.0f};
    // The mouse is now at a point inside the window while the flag is still false from the last
    // update, so a step that ran would turn it true.
    SetBatchModeActive(true);
    UpdateCursorInsideWindowStep();
    EXPECT_FALSE(inside.GetCursorInsideWindow()) << "batch mode skips the step";
    SetBatchModeActive(false);
    UpdateCursorInsideWindowStep();
    EXPECT_TRUE(inside.GetCursorInsideWindow());
    // The manager is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetScreenManager(nullptr);
    GetInputManager().mousePosition = {0.0f, 0.0f};
}

TEST_F(ScreenTest, TheBlitTextureIsMadeOnceAndClearsItsResourceEntry)
{
    uint32_t id = 0;
    {
        ScreenCallRecorder screen;
        // Asking whether the texture exists does not create it; the first GetLowerResBlitTexture()
        // does.
        EXPECT_FALSE(screen.HasLowerResBlitTexture());
        LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(screen.GetLowerResBlitTexture(), texture);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_STREQ(texture->GetType()->className, "LowerResBlitTexture");
        EXPECT_NE(texture->GetInstanceID(), 0);
        EXPECT_EQ(texture->GetDimension(), kTexDim2D);
        EXPECT_TRUE(texture->IsReadable());
        id = texture->GetTextureIDValue().m_ID;
        ASSERT_NE(id, 0u);
        // Only the address matters. The entry must be filled first, or the null found after the
        // block would prove nothing.
        static int surface = 0;
        GetResourceIdMap().UpdateResource(id, &surface);
        ASSERT_EQ(GetResourceIdMap().GetResource(id), &surface);
    }
    EXPECT_EQ(GetResourceIdMap().GetResource(id), nullptr) << "destroyed with its screen manager";

    // Shutdown may destroy every object first: the manager then neither
    // destroys it again nor hands it out.
    ScreenCallRecorder screen;
    LowerResBlitTexture* first = screen.GetLowerResBlitTexture();
    // Read before the object is destroyed. Instance IDs are compared instead of pointers because
    // the allocator may reuse the old address.
    const int32_t firstID = first->GetInstanceID();
    DestroySingleObject(first);
    EXPECT_FALSE(screen.HasLowerResBlitTexture());
    LowerResBlitTexture* second = screen.GetLowerResBlitTexture();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceID(), firstID);
}
} // namespace
