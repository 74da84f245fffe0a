// A playback for tests: its media time, readiness, status and frames are
// set by the test; seeks wait until the test completes them; each fetched
// frame is the next index the test chose.  When a target texture is given
// and a frame painter is installed, the painter writes the frame into it
// (the index coded in blocks).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"

class TestVideoPlayback;

class TestPresentationClock : public VideoPresentationClock
{
public:
    explicit TestPresentationClock(TestVideoPlayback& owner) : m_Owner(owner) {}
    double GetMediaTime() const override;
    double GetRate() const override;

private:
    TestVideoPlayback& m_Owner;
};

class TestVideoPlayback : public VideoPlayback
{
public:
    struct PendingSeek
    {
        double time;
        int64_t frame;  // -1 for a seek by time
        SeekCompletedCallback done;
        void* userData;
    };

    TestVideoPlayback();
    ~TestVideoPlayback() override;

    bool IsPlaying() const override { return playing; }
    bool CanSyncToClock() const override { return true; }
    double GetTime() const override { return mediaTime; }
    bool CanStep() const override { return false; }
    bool GetLoop() const override { return loop; }
    void SetLoop(bool value) override { loop = value; }
    uint32_t GetWidth() const override { return width; }
    uint32_t GetHeight() const override { return height; }
    float GetFrameRate() const override { return frameRate; }
    float GetDuration() const override { return duration; }
    uint64_t GetFrameCount() const override { return frameCount; }
    int GetPixelFormat() const override { return pixelFormat; }
    int GetStatus() const override { return status; }
    bool IsReady() const override { return ready; }
    bool CanSetSkipOnDrop() const override { return canSetSkipOnDrop; }
    void SetSkipOnDrop(bool skip) override
    {
        if (canSetSkipOnDrop)
            skipOnDrop = skip;
    }
    bool GetSkipOnDrop() const override { return skipOnDrop; }
    uint16_t GetAudioTrackCount() const override { return static_cast<uint16_t>(trackChannels.size()); }
    void GetAudioLanguageCode(uint16_t, std::string& code) const override { code.clear(); }
    uint16_t GetAudioChannelCount(uint16_t track) const override { return track < trackChannels.size() ? trackChannels[track] : 0; }
    uint32_t GetAudioSampleRate(uint16_t track) const override { return track < trackChannels.size() ? sampleRate : 0; }
    bool SupportsDirectAudio() const override { return supportsDirectAudio; }
    float GetDirectAudioVolume(uint16_t track) const override { return track < volumes.size() ? volumes[track] : 1.0f; }
    void SetDirectAudioVolume(uint16_t track, float volume) override;
    bool GetDirectAudioMute(uint16_t track) const override { return track < mutes.size() && mutes[track]; }
    void SetDirectAudioMute(uint16_t track, bool mute) override;
    uint32_t GetPixelAspectRatioNumerator() const override { return aspectNumerator; }
    uint32_t GetPixelAspectRatioDenominator() const override { return aspectDenominator; }
    void PlayImpl() override;
    void PauseImpl() override { playing = false, calls.push_back("PauseImpl"); }
    void StopImpl() override { playing = false, calls.push_back("StopImpl"); }
    void SeekImpl(double time, SeekCompletedCallback done, void* userData) override;
    void SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData) override;
    void StepForward() override {}
    float GetPlaybackRate() const override { return rate; }
    void SetPlaybackRate(float value) override { rate = value; }
    VideoPresentationClock* GetPresentationClock() override { return &clock; }
    bool FetchFrame(RenderTexture* target, int64_t& frameIndex) override;
    void ApplyAudioTrackConfig(uint16_t track) override;

    // Completes the oldest pending seek: the media time becomes its target.
    bool CompleteSeek();

    TestPresentationClock clock{*this};
    bool playing = false, loop = false, ready = false, skipOnDrop = true, canSetSkipOnDrop = true, supportsDirectAudio = true;
    bool fetchSucceeds = true;
    double mediaTime = 0.0;
    uint32_t width = 64, height = 32, aspectNumerator = 1, aspectDenominator = 1;
    float frameRate = 30.0f, duration = 10.0f, rate = 1.0f;
    uint64_t frameCount = 300;
    int pixelFormat = 0, status = 0;
    int64_t nextFrame = 0;
    // Channels per media audio track; tracks whose config enables them get
    // their output made at this rate.
    std::vector<uint16_t> trackChannels;
    uint32_t sampleRate = 48000;
    std::vector<float> volumes;
    std::vector<bool> mutes;
    std::vector<PendingSeek> pendingSeeks;
    std::vector<std::string> calls;
    std::vector<RenderTexture*> fetchTargets;
    // Paints frame `index` into the target texture (null: no painting).
    std::function<void(RenderTexture*, int64_t)> painter;
    // What the factory was handed (the player's error and end callbacks).
    VideoPlaybackCallbacks callbacks;
    // Set to true by the destructor, when given.
    bool* destroyed = nullptr;
};

// The playbacks the next Prepare calls receive (a queue; empty gives none).
void QueueTestVideoPlayback(TestVideoPlayback* playback);
// Installs the factory that hands out the queued playbacks and records the
// released ones (deleting them).
void InstallTestVideoPlaybackFactory();
int TestVideoPlaybacksReleased();
