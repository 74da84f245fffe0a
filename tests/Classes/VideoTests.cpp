// The shell's video: frame sampling into textures of the main display's
// GL ES context, the video player on clips made at test time (frames in step
// with the player's clock, seeks, the end, errors), and full-screen playback
// that pauses the engine and ends on a touch, at the movie's end or on an
// error.  Scenarios that need a started engine run in a child process (the
// engine's state is process-wide); a failed check ends the child with its
// text.
#include "Classes/AVKitVideoPlayback.h"
#include "Classes/GLESRenderingSurface.h"
#include "Classes/VideoPlayer.h"
#include "Classes/VideoTextureCache.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "platform/app/Application.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"
#include "platform/metal/Metal.h"
#include "platform/video/TextureCache.h"
#include "tests/platform/video/VideoClips.h"

#include "tests/Classes/MetalStandInScenario.h"
#include "tests/Classes/ScenarioCheck.h"
#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace
{
// Application needs a host to refer to, but no real one runs here. Start only reports success, and
// the scenarios turn the run loop themselves.
struct NoHost : app::Host
{
    const char* Name() const override { return "none"; }
    bool Start(app::Application&) override { return true; }
};

// A started engine on a manual clock, the main display on GL ES 3.
struct StartedShell
{
    // The order of these members matters. The loop is built from the clock and the application
    // from the host, so clock and host are declared first and, as members are destroyed in
    // reverse, outlive what refers to them.
    app::ManualClock clock;
    app::RunLoop loop{clock};
    NoHost host;
    std::unique_ptr<app::Application> application;
    std::unique_ptr<app::ApplicationDelegate> delegate;
    // Points into the object that `delegate` owns, kept under its concrete type so scenarios can
    // call the controller's own methods. It is valid only as long as `delegate` is.
    ZeruzAppController* controller = nullptr;

    // The manual clock and the loop are installed as the process-wide ones before the application
    // and controller are made, so that launch already runs on them. Launching and activating are
    // followed by one turn of the loop, after which the engine must be ready.
    explicit StartedShell(const std::string& bundle)
    {
        app::SetClock(&clock);
        app::SetMainRunLoop(&loop);
        app::MainScreen().maximumFramesPerSecond = 60;
        app::SetMainBundlePath(bundle);
        application = std::make_unique<app::Application>(host, nullptr);
        delegate = MakeAppController<ZeruzAppController>();
        controller = static_cast<ZeruzAppController*>(delegate.get());
        controller->DidFinishLaunchingWithOptions(*application, {});
        controller->DidBecomeActive(*application);
        loop.RunOnce(true);
        CHECK(controller->engineReady());
    }
    // Turns of the main loop (each jumps to the next due task or frame).
    void Turns(int n)
    {
        for (int i = 0; i < n; ++i)
            loop.RunOnce(true);
    }
    // Turns until the condition holds; loader threads post from outside, so
    // a turn that found nothing due waits a little in real time.
    template <class F>
    bool Until(F condition, int maxTurns = 20000)
    {
        // The loop is turned without blocking, because the awaited work may be on a loader thread
        // that has posted nothing yet. With nothing ever due, 20000 turns of 1 ms each give up
        // after at least 20 seconds instead of hanging the child.
        for (int i = 0; i < maxTurns && !condition(); ++i)
            if (!loop.RunOnce(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The condition is asked once more, so one that came true in the very last turn still
        // counts. It is therefore evaluated again after it has held and must not have side
        // effects.
        return condition();
    }
    std::shared_ptr<EAGLContext> mainContext() const
    {
        // The checked cast gives null when the main display's surface is not a GL ES one, and the
        // caller then gets an empty context.
        auto* gles = dynamic_cast<ZeruzDisplaySurfaceGLES*>(controller->mainDisplay()->surface());
        return gles != nullptr ? gles->context : nullptr;
    }
    void Touch(app::InputEvent::Type type, int id = 1)
    {
        // The event goes straight to the application and not through the loop, so its effects can
        // be checked as soon as this returns. The position is fixed. Use one id for the began and
        // ended events of a touch.
        app::InputEvent e;
        e.type = type;
        e.touchId = id;
        e.x = 100;
        e.y = 100;
        e.time = clock.Now();
        application->DeliverInputEvent(e);
    }
};

std::string MakeBundle(const zeruz_test::TempDir& dir)
{
    // The placeholder file is written for its directory: it makes Data/Managed exist in the bundle
    // although there are no assemblies to put there.
    dir.Write("Data/Managed/.keep", "");
    zeruz_test::WriteDemoManagers(dir, "Data");
    return dir.Path();
}

// The centre pixel (RGBA) of a GL texture of the given size.
std::vector<uint8_t> CentrePixel(const std::shared_ptr<EAGLContext>& context, unsigned texture, int w, int h)
{
    // Texture names mean something only in their own context, so device ownership is taken and the
    // context made current before any GL call. Both scopes end with the function.
    ScopedGfxDeviceOwnership ownership;
    ScopedEAGLContext scope(context);
    const GLESFunctions* gl = context->GL();
    // The engine's framebuffer binding is remembered here and put back before the temporary
    // framebuffer is deleted, so the frames that follow draw where they did before.
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fb = 0;
    gl->glGenFramebuffers(1, &fb);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> px(4);
    // Width and height only select the pixel: 64 x 48 reads (32, 24). At the centre it makes no
    // difference whether the image's rows run up or down.
    gl->glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl->glDeleteFramebuffers(1, &fb);
    return px;
}

// The pattern's frame index read from a texture: a grey level back to luma.
int TextureFrameIndex(const std::shared_ptr<EAGLContext>& context, unsigned texture)
{
    // The size is fixed, so this fits only clips of 64 x 48, the size TextureScenario checks for
    // its clip.
    const std::vector<uint8_t> p = CentrePixel(context, texture, 64, 48);
    // Frame i is a flat grey of luma 20 + 10 i, which video range decoding stretches to 0..255.
    // Frame 3 has luma 50 and decodes to about 40. Back again, 40 * 219 / 255 + 16 is 50.4, and
    // (50.4 - 20) / 10 gives 3.04, so index 3.
    const double index = (p[1] * 219.0 / 255.0 + 16.0 - 20.0) / 10.0;
    // Up to 0.35 of an index, 3.5 luma steps, is taken as decoding error. Anything further from a
    // whole index is no frame of the pattern and gives -1. A black pixel, for example, comes out
    // at -0.4 and is rejected.
    return std::fabs(index - std::round(index)) < 0.35 ? static_cast<int>(std::lround(index)) : -1;
}

// Counts the callbacks, so tests can tell one call from several and wait for a count to rise. The
// player is given a pointer to it, so a test resets it by assigning a fresh value to the same
// object.
struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0, errors = 0;
    // Tells the two kinds of error apart: a failed load arrives with an error record, while a
    // refusal to play into a texture arrives with null.
    bool lastErrorHadRecord = false;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const VideoPlayerError* error) override
    {
        ++errors;
        lastErrorHadRecord = error != nullptr;
    }
};

// Takes one CMVideoSampling through begin, several frames and end, following the reference counts
// of each pixel buffer on the way. It runs in a child process and ends it with status 0, so it
// does not return.
void SamplingScenario(const std::string& bundle)
{
    StartedShell shell(bundle);
    const int api = ZeruzSelectedRenderingAPI();
    // The casts of the cache and the surface below are unchecked and hold only on GL ES, so the
    // selected API is settled first.
    CHECK(api == apiOpenGLES2 || api == apiOpenGLES3);
    CMVideoSampling sampling;
    CMVideoSampling_Begin(&sampling);
    CHECK(sampling.cvTextureCache != nullptr);
    CHECK(CMVideoSampling_CurrentTexture(&sampling) == 0);
    auto* cache = static_cast<CVOpenGLESTextureCacheRef>(sampling.cvTextureCache);
    CHECK(cache->context() == shell.mainContext());

    CVPixelBufferRef a = static_cast<CVPixelBufferRef>(CreatePixelBufferBGRA(64, 48));
    CHECK(a != nullptr && a->openGLESCompatible && !a->metalCompatible);
    // Every pixel gets the same colour with a different value in each channel, so a swap of red
    // and blue cannot go unnoticed: the bytes 10, 20, 250 written as BGRA must read back as 250,
    // 20, 10 in RGBA.
    for (size_t i = 0; i < a->dataSize(); i += 4)
    {
        a->baseAddress()[i] = 10;       // B
        a->baseAddress()[i + 1] = 20;   // G
        a->baseAddress()[i + 2] = 250;  // R
        a->baseAddress()[i + 3] = 255;
    }
    size_t w = 0, h = 0;
    const VideoTextureHandle first = CMVideoSampling_SampleBuffer(&sampling, a, &w, &h);
    CHECK(first != 0 && w == 64 && h == 48);
    CHECK(CMVideoSampling_CurrentTexture(&sampling) == first);
    const std::vector<uint8_t> px = CentrePixel(shell.mainContext(), static_cast<unsigned>(first), 64, 48);
    CHECK(px[0] == 250 && px[1] == 20 && px[2] == 10 && px[3] == 255);
    void* firstTexture = sampling.cvTextureCacheTexture;
    // The sampling holds the only reference to the texture. That is what lets the next sample free
    // it completely and its GL name be used again.
    CHECK(reinterpret_cast<CFObject*>(firstTexture)->retainCount() == 1);

    // The second frame releases the first texture and flushes it back
    // before its own is made, which takes the first's GL name.
    CVPixelBufferRef b = static_cast<CVPixelBufferRef>(CreatePixelBufferBGRA(64, 48));
    const VideoTextureHandle second = CMVideoSampling_SampleBuffer(&sampling, b, &w, &h);
    CHECK(second == first && sampling.cvTextureCacheTexture != nullptr);
    // Nothing waits for deletion and nothing lies spare, so the released name really went into the
    // second texture and the cache does not grow from frame to frame.
    CHECK(cache->pendingDeletes() == 0 && cache->spareTextures() == 0);
    // The sampling keeps one reference to the image it shows, besides the creator's: b stands at
    // 2, and a is back at 1 as soon as it is replaced.
    CHECK(sampling.cvImageBuffer == b && b->retainCount() == 2 && a->retainCount() == 1);

    // Another format: the message, no texture, the buffer kept.
    CVPixelBufferRef rgba = nullptr;
    CHECK(CVPixelBufferCreate(8, 8, kCVPixelFormatType_32RGBA, nullptr, &rgba) == kCVReturnSuccess);
    fflush(stdout);
    // The new image replaces the old one even though no texture can be made of it, so the current
    // texture becomes 0 and the previous frame is not shown in its place. The message this prints
    // is what the parent test matches.
    CHECK(CMVideoSampling_SampleBuffer(&sampling, rgba, &w, &h) == 0);
    CHECK(sampling.cvImageBuffer == rgba && sampling.cvTextureCacheTexture == nullptr);
    CHECK(CMVideoSampling_CurrentTexture(&sampling) == 0);

    // Half-float frames.
    CVPixelBufferRef depth = nullptr;
    CHECK(CVPixelBufferCreate(8, 8, kCVPixelFormatType_DepthFloat16, nullptr, &depth) == kCVReturnSuccess);
    CHECK(CMVideoSampling_SampleBuffer(&sampling, depth, &w, &h) != 0);

    // A target texture with its pixel buffer.
    void* pixelBuffer = nullptr;
    // The caller owns both the texture and the pixel buffer handed out beside it, and releases
    // each of them below.
    void* target = CreateTargetTextureFromCVTextureCache(sampling.cvTextureCache, 32, 16, &pixelBuffer);
    CHECK(target != nullptr && pixelBuffer != nullptr && CVPixelBufferGetWidth(static_cast<CVPixelBufferRef>(pixelBuffer)) == 32);
    // The accessor that serves either API has to agree with the GL one while GL ES is selected.
    CHECK(GetTextureFromCVTextureCache(target) == GetGLTextureFromCVTextureCache(target));
    CFRelease(target);
    CFRelease(pixelBuffer);

    // The main display's colour target over a pixel buffer through a cache,
    // and back to a plain texture.
    DisplayConnection* display = shell.controller->mainDisplay();
    auto* surface = static_cast<ZeruzDisplaySurfaceGLES*>(display->surface());
    RenderingSurfaceParams params;
    // The quality level's anti-aliasing, so that the next frame keeps the surface.
    params.sampleCount = GetSurfaceAntiAliasing(1);
    params.useVideoTextureCache = 1;
    display->recreateSurface(params);
    CHECK(surface->cvTextureCache != nullptr && surface->cvTextureCacheTexture != nullptr && surface->cvPixelBuffer != nullptr);
    CHECK(surface->targetColorTexture == GetGLTextureFromCVTextureCache(surface->cvTextureCacheTexture));
    CHECK(CVPixelBufferGetWidth(static_cast<CVPixelBufferRef>(surface->cvPixelBuffer)) == surface->targetWidth);
    shell.Turns(2);
    // The size given here is not the surface's: 8 x 8 makes the helper read pixel (4, 4), near a
    // corner. Only its alpha is checked, so what the scene draws there does not matter.
    const std::vector<uint8_t> shown = CentrePixel(surface->context, surface->targetColorTexture, 8, 8);
    CHECK(shown[3] == 255);  // cleared to the opaque clear colour like any new target
    params.useVideoTextureCache = 0;
    display->recreateSurface(params);
    CHECK(surface->cvTextureCache == nullptr && surface->cvTextureCacheTexture == nullptr && surface->cvPixelBuffer == nullptr);

    CMVideoSampling_End(&sampling);
    CHECK(sampling.cvTextureCache == nullptr && sampling.cvTextureCacheTexture == nullptr && sampling.cvImageBuffer == nullptr);
    // After the end each buffer has only its creator's reference left, the rejected RGBA one
    // included. A higher count would mean the sampling leaked an image, a lower one that it
    // released too often.
    for (CVPixelBufferRef p : {a, b, rgba, depth})
        CHECK(p->retainCount() == 1);
    CFRelease(a);
    CFRelease(b);
    CFRelease(rgba);
    CFRelease(depth);
    // exit does not run the destructors of locals, so the shell is shut down by hand: first the
    // engine, then the process-wide loop and clock are unhooked. Status 0 is what the parent
    // expects.
    shell.controller->WillTerminate(*shell.application);
    app::SetMainRunLoop(nullptr);
    app::SetClock(nullptr);
    exit(0);
}

// Follows one player from before its load to its unload, comparing the textures it gives with the
// manual clock. The clip is 2 seconds of pattern frames at 10 a second, indices 0 to 19.
void TextureScenario(const std::string& bundle, const std::string& clip)
{
    StartedShell shell(bundle);
    RecordingDelegate d;
    std::shared_ptr<VideoPlayer> player = VideoPlayer::make();
    player->setDelegate(&d);
    // With nothing loaded the player answers with zeros and refuses to play, and none of this
    // counts as an error with the delegate.
    CHECK(player->durationSeconds() == 0);
    CHECK(!player->playToTexture());
    CHECK(player->curFrameTexture() == 0);
    CHECK(player->loadVideo("file://" + clip));
    // An error ends the wait too, so a failed load shows up at the next check at once and not
    // after the whole time limit.
    CHECK(shell.Until([&] { return d.ready > 0 || d.errors > 0; }));
    CHECK(d.ready == 1 && d.errors == 0 && player->readyToPlay());
    CHECK(std::fabs(player->durationSeconds() - 2.0f) < 0.06f);
    CHECK(player->videoSize().width == 64 && player->videoSize().height == 48);
    CHECK(player->setAudioVolume(0.5f));
    // The mix has one entry for each audio track. The clip is made with sound, hence exactly one.
    CHECK(player->player()->currentItem()->audioMix()->inputParameters.size() == 1);
    CHECK(player->player()->currentItem()->audioMix()->inputParameters[0].volume == 0.5f);

    CHECK(player->playToTexture());
    CHECK(player->isPlaying());
    const std::shared_ptr<EAGLContext> context = shell.mainContext();
    // The texture is the first frame that starts after the player's time.
    const double steps[] = {0.05, 0.0, 0.1, 0.33, 0.0, 0.42};
    double t = 0;
    VideoTextureHandle last = 0;
    for (double dt : steps)
    {
        shell.clock.Advance(dt);
        t += dt;
        const VideoTextureHandle tex = player->curFrameTexture();
        CHECK(tex != 0);
        // The clock reaches 0.05, 0.05, 0.15, 0.48, 0.48 and 0.90, so frames 1, 1, 2, 5, 5 and 10
        // are expected. The small addition keeps 0.90 * 10 from landing just below 9 in floating
        // point, which would ask for frame 9.
        const int expected = static_cast<int>(std::floor(t * 10 + 1e-6)) + 1;
        if (TextureFrameIndex(context, static_cast<unsigned>(tex)) != expected)
        {
            fprintf(stderr, "at %.3f: frame %d, expected %d\n", t, TextureFrameIndex(context, static_cast<unsigned>(tex)), expected);
            exit(11);
        }
        // The first step is not zero, so `last` already holds a real texture whenever this
        // comparison runs.
        if (dt == 0.0)
            CHECK(tex == last);  // same time: nothing decoded, the same texture
        last = tex;
    }

    // Seeks take whole seconds.
    player->seekTo(1.7f);
    // The time is rounded to the nearest second and not cut off: 1.7 goes to 2, and 1.2 below goes
    // to 1.
    CHECK(std::fabs(player->player()->currentSeconds() - 2.0) < 1e-6);
    player->seekTo(1.2f);
    CHECK(std::fabs(player->player()->currentSeconds() - 1.0) < 1e-6);
    player->rewind();
    CHECK(player->player()->currentSeconds() == 0.0);

    // After an audio route change a stopped texture player starts again.
    player->pause();
    CHECK(!player->isPlaying());
    AVAudioSessionPostRouteChange();
    CHECK(VideoPlayer::AudioRouteChanged());
    // Called for its effect, not its texture: the route change only leaves a flag, and asking for
    // the current frame is what starts the stopped player again.
    player->curFrameTexture();
    CHECK(player->isPlaying());

    // Past the last frame: 0 and the cache dropped; the end reaches the
    // delegate.
    shell.clock.Advance(1.95);
    // Playback went on from 0, so this is 1.95 s. The frame starting after that would be number
    // 20, and the last one is 19, so there is no texture although the clip still has 50 ms to run.
    CHECK(player->curFrameTexture() == 0);
    shell.clock.Advance(0.01);
    CHECK(player->curFrameTexture() == 0);
    CHECK(d.finished == 0);
    // This takes the time to 2.06 s, past the clip's end. The delegate hears of it from the loop,
    // so turns are needed before the count rises.
    shell.clock.Advance(0.1);
    CHECK(shell.Until([&] { return d.finished > 0; }));
    CHECK(d.finished == 1);

    player->unloadPlayer();
    CHECK(!player->readyToPlay() && player->player() == nullptr && player->durationSeconds() == 0);
    CHECK(player->videoSize().width == 0);
    // The player goes while the engine and its GL context still exist. The scenario leaves through
    // exit, which would not release it.
    player.reset();
    shell.controller->WillTerminate(*shell.application);
    app::SetMainRunLoop(nullptr);
    app::SetClock(nullptr);
    exit(0);
}

// Turns of the main loop (each jumps the manual clock to the next frame or
// task) until the condition holds.
template <class F>
bool TurnsUntil(StartedShell& shell, F condition, int maxTurns = 600)
{
    // Unlike StartedShell::Until these turns block, so each moves the manual clock on. Use this
    // for conditions that need movie time to pass: at 60 frames a second a clip of 2 seconds takes
    // about 120 turns, well under the limit.
    for (int i = 0; i < maxTurns && !condition(); ++i)
        shell.loop.RunOnce(true);
    return condition();
}

// Plays movies one after another, each ending in a different way, and checks after each that no
// playback is current and the engine runs again. Every part relies on the one before having left
// that state.
void FullScreenScenario(const std::string& bundle, const std::string& clip, const std::string& cut)
{
    StartedShell shell(bundle);
    shell.Turns(2);
    // The baseline for the pause: the count must still be the same after five turns with a movie
    // up, and grow by one a turn once the movie is gone.
    const unsigned long long frames0 = GetPlayerLoopFrameCount();
    UIViewController* root = GetRootViewController();
    CHECK(root != nullptr && TopMostViewController() == root);

    // Cancelled by a touch: the engine is paused from the start and resumed
    // at the end.
    CHECK(PlayFullScreenMovie("file://" + clip, UIColor{0, 0, 0, 1}, false, AVLayerVideoGravityResizeAspect, true));
    // While a playback is current this entry point refuses another one.
    // AVKitVideoPlayback::initAndPlay, used further down, replaces it instead.
    CHECK(!PlayFullScreenMovie("file://" + clip, UIColor{}, false, AVLayerVideoGravityResizeAspect, true));
    CHECK(EngineIsPaused());
    AVKitVideoPlayback* p = CurrentVideoPlayback();
    // The playback is current at once, but its view controller is made only when the asset has
    // loaded, so the controller must be waited for before it is used.
    CHECK(p != nullptr && IsFullScreenVideoPlaying() && p->videoViewController() == nullptr);
    AVPlayerViewController other;
    CHECK(other.prefersStatusBarHidden());  // controls hidden while current
    CHECK(shell.Until([&] { return p->videoViewController() != nullptr && p->videoViewController()->presented; }));
    AVPlayerViewController* vc = p->videoViewController();
    CHECK(TopMostViewController() == vc && root->presentedViewController() == vc);
    // Aspect fit was asked for and aspect fill is used: 192 x 108 scaled to a width of 667 is
    // 375.2 high, within a pixel of the screen, so filling it cuts off practically nothing.
    CHECK(vc->videoGravity == AVLayerVideoGravityResizeAspectFill);  // 192 x 108 on 667 x 375
    CHECK(!vc->allowsPictureInPicturePlayback && !vc->showsPlaybackControls && vc->transitioningDelegate == p);
    CHECK(vc->player != nullptr && vc->player == p->videoPlayer()->player() && p->videoPlayer()->isPlaying());
    CHECK(vc->supportedOrientations() == root->supportedInterfaceOrientations());
    shell.Turns(5);
    CHECK(GetPlayerLoopFrameCount() == frames0);
    CHECK(vc->viewGestureRecognizers.size() == 1);
    shell.Touch(app::InputEvent::kTouchBegan);
    // No turn of the loop lies between the touch and this check: the recognizer ends the playback
    // while the touch is being delivered.
    CHECK(CurrentVideoPlayback() == nullptr && !IsFullScreenVideoPlaying());
    CHECK(!EngineIsPaused());
    CHECK(TopMostViewController() == root && root->presentedViewController() == nullptr);
    // No playback: the root controller's answer (hidden: the bundle's
    // Info.plist does not say "UIStatusBarHidden").
    CHECK(root->prefersStatusBarHidden() && other.prefersStatusBarHidden());
    shell.Touch(app::InputEvent::kTouchEnded);
    shell.Turns(3);
    // Three turns, three engine frames: the loop resumed fully, and the late end of the cancelling
    // touch did no harm.
    CHECK(GetPlayerLoopFrameCount() == frames0 + 3);

    // With controls and no cancelling: touches reach the controls, the
    // player resumes when the application comes back, and the movie's end
    // finishes the playback.
    CHECK(PlayFullScreenMovie("file://" + clip, UIColor{1, 1, 1, 1}, true, AVLayerVideoGravityResize, false));
    p = CurrentVideoPlayback();
    CHECK(shell.Until([&] { return p->videoViewController() != nullptr && p->videoViewController()->presented; }));
    vc = p->videoViewController();
    // The picture has the same shape as before, but a plain resize is kept as asked. Without
    // cancelling on touch no recognizer is attached, which leaves the touches to the controls.
    CHECK(vc->videoGravity == AVLayerVideoGravityResize && vc->viewGestureRecognizers.empty());
    CHECK(!other.prefersStatusBarHidden());
    shell.Touch(app::InputEvent::kTouchBegan, 2);
    shell.Touch(app::InputEvent::kTouchEnded, 2);
    CHECK(vc->controlTouches == 2 && CurrentVideoPlayback() == p);
    shell.controller->WillResignActive(*shell.application);
    // Paused by hand between the two application events, so that the playing state checked next
    // can only come from the activation. The engine has to stay paused through it, as the movie is
    // still up.
    p->videoPlayer()->pause();
    shell.controller->DidBecomeActive(*shell.application);
    CHECK(p->videoPlayer()->isPlaying());
    CHECK(EngineIsPaused());
    // The end of the movie comes only with clock time, so this wait uses the turns that move the
    // clock.
    CHECK(TurnsUntil(shell, [] { return CurrentVideoPlayback() == nullptr; }));
    CHECK(!EngineIsPaused() && TopMostViewController() == root);

    // The platform dismissing the controller ends the playback too.
    CHECK(PlayFullScreenMovie("file://" + clip, UIColor{}, true, AVLayerVideoGravityResizeAspect, false));
    p = CurrentVideoPlayback();
    CHECK(shell.Until([&] { return p->videoViewController() != nullptr && p->videoViewController()->presented; }));
    p->videoViewController()->dismiss();
    CHECK(CurrentVideoPlayback() == nullptr && !EngineIsPaused() && root->presentedViewController() == nullptr);

    // A playback started while one is current replaces it: the engine
    // stays paused for the new one.
    std::shared_ptr<AVKitVideoPlayback> first = AVKitVideoPlayback::initAndPlay("file://" + clip, UIColor{}, true, AVLayerVideoGravityResizeAspect, false);
    CHECK(shell.Until([&] { return first->videoViewController() != nullptr && first->videoViewController()->presented; }));
    std::shared_ptr<AVKitVideoPlayback> second = AVKitVideoPlayback::initAndPlay("file://" + clip, UIColor{}, true, AVLayerVideoGravityResizeAspect, false);
    // The replaced playback has let go of its controller and player. The test's own shared pointer
    // keeps the object alive to look at.
    CHECK(CurrentVideoPlayback() == second.get() && first->videoViewController() == nullptr && first->videoPlayer() == nullptr);
    CHECK(EngineIsPaused() && root->presentedViewController() == nullptr);
    CHECK(shell.Until([&] { return second->videoViewController() != nullptr && second->videoViewController()->presented; }));
    second->finish();
    CHECK(CurrentVideoPlayback() == nullptr && !EngineIsPaused());
    first.reset();
    second.reset();

    // A movie that fails to load never shows; the engine resumes.
    CHECK(PlayFullScreenMovie("file://" + cut, UIColor{}, false, AVLayerVideoGravityResizeAspect, true));
    CHECK(EngineIsPaused());
    CHECK(shell.Until([] { return CurrentVideoPlayback() == nullptr; }));
    CHECK(!EngineIsPaused() && root->presentedViewController() == nullptr);
    // So does a URL no asset can be made for.
    CHECK(PlayFullScreenMovie("", UIColor{}, false, AVLayerVideoGravityResizeAspect, true));
    shell.Turns(1);
    CHECK(CurrentVideoPlayback() == nullptr && !EngineIsPaused());

    shell.controller->WillTerminate(*shell.application);
    app::SetMainRunLoop(nullptr);
    app::SetClock(nullptr);
    exit(0);
}

// Video players without a started engine: errors and non-file assets.
class PlayerErrors : public ::testing::Test
{
protected:
    // The player reaches the clock and the loop through the process-wide setters, so both are
    // installed before each test. No engine is started, which is why these tests need no child
    // process.
    void SetUp() override
    {
        app::SetClock(&m_Clock);
        app::SetMainRunLoop(&m_Loop);
    }
    void TearDown() override
    {
        // Both globals point at members of the fixture, which are destroyed after this, so they
        // are cleared while the objects still exist.
        app::SetMainRunLoop(nullptr);
        app::SetClock(nullptr);
    }
    template <class F>
    bool Until(F condition)
    {
        // Same waiting as StartedShell::Until, for tests without a shell: turns that do not block,
        // with a short real sleep when nothing was due.
        for (int i = 0; i < 20000 && !condition(); ++i)
            if (!m_Loop.RunOnce(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    }
    zeruz_test::TempDir m_Dir;
    app::ManualClock m_Clock{5.0};
    app::RunLoop m_Loop{m_Clock};
};

TEST_F(PlayerErrors, FailuresReachTheDelegateWithTheirCategory)
{
    const std::string clip = video_test::MakeClip(m_Dir, "v.mp4", video_test::ClipOptions());
    // Half of the file is missing, so the load is accepted and fails afterwards: loadVideo returns
    // true and the error comes through the delegate.
    const std::string cut = video_test::WriteTruncatedCopy(m_Dir, clip, "cut.mp4", 0.5);
    RecordingDelegate d;
    std::shared_ptr<VideoPlayer> player = VideoPlayer::make();
    player->setDelegate(&d);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player->loadVideo("file://" + cut));
    ASSERT_TRUE(Until([&] { return d.errors > 0; }));
    std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only there, so this asks whether the output
    // starts with the text.
    EXPECT_EQ(out.rfind("[prepareAsset]Error: ", 0), 0u) << out;
    EXPECT_TRUE(d.lastErrorHadRecord);
    EXPECT_EQ(d.ready, 0);
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_FALSE(player->playVideoPlayer());

    // A loading that an unload overtook is dropped.
    d = RecordingDelegate();
    ASSERT_TRUE(player->loadVideo("file://" + clip));
    player->unloadPlayer();
    // Nothing is expected to happen, so there is no condition to wait for. Fifty turns give the
    // overtaken load time to post its result, which must then reach neither callback.
    for (int i = 0; i < 50; ++i)
        if (!m_Loop.RunOnce(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(d.ready + d.errors, 0);
    EXPECT_FALSE(player->loadVideo(""));
}

TEST_F(PlayerErrors, ByteRangeAssetsPlayButNotIntoTextures)
{
    const std::string bytes = zeruz_test::ReadFile(video_test::MakeClip(m_Dir, "v.mp4", video_test::ClipOptions()));
    // The clip lies behind 64 filler bytes, so it plays only if every read is shifted by the start
    // of the range.
    const std::string pack = m_Dir.Write("pack.bin", std::string(64, 'z') + bytes);
    std::string why;
    auto source = video::OpenFileRangeSource(pack, 64, static_cast<int64_t>(bytes.size()), &why);
    ASSERT_NE(source, nullptr) << why;
    RecordingDelegate d;
    std::shared_ptr<VideoPlayer> player = VideoPlayer::make();
    player->setDelegate(&d);
    EXPECT_FALSE(player->setAudioVolume(1.0f)) << "not ready";
    ASSERT_TRUE(player->loadVideoAsset(AVURLAsset::AssetWithByteSource(source, "zeruz-range:pack.bin#64")));
    ASSERT_TRUE(Until([&] { return d.ready > 0; }));
    EXPECT_TRUE(player->setAudioVolume(1.0f));
    // Setting the volume succeeds once the player is ready, even though this asset offers no audio
    // tracks and the mix stays empty.
    EXPECT_TRUE(player->player()->currentItem()->audioMix()->inputParameters.empty()) << "no audio tracks";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_EQ(d.errors, 1);
    EXPECT_FALSE(d.lastErrorHadRecord);
    VideoPlayerView view;
    // The refused texture playback reported its error but left the player usable, so the same
    // loaded asset can go on to play in a view.
    EXPECT_TRUE(player->playToView(&view));
    EXPECT_EQ(view.player(), player->player());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(m_Loop.RunOnce(true));  // the manual clock jumps to the end
    EXPECT_EQ(d.finished, 1);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(PlayerErrors, ASoundTrackAlonePlaysButHasNoFramesForTextures)
{
    video_test::ClipOptions o;
    o.video = false;
    const std::string clip = video_test::MakeClip(m_Dir, "sound.m4a", o);
    RecordingDelegate d;
    std::shared_ptr<VideoPlayer> player = VideoPlayer::make();
    player->setDelegate(&d);
    ASSERT_TRUE(player->loadVideo("file://" + clip));
    // Waits for either callback, and the next check then decides that it was the ready one.
    ASSERT_TRUE(Until([&] { return d.ready + d.errors > 0; }));
    ASSERT_EQ(d.ready, 1);
    // Ready does not imply a picture: with sound alone the size stays 0.
    EXPECT_EQ(player->videoSize().width, 0);
    EXPECT_TRUE(player->setAudioVolume(0.25f));
    EXPECT_EQ(player->player()->currentItem()->audioMix()->inputParameters.size(), 1u);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: no video track. no video to texture.\n");
    EXPECT_EQ(d.errors, 1);
    EXPECT_TRUE(player->playVideoPlayer());
    EXPECT_TRUE(player->isPlaying());
}

TEST(ShellVideo, FullScreenPlaybackPausesTheEngineAndEndsOnATouchTheEndOrAnError)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir);
    // The size has almost the screen's 16:9 shape, which the scenario's check for aspect fill
    // depends on.
    video_test::ClipOptions o;
    o.width = 192;
    o.height = 108;
    o.audio = true;
    const std::string clip = video_test::MakeClip(dir, "movie.mp4", o);
    const std::string cut = video_test::WriteTruncatedCopy(dir, clip, "cut.mp4", 0.5);
    ZERUZ_EXPECT_EXIT(FullScreenScenario(bundle, clip, cut), testing::ExitedWithCode(0), "");
}

TEST(ShellVideo, SamplingTurnsFramesIntoTexturesOfTheMainDisplayContext)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir);
    // The child must both exit with 0 and print this message, so the rejected RGBA frame is
    // checked by its text here and by its results in the scenario.
    ZERUZ_EXPECT_EXIT(SamplingScenario(bundle), testing::ExitedWithCode(0),
                      "CMVideoSampling_SampleBuffer: unexpected pixel format 'RGBA'");
}

TEST(ShellVideo, TexturesFollowThePlayersClockUntilTheLastFrame)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir);
    video_test::ClipOptions o;
    o.audio = true;
    const std::string clip = video_test::MakeClip(dir, "clip.mp4", o);
    ZERUZ_EXPECT_EXIT(TextureScenario(bundle, clip), testing::ExitedWithCode(0), "");
}

// The Metal counterpart of SamplingScenario, run in a child that is meant to die at its last step.
// Reaching exit(0) means the GL accessor let a Metal texture through, and the parent's death test
// then fails.
void MetalSamplingScenario()
{
    auto controller = MakeMetalStandInController();
    CHECK(ZeruzSelectedRenderingAPI() == apiMetal && GetMetalDevice() != nullptr);
    CMVideoSampling sampling;
    CMVideoSampling_Begin(&sampling);
    CHECK(sampling.cvTextureCache != nullptr);
    CHECK(static_cast<CVMetalTextureCacheRef>(sampling.cvTextureCache)->device() == GetMetalDevice());
    CVPixelBufferRef image = static_cast<CVPixelBufferRef>(CreatePixelBufferBGRA(6, 4));
    CHECK(image != nullptr && image->metalCompatible && !image->openGLESCompatible);
    image->baseAddress()[0] = 77;
    size_t w = 0, h = 0;
    const VideoTextureHandle handle = CMVideoSampling_SampleBuffer(&sampling, image, &w, &h);
    // On Metal the handle is the texture's pointer and not a small name as on GL ES, so it can be
    // cast back and inspected.
    MTLTexture* texture = reinterpret_cast<MTLTexture*>(handle);
    CHECK(texture != nullptr && texture == GetMetalTextureFromCVTextureCache(sampling.cvTextureCacheTexture));
    CHECK(texture->width() == 6 && texture->height() == 4 && texture->pixelFormat() == MTLPixelFormatBGRA8Unorm);
    CHECK(texture->standInReadLevel(0, 0)[0] == 77);
    CHECK(CMVideoSampling_CurrentTexture(&sampling) == handle);
    CVPixelBufferRef depth = nullptr;
    CHECK(CVPixelBufferCreate(4, 4, kCVPixelFormatType_DepthFloat16, nullptr, &depth) == kCVReturnSuccess);
    MTLTexture* half = reinterpret_cast<MTLTexture*>(CMVideoSampling_SampleBuffer(&sampling, depth, &w, &h));
    CHECK(half != nullptr && half->pixelFormat() == MTLPixelFormatR16Float);
    // Once the main display's surface is built for a linear colour space,
    // frames take its sRGB colour format.
    ZeruzDisplaySurfaceMTL* surface = BuildMainMetalSurface(true);
    CHECK(surface != nullptr && surface->colorFormat == MTLPixelFormatBGRA8Unorm_sRGB);
    // The same image is sampled again after the surface changed, so the format is picked for each
    // sample and not fixed when the sampling began. The stored byte stays 77, as only its
    // interpretation differs.
    MTLTexture* srgb = reinterpret_cast<MTLTexture*>(CMVideoSampling_SampleBuffer(&sampling, image, &w, &h));
    CHECK(srgb != nullptr && srgb->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB);
    CHECK(srgb->standInReadLevel(0, 0)[0] == 77);
    // The main display's colour target over a pixel buffer through a cache,
    // and back to a texture of its own.
    DisplayConnection* display = DisplayManager::Instance()->mainDisplay();
    RenderingSurfaceParams params;
    params.sampleCount = 1;
    params.srgb = 1;
    params.useVideoTextureCache = 1;
    display->recreateSurface(params);
    CHECK(surface->cvTextureCache != nullptr && surface->cvTextureCacheTexture != nullptr && surface->cvPixelBuffer != nullptr);
    CHECK(surface->targetColorTexture == GetMetalTextureFromCVTextureCache(surface->cvTextureCacheTexture));
    CHECK(surface->targetColorTexture->width() == surface->targetWidth && surface->targetColorTexture->pixelFormat() == surface->colorFormat);
    CHECK(CVPixelBufferGetWidth(static_cast<CVPixelBufferRef>(surface->cvPixelBuffer)) == surface->targetWidth);
    params.useVideoTextureCache = 0;
    display->recreateSurface(params);
    CHECK(surface->cvTextureCache == nullptr && surface->cvTextureCacheTexture == nullptr && surface->cvPixelBuffer == nullptr);
    CMVideoSampling_End(&sampling);
    CFRelease(image);
    CFRelease(depth);
    // The GL name of a Metal texture is a programming error.
    void* cache = CreateVideoTextureCache();
    // Null is passed for the pixel buffer: a caller that does not want it still gets the texture.
    void* target = CreateTargetTextureFromCVTextureCache(cache, 8, 8, nullptr);
    CHECK(target != nullptr);
    GetGLTextureFromCVTextureCache(target);
    exit(0);
}

TEST(ShellVideo, MetalSamplingMakesMetalTexturesAndRefusesGLNames)
{
    // The expected text is a regular expression, so the parentheses of the failed condition are
    // escaped.
    ZERUZ_EXPECT_DEATH(MetalSamplingScenario(), "ZeruzSelectedRenderingAPI\\(\\) != apiMetal");
}

TEST(ShellVideo, AskingForTheOtherAPIsTextureStops)
{
    // No controller: the selected API is none, so not Metal.
    ZERUZ_EXPECT_DEATH(GetMetalTextureFromCVTextureCache(nullptr), "ZeruzSelectedRenderingAPI\\(\\) == apiMetal");
}

TEST(ShellVideo, AspectFillOnlyWhenTheRatiosAgreeWithinAPixel)
{
    // Fill is chosen when the video, scaled to the screen's width, is about as high as the screen.
    // 1920 x 1080 on a width of 667 becomes 375.2 for 375 and fills. On a width of 812 it becomes
    // 456.8, and filling would cut off some 80 rows.
    const struct
    {
        VideoSize video, screen;
        bool fill;
    } cases[] = {
        {{1920, 1080}, {667, 375}, true},
        {{1920, 1080}, {812, 375}, false},
        {{1920, 1080}, {1920, 1080}, true},
        {{1080, 1920}, {375, 667}, false},  // the video a hair wider than the screen
        {{640, 480}, {667, 375}, false},
        {{192, 108}, {667, 375}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///tmp/a.mp4"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://127.0.0.1/a.mp4"));
}
}
