// The start-up splash on a virtual clock: its phases, pauses and callbacks,
// the layout and fade maths, and what it asks of the device each frame.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "tests/Runtime/Graphics/Settings/SettingsTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Splash;

namespace
{
// Runs the static SplashScreen on a fake clock and a recording graphics device, then checks the
// phases, callbacks and device calls that follow. One environment for the whole process registers
// the types and starts the object model; the SplashTest fixture then installs its own recorder,
// screen, settings and clock around each test. A test sets g_SplashTestNow, directly or through
// StateAt, and calls Update or Render to let the splash react to the new time. SplashScreen keeps
// its state between calls, so the fixture resets it, and tests that loop over cases reset it again
// for each case. The tests at the end call the layout, fade and colour functions directly and need
// no fixture.
class SplashEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterPlayerSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the object model goes before the static cleanups.
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initialiser runs before main, so the environment is known before any test starts. googletest
// takes ownership of the object and deletes it.
const testing::Environment* const s_SplashEnvironment = testing::AddGlobalTestEnvironment(new SplashEnvironment);

// Seconds the fake clock reports. A global, because the clock is installed as a plain function
// that can carry no state of its own.
double g_SplashTestNow = 0;
double SplashTestNow()
{
    return g_SplashTestNow;
}

// Passes each Clear on to the base recorder and keeps its arguments as well, so a test can count
// the clears and check their colour.
class SplashRecordingDevice : public settingstest::SettingsRecordingDevice
{
public:
    void Clear(uint32_t flags, const GfxColor& color, float depth, uint32_t stencil) override
    {
        SettingsRecordingDevice::Clear(flags, color, depth, stencil);
        clears.push_back({flags, color, depth, stencil});
    }
    struct ClearCall
    {
        uint32_t flags;
        GfxColor color;
        float depth;
        uint32_t stencil;
    };
    std::vector<ClearCall> clears;
};

// A fixed landscape screen. Its size is what the viewport check expects, and its shape makes the
// splash use the landscape background.
class SplashTestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 200; }
};

// States in the order they were reported. Global for the same reason as the clock, and emptied by
// the fixture's SetUp.
std::vector<int> g_SplashStatesSeen;
void RecordSplashState(int state)
{
    g_SplashStatesSeen.push_back(state);
}

class SplashTest : public settingstest::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetRealGfxDevice(&m_Recorder);
        SetGfxDevice(&m_Recorder);
        SetScreenManager(&m_Screen);
        m_Settings = MakeObject<PlayerSettings>();
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
        // Starting at 100 rather than 0 shows that phases are measured from the first update, not
        // from the clock's zero.
        g_SplashTestNow = 100.0;
        SetTimeManagerClock(&SplashTestNow);
        SplashScreen::ResetForTests();
        g_SplashStatesSeen.clear();
    }
    void TearDown() override
    {
        // Only the pause test registers this callback. Removing it here keeps it out of later
        // tests however that test ended.
        SplashScreen::GetStateCallbacks().Unregister(&RecordSplashState);
        SplashScreen::ResetForTests();
        SetTimeManagerClock(nullptr);
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        // m_Screen is a member of the fixture and dies with it, so the global pointer to it must
        // be cleared first.
        SetScreenManager(nullptr);
        SettingsTest::TearDown();
    }
    // Gives the live settings object, so an edit counts from the next query or frame without a
    // further call.
    SplashScreenSettings& Splash() { return m_Settings->m_Splash; }
    // Runs frames of 1/64 s (exact in binary) up to `at` seconds after the
    // start, or one frame at `at` when the clock is there already.
    int StateAt(double at)
    {
        do
        {
            // The minimum lands the last frame exactly on `at`, which ends the loop. From 0,
            // StateAt(2.0 - 1.0 / 64) runs 127 frames. Calls within one sequence must go forward:
            // an `at` below m_Time would set the clock back.
            m_Time = std::min(at, m_Time + 1.0 / 64);
            g_SplashTestNow = 100.0 + m_Time;
            SplashScreen::Update();
        } while (m_Time < at);
        return SplashScreen::GetState().state;
    }
    // The frame at `at` runs before the switch, so the pause starts or ends at exactly that time.
    void PauseAt(double at, bool paused)
    {
        StateAt(at);
        SplashScreen::SetPaused(paused);
    }

    // Seconds since the start, carried from one StateAt call to the next. It must go back to 0
    // whenever the splash is reset for a new sequence.
    double m_Time = 0;

    SplashRecordingDevice m_Recorder;
    SplashTestScreen m_Screen;
    PlayerSettings* m_Settings = nullptr;
};

// Each logo counts for at least 2 s: 0.5 s becomes 2 s, and 3 s with 1 s gives 3 + 2 = 5 s. Every
// boundary is checked one frame before and exactly on it, so a phase that changes a frame early or
// late fails.
TEST_F(SplashTest, PhasesLastTheirLogoTimesThenHalfASecondOfFade)
{
    const struct
    {
        const char* name;
        std::vector<float> durations;
        bool engineLogo;
        double fadeAt;  // seconds after the start
        // True only when the engine logo accompanies a listed logo. When it stands alone it is the
        // main logo, and showEngineLogo stays false.
        bool engineLogoBelow;
    } cases[] = {
        {"a logo of half a second is shown for 2 s", {0.5f}, false, 2.0, false},
        {"two logos, 3 s and 1 s", {3.0f, 1.0f}, false, 5.0, false},
        {"an empty list with the engine logo: the engine logo for 2 s", {}, true, 2.0, false},
        {"a logo with the engine logo below it", {2.5f}, true, 2.5, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SplashScreen::ResetForTests();
        m_Time = 0;
        Splash().m_SplashScreenLogos.clear();
        // The entries hold a null logo reference; their time counts all the same.
        for (float d : c.durations)
            Splash().m_SplashScreenLogos.push_back({PPtr<Object>(), d});
        Splash().m_ShowZeruzSplashLogo = c.engineLogo;
        EXPECT_EQ(StateAt(0), kSplashShowingLogos) << "the first update starts the sequence";
        EXPECT_EQ(SplashScreen::GetState().showEngineLogo, c.engineLogoBelow);
        EXPECT_EQ(StateAt(c.fadeAt - 1.0 / 64), kSplashShowingLogos);
        EXPECT_FALSE(SplashScreen::HasReachedFadeOut());
        EXPECT_EQ(StateAt(c.fadeAt), kSplashFadingOut);
        EXPECT_TRUE(SplashScreen::HasReachedFadeOut());
        EXPECT_EQ(StateAt(c.fadeAt + 0.5 - 1.0 / 64), kSplashFadingOut);
        EXPECT_FALSE(SplashScreen::IsFinished());
        EXPECT_EQ(StateAt(c.fadeAt + 0.5), kSplashFinished);
        EXPECT_TRUE(SplashScreen::IsFinished());
        EXPECT_FALSE(SplashScreen::GetState().started);
    }
}

TEST_F(SplashTest, WithNoLogoAtAllTheFadeBeginsAtOnce)
{
    Splash().m_ShowZeruzSplashLogo = false;
    Splash().m_SplashScreenLogos.clear();
    EXPECT_EQ(StateAt(0), kSplashFadingOut);
    // The total keeps its 2 s floor even though the fade starts at 0, so it cannot be read as the
    // start of the fade.
    EXPECT_FLOAT_EQ(SplashScreen::GetState().totalDuration, 2.0f) << "the background's zoom still spans 2 s";
    EXPECT_EQ(StateAt(0.5 - 1.0 / 64), kSplashFadingOut);
    EXPECT_EQ(StateAt(0.5), kSplashFinished);
}

TEST_F(SplashTest, APauseLengthensThePhaseItFallsIn)
{
    Splash().m_SplashScreenLogos = {{PPtr<Object>(), 2.0f}};
    // Registered before the first update, or the change to state 1 would be missed.
    SplashScreen::GetStateCallbacks().Register(&RecordSplashState);
    EXPECT_EQ(StateAt(0), kSplashShowingLogos);
    PauseAt(1.0, true);
    // 3.5 s is past the logo's 2 s, so a splash that ignored the pause would have finished by now.
    EXPECT_EQ(StateAt(3.5), kSplashShowingLogos) << "paused: nothing moves";
    PauseAt(4.0, false);
    EXPECT_EQ(StateAt(5.0 - 1.0 / 64), kSplashShowingLogos);
    EXPECT_EQ(StateAt(5.0), kSplashFadingOut) << "2 s of logo plus 3 s of pause";
    EXPECT_EQ(StateAt(5.5), kSplashFinished);
    // Changes alone are reported, once each: 353 frames give three calls, and neither the pause
    // nor its end adds one.
    EXPECT_EQ(g_SplashStatesSeen, (std::vector<int>{1, 2, 3}));
}

// A disabled splash counts as finished while its state stays kSplashNotStarted, so a caller
// waiting for the end must ask IsFinished and not compare the state.
TEST_F(SplashTest, ADisabledSplashIsFinishedAtOnceAndDrawsNothing)
{
    Splash().m_ShowZeruzSplashScreen = false;
    EXPECT_FALSE(SplashScreen::IsEnabled());
    EXPECT_TRUE(SplashScreen::IsFinished());
    EXPECT_EQ(SplashScreen::GetState().state, kSplashNotStarted);
    SplashScreen::Render();
    EXPECT_TRUE(m_Recorder.clears.empty());

    Splash().m_ShowZeruzSplashScreen = true;
    EXPECT_TRUE(SplashScreen::IsEnabled());
    EXPECT_FALSE(SplashScreen::IsFinished()) << "enabled and not started";
}

TEST_F(SplashTest, EachFrameClearsToTheBackgroundColourUntilTheFade)
{
    const struct
    {
        // 0 expects the colour as stored, 1 expects it in linear space. For red, 35 / 255 =
        // 0.13725 and ((0.13725 + 0.055) / 1.055)^2.4 = 0.0168.
        int colorSpace;
        float r, g, b;
    } cases[] = {
        {0, 35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f},
        // sRGB to linear of the same colour.
        {1, 0.016807376f, 0.013702083f, 0.014443844f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        SplashScreen::ResetForTests();
        m_Recorder.clears.clear();
        m_Settings->m_ActiveColorSpace = c.colorSpace;
        g_SplashTestNow = 100.0;
        // Render moves the state on by itself; this test never calls Update.
        SplashScreen::Render();
        ASSERT_EQ(m_Recorder.clears.size(), 1u);
        // This refers into the vector, so it is read before the next Render, which could grow the
        // vector and move its elements.
        const auto& clear = m_Recorder.clears[0];
        EXPECT_EQ(clear.flags, 7u) << "colour, depth and stencil";
        EXPECT_NEAR(clear.color.r, c.r, 1e-6f);
        EXPECT_NEAR(clear.color.g, c.g, 1e-6f);
        EXPECT_NEAR(clear.color.b, c.b, 1e-6f);
        EXPECT_EQ(clear.color.a, 1.0f);
        EXPECT_EQ(clear.depth, 1.0f);
        EXPECT_EQ(m_Recorder.GetViewport(), (RectInt{0, 0, 320, 200}));
        g_SplashTestNow = 102.0;
        SplashScreen::Render();
        EXPECT_EQ(SplashScreen::GetState().state, kSplashFadingOut);
        EXPECT_EQ(m_Recorder.clears.size(), 1u) << "the fade draws over the first scene";
        g_SplashTestNow = 102.5;
        SplashScreen::Render();
        // A second frame after the end shows that a finished splash leaves the device uncleared.
        SplashScreen::Render();
        EXPECT_EQ(SplashScreen::GetState().state, kSplashFinished);
        EXPECT_EQ(m_Recorder.clears.size(), 1u);
    }
}

TEST_F(SplashTest, EachQuadIsOneImmediateQuadInHalfTheColour)
{
    m_Recorder.EnableCallLog(true);
    // The rectangle is x, y, width, height, so the corners run from (10, 20) to (40, 60). The last
    // argument has the same form in texture space: u from 0.125 to 0.625, v from 0.25 to 0.5. All
    // four colour channels are halved, alpha too: 0.8 becomes 0.4.
    SplashEmitQuad(m_Recorder, {10, 20, 30, 40}, {1.0f, 0.5f, 0.25f, 0.8f}, {0.125f, 0.25f, 0.5f, 0.25f});
    m_Recorder.EnableCallLog(false);
    std::vector<std::string> immediate;
    // Keeps the calls whose name starts with "Immediate", so other state the function sets does
    // not affect the comparison.
    for (const GfxCallRecord& call : m_Recorder.GetCallLog())
        if (std::string(call.name).rfind("Immediate", 0) == 0)
            immediate.push_back(std::string(call.name) + "(" + call.arguments + ")");
    // Each texture coordinate comes before its vertex, because in immediate mode a vertex takes
    // the coordinate that is current when it is issued.
    const std::vector<std::string> want = {
        "ImmediateBegin(2)",
        "ImmediateColor(0.5, 0.25, 0.125, 0.4)",
        "ImmediateTexCoordAll(0.125, 0.25, 0)", "ImmediateVertex(10, 20, 0)",
        "ImmediateTexCoordAll(0.125, 0.5, 0)",  "ImmediateVertex(10, 60, 0)",
        "ImmediateTexCoordAll(0.625, 0.5, 0)",  "ImmediateVertex(40, 60, 0)",
        "ImmediateTexCoordAll(0.625, 0.25, 0)", "ImmediateVertex(40, 20, 0)",
        "ImmediateEnd()",
    };
    EXPECT_EQ(immediate, want);
}

TEST_F(SplashTest, ThePreviousMatricesAreRestoredAfterASplashFrame)
{
    // A perspective matrix, so that a projection left behind by the splash's flat layout would
    // show up.
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.3f, 1000);
    m_Recorder.SetProjectionMatrix(projection);
    SplashScreen::Render();
    // Compared bit for bit: the old matrix has to be put back, not recomputed.
    EXPECT_EQ(std::memcmp(&m_Recorder.GetProjectionMatrix(), &projection, sizeof(projection)), 0);
}

int32_t g_SplashTestLogoID = 0;
// Answers for the one local ID registered below and gives 0 for any other.
int32_t SplashTestResolver(const char*, int64_t localID)
{
    return localID == 10403 ? g_SplashTestLogoID : 0;
}

TEST_F(SplashTest, TheEndFreesTheEngineLogoAndTheBackgroundItHolds)
{
    Texture2D* logo = MakeObject<Texture2D>();
    Texture2D* background = MakeObject<Texture2D>();  // stands for the background sprite
    Forget(logo);
    Forget(background);
    // Taken while both objects live. Once the splash has ended the pointers dangle, so the later
    // checks look the objects up by ID.
    const int32_t logoID = logo->GetInstanceID(), backgroundID = background->GetInstanceID();
    g_SplashTestLogoID = logoID;
    SetBuiltinResourceInstanceIDResolver(&SplashTestResolver);
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    // The local ID must match the one the resolver answers for. Entries are added first, then
    // sorted, then marked ready.
    builtins.RegisterResource(10403, "ZeruzSplash-cube.png", TypeOf<Texture2D>(), 0);
    builtins.SortEntries();
    builtins.SetReady(true);
    Splash().m_SplashScreenBackgroundLandscape.m_InstanceID = backgroundID;

    g_SplashTestNow = 100.0;
    SplashScreen::Render();
    EXPECT_EQ(SplashScreen::GetState().engineLogo, logo);
    EXPECT_EQ(SplashScreen::GetState().backgroundSprite, backgroundID);
    g_SplashTestNow = 102.0;
    SplashScreen::Render();
    EXPECT_NE(Object::IDToPointer(logoID), nullptr) << "held through the fade";
    g_SplashTestNow = 102.5;
    SplashScreen::Render();
    EXPECT_TRUE(SplashScreen::IsFinished());
    EXPECT_EQ(Object::IDToPointer(logoID), nullptr);
    EXPECT_EQ(Object::IDToPointer(backgroundID), nullptr);
    EXPECT_EQ(SplashScreen::GetState().engineLogo, nullptr);
    SplashScreen::Render();  // nothing is freed twice

    // The manager and the resolver are global and would otherwise carry this test's entry into
    // later ones.
    builtins.Release();
    SetBuiltinResourceInstanceIDResolver(nullptr);
}

// The portrait sprite needs a screen taller than wide and a landscape sprite beside it. An ID of 0
// means none, so 200 x 320 with 0 and 7 gives 0. A square screen counts as landscape.
TEST(SplashBackground, APortraitSpriteIsUsedOnlyBesideALandscapeOne)
{
    const struct
    {
        float width, height;
        int32_t landscape, portrait, want;
    } cases[] = {
        {320, 200, 5, 7, 5}, {200, 320, 5, 7, 7}, {200, 320, 5, 0, 5},
        {200, 320, 0, 7, 0}, {320, 200, 0, 7, 0}, {200, 200, 5, 7, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplashChooseBackground(c.width, c.height, c.landscape, c.portrait), c.want)
            << c.width << "x" << c.height << " " << c.landscape << "/" << c.portrait;
}

TEST(SplashMaths, LayoutAndFadesMatchTheirFormulas)
{
    // A 1334 x 750 screen: m = 750.
    const SplashRect box = SplashLogoBox(1334, 750);
    // The side margin is a quarter of the excess of width over m: (1334 - 750) / 4 = 146, which
    // leaves 1334 - 2 * 146 = 1042. In portrait the same margin moves to y.
    EXPECT_FLOAT_EQ(box.x, 146);
    EXPECT_FLOAT_EQ(box.y, 0);
    EXPECT_FLOAT_EQ(box.width, 1042);
    EXPECT_FLOAT_EQ(box.height, 750);
    const SplashRect below = SplashEngineLogoBand(1334, 750, true);
    EXPECT_FLOAT_EQ(below.y, 127.5f);  // 0.275 h - 0.105 m
    EXPECT_FLOAT_EQ(below.height, 157.5f);  // 0.21 m
    EXPECT_FLOAT_EQ(below.x, 146);
    EXPECT_FLOAT_EQ(below.width, 1042);
    // Without a logo above it the band is centred: 0.5 * 750 - 0.105 * 750 = 296.25.
    EXPECT_FLOAT_EQ(SplashEngineLogoBand(1334, 750, false).y, 296.25f);
    const SplashRect portraitBox = SplashLogoBox(750, 1334);
    EXPECT_FLOAT_EQ(portraitBox.x, 0);
    EXPECT_FLOAT_EQ(portraitBox.y, 146);

    // Aspect 2 in the box at scale 0.8: the width binds.
    const SplashRect wide = SplashFitLogo(box, false, 2.0f, 0.8f, 1.0f);
    // 0.8 * 1042 = 833.6 wide, and half of that high, within the 600 allowed. Centring gives x =
    // 146 + (1042 - 833.6) / 2 = 250.2 and y = (750 - 416.8) / 2 = 166.6.
    EXPECT_FLOAT_EQ(wide.width, 833.6f);
    EXPECT_FLOAT_EQ(wide.height, 416.8f);
    EXPECT_FLOAT_EQ(wide.x, 250.2f);
    EXPECT_FLOAT_EQ(wide.y, 166.6f);
    // Aspect 1: the height binds; top-aligned keeps the box at the rect's y.
    const SplashRect square = SplashFitLogo({0, 100, 400, 100}, true, 1.0f, 1.0f, 0.5f);
    // The rect's height of 100 limits the square, and the last argument halves it to 50. It is
    // still centred across: (400 - 50) / 2 = 175.
    EXPECT_FLOAT_EQ(square.width, 50);
    EXPECT_FLOAT_EQ(square.height, 50);
    EXPECT_FLOAT_EQ(square.x, 175);
    EXPECT_FLOAT_EQ(square.y, 100);

    const struct
    {
        // The alpha ramps over 0.8 s at both ends: 0.4 / 0.8 = 0.5 going in and (2 - 1.9) / 0.8 =
        // 0.125 going out. Times outside the range give 0.
        double now, start, end;
        float want;
    } alphas[] = {{0.4, 0, 2, 0.5f}, {1.0, 0, 2, 1.0f}, {1.9, 0, 2, 0.125f}, {2.5, 0, 2, 0.0f}, {-1, 0, 2, 0.0f}};
    for (const auto& a : alphas)
        EXPECT_FLOAT_EQ(SplashLogoAlpha(a.now, a.start, a.end), a.want) << a.now;

    // The logo starts slightly small and reaches full size at its end time; false as first
    // argument turns the zoom off.
    EXPECT_FLOAT_EQ(SplashLogoZoomFactor(true, 1.0, 2.0, 0.6f), 1.0f / 1.03f);
    EXPECT_FLOAT_EQ(SplashLogoZoomFactor(true, 2.0, 2.0, 0.6f), 1.0f);
    EXPECT_FLOAT_EQ(SplashLogoZoomFactor(false, 0.0, 2.0, 0.6f), 1.0f);
    // A UV scale below 1 samples a smaller part of the background, so the picture appears to grow
    // from its full extent at time 0.
    EXPECT_FLOAT_EQ(SplashBackgroundUVScale(0.2f, 2.0f, 1.0), 1.01f / 1.02f);
    EXPECT_FLOAT_EQ(SplashBackgroundUVScale(0.2f, 2.0f, 0.0), 1.0f);

    EXPECT_FLOAT_EQ(SplashFadeOutFactor(0), 1.0f);
    // One minus a smoothstep of x = t / 0.5: 3 * 0.0625 - 2 * 0.015625 = 0.15625. Times past 0.5 s
    // stay at 0.
    EXPECT_FLOAT_EQ(SplashFadeOutFactor(0.125), 1.0f - 0.15625f);  // x = 0.25
    EXPECT_FLOAT_EQ(SplashFadeOutFactor(0.25), 0.5f);
    EXPECT_FLOAT_EQ(SplashFadeOutFactor(0.5), 0.0f);
    EXPECT_FLOAT_EQ(SplashFadeOutFactor(3.0), 0.0f);

    // Below the sRGB threshold of 0.04045 the curve is a plain division.
    EXPECT_FLOAT_EQ(SplashSRGBToLinear(0.04f), 0.04f / 12.92f);
    EXPECT_NEAR(SplashSRGBToLinear(0.5f), 0.214041f, 1e-6f);
    EXPECT_FLOAT_EQ(SplashSRGBToLinear(1.0f), 1.0f);
    // Above 1 a power of 2.2 applies instead of the sRGB curve: 2^2.2 = 4.5948, where the curve
    // would give about 4.95.
    EXPECT_NEAR(SplashSRGBToLinear(2.0f), 4.594794f, 1e-5f);
}

TEST(SplashMaths, TheOverlayLightensOrDarkensByStyleAndOpacity)
{
    // The alpha of 0.3 must not come through: every result is opaque.
    const SplashColor colour{0.8f, 0.6f, 0.2f, 0.3f};
    const struct
    {
        // Style 1 multiplies each channel by 1 - k: at opacity 0.5, k = 0.1875 and 0.8 becomes
        // 0.65. Style 0 moves each channel towards 1 by k: at opacity 1, k = 0.375 and 0.2 becomes
        // 0.2 + 0.8 * 0.375 = 0.5.
        int style;
        float opacity;
        SplashColor want;
    } cases[] = {
        // Style 1 darkens: largest channel 0.8, k = (1 - 0.5 / 0.8) o.
        {1, 0.0f, {0.8f, 0.6f, 0.2f, 1}},
        {1, 0.5f, {0.65f, 0.4875f, 0.1625f, 1}},
        {1, 1.0f, {0.5f, 0.375f, 0.125f, 1}},
        // Style 0 lightens: smallest channel 0.2, k = (1 - 0.5 / 0.8) o.
        {0, 0.0f, {0.8f, 0.6f, 0.2f, 1}},
        {0, 0.5f, {0.8375f, 0.675f, 0.35f, 1}},
        {0, 1.0f, {0.875f, 0.75f, 0.5f, 1}},
    };
    for (const auto& c : cases)
    {
        const SplashColor got = SplashOverlayColor(colour, false, c.opacity, c.style);
        EXPECT_NEAR(got.r, c.want.r, 1e-6f) << c.style << " " << c.opacity;
        EXPECT_NEAR(got.g, c.want.g, 1e-6f) << c.style << " " << c.opacity;
        EXPECT_NEAR(got.b, c.want.b, 1e-6f) << c.style << " " << c.opacity;
        EXPECT_EQ(got.a, 1.0f);
    }
    // Dark colours are kept by style 1, light ones by style 0.
    const SplashColor dark{0.2f, 0.1f, 0.3f, 1};
    // The largest channel, 0.3, is already under 0.5. The formula would give a negative k and
    // brighten the colour, so k has to stop at 0.
    EXPECT_FLOAT_EQ(SplashOverlayColor(dark, false, 1, 1).b, 0.3f);
    const SplashColor light{0.9f, 0.7f, 0.6f, 1};
    EXPECT_FLOAT_EQ(SplashOverlayColor(light, false, 1, 0).b, 0.6f);
    // With a sprite the colour, opacity and style no longer matter; a sum of 4 stands for four
    // channels of 1.
    const SplashColor withSprite = SplashOverlayColor(dark, true, 1, 1);
    EXPECT_EQ(withSprite.r + withSprite.g + withSprite.b + withSprite.a, 4.0f) << "white over a sprite";
}

} // namespace
