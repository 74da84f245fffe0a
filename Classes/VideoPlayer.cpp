/*
 * Plays one video at a time, either in a view or as textures fetched frame by frame. A load waits
 * for the asset's values, then builds the item and player on the main loop; key-value reports from
 * both decide when playback may start, and the play calls answer false until then. For textures a
 * separate asset reader decodes the file, while the player supplies the clock that curFrameTexture
 * follows. Objects must be owned by a shared_ptr, since callbacks hold weak references and reports
 * pin the object while they run.
 */
#include "Classes/VideoPlayer.h"

#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace
{
// Observation contexts of the item's "status" and the player's
// "currentItem".
int g_ItemStatusContext = 1;
int g_PlayerItemContext = 2;
// Reports are told apart by these addresses alone; the integers' values are never read.
void* const kItemStatusContext = &g_ItemStatusContext;
void* const kPlayerItemContext = &g_PlayerItemContext;
// Initial makes addObserver report the present value at once, so a state reached before
// registration is not missed. The handler can therefore run inside prepareAsset.
constexpr unsigned kObservingOptions = NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial;

// One flag for all players, atomic so that the notification may arrive on a different thread from
// the one asking for frames.
std::atomic<bool> g_AudioRouteChanged{false};
}

bool VideoPlayer::AudioRouteChanged() { return g_AudioRouteChanged.load(); }

VideoPlayer::~VideoPlayer() { unloadPlayer(); }

// Tests only the kind of URL and loads nothing, so true does not promise a video track.
// prepareReader repeats the test on the loaded asset.
bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    return asset != nullptr && asset->isFileURL();
}

// Answers whether the video's shape matches the screen's, up to rounding. 1920x1080 on 1280x720
// gives r = 1 and both sides come back unchanged, so true; 1024x768 on 1280x720 gives r = 0.75 and
// 768 against 1024, so false.
bool VideoPlayer::CheckScalingModeAspectFill(VideoSize videoSize, VideoSize screenSize)
{
    const double vw = videoSize.width, vh = videoSize.height, sw = screenSize.width, sh = screenSize.height;
    const double r = (vw / vh) / (sw / sh);
    // Narrowing to float before ceil keeps noise in the last digits, such as 1920.0000000000002,
    // from being rounded up to 1921.
    const float w = std::ceil(static_cast<float>(vw * r));
    const float h = std::ceil(static_cast<float>(vh * r));
    return vw == w && vh == h;
}

void VideoPlayer::reportError(const VideoPlayerError& error, const char* category)
{
    // The delegate may drop the last owner from inside its callback; this reference keeps the
    // object alive until the call ends.
    std::shared_ptr<VideoPlayer> self = shared_from_this();
    printf("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        printf("%s\n", error.localizedFailureReason.c_str());
    fflush(stdout);
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(&error);
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    std::shared_ptr<VideoPlayer> self = shared_from_this();
    printf("[%s]Error: %s\n", category, text);
    fflush(stdout);
    // There is no error object on this path, so a delegate must accept null.
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(nullptr);
}

bool VideoPlayer::loadVideo(const std::string& url) { return loadVideoAsset(AVURLAsset::URLAssetWithURL(url)); }

// True means only that loading has begun; a failed asset is reported later through the delegate.
bool VideoPlayer::loadVideoAsset(std::shared_ptr<AVURLAsset> asset)
{
    if (asset == nullptr)
        return false;
    // An owning reference that carries the asset over the wait, as the callback holds only a weak
    // one. It also marks the current request: if B is loaded while A is pending, A's completion
    // fails the comparison below and is ignored.
    m_LoadingAsset = asset;
    app::RunLoop* main = app::GetMainRunLoop();
    std::weak_ptr<VideoPlayer> weak = weak_from_this();
    std::weak_ptr<AVURLAsset> weakAsset = asset;
    asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, [weak, weakAsset, main] {
        // On the loader thread: nothing of the player is touched here.
        auto prepare = [weak, weakAsset] {
            std::shared_ptr<VideoPlayer> self = weak.lock();
            std::shared_ptr<AVURLAsset> a = weakAsset.lock();
            if (self != nullptr && a != nullptr && a == self->m_LoadingAsset)
                self->prepareAsset(a);
        };
        if (main != nullptr)
            main->Post(prepare);
    });
    return true;
}

// The argument must not be a reference to m_LoadingAsset, because that member is cleared before
// the asset is used.
void VideoPlayer::prepareAsset(const std::shared_ptr<AVURLAsset>& asset)
{
    std::shared_ptr<VideoPlayer> self = shared_from_this();
    m_LoadingAsset = nullptr;
    for (const char* key : {"tracks", "playable"})
    {
        std::string why;
        if (asset->statusOfValueForKey(key, &why) == AVKeyValueStatusFailed)
        {
            reportError(VideoPlayerError{why, ""}, "prepareAsset");
            return;
        }
    }
    if (!asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // The old item was given a bare pointer to this object as its observer, so it is unhooked
    // before it is let go.
    if (_playerItem != nullptr)
    {
        _playerItem->removeObserver(this, "status");
        app::RemoveNotificationObserver(m_EndObserver);
        m_EndObserver = 0;
        _playerItem = nullptr;
    }
    _playerItem = AVPlayerItem::playerItemWithAsset(asset);
    _playerItem->addObserver(this, "status", kObservingOptions, kItemStatusContext);
    std::weak_ptr<VideoPlayer> weak = weak_from_this();
    m_EndObserver = app::AddNotificationObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                 [weak](const std::string&, const void* object, const app::NotificationUserInfo&) {
                                                     std::shared_ptr<VideoPlayer> p = weak.lock();
                                                     // Other items post the same notification; the
                                                     // comparison lets through only the end of the one
                                                     // now loaded.
                                                     if (p != nullptr && p->_playerItem != nullptr && object == p->_playerItem.get())
                                                         p->playerItemDidReachEnd();
                                                 });
    // The player and its two observers are made once and serve later loads too; unloadPlayer
    // removes them together.
    if (_player == nullptr)
    {
        _player = AVPlayer::playerWithPlayerItem(_playerItem);
        _player->addObserver(this, "currentItem", kObservingOptions, kPlayerItemContext);
        _player->setAllowsExternalPlayback(false);
        AVAudioSessionSetActive(true);
        m_RouteObserver = app::AddNotificationObserver(AVAudioSessionRouteChangeNotification,
                                                       [](const std::string&, const void*, const app::NotificationUserInfo&) {
                                                           g_AudioRouteChanged.store(true);
                                                       });
    }
    // A player just made already holds the item and only needs the start position. A reused one
    // still has the previous item, and the swap reaches the currentItem observer.
    if (_player->currentItem() == _playerItem)
        _player->seekToTime(kCMTimeZero);
    else
        _player->replaceCurrentItemWithPlayerItem(_playerItem);
}

// The item and status reports can come in either order, so each sets its own flag and checks the
// other's. The one that completes the pair sets _playerReady and tells the delegate.
void VideoPlayer::observeValueForKeyPath(const std::string&, const void*, const KVChange& change, void* context)
{
    std::shared_ptr<VideoPlayer> self = shared_from_this();
    if (context == kPlayerItemContext)
    {
        if (change.newObject != nullptr)
        {
            _itemReady = true;
            if (_assetReady)
            {
                _playerReady = true;
                if (m_Delegate != nullptr)
                    m_Delegate->onPlayerReady();
            }
        }
    }
    else if (context == kItemStatusContext)
    {
        if (change.newValue == AVPlayerItemStatusReadyToPlay)
        {
            const std::vector<AVAssetTrack> video = _playerItem->asset()->tracksWithMediaType(AVMediaType::Video);
            if (!video.empty())
                _videoSize = VideoSize{video[0].naturalWidth, video[0].naturalHeight};
            _duration = _playerItem->duration();
            _assetReady = true;
            if (_itemReady)
            {
                _playerReady = true;
                if (m_Delegate != nullptr)
                    m_Delegate->onPlayerReady();
            }
        }
        else if (change.newValue == AVPlayerItemStatusFailed)
            reportError(VideoPlayerError{_playerItem->error(), ""}, "prepareAsset");
    }
}

void VideoPlayer::playerItemDidReachEnd()
{
    std::shared_ptr<VideoPlayer> self = shared_from_this();
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerDidFinishPlayingVideo();
}

// Callers check _playerReady first, so _player exists. Zeroing both timestamps lets the first
// frame stamped later than zero count as new.
bool VideoPlayer::startPlaying()
{
    _lastFrameTimestamp = _curFrameTimestamp = kCMTimeZero;
    _player->play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (!_playerReady || view == nullptr)
        return false;
    view->setPlayer(_player);
    return startPlaying();
}

// Each start builds a new reader, as an asset reader runs through its range once and cannot be
// restarted.
bool VideoPlayer::playToTexture()
{
    if (!_playerReady || !prepareReader())
        return false;
    return startPlaying();
}

bool VideoPlayer::playVideoPlayer()
{
    if (!_playerReady)
        return false;
    return startPlaying();
}

bool VideoPlayer::isPlaying() const { return _playerReady && _player != nullptr && _player->rate() != 0; }

void VideoPlayer::pause()
{
    if (isPlaying())
        _player->pause();
}

void VideoPlayer::resume()
{
    // Unlike startPlaying, this keeps the frame timestamps, so texture playback carries on from
    // where it paused.
    if (_playerReady && !isPlaying())
        _player->play();
}

void VideoPlayer::rewind() { seekToTimestamp(kCMTimeZero); }

// A timescale of 1 holds whole seconds only: 12.4 becomes 12.
void VideoPlayer::seekTo(float seconds) { seekToTimestamp(CMTimeMakeWithSeconds(seconds, 1)); }

void VideoPlayer::seekToTimestamp(CMTime time)
{
    if (_player != nullptr)
        _player->seekToTime(time);
    _curFrameTimestamp = _lastFrameTimestamp = time;
}

float VideoPlayer::durationSeconds() const
{
    if (!(_duration.flags & kCMTimeFlags_Valid))
        return 0;
    return static_cast<float>(CMTimeGetSeconds(_duration));
}

// The volume belongs to the item, not the player, so it must be set again after another video is
// loaded. A video without audio tracks gets an empty mix and still answers true.
bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    auto mix = std::make_shared<AVAudioMix>();
    for (const AVAssetTrack& track : _playerItem->asset()->tracksWithMediaType(AVMediaType::Audio))
    {
        AVAudioMixInputParameters p;
        p.trackID = track.trackID;
        p.volume = volume;
        p.time = kCMTimeZero;
        mix->inputParameters.push_back(p);
    }
    _playerItem->setAudioMix(mix);
    return true;
}

// Ends the sampling session as well as dropping the buffer, so CMVideoSampling_Begin must run
// before another frame is sampled.
void VideoPlayer::releaseFrameState()
{
    CFRelease(_cmSampleBuffer);
    _cmSampleBuffer = nullptr;
    CMVideoSampling_End(&_videoSampling);
}

bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    if (_reader != nullptr)
        _reader->cancelReading();
    _reader = nullptr;
    _videoOut = nullptr;
    const std::shared_ptr<AVURLAsset>& asset = _playerItem->asset();
    if (!asset->isFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string why;
    std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, &why);
    if (reader == nullptr)
    {
        reportError(VideoPlayerError{why, ""}, "prepareReader");
        return false;
    }
    // The time range and the output have to be set before startReading; the reader does not accept
    // them afterwards.
    reader->setTimeRange(kCMTimeZero, _duration);
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaType::Video);
    if (video.empty())
    {
        reportErrorWithString("no video track. no video to texture.", "prepareReader");
        return false;
    }
    std::shared_ptr<AVAssetReaderTrackOutput> out = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
    // The reader may hand out its own buffers without a copy, so their contents must not be
    // modified.
    out->setAlwaysCopiesSampleData(false);
    if (!reader->canAddOutput(out))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    reader->addOutput(out);
    if (!reader->startReading())
    {
        reportError(VideoPlayerError{reader->error(), ""}, "prepareReader");
        return false;
    }
    // Published only once reading has begun: a failure after the reset above leaves _reader null,
    // and curFrameTexture then answers 0.
    _reader = reader;
    _videoOut = out;
    releaseFrameState();
    CMVideoSampling_Begin(&_videoSampling);
    return true;
}

VideoTextureHandle VideoPlayer::curFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    const VideoTextureHandle current = CMVideoSampling_CurrentTexture(&_videoSampling);
    const CMTime now = _player != nullptr ? _player->currentTime() : kCMTimeZero;
    if (g_AudioRouteChanged.load() && _player != nullptr && _player->rate() == 0)
        _player->setRate(1);
    // With an unchanged clock, or a reader that has stopped, nothing is decoded and the texture
    // already held is the answer.
    if (CMTimeCompare(now, _curTime) == 0 || _reader->status() != AVAssetReaderStatusReading)
        return current;
    _curTime = now;
    // Reads up to the first frame later than the clock, dropping those before it. At 0.10 s with
    // frames every 0.04 s, it passes 0, 0.04 and 0.08 and stops at 0.12, which is sampled below. A
    // query at 0.11 s then reads nothing, as 0.12 is still ahead, and gets the same texture.
    while (_reader->status() == AVAssetReaderStatusReading && CMTimeCompare(_curFrameTimestamp, _curTime) <= 0)
    {
        // A copied buffer is owned here, so the previous one is released before its pointer is
        // overwritten.
        CFRelease(_cmSampleBuffer);
        _cmSampleBuffer = _videoOut->copyNextSampleBuffer();
        if (_cmSampleBuffer == nullptr)
        {
            releaseFrameState();
            return 0;
        }
        _curFrameTimestamp = CMSampleBufferGetPresentationTimeStamp(_cmSampleBuffer);
    }
    if (CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) < 0)
    {
        _lastFrameTimestamp = _curFrameTimestamp;
        size_t w = 0, h = 0;
        const VideoTextureHandle texture = CMVideoSampling_SampleFrame(&_videoSampling, _cmSampleBuffer, &w, &h);
        // From the first sampled frame on, the decoded size replaces the track's natural size.
        _videoSize = VideoSize{static_cast<double>(w), static_cast<double>(h)};
        return texture;
    }
    return current;
}

void VideoPlayer::unloadPlayer()
{
    // Clearing this first makes a preparation still queued on the main loop drop out.
    m_LoadingAsset = nullptr;
    releaseFrameState();
    if (_reader != nullptr)
        _reader->cancelReading();
    _reader = nullptr;
    _videoOut = nullptr;
    if (_player != nullptr)
    {
        app::RemoveNotificationObserver(m_RouteObserver);
        m_RouteObserver = 0;
        if (_player->currentItem() != nullptr)
            _player->currentItem()->removeObserver(this, "status");
        _player->removeObserver(this, "currentItem");
        _player->pause();
        _player = nullptr;
    }
    if (_playerItem != nullptr)
    {
        // An item that never became the player's current one still has us.
        _playerItem->removeObserver(this, "status");
        app::RemoveNotificationObserver(m_EndObserver);
        m_EndObserver = 0;
        _playerItem = nullptr;
    }
    _videoSize = VideoSize();
    // A zero duration makes durationSeconds answer 0 until another item is ready.
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
    _playerReady = _assetReady = _itemReady = false;
}
