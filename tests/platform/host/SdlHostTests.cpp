/*
 * Runs the desktop host with SDL's dummy video driver and checks what the application sees of
 * ticks, audio, window events, fingers, keys and the clipboard. Most tests hand a small delegate
 * to an Application, let Run go until a tick limit or a window close, and then read what the
 * delegate recorded. Window and finger events are pushed into SDL's own queue, so they take the
 * host's normal path. The key test calls the conversion directly, and the pasteboard test calls
 * Start and Stop itself.
 */
#include "platform/app/DisplayLink.h"
#include "platform/app/Screen.h"
#include "platform/foundation/Foundation.h"
#include "platform/audiokit/AudioKit.h"
#include "platform/host/sdl/SdlHost.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts ticks and keeps their timestamps, for tests that examine the spacing or just need some
// delegate.
class TickingDelegate : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink& l) {
            ++ticks;
            stamps.push_back(l.Timestamp());
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    int ticks = 0;
    std::vector<double> stamps;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
};

// SDL's dummy video driver gives a window without a display, so the desktop
// host's loop runs here too, on the real clock.
TEST(SdlHost, RunsFramesFromTheDisplayLinkOnTheRealClockAndQuits)
{
    // Set before the host is made, since SDL reads the variable when its video part starts up.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    host.terminateAfterTicks = 4;
    auto delegate = std::make_unique<TickingDelegate>();
    // Taken before the move, because the application owns the delegate from then on; the pointer
    // is good only while the application lives.
    TickingDelegate* d = delegate.get();
    app::Application application(host, std::move(delegate));
    ASSERT_EQ(application.Run(), 0);
    EXPECT_EQ(d->ticks, 4);
    ASSERT_EQ(d->stamps.size(), 4u);
    const double period = 1.0 / app::MainScreen().maximumFramesPerSecond;
    for (size_t i = 1; i < d->stamps.size(); ++i)
    {
        // Deadlines stay on the grid: a multiple of the period apart.
        const double steps = (d->stamps[i] - d->stamps[i - 1]) / period;
        // At 60 frames per second, stamps 1/60 s apart give 1 step and a dropped refresh gives 2,
        // both whole numbers. The second check rules out two ticks on the same grid point. The
        // tolerance covers floating-point rounding and not lateness, since a late tick still
        // carries a grid time.
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        EXPECT_GE(steps, 1.0 - 1e-6);
    }
    unsetenv("SDL_VIDEODRIVER");
}
}

namespace
{
// Starts an audio system on the automatic output at launch and counts ticks.
class AudioDelegate : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        if (FMOD::System_Create(&system) != FMOD_OK)
            return false;
        // FMOD takes the format and the buffer size only before init. The size the test expects of
        // the file rests on these figures: 48000 frames a second, float samples, blocks of 1024
        // frames.
        system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
        system->setDSPBufferSize(1024, 4);
        // A failed init does not stop the launch; it is kept here so that the test can report it
        // on its own.
        started = system->init(32, FMOD_INIT_NORMAL, nullptr) == FMOD_OK;
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink& l) {
            ++ticks;
            // The first and last stamps are kept beside the count, because a late tick stands for
            // more than one period and the count alone would give too little time.
            if (ticks == 1)
                first = l.Timestamp();
            last = l.Timestamp();
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    // Not released by this class: the test does it, at the moment it wants the file finished.
    FMOD::System* system = nullptr;
    bool started = false;
    int ticks = 0;
    double first = 0.0, last = 0.0;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
};

// With a WAV file named, the window's host mixes into the file, instead of
// playing through the sound device, as much as each tick moved on the grid.
TEST(SdlHost, WritesTheMixToTheNamedWavFileAsMuchAsTheTicksMovedOnTheGrid)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    zeruz_test::TempDir dir;
    const std::string wav = dir.File("mix.wav");
    auto delegate = std::make_unique<AudioDelegate>();
    AudioDelegate* d = delegate.get();
    int ticks = 0;
    double first = 0.0, last = 0.0;
    {
        sdlhost::SdlHost host(wav);
        host.terminateAfterTicks = 30;
        app::Application application(host, std::move(delegate));
        ASSERT_EQ(application.Run(), 0);
        ASSERT_TRUE(d->started);
        // Copied out inside the block, because the delegate is destroyed with the application at
        // its end and d must not be used after that.
        ticks = d->ticks;
        first = d->first;
        last = d->last;
        // Released, the writer completes the file's header.
        d->system->release();
    }
    unsetenv("SDL_VIDEODRIVER");
    FILE* f = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Just long enough to reach the size of the data chunk, which is in bytes 54 to 57, right
    // after the chunk's name at 50.
    unsigned char header[58] = {};
    const size_t got = std::fread(header, 1, sizeof(header), f);
    std::fclose(f);
    ASSERT_EQ(got, sizeof(header));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RIFF");
    ASSERT_EQ(std::string(reinterpret_cast<char*>(header) + 50, 4), "data");
    // WAV sizes are little-endian: the bytes 00 20 00 00 give 0x2000 = 8192, one block of 1024
    // stereo float frames. The top byte is cast before the shift, because as a plain int a value
    // of 128 or more would be shifted into the sign bit.
    const uint32_t dataBytes = header[54] | header[55] << 8 | header[56] << 16 | static_cast<uint32_t>(header[57]) << 24;
    // Stereo floats: whole blocks of 1024 frames, as many as the grid time
    // the ticks span holds (the first tick brings one period; a tick that
    // comes late, past dropped refreshes, brings the time it missed too).
    const double period = 1.0 / app::MainScreen().maximumFramesPerSecond;
    // Thirty ticks at 60 per second with none dropped span 29/60 s, and one more period makes 0.5
    // s, or 24000 frames. That holds 23 whole blocks, so 23 * 1024 * 8 = 188416 bytes are
    // expected. The small addend keeps a product such as 23999.9999999 from being floored to one
    // frame less.
    const uint64_t frames = static_cast<uint64_t>(std::floor((last - first + period) * 48000.0 + 1e-6));
    const uint64_t blocks = frames / 1024;
    EXPECT_EQ(dataBytes, blocks * 1024 * 2 * 4) << ticks << " ticks over " << last - first << " s";
    // A minimum taken from the tick count instead of the stamps: 30 * 48000 / 60 / 1024 = 23
    // blocks. Dropped refreshes can only add to it.
    EXPECT_GE(blocks, static_cast<uint64_t>(ticks) * 48000 / static_cast<unsigned>(app::MainScreen().maximumFramesPerSecond) / 1024);
}

class LifeCycleRecorder : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) {
            // Once running, the window system reports what the user does.
            if (++m_Ticks != 2)
                return;
            // Queued in the order a user would cause them, and on the second tick only, so the
            // sequence is sent once. SDL_PushEvent copies the event, so the local one may go out
            // of scope at once.
            for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED,
                               SDL_WINDOWEVENT_CLOSE})
            {
                SDL_Event e;
                SDL_zero(e);
                e.type = SDL_WINDOWEVENT;
                e.window.event = what;
                SDL_PushEvent(&e);
            }
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    void DidBecomeActive(app::Application&) override { calls.push_back("become active"); }
    void WillResignActive(app::Application&) override { calls.push_back("resign active"); }
    void DidEnterBackground(app::Application&) override { calls.push_back("background"); }
    void WillEnterForeground(app::Application&) override { calls.push_back("foreground"); }
    void WillTerminate(app::Application&) override { calls.push_back("terminate"); }
    std::vector<std::string> calls;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
    int m_Ticks = 0;
};

TEST(SdlHost, FocusAndMinimisingBecomeTheLifeCycleAndClosingTheWindowTerminates)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    host.terminateAfterTicks = 600;  // a safety net: the close ends it long before
    auto delegate = std::make_unique<LifeCycleRecorder>();
    LifeCycleRecorder* d = delegate.get();
    app::Application application(host, std::move(delegate));
    ASSERT_EQ(application.Run(), 0);
    // The first entry comes from the launch. The next four answer focus lost, minimised, restored
    // and focus gained one to one, and the close gives "terminate" directly, with no second
    // "resign active" before it.
    const std::vector<std::string> expected = {"become active", "resign active", "background", "foreground", "become active", "terminate"};
    EXPECT_EQ(d->calls, expected);
    unsetenv("SDL_VIDEODRIVER");
}
}


namespace
{
// Fingers pushed into SDL's queue arrive as touches in window points, each
// finger with its own id; mouse events SDL makes up from them are ignored.
class FingerDelegate : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        a.SetInputEventHandler([this](const app::InputEvent& e) { events.push_back(e); });
        // The callback does nothing; the link is there to provide the ticks that
        // terminateAfterTicks counts.
        m_Link = std::make_unique<app::DisplayLink>([](app::DisplayLink&) {});
        m_Link->AddToRunLoop(a.GetRunLoop());
        // SDL gives finger positions as fractions of the window, so x and y here run from 0 to 1
        // and the test multiplies them by the screen's size in points.
        auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.fingerId = id;
            e.tfinger.x = x;
            e.tfinger.y = y;
            SDL_PushEvent(&e);
        };
        finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
        // This second finger goes down between the events of finger 77 and is not lifted. The move
        // and the end that follow must therefore find their touch by finger id, not by taking the
        // latest one.
        finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f);
        finger(SDL_FINGERMOTION, 77, 0.75f, 0.25f);
        finger(SDL_FINGERUP, 77, 0.75f, 0.25f);
        // Carries the id SDL gives to mouse events made from touches. If the host passed it on, a
        // fifth input event would arrive and the count of 4 would fail.
        SDL_Event mouse{};
        mouse.type = SDL_MOUSEBUTTONDOWN;
        mouse.button.button = SDL_BUTTON_LEFT;
        mouse.button.which = SDL_TOUCH_MOUSEID;
        SDL_PushEvent(&mouse);
        return true;
    }
    std::vector<app::InputEvent> events;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
};

TEST(SdlHost, FingersBecomeTouches)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    host.terminateAfterTicks = 2;
    auto delegate = std::make_unique<FingerDelegate>();
    FingerDelegate* d = delegate.get();
    app::Application application(host, std::move(delegate));
    ASSERT_EQ(application.Run(), 0);
    // Width and height are applied separately: on a screen 400 points wide, the move to 0.75
    // arrives at x = 300.
    const float w = static_cast<float>(app::MainScreen().widthPoints), h = static_cast<float>(app::MainScreen().heightPoints);
    ASSERT_EQ(d->events.size(), 4u);
    EXPECT_EQ(d->events[0].type, app::InputEvent::kTouchBegan);
    EXPECT_FLOAT_EQ(d->events[0].x, 0.5f * w);
    EXPECT_FLOAT_EQ(d->events[0].y, 0.25f * h);
    EXPECT_EQ(d->events[1].type, app::InputEvent::kTouchBegan);
    EXPECT_NE(d->events[1].touchId, d->events[0].touchId);
    EXPECT_NE(d->events[0].touchId, 0);  // 0 is the mouse's
    EXPECT_EQ(d->events[2].type, app::InputEvent::kTouchMoved);
    EXPECT_EQ(d->events[2].touchId, d->events[0].touchId);
    EXPECT_FLOAT_EQ(d->events[2].x, 0.75f * w);
    EXPECT_EQ(d->events[3].type, app::InputEvent::kTouchEnded);
    EXPECT_EQ(d->events[3].touchId, d->events[0].touchId);
    unsetenv("SDL_VIDEODRIVER");
}
}

#include "platform/host/sdl/SdlInput.h"

namespace
{
TEST(SdlHost, KeySymbolsBecomeEngineKeyCodes)
{
    struct Case { SDL_Keycode symbol; int code; };
    // The cases sit at the edges of runs where SDL's own numbering breaks: its keypad 0 comes
    // after 9, and F13 does not follow F12, yet the codes expected here run on without a gap, from
    // 256 to 265 and from 282 to 296. Right shift is one below left shift. A key with no
    // counterpart gives 0.
    const Case cases[] = {
        {SDLK_a, 'a'}, {SDLK_RETURN, 13}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},
        {SDLK_UP, 273}, {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276},
        {SDLK_LSHIFT, 304}, {SDLK_RSHIFT, 303}, {SDLK_LCTRL, 306}, {SDLK_LALT, 308}, {SDLK_LGUI, 310}, {SDLK_CAPSLOCK, 301},
        {SDLK_KP_0, 256}, {SDLK_KP_5, 261}, {SDLK_KP_9, 265}, {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267},
        {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269}, {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272},
        {SDLK_F1, 282}, {SDLK_F12, 293}, {SDLK_F13, 294}, {SDLK_F15, 296},
        {SDLK_AUDIOPLAY, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdlhost::EngineKeyCodeFromSdl(c.symbol), c.code) << SDL_GetKeyName(c.symbol);
}
}

// While the desktop host runs, the pasteboard is the window system's
// clipboard; once it stops, the pasteboard is held in memory again.
TEST(SdlHost, PasteboardIsTheWindowSystemClipboardWhileTheHostRuns)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    app::Application application(host, std::make_unique<TickingDelegate>());
    foundation::PasteboardSetText("before");
    // Start is called directly instead of Run, so that the test can look at the pasteboard while
    // the host is up.
    ASSERT_TRUE(host.Start(application));
    foundation::PasteboardSetText("from the engine");
    // Read through SDL itself, to show that the text really reached the clipboard. The string is
    // allocated by SDL and must go back through SDL_free.
    char* seen = SDL_GetClipboardText();
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen, "from the engine");
    SDL_free(seen);
    // Now the other direction: text set behind the pasteboard's back must be what the next read
    // returns.
    ASSERT_EQ(SDL_SetClipboardText("from the desktop"), 0);
    std::string text;
    ASSERT_TRUE(foundation::PasteboardGetText(text));
    EXPECT_EQ(text, "from the desktop");
    host.Stop(application);
    ASSERT_TRUE(foundation::PasteboardGetText(text));
    // The text from before the start is back, so neither of the two set while the host ran has
    // overwritten the copy in memory.
    EXPECT_EQ(text, "before");
    unsetenv("SDL_VIDEODRIVER");
}
