// The engine's own playback of a clip or URL: it owns the media that
// decodes, the output that keeps the decoded frames and the presentation
// clock.  It is prepared on the background queue and decodes ahead in jobs
// that the playback manager schedules; every job carries a snapshot of the
// generation and does nothing once that changed.  Main thread except the jobs.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Video/Clip/VideoMediaMemoryOutput.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Runtime/Jobs/JobTypes.h"

class VideoClipMedia;
class VideoPlaybackMgr;

class VideoClipPlayback : public VideoPlayback, public VideoCatchUpSeeker
{
public:
    VideoClipPlayback(const std::string& path, const std::string& assetPath, uint64_t offset, uint64_t size, uint32_t framePoolSize, int containerKind,
        bool gpuConversion, bool splitAlpha, JobFunc oneShotJob, VideoLoopPointCallback loopPointCallback, void* userData);
    ~VideoClipPlayback() override;

    bool IsPlaying() const override { return m_Clock.IsPlaying(); }
    bool CanSyncToClock() const override { return true; }
    double GetTime() const override;
    bool CanStep() const override { return true; }
    bool GetLoop() const override { return m_Loop; }
    void SetLoop(bool loop) override;
    uint32_t GetWidth() const override { return m_Width; }
    uint32_t GetHeight() const override { return m_Height; }
    float GetFrameRate() const override;
    float GetDuration() const override;
    uint64_t GetFrameCount() const override;
    int GetPixelFormat() const override;
    // A failed preparation shows its status only once the preparation has
    // ended, so a playback seen failing can be released at once.
    int GetStatus() const override { return PreparationRunning() ? 0 : m_Status.load(std::memory_order_acquire); }
    bool IsReady() const override;
    bool IsPrepared() const override { return m_Prepared; }
    // Construction found a decoder and scheduled the preparation.  Whether
    // that preparation then fails is its status's to say later, never this.
    bool IsPreparationScheduled() const { return !m_PrepareJob.IsNull(); }
    bool CanSetSkipOnDrop() const override { return true; }
    void SetSkipOnDrop(bool skip) override { m_SkipOnDrop = skip; }
    bool GetSkipOnDrop() const override { return m_SkipOnDrop; }
    uint16_t GetAudioTrackCount() const override;
    void GetAudioLanguageCode(uint16_t track, std::string& code) const override;
    uint16_t GetAudioChannelCount(uint16_t track) const override;
    uint32_t GetAudioSampleRate(uint16_t track) const override;
    bool SupportsDirectAudio() const override { return true; }
    float GetDirectAudioVolume(uint16_t track) const override;
    void SetDirectAudioVolume(uint16_t track, float volume) override;
    bool GetDirectAudioMute(uint16_t track) const override;
    void SetDirectAudioMute(uint16_t track, bool mute) override;
    uint32_t GetPixelAspectRatioNumerator() const override;
    uint32_t GetPixelAspectRatioDenominator() const override;
    void Update() override;
    bool CanBeReleased() const override;
    void CancelPendingWork() override { m_ReleaseRequested = true; }
    void PlayImpl() override {}
    void PauseImpl() override {}
    void StopImpl() override;
    void SeekImpl(double time, SeekCompletedCallback done, void* userData) override;
    void SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData) override;
    void StepForward() override;
    float GetPlaybackRate() const override { return static_cast<float>(m_Clock.GetRate()); }
    void SetPlaybackRate(float rate) override;
    VideoPresentationClock* GetPresentationClock() override { return &m_Clock; }
    bool FetchFrame(RenderTexture* target, int64_t& frameIndex) override;
    bool FetchFrameInOrder(RenderTexture* target, int64_t& frameIndex) override;
    void ApplyAudioTrackConfig(uint16_t track) override;

    bool CanRequestCatchUpSeek() const override { return m_PendingSeekTime < 0.0 && m_SeekRequests.empty(); }
    void RequestCatchUpSeek(double target) override;

    bool FetchFrameAt(double time, RenderTexture* target, int64_t* frameIndex);
    VideoClipMedia* GetMedia() const { return m_Media.load(std::memory_order_acquire); }
    VideoMediaOutput* GetOutput() const { return m_Output.load(std::memory_order_acquire); }
    double GetPendingSeekTime() const { return m_PendingSeekTime; }
    size_t GetSeekRequestCount() const { return m_SeekRequests.size(); }
    int32_t GetGeneration() const { return m_Generation.load(); }
    int32_t GetRecentPickCount() const { return m_RecentPickCount; }
    const JobWaitHandle& GetLastJob() const { return m_LastJob; }
    // Main thread: blocks until the preparation job has finished.
    void WaitForPreparation();

private:
    friend class VideoPlaybackMgr;
    struct PrepareRequest;
    struct SeekRequest
    {
        JobWaitHandle job;
        SeekCompletedCallback callback;
        void* userData;
        double target;
    };
    struct DirectAudio
    {
        float volume = 1.0f;
        bool mute = false;
    };

    static void PrepareJob(void* request);
    static void OnCatchUpSeekDone(void* playback);
    static void BuildRequestedAttributes(const PrepareRequest& request, class SimpleMediaAttributes& attributes);
    // True when the playback was handed to its release.
    bool CompletePreparation(PrepareRequest* request);
    void ProcessCompletedSeeks();
    void CheckEndOfClip();
    bool PreparationRunning() const;
    double ClockTime() const { return m_Clock.TimeAt(m_Clock.GetRate()); }

    int32_t m_RecentPickCount = 0;
    bool m_Prepared = false;
    double m_PendingSeekTime = -1.0;
    std::atomic<bool> m_RewindRequested{false};
    JobWaitHandle m_RewindJob;
    bool m_CatchUpSeek = false;
    std::vector<SeekRequest> m_SeekRequests;
    std::atomic<VideoClipMedia*> m_Media{nullptr};
    std::atomic<VideoMediaOutput*> m_Output{nullptr};
    std::vector<DirectAudio> m_DirectAudio;
    std::atomic<PrepareRequest*> m_PrepareRequest{nullptr};
    VideoClipPresentationClock m_Clock;
    uint32_t m_Width = 0, m_Height = 0;
    float m_ScheduleWeight = 1.0f;
    bool m_Loop = false;
    std::atomic<int> m_Status{0};
    bool m_SkipOnDrop = true;
    VideoLoopPointCallback m_LoopPointCallback;
    void* m_UserData;
    JobFunc m_OneShotJob;
    void* m_OneShotJobData;
    SeekCompletedCallback m_SeekCallback = nullptr;
    void* m_SeekUserData = nullptr;
    bool m_ReleaseRequested = false;
    double m_LastReportedTime = -1.0;
    JobWaitHandle m_LastJob;
    std::atomic<int32_t> m_Generation{0};
    JobWaitHandle m_PrepareJob;
    std::atomic<bool> m_PrepareDone{false};
    bool m_FirstFrameAfterSeek = true;
    // The manager that made it, for the release its Update finishes.
    VideoPlaybackMgr* m_Manager = nullptr;
};
