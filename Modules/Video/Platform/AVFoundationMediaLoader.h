// Drives the platform player for one playback: opens a byte range of a file
// (read through a file provider) or a URL, loads the asset, builds the item,
// the player and the BGRA video output, and carries out play, pause, stop,
// seeks, stepping, looping and rates.  What the platform reports on its own
// threads comes back to the main thread through the update queue, flushed
// once per frame.  Main thread only, except where noted.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video/AVFoundation.h"

class VideoDataFileProvider;
class VideoDataProvider;
struct PlayerPriv;

class AVFoundationMediaLoader : public KVObserver
{
public:
    typedef void (*ErrorCallback)(void* target, const std::string& message);
    typedef void (*TargetCallback)(void* target);

    AVFoundationMediaLoader(PlayerPriv* owner, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;

    bool OpenWithFile(const std::string& path, uint64_t offset, uint64_t size);
    bool OpenWithURL(const std::string& url);
    void Close();
    // Detaches from the owner: queued and later blocks are dropped.
    void StopOutput();

    void Play();
    void Pause();
    void Stop();
    void SeekTo(CMTime time, bool doCallbacks, TargetCallback completion, void* target, CMTime toleranceBefore, CMTime toleranceAfter);
    void SeekTo(CMTime time) { SeekTo(time, false, nullptr, nullptr, kCMTimeZero, kCMTimeZero); }
    bool CanStep() const;
    void StepForward();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetEffectivePlayerRate(float rate);
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Looping; }

    bool IsReady() const { return m_Player != nullptr && m_PlayerReady; }
    bool IsPlaying() const { return m_PlayState != 2; }
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    double GetFrameRate() const { return m_FrameRate; }
    int32_t GetTimeScale() const { return m_TimeScale; }
    double GetDuration() const { return m_Duration; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const { return static_cast<uint32_t>(m_TrackHeight); }
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    CMTime GetCurrentTime() const;
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    // The platform's item (its notifications name it), null before the asset loaded.
    const AVPlayerItem* GetPlayerItem() const { return m_PlayerItem.get(); }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize; }
    int32_t GetFailedLoadTracksAttempts() const { return m_FailedLoadTracksAttempts; }

    uint16_t GetAudioTrackCount() const;
    void GetAudioLanguageCode(uint16_t track, std::string& code) const;
    uint16_t GetAudioChannelCount(uint16_t track) const;
    uint32_t GetAudioSampleRate(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;

    // Routes each audio track into the engine (a tap feeding the track's
    // sample provider) or to the platform's output, as the playback asks.
    bool ConfigureAudioOutput();
    MTAudioProcessingTapRef GetAudioTap(uint16_t track) const { return track < m_AudioTaps.size() ? m_AudioTaps[track] : nullptr; }

    void SetErrorCallback(ErrorCallback callback, void* target) { m_ErrorCallback = callback, m_ErrorCallbackTarget = target; }
    void SetReadyCallback(TargetCallback callback, void* target) { m_ReadyCallback = callback, m_ReadyCallbackTarget = target; }
    void SetReachedEndCallback(TargetCallback callback, void* target) { m_ReachedEndCallback = callback, m_ReachedEndCallbackTarget = target; }

    // Any thread.
    void UpdateQueueAdd(std::function<void()> block);
    void UpdateQueueFlush();
    // Main thread, before playbacks are made: each flush first waits for a
    // running asset load (what a host replaying runs exactly needs).
    static void SetWaitsForLoads(bool waits);
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A retained BGRA buffer for the source time, or null when the output
    // has nothing new for it.
    CVPixelBufferRef copyPixelBufferForItemTime(CMTime time);

    void observeValueForKeyPath(const std::string& keyPath, const void* object, const KVChange& change, void* context) override;

    // The read chunk for a stream's bytes per second at a frame rate: the
    // nearest power of two of the bytes per frame within [128 KiB, 16 MiB].
    static uint64_t ChunkSizeFor(double bytesPerSecond, double frameRate);
    // The composition multiplier and player rate for a requested rate, from
    // the current multiplier.
    static void RateSplit(float rate, int32_t current, int32_t& multiplier, float& playerRate);
    static CMTime DivideTime(CMTime t, int32_t m);
    static bool IsNetworkURL(const std::string& url);
    // One data request of the platform for `length` bytes at `offset` of the
    // provider, read a chunk at a time under the lock (4 MiB while the chunk
    // size is 0) into a pooled read buffer and handed to `destination`, the
    // buffer going back to the pool: answers the bytes served, at most
    // eight chunks (the platform asks again for the rest), fewer at the end.
    static uint64_t ServeDataRequest(VideoDataProvider& provider, std::mutex& lock, uint64_t chunkSize, uint64_t offset, uint64_t length,
        void* destination);

private:
    struct Queue;
    bool Open(const std::string& url);
    void Prepare(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys);
    void ConfigureOutput();
    void PlayerReachedEnd();
    void PlayerItemFailedToPlayToEndTime(const std::string& error);
    void HandleStallNotification();
    void HandleAudioHardwareRouteChanged();
    void Unsubscribe();

    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVPlayerItem> m_PlayerItem;
    std::shared_ptr<AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    CMTime m_PendingSeekTime = kCMTimeInvalid;
    bool m_ChangingCompositionRateMultiplier = false;
    std::shared_ptr<AVPlayer> m_Player;
    std::shared_ptr<AVPlayerItemVideoOutput> m_VideoOutput;
    std::shared_ptr<VideoDataFileProvider> m_DataProvider;
    std::shared_ptr<std::mutex> m_DataProviderLock;
    std::string m_URL;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    uint64_t m_ReadChunkSize = 0;
    // The chunk size as the platform's reads see it (on its threads).
    std::shared_ptr<std::atomic<uint64_t>> m_SharedChunkSize = std::make_shared<std::atomic<uint64_t>>(0);
    int32_t m_FailedLoadTracksAttempts = 0;
    int32_t m_PlayState = 2;
    double m_TrackWidth = 0, m_TrackHeight = 0;
    int32_t m_TimeScale = 1000000000;
    double m_Duration = 0;
    float m_PlaybackRate = 1.0f;
    double m_FrameRate = 0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = 0;
    double m_LastProducedPixelBufferTime = -1e300;
    bool m_HaveReportedConnectivityError = false;
    ErrorCallback m_ErrorCallback = nullptr;
    TargetCallback m_ReadyCallback = nullptr, m_ReachedEndCallback = nullptr, m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::shared_ptr<Queue> m_UpdateQueue;
    PlayerPriv* m_PlayerPriv;
    std::vector<int> m_NotificationTokens;
    struct DirectAudioInfo
    {
        float volume;
        float mute;
    };
    void ReleaseAudioTaps();
    void StopAudioTaps();
    void ApplyDirectAudio(uint16_t track);
    std::vector<MTAudioProcessingTapRef> m_AudioTaps;
    std::vector<DirectAudioInfo> m_DirectAudioInfos;
};
