// The shell's loader and player of one movie: loads the asset off the main
// thread, makes the item and the player, reports readiness, the end and
// errors to its delegate, and plays into a view, with sound only (for the
// full-screen controller), or into textures read in step with the player's
// clock.  Main thread; only the asset's loading completion arrives on
// another thread and is handed to the main run loop.
#pragma once
#include "Classes/VideoTextureCache.h"
#include "platform/video/AVFoundation.h"

#include <memory>
#include <string>

namespace app
{
class RunLoop;
}

// The platform's error record as the delegate sees it.
struct VideoPlayerError
{
    std::string localizedDescription;
    std::string localizedFailureReason;  // empty when there is none
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // Null for errors that carry only a text.
    virtual void onPlayerError(const VideoPlayerError* error) = 0;
};

struct VideoSize
{
    double width = 0;
    double height = 0;
};

// A view whose layer shows a player.
class VideoPlayerView
{
public:
    ~VideoPlayerView() { setPlayer(nullptr); }
    const std::shared_ptr<AVPlayer>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<AVPlayer> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<AVPlayer> m_Player;
};

class VideoPlayer : public KVObserver, public std::enable_shared_from_this<VideoPlayer>
{
public:
    static std::shared_ptr<VideoPlayer> make() { return std::shared_ptr<VideoPlayer>(new VideoPlayer()); }
    ~VideoPlayer() override;

    bool loadVideo(const std::string& url);
    // The same over an asset made elsewhere (the engine's byte sources).
    bool loadVideoAsset(std::shared_ptr<AVURLAsset> asset);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(CMTime time);
    VideoTextureHandle curFrameTexture();
    bool setAudioVolume(float volume);
    CMTime duration() const { return _duration; }
    float durationSeconds() const;
    VideoSize videoSize() const { return _videoSize; }
    bool readyToPlay() const { return _playerReady; }
    const std::shared_ptr<AVPlayer>& player() const { return _player; }
    // The delegate is not owned: its owner (the full-screen playback) owns
    // this player, and an owning link back would keep both alive.
    VideoPlayerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    void unloadPlayer();

    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(VideoSize videoSize, VideoSize screenSize);

    void reportError(const VideoPlayerError& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);

    // Whether any player heard of an audio route change (never cleared).
    static bool AudioRouteChanged();

    void observeValueForKeyPath(const std::string& keyPath, const void* object, const KVChange& change, void* context) override;

private:
    VideoPlayer() = default;
    void prepareAsset(const std::shared_ptr<AVURLAsset>& asset);
    bool prepareReader();
    void releaseFrameState();
    void playerItemDidReachEnd();
    bool startPlaying();

    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<AVPlayerItem> _playerItem;
    std::shared_ptr<AVPlayer> _player;
    std::shared_ptr<AVAssetReader> _reader;
    std::shared_ptr<AVAssetReaderTrackOutput> _videoOut;
    CMSampleBufferRef _cmSampleBuffer = nullptr;
    CMVideoSampling _videoSampling;
    CMTime _duration = kCMTimeZero;
    CMTime _curTime = kCMTimeZero;
    CMTime _curFrameTimestamp = kCMTimeZero;
    CMTime _lastFrameTimestamp = kCMTimeZero;
    VideoSize _videoSize;
    bool _playerReady = false, _assetReady = false, _itemReady = false;

    // The asset whose loading is under way; a completion for another one
    // (after an unload or a newer load) is dropped.
    std::shared_ptr<AVURLAsset> m_LoadingAsset;
    int m_EndObserver = 0;
    int m_RouteObserver = 0;
};
