/*
 * Plays a movie over the whole screen while the engine is paused. PlayFullScreenMovie calls
 * initAndPlay, which pauses the engine and queues the start; the player's ready callback presents
 * the controller, and the movie's end, an error, a cancelling tap or a dismissal leads to finish.
 * That method tears the playback down and resumes the engine. Dismissing the controller calls back
 * into finish while it is still running, so ownership is moved into locals before anything is
 * released. The slot behind Current() ties the free functions to the running playback.
 */
#include "Classes/AVKitVideoPlayback.h"

#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "platform/app/Application.h"
#include "platform/app/RunLoop.h"

#include <utility>

namespace
{
// The playback the shell keeps alive until it finishes.  Never destroyed:
// a playback still current at exit must not finish during static clean-up.
std::shared_ptr<AVKitVideoPlayback>& Current()
{
    static auto* current = new std::shared_ptr<AVKitVideoPlayback>();
    return *current;
}

// The root view controller's own answers.
unsigned RootSupportedOrientations()
{
    UIViewController* root = GetRootViewController();
    return root != nullptr ? root->supportedInterfaceOrientations() : 30;
}
bool RootPrefersStatusBarHidden()
{
    UIViewController* root = GetRootViewController();
    return root != nullptr && root->prefersStatusBarHidden();
}
}

UIViewController* TopMostViewController()
{
    // Null comes back when there is no root controller, so callers test the result before using
    // it.
    UIViewController* c = GetRootViewController();
    while (c != nullptr && c->presentedViewController() != nullptr)
        c = c->presentedViewController();
    return c;
}

void UICancelGestureRecognizer::touchesBegan()
{
    // Ends at once: the base recognizer never sees the touch.
    m_State = 3;
    // The state is set before this call because handleTap reacts only to state 3. The call may
    // destroy this recognizer together with its controller, so no member is touched after it.
    if (m_Target != nullptr)
        m_Target->handleTap(this);
}

// The base controller unlinks a released controller from its presenter.
AVPlayerViewController::~AVPlayerViewController() = default;

unsigned AVPlayerViewController::supportedOrientations() const { return RootSupportedOrientations(); }

bool AVPlayerViewController::prefersStatusBarHidden() const
{
    // The status bar follows the playback controls: hidden controls hide the bar too. While the
    // playback has no controller, its stored setting answers instead.
    if (AVKitVideoPlayback* current = CurrentVideoPlayback())
        return current->videoViewController() != nullptr ? !current->videoViewController()->showsPlaybackControls : !current->showControls();
    return RootPrefersStatusBarHidden();
}

void AVPlayerViewController::dismiss()
{
    // A controller that isn't presented has nothing to dismiss. The same test stops a second
    // dismissal when the delegate's finish arrives back here.
    if (!presented || isBeingDismissed)
        return;
    isBeingDismissed = true;
    if (presentingViewController() != nullptr && presentingViewController()->presentedViewController() == this)
        dismissViewController();
    presented = false;
    // The delegate is told last, with both flags already cleared, because its finish can destroy
    // this controller before the call returns.
    AVKitVideoPlayback* d = transitioningDelegate;
    isBeingDismissed = false;
    // The delegate may release this controller.
    if (d != nullptr)
        d->animationControllerForDismissedController(this);
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::string& url, UIColor bgColor, bool showControls,
                                                                   const std::string& videoGravity, bool cancelOnTouch)
{
    // The constructor is private, so std::make_shared can't be used here.
    std::shared_ptr<AVKitVideoPlayback> p(new AVKitVideoPlayback());
    // The current playback from now on; a previous one finishes first, so
    // its resuming of the engine comes before this pause.
    if (std::shared_ptr<AVKitVideoPlayback> previous = std::exchange(Current(), p))
        previous->finish();
    ZeruzPause(1);
    // The settings must be stored before the start is launched: actuallyStartTheMovie reads them,
    // and without a main run loop it runs inside this call.
    p->m_BgColor = bgColor;
    p->m_ShowControls = showControls;
    p->m_VideoGravity = videoGravity;
    p->m_CancelOnTouch = cancelOnTouch;
    // The queued start holds only a weak reference, so it does nothing if the playback is gone by
    // then. The URL is copied because the caller's string may not last until the next turn.
    std::weak_ptr<AVKitVideoPlayback> weak = p;
    auto start = [weak, url] {
        if (std::shared_ptr<AVKitVideoPlayback> self = weak.lock())
            self->actuallyStartTheMovie(url);
    };
    if (app::RunLoop* loop = app::GetMainRunLoop())
        loop->PostDelayed(start, 0);
    else
        start();
    return p;
}

AVKitVideoPlayback::~AVKitVideoPlayback() { finish(); }

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    std::shared_ptr<AVKitVideoPlayback> self = shared_from_this();
    m_VideoViewController = std::make_unique<AVPlayerViewController>();
    m_VideoViewController->showsPlaybackControls = m_ShowControls;
    m_VideoViewController->viewBackgroundColor = m_BgColor;
    m_VideoViewController->videoGravity = m_VideoGravity;
    m_VideoViewController->transitioningDelegate = this;
    m_VideoViewController->allowsPictureInPicturePlayback = false;
    // Without a recognizer the list stays empty, and touches that begin count as touches on the
    // controls.
    if (m_CancelOnTouch)
        m_VideoViewController->viewGestureRecognizers.push_back(std::make_unique<UICancelGestureRecognizer>(this, this));
    m_VideoPlayer = VideoPlayer::make();
    // The delegate is set before loading so that a callback made during the load has a receiver.
    m_VideoPlayer->setDelegate(this);
    // A URL no asset can be made for would leave the engine paused for
    // good: it ends the playback like a player error.
    if (!m_VideoPlayer->loadVideo(url))
        finish();
}

void AVKitVideoPlayback::onPlayerReady()
{
    std::shared_ptr<AVKitVideoPlayback> self = shared_from_this();
    // finish empties both members, so a ready callback that comes after it is ignored.
    if (m_VideoViewController == nullptr || m_VideoPlayer == nullptr)
        return;
    m_VideoViewController->player = m_VideoPlayer->player();
    // The engine view's size is the screen the movie fills.
    VideoSize screen;
    if (ZeruzAppController* c = GetAppController())
    {
        if (UIView* root = c->rootView())
            screen = VideoSize{root->boundsWidth(), root->boundsHeight()};
        else if (UIWindow* w = c->window())
            screen = VideoSize{w->boundsWidth(), w->boundsHeight()};
    }
    // Only the plain aspect gravity is widened to fill; another gravity chosen by the caller stays
    // as it is.
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->videoSize(), screen) &&
        m_VideoViewController->videoGravity == AVLayerVideoGravityResizeAspect)
        m_VideoViewController->videoGravity = AVLayerVideoGravityResizeAspectFill;
    m_VideoPlayer->playVideoPlayer();
    UIViewController* top = TopMostViewController();
    // A repeated ready callback finds the controller already on top and must not present it over
    // itself.
    if (top != nullptr && top != m_VideoViewController.get() && !m_VideoViewController->isBeingPresented)
    {
        top->presentViewController(m_VideoViewController.get());
        // The flag records whether the presentation really took place; dismiss and touch delivery
        // depend on it.
        m_VideoViewController->presented = m_VideoViewController->presentingViewController() == top;
    }
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo() { finish(); }

void AVKitVideoPlayback::onPlayerError(const VideoPlayerError*) { finish(); }

void AVKitVideoPlayback::onPlayerTryResume()
{
    if (m_VideoPlayer != nullptr && !m_VideoPlayer->isPlaying())
        m_VideoPlayer->resume();
}

void AVKitVideoPlayback::handleTap(UICancelGestureRecognizer* recognizer)
{
    if (m_CancelOnTouch && recognizer->state() == 3)
        finish();
}

void* AVKitVideoPlayback::animationControllerForDismissedController(UIViewController* controller)
{
    if (controller != nullptr && controller == m_VideoViewController.get())
        finish();
    return nullptr;
}

void AVKitVideoPlayback::finish()
{
    // Null while being destroyed; otherwise keeps this alive to the end.
    std::shared_ptr<AVKitVideoPlayback> self = weak_from_this().lock();
    // The mutex is recursive because dismiss below re-enters finish on the same thread. The lock
    // is declared after self, so it is released before self can drop the last reference.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_VideoViewController != nullptr && TopMostViewController() == m_VideoViewController.get() && !m_VideoViewController->isBeingDismissed)
        m_VideoViewController->dismiss();
    if (m_VideoPlayer != nullptr)
    {
        m_VideoPlayer->unloadPlayer();
        m_VideoPlayer->setDelegate(nullptr);
    }
    // Dropped in a local first: a release that re-enters finish finds none.
    std::shared_ptr<VideoPlayer> player = std::move(m_VideoPlayer);
    std::unique_ptr<AVPlayerViewController> controller = std::move(m_VideoViewController);
    // A previous playback finished by initAndPlay no longer matches here, so the new one stays
    // current.
    if (Current().get() == this)
        Current().reset();
    player.reset();
    controller.reset();
    // If a nested finish has already resumed the engine, this second resume is skipped.
    if (EngineIsPaused())
        ZeruzPause(0);
}

AVKitVideoPlayback* CurrentVideoPlayback() { return Current().get(); }

bool IsFullScreenVideoPlaying() { return Current() != nullptr; }

void TryResumeFullScreenVideo()
{
    if (std::shared_ptr<AVKitVideoPlayback> p = Current())
        p->onPlayerTryResume();
}

bool PlayFullScreenMovie(const std::string& url, UIColor bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch)
{
    // A running movie is kept and the request refused, whereas initAndPlay would replace it.
    if (Current() != nullptr)
        return false;
    AVKitVideoPlayback::initAndPlay(url, bgColor, showControls, videoGravity, cancelOnTouch);
    return true;
}

bool DeliverInputToFullScreenVideo(const app::InputEvent& event)
{
    if (event.type != app::InputEvent::kTouchBegan && event.type != app::InputEvent::kTouchMoved &&
        event.type != app::InputEvent::kTouchEnded && event.type != app::InputEvent::kTouchCancelled)
        return false;
    // This copy keeps the playback alive while a recognizer ends it, so its controller can still
    // be compared afterwards.
    std::shared_ptr<AVKitVideoPlayback> p = Current();
    AVPlayerViewController* c = p != nullptr ? p->videoViewController() : nullptr;
    if (c == nullptr || !c->presented || TopMostViewController() != c)
        return false;
    if (event.type == app::InputEvent::kTouchBegan && !c->viewGestureRecognizers.empty())
    {
        for (auto& r : c->viewGestureRecognizers)
        {
            r->touchesBegan();
            // The recognizer may have ended the playback and its controller.
            if (p->videoViewController() != c)
                return true;
        }
        return true;
    }
    // Moves, ends and cancels arrive here, as does a beginning touch when no recognizer is
    // installed.
    ++c->controlTouches;
    return true;
}
