// The media framework's player objects as the shell uses them: assets that
// load their track facts asynchronously, player items with a ready or failed
// status, a player whose clock follows the application clock (so a test's
// manual clock drives it), end notifications, looping, seeks and stepping,
// asset readers that hand out BGRA frames in order, and item outputs that
// answer the BGRA frame for a given time.
//
// Thread rule: everything runs on the main thread (the thread that runs the
// main run loop), except the completion of an asset's asynchronous loading,
// which arrives on a loader thread.  Status changes reach observers on the
// main run loop; without one, players post no end notifications.
#pragma once
#include "platform/video/CoreMedia.h"
#include "platform/video/MediaFile.h"
#include "platform/video/MediaToolbox.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Key-value observation of a few properties ("status", "currentItem",
// "rate").  Observers are told with the new value on each change, and once
// at once when they ask for the initial value.
enum : unsigned
{
    NSKeyValueObservingOptionNew = 1,
    NSKeyValueObservingOptionOld = 2,
    NSKeyValueObservingOptionInitial = 4,
};

struct KVChange
{
    int64_t newValue = 0;               // numbers and states
    const void* newObject = nullptr;    // objects (null for none)
};

class KVObserver
{
public:
    virtual ~KVObserver() = default;
    virtual void observeValueForKeyPath(const std::string& keyPath, const void* object, const KVChange& change, void* context) = 0;
};

class KVObservable
{
public:
    virtual ~KVObservable() = default;
    void addObserver(KVObserver* observer, const std::string& keyPath, unsigned options, void* context);
    void removeObserver(KVObserver* observer, const std::string& keyPath);
    size_t observerCount() const { return m_Observers.size(); }

protected:
    virtual KVChange currentValue(const std::string& keyPath) const = 0;
    void didChange(const std::string& keyPath);

private:
    struct Entry
    {
        KVObserver* observer;
        std::string keyPath;
        void* context;
    };
    std::vector<Entry> m_Observers;
};

// Notification names, posted through the application's notification centre
// (platform/app/Foundation.h) with the item or session as the object.
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;
extern const char* const AVPlayerItemFailedToPlayToEndTimeNotification;
// Posted when an item playing over a download reaches bytes not yet there.
extern const char* const AVPlayerItemPlaybackStalledNotification;
extern const char* const AVAudioSessionRouteChangeNotification;

// How an item plays audio at rates other than 1.
extern const char* const AVAudioTimePitchAlgorithmTimeDomain;
extern const char* const AVAudioTimePitchAlgorithmVarispeed;

// How a player layer fits the video into its bounds.
extern const char* const AVLayerVideoGravityResize;
extern const char* const AVLayerVideoGravityResizeAspect;
extern const char* const AVLayerVideoGravityResizeAspectFill;

enum AVKeyValueStatus
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

enum class AVMediaType
{
    Video,
    Audio,
};

struct AVAssetTrack
{
    int trackID = 0;
    AVMediaType mediaType = AVMediaType::Video;
    double naturalWidth = 0, naturalHeight = 0;
    double nominalFrameRate = 0;
};

class AVURLAsset : public std::enable_shared_from_this<AVURLAsset>
{
public:
    // An asset for a URL: "file://" URLs (and plain absolute paths) name
    // files; "http" and "https" are downloaded while they play (an item's
    // output has no new frame for a time whose bytes have not arrived);
    // other schemes make an asset whose loading fails.  Null for an empty URL.
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::string& url);
    // An asset over the engine's own byte source (a part of a file, an
    // archive entry); `url` names it in messages and is not a file URL.
    static std::shared_ptr<AVURLAsset> AssetWithByteSource(std::shared_ptr<video::ByteSource> source, const std::string& url);
    ~AVURLAsset();

    const std::string& URL() const { return m_URL; }
    bool isFileURL() const { return m_IsFile; }

    // Loads the keys ("tracks", "playable") on a loader thread and then
    // calls the completion there.  A second call while loading only calls
    // its completion once the first load is done.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    // Loads synchronously on the calling thread (what the loader does).
    void loadNow();
    AVKeyValueStatus statusOfValueForKey(const std::string& key, std::string* error) const;
    bool isPlayable() const;
    std::vector<AVAssetTrack> tracksWithMediaType(AVMediaType type) const;
    CMTime duration() const;
    // Track facts once loaded (empty before).
    video::MediaInfo info() const;
    std::shared_ptr<video::ByteSource> source() const;

private:
    AVURLAsset() = default;
    struct State;
    std::shared_ptr<State> m_State;
    std::string m_URL;
    bool m_IsFile = false;
    std::string m_Path;
    std::thread m_Loader;
};

// A time-scaled copy of an asset: the whole range of the asset inserted at
// zero, whose length can then be scaled, so an item over it plays the
// source that many times faster (or slower) at the player's own rate.  Its
// audio is the source's samples for the source time reached (no pitch
// correction here).
class AVMutableComposition
{
public:
    static std::shared_ptr<AVMutableComposition> composition() { return std::shared_ptr<AVMutableComposition>(new AVMutableComposition()); }
    // Only one insertion of a loaded asset's range at time zero is offered;
    // false (nothing inserted) otherwise.
    bool insertTimeRangeOfAsset(CMTime start, CMTime duration, const std::shared_ptr<AVURLAsset>& asset, CMTime at);
    // Scales the range [start, start + duration) of the composition to
    // `toDuration`; only the whole range is offered (false otherwise).
    bool scaleTimeRange(CMTime start, CMTime duration, CMTime toDuration);
    const std::shared_ptr<AVURLAsset>& asset() const { return m_Asset; }
    // The composition's length, invalid while empty.
    CMTime duration() const;
    // Source seconds per composition second (1 while empty).
    double speed() const;

private:
    AVMutableComposition() = default;
    std::shared_ptr<AVURLAsset> m_Asset;
    double m_SourceDuration = 0;  // the inserted range
    std::atomic<double> m_Duration{0};
};

// Input parameters of one track: its volume from a time on, and the tap
// that processes its samples (retained while set).
struct AVAudioMixInputParameters
{
    int trackID = 0;
    float volume = 1;
    CMTime time = kCMTimeZero;

    AVAudioMixInputParameters() = default;
    AVAudioMixInputParameters(const AVAudioMixInputParameters& o) : trackID(o.trackID), volume(o.volume), time(o.time)
    {
        setAudioTapProcessor(o.m_Tap);
    }
    AVAudioMixInputParameters& operator=(const AVAudioMixInputParameters& o)
    {
        trackID = o.trackID, volume = o.volume, time = o.time;
        setAudioTapProcessor(o.m_Tap);
        return *this;
    }
    ~AVAudioMixInputParameters() { CFRelease(m_Tap); }
    void setAudioTapProcessor(MTAudioProcessingTapRef tap)
    {
        CFRetain(tap);
        CFRelease(m_Tap);
        m_Tap = tap;
    }
    MTAudioProcessingTapRef audioTapProcessor() const { return m_Tap; }

private:
    MTAudioProcessingTapRef m_Tap = nullptr;
};
struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

class AVPlayer;
class AVPlayerItemVideoOutput;

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

class AVPlayerItem : public KVObservable, public std::enable_shared_from_this<AVPlayerItem>
{
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(std::shared_ptr<AVURLAsset> asset);
    // An item over a composition: its times are the composition's, its
    // frames and audio the composition's asset's at the scaled times.
    static std::shared_ptr<AVPlayerItem> playerItemWithComposition(std::shared_ptr<AVMutableComposition> composition);

    const std::shared_ptr<AVURLAsset>& asset() const { return m_Asset; }
    AVPlayerItemStatus status() const { return m_Status; }
    // The reason of a failed status.
    const std::string& error() const { return m_Error; }
    // Invalid until the item is ready.
    CMTime duration() const;
    // One source frame in item seconds.
    double frameDuration() const { return m_FrameDuration / speed(); }
    // Source seconds per item second.
    double speed() const { return m_Composition != nullptr ? m_Composition->speed() : 1.0; }
    const std::shared_ptr<AVMutableComposition>& composition() const { return m_Composition; }
    // Kept for the platform's sake; the stand-in has one way of playing
    // audio at other speeds.
    void setAudioTimePitchAlgorithm(const std::string& algorithm) { m_AudioTimePitchAlgorithm = algorithm; }
    const std::string& audioTimePitchAlgorithm() const { return m_AudioTimePitchAlgorithm; }
    void setAudioMix(std::shared_ptr<AVAudioMix> mix) { m_AudioMix = std::move(mix); }
    const std::shared_ptr<AVAudioMix>& audioMix() const { return m_AudioMix; }
    // Whether the item plays a track of its asset (all do at first).
    void setTrackEnabled(int trackID, bool enabled);
    bool trackEnabled(int trackID) const;
    // Moves its player's time by `count` frames (negative: back) and pauses;
    // false when the item is not ready or not any player's current item.
    bool stepByCount(int count);
    void addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    CMTime currentTime() const;

protected:
    KVChange currentValue(const std::string& keyPath) const override;

private:
    friend class AVPlayerItemVideoOutput;
    friend class AVPlayer;
    AVPlayerItem() = default;
    // Opens the movie and becomes ready or failed (told to observers).
    void prepare();

    double itemSeconds() const { return m_Duration / speed(); }

    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVMutableComposition> m_Composition;
    std::string m_AudioTimePitchAlgorithm;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    std::string m_Error;
    double m_Duration = 0;
    double m_FrameDuration = 0;
    std::shared_ptr<AVAudioMix> m_AudioMix;
    std::vector<int> m_DisabledTracks;
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> m_Outputs;
    AVPlayer* m_Player = nullptr;  // the player whose current item this is
};

enum AVPlayerActionAtItemEnd
{
    AVPlayerActionAtItemEndAdvance = 0,
    AVPlayerActionAtItemEndPause = 1,
    AVPlayerActionAtItemEndNone = 2,
};

class AVPlayer : public KVObservable, public std::enable_shared_from_this<AVPlayer>
{
public:
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    ~AVPlayer() override;

    const std::shared_ptr<AVPlayerItem>& currentItem() const { return m_Item; }
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item);

    float rate() const { return m_Rate; }
    void setRate(float rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }
    // The item's time now, between zero and the item's duration.  Reading
    // it also has the audio thread render the item's audio up to a little
    // past that time, so a stepped host hears what it sees.
    CMTime currentTime() const;
    double currentSeconds() const;
    void seekToTime(CMTime time);

    // At the item's end: pause there (default) or, while looping, post the
    // end notification and go on from zero.
    void setActionAtItemEnd(AVPlayerActionAtItemEnd action) { m_ActionAtItemEnd = action; }
    AVPlayerActionAtItemEnd actionAtItemEnd() const { return m_ActionAtItemEnd; }
    void setLooping(bool looping);
    bool looping() const { return m_Looping; }
    void setAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    bool allowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    void setVolume(float volume) { m_Volume = volume; }
    float volume() const { return m_Volume; }

protected:
    KVChange currentValue(const std::string& keyPath) const override;

private:
    friend class AVPlayerItem;
    AVPlayer() = default;
    void attach(const std::shared_ptr<AVPlayerItem>& item);
    void rebase(double seconds);
    void scheduleEnd();
    void cancelEnd();
    void reachedEnd(uint64_t generation);
    double itemDuration() const;

    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0;
    double m_BaseSeconds = 0;  // item time at m_BaseClock
    double m_BaseClock = 0;
    AVPlayerActionAtItemEnd m_ActionAtItemEnd = AVPlayerActionAtItemEndPause;
    bool m_Looping = false;
    bool m_AllowsExternalPlayback = true;
    float m_Volume = 1;
    uint64_t m_EndTask = 0;
    uint64_t m_Generation = 0;
    struct Audio;
    void renderAudio(double seconds) const;
    void audioDiscontinuity(double itemSeconds);
    mutable std::unique_ptr<Audio> m_Audio;
    double m_AudioStart = 0;  // where the item's audio starts when first rendered
};

// The BGRA frame of an item for a given item time.
class AVPlayerItemVideoOutput
{
public:
    static std::shared_ptr<AVPlayerItemVideoOutput> make() { return std::shared_ptr<AVPlayerItemVideoOutput>(new AVPlayerItemVideoOutput()); }
    // Whether the frame for `time` differs from the one handed out last
    // (a movie found broken off here is told as below).
    bool hasNewPixelBufferForItemTime(CMTime time);
    // The frame shown at `time` (the caller releases it), with its start in
    // `displayTime`; null past the end, without a video track or on failure.
    // A movie that breaks off while its frames are read posts
    // AVPlayerItemFailedToPlayToEndTimeNotification once (user info
    // "error": the reason).
    CVPixelBufferRef copyPixelBufferForItemTime(CMTime time, CMTime* displayTime);
    bool failed() const { return m_Failed; }

private:
    friend class AVPlayerItem;
    AVPlayerItemVideoOutput() = default;
    bool ensureOpen();
    void postBreakOff();
    // Source seconds per item second of its item.
    double speed() const;
    // Whether the bytes for the source time have arrived (a download).
    bool arrived(double seconds);
    bool m_Stalled = false;
    std::weak_ptr<AVPlayerItem> m_Item;
    std::unique_ptr<video::MediaFile> m_File;
    bool m_Failed = false;
    CMTime m_LastTime = kCMTimeInvalid;
};

enum AVAssetReaderStatus
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader;

class AVAssetReaderTrackOutput
{
public:
    // Output settings: the pixel format frames are converted to (only
    // 'BGRA' is offered).
    static std::shared_ptr<AVAssetReaderTrackOutput> assetReaderTrackOutputWithTrack(const AVAssetTrack& track, uint32_t pixelFormat);
    void setAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    bool alwaysCopiesSampleData() const { return m_AlwaysCopies; }
    // The next frame in presentation order (the caller releases it); null
    // at the end of the time range or on failure (see the reader's status).
    CMSampleBufferRef copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetReaderTrackOutput() = default;
    AVAssetTrack m_Track;
    uint32_t m_PixelFormat = 0;
    bool m_AlwaysCopies = true;
    AVAssetReader* m_Reader = nullptr;
};

class AVAssetReader
{
public:
    // Null with the reason in `error` when the asset has no readable source.
    static std::shared_ptr<AVAssetReader> assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset, std::string* error);
    ~AVAssetReader();
    void setTimeRange(CMTime start, CMTime duration);
    bool canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const;
    void addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output);
    bool startReading();
    void cancelReading();
    AVAssetReaderStatus status() const { return m_Status; }
    const std::string& error() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    AVAssetReader() = default;
    CMSampleBufferRef next();

    std::shared_ptr<AVURLAsset> m_Asset;
    std::unique_ptr<video::MediaFile> m_File;
    std::vector<std::shared_ptr<AVAssetReaderTrackOutput>> m_Outputs;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    std::string m_Error;
    double m_Start = 0;
    double m_Duration = -1;  // below zero: to the end
};

// The shared audio session.  There is no audio route here; tests announce a
// route change, which posts the notification.
void AVAudioSessionSetActive(bool active);
// The platform's own audio output.  It sounds nowhere here: it keeps what
// each track played on it (volume applied, interleaved), for tests.
struct AVDirectAudioCapture
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;
};
AVDirectAudioCapture AVDirectAudioOutputTake(int trackID);
void AVDirectAudioOutputClear();
bool AVAudioSessionIsActive();
void AVAudioSessionPostRouteChange();
