// The abstract playback of one opened media source.  The base keeps what
// every back end shares (the audio track outputs, the frame-dropped, resync
// and seek-completed callbacks, the last frame index, the drift gain) and
// its non-virtual operations keep the back end, the presentation clock and
// the audio sample providers in step.  Main thread only; the providers are
// shared with the mixer thread through their own counts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoClock.h"

class AudioSource;
class AudioSampleProvider;
class AudioSampleProviderChannel;
class RenderTexture;
struct ScriptingGCHandle;

// Status codes of GetStatus.
enum VideoError : int
{
    kVideoErrorNone = 0,
    kVideoErrorOutOfMemory = 1,
    kVideoErrorCantReadFile = 2,
    kVideoErrorCantWriteFile = 3,
    kVideoErrorBadParams = 4,
    kVideoErrorNoData = 5,
    kVideoErrorBadPermissions = 6,
    kVideoErrorDeviceNotAvailable = 7,
    kVideoErrorResourceNotAvailable = 8,
    kVideoErrorNetworkError = 9,
};
// The text the player reports a status under; null for codes without one
// (3 and everything outside 1 to 9).
const char* GetVideoErrorText(int status);

// Holds the routing of one audio track together with its live objects. There is no destructor and
// a copy takes the bare pointers, so an entry must be released by hand before it is dropped, and
// two copies must not both be released.
struct VideoAudioTrackOutput
{
    int32_t targetSource = 0;  // instance id of the AudioSource
    // Stays true after the source is destroyed, which tells a lost source from a track that was
    // never given one.
    bool hasTargetSource = false;
    // Null for an API-only track, and null again once Update finds the sound or its source gone.
    AudioSampleProviderChannel* channel = nullptr;
    AudioSampleProvider* provider = nullptr;  // one counted reference
    bool enabled = false;
    // Starts true, but a provider id is handed out only when the provider exists as well.
    bool outputReady = true;
    bool apiOnly = false;
};

// A back end fills in the Impl methods. Callers use the non-virtual Play, Pause, Stop and seeks,
// which wrap them so that clock, providers and callbacks follow; calling an Impl method directly
// skips that. Copying is deleted because the track entries own channels and counted references.
class VideoPlayback
{
public:
    typedef void (*FrameDroppedCallback)(void* userData, int64_t dropped);
    typedef void (*ClockResyncCallback)(void* userData, double seconds);
    typedef void (*SeekCompletedCallback)(void* userData);

    VideoPlayback() = default;
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    // Virtual operations in slot order.
    virtual ~VideoPlayback();
    virtual bool IsPlaying() const = 0;
    // False turns drift correction off.
    virtual bool CanSyncToClock() const = 0;
    virtual double GetTime() const = 0;
    virtual bool CanStep() const = 0;
    virtual bool GetLoop() const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual float GetFrameRate() const = 0;
    virtual float GetDuration() const = 0;
    virtual uint64_t GetFrameCount() const = 0;
    virtual int GetPixelFormat() const = 0;
    virtual int GetStatus() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsPrepared() const { return IsReady(); }
    // These three belong together. With the defaults, a request for frames in order has no effect
    // and the player falls back to skipping.
    virtual bool CanSetSkipOnDrop() const { return false; }
    virtual void SetSkipOnDrop(bool skip) { (void)skip; }
    virtual bool GetSkipOnDrop() const { return true; }
    virtual float GetPlaybackSpeed() const { return GetPlaybackRate(); }
    // The base version wraps SetPlaybackRate and passes the old and new rates on to the clock.
    virtual void SetPlaybackSpeed(float speed);
    virtual uint16_t GetAudioTrackCount() const = 0;
    virtual void GetAudioLanguageCode(uint16_t track, std::string& code) const = 0;
    virtual uint16_t GetAudioChannelCount(uint16_t track) const = 0;
    virtual uint32_t GetAudioSampleRate(uint16_t track) const = 0;
    virtual bool SupportsDirectAudio() const = 0;
    virtual float GetDirectAudioVolume(uint16_t track) const = 0;
    virtual void SetDirectAudioVolume(uint16_t track, float volume) = 0;
    virtual bool GetDirectAudioMute(uint16_t track) const = 0;
    virtual void SetDirectAudioMute(uint16_t track, bool mute) = 0;
    virtual uint32_t GetPixelAspectRatioNumerator() const { return 1; }
    virtual uint32_t GetPixelAspectRatioDenominator() const { return 1; }
    // An override that does not call the base version loses the upkeep of the audio channels and
    // the drift correction.
    virtual void Update();
    virtual bool CanBeReleased() const { return true; }
    virtual void CancelPendingWork() {}
    virtual void PlayImpl() = 0;
    virtual void PauseImpl() = 0;
    virtual void StopImpl() = 0;
    // done has to be called with userData when the seek ends, or the clock stays in its seek or
    // its sync hold.
    virtual void SeekImpl(double time, SeekCompletedCallback done, void* userData) = 0;
    virtual void SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData) = 0;
    virtual void StepForward() = 0;
    virtual float GetPlaybackRate() const = 0;
    virtual void SetPlaybackRate(float rate) = 0;
    // May return null; the base tests the result before each use.
    virtual VideoPresentationClock* GetPresentationClock() = 0;
    // The back end writes frameIndex when it returns true, with -1 for a frame that has no known
    // position.
    virtual bool FetchFrame(RenderTexture* target, int64_t& frameIndex) = 0;
    // Used when GetSkipOnDrop is false. The default makes no difference between the two ways of
    // fetching.
    virtual bool FetchFrameInOrder(RenderTexture* target, int64_t& frameIndex) { return FetchFrame(target, frameIndex); }
    // Called by SetAudioTrackConfig once the entry is filled in, so an override can read the new
    // settings.
    virtual void ApplyAudioTrackConfig(uint16_t track) { (void)track; }

    // Non-virtual operations.
    void Play();
    void Pause();
    void Stop();
    bool IsActive();
    void Seek(double time, SeekCompletedCallback done, void* userData);
    void SeekToFrame(int64_t frame, SeekCompletedCallback done, void* userData);
    bool UpdateFrame(RenderTexture* target, int64_t* frameIndex = nullptr);
    void SetFrameDroppedCallback(FrameDroppedCallback callback, void* userData);
    void SetSourceClock(VideoReferenceClock* clock, ClockResyncCallback callback, void* userData);
    void SetAudioTrackConfig(uint16_t track, bool enabled, bool apiOnly, AudioSource* source);
    bool IsAudioTrackEnabled(uint16_t track) const;
    bool HasAudioTrackTarget(uint16_t track) const;
    uint32_t GetAudioSampleProviderId(uint16_t track) const;
    bool CreateAudioTrackOutput(uint16_t track, uint16_t channels, uint32_t sampleRate);
    void ReleaseAudioOutputs();
    void FlushAudioOutputs();

    int64_t GetLastFrameIndex() const { return m_LastFrameIndex; }
    double GetDriftGain() const { return m_DriftGain; }
    const std::vector<VideoAudioTrackOutput>& GetAudioTrackOutputs() const { return m_AudioTrackOutputs; }

private:
    static void OnSeekDone(void* playback);
    static void OnSyncSeekDone(void* playback);
    void SetProvidersPlaying(bool playing);
    void CorrectDrift();
    AudioSampleProviderChannel* CreateProviderChannel(VideoAudioTrackOutput& entry);

    // Indexed by track number.
    std::vector<VideoAudioTrackOutput> m_AudioTrackOutputs;
    FrameDroppedCallback m_FrameDroppedCallback = nullptr;
    void* m_FrameDroppedUserData = nullptr;
    // The share of the measured drift that the next correction adds to its target.
    double m_DriftGain = 0.5;
    ClockResyncCallback m_ClockResyncCallback = nullptr;
    void* m_ClockResyncUserData = nullptr;
    SeekCompletedCallback m_SeekCompletedCallback = nullptr;
    void* m_SeekCompletedUserData = nullptr;
    // Stays -1 until UpdateFrame has recorded a frame.
    int64_t m_LastFrameIndex = -1;
    // True when the next index must not be compared with the last one: at the start, after a seek,
    // and after an index of -1.
    bool m_FrameDiscontinuity = true;
    // Owned: the destructor releases the handle and then deletes it.
    ScriptingGCHandle* m_ScriptingHandle = nullptr;
};
