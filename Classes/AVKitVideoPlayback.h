// A movie played over the whole screen with the engine paused: the player
// controller is presented over the top-most view controller once the video
// is ready; the end of the movie, a player error, a cancelling touch or the
// controller's dismissal ends the playback, which dismisses the controller,
// unloads the video and resumes the engine.  At most one playback is
// current.  Main thread.
#pragma once
#include "Classes/ShellViews.h"
#include "Classes/VideoPlayer.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app
{
struct InputEvent;
}

struct UIColor
{
    float red = 0, green = 0, blue = 0, alpha = 1;
};

class AVKitVideoPlayback;
class AVPlayerViewController;

// A tap recognizer that ends as soon as a touch begins.
class UICancelGestureRecognizer
{
public:
    UICancelGestureRecognizer(AVKitVideoPlayback* target, AVKitVideoPlayback* delegate) : m_Target(target), m_Delegate(delegate) {}
    // 0 possible, 3 ended.
    int state() const { return m_State; }
    void touchesBegan();
    AVKitVideoPlayback* delegate() const { return m_Delegate; }

private:
    AVKitVideoPlayback* m_Target;
    AVKitVideoPlayback* m_Delegate;
    int m_State = 0;
};

// The platform's full-screen player controller, as far as the shell uses it.
class AVPlayerViewController : public UIViewController
{
public:
    ~AVPlayerViewController();
    bool showsPlaybackControls = true;
    bool allowsPictureInPicturePlayback = true;
    UIColor viewBackgroundColor;
    std::string videoGravity = "AVLayerVideoGravityResizeAspect";
    AVKitVideoPlayback* transitioningDelegate = nullptr;
    std::shared_ptr<AVPlayer> player;
    bool presented = false;
    bool isBeingPresented = false;
    bool isBeingDismissed = false;
    std::vector<std::unique_ptr<UICancelGestureRecognizer>> viewGestureRecognizers;
    // Touches that reached the controller's own controls.
    unsigned controlTouches = 0;

    // The process-wide answers every player controller gives.
    unsigned supportedOrientations() const;
    bool prefersStatusBarHidden() const;
    // Dismissal without animation, asked by the shell or done by the
    // platform (the user's "Done"); the transitioning delegate hears it.
    void dismiss();
};

class AVKitVideoPlayback : public VideoPlayerDelegate, public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // Pauses the engine, keeps the settings, makes the playback current (the
    // shell holds it until it finishes; a previous one finishes) and starts
    // the movie on the next turn of the main run loop.
    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::string& url, UIColor bgColor, bool showControls,
                                                           const std::string& videoGravity, bool cancelOnTouch);
    ~AVKitVideoPlayback() override;

    void actuallyStartTheMovie(const std::string& url);
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const VideoPlayerError* error) override;
    void onPlayerTryResume();
    void handleTap(UICancelGestureRecognizer* recognizer);
    // Answers no animation controller (the default animation).
    void* animationControllerForDismissedController(UIViewController* controller);
    void finish();

    AVPlayerViewController* videoViewController() const { return m_VideoViewController.get(); }
    VideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }
    bool showControls() const { return m_ShowControls; }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

private:
    AVKitVideoPlayback() = default;

    std::unique_ptr<AVPlayerViewController> m_VideoViewController;
    std::shared_ptr<VideoPlayer> m_VideoPlayer;
    UIColor m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_Lock;
};

// The application's top-most view controller: from the window's root
// follow the presented controllers to the last one.
UIViewController* TopMostViewController();

// The current playback (null when none) and what the application delegate
// asks of it.
AVKitVideoPlayback* CurrentVideoPlayback();
bool IsFullScreenVideoPlaying();
void TryResumeFullScreenVideo();
// Plays a movie full screen and makes it the current playback; false when
// one is current already.
bool PlayFullScreenMovie(const std::string& url, UIColor bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch);
// Host touches land on the presented player controller while it covers the
// screen; true when the event went there (and not to the engine).
bool DeliverInputToFullScreenVideo(const app::InputEvent& event);
