// The game's sound effects and short loops: sound definitions by id played
// on a fixed pool of voices (start, loop or duration, fades, follow
// targets), a growable set of channels addressed by index, and the
// asynchronous clip loads level loading waits for.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct GameObject;
struct Transform;
}  // namespace ZeruzEngine

namespace Game
{
struct SoundFade : System::Object
{
    bool m_bEnabled;
    float m_fDuration;
    float m_fStart;
    ZERUZ_CLASS(SoundFade, System::Object, "Game.dll", "Game", "SoundFade")
    {
        b.Field("m_bEnabled", &SoundFade::m_bEnabled).Field("m_fDuration", &SoundFade::m_fDuration).Field("m_fStart", &SoundFade::m_fStart);
    }
};

struct SoundDefinition : System::Object
{
    int32_t m_iId;
    Ref<ZeruzEngine::AudioClip> m_hClip;
    Ref<ZeruzEngine::Audio::AudioMixerGroup> m_hGroup;
    Ref<ZeruzEngine::ResourceRequest> m_hRequest;
    Ref<System::String> m_hPath;
    float m_fDopplerLevel;
    float m_fReverbZoneMix;
    Ref<List<int32_t>> m_hVoices;
    void Ctor();
    ZERUZ_CLASS(SoundDefinition, System::Object, "Game.dll", "Game", "SoundDefinition");
};

struct SoundVoice : System::Object
{
    bool m_bActive;
    bool m_bPaused;
    int32_t m_iSoundId;
    float m_fDuration;
    float m_fElapsed;
    float m_fFadeClock;
    float m_fVolume;
    Ref<SoundFade> m_hFadeIn;
    Ref<SoundFade> m_hFadeOut;
    Ref<ZeruzEngine::AudioSource> m_hSource;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<ZeruzEngine::Transform> m_hFollow;
    ZeruzEngine::Vector3 m_vOffset;
    int32_t m_iDopplerCountdown;
    float m_fDopplerLevel;
    int32_t m_iLastSamples;
    float m_fStallTime;
    void Ctor();
    ZERUZ_CLASS(SoundVoice, System::Object, "Game.dll", "Game", "SoundVoice");
};

struct SoundChannelManager : System::Object
{
    // One frame at 60 Hz: shorter fades and durations mean none.
    static constexpr float kMinTime = 0.016666668f;
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kStallSeconds = 0.5f;
    // How long a voice may outlast its one-shot length or its duration on
    // the frame clock while its source still plays (the output starts it a
    // mix block or more after the frame asked, and the frame step may run
    // ahead of the mix, so it ends that much later too); past it the voice
    // is freed even from an output that stands still.
    static constexpr float kOneShotGrace = 0.5f;
    static constexpr float kForever = 3.4028235e38f;
    static constexpr const char kRootName[] = "SoundChannels";
    static constexpr const char kVoicePrefix[] = "Voice";
    static constexpr const char kChannelPrefix[] = "Channel";
    static constexpr const char kPathPrefix[] = "Sounds/";

    Ref<Dictionary<Ref<ZeruzEngine::ResourceRequest>, Ref<SoundDefinition>>> m_hPending;
    Ref<ZeruzEngine::GameObject> m_hRoot;
    bool m_bLoading;
    Ref<List<Ref<SoundVoice>>> m_hChannels;
    Ref<List<Ref<SoundVoice>>> m_hVoices;
    Ref<Dictionary<int32_t, Ref<SoundDefinition>>> m_hDefinitions;
    Ref<List<int32_t>> m_hScratch;
    float m_fMaxDistance;

    // count voices with the audio service's maximum distance and rolloff.
    void Ctor(int32_t count, float maxDistance, Ref<ZeruzEngine::AnimationCurve> rolloff);
    // The voices' distance settings, for a manager made before the audio
    // service read its sound table.
    void SetVoiceDistance(float maxDistance, Ref<ZeruzEngine::AnimationCurve> rolloff);

    int32_t DefineSound(int32_t id, Ref<ZeruzEngine::Audio::AudioMixerGroup> group, Ref<System::String> name, bool deferLoad, float doppler,
                        float reverbZoneMix);
    int32_t DefineSoundAsync(int32_t id, Ref<ZeruzEngine::Audio::AudioMixerGroup> group, Ref<System::String> name, float doppler,
                             float reverbZoneMix);
    void OnClipLoaded(Ref<ZeruzEngine::AsyncOperation> operation);
    void LoadSoundClip(int32_t id);
    void UnloadSound(int32_t id);
    bool IsLoading() { return m_bLoading; }
    static bool EnsureClipLoaded(Ref<ZeruzEngine::AudioClip> clip);
    static bool IsClipLoading(Ref<ZeruzEngine::AudioClip> clip);
    static void UnloadClipData(Ref<ZeruzEngine::AudioClip> clip);

    void PlaySound(int32_t id, bool loop, Ref<ZeruzEngine::Transform> follow, bool useMaxDistance, float start, float maxDistance);
    void PlaySoundEx(int32_t id, bool loop, Ref<ZeruzEngine::Transform> follow, bool useMaxDistance, float start, float volume, float pitch,
                     float fadeIn, float fadeOut, float duration, ZeruzEngine::Vector3 offset, float maxDistance);
    bool IsSoundPlaying(int32_t id, Ref<ZeruzEngine::Transform> follow);
    bool StopSound(int32_t id, Ref<ZeruzEngine::Transform> follow);
    bool PauseSound(int32_t id, Ref<ZeruzEngine::Transform> follow);
    bool SetSoundVolume(int32_t id, Ref<ZeruzEngine::Transform> follow, float volume);
    bool SetSoundPitch(int32_t id, Ref<ZeruzEngine::Transform> follow, float pitch);
    bool SetSoundPan(int32_t id, float pan);
    float GetSoundLength(int32_t id);
    int32_t GetSoundSamples(int32_t id);

    int32_t AddChannel();
    int32_t AddChannelForSound(int32_t id);
    bool AssignChannel(int32_t channel, int32_t id);
    bool ResetChannel(int32_t channel);
    bool PlayChannel(int32_t channel, bool loop, bool randomStart);
    bool StopChannel(int32_t channel);
    bool PauseChannel(int32_t channel);
    bool IsChannelPlaying(int32_t channel);
    bool IsChannelPaused(int32_t channel);
    float GetChannelTime(int32_t channel);
    int32_t GetChannelTimeSamples(int32_t channel);
    float GetChannelLength(int32_t channel);
    int32_t GetChannelSamples(int32_t channel);
    float GetChannelVolume(int32_t channel);
    float GetChannelPitch(int32_t channel);
    float GetChannelPan(int32_t channel);
    bool SetChannelTime(int32_t channel, float t);
    bool SetChannelTimeSamples(int32_t channel, int32_t samples);
    bool SetChannelVolume(int32_t channel, float v);
    bool SetChannelPitch(int32_t channel, float p);
    bool SetChannelPan(int32_t channel, float p);
    Ref<SoundVoice> GetChannel(int32_t channel);

    void StopAll();
    void StopAllInGroups(Ref<List<Ref<ZeruzEngine::Audio::AudioMixerGroup>>> groups);
    // The voices only: the audio service's gameplay and full stops.
    void StopVoicesInGroups(Ref<List<Ref<ZeruzEngine::Audio::AudioMixerGroup>>> groups);
    void StopAllVoices();
    void PauseAll();
    void ResumeAll();
    void Update(float delta);
    void UpdateFollow();
    void ReleaseVoice(int32_t index);

    ZERUZ_CLASS(SoundChannelManager, System::Object, "Game.dll", "Game", "SoundChannelManager");

private:
    Ref<SoundDefinition> Playable(int32_t id);
    Ref<SoundVoice> ChannelWithClip(int32_t channel);
    Ref<ZeruzEngine::GameObject> MakeChild(const char* prefix, int32_t number);
    static bool Matches(SoundVoice* v, ZeruzEngine::Transform* follow);
    template<class F>
    bool ForMatching(int32_t id, ZeruzEngine::Transform* follow, F&& f);
    // True when it restarted the stalled source.
    static bool StallWatch(SoundVoice* v, float delta);
    static void Rewind(ZeruzEngine::AudioSource* s);
    // A duration voice's source stops at the DSP time its duration ends.
    static void ScheduleEnd(SoundVoice* v, double now);
    static void ApplyVolume(ZeruzEngine::AudioSource* s, float v);
};
}  // namespace Game
