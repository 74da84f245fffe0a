// The vibration mixer: reactions of the reaction table play on eight
// channels, one of three looping layers adds a level-driven background and
// a hum adds a ramped constant.  A worker thread recomputes the two-band
// signal (amplitude 1, frequency 1, amplitude 2, frequency 2) about every
// 5 ms and publishes it with two side variants for the input service.
// The state is class-wide: one mixer per process.
//
// Locks: the mixer lock guards channels, layer times, the hum and its ramp;
// the output lock guards the three outputs and is only ever taken inside
// the mixer lock or alone, never the other way round.
#pragma once
#include <atomic>
#include <cstdint>

#include "game/services/ReactionTable.h"

namespace Game
{
// What receives the mix.  Every operation does nothing on this platform:
// the outputs reach the controller through ReactionMixer::GetOutputs.
struct ReactionOutputDevice : System::Object
{
    virtual void Reset() {}
    virtual void Send() {}
    virtual void SendPreview() {}
    virtual bool WantsPreviewRestart() { return false; }
    ZERUZ_CLASS(ReactionOutputDevice, System::Object, "Game.dll", "Game", "ReactionOutputDevice") {}
};

struct ReactionModifier : System::Object
{
    // Frames at 60 a second; -1 keeps the entry's own end.
    int32_t m_iEndOverride;
    Ref<ZeruzEngine::AnimationCurve> m_hEnvelope;

    void Ctor() { m_iEndOverride = -1; }
    ZERUZ_CLASS(ReactionModifier, System::Object, "Game.dll", "Game", "ReactionModifier");
};

struct MixerChannel : System::Object
{
    bool m_bActive;
    float m_fTime;
    float m_fPeriod;
    float m_fEnd;
    float m_fGain;
    Ref<ReactionEntry> m_hEntry;
    Ref<ZeruzEngine::AnimationCurve> m_hEnvelope;
    ZeruzEngine::Vector4 m_vOutput;

    void Ctor() { m_fGain = 1.0f; }
    ZERUZ_CLASS(MixerChannel, System::Object, "Game.dll", "Game", "MixerChannel");
};

struct MixerLayer : System::Object
{
    float m_fTime;
    // Written by the main thread, read by the worker: one atomic word, so
    // the worker never sees part of a level.
    std::atomic<float> m_fLevel;
    Ref<ReactionEntry> m_hEntry;

    void Ctor() { m_fLevel.store(-1.0f, std::memory_order_relaxed); }
    ZERUZ_CLASS(MixerLayer, System::Object, "Game.dll", "Game", "MixerLayer");
};

struct ReactionMixer : System::Object
{
    static constexpr int32_t kChannels = 8;
    static constexpr int32_t kStepMs = 5;
    static constexpr int32_t kLayerCodes[3] = {20, 18, 19};

    // A channel's state as one copy taken under the mixer lock.
    struct ChannelState
    {
        bool active;
        float time;
        float end;
        ReactionEntry* entry;
        ZeruzEngine::Vector4 output;
    };
    // Milliseconds since an arbitrary start; the worker's stopwatch.
    using Clock = int64_t (*)();

    void Ctor(Ref<ReactionOutputDevice> device, bool preview);

    static void Play(Ref<ReactionEntry> entry, Ref<ReactionModifier> modifier, bool inactive, float startTime, float gain);
    static void SetLayerEntry(int32_t code, Ref<ReactionEntry> entry);
    static void SetLayerLevel(int32_t code, float level);
    static void ClearLayer(int32_t code);
    static void MixNow();
    static void Reset();
    // Running ends and the worker is joined: it finishes the step it is in.
    static void Stop();
    static void GetOutputs(ZeruzEngine::Vector4* mix, ZeruzEngine::Vector4* sideA, ZeruzEngine::Vector4* sideB);
    // The hum parameters the table holds, copied in whole under the lock.
    static void SetHum(ZeruzEngine::Vector4 hum);

    static ZeruzEngine::Vector4 Combine(ZeruzEngine::Vector4 p, ZeruzEngine::Vector4 q);
    static float AmplitudeRatio(float weak, float strong);
    static ChannelState GetChannelState(int32_t index);
    static bool IsRunning() { return s_bRunning.load(std::memory_order_acquire); }
    static int64_t GetStepCount() { return s_iSteps.load(std::memory_order_acquire); }
    // The stopwatch the next worker reads; null restores the steady clock.
    static void SetClock(Clock clock);

private:
    static void Run(Clock clock, int64_t start);
    static void EvaluateChannel(MixerChannel* c);
    static ZeruzEngine::Vector4 LayerValue();
    static ZeruzEngine::Vector4 MixChannels(ZeruzEngine::Vector4 mix);
    static void ApplyHum(ZeruzEngine::Vector4* mix, ZeruzEngine::Vector4* a, ZeruzEngine::Vector4* b, float dt);
    static void Publish(const ZeruzEngine::Vector4& mix, const ZeruzEngine::Vector4& a, const ZeruzEngine::Vector4& b);
    static MixerLayer* LayerFor(int32_t code);

public:
    static inline bool s_bPreview;
    static inline Ref<ReactionOutputDevice> s_hDevice;
    static inline std::atomic<bool> s_bRunning;
    static inline float s_fPreviousTime;
    static inline float s_fHumRamp = 1.0f;
    static inline ZeruzEngine::Vector4 s_vHum;
    static inline Ref<List<Ref<MixerChannel>>> s_hChannels;
    static inline Ref<MixerLayer> s_hLayer20;
    static inline Ref<MixerLayer> s_hLayer18;
    static inline Ref<MixerLayer> s_hLayer19;
    static inline ZeruzEngine::Vector4 s_vMix;
    static inline ZeruzEngine::Vector4 s_vSideA;
    static inline ZeruzEngine::Vector4 s_vSideB;
    static inline std::atomic<int64_t> s_iSteps;

    ZERUZ_CLASS(ReactionMixer, System::Object, "Game.dll", "Game", "ReactionMixer");
};
}  // namespace Game
