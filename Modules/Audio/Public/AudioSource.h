// The component everything in the game is heard through: one main channel
// made from its clip, its own dry and wet channel groups, the start queue of
// the audio manager, and the per-frame 3D parameters.  Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializedTypes.h"

class AudioClip;
class AudioCustomFilter;

struct AudioExtensionProperty
{
    int32_t extensionName;
    int32_t propertyName;
    float value;
};

class AudioSource : public AudioBehaviour, public AudioRegisteredObject
{
    ZERUZ_OBJECT_TYPE(AudioSource)
    ZERUZ_DECLARE_TRANSFER(AudioSource)
public:
    struct Cache
    {
        Vector3f position{0, 0, 0}, velocity{0, 0, 0};
        float distance = 0;
        Vector3f relativeVelocity{0, 0, 0}, relativePosition{0, 0, 0};
        float spatialBlendLevel = 0, spread = 0, stereoPan = 0, minDistance = 0, maxDistance = 0, reverbZoneMix = 0;
        int32_t reverbLevel = 0;
        float dopplerPitch = 0, dopplerLevel = 0;
        float sourceMatrix[16] = {};
        float listenerMatrix[16] = {};
        int32_t speakerChannelCount = 0;
        float distanceAttenuation = 0, volume = 0;
        bool mute = false;
        int32_t priority = 0;
    };
    enum RolloffMode { kRolloffLogarithmic = 0, kRolloffLinear = 1, kRolloffCustom = 2 };
    enum CurveType { kCurveRolloff = 0, kCurveSpatialBlend = 1, kCurveReverbZoneMix = 2, kCurveSpread = 3 };

    explicit AudioSource(MemLabelId label);
    ~AudioSource() override;

    // Object and Behaviour.
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The audio manager's walks.
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }
    void ReleaseAudioObjects() override { ReleaseFMODResources(); }
    AudioSource* AsAudioSource() override { return this; }

    // Playback.  startTime: 0 now, < 0 a delay in seconds, > 0 a DSP time.
    void Play(double startTime = 0.0);
    // The scripts' forms: a delay in samples read at 44100 Hz (deprecated,
    // warned), and an absolute DSP time.
    void PlayWithSampleDelay(uint64_t delaySamples);
    void PlayScheduled(double dspTime);
    void Stop(bool stopAll);
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    float GetTime() const;
    void SetTime(float seconds);
    unsigned GetTimeSamples() const;
    void SetTimeSamples(unsigned samples);
    // Moves a scheduled start later, past a pause of the DSP time.
    void ShiftScheduledStart(uint64_t delta);
    // Moves a scheduled end later by a span the channel sat paused, by the
    // manager or by the source's own Pause.
    void ShiftScheduledEnd(uint64_t delta);
    // The voice stops at the sample of that DSP time, inside a mix block;
    // 0 or less clears it. Applies to the voice playing or queued now.
    void SetScheduledEndTime(double dspTime);

    // Setters.
    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    void SetVolume(float volume);
    void SetPriority(int priority);
    void SetStereoPan(float pan);
    void SetSpatialize(bool spatialize);
    void SetSpatialBlend(float blend);
    void SetReverbZoneMix(float mix);
    void SetCustomCurve(CurveType type, const AnimationCurve& curve);
    void SetDopplerLevel(float level);
    void SetMaxDistance(float distance);
    void SetRolloffMode(int mode) { rolloffMode = mode; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }

    // Channels made elsewhere, played through this source.
    void AddExternalChannel(const SoundChannel& channel);
    void RemoveExternalChannel(const SoundChannel& channel);
    void MuteExternalChannels();

    // Groups, routing, filters.
    void SetupGroups();
    void ApplyRouting();
    void ApplyFilters();
    void SetEffectsActive(bool active);
    void DetachFiltersWhenSilent(bool force);
    void ReleaseFMODResources();
    // Plays the script filter as the sound; false when no channel came.
    bool PlayCustomFilter(AudioCustomFilter* custom, FMOD::DSP* dsp);

    // 3D.
    void ApplySettings();
    void UpdateCache();
    bool ApplyCacheToChannel(SoundChannelInstance& channel);
    void UpdateParameters();
    float ComputeDistanceAttenuation(float distance);
    void ApplyLowPassFilterCutoff();
    float CurveValue(AnimationCurve& curve);

    int GetNumExtensionProperties() const { return static_cast<int>(m_ExtensionProperties.size()); }
    void ClearExtensionProperties(int32_t extensionName);

    // Serialized, in declaration order.
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int32_t rolloffMode = kRolloffLogarithmic;
    bool m_Loop = false, m_Mute = false, m_Spatialize = false, m_SpatializePostEffects = false;
    bool m_BypassEffects = false, m_BypassListenerEffects = false, m_BypassReverbZones = false;
    Cache cache;
    std::vector<SoundChannel> m_LiveChannels;
    PPtr<AudioClip> m_AudioClip;
    PPtr<Object> m_OutputAudioMixerGroup;
    SoundChannel m_Channel;
    // The script filter played as the sound of a source without a clip.
    AudioCustomFilter* m_PlayedCustomFilter = nullptr;
    AudioListNode<AudioRegisteredObject> m_ScheduleNode;
    double m_StartTime = 0.0;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    std::vector<AudioExtensionProperty> m_ExtensionProperties;
    bool m_PlayOnAwake = true;
    bool m_DeferredPlay = false;
    bool m_ScheduledStartSet = false;
    uint32_t m_UpdateMode = 0;
    uint64_t m_PauseStartClock = 0;
    // Where the live channel's current pause began on the DSP clock, for
    // moving its scheduled end; the flag marks that one is running.
    uint64_t m_EndHoldClock = 0;
    bool m_EndHeld = false;
    uint32_t m_SamplePosition = 0;
    bool m_PausedByScript = true;
    bool m_EffectsVirtualized = false;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    SpatializerData* m_SpatializerData = nullptr; // owned by m_SpatializerDSP
    AmbisonicData* m_AmbisonicData = nullptr;
    std::vector<SoundChannel> m_ExternalChannels;
    bool m_LoadedFromOldVersion = false;

    void SetupAmbisonicDecoder();
    void UpdateAmbisonicData();
    void UpdateSpatializerData();
    void UpdateAudibility(EffectState* spatializer);

private:
    void CollectFilterDSPs(std::vector<FMOD::DSP*>& out, bool create);
};

// The physics module's velocity of a body on the game object's hierarchy;
// zero while no physics exists.
typedef bool (*AudioBodyVelocityFunction)(const GameObject& gameObject, Vector3f& velocity);
void SetAudioBodyVelocityFunction(AudioBodyVelocityFunction f);
bool HasRigidbodyInHierarchy(const GameObject& gameObject);
// Decides, on whichever update reaches the component first, whether it follows
// the fixed steps (1, on a body) or the frames (2); a decided mode stays.
void DecideAudioUpdateMode(const GameObject* gameObject, uint32_t& mode);

void RegisterAudioSourceClass();
