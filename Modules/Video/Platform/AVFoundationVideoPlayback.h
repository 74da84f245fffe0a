// The playback back end over the platform player: the playback interface
// forwards to an AVFoundationMediaLoader, and each new pixel buffer becomes
// a native texture through the video texture cache, blitted into the
// player's target by the decode pass.  The playback is its own presentation
// clock.  Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "platform/video/CoreMedia.h"

class AVFoundationMediaLoader;
class AVFoundationVideoPlayback;
class Texture2D;
class TextureCache;

// A playback that reports the platform player's own time and rate.
class VideoNativePlayback : public VideoPlayback, public VideoPresentationClock
{
public:
    // The clock is the playback itself, so the pointer is valid only as long as the playback is.
    VideoPresentationClock* GetPresentationClock() override { return this; }
    double GetMediaTime() const override { return GetTime(); }
    double GetRate() const override { return GetPlaybackRate(); }
};

// Holds raw pointers and has no destructor, so its owner has to call DestroyResources before it
// goes away.
struct PixelBufferBlitter
{
    // Null until CreateCache succeeds; while it is null, Blit drops every buffer it is given.
    TextureCache* cache = nullptr;
    // Made by the first successful frame and reused for later ones.
    Texture2D* frameTexture = nullptr;

    // Overwrites the pointer without freeing an earlier cache, so DestroyResources has to run
    // first when one exists.
    void CreateCache();
    // Takes over the buffer.
    bool Blit(CVPixelBufferRef buffer, RenderTexture* target, bool split);
    void DestroyResources();
};

// The state behind one playback, and the owner the loader reports to. The loader keeps a raw
// pointer to it, so it must not move or be freed before StopOutput was called.
struct PlayerPriv
{
    PlayerPriv(AVFoundationVideoPlayback* owner, bool splitAlpha);
    ~PlayerPriv();
    bool UpdateFrame(RenderTexture* target, CMTime time, int64_t* frameIndex);

    std::unique_ptr<AVFoundationMediaLoader> loader;
    // Not owned; the playback owns this object and outlives it.
    AVFoundationVideoPlayback* playback;
    // Starts as the caller's request and is cleared for URL sources, so only byte ranges of files
    // can be drawn with the split pass.
    bool splitAlpha;
    PixelBufferBlitter blitter;
};

class AVFoundationVideoPlayback final : public VideoNativePlayback
{
public:
    AVFoundationVideoPlayback(const std::string& path, uint64_t offset, uint64_t size, bool splitAlpha, VideoErrorCallback error, void* readyJob,
        VideoLoopPointCallback reachedEnd, void* userData);
    ~AVFoundationVideoPlayback() override;

    bool IsPlaying() const override;
    bool CanSyncToClock() const override { return true; }
    // Within [0, duration) for a loaded clip at nonnegative player times: folded when looping,
    // otherwise held just below the duration, so a finished clip never reports its full length.
    double GetTime() const override;
    bool CanStep() const override;
    bool GetLoop() const override;
    void SetLoop(bool loop) override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    float GetFrameRate() const override;
    float GetDuration() const override;
    uint64_t GetFrameCount() const override;
    int GetPixelFormat() const override;
    int GetStatus() const override;
    bool IsReady() const override;
    uint16_t GetAudioTrackCount() const override;
    void GetAudioLanguageCode(uint16_t track, std::string& code) const override;
    uint16_t GetAudioChannelCount(uint16_t track) const override;
    uint32_t GetAudioSampleRate(uint16_t track) const override;
    bool SupportsDirectAudio() const override { return true; }
    float GetDirectAudioVolume(uint16_t track) const override;
    void SetDirectAudioVolume(uint16_t track, float volume) override;
    bool GetDirectAudioMute(uint16_t track) const override;
    void SetDirectAudioMute(uint16_t track, bool mute) override;
    void Update() override;
    void PlayImpl() override;
    void PauseImpl() override;
    void StopImpl() override;
    void SeekImpl(double time, SeekCompletedCallback done, void* userData) override;
    // Converts the frame to seconds and goes through SeekImpl, so both kinds of seek share the
    // same exactness and completion callback.
    void SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData) override;
    void StepForward() override;
    float GetPlaybackRate() const override;
    void SetPlaybackRate(float rate) override;
    bool FetchFrame(RenderTexture* target, int64_t& frameIndex) override;

    // Not checked for null: valid from the end of construction until the destructor starts, and
    // not while PlayerPriv itself is being built or destroyed.
    AVFoundationMediaLoader* GetLoader() const { return m_Priv->loader.get(); }
    PlayerPriv* GetPriv() const { return m_Priv.get(); }

private:
    std::unique_ptr<PlayerPriv> m_Priv;
};

// The platform factory of the playback manager.
struct AVFoundationPlaybackFactory
{
    // GPU conversion is required because each frame reaches its target through a shader blit;
    // there is no CPU path. For example, kind 1 with GPU conversion is accepted, while kind 2, or
    // kind 1 without it, is refused.
    static bool CanCreate(int containerKind, bool gpuConversion) { return (containerKind == 0 || containerKind == 1) && gpuConversion; }
    static VideoPlayback* Create(const std::string& path, uint64_t offset, uint64_t size, bool splitAlpha, VideoErrorCallback error, void* oneShotJob,
        VideoLoopPointCallback loopPoint, void* userData);
};
