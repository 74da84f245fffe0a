// Sample frames from a producer thread (a video decoder) to the mixer
// thread through a lock-free single-producer, single-consumer ring of one
// second, with fades on underrun, skipping, and speed changes by grains;
// and the channel that plays a provider through the kit.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/audiokit/AudioKit.h"

class AudioSampleProvider
{
public:
    typedef void (*Handler)(void* userData, uint32_t providerId, uint32_t frameCount);

    AudioSampleProvider(uint16_t channels, uint32_t sampleRate);
    ~AudioSampleProvider();
    AudioSampleProvider(const AudioSampleProvider&) = delete;
    AudioSampleProvider& operator=(const AudioSampleProvider&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // The registry: ids are never 0.
    static uint32_t Create(uint16_t channels, uint32_t sampleRate);
    static bool Destroy(uint32_t id);
    // A counted reference (null when the id is unknown); the caller releases it.
    static AudioSampleProvider* Acquire(uint32_t id);
    // The next id the counter hands out (tests set it near the top).
    static void SetNextId(uint32_t id);

    uint32_t QueueSampleFrames(const float* frames, uint32_t frameCount);
    uint32_t ConsumeSampleFrames(float* buffer, uint32_t sampleCount);
    uint32_t GetFreeSampleFrameCount() const;
    uint32_t GetAvailableSampleFrameCount() const;
    void SkipAllQueued();
    void AddFramesToSkip(int32_t frames) { m_FramesToSkip.fetch_add(frames); }
    void SetPadWithSilence(bool pad);
    void SetInputEnabled(bool on) { m_InputEnabled = on; }
    bool GetInputEnabled() const { return m_InputEnabled; }
    void SetOutputEnabled(bool on) { m_OutputEnabled = on; }
    void SetSpeed(float speed)
    {
        if (speed >= 0.0f)
            m_Speed = speed;
    }
    void SetFreeCountThreshold(uint32_t frames) { m_FreeThreshold = frames; }
    void SetHandlers(Handler available, void* availableData, Handler overflow, void* overflowData);
    // Binds a managed provider object (weakly, null unbinds); its events are
    // raised on the producer thread, attached to the domain current here.
    void SetScriptingObject(ScriptingObjectPtr object);
    // Whether the frames-available notification also reaches that object.
    void SetManagedAvailableEvents(bool on) { m_ManagedAvailableEvents = on; }

    uint32_t GetId() const { return m_Id; }
    uint16_t GetChannelCount() const { return m_Channels; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    uint32_t GetCapacityFrames() const { return m_Channels ? static_cast<uint32_t>(m_Ring.size()) / m_Channels : 0; }

private:
    size_t RingWrite(const float* in, size_t samples);
    size_t RingRead(float* out, size_t samples);
    size_t RingSkip(size_t samples);
    size_t Readable() const;
    size_t ReadWithSpeed(float* out, size_t n);
    void SkipWithFade(float*& start, float* end, int32_t frames);
    void FadeOut(float* samples, size_t frames);
    void FadeIn(float* samples, size_t frames);
    void CopyFromHistory(float* out, size_t windowStart, size_t length, size_t crossfade);
    uint64_t Draw();
    void HistoryPush(std::vector<float>&& chunk);
    void HistoryPopOldest();
    size_t HistoryOldestSize() const;
    void HistoryClear();

    std::atomic<int32_t> m_RefCount{1};
    uint32_t m_Id;
    uint16_t m_Channels;
    uint32_t m_SampleRate;
    std::atomic<uint32_t> m_FreeThreshold{0};
    uint32_t m_LastNotifiedThreshold = 0;
    Handler m_AvailableHandler = nullptr;
    void* m_AvailableData = nullptr;
    Handler m_OverflowHandler = nullptr;
    void* m_OverflowData = nullptr;
    // Invokes one of the bound object's event methods with the frame count.
    void NotifyScriptingObject(ScriptingMethodPtr method, uint32_t frames);
    std::mutex m_ScriptingMutex;
    ScriptingGCHandle m_ScriptingObject;
    ScriptingDomainPtr m_ScriptingDomain = nullptr;
    std::atomic<bool> m_ManagedAvailableEvents{false};
    std::atomic<int32_t> m_FramesToSkip{0};
    alignas(64) std::atomic<int64_t> m_ReadIndex{0};
    alignas(64) std::atomic<int64_t> m_WriteIndex{0};
    alignas(64) std::vector<float> m_Ring;
    bool m_PadWithSilence = false;
    uint16_t m_FadeChannels;
    // Written by the consumer, read by the producer when it reports what it holds.
    std::atomic<bool> m_FadedOut{true};
    std::vector<std::vector<float>> m_History;
    size_t m_HistoryNewest = 0;
    size_t m_HistoryTotal = 0;
    int64_t m_HistoryPosition = 0;
    uint32_t m_RandomState = 0;
    std::atomic<bool> m_InputEnabled{true};
    std::atomic<bool> m_OutputEnabled{true};
    float m_Speed = 1.0f;
};

// A provider played through the kit: a custom unit on a free channel,
// wrapped in a sound channel so volume and pause work as for any voice.
class AudioSampleProviderChannel
{
public:
    static AudioSampleProviderChannel* Create(uint32_t providerId);
    static void Destroy(AudioSampleProviderChannel* channel);
    static void ReleaseAll();
    void SetVolume(float volume);
    FMOD::DSP* GetDSP() const { return m_Dsp; }
    const SoundChannel& GetSoundChannel() const { return m_Channel; }
    AudioSampleProvider* GetProvider() const { return m_Provider; }

private:
    AudioSampleProviderChannel() = default;
    ~AudioSampleProviderChannel();
    bool Start();
    void StopAndRelease();
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);

    FMOD::DSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    AudioSampleProvider* m_Provider = nullptr;
};
